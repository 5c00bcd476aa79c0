// The playable graph: creation, play and stop through the manager's commands, manual mode, stages,
// re-entrant evaluation, outputs, deferred destruction, the root cache and the connection rules.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Director/Core/Tests/PlayableTestSupport.h"
#include "Tests/LogCapture.h"

namespace playabletests
{
namespace
{
// The fixture adds nothing to PlayableTest; its own name groups the cases below into a separate
// suite.
class PlayableGraphTest : public PlayableTest
{
};

// Play marks a manual graph as playing at once but does not put it in the manager's playing list,
// so a stage pass leaves its nodes alone. The explicit Evaluate is what moves the time: 0 after
// the 0.5 s frame, then 0.25.
TEST_F(PlayableGraphTest, AManualGraphPlaysButAdvancesOnlyWhenEvaluated)
{
    PlayableGraph* graph = NewGraph("manual", DirectorUpdateMode::kManual);
    RecordingPlayable* node = Node(graph, "n");
    Output(graph, node);
    graph->Play();
    EXPECT_TRUE(graph->IsPlaying());
    DirectorManager& manager = DirectorManager::Get();
    manager.SampleTime(DirectorFrameTimes{1.0f, 0.5f, 0.5f});
    // Running a stage also applies queued commands, so a play command waiting for this graph would
    // have taken effect before the checks below.
    manager.RunStage(DirectorStage::kUpdate);
    EXPECT_FALSE(manager.IsInPlayingList(graph));
    EXPECT_EQ(node->GetTime(), 0.0);
    graph->Evaluate(0.25, 0, 0);
    EXPECT_DOUBLE_EQ(node->GetTime(), 0.25);
}

// Being scheduled and being in the playing state are separate things. The switch to manual takes
// the graph off the manager's lists, while IsPlaying stays true.
TEST_F(PlayableGraphTest, SwitchingAPlayingGraphToManualLeavesTheScheduleButKeepsPlaying)
{
    PlayableGraph* graph = NewGraph();
    RecordingPlayable* node = Node(graph, "n");
    Output(graph, node);
    graph->Play();
    DirectorManager& manager = DirectorManager::Get();
    manager.ApplyCommands();
    ASSERT_TRUE(manager.IsInPlayingList(graph));
    graph->SetTimeUpdateMode(DirectorUpdateMode::kManual);
    manager.ApplyCommands();
    EXPECT_TRUE(manager.IsInIdleList(graph));
    // GetScheduledList answers 0 for the worker list, 1 for the main-thread list and -1 for a
    // graph on neither.
    EXPECT_EQ(manager.GetScheduledList(graph), -1);
    EXPECT_TRUE(graph->IsPlaying());
    // A frame of 0.5 s is run to show that the graph is no longer advanced: had it stayed
    // scheduled, the node would stand at 0.5.
    manager.SampleTime(DirectorFrameTimes{1.0f, 0.5f, 0.5f});
    manager.RunStage(DirectorStage::kUpdate);
    EXPECT_EQ(node->GetTime(), 0.0);
}

TEST_F(PlayableGraphTest, TheEvaluationStageChangesOnlyWhileStopped)
{
    PlayableGraph* graph = NewGraph();
    graph->SetEvaluationStage(DirectorStage::kLateUpdate);
    EXPECT_EQ(graph->GetEvaluationStage(), DirectorStage::kLateUpdate);
    graph->Play();
    // No commands have been applied since Play, yet the stage is already locked. The call is
    // ignored and kLateUpdate, set while the graph was stopped, stays.
    graph->SetEvaluationStage(DirectorStage::kFixedUpdate);
    EXPECT_EQ(graph->GetEvaluationStage(), DirectorStage::kLateUpdate);
}

// Used as an onPrepare callback, so it runs in the middle of the graph's own prepare pass and
// calls Evaluate again from there. The delta of 0.1 differs from the outer one, so a nested
// advance would show in the node's time.
void EvaluateOwnGraph(RecordingPlayable& node)
{
    node.graph->Evaluate(0.1, 0, 0);
}

TEST_F(PlayableGraphTest, EvaluatingFromInsideItsOwnPassIsRefused)
{
    PlayableGraph* graph = NewGraph();
    RecordingPlayable* node = Node(graph, "n");
    node->onPrepare = &EvaluateOwnGraph;
    Output(graph, node);
    LogCapture capture;
    graph->Evaluate(0.5, 0, 0);
    EXPECT_EQ(capture.Count("A PlayableGraph is being directly or indirectly evaluated recursively."), 1u);
    // The refused inner call must not disturb the outer one. The node is prepared once and its
    // time is 0.5; had the inner evaluation run as well, the count would be higher and the time
    // would include its 0.1.
    EXPECT_EQ(node->prepareCount, 1);
    EXPECT_DOUBLE_EQ(node->GetTime(), 0.5);
}

TEST_F(PlayableGraphTest, AGraphWithoutOutputsWarnsOnEveryPrepareAndCallsNoNode)
{
    PlayableGraph* graph = NewGraph();
    RecordingPlayable* node = Node(graph, "n");
    LogCapture capture;
    graph->Evaluate(0.5, 0, 0);
    // The warning belongs to the prepare step, so this direct call gives one more on top of the
    // one from Evaluate. That makes the two counted below, and shows that the message is not
    // limited to once per graph.
    graph->PrepareFrame(EvaluationKind::kFrameUpdate, 0.5, 0, 0, false);
    EXPECT_EQ(capture.Count("PlayableGraph being evaluated with no outputs. Playables will not be updated"),
              2u);
    EXPECT_EQ(node->prepareCount, 0);
    EXPECT_EQ(node->GetTime(), 0.0);
}

// Destruction has two steps. DestroyPlayable marks the node and cuts its connections at once, but
// the memory, the count and the handle last until the pending nodes are freed at the end of the
// next Evaluate. Code that runs in between can still resolve the handle, so it has to check
// IsDestroyed as well.
TEST_F(PlayableGraphTest, ADestroyedPlayableCountsUntilTheEndOfTheNextEvaluate)
{
    PlayableGraph* graph = NewGraph();
    RecordingPlayable* root = Node(graph, "root");
    RecordingPlayable* child = Node(graph, "child");
    ASSERT_TRUE(graph->Connect(child, 0, root, -1));
    ScriptPlayableOutput* output = Output(graph, root);
    const HPlayable childHandle = child->GetHandle();
    const HPlayable rootHandle = root->GetHandle();
    EXPECT_EQ(graph->GetPlayableCount(), 2);
    graph->DestroyPlayable(childHandle);
    EXPECT_EQ(graph->GetPlayableCount(), 2);
    EXPECT_TRUE(childHandle.IsValid());
    EXPECT_TRUE(child->IsDestroyed());
    // The consumer's input is cleared straight away, so an evaluation before the free cannot walk
    // into the destroyed child.
    EXPECT_EQ(root->GetInput(0), nullptr);
    graph->DestroyPlayable(rootHandle);
    // For a destroyed source the output already answers null here. The raw pointer is checked
    // after the free, further down, where a leftover value would point at released memory.
    EXPECT_EQ(output->GetSourcePlayable(), nullptr);
    graph->Evaluate(0.1, 0, 0);
    EXPECT_EQ(graph->GetPlayableCount(), 0);
    EXPECT_FALSE(childHandle.IsValid());
    EXPECT_FALSE(rootHandle.IsValid());
    EXPECT_EQ(output->GetSourcePlayableRaw(), nullptr);
}

// A node feeding one consumer through two ports, crosswise (port 1 into the first input, port 0 into
// the second): destroying it frees both of its ports and both of the consumer's inputs.
TEST_F(PlayableGraphTest, DestroyingANodeFeedingOneConsumerThroughTwoPortsFreesBoth)
{
    PlayableGraph* graph = NewGraph();
    RecordingPlayable* consumer = Node(graph, "consumer");
    RecordingPlayable* feeder = Node(graph, "feeder");
    ASSERT_TRUE(feeder->SetOutputCount(2));
    ASSERT_TRUE(consumer->SetInputCount(2));
    // Port and input numbers differ on purpose in both connections. Cleanup that assumed port n
    // feeds input n would clear the wrong entries, so the port stored with each input has to be
    // used.
    ASSERT_TRUE(graph->Connect(feeder, 1, consumer, 0));
    ASSERT_TRUE(graph->Connect(feeder, 0, consumer, 1));
    ASSERT_EQ(feeder->GetOutput(0), consumer);
    ASSERT_EQ(feeder->GetOutput(1), consumer);
    graph->DestroyPlayable(feeder->GetHandle());
    EXPECT_EQ(consumer->GetInput(0), nullptr);
    EXPECT_EQ(consumer->GetInput(1), nullptr);
    EXPECT_EQ(feeder->GetOutput(0), nullptr);
    EXPECT_EQ(feeder->GetOutput(1), nullptr);
    // The feeder has not been freed yet, but a destroyed node no longer counts as a root.
    EXPECT_EQ(graph->GetRootPlayableCount(), 1) << "the consumer alone";
}

TEST_F(PlayableGraphTest, TheRootCacheListsNodesThatFeedNothing)
{
    PlayableGraph* graph = NewGraph();
    RecordingPlayable* a = Node(graph, "a");
    RecordingPlayable* b = Node(graph, "b");
    RecordingPlayable* c = Node(graph, "c");
    ASSERT_TRUE(graph->Connect(b, 0, a, -1));
    RecordingPlayable* d = Node(graph, "d");
    // A node with no output ports at all feeds nothing, so it is a root just like one whose ports
    // are empty.
    d->SetOutputCount(0);
    EXPECT_EQ(graph->GetRootPlayableCount(), 3);
    struct Case
    {
        int32_t index;
        const Playable* expected;
    };
    // The roots come in creation order: a, c, d. b is left out because it feeds a. An index below
    // zero or past the end gives a null handle.
    const Case cases[] = {{0, a}, {1, c}, {2, d}, {-1, nullptr}, {3, nullptr}, {1000, nullptr}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.index);
        const HPlayable root = graph->GetRootPlayable(k.index);
        EXPECT_EQ(root.Resolve(), k.expected);
        if (k.expected == nullptr)
        {
            EXPECT_TRUE(root.IsNull());
        }
    }
    // Destroying a frees the port of b, so one root leaves and one joins: a, c, d becomes b, c, d
    // and the count stays at 3. A root list gathered before the change must not be served again.
    graph->DestroyPlayable(a->GetHandle());
    EXPECT_EQ(graph->GetRootPlayableCount(), 3); // b is a root now, a is gone
    EXPECT_EQ(graph->GetRootPlayable(0).Resolve(), b);
}

TEST_F(PlayableGraphTest, ScriptOutputsOfOneNameShareTheNameIdentifier)
{
    PlayableGraph* graph = NewGraph();
    ScriptPlayableOutput* first = graph->CreateScriptOutput("Clock");
    ScriptPlayableOutput* second = graph->CreateScriptOutput("Clock");
    ScriptPlayableOutput* other = graph->CreateScriptOutput("clock");
    EXPECT_EQ(first->GetNameId(), second->GetNameId());
    // The identifier depends on letter case: "Clock" and "clock" are different names.
    EXPECT_NE(first->GetNameId(), other->GetNameId());
    // The common CRC-32 check value.
    EXPECT_EQ(PlayableOutputNameId("123456789"), 0xCBF43926u);
    // Sharing a name does not merge outputs. The two called "Clock" are separate objects and both
    // are counted.
    EXPECT_EQ(graph->GetOutputCount(), 3u);
    EXPECT_EQ(graph->GetFirstOutput(), first);
}

TEST_F(PlayableGraphTest, ConnectionsThatWouldMakeACycleAreRefused)
{
    PlayableGraph* graph = NewGraph();
    RecordingPlayable* a = Node(graph, "a");
    RecordingPlayable* b = Node(graph, "b");
    RecordingPlayable* c = Node(graph, "c");
    RecordingPlayable* d = Node(graph, "d");
    // Two ports each: port 0 of b and c goes to the chain below, and the cases all connect from
    // port 1.
    for (Playable* p : {static_cast<Playable*>(a), static_cast<Playable*>(b), static_cast<Playable*>(c),
                        static_cast<Playable*>(d)})
        p->SetOutputCount(2);
    // b -> a, c -> b: a is fed by b, b by c.
    ASSERT_TRUE(graph->Connect(b, 0, a, -1));
    ASSERT_TRUE(graph->Connect(c, 0, b, -1));
    struct Case
    {
        const char* label;
        Playable* source;
        Playable* destination;
        bool accepted;
    };
    // The rows share one graph and run in order, so an accepted edge is still there for the rows
    // after it. The first row also matters to the last: both use port 1 of d, which has to be free
    // again after the refusal.
    const Case cases[] = {
        {"a node into itself", d, d, false},
        {"the consumer back into its input", a, b, false},
        {"the top into the bottom of a chain", a, c, false},
        {"a second path to the same consumer", c, a, true},
        {"an unrelated node", d, c, true},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.label);
        LogCapture capture;
        const int32_t inputsBefore = k.destination->GetInputCount();
        EXPECT_EQ(graph->Connect(k.source, 1, k.destination, -1), k.accepted);
        EXPECT_EQ(capture.Count("Cannot connect playables: the connection would create a cycle"),
                  k.accepted ? 0u : 1u);
        // A destination index of -1 appends a new input. A refused connection must not leave that
        // extra input behind, so the count grows by one just for accepted rows.
        EXPECT_EQ(k.destination->GetInputCount(), inputsBefore + (k.accepted ? 1 : 0));
        EXPECT_EQ(k.source->GetOutput(1) != nullptr, k.accepted);
    }
    // The graph still evaluates (the walk ends).
    Output(graph, a);
    graph->Evaluate(0.1, 0, 0);
    // c now reaches a by two paths, directly and through b, but one evaluation prepares it once.
    EXPECT_EQ(c->prepareCount, 1);
}

