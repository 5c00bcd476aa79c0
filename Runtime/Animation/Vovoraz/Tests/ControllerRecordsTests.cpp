/*
 * Checks the controller records through their whole life: creation from a constant, sizing,
 * lookup, flattening into a byte block and release. Most tests assemble a constant with
 * ConstantBuilder, hand it to a Create function together with a RecordingAllocator, inspect the
 * record and then destroy it through that same allocator, whose live list shows what was not
 * freed. The constant and the record thus have separate owners, and the builder has to outlive
 * each use of its constants. The flattening tests read the written bytes either through the record
 * types, when offset slots are 8 bytes wide, or at computed byte positions, when they are 4.
 */
#include "Runtime/Animation/Vovoraz/ControllerRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "Runtime/Animation/Vovoraz/Tests/VovorazPoseTestSupport.h"
#include "Runtime/Animation/Vovoraz/Tests/VovorazTestTransfers.h"
#include "Runtime/Serialize/RenamedFieldRegistry.h"
#include "Tests/LogCapture.h"

using namespace vovoraz;
using namespace vovoraz_test;

namespace
{
constexpr int32_t kNarrowTarget = -2; // packs with 4-byte offset slots
constexpr int32_t kWideTarget = 19;   // packs with 8-byte offset slots

// Builds controller constants in one chained allocator that frees them together.
class ConstantBuilder
{
public:
    // Placement new with T() gives the record its default member values, so callers set just the
    // fields a test cares about. The memory belongs to m_Allocator and must not be deleted by the
    // caller.
    template <class T>
    T* New()
    {
        return new (m_Allocator.Allocate(sizeof(T), alignof(T))) T();
    }
    // Copies the list into builder memory and sets the count and the pointer together, so the two
    // agree.
    template <class T>
    void Array(uint32_t& count, OffsetPtr<T>& data, std::initializer_list<T> values)
    {
        // The extra byte keeps the request above zero for an empty list: one int32_t asks for 5
        // bytes, none asks for 1.
        auto* elements = static_cast<T*>(m_Allocator.Allocate(values.size() * sizeof(T) + 1, alignof(T)));
        size_t i = 0;
        for (const T& value : values)
            new (elements + i++) T(value);
        count = uint32_t(values.size());
        // An empty list stores null rather than the one-byte block, so a count of 0 goes with a
        // null array.
        data.Set(values.size() != 0 ? elements : nullptr);
    }
    // Like Array, but the elements are offset pointers to records that already exist in the
    // builder. The records are not copied, so two lists may name the same one.
    template <class T>
    void Slots(uint32_t& count, OffsetPtr<OffsetPtr<T>>& data, std::initializer_list<T*> records)
    {
        auto* slots =
            static_cast<OffsetPtr<T>*>(m_Allocator.Allocate(records.size() * sizeof(OffsetPtr<T>) + 1, 4));
        size_t i = 0;
        // Each slot is constructed at its final place before Set, because an OffsetPtr holds the
        // distance from its own address to the target. Setting a temporary and moving its bytes
        // would leave it pointing elsewhere.
        for (T* record : records)
            (new (slots + i++) OffsetPtr<T>())->Set(record);
        count = uint32_t(records.size());
        data.Set(records.size() != 0 ? slots : nullptr);
    }

    // Makes a tree of default nodes; the tests need the number of nodes, not their content.
    BlendTreeConstant* Tree(uint32_t nodes)
    {
        auto* tree = New<BlendTreeConstant>();
        std::vector<BlendTreeNodeConstant*> list;
        auto* slots = static_cast<OffsetPtr<BlendTreeNodeConstant>*>(
            m_Allocator.Allocate(nodes * sizeof(OffsetPtr<BlendTreeNodeConstant>) + 1, 4));
        for (uint32_t i = 0; i < nodes; ++i)
            (new (slots + i) OffsetPtr<BlendTreeNodeConstant>())->Set(New<BlendTreeNodeConstant>());
        tree->m_NodeCount = nodes;
        tree->m_NodeArray.Set(slots);
        return tree;
    }
    // A state whose trees have the node counts given and are referenced by the indices given.
    StateConstant* State(uint32_t nameID, std::initializer_list<uint32_t> treeNodes,
                         std::initializer_list<int32_t> references)
    {
        auto* state = New<StateConstant>();
        state->m_NameID = nameID;
        std::vector<BlendTreeConstant*> trees;
        for (uint32_t nodes : treeNodes)
            trees.push_back(Tree(nodes));
        // The trees were built first, so this slot array can be sized from the finished list and
        // each slot pointed at an existing tree.
        auto* slots = static_cast<OffsetPtr<BlendTreeConstant>*>(
            m_Allocator.Allocate(trees.size() * sizeof(OffsetPtr<BlendTreeConstant>) + 1, 4));
        for (size_t i = 0; i < trees.size(); ++i)
            (new (slots + i) OffsetPtr<BlendTreeConstant>())->Set(trees[i]);
        state->m_BlendTreeConstantCount = uint32_t(trees.size());
        state->m_BlendTreeConstantArray.Set(trees.empty() ? nullptr : slots);
        // The references hold one tree index per synchronized layer, with -1 for a layer without a
        // tree. They are stored as given, so a test may leave a tree unreferenced.
        Array(state->m_BlendTreeConstantIndexCount, state->m_BlendTreeConstantIndexArray, references);
        return state;
    }
    // The synchronized layer count is stored as given and not compared with the controller's
    // layers, so a test can size machine records for a controller that has no layers.
    StateMachineConstant* Machine(std::initializer_list<StateConstant*> states, uint32_t defaultState,
                                  uint32_t synchronizedLayers)
    {
        auto* machine = New<StateMachineConstant>();
        Slots(machine->m_StateConstantCount, machine->m_StateConstantArray, states);
        machine->m_DefaultState = defaultState;
        machine->m_SynchronizedLayerCount = synchronizedLayers;
        return machine;
    }
    LayerConstant* Layer(float weight)
    {
        auto* layer = New<LayerConstant>();
        layer->m_DefaultWeight = weight;
        return layer;
    }
    // Starts from CreateControllerConstant and fills in layers, machines and values. Default
    // values are not set here; a test that wants them sets m_DefaultValues on the result before
    // creating a memory.
    ControllerConstant* Controller(std::initializer_list<LayerConstant*> layers,
                                   std::initializer_list<StateMachineConstant*> machines,
                                   std::initializer_list<ValueConstant> values)
    {
        ControllerConstant* controller = CreateControllerConstant(m_Allocator);
        Slots(controller->m_LayerCount, controller->m_LayerArray, layers);
        Slots(controller->m_StateMachineCount, controller->m_StateMachineArray, machines);
        // The value record is attached even for an empty list, so m_Values is non-null with a
        // count of 0.
        auto* valueConstant = New<ValueArrayConstant>();
        Array(valueConstant->m_Count, valueConstant->m_ValueArray, values);
        controller->m_Values.Set(valueConstant);
        return controller;
    }

private:
    // Owns every constant the builder hands out, so a pointer obtained from the builder is valid
    // no longer than the builder itself.
    memory::ChainedAllocator m_Allocator{kMemDefault};
};

// Views the bytes as a T in place, without a bounds check. For records with offset pointers this
// fits blocks written with 8-byte slots, since the types in memory have that layout.
template <class T>
const T& At(const dynamic_array<uint8_t>& bytes, size_t offset)
{
    return *reinterpret_cast<const T*>(bytes.data() + offset);
}

} // namespace

