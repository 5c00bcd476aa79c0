// Damping: the share of a correction applied per frame, its frame-rate independence, and the cases
// that apply all of it or none of it.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Managed/Vevazuraduz/Utilities/Damper.h"

namespace
{
using Vevazuraduz::Damper;
using Vevazuraduz::Vector3;

struct DampCase
{
    float initial;
    float dampTime;
    float deltaTime;
    float applied;
};

TEST(DamperTest, AppliesTheShareOfTheCorrection)
{
    const std::vector<DampCase> cases = {
        {10.0f, 1.0f, 1.0f, 9.9f},        // 99 % after the damping time
        {10.0f, 1.0f, 0.5f, 9.0f},        // 90 % after half of it
        {10.0f, 0.0f, 0.3f, 10.0f},       // no damping time: all of it
        {10.0f, 0.00005f, 0.3f, 10.0f},   // below 0.0001 counts as none
        {10.0f, 1.0f, 0.0f, 0.0f},        // no time passed: none of it
        {10.0f, 1.0f, -1.0f, 0.0f},       // the reset marker: none of it
        {0.00005f, 1.0f, 1.0f, 0.00005f}, // a negligible correction is applied whole
        {-10.0f, 2.0f, 2.0f, -9.9f},      // negative corrections are symmetric
    };
    for (const DampCase& c : cases)
        EXPECT_NEAR(Damper::Damp(c.initial, c.dampTime, c.deltaTime), c.applied, 1e-4f)
            << c.initial << ", " << c.dampTime << ", " << c.deltaTime;
}

TEST(DamperTest, IsIndependentOfTheFrameRate)
{
    // Ten frames of 0.1 s leave what one frame of 1 s leaves.
    float remaining = 10.0f;
    for (int i = 0; i < 10; ++i)
        remaining -= Damper::Damp(remaining, 1.0f, 0.1f);
    EXPECT_NEAR(remaining, 10.0f - Damper::Damp(10.0f, 1.0f, 1.0f), 1e-4f);
}

TEST(DamperTest, VectorFormsDampEachComponent)
{
    const Vector3 perComponent = Damper::Damp(Vector3{10, 10, 10}, Vector3{1, 0, 2}, 1.0f);
    EXPECT_NEAR(perComponent.x, 9.9f, 1e-4f);
    EXPECT_EQ(perComponent.y, 10.0f);
    EXPECT_NEAR(perComponent.z, Damper::Damp(10.0f, 2.0f, 1.0f), 1e-6f);
    const Vector3 shared = Damper::Damp(Vector3{10, -10, 0}, 1.0f, 0.5f);
    EXPECT_NEAR(shared.x, 9.0f, 1e-4f);
    EXPECT_NEAR(shared.y, -9.0f, 1e-4f);
    EXPECT_EQ(shared.z, 0.0f);
}

TEST(DamperTest, DecayHelpers)
{
    EXPECT_NEAR(Damper::DecayConstant(2.0f, 0.01f), std::log(100.0f) / 2.0f, 1e-6f);
    EXPECT_NEAR(Damper::DecayedRemainder(8.0f, std::log(2.0f), 3.0f), 1.0f, 1e-5f);
}
} // namespace
