// The director manager: command order, the graph-start pass in the frame of the play command, the
// stages and their time records, the DSP clock, pause and resume, the time reset, script outputs in
// the Update stage, and the pause changes of the player.
#include <gtest/gtest.h>

#include "Runtime/Director/Core/PlayableScriptCallbacks.h"
#include "Runtime/Director/Core/Tests/PlayableTestSupport.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Jobs/JobQueue.h"

namespace playabletests
{
namespace
{
class DirectorManagerTest : public PlayableTest
{
};

TEST_F(DirectorManagerTest, CommandsRunInTheOrderTheyWereQueued)
{
    DirectorManager& manager = DirectorManager::Get();
    PlayableGraph* first = NewGraph("first");
    Output(first, Node(first, "a"));
    first->Play();
    first->Stop();
    PlayableGraph* second = NewGraph("second");
    Output(second, Node(second, "b"));
    second->Play();
    manager.ApplyCommands();
    second->Stop();
    second->Play();
    manager.ApplyCommands();
    EXPECT_TRUE(manager.IsInIdleList(first));
    EXPECT_FALSE(first->IsPlaying());
    EXPECT_TRUE(manager.IsInPlayingList(second));
    EXPECT_TRUE(second->IsPlaying());
    // Start, stop, start, stop, start passes in that order.
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"a:state1", "a:state0", "b:state1", "b:state0", "b:state1"}));
}

TEST_F(DirectorManagerTest, AGraphStartsInTheFrameOfItsPlayCommandBeforeItsFirstFramePass)
{
    DirectorManager& manager = DirectorManager::Get();
    PlayableGraph* graph = NewGraph();
    RecordingPlayable* node = Node(graph, "n");
    Output(graph, node);
    graph->Play();
    manager.SampleTime(DirectorFrameTimes{1.0f, 0.25f, 0.3f});
    manager.RunStage(DirectorStage::kFixedUpdate);
    // The first stage system applied the command: the start pass ran there.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"n:state1"}));
    EXPECT_NE(node->GetFlags() & kPlayableGraphStartNotified, 0u);
    EXPECT_EQ(node->GetTime(), 0.0);
    manager.RunStage(DirectorStage::kUpdate);
    EXPECT_DOUBLE_EQ(node->GetTime(), 0.25);
    // Each later frame advances once, by the mode's delta.
    graph->SetTimeUpdateMode(DirectorUpdateMode::kUnscaledGameTime);
    manager.SampleTime(DirectorFrameTimes{1.0f, 0.25f, 0.5f});
    manager.RunStage(DirectorStage::kUpdate);
    manager.RunStage(DirectorStage::kLateUpdate);
    EXPECT_DOUBLE_EQ(node->GetTime(), 0.75);
}

TEST_F(DirectorManagerTest, FixedStagesUseTheFixedRecord)
{
    DirectorManager& manager = DirectorManager::Get();
    PlayableGraph* graph = NewGraph();
    graph->SetEvaluationStage(DirectorStage::kFixedUpdatePostPhysics);
    RecordingPlayable* node = Node(graph, "n");
    Output(graph, node);
    graph->Play();
    manager.ApplyCommands();
    manager.SampleTime(DirectorFrameTimes{1.0f, 0.5f, 0.5f});
    manager.FixedSampleTime(DirectorFrameTimes{1.0f, 0.02f, 0.5f});
    manager.RunStage(DirectorStage::kFixedUpdate);
    manager.RunStage(DirectorStage::kFixedUpdatePostPhysics);
    manager.RunStage(DirectorStage::kUpdate);
    EXPECT_DOUBLE_EQ(node->GetTime(), static_cast<double>(0.02f));
}

TEST_F(DirectorManagerTest, ScriptOutputsAreProcessedInTheUpdateStageWhateverTheGraphsStage)
{
    DirectorManager& manager = DirectorManager::Get();
    PlayableGraph* graph = NewGraph();
    graph->SetEvaluationStage(DirectorStage::kLateUpdate);
    RecordingPlayable* node = Node(graph, "n");
    Output(graph, node);
    graph->Play();
    manager.SampleTime(DirectorFrameTimes{1.0f, 0.1f, 0.1f});
    manager.RunStage(DirectorStage::kUpdate);
    EXPECT_EQ(node->processCount, 1);
    EXPECT_EQ(node->prepareCount, 0);
    manager.RunStage(DirectorStage::kLateUpdate);
    EXPECT_EQ(node->processCount, 1);
    EXPECT_EQ(node->prepareCount, 1);
}

