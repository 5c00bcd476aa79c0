#pragma once
// The bindings of a set of clips played together: every value any of the clips animates, once, with
// its index in the values of each clip (-1 where a clip does not animate it). A rotation is one value
// whether a clip stores it as a quaternion or as Euler angles; each clip's entry keeps the form and
// rotation order it stores.
//
// Made from the compiled bindings of the clips (a clip without a constant animates nothing). A transform
// value found only in the clips' constant stores, with equal values in all of them, is marked constant.
// Values are ordered animated before constant; transform values first (positions, rotations, scales,
// other transform attributes, each by path hash), then the others by class ID, object-reference flag,
// custom type, path hash, script and attribute. Each value then gets its kind and an index among the
// values of that kind: enumerations and object references share the int values, enumerations first;
// muscle curves and transform attributes other than position, rotation and scale get none.
// Ownership: the record and its arrays come from the allocator given and go back with
// DestroyAnimationSetBindings. Threads: made and read by one thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/Vovoraz/Allocator.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Interfaces/AnimationBinding.h"
#include "Runtime/Utilities/DynamicArray.h"

class AnimationClip;

namespace vovoraz
{

enum AnimationSetValueKind : uint8_t
{
    kSetValuePosition = 0,
    kSetValueRotation = 1,
    kSetValueScale = 2,
    kSetValueFloat = 3,
    kSetValueObjectReference = 4,
    kSetValueInt = 5,  // an enumeration (a discrete curve)
    kSetValueNone = 6, // a muscle curve or another transform attribute: matched, but given no value
};

struct AnimationSetValue
{
    uint32_t path = 0;
    uint32_t attribute = 0; // 0 for the transform kinds
    int32_t typeID = -1;
    int32_t script = 0; // instance ID
    uint8_t customType = 0;
    AnimationSetValueKind kind = kSetValueFloat;
    // Among the values of its kind (floats, the int values shared by enumerations and object
    // references, positions, rotations, scales); -1 for kSetValueNone.
    int32_t valueIndex = -1;
    // A transform value every clip that holds it holds as the same constant (within 0.000001 a
    // component): written once instead of evaluated. Its 3 or 4 components (a rotation as the first
    // clip stores it).
    bool constant = false;
    float constantValues[4] = {};
};

// Where one clip holds one value.
struct AnimationSetClipValue
{
    int32_t index = -1; // first float of the value in the clip's values, -1 when absent
    uint8_t euler = 0;  // a rotation stored as Euler angles (degrees)
    uint8_t rotationOrder = 0;
};

} // namespace vovoraz

// The record the controller keeps for its clips (see RuntimeAnimatorController.h).
struct AnimationSetBindings
{
    uint32_t m_ClipCount = 0;
    uint32_t m_ValueCount = 0;
    vovoraz::AnimationSetValue* m_Values = nullptr;
    vovoraz::AnimationSetClipValue* m_ClipValues = nullptr; // value-major: [value * m_ClipCount + clip]
    // Among the float values (in value order), the one whose attribute is the hash of "GravityWeight";
    // -1 when no clip animates it.
    int32_t m_GravityWeightIndex = -1;
    // The values of each kind; the int values are the enumerations (m_EnumerationCount of them, first)
    // and the object references.
    uint32_t m_PositionCount = 0;
    uint32_t m_RotationCount = 0;
    uint32_t m_ScaleCount = 0;
    uint32_t m_FloatCount = 0;
    uint32_t m_IntCount = 0;
    uint32_t m_EnumerationCount = 0;
    // Transform values (the first in value order), and those up to the last animated one.
    uint32_t m_TransformCount = 0;
    uint32_t m_AnimatedTransformCount = 0;
    // Bit 0: a clip has root-motion or humanoid root curves.
    uint32_t m_Flags = 0;
    int32_t m_ClipSetWord = 4; // kept for the controller's clip set, which stores it
    // Per clip: the curves its evaluation needs (up to its last animated value, and past its largest
    // humanoid curve index); 0 for a clip without a constant.
    uint32_t* m_ClipCurveCounts = nullptr;

    const vovoraz::AnimationSetClipValue& At(uint32_t value, uint32_t clip) const
    {
        return m_ClipValues[size_t(value) * m_ClipCount + clip];
    }
};

namespace vovoraz
{

enum : uint32_t
{
    kAnimationSetRootMotion = 1u,
};

// The curves a transform binding's value takes: 4 for a quaternion rotation (2), 3 for a position (1),
// a scale (3) or Euler angles (4), else 1.
uint32_t TransformAttributeCurveCount(uint32_t attribute);

// Null (logged) when memory cannot be had. Null clips animate nothing.
AnimationSetBindings* CreateAnimationSetBindings(AnimationClip* const* clips, size_t count,
                                                 memory::RuntimeBaseAllocator& allocator);
// The same over clip references, each resolved (one that does not resolve animates nothing).
// Its form as the controller's set builder (SetAnimationSetBuilder).
AnimationSetBindings* CreateAnimationSetBindingsFromClipRefs(const dynamic_array<PPtr<AnimationClip>>& clips,
                                                             memory::RuntimeBaseAllocator& allocator);
void DestroyAnimationSetBindings(AnimationSetBindings* bindings, memory::RuntimeBaseAllocator& allocator);

} // namespace vovoraz
