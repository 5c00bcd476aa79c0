/*
 * Exercises the streaming, type-tree description, version upgrade and checking of controller
 * records. Most tests build records in a chained allocator, write them to bytes, read those
 * through the plain reader, the type-tree reader or both, and compare fields or raw bytes. Small
 * structs that report a real record's type name write earlier layouts, which the real records then
 * have to convert. The records live in their allocator's memory, so a test keeps the allocator
 * alive for as long as it follows pointers into it.
 */
#include "Runtime/Animation/Vovoraz/ControllerConstant.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Animation/Vovoraz/Tests/VovorazTestTransfers.h"
#include "Tests/LogCapture.h"

using namespace vovoraz;
using namespace vovoraz_test;

namespace
{
// Target given to PackBlob for a layout with 8-byte slots, which the round-trip test reads in
// place.
constexpr int32_t kWideTarget = 19;

// Value-initialises a record in the allocator's memory, so its member defaults hold. The record is
// not freed singly; its memory goes with the allocator.
template <class T>
T* New(memory::RuntimeBaseAllocator& allocator)
{
    return new (allocator.Allocate(sizeof(T), alignof(T))) T();
}

// Copies the values, because the memory behind a braced list ends with the call. T is deduced from
// both the pointer and the list, so literals must have the exact element type: {1u, 2u} for
// unsigned elements, {-1, 0} for signed ones.
template <class T>
void SetArray(memory::RuntimeBaseAllocator& allocator, uint32_t& count, OffsetPtr<T>& data,
              std::initializer_list<T> values)
{
    auto* elements = static_cast<T*>(allocator.Allocate(values.size() * sizeof(T), alignof(T)));
    size_t i = 0;
    for (const T& value : values)
        new (elements + i++) T(value);
    count = uint32_t(values.size());
    data.Set(elements);
}

template <class T>
void SetSlots(memory::RuntimeBaseAllocator& allocator, uint32_t& count, OffsetPtr<OffsetPtr<T>>& data,
              std::initializer_list<T*> records)
{
    auto* slots = static_cast<OffsetPtr<T>*>(allocator.Allocate(records.size() * sizeof(OffsetPtr<T>), 4));
    size_t i = 0;
    for (T* record : records)
        (new (slots + i++) OffsetPtr<T>())->Set(record);
    count = uint32_t(records.size());
    data.Set(slots);
}

BlendTreeNodeConstant* Leaf(memory::RuntimeBaseAllocator& allocator, uint32_t clip)
{
    auto* node = New<BlendTreeNodeConstant>(allocator);
    node->m_ClipID = clip;
    node->m_Duration = 1.5f;
    return node;
}

// The order of the nodes gives the indices that m_ChildIndices refers to.
BlendTreeConstant* Tree(memory::RuntimeBaseAllocator& allocator,
                        std::initializer_list<BlendTreeNodeConstant*> nodes)
{
    auto* tree = New<BlendTreeConstant>(allocator);
    SetSlots(allocator, tree->m_NodeCount, tree->m_NodeArray, nodes);
    return tree;
}

// One layer over a state machine of two states: "Hidden" plays clip 0, "Shown" a 1D blend of clips 0
// and 1; a triggered transition, an any-state transition, an entry selector; one trigger parameter.
ControllerConstant* MakeController(memory::RuntimeBaseAllocator& allocator)
{
    // The event ID 0xABCD is looked for again by ExpectSameController, so the two places must
    // change together.
    auto* condition = New<ConditionConstant>(allocator);
    *condition = ConditionConstant{9, 0xABCD, 0.5f, 0.0f};
    auto* transition = New<TransitionConstant>(allocator);
    SetSlots(allocator, transition->m_ConditionConstantCount, transition->m_ConditionConstantArray,
             {condition});
    // Index of "Shown" in the machine's state array, which lists the hidden state first.
    transition->m_DestinationState = 1;
    transition->m_TransitionDuration = 0.25f;
    transition->m_InterruptionSource = 2;
    transition->m_CanTransitionToSelf = true;

    auto* hidden = New<StateConstant>(allocator);
    SetSlots(allocator, hidden->m_TransitionConstantCount, hidden->m_TransitionConstantArray, {transition});
    SetArray(allocator, hidden->m_BlendTreeConstantIndexCount, hidden->m_BlendTreeConstantIndexArray, {0});
    SetSlots(allocator, hidden->m_BlendTreeConstantCount, hidden->m_BlendTreeConstantArray,
             {Tree(allocator, {Leaf(allocator, 0)})});
    hidden->m_NameID = 111;
    hidden->m_Speed = 1.0f;
    hidden->m_Loop = true;

    auto* blend = New<BlendTreeNodeConstant>(allocator);
    // Positions in the node list of the tree below: 1 is the leaf of clip 0 and 2 the leaf of clip
    // 1, with this node itself at 0.
    SetArray(allocator, blend->m_ChildCount, blend->m_ChildIndices, {1u, 2u});
    auto* thresholds = New<Blend1dDataConstant>(allocator);
    // One threshold for each of the two children; the checks refuse a blend whose counts differ.
    SetArray(allocator, thresholds->m_ChildCount, thresholds->m_ChildThresholdArray, {0.0f, 1.0f});
    blend->m_Blend1dData.Set(thresholds);
    blend->m_BlendEventID = 0xABCD;
    auto* shown = New<StateConstant>(allocator);
    // The first entry is -1, which the checks accept although it indexes no tree; the second names
    // tree 0, the only one. Reading it back also shows that the sign survives.
    SetArray(allocator, shown->m_BlendTreeConstantIndexCount, shown->m_BlendTreeConstantIndexArray, {-1, 0});
    SetSlots(allocator, shown->m_BlendTreeConstantCount, shown->m_BlendTreeConstantArray,
             {Tree(allocator, {blend, Leaf(allocator, 0), Leaf(allocator, 1)})});
    shown->m_NameID = 222;
    shown->m_CycleOffset = 0.75f;
    shown->m_Mirror = true;

    auto* anyTransition = New<TransitionConstant>(allocator);
    // Only the exit time is set; the transition has no conditions and keeps its other defaults.
    anyTransition->m_ExitTime = 0.9f;
    auto* selectorTransition = New<SelectorTransitionConstant>(allocator);
    selectorTransition->m_Destination = 0;
    auto* entry = New<SelectorStateConstant>(allocator);
    SetSlots(allocator, entry->m_TransitionConstantCount, entry->m_TransitionConstantArray,
             {selectorTransition});
    entry->m_IsEntry = true;

    auto* machine = New<StateMachineConstant>(allocator);
    // This order makes the hidden state 0 and the shown state 1, which the transition's
    // destination, the default state and StateOf rely on.
    SetSlots(allocator, machine->m_StateConstantCount, machine->m_StateConstantArray, {hidden, shown});
    SetSlots(allocator, machine->m_AnyStateTransitionConstantCount,
             machine->m_AnyStateTransitionConstantArray, {anyTransition});
    SetSlots(allocator, machine->m_SelectorStateConstantCount, machine->m_SelectorStateConstantArray,
             {entry});
    machine->m_DefaultState = 0;

    auto* mask = New<SkeletonMask>(allocator);
    // A single element, so the streamed layer grows by a known amount over one with an empty mask.
    SetArray(allocator, mask->m_Count, mask->m_Data, {SkeletonMaskElement{77, 1.0f}});
    auto* layer = New<LayerConstant>(allocator);
    // The last word has its top bit set, so a read that dropped the bit would fail the comparison.
    layer->m_BodyMask = HumanPoseMask{1, 2, 0x80000000u};
    layer->m_SkeletonMask.Set(mask);
    layer->m_LayerBlendingMode = 1;
    layer->m_DefaultWeight = 1.0f;
    // Differs from the default of a new layer, which is true, so a read that ignored the stored
    // byte would show.
    layer->m_IKPass = false;

    auto* values = New<ValueArrayConstant>(allocator);
    // A trigger takes its value from the bool defaults, so index 0 needs the one flag stored
    // below.
    SetArray(allocator, values->m_Count, values->m_ValueArray,
             {ValueConstant{0x5E0, kTriggerParameterType, 0}});
    auto* defaults = New<ValueArray>(allocator);
    SetArray(allocator, defaults->m_BoolCount, defaults->m_BoolValues, {false});
    // One position and no floats: the check cases turn the trigger into either type, and index 0
    // is then in range for positions but past the end for floats.
    SetArray(allocator, defaults->m_PositionCount, defaults->m_PositionValues, {float3{1, 2, 3}});

    ControllerConstant* controller = CreateControllerConstant(allocator);
    SetSlots(allocator, controller->m_LayerCount, controller->m_LayerArray, {layer});
    SetSlots(allocator, controller->m_StateMachineCount, controller->m_StateMachineArray, {machine});
    controller->m_Values.Set(values);
    controller->m_DefaultValues.Set(defaults);
    return controller;
}

// Looks only in the first state machine and does not check the index: 0 is the hidden state, 1 the
// shown one.
const StateConstant& StateOf(const ControllerConstant& controller, uint32_t index)
{
    return *controller.m_StateMachineArray[0]->m_StateConstantArray[index];
}

// Compares some fields of the two controllers and others of b with the literals of MakeController,
// so both must come from there. A failed ASSERT leaves only this helper, not the calling test.
void ExpectSameController(const ControllerConstant& a, const ControllerConstant& b)
{
    ASSERT_EQ(a.m_LayerCount, b.m_LayerCount);
    const LayerConstant& la = *a.m_LayerArray[0];
    const LayerConstant& lb = *b.m_LayerArray[0];
    EXPECT_EQ(la.m_BodyMask.word2, lb.m_BodyMask.word2);
    EXPECT_EQ(la.m_SkeletonMask->m_Data[0].m_PathHash, lb.m_SkeletonMask->m_Data[0].m_PathHash);
    EXPECT_EQ(la.m_LayerBlendingMode, lb.m_LayerBlendingMode);
    EXPECT_EQ(la.m_IKPass, lb.m_IKPass);
    ASSERT_EQ(a.m_StateMachineCount, b.m_StateMachineCount);
    const StateConstant& shownA = StateOf(a, 1);
    const StateConstant& shownB = StateOf(b, 1);
    EXPECT_EQ(shownA.m_NameID, shownB.m_NameID);
    EXPECT_EQ(shownA.m_CycleOffset, shownB.m_CycleOffset);
    EXPECT_EQ(shownA.m_Mirror, shownB.m_Mirror);
    // The count is asserted before any element is read, so a short array ends the helper instead
    // of being indexed past its end.
    ASSERT_EQ(shownB.m_BlendTreeConstantIndexCount, 2u);
    EXPECT_EQ(shownB.m_BlendTreeConstantIndexArray[0], -1);
    const BlendTreeNodeConstant& blend = *shownB.m_BlendTreeConstantArray[0]->m_NodeArray[0];
    ASSERT_EQ(blend.m_ChildCount, 2u);
    EXPECT_EQ(blend.m_ChildIndices[1], 2u);
    // Must hold before the thresholds are followed through the pointer on the next line.
    ASSERT_FALSE(blend.m_Blend1dData.IsNull());
    EXPECT_EQ(blend.m_Blend1dData->m_ChildThresholdArray[1], 1.0f);
    // Node 2 is the second leaf, reached through the blend's child index 2.
    EXPECT_EQ(shownB.m_BlendTreeConstantArray[0]->m_NodeArray[2]->m_ClipID, 1u);
    const TransitionConstant& transition = *StateOf(b, 0).m_TransitionConstantArray[0];
    EXPECT_EQ(transition.m_ConditionConstantArray[0]->m_EventID, 0xABCDu);
    EXPECT_EQ(transition.m_InterruptionSource, 2);
    EXPECT_TRUE(transition.m_CanTransitionToSelf);
    EXPECT_EQ(transition.m_TransitionDuration, 0.25f);
    const StateMachineConstant& machine = *b.m_StateMachineArray[0];
    EXPECT_EQ(machine.m_AnyStateTransitionConstantArray[0]->m_ExitTime, 0.9f);
    EXPECT_TRUE(machine.m_SelectorStateConstantArray[0]->m_IsEntry);
    EXPECT_EQ(b.m_Values->m_ValueArray[0].m_Type, uint32_t(kTriggerParameterType));
    EXPECT_EQ(b.m_DefaultValues->m_BoolCount, 1u);
    EXPECT_EQ(b.m_DefaultValues->m_PositionValues[0].z, 3.0f);
}
} // namespace

