// The program-side translation tables: vertex formats at ES 2 and above, sampler uniform types by
// texture dimension, image types, and topologies.
#include "Runtime/GfxDevice/opengles/GLProgramTables.h"

#include <gtest/gtest.h>

// Pins the lookup functions that turn engine codes into GL enumerants, and GL uniform types into
// texture dimensions, by comparing them with literal tables. No test creates a GL context: a
// context level is passed in as a plain argument, so the tests share no state and can run in any
// order. Inputs outside a table are tried as well, because callers get a fallback value there and
// not an error.
TEST(GLProgramTables, VertexFormatsGiveTheirTypeAndKind)
{
    struct Case
    {
        int format;
        GLenum type;
        bool integer;
        bool normalized;
    };
    // Formats 2 and 7 are both GL_UNSIGNED_BYTE, so only the flags tell them apart: a byte of 255
    // reads as 1.0 when normalized and stays 255 when integer. No row sets both flags.
    const Case cases[] = {
        {0, GL_FLOAT, false, false},          {1, GL_HALF_FLOAT, false, false},
        {2, GL_UNSIGNED_BYTE, false, true},   {3, GL_UNSIGNED_BYTE, false, true},
        {4, GL_BYTE, false, true},            {5, GL_UNSIGNED_SHORT, false, true},
        {6, GL_SHORT, false, true},           {7, GL_UNSIGNED_BYTE, true, false},
        {8, GL_BYTE, true, false},            {9, GL_UNSIGNED_SHORT, true, false},
        {10, GL_SHORT, true, false},          {11, GL_UNSIGNED_INT, true, false},
        {12, GL_INT, true, false},
    };
    for (const Case& c : cases)
    {
        const GLVertexFormatInfo info = GetGLVertexFormat(c.format, kGLContextLevelES30);
        EXPECT_EQ(info.type, c.type) << c.format;
        EXPECT_EQ(info.integer, c.integer) << c.format;
        EXPECT_EQ(info.normalized, c.normalized) << c.format;
    }
    // ES 2 has half floats only through the extension's enumerant.
    EXPECT_EQ(GetGLVertexFormat(1, kGLContextLevelES20).type, GLenum(GL_HALF_FLOAT_OES));
    // A format from outside the table reads as float, never past the table.
    for (int format : {-1, 13, 1000})
        EXPECT_EQ(GetGLVertexFormat(format, kGLContextLevelES30).type, GLenum(GL_FLOAT)) << format;
}

TEST(GLProgramTables, SamplerTypesGiveTheirDimension)
{
    struct Case
    {
        GLenum type;
        int dimension;
    };
    // Dimensions are codes, not axis counts: a cube is 4 and a 2D array 5. Shadow, integer and
    // multisample forms share the code of their plain form, and -1 means the type is not a
    // sampler.
    const Case cases[] = {
        {GL_SAMPLER_2D, 2},
        {GL_SAMPLER_2D_SHADOW, 2},
        {GL_SAMPLER_2D_MULTISAMPLE, 2},
        {GL_INT_SAMPLER_2D_MULTISAMPLE, 2},
        {GL_UNSIGNED_INT_SAMPLER_2D, 2},
        {GL_SAMPLER_3D, 3},
        {GL_UNSIGNED_INT_SAMPLER_3D, 3},
        {GL_SAMPLER_CUBE, 4},
        {GL_SAMPLER_CUBE_SHADOW, 4},
        {GL_INT_SAMPLER_CUBE, 4},
        {GL_SAMPLER_2D_ARRAY, 5},
        {GL_SAMPLER_CUBE_MAP_ARRAY, 6},
        {GL_SAMPLER_BUFFER, kTextureDimensionBuffer},
        {GL_INT_SAMPLER_BUFFER, kTextureDimensionBuffer},
        {GL_UNSIGNED_INT_SAMPLER_BUFFER, kTextureDimensionBuffer},
        {GL_FLOAT_VEC4, -1},
        {GL_IMAGE_2D, -1},
        {0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetSamplerTypeDimension(c.type), c.dimension) << std::hex << c.type;
    // Both types have dimension 2, so this predicate is what separates them.
    EXPECT_TRUE(IsMultisampleSamplerType(GL_SAMPLER_2D_MULTISAMPLE));
    EXPECT_FALSE(IsMultisampleSamplerType(GL_SAMPLER_2D));
}

// The searched map is sorted with each type once, so every entry is found with its own dimension
// (the array, shadow and external forms too), and a type between two entries is not a sampler.
TEST(GLProgramTables, SamplerMapIsSortedAndEveryEntryIsFound)
{
    const auto& map = samplerTypeToDimension();
    // Strict less-than catches a duplicate as well as a misplaced entry.
    for (size_t i = 1; i < map.size(); ++i)
        EXPECT_LT(map[i - 1].type, map[i].type) << i;
    for (const SamplerTypeDimension& entry : map)
        EXPECT_EQ(GetSamplerTypeDimension(entry.type), entry.dimension) << std::hex << entry.type;
    // The loop above checks the map against itself, so these literals are what catch a missing
    // entry or a wrong dimension.
    EXPECT_EQ(GetSamplerTypeDimension(GL_SAMPLER_2D_ARRAY_SHADOW), 5);
    EXPECT_EQ(GetSamplerTypeDimension(GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE_ARRAY), 5);
    EXPECT_EQ(GetSamplerTypeDimension(GL_SAMPLER_CUBE_MAP_ARRAY_SHADOW), 6);
    EXPECT_EQ(GetSamplerTypeDimension(GL_SAMPLER_EXTERNAL_OES), 2);
    // front() and back() need a non-empty map.
    EXPECT_EQ(GetSamplerTypeDimension(map.front().type - 1), -1);
    EXPECT_EQ(GetSamplerTypeDimension(map.back().type + 1), -1);
    EXPECT_EQ(GetSamplerTypeDimension(0xFFFFFFFFu), -1);
}

TEST(GLProgramTables, ImageTypesAndTopologies)
{
    // Starts true so that the false below must have been written by the call.
    bool buffer = true;
    EXPECT_TRUE(IsGLImageType(GL_IMAGE_2D, &buffer));
    EXPECT_FALSE(buffer);
    EXPECT_TRUE(IsGLImageType(GL_UNSIGNED_INT_IMAGE_BUFFER, &buffer));
    EXPECT_TRUE(buffer);
    // The flag is still true here, so a rejected type must clear it too.
    EXPECT_FALSE(IsGLImageType(GL_SAMPLER_2D, &buffer));
    EXPECT_FALSE(buffer);
    EXPECT_TRUE(IsGLImageType(GL_INT_IMAGE_CUBE, nullptr));

    const GLenum topologies[] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLES, GL_LINES, GL_LINE_STRIP, GL_POINTS};
    for (int t = 0; t < 6; ++t)
        EXPECT_EQ(TranslateGLTopology(t), topologies[t]) << t;
    // GL_POINTS is itself 0, so this result equals that of topology 5.
    EXPECT_EQ(TranslateGLTopology(6), 0u);
    EXPECT_EQ(TranslateGLTopology(-1), 0u);
}
