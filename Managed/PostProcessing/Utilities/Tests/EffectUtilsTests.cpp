// The utilities' shared objects and helpers: the six default textures (made again once destroyed),
// neutral strips against the strip formula and the refusal of sizes without a step, the screen
// triangle, the copy materials and sheets, SafeDestroy and PowerOfTwo.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/Runtime.h"

namespace posttests
{
namespace
{
using RazezAraruz::Color;
using RazezAraruz::Object;
using RazezAraruz::Texture2D;
using Vantorel::Post::EffectUtils;
using EffectUtilsTest = PostObjectsTest;

// The strip's formats: 8-bit channels where the device has no half-float textures.
constexpr float kChannelTolerance = 0.5f / 255.0f + 1e-6f;

// Checks the channels one by one so that a failure names the channel that is off. A tolerance of
// zero demands an exact match.
void ExpectColor(const Color& actual, const Color& expected, float tolerance)
{
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}

TEST_F(EffectUtilsTest, DefaultTexturesHoldTheirColourAndAreMadeAgainOnceDestroyed)
{
    struct Case
    {
        const char* name;
        // A pointer to the static getter, not a texture, so that each case can call the same
        // getter again after its texture has been destroyed.
        Texture2D* (*read)();
        Color color;
    };
    // Black and clear differ only in alpha, so the alpha channel has to be compared too.
    const Case cases[] = {{"white", &EffectUtils::get_solidWhite, {1, 1, 1, 1}},
                          {"black", &EffectUtils::get_solidBlack, {0, 0, 0, 1}},
                          {"clear", &EffectUtils::get_solidClear, {0, 0, 0, 0}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Texture2D* texture = c.read();
        ASSERT_TRUE(Object::op_Implicit(texture));
        EXPECT_EQ(c.read(), texture) << "kept";
        EXPECT_EQ(texture->get_width(), 1);
        EXPECT_EQ(texture->get_height(), 1);
        EXPECT_EQ(texture->get_format(), Vantorel::Post::kTextureFormatARGB32);
        // No tolerance is needed, because the channels are all 0 or 1 and 8-bit storage holds both
        // exactly.
        ExpectColor(texture->GetPixel(0, 0), c.color, 0.0f);
        // Kills the texture while the getter may still hold its pointer. The getter must therefore
        // test for a live object and not just for null, or the next read would return a dead
        // texture.
        Object::DestroyImmediate(texture);
        Texture2D* again = c.read();
        ASSERT_TRUE(Object::op_Implicit(again)) << "made again";
        EXPECT_NE(again, texture);
        ExpectColor(again->GetPixel(0, 0), c.color, 0.0f);
    }
    // The volume textures get a lighter check: alive, one slice deep and kept between reads. Their
    // colours are not read back.
    RazezAraruz::Texture3D* (*volumes[])() = {&EffectUtils::get_solidWhite3D, &EffectUtils::get_solidBlack3D,
                                              &EffectUtils::get_solidClear3D};
    for (auto read : volumes)
    {
        RazezAraruz::Texture3D* volume = read();
        ASSERT_TRUE(Object::op_Implicit(volume));
        EXPECT_EQ(volume->get_depth(), 1);
        EXPECT_EQ(read(), volume);
    }
    // Guards against two of the volume getters sharing one texture.
    EXPECT_NE(EffectUtils::get_solidWhite3D(), EffectUtils::get_solidBlack3D());
}

TEST_F(EffectUtilsTest, NeutralStripsFollowTheStripFormula)
{
    // Size 2 is the smallest with a step: 1 / (2 - 1) = 1, so its channels are just 0 or 1.
    for (std::int32_t size : {2, 16, 32})
    {
        SCOPED_TRACE(size);
        Texture2D* strip = EffectUtils::GetNeutralStrip(size);
        ASSERT_TRUE(Object::op_Implicit(strip));
        EXPECT_EQ(EffectUtils::GetNeutralStrip(size), strip) << "cached";
        // The strip lays size slices of size by size pixels side by side, so size 16 gives a
        // texture of 256 by 16.
        EXPECT_EQ(strip->get_width(), size * size);
        EXPECT_EQ(strip->get_height(), size);
        EXPECT_EQ(Text(strip->get_name()), "PostNeutralStrip" + std::to_string(size));
        EXPECT_EQ(static_cast<std::int32_t>(strip->get_hideFlags()), Vantorel::Post::kStackHideFlags);
        EXPECT_EQ(strip->get_filterMode(), 1);
        EXPECT_EQ(strip->get_wrapMode(), 1);
        EXPECT_EQ(strip->get_anisoLevel(), 0);
        // Pixel (z size + x, y) holds (x, y, z) / (size - 1): worked in double precision here.
        const double step = 1.0 / (size - 1);
        // The samples take the first, second and last slice and column, which pin the start, the
        // step and the end value of 1. For size 2 the second and last are the same, so some pixels
        // are read twice.
        for (std::int32_t z : {0, 1, size - 1})
            for (std::int32_t y : {0, size / 2, size - 1})
                for (std::int32_t x : {0, 1, size - 1})
                    ExpectColor(strip->GetPixel(z * size + x, y),
                                Color{static_cast<float>(x * step), static_cast<float>(y * step),
                                      static_cast<float>(z * step), 1.0f},
                                kChannelTolerance);
    }
    // A worked pixel: 33 = 1 * 32 + 1, so z and x are both 1 and y is 0. Red and blue are 1 / 31,
    // about 0.0323; in 8 bits that is stored as 8 / 255, about 0.0314, which is within half an
    // 8-bit step.
    ExpectColor(EffectUtils::GetNeutralStrip(32)->GetPixel(33, 0), Color{1.0f / 31, 0, 1.0f / 31, 1},
                kChannelTolerance);
}

TEST_F(EffectUtilsTest, StripSizesWithoutAStepOrPastTheLargestSideAreRefusedAndNotCached)
{
    // Size 1 would make size - 1 zero and leave no step, 0 and -4 describe no strip at all, and
    // 257 would need a texture 257 * 257 = 66049 pixels wide.
    for (std::int32_t size : {1, 0, -4, 257})
    {
        SCOPED_TRACE(size);
        // The second attempt matters: had the first left an entry in the cache, this one would
        // return it without raising.
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            scripting::Exception* raised = Raised([&] { EffectUtils::GetNeutralStrip(size); });
            ASSERT_NE(raised, nullptr) << "attempt " << attempt << ": nothing was cached";
            EXPECT_EQ(scripting::ObjectGetClass(raised),
                      scripting::ArgumentOutOfRangeException::ManagedClass());
            EXPECT_EQ(Text(scripting::ExceptionGetParamName(raised)), "size");
            EXPECT_NE(Text(scripting::ExceptionGetMessage(raised)).find(std::to_string(size)),
                      std::string::npos);
        }
    }
    // Looks straight into the class's static cache, which is keyed by size, so an entry is found
    // even if the getter would not return it.
    auto* statics = scripting::StaticsOf<EffectUtils, Vantorel::Post::EffectUtilsStatics>();
    for (std::int32_t size : {1, 0, -4, 257})
        EXPECT_FALSE(statics->s_StripCache->ContainsKey(size));
}

TEST_F(EffectUtilsTest, TheScreenTriangleCoversTheViewport)
{
    RazezAraruz::Mesh* triangle = EffectUtils::get_screenTriangle();
    ASSERT_TRUE(Object::op_Implicit(triangle));
    EXPECT_EQ(EffectUtils::get_screenTriangle(), triangle);
    scripting::Array* vertices = triangle->get_vertices();
    ASSERT_EQ(scripting::ArrayLength(vertices), 3u);
    // The two legs are 4 units long and the slanted side runs along x + y = 2, through the corner
    // (1, 1). The square from -1 to 1 therefore lies wholly inside the triangle, and one triangle
    // covers the screen.
    const RazezAraruz::Vector3 expected[] = {{-1, -1, 0}, {-1, 3, 0}, {3, -1, 0}};
    for (std::size_t i = 0; i < 3; ++i)
    {
        const RazezAraruz::Vector3& v = scripting::ArrayData<RazezAraruz::Vector3>(vertices)[i];
        // Exact comparison is fine here, since small whole numbers have no rounding error as
        // floats.
        EXPECT_EQ(v.x, expected[i].x) << i;
        EXPECT_EQ(v.y, expected[i].y) << i;
        EXPECT_EQ(v.z, expected[i].z) << i;
    }
    scripting::Array* indices = triangle->get_triangles();
    ASSERT_EQ(scripting::ArrayLength(indices), 3u);
    // The indices must be 0, 1, 2 in that order, because swapping two of them would turn the
    // triangle's winding round.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(scripting::ArrayData<std::int32_t>(indices)[i], static_cast<std::int32_t>(i));
    Object::DestroyImmediate(triangle);
    EXPECT_TRUE(Object::op_Implicit(EffectUtils::get_screenTriangle())) << "made again";
}

TEST_F(EffectUtilsTest, CopyMaterialsComeFromTheirProgramsAndTheSheetsAreMadeOnce)
{
    // The three shaders are created before any getter is read, so that each material can be made
    // from its own program.
    RazezAraruz::Shader* blit = NewShader(Vantorel::Post::kEngineBlitCopyShaderName);
    RazezAraruz::Shader* copy = NewShader(Vantorel::Post::kTriangleCopyShaderName);
    RazezAraruz::Shader* slice = NewShader(Vantorel::Post::kSliceCopyShaderName);
    struct Case
    {
        const char* name;
        RazezAraruz::Material* (*read)();
        RazezAraruz::Shader* shader;
    };
    const Case cases[] = {{"engine blit", &EffectUtils::get_engineBlitMaterial, blit},
                          {"triangle", &EffectUtils::get_triangleCopyMaterial, copy},
                          {"slice", &EffectUtils::get_sliceCopyMaterial, slice}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RazezAraruz::Material* material = c.read();
        ASSERT_TRUE(Object::op_Implicit(material));
        EXPECT_EQ(material->get_shader(), c.shader);
        EXPECT_EQ(static_cast<std::int32_t>(material->get_hideFlags()),
                  Vantorel::Post::kCopyMaterialHideFlags);
        EXPECT_EQ(c.read(), material);
    }
    Vantorel::Post::EffectSheet* sheet = EffectUtils::get_triangleCopySheet();
    // The sheet wraps the shared copy material instead of making one of its own, so both getters
    // lead to the same object.
    EXPECT_EQ(sheet->get_sheetMaterial(), EffectUtils::get_triangleCopyMaterial());
    EXPECT_EQ(EffectUtils::get_sliceCopySheet()->get_sheetMaterial(), EffectUtils::get_sliceCopyMaterial());
    // A destroyed copy material is made again; its sheet is not rebuilt.
    RazezAraruz::Material* old = EffectUtils::get_triangleCopyMaterial();
    Object::DestroyImmediate(old);
    EXPECT_NE(EffectUtils::get_triangleCopyMaterial(), old);
    EXPECT_EQ(EffectUtils::get_triangleCopySheet(), sheet);
}

TEST_F(EffectUtilsTest, SafeDestroyDefersForLiveObjectsAndIgnoresTheRest)
{
    // The shared black texture can be used up here because its getter makes a new one once this is
    // destroyed.
    Texture2D* texture = EffectUtils::get_solidBlack();
    EffectUtils::SafeDestroy(texture);
    EXPECT_TRUE(Object::op_Implicit(texture)) << "deferred";
    RunFrames(1);
    EXPECT_FALSE(Object::op_Implicit(texture));
    // The pointer is not null but its object is dead, so this passes only if SafeDestroy checks
    // for life as well.
    EffectUtils::SafeDestroy(texture); // destroyed: nothing
    EffectUtils::SafeDestroy(nullptr); // null: nothing
    // Runs one more frame so that a destroy queued by either of the last two calls would take
    // effect inside this test.
    RunFrames(1);
}

// A plain TEST without the fixture, since the function is pure arithmetic and needs no engine
// objects.
TEST(EffectUtilsMath, PowerOfTwoIsTheExponentialOfTheScaledArgument)
{
    const struct
    {
        float x;
        // The cases cover zero, both signs, whole powers and a fractional exponent, for which
        // std::pow works out the value in double precision.
        double expected;
    } cases[] = {{0.0f, 1.0}, {-1.0f, 0.5}, {1.0f, 2.0}, {3.0f, 8.0}, {-4.5f, std::pow(2.0, -4.5)}};
    for (const auto& c : cases)
        EXPECT_NEAR(EffectUtils::PowerOfTwo(c.x), c.expected, c.expected * 1e-6) << c.x;
}
} // namespace
} // namespace posttests
