#include "Runtime/Animation/Vovoraz/GenericBindingSets.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <tuple>
#include <vector>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Vovoraz/ClipConstantQueries.h"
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
    const bool transform = IsTransformBinding(binding);
    if (binding.isPPtrCurve != 0)
        value.kind = kSetValueObjectReference;
    else if (transform && binding.attribute == kBindTransformPosition)
        value.kind = kSetValuePosition;
    else if (transform &&
             (binding.attribute == kBindTransformRotation || binding.attribute == kBindTransformEuler))
        value.kind = kSetValueRotation;
    else if (transform && binding.attribute == kBindTransformScale)
        value.kind = kSetValueScale;
    else if (transform || IsMuscleBinding(binding))
        value.kind = kSetValueNone;
    else if (binding.isDiscreteCurve != 0)
        value.kind = kSetValueInt;
    else
        value.kind = kSetValueFloat;
    if (transform && value.kind == kSetValueNone)
        value.attribute = binding.attribute;
    else if (!transform)
    {
        value.attribute = binding.attribute;
        value.script = binding.script.GetInstanceID();
        value.customType = binding.customType;
    }
    return value;
}

// The float index of the humanoid gravity weight value, -1 when absent. Muscle values have no float
// index (their attribute is a slot, not a name hash).
int32_t FindGravityWeight(const AnimationSetValue* values, size_t count)
{
    static constexpr char kName[] = "GravityWeight";
    const uint32_t id = ComputeCrc32(kName, sizeof(kName) - 1);
    for (size_t v = 0; v < count; ++v)
        if (values[v].kind == kSetValueFloat && values[v].attribute == id)
            return values[v].valueIndex;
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

bool IsTransformValue(const AnimationSetValue& value)
{
    return value.kind == kSetValuePosition || value.kind == kSetValueRotation ||
           value.kind == kSetValueScale ||
           (value.kind == kSetValueNone && value.typeID == kBindingTransformClassID);
}

// Positions, rotations, scales, then the other transform attributes.
uint64_t TransformRank(const AnimationSetValue& value)
{
    return value.kind == kSetValueNone ? 3u : uint64_t(value.kind);
}

// The set's value order: animated before constant; transform values first, by kind (positions,
// rotations, scales) then path; the others by class, object-reference flag, custom type, path, script
// and attribute. Packed into three words compared in turn, the first meeting's position last (so equal
// values keep the order they were met in): sorting the keys sorts the values without reaching back
// into them.
struct OrderKey
{
    uint64_t words[3] = {0, 0, 0};
    bool operator<(const OrderKey& o) const
    {
        return std::tie(words[0], words[1], words[2]) < std::tie(o.words[0], o.words[1], o.words[2]);
    }
};

uint64_t Biased(int32_t value)
{
    return uint64_t(uint32_t(value) ^ 0x80000000u);
}

OrderKey OrderKeyOf(const AnimationSetValue& v, bool constant, uint32_t position)
{
    OrderKey key;
    const bool transform = IsTransformValue(v);
    const uint64_t flags = uint64_t(constant ? 1 : 0) << 63 | uint64_t(transform ? 0 : 1) << 62;
    if (transform)
    {
        key.words[0] = flags | TransformRank(v) << 32 | v.attribute;
        key.words[1] = v.path;
        key.words[2] = position;
        return key;
    }
    const uint64_t reference = v.kind == kSetValueObjectReference ? 1 : 0;
    key.words[0] = flags | Biased(v.typeID) << 9 | reference << 8 | v.customType;
    key.words[1] = uint64_t(v.path) << 32 | Biased(v.script);
    key.words[2] = uint64_t(v.attribute) << 32 | position;
    return key;
}

// A value's identity packed into words: path and attribute, class and script, custom type and kind (an
// enumeration and a float curve of one binding are one value).
struct IdentityKey
{
    uint64_t pathAttribute = 0;
    uint64_t typeScript = 0;
    uint32_t rest = 0;

    bool operator==(const IdentityKey& o) const
    {
        return pathAttribute == o.pathAttribute && typeScript == o.typeScript && rest == o.rest;
    }
};

IdentityKey IdentityOf(const AnimationSetValue& v)
{
    IdentityKey key;
    key.pathAttribute = uint64_t(v.path) << 32 | v.attribute;
    key.typeScript = uint64_t(uint32_t(v.typeID)) << 32 | uint32_t(v.script);
    const AnimationSetValueKind kind = v.kind == kSetValueInt ? kSetValueFloat : v.kind;
    key.rest = uint32_t(v.customType) << 8 | uint32_t(kind);
    return key;
}

uint64_t Mix(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
}

// Path hashes and attribute hashes are often products of one another: every bit is mixed into the
// low bits the table uses.
uint64_t IdentityHash(const IdentityKey& k)
{
    return Mix(k.pathAttribute ^ Mix(k.typeScript ^ (uint64_t(k.rest) << 48)));
}

// How the clips seen so far hold one value of the set.
struct FoundValue
{
    AnimationSetValue value;
    ValueState state = ValueState::kUnclassified;
    uint32_t constantForm = 0;
    uint32_t lastClip = UINT32_MAX; // the last clip that placed it (clips are merged in order)
};

// Where a clip first holds a value.
struct Placement
{
    uint32_t value = 0;
    uint32_t clip = 0;
    AnimationSetClipValue entry;
};

// The values of the clips' bindings, each identity once in the order first met (an open-addressing
// table of positions over the identities), and each clip's first place of each value it holds.
class ValueMerger
{
public:
    explicit ValueMerger(size_t bindings)
    {
        m_Slots.assign(64, -1);
        m_Placements.reserve(bindings);
    }
    // The value's entry, made at its first meeting. The table stays at most half full, so it stays
    // small (it grows with the distinct values, not with the bindings) and its probes short.
    size_t Find(const AnimationSetValue& value)
    {
        const IdentityKey key = IdentityOf(value);
        const size_t mask = m_Slots.size() - 1;
        for (size_t slot = size_t(IdentityHash(key)) & mask;; slot = (slot + 1) & mask)
        {
            const int32_t at = m_Slots[slot];
            if (at < 0)
            {
                m_Slots[slot] = int32_t(m_Found.size());
                m_Found.push_back(FoundValue{value});
                m_Keys.push_back(key);
                if (m_Found.size() * 2 > m_Slots.size())
                    Grow();
                return m_Found.size() - 1;
            }
            if (m_Keys[size_t(at)] == key)
                return size_t(at);
        }
    }
    // Keeps the clip's place of the value unless the clip placed it already.
    void Place(size_t value, uint32_t clip, const AnimationSetClipValue& entry)
    {
        FoundValue& found = m_Found[value];
        if (found.lastClip == clip)
            return;
        found.lastClip = clip;
        m_Placements.push_back(Placement{uint32_t(value), clip, entry});
    }
    std::vector<FoundValue>& Found() { return m_Found; }
    const std::vector<Placement>& Placements() const { return m_Placements; }

private:
    void Grow()
    {
        m_Slots.assign(m_Slots.size() * 2, -1);
        const size_t mask = m_Slots.size() - 1;
        for (size_t v = 0; v < m_Found.size(); ++v)
        {
            size_t slot = size_t(IdentityHash(m_Keys[v])) & mask;
            while (m_Slots[slot] >= 0)
                slot = (slot + 1) & mask;
            m_Slots[slot] = int32_t(v);
        }
    }

    std::vector<int32_t> m_Slots;
    std::vector<FoundValue> m_Found;
    std::vector<IdentityKey> m_Keys; // beside m_Found, what the probes compare
    std::vector<Placement> m_Placements;
};
} // namespace

