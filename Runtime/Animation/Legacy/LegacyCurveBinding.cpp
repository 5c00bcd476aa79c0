/*
 * Turns the curves of legacy animation clips into writes on a hierarchy's transforms, renderer
 * materials and component fields. RebindCurves gathers the distinct curve keys of the given
 * states, binds each key to a target, and fills a curve table per state that shares its index with
 * m_Targets. Blend then refreshes the active list and masks, writes a weighted mix per target, and
 * lays additive states on top. The cached object and curve pointers are borrowed, so
 * ValidateTargets checks the objects by instance ID, and a failed check empties the binder until
 * the next rebind.
 */
#include "Runtime/Animation/Legacy/LegacyCurveBinding.h"

#include <xxhash.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Legacy/AnimationState.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Renderers/Renderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
// Shortest quaternion length FinishQuaternionBlend still normalizes; below it the direction is
// mostly rounding error and identity is returned instead.
constexpr float kIdentityThreshold = 0.00001f;
constexpr float kDegreesToRadians = 0.017453292f;
// Counts below this use the stack buffer; a count of exactly 500 already goes to the temporary
// allocator.
constexpr size_t kStackScratchStates = 500;
// Nine digits give at most 999999999, which fits both the uint32_t it is parsed into and the
// int32_t WriteFloatTarget casts it to.
constexpr int kMaxMaterialIndexDigits = 9;
constexpr int kEulerRotationOrder = 4;

// Runs parallel to kTransformKinds: entry i here names the kind at entry i there, so both must be
// changed together.
const char* const kTransformAttributes[] = {"m_LocalPosition", "m_LocalScale", "m_LocalRotation",
                                            "m_LocalEuler"};
const LegacyTargetKind kTransformKinds[] = {LegacyTargetKind::LocalPosition, LegacyTargetKind::LocalScale,
                                            LegacyTargetKind::LocalRotation, LegacyTargetKind::LocalEuler};

// A range test, so it relies on the transform kinds sitting next to each other in the enum, with
// LocalPosition first and LocalEuler last.
bool IsTransformKind(LegacyTargetKind kind)
{
    return kind >= LegacyTargetKind::LocalPosition && kind <= LegacyTargetKind::LocalEuler;
}

// Kinds whose owning object is told after a write; BlendTarget uses this to decide whether to
// remember the object for NotifyBoundTarget.
bool IsFieldKind(LegacyTargetKind kind)
{
    return kind == LegacyTargetKind::Float || kind == LegacyTargetKind::Bool ||
           kind == LegacyTargetKind::Int || kind == LegacyTargetKind::Discrete;
}

