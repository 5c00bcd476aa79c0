#pragma once
// The read-only view of a shader property sheet that the lighting helpers need: the vector properties'
// name ids, descriptors and values. The math layer declares it so that it needs nothing of the shader
// code; the material code, which owns the sheet, fills a view for the call. Readers only look. A
// sheet is read by one thread at a time, like the material that owns it.

#include <cstdint>

// A property name id: -1 for an empty slot; built-in names carry kShaderBuiltinNameBit and their
// built-in index in the low 30 bits.
inline constexpr int32_t kShaderNameEmpty = -1;
inline constexpr int32_t kShaderBuiltinNameBit = 1 << 30;
inline constexpr int32_t kShaderBuiltinIndexMask = kShaderBuiltinNameBit - 1;
// Built-in vectors are numbered after the built-in matrices in the built-in index space.
inline constexpr int32_t kShaderBuiltinMatrixCount = 6;
// A descriptor's low 20 bits are the byte offset of the value in the value buffer.
inline constexpr uint32_t kShaderPropertyOffsetMask = 0xFFFFF;

inline constexpr int32_t ShaderBuiltinVectorNameId(int32_t vectorIndex)
{
    return kShaderBuiltinNameBit | (kShaderBuiltinMatrixCount + vectorIndex);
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
