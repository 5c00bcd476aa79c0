/*
 * Draws screen-space reflections as a chain of fullscreen passes and compute dispatches recorded
 * into the context's command buffer. The settings object decides whether the effect can run at
 * all; the renderer then applies the quality preset, sizes a square target, traces, resolves,
 * blends with the previous frame, builds blurred mips and composites. Two textures outlive the
 * frame: resolveTexture, which holds the result with its mips, and historyTexture, which feeds the
 * next frame's blend. The passes depend on that order, since each reads what the one before it
 * wrote.
 */
#include "Managed/PostProcessing/Core/ScreenSpaceReflections.h"

#include <algorithm>
#include <string>

#include "Managed/PostProcessing/Core/EffectAttribute.h"
#include "Managed/PostProcessing/Core/EffectRenderContext.h"
#include "Managed/PostProcessing/Core/EffectResources.h"
#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/PostProcessing/Utilities/ShaderPropertyIds.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGraphics.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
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
// One quality level as plain constants. ConstructReflections turns each row into a managed
// ReflectionQuality, and RenderReflections reads only those.
struct PresetRow
{
    std::int32_t iterations;
    float thickness;
    ReflectionResolution resolution;
};
// The row order must match the numeric values of ReflectionPreset, because the enum value is used
// as the index. Row 0 takes 10 iterations at half size, row 6 takes 128 at double size. Custom has
// no row.
constexpr PresetRow kPresetRows[kReflectionsPresetCount] = {
    {10, 32.0f, ReflectionResolution::Downsample},  {16, 32.0f, ReflectionResolution::Downsample},
    {32, 16.0f, ReflectionResolution::Downsample},  {48, 8.0f, ReflectionResolution::Downsample},
    {16, 32.0f, ReflectionResolution::Full},        {48, 16.0f, ReflectionResolution::Full},
    {128, 12.0f, ReflectionResolution::Supersample}};

// Format usages of the device: 3 render, 8 image load and store.
constexpr std::int32_t kRenderUsage = 3;
constexpr std::int32_t kImageStoreUsage = 8;

bool Live(RA::Object* object)
{
    return object != nullptr && RA::Object::op_Implicit(object);
}

// Names a temporary target by its shader property id; the texture form below is for the two
// targets that persist.
RR::RenderTargetIdentifier Id(std::int32_t id)
{
    return RR::RenderTargetIdentifier::Of(id);
}

RR::RenderTargetIdentifier Target(RA::RenderTexture* texture)
{
    return RR::RenderTargetIdentifier::Of(texture);
}

// floor(log2 v) of v >= 1.
std::int32_t FloorLog2(std::int32_t v)
{
    // Counts how often v can be halved before it reaches 1: 512 gives 9, 1000 also gives 9, and 1
    // gives 0 without entering the loop.
    std::int32_t log = 0;
    while (v > 1)
    {
        v >>= 1;
        ++log;
    }
    return log;
}
} // namespace

// The base part is constructed first, then each parameter object is made and given its default.
// The parameters must exist before rendering, which reads their values without null checks.
void ScreenSpaceReflections::Construct()
{
    EffectSettings::Construct();
    preset = ReflectionPresetParam::New();
    preset->value = ReflectionPreset::Medium;
    // Iterations, resolution and thickness count as set here only under the Custom preset; with
    // any other, RenderReflections overwrites all three from the preset's row.
    maxIterations = IntParam::New();
    maxIterations->value = 16;
    resolution = ReflectionResolutionParam::New();
    resolution->value = ReflectionResolution::Downsample;
    thickness = FloatParam::New();
    thickness->value = 8.0f;
    maxMarchDistance = FloatParam::New();
    maxMarchDistance->value = 100.0f;
    distanceFade = FloatParam::New();
    distanceFade->value = 0.5f;
    edgeFade = FloatParam::New();
    edgeFade->value = 0.5f;
}

