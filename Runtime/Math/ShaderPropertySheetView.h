#pragma once
// The read-only view of a shader property sheet that the lighting helpers need: the vector properties'
// name ids, descriptors and values. The math layer declares it so that it needs nothing of the shader
// code; the material code, which owns the sheet, fills a view for the call. Readers only look. A
// sheet is read by one thread at a time, like the material that owns it.

#include <cstdint>

// A property name id: -1 for an empty slot; a built-in name carries its kind in the top two bits
// (01 vector, 10 matrix, 11 texture) and its index in the device's table of that kind in the low 30
// bits, exactly as the property-name registry hands them out.
inline constexpr int32_t kShaderNameEmpty = -1;
inline constexpr uint32_t kShaderBuiltinKindMask = 0xC0000000u;
inline constexpr uint32_t kShaderBuiltinVectorKind = 0x40000000u;
inline constexpr int32_t kShaderBuiltinIndexMask = 0x3FFFFFFF;
// A descriptor's low 20 bits are the byte offset of the value in the value buffer.
inline constexpr uint32_t kShaderPropertyOffsetMask = 0xFFFFF;

inline constexpr int32_t ShaderBuiltinVectorNameId(int32_t vectorIndex)
{
    return int32_t(kShaderBuiltinVectorKind | (uint32_t(vectorIndex) & uint32_t(kShaderBuiltinIndexMask)));
}
inline constexpr bool IsShaderBuiltinVectorNameId(int32_t nameId)
{
    return (uint32_t(nameId) & kShaderBuiltinKindMask) == kShaderBuiltinVectorKind;
}

struct ShaderPropertySheetView
{
    // Vector properties occupy [vectorsBegin, vectorsEnd) of names and descriptors.
    int32_t vectorsBegin = 0;
    int32_t vectorsEnd = 0;
    const int32_t* names = nullptr;
    const int32_t* descriptors = nullptr;
    // Byte buffer of values; a vector is four floats.
    const uint8_t* values = nullptr;
    // Bytes in values, so readers can reject an offset past the end.
    uint32_t valuesSize = 0;
};