// Runs each constant through input, memory and workspace creation and compares counts, null arrays
// and starting values with the case's row.
TEST(VovorazControllerRecords, CreationFollowsTheConstant)
{
    // The numbers are expected results. Triggers count as bools, so three triggers give bools = 3,
    // and a float next to one bool gives 1. The synchronized number is used both for each machine
    // and for the workspace scratch.
    struct Case
    {
        const char* name;
        // The builder is passed in so that the constant lives in the builder of the current case
        // and goes away with it.
        std::function<ControllerConstant*(ConstantBuilder&)> make;
        uint32_t layers, machines, bools, synchronized;
    };
    const Case cases[] = {
        {"no layers", [](ConstantBuilder& b) { return b.Controller({}, {}, {}); }, 0, 0, 0, 0},
        {"only triggers",
         [](ConstantBuilder& b)
         {
             return b.Controller({}, {},
                                 {{1, kTriggerParameterType, 0},
                                  {2, kTriggerParameterType, 1},
                                  {3, kTriggerParameterType, 2}});
         },
         0, 0, 3, 0},
        {"no synchronized layers",
         [](ConstantBuilder& b)
         { return b.Controller({b.Layer(0.5f)}, {b.Machine({b.State(7, {}, {})}, 0, 0)}, {}); },
         1, 1, 0, 0},
        {"two layers, two synchronized",
         [](ConstantBuilder& b)
         {
             // The default state is 1 rather than 0, so a memory whose current state was merely
             // zeroed would fail the comparison below.
             return b.Controller({b.Layer(1.0f), b.Layer(0.25f)},
                                 {b.Machine({b.State(7, {}, {}), b.State(8, {}, {})}, 1, 2)},
                                 {{1, kFloatParameterType, 0}, {2, kBoolParameterType, 0}});
         },
         2, 1, 1, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ConstantBuilder builder;
        ControllerConstant* constant = c.make(builder);
        RecordingAllocator allocator;

        ControllerInput* input = CreateControllerInput(*constant, allocator);
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->m_SpeedFactor, 1.0f);
        EXPECT_EQ(input->m_LayerCount, c.layers);
        // Comparing two booleans checks both directions: the array is null without layers and
        // present with them.
        EXPECT_EQ(input->m_GotoStateInfos == nullptr, c.layers == 0);
        for (uint32_t i = 0; i < c.layers; ++i)
            EXPECT_EQ(input->m_GotoStateInfos[i].m_StateID, 0);

        ControllerMemory* memory = CreateControllerMemory(*constant, allocator);
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ(memory->m_LayerCount, c.layers);
        EXPECT_EQ(memory->m_LayerWeights.IsNull(), c.layers == 0);
        for (uint32_t i = 0; i < c.layers; ++i)
            EXPECT_EQ(memory->m_LayerWeights[i], constant->m_LayerArray[i]->m_DefaultWeight);
        // The value array exists even when the constant has no values, because the controller
        // still carries an empty value record. The later reads of its counts rely on this.
        ASSERT_FALSE(memory->m_Values.IsNull());
        EXPECT_EQ(memory->m_Values->m_BoolCount, c.bools);
        for (uint32_t i = 0; i < c.bools; ++i)
            EXPECT_FALSE(memory->m_Values->m_BoolValues[i]);
        ASSERT_EQ(memory->m_StateMachineCount, c.machines);
        for (uint32_t i = 0; i < c.machines; ++i)
        {
            const StateMachineMemory& machine = *memory->m_StateMachineMemory[i];
            const StateMachineConstant& machineConstant = *constant->m_StateMachineArray[i];
            EXPECT_EQ(machine.m_CurrentStateIndex, machineConstant.m_DefaultState);
            // A new machine memory has no transition, shown by -1 in both the transition index and
            // the source state index; 0 would be a valid index.
            EXPECT_EQ(machine.m_TransitionIndex, -1);
            EXPECT_EQ(machine.m_TransitionSourceStateIndex, -1);
            EXPECT_EQ(machine.m_TransitionType, 1u);
            EXPECT_EQ(machine.m_SynchronizedLayerCount, c.synchronized);
            EXPECT_EQ(machine.m_SynchronizedLayerAutoWeightArray.IsNull(), c.synchronized == 0);
            for (uint32_t k = 0; k < c.synchronized; ++k)
                EXPECT_EQ(machine.m_SynchronizedLayerAutoWeightArray[k], 0.0f);
        }

        ControllerWorkspace* workspace = CreateControllerWorkspace(*constant, allocator);
        ASSERT_NE(workspace, nullptr);
        // The workspace keeps one consumed flag per bool value, so plain bools get one as well as
        // triggers: the last case has no trigger and still expects 1.
        EXPECT_EQ(workspace->m_TriggerConsumedCount, c.bools);
        EXPECT_EQ(workspace->m_TriggerConsumed == nullptr, c.bools == 0);
        for (uint32_t i = 0; i < c.bools; ++i)
            EXPECT_FALSE(workspace->m_TriggerConsumed[i]);
        EXPECT_EQ(workspace->m_StateMachineCount, c.machines);
        EXPECT_EQ(workspace->m_SynchronizedLayerScratchCount, c.synchronized);
        EXPECT_EQ(workspace->m_SynchronizedLayerScratch == nullptr, c.synchronized == 0);

        // All three records came from this allocator and are returned to it. An array left behind
        // by one of the Destroy functions would remain in the live list and fail the check that
        // follows.
        DestroyControllerWorkspace(workspace, allocator);
        DestroyControllerMemory(memory, allocator);
        DestroyControllerInput(input, allocator);
        EXPECT_TRUE(allocator.live.empty()) << allocator.live.size() << " blocks left";
    }
    // Passing null to these Destroy functions has to be harmless. There is no expectation to
    // state; the test passes by getting through the calls.
    RecordingAllocator allocator;
    DestroyControllerInput(nullptr, allocator);
    DestroyControllerMemory(nullptr, allocator);
    DestroyControllerWorkspace(nullptr, allocator);
    DestroyStateMachineOutput(nullptr, allocator);
    DestroyControllerClipSet(nullptr, allocator);
}