// Rounds up, so 32 stays 32 and 33 becomes 64; 0 gives 1. CurveKeySet needs such sizes because it
// masks hashes instead of dividing.
size_t NextPowerOfTwo(size_t n)
{
    size_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

// Scratch floats on the stack for small state counts, from the temporary allocator past them.
class ScratchFloats
{
public:
    explicit ScratchFloats(size_t count)
    {
        if (count < kStackScratchStates)
            m_Data = m_Stack;
        else
        {
            m_Heap.resize_uninitialized(count);
            m_Data = m_Heap.data();
        }
    }
    float* data() { return m_Data; }

private:
    // Left uninitialized, as is the heap buffer, so a user must write an element before reading
    // it. Since m_Data may point into this array, the object has to stay where it was built.
    float m_Stack[kStackScratchStates];
    dynamic_array<float> m_Heap{kMemTempAlloc};
    float* m_Data = nullptr;
};

class ScratchInts
{
public:
    explicit ScratchInts(size_t count)
    {
        if (count < kStackScratchStates)
            m_Data = m_Stack;
        else
        {
            m_Heap.resize_uninitialized(count);
            m_Data = m_Heap.data();
        }
    }
    int32_t* data() { return m_Data; }

private:
    int32_t m_Stack[kStackScratchStates];
    dynamic_array<int32_t> m_Heap{kMemTempAlloc};
    int32_t* m_Data = nullptr;
};

// A state counts only with a clip, enabled, and weighing more than the epsilon. The blend mode is
// not looked at here; callers test it themselves to split blended from additive states.
bool StateIsLive(const AnimationState& state)
{
    return state.m_Clip != nullptr && state.IsEnabled() && state.m_Weight > kLegacyWeightEpsilon;
}

// An index past the state's table reads as no curve, so a state whose table is empty or shorter
// than m_Targets simply takes no part. The pointer is untyped: the target's kind tells which
// record it is, QuaternionCurve for LocalRotation, Vector3Curve for the other transform kinds,
// FloatCurve for the rest.
const void* StateCurve(const AnimationState& state, size_t index)
{
    return index < state.GetCurveCount() ? state.GetCurves()[index] : nullptr;
}

Vector3f EvaluateVector(const void* curve, float time)
{
    Vector3f value;
    AnimationCurveEvaluateWithoutCache(static_cast<const Vector3Curve*>(curve)->curve, time, value);
    return value;
}

// The kind must match the record behind the pointer, since it picks the cast. Euler curves are
// interpolated as three angles and converted afterwards, so blending always works on quaternions.
Quaternionf EvaluateRotation(LegacyTargetKind kind, const void* curve, float time)
{
    if (kind == LegacyTargetKind::LocalEuler)
        return LegacyEulerToQuaternion(EvaluateVector(curve, time));
    Quaternionf value;
    AnimationCurveEvaluateWithoutCache(static_cast<const QuaternionCurve*>(curve)->curve, time, value);
    return value;
}

float EvaluateFloat(const void* curve, float time)
{
    float value = 0.0f;
    AnimationCurveEvaluateWithoutCache(static_cast<const FloatCurve*>(curve)->curve, time, value);
    return value;
}

template <class T>
bool CurveIsValid(const AnimationCurveTpl<T>& curve)
{
    // A curve without keys has no range to ask for. Refusing it here also lets ApplyAdditiveStates
    // read m_Curve[0] without a check, because refused curves never enter a state's table.
    if (curve.GetKeyCount() == 0)
        return false;
    float first = 0.0f;
    float last = 0.0f;
    AnimationCurveGetRangeT(curve, first, last);
    return std::isfinite(first) && std::isfinite(last);
}

// The record's key hash, computed on first use and kept in the record.
uint32_t CachedHash(uint32_t& cached, const char* path, const char* attribute)
{
    // Zero can mean "not computed yet" because ComputeCurveKeyHash never returns a value below 2.
    // Once stored, the hash is not recomputed here, so it stays tied to the path and attribute it
    // was first built from.
    if (cached == 0)
        cached = ComputeCurveKeyHash(path, attribute);
    return cached;
}

template <class Record>
CurveKey TransformKey(const Record& record, const char* attribute)
{
    CurveKey key;
    // The key borrows the record's string rather than copying it, so it is usable only while the
    // clip's curve records stay in place and unchanged.
    key.path = record.path.c_str();
    key.type = Transform::GetClassRuntimeType();
    key.attribute = attribute;
    key.hash = CachedHash(record.hash, key.path, attribute);
    return key;
}

CurveKey FloatKey(const FloatCurve& curve)
{
    CurveKey key;
    key.path = curve.path.c_str();
    key.type = curve.classID;
    key.attribute = curve.attribute.c_str();
    // Two scripts can have a field of the same name on the same path; the script's instance ID
    // keeps their keys apart.
    key.scriptInstanceID = curve.script.GetInstanceID();
    key.hash = CachedHash(curve.hash, key.path, key.attribute);
    return key;
}

// Calls visit(key, curve pointer, valid) for each curve of the clip in binding order: rotation,
// Euler, position, scale, then float curves.
template <class Visit>
void ForEachClipCurve(AnimationClip& clip, Visit&& visit)
{
    for (const QuaternionCurve& c : clip.GetRotationCurves())
        visit(TransformKey(c, "m_LocalRotation"), &c, CurveIsValid(c.curve));
    for (const Vector3Curve& c : clip.GetEulerCurves())
        visit(TransformKey(c, "m_LocalEuler"), &c, CurveIsValid(c.curve));
    for (const Vector3Curve& c : clip.GetPositionCurves())
        visit(TransformKey(c, "m_LocalPosition"), &c, CurveIsValid(c.curve));
    for (const Vector3Curve& c : clip.GetScaleCurves())
        visit(TransformKey(c, "m_LocalScale"), &c, CurveIsValid(c.curve));
    for (const FloatCurve& c : clip.GetFloatCurves())
        visit(FloatKey(c), &c, CurveIsValid(c.curve));
}

// Binds to the object's renderer, not to a material: the material is looked up by index at each
// write. The output is filled only after both checks pass, so a refused key leaves it untouched.
bool BindMaterial(Transform& transform, const CurveKey& key, LegacyCurveTarget& out)
{
    Component* renderer =
        GameObjectQueryComponent(transform.GetGameObject(), Renderer::GetClassRuntimeType());
    if (renderer == nullptr)
        return false;
    MaterialCurveAttribute parsed;
    if (!ParseMaterialCurveAttribute(key.attribute, parsed))
        return false;
    const int32_t nameID = FastPropertyNameFromString(parsed.propertyName.c_str());
    out.kindWord = PackMaterialKindWord(parsed.kind, nameID, parsed.component);
    out.materialIndex = parsed.materialIndex;
    out.target = renderer;
    return true;
}

// Value types without a legacy counterpart become None, which BindGeneric treats as a failed
// binding.
LegacyTargetKind BoundKind(BoundValueType type)
{
    switch (type)
    {
        case BoundValueType::kFloat:
            return LegacyTargetKind::Float;
        case BoundValueType::kBool:
            return LegacyTargetKind::Bool;
        case BoundValueType::kGameObjectActive:
            return LegacyTargetKind::GameObjectActive;
        case BoundValueType::kInt:
            return LegacyTargetKind::Int;
        case BoundValueType::kEnum:
            return LegacyTargetKind::Discrete;
        case BoundValueType::kCustom:
            return LegacyTargetKind::Custom;
        default:
            return LegacyTargetKind::None;
    }
}

// Fields of the target's components and script properties go through the generic property binder.
bool BindGeneric(Transform& transform, const CurveKey& key, LegacyCurveTarget& out)
{
    GenericBindingRegistry* registry = GetGenericBindingRegistry();
    if (registry == nullptr || key.type == nullptr)
        return false;
    GenericBinding binding;
    // The binder only asks whether a path was given; the target is resolved already.
    binding.path = key.path[0] != '\0' ? 1u : 0u;
    // The registry is addressed by the CRC of the attribute name, while the name itself is still
    // passed to GenerateCustomBinding below.
    binding.attribute = ComputeCrc32(key.attribute, std::strlen(key.attribute));
    binding.script = PPtr<Object>::FromInstanceID(key.scriptInstanceID);
    binding.typeID = TypeReferenceClassID(key.type);
    const int32_t custom = registry->GenerateCustomBinding(key.type, key.attribute, false, binding);
    binding.customType = static_cast<uint8_t>(custom);
    BoundProperty bound;
    if (!BindValue(*registry, binding, transform.GetGameObject(), bound))
        return false;
    const LegacyTargetKind kind = BoundKind(bound.valueType);
    if (kind == LegacyTargetKind::None)
        return false;
    out.kindWord = static_cast<uint32_t>(kind);
    out.bound = bound;
    out.target = bound.targetObject;
    return true;
}

bool BindKey(Transform& root, const CurveKey& key, LegacyCurveTarget& out)
{
    // An empty path means the root itself; other paths are searched from the root, and a path that
    // finds nothing leaves the key unbound.
    Transform* transform = key.path[0] == '\0' ? &root : TransformFindRelative(root, key.path, false);
    if (transform == nullptr || key.type == nullptr)
        return false;
    if (key.type == GameObject::GetClassRuntimeType())
    {
        // The active flag is bound by hand, without the registry; other GameObject attributes take
        // the generic way.
        if (std::strcmp(key.attribute, "m_IsActive") == 0)
        {
            out.kindWord = static_cast<uint32_t>(LegacyTargetKind::GameObjectActive);
            out.bound.valueType = BoundValueType::kGameObjectActive;
            out.bound.targetObject = &transform->GetGameObject();
            out.target = &transform->GetGameObject();
            return true;
        }
        return BindGeneric(*transform, key, out);
    }
    // Animator properties are the animator's own parameters, never driven by legacy clips.
    if (std::strcmp(key.type->className, "Animator") == 0)
        return false;
    if (key.type == Transform::GetClassRuntimeType())
    {
        // Only the four whole-value names match here. A name such as m_LocalPosition.x is not one
        // of them and falls through to the generic binder.
        const LegacyTargetKind kind = TransformAttributeKind(key.attribute);
        if (kind == LegacyTargetKind::None)
            return BindGeneric(*transform, key, out);
        out.kindWord = static_cast<uint32_t>(kind);
        out.target = transform;
        return true;
    }
    if (key.type == Material::GetClassRuntimeType())
        return BindMaterial(*transform, key, out);
    return BindGeneric(*transform, key, out);
}

bool HasTransformAttributePrefix(const char* attribute)
{
    for (const char* name : kTransformAttributes)
        if (std::strncmp(attribute, name, std::strlen(name)) == 0)
            return true;
    return false;
}

// Walks depth first and stops at the first marked transform on each branch, so no collected
// transform lies below another. With both Hips and Hips/Spine marked, only Hips is added.
void CollectAffectedRoots(Transform& transform, const dynamic_array<Transform*>& marked,
                          dynamic_array<Transform*>& out)
{
    if (std::find(marked.begin(), marked.end(), &transform) != marked.end())
    {
        out.push_back(&transform);
        return;
    }
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            CollectAffectedRoots(*child, marked, out);
}
} // namespace

