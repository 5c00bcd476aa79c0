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
//
// Two bindings are one value when path, attribute (Euler angles counting as a rotation), class, custom
// type (except between rotations), object-reference flag and script agree; two script assets of one
// managed class count as one script (the scripting layer names the class; without it the instance IDs
// must be equal).
//
// Beside the value list the record keeps the form the controller's evaluation reads: the distinct
// bindings of each kind (floats, enumerations, object references), the transforms' path and attribute,
// the constant transforms' values, and the clip set: per clip its curve indices for the values of each
// kind (16-bit, -1 where the clip does not hold the value) and a value array constant of the set's
// values.
// Ownership: the record, its arrays and its clip set (with the clip set's arrays and value constant) are
// one block of the allocator given, the record at its start, sized from the merged counts; it goes back
// whole with DestroyAnimationSetBindings. Threads: made and read by one thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/Vovoraz/Allocator.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Interfaces/AnimationBinding.h"
#include "Runtime/Utilities/DynamicArray.h"

class AnimationClip;

namespace vovoraz
{
struct ControllerClipSet;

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

// The value-array type a value of the kind is stored under (positions, rotations and scales their own
// vector types, enumerations and object references ints, the rest floats).
uint32_t AnimationSetValueType(AnimationSetValueKind kind);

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

// A transform binding as the set lists it.
struct AnimationSetTransformBinding
{
    uint32_t path = 0;
    uint32_t attribute = 0;
};

// The arrays of a clip set entry (ControllerClipEntry::m_Arrays), each of 16-bit values: the clip's first
// curve of each position, quaternion, Euler rotation and scale, the rotation order of each rotation, the
// first curve of each float and int value (enumerations and object references), and per int value 1 for
// an object reference. A curve index is -1 where the clip does not hold the value.
enum AnimationSetClipArray : uint32_t
{
    kClipArrayPositions = 0,
    kClipArrayQuaternions = 1,
    kClipArrayEulers = 2,
    kClipArrayRotationOrders = 3,
    kClipArrayScales = 4,
    kClipArrayFloats = 5,
    kClipArrayValues = 6,
    kClipArrayReferenceFlags = 7,
};

// The clip set's three words: the gravity weight index, the word kept at 4, the flags.
enum : uint32_t
{
    kClipSetGravityWeightWord = 0,
    kClipSetFourWord = 1,
    kClipSetFlagsWord = 2,
};

// Where one clip holds one value.
struct AnimationSetClipValue
{
    int32_t index = -1; // first float of the value in the clip's values, -1 when absent
    uint8_t euler = 0;  // a rotation stored as Euler angles (degrees)
    uint8_t rotationOrder = 0;
};

// One clip's place of one value.
struct AnimationSetClipPlace
{
    uint32_t clip = 0;
    AnimationSetClipValue where;
};

// The place of a value absent from a clip.
inline constexpr AnimationSetClipValue kAnimationSetAbsent{};

} // namespace vovoraz

// The record the controller keeps for its clips (see RuntimeAnimatorController.h).
struct AnimationSetBindings
{
    uint32_t m_ClipCount = 0;
    uint32_t m_ValueCount = 0;
    vovoraz::AnimationSetValue* m_Values = nullptr;
    // Per value the clips that hold it, in clip order: value v's are m_ClipPlaces[m_ClipPlaceStarts[v]] up
    // to m_ClipPlaces[m_ClipPlaceStarts[v + 1]] (only the clips that hold a value take room).
    uint32_t* m_ClipPlaceStarts = nullptr; // m_ValueCount + 1 of them
    vovoraz::AnimationSetClipPlace* m_ClipPlaces = nullptr;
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

    // The distinct bindings of each kind in value order, as the first clip holding each has it.
    uint32_t m_FloatBindingCount = 0;
    GenericBinding* m_FloatBindings = nullptr;
    uint32_t m_IntBindingCount = 0; // the enumerations
    GenericBinding* m_IntBindings = nullptr;
    uint32_t m_ObjectReferenceBindingCount = 0;
    GenericBinding* m_ObjectReferenceBindings = nullptr;
    // m_TransformCount of them, in value order.
    vovoraz::AnimationSetTransformBinding* m_TransformBindings = nullptr;
    // The 3 or 4 values of each constant transform binding, in value order.
    uint32_t m_ConstantValueCount = 0;
    float* m_ConstantValues = nullptr;
    // One entry per clip (see AnimationSetClipArray); its value array constant lists the floats (type 1),
    // the enumerations then the object references (type 3, one run of indices), then the transforms
    // (types 6, 7 and 8), each named by its attribute (a transform by its path hash). Null without clips.
    vovoraz::ControllerClipSet* m_ClipSet = nullptr;
    // A clip's curve index past what the 16-bit arrays hold (that clip's value stays -1 in them).
    bool m_ClipIndexOverflow = false;

    // Where the clip holds the value (index -1 when it does not).
    const vovoraz::AnimationSetClipValue& At(uint32_t value, uint32_t clip) const
    {
        if (m_ClipPlaceStarts == nullptr || value >= m_ValueCount)
            return vovoraz::kAnimationSetAbsent;
        const vovoraz::AnimationSetClipPlace* first = m_ClipPlaces + m_ClipPlaceStarts[value];
        const vovoraz::AnimationSetClipPlace* last = m_ClipPlaces + m_ClipPlaceStarts[value + 1];
        while (first < last) // by clip, ascending
        {
            const vovoraz::AnimationSetClipPlace* middle = first + (last - first) / 2;
            if (middle->clip < clip)
                first = middle + 1;
            else
                last = middle;
        }
        return first != m_ClipPlaces + m_ClipPlaceStarts[value + 1] && first->clip == clip
                   ? first->where
                   : vovoraz::kAnimationSetAbsent;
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
