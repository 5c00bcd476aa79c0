#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "PlatformDependent/Linux/HostScreen.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/BatchDeleteObjects.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/IntermediateRenderers.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxDoubleCache.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/EngineSequences.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ModuleCallbacks.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Serialize/LoadingAndIntegration.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/LogCapture.h"
#include "Tests/Scene/SceneStandIns.h"

namespace
{
// Shared log of destroyed probes, disabled scripts and global callbacks, in the order they
// happened. It sits at file level because the callbacks that write it are handed no pointer to the
// test.
std::vector<std::string> gEvents;

// Records, on the main thread, which root's component is told of its destruction.
class SequenceProbe : public Component
{
    DECLARE_OBJECT_CLASS(SequenceProbe, Component)
public:
    SequenceProbe(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    // The owner is still reachable at this point, so its name can be logged; a probe without a
    // game object logs "destroy ?" instead.
    void WillDestroyComponent() override
    {
        GameObject* owner = GetGameObjectPtr();
        gEvents.push_back(std::string("destroy ") + (owner != nullptr ? owner->GetName() : "?"));
    }
};
IMPLEMENT_OBJECT_CLASS(SequenceProbe, 1900, "", kObjectClassNone)

// Whether the service a step stands for is up right now; steps without a separate observable state
// report `fallback`.
bool ServiceIsUp(EngineStep step, bool fallback)
{
    switch (step)
    {
        case EngineStep::JobSystem:
            return GetJobQueue() != nullptr;
        case EngineStep::FileSystem:
            return FileSystemExists();
        case EngineStep::BatchDeleteThread:
            return IsBatchDeleteThreadRunning();
        case EngineStep::EngineClasses:
            return IsEngineClassListInitialized();
        case EngineStep::ReadManager:
            return AsyncReadManagerExists();
        case EngineStep::RenderBuffers:
            return GetRenderBufferManagerPtr() != nullptr;
        case EngineStep::ScreenManager:
            return GetHostScreenPtr() != nullptr;
        case EngineStep::RuntimeInitializeOnLoadHook:
            return IsInitializeOnLoadSceneCallbackRegistered();
        case EngineStep::PreloadManagerCallback:
            return PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_UpdatePreloading) != nullptr;
        // RecordStep passes the reported direction as the fallback, so for these steps serviceUp
        // equals up by construction, and a comparison really checks only the step and its
        // direction.
        default:
            return fallback;
    }
}

// One notification from the step observer. The defaulted equality compares all three fields, so a
// step reported as up while its service is still down makes the comparison of the whole vector
// fail.
struct StepRecord
{
    EngineStep step;
    bool up;
    bool serviceUp; // the service's own state when the observer was told
    bool operator==(const StepRecord&) const = default;
};

// The observer callback; userData is the fixture's steps vector. The service is sampled inside the
// notification, so a JobSystem step going up is recorded with serviceUp true only if the queue
// exists by then, and one going down with false only if the queue is already gone.
void RecordStep(void* userData, EngineStep step, bool up)
{
    static_cast<std::vector<StepRecord>*>(userData)->push_back({step, up, ServiceIsUp(step, up)});
}

int gVersionLines = 0;
int gUnloadTimeLines = 0;
// Console hook that formats the message first and compares the finished text, so the split between
// format string and arguments does not matter. A line has to arrive in one call to be counted, and
// the buffer keeps at most 255 characters of it.
int CountConsoleLines(int severity, const char* format, va_list args)
{
    (void)severity;
    char text[256];
    vsnprintf(text, sizeof(text), format, args);
    const std::string line(text);
    if (line == "Initialize engine version: 2018.2.18f1 (5c1e0a7d93f2)\n")
        ++gVersionLines;
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // prefix test. The prefix and size checks run before size() - 4 is computed, so that the
    // subtraction cannot wrap. A line like "UnloadTime: 1.5 ms\n" is counted.
    if (line.rfind("UnloadTime: ", 0) == 0 && line.size() > 4 &&
        line.compare(line.size() - 4, 4, " ms\n") == 0)
        ++gUnloadTimeLines;
    return 0;
}

// Execution order by instance ID, filled in by the test. A script without an entry has order 0,
// and the look-up uses find so that asking adds no entry.
std::map<int32_t, int32_t> gScriptOrders;
int32_t ScriptOrderOf(Object* script)
{
    auto found = gScriptOrders.find(script->GetInstanceID());
    return found != gScriptOrders.end() ? found->second : 0;
}
// Logs the script's order rather than its instance ID, so a test can write out the expected
// sequence without knowing which IDs were handed out.
void RecordDisable(Object* script)
{
    gEvents.push_back("disable " + std::to_string(ScriptOrderOf(script)));
}

// Fixture that watches the engine's steps and takes the global hooks out again, so that one test's
// observer, forced failure or console hook does not reach the next.
class EngineSequencesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gEvents.clear();
        gVersionLines = 0;
        gUnloadTimeLines = 0;
        // The observer receives the address of this fixture's vector, so it has to be removed
        // before the fixture is destroyed, which TearDown does.
        SetEngineStepObserver(&RecordStep, &steps);
    }
    // The clean-up comes first, while the observer and the hooks still point at live state. The
    // object tables go after it, and only if this fixture made them.
    void TearDown() override
    {
        CleanupEngine();
        SetEngineStepObserver(nullptr, nullptr);
        // Count is not a step, so choosing it as the failing one means that no step fails.
        SetEngineStepFailure(EngineStep::Count);
        SetConsoleHook(nullptr);
        InstallEngineScriptShutdownServices(nullptr);
        if (createdTables)
            DestroyObjectTablesAndTypeRegistry();
        // Swapping with an empty temporary frees the vector's storage as well; clear() would keep
        // the capacity allocated.
        std::vector<std::string>().swap(gEvents);
        gScriptOrders.clear();
    }
    // Test classes join the engine's: registered into tables made here, numbered by the class list.
    void RegisterTestClasses()
    {
        // True only if no tables existed and they were made here, which is what TearDown asks
        // before destroying them. The assertion after it checks existence instead, because tables
        // from before serve just as well.
        createdTables = !AreObjectTablesCreated() && CreateObjectTablesAndTypeRegistry();
        ASSERT_TRUE(AreObjectTablesCreated());
        ASSERT_TRUE(SequenceProbe::RegisterClass("Core"));
        ASSERT_TRUE(RegisterSceneStandInClasses());
    }
    // Makes an active root with the parts asked for. A failed creation comes back as null, which
    // callers check before use. In these tests a root made with hideFlags 4 is left out by
    // CollectRootGameObjects and survives UnloadSceneObjects, while one made with 0 does neither.
    GameObject* MakeRoot(const char* name, uint32_t hideFlags, bool withTransform, bool withProbe)
    {
        GameObject* gameObject =
            withTransform ? CreateGameObjectWithComponentsFlags(name, true, hideFlags, "Transform", nullptr)
                          : CreateGameObjectWithComponentsFlags(name, true, hideFlags, nullptr, nullptr);
        if (gameObject != nullptr && withProbe)
            AddComponentDirect(*gameObject, SequenceProbe::GetClassRuntimeType());
        return gameObject;
    }

    // Grows through the pointer given to the observer; tests clear it between phases to look at
    // one phase alone.
    std::vector<StepRecord> steps;
    bool createdTables = false;
};

