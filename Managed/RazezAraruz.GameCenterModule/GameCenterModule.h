#pragma once
// The managed Game Center module, "RazezAraruz.GameCenterModule.dll": the social entry points
// (SocialAccess, which forwards every call to the active platform; ActiveSocialPlatform, which makes it
// on first use; the SocialPlatform interface) and the part of GameCenterPlatform the native glue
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

#include <cstddef>
#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.GameCenterModule/SocialRecords.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/GenericAction.h"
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
// to; the two sign-ins (a callback of the result, then of the result and a text), the friends load,
// the leaderboard load and the question whether a query is loading follow. Users, leaderboards and
// the other callbacks cross as plain objects.
struct SocialPlatform : scripting::Object
{
    SCRIPTING_OBJECT(SocialPlatform, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.GameCenterModule/SocialPlatform.members.inc"
};

// The interface's slots, by index into its methods (ClassGetMethod): how the facade and the records
// reach the active platform's override of one of two same-named operations.
enum class SocialPlatformSlot : std::size_t
{
    CurrentUser,
    LoadUsers,
    ReportProgress,
    ReportScore,
    NewLeaderboard,
    ShowAchievementsUI,
    ShowLeaderboardUI,
    Authenticate,
    AuthenticateWithText,
    LoadFriends,
    LoadScores,
    IsLoading,
};

// Calls the slot's operation on the active platform (its override, found by the runtime's virtual
// lookup) with the arguments and answers its result; NullReferenceException without a platform.
scripting::Object* CallActivePlatform(SocialPlatformSlot slot, void* const* arguments, std::size_t count);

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

// The sign-in callback of the result alone, made one of the result and the service's text: what the
// one-argument Authenticate stores in its place.
struct SignInResultOnly : scripting::Object
{
    SCRIPTING_OBJECT(SignInResultOnly, scripting::Object)
    static scripting::ActionOf<bool, scripting::String*>* Wrap(scripting::ActionOf<bool>* callback);
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.GameCenterModule/SignInResultOnly.members.inc"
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