// The Transform type ID is mixed in for every key, float curves of other types included. Keys that
// differ only in type or script therefore share a hash and are told apart by CurveKeysEqual.
uint32_t ComputeCurveKeyHash(const char* path, const char* attribute)
{
    const uint32_t transformID = static_cast<uint32_t>(Transform::GetClassRuntimeType()->persistentTypeID);
    const uint32_t hash = static_cast<uint32_t>(XXH32(path, std::strlen(path), kLegacySeed)) ^ transformID ^
                          static_cast<uint32_t>(XXH32(attribute, std::strlen(attribute), kLegacySeed));
    // Moves 0 and 1 up to 2. Zero has to stay free because CachedHash reads it as "not computed".
    return hash < 2 ? 2 : hash;
}

// The cheap comparisons come first, so the strings are compared only when hash, type and script
// already agree.
bool CurveKeysEqual(const CurveKey& a, const CurveKey& b)
{
    return a.hash == b.hash && a.type == b.type && a.scriptInstanceID == b.scriptInstanceID &&
           std::strcmp(a.path, b.path) == 0 && std::strcmp(a.attribute, b.attribute) == 0;
}

CurveKeySet::CurveKeySet()
{
    // The slot count must stay a power of two, as every lookup uses size minus one as a bit mask.
    m_Slots.resize(16, Slot());
}

// Linear probing from the hash's home slot. The loop has no other end than a match or an empty
// slot, so it depends on Insert keeping at least half of the slots empty.
int32_t CurveKeySet::Find(const CurveKey& key) const
{
    const size_t mask = m_Slots.size() - 1;
    for (size_t i = key.hash & mask;; i = (i + 1) & mask)
    {
        const Slot& slot = m_Slots[i];
        if (slot.index < 0)
            return -1;
        if (CurveKeysEqual(slot.key, key))
            return slot.index;
    }
}

