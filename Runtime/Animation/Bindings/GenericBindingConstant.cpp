#include "Runtime/Animation/Bindings/GenericBindingConstant.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Animation/Vovoraz/ValueArray.h"
#include "Runtime/Animation/Vovoraz/Xform.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectEvents.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/DynamicArray.h"

using namespace vovoraz;

namespace
{

constexpr float kDefaultTolerance = 0.00001f;
constexpr float kRadiansToDegrees = 57.295776f;

uint32_t ValueCount(TransformBindType type)
{
    return type == TransformBindType::kRotation ? 4u : 3u;
}

enum class ChannelKind
{
    kPosition,
    kRotation,
    kScale,
    kNone,
};

ChannelKind KindOf(TransformBindType type)
{
    switch (type)
    {
        case TransformBindType::kPosition:
            return ChannelKind::kPosition;
        case TransformBindType::kRotation:
        case TransformBindType::kEuler:
            return ChannelKind::kRotation;
        case TransformBindType::kScale:
            return ChannelKind::kScale;
    }
    return ChannelKind::kNone;
}

size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// The current local value of a channel as the animation set stores it: 3 floats for position, scale
// and Euler (degrees), 4 for a rotation.
void CurrentValue(Transform& transform, TransformBindType type, float out[4])
{
    switch (type)
    {
        case TransformBindType::kPosition:
        {
            const Vector3f p = transform.GetLocalPosition();
            out[0] = p.x, out[1] = p.y, out[2] = p.z;
            return;
        }
        case TransformBindType::kScale:
        {
            const Vector3f s = transform.GetLocalScale();
            out[0] = s.x, out[1] = s.y, out[2] = s.z;
            return;
        }
        case TransformBindType::kRotation:
        {
            const Quaternionf q = transform.GetLocalRotation();
            out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
            return;
        }
        case TransformBindType::kEuler:
        {
            Vector3f euler;
            QuaternionToEuler(euler, transform.GetLocalRotation(), kOrderZXY);
            out[0] = euler.x * kRadiansToDegrees, out[1] = euler.y * kRadiansToDegrees,
            out[2] = euler.z * kRadiansToDegrees;
            return;
        }
    }
}

Transform* AsTransform(Object* object)
{
    return static_cast<Transform*>(object);
}

void OnBoundObjectDestroyed(void* userData, Object* sender, ObjectEventKind kind)
{
    if (kind != kObjectEventWillDestroy)
        return;
    GenericBindingConstant& constant = *static_cast<GenericBindingConstant*>(userData);
    for (uint32_t i = 0; i < constant.transformBindingCount; ++i)
    {
        if (constant.transformBindings[i].transform == AsTransform(sender))
            constant.transformBindings[i].transform = nullptr;
    }
    BoundProperty* lists[3] = {constant.floatBindings, constant.intBindings, constant.objectBindings};
    const uint32_t counts[3] = {constant.floatBindingCount, constant.intBindingCount,
                                constant.objectBindingCount};
    for (int list = 0; list < 3; ++list)
    {
        for (uint32_t i = 0; i < counts[list]; ++i)
        {
            if (lists[list][i].targetObject == sender)
                lists[list][i] = BoundProperty();
        }
    }
}

// Calls visit(object) for every bound target, transforms first.
template <class Visit>
void ForEachTarget(GenericBindingConstant& constant, Visit visit)
{
    for (uint32_t i = 0; i < constant.transformBindingCount; ++i)
    {
        if (constant.transformBindings[i].transform != nullptr)
            visit(static_cast<Object&>(*constant.transformBindings[i].transform));
    }
    const BoundProperty* lists[3] = {constant.floatBindings, constant.intBindings, constant.objectBindings};
    const uint32_t counts[3] = {constant.floatBindingCount, constant.intBindingCount,
                                constant.objectBindingCount};
    for (int list = 0; list < 3; ++list)
    {
        for (uint32_t i = 0; i < counts[list]; ++i)
        {
            if (lists[list][i].targetObject != nullptr)
                visit(*lists[list][i].targetObject);
        }
    }
}

const TransformBindingEntry* FindPath(const dynamic_array<TransformBindingEntry>& map, uint32_t hash)
{
    for (const TransformBindingEntry& entry : map)
    {
        if (entry.pathHash == hash)
            return &entry;
    }
    return nullptr;
}

void BindProperties(const GenericBinding* bindings, uint32_t count, BoundProperty* out,
                    const dynamic_array<TransformBindingEntry>& map, GenericBindingRegistry* registry,
                    bool objects)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        out[i] = BoundProperty();
        const TransformBindingEntry* entry = FindPath(map, bindings[i].path);
        if (entry == nullptr || registry == nullptr || entry->transform->GetGameObjectPtr() == nullptr)
            continue;
        GameObject& target = *entry->transform->GetGameObjectPtr();
        if (objects)
            BindObjectReferenceProperty(*registry, bindings[i], target, out[i]);
        else
            BindGenericProperty(*registry, bindings[i], target, out[i]);
    }
}

