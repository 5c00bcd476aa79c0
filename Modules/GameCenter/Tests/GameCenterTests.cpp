// Game Center through a recording managed "GameCenterPlatform" class: without the kit every answer
// is empty and authentication reports "GameCenter is not supported"; with the fake kit on,
// authentication arrives after its delay from "PostLateUpdate/ExecuteGameCenterCallbacks", users
// load with "ClearUsers" first and the final call after the last image, two loads at once both
// finish, queued calls arrive one a pass in order, and a delivered method waiting for a kit thread
// that queues another call does not deadlock.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "GameKit/GameKit.h"
#include "Modules/GameCenter/GameCenterAchievements.h"
#include "Modules/GameCenter/GameCenterCore.h"
#include "Modules/GameCenter/GameCenterLeaderboards.h"
#include "Modules/GameCenter/GameCenterLocalUser.h"
#include "Modules/ImageConversion/ImageEncode.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Utilities/BootConfig.h"
#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/FreshProcess.h"
#include "Tests/MemberRows/MemberRowChecks.h"
#include "Tests/MemoryLabelLeakListener.h"

// The managed records the module fills, as the managed module declares them.
SCRIPTING_DECLARE_VALUE_TYPE(GcUserProfileData)
SCRIPTING_DECLARE_VALUE_TYPE(GcAchievementDescriptionData)
SCRIPTING_DECLARE_VALUE_TYPE(GcAchievementData)
SCRIPTING_DECLARE_VALUE_TYPE(GcScoreData)

