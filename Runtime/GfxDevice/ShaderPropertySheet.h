#pragma once
// ShaderPropertySheet: the store of named shader property values a material, a property block, a
// renderer or the global state keeps: floats, vectors (colours too), 4x4 matrices, textures and
// buffers, each optionally an array, addressed by FastPropertyName ID (never by string).
//
// Layout: properties are grouped by kind in two parallel arrays (name IDs and descriptors); the
// kind ranges follow each other in kind order (m_Bounds[k] .. m_Bounds[k + 1]); values live in one
// byte buffer that only grows. A descriptor packs the value's byte offset (20 bits), its array size
// (10 bits), the colour bit (given in gamma space, converted to linear on write when rendering runs
// in linear space) and the companion bit (a texture's _ST, _TexelSize or _HDR vector). Look-ups scan
// one kind's range (or probe the find table of a large sheet); offsets are absolute, so inserting a
// property of another kind moves no value.
// The value buffer is limited to 1 MiB (20-bit offsets): an addition past it is refused with a
// logged error and stores nothing.
//
// The whole sheet hashes (UpdateHash) and flattens into one block for the threaded device, which
// never shares a live sheet. A sheet is reference counted (atomic count, 1 after construction); its
// contents are written by one thread at a time, like the material that owns it.
//
// Differences from a hash map: no per-property allocation, insertion order kept within a kind, and a
// name is at most once per kind unless added with kShaderPropertyAlwaysAdd. Small sheets are scanned;
// past kShaderPropertyFindTableMin properties the sheet also keeps a find table (open addressing on
// name and kind, kept up by every addition, dropped by a clear, remade by a copy), so a look-up in a
// large sheet costs a probe instead of a scan. The table is written only by the sheet's writers.

#include <atomic>
#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Utilities/DynamicArray.h"

class Texture;
class RenderTexture;
struct TextureBindingInfo;

enum class ShaderPropertyKind : uint8_t
{
    Float = 0,
    Vector = 1,
    Matrix = 2,
    Texture = 3,
    Buffer = 4,
};
inline constexpr int kShaderPropertyKindCount = 5;

// 32-bit lanes per element of the value kinds (textures and buffers are not lanes).
inline constexpr int kShaderPropertyLanes[] = {1, 4, 16, 0, 0};
// Bytes per element. A buffer handle takes a pointer's width on this platform.
inline constexpr uint32_t kShaderPropertyElementSize[] = {4, 16, 64, 36, uint32_t(sizeof(intptr_t))};

inline constexpr uint32_t kShaderPropertyOffsetMask = 0xFFFFFu;
inline constexpr uint32_t kShaderPropertyArraySizeShift = 20;
inline constexpr uint32_t kShaderPropertyArraySizeMask = 0x3FFu;
inline constexpr uint32_t kShaderPropertyColorBit = 1u << 30;
inline constexpr uint32_t kShaderPropertyCompanionBit = 1u << 31;
inline constexpr int kShaderPropertyMaxArraySize = 1023;
inline constexpr size_t kShaderPropertyMaxValueBytes = size_t(1) << 20;
// Sheets with more properties than this keep a find table beside their arrays.
inline constexpr size_t kShaderPropertyFindTableMin = 16;
// A layout version no sheet ever has (GetLayoutVersion).
inline constexpr uint32_t kShaderPropertyNoLayoutVersion = 0;

// Setter flags.
enum ShaderPropertyFlags : uint32_t
{
    kShaderPropertyNoFlags = 0,
    kShaderPropertyGammaColor = 1, // the value is a colour given in gamma space
    kShaderPropertyAlwaysAdd = 2,  // add without searching first
};

// The 36-byte value of a texture property.
struct ShaderPropertyTexture
{
    int32_t textureID = 0;
    int32_t dimension = 0;         // of the assigned texture; 0 none
    int32_t propertyDimension = 1; // accepted by the property; 1 any
    int32_t extraBinding = 0;
    int32_t bindingFlag = 0; // 1 when the bound surface is multisampled
    int32_t defaultTextureName = -1;
    // Companion vector indices counted from the first vector (m_Bounds[1]); -1 until first needed.
    int32_t scaleOffsetIndex = -1;
    int32_t texelSizeIndex = -1;
    int32_t hdrIndex = -1;
};
static_assert(sizeof(ShaderPropertyTexture) == 36);

