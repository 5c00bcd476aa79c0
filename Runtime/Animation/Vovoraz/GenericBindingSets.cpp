#include "Runtime/Animation/Vovoraz/GenericBindingSets.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <tuple>
#include <type_traits>
#include <vector>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Vovoraz/ClipConstantQueries.h"
#include "Runtime/Animation/Vovoraz/ClipMuscleConstant.h"
#include "Runtime/Animation/Vovoraz/ControllerConstant.h"
#include "Runtime/Animation/Vovoraz/ControllerRecords.h"
#include "Runtime/Animation/Vovoraz/GenericBinding.h"
#include "Runtime/Animation/Vovoraz/ValueArray.h"
#include "Runtime/Interfaces/ScriptFieldBinding.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace vovoraz
{

namespace
{
AnimationSetValueKind KindOf(const GenericBinding& binding)
{
    const bool transform = IsTransformBinding(binding);
    if (binding.isPPtrCurve != 0)
        return kSetValueObjectReference;
    if (transform && binding.attribute == kBindTransformPosition)
        return kSetValuePosition;
    if (transform &&
        (binding.attribute == kBindTransformRotation || binding.attribute == kBindTransformEuler))
        return kSetValueRotation;
    if (transform && binding.attribute == kBindTransformScale)
        return kSetValueScale;
    if (transform || IsMuscleBinding(binding))
        return kSetValueNone;
    if (binding.isDiscreteCurve != 0)
        return kSetValueInt;
    return kSetValueFloat;
}

// Fills value (a default one) from the binding in place.
void SetValueOf(const GenericBinding& binding, AnimationSetValue& value)
{
    value.path = binding.path;
    value.typeID = binding.typeID;
    value.kind = KindOf(binding);
    const bool transform = IsTransformBinding(binding);
    if (transform && value.kind == kSetValueNone)
        value.attribute = binding.attribute;
    else if (!transform)
    {
        value.attribute = binding.attribute;
        value.script = binding.script.GetInstanceID();
        value.customType = binding.customType;
    }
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
        // The first two words as one 128-bit number: compared without a branch (the first words of a
        // set are mostly equal, so comparing them on their own mispredicts).
        const unsigned __int128 a = static_cast<unsigned __int128>(words[0]) << 64 | words[1];
        const unsigned __int128 b = static_cast<unsigned __int128>(o.words[0]) << 64 | o.words[1];
        return a < b || (a == b && words[2] < o.words[2]);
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

// The managed class of a script asset, null when the scripting layer names none (or is absent).
void* ScriptClassOf(int32_t script)
{
    const ScriptFieldBindingServices* services = GetScriptFieldBindingServices();
    return services != nullptr && services->scriptClass != nullptr ? services->scriptClass(script) : nullptr;
}

// Scripts merge by managed class (two script assets of one class animate the same fields): each script
// stands for the first script met of its class. One build's table; scripts without a class stand for
// themselves.
class ScriptIdentities
{
public:
    // Kept out of the merge loop: most bindings name no script.
    int32_t Of(int32_t script) { return script == 0 ? 0 : Lookup(script); }

private:
    [[gnu::noinline]] int32_t Lookup(int32_t script)
    {
        for (const Entry& entry : m_Entries) // a set names few scripts
            if (entry.script == script)
                return entry.identity;
        void* scriptClass = ScriptClassOf(script);
        int32_t identity = script;
        if (scriptClass != nullptr)
            for (const Entry& entry : m_Entries)
                if (entry.scriptClass == scriptClass)
                {
                    identity = entry.identity;
                    break;
                }
        m_Entries.push_back(Entry{script, identity, scriptClass});
        return identity;
    }

    struct Entry
    {
        int32_t script;
        int32_t identity;
        void* scriptClass;
    };
    std::vector<Entry> m_Entries;
};

// A value's identity packed into words: path and attribute, class and script (the script standing for
// its class), custom type and kind (an enumeration and a float curve of one binding are one value).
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

// The identity of the value SetValueOf gives a binding, the script standing for its class; made from
// the binding itself (the value is built only at a first meeting).
IdentityKey IdentityOf(const GenericBinding& binding, int32_t scriptIdentity)
{
    const AnimationSetValueKind kind = KindOf(binding);
    const bool transform = IsTransformBinding(binding);
    const bool named = !transform || kind == kSetValueNone; // transform kinds drop the attribute
    IdentityKey key;
    // Path and attribute read as one word (attribute high): two 4-byte reads widened and shifted
    // together make the compiler store one half and load the whole word back, a stall per binding.
    static_assert(offsetof(GenericBinding, attribute) == offsetof(GenericBinding, path) + 4);
    std::memcpy(&key.pathAttribute, &binding.path, sizeof(key.pathAttribute));
    if (!named)
        key.pathAttribute &= 0xFFFFFFFFull;
    key.typeScript = uint64_t(uint32_t(binding.typeID)) << 32 | uint32_t(transform ? 0 : scriptIdentity);
    const AnimationSetValueKind merged = kind == kSetValueInt ? kSetValueFloat : kind;
    key.rest = uint32_t(transform ? 0 : binding.customType) << 8 | uint32_t(merged);
    return key;
}

// Path hashes and attribute hashes are often products of one another: two independent products whose
// top bits (which every input bit reaches) pick the slot; the bits below them tag it.
uint64_t IdentityHash(const IdentityKey& k)
{
    return (k.pathAttribute * 0x9E3779B97F4A7C15ull) ^
           ((k.typeScript ^ (uint64_t(k.rest) << 48)) * 0xC2B2AE3D27D4EB4Full);
}

// How the clips seen so far hold one value of the set.
struct FoundValue
{
    AnimationSetValue value;
    const GenericBinding* binding = nullptr; // in the first clip holding it
    ValueState state = ValueState::kUnclassified; // settled when the merge ends
    uint32_t constantForm = 0;
};

// What the merge reads and writes for a value at every binding that names it, in one small record
// beside the table (the probe's key compare brings in the rest).
struct MergeEntry
{
    IdentityKey key;
    uint32_t lastClip = UINT32_MAX; // the last clip that placed it (clips are merged in order)
    ValueState state = ValueState::kUnclassified;
};

// A merged value's kind and index among its kind, by merge position: what the clip arrays are
// filled from, read without going through the value order.
struct ValueSlot
{
    int32_t valueIndex = -1;
    AnimationSetValueKind kind = kSetValueNone;
};

// Where a clip first holds a value.
struct Placement
{
    uint32_t value = 0;
    uint32_t clip = 0;
    AnimationSetClipValue entry;
};

// The scratch of one build: the merge's table, values, identities and places; the candidates of the
// constant detection; the order keys and the two permutations.
struct SetScratch
{
    std::vector<uint64_t> slots;
    std::vector<FoundValue> found;
    std::vector<MergeEntry> entries;
    std::vector<Placement> placements;
    std::vector<std::pair<uint32_t, int64_t>> candidates; // merged value, curve count after it
    std::vector<OrderKey> orderKeys;
    std::vector<uint32_t> order, rank;
    std::vector<ValueSlot> valueSlots;

    // Emptied for the next build; arrays grown past a large set's size are given back.
    void Clear()
    {
        ClearKeeping(slots);
        ClearKeeping(found);
        ClearKeeping(entries);
        ClearKeeping(placements);
        ClearKeeping(candidates);
        ClearKeeping(orderKeys);
        ClearKeeping(order);
        ClearKeeping(rank);
        ClearKeeping(valueSlots);
    }

private:
    template <class T>
    static void ClearKeeping(std::vector<T>& array)
    {
        static constexpr size_t kKeptEntries = 1u << 15;
        if (array.capacity() > kKeptEntries)
            std::vector<T>().swap(array);
        else
            array.clear();
    }
};

// The scratch kept between builds (the controllers rebuild their sets whenever their clips change, so
// a build then allocates no scratch of its own). One build at a time holds it; a build meeting it in use
// (another thread's) takes scratch of its own.
struct SharedSetScratch
{
    SetScratch scratch;
    std::atomic<bool> inUse{false};
};
RuntimeStatic<SharedSetScratch> s_SetScratch(kMemAnimation, "Animation", "AnimationSetScratch");

class ScratchLease
{
public:
    ScratchLease() : m_Shared(s_SetScratch.Get())
    {
        if (m_Shared != nullptr && m_Shared->inUse.exchange(true, std::memory_order_acquire))
            m_Shared = nullptr;
    }
    ~ScratchLease()
    {
        if (m_Shared == nullptr)
            return;
        m_Shared->scratch.Clear();
        m_Shared->inUse.store(false, std::memory_order_release);
    }
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;
    SetScratch& Get() { return m_Shared != nullptr ? m_Shared->scratch : m_Own; }

private:
    SharedSetScratch* m_Shared;
    SetScratch m_Own;
};

// The values of the clips' bindings, each identity once in the order first met (an open-addressing
// table of positions over the identities), and each clip's first place of each value it holds.
class ValueMerger
{
public:
    ValueMerger(SetScratch& scratch, size_t bindings)
        : m_Slots(scratch.slots), m_Found(scratch.found), m_Entries(scratch.entries),
          m_Placements(scratch.placements)
    {
        m_Slots.assign(size_t(1) << m_Bits, kEmptySlot);
        m_Placements.reserve(bindings);
    }
    // The value's entry, made at its first meeting. The table stays at most a quarter full, so its
    // probes stay short (most end at the first slot), and it grows with the distinct values, not with
    // the bindings; a slot holds its value's position and a tag of its hash, so a probe reads a key
    // only when the tags agree.
    size_t Find(const GenericBinding& binding)
    {
        // The script first: its lookup (rare) then stays apart from the key built below.
        const int32_t script = IsTransformBinding(binding) ? 0 : m_Scripts.Of(binding.script.GetInstanceID());
        const IdentityKey key = IdentityOf(binding, script);
        const uint64_t hash = IdentityHash(key);
        const uint64_t tag = hash & kTagMask;
        const size_t mask = m_Slots.size() - 1;
        for (size_t slot = size_t(hash >> (64 - m_Bits));; slot = (slot + 1) & mask)
        {
            const uint64_t entry = m_Slots[slot];
            if (entry == kEmptySlot)
            {
                m_Slots[slot] = tag | m_Found.size();
                FoundValue& found = m_Found.emplace_back();
                SetValueOf(binding, found.value);
                found.binding = &binding;
                m_Entries.push_back(MergeEntry{key});
                if (m_Found.size() * 4 > m_Slots.size())
                    Grow();
                return m_Found.size() - 1;
            }
            if ((entry & kTagMask) == tag && m_Entries[size_t(uint32_t(entry))].key == key)
                return size_t(uint32_t(entry));
        }
    }
    // Keeps the clip's place of the value unless the clip placed it already.
    void Place(size_t value, uint32_t clip, const AnimationSetClipValue& entry)
    {
        MergeEntry& merged = m_Entries[value];
        if (merged.lastClip == clip)
            return;
        merged.lastClip = clip;
        m_Placements.push_back(Placement{uint32_t(value), clip, entry});
    }
    // How the clips so far hold the value.
    ValueState& State(size_t value) { return m_Entries[value].state; }
    // The merged values, their states settled.
    std::vector<FoundValue>& Finish()
    {
        for (size_t v = 0; v < m_Found.size(); ++v)
            m_Found[v].state = m_Entries[v].state;
        return m_Found;
    }
    std::vector<FoundValue>& Found() { return m_Found; }
    const std::vector<Placement>& Placements() const { return m_Placements; }

private:
    void Grow()
    {
        ++m_Bits;
        m_Slots.assign(size_t(1) << m_Bits, kEmptySlot);
        const size_t mask = m_Slots.size() - 1;
        for (size_t v = 0; v < m_Found.size(); ++v)
        {
            const uint64_t hash = IdentityHash(m_Entries[v].key);
            size_t slot = size_t(hash >> (64 - m_Bits));
            while (m_Slots[slot] != kEmptySlot)
                slot = (slot + 1) & mask;
            m_Slots[slot] = (hash & kTagMask) | v;
        }
    }

    // A slot: the tag in the high word, the value's position in the low one.
    static constexpr uint64_t kEmptySlot = ~uint64_t(0);
    static constexpr uint64_t kTagMask = 0xFFFFFFFF00000000ull;

    unsigned m_Bits = 6;
    std::vector<uint64_t>& m_Slots;
    std::vector<FoundValue>& m_Found;
    std::vector<MergeEntry>& m_Entries; // beside m_Found, what the probes compare
    std::vector<Placement>& m_Placements;
    ScriptIdentities m_Scripts;
};

// A scratch array on the stack while it takes less than 2000 bytes, else from the temporary allocator.
template <class T>
class ScratchArray
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    explicit ScratchArray(size_t count)
    {
        if (count * sizeof(T) < sizeof(m_Stack))
            m_Data = reinterpret_cast<T*>(m_Stack);
        else if (m_Heap.resize_uninitialized(count))
            m_Data = m_Heap.data();
        if (m_Data != nullptr)
            std::fill_n(m_Data, count, T{});
    }
    ScratchArray(const ScratchArray&) = delete;
    ScratchArray& operator=(const ScratchArray&) = delete;
    bool IsValid() const { return m_Data != nullptr; }
    T& operator[](size_t i) { return m_Data[i]; }

private:
    alignas(16) unsigned char m_Stack[2000];
    dynamic_array<T> m_Heap{kMemTempAlloc};
    T* m_Data = nullptr;
};

template <class T>
bool AllocateArray(memory::RuntimeBaseAllocator& allocator, size_t count, T*& out)
{
    out = nullptr;
    if (count == 0)
        return true;
    out = static_cast<T*>(allocator.Allocate(sizeof(T) * count, alignof(T)));
    return out != nullptr;
}

// The one block of a set: the record first, then its arrays and its clip set's.
constexpr size_t kSetBlockAlignment = 16;

// What a set's block holds, counted from the merged values before anything is written.
struct SetCounts
{
    size_t values = 0, placements = 0, clips = 0, clipsWithArrays = 0;
    uint32_t positions = 0, rotations = 0, scales = 0, floats = 0, enumerations = 0, references = 0;
    uint32_t transforms = 0, constantValues = 0;

    // An upper bound of what the build carves: each piece as its bytes plus the most its alignment
    // can skip.
    size_t BlockBytes() const
    {
        size_t bytes = 0;
        auto piece = [&bytes](size_t size, size_t align) { bytes += size + align - 1; };
        piece(sizeof(AnimationSetBindings), alignof(AnimationSetBindings));
        piece(sizeof(uint32_t) * clips, alignof(uint32_t));
        piece(sizeof(AnimationSetValue) * values, alignof(AnimationSetValue));
        piece(sizeof(uint32_t) * (values + 1), alignof(uint32_t));
        piece(sizeof(AnimationSetClipPlace) * placements, alignof(AnimationSetClipPlace));
        piece(sizeof(GenericBinding) * (size_t(floats) + enumerations + references), alignof(GenericBinding));
        piece(0, alignof(GenericBinding)); // the three binding arrays start apart
        piece(0, alignof(GenericBinding));
        piece(sizeof(AnimationSetTransformBinding) * transforms, alignof(AnimationSetTransformBinding));
        piece(sizeof(float) * constantValues, alignof(float));
        if (clips == 0)
            return bytes;
        piece(sizeof(ControllerClipSet), alignof(ControllerClipSet) < 4 ? 4 : alignof(ControllerClipSet));
        piece(sizeof(ControllerClipEntry) * clips,
              alignof(ControllerClipEntry) < 4 ? 4 : alignof(ControllerClipEntry));
        const size_t entries = size_t(floats) + enumerations + references + positions + rotations + scales;
        piece(sizeof(ValueArrayConstant) + alignof(ValueConstant) + sizeof(ValueConstant) * entries,
              alignof(ValueArrayConstant));
        const size_t ints = size_t(enumerations) + references;
        const size_t perClip = size_t(positions) + 3 * size_t(rotations) + scales + floats + 2 * ints;
        bytes +=
            clipsWithArrays * (sizeof(int16_t) * perClip + kControllerClipArrays * (alignof(int16_t) - 1));
        return bytes;
    }
};

SetCounts CountSetValues(const std::vector<FoundValue>& found, const uint32_t* order, size_t placements,
                         size_t clips, size_t clipsWithArrays)
{
    SetCounts counts;
    counts.values = found.size();
    counts.placements = placements;
    counts.clips = clips;
    counts.clipsWithArrays = clipsWithArrays;
    for (size_t v = 0; v < found.size(); ++v)
    {
        const FoundValue& value = found[order[v]];
        switch (value.value.kind)
        {
            case kSetValuePosition:
                ++counts.positions;
                break;
            case kSetValueRotation:
                ++counts.rotations;
                break;
            case kSetValueScale:
                ++counts.scales;
                break;
            case kSetValueFloat:
                ++counts.floats;
                break;
            case kSetValueInt:
                ++counts.enumerations;
                break;
            case kSetValueObjectReference:
                ++counts.references;
                break;
            default:
                break;
        }
        if (IsTransformValue(value.value))
        {
            ++counts.transforms;
            if (value.state == ValueState::kConstant)
                counts.constantValues += TransformAttributeCurveCount(value.binding->attribute);
        }
    }
    return counts;
}

// The value array constant of the clip set: floats, enumerations, object references, transforms.
bool FillClipSetValues(AnimationSetBindings& set, ControllerClipSet& clipSet,
                       memory::RuntimeBaseAllocator& allocator)
{
    // Other transform attributes and muscles have no value, so no entry.
    const uint32_t count =
        set.m_FloatCount + set.m_IntCount + set.m_PositionCount + set.m_RotationCount + set.m_ScaleCount;
    ValueArrayConstant* constant = CreateValueArrayConstant(kFloatParameterType, count, allocator);
    if (constant == nullptr)
        return false;
    clipSet.m_Values = constant;
    ValueConstant* entries = constant->m_ValueArray.Get();
    uint32_t at = 0;
    auto add = [&](AnimationSetValueKind kind, auto&& accept)
    {
        for (uint32_t v = 0; v < set.m_ValueCount; ++v)
        {
            const AnimationSetValue& value = set.m_Values[v];
            if (value.kind != kind || value.valueIndex < 0 || !accept(value))
                continue;
            const uint32_t type = AnimationSetValueType(kind);
            const bool transform =
                type == kPositionValueType || type == kQuaternionValueType || type == kScaleValueType;
            entries[at].m_ID = transform ? value.path : value.attribute;
            entries[at].m_Type = type;
            entries[at].m_Index = uint32_t(value.valueIndex);
            ++at;
        }
    };
    auto any = [](const AnimationSetValue&) { return true; };
    add(kSetValueFloat, any);
    add(kSetValueInt, any);
    add(kSetValueObjectReference, any);
    // The transforms in value order, whatever their kind.
    for (uint32_t v = 0; v < set.m_ValueCount; ++v)
    {
        const AnimationSetValue& value = set.m_Values[v];
        if (value.valueIndex < 0 || (value.kind != kSetValuePosition && value.kind != kSetValueRotation &&
                                     value.kind != kSetValueScale))
            continue;
        entries[at].m_ID = value.path;
        entries[at].m_Type = AnimationSetValueType(value.kind);
        entries[at].m_Index = uint32_t(value.valueIndex);
        ++at;
    }
    return true;
}

// Every clip's entry arrays: -1 everywhere (flags and rotation orders 0), then each clip's first curve of
// each value it holds, from the places the merge kept (one per clip and value).
bool FillClipEntries(AnimationSetBindings& set, ControllerClipSet& clipSet,
                     const std::vector<Placement>& placements, const ValueSlot* valueSlots,
                     memory::RuntimeBaseAllocator& allocator)
{
    const uint32_t sizes[kControllerClipArrays] = {
        set.m_PositionCount, set.m_RotationCount, set.m_RotationCount, set.m_RotationCount,
        set.m_ScaleCount,    set.m_FloatCount,    set.m_IntCount,      set.m_IntCount};
    for (uint32_t c = 0; c < clipSet.m_ClipCount; ++c)
    {
        ControllerClipEntry& entry = clipSet.m_Clips[c];
        if (entry.m_Clip == nullptr)
            continue;
        for (uint32_t a = 0; a < kControllerClipArrays; ++a)
        {
            int16_t* array = nullptr;
            if (!AllocateArray(allocator, sizes[a], array))
                return false;
            entry.m_Arrays[a] = array;
            const bool zero = a == kClipArrayRotationOrders || a == kClipArrayReferenceFlags;
            std::fill_n(array, sizes[a], int16_t(zero ? 0 : -1));
        }
    }
    for (const Placement& placement : placements)
    {
        const ValueSlot& value = valueSlots[placement.value];
        const AnimationSetClipValue& where = placement.entry;
        ControllerClipEntry& entry = clipSet.m_Clips[placement.clip];
        if (where.index < 0 || value.valueIndex < 0 || entry.m_Clip == nullptr)
            continue;
        if (where.index > INT16_MAX)
        {
            set.m_ClipIndexOverflow = true;
            continue;
        }
        const int16_t index = int16_t(where.index);
        const uint32_t slot = uint32_t(value.valueIndex);
        auto at = [&](AnimationSetClipArray array) -> int16_t&
        { return static_cast<int16_t*>(entry.m_Arrays[array])[slot]; };
        switch (value.kind)
        {
            case kSetValuePosition:
                at(kClipArrayPositions) = index;
                break;
            case kSetValueRotation:
                if (where.euler != 0)
                {
                    at(kClipArrayEulers) = index;
                    at(kClipArrayRotationOrders) = int16_t(where.rotationOrder);
                }
                else
                    at(kClipArrayQuaternions) = index;
                break;
            case kSetValueScale:
                at(kClipArrayScales) = index;
                break;
            case kSetValueObjectReference:
                at(kClipArrayValues) = index;
                at(kClipArrayReferenceFlags) = 1;
                break;
            case kSetValueInt:
                at(kClipArrayValues) = index;
                break;
            case kSetValueFloat:
                at(kClipArrayFloats) = index;
                break;
            default:
                break;
        }
    }
    return true;
}

// The per-kind binding arrays, the transform list, the constants and the clip set.
bool FillControllerForm(AnimationSetBindings& set, const std::vector<FoundValue>& found,
                        const std::vector<Placement>& placements, const uint32_t* order,
                        AnimationClip* const* clips, size_t count, const SetCounts& counts,
                        std::vector<ValueSlot>& valueSlots, memory::RuntimeBaseAllocator& allocator)
{
    const uint32_t references = counts.references, constants = counts.constantValues;
    if (!AllocateArray(allocator, set.m_FloatCount, set.m_FloatBindings) ||
        !AllocateArray(allocator, set.m_EnumerationCount, set.m_IntBindings) ||
        !AllocateArray(allocator, references, set.m_ObjectReferenceBindings) ||
        !AllocateArray(allocator, set.m_TransformCount, set.m_TransformBindings) ||
        !AllocateArray(allocator, constants, set.m_ConstantValues))
        return false;
    uint32_t transforms = 0;
    for (uint32_t v = 0; v < set.m_ValueCount; ++v)
    {
        const AnimationSetValue& value = set.m_Values[v];
        const GenericBinding& binding = *found[order[v]].binding;
        if (IsTransformValue(value))
        {
            set.m_TransformBindings[transforms++] =
                AnimationSetTransformBinding{value.path, binding.attribute};
            if (value.constant)
            {
                const uint32_t n = TransformAttributeCurveCount(binding.attribute);
                std::copy(value.constantValues, value.constantValues + n,
                          set.m_ConstantValues + set.m_ConstantValueCount);
                set.m_ConstantValueCount += n;
            }
            continue;
        }
        switch (value.kind)
        {
            case kSetValueFloat:
                new (&set.m_FloatBindings[set.m_FloatBindingCount++]) GenericBinding(binding);
                break;
            case kSetValueInt:
                new (&set.m_IntBindings[set.m_IntBindingCount++]) GenericBinding(binding);
                break;
            case kSetValueObjectReference:
                new (&set.m_ObjectReferenceBindings[set.m_ObjectReferenceBindingCount++])
                    GenericBinding(binding);
                break;
            default:
                break;
        }
    }
    if (count == 0)
        return true;
    set.m_ClipSet = CreateControllerClipSet(uint32_t(count), allocator);
    if (set.m_ClipSet == nullptr || !FillClipSetValues(set, *set.m_ClipSet, allocator))
        return false;
    ControllerClipSet& clipSet = *set.m_ClipSet;
    clipSet.m_Words[kClipSetGravityWeightWord] = set.m_GravityWeightIndex;
    clipSet.m_Words[kClipSetFourWord] = set.m_ClipSetWord;
    clipSet.m_Words[kClipSetFlagsWord] = int32_t(set.m_Flags);
    for (size_t c = 0; c < count; ++c)
    {
        ControllerClipEntry& entry = clipSet.m_Clips[c];
        if (clips[c] == nullptr || clips[c]->GetMuscleClipPointer() == nullptr)
            continue;
        entry.m_Clip = clips[c]->GetMuscleClipPointer();
        entry.m_Word0 = set.m_ClipCurveCounts[c];
        // The clip's own word: how many objects its object-reference keys name.
        entry.m_Word1 = uint32_t(clips[c]->GetClipBindingConstant().pptrCurveMapping.size());
    }
    valueSlots.resize(set.m_ValueCount);
    for (uint32_t v = 0; v < set.m_ValueCount; ++v)
        valueSlots[order[v]] = ValueSlot{set.m_Values[v].valueIndex, set.m_Values[v].kind};
    return FillClipEntries(set, clipSet, placements, valueSlots.data(), allocator);
}
} // namespace

uint32_t AnimationSetValueType(AnimationSetValueKind kind)
{
    switch (kind)
    {
        case kSetValuePosition:
            return kPositionValueType;
        case kSetValueRotation:
            return kQuaternionValueType;
        case kSetValueScale:
            return kScaleValueType;
        case kSetValueObjectReference:
        case kSetValueInt:
            return kIntParameterType;
        default:
            return kFloatParameterType;
    }
}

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
    // Per clip: its compiled constant, its binding list and where its constant curves start.
    ScratchArray<const ClipMuscleConstant*> clipConstants(count);
    ScratchArray<const dynamic_array<GenericBinding>*> clipBindings(count);
    ScratchArray<int64_t> constantStarts(count);
    if (!clipConstants.IsValid() || !clipBindings.IsValid() || !constantStarts.IsValid())
    {
        ErrorString("Animation set: no memory for its bindings");
        return nullptr;
    }
    size_t total = 0;
    for (size_t c = 0; c < count; ++c)
    {
        if (clips[c] == nullptr || clips[c]->GetMuscleClipPointer() == nullptr)
            continue;
        clipConstants[c] = clips[c]->GetMuscleClipPointer();
        clipBindings[c] = &clips[c]->GetClipBindingConstant().genericBindings;
        const Clip* stores = clipConstants[c]->m_Clip.Get();
        constantStarts[c] =
            stores != nullptr ? int64_t(stores->m_StreamedClip.curveCount) + stores->m_DenseClip.m_CurveCount
                              : 0;
        total += clipBindings[c]->size();
    }
    ScratchLease lease;
    SetScratch& scratch = lease.Get();
    ValueMerger merger(scratch, total);
    // Each clip's curves up to its last binding that is animated whatever the later clips hold, and its
    // later bindings that are constant so far (their final state decides): the clip's range of them.
    struct ClipCurves
    {
        int64_t animatedEnd = 0;
        size_t firstCandidate = 0, endCandidate = 0;
    };
    ScratchArray<ClipCurves> clipCurves(count);
    std::vector<std::pair<uint32_t, int64_t>>& candidates = scratch.candidates;
    if (!clipCurves.IsValid())
    {
        ErrorString("Animation set: no memory for its bindings");
        return nullptr;
    }
    uint32_t flags = 0;
    for (size_t c = 0; c < count; ++c)
    {
        if (clipConstants[c] == nullptr)
            continue;
        const ClipMuscleConstant& clipConstant = *clipConstants[c];
        if (ClipHasMotionCurves(clipConstant) || ClipHasRootCurves(clipConstant))
            flags |= kAnimationSetRootMotion;
        ClipCurves& curveCount = clipCurves[c];
        curveCount.firstCandidate = candidates.size();
        int64_t index = 0;
        for (const GenericBinding& binding : *clipBindings[c])
        {
            const size_t at = merger.Find(binding);
            ValueState& state = merger.State(at);
            const uint32_t curves = BindingValueCount(binding);
            if (IsTransformBinding(binding) && curves <= 4 && index >= constantStarts[c])
            {
                FoundValue& merged = merger.Found()[at];
                MergeConstant(state, merged.constantForm, merged.value,
                              ConstantValuesOf(*clips[c], index, curves), curves,
                              ConstantForm(binding, curves));
            }
            else
                state = ValueState::kAnimated;
            if (index <= INT32_MAX)
            {
                AnimationSetClipValue entry;
                entry.index = static_cast<int32_t>(index);
                entry.euler = IsTransformBinding(binding) && binding.attribute == kBindTransformEuler ? 1 : 0;
                entry.rotationOrder = binding.customType;
                merger.Place(at, uint32_t(c), entry);
            }
            index += curves;
            if (state == ValueState::kAnimated)
            {
                curveCount.animatedEnd = index;
                candidates.resize(curveCount.firstCandidate);
            }
            else
                candidates.emplace_back(uint32_t(at), index);
        }
        curveCount.endCandidate = candidates.size();
    }

    const std::vector<FoundValue>& found = merger.Finish();
    std::vector<OrderKey>& keys = scratch.orderKeys;
    std::vector<uint32_t>& order = scratch.order;
    std::vector<uint32_t>& rank = scratch.rank;
    keys.resize(found.size());
    order.resize(found.size());
    rank.resize(found.size());
    for (size_t v = 0; v < keys.size(); ++v)
        keys[v] = OrderKeyOf(found[v].value, found[v].state == ValueState::kConstant, uint32_t(v));
    std::sort(keys.begin(), keys.end());
    // order[i]: the found value at place i of the set; rank[v]: the place of found value v.
    for (size_t v = 0; v < keys.size(); ++v)
    {
        order[v] = uint32_t(keys[v].words[2]);
        rank[order[v]] = uint32_t(v);
    }

    // The record, its arrays and its clip set's are one block, sized from the counts: a build makes one
    // heap block (not a few per clip) and a destroy frees one.
    size_t clipsWithArrays = 0;
    for (size_t c = 0; c < count; ++c)
        clipsWithArrays += clipConstants[c] != nullptr ? 1 : 0;
    const SetCounts counts =
        CountSetValues(found, order.data(), merger.Placements().size(), count, clipsWithArrays);
    const size_t blockBytes = counts.BlockBytes();
    void* block = allocator.Allocate(blockBytes, kSetBlockAlignment);
    if (block == nullptr)
    {
        ErrorString("Animation set: no memory for its bindings");
        return nullptr;
    }
    memory::InPlaceAllocator carve(block, blockBytes);
    auto fail = [&]() -> AnimationSetBindings*
    {
        ErrorString("Animation set: no memory for its bindings");
        allocator.Deallocate(block);
        return nullptr;
    };
    void* record = carve.Allocate(sizeof(AnimationSetBindings), alignof(AnimationSetBindings));
    if (record != block)
        return fail();
    auto* set = new (record) AnimationSetBindings();
    set->m_ClipCount = static_cast<uint32_t>(count);
    set->m_ValueCount = static_cast<uint32_t>(found.size());
    set->m_Flags = flags;
    if (count != 0)
    {
        if (!AllocateArray(carve, count, set->m_ClipCurveCounts))
            return fail();
        // A clip evaluates its curves up to its last animated value and past every humanoid curve.
        for (size_t c = 0; c < count; ++c)
        {
            int64_t needed = clipCurves[c].animatedEnd;
            if (clipConstants[c] != nullptr)
            {
                for (size_t k = clipCurves[c].firstCandidate; k < clipCurves[c].endCandidate; ++k)
                    if (found[candidates[k].first].state == ValueState::kAnimated)
                        needed = std::max(needed, candidates[k].second);
                for (int32_t humanoid : clipConstants[c]->m_IndexArray)
                    needed = std::max<int64_t>(needed, int64_t(humanoid) + 1);
            }
            set->m_ClipCurveCounts[c] = uint32_t(std::min<int64_t>(needed, UINT32_MAX));
        }
    }
    if (!found.empty())
    {
        const std::vector<Placement>& placements = merger.Placements();
        if (!AllocateArray(carve, found.size(), set->m_Values) ||
            !AllocateArray(carve, found.size() + 1, set->m_ClipPlaceStarts) ||
            !AllocateArray(carve, placements.size(), set->m_ClipPlaces))
            return fail();
        const uint32_t enumerations = counts.enumerations;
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
        // The places by value (counted, then dealt out); the merge met the clips in order, so each
        // value's places stay in clip order.
        uint32_t* starts = set->m_ClipPlaceStarts;
        std::fill_n(starts, found.size() + 1, 0u);
        for (const Placement& placement : placements)
            ++starts[rank[placement.value] + 1];
        for (size_t v = 0; v < found.size(); ++v)
            starts[v + 1] += starts[v];
        for (const Placement& placement : placements)
        {
            uint32_t& next = starts[rank[placement.value]];
            set->m_ClipPlaces[next++] = AnimationSetClipPlace{placement.clip, placement.entry};
        }
        // Dealing moved each start to the next value's: shift them back.
        for (size_t v = found.size(); v > 0; --v)
            starts[v] = starts[v - 1];
        starts[0] = 0;
        set->m_GravityWeightIndex = FindGravityWeight(set->m_Values, found.size());
    }
    if (!FillControllerForm(*set, found, merger.Placements(), order.data(), clips, count, counts,
                            scratch.valueSlots, carve))
        return fail();
    if (set->m_ClipIndexOverflow)
        WarningString(
            "Animation set: a clip holds more curves than its binding arrays can index; the values past "
            "them stay unbound there");
    return set;
}

AnimationSetBindings* CreateAnimationSetBindingsFromClipRefs(const dynamic_array<PPtr<AnimationClip>>& clips,
                                                             memory::RuntimeBaseAllocator& allocator)
{
    const size_t count = clips.size();
    dynamic_array<AnimationClip*> resolved{kMemTempAlloc};
    if (!resolved.resize(count, nullptr))
        return nullptr;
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
    // The record heads the one block that holds its arrays and its clip set's; nothing in it needs
    // destroying.
    static_assert(std::is_trivially_destructible_v<GenericBinding>);
    allocator.Deallocate(bindings);
}

} // namespace vovoraz
