/*
 * Implements lookup, insertion, colour conversion, hashing and flattening for shader property
 * sheets, plus the process-wide global sheet. A setter goes through FindOrAdd, which falls back to
 * AddProperty, and then writes the bytes at the returned index. AddProperty updates names,
 * descriptors and bounds together before it touches the find table, because table entries are
 * relative to the bounds. Setters do not refresh the hashes, so UpdateHash has to run before
 * GetHash or Flatten if these are to reflect the latest writes. Colour values are held in linear
 * space while rendering runs linear, and GetFloat and GetVector convert them back.
 */
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

#include <xxhash.h>

#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr uint32_t kSheetHashSeed = 0x8F37154Bu;
// The six bounds take 24 bytes and the two hashes 8, so an empty sheet flattens to 32 bytes.
constexpr size_t kFlattenedHeaderBytes = sizeof(int32_t) * (kShaderPropertyKindCount + 1);
constexpr size_t kFlattenedTrailerBytes = 8;

std::atomic<ShaderColorSpaceQuery> g_ColorSpaceQuery{nullptr};

// An unknown colour space (-1) counts as not linear, so nothing is converted until a query is
// installed.
bool IsLinear()
{
    return GetShaderActiveColorSpace() == 1;
}
} // namespace

void SetShaderColorSpaceQuery(ShaderColorSpaceQuery query)
{
    g_ColorSpaceQuery.store(query, std::memory_order_release);
}

int32_t GetShaderActiveColorSpace()
{
    const ShaderColorSpaceQuery query = g_ColorSpaceQuery.load(std::memory_order_acquire);
    return query != nullptr ? query() : -1;
}

float ShaderGammaToLinear(float v)
{
    // The sRGB curve: a straight segment near zero, which negative input also takes, then a power
    // segment. For example, 0.5 becomes about 0.214.
    if (v <= 0.04045f)
        return v / 12.92f;
    if (v < 1.0f)
        return std::pow((v + 0.055f) / 1.055f, 2.4f);
    if (v == 1.0f)
        return 1.0f;
    // Values above 1 lie outside the sRGB curve and use a plain 2.2 power, so 2 becomes about
    // 4.59.
    return std::pow(v, 2.2f);
}

float ShaderLinearToGamma(float v)
{
    // Negative input is clamped here but not in ShaderGammaToLinear, so a negative colour
    // component written in linear space reads back as 0.
    if (v <= 0.0f)
        return 0.0f;
    if (v <= 0.0031308f)
        return v * 12.92f;
    if (v < 1.0f)
        return 1.055f * std::pow(v, 0.41666669f) - 0.055f;
    if (v == 1.0f)
        return 1.0f;
    return std::pow(v, 0.45454547f);
}

ShaderPropertySheet::ShaderPropertySheet(MemLabelId label)
    : m_Label(label), m_Names(label), m_Descriptors(label), m_Values(label), m_FindTable(label)
{
}

// The member initialisers have already made a valid empty sheet with a count of 1, so assignment
// can fill it like any other.
ShaderPropertySheet::ShaderPropertySheet(const ShaderPropertySheet& source, MemLabelId label)
    : m_Label(label), m_Names(label), m_Descriptors(label), m_Values(label), m_FindTable(label)
{
    *this = source;
}

ShaderPropertySheet& ShaderPropertySheet::operator=(const ShaderPropertySheet& source)
{
    // Without this test, self-assignment would empty the arrays before they are copied from.
    if (this == &source)
        return *this;
    std::memcpy(m_Bounds, source.m_Bounds, sizeof(m_Bounds));
    // Reuses this sheet's storage; assign reserves when it is too small.
    m_Names.resize_uninitialized(0);
    m_Descriptors.resize_uninitialized(0);
    m_Values.resize_uninitialized(0);
    m_Names.assign(source.m_Names.begin(), source.m_Names.end());
    m_Descriptors.assign(source.m_Descriptors.begin(), source.m_Descriptors.end());
    m_Values.assign(source.m_Values.begin(), source.m_Values.end());
    m_Hash = source.m_Hash;
    m_LayoutHash = source.m_LayoutHash;
    m_Flag = source.m_Flag;
    // The version advances on this sheet's own count instead of taking the source's, so places
    // cached against the old contents are seen as stale.
    LayoutChanged();
    RebuildFindTable();
    return *this;
}

