#pragma once
// MotionPredictor: where a target fed once per frame will be a short time ahead, for the look-ahead
// of the aim and framing stages. Velocities (position change / deltaTime, y dropped with
// IgnoreVertical) and their per-sample changes are smoothed in two Gaussian windows of sigma
// Smoothing (maximum kernel radius max(10, floor(Smoothing 1.5))); changing Smoothing replaces both
// windows and so the history. The first sample only records the position (a zero velocity).
//
// Predict integrates at most six steps of lookahead / steps seconds (steps the nearest integer to
// lookahead / deltaTime, capped at 6), turning the acceleration with the velocity at each step so a
// curving target is predicted along its curve; no steps (a look-ahead below half a frame), a
// deltaTime of 0.00001 or less, or a step count that is not a number give the last position.
//
// AddSample and Predict read the engine's Time.deltaTime; the ...WithDelta forms take it as an
// argument (the owners that know their own step, and the tests).
//
// Threads: main thread; one owner per predictor.

#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/Vevazuraduz/Utilities/GaussianSmoothingWindow.h"

namespace Vevazuraduz
{
class MotionPredictor
{
public:
    static constexpr int kMaxSteps = 6;

    MotionPredictor();

    float Smoothing() const { return m_Smoothing; }
    void SetSmoothing(float smoothing);
    bool IgnoreVertical() const { return m_IgnoreVertical; }
    void SetIgnoreVertical(bool ignore) { m_IgnoreVertical = ignore; }
    bool IsEmpty() const { return m_Velocity.IsEmpty(); }
    void Clear();
    void Shift(Vector3 delta) { m_LastPosition = m_LastPosition + delta; }
    void AddSample(Vector3 position);
    void AddSampleWithDelta(Vector3 position, float deltaTime);
    Vector3 Predict(float lookaheadTime) const;
    Vector3 PredictWithDelta(float lookaheadTime, float deltaTime) const;

    const VectorSmoothingWindow& VelocityWindow() const { return m_Velocity; }
    const VectorSmoothingWindow& AccelerationWindow() const { return m_Acceleration; }
    Vector3 LastPosition() const { return m_LastPosition; }

private:
    static std::int32_t KernelRadiusFor(float smoothing);

    Vector3 m_LastPosition{0.0f, 0.0f, 0.0f};
    float m_Smoothing = 10.0f;
    bool m_IgnoreVertical = false;
    VectorSmoothingWindow m_Velocity;
    VectorSmoothingWindow m_Acceleration;
};
} // namespace Vevazuraduz
