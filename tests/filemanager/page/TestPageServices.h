#pragma once

#include "BackendClient.h"
#include "PageEnvironment.h"
#include "PageServices.h"

#include <memory>
#include <string>

/** What an editor would hand a Files page under test: a backend client of
    backendUrl (by default a closed local port, where nothing answers), the
    grant cache and usage tracker over it, and dialogs (the GUI framework's
    when none are given). The process's backend address stays untouched. */
inline PageServices testPageServices (const std::string& backendUrl = "http://127.0.0.1:9",
                                      std::shared_ptr<ui::DialogService> dialogs = nullptr)
{
    auto services = PageServices::over (BackendClient::forTesting (backendUrl));
    if (dialogs != nullptr)
        services.dialogs = std::move (dialogs);
    return services;
}

/** The process's defaults with folder_prefs.txt and login_state.txt in appDataFolder. */
inline filemanager::PageEnvironment pageEnvironmentIn (const juce::File& appDataFolder)
{
    auto environment = filemanager::PageEnvironment::standard();
    environment.appDataRoot = appDataFolder;
    environment.loginStateFile = appDataFolder.getChildFile ("login_state.txt");
    return environment;
}
