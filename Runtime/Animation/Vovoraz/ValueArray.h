#pragma once
// Making and filling value arrays: the ValueArray a ValueArrayConstant describes (one array per kind,
// one value for each entry of the kind; users check an entry's m_Index against the count), copies of a
// constant, and the transfer of a skeleton pose into the position, rotation and scale values a per-node table
// names.
//
// Ownership: every record is one block from the allocator given and goes back with its destroy
// function and the same allocator; a null record is ignored. Threads: no shared state.

#include <cstdint>

#include "Runtime/Animation/Vovoraz/Allocator.h"
#include "Runtime/Animation/Vovoraz/ControllerConstant.h"
#include "Runtime/Animation/Vovoraz/Skeleton.h"
#include "Runtime/Animation/Vovoraz/ValueRecords.h"

namespace vovoraz
{

// Which entries of a ValueArray hold a value: one flag per position, quaternion, scale, float and int value
// (bools have none). Flags are 0 or 1.
struct ValueArrayMask
{
    uint32_t m_PositionCount = 0;
    OffsetPtr<bool> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<bool> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<bool> m_ScaleValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<bool> m_FloatValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<bool> m_IntValues;
};

// The weight a mix has already given to each entry of a ValueArray.
struct ValueArrayWeight
{
    uint32_t m_PositionCount = 0;
    OffsetPtr<float> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<float> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<float> m_ScaleValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<float> m_IntValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
};

// Where a skeleton node's position, rotation and scale go among the value array's position, quaternion
// and scale values; -1 for none.
struct NodeBindingIndices
{
    int32_t m_PositionIndex = -1;
    int32_t m_RotationIndex = -1;
    int32_t m_ScaleIndex = -1;
};

// A copy of the first count entries of source (all of them when count exceeds its count). Null (logged)
// when the allocator refuses the block.
ValueArrayConstant* CloneValueArrayConstant(const ValueArrayConstant& source, uint32_t count,
                                            memory::RuntimeBaseAllocator& allocator);
// The controller records' name for the same copy.
inline ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant& source, uint32_t count,
                                                  memory::RuntimeBaseAllocator& allocator)
{
    return CloneValueArrayConstant(source, count, allocator);
}
void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::RuntimeBaseAllocator& allocator);

// A constant of count values of the type, value i at index i of its array (IDs 0). Null (logged) when
// the allocator refuses the block.
ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count,
                                             memory::RuntimeBaseAllocator& allocator);

// The value array of the constant in one 64-byte aligned block: positions 0, rotations the identity, scales
// 1, floats and ints 0, bools false. An entry of a type code that indexes no array is not counted. Null
// (logged) when the allocator refuses the block.
ValueArray* CreateValueArray(const ValueArrayConstant& constant, memory::RuntimeBaseAllocator& allocator);
// The same holding only the constant's float values.
ValueArray* CreateFloatValueArray(const ValueArrayConstant& constant,
                                  memory::RuntimeBaseAllocator& allocator);
// A value array with no values; InitValueArrayInts then gives it count zeroed ints (a separate block, none
// for 0; false, logged, when refused). Destroy such an array with DestroyEmptyValueArray.
ValueArray* CreateEmptyValueArray(memory::RuntimeBaseAllocator& allocator);
bool InitValueArrayInts(ValueArray& values, uint32_t count, memory::RuntimeBaseAllocator& allocator);
void DestroyEmptyValueArray(ValueArray* values, memory::RuntimeBaseAllocator& allocator);
void DestroyValueArray(ValueArray* values, memory::RuntimeBaseAllocator& allocator);

// The mask of the constant's values, every flag 0; one block. Null (logged) when the allocator refuses it.
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant& constant,
                                     memory::RuntimeBaseAllocator& allocator);
void DestroyValueArrayMask(ValueArrayMask* mask, memory::RuntimeBaseAllocator& allocator);

// The weights of the constant's values, every weight 0; one block. Null (logged) when the allocator
// refuses it.
ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant& constant,
                                         memory::RuntimeBaseAllocator& allocator);
void DestroyValueArrayWeight(ValueArrayWeight* weights, memory::RuntimeBaseAllocator& allocator);

// For each of the first min(pose count, nodeCount) nodes, its t, q and s into the slots the table names;
// -1 and indices past an array's count are skipped.
void ValueArrayFromSkeletonPose(const SkeletonPose& pose, const NodeBindingIndices* table, uint32_t nodeCount,
                                ValueArray& values);

} // namespace vovoraz
