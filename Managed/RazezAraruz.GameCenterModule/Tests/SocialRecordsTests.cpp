// The social records: their defaults (placeholders, state 3 and a 32 x 32 image, ranks 1 to 10 with
// user scope 0 and time scope 2, rank -1 and the current date), what their setters and constructors
// store, and their texts.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.GameCenterModule/GameCenterModule.h"
#include "Managed/RazezAraruz.GameCenterModule/SocialRecords.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/DateTimeText.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
using namespace RazezAraruz::SocialPlatforms;
using RazezAraruz::SocialPlatforms::GameCenter::AchievementInfo;

// The initialiser adds the module's assembly during static initialisation, before a test body
// runs. The flag itself is never read, hence maybe_unused.
[[maybe_unused]] const bool g_ModuleLoaded = AddTestAssembly(RazezAraruz::kGameCenterModuleFileName);

// A null managed string becomes "null" and an empty one stays "", so a comparison can tell a field
// that was never filled from one that holds empty text.
std::string Text(scripting::String* text)
{
    std::string out = "null";
    if (text != nullptr)
        scripting::StringToUtf8(text, out);
    return out;
}

scripting::String* S(const char* text)
{
    return scripting::StringNew(text);
}

// The check is an EXPECT because ASSERT returns without a value, which does not compile in a
// function that returns a date. After a failure the test goes on with whatever date holds.
scripting::DateTime DateAt(std::int64_t ticks, scripting::DateTimeKind kind = scripting::DateTimeKind::Unspecified)
{
    scripting::DateTime date{};
    EXPECT_TRUE(scripting::DateTimeFromTicks(ticks, kind, date));
    return date;
}

// 2021-03-04 05:06:07 as ticks.
constexpr std::int64_t kSomeDay = scripting::kUnixEpochTicks + 1614834367LL * scripting::kTicksPerSecond;

// A clock that gives the same instant on every call, so that a date taken from "now" can be
// compared exactly. Its kind is Local, unlike DateAt's default of Unspecified, so a test can also
// see that the kind came from the clock.
scripting::DateTime FixedNow()
{
    scripting::DateTime date{};
    scripting::DateTimeFromTicks(kSomeDay, scripting::DateTimeKind::Local, date);
    return date;
}

class SocialRecordsTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Class records and statics made on first use stay.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
    }
    void TearDown() override
    {
        // The clock is cleared here, not at the end of the test that sets it, so an ASSERT that
        // leaves the test early cannot leave FixedNow in place for later tests.
        scripting::SetDateTimeNowClock(nullptr);
        EngineTest::TearDown();
    }
    // Destroys the engine textures the records' defaults made.
    static void Destroy(RazezAraruz::Texture2D* image)
    {
        // Null is accepted, so a test can pass a record's image straight in, even if the record
        // has none.
        if (image != nullptr)
            RazezAraruz::Object::DestroyImmediate(image);
    }
    // Gives an object on which the test itself calls the constructor it wants to check. Textures
    // from here get no constructor call at all: the tests only compare their pointers and never
    // ask for a size.
    template <typename T>
    static T* Make()
    {
        return static_cast<T*>(scripting::ObjectNew(T::ManagedClass()));
    }
};