// Defaults are matched by kind and position. The float and the int take theirs from the default
// array, while the scale has no default there and falls back to ones.
TEST(VovorazControllerRecords, MemoryValuesStartAtTheConstantDefaults)
{
    ConstantBuilder builder;
    ControllerConstant* constant = builder.Controller(
        {}, {}, {{1, kFloatParameterType, 0}, {2, kIntParameterType, 0}, {3, kScaleValueType, 0}});
    auto* defaults = builder.New<ValueArray>();
    builder.Array(defaults->m_FloatCount, defaults->m_FloatValues, {2.5f, 9.0f}); // one more than the values
    builder.Array(defaults->m_IntCount, defaults->m_IntValues, {int32_t(-4)});
    // Has to be set before the memory is created, since the defaults are copied into the memory at
    // creation.
    constant->m_DefaultValues.Set(defaults);
    RecordingAllocator allocator;
    ControllerMemory* memory = CreateControllerMemory(*constant, allocator);
    ASSERT_NE(memory, nullptr);
    // The count follows the constant's values, not the defaults: one float value takes 2.5, and
    // the surplus 9.0 is dropped.
    ASSERT_EQ(memory->m_Values->m_FloatCount, 1u);
    EXPECT_EQ(memory->m_Values->m_FloatValues[0], 2.5f);
    EXPECT_EQ(memory->m_Values->m_IntValues[0], -4);
    EXPECT_TRUE(Near3(memory->m_Values->m_ScaleValues[0], {1, 1, 1, 0})) << "scales start at 1";
    DestroyControllerMemory(memory, allocator);
    EXPECT_TRUE(allocator.live.empty());
}