// Answers false for whatever is absent, so that RenderReflections, which raises on missing
// resources, is not reached with them. The checks run from the cheap setting to the device
// queries.
bool ScreenSpaceReflections::IsEnabledAndSupportedReflections(EffectRenderContext* context)
{
    if (enabled == nullptr || !enabled->value)
        return false;
    RA::Camera* camera = context != nullptr ? context->get_camera() : nullptr;
    // A null context leaves camera null and ends here, so the code below can use context without
    // testing it again.
    if (!Live(camera) || camera->get_actualRenderingPath() != 3)
        return false;
    // Compute shaders build the mip chain, and CopyTexture moves each mip level into the resolve
    // texture and the finished frame into the history.
    if (!RA::SystemInfo::get_supportsMotionVectors() || !RA::SystemInfo::get_supportsComputeShaders() ||
        RA::SystemInfo::get_copyTextureSupport() <= 0)
        return false;
    ShaderRefs* shaders = context->resources != nullptr ? context->resources->shaders : nullptr;
    RA::Shader* shader = shaders != nullptr ? shaders->screenSpaceReflections : nullptr;
    if (!Live(shader) || !shader->get_isSupported())
        return false;
    // The mip kernel lives in a different resource table from the fullscreen shader, so it can be
    // missing on its own.
    ComputeShaderRefs* kernels = context->resources->computeShaders;
    if (kernels == nullptr || !Live(kernels->reflectionMipChain))
        return false;
    // The kernel writes half-float RGBA images; a device that cannot store them gets no mips.
    return RA::SystemInfo::IsFormatSupported(kReflectionsTargetGraphicsFormat, kRenderUsage) &&
           RA::SystemInfo::IsFormatSupported(kReflectionsTargetGraphicsFormat, kImageStoreUsage);
}

ReflectionQuality* ReflectionQuality::New(std::int32_t iterations, float thickness,
                                          ReflectionResolution resolution)
{
    auto* made = static_cast<ReflectionQuality*>(scripting::ObjectNew(ManagedClass()));
    made->iterations = iterations;
    made->thickness = thickness;
    made->resolution = resolution;
    return made;
}

// Works out the side of the square target and the number of mip levels below it. For 1920 x 1080
// the smaller side is 1080, the closest power of two is 1024, and Downsample makes it 512 while
// Supersample makes it 2048.
ReflectionSizes ReflectionSizesFor(std::int32_t width, std::int32_t height, ReflectionResolution resolution)
{
    std::int32_t size = RA::Mathf::ClosestPowerOfTwo(std::max(1, std::min(width, height)));
    if (resolution == ReflectionResolution::Downsample)
        size >>= 1;
    else if (resolution == ReflectionResolution::Supersample)
        size <<= 1;
    // A camera whose smaller side is 1 halves to 0: a target of no texels every frame.
    size = std::max(1, size);
    // Stopping three levels short keeps the smallest mip at 8 texels a side or more: 512 gives 9 -
    // 3 = 6 levels, and 512 >> 6 is 8. Sizes of 8 or less give zero or a negative count, which
    // PushMipChain takes as no mips.
    return ReflectionSizes{size, std::min(FloorLog2(size) - 3, kReflectionsMipCount)};
}

// Builds the managed preset table in row order, so that PresetAt can index it directly with the
// enum value.
void ScreenSpaceReflectionsEffectRenderer::ConstructReflections()
{
    scripting::Array* table =
        scripting::ArrayNew(ReflectionQuality::ManagedClass(), std::size_t(kReflectionsPresetCount), nullptr);
    for (std::int32_t i = 0; i < kReflectionsPresetCount; ++i)
        scripting::ArraySetReference(table, std::size_t(i),
                                     ReflectionQuality::New(kPresetRows[i].iterations,
                                                            kPresetRows[i].thickness,
                                                            kPresetRows[i].resolution));
    presets = table;
    Construct();
}

// Makes sure the target exists with the wanted size and format, and returns true only when it had
// to make a new one. The caller needs that answer for the history, as a new texture holds no
// earlier frame. Filter and mip settings are applied at creation and not compared, so a given
// target must be requested with the same ones each time.
bool ScreenSpaceReflectionsEffectRenderer::EnsureTarget(RA::RenderTexture*& target, std::int32_t width,
                                                        std::int32_t height, std::int32_t format,
                                                        std::int32_t filter, bool mipMaps)
{
    if (Live(target) && target->IsCreated() && target->get_width() == width &&
        target->get_height() == height && target->get_format() == format)
        return false;
    // The old texture goes before its replacement is made. One that is no longer live skips
    // Release but is still handed to SafeDestroy.
    if (target != nullptr)
    {
        if (Live(target))
            target->Release();
        EffectUtils::SafeDestroy(target);
    }
    auto* made = static_cast<RA::RenderTexture*>(scripting::ObjectNew(RA::RenderTexture::ManagedClass()));
    made->ConstructWithFormat(width, height, 0, static_cast<RA::RenderTextureFormat>(format));
    made->set_filterMode(filter);
    made->set_useMipMap(mipMaps);
    // Automatic generation stays off because PushMipChain writes the lower levels itself.
    made->set_autoGenerateMips(false);
    made->set_hideFlags(static_cast<RA::HideFlags>(kReflectionsHideFlags));
    made->Create();
    target = made;
    return true;
}

