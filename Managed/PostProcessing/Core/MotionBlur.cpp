/*
 * Decides whether motion blur can run, derives its tile sizes from the render size and records the
 * blur's draws into the frame's command buffer. The settings object holds the shutter angle and
 * sample count, and the renderer reads both while recording. RenderMotion packs velocity, shrinks
 * it through half-size steps to one maximum per tile, spreads that to neighbouring tiles and then
 * draws source to destination. Those draws must keep their order, since each reduction reads the
 * target drawn before it. The registrations at the end connect both classes to the runtime's
 * virtual calls.
 */
#include "Managed/PostProcessing/Core/MotionBlur.h"

#include <algorithm>

#include "Managed/PostProcessing/Core/EffectAttribute.h"
#include "Managed/PostProcessing/Core/EffectRenderContext.h"
#include "Managed/PostProcessing/Core/EffectResources.h"
#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/PostProcessing/Utilities/ShaderPropertyIds.h"
#include "Managed/PostProcessing/Utilities/TextureFormatSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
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
namespace RR = RazezAraruz::Rendering;
namespace
{
// Used for every reduced velocity target, so the effect counts as unsupported without it.
constexpr std::int32_t kVectorFormat = 13;
// Preferred for the full-size velocity target only; RenderMotion falls back to format 0 where the
// device can't render to it.
constexpr std::int32_t kPackedFormat = 8;

bool Supported(std::int32_t format)
{
    return TextureFormatSupport::IsRenderFormatSupported(static_cast<RazezAraruz::RenderTextureFormat>(format));
}

RR::RenderTargetIdentifier Id(std::int32_t id)
{
    return RR::RenderTargetIdentifier::Of(id);
}
} // namespace

// The base part is constructed first, then both parameters are allocated, because the support
// check and the renderer dereference them without a null test. The default of 270 degrees gives a
// velocity scale of 270 / 360 = 0.75.
void MotionBlur::Construct()
{
    EffectSettings::Construct();
    rotaryShutterAngle = FloatParam::New();
    rotaryShutterAngle->value = 270.0f;
    samplePoints = IntParam::New();
    samplePoints->value = 10;
}

namespace
{
// The blur's passes are GLSL ES 3.00 programs: shader level 35 and up runs them.
constexpr std::int32_t kBlurShaderLevel = 35;

// With a frame to render, the effect's program must run on the device: an ES 2.0 device can have
// motion vectors (an extension's render format) but not the blur's GLSL ES 3.00 passes, and a sheet
// of a program that does not run draws garbage over the frame. A device without its programs' level
// still loads the program (it falls back to the first stored platform and reports it supported), so
// the device's shader level is asked as well.
bool BlurProgramRuns(EffectRenderContext* context)
{
    // Without a context there is no program to look up, so the answer rests on the caller's other
    // conditions.
    if (context == nullptr)
        return true;
    if (RazezAraruz::SystemInfo::get_graphicsShaderLevel() < kBlurShaderLevel)
        return false;
    ShaderRefs* shaders = context->resources != nullptr ? context->resources->shaders : nullptr;
    RazezAraruz::Shader* shader = shaders != nullptr ? shaders->motionBlur : nullptr;
    // Missing resources or a missing shader reference end here as "does not run" instead of
    // raising.
    return shader != nullptr && RazezAraruz::Object::op_Implicit(shader) && shader->get_isSupported();
}
} // namespace

// The tests short-circuit from left to right: settings first, then device features, and the
// program lookup last. An angle of 0 would scale the velocity to nothing, so it counts as
// disabled.
bool MotionBlur::IsEnabledAndSupportedMotion(EffectRenderContext* context)
{
    return enabled != nullptr && enabled->value && rotaryShutterAngle->value > 0.0f &&
           RazezAraruz::SystemInfo::get_supportsMotionVectors() && Supported(kVectorFormat) &&
           !EffectUtils::get_xrActive() && BlurProgramRuns(context);
}

