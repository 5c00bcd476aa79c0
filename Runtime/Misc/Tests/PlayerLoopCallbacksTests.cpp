// The player loop with its own callbacks installed, over the engine's real services: the time
// manager on a virtual clock driving "FixedUpdate", the null graphics device, the virtual screen and
// the render-buffer manager; the E slots recorded in call order; frames with rendering on and off;
// presenting; and a loop whose managers and services are all absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "PlatformDependent/Linux/HostScreen.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/CameraIntermediateRenderers.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderTimeValues.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Input/InputEventQueue.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Jobs/BackgroundWorker.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Tests/LogCapture.h"

namespace
{
std::string g_Calls;

void Mark(const char* what)
{
    g_Calls += what;
    g_Calls += ' ';
}

int g_FixedRuns = 0;
void CountFixedUpdate()
{
    ++g_FixedRuns;
}

void RecordE1()
{
    Mark("E1");
}
void RecordE2()
{
    Mark("E2");
}
void RecordE3()
{
    Mark("E3");
}
void RecordE4()
{
    Mark("E4");
}
void RecordE5(int display)
{
    Mark(display == 0 ? "E5(0)" : "E5(?)");
}
void RecordE6(int display)
{
    Mark(display == 0 ? "E6(0)" : "E6(?)");
}
void RecordE14(int display)
{
    Mark(display == 0 ? "E14(0)" : "E14(?)");
}
void RecordE7()
{
    Mark("E7");
}
void RecordE8()
{
    Mark("E8");
}
void RecordE9()
{
    Mark("E9");
}
void RecordE10()
{
    Mark("E10");
}
void RecordE11()
{
    Mark("E11");
}
void RecordE12()
{
    Mark("E12");
}
void RecordE13()
{
    Mark("E13");
}
void RecordE16()
{
    Mark("E16");
}
void RecordE17()
{
    Mark("E17");
}
void RecordE18()
{
    Mark("E18");
}
void RecordAIUpdate()
{
    Mark("AIUpdate");
}

void RecordEverySlotE()
{
    PlayerLoopCallbacks& slots = GetPlayerLoopCallbacks();
    slots.E1 = &RecordE1;
    slots.E2 = &RecordE2;
    slots.E3 = &RecordE3;
    slots.E4 = &RecordE4;
    slots.E5 = &RecordE5;
    slots.E6 = &RecordE6;
    slots.E7 = &RecordE7;
    slots.E8 = &RecordE8;
    slots.E9 = &RecordE9;
    slots.E10 = &RecordE10;
    slots.E11 = &RecordE11;
    slots.E12 = &RecordE12;
    slots.E13 = &RecordE13;
    slots.E14 = &RecordE14;
    slots.E16 = &RecordE16;
    slots.E17 = &RecordE17;
    slots.E18 = &RecordE18;
}

void PresentHook(bool beforePresent)
{
    Mark(beforePresent ? "before" : "after");
}

void ResetLoopState()
{
    FreePlayerLoopTables();
    std::memset(&GetPlayerLoopCallbacks(), 0, sizeof(PlayerLoopCallbacks));
    ResetPlayerLoopFrameState();
    SetPresentNotificationHook(nullptr);
    SetFrameRenderingEnabled(true);
    g_Calls.clear();
    g_Calls.shrink_to_fit();
    g_FixedRuns = 0;
}

// The loop over the engine classes and this host's graphics services, with a time manager in slot 7.
class PlayerLoopCallbacksTest : public ::testing::Test
{
protected:
    ScopedGfxProcessorCount direct{1}; // the null device itself, without a client
    void SetUp() override
    {
        ResetLoopState();
        clock.Install();
        clock.Advance(1000.0);
        ASSERT_TRUE(InitializeEngineClassList());
        ASSERT_TRUE(InitializeGfxDevice());
        ASSERT_TRUE(CreateHostScreen());
        ASSERT_TRUE(InitRenderBufferManager());
        Object* object = ProduceObjectFromType(nullptr, TimeManager::GetClassRuntimeType(), 0, kMemBaseObject,
                                               kCreateObjectDefault);
        ASSERT_NE(object, nullptr);
        time = static_cast<TimeManager*>(object);
        SetManagerInContext(kManagerTimeManager, time);
        GetRenderManager().ResetCounters();
        RegisterPlayerLoopCallbacks();
    }
    void TearDown() override
    {
        ResetLoopState();
        SetVRDevice(nullptr);
        if (time != nullptr)
            DeleteObjectInternal(time);
        ClearManagerContext();
        CleanupEndOfFrameCallbacks();
        CleanupRenderBufferManager();
        DestroyHostScreen();
        DestroyGfxDevice();
        CleanupEngineClassList();
        clock.Uninstall();
    }

