// The game's events and state machines against hand-written C++ and a signal library, in one run.
//
//   BM_EventRaise4/Engine: GameEvent.Raise of an unchanged event with four listeners (System.Action
//     delegates over a managed sink's method that adds one to its counter). /StdFunction: a vector of
//     four std::function called in turn, each adding to a counter of its own. /SigC: a sigc::signal
//     with four slots over member functions of a sink. Goals: ahead of /SigC and within 2x of
//     /StdFunction, allocating nothing ("alloc_bytes", expected 0).
//   BM_SubscribeDrop8/Engine: eight (event, handler) bindings subscribed through a SubscriptionSet,
//     then UnsubscribeAll. /SigC: eight slots connected to eight signals, then every connection
//     disconnected. Goal: ahead of /SigC, allocating nothing.
//   BM_StateChange/Engine: in a machine whose state 120 is current, its nested machine changes between
//     121 and 122 (exit and enter hooks, the two events of the nested machine and the outer machine's
//     Changed through bubbling). /Switch: an enum switch calling the same hooks on plain objects.
//     Goal: within 3x.
//   BM_StateUpdate3/Engine: UpdateCurrent of a machine whose active branch is three states deep (each
//     OnUpdate adds one to a counter). /VirtualCalls: the same branch as C++ objects with a virtual
//     OnUpdate and a child pointer. Goal: within 1.5x.
//
// The runtime is started with the game's classes registered; everything runs on the main thread (the
// collector scans its stack) and managed objects are kept only on the stack.

#include <benchmark/benchmark.h>

