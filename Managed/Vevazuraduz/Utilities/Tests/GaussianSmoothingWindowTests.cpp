// The smoothing windows: kernel sizes from sigma and the radius cap, the first sample filling the
// buffer, filtering below three weights, a step filtered towards the new value, the rotation kind
// normalising its sum, and the yaw wrap of the pitch-yaw kind.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/Vevazuraduz/Utilities/GaussianSmoothingWindow.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
namespace
{
using Vevazuraduz::PitchYawSmoothingWindow;
using Vevazuraduz::Quaternion;
using Vevazuraduz::RotationSmoothingWindow;
using Vevazuraduz::Vector2;
using Vevazuraduz::Vector3;
using Vevazuraduz::VectorSmoothingWindow;

// Checks the smoothing windows with kernels small enough to reason about by hand. Sigma 1 with a
// cap of 10 gives five weights, so the first sample fills five slots and five more replace them
// all. AddValue stores a sample, Value reads the weighted result, and Filter does both in one call
// unless the kernel is too short to smooth. The fixture adds nothing to its base and gives the
// tests a common name.
class SmoothingWindowTest : public DomainTest
{
};

TEST_F(SmoothingWindowTest, KernelSizeFollowsSigmaAndTheRadiusCap)
{
    struct Case
    {
        float sigma;
        int maxRadius;
        int size;
    };
    // The size is twice the radius plus one. Sigma 10 is limited by its cap, to 21 weights for cap
    // 10 and 7 for cap 3, while sigma 1 stays at radius 2 well below its cap. A negative sigma
    // acts like its positive value; a negative cap and a NaN sigma both leave a single weight.
    const std::vector<Case> cases = {{1.0f, 10, 5},  {0.3f, 10, 1}, {10.0f, 10, 21}, {10.0f, 3, 7},
                                     {-1.0f, 10, 5}, {2.0f, -4, 1}, {NAN, 10, 1}};
    for (const Case& c : cases)
    {
        VectorSmoothingWindow window(c.sigma, c.maxRadius);
        EXPECT_EQ(window.KernelSize(), c.size) << c.sigma << ", " << c.maxRadius;
        float sum = 0.0f;
        for (float w : window.Kernel())
            sum += w;
        // Float addition depends on order, so this exact comparison also expects the stored sum to
        // round as a front-to-back addition does.
        EXPECT_EQ(sum, window.KernelSum());
    }
    VectorSmoothingWindow single(0.3f, 10);
    EXPECT_EQ(single.Kernel()[0], 1.0f);
    // The weights are symmetric and peak in the middle.
    VectorSmoothingWindow five(1.0f, 10);
    EXPECT_EQ(five.Kernel()[0], five.Kernel()[4]);
    EXPECT_GT(five.Kernel()[2], five.Kernel()[1]);
}

TEST_F(SmoothingWindowTest, FirstValueFillsTheBufferAndIsReturnedExactly)
{
    VectorSmoothingWindow window(1.0f, 10);
    EXPECT_TRUE(window.IsEmpty());
    const Vector3 sample{1.5f, -2.25f, 3.0f};
    window.AddValue(sample);
    EXPECT_FALSE(window.IsEmpty());
    EXPECT_EQ(window.BufferLength(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(window.GetBufferValue(i).Equals(sample));
    // The slots hold plain copies and are compared with Equals, but the weighted result gets a
    // small tolerance because multiplying and dividing by the weights can round.
    const Vector3 value = window.Value();
    EXPECT_NEAR(value.x, sample.x, 1e-6f);
    EXPECT_NEAR(value.y, sample.y, 1e-6f);
    EXPECT_NEAR(value.z, sample.z, 1e-6f);
    window.Clear();
    EXPECT_TRUE(window.IsEmpty());
}

TEST_F(SmoothingWindowTest, FilterBelowThreeWeightsPassesThrough)
{
    VectorSmoothingWindow window(0.3f, 10);
    const Vector3 v{4, 5, 6};
    EXPECT_TRUE(window.Filter(v).Equals(v));
    // With a single weight, Filter hands the input back without storing it, so the window never
    // starts.
    EXPECT_TRUE(window.IsEmpty());
}

TEST_F(SmoothingWindowTest, AStepIsFilteredTowardsTheNewValue)
{
    VectorSmoothingWindow window(1.0f, 10);
    // This fills the five slots with zeros. Each later 10 replaces one of them, so the result is
    // 10 times the share of weight already replaced: it rises at every step and reaches 10 at the
    // fifth.
    window.Filter(Vector3{0, 0, 0});
    float previous = 0.0f;
    for (int i = 0; i < 5; ++i)
    {
        const float x = window.Filter(Vector3{10, 0, 0}).x;
        EXPECT_GT(x, previous);
        EXPECT_LE(x, 10.0f + 1e-4f);
        previous = x;
    }
    EXPECT_NEAR(previous, 10.0f, 1e-4f);
}

TEST_F(SmoothingWindowTest, RotationWindowReturnsAUnitQuaternion)
{
    RotationSmoothingWindow window(1.0f, 10);
    const Quaternion a = Quaternion::Euler(0.0f, 10.0f, 0.0f);
    const Quaternion b = Quaternion::Euler(0.0f, 50.0f, 0.0f);
    // The buffer ends up with three slots of a and two of b, so the yaw must lie strictly between
    // 10 and 50 degrees.
    window.Filter(a);
    window.Filter(b);
    const Quaternion q = window.Filter(b);
    EXPECT_NEAR(std::sqrt(Quaternion::Dot(q, q)), 1.0f, 1e-5f);
    const float yaw = q.get_eulerAngles().y;
    EXPECT_GT(yaw, 10.0f);
    EXPECT_LT(yaw, 50.0f);
    // A sign-flipped sample is the same rotation and does not cancel the others.
    RotationSmoothingWindow flipped(1.0f, 10);
    flipped.Filter(a);
    const Quaternion negated{-a.x, -a.y, -a.z, -a.w};
    const Quaternion r = flipped.Filter(negated);
    // An angle taken from a dot product close to 1 magnifies rounding errors, hence the wider
    // tolerance here than for the length.
    EXPECT_NEAR(RazezAraruz::Quaternion::Angle(r, a), 0.0f, 0.05f);
    EXPECT_NEAR(std::sqrt(Quaternion::Dot(r, r)), 1.0f, 1e-5f);
}

TEST_F(SmoothingWindowTest, RotationWindowWithAZeroSumGivesTheReference)
{
    // Zero samples (not rotations) sum to zero: the reference sample is returned, not NaN.
    RotationSmoothingWindow window(1.0f, 10);
    const Quaternion zero{0, 0, 0, 0};
    const Quaternion q = window.Filter(zero);
    EXPECT_TRUE(q.Equals(zero));
    EXPECT_FALSE(std::isnan(q.w));
}

TEST_F(SmoothingWindowTest, PitchYawWindowWrapsYaw)
{
    PitchYawSmoothingWindow window(1.0f, 10);
    // The two yaws are 2 degrees apart across the wrap. Plain averaging of four slots at 179 and
    // one at -179 would give about 107 with equal weights. The absolute value accepts a result on
    // either side of 180.
    window.Filter(Vector2{5.0f, 179.0f});
    const Vector2 v = window.Filter(Vector2{5.0f, -179.0f});
    EXPECT_GT(std::fabs(v.y), 178.0f);
    EXPECT_NEAR(v.x, 5.0f, 1e-4f);
}

TEST_F(SmoothingWindowTest, BufferAccessOutsideTheBufferIsLoggedAndRefused)
{
    VectorSmoothingWindow window(1.0f, 10);
    LogCapture capture;
    // No value has been added yet, so even index 0 is outside the buffer and reads as zero.
    EXPECT_TRUE(window.GetBufferValue(0).Equals(Vector3{0, 0, 0}));
    window.AddValue(Vector3{1, 1, 1});
    window.SetBufferValue(5, Vector3{9, 9, 9});
    window.SetBufferValue(-1, Vector3{9, 9, 9});
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(window.GetBufferValue(i).Equals(Vector3{1, 1, 1}));
    // One early read plus writes at 5 and -1 make three entries; valid indices run from 0 to 4.
    // The count also shows that the five reads in the loop logged nothing.
    EXPECT_EQ(capture.entries().size(), 3u);
    window.SetBufferValue(2, Vector3{9, 9, 9});
    EXPECT_TRUE(window.GetBufferValue(2).Equals(Vector3{9, 9, 9}));
}
} // namespace
} // namespace enginetests