// Expects the way up in the order of the EngineStep enumerators and the way down in the order
// written out in downOrder. A step added to the enum is therefore expected on the way up by
// itself, but needs its own place in downOrder.
TEST_F(EngineSequencesTest, ServicesComeUpInOrderAndGoDownInReverse)
{
    // Read before the start-up, because afterwards a file system exists in either case. If there
    // was one already, no FileSystem step is expected in either direction.
    const bool fileSystemBefore = FileSystemExists();
    ASSERT_TRUE(InitializeEngine());
    ASSERT_TRUE(InitializeEngineGraphics());
    std::vector<StepRecord> expected;
    for (size_t i = 0; i < size_t(EngineStep::Count); ++i)
    {
        const EngineStep step = EngineStep(i);
        if (step == EngineStep::FileSystem && fileSystemBefore)
            continue; // a file system made before is used, not owned
        expected.push_back({step, true, true});
    }
    EXPECT_EQ(steps, expected);

    steps.clear();
    // No CleanupEngineGraphics comes before this call, so CleanupEngine has to undo the graphics
    // steps too, such as BuiltinResources, and does so ahead of the services.
    CleanupEngine();
    const EngineStep downOrder[] = {
        EngineStep::PreloadManagerCallback,
        EngineStep::GraphicsCallbacks,
        EngineStep::InternalErrorShader,
        EngineStep::BuiltinResources,
        EngineStep::PlayerLoopCallbacks,
        EngineStep::RuntimeInitializeOnLoadHook,
        EngineStep::ShaderTimeSource,
        EngineStep::EngineClasses,
        EngineStep::RenderBuffers,
        EngineStep::ReadManager,
        EngineStep::ScreenManager,
        EngineStep::BatchDeleteThread,
        EngineStep::JobSystem,
        EngineStep::FileSystem,
        EngineStep::Modules,
        EngineStep::MainThread,
    };
    expected.clear();
    for (EngineStep step : downOrder)
    {
        if (step == EngineStep::FileSystem && fileSystemBefore)
            continue;
        // The last false asks that the service is already gone when its step is reported, not
        // merely about to go.
        expected.push_back({step, false, false});
    }
    EXPECT_EQ(steps, expected);
    EXPECT_FALSE(IsBatchDeleteThreadRunning());
    EXPECT_EQ(GetJobQueue(), nullptr);
    EXPECT_FALSE(AsyncReadManagerExists());
    EXPECT_FALSE(IsEngineClassListInitialized());
    EXPECT_EQ(GetHostScreenPtr(), nullptr);
    EXPECT_EQ(GetRenderBufferManagerPtr(), nullptr);
    EXPECT_FALSE(IsInitializeOnLoadSceneCallbackRegistered());
    EXPECT_EQ(PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_UpdatePreloading), nullptr);
    // The process gets back what it had: a file system from before survives, one made by the
    // start-up is gone.
    EXPECT_EQ(FileSystemExists(), fileSystemBefore);
    EXPECT_FALSE(IsEngineGraphicsInitialized());

    // A second clean-up has nothing left to undo.
    steps.clear();
    CleanupEngine();
    EXPECT_TRUE(steps.empty());
}

