// The smoothing windows' kernel and their element kinds (see GaussianSmoothingWindow.h).

#include "Managed/Vevazuraduz/Utilities/GaussianSmoothingWindow.h"

#include <cmath>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "ScriptingRuntime/ManagedString.h"

namespace Vevazuraduz
{
// Supplies the weights that each smoothing window is built with and the three ways of folding
// buffered samples into one value. Each Compute walks the ring from windowPosition, pairing sample
// k with weight k. The vector and pitch-yaw kinds divide by the kernel sum, while the rotation
// kind normalises its result instead.
float BuildGaussianKernel(float sigma, std::int32_t maxKernelRadius, std::vector<float>& kernel)
{
    // Sigma 2 gives floor(5.0) = 5, so 11 weights, or 7 under a cap of 3. Staying in double until
    // the cap is compared keeps a huge sigma from overflowing the integer cast.
    const double scaled = std::floor(std::fabs(static_cast<double>(sigma)) * 2.5);
    std::int32_t r = maxKernelRadius < 0 ? 0 : maxKernelRadius;
    // A NaN sigma gives no radius; the comparison keeps the cap for any larger value.
    if (!(scaled >= 0.0))
        r = 0;
    else if (scaled < static_cast<double>(r))
        r = static_cast<std::int32_t>(scaled);
    kernel.assign(static_cast<std::size_t>(2 * r + 1), 0.0f);
    // This exit also keeps a zero sigma away from the divisions below.
    if (r == 0)
    {
        kernel[0] = 1.0f;
        return 1.0f;
    }
    const double s = static_cast<double>(sigma);
    // |sigma| under the root: a negative sigma has the same kernel radius, and the root of a negative
    // width would make every weight NaN. (The factor cancels in the kernel sum.)
    const double norm = std::sqrt(2.0 * 3.14159265358979323846 * std::fabs(s));
    float sum = 0.0f;
    for (std::int32_t i = -r; i <= r; ++i)
    {
        const double weight = std::exp(-static_cast<double>(i * i) / (2.0 * s * s)) / norm;
        kernel[static_cast<std::size_t>(i + r)] = static_cast<float>(weight);
        // Adding the rounded floats, not the doubles, matches what Compute multiplies by, so a
        // constant signal keeps its level.
        sum += static_cast<float>(weight);
    }
    return sum;
}

void LogSmoothingWindowIndexError(std::int32_t index, std::int32_t length)
{
    const std::string message = "Smoothing window index " + std::to_string(index) +
                                " is outside its buffer of " + std::to_string(length) + " samples";
    RazezAraruz::Debug::LogError(scripting::StringNew(message.c_str()));
}

Vector3 VectorSmoothingWindow::Compute(std::int32_t windowPosition) const
{
    Vector3 sum{0.0f, 0.0f, 0.0f};
    for (std::int32_t k = 0; k < KernelSize(); ++k)
        sum = sum + At(windowPosition, k) * Kernel()[static_cast<std::size_t>(k)];
    return sum / KernelSum();
}

Quaternion RotationSmoothingWindow::Compute(std::int32_t windowPosition) const
{
    const Quaternion reference = Reference();
    const Quaternion inverse = RazezAraruz::math::Inverse(reference);
    const Quaternion identity = Quaternion::get_identity();
    Quaternion sum{0.0f, 0.0f, 0.0f, 0.0f};
    for (std::int32_t k = 0; k < KernelSize(); ++k)
    {
        const Quaternion relative = inverse * At(windowPosition, k);
        float weight = Kernel()[static_cast<std::size_t>(k)];
        // q and -q are the same rotation, so without the flip they would cancel in the sum. A
        // relative w of -0.9 at weight 0.2 adds +0.18.
        if (Quaternion::Dot(relative, identity) < 0.0f)
            weight = -weight;
        sum.x += relative.x * weight;
        sum.y += relative.y * weight;
        sum.z += relative.z * weight;
        sum.w += relative.w * weight;
    }
    const float length = std::sqrt(Quaternion::Dot(sum, sum));
    // Written as a negation so that a NaN length also falls back to the reference.
    if (!(length > 1e-12f))
        return reference;
    return reference * Quaternion{sum.x / length, sum.y / length, sum.z / length, sum.w / length};
}

Vector2 PitchYawSmoothingWindow::Compute(std::int32_t windowPosition) const
{
    const Vector2 c = Reference();
    Vector2 sum{0.0f, 0.0f};
    for (std::int32_t k = 0; k < KernelSize(); ++k)
    {
        // With reference yaw 179 and sample -179, the raw difference of -358 becomes 2. Pitch, in
        // x, is not wrapped.
        Vector2 d = At(windowPosition, k) - c;
        if (d.y > 180.0f)
            d.y -= 360.0f;
        else if (d.y < -180.0f)
            d.y += 360.0f;
        sum = sum + d * Kernel()[static_cast<std::size_t>(k)];
    }
    // The yaw is not wrapped back, so it can pass 180: a mean difference of 2 from 179 gives 181.
    return c + sum / KernelSum();
}
} // namespace Vevazuraduz