// Many connections in one graph, each checked against a model of who feeds whom: the check keeps its
// marks between searches, so an answer must not depend on what earlier searches saw. Shapes with
// shared inputs (diamonds) and long chains both arise, and plain nodes are mixed with derived ones.
TEST_F(PlayableGraphTest, TheCycleCheckAgreesWithAModelOverManyConnections)
{
    struct Shape
    {
        const char* label;
        int nodes;
        int attempts;
        uint32_t seed;
        bool chain; // first link the nodes into one chain
    };
    const Shape shapes[] = {
        {"a few nodes, many tries", 6, 120, 7u, false},
        {"a wide graph", 60, 600, 11u, false},
        {"a long chain and cross links", 150, 400, 23u, true},
    };
    for (const Shape& shape : shapes)
    {
        SCOPED_TRACE(shape.label);
        PlayableGraph* graph = NewGraph();
        std::vector<Playable*> nodes;
        std::vector<int32_t> nextPort;
        for (int i = 0; i < shape.nodes; ++i)
        {
            Playable* node = (i % 3 == 0) ? static_cast<Playable*>(Node(graph, "n"))
                                          : graph->CreatePlayable(PlayableOutputKind::kScript, nullptr);
            ASSERT_NE(node, nullptr);
            // A node is a source at most once per attempt, plus once in the opening chain, so
            // attempts + 1 ports cannot run out (121 for 120 tries). A refusal therefore has to
            // come from the cycle check and not from a missing port.
            ASSERT_TRUE(node->SetOutputCount(shape.attempts + 1));
            nodes.push_back(node);
            nextPort.push_back(0);
        }
        // feeds[d] holds every node with an edge into d.
        std::vector<std::vector<int>> feeds(shape.nodes);
        // Walks the model from d towards its inputs with an explicit stack, and answers true as
        // soon as s turns up. Since d itself is the first node looked at, s equal to d counts as
        // true.
        const auto upstreamOf = [&](int d, int s) {
            // Whether s is d or feeds it, over the model.
            std::vector<char> seen(shape.nodes, 0);
            std::vector<int> pending{d};
            while (!pending.empty())
            {
                const int n = pending.back();
                pending.pop_back();
                if (n == s)
                    return true;
                // With shared inputs a node can be pushed several times before it is handled.
                // Skipping repeats keeps the walk proportional to the edges instead of to the
                // number of paths.
                if (seen[n] != 0)
                    continue;
                seen[n] = 1;
                for (int f : feeds[n])
                    pending.push_back(f);
            }
            return false;
        };
        const auto connect = [&](int s, int d) {
            // The arguments are swapped on purpose: a new edge s -> d closes a loop exactly when d
            // is s or already feeds it. With 1 -> 0 and 2 -> 1 in place, trying 0 -> 2 walks from
            // 0 through 1 to 2 and finds it, so the edge must be refused.
            const bool cycle = upstreamOf(s, d);
            LogCapture capture;
            const int32_t port = nextPort[s];
            const bool accepted = graph->Connect(nodes[s], port, nodes[d], -1);
            EXPECT_EQ(accepted, !cycle) << s << " -> " << d;
            EXPECT_EQ(capture.Count("Cannot connect playables: the connection would create a cycle"),
                      cycle ? 1u : 0u);
            // The model follows the graph's answer and not its own prediction, so after a mismatch
            // the two still describe the same edges. A refused attempt leaves its port free, so
            // the next try from that node uses it again.
            if (accepted)
            {
                ++nextPort[s];
                feeds[d].push_back(s);
            }
        };
        // Node i feeds node i - 1, which makes node 0 the final consumer of all the others. From
        // then on a try is refused exactly when d >= s, because a higher index already feeds every
        // lower one.
        if (shape.chain)
            for (int i = 1; i < shape.nodes; ++i)
                connect(i, i - 1);
        // A fixed seed gives the same sequence on each run, so a failure can be repeated. The
        // shift in the generator drops the low bits, which have short periods when the state wraps
        // at 32 bits.
        uint32_t state = shape.seed;
        const auto next = [&state](int bound) {
            state = state * 1664525u + 1013904223u;
            return static_cast<int>((state >> 8) % static_cast<uint32_t>(bound));
        };
        int refused = 0;
        for (int a = 0; a < shape.attempts; ++a)
        {
            const int s = next(shape.nodes);
            const int d = next(shape.nodes);
            refused += upstreamOf(s, d) ? 1 : 0;
            connect(s, d);
        }
        // Both answers were asked for.
        EXPECT_GT(refused, 0);
        EXPECT_LT(refused, shape.attempts);
        // The graph is still a tree of inputs the walk ends on.
        Output(graph, nodes[0]);
        graph->Evaluate(0.1, 0, 0);
    }
}

