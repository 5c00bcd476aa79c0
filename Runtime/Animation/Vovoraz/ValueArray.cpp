/*
 * Creates, fills and destroys value arrays, the constants that describe them, and the masks and
 * weight sets of matching shape. Creation mostly runs the same layout twice: a pass without memory
 * finds the size, then a pass over the allocated block places and fills the arrays behind the
 * record. CountKinds turns a constant into the array lengths, so records made from the same
 * constant agree on their slots. Such a block is released through its record in one call. An empty
 * value array differs, because its ints come later in a block of their own and need
 * DestroyEmptyValueArray. When the allocator refuses, the creators log an error and return null.
 */
#include "Runtime/Animation/Vovoraz/ValueArray.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Logging/LogAssert.h"

namespace vovoraz
{

namespace
{

// Value arrays start on a cache line.
constexpr size_t kValueArrayAlignment = 64;

// Rounds up to the next multiple: AlignUp(13, 8) is 20 / 8 * 8 = 16, and 16 stays 16. The
// alignment must not be zero.
size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// Carves typed arrays out of one block laid out by the same sequence of calls.
class BlockLayout
{
public:
    // A null base makes a layout that only measures. Offsets are aligned relative to the base, so
    // a real base must itself be aligned for the strictest type taken.
    explicit BlockLayout(uint8_t* base) : m_Base(base) {}
    template <class T>
    T* Take(size_t count)
    {
        // Padding goes in before the array, not after it: three bools followed by one int32_t put
        // the int at offset 4 and the size at 8. Measuring and building must therefore take the
        // same types and counts in the same order.
        m_Size = AlignUp(m_Size, alignof(T));
        // Null means either a measuring pass or an empty array, so callers must test the result
        // before they write. The size advances in both passes alike.
        T* p = m_Base == nullptr || count == 0 ? nullptr : reinterpret_cast<T*>(m_Base + m_Size);
        m_Size += sizeof(T) * count;
        return p;
    }
    size_t Size() const { return m_Size; }

private:
    uint8_t* m_Base;
    size_t m_Size = 0;
};

// Array lengths per kind; bools also covers the triggers.
struct KindCounts
{
    uint32_t position = 0, quaternion = 0, scale = 0, floats = 0, ints = 0, bools = 0;
};

// Per kind, one value for each entry of that kind.
KindCounts CountKinds(const ValueArrayConstant& constant)
{
    KindCounts counts;
    for (uint32_t i = 0; i < constant.m_Count; ++i)
    {
        // Only the type decides. ID and index are not looked at, so two entries of one kind with
        // equal indexes still count as two values.
        const ValueConstant& value = constant.m_ValueArray[i];
        uint32_t* slot = nullptr;
        switch (value.m_Type)
        {
            case kPositionValueType:
                slot = &counts.position;
                break;
            case kQuaternionValueType:
                slot = &counts.quaternion;
                break;
            case kScaleValueType:
                slot = &counts.scale;
                break;
            case kFloatParameterType:
                slot = &counts.floats;
                break;
            case kIntParameterType:
                slot = &counts.ints;
                break;
            case kBoolParameterType:
            case kTriggerParameterType:
                slot = &counts.bools;
                break;
            // An entry of another type leaves slot null and gets no value.
            default:
                break;
        }
        if (slot != nullptr)
            ++*slot;
    }
    return counts;
}

// Used by both passes. The count is stored either way, but the pointer is set only when there is
// memory and at least one value, so an empty array keeps the pointer its record was constructed
// with. T is deduced from both pointer and fill, which must therefore agree exactly.
template <class T>
void Lay(BlockLayout& layout, uint32_t count, uint32_t& countField, OffsetPtr<T>& pointer, const T& fill)
{
    T* values = layout.Take<T>(count);
    countField = count;
    if (values == nullptr)
        return;
    // The block is raw memory, so the values are constructed in place rather than assigned.
    for (uint32_t i = 0; i < count; ++i)
        new (values + i) T(fill);
    pointer.Set(values);
}

} // namespace

// Copies at most count entries from the front of the source into one new block: record first,
// entries behind it. The result shares no entry storage with the source.
ValueArrayConstant* CloneValueArrayConstant(const ValueArrayConstant& source, uint32_t count,
                                            memory::RuntimeBaseAllocator& allocator)
{
    // Without this limit the loop below would read past the source; asking for 99 entries of a
    // table of 3 copies 3.
    count = std::min(count, source.m_Count);
    BlockLayout measure(nullptr);
    measure.Take<ValueArrayConstant>(1);
    measure.Take<ValueConstant>(count);
    uint8_t* block = static_cast<uint8_t*>(allocator.Allocate(measure.Size(), alignof(ValueArrayConstant)));
    if (block == nullptr)
    {
        ErrorString("A value array constant could not be copied: out of memory.");
        return nullptr;
    }
    BlockLayout layout(block);
    ValueArrayConstant* constant = new (layout.Take<ValueArrayConstant>(1)) ValueArrayConstant();
    ValueConstant* entries = layout.Take<ValueConstant>(count);
    constant->m_Count = count;
    if (entries != nullptr)
    {
        for (uint32_t i = 0; i < count; ++i)
            new (entries + i) ValueConstant(source.m_ValueArray[i]);
        constant->m_ValueArray.Set(entries);
    }
    return constant;
}

// Builds a table of a single kind. Entries have ID 0 and are numbered in order, so a count of 3
// gives {0, type, 0}, {0, type, 1} and {0, type, 2}.
ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count,
                                             memory::RuntimeBaseAllocator& allocator)
{
    BlockLayout measure(nullptr);
    measure.Take<ValueArrayConstant>(1);
    measure.Take<ValueConstant>(count);
    uint8_t* block = static_cast<uint8_t*>(allocator.Allocate(measure.Size(), alignof(ValueArrayConstant)));
    if (block == nullptr)
    {
        ErrorString("A value array constant could not be created: out of memory.");
        return nullptr;
    }
    BlockLayout layout(block);
    ValueArrayConstant* constant = new (layout.Take<ValueArrayConstant>(1)) ValueArrayConstant();
    ValueConstant* entries = layout.Take<ValueConstant>(count);
    constant->m_Count = count;
    if (entries != nullptr)
    {
        for (uint32_t i = 0; i < count; ++i)
            new (entries + i) ValueConstant{0, type, i};
        constant->m_ValueArray.Set(entries);
    }
    return constant;
}