void ShaderPropertySheet::RebuildFindTable()
{
    const size_t count = m_Names.size();
    // Small sheets drop the table; a shift of 32 is the mark by which Find and AddToFindTable know
    // there is none.
    if (count <= kShaderPropertyFindTableMin)
    {
        m_FindTable.clear();
        m_FindMask = 0;
        m_FindShift = 32;
        return;
    }
    // Picks a power of two at least twice the count. With 17 properties 32 slots are too few for
    // 34, so the table gets 64. Staying at most half full guarantees an empty slot, which is what
    // ends the probe loops.
    uint32_t bits = 5;
    while ((size_t(1) << bits) < 2 * count)
        ++bits;
    m_FindTable.resize_uninitialized(size_t(1) << bits);
    // Zero means an empty slot, and the resize leaves the memory unset.
    std::memset(m_FindTable.data(), 0, m_FindTable.size() * sizeof(uint32_t));
    m_FindMask = (uint32_t(1) << bits) - 1;
    m_FindShift = 32 - bits;
    // Going in index order lets the first of several equal names take the slot, which matches what
    // a scan returns. The new size already suffices, so AddToFindTable does not call back into
    // this method.
    for (int k = 0; k < kShaderPropertyKindCount; ++k)
        for (int32_t i = m_Bounds[k]; i < m_Bounds[k + 1]; ++i)
            AddToFindTable(i, k);
}

// Call this only after the names and bounds include the new property, since both are read here.
void ShaderPropertySheet::AddToFindTable(int index, int kind)
{
    if (m_FindShift == 32)
    {
        // The 17th property crosses the threshold. The rebuild walks the arrays, so it enters this
        // property as well.
        if (m_Names.size() > kShaderPropertyFindTableMin)
            RebuildFindTable();
        return;
    }
    // Keeps the table at most half full: the 33rd property outgrows 64 slots and the rebuild makes
    // 128.
    if (2 * m_Names.size() > m_FindTable.size())
    {
        RebuildFindTable(); // holds the new property too: the arrays already do
        return;
    }
    const int32_t nameId = m_Names[size_t(index)];
    // The multiplicative hash mixes best in its top bits, so the shift keeps those. A taken slot
    // moves the probe on by one, wrapping at the end of the table.
    for (uint32_t slot = FindHash(nameId, kind) >> m_FindShift;; slot = (slot + 1) & m_FindMask)
    {
        const uint32_t entry = m_FindTable[slot];
        if (entry == 0)
        {
            // The position is relative to the kind, so an insertion into an earlier kind moves the
            // bounds but leaves this entry right. The third vector is stored as 3 << 3 | 1 = 25.
            // The added 1 keeps the first float, kind 0, from looking like an empty slot.
            m_FindTable[slot] = (uint32_t(index - m_Bounds[kind]) + 1) << 3 | uint32_t(kind);
            return;
        }
        // A name added again keeps its first place, as the scan would find it.
        if (int(entry & 7u) == kind && m_Names[size_t(m_Bounds[kind] + int(entry >> 3) - 1)] == nameId)
            return;
    }
}

uint64_t ShaderPropertySheet::AssignLayoutStamp() const
{
    // Starts at 1 because a stamp of 0 means none has been drawn. Relaxed order is enough, as only
    // the number itself is shared.
    static std::atomic<uint64_t> s_NextStamp{1};
    const uint64_t fresh = s_NextStamp.fetch_add(1, std::memory_order_relaxed);
    uint64_t expected = 0;
    // Another reader may have drawn one first: all of them answer the one that was stored.
    if (m_LayoutStamp.compare_exchange_strong(expected, fresh, std::memory_order_relaxed))
        return fresh;
    // A failed exchange has put the winner's stamp in expected; the number drawn here is simply
    // skipped.
    return expected;
}

// Returns null when memory runs out. The caller owns the first reference and gives it up with
// Release.
ShaderPropertySheet* ShaderPropertySheet::Create(MemLabelId label)
{
    void* memory = MALLOC_ALIGNED(label, sizeof(ShaderPropertySheet), alignof(ShaderPropertySheet));
    return memory != nullptr ? new (memory) ShaderPropertySheet(label) : nullptr;
}