TEST_F(PlayableGraphTest, ASourcePortOfMinusOneIsTheSourcesLastPortAtBothEnds)
{
    PlayableGraph* graph = NewGraph();
    RecordingPlayable* source = Node(graph, "s");
    RecordingPlayable* destination = Node(graph, "d");
    source->SetOutputCount(3);
    ASSERT_TRUE(graph->Connect(source, -1, destination, -1));
    EXPECT_EQ(source->GetOutput(2), destination);
    EXPECT_EQ(source->GetOutput(0), nullptr);
    // The entry must hold the resolved port 2, not the -1 that was passed in. Disconnect starts
    // from the consumer's side and needs the real number to find the port to free.
    EXPECT_EQ(destination->GetInputEntry(0).sourcePort, 2);
    // Disconnecting from the consumer frees the same port.
    destination->Disconnect(0);
    EXPECT_EQ(source->GetOutput(2), nullptr);
}

// Connect touches two nodes, so a failure at either end must undo whatever was done at the other.
// The first attempt fails on the source's port, the second on the destination's input.
TEST_F(PlayableGraphTest, AFailedConnectionLeavesBothEndsAsTheyWere)
{
    PlayableGraph* graph = NewGraph();
    RecordingPlayable* source = Node(graph, "s");
    RecordingPlayable* first = Node(graph, "first");
    RecordingPlayable* second = Node(graph, "second");
    ASSERT_TRUE(graph->Connect(source, 0, first, -1));
    LogCapture capture;
    // The port is in use.
    EXPECT_FALSE(graph->Connect(source, 0, second, -1));
    EXPECT_EQ(capture.Count("Cannot connect output 0, it is already connected"), 1u);
    EXPECT_EQ(second->GetInputCount(), 0);
    EXPECT_EQ(source->GetOutput(0), first);
    // The input index does not exist: the source's port is freed again.
    source->SetOutputCount(2);
    // second has no inputs, so index 5 is out of range; an explicit index does not grow the input
    // list as -1 does.
    EXPECT_FALSE(graph->Connect(source, 1, second, 5));
    EXPECT_EQ(source->GetOutput(1), nullptr);
    EXPECT_EQ(second->GetInputCount(), 0);
    // No destination: nothing happens and the answer is true.
    EXPECT_TRUE(graph->Connect(source, 1, nullptr, 0));
    EXPECT_EQ(source->GetOutput(1), nullptr);
}