// Returns the key's index, which counts distinct keys in order of first insertion: 0, 1, 2 and so
// on. A key seen before gets its old index back, and this is how several clips come to share one
// target.
int32_t CurveKeySet::Insert(const CurveKey& key)
{
    const int32_t found = Find(key);
    if (found >= 0)
        return found;
    // Grows before the table would be more than half full. With 16 slots the eighth key still fits
    // (8 * 2 = 16), and the ninth (9 * 2 = 18) doubles the table to 32.
    if ((m_Count + 1) * 2 > m_Slots.size())
        Grow();
    const size_t mask = m_Slots.size() - 1;
    size_t i = key.hash & mask;
    while (m_Slots[i].index >= 0)
        i = (i + 1) & mask;
    m_Slots[i].key = key;
    m_Slots[i].index = static_cast<int32_t>(m_Count);
    return static_cast<int32_t>(m_Count++);
}

// Every key has to be placed anew because a wider mask changes its home slot. The stored index
// moves along unchanged, so indices already handed out remain valid.
void CurveKeySet::Grow()
{
    dynamic_array<Slot> old(kMemAnimation);
    old.swap(m_Slots);
    m_Slots.resize(NextPowerOfTwo(old.size() * 2), Slot());
    const size_t mask = m_Slots.size() - 1;
    for (const Slot& slot : old)
    {
        if (slot.index < 0)
            continue;
        size_t i = slot.key.hash & mask;
        while (m_Slots[i].index >= 0)
            i = (i + 1) & mask;
        m_Slots[i] = slot;
    }
}

// Gives access by slot, in hash order and with gaps; the key's own number comes back through
// index. The pointer refers to the slot array and does not outlive an Insert that grows it.
const CurveKey* CurveKeySet::GetSlot(size_t i, int32_t& index) const
{
    index = m_Slots[i].index;
    return index >= 0 ? &m_Slots[i].key : nullptr;
}

LegacyTargetKind TransformAttributeKind(const char* attribute)
{
    for (size_t i = 0; i < std::size(kTransformAttributes); ++i)
        if (std::strcmp(attribute, kTransformAttributes[i]) == 0)
            return kTransformKinds[i];
    return LegacyTargetKind::None;
}

// Accepts an optional material index, a property name and an optional component. "[2]._Color.g"
// gives index 2, name _Color, MaterialVector, component 1; "_Cutoff" gives index 0 only if that is
// the struct's default, kind MaterialFloat. The output is reset first and may be partly filled
// when false is returned.
bool ParseMaterialCurveAttribute(const char* attribute, MaterialCurveAttribute& out)
{
    out = MaterialCurveAttribute();
    const char* rest = attribute;
    if (rest[0] == '[')
    {
        const char* dot = std::strchr(rest, '.');
        if (dot == nullptr)
            return false;
        uint32_t index = 0;
        int digits = 0;
        const char* p = rest + 1;
        for (; *p >= '0' && *p <= '9'; ++p)
        {
            // More digits than an index can have: refused rather than wrapped.
            if (++digits > kMaxMaterialIndexDigits)
                return false;
            index = index * 10 + static_cast<uint32_t>(*p - '0');
        }
        // The bracket must hold at least one digit and close directly before the first dot, so
        // "[]._Color" and "[1]x._Color" are both refused.
        if (digits == 0 || *p != ']' || p + 1 != dot)
            return false;
        out.materialIndex = index;
        rest = dot + 1;
    }
    const char* dot = std::strchr(rest, '.');
    if (dot == nullptr)
    {
        if (rest[0] == '\0')
            return false;
        out.propertyName.assign(rest);
        out.kind = LegacyTargetKind::MaterialFloat;
        return true;
    }
    // A dot at the very start would leave an empty property name.
    if (dot == rest)
        return false;
    out.propertyName.assign(rest, static_cast<size_t>(dot - rest));
    const char letter = dot[1];
    // Taken over the whole attribute, index prefix included. It is at least 1 here because a dot
    // has been found, so reading the last character is in bounds.
    const size_t length = std::strlen(attribute);
    const char last = attribute[length - 1];
    const bool letterIsLast = dot + 2 == attribute + length;
    switch (letter)
    {
        case 'x':
            out.kind = LegacyTargetKind::MaterialVector;
            out.component = 0;
            return true;
        case 'r':
            if (!letterIsLast)
                return false;
            out.kind = LegacyTargetKind::MaterialVector;
            out.component = 0;
            return true;
        case 'y':
        case 'g':
            out.kind = LegacyTargetKind::MaterialVector;
            out.component = 1;
            return true;
        case 'z':
        case 'b':
            out.kind = LegacyTargetKind::MaterialVector;
            out.component = 2;
            return true;
        case 'w':
        case 'a':
            out.kind = LegacyTargetKind::MaterialVector;
            out.component = 3;
            return true;
        // Scale uses components 0 and 1, offset 2 and 3, chosen by the attribute's last character:
        // "_MainTex.scale.x" gives 0, "_MainTex.offset.x" gives 2 and "_MainTex.offset.y" gives 3.
        case 's':
            out.kind = LegacyTargetKind::MaterialScaleOffset;
            out.component = last == 'x' ? 0 : 1;
            return true;
        case 'o':
            out.kind = LegacyTargetKind::MaterialScaleOffset;
            out.component = last == 'x' ? 2 : 3;
            return true;
        default:
            return false;
    }
}

// Bits 0 to 4 hold the kind, 5 to 28 the property name ID, 29 to 31 the component. Name ID 10 with
// component 3 adds 0x140 and 0x60000000 to the kind. Higher bits of each value are cut off, so a
// name ID must fit in 24 bits.
uint32_t PackMaterialKindWord(LegacyTargetKind kind, int32_t propertyNameID, uint32_t component)
{
    return (static_cast<uint32_t>(kind) & 0x1f) | ((static_cast<uint32_t>(propertyNameID) & 0xffffff) << 5) |
           ((component & 0x7) << 29);
}

