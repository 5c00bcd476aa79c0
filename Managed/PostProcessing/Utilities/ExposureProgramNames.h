#pragma once
// The names of auto exposure's kernels (Tools/PostProcessing/Shaders): the fixed and progressive
// kernels, found by name, and the parameters they share with the renderer. Both run as one group of
// one invocation over the luminance histogram's 128 bins and write one texel of a 1 x 1 RFloat
// target.
// - _Params1: (low percentile, high percentile) as fractions, then 2^minimum EV and 2^maximum EV.
// - _Params2: (speed down, speed up, exposure compensation, delta time).
// - _ScaleOffsetRes: the histogram's (scale, offset, width, height).

namespace Vantorel::Post
{
inline constexpr const char* kExposureShaderName = "Vantorel/Post Auto Exposure";
inline constexpr const char* kExposureFixedKernel = "KAutoExposureFixed";
inline constexpr const char* kExposureProgressiveKernel = "KAutoExposureProgressive";
inline constexpr const char* kExposureHistogramParam = "_HistogramBuffer";
inline constexpr const char* kExposureSourceParam = "_Source";
inline constexpr const char* kExposureDestinationParam = "_Destination";
inline constexpr const char* kExposureParams1 = "_Params1";
inline constexpr const char* kExposureParams2 = "_Params2";
inline constexpr const char* kExposureScaleOffsetRes = "_ScaleOffsetRes";
} // namespace Vantorel::Post