// Builds a matrix from view space to texels of the square target. The scale and the offset are
// both half the size, so after the perspective divide -1 lands on 0 and +1 on size: for 512, -1 *
// 256 + 256 = 0 and 1 * 256 + 256 = 512.
RA::Matrix4x4 ScreenSpaceReflectionsEffectRenderer::ScreenProjection(RA::Matrix4x4 projection,
                                                                     std::int32_t size)
{
    const float half = static_cast<float>(size) * 0.5f;
    RA::Matrix4x4 scale = RA::Matrix4x4::get_identity();
    scale.m00 = half;
    scale.m03 = half;
    scale.m11 = half;
    scale.m13 = half;
    return scale * RA::GL::GetGPUProjectionMatrix(projection, false);
}

// Returns the table row for a preset, or raises for a missing table, an index outside it or an
// empty row. Custom must be filtered out by the caller.
ReflectionQuality* ScreenSpaceReflectionsEffectRenderer::PresetAt(std::int32_t index)
{
    if (presets == nullptr)
        scripting::RaiseNullReference();
    // The negative test comes before the cast, which would turn -1 into a huge unsigned value.
    if (index < 0 || static_cast<std::size_t>(index) >= scripting::ArrayLength(presets))
        scripting::Raise(
            scripting::ExceptionNew(scripting::IndexOutOfRangeException::ManagedClass(),
                                    "The reflection preset is outside VeryLow (0) to Extreme (6)."));
    auto* row = static_cast<ReflectionQuality*>(scripting::ArrayGetReference(presets, std::size_t(index)));
    if (row == nullptr)
        scripting::RaiseNullReference();
    return row;
}

// Looks up the property ids of the mip temporaries once and keeps them for later frames. The names
// are the prefix followed by 0, 1, 2 and so on. The field is assigned last, so it does not hold a
// half-filled array.
void ScreenSpaceReflectionsEffectRenderer::EnsureMipIds()
{
    if (mipIds != nullptr && scripting::ArrayLength(mipIds) > 0)
        return;
    scripting::Array* ids = scripting::ArrayNew(scripting::ManagedClassOf<std::int32_t>::Get(),
                                                std::size_t(kReflectionsMipCount), nullptr);
    auto* data = scripting::ArrayData<std::int32_t>(ids);
    for (std::int32_t i = 0; i < kReflectionsMipCount; ++i)
        data[i] = RA::Shader::PropertyToID(
            scripting::StringNew((std::string(kReflectionsMipIdPrefix) + std::to_string(i)).c_str()));
    mipIds = ids;
}