// The graph's handle dies on the Destroy call, while its nodes stay valid until the manager
// applies the queued command. In that gap the nodes can still be notified, which is what the
// journal check at the end relies on.
TEST_F(PlayableGraphTest, DestroyInvalidatesAtOnceAndFreesEverythingWhenApplied)
{
    const HPlayableGraph handle = PlayableGraph::Create("doomed");
    PlayableGraph* graph = handle.Resolve();
    graph->SetTimeUpdateMode(DirectorUpdateMode::kGameTime);
    RecordingPlayable* root = Node(graph, "root");
    RecordingPlayable* child = Node(graph, "child");
    ASSERT_TRUE(graph->Connect(child, 0, root, -1));
    Output(graph, root);
    const HPlayable rootHandle = root->GetHandle();
    graph->Play();
    DirectorManager& manager = DirectorManager::Get();
    manager.ApplyCommands();
    // Drops the entries of the start pass, so that the journal holds nothing but the destruction
    // pass. That pass runs from the output's source to its inputs, hence root before child.
    Journal().clear();
    PlayableGraph::Destroy(handle);
    EXPECT_FALSE(handle.IsValid());
    EXPECT_TRUE(rootHandle.IsValid());
    manager.ApplyCommands();
    EXPECT_FALSE(rootHandle.IsValid());
    // The destruction pass sees every reached node paused.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"root:state0", "child:state0"}));
}

