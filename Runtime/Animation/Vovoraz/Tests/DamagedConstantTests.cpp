// Constants read from cut and damaged bytes: no read may crash, allocate past what the bytes describe or
// leave a constant that cannot be written and read back the same; the checks either pass what was read
// or refuse it.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "Runtime/Animation/Vovoraz/ClipMuscleConstant.h"
#include "Runtime/Animation/Vovoraz/ControllerConstant.h"
#include "Runtime/Animation/Vovoraz/Tests/VovorazTestTransfers.h"
#include "Tests/LogCapture.h"

using namespace vovoraz;
using namespace vovoraz_test;

namespace
{
// The record lives in the allocator's memory and nothing here runs its destructor. T()
// value-initialises it, so a count or pointer that a builder below leaves alone keeps the type's
// default.
template <class T>
T* NewRecord(memory::RuntimeBaseAllocator& allocator)
{
    return new (allocator.Allocate(sizeof(T), alignof(T))) T();
}

// Count and pointer are set together so that they agree. T is deduced from both data and value, so
// the literal must have the element's exact type: 0u for an array of uint32_t, plain 0 for one of
// int32_t.
template <class T>
void SetWords(memory::RuntimeBaseAllocator& allocator, uint32_t& count, OffsetPtr<T>& data, size_t n, T value)
{
    auto* elements = static_cast<T*>(allocator.Allocate(n * sizeof(T), alignof(T)));
    for (size_t i = 0; i < n; ++i)
        new (elements + i) T(value);
    count = uint32_t(n);
    data.Set(elements);
}

// Builds an array of one pointer: the parent points to the slot and the slot to the record. The
// record must therefore exist before its parent can be filled.
template <class T>
void SetSlot(memory::RuntimeBaseAllocator& allocator, uint32_t& count, OffsetPtr<OffsetPtr<T>>& data,
             T* record)
{
    auto* slot = new (allocator.Allocate(sizeof(OffsetPtr<T>), 4)) OffsetPtr<T>();
    slot->Set(record);
    count = 1;
    data.Set(slot);
}

dynamic_array<uint8_t> ClipBytes()
{
    memory::ChainedAllocator allocator(kMemDefault);
    ClipMuscleConstant* constant = CreateClipMuscleConstant(allocator);
    Clip* clip = NewRecord<Clip>(allocator);
    const float infinity = std::numeric_limits<float>::infinity();
    // final[0] takes the bit pattern of infinity, not a converted number. Only that word is copied
    // below, as SetWords has already left the second word at the zero that final[1] holds.
    uint32_t final[2] = {0, 0};
    std::memcpy(&final[0], &infinity, 4);
    SetWords(allocator, clip->m_StreamedClip.dataSize, clip->m_StreamedClip.data, 2, 0u);
    clip->m_StreamedClip.data[0] = final[0];
    SetWords(allocator, clip->m_ConstantClip.curveCount, clip->m_ConstantClip.data, 3, 0.5f);
    clip->m_Binding.Set(NewRecord<ValueArrayConstant>(allocator));
    SetWords(allocator, clip->m_Binding->m_Count, clip->m_Binding->m_ValueArray, 3, ValueConstant{7, 5, 0});
    constant->m_Clip.Set(clip);
    // 2 is the last valid index for three curves. The constant curves, the bound values and the
    // value deltas below all number three, so the index stays within each of them.
    constant->m_IndexArray[3] = 2;
    SetWords(allocator, constant->m_ValueArrayCount, constant->m_ValueArrayDelta, 3, ValueDelta{1, 2});
    constant->m_LoopBlend = true;
    // The bytes are made before the allocator leaves scope, so the returned array does not rely on
    // the records built here.
    return WriteStreamed(*constant);
}

// Builds one record of each kind from the leaves up: node into tree, tree and transition into
// state, state into machine, machine into controller. Damage to the bytes can then land in nested
// counts and pointers, not just in the top record.
dynamic_array<uint8_t> ControllerBytes()
{
    memory::ChainedAllocator allocator(kMemDefault);
    auto* node = NewRecord<BlendTreeNodeConstant>(allocator);
    node->m_Blend1dData.Set(NewRecord<Blend1dDataConstant>(allocator));
    auto* tree = NewRecord<BlendTreeConstant>(allocator);
    SetSlot(allocator, tree->m_NodeCount, tree->m_NodeArray, node);
    auto* transition = NewRecord<TransitionConstant>(allocator);
    SetSlot(allocator, transition->m_ConditionConstantCount, transition->m_ConditionConstantArray,
            NewRecord<ConditionConstant>(allocator));
    auto* state = NewRecord<StateConstant>(allocator);
    SetSlot(allocator, state->m_BlendTreeConstantCount, state->m_BlendTreeConstantArray, tree);
    SetSlot(allocator, state->m_TransitionConstantCount, state->m_TransitionConstantArray, transition);
    // With a single blend tree in the state, index 0 is the only one in range.
    SetWords(allocator, state->m_BlendTreeConstantIndexCount, state->m_BlendTreeConstantIndexArray, 1, 0);
    auto* machine = NewRecord<StateMachineConstant>(allocator);
    SetSlot(allocator, machine->m_StateConstantCount, machine->m_StateConstantArray, state);
    ControllerConstant* controller = CreateControllerConstant(allocator);
    SetSlot(allocator, controller->m_StateMachineCount, controller->m_StateMachineArray, machine);
    SetSlot(allocator, controller->m_LayerCount, controller->m_LayerArray,
            NewRecord<LayerConstant>(allocator));
    controller->m_DefaultValues.Set(NewRecord<ValueArray>(allocator));
    SetWords(allocator, controller->m_DefaultValues->m_BoolCount, controller->m_DefaultValues->m_BoolValues,
             2, true);
    return WriteStreamed(*controller);
}

// Reads bytes both ways, checks what was read, writes it, and reads that back: the second read takes
// every byte and writes the same bytes again.
template <class T, class Create, class Find>
void ReadDamaged(const dynamic_array<uint8_t>& bytes, const TypeTree& tree, Create create, Find find)
{
    for (bool checked : {false, true})
    {
        memory::ChainedAllocator allocator(kMemDefault);
        T* value = create(allocator);
        {
            // The inner scope ends the capture after the read and the fault search, before the
            // asserts below run.
            LogCapture quiet;
            // The result of either read is dropped, since damaged input may be refused. What
            // counts is the state left in value, which must still be fit to write.
            if (checked)
                ReadChecked(tree, bytes, *value, &allocator);
            else
                ReadStreamed(bytes, *value, &allocator);
            // Either answer is accepted. The call is there to make the search walk a constant
            // built from damaged bytes.
            const char* fault = find(*value);
            (void)fault;
        }
        dynamic_array<uint8_t> written = WriteStreamed(*value);
        memory::ChainedAllocator again(kMemDefault);
        T* reread = create(again);
        ASSERT_TRUE(ReadStreamed(written, *reread, &again)) << checked;
        dynamic_array<uint8_t> rewritten = WriteStreamed(*reread);
        // Sizes are compared first because memcmp reads written.size() bytes from both arrays. A
        // failed ASSERT leaves only this function, so the caller goes on to the next damage.
        ASSERT_EQ(rewritten.size(), written.size()) << checked;
        ASSERT_EQ(std::memcmp(rewritten.data(), written.data(), written.size()), 0) << checked;
    }
}

template <class T, class Create, class Find>
void ReadEveryDamage(const dynamic_array<uint8_t>& sound, Create create, Find find, size_t stride)
{
    // One tree, built from a freshly created constant, serves all the checked reads; it outlives
    // the allocator that constant came from.
    TypeTree tree;
    {
        memory::ChainedAllocator allocator(kMemDefault);
        BuildTypeTreeOf(*create(allocator), "Base", tree, 0);
    }
    // The sound bytes read back as a sound constant.
    {
        memory::ChainedAllocator allocator(kMemDefault);
        T* value = create(allocator);
        ASSERT_TRUE(ReadStreamed(sound, *value, &allocator));
        EXPECT_EQ(find(*value), nullptr);
    }
    // The first cut is at 0, so empty input is covered, and the full length is never reached.
    for (size_t cut = 0; cut < sound.size(); cut += stride)
    {
        SCOPED_TRACE(testing::Message() << "cut at " << cut);
        dynamic_array<uint8_t> bytes;
        bytes.assign(sound.begin(), sound.begin() + cut);
        ReadDamaged<T>(bytes, tree, create, find);
    }
    for (size_t at = 0; at < sound.size(); at += stride)
    {
        // As the top byte of a signed 32-bit word, 0xFF makes it negative and 0x7F makes it huge;
        // 0x02 as the low byte of a zero word gives a small, plausible 2.
        for (uint8_t damage : {uint8_t(0xFF), uint8_t(0x7F), uint8_t(0x02)})
        {
            SCOPED_TRACE(testing::Message() << "byte " << at << " set to " << int(damage));
            dynamic_array<uint8_t> bytes = sound;
            bytes[at] = damage;
            ReadDamaged<T>(bytes, tree, create, find);
        }
    }
}
} // namespace

TEST(VovorazDamagedConstant, ClipConstantFromCutAndDamagedBytes)
{
    // A stride of 23 shares no factor with 4, so offsets 0, 23, 46 and 69 fall on bytes 0, 3, 2
    // and 1 of a four-byte word. The stride of 3 used for the controller does the same with 0, 3,
    // 6 and 9.
    ReadEveryDamage<ClipMuscleConstant>(
        ClipBytes(), [](memory::RuntimeBaseAllocator& a) { return CreateClipMuscleConstant(a); },
        [](const ClipMuscleConstant& c) { return FindClipMuscleConstantFault(c); }, 23);
}

TEST(VovorazDamagedConstant, ControllerConstantFromCutAndDamagedBytes)
{
    ReadEveryDamage<ControllerConstant>(
        ControllerBytes(), [](memory::RuntimeBaseAllocator& a) { return CreateControllerConstant(a); },
        [](const ControllerConstant& c) { return FindControllerConstantFault(c, 1); }, 3);
}
