/*
 * Starts, updates and stops the kit through the instance that GetServices answers. Starting makes
 * the saved-games folder before the settings are handed over.
 */
#include "PlatformDependent/Linux/Backends/Headless/HeadlessMobileServices.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "Runtime/Logging/LogAssert.h"

bool StartHeadlessMobileServices(const std::string& persistentDataFolder, const HeadlessServiceSettings& settings)
{
    const std::string folder = persistentDataFolder + "/" + kSavedGamesFolderName;
    // An empty path is refused first, since the folder would otherwise land in the file system
    // root. EEXIST lets a later start reuse the folder; mkdir makes one level only.
    if (persistentDataFolder.empty() || (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST))
    {
        ErrorStringMsg("StartHeadlessMobileServices: the saved-games folder %s cannot be made (%s)", folder.c_str(),
                       std::strerror(errno));
        return false;
    }
    mobileservices::Config config;
    config.savedGamesFolder = folder;
    config.signInSucceeds = settings.signInSucceeds;
    config.playerName = settings.playerName;
    config.rating.minimumLaunches = settings.ratingMinimumLaunches;
    config.rating.minimumSignificantEvents = settings.ratingMinimumSignificantEvents;
    mobileservices::GetServices().Initialize(config, [](const std::string& error) {
        if (!error.empty())
            ErrorStringMsg("The mobile services did not start: %s", error.c_str());
    });
    // True means Initialize was called; a kit failure shows only in the callback's log.
    return true;
}

void StopHeadlessMobileServices()
{
    mobileservices::GetServices().Shutdown();
}

void DeliverMobileServiceAnswers()
{
    mobileservices::GetServices().Update();
}