// It reacts to the paused state alone. The start pass therefore leaves the graph on the worker
// list, as the test checks, and the request comes from within the destruction pass.
void ForbidWorkersOnPause(RecordingPlayable& node, PlayState state)
{
    if (state == PlayState::kPaused)
        node.graph->ForbidWorkerJobs();
}

TEST_F(PlayableGraphTest, NoCommandReachesAGraphAfterItsDestroyCommand)
{
    PlayableGraph* graph = NewGraph();
    RecordingPlayable* root = Node(graph, "root");
    // The destruction pass reaches a node that asks for the graph to leave the workers.
    root->onStateChange = &ForbidWorkersOnPause;
    Output(graph, root);
    graph->Play();
    DirectorManager& manager = DirectorManager::Get();
    manager.ApplyCommands();
    ASSERT_EQ(manager.GetScheduledList(graph), 0);
    PlayableGraph::Destroy(graph->GetHandle());
    // The flag is cleared by Destroy itself. Reading it is still allowed here because the graph is
    // not freed before the commands are applied.
    EXPECT_FALSE(graph->GetPlayingFlag());
    // A command queued behind the destroy in the same round is dropped, not applied to freed memory.
    manager.QueueCommand(graph, GraphCommand::kStop);
    manager.ApplyCommands();
    // The graph is gone by now. The pointer serves as a key for these lookups and must not be
    // dereferenced.
    EXPECT_FALSE(manager.IsInPlayingList(graph));
    EXPECT_FALSE(manager.IsInIdleList(graph));
    EXPECT_EQ(manager.GetScheduledList(graph), -1);
}