// The key texture setters take: the texture property's ID and its companions' IDs; a companion of -1
// is derived from the property's name and the suffix when first needed.
struct TexturePropertyName
{
    int32_t name = -1;
    int32_t scaleOffsetName = -1;
    int32_t texelSizeName = -1;
    int32_t hdrName = -1;
};

// The shader's declaration of a texture property, for a property added from it.
struct ShaderDefaultTextureInfo
{
    int32_t dimension = 1;
    const char* defaultName = nullptr;
};

// The binding a texture setter may be handed instead of a texture.
struct ShaderTextureBinding
{
    int32_t textureID = 0;
    int32_t dimension = 0;
    int32_t extraBinding = 0;
    uint8_t flag = 0;
    float texelSize[4] = {1, 1, 1, 1};
    float hdr[4] = {1, 1, 0, 0};
};

// The colour space rendering runs in: 1 linear, 0 gamma, -1 unknown (nothing converted). The engine
// installs the player settings' query when it starts; without one the answer is -1.
using ShaderColorSpaceQuery = int32_t (*)();
void SetShaderColorSpaceQuery(ShaderColorSpaceQuery query);
int32_t GetShaderActiveColorSpace();
float ShaderGammaToLinear(float value);
float ShaderLinearToGamma(float value);

class ShaderPropertySheet
{
public:
    explicit ShaderPropertySheet(MemLabelId label = kMemShader);
    ShaderPropertySheet(const ShaderPropertySheet& source, MemLabelId label);
    ShaderPropertySheet(const ShaderPropertySheet& source) : ShaderPropertySheet(source, source.m_Label) {}
    // Copies bounds, arrays (reusing capacity), hashes and flag; label and count stay.
    ShaderPropertySheet& operator=(const ShaderPropertySheet& source);
    virtual ~ShaderPropertySheet() = default;

    virtual void OnChanged() {}
    // Whether the sheet carries per-draw properties beside its own (DynamicPropertySheet).
    virtual bool HasDynamicProperties() const { return false; }