// Notifies each object once per run of consecutive changed properties that target it.
class RunNotifier
{
public:
    void Changed(Object* target)
    {
        if (target == m_Pending)
            return;
        Flush();
        m_Pending = target;
    }
    void Flush()
    {
        if (m_Pending != nullptr)
            NotifyBoundTarget(*m_Pending);
        m_Pending = nullptr;
    }

private:
    Object* m_Pending = nullptr;
};

} // namespace

uint32_t FindLastNonDefaultBinding(const AnimatorAnimationSet& set, Transform* const* transforms)
{
    // Without constant values nothing can be shown to be a default: keep every binding.
    if (set.constantValues == nullptr)
        return set.transformBindingCount;
    uint32_t result = set.firstConstantIndex;
    size_t offset = 0;
    for (uint32_t o = set.firstConstantIndex; o < set.transformBindingCount; ++o)
    {
        const TransformBindType type = set.transformBindings[o].bindType;
        const uint32_t count = ValueCount(type);
        const float* constant = set.constantValues + offset;
        offset += count;
        if (transforms[o] == nullptr)
            continue;
        float current[4] = {};
        CurrentValue(*transforms[o], type, current);
        for (uint32_t c = 0; c < count; ++c)
        {
            // Written so that a NaN on either side counts as a difference.
            if (!(std::fabs(current[c] - constant[c]) <= kDefaultTolerance))
            {
                result = o + 1;
                break;
            }
        }
    }
    return result;
}

GenericBindingConstant* CreateGenericBindingConstant(const AnimatorAnimationSet& set, Transform& root,
                                                     bool trimConstants,
                                                     memory::RuntimeBaseAllocator& allocator)
{
    dynamic_array<TransformBindingEntry> map(kMemTempAlloc);
    GenerateTransformBindingMap(root, kCrc32InitialValue, map, nullptr, false);

    dynamic_array<Transform*> transforms(kMemTempAlloc);
    if (!transforms.resize(set.transformBindingCount, nullptr))
    {
        ErrorString("The animator's generic binding constant could not be created: out of memory.");
        return nullptr;
    }
    for (uint32_t i = 0; i < set.transformBindingCount; ++i)
    {
        if (const TransformBindingEntry* entry = FindPath(map, set.transformBindings[i].pathHash))
            transforms[i] = entry->transform;
    }
    const uint32_t kept =
        trimConstants ? FindLastNonDefaultBinding(set, transforms.data()) : set.transformBindingCount;

    // One block: the header, then the transform, float, object-reference and integer records.
    size_t size = AlignUp(sizeof(GenericBindingConstant), alignof(BoundTransform));
    const size_t transformsAt = size;
    size = AlignUp(size + sizeof(BoundTransform) * kept, alignof(BoundProperty));
    const size_t floatsAt = size;
    size += sizeof(BoundProperty) * set.floatBindingCount;
    const size_t objectsAt = size;
    size += sizeof(BoundProperty) * set.objectBindingCount;
    const size_t intsAt = size;
    size += sizeof(BoundProperty) * set.intBindingCount;
    uint8_t* block = static_cast<uint8_t*>(allocator.Allocate(size, 64));
    if (block == nullptr)
    {
        ErrorString("The animator's generic binding constant could not be created: out of memory.");
        return nullptr;
    }
    GenericBindingConstant* constant = new (block) GenericBindingConstant();
    constant->transformBindingCount = kept;
    constant->transformBindings =
        kept == 0 ? nullptr : reinterpret_cast<BoundTransform*>(block + transformsAt);
    constant->floatBindingCount = set.floatBindingCount;
    constant->floatBindings = reinterpret_cast<BoundProperty*>(block + floatsAt);
    constant->objectBindingCount = set.objectBindingCount;
    constant->objectBindings = reinterpret_cast<BoundProperty*>(block + objectsAt);
    constant->intBindingCount = set.intBindingCount;
    constant->intBindings = reinterpret_cast<BoundProperty*>(block + intsAt);
    constant->allConstantsDefault = trimConstants && kept == set.firstConstantIndex;

    int32_t counters[3] = {0, 0, 0};
    int32_t* rootIndex[3] = {&constant->rootPositionIndex, &constant->rootRotationIndex,
                             &constant->rootScaleIndex};
    for (uint32_t i = 0; i < kept; ++i)
    {
        BoundTransform* slot = new (constant->transformBindings + i) BoundTransform();
        slot->bindType = set.transformBindings[i].bindType;
        slot->transform = transforms[i];
        const ChannelKind kind = KindOf(slot->bindType);
        if (kind == ChannelKind::kNone)
            continue;
        if (slot->transform == &root)
            *rootIndex[int(kind)] = counters[int(kind)];
        ++counters[int(kind)];
    }

    GenericBindingRegistry* registry = GetGenericBindingRegistry();
    for (uint32_t i = 0; i < set.floatBindingCount; ++i)
        new (constant->floatBindings + i) BoundProperty();
    for (uint32_t i = 0; i < set.objectBindingCount; ++i)
        new (constant->objectBindings + i) BoundProperty();
    for (uint32_t i = 0; i < set.intBindingCount; ++i)
        new (constant->intBindings + i) BoundProperty();
    BindProperties(set.floatBindings, set.floatBindingCount, constant->floatBindings, map, registry, false);
    BindProperties(set.intBindings, set.intBindingCount, constant->intBindings, map, registry, false);
    BindProperties(set.objectBindings, set.objectBindingCount, constant->objectBindings, map, registry, true);

    // The value description without the trimmed transform bindings, which come last.
    if (set.values != nullptr)
    {
        const uint32_t trimmed = set.transformBindingCount - kept;
        const uint32_t count = set.values->m_Count > trimmed ? set.values->m_Count - trimmed : 0;
        constant->output.constant = CloneValueArrayConstant(*set.values, count, allocator);
        if (constant->output.constant != nullptr)
            constant->output.values = CreateValueArray(*constant->output.constant, allocator);
        if (constant->output.values == nullptr)
        {
            DestroyGenericBindingConstant(constant, allocator);
            return nullptr;
        }
    }

    ForEachTarget(*constant,
                  [constant](Object& target)
                  {
                      if (!CallbackListContains(target.GetEventList(), &OnBoundObjectDestroyed, constant))
                          CallbackListAdd(target.GetEventList(), &OnBoundObjectDestroyed, constant);
                  });
    ReadDefaultValues(*constant);
    return constant;
}