namespace gamecentertests
{
// Guards g_Calls: the module makes some managed calls straight from the kit's threads while the
// test thread reads the list.
std::mutex g_CallsMutex;
// One line of text per managed call, in order of arrival. The tests compare these lines exactly,
// so a changed format in a recording method changes the expected texts too.
std::vector<std::string> g_Calls;

void Record(const std::string& call)
{
    std::lock_guard<std::mutex> lock(g_CallsMutex);
    g_Calls.push_back(call);
}

// Hands out a copy, so a test can walk its snapshot while kit threads go on adding calls.
std::vector<std::string> Calls()
{
    std::lock_guard<std::mutex> lock(g_CallsMutex);
    return g_Calls;
}

// Keeps null and empty apart: a null string reads "null", an empty one reads as nothing, which
// shows up as two spaces in a row in a recorded line.
std::string Text(scripting::String* text)
{
    std::string out;
    if (text == nullptr)
        return "null";
    scripting::StringToUtf8(text, out);
    return out;
}

// The managed class the module reports to, recording every call.
struct GameCenterPlatform : scripting::Object
{
    SCRIPTING_OBJECT(GameCenterPlatform, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Modules/GameCenter/Tests/GameCenterPlatform.members.inc"
};
#define SCRIPTING_MEMBERS_DEFINE GameCenterPlatform
#include "Modules/GameCenter/Tests/GameCenterPlatform.members.inc"
// A success carries no error text and is recorded as "Authenticate 1 null".
void GameCenterPlatform::AuthenticateCallbackWrapper(int32_t result, scripting::String* error)
{
    Record("Authenticate " + std::to_string(result) + " " + Text(error));
}
void GameCenterPlatform::ClearUsers(int32_t count)
{
    Record("ClearUsers " + std::to_string(count));
    // No user load in these tests has 99 users, so just the deadlock test, which queues this count
    // itself, takes this branch.
    if (count == 99)
    {
        // Waits for a kit thread that queues a call while this one is being delivered.
        std::promise<void> done;
        std::future<void> finished = done.get_future();
        std::thread kit(
            [&done]
            {
                // Queued from a second thread while the test thread is still inside the delivery
                // of "ClearUsers". If the delivery held the queue's lock, this call would block.
                QueueGameCenterMethod("ClearFriends", 7);
                done.set_value();
            });
        // The bound turns a deadlock into the recorded line "kit thread blocked" instead of a test
        // that hangs.
        const bool ready = finished.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        ready ? kit.join() : kit.detach();
        Record(ready ? "kit thread finished" : "kit thread blocked");
    }
}
void GameCenterPlatform::ClearFriends(int32_t count)
{
    Record("ClearFriends " + std::to_string(count));
}
// The identifier is written before the name, so a user G:1 at index 0 reads "SetUser 0 G:1 Player
// G:1 image".
void GameCenterPlatform::SetUser(GcUserProfileData data, int32_t index)
{
    Record("SetUser " + std::to_string(index) + " " + Text(data.userID) + " " + Text(data.userName) +
           (data.image != nullptr ? " image" : " no image"));
}
// What an image handed to the platform shows: "WxH" and its top-left pixel as displayed (the
// stored last row), "no texture" for anything else.
std::mutex g_ProbesMutex;
// Kept apart from g_Calls so that probes do not add to the call counts PassUntil waits for.
std::vector<std::string> g_ImageProbes;
std::string ProbeImage(scripting::Object* image)
{
    Object* native = NativePtrFromManagedObject(image);
    if (native == nullptr || !native->Is<Texture2D>())
        return "no texture";
    const auto& texture = static_cast<const Texture2D&>(*native);
    std::string probe =
        std::to_string(texture.GetDataWidth()) + "x" + std::to_string(texture.GetDataHeight());
    const uint8_t* data = texture.GetMipData(0, 0);
    // Just ARGB32 textures get their pixel added; a texture of another format is described by its
    // size alone, such as "8x8".
    if (data != nullptr && texture.GetTextureFormat() == kTexFormatARGB32 && texture.GetDataHeight() > 0)
    {
        // Rows are stored bottom-up, so the top-left pixel is the first one of the last row: in a
        // 6 x 5 texture it starts at byte (5 - 1) * 6 * 4 = 96.
        const uint8_t* p = data + size_t(texture.GetDataHeight() - 1) * size_t(texture.GetDataWidth()) * 4;
        // The bytes lie in the order alpha, red, green, blue, so an opaque pixel of red 250, green
        // 10 and blue 20 reads "argb 255,250,10,20".
        probe += " argb " + std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) +
                 "," + std::to_string(p[3]);
    }
    return probe;
}
// The picture is turned into text during the call, so a test compares strings and needs no hold on
// the managed image.
void RecordProbe(const std::string& what, scripting::Object* image)
{
    std::lock_guard<std::mutex> lock(g_ProbesMutex);
    g_ImageProbes.push_back(what + " " + ProbeImage(image));
}
std::vector<std::string> ImageProbes()
{
    std::lock_guard<std::mutex> lock(g_ProbesMutex);
    return g_ImageProbes;
}

// Feeds both lists. A load counts a photo just after this method returned, so once "TriggerUsers"
// is recorded the probes of that load are complete.
void GameCenterPlatform::SetUserImage(scripting::Object* image, int32_t index)
{
    Record("SetUserImage " + std::to_string(index) + (image != nullptr ? " image" : " none"));
    RecordProbe("user " + std::to_string(index), image);
}
// The callback object is in truth a managed string made by the fixture's Callback(), so casting it
// back gives the label that tells which load has finished.
void GameCenterPlatform::TriggerUsersCallbackWrapper(scripting::Object* callback)
{
    Record(std::string("TriggerUsers ") + Text(reinterpret_cast<scripting::String*>(callback)));
}
void GameCenterPlatform::TriggerFriendsCallbackWrapper(scripting::Object* callback, int32_t result)
{
    Record("TriggerFriends " + Text(reinterpret_cast<scripting::String*>(callback)) + " " +
           std::to_string(result));
}
void GameCenterPlatform::ClearAchievementDescriptions(int32_t count)
{
    Record("ClearDescriptions " + std::to_string(count));
}
// Points come before the hidden flag: "10 0" at the end of a line means 10 points and not hidden.
void GameCenterPlatform::SetAchievementDescription(GcAchievementDescriptionData data, int32_t index)
{
    Record("SetDescription " + std::to_string(index) + " " + Text(data.m_Identifier) + " " +
           Text(data.m_Title) + " " + std::to_string(data.m_Points) + " " + std::to_string(data.m_Hidden));
}
void GameCenterPlatform::SetAchievementDescriptionImage(scripting::Object* image, int32_t index)
{
    Record("SetDescriptionImage " + std::to_string(index));
    RecordProbe("description " + std::to_string(index), image);
}
void GameCenterPlatform::TriggerAchievementDescriptionCallback(scripting::Object* callback)
{
    Record("TriggerDescriptions " + Text(reinterpret_cast<scripting::String*>(callback)));
}
// Writes one "identifier=percent" per element, with a "c" added for a completed one. An
// achievement with an empty identifier at 5 percent reads " =5".
void GameCenterPlatform::AchievementCallbackWrapper(scripting::Object* callback, scripting::Object* array)
{
    std::string line = "Achievements " + Text(reinterpret_cast<scripting::String*>(callback));
    auto* elements = reinterpret_cast<ScriptingArrayPtr>(array);
    for (size_t i = 0; i < GetArrayLengthSafe(elements); ++i)
    {
        // The array holds the records themselves, not references to them, so the element's address
        // is worked out with the record's size.
        const auto* a = static_cast<GcAchievementData*>(
            ManagedArrayElementAddress(elements, i, sizeof(GcAchievementData)));
        // The cast drops the fraction: 99.9 percent would read 99.
        line += " " + Text(a->m_Identifier) + "=" + std::to_string(static_cast<int>(a->m_PercentCompleted)) +
                (a->m_Completed ? "c" : "");
    }
    Record(line);
}
void GameCenterPlatform::ProgressCallbackWrapper(scripting::Object*, int32_t success)
{
    Record("Progress " + std::to_string(success));
}
void GameCenterPlatform::TriggerResetAchievementCallback(int32_t success)
{
    Record("Reset " + std::to_string(success));
}
void GameCenterPlatform::ScoreCallbackWrapper(scripting::Object*, int32_t success)
{
    Record("Score " + std::to_string(success));
}
void GameCenterPlatform::LeaderboardCallbackWrapper(scripting::Object* callback, int32_t success)
{
    Record("Leaderboard " + Text(reinterpret_cast<scripting::String*>(callback)) + " " +
           std::to_string(success));
}
// Each element reads "identifier:value#rank", such as "board:420#1"; an array without scores
// leaves the bare word "Scores".
void GameCenterPlatform::ScoreLoaderCallbackWrapper(scripting::Object*, scripting::Object* array)
{
    std::string line = "Scores";
    auto* elements = reinterpret_cast<ScriptingArrayPtr>(array);
    for (size_t i = 0; i < GetArrayLengthSafe(elements); ++i)
    {
        const auto* s =
            static_cast<GcScoreData*>(ManagedArrayElementAddress(elements, i, sizeof(GcScoreData)));
        line += " " + Text(s->m_LeaderboardID) + ":" + std::to_string(s->m_Value) + "#" +
                std::to_string(s->m_Rank);
    }
    Record(line);
}

// The managed leaderboard object a range load reports to.
struct GcLeaderboard : scripting::Object
{
    SCRIPTING_OBJECT(GcLeaderboard, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Modules/GameCenter/Tests/GcLeaderboard.members.inc"
};
#define SCRIPTING_MEMBERS_DEFINE GcLeaderboard
#include "Modules/GameCenter/Tests/GcLeaderboard.members.inc"
// Records just the number of scores; their content is covered by the local score and by the
// top-score load.
void GcLeaderboard::SetScores(scripting::Object* array)
{
    Record("SetScores " + std::to_string(GetArrayLengthSafe(reinterpret_cast<ScriptingArrayPtr>(array))));
}
void GcLeaderboard::SetLocalScore(GcScoreData score)
{
    Record("SetLocalScore " + std::to_string(score.m_Value));
}
void GcLeaderboard::SetMaxRange(scripting::Object* boxed)
{
    // The range arrives as a boxed 32-bit unsigned number, so it has to be unboxed before it can
    // be printed.
    Record("SetMaxRange " + std::to_string(*static_cast<uint32_t*>(ScriptingObjectUnbox(boxed))));
}
void GcLeaderboard::SetTitle(scripting::String* title)
{
    Record("SetTitle " + Text(title));
}

} // namespace gamecentertests

// The rows included here and in the next three registrations are compared with the module's
// structs by a test further down: same number, same order, same spacing and same types. A field
// added to a struct needs its row at the same place.
SCRIPTING_VALUE_TYPE(GcUserProfileData, "RazezAraruz.SocialPlatforms.GameCenter", "GcUserProfileData",
                     "RazezAraruz.GameCenterModule.dll"){
#define SCRIPTING_MEMBERS_REGISTER
#include "Modules/GameCenter/Tests/GcUserProfileData.members.inc"
}

SCRIPTING_VALUE_TYPE(GcAchievementDescriptionData, "RazezAraruz.SocialPlatforms.GameCenter",
                     "GcAchievementDescriptionData", "RazezAraruz.GameCenterModule.dll"){
#define SCRIPTING_MEMBERS_REGISTER
#include "Modules/GameCenter/Tests/GcAchievementDescriptionData.members.inc"
}

SCRIPTING_VALUE_TYPE(GcAchievementData, "RazezAraruz.SocialPlatforms.GameCenter", "GcAchievementData",
                     "RazezAraruz.GameCenterModule.dll"){
#define SCRIPTING_MEMBERS_REGISTER
#include "Modules/GameCenter/Tests/GcAchievementData.members.inc"
}

SCRIPTING_VALUE_TYPE(GcScoreData, "RazezAraruz.SocialPlatforms.GameCenter", "GcScoreData",
                     "RazezAraruz.GameCenterModule.dll"){
#define SCRIPTING_MEMBERS_REGISTER
#include "Modules/GameCenter/Tests/GcScoreData.members.inc"
}

// The third use of the member list: it registers what was declared and defined above under the
// managed class name.
SCRIPTING_CLASS(gamecentertests::GcLeaderboard, "RazezAraruz.SocialPlatforms.GameCenter", "GcLeaderboard",
                "RazezAraruz.GameCenterModule.dll")
{
    using gamecentertests::GcLeaderboard;
#define SCRIPTING_MEMBERS_REGISTER
#include "Modules/GameCenter/Tests/GcLeaderboard.members.inc"
}

SCRIPTING_CLASS(gamecentertests::GameCenterPlatform, "RazezAraruz.SocialPlatforms.GameCenter",
                "GameCenterPlatform", "RazezAraruz.GameCenterModule.dll")
{
    using gamecentertests::GameCenterPlatform;
#define SCRIPTING_MEMBERS_REGISTER
#include "Modules/GameCenter/Tests/GameCenterPlatform.members.inc"
}

namespace gamecentertests
{
namespace
{
// The initializer does the work: it asks for the assembly while the program starts, before a test
// runs. The variable itself is not read, hence the attribute.
[[maybe_unused]] const bool g_ModuleLoaded = enginetests::AddTestAssembly("RazezAraruz.GameCenterModule.dll");

// Each test starts with an empty call list and without the kit; a test that needs the kit turns it
// on itself. TearDown puts back the state the module keeps for the whole process, so the tests do
// not depend on their order.
class GameCenterTest : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        {
            std::lock_guard<std::mutex> lock(g_CallsMutex);
            g_Calls.clear();
        }
    }
    void TearDown() override
    {
        // The kit goes before the queue: a handler that ran after the queue was cleared would
        // leave its call to the next test.
        gk::KitReset();
        ClearGameCenterCallbackQueue();
        ResetGameCenterLocalUser();
        ResetGameKitClasses();
        ResetGameCenterLoginView();
        ResetGameCenterAchievements();
        // The module's images are run-time textures; nothing unloads them in a test.
        dynamic_array<Object*> textures(kMemTempAlloc);
        FindAllObjectsOfType(Texture2D::GetClassRuntimeType(), textures, ObjectSortMode::kUnsorted);
        for (Object* texture : textures)
            DestroyObjectImmediately(texture);
        {
            std::lock_guard<std::mutex> lock(g_CallsMutex);
            // Swapping with an empty vector gives the storage back as well, which clear() would
            // keep.
            std::vector<std::string>().swap(g_Calls);
        }
        {
            std::lock_guard<std::mutex> lock(g_ProbesMutex);
            std::vector<std::string>().swap(g_ImageProbes);
        }
        // The base class comes last, because the steps above still destroy engine objects.
        EngineTest::TearDown();
    }
    // By default the kit answers without delay, signs the player in and knows no achievement
    // descriptions. Call it before the module first asks for the kit: a look-up that failed is
    // remembered until the classes are reset.
    void EnableKit(int64_t delayMilliseconds = 0, bool succeeds = true,
                   std::vector<gk::AchievementDescription> descriptions = {})
    {
        gk::KitSettings settings;
        settings.descriptions = std::move(descriptions);
        settings.enabled = true;
        settings.authenticateDelayMilliseconds = delayMilliseconds;
        settings.authenticateSucceeds = succeeds;
        gk::KitConfigure(settings);
    }
    // Passes of the player-loop system (`pass`) until `calls` calls were recorded (a generous bound).
    static bool PassUntil(size_t calls, PlayerLoopCallback pass = &ExecuteGameCenterCallbacks)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (Calls().size() < calls && std::chrono::steady_clock::now() < deadline)
        {
            // The kit's worker gets its chance first, so that a call it queues can be delivered by
            // the pass right after it. One pass delivers at most one queued call.
            gk::WaitForWorkerIdle(100);
            pass();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Looks again because the loop also ends at the deadline. More calls than asked for count
        // as success, so tests that need an exact number check it themselves.
        return Calls().size() >= calls;
    }
    // A null entry stays a null element of the managed array, which is how the tests hand over a
    // missing identifier.
    ScriptingArrayPtr Identifiers(std::vector<const char*> ids)
    {
        ScriptingArrayPtr array = NewManagedArray(scripting::StringClass(), sizeof(void*), ids.size());
        for (size_t i = 0; i < ids.size(); ++i)
            ManagedArraySetReference(
                array, i,
                ids[i] != nullptr ? reinterpret_cast<ScriptingObjectPtr>(NewManagedString(ids[i])) : nullptr);
        return array;
    }
    // The kit on and the local player authenticated (its report waited for).
    void Authenticated()
    {
        EnableKit();
        // A failed ASSERT leaves just this helper, not the test that called it; the test goes on
        // and shows the failure in its later checks.
        ASSERT_EQ(Answer([] { GameCenterAuthenticate(); }), "Authenticate 1 null");
    }
    // Runs `request`, then passes until one more call came; answers it.
    std::string Answer(const std::function<void()>& request)
    {
        const size_t before = Calls().size();
        request();
        EXPECT_TRUE(PassUntil(before + 1));
        return Calls().size() > before ? Calls().back() : std::string();
    }
    // Any managed object can stand in for the callback, since the module just hands it back; a
    // string makes it readable in the record.
    ScriptingObjectPtr Callback(const char* label)
    {
        return reinterpret_cast<ScriptingObjectPtr>(NewManagedString(label));
    }
};

TEST_F(GameCenterTest, WithoutTheKitGameCenterIsAbsentAndRequestsNeverComplete)
{
    EXPECT_FALSE(GetInstance().m_Supported);
    GameCenterAuthenticate();
    // Checked without a pass, because this refusal is called directly and not queued.
    EXPECT_EQ(Calls(), std::vector<std::string>{"Authenticate 0 GameCenter is not supported"});
    EXPECT_FALSE(GameCenterGetAuthenticated());
    EXPECT_TRUE(GameCenterInternalUserName().empty());
    EXPECT_TRUE(GameCenterInternalUserID().empty());
    EXPECT_FALSE(GameCenterGetIsUnderage());
    // Even without the kit there is an image: a blank one.
    EXPECT_NE(GameCenterGetUserImage(), nullptr);
    EXPECT_EQ(GKScoreClass(), nullptr);
    EXPECT_EQ(GKLeaderboardClass(), nullptr);

    GameCenterLoadFriends(Callback("friends"));
    GameCenterInternalLoadUsers(Identifiers({"G:1"}), Callback("users"));
    // One pass would be enough to deliver a wrongly queued call; the others leave room for more.
    // The single call still counted afterwards is the refusal from above.
    for (int pass = 0; pass < 5; ++pass)
        ExecuteGameCenterCallbacks();
    EXPECT_EQ(Calls().size(), 1u) << "nothing completes without the kit";
    // The kit turned on later is not tried again: the load happens once per process.
    EnableKit();
    EXPECT_EQ(GKLocalPlayerClass(), nullptr);
}

TEST_F(GameCenterTest, AuthenticationArrivesAfterTheDelayFromThePlayerLoop)
{
    EnableKit(30);
    ASSERT_TRUE(GetInstance().m_Supported);
    EXPECT_NE(GKGameCenterViewControllerClass(), nullptr);
    PlayerLoopCallback& slot = PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_ExecuteGameCenterCallbacks);
    // The slot belongs to the whole process, so the callback found there is put back after the
    // check.
    const PlayerLoopCallback saved = slot;
    RegisterGameCenterPlayerLoopCallback();
    ASSERT_EQ(slot, &ExecuteGameCenterCallbacks);
    slot = saved;

