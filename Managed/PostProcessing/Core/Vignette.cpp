/*
 * Builds the vignette's default parameters, decides whether the effect counts for a frame, and
 * hands its values to the composite sheet instead of drawing. The settings' virtual check tests
 * the mode and the parameters that mode depends on; the renderer's virtual Render then reads the
 * same parameter objects and fills the sheet's property block. The two share the settings object,
 * and the renderer reads its parameters without null tests, so it counts on the check having
 * passed first. The registrations at the end put both methods in the virtual slots through which
 * they are reached.
 */
#include "Managed/PostProcessing/Core/Vignette.h"

#include <algorithm>
#include <cmath>

#include "Managed/PostProcessing/Core/EffectAttribute.h"
#include "Managed/PostProcessing/Utilities/FieldAttributes.h"
#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/PostProcessing/Utilities/ShaderPropertyIds.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vantorel::Post
{
// Gives each field its own parameter object. The default intensity of 0 keeps a new Classic
// vignette off until a volume raises it, whatever the other values are.
void Vignette::Construct()
{
    EffectSettings::Construct();
    mode = VignetteStyleParam::New();
    mode->value = VignetteStyle::Classic;
    color = ColorParam::New();
    color->value = RazezAraruz::Color{0.0f, 0.0f, 0.0f, 1.0f};
    center = Vector2Param::New();
    center->value = RazezAraruz::Vector2{0.5f, 0.5f};
    intensity = FloatParam::New();
    intensity->value = 0.0f;
    smoothness = FloatParam::New();
    smoothness->value = 0.2f;
    roundness = FloatParam::New();
    roundness->value = 1.0f;
    rounded = BoolParam::New();
    rounded->value = false;
    // With the Black fallback, blending a volume that has a mask with one that has none moves the
    // mask towards opaque black. At t = 0.25 a mask on the `from` side is blended a quarter of the
    // way to black, and a mask on the `to` side three quarters (1 - 0.25).
    mask = TextureParam::New(nullptr, TextureFallback::Black);
    opacity = FloatParam::New();
    opacity->value = 1.0f;
}

// The context plays no part in the answer. Null parameters count as off rather than raising, and a
// NaN intensity or opacity is off too, since NaN > 0 is false.
bool Vignette::IsEnabledAndSupportedVignette(EffectRenderContext*)
{
    if (enabled == nullptr || !enabled->value || mode == nullptr)
        return false;
    if (mode->value == VignetteStyle::Classic)
        return intensity != nullptr && intensity->value > 0.0f;
    if (mode->value == VignetteStyle::Masked)
    {
        // Opacity is 1 by default, so in Masked mode the mask usually decides. A destroyed texture
        // can still be a non-null pointer, hence the second test through op_Implicit.
        RazezAraruz::Texture* texture = mask != nullptr ? mask->Texture() : nullptr;
        return opacity != nullptr && opacity->value > 0.0f && texture != nullptr &&
               RazezAraruz::Object::op_Implicit(texture);
    }
    // A mode value outside the two known ones is off. This matters because RenderVignette treats
    // whatever is not Classic as Masked.
    return false;
}

// A null context raises an argument error naming it, while missing settings raise a null
// reference. Both tests come before the sheet is touched, so a failure there leaves no keyword
// enabled.
void VignetteEffectRenderer::RenderVignette(EffectRenderContext* context)
{
    if (context == nullptr)
        scripting::RaiseArgumentNull("context");
    Vignette* vignette = settings;
    if (vignette == nullptr)
        scripting::RaiseNullReference();
    EffectSheet* sheet = context->compositeSheet;
    // The keyword goes on the sheet's material, not in the property block, so it stays on until
    // something clears it; nothing here does.
    sheet->EnableKeyword(scripting::StringNew(kVignetteKeyword));
    RazezAraruz::MaterialPropertyBlock* block = sheet->get_propertyBlock();
    auto* ids = ShaderPropertyIds::Ids();
    block->SetColor(ids->vignetteColorId, vignette->color->value);
    if (vignette->mode->value == VignetteStyle::Classic)
    {
        block->SetFloat(ids->vignetteModeId, 0.0f);
        const RazezAraruz::Vector2 c = vignette->center->value;
        block->SetVector(ids->vignetteCenterId, RazezAraruz::Vector4{c.x, c.y, 0.0f, 0.0f});
        // For example, intensity 0.5, smoothness 0.2, roundness 0.5 and rounded off are sent as
        // (1.5, 1, 3.5, 0), the third being 0.5 x 6 + 0.5.
        block->SetVector(ids->vignetteParamsId,
                         RazezAraruz::Vector4{vignette->intensity->value * 3.0f, vignette->smoothness->value * 5.0f,
                                              Roundness(vignette->roundness->value),
                                              vignette->rounded->value ? 1.0f : 0.0f});
    }
    else
    {
        block->SetFloat(ids->vignetteModeId, 1.0f);
        RazezAraruz::Texture* texture = vignette->mask->Texture();
        // The mask is tested again at the time of use. Without a live one no texture is set, but
        // the mode and the opacity are still sent.
        if (texture == nullptr || !RazezAraruz::Object::op_Implicit(texture))
            texture = nullptr;
        if (texture != nullptr)
            block->SetTexture(ids->vignetteMaskId, texture);
        // A NaN opacity (from a broken override) counts as none rather than reaching the program.
        const float o = vignette->opacity->value;
        // The NaN test has to be separate because std::clamp returns NaN unchanged: both of its
        // comparisons are false. An opacity of 1.5 is sent as 1.
        block->SetFloat(ids->vignetteOpacityId, std::isnan(o) ? 0.0f : std::clamp(o, 0.0f, 1.0f));
    }
}
} // namespace Vantorel::Post

