#pragma once
// The managed Game Center module, "RazezAraruz.GameCenterModule.dll": the social entry points
// (SocialAccess, which forwards every call to the active platform; ActiveSocialPlatform, which makes it
// on first use; the ISocialBackend interface) and the part of GameCenterPlatform the native glue
// (Modules/GameCenter) reaches by name while it loads achievement descriptions: the description
// cache with "ClearAchievementDescriptions", "SetAchievementDescription" and
// "SetAchievementDescriptionImage".
//
// GameCenterPlatform (GameCenterPlatform.cpp) serves the platform's operations over the glue's
// internal calls: a request that needs a signed-in user and finds none logs once and answers its
// callback at once (false or an empty array); the glue later calls the class's statics by name with
// the results, which become the records of SocialRecords.h and go to the caller's callback. A
// missing callback is not called. Leaderboard loads are GcLeaderboard objects kept in a list;
// finished ones are disposed and dropped whenever a load starts or reports, so the list holds only
// loads still running (IsLoading asks each that holds the query).
//
// Linking: like the core module, an OBJECT library whose classes register from static initialisers
// (link the area's closure, `ManagedGameCenterModule`).
//
// Threads: nothing is locked; the platform's creation and the cache updates assume one thread at a
// time (the main thread, to which the glue delivers its calls).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.GameCenterModule/SocialRecords.h"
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
// The social platform's operations, in slot order: the first seven are the ones SocialAccess forwards
// to; the last four are called by the platform's local-user and leaderboard objects. Users,
// leaderboards and callbacks cross as plain objects.
struct ISocialBackend : scripting::Object
{
    SCRIPTING_OBJECT(ISocialBackend, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.GameCenterModule/ISocialBackend.members.inc"
};

// The active platform, made on first use and kept for the process.
struct ActiveSocialPlatform : scripting::Object
{
    SCRIPTING_OBJECT(ActiveSocialPlatform, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.GameCenterModule/ActiveSocialPlatform.members.inc"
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

// The records the glue hands over by value, in its field order.
struct GcAchievementData
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.GameCenterModule/GcAchievementData.members.inc"
};
struct GcScoreData
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.GameCenterModule/GcScoreData.members.inc"
};
struct GcUserProfileData
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.GameCenterModule/GcUserProfileData.members.inc"
};

// Midnight 1 January 1970 (unspecified kind) plus `seconds`.
scripting::DateTime DateFromSeconds(std::int32_t seconds);

// The message SetAchievementDescriptionImage logs for an index outside the cache.
inline constexpr const char* kDescriptionImageIndexMessage =
    "SetAchievementDescriptionImage: index %d is out of range";
// What a request that needs a signed-in user logs without one.
inline constexpr const char* kNotAuthenticatedMessage = "Game Center: the local user is not authenticated";
inline constexpr const char* kEmptyDescriptionsMessage = "Game Center: no achievement descriptions were returned";
inline constexpr const char* kEmptyAchievementsMessage = "Game Center: no achievements were returned";
// SetFriends / SetUser outside the cache.
inline constexpr const char* kUserIndexMessage = "Game Center: user index %d is out of range";
// SafeSetUserImage's two lines outside the cache.
inline constexpr const char* kUserImageIndexMessage = "Game Center: user image index %d is out of range";
inline constexpr const char* kUserImageCacheMessage = "Game Center: the user cache holds %d entries";

// One leaderboard load: the native load (zero once disposed) and the query it fills.
struct GcLeaderboard : scripting::Object
{
    SCRIPTING_OBJECT(GcLeaderboard, scripting::Object)
    static GcLeaderboard* New(RazezAraruz::SocialPlatforms::LeaderboardQuery* query);
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.GameCenterModule/GcLeaderboard.members.inc"
};

// GameCenterPlatform's statics.
struct PlatformStatics
{
    scripting::Delegate* authenticateCallback; // pending sign-in callback, cleared after use
    scripting::Array* descriptionCache;         // AchievementInfo[]
    scripting::Array* friendsCache;             // UserRecord[]
    scripting::Array* usersCache;               // UserRecord[]
    scripting::Delegate* resetCallback;         // kept after use
    LocalUserRecord* localUserRecord;                 // made on first use
    scripting::Array* leaderboardLoads;         // GcLeaderboard[], the loads still running
};

struct GameCenterPlatform : scripting::Object
{
    SCRIPTING_OBJECT(GameCenterPlatform, scripting::Object)

    static GameCenterPlatform* New();

    // The description cache (AchievementInfo[]): an empty array from the class's first use on.
    static scripting::Array* GetDescriptionCache();
    // The statics, for tests.
    static PlatformStatics* Statics();
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.GameCenterModule/GameCenterPlatform.members.inc"
};
} // namespace RazezAraruz::SocialPlatforms::GameCenter

namespace RazezAraruz
{
// The static entry to the active social platform: every member but Active forwards to the
// operation of the same meaning with its arguments unchanged (NullReferenceException without a
// platform) and answers its result.
struct SocialAccess : scripting::Object
{
    SCRIPTING_OBJECT(SocialAccess, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.GameCenterModule/SocialAccess.members.inc"
};
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::SocialPlatforms::GameCenter::GcAchievementDescriptionData)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::SocialPlatforms::GameCenter::GcAchievementData)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::SocialPlatforms::GameCenter::GcScoreData)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::SocialPlatforms::GameCenter::GcUserProfileData)