// The bytes of the first write are the yardstick: what either reader makes of them must match the
// source field by field, pass the checks and write the same bytes again. The second write also
// covers fields that ExpectSameController does not look at.
TEST(VovorazController, RoundTripsInEveryReadKind)
{
    memory::ChainedAllocator source(kMemDefault);
    ControllerConstant* controller = MakeController(source);
    // The 2 is the number of clips, enough for leaves naming clips 0 and 1. A source with a fault
    // would make the comparisons below meaningless.
    ASSERT_EQ(FindControllerConstantFault(*controller, 2), nullptr);
    dynamic_array<uint8_t> bytes = WriteStreamed(*controller);
    TypeTree tree;
    BuildTypeTreeOf(*controller, "Base", tree, 0);
    // The first pass reads the plain stream, the second goes through the type tree built from the
    // source.
    for (bool checked : {false, true})
    {
        SCOPED_TRACE(checked);
        memory::ChainedAllocator allocator(kMemDefault);
        ControllerConstant* read = CreateControllerConstant(allocator);
        ASSERT_TRUE(checked ? ReadChecked(tree, bytes, *read, &allocator)
                            : ReadStreamed(bytes, *read, &allocator));
        ExpectSameController(*controller, *read);
        EXPECT_EQ(FindControllerConstantFault(*read, 2), nullptr);
        dynamic_array<uint8_t> again = WriteStreamed(*read);
        // Equal sizes are asserted first, because memcmp takes one length for both buffers.
        ASSERT_EQ(again.size(), bytes.size());
        EXPECT_EQ(std::memcmp(again.data(), bytes.data(), bytes.size()), 0);
    }

    // Packed with 8-byte slots the constant is usable in place.
    dynamic_array<uint8_t> packed;
    ASSERT_TRUE(PackBlob(*controller, packed, kWideTarget, false));
    // Offsets count from their own slots, so the block needs no fixing up before the cast. The
    // view holds only while the packed array is neither changed nor destroyed.
    ExpectSameController(*controller, *reinterpret_cast<const ControllerConstant*>(packed.data()));
}