TEST_F(DirectorManagerTest, WorkerSafeGraphsRunFromTheWorkerListAndOthersFromTheMainList)
{
    DirectorManager& manager = DirectorManager::Get();
    PlayableGraph* safe = NewGraph("safe");
    RecordingPlayable* safeNode = Node(safe, "s");
    Output(safe, safeNode);
    PlayableGraph* unsafe = NewGraph("unsafe");
    RecordingPlayable* unsafeNode = Node(unsafe, "u");
    unsafeNode->workerSafe = false;
    Output(unsafe, unsafeNode);
    safe->Play();
    unsafe->Play();
    manager.ApplyCommands();
    EXPECT_EQ(manager.GetScheduledList(safe), 0);
    EXPECT_EQ(manager.GetScheduledList(unsafe), 1);
    // A node that turns unsafe during a worker pass is skipped there and moves the graph to the main
    // list at the next rebuild.
    safeNode->workerSafe = false;
    manager.SampleTime(DirectorFrameTimes{1.0f, 0.1f, 0.1f});
    manager.RunStage(DirectorStage::kUpdate);
    EXPECT_EQ(safeNode->prepareCount, 0);
    EXPECT_EQ(unsafeNode->prepareCount, 1);
    manager.ApplyCommands();
    EXPECT_EQ(manager.GetScheduledList(safe), 1);
    manager.SampleTime(DirectorFrameTimes{1.0f, 0.1f, 0.1f});
    manager.RunStage(DirectorStage::kUpdate);
    EXPECT_EQ(safeNode->prepareCount, 1);
    // Safe again: a refresh request moves it back.
    safeNode->workerSafe = true;
    safe->RequestWorkerRefresh();
    manager.ApplyCommands();
    EXPECT_EQ(manager.GetScheduledList(safe), 0);
}

// A fake audio module whose clock the tests move by hand.
uint64_t g_Clock = 0;
class FakeAudio : public IAudio
{
public:
    void SetPause(bool) override {}
    bool GetStayPaused() const override { return false; }
    void StopAll() override {}
    void RefreshAfterLoad() override {}
    uint64_t GetDSPClock() const override { return g_Clock; }
    uint32_t GetOutputSampleRate() const override { return 1000; }
    uint32_t GetDSPBufferSize() const override { return 100; }
};
FakeAudio g_FakeAudio;
// Registers the fake module for one test.
struct ScopedFakeAudio
{
    ScopedFakeAudio() { SetAudioModule(&g_FakeAudio); }
    ~ScopedFakeAudio() { SetAudioModule(nullptr); }
};

TEST_F(DirectorManagerTest, TheDSPClockSnapsOnLargeJumpsAndCorrectsSmallDrift)
{
    DirectorManager& manager = DirectorManager::Get();
    ScopedFakeAudio audio;
    struct Step
    {
        const char* label;
        uint64_t clock;
        uint64_t realTimePosition;
        uint64_t dspPosition;
        double drift;
    };
    // 1000 samples a second, frames of 0.1 s (100 samples), a buffer of 100: a gap above 200 snaps the
    // real-time position; the drift halves towards the clock's lead and, above 50, adds half of itself
    // times the delta to the step.
    const Step steps[] = {
        {"the first read starts at the clock", 5000, 5000, 5000, 0.0},
        {"in step: a drift of half a buffer is left alone", 5100, 5100, 5100, 50.0},
        {"a lag past half a buffer is corrected", 5260, 5200, 5205, 105.0},
        {"the correction goes on", 5400, 5300, 5312, 150.0},
        {"a jump snaps the real-time position", 9000, 9000, 5508, 1919.0},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.label);
        g_Clock = s.clock;
        manager.SampleTime(DirectorFrameTimes{1.0f, 0.1f, 0.1f});
        const DirectorTimeRecord& r = manager.GetFrameRecord();
        EXPECT_EQ(r.sampleRate, 1000u);
        EXPECT_EQ(r.realTimeSamplePosition, s.realTimePosition);
        EXPECT_EQ(r.dspSamplePosition, s.dspPosition);
        EXPECT_NEAR(r.drift, s.drift, 1e-6);
    }
    // After a pause and resume the next update starts again from the clock, with no step.
    manager.SetPaused(true);
    manager.SetPaused(false);
    EXPECT_EQ(manager.GetFrameRecord().dspSamplePosition, 0u);
    g_Clock = 12000;
    manager.SampleTime(DirectorFrameTimes{1.0f, 0.1f, 0.1f});
    EXPECT_EQ(manager.GetFrameRecord().dspSamplePosition, 12000u);
    EXPECT_EQ(manager.GetFrameRecord().dspDeltaTime, 0.0f);
}