MotionBlurSizes MotionBlurSizesFor(std::int32_t width, std::int32_t height)
{
    MotionBlurSizes sizes{};
    // At least 1: below 20 lines the radius would be 0 and its reciprocal infinite.
    sizes.maxBlurPixels = std::max(1, static_cast<std::int32_t>(static_cast<float>(height) * 5.0f / 100.0f));
    // For 1080 lines the radius is 54, and (53 / 8) * 8 + 8 gives 56. Subtracting 1 first keeps
    // exact multiples in place: 40 stays 40 instead of becoming 48.
    sizes.tileSize = ((sizes.maxBlurPixels - 1) / 8) * 8 + 8;
    // Centres the loop's unit steps on zero: a tile of 56 has 7 steps, and starting at -3 they end
    // at +3.
    sizes.tileMaxOffset = (static_cast<float>(sizes.tileSize) / 8.0f - 1.0f) * -0.5f;
    sizes.tileMaxLoop = static_cast<std::int32_t>(static_cast<float>(sizes.tileSize) / 8.0f);
    // At least one tile on each side, however narrow the render.
    sizes.tileWidth = std::max(1, width / sizes.tileSize);
    sizes.tileHeight = std::max(1, height / sizes.tileSize);
    return sizes;
}

std::int32_t MotionBlurLoopCount(std::int32_t samplePoints)
{
    // Halved because the count is per pair of samples: the default 10 gives 5, and 1 would give 0
    // but is raised to 1.
    return std::clamp(samplePoints / 2, 1, 64);
}

void MotionBlurEffectRenderer::RenderMotion(EffectRenderContext* context)
{
    if (context == nullptr)
        scripting::RaiseArgumentNull("context");
    MotionBlur* motion = settings;
    if (motion == nullptr)
        scripting::RaiseNullReference();
    RR::CommandBuffer* cmd = context->command;
    // The copy still fills the destination for this frame. Returning before BeginSample keeps the
    // profiling sample's begin and end paired.
    if (resetHistory)
    {
        EffectUtils::DrawFullscreenCopy(cmd, context->source, context->destination, false);
        resetHistory = false;
        return;
    }
    const std::int32_t packedFormat = Supported(kPackedFormat) ? kPackedFormat : 0;
    EffectSheet* sheet = context->sheets->GetSheetOf(context->resources->shaders->motionBlur);
    scripting::String* sampleName = scripting::StringNew(kMotionBlurSampleName);
    cmd->BeginSample(sampleName);
    const std::int32_t width = std::max(1, context->width);
    const std::int32_t height = std::max(1, context->height);
    const MotionBlurSizes sizes = MotionBlurSizesFor(width, height);
    RazezAraruz::MaterialPropertyBlock* block = sheet->get_propertyBlock();
    auto* ids = ShaderPropertyIds::Ids();
    // The shutter angle becomes a fraction of a full turn, so 360 degrees keeps the whole velocity
    // and 180 half of it.
    block->SetFloat(ids->velocityScaleId, motion->rotaryShutterAngle->value / 360.0f);
    block->SetFloat(ids->maxBlurRadiusId, static_cast<float>(sizes.maxBlurPixels));
    block->SetFloat(ids->maxBlurRadiusReciprocalId, 1.0f / static_cast<float>(sizes.maxBlurPixels));
    // Raises each side to at least 1, because width / 8 is 0 for a render narrower than 8 pixels.
    const auto temporary = [&](std::int32_t id, std::int32_t format, std::int32_t w, std::int32_t h)
    { context->GetScreenTemporary(cmd, id, 0, format, 1, 0, std::max(1, w), std::max(1, h)); };
    const auto draw = [&](RR::RenderTargetIdentifier from, RR::RenderTargetIdentifier to, std::int32_t pass)
    { EffectUtils::DrawFullscreenSheet(cmd, from, to, sheet, pass, false); };

    temporary(ids->motionVelocityId, packedFormat, width, height);
    // Pass 0 has no source texture to read, hence the None identifier.
    draw(RR::RenderTargetIdentifier::Of(RR::RenderTargetKind::None), Id(ids->motionVelocityId), 0);
    temporary(ids->motionTile2Id, kVectorFormat, width / 2, height / 2);
    draw(Id(ids->motionVelocityId), Id(ids->motionTile2Id), 1);
    temporary(ids->motionTile4Id, kVectorFormat, width / 4, height / 4);
    draw(Id(ids->motionTile2Id), Id(ids->motionTile4Id), 2);
    // Each intermediate is released once the draw that reads it is recorded, so few temporaries
    // are held at a time.
    cmd->ReleaseTemporaryRT(ids->motionTile2Id);
    temporary(ids->motionTile8Id, kVectorFormat, width / 8, height / 8);
    draw(Id(ids->motionTile4Id), Id(ids->motionTile8Id), 2);
    cmd->ReleaseTemporaryRT(ids->motionTile4Id);
    // The offset and loop count must be on the block before the pass 3 draw that reduces 8-pixel
    // tiles to full tiles.
    block->SetVector(ids->tileMaxOffsetId, RazezAraruz::Vector4{sizes.tileMaxOffset, sizes.tileMaxOffset, 0.0f, 0.0f});
    block->SetFloat(ids->tileMaxLoopId, static_cast<float>(sizes.tileMaxLoop));
    temporary(ids->motionTileId, kVectorFormat, sizes.tileWidth, sizes.tileHeight);
    draw(Id(ids->motionTile8Id), Id(ids->motionTileId), 3);
    cmd->ReleaseTemporaryRT(ids->motionTile8Id);
    temporary(ids->motionNeighborMaxId, kVectorFormat, sizes.tileWidth, sizes.tileHeight);
    draw(Id(ids->motionTileId), Id(ids->motionNeighborMaxId), 4);
    cmd->ReleaseTemporaryRT(ids->motionTileId);
    block->SetFloat(ids->loopCountId, static_cast<float>(MotionBlurLoopCount(motion->samplePoints->value)));
    draw(context->source, context->destination, 5);
    // The packed velocity and the neighbourhood maximum are held until after the final gather,
    // unlike the intermediates released above.
    cmd->ReleaseTemporaryRT(ids->motionVelocityId);
    cmd->ReleaseTemporaryRT(ids->motionNeighborMaxId);
    cmd->EndSample(sampleName);
}
} // namespace Vantorel::Post

