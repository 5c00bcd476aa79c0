// Performance reporting: the state on a clock, target frame rate and record queue the test owns
// (frames measured only while active, the target-rate event once, the statistics in every
// renderingInfo event and their reset, scene-load times, the start-up event, the remote switch and
// the feature state), and the manager over the engine's lists (the hooks, the session notice, the
// player-loop slot and their removal).

#include "Modules/DurezAnalytics/Public/PerformanceReportingManager.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>
#include <utility>
#include <vector>

#include "Modules/DurezAnalytics/CoreStats/ConfigCallbackHub.h"
#include "Modules/DurezAnalytics/CoreStats/DurezConnectService.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Tests/TemporaryDirectory.h"

using namespace RazezAraruz::Analytics;

namespace
{
struct Record
{
    std::string type;
    std::vector<std::string> members; // of "msg", in order
    rapidjson::Document document;
};

// The engine's pieces as the test sets them; records are kept as their sent text.
struct FakeEngine
{
    double now = 0.0;
    int32_t target = 60;
    int32_t drawCalls = 0;
    bool settings = true;
    ConfigCallbackHub* hub = nullptr;
    std::vector<std::string> texts;
    std::vector<std::pair<std::string, bool>> services;

    PerformanceReportingEnvironment Environment()
    {
        PerformanceReportingEnvironment environment;
        environment.clock = [this] { return now; };
        environment.targetFrameRate = [this] { return target; };
        environment.deviceCounts = [this](int32_t& draws, int32_t& batches)
        {
            draws = drawCalls;
            batches = drawCalls / 2;
        };
        environment.settingsEnabled = [this] { return settings; };
        environment.makeRecord = [this](RazezAraruz::CloudWebService::CloudServiceEvent& event,
                                        const char* service, int32_t version)
        {
            event.SetTimestamp(1000);
            core::string text;
            RazezAraruz::CloudWebService::SerializeEvent(event, text, uint32_t(version), service);
            texts.emplace_back(text.c_str());
            return true;
        };
        environment.setServiceEnabled = [this](const char* name, bool on)
        { services.emplace_back(name, on); };
        environment.acquireHub = [this]() -> ConfigCallbackHub*
        {
            if (hub != nullptr)
                hub->AddRef();
            return hub;
        };
        return environment;
    }
    Record At(size_t index) const
    {
        Record record;
        if (index >= texts.size())
            return record;
        record.document.Parse(texts[index].c_str());
        if (!record.document.IsObject() || !record.document.HasMember("type"))
            return record;
        record.type = record.document["type"].GetString();
        const rapidjson::Value& msg = record.document["msg"];
        for (auto member = msg.MemberBegin(); member != msg.MemberEnd(); ++member)
            record.members.emplace_back(member->name.GetString());
        return record;
    }
    // Frames of dt seconds through the state.
    void Frames(PerformanceReportingState& state, int count, double dt)
    {
        for (int i = 0; i < count; ++i)
        {
            now += dt;
            state.UpdateFrame();
        }
    }
};

const std::vector<std::string> kStatsMembers = {"target_frame_rate",
                                                "total_frames",
                                                "total_long_frames",
                                                "frames_since_reset",
                                                "long_frames_since_reset",
                                                "time_since_reset_dtms",
                                                "mean_dtms",
                                                "min_dtms",
                                                "max_dtms",
                                                "variance_dtms",
                                                "draw_calls",
                                                "batches",
                                                "frame_count_by_second"};

std::vector<std::string> Joined(std::vector<std::string> head, const std::vector<std::string>& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

std::string Histogram(const Record& record)
{
    std::string text;
    const rapidjson::Value& buckets = record.document["msg"]["frame_count_by_second"];
    for (auto member = buckets.MemberBegin(); member != buckets.MemberEnd(); ++member)
        text += std::string(member->name.GetString()) + "=" + std::to_string(member->value.GetInt()) + " ";
    return text;
}

void SendScene(PerformanceReportingState& state, const char* scene)
{
    RenderingInfoEvent2 event;
    event.AddText("ctx_name", "unload_scene");
    event.AddText("ctx_scene", scene);
    state.SendWithStats(event);
}

TEST(PerformanceReportingStateTest, FramesAreMeasuredOnlyWhileRunningAndAPauseIsNotAFrame)
{
    FakeEngine engine;
    PerformanceReportingState state(engine.Environment());
    engine.Frames(state, 3, 0.016);
    EXPECT_EQ(state.GetFrameStats().totalFrames, 0) << "not started";
    state.Start();
    ASSERT_TRUE(state.IsActive());
    engine.Frames(state, 1, 0.016);
    engine.Frames(state, 1, 0.017);
    EXPECT_EQ(state.GetFrameStats().totalFrames, 2);
    EXPECT_EQ(state.GetFrameStats().totalLongFrames, 1) << "17 ms at 60 Hz is long, 16 ms is not";
    state.Stop();
    engine.now += 100.0; // a long pause
    engine.Frames(state, 2, 0.016);
    EXPECT_EQ(state.GetFrameStats().totalFrames, 2) << "stopped: nothing measured, nothing reset";
    state.Start();
    engine.Frames(state, 1, 0.010);
    EXPECT_EQ(state.GetFrameStats().totalFrames, 3);
    EXPECT_FLOAT_EQ(state.GetFrameStats().maximum, 0.017f) << "the pause was not counted as a frame";
    engine.target = -1;
    engine.texts.clear();
    engine.Frames(state, 1, 0.5);
    EXPECT_EQ(state.GetFrameStats().totalLongFrames, 1) << "no frame is long at a target of -1";
}

TEST(PerformanceReportingStateTest, ATargetRateChangeSendsOneEventBeforeTheNextFrameIsMeasured)
{
    FakeEngine engine;
    engine.target = 30;
    PerformanceReportingState state(engine.Environment());
    state.Start();
    engine.Frames(state, 2, 0.02);
    engine.target = 60;
    engine.Frames(state, 3, 0.02);
    ASSERT_EQ(engine.texts.size(), 1u);
    const Record record = engine.At(0);
    EXPECT_EQ(record.type, "perf.renderingInfo.v3");
    EXPECT_EQ(record.members, Joined({"ctx_name", "ctx_prev_frame_rate"}, Joined(kStatsMembers, {"ts"})));
    const rapidjson::Value& msg = record.document["msg"];
    EXPECT_STREQ(msg["ctx_name"].GetString(), "changed_target_frame_rate");
    EXPECT_EQ(msg["ctx_prev_frame_rate"].GetInt(), 30);
    EXPECT_EQ(msg["target_frame_rate"].GetInt(), 60);
    EXPECT_EQ(msg["frames_since_reset"].GetInt(), 2) << "sent before the frame of the change is measured";
    EXPECT_EQ(msg["total_frames"].GetInt(), 2);
    EXPECT_EQ(state.GetFrameStats().framesSinceReset, 3) << "the statistics restarted after the event";
    EXPECT_EQ(state.GetFrameStats().totalFrames, 5);
}

TEST(PerformanceReportingStateTest, EventsCarryTheStatisticsAndResetThem)
{
    FakeEngine engine;
    PerformanceReportingState state(engine.Environment());
    state.Start();
    // Two windows of 60 frames and one of 58: three seconds counted under "60".
    for (int frames : {60, 60, 58})
        engine.Frames(state, frames, 1.0 / frames + 1e-5);
    SendScene(state, "Level");
    ASSERT_EQ(engine.texts.size(), 1u);
    Record record = engine.At(0);
    EXPECT_EQ(record.members, Joined({"ctx_name", "ctx_scene"}, Joined(kStatsMembers, {"ts"})));
    EXPECT_STREQ(record.document["msg"]["ctx_scene"].GetString(), "Level");
    EXPECT_EQ(Histogram(record), "60=3 ");
    EXPECT_EQ(record.document["msg"]["frames_since_reset"].GetInt(), 178);
    SendScene(state, "Level");
    record = engine.At(1);
    EXPECT_EQ(Histogram(record), "") << "the counts start again from zero";
    const rapidjson::Value& msg = record.document["msg"];
    EXPECT_EQ(msg["frames_since_reset"].GetInt(), 0);
    EXPECT_EQ(msg["min_dtms"].GetInt(), 0) << "no frame since the reset: 0, not the sentinels";
    EXPECT_EQ(msg["max_dtms"].GetInt(), 0);
    EXPECT_EQ(msg["total_frames"].GetInt(), 178) << "the totals are kept";
}

TEST(PerformanceReportingStateTest, SceneLoadTimesNeedABuildIndexAndAreWholeMicroseconds)
{
    FakeEngine engine;
    PerformanceReportingState state(engine.Environment());
    state.SendSceneLoadTime(0, 0.1f, 0.2f, 0.3f, 0.6f, "Menu");
    EXPECT_TRUE(engine.texts.empty()) << "not active: dropped";
    state.Start();
    state.SendSceneLoadTime(-1, 0.1f, 0.2f, 0.3f, 0.6f, "Loose");
    EXPECT_TRUE(engine.texts.empty()) << "build index -1: no event";
    state.SendSceneLoadTime(1, 0.25f, 0.0f, 0.5f, 1.5f, "Level");
    ASSERT_EQ(engine.texts.size(), 1u);
    const Record record = engine.At(0);
    EXPECT_EQ(record.type, "perf.sceneLoadingTime.v1");
    EXPECT_EQ(record.members,
              (std::vector<std::string>{"ts", "scene_name", "scene_index", "background_time",
                                        "integrate_time", "ts_integrate_time", "total_time"}));
    const rapidjson::Value& msg = record.document["msg"];
    EXPECT_STREQ(msg["scene_name"].GetString(), "Level");
    EXPECT_EQ(msg["scene_index"].GetInt(), 1);
    EXPECT_EQ(msg["background_time"].GetUint64(), 250000u);
    EXPECT_EQ(msg["integrate_time"].GetUint64(), 0u);
    EXPECT_EQ(msg["ts_integrate_time"].GetUint64(), 500000u);
    EXPECT_EQ(msg["total_time"].GetUint64(), 1500000u);
}

TEST(PerformanceReportingStateTest, TheRemoteSwitchStopsMeasuringAndSendingAtOnceAndKeepsTheSubscription)
{
    FakeEngine engine;
    engine.hub = ConfigCallbackHub::Create();
    {
        PerformanceReportingState state(engine.Environment());
        state.Start();
        ASSERT_TRUE(state.HoldsHub());
        engine.Frames(state, 2, 0.016);
        struct Case
        {
            const char* document;
            bool active;
        };
        // A document without "performance" or "enabled", or a non-object section, keeps the switch.
        const Case cases[] = {
            {"{\"performance\":{\"enabled\":false}}", false},
            {"{\"connect\":{}}", false},
            {"{\"performance\":{}}", false},
            {"{\"performance\":{\"enabled\":\"true\"}}", true},
            {"{\"performance\":{\"enabled\":0}}", false},
            {"{\"performance\":[true]}", false},
            {"{\"performance\":{\"enabled\":7}}", true},
            {"{\"performance\":{\"enabled\":\"yes\"}}", false},
            {"{\"performance\":{\"enabled\":true}}", true},
        };
        for (const Case& c : cases)
        {
            engine.hub->DispatchConfigText(c.document, true, true, 200);
            EXPECT_EQ(state.IsActive(), c.active) << c.document;
            const int32_t before = state.GetFrameStats().totalFrames;
            engine.Frames(state, 1, 0.016);
            SendScene(state, "S");
            EXPECT_EQ(state.GetFrameStats().totalFrames, before + (c.active ? 1 : 0)) << c.document;
            EXPECT_TRUE(state.IsRunning()) << "the subscriptions stay";
            EXPECT_TRUE(state.HoldsHub());
        }
        EXPECT_EQ(engine.texts.size(), 3u) << "one event per case with the switch on";
        state.Stop();
        EXPECT_FALSE(state.HoldsHub());
    }
    EXPECT_EQ(engine.hub->GetReferenceCount(), 1) << "the hold was released";
    engine.hub->Release();
}

TEST(PerformanceReportingStateTest, TheFeatureStateFollowsTheSettingsAndTheSwitch)
{
    FakeEngine engine;
    engine.settings = false;
    {
        PerformanceReportingState state(engine.Environment());
        state.Start();
        EXPECT_FALSE(state.IsRunning()) << "the settings have neither analytics nor performance reporting on";
        engine.settings = true;
        state.Start();
        EXPECT_TRUE(state.IsRunning());
    }
    const std::vector<std::pair<std::string, bool>> expected = {
        {"performance", false}, {"performance", false}, {"performance", true}};
    EXPECT_EQ(engine.services, expected) << "published at construction and at each start";
}

// ---- the manager over the engine's lists ----

class PerformanceReportingManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The session tracker keeps its id in the preferences.
        ASSERT_FALSE(folders.Path().empty());
        folders.UseAsUserFolders();
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(RegisterGameManagerClasses());
        ASSERT_TRUE(PerformanceReportingManager::RegisterPerformanceReportingManagerClass());
        InitializeAllRuntimeTypes();
        CreateConnectService();
        GetConnectService()->SetClock([this] { return clockMs; });
        PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_PerformanceAnalyticsUpdate) = nullptr;
        Object* object = ProduceObjectFromType(nullptr, PerformanceReportingManager::GetClassRuntimeType(), 0,
                                               kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(object, nullptr);
        manager = static_cast<PerformanceReportingManager*>(object);
        manager->ReplaceEnvironment(engine.Environment());
        SetManagerInContext(kManagerPerformanceReportingManager, manager);
    }
    void TearDown() override
    {
        ClearManagerContext();
        if (manager != nullptr)
            DeleteObjectInternal(manager);
        DestroyConnectService();
        DestroyObjectTablesAndTypeRegistry();
    }
    void Frames(int count, double dt)
    {
        for (int i = 0; i < count; ++i)
        {
            engine.now += dt;
            PlayerLoopCallback slot =
                PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_PerformanceAnalyticsUpdate);
            if (slot != nullptr)
                slot();
        }
    }
    void Awake(int32_t handle, int32_t mode)
    {
        AwakeFromLoadQueue queue(kMemTempAlloc);
        GlobalCallbacksGet()[kGlobalCallbackDidAwakeScene]
            .InvokeAllWith<int32_t, AwakeFromLoadQueue&, int32_t>(handle, queue, mode);
    }
    std::vector<std::string> Types() const
    {
        std::vector<std::string> types;
        for (size_t i = 0; i < engine.texts.size(); ++i)
        {
            const Record record = engine.At(i);
            std::string line = record.type;
            if (record.document.IsObject() && record.document["msg"].HasMember("ctx_name"))
                line += std::string(" ") + record.document["msg"]["ctx_name"].GetString();
            types.push_back(line);
        }
        return types;
    }

    TemporaryDirectory folders;
    FakeEngine engine;
    uint64_t clockMs = 5000;
    PerformanceReportingManager* manager = nullptr;
};

