// Records the post-process layer's frame from arbitrary bytes on the null device: the bytes give a
// camera size, the layer's options and 1 to 16 volumes over every effect type (grain and three
// custom effects, one at each injection point) with their values, any float bit pattern (NaN and
// infinities among them). The layer's pre-cull records its buffers twice (the second frame after
// the blend its first one asked for); in each buffer every temporary taken is released again by the
// buffer's end and none is smaller than 1 x 1. No managed exception may escape, nothing may crash
// or hang. Objects are destroyed after each input.
//
// The bytes, read front to back (missing bytes read as 0):
//   width, height (u16 each, 1 + value % 640), options (u8: bits 0-1 the anti-aliasing mode, 2
//   killNaNs, 3 stopBeforeGrading, 4 HDR, 5 FXAA reduced quality, 6 FXAA keeping alpha, 7 a
//   deferred camera), volume count (u8, 1 + value % 16); per volume: flags (u8: bit 0 global, bit 1
//   a box collider, bits 2-5 grain, before-built-ins, after-opaque, after-built-ins effects, bit 6
//   grain listed twice, bit 7 screen-space reflections), the weight, priority, blend distance, box
//   size, grain strength, size and luminance (raw 32-bit floats), overrides (u8, a bit per grain
//   parameter) and the coloured switch (u8); with bit 7 then the reflections' preset (u8, value % 9:
//   8 is outside the enumeration), resolution (u8, value % 4: 3 is outside), maxIterations (a raw
//   32-bit integer), thickness, maxMarchDistance, distanceFade and edgeFade (raw 32-bit floats) and
//   their overrides (u8, a bit per parameter).
// After every volume's block, colour and light for each volume in turn (so an input without them
// reads as before): effects (u8: bit 0 colour grading, 1 bloom, 2 vignette, 3 auto exposure, 4 a
// 1 x 1 external lookup and user strip, 5 1 x 1 lens dirt, 6 a 1 x 1 vignette mask); when not 0,
// per effect in that order: grading mode, tonemapper (u8 each), post exposure, temperature,
// contrast (raw floats), a curve (u8: which of the eight, then 0 to 8 keys: u8 % 9, each time,
// value, in and out tangents as raw floats); bloom strength, threshold, knee, spread, dirt
// intensity (raw floats), anamorphic (u8: -1, 1, 0 or a raw float after it), reduced quality (u8);
// vignette mode, rounded (u8 each), intensity, smoothness, roundness, opacity (raw floats);
// exposure filtering (two raw floats), minimum and maximum EV, compensation, speed up and down
// (raw floats), adaptation (u8).
// The device has what the reflections need (compute, texture copies, motion vectors, half-float
// image stores), so a deferred camera runs them.
// After the colour and light blocks, the debug layer (u8: bits 0-3 the light meter, histogram,
// waveform and vectorscope requested each frame, bits 4-7 the debug view, value % 11), the light
// meter's and histogram's widths and heights, the waveform's height and the vectorscope's size (raw
// 32-bit integers) and the two exposures (raw floats). The monitors' pictures and buffers must have
// at least one texel or entry.
// After the debug layer's block, the depth-reading and lens effects in one more global volume: a mask (u8:
// bit 0 ambient occlusion, 1 depth of field, 2 motion blur, 3 chromatic aberration, 4 lens distortion, 5
// ambient lighting only, 6 reduced aberration; 0 adds no volume), the occlusion's method and quality (u8
// each, any value), its darkness and radius, the focus distance, f-number and focal length (raw 32-bit
// floats), the maximum blur size (u8, any value), the shutter angle (float), the sample points (s8), the
// aberration amount and the distortion amount, its two multipliers and its centre (floats).
//
// Seeds are made by our own writer: with POSTFX_FRAME_SEED_DIR set, the target writes its seeds
// into that folder and exits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/LevelFuzzEngine.h"
#include "Managed/PostProcessing/Core/AmbientOcclusion.h"
#include "Managed/PostProcessing/Core/AutoExposure.h"
#include "Managed/PostProcessing/Core/Bloom.h"
#include "Managed/PostProcessing/Core/ChromaticAberration.h"
#include "Managed/PostProcessing/Core/ColorGrading.h"
#include "Managed/PostProcessing/Core/CurveParameters.h"
#include "Managed/PostProcessing/Core/DebugMonitors.h"
#include "Managed/PostProcessing/Core/DepthOfField.h"
#include "Managed/PostProcessing/Core/EffectAttribute.h"
#include "Managed/PostProcessing/Core/EffectDebugLayer.h"
#include "Managed/PostProcessing/Core/EffectLayer.h"
#include "Managed/PostProcessing/Core/EffectProfile.h"
#include "Managed/PostProcessing/Core/EffectRenderContext.h"
#include "Managed/PostProcessing/Core/EffectVolumes.h"
#include "Managed/PostProcessing/Core/Grain.h"
#include "Managed/PostProcessing/Core/LensDistortion.h"
#include "Managed/PostProcessing/Core/MotionBlur.h"
#include "Managed/PostProcessing/Core/ScreenSpaceReflections.h"
#include "Managed/PostProcessing/Core/Vignette.h"
#include "Managed/PostProcessing/Utilities/BlendProgramNames.h"
#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Modules/Physics/Public/PhysicsModuleInterface.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"
#include "Runtime/Export/Tests/ScriptShaderTestSupport.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GfxDevice/ComputeBufferTypes.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Finalizers.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Tests/DeadStack.h"