// Works in three passes: sum the weights per group of neighbouring states, hand each group its
// share of what earlier groups left, then scale the result to a total of 1. The order of the
// states matters, since earlier groups are served first. States that take no part get weight 0.
void ComputeStateWeightsFor(AnimationState* const* states, size_t count, const bool* takesPart,
                            float* weights)
{
    // The first state's layer is read below, so an empty list has to leave here.
    if (count == 0)
        return;
    ScratchInts groups(count);
    ScratchFloats sums(count);
    int32_t group = 0;
    int32_t previousLayer = states[0]->m_Layer;
    bool anyGroup = false;
    sums.data()[0] = 0.0f;
    for (size_t i = 0; i < count; ++i)
    {
        const int32_t layer = states[i]->m_Layer;
        if (takesPart[i])
        {
            // The anyGroup test keeps states skipped at the front from opening an empty group; the
            // first state that takes part always lands in group 0.
            if (layer != previousLayer && anyGroup)
            {
                ++group;
                sums.data()[group] = 0.0f;
            }
            anyGroup = true;
            groups.data()[i] = group;
            weights[i] = states[i]->m_Weight;
            sums.data()[group] += weights[i];
        }
        else
        {
            groups.data()[i] = 0;
            weights[i] = 0.0f;
        }
        previousLayer = layer;
    }
    // Each group's share of what the groups before it left; sums become shares in place.
    float remaining = 1.0f;
    for (int32_t g = 0; g <= group; ++g)
    {
        const float sum = sums.data()[g];
        // A group summing to more than 1 is scaled down to fit, a lighter one keeps its raw
        // weights. For sums 0.25 and 2.0 the shares are 1 / 1 = 1 and 0.75 / 2 = 0.375.
        sums.data()[g] = remaining / std::max(1.0f, sum);
        // What is left shrinks by the group's sum and stops at 0, so a group summing to 1 or more
        // leaves nothing for those after it.
        remaining = std::max(0.0f, remaining * (1.0f - sum));
    }
    float total = 0.0f;
    for (size_t i = 0; i < count; ++i)
    {
        weights[i] *= sums.data()[groups.data()[i]];
        total += weights[i];
    }
    // Makes up for groups that left a remainder: a lone state of weight 0.3 ends up at 1. Weights
    // 0.5 and 0.5 in two groups become 0.5 and 0.25, then about 0.667 and 0.333. With next to no
    // total, all weights are 0 rather than divided by it.
    const float scale = total > kLegacyWeightEpsilon ? 1.0f / total : 0.0f;
    for (size_t i = 0; i < count; ++i)
        weights[i] = total > kLegacyWeightEpsilon ? weights[i] * scale : 0.0f;
}

void ComputeStateWeights(AnimationState* const* states, size_t count, float* weights, uint32_t mask)
{
    bool takesPart[kMaxActiveLegacyStates] = {};
    // Bit i of the mask stands for states[i], so the count is capped to keep the shift within the
    // mask. Weights past the cap are not written.
    const size_t n = std::min(count, kMaxActiveLegacyStates);
    for (size_t i = 0; i < n; ++i)
        takesPart[i] = (mask & (1u << i)) != 0;
    ComputeStateWeightsFor(states, n, takesPart, weights);
}

// q and -q are the same rotation, but adding them cancels out. Values pointing away from the
// running sum are therefore negated first. The first value meets a zero sum, gives a dot product
// of 0, and keeps its sign.
void AccumulateQuaternion(Quaternionf& sum, const Quaternionf& value, float weight)
{
    const float sign = Dot(sum, value) < 0.0f ? -weight : weight;
    sum.x += sign * value.x;
    sum.y += sign * value.y;
    sum.z += sign * value.z;
    sum.w += sign * value.w;
}

Quaternionf FinishQuaternionBlend(const Quaternionf& sum)
{
    const float length = std::sqrt(Dot(sum, sum));
    if (length < kIdentityThreshold)
        return Quaternionf::identity();
    return Quaternionf(sum.x / length, sum.y / length, sum.z / length, sum.w / length);
}

// Blends from identity towards the rotation that leads from reference to value, then normalizes.
// Weight 0 gives identity and 1 the full delta; a 90 degree delta at 0.5 gives 45 degrees. The
// conjugate stands in for the inverse, so the reference must be of unit length.
Quaternionf AdditiveRotationDelta(const Quaternionf& reference, const Quaternionf& value, float w)
{
    w = std::clamp(w, 0.0f, 1.0f);
    Quaternionf d = Conjugate(reference) * value;
    // Picks the sign nearer to identity so the blend takes the short way round; this also keeps
    // the blended w from cancelling to zero.
    if (d.w < 0.0f)
        d = Quaternionf(-d.x, -d.y, -d.z, -d.w);
    return FinishQuaternionBlend(Quaternionf(w * d.x, w * d.y, w * d.z, 1.0f + w * (d.w - 1.0f)));
}

Quaternionf LegacyEulerToQuaternion(const Vector3f& degrees)
{
    Quaternionf q;
    QuaternionFromEuler(
        q,
        Vector3f(degrees.x * kDegreesToRadians, degrees.y * kDegreesToRadians, degrees.z * kDegreesToRadians),
        kEulerRotationOrder);
    return q;
}

