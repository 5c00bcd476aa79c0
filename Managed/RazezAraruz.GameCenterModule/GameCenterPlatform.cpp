// GameCenterPlatform, GcLeaderboard and the records the glue hands over (see GameCenterModule.h).

#include <cstdio>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.GameCenterModule/GameCenterModule.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/DateTimeText.h"
#include "ScriptingRuntime/GenericAction.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/MethodOf.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"

namespace RazezAraruz::SocialPlatforms::GameCenter
{
namespace
{
// Typed view of the platform's static storage. The caches, the waiting sign-in and reset
// callbacks, the local user record and the list of leaderboard loads all sit there, so the
// instances of GameCenterPlatform share them. A method that replaces an array has to store the new
// pointer back through this view, or the other methods go on using the old one.
PlatformStatics* Platform()
{
    return scripting::StaticsOf<GameCenterPlatform, PlatformStatics>();
}

[[noreturn]] void RaiseIndexOutOfRange()
{
    scripting::Raise(scripting::ExceptionNew(scripting::IndexOutOfRangeException::ManagedClass(), nullptr));
}

// Reads a slot of an array of references: the slot holds a pointer, hence the T** cast. Arrays of
// value types such as GcScoreData hold their elements in place, so the code that walks those casts
// the element address to T* instead. The slot may be null, and writes go through ArraySetReference
// rather than through this reference.
template <typename T>
T*& Entry(scripting::Array* array, std::size_t index)
{
    return *static_cast<T**>(scripting::ArrayElementAddress(array, index));
}

void LogText(const char* text)
{
    Debug::Log(scripting::StringNew(text));
}

void LogNumber(const char* format, std::int32_t number)
{
    char message[128];
    // The format has to take exactly one 32-bit integer. snprintf cuts a message off after 127
    // characters, so a longer text is shortened and the buffer is not overrun.
    std::snprintf(message, sizeof(message), format, number);
    LogText(message);
}

// Calls the callback (a delegate; anything else is ignored) with the arguments; a callback with
// fewer parameters gets the first ones. A missing callback is not called.
void Answer(scripting::Object* callback, void* const* arguments, std::size_t count)
{
    if (callback == nullptr)
        return;
    auto* delegate = reinterpret_cast<scripting::Delegate*>(
        scripting::ObjectIsInstance(callback, scripting::Delegate::ManagedClass()));
    if (delegate == nullptr)
        return;
    if (delegate->m_Method != nullptr)
    {
        // Trims the argument list to what the target method takes. The sign-in answer, for
        // instance, carries two arguments (success, error); a callback with one parameter gets
        // success alone. Count is lowered here but not raised.
        const std::size_t takes = scripting::MethodGetParamCount(delegate->m_Method);
        if (takes < count)
            count = takes;
    }
    scripting::DelegateInvoke(delegate, arguments, count, nullptr);
}

void AnswerFlag(scripting::Object* callback, bool value)
{
    // A value type is passed as the address of the value, while AnswerObject passes the object
    // pointer itself. The address of the local is enough because the call is made before this
    // function returns.
    void* arguments[] = {&value};
    Answer(callback, arguments, 1);
}

void AnswerObject(scripting::Object* callback, scripting::Object* value)
{
    void* arguments[] = {value};
    Answer(callback, arguments, 1);
}

scripting::Array* EmptyOf(scripting::ClassRecord* element)
{
    return scripting::ArrayNew(element, 0, nullptr);
}

// As ClearAchievementDescriptions, for a profile cache.
void ClearProfiles(scripting::Array*& cache, std::int32_t size)
{
    // A cache that already has the requested length is kept as it is, with its old entries, until
    // SetProfile overwrites them one by one. The size >= 0 test comes before the cast because a
    // negative size would turn into a huge std::size_t.
    if (cache != nullptr && size >= 0 && scripting::ArrayLength(cache) == std::size_t(size))
        return;
    cache = scripting::ArrayNew(UserRecord::ManagedClass(), size, nullptr);
}

// Converts one profile and stores it in its slot. An index outside the cache is logged and the
// profile dropped, whereas SetAchievementDescription raises an exception for the same case. The
// cache therefore has to be sized by ClearFriends or ClearUsers before the profiles arrive.
void SetProfile(scripting::Array* cache, GcUserProfileData& data, std::int32_t index)
{
    if (cache == nullptr || index < 0 || std::size_t(index) >= scripting::ArrayLength(cache))
    {
        LogNumber(kUserIndexMessage, index);
        return;
    }
    scripting::ArraySetReference(cache, std::size_t(index), data.ToUserProfile());
}

// Disposes and drops every load that is no longer running (the list then holds running loads only).
void DropFinishedLoads()
{
    scripting::Array* loads = Platform()->leaderboardLoads;
    if (loads == nullptr)
        return;
    const std::size_t length = scripting::ArrayLength(loads);
    // First pass: counts the loads still running and disposes the others, which sets their native
    // handle to null. The second pass relies on that null to tell the two kinds apart.
    std::size_t running = 0;
    for (std::size_t i = 0; i < length; ++i)
    {
        GcLeaderboard* load = Entry<GcLeaderboard>(loads, i);
        if (load != nullptr && load->Loading())
            ++running;
        else if (load != nullptr)
            load->Dispose();
    }
    // With every slot running there is nothing to drop, and the present array stays in place. An
    // empty list ends here too, since 0 equals 0.
    if (running == length)
        return;
    scripting::Array* kept = scripting::ArrayNew(GcLeaderboard::ManagedClass(), std::intptr_t(running), nullptr);
    std::size_t next = 0;
    for (std::size_t i = 0; i < length; ++i)
    {
        GcLeaderboard* load = Entry<GcLeaderboard>(loads, i);
        // Tests the handle and does not ask Loading() again. A load that ends between the two
        // passes would otherwise be missed here although it was counted, leaving a null slot at
        // the end of kept. With three loads of which the second has finished, running is 2 and
        // kept holds the first and the third in their old order.
        if (load != nullptr && load->m_InternalLeaderboard.m_Value != nullptr)
            scripting::ArraySetReference(kept, next++, load);
    }
    Platform()->leaderboardLoads = kept;
}

// The local user record, made on first use.
LocalUserRecord* EnsureLocalUser()
{
    PlatformStatics* statics = Platform();
    if (statics->localUserRecord == nullptr)
        statics->localUserRecord = LocalUserRecord::New();
    return statics->localUserRecord;
}

// Managed arrays have a fixed length, so adding a load copies the list into an array one longer
// and puts the load in the last slot. The static is switched over at the end, once the new array
// is filled. A missing list counts as empty.
void AppendLoad(GcLeaderboard* load)
{
    scripting::Array* loads = Platform()->leaderboardLoads;
    const std::size_t length = loads != nullptr ? scripting::ArrayLength(loads) : 0;
    scripting::Array* grown = scripting::ArrayNew(GcLeaderboard::ManagedClass(), std::intptr_t(length + 1), nullptr);
    for (std::size_t i = 0; i < length; ++i)
        scripting::ArraySetReference(grown, i, Entry<GcLeaderboard>(loads, i));
    scripting::ArraySetReference(grown, length, load);
    Platform()->leaderboardLoads = grown;
}
} // namespace

// Turns seconds since 1 January 1970 into a DateTime by scaling them to ticks and adding the
// epoch's tick count. For example, 0 gives the epoch itself and 86400 gives 2 January 1970;
// negative seconds give earlier dates. The kind is Unspecified, so the result is marked neither as
// UTC nor as local time.
scripting::DateTime DateFromSeconds(std::int32_t seconds)
{
    scripting::DateTime date{};
    // The seconds are widened to 64 bits before the multiplication, as a present-day count of
    // seconds in ticks is far beyond the 32-bit range.
    scripting::DateTimeFromTicks(scripting::kUnixEpochTicks + std::int64_t(seconds) * scripting::kTicksPerSecond,
                                 scripting::DateTimeKind::Unspecified, date);
    return date;
}

// ---- The records the glue hands over ----

#define SCRIPTING_MEMBERS_DEFINE GcAchievementData
#include "Managed/RazezAraruz.GameCenterModule/GcAchievementData.members.inc"
AchievementRecord* GcAchievementData::ToAchievement()
{
    auto* record = static_cast<AchievementRecord*>(scripting::ObjectNew(AchievementRecord::ManagedClass()));
    // The flags arrive as integers, and any non-zero value counts as true. ConstructFull fills the
    // whole record, so no placeholder constructor has to run after ObjectNew.
    record->ConstructFull(m_Identifier, m_PercentCompleted, m_Completed != 0, m_Hidden != 0,
                          DateFromSeconds(m_LastReportedDate));
    return record;
}

#define SCRIPTING_MEMBERS_DEFINE GcScoreData
#include "Managed/RazezAraruz.GameCenterModule/GcScoreData.members.inc"
ScoreRecord* GcScoreData::ToScore()
{
    // Joins the two halves of the 64-bit score: high 1 and low 5 give 4294967301. The high half
    // passes through std::uint32_t so that the shift works on unsigned bits; the sign comes back
    // in the last cast, so high -1 with low 0 gives -4294967296.
    const std::int64_t value =
        std::int64_t((std::uint64_t(std::uint32_t(m_ValueHigh)) << 32) | std::uint64_t(m_ValueLow));
    auto* record = static_cast<ScoreRecord*>(scripting::ObjectNew(ScoreRecord::ManagedClass()));
    record->ConstructFull(m_Category, value, m_PlayerID, DateFromSeconds(m_Date), m_FormattedValue, m_Rank);
    return record;
}

#define SCRIPTING_MEMBERS_DEFINE GcUserProfileData
#include "Managed/RazezAraruz.GameCenterModule/GcUserProfileData.members.inc"
UserRecord* GcUserProfileData::ToUserProfile()
{
    auto* record = static_cast<UserRecord*>(scripting::ObjectNew(UserRecord::ManagedClass()));
    // Each profile starts as offline, whatever the player's real state, because no state is read
    // from the data here. Only the exact value 1 marks a friend; other non-zero values do not,
    // unlike the flags in ToAchievement.
    record->ConstructFull(userName, userID, isFriend == 1, kUserStateOffline, image);
    return record;
}

// ---- GcLeaderboard ----

#define SCRIPTING_MEMBERS_DEFINE GcLeaderboard
#include "Managed/RazezAraruz.GameCenterModule/GcLeaderboard.members.inc"
GcLeaderboard* GcLeaderboard::New(LeaderboardQuery* query)
{
    auto* load = static_cast<GcLeaderboard*>(scripting::ObjectNew(GcLeaderboard::ManagedClass()));
    load->Construct(query);
    return load;
}
// Ties the load to the query that its results will be written into. The native handle stays null
// until GameCenterPlatform::LoadScores stores the one it gets from the native call; a Dispose
// before that does nothing.
void GcLeaderboard::Construct(LeaderboardQuery* query)
{
    m_InternalLeaderboard.m_Value = nullptr;
    m_GenericLeaderboard = query;
}
bool GcLeaderboard::Contains(LeaderboardQuery* query)
{
    // Compares identity, not content: two queries with the same ID and range are still different
    // boards here.
    return m_GenericLeaderboard == query;
}
// Converts the native scores to ScoreRecord objects and hands the query a new array, replacing its
// earlier scores as a whole. Null data counts as no scores and leaves the query with an empty
// array rather than null.
void GcLeaderboard::SetScores(scripting::Array* data)
{
    if (m_GenericLeaderboard == nullptr)
        return;
    const std::size_t count = data != nullptr ? scripting::ArrayLength(data) : 0;
    scripting::Array* scores = scripting::ArrayNew(ScoreRecord::ManagedClass(), std::intptr_t(count), nullptr);
    for (std::size_t i = 0; i < count; ++i)
    {
        auto* score = static_cast<GcScoreData*>(scripting::ArrayElementAddress(data, i));
        scripting::ArraySetReference(scores, i, score->ToScore());
    }
    m_GenericLeaderboard->SetScores(scores);
}
void GcLeaderboard::SetLocalScore(GcScoreData data)
{
    if (m_GenericLeaderboard != nullptr)
        m_GenericLeaderboard->SetLocalUserScore(data.ToScore());
}
void GcLeaderboard::SetMaxRange(scripting::Object* boxed)
{
    if (m_GenericLeaderboard == nullptr || boxed == nullptr)
        return;
    // Only a boxed UInt32 is taken. The unboxed bytes are read as std::uint32_t without
    // conversion, so any other class, a boxed Int32 included, is ignored and the query keeps its
    // old maximum.
    if (scripting::ObjectGetClass(boxed) != scripting::UInt32Class())
        return;
    m_GenericLeaderboard->SetMaxRange(*static_cast<const std::uint32_t*>(scripting::ObjectUnbox(boxed)));
}
void GcLeaderboard::SetTitle(scripting::String* title)
{
    if (m_GenericLeaderboard != nullptr)
        m_GenericLeaderboard->SetTitle(title);
}
bool GcLeaderboard::Loading()
{
    return s_GcLeaderboard_Loading(m_InternalLeaderboard);
}
// Releases the native side of the load and forgets the handle. Because the handle is set to null,
// a second call returns at once; this matters as both DropFinishedLoads and the finalizer may
// dispose the same load.
void GcLeaderboard::Dispose()
{
    if (m_InternalLeaderboard.m_Value == nullptr)
        return;
    s_GcLeaderboard_Dispose(m_InternalLeaderboard);
    m_InternalLeaderboard.m_Value = nullptr;
}
void GcLeaderboard::Finalize()
{
    Dispose();
}

// ---- SignInResultOnly ----

#define SCRIPTING_MEMBERS_DEFINE SignInResultOnly
#include "Managed/RazezAraruz.GameCenterModule/SignInResultOnly.members.inc"
// Makes a two-argument callback out of a one-argument one. The relay object holds the caller's
// callback and is the target of the new delegate; when the sign-in result arrives, Invoke passes
// on the flag and drops the error text.
scripting::ActionOf<bool, scripting::String*>* SignInResultOnly::Wrap(scripting::ActionOf<bool>* callback)
{
    auto* relay = static_cast<SignInResultOnly*>(scripting::ObjectNew(SignInResultOnly::ManagedClass()));
    relay->callback = callback;
    return static_cast<scripting::ActionOf<bool, scripting::String*>*>(
        scripting::DelegateNewOf<&SignInResultOnly::Invoke>(
            scripting::ActionOf<bool, scripting::String*>::ManagedClass(), relay));
}
void SignInResultOnly::Invoke(bool success, scripting::String*)
{
    if (callback != nullptr)
        callback->Invoke(success);
}

// ---- GameCenterPlatform ----

GameCenterPlatform* GameCenterPlatform::New()
{
    return static_cast<GameCenterPlatform*>(scripting::ObjectNew(GameCenterPlatform::ManagedClass()));
}

scripting::Array* GameCenterPlatform::GetDescriptionCache()
{
    return Platform()->descriptionCache;
}

PlatformStatics* GameCenterPlatform::Statics()
{
    return Platform();
}

#define SCRIPTING_MEMBERS_DEFINE GameCenterPlatform
#include "Managed/RazezAraruz.GameCenterModule/GameCenterPlatform.members.inc"
// The caches and the load list start as empty arrays, not null, so a trigger that comes before any
// Clear call still hands out an array. The local user record starts as null and is made by
// EnsureLocalUser when first needed.
void GameCenterPlatform::StaticConstructor()
{
    PlatformStatics* statics = Platform();
    statics->authenticateCallback = nullptr;
    statics->descriptionCache = EmptyOf(AchievementInfo::ManagedClass());
    statics->friendsCache = EmptyOf(UserRecord::ManagedClass());
    statics->usersCache = EmptyOf(UserRecord::ManagedClass());
    statics->resetCallback = nullptr;
    statics->localUserRecord = nullptr;
    statics->leaderboardLoads = EmptyOf(GcLeaderboard::ManagedClass());
}

// Gate for the operations that need a signed-in player. It reads the flag stored in the local user
// record and does not ask the native side, so it answers false until PopulateLocalUser has run for
// a signed-in player. A refusal is logged here; callers with a callback then answer it with false
// or an empty array.
bool GameCenterPlatform::RequireAuthentication()
{
    LocalUserRecord* user = Platform()->localUserRecord;
    if (user != nullptr && user->get_authenticated())
        return true;
    LogText(kNotAuthenticatedMessage);
    return false;
}

void GameCenterPlatform::AuthenticateCallbackWrapper(std::int32_t result, scripting::String* error)
{
    // The record is refreshed before the callback runs, so code in the callback already sees the
    // new name, ID and sign-in flag.
    PopulateLocalUser();
    scripting::Delegate* callback = Platform()->authenticateCallback;
    if (callback == nullptr)
        return;
    // Cleared before the call, not after it: a callback that starts another sign-in stores its own
    // callback in this field, and clearing afterwards would wipe that one out.
    Platform()->authenticateCallback = nullptr;
    bool success = result == 1;
    // Two arguments are offered in every case. The relay from SignInResultOnly takes both, and
    // Answer cuts the list down for a delegate that takes fewer.
    void* arguments[] = {&success, error};
    Answer(callback, arguments, 2);
}

// The record is made directly, not through get_currentUser: that one populates a record still holding
// the placeholder id, which would come back here before the id is set. Without a signed-in player
// the glue answers empty texts and no image; the record then keeps its placeholders (so a later
// sign-in is still noticed by get_currentUser) and only reads as not signed in.
void GameCenterPlatform::PopulateLocalUser()
{
    LocalUserRecord* user = EnsureLocalUser();
    const bool authenticated = s_GetAuthenticated();
    user->SetAuthenticated(authenticated);
    if (!authenticated)
    {
        user->SetUnderage(false);
        return;
    }
    user->SetUserName(s_Internal_UserName());
    user->SetUserID(s_Internal_UserID());
    user->SetUnderage(s_GetIsUnderage());
    // The image is kept only if it really is a Texture2D; an object of another class becomes null
    // instead of being stored under the wrong type.
    user->SetImage(static_cast<Texture2D*>(
        scripting::ObjectIsInstance(s_GetUserImage(), Texture2D::ManagedClass())));
}

void GameCenterPlatform::ClearAchievementDescriptions(std::int32_t size)
{
    // As long as the length matches, the same array is used again and its old entries stay until
    // SetAchievementDescription replaces them. Another length gives a new array with null slots.
    scripting::Array* cache = Platform()->descriptionCache;
    if (cache != nullptr && size >= 0 && scripting::ArrayLength(cache) == std::size_t(size))
        return;
    // A negative size raises OverflowException from the array's creation, as any array creation does.
    scripting::Array* made = scripting::ArrayNew(AchievementInfo::ManagedClass(), size, nullptr);
    Platform()->descriptionCache = made;
}

void GameCenterPlatform::SetAchievementDescription(GcAchievementDescriptionData data, std::int32_t number)
{
    AchievementInfo* info = data.ToAchievementInfo();
    scripting::Array* cache = Platform()->descriptionCache;
    if (cache == nullptr)
        scripting::RaiseNullReference();
    // The cast lets one comparison catch both ends of the range: -1 becomes 4294967295, which is
    // beyond the cache length. The description is dropped with an exception, not with a log line
    // as the image setter does.
    if (std::uint32_t(number) >= scripting::ArrayLength(cache))
        RaiseIndexOutOfRange();
    scripting::ArraySetReference(cache, std::size_t(number), info);
}

// Adds the picture to a description that is already in the cache, so SetAchievementDescription
// must have filled this slot first. An index outside the cache is logged and ignored, while a slot
// still null raises a null reference exception.
void GameCenterPlatform::SetAchievementDescriptionImage(Texture2D* texture, std::int32_t number)
{
    scripting::Array* cache = Platform()->descriptionCache;
    if (cache == nullptr)
        scripting::RaiseNullReference();
    if (number < 0 || std::size_t(number) >= scripting::ArrayLength(cache))
    {
        LogNumber(kDescriptionImageIndexMessage, number);
        return;
    }
    AchievementInfo* info = Entry<AchievementInfo>(cache, std::size_t(number));
    if (info == nullptr)
        scripting::RaiseNullReference();
    info->m_Image = texture;
}

void GameCenterPlatform::TriggerAchievementDescriptionCallback(scripting::Object* callback)
{
    scripting::Array* cache = Platform()->descriptionCache;
    if (callback == nullptr || cache == nullptr)
        return;
    // An empty list is logged but still delivered, so the caller gets its answer. The callback
    // receives the cache array itself, not a copy.
    if (scripting::ArrayLength(cache) == 0)
        LogText(kEmptyDescriptionsMessage);
    AnswerObject(callback, cache);
}

void GameCenterPlatform::ClearFriends(std::int32_t size)
{
    ClearProfiles(Platform()->friendsCache, size);
}
void GameCenterPlatform::SetFriends(GcUserProfileData data, std::int32_t index)
{
    SetProfile(Platform()->friendsCache, data, index);
}
void GameCenterPlatform::SetFriendImage(Texture2D* texture, std::int32_t index)
{
    SafeSetUserImage(Platform()->friendsCache, texture, index);
}
void GameCenterPlatform::ClearUsers(std::int32_t size)
{
    ClearProfiles(Platform()->usersCache, size);
}
void GameCenterPlatform::SetUser(GcUserProfileData data, std::int32_t index)
{
    SetProfile(Platform()->usersCache, data, index);
}
void GameCenterPlatform::SetUserImage(Texture2D* texture, std::int32_t index)
{
    SafeSetUserImage(Platform()->usersCache, texture, index);
}
void GameCenterPlatform::SafeSetUserImage(scripting::Array* cache, Texture2D* texture, std::int32_t index)
{
    // A missing cache counts as length 0, which sends each index into the log branch. That branch
    // writes two lines, the index and then the cache length, so a mismatch can be read from the
    // log.
    const std::size_t length = cache != nullptr ? scripting::ArrayLength(cache) : 0;
    if (index < 0 || std::size_t(index) >= length)
    {
        LogNumber(kUserImageIndexMessage, index);
        LogNumber(kUserImageCacheMessage, std::int32_t(length));
        return;
    }
    UserRecord* user = Entry<UserRecord>(cache, std::size_t(index));
    if (user == nullptr)
    {
        // Its profile never arrived: the image has nowhere to go.
        LogNumber(kUserImageIndexMessage, index);
        return;
    }
    user->SetImage(texture);
}

void GameCenterPlatform::TriggerFriendsCallbackWrapper(scripting::Object* callback, std::int32_t result)
{
    // The friends are attached to the local user before the callback is answered, so the callback
    // can read them from the user record. The record shares the cache array; SetFriends and
    // SetFriendImage calls on that array later show up in it too.
    if (Platform()->friendsCache != nullptr)
        EnsureLocalUser()->SetFriends(Platform()->friendsCache);
    AnswerFlag(callback, result == 1);
}

void GameCenterPlatform::TriggerUsersCallbackWrapper(scripting::Object* callback)
{
    AnswerObject(callback, Platform()->usersCache);
}

// Converts the native achievements into records and answers with the new array. Null data is
// handled as an empty list: it is logged, and the callback still gets an empty array. Without a
// callback the conversion is skipped, since the records would go nowhere.
void GameCenterPlatform::AchievementCallbackWrapper(scripting::Object* callback, scripting::Array* data)
{
    if (callback == nullptr)
        return;
    const std::size_t count = data != nullptr ? scripting::ArrayLength(data) : 0;
    if (count == 0)
        LogText(kEmptyAchievementsMessage);
    scripting::Array* records =
        scripting::ArrayNew(AchievementRecord::ManagedClass(), std::intptr_t(count), nullptr);
    for (std::size_t i = 0; i < count; ++i)
    {
        auto* achievement = static_cast<GcAchievementData*>(scripting::ArrayElementAddress(data, i));
        scripting::ArraySetReference(records, i, achievement->ToAchievement());
    }
    AnswerObject(callback, records);
}

void GameCenterPlatform::ScoreLoaderCallbackWrapper(scripting::Object* callback, scripting::Array* data)
{
    if (callback == nullptr)
        return;
    const std::size_t count = data != nullptr ? scripting::ArrayLength(data) : 0;
    scripting::Array* records = scripting::ArrayNew(ScoreRecord::ManagedClass(), std::intptr_t(count), nullptr);
    for (std::size_t i = 0; i < count; ++i)
    {
        // The elements are values stored in place, so the element address is already the
        // GcScoreData pointer and no slot has to be followed.
        auto* score = static_cast<GcScoreData*>(scripting::ArrayElementAddress(data, i));
        scripting::ArraySetReference(records, i, score->ToScore());
    }
    AnswerObject(callback, records);
}

void GameCenterPlatform::ProgressCallbackWrapper(scripting::Object* callback, std::int32_t success)
{
    AnswerFlag(callback, success != 0);
}
void GameCenterPlatform::ScoreCallbackWrapper(scripting::Object* callback, std::int32_t success)
{
    AnswerFlag(callback, success != 0);
}
void GameCenterPlatform::LeaderboardCallbackWrapper(scripting::Object* callback, std::int32_t success)
{
    // Finished loads are disposed and removed before the callback runs, so the callback finds only
    // the running ones in the list.
    DropFinishedLoads();
    AnswerFlag(callback, success != 0);
}
void GameCenterPlatform::TriggerResetAchievementCallback(std::int32_t result)
{
    // The reset callback stays in the statics after it is answered, unlike the sign-in callback,
    // and is replaced by the next ResetAllAchievements call.
    AnswerFlag(Platform()->resetCallback, result != 0);
}

// Hands out the shared local user record. If the native side reports a signed-in player while the
// record still has the placeholder ID, the record is filled first; once a real ID is in place,
// later calls skip that work.
scripting::Object* GameCenterPlatform::get_currentUser()
{
    LocalUserRecord* user = EnsureLocalUser();
    if (s_GetAuthenticated())
    {
        std::string id;
        if (user->get_id() != nullptr)
            scripting::StringToUtf8(user->get_id(), id);
        if (id == kPlaceholderUserID)
            PopulateLocalUser();
    }
    return user;
}

void GameCenterPlatform::Authenticate(scripting::Object* user, scripting::ActionOf<bool>* callback)
{
    // Nothing to pass the result on to: nothing is wrapped, and nothing will be called.
    scripting::ActionOf<bool, scripting::String*>* wrapped = nullptr;
    if (callback != nullptr)
        wrapped = SignInResultOnly::Wrap(callback);
    AuthenticateWithText(user, wrapped);
}

void GameCenterPlatform::AuthenticateWithText(scripting::Object*,
                                              scripting::ActionOf<bool, scripting::String*>* callback)
{
    // Stored before the native call, so that a result arriving during s_Authenticate finds it.
    // There is one field for it, so a second sign-in started before the first answer replaces the
    // first callback.
    Platform()->authenticateCallback = callback;
    s_Authenticate();
}

void GameCenterPlatform::LoadFriends(scripting::Object*, scripting::Delegate* callback)
{
    if (!RequireAuthentication())
    {
        AnswerFlag(callback, false);
        return;
    }
    s_LoadFriends(callback);
}

void GameCenterPlatform::LoadAchievementDescriptions(scripting::Delegate* callback)
{
    if (!RequireAuthentication())
    {
        // A refused load is answered with an empty array of the same element class as a real
        // result, so the callback need not deal with null. LoadFriends and the report methods
        // answer false instead, matching their own callbacks.
        AnswerObject(callback, EmptyOf(AchievementInfo::ManagedClass()));
        return;
    }
    s_InternalLoadAchievementDescriptions(callback);
}

void GameCenterPlatform::LoadAchievements(scripting::Delegate* callback)
{
    if (!RequireAuthentication())
    {
        AnswerObject(callback, EmptyOf(AchievementRecord::ManagedClass()));
        return;
    }
    s_InternalLoadAchievements(callback);
}

void GameCenterPlatform::ReportProgress(scripting::String* id, double progress, scripting::Delegate* callback)
{
    if (!RequireAuthentication())
    {
        AnswerFlag(callback, false);
        return;
    }
    s_InternalReportProgress(id, progress, callback);
}

void GameCenterPlatform::ReportScore(std::int64_t score, scripting::String* board, scripting::Delegate* callback)
{
    if (!RequireAuthentication())
    {
        AnswerFlag(callback, false);
        return;
    }
    s_InternalReportScore(score, board, callback);
}

void GameCenterPlatform::LoadScoresOfCategory(scripting::String* category, scripting::Delegate* callback)
{
    if (!RequireAuthentication())
    {
        AnswerObject(callback, EmptyOf(ScoreRecord::ManagedClass()));
        return;
    }
    s_InternalLoadScores(category, callback);
}

// Starts a native score load for a query and keeps track of it until it has finished. The sign-in
// check comes first, so a signed-out caller gets false before the board is looked at. Results come
// back through the GcLeaderboard setters, which write into the same query object.
void GameCenterPlatform::LoadScores(scripting::Object* board, scripting::Delegate* callback)
{
    if (!RequireAuthentication())
    {
        AnswerFlag(callback, false);
        return;
    }
    auto* query = static_cast<LeaderboardQuery*>(
        scripting::ObjectCastChecked(board, LeaderboardQuery::ManagedClass(), nullptr));
    if (query == nullptr)
        scripting::RaiseNullReference();
    // Finished loads are removed before the new one is added; the new load has no handle yet, and
    // a later sweep could take it for a finished one.
    DropFinishedLoads();
    GcLeaderboard* load = GcLeaderboard::New(query);
    AppendLoad(load);
    scripting::Array* ids = query->get_userIDs();
    // An empty user filter is passed on as null. A new LeaderboardQuery starts with an empty
    // array, so a query whose filter was not touched takes this path.
    if (ids != nullptr && scripting::ArrayLength(ids) == 0)
        ids = nullptr;
    const ScoreRange range = query->get_range();
    // The returned handle ties the managed object to the native load; Loading() and Dispose() work
    // through it.
    load->m_InternalLeaderboard = GcLeaderboard::s_GcLeaderboard_LoadScores(
        load, query->get_id(), range.from, range.count, reinterpret_cast<scripting::ArrayOf<scripting::String>*>(ids),
        query->get_userScope(), query->get_timeScope(), callback);
}

bool GameCenterPlatform::IsLoading(scripting::Object* board)
{
    if (!RequireAuthentication())
        return false;
    scripting::Array* loads = Platform()->leaderboardLoads;
    const std::size_t length = loads != nullptr ? scripting::ArrayLength(loads) : 0;
    for (std::size_t i = 0; i < length; ++i)
    {
        GcLeaderboard* load = Entry<GcLeaderboard>(loads, i);
        // The board is compared by address before the native side is asked, so the cast does no
        // harm to an object of another class: it is not dereferenced. One query can have several
        // loads, and one running load is enough for true.
        if (load != nullptr && load->Contains(reinterpret_cast<LeaderboardQuery*>(board)) && load->Loading())
            return true;
    }
    return false;
}

void GameCenterPlatform::ShowAchievementsUI()
{
    if (RequireAuthentication())
        s_Internal_ShowAchievementsUI();
}

void GameCenterPlatform::ShowLeaderboardUI()
{
    if (RequireAuthentication())
        s_Internal_ShowLeaderboardUI();
}

void GameCenterPlatform::LoadUsers(scripting::Array* ids, scripting::Delegate* callback)
{
    if (!RequireAuthentication())
    {
        AnswerObject(callback, EmptyOf(UserRecord::ManagedClass()));
        return;
    }
    s_Internal_LoadUsers(reinterpret_cast<scripting::ArrayOf<scripting::String>*>(ids), callback);
}

scripting::Object* GameCenterPlatform::NewLeaderboard()
{
    return LeaderboardQuery::New();
}

scripting::Object* GameCenterPlatform::NewAchievement()
{
    return AchievementRecord::New();
}

void GameCenterPlatform::ResetAllAchievements(scripting::Delegate* callback)
{
    // The callback is kept in the statics because the native call takes no argument for it;
    // TriggerResetAchievementCallback picks it up there. It has to be stored before the call in
    // case the answer comes during it. No sign-in check is made first.
    Platform()->resetCallback = callback;
    s_ResetAllAchievements();
}

void GameCenterPlatform::ShowDefaultAchievementCompletionBanner(bool show)
{
    s_ShowDefaultAchievementBanner(show);
}

void GameCenterPlatform::ShowSpecificLeaderboard(scripting::String* id, std::int32_t timeScope)
{
    s_ShowSpecificLeaderboardUI(id, timeScope);
}
} // namespace RazezAraruz::SocialPlatforms::GameCenter

