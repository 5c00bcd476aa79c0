/*
 * Produces the film grain input for the composite in two steps: a small noise texture is baked by
 * a draw recorded into the context's command buffer, then that texture and its parameters are
 * placed on the shared composite sheet. The settings object only holds values and decides whether
 * the effect runs; the renderer reads those values each time it renders. Two pieces of state
 * outlive a frame, the lookup texture and the offset counter, and releasing resets both. The
 * registrations at the end connect these methods to the virtual slots through which effects are
 * called.
 */
#include "Managed/PostProcessing/Core/Grain.h"

#include <cmath>

#include "Managed/PostProcessing/Core/EffectAttribute.h"
#include "Managed/PostProcessing/Utilities/ConstantNames.h"
#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/FieldAttributes.h"
#include "Managed/PostProcessing/Utilities/HaltonSequence.h"
#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/PostProcessing/Utilities/ShaderPropertyIds.h"
#include "Managed/PostProcessing/Utilities/TextureFormatSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vantorel::Post
{
namespace RR = RazezAraruz::Rendering;

// The base constructor runs first, then every parameter gets its own object. With strength at 0 a
// new instance reports itself as not enabled until strength is raised.
void Grain::Construct()
{
    EffectSettings::Construct();
    coloredGrain = BoolParam::New();
    coloredGrain->value = true;
    strength = FloatParam::New();
    strength->value = 0.0f;
    particleSize = FloatParam::New();
    particleSize->value = 1.0f;
    luminanceContribution = FloatParam::New();
    luminanceContribution->value = 0.8f;
}

bool Grain::IsEnabledAndSupportedGrain(EffectRenderContext*)
{
    // The null tests come before the reads, so an instance whose parameters are not yet made
    // answers false instead of failing. A strength of exactly 0 also answers false, which saves
    // the bake.
    return enabled != nullptr && enabled->value && strength != nullptr && strength->value > 0.0f;
}

// Asked only while the lookup is being made, so the chosen format stays with the texture until it
// is made again. The same number is tested and returned, and the caller casts it back to the
// format type.
std::int32_t GrainEffectRenderer::LookupFormat()
{
    return TextureFormatSupport::IsRenderFormatSupported(static_cast<RazezAraruz::RenderTextureFormat>(2)) ? 2 : 0;
}

void GrainEffectRenderer::RenderGrain(EffectRenderContext* context)
{
    if (context == nullptr)
        scripting::RaiseArgumentNull("context");
    Grain* grain = settings;
    if (grain == nullptr)
        scripting::RaiseNullReference();
    const float time = RazezAraruz::Time::get_realtimeSinceStartup();
    // The mask keeps the index within 0 to 1023 whatever the field holds: 1024 gives 0 and -1
    // gives 1023.
    const std::int32_t i = sampleIndex & 1023;
    const float ox = HaltonSequence::Sample(i, 2);
    const float oy = HaltonSequence::Sample(i, 3);
    // Advances after the current index was read, so the frame that used 1023 leaves 0 behind and
    // the offsets repeat every 1024 renders.
    if (++sampleIndex >= 1024)
        sampleIndex = 0;
    // The order matters: the object's own validity test and IsCreated are reached only for a
    // non-null reference, and IsCreated only for an object that passed the validity test.
    if (grainLookup == nullptr || !RazezAraruz::Object::op_Implicit(grainLookup) || !grainLookup->IsCreated())
    {
        // Reached with null on the first render too, so SafeDestroy has to accept null.
        EffectUtils::SafeDestroy(grainLookup);
        auto* made = static_cast<RazezAraruz::RenderTexture*>(scripting::ObjectNew(RazezAraruz::RenderTexture::ManagedClass()));
        made->ConstructWithFormatAndReadWrite(kGrainLookupSize, kGrainLookupSize, 0,
                                              static_cast<RazezAraruz::RenderTextureFormat>(LookupFormat()),
                                              static_cast<RazezAraruz::RenderTextureReadWrite>(0));
        made->set_filterMode(1);
        made->set_wrapMode(0);
        made->set_anisoLevel(0);
        made->set_name(scripting::StringNew(kGrainLookupName));
        made->Create();
        // Stored only after the texture is configured and created; later frames then skip this
        // block and bake into the same texture.
        grainLookup = made;
    }
    EffectSheet* sheet = context->sheets->GetSheetOf(context->resources->shaders->grainBaker);
    RazezAraruz::MaterialPropertyBlock* block = sheet->get_propertyBlock();
    // Empties the baker's block so that no value from an earlier use remains beside the two set
    // below.
    block->Clear();
    auto* ids = ShaderPropertyIds::Ids();
    // Wrapping keeps the phase small however long the program has run: 23.5 seconds gives 3.5. The
    // phase jumps back to 0 every ten seconds.
    block->SetFloat(ids->grainPhaseId, std::fmod(time, 10.0f));
    block->SetVector(ids->grainNoiseParamsId, RazezAraruz::Vector4{12.9898f, 78.233f, 43758.5453f, 0.0f});
    scripting::String* sampleName = ConstantName("Grain Lookup");
    context->command->BeginSample(sampleName);
    // The bake needs no input image, hence the None source. The pass number follows coloredGrain,
    // so switching colour needs no new texture.
    EffectUtils::DrawFullscreenSheet(context->command, RR::RenderTargetIdentifier::Of(RR::RenderTargetKind::None),
                                     RR::RenderTargetIdentifier::Of(grainLookup), sheet,
                                     grain->coloredGrain->value ? 1 : 0, false);
    context->command->EndSample(sampleName);
    EffectSheet* composite = context->compositeSheet;
    composite->EnableKeyword(ConstantName(kGrainKeyword));
    // This block is shared with other effects, such as the lens distortion that writes its vectors
    // there, so it must not be cleared here as the baker's block was.
    RazezAraruz::MaterialPropertyBlock* uber = composite->get_propertyBlock();
    uber->SetTexture(ids->grainTextureId, grainLookup);
    // Strength is scaled by 20 on its way to the program: a setting of 0.5 arrives as 10.
    uber->SetVector(ids->grainParams1Id,
                    RazezAraruz::Vector4{grain->luminanceContribution->value, grain->strength->value * 20.0f, 0.0f, 0.0f});
    // The first two components count how often the lookup repeats across the screen. At 1920 x
    // 1080 with size 1 they are 1920 / 128 = 15 and 1080 / 128 = 8.4375; size 3 gives 5 and
    // 2.8125, so the grains look larger. Size is a divisor and must not be 0.
    const float size = grain->particleSize->value;
    uber->SetVector(ids->grainParams2Id,
                    RazezAraruz::Vector4{static_cast<float>(context->width) / static_cast<float>(grainLookup->get_width()) / size,
                                         static_cast<float>(context->height) / static_cast<float>(grainLookup->get_height()) / size,
                                         ox, oy});
}

// Clearing the reference makes the next render build a new lookup. A second call only passes null
// to SafeDestroy.
void GrainEffectRenderer::ReleaseGrain()
{
    EffectUtils::SafeDestroy(grainLookup);
    grainLookup = nullptr;
    sampleIndex = 0;
}
} // namespace Vantorel::Post