    // Reference count: a sheet made with new under m_Label is destroyed by its last Release.
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }
    MemLabelId GetLabel() const { return m_Label; }
    static ShaderPropertySheet* Create(MemLabelId label);

    // --- bulk
    // keepMemory keeps the three arrays' storage; both hashes become 0.
    void Clear(bool keepMemory = false);
    void Reserve(size_t count);
    void ReserveValues(size_t bytes);
    void UpdateHash();
    uint32_t GetHash() const { return m_Hash; }
    uint32_t GetLayoutHash() const { return m_LayoutHash; }
    size_t FlattenedSize() const;
    // Writes FlattenedSize() bytes.
    void Flatten(uint8_t* out) const;
    // Makes the arrays views into block (which must outlive the sheet's use of it; the first change
    // copies). False, with an error logged and the sheet left empty, when block is not a flattened
    // sheet of size bytes.
    bool Unflatten(const uint8_t* block, size_t size);

    // --- look-up and insertion (index = position in names and descriptors)
    int Find(int32_t nameId, ShaderPropertyKind kind) const;
    // -1, with an error logged, when the value buffer would pass 1 MiB or an array is too long.
    int AddProperty(int32_t nameId, ShaderPropertyKind kind, int arraySize);
    int FindOrAdd(int32_t nameId, ShaderPropertyKind kind, int arraySize, uint32_t flags);
    bool HasProperty(int32_t nameId) const;

    // --- setters (they add the property when missing)
    float SetFloat(int32_t nameId, float value, uint32_t flags = 0);
    void SetVector(int32_t nameId, const float vector[4], uint32_t flags = 0);
    void SetVector(int32_t nameId, float x, float y, float z, float w)
    {
        const float v[4] = {x, y, z, w};
        SetVector(nameId, v, 0);
    }
    void SetVectorComponent(int32_t nameId, int component, float value, const float defaultVector[4],
                            uint32_t flags = 0);
    void SetMatrix(int32_t nameId, const float matrix[16], uint32_t flags = 0);
    void SetBuffer(int32_t nameId, intptr_t handle, uint32_t flags = 0);
    // Count 0 does nothing (-1); count above 1023 is capped with a warning; a count above the stored
    // array size is capped to it with a warning. Null data writes zeros.
    int SetArray(int32_t nameId, ShaderPropertyKind kind, const void* data, int count);
    void SetFloats(int32_t nameId, const float* values, int count)
    {
        SetArray(nameId, ShaderPropertyKind::Float, values, count);
    }
    void SetVectors(int32_t nameId, const float (*values)[4], int count)
    {
        SetArray(nameId, ShaderPropertyKind::Vector, values, count);
    }
    void SetMatrices(int32_t nameId, const float (*values)[16], int count)
    {
        SetArray(nameId, ShaderPropertyKind::Matrix, values, count);
    }

    // --- getters by index; colour values converted back to gamma when rendering runs linear
    float GetFloat(int index) const;
    void GetVector(int index, float out[4]) const;
    void CopyVectorProperty(const ShaderPropertySheet& source, int sourceIndex);

    // --- texture properties
    // The setters that take Texture or RenderTexture objects read them where the textures live
    // (Runtime/Shaders/ShaderPropertySheetTextureObjects.cpp); the device sets textures by ID.
    // Byte offset of the key's texture record; added (with companions) when missing; -1 when it cannot
    // be added.
    int GetOrAddTexture(const TexturePropertyName& key);
    int AddTexture(const TexturePropertyName& key, const ShaderDefaultTextureInfo* defaultInfo);
    // Material setter (mode 1).
    void SetTexture(const TexturePropertyName& key, const Texture* texture);
    // Property block setter: no companion is made until one is written.
    void SetTextureObject(int32_t nameId, const Texture* texture);
    // The device's setter (mode 0: the unscaled ID and data size).
    void SetTextureWithID(const TexturePropertyName& key, const Texture* texture, int32_t textureId);
    void SetDepthTexture(const TexturePropertyName& key, const RenderTexture* renderTexture);
    void SetTextureBinding(const TexturePropertyName& key, const ShaderTextureBinding& binding);
    void SetTextureByID(const TexturePropertyName& key, int32_t textureId, int width, int height,
                        float texelWidth, float texelHeight);
    // Plain ID as key; companions untouched.
    void SetTextureRaw(int32_t nameId, int32_t textureId, int32_t dimension, int32_t extraBinding = 0);
    void SetTexture(int32_t nameId, int32_t textureId, int32_t dimension)
    {
        SetTextureRaw(nameId, textureId, dimension);
    }
    void SetTextureRecord(int32_t nameId, const ShaderPropertyTexture& record);
    void SetTextureAndScaleOffset(const TexturePropertyName& key, const Texture* texture,
                                  const float scale[2], const float offset[2], bool deviceMode = false);
    void SetTextureScaleOffset(const TexturePropertyName& key, const float scale[2], const float offset[2]);
    void SetScaleOffsetComponent(const TexturePropertyName& key, int component, float value);
    void SetScaleOffsetCompanion(int recordOffset, const TexturePropertyName& key, const float vector[4]);
    void SetTexelSizeCompanion(int recordOffset, const TexturePropertyName& key, const float vector[4]);
    void SetHDRCompanion(int recordOffset, const TexturePropertyName& key, const float vector[4]);
    void ClearTextureReferences(int32_t textureId);
    void CopyTextureProperty(int32_t nameId, const ShaderPropertySheet& source);

    // --- read access for the device core
    // First lane of a value property, its element count and its lane offset; null when absent.
    const uint32_t* GetValue(int32_t nameId, ShaderPropertyKind kind, int* outCount, int* outOffset) const;
    const ShaderPropertyTexture* GetTexture(int32_t nameId) const;
    bool GetBuffer(int32_t nameId, intptr_t* outHandle) const;
    size_t GetPropertyCount() const { return m_Names.size(); }
    // Name, kind and element count of the property at index (below GetPropertyCount), kinds in order.
    void GetPropertyAt(size_t index, int32_t* outNameId, ShaderPropertyKind* outKind, int* outCount) const;

    int32_t GetBound(int kind) const { return m_Bounds[kind]; }
    const dynamic_array<int32_t>& GetNames() const { return m_Names; }
    const dynamic_array<uint32_t>& GetDescriptors() const { return m_Descriptors; }
    const dynamic_array<uint8_t, 16>& GetValues() const { return m_Values; }
    uint8_t* ValueAt(int index)
    {
        return m_Values.data() + (m_Descriptors[size_t(index)] & kShaderPropertyOffsetMask);
    }
    const uint8_t* ValueAt(int index) const
    {
        return m_Values.data() + (m_Descriptors[size_t(index)] & kShaderPropertyOffsetMask);
    }
    // The value bytes at a byte offset a descriptor gave (valid while the layout version stays).
    uint8_t* ValueAtOffset(uint32_t offset) { return m_Values.data() + offset; }
    static int ArraySizeOf(uint32_t descriptor)
    {
        return int((descriptor >> kShaderPropertyArraySizeShift) & kShaderPropertyArraySizeMask);
    }
    uint8_t GetFlag() const { return m_Flag; }
    // Changes whenever a property is added, the sheet is cleared, copied into or unflattened, or a
    // descriptor's bits change: an index of name to place made at one version holds while the
    // version stays. Never kShaderPropertyNoLayoutVersion.
    uint32_t GetLayoutVersion() const { return m_LayoutVersion; }
    // A number no other layout of any sheet of the process had (never 0): it changes whenever the
    // layout version does, so what was resolved against one sheet's layout can be keyed by it
    // alone. Drawn from a process counter on the first call after a change; readers on several
    // threads agree on it.
    uint64_t GetLayoutStamp() const
    {
        const uint64_t stamp = m_LayoutStamp.load(std::memory_order_relaxed);
        return stamp != 0 ? stamp : AssignLayoutStamp();
    }

