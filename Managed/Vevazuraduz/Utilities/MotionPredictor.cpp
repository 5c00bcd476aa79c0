// MotionPredictor (see MotionPredictor.h).

#include "Managed/Vevazuraduz/Utilities/MotionPredictor.h"

#include <cmath>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"

namespace Vevazuraduz
{
namespace
{
// Turns a stream of positions into a smoothed velocity and a smoothed velocity change, then steps
// the last position forward with both. AddSampleWithDelta writes the two windows and
// m_LastPosition, and PredictWithDelta reads them without changing anything. The velocity window
// doubles as the started flag, so after Clear or a new smoothing width the next sample begins a
// fresh history.
constexpr float kMinDeltaTime = 0.00001f;
} // namespace

MotionPredictor::MotionPredictor() : m_Velocity(10.0f, 10), m_Acceleration(10.0f, 10) {}

std::int32_t MotionPredictor::KernelRadiusFor(float smoothing)
{
    // A width of 20 gives radius 30, hence 61 weights; a width of 5 gives 7, which is raised to
    // 10.
    const float scaled = std::floor(smoothing * 1.5f);
    // A NaN or huge width keeps the minimum radius cap; the window caps r by sigma itself.
    if (!(scaled > 10.0f))
        return 10;
    if (scaled > 1000.0f)
        return 1000;
    return static_cast<std::int32_t>(scaled);
}

void MotionPredictor::SetSmoothing(float smoothing)
{
    // NaN never equals itself, so setting NaN rebuilds the windows on each call, while repeating
    // an ordinary width keeps the history.
    if (smoothing == m_Smoothing)
        return;
    m_Smoothing = smoothing;
    const std::int32_t radius = KernelRadiusFor(smoothing);
    m_Velocity = VectorSmoothingWindow(smoothing, radius);
    m_Acceleration = VectorSmoothingWindow(smoothing, radius);
}

void MotionPredictor::Clear()
{
    // m_LastPosition survives, so predictions answer that position until new samples bring a
    // velocity.
    m_Velocity.Clear();
    m_Acceleration.Clear();
}

void MotionPredictor::AddSample(Vector3 position)
{
    AddSampleWithDelta(position, RazezAraruz::Time::get_deltaTime());
}

void MotionPredictor::AddSampleWithDelta(Vector3 position, float deltaTime)
{
    if (IsEmpty())
    {
        m_Velocity.AddValue(Vector3{0.0f, 0.0f, 0.0f});
    }
    else if (deltaTime > kMinDeltaTime)
    {
        // Read before AddValue, or the change would be measured against an average that already
        // contains the new velocity.
        const Vector3 previous = m_Velocity.Value();
        Vector3 velocity = (position - m_LastPosition) / deltaTime;
        if (m_IgnoreVertical)
            velocity.y = 0.0f;
        m_Velocity.AddValue(velocity);
        m_Acceleration.AddValue(velocity - previous);
    }
    m_LastPosition = position;
}

Vector3 MotionPredictor::Predict(float lookaheadTime) const
{
    return PredictWithDelta(lookaheadTime, RazezAraruz::Time::get_deltaTime());
}

Vector3 MotionPredictor::PredictWithDelta(float lookaheadTime, float deltaTime) const
{
    Vector3 pos = m_LastPosition;
    if (!(deltaTime > kMinDeltaTime))
        return pos;
    const float ratio = lookaheadTime / deltaTime;
    if (!std::isfinite(ratio))
        return pos;
    std::int32_t steps = RazezAraruz::Mathf::RoundToInt(ratio);
    if (steps > kMaxSteps)
        steps = kMaxSteps;
    if (steps <= 0)
        return pos;
    // The cap lengthens the steps, not the time covered: 0.5 s at 60 frames per second rounds to
    // 30 steps, is capped at 6, and h becomes about 0.083 s.
    const float h = lookaheadTime / static_cast<float>(steps);
    Vector3 v = m_Velocity.IsEmpty() ? Vector3{0.0f, 0.0f, 0.0f} : m_Velocity.Value();
    Vector3 a = m_Acceleration.IsEmpty() ? Vector3{0.0f, 0.0f, 0.0f} : m_Acceleration.Value();
    for (std::int32_t i = 0; i < steps; ++i)
    {
        pos = pos + v * h;
        const Vector3 next = v + a * h;
        // Needs the velocity from before and after the step, so v is replaced afterwards.
        a = RazezAraruz::math::FromToRotation(v, next) * a;
        v = next;
    }
    return pos;
}
} // namespace Vevazuraduz
