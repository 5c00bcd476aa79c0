#pragma once

// The signature texts of the internal calls GameCenterScriptingGlue.cpp (Runtime/Export/GameCenter)
// answers, one per engine-backed member of the managed
// RazezAraruz.SocialPlatforms.GameCenter.GameCenterPlatform and GcLeaderboard (the member's slot
// takes the whole text, the binding's entry the part before the parameter list). Callback objects
// are whatever the managed side hands in (System.Object); a native leaderboard travels as
// System.IntPtr. Constants only.

namespace icall::GameCenterPlatform
{
#define GAME_CENTER_PLATFORM "RazezAraruz.SocialPlatforms.GameCenter.GameCenterPlatform::"
// The local player and users.
inline constexpr char Authenticate[] = GAME_CENTER_PLATFORM "Authenticate()";
inline constexpr char GetAuthenticated[] = GAME_CENTER_PLATFORM "GetAuthenticated()";
inline constexpr char Internal_UserName[] = GAME_CENTER_PLATFORM "Internal_UserName()";
inline constexpr char Internal_UserID[] = GAME_CENTER_PLATFORM "Internal_UserID()";
inline constexpr char GetIsUnderage[] = GAME_CENTER_PLATFORM "GetIsUnderage()";
inline constexpr char GetUserImage[] = GAME_CENTER_PLATFORM "GetUserImage()";
inline constexpr char LoadFriends[] = GAME_CENTER_PLATFORM "LoadFriends(System.Object)";
inline constexpr char Internal_LoadUsers[] =
    GAME_CENTER_PLATFORM "Internal_LoadUsers(System.String[],System.Object)";
// Achievements.
inline constexpr char InternalLoadAchievementDescriptions[] =
    GAME_CENTER_PLATFORM "InternalLoadAchievementDescriptions(System.Object)";
inline constexpr char Internal_ShowAchievementsUI[] = GAME_CENTER_PLATFORM "Internal_ShowAchievementsUI()";
inline constexpr char InternalLoadAchievements[] =
    GAME_CENTER_PLATFORM "InternalLoadAchievements(System.Object)";
inline constexpr char InternalReportProgress[] =
    GAME_CENTER_PLATFORM "InternalReportProgress(System.String,System.Double,System.Object)";
inline constexpr char ResetAllAchievements[] = GAME_CENTER_PLATFORM "ResetAllAchievements()";
inline constexpr char ShowDefaultAchievementBanner[] =
    GAME_CENTER_PLATFORM "ShowDefaultAchievementBanner(System.Boolean)";
// Leaderboards and scores.
inline constexpr char InternalReportScore[] =
    GAME_CENTER_PLATFORM "InternalReportScore(System.Int64,System.String,System.Object)";
inline constexpr char InternalLoadScores[] =
    GAME_CENTER_PLATFORM "InternalLoadScores(System.String,System.Object)";
inline constexpr char Internal_ShowLeaderboardUI[] = GAME_CENTER_PLATFORM "Internal_ShowLeaderboardUI()";
inline constexpr char ShowSpecificLeaderboardUI[] =
    GAME_CENTER_PLATFORM "ShowSpecificLeaderboardUI(System.String,System.Int32)";
#undef GAME_CENTER_PLATFORM
} // namespace icall::GameCenterPlatform

namespace icall::GcLeaderboard
{
inline constexpr char GcLeaderboard_LoadScores[] =
    "RazezAraruz.SocialPlatforms.GameCenter.GcLeaderboard::GcLeaderboard_LoadScores(System.Object,System."
    "String,"
    "System.Int32,System.Int32,System.String[],System.Int32,System.Int32,System.Object)";
inline constexpr char GcLeaderboard_Loading[] =
    "RazezAraruz.SocialPlatforms.GameCenter.GcLeaderboard::GcLeaderboard_Loading(System.IntPtr)";
inline constexpr char GcLeaderboard_Dispose[] =
    "RazezAraruz.SocialPlatforms.GameCenter.GcLeaderboard::GcLeaderboard_Dispose(System.IntPtr)";
} // namespace icall::GcLeaderboard
