#pragma once
// The GL translations the program, vertex-input and draw code needs: vertex formats, primitive
// topologies, sampler types and the GL types of uniforms. Codes outside a table answer a harmless
// value (float vertex data, no primitive, no dimension), so data can never index past a table.

#include <array>
#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/opengles/GLEntryPoints.h"

struct GLVertexFormatInfo
{
    GLenum type = GL_FLOAT;
    bool integer = false;
    bool normalized = false;
};
// Engine vertex formats 0..12: float, half, unorm8 (2 and 3), snorm8, unorm16, snorm16, then the
// integer forms u8, s8, u16, s16, u32, s32.
inline constexpr int kGLVertexFormatCount = 13;
GLVertexFormatInfo GetGLVertexFormat(int format, GLContextLevel level);

// Engine topologies: 0 triangles, 1 strip, 2 quads (drawn as triangles), 3 lines, 4 line strip,
// 5 points. 0 for anything else.
GLenum TranslateGLTopology(int topology);

// Texture dimension of a sampler uniform type: 2 (2D, also multisampled), 3 (3D), 4 (cube),
// 5 (2D array), 6 (cube array), 7 (buffer); -1 for a type that is not a sampler.
int GetSamplerTypeDimension(GLenum type);
inline bool IsMultisampleSamplerType(GLenum type)
{
    return type == GL_SAMPLER_2D_MULTISAMPLE;
}
inline constexpr int kTextureDimensionBuffer = 7;
// The (sampler type, dimension) pairs GetSamplerTypeDimension searches, sorted by type, each type
// once.
struct SamplerTypeDimension
{
    GLenum type;
    int dimension;
};
inline constexpr size_t kSamplerTypeDimensionCount = 29;
const std::array<SamplerTypeDimension, kSamplerTypeDimensionCount>& samplerTypeToDimension();
// Whether the type is one of the image types (random-write textures); buffer images flagged.
bool IsGLImageType(GLenum type, bool* isBufferImage);