TEST_F(SocialRecordsTest, ANewProfileIsThePlaceholderPlayerInState3WithA32By32Image)
{
    UserRecord* user = UserRecord::New();
    EXPECT_EQ(Text(user->get_userName()), "Player");
    EXPECT_EQ(Text(user->get_id()), kPlaceholderUserID);
    EXPECT_FALSE(user->get_isFriend());
    EXPECT_EQ(user->get_state(), 3);
    // ASSERT, not EXPECT: the next lines read through the pointer, so a null image has to end the
    // test here.
    ASSERT_NE(user->get_image(), nullptr);
    EXPECT_EQ(user->get_image()->get_width(), 32);
    EXPECT_EQ(user->get_image()->get_height(), 32);
    UserRecord* other = UserRecord::New();
    EXPECT_NE(other->get_image(), user->get_image()) << "each profile has its own image";
    Destroy(other->get_image());
    Destroy(user->get_image());

    LocalUserRecord* local = LocalUserRecord::New();
    EXPECT_EQ(Text(local->get_userName()), "Player");
    EXPECT_EQ(Text(local->get_id()), kPlaceholderUserID);
    EXPECT_EQ(local->get_state(), 3);
    ASSERT_NE(local->get_image(), nullptr);
    EXPECT_EQ(local->get_image()->get_width(), 32);
    ASSERT_NE(local->get_friends(), nullptr);
    EXPECT_EQ(scripting::ArrayLength(local->get_friends()), 0u);
    // An empty array has no elements to look at, so its class is the only proof of the element
    // type: a one-dimensional array of UserRecord, not of LocalUserRecord.
    EXPECT_EQ(scripting::ObjectGetClass(local->get_friends()), scripting::ArrayClassOf(UserRecord::ManagedClass(), 1));
    EXPECT_FALSE(local->get_authenticated());
    EXPECT_FALSE(local->get_underage());
    // Checks the base class in the scripting runtime's own records. The C++ calls above would
    // compile and pass without that registration being right.
    EXPECT_TRUE(scripting::ClassIsSubclassOf(LocalUserRecord::ManagedClass(), UserRecord::ManagedClass(), false));
    Destroy(local->get_image());
}

TEST_F(SocialRecordsTest, ProfileSettersAndTheFullConstructorStoreWhatTheyAreGiven)
{
    auto* image = Make<RazezAraruz::Texture2D>();
    UserRecord* user = Make<UserRecord>();
    // Each value differs from the defaults (friend true against false, state 1 against 3), so a
    // constructor that dropped an argument would be noticed.
    user->ConstructFull(S("Ann"), S("G:42"), true, 1, image);
    EXPECT_EQ(Text(user->get_userName()), "Ann");
    EXPECT_EQ(Text(user->get_id()), "G:42");
    EXPECT_TRUE(user->get_isFriend());
    EXPECT_EQ(user->get_state(), 1);
    EXPECT_EQ(user->get_image(), image);

    LocalUserRecord* local = LocalUserRecord::New();
    auto* photo = Make<RazezAraruz::Texture2D>();
    scripting::Array* friends = scripting::ArrayNew(UserRecord::ManagedClass(), 2, nullptr);
    // The default image has to go before SetImage replaces it, because after that the record no
    // longer leads to it.
    Destroy(local->get_image());
    local->SetUserName(S("Bea"));
    local->SetUserID(S("G:7"));
    local->SetImage(photo);
    local->SetFriends(friends);
    local->SetAuthenticated(true);
    local->SetUnderage(true);
    EXPECT_EQ(Text(local->get_userName()), "Bea");
    EXPECT_EQ(Text(local->get_id()), "G:7");
    EXPECT_EQ(local->get_image(), photo);
    EXPECT_EQ(local->get_friends(), friends);
    EXPECT_TRUE(local->get_authenticated());
    EXPECT_TRUE(local->get_underage());
    // Setting both flags back shows that the setters store their argument and don't merely switch
    // the flag on.
    local->SetAuthenticated(false);
    local->SetUnderage(false);
    EXPECT_FALSE(local->get_authenticated());
    EXPECT_FALSE(local->get_underage());
}

