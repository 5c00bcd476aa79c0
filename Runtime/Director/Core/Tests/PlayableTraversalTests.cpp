// The walk of a graph pass: order, delays turning into play, lead time, passthrough, nodes with two
// consumers, effective weights, and the script outputs' process pass.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "Runtime/Director/Core/PlayableTraversal.h"
#include "Runtime/Director/Core/Tests/PlayableTestSupport.h"
#include "Tests/AllocationCounter.h"

namespace playabletests
{
namespace
{
class PlayableTraversalTest : public PlayableTest
{
public:
    // Public because Node is protected: the lambda in the test below only has a reference to the
    // fixture type, and a derived class can't call a protected member through that.
    RecordingPlayable* MakeNode(PlayableGraph* graph) { return Node(graph, "n"); }
};

// One node of a small mixing tree, with the values that make its time move differently.
struct ShapedNode
{
    // An index into the table itself. A parent must stand before its children, because the tree is
    // built in one pass and looks the parent up among the nodes already made.
    int parent; // -1 for the root
    double speed;
    double delay;
    double duration;
    PlayableExtrapolation extrapolation;
    bool paused;
};
// The root has three children, 1 to 3. Nodes 4 and 5 hang below 1, and 6 below 2, so a delayed
// node and a slowed one each have something beneath them that depends on their speed and state.
const ShapedNode kShapedTree[] = {
    {-1, 1.0, 0.0, DBL_MAX, PlayableExtrapolation::kNone, false},
    {0, 2.0, 0.25, DBL_MAX, PlayableExtrapolation::kNone, false},
    {0, 0.5, 0.0, 0.4, PlayableExtrapolation::kLoop, false},
    {0, 1.0, 0.0, 0.3, PlayableExtrapolation::kHold, false},
    {1, 1.0, 0.1, 0.5, PlayableExtrapolation::kNone, false},
    {1, 3.0, 0.0, DBL_MAX, PlayableExtrapolation::kNone, true},
    {2, -1.0, 0.0, DBL_MAX, PlayableExtrapolation::kNone, false},
};

// The tree's times, delays, flags and play states after some frames, built from plain nodes
// (PlayableGraph::CreatePlayable) or from a derived kind that keeps the base operations.
std::vector<double> ShapedTreeState(PlayableTest& test, PlayableGraph* graph, bool plain,
                                    RecordingPlayable* (*derived)(PlayableTest&, PlayableGraph*))
{
    std::vector<Playable*> nodes;
    for (const ShapedNode& shape : kShapedTree)
    {
        Playable* node =
            plain ? graph->CreatePlayable(PlayableOutputKind::kScript, nullptr) : derived(test, graph);
        // This guards the comparison: were both trees of the same kind, equal results would prove
        // nothing.
        EXPECT_EQ(node->IsPlain(), plain);
        node->SetSpeed(shape.speed);
        node->SetDelay(shape.delay);
        node->SetDuration(shape.duration);
        node->SetExtrapolation(shape.extrapolation);
        // Pausing comes after SetDelay because Pause resets the delay to 0.
        if (shape.paused)
            node->Pause();
        if (shape.parent >= 0)
        {
            // EXPECT is used because the ASSERT macros return without a value, which this function
            // can't do.
            EXPECT_TRUE(graph->Connect(node, 0, nodes[shape.parent], -1));
        }
        nodes.push_back(node);
    }
    graph->CreateScriptOutput("out")->SetSourcePlayable(nodes[0]);
    std::vector<double> state;
    // Nine frames of 0.07 are enough for the states to change. Node 1 has 0.25 - 3 * 0.07 = 0.04
    // of its delay left after three frames and starts in the fourth. Node 3 would pass its
    // duration of 0.3 in the fifth, at 0.35, and is held.
    for (int frame = 0; frame < 9; ++frame)
    {
        graph->Evaluate(0.07, 0, 0);
        for (Playable* node : nodes)
        {
            state.push_back(node->GetTime());
            state.push_back(node->GetDelay());
            // The plain bit differs between the two trees by construction, so it is removed before
            // they are compared.
            state.push_back(static_cast<double>(node->GetFlags() & ~kPlayablePlain));
            state.push_back(static_cast<double>(node->GetLastEffectivePlayState()));
        }
    }
    // Four values for each of seven nodes over nine frames make 252 entries, in the same order for
    // both trees. The first is the root's time after one frame.
    return state;
}

TEST_F(PlayableTraversalTest, PlainNodesMoveAsNodesOfADerivedKind)
{
    auto derived = [](PlayableTest& test, PlayableGraph* graph) -> RecordingPlayable*
    { return static_cast<PlayableTraversalTest&>(test).MakeNode(graph); };
    const std::vector<double> plain = ShapedTreeState(*this, NewGraph("plain"), true, derived);
    const std::vector<double> virtualCalls = ShapedTreeState(*this, NewGraph("derived"), false, derived);
    // The doubles are compared exactly, not within a tolerance, so both kinds of node have to do
    // the same arithmetic in the same order.
    EXPECT_EQ(plain, virtualCalls);
    // The frames did move the tree: a loop wrapped, a hold held, a delay ran out.
    EXPECT_NE(plain.front(), 0.0);
}

TEST_F(PlayableTraversalTest, InputsAreVisitedDepthFirstInIndexOrder)
{
    PlayableGraph* graph = NewGraph();
    RecordingPlayable* root = Node(graph, "root");
    RecordingPlayable* a = Node(graph, "a");
    RecordingPlayable* b = Node(graph, "b");
    RecordingPlayable* c = Node(graph, "c");
    ASSERT_TRUE(graph->Connect(a, 0, root, -1));
    ASSERT_TRUE(graph->Connect(b, 0, root, -1));
    ASSERT_TRUE(graph->Connect(c, 0, a, -1));
    // Only input 0 of the root and input 0 of a are weighted; the root's input 1, which leads to
    // b, keeps its default of 1.
    root->SetInputWeight(0, 0.5f);
    a->SetInputWeight(0, 0.5f);
    Output(graph, root);
    // A node's change of state is reported when the walk reaches it, just before its own prepare,
    // and not for the whole graph up front.
    graph->Evaluate(0.1, 0, 0);
    // The prepare walk, then the script output's process pass in the same depth-first order.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"root:state1", "root:prepare", "a:state1", "a:prepare",
                                                   "c:state1", "c:prepare", "b:state1", "b:prepare",
                                                   "root:process", "a:process", "c:process", "b:process"}));
    // The effective weight is the product of the weights on the way down: 0.5 * 0.5 = 0.25 for c,
    // and 1 for b.
    EXPECT_FLOAT_EQ(c->lastEffectiveWeight, 0.25f);
    EXPECT_FLOAT_EQ(b->lastEffectiveWeight, 1.0f);
    EXPECT_EQ(root->lastPort, 0);
}

