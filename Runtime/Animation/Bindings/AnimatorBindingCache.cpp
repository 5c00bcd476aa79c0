/*
 * Keeps an animator's links to the transforms and properties it drives, and moves values between
 * them and the cache. Adding a transform or property registers a destruction callback on the
 * object, with the cache as user data, so the cache must stay at its address until
 * ClearBindingCache has removed the callbacks. Reads fill each property's stored value; writes
 * send back only the pending ones and then queue the transform changes. Bindings are resolved
 * separately, by hash, to indices into the avatar's tables. The default-values clip is built on
 * demand from the live properties.
 */
#include "Runtime/Animation/Bindings/AnimatorBindingCache.h"

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Vovoraz/Skeleton.h"
#include "Runtime/Animation/Vovoraz/ValueArray.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ObjectEvents.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformPlacement.h"

namespace
{
// The entry is emptied rather than erased, so the positions of the others in the list stay the
// same; the loops over transforms skip a null one. The scan goes on after a match because one
// transform can be bound more than once.
void OnBoundTransformEvent(void* userData, Object* sender, ObjectEventKind kind)
{
    if (kind != kObjectEventWillDestroy || userData == nullptr || sender == nullptr)
        return;
    auto& cache = *static_cast<AnimatorBindingCache*>(userData);
    for (AnimatorBoundTransform& bound : cache.m_Transforms)
    {
        if (bound.m_Transform != sender)
            continue;
        bound.m_Transform = nullptr;
        bound.m_Access = TransformAccess();
    }
}

void OnBoundTargetEvent(void* userData, Object* sender, ObjectEventKind kind)
{
    if (kind != kObjectEventWillDestroy || userData == nullptr || sender == nullptr)
        return;
    auto& cache = *static_cast<AnimatorBindingCache*>(userData);
    for (AnimatorBoundProperty& property : cache.m_Properties)
    {
        if (property.m_Target == sender)
        {
            // Resetting the binding as well as the target drops the reference it holds to the
            // dying object, and clearing the pending flag discards a value not yet written.
            property.m_Binding = BoundProperty();
            property.m_Kind = AnimatorPropertyKind::kNone;
            property.m_Target = nullptr;
            property.m_ValuePending = false;
        }
        if (property.m_Component == sender)
            property.m_Component = nullptr;
    }
}

void Warn(const core::string& text)
{
    WarningString(text.c_str());
}

// Goes from path hash to skeleton node to the value index for the attribute. True means that the
// node and the attribute were recognised; the index is copied from the table without a check.
bool ResolveTransform(AnimatorBindingEntry& entry, const AnimatorBindingTables& tables)
{
    const core::string quoted = core::string("Could not resolve '") + entry.m_Path;
    if (tables.m_Skeleton == nullptr)
    {
        Warn(quoted + "' because the avatar is invalid. Please assign a valid Avatar or create one with "
                      "AvatarBuilder.");
        return false;
    }
    const int32_t node = vovoraz::SkeletonFindNode(*tables.m_Skeleton, entry.m_PathHash);
    // The negative case is tested first, since the cast would turn it into a huge unsigned number.
    if (node < 0 || tables.m_NodeBindings == nullptr || uint32_t(node) >= tables.m_NodeBindingCount)
    {
        Warn(quoted + "' because it is not a child Transform in the Animator hierarchy.");
        return false;
    }
    // Set before the attribute is examined, so an unsupported attribute fails with the node index
    // still filled in.
    entry.m_NodeIndex = node;
    const vovoraz::NodeBindingIndices& indices = tables.m_NodeBindings[node];
    switch (AnimatorTransformAttribute(entry.m_Attribute))
    {
        case AnimatorTransformAttribute::kPosition:
            entry.m_ValueIndex = indices.m_PositionIndex;
            return true;
        // Euler and quaternion rotation share the node's one rotation value.
        case AnimatorTransformAttribute::kRotation:
        case AnimatorTransformAttribute::kEulerRotation:
            entry.m_ValueIndex = indices.m_RotationIndex;
            return true;
        case AnimatorTransformAttribute::kScale:
            entry.m_ValueIndex = indices.m_ScaleIndex;
            return true;
        default:
            Warn(quoted + "' for property " + entry.m_PropertyName);
            return false;
    }
}

// Which property table holds the custom type's entries; -1 for a type that is not resolved.
int32_t TableOf(int32_t customType)
{
    switch (customType)
    {
        case 5:
        case 6:
        case 7:
        case 10:
            return 0;
        case 9:
            return 2;
        case 11:
            return 1;
        // ResolveBinding tests for the negative answer before using it as an array index.
        default:
            return -1;
    }
}
} // namespace