TEST_F(SocialRecordsTest, AchievementsStartAtTheMinimumDateAndKeepWhatTheyAreGiven)
{
    AchievementRecord* placeholder = AchievementRecord::New();
    EXPECT_EQ(Text(placeholder->get_id()), kPlaceholderLeaderboardID);
    EXPECT_EQ(placeholder->get_percentCompleted(), 0.0);
    EXPECT_FALSE(placeholder->get_completed());
    EXPECT_FALSE(placeholder->get_hidden());
    // Tick 0 is the minimum date, 01/01/0001, and stands for "not reported yet" in a new
    // achievement.
    EXPECT_EQ(scripting::DateTimeTicks(placeholder->get_lastReportedDate()), 0);

    AchievementRecord* progress = Make<AchievementRecord>();
    // 62.5 has an exact binary form, so comparing doubles with EXPECT_EQ is sound here. This
    // constructor takes only an id and a progress; the checks below pin what it leaves for the
    // flags and the date.
    progress->ConstructWithProgress(S("first-win"), 62.5);
    EXPECT_EQ(Text(progress->get_id()), "first-win");
    EXPECT_EQ(progress->get_percentCompleted(), 62.5);
    EXPECT_FALSE(progress->get_completed());
    EXPECT_FALSE(progress->get_hidden());
    EXPECT_EQ(scripting::DateTimeTicks(progress->get_lastReportedDate()), 0);
    progress->set_id(S("second-win"));
    progress->set_percentCompleted(100.0);
    EXPECT_EQ(Text(progress->get_id()), "second-win");
    EXPECT_EQ(progress->get_percentCompleted(), 100.0);

    AchievementRecord* full = Make<AchievementRecord>();
    // Both flags are true here, the opposite of what the two shorter ways of construction leave,
    // so the getters cannot pass on defaults.
    full->ConstructFull(S("secret"), 100.0, true, true, DateAt(kSomeDay));
    EXPECT_TRUE(full->get_completed());
    EXPECT_TRUE(full->get_hidden());
    EXPECT_EQ(scripting::DateTimeTicks(full->get_lastReportedDate()), kSomeDay);
}

TEST_F(SocialRecordsTest, AScoreFromALeaderboardAndAValueHasRankMinusOneAndTheCurrentDate)
{
    // The clock has to be in place before ScoreRecord::New, which is where the score takes its
    // date.
    scripting::SetDateTimeNowClock(&FixedNow);
    // 2^33 + 7 is 8589934599, which does not fit in 32 bits. If the value were cut to 32 bits on
    // the way, the getter would return 7.
    ScoreRecord* score = ScoreRecord::New(S("high"), (std::int64_t(1) << 33) + 7);
    EXPECT_EQ(Text(score->get_leaderboardID()), "high");
    EXPECT_EQ(score->get_value(), (std::int64_t(1) << 33) + 7);
    EXPECT_EQ(score->get_rank(), -1);
    EXPECT_EQ(Text(score->get_userID()), kPlaceholderUserID);
    EXPECT_EQ(Text(score->get_formattedValue()), "");
    EXPECT_EQ(scripting::DateTimeTicks(score->get_date()), kSomeDay);
    EXPECT_EQ(scripting::DateTimeKindOf(score->get_date()), scripting::DateTimeKind::Local);

    score->set_leaderboardID(S("weekly"));
    // A negative score shows that the value is kept as a signed number.
    score->set_value(-3);
    EXPECT_EQ(Text(score->get_leaderboardID()), "weekly");
    EXPECT_EQ(score->get_value(), -3);

    ScoreRecord* full = Make<ScoreRecord>();
    // The date is one tick later than the one FixedNow gives, so the check below can tell the
    // stored argument from a date read off the clock, which is still set.
    full->ConstructFull(S("high"), 9000, S("G:42"), DateAt(kSomeDay + 1), S("9,000 points"), 4);
    EXPECT_EQ(Text(full->get_userID()), "G:42");
    EXPECT_EQ(scripting::DateTimeTicks(full->get_date()), kSomeDay + 1);
    EXPECT_EQ(Text(full->get_formattedValue()), "9,000 points");
    EXPECT_EQ(full->get_rank(), 4);
}

