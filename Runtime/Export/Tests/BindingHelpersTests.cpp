/*
 * Tests the checks that stand between managed calls and engine data: folder matching for resource
 * paths, validity and lock checks for playables, and recognition of one packed vertex layout. The
 * playable tests build real graphs, then keep handles to freed nodes, outputs and graphs to show
 * that a null handle and a stale one fail differently. Misuse is reported in two ways, as a
 * managed exception caught by CatchManaged or as a logged error counted by LogCapture. Most cases
 * are table rows, run in order against objects that are set up once per test.
 */
#include "Runtime/Export/BindingHelpers.h"

#include <gtest/gtest.h>

#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Graphics/VertexLayout.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
namespace
{
TEST(ResourcePathInFolder, TheTable)
{
    struct Case
    {
        const char* path;
        const char* folder;
        bool inFolder;
    };
    // Matching ignores case, and the folder must end where a path component ends: "sounds" and
    // "sounds/a" are in "Sounds", but "soundsfx/a" is not although it shares the prefix. An empty
    // folder contains every path, even an empty one, and a trailing slash on the folder makes no
    // difference.
    const Case cases[] = {
        {"sounds/a", "Sounds", true},
        {"sounds", "Sounds", true},
        {"soundsfx/a", "Sounds", false},
        {"anything/at/all", "", true},
        {"", "", true},
        {"sounds/a/", "Sounds/", true},
        {"sou", "Sounds", false},
        {"music/a", "Sounds", false},
        {"Sounds/deep/b", "sounds/deep", true},
        {"sounds/deeper", "sounds/deep", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResourcePathInFolder(c.path, c.folder), c.inFolder) << c.path << " in " << c.folder;
}

class PlayableChecks : public DomainTest
{
protected:
    void TearDown() override
    {
        // The tests leave graphs behind, so the director manager is destroyed after each one,
        // before the base fixture takes down what it set up.
        DestroyDirectorManager();
        DomainTest::TearDown();
    }
};

TEST_F(PlayableChecks, NullAgainstDisposed)
{
    const HPlayableGraph graph = PlayableGraph::Create("checks");
    PlayableGraph* graphRecord = graph.Resolve();
    ASSERT_NE(graphRecord, nullptr);
    Playable* node = graphRecord->CreatePlayable(PlayableOutputKind::kScript, nullptr);
    ASSERT_NE(node, nullptr);
    const HPlayable playable = node->GetHandle();
    EXPECT_TRUE(CheckPlayableGraphValid(graph));
    EXPECT_TRUE(CheckPlayableValid(playable, false));
    EXPECT_TRUE(PlayableBelongsToGraph(graph, playable));
    const HPlayableGraph otherGraph = PlayableGraph::Create("other");
    EXPECT_FALSE(PlayableBelongsToGraph(otherGraph, playable));

    // A playable destroyed and freed, a destroyed graph, and an output freed with its graph.
    Playable* gone = graphRecord->CreatePlayable(PlayableOutputKind::kScript, nullptr);
    // The handle has to be taken while the node exists; once the pending playables are destroyed,
    // gone must not be dereferenced.
    const HPlayable stale = gone->GetHandle();
    graphRecord->DestroyPlayable(stale);
    // DestroyPlayable alone leaves the node pending. This call frees it, which is what makes the
    // handle stale for the rows below.
    graphRecord->DestroyPendingPlayables();
    const HPlayableGraph doomed = PlayableGraph::Create("doomed");
    // The output is never destroyed by itself; its handle goes stale because the graph that owns
    // it goes away.
    const HPlayableOutput staleOutput = doomed.Resolve()->CreateScriptOutput("out")->GetHandle();
    PlayableGraph::Destroy(doomed);
    // Destroying a graph is queued as a command, so doomed counts as disposed only after the
    // commands are applied.
    DirectorManager::Get().ApplyCommands();

    struct Case
    {
        const char* what;
        std::function<void()> call;
        const char* exceptionClass;
        const char* message;
        const char* paramName;
    };
    // The flag that allows null excuses only a null handle: a disposed playable raises even when
    // it is true. For a null playable the text "The Playable is null." arrives as the parameter
    // name, because ArgumentNullException takes its single string that way, so those rows leave
    // the message unchecked. Null graphs and outputs raise NullReferenceException with an ordinary
    // message.
    const Case cases[] = {
        {"null playable, null allowed",
         [] { EXPECT_TRUE(CheckPlayableValid(NullPlayableHandle<Playable>(), true)); }, "", "", ""},
        {"null playable", [] { CheckPlayableValid(NullPlayableHandle<Playable>(), false); },
         "System.ArgumentNullException", nullptr, "The Playable is null."},
        {"disposed playable", [&] { CheckPlayableValid(stale, true); }, "System.ArgumentException",
         "The Playable is invalid. It has either been Disposed or was never created.", ""},
        {"null graph", [] { CheckPlayableGraphValid(NullPlayableHandle<PlayableGraph>()); },
         "System.NullReferenceException", "The PlayableGraph is null.", ""},
        {"disposed graph", [&] { CheckPlayableGraphValid(doomed); }, "System.ArgumentException",
         "The PlayableGraph is invalid. It has either been Disposed or was never created.", ""},
        {"null output", [] { CheckPlayableOutputValid(NullPlayableHandle<PlayableOutput>()); },
         "System.NullReferenceException", "The PlayableOutput is null.", ""},
        {"disposed output", [&] { CheckPlayableOutputValid(staleOutput); }, "System.ArgumentException",
         "The PlayableOutput is invalid. It has either been Disposed or was never created.", ""},
        {"belongs with a null playable",
         [&] { PlayableBelongsToGraph(graph, NullPlayableHandle<Playable>()); },
         "System.ArgumentNullException", nullptr, "The Playable is null."},
    };
    for (const Case& c : cases)
    {
        ScriptingExceptionPtr exception = CatchManaged(c.call);
        EXPECT_EQ(ExceptionClassName(exception), c.exceptionClass) << c.what;
        // This also runs when nothing was raised, so the row that allows null expects an empty
        // message from a null exception.
        if (c.message != nullptr)
        {
            EXPECT_EQ(ExceptionMessage(exception), c.message) << c.what;
        }
        EXPECT_EQ(ExceptionParamName(exception), c.paramName) << c.what;
    }

    node->SetLocks(kPlayableInputsLocked);
    EXPECT_FALSE(PlayableCanChangeInputs(playable));
    EXPECT_TRUE(PlayableCanSetWeights(playable));
    // SetLocks replaces the previous locks instead of adding to them, so inputs can be changed
    // again once only the weights are locked.
    node->SetLocks(kPlayableWeightsLocked);
    EXPECT_TRUE(PlayableCanChangeInputs(playable));
    EXPECT_FALSE(PlayableCanSetWeights(playable));
    // A stale handle can do neither.
    EXPECT_FALSE(PlayableCanChangeInputs(stale));
    // Like the query above, this answers false for a stale handle without raising, unlike the
    // Check functions.
    EXPECT_FALSE(PlayableCanSetWeights(stale));
}

TEST_F(PlayableChecks, ConnectReachesOnlyLiveNodesOfItsOwnGraphWithUnlockedInputs)
{
    const HPlayableGraph graph = PlayableGraph::Create("connect");
    PlayableGraph* record = graph.Resolve();
    const HPlayable source = record->CreatePlayableHandle();
    const HPlayable destination = record->CreatePlayableHandle();
    const HPlayable locked = record->CreatePlayableHandle();
    locked.Resolve()->SetLocks(kPlayableInputsLocked);
    const HPlayableGraph other = PlayableGraph::Create("other");
    // The only playable of the other graph, which is why GetFirstPlayable finds it at the end of
    // the test.
    const HPlayable foreign = other.Resolve()->CreatePlayableHandle();
    const HPlayable gone = record->CreatePlayableHandle();
    record->DestroyPlayable(gone);
    record->DestroyPendingPlayables();

    struct Case
    {
        const char* what;
        HPlayable source;
        HPlayable destination;
        bool connected;
        const char* exceptionClass;
        const char* error;
    };
    // A foreign node or locked inputs are refused with a logged error and a false result, while a
    // freed source or a null destination raises. A null source is accepted, so null is an error
    // only on the destination side. The first two rows are the only ones that add inputs, and the
    // count after the loop depends on that.
    const Case cases[] = {
        {"both of the graph", source, destination, true, "", nullptr},
        {"no source clears the input", NullPlayableHandle<Playable>(), destination, true, "", nullptr},
        {"a source of another graph", foreign, destination, false, "",
         "Cannot connect playables of another PlayableGraph."},
        {"a destination of another graph", source, foreign, false, "",
         "Cannot connect playables of another PlayableGraph."},
        {"locked inputs", source, locked, false, "",
         "Cannot change inputs on playables where canChangeInputs is false."},
        {"a freed source", gone, destination, false, "System.ArgumentException", nullptr},
        {"no destination", source, NullPlayableHandle<Playable>(), false, "System.ArgumentNullException",
         nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Every case starts from a free source port.
        source.Resolve()->SetOutputCount(0);
        // Going down to no ports and back to one drops the connection made by an earlier row,
        // which would otherwise still occupy port 0.
        source.Resolve()->SetOutputCount(1);
        // A new capture for each row keeps errors logged by earlier rows out of the count.
        LogCapture capture;
        // Starts as the opposite of the expected result, so the comparison cannot pass unless the
        // call really assigned it.
        bool connected = !c.connected;
        ScriptingExceptionPtr exception = CatchManaged(
            [&] { connected = PlayableGraphConnectChecked(graph, c.source, 0, c.destination, -1); });
        EXPECT_EQ(ExceptionClassName(exception), c.exceptionClass);
        // If the call raised, connected was never assigned and still holds its starting value, so
        // it is not compared.
        if (exception == nullptr)
        {
            EXPECT_EQ(connected, c.connected);
        }
        if (c.error != nullptr)
        {
            EXPECT_EQ(capture.Count(c.error), 1u);
        }
    }
    // Only the accepted cases changed anything: one input from the source, then one appended empty.
    EXPECT_EQ(destination.Resolve()->GetInputCount(), 2);
    // A refused connection must not leave an appended input behind, either on the locked node or
    // on the foreign one.
    EXPECT_EQ(locked.Resolve()->GetInputCount(), 0);
    EXPECT_EQ(other.Resolve()->GetFirstPlayable()->GetInputCount(), 0);
}

TEST_F(PlayableChecks, WeightsByIndexHonourTheLock)
{
    const HPlayableGraph graph = PlayableGraph::Create("weights");
    const HPlayable playable = graph.Resolve()->CreatePlayableHandle();
    // Creates input 0, the index used by the calls below.
    playable.Resolve()->SetInputCount(1);
    PlayableSetInputWeightFromIndexChecked(playable, 0, 0.5f);
    EXPECT_FLOAT_EQ(playable.Resolve()->GetInputWeight(0), 0.5f);
    playable.Resolve()->SetLocks(kPlayableWeightsLocked);
    LogCapture capture;
    // The locked call runs outside CatchManaged because it is expected to log and return, leaving
    // the weight at 0.5. Only the null handle at the end raises.
    PlayableSetInputWeightFromIndexChecked(playable, 0, 0.75f);
    EXPECT_EQ(capture.Count("Cannot change weights on playables where canSetWeights is false."), 1u);
    EXPECT_FLOAT_EQ(playable.Resolve()->GetInputWeight(0), 0.5f);
    EXPECT_EQ(ExceptionClassName(CatchManaged(
                  [] { PlayableSetInputWeightFromIndexChecked(NullPlayableHandle<Playable>(), 0, 1.0f); })),
              "System.ArgumentNullException");
}

// Offsets are in bytes from the start of the vertex within its stream.
ChannelInfo Channel(uint8_t stream, uint8_t offset, VertexFormat format, uint8_t dimension)
{
    return ChannelInfo{stream, offset, format, dimension};
}

TEST(IsPackedDefaultVertexLayout, TheTable)
{
    auto base = []
    {
        VertexLayoutInfo layout;
        // The offsets follow from the sizes: a position of 3 floats ends at 12, a normal at 24, a
        // tangent of 4 floats at 40, and a colour of 4 bytes at 44.
        layout.channels[0] = Channel(0, 0, VertexFormat::kFloat, 3);
        layout.channels[1] = Channel(0, 12, VertexFormat::kFloat, 3);
        layout.channels[2] = Channel(0, 24, VertexFormat::kFloat, 4);
        layout.channels[3] = Channel(0, 40, VertexFormat::kUNorm8, 4);
        // Bits 0 to 3 mark the four channels filled in above; a row that adds a channel has to set
        // its bit as well.
        layout.channelMask = 0xF;
        return layout;
    };
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the row lambdas capture nothing.
        void (*change)(VertexLayoutInfo&);
        bool packed;
    };
    const Case cases[] = {
        {"position, normal, tangent, 4-byte colour", [](VertexLayoutInfo&) {}, true},
        {"3-byte colour", [](VertexLayoutInfo& l) { l.channels[3].dimension = 3; }, false},
        {"normal in stream 1", [](VertexLayoutInfo& l) { l.channels[1].stream = 1; }, false},
        {"half-float position", [](VertexLayoutInfo& l) { l.channels[0].format = VertexFormat::kFloat16; },
         false},
        {"gap before the tangent", [](VertexLayoutInfo& l) { l.channels[2].offset = 28; }, false},
        {"no normal: tangent follows the position",
         [](VertexLayoutInfo& l)
         {
             // A default ChannelInfo is what marks the normal as absent; its mask bit stays set.
             // The tangent then moves up to 12, right behind the position.
             l.channels[1] = ChannelInfo{};
             l.channels[2].offset = 12;
         },
         true},
        {"uv0 right after the colour",
         [](VertexLayoutInfo& l)
         {
             // Offset 44 is where the 4-byte colour at 40 ends. The row with 48 leaves four unused
             // bytes in between and is rejected for that.
             l.channels[4] = Channel(0, 44, VertexFormat::kFloat, 2);
             l.channelMask |= 1u << 4;
         },
         true},
        {"uv0 with a gap",
         [](VertexLayoutInfo& l)
         {
             l.channels[4] = Channel(0, 48, VertexFormat::kFloat, 2);
             l.channelMask |= 1u << 4;
         },
         false},
        {"uv0 outside the mask is not examined",
         [](VertexLayoutInfo& l) { l.channels[4] = Channel(1, 99, VertexFormat::kFloat, 2); }, true},
        {"blend indices are not examined",
         [](VertexLayoutInfo& l)
         {
             // Stream 3 and offset 1 would break the packing if this channel counted. Here its bit
             // is set and it is still ignored, whereas the uv0 row before it is ignored because
             // its bit is clear.
             l.channels[13] = Channel(3, 1, VertexFormat::kUInt8, 3);
             l.channelMask |= 1u << 13;
         },
         true},
    };
    for (const Case& c : cases)
    {
        // Each row changes a new copy of the base layout, so the changes do not build up from row
        // to row.
        VertexLayoutInfo layout = base();
        c.change(layout);
        EXPECT_EQ(IsPackedDefaultVertexLayout(layout), c.packed) << c.what;
    }
}
} // namespace
} // namespace enginetests
