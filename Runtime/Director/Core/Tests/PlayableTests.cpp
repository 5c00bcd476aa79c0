// The playable node: the time arithmetic of AdvanceTime and SetTime, ports and weights, the
// connection-block size classes, and the connection messages.
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "Runtime/Director/Core/PlayableScriptCallbacks.h"
#include "Runtime/Director/Core/Tests/PlayableTestSupport.h"
#include "Tests/LogCapture.h"

namespace playabletests
{
namespace
{
class PlayableNodeTest : public PlayableTest
{
};

// The deltas are applied in order to one node, and the time and flags are compared only after the
// last of them.
struct AdvanceCase
{
    const char* label;
    PlayableExtrapolation extrapolation;
    double duration;
    std::vector<double> deltas;
    double time;
    uint32_t flags; // of kPlayableDone, kPlayableLooped, kPlayableHeld, kPlayableAdvanced
};

const AdvanceCase kAdvanceCases[] = {
    {"none, before the end", PlayableExtrapolation::kNone, 1.0, {0.4}, 0.4, kPlayableAdvanced},
    {"none stops at the duration",
     PlayableExtrapolation::kNone,
     1.0,
     {0.7, 0.7},
     1.0,
     kPlayableDone | kPlayableAdvanced},
    {"none keeps done after moving back",
     PlayableExtrapolation::kNone,
     1.0,
     {1.5, -0.5},
     0.5,
     kPlayableDone | kPlayableAdvanced},
    {"hold at the duration",
     PlayableExtrapolation::kHold,
     1.0,
     {0.7, 0.7},
     1.0,
     kPlayableHeld | kPlayableAdvanced},
    {"hold again on the next advance",
     PlayableExtrapolation::kHold,
     1.0,
     {1.2, 0.1},
     1.0,
     kPlayableHeld | kPlayableAdvanced},
    {"hold before the end", PlayableExtrapolation::kHold, 1.0, {0.5}, 0.5, kPlayableAdvanced},
    {"loop wraps", PlayableExtrapolation::kLoop, 1.0, {0.9, 0.2}, 0.1, kPlayableLooped | kPlayableAdvanced},
    {"loop exactly at the duration",
     PlayableExtrapolation::kLoop,
     1.0,
     {1.0},
     0.0,
     kPlayableLooped | kPlayableAdvanced},
    {"loop with a tiny duration resets",
     PlayableExtrapolation::kLoop,
     1e-7,
     {0.3},
     0.0,
     kPlayableLooped | kPlayableAdvanced},
    {"loop backwards does not wrap",
     PlayableExtrapolation::kLoop,
     1.0,
     {0.2, -0.5},
     -0.3,
     kPlayableLooped | kPlayableAdvanced},
    {"loop flag clears on the next plain advance",
     PlayableExtrapolation::kLoop,
     1.0,
     {0.9, 0.2, 0.1},
     0.2,
     kPlayableAdvanced},
};

TEST_F(PlayableNodeTest, AdvanceTimeFollowsTheExtrapolation)
{
    PlayableGraph* graph = NewGraph();
    // A fresh node for each case keeps sticky flags such as done from leaking into the next one.
    // The nodes are connected to nothing, since AdvanceTime is called on them directly.
    for (const AdvanceCase& c : kAdvanceCases)
    {
        SCOPED_TRACE(c.label);
        Playable* node = graph->CreatePlayable(PlayableOutputKind::kScript, nullptr);
        node->SetExtrapolation(c.extrapolation);
        node->SetDuration(c.duration);
        for (double delta : c.deltas)
            node->AdvanceTime(delta);
        // The tolerance is needed because sums such as 0.9 + 0.2 - 1.0 are not exactly 0.1 in
        // binary.
        EXPECT_NEAR(node->GetTime(), c.time, 1e-12);
        // Other flag bits, such as the one for plain nodes, are masked out so that they can't fail
        // the comparison.
        const uint32_t mask = kPlayableDone | kPlayableLooped | kPlayableHeld | kPlayableAdvanced;
        EXPECT_EQ(node->GetFlags() & mask, c.flags);
    }
}

TEST_F(PlayableNodeTest, SetTimeTwiceKeepsThePreviousTimeAndTheNextAdvanceDoesNotMove)
{
    PlayableGraph* graph = NewGraph();
    Playable* node = graph->CreatePlayable(PlayableOutputKind::kScript, nullptr);
    node->AdvanceTime(0.5);
    node->SetTime(2.0);
    // The second set before an advance must not make 2.0 the previous time. The previous time
    // stays 0.5, where the last advance left it.
    node->SetTime(3.0);
    EXPECT_DOUBLE_EQ(node->GetPreviousTime(), 0.5);
    EXPECT_DOUBLE_EQ(node->GetTime(), 3.0);
    // The first advance after SetTime uses up the pending set and leaves the time at 3.0, ignoring
    // its delta. Both the advanced and the time-set flags are clear afterwards, so the script
    // frame data below can't be read off the time-set flag alone.
    node->AdvanceTime(1.0);
    EXPECT_DOUBLE_EQ(node->GetTime(), 3.0);
    EXPECT_EQ(node->GetFlags() & (kPlayableAdvanced | kPlayableTimeSet), 0u);
    // The frame data of that pass reports the time as set.
    FrameInfo frame;
    EXPECT_EQ(MakeScriptFrameData(*node, frame, 0.0).flags & kScriptFrameTimeSet, kScriptFrameTimeSet);
    // The next advance is an ordinary one: 3.0 + 1.0 = 4.0, and the frame data stops reporting a
    // set time.
    node->AdvanceTime(1.0);
    EXPECT_DOUBLE_EQ(node->GetTime(), 4.0);
    EXPECT_EQ(MakeScriptFrameData(*node, frame, 0.0).flags & kScriptFrameTimeSet, 0u);
}

TEST_F(PlayableNodeTest, PropagatedSetTimeReachesEveryInput)
{
    PlayableGraph* graph = NewGraph();
    RecordingPlayable* root = Node(graph, "root");
    RecordingPlayable* child = Node(graph, "child");
    ASSERT_TRUE(graph->Connect(child, 0, root, -1));
    root->SetTime(1.5);
    // Propagation is off by default, so the first SetTime stays on the root.
    EXPECT_EQ(child->GetTime(), 0.0);
    root->SetPropagateSetTime(true);
    root->SetTime(2.5);
    EXPECT_DOUBLE_EQ(child->GetTime(), 2.5);
}

TEST_F(PlayableNodeTest, AFifthInputMovesTheNodeToTheNextBlockClass)
{
    PlayableGraph* graph = NewGraph();
    RecordingPlayable* mixer = Node(graph, "mixer");
    std::vector<RecordingPlayable*> inputs;
    // The count is compared with this baseline rather than with a fixed number, so blocks already
    // in use elsewhere don't matter. It is taken once the mixer exists, and the mixer alone should
    // add to it.
    const int64_t class1Before = GetConnectionPoolCounters().inUse[1];
    for (int i = 0; i < 5; ++i)
    {
        inputs.push_back(Node(graph, "in"));
        ASSERT_TRUE(graph->Connect(inputs.back(), 0, mixer, -1));
        // Weights are written while the node still grows. Those of inputs 0 to 3 are set before
        // the fifth connect moves the block, so the checks below show that the move copies weights
        // as well as sources.
        mixer->SetInputWeight(i, 0.1f * static_cast<float>(i + 1));
    }
    EXPECT_EQ(GetConnectionPoolCounters().inUse[1], class1Before + 1);
    ASSERT_EQ(mixer->GetInputCount(), 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(mixer->GetInput(i), inputs[i]);
        EXPECT_FLOAT_EQ(mixer->GetInputWeight(i), 0.1f * static_cast<float>(i + 1));
    }
    // Far past the largest class: class 4 grows in place and keeps every entry.
    ASSERT_TRUE(mixer->SetInputCount(300));
    EXPECT_EQ(mixer->GetInput(4), inputs[4]);
    // Inputs added by SetInputCount start with weight 0, whereas an input freed by Disconnect goes
    // back to 1.
    EXPECT_FLOAT_EQ(mixer->GetInputWeight(299), 0.0f);
}

TEST_F(PlayableNodeTest, WeightsAfterDisconnectAndAfterGrowth)
{
    PlayableGraph* graph = NewGraph();
    RecordingPlayable* mixer = Node(graph, "mixer");
    RecordingPlayable* input = Node(graph, "in");
    ASSERT_TRUE(graph->Connect(input, 0, mixer, -1));
    mixer->SetInputWeight(0, 0.25f);
    mixer->Disconnect(0);
    // Disconnecting drops the weight of 0.25 for the default 1 and clears both ends of the link:
    // the entry's source port here and the source's output 0.
    EXPECT_FLOAT_EQ(mixer->GetInputWeight(0), 1.0f);
    EXPECT_EQ(mixer->GetInputEntry(0).sourcePort, -1);
    EXPECT_EQ(input->GetOutput(0), nullptr);
    ASSERT_TRUE(mixer->SetInputCount(3));
    struct Case
    {
        int32_t index;
        float set;
        float expected;
    };
    // With three inputs, -1.0 is clamped to 0 and 0.5 is kept. Indices 3 and -1 lie outside 0 to
    // 2, so setting them does nothing and reading them returns -1.0, a value no real input can
    // hold because negative weights are clamped.
    const Case cases[] = {
        {1, -1.0f, 0.0f}, {2, 0.5f, 0.5f}, {3, 0.5f, -1.0f}, {-1, 0.5f, -1.0f}, {0, 0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        mixer->SetInputWeight(c.index, c.set);
        EXPECT_FLOAT_EQ(mixer->GetInputWeight(c.index), c.expected);
    }
}

TEST_F(PlayableNodeTest, PortErrorsLogTheirMessagesAndChangeNothing)
{
    PlayableGraph* graph = NewGraph();
    RecordingPlayable* node = Node(graph, "n");
    RecordingPlayable* consumer = Node(graph, "c");
    struct Case
    {
        const char* label;
        // Lambdas without captures convert to this plain function pointer, so both nodes come in
        // as arguments. The cases share the two nodes and run in order: the link made by the first
        // case is still there for the rest.
        void (*act)(Playable& node, Playable& consumer);
        const char* message;
    };
    const Case cases[] = {
        {"used port, null consumer",
         [](Playable& n, Playable& c)
         {
             // The port is filled first, so the call with a null consumer is turned down for the
             // used port.
             n.SetOutputConnection(&c, 0);
             EXPECT_FALSE(n.SetOutputConnection(nullptr, 0));
         },
         "Cannot connect output 0, it is already connected, the tree topology will be invalid. Disconnect it "
         "first"},
        {"missing port", [](Playable& n, Playable& c) { EXPECT_FALSE(n.SetOutputConnection(&c, 3)); },
         "attempting to explicitely set an output connection to a non-existing port"},
        {"missing input", [](Playable& n, Playable&) { n.DisconnectInput(2); },
         "Attempt to disconnect invalid input (2)"},
        {"missing output", [](Playable& n, Playable&) { n.DisconnectOutput(4); },
         "Attempt to disconnect invalid output (4)"},
        {"negative input count", [](Playable& n, Playable&) { EXPECT_FALSE(n.SetInputCount(-1)); },
         "Playable Input Count cannot be a negative number."},
        {"too many inputs",
         [](Playable& n, Playable&) { EXPECT_FALSE(n.SetInputCount(kMaxPlayablePortCount + 1)); },
         "Playable Input Count cannot exceed 1048576."},
        {"negative output count", [](Playable& n, Playable&) { EXPECT_FALSE(n.SetOutputCount(-3)); },
         "Playable Output Count cannot be a negative number."},
        {"negative lead time", [](Playable& n, Playable&) { n.SetLeadTime(-0.5f); },
         "Can't set a negative lead time (-0.50), value clamped to 0.0f."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // A new capture for each case means the count below covers that case alone and shows that
        // the message is logged exactly once.
        LogCapture capture;
        c.act(*node, *consumer);
        EXPECT_EQ(capture.Count(c.message), 1u);
    }
    // After all the cases the node holds just what the first one gave it, one output leading to
    // the consumer. The rejected counts left no ports behind, and the negative lead time became 0.
    EXPECT_EQ(node->GetOutput(0), consumer);
    EXPECT_EQ(node->GetOutputCount(), 1);
    EXPECT_EQ(node->GetInputCount(), 0);
    EXPECT_EQ(node->GetLeadTime(), 0.0f);
    // Once port 0 is free again, a connection with port -1, which names no particular port, is
    // accepted.
    node->DisconnectOutput(0);
    EXPECT_TRUE(node->SetOutputConnection(consumer, -1));
}

TEST_F(PlayableNodeTest, PlayPauseAndDelayMakeThePlayState)
{
    PlayableGraph* graph = NewGraph();
    Playable* node = graph->CreatePlayable(PlayableOutputKind::kScript, nullptr);
    EXPECT_EQ(node->GetPlayState(), PlayState::kPlaying);
    // A pending delay shows as delayed even though the node was playing. Pause and Play both drop
    // the delay, so a delay has to be set after them to last.
    node->SetDelay(1.0);
    EXPECT_EQ(node->GetPlayState(), PlayState::kDelayed);
    node->Pause();
    EXPECT_EQ(node->GetPlayState(), PlayState::kPaused);
    EXPECT_EQ(node->GetDelay(), 0.0);
    node->SetDelay(1.0);
    node->Play();
    EXPECT_EQ(node->GetPlayState(), PlayState::kPlaying);
    EXPECT_EQ(node->GetDelay(), 0.0);
    // A new node has no practical end: its duration is the largest double, with no extrapolation.
    EXPECT_EQ(node->GetDuration(), DBL_MAX);
    EXPECT_EQ(node->GetExtrapolation(), PlayableExtrapolation::kNone);
}
TEST_F(PlayableNodeTest, PropagatedSetTimeCopesWithDeepChainsAndManyPaths)
{
    struct Case
    {
        const char* label;
        int levels;
        bool lattice; // two nodes a level, each fed by both of the next level: 2^levels paths
    };
    // The chain would overflow the call stack if each level took a recursive call. The lattice has
    // only 95 nodes, but a walk that followed every path instead of marking nodes would not finish
    // in useful time.
    const Case cases[] = {{"a deep chain", 200000, false}, {"a lattice of many paths", 48, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        PlayableGraph* graph = NewGraph();
        std::vector<Playable*> all;
        std::vector<Playable*> level{graph->CreatePlayable(PlayableOutputKind::kScript, nullptr)};
        all.push_back(level[0]);
        for (int i = 1; i < c.levels; ++i)
        {
            std::vector<Playable*> next;
            for (int k = 0; k < (c.lattice ? 2 : 1); ++k)
            {
                Playable* node = graph->CreatePlayable(PlayableOutputKind::kScript, nullptr);
                // An output port holds one consumer, so a node needs as many outputs as there are
                // nodes in the level above. Output j goes to node j of that level.
                node->SetOutputCount(static_cast<int32_t>(level.size()));
                for (size_t j = 0; j < level.size(); ++j)
                    ASSERT_TRUE(graph->Connect(node, static_cast<int32_t>(j), level[j], -1));
                next.push_back(node);
                all.push_back(node);
            }
            level = next;
        }
        // The flag is off on new nodes, so it is set on the whole graph before the one SetTime at
        // the top.
        for (Playable* p : all)
            p->SetPropagateSetTime(true);
        all[0]->SetTime(7.0);
        // ASSERT stops at the first wrong node; EXPECT could print 200000 failures.
        for (Playable* p : all)
            ASSERT_DOUBLE_EQ(p->GetTime(), 7.0);
        graph->DestroyAllPlayables();
    }
}

// Counts the broadcasts that reach it, in one shared order.
class ListeningPlayable : public Playable
{
public:
    // The list belongs to the test and is only pointed to, so it must outlive any broadcast.
    explicit ListeningPlayable(std::vector<const Playable*>* order)
        : Playable(PlayableOutputKind::kScript), m_Order(order)
    {
    }
    void OnBroadcast(int32_t a, int32_t b, int32_t c) override
    {
        ++heard;
        // The three arguments become the digits of one number, so 1, 2, 3 gives 123 and swapped
        // arguments would show.
        lastMessage = a * 100 + b * 10 + c;
        m_Order->push_back(this);
    }
    int heard = 0;
    int lastMessage = 0;

private:
    std::vector<const Playable*>* m_Order;
};

TEST_F(PlayableNodeTest, BroadcastsReachEveryInputOnceWithoutRecursion)
{
    struct Case
    {
        const char* label;
        int levels;
        bool lattice; // two nodes a level, each fed by both of the next level: 2^levels paths
    };
    const Case cases[] = {{"a deep chain", 200000, false}, {"a lattice of many paths", 48, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        PlayableGraph* graph = NewGraph();
        std::vector<const Playable*> order;
        std::vector<ListeningPlayable*> all;
        std::vector<ListeningPlayable*> level{graph->CreatePlayableOf<ListeningPlayable>(&order)};
        all.push_back(level[0]);
        for (int i = 1; i < c.levels; ++i)
        {
            std::vector<ListeningPlayable*> next;
            for (int k = 0; k < (c.lattice ? 2 : 1); ++k)
            {
                ListeningPlayable* node = graph->CreatePlayableOf<ListeningPlayable>(&order);
                node->SetOutputCount(static_cast<int32_t>(level.size()));
                for (size_t j = 0; j < level.size(); ++j)
                    ASSERT_TRUE(graph->Connect(node, static_cast<int32_t>(j), level[j], -1));
                next.push_back(node);
                all.push_back(node);
            }
            level = next;
        }
        all[0]->BroadcastToInputs(1, 2, 3);
        // The sender is not told; every other node once, with the message.
        EXPECT_EQ(all[0]->heard, 0);
        // The sender is absent from the list, so it is one shorter than the node list, and entry i
        // - 1 belongs to node i in the chain.
        EXPECT_EQ(order.size(), all.size() - 1);
        for (size_t i = 1; i < all.size(); ++i)
        {
            ASSERT_EQ(all[i]->heard, 1) << i;
            ASSERT_EQ(all[i]->lastMessage, 123) << i;
        }
        // Depth-first in input order: the chain from the top down; in the lattice the first input
        // of each level comes before the second.
        if (!c.lattice)
        {
            for (size_t i = 1; i < all.size(); ++i)
                ASSERT_EQ(order[i - 1], all[i]) << i;
        }
        else
        {
            // The nodes are stored level by level: 0 is the top, 1 and 2 the first level, 3 and 4
            // the second. Hearing node 3 straight after node 1 shows that the walk goes down
            // before it turns to node 2.
            EXPECT_EQ(order[0], all[1]);
            EXPECT_EQ(order[1], all[3]);
        }
        // The nodes hold the address of this round's list, so they go before it leaves scope. This
        // also frees the 200000 nodes before the next case.
        graph->DestroyAllPlayables();
    }
}
} // namespace
} // namespace playabletests