TEST(VovorazController, EmptyControllerStoresZeroCountsAndReadsBackSound)
{
    ControllerConstant empty;
    dynamic_array<uint8_t> bytes = WriteStreamed(empty);
    // No layers, no state machines, an empty parameter list, six empty default-value arrays.
    ASSERT_EQ(bytes.size(), 36u);
    // Nine counts of four bytes make up the 36: layers, state machines, parameters and the six
    // value arrays.
    for (size_t at = 0; at < bytes.size(); at += 4)
        EXPECT_EQ(Int32At(bytes, at), 0) << at;
    memory::ChainedAllocator allocator(kMemDefault);
    ControllerConstant* read = CreateControllerConstant(allocator);
    ASSERT_TRUE(ReadStreamed(bytes, *read, &allocator));
    EXPECT_EQ(read->m_LayerCount, 0u);
    // Both records exist after the read although they are empty, so users can follow the pointers
    // and find counts of zero.
    ASSERT_FALSE(read->m_Values.IsNull());
    ASSERT_FALSE(read->m_DefaultValues.IsNull());
    // A clip count of 0 is no fault here, since no leaf names a clip.
    EXPECT_EQ(FindControllerConstantFault(*read, 0), nullptr);
}

// Checks the byte layout itself, which a round trip would not: a writer and reader that agreed on
// wrong padding would still give back the same values.
TEST(VovorazController, StreamedPaddingFollowsTheFlags)
{
    TransitionConstant transition;
    transition.m_HasExitTime = true;
    transition.m_HasFixedDuration = true;
    transition.m_InterruptionSource = 3;
    transition.m_OrderedInterruption = true;
    dynamic_array<uint8_t> bytes = WriteStreamed(transition);
    // The condition count and seven words, two flags and two bytes of padding, the interruption source,
    // two flags and two bytes of padding.
    ASSERT_EQ(bytes.size(), 44u);
    // Eight words of four bytes put the flags at 32. Their padding ends at 36, the interruption
    // source fills 36 to 39, and the last two flags start at 40.
    const uint8_t flags[4] = {1, 1, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data() + 32, flags, 4), 0);
    EXPECT_EQ(Int32At(bytes, 36), 3);
    // The first byte is the ordered interruption set above; the second flag was left at its
    // default and is written as 0.
    const uint8_t tail[4] = {1, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data() + 40, tail, 4), 0);

    memory::ChainedAllocator allocator(kMemDefault);
    ValueArray values;
    SetArray(allocator, values.m_BoolCount, values.m_BoolValues, {true, false, true});
    dynamic_array<uint8_t> valueBytes = WriteStreamed(values);
    // Five empty arrays, then the count 3, three bytes and one of padding.
    ASSERT_EQ(valueBytes.size(), 5u * 4 + 4 + 4);
    // Five empty counts take bytes 0 to 19, so the flag count lies at 20 and the flags start at
    // 24.
    EXPECT_EQ(Int32At(valueBytes, 20), 3);
    const uint8_t bools[4] = {1, 0, 1, 0};
    EXPECT_EQ(std::memcmp(valueBytes.data() + 24, bools, 4), 0);
    ValueArray read;
    ASSERT_TRUE(ReadStreamed(valueBytes, read, &allocator));
    ASSERT_EQ(read.m_BoolCount, 3u);
    EXPECT_TRUE(read.m_BoolValues[2]);
    EXPECT_FALSE(read.m_BoolValues[1]);

    // A stored flag byte other than 0 and 1 reads as true and is written back as 1.
    dynamic_array<uint8_t> odd = valueBytes;
    // Byte 24 is the first flag, stored as 1 before. It reads as true and is written as 1, so the
    // new bytes must equal the unaltered valueBytes.
    odd[24] = 2;
    ValueArray oddRead;
    ASSERT_TRUE(ReadStreamed(odd, oddRead, &allocator));
    dynamic_array<uint8_t> rewritten = WriteStreamed(oddRead);
    ASSERT_EQ(rewritten.size(), valueBytes.size());
    EXPECT_EQ(std::memcmp(rewritten.data(), valueBytes.data(), valueBytes.size()), 0);
}

