// Playable graphs: one prepare pass over a 1,000-node mixing tree against the same time, weight and
// delay arithmetic over a plain recursive tree (PlainTree); 128 playables made, destroyed and freed
// against the same records by new and delete (NewDelete); and 64 worker-eligible graphs of 100 nodes
// prepared by the manager's worker stage on 2 workers against the same graphs prepared one after the
// other on the main thread (Serial). The memory counter of the first case is the bytes of one node
// with its first connection block. ENGINE_BENCH_WORKERS=n changes the worker count of the last case.
//
// Where Prepare1000's time goes (Release, instructions per node counted by callgrind): the engine's
// walk takes about 168. The reference once left out the time-set mark, the extrapolation modes with
// their looped and held marks, the speed saturated to the float range, the passthrough test, the
// frame preparation of a node that has one, the delayed parent's branch and the root's time (75 per
// node; engine 2.6x it in time); it now does each of them (about 158 per node; engine 1.3x). Taking
// each rule out of the engine in turn gave its share: the time advance with its extrapolation modes
// and its time-set, looped, held, advanced and done marks 29 (17%); the effective play state derived
// per input and the speed saturated 18 (11%); the worker-eligibility and passthrough tests per node
// 13 (8%); the dispatch that keeps a derived kind's or a script's frame preparation 9 (5%); the
// effective play-state change per node 8 (5%); the frame record's values per input 6 (4%). The rest
// is the visit itself (the visited-frame check, the delay countdown, the connections-changed mark).
// Near equal instruction counts, the engine's remaining time is its node layout: a node of 256
// bytes with its inputs in a connection block of their own, against the reference's small record.
// The walk recurses for its first 48 levels, inlines the node visit and folds the pass-kind tests of
// frame updates; deeper levels continue on an explicit stack.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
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
// delay countdown (and a delayed parent's lead-time test), the time advance with the previous time,
// the time-set mark and the looped, held, advanced and done marks under the node's extrapolation
// mode, the effective play state derived per input from the parent's and the input's own and its
// change noted, the speed saturated to the float range, the passthrough test that walks one input
// only, the frame preparation called for a node that has one, the connections-changed mark
// gathered, and the frame values (effective and plain weight, parent delay and speed, effective
// speed, the root's time) written per input, over a plain recursive tree.
struct PlainFrame
{
    double rootTime = 0.0;
    float effectiveWeight = 1.0f;
    float weight = 1.0f;
    double effectiveParentDelay = 0.0;
    float effectiveParentSpeed = 1.0f;
    float effectiveSpeed = 1.0f;
    int parentState = 1;
    int effectiveState = 1;
};

enum PlainMarks : uint32_t
{
    kPlainTimeSet = 1,
    kPlainLooped = 2,
    kPlainHeld = 4,
    kPlainAdvanced = 8,
    kPlainDone = 16,
    kPlainPassthrough = 32,
    kPlainConnectionsChanged = 64,
};

struct PlainNode
{
    double time = 0.0;
    double previousTime = 0.0;
    double delay = 0.0;
    double speed = 1.0;
    double duration = 1e300;
    float leadTime = 0.0f;
    uint64_t visited = ~uint64_t(0);
    int playState = 1;
    int lastEffectiveState = -1;
    int extrapolation = 0; // 0 none, 1 hold, 2 loop
    uint32_t marks = kPlainConnectionsChanged;
    void (*prepareFrame)(PlainNode&, PlainFrame&) = nullptr;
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

float PlainSpeed(double speed)
{
    if (speed > static_cast<double>(FLT_MAX))
        return FLT_MAX;
    if (speed < -static_cast<double>(FLT_MAX))
        return -FLT_MAX;
    return static_cast<float>(speed);
}

void PlainAdvance(PlainNode& node, double delta)
{
    node.marks &= ~uint32_t(kPlainLooped | kPlainHeld);
    if ((node.marks & kPlainTimeSet) == 0)
    {
        node.previousTime = node.time;
        double next = node.time + delta;
        if (node.extrapolation == 0)
        {
            node.time = next < node.duration ? next : node.duration;
            if (std::fabs(node.time - node.duration) <= 1e-30)
                node.marks |= kPlainDone;
        }
        else if (node.extrapolation == 1)
        {
            if (next >= node.duration)
            {
                next = node.duration;
                node.marks |= kPlainHeld;
            }
            node.time = next;
        }
        else
        {
            if (next >= node.duration)
                next = std::fabs(node.duration) <= 1e-6 ? 0.0 : std::fmod(next, node.duration);
            if (next <= node.time)
                node.marks |= kPlainLooped;
            node.time = next;
        }
        node.marks |= kPlainAdvanced;
    }
    else
        node.marks &= ~uint32_t(kPlainAdvanced);
    node.marks &= ~uint32_t(kPlainTimeSet);
}

// Whether a connections-changed mark was met below node (false when node was visited already).
bool PlainPrepare(PlainNode& node, PlainFrame& frame, uint64_t frameId, double delta, bool root)
{
    if (node.visited == frameId)
        return false;
    node.visited = frameId;
    double remaining = delta;
    if (frame.parentState == 2)
    {
        if (frame.effectiveState != node.lastEffectiveState)
            node.lastEffectiveState = frame.effectiveState;
    }
    else
    {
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
        if (node.delay > 0.0)
        {
            if (frame.effectiveState != node.lastEffectiveState)
                node.lastEffectiveState = frame.effectiveState;
        }
        else
        {
            if (frame.effectiveState == 1)
            {
                PlainAdvance(node, remaining * frame.effectiveSpeed);
                if (root)
                    frame.rootTime = node.time;
            }
            if (frame.effectiveState != node.lastEffectiveState)
                node.lastEffectiveState = frame.effectiveState;
            if (frame.effectiveState == 1 && node.prepareFrame != nullptr)
                node.prepareFrame(node, frame);
        }
    }
    bool changed = (node.marks & kPlainConnectionsChanged) != 0;
    node.marks &= ~uint32_t(kPlainConnectionsChanged);
    const float speed = frame.effectiveSpeed;
    const float weight = frame.effectiveWeight;
    const int state = frame.effectiveState;
    const double childDelay = frame.effectiveParentDelay + speed * node.delay;
    const size_t walked = (node.marks & kPlainPassthrough) != 0 ? std::min<size_t>(1, node.inputs.size())
                                                                : node.inputs.size();
    for (size_t i = 0; i < walked; ++i)
    {
        auto& [input, w] = node.inputs[i];
        frame.effectiveWeight = weight * w;
        frame.weight = w;
        frame.effectiveParentDelay = childDelay;
        frame.parentState = state;
        frame.effectiveParentSpeed = speed;
        frame.effectiveState = PlainDerive(state, *input);
        frame.effectiveSpeed = speed * PlainSpeed(input->speed);
        changed |= PlainPrepare(*input, frame, frameId, remaining, false);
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
        frame.effectiveSpeed = PlainSpeed(nodes[0]->speed);
        frame.rootTime = nodes[0]->time;
        benchmark::DoNotOptimize(PlainPrepare(*nodes[0], frame, ++frameId, kDelta, true));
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
