/*
 * Computes ambient occlusion at several resolutions with compute shaders and composites it onto
 * the frame. GenerateOcclusionMapFrom sizes the levels, downsamples depth, computes occlusion on
 * four coarse levels and upsamples them from coarse to fine into one full-size texture. The level
 * size tables, the sheet, the resources and the result texture are shared state, so the setup
 * calls must come before generation. RenderAfterOpaqueMsvo generates and composites in one go,
 * while RenderAmbientOnlyMsvo only generates and leaves the drawing to a later
 * CompositeAmbientOnlyMsvo. The numeric helpers come first and hold no state.
 */
#include "Managed/PostProcessing/Core/MsvoOcclusion.h"

#include <algorithm>
#include <cmath>

#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/PostProcessing/Utilities/ShaderPropertyIds.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderSettings.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vantorel::Post
{
namespace RA = RazezAraruz;
namespace RR = RazezAraruz::Rendering;

// ---- The numbers ----

void MsvoMath::LevelSizes(std::int32_t width, std::int32_t height, std::int32_t* widths,
                          std::int32_t* heights)
{
    // A camera of no pixels still gets 1 x 1 levels: every grid and dispatch below stays non-empty.
    const std::int64_t w0 = std::max<std::int64_t>(width, 1);
    // Held in 64 bits so that adding 2^i - 1 below can't overflow for a size near the 32-bit
    // limit.
    const std::int64_t h0 = std::max<std::int64_t>(height, 1);
    widths[0] = static_cast<std::int32_t>(w0);
    heights[0] = static_cast<std::int32_t>(h0);
    // (n + 2^i - 1) / 2^i, rounded up; a shift, the sizes being positive.
    for (std::int32_t i = 1; i < kMsvoLevels; ++i)
    {
        // For 1920 x 1080, level 3 is 240 x 135, level 4 is 120 x 68 and level 6 is 30 x 17.
        // Rounding up keeps the partial blocks at the right and bottom edges covered.
        const std::int64_t d = std::int64_t(1) << i;
        widths[i] = static_cast<std::int32_t>((w0 + d - 1) >> i);
        heights[i] = static_cast<std::int32_t>((h0 + d - 1) >> i);
    }
}

// Fills both per-tap tables for one level: the inverse thickness is 1 / (m * thickness), and the
// weights are scaled to add up to 1. sx is the width of one slice of that level's tiled depth and
// must not be 0.
void MsvoMath::ScaleTables(const float* thickness, float tanHalfFovHeight, float sx, bool singlePassStereo,
                           float* inverseThickness, float* weights)
{
    // With a tangent of 1 and sx = 240, m is 20 / 240 and its reciprocal 12. In single-pass stereo
    // the width covers both eyes, so sx is 480; doubling m brings the reciprocal back to 12 and
    // keeps the result the same per eye.
    float m = 2.0f * tanHalfFovHeight * 10.0f / sx;
    if (singlePassStereo)
        m *= 2.0f;
    const float reciprocal = 1.0f / m;
    // Worked on local copies: the tables may be any three arrays, and the loops then vectorise.
    float t[kMsvoTaps], inverse[kMsvoTaps], w[kMsvoTaps];
    std::copy(thickness, thickness + kMsvoTaps, t);
    float sum = 0.0f;
    for (std::int32_t i = 0; i < kMsvoTaps; ++i)
    {
        inverse[i] = reciprocal / t[i];
        // Only the offsets the kernel samples carry weight.
        w[i] = kMsvoTapSampled[i] ? t[i] * kMsvoTapCounts[i] : 0.0f;
        sum += w[i];
    }
    // The sum is known only after the first loop, so the division needs a second one. Raw weights
    // of 1 and 3 would become 0.25 and 0.75.
    for (std::int32_t i = 0; i < kMsvoTaps; ++i)
        w[i] /= sum;
    std::copy(inverse, inverse + kMsvoTaps, inverseThickness);
    std::copy(w, w + kMsvoTaps, weights);
}

// The three levels are exponents of ten. A blur level of -4, an upsample level of -12 and a noise
// filter level of 0 give 0.0001, 1e-12 and 1 / (1e-12 + 1), which is about 1. The upsample
// tolerance also enters the last denominator, so changing it moves two of the values.
MsvoMath::Tolerances MsvoMath::UpsampleTolerances(float noiseFilterLevel, float blurLevel,
                                                  float upsampleLevel)
{
    const float tolerance = std::pow(10.0f, upsampleLevel);
    return Tolerances{std::pow(10.0f, blurLevel), tolerance,
                      1.0f / (tolerance + std::pow(10.0f, noiseFilterLevel))};
}

// Rounds up so that a partly filled last group is still dispatched: 60 texels in groups of 8 need
// (60 + 7) / 8 = 8 groups. A group size of 0 is treated as 1, which avoids a division by zero.
std::int32_t MsvoMath::Groups(float size, std::uint32_t group)
{
    const std::int32_t g = group == 0 ? 1 : static_cast<std::int32_t>(group);
    return (static_cast<std::int32_t>(size) + g - 1) / g;
}

std::int32_t MsvoMath::GraphicsFormatOf(std::int32_t renderFormat)
{
    switch (renderFormat)
    {
        case 0: // ARGB32: R8G8B8A8_UNorm
            return 8;
        case 2: // ARGBHalf: R16G16B16A16_SFloat
            return 48;
        case kMsvoFormatFloat: // R32_SFloat
            return 49;
        case kMsvoFormatHalf: // R16_SFloat
            return 45;
        case kMsvoResultFormat: // R8_UNorm
            return 5;
        // 0 means "no mapping", and DeviceWritable reports such a format as not writable without
        // asking the device.
        default:
            return 0;
    }
}

// Picks the asked format if the predicate accepts it, otherwise a wider single-channel one.
// Without a predicate the asked format is returned unchecked.
std::int32_t MsvoMath::StorageFormat(std::int32_t format, bool (*writable)(std::int32_t))
{
    if (writable == nullptr || writable(format))
        return format;
    // The 8-bit result format tries the half float first and reaches the full float only if that
    // is refused too.
    if (format == kMsvoResultFormat && writable(kMsvoFormatHalf))
        return kMsvoFormatHalf;
    // The half float format enters the chain here, with the full float as its one substitute.
    if ((format == kMsvoResultFormat || format == kMsvoFormatHalf) && writable(kMsvoFormatFloat))
        return kMsvoFormatFloat;
    // Formats without a substitute, and chains where each candidate was refused, end here. Callers
    // test for a negative value and then keep the format they asked for.
    return -1;
}

// ---- The method ----

bool MsvoOcclusionMethod::DeviceWritable(std::int32_t format)
{
    // The device's format usages 3 (render) and 8 (image load and store).
    constexpr std::int32_t kRenderUsage = 3;
    constexpr std::int32_t kImageStoreUsage = 8;
    const std::int32_t graphics = MsvoMath::GraphicsFormatOf(format);
    // Both usages must be available; a format that can be rendered to but not image-stored counts
    // as not writable.
    return graphics != 0 && RA::SystemInfo::IsFormatSupported(graphics, kRenderUsage) &&
           RA::SystemInfo::IsFormatSupported(graphics, kImageStoreUsage);
}

// StorageFormat holds the fallback order and makes no device calls itself; the device's answers
// come in through the predicate passed here.
std::int32_t MsvoOcclusionMethod::DeviceStorageFormat(std::int32_t format)
{
    return MsvoMath::StorageFormat(format, &DeviceWritable);
}

MsvoOcclusionMethod* MsvoOcclusionMethod::New(AmbientOcclusion* settings)
{
    // ObjectNew makes the instance, and ConstructWith must follow before any other use, because it
    // allocates the tables the other methods write into.
    auto* made = static_cast<MsvoOcclusionMethod*>(scripting::ObjectNew(ManagedClass()));
    made->ConstructWith(settings);
    return made;
}

// Allocates the arrays that live as long as the object. Only the thickness table gets its values
// here: PushOcclusion fills the inverse thickness and the weights, and GenerateOcclusionMapFrom
// fills the level sizes.
void MsvoOcclusionMethod::ConstructWith(AmbientOcclusion* value)
{
    scripting::ClassRecord* floatClass = scripting::ManagedClassOf<float>::Get();
    scripting::ClassRecord* intClass = scripting::ManagedClassOf<std::int32_t>::Get();
    thicknessTable = scripting::ArrayNew(floatClass, kMsvoTaps, nullptr);
    std::copy(std::begin(kMsvoThickness), std::end(kMsvoThickness),
              scripting::ArrayData<float>(thicknessTable));
    inverseThickness = scripting::ArrayNew(floatClass, kMsvoTaps, nullptr);
    sampleWeights = scripting::ArrayNew(floatClass, kMsvoTaps, nullptr);
    mipWidths = scripting::ArrayNew(intClass, kMsvoLevels, nullptr);
    mipHeights = scripting::ArrayNew(intClass, kMsvoLevels, nullptr);
    AmbientOcclusionMethod::Construct();
    settings = value;
    gbufferTargets =
        scripting::ArrayNew(scripting::ManagedClassOf<RR::RenderTargetIdentifier>::Get(), 2, nullptr);
    // Both entries are fixed for the object's lifetime. CompositeAmbientOnlyMsvo draws to them
    // together, so their order must match the outputs of its shader pass.
    auto* targets = scripting::ArrayData<RR::RenderTargetIdentifier>(gbufferTargets);
    targets[0] = RR::RenderTargetIdentifier::Of(static_cast<RR::RenderTargetKind>(kBuiltinGBuffer0));
    targets[1] = RR::RenderTargetIdentifier::Of(RR::RenderTargetKind::CameraTarget);
}

// Needs SetResources to have run, since the shader comes from `resources`. It must also precede
// any depth copy or composite, because those draw with `sheet`.
void MsvoOcclusionMethod::PrepareSheet(EffectRenderContext* context)
{
    sheet = context->sheets->GetSheetOf(resources->shaders->multiScaleAO);
    // The sheet is looked up again for every frame, so the fog keyword enabled by an earlier frame
    // would otherwise stay on.
    sheet->ClearKeywords();
    const RA::Color tint = settings->tintColor->value;
    // The shader gets the tint inverted: opaque black (0, 0, 0, 1) is sent as (1, 1, 1, 0).
    sheet->get_propertyBlock()->SetVector(
        ShaderPropertyIds::Ids()->aoColorId,
        RA::Vector4{1.0f - tint.r, 1.0f - tint.g, 1.0f - tint.b, 1.0f - tint.a});
}

// Keeps the texture from frame to frame while it is alive, created and of the context's size;
// otherwise it is replaced. The level sizes come from the camera's pixel size instead, so the two
// sizes are read from different places.
void MsvoOcclusionMethod::EnsureResult(EffectRenderContext* context)
{
    if (result != nullptr && RA::Object::op_Implicit(result) && result->IsCreated() &&
        result->get_width() == context->width && result->get_height() == context->height)
        return;
    // Reached on the first frame as well, when `result` is still null, and after a resize, when
    // the old texture must go before its reference is overwritten.
    EffectUtils::SafeDestroy(result);
    // One 8-bit channel, or the nearest format the device image-stores.
    const std::int32_t stored = DeviceStorageFormat(kMsvoResultFormat);
    const std::int32_t format = stored >= 0 ? stored : kMsvoResultFormat;
    auto* made = static_cast<RA::RenderTexture*>(scripting::ObjectNew(RA::RenderTexture::ManagedClass()));
    made->ConstructWithFormatAndReadWrite(std::max(context->width, 1), std::max(context->height, 1), 0,
                                          static_cast<RA::RenderTextureFormat>(format),
                                          static_cast<RA::RenderTextureReadWrite>(kReadWriteLinear));
    made->set_hideFlags(static_cast<RA::HideFlags>(kOcclusionResultHideFlags));
    made->set_filterMode(0);
    // Random write has to be set before Create, because the last upsample writes this texture from
    // a compute kernel.
    made->set_enableRandomWrite(true);
    made->Create();
    result = made;
}

void MsvoOcclusionMethod::PushOverlay(EffectRenderContext*)
{
    // The debug views join with the debug layer; the occlusion view (7) pushes `result` through pass 3.
}

RA::Vector4 MsvoOcclusionMethod::ZBufferParams(RA::Camera* camera)
{
    return ZBufferParams(camera, false);
}

// r is the far to near ratio, for example 1000 / 0.5 = 2000. The != works as an exclusive or:
// `invert` flips the device's depth direction, so a reversed-depth device with invert set uses the
// parameters for normal depth.
RA::Vector4 MsvoOcclusionMethod::ZBufferParams(RA::Camera* camera, bool invert)
{
    const float r = camera->get_farClipPlane() / camera->get_nearClipPlane();
    return MsvoMath::DepthParams(r, RA::SystemInfo::get_usesReversedZBuffer() != invert);
}

// For a symmetric perspective projection, m00 is the reciprocal of the tangent of half the
// horizontal view angle. That matches ScaleTables, which divides this value by a width.
float MsvoOcclusionMethod::TanHalfFovHeight(RA::Camera* camera)
{
    const RA::Matrix4x4 projection = camera->get_projectionMatrix();
    return 1.0f / projection.m00;
}

// Reads the tables that LevelSizes fills, so it is valid only after GenerateOcclusionMapFrom has
// sized the levels for the current camera.
RA::Vector4 MsvoOcclusionMethod::MipSize(std::int32_t level)
{
    return RA::Vector4{static_cast<float>(Widths()[level]), static_cast<float>(Heights()[level]), 0.0f, 0.0f};
}

// As MipSize, but z carries the slice count, from which PushOcclusion works out its dispatch
// depth.
RA::Vector4 MsvoOcclusionMethod::MipSizeArray(std::int32_t level)
{
    return RA::Vector4{static_cast<float>(Widths()[level]), static_cast<float>(Heights()[level]),
                       static_cast<float>(kMsvoTiledSlices), 0.0f};
}

namespace
{
// Describes a single-sampled target without mipmaps, either flat or as an array of
// kMsvoTiledSlices slices.
RA::RenderTextureDescriptor LevelDescriptor(std::int32_t width, std::int32_t height, std::int32_t format,
                                            bool randomWrite, bool array)
{
    RA::RenderTextureDescriptor d{};
    d.ConstructWithFormat(width, height, static_cast<RA::RenderTextureFormat>(format), 0);
    // The targets hold depths and occlusion values, which must be read back exactly as written,
    // without a colour space conversion.
    d.set_sRGB(false);
    d.set_useMipMap(false);
    d.set_autoGenerateMips(false);
    d.set_enableRandomWrite(randomWrite);
    d.msaaSamples = 1;
    d.dimension = array ? kDimension2DArray : kDimension2D;
    d.volumeDepth = array ? kMsvoTiledSlices : 1;
    return d;
}

scripting::String* Name(const char* text)
{
    return scripting::StringNew(text);
}
} // namespace

// Reserves a temporary of the given level's size. The format is substituted only for targets
// written by compute kernels; the depth copy is drawn instead and keeps the format it asks for.
void MsvoOcclusionMethod::AllocTarget(RR::CommandBuffer* cmd, std::int32_t id, std::int32_t level,
                                      std::int32_t format, bool randomWrite)
{
    // A device that stores none of the candidates keeps the asked format (its creation then fails
    // with the device's own error; the support check keeps such devices off the method).
    if (randomWrite && DeviceStorageFormat(format) >= 0)
        format = DeviceStorageFormat(format);
    cmd->GetTemporaryRT(id, LevelDescriptor(Widths()[level], Heights()[level], format, randomWrite, false),
                        static_cast<RA::FilterMode>(0));
}

// The array counterpart of AllocTarget: width and height are those of one slice.
void MsvoOcclusionMethod::AllocTargetArray(RR::CommandBuffer* cmd, std::int32_t id, std::int32_t level,
                                           std::int32_t format, bool randomWrite)
{
    // A device that stores none of the candidates keeps the asked format (its creation then fails
    // with the device's own error; the support check keeps such devices off the method).
    if (randomWrite && DeviceStorageFormat(format) >= 0)
        format = DeviceStorageFormat(format);
    cmd->GetTemporaryRT(id, LevelDescriptor(Widths()[level], Heights()[level], format, randomWrite, true),
                        static_cast<RA::FilterMode>(0));
}

// The plain form: with no depth map given, PushDownsample finds the camera's depth itself.
void MsvoOcclusionMethod::GenerateOcclusionMap(RR::CommandBuffer* cmd, RA::Camera* camera,
                                               RR::RenderTargetIdentifier destination)
{
    GenerateOcclusionMapFrom(cmd, camera, destination,
                             scripting::Nullable<RR::RenderTargetIdentifier>::None(), false, false);
}

// Records the whole chain into `cmd`, ending in `destination`, which the caller owns. Besides the
// objects checked first, `sheet` must be prepared, because PushDownsample may have to copy the
// depth with it.
void MsvoOcclusionMethod::GenerateOcclusionMapFrom(RR::CommandBuffer* cmd, RA::Camera* camera,
                                                   RR::RenderTargetIdentifier destination,
                                                   scripting::Nullable<RR::RenderTargetIdentifier> depthMap,
                                                   bool invert, bool isMsaa)
{
    if (cmd == nullptr || camera == nullptr || resources == nullptr || resources->computeShaders == nullptr ||
        settings == nullptr)
        scripting::RaiseNullReference();
    const bool stereo = EffectUtils::get_singlePassStereoActive();
    // Single-pass stereo puts both eyes side by side in one target, so the full-size level is
    // twice the camera's width.
    std::int32_t w0 = camera->get_pixelWidth();
    if (stereo)
        w0 *= 2;
    // Must come before the first allocation: AllocTarget, MipSize and the dispatches all read
    // these two tables.
    MsvoMath::LevelSizes(w0, camera->get_pixelHeight(), Widths(), Heights());

    auto* ids = ShaderPropertyIds::Ids();
    const bool rw = true;
    AllocTarget(cmd, ids->msvoLinearDepthId, 0, kMsvoFormatHalf, rw);
    AllocTarget(cmd, ids->msvoLowDepth1Id, 1, kMsvoFormatFloat, rw);
    AllocTarget(cmd, ids->msvoLowDepth2Id, 2, kMsvoFormatFloat, rw);
    AllocTarget(cmd, ids->msvoLowDepth3Id, 3, kMsvoFormatFloat, rw);
    AllocTarget(cmd, ids->msvoLowDepth4Id, 4, kMsvoFormatFloat, rw);
    // Tiled array n sits at level n + 2, while the occlusion computed from it sits at level n. For
    // 1920 x 1080, array 1 has slices of 240 x 135 and feeds an occlusion target of 960 x 540,
    // four times larger on each side.
    AllocTargetArray(cmd, ids->msvoTiledDepth1Id, 3, kMsvoFormatHalf, rw);
    AllocTargetArray(cmd, ids->msvoTiledDepth2Id, 4, kMsvoFormatHalf, rw);
    AllocTargetArray(cmd, ids->msvoTiledDepth3Id, 5, kMsvoFormatHalf, rw);
    AllocTargetArray(cmd, ids->msvoTiledDepth4Id, 6, kMsvoFormatHalf, rw);
    AllocTarget(cmd, ids->msvoOcclusion1Id, 1, kMsvoResultFormat, rw);
    AllocTarget(cmd, ids->msvoOcclusion2Id, 2, kMsvoResultFormat, rw);
    AllocTarget(cmd, ids->msvoOcclusion3Id, 3, kMsvoResultFormat, rw);
    AllocTarget(cmd, ids->msvoOcclusion4Id, 4, kMsvoResultFormat, rw);
    // Three combined targets serve four upsamples, because the last one writes straight to
    // `destination`.
    AllocTarget(cmd, ids->msvoCombined1Id, 1, kMsvoResultFormat, rw);
    AllocTarget(cmd, ids->msvoCombined2Id, 2, kMsvoResultFormat, rw);
    AllocTarget(cmd, ids->msvoCombined3Id, 3, kMsvoResultFormat, rw);

    // Fills the linear, low and tiled depths that the steps below read, so it has to be recorded
    // first.
    PushDownsample(cmd, camera, depthMap, invert, isMsaa);

    const float t = TanHalfFovHeight(camera);
    PushOcclusion(cmd, ids->msvoTiledDepth1Id, ids->msvoOcclusion1Id, MipSizeArray(3), t, stereo);
    PushOcclusion(cmd, ids->msvoTiledDepth2Id, ids->msvoOcclusion2Id, MipSizeArray(4), t, stereo);
    PushOcclusion(cmd, ids->msvoTiledDepth3Id, ids->msvoOcclusion3Id, MipSizeArray(5), t, stereo);
    PushOcclusion(cmd, ids->msvoTiledDepth4Id, ids->msvoOcclusion4Id, MipSizeArray(6), t, stereo);

    // The same tolerances serve all four upsamples; only the low level's width changes their
    // parameters from step to step.
    const MsvoMath::Tolerances tolerances = MsvoMath::UpsampleTolerances(
        settings->noiseFilterLevel->value, settings->blurLevel->value, settings->upsampleLevel->value);
    // Goes from coarse to fine. The first step starts from occlusion 4 itself, and each later one
    // takes the combined target the previous step wrote, so these calls can't be reordered.
    PushUpsample(cmd, ids->msvoLowDepth4Id, ids->msvoOcclusion4Id, ids->msvoLowDepth3Id,
                 ids->msvoOcclusion3Id, RR::RenderTargetIdentifier::Of(ids->msvoCombined3Id), MipSize(4),
                 MipSize(3), tolerances);
    PushUpsample(cmd, ids->msvoLowDepth3Id, ids->msvoCombined3Id, ids->msvoLowDepth2Id, ids->msvoOcclusion2Id,
                 RR::RenderTargetIdentifier::Of(ids->msvoCombined2Id), MipSize(3), MipSize(2), tolerances);
    PushUpsample(cmd, ids->msvoLowDepth2Id, ids->msvoCombined2Id, ids->msvoLowDepth1Id, ids->msvoOcclusion1Id,
                 RR::RenderTargetIdentifier::Of(ids->msvoCombined1Id), MipSize(2), MipSize(1), tolerances);
    // There is no occlusion computed at full size, so -1 is passed and PushUpsample picks the
    // kernel that doesn't merge. The linear depth guides this step.
    PushUpsample(cmd, ids->msvoLowDepth1Id, ids->msvoCombined1Id, ids->msvoLinearDepthId, -1, destination,
                 MipSize(1), MipSize(0), tolerances);

    // This list mirrors the sixteen allocations at the top, so a target added there needs an entry
    // here. The depth copy is not listed because PushDownsample releases it itself.
    for (std::int32_t id :
         {ids->msvoLinearDepthId, ids->msvoLowDepth1Id, ids->msvoLowDepth2Id, ids->msvoLowDepth3Id,
          ids->msvoLowDepth4Id, ids->msvoTiledDepth1Id, ids->msvoTiledDepth2Id, ids->msvoTiledDepth3Id,
          ids->msvoTiledDepth4Id, ids->msvoOcclusion1Id, ids->msvoOcclusion2Id, ids->msvoOcclusion3Id,
          ids->msvoOcclusion4Id, ids->msvoCombined1Id, ids->msvoCombined2Id, ids->msvoCombined3Id})
        ReleaseTarget(cmd, id);
}

// Chooses a depth source, then records two dispatches: the first writes the linear depth, low
// depths 1 and 2 and tiled depths 1 and 2, and the second continues from low depth 2.
void MsvoOcclusionMethod::PushDownsample(RR::CommandBuffer* cmd, RA::Camera* camera,
                                         const scripting::Nullable<RR::RenderTargetIdentifier>& depthMap,
                                         bool invert, bool isMsaa)
{
    auto* ids = ShaderPropertyIds::Ids();
    RR::RenderTargetIdentifier depthSource;
    bool copied = false;
    // Draws the depth into a full-size float temporary and points depthSource at it. `copied`
    // records that this temporary exists and has to be released.
    const auto copyFrom = [&](RR::RenderTargetIdentifier source, std::int32_t pass)
    {
        AllocTarget(cmd, ids->msvoDepthCopyId, 0, kMsvoFormatFloat, false);
        depthSource = RR::RenderTargetIdentifier::Of(ids->msvoDepthCopyId);
        EffectUtils::DrawFullscreenSheet(cmd, source, depthSource, sheet, pass, false);
        copied = true;
    };
    // Four cases: a given single-sampled map is read directly, a given multisampled one is copied
    // first, the camera's resolved depth is read directly when readable, and otherwise the camera
    // depth is copied with a pass that takes no source.
    if (depthMap.get_HasValue() && !isMsaa)
        depthSource = depthMap.get_Value();
    else if (depthMap.get_HasValue())
        copyFrom(depthMap.get_Value(), kMsvoPassDepthCopySource);
    else if (!isMsaa && EffectUtils::ResolvedDepthReadable(camera))
        depthSource =
            RR::RenderTargetIdentifier::Of(static_cast<RR::RenderTargetKind>(kBuiltinResolvedDepth));
    else
        copyFrom(RR::RenderTargetIdentifier::Of(RR::RenderTargetKind::None), kMsvoPassDepthCopy);

    RA::ComputeShader* first = resources->computeShaders->multiScaleAODownsample1;
    if (first == nullptr)
        scripting::RaiseNullReference();
    std::int32_t kernel = first->FindKernel(Name(kMsvoDownsample1Kernel));
    cmd->SetComputeTextureParam(first, kernel, Name(kMsvoParamLinearDepth),
                                RR::RenderTargetIdentifier::Of(ids->msvoLinearDepthId));
    cmd->SetComputeTextureParam(first, kernel, Name(kMsvoParamLowDepth1),
                                RR::RenderTargetIdentifier::Of(ids->msvoLowDepth1Id));
    cmd->SetComputeTextureParam(first, kernel, Name(kMsvoParamLowDepth2),
                                RR::RenderTargetIdentifier::Of(ids->msvoLowDepth2Id));
    cmd->SetComputeTextureParam(first, kernel, Name(kMsvoParamTiled1),
                                RR::RenderTargetIdentifier::Of(ids->msvoTiledDepth1Id));
    cmd->SetComputeTextureParam(first, kernel, Name(kMsvoParamTiled2),
                                RR::RenderTargetIdentifier::Of(ids->msvoTiledDepth2Id));
    // Set on the shader rather than on a kernel. `invert` is passed through so that the depth is
    // linearised in the direction the caller asked for.
    cmd->SetComputeVectorParam(first, Name(kMsvoParamZBuffer), ZBufferParams(camera, invert));
    cmd->SetComputeTextureParam(first, kernel, Name(kMsvoParamDepthSource), depthSource);
    // One group per level 4 texel, so each group stands for 16 x 16 full-size pixels: 120 x 68
    // groups for 1920 x 1080.
    cmd->DispatchCompute(first, kernel, Widths()[4], Heights()[4], 1);
    // Released only now, after the dispatch that reads it, and only if a copy was made.
    if (copied)
        ReleaseTarget(cmd, ids->msvoDepthCopyId);

    RA::ComputeShader* second = resources->computeShaders->multiScaleAODownsample2;
    if (second == nullptr)
        scripting::RaiseNullReference();
    kernel = second->FindKernel(Name(kMsvoDownsample2Kernel));
    // Low depth 2 was an output of the first dispatch and is the input here, which fixes the order
    // of the two.
    cmd->SetComputeTextureParam(second, kernel, Name(kMsvoParamLowDepth2In),
                                RR::RenderTargetIdentifier::Of(ids->msvoLowDepth2Id));
    cmd->SetComputeTextureParam(second, kernel, Name(kMsvoParamLowDepth3),
                                RR::RenderTargetIdentifier::Of(ids->msvoLowDepth3Id));
    cmd->SetComputeTextureParam(second, kernel, Name(kMsvoParamLowDepth4),
                                RR::RenderTargetIdentifier::Of(ids->msvoLowDepth4Id));
    cmd->SetComputeTextureParam(second, kernel, Name(kMsvoParamTiled3),
                                RR::RenderTargetIdentifier::Of(ids->msvoTiledDepth3Id));
    cmd->SetComputeTextureParam(second, kernel, Name(kMsvoParamTiled4),
                                RR::RenderTargetIdentifier::Of(ids->msvoTiledDepth4Id));
    // Level 6 is to level 2 what level 4 is to level 0, so each group again stands for 16 x 16
    // texels of its input: 30 x 17 groups for 1920 x 1080.
    cmd->DispatchCompute(second, kernel, Widths()[6], Heights()[6], 1);
}

// Computes the occlusion of one level from its tiled depth array. `size` is the array's size from
// MipSizeArray, not that of the destination.
void MsvoOcclusionMethod::PushOcclusion(RR::CommandBuffer* cmd, std::int32_t source, std::int32_t destination,
                                        RA::Vector4 size, float tanHalfFov, bool singlePassStereo)
{
    RA::ComputeShader* shader = resources->computeShaders->multiScaleAORender;
    if (shader == nullptr)
        scripting::RaiseNullReference();
    const std::int32_t kernel = shader->FindKernel(Name(kMsvoOcclusionKernel));
    // The tables depend on the width, so the two shared arrays are overwritten on each of the four
    // calls.
    MsvoMath::ScaleTables(scripting::ArrayData<float>(thicknessTable), tanHalfFov, size.x, singlePassStereo,
                          scripting::ArrayData<float>(inverseThickness),
                          scripting::ArrayData<float>(sampleWeights));
    cmd->SetComputeFloatParams(shader, Name(kMsvoParamInverseThickness), inverseThickness);
    cmd->SetComputeFloatParams(shader, Name(kMsvoParamWeights), sampleWeights);
    cmd->SetComputeVectorParam(shader, Name(kMsvoParamInverseSize),
                               RA::Vector4{1.0f / size.x, 1.0f / size.y, 0, 0});
    // The thickness goes in as a negative reciprocal, so a setting of 2 is sent as -0.5; the
    // setting must not be 0.
    cmd->SetComputeVectorParam(
        shader, Name(kMsvoParamAdditional),
        RA::Vector4{-1.0f / settings->occluderThickness->value, settings->darkness->value, 0, 0});
    cmd->SetComputeTextureParam(shader, kernel, Name(kMsvoParamDepth),
                                RR::RenderTargetIdentifier::Of(source));
    cmd->SetComputeTextureParam(shader, kernel, Name(kMsvoParamOcclusion),
                                RR::RenderTargetIdentifier::Of(destination));
    std::uint32_t gx = 0, gy = 0, gz = 0;
    shader->GetKernelThreadGroupSizes(kernel, gx, gy, gz);
    // The z count comes from the slice count, so one dispatch covers the whole array. With a
    // kernel of 8 x 8 x 1, slices of 240 x 135 would need 30 x 17 groups each.
    cmd->DispatchCompute(shader, kernel, MsvoMath::Groups(size.x, gx), MsvoMath::Groups(size.y, gy),
                         MsvoMath::Groups(size.z, gz));
}

// Brings occlusion from a low level up to the next finer one, with the depths of both levels bound
// as guides, and merges the finer level's own occlusion if there is any.
void MsvoOcclusionMethod::PushUpsample(RR::CommandBuffer* cmd, std::int32_t lowDepth,
                                       std::int32_t lowOcclusion, std::int32_t highDepth,
                                       std::int32_t highOcclusion, RR::RenderTargetIdentifier destination,
                                       RA::Vector4 lowSize, RA::Vector4 highSize,
                                       const MsvoMath::Tolerances& tolerances)
{
    RA::ComputeShader* shader = resources->computeShaders->multiScaleAOUpsample;
    if (shader == nullptr)
        scripting::RaiseNullReference();
    // A negative id stands for "no occlusion at the finer level" and selects the other kernel.
    const bool merge = highOcclusion >= 0;
    const std::int32_t kernel =
        shader->FindKernel(Name(merge ? kMsvoUpsampleMergeKernel : kMsvoUpsampleKernel));
    cmd->SetComputeVectorParam(shader, Name(kMsvoParamInverseLow),
                               RA::Vector4{1.0f / lowSize.x, 1.0f / lowSize.y, 0, 0});
    cmd->SetComputeVectorParam(shader, Name(kMsvoParamInverseHigh),
                               RA::Vector4{1.0f / highSize.x, 1.0f / highSize.y, 0, 0});
    // The pixel scale of these parameters follows the low level's width, so they are set again for
    // each step.
    cmd->SetComputeVectorParam(shader, Name(kMsvoParamAdditional),
                               MsvoMath::UpsampleParams(tolerances, lowSize.x));
    cmd->SetComputeTextureParam(shader, kernel, Name(kMsvoParamLowDepth),
                                RR::RenderTargetIdentifier::Of(lowDepth));
    cmd->SetComputeTextureParam(shader, kernel, Name(kMsvoParamHighDepth),
                                RR::RenderTargetIdentifier::Of(highDepth));
    cmd->SetComputeTextureParam(shader, kernel, Name(kMsvoParamLowOcclusion),
                                RR::RenderTargetIdentifier::Of(lowOcclusion));
    // Bound for the merging kernel only; in the other case highOcclusion is -1 and names no
    // texture.
    if (merge)
        cmd->SetComputeTextureParam(shader, kernel, Name(kMsvoParamHighOcclusion),
                                    RR::RenderTargetIdentifier::Of(highOcclusion));
    cmd->SetComputeTextureParam(shader, kernel, Name(kMsvoParamResult), destination);
    // The groups are counted from the finer size, because the destination has that size.
    cmd->DispatchCompute(shader, kernel, MsvoMath::UpsampleGroups(highSize.x),
                         MsvoMath::UpsampleGroups(highSize.y), 1);
}

// Generates the occlusion and blends it over the camera target in the same call. SetResources must
// come before PrepareSheet, and EnsureResult before the result is named as the destination.
void MsvoOcclusionMethod::RenderAfterOpaqueMsvo(EffectRenderContext* context)
{
    if (context == nullptr)
        scripting::RaiseArgumentNull("context");
    RR::CommandBuffer* cmd = context->command;
    scripting::String* name = Name(kMsvoSampleAfterOpaque);
    cmd->BeginSample(name);
    SetResources(context->resources);
    PrepareSheet(context);
    EnsureResult(context);
    RA::Camera* camera = context->get_camera();
    // A null camera skips only the fog setup here; GenerateOcclusionMapFrom then raises for it.
    // Without fog the keyword stays off, since PrepareSheet has cleared it.
    if (camera != nullptr && camera->get_actualRenderingPath() == 1 && RA::RenderSettings::get_fog())
    {
        sheet->EnableKeyword(Name(kMsvoFogKeyword));
        sheet->get_propertyBlock()->SetVector(ShaderPropertyIds::Ids()->fogParamsId,
                                              RA::Vector4{RA::RenderSettings::get_fogDensity(),
                                                          RA::RenderSettings::get_fogStartDistance(),
                                                          RA::RenderSettings::get_fogEndDistance(), 0.0f});
    }
    GenerateOcclusionMap(cmd, camera, RR::RenderTargetIdentifier::Of(result));
    PushOverlay(context);
    // The composite draw has no source texture, so the occlusion reaches its shader through this
    // global property.
    cmd->SetGlobalTexture(ShaderPropertyIds::Ids()->msvoResultId, RR::RenderTargetIdentifier::Of(result));
    // The camera target already holds the opaque scene, so it is loaded rather than discarded; the
    // occlusion is applied on top of it.
    EffectUtils::DrawFullscreenWithLoad(cmd, RR::RenderTargetIdentifier::Of(RR::RenderTargetKind::None),
                                        RR::RenderTargetIdentifier::Of(RR::RenderTargetKind::CameraTarget),
                                        sheet, kMsvoPassCompositeForward, RR::RenderBufferLoadAction::Load);
    cmd->EndSample(name);
}

// Leaves the occlusion in `result` and draws nothing to the camera. The sheet prepared here is
// also the one CompositeAmbientOnlyMsvo uses later.
void MsvoOcclusionMethod::RenderAmbientOnlyMsvo(EffectRenderContext* context)
{
    if (context == nullptr)
        scripting::RaiseArgumentNull("context");
    RR::CommandBuffer* cmd = context->command;
    scripting::String* name = Name(kMsvoSampleAmbient);
    cmd->BeginSample(name);
    SetResources(context->resources);
    PrepareSheet(context);
    EnsureResult(context);
    GenerateOcclusionMap(cmd, context->get_camera(), RR::RenderTargetIdentifier::Of(result));
    PushOverlay(context);
    cmd->EndSample(name);
}

// Relies on RenderAmbientOnlyMsvo having run first for this frame: it neither prepares the sheet
// nor ensures `result`, but uses both as they were left.
void MsvoOcclusionMethod::CompositeAmbientOnlyMsvo(EffectRenderContext* context)
{
    if (context == nullptr)
        scripting::RaiseArgumentNull("context");
    RR::CommandBuffer* cmd = context->command;
    scripting::String* name = Name(kMsvoSampleComposite);
    cmd->BeginSample(name);
    cmd->SetGlobalTexture(ShaderPropertyIds::Ids()->msvoResultId, RR::RenderTargetIdentifier::Of(result));
    // One draw writes both colour targets of gbufferTargets, with the camera target also passed as
    // the depth target.
    EffectUtils::DrawFullscreenMulti(cmd, RR::RenderTargetIdentifier::Of(RR::RenderTargetKind::None),
                                     gbufferTargets,
                                     RR::RenderTargetIdentifier::Of(RR::RenderTargetKind::CameraTarget),
                                     sheet, kMsvoPassCompositeAmbient, false);
    cmd->EndSample(name);
}

// Destroys the one texture this object creates for itself. Clearing the reference makes the next
// EnsureResult build a new one; the sheet is left alone because it comes from the context's
// sheets.
void MsvoOcclusionMethod::ReleaseMsvo()
{
    EffectUtils::SafeDestroy(result);
    result = nullptr;
}
} // namespace Vantorel::Post