TEST(VovorazControllerRecords, WorkspaceSizesItsBlendRecordsFromTheBlendTrees)
{
    ConstantBuilder builder;
    // State 0 references its 3-node tree for layer 1 only (-1 for layer 0); state 1 holds a 5-node tree it
    // never references and references its 2-node tree.
    StateMachineConstant* machine =
        builder.Machine({builder.State(1, {3}, {-1, 0}), builder.State(2, {5, 2}, {1, 1})}, 0, 2);
    // Its single state has no trees, which covers the case where a synchronized layer exists but
    // there is nothing to blend.
    StateMachineConstant* plain = builder.Machine({builder.State(3, {}, {})}, 0, 1);
    ControllerConstant* constant = builder.Controller({}, {machine, plain}, {});
    // Through the references, state 0 reaches its 3-node tree and state 1 its 2-node tree, so the
    // largest is 3. Counting owned trees adds the unreferenced 5-node one, so the largest is 5.
    // The first number sizes the leaf outputs below, the second the node arrays.
    EXPECT_EQ(LargestReferencedBlendTreeNodeCount(*machine), 3u);
    EXPECT_EQ(LargestOwnBlendTreeNodeCount(*machine), 5u);

    RecordingAllocator allocator;
    ControllerWorkspace* workspace = CreateControllerWorkspace(*constant, allocator);
    ASSERT_NE(workspace, nullptr);
    // One scratch serves both machines, so it takes the larger of their synchronized layer counts,
    // 2 and 1, and not the sum of 3.
    EXPECT_EQ(workspace->m_SynchronizedLayerScratchCount, 2u);
    for (uint32_t i = 0; i < 2; ++i)
    {
        const StateMachineWorkspace& scratch = *workspace->m_StateMachineWorkspaces[i];
        // Event slots start at kNoStateMachineEvent, so an unused slot can be told from one that
        // holds a code.
        for (uint32_t code : scratch.m_EventCodes)
            EXPECT_EQ(code, kNoStateMachineEvent);
        EXPECT_EQ(scratch.m_Playables, nullptr);
    }
    const StateMachineOutput& output = *workspace->m_StateMachineOutputs[0];
    EXPECT_EQ(output.m_LeafCapacity, 3u);
    ASSERT_EQ(output.m_SynchronizedLayerCount, 2u);
    EXPECT_EQ(output.m_Values, nullptr);
    EXPECT_EQ(output.m_TriggerConsumed, nullptr);
    // Each synchronized layer has its own blend record, and both are sized for the machine's
    // largest trees: 3 leaves and 5 nodes, although layer 0 references just the 2-node tree.
    for (uint32_t s = 0; s < 2; ++s)
    {
        const SynchronizedLayerBlend& blend = output.m_Blends[s];
        ASSERT_EQ(blend.m_Output.m_Capacity, 3u);
        EXPECT_EQ(blend.m_Output.m_Duration, 0.0f);
        for (uint32_t k = 0; k < 3; ++k)
        {
            const BlendTreeLeafOutput& leaf = blend.m_Output.m_Leaves[k];
            EXPECT_EQ(leaf.m_Weight, 0.0f);
            EXPECT_EQ(leaf.m_ClipIndex, 0);
            // Unlike the other numbers in a leaf, the reciprocal duration starts at 1.
            EXPECT_EQ(leaf.m_ReciprocalDuration, 1.0f);
            EXPECT_FALSE(leaf.m_Mirror);
        }
        ASSERT_EQ(blend.m_Workspace.m_NodeCount, 5u);
        // Touches the three weight arrays at each node up to index 4, so all of them need room for
        // the 5 nodes, not the 3 leaves.
        for (uint32_t k = 0; k < 5; ++k)
            EXPECT_EQ(blend.m_Workspace.m_NodeWeights[k] + blend.m_Workspace.m_ChildWeights[k] +
                          blend.m_Workspace.m_FreeformWeights[k],
                      0.0f);
        EXPECT_NE(blend.m_Workspace.m_FreeformPoints, nullptr);
        EXPECT_EQ(blend.m_Words[1], 0u);
    }
    const StateMachineOutput& plainOutput = *workspace->m_StateMachineOutputs[1];
    // Without trees the capacity is 0 and the blend arrays stay null, but the blend record for the
    // one synchronized layer is still there.
    EXPECT_EQ(plainOutput.m_LeafCapacity, 0u);
    ASSERT_EQ(plainOutput.m_SynchronizedLayerCount, 1u);
    EXPECT_EQ(plainOutput.m_Blends[0].m_Output.m_Leaves, nullptr);
    EXPECT_EQ(plainOutput.m_Blends[0].m_Workspace.m_NodeWeights, nullptr);
    DestroyControllerWorkspace(workspace, allocator);
    EXPECT_TRUE(allocator.live.empty()) << allocator.live.size() << " blocks left";
}

// The set owns the arrays hung on its entries and its value record, so destroying the set must
// free them too.
TEST(VovorazControllerRecords, ClipSetFreesWhatItsEntriesOwn)
{
    RecordingAllocator allocator;
    ControllerClipSet* set = CreateControllerClipSet(3, allocator);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->m_ClipCount, 3u);
    EXPECT_EQ(set->m_Words[0], -1);
    EXPECT_EQ(set->m_Words[1], -1);
    EXPECT_EQ(set->m_Words[2], 0);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(set->m_Clips[i].m_Clip, nullptr);
        for (void* array : set->m_Clips[i].m_Arrays)
            EXPECT_EQ(array, nullptr);
    }
    // The blocks go to the first and last entry and into different array positions, so a release
    // that stops early or looks at just one position leaves something live. They come from the
    // allocator later passed to the Destroy function, as they must.
    set->m_Clips[0].m_Arrays[0] = allocator.Allocate(16, 4);
    set->m_Clips[2].m_Arrays[7] = allocator.Allocate(8, 4);
    set->m_Values = CreateValueArrayConstant(kFloatParameterType, 2, allocator);
    ASSERT_NE(set->m_Values, nullptr);
    // The elements are numbered in order within their kind, so the second of two floats has index
    // 1.
    EXPECT_EQ(set->m_Values->m_ValueArray[1].m_Index, 1u);
    EXPECT_EQ(set->m_Values->m_ValueArray[1].m_Type, kFloatParameterType);
    DestroyControllerClipSet(set, allocator);
    EXPECT_TRUE(allocator.live.empty());

    // With no clips the set itself is still created, with a null clip array, and has to be
    // destroyed like a filled one.
    ControllerClipSet* empty = CreateControllerClipSet(0, allocator);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->m_Clips, nullptr);
    DestroyControllerClipSet(empty, allocator);
    EXPECT_TRUE(allocator.live.empty());
}