TEST_F(PerformanceReportingManagerTest, TheSessionStartsReportingAndTheHooksSendTheirEvents)
{
    ASSERT_EQ(GetPerformanceReportingManager(), manager);
    EXPECT_EQ(PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_PerformanceAnalyticsUpdate),
              &PerformanceAnalyticsUpdate);
    GlobalCallbacks& callbacks = GlobalCallbacksGet();
    engine.now = 1.5;
    callbacks[kGlobalCallbackGraphicsInitialized].InvokeAll();
    engine.now = 1.75;
    callbacks[kGlobalCallbackAssembliesLoaded].InvokeAll();
    engine.now = 2.25;
    callbacks[kGlobalCallbackBeforeFirstSceneLoad].InvokeAll();
    callbacks[kGlobalCallbackSplashState].InvokeAllWith<int32_t>(4); // ignored
    engine.now = 2.5;
    callbacks[kGlobalCallbackSceneLoaded].InvokeAll();
    Frames(3, 0.016);
    EXPECT_EQ(manager->GetState().GetFrameStats().totalFrames, 0) << "no session yet";

    GetConnectService()->SetSessionState(kSessionStarted);
    ASSERT_TRUE(manager->GetState().IsRunning());
    engine.now = 3.0;
    Awake(0, 2);
    Frames(4, 0.016);
    Awake(0, 0); // the start-up event is not sent again
    DurezScene* level = NEW_WITH_LABEL(DurezScene, kMemTempAlloc)(kMemTempAlloc, 12,
                                                                  "Assets/Scenes/Level.durez", "", GUID(), 1);
    callbacks[kGlobalCallbackActiveSceneChanged].InvokeAllWith<DurezScene*, DurezScene*>(nullptr, level);
    callbacks[kGlobalCallbackScenesMerged].InvokeAllWith<DurezScene*, DurezScene*>(level, nullptr);
    callbacks[kGlobalCallbackSceneUnloaded].InvokeAllWith<int32_t>(12);
    level->Release();
    callbacks[kGlobalCallbackSceneLoadTimings]
        .InvokeAllWith<int32_t, float, float, float, float, const char*>(1, 100.0f, 20.0f, 5.0f, 125.0f,
                                                                         "Level");

    EXPECT_EQ(Types(), (std::vector<std::string>{
                           "perf.startupTime.v1", "perf.renderingInfo.v3 scene_loaded_after_awake",
                           "perf.renderingInfo.v3 scene_loaded_after_awake",
                           "perf.renderingInfo.v3 change_active_scene", "perf.renderingInfo.v3 merge_scenes",
                           "perf.renderingInfo.v3 unload_scene", "perf.sceneLoadingTime.v1"}));
    const Record startup = engine.At(0);
    EXPECT_EQ(startup.members, (std::vector<std::string>{"ts", "gfx_done", "assemblies_done", "first_scene",
                                                         "scene_init", "scene_done"}))
        << "no splash members, no milestones that never fired";
    EXPECT_EQ(startup.document["msg"]["gfx_done"].GetUint64(), 1500000u);
    EXPECT_EQ(startup.document["msg"]["assemblies_done"].GetUint64(), 1750000u);
    EXPECT_EQ(startup.document["msg"]["first_scene"].GetUint64(), 2250000u);
    EXPECT_EQ(startup.document["msg"]["scene_done"].GetUint64(), 3000000u);
    const Record first = engine.At(1);
    EXPECT_STREQ(first.document["msg"]["ctx_mode"].GetString(), "scene_load_first_scene");
    EXPECT_STREQ(first.document["msg"]["ctx_scene"].GetString(), "null")
        << "no scene manager resolves the handle";
    const Record second = engine.At(2);
    EXPECT_STREQ(second.document["msg"]["ctx_mode"].GetString(), "scene_load");
    EXPECT_EQ(second.document["msg"]["frames_since_reset"].GetInt(), 4);
    const Record changed = engine.At(3);
    EXPECT_STREQ(changed.document["msg"]["ctx_prev_scene"].GetString(), "null");
    EXPECT_STREQ(changed.document["msg"]["ctx_new_scene"].GetString(), "Level");
    const Record merged = engine.At(4);
    EXPECT_EQ(merged.members,
              Joined({"ctx_name", "ctx_scene1", "ctx_scene2"}, Joined(kStatsMembers, {"ts"})));
    EXPECT_STREQ(merged.document["msg"]["ctx_scene1"].GetString(), "Level");
    EXPECT_STREQ(merged.document["msg"]["ctx_scene2"].GetString(), "null");
    EXPECT_EQ(engine.At(6).document["msg"]["total_time"].GetUint64(), 125000u);

    // A pause changes nothing; a stop stops measuring and unsubscribes the load timings.
    GetConnectService()->SetSessionState(kSessionPaused);
    EXPECT_TRUE(manager->GetState().IsRunning());
    GetConnectService()->SetSessionState(kSessionStopped);
    EXPECT_FALSE(manager->GetState().IsRunning());
    const size_t sent = engine.texts.size();
    callbacks[kGlobalCallbackSceneLoadTimings]
        .InvokeAllWith<int32_t, float, float, float, float, const char*>(2, 1.0f, 1.0f, 1.0f, 3.0f, "Other");
    callbacks[kGlobalCallbackSceneUnloaded].InvokeAllWith<int32_t>(12);
    EXPECT_EQ(engine.texts.size(), sent) << "inactive: dropped, nothing queued for later";
}