void ShaderPropertySheet::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // The acquire-release order makes other threads' earlier writes visible before destruction.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Copied out first because the member is gone once the destructor has run, and the free still
    // needs the label.
    const MemLabelId label = m_Label;
    this->~ShaderPropertySheet();
    FREE_WITH_LABEL(label, this);
}

void ShaderPropertySheet::Clear(bool keepMemory)
{
    std::memset(m_Bounds, 0, sizeof(m_Bounds));
    // Storage is kept only when the sheet owns all three arrays. After Unflatten they are views
    // into the caller's block, which must not be reused as the sheet's own buffer.
    if (keepMemory && m_Names.owns_data() && m_Descriptors.owns_data() && m_Values.owns_data())
    {
        m_Names.resize_uninitialized(0);
        m_Descriptors.resize_uninitialized(0);
        m_Values.resize_uninitialized(0);
    }
    else
    {
        m_Names.clear();
        m_Descriptors.clear();
        m_Values.clear();
    }
    m_Hash = 0;
    m_LayoutHash = 0;
    LayoutChanged();
    if (keepMemory && m_FindTable.owns_data())
        m_FindTable.resize_uninitialized(0);
    else
        m_FindTable.clear();
    m_FindMask = 0;
    m_FindShift = 32;
}

// Covers names and descriptors only. Value bytes depend on kind and array size, so ReserveValues
// handles them separately.
void ShaderPropertySheet::Reserve(size_t count)
{
    m_Names.reserve(count);
    m_Descriptors.reserve(count);
}

void ShaderPropertySheet::ReserveValues(size_t bytes)
{
    m_Values.reserve(bytes < kShaderPropertyMaxValueBytes ? bytes : kShaderPropertyMaxValueBytes);
}

void ShaderPropertySheet::UpdateHash()
{
    // An empty sheet hashes to 0, the same result Clear leaves.
    if (m_Names.empty())
    {
        m_Hash = m_LayoutHash = 0;
        return;
    }
    // Each hash seeds the next. The layout hash covers names and descriptors, so changing only a
    // value alters m_Hash and leaves m_LayoutHash as it was.
    uint32_t h = XXH32(m_Names.data(), m_Names.size() * 4, kSheetHashSeed);
    h = XXH32(m_Descriptors.data(), m_Descriptors.size() * 4, h);
    m_LayoutHash = h;
    m_Hash = XXH32(m_Values.data(), m_Values.size(), h);
}

// For example, one float and one vector need 24 + 8 + 4 * (2 + 2) + 20 = 68 bytes.
size_t ShaderPropertySheet::FlattenedSize() const
{
    return kFlattenedHeaderBytes + kFlattenedTrailerBytes + 4 * (m_Names.size() + m_Descriptors.size()) +
           m_Values.size();
}

// The order is bounds, names, descriptors, values, hashes. Unflatten finds each part by position,
// so the two methods must change together.
void ShaderPropertySheet::Flatten(uint8_t* out) const
{
    std::memcpy(out, m_Bounds, kFlattenedHeaderBytes);
    out += kFlattenedHeaderBytes;
    std::memcpy(out, m_Names.data(), m_Names.size() * 4);
    out += m_Names.size() * 4;
    std::memcpy(out, m_Descriptors.data(), m_Descriptors.size() * 4);
    out += m_Descriptors.size() * 4;
    if (!m_Values.empty())
        std::memcpy(out, m_Values.data(), m_Values.size());
    out += m_Values.size();
    // The hashes are written as the last UpdateHash or assignment left them; nothing is recomputed
    // here.
    std::memcpy(out, &m_Hash, 4);
    std::memcpy(out + 4, &m_LayoutHash, 4);
}