// Both lookups return the index of the first match and -1 when nothing matches or the constant is
// null.
TEST(VovorazControllerRecords, LookupsFindTheFirstMatch)
{
    ConstantBuilder builder;
    auto* values = builder.New<ValueArrayConstant>();
    // Id 10 occurs at index 0 as a float and at index 2 as a bool. The expected 0 shows that the
    // type plays no part and the earlier entry wins.
    builder.Array(values->m_Count, values->m_ValueArray,
                  {ValueConstant{10, kFloatParameterType, 0}, ValueConstant{20, kIntParameterType, 0},
                   ValueConstant{10, kBoolParameterType, 0}});
    const ValueArrayConstant empty;
    struct ValueCase
    {
        const ValueArrayConstant* constant;
        uint32_t id;
        int32_t expected;
    };
    const ValueCase valueCases[] = {
        {values, 10, 0}, {values, 20, 1}, {values, 30, -1}, {&empty, 10, -1}, {nullptr, 10, -1}};
    for (const ValueCase& c : valueCases)
        EXPECT_EQ(FindValueIndex(c.constant, c.id), c.expected) << c.id;

    StateConstant* first = builder.State(5, {}, {});
    first->m_PathID = 6;
    first->m_FullPathID = 7;
    StateConstant* second = builder.State(7, {}, {}); // its name is the first state's full path
    second->m_PathID = 8;
    second->m_FullPathID = 9;
    StateMachineConstant* machine = builder.Machine({first, second}, 0, 0);
    struct StateCase
    {
        uint32_t id;
        int32_t expected;
    };
    // A state matches by name, path or full path id. Id 7 is the full path of state 0 and the name
    // of state 1, and 0 is expected: all three ids of a state are tried before the next state.
    // Searching every name first would return 1.
    const StateCase stateCases[] = {{5, 0}, {6, 0}, {7, 0}, {8, 1}, {9, 1}, {4, -1}};
    for (const StateCase& c : stateCases)
        EXPECT_EQ(FindStateIndex(machine, c.id), c.expected) << c.id;
    EXPECT_EQ(FindStateIndex(nullptr, 5), -1);
}

TEST(VovorazControllerRecords, BlobSizesInBothOffsetWidths)
{
    ControllerMemory memory;
    StateMachineMemory machine;
    ValueArray values;
    // The 25 bytes are two 4-byte counts, three 4-byte offset slots, a 4-byte m_FirstEval and a
    // 1-byte m_InPlayback. The size is not rounded up, so code placing data after the record has
    // to align it.
    EXPECT_EQ(BlobSizeControllerMemory(memory, false), 25u);
    EXPECT_EQ(BlobSizeStateMachineMemory(machine, false), 111u);
    // Six kinds of value, each with a 4-byte count and an offset slot: 6 * 8 = 48 bytes, or 6 * 12
    // = 72 with wide slots.
    EXPECT_EQ(BlobSizeValueArray(values, false), 48u);
    // Each offset slot takes 4 bytes more.
    EXPECT_EQ(BlobSizeControllerMemory(memory, true), 25u + 3 * 4);
    EXPECT_EQ(BlobSizeStateMachineMemory(machine, true), 111u + 4);
    EXPECT_EQ(BlobSizeValueArray(values, true), 48u + 6 * 4);
}

