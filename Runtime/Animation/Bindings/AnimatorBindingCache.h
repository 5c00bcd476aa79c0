#pragma once
// AnimatorBindingCache: what an animator keeps of the curve bindings it plays beyond its binding
// constant: the recorded bindings that scripts and the recorder resolve against the avatar (with the
// warnings a wrong path gives), the transforms and properties it has bound, and a hidden clip of their
// default values. Every bound transform and target carries a destroy callback, so an entry of a
// destroyed object is emptied in place (never removed: indices into the arrays stay) and no later
// refresh or write reaches it.
//
// Ownership: the animator embeds the cache; the cache owns its arrays and the default-values clip, and
// ClearBindingCache gives back both the clip and every callback it registered. Threads: main thread.

#include <cstdint>

#include "Runtime/Animation/Bindings/GenericPropertyBinder.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class AnimationClip;
class Object;
class Transform;
struct RuntimeTypeRecord;

namespace vovoraz
{
struct Skeleton;
struct NodeBindingIndices;
} // namespace vovoraz

// Attributes of a transform binding.
enum class AnimatorTransformAttribute : int32_t
{
    kPosition = 1,
    kRotation = 2,
    kScale = 3,
    kEulerRotation = 4,
};

// The hide flags of the default-values clip: hidden, not saved, not editable.
inline constexpr uint32_t kDefaultValuesClipHideFlags = 61;

struct AnimatorBindingEntry
{
    uint32_t m_PathHash = 0;
    int32_t m_Attribute = 0;
    const RuntimeTypeRecord* m_BoundClass = nullptr;
    core::string m_Path;
    core::string m_PropertyName;
    int32_t m_CustomType = 0;
    int32_t m_ValueIndex = -1; // -1 unresolved
    int32_t m_NodeIndex = -1;
};

struct AnimatorBoundTransform
{
    Transform* m_Transform = nullptr; // null once destroyed
    TransformAccess m_Access;
};

// What a bound property holds, and so which curve the default-values clip gives it.
enum class AnimatorPropertyKind : int32_t
{
    kNone = 0,       // never bound, or cleared when its target was destroyed
    kVector = 2,     // the target transform's local position
    kQuaternion = 3, // the target transform's local rotation
    kValue = 5,      // one value written and read through m_Binding (float, bool, int, active state ...)
};

struct AnimatorBoundProperty
{
    BoundProperty m_Binding; // cleared when the target dies
    AnimatorPropertyKind m_Kind = AnimatorPropertyKind::kNone;
    Object* m_Target = nullptr;
    Object* m_Component = nullptr;
    float m_Value = 0.0f;
    bool m_ValuePending = false;
    // Where the default-values clip puts the property's curve: the transform path below the animator,
    // the dotted property path, and for script fields the script.
    core::string m_Path;
    core::string m_Attribute;
    MonoScriptReference m_Script;
};

struct AnimatorBindingCache
{
    dynamic_array<AnimatorBindingEntry> m_Bindings{kMemAnimation};
    dynamic_array<AnimatorBoundTransform> m_Transforms{kMemAnimation};
    dynamic_array<AnimatorBoundProperty> m_Properties{kMemAnimation};
    AnimationClip* m_DefaultClip = nullptr;
    bool m_DefaultClipDirty = false;
    // The transform placement count (TransformPlacementChangeCount) when m_Transforms' accesses were
    // last taken; 0: never. Entries added later take their access as they are added.
    uint64_t m_AccessPlacements = 0;
};

// One entry of the binding constant's property tables: words 0 and 1 are the path hash and attribute
// an entry is matched by.
struct AnimatorBindingTableEntry
{
    uint32_t m_Words[5] = {0, 0, 0, 0, 0};
};

// What resolution reads of the animator's bindings: the avatar skeleton (null when the avatar is not
// valid) with each node's position, rotation and scale value indices, and the three property tables.
struct AnimatorBindingTables
{
    const vovoraz::Skeleton* m_Skeleton = nullptr;
    const vovoraz::NodeBindingIndices* m_NodeBindings = nullptr; // one per skeleton node
    uint32_t m_NodeBindingCount = 0;
    const AnimatorBindingTableEntry* m_Tables[3] = {nullptr, nullptr, nullptr};
    uint32_t m_TableCounts[3] = {0, 0, 0};
};

// Gives back the default-values clip and every destroy callback; the arrays stay as they are.
void ClearBindingCache(AnimatorBindingCache& cache);
// Appends the transform with its destroy callback (registered once per transform).
void AddBoundTransform(AnimatorBindingCache& cache, Transform& transform);
// Appends the property and registers its target's destroy callback (once per target).
void AddBoundProperty(AnimatorBindingCache& cache, const AnimatorBoundProperty& property);
void RegisterBindingTarget(const AnimatorBoundProperty& property, AnimatorBindingCache& cache);
// Recomputes the access of every transform still alive.
void RefreshTransformAccess(AnimatorBindingCache& cache);
// Queues a change notification for every live bound transform after the values were written.
void WriteBoundTransformChanges(AnimatorBindingCache& cache);
// Reads the current value of every live bound property of the given kind or above into its cached
// float. Only value properties (kValue and above) hold a cached float, so a lower kind reads the same as
// kValue; the animator reads with kValue before each step.
void ReadBoundValues(AnimatorBindingCache& cache, AnimatorPropertyKind kind);
// Writes the cached float of every bound value property whose value is pending (clearing the flag),
// tells each target whose stored value changed, then queues the bound transforms' change notification.
void WriteBoundValues(AnimatorBindingCache& cache);

// Resolves every recorded binding afresh (indices back to -1 first), logging a warning for each that
// cannot be, then refreshes the transforms' access.
void ResolveBindings(AnimatorBindingCache& cache, const AnimatorBindingTables& tables);
// Resolves one entry; false (with its warning for a transform) when it stays unresolved.
bool ResolveBinding(AnimatorBindingEntry& entry, const AnimatorBindingTables& tables);

// The hidden default-values clip, made on first use while properties are bound and rebuilt while the
// dirty flag is set (which it clears): one constant curve per live bound property holding its current
// value, a position curve for a vector, a rotation curve for a quaternion, a float curve for a value
// (under its component's class). Null without bound properties.
AnimationClip* GetDefaultValuesClip(AnimatorBindingCache& cache);