// Returns false only when the renderer yields no material for a valid index. A missing renderer,
// an index past the material list or an unset value type is skipped and still reported as true.
bool WriteFloatTarget(const LegacyCurveTarget& target, float value)
{
    const LegacyTargetKind kind = target.GetKind();
    // Relies on enum order: kinds before MaterialFloat are written through the bound property, as
    // is anything that carries a binding. Only the remaining kinds have a Renderer as target,
    // which the cast below needs.
    if (kind < LegacyTargetKind::MaterialFloat || target.bound.binding != nullptr)
    {
        // Reference fields without a handler have nothing to write through.
        if (target.bound.valueType != BoundValueType::kNone)
            SetFloatValue(target.bound, value);
        return true;
    }
    Renderer* renderer = static_cast<Renderer*>(target.target);
    if (renderer == nullptr || static_cast<int32_t>(target.materialIndex) >= renderer->GetMaterialCount())
        return true;
    Material* material = renderer->GetMaterialInstance(static_cast<int32_t>(target.materialIndex));
    if (material == nullptr)
        return false;
    const int32_t nameID = target.GetPropertyNameID();
    const int component = static_cast<int>(target.GetComponent());
    switch (kind)
    {
        case LegacyTargetKind::MaterialFloat:
            MaterialSetFloatProperty(*material, nameID, value);
            break;
        case LegacyTargetKind::MaterialVector:
            MaterialSetColorComponent(*material, nameID, component, value);
            break;
        case LegacyTargetKind::MaterialScaleOffset:
            MaterialSetTextureScaleOffsetComponent(*material, nameID, component, value);
            break;
        default:
            break;
    }
    return true;
}

void LegacyCurveBinder::Clear()
{
    m_Targets.clear();
    m_ActiveCount = 0;
}

// Runs in three steps: number the distinct keys of all clips, bind each key once, then fill every
// state's curve table using the same numbers. Must run again when states, clips or their curve
// records change, since the tables point into the clips.
void LegacyCurveBinder::RebindCurves(Transform* root, AnimationState* const* states, size_t count)
{
    m_ActiveCount = 0;
    if (root == nullptr)
        return;
    CurveKeySet keys;
    for (size_t s = 0; s < count; ++s)
        if (states[s]->m_Clip != nullptr)
            ForEachClipCurve(*states[s]->m_Clip,
                             [&](const CurveKey& key, const void*, bool) { keys.Insert(key); });

    m_Targets.clear();
    // One entry per key, bound or not. A key that fails to bind keeps a default entry, so indices
    // in m_Targets and in the curve tables stay aligned.
    m_Targets.resize(keys.size(), LegacyCurveTarget());
    m_AffectedRoots.clear();
    dynamic_array<Transform*> marked(kMemTempAlloc);
    for (size_t slot = 0; slot < keys.GetSlotCount(); ++slot)
    {
        int32_t index = -1;
        const CurveKey* key = keys.GetSlot(slot, index);
        if (key == nullptr)
            continue;
        LegacyCurveTarget bound;
        if (!BindKey(*root, *key, bound))
            continue;
        if (bound.target != nullptr && bound.target->Is<Transform>() &&
            HasTransformAttributePrefix(key->attribute))
        {
            Transform* transform = static_cast<Transform*>(bound.target);
            // Position, rotation and scale curves often share a transform; it is marked once.
            if (std::find(marked.begin(), marked.end(), transform) == marked.end())
                marked.push_back(transform);
        }
        // Stored so that ValidateTargets can look the object up later without touching the
        // pointer, which may be stale by then.
        bound.targetInstanceID = bound.target != nullptr ? bound.target->GetInstanceID() : 0;
        m_Targets[static_cast<size_t>(index)] = bound;
    }
    CollectAffectedRoots(*root, marked, m_AffectedRoots);

    for (size_t s = 0; s < count; ++s)
    {
        AnimationState& state = *states[s];
        state.FreeCurves();
        state.AllocateCurves(keys.size());
        if (state.m_Clip == nullptr)
            continue;
        const void** curves = const_cast<const void**>(state.GetCurves());
        ForEachClipCurve(*state.m_Clip,
                         [&](const CurveKey& key, const void* curve, bool valid)
                         {
                             // The curve's key was numbered in the first pass regardless, so its
                             // target exists, but this state's entry stays empty and the state
                             // takes no part in that target.
                             if (!valid)
                                 return;
                             const int32_t index = keys.Find(key);
                             if (index < 0)
                                 return;
                             const LegacyCurveTarget& target = m_Targets[static_cast<size_t>(index)];
                             // Mixing is checked for whole transform values only; curves on
                             // materials and fields are kept whatever the state mixes.
                             if (IsTransformKind(target.GetKind()) &&
                                 !state.StateMixesTransform(*static_cast<Transform*>(target.target)))
                                 return;
                             // If a clip holds two valid curves with the same key, the later one
                             // in binding order replaces the earlier.
                             curves[index] = curve;
                         });
    }
    // With the count at 0, the next UpdateActiveStates that finds an active state sees a
    // difference and rebuilds the masks for the new targets.
    m_ActiveCount = 0;
}