protected:
    // Grows the value buffer by bytes (geometrically, so a run of appends reallocates rarely) and
    // returns the new bytes' offset; -1, with an error logged, past the 1 MiB limit or without memory.
    int32_t AppendValueBytes(size_t bytes);
    // Room for bytes more values without reallocating.
    bool ReserveMoreValueBytes(size_t bytes);

private:
    enum class TextureMode
    {
        Device = 0,
        Material = 1,
    };
    enum class Companion
    {
        ScaleOffset = 0,
        TexelSize = 1,
        HDR = 2,
    };
    ShaderPropertyTexture* RecordAt(int offset)
    {
        return reinterpret_cast<ShaderPropertyTexture*>(m_Values.data() + offset);
    }
    int FindTextureOffset(int32_t nameId) const;
    int AddTextureDefaults(int32_t nameId);
    void WriteCompanion(int recordOffset, const TexturePropertyName& key, Companion which,
                        const float vector[4]);
    void SetTextureFromTexture(int recordOffset, const TexturePropertyName& key, const Texture* texture,
                               TextureMode mode, int32_t textureIdOverride);
    void SetNoTexture(int recordOffset, const TexturePropertyName& key);
    void StoreTextureSlot(int recordOffset, int32_t nameId, int32_t textureId, int32_t dimension,
                          int32_t extra, int32_t flag);
    void GetScaleOffset(int recordOffset, const TexturePropertyName& key, float out[4]) const;

    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount{1};
    int32_t m_Bounds[kShaderPropertyKindCount + 1] = {};
    dynamic_array<int32_t> m_Names;
    dynamic_array<uint32_t> m_Descriptors;
    dynamic_array<uint8_t, 16> m_Values;
    uint32_t m_Hash = 0;
    uint32_t m_LayoutHash = 0;
    uint8_t m_Flag = 1;
    uint32_t m_LayoutVersion = 1;
    // 0 until GetLayoutStamp draws one; set back to 0 by every layout change.
    mutable std::atomic<uint64_t> m_LayoutStamp{0};
    uint64_t AssignLayoutStamp() const;
    // Find table: each slot 0 (empty) or (position within the kind + 1) << 3 | kind; empty while
    // the sheet is small (m_FindShift 32).
    dynamic_array<uint32_t> m_FindTable;
    uint32_t m_FindMask = 0;
    uint32_t m_FindShift = 32;

    static uint32_t FindHash(int32_t nameId, int kind)
    {
        return (uint32_t(nameId) * 8u + uint32_t(kind)) * 2654435769u;
    }
    int FindInTable(int32_t nameId, int kind) const;
    // Makes the table anew for the whole sheet (or drops it for a small one).
    void RebuildFindTable();
    // Adds the property at index (of kind) to the table, when the sheet keeps one.
    void AddToFindTable(int index, int kind);

    void LayoutChanged()
    {
        if (++m_LayoutVersion == kShaderPropertyNoLayoutVersion)
            m_LayoutVersion = 1;
        m_LayoutStamp.store(0, std::memory_order_relaxed);
    }
    void SetDescriptorBits(int index, uint32_t bits)
    {
        uint32_t& descriptor = m_Descriptors[size_t(index)];
        if ((descriptor | bits) == descriptor)
            return;
        descriptor |= bits;
        LayoutChanged();
    }
};