TEST_F(SocialRecordsTest, ANewLeaderboardQueryAsksForRanks1To10InUserScope0AndTimeScope2)
{
    LeaderboardQuery* query = LeaderboardQuery::New();
    EXPECT_FALSE(query->get_loading());
    EXPECT_EQ(query->get_range().from, 1);
    EXPECT_EQ(query->get_range().count, 10);
    EXPECT_EQ(query->get_userScope(), 0);
    EXPECT_EQ(query->get_timeScope(), 2);
    EXPECT_EQ(query->get_maxRange(), 0u);
    EXPECT_EQ(Text(query->get_id()), kPlaceholderLeaderboardID);
    EXPECT_EQ(Text(query->get_title()), kPlaceholderLeaderboardID);
    // The arrays have to exist even when empty: a new query gives length 0, not null.
    ASSERT_NE(query->get_scores(), nullptr);
    EXPECT_EQ(scripting::ArrayLength(query->get_scores()), 0u);
    ASSERT_NE(query->get_userIDs(), nullptr);
    EXPECT_EQ(scripting::ArrayLength(query->get_userIDs()), 0u);
    // The query comes with a score for the local player already made. It has the same rank of -1
    // as a score built from a leaderboard and a value.
    ScoreRecord* local = query->get_localUserScore();
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(Text(local->get_leaderboardID()), kPlaceholderLeaderboardID);
    EXPECT_EQ(local->get_value(), 0);
    EXPECT_EQ(local->get_rank(), -1);

    // The caller's setters and the platform's.
    ScoreRange range{};
    // The second number is a count, not a last rank: 11 and 25 mean ranks 11 to 35. All the values
    // set from here on differ from the defaults checked above.
    range.Construct(11, 25);
    query->set_range(range);
    query->set_id(S("high"));
    query->set_userScope(1);
    query->set_timeScope(0);
    scripting::Array* ids = scripting::ArrayNew(scripting::StringClass(), 3, nullptr);
    query->set_userIDs(ids);
    scripting::Array* scores = scripting::ArrayNew(ScoreRecord::ManagedClass(), 2, nullptr);
    query->SetScores(scores);
    ScoreRecord* mine = ScoreRecord::New(S("high"), 12);
    query->SetLocalUserScore(mine);
    query->SetMaxRange(4000000000u);
    query->SetTitle(S("High scores"));
    EXPECT_EQ(query->get_range().from, 11);
    EXPECT_EQ(query->get_range().count, 25);
    EXPECT_EQ(Text(query->get_id()), "high");
    EXPECT_EQ(query->get_userScope(), 1);
    EXPECT_EQ(query->get_timeScope(), 0);
    EXPECT_EQ(query->get_userIDs(), ids);
    EXPECT_EQ(query->get_scores(), scores);
    EXPECT_EQ(query->get_localUserScore(), mine);
    EXPECT_EQ(query->get_maxRange(), 4000000000u) << "unsigned, past the signed range";
    EXPECT_EQ(Text(query->get_title()), "High scores");
}

TEST_F(SocialRecordsTest, AchievementInfoKeepsItsFullConstructorsValuesAndItsImage)
{
    auto* image = Make<RazezAraruz::Texture2D>();
    auto* info = Make<AchievementInfo>();
    // The arguments run id, title, image, achieved text, unachieved text, hidden, points. The
    // image is null at first so that the later SetImage has a visible effect.
    info->ConstructFull(S("secret"), S("Secret"), nullptr, S("Found it"), S("Keep looking"), true, 50);
    EXPECT_EQ(Text(info->get_id()), "secret");
    EXPECT_EQ(Text(info->get_title()), "Secret");
    EXPECT_EQ(info->get_image(), nullptr);
    EXPECT_EQ(Text(info->get_achievedDescription()), "Found it");
    EXPECT_EQ(Text(info->get_unachievedDescription()), "Keep looking");
    EXPECT_TRUE(info->get_hidden());
    EXPECT_EQ(info->get_points(), 50);
    info->SetImage(image);
    info->set_id(S("open"));
    EXPECT_EQ(info->get_image(), image);
    EXPECT_EQ(Text(info->get_id()), "open");
}

