// The legacy deferred host's frame values: the ambient colour it hands the loop's shaders.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Camera/Component/CameraLegacyDeferredHost.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector4.h"

namespace
{
// In gamma space the colour passes as it is; in linear space each of r, g and b is converted by
// its range and alpha is kept.
TEST(CameraLegacyDeferredHost, AmbientIsConvertedToLinearValuesInLinearColourSpace)
{
    struct Case
    {
        float channel;
        float linear;
    };
    const Case cases[] = {
        {0.0f, 0.0f},
        {0.04045f, 0.04045f / 12.92f},
        {0.02f, 0.02f / 12.92f},
        {0.5f, std::pow((0.5f + 0.055f) / 1.055f, 2.4f)},
        {0.999f, std::pow((0.999f + 0.055f) / 1.055f, 2.4f)},
        {1.0f, 1.0f},
        {2.0f, std::pow(2.0f, 2.2f)},
    };
    for (const Case& c : cases)
    {
        const ColorRGBAf ambient(c.channel, c.channel * 0.5f, 0.25f, 0.3f);
        const Vector4f gamma = LegacyDeferredAmbient(ambient, false);
        EXPECT_EQ(gamma.x, c.channel);
        EXPECT_EQ(gamma.y, c.channel * 0.5f);
        EXPECT_EQ(gamma.z, 0.25f);
        EXPECT_EQ(gamma.w, 0.3f);
        const Vector4f linear = LegacyDeferredAmbient(ambient, true);
        EXPECT_NEAR(linear.x, c.linear, 1e-6f) << c.channel;
        const float half = c.channel * 0.5f;
        const float halfLinear = half <= 0.04045f
                                     ? half / 12.92f
                                     : (half < 1.0f ? std::pow((half + 0.055f) / 1.055f, 2.4f) : 1.0f);
        EXPECT_NEAR(linear.y, halfLinear, 1e-6f) << c.channel;
        EXPECT_NEAR(linear.z, std::pow((0.25f + 0.055f) / 1.055f, 2.4f), 1e-6f);
        EXPECT_EQ(linear.w, 0.3f) << "alpha stays";
    }
}
} // namespace