using namespace Vantorel::Post;

// The declared ranges bound the edited values: 4 to 32 sample points become loop counts of 2 to
// 16. The override makes the generic IsEnabledAndSupported call reach this effect's own check.
SCRIPTING_CLASS(MotionBlur, kPostProcessingNamespace, "MotionBlur", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    builder.Attribute<EffectAttribute>(MotionBlurEffectRenderer::ManagedClass(), kMotionBlurMenuText, false);
    auto& angle = builder.Field<&MotionBlur::rotaryShutterAngle>("rotaryShutterAngle");
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(angle, 0.0f, 360.0f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        angle, "The angle of rotary shutter. Larger values give longer exposure.");
    auto& points = builder.Field<&MotionBlur::samplePoints>("samplePoints");
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(points, 4.0f, 32.0f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        points, "The amount of sample points, which affects quality and performances.");
    builder.Constructor<&MotionBlur::Construct>();
    SCRIPTING_OVERRIDE(EffectSettingsVirtuals, IsEnabledAndSupported, IsEnabledAndSupportedMotion);
}

// Routes the generic renderer calls for camera flags and rendering to this class's methods.
SCRIPTING_CLASS(MotionBlurEffectRenderer, kPostProcessingNamespace, "MotionBlurEffectRenderer", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    SCRIPTING_OVERRIDE(EffectRendererVirtuals, GetCameraFlags, GetCameraFlagsMotion);
    SCRIPTING_OVERRIDE(EffectRendererVirtuals, Render, RenderMotion);
}