TEST_F(PlayableGraphTest, DestroySubgraphDestroysInputsBeforeTheirConsumer)
{
    PlayableGraph* graph = NewGraph();
    RecordingPlayable* top = Node(graph, "top");
    RecordingPlayable* left = Node(graph, "left");
    RecordingPlayable* leftLeaf = Node(graph, "leftLeaf");
    RecordingPlayable* right = Node(graph, "right");
    RecordingPlayable* consumer = Node(graph, "consumer");
    ASSERT_TRUE(graph->Connect(left, 0, top, -1));
    ASSERT_TRUE(graph->Connect(right, 0, top, -1));
    ASSERT_TRUE(graph->Connect(leftLeaf, 0, left, -1));
    ASSERT_TRUE(graph->Connect(top, 0, consumer, -1));
    // The walk goes from top towards its inputs: top, left, right and leftLeaf are marked, which
    // gives the 4 pending nodes. consumer lies on the other side, so it loses its input but lives
    // on, the one node left of 5.
    graph->DestroySubgraph(top->GetHandle());
    EXPECT_EQ(consumer->GetInput(0), nullptr);
    EXPECT_FALSE(consumer->IsDestroyed());
    for (Playable* p : {static_cast<Playable*>(top), static_cast<Playable*>(left),
                        static_cast<Playable*>(leftLeaf), static_cast<Playable*>(right)})
        EXPECT_TRUE(p->IsDestroyed());
    EXPECT_EQ(graph->GetPendingDestroyCount(), 4u);
    graph->DestroyPendingPlayables();
    EXPECT_EQ(graph->GetPlayableCount(), 1);
}