// The texts, reached by name as a script's ToString reaches them.
TEST_F(SocialRecordsTest, EachRecordsTextJoinsItsPartsInOrder)
{
    // The expected dates come from the same formatter the records are expected to use, so the
    // cases below check where the date stands in the text, not how it is written. The last line of
    // the test pins the date format itself.
    const std::string someDay = scripting::DateTimeToText(DateAt(kSomeDay));
    const std::string minimum = scripting::DateTimeToText(MinimumDate());

    UserRecord* user = Make<UserRecord>();
    user->ConstructFull(S("Ann"), S("G:42"), true, 1, nullptr);
    UserRecord* nameless = Make<UserRecord>();
    // A null name must leave an empty place between its separators, giving "G:1, , False, 3", not
    // drop the part or fail.
    nameless->ConstructFull(nullptr, S("G:1"), false, 3, nullptr);

    AchievementRecord* achievement = Make<AchievementRecord>();
    achievement->ConstructFull(S("secret"), 12.25, false, true, DateAt(kSomeDay));
    AchievementRecord* fresh = Make<AchievementRecord>();
    // 0.1 has no exact binary form, so this case shows that the text is the short "0.1" and not a
    // long run of digits. 12.25 above is exact.
    fresh->ConstructWithProgress(S("first-win"), 0.1);

    auto* info = Make<AchievementInfo>();
    info->ConstructFull(S("secret"), S("Secret"), nullptr, S("Found it"), S("Keep looking"), false, 50);

    ScoreRecord* score = Make<ScoreRecord>();
    score->ConstructFull(S("high"), (std::int64_t(1) << 33) + 7, S("G:42"), DateAt(kSomeDay), S("x"), 4);

    LeaderboardQuery* query = LeaderboardQuery::New();
    query->set_id(S("high"));
    query->SetTitle(S("High scores"));
    query->SetMaxRange(120);
    // Only the lengths of the two arrays reach the text, as "Scores: 3" and "User filter: 2", so
    // their elements need not be filled in.
    query->SetScores(scripting::ArrayNew(ScoreRecord::ManagedClass(), 3, nullptr));
    query->set_userIDs(scripting::ArrayNew(scripting::StringClass(), 2, nullptr));
    query->set_userScope(1);
    ScoreRange range{};
    range.Construct(5, 20);
    query->set_range(range);

    struct Case
    {
        scripting::Object* record;
        std::string text;
    };
    // The cases also pin what is left out: the score's formatted text "x" does not appear. Flags
    // are written as "True" and "False", and the range 5 and 20 as "5,20", without a space. The
    // query's time scope was never set, so it still shows the default 2.
    const Case cases[] = {
        {user, "G:42, Ann, True, 1"},
        {nameless, "G:1, , False, 3"},
        {achievement, "secret, 12.25, False, True, " + someDay},
        {fresh, "first-win, 0.1, False, False, " + minimum},
        {info, "secret, Secret, Found it, Keep looking, 50, False"},
        {score, "Rank: 4, Value: 8589934599, Leaderboard: high, User: G:42, Date: " + someDay},
        {query, "ID: high, Title: High scores, Loading: False, Range: 5,20, Max range: 120, Scores: 3, "
                "User scope: 1, Time scope: 2, User filter: 2"},
    };
    for (const Case& c : cases)
    {
        // The lookup starts from the object's own class and asks for a ToString without
        // parameters, so a single loop covers five record types without a C++ call to any of them.
        scripting::MethodRecord* own =
            scripting::ClassGetMethodFromName(scripting::ObjectGetClass(c.record), "ToString", 0);
        // Stops at the first record without such a method, since the invoke below needs one.
        ASSERT_NE(own, nullptr);
        scripting::Object* result = scripting::RuntimeInvoke(own, c.record, nullptr, 0, nullptr);
        // The invoke returns a plain object reference. The cast relies on ToString returning a
        // string.
        EXPECT_EQ(Text(reinterpret_cast<scripting::String*>(result)), c.text);
    }
    EXPECT_EQ(minimum.substr(0, 10), "01/01/0001");
}
} // namespace
} // namespace enginetests