void DestroyGenericBindingConstant(GenericBindingConstant* constant, memory::RuntimeBaseAllocator& allocator)
{
    if (constant == nullptr)
        return;
    ForEachTarget(*constant, [constant](Object& target)
                  { CallbackListRemove(target.GetEventList(), &OnBoundObjectDestroyed, constant); });
    DestroyValueArray(constant->output.values, allocator);
    DestroyValueArrayConstant(constant->output.constant, allocator);
    constant->~GenericBindingConstant();
    allocator.Deallocate(constant);
}

void ReadDefaultValues(GenericBindingConstant& constant)
{
    ValueArray* values = constant.output.values;
    if (values == nullptr)
        return;
    uint32_t position = 0, rotation = 0, scale = 0;
    for (uint32_t i = 0; i < constant.transformBindingCount; ++i)
    {
        const BoundTransform& binding = constant.transformBindings[i];
        const ChannelKind kind = KindOf(binding.bindType);
        uint32_t& counter = kind == ChannelKind::kPosition   ? position
                            : kind == ChannelKind::kRotation ? rotation
                                                             : scale;
        const uint32_t index = counter++;
        if (binding.transform == nullptr || kind == ChannelKind::kNone)
            continue;
        if (kind == ChannelKind::kPosition && index < values->m_PositionCount)
        {
            const Vector3f p = binding.transform->GetLocalPosition();
            values->m_PositionValues[index] = float3{p.x, p.y, p.z, 0.0f};
        }
        else if (kind == ChannelKind::kRotation && index < values->m_QuaternionCount)
        {
            const Quaternionf q = binding.transform->GetLocalRotation();
            values->m_QuaternionValues[index] = float4{q.x, q.y, q.z, q.w};
        }
        else if (kind == ChannelKind::kScale && index < values->m_ScaleCount)
        {
            const Vector3f s = binding.transform->GetLocalScale();
            values->m_ScaleValues[index] = float3{s.x, s.y, s.z, 0.0f};
        }
    }
    for (uint32_t i = 0; i < constant.floatBindingCount && i < values->m_FloatCount; ++i)
    {
        if (constant.floatBindings[i].targetObject != nullptr)
            values->m_FloatValues[i] = GetBoundFloatValue(constant.floatBindings[i]);
    }
    for (uint32_t i = 0; i < constant.intBindingCount && i < values->m_IntCount; ++i)
    {
        if (constant.intBindings[i].targetObject != nullptr)
            values->m_IntValues[i] = static_cast<int32_t>(GetBoundFloatValue(constant.intBindings[i]));
    }
    for (uint32_t i = 0; i < constant.objectBindingCount; ++i)
    {
        const uint32_t slot = constant.intBindingCount + i;
        if (slot < values->m_IntCount && constant.objectBindings[i].targetObject != nullptr)
            values->m_IntValues[slot] = GetBoundObjectReference(constant.objectBindings[i]);
    }
}