// Fills levels 1 and up of resolveTexture from its level 0. Each level is computed into a
// temporary from the level above it and then copied into place, so the kernel does not read and
// write the same texture. Level 0 must be final before this is called.
void ScreenSpaceReflectionsEffectRenderer::PushMipChain(RR::CommandBuffer* cmd, EffectResources* resources,
                                                        std::int32_t size, std::int32_t lods)
{
    // Comes before the null checks, so a target too small for mips needs neither the kernel nor
    // the resources.
    if (lods <= 0)
        return;
    if (cmd == nullptr || resources == nullptr || resources->computeShaders == nullptr ||
        resolveTexture == nullptr)
        scripting::RaiseNullReference();
    RA::ComputeShader* shader = resources->computeShaders->reflectionMipChain;
    if (shader == nullptr)
        scripting::RaiseNullReference();
    EnsureMipIds();
    // Bounded by the id table as well, since every level needs its own temporary name.
    const std::int32_t count = std::min(lods, static_cast<std::int32_t>(scripting::ArrayLength(mipIds)));
    const std::int32_t* ids = scripting::ArrayData<std::int32_t>(mipIds);
    const std::int32_t kernel = shader->FindKernel(scripting::StringNew(kReflectionsMipKernel));
    scripting::String* sourceName = scripting::StringNew(kReflectionsMipSourceParam);
    scripting::String* resultName = scripting::StringNew(kReflectionsMipResultParam);
    scripting::String* sizeName = scripting::StringNew(kReflectionsMipSizeParam);
    RR::RenderTargetIdentifier last = Target(resolveTexture);
    for (std::int32_t i = 0; i < count; ++i)
    {
        // Halved before use, because the first pass already makes level 1: a 512 target starts
        // with a 256 temporary.
        size >>= 1;
        // The final argument asks for random write, without which the kernel could not store into
        // the temporary.
        cmd->GetTemporaryRT(ids[i], size, size, 0, static_cast<RA::FilterMode>(1),
                            static_cast<RA::RenderTextureFormat>(kReflectionsTargetFormat),
                            static_cast<RA::RenderTextureReadWrite>(0), 1, true);
        cmd->SetComputeTextureParam(shader, kernel, sourceName, last);
        cmd->SetComputeTextureParam(shader, kernel, resultName, Id(ids[i]));
        const float side = static_cast<float>(size);
        cmd->SetComputeVectorParam(shader, sizeName, RA::Vector4{side, side, 1.0f / side, 1.0f / side});
        // Integer division drops a remainder, so the side must be a multiple of the group size or
        // the last texels go unwritten. Sides are powers of two.
        cmd->DispatchCompute(shader, kernel, size / kReflectionsMipGroupSize, size / kReflectionsMipGroupSize,
                             1);
        // The destination level is i + 1 because level 0 holds the full-size image the chain
        // starts from.
        cmd->CopyTexture(Id(ids[i]), 0, 0, Target(resolveTexture), 0, i + 1);
        last = Id(ids[i]);
    }
    // Released in a second loop, since the temporary of one level is the source of the next.
    for (std::int32_t i = 0; i < count; ++i)
        cmd->ReleaseTemporaryRT(ids[i]);
}