#include <sigc++/sigc++.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "Benchmarks/BenchmarkMain.h"
#include "Game/Core/GameAssembly.h"
#include "Game/Core/GameEvent.h"
#include "Game/Core/StateMachine.h"
#include "Game/Core/SubscriptionSet.h"
#include "ScriptingRuntime/HeapStatistics.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace
{
struct FlowSink : scripting::Object
{
    SCRIPTING_OBJECT(FlowSink, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Benchmarks/FlowSink.members.inc"
};

inline void FlowSink::Call()
{
    ++m_Count;
}

// A state whose hooks count, as the hand-written forms below do.
struct CountingState : Game::State
{
    SCRIPTING_OBJECT(CountingState, Game::State)
    std::int64_t m_Enters;
    std::int64_t m_Updates;
    std::int64_t m_Exits;
#define SCRIPTING_MEMBERS_DECLARE
#include "Benchmarks/CountingState.members.inc"
};

inline void CountingState::OnEnterBody(Game::State*)
{
    ++m_Enters;
}
inline void CountingState::OnUpdateBody()
{
    ++m_Updates;
}
inline void CountingState::OnExitBody(Game::State*)
{
    ++m_Exits;
}

struct NativeSink
{
    std::int64_t count = 0;
    void Call() { ++count; }
};

void ReportAllocation(benchmark::State& state, std::size_t before)
{
    const std::size_t after = scripting::HeapAllocatedBytes();
    state.counters["alloc_bytes"] =
        benchmark::Counter(static_cast<double>(after - before) / static_cast<double>(state.iterations()));
}

FlowSink* NewSink()
{
    return Game::NewObject<FlowSink>();
}

// ---- EventRaise4 ----

void BM_EventRaise4_Engine(benchmark::State& state)
{
    Game::GameEvent* event = Game::GameEvent::New();
    FlowSink* sinks[4] = {NewSink(), NewSink(), NewSink(), NewSink()};
    for (FlowSink* sink : sinks)
        event->AddListener(Game::GameEvent::MakeListener<&FlowSink::Call>(sink));
    event->Raise();
    const std::size_t before = scripting::HeapAllocatedBytes();
    for (auto _ : state)
    {
        event->Raise();
        benchmark::ClobberMemory();
    }
    ReportAllocation(state, before);
    benchmark::DoNotOptimize(sinks[3]->m_Count);
}

void BM_EventRaise4_StdFunction(benchmark::State& state)
{
    NativeSink sinks[4];
    std::vector<std::function<void()>> listeners;
    for (NativeSink& sink : sinks)
        listeners.emplace_back([&sink] { sink.Call(); });
    benchmark::DoNotOptimize(listeners.data());
    for (auto _ : state)
    {
        for (const auto& listener : listeners)
            listener();
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(sinks[3].count);
}

void BM_EventRaise4_SigC(benchmark::State& state)
{
    NativeSink sinks[4];
    sigc::signal<void()> signal;
    for (NativeSink& sink : sinks)
        signal.connect(sigc::mem_fun(sink, &NativeSink::Call));
    for (auto _ : state)
    {
        signal.emit();
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(sinks[3].count);
}

// ---- SubscribeDrop8 ----

void BM_SubscribeDrop8_Engine(benchmark::State& state)
{
    Game::GameEvent* events[8];
    scripting::Delegate* handlers[8];
    for (int i = 0; i < 8; ++i)
    {
        events[i] = Game::GameEvent::New();
        handlers[i] = Game::GameEvent::MakeListener<&FlowSink::Call>(NewSink());
    }
    Game::SubscriptionSet* set = Game::SubscriptionSet::New();
    for (int i = 0; i < 8; ++i)
        set->Subscribe(events[i], handlers[i]);
    set->UnsubscribeAll();
    const std::size_t before = scripting::HeapAllocatedBytes();
    for (auto _ : state)
    {
        for (int i = 0; i < 8; ++i)
            set->Subscribe(events[i], handlers[i]);
        set->UnsubscribeAll();
        benchmark::ClobberMemory();
    }
    ReportAllocation(state, before);
    benchmark::DoNotOptimize(set->get_Count());
}

void BM_SubscribeDrop8_SigC(benchmark::State& state)
{
    NativeSink sinks[8];
    sigc::signal<void()> signals[8];
    sigc::connection connections[8];
    for (auto _ : state)
    {
        for (int i = 0; i < 8; ++i)
            connections[i] = signals[i].connect(sigc::mem_fun(sinks[i], &NativeSink::Call));
        for (sigc::connection& connection : connections)
            connection.disconnect();
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(sinks[0].count);
}

// ---- StateChange ----

CountingState* NewState(std::int32_t id)
{
    auto* state = Game::NewObject<CountingState>();
    state->Construct(id);
    return state;
}

void BM_StateChange_Engine(benchmark::State& state)
{
    Game::StateMachine* machine = Game::StateMachine::New();
    CountingState* gameplay = NewState(120);
    CountingState* choice = NewState(121);
    CountingState* run = NewState(122);
    gameplay->get_Children()->AddState(choice);
    gameplay->get_Children()->AddState(run);
    machine->AddState(gameplay);
    machine->ChangeState(120);
    Game::StateMachine* moves = gameplay->get_Children();
    moves->ChangeState(121);
    moves->ChangeState(122);
    const std::size_t before = scripting::HeapAllocatedBytes();
    for (auto _ : state)
    {
        moves->ChangeState(121);
        moves->ChangeState(122);
        benchmark::ClobberMemory();
    }
    ReportAllocation(state, before);
    state.SetItemsProcessed(state.iterations() * 2);
    benchmark::DoNotOptimize(run->m_Enters);
}

enum class MovePhase : std::int32_t
{
    kNone = -1,
    kChoice = 121,
    kRun = 122,
};

struct PlainState
{
    std::int64_t enters = 0;
    std::int64_t updates = 0;
    std::int64_t exits = 0;
    void OnEnter(PlainState*) { ++enters; }
    void OnExit(PlainState*) { ++exits; }
};

struct SwitchMachine
{
    MovePhase current = MovePhase::kNone;
    PlainState choice;
    PlainState run;

    PlainState* StateOf(MovePhase phase)
    {
        switch (phase)
        {
            case MovePhase::kChoice:
                return &choice;
            case MovePhase::kRun:
                return &run;
            default:
                return nullptr;
        }
    }
    [[gnu::noinline]] void Change(MovePhase next)
    {
        PlainState* old = StateOf(current);
        PlainState* entered = StateOf(next);
        if (old != nullptr)
            old->OnExit(entered);
        current = entered != nullptr ? next : MovePhase::kNone;
        if (entered != nullptr)
            entered->OnEnter(old);
    }
};

void BM_StateChange_Switch(benchmark::State& state)
{
    SwitchMachine machine;
    for (auto _ : state)
    {
        machine.Change(MovePhase::kChoice);
        machine.Change(MovePhase::kRun);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 2);
    benchmark::DoNotOptimize(machine.run.enters);
}

// ---- StateUpdate3 ----

void BM_StateUpdate3_Engine(benchmark::State& state)
{
    Game::StateMachine* machine = Game::StateMachine::New();
    CountingState* top = NewState(120);
    CountingState* middle = NewState(121);
    CountingState* bottom = NewState(1);
    middle->get_Children()->AddState(bottom);
    top->get_Children()->AddState(middle);
    machine->AddState(top);
    machine->ChangeState(120);
    top->get_Children()->ChangeState(121);
    middle->get_Children()->ChangeState(1);
    machine->UpdateCurrent();
    const std::size_t before = scripting::HeapAllocatedBytes();
    for (auto _ : state)
    {
        machine->UpdateCurrent();
        benchmark::ClobberMemory();
    }
    ReportAllocation(state, before);
    benchmark::DoNotOptimize(bottom->m_Updates);
}

struct VirtualState
{
    virtual ~VirtualState() = default;
    virtual void OnUpdate() { ++updates; }
    void Update()
    {
        OnUpdate();
        if (child != nullptr)
            child->Update();
    }
    VirtualState* child = nullptr;
    std::int64_t updates = 0;
};

void BM_StateUpdate3_VirtualCalls(benchmark::State& state)
{
    auto top = std::make_unique<VirtualState>();
    auto middle = std::make_unique<VirtualState>();
    auto bottom = std::make_unique<VirtualState>();
    top->child = middle.get();
    middle->child = bottom.get();
    VirtualState* root = top.get();
    benchmark::DoNotOptimize(root);
    for (auto _ : state)
    {
        root->Update();
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(bottom->updates);
}
} // namespace

namespace
{
#define SCRIPTING_MEMBERS_DEFINE FlowSink
#include "Benchmarks/FlowSink.members.inc"
#define SCRIPTING_MEMBERS_DEFINE CountingState
#include "Benchmarks/CountingState.members.inc"
} // namespace

SCRIPTING_CLASS(FlowSink, "GameflowBench", "FlowSink", Game::kGameImageName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Benchmarks/FlowSink.members.inc"
}

SCRIPTING_CLASS(CountingState, "GameflowBench", "CountingState", Game::kGameImageName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Benchmarks/CountingState.members.inc"
}

BENCHMARK(BM_EventRaise4_Engine)
    ->Name("BM_EventRaise4/Engine");
BENCHMARK(BM_EventRaise4_StdFunction)->Name("BM_EventRaise4/StdFunction");
BENCHMARK(BM_EventRaise4_SigC)->Name("BM_EventRaise4/SigC");
BENCHMARK(BM_SubscribeDrop8_Engine)->Name("BM_SubscribeDrop8/Engine");
BENCHMARK(BM_SubscribeDrop8_SigC)->Name("BM_SubscribeDrop8/SigC");
BENCHMARK(BM_StateChange_Engine)->Name("BM_StateChange/Engine");
BENCHMARK(BM_StateChange_Switch)->Name("BM_StateChange/Switch");
BENCHMARK(BM_StateUpdate3_Engine)->Name("BM_StateUpdate3/Engine");
BENCHMARK(BM_StateUpdate3_VirtualCalls)->Name("BM_StateUpdate3/VirtualCalls");

int main(int argc, char** argv)
{
    // The collector scans the main thread's stack, which runs every benchmark.
    scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    return RunSelectedBenchmarks(argc, argv);
}
