#pragma once
// Achievements: descriptions (with their images) and the local player's achievements loaded into
// the managed "GameCenterPlatform" class, progress reports through a cache of the player's
// achievements, reset, the completion-banner switch and the achievements screen. Each entry point
// is the body of the internal call of the same member of
// "RazezAraruz.SocialPlatforms.GameCenter.GameCenterPlatform".
//
// Each description load counts its own image completions (atomically) and queues its trigger
// after its last image; the achievement cache is read and replaced under one mutex (kit threads
// and the main thread both reach it).
//
// Threads: entry points on the main thread; the kit's handlers on its threads.

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

// The managed records as the managed methods receive them.
struct GcAchievementDescriptionData
{
    ScriptingStringPtr m_Identifier = nullptr;
    ScriptingStringPtr m_Title = nullptr;
    ScriptingObjectPtr m_Image = nullptr;
    ScriptingStringPtr m_AchievedDescription = nullptr;
    ScriptingStringPtr m_UnachievedDescription = nullptr;
    int32_t m_Hidden = 0;
    int32_t m_Points = 0;
};
struct GcAchievementData
{
    ScriptingStringPtr m_Identifier = nullptr;
    double m_PercentCompleted = 0.0;
    int32_t m_Completed = 0;
    int32_t m_Hidden = 0;
    int32_t m_LastReportedDate = 0;
};

void GameCenterLoadAchievementDescriptions(ScriptingObjectPtr callback);
void GameCenterShowAchievementsUI();
void GameCenterLoadAchievements(ScriptingObjectPtr callback);
// A null identifier is the empty text.
void GameCenterReportProgress(const char* identifier, double progress, ScriptingObjectPtr callback);
void GameCenterResetAllAchievements();
void GameCenterShowDefaultAchievementBanner(bool show);

// Drops the cache, the banner switch and the screen's state (tests).
void ResetGameCenterAchievements();
// The cached progress of an identifier; false when it is not cached (tests).
bool GetCachedAchievementProgress(const char* identifier, double& percent);