TEST_F(PlayableGraphTest, ADeepChainIsWalkedAndDestroyedWithoutRecursion)
{
    // Deep enough to exhaust an ordinary stack if a walk called itself once per node: even at 64
    // bytes a call, 200000 levels need about 12.8 MB. The depth covers both the evaluation and the
    // destruction of the subgraph.
    constexpr int kDepth = 200000;
    PlayableGraph* graph = NewGraph();
    Playable* top = graph->CreatePlayable(PlayableOutputKind::kScript, nullptr);
    Playable* last = top;
    for (int i = 1; i < kDepth; ++i)
    {
        Playable* next = graph->CreatePlayable(PlayableOutputKind::kScript, nullptr);
        ASSERT_TRUE(graph->Connect(next, 0, last, -1));
        last = next;
    }
    Output(graph, top);
    graph->Evaluate(0.5, 0, 0);
    EXPECT_DOUBLE_EQ(top->GetTime(), 0.5);
    // The last node is the far end of the chain, so its time shows that the walk got all the way
    // down.
    EXPECT_DOUBLE_EQ(last->GetTime(), 0.5);
    graph->DestroySubgraph(top->GetHandle());
    graph->DestroyPendingPlayables();
    EXPECT_EQ(graph->GetPlayableCount(), 0);
}
} // namespace
} // namespace playabletests