TEST_F(PlayableTraversalTest, ADelayedChildStartsWhenItsDelayRunsOutAtTheParentsSpeed)
{
    PlayableGraph* graph = NewGraph();
    RecordingPlayable* root = Node(graph, "root");
    RecordingPlayable* child = Node(graph, "child");
    ASSERT_TRUE(graph->Connect(child, 0, root, -1));
    root->SetSpeed(2.0);
    child->SetDelay(1.0);
    Output(graph, root);
    struct Step
    {
        double delay;
        double time;
        PlayState state;
    };
    // At the root's speed of 2, a pass of 0.3 gives the child 0.6. The first pass takes the delay
    // from 1.0 to 0.4. The second uses up the 0.4 and plays the remaining 0.2 at once, and the
    // third adds 0.6 to reach 0.8.
    const Step steps[] = {
        {0.4, 0.0, PlayState::kDelayed}, {0.0, 0.2, PlayState::kPlaying}, {0.0, 0.8, PlayState::kPlaying}};
    for (const Step& step : steps)
    {
        graph->Evaluate(0.3, 0, 0);
        EXPECT_NEAR(child->GetDelay(), step.delay, 1e-9);
        EXPECT_NEAR(child->GetTime(), step.time, 1e-9);
        EXPECT_EQ(child->GetPlayState(), step.state);
    }
    EXPECT_NEAR(root->GetTime(), 1.8, 1e-9);
    // Three passes but two prepares: the child is not prepared in the pass that ends with it still
    // delayed.
    EXPECT_EQ(child->prepareCount, 2);
}

