/*
 * Checks a raw integer against the fixed set of RowCommandId values, so it can be cast to the enum
 * only when it is one of them.
 */
#include "RowCommand.h"

namespace filemanager
{
bool isRowCommandId (int id) noexcept
{
    switch (id)
    {
        case 1: case 2: case 3: case 4: case 5: case 6: case 7:
        case 10: case 11: case 12: case 13:
        case 20: case 21: case 22:
        case 100: case 101: case 102: case 103:
            return true;
        default:
            return false;
    }
}
} // namespace filemanager
