#pragma once
// Leaderboards and scores: score reports, a top-score load for a leaderboard identifier, range
// loads for a managed leaderboard object, and the leaderboard screen. Each entry point is the body
// of the internal call of the same member of "RazezAraruz.SocialPlatforms.GameCenter.
// GameCenterPlatform" or "...GcLeaderboard".
//
// A managed leaderboard's native object (NativeGcLeaderboard) is shared between its owner and its
// pending load (reference-counted; its fields under its mutex): disposing it before the results
// arrive only drops the owner's reference, and the late results are dropped. The managed object is
// reached through a weak handle, so a native object never keeps its owner alive.
//
// Threads: entry points on the main thread; the kit's handlers on its threads.

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

// The managed score record as the managed methods receive it.
struct GcScoreData
{
    ScriptingStringPtr m_LeaderboardID = nullptr;
    int64_t m_Value = 0;
    int32_t m_Date = 0;
    ScriptingStringPtr m_FormattedValue = nullptr;
    ScriptingStringPtr m_PlayerID = nullptr;
    int32_t m_Rank = 0;
};

struct NativeGcLeaderboard;

// A null identifier is the empty text everywhere.
void GameCenterReportScore(int64_t score, const char* identifier, ScriptingObjectPtr callback);
void GameCenterLoadScores(const char* identifier, ScriptingObjectPtr callback);
void GameCenterShowLeaderboardUI();
void GameCenterShowSpecificLeaderboardUI(const char* identifier, int32_t timeScope);

NativeGcLeaderboard* NativeLeaderboardCreate(ScriptingObjectPtr managedLeaderboard, const char* identifier,
                                             int32_t from, int32_t count, ScriptingArrayPtr playerIDs,
                                             int32_t playerScope, int32_t timeScope,
                                             ScriptingObjectPtr callback);
bool GcLeaderboard_Loading(NativeGcLeaderboard* leaderboard);
void GcLeaderboard_Dispose(NativeGcLeaderboard* leaderboard);

// The identifier and time scope the last leaderboard screen showed ("" and 2 for the plain one).
void GetLastLeaderboardScreen(const char*& identifier, int32_t& timeScope, bool& identifierSet);