TEST(VovorazControllerRecords, FlattenedMemoryRoundTripsInBothOffsetWidths)
{
    ConstantBuilder builder;
    // The machines have 3 and 0 synchronized layers, so the block holds both a filled weight array
    // and a null one.
    ControllerConstant* constant = builder.Controller(
        {builder.Layer(1.0f), builder.Layer(0.5f)},
        {builder.Machine({builder.State(1, {}, {})}, 0, 3),
         builder.Machine({builder.State(2, {}, {})}, 0, 0)},
        {{1, kFloatParameterType, 0}, {2, kPositionValueType, 0}, {3, kTriggerParameterType, 0}});
    RecordingAllocator allocator;
    ControllerMemory* memory = CreateControllerMemory(*constant, allocator);
    ASSERT_NE(memory, nullptr);
    // The fields are moved away from their starting values, so a field the writer skipped would
    // show up as a difference.
    memory->m_FirstEval = -3;
    memory->m_InPlayback = true;
    memory->m_Values->m_FloatValues[0] = 0.75f;
    memory->m_Values->m_PositionValues[0] = float3{1, 2, 3, 0};
    memory->m_Values->m_BoolValues[0] = true;
    StateMachineMemory& first = *memory->m_StateMachineMemory[0];
    first.m_SynchronizedLayerAutoWeightArray[2] = 0.125f;
    first.m_TransitionDuration = 0.4f;
    first.m_InDynamicTransition = true;
    first.m_ResetPlayableGraph = true;

    // With 8-byte slots the block is the memory itself.
    dynamic_array<uint8_t> wide;
    ASSERT_TRUE(BlobWriteControllerMemory(*memory, wide, kWideTarget, false));
    const ControllerMemory& used = At<ControllerMemory>(wide, 0);
    EXPECT_EQ(used.m_FirstEval, -3);
    EXPECT_TRUE(used.m_InPlayback);
    ASSERT_EQ(used.m_LayerCount, 2u);
    EXPECT_EQ(used.m_LayerWeights[1], 0.5f);
    ASSERT_EQ(used.m_StateMachineCount, 2u);
    const StateMachineMemory& usedFirst = *used.m_StateMachineMemory[0];
    ASSERT_EQ(usedFirst.m_SynchronizedLayerCount, 3u);
    EXPECT_EQ(usedFirst.m_SynchronizedLayerAutoWeightArray[2], 0.125f);
    EXPECT_EQ(usedFirst.m_TransitionIndex, -1);
    EXPECT_EQ(usedFirst.m_TransitionDuration, 0.4f);
    EXPECT_TRUE(usedFirst.m_InDynamicTransition);
    EXPECT_TRUE(usedFirst.m_ResetPlayableGraph);
    EXPECT_FALSE(usedFirst.m_FixedTransition);
    EXPECT_TRUE(used.m_StateMachineMemory[1]->m_SynchronizedLayerAutoWeightArray.IsNull());
    const ValueArray& usedValues = *used.m_Values;
    EXPECT_EQ(usedValues.m_FloatValues[0], 0.75f);
    EXPECT_TRUE(Near3(usedValues.m_PositionValues[0], {1, 2, 3, 0}));
    // Positions need 16-byte alignment in memory, so the block's own start must be aligned as well
    // as the offset within it.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(usedValues.m_PositionValues.Get()) % 16, 0u);
    EXPECT_TRUE(usedValues.m_BoolValues[0]);
    const uint8_t* end = wide.data() + wide.size();
    // One past the single bool may equal the end of the block but not go beyond it, which shows
    // the array lies inside the written bytes.
    EXPECT_LE(reinterpret_cast<const uint8_t*>(usedValues.m_BoolValues.Get() + 1), end);

    // With 4-byte slots: the record, then the state machine offsets, the first state machine's memory
    // (111 bytes, its block aligned to 4) and its weights.
    dynamic_array<uint8_t> narrow;
    ASSERT_TRUE(BlobWriteControllerMemory(*memory, narrow, kNarrowTarget, false));
    EXPECT_EQ(Int32At(narrow, 0), 2);
    // An offset counts from its own slot, so the slot's position is added to the stored value: the
    // slot at 4 holds 24, giving 28.
    const size_t slots = 4 + size_t(Int32At(narrow, 4));
    EXPECT_EQ(slots, 28u) << "the 25-byte record rounded to 4";
    // Two 4-byte machine slots sit at 28 and 32, so the first machine's memory begins at 28 + 8 =
    // 36.
    const size_t firstMachine = slots + size_t(Int32At(narrow, slots));
    EXPECT_EQ(firstMachine, slots + 8);
    EXPECT_EQ(Int32At(narrow, firstMachine), 3);
    // The machine record opens with its synchronized layer count, followed by the weight slot. The
    // 111 bytes round up to 112, so the weights begin at 36 + 112 = 148 and the third one is at
    // 156.
    const size_t autoWeights = firstMachine + 4 + size_t(Int32At(narrow, firstMachine + 4));
    EXPECT_EQ(autoWeights, firstMachine + 112);
    EXPECT_EQ(FloatAt(narrow, autoWeights + 8), 0.125f);
    // The last two fields of the 25-byte record: m_FirstEval in bytes 20 to 23 and m_InPlayback in
    // byte 24.
    EXPECT_EQ(Int32At(narrow, 20), -3);
    EXPECT_EQ(narrow[24], 1);

    DestroyControllerMemory(memory, allocator);
    EXPECT_TRUE(allocator.live.empty());
}

TEST(VovorazControllerRecords, SharingFoldsALayerWeightRunIntoAnEqualEarlierOne)
{
    ConstantBuilder builder;
    // The state machine's auto weights, set equal to the layer weights, come before them.
    ControllerConstant* constant = builder.Controller({builder.Layer(0.3f), builder.Layer(0.7f)},
                                                      {builder.Machine({builder.State(1, {}, {})}, 0, 2)},
                                                      {{1, kFloatParameterType, 0}});
    RecordingAllocator allocator;
    ControllerMemory* memory = CreateControllerMemory(*constant, allocator);
    ASSERT_NE(memory, nullptr);
    // A value different from both weights, so the size difference measured below comes from the
    // weight run alone.
    memory->m_Values->m_FloatValues[0] = 1.0f;
    // The same literals as the layer weights give the same bytes, which is what lets the two runs
    // be folded.
    memory->m_StateMachineMemory[0]->m_SynchronizedLayerAutoWeightArray[0] = 0.3f;
    memory->m_StateMachineMemory[0]->m_SynchronizedLayerAutoWeightArray[1] = 0.7f;

    dynamic_array<uint8_t> separate, shared;
    ASSERT_TRUE(BlobWriteControllerMemory(*memory, separate, kWideTarget, false));
    ASSERT_TRUE(BlobWriteControllerMemory(*memory, shared, kWideTarget, true));
    // The last argument turns sharing on. Two floats are then stored once instead of twice, which
    // saves 8 bytes.
    EXPECT_EQ(separate.size() - shared.size(), 2 * sizeof(float));
    const ControllerMemory& apart = At<ControllerMemory>(separate, 0);
    const ControllerMemory& folded = At<ControllerMemory>(shared, 0);
    EXPECT_NE(
        static_cast<const void*>(apart.m_LayerWeights.Get()),
        static_cast<const void*>(apart.m_StateMachineMemory[0]->m_SynchronizedLayerAutoWeightArray.Get()));
    // After folding, both offset pointers lead to the same floats, so a change made through one
    // would be seen through the other.
    EXPECT_EQ(
        static_cast<const void*>(folded.m_LayerWeights.Get()),
        static_cast<const void*>(folded.m_StateMachineMemory[0]->m_SynchronizedLayerAutoWeightArray.Get()));
    EXPECT_EQ(folded.m_Values->m_FloatValues[0], 1.0f);
    DestroyControllerMemory(memory, allocator);
}