// The record was the first thing taken from its block, at offset 0, so its address is the address
// of the block and the entries go with it.
void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::RuntimeBaseAllocator& allocator)
{
    if (constant != nullptr)
        allocator.Deallocate(constant);
}

ValueArray* CreateValueArray(const ValueArrayConstant& constant, memory::RuntimeBaseAllocator& allocator)
{
    const KindCounts counts = CountKinds(constant);
    // Shared by the measuring and the building pass, so the two cannot drift apart in order or
    // type. A new kind has to be added here and in CountKinds.
    auto lay = [&](BlockLayout& layout, ValueArray& values)
    {
        Lay(layout, counts.position, values.m_PositionCount, values.m_PositionValues, float3{});
        // Rotations start as the identity and scales at one, so that an unwritten slot leaves a
        // transform unchanged.
        Lay(layout, counts.quaternion, values.m_QuaternionCount, values.m_QuaternionValues,
            float4{0.0f, 0.0f, 0.0f, 1.0f});
        Lay(layout, counts.scale, values.m_ScaleCount, values.m_ScaleValues, float3{1.0f, 1.0f, 1.0f, 0.0f});
        Lay(layout, counts.floats, values.m_FloatCount, values.m_FloatValues, 0.0f);
        Lay(layout, counts.ints, values.m_IntCount, values.m_IntValues, int32_t(0));
        Lay(layout, counts.bools, values.m_BoolCount, values.m_BoolValues, false);
    };
    BlockLayout measure(nullptr);
    measure.Take<ValueArray>(1);
    // Only takes the counts that Lay writes while measuring; its array pointers are not set.
    ValueArray scratch;
    lay(measure, scratch);
    uint8_t* block = static_cast<uint8_t*>(allocator.Allocate(measure.Size(), kValueArrayAlignment));
    if (block == nullptr)
    {
        ErrorString("A value array could not be created: out of memory.");
        return nullptr;
    }
    BlockLayout layout(block);
    // The record must be constructed before the arrays are laid, since laying them writes its
    // counts and pointers.
    ValueArray* values = new (layout.Take<ValueArray>(1)) ValueArray();
    lay(layout, *values);
    return values;
}