bool ShaderPropertySheet::Unflatten(const uint8_t* block, size_t size)
{
    // Clearing first means each failure return below leaves an empty sheet.
    Clear(false);
    LayoutChanged();
    // Names and descriptors are used in place as 32-bit arrays, hence the alignment test.
    if (block == nullptr || size < kFlattenedHeaderBytes + kFlattenedTrailerBytes ||
        reinterpret_cast<uintptr_t>(block) % 4 != 0)
    {
        ErrorString("ShaderPropertySheet: the flattened block is too small or misaligned");
        return false;
    }
    int32_t bounds[kShaderPropertyKindCount + 1];
    std::memcpy(bounds, block, sizeof(bounds));
    const size_t room = size - kFlattenedHeaderBytes - kFlattenedTrailerBytes;
    // Bounds must start at 0 and never decrease, otherwise the kind ranges would overlap or run
    // backwards.
    bool valid = bounds[0] == 0;
    for (int k = 0; k < kShaderPropertyKindCount && valid; ++k)
        valid = bounds[k + 1] >= bounds[k];
    const size_t count = valid ? size_t(uint32_t(bounds[kShaderPropertyKindCount])) : 0;
    // Each property takes 8 bytes, a name and a descriptor. Dividing the room instead of
    // multiplying the count avoids overflow on a huge count.
    if (!valid || count > room / 8)
    {
        ErrorString("ShaderPropertySheet: the flattened block's bounds do not fit its size");
        return false;
    }
    // The length of the values is not stored; it is whatever remains. A 68-byte block with two
    // properties has 36 bytes of room, 16 of them for names and descriptors and 20 for values.
    const size_t valueBytes = room - count * 8;
    // Every descriptor must address bytes inside the value run.
    const uint8_t* descriptors = block + kFlattenedHeaderBytes + count * 4;
    for (int k = 0; k < kShaderPropertyKindCount; ++k)
    {
        for (int32_t i = bounds[k]; i < bounds[k + 1]; ++i)
        {
            uint32_t d;
            std::memcpy(&d, descriptors + size_t(i) * 4, 4);
            // Summed in 64 bits so that a large offset and array size cannot wrap past the
            // comparison.
            const uint64_t end = uint64_t(d & kShaderPropertyOffsetMask) +
                                 uint64_t(ArraySizeOf(d)) * kShaderPropertyElementSize[k];
            if (end > valueBytes)
            {
                ErrorString("ShaderPropertySheet: a flattened property lies past the values");
                return false;
            }
        }
    }
    uint8_t* base = const_cast<uint8_t*>(block);
    int32_t* names = reinterpret_cast<int32_t*>(base + kFlattenedHeaderBytes);
    uint32_t* descs = reinterpret_cast<uint32_t*>(base + kFlattenedHeaderBytes + count * 4);
    uint8_t* values = base + kFlattenedHeaderBytes + count * 8;
    m_Names.assign_external(names, names + count);
    m_Descriptors.assign_external(descs, descs + count);
    m_Values.assign_external(values, values + valueBytes);
    std::memcpy(m_Bounds, bounds, sizeof(bounds));
    LayoutChanged();
    // Needs the names and bounds set above, as it reads both.
    RebuildFindTable();
    // The hashes are taken from the block as they stand, not recomputed from its contents.
    std::memcpy(&m_Hash, values + valueBytes, 4);
    std::memcpy(&m_LayoutHash, values + valueBytes + 4, 4);
    return true;
}

int ShaderPropertySheet::AddProperty(int32_t nameId, ShaderPropertyKind kind, int arraySize)
{
    const int k = int(kind);
    if (k < 0 || k >= kShaderPropertyKindCount)
    {
        ErrorStringMsg("ShaderPropertySheet: property kind %d does not exist", k);
        return -1;
    }
    // The size is brought into 1 to 1023, the range the descriptor's 10 bits are used for; a
    // longer request is cut, not refused.
    if (arraySize < 1)
        arraySize = 1;
    if (arraySize > kShaderPropertyMaxArraySize)
        arraySize = kShaderPropertyMaxArraySize;
    const size_t bytes = size_t(kShaderPropertyElementSize[k]) * size_t(arraySize);
    const size_t offset = m_Values.size();
    // Offsets have 20 bits. Sixteen matrix arrays of 1023 elements take 1,047,552 bytes and fit; a
    // seventeenth is refused before anything is changed.
    if (offset + bytes > kShaderPropertyMaxValueBytes)
    {
        ErrorStringMsg("ShaderPropertySheet: property '%s' does not fit: the values would pass %zu bytes",
                       FastPropertyNameGetName(FastPropertyName{nameId}), kShaderPropertyMaxValueBytes);
        return -1;
    }
    // The end of the kind's range, which keeps insertion order within the kind. Properties of
    // later kinds move up by one, so indices held for them go stale while their byte offsets stay
    // valid.
    const int index = m_Bounds[k + 1];
    // A float array of 3 at offset 16 packs to 0x00300010.
    const uint32_t descriptor = uint32_t(offset) | (uint32_t(arraySize) << kShaderPropertyArraySizeShift);
    // Memory for the values is secured before the arrays change, so the resize further down has
    // its room and no half-added property remains.
    if (m_Values.capacity() < offset + bytes && !m_Values.reserve(offset + bytes))
        return -1;
    if (m_Names.insert(m_Names.begin() + index, nameId) == nullptr)
        return -1;
    if (m_Descriptors.insert(m_Descriptors.begin() + index, descriptor) == nullptr)
    {
        // Takes the name back out so that names and descriptors stay parallel.
        m_Names.erase(m_Names.begin() + index);
        return -1;
    }
    // The new bytes are left unset; the caller must write them before the property is read or
    // hashed.
    m_Values.resize_uninitialized(offset + bytes);
    // Adding a vector, kind 1, raises m_Bounds[2] to m_Bounds[5]; the start of its own range
    // stays.
    for (int t = k + 1; t <= kShaderPropertyKindCount; ++t)
        ++m_Bounds[t];
    LayoutChanged();
    AddToFindTable(index, k);
    return index;
}