// Destroys the default clip and removes the cache's callbacks from every object still alive. The
// two lists keep their entries. Objects already destroyed were nulled by the event handlers and
// are skipped.
void ClearBindingCache(AnimatorBindingCache& cache)
{
    if (cache.m_DefaultClip != nullptr)
        DestroyObjectImmediately(cache.m_DefaultClip);
    cache.m_DefaultClip = nullptr;
    for (AnimatorBoundTransform& bound : cache.m_Transforms)
        if (bound.m_Transform != nullptr)
            CallbackListRemove(bound.m_Transform->GetEventList(), &OnBoundTransformEvent, &cache);
    for (AnimatorBoundProperty& property : cache.m_Properties)
        if (property.m_Target != nullptr)
            CallbackListRemove(property.m_Target->GetEventList(), &OnBoundTargetEvent, &cache);
}

void AddBoundTransform(AnimatorBindingCache& cache, Transform& transform)
{
    ObjectEventList& events = transform.GetEventList();
    // One registration per transform is enough however often it is bound, because the handler
    // scans the whole list.
    if (!CallbackListContains(events, &OnBoundTransformEvent, &cache))
        CallbackListAdd(events, &OnBoundTransformEvent, &cache);
    cache.m_Transforms.push_back(AnimatorBoundTransform{&transform, TransformGetTransformAccess(transform)});
}

void RegisterBindingTarget(const AnimatorBoundProperty& property, AnimatorBindingCache& cache)
{
    if (property.m_Target == nullptr)
        return;
    ObjectEventList& events = property.m_Target->GetEventList();
    // Several properties often share one target, and a single callback clears them all.
    if (!CallbackListContains(events, &OnBoundTargetEvent, &cache))
        CallbackListAdd(events, &OnBoundTargetEvent, &cache);
}

void AddBoundProperty(AnimatorBindingCache& cache, const AnimatorBoundProperty& property)
{
    RegisterBindingTarget(property, cache);
    cache.m_Properties.push_back(property);
    // Makes the next GetDefaultValuesClip call rebuild, so that the clip includes this property.
    cache.m_DefaultClipDirty = true;
}

void RefreshTransformAccess(AnimatorBindingCache& cache)
{
    // No transform has changed its hierarchy slot since the accesses were taken: they are current,
    // and the transforms themselves need not be read (they are rarely in cache by then).
    const uint64_t placements = TransformPlacementChangeCount();
    // A stored count of zero never passes as current. A transform added since the last refresh
    // took its own access in AddBoundTransform, so the shortcut holds for it too.
    if (cache.m_AccessPlacements != 0 && cache.m_AccessPlacements == placements)
        return;
    for (AnimatorBoundTransform& bound : cache.m_Transforms)
        if (bound.m_Transform != nullptr)
            bound.m_Access = TransformGetTransformAccess(*bound.m_Transform);
    cache.m_AccessPlacements = placements;
}

void WriteBoundTransformChanges(AnimatorBindingCache& cache)
{
    // Bound transforms mostly share their animator's hierarchy: a hierarchy just queued, with nothing
    // written between, is not queued again.
    const TransformHierarchy* queued = nullptr;
    // Only the last queued hierarchy is remembered: transforms in hierarchies A, A, B, A queue A,
    // B and A again.
    for (const AnimatorBoundTransform& bound : cache.m_Transforms)
        if (bound.m_Transform != nullptr && bound.m_Access.hierarchy != nullptr &&
            bound.m_Access.hierarchy != queued)
        {
            TransformQueueChange(bound.m_Access);
            queued = bound.m_Access.hierarchy;
        }
}

