/*
 * Turns the bloom settings into a glow texture and into values on the shared composite sheet.
 * InitBloom must run first, because RenderBloom addresses its temporary targets through the ids
 * stored in the pyramid. RenderBloom asks Layout for the first size and the level count, steps
 * through the smaller sizes with NextLevel, then draws back up from the coarsest level to the
 * first. One target outlives the call: it is published as the global bloom texture and its id is
 * handed on in context->bloomTargetId. The registration blocks at the end expose the settings and
 * bind both types to their virtual slots.
 */
#include "Managed/PostProcessing/Core/Bloom.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Managed/PostProcessing/Core/EffectAttribute.h"
#include "Managed/PostProcessing/Core/EffectDebugLayer.h"
#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/FieldAttributes.h"
#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/PostProcessing/Utilities/ShaderPropertyIds.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vantorel::Post
{
namespace RA = RazezAraruz;
namespace RR = RazezAraruz::Rendering;

namespace
{
// Shared by Construct and by the NaN fallbacks in RenderBloom, so a NaN setting renders like an
// untouched one. Threshold and clamp are in gamma space here and are converted to linear at render
// time.
constexpr float kDefaultThreshold = 1.0f;
constexpr float kDefaultKnee = 0.5f;
constexpr float kDefaultClamp = 65472.0f;

// Replaces NaN only; infinities and out-of-range values pass through unchanged.
float OrDefault(float v, float fallback)
{
    return std::isnan(v) ? fallback : v;
}
} // namespace

// Strength starts at 0, which IsEnabledAndSupportedBloom treats as off, so a new Bloom draws
// nothing until its strength is raised.
void Bloom::Construct()
{
    EffectSettings::Construct();
    strength = FloatParam::New();
    strength->value = 0.0f;
    brightnessThreshold = FloatParam::New();
    brightnessThreshold->value = kDefaultThreshold;
    kneeSoftness = FloatParam::New();
    kneeSoftness->value = kDefaultKnee;
    brightnessClamp = FloatParam::New();
    brightnessClamp->value = kDefaultClamp;
    spread = FloatParam::New();
    spread->value = 7.0f;
    anamorphicDistortion = FloatParam::New();
    anamorphicDistortion->value = 0.0f;
    tint = ColorParam::New();
    tint->value = RA::Color{1.0f, 1.0f, 1.0f, 1.0f};
    reducedQuality = BoolParam::New();
    reducedQuality->value = false;
    lensDirt = TextureParam::New(nullptr, TextureFallback::Black);
    lensDirtIntensity = FloatParam::New();
    lensDirtIntensity->value = 0.0f;
}

// A NaN strength fails the > 0 comparison and so counts as off. The null tests let a partly built
// object answer false instead of being dereferenced.
bool Bloom::IsEnabledAndSupportedBloom(EffectRenderContext*)
{
    return enabled != nullptr && enabled->value && strength != nullptr && strength->value > 0.0f;
}

// Worked case: 1920 x 1080, no distortion, spread 7. The first level is 960 x 540, log2(960) is
// about 9.907, and adding 7 - 10 gives 6.907. That makes 6 iterations and a sampleScale of 0.5 +
// 0.907 = 1.407. The fraction goes into the sample scale so that the glow can still grow between
// two whole level counts.
BloomLayout BloomEffectRenderer::Layout(std::int32_t screenWidth, std::int32_t screenHeight, float anamorphic,
                                        float spread, bool doubleWide)
{
    // Only one of rw and rh can be above 0, so the distortion enlarges one side and leaves the
    // other at half. At -1 the width divisor drops from 2 to 1, and 1920 x 1080 gives 1920 x 540;
    // at 1 it gives 960 x 1080. The clamp keeps both divisors between 1 and 2.
    const float ratio = std::isnan(anamorphic) ? 0.0f : std::clamp(anamorphic, -1.0f, 1.0f);
    const float rw = ratio < 0.0f ? -ratio : 0.0f;
    const float rh = ratio > 0.0f ? ratio : 0.0f;
    const std::int32_t tw =
        static_cast<std::int32_t>(std::floor(static_cast<float>(screenWidth) / (2.0f - rw)));
    const std::int32_t th =
        static_cast<std::int32_t>(std::floor(static_cast<float>(screenHeight) / (2.0f - rh)));
    BloomLayout layout{};
    // A screen under 2 texels on a side would give a level of 0 texels: it keeps one.
    layout.width = std::max(doubleWide ? tw * 2 : tw, 1);
    layout.height = std::max(th, 1);
    // An empty screen still has one texel per level: log2 of 0 would have no floor.
    const std::int32_t s = std::max(std::max(tw, th), 1);
    // A NaN would pass through min and the later clamp and reach the integer cast, so it is
    // replaced here. The level count is taken from the single-eye width: tw is not doubled in s,
    // so double-wide rendering does not add a level.
    const float reach = std::isnan(spread) ? 1.0f : std::min(spread, 10.0f);
    const float logs = std::log2(static_cast<float>(s)) + reach - 10.0f;
    const float li = std::floor(logs);
    // Clamped while still a float, so the cast stays in range. The lower limit of 1 matters to
    // RenderBloom, which indexes pyramid[iterations - 1]; the upper limit is the length of that
    // array.
    layout.iterations = static_cast<std::int32_t>(std::clamp(li, 1.0f, static_cast<float>(kBloomMaxLevels)));
    // Uses the unclamped floor, so the scale stays from 0.5 up to 1.5 even when the level count
    // was clamped. For logs = -2.3 the floor is -3 and the scale is 1.2, with one iteration.
    layout.sampleScale = 0.5f + logs - li;
    return layout;
}

// Width 1002 halves to 501, which double-wide raises to 502 so that both eyes keep equal halves.
// Height simply rounds down: 135 becomes 67. A side that has reached 1 stays there, so there may
// be more levels than halvings.
void BloomEffectRenderer::NextLevel(std::int32_t& width, std::int32_t& height, bool doubleWide)
{
    const std::int32_t half = width / 2;
    width = std::max(doubleWide && (half & 1) != 0 ? half + 1 : half, 1);
    height = std::max(height / 2, 1);
}

// The result holds the tiling in x and y and the offset in z and w. The side on which the dirt is
// relatively too long is cropped, half of the excess at each end.
RA::Vector4 BloomEffectRenderer::DirtTileOffset(float dirtWidth, float dirtHeight, float screenWidth,
                                                float screenHeight)
{
    RA::Vector4 tileOffset{1.0f, 1.0f, 0.0f, 0.0f};
    // Empty sizes have no ratio: the dirt is then stretched over the screen.
    if (!(dirtWidth > 0.0f && dirtHeight > 0.0f && screenWidth > 0.0f && screenHeight > 0.0f))
        return tileOffset;
    // A square dirt on a 1920 x 1080 screen has ratios 1 and 1.778, so y = 0.5625 and w = 0.21875:
    // the middle 56% of the dirt's height is shown over its full width. Equal ratios take neither
    // branch and keep the full texture.
    const float dirtRatio = dirtWidth / dirtHeight;
    const float screenRatio = screenWidth / screenHeight;
    if (dirtRatio > screenRatio)
    {
        tileOffset.x = screenRatio / dirtRatio;
        tileOffset.z = (1.0f - tileOffset.x) * 0.5f;
    }
    else if (dirtRatio < screenRatio)
    {
        tileOffset.y = dirtRatio / screenRatio;
        tileOffset.w = (1.0f - tileOffset.y) * 0.5f;
    }
    return tileOffset;
}

// Gives each level its own pair of names, from _BloomMipDown0 and _BloomMipUp0 to the pair ending
// in 15, so that targets of different levels never share an id while they are allocated together.
void BloomEffectRenderer::InitBloom()
{
    texelSizeId = RA::Shader::PropertyToID(scripting::StringNew(kBloomTexelSizeName));
    for (std::int32_t i = 0; i < kBloomMaxLevels; ++i)
    {
        const std::string digits = std::to_string(i);
        pyramid[i].downId =
            RA::Shader::PropertyToID(scripting::StringNew((kBloomDownPrefix + digits).c_str()));
        pyramid[i].upId = RA::Shader::PropertyToID(scripting::StringNew((kBloomUpPrefix + digits).c_str()));
    }
}

// Records the whole effect into the context's command buffer. Needs the ids from InitBloom, and a
// context whose command, sheets, resources and composite sheet are set. The composite sheet is
// only given values here; it is not drawn.
void BloomEffectRenderer::RenderBloom(EffectRenderContext* context)
{
    if (context == nullptr)
        scripting::RaiseArgumentNull("context");
    Bloom* bloom = settings;
    if (bloom == nullptr)
        scripting::RaiseNullReference();
    RR::CommandBuffer* cmd = context->command;
    scripting::String* sampleName = scripting::StringNew(kBloomSampleName);
    cmd->BeginSample(sampleName);
    auto* ids = ShaderPropertyIds::Ids();
    EffectSheet* sheet = context->sheets->GetSheetOf(context->resources->shaders->bloom);
    RA::MaterialPropertyBlock* properties = sheet->get_propertyBlock();
    RA::Texture* exposure = context->exposureTexture;
    // The pointer is tested first, then the engine object's own conversion, so a reference that is
    // set but converts to false is replaced as well. The lens dirt below gets the same treatment.
    if (exposure == nullptr || !RA::Object::op_Implicit(exposure))
        exposure = EffectUtils::get_solidWhite();
    properties->SetTexture(ids->autoExposureTextureId, exposure);

    RA::Camera* camera = context->get_camera();
    // The null test on the camera must stay ahead of the eye query. The result goes to both Layout
    // and NextLevel, which have to agree on whether widths are doubled.
    const bool doubleWide = context->stereo && context->stereoMode == 1 && camera != nullptr &&
                            camera->get_stereoTargetEye() == 3;
    const BloomLayout layout = Layout(context->screenWidth, context->screenHeight,
                                      bloom->anamorphicDistortion->value, bloom->spread->value, doubleWide);
    properties->SetFloat(ids->sampleScaleId, layout.sampleScale);

    const float lt =
        RA::Mathf::GammaToLinearSpace(OrDefault(bloom->brightnessThreshold->value, kDefaultThreshold));
    // The small constant keeps knee above 0, since 0.25 / knee follows: a threshold or softness of
    // 0 gives knee = 0.00001 and a last component of 25000 rather than a division by zero. With
    // the defaults lt is 1 and knee 0.50001, so the vector is about (1, 0.5, 1, 0.5).
    const float knee = lt * OrDefault(bloom->kneeSoftness->value, kDefaultKnee) + 0.00001f;
    properties->SetVector(ids->bloomThresholdId, RA::Vector4{lt, lt - knee, knee * 2.0f, 0.25f / knee});
    const float lc = RA::Mathf::GammaToLinearSpace(OrDefault(bloom->brightnessClamp->value, kDefaultClamp));
    properties->SetVector(ids->paramsId, RA::Vector4{lc, 0.0f, 0.0f, 0.0f});
    // Offset within each pair of passes: full quality uses 0, 2 and 4, reduced quality 1, 3 and 5.
    const std::int32_t q = bloom->reducedQuality->value ? 1 : 0;

    // Down the pyramid.
    RR::RenderTargetIdentifier last = context->source;
    std::int32_t width = layout.width;
    std::int32_t height = layout.height;
    // Level sizes are kept for the way up because they cannot be rebuilt by doubling: 135 halves
    // to 67, and 67 doubles to 134.
    std::int32_t sizes[kBloomMaxLevels][2] = {};
    // Returns (1 / width, 1 / height, width, height). Sizes under 1 are raised to 1, so an empty
    // source does not divide by zero.
    auto texelSize = [](std::int32_t w, std::int32_t h)
    {
        const float fw = static_cast<float>(std::max(w, 1));
        const float fh = static_cast<float>(std::max(h, 1));
        return RA::Vector4{1.0f / fw, 1.0f / fh, fw, fh};
    };
    // The first draw reads the context's source, whose size is context->width by height; the
    // pyramid itself was sized from screenWidth and screenHeight. From the second level on these
    // hold the size of the previous level.
    std::int32_t readWidth = context->width;
    std::int32_t readHeight = context->height;
    for (std::int32_t i = 0; i < layout.iterations; ++i)
    {
        const std::int32_t down = pyramid[i].downId;
        const std::int32_t up = pyramid[i].upId;
        const std::int32_t pass = i == 0 ? q : 2 + q;
        // The up target is allocated together with the down target at the same size, which is why
        // one entry in sizes serves both.
        context->GetScreenTemporary(cmd, down, 0, context->sourceFormat, 0, 1, width, height);
        context->GetScreenTemporary(cmd, up, 0, context->sourceFormat, 0, 1, width, height);
        // Describes the texture being read, not the one being written, so it has to be set before
        // the draw and before readWidth moves on to this level.
        properties->SetVector(texelSizeId, texelSize(readWidth, readHeight));
        EffectUtils::DrawFullscreenSheet(cmd, last, RR::RenderTargetIdentifier::Of(down), sheet, pass, false);
        last = RR::RenderTargetIdentifier::Of(down);
        sizes[i][0] = readWidth = width;
        sizes[i][1] = readHeight = height;
        NextLevel(width, height, doubleWide);
    }

    // Back up, each level adding the finer one.
    std::int32_t lastUp = pyramid[layout.iterations - 1].downId;
    // With 6 levels, i runs from 4 to 0: the first draw reads down 5 and writes up 4, the last
    // reads up 1 and writes up 0. With a single level the loop does not run and lastUp stays on
    // down 0.
    for (std::int32_t i = layout.iterations - 2; i >= 0; --i)
    {
        // The draw's source is the coarser level i + 1, so its size is the one passed. The finer
        // down target of level i arrives through the global bloom texture set next.
        properties->SetVector(texelSizeId, texelSize(sizes[i + 1][0], sizes[i + 1][1]));
        cmd->SetGlobalTexture(ids->bloomTextureId, RR::RenderTargetIdentifier::Of(pyramid[i].downId));
        EffectUtils::DrawFullscreenSheet(cmd, RR::RenderTargetIdentifier::Of(lastUp),
                                         RR::RenderTargetIdentifier::Of(pyramid[i].upId), sheet, 4 + q,
                                         false);
        lastUp = pyramid[i].upId;
    }

    const RA::Color linearTint = bloom->tint->value.get_linear();
    const float boost = EffectUtils::PowerOfTwo(bloom->strength->value / 10.0f) - 1.0f;
    const float dirtIntensity = OrDefault(bloom->lensDirtIntensity->value, 0.0f);
    // Order expected by the composite sheet: sample scale, boost, dirt intensity, level count. The
    // scale is the same one used for the upsample draws.
    const RA::Vector4 settingsVector{layout.sampleScale, boost, dirtIntensity,
                                     static_cast<float>(layout.iterations)};

    // The debug views: the thresholded image (the frame's source through the prefilter, pass 6) or
    // the bloom buffer at its tint and boost (pass 7 + quality) from the pyramid's top up level; a
    // single-level pyramid has no up level, so its top (the first down level) is shown.
    if (context->DebugViewIs(DebugView::BloomThreshold))
        context->PushDebugView(cmd, context->source, sheet, 6);
    else if (context->DebugViewIs(DebugView::BloomBuffer))
    {
        properties->SetVector(ids->colorIntensityId,
                              RA::Vector4{linearTint.r, linearTint.g, linearTint.b, boost});
        context->PushDebugView(cmd, RR::RenderTargetIdentifier::Of(lastUp), sheet, 7 + q);
    }

    RA::Texture* dirt = bloom->lensDirt->Texture();
    if (dirt == nullptr || !RA::Object::op_Implicit(dirt))
        dirt = EffectUtils::get_solidBlack();
    const RA::Vector4 tileOffset =
        DirtTileOffset(static_cast<float>(dirt->get_width()), static_cast<float>(dirt->get_height()),
                       static_cast<float>(context->screenWidth), static_cast<float>(context->screenHeight));

    EffectSheet* composite = context->compositeSheet;
    composite->EnableKeyword(
        scripting::StringNew(bloom->reducedQuality->value ? kBloomReducedKeyword : kBloomFullKeyword));
    RA::MaterialPropertyBlock* uber = composite->get_propertyBlock();
    uber->SetVector(ids->dirtTileOffsetId, tileOffset);
    uber->SetVector(ids->bloomSettingsId, settingsVector);
    uber->SetColor(ids->bloomColorId, linearTint);
    uber->SetTexture(ids->dirtTextureId, dirt);
    // Level 0's size is right in both cases, because lastUp is either up 0 or, in a single-level
    // pyramid, down 0, and the two are equally large.
    uber->SetVector(texelSizeId, texelSize(sizes[0][0], sizes[0][1]));
    // The upsample loop left this global pointing at down 0, so without this line the composite
    // would read an unblended level instead of the finished glow.
    cmd->SetGlobalTexture(ids->bloomTextureId, RR::RenderTargetIdentifier::Of(lastUp));

    // Recorded after the draws and debug views that read these targets. The two comparisons spare
    // lastUp whether it is an up or a down id: with 6 levels, 12 targets were allocated and 11 are
    // released. The remaining one belongs to whoever takes bloomTargetId from the context.
    for (std::int32_t i = 0; i < layout.iterations; ++i)
    {
        if (pyramid[i].downId != lastUp)
            cmd->ReleaseTemporaryRT(pyramid[i].downId);
        if (pyramid[i].upId != lastUp)
            cmd->ReleaseTemporaryRT(pyramid[i].upId);
    }
    cmd->EndSample(sampleName);
    context->bloomTargetId = lastUp;
}
} // namespace Vantorel::Post