    GameCenterAuthenticate();
    // Nothing can have come yet, whatever the kit's speed: its answer is queued, and no pass has
    // run.
    EXPECT_TRUE(Calls().empty()) << "nothing before the delay and the next pass";
    ASSERT_TRUE(PassUntil(1));
    EXPECT_EQ(Calls(), std::vector<std::string>{"Authenticate 1 null"});
    EXPECT_TRUE(GameCenterGetAuthenticated());
    EXPECT_EQ(std::string(GameCenterInternalUserID().c_str()), "G:1000000001");
    EXPECT_EQ(std::string(GameCenterInternalUserName().c_str()), "Local Player");
    ScriptingObjectPtr image = GameCenterGetUserImage();
    EXPECT_NE(image, nullptr);
    // Compares object identity: two calls have to give the very same managed image, unlike for a
    // player who is not signed in.
    EXPECT_EQ(GameCenterGetUserImage(), image) << "the kept image of the authenticated player";

    // Already authenticated: answered at once, the kit asked nothing.
    GameCenterAuthenticate();
    EXPECT_EQ(Calls().back(), "Authenticate 1 null");
    // An empty queue shows that the second answer took the direct way.
    EXPECT_EQ(GetQueuedGameCenterCallCount(), 0u);
}

TEST_F(GameCenterTest, AFailedAuthenticationReportsTheKitsError)
{
    // No delay, and the sign-in set to fail.
    EnableKit(0, false);
    GameCenterAuthenticate();
    ASSERT_TRUE(PassUntil(1));
    // The text is the kit error's own description, passed through unchanged.
    EXPECT_EQ(Calls(),
              std::vector<std::string>{"Authenticate 0 The requested operation has been cancelled."});
    EXPECT_NE(GameCenterGetUserImage(), GameCenterGetUserImage()) << "a new blank image each time";
}