// Records the whole effect for one camera. Null inputs raise before the profiler sample is opened;
// after that come the settings, the shared shader values, the trace and resolve passes, the mips
// and the composite.
void ScreenSpaceReflectionsEffectRenderer::RenderReflections(EffectRenderContext* context)
{
    if (context == nullptr)
        scripting::RaiseArgumentNull("context");
    ScreenSpaceReflections* s = settings;
    if (s == nullptr)
        scripting::RaiseNullReference();
    RA::Camera* camera = context->get_camera();
    if (!Live(camera) || context->resources == nullptr || context->resources->shaders == nullptr)
        scripting::RaiseNullReference();
    RR::CommandBuffer* cmd = context->command;
    scripting::String* sampleName = scripting::StringNew(kReflectionsSampleName);
    cmd->BeginSample(sampleName);

    const auto chosen = static_cast<std::int32_t>(s->preset->value);
    // The row is written into the settings themselves, so everything below reads one place whether
    // or not a preset is in use. Values entered under Custom are therefore replaced once another
    // preset is chosen.
    if (s->preset->value != ReflectionPreset::Custom)
    {
        ReflectionQuality* row = PresetAt(chosen);
        s->maxIterations->value = row->iterations;
        s->thickness->value = row->thickness;
        s->resolution->value = row->resolution;
    }
    // This parameter has no registered range, so a negative distance is raised to 0 here, in the
    // settings object itself.
    s->maxMarchDistance->value = std::max(s->maxMarchDistance->value, 0.0f);

    const ReflectionSizes sizes = ReflectionSizesFor(context->width, context->height, s->resolution->value);
    const std::int32_t size = sizes.size;
    const std::int32_t format = kReflectionsTargetFormat;
    // The return value is not needed: level 0 is redrawn every frame, so a new texture needs no
    // seeding.
    EnsureTarget(resolveTexture, size, size, format, 2, true);

    RA::Texture* noise = nullptr;
    scripting::Array* noises = context->resources->noiseTexturesLarge;
    if (noises != nullptr && scripting::ArrayLength(noises) > 0)
        noise = static_cast<RA::Texture*>(scripting::ArrayGetReference(noises, 0));
    // A missing noise texture falls back to solid black, which also keeps the width read further
    // down valid.
    if (!Live(noise))
        noise = EffectUtils::get_solidBlack();
    EffectSheet* sheet = context->sheets->GetSheetOf(context->resources->shaders->screenSpaceReflections);
    RA::MaterialPropertyBlock* block = sheet->get_propertyBlock();
    auto* ids = ShaderPropertyIds::Ids();
    block->SetTexture(ids->ssrNoiseId, noise);

    const RA::Matrix4x4 projection = camera->get_projectionMatrix();
    const RA::Matrix4x4 view = camera->get_worldToCameraMatrix();
    block->SetMatrix(ids->ssrViewMatrixId, view);
    block->SetMatrix(ids->ssrInverseViewMatrixId, view.get_inverse());
    // The projection is converted to the device's convention before it is inverted, matching the
    // conversion inside ScreenProjection.
    block->SetMatrix(ids->ssrInverseProjectionId,
                     RA::GL::GetGPUProjectionMatrix(projection, false).get_inverse());
    block->SetMatrix(ids->ssrScreenProjectionId, ScreenProjection(projection, size));
    block->SetVector(ids->paramsId, RA::Vector4{s->edgeFade->value, s->distanceFade->value,
                                                s->maxMarchDistance->value, static_cast<float>(sizes.lods)});
    // Both sides are raised to at least 1, so an empty context cannot cause a division by zero.
    const float aspect =
        static_cast<float>(std::max(1, context->width)) / static_cast<float>(std::max(1, context->height));
    const float noiseWidth = static_cast<float>(std::max(1, noise->get_width()));
    // The second component is how many times the noise fits across the target: a 512 target with
    // noise 256 wide gives 2.
    block->SetVector(ids->ssrParams2Id,
                     RA::Vector4{aspect, static_cast<float>(size) / noiseWidth, s->thickness->value,
                                 static_cast<float>(s->maxIterations->value)});

    // Holds the trace result. It has to live until the resolve pass in either branch below has
    // been recorded.
    cmd->GetTemporaryRT(ids->ssrTestId, size, size, 0, static_cast<RA::FilterMode>(0),
                        static_cast<RA::RenderTextureFormat>(format));
    EffectUtils::DrawFullscreenSheet(cmd, context->source, Id(ids->ssrTestId), sheet, kReflectionsPassTest,
                                     false);

    // The scene view resolves straight into the final texture and neither reads nor writes the
    // history.
    if (context->sceneView)
    {
        EffectUtils::DrawFullscreenSheet(cmd, context->source, Target(resolveTexture), sheet,
                                         kReflectionsPassResolve, false);
    }
    else
    {
        // A history made anew holds nothing yet: it is seeded like a reset one.
        const bool made = EnsureTarget(historyTexture, size, size, format, 1, false);
        // Seeding from the current source gives the reprojection pass a picture to blend with on
        // the first frame and after a reset. The flag is cleared so that later frames use real
        // history.
        if (resetHistory || made)
        {
            EffectUtils::DrawFullscreenCopy(cmd, context->source, Target(historyTexture), false);
            resetHistory = false;
        }
        // The resolve goes to a temporary here, because the next pass combines it with the history
        // and writes resolveTexture.
        cmd->GetTemporaryRT(ids->ssrResolveTempId, size, size, 0, static_cast<RA::FilterMode>(1),
                            static_cast<RA::RenderTextureFormat>(format));
        EffectUtils::DrawFullscreenSheet(cmd, context->source, Id(ids->ssrResolveTempId), sheet,
                                         kReflectionsPassResolve, false);
        block->SetTexture(ids->ssrHistoryId, historyTexture);
        EffectUtils::DrawFullscreenSheet(cmd, Id(ids->ssrResolveTempId), Target(resolveTexture), sheet,
                                         kReflectionsPassReproject, false);
        // Keeps this frame's blended result for the next one. It must follow the reprojection
        // pass, which still reads the previous history, and it copies only level 0, as the history
        // has no mips.
        cmd->CopyTexture(Target(resolveTexture), 0, 0, Target(historyTexture), 0, 0);
        cmd->ReleaseTemporaryRT(ids->ssrResolveTempId);
    }
    cmd->ReleaseTemporaryRT(ids->ssrTestId);

    // Both branches have written level 0 by now, so the mips can be derived from it before the
    // composite reads the texture.
    PushMipChain(cmd, context->resources, size, sizes.lods);

    block->SetTexture(ids->ssrResolveId, resolveTexture);
    EffectUtils::DrawFullscreenSheet(cmd, context->source, context->destination, sheet,
                                     kReflectionsPassComposite, false);
    cmd->EndSample(sampleName);
}