namespace
{
// Counts its runs. The queue is given its address, so the object has to live until the task has
// run or the queue is gone.
struct CountingGfxTask final : GfxFrameDeferredTask
{
    void Run() override { ++runs; }
    int runs = 0;
};
} // namespace

// A task queued in one frame waits through that frame's end and runs at the end of the next: runs
// is 0 after the first trigger, 1 after the second, and still 1 after the third because a task is
// queued for one run only. The queue exists between InitializeEngine and CleanupEngine, so
// queueing returns false on either side.
TEST_F(EngineSequencesTest, GraphicsNextFrameTasksRunAtTheEndOfTheFollowingFrame)
{
    CountingGfxTask task;
    EXPECT_FALSE(QueueGfxNextFrameTask(&task)); // no engine, no queue
    ASSERT_TRUE(InitializeEngine());
    ASSERT_TRUE(QueueGfxNextFrameTask(&task));
    TriggerEndOfFrameCallbacks();
    EXPECT_EQ(task.runs, 0);
    TriggerEndOfFrameCallbacks();
    EXPECT_EQ(task.runs, 1);
    TriggerEndOfFrameCallbacks();
    EXPECT_EQ(task.runs, 1);
    CleanupEngine();
    EXPECT_FALSE(QueueGfxNextFrameTask(&task));
}

// Covers ownership: the start-up uses a running service without claiming it. IsEngineStepDone
// tells whether the start-up did the step, not whether the service is up, so it is false here for
// two services that are running. Comparing the queue pointer shows that the queue was not
// replaced.
TEST_F(EngineSequencesTest, ServicesThatWereUpBeforeAreUsedAndLeftRunning)
{
    ASSERT_TRUE(StartBatchDeleteThread());
    JobSystemCreate();
    JobQueue* const queue = GetJobQueue();
    ASSERT_NE(queue, nullptr);
    ASSERT_TRUE(InitializeEngine());
    EXPECT_FALSE(IsEngineStepDone(EngineStep::BatchDeleteThread));
    EXPECT_FALSE(IsEngineStepDone(EngineStep::JobSystem));
    EXPECT_EQ(GetJobQueue(), queue);
    CleanupEngine();
    EXPECT_TRUE(IsBatchDeleteThreadRunning());
    EXPECT_EQ(GetJobQueue(), queue);
    // The clean-up leaves both services alone, in TearDown as well, so the test that started them
    // stops them, the thread before the job system as in the engine's own clean-up.
    StopBatchDeleteThread();
    JobSystemDestroy();
}