    GfxDeviceNull& Device() { return *static_cast<GfxDeviceNull*>(GetGfxDevicePtr()); }

    void Frame(double seconds)
    {
        clock.Advance(seconds);
        PlayerLoop();
    }

    VirtualClock clock;
    TimeManager* time = nullptr;
};

TEST_F(PlayerLoopCallbacksTest, FixedUpdateRunsAsOftenAsTheTimeManagerTakesAStep)
{
    PlayerLoopSlot(PlayerLoopSystem::FixedUpdate_PhysicsFixedUpdate) = &CountFixedUpdate;
    ASSERT_FLOAT_EQ(time->GetFixedDeltaTime(), 0.02f);
    // Settle the clocks after the reset: frames of exactly one fixed step.
    for (int i = 0; i < 5; ++i)
        Frame(0.02);
    const int framesBefore = time->GetFrameCount();

    struct Case
    {
        double seconds; // real time before the frame
        int fixedRuns;  // of "FixedUpdate" in that frame
    };
    // Each frame leaves less than one step behind; every boundary is at least 6 ms away.
    const Case cases[] = {
        {0.004, 0}, // 4 ms behind: no step due
        {0.030, 1}, // 34 ms: one step, 14 ms left
        {0.100, 5}, // 114 ms: five steps
        {0.001, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seconds);
        g_FixedRuns = 0;
        Frame(c.seconds);
        EXPECT_EQ(g_FixedRuns, c.fixedRuns);
        EXPECT_FALSE(time->IsUsingFixedTimeStep()); // the loop ends on the per-frame record
    }
    EXPECT_EQ(time->GetFrameCount(), framesBefore + 4); // "Initialization/PlayerUpdateTime" ran each frame
}

TEST_F(PlayerLoopCallbacksTest, RenderingOffFrameSkipsRenderingPresentAndGatedCallbacks)
{
    struct Case
    {
        const char* what;
        bool rendering;
        bool batch;
        const char* calls;
        uint64_t framesBegun; // also ended and presented
        uint64_t renderedFrames;
        uint64_t batchUpdates;
    };
    const char* const kRendered = "E13 AIUpdate E16 E7 E12 E10 E11 E1 E2 E4 E3 E5(0) E6(0) E14(0) E17 E8 E9 E18 ";
    const Case cases[] = {
        {"rendering on", true, false, kRendered, 1, 1, 0},
        {"rendering off", false, false, "E13 AIUpdate E16 E7 E12 E10 E11 E1 E2 E4 E3 ", 0, 0, 0},
        {"rendering on again", true, false, kRendered, 1, 1, 0},
        // Batch mode renders nothing either, but keeps the batch update and the end-of-frame calls.
        {"batch mode", true, true, "E13 AIUpdate E16 E7 E12 E10 E11 E1 E2 E4 E3 E17 E8 E9 E18 ", 0, 0, 1},
        {"batch mode, rendering off", false, true, "E13 AIUpdate E16 E7 E12 E10 E11 E1 E2 E4 E3 ", 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ResetLoopState();
        RegisterPlayerLoopCallbacks();
        RecordEverySlotE();
        PlayerLoopSlot(PlayerLoopSystem::PreUpdate_AIUpdate) = &RecordAIUpdate;
        const GfxDeviceNullCounters before = Device().GetCounters();
        const RenderManagerCounters renderBefore = GetRenderManager().GetCounters();
        const int timeFrames = time->GetFrameCount();
        const uint64_t bufferFrames = GetRenderBufferManager().GetFrameCount();

        SetFrameRenderingEnabled(c.rendering);
        SetBatchMode(c.batch);
        Frame(0.02);
        SetBatchMode(false);
        EXPECT_EQ(g_Calls, c.calls);
        EXPECT_EQ(Device().GetCounters().framesBegun - before.framesBegun, c.framesBegun);
        EXPECT_EQ(Device().GetCounters().framesEnded - before.framesEnded, c.framesBegun);
        EXPECT_EQ(Device().GetCounters().presents - before.presents, c.framesBegun);
        EXPECT_FALSE(Device().IsInsideFrame());
        EXPECT_EQ(GetRenderManager().GetCounters().framesPrepared - renderBefore.framesPrepared,
                  c.renderedFrames);
        EXPECT_EQ(GetRenderManager().GetCounters().cameraPasses - renderBefore.cameraPasses,
                  c.renderedFrames);
        EXPECT_EQ(GetRenderManager().GetCounters().batchModeUpdates - renderBefore.batchModeUpdates,
                  c.batchUpdates);
        // The systems that do not render run either way.
        EXPECT_EQ(Device().GetCounters().uploadSteps - before.uploadSteps, 1u);
        EXPECT_EQ(time->GetFrameCount(), timeFrames + 1);
        EXPECT_EQ(GetRenderBufferManager().GetFrameCount(), bufferFrames + 1);
        EXPECT_EQ(GetHostScreen().GetCurrentDisplay(), 0);
    }
}

TEST_F(PlayerLoopCallbacksTest, PresentingFollowsTheQueryAndTheFirstPresent)
{
    struct Case
    {
        int query;
        bool firstPending; // before the call
        bool presents;
    };
    const Case cases[] = {
        {1, true, true},   {1, false, true}, {0, true, true},
        {0, false, false}, {2, true, false}, {-1, false, false},
    };
    SetPresentNotificationHook(&PresentHook);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "query " << c.query << (c.firstPending ? ", first" : ""));
        ResetPlayerLoopFrameState();
        if (!c.firstPending)
            PresentFrameIfNeeded(3); // any call ends the first-present state
        ASSERT_EQ(IsFirstPresentPending(), c.firstPending);
        g_Calls.clear();
        const uint64_t presents = Device().GetCounters().presents;
        PresentFrameIfNeeded(c.query);
        EXPECT_EQ(Device().GetCounters().presents - presents, c.presents ? 1u : 0u);
        EXPECT_EQ(g_Calls, c.presents ? "before after " : "");
        EXPECT_EQ(IsPresentPending(), !c.presents);
        EXPECT_FALSE(IsFirstPresentPending());
    }
}

