// Game Center through a recording managed "GameCenterPlatform" class: without the kit every answer
// is empty and authentication reports "GameCenter is not supported"; with the fake kit on,
// authentication arrives after its delay from "PostLateUpdate/ExecuteGameCenterCallbacks", users
// load with "ClearUsers" first and the final call after the last image, two loads at once both
// finish, queued calls arrive one a pass in order, and a delivered method waiting for a kit thread
// that queues another call does not deadlock.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "GameKit/GameKit.h"
#include "Modules/GameCenter/GameCenterCore.h"
#include "Modules/GameCenter/GameCenterLocalUser.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

// The managed record the module fills, as the managed module declares it.
SCRIPTING_DECLARE_VALUE_TYPE(GcUserProfileData)

namespace gamecentertests
{
std::mutex g_CallsMutex;
std::vector<std::string> g_Calls;

void Record(const std::string& call)
{
    std::lock_guard<std::mutex> lock(g_CallsMutex);
    g_Calls.push_back(call);
}

std::vector<std::string> Calls()
{
    std::lock_guard<std::mutex> lock(g_CallsMutex);
    return g_Calls;
}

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
    static void AuthenticateCallbackWrapper(int32_t result, scripting::String* error)
    {
        Record("Authenticate " + std::to_string(result) + " " + Text(error));
    }
    static void ClearUsers(int32_t count)
    {
        Record("ClearUsers " + std::to_string(count));
        if (count == 99)
        {
            // Waits for a kit thread that queues a call while this one is being delivered.
            std::promise<void> done;
            std::future<void> finished = done.get_future();
            std::thread kit(
                [&done]
                {
                    QueueGameCenterMethod("ClearFriends", 7);
                    done.set_value();
                });
            const bool ready = finished.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
            ready ? kit.join() : kit.detach();
            Record(ready ? "kit thread finished" : "kit thread blocked");
        }
    }
    static void ClearFriends(int32_t count) { Record("ClearFriends " + std::to_string(count)); }
    static void SetUser(GcUserProfileData data, int32_t index)
    {
        Record("SetUser " + std::to_string(index) + " " + Text(data.userID) + " " + Text(data.userName) +
               (data.image != nullptr ? " image" : " no image"));
    }
    static void SetUserImage(scripting::Object* image, int32_t index)
    {
        Record("SetUserImage " + std::to_string(index) + (image != nullptr ? " image" : " none"));
    }
    static void TriggerUsersCallbackWrapper(scripting::Object* callback)
    {
        Record(std::string("TriggerUsers ") + Text(reinterpret_cast<scripting::String*>(callback)));
    }
    static void TriggerFriendsCallbackWrapper(scripting::Object* callback, int32_t result)
    {
        Record("TriggerFriends " + Text(reinterpret_cast<scripting::String*>(callback)) + " " + std::to_string(result));
    }
};
} // namespace gamecentertests

SCRIPTING_VALUE_TYPE(GcUserProfileData, "RazezAraruz.SocialPlatforms.GameCenter", "GcUserProfileData",
                     "RazezAraruz.GameCenterModule.dll")
{
    SCRIPTING_FIELD(userName);
    SCRIPTING_FIELD(userID);
    SCRIPTING_FIELD(isFriend);
    SCRIPTING_FIELD(image);
}

SCRIPTING_CLASS(gamecentertests::GameCenterPlatform, "RazezAraruz.SocialPlatforms.GameCenter", "GameCenterPlatform",
                "RazezAraruz.GameCenterModule.dll")
{
    SCRIPTING_METHOD(AuthenticateCallbackWrapper);
    SCRIPTING_METHOD(ClearUsers);
    SCRIPTING_METHOD(ClearFriends);
    SCRIPTING_METHOD(SetUser);
    SCRIPTING_METHOD(SetUserImage);
    SCRIPTING_METHOD(TriggerUsersCallbackWrapper);
    SCRIPTING_METHOD(TriggerFriendsCallbackWrapper);
}