using namespace Vantorel::Post;

// Registers the managed fields, the constructor that takes the settings, and the overrides through
// which the generic ambient occlusion calls reach the Msvo methods.
SCRIPTING_CLASS(MsvoOcclusionMethod, kPostProcessingNamespace, "MsvoOcclusionMethod", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    builder.Field<&MsvoOcclusionMethod::thicknessTable>("thicknessTable", scripting::kFieldPrivate);
    builder.Field<&MsvoOcclusionMethod::inverseThickness>("inverseThickness", scripting::kFieldPrivate);
    builder.Field<&MsvoOcclusionMethod::sampleWeights>("sampleWeights", scripting::kFieldPrivate);
    builder.Field<&MsvoOcclusionMethod::mipWidths>("mipWidths", scripting::kFieldPrivate);
    builder.Field<&MsvoOcclusionMethod::mipHeights>("mipHeights", scripting::kFieldPrivate);
    builder.Field<&MsvoOcclusionMethod::settings>("settings", scripting::kFieldPrivate);
    builder.Field<&MsvoOcclusionMethod::sheet>("sheet", scripting::kFieldPrivate);
    builder.Field<&MsvoOcclusionMethod::resources>("resources", scripting::kFieldPrivate);
    builder.Field<&MsvoOcclusionMethod::result>("result", scripting::kFieldPrivate);
    builder.Field<&MsvoOcclusionMethod::gbufferTargets>("gbufferTargets", scripting::kFieldPrivate);
    builder.Constructor<&MsvoOcclusionMethod::ConstructWith>();
    builder.Method<&MsvoOcclusionMethod::SetResources>("SetResources");
    builder.Method<&MsvoOcclusionMethod::GenerateOcclusionMap>("GenerateOcclusionMap");
    // Registered under the same managed name as the short form, so the two are overloads. The
    // declared defaults of null, false and false are the values GenerateOcclusionMap passes
    // itself.
    scripting::MethodDeclareParameters(
        builder.Method<&MsvoOcclusionMethod::GenerateOcclusionMapFrom>("GenerateOcclusionMap"),
        {scripting::Param("cmd"), scripting::Param("camera"), scripting::Param("destination"),
         scripting::NullDefault("depthMap"), scripting::Param("invert", &scripting::DefaultOf<false>),
         scripting::Param("isMSAA", &scripting::DefaultOf<false>)});
    SCRIPTING_OVERRIDE(AmbientOcclusionMethodVirtuals, GetCameraFlags, GetCameraFlagsMsvo);
    SCRIPTING_OVERRIDE(AmbientOcclusionMethodVirtuals, RenderAfterOpaque, RenderAfterOpaqueMsvo);
    SCRIPTING_OVERRIDE(AmbientOcclusionMethodVirtuals, RenderAmbientOnly, RenderAmbientOnlyMsvo);
    SCRIPTING_OVERRIDE(AmbientOcclusionMethodVirtuals, CompositeAmbientOnly, CompositeAmbientOnlyMsvo);
    SCRIPTING_OVERRIDE(AmbientOcclusionMethodVirtuals, Release, ReleaseMsvo);
}
