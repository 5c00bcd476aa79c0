/*
 * Checks that CompressedAnimationCurve packs a rotation curve and gives it back within known
 * losses, and that it refuses packed data whose parts disagree. MakeCurve builds the input for
 * both tests. The first test compresses each curve, writes it to bytes, reads those back and
 * decodes the result, so packing and serialization are checked together. The second damages one
 * field after Compress, then expects Decompress to log the mismatch and leave its output alone.
 */
#include "Runtime/Graphics/Mesh/CompressedAnimationCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Tests/LogCapture.h"

namespace
{
// The shape of a clip's rotation curve record: a path and quaternion keys.
struct RotationCurve
{
    core::string path;
    AnimationCurveQuaternion curve;
};

// Key i holds the unit quaternion (0, sin 0.3i, 0, cos 0.3i). Its in-slope and out-slope differ,
// so the tests can tell whether out-slopes were stored or copied from the in-slopes.
RotationCurve MakeCurve(std::vector<float> times, bool nanInSlope)
{
    RotationCurve curve;
    curve.path = "Root/Arm";
    curve.curve.m_PreInfinity = kCurveInfinityPingPong;
    curve.curve.m_PostInfinity = kCurveInfinityRepeat;
    for (size_t i = 0; i < times.size(); ++i)
    {
        KeyframeQuaternion key(times[i], Quaternionf(0.0f, std::sin(0.3f * i), 0.0f, std::cos(0.3f * i)));
        key.inSlope = Quaternionf(0.5f, -0.25f * i, 0.0f, 1.0f);
        key.outSlope = Quaternionf(-1.0f, 0.75f, 0.25f * i, 0.0f);
        // Non-default weighting, so that the round trip can show it is not kept: decoded keys have
        // mode 0 and default weights.
        key.weightedMode = kKeyframeWeightedIn;
        key.inWeight = Quaternionf(0.9f, 0.9f, 0.9f, 0.9f);
        curve.curve.m_Curve.push_back(key);
    }
    if (nanInSlope && !times.empty())
        curve.curve.m_Curve[0].inSlope.z = NAN;
    return curve;
}

TEST(CompressedAnimationCurveTest, RotationCurvesRoundTrip)
{
    struct Case
    {
        const char* what;
        std::vector<float> times;
        bool nanInSlope;
        std::vector<uint32_t> deltas;
        std::vector<float> decodedTimes;
        uint32_t slopeItems;
    };
    // Times are stored as differences in hundredths, counted from 0 or from a negative first time:
    // -0.5, 0, 1.25 gives 0, 50, 125 and decodes to 0, 0.5, 1.75. A step back wraps in 32 bits:
    // 1.0 to 0.25 is -75, stored as 2^32 - 75. Slopes take four floats per key, or eight with the
    // out-slopes, so two keys give 8 or 16.
    const Case cases[] = {
        {"a negative first time", {-0.5f, 0.0f, 1.25f}, false, {0, 50, 125}, {0.0f, 0.5f, 1.75f}, 12},
        {"positive times keep their origin at 0", {0.5f, 1.0f}, false, {50, 50}, {0.5f, 1.0f}, 8},
        {"keys out of order", {1.0f, 0.25f}, false, {100, 0xFFFFFFFFu - 74}, {1.0f, 0.25f}, 8},
        {"a NaN in-slope stores the out-slopes too", {0.0f, 0.1f}, true, {0, 10}, {0.0f, 0.1f}, 16},
        {"no keys", {}, false, {}, {}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const RotationCurve source = MakeCurve(c.times, c.nanInSlope);
        CompressedAnimationCurve compressed;
        ASSERT_TRUE(compressed.Compress(source));
        std::vector<uint32_t> deltas(compressed.m_Times.m_NumItems);
        ASSERT_TRUE(UnpackInts(compressed.m_Times, deltas.data()));
        EXPECT_EQ(deltas, c.deltas);
        EXPECT_EQ(compressed.m_Values.m_NumItems, c.times.size());
        EXPECT_EQ(compressed.m_Slopes.m_NumItems, c.slopeItems);
        EXPECT_EQ(compressed.m_Slopes.m_BitSize, c.times.empty() ? 0u : 6u);

        // Through the stored form.
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(WriteValueToMemory(compressed, bytes));
        CompressedAnimationCurve stored;
        ASSERT_TRUE(ReadValueFromMemory(stored, bytes));

        RotationCurve decoded;
        // A key is already present, so the size check below would fail if Decompress appended
        // instead of replacing.
        decoded.curve.m_Curve.push_back(KeyframeQuaternion(9.0f, Quaternionf()));
        ASSERT_TRUE(stored.Decompress(decoded));
        EXPECT_EQ(decoded.path, source.path);
        EXPECT_EQ(decoded.curve.m_PreInfinity, kCurveInfinityPingPong);
        EXPECT_EQ(decoded.curve.m_PostInfinity, kCurveInfinityRepeat);
        ASSERT_EQ(decoded.curve.m_Curve.size(), c.times.size());
        // Six bits over the slopes' range.
        const float slopeTolerance = stored.m_Slopes.m_Range / 63.0f * 0.5f + 1e-5f;
        for (size_t i = 0; i < c.times.size(); ++i)
        {
            SCOPED_TRACE(i);
            const KeyframeQuaternion& in = source.curve.m_Curve[i];
            const KeyframeQuaternion& out = decoded.curve.m_Curve[i];
            EXPECT_FLOAT_EQ(out.time, c.decodedTimes[i]);
            EXPECT_NEAR(out.value.y, in.value.y, 2e-3f);
            EXPECT_NEAR(out.value.w, in.value.w, 2e-3f);
            // Key 0 carries the NaN, so its in-slope is not compared.
            if (!(c.nanInSlope && i == 0))
            {
                EXPECT_NEAR(out.inSlope.y, in.inSlope.y, slopeTolerance);
            }
            if (c.nanInSlope)
            {
                EXPECT_NEAR(out.outSlope.x, in.outSlope.x, slopeTolerance);
                EXPECT_NEAR(out.outSlope.z, in.outSlope.z, slopeTolerance);
            }
            else
            {
                EXPECT_EQ(out.outSlope.x, out.inSlope.x) << "out-slopes are the in-slopes";
                EXPECT_EQ(out.outSlope.y, out.inSlope.y);
            }
            EXPECT_EQ(out.weightedMode, 0);
            EXPECT_EQ(out.inWeight.x, kCurveDefaultWeight);
            EXPECT_EQ(out.outWeight.w, kCurveDefaultWeight);
        }
    }
}

TEST(CompressedAnimationCurveTest, RotationCurvesThatDisagreeAreRefused)
{
    struct Case
    {
        const char* what;
        void (*damage)(CompressedAnimationCurve&);
    };
    // The curve has three keys, so it should hold 3 times, 3 values and 12 slope floats, or 24
    // with out-slopes; 20 is neither. A time wider than 32 bits cannot fit the decoded integer.
    // With a bit size of 0 a vector needs no bytes, so only comparing its count with the values
    // exposes the last case.
    const Case cases[] = {
        {"a value short", [](CompressedAnimationCurve& c) { c.m_Values.m_NumItems = 2; }},
        {"values past their bytes", [](CompressedAnimationCurve& c) { c.m_Values.m_Data.resize(11); }},
        {"slopes for other keys", [](CompressedAnimationCurve& c) { c.m_Slopes.m_NumItems = 20; }},
        {"times in 40 bits", [](CompressedAnimationCurve& c) { c.m_Times.m_BitSize = 40; }},
        {"more times than values, none of them stored",
         [](CompressedAnimationCurve& c)
         {
             c.m_Times.m_BitSize = 0;
             c.m_Times.m_NumItems = 0xFFFFFFFFu;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CompressedAnimationCurve compressed;
        ASSERT_TRUE(compressed.Compress(MakeCurve({0.0f, 0.5f, 1.0f}, false)));
        c.damage(compressed);
        RotationCurve decoded;
        // Marks the output with a path and a key that the source lacks, to show that a refused
        // decode writes neither.
        decoded.path = "kept";
        decoded.curve.m_Curve.push_back(KeyframeQuaternion(9.0f, Quaternionf()));
        LogCapture capture;
        EXPECT_FALSE(compressed.Decompress(decoded));
        EXPECT_EQ(capture.Count("do not agree"), 1u);
        EXPECT_EQ(decoded.path, "kept");
        ASSERT_EQ(decoded.curve.m_Curve.size(), 1u);
        EXPECT_EQ(decoded.curve.m_Curve[0].time, 9.0f);
    }
}
} // namespace
