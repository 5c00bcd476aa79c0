// The per-draw list of DynamicPropertySheet and the value-buffer growth it stands on.

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr uint32_t kVectorBytes = 16;

// Alpha is copied as it stands. The first three components go from gamma to linear, and only for a
// value flagged as gamma colour while the active colour space is 1.
void ConvertColor(const float in[4], uint32_t flags, float out[4])
{
    std::memcpy(out, in, 16);
    if ((flags & kShaderPropertyGammaColor) == 0 || GetShaderActiveColorSpace() != 1)
        return;
    for (int c = 0; c < 3; ++c)
        out[c] = ShaderGammaToLinear(out[c]);
}
} // namespace

bool ShaderPropertySheet::ReserveMoreValueBytes(size_t bytes)
{
    const size_t needed = m_Values.size() + bytes;
    if (needed > kShaderPropertyMaxValueBytes)
        return false;
    // Room in memory the array does not own does not count; the reserve below is made in that case
    // too.
    if (needed <= m_Values.capacity() && m_Values.owns_data())
        return true;
    // Doubling keeps repeated appends cheap, and the limit caps it: with 96 bytes held in a
    // capacity of 96, 16 more need 112 and reserve 192, if the limit allows that much.
    const size_t grown = std::min(std::max(needed, m_Values.capacity() * 2), kShaderPropertyMaxValueBytes);
    return m_Values.reserve(grown);
}

// Returns the offset of the new bytes, or -1. They are uninitialised, so the caller has to write
// them.
int32_t ShaderPropertySheet::AppendValueBytes(size_t bytes)
{
    const size_t offset = m_Values.size();
    if (offset + bytes > kShaderPropertyMaxValueBytes)
    {
        ErrorStringMsg("ShaderPropertySheet: a per-draw value does not fit: the values would pass %zu bytes",
                       kShaderPropertyMaxValueBytes);
        return -1;
    }
    if (!ReserveMoreValueBytes(bytes) || !m_Values.resize_uninitialized(offset + bytes))
        return -1;
    return int32_t(offset);
}

void DynamicPropertySheet::ReserveDynamicProperties(size_t count)
{
    m_DynamicProperties.reserve(m_DynamicProperties.size() + count);
    ReserveMoreValueBytes(count * kVectorBytes);
}

bool DynamicPropertySheet::AppendVector(int32_t nameID, const float value[4], bool isColor)
{
    // Room for the descriptor is secured before value bytes are taken, so a failure here leaves no
    // bytes without a descriptor. From an empty list the requests are 8, then 16, then 32.
    if (m_DynamicProperties.size() == m_DynamicProperties.capacity() &&
        !m_DynamicProperties.reserve(std::max<size_t>(8, m_DynamicProperties.size() * 2)))
        return false;
    const int32_t offset = AppendValueBytes(kVectorBytes);
    if (offset < 0)
        return false;
    // One word holds the byte offset in its low bits, the array size 1 above them, and the colour
    // bit. The third vector of an otherwise empty value buffer has offset 32.
    const uint32_t packed =
        uint32_t(offset) | (1u << kShaderPropertyArraySizeShift) | (isColor ? kShaderPropertyColorBit : 0u);
    m_DynamicProperties.push_back(
        DynamicPropertyDescriptor{uint32_t(ShaderPropertyKind::Vector), nameID, packed});
    std::memcpy(ValueAtOffset(uint32_t(offset)), value, kVectorBytes);
    return true;
}

// A linear search that returns the earliest entry when the name was appended more than once.
int DynamicPropertySheet::FindDynamicVector(int32_t nameID) const
{
    for (size_t i = 0; i < m_DynamicProperties.size(); ++i)
    {
        const DynamicPropertyDescriptor& d = m_DynamicProperties[i];
        if (d.kind == uint32_t(ShaderPropertyKind::Vector) && d.nameID == nameID)
            return int(i);
    }
    return -1;
}

// Only the 16 value bytes change; the name and the colour bit stay as AppendVector set them.
void DynamicPropertySheet::WriteDynamicVector(size_t index, const float value[4])
{
    std::memcpy(ValueAtOffset(m_DynamicProperties[index].packed & kShaderPropertyOffsetMask), value,
                kVectorBytes);
}

void AppendDynamicVector(DynamicPropertySheet& sheet, int32_t nameID, const float value[4])
{
    sheet.AppendVector(nameID, value, false);
}

void DynamicPropertySheetSetVector(DynamicPropertySheet& sheet, int32_t nameID, const float value[4],
                                   uint32_t flags)
{
    // Without the always-add flag an existing value is replaced, first among the sheet's own
    // properties, then in the per-draw list. With the flag both searches are skipped, so the list
    // can hold a name twice.
    if ((flags & kShaderPropertyAlwaysAdd) == 0)
    {
        if (sheet.GetPropertyCount() != 0 && sheet.Find(nameID, ShaderPropertyKind::Vector) >= 0)
        {
            // The sheet's own setter keeps a colour property a colour and converts it.
            sheet.SetVector(nameID, value, flags & kShaderPropertyGammaColor);
            return;
        }
        const int found = sheet.FindDynamicVector(nameID);
        if (found >= 0)
        {
            float v[4];
            ConvertColor(value, flags, v);
            sheet.WriteDynamicVector(size_t(found), v);
            return;
        }
    }
    float v[4];
    ConvertColor(value, flags, v);
    sheet.AppendVector(nameID, v, (flags & kShaderPropertyGammaColor) != 0);
}
