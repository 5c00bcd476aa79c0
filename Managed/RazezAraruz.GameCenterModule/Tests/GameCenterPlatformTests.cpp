// GameCenterPlatform signed in, over the Game Center glue and the fake kit: the sign-in result
// arrives from "PostLateUpdate/ExecuteGameCenterCallbacks" and only the latest callback gets it, a
// refusal answers false with the service's text; a
// score above 2^32 survives its trip through the glue's two 32-bit words; IsLoading follows a query
// loaded twice and finished loads are dropped; and the glue's profile and achievement results
// become records (caches reused at equal size, indices outside them logged and ignored).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.GameCenterModule/GameCenterModule.h"
#include "Managed/RazezAraruz.GameCenterModule/SocialRecords.h"
#include "Modules/GameCenter/GameCenterAchievements.h"
#include "Modules/GameCenter/GameCenterCore.h"
#include "Modules/GameCenter/GameCenterLocalUser.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/DateTimeText.h"
#include "ScriptingRuntime/GenericAction.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace platformtests
{
// Record of what the platform answered, one line per callback in order of arrival. The handlers
// below append to it, SetUp empties it, and PassUntil compares its size with the number of calls a
// test expects so far, so counts run from the start of the test.
std::vector<std::string> g_Calls;

// A null string becomes the word "null", so an expected line can tell a missing text from an empty
// one.
std::string Text(scripting::String* text)
{
    std::string out = "null";
    if (text != nullptr)
        scripting::StringToUtf8(text, out);
    return out;
}

// The members file is expanded three times under different macros: here for the declarations, next
// for the definitions, and inside SCRIPTING_CLASS for the registration that lets Callback find a
// handler by name. A new handler therefore needs its entry in that file as well as its body here.
struct PlatformCallbacks : scripting::Object
{
    SCRIPTING_OBJECT(PlatformCallbacks, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.GameCenterModule/Tests/PlatformCallbacks.members.inc"
};
#define SCRIPTING_MEMBERS_DEFINE PlatformCallbacks
#include "Managed/RazezAraruz.GameCenterModule/Tests/PlatformCallbacks.members.inc"
void PlatformCallbacks::OnFlag(bool value)
{
    g_Calls.push_back(std::string("flag ") + (value ? "True" : "False"));
}
// OnFlagText and OnOtherFlagText take the same parameters and differ only in the leading word,
// which shows which of two competing sign-ins was answered.
void PlatformCallbacks::OnFlagText(bool value, scripting::String* text)
{
    g_Calls.push_back(std::string("first ") + (value ? "True " : "False ") + Text(text));
}
void PlatformCallbacks::OnOtherFlagText(bool value, scripting::String* text)
{
    g_Calls.push_back(std::string("second ") + (value ? "True " : "False ") + Text(text));
}
// Writes each score as value@board/user after the word "scores". A null array and an empty one
// both leave the bare word.
void PlatformCallbacks::OnScores(scripting::Array* scores)
{
    std::string line = "scores";
    for (std::size_t i = 0; scores != nullptr && i < scripting::ArrayLength(scores); ++i)
    {
        // The array holds references, so the element address is the address of a pointer and has
        // to be dereferenced once to reach the record.
        auto* score = *static_cast<RazezAraruz::SocialPlatforms::ScoreRecord**>(scripting::ArrayElementAddress(scores, i));
        line += " " + std::to_string(score->get_value()) + "@" + Text(score->get_leaderboardID()) + "/" +
                Text(score->get_userID());
    }
    g_Calls.push_back(line);
}
// Writes each record as id:percent:done or open:shown or hidden:ticks. std::to_string prints six
// decimals, so 12.5 appears as 12.500000 in the expected lines.
void PlatformCallbacks::OnAchievements(scripting::Array* achievements)
{
    std::string line = "achievements";
    for (std::size_t i = 0; achievements != nullptr && i < scripting::ArrayLength(achievements); ++i)
    {
        auto* a = *static_cast<RazezAraruz::SocialPlatforms::AchievementRecord**>(
            scripting::ArrayElementAddress(achievements, i));
        line += " " + Text(a->get_id()) + ":" + std::to_string(a->get_percentCompleted()) +
                (a->get_completed() ? ":done" : ":open") + (a->get_hidden() ? ":hidden" : ":shown") + ":" +
                std::to_string(scripting::DateTimeTicks(a->get_lastReportedDate()));
    }
    g_Calls.push_back(line);
}
} // namespace platformtests

SCRIPTING_CLASS(platformtests::PlatformCallbacks, "Tests", "PlatformCallbacks", "GameCenterPlatformTests.dll")
{
    using platformtests::PlatformCallbacks;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.GameCenterModule/Tests/PlatformCallbacks.members.inc"
}

namespace enginetests
{
namespace
{
using namespace RazezAraruz::SocialPlatforms;
using namespace RazezAraruz::SocialPlatforms::GameCenter;
using platformtests::g_Calls;
using platformtests::Text;

// Only the side effect of the initialiser matters: it adds the module's assembly while this file's
// globals are set up, ahead of the fixture that looks up its classes.
[[maybe_unused]] const bool g_ModuleLoaded = AddTestAssembly(RazezAraruz::kGameCenterModuleFileName);

// Fixture for a platform whose state lives partly in the managed statics of GameCenterPlatform and
// partly in native globals. Both outlive a test, so SetUp renews both and TearDown clears up what
// the test made.
class PlatformTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        g_Calls.clear();
        ResetNative();
        // The static constructor is invoked by hand because .NET runs it only once per type, while
        // every test here needs fresh statics. Otherwise a waiting callback, a friends cache or a
        // load list could carry over from the test before. The platform is created only after
        // this.
        scripting::MethodRecord* initialiser =
            scripting::ClassGetMethodFromName(GameCenterPlatform::ManagedClass(), ".cctor", 0);
        ASSERT_NE(initialiser, nullptr);
        scripting::RuntimeInvoke(initialiser, nullptr, nullptr, 0, nullptr);
        platform = GameCenterPlatform::New();
    }
    void TearDown() override
    {
        // Loads still in the list go with their native halves.
        scripting::Array* loads = GameCenterPlatform::Statics()->leaderboardLoads;
        // Runs before ResetNative, so each load is disposed while the native state it was made
        // with is still in place. A null list simply skips the loop.
        for (std::size_t i = 0; loads != nullptr && i < scripting::ArrayLength(loads); ++i)
            (*static_cast<GcLeaderboard**>(scripting::ArrayElementAddress(loads, i)))->Dispose();
        ResetNative();
        // Sign-ins and image tests create textures that no test destroys itself. They are all
        // collected first and destroyed afterwards, so the search is not disturbed by objects
        // going away.
        dynamic_array<::Object*> textures(kMemTempAlloc);
        FindAllObjectsOfType(::Texture2D::GetClassRuntimeType(), textures, ObjectSortMode::kUnsorted);
        for (::Object* texture : textures)
            DestroyObjectImmediately(texture);
        // Swapping with an empty vector also gives the buffer back; clear() would keep the
        // capacity allocated past the end of the test.
        std::vector<std::string>().swap(g_Calls);
        EngineTest::TearDown();
    }
    // Called at both ends of a test, so each one starts from reset native state whatever ran
    // before it and leaves none of its own behind.
    static void ResetNative()
    {
        ResetGameKit();
        ClearGameCenterCallbackQueue();
        ResetGameCenterLocalUser();
        ResetGameKitClasses();
        ResetGameCenterLoginView();
        ResetGameCenterAchievements();
    }
    // The kit with its default answer, which accepts the sign-in. The refusal test calls
    // EnableFakeGameKit(false) directly instead.
    static void EnableKit()
    {
        EnableFakeGameKit();
    }
    // Passes of the player-loop system until `calls` calls were recorded (a generous bound). A
    // plain score load answers on the kit's worker, so the record is read and the main thread's
    // callbacks run only while the worker is idle; it is idle when this returns true.
    static bool PassUntil(std::size_t calls)
    {
        // The steady clock keeps the bound at 60 seconds even if the system time is changed during
        // the run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;)
        {
            // Idleness is established before g_Calls is looked at, and the && keeps that order.
            // Success is tested ahead of the deadline, so an answer that arrives in the last pass
            // still counts. More calls than asked for also satisfy the test, which is why some
            // tests make extra passes and then compare the whole list.
            const bool idle = WaitForGameKitIdle(100);
            if (idle && g_Calls.size() >= calls)
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            if (idle)
                ExecuteGameCenterCallbacks();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The template arguments choose both the delegate class and the parameter count used in the
    // lookup: Callback<bool, scripting::String*>("OnFlagText") searches for OnFlagText with two
    // parameters. The name must match a handler of PlatformCallbacks with exactly those parameter
    // types, as the lookup compares only name and count.
    template <typename... T>
    static scripting::ActionOf<T...>* Callback(const char* name)
    {
        return static_cast<scripting::ActionOf<T...>*>(scripting::DelegateNew(
            scripting::ActionOf<T...>::ManagedClass(), nullptr,
            scripting::ClassGetMethodFromName(platformtests::PlatformCallbacks::ManagedClass(), name,
                                              int(sizeof...(T))),
            nullptr));
    }
    LocalUserRecord* User() { return static_cast<LocalUserRecord*>(platform->get_currentUser()); }
    // Leaves one line, "flag True", in g_Calls, so a test that starts with this waits for 2 calls
    // to see its first own answer. It returns void because the ASSERT macros require that.
    void SignIn()
    {
        EnableKit();
        const std::size_t before = g_Calls.size();
        platform->Authenticate(User(), Callback<bool>("OnFlag"));
        ASSERT_TRUE(PassUntil(before + 1));
        ASSERT_EQ(g_Calls.back(), "flag True");
    }
    // A list that was never created counts as no loads.
    static std::size_t LoadCount()
    {
        scripting::Array* loads = GameCenterPlatform::Statics()->leaderboardLoads;
        return loads != nullptr ? scripting::ArrayLength(loads) : 0;
    }
    // Reaches methods of the platform by name and argument count, the way the native side calls
    // them. Value arguments are passed as the address of a variable (&two) and reference arguments
    // as the object pointer itself (flag, data). Returns the managed exception, or null if the
    // call raised none.
    static ScriptingExceptionPtr CallByName(const char* name, std::vector<void*> arguments)
    {
        scripting::MethodRecord* method =
            scripting::ClassGetMethodFromName(GameCenterPlatform::ManagedClass(), name, int(arguments.size()));
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_NE(method, nullptr) << name;
        scripting::Exception* raised = nullptr;
        scripting::RuntimeInvoke(method, nullptr, arguments.data(), arguments.size(), &raised);
        return raised;
    }
    GameCenterPlatform* platform = nullptr;
};

TEST_F(PlatformTest, ASecondSignInBeforeTheFirstCompletesReplacesItsCallback)
{
    EnableKit();
    platform->AuthenticateWithText(User(), Callback<bool, scripting::String*>("OnFlagText"));
    // Issued before any callback pass has run, so the first sign-in cannot have been answered yet.
    platform->AuthenticateWithText(User(), Callback<bool, scripting::String*>("OnOtherFlagText"));
    ASSERT_TRUE(PassUntil(1));
    // PassUntil stops at the first answer. These passes give a second, unwanted answer the chance
    // to arrive before the list is compared.
    for (int pass = 0; pass < 5; ++pass)
        ExecuteGameCenterCallbacks();
    // Comparing the whole list proves both that the second callback ran once and that the first
    // never did. A successful sign-in brings no text, hence "null".
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"second True null"}));
    LocalUserRecord* user = User();
    EXPECT_TRUE(user->get_authenticated());
    // What the glue reports for the signed-in player.
    ASSERT_FALSE(GameCenterInternalUserID().empty());
    EXPECT_EQ(Text(user->get_id()), GameCenterInternalUserID().c_str());
    EXPECT_NE(Text(user->get_id()), kPlaceholderUserID);
    EXPECT_EQ(Text(user->get_userName()), GameCenterInternalUserName().c_str());
    EXPECT_FALSE(user->get_underage());
    EXPECT_NE(user->get_image(), nullptr);
    // The callback is released once it has been answered, so a later pass cannot call it again.
    EXPECT_EQ(GameCenterPlatform::Statics()->authenticateCallback, nullptr);
}

