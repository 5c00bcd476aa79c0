#pragma once
// The local player and other users: authentication, the local player's questions (authenticated,
// alias, identifier, under age, image) and loads of friends and users with their photos into the
// managed "GameCenterPlatform" class. Each entry point is the body of the internal call of the same
// member of "RazezAraruz.SocialPlatforms.GameCenter.GameCenterPlatform".
//
// Each load counts its own photo completions (atomically, on the kit's threads) and queues its
// final call once its last photo has arrived, so loads running at the same time finish each on
// its own count.
//
// Threads: the entry points on the main thread; the kit's handlers on its threads (attached to the
// scripting runtime before they make managed objects).

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"

// The managed GcUserProfileData record as the managed methods receive it.
struct GcUserProfileData
{
    ScriptingStringPtr userName = nullptr;
    ScriptingStringPtr userID = nullptr;
    int32_t isFriend = 0;
    ScriptingObjectPtr image = nullptr;
};

void GameCenterAuthenticate();
bool GameCenterGetAuthenticated();
core::string GameCenterInternalUserName();
core::string GameCenterInternalUserID();
bool GameCenterGetIsUnderage();
ScriptingObjectPtr GameCenterGetUserImage();
void GameCenterLoadFriends(ScriptingObjectPtr callback);
void GameCenterInternalLoadUsers(ScriptingArrayPtr identifiers, ScriptingObjectPtr callback);

// Forgets whether a login view is on screen (tests).
void ResetGameCenterLoginView();
