#pragma once
// The stack's enumerations that effect settings hold as parameters, and their parameter classes
// ("PostProcessing.dll"). Each enumeration is 32-bit; each class fixes T of TypedParameter<T> to it,
// keeps the generic step (the value jumps to `to` once the weight is above 0) and has only the
// constructor that leaves the zero value, not overridden. The hash of a value is its integer.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/PostProcessing/Core/EffectParameters.h"
#include "ScriptingRuntime/Registration.h"

namespace Vantorel::Post
{
enum class OcclusionMethod : std::int32_t
{
    Standard = 0,
    Msvo = 1,
};
enum class OcclusionQuality : std::int32_t
{
    Lowest = 0,
    Low = 1,
    Medium = 2,
    High = 3,
    Ultra = 4,
};
enum class ExposureType : std::int32_t
{
    Progressive = 0,
    Fixed = 1,
};
enum class ColorGradingMode : std::int32_t
{
    Ldr = 0,
    Hdr = 1,
    External = 2,
};
enum class MaxBlurSize : std::int32_t
{
    Narrow = 0,
    Moderate = 1,
    Wide = 2,
    Widest = 3,
};
enum class ReflectionPreset : std::int32_t
{
    VeryLow = 0,
    Low = 1,
    Medium = 2,
    High = 3,
    VeryHigh = 4,
    Highest = 5,
    Extreme = 6,
    Custom = 7,
};
enum class ReflectionResolution : std::int32_t
{
    Downsample = 0,
    Full = 1,
    Supersample = 2,
};
enum class TonemapperMode : std::int32_t
{
    None = 0,
    Preset1 = 1,
    Preset2 = 2,
    Parametric = 3,
};
enum class VignetteStyle : std::int32_t
{
    Classic = 0,
    Masked = 1,
};
} // namespace Vantorel::Post

SCRIPTING_DECLARE_VALUE_TYPE(Vantorel::Post::OcclusionMethod)
SCRIPTING_DECLARE_VALUE_TYPE(Vantorel::Post::OcclusionQuality)
SCRIPTING_DECLARE_VALUE_TYPE(Vantorel::Post::ExposureType)
SCRIPTING_DECLARE_VALUE_TYPE(Vantorel::Post::ColorGradingMode)
SCRIPTING_DECLARE_VALUE_TYPE(Vantorel::Post::MaxBlurSize)
SCRIPTING_DECLARE_VALUE_TYPE(Vantorel::Post::ReflectionPreset)
SCRIPTING_DECLARE_VALUE_TYPE(Vantorel::Post::ReflectionResolution)
SCRIPTING_DECLARE_VALUE_TYPE(Vantorel::Post::TonemapperMode)
SCRIPTING_DECLARE_VALUE_TYPE(Vantorel::Post::VignetteStyle)

namespace Vantorel::Post
{
#define POST_ENUM_PARAM(Name, Enum)                                                                                    \
    struct Name : TypedParameter<Enum>                                                                                 \
    {                                                                                                                  \
        SCRIPTING_OBJECT(Name, TypedParameter<Enum>)                                                                   \
        static Name* New();                                                                                            \
    };
POST_ENUM_PARAM(OcclusionMethodParam, OcclusionMethod)
POST_ENUM_PARAM(OcclusionQualityParam, OcclusionQuality)
POST_ENUM_PARAM(ExposureTypeParam, ExposureType)
POST_ENUM_PARAM(ColorGradingModeParam, ColorGradingMode)
POST_ENUM_PARAM(MaxBlurSizeParam, MaxBlurSize)
POST_ENUM_PARAM(ReflectionPresetParam, ReflectionPreset)
POST_ENUM_PARAM(ReflectionResolutionParam, ReflectionResolution)
POST_ENUM_PARAM(TonemapperModeParam, TonemapperMode)
POST_ENUM_PARAM(VignetteStyleParam, VignetteStyle)
#undef POST_ENUM_PARAM
} // namespace Vantorel::Post