TEST_F(GameCenterTest, UsersLoadClearFirstAndFinishAfterTheLastImage)
{
    EnableKit();
    GameCenterInternalLoadUsers(Identifiers({"G:1", "G:2", nullptr}), Callback("users"));
    // Eight calls: one clear, three records, three images and the final call.
    ASSERT_TRUE(PassUntil(8));
    const std::vector<std::string> calls = Calls();
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls[0], "ClearUsers 3");
    EXPECT_EQ(calls[1], "SetUser 0 G:1 Player G:1 image");
    // With an empty identifier the name is "Player " with its trailing space, hence the two places
    // with double spaces in the expected line.
    EXPECT_EQ(calls[3], "SetUser 2  Player  image") << "a null identifier is the empty text";
    // Searched for instead of compared by position: the order in which photos arrive is not part
    // of what this test promises.
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(std::find(calls.begin(), calls.end(), "SetUserImage " + std::to_string(i) + " image"),
                  calls.end());
    EXPECT_EQ(calls.back(), "TriggerUsers users");
    EXPECT_EQ(GetQueuedGameCenterCallCount(), 0u);

    // Nothing to load: the final call at once, no "ClearUsers".
    GameCenterInternalLoadUsers(nullptr, Callback("empty"));
    // Just one call more than the eight before, which also shows that no clear call was made for
    // the null array.
    ASSERT_TRUE(PassUntil(9));
    EXPECT_EQ(Calls().back(), "TriggerUsers empty");
}

TEST_F(GameCenterTest, TwoLoadsAtOnceBothFinish)
{
    EnableKit();
    GameCenterInternalLoadUsers(Identifiers({"G:1", "G:2", "G:3"}), Callback("first"));
    GameCenterInternalLoadUsers(Identifiers({"G:4", "G:5"}), Callback("second"));
    GameCenterLoadFriends(Callback("friends"));
    // 3 + 2 users: a clear, a record and an image each; the friends' clear; three final calls.
    ASSERT_TRUE(PassUntil(1 + 6 + 1 + 4 + 1 + 3));
    // The wait is followed by further passes so that a final call made twice would turn up too;
    // without them the counts of exactly one below would prove less.
    gk::WaitForWorkerIdle(1000);
    for (int pass = 0; pass < 5; ++pass)
        ExecuteGameCenterCallbacks();
    const std::vector<std::string> calls = Calls();
    // The fake kit gives no friends here, so that load consists of "ClearFriends 0" and its final
    // call. The order between the loads is left open.
    for (const char* last :
         {"TriggerUsers first", "TriggerUsers second", "TriggerFriends friends 1", "ClearFriends 0"})
        EXPECT_EQ(std::count(calls.begin(), calls.end(), last), 1) << last;
}

TEST_F(GameCenterTest, QueuedCallsArriveOneAPassInOrder)
{
    // The queue works without the kit, so this test leaves it off. The three calls differ in
    // method and arguments to show that each keeps its own.
    QueueGameCenterMethod("ClearFriends", 1);
    QueueGameCenterMethod("ClearFriends", 2);
    QueueGameCenterMethod("AuthenticateCallbackWrapper", 0, "third");
    ExecuteGameCenterCallbacks();
    EXPECT_EQ(Calls(), std::vector<std::string>{"ClearFriends 1"});
    ExecuteGameCenterCallbacks();
    ExecuteGameCenterCallbacks();
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"ClearFriends 1", "ClearFriends 2", "Authenticate 0 third"}));
    // A fourth pass for three calls.
    ExecuteGameCenterCallbacks();
    EXPECT_EQ(Calls().size(), 3u) << "an empty queue delivers nothing";
}

TEST_F(GameCenterTest, ADeliveredMethodWaitingForAQueueingKitThreadDoesNotDeadlock)
{
    // The count 99 makes the recording method start its second thread and wait for it.
    QueueGameCenterMethod("ClearUsers", 99);
    ExecuteGameCenterCallbacks();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ClearUsers 99", "kit thread finished"}));
    ExecuteGameCenterCallbacks();
    // The call queued during the delivery is not swept up by the same pass, which would have
    // recorded it after "kit thread finished".
    EXPECT_EQ(Calls().back(), "ClearFriends 7") << "the kit thread's call waits for the next pass";
}

TEST_F(GameCenterTest, AQueuedCallbackStaysAliveUntilItsCallRan)
{
    {
        // The inner block ends this reference, so that during the collection below just the queued
        // call still holds the callback.
        GameCenterCallbackRef held = std::make_shared<GameCenterCallback>(Callback("kept"));
        QueueGameCenterMethod("TriggerUsersCallbackWrapper", held);
    }
    // If the queue kept a bare pointer, the label could be collected here and the line below would
    // not read "kept".
    ScriptingCollectGarbage();
    ExecuteGameCenterCallbacks();
    EXPECT_EQ(Calls(), std::vector<std::string>{"TriggerUsers kept"});
}

TEST_F(GameCenterTest, StringArraysBecomeTextsWithNullElementsEmpty)
{
    // A null array gives an empty list, not a failure.
    EXPECT_TRUE(StringArrayToNSArray(nullptr).empty());
    const std::vector<core::string> texts = StringArrayToNSArray(Identifiers({"a", nullptr, "c"}));
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(std::string(texts[0].c_str()), "a");
    // The null element keeps its place as an empty text, so later elements keep their index.
    EXPECT_TRUE(texts[1].empty());
    EXPECT_EQ(std::string(texts[2].c_str()), "c");
}
} // namespace
} // namespace gamecentertests