TEST_F(PlayableTraversalTest, ALeadTimeAtLeastTheDelayPreparesDataWhileDelayed)
{
    PlayableGraph* graph = NewGraph();
    RecordingPlayable* root = Node(graph, "root");
    struct Case
    {
        float leadTime;
        int prepared;
    };
    // The lead time is compared with the delay left after the pass, 1.0 - 0.3 = 0.7. So 0.5 is too
    // short and 0.75 is enough, although it is below the delay first set.
    const Case cases[] = {{0.0f, 0}, {0.5f, 0}, {0.75f, 1}, {2.0f, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.leadTime);
        RecordingPlayable* child = Node(graph, "child");
        child->SetDelay(1.0);
        child->SetLeadTime(c.leadTime);
        // Dropping the inputs detaches the child of the previous case, so the new one becomes
        // input 0 and is the only node visited below the root.
        root->SetInputCount(0);
        ASSERT_TRUE(graph->Connect(child, 0, root, -1));
        // The output is made once and kept for the later cases, so the root isn't given a second
        // one.
        if (graph->GetFirstOutput() == nullptr)
            Output(graph, root);
        graph->Evaluate(0.3, 0, 0); // the delay is 0.7 afterwards
        EXPECT_EQ(child->prepareDataCount, c.prepared);
        // While the delay lasts, PrepareData is called in place of PrepareFrame.
        EXPECT_EQ(child->prepareCount, 0);
    }
}

TEST_F(PlayableTraversalTest, PassthroughForwardsTheVisitPortOrInputZero)
{
    PlayableGraph* graph = NewGraph();
    RecordingPlayable* pass = Node(graph, "pass");
    RecordingPlayable* first = Node(graph, "first");
    RecordingPlayable* second = Node(graph, "second");
    ASSERT_TRUE(graph->Connect(first, 0, pass, -1));
    ASSERT_TRUE(graph->Connect(second, 0, pass, -1));
    // In traversal mode 1 a visit goes on to a single input picked by its port, not to all of
    // them.
    pass->SetTraversalMode(1);
    // The root port is the output's position: the second output reaches input 1, the third (port 2,
    // beyond the inputs) input 0.
    Output(graph, nullptr, "unused");
    // The output without a source still takes position 0, so this one is at position 1 and its
    // port picks the second input.
    Output(graph, pass, "one");
    graph->Evaluate(0.1, 0, 0);
    EXPECT_EQ(first->prepareCount, 0);
    EXPECT_EQ(second->prepareCount, 1);
    Output(graph, pass, "two");
    graph->Evaluate(0.1, 0, 0);
    // Both outputs run in the second pass. Port 1 reaches the second node again, making 2, and
    // port 2 falls back to input 0, making 1 for the first. The passthrough node is reached by
    // both outputs in that pass but prepared once, so its count is 2 and not 3.
    EXPECT_EQ(second->prepareCount, 2);
    EXPECT_EQ(first->prepareCount, 1);
    EXPECT_EQ(pass->prepareCount, 2);
}

TEST_F(PlayableTraversalTest, ANodeWithTwoConsumersIsProcessedOncePerPass)
{
    PlayableGraph* graph = NewGraph();
    RecordingPlayable* root = Node(graph, "root");
    RecordingPlayable* left = Node(graph, "left");
    RecordingPlayable* right = Node(graph, "right");
    RecordingPlayable* shared = Node(graph, "shared");
    // Each consumer needs an output port of its own, so the shared node gets two before it is
    // connected.
    shared->SetOutputCount(2);
    ASSERT_TRUE(graph->Connect(left, 0, root, -1));
    ASSERT_TRUE(graph->Connect(right, 0, root, -1));
    ASSERT_TRUE(graph->Connect(shared, 0, left, -1));
    ASSERT_TRUE(graph->Connect(shared, 1, right, -1));
    Output(graph, root);
    graph->Evaluate(0.25, 0, 0);
    graph->Evaluate(0.25, 0, 0);
    // The shared node is reached through both sides in each of the two passes. Counting each
    // arrival would give 4 prepares and a time of 1.0; once per pass gives 2 and 0.5.
    EXPECT_EQ(shared->prepareCount, 2);
    EXPECT_DOUBLE_EQ(shared->GetTime(), 0.5);
    // The script output's process pass, too, reaches it once per evaluation.
    EXPECT_EQ(shared->processCount, 2);
    EXPECT_EQ(left->processCount, 2);
}