namespace postfxframe
{
inline constexpr const char* kAssembly = "PostFrameFuzz.dll";
inline constexpr const char* kNamespace = "PostFrameFuzz";
using namespace Vantorel::Post;

// Custom effects, one at each injection point; their renderer copies its source into its
// destination, as a custom effect's draw would.
struct FuzzBefore : EffectSettings
{
    SCRIPTING_OBJECT(FuzzBefore, EffectSettings)
};
struct FuzzOpaque : FuzzBefore
{
    SCRIPTING_OBJECT(FuzzOpaque, FuzzBefore)
};
struct FuzzAfter : FuzzBefore
{
    SCRIPTING_OBJECT(FuzzAfter, FuzzBefore)
};
struct FuzzRenderer : EffectRendererOf<FuzzBefore>
{
    SCRIPTING_OBJECT(FuzzRenderer, EffectRendererOf<FuzzBefore>)
    void RenderCopy(EffectRenderContext* context)
    {
        context->command->Blit(context->source, context->destination);
    }
};
} // namespace postfxframe

using namespace postfxframe;

SCRIPTING_CLASS(FuzzBefore, kNamespace, "FuzzBefore", kAssembly)
{
    builder.Attribute<EffectAttribute>(FuzzRenderer::ManagedClass(), InjectionPoint::BeforeBuiltins,
                                       "Fuzz/Before", true);
}
SCRIPTING_CLASS(FuzzOpaque, kNamespace, "FuzzOpaque", kAssembly)
{
    builder.Attribute<EffectAttribute>(FuzzRenderer::ManagedClass(), InjectionPoint::AfterOpaque,
                                       "Fuzz/Opaque", true);
}
SCRIPTING_CLASS(FuzzAfter, kNamespace, "FuzzAfter", kAssembly)
{
    builder.Attribute<EffectAttribute>(FuzzRenderer::ManagedClass(), InjectionPoint::AfterBuiltins,
                                       "Fuzz/After", true);
}
SCRIPTING_CLASS(FuzzRenderer, kNamespace, "FuzzRenderer", kAssembly)
{
    SCRIPTING_OVERRIDE(EffectRendererVirtuals, Render, RenderCopy);
}