namespace gamecentertests
{
namespace
{
TEST_F(GameCenterTest, DescriptionsLoadWithTheirCountAndTriggerAfterEveryImage)
{
    // The two entries differ in the hidden flag and the points, so a mix-up of the two fields
    // shows in the recorded lines.
    EnableKit(0, true,
              {gk::AchievementDescription{"first.win", "First Win", "Won", "Win once", false, 10},
               gk::AchievementDescription{"secret", "Secret", "Found", "?", true, 50}});
    GameCenterLoadAchievementDescriptions(Callback("descriptions"));
    ASSERT_TRUE(PassUntil(4));
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "ClearDescriptions 2", "SetDescription 0 first.win First Win 10 0",
                           "SetDescription 1 secret Secret 50 1", "TriggerDescriptions descriptions"}))
        << "images that fail still count; their image calls are skipped";

    // All three are reset together: the kit's settings, the remembered class look-ups and the
    // local user's record. The call list is not, so the second load is waited for as 4 + 2 = 6
    // calls and read at index 4 and 5.
    gk::KitReset();
    ResetGameKitClasses();
    ResetGameCenterLocalUser();
    EnableKit();
    GameCenterLoadAchievementDescriptions(Callback("none"));
    ASSERT_TRUE(PassUntil(6));
    EXPECT_EQ(Calls()[4], "ClearDescriptions 0");
    EXPECT_EQ(Calls()[5], "TriggerDescriptions none");
}

// A w x h picture as the kit hands it over: its PNG bytes (written by the engine's encoder) of
// pixels whose top-left one as displayed is (r, g, b, a) and the rest mid grey.
std::shared_ptr<const gk::Image> Picture(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    // 128 in each byte makes the rest half transparent as well as grey, so a probe that reads the
    // wrong pixel gives 128,128,128,128.
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4, 128);
    // For a 3 x 7 picture this is byte (7 - 1) * 3 * 4 = 72.
    uint8_t* topLeft = &rgba[size_t(h - 1) * size_t(w) * 4]; // rows stored bottom-up
    topLeft[0] = r;
    topLeft[1] = g;
    topLeft[2] = b;
    topLeft[3] = a;
    dynamic_array<uint8_t> png(kMemTempAlloc);
    // EXPECT, because ASSERT can just be used in functions that return nothing.
    EXPECT_TRUE(EncodeImageToPNG(ImageReferenceInit(w, h, w * 4, kTexFormatRGBA32, rgba.data()), png));
    auto image = std::make_shared<gk::Image>();
    image->width = 40; // the size in points; the texture takes the PNG's
    image->height = 40;
    image->png.assign(png.begin(), png.end());
    return image;
}

TEST_F(GameCenterTest, PhotosAndDescriptionImagesLoadTheirPngBytesIntoTheTextures)
{
    gk::KitSettings settings;
    settings.enabled = true;
    settings.descriptions = {
        gk::AchievementDescription{"first.win", "First Win", "Won", "Win once", false, 10},
        gk::AchievementDescription{"plain", "Plain", "Done", "Do", false, 5}};
    // Each picture has its own size and corner pixel, so that a photo given to the wrong player
    // would be noticed. The player "G:none" used below has no entry on purpose.
    settings.photos = {{"G:1000000001", Picture(6, 5, 250, 10, 20, 255)},
                       {"G:1", Picture(3, 7, 1, 200, 3, 128)},
                       {"G:broken", std::make_shared<gk::Image>(gk::Image{9, 9, {0x89, 'P', 'N', 'G'}})}};
    settings.descriptionImages = {{"first.win", Picture(4, 4, 9, 8, 7, 255)}};
    gk::KitConfigure(settings);

    // The local player's photo becomes its user image.
    GameCenterAuthenticate();
    ASSERT_TRUE(PassUntil(1));
    ASSERT_TRUE(gk::WaitForWorkerIdle(60000));
    ExecuteGameCenterCallbacks();
    // The picture was made from 250, 10, 20, 255 in the order red, green, blue, alpha; the texture
    // shows the same pixel with alpha first. The size is the PNG's 6 x 5, not the 40 x 40 points.
    EXPECT_EQ(ProbeImage(GameCenterGetUserImage()), "6x5 argb 255,250,10,20");

    // Friends' and users' photos: a photo, broken bytes (the placeholder), none (blank 76 x 76).
    GameCenterInternalLoadUsers(Identifiers({"G:1", "G:broken", "G:none"}), Callback("users"));
    // The 1 is the sign-in answer; the 8 are a clear, three records, three images and the final
    // call.
    ASSERT_TRUE(PassUntil(1 + 8));
    std::vector<std::string> probes = ImageProbes();
    // Photos may arrive in any order, so the probes are sorted by their text, which begins with
    // the user's index.
    std::sort(probes.begin(), probes.end());
    ASSERT_EQ(probes.size(), 3u);
    EXPECT_EQ(probes[0], "user 0 3x7 argb 128,1,200,3");
    EXPECT_EQ(probes[1], "user 1 8x8") << "the question mark is RGB24";
    // rfind with position 0 tests whether the text starts with the given words; the blank image's
    // pixel is left out of the check.
    EXPECT_EQ(probes[2].rfind("user 2 76x76", 0), 0u) << probes[2] << ": the blank image, nothing loaded";

    // Achievement images: the one with an image is set from its PNG; the other has none.
    GameCenterLoadAchievementDescriptions(Callback("descriptions"));
    // Five more calls: a clear, two records, one image for "first.win" and the trigger. "plain"
    // gets no image call.
    ASSERT_TRUE(PassUntil(1 + 8 + 5));
    probes = ImageProbes();
    EXPECT_EQ(std::count(probes.begin(), probes.end(), "description 0 4x4 argb 255,9,8,7"), 1);
    // Looks for any probe of the second description, whatever its size or pixel.
    EXPECT_EQ(std::count_if(probes.begin(), probes.end(),
                            [](const std::string& p) { return p.rfind("description 1", 0) == 0; }),
              0);
}

TEST_F(GameCenterTest, ProgressReportsFollowTheCacheRules)
{
    // Not authenticated: the first report loads the achievements first, which fails: 0, nothing sent.
    EnableKit();
    EXPECT_EQ(Answer([&] { GameCenterReportProgress("a", 50.0, Callback("p")); }), "Progress 0");
    gk::Achievement stored;
    // Asks the kit's own store, which shows that the refused report did not reach it.
    EXPECT_FALSE(gk::GetStoredAchievement("a", stored));
    gk::KitReset();
    ResetGameKitClasses();
    ResetGameCenterLocalUser();

    Authenticated();
    struct Step
    {
        const char* identifier;
        double progress;
        const char* answer;
    };
    // The rows build on each other, since the cache remembers the last accepted value. For "a", 50
    // is new and accepted, 50 again and 40 are no progress and get 0, then 60 and 100 are
    // accepted. After 100 the 120 is refused as well. The null identifier has its own entry.
    const Step steps[] = {
        {"a", 50.0, "Progress 1"},    {"a", 50.0, "Progress 0"},  {"a", 40.0, "Progress 0"},
        {"a", 60.0, "Progress 1"},    {"a", 100.0, "Progress 1"}, {"a", 120.0, "Progress 0"},
        {nullptr, 5.0, "Progress 1"},
    };
    for (const Step& step : steps)
        EXPECT_EQ(Answer([&] { GameCenterReportProgress(step.identifier, step.progress, Callback("p")); }),
                  step.answer)
            << (step.identifier ? step.identifier : "(null)") << " " << step.progress;
    ASSERT_TRUE(gk::GetStoredAchievement("a", stored));
    // Still 100: the refused 120 did not get through to the kit.
    EXPECT_EQ(stored.percentComplete, 100.0);
    EXPECT_TRUE(gk::GetStoredAchievement("", stored)) << "a null identifier is the empty one";

    // The banner switch reaches every later report.
    GameCenterShowDefaultAchievementBanner(true);
    EXPECT_EQ(Answer([&] { GameCenterReportProgress("b", 10.0, Callback("p")); }), "Progress 1");
    ASSERT_TRUE(gk::GetStoredAchievement("b", stored));
    EXPECT_TRUE(stored.showsCompletionBanner);

    // The first element has the empty identifier from the null report; "b" has no "c" because it
    // stands at 10 percent.
    EXPECT_EQ(Answer([&] { GameCenterLoadAchievements(Callback("all")); }),
              "Achievements all =5 a=100c b=10");
    // A reset leaves the cache as it was until the next load.
    EXPECT_EQ(Answer([] { GameCenterResetAllAchievements(); }), "Reset 1");
    double cached = 0;
    // The kit has already forgotten the achievements here, but the module's cache still answers.
    ASSERT_TRUE(GetCachedAchievementProgress("a", cached));
    EXPECT_EQ(cached, 100.0);
    // The load finds nothing and replaces the cache with that, so the entry for "a" is gone
    // afterwards.
    EXPECT_EQ(Answer([&] { GameCenterLoadAchievements(Callback("after")); }), "Achievements after");
    EXPECT_FALSE(GetCachedAchievementProgress("a", cached));
}