TEST(VovorazController, NewRecordsReadForNullSlotsKeepTheirDefaults)
{
    // A stored layer array of one element and an any-state transition: the records made for the read
    // start with their defaults where those are not zero.
    memory::ChainedAllocator source(kMemDefault);
    ControllerConstant* controller = MakeController(source);
    // MakeController stores false here, so the true read back below matches the stored value as
    // well as the default.
    controller->m_LayerArray[0]->m_IKPass = true;
    dynamic_array<uint8_t> bytes = WriteStreamed(*controller);
    memory::ChainedAllocator allocator(kMemDefault);
    ControllerConstant* read = CreateControllerConstant(allocator);
    ASSERT_TRUE(ReadStreamed(bytes, *read, &allocator));
    EXPECT_TRUE(read->m_LayerArray[0]->m_IKPass);

    // A null layer slot is written as a new record.
    controller->m_LayerArray[0].Set(nullptr);
    dynamic_array<uint8_t> nullLayer = WriteStreamed(*controller);
    // The layer's fixed fields are written either way. Only the mask element is gone, a 4-byte
    // path hash and a 4-byte weight, so the stream is 8 bytes shorter.
    ASSERT_EQ(nullLayer.size(), bytes.size() - 8) << "the new record has no skeleton-mask element";
    ControllerConstant* readNull = CreateControllerConstant(allocator);
    ASSERT_TRUE(ReadStreamed(nullLayer, *readNull, &allocator));
    // The source slot was null, so this true can only come from the default of the record made for
    // it.
    EXPECT_TRUE(readNull->m_LayerArray[0]->m_IKPass);
    EXPECT_EQ(readNull->m_LayerArray[0]->m_SkeletonMask->m_Count, 0u);
}

