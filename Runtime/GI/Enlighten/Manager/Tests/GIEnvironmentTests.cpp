// The GI environment: the colour conversions, the face-to-pass table, the face conversion of
// read-back images, the flat and three-colour cubes and the environment hash.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GI/Enlighten/Manager/GIEnvironment.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace
{
TEST(GIEnvironment, ColourConversionsFollowTheSRGBCurve)
{
    struct Case
    {
        float gamma;
        float linear;
    };
    // Independent values of the sRGB curve (below the knee v / 12.92; 1 stays 1).
    const Case cases[] = {{0.0f, 0.0f}, {0.04f, 0.04f / 12.92f}, {0.5f, 0.21404114f}, {1.0f, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.gamma);
        EXPECT_NEAR(GammaToLinear(c.gamma), c.linear, 1e-6f);
        EXPECT_NEAR(LinearToGamma(c.linear), c.gamma, 2e-5f);
    }
    // Above 1 the plain 2.2 power and its inverse.
    EXPECT_NEAR(GammaToLinear(2.0f), 4.5947938f, 1e-5f);
    EXPECT_NEAR(LinearToGamma(4.5947938f), 2.0f, 1e-5f);
    EXPECT_EQ(LinearToGamma(-1.0f), 0.0f);
    for (float v = 0.0f; v <= 1.0f; v += 1.0f / 64.0f)
        EXPECT_NEAR(LinearToGamma(GammaToLinear(v)), v, 5e-5f) << v;
}

TEST(GIEnvironment, SixPassSkyboxesDrawEachFaceWithItsPass)
{
    const int32_t expected[] = {2, 3, 4, 5, 0, 1};
    for (int32_t face = 0; face < 6; ++face)
        EXPECT_EQ(GetSkyboxFacePass(face), expected[face]) << face;
    EXPECT_EQ(GetSkyboxFacePass(-1), -1);
    EXPECT_EQ(GetSkyboxFacePass(6), -1);
}

TEST(GIEnvironment, ReadBackImagesBecomeLinearFaces)
{
    constexpr int32_t kResolution = 2;
    std::vector<float> cube(6 * kResolution * kResolution * 4, -1.0f);
    // Bytes A, R, G, B: 255 is 1.0 again, 128 its sRGB value.
    const uint8_t bytes[16] = {7, 255, 128, 0, 7, 255, 128, 0, 7, 255, 128, 0, 7, 255, 128, 0};
    ConvertSkyboxFace(bytes, kGISkyboxImageARGB32, kResolution, 1, 1.0f, true, cube.data());
    const float* face1 = cube.data() + 1 * 4 * 4;
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(face1[i * 4 + 0], 1.0f);
        EXPECT_NEAR(face1[i * 4 + 1], GammaToLinear(128.0f / 255.0f), 1e-7f);
        EXPECT_FLOAT_EQ(face1[i * 4 + 2], 0.0f);
        EXPECT_FLOAT_EQ(face1[i * 4 + 3], 1.0f) << "alpha is always 1";
    }
    EXPECT_EQ(cube[0], -1.0f) << "face 0 untouched";
    EXPECT_EQ(cube[2 * 16], -1.0f) << "face 2 untouched";

    // Floats A, R, G, B of linear colour at intensity 2: the linear value of twice its gamma value.
    const float floats[16] = {0, 0.25f, 0.5f, 1.0f, 0, 0.25f, 0.5f, 1.0f,
                              0, 0.25f, 0.5f, 1.0f, 0, 0.25f, 0.5f, 1.0f};
    ConvertSkyboxFace(floats, kGISkyboxImageARGBFloat, kResolution, 5, 2.0f, false, cube.data());
    const float* face5 = cube.data() + 5 * 16;
    EXPECT_NEAR(face5[0], GammaToLinear(2.0f * LinearToGamma(0.25f)), 1e-6f);
    EXPECT_NEAR(face5[2], GammaToLinear(2.0f), 1e-5f);
    // Other image formats write nothing.
    std::vector<float> untouched(cube);
    ConvertSkyboxFace(bytes, 4, kResolution, 0, 1.0f, true, cube.data());
    EXPECT_EQ(cube, untouched);
}

class GIEnvironmentSettings : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        settings = NewManagerObject<RenderSettings>();
        ASSERT_NE(settings, nullptr);
    }
    RenderSettings* settings = nullptr;
};