TEST_F(PlayableTraversalTest, ALatticeOfSharedInputsIsVisitedOncePerNodeNotOncePerPath)
{
    // Two playables a level, each feeding both of the level above: 2^40 paths to the bottom.
    constexpr int kLevels = 40;
    PlayableGraph* graph = NewGraph();
    RecordingPlayable* root = Node(graph, "root");
    std::vector<RecordingPlayable*> all{root};
    std::vector<RecordingPlayable*> level{root};
    for (int i = 1; i < kLevels; ++i)
    {
        std::vector<RecordingPlayable*> next;
        for (int k = 0; k < 2; ++k)
        {
            RecordingPlayable* node = Node(graph, "n");
            // A node has one output for each node above it, and output j feeds node j.
            node->SetOutputCount(static_cast<int32_t>(level.size()));
            for (size_t j = 0; j < level.size(); ++j)
                ASSERT_TRUE(graph->Connect(node, static_cast<int32_t>(j), level[j], -1));
            next.push_back(node);
            all.push_back(node);
        }
        level = next;
    }
    Output(graph, root);
    graph->Evaluate(0.5, 0, 0);
    // There are 79 nodes in all, one at the top and two on each of the 39 levels below. A second
    // visit to a node would show in its counts and double its time.
    for (RecordingPlayable* node : all)
    {
        ASSERT_EQ(node->prepareCount, 1);
        ASSERT_EQ(node->processCount, 1);
        ASSERT_DOUBLE_EQ(node->GetTime(), 0.5);
    }
}

TEST_F(PlayableTraversalTest, DerivedPlayStates)
{
    PlayableGraph* graph = NewGraph();
    Playable* child = graph->CreatePlayable(PlayableOutputKind::kScript, nullptr);
    struct Case
    {
        PlayState parent;
        double delay;
        PlayState own;
        PlayState expected;
    };
    // A delay above 0 makes the result delayed, whatever the parent does. Without one, a parent
    // that is paused or delayed passes its state down, and the node's own state counts only below
    // a playing parent.
    const Case cases[] = {
        {PlayState::kPaused, 0.0, PlayState::kPlaying, PlayState::kPaused},
        {PlayState::kPaused, 1.0, PlayState::kPlaying, PlayState::kDelayed},
        {PlayState::kPlaying, 0.0, PlayState::kPlaying, PlayState::kPlaying},
        {PlayState::kPlaying, 0.0, PlayState::kPaused, PlayState::kPaused},
        {PlayState::kPlaying, 0.5, PlayState::kPaused, PlayState::kDelayed},
        {PlayState::kDelayed, 0.0, PlayState::kPaused, PlayState::kDelayed},
    };
    for (const Case& c : cases)
    {
        // The state is written directly because Play and Pause would also reset the delay.
        child->SetPlayStateRaw(c.own);
        child->SetDelay(c.delay);
        EXPECT_EQ(DerivePlayState(c.parent, *child), c.expected);
    }
}

TEST_F(PlayableTraversalTest, TheScriptProcessPassSkipsPausedAndDelayedSubtrees)
{
    PlayableGraph* graph = NewGraph();
    RecordingPlayable* root = Node(graph, "root");
    RecordingPlayable* paused = Node(graph, "paused");
    RecordingPlayable* belowPaused = Node(graph, "belowPaused");
    RecordingPlayable* delayed = Node(graph, "delayed");
    RecordingPlayable* playing = Node(graph, "playing");
    ASSERT_TRUE(graph->Connect(paused, 0, root, -1));
    ASSERT_TRUE(graph->Connect(delayed, 0, root, -1));
    ASSERT_TRUE(graph->Connect(playing, 0, root, -1));
    ASSERT_TRUE(graph->Connect(belowPaused, 0, paused, -1));
    // Only the upper node is paused. The one below is still playing by its own state, so its count
    // of 0 comes from the skipped subtree.
    paused->Pause();
    delayed->SetDelay(5.0);
    ScriptPlayableOutput* first = Output(graph, root, "first");
    first->SetSourceOutputPort(0);
    Output(graph, root, "second");
    graph->Evaluate(0.1, 0, 0);
    // Two script outputs over the same root: twice per pass.
    EXPECT_EQ(root->processCount, 2);
    EXPECT_EQ(playing->processCount, 2);
    EXPECT_EQ(paused->processCount, 0);
    EXPECT_EQ(belowPaused->processCount, 0);
    EXPECT_EQ(delayed->processCount, 0);
}

