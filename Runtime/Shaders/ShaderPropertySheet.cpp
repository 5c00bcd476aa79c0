/*
 * Stores shader values in flat arrays and finds them again through a hash table of property
 * indices. Setters look up the name and kind first, overwrite the entry found, or append a record
 * whose offset is the current end of the lane, texture or buffer array. That offset has to be
 * taken before the array grows. Records are never removed singly, so indices stay valid until the
 * whole sheet is cleared.
 */
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cstring>

ShaderPropertySheet::ShaderPropertySheet()
    : m_Properties(kMemShader), m_Slots(kMemShader), m_Lanes(kMemShader), m_Textures(kMemShader),
      m_Buffers(kMemShader)
{
}

void ShaderPropertySheet::AddProperty(const Property& property)
{
    m_Properties.push_back(property);
    // At most a quarter of the slots are used: every probe meets an empty slot, and a miss (the
    // first sheet of two, for a value of the second) ends after a probe or two.
    if (m_Properties.size() * 4 > m_Slots.size())
    {
        // Doubling from 16 keeps the size a power of two, which the probe mask needs. The fifth
        // property gives 20 > 16, so the table grows to 32; the ninth gives 36 > 32, so it grows
        // to 64.
        size_t slots = 16;
        while (slots < m_Properties.size() * 4)
            slots *= 2;
        m_Slots.clear();
        m_Slots.resize(slots, -1);
        for (size_t i = 0; i < m_Properties.size(); ++i)
            Insert(int32_t(i));
        // The rebuild loop has already inserted the new property; falling through would enter it
        // twice.
        return;
    }
    Insert(int32_t(m_Properties.size() - 1));
}

// Linear probing that wraps at the table's end. It does not look for an equal key, so callers must
// have had a miss from Find.
void ShaderPropertySheet::Insert(int32_t property)
{
    const Property& p = m_Properties[size_t(property)];
    const uint32_t mask = uint32_t(m_Slots.size() - 1);
    uint32_t slot = Slot(p.nameId, p.kind, mask);
    while (m_Slots[slot] >= 0)
        slot = (slot + 1) & mask;
    m_Slots[slot] = property;
}

// Returns the property's index. With null lanes a new or resized value reads as zeros, while one
// of unchanged length keeps its contents. A count of zero still records the property, though
// GetValue then gives null.
int ShaderPropertySheet::Set(int32_t nameId, ShaderPropertyKind kind, const uint32_t* lanes, int count)
{
    if (count < 0)
        count = 0;
    const int lanesPer = kShaderPropertyLanes[int(kind)];
    int index = Find(nameId, kind);
    if (index >= 0 && m_Properties[index].count != count && lanesPer > 0)
    {
        // A new length: the old lanes stay unused and the value moves to the end.
        m_Properties[index].offset = int32_t(m_Lanes.size());
        m_Properties[index].count = count;
        m_Lanes.resize(m_Lanes.size() + size_t(count) * size_t(lanesPer), 0u);
    }
    if (index < 0)
    {
        index = int(m_Properties.size());
        // With one float stored, an array of two vectors gets offset 1 and the lanes grow from 1
        // to 9.
        AddProperty(Property{nameId, kind, count, int32_t(m_Lanes.size())});
        if (lanesPer > 0)
            m_Lanes.resize(m_Lanes.size() + size_t(count) * size_t(lanesPer), 0u);
    }
    if (lanesPer > 0 && lanes != nullptr && count > 0)
        std::memcpy(&m_Lanes[m_Properties[index].offset], lanes, size_t(count) * size_t(lanesPer) * 4);
    return index;
}

void ShaderPropertySheet::SetFloats(int32_t nameId, const float* values, int count)
{
    Set(nameId, ShaderPropertyKind::Float, reinterpret_cast<const uint32_t*>(values), count);
}

void ShaderPropertySheet::SetVectors(int32_t nameId, const float (*values)[4], int count)
{
    Set(nameId, ShaderPropertyKind::Vector, reinterpret_cast<const uint32_t*>(values), count);
}

void ShaderPropertySheet::SetVector(int32_t nameId, float x, float y, float z, float w)
{
    const float v[1][4] = {{x, y, z, w}};
    SetVectors(nameId, v, 1);
}

void ShaderPropertySheet::SetMatrices(int32_t nameId, const float (*values)[16], int count)
{
    Set(nameId, ShaderPropertyKind::Matrix, reinterpret_cast<const uint32_t*>(values), count);
}

void ShaderPropertySheet::SetTexture(int32_t nameId, int32_t textureID, int32_t dimension)
{
    int index = Find(nameId, ShaderPropertyKind::Texture);
    if (index < 0)
    {
        AddProperty(Property{nameId, ShaderPropertyKind::Texture, 1, int32_t(m_Textures.size())});
        m_Textures.push_back(ShaderPropertyTexture());
        index = int(m_Properties.size()) - 1;
    }
    m_Textures[m_Properties[index].offset] = ShaderPropertyTexture{textureID, dimension};
}

void ShaderPropertySheet::SetBuffer(int32_t nameId, intptr_t handle)
{
    int index = Find(nameId, ShaderPropertyKind::Buffer);
    if (index < 0)
    {
        AddProperty(Property{nameId, ShaderPropertyKind::Buffer, 1, int32_t(m_Buffers.size())});
        m_Buffers.push_back(0);
        index = int(m_Properties.size()) - 1;
    }
    m_Buffers[m_Properties[index].offset] = handle;
}

const ShaderPropertyTexture* ShaderPropertySheet::GetTexture(int32_t nameId) const
{
    const int index = Find(nameId, ShaderPropertyKind::Texture);
    // Points into m_Textures, so adding another texture or clearing the sheet may invalidate it.
    return index >= 0 ? &m_Textures[m_Properties[index].offset] : nullptr;
}

bool ShaderPropertySheet::GetBuffer(int32_t nameId, intptr_t* outHandle) const
{
    const int index = Find(nameId, ShaderPropertyKind::Buffer);
    if (index < 0)
        return false;
    // A null outHandle just tests for presence; a stored handle of 0 still returns true.
    if (outHandle != nullptr)
        *outHandle = m_Buffers[m_Properties[index].offset];
    return true;
}

ShaderPropertySheet& GetGlobalShaderProperties()
{
    static ShaderPropertySheet sheet;
    return sheet;
}

void SetGlobalShaderTexture(int32_t nameId, int32_t textureID, int32_t dimension)
{
    GetGlobalShaderProperties().SetTexture(nameId, textureID, dimension);
}

// The slots must go together with the properties they index. Find treats an empty table as a miss,
// and the next AddProperty builds a new one.
void ShaderPropertySheet::Clear()
{
    m_Properties = dynamic_array<Property>(kMemShader);
    m_Slots = dynamic_array<int32_t>(kMemShader);
    m_Lanes = dynamic_array<uint32_t>(kMemShader);
    m_Textures = dynamic_array<ShaderPropertyTexture>(kMemShader);
    m_Buffers = dynamic_array<intptr_t>(kMemShader);
}

void ClearGlobalShaderProperties()
{
    GetGlobalShaderProperties().Clear();
}