namespace
{
bool IsValueProperty(const AnimatorBoundProperty& property)
{
    // Relies on the enum order, with the value kinds from kValue upwards. Object references are
    // excluded because values pass through here as floats.
    return property.m_Kind >= AnimatorPropertyKind::kValue && property.m_Target != nullptr &&
           property.m_Binding.valueType != BoundValueType::kNone &&
           property.m_Binding.valueType != BoundValueType::kObjectReference;
}
} // namespace

void ReadBoundValues(AnimatorBindingCache& cache, AnimatorPropertyKind kind)
{
    // The kind is a lower bound, not an exact match: passing kValue reads every value property, a
    // higher kind only those from it upwards.
    for (AnimatorBoundProperty& property : cache.m_Properties)
        if (property.m_Kind >= kind && IsValueProperty(property))
            property.m_Value = GetFloatValue(property.m_Binding);
}

void WriteBoundValues(AnimatorBindingCache& cache)
{
    for (AnimatorBoundProperty& property : cache.m_Properties)
    {
        if (!property.m_ValuePending)
            continue;
        // Cleared before the validity test, so a value whose target has gone is dropped instead of
        // being tried again on each write.
        property.m_ValuePending = false;
        if (!IsValueProperty(property))
            continue;
        // The target is notified only when SetFloatValue answers true, and once per such property,
        // so two properties of one object can notify it twice.
        if (SetFloatValue(property.m_Binding, property.m_Value) && property.m_Binding.targetObject != nullptr)
            NotifyBoundTarget(*property.m_Binding.targetObject);
    }
    // Runs even if no property was pending, since transforms are written apart from the property
    // list.
    WriteBoundTransformChanges(cache);
}

// Transform bindings are looked up in the skeleton, others by a linear scan of the table for their
// custom type. Both indices start at -1, so an entry that matches nothing does not keep a result
// from earlier tables.
bool ResolveBinding(AnimatorBindingEntry& entry, const AnimatorBindingTables& tables)
{
    entry.m_ValueIndex = -1;
    entry.m_NodeIndex = -1;
    if (entry.m_BoundClass != nullptr && entry.m_BoundClass->IsDerivedFrom(Transform::GetClassRuntimeType()))
        return ResolveTransform(entry, tables);
    const int32_t table = TableOf(entry.m_CustomType);
    if (table < 0 || tables.m_Tables[table] == nullptr)
        return false;
    for (uint32_t i = 0; i < tables.m_TableCounts[table]; ++i)
    {
        const AnimatorBindingTableEntry& candidate = tables.m_Tables[table][i];
        // Path hash and attribute must both match. With duplicates the lowest index wins.
        if (candidate.m_Words[0] == entry.m_PathHash && candidate.m_Words[1] == uint32_t(entry.m_Attribute))
        {
            entry.m_ValueIndex = int32_t(i);
            return true;
        }
    }
    return false;
}

void ResolveBindings(AnimatorBindingCache& cache, const AnimatorBindingTables& tables)
{
    for (AnimatorBindingEntry& entry : cache.m_Bindings)
    {
        entry.m_ValueIndex = -1;
        entry.m_NodeIndex = -1;
    }
    // The answers are ignored: one unresolved entry does not stop the rest, and its value index
    // stays -1.
    for (AnimatorBindingEntry& entry : cache.m_Bindings)
        ResolveBinding(entry, tables);
    RefreshTransformAccess(cache);
}