// The same constant yields several shapes: a float-only array, an empty array filled later, a mask
// with a bool per value and a weight array with a float per value.
TEST(VovorazControllerRecords, ValueArrayFormsAndTheirCounts)
{
    ConstantBuilder builder;
    auto* constant = builder.New<ValueArrayConstant>();
    builder.Array(constant->m_Count, constant->m_ValueArray,
                  {ValueConstant{1, kFloatParameterType, 0}, ValueConstant{2, kPositionValueType, 0},
                   ValueConstant{3, kFloatParameterType, 1}, ValueConstant{4, kIntParameterType, 0}});
    RecordingAllocator allocator;
    // Only the two float values are counted; the position and the int in the constant are passed
    // over.
    ValueArray* floats = CreateFloatValueArray(*constant, allocator);
    ASSERT_NE(floats, nullptr);
    EXPECT_EQ(floats->m_FloatCount, 2u);
    EXPECT_EQ(floats->m_PositionCount, 0u);
    EXPECT_EQ(floats->m_IntCount, 0u);
    EXPECT_EQ(floats->m_FloatValues[1], 0.0f);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(floats) % 64, 0u);
    DestroyValueArray(floats, allocator);

    // This array starts without elements and receives its ints in a separate step. It is released
    // with its own DestroyEmptyValueArray, which must also free the ints added later.
    ValueArray* ints = CreateEmptyValueArray(allocator);
    ASSERT_NE(ints, nullptr);
    EXPECT_EQ(ints->m_IntCount, 0u);
    ASSERT_TRUE(InitValueArrayInts(*ints, 3, allocator));
    EXPECT_EQ(ints->m_IntCount, 3u);
    EXPECT_EQ(ints->m_IntValues[2], 0);
    DestroyEmptyValueArray(ints, allocator);
    EXPECT_TRUE(allocator.live.empty());

    ValueArrayMask* mask = CreateValueArrayMask(*constant, allocator);
    ValueArrayWeight* weights = CreateValueArrayWeight(*constant, allocator);
    ASSERT_NE(mask, nullptr);
    ASSERT_NE(weights, nullptr);
    EXPECT_EQ(mask->m_FloatCount, 2u);
    EXPECT_EQ(mask->m_PositionCount, 1u);
    EXPECT_EQ(mask->m_IntCount, 1u);
    EXPECT_EQ(mask->m_QuaternionCount, 0u);
    EXPECT_FALSE(mask->m_FloatValues[1]);
    EXPECT_EQ(weights->m_FloatCount, 2u);
    // The weight of an int value is itself a float, hence the comparison with 0.0f.
    EXPECT_EQ(weights->m_IntValues[0], 0.0f);
    DestroyValueArrayMask(mask, allocator);
    DestroyValueArrayWeight(weights, allocator);
    EXPECT_TRUE(allocator.live.empty());
}