// The tree is built from an empty controller, so the element types must be described even where an
// array holds nothing.
TEST(VovorazController, TypeTreeShape)
{
    ControllerConstant controller;
    TypeTree tree;
    BuildTypeTreeOf(controller, "Base", tree, 0);
    TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ(root.Type(), "ControllerConstant");
    // An array is described as a child "Array" with an element "data". The element here is an
    // offset slot, whose own "data" is the record, so a path to a record ends in "data" twice.
    TypeTreeIterator layerSlot = root.FindChild("m_LayerArray").FindChild("Array").FindChild("data");
    EXPECT_STREQ(layerSlot.Type(), "OffsetPtr");
    TypeTreeIterator layer = layerSlot.FindChild("data");
    EXPECT_STREQ(layer.Type(), "LayerConstant");
    // The cast is part of the stored name, so a lookup must spell it out.
    EXPECT_STREQ(layer.FindChild("(int&)m_LayerBlendingMode").Type(), "int");
    // The align flag stands for the padding written after a field, here after the layer's flags.
    EXPECT_NE(layer.FindChild("m_SyncedLayerAffectsTiming").GetNode().m_MetaFlag & kMetaAlignAfter, 0u);
    TypeTreeIterator machine =
        root.FindChild("m_StateMachineArray").FindChild("Array").FindChild("data").FindChild("data");
    TypeTreeIterator state =
        machine.FindChild("m_StateConstantArray").FindChild("Array").FindChild("data").FindChild("data");
    EXPECT_STREQ(state.Type(), "StateConstant");
    // Version 3 is the current state layout; states stored as 1 or 2 are converted when read, as a
    // later test shows.
    EXPECT_EQ(state.GetNode().m_Version, 3);
    TypeTreeIterator node = state.FindChild("m_BlendTreeConstantArray")
                                .FindChild("Array")
                                .FindChild("data")
                                .FindChild("data")
                                .FindChild("m_NodeArray")
                                .FindChild("Array")
                                .FindChild("data")
                                .FindChild("data");
    EXPECT_STREQ(node.Type(), "BlendTreeNodeConstant");
    // Version 2 keeps thresholds in the blend data; a version 1 node holds them itself.
    EXPECT_EQ(node.GetNode().m_Version, 2);
    EXPECT_EQ(machine.GetNode().m_Version, 1);
    TypeTreeIterator transition =
        state.FindChild("m_TransitionConstantArray").FindChild("Array").FindChild("data").FindChild("data");
    // The flag sits on the second of each pair of flags, which matches the two flags and two
    // padding bytes in the streamed transition.
    EXPECT_NE(transition.FindChild("m_HasFixedDuration").GetNode().m_MetaFlag & kMetaAlignAfter, 0u);
    EXPECT_NE(transition.FindChild("m_CanTransitionToSelf").GetNode().m_MetaFlag & kMetaAlignAfter, 0u);
    // Not aligned, because the next flag follows directly in the stream: bytes 32 and 33.
    EXPECT_EQ(transition.FindChild("m_HasExitTime").GetNode().m_MetaFlag & kMetaAlignAfter, 0u);
    EXPECT_STREQ(root.FindChild("m_Values").FindChild("data").Type(), "ValueArrayConstant");
    TypeTreeIterator positions =
        root.FindChild("m_DefaultValues").FindChild("data").FindChild("m_PositionValues").FindChild("Array");
    EXPECT_STREQ(positions.FindChild("data").Type(), "float3");
}

namespace
{
// A state as older files store it: its version, its blend trees, its cycle offset and the leaf info.
struct StoredState
{
    // Not a stored field: it goes to SetVersion, so one struct can write a state of any version a
    // test needs.
    int16_t version = 2;
    uint32_t m_BlendTreeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeConstant>> m_BlendTreeConstantArray;
    float m_CycleOffset = 0.0f;
    uint32_t m_LeafInfoCount = 0;
    OffsetPtr<LeafInfoConstant> m_LeafInfoArray;
    // The name of the real record, so the type tree built from this struct describes a
    // StateConstant.
    static const char* GetTypeString() { return "StateConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        TransferOffsetArray(transfer, "m_BlendTreeConstantArray", m_BlendTreeCount, m_BlendTreeConstantArray);
        transfer.Transfer(m_CycleOffset, "m_CycleOffset");
        TransferOffsetArray(transfer, "m_LeafInfoArray", m_LeafInfoCount, m_LeafInfoArray);
    }
};

// Makes the leaf entries side by side in one array, each with its own copy of the identifiers. The
// offset is taken as given, not derived from the earlier entries, so a test can choose offsets
// that leave gaps.
LeafInfoConstant* LeafInfo(memory::RuntimeBaseAllocator& allocator,
                           std::initializer_list<std::pair<std::vector<uint32_t>, uint32_t>> entries)
{
    auto* infos =
        static_cast<LeafInfoConstant*>(allocator.Allocate(entries.size() * sizeof(LeafInfoConstant), 4));
    size_t i = 0;
    for (const auto& [ids, offset] : entries)
    {
        LeafInfoConstant* info = new (infos + i++) LeafInfoConstant();
        auto* words = static_cast<uint32_t*>(allocator.Allocate(ids.size() * 4, 4));
        std::memcpy(words, ids.data(), ids.size() * 4);
        info->m_Count = uint32_t(ids.size());
        info->m_IDArray.Set(words);
        info->m_IndexOffset = offset;
    }
    return infos;
}
} // namespace

