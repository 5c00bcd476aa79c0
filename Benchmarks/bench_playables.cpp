// Playable graphs: one prepare pass over a 1,000-node mixing tree against the same time, weight and
// delay arithmetic over a plain recursive tree (PlainTree); 128 playables made, destroyed and freed
// against the same records by new and delete (NewDelete); and 64 worker-eligible graphs of 100 nodes
// prepared by the manager's worker stage on 2 workers against the same graphs prepared one after the
// other on the main thread (Serial). The memory counter of the first case is the bytes of one node
// with its first connection block. ENGINE_BENCH_WORKERS=n changes the worker count of the last case.
//
// Where Prepare1000's time goes (Release, instructions per node counted by callgrind; the reference
// does the same per-node work in about 75): the engine's walk takes about 168. Taking each rule out
// in turn gives its share: the time advance with its extrapolation modes and its time-set, looped,
// held, advanced and done marks 29 (17%); the effective play state derived per input and the speed
// saturated to the float range 18 (11%); the worker-eligibility and passthrough tests per node 13
// (8%); the dispatch that keeps a derived kind's or a script's frame preparation 9 (5%); the
// effective play-state change per node 8 (5%); the frame record's values per input 6 (4%). The rest
// is the visit itself (the visited-frame check, the delay countdown, the connections-changed mark).
// The walk recurses for its first 48 levels, inlines the node visit and folds the pass-kind tests of
// frame updates; deeper levels continue on an explicit stack.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableConnections.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogSystem.h"