// A sheet with per-draw properties beside its own: the batch renderer's pending sheet, to which the
// render loops append an object's built-in values (fades, probe data, spherical harmonics) between
// draws. A per-draw property is a descriptor appended without any search (so the same name may come
// twice) whose value is 16 bytes at the end of the inherited value buffer. The batch renderer uploads
// the list with each draw and then empties it. Owned by one render job; no locking.
struct DynamicPropertyDescriptor
{
    uint32_t kind;   // ShaderPropertyKind; the render loops append vectors only
    int32_t nameID;  // a property name, or a built-in's identifier (top two bits the table)
    uint32_t packed; // offset (bits 0-19), element count (20-29), colour (30), as a sheet descriptor
};
static_assert(sizeof(DynamicPropertyDescriptor) == 12);

class DynamicPropertySheet : public ShaderPropertySheet
{
public:
    explicit DynamicPropertySheet(MemLabelId label = kMemShader)
        : ShaderPropertySheet(label), m_DynamicProperties(label)
    {
    }
    bool HasDynamicProperties() const override { return !m_DynamicProperties.empty(); }
    const dynamic_array<DynamicPropertyDescriptor>& GetDynamicProperties() const
    {
        return m_DynamicProperties;
    }
    // The 4 floats of the per-draw property at index (below GetDynamicProperties().size()).
    const float* GetDynamicVector(size_t index) const
    {
        return reinterpret_cast<const float*>(
            GetValues().data() + (m_DynamicProperties[index].packed & kShaderPropertyOffsetMask));
    }
    // Room for count more per-draw vectors: appending them then neither searches nor reallocates.
    void ReserveDynamicProperties(size_t count);
    // Empties the per-draw list (after an upload); the value bytes stay until the sheet is cleared.
    void ClearDynamicProperties() { m_DynamicProperties.resize_uninitialized(0); }
    // Empties both the inherited properties and the per-draw list.
    void ClearAll(bool keepMemory)
    {
        Clear(keepMemory);
        ClearDynamicProperties();
    }

    // Appends a per-draw vector without searching. False (error logged) when the values are full.
    bool AppendVector(int32_t nameID, const float value[4], bool isColor);
    // The per-draw vector named nameID (first of kind vector), or -1.
    int FindDynamicVector(int32_t nameID) const;
    // Overwrites the value of the per-draw property at index.
    void WriteDynamicVector(size_t index, const float value[4]);

private:
    dynamic_array<DynamicPropertyDescriptor> m_DynamicProperties;
};

