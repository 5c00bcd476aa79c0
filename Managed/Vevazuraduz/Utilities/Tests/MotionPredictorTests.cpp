// The motion predictor: the first sample, a constant velocity predicted half a second ahead in six
// steps, a circling target predicted along its curve, vertical motion ignored, the smoothing width
// replacing the windows, a shift keeping the history, and the degenerate frame times.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/Vevazuraduz/Utilities/MotionPredictor.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace enginetests
{
namespace
{
using Vevazuraduz::MotionPredictor;
using Vevazuraduz::Vector3;

constexpr float kFrame = 1.0f / 60.0f;

class MotionPredictorTest : public DomainTest
{
protected:
    // Feeds positions p(frame) for the frames given.
    template <class Path>
    static void Feed(MotionPredictor& predictor, int frames, Path path)
    {
        for (int i = 0; i < frames; ++i)
            predictor.AddSampleWithDelta(path(i), kFrame);
    }
};

TEST_F(MotionPredictorTest, FirstSampleOnlyRecordsThePosition)
{
    MotionPredictor predictor;
    EXPECT_TRUE(predictor.IsEmpty());
    predictor.AddSampleWithDelta(Vector3{3, 4, 5}, kFrame);
    EXPECT_FALSE(predictor.IsEmpty());
    EXPECT_TRUE(predictor.AccelerationWindow().IsEmpty());
    EXPECT_TRUE(predictor.PredictWithDelta(0.5f, kFrame).Equals(Vector3{3, 4, 5}));
}

TEST_F(MotionPredictorTest, ConstantVelocityIsPredictedAhead)
{
    MotionPredictor predictor;
    Feed(predictor, 120, [](int i) { return Vector3{static_cast<float>(i) * kFrame, 0, 0}; });
    const Vector3 last = predictor.LastPosition();
    const Vector3 predicted = predictor.PredictWithDelta(0.5f, kFrame);
    EXPECT_NEAR(predicted.x - last.x, 0.5f, 0.01f);
    EXPECT_NEAR(predicted.y, 0.0f, 1e-5f);
    // Look-ahead below half a frame: no steps, the last position.
    EXPECT_TRUE(predictor.PredictWithDelta(kFrame * 0.4f, kFrame).Equals(last));
    // Degenerate frame times give the last position.
    for (float dt : {0.0f, 0.00001f, -1.0f, NAN})
        EXPECT_TRUE(predictor.PredictWithDelta(0.5f, dt).Equals(last)) << dt;
    EXPECT_TRUE(predictor.PredictWithDelta(INFINITY, kFrame).Equals(last));
}

TEST_F(MotionPredictorTest, CirclingTargetIsPredictedAlongItsCurve)
{
    MotionPredictor predictor;
    const float radius = 5.0f;
    const float speed = 1.0f; // radians per second
    auto circle = [&](int i)
    {
        const float angle = speed * static_cast<float>(i) * kFrame;
        return Vector3{radius * std::cos(angle), 0, radius * std::sin(angle)};
    };
    Feed(predictor, 240, circle);
    const Vector3 predicted = predictor.PredictWithDelta(0.5f, kFrame);
    // The smoothed acceleration bends the path towards the centre: the prediction lies inside the
    // straight line along the smoothed velocity, and its step count covers the same time.
    const Vector3 last = predictor.LastPosition();
    const Vector3 straight = last + predictor.VelocityWindow().Value() * 0.5f;
    const auto horizontal = [](Vector3 v) { return std::sqrt(v.x * v.x + v.z * v.z); };
    EXPECT_LT(horizontal(predicted), horizontal(straight));
    EXPECT_GT((predicted - last).get_magnitude(), 0.5f * radius * speed * 0.8f);
    EXPECT_NEAR(predicted.y, 0.0f, 1e-5f);
}

TEST_F(MotionPredictorTest, IgnoreVerticalKeepsARisingTargetInPlace)
{
    MotionPredictor predictor;
    predictor.SetIgnoreVertical(true);
    Feed(predictor, 60, [](int i) { return Vector3{0, static_cast<float>(i) * kFrame * 3.0f, 0}; });
    const Vector3 last = predictor.LastPosition();
    const Vector3 predicted = predictor.PredictWithDelta(0.5f, kFrame);
    EXPECT_NEAR((predicted - last).get_magnitude(), 0.0f, 1e-5f);
}

TEST_F(MotionPredictorTest, SmoothingReplacesTheWindows)
{
    MotionPredictor predictor;
    EXPECT_EQ(predictor.VelocityWindow().KernelSize(), 21);
    Feed(predictor, 10, [](int i) { return Vector3{static_cast<float>(i), 0, 0}; });
    predictor.SetSmoothing(10.0f);
    EXPECT_FALSE(predictor.IsEmpty());
    predictor.SetSmoothing(20.0f);
    EXPECT_TRUE(predictor.IsEmpty());
    EXPECT_EQ(predictor.VelocityWindow().KernelSize(), 61);
    EXPECT_EQ(predictor.AccelerationWindow().KernelSize(), 61);
    EXPECT_EQ(predictor.Smoothing(), 20.0f);
    predictor.SetSmoothing(NAN);
    EXPECT_TRUE(predictor.IsEmpty());
}

TEST_F(MotionPredictorTest, ShiftMovesThePositionAndKeepsTheHistory)
{
    MotionPredictor predictor;
    Feed(predictor, 120, [](int i) { return Vector3{static_cast<float>(i) * kFrame, 0, 0}; });
    const Vector3 before = predictor.PredictWithDelta(0.5f, kFrame);
    predictor.Shift(Vector3{0, 0, 10});
    const Vector3 after = predictor.PredictWithDelta(0.5f, kFrame);
    EXPECT_NEAR(after.x, before.x, 1e-4f);
    EXPECT_NEAR(after.z, before.z + 10.0f, 1e-4f);
    predictor.Clear();
    EXPECT_TRUE(predictor.IsEmpty());
    EXPECT_TRUE(predictor.PredictWithDelta(0.5f, kFrame).Equals(predictor.LastPosition()));
}

TEST_F(MotionPredictorTest, TheEnginesFrameTimeIsWhatTheTimeFormsUse)
{
    MotionPredictor byEngine;
    MotionPredictor byArgument;
    const float dt = RazezAraruz::Time::get_deltaTime();
    for (int i = 0; i < 5; ++i)
    {
        byEngine.AddSample(Vector3{static_cast<float>(i), 0, 0});
        byArgument.AddSampleWithDelta(Vector3{static_cast<float>(i), 0, 0}, dt);
    }
    EXPECT_TRUE(byEngine.Predict(0.5f).Equals(byArgument.PredictWithDelta(0.5f, dt)));
}
} // namespace
} // namespace enginetests