namespace gamecentertests
{
namespace
{
[[maybe_unused]] const bool g_ModuleLoaded = enginetests::AddTestAssembly("RazezAraruz.GameCenterModule.dll");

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
        gk::KitReset();
        ClearGameCenterCallbackQueue();
        ResetGameCenterLocalUser();
        ResetGameKitClasses();
        ResetGameCenterLoginView();
        // The module's images are run-time textures; nothing unloads them in a test.
        dynamic_array<Object*> textures(kMemTempAlloc);
        FindAllObjectsOfType(Texture2D::GetClassRuntimeType(), textures, ObjectSortMode::kUnsorted);
        for (Object* texture : textures)
            DestroyObjectImmediately(texture);
        {
            std::lock_guard<std::mutex> lock(g_CallsMutex);
            std::vector<std::string>().swap(g_Calls);
        }
        EngineTest::TearDown();
    }
    void EnableKit(int64_t delayMilliseconds = 0, bool succeeds = true)
    {
        gk::KitSettings settings;
        settings.enabled = true;
        settings.authenticateDelayMilliseconds = delayMilliseconds;
        settings.authenticateSucceeds = succeeds;
        gk::KitConfigure(settings);
    }
    // Passes of the player-loop system until `calls` calls were recorded (a generous bound).
    bool PassUntil(size_t calls)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (Calls().size() < calls && std::chrono::steady_clock::now() < deadline)
        {
            gk::WaitForWorkerIdle(100);
            ExecuteGameCenterCallbacks();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return Calls().size() >= calls;
    }
    ScriptingArrayPtr Identifiers(std::vector<const char*> ids)
    {
        ScriptingArrayPtr array = NewManagedArray(scripting::StringClass(), sizeof(void*), ids.size());
        for (size_t i = 0; i < ids.size(); ++i)
            ManagedArraySetReference(array, i,
                                     ids[i] != nullptr ? reinterpret_cast<ScriptingObjectPtr>(NewManagedString(ids[i]))
                                                       : nullptr);
        return array;
    }
    ScriptingObjectPtr Callback(const char* label) { return reinterpret_cast<ScriptingObjectPtr>(NewManagedString(label)); }
};

TEST_F(GameCenterTest, WithoutTheKitGameCenterIsAbsentAndRequestsNeverComplete)
{
    EXPECT_FALSE(GetInstance().m_Supported);
    GameCenterAuthenticate();
    EXPECT_EQ(Calls(), std::vector<std::string>{"Authenticate 0 GameCenter is not supported"});
    EXPECT_FALSE(GameCenterGetAuthenticated());
    EXPECT_TRUE(GameCenterInternalUserName().empty());
    EXPECT_TRUE(GameCenterInternalUserID().empty());
    EXPECT_FALSE(GameCenterGetIsUnderage());
    EXPECT_NE(GameCenterGetUserImage(), nullptr);
    EXPECT_EQ(GKScoreClass(), nullptr);
    EXPECT_EQ(GKLeaderboardClass(), nullptr);

    GameCenterLoadFriends(Callback("friends"));
    GameCenterInternalLoadUsers(Identifiers({"G:1"}), Callback("users"));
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
    const PlayerLoopCallback saved = slot;
    RegisterGameCenterPlayerLoopCallback();
    ASSERT_EQ(slot, &ExecuteGameCenterCallbacks);
    slot = saved;

    GameCenterAuthenticate();
    EXPECT_TRUE(Calls().empty()) << "nothing before the delay and the next pass";
    ASSERT_TRUE(PassUntil(1));
    EXPECT_EQ(Calls(), std::vector<std::string>{"Authenticate 1 null"});
    EXPECT_TRUE(GameCenterGetAuthenticated());
    EXPECT_EQ(std::string(GameCenterInternalUserID().c_str()), "G:1000000001");
    EXPECT_EQ(std::string(GameCenterInternalUserName().c_str()), "Local Player");
    ScriptingObjectPtr image = GameCenterGetUserImage();
    EXPECT_NE(image, nullptr);
    EXPECT_EQ(GameCenterGetUserImage(), image) << "the kept image of the authenticated player";

    // Already authenticated: answered at once, the kit asked nothing.
    GameCenterAuthenticate();
    EXPECT_EQ(Calls().back(), "Authenticate 1 null");
    EXPECT_EQ(GetQueuedGameCenterCallCount(), 0u);
}