// The version line belongs to each graphics start-up that does its work: the count is 0 after a
// refused call, 1 after two calls in a row, and 2 once a clean-up has come between.
TEST_F(EngineSequencesTest, GraphicsInitialisationTwicePrintsTheVersionOnce)
{
    SetConsoleHook(&CountConsoleLines);
    {
        LogCapture capture;
        // Without InitializeEngine the call has to refuse, log the reason once and print no
        // version.
        EXPECT_FALSE(InitializeEngineGraphics());
        EXPECT_EQ(capture.Count("needs a completed InitializeEngine"), 1u);
    }
    EXPECT_EQ(gVersionLines, 0);
    ASSERT_TRUE(InitializeEngine());
    // Drops the records of the engine start-up, so the loop below sees only what the two graphics
    // calls reported.
    steps.clear();
    EXPECT_TRUE(InitializeEngineGraphics());
    EXPECT_TRUE(InitializeEngineGraphics());
    EXPECT_EQ(gVersionLines, 1);
    EXPECT_TRUE(IsEngineGraphicsInitialized());
    // Counts one step of the graphics start-up; a second report would mean that the repeated call
    // did the work again.
    size_t builtinUps = 0;
    for (const StepRecord& record : steps)
        builtinUps += record.step == EngineStep::BuiltinResources && record.up ? 1 : 0;
    EXPECT_EQ(builtinUps, 1u);
    // The graphics start-up made the built-in textures.
    ASSERT_NE(GetWhiteTexture(), nullptr);
    EXPECT_STREQ(GetWhiteTexture()->GetName(), "DurezWhite");

    // The pair may run again while the engine stays up.
    EXPECT_TRUE(CleanupEngineGraphics());
    EXPECT_FALSE(IsEngineGraphicsInitialized());
    EXPECT_FALSE(IsEngineStepDone(EngineStep::BuiltinResources));
    // Cleaning up graphics that are already down counts as success, not as an error.
    EXPECT_TRUE(CleanupEngineGraphics());
    EXPECT_TRUE(InitializeEngineGraphics());
    EXPECT_EQ(gVersionLines, 2);
}

// Reports its own deletion through an int that belongs to the caller and must outlive it. An empty
// renderer list alone would not show that the renderers were deleted; the count does.
class CountedRenderer : public IntermediateRenderer
{
public:
    explicit CountedRenderer(int* destroyed) : IntermediateRenderer(kMemRenderer), m_Destroyed(destroyed) {}
    ~CountedRenderer() override { ++*m_Destroyed; }

private:
    int* m_Destroyed;
};