namespace playabletests
{
namespace
{
class PlayableGraphPortTest : public PlayableTest
{
};

// After each change no port may point at a node that does not hold a matching input, and no input
// may name a port that does not point back; a dangling pointer would be read once either end is
// freed.
void ExpectPortsAgree(PlayableGraph* graph)
{
    for (Playable* p = graph->GetFirstPlayable(); p != nullptr; p = p->m_ListNext)
    {
        for (int32_t port = 0; port < p->GetOutputCount(); ++port)
        {
            Playable* consumer = p->GetOutput(port);
            if (consumer == nullptr)
                continue;
            // Both the node and the port number have to match. A source may feed one consumer
            // through two ports, and then each port must find exactly one input of its own.
            int32_t matches = 0;
            for (int32_t i = 0; i < consumer->GetInputCount(); ++i)
                matches +=
                    consumer->GetInputEntry(i).input == p && consumer->GetInputEntry(i).sourcePort == port;
            EXPECT_EQ(matches, 1) << "port " << port;
        }
        // The opposite direction: a filled input must name a port that still points back at this
        // node. The loop above cannot see this, as it starts from ports that are set.
        for (int32_t i = 0; i < p->GetInputCount(); ++i)
        {
            const PlayableInputEntry& entry = p->GetInputEntry(i);
            if (entry.input != nullptr)
            {
                EXPECT_EQ(entry.input->GetOutput(entry.sourcePort), p) << "input " << i;
            }
        }
    }
}

TEST_F(PlayableGraphPortTest, ShrinkingAndReplacingLeaveNoPortPointingAtAMissingInput)
{
    struct Case
    {
        const char* label;
        // A plain function pointer, so the lambdas in the table cannot capture; everything they
        // change is passed in.
        void (*change)(PlayableGraph* graph, Playable* a, Playable* b, Playable* consumer);
        bool aFeedsConsumer;
        bool bFeedsConsumer;
        float weightOfInput0; // -1: the consumer has no input 0 any more
    };
    // Each row starts with a on input 0 at weight 0.25 and b on input 1. Replacing or clearing
    // input 0 through Connect keeps the weight at 0.25, whereas taking away the output ports of
    // its source puts it back to 1.
    const Case cases[] = {
        {"fewer inputs", [](PlayableGraph*, Playable*, Playable*, Playable* c) { c->SetInputCount(1); }, true,
         false, 0.25f},
        {"no inputs", [](PlayableGraph*, Playable*, Playable*, Playable* c) { c->SetInputCount(0); }, false,
         false, -1.0f},
        {"no output ports on a source",
         [](PlayableGraph*, Playable* a, Playable*, Playable*) { a->SetOutputCount(0); }, false, true, 1.0f},
        {"an input replaced by another source",
         [](PlayableGraph* g, Playable*, Playable* b, Playable* c)
         {
             // Port 0 of b is busy with input 1, so a second port is needed. Afterwards b feeds
             // both inputs and a feeds none.
             b->SetOutputCount(2);
             EXPECT_TRUE(g->Connect(b, 1, c, 0));
         },
         false, true, 0.25f},
        {"an input replaced by none",
         [](PlayableGraph* g, Playable*, Playable*, Playable* c)
         { EXPECT_TRUE(g->Connect(nullptr, 0, c, 0)); },
         false, true, 0.25f},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.label);
        PlayableGraph* graph = NewGraph();
        RecordingPlayable* a = Node(graph, "a");
        RecordingPlayable* b = Node(graph, "b");
        RecordingPlayable* consumer = Node(graph, "consumer");
        ASSERT_TRUE(graph->Connect(a, 0, consumer, -1));
        ASSERT_TRUE(graph->Connect(b, 0, consumer, -1));
        // A weight other than 1 lets the check below tell a kept weight from a reset one.
        consumer->SetInputWeight(0, 0.25f);
        k.change(graph, a, b, consumer);
        ExpectPortsAgree(graph);
        EXPECT_EQ(a->GetOutput(0) == consumer, k.aFeedsConsumer);
        EXPECT_EQ(b->GetOutput(0) == consumer || b->GetOutput(1) == consumer, k.bFeedsConsumer);
        EXPECT_FLOAT_EQ(consumer->GetInputWeight(0), k.weightOfInput0);
        // The consumer goes first, then its former sources: nothing reads the freed consumer.
        graph->DestroyPlayable(consumer->GetHandle());
        graph->DestroyPendingPlayables();
        ExpectPortsAgree(graph);
        // In the case that removed the ports of a there is no port 0 left; GetOutput answers null
        // for it too.
        EXPECT_EQ(a->GetOutput(0), nullptr);
        EXPECT_EQ(b->GetOutput(0), nullptr);
        // This call frees the nodes at once: the count is 0 without another
        // DestroyPendingPlayables.
        graph->DestroyAllPlayables();
        EXPECT_EQ(graph->GetPlayableCount(), 0);
    }
}
TEST_F(PlayableGraphPortTest, APlayableWaitingToBeFreedCannotBeConnected)
{
    PlayableGraph* graph = NewGraph();
    RecordingPlayable* live = Node(graph, "live");
    RecordingPlayable* doomed = Node(graph, "doomed");
    graph->DestroyPlayable(doomed->GetHandle());
    // Its handle stays valid until the deferred free, but neither end may take it.
    ASSERT_TRUE(doomed->GetHandle().IsValid());
    LogCapture capture;
    EXPECT_FALSE(graph->Connect(doomed, 0, live, -1));
    EXPECT_FALSE(graph->Connect(live, 0, doomed, -1));
    EXPECT_EQ(capture.Count("Cannot connect playables: a destroyed playable cannot be connected"), 2u);
    // Neither attempt may leave a trace on the live node: no appended input from the first, no
    // occupied port from the second. Either one would point at freed memory after the deferred
    // free.
    EXPECT_EQ(live->GetInputCount(), 0);
    EXPECT_EQ(live->GetOutput(0), nullptr);
    graph->DestroyPendingPlayables();
    ExpectPortsAgree(graph);
    EXPECT_EQ(graph->GetPlayableCount(), 1);
}
} // namespace
} // namespace playabletests
