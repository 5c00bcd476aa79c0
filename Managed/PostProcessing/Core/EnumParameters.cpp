/*
 * Gives the nine enumeration parameter classes their factory functions, compiles their generic
 * base for the matching enumeration, and describes both enumerations and classes to the scripting
 * runtime. The factories share one template, which allocates through the runtime's class record
 * and then runs the constructor. The rest is registration: value types first list their names and
 * integers, then one macro registers the parameter classes. An enumeration and its parameter
 * therefore appear in four separate lists here, as well as in the header's declarations, and these
 * have to stay in step.
 */
#include "Managed/PostProcessing/Core/EnumParameters.h"

#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "ScriptingRuntime/Registration.h"

namespace Vantorel::Post
{
namespace
{
// P must provide ManagedClass() and Construct(), as the classes declared with SCRIPTING_OBJECT in
// the header do. One body serves all nine factories, so a change to how parameters are made
// applies to them together.
template <class P>
P* MakeEnumParam()
{
    // Allocation and construction are separate steps here: the object comes from the runtime under
    // P's own class record, and Construct has to run before the caller receives it.
    auto* parameter = static_cast<P*>(scripting::ObjectNew(P::ManagedClass()));
    parameter->Construct();
    return parameter;
}
} // namespace

// Defines the static New() that the header declares for a parameter class. The macro is undefined
// after the list so that the name does not leak into later code.
#define POST_ENUM_PARAM_NEW(Name)                                                                                      \
    Name* Name::New()                                                                                                  \
    {                                                                                                                  \
        return MakeEnumParam<Name>();                                                                                  \
    }
POST_ENUM_PARAM_NEW(OcclusionMethodParam)
POST_ENUM_PARAM_NEW(OcclusionQualityParam)
POST_ENUM_PARAM_NEW(ExposureTypeParam)
POST_ENUM_PARAM_NEW(ColorGradingModeParam)
POST_ENUM_PARAM_NEW(MaxBlurSizeParam)
POST_ENUM_PARAM_NEW(ReflectionPresetParam)
POST_ENUM_PARAM_NEW(ReflectionResolutionParam)
POST_ENUM_PARAM_NEW(TonemapperModeParam)
POST_ENUM_PARAM_NEW(VignetteStyleParam)
#undef POST_ENUM_PARAM_NEW

// The enumeration closed forms.
template struct TypedParameter<OcclusionMethod>;
// Explicit instantiation compiles the members of the generic base for this enumeration in this
// translation unit, so the template's definitions must be visible through the included headers.
template struct TypedParameter<OcclusionQuality>;
template struct TypedParameter<ExposureType>;
template struct TypedParameter<ColorGradingMode>;
template struct TypedParameter<MaxBlurSize>;
template struct TypedParameter<ReflectionPreset>;
template struct TypedParameter<ReflectionResolution>;
template struct TypedParameter<TonemapperMode>;
template struct TypedParameter<VignetteStyle>;
} // namespace Vantorel::Post

using namespace Vantorel::Post;

// Names and integers are typed by hand and mirror the enum in the header. Nothing here compares
// the two, so a value added or renumbered there must be changed here as well.
SCRIPTING_VALUE_TYPE(OcclusionMethod, kPostProcessingNamespace, "OcclusionMethod", kPostProcessingFileName)
{
    builder.Value("Standard", 0);
    builder.Value("Msvo", 1);
}
SCRIPTING_VALUE_TYPE(OcclusionQuality, kPostProcessingNamespace, "OcclusionQuality", kPostProcessingFileName)
{
    builder.Value("Lowest", 0);
    builder.Value("Low", 1);
    builder.Value("Medium", 2);
    builder.Value("High", 3);
    builder.Value("Ultra", 4);
}
SCRIPTING_VALUE_TYPE(ExposureType, kPostProcessingNamespace, "ExposureType", kPostProcessingFileName)
{
    builder.Value("Progressive", 0);
    builder.Value("Fixed", 1);
}
SCRIPTING_VALUE_TYPE(ColorGradingMode, kPostProcessingNamespace, "ColorGradingMode", kPostProcessingFileName)
{
    builder.Value("Ldr", 0);
    builder.Value("Hdr", 1);
    builder.Value("External", 2);
}
SCRIPTING_VALUE_TYPE(MaxBlurSize, kPostProcessingNamespace, "MaxBlurSize", kPostProcessingFileName)
{
    builder.Value("Narrow", 0);
    builder.Value("Moderate", 1);
    builder.Value("Wide", 2);
    builder.Value("Widest", 3);
}
SCRIPTING_VALUE_TYPE(ReflectionPreset, kPostProcessingNamespace, "ReflectionPreset", kPostProcessingFileName)
{
    // The values run without gaps from 0 to 7, in the order of the C++ enum. Zero is VeryLow,
    // which is therefore what a newly constructed ReflectionPresetParam holds.
    builder.Value("VeryLow", 0);
    builder.Value("Low", 1);
    builder.Value("Medium", 2);
    builder.Value("High", 3);
    builder.Value("VeryHigh", 4);
    builder.Value("Highest", 5);
    builder.Value("Extreme", 6);
    builder.Value("Custom", 7);
}
SCRIPTING_VALUE_TYPE(ReflectionResolution, kPostProcessingNamespace, "ReflectionResolution",
                     kPostProcessingFileName)
{
    builder.Value("Downsample", 0);
    builder.Value("Full", 1);
    builder.Value("Supersample", 2);
}
SCRIPTING_VALUE_TYPE(TonemapperMode, kPostProcessingNamespace, "TonemapperMode", kPostProcessingFileName)
{
    // Zero is None, so a new TonemapperModeParam starts there; giving 0 to another name would
    // change that starting value.
    builder.Value("None", 0);
    builder.Value("Preset1", 1);
    builder.Value("Preset2", 2);
    builder.Value("Parametric", 3);
}
SCRIPTING_VALUE_TYPE(VignetteStyle, kPostProcessingNamespace, "VignetteStyle", kPostProcessingFileName)
{
    builder.Value("Classic", 0);
    builder.Value("Masked", 1);
}

// Each class only fixes T: the generic step and its one constructor.
#define POST_ENUM_PARAM_CLASS(Name)                                                                                    \
    SCRIPTING_CLASS(Name, kPostProcessingNamespace, #Name, kPostProcessingFileName)                                    \
    {                                                                                                                  \
        builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);                 \
        builder.Constructor<&Name::Construct>();                                                                       \
    }
// The macro turns the C++ identifier into the managed name, so renaming a class in C++ also
// renames it for the runtime.
POST_ENUM_PARAM_CLASS(OcclusionMethodParam)
POST_ENUM_PARAM_CLASS(OcclusionQualityParam)
POST_ENUM_PARAM_CLASS(ExposureTypeParam)
POST_ENUM_PARAM_CLASS(ColorGradingModeParam)
POST_ENUM_PARAM_CLASS(MaxBlurSizeParam)
POST_ENUM_PARAM_CLASS(ReflectionPresetParam)
POST_ENUM_PARAM_CLASS(ReflectionResolutionParam)
POST_ENUM_PARAM_CLASS(TonemapperModeParam)
POST_ENUM_PARAM_CLASS(VignetteStyleParam)
#undef POST_ENUM_PARAM_CLASS