TEST_F(GameCenterTest, ScoresReportAndLoadForIdentifiersAndLeaderboards)
{
    Authenticated();
    EXPECT_EQ(Answer([&] { GameCenterReportScore(420, "board", Callback("s")); }), "Score 1");
    EXPECT_EQ(Answer([&] { GameCenterReportScore(7, "board", Callback("s")); }), "Score 1");
    // The lower score of 7 came later but does not replace 420, which stays the top score with
    // rank 1.
    EXPECT_EQ(Answer([&] { GameCenterLoadScores("board", Callback("top")); }), "Scores board:420#1");
    // A null identifier asks for the empty leaderboard, which has no scores; the answer still
    // comes.
    EXPECT_EQ(Answer([&] { GameCenterLoadScores(nullptr, Callback("none")); }), "Scores");

    ScriptingObjectPtr managed = scripting::ManagedClassOf<GcLeaderboard>::Get() != nullptr
                                     ? NewManagedObjectLogged(scripting::ManagedClassOf<GcLeaderboard>::Get())
                                     : nullptr;
    ASSERT_NE(managed, nullptr);
    const size_t before = Calls().size();
    NativeGcLeaderboard* native =
        NativeLeaderboardCreate(managed, "board", 1, 10, nullptr, 0, 2, Callback("range"));
    ASSERT_NE(native, nullptr);
    // Five calls for one range load: the scores, the local score, the range, the title and the
    // final call.
    ASSERT_TRUE(PassUntil(before + 5));
    const std::vector<std::string> calls = Calls();
    // Just the lines after `before` are compared, since the list still holds the sign-in and the
    // score answers.
    EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<ptrdiff_t>(before), calls.end()),
              (std::vector<std::string>{"SetScores 1", "SetLocalScore 420", "SetMaxRange 1",
                                        "SetTitle Leaderboard board", "Leaderboard range 1"}));
    EXPECT_FALSE(GcLeaderboard_Loading(native));
    GcLeaderboard_Dispose(native);
    // Disposing null is allowed and does nothing.
    GcLeaderboard_Dispose(nullptr);
}

// Owners that dispose their leaderboard before the results arrive: the late results are dropped
// and nothing touches freed memory (run under ThreadSanitizer too).
TEST_F(GameCenterTest, ALeaderboardDisposedBeforeItsResultsDropsThem)
{
    Authenticated();
    ASSERT_EQ(Answer([&] { GameCenterReportScore(5, "board", Callback("s")); }), "Score 1");
    ScriptingObjectPtr managed = NewManagedObjectLogged(scripting::ManagedClassOf<GcLeaderboard>::Get());
    ASSERT_NE(managed, nullptr);
    const size_t before = Calls().size();
    // The kit answers only after every owner has gone.
    gk::KitHoldWorker(true);
    // Twenty loads give a wrong order of release more chances to show. This round passes a player
    // list, the later one does not, so both kinds of request are covered.
    for (int i = 0; i < 20; ++i)
    {
        NativeGcLeaderboard* native = NativeLeaderboardCreate(
            managed, "board", 1, 10, Identifiers({"G:1000000001"}), 0, 2, Callback("early"));
        // The answer is not checked; the call is there to read the shared state while a load is
        // pending.
        GcLeaderboard_Loading(native);
        GcLeaderboard_Dispose(native);
    }
    gk::KitHoldWorker(false);
    ASSERT_TRUE(gk::WaitForWorkerIdle(60000));
    // A pass delivers at most one call, so five passes do not empty a queue of twenty, but a
    // single late result is enough to fail the count below.
    for (int pass = 0; pass < 5; ++pass)
        ExecuteGameCenterCallbacks();
    EXPECT_EQ(Calls().size(), before) << "no result reaches a disposed leaderboard";

    // Disposed while its scores load (the leaderboard made, the scores not yet delivered).
    gk::KitHoldWorker(true);
    NativeGcLeaderboard* native =
        NativeLeaderboardCreate(managed, "board", 1, 10, nullptr, 0, 2, Callback("late"));
    // Loading has to be true here, which shows that the leaderboard is disposed in the middle of
    // its load.
    EXPECT_TRUE(GcLeaderboard_Loading(native));
    GcLeaderboard_Dispose(native);
    gk::KitHoldWorker(false);
    ASSERT_TRUE(gk::WaitForWorkerIdle(60000));
    for (int pass = 0; pass < 5; ++pass)
        ExecuteGameCenterCallbacks();
    // Compared with the same `before` as in the first round, so neither round may have added a
    // call.
    EXPECT_EQ(Calls().size(), before);
}

TEST_F(GameCenterTest, TheScreensTakeTheFocusAndGiveItBack)
{
    EnableKit();
    GameCenterShowSpecificLeaderboardUI(nullptr, 1);
    // The three values start different from what is expected, so a function that left them
    // untouched would fail the checks.
    const char* identifier = nullptr;
    int32_t scope = 0;
    bool set = false;
    GetLastLeaderboardScreen(identifier, scope, set);
    // The flag tells a specific screen with an empty identifier from the plain screen, which also
    // reports an empty text.
    EXPECT_TRUE(set);
    EXPECT_STREQ(identifier, "");
    EXPECT_EQ(scope, 1);
    ExecuteGameCenterCallbacks();
    GameCenterShowLeaderboardUI();
    GetLastLeaderboardScreen(identifier, scope, set);
    EXPECT_FALSE(set);
    EXPECT_EQ(scope, 2);
    GameCenterShowAchievementsUI();
    EXPECT_EQ(gk::RunMainThreadWork(), 2u) << "both screens finish at once";
}

// 'p' for a presented view and 'd' for a dismissed one, each with the view's pointer. It is global
// because the presenter lambdas capture nothing.
std::vector<std::pair<char, void*>> g_ScreenCalls;

