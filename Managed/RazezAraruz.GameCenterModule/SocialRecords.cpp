// The social records (see SocialRecords.h) and the text forms of AchievementInfo.

#include "Managed/RazezAraruz.GameCenterModule/SocialRecords.h"

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.GameCenterModule/GameCenterModule.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/DateTimeText.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/NumberFormat.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz::SocialPlatforms
{
namespace
{
std::string Text(scripting::String* text)
{
    return scripting::StringToUtf8(text);
}

// Spelled with a capital letter, as .NET writes its Boolean values, and not as C++ streams would.
const char* Flag(bool value)
{
    return value ? "True" : "False";
}

// Uses the runtime's own number formatter. std::to_string would write a fixed six decimals,
// turning 12.5 into 12.500000.
std::string DoubleText(double value)
{
    std::string out;
    scripting::FormatDouble(value, "", out);
    return out;
}

std::string Join(std::initializer_list<std::string> parts)
{
    std::string out;
    for (const std::string& part : parts)
    {
        // Finds the first part by its address, which works because the loop variable is a
        // reference into the list itself. Three parts get two separators and a single part gets
        // none. An empty part still takes its place between separators, so the positions of the
        // fields do not move.
        if (&part != parts.begin())
            out += kRecordSeparator;
        out += part;
    }
    return out;
}

scripting::String* Managed(const std::string& text)
{
    return scripting::StringNew(text.c_str());
}

// Makes a new square texture on each call, so records built with placeholders do not share one
// image and a change to one does not show in another.
Texture2D* NewUserImage()
{
    auto* image = static_cast<Texture2D*>(scripting::ObjectNew(Texture2D::ManagedClass()));
    image->Construct(kDefaultUserImageSize, kDefaultUserImageSize);
    return image;
}

scripting::Array* EmptyArray(scripting::ClassRecord* element)
{
    return scripting::ArrayNew(element, 0, nullptr);
}

// The active platform's operation in `slot` with the record and the callback.
void ForwardWithCallback(SocialPlatformSlot slot, scripting::Object* record, scripting::Object* callback)
{
    // The record goes first and the callback second, the order in which GameCenterPlatform's
    // Authenticate, LoadFriends and LoadScores take them. Both are references, so the pointers go
    // in directly.
    void* arguments[] = {record, callback};
    CallActivePlatform(slot, arguments, 2);
}
} // namespace

// Zero ticks is the start of the DateTime range, midnight on 1 January of the year 1. It fills the
// date of an achievement that has no reported date yet.
scripting::DateTime MinimumDate()
{
    scripting::DateTime date{};
    scripting::DateTimeFromTicks(0, scripting::DateTimeKind::Unspecified, date);
    return date;
}

// ---- UserRecord ----

#define SCRIPTING_MEMBERS_DEFINE UserRecord
#include "Managed/RazezAraruz.GameCenterModule/UserRecord.members.inc"
UserRecord* UserRecord::New()
{
    auto* user = static_cast<UserRecord*>(scripting::ObjectNew(UserRecord::ManagedClass()));
    user->Construct();
    return user;
}
// Fills the record with placeholders. The placeholder ID has a meaning beyond display:
// GameCenterPlatform::get_currentUser compares against it to find out whether the real player
// still has to be loaded, so it must stay the same constant in both places.
void UserRecord::Construct()
{
    m_UserName = scripting::StringNew(kPlaceholderUserName);
    m_ID = scripting::StringNew(kPlaceholderUserID);
    m_IsFriend = false;
    m_State = kUserStateOffline;
    m_Image = NewUserImage();
}
// Sets all five fields, so it can follow ObjectNew directly, as in
// GcUserProfileData::ToUserProfile. That path also avoids making a placeholder texture that would
// be replaced at once. The image is stored as given and may be null.
void UserRecord::ConstructFull(scripting::String* name, scripting::String* id, bool isFriend, std::int32_t state,
                               Texture2D* image)
{
    m_UserName = name;
    m_ID = id;
    m_IsFriend = isFriend;
    m_State = state;
    m_Image = image;
}
scripting::String* UserRecord::get_userName()
{
    return m_UserName;
}
scripting::String* UserRecord::get_id()
{
    return m_ID;
}
bool UserRecord::get_isFriend()
{
    return m_IsFriend;
}
std::int32_t UserRecord::get_state()
{
    return m_State;
}
Texture2D* UserRecord::get_image()
{
    return m_Image;
}
void UserRecord::SetUserName(scripting::String* name)
{
    m_UserName = name;
}
void UserRecord::SetUserID(scripting::String* id)
{
    m_ID = id;
}
void UserRecord::SetImage(Texture2D* image)
{
    m_Image = image;
}
// Gives ID, name, friend flag and state in that order. The state is written as its number, and the
// image is left out.
scripting::String* UserRecord::ToString()
{
    return Managed(Join({Text(m_ID), Text(m_UserName), Flag(m_IsFriend), std::to_string(m_State)}));
}

// ---- LocalUserRecord ----

#define SCRIPTING_MEMBERS_DEFINE LocalUserRecord
#include "Managed/RazezAraruz.GameCenterModule/LocalUserRecord.members.inc"
LocalUserRecord* LocalUserRecord::New()
{
    auto* user = static_cast<LocalUserRecord*>(scripting::ObjectNew(LocalUserRecord::ManagedClass()));
    user->ConstructLocal();
    return user;
}
void LocalUserRecord::ConstructLocal()
{
    // The inherited fields have to be filled too, and ObjectNew is followed by ConstructLocal
    // alone, so this calls the UserRecord constructor itself.
    Construct();
    // Starts as an empty array so that code reading the friends before they are loaded can loop
    // over it without a null check.
    m_Friends = EmptyArray(UserRecord::ManagedClass());
    m_Authenticated = false;
    m_Underage = false;
}
scripting::Array* LocalUserRecord::get_friends()
{
    return m_Friends;
}
// GameCenterPlatform::RequireAuthentication depends on this flag. It holds the state of the last
// PopulateLocalUser call and is not asked from the native side on each read.
bool LocalUserRecord::get_authenticated()
{
    return m_Authenticated;
}
bool LocalUserRecord::get_underage()
{
    return m_Underage;
}
// Keeps the array it is given without copying. The platform passes its friends cache, so the
// record and the cache are then the same array.
void LocalUserRecord::SetFriends(scripting::Array* friends)
{
    m_Friends = friends;
}
void LocalUserRecord::SetAuthenticated(bool value)
{
    m_Authenticated = value;
}
void LocalUserRecord::SetUnderage(bool value)
{
    m_Underage = value;
}
// The record does no sign-in work itself: it passes itself and the callback to whichever platform
// is active. The record's fields change when that platform writes them, not through this call.
void LocalUserRecord::Authenticate(scripting::ActionOf<bool>* callback)
{
    ForwardWithCallback(SocialPlatformSlot::Authenticate, this, callback);
}
void LocalUserRecord::AuthenticateWithText(scripting::ActionOf<bool, scripting::String*>* callback)
{
    ForwardWithCallback(SocialPlatformSlot::AuthenticateWithText, this, callback);
}
void LocalUserRecord::LoadFriends(scripting::Delegate* callback)
{
    ForwardWithCallback(SocialPlatformSlot::LoadFriends, this, callback);
}

// ---- AchievementRecord ----

#define SCRIPTING_MEMBERS_DEFINE AchievementRecord
#include "Managed/RazezAraruz.GameCenterModule/AchievementRecord.members.inc"
AchievementRecord* AchievementRecord::New()
{
    auto* record = static_cast<AchievementRecord*>(scripting::ObjectNew(AchievementRecord::ManagedClass()));
    record->Construct();
    return record;
}
// The constructors form a chain: Construct supplies the placeholder ID and 0.0, this one adds
// false for both flags and the minimum date, and ConstructFull writes the fields. A new field
// needs its default here and its assignment in ConstructFull.
void AchievementRecord::ConstructWithProgress(scripting::String* id, double percent)
{
    ConstructFull(id, percent, false, false, MinimumDate());
}
void AchievementRecord::Construct()
{
    ConstructWithProgress(scripting::StringNew(kPlaceholderLeaderboardID), 0.0);
}
void AchievementRecord::ConstructFull(scripting::String* id, double percent, bool completed, bool hidden,
                                      scripting::DateTime lastReportedDate)
{
    m_ID = id;
    m_PercentCompleted = percent;
    m_Completed = completed;
    m_Hidden = hidden;
    m_LastReportedDate = lastReportedDate;
}
scripting::String* AchievementRecord::get_id()
{
    return m_ID;
}
void AchievementRecord::set_id(scripting::String* id)
{
    m_ID = id;
}
double AchievementRecord::get_percentCompleted()
{
    return m_PercentCompleted;
}
// Stores the number as given, without limiting it to a range. The completed flag is not touched:
// setting 100 on a new record leaves get_completed at false.
void AchievementRecord::set_percentCompleted(double percent)
{
    m_PercentCompleted = percent;
}
bool AchievementRecord::get_completed()
{
    return m_Completed;
}
bool AchievementRecord::get_hidden()
{
    return m_Hidden;
}
scripting::DateTime AchievementRecord::get_lastReportedDate()
{
    return m_LastReportedDate;
}
// Fields in the order ID, percent, completed, hidden, last reported date. A record fresh from New
// shows 0 percent, two times False and the minimum date.
scripting::String* AchievementRecord::ToString()
{
    return Managed(Join({Text(m_ID), DoubleText(m_PercentCompleted), Flag(m_Completed), Flag(m_Hidden),
                         scripting::DateTimeToText(m_LastReportedDate)}));
}

// ---- ScoreRecord ----

#define SCRIPTING_MEMBERS_DEFINE ScoreRecord
#include "Managed/RazezAraruz.GameCenterModule/ScoreRecord.members.inc"
ScoreRecord* ScoreRecord::New(scripting::String* leaderboardID, std::int64_t value)
{
    auto* score = static_cast<ScoreRecord*>(scripting::ObjectNew(ScoreRecord::ManagedClass()));
    score->Construct(leaderboardID, value);
    return score;
}
// For a score made on this side and not received from the service: it has the placeholder user,
// the current time as its date and -1 as its rank. Scores from the service go through
// ConstructFull with their own user, date and rank.
void ScoreRecord::Construct(scripting::String* leaderboardID, std::int64_t value)
{
    ConstructFull(leaderboardID, value, scripting::StringNew(kPlaceholderUserID), scripting::DateTimeNow(),
                  scripting::StringNew(""), -1);
}
// The one place in this class's shown methods that writes the user, date, formatted text and rank;
// the setters reach the leaderboard ID and the value alone.
void ScoreRecord::ConstructFull(scripting::String* leaderboardID, std::int64_t value, scripting::String* userID,
                                scripting::DateTime date, scripting::String* formattedValue, std::int32_t rank)
{
    m_LeaderboardID = leaderboardID;
    m_Value = value;
    m_UserID = userID;
    m_Date = date;
    m_FormattedValue = formattedValue;
    m_Rank = rank;
}
scripting::String* ScoreRecord::get_leaderboardID()
{
    return m_LeaderboardID;
}
void ScoreRecord::set_leaderboardID(scripting::String* id)
{
    m_LeaderboardID = id;
}
std::int64_t ScoreRecord::get_value()
{
    return m_Value;
}
// Changes the number but not m_FormattedValue, so the text from get_formattedValue still belongs
// to the earlier value after this call.
void ScoreRecord::set_value(std::int64_t value)
{
    m_Value = value;
}
scripting::DateTime ScoreRecord::get_date()
{
    return m_Date;
}
scripting::String* ScoreRecord::get_formattedValue()
{
    return m_FormattedValue;
}
scripting::String* ScoreRecord::get_userID()
{
    return m_UserID;
}
std::int32_t ScoreRecord::get_rank()
{
    return m_Rank;
}
scripting::String* ScoreRecord::ToString()
{
    // Unlike the achievement and user texts, each field carries a label: rank 3 and value 1500
    // start as "Rank: 3" and "Value: 1500", joined by the record separator. The raw value is
    // shown, not the formatted text.
    return Managed(Join({"Rank: " + std::to_string(m_Rank), "Value: " + std::to_string(m_Value),
                         "Leaderboard: " + Text(m_LeaderboardID), "User: " + Text(m_UserID),
                         "Date: " + scripting::DateTimeToText(m_Date)}));
}

// ---- ScoreRange ----

#define SCRIPTING_MEMBERS_DEFINE ScoreRange
#include "Managed/RazezAraruz.GameCenterModule/ScoreRange.members.inc"
// Holds a start and a count, not a start and an end: from 1 with count 10 covers ranks 1 to 10,
// and from 11 with count 10 covers 11 to 20. The values are stored unchecked.
void ScoreRange::Construct(std::int32_t fromRank, std::int32_t rankCount)
{
    from = fromRank;
    count = rankCount;
}

// ---- LeaderboardQuery ----

#define SCRIPTING_MEMBERS_DEFINE LeaderboardQuery
#include "Managed/RazezAraruz.GameCenterModule/LeaderboardQuery.members.inc"
LeaderboardQuery* LeaderboardQuery::New()
{
    auto* query = static_cast<LeaderboardQuery*>(scripting::ObjectNew(LeaderboardQuery::ManagedClass()));
    query->Construct();
    return query;
}
// Gives a query that can be loaded without further settings. Strings and arrays get placeholders
// or empty arrays instead of null, which lets the getters and ToString work before any result has
// come in.
void LeaderboardQuery::Construct()
{
    m_Loading = false;
    m_LocalUserScore = ScoreRecord::New(scripting::StringNew(kPlaceholderLeaderboardID), 0);
    m_MaxRange = 0;
    m_Scores = EmptyArray(ScoreRecord::ManagedClass());
    m_Title = scripting::StringNew(kPlaceholderLeaderboardID);
    // The empty filter has a meaning of its own: GameCenterPlatform::LoadScores turns it into null
    // for the native call.
    m_UserIDs = EmptyArray(scripting::StringClass());
    m_ID = scripting::StringNew(kPlaceholderLeaderboardID);
    m_UserScope = 0;
    // Asks for the first ten ranks unless set_range says otherwise.
    m_Range.Construct(1, 10);
    m_TimeScope = 2;
}
bool LeaderboardQuery::get_loading()
{
    return m_Loading;
}
ScoreRecord* LeaderboardQuery::get_localUserScore()
{
    return m_LocalUserScore;
}
std::uint32_t LeaderboardQuery::get_maxRange()
{
    return m_MaxRange;
}
scripting::Array* LeaderboardQuery::get_scores()
{
    return m_Scores;
}
scripting::String* LeaderboardQuery::get_title()
{
    return m_Title;
}
scripting::Array* LeaderboardQuery::get_userIDs()
{
    return m_UserIDs;
}
void LeaderboardQuery::set_userIDs(scripting::Array* ids)
{
    m_UserIDs = ids;
}
scripting::String* LeaderboardQuery::get_id()
{
    return m_ID;
}
void LeaderboardQuery::set_id(scripting::String* id)
{
    m_ID = id;
}
std::int32_t LeaderboardQuery::get_userScope()
{
    return m_UserScope;
}
void LeaderboardQuery::set_userScope(std::int32_t scope)
{
    m_UserScope = scope;
}
// Returns a copy, since ScoreRange is a value type. Changing the returned range has no effect on
// the query until it is given back through set_range.
ScoreRange LeaderboardQuery::get_range()
{
    return m_Range;
}
void LeaderboardQuery::set_range(ScoreRange range)
{
    m_Range = range;
}
std::int32_t LeaderboardQuery::get_timeScope()
{
    return m_TimeScope;
}
void LeaderboardQuery::set_timeScope(std::int32_t scope)
{
    m_TimeScope = scope;
}
// Called by GcLeaderboard::SetScores when results arrive, with a newly built array. Someone who
// read get_scores earlier keeps the old array and has to ask again for the new scores.
void LeaderboardQuery::SetScores(scripting::Array* scores)
{
    m_Scores = scores;
}
void LeaderboardQuery::SetLocalUserScore(ScoreRecord* score)
{
    m_LocalUserScore = score;
}
void LeaderboardQuery::SetMaxRange(std::uint32_t maxRange)
{
    m_MaxRange = maxRange;
}
void LeaderboardQuery::SetTitle(scripting::String* title)
{
    m_Title = title;
}
// Hands the query itself to the active platform, which keeps that same object and writes scores,
// title and maximum range into it later. GameCenterPlatform::IsLoading also recognises the query
// by its address, so a copy with equal settings would not be found.
void LeaderboardQuery::LoadScores(scripting::Delegate* callback)
{
    ForwardWithCallback(SocialPlatformSlot::LoadScores, this, callback);
}
scripting::String* LeaderboardQuery::ToString()
{
    // The arrays are shown by length, not by content, and a null array reads as 0.
    const auto length = [](scripting::Array* array)
    { return std::to_string(array != nullptr ? scripting::ArrayLength(array) : 0); };
    // The explicit std::string around "Loading: " is needed because Flag returns a const char*,
    // and two character pointers cannot be added. A new query shows its range as "Range: 1,10",
    // with both lengths at 0.
    return Managed(Join({"ID: " + Text(m_ID), "Title: " + Text(m_Title), std::string("Loading: ") + Flag(m_Loading),
                         "Range: " + std::to_string(m_Range.from) + "," + std::to_string(m_Range.count),
                         "Max range: " + std::to_string(m_MaxRange), "Scores: " + length(m_Scores),
                         "User scope: " + std::to_string(m_UserScope),
                         "Time scope: " + std::to_string(m_TimeScope), "User filter: " + length(m_UserIDs)}));
}
} // namespace RazezAraruz::SocialPlatforms

