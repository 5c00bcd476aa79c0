#pragma once
// The headless host's mobile services: the kit in its headless mode, its saved games as files in a
// "SavedGames" folder of the persistent data folder the caller names (made when missing), its
// sign-in and store-rating answers from the host's settings below. The host loop delivers the kit's
// answers before each frame, so a request made in one frame is answered at the start of the next.
//
// Main thread.

#include <cstdint>
#include <string>

#include "MobileServices/MobileServices.h"

struct HeadlessServiceSettings
{
    bool signInSucceeds = true;
    std::string playerName = "Player";
    int32_t ratingMinimumLaunches = 3;
    int32_t ratingMinimumSignificantEvents = 1;
};

inline constexpr const char* kSavedGamesFolderName = "SavedGames";

// Initialises the kit (its answer is delivered with the next frame's answers); false, with a logged
// error, when the saved-games folder cannot be made.
bool StartHeadlessMobileServices(const std::string& persistentDataFolder, const HeadlessServiceSettings& settings);
// The kit's absent mode.
void StopHeadlessMobileServices();
// Delivers the kit's queued answers; the headless host loop calls it before each frame.
void DeliverMobileServiceAnswers();
