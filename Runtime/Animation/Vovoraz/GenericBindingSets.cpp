#include "Runtime/Animation/Vovoraz/GenericBindingSets.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <new>
#include <tuple>
#include <vector>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Vovoraz/ClipMuscleConstant.h"
#include "Runtime/Animation/Vovoraz/GenericBinding.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Crc32.h"

namespace vovoraz
{

namespace
{
AnimationSetValue ValueOf(const GenericBinding& binding)
{
    AnimationSetValue value;
    value.path = binding.path;
    value.typeID = binding.typeID;
    if (binding.isPPtrCurve != 0)
        value.kind = kSetValueObjectReference;
    else if (IsTransformBinding(binding) && binding.attribute == kBindTransformPosition)
        value.kind = kSetValuePosition;
    else if (IsTransformBinding(binding) &&
             (binding.attribute == kBindTransformRotation || binding.attribute == kBindTransformEuler))
        value.kind = kSetValueRotation;
    else if (IsTransformBinding(binding) && binding.attribute == kBindTransformScale)
        value.kind = kSetValueScale;
    else
        value.kind = kSetValueFloat;
    if (value.kind == kSetValueFloat || value.kind == kSetValueObjectReference)
    {
        value.attribute = binding.attribute;
        value.script = binding.script.GetInstanceID();
        value.customType = binding.customType;
    }
    return value;
}

// The float index of the humanoid gravity weight value, -1 when absent. Muscle values are floats whose
// attribute is a slot, not a name hash, so they never match.
int32_t FindGravityWeight(const AnimationSetValue* values, size_t count)
{
    static constexpr char kName[] = "GravityWeight";
    const uint32_t id = ComputeCrc32(kName, sizeof(kName) - 1);
    int32_t floatIndex = 0;
    for (size_t v = 0; v < count; ++v)
    {
        if (values[v].kind != kSetValueFloat)
            continue;
        const bool muscle =
            values[v].typeID == kBindingAnimatorClassID && values[v].customType == kMuscleBindingType;
        if (!muscle && values[v].attribute == id)
            return floatIndex;
        ++floatIndex;
    }
    return -1;
}

// How the clips seen so far hold a value.
enum class ValueState : uint8_t
{
    kUnclassified,
    kConstant,
    kAnimated,
};

// The constant values of the binding whose first curve is curve, null when the curve is not in the
// clip's constant store (or the store does not reach its last component).
const float* ConstantValuesOf(const AnimationClip& clip, int64_t curve, uint32_t count)
{
    const ClipMuscleConstant* constant = clip.GetMuscleClipPointer();
    const Clip* stores = constant != nullptr ? constant->m_Clip.Get() : nullptr;
    if (stores == nullptr)
        return nullptr;
    const int64_t start = int64_t(stores->m_StreamedClip.curveCount) + stores->m_DenseClip.m_CurveCount;
    const ConstantClip& values = stores->m_ConstantClip;
    if (curve < start || curve - start + count > int64_t(values.curveCount) || values.data.IsNull())
        return nullptr;
    return values.data.Get() + (curve - start);
}

// The stored form of a transform binding: its component count and, for Euler angles, the rotation
// order. Constants of different forms (a quaternion and Euler angles, two orders) are not compared.
uint32_t ConstantForm(const GenericBinding& binding, uint32_t count)
{
    const bool euler = binding.attribute == kBindTransformEuler;
    return count << 16 | (euler ? 0x100u | binding.customType : 0u);
}

// A first constant, or a further one of the same form that must match within 0.000001 a component.
void MergeConstant(ValueState& state, uint32_t& storedForm, AnimationSetValue& value, const float* values,
                   uint32_t count, uint32_t form)
{
    if (state == ValueState::kAnimated)
        return;
    if (values == nullptr || (state == ValueState::kConstant && form != storedForm))
    {
        state = ValueState::kAnimated;
        return;
    }
    if (state == ValueState::kUnclassified)
    {
        std::copy(values, values + count, value.constantValues);
        storedForm = form;
        state = ValueState::kConstant;
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        if (!(std::fabs(values[i] - value.constantValues[i]) <= 0.000001f))
            state = ValueState::kAnimated;
}

bool IsTransformKind(AnimationSetValueKind kind)
{
    return kind == kSetValuePosition || kind == kSetValueRotation || kind == kSetValueScale;
}

// The set's value order: animated before constant; transform values first, by kind (positions,
// rotations, scales) then path; the others by class, object-reference flag, custom type, path, script
// and attribute.
bool ValueComesFirst(const AnimationSetValue& a, bool aConstant, const AnimationSetValue& b, bool bConstant)
{
    if (aConstant != bConstant)
        return !aConstant;
    const bool aTransform = IsTransformKind(a.kind);
    if (aTransform != IsTransformKind(b.kind))
        return aTransform;
    if (aTransform)
        return std::tie(a.kind, a.path) < std::tie(b.kind, b.path);
    const bool aReference = a.kind == kSetValueObjectReference;
    const bool bReference = b.kind == kSetValueObjectReference;
    return std::tie(a.typeID, aReference, a.customType, a.path, a.script, a.attribute) <
           std::tie(b.typeID, bReference, b.customType, b.path, b.script, b.attribute);
}

using ValueKey = std::tuple<uint32_t, uint32_t, int32_t, int32_t, uint8_t, uint8_t>;
ValueKey KeyOf(const AnimationSetValue& v)
{
    return {v.path, v.attribute, v.typeID, v.script, v.customType, static_cast<uint8_t>(v.kind)};
}
} // namespace

AnimationSetBindings* CreateAnimationSetBindings(AnimationClip* const* clips, size_t count,
                                                 memory::RuntimeBaseAllocator& allocator)
{
    struct Found
    {
        AnimationSetValue value;
        std::vector<AnimationSetClipValue> clips;
        ValueState state = ValueState::kUnclassified;
        uint32_t constantForm = 0;
    };
    std::vector<Found> found;
    std::map<ValueKey, size_t> byKey;
    for (size_t c = 0; c < count; ++c)
    {
        if (clips[c] == nullptr || clips[c]->GetMuscleClipPointer() == nullptr)
            continue;
        const auto& bindings = clips[c]->GetClipBindingConstant().genericBindings;
        int64_t index = 0;
        for (const GenericBinding& binding : bindings)
        {
            const AnimationSetValue value = ValueOf(binding);
            auto [at, added] = byKey.emplace(KeyOf(value), found.size());
            if (added)
                found.push_back(Found{value, std::vector<AnimationSetClipValue>(count)});
            Found& merged = found[at->second];
            const uint32_t curves = BindingValueCount(binding);
            if (IsTransformBinding(binding) && curves <= 4)
                MergeConstant(merged.state, merged.constantForm, merged.value,
                              ConstantValuesOf(*clips[c], index, curves), curves,
                              ConstantForm(binding, curves));
            else
                merged.state = ValueState::kAnimated;
            AnimationSetClipValue& entry = merged.clips[c];
            if (entry.index == -1 && index <= INT32_MAX)
            {
                entry.index = static_cast<int32_t>(index);
                entry.euler = IsTransformBinding(binding) && binding.attribute == kBindTransformEuler ? 1 : 0;
                entry.rotationOrder = binding.customType;
            }
            index += BindingValueCount(binding);
        }
    }

    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b)
                     {
                         return ValueComesFirst(a.value, a.state == ValueState::kConstant, b.value,
                                                b.state == ValueState::kConstant);
                     });