// Drops both lasting textures. With the fields null, the next render creates them again and
// EnsureTarget's result causes the history to be reseeded. The preset table and mip ids hold no
// textures and are kept.
void ScreenSpaceReflectionsEffectRenderer::ReleaseReflections()
{
    EffectUtils::SafeDestroy(resolveTexture);
    EffectUtils::SafeDestroy(historyTexture);
    resolveTexture = nullptr;
    historyTexture = nullptr;
}
} // namespace Vantorel::Post

using namespace Vantorel::Post;

SCRIPTING_CLASS(ScreenSpaceReflections, kPostProcessingNamespace, "ScreenSpaceReflections",
                kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    // Ties the settings to the renderer class that draws them.
    builder.Attribute<EffectAttribute>(ScreenSpaceReflectionsEffectRenderer::ManagedClass(),
                                       kReflectionsMenuText, true);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        builder.Field<&ScreenSpaceReflections::preset>("preset"),
        "Choose a quality preset, or use \"Custom\" to fine tune it. Don't use a preset higher than "
        "\"Medium\" if "
        "you care about performances on consoles.");
    // The built-in presets stay inside the registered ranges: 10 to 128 iterations within 0 to
    // 256, and thickness 8 to 32 within 1 to 64.
    auto& iterations = builder.Field<&ScreenSpaceReflections::maxIterations>("maxIterations");
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(iterations, 0.0f, 256.0f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(iterations, "Maximum iteration count.");
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        builder.Field<&ScreenSpaceReflections::resolution>("resolution"),
        "Changes the size of the SSR buffer. Downsample it to maximize performances or supersample it to get "
        "slow "
        "but higher quality results.");
    auto& thickness = builder.Field<&ScreenSpaceReflections::thickness>("thickness");
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(thickness, 1.0f, 64.0f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        thickness,
        "Ray thickness. Lower values are more expensive but allow the effect to detect smaller details.");
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        builder.Field<&ScreenSpaceReflections::maxMarchDistance>("maxMarchDistance"),
        "Maximum distance to traverse after which it will stop drawing reflections.");
    auto& distance = builder.Field<&ScreenSpaceReflections::distanceFade>("distanceFade");
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(distance, 0.0f, 1.0f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        distance, "Fades reflections close to the near planes.");
    auto& edge = builder.Field<&ScreenSpaceReflections::edgeFade>("edgeFade");
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(edge, 0.0f, 1.0f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        edge, "Fades reflections close to the screen edges.");
    builder.Constructor<&ScreenSpaceReflections::Construct>();
    // Puts the support check into the base class's virtual slot, so callers reach it through the
    // general settings type.
    SCRIPTING_OVERRIDE(EffectSettingsVirtuals, IsEnabledAndSupported, IsEnabledAndSupportedReflections);
}

SCRIPTING_CLASS(ScreenSpaceReflectionsEffectRenderer, kPostProcessingNamespace,
                "ScreenSpaceReflectionsEffectRenderer", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    builder.Field<&ScreenSpaceReflectionsEffectRenderer::resolveTexture>("resolveTexture",
                                                                         scripting::kFieldPrivate);
    builder.Field<&ScreenSpaceReflectionsEffectRenderer::historyTexture>("historyTexture",
                                                                         scripting::kFieldPrivate);
    builder.Field<&ScreenSpaceReflectionsEffectRenderer::mipIds>("mipIds", scripting::kFieldPrivate);
    builder.Field<&ScreenSpaceReflectionsEffectRenderer::presets>("presets", scripting::kFieldPrivate);
    builder.Constructor<&ScreenSpaceReflectionsEffectRenderer::ConstructReflections>();
    // These three slots are how the renderer is driven from outside: camera flags, drawing and
    // release.
    SCRIPTING_OVERRIDE(EffectRendererVirtuals, GetCameraFlags, GetCameraFlagsReflections);
    SCRIPTING_OVERRIDE(EffectRendererVirtuals, Render, RenderReflections);
    SCRIPTING_OVERRIDE(EffectRendererVirtuals, Release, ReleaseReflections);
}

// Registered as nested in the renderer, whose preset table is an array of this class.
SCRIPTING_NESTED_CLASS(ReflectionQuality, ScreenSpaceReflectionsEffectRenderer, "ReflectionQuality")
{
    builder.Flags(scripting::kTypeNestedPublic | scripting::kTypeSealed);
    builder.Field<&ReflectionQuality::iterations>("iterations");
    builder.Field<&ReflectionQuality::thickness>("thickness");
    builder.Field<&ReflectionQuality::resolution>("resolution");
    builder.Constructor<&ReflectionQuality::Construct>();
}
