#pragma once
// The plain records the social platform hands its results in (namespace RazezAraruz.SocialPlatforms):
// user profiles, the local user, achievements, scores, score ranges and leaderboard queries, with
// their defaults, the setters the platform fills them through, and their texts. Two requests go on
// to the active platform: the local user's Authenticate and LoadFriends, and a query's LoadScores.
//
// Placeholders: a profile's name "Player"; the user identifier "0" everywhere (profile and score
// defaults, and the platform's test for an unfilled local user); the leaderboard and achievement
// identifier "unset". Texts join their parts with ", "; booleans read "True" / "False" and a null
// text reads empty.
//
// Threads: the main thread, like every script call.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/GenericAction.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz::SocialPlatforms
{
// A sign-in callback of the result and the service's text (a name for member tables, whose
// parameter lists cannot hold a comma inside a template).
using SignInTextCallback = scripting::ActionOf<bool, scripting::String*>;

inline constexpr const char* kPlaceholderUserName = "Player";
inline constexpr const char* kPlaceholderUserID = "0";
inline constexpr const char* kPlaceholderLeaderboardID = "unset";
inline constexpr const char* kRecordSeparator = ", ";
// The presence state of every profile this layer makes.
inline constexpr std::int32_t kUserStateOffline = 3;
inline constexpr std::int32_t kDefaultUserImageSize = 32;

struct UserRecord : scripting::Object
{
    SCRIPTING_OBJECT(UserRecord, scripting::Object)
    // A new profile through the default constructor.
    static UserRecord* New();
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.GameCenterModule/UserRecord.members.inc"
};

struct LocalUserRecord : UserRecord
{
    SCRIPTING_OBJECT(LocalUserRecord, UserRecord)
    static LocalUserRecord* New();
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.GameCenterModule/LocalUserRecord.members.inc"
};

struct AchievementRecord : scripting::Object
{
    SCRIPTING_OBJECT(AchievementRecord, scripting::Object)
    static AchievementRecord* New();
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.GameCenterModule/AchievementRecord.members.inc"
};

struct ScoreRecord : scripting::Object
{
    SCRIPTING_OBJECT(ScoreRecord, scripting::Object)
    static ScoreRecord* New(scripting::String* leaderboardID, std::int64_t value);
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.GameCenterModule/ScoreRecord.members.inc"
};

struct ScoreRange
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.GameCenterModule/ScoreRange.members.inc"
};

struct LeaderboardQuery : scripting::Object
{
    SCRIPTING_OBJECT(LeaderboardQuery, scripting::Object)
    static LeaderboardQuery* New();
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.GameCenterModule/LeaderboardQuery.members.inc"
};

// The minimum date-time (ticks 0, unspecified kind).
scripting::DateTime MinimumDate();
} // namespace RazezAraruz::SocialPlatforms

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::SocialPlatforms::ScoreRange)