    void* record = allocator.Allocate(sizeof(AnimationSetBindings), alignof(AnimationSetBindings));
    if (record == nullptr)
    {
        ErrorString("Animation set: no memory for its bindings");
        return nullptr;
    }
    auto* set = new (record) AnimationSetBindings();
    set->m_ClipCount = static_cast<uint32_t>(count);
    set->m_ValueCount = static_cast<uint32_t>(found.size());
    if (!found.empty())
    {
        set->m_Values = static_cast<AnimationSetValue*>(
            allocator.Allocate(sizeof(AnimationSetValue) * found.size(), alignof(AnimationSetValue)));
        set->m_ClipValues =
            count == 0
                ? nullptr
                : static_cast<AnimationSetClipValue*>(allocator.Allocate(
                      sizeof(AnimationSetClipValue) * found.size() * count, alignof(AnimationSetClipValue)));
        if (set->m_Values == nullptr || (count != 0 && set->m_ClipValues == nullptr))
        {
            ErrorString("Animation set: no memory for its bindings");
            DestroyAnimationSetBindings(set, allocator);
            return nullptr;
        }
        for (size_t v = 0; v < found.size(); ++v)
        {
            new (&set->m_Values[v]) AnimationSetValue(found[v].value);
            set->m_Values[v].constant = found[v].state == ValueState::kConstant;
            for (size_t c = 0; c < count; ++c)
                new (&set->m_ClipValues[v * count + c]) AnimationSetClipValue(found[v].clips[c]);
        }
        set->m_GravityWeightIndex = FindGravityWeight(set->m_Values, found.size());
    }
    return set;
}

AnimationSetBindings* CreateAnimationSetBindingsFromPPtrs(const dynamic_array<PPtr<AnimationClip>>& clips,
                                                          memory::RuntimeBaseAllocator& allocator)
{
    const size_t count = clips.size();
    std::vector<AnimationClip*> resolved(count, nullptr);
    for (size_t c = 0; c < count; ++c)
    {
        Object* object = PPtr<Object>::FromInstanceID(clips[c].GetInstanceID()).Get();
        resolved[c] = object != nullptr && object->IsDerivedFrom(AnimationClip::GetClassRuntimeType())
                          ? static_cast<AnimationClip*>(object)
                          : nullptr;
    }
    return CreateAnimationSetBindings(resolved.data(), count, allocator);
}

void DestroyAnimationSetBindings(AnimationSetBindings* bindings, memory::RuntimeBaseAllocator& allocator)
{
    if (bindings == nullptr)
        return;
    if (bindings->m_ClipValues != nullptr)
        allocator.Deallocate(bindings->m_ClipValues);
    if (bindings->m_Values != nullptr)
        allocator.Deallocate(bindings->m_Values);
    allocator.Deallocate(bindings);
}

} // namespace vovoraz