TEST_F(PerformanceReportingManagerTest, AStartupWhileInactiveIsNeverSentAndTheSplashStatesAreKept)
{
    GlobalCallbacks& callbacks = GlobalCallbacksGet();
    for (int32_t state : {1, 2, 3})
    {
        engine.now = 0.5 * state;
        callbacks[kGlobalCallbackSplashState].InvokeAllWith<int32_t>(state);
    }
    EXPECT_EQ(manager->GetStartupTimes().values[PerformanceStartupTimes::kSplashBegin], 500000u);
    EXPECT_EQ(manager->GetStartupTimes().values[PerformanceStartupTimes::kSplashFadingOut], 1000000u);
    EXPECT_EQ(manager->GetStartupTimes().values[PerformanceStartupTimes::kSplashDone], 1500000u);
    Awake(0, 2); // no session: not active
    EXPECT_TRUE(manager->IsStartupEventSent());
    GetConnectService()->SetSessionState(kSessionStarted);
    Awake(0, 1);
    EXPECT_EQ(Types(), (std::vector<std::string>{"perf.renderingInfo.v3 scene_loaded_after_awake"}));
    EXPECT_STREQ(engine.At(0).document["msg"]["ctx_mode"].GetString(), "scene_load_additive");
}

TEST_F(PerformanceReportingManagerTest, DestructionRemovesEveryHookAndTheSlot)
{
    GetConnectService()->SetSessionState(kSessionStarted);
    ASSERT_TRUE(manager->GetState().IsRunning());
    ClearManagerContext();
    DeleteObjectInternal(manager);
    manager = nullptr;
    EXPECT_EQ(PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_PerformanceAnalyticsUpdate), nullptr);
    // The lists no longer reach the freed manager (the sanitizers would report it).
    GlobalCallbacks& callbacks = GlobalCallbacksGet();
    callbacks[kGlobalCallbackGraphicsInitialized].InvokeAll();
    callbacks[kGlobalCallbackAssembliesLoaded].InvokeAll();
    callbacks[kGlobalCallbackDomainLoaded].InvokeAll();
    callbacks[kGlobalCallbackSplashState].InvokeAllWith<int32_t>(1);
    callbacks[kGlobalCallbackSceneUnloaded].InvokeAllWith<int32_t>(3);
    callbacks[kGlobalCallbackSceneLoadTimings]
        .InvokeAllWith<int32_t, float, float, float, float, const char*>(1, 1.0f, 1.0f, 1.0f, 3.0f, "Level");
    Awake(0, 0);
    GetConnectService()->SetSessionState(kSessionStopped);
    EXPECT_TRUE(engine.texts.empty());
}

TEST(SceneLoadModeTextTest, NamesTheSixModes)
{
    const char* const expected[] = {
        "scene_load",        "scene_load_additive",        "scene_load_first_scene",
        "scene_open_editor", "scene_open_editor_playmode", "scene_open_additive_editor"};
    for (int32_t mode = 0; mode < 6; ++mode)
        EXPECT_STREQ(SceneLoadModeText(mode), expected[mode]);
    EXPECT_STREQ(SceneLoadModeText(6), "");
    EXPECT_STREQ(SceneLoadModeText(-1), "");
}
} // namespace