// The array size matters only when the property is added. One that is found keeps the size it was
// created with.
int ShaderPropertySheet::FindOrAdd(int32_t nameId, ShaderPropertyKind kind, int arraySize, uint32_t flags)
{
    if ((flags & kShaderPropertyAlwaysAdd) == 0)
    {
        const int found = Find(nameId, kind);
        if (found >= 0)
            return found;
    }
    return AddProperty(nameId, kind, arraySize);
}

// Looks across all kinds, so it scans the names: the find table can only answer for a given kind.
bool ShaderPropertySheet::HasProperty(int32_t nameId) const
{
    for (int32_t id : m_Names)
    {
        if (id == nameId)
            return true;
    }
    return false;
}

// Returns the value as stored, after any conversion; when the property cannot be added, the input
// comes back unchanged.
float ShaderPropertySheet::SetFloat(int32_t nameId, float value, uint32_t flags)
{
    const int index = FindOrAdd(nameId, ShaderPropertyKind::Float, 1, flags);
    if (index < 0)
        return value;
    // The bit stays with the property, so later writes without the flag are converted too.
    if ((flags & kShaderPropertyGammaColor) != 0)
        SetDescriptorBits(index, kShaderPropertyColorBit);
    if ((m_Descriptors[size_t(index)] & kShaderPropertyColorBit) != 0 && IsLinear())
        value = ShaderGammaToLinear(value);
    std::memcpy(ValueAt(index), &value, 4);
    return value;
}

void ShaderPropertySheet::SetVector(int32_t nameId, const float vector[4], uint32_t flags)
{
    const int index = FindOrAdd(nameId, ShaderPropertyKind::Vector, 1, flags);
    if (index < 0)
        return;
    if ((flags & kShaderPropertyGammaColor) != 0)
        SetDescriptorBits(index, kShaderPropertyColorBit);
    float v[4] = {vector[0], vector[1], vector[2], vector[3]};
    if ((m_Descriptors[size_t(index)] & kShaderPropertyColorBit) != 0 && IsLinear())
    {
        // Alpha is not a colour channel and keeps its value.
        for (int c = 0; c < 3; ++c)
            v[c] = ShaderGammaToLinear(v[c]);
    }
    std::memcpy(ValueAt(index), v, 16);
}