using namespace Vantorel::Post;

// The ranges below are attributes on the fields; neither Construct nor RenderGrain clamps to them,
// so a value set from code reaches the programs as it is.
SCRIPTING_CLASS(Grain, kPostProcessingNamespace, "Grain", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    // Links the settings type to the renderer type that draws it.
    builder.Attribute<EffectAttribute>(GrainEffectRenderer::ManagedClass(), kGrainMenuText, true);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(builder.Field<&Grain::coloredGrain>("coloredGrain"),
                                                                "Enable the use of colored grain.");
    auto& strength = builder.Field<&Grain::strength>("strength");
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(strength, 0.0f, 1.0f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(strength,
                                                                "Grain strength. Higher means more visible grain.");
    auto& size = builder.Field<&Grain::particleSize>("particleSize");
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(size, 0.3f, 3.0f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(size, "Grain particle size.");
    auto& luminance = builder.Field<&Grain::luminanceContribution>("luminanceContribution");
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(luminance, 0.0f, 1.0f);
    scripting::AddAttribute<LabelAttribute>(luminance, "Luminance Contribution");
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        luminance, "Controls the noisiness response curve based on scene luminance. Lower values mean less noise in "
                   "dark areas.");
    builder.Constructor<&Grain::Construct>();
    // Binds the virtual slot to a method of another name; a rename must be made here as well.
    SCRIPTING_OVERRIDE(EffectSettingsVirtuals, IsEnabledAndSupported, IsEnabledAndSupportedGrain);
}

SCRIPTING_CLASS(GrainEffectRenderer, kPostProcessingNamespace, "GrainEffectRenderer", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    builder.Field<&GrainEffectRenderer::grainLookup>("grainLookup", scripting::kFieldPrivate);
    builder.Field<&GrainEffectRenderer::sampleIndex>("sampleIndex", scripting::kFieldPrivate);
    // Both slots are needed: Render creates the lookup and Release gives it back.
    SCRIPTING_OVERRIDE(EffectRendererVirtuals, Render, RenderGrain);
    SCRIPTING_OVERRIDE(EffectRendererVirtuals, Release, ReleaseGrain);
}