// Returns false after dropping all targets as soon as one no longer matches its instance ID. Blend
// then does nothing until RebindCurves has run.
bool LegacyCurveBinder::ValidateTargets()
{
    for (const LegacyCurveTarget& target : m_Targets)
    {
        Object* live = target.targetInstanceID != 0 ? InstanceIDMapFind(target.targetInstanceID) : nullptr;
        // Compares addresses only and never follows the cached pointer, as its object may be gone.
        // Unbound entries compare null with null and pass.
        if (live != target.target)
        {
            Clear();
            return false;
        }
    }
    return true;
}

// Lists the live, non-additive states in their given order and gives each target a mask of those
// with a curve for it. Returns false when the list may not fit, which sends Blend down the
// per-target path.
bool LegacyCurveBinder::UpdateActiveStates(AnimationState* const* states, size_t count)
{
    size_t active = 0;
    bool changed = false;
    for (size_t i = 0; i < count; ++i)
    {
        AnimationState* state = states[i];
        if (!StateIsLive(*state) || state->m_BlendMode != 0)
            continue;
        if (m_Active[active] != state)
        {
            m_Active[active] = state;
            changed = true;
        }
        // The table holds 32: a walk that stops short of the end goes the per-target way, whether or
        // not the states after would be active.
        if (++active == kMaxActiveLegacyStates && i + 1 < count)
            return false;
    }
    // Masks depend on which states are active, not on how much they weigh, so a change of weight
    // alone does not rebuild them. The count is compared too, because a list that only lost its
    // last entries changes no slot.
    if (changed || active != m_ActiveCount)
    {
        m_ActiveCount = active;
        for (size_t t = 0; t < m_Targets.size(); ++t)
        {
            uint32_t mask = 0;
            for (size_t i = 0; i < active; ++i)
                if (StateCurve(*m_Active[i], t) != nullptr)
                    mask |= 1u << i;
            m_Targets[t].activeMask = mask;
        }
    }
    return true;
}

// Mixes one target from the states that have a curve at index and writes the result. Weights run
// parallel to states and are used as given, so the caller must have normalized them for this
// target.
void LegacyCurveBinder::BlendTarget(LegacyCurveTarget& target, size_t index, AnimationState* const* states,
                                    const float* weights, size_t count, Object*& remembered)
{
    const LegacyTargetKind kind = target.GetKind();
    switch (kind)
    {
        case LegacyTargetKind::None:
            return;
        case LegacyTargetKind::LocalPosition:
        case LegacyTargetKind::LocalScale:
        {
            Vector3f sum(0.0f, 0.0f, 0.0f);
            for (size_t i = 0; i < count; ++i)
                if (const void* curve = StateCurve(*states[i], index))
                    sum = sum + EvaluateVector(curve, states[i]->m_WrappedTime) * weights[i];
            Transform& transform = *static_cast<Transform*>(target.target);
            if (kind == LegacyTargetKind::LocalPosition)
                transform.SetLocalPosition(sum);
            else
                transform.SetLocalScale(sum);
            return;
        }
        case LegacyTargetKind::LocalRotation:
        case LegacyTargetKind::LocalEuler:
        {
            Quaternionf sum(0.0f, 0.0f, 0.0f, 0.0f);
            for (size_t i = 0; i < count; ++i)
                if (const void* curve = StateCurve(*states[i], index))
                    AccumulateQuaternion(sum, EvaluateRotation(kind, curve, states[i]->m_WrappedTime),
                                         weights[i]);
            static_cast<Transform*>(target.target)->SetLocalRotation(FinishQuaternionBlend(sum));
            return;
        }
        default:
            break;
    }
    float value = 0.0f;
    if (kind == LegacyTargetKind::Discrete)
    {
        // Discrete values cannot be averaged, so the heaviest state wins and the earlier one wins
        // a tie. Values 2 and 5 at weights 0.6 and 0.4 write 2, where a float target would get
        // 3.2.
        float best = kLegacyWeightEpsilon;
        for (size_t i = 0; i < count; ++i)
        {
            const void* curve = StateCurve(*states[i], index);
            if (curve != nullptr && weights[i] > best)
            {
                best = weights[i];
                value = EvaluateFloat(curve, states[i]->m_WrappedTime);
            }
        }
    }
    else
    {
        for (size_t i = 0; i < count; ++i)
            if (const void* curve = StateCurve(*states[i], index))
                value += weights[i] * EvaluateFloat(curve, states[i]->m_WrappedTime);
    }
    WriteFloatTarget(target, value);
    // Neighbouring field targets on one object share a single notification, sent when a different
    // object comes up. The last object is still pending on return, so the caller has to notify it
    // after its loop.
    if (IsFieldKind(kind) && target.target != remembered)
    {
        if (remembered != nullptr)
            NotifyBoundTarget(*remembered);
        remembered = target.target;
    }
}

void LegacyCurveBinder::BlendActiveStates()
{
    float weights[kMaxActiveLegacyStates] = {};
    AnimationState* states[kMaxActiveLegacyStates] = {};
    uint32_t lastMask = 0;
    bool computed = false;
    Object* remembered = nullptr;
    for (size_t t = 0; t < m_Targets.size(); ++t)
    {
        LegacyCurveTarget& target = m_Targets[t];
        // No active state drives this target, so it keeps the value it has.
        if (target.activeMask == 0)
            continue;
        // Weights depend only on the mask during this pass, so runs of targets driven by the same
        // states reuse them. The computed flag covers the first target, before lastMask means
        // anything.
        if (!computed || target.activeMask != lastMask)
        {
            ComputeStateWeights(m_Active, m_ActiveCount, weights, target.activeMask);
            lastMask = target.activeMask;
            computed = true;
        }
        // States without their bit have weight 0 and no curve here: only set bits are visited.
        size_t n = 0;
        // The weights array must stay whole for the next target with the same mask, so the chosen
        // entries are copied out instead of packed in place.
        float picked[kMaxActiveLegacyStates];
        for (size_t i = 0; i < m_ActiveCount; ++i)
            if ((target.activeMask & (1u << i)) != 0)
            {
                states[n] = m_Active[i];
                picked[n++] = weights[i];
            }
        BlendTarget(target, t, states, picked, n, remembered);
    }
    if (remembered != nullptr)
        NotifyBoundTarget(*remembered);
}