namespace sp = RazezAraruz::SocialPlatforms;
namespace gc = RazezAraruz::SocialPlatforms::GameCenter;

// The member table of each type is included twice in this file: above with
// SCRIPTING_MEMBERS_DEFINE and here with SCRIPTING_MEMBERS_REGISTER. A member added to the table
// thus reaches both places.
SCRIPTING_VALUE_TYPE(gc::GcAchievementData, "RazezAraruz.SocialPlatforms.GameCenter", "GcAchievementData",
                     RazezAraruz::kGameCenterModuleFileName)
{
    using gc::GcAchievementData;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.GameCenterModule/GcAchievementData.members.inc"
}

SCRIPTING_VALUE_TYPE(gc::GcScoreData, "RazezAraruz.SocialPlatforms.GameCenter", "GcScoreData",
                     RazezAraruz::kGameCenterModuleFileName)
{
    using gc::GcScoreData;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.GameCenterModule/GcScoreData.members.inc"
}

// The using lines bring the type names into the scope of the block, as the member table is
// included here outside the RazezAraruz namespaces.
SCRIPTING_VALUE_TYPE(gc::GcUserProfileData, "RazezAraruz.SocialPlatforms.GameCenter", "GcUserProfileData",
                     RazezAraruz::kGameCenterModuleFileName)
{
    using gc::GcUserProfileData;
    using RazezAraruz::Texture2D;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.GameCenterModule/GcUserProfileData.members.inc"
}