// The graphics start-up makes the static layouts' declarations with the device and fills the
// intermediate-renderer release and the shader warm-up arrays, each once however often it runs.
TEST_F(EngineSequencesTest, GraphicsStartUpMakesStaticDeclarationsAndFillsItsArraysOnce)
{
    // Starts with a null declaration, so a non-null one later can only come from the graphics
    // start-up. The layout is a local, so it is unregistered before the test ends.
    StaticVertexLayout layout{0x3u, nullptr};
    ASSERT_TRUE(RegisterStaticVertexLayout(&layout));
    ASSERT_TRUE(InitializeEngine());
    // A reference, as for warmUp below, so later counts show the array as it is then and not as it
    // was here.
    CallbackArray& release = GlobalCallbacksGet()[kGlobalCallbackGraphicsReleaseIntermediate];
    CallbackArray& warmUp = GlobalCallbacksGet()[kGlobalCallbackGraphicsWarmupShaders];

    // Without a device there is nothing to make the declarations with; nothing is logged.
    {
        LogCapture capture;
        ASSERT_TRUE(InitializeEngineGraphics());
        EXPECT_EQ(capture.Count("no graphics device"), 0u);
    }
    EXPECT_EQ(layout.declaration, nullptr);
    // Baseline for the later start-ups: the entry stays in the array through a graphics clean-up,
    // so each new start-up must find it there and not add another.
    const size_t releaseEntries = release.Count();
    ASSERT_GE(releaseEntries, 1u);
    int destroyed = 0;
    // Once added, the renderer is the list's to delete. The test never deletes it, and the release
    // callback below is what raises destroyed to 1.
    ASSERT_TRUE(
        GetIntermediateRenderers().Add(NEW_WITH_LABEL(CountedRenderer, kMemRenderer)(&destroyed), AABB()));
    release.InvokeAll();
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(GetIntermediateRenderers().empty());
    GetIntermediateRenderers().FreeStorage();
    // Graphics have to go down before the device is made; otherwise the next
    // InitializeEngineGraphics would find itself already done and make no declaration.
    ASSERT_TRUE(CleanupEngineGraphics());

    // With a device and graphics settings.
    ASSERT_TRUE(InitializeGfxDevice());
    Object* settings = ProduceObjectFromType(nullptr, GraphicsSettings::GetClassRuntimeType(), 0,
                                             kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(settings, nullptr);
    // The settings are put in place before the start-ups below, whose warm-up entry is then
    // counted.
    SetManagerInContext(kManagerGraphicsSettings, settings);
    const size_t warmUpEntries = warmUp.Count();
    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE(InitializeEngineGraphics()) << round;
        EXPECT_NE(layout.declaration, nullptr) << round;
        EXPECT_EQ(release.Count(), releaseEntries) << round;
        // Together with the next check this allows at most one new entry and demands at least one
        // in all. With warmUpEntries 0 the count must be 1; with 2 it may be 2 or 3. Both rounds
        // use the same baseline, so adding an entry in each round would fail.
        EXPECT_LE(warmUp.Count(), warmUpEntries + 1) << round;
        EXPECT_GE(warmUp.Count(), std::max<size_t>(warmUpEntries, 1)) << round;
        ASSERT_TRUE(CleanupEngineGraphics()) << round;
        // Back to null after the clean-up, so the non-null declaration in the second round has
        // been made anew.
        EXPECT_EQ(layout.declaration, nullptr) << round;
    }
    const size_t afterFirstStartUp = warmUp.Count();
    ASSERT_TRUE(InitializeEngineGraphics());
    // By now the entry is present, so the comparison can be exact.
    EXPECT_EQ(warmUp.Count(), afterFirstStartUp);
    warmUp.InvokeAll(); // an empty preload list warms nothing and fails nothing
    // Runs while the device still exists, because the declarations made with it are released here.
    // The device and the registration of the layout go afterwards.
    CleanupEngine();
    DestroyGfxDevice();
    UnregisterStaticVertexLayout(&layout);
}

// For each chosen step a forced failure must stop the start-up right there, leaving done exactly
// the steps with a lower enum value. With JobSystem failing, Modules is done and JobSystem is not.
// The comparison rests on the enumerators being in start-up order.
TEST_F(EngineSequencesTest, AFailedStepLeavesOnlyTheEarlierStepsToUndo)
{
    const EngineStep failing[] = {EngineStep::JobSystem,     EngineStep::BatchDeleteThread,
                                  EngineStep::EngineClasses, EngineStep::ReadManager,
                                  EngineStep::ScreenManager, EngineStep::PlayerLoopCallbacks};
    for (EngineStep failStep : failing)
    {
        SCOPED_TRACE(EngineStepName(failStep));
        SetEngineStepFailure(failStep);
        {
            LogCapture capture;
            EXPECT_FALSE(InitializeEngine());
            EXPECT_EQ(capture.Count("Engine start-up failed at step"), 1u);
        }
        for (size_t i = 0; i < size_t(EngineStep::Count); ++i)
        {
            const EngineStep step = EngineStep(i);
            if (step == EngineStep::FileSystem)
                continue; // owned only when the process had none
            EXPECT_EQ(IsEngineStepDone(step), step < failStep) << EngineStepName(step);
        }
        // A start-up that stopped halfway does not count as completed, so the graphics start-up
        // refuses.
        EXPECT_FALSE(InitializeEngineGraphics());
        // The failed InitializeEngine undoes nothing itself; the earlier steps stay done until
        // this call. It also gives the next round of the loop a clean start.
        CleanupEngine();
        for (size_t i = 0; i < size_t(EngineStep::Count); ++i)
            EXPECT_FALSE(IsEngineStepDone(EngineStep(i))) << EngineStepName(EngineStep(i));
        EXPECT_FALSE(IsBatchDeleteThreadRunning());
        EXPECT_EQ(GetJobQueue(), nullptr);
        EXPECT_FALSE(AsyncReadManagerExists());
        EXPECT_FALSE(IsEngineClassListInitialized());
        EXPECT_EQ(GetHostScreenPtr(), nullptr);
        EXPECT_EQ(GetRenderBufferManagerPtr(), nullptr);
    }
    // After the failures a full start-up still works.
    SetEngineStepFailure(EngineStep::Count);
    // Both stay up at the end of the test, and TearDown takes them down.
    EXPECT_TRUE(InitializeEngine());
    EXPECT_TRUE(InitializeEngineGraphics());
}