// Gives storage to the floats alone; entries of other kinds get no arrays. The result is one
// block, as with CreateValueArray, and is released by DestroyValueArray.
ValueArray* CreateFloatValueArray(const ValueArrayConstant& constant, memory::RuntimeBaseAllocator& allocator)
{
    const uint32_t floats = CountKinds(constant).floats;
    BlockLayout measure(nullptr);
    measure.Take<ValueArray>(1);
    // Must mirror the one Take that Lay performs below, or the block would have the wrong size.
    measure.Take<float>(floats);
    uint8_t* block = static_cast<uint8_t*>(allocator.Allocate(measure.Size(), kValueArrayAlignment));
    if (block == nullptr)
    {
        ErrorString("A value array could not be created: out of memory.");
        return nullptr;
    }
    BlockLayout layout(block);
    ValueArray* values = new (layout.Take<ValueArray>(1)) ValueArray();
    Lay(layout, floats, values->m_FloatCount, values->m_FloatValues, 0.0f);
    return values;
}

// Allocates the bare record. InitValueArrayInts can add ints to it afterwards, and
// DestroyEmptyValueArray releases both.
ValueArray* CreateEmptyValueArray(memory::RuntimeBaseAllocator& allocator)
{
    void* block = allocator.Allocate(sizeof(ValueArray), alignof(ValueArray));
    if (block == nullptr)
    {
        ErrorString("A value array could not be created: out of memory.");
        return nullptr;
    }
    return new (block) ValueArray();
}

// Gives the record zeroed ints in a separate block. The pointer is replaced without releasing what
// it held, so call this on a record that has no ints of its own.
bool InitValueArrayInts(ValueArray& values, uint32_t count, memory::RuntimeBaseAllocator& allocator)
{
    // Cleared before anything can fail, so a refused request leaves a consistent array without
    // ints. A count of zero ends in the same state but counts as success and allocates nothing.
    values.m_IntCount = 0;
    values.m_IntValues.Set(nullptr);
    if (count == 0)
        return true;
    int32_t* ints =
        static_cast<int32_t*>(allocator.Allocate(sizeof(int32_t) * size_t(count), alignof(int32_t)));
    if (ints == nullptr)
    {
        ErrorString("The ints of a value array could not be created: out of memory.");
        return false;
    }
    std::memset(ints, 0, sizeof(int32_t) * count);
    values.m_IntCount = count;
    values.m_IntValues.Set(ints);
    return true;
}

// For arrays from CreateEmptyValueArray only. In one from CreateValueArray the ints lie inside the
// record's block, and the allocator would be handed a pointer it never returned.
void DestroyEmptyValueArray(ValueArray* values, memory::RuntimeBaseAllocator& allocator)
{
    if (values == nullptr)
        return;
    // The ints go first, because their pointer is stored in the record that is released next.
    if (int32_t* ints = values->m_IntValues.Get())
        allocator.Deallocate(ints);
    allocator.Deallocate(values);
}

// Releases the record's block and nothing else, so ints added by InitValueArrayInts would stay
// allocated.
void DestroyValueArray(ValueArray* values, memory::RuntimeBaseAllocator& allocator)
{
    if (values != nullptr)
        allocator.Deallocate(values);
}

