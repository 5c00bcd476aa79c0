#pragma once
// ShaderPropertySheet: a block of shader property values addressed by name ID (FastPropertyName):
// floats, vectors and matrices (each with an array length), textures (texture ID and dimension) and
// buffers (handles), found through a hash table over (name, kind). The least form the device core reads: set,
// find and the value, texture and buffer look-ups. Values are stored as 32-bit lanes (a float is one lane, a
// vector four, a matrix sixteen in its storage order). One thread at a time, like the material that owns it.

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/DynamicArray.h"

enum class ShaderPropertyKind : uint8_t
{
    Float = 0,
    Vector = 1,
    Matrix = 2,
    Texture = 3,
    Buffer = 4,
};

inline constexpr int kShaderPropertyLanes[] = {1, 4, 16, 0, 0};

struct ShaderPropertyTexture
{
    int32_t textureID = 0;
    int32_t dimension = 0;
};

class ShaderPropertySheet
{
public:
    ShaderPropertySheet();

    // Replaces a property of the same name and kind.
    void SetFloats(int32_t nameId, const float* values, int count);
    void SetFloat(int32_t nameId, float value) { SetFloats(nameId, &value, 1); }
    void SetVectors(int32_t nameId, const float (*values)[4], int count);
    void SetVector(int32_t nameId, float x, float y, float z, float w);
    void SetMatrices(int32_t nameId, const float (*values)[16], int count);
    void SetTexture(int32_t nameId, int32_t textureID, int32_t dimension);
    void SetBuffer(int32_t nameId, intptr_t handle);

    // Index of the property of that name and kind, or -1.
    int Find(int32_t nameId, ShaderPropertyKind kind) const;
    // First lane of a value property and its element count; null when absent.
    const uint32_t* GetValue(int32_t nameId, ShaderPropertyKind kind, int* outCount, int* outOffset) const;
    const ShaderPropertyTexture* GetTexture(int32_t nameId) const;
    bool GetBuffer(int32_t nameId, intptr_t* outHandle) const;
    size_t GetPropertyCount() const { return m_Properties.size(); }
    // Name, kind and element count of the property at index (below GetPropertyCount), in set order.
    void GetPropertyAt(size_t index, int32_t* outNameId, ShaderPropertyKind* outKind, int* outCount) const
    {
        const Property& p = m_Properties[index];
        *outNameId = p.nameId;
        *outKind = p.kind;
        *outCount = p.count;
    }
    // Removes every property and frees the storage.
    void Clear();

private:
    struct Property
    {
        int32_t nameId;
        ShaderPropertyKind kind;
        int32_t count;
        int32_t offset; // lane offset into m_Lanes, or index into textures / buffers
    };
    static uint32_t Slot(int32_t nameId, ShaderPropertyKind kind, uint32_t mask)
    {
        return ((uint32_t(nameId) * 2654435761u) ^ uint32_t(kind)) & mask;
    }
    int Set(int32_t nameId, ShaderPropertyKind kind, const uint32_t* lanes, int count);
    void AddProperty(const Property& property);
    void Insert(int32_t property);

    dynamic_array<Property> m_Properties;
    // Open addressing over (name, kind): property indices, -1 for an empty slot.
    dynamic_array<int32_t> m_Slots;
    dynamic_array<uint32_t> m_Lanes;
    dynamic_array<ShaderPropertyTexture> m_Textures;
    dynamic_array<intptr_t> m_Buffers;
};

// The global shader properties every draw can read.
ShaderPropertySheet& GetGlobalShaderProperties();
void SetGlobalShaderTexture(int32_t nameId, int32_t textureID, int32_t dimension);
void ClearGlobalShaderProperties();

// The look-ups are inline: the values writer calls them for every value of every draw.
inline int ShaderPropertySheet::Find(int32_t nameId, ShaderPropertyKind kind) const
{
    if (m_Slots.empty())
        return -1;
    const uint32_t mask = uint32_t(m_Slots.size() - 1);
    for (uint32_t slot = Slot(nameId, kind, mask);; slot = (slot + 1) & mask)
    {
        const int32_t property = m_Slots[slot];
        if (property < 0)
            return -1;
        const Property& p = m_Properties[size_t(property)];
        if (p.nameId == nameId && p.kind == kind)
            return property;
    }
}

inline const uint32_t* ShaderPropertySheet::GetValue(int32_t nameId, ShaderPropertyKind kind, int* outCount,
                                                     int* outOffset) const
{
    const int index = Find(nameId, kind);
    if (index < 0 || kShaderPropertyLanes[int(kind)] == 0)
        return nullptr;
    const Property& p = m_Properties[size_t(index)];
    if (outCount != nullptr)
        *outCount = p.count;
    if (outOffset != nullptr)
        *outOffset = p.offset;
    return p.count > 0 ? &m_Lanes[size_t(p.offset)] : nullptr;
}