// Appends {vector, nameID, offset | 1 << 20} and the value, without searching: twice the same name
// gives two descriptors.
void AppendDynamicVector(DynamicPropertySheet& sheet, int32_t nameID, const float value[4]);
// Sets or appends a vector. flags: kShaderPropertyGammaColor (the value is a colour, converted to
// linear space when rendering runs linear), kShaderPropertyAlwaysAdd (append without searching).
// Without AlwaysAdd, an inherited vector property of that name is written first (a colour property
// stays one), then the first per-draw vector of that name; only when neither exists is one appended.
void DynamicPropertySheetSetVector(DynamicPropertySheet& sheet, int32_t nameID, const float value[4],
                                   uint32_t flags);
inline bool HasDynamicProperties(const ShaderPropertySheet& sheet)
{
    return sheet.HasDynamicProperties();
}

// The global shader state: words the render loops own, the global sheet and a trailing flag. Made by
// the engine's graphics start-up (GlobalShaderStateCreate) and freed at its shutdown.
struct GlobalShaderState
{
    static constexpr int kHeaderWords = 8;
    uint32_t header[kHeaderWords] = {};
    ShaderPropertySheet properties{kMemShader};
    uint8_t trailing = 1;

    GlobalShaderState() = default;
    GlobalShaderState& operator=(const GlobalShaderState& source);
};
bool GlobalShaderStateCreate();
void GlobalShaderStateDestroy();
// Null before GlobalShaderStateCreate.
GlobalShaderState* GetGlobalShaderState();

// The global shader properties every draw can read. Without a global state (tests, tools) a process
// sheet stands in.
ShaderPropertySheet& GetGlobalShaderProperties();
void SetGlobalShaderTexture(int32_t nameId, int32_t textureID, int32_t dimension);
void ClearGlobalShaderProperties();

inline int ShaderPropertySheet::FindInTable(int32_t nameId, int kind) const
{
    const int32_t* names = m_Names.data();
    for (uint32_t slot = FindHash(nameId, kind) >> m_FindShift;; slot = (slot + 1) & m_FindMask)
    {
        const uint32_t entry = m_FindTable[slot];
        if (entry == 0)
            return -1;
        if (int(entry & 7u) == kind)
        {
            const int index = m_Bounds[kind] + int(entry >> 3) - 1;
            if (names[index] == nameId)
                return index;
        }
    }
}

inline int ShaderPropertySheet::Find(int32_t nameId, ShaderPropertyKind kind) const
{
    const int k = int(kind);
    if (k < 0 || k >= kShaderPropertyKindCount || m_Names.empty())
        return -1;
    if (m_FindShift != 32)
        return FindInTable(nameId, k);
    const int32_t* names = m_Names.data();
    int32_t i = m_Bounds[k];
    const int32_t end = m_Bounds[k + 1];
#if defined(__SSE2__)
    // Four names a step: the range is scanned in order, so the first match still wins.
    const __m128i key = _mm_set1_epi32(nameId);
    for (; i + 4 <= end; i += 4)
    {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(names + i));
        const int mask = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(four, key)));
        if (mask != 0)
            return i + __builtin_ctz(unsigned(mask));
    }
#endif
    for (; i < end; ++i)
    {
        if (names[i] == nameId)
            return i;
    }
    return -1;
}

inline const uint32_t* ShaderPropertySheet::GetValue(int32_t nameId, ShaderPropertyKind kind, int* outCount,
                                                     int* outOffset) const
{
    if (kShaderPropertyLanes[int(kind) < kShaderPropertyKindCount ? int(kind) : 3] == 0)
        return nullptr;
    const int index = Find(nameId, kind);
    if (index < 0)
        return nullptr;
    const uint32_t descriptor = m_Descriptors[size_t(index)];
    const uint32_t offset = descriptor & kShaderPropertyOffsetMask;
    if (outCount != nullptr)
        *outCount = ArraySizeOf(descriptor);
    if (outOffset != nullptr)
        *outOffset = int(offset / 4);
    return reinterpret_cast<const uint32_t*>(m_Values.data() + offset);
}
