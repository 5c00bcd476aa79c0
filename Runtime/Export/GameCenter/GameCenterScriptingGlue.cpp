// Internal calls of RazezAraruz.SocialPlatforms.GameCenter.GameCenterPlatform and GcLeaderboard: each
// converts its managed arguments (texts to UTF-8, a null text to the empty one) and hands them to the
// module's entry point of the same member; texts come back as managed strings. A native leaderboard
// is handed to managed code as its address and taken back unchecked only from the calls that made
// it (null is ignored).
//
// Threads: the main thread, like every script call.

#include "Modules/GameCenter/GameCenterAchievements.h"
#include "Modules/GameCenter/GameCenterLeaderboards.h"
#include "Modules/GameCenter/GameCenterLocalUser.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Scripting/ScriptingApi.h"

namespace
{
ScriptingStringPtr ManagedText(const core::string& text)
{
    return NewManagedStringWithLength(text.c_str(), text.size());
}

// The text of a managed string, empty for null (the module treats both alike).
core::string NativeText(ScriptingStringPtr text)
{
    MarshalledString marshalled(text);
    return marshalled.CStrOrNull() != nullptr ? core::string(marshalled.CStrOrNull()) : core::string();
}

void GameCenterPlatform_Authenticate()
{
    GameCenterAuthenticate();
}
bool GameCenterPlatform_GetAuthenticated()
{
    return GameCenterGetAuthenticated();
}
ScriptingStringPtr GameCenterPlatform_Internal_UserName()
{
    return ManagedText(GameCenterInternalUserName());
}
ScriptingStringPtr GameCenterPlatform_Internal_UserID()
{
    return ManagedText(GameCenterInternalUserID());
}
bool GameCenterPlatform_GetIsUnderage()
{
    return GameCenterGetIsUnderage();
}
ScriptingObjectPtr GameCenterPlatform_GetUserImage()
{
    return GameCenterGetUserImage();
}
void GameCenterPlatform_LoadFriends(ScriptingObjectPtr callback)
{
    GameCenterLoadFriends(callback);
}
void GameCenterPlatform_Internal_LoadUsers(ScriptingArrayPtr identifiers, ScriptingObjectPtr callback)
{
    GameCenterInternalLoadUsers(identifiers, callback);
}

void GameCenterPlatform_InternalLoadAchievementDescriptions(ScriptingObjectPtr callback)
{
    GameCenterLoadAchievementDescriptions(callback);
}
void GameCenterPlatform_Internal_ShowAchievementsUI()
{
    GameCenterShowAchievementsUI();
}
void GameCenterPlatform_InternalLoadAchievements(ScriptingObjectPtr callback)
{
    GameCenterLoadAchievements(callback);
}
void GameCenterPlatform_InternalReportProgress(ScriptingStringPtr identifier, double progress,
                                               ScriptingObjectPtr callback)
{
    GameCenterReportProgress(NativeText(identifier).c_str(), progress, callback);
}
void GameCenterPlatform_ResetAllAchievements()
{
    GameCenterResetAllAchievements();
}
void GameCenterPlatform_ShowDefaultAchievementBanner(bool show)
{
    GameCenterShowDefaultAchievementBanner(show);
}

void GameCenterPlatform_InternalReportScore(int64_t score, ScriptingStringPtr identifier,
                                            ScriptingObjectPtr callback)
{
    GameCenterReportScore(score, NativeText(identifier).c_str(), callback);
}
void GameCenterPlatform_InternalLoadScores(ScriptingStringPtr identifier, ScriptingObjectPtr callback)
{
    GameCenterLoadScores(NativeText(identifier).c_str(), callback);
}
void GameCenterPlatform_Internal_ShowLeaderboardUI()
{
    GameCenterShowLeaderboardUI();
}
void GameCenterPlatform_ShowSpecificLeaderboardUI(ScriptingStringPtr identifier, int32_t timeScope)
{
    GameCenterShowSpecificLeaderboardUI(NativeText(identifier).c_str(), timeScope);
}

void* GcLeaderboard_GcLeaderboard_LoadScores(ScriptingObjectPtr leaderboard, ScriptingStringPtr identifier,
                                             int32_t from, int32_t count, ScriptingArrayPtr playerIDs,
                                             int32_t playerScope, int32_t timeScope,
                                             ScriptingObjectPtr callback)
{
    return NativeLeaderboardCreate(leaderboard, NativeText(identifier).c_str(), from, count, playerIDs,
                                   playerScope, timeScope, callback);
}
bool GcLeaderboard_GcLeaderboard_Loading(void* leaderboard)
{
    return GcLeaderboard_Loading(static_cast<NativeGcLeaderboard*>(leaderboard));
}
void GcLeaderboard_GcLeaderboard_Dispose(void* leaderboard)
{
    GcLeaderboard_Dispose(static_cast<NativeGcLeaderboard*>(leaderboard));
}
} // namespace

// The entries of the two classes' internal calls, from their rows (the managed classes' tables
// include the same rows).
#define SCRIPTING_MEMBERS_ENTRIES GameCenterPlatformCalls
#include "ScriptingRuntime/MemberTableBegin.h"
MEMBERS_OF("RazezAraruz.SocialPlatforms.GameCenter.GameCenterPlatform")
#include "Modules/GameCenter/GameCenterPlatformCalls.rows.inc"
#include "ScriptingRuntime/MemberTableEnd.h"

#define SCRIPTING_MEMBERS_ENTRIES GcLeaderboardCalls
#include "ScriptingRuntime/MemberTableBegin.h"
MEMBERS_OF("RazezAraruz.SocialPlatforms.GameCenter.GcLeaderboard")
#include "Modules/GameCenter/GcLeaderboardCalls.rows.inc"
#include "ScriptingRuntime/MemberTableEnd.h"
