#pragma once
// The names of the luminance histogram's kernels (Tools/PostProcessing/Shaders): the clear and
// gather kernels with their parameters, found by name, the gather kernel's thread-group size, and
// the histogram's range (log2 luminance -9 to +9 over 128 bins).

#include <cstdint>

namespace Vantorel::Post
{
inline constexpr const char* kHistogramShaderName = "Vantorel/Post Exposure Histogram";
inline constexpr const char* kHistogramClearKernel = "KHistogramClear";
inline constexpr const char* kHistogramGatherKernel = "KHistogramGather";
inline constexpr const char* kHistogramBufferParam = "_HistogramBuffer";
inline constexpr const char* kHistogramSourceParam = "_Source";
inline constexpr const char* kHistogramScaleOffsetResParam = "_ScaleOffsetRes";
inline constexpr std::int32_t kHistogramBins = 128;
inline constexpr float kHistogramMinEv = -9.0f;
inline constexpr float kHistogramMaxEv = 9.0f;
inline constexpr std::int32_t kHistogramGroupSize = 16;
} // namespace Vantorel::Post