TEST_F(PlayerLoopCallbacksTest, RenderFramePresentsAtOnceOnlyWhenAsked)
{
    const uint64_t presents = Device().GetCounters().presents;
    PresentFrame();
    ASSERT_FALSE(IsPresentPending());
    PlayerRenderFrame(false);
    EXPECT_TRUE(IsPresentPending());
    EXPECT_TRUE(Device().IsInsideFrame());
    EXPECT_EQ(Device().GetCounters().presents, presents + 1);

    PlayerRenderFrame(true); // the open frame is reused, then ended and presented
    EXPECT_FALSE(IsPresentPending());
    EXPECT_FALSE(Device().IsInsideFrame());
    EXPECT_EQ(Device().GetCounters().presents, presents + 2);
    EXPECT_EQ(Device().GetCounters().framesBegun, 1u);
    EXPECT_EQ(GetRenderManager().GetCounters().framesPrepared, 2u);
}

ShaderTimeInputs TimeFromTheTimeManager()
{
    ShaderTimeInputs inputs;
    if (const TimeManager* time = GetTimeManagerPtr())
    {
        inputs.time = time->GetCurTime();
        inputs.timeSinceLevelLoad = time->GetTimeSinceLevelLoad();
        inputs.deltaTime = time->GetDeltaTime();
        inputs.smoothDeltaTime = time->GetSmoothDeltaTime();
    }
    return inputs;
}