// The sign-in of a result-only callback waits as a callback of the result and a text (the kind the
// two-argument sign-in keeps, so a later sign-in of that kind replaces it), which hands the result
// on; without a callback nothing waits and nothing is called.
TEST_F(PlatformTest, AResultOnlySignInWaitsAsACallbackOfTheResultAndAText)
{
    EnableKit();
    // Kept in a variable because the test compares it with the waiting delegate and signs in with
    // it a second time.
    scripting::ActionOf<bool>* flag = Callback<bool>("OnFlag");
    platform->Authenticate(User(), flag);
    scripting::Delegate* waiting = GameCenterPlatform::Statics()->authenticateCallback;
    ASSERT_NE(waiting, nullptr);
    // What waits is a wrapper around the result-only callback, not the callback itself. Its class,
    // checked next, is the one AuthenticateWithText uses, so a single static slot serves both
    // kinds of sign-in.
    EXPECT_NE(waiting, static_cast<scripting::Delegate*>(flag));
    EXPECT_EQ(scripting::ObjectGetClass(waiting),
              (scripting::ActionOf<bool, scripting::String*>::ManagedClass()));
    platform->AuthenticateWithText(User(), Callback<bool, scripting::String*>("OnFlagText"));
    ASSERT_TRUE(PassUntil(1));
    for (int pass = 0; pass < 5; ++pass)
        ExecuteGameCenterCallbacks();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"first True null"})) << "only the later sign-in is answered";

    // Signed in now: the result-only callback gets the result through its wrapper.
    platform->Authenticate(User(), flag);
    // The total is 2: the "first True null" from the replaced sign-in and the answer expected now.
    ASSERT_TRUE(PassUntil(2));
    EXPECT_EQ(g_Calls.back(), "flag True");
    EXPECT_EQ(GameCenterPlatform::Statics()->authenticateCallback, nullptr);

    platform->Authenticate(User(), nullptr);
    EXPECT_EQ(GameCenterPlatform::Statics()->authenticateCallback, nullptr);
    for (int pass = 0; pass < 5; ++pass)
        ExecuteGameCenterCallbacks();
    // Still the two earlier answers; the sign-in without a callback added nothing.
    EXPECT_EQ(g_Calls.size(), 2u);
}