using namespace Vantorel::Post;

SCRIPTING_CLASS(Bloom, kPostProcessingNamespace, "Bloom", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    // Ties the settings type to the renderer that draws it and gives its menu path.
    builder.Attribute<EffectAttribute>(BloomEffectRenderer::ManagedClass(), kBloomMenuText, true);
    auto& strength = builder.Field<&Bloom::strength>("strength");
    scripting::AddAttribute<LowerBoundAttribute>(strength, 0.0f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        strength,
        "Strength of the bloom filter. Values higher than 1 will make bloom contribute more energy to the "
        "final render. Keep this under or equal to 1 if you want energy conservation.");
    auto& threshold = builder.Field<&Bloom::brightnessThreshold>("brightnessThreshold");
    scripting::AddAttribute<LowerBoundAttribute>(threshold, 0.0f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        threshold, "Filters out pixels under this level of brightness. Value is in gamma-space.");
    auto& knee = builder.Field<&Bloom::kneeSoftness>("kneeSoftness");
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(knee, 0.0f, 1.0f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        knee,
        "Makes transition between under/over-threshold gradual (0 = hard threshold, 1 = soft threshold).");
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        builder.Field<&Bloom::brightnessClamp>("brightnessClamp"),
        "Clamps pixels to control the bloom amount. Value is in gamma-space.");
    auto& spread = builder.Field<&Bloom::spread>("spread");
    // Matches the cap of 10 in Layout. The attributes are only metadata on the field, so Layout
    // still limits values set from elsewhere; at the low end the minimum of one iteration does
    // that.
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(spread, 1.0f, 10.0f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        spread,
        "Changes the extent of veiling effects. For maximum quality stick to integer values. Because this "
        "value changes the internal iteration count, animating it isn't recommended as it may introduce "
        "small hiccups in the perceived radius.");
    auto& anamorphic = builder.Field<&Bloom::anamorphicDistortion>("anamorphicDistortion");
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(anamorphic, -1.0f, 1.0f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        anamorphic,
        "Distorts the bloom to give an anamorphic look. Negative values distort vertically, positive "
        "values distort horizontally.");
    auto& tint = builder.Field<&Bloom::tint>("tint");
    scripting::AddAttribute<RazezAraruz::ColorFieldAttribute>(tint, false, true);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(tint, "Global tint of the bloom filter.");
    auto& reduced = builder.Field<&Bloom::reducedQuality>("reducedQuality");
    // Data saved under the former name still loads into this field; dropping the attribute would
    // lose that stored choice.
    scripting::AddAttribute<RazezAraruz::FormerlySerializedAsAttribute>(reduced, "mobileOptimized");
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        reduced,
        "Boost performances by lowering the effect quality. This settings is meant to be used on mobile and "
        "other low-end platforms but can also provide a nice performance boost on desktops and consoles.");
    auto& dirt = builder.Field<&Bloom::lensDirt>("lensDirt");
    // Changes the displayed label only; the field keeps its registered name lensDirt.
    scripting::AddAttribute<LabelAttribute>(dirt, "Texture");
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        dirt, "Dirtiness texture to add smudges or dust to the bloom effect.");
    auto& dirtIntensity = builder.Field<&Bloom::lensDirtIntensity>("lensDirtIntensity");
    scripting::AddAttribute<LabelAttribute>(dirtIntensity, "Intensity");
    scripting::AddAttribute<LowerBoundAttribute>(dirtIntensity, 0.0f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(dirtIntensity, "Amount of dirtiness.");
    builder.Constructor<&Bloom::Construct>();
    SCRIPTING_OVERRIDE(EffectSettingsVirtuals, IsEnabledAndSupported, IsEnabledAndSupportedBloom);
}

// The ids and the pyramid are not registered as fields: InitBloom makes them anew for each
// renderer, so there is nothing to store.
SCRIPTING_CLASS(BloomEffectRenderer, kPostProcessingNamespace, "BloomEffectRenderer", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    SCRIPTING_OVERRIDE(EffectRendererVirtuals, Init, InitBloom);
    SCRIPTING_OVERRIDE(EffectRendererVirtuals, Render, RenderBloom);
}