TEST_F(GameCenterTest, AFailedAuthenticationReportsTheKitsError)
{
    EnableKit(0, false);
    GameCenterAuthenticate();
    ASSERT_TRUE(PassUntil(1));
    EXPECT_EQ(Calls(), std::vector<std::string>{"Authenticate 0 The requested operation has been cancelled."});
    EXPECT_NE(GameCenterGetUserImage(), GameCenterGetUserImage()) << "a new blank image each time";
}

TEST_F(GameCenterTest, UsersLoadClearFirstAndFinishAfterTheLastImage)
{
    EnableKit();
    GameCenterInternalLoadUsers(Identifiers({"G:1", "G:2", nullptr}), Callback("users"));
    ASSERT_TRUE(PassUntil(8));
    const std::vector<std::string> calls = Calls();
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls[0], "ClearUsers 3");
    EXPECT_EQ(calls[1], "SetUser 0 G:1 Player G:1 image");
    EXPECT_EQ(calls[3], "SetUser 2  Player  image") << "a null identifier is the empty text";
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(std::find(calls.begin(), calls.end(), "SetUserImage " + std::to_string(i) + " image"), calls.end());
    EXPECT_EQ(calls.back(), "TriggerUsers users");
    EXPECT_EQ(GetQueuedGameCenterCallCount(), 0u);

    // Nothing to load: the final call at once, no "ClearUsers".
    GameCenterInternalLoadUsers(nullptr, Callback("empty"));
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
    gk::WaitForWorkerIdle(1000);
    for (int pass = 0; pass < 5; ++pass)
        ExecuteGameCenterCallbacks();
    const std::vector<std::string> calls = Calls();
    for (const char* last : {"TriggerUsers first", "TriggerUsers second", "TriggerFriends friends 1", "ClearFriends 0"})
        EXPECT_EQ(std::count(calls.begin(), calls.end(), last), 1) << last;
}

TEST_F(GameCenterTest, QueuedCallsArriveOneAPassInOrder)
{
    QueueGameCenterMethod("ClearFriends", 1);
    QueueGameCenterMethod("ClearFriends", 2);
    QueueGameCenterMethod("AuthenticateCallbackWrapper", 0, "third");
    ExecuteGameCenterCallbacks();
    EXPECT_EQ(Calls(), std::vector<std::string>{"ClearFriends 1"});
    ExecuteGameCenterCallbacks();
    ExecuteGameCenterCallbacks();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ClearFriends 1", "ClearFriends 2", "Authenticate 0 third"}));
    ExecuteGameCenterCallbacks();
    EXPECT_EQ(Calls().size(), 3u) << "an empty queue delivers nothing";
}

TEST_F(GameCenterTest, ADeliveredMethodWaitingForAQueueingKitThreadDoesNotDeadlock)
{
    QueueGameCenterMethod("ClearUsers", 99);
    ExecuteGameCenterCallbacks();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ClearUsers 99", "kit thread finished"}));
    ExecuteGameCenterCallbacks();
    EXPECT_EQ(Calls().back(), "ClearFriends 7") << "the kit thread's call waits for the next pass";
}

TEST_F(GameCenterTest, AQueuedCallbackStaysAliveUntilItsCallRan)
{
    {
        GameCenterCallbackRef held = std::make_shared<GameCenterCallback>(Callback("kept"));
        QueueGameCenterMethod("TriggerUsersCallbackWrapper", held);
    }
    ScriptingCollectGarbage();
    ExecuteGameCenterCallbacks();
    EXPECT_EQ(Calls(), std::vector<std::string>{"TriggerUsers kept"});
}

TEST_F(GameCenterTest, StringArraysBecomeTextsWithNullElementsEmpty)
{
    EXPECT_TRUE(StringArrayToNSArray(nullptr).empty());
    const std::vector<core::string> texts = StringArrayToNSArray(Identifiers({"a", nullptr, "c"}));
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(std::string(texts[0].c_str()), "a");
    EXPECT_TRUE(texts[1].empty());
    EXPECT_EQ(std::string(texts[2].c_str()), "c");
}
} // namespace
} // namespace gamecentertests