namespace
{
// A mask or a weight set (records that name their five kind arrays alike): one block holding the
// record, then its arrays, every entry `fill`. Null (logged with `what`) when the allocator refuses it.
template <class Record, class Value>
Record* CreateKindRecord(const ValueArrayConstant& constant, memory::RuntimeBaseAllocator& allocator, Value fill,
                         const char* what)
{
    const KindCounts counts = CountKinds(constant);
    // Bools and triggers are counted but get no array here. All five arrays take the same fill, so
    // their element type must be that of Value.
    auto lay = [&](BlockLayout& layout, Record& record)
    {
        Lay(layout, counts.position, record.m_PositionCount, record.m_PositionValues, fill);
        Lay(layout, counts.quaternion, record.m_QuaternionCount, record.m_QuaternionValues, fill);
        Lay(layout, counts.scale, record.m_ScaleCount, record.m_ScaleValues, fill);
        Lay(layout, counts.floats, record.m_FloatCount, record.m_FloatValues, fill);
        Lay(layout, counts.ints, record.m_IntCount, record.m_IntValues, fill);
    };
    BlockLayout measure(nullptr);
    measure.Take<Record>(1);
    Record scratch;
    lay(measure, scratch);
    // Aligned for the record only, not to a cache line as the value arrays are.
    uint8_t* block = static_cast<uint8_t*>(allocator.Allocate(measure.Size(), alignof(Record)));
    if (block == nullptr)
    {
        ErrorStringMsg("A value array %s could not be created: out of memory.", what);
        return nullptr;
    }
    BlockLayout layout(block);
    Record* record = new (layout.Take<Record>(1)) Record();
    lay(layout, *record);
    return record;
}
} // namespace

// Every entry starts false. Made from the same constant as a value array, the mask has as many
// entries per kind as that array has values, bools aside.
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant& constant,
                                     memory::RuntimeBaseAllocator& allocator)
{
    return CreateKindRecord<ValueArrayMask>(constant, allocator, false, "mask");
}

void DestroyValueArrayMask(ValueArrayMask* mask, memory::RuntimeBaseAllocator& allocator)
{
    if (mask != nullptr)
        allocator.Deallocate(mask);
}

// The weights start at zero and follow the same per-kind counts as the mask.
ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant& constant,
                                         memory::RuntimeBaseAllocator& allocator)
{
    return CreateKindRecord<ValueArrayWeight>(constant, allocator, 0.0f, "weight set");
}

void DestroyValueArrayWeight(ValueArrayWeight* weights, memory::RuntimeBaseAllocator& allocator)
{
    if (weights != nullptr)
        allocator.Deallocate(weights);
}

// Copies translation, rotation and scale of each node to the slots its table row names. The three
// are checked separately, so a node may supply just one of them. Slots that no row names keep
// their value, and if two nodes name the same slot the later one wins.
void ValueArrayFromSkeletonPose(const SkeletonPose& pose, const NodeBindingIndices* table, uint32_t nodeCount,
                                ValueArray& values)
{
    // The shorter of pose and table sets the limit; the table must hold at least nodeCount rows.
    const uint32_t count = std::min(pose.m_Count, nodeCount);
    for (uint32_t i = 0; i < count; ++i)
    {
        const xform& x = pose.m_Poses[i];
        const NodeBindingIndices& slots = table[i];
        // A negative index means no slot and is ruled out before the cast to unsigned. With two
        // positions, indexes 0 and 1 are written, while -1 and 2 are skipped.
        if (slots.m_PositionIndex >= 0 && uint32_t(slots.m_PositionIndex) < values.m_PositionCount)
            values.m_PositionValues[uint32_t(slots.m_PositionIndex)] = x.t;
        if (slots.m_RotationIndex >= 0 && uint32_t(slots.m_RotationIndex) < values.m_QuaternionCount)
            values.m_QuaternionValues[uint32_t(slots.m_RotationIndex)] = x.q;
        if (slots.m_ScaleIndex >= 0 && uint32_t(slots.m_ScaleIndex) < values.m_ScaleCount)
            values.m_ScaleValues[uint32_t(slots.m_ScaleIndex)] = x.s;
    }
}

} // namespace vovoraz
