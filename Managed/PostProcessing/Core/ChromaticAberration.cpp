/*
 * Feeds the colour-fringe settings to the composite sheet; it draws nothing itself.
 * RenderAberration picks a spectrum texture, either the one from the settings or a three-texel
 * built-in one, then sets a quality keyword, the scaled amount and that texture. The built-in
 * texture is created on first need, kept in the renderer between frames and destroyed by
 * ReleaseAberration. The registration blocks at the end bind these methods to the virtual slots of
 * settings and renderer.
 */
#include "Managed/PostProcessing/Core/ChromaticAberration.h"

#include "Managed/PostProcessing/Core/EffectAttribute.h"
#include "Managed/PostProcessing/Core/EffectRenderContext.h"
#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/PostProcessing/Utilities/ShaderPropertyIds.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vantorel::Post
{
using RazezAraruz::Color;

// The amount starts at 0, which the enabled test treats as off, so adding the effect changes
// nothing until the amount is raised.
void ChromaticAberration::Construct()
{
    EffectSettings::Construct();
    spectrumLut = TextureParam::New(nullptr, TextureFallback::Black);
    amount = FloatParam::New();
    amount->value = 0.0f;
    reducedQuality = BoolParam::New();
    reducedQuality->value = false;
}

// A NaN amount fails the comparison and counts as off; null parameters give false as well.
bool ChromaticAberration::IsEnabledAndSupportedAberration(EffectRenderContext*)
{
    return enabled != nullptr && enabled->value && amount != nullptr && amount->value > 0.0f;
}

void ChromaticAberrationEffectRenderer::RenderAberration(EffectRenderContext* context)
{
    if (context == nullptr)
        scripting::RaiseArgumentNull("context");
    ChromaticAberration* aberration = settings;
    // Checked before the spectrum is chosen, so a call without settings or sheet fails without
    // creating a texture.
    if (aberration == nullptr || context->compositeSheet == nullptr)
        scripting::RaiseNullReference();
    RazezAraruz::Texture* lut = aberration->spectrumLut->Texture();
    if (lut == nullptr || !RazezAraruz::Object::op_Implicit(lut))
    {
        // Reached only when the settings give no usable texture. The second test rebuilds the
        // cached texture if the reference is still set but the engine object no longer converts to
        // true; otherwise the one from an earlier frame is reused.
        if (builtInSpectrum == nullptr || !RazezAraruz::Object::op_Implicit(builtInSpectrum))
        {
            auto* made = static_cast<RazezAraruz::Texture2D*>(scripting::ObjectNew(RazezAraruz::Texture2D::ManagedClass()));
            // Three texels wide and one high, which has to match the three entries of the pixel
            // array below.
            made->ConstructWithFormat(3, 1, 3, false);
            made->set_name(scripting::StringNew(kBuiltInSpectrumName));
            made->set_filterMode(1);
            made->set_wrapMode(1);
            made->set_anisoLevel(0);
            // The texture is a runtime helper and not part of the saved scene, so the renderer
            // owns it and must destroy it itself in ReleaseAberration.
            made->set_hideFlags(RazezAraruz::HideFlags::DontSave);
            scripting::Array* pixels = scripting::ArrayNew(scripting::ManagedClassOf<Color>::Get(), 3, nullptr);
            Color* entries = scripting::ArrayData<Color>(pixels);
            // Pure red, green and blue from left to right, all opaque.
            entries[0] = Color{1.0f, 0.0f, 0.0f, 1.0f};
            entries[1] = Color{0.0f, 1.0f, 0.0f, 1.0f};
            entries[2] = Color{0.0f, 0.0f, 1.0f, 1.0f};
            made->SetPixelsAll(pixels);
            // SetPixelsAll only changes the texture's pixel data on the CPU side; Apply uploads
            // it, so leaving it out would show stale contents.
            made->Apply(true, false);
            // Stored only once the texture is complete, so an exception while building it does not
            // leave a half-made one in the cache.
            builtInSpectrum = made;
        }
        lut = builtInSpectrum;
    }
    EffectSheet* sheet = context->compositeSheet;
    sheet->EnableKeyword(
        scripting::StringNew(aberration->reducedQuality->value ? kAberrationReducedKeyword : kAberrationFullKeyword));
    RazezAraruz::MaterialPropertyBlock* block = sheet->get_propertyBlock();
    auto* ids = ShaderPropertyIds::Ids();
    // Scales the setting down for the shader: the full amount of 1 becomes 0.05, and 0.5 becomes
    // 0.025. No clamp is applied here; the 0 to 1 range is only an attribute on the field.
    block->SetFloat(ids->aberrationAmountId, aberration->amount->value * 0.05f);
    block->SetTexture(ids->spectralLutId, lut);
}

// Destroys only the texture made by this renderer, never the one assigned in the settings.
// Clearing the reference lets a later RenderAberration build a new one.
void ChromaticAberrationEffectRenderer::ReleaseAberration()
{
    EffectUtils::SafeDestroy(builtInSpectrum);
    builtInSpectrum = nullptr;
}
} // namespace Vantorel::Post

using namespace Vantorel::Post;

SCRIPTING_CLASS(ChromaticAberration, kPostProcessingNamespace, "ChromaticAberration", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    builder.Attribute<EffectAttribute>(ChromaticAberrationEffectRenderer::ManagedClass(), kChromaticAberrationMenuText,
                                       true);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        builder.Field<&ChromaticAberration::spectrumLut>("spectrumLut"), "Shift the hue of chromatic aberrations.");
    auto& amount = builder.Field<&ChromaticAberration::amount>("amount");
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(amount, 0.0f, 1.0f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(amount, "Amount of tangential distortion.");
    auto& reduced = builder.Field<&ChromaticAberration::reducedQuality>("reducedQuality");
    // Lets settings saved under the former name keep their quality choice.
    scripting::AddAttribute<RazezAraruz::FormerlySerializedAsAttribute>(reduced, "mobileOptimized");
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        reduced, "Boost performances by lowering the effect quality. This settings is meant to be used on mobile and "
                 "other low-end platforms but can also provide a nice performance boost on desktops and consoles.");
    builder.Constructor<&ChromaticAberration::Construct>();
    SCRIPTING_OVERRIDE(EffectSettingsVirtuals, IsEnabledAndSupported, IsEnabledAndSupportedAberration);
}

SCRIPTING_CLASS(ChromaticAberrationEffectRenderer, kPostProcessingNamespace, "ChromaticAberrationEffectRenderer",
                kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    // An object reference that lives across frames, in contrast to the plain ids Bloom's renderer
    // leaves unregistered. It is private because it is a cache, not a setting.
    builder.Field<&ChromaticAberrationEffectRenderer::builtInSpectrum>("builtInSpectrum", scripting::kFieldPrivate);
    SCRIPTING_OVERRIDE(EffectRendererVirtuals, Render, RenderAberration);
    // Without this override the built-in texture would stay alive after the renderer is released,
    // as no other method here destroys it.
    SCRIPTING_OVERRIDE(EffectRendererVirtuals, Release, ReleaseAberration);
}