namespace
{
// A module that notes, in its start-up and shut-down callbacks, whether the job system was up.
struct ModuleProbe
{
    std::vector<std::string> calls;
};

// Looks at the job queue inside the callback, so the recorded text shows where the module's start
// lies relative to the services.
void ProbeStartup(void* userData)
{
    static_cast<ModuleProbe*>(userData)->calls.push_back(GetJobQueue() != nullptr ? "start, jobs up"
                                                                                  : "start, jobs down");
}

void ProbeShutdown(void* userData)
{
    static_cast<ModuleProbe*>(userData)->calls.push_back(GetJobQueue() != nullptr ? "stop, jobs up"
                                                                                  : "stop, jobs down");
}
} // namespace

// Modules are first up and last down, so both callbacks find no job queue. The probe is passed by
// address and is called again during the clean-up, so it has to live past CleanupEngine.
TEST_F(EngineSequencesTest, ModulesStartBeforeTheServicesAndStopAfterThemOnce)
{
    ModuleProbe probe;
    ASSERT_TRUE(RegisterModule(&probe, ProbeStartup, nullptr, ProbeShutdown));
    ASSERT_TRUE(InitializeEngine());
    EXPECT_TRUE(IsEngineStepDone(EngineStep::Modules));
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"start, jobs down"}));

    CleanupEngine();
    EXPECT_FALSE(IsEngineStepDone(EngineStep::Modules));
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"start, jobs down", "stop, jobs down"}));
    // The record went with the clean-up: a new one holds none of the old callbacks.
    ModuleCallbacks* fresh = GetModuleCallbacks();
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->initialized);
    EXPECT_EQ(fresh->shutdown.Count(), 0u);
    EXPECT_EQ(fresh->modules.size(), 0u);

    // The record is now the fresh, uninitialised one, so this clean-up must call nothing and the
    // count stays at 2.
    CleanupEngine();
    EXPECT_EQ(probe.calls.size(), 2u);
}

// JobSystem comes after Modules, so the module has been started when the start-up fails. The
// failure itself does not stop it: calls holds only the start until CleanupEngine adds the stop,
// once.
TEST_F(EngineSequencesTest, AStartUpFailingAfterTheModulesStillStopsThem)
{
    ModuleProbe probe;
    ASSERT_TRUE(RegisterModule(&probe, ProbeStartup, nullptr, ProbeShutdown));
    SetEngineStepFailure(EngineStep::JobSystem);
    {
        LogCapture capture;
        EXPECT_FALSE(InitializeEngine());
    }
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"start, jobs down"}));
    CleanupEngine();
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"start, jobs down", "stop, jobs down"}));
}

// With nothing started, no step is reported, and the graphics clean-up returns true. TearDown
// relies on this whenever a test has already cleaned up by itself.
TEST_F(EngineSequencesTest, CleanupWithoutStartUpDoesNothing)
{
    CleanupEngine();
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(CleanupEngineGraphics());
}

