#pragma once
// The managed Game Center module, "RazezAraruz.GameCenterModule.dll": the social entry points
// (SocialApi, which forwards every call to the active platform; SocialPlatformHolder, which makes it
// on first use; the ISocialBackend interface) and the part of GameCenterPlatform the native glue
// (Modules/GameCenter) reaches by name while it loads achievement descriptions: the description
// cache with "ClearAchievementDescriptions", "SetAchievementDescription" and
// "SetAchievementDescriptionImage".
//
// GameCenterPlatform's ISocialBackend operations are not served by this module: each raises
// MissingMethodException naming itself.
//
// Linking: like the core module, an OBJECT library whose classes register from static initialisers
// (link the area's closure, `ManagedGameCenterModule`).
//
// Threads: nothing is locked; the platform's creation and the cache updates assume one thread at a
// time (the main thread, to which the glue delivers its calls).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
inline constexpr const char* kGameCenterModuleFileName = "RazezAraruz.GameCenterModule.dll";
}

namespace RazezAraruz::SocialPlatforms
{
// The social platform's operations, in slot order: the first seven are the ones SocialApi forwards
// to; the last four are called by the platform's local-user and leaderboard objects. Users,
// leaderboards and callbacks cross as plain objects.
struct ISocialBackend : scripting::Object
{
    SCRIPTING_OBJECT(ISocialBackend, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.GameCenterModule/ISocialBackend.members.inc"
};

// The active platform, made on first use and kept for the process.
struct SocialPlatformHolder : scripting::Object
{
    SCRIPTING_OBJECT(SocialPlatformHolder, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.GameCenterModule/SocialPlatformHolder.members.inc"
};
} // namespace RazezAraruz::SocialPlatforms

namespace RazezAraruz::SocialPlatforms::GameCenter
{
struct AchievementInfo;

// One description as the glue hands it over (by value); hidden is non-zero for a hidden one.
struct GcAchievementDescriptionData
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.GameCenterModule/GcAchievementDescriptionData.members.inc"
};

// A cached achievement description.
struct AchievementInfo : scripting::Object
{
    SCRIPTING_OBJECT(AchievementInfo, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.GameCenterModule/AchievementInfo.members.inc"
};

// The message SetAchievementDescriptionImage logs for an index outside the cache.
inline constexpr const char* kDescriptionImageIndexMessage =
    "SetAchievementDescriptionImage: index %d is out of range";

struct GameCenterPlatform : scripting::Object
{
    SCRIPTING_OBJECT(GameCenterPlatform, scripting::Object)

    static GameCenterPlatform* New();

    // The description cache (AchievementInfo[]): an empty array from the class's first use on.
    static scripting::Array* GetDescriptionCache();
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.GameCenterModule/GameCenterPlatform.members.inc"
};
} // namespace RazezAraruz::SocialPlatforms::GameCenter

namespace RazezAraruz
{
// The static entry to the active social platform: every member but CurrentPlatform forwards to the
// operation of the same meaning with its arguments unchanged (NullReferenceException without a
// platform) and answers its result.
struct SocialApi : scripting::Object
{
    SCRIPTING_OBJECT(SocialApi, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.GameCenterModule/SocialApi.members.inc"
};
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::SocialPlatforms::GameCenter::GcAchievementDescriptionData)