namespace
{
namespace RA = RazezAraruz;

struct Bytes
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::uint8_t U8() { return at < size ? data[at++] : 0; }
    std::uint16_t U16()
    {
        const std::uint16_t low = U8();
        return static_cast<std::uint16_t>(low | (U8() << 8));
    }
    std::int32_t I32()
    {
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= static_cast<std::uint32_t>(U8()) << (8 * i);
        std::int32_t value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    float F32()
    {
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= static_cast<std::uint32_t>(U8()) << (8 * i);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
};

EffectResources* g_Resources = nullptr;
RenderTextureCaps g_Caps;

RA::Shader* NewShader(ScriptMapper& mapper, const char* name, int passes = 2)
{
    auto* shader = static_cast<::Shader*>(ProduceObjectFromType(nullptr, ::Shader::GetClassRuntimeType(), 0,
                                                                kMemBaseObject, kCreateObjectDefault));
    FuzzRequire(shader != nullptr);
    enginetests::BuildTestShader(*shader, name, passes, false);
    enginetests::RegisterTestShader(mapper, *shader);
    return static_cast<RA::Shader*>(static_cast<scripting::Object*>(ManagedObjectForNative(shader)));
}

// Two kernels of the given names (a clear and a gather) for the null device.
RA::ComputeShader* NewKernels(const char* name, const char* clear, const char* gather)
{
    ComputeShaderVariant variant;
    variant.targetRenderer = int32_t(GfxDeviceRenderer::Null);
    for (const char* kernelName : {clear, gather})
    {
        ComputeShaderKernel kernel;
        kernel.nameID = FastPropertyNameFromString(kernelName);
        kernel.code.resize(4, uint8_t(1));
        kernel.threadGroupSize[0] = kernel.threadGroupSize[1] = 16;
        kernel.threadGroupSize[2] = 1;
        variant.kernels.push_back(std::move(kernel));
    }
    auto* shader = static_cast<::ComputeShader*>(ProduceObjectFromType(
        nullptr, ::ComputeShader::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    FuzzRequire(shader != nullptr);
    shader->SetName(name);
    shader->variants.push_back(std::move(variant));
    shader->AwakeFromLoad(kAwakeFromCode);
    return static_cast<RA::ComputeShader*>(static_cast<scripting::Object*>(ManagedObjectForNative(shader)));
}

// A monitor's picture and buffer: none, or at least one texel and one entry.
void CheckMonitor(DebugMonitor* monitor, RA::ComputeBuffer* buffer)
{
    if (monitor == nullptr)
        return;
    FuzzRequire(!monitor->requested);
    if (monitor->output != nullptr && RA::Object::op_Implicit(monitor->output))
        FuzzRequire(monitor->output->get_width() >= 1 && monitor->output->get_height() >= 1);
    if (buffer != nullptr)
        FuzzRequire(buffer->get_count() >= 1);
}

// Each buffer's temporaries: every one taken is released by the end, none below 1 x 1.
void CheckTemporaries(RA::Rendering::CommandBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    auto& native = *static_cast<RenderingCommandBuffer*>(buffer->m_Ptr);
    const AlignedGrowableBuffer& stream = native.GetStream();
    RenderCommandStreamReader reader(stream.GetData(), stream.GetSize());
    std::map<std::int32_t, int> held;
    std::int32_t kind = 0;
    const unsigned char* record = nullptr;
    std::size_t payload = 0;
    while (reader.Next(kind, record, payload) && record != nullptr)
    {
        if (static_cast<RenderCommandType>(kind) == RenderCommandType::kGetTemporaryRT)
        {
            RenderCommandGetTemporaryRT r;
            std::memcpy(&r, record, sizeof r);
            FuzzRequire(r.descriptor.width >= 1 && r.descriptor.height >= 1);
            ++held[r.nameID];
        }
        else if (static_cast<RenderCommandType>(kind) == RenderCommandType::kReleaseTemporaryRT)
        {
            RenderCommandNameID r;
            std::memcpy(&r, record, sizeof r);
            FuzzRequire(held[r.nameID] > 0);
            --held[r.nameID];
        }
    }
    for (const auto& entry : held)
        FuzzRequire(entry.second == 0);
}

struct Made
{
    std::vector<RA::Object*> objects; // destroyed after the input, last made first
    // Colour grading settings whose curves are let go after the input (see Clean).
    std::vector<ColorGrading*> gradings;
};

template <class T>
T* NewSettings(Made& made, EffectProfile* profile)
{
    T* settings = RA::ScriptableObject::CreateInstance<T>();
    FuzzRequire(settings != nullptr);
    made.objects.push_back(settings);
    settings->enabled->overridden = true;
    settings->enabled->value = true;
    profile->settings->Add(settings);
    return settings;
}
template <class T>
T* NewSettings(EffectProfile* profile, Made& made)
{
    return NewSettings<T>(made, profile);
}

template <class P, class V>
void Set(P* parameter, V value)
{
    parameter->overridden = true;
    parameter->value = value;
}
template <class P, class V>
void Override(P* parameter, V value)
{
    Set(parameter, value);
}

RA::Texture2D* NewTinyTexture(Made& made)
{
    auto* texture = static_cast<RA::Texture2D*>(scripting::ObjectNew(RA::Texture2D::ManagedClass()));
    FuzzRequire(texture != nullptr);
    texture->Construct(1, 1);
    made.objects.push_back(texture);
    return texture;
}

// One volume's colour and light (see the header for the bytes).
void AddColourAndLight(Bytes& in, Made& made, EffectProfile* profile)
{
    const std::uint8_t effects = in.U8();
    if (effects == 0)
        return;
    if ((effects & 1) != 0)
    {
        auto* grading = NewSettings<ColorGrading>(made, profile);
        made.gradings.push_back(grading);
        Set(grading->mode, static_cast<ColorGradingMode>(in.U8() % 3));
        Set(grading->tonemapping, static_cast<TonemapperMode>(in.U8() % 4));
        Set(grading->postExposureEv, in.F32());
        Set(grading->temperature, in.F32());
        Set(grading->contrast, in.F32());
        CurveParam* curves[] = {grading->curveMaster,   grading->curveRed,      grading->curveGreen,
                                grading->curveBlue,     grading->curveHueVsHue, grading->curveHueVsSat,
                                grading->curveSatVsSat, grading->curveLumVsSat};
        const int which = in.U8() % 8;
        const int keys = in.U8() % 9;
        auto* curve =
            static_cast<RA::AnimationCurve*>(scripting::ObjectNew(RA::AnimationCurve::ManagedClass()));
        FuzzRequire(curve != nullptr);
        curve->Construct();
        for (int k = 0; k < keys; ++k)
        {
            const float time = in.F32();
            const float value = in.F32();
            const float inTangent = in.F32();
            const float outTangent = in.F32();
            RA::Keyframe key{};
            key.Construct(time, value, inTangent, outTangent);
            curve->AddKey(key);
        }
        // The hue curves loop; the first four start at 0, the others at 0.5, as the defaults do.
        Set(curves[which],
            static_cast<scripting::Object*>(SampledCurve::New(
                curve, which < 4 ? 0.0f : 0.5f, which == 4 || which == 5, RA::Vector2{0.0f, 1.0f})));
        if ((effects & 16) != 0)
        {
            Set(grading->externalLookup, static_cast<scripting::Object*>(NewTinyTexture(made)));
            Set(grading->lookupStrip, static_cast<scripting::Object*>(NewTinyTexture(made)));
        }
    }
    if ((effects & 2) != 0)
    {
        auto* bloom = NewSettings<Bloom>(made, profile);
        Set(bloom->strength, in.F32());
        Set(bloom->brightnessThreshold, in.F32());
        Set(bloom->kneeSoftness, in.F32());
        Set(bloom->spread, in.F32());
        Set(bloom->lensDirtIntensity, in.F32());
        const std::uint8_t anamorphic = in.U8() % 4;
        Set(bloom->anamorphicDistortion, anamorphic == 0   ? -1.0f
                                         : anamorphic == 1 ? 1.0f
                                         : anamorphic == 2 ? 0.0f
                                                           : in.F32());
        Set(bloom->reducedQuality, (in.U8() & 1) != 0);
        if ((effects & 32) != 0)
            Set(bloom->lensDirt, static_cast<scripting::Object*>(NewTinyTexture(made)));
    }
    if ((effects & 4) != 0)
    {
        auto* vignette = NewSettings<Vignette>(made, profile);
        Set(vignette->mode, static_cast<VignetteStyle>(in.U8() % 2));
        Set(vignette->rounded, (in.U8() & 1) != 0);
        Set(vignette->intensity, in.F32());
        Set(vignette->smoothness, in.F32());
        Set(vignette->roundness, in.F32());
        Set(vignette->opacity, in.F32());
        if ((effects & 64) != 0)
            Set(vignette->mask, static_cast<scripting::Object*>(NewTinyTexture(made)));
    }
    if ((effects & 8) != 0)
    {
        auto* exposure = NewSettings<AutoExposure>(made, profile);
        const float low = in.F32();
        const float high = in.F32();
        Set(exposure->filtering, RA::Vector2{low, high});
        Set(exposure->minimumEv, in.F32());
        Set(exposure->maximumEv, in.F32());
        Set(exposure->exposureCompensation, in.F32());
        Set(exposure->speedUp, in.F32());
        Set(exposure->speedDown, in.F32());
        Set(exposure->adaptationType, static_cast<ExposureType>(in.U8() % 2));
    }
}

// The depth-reading and lens effects' volume (the header's layout); a mask of 0 adds none.
void AddDepthVolume(Bytes& in, Made& made)
{
    const std::uint8_t mask = in.U8();
    const std::uint8_t method = in.U8();
    const std::uint8_t quality = in.U8();
    const float darkness = in.F32();
    const float radius = in.F32();
    const float focus = in.F32();
    const float aperture = in.F32();
    const float focal = in.F32();
    const std::uint8_t blurSize = in.U8();
    const float shutter = in.F32();
    const auto samples = static_cast<std::int8_t>(in.U8());
    const float aberration = in.F32();
    const float distortion = in.F32();
    const float multiplierX = in.F32();
    const float multiplierY = in.F32();
    const float centerX = in.F32();
    const float centerY = in.F32();
    if (mask == 0)
        return;
    auto* object =
        static_cast<RA::GameObject*>(ManagedObjectForNative(levelfuzz::NewGameObject("Depth", true)));
    FuzzRequire(object != nullptr);
    made.objects.push_back(object);
    auto* volume = object->AddComponent<PostProcessVolume>();
    FuzzRequire(volume != nullptr);
    volume->isGlobal = true;
    volume->weight = 1.0f;
    EffectProfile* profile = RA::ScriptableObject::CreateInstance<EffectProfile>();
    FuzzRequire(profile != nullptr);
    made.objects.push_back(profile);
    if ((mask & 1) != 0)
    {
        auto* ao = NewSettings<AmbientOcclusion>(profile, made);
        Override(ao->method, static_cast<OcclusionMethod>(method));
        Override(ao->sampleQuality, static_cast<OcclusionQuality>(quality));
        Override(ao->darkness, darkness);
        Override(ao->sampleRadius, radius);
        Override(ao->ambientLightingOnly, (mask & 32) != 0);
    }
    if ((mask & 2) != 0)
    {
        auto* dof = NewSettings<DepthOfField>(profile, made);
        Override(dof->focusPointDistance, focus);
        Override(dof->fNumber, aperture);
        Override(dof->lensToFilmDistance, focal);
        Override(dof->maxBlurSize, static_cast<MaxBlurSize>(blurSize));
    }
    if ((mask & 4) != 0)
    {
        auto* motion = NewSettings<MotionBlur>(profile, made);
        Override(motion->rotaryShutterAngle, shutter);
        Override(motion->samplePoints, static_cast<std::int32_t>(samples));
    }
    if ((mask & 8) != 0)
    {
        auto* chromatic = NewSettings<ChromaticAberration>(profile, made);
        Override(chromatic->amount, aberration);
        Override(chromatic->reducedQuality, (mask & 64) != 0);
    }
    if ((mask & 16) != 0)
    {
        auto* lens = NewSettings<LensDistortion>(profile, made);
        Override(lens->amount, distortion);
        Override(lens->multiplierX, multiplierX);
        Override(lens->multiplierY, multiplierY);
        Override(lens->centerPointX, centerX);
        Override(lens->centerPointY, centerY);
    }
    volume->sharedProfile = profile;
}

void Run(Bytes& in, Made& made)
{
    const std::int32_t width = 1 + in.U16() % 640;
    const std::int32_t height = 1 + in.U16() % 640;
    const std::uint8_t options = in.U8();
    const int volumes = 1 + in.U8() % 16;

    auto* cameraObject =
        static_cast<RA::GameObject*>(ManagedObjectForNative(levelfuzz::NewGameObject("Camera", true)));
    FuzzRequire(cameraObject != nullptr);
    made.objects.push_back(cameraObject);
    RA::Camera* camera = cameraObject->AddComponent<RA::Camera>();
    FuzzRequire(camera != nullptr);
    auto* target = static_cast<RA::RenderTexture*>(scripting::ObjectNew(RA::RenderTexture::ManagedClass()));
    target->ConstructWithDepth(width, height, 0);
    made.objects.push_back(target);
    camera->set_targetTexture(target);
    camera->set_allowHDR((options & 16) != 0);
    if ((options & 128) != 0)
        camera->set_renderingPath(3);
    auto* layer = cameraObject->AddComponent<PostProcessLayer>();
    FuzzRequire(layer != nullptr);
    layer->volumeMask = 1;
    layer->resources = g_Resources;
    layer->antialiasing = static_cast<AntialiasingMode>(options & 3);
    layer->killNaNs = (options & 4) != 0;
    layer->stopBeforeGrading = (options & 8) != 0;
    if (layer->fxaa != nullptr)
    {
        layer->fxaa->reducedQuality = (options & 32) != 0;
        layer->fxaa->preserveAlpha = (options & 64) != 0;
    }
    layer->blendOrigin = layer->get_transform();

    std::vector<EffectProfile*> profiles;
    for (int v = 0; v < volumes; ++v)
    {
        const std::uint8_t flags = in.U8();
        const float weight = in.F32();
        const float priority = in.F32();
        const float distance = in.F32();
        const float boxSize = in.F32();
        const float strength = in.F32();
        const float size = in.F32();
        const float luminance = in.F32();
        const std::uint8_t overrides = in.U8();
        const bool colored = (in.U8() & 1) != 0;
        auto* object =
            static_cast<RA::GameObject*>(ManagedObjectForNative(levelfuzz::NewGameObject("Volume", true)));
        FuzzRequire(object != nullptr);
        made.objects.push_back(object);
        if ((flags & 2) != 0)
        {
            auto* box = object->AddComponent<RA::BoxCollider>();
            if (box != nullptr)
                box->set_size(RA::Vector3{boxSize, boxSize, boxSize});
        }
        auto* volume = object->AddComponent<PostProcessVolume>();
        FuzzRequire(volume != nullptr);
        volume->isGlobal = (flags & 1) != 0;
        volume->weight = weight;
        volume->priority = priority;
        volume->blendDistance = distance;
        EffectProfile* profile = RA::ScriptableObject::CreateInstance<EffectProfile>();
        FuzzRequire(profile != nullptr);
        made.objects.push_back(profile);
        const int grains = (flags & 4) == 0 ? 0 : (flags & 64) != 0 ? 2 : 1;
        for (int g = 0; g < grains; ++g)
        {
            auto* grain = RA::ScriptableObject::CreateInstance<Grain>();
            FuzzRequire(grain != nullptr);
            made.objects.push_back(grain);
            grain->enabled->overridden = (overrides & 1) != 0;
            grain->enabled->value = true;
            grain->coloredGrain->overridden = (overrides & 2) != 0;
            grain->coloredGrain->value = colored;
            grain->strength->overridden = (overrides & 4) != 0;
            grain->strength->value = strength;
            grain->particleSize->overridden = (overrides & 8) != 0;
            grain->particleSize->value = size;
            grain->luminanceContribution->overridden = (overrides & 16) != 0;
            grain->luminanceContribution->value = luminance;
            // A profile listing one type twice blends both, in order.
            profile->settings->Add(grain);
        }
        const struct
        {
            std::uint8_t bit;
            scripting::ClassRecord* klass;
        } customs[] = {{8, FuzzBefore::ManagedClass()},
                       {16, FuzzOpaque::ManagedClass()},
                       {32, FuzzAfter::ManagedClass()}};
        for (const auto& c : customs)
            if ((flags & c.bit) != 0)
            {
                EffectSettings* settings = profile->AddSettingsOfClass(c.klass);
                FuzzRequire(settings != nullptr);
                made.objects.push_back(settings);
                settings->enabled->overridden = true;
                settings->enabled->value = true;
            }
        if ((flags & 128) != 0)
        {
            auto* ssr = RA::ScriptableObject::CreateInstance<ScreenSpaceReflections>();
            FuzzRequire(ssr != nullptr);
            made.objects.push_back(ssr);
            ssr->preset->value = static_cast<ReflectionPreset>(in.U8() % 9);
            ssr->resolution->value = static_cast<ReflectionResolution>(in.U8() % 4);
            std::uint32_t iterations = 0;
            for (int i = 0; i < 4; ++i)
                iterations |= static_cast<std::uint32_t>(in.U8()) << (8 * i);
            ssr->maxIterations->value = static_cast<std::int32_t>(iterations);
            ssr->thickness->value = in.F32();
            ssr->maxMarchDistance->value = in.F32();
            ssr->distanceFade->value = in.F32();
            ssr->edgeFade->value = in.F32();
            const std::uint8_t set = in.U8();
            ssr->enabled->overridden = true;
            ssr->enabled->value = true;
            EffectParameter* parameters[] = {ssr->preset,    ssr->resolution,       ssr->maxIterations,
                                             ssr->thickness, ssr->maxMarchDistance, ssr->distanceFade,
                                             ssr->edgeFade};
            for (int i = 0; i < 7; ++i)
                parameters[i]->overridden = (set & (1 << i)) != 0;
            profile->settings->Add(ssr);
        }
        volume->sharedProfile = profile;
        profiles.push_back(profile);
    }
    for (EffectProfile* profile : profiles)
        AddColourAndLight(in, made, profile);
    const std::uint8_t debugFlags = in.U8();
    EffectDebugLayer* debugLayer = layer->diagnostics;
    FuzzRequire(debugLayer != nullptr && debugLayer->lightMeter != nullptr);
    debugLayer->lightMeter->width = in.I32();
    debugLayer->lightMeter->height = in.I32();
    debugLayer->histogram->width = in.I32();
    debugLayer->histogram->height = in.I32();
    debugLayer->waveform->height = in.I32();
    debugLayer->vectorscope->size = in.I32();
    debugLayer->waveform->exposure = in.F32();
    debugLayer->vectorscope->exposure = in.F32();
    AddDepthVolume(in, made);
    EffectVolumeManager::get_instance()->SetLayerDirty(0);
    for (int frame = 0; frame < 2; ++frame)
    {
        // Requests last one frame: made again before each.
        for (int kind = 0; kind < 4; ++kind)
            if ((debugFlags & (1 << kind)) != 0)
                debugLayer->RequestMonitorPass(static_cast<MonitorKind>(kind));
        debugLayer->RequestDebugOverlay(static_cast<DebugView>((debugFlags >> 4) % 11));
        layer->OnPreCull();
        CheckMonitor(debugLayer->lightMeter, nullptr);
        CheckMonitor(debugLayer->histogram, debugLayer->histogram->bins);
        CheckMonitor(debugLayer->waveform, debugLayer->waveform->buffer);
        CheckMonitor(debugLayer->vectorscope, debugLayer->vectorscope->buffer);
        if (debugLayer->waveform->output != nullptr)
            FuzzRequire(!(debugLayer->waveform->exposure < 0.0f));
        if (debugLayer->vectorscope->output != nullptr)
            FuzzRequire(!(debugLayer->vectorscope->exposure < 0.0f));
        FuzzRequire(debugLayer->debugOverlay == DebugView::None);
        CheckTemporaries(layer->cmdOpaque);
        CheckTemporaries(layer->cmdMain);
        layer->OnPostRender();
    }
    layer->set_enabled(false);
    camera->set_targetTexture(nullptr);
    // The buffers are the collector's to free in the player; here they go with the input.
    RA::Rendering::CommandBuffer* buffers[] = {layer->cmdBeforeReflections, layer->cmdOpaque, layer->cmdMain};
    for (RA::Rendering::CommandBuffer* buffer : buffers)
        if (buffer != nullptr)
            buffer->Dispose();
    if (layer->cmdBeforeLighting != nullptr && layer->cmdBeforeLighting != layer->cmdBeforeReflections)
        layer->cmdBeforeLighting->Dispose();
}

void Clean(Made& made)
{
    // A destroyed settings object's managed side can outlive the input through a stale stack slot
    // (the collector scans conservatively); its curves' native blocks go with the curves, so the
    // input's curves are let go here rather than with it.
    for (ColorGrading* grading : made.gradings)
        for (CurveParam* curve :
             {grading->curveMaster, grading->curveRed, grading->curveGreen, grading->curveBlue,
              grading->curveHueVsHue, grading->curveHueVsSat, grading->curveSatVsSat, grading->curveLumVsSat})
            if (curve != nullptr)
                curve->value = nullptr;
    made.gradings.clear();
    for (auto it = made.objects.rbegin(); it != made.objects.rend(); ++it)
        if (RA::Object::op_Implicit(*it))
            RA::Object::DestroyImmediate(*it);
    made.objects.clear();
    // What the layer destroyed through the delayed destroy (its sheets' materials, the grain lookup).
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->Update(kDestroyObjectDelayedMode);
    // And what only the collector frees (the sheets' property blocks), so no input's objects build
    // up over a run.
    ClobberDeadStack();
    CallWithScrubbedRegisters(&scripting::CollectGarbage);
    scripting::FinalizersRun();
}

// A few inputs of our own: one plain frame, FXAA with grain and the three custom effects in a
// global volume, a local volume band with temporal AA requested and NaN weights beside it, colour
// and light in two volumes, three deferred frames with reflections, and the four monitors at odd
// sizes with the depth view.
void WriteSeeds(const char* folder)
{
    auto f32 = [](std::vector<std::uint8_t>& out, float value)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    };
    auto volume = [&](std::vector<std::uint8_t>& out, std::uint8_t flags, float weight, float distance)
    {
        out.push_back(flags);
        f32(out, weight);
        f32(out, 1.0f);
        f32(out, distance);
        f32(out, 4.0f);
        f32(out, 0.5f);
        f32(out, 1.0f);
        f32(out, 0.8f);
        out.push_back(31);
        out.push_back(1);
    };
    std::vector<std::vector<std::uint8_t>> seeds(3);
    seeds[0] = {63, 0, 35, 0, 0, 0};
    volume(seeds[0], 1, 1.0f, 0.0f);
    seeds[1] = {63, 0, 35, 0, 1 | 4 | 16, 2};
    volume(seeds[1], 1 | 4 | 8 | 16 | 32, 1.0f, 0.0f);
    volume(seeds[1], 1 | 4 | 64, 0.5f, 0.0f);
    volume(seeds[1], 2 | 4, 1.0f, 3.0f);
    seeds[2] = {10, 0, 10, 0, 3 | 4 | 16, 2};
    volume(seeds[2], 2 | 4 | 8, std::nanf(""), 2.0f);
    volume(seeds[2], 2 | 32, 1.0f, std::nanf(""));
    volume(seeds[2], 4 | 16, 1.5f, 10.0f);
    // Colour and light: HDR, two global volumes; the first with every effect (an 8-key master curve,
    // NaN post exposure, threshold and minimum EV, spread 12, anamorphic -1, 1 x 1 lookups, dirt
    // and mask, opacity 2), the second blending in LDR grading with an empty hue curve and bloom
    // stretched the other way (anamorphic 1) over 1 x 1 dirt.
    auto u8s = [](std::vector<std::uint8_t>& out, std::initializer_list<std::uint8_t> bytes)
    { out.insert(out.end(), bytes); };
    const float nan = std::nanf("");
    std::vector<std::uint8_t> colour = {63, 0, 35, 0, 16, 1};
    volume(colour, 1 | 4, 1.0f, 0.0f);
    volume(colour, 1, 0.5f, 0.0f);
    u8s(colour, {127, 1, 3});
    for (float v : {nan, 10.0f, 20.0f})
        f32(colour, v);
    u8s(colour, {0, 8});
    for (int k = 0; k < 8; ++k)
        for (float v : {k / 7.0f, std::sqrt(k / 7.0f), 1.0f, 1.0f})
            f32(colour, v);
    for (float v : {1.0f, nan, 0.5f, 12.0f, 3.0f})
        f32(colour, v);
    u8s(colour, {0, 0, 1, 1});
    for (float v : {0.5f, 0.2f, 1.0f, 2.0f})
        f32(colour, v);
    for (float v : {50.0f, 95.0f, nan, 4.0f, 1.0f, 2.0f, 1.0f})
        f32(colour, v);
    u8s(colour, {0});
    u8s(colour, {1 | 2 | 32, 0, 0});
    for (float v : {0.0f, 0.0f, 0.0f})
        f32(colour, v);
    u8s(colour, {4, 0});
    for (float v : {2.0f, 0.8f, 0.5f, 7.0f, 1.0f})
        f32(colour, v);
    u8s(colour, {1, 1});
    seeds.push_back(colour);
    // A deferred HDR camera with two reflection volumes: Custom at full size with a negative
    // distance and NaN fades, and a stored preset and resolution outside their enumerations.
    auto reflections = [&](std::vector<std::uint8_t>& out, std::uint8_t preset, std::uint8_t resolution,
                           std::int32_t iterations, float distance, float fade)
    {
        out.push_back(preset);
        out.push_back(resolution);
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(iterations) >> (8 * i)));
        f32(out, 12.0f);
        f32(out, distance);
        f32(out, fade);
        f32(out, fade);
        out.push_back(127);
    };
    seeds.emplace_back(std::vector<std::uint8_t>{64, 1, 200, 0, 16 | 128, 1});
    volume(seeds.back(), 1 | 128, 1.0f, 0.0f);
    reflections(seeds.back(), 7, 1, 300, -5.0f, std::nanf(""));
    seeds.emplace_back(std::vector<std::uint8_t>{0, 0, 9, 0, 16 | 128, 1});
    volume(seeds.back(), 1 | 128, 1.0f, 0.0f);
    reflections(seeds.back(), 8, 3, -1, 1e30f, 0.5f);
    // A camera one pixel wide at the lowest preset (Downsample): a square of one texel, no mips.
    seeds.emplace_back(std::vector<std::uint8_t>{0, 0, 9, 0, 128, 0});
    volume(seeds.back(), 1 | 128, 1.0f, 0.0f);
    reflections(seeds.back(), 0, 0, 0, 10.0f, 0.0f);
    // The four monitors at odd sizes (one below 1, one negative exposure) and the depth view.
    std::vector<std::uint8_t> monitors = {63, 0, 35, 0, 0, 0};
    volume(monitors, 1, 1.0f, 0.0f);
    monitors.push_back(0); // no colour and light
    monitors.push_back(15 | (1 << 4));
    for (std::int32_t v : {512, 0, 300, 7, -4, 96})
        for (int i = 0; i < 4; ++i)
            monitors.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
    f32(monitors, -1.0f);
    f32(monitors, std::nanf(""));
    seeds.push_back(monitors);
    // The depth-reading and lens effects: focus at and inside the focal length, f-numbers 0 and 32,
    // shutter angles 0 and 360, amounts of 200 and -200, cameras 1 to 40 lines high, an occlusion
    // method and quality out of range.
    auto depth = [&](std::vector<std::uint8_t>& out, std::uint8_t mask, std::uint8_t method,
                     std::uint8_t quality, float focus, float aperture, float shutter, std::int8_t samples,
                     float amount)
    {
        out.push_back(mask);
        out.push_back(method);
        out.push_back(quality);
        f32(out, 1.5f);
        f32(out, 0.3f);
        f32(out, focus);
        f32(out, aperture);
        f32(out, 50.0f);
        out.push_back(3);
        f32(out, shutter);
        out.push_back(static_cast<std::uint8_t>(samples));
        f32(out, amount);
        f32(out, amount);
        f32(out, 1.0f);
        f32(out, 1.0f);
        f32(out, 0.0f);
        f32(out, 0.0f);
    };
    const struct
    {
        std::uint8_t height, mask, method, quality;
        float focus, aperture, shutter;
        std::int8_t samples;
        float amount;
    } depthSeeds[] = {{39, 31, 0, 2, 9.7f, 1.4f, 270.0f, 10, 50.0f},
                      {0, 31 | 32, 0, 4, 0.05f, 0.0f, 360.0f, 1, -200.0f},
                      {18, 31, 1, 0, 0.05f, 32.0f, 0.0f, -4, 200.0f},
                      {19, 1 | 2 | 4, 2, 7, 50.0f, 32.0f, 360.0f, 32, 100.0f}};
    for (const auto& d : depthSeeds)
    {
        std::vector<std::uint8_t> seed = {63, 0, d.height, 0, 16, 0};
        volume(seed, 1, 1.0f, 0.0f);
        seed.push_back(0);                            // no colour and light
        seed.insert(seed.end(), 33, std::uint8_t(0)); // the debug layer: nothing asked
        depth(seed, d.mask, d.method, d.quality, d.focus, d.aperture, d.shutter, d.samples, d.amount);
        seeds.push_back(seed);
    }
    for (std::size_t i = 0; i < seeds.size(); ++i)
    {
        const std::string path = std::string(folder) + "/seed" + std::to_string(i);
        FILE* file = std::fopen(path.c_str(), "wb");
        FuzzRequire(file != nullptr);
        FuzzRequire(std::fwrite(seeds[i].data(), 1, seeds[i].size(), file) == seeds[i].size());
        FuzzRequire(std::fclose(file) == 0);
    }
}
} // namespace