// Every rendered frame gives the shaders the frame's time: the device's built-in time vectors and the
// shader time values move with the time manager's clock; a delta of 0 (clocks restarted, before the
// first step) gives the smallest delta and its reciprocal; a frame that renders nothing leaves them.
TEST_F(PlayerLoopCallbacksTest, EachRenderedFrameRefreshesTheTimeValues)
{
    const bool ownsMaps = !AreBuiltinParamNameMapsBuilt();
    BuildBuiltinParamNameMaps();
    SetShaderTimeSource(&TimeFromTheTimeManager);
    auto vector = [&](const char* name)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinVectorParam(name, index)) << name;
        return index >= 0 ? Device().GetBuiltinParamValues().vectors[index] : Vector4f();
    };
    // Clocks restarted while not playing: a delta of 0 until the first step.
    time->ResetTime(false);
    ASSERT_EQ(time->GetDeltaTime(), 0.0f);
    PlayerRenderFrame(true);
    EXPECT_FLOAT_EQ(vector("_Time").y, 0.0f);
    EXPECT_FLOAT_EQ(vector("durez_DeltaTime").x, 0.005f);
    EXPECT_FLOAT_EQ(vector("durez_DeltaTime").y, 200.0f);
    EXPECT_FLOAT_EQ(vector("_LastTime").y, 0.0f);

    Frame(0.02);
    float last = vector("_Time").y;
    EXPECT_FLOAT_EQ(last, float(time->GetTimeSinceLevelLoad()));
    for (double seconds : {0.05, 0.03, 0.04})
    {
        SCOPED_TRACE(seconds);
        Frame(seconds);
        const float t = vector("_Time").y;
        const float dt = time->GetDeltaTime();
        EXPECT_FLOAT_EQ(t, float(time->GetTimeSinceLevelLoad()));
        EXPECT_GT(t, last);
        EXPECT_FLOAT_EQ(vector("_LastTime").y, t - dt);
        EXPECT_FLOAT_EQ(vector("durez_DeltaTime").x, std::clamp(dt, 0.005f, 0.2f));
        EXPECT_FLOAT_EQ(GetShaderTimeValues().time[1], float(time->GetCurTime()));
        last = t;
    }
    SetFrameRenderingEnabled(false);
    Frame(0.05);
    EXPECT_FLOAT_EQ(vector("_Time").y, last);
    SetShaderTimeSource(nullptr);
    if (ownsMaps)
        DestroyBuiltinParamNameMaps();
}

bool MarkDelayedCall(Object*, void* userData)
{
    Mark(static_cast<const char*>(userData));
    return false;
}

