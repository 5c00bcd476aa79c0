// The first scripted scene end to end, over data the data builder wrote: the player starts in this
// process as the host starts it, reads the scene through the persistent manager on its loading
// thread, and runs frames of the real player loop on an injected clock, with a full collection after
// every frame (the torture run adds one on every 50th managed allocation). Each row is one data
// folder: with type trees, without, and with the script class changed since the data was written.
//
// What a row shows: the script behaviour was produced on the loading thread with its managed
// instance made before its fields were read; the fields hold the file's values, not the
// constructor's; the callbacks come in the engine's order (Awake and OnEnable at activation, Start
// with the lap coroutine's first step before the first Update, then per frame the fixed steps that
// fell due, Update and LateUpdate); the position follows speed × the summed frame deltas; the laps
// follow the 0.5 s waits; the wrapper, the native object and the coroutine's enumerator stay bound
// through the collections; and destroying the object unbinds the wrapper and ends its callbacks.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Managed/Samples/Samples.h"
#include "Player/ScriptedSceneTests/ScriptedSceneData.h"
#include "Player/ScriptedSceneTests/ScriptedSceneEnvironment.h"
#include "Player/ScriptedSceneTests/ScriptedSceneFixtures.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Serialize/ProducedScriptSetup.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace scriptedscene
{
namespace
{
// A power of two, so the clock's sums are exact: 16 frames make one lap's wait.
constexpr double kFrameSeconds = 1.0 / 32.0;
constexpr int kFramesAfterActivation = 100;
constexpr int kFramesAfterDestroy = 8;
constexpr char kLinePrefix[] = "LapRunner 'Runner' ";

// ---- The loading thread's production, recorded ----

struct ProductionRecord
{
    std::atomic<int> produced{0};
    std::atomic<int> offMainThread{0};
    std::atomic<int> withInstance{0};
};
ProductionRecord g_Production;
ProducedScriptSetupFunction g_EngineSetup = nullptr;

void RecordingSetup(Object& behaviour, int32_t scriptInstanceID, Object* script)
{
    g_EngineSetup(behaviour, scriptInstanceID, script);
    g_Production.produced.fetch_add(1);
    if (!IsMainThread())
        g_Production.offMainThread.fetch_add(1);
    if (behaviour.IsScriptedBehaviour() && static_cast<MonoBehaviour&>(behaviour).GetInstance() != nullptr)
        g_Production.withInstance.fetch_add(1);
}

// Wraps the engine's production step for the scope's length.
class ProductionRecorder
{
public:
    ProductionRecorder()
    {
        g_Production.produced = 0;
        g_Production.offMainThread = 0;
        g_Production.withInstance = 0;
        g_EngineSetup = GetProducedScriptSetup();
        if (g_EngineSetup != nullptr)
            InstallProducedScriptSetup(&RecordingSetup);
    }
    ~ProductionRecorder()
    {
        if (GetProducedScriptSetup() == &RecordingSetup)
            InstallProducedScriptSetup(g_EngineSetup);
        g_EngineSetup = nullptr;
    }
    ProductionRecorder(const ProductionRecorder&) = delete;
    ProductionRecorder& operator=(const ProductionRecorder&) = delete;
    bool Installed() const { return g_EngineSetup != nullptr; }
};

// ---- What the frames did ----

struct FrameRecord
{
    size_t firstLine = 0; // index into the script's lines
    size_t endLine = 0;
    int fixedSteps = 0;  // the time manager's fixed steps of the frame
    float deltaTime = 0; // the frame's Time.deltaTime
    double time = 0;     // game time after the frame
    int32_t updates = 0; // the script's counters after the frame
    int32_t lateUpdates = 0;
    int32_t fixedUpdates = 0;
    int32_t lapCount = 0;
};

std::vector<std::string> ScriptLines(const LogCapture& capture)
{
    std::vector<std::string> lines;
    for (const CapturedLogEntry& entry : capture.entries())
        if (entry.message.rfind(kLinePrefix, 0) == 0)
            lines.push_back(entry.message.substr(sizeof(kLinePrefix) - 1));
    return lines;
}

std::string Line(const char* format, int32_t number)
{
    char text[256];
    std::snprintf(text, sizeof(text), format, kRunnerLabel, number);
    return std::string(text).substr(sizeof(kLinePrefix) - 1);
}

// The lines of one frame without the lap lines and the position text of Update.
std::vector<std::string> CallbackLines(const std::vector<std::string>& lines, const FrameRecord& frame)
{
    std::vector<std::string> out;
    for (size_t i = frame.firstLine; i < frame.endLine; ++i)
    {
        const std::string& line = lines[i];
        if (line.rfind("lap ", 0) == 0)
            continue;
        const size_t position = line.find(" position (");
        out.push_back(position == std::string::npos ? line : line.substr(0, position));
    }
    return out;
}

// What the frame's callbacks log, from the counters before and after it.
std::vector<std::string> ExpectedCallbackLines(const FrameRecord& before, const FrameRecord& after)
{
    std::vector<std::string> out;
    for (int32_t n = before.fixedUpdates + 1; n <= after.fixedUpdates; ++n)
        if (Samples::ShouldLogCall(n))
            out.push_back(Line(Samples::kFixedUpdateFormat, n));
    for (int32_t n = before.updates + 1; n <= after.updates; ++n)
        if (Samples::ShouldLogCall(n))
        {
            const std::string update = Line(Samples::kUpdateFormat, n);
            out.push_back(update.substr(0, update.find(" position (")));
        }
    for (int32_t n = before.lateUpdates + 1; n <= after.lateUpdates; ++n)
        if (Samples::ShouldLogCall(n))
            out.push_back(Line(Samples::kLateUpdateFormat, n));
    return out;
}

std::string Utf8(scripting::String* text)
{
    return scripting::StringToUtf8(text);
}

// Warnings and errors about the script or its data: none is expected in any row.
std::vector<std::string> ScriptProblems(const LogCapture& capture)
{
    std::vector<std::string> problems;
    for (const CapturedLogEntry& entry : capture.entries())
    {
        if (entry.type == kLogTypeLog)
            continue;
        for (const char* topic : {"LapRunner", "Runner", "script", "Script", "corrupted", "out of bounds"})
            if (entry.message.find(topic) != std::string::npos)
            {
                problems.push_back(entry.message);
                break;
            }
    }
    return problems;
}

// Addresses kept where the collector does not take them for references.
constexpr uintptr_t kHideMask = 0x5a5a5a5a5a5a5a5aull;
uintptr_t Hide(const void* pointer)
{
    return reinterpret_cast<uintptr_t>(pointer) ^ kHideMask;
}

ScriptingObjectPtr EnumeratorOf(MonoBehaviour& behaviour)
{
    Coroutine* coroutine = behaviour.GetActiveCoroutines().Front();
    return coroutine != nullptr ? GetGCHandleTarget(coroutine->m_Enumerator) : nullptr;
}

// The field checks read the instance out of line, so no reference to it stays in the test's frame
// (the collector scans stacks conservatively, and the destroy check wants the wrapper unreachable).
[[gnu::noinline]] void ExpectStoredFields(MonoBehaviour& behaviour, SceneData data)
{
    auto* script = static_cast<Samples::LapRunner*>(behaviour.GetInstance());
    ASSERT_NE(script, nullptr);
    const char* expectedNamespace =
        data == SceneData::kChangedClass ? kChangedNamespace : Samples::kSamplesNamespace;
    ScriptingClassPtr klass = scripting::ObjectGetClass(script);
    EXPECT_STREQ(scripting::ClassGetNamespace(klass), expectedNamespace);
    EXPECT_STREQ(scripting::ClassGetName(klass), Samples::kLapRunnerClassName);
    EXPECT_FLOAT_EQ(script->speed, kRunnerSpeed);
    EXPECT_EQ(script->lapCount, kRunnerLapCount);
    EXPECT_FLOAT_EQ(script->offset.x, kRunnerOffset[0]);
    EXPECT_FLOAT_EQ(script->offset.y, kRunnerOffset[1]);
    EXPECT_FLOAT_EQ(script->offset.z, kRunnerOffset[2]);
    EXPECT_EQ(Utf8(script->label), kRunnerLabel);
    ASSERT_NE(script->checkpoints, nullptr);
    ASSERT_EQ(scripting::ArrayLength(script->checkpoints), kRunnerCheckpoints.size());
    for (size_t i = 0; i < kRunnerCheckpoints.size(); ++i)
    {
        EXPECT_EQ(scripting::ArrayData<int32_t>(script->checkpoints)[i], kRunnerCheckpoints[i]) << i;
    }
    if (data == SceneData::kChangedClass)
    {
        EXPECT_FLOAT_EQ(static_cast<ChangedLapRunner*>(script)->addedSinceWritten, kChangedAddedFieldValue)
            << "a field the file does not hold keeps the constructor's value";
    }
}

[[gnu::noinline]] void SnapshotFrame(MonoBehaviour& behaviour, const TimeManager& time, FrameRecord& frame)
{
    auto* live = static_cast<Samples::LapRunner*>(behaviour.GetInstance());
    frame.updates = live->m_UpdateCount;
    frame.lateUpdates = live->m_LateUpdateCount;
    frame.fixedUpdates = live->m_FixedUpdateCount;
    frame.lapCount = live->lapCount;
    frame.time = time.GetCurTime();
    frame.deltaTime = time.GetDeltaTime();
}

[[gnu::noinline]] uintptr_t HiddenInstance(MonoBehaviour& behaviour)
{
    return Hide(behaviour.GetInstance());
}

// "" while the behaviour's record holds the same wrapper, the wrapper's m_CachedPtr is the behaviour
// and the coroutine holds the same enumerator.
[[gnu::noinline]] std::string BindingProblem(MonoBehaviour& behaviour, uintptr_t wrapper,
                                             uintptr_t enumerator)
{
    auto* live = static_cast<RazezAraruz::Object*>(behaviour.GetInstance());
    if (Hide(live) != wrapper)
        return "the behaviour's record holds another wrapper";
    if (live->m_CachedPtr != static_cast<void*>(&behaviour))
        return "m_CachedPtr is not the behaviour";
    if (Hide(EnumeratorOf(behaviour)) != enumerator)
        return "the coroutine does not hold its enumerator";
    return "";
}

// Zeroes the stack below the caller's frame, so a collection called next finds only what is really
// referenced. Left out of AddressSanitizer's instrumentation: the red zones it puts around the array
// would leave the few hundred bytes right below the caller as they were, and the collection's own
// frames, whose unwritten slots it scans, lie exactly there.
[[gnu::noinline]] __attribute__((no_sanitize("address"))) void ClearStack()
{
    volatile char area[1024 * 1024];
    for (size_t i = 0; i < sizeof(area); ++i)
        area[i] = 0;
}

void RunFramesWithCollections(ScriptedPlayer& player, int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        player.Frame(kFrameSeconds);
        scripting::CollectGarbage();
    }
}

// A weak record of the behaviour's wrapper, then the object destroyed. Kept out of line so no
// reference to the wrapper stays in the caller's frame.
[[gnu::noinline]] void WeakRecordThenDestroy(GameObject& runner, MonoBehaviour& behaviour,
                                             ScriptingGCHandle& weak, bool& cachedPtrCleared)
{
    auto* instance = static_cast<RazezAraruz::Object*>(behaviour.GetInstance());
    ScriptingGCHandle strong;
    AcquireStrongGCHandle(strong, instance);
    AcquireWeakGCHandle(weak, instance);
    DestroyObjectImmediately(&runner);
    cachedPtrCleared = static_cast<RazezAraruz::Object*>(GetGCHandleTarget(strong))->m_CachedPtr == nullptr;
    FreeGCHandle(strong);
}

Transform* TransformOf(GameObject& gameObject)
{
    for (const ComponentPair& pair : gameObject.GetComponentList())
        if (pair.component != nullptr && pair.component->Is<Transform>())
            return static_cast<Transform*>(pair.component);
    return nullptr;
}

class ScriptedScene : public ::testing::TestWithParam<SceneData>
{
};

TEST_P(ScriptedScene, RunsTheScriptFromTheFileThroughThePlayerLoop)
{
    ASSERT_EQ(SceneDataError(), "");
    // The first player run of a test in this process grows state the engine keeps for the process
    // (a repeated run in the same process changes nothing); every other label is compared.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    const SceneData data = GetParam();
    LogCapture capture;
    ScriptedPlayer player;
    ASSERT_EQ(player.Start(SceneDataFolder(data)), "");
    ProductionRecorder recorder;
    ASSERT_TRUE(recorder.Installed()) << "script behaviours have a production step";

    // The load: on the player's loading thread, the instance made before the fields were read.
    player.RunFramesUntil(
        kFrameSeconds, [] { return FindRoot(kRunnerName) != nullptr; }, [] { scripting::CollectGarbage(); });
    GameObject* runner = FindRoot(kRunnerName);
    ASSERT_NE(runner, nullptr) << "the scene was not active after " << player.FramesRun() << " frames";
    EXPECT_EQ(g_Production.produced.load(), 1);
    EXPECT_EQ(g_Production.offMainThread.load(), 1) << "produced on the loading thread";
    EXPECT_EQ(g_Production.withInstance.load(), 1) << "the instance exists before the fields are read";
    MonoBehaviour* behaviour = FindScriptBehaviour(*runner);
    ASSERT_NE(behaviour, nullptr);
    ASSERT_NE(HiddenInstance(*behaviour), Hide(nullptr));

    // The file's values (a lap count the coroutine has not moved yet: the first lap is 0.5 s away).
    const std::vector<std::string> activation = ScriptLines(capture);
    ASSERT_GE(activation.size(), 3u);
    EXPECT_EQ(activation[0], Line(Samples::kAwakeFormat, 0));
    EXPECT_EQ(activation[1], Line(Samples::kOnEnableFormat, 0));
    EXPECT_EQ(activation[2], Line(Samples::kStartFormat, 0));
    ExpectStoredFields(*behaviour, data);

    // Start ran the coroutine's first step: it waits for its first lap.
    const uintptr_t wrapper = HiddenInstance(*behaviour);
    const uintptr_t enumerator = Hide(EnumeratorOf(*behaviour));
    ASSERT_NE(enumerator, Hide(nullptr));

    const TimeManager& time = GetTimeManager();
    auto Snapshot = [&](FrameRecord& frame) { SnapshotFrame(*behaviour, time, frame); };
    // The activation frame: its counters and the lines after Awake, OnEnable and Start.
    FrameRecord activated;
    activated.firstLine = 3;
    activated.endLine = activation.size();
    Snapshot(activated);
    FrameRecord none;
    EXPECT_EQ(CallbackLines(activation, activated), ExpectedCallbackLines(none, activated));
    const double lapsFrom = activated.time;
    double elapsed = activated.updates == 1 ? activated.deltaTime : 0.0;
    EXPECT_LE(activated.updates, 1);

    std::vector<FrameRecord> run;
    run.push_back(activated);
    for (int i = 0; i < kFramesAfterActivation; ++i)
    {
        FrameRecord frame;
        frame.firstLine = ScriptLines(capture).size();
        const double fixedBefore = time.GetFixedTime();
        player.Frame(kFrameSeconds);
        frame.fixedSteps =
            static_cast<int>(std::lround((time.GetFixedTime() - fixedBefore) / time.GetFixedDeltaTime()));
        scripting::CollectGarbage();
        Snapshot(frame);
        frame.endLine = ScriptLines(capture).size();
        run.push_back(frame);

        // The bindings hold through the collection.
        ASSERT_EQ(BindingProblem(*behaviour, wrapper, enumerator), "") << "frame " << i;
    }

    const std::vector<std::string> lines = ScriptLines(capture);
    for (size_t i = 1; i < run.size(); ++i)
    {
        const FrameRecord& before = run[i - 1];
        const FrameRecord& frame = run[i];
        EXPECT_EQ(frame.updates, before.updates + 1) << "frame " << i;
        EXPECT_EQ(frame.lateUpdates, before.lateUpdates + 1) << "frame " << i;
        EXPECT_EQ(frame.fixedUpdates - before.fixedUpdates, frame.fixedSteps)
            << "one FixedUpdate per fixed step, frame " << i;
        EXPECT_EQ(CallbackLines(lines, frame), ExpectedCallbackLines(before, frame)) << "frame " << i;
        elapsed += frame.deltaTime;
        // A lap takes its 0.5 s wait plus at most the frame in which the wait ended.
        const double waited = frame.time - lapsFrom;
        const int laps = frame.lapCount - kRunnerLapCount;
        EXPECT_LE(laps, static_cast<int>(std::floor(waited / Samples::kLapSeconds + 1e-9))) << "frame " << i;
        EXPECT_GE(laps, static_cast<int>(std::floor(waited / (Samples::kLapSeconds + kFrameSeconds))))
            << "frame " << i;
    }
    const FrameRecord& last = run.back();
    EXPECT_GT(last.fixedUpdates, 0);
    EXPECT_GE(last.lapCount - kRunnerLapCount, 5);

    // The laps logged, in order, from the stored count on.
    std::vector<std::string> laps;
    for (const std::string& line : lines)
        if (line.rfind("lap ", 0) == 0)
            laps.push_back(line);
    ASSERT_EQ(laps.size(), static_cast<size_t>(last.lapCount - kRunnerLapCount));
    for (size_t i = 0; i < laps.size(); ++i)
        EXPECT_EQ(laps[i], Line(Samples::kLapFormat, kRunnerLapCount + 1 + static_cast<int32_t>(i)));

    // The position: the stored one moved along x by speed × the frames' deltas.
    Transform* transform = TransformOf(*runner);
    ASSERT_NE(transform, nullptr);
    const Vector3f position = transform->GetPosition();
    EXPECT_NEAR(position.x, kRunnerPosition[0] + kRunnerSpeed * elapsed, 1e-4);
    EXPECT_FLOAT_EQ(position.y, kRunnerPosition[1]);
    EXPECT_FLOAT_EQ(position.z, kRunnerPosition[2]);

    // Destroyed: the wrapper is unbound and no callback runs any more.
    ScriptingGCHandle weak;
    bool cleared = false;
    WeakRecordThenDestroy(*runner, *behaviour, weak, cleared);
    EXPECT_TRUE(cleared) << "destroying the object clears m_CachedPtr";
    const size_t linesAtDestroy = ScriptLines(capture).size();
    RunFramesWithCollections(player, kFramesAfterDestroy);
    FreeGCHandle(weak);
    EXPECT_EQ(ScriptLines(capture).size(), linesAtDestroy) << "no callbacks after the destroy";
    EXPECT_EQ(FindRoot(kRunnerName), nullptr);
    player.Stop();
    EXPECT_EQ(ScriptProblems(capture), std::vector<std::string>());
}

// Once destroyed and no longer referred to, the wrapper of the behaviour read on the loading thread
// is reclaimed. The loading thread made that wrapper and then went to sleep waiting for work; while it
// was attached, the collector's scan of it took a vector register still holding the wrapper's address
// for a reference. It now leaves the collector while it waits.
TEST_P(ScriptedScene, TheDestroyedWrapperIsReclaimed)
{
    ASSERT_EQ(SceneDataError(), "");
    // As in the test above: the first player run in this process grows state kept for the process.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    ScriptedPlayer player;
    ASSERT_EQ(player.Start(SceneDataFolder(GetParam())), "");
    // Frames with a collection each, as the load above.
    player.RunFramesUntil(
        kFrameSeconds, [] { return FindRoot(kRunnerName) != nullptr; }, [] { scripting::CollectGarbage(); });
    GameObject* runner = FindRoot(kRunnerName);
    ASSERT_NE(runner, nullptr) << "the scene was not active after " << player.FramesRun() << " frames";
    MonoBehaviour* behaviour = FindScriptBehaviour(*runner);
    ASSERT_NE(behaviour, nullptr);
    RunFramesWithCollections(player, kFramesAfterDestroy);
    ScriptingGCHandle weak;
    bool cleared = false;
    WeakRecordThenDestroy(*runner, *behaviour, weak, cleared);
    EXPECT_TRUE(cleared);
    RunFramesWithCollections(player, kFramesAfterDestroy);
    ClearStack();
    scripting::CollectGarbage();
    EXPECT_EQ(GetGCHandleTarget(weak), nullptr) << "the old wrapper was reclaimed";
    FreeGCHandle(weak);
    player.Stop();
}

INSTANTIATE_TEST_SUITE_P(Data, ScriptedScene,
                         ::testing::Values(SceneData::kTypeTrees, SceneData::kNoTypeTrees,
                                           SceneData::kChangedClass),
                         [](const ::testing::TestParamInfo<SceneData>& info)
                         { return SceneDataName(info.param); });
} // namespace
} // namespace scriptedscene