namespace
{
constexpr int kTreeNodes = 1000;
constexpr int kFanOut = 10;
constexpr double kDelta = 1.0 / 60.0;

int QuietConsole(int, const char*, va_list)
{
    return 0;
}

// A mixing tree in breadth-first order: node i feeds node (i - 1) / kFanOut.
Playable* BuildTree(PlayableGraph* graph, int count)
{
    std::vector<Playable*> nodes;
    nodes.reserve(count);
    for (int i = 0; i < count; ++i)
    {
        Playable* node = graph->CreatePlayable(PlayableOutputKind::kScript, nullptr);
        nodes.push_back(node);
        if (i > 0)
            graph->Connect(node, 0, nodes[(i - 1) / kFanOut], -1);
    }
    for (Playable* node : nodes)
        for (int i = 0; i < node->GetInputCount(); ++i)
            node->SetInputWeight(i, 0.5f);
    graph->CreateScriptOutput("bench")->SetSourcePlayable(nodes[0]);
    return nodes[0];
}

void BM_Prepare1000_Engine(benchmark::State& state)
{
    SetConsoleHook(&QuietConsole);
    PlayableGraph* graph = PlayableGraph::Create("prepare").Resolve();
    graph->SetTimeUpdateMode(DirectorUpdateMode::kGameTime);
    Playable* root = BuildTree(graph, kTreeNodes);
    for (auto _ : state)
    {
        graph->IncrementFrameCounter();
        graph->PrepareFrame(EvaluationKind::kFrameUpdate, kDelta, 0, 0, false);
    }
    benchmark::DoNotOptimize(root->GetTime());
    state.counters["nodeBytes"] = static_cast<double>(sizeof(Playable) + ConnectionBlockBytes(0));
    DestroyDirectorManager();
}

// The same work per node as the prepare pass of a playing graph: the visited-frame check, the
// delay countdown, the time advance with the previous time and the advanced and done marks, the
// effective play state derived per input from the parent's and the input's own and its change
// noted, the connections-changed mark gathered, and the frame values (effective and plain weight,
// parent delay and speed, effective speed) written per input, over a plain recursive tree.
struct PlainFrame
{
    float effectiveWeight = 1.0f;
    float weight = 1.0f;
    double effectiveParentDelay = 0.0;
    float effectiveParentSpeed = 1.0f;
    float effectiveSpeed = 1.0f;
    int parentState = 1;
    int effectiveState = 1;
};

struct PlainNode
{
    double time = 0.0;
    double previousTime = 0.0;
    double delay = 0.0;
    double speed = 1.0;
    double duration = 1e300;
    uint64_t visited = ~uint64_t(0);
    int playState = 1;
    int lastEffectiveState = -1;
    bool advanced = false;
    bool done = false;
    bool connectionsChanged = true;
    std::vector<std::pair<PlainNode*, float>> inputs;
};

int PlainDerive(int parent, const PlainNode& child)
{
    if (parent == 0)
        return child.delay > 0.0 ? 2 : 0;
    if (parent == 1)
        return child.delay > 0.0 ? 2 : (child.playState != 0 ? 1 : 0);
    return parent;
}

// Whether a connections-changed mark was met below node (false when node was visited already).
bool PlainPrepare(PlainNode& node, PlainFrame& frame, uint64_t frameId, double delta)
{
    if (node.visited == frameId)
        return false;
    node.visited = frameId;
    double remaining = delta;
    if (frame.parentState == 1 && node.delay > 0.0)
    {
        const double delay = node.delay - remaining * frame.effectiveParentSpeed;
        if (delay <= 0.0)
        {
            node.playState = 1;
            node.delay = 0.0;
            remaining = -delay / frame.effectiveParentSpeed;
            frame.effectiveState = 1;
        }
        else
        {
            node.delay = delay;
            remaining = 0.0;
        }
    }
    if (node.delay <= 0.0 && frame.effectiveState == 1)
    {
        node.previousTime = node.time;
        const double advanced = node.time + remaining * frame.effectiveSpeed;
        node.time = advanced < node.duration ? advanced : node.duration;
        node.done = node.time == node.duration;
        node.advanced = true;
    }
    if (frame.effectiveState != node.lastEffectiveState)
        node.lastEffectiveState = frame.effectiveState;
    bool changed = node.connectionsChanged;
    node.connectionsChanged = false;
    const float speed = frame.effectiveSpeed;
    const float weight = frame.effectiveWeight;
    const int state = frame.effectiveState;
    const double childDelay = frame.effectiveParentDelay + speed * node.delay;
    for (auto& [input, w] : node.inputs)
    {
        frame.effectiveWeight = weight * w;
        frame.weight = w;
        frame.effectiveParentDelay = childDelay;
        frame.parentState = state;
        frame.effectiveParentSpeed = speed;
        frame.effectiveState = PlainDerive(state, *input);
        frame.effectiveSpeed = speed * static_cast<float>(input->speed);
        changed |= PlainPrepare(*input, frame, frameId, remaining);
    }
    return changed;
}

void BM_Prepare1000_PlainTree(benchmark::State& state)
{
    std::vector<std::unique_ptr<PlainNode>> nodes;
    for (int i = 0; i < kTreeNodes; ++i)
    {
        nodes.push_back(std::make_unique<PlainNode>());
        if (i > 0)
            nodes[(i - 1) / kFanOut]->inputs.emplace_back(nodes.back().get(), 0.5f);
    }
    uint64_t frameId = 0;
    for (auto _ : state)
    {
        PlainFrame frame;
        frame.effectiveState = PlainDerive(1, *nodes[0]);
        frame.effectiveSpeed = static_cast<float>(nodes[0]->speed);
        benchmark::DoNotOptimize(PlainPrepare(*nodes[0], frame, ++frameId, kDelta));
        benchmark::DoNotOptimize(frame);
    }
    benchmark::DoNotOptimize(nodes[0]->time);
}

constexpr int kChurn = 128;

void BM_CreateDestroy128_Engine(benchmark::State& state)
{
    SetConsoleHook(&QuietConsole);
    PlayableGraph* graph = PlayableGraph::Create("churn").Resolve();
    Playable* made[kChurn];
    for (auto _ : state)
    {
        for (Playable*& p : made)
            p = graph->CreatePlayable(PlayableOutputKind::kScript, nullptr);
        for (Playable* p : made)
            graph->DestroyPlayable(p->GetHandle());
        graph->DestroyPendingPlayables();
    }
    DestroyDirectorManager();
}

// The same two records (the node and its first connection block) by new and delete.
struct NodeRecord
{
    alignas(16) unsigned char bytes[sizeof(Playable)];
};

void BM_CreateDestroy128_NewDelete(benchmark::State& state)
{
    const size_t blockBytes = ConnectionBlockBytes(0);
    NodeRecord* nodes[kChurn];
    unsigned char* blocks[kChurn];
    for (auto _ : state)
    {
        for (int i = 0; i < kChurn; ++i)
        {
            nodes[i] = new NodeRecord;
            blocks[i] = new unsigned char[blockBytes];
            benchmark::DoNotOptimize(nodes[i]);
            benchmark::DoNotOptimize(blocks[i]);
        }
        for (int i = 0; i < kChurn; ++i)
        {
            delete[] blocks[i];
            delete nodes[i];
        }
    }
}

constexpr int kWorkerGraphs = 64;
constexpr int kWorkerGraphNodes = 100;

struct JobSystemScope
{
    JobSystemScope()
    {
        MemoryManagerAttachThread(0x100000);
        const char* workers = getenv("ENGINE_BENCH_WORKERS");
        JobSystemCreateWithWorkers(workers != nullptr ? atoi(workers) : 2);
    }
    ~JobSystemScope()
    {
        JobSystemStop();
        JobSystemDestroy();
    }
};

std::vector<PlayableGraph*> BuildWorkerGraphs()
{
    std::vector<PlayableGraph*> graphs;
    for (int g = 0; g < kWorkerGraphs; ++g)
    {
        PlayableGraph* graph = PlayableGraph::Create("worker").Resolve();
        graph->SetTimeUpdateMode(DirectorUpdateMode::kGameTime);
        BuildTree(graph, kWorkerGraphNodes);
        graphs.push_back(graph);
    }
    return graphs;
}

void BM_WorkerStage64_Engine(benchmark::State& state)
{
    SetConsoleHook(&QuietConsole);
    JobSystemScope jobs;
    std::vector<PlayableGraph*> graphs = BuildWorkerGraphs();
    DirectorManager& manager = DirectorManager::Get();
    for (PlayableGraph* graph : graphs)
        graph->Play();
    manager.ApplyCommands();
    for (auto _ : state)
    {
        manager.SampleTime(DirectorFrameTimes{1.0f, static_cast<float>(kDelta), static_cast<float>(kDelta)});
        manager.PrepareStage(DirectorStage::kUpdate);
    }
    DestroyDirectorManager();
}

void BM_WorkerStage64_Serial(benchmark::State& state)
{
    SetConsoleHook(&QuietConsole);
    std::vector<PlayableGraph*> graphs = BuildWorkerGraphs();
    for (auto _ : state)
    {
        for (PlayableGraph* graph : graphs)
        {
            graph->IncrementFrameCounter();
            graph->PrepareFrame(EvaluationKind::kFrameUpdate, kDelta, 0, 0, false);
        }
    }
    DestroyDirectorManager();
}
} // namespace

BENCHMARK(BM_Prepare1000_Engine)->Name("BM_Prepare1000/Engine");
BENCHMARK(BM_Prepare1000_PlainTree)->Name("BM_Prepare1000/PlainTree");
BENCHMARK(BM_CreateDestroy128_Engine)->Name("BM_CreateDestroy128/Engine");
BENCHMARK(BM_CreateDestroy128_NewDelete)->Name("BM_CreateDestroy128/NewDelete");
BENCHMARK(BM_WorkerStage64_Engine)->Name("BM_WorkerStage64/Engine")->UseRealTime();
BENCHMARK(BM_WorkerStage64_Serial)->Name("BM_WorkerStage64/Serial")->UseRealTime();

BENCHMARK_MAIN();
