#pragma once
// Achievements: completed worlds become achievements of the mobile-services kit. A world earns its
// achievement when its main levels are all completed, or, for a bonus world, its extra levels; every
// world's extra levels together earn the all-worlds achievement. Reports carry 100 percent and wait
// for no answer; the achievements view only shows for a signed-in player (the kit logs otherwise).
//
// Also the small text helpers of the flow.
//
// Threads: main thread only.

#include <cstdint>
#include <string>

#include "Game/Core/GameBehaviour.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Game
{
struct LevelList;
struct LevelSelectData;

struct AchievementReporter : scripting::Object
{
    SCRIPTING_OBJECT(AchievementReporter, scripting::Object)

    static constexpr const char* kWorldAchievementPrefix = "world_";
    static constexpr const char* kWorldAchievementSuffix = "_complete";
    static constexpr const char* kAllWorldsAchievement = "all_worlds_complete";

    static AchievementReporter* New();
    // "world_<number>_complete".
    static std::string WorldAchievement(std::int32_t worldNumber);
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/AchievementReporter.members.inc"
    static void ReportAchievement(const std::string& identifier);
};

struct FlowText : scripting::Object
{
    SCRIPTING_OBJECT(FlowText, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/FlowText.members.inc"
};
} // namespace Game