// The collector scans the stack conservatively: the last input's composite sheet (its property
// block) can outlive the final collection through a stale slot. Each input's objects are collected
// after it, so this is at most one sheet however long the run (32 inputs leave the same one). The
// volume manager's default settings, made once at start-up, live to the process's end: their
// curves' native blocks (colour grading's) are never finalized.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:Vantorel::Post::EffectSheet::Construct\n"
           "leak:Vantorel::Post::EffectVolumeManager::ReloadEffectTypes\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    levelfuzz::StartGameEngine("fuzz_postfx_frame",
                               {kPostProcessingFileName, RA::kPhysicsModuleFileName, kAssembly});
    if (GetIPhysics() != nullptr)
    {
        auto* physics = static_cast<PhysicsManager*>(ProduceObjectFromType(
            nullptr, PhysicsManager::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        FuzzRequire(physics != nullptr);
        physics->Reset();
        SetManagerInContext(kManagerPhysicsManager, physics);
    }
    auto* calls = static_cast<DelayedCallManager*>(ProduceObjectFromType(
        nullptr, DelayedCallManager::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    FuzzRequire(calls != nullptr);
    SetManagerInContext(kManagerDelayedCallManager, calls);
    static GraphicsCaps formats;
    for (std::uint32_t& bits : formats.formatCaps)
        bits = 0xFFFFFFFFu;
    g_Caps.maxRenderTextureSize = 1024;
    g_Caps.npotRT = 2;
    g_Caps.hasRenderTextureMipMaps = g_Caps.hasRenderToCubemap = true;
    g_Caps.hasVolumeTextures = g_Caps.has3DRenderTarget = true;
    g_Caps.formats = &formats;
    RenderTexture::SetCapsOverride(&g_Caps);
    SetGfxDevice(new GfxDeviceNull());
    auto* mapper = static_cast<ScriptMapper*>(ProduceObjectFromType(
        nullptr, ScriptMapper::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    FuzzRequire(mapper != nullptr);
    SetManagerInContext(kManagerScriptMapper, mapper);
    NewShader(*mapper, Vantorel::Post::kTriangleCopyShaderName);
    NewShader(*mapper, Vantorel::Post::kEngineBlitCopyShaderName);
    g_Resources = EffectResources::New();
    scripting::GCHandleNew(g_Resources, false);
    g_Resources->shaders = ShaderRefs::New();
    g_Resources->computeShaders = ComputeShaderRefs::New();
    g_Resources->shaders->composite = NewShader(*mapper, "Vantorel/Post Composite");
    g_Resources->shaders->grainBaker = NewShader(*mapper, "Vantorel/Post Grain Baker");
    g_Resources->shaders->finalPass = NewShader(*mapper, "Vantorel/Post Final Pass");
    g_Resources->shaders->temporalAntialiasing = NewShader(*mapper, "Vantorel/Post Temporal AA");
    g_Resources->shaders->bloom = NewShader(*mapper, "Vantorel/Post Bloom", 9);
    g_Resources->shaders->lut2DBaker = NewShader(*mapper, "Vantorel/Post Lut2D Baker", 3);
    g_Resources->shaders->textureBlender = NewShader(*mapper, Vantorel::Post::kTextureBlendShaderName);
    // What the reflections need: their program and kernel, a deferred loop with motion vectors,
    // compute shaders, texture copies and half-float image stores.
    g_Resources->shaders->screenSpaceReflections = NewShader(*mapper, kReflectionsShaderName);
    {
        ComputeShaderVariant variant;
        variant.targetRenderer = int32_t(GfxDeviceRenderer::Null);
        ComputeShaderKernel kernel;
        kernel.nameID = FastPropertyNameFromString(kReflectionsMipKernel);
        kernel.code.resize(4, uint8_t(1));
        kernel.threadGroupSize[0] = kernel.threadGroupSize[1] = kReflectionsMipGroupSize;
        kernel.threadGroupSize[2] = 1;
        variant.kernels.push_back(std::move(kernel));
        auto* kernels = static_cast<::ComputeShader*>(ProduceObjectFromType(
            nullptr, ::ComputeShader::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        FuzzRequire(kernels != nullptr);
        kernels->SetName(kReflectionsMipShaderName);
        kernels->variants.push_back(std::move(variant));
        kernels->AwakeFromLoad(kAwakeFromCode);
        g_Resources->computeShaders->reflectionMipChain =
            static_cast<RA::ComputeShader*>(static_cast<scripting::Object*>(ManagedObjectForNative(kernels)));
    }
    g_Resources->shaders->scalableAO = NewShader(*mapper, "Vantorel/Post Scalable Occlusion");
    g_Resources->shaders->multiScaleAO = NewShader(*mapper, "Vantorel/Post Multi-Scale Occlusion");
    g_Resources->shaders->depthOfField = NewShader(*mapper, "Vantorel/Post Depth of Field");
    g_Resources->shaders->motionBlur = NewShader(*mapper, "Vantorel/Post Motion Blur");
    // An ES 3.0 device with motion vectors: depth of field needs shader level 35, motion blur the
    // motion-vector program and its render format.
    GetGraphicsCaps().shaderCaps = 0xEEB;
    GetGraphicsCaps().formatCaps[kMotionVectorGraphicsFormat] |= kFormatUsageRender;
    auto* graphics = static_cast<GraphicsSettings*>(ProduceObjectFromType(
        nullptr, GraphicsSettings::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    FuzzRequire(graphics != nullptr);
    SetManagerInContext(kManagerGraphicsSettings, graphics);
    auto* vectors = static_cast<::Shader*>(ProduceObjectFromType(nullptr, ::Shader::GetClassRuntimeType(), 0,
                                                                 kMemBaseObject, kCreateObjectDefault));
    FuzzRequire(vectors != nullptr);
    enginetests::BuildTestShader(*vectors, "Vantorel/Fuzz Motion Vectors", 1, false);
    BuiltinShaderSettings& setting = graphics->GetBuiltinShaderSetting(BuiltinShaderType::kMotionVectors);
    setting.m_Shader = PPtr<ShaderClassKey>::FromInstanceID(vectors->GetInstanceID());
    setting.m_Mode = kBuiltinShaderModeBuiltin;
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasDeferredRenderLoop = true;
    caps.maxRenderTargets = std::max(caps.maxRenderTargets, 4);
    caps.shaderCaps |= 0x4000;
    caps.copyTextureSupport = 31;
    caps.formatCaps[kMotionVectorGraphicsFormat] |= kFormatUsageRender;
    caps.formatCaps[kReflectionsTargetGraphicsFormat] |= kFormatUsageRender | (1u << 8);
    // The debug layer's programs and the monitors' kernels, with compute on the device.
    GetGraphicsCaps().shaderCaps |= 0x4000;
    g_Resources->shaders->debugOverlays = NewShader(*mapper, kDebugOverlaysShaderName);
    g_Resources->shaders->lightMeter = NewShader(*mapper, kMonitorLightMeterShaderName);
    g_Resources->shaders->histogram = NewShader(*mapper, kMonitorHistogramShaderName);
    g_Resources->shaders->waveform = NewShader(*mapper, kMonitorWaveformShaderName);
    g_Resources->shaders->vectorscope = NewShader(*mapper, kMonitorVectorscopeShaderName);
    g_Resources->computeShaders->histogramMonitor =
        NewKernels(kMonitorHistogramKernelsName, kMonitorHistogramClearKernel, kMonitorHistogramGatherKernel);
    g_Resources->computeShaders->waveform =
        NewKernels(kMonitorWaveformKernelsName, kMonitorWaveformClearKernel, kMonitorWaveformGatherKernel);
    g_Resources->computeShaders->vectorscope = NewKernels(
        kMonitorVectorscopeKernelsName, kMonitorVectorscopeClearKernel, kMonitorVectorscopeGatherKernel);
    EffectVolumeManager::get_instance()->ReloadEffectTypes();
    FuzzWriteSeedsIfAsked("POSTFX_FRAME_SEED_DIR", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes in{data, size};
    Made made;
    try
    {
        Run(in, made);
    }
    catch (const scripting::Ra2DizExceptionWrapper&)
    {
        // A managed exception out of the frame is a finding.
        FuzzRequire(false);
    }
    Clean(made);
    return 0;
}