TEST_F(PlayableTraversalTest, OutputsAcceptSourcesByKind)
{
    PlayableGraph* graph = NewGraph();
    ScriptPlayableOutput* output = graph->CreateScriptOutput("out");
    RecordingPlayable* animation =
        graph->CreatePlayableOf<RecordingPlayable>("anim", PlayableOutputKind::kAnimation);
    RecordingPlayable* script = Node(graph, "script");
    // A refused source changes nothing: the output still has no source and its change flag stays
    // clear.
    EXPECT_FALSE(output->SetSourcePlayable(animation));
    EXPECT_EQ(output->GetSourcePlayable(), nullptr);
    EXPECT_FALSE(output->GetConnectionsChanged());
    EXPECT_TRUE(output->SetSourcePlayable(script));
    EXPECT_TRUE(output->GetConnectionsChanged());
    // The flag is cleared by hand so that the next calls can be judged alone. Removing the source
    // succeeds without raising it, while setting the same script again does raise it.
    output->SetConnectionsChanged(false);
    EXPECT_TRUE(output->SetSourcePlayable(nullptr));
    EXPECT_FALSE(output->GetConnectionsChanged());
    EXPECT_TRUE(output->SetSourcePlayable(script));
    EXPECT_TRUE(output->GetConnectionsChanged());
}
TEST_F(PlayableTraversalTest, ASpeedBeyondTheFloatRangeSaturates)
{
    struct Case
    {
        double speed;
        double time; // after one pass of 1 s
    };
    // 1e300 is far above the largest float, so the speed is held at that limit with its sign kept.
    // After one second the time equals the speed, and it stays finite.
    const Case cases[] = {{2.0, 2.0}, {1e300, FLT_MAX}, {-1e300, -FLT_MAX}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.speed);
        PlayableGraph* graph = NewGraph();
        RecordingPlayable* root = Node(graph, "root");
        RecordingPlayable* child = Node(graph, "child");
        ASSERT_TRUE(graph->Connect(child, 0, root, -1));
        root->SetSpeed(c.speed);
        Output(graph, root);
        graph->Evaluate(1.0, 0, 0);
        EXPECT_DOUBLE_EQ(root->GetTime(), c.time);
        // The child runs at the parent's (saturated) speed times its own.
        EXPECT_DOUBLE_EQ(child->GetTime(), c.time);
    }
}
// A chain deeper than both the walk's recursion and its in-place stack, each link with a leaf beside
// the next link: the order, the delay met deep in the chain and the leaves' weights are those of
// the plain depth-first walk at every depth.
TEST_F(PlayableTraversalTest, AChainPastEveryStackBoundIsWalkedInDepthFirstOrder)
{
    constexpr int kLinks = 300;
    constexpr int kDelayedLink = 100;
    PlayableGraph* graph = NewGraph();
    std::vector<std::string> names;
    // Entry 2 * i names link i and entry 2 * i + 1 the leaf beside it.
    for (int i = 0; i < kLinks; ++i)
    {
        names.push_back("c" + std::to_string(i));
        names.push_back("l" + std::to_string(i));
    }
    std::vector<RecordingPlayable*> links;
    std::vector<RecordingPlayable*> leaves;
    for (int i = 0; i < kLinks; ++i)
    {
        links.push_back(Node(graph, names[2 * i].c_str()));
        if (i > 0)
        {
            // The next link is connected before the leaf, so it is input 0 and the leaf input 1.
            // The walk therefore reaches the bottom of the chain before it visits a single leaf.
            // The last link has no leaf.
            ASSERT_TRUE(graph->Connect(links[i], 0, links[i - 1], -1));
            leaves.push_back(Node(graph, names[2 * (i - 1) + 1].c_str()));
            ASSERT_TRUE(graph->Connect(leaves.back(), 0, links[i - 1], -1));
            links[i - 1]->SetInputWeight(1, 0.5f);
        }
    }
    // The delay is shorter than the pass of 0.1, so this link starts within the pass and
    // everything below it gets the remaining 0.05.
    links[kDelayedLink]->SetDelay(0.05);
    Output(graph, links[0]);
    graph->Evaluate(0.1, 0, 0);

    std::vector<std::string> expected;
    for (int i = 0; i < kLinks; ++i)
        expected.push_back(names[2 * i] + ":prepare");
    // The leaves come in reverse, deepest first, as the walk returns up the chain to the second
    // input of each link.
    for (int i = kLinks - 2; i >= 0; --i)
        expected.push_back(names[2 * i + 1] + ":prepare");
    std::vector<std::string> prepared;
    // State and process entries are left out, as only the order of the prepare walk is compared.
    // The 8 is the length of ":prepare".
    for (const std::string& entry : Journal())
        if (entry.size() > 8 && entry.compare(entry.size() - 8, 8, ":prepare") == 0)
            prepared.push_back(entry);
    EXPECT_EQ(prepared, expected);

    // Past the delayed link the remaining delta is what the delay left over.
    for (int i = 0; i < kLinks; ++i)
        EXPECT_DOUBLE_EQ(links[i]->GetTime(), i < kDelayedLink ? 0.1 : 0.05) << i;
    for (int i = 0; i < kLinks - 1; ++i)
    {
        EXPECT_DOUBLE_EQ(leaves[i]->GetTime(), i < kDelayedLink ? 0.1 : 0.05) << i;
        // The links keep their default weight of 1, so a leaf's effective weight is its own 0.5 at
        // any depth.
        EXPECT_FLOAT_EQ(leaves[i]->lastEffectiveWeight, 0.5f) << i;
    }
}
// The frame passes of a mixing tree with a chain deep enough to leave the recursion for the explicit
// stack allocate nothing, and still move every node.
TEST_F(PlayableTraversalTest, FramePassesAllocateNothing)
{
    PlayableGraph* graph = NewGraph();
    std::vector<Playable*> nodes;
    for (int i = 0; i < 200; ++i)
    {
        nodes.push_back(graph->CreatePlayable(PlayableOutputKind::kScript, nullptr));
        if (i > 0)
        {
            // Up to four children share a parent: nodes 1 to 4 go under node 0, 5 to 8 under node
            // 1, and so on.
            ASSERT_TRUE(graph->Connect(nodes.back(), 0, nodes[(i - 1) / 4], -1));
        }
    }
    for (int i = 0; i < 120; ++i)
    {
        nodes.push_back(graph->CreatePlayable(PlayableOutputKind::kScript, nullptr));
        // The node just before the new one is its parent, so these 120 form a single chain that
        // starts below node 199, the last of the tree.
        ASSERT_TRUE(graph->Connect(nodes.back(), 0, nodes[nodes.size() - 2], -1));
    }
    Output(graph, nodes[0]);
    // Two frames run before counting starts, so that memory the graph sets up on first use doesn't
    // count against the later frames.
    for (int frame = 0; frame < 2; ++frame)
    {
        // PrepareFrame is called directly here, without Evaluate, so the test steps the frame
        // counter itself before each pass.
        graph->IncrementFrameCounter();
        graph->PrepareFrame(EvaluationKind::kFrameUpdate, 0.25, 0, 0, false);
    }
    enginetests::AllocationCounter counter;
    // If the counter isn't working, its total of 0 would prove nothing, so the test stops here.
    ASSERT_TRUE(counter.IsCounting());
    for (int frame = 0; frame < 4; ++frame)
    {
        graph->IncrementFrameCounter();
        graph->PrepareFrame(EvaluationKind::kFrameUpdate, 0.25, 0, 0, false);
    }
    // Counting ends before the checks on the nodes, so nothing they allocate is included.
    EXPECT_EQ(counter.Stop(), 0);
    // Two frames before counting and four during it move each node by 6 * 0.25 = 1.5, which shows
    // that the counted passes did real work.
    for (Playable* node : nodes)
        EXPECT_DOUBLE_EQ(node->GetTime(), 1.5);
}
} // namespace
} // namespace playabletests