TEST_F(GameCenterTest, EachScreenIsPresentedAndDismissedThroughTheApplicationLayer)
{
    SetGameCenterViewPresenter([](void* view) { g_ScreenCalls.emplace_back('p', view); },
                               [](void* view) { g_ScreenCalls.emplace_back('d', view); });
    EnableKit();
    GameCenterShowAchievementsUI();
    GameCenterShowSpecificLeaderboardUI("high", 1);
    // Both screens are presented during the calls themselves; the dismissals come just with the
    // main-thread work run below.
    ASSERT_EQ(g_ScreenCalls.size(), 2u);
    EXPECT_NE(g_ScreenCalls[0].second, nullptr);
    // Two screens shown at once need two views, or the pointer checks on the dismissals could not
    // tell them apart.
    EXPECT_NE(g_ScreenCalls[0].second, g_ScreenCalls[1].second);
    EXPECT_EQ(gk::RunMainThreadWork(), 2u);
    ASSERT_EQ(g_ScreenCalls.size(), 4u);
    EXPECT_EQ(g_ScreenCalls[2], std::make_pair('d', g_ScreenCalls[0].second)) << "the screen that was shown";
    EXPECT_EQ(g_ScreenCalls[3], std::make_pair('d', g_ScreenCalls[1].second));
    // Takes the recording functions out again, since TearDown does not reset the presenter.
    SetGameCenterViewPresenter(nullptr);
    std::vector<std::pair<char, void*>>().swap(g_ScreenCalls);
}
} // namespace
} // namespace gamecentertests

namespace gamecentertests
{
namespace
{
// The host option turns the fake kit on; the whole road runs through the player loop's system:
// authenticate, load users, report an achievement and a score, load a leaderboard.
// A second run in one process had its report of the same progress answered 0, so this shows the
// road as a process first takes it, in a fresh run of the program.
TEST_F(GameCenterTest, TheHostOptionTurnsTheKitOnEndToEnd)
{
    // The options are set before the first GetInstance(), which is when the kit is looked up, and
    // cleared once it has been found. The passes go through the registered slot instead of the
    // function itself. The waits are running totals: 1 for the sign-in, 5 after clear, record,
    // image and final call, 6 for the progress, 7 for the score, and 12 after the five calls of
    // the leaderboard.
    EXPECT_IN_FRESH_PROCESS({
        BootConfigData& boot = GetBootConfigData();
        const auto set = [&](const char* key, const char* value)
        { BootConfigSetValue(boot, key, std::strlen(key), value, std::strlen(value)); };
        set(kGameKitOption, "1");
        set(kGameKitAuthenticateDelayOption, "20");
        ASSERT_TRUE(GetInstance().m_Supported);
        BootConfigClear(boot);

        PlayerLoopCallback& slot =
            PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_ExecuteGameCenterCallbacks);
        const PlayerLoopCallback saved = slot;
        RegisterGameCenterPlayerLoopCallback();
        const auto frameUntil = [&](size_t calls) { return PassUntil(calls, slot); };
        GameCenterAuthenticate();
        ASSERT_TRUE(frameUntil(1));
        GameCenterInternalLoadUsers(Identifiers({"G:7"}), Callback("users"));
        ASSERT_TRUE(frameUntil(5));
        GameCenterReportProgress("level.1", 100.0, Callback("progress"));
        ASSERT_TRUE(frameUntil(6));
        GameCenterReportScore(1234, "high", Callback("score"));
        ASSERT_TRUE(frameUntil(7));
        ScriptingObjectPtr managed = NewManagedObjectLogged(scripting::ManagedClassOf<GcLeaderboard>::Get());
        NativeGcLeaderboard* native =
            NativeLeaderboardCreate(managed, "high", 1, 5, nullptr, 0, 2, Callback("board"));
        ASSERT_TRUE(frameUntil(12));
        GcLeaderboard_Dispose(native);
        slot = saved;
        EXPECT_EQ(Calls(), (std::vector<std::string>{"Authenticate 1 null", "ClearUsers 1",
                                                     "SetUser 0 G:7 Player G:7 image", "SetUserImage 0 image",
                                                     "TriggerUsers users", "Progress 1", "Score 1",
                                                     "SetScores 1", "SetLocalScore 1234", "SetMaxRange 1",
                                                     "SetTitle Leaderboard high", "Leaderboard board 1"}));
    });
}
} // namespace
} // namespace gamecentertests