// A stored count is checked before memory is requested, so a damaged one cannot cause a huge
// allocation.
TEST(VovorazControllerRecords, StoredValueArraysPastTheElementLimitAreRefused)
{
    struct Case
    {
        int32_t count;
        const char* message;
    };
    // 16,777,217 passes the limit; 16,777,216 is allowed but does not fit the bytes left.
    const Case cases[] = {{16777217, "more than the 16777216 allowed"}, {16777216, "does not fit"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        dynamic_array<uint8_t> bytes(64);
        std::memset(bytes.data(), 0, bytes.size());
        // The position count comes first in the stored form, so overwriting the first four bytes
        // changes that count and leaves the other bytes at zero.
        std::memcpy(bytes.data(), &c.count, sizeof(c.count));
        memory::ChainedAllocator allocator(kMemDefault);
        ValueArray values;
        // Has to exist before the read so that it catches the message.
        LogCapture log;
        EXPECT_FALSE(ReadStreamed(bytes, values, &allocator));
        EXPECT_EQ(values.m_PositionCount, 0u);
        EXPECT_TRUE(values.m_PositionValues.IsNull());
        EXPECT_EQ(allocator.GetHead(), nullptr) << "nothing is allocated for a refused count";
        // The message names the field once and gives the reason belonging to this case, which
        // tells the two refusals apart.
        EXPECT_EQ(log.Count("\"m_PositionValues\""), 1u);
        EXPECT_EQ(log.Count(c.message), 1u);
    }
}

TEST(VovorazControllerRecords, FormerFieldNamesOfTheConstantsAreRegistered)
{
    RegisterConstantFieldRenames();
    RegisterConstantFieldRenames(); // a second time adds nothing
    struct Case
    {
        const char* type;
        const char* current;
        const char* former;
    };
    // Entries are looked up by type and current name together: m_SynchronizedLayerCount appears
    // under two types, and each must be registered on its own.
    const Case cases[] = {
        {"AvatarConstant", "m_AvatarSkeleton", "m_Skeleton"},
        {"AvatarConstant", "m_AvatarSkeletonPose", "m_SkeletonPose"},
        {"ControllerConstant", "m_LayerCount", "m_HumanLayerCount"},
        {"ControllerConstant", "m_LayerArray", "m_HumanLayerArray"},
        {"LayerConstant", "m_StateMachineSynchronizedLayerIndex", "m_StateMachineMotionSetIndex"},
        {"StateConstant", "m_PathID", "m_ID"},
        {"StateConstant", "m_SynchronizedLayerCount", "m_MotionSetCount"},
        {"StateMachineConstant", "m_SynchronizedLayerCount", "m_MotionSetCount"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + "." + c.current);
        const RenamedFieldNameSet* formers =
            FindRenamedFieldSet(GetRenamedFieldRegistry(), c.type, c.current);
        ASSERT_NE(formers, nullptr);
        // Exactly one former name is expected, even though registration ran twice.
        EXPECT_EQ(formers->size(), 1u);
        EXPECT_EQ(formers->count(c.former), 1u);
    }
}

TEST(VovorazControllerRecords, StateMachineMemoryAndValueArraysFlattenOnTheirOwn)
{
    ConstantBuilder builder;
    StateMachineConstant* machineConstant = builder.Machine({builder.State(1, {}, {})}, 0, 2);
    auto* valuesConstant = builder.New<ValueArrayConstant>();
    builder.Array(valuesConstant->m_Count, valuesConstant->m_ValueArray,
                  {ValueConstant{1, kQuaternionValueType, 0}, ValueConstant{2, kIntParameterType, 0},
                   ValueConstant{3, kBoolParameterType, 0}, ValueConstant{4, kBoolParameterType, 1}});
    RecordingAllocator allocator;
    StateMachineMemory* machine = CreateStateMachineMemory(*machineConstant, allocator);
    ValueArray* values = CreateValueArray(*valuesConstant, allocator);
    ASSERT_NE(machine, nullptr);
    ASSERT_NE(values, nullptr);
    machine->m_SynchronizedLayerAutoWeightArray[1] = 2.5f;
    // The constant has a single state, yet 4 is written unchanged: the writer receives just the
    // memory and has no states to compare the index with.
    machine->m_NextStateIndex = 4;
    values->m_QuaternionValues[0] = float4{0.5f, 0.5f, 0.5f, 0.5f};
    values->m_IntValues[0] = 77;
    values->m_BoolValues[1] = true;

    for (int32_t target : {kNarrowTarget, kWideTarget})
    {
        SCOPED_TRACE(target);
        const bool wide = target == kWideTarget;
        dynamic_array<uint8_t> machineBlob, valuesBlob;
        ASSERT_TRUE(BlobWriteStateMachineMemory(*machine, machineBlob, target, false));
        ASSERT_TRUE(BlobWriteValueArray(*values, valuesBlob, target, false));
        // Record, then the pointees: two weights after the machine, and after the values' header a
        // 16-byte rotation, an int and two bools.
        const size_t machineRecord = (BlobSizeStateMachineMemory(*machine, wide) + 3) / 4 * 4;
        EXPECT_EQ(machineBlob.size(), machineRecord + 2 * sizeof(float));
        EXPECT_EQ(FloatAt(machineBlob, machineRecord + 4), 2.5f);
        // No positions: the rotation count follows the first count and offset slot.
        const size_t rotationCount = wide ? 12 : 8;
        EXPECT_EQ(Int32At(valuesBlob, 0), 0);
        EXPECT_EQ(Int32At(valuesBlob, rotationCount), 1);
        // With wide slots this reads the first four bytes of an 8-byte slot, which hold the whole
        // offset in little-endian order for a block this small.
        const size_t rotation = rotationCount + 4 + size_t(Int32At(valuesBlob, rotationCount + 4));
        // The wide header is 72 bytes, which is not a multiple of 16, so padding is needed before
        // the rotation; the next multiple is 80. The narrow header's 48 bytes need none.
        EXPECT_EQ(rotation % 16, 0u);
        EXPECT_EQ(FloatAt(valuesBlob, rotation + 12), 0.5f);
        // The record types can be laid over the block only when its slots are as wide as their own
        // offset pointers, so the narrow block is checked by byte position alone.
        if (wide)
        {
            const StateMachineMemory& usedMachine = At<StateMachineMemory>(machineBlob, 0);
            EXPECT_EQ(usedMachine.m_NextStateIndex, 4u);
            EXPECT_EQ(usedMachine.m_SynchronizedLayerAutoWeightArray[1], 2.5f);
            const ValueArray& usedValues = At<ValueArray>(valuesBlob, 0);
            EXPECT_TRUE(Near4(usedValues.m_QuaternionValues[0], {0.5f, 0.5f, 0.5f, 0.5f}));
            EXPECT_EQ(usedValues.m_IntValues[0], 77);
            ASSERT_EQ(usedValues.m_BoolCount, 2u);
            // The two bools differ, so swapped or repeated elements would be noticed.
            EXPECT_FALSE(usedValues.m_BoolValues[0]);
            EXPECT_TRUE(usedValues.m_BoolValues[1]);
        }
    }
    DestroyStateMachineMemory(machine, allocator);
    DestroyValueArray(values, allocator);
    EXPECT_TRUE(allocator.live.empty());
}