// The real-time position snaps to the clock only when it is more than two buffers away, on either side.
TEST_F(DirectorManagerTest, TheRealTimePositionSnapsOnlyPastTwoBuffers)
{
    DirectorManager& manager = DirectorManager::Get();
    ScopedFakeAudio audio;
    const DirectorFrameTimes frame{1.0f, 0.1f, 0.1f};
    const uint64_t start = 5000;
    for (const int64_t offset : {200, 201, -200, -201, 0, 199})
    {
        SCOPED_TRACE(offset);
        // A pause and resume clears the record, so each case starts from the clock afresh.
        manager.SetPaused(true);
        manager.SetPaused(false);
        g_Clock = start;
        manager.SampleTime(frame);
        const DirectorTimeRecord& r = manager.GetFrameRecord();
        ASSERT_EQ(r.realTimeSamplePosition, start);
        // One frame on, the position has moved by the frame's samples; the clock lies `offset` past that.
        const uint64_t advanced = start + uint64_t(double(r.sampleRate) * 0.1);
        g_Clock = uint64_t(int64_t(advanced) + offset);
        manager.SampleTime(frame);
        const uint64_t gap = uint64_t(offset < 0 ? -offset : offset);
        EXPECT_EQ(manager.GetFrameRecord().realTimeSamplePosition,
                  gap > 2 * uint64_t(r.dspBufferSize) ? g_Clock : advanced);
    }
}

TEST_F(DirectorManagerTest, WithoutAnAudioClockDSPGraphsAdvanceByZero)
{
    DirectorManager& manager = DirectorManager::Get();
    PlayableGraph* graph = NewGraph("dsp", DirectorUpdateMode::kDSPClock);
    RecordingPlayable* node = Node(graph, "n");
    Output(graph, node);
    graph->Play();
    manager.SampleTime(DirectorFrameTimes{1.0f, 0.5f, 0.5f});
    manager.RunStage(DirectorStage::kUpdate);
    EXPECT_EQ(node->prepareCount, 1);
    EXPECT_EQ(node->GetTime(), 0.0);
    EXPECT_EQ(manager.GetFrameRecord().dspSamplePosition, 0u);
}

TEST_F(DirectorManagerTest, ATimeResetZeroesTheNextFramesDeltasOnly)
{
    DirectorManager& manager = DirectorManager::Get();
    manager.FixedSampleTime(DirectorFrameTimes{1.0f, 0.02f, 0.1f});
    manager.RequestTimeReset();
    manager.SampleTime(DirectorFrameTimes{1.0f, 0.1f, 0.2f});
    EXPECT_EQ(manager.GetFrameRecord().gameDeltaTime, 0.0f);
    EXPECT_EQ(manager.GetFrameRecord().realDeltaTime, 0.0f);
    EXPECT_EQ(manager.GetFixedRecord().gameDeltaTime, 0.02f);
    manager.SampleTime(DirectorFrameTimes{1.0f, 0.1f, 0.2f});
    EXPECT_EQ(manager.GetFrameRecord().gameDeltaTime, 0.1f);
    EXPECT_EQ(manager.GetFrameRecord().realDeltaTime, 0.2f);
}

TEST_F(DirectorManagerTest, ThePlayersPauseReachesEveryPlayingGraph)
{
    DirectorManager* manager = GetDirectorManager();
    PlayableGraph* playing = NewGraph("playing");
    Node(playing, "p");
    PlayableGraph* idle = NewGraph("idle");
    Node(idle, "i");
    playing->Play();
    manager->ApplyCommands();
    Journal().clear();
    DirectorManagerSetPaused(manager, true);
    EXPECT_TRUE(manager->IsPaused());
    DirectorManagerSetPaused(manager, false);
    EXPECT_FALSE(manager->IsPaused());
    DirectorManagerSetPaused(nullptr, true);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"p:paused", "p:resumed"}));
}