// Pins the order inside CleanupAllObjects: plain roots, then the kept root with a transform, then
// the callback after the non-managers, and only after that the kept root without a transform.
TEST_F(EngineSequencesTest, KeptRootGoesInTheSecondRootPass)
{
    RegisterTestClasses();
    ASSERT_TRUE(InitializeEngine());
    // Made last, the kept root has the lowest instance ID, so a single pass in ID order would take it first.
    GameObject* plain = MakeRoot("Plain", 0, true, true);
    // The two roots without a transform carry no probe either, so they leave no "destroy" line and
    // are followed by instance ID instead.
    GameObject* bare = MakeRoot("Bare", 0, false, false);
    GameObject* keptBare = MakeRoot("KeptBare", 4, false, false);
    GameObject* kept = MakeRoot("Kept", 4, true, true);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(bare, nullptr);
    ASSERT_NE(keptBare, nullptr);
    ASSERT_NE(kept, nullptr);
    // Guards the premise of the test: were the kept root's ID higher, a single pass in ID order
    // would give the expected sequence as well.
    ASSERT_LT(kept->GetInstanceID(), plain->GetInstanceID());
    // Copied now, because the object pointers are no longer valid once CleanupAllObjects has run.
    const int32_t bareID = bare->GetInstanceID();
    const int32_t keptBareID = keptBare->GetInstanceID();

    // The callbacks are lambdas without captures, which can reach a static but not a local. It is
    // assigned separately because a static's initialiser runs once, while a repeated test gets a
    // new ID.
    static int32_t sKeptBareID;
    sKeptBareID = keptBareID;
    // Before the plain objects go, the kept root without transform still lives; after, it is gone too.
    CallbackFunction beforeAll = [] { gEvents.push_back("before all"); };
    CallbackFunction afterPlain = []
    {
        gEvents.push_back(InstanceIDMapFind(sKeptBareID) != nullptr ? "after plain: kept bare alive"
                                                                    : "after plain: kept bare gone");
    };
    CallbackFunction afterAll = []
    { gEvents.push_back("after all " + std::to_string(GetLiveObjectCount())); };
    GlobalCallbacksGet()[kGlobalCallbackBeforeCleanupAllObjects].RegisterWith(beforeAll);
    GlobalCallbacksGet()[kGlobalCallbackAfterNonManagersDestroyed].RegisterWith(afterPlain);
    GlobalCallbacksGet()[kGlobalCallbackAfterAllObjectsDestroyed].RegisterWith(afterAll);
    CleanupAllObjects();
    // Left registered, these functions would go on writing to gEvents in the clean-ups of later
    // tests.
    GlobalCallbacksGet()[kGlobalCallbackBeforeCleanupAllObjects].UnregisterWith(beforeAll);
    GlobalCallbacksGet()[kGlobalCallbackAfterNonManagersDestroyed].UnregisterWith(afterPlain);
    GlobalCallbacksGet()[kGlobalCallbackAfterAllObjectsDestroyed].UnregisterWith(afterAll);

    EXPECT_EQ(gEvents, (std::vector<std::string>{"before all", "destroy Plain", "destroy Kept",
                                                 "after plain: kept bare alive", "after all 0"}));
    EXPECT_EQ(InstanceIDMapFind(bareID), nullptr);
    EXPECT_EQ(InstanceIDMapFind(keptBareID), nullptr);
}

// The persistent manager's locks come before the object table's: a look-up through the loading code
// takes the table under them, and the clean-up's deletion of a persistent object tells the manager
// without holding the table. (Under ThreadSanitizer the two orders would be reported as a
// lock-order inversion.) The object goes, and the manager no longer maps its file entry to it.
TEST_F(EngineSequencesTest, CleanupForgetsPersistentObjectsWithoutHoldingTheObjectTable)
{
    RegisterTestClasses();
    ASSERT_TRUE(InitializeEngine());
    InitPersistentManager();
    PersistentManager& pm = GetPersistentManager();
    const char kPath[] = "library/persistent-probe.assets";
    // Reserves the ID under which the manager knows this file entry. Producing the object with
    // that same ID is what ties the two together.
    const int32_t id = pm.GetInstanceIDFromPathAndPathID(kPath, 7);
    ASSERT_GT(id, 0);
    Object* object = ProduceObjectFromType(nullptr, SequenceProbe::GetClassRuntimeType(), id, kMemBaseObject,
                                           kCreateObjectDefault);
    ASSERT_NE(object, nullptr);
    SetObjectPersistent(object, true);
    // The object is already in memory, so the look-up must return this pointer and not produce a
    // second object.
    EXPECT_EQ(FindOrProduceObject(pm, id, PersistentLockFlags::kLockNone), object);

    CleanupAllObjects();
    EXPECT_EQ(InstanceIDMapFind(id), nullptr);
    EXPECT_EQ(GetLiveObjectCount(), 0u);
    // A manager that still held the old mapping would answer with the same ID; a different one
    // shows that the entry was forgotten.
    EXPECT_NE(pm.GetInstanceIDFromPathAndPathID(kPath, 7), id) << "the deleted object's entry was excluded";
    CleanupPersistentManager();
}

