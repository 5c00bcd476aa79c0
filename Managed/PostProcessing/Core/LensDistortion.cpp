/*
 * Turns the lens settings into two shader vectors and leaves them on the composite sheet, without
 * drawing anything itself. The settings object first decides whether the effect has any visible
 * result; the renderer then passes the raw values through a free function that holds all the
 * arithmetic and touches no state. Because the output is only a keyword and block values, the
 * renderer has to run before the composite sheet is drawn.
 */
#include "Managed/PostProcessing/Core/LensDistortion.h"

#include <algorithm>
#include <cmath>

#include "Managed/PostProcessing/Core/EffectAttribute.h"
#include "Managed/PostProcessing/Core/EffectRenderContext.h"
#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/FieldAttributes.h"
#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/PostProcessing/Utilities/ShaderPropertyIds.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vantorel::Post
{
namespace
{
// Makes a fresh parameter on each call, so no two settings share an object and changing one leaves
// the others alone.
FloatParam* FloatOf(float value)
{
    FloatParam* parameter = FloatParam::New();
    parameter->value = value;
    return parameter;
}
} // namespace

// The defaults are neutral: an amount of 0 makes the enabled test below answer false.
void LensDistortion::Construct()
{
    EffectSettings::Construct();
    amount = FloatOf(0.0f);
    multiplierX = FloatOf(1.0f);
    multiplierY = FloatOf(1.0f);
    centerPointX = FloatOf(0.0f);
    centerPointY = FloatOf(0.0f);
    screenScale = FloatOf(1.0f);
}

// Only the enabled parameter is tested for null; the others are read directly, so Construct must
// have run before an enabled instance is asked.
bool LensDistortion::IsEnabledAndSupportedDistortion(EffectRenderContext*)
{
    if (enabled == nullptr || !enabled->value)
        return false;
    // Compares with a tolerance, so a tiny amount of either sign also counts as off.
    if (RazezAraruz::Mathf::Approximately(amount->value, 0.0f))
        return false;
    // One multiplier above 0 is enough, which allows distortion along a single axis. Written as a
    // negated test, it also rejects the case where both values are NaN.
    if (!(multiplierX->value > 0.0f || multiplierY->value > 0.0f))
        return false;
    return !EffectUtils::get_xrActive();
}

DistortionVectors DistortionVectorsFor(float amount, float multiplierX, float multiplierY, float centerX, float centerY,
                                       float screenScale)
{
    // The sign is dropped here and the floor of 1 keeps the angle above 0, so the reciprocal below
    // stays finite. An amount of 50 or -50 gives 80, and 0.5 gives 1.6.
    const float a = 1.6f * std::max(std::fabs(amount), 1.0f);
    // The cap holds the half angle at 80 degrees or less, well short of 90, where the tangent
    // grows without bound. For 80 degrees theta is about 1.396 and sigma about 1.678. The factor
    // converts degrees to radians.
    const float theta = std::min(160.0f, a) * 0.017453292f;
    const float sigma = 2.0f * std::tan(theta * 0.5f);
    DistortionVectors out{};
    out.centerScale = RazezAraruz::Vector4{centerX, centerY, std::max(multiplierX, 1e-4f), std::max(multiplierY, 1e-4f)};
    // The first component is positive for either sign, about 1.396 for an amount of 50 and 0.716
    // for -50, so the sign itself travels only in the last one. screenScale is a divisor and must
    // not be 0; a scale of 2 is sent as 0.5.
    out.amount = RazezAraruz::Vector4{amount >= 0.0f ? theta : 1.0f / theta, sigma, 1.0f / screenScale, amount};
    return out;
}

void LensDistortionEffectRenderer::RenderDistortion(EffectRenderContext* context)
{
    if (context == nullptr)
        scripting::RaiseArgumentNull("context");
    LensDistortion* lens = settings;
    // Both references are checked before anything is written, so a failure here leaves the
    // composite sheet unchanged.
    if (lens == nullptr || context->compositeSheet == nullptr)
        scripting::RaiseNullReference();
    EffectSheet* sheet = context->compositeSheet;
    const DistortionVectors vectors =
        DistortionVectorsFor(lens->amount->value, lens->multiplierX->value, lens->multiplierY->value,
                             lens->centerPointX->value, lens->centerPointY->value, lens->screenScale->value);
    sheet->EnableKeyword(scripting::StringNew(kDistortionKeyword));
    // The block is filled without being cleared, because other effects such as grain keep their
    // values in it too.
    RazezAraruz::MaterialPropertyBlock* block = sheet->get_propertyBlock();
    auto* ids = ShaderPropertyIds::Ids();
    block->SetVector(ids->distortionCenterScaleId, vectors.centerScale);
    block->SetVector(ids->distortionAmountId, vectors.amount);
}
} // namespace Vantorel::Post

using namespace Vantorel::Post;

SCRIPTING_CLASS(LensDistortion, kPostProcessingNamespace, "LensDistortion", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    builder.Attribute<EffectAttribute>(LensDistortionEffectRenderer::ManagedClass(), kLensDistortionMenuText, true);
    auto& amount = builder.Field<&LensDistortion::amount>("amount");
    // The ends of this range meet the angle cap exactly: 1.6 x 100 = 160 degrees.
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(amount, -100.0f, 100.0f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(amount, "Total distortion amount.");
    // The two multipliers' labels stand swapped, as the editor has always shown them.
    auto& x = builder.Field<&LensDistortion::multiplierX>("multiplierX");
    // A multiplier of 0 is allowed here and is raised to 0.0001 when the vectors are made.
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(x, 0.0f, 1.0f);
    scripting::AddAttribute<LabelAttribute>(x, "Y Multiplier");
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        x, "Intensity multiplier on X axis. Set it to 0 to disable distortion on this axis.");
    auto& y = builder.Field<&LensDistortion::multiplierY>("multiplierY");
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(y, 0.0f, 1.0f);
    scripting::AddAttribute<LabelAttribute>(y, "X Multiplier");
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        y, "Intensity multiplier on Y axis. Set it to 0 to disable distortion on this axis.");
    auto& cx = builder.Field<&LensDistortion::centerPointX>("centerPointX");
    scripting::AddAttribute<RazezAraruz::FieldSpacingAttribute>(cx);
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(cx, -1.0f, 1.0f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(cx, "Distortion center point (X axis).");
    auto& cy = builder.Field<&LensDistortion::centerPointY>("centerPointY");
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(cy, -1.0f, 1.0f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(cy, "Distortion center point (Y axis).");
    auto& scale = builder.Field<&LensDistortion::screenScale>("screenScale");
    scripting::AddAttribute<RazezAraruz::FieldSpacingAttribute>(scale);
    // The lower end keeps the reciprocal sent to the composite at 100 or less.
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(scale, 0.01f, 5.0f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(scale, "Global screen scaling.");
    builder.Constructor<&LensDistortion::Construct>();
    // Without this binding the slot would not lead to the distortion's own test, which holds the
    // amount, multiplier and XR conditions.
    SCRIPTING_OVERRIDE(EffectSettingsVirtuals, IsEnabledAndSupported, IsEnabledAndSupportedDistortion);
}

// Only Render is bound, since this renderer owns no texture or buffer that would need releasing.
SCRIPTING_CLASS(LensDistortionEffectRenderer, kPostProcessingNamespace, "LensDistortionEffectRenderer",
                kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    SCRIPTING_OVERRIDE(EffectRendererVirtuals, Render, RenderDistortion);
}