// A call of each pass's mode, scheduled with no delay between frames: each runs in its own pass of
// the next frame, in frame order; the end-of-frame pass runs only in a frame that renders, or in a
// batch-mode frame (which renders nothing but still ends).
TEST_F(PlayerLoopCallbacksTest, DelayedCallPassesRunInTheirSystemsAndTheEndOfFramePassOnlyWhenRendering)
{
    Object* object = ProduceObjectFromType(nullptr, DelayedCallManager::GetClassRuntimeType(), 0,
                                           kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(object, nullptr);
    DelayedCallManager* calls = static_cast<DelayedCallManager*>(object);
    SetManagerInContext(kManagerDelayedCallManager, calls);
    for (int i = 0; i < 3; ++i)
        Frame(0.02);

    struct Case
    {
        bool rendering;
        bool batch;
        const char* ran;
        size_t pendingAfter;
    };
    const Case cases[] = {
        {false, false, "startup fixed frame ", 1},
        {true, false, "startup fixed frame end end ", 0}, // the one left from the frame before runs too
        {false, true, "startup fixed frame end ", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rendering ? "rendering on" : (c.batch ? "batch mode" : "rendering off"));
        SetBatchMode(c.batch);
        const char* labels[] = {"end", "frame", "fixed", "startup"};
        const DelayedCallMode modes[] = {DelayedCallMode::kEndOfFrame, DelayedCallMode::kFrameRate,
                                         DelayedCallMode::kFixedStep, DelayedCallMode::kStartup};
        for (int i = 0; i < 4; ++i)
            ASSERT_NE(calls->CallDelayed(&MarkDelayedCall, time, 0.0f, const_cast<char*>(labels[i]), 0.0f,
                                         nullptr, modes[i]),
                      nullptr);
        g_Calls.clear();
        SetFrameRenderingEnabled(c.rendering);
        Frame(0.03); // at least one fixed step is due
        SetBatchMode(false);
        EXPECT_EQ(g_Calls, c.ran);
        EXPECT_EQ(calls->GetPendingCallCount(), c.pendingAfter);
    }
    SetManagerInContext(kManagerDelayedCallManager, nullptr);
    DeleteObjectInternal(calls);
}

// A device that is lost until it has been asked to restore itself `restoresNeeded` times; each
// restore answers `restoreAnswer`.
class LosableDevice final : public GfxDeviceNull
{
public:
    bool IsValidState() override { return restores >= restoresNeeded; }
    bool HandleInvalidState() override
    {
        ++restores;
        return restoreAnswer;
    }

    int restoresNeeded = 0;
    bool restoreAnswer = true;
    int restores = 0;
};

TEST(PlayerRenderFrameDevice, ALostDeviceIsRestoredOrTheFrameIsSkippedWithALogLine)
{
    struct Case
    {
        const char* what;
        int restoresNeeded;
        bool restoreAnswer;
        bool renders;
        int restores;
    };
    const Case cases[] = {
        {"valid", 0, true, true, 0},
        {"restored at once", 1, true, true, 1},
        {"restored at the last attempt", kMaxGfxDeviceRestoreAttempts, true, true,
         kMaxGfxDeviceRestoreAttempts},
        {"restore fails", 1, false, false, 1},
        // Claims to restore but stays lost: asked a bounded number of times, never forever.
        {"stays lost", 1000000, true, false, kMaxGfxDeviceRestoreAttempts},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LosableDevice device;
        device.restoresNeeded = c.restoresNeeded;
        device.restoreAnswer = c.restoreAnswer;
        LogCapture capture;
        EXPECT_EQ(RestoreGfxDeviceForRendering(device), c.renders);
        EXPECT_EQ(device.restores, c.restores);
        const std::vector<CapturedLogEntry> entries = capture.entries();
        ASSERT_EQ(entries.size(), c.renders ? 0u : 1u);
        if (!c.renders)
        {
            EXPECT_EQ(entries[0].message,
                      "Skipped rendering frame because GfxDevice is in invalid state (device lost)");
            EXPECT_EQ(entries[0].type, kLogTypeLog);
            EXPECT_EQ(entries[0].line, 298);
        }
    }
}

TEST(PlayerRenderFrameDevice, SkippedFramesAreCountedUntilOneRenders)
{
    LosableDevice lost;
    lost.restoresNeeded = 1000000;
    lost.restoreAnswer = false;
    LosableDevice valid;
    LogCapture capture;
    ASSERT_TRUE(RestoreGfxDeviceForRendering(valid));
    EXPECT_EQ(GetConsecutiveSkippedRenderFrames(), 0u);
    for (uint32_t i = 1; i <= 3; ++i)
    {
        EXPECT_FALSE(RestoreGfxDeviceForRendering(lost));
        EXPECT_EQ(GetConsecutiveSkippedRenderFrames(), i);
    }
    EXPECT_TRUE(RestoreGfxDeviceForRendering(valid));
    EXPECT_EQ(GetConsecutiveSkippedRenderFrames(), 0u);
}

class RefusingVRDevice final : public IVRDevice
{
public:
    bool AllowPauseChange(PlayerPauseState, PlayerPauseState) override { return true; }
    void OnPauseChanged(bool) override {}
    bool TakesOverFirstScene() const override { return false; }
    void StartFirstScene() override {}
    bool AllowPresent() const override { return allow; }
    bool allow = false;
};

TEST_F(PlayerLoopCallbacksTest, AnXRDeviceThatPresentsItselfKeepsTheFramePending)
{
    RefusingVRDevice vr;
    SetVRDevice(&vr);
    const uint64_t presents = Device().GetCounters().presents;
    Frame(0.02);
    EXPECT_EQ(Device().GetCounters().presents, presents);
    EXPECT_TRUE(IsPresentPending());
    vr.allow = true;
    Frame(0.02);
    EXPECT_EQ(Device().GetCounters().presents, presents + 1);
    EXPECT_FALSE(IsPresentPending());
}

// Every callback installed, and nothing they reach exists: no classes, managers, device, screen or
// render buffers. Frames run without a log line.
TEST(PlayerLoopCallbacksWithoutServices, FramesRunAndSkipEveryAbsentManager)
{
    ResetLoopState();
    ASSERT_EQ(GetTimeManagerPtr(), nullptr);
    ASSERT_EQ(GetDelayedCallManagerPtr(), nullptr);
    ASSERT_FALSE(IsGfxDeviceCreated());
    ASSERT_EQ(GetHostScreenPtr(), nullptr);
    ASSERT_EQ(GetRenderBufferManagerPtr(), nullptr);
    RegisterPlayerLoopCallbacks();
    PlayerLoopSlot(PlayerLoopSystem::PreUpdate_AIUpdate) = &RecordAIUpdate;
    LogCapture capture;
    for (const bool rendering : {true, false, true})
    {
        SetFrameRenderingEnabled(rendering);
        PlayerLoop();
    }
    EXPECT_EQ(g_Calls, "AIUpdate AIUpdate AIUpdate ");
    EXPECT_TRUE(capture.entries().empty()) << capture.entries().front().message;
    EXPECT_TRUE(IsPresentPending()); // nothing was rendered or presented
    PlayerRenderFrame(true);
    EXPECT_TRUE(capture.entries().empty());
    ResetLoopState();
    CleanupEndOfFrameCallbacks();
}
class CountedIntermediateRenderer : public IntermediateRenderer
{
public:
    CountedIntermediateRenderer(int* destroyed) : IntermediateRenderer(kMemRenderer), m_Destroyed(destroyed) {}
    ~CountedIntermediateRenderer() override { ++*m_Destroyed; }

private:
    int* m_Destroyed;
};

// Renderers queued for one frame go at the start of the next: the global list's and every camera's.
TEST(PlayerLoopCallbacksWithoutServices, LastFramesIntermediateRenderersAreDestroyed)
{
    ResetLoopState();
    InitializeRuntimeStatics();
    ASSERT_NE(GetCameraIntermediateRendererMap(), nullptr);
    RegisterPlayerLoopCallbacks();
    int destroyed = 0;
    GetIntermediateRenderers().Add(NEW_WITH_LABEL(CountedIntermediateRenderer, kMemRenderer)(&destroyed), AABB());
    IntermediateRendererList& camera = CameraIntermediateRendererMapGet(*GetCameraIntermediateRendererMap(), 9);
    camera.Add(NEW_WITH_LABEL(CountedIntermediateRenderer, kMemRenderer)(&destroyed), AABB());
    PlayerLoop();
    EXPECT_EQ(destroyed, 2);
    EXPECT_TRUE(GetIntermediateRenderers().empty());
    EXPECT_TRUE(camera.empty());
    GetIntermediateRenderers().FreeStorage();
    ReleaseRuntimeStatics();
    ResetLoopState();
    CleanupEndOfFrameCallbacks();
}

void MarkMainThreadCallback(void* userData)
{
    Mark(static_cast<const char*>(userData));
}

// Completions queued for the main thread run in "EarlyUpdate/ExecuteMainThreadJobs" of the next
// frame, before the systems after it, in queueing order.
TEST(PlayerLoopCallbacksWithJobs, MainThreadCompletionsRunEarlyInTheNextFrame)
{
    ResetLoopState();
    JobSystemCreate();
    RegisterPlayerLoopCallbacks();
    PlayerLoopSlot(PlayerLoopSystem::PreUpdate_AIUpdate) = &RecordAIUpdate;
    QueueMainThreadCallback(GetBackgroundJobQueue(), &MarkMainThreadCallback, const_cast<char*>("first"));
    QueueMainThreadCallback(GetBackgroundJobQueue(), &MarkMainThreadCallback, const_cast<char*>("second"));
    PlayerLoop();
    PlayerLoop();
    EXPECT_EQ(g_Calls, "first second AIUpdate AIUpdate ");
    JobSystemStop();
    JobSystemDestroy();
    ResetLoopState();
    CleanupEndOfFrameCallbacks();
}
InputManager* g_LoopInput = nullptr;
void TurnTextFieldInputOn()
{
    if (g_LoopInput != nullptr)
        g_LoopInput->SetTextFieldInput(true);
}

// The input systems: the frame's presses and queued events end with the frame; a text field that
// takes the keyboard during a frame makes the axes let go of held keys at its end, once.
TEST_F(PlayerLoopCallbacksTest, InputSystemsEndTheFrameAndReleaseKeysWhenATextFieldTakesOver)
{
    constexpr int32_t kSpace = 32;
    Object* object = ProduceObjectFromType(nullptr, InputManager::GetClassRuntimeType(), 0, kMemBaseObject,
                                           kCreateObjectDefault);
    ASSERT_NE(object, nullptr);
    InputManager* input = static_cast<InputManager*>(object);
    SetManagerInContext(kManagerInputManager, input);
    g_LoopInput = input;

    input->SetKeyState(kSpace, true);
    ASSERT_NE(GetInputEventQueue(), nullptr);
    GetInputEventQueue()->QueueEvent(InputEvent());
    Frame(0.02);
    EXPECT_FALSE(input->GetKeyDown(kSpace));
    EXPECT_TRUE(input->GetKey(kSpace));
    EXPECT_EQ(GetInputEventQueue()->GetEventCount(), 0u);

    PlayerLoopSlot(PlayerLoopSystem::Update_DirectorUpdate) = &TurnTextFieldInputOn;
    Frame(0.02);
    EXPECT_FALSE(input->GetKey(kSpace));

    // Already on when the frame began: keys pressed meanwhile stay held.
    input->SetKeyState(kSpace, true);
    Frame(0.02);
    EXPECT_TRUE(input->GetKey(kSpace));

    g_LoopInput = nullptr;
    DeleteObjectInternal(input);
}
} // namespace