namespace
{
Transform* TargetTransform(const AnimatorBoundProperty& property)
{
    Object* target = property.m_Target;
    if (target == nullptr || !target->IsDerivedFrom(Transform::GetClassRuntimeType()))
        return nullptr;
    return static_cast<Transform*>(target);
}

const RuntimeTypeRecord* CurveClass(const AnimatorBoundProperty& property)
{
    // The component comes first, so a curve is filed under the component's class when there is one
    // and under the target's otherwise.
    const Object* owner = property.m_Component != nullptr ? property.m_Component : property.m_Target;
    return owner != nullptr ? owner->GetRuntimeType() : nullptr;
}

// A one-key curve of the target transform's value, added through add; false without a live transform.
template <class T>
bool AddTransformCurve(AnimationClip& clip, const AnimatorBoundProperty& property, T (Transform::*read)(),
                       bool (AnimationClip::*add)(const AnimationCurveTpl<T>&, const char*))
{
    Transform* transform = TargetTransform(property);
    if (transform == nullptr)
        return false;
    AnimationCurveTpl<T> curve;
    // The getter fixes T, so one template serves positions and rotations, and the curve type
    // always matches the add method.
    AnimationCurveAddKeyT(curve, KeyframeTpl<T>(0.0f, (transform->*read)()));
    return (clip.*add)(curve, property.m_Path.c_str());
}

// One constant key at time 0 holding the property's current value; false when the property is not
// live or holds nothing a curve can carry.
bool AddDefaultCurve(AnimationClip& clip, const AnimatorBoundProperty& property)
{
    const char* path = property.m_Path.c_str();
    switch (property.m_Kind)
    {
        case AnimatorPropertyKind::kVector:
            return AddTransformCurve(clip, property, &Transform::GetLocalPosition,
                                     &AnimationClip::AddPositionCurve);
        case AnimatorPropertyKind::kQuaternion:
            return AddTransformCurve(clip, property, &Transform::GetLocalRotation,
                                     &AnimationClip::AddRotationCurve);
        default:
            // Kinds below kValue, other than the two handled above, carry no value and add no
            // curve.
            if (property.m_Kind < AnimatorPropertyKind::kValue)
                return false;
            break;
    }
    if (property.m_Target == nullptr || property.m_Binding.valueType == BoundValueType::kNone)
        return false;
    if (property.m_Binding.valueType == BoundValueType::kObjectReference)
    {
        PPtrCurve curve;
        curve.path = property.m_Path;
        curve.attribute = property.m_Attribute;
        curve.classID = CurveClass(property);
        curve.script = property.m_Script;
        PPtrKeyframe key;
        // The reference is stored as an instance ID, so the clip gets no direct pointer to the
        // object.
        key.value.SetInstanceID(GetObjectReference(property.m_Binding));
        curve.curve.push_back(key);
        return clip.AddPPtrCurve(curve);
    }
    AnimationCurve curve;
    AnimationCurveAddKey(curve, Keyframe(0.0f, GetFloatValue(property.m_Binding)));
    return clip.AddFloatCurve(curve, path, CurveClass(property), property.m_Attribute.c_str(),
                              property.m_Script);
}

void BuildDefaultValuesClip(AnimationClip& clip, const AnimatorBindingCache& cache)
{
    // Emptying the clip first lets the same object be refilled without keeping curves of
    // properties that have since gone.
    clip.ClearCurves();
    // A property that yields no curve is simply left out; the others are still added.
    for (const AnimatorBoundProperty& property : cache.m_Properties)
        AddDefaultCurve(clip, property);
    clip.NotifyClipModified(true);
}
} // namespace

// The cache keeps and later destroys the clip, so callers must not. Values are sampled when the
// clip is built: a property read as 0.5 then stays 0.5 in the clip until a rebuild, even if the
// target changes. Rebuilds reuse the same object, so a pointer from an earlier call remains valid
// until ClearBindingCache.
AnimationClip* GetDefaultValuesClip(AnimatorBindingCache& cache)
{
    if (cache.m_Properties.empty())
        return nullptr;
    if (cache.m_DefaultClipDirty || cache.m_DefaultClip == nullptr)
    {
        if (cache.m_DefaultClip == nullptr)
        {
            cache.m_DefaultClip = static_cast<AnimationClip*>(ProduceObjectFromType(
                nullptr, AnimationClip::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
            // The dirty flag is left as it was, and the null clip alone makes the next call try
            // again.
            if (cache.m_DefaultClip == nullptr)
                return nullptr;
            cache.m_DefaultClip->SetHideFlags(kDefaultValuesClipHideFlags);
        }
        BuildDefaultValuesClip(*cache.m_DefaultClip, cache);
        cache.m_DefaultClipDirty = false;
    }
    return cache.m_DefaultClip;
}