// The manager's destruction pass tells every node its play state changed; what a node does then
// (a script's "OnBehaviourPause" looks its methods up in the manager) reaches the manager being
// destroyed, not a new one, and does not wait on the destruction.
DirectorManager* g_ManagerSeenInDestruction = nullptr;

TEST_F(DirectorManagerTest, NodesReachTheManagerWhileItDestroysTheirGraphs)
{
    DirectorManager* manager = GetDirectorManager();
    PlayableGraph* graph = NewGraph("torn down");
    RecordingPlayable* node = Node(graph, "n");
    Output(graph, node);
    graph->Play();
    manager->ApplyCommands();
    g_ManagerSeenInDestruction = nullptr;
    node->onStateChange = [](RecordingPlayable&, PlayState state)
    {
        if (state == PlayState::kPaused)
            g_ManagerSeenInDestruction = &DirectorManager::Get();
    };
    DestroyDirectorManager();
    EXPECT_EQ(g_ManagerSeenInDestruction, manager);
}

TEST_F(DirectorManagerTest, ClearingTheMethodCacheMovesTheGenerationOn)
{
    const uint8_t before = DirectorManager::Get().GetScriptMethodGeneration();
    DirectorManager::Get().ClearScriptMethodCache();
    EXPECT_EQ(DirectorManager::Get().GetScriptMethodGeneration(), static_cast<uint8_t>((before + 1) & 3));
    // Indices of the old generation, 0 and -1 all resolve to the empty record.
    const int16_t stale = static_cast<int16_t>((1 << 2) | before);
    for (int16_t index : {stale, int16_t{0}, int16_t{-1}, int16_t{0x7FFF}})
    {
        const ScriptPlayableMethods& methods = DirectorManager::Get().GetScriptMethods(index);
        for (ScriptingMethodPtr method : methods.methods)
            EXPECT_EQ(method, nullptr);
    }
}
// Node times after a few frames of a worker stage over graphs of delayed and sped-up chains, with the
// given workers (0: no job system, every graph on the main thread).
std::vector<double> WorkerStageTimes(int workers)
{
    if (workers > 0)
        JobSystemCreateWithWorkers(workers);
    DirectorManager& manager = DirectorManager::Get();
    std::vector<Playable*> nodes;
    for (int g = 0; g < 8; ++g)
    {
        PlayableGraph* graph = PlayableGraph::Create("worker").Resolve();
        graph->SetTimeUpdateMode(DirectorUpdateMode::kGameTime);
        Playable* root = graph->CreatePlayable(PlayableOutputKind::kScript, nullptr);
        root->SetSpeed(1.0 + 0.5 * g);
        nodes.push_back(root);
        Playable* last = root;
        for (int i = 1; i < 6; ++i)
        {
            Playable* next = graph->CreatePlayable(PlayableOutputKind::kScript, nullptr);
            next->SetDelay(0.05 * ((g + i) % 4));
            next->SetSpeed(i % 2 == 0 ? 2.0 : 0.5);
            graph->Connect(next, 0, last, -1);
            nodes.push_back(next);
            last = next;
        }
        graph->CreateScriptOutput("out")->SetSourcePlayable(root);
        graph->Play();
    }
    manager.ApplyCommands();
    for (Playable* p : nodes)
        EXPECT_EQ(manager.GetScheduledList(p->GetGraph()), 0) << "every graph is worker-eligible";
    for (int frame = 0; frame < 5; ++frame)
    {
        manager.SampleTime(DirectorFrameTimes{1.0f, 0.04f, 0.04f});
        manager.RunStage(DirectorStage::kUpdate);
    }
    std::vector<double> times;
    for (Playable* p : nodes)
        times.push_back(p->GetTime());
    DestroyDirectorManager();
    if (workers > 0)
        JobSystemDestroy();
    return times;
}

TEST_F(DirectorManagerTest, AWorkerStageGivesTheSameNodeTimesAtAnyWorkerCount)
{
    const std::vector<double> serial = WorkerStageTimes(0);
    // The chains really moved.
    ASSERT_GT(serial[0], 0.0);
    for (int workers : {1, 2, 4})
    {
        SCOPED_TRACE(workers);
        EXPECT_EQ(WorkerStageTimes(workers), serial);
    }
}
} // namespace
} // namespace playabletests
