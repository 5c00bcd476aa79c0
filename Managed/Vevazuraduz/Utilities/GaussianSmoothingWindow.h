#pragma once
// GaussianSmoothingWindow<T>: a ring buffer of the latest KernelSize samples filtered with a Gaussian
// kernel, and its three element kinds (VectorSmoothingWindow, RotationSmoothingWindow,
// PitchYawSmoothingWindow), which supply Compute.
//
// The kernel has 2r + 1 weights, r = min(maxKernelRadius, floor(|sigma| 2.5)); r = 0 gives [1].
// Weights are e^(-i^2 / (2 sigma^2)) / sqrt(2 pi |sigma|) in double precision, stored as floats, and the
// kernel sum is the sum of the stored weights. The buffer is made on the first AddValue, filled with
// that sample, so the first Value is the sample itself; Clear drops it. Filter on a kernel of fewer
// than three weights returns its input and never makes a buffer. Value reads from the oldest sample
// to the newest (kernel[0] weighs the oldest).
//
// The rotation kind sums the samples taken relative to the reference sample (the one at the write
// position), each weight negated when the relative rotation lies in the other hemisphere, and
// returns the reference turned by the normalised sum; a zero sum gives the reference itself. (The
// sum of weighted unit quaternions is not a rotation until it is normalised.) The pitch-yaw kind
// averages differences from the reference, the yaw difference wrapped into -180..180 once, so yaws
// of 179 and -179 average to 180, not 0.
//
// A negative maxKernelRadius is taken as 0; GetBufferValue and SetBufferValue outside the buffer
// (or without one) log an error and answer the zero value / change nothing.
//
// Threads: main thread; one owner per window.

#include <cstdint>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"

namespace Vevazuraduz
{
using RazezAraruz::Quaternion;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;

// The kernel of (sigma, maxKernelRadius) into weights, answering their sum.
float BuildGaussianKernel(float sigma, std::int32_t maxKernelRadius, std::vector<float>& kernel);
// The error line of a buffer index outside the buffer.
void LogSmoothingWindowIndexError(std::int32_t index, std::int32_t length);

template <class T>
class GaussianSmoothingWindow
{
public:
    GaussianSmoothingWindow(float sigma, std::int32_t maxKernelRadius)
        : m_KernelSum(BuildGaussianKernel(sigma, maxKernelRadius, m_Kernel)), m_Sigma(sigma)
    {
    }
    virtual ~GaussianSmoothingWindow() = default;
    GaussianSmoothingWindow(const GaussianSmoothingWindow&) = default;
    GaussianSmoothingWindow& operator=(const GaussianSmoothingWindow&) = default;

    float Sigma() const { return m_Sigma; }
    std::int32_t KernelSize() const { return static_cast<std::int32_t>(m_Kernel.size()); }
    std::int32_t BufferLength() const { return static_cast<std::int32_t>(m_Buffer.size()); }
    bool IsEmpty() const { return !m_HasBuffer; }
    void Clear()
    {
        m_Buffer.clear();
        m_HasBuffer = false;
        m_CurrentPosition = 0;
    }
    const std::vector<float>& Kernel() const { return m_Kernel; }
    float KernelSum() const { return m_KernelSum; }
    std::int32_t CurrentPosition() const { return m_CurrentPosition; }

    void AddValue(T v)
    {
        const std::int32_t size = KernelSize();
        if (!m_HasBuffer)
        {
            m_Buffer.assign(static_cast<std::size_t>(size), v);
            m_HasBuffer = true;
            m_CurrentPosition = size - 1 < 1 ? size - 1 : 1;
        }
        m_Buffer[static_cast<std::size_t>(m_CurrentPosition)] = v;
        if (++m_CurrentPosition >= size)
            m_CurrentPosition = 0;
    }
    T Filter(T v)
    {
        if (KernelSize() < 3)
            return v;
        AddValue(v);
        return Value();
    }
    // The filtered value; the zero value when there is no buffer yet.
    T Value() const
    {
        if (!m_HasBuffer)
            return T{};
        return Compute(m_CurrentPosition);
    }
    void SetBufferValue(std::int32_t index, T v)
    {
        if (index < 0 || index >= BufferLength())
        {
            LogSmoothingWindowIndexError(index, BufferLength());
            return;
        }
        m_Buffer[static_cast<std::size_t>(index)] = v;
    }
    T GetBufferValue(std::int32_t index) const
    {
        if (index < 0 || index >= BufferLength())
        {
            LogSmoothingWindowIndexError(index, BufferLength());
            return T{};
        }
        return m_Buffer[static_cast<std::size_t>(index)];
    }
    // The filtered value of the buffer read from windowPosition onwards (the buffer exists).
    virtual T Compute(std::int32_t windowPosition) const = 0;

protected:
    const T& At(std::int32_t windowPosition, std::int32_t k) const
    {
        return m_Buffer[static_cast<std::size_t>((windowPosition + k) % KernelSize())];
    }
    const T& Reference() const { return m_Buffer[static_cast<std::size_t>(m_CurrentPosition)]; }

private:
    std::vector<T> m_Buffer;
    std::vector<float> m_Kernel;
    float m_KernelSum = 1.0f;
    std::int32_t m_CurrentPosition = 0;
    float m_Sigma = 0.0f;
    bool m_HasBuffer = false;
};

class VectorSmoothingWindow final : public GaussianSmoothingWindow<Vector3>
{
public:
    VectorSmoothingWindow(float sigma, std::int32_t maxKernelRadius = 10)
        : GaussianSmoothingWindow(sigma, maxKernelRadius)
    {
    }
    Vector3 Compute(std::int32_t windowPosition) const override;
};

class RotationSmoothingWindow final : public GaussianSmoothingWindow<Quaternion>
{
public:
    RotationSmoothingWindow(float sigma, std::int32_t maxKernelRadius = 10)
        : GaussianSmoothingWindow(sigma, maxKernelRadius)
    {
    }
    Quaternion Compute(std::int32_t windowPosition) const override;
};

class PitchYawSmoothingWindow final : public GaussianSmoothingWindow<Vector2>
{
public:
    PitchYawSmoothingWindow(float sigma, std::int32_t maxKernelRadius = 10)
        : GaussianSmoothingWindow(sigma, maxKernelRadius)
    {
    }
    Vector2 Compute(std::int32_t windowPosition) const override;
};
} // namespace Vevazuraduz