uint32_t TransformAttributeCurveCount(uint32_t attribute)
{
    switch (attribute)
    {
        case kBindTransformRotation:
            return 4;
        case kBindTransformPosition:
        case kBindTransformScale:
        case kBindTransformEuler:
            return 3;
        default:
            return 1;
    }
}

AnimationSetBindings* CreateAnimationSetBindings(AnimationClip* const* clips, size_t count,
                                                 memory::RuntimeBaseAllocator& allocator)
{
    size_t total = 0;
    for (size_t c = 0; c < count; ++c)
        if (clips[c] != nullptr && clips[c]->GetMuscleClipPointer() != nullptr)
            total += clips[c]->GetClipBindingConstant().genericBindings.size();
    ValueMerger merger(total);
    // Each clip's curves up to its last binding that is animated whatever the later clips hold, and its
    // later bindings that are constant so far (their final state decides): the clip's range of them.
    struct ClipCurves
    {
        int64_t animatedEnd = 0;
        size_t firstCandidate = 0, endCandidate = 0;
    };
    std::vector<ClipCurves> clipCurves(count);
    std::vector<std::pair<uint32_t, int64_t>> candidates; // merged value, curve count after it
    uint32_t flags = 0;
    for (size_t c = 0; c < count; ++c)
    {
        if (clips[c] == nullptr || clips[c]->GetMuscleClipPointer() == nullptr)
            continue;
        const ClipMuscleConstant& clipConstant = *clips[c]->GetMuscleClipPointer();
        if (ClipHasMotionCurves(clipConstant) || ClipHasRootCurves(clipConstant))
            flags |= kAnimationSetRootMotion;
        const auto& bindings = clips[c]->GetClipBindingConstant().genericBindings;
        ClipCurves& curveCount = clipCurves[c];
        curveCount.firstCandidate = candidates.size();
        int64_t index = 0;
        for (const GenericBinding& binding : bindings)
        {
            const size_t at = merger.Find(ValueOf(binding));
            FoundValue& merged = merger.Found()[at];
            const uint32_t curves = BindingValueCount(binding);
            if (IsTransformBinding(binding) && curves <= 4)
                MergeConstant(merged.state, merged.constantForm, merged.value,
                              ConstantValuesOf(*clips[c], index, curves), curves,
                              ConstantForm(binding, curves));
            else
                merged.state = ValueState::kAnimated;
            if (index <= INT32_MAX)
            {
                AnimationSetClipValue entry;
                entry.index = static_cast<int32_t>(index);
                entry.euler = IsTransformBinding(binding) && binding.attribute == kBindTransformEuler ? 1 : 0;
                entry.rotationOrder = binding.customType;
                merger.Place(at, uint32_t(c), entry);
            }
            index += curves;
            if (merged.state == ValueState::kAnimated)
            {
                curveCount.animatedEnd = index;
                candidates.resize(curveCount.firstCandidate);
            }
            else
                candidates.emplace_back(uint32_t(at), index);
        }
        curveCount.endCandidate = candidates.size();
    }

    const std::vector<FoundValue>& found = merger.Found();
    std::vector<OrderKey> keys(found.size());
    for (size_t v = 0; v < keys.size(); ++v)
        keys[v] = OrderKeyOf(found[v].value, found[v].state == ValueState::kConstant, uint32_t(v));
    std::sort(keys.begin(), keys.end());
    // order[i]: the found value at place i of the set; rank[v]: the place of found value v.
    std::vector<uint32_t> order(found.size()), rank(found.size());
    for (size_t v = 0; v < keys.size(); ++v)
    {
        order[v] = uint32_t(keys[v].words[2]);
        rank[order[v]] = uint32_t(v);
    }

    void* record = allocator.Allocate(sizeof(AnimationSetBindings), alignof(AnimationSetBindings));
    if (record == nullptr)
    {
        ErrorString("Animation set: no memory for its bindings");
        return nullptr;
    }
    auto* set = new (record) AnimationSetBindings();
    set->m_ClipCount = static_cast<uint32_t>(count);
    set->m_ValueCount = static_cast<uint32_t>(found.size());
    set->m_Flags = flags;
    if (count != 0)
    {
        set->m_ClipCurveCounts =
            static_cast<uint32_t*>(allocator.Allocate(sizeof(uint32_t) * count, alignof(uint32_t)));
        if (set->m_ClipCurveCounts == nullptr)
        {
            ErrorString("Animation set: no memory for its bindings");
            DestroyAnimationSetBindings(set, allocator);
            return nullptr;
        }
        // A clip evaluates its curves up to its last animated value and past every humanoid curve.
        for (size_t c = 0; c < count; ++c)
        {
            int64_t needed = clipCurves[c].animatedEnd;
            if (clips[c] != nullptr && clips[c]->GetMuscleClipPointer() != nullptr)
            {
                for (size_t k = clipCurves[c].firstCandidate; k < clipCurves[c].endCandidate; ++k)
                    if (found[candidates[k].first].state == ValueState::kAnimated)
                        needed = std::max(needed, candidates[k].second);
                for (int32_t humanoid : clips[c]->GetMuscleClipPointer()->m_IndexArray)
                    needed = std::max<int64_t>(needed, int64_t(humanoid) + 1);
            }
            set->m_ClipCurveCounts[c] = uint32_t(std::min<int64_t>(needed, UINT32_MAX));
        }
    }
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
        uint32_t enumerations = 0;
        for (const FoundValue& value : found)
            enumerations += value.value.kind == kSetValueInt ? 1 : 0;
        set->m_EnumerationCount = enumerations;
        uint32_t references = 0;
        for (size_t v = 0; v < found.size(); ++v)
        {
            const FoundValue& value = found[order[v]];
            AnimationSetValue& out = *new (&set->m_Values[v]) AnimationSetValue(value.value);
            out.constant = value.state == ValueState::kConstant;
            switch (out.kind)
            {
                case kSetValuePosition:
                    out.valueIndex = int32_t(set->m_PositionCount++);
                    break;
                case kSetValueRotation:
                    out.valueIndex = int32_t(set->m_RotationCount++);
                    break;
                case kSetValueScale:
                    out.valueIndex = int32_t(set->m_ScaleCount++);
                    break;
                case kSetValueFloat:
                    out.valueIndex = int32_t(set->m_FloatCount++);
                    break;
                case kSetValueInt: // enumerations first, in value order
                    out.valueIndex = int32_t(set->m_IntCount++);
                    break;
                case kSetValueObjectReference: // then the object references
                    out.valueIndex = int32_t(enumerations + references++);
                    break;
                default:
                    break;
            }
            if (IsTransformValue(out))
            {
                ++set->m_TransformCount;
                if (!out.constant)
                    set->m_AnimatedTransformCount = set->m_TransformCount;
            }
        }
        set->m_IntCount += references;
        std::uninitialized_fill_n(set->m_ClipValues, found.size() * count, AnimationSetClipValue());
        for (const Placement& placement : merger.Placements())
            set->m_ClipValues[size_t(rank[placement.value]) * count + placement.clip] = placement.entry;
        set->m_GravityWeightIndex = FindGravityWeight(set->m_Values, found.size());
    }
    return set;
}

AnimationSetBindings* CreateAnimationSetBindingsFromClipRefs(const dynamic_array<PPtr<AnimationClip>>& clips,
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
    if (bindings->m_ClipCurveCounts != nullptr)
        allocator.Deallocate(bindings->m_ClipCurveCounts);
    if (bindings->m_ClipValues != nullptr)
        allocator.Deallocate(bindings->m_ClipValues);
    if (bindings->m_Values != nullptr)
        allocator.Deallocate(bindings->m_Values);
    allocator.Deallocate(bindings);
}

} // namespace vovoraz
