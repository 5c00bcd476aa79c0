#pragma once
// The animator's generic binding constant: the animated properties of an animation set resolved once
// against the transforms below the animator's root (transform channels by path hash and type, float,
// integer and object-reference curves through the property binder), their default values read from the
// scene, and the writes of evaluated values back into it: the root transform's channels, every other
// bound transform, and the generic properties with one notification per run of changed properties of
// one object.
//
// This is the form for a full hierarchy without an avatar: every transform binding resolves through
// the transforms' path hashes, none is left to a humanoid evaluation, and the output holds no per-node
// table.
//
// Ownership: the constant is one block from the caller's allocator (its value array and value array
// constant two more); DestroyGenericBindingConstant returns them. While it lives, every bound target
// holds a destroy callback that clears the records naming it, so no write reaches a destroyed object.
// Threads: main thread (it reads and writes components and transforms).

#include <cstdint>

#include "Runtime/Animation/Bindings/AvatarTransformBindings.h"
#include "Runtime/Animation/Bindings/GenericPropertyBinder.h"
#include "Runtime/Animation/Vovoraz/Allocator.h"
#include "Runtime/Animation/Vovoraz/ControllerConstant.h"
#include "Runtime/Animation/Vovoraz/ValueRecords.h"
#include "Runtime/Utilities/DynamicArray.h"

class Transform;

// Transform binding types.
enum class TransformBindType : int32_t
{
    kPosition = 1,
    kRotation = 2, // quaternion
    kScale = 3,
    kEuler = 4, // rotation as Euler angles in degrees, applied z, then x, then y
};

// The part of an animation set the binding constant reads: transform bindings by path hash and type,
// the constant values of the transform bindings from firstConstantIndex on (3 floats for position,
// scale and Euler, 4 for a rotation, in binding order), the generic bindings of the float, integer and
// object-reference curves, and the value description (positions, rotations and scales of the transform
// bindings in binding order, per kind, after the generic values).
struct AnimationSetTransformBinding
{
    uint32_t pathHash = 0;
    TransformBindType bindType = TransformBindType::kPosition;
};

struct AnimatorAnimationSet
{
    uint32_t transformBindingCount = 0;
    const AnimationSetTransformBinding* transformBindings = nullptr;
    uint32_t firstConstantIndex = 0;
    const float* constantValues = nullptr;
    uint32_t floatBindingCount = 0;
    const GenericBinding* floatBindings = nullptr;
    uint32_t intBindingCount = 0;
    const GenericBinding* intBindings = nullptr;
    uint32_t objectBindingCount = 0;
    const GenericBinding* objectBindings = nullptr;
    const vovoraz::ValueArrayConstant* values = nullptr;
};

struct BoundTransform
{
    TransformBindType bindType = TransformBindType::kPosition;
    Transform* transform = nullptr; // null when unresolved or destroyed
};

struct GenericBindingOutput
{
    vovoraz::ValueArrayConstant* constant = nullptr;
    vovoraz::ValueArray* values = nullptr;
};

struct GenericBindingConstant
{
    uint32_t transformBindingCount = 0;
    BoundTransform* transformBindings = nullptr;
    uint32_t floatBindingCount = 0;
    BoundProperty* floatBindings = nullptr;
    uint32_t intBindingCount = 0;
    BoundProperty* intBindings = nullptr;
    uint32_t objectBindingCount = 0;
    BoundProperty* objectBindings = nullptr;
    GenericBindingOutput output;
    bool allConstantsDefault = false;
    int32_t rootPositionIndex = -1;
    int32_t rootRotationIndex = -1;
    int32_t rootScaleIndex = -1;
};


// The full-hierarchy constant; null (logged) when memory cannot be had. With trimConstants, the
// constant transform bindings from the last one that differs from its transform's current value on
// are dropped (see FindLastNonDefaultBinding).
GenericBindingConstant* CreateGenericBindingConstant(const AnimatorAnimationSet& set, Transform& root,
                                                     bool trimConstants,
                                                     vovoraz::memory::RuntimeBaseAllocator& allocator);
// Removes the destroy callbacks and frees everything; null does nothing.
void DestroyGenericBindingConstant(GenericBindingConstant* constant,
                                   vovoraz::memory::RuntimeBaseAllocator& allocator);

// One past the last constant transform binding whose constant value differs (by more than 0.00001 in a
// component) from its transform's current local value (Euler bindings in degrees); the first constant
// index when none does. Bindings without a transform are skipped. transforms[i] is binding i's.
uint32_t FindLastNonDefaultBinding(const AnimatorAnimationSet& set, Transform* const* transforms);

// The current local position, rotation (Euler bindings too, as a quaternion) and scale of every bound
// transform and the current value of every bound generic property (object references as instance IDs
// after the integer values) into the output's value array.
void ReadDefaultValues(GenericBindingConstant& constant);

// The evaluated generic values: floats from m_FloatValues, integers from m_IntValues, object references
// from m_IntValues after the integer values. Each changed object is notified once per run of changed
// properties that target it.
void ApplyFloatValues(const GenericBindingConstant& constant, const vovoraz::ValueArray& values);
void ApplyIntValues(const GenericBindingConstant& constant, const vovoraz::ValueArray& values);
void ApplyObjectReferenceValues(const GenericBindingConstant& constant, const vovoraz::ValueArray& values);

// Whether the root transform has a position or rotation binding (unless skipped), else whether it has a
// scale binding.
bool HasRootTransformValues(const GenericBindingConstant& constant, bool skipPositionAndRotation);
// The root transform's bound channels from the value array.
void ApplyRootTransformValues(const GenericBindingConstant& constant, const vovoraz::ValueArray& values,
                              Transform& root, bool skipPositionAndRotation);
// Every bound transform but the root, in binding order: positions from the next position value,
// rotations (types 2 and 4 alike, normalised) from the next rotation value, scales from the next scale
// value. Values past the array's counts are not read.
void WriteTransformValues(const GenericBindingConstant& constant, const vovoraz::ValueArray& values,
                          const Transform& root);