// Before version 3 a leaf named its clip by an identifier. Reading such a state must replace it
// with a clip index: the entry's offset plus the identifier's position in that entry.
TEST(VovorazController, OlderStatesMapTheirLeafIdentifiersToClipIndices)
{
    struct Case
    {
        int16_t version;
        float expectCycleOffset;
        bool expectMapped;
    };
    // Version 3 is taken as stored, version 2 has its identifiers mapped, and version 1 also reads
    // a cycle offset of 0 although 0.5 is in the stream.
    const Case cases[] = {{3, 0.5f, false}, {2, 0.5f, true}, {1, 0.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        memory::ChainedAllocator source(kMemDefault);
        StoredState stored;
        stored.version = c.version;
        stored.m_CycleOffset = 0.5f;
        SetSlots(source, stored.m_BlendTreeCount, stored.m_BlendTreeConstantArray,
                 {Tree(source, {Leaf(source, 30), Leaf(source, 20), Leaf(source, 99)}),
                  Tree(source, {Leaf(source, 10)})});
        stored.m_LeafInfoCount = 2;
        // Identifier 10 maps to 0 + 0 = 0, 20 to 0 + 1 = 1 and 30 to 2 + 0 = 2. The leaf with 99
        // matches no entry.
        stored.m_LeafInfoArray.Set(LeafInfo(source, {{{10, 20}, 0}, {{30}, 2}}));
        dynamic_array<uint8_t> bytes = WriteStreamed(stored);
        TypeTree tree;
        // Built anew in each pass, as the tree carries the version set for this case.
        BuildTypeTreeOf(stored, "Base", tree, 0);

        memory::ChainedAllocator allocator(kMemDefault);
        auto* state = New<StateConstant>(allocator);
        ASSERT_TRUE(ReadChecked(tree, bytes, *state, &allocator));
        EXPECT_EQ(state->m_CycleOffset, c.expectCycleOffset);
        ASSERT_EQ(state->m_BlendTreeConstantCount, 2u);
        const BlendTreeConstant& first = *state->m_BlendTreeConstantArray[0];
        // The first three belong to the first tree's leaves in order, the fourth to the only leaf
        // of the second tree, so the mapping has to reach all trees of the state.
        const uint32_t expected[4] = {c.expectMapped ? 2u : 30u, c.expectMapped ? 1u : 20u, 99u,
                                      c.expectMapped ? 0u : 10u};
        EXPECT_EQ(first.m_NodeArray[0]->m_ClipID, expected[0]);
        EXPECT_EQ(first.m_NodeArray[1]->m_ClipID, expected[1]);
        EXPECT_EQ(first.m_NodeArray[2]->m_ClipID, expected[2]) << "an identifier found nowhere stays";
        EXPECT_EQ(state->m_BlendTreeConstantArray[1]->m_NodeArray[0]->m_ClipID, expected[3]);
    }

    // The last matching entry wins.
    memory::ChainedAllocator source(kMemDefault);
    StoredState stored;
    SetSlots(source, stored.m_BlendTreeCount, stored.m_BlendTreeConstantArray,
             {Tree(source, {Leaf(source, 5)})});
    stored.m_LeafInfoCount = 2;
    // Identifier 5 is in both entries. The first would give 0 + 0 = 0, the second gives 3 + 1 = 4,
    // and the test expects 4. The struct's default version of 2 is what makes the mapping apply.
    stored.m_LeafInfoArray.Set(LeafInfo(source, {{{5}, 0}, {{7, 5}, 3}}));
    dynamic_array<uint8_t> bytes = WriteStreamed(stored);
    TypeTree tree;
    BuildTypeTreeOf(stored, "Base", tree, 0);
    memory::ChainedAllocator allocator(kMemDefault);
    auto* state = New<StateConstant>(allocator);
    ASSERT_TRUE(ReadChecked(tree, bytes, *state, &allocator));
    EXPECT_EQ(state->m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_ClipID, 4u);
}

namespace
{
// A blend node in its version 1 layout, with the thresholds directly in the node.
struct StoredNode
{
    uint32_t m_ClipID = 0;
    uint32_t m_ThresholdCount = 0;
    OffsetPtr<float> m_ChildThresholdArray;
    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(m_ClipID, "m_ClipID");
        TransferOffsetArray(transfer, "m_ChildThresholdArray", m_ThresholdCount, m_ChildThresholdArray);
    }
};
} // namespace

// The stored node has no blend data, so the read must create that record and fill in both its
// count and its values.
TEST(VovorazController, Version1NodeThresholdsMoveIntoTheBlendData)
{
    memory::ChainedAllocator source(kMemDefault);
    StoredNode stored;
    stored.m_ClipID = 4;
    // Three different values, so that a wrong order or count shows.
    SetArray(source, stored.m_ThresholdCount, stored.m_ChildThresholdArray, {0.0f, 0.5f, 1.0f});
    dynamic_array<uint8_t> bytes = WriteStreamed(stored);
    TypeTree tree;
    BuildTypeTreeOf(stored, "Base", tree, 0);
    memory::ChainedAllocator allocator(kMemDefault);
    auto* node = New<BlendTreeNodeConstant>(allocator);
    ASSERT_TRUE(ReadChecked(tree, bytes, *node, &allocator));
    EXPECT_EQ(node->m_ClipID, 4u);
    ASSERT_FALSE(node->m_Blend1dData.IsNull());
    ASSERT_EQ(node->m_Blend1dData->m_ChildCount, 3u);
    EXPECT_EQ(node->m_Blend1dData->m_ChildThresholdArray[0], 0.0f);
    EXPECT_EQ(node->m_Blend1dData->m_ChildThresholdArray[1], 0.5f);
    EXPECT_EQ(node->m_Blend1dData->m_ChildThresholdArray[2], 1.0f);
}