using namespace Vantorel::Post;

SCRIPTING_CLASS(Vignette, kPostProcessingNamespace, "Vignette", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    builder.Attribute<EffectAttribute>(VignetteEffectRenderer::ManagedClass(), kVignetteMenuText, true);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        builder.Field<&Vignette::mode>("mode"),
        "Use the \"Classic\" mode for parametric controls. Use the \"Masked\" mode to use your own texture mask.");
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(builder.Field<&Vignette::color>("color"),
                                                                "Vignette color. Use the alpha channel for transparency.");
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        builder.Field<&Vignette::center>("center"), "Sets the vignette center point (screen center is [0.5,0.5]).");
    // Held by reference so that the range and the tooltip land on the same field record.
    auto& intensity = builder.Field<&Vignette::intensity>("intensity");
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(intensity, 0.0f, 1.0f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(intensity, "Amount of vignetting on screen.");
    auto& smoothness = builder.Field<&Vignette::smoothness>("smoothness");
    // The lower bound of 0.01 keeps the smoothness sent to the program at 0.05 or more (0.01 x 5)
    // for values within the range. RenderVignette does not enforce it: only opacity is clamped
    // there.
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(smoothness, 0.01f, 1.0f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(smoothness, "Smoothness of the vignette borders.");
    auto& roundness = builder.Field<&Vignette::roundness>("roundness");
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(roundness, 0.0f, 1.0f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(roundness,
                                                                "Lower values will make a square-ish vignette.");
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        builder.Field<&Vignette::rounded>("rounded"),
        "Should the vignette be perfectly round or be dependent on the current aspect ratio?");
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(builder.Field<&Vignette::mask>("mask"),
                                                                "A black and white mask to use as a vignette.");
    auto& opacity = builder.Field<&Vignette::opacity>("opacity");
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(opacity, 0.0f, 1.0f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(opacity, "Mask opacity.");
    builder.Constructor<&Vignette::Construct>();
    // Callers reach the check through the EffectSettings slot, so without this line
    // IsEnabledAndSupportedVignette would not be what they run.
    SCRIPTING_OVERRIDE(EffectSettingsVirtuals, IsEnabledAndSupported, IsEnabledAndSupportedVignette);
}

SCRIPTING_CLASS(VignetteEffectRenderer, kPostProcessingNamespace, "VignetteEffectRenderer", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    SCRIPTING_OVERRIDE(EffectRendererVirtuals, Render, RenderVignette);
}