void ShaderPropertySheet::SetVectorComponent(int32_t nameId, int component, float value,
                                             const float defaultVector[4], uint32_t flags)
{
    if (component < 0 || component > 3)
    {
        ErrorStringMsg("ShaderPropertySheet: vector component %d does not exist", component);
        return;
    }
    const bool linear = IsLinear();
    float v[4];
    // Looked up before FindOrAdd because a newly added vector holds unset bytes, so the other
    // components must come from the stored value or the default.
    const int existing = Find(nameId, ShaderPropertyKind::Vector);
    // These components are already in stored form and must not be converted again. In linear
    // space, setting component 0 of a stored colour (0.2, 0.2, 0.2, 1) to 0.5 gives (0.214, 0.2,
    // 0.2, 1).
    if (existing >= 0)
        std::memcpy(v, ValueAt(existing), 16);
    else
    {
        std::memcpy(v, defaultVector, 16);
        if ((flags & kShaderPropertyGammaColor) != 0 && component != 3 && linear)
        {
            for (int c = 0; c < 3; ++c)
                v[c] = ShaderGammaToLinear(v[c]);
        }
    }
    const int index = FindOrAdd(nameId, ShaderPropertyKind::Vector, 1, flags);
    if (index < 0)
        return;
    if ((flags & kShaderPropertyGammaColor) != 0)
        SetDescriptorBits(index, kShaderPropertyColorBit);
    if (component != 3 && (m_Descriptors[size_t(index)] & kShaderPropertyColorBit) != 0 && linear)
        value = ShaderGammaToLinear(value);
    v[component] = value;
    std::memcpy(ValueAt(index), v, 16);
}

void ShaderPropertySheet::SetMatrix(int32_t nameId, const float matrix[16], uint32_t flags)
{
    const int index = FindOrAdd(nameId, ShaderPropertyKind::Matrix, 1, flags);
    if (index >= 0)
        std::memcpy(ValueAt(index), matrix, 64);
}

void ShaderPropertySheet::SetBuffer(int32_t nameId, intptr_t handle, uint32_t flags)
{
    const int index = FindOrAdd(nameId, ShaderPropertyKind::Buffer, 1, flags);
    // Copied bytewise because the offset may not suit a pointer: a buffer added after a single
    // float lies at offset 4.
    if (index >= 0)
        std::memcpy(ValueAt(index), &handle, sizeof(handle));
}

// Copies elements as given, without colour conversion, and returns the property's index or -1.
int ShaderPropertySheet::SetArray(int32_t nameId, ShaderPropertyKind kind, const void* data, int count)
{
    if (count <= 0)
        return -1;
    if (count > kShaderPropertyMaxArraySize)
    {
        WarningStringMsg("Property (%s) exceeds maximum allowed array size (%d). Cap to (%d).",
                         FastPropertyNameGetName(FastPropertyName{nameId}), count,
                         kShaderPropertyMaxArraySize);
        count = kShaderPropertyMaxArraySize;
    }
    const int index = FindOrAdd(nameId, kind, count, 0);
    if (index < 0)
        return -1;
    // The first write fixes the size. Setting 10 elements on an array of 8 stores 8; setting 5
    // leaves the last 3 as they were.
    const int stored = ArraySizeOf(m_Descriptors[size_t(index)]);
    if (stored < count)
    {
        WarningStringMsg("Property (%s) exceeds previous array size (%d vs %d). Cap to previous size.",
                         FastPropertyNameGetName(FastPropertyName{nameId}), count, stored);
        count = stored;
    }
    // Indexing by kind is valid here because an unknown kind has already come back from FindOrAdd
    // as -1.
    const size_t bytes = size_t(kShaderPropertyElementSize[int(kind)]) * size_t(count);
    if (data != nullptr)
        std::memcpy(ValueAt(index), data, bytes);
    else
        std::memset(ValueAt(index), 0, bytes);
    return index;
}

// The index must come from a successful Find for a float; it is not checked. An array yields its
// first element.
float ShaderPropertySheet::GetFloat(int index) const
{
    float value;
    std::memcpy(&value, ValueAt(index), 4);
    if ((m_Descriptors[size_t(index)] & kShaderPropertyColorBit) != 0 && IsLinear())
        value = ShaderLinearToGamma(value);
    return value;
}

void ShaderPropertySheet::GetVector(int index, float out[4]) const
{
    std::memcpy(out, ValueAt(index), 16);
    if ((m_Descriptors[size_t(index)] & kShaderPropertyColorBit) != 0 && IsLinear())
    {
        for (int c = 0; c < 3; ++c)
            out[c] = ShaderLinearToGamma(out[c]);
    }
}