// Each case makes one change to a fresh sound controller, then asks for the fault directly and
// through the logging check. The two must agree on whether the controller is usable.
TEST(VovorazController, ChecksRefuseWhatTheEvaluationCannotTrust)
{
    using Spoil = std::function<void(ControllerConstant&, memory::RuntimeBaseAllocator&)>;
    struct Case
    {
        const char* name;
        Spoil spoil;
        // A piece of the expected message, or null if the controller must still pass.
        const char* fault;
    };
    // Returns a reference, so the cases change the controller itself and not a copy.
    auto machine = [](ControllerConstant& c) -> StateMachineConstant& { return *c.m_StateMachineArray[0]; };
    // The root of the shown state's tree, the only node built with children and thresholds.
    auto blend = [](ControllerConstant& c) -> BlendTreeNodeConstant& {
        return *(*c.m_StateMachineArray[0]->m_StateConstantArray[1])
                    .m_BlendTreeConstantArray[0]
                    ->m_NodeArray[0];
    };
    // Several cases sit right at a limit: state 2 of two, clip 2 of two, child 3 of three nodes
    // and tree 1 of one are refused, since indices start at 0. The number of synchronized layers
    // is a count, so it may equal the number of layers and fails only beyond it.
    const Case cases[] = {
        {"sound", [](ControllerConstant&, memory::RuntimeBaseAllocator&) {}, nullptr},
        {"layer past the state machines",
         [](ControllerConstant& c, memory::RuntimeBaseAllocator&)
         { c.m_LayerArray[0]->m_StateMachineIndex = 1; },
         "names a state machine"},
        {"missing layer",
         [](ControllerConstant& c, memory::RuntimeBaseAllocator&) { c.m_LayerArray[0].Set(nullptr); },
         "layer is missing"},
        {"default state past the states",
         [machine](ControllerConstant& c, memory::RuntimeBaseAllocator&) { machine(c).m_DefaultState = 2; },
         "default state"},
        {"state count without states",
         [machine](ControllerConstant& c, memory::RuntimeBaseAllocator&)
         { machine(c).m_StateConstantArray.Set(nullptr); },
         "lacks a state"},
        {"blend-tree index past the trees",
         [](ControllerConstant& c, memory::RuntimeBaseAllocator&)
         { (*c.m_StateMachineArray[0]->m_StateConstantArray[1]).m_BlendTreeConstantIndexArray[1] = 1; },
         "blend-tree index"},
        {"child past the nodes",
         [blend](ControllerConstant& c, memory::RuntimeBaseAllocator&) { blend(c).m_ChildIndices[1] = 3; },
         "child"},
        {"thresholds not one per child",
         [blend](ControllerConstant& c, memory::RuntimeBaseAllocator&)
         { blend(c).m_Blend1dData->m_ChildCount = 1; },
         "thresholds"},
        {"leaf clip past the clip list",
         [](ControllerConstant& c, memory::RuntimeBaseAllocator&)
         {
             (*c.m_StateMachineArray[0]->m_StateConstantArray[0])
                 .m_BlendTreeConstantArray[0]
                 ->m_NodeArray[0]
                 ->m_ClipID = 2;
         },
         "names a clip"},
        {"missing condition",
         [](ControllerConstant& c, memory::RuntimeBaseAllocator&)
         {
             (*c.m_StateMachineArray[0]->m_StateConstantArray[0])
                 .m_TransitionConstantArray[0]
                 ->m_ConditionConstantArray[0]
                 .Set(nullptr);
         },
         "condition"},
        {"parameter index past its defaults",
         [](ControllerConstant& c, memory::RuntimeBaseAllocator&)
         { c.m_Values->m_ValueArray[0].m_Index = 1; },
         "index passes"},
        {"parameter of another kind's empty array",
         [](ControllerConstant& c, memory::RuntimeBaseAllocator&)
         { c.m_Values->m_ValueArray[0].m_Type = kFloatParameterType; },
         "index passes"},
        {"parameter without defaults",
         [](ControllerConstant& c, memory::RuntimeBaseAllocator&) { c.m_DefaultValues.Set(nullptr); },
         "index passes"},
        {"unknown parameter type",
         [](ControllerConstant& c, memory::RuntimeBaseAllocator&)
         { c.m_Values->m_ValueArray[0].m_Type = 40; },
         "unknown value type"},
        {"position parameter in range",
         [](ControllerConstant& c, memory::RuntimeBaseAllocator&)
         { c.m_Values->m_ValueArray[0].m_Type = kPositionValueType; },
         nullptr},
        {"skeleton mask without elements",
         [](ControllerConstant& c, memory::RuntimeBaseAllocator&)
         { c.m_LayerArray[0]->m_SkeletonMask->m_Data.Set(nullptr); },
         "skeleton mask"},
        {"more synchronized layers than layers",
         [machine](ControllerConstant& c, memory::RuntimeBaseAllocator&)
         { machine(c).m_SynchronizedLayerCount = c.m_LayerCount + 1; },
         "synchronized layers"},
        {"as many synchronized layers as layers",
         [machine](ControllerConstant& c, memory::RuntimeBaseAllocator&)
         { machine(c).m_SynchronizedLayerCount = c.m_LayerCount; },
         nullptr},
        {"selector transition slot empty",
         [machine](ControllerConstant& c, memory::RuntimeBaseAllocator&)
         { machine(c).m_SelectorStateConstantArray[0]->m_TransitionConstantArray[0].Set(nullptr); },
         "selector state"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new allocator and controller for each case, so damage does not carry over to the next.
        memory::ChainedAllocator allocator(kMemDefault);
        ControllerConstant* controller = MakeController(allocator);
        c.spoil(*controller, allocator);
        const char* fault = FindControllerConstantFault(*controller, 2);
        // Starts after the direct lookup, so the entries counted below belong to
        // CheckControllerConstant.
        LogCapture log;
        const bool sound = CheckControllerConstant(*controller, 2, "Panel");
        if (c.fault == nullptr)
        {
            EXPECT_EQ(fault, nullptr) << fault;
            EXPECT_TRUE(sound);
            // A sound controller must pass without logging anything.
            EXPECT_EQ(log.entries().size(), 0u);
        }
        else
        {
            // Must stop the test on null, because the next line builds a string from the pointer.
            ASSERT_NE(fault, nullptr);
            // Only a piece of the text is matched, so the rest of a message may be reworded
            // without breaking the case.
            EXPECT_NE(std::string(fault).find(c.fault), std::string::npos) << fault;
            EXPECT_FALSE(sound);
            // One fault gives one log entry, and it quotes the name passed in so that the
            // controller can be found.
            ASSERT_EQ(log.entries().size(), 1u);
            EXPECT_EQ(log.Count("\"Panel\""), 1u);
        }
    }
}

namespace
{
// A controller's pair of fields as the controller transfers them.
struct ControllerPair
{
    // The block size is adjustable so that a test can make ordinary blocks too small for a whole
    // controller.
    explicit ControllerPair(size_t blockSize = memory::ChainedAllocator::kDefaultBlockSize)
        : allocator(kMemDefault, blockSize)
    {
    }
    // Owns the records that constant points to, so the pointer is valid only as long as this
    // struct lives.
    memory::ChainedAllocator allocator;
    // Packed size of the constant. It is stored ahead of the constant, so a read knows it before
    // making any record.
    uint32_t size = 0;
    ControllerConstant* constant = nullptr;

    static const char* GetTypeString() { return "ControllerPair"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferControllerConstantPair(transfer, size, constant, allocator);
    }
};
} // namespace

// Shows that the stored size is used to reserve memory up front, so that the records of a
// controller end up in one block.
TEST(VovorazController, ReadFillsOneReservedBlock)
{
    ControllerPair written;
    written.constant = MakeController(written.allocator);
    dynamic_array<uint8_t> packed;
    ASSERT_TRUE(PackBlob(*written.constant, packed, -2, false));
    // Has to be set before writing; the assertions on the reserved block compare with this value.
    written.size = uint32_t(packed.size());
    dynamic_array<uint8_t> bytes = WriteStreamed(written);
    TypeTree tree;
    BuildTypeTreeOf(written, "Base", tree, 0);
    EXPECT_STREQ(TypeTreeIterator(&tree, 0).FindChild("m_Controller").Type(), "ControllerConstant");
    for (bool checked : {false, true})
    {
        SCOPED_TRACE(checked);
        // Blocks of 64 bytes cannot hold this controller, so without the reservation its records
        // would be spread over several blocks.
        ControllerPair read(64);
        ASSERT_TRUE(checked ? ReadChecked(tree, bytes, read, nullptr) : ReadStreamed(bytes, read, nullptr));
        ASSERT_NE(read.constant, nullptr);
        ExpectSameController(*written.constant, *read.constant);
        const memory::ChainedAllocator::Block* block = read.allocator.GetHead();
        ASSERT_NE(block, nullptr);
        // The reservation is twice the stored size: a stored size of 1000 would give a block of
        // 2000 bytes.
        EXPECT_EQ(block->size, 2 * size_t(written.size));
        EXPECT_EQ(block->next, nullptr) << "every record in the reserved block";
    }

    // A controller that never had a constant writes size 0 and an empty constant.
    ControllerPair empty;
    dynamic_array<uint8_t> emptyBytes = WriteStreamed(empty);
    // Four bytes of size, then the 36 bytes of zero counts that an empty controller streams.
    ASSERT_EQ(emptyBytes.size(), 4u + 36u);
    EXPECT_EQ(Int32At(emptyBytes, 0), 0);
    // The constant begins right after the size, so its layer count lies at 4 and its state machine
    // count at 8.
    EXPECT_EQ(Int32At(emptyBytes, 4), 0) << "no layers";
    EXPECT_EQ(Int32At(emptyBytes, 8), 0) << "no state machines";
}
