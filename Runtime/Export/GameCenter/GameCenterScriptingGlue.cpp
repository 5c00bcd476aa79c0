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
    return GcLeaderboard_LoadScores(leaderboard, NativeText(identifier).c_str(), from, count, playerIDs,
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

// The managed classes' internal calls, listed by name: the managed GameCenterPlatform and GcLeaderboard
// are stood in for by the module's tests, whose tables declare these slots with their texts and check
// that each resolves here.
#define GAME_CENTER_PLATFORM "RazezAraruz.SocialPlatforms.GameCenter.GameCenterPlatform::"
#define GC_LEADERBOARD "RazezAraruz.SocialPlatforms.GameCenter.GcLeaderboard::"
ICALL_LIST(GameCenterScriptingGlue,
           ICALL_ENTRY(GAME_CENTER_PLATFORM "Authenticate", GameCenterPlatform_Authenticate),
           ICALL_ENTRY(GAME_CENTER_PLATFORM "GetAuthenticated", GameCenterPlatform_GetAuthenticated),
           ICALL_ENTRY(GAME_CENTER_PLATFORM "Internal_UserName", GameCenterPlatform_Internal_UserName),
           ICALL_ENTRY(GAME_CENTER_PLATFORM "Internal_UserID", GameCenterPlatform_Internal_UserID),
           ICALL_ENTRY(GAME_CENTER_PLATFORM "GetIsUnderage", GameCenterPlatform_GetIsUnderage),
           ICALL_ENTRY(GAME_CENTER_PLATFORM "GetUserImage", GameCenterPlatform_GetUserImage),
           ICALL_ENTRY(GAME_CENTER_PLATFORM "LoadFriends", GameCenterPlatform_LoadFriends),
           ICALL_ENTRY(GAME_CENTER_PLATFORM "Internal_LoadUsers", GameCenterPlatform_Internal_LoadUsers),
           ICALL_ENTRY(GAME_CENTER_PLATFORM "InternalLoadAchievementDescriptions",
                       GameCenterPlatform_InternalLoadAchievementDescriptions),
           ICALL_ENTRY(GAME_CENTER_PLATFORM "Internal_ShowAchievementsUI",
                       GameCenterPlatform_Internal_ShowAchievementsUI),
           ICALL_ENTRY(GAME_CENTER_PLATFORM "InternalLoadAchievements",
                       GameCenterPlatform_InternalLoadAchievements),
           ICALL_ENTRY(GAME_CENTER_PLATFORM "InternalReportProgress",
                       GameCenterPlatform_InternalReportProgress),
           ICALL_ENTRY(GAME_CENTER_PLATFORM "ResetAllAchievements", GameCenterPlatform_ResetAllAchievements),
           ICALL_ENTRY(GAME_CENTER_PLATFORM "ShowDefaultAchievementBanner",
                       GameCenterPlatform_ShowDefaultAchievementBanner),
           ICALL_ENTRY(GAME_CENTER_PLATFORM "InternalReportScore", GameCenterPlatform_InternalReportScore),
           ICALL_ENTRY(GAME_CENTER_PLATFORM "InternalLoadScores", GameCenterPlatform_InternalLoadScores),
           ICALL_ENTRY(GAME_CENTER_PLATFORM "Internal_ShowLeaderboardUI",
                       GameCenterPlatform_Internal_ShowLeaderboardUI),
           ICALL_ENTRY(GAME_CENTER_PLATFORM "ShowSpecificLeaderboardUI",
                       GameCenterPlatform_ShowSpecificLeaderboardUI),
           ICALL_ENTRY(GC_LEADERBOARD "GcLeaderboard_LoadScores", GcLeaderboard_GcLeaderboard_LoadScores),
           ICALL_ENTRY(GC_LEADERBOARD "GcLeaderboard_Loading", GcLeaderboard_GcLeaderboard_Loading),
           ICALL_ENTRY(GC_LEADERBOARD "GcLeaderboard_Dispose", GcLeaderboard_GcLeaderboard_Dispose));
#undef GC_LEADERBOARD
#undef GAME_CENTER_PLATFORM
