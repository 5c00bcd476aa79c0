#pragma once
// The animator's generic binding constant: the animated properties of an animation set resolved once
// against the transforms below the animator's root (transform channels by path hash and type, float,
// integer and object-reference curves through the property binder), their default values read from the
// scene, and the writes of evaluated values back into it: the root transform's channels, every other
// bound transform, and the generic properties with one notification per run of changed properties of
// one object.
//
// Two forms: the full-hierarchy form resolves transform bindings through the transforms' path hashes
// (those on the human skeleton's nodes are left to the humanoid evaluation) and reads defaults from the
// scene; the optimised form, for a hierarchy optimised away, keeps no transform bindings (the skeleton
// poses and the exposed transforms drive them), resolves generic bindings through the avatar skeleton
// and reads defaults from the avatar's default pose.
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
#include "Runtime/BaseClasses/ObjectEvents.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Utilities/DynamicArray.h"

class Object;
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

// Where default values come from and how a binding finds its skeleton node: kAvatar reads the avatar's
// default pose and finds nodes by path hash in the avatar skeleton (the optimised form); kHierarchy
// reads the bound transforms and takes nodes from the binding map (the full-hierarchy form).
enum class GenericBindingMode : int32_t
{
    kAvatar = 0,
    kHierarchy = 1,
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
    // Optimised form only: one byte per exposed transform of the avatar bindings, 1 when its skeleton
    // node has a scale binding or inherits one.
    uint32_t exposedScaleFlagCount = 0;
    uint8_t* exposedScaleFlags = nullptr;
    BindingOutput* output = nullptr; // null for an animation set without a value description
    bool allConstantsDefault = false;
    int32_t rootPositionIndex = -1;
    int32_t rootRotationIndex = -1;
    int32_t rootScaleIndex = -1;
};

// The full-hierarchy constant; null (logged) when memory cannot be had. With trimConstants, the
// constant transform bindings from the last one that differs from its transform's current value on
// are dropped (see FindLastNonDefaultBinding). avatar may be null (no per-node table, nothing left to
// a humanoid evaluation).
GenericBindingConstant* CreateGenericBindingConstant(const AnimatorAnimationSet& set, Transform& root,
                                                     const vovoraz::AvatarConstant* avatar,
                                                     bool trimConstants,
                                                     vovoraz::memory::RuntimeBaseAllocator& allocator);
// The optimised constant: no transform bindings, generic targets found through the avatar skeleton
// among the transforms the avatar's path hashes name, defaults from the avatar's default pose, and the
// exposed transforms' scale flags. Null (logged) when memory cannot be had.
GenericBindingConstant*
CreateOptimizedGenericBindingConstant(const AnimatorAnimationSet& set, Transform& root,
                                      const vovoraz::AvatarConstant& avatar,
                                      const AvatarTransformBindings& avatarBindings, bool trimConstants,
                                      vovoraz::memory::RuntimeBaseAllocator& allocator);
// Removes the destroy callbacks, destroys the output and frees the block; null does nothing.
void DestroyGenericBindingConstant(GenericBindingConstant* constant,
                                   vovoraz::memory::RuntimeBaseAllocator& allocator);

// One past the last constant transform binding whose constant value differs (by more than 0.00001 in a
// component) from its default, the first constant index when none does. kHierarchy: the default is
// transforms[i]'s current local value (binding i's transform; bindings without one are skipped).
// kAvatar: the avatar's default pose of the node the binding's path hash names (bindings without a
// node are skipped). Euler bindings compare in degrees either way.
uint32_t FindLastNonDefaultBinding(const AnimatorAnimationSet& set, Transform* const* transforms,
                                   const vovoraz::AvatarConstant* avatar, GenericBindingMode mode);

// Walks the first count transform bindings keeping a running index per kind (rotation and Euler
// bindings share one) and stores each binding's index into its skeleton node's triple: kHierarchy
// takes the node from bindingNodes[i] (the binding-map entry's node, -1 for none), kAvatar finds it by
// path hash in the avatar skeleton. Nodes outside the table are skipped.
void AssignNodeBindingIndices(const AnimatorAnimationSet& set, const vovoraz::AvatarConstant* avatar,
                              uint32_t count, const int32_t* bindingNodes, GenericBindingMode mode,
                              vovoraz::NodeBindingIndices* table, uint32_t tableCount);

// Into the output's value array: kHierarchy, the current local position, rotation (Euler bindings too,
// as a quaternion) and scale of every bound transform; kAvatar, the avatar's default pose through the
// per-node table. Then, either way, the current value of every bound generic property (object
// references as instance IDs after the integer values).
void ReadDefaultValues(GenericBindingConstant& constant, const vovoraz::AvatarConstant* avatar,
                       GenericBindingMode mode);

// The destroy callback every bound target holds (userData is the constant): a destroyed object's
// transform bindings and bound properties are cleared. Other events are ignored.
void OnBoundObjectDestroyed(void* userData, Object* object, ObjectEventKind event);

// The evaluated generic values: floats from m_FloatValues, integers from m_IntValues, object references
// from m_IntValues after the integer values. Each changed object is notified once per run of changed
// properties that target it.
void ApplyFloatValues(const GenericBindingConstant& constant, const vovoraz::ValueArray& values);
void ApplyIntValues(const GenericBindingConstant& constant, const vovoraz::ValueArray& values);
void ApplyObjectReferenceValues(const GenericBindingConstant& constant, const vovoraz::ValueArray& values);

// Whether the root transform has a position or rotation binding (unless skipped), else whether it has a
// scale binding.
bool HasRootTransformValues(const GenericBindingConstant& constant, bool skipPositionAndRotation);
// The root transform's bound channels from the value array through the local setters, marking
// extraChangeMask's systems too, then the root's hierarchy queued for the change dispatch.
void ApplyRootTransformValues(const GenericBindingConstant& constant, const vovoraz::ValueArray& values,
                              Transform& root, bool skipPositionAndRotation, uint64_t extraChangeMask = 0);
// Straight into the root's hierarchy record: the scale from the value array at rootScaleIndex (when
// bound), then the position and the normalised rotation of rootMotion (the evaluation output's root
// transform record). Each channel marks the transform and its descendants only when its value
// changed; the hierarchy is queued for the change dispatch.
void WriteRootTransformValuesToHierarchy(const GenericBindingConstant& constant,
                                         const vovoraz::ValueArray& values, const vovoraz::xform& rootMotion,
                                         const TransformAccess& root, uint64_t extraChangeMask = 0);
// Every bound transform but the root, in binding order: positions from the next position value,
// rotations (types 2 and 4 alike, normalised) from the next rotation value, scales from the next scale
// value, each straight into the transform's hierarchy record, marking what changed (and
// extraChangeMask's systems); each hierarchy written is queued once for a run of its transforms.
// Values past the array's counts are not read.
void WriteTransformValues(const GenericBindingConstant& constant, const vovoraz::ValueArray& values,
                          const Transform& root, uint64_t extraChangeMask = 0);