// Takes any number of states because it uses no mask; the price is that participation and weights
// are worked out anew for each target.
void LegacyCurveBinder::BlendAllStates(AnimationState* const* states, size_t count)
{
    if (count == 0)
        return;
    dynamic_array<float> weights(kMemTempAlloc);
    weights.resize_uninitialized(count);
    dynamic_array<uint8_t> takesPart(kMemTempAlloc);
    takesPart.resize(count, 0);
    Object* remembered = nullptr;
    for (size_t t = 0; t < m_Targets.size(); ++t)
    {
        for (size_t i = 0; i < count; ++i)
            takesPart[i] = StateIsLive(*states[i]) && states[i]->m_BlendMode == 0 &&
                           StateCurve(*states[i], t) != nullptr;
        // The flags are kept as bytes and read back as bool, which needs equal size; the
        // assignment above stores only 0 or 1.
        static_assert(sizeof(bool) == sizeof(uint8_t));
        ComputeStateWeightsFor(states, count, reinterpret_cast<const bool*>(takesPart.data()),
                               weights.data());
        BlendTarget(m_Targets[t], t, states, weights.data(), count, remembered);
    }
    if (remembered != nullptr)
        NotifyBoundTarget(*remembered);
}

// Adds to each transform value how far a state's curve has moved from its first key. It reads the
// value back from the transform, so it must run after the normal blend. Only transform targets are
// handled; additive states leave materials and fields alone.
void LegacyCurveBinder::ApplyAdditiveStates(AnimationState* const* states, size_t count)
{
    dynamic_array<AnimationState*> additive(kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
        if (states[i]->m_BlendMode == 1 && StateIsLive(*states[i]))
            additive.push_back(states[i]);
    if (additive.empty())
        return;
    for (size_t t = 0; t < m_Targets.size(); ++t)
    {
        LegacyCurveTarget& target = m_Targets[t];
        const LegacyTargetKind kind = target.GetKind();
        if (!IsTransformKind(kind))
            continue;
        Transform& transform = *static_cast<Transform*>(target.target);
        bool contributed = false;
        if (kind == LegacyTargetKind::LocalPosition || kind == LegacyTargetKind::LocalScale)
        {
            Vector3f value = kind == LegacyTargetKind::LocalPosition ? transform.GetLocalPosition()
                                                                     : transform.GetLocalScale();
            for (AnimationState* state : additive)
            {
                const void* curve = StateCurve(*state, t);
                if (curve == nullptr)
                    continue;
                // Additive weights are clamped one by one and not normalized, so two states at
                // weight 1 both apply in full.
                const float w = std::clamp(state->m_Weight, 0.0f, 1.0f);
                const Vector3f first = static_cast<const Vector3Curve*>(curve)->curve.m_Curve[0].value;
                // With a first key of 1.0, a current value of 1.5 and weight 0.5, this adds 0.25.
                // At the first key's value the state adds nothing.
                value = value + (EvaluateVector(curve, state->m_WrappedTime) - first) * w;
                contributed = true;
            }
            // Without a contributing curve the value just read is not written back.
            if (!contributed)
                continue;
            if (kind == LegacyTargetKind::LocalPosition)
                transform.SetLocalPosition(value);
            else
                transform.SetLocalScale(value);
            continue;
        }
        Quaternionf q = transform.GetLocalRotation();
        for (AnimationState* state : additive)
        {
            const void* curve = StateCurve(*state, t);
            if (curve == nullptr)
                continue;
            const Quaternionf v = EvaluateRotation(kind, curve, state->m_WrappedTime);
            const Quaternionf r =
                kind == LegacyTargetKind::LocalEuler
                    ? LegacyEulerToQuaternion(static_cast<const Vector3Curve*>(curve)->curve.m_Curve[0].value)
                    : static_cast<const QuaternionCurve*>(curve)->curve.m_Curve[0].value;
            // The delta goes on the right, so it turns in the frame of the rotation built so far,
            // and the order of additive states affects the result. The weight is clamped inside
            // AdditiveRotationDelta.
            q = q * AdditiveRotationDelta(r, v, state->m_Weight);
            contributed = true;
        }
        if (contributed)
            transform.SetLocalRotation(FinishQuaternionBlend(q));
    }
}

// Expects states whose curve tables came from the latest RebindCurves, because target indices are
// looked up in them.
void LegacyCurveBinder::Blend(AnimationState* const* states, size_t count)
{
    if (m_Targets.empty())
        return;
    if (UpdateActiveStates(states, count))
    {
        if (m_ActiveCount != 0)
            BlendActiveStates();
    }
    else
        BlendAllStates(states, count);
    // Runs even when no normal state is active; additive states then build on the transform's
    // present value.
    ApplyAdditiveStates(states, count);
}
