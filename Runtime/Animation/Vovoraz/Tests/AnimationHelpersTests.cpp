/*
 * Checks curve validity with one table of key times for three curve types, and checks that a path
 * hash built name by name equals the CRC-32 of the joined path.
 */
#include "Runtime/Animation/Vovoraz/AnimationHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Utilities/Crc32.h"

using namespace vovoraz;

namespace
{
// Keys are added in the given order with only their time set, so infinite and NaN times reach the
// curve as they are.
template <class Curve>
Curve CurveAt(const std::vector<float>& times)
{
    Curve curve;
    for (float time : times)
    {
        typename Curve::KeyframeType key;
        key.time = time;
        curve.m_Curve.push_back(key);
    }
    return curve;
}

template <class Curve>
void ExpectValidity()
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        std::vector<float> times;
        bool valid;
    };
    const Case cases[] = {
        {{}, false},           {{0.0f}, true},
        {{0.0f, 1.0f}, true},  {{0.0f, inf}, false},
        {{-inf, 1.0f}, false}, {{0.0f, nan}, false},
        {{nan}, false},        {{0.0f, inf, 2.0f}, true}, // only the ends count
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidCurve(CurveAt<Curve>(c.times)), c.valid) << c.times.size() << " keys";
}
} // namespace

TEST(VovorazAnimationHelpers, ACurveIsValidWithKeysAndFiniteEndTimes)
{
    ExpectValidity<AnimationCurve>();
    ExpectValidity<AnimationCurveVector3>();
    ExpectValidity<AnimationCurveQuaternion>();
}

TEST(VovorazAnimationHelpers, AppendingNamesHashesThePathTheyMake)
{
    auto hashOf = [](const char* text) { return ComputeCrc32(text, std::strlen(text)); };
    // The running value stays unfinished between names: FinishCrc32 gives the hash of the path so
    // far, while the raw value is carried into the next append. The first name, appended to the
    // initial value, gets no slash.
    uint32_t path = AppendPathHash(kCrc32InitialValue, "Hips");
    EXPECT_EQ(FinishCrc32(path), hashOf("Hips"));
    path = AppendPathHash(path, "Spine");
    EXPECT_EQ(FinishCrc32(path), hashOf("Hips/Spine"));
    path = AppendPathHash(path, "Chest");
    EXPECT_EQ(FinishCrc32(path), hashOf("Hips/Spine/Chest"));
    // An empty name still adds its separator.
    EXPECT_EQ(FinishCrc32(AppendPathHash(AppendPathHash(kCrc32InitialValue, "a"), "")), hashOf("a/"));
}