void ApplyFloatValues(const GenericBindingConstant& constant, const ValueArray& values)
{
    RunNotifier notifier;
    for (uint32_t i = 0; i < constant.floatBindingCount && i < values.m_FloatCount; ++i)
    {
        const BoundProperty& bound = constant.floatBindings[i];
        if (bound.targetObject != nullptr && SetBoundFloatValue(bound, values.m_FloatValues[i]))
            notifier.Changed(bound.targetObject);
    }
    notifier.Flush();
}

void ApplyIntValues(const GenericBindingConstant& constant, const ValueArray& values)
{
    RunNotifier notifier;
    for (uint32_t i = 0; i < constant.intBindingCount && i < values.m_IntCount; ++i)
    {
        const BoundProperty& bound = constant.intBindings[i];
        if (bound.targetObject != nullptr &&
            SetBoundFloatValue(bound, static_cast<float>(values.m_IntValues[i])))
            notifier.Changed(bound.targetObject);
    }
    notifier.Flush();
}

void ApplyObjectReferenceValues(const GenericBindingConstant& constant, const ValueArray& values)
{
    RunNotifier notifier;
    for (uint32_t i = 0; i < constant.objectBindingCount; ++i)
    {
        const uint32_t slot = constant.intBindingCount + i;
        const BoundProperty& bound = constant.objectBindings[i];
        if (slot < values.m_IntCount && bound.targetObject != nullptr &&
            SetBoundObjectReference(bound, values.m_IntValues[slot]))
            notifier.Changed(bound.targetObject);
    }
    notifier.Flush();
}

bool HasRootTransformValues(const GenericBindingConstant& constant, bool skipPositionAndRotation)
{
    if (!skipPositionAndRotation && (constant.rootPositionIndex != -1 || constant.rootRotationIndex != -1))
        return true;
    return constant.rootScaleIndex != -1;
}

void ApplyRootTransformValues(const GenericBindingConstant& constant, const ValueArray& values,
                              Transform& root, bool skipPositionAndRotation)
{
    const TransformAccess access = root.GetAccess();
    if (!skipPositionAndRotation)
    {
        if (constant.rootPositionIndex != -1 && uint32_t(constant.rootPositionIndex) < values.m_PositionCount)
        {
            const float3 p = values.m_PositionValues[uint32_t(constant.rootPositionIndex)];
            TransformSetLocalPosition(access, Vector3f(p.x, p.y, p.z));
        }
        if (constant.rootRotationIndex != -1 &&
            uint32_t(constant.rootRotationIndex) < values.m_QuaternionCount)
        {
            const float4 q = QuatNormalize(values.m_QuaternionValues[uint32_t(constant.rootRotationIndex)]);
            TransformSetLocalRotation(access, Quaternionf(q.x, q.y, q.z, q.w));
        }
    }
    if (constant.rootScaleIndex != -1 && uint32_t(constant.rootScaleIndex) < values.m_ScaleCount)
    {
        const float3 s = values.m_ScaleValues[uint32_t(constant.rootScaleIndex)];
        TransformSetLocalScale(access, Vector3f(s.x, s.y, s.z));
    }
}

void WriteTransformValues(const GenericBindingConstant& constant, const ValueArray& values,
                          const Transform& root)
{
    uint32_t position = 0, rotation = 0, scale = 0;
    for (uint32_t i = 0; i < constant.transformBindingCount; ++i)
    {
        const BoundTransform& binding = constant.transformBindings[i];
        const ChannelKind kind = KindOf(binding.bindType);
        uint32_t& counter = kind == ChannelKind::kPosition   ? position
                            : kind == ChannelKind::kRotation ? rotation
                                                             : scale;
        const uint32_t index = counter++;
        if (binding.transform == nullptr || binding.transform == &root || kind == ChannelKind::kNone)
            continue;
        const TransformAccess access = binding.transform->GetAccess();
        if (kind == ChannelKind::kPosition && index < values.m_PositionCount)
        {
            const float3 p = values.m_PositionValues[index];
            TransformSetLocalPosition(access, Vector3f(p.x, p.y, p.z));
        }
        else if (kind == ChannelKind::kRotation && index < values.m_QuaternionCount)
        {
            const float4 q = QuatNormalize(values.m_QuaternionValues[index]);
            TransformSetLocalRotation(access, Quaternionf(q.x, q.y, q.z, q.w));
        }
        else if (kind == ChannelKind::kScale && index < values.m_ScaleCount)
        {
            const float3 s = values.m_ScaleValues[index];
            TransformSetLocalScale(access, Vector3f(s.x, s.y, s.z));
        }
    }
}
