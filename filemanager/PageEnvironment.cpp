/*
 * Builds the default environment by filling in the application-data folder, which the member
 * initialisers leave empty.
 */
#include "PageEnvironment.h"

#include "AppDataDirectory.h"

namespace filemanager
{
PageEnvironment PageEnvironment::standard()
{
    PageEnvironment environment;
    environment.appDataRoot = getAppDataDirectory();
    return environment;
}
} // namespace filemanager