// The sign-in's photo lands on the kit's worker while the main thread may be reading the player's
// image: the image the main thread gets is always a whole one, the blank or the photo.
TEST_F(PlatformTest, ThePlayersImageCanBeReadWhileTheSignInPhotoLands)
{
    EnableKit();
    platform->Authenticate(User(), Callback<bool>("OnFlag"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool answered = false;
    while (!answered && std::chrono::steady_clock::now() < deadline)
    {
        ExecuteGameCenterCallbacks(); // the sign-in's answer asks for the photo on the worker
        // Many reads per pass make it likelier that some of them overlap with the photo arriving
        // on the worker.
        for (int read = 0; read < 20; ++read)
            ASSERT_NE(GameCenterGetUserImage(), nullptr);
        // A zero timeout only polls, so the main thread goes straight back to reading images
        // instead of sleeping through the moment under test. g_Calls is looked at only when the
        // worker is idle.
        answered = WaitForGameKitIdle(0) && !g_Calls.empty();
    }
    // Returns at once if the loop ended with an answer; if it ran into its deadline, this grants
    // one more bounded wait before failing.
    ASSERT_TRUE(PassUntil(1));
    EXPECT_EQ(g_Calls.back(), "flag True");
    EXPECT_NE(GameCenterGetUserImage(), nullptr);
}

TEST_F(PlatformTest, ARefusedSignInAnswersFalseWithTheServicesTextAndLeavesTheUserOut)
{
    // The false argument makes the fake service refuse the sign-in.
    EnableFakeGameKit(false);
    platform->AuthenticateWithText(User(), Callback<bool, scripting::String*>("OnFlagText"));
    ASSERT_TRUE(PassUntil(1));
    ASSERT_EQ(g_Calls.size(), 1u);
    // rfind with start position 0 can match only at the beginning, so this is a prefix test. The
    // wording of the service's text stays free; the next check only requires that there is one.
    EXPECT_EQ(g_Calls[0].rfind("first False ", 0), 0u) << g_Calls[0];
    EXPECT_NE(g_Calls[0], "first False null") << "the service's reason comes with the refusal";
    EXPECT_FALSE(User()->get_authenticated());
    EXPECT_EQ(Text(User()->get_id()), kPlaceholderUserID);
    // Requests that need a signed-in user still answer at once.
    platform->ReportScore(1, scripting::StringNew("board"), Callback<bool>("OnFlag"));
    // No pass is made in between: the refusal is delivered inside ReportScore itself.
    EXPECT_EQ(g_Calls.back(), "flag False");
}

TEST_F(PlatformTest, AScoreAbove2To32SurvivesItsTripThroughTheGlue)
{
    SignIn();
    // This is 8589934599, whose high 32-bit word is 2 and low word 7. Losing the high word would
    // give 7, and swapping the words would give another number, so either mistake shows. The cast
    // comes before the shift because shifting a 32-bit int by 33 is undefined.
    const std::int64_t value = (std::int64_t(1) << 33) + 7;
    platform->ReportScore(value, scripting::StringNew("board"), Callback<bool>("OnFlag"));
    // Call 1 was the sign-in, call 2 is the report, and call 3 below is the score load. Waiting
    // for the report first ensures that the load finds the score.
    ASSERT_TRUE(PassUntil(2));
    EXPECT_EQ(g_Calls.back(), "flag True");
    platform->LoadScoresOfCategory(scripting::StringNew("board"), Callback<scripting::Array*>("OnScores"));
    ASSERT_TRUE(PassUntil(3));
    EXPECT_EQ(g_Calls.back(), "scores " + std::to_string(value) + "@board/" + GameCenterInternalUserID().c_str());
}

// A query loaded again reads as loading while its second load runs, and no finished load is kept.
TEST_F(PlatformTest, IsLoadingFollowsAQueryLoadedTwiceAndFinishedLoadsAreDropped)
{
    SignIn();
    const std::int64_t value = (std::int64_t(1) << 33) + 7;
    // Puts one score on the board, so that the loads below have a result to store in the query.
    platform->ReportScore(value, scripting::StringNew("board"), Callback<bool>("OnFlag"));
    ASSERT_TRUE(PassUntil(2));
    LeaderboardQuery* query = LeaderboardQuery::New();
    query->set_id(scripting::StringNew("board"));
    // Never loaded, to show that IsLoading answers for the query it is given and not for any
    // running load.
    LeaderboardQuery* other = LeaderboardQuery::New();
    EXPECT_FALSE(platform->IsLoading(query)) << "never loaded";
    // The second round is the interesting one: the query already has a finished load behind it,
    // which must not make it read as idle.
    for (int round = 0; round < 2; ++round)
    {
        const std::size_t before = g_Calls.size();
        // With the worker held, the load stays unfinished while the three checks below run, so
        // they do not race against its completion. It has to be released before PassUntil, which
        // makes progress only when the worker is idle.
        HoldGameKitWorker(true);
        platform->LoadScores(query, Callback<bool>("OnFlag"));
        EXPECT_TRUE(platform->IsLoading(query)) << round;
        EXPECT_FALSE(platform->IsLoading(other)) << round;
        EXPECT_EQ(LoadCount(), 1u) << "only the running load is kept; round " << round;
        HoldGameKitWorker(false);
        ASSERT_TRUE(PassUntil(before + 1));
        EXPECT_EQ(g_Calls.back(), "flag True");
        EXPECT_FALSE(platform->IsLoading(query)) << round;
        EXPECT_EQ(LoadCount(), 0u) << "the finished load was disposed and dropped; round " << round;
    }
    // Two loads of a board with one score leave one entry, so the second result replaced the first
    // instead of being appended. The assertion also guards the access to element 0.
    ASSERT_EQ(scripting::ArrayLength(query->get_scores()), 1u);
    auto* score = *static_cast<ScoreRecord**>(scripting::ArrayElementAddress(query->get_scores(), 0));
    EXPECT_EQ(score->get_value(), value);
    EXPECT_EQ(query->get_localUserScore()->get_value(), value);
    EXPECT_EQ(query->get_maxRange(), 1u);
    EXPECT_EQ(Text(query->get_title()), "Leaderboard board");

    // Anything but a query is refused.
    ScriptingExceptionPtr raised =
        CatchManaged([&] { platform->LoadScores(scripting::StringNew("board"), Callback<bool>("OnFlag")); });
    EXPECT_EQ(ExceptionClassName(raised), "System.InvalidCastException");
}

// The glue's profile results by name, as its user and friend loads deliver them.
TEST_F(PlatformTest, AFriendsLoadOfTheSameSizeReusesTheCacheAndBadIndicesAreLogged)
{
    // A named variable, because CallByName passes values by address.
    std::int32_t two = 2;
    ASSERT_EQ(CallByName("ClearFriends", {&two}), nullptr);
    // Kept to tell later whether the platform reused this very array or made another.
    scripting::Array* first = GameCenterPlatform::Statics()->friendsCache;
    ASSERT_EQ(scripting::ArrayLength(first), 2u);
    const auto profile = [](const char* name, const char* id, std::int32_t isFriend)
    {
        ::GcUserProfileData data;
        data.userName = scripting::StringNew(name);
        data.userID = scripting::StringNew(id);
        data.isFriend = isFriend;
        return data;
    };
    const auto entry = [](scripting::Array* cache, std::size_t i)
    { return *static_cast<UserRecord**>(scripting::ArrayElementAddress(cache, i)); };
    ::GcUserProfileData ann = profile("Ann", "G:1", 1);
    ::GcUserProfileData bea = profile("Bea", "G:2", 2);
    // Each profile goes to the slot given by its index, Ann to 0 and Bea to 1.
    CallGameCenterMethod("SetFriends", &ann, 0);
    CallGameCenterMethod("SetFriends", &bea, 1);
    ASSERT_NE(entry(first, 0), nullptr);
    EXPECT_EQ(Text(entry(first, 0)->get_userName()), "Ann");
    EXPECT_EQ(Text(entry(first, 0)->get_id()), "G:1");
    EXPECT_TRUE(entry(first, 0)->get_isFriend());
    EXPECT_FALSE(entry(first, 1)->get_isFriend()) << "only 1 is a friend";
    EXPECT_EQ(entry(first, 1)->get_state(), 3);
    {
        LogCapture capture;
        // A cache of two has the indices 0 and 1, so these are the nearest values outside it on
        // either side. Each logs one line, which makes the 2 expected below.
        for (std::int32_t index : {-1, 2})
            CallGameCenterMethod("SetFriends", &ann, index);
        EXPECT_EQ(capture.entries().size(), 2u);
        auto* texture = static_cast<RazezAraruz::Texture2D*>(scripting::ObjectNew(RazezAraruz::Texture2D::ManagedClass()));
        CallGameCenterMethod("SetFriendImage", texture, 2);
        EXPECT_EQ(capture.entries().size(), 4u) << "two lines for an image outside the cache";
        CallGameCenterMethod("SetFriendImage", texture, 1);
        EXPECT_EQ(entry(first, 1)->get_image(), texture);
        // The count stays at 2 + 2 = 4: an image for a valid index is stored without a log line.
        EXPECT_EQ(capture.entries().size(), 4u);
    }
    // A load of the same size keeps the array and overwrites its entries.
    UserRecord* kept = entry(first, 0);
    // Despite its name, the call at an unchanged size empties nothing: the array and the record in
    // slot 0 are both still the same objects afterwards.
    ASSERT_EQ(CallByName("ClearFriends", {&two}), nullptr);
    EXPECT_EQ(GameCenterPlatform::Statics()->friendsCache, first);
    EXPECT_EQ(entry(first, 0), kept);
    ::GcUserProfileData cat = profile("Cat", "G:3", 1);
    CallGameCenterMethod("SetFriends", &cat, 0);
    EXPECT_EQ(GameCenterPlatform::Statics()->friendsCache, first);
    EXPECT_EQ(Text(entry(first, 0)->get_userName()), "Cat");
    std::int32_t three = 3;
    ASSERT_EQ(CallByName("ClearFriends", {&three}), nullptr);
    // Going from two entries to three cannot reuse the array, so a new one takes its place.
    EXPECT_NE(GameCenterPlatform::Statics()->friendsCache, first);

    // The final call hands the cache to the local user and answers.
    scripting::Delegate* flag = Callback<bool>("OnFlag");
    // The result travels as a 32-bit integer, and 1 reaches the callback as True.
    std::int32_t ok = 1;
    ASSERT_EQ(CallByName("TriggerFriendsCallbackWrapper", {flag, &ok}), nullptr);
    // The wrapper calls the callback directly, so the line is there without a pass.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"flag True"}));
    EXPECT_EQ(User()->get_friends(), GameCenterPlatform::Statics()->friendsCache);
}

TEST_F(PlatformTest, AchievementResultsBecomeRecordsDatedFrom1970)
{
    // The glue's element class, found as the glue finds it.
    auto* element = reinterpret_cast<scripting::ClassRecord*>(
        ScriptingFindClass(kGameCenterAssembly, kGameCenterNamespace, "GcAchievementData"));
    ASSERT_NE(element, nullptr);
    // The elements are structs stored in the array itself, so an element address points straight
    // at the data, with no pointer to follow as there is in the record arrays.
    scripting::Array* data = scripting::ArrayNew(element, 2, nullptr);
    auto* first = static_cast<::GcAchievementData*>(scripting::ArrayElementAddress(data, 0));
    first->m_Identifier = scripting::StringNew("first-win");
    first->m_PercentCompleted = 100.0;
    // Expected to read as done although it is 2, so completion is not a comparison with 1, unlike
    // isFriend, where 2 does not make a friend.
    first->m_Completed = 2;
    first->m_Hidden = 0;
    // Seconds since 1970: 86400 is exactly one day, which gives the expected date kUnixEpochTicks
    // + 86400 * kTicksPerSecond.
    first->m_LastReportedDate = 86400;
    auto* second = static_cast<::GcAchievementData*>(scripting::ArrayElementAddress(data, 1));
    second->m_Identifier = scripting::StringNew("secret");
    second->m_PercentCompleted = 12.5;
    // The completed flag and the date are left as the new array holds them, zero, so this record
    // is expected as open and dated at the epoch itself.
    second->m_Hidden = 1;
    scripting::Delegate* callback = Callback<scripting::Array*>("OnAchievements");
    {
        LogCapture capture;
        ASSERT_EQ(CallByName("AchievementCallbackWrapper", {callback, data}), nullptr);
        EXPECT_EQ(capture.entries().size(), 0u);
        // An empty result logs its message once but is still answered, with an empty array; that
        // gives the bare "achievements" line below.
        ASSERT_EQ(CallByName("AchievementCallbackWrapper", {callback, scripting::ArrayNew(element, 0, nullptr)}),
                  nullptr);
        EXPECT_EQ(capture.Count(kEmptyAchievementsMessage), 1u);
        // Without a callback the results are accepted quietly: no exception here and no third line
        // in the list below.
        ASSERT_EQ(CallByName("AchievementCallbackWrapper", {nullptr, data}), nullptr);
    }
    const std::int64_t day = scripting::kUnixEpochTicks + 86400 * scripting::kTicksPerSecond;
    EXPECT_EQ(g_Calls, (std::vector<std::string>{
                           "achievements first-win:100.000000:done:shown:" + std::to_string(day) +
                               " secret:12.500000:open:hidden:" + std::to_string(scripting::kUnixEpochTicks),
                           "achievements",
                       }));
}
} // namespace
} // namespace enginetests