// ---- AchievementInfo ----

namespace RazezAraruz::SocialPlatforms::GameCenter
{
// Fills every field at once. The image may also be written later by
// GameCenterPlatform::SetAchievementDescriptionImage, which sets m_Image directly and does not go
// through SetImage; work added to SetImage would not run on that path.
void AchievementInfo::ConstructFull(scripting::String* id, scripting::String* title, Texture2D* image,
                                    scripting::String* achieved, scripting::String* unachieved, bool hidden,
                                    std::int32_t points)
{
    m_Identifier = id;
    m_Title = title;
    m_Image = image;
    m_AchievedDescription = achieved;
    m_UnachievedDescription = unachieved;
    m_Hidden = hidden;
    m_Points = points;
}
scripting::String* AchievementInfo::get_id()
{
    return m_Identifier;
}
void AchievementInfo::set_id(scripting::String* id)
{
    m_Identifier = id;
}
scripting::String* AchievementInfo::get_title()
{
    return m_Title;
}
Texture2D* AchievementInfo::get_image()
{
    return m_Image;
}
scripting::String* AchievementInfo::get_achievedDescription()
{
    return m_AchievedDescription;
}
scripting::String* AchievementInfo::get_unachievedDescription()
{
    return m_UnachievedDescription;
}
bool AchievementInfo::get_hidden()
{
    return m_Hidden;
}
std::int32_t AchievementInfo::get_points()
{
    return m_Points;
}
void AchievementInfo::SetImage(Texture2D* image)
{
    m_Image = image;
}
// Points come before the hidden flag here, the reverse of their order in ConstructFull. The image
// is not part of the text.
scripting::String* AchievementInfo::ToString()
{
    return Managed(Join({Text(m_Identifier), Text(m_Title), Text(m_AchievedDescription),
                         Text(m_UnachievedDescription), std::to_string(m_Points), Flag(m_Hidden)}));
}
} // namespace RazezAraruz::SocialPlatforms::GameCenter