TEST_F(GIEnvironmentSettings, TheFlatAmbientFillsEveryTexel)
{
    settings->m_AmbientMode = 3;
    settings->m_AmbientSkyColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.25f);
    settings->m_AmbientIntensity = 4.0f; // not applied to the flat fill
    std::vector<float> cube(24 * 4, -1.0f);
    ASSERT_TRUE(ProcessSkybox(settings, 2, cube.data()));
    for (size_t texel = 0; texel < 24; ++texel)
    {
        SCOPED_TRACE(texel);
        EXPECT_NEAR(cube[texel * 4 + 0], 0.21404114f, 1e-7f);
        EXPECT_NEAR(cube[texel * 4 + 1], 0.21404114f, 1e-7f);
        EXPECT_NEAR(cube[texel * 4 + 2], 0.21404114f, 1e-7f);
        EXPECT_EQ(cube[texel * 4 + 3], 0.25f);
    }
}

TEST_F(GIEnvironmentSettings, ThreeColoursFillSkyGroundAndEquator)
{
    settings->m_AmbientMode = 1;
    settings->m_AmbientSkyColor = ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f);
    settings->m_AmbientGroundColor = ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f);
    settings->m_AmbientEquatorColor = ColorRGBAf(0.0f, 0.0f, 2.0f, 1.0f); // clamped to 1
    constexpr int32_t kResolution = 3;
    std::vector<float> cube(6 * kResolution * kResolution * 4, -1.0f);
    ASSERT_TRUE(ProcessSkybox(settings, kResolution, cube.data()));
    for (int32_t face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        const float expected[4] = {face == 2 ? 1.0f : 0.0f, face == 3 ? 1.0f : 0.0f,
                                   face == 2 || face == 3 ? 0.0f : 1.0f, 1.0f};
        for (int32_t texel = 0; texel < kResolution * kResolution; ++texel)
            for (int channel = 0; channel < 4; ++channel)
                EXPECT_EQ(cube[size_t((face * kResolution * kResolution + texel) * 4 + channel)],
                          expected[channel]);
    }
}

TEST_F(GIEnvironmentSettings, BadCubesAndResolutionsAreRefused)
{
    LogCapture log;
    settings->m_AmbientMode = 3;
    std::vector<float> cube(6 * 4, -1.0f);
    EXPECT_FALSE(ProcessSkybox(settings, 1, nullptr));
    EXPECT_FALSE(ProcessSkybox(nullptr, 1, cube.data()));
    EXPECT_FALSE(ProcessSkybox(settings, 0, cube.data()));
    EXPECT_FALSE(ProcessSkybox(settings, kGIEnvironmentMaxResolution + 1, cube.data()));
    EXPECT_EQ(log.Count("The GI environment resolution"), 2u);
    EXPECT_EQ(cube, std::vector<float>(6 * 4, -1.0f));
}

TEST_F(GIEnvironmentSettings, TheHashFollowsWhatFeedsTheCube)
{
    auto hashOf = [&](int32_t mode, ColorRGBAf sky, ColorRGBAf ground = ColorRGBAf(0, 0, 0, 1))
    {
        settings->m_AmbientMode = mode;
        settings->m_AmbientSkyColor = sky;
        settings->m_AmbientGroundColor = ground;
        settings->m_AmbientEquatorColor = ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f);
        Hash128 hash;
        EXPECT_TRUE(ComputeEnvironmentHash(settings, hash));
        return hash;
    };
    const Hash128 flat = hashOf(3, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.25f));
    EXPECT_NE(flat, Hash128{});
    EXPECT_EQ(hashOf(3, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.25f)), flat);
    EXPECT_NE(hashOf(3, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f)), flat) << "the flat fill's alpha counts";
    EXPECT_NE(hashOf(3, ColorRGBAf(0.5f, 0.5f, 0.6f, 0.25f)), flat);
    EXPECT_NE(hashOf(2, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.25f)), flat) << "the mode counts";
    EXPECT_EQ(hashOf(3, ColorRGBAf(0, 0, 0, 0.25f)), hashOf(3, ColorRGBAf(0, 0, 0, 1.0f)))
        << "a black flat ambient whatever its alpha";
    const Hash128 three = hashOf(1, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_NE(hashOf(1, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f), ColorRGBAf(0.2f, 0, 0, 1)), three)
        << "three colours hash the ground too";
    // The skybox mode without a material takes the flat branch.
    EXPECT_NE(hashOf(0, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.25f)), Hash128{});
}
} // namespace
