/*
 * Answers questions about GL enums from fixed tables, with no GL calls. Vertex formats, topologies
 * and image types are plain switches. Sampler types sit in a table grouped by dimension, which is
 * copied and sorted on first use and then searched by halves. That sorted copy is the only state
 * and does not change once built.
 */
#include "Runtime/GfxDevice/opengles/GLProgramTables.h"

#include <algorithm>
#include <iterator>

// The fields are type, integer, normalized, and no format sets both flags. Format 9 keeps 16-bit
// values as whole numbers, while format 5 maps the same GL type to 0..1. ES 2.0 has half floats
// only as an extension, whose enum value differs from the core one.
GLVertexFormatInfo GetGLVertexFormat(int format, GLContextLevel level)
{
    switch (format)
    {
        case 0: return {GL_FLOAT, false, false};
        case 1: return {GLenum(level == kGLContextLevelES20 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT), false, false};
        case 2:
        case 3: return {GL_UNSIGNED_BYTE, false, true};
        case 4: return {GL_BYTE, false, true};
        case 5: return {GL_UNSIGNED_SHORT, false, true};
        case 6: return {GL_SHORT, false, true};
        case 7: return {GL_UNSIGNED_BYTE, true, false};
        case 8: return {GL_BYTE, true, false};
        case 9: return {GL_UNSIGNED_SHORT, true, false};
        case 10: return {GL_SHORT, true, false};
        case 11: return {GL_UNSIGNED_INT, true, false};
        case 12: return {GL_INT, true, false};
        default: return {GL_FLOAT, false, false};
    }
}

// Not interchangeable with TranslateTopology: quads become triangles here but 0 there, and
// unlisted codes become 0 here but triangles there.
GLenum TranslateGLTopology(int topology)
{
    switch (topology)
    {
        case 0:
        case 2: return GL_TRIANGLES;
        case 1: return GL_TRIANGLE_STRIP;
        case 3: return GL_LINES;
        case 4: return GL_LINE_STRIP;
        case 5: return GL_POINTS;
        default: return 0;
    }
}

namespace
{
// The sampler uniform types of each dimension (2D also holds the multisampled and external
// types, arrays their shadow, integer and multisampled forms).
constexpr SamplerTypeDimension kSamplerTypes[] = {
    {GL_SAMPLER_2D, 2},
    {GL_SAMPLER_2D_SHADOW, 2},
    {GL_INT_SAMPLER_2D, 2},
    {GL_UNSIGNED_INT_SAMPLER_2D, 2},
    {GL_SAMPLER_2D_MULTISAMPLE, 2},
    {GL_INT_SAMPLER_2D_MULTISAMPLE, 2},
    {GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE, 2},
    {GL_SAMPLER_EXTERNAL_OES, 2},
    {GL_SAMPLER_3D, 3},
    {GL_INT_SAMPLER_3D, 3},
    {GL_UNSIGNED_INT_SAMPLER_3D, 3},
    {GL_SAMPLER_CUBE, 4},
    {GL_SAMPLER_CUBE_SHADOW, 4},
    {GL_INT_SAMPLER_CUBE, 4},
    {GL_UNSIGNED_INT_SAMPLER_CUBE, 4},
    {GL_SAMPLER_2D_ARRAY, 5},
    {GL_SAMPLER_2D_ARRAY_SHADOW, 5},
    {GL_INT_SAMPLER_2D_ARRAY, 5},
    {GL_UNSIGNED_INT_SAMPLER_2D_ARRAY, 5},
    {GL_SAMPLER_2D_MULTISAMPLE_ARRAY, 5},
    {GL_INT_SAMPLER_2D_MULTISAMPLE_ARRAY, 5},
    {GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE_ARRAY, 5},
    {GL_SAMPLER_CUBE_MAP_ARRAY, 6},
    {GL_SAMPLER_CUBE_MAP_ARRAY_SHADOW, 6},
    {GL_INT_SAMPLER_CUBE_MAP_ARRAY, 6},
    {GL_UNSIGNED_INT_SAMPLER_CUBE_MAP_ARRAY, 6},
    {GL_SAMPLER_BUFFER, kTextureDimensionBuffer},
    {GL_INT_SAMPLER_BUFFER, kTextureDimensionBuffer},
    {GL_UNSIGNED_INT_SAMPLER_BUFFER, kTextureDimensionBuffer},
};
constexpr size_t kSamplerTypeCount = kSamplerTypeDimensionCount;
// A new sampler type needs its row and a higher kSamplerTypeDimensionCount in the header, or the
// build stops here.
static_assert(sizeof(kSamplerTypes) / sizeof(kSamplerTypes[0]) == kSamplerTypeCount);

// The sort is needed because GL's values do not follow the grouping above: GL_SAMPLER_3D, for
// example, is numbered below GL_SAMPLER_2D_SHADOW.
std::array<SamplerTypeDimension, kSamplerTypeCount> SortedSamplerTypes()
{
    std::array<SamplerTypeDimension, kSamplerTypeCount> sorted;
    std::copy(std::begin(kSamplerTypes), std::end(kSamplerTypes), sorted.begin());
    std::sort(sorted.begin(), sorted.end(),
              [](const SamplerTypeDimension& a, const SamplerTypeDimension& b) { return a.type < b.type; });
    return sorted;
}
} // namespace

const std::array<SamplerTypeDimension, kSamplerTypeCount>& samplerTypeToDimension()
{
    // Built once, on the first call, so the returned reference stays valid for later callers.
    static const std::array<SamplerTypeDimension, kSamplerTypeCount> sorted = SortedSamplerTypes();
    return sorted;
}

// The search finds the first entry not below `type`, which may be a different one, hence the
// equality test. GL_FLOAT is below all sampler types, so it lands on the first entry, fails the
// test and gives -1.
int GetSamplerTypeDimension(GLenum type)
{
    const auto& map = samplerTypeToDimension();
    const auto it =
        std::lower_bound(map.begin(), map.end(), type,
                         [](const SamplerTypeDimension& entry, GLenum t) { return entry.type < t; });
    return it != map.end() && it->type == type ? it->dimension : -1;
}

// `isBufferImage` may be null. When given, it is written for every type, and is false for one that
// is not an image.
bool IsGLImageType(GLenum type, bool* isBufferImage)
{
    bool buffer = false;
    bool image = true;
    switch (type)
    {
        case GL_IMAGE_2D:
        case GL_IMAGE_3D:
        case GL_IMAGE_CUBE:
        case GL_IMAGE_2D_ARRAY:
        case GL_INT_IMAGE_2D:
        case GL_INT_IMAGE_3D:
        case GL_INT_IMAGE_CUBE:
        case GL_INT_IMAGE_2D_ARRAY:
        case GL_UNSIGNED_INT_IMAGE_2D:
        case GL_UNSIGNED_INT_IMAGE_3D:
        case GL_UNSIGNED_INT_IMAGE_CUBE:
        case GL_UNSIGNED_INT_IMAGE_2D_ARRAY: break;
        case GL_IMAGE_BUFFER:
        case GL_INT_IMAGE_BUFFER:
        case GL_UNSIGNED_INT_IMAGE_BUFFER: buffer = true; break;
        default: image = false; break;
    }
    if (isBufferImage != nullptr)
        *isBufferImage = buffer;
    return image;
}