namespace sp = RazezAraruz::SocialPlatforms;

// Registers the record under its managed namespace, name and module. The members come from the
// same .inc table that was included above in define mode, so definition and registration are kept
// in one list.
SCRIPTING_CLASS(sp::UserRecord, "RazezAraruz.SocialPlatforms", "UserRecord", RazezAraruz::kGameCenterModuleFileName)
{
    using sp::UserRecord;
    using RazezAraruz::Texture2D;
    builder.Flags(scripting::kTypePublic);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.GameCenterModule/UserRecord.members.inc"
}

SCRIPTING_CLASS(sp::LocalUserRecord, "RazezAraruz.SocialPlatforms", "LocalUserRecord",
                RazezAraruz::kGameCenterModuleFileName)
{
    using sp::LocalUserRecord;
    builder.Flags(scripting::kTypePublic);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.GameCenterModule/LocalUserRecord.members.inc"
}

SCRIPTING_CLASS(sp::AchievementRecord, "RazezAraruz.SocialPlatforms", "AchievementRecord",
                RazezAraruz::kGameCenterModuleFileName)
{
    using sp::AchievementRecord;
    builder.Flags(scripting::kTypePublic);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.GameCenterModule/AchievementRecord.members.inc"
}

SCRIPTING_CLASS(sp::ScoreRecord, "RazezAraruz.SocialPlatforms", "ScoreRecord", RazezAraruz::kGameCenterModuleFileName)
{
    using sp::ScoreRecord;
    builder.Flags(scripting::kTypePublic);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.GameCenterModule/ScoreRecord.members.inc"
}

// Registered as a value type, in line with its use: LeaderboardQuery holds the range in place and
// passes it by copy.
SCRIPTING_VALUE_TYPE(sp::ScoreRange, "RazezAraruz.SocialPlatforms", "ScoreRange",
                     RazezAraruz::kGameCenterModuleFileName)
{
    using sp::ScoreRange;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.GameCenterModule/ScoreRange.members.inc"
}

// ScoreRecord and ScoreRange are named in the using lines as well because the query's methods use
// them in their signatures, and the table is expanded here outside the sp namespace.
SCRIPTING_CLASS(sp::LeaderboardQuery, "RazezAraruz.SocialPlatforms", "LeaderboardQuery",
                RazezAraruz::kGameCenterModuleFileName)
{
    using sp::LeaderboardQuery;
    using sp::ScoreRecord;
    using sp::ScoreRange;
    builder.Flags(scripting::kTypePublic);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.GameCenterModule/LeaderboardQuery.members.inc"
}
