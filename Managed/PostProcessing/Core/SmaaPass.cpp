/*
 * Records the three fullscreen draws of the layer's anti-aliasing into the context's command
 * buffer and registers the pass and its quality setting with the scripting runtime. Each draw
 * feeds the next: edges found in the source give blending weights, and the weights guide the final
 * blend of that same source into the destination. The source must therefore stay unchanged until
 * the last draw. The quality value doubles as a pass index, so its numbering and the shader's pass
 * order must change together.
 */
#include "Managed/PostProcessing/Core/SmaaPass.h"

#include <algorithm>

#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/PostProcessing/Utilities/ShaderPropertyIds.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"

namespace Vantorel::Post
{
namespace RR = RazezAraruz::Rendering;

// The weights are four values a pixel (alpha among them): a format without an alpha channel (the
// packed RGB111110Float, 22, the usual HDR source on OpenGL ES 3) would read back 1 there and blend
// every pixel into its right neighbour. Such a source gets its weights in ARGB32 (0) instead.
std::int32_t WeightsFormat(std::int32_t sourceFormat)
{
    // Formats not listed pass through unchanged, so a further format without alpha needs its own
    // case here. For example, 22 gives 0, while 2 (half-float RGBA) stays 2.
    switch (sourceFormat)
    {
    case 1:  // Depth
    case 3:  // Shadowmap
    case 4:  // RGB565
    case 12: // RGFloat
    case 13: // RGHalf
    case 14: // RFloat
    case 15: // RHalf
    case 16: // R8
    case 18: // RGInt
    case 19: // RInt
    case 22: // RGB111110Float
        return kSmaaWeightsFallbackFormat;
    default:
        return sourceFormat;
    }
}

SmaaPass* SmaaPass::New()
{
    auto* made = static_cast<SmaaPass*>(scripting::ObjectNew(ManagedClass()));
    made->Construct();
    return made;
}

void SmaaPass::Construct()
{
    quality = SmaaQuality::High;
}

// Render doesn't make this check itself, so the caller has to ask before recording the pass.
bool SmaaPass::IsSupported()
{
    return !EffectUtils::get_singlePassStereoActive();
}

void SmaaPass::Render(EffectRenderContext* context)
{
    // Raised before anything is recorded, so a null context leaves no open sample or unreleased
    // temporary behind.
    if (context == nullptr)
        scripting::RaiseArgumentNull("context");
    EffectSheet* sheet = context->sheets->GetSheetOf(context->resources->shaders->subpixelMorphologicalAntialiasing);
    SmaaLookups* lookups = context->resources->smaaLookups;
    RazezAraruz::MaterialPropertyBlock* block = sheet->get_propertyBlock();
    block->SetTexture(scripting::StringNew(kSmaaAreaTextureName), lookups != nullptr ? lookups->areaTex : nullptr);
    block->SetTexture(scripting::StringNew(kSmaaSearchTextureName), lookups != nullptr ? lookups->searchTex : nullptr);
    // All three steps read and write targets of the context's size.
    block->SetVector(RazezAraruz::Shader::PropertyToID(scripting::StringNew(kSmaaTexelSizeName)),
                     RazezAraruz::Vector4{1.0f / static_cast<float>(std::max(context->width, 1)),
                                          1.0f / static_cast<float>(std::max(context->height, 1)),
                                          static_cast<float>(context->width), static_cast<float>(context->height)});
    RR::CommandBuffer* cmd = context->command;
    scripting::String* sampleName = scripting::StringNew(kSmaaSampleName);
    cmd->BeginSample(sampleName);
    auto* ids = ShaderPropertyIds::Ids();
    const auto format = static_cast<RazezAraruz::RenderTextureFormat>(context->sourceFormat);
    // Edges and weights are data, not colours; an sRGB conversion on write or read would alter
    // their values.
    const auto linear = static_cast<RazezAraruz::RenderTextureReadWrite>(kReadWriteLinear);
    cmd->GetTemporaryRT(ids->smaaEdgesId, context->width, context->height, 0, RazezAraruz::FilterMode::Bilinear, format,
                        linear, 1, false);
    cmd->GetTemporaryRT(ids->smaaWeightsId, context->width, context->height, 0, RazezAraruz::FilterMode::Bilinear,
                        static_cast<RazezAraruz::RenderTextureFormat>(WeightsFormat(context->sourceFormat)), linear, 1,
                        false);
    // Low (0) draws passes 0 and 3, Medium (1) passes 1 and 4, High (2) passes 2 and 5. The last
    // step, pass 6, is shared by all three.
    const std::int32_t pass = static_cast<std::int32_t>(quality);
    const RR::RenderTargetIdentifier edges = RR::RenderTargetIdentifier::Of(ids->smaaEdgesId);
    const RR::RenderTargetIdentifier weights = RR::RenderTargetIdentifier::Of(ids->smaaWeightsId);
    // A temporary target starts with undefined contents, so the clear (the final true) makes any
    // pixel this pass leaves unwritten count as having no edge.
    EffectUtils::DrawFullscreenSheet(cmd, context->source, edges, sheet, pass, true);
    EffectUtils::DrawFullscreenSheet(cmd, edges, weights, sheet, pass + 3, false);
    // The weights exist only as a temporary target while the commands run, so they are bound
    // through the command buffer, after the draw that fills them and before the one that samples
    // them.
    cmd->SetGlobalTexture(scripting::StringNew(kSmaaBlendTextureName), weights);
    EffectUtils::DrawFullscreenSheet(cmd, context->source, context->destination, sheet, kSmaaNeighbourhoodPass, false);
    // Both temporaries are released only after the final draw, which still samples the weights.
    cmd->ReleaseTemporaryRT(ids->smaaEdgesId);
    cmd->ReleaseTemporaryRT(ids->smaaWeightsId);
    cmd->EndSample(sampleName);
}
} // namespace Vantorel::Post

using namespace Vantorel::Post;

// These numbers must equal the enum's, since Render computes its pass indices from the stored
// value.
SCRIPTING_VALUE_TYPE(SmaaQuality, kPostProcessingNamespace, "SmaaQuality", kPostProcessingFileName)
{
    builder.Value("Low", 0);
    builder.Value("Medium", 1);
    builder.Value("High", 2);
}

SCRIPTING_CLASS(SmaaPass, kPostProcessingNamespace, "SmaaPass", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        builder.Field<&SmaaPass::quality>("quality"),
        "Lower quality is faster at the expense of visual quality (Low = ~60%, Medium = ~80%).");
    builder.Constructor<&SmaaPass::Construct>();
    builder.Method<&SmaaPass::IsSupported>("IsSupported");
    builder.Method<&SmaaPass::Render>("Render");
}