// Scripts are made with orders 10, -5 and 0 and must be disabled as -5, 0, 10, a sequence that
// neither the order of creation nor its reverse would give.
TEST_F(EngineSequencesTest, UnregisteredScriptsAreDisabledInExecutionOrder)
{
    RegisterTestClasses();
    ASSERT_TRUE(InitializeEngine());
    const int32_t orders[] = {10, -5, 0};
    for (int32_t order : orders)
    {
        Object* script = ProduceObjectFromType(nullptr, MonoBehaviour::GetClassRuntimeType(), 0,
                                               kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(script, nullptr);
        gScriptOrders[script->GetInstanceID()] = order;
    }
    // Static, so the table stays valid until TearDown installs null, after the test body has
    // ended.
    static const EngineScriptShutdownServices services{&ScriptOrderOf, &RecordDisable};
    InstallEngineScriptShutdownServices(&services);
    CleanupAllObjects();
    EXPECT_EQ(gEvents, (std::vector<std::string>{"disable -5", "disable 0", "disable 10"}));
    EXPECT_EQ(GetLiveObjectCount(), 0u);
}

// Covers scene unloading in contrast to CleanupAllObjects: the kept root is neither collected nor
// destroyed, and the unload function is called once.
TEST_F(EngineSequencesTest, UnloadSceneObjectsKeepsPersistentAndKeptObjects)
{
    RegisterTestClasses();
    ASSERT_TRUE(InitializeEngine());
    GameObject* scene = MakeRoot("Scene", 0, true, true);
    GameObject* kept = MakeRoot("Kept", 4, true, true);
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(kept, nullptr);
    const int32_t keptID = kept->GetInstanceID();
    dynamic_array<int32_t> roots(kMemTempAlloc);
    CollectRootGameObjects(roots);
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0], scene->GetInstanceID());

    SetConsoleHook(&CountConsoleLines);
    static int sUnloads;
    // Reset on each run, since a static keeps its value when the test is repeated in one process.
    sUnloads = 0;
    SetEngineUnloadScenesFunction([] { ++sUnloads; });
    UnloadSceneObjects();
    // Taken out before the second unload, which therefore also covers running without such a
    // function.
    SetEngineUnloadScenesFunction(nullptr);
    EXPECT_EQ(sUnloads, 1);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"destroy Scene"}));
    EXPECT_NE(InstanceIDMapFind(keptID), nullptr);
    EXPECT_EQ(gUnloadTimeLines, 1);

    // Nothing left to unload: the timing line still comes.
    UnloadSceneObjects();
    EXPECT_EQ(gEvents.size(), 1u);
    EXPECT_EQ(gUnloadTimeLines, 2);
}

// Counts the invalidations and still hands each one on, so it otherwise behaves as the null
// device.
class InvalidationCountingDevice : public GfxDeviceNull
{
public:
    void InvalidateState() override
    {
        ++invalidations;
        GfxDeviceNull::InvalidateState();
    }
    int invalidations = 0;
};

// After a scene load the device forgets its cached state; without a device the step is skipped.
TEST_F(EngineSequencesTest, CleanupAfterSceneLoadInvalidatesTheDevicesCachedState)
{
    // A device left from elsewhere would keep the next call from covering the case without one.
    ASSERT_FALSE(IsGfxDeviceCreated());
    CleanupAfterSceneLoad();
    InvalidationCountingDevice device;
    // Each clean-up must add exactly one to this reading: before + 1, then before + 2.
    const int before = device.invalidations;
    SetGfxDevice(&device);
    CleanupAfterSceneLoad();
    EXPECT_EQ(device.invalidations, before + 1);
    CleanupAfterSceneLoad();
    EXPECT_EQ(device.invalidations, before + 2);
    // The device is a local, so the global pointer is cleared before it goes out of scope and
    // before TearDown cleans up.
    SetGfxDevice(nullptr);
}

// The after-load clean-up asks the managed runtime for a full collection.
TEST_F(EngineSequencesTest, CleanupAfterSceneLoadCollectsManagedGarbage)
{
    // The exact count below needs a collection that runs when asked for, so the test is skipped
    // where collection is off or cannot stop other threads.
    if (!scripting::CollectionEnabled() || !scripting::CollectionStopsOtherThreads())
        GTEST_SKIP() << "this build collects only on request with one thread attached";
    // The thread has to be attached to the managed runtime before it asks for a collection; it may
    // already be.
    if (!ScriptingThreadIsAttached())
    {
        ASSERT_NE(ScriptingThreadAttach(ScriptingGetDomain()), nullptr);
    }
    const size_t before = scripting::CollectionCount();
    CleanupAfterSceneLoad();
    EXPECT_EQ(scripting::CollectionCount(), before + 1);
}
} // namespace