SCRIPTING_CLASS(gc::GcLeaderboard, "RazezAraruz.SocialPlatforms.GameCenter", "GcLeaderboard",
                RazezAraruz::kGameCenterModuleFileName)
{
    using gc::GcLeaderboard;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.GameCenterModule/GcLeaderboard.members.inc"
}

// Registered as nested in GameCenterPlatform, so it is given the enclosing class instead of a
// namespace and a module file name.
SCRIPTING_NESTED_CLASS(gc::SignInResultOnly, gc::GameCenterPlatform, "SignInResultOnly")
{
    using gc::SignInResultOnly;
    builder.Flags(scripting::kTypeNestedPrivate | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.GameCenterModule/SignInResultOnly.members.inc"
}

SCRIPTING_CLASS(gc::GameCenterPlatform, "RazezAraruz.SocialPlatforms.GameCenter", "GameCenterPlatform",
                RazezAraruz::kGameCenterModuleFileName)
{
    using gc::GameCenterPlatform;
    using RazezAraruz::Texture2D;
    builder.Flags(scripting::kTypePublic);
    // Declares the platform as an implementation of the SocialPlatform interface, the type the
    // operations are offered under besides the class itself.
    builder.Implements<sp::SocialPlatform>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.GameCenterModule/GameCenterPlatform.members.inc"
}