namespace gamecentertests
{
namespace
{
using Platform = GameCenterPlatform;

scripting::String* ManagedString(const char* text)
{
    return NewManagedString(text);
}

// The module's records as the tests register them (field rows of the declared kind, which make no row
// records): every field in the module's order, at the module's offsets, of the row's managed type.
TEST_F(GameCenterTest, TheRecordsRegisterTheModulesFieldsInItsLayout)
{
    struct Field
    {
        const char* name;
        std::size_t offset;
        scripting::ClassRecord* type;
    };
    // This local type hides the Record() function for the rest of the test.
    struct Record
    {
        scripting::ClassRecord* klass;
        std::vector<Field> fields;
    };
    scripting::ClassRecord* const text = scripting::StringClass();
    scripting::ClassRecord* const object = scripting::ObjectClass();
    scripting::ClassRecord* const int32 = scripting::Int32Class();
    // The order of the fields matters: they are compared by index with the registered ones, so a
    // swapped pair fails even if both fields exist.
    const Record records[] = {
        {scripting::ManagedClassOf<GcUserProfileData>::Get(),
         {{"userName", offsetof(GcUserProfileData, userName), text},
          {"userID", offsetof(GcUserProfileData, userID), text},
          {"isFriend", offsetof(GcUserProfileData, isFriend), int32},
          {"image", offsetof(GcUserProfileData, image), object}}},
        {scripting::ManagedClassOf<GcAchievementDescriptionData>::Get(),
         {{"m_Identifier", offsetof(GcAchievementDescriptionData, m_Identifier), text},
          {"m_Title", offsetof(GcAchievementDescriptionData, m_Title), text},
          {"m_Image", offsetof(GcAchievementDescriptionData, m_Image), object},
          {"m_AchievedDescription", offsetof(GcAchievementDescriptionData, m_AchievedDescription), text},
          {"m_UnachievedDescription", offsetof(GcAchievementDescriptionData, m_UnachievedDescription), text},
          {"m_Hidden", offsetof(GcAchievementDescriptionData, m_Hidden), int32},
          {"m_Points", offsetof(GcAchievementDescriptionData, m_Points), int32}}},
        {scripting::ManagedClassOf<GcAchievementData>::Get(),
         {{"m_Identifier", offsetof(GcAchievementData, m_Identifier), text},
          {"m_PercentCompleted", offsetof(GcAchievementData, m_PercentCompleted), scripting::DoubleClass()},
          {"m_Completed", offsetof(GcAchievementData, m_Completed), int32},
          {"m_Hidden", offsetof(GcAchievementData, m_Hidden), int32},
          {"m_LastReportedDate", offsetof(GcAchievementData, m_LastReportedDate), int32}}},
        {scripting::ManagedClassOf<GcScoreData>::Get(),
         {{"m_LeaderboardID", offsetof(GcScoreData, m_LeaderboardID), text},
          {"m_Value", offsetof(GcScoreData, m_Value), scripting::Int64Class()},
          {"m_Date", offsetof(GcScoreData, m_Date), int32},
          {"m_FormattedValue", offsetof(GcScoreData, m_FormattedValue), text},
          {"m_PlayerID", offsetof(GcScoreData, m_PlayerID), text},
          {"m_Rank", offsetof(GcScoreData, m_Rank), int32}}},
    };
    for (const Record& record : records)
    {
        ASSERT_NE(record.klass, nullptr);
        const auto& registered = record.klass->m_Fields;
        // ASSERT, because the loop below indexes the registered fields by the expected count.
        ASSERT_EQ(registered.size(), record.fields.size()) << scripting::ClassGetName(record.klass);
        for (std::size_t i = 0; i < record.fields.size(); ++i)
        {
            const Field& expected = record.fields[i];
            // Compared as text; two char pointers would be compared by address.
            EXPECT_EQ(std::string_view(registered[i]->m_Name), expected.name);
            // Distances from the first field are compared, so a fixed offset in front of all
            // registered fields cancels out. On a 64-bit platform m_Date of GcScoreData lies at 16
            // and m_FormattedValue at 24, as four bytes of padding follow the 32-bit number.
            EXPECT_EQ(registered[i]->m_Offset - registered[0]->m_Offset,
                      expected.offset - record.fields[0].offset)
                << expected.name;
            EXPECT_EQ(registered[i]->m_Type, scripting::ClassGetType(expected.type)) << expected.name;
        }
    }
}

// Without the kit the members answer empty, and nothing ever completes.
TEST_F(GameCenterTest, TheManagedMembersAnswerEmptyWithoutTheKit)
{
    EXPECT_FALSE(Platform::s_GetAuthenticated());
    EXPECT_EQ(Text(Platform::s_Internal_UserName()), "");
    EXPECT_EQ(Text(Platform::s_Internal_UserID()), "");
    EXPECT_FALSE(Platform::s_GetIsUnderage());
    // Whatever handle comes back without the kit, it has to answer "not loading" and accept being
    // disposed, which the next lines check.
    const scripting::IntPtr absent = GcLeaderboard::s_GcLeaderboard_LoadScores(
        NewManagedObjectLogged(scripting::ManagedClassOf<GcLeaderboard>::Get()), nullptr, 1, 5, nullptr, 0, 2,
        Callback("none"));
    EXPECT_FALSE(GcLeaderboard::s_GcLeaderboard_Loading(absent));
    GcLeaderboard::s_GcLeaderboard_Dispose(absent);
    GcLeaderboard::s_GcLeaderboard_Dispose(scripting::IntPtr{nullptr}); // ignored
    Platform::s_Authenticate();
    Platform::s_LoadFriends(Callback("friends"));
    Platform::s_InternalLoadAchievements(Callback("achievements"));
    for (int pass = 0; pass < 5; ++pass)
        ExecuteGameCenterCallbacks();
    // The sign-in refusal is the one call made directly; the friends, achievement and leaderboard
    // loads leave no trace after five passes.
    EXPECT_EQ(Calls(), std::vector<std::string>{"Authenticate 0 GameCenter is not supported"})
        << "the loads never complete";
}

// With the fake kit the members run the whole road.
TEST_F(GameCenterTest, TheManagedMembersRunTheFakeKitsRoad)
{
    EnableKit();
    Platform::s_Authenticate();
    ASSERT_TRUE(PassUntil(1));
    EXPECT_TRUE(Platform::s_GetAuthenticated());
    // Compares the managed member with the native function behind it, so the text must survive the
    // conversion in both directions.
    EXPECT_EQ(Text(Platform::s_Internal_UserID()), GameCenterInternalUserID().c_str());
    EXPECT_EQ(Text(Platform::s_Internal_UserName()), GameCenterInternalUserName().c_str());
    // Without this, two empty names would pass the comparison above.
    EXPECT_FALSE(Text(Platform::s_Internal_UserName()).empty());
    EXPECT_NE(Platform::s_GetUserImage(), nullptr);

    Platform::s_Internal_LoadUsers(scripting::AsArrayOf<scripting::String>(Identifiers({"G:9"})),
                                   Callback("users"));
    // Four calls for the one user: clear, record, image and final call.
    ASSERT_TRUE(PassUntil(5));
    Platform::s_ShowDefaultAchievementBanner(true);
    Platform::s_InternalReportProgress(ManagedString("level.2"), 50.0, Callback("progress"));
    ASSERT_TRUE(PassUntil(6));
    double percent = 0.0;
    // Read from the module's cache, which holds the accepted 50 percent under the identifier that
    // came in as a managed string.
    EXPECT_TRUE(GetCachedAchievementProgress("level.2", percent));
    EXPECT_EQ(percent, 50.0);
    Platform::s_InternalReportScore(77, ManagedString("high"), Callback("score"));
    ASSERT_TRUE(PassUntil(7));
    Platform::s_InternalLoadScores(nullptr, Callback("top")); // a null identifier is the empty one
    ASSERT_TRUE(PassUntil(8));
    const scripting::IntPtr board = GcLeaderboard::s_GcLeaderboard_LoadScores(
        NewManagedObjectLogged(scripting::ManagedClassOf<GcLeaderboard>::Get()), ManagedString("high"), 1, 5,
        nullptr, 0, 2, Callback("board"));
    ASSERT_NE(board.m_Value, nullptr);
    // 8 calls so far and five from the leaderboard load.
    ASSERT_TRUE(PassUntil(13));
    GcLeaderboard::s_GcLeaderboard_Dispose(board);
    Platform::s_ShowSpecificLeaderboardUI(ManagedString("high"), 0);
    const char* identifier = nullptr;
    // Starts at -1 because the expected time scope is 0.
    int32_t scope = -1;
    bool set = false;
    GetLastLeaderboardScreen(identifier, scope, set);
    EXPECT_TRUE(set);
    EXPECT_STREQ(identifier, "high");
    EXPECT_EQ(scope, 0);
    const std::vector<std::string> calls = Calls();
    // Guards the fixed indexes below. Index 7 is the top-score answer, and 8 to 11 are the
    // leaderboard's four setters.
    ASSERT_EQ(calls.size(), 13u);
    EXPECT_EQ(calls[0], "Authenticate 1 null");
    EXPECT_EQ(calls[1], "ClearUsers 1");
    EXPECT_EQ(calls[4], "TriggerUsers users");
    EXPECT_EQ(calls[5], "Progress 1");
    EXPECT_EQ(calls[6], "Score 1");
    EXPECT_EQ(calls[12], "Leaderboard board 1");
}
} // namespace
} // namespace gamecentertests

namespace gamecentertests
{
namespace
{
// The stand-in classes' rows: each method is registered with its row's types, and each of the glue's
// internal calls resolves to a registered native of its slot's type.
class GameCenterFixtureRow : public ::testing::TestWithParam<scripting::MemberRow>
{
};

// One test per member row, so a broken row is reported under its own name instead of ending a loop
// over all of them.
TEST_P(GameCenterFixtureRow, RegistersItsMemberAndResolvesItsSlot)
{
    enginetests::ExpectMemberRowResolves(GetParam());
}

// The rows are read from the registered assembly, so a member added to a list gets its test
// without a change here. The index goes into the name because gtest wants each parameter name to
// be unique.
INSTANTIATE_TEST_SUITE_P(
    GameCenter, GameCenterFixtureRow,
    ::testing::ValuesIn(enginetests::MemberRowsOfImage("RazezAraruz.GameCenterModule.dll")),
    [](const ::testing::TestParamInfo<scripting::MemberRow>& info)
    { return enginetests::MemberRowTestName(info.param, info.index); });
} // namespace
} // namespace gamecentertests