void ShaderPropertySheet::CopyVectorProperty(const ShaderPropertySheet& source, int sourceIndex)
{
    const int32_t nameId = source.m_Names[size_t(sourceIndex)];
    float v[4];
    std::memcpy(v, source.ValueAt(sourceIndex), 16);
    // Stored bytes are copied as they are: the source converted them already.
    const int index = FindOrAdd(nameId, ShaderPropertyKind::Vector, 1, 0);
    if (index < 0)
        return;
    std::memcpy(ValueAt(index), v, 16);
    // Carrying the colour bit over lets GetVector convert the copied bytes back. Bits are only
    // added, so a destination that was already a colour stays one.
    SetDescriptorBits(index, source.m_Descriptors[size_t(sourceIndex)] &
                                 (kShaderPropertyColorBit | kShaderPropertyCompanionBit));
}

// The pointer leads into the value buffer, so do not hold it across an addition or a clear, either
// of which can move or free the storage.
const ShaderPropertyTexture* ShaderPropertySheet::GetTexture(int32_t nameId) const
{
    const int index = Find(nameId, ShaderPropertyKind::Texture);
    return index >= 0 ? reinterpret_cast<const ShaderPropertyTexture*>(ValueAt(index)) : nullptr;
}

bool ShaderPropertySheet::GetBuffer(int32_t nameId, intptr_t* outHandle) const
{
    const int index = Find(nameId, ShaderPropertyKind::Buffer);
    if (index < 0)
        return false;
    // A null outHandle makes this a plain presence test. When the buffer is absent, the caller's
    // variable is left untouched.
    if (outHandle != nullptr)
        std::memcpy(outHandle, ValueAt(index), sizeof(intptr_t));
    return true;
}

void ShaderPropertySheet::GetPropertyAt(size_t index, int32_t* outNameId, ShaderPropertyKind* outKind,
                                        int* outCount) const
{
    int kind = 0;
    // Comparing with each range's end steps over empty kinds. With bounds 0, 2, 2, 3, 3, 3, index
    // 2 passes floats and the empty vector range and lands on matrices.
    while (kind + 1 < kShaderPropertyKindCount && int32_t(index) >= m_Bounds[kind + 1])
        ++kind;
    *outNameId = m_Names[index];
    *outKind = ShaderPropertyKind(kind);
    *outCount = ArraySizeOf(m_Descriptors[index]);
}

// --- global state

GlobalShaderState& GlobalShaderState::operator=(const GlobalShaderState& source)
{
    if (this != &source)
    {
        std::memcpy(header, source.header, sizeof(header));
        // Uses the sheet's own assignment, so this state's sheet keeps its label and reference
        // count.
        properties = source.properties;
        trailing = source.trailing;
    }
    return *this;
}

namespace
{
std::atomic<GlobalShaderState*> g_GlobalState{nullptr};
} // namespace

bool GlobalShaderStateCreate()
{
    // A repeated call keeps the existing state. The test and the store below are separate steps,
    // so creation belongs to one thread.
    if (g_GlobalState.load(std::memory_order_acquire) != nullptr)
        return true;
    GlobalShaderState* state = NEW_WITH_LABEL(GlobalShaderState, kMemShader)();
    if (state == nullptr)
    {
        ErrorString("GlobalShaderStateCreate: out of memory");
        return false;
    }
    // Published after construction, so a thread that loads the pointer with acquire sees a
    // complete state.
    g_GlobalState.store(state, std::memory_order_release);
    return true;
}

void GlobalShaderStateDestroy()
{
    // The exchange hands the pointer to one caller, so a second call finds null and deletes
    // nothing. References from GetGlobalShaderProperties into the old state are dead afterwards.
    GlobalShaderState* state = g_GlobalState.exchange(nullptr, std::memory_order_acq_rel);
    if (state != nullptr)
        DeleteWithLabel(state, kMemShader);
}

GlobalShaderState* GetGlobalShaderState()
{
    return g_GlobalState.load(std::memory_order_acquire);
}

ShaderPropertySheet& GetGlobalShaderProperties()
{
    if (GlobalShaderState* state = GetGlobalShaderState())
        return state->properties;
    // Made on first use and kept until process exit. Values written here are not carried into a
    // state created later.
    static ShaderPropertySheet sheet;
    return sheet;
}

void SetGlobalShaderTexture(int32_t nameId, int32_t textureID, int32_t dimension)
{
    GetGlobalShaderProperties().SetTextureRaw(nameId, textureID, dimension);
}

void ClearGlobalShaderProperties()
{
    // Releases the storage too, so pointers obtained from the global sheet's GetTexture no longer
    // hold.
    GetGlobalShaderProperties().Clear(false);
}
