#pragma once
// Ambient occlusion ("PostProcessing.dll"), a built-in volume effect that darkens creases and contact
// areas. It does not draw in the common chain: its renderer owns one method object per
// OcclusionMethod and the layer calls the selected method after the opaque objects (forward use) or
// into the deferred ambient terms (ambient-only use, at the before-reflections and before-lighting
// events).
//
// - AmbientOcclusion: method (Msvo), darkness (0, 0 to 4), tintColor (black), ambientLightingOnly
//   (true), noiseFilterLevel (0), blurLevel (-4.6), upsampleLevel (-12), occluderThickness (1),
//   directLightingAmount (0), sampleRadius (0.25), sampleQuality (Medium). Enabled and supported
//   while enabled with darkness above 0, plus each method's own device and program checks.
// - AmbientOcclusionMethod: the abstract method with GetCameraFlags, RenderAfterOpaque,
//   RenderAmbientOnly, CompositeAmbientOnly and Release.
// - AmbientOcclusionEffectRenderer: `methods` (made by the first Init: 0 standard, 1 multi-scale);
//   Get answers the element at the settings' method (an index error outside 0 and 1); Release
//   releases both and keeps the array; Render records nothing.
// - StandardOcclusionMethod: the fragment method. It estimates occlusion (pass 0 from the depth and
//   normals textures, 1 from the G-buffer) at half size below High quality, blurs twice (passes 2 or
//   3, then 4) into the persistent full-size `result`, and composites it over the camera target
//   (pass 5, keeping its contents) or into G-buffer 0 and the camera target (pass 6).
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/PostProcessing/Core/EffectParameters.h"
#include "Managed/PostProcessing/Core/EffectSettings.h"
#include "Managed/PostProcessing/Core/EnumParameters.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace Vantorel::Post
{
inline constexpr const char* kAmbientOcclusionMenuText = "Durez/Ambient Occlusion";
// The standard method's forward-fog keyword and profiling names.
inline constexpr const char* kOcclusionFogKeyword = "APPLY_FORWARD_FOG";
inline constexpr const char* kStandardOcclusionSample = "Ambient Occlusion";
inline constexpr const char* kStandardOcclusionAmbientSample = "Ambient Occlusion Render";
inline constexpr const char* kStandardOcclusionCompositeSample = "Ambient Occlusion Composite";
// Sample points per OcclusionQuality, Lowest to Ultra.
inline constexpr std::int32_t kOcclusionSampleCounts[5] = {4, 6, 10, 16, 24};
// Standard-method passes.
inline constexpr std::int32_t kStandardPassEstimateForward = 0;
inline constexpr std::int32_t kStandardPassEstimateGBuffer = 1;
inline constexpr std::int32_t kStandardPassSecondBlur = 4;
inline constexpr std::int32_t kStandardPassCompositeForward = 5;
inline constexpr std::int32_t kStandardPassCompositeAmbient = 6;
inline constexpr std::int32_t kStandardPassDebug = 7;
inline constexpr std::int32_t kOcclusionResultHideFlags = 52;
// Camera depth-texture modes: depth 1, depth and normals 2.
inline constexpr std::int32_t kDepthModeDepth = 1;
inline constexpr std::int32_t kDepthModeDepthNormals = 2;
// Built-in G-buffer 0.
inline constexpr std::int32_t kBuiltinGBuffer0 = 10;

struct AmbientOcclusion : EffectSettings
{
    SCRIPTING_OBJECT(AmbientOcclusion, EffectSettings)

    OcclusionMethodParam* method;
    FloatParam* darkness;
    ColorParam* tintColor;
    BoolParam* ambientLightingOnly;
    FloatParam* noiseFilterLevel;
    FloatParam* blurLevel;
    FloatParam* upsampleLevel;
    FloatParam* occluderThickness;
    FloatParam* directLightingAmount;
    FloatParam* sampleRadius;
    OcclusionQualityParam* sampleQuality;

    void Construct();
    bool IsEnabledAndSupportedOcclusion(EffectRenderContext* context);
};

struct AmbientOcclusionMethod;
struct AmbientOcclusionMethodVirtuals
{
    std::int32_t (*GetCameraFlags)(AmbientOcclusionMethod*);
    void (*RenderAfterOpaque)(AmbientOcclusionMethod*, EffectRenderContext*);
    void (*RenderAmbientOnly)(AmbientOcclusionMethod*, EffectRenderContext*);
    void (*CompositeAmbientOnly)(AmbientOcclusionMethod*, EffectRenderContext*);
    void (*Release)(AmbientOcclusionMethod*);
};

struct AmbientOcclusionMethod : scripting::Object
{
    SCRIPTING_OBJECT(AmbientOcclusionMethod, scripting::Object)

    void Construct() {}
    const AmbientOcclusionMethodVirtuals& Virtuals() const
    {
        return scripting::VirtualsOf<AmbientOcclusionMethodVirtuals>(this);
    }
    std::int32_t GetCameraFlags();
    void RenderAfterOpaque(EffectRenderContext* context);
    void RenderAmbientOnly(EffectRenderContext* context);
    void CompositeAmbientOnly(EffectRenderContext* context);
    void Release();
};

struct StandardOcclusionMethod : AmbientOcclusionMethod
{
    SCRIPTING_OBJECT(StandardOcclusionMethod, AmbientOcclusionMethod)

    RazezAraruz::RenderTexture* result;
    EffectSheet* sheet;
    AmbientOcclusion* settings;
    scripting::Array* gbufferTargets; // RenderTargetIdentifier[2]
    scripting::Array* sampleCounts;   // int[5]

    static StandardOcclusionMethod* New(AmbientOcclusion* settings);
    void ConstructWith(AmbientOcclusion* settings);
    std::int32_t GetCameraFlagsStandard() { return kDepthModeDepth | kDepthModeDepthNormals; }
    void RenderAfterOpaqueStandard(EffectRenderContext* context);
    void RenderAmbientOnlyStandard(EffectRenderContext* context);
    void CompositeAmbientOnlyStandard(EffectRenderContext* context);
    void ReleaseStandard();
    void EnsureTargets(EffectRenderContext* context);
    void Estimate(EffectRenderContext* context, RazezAraruz::Rendering::CommandBuffer* command,
                  std::int32_t source);
    std::int32_t SampleCountAt(std::int32_t quality);
};

struct MsvoOcclusionMethod;

struct AmbientOcclusionEffectRenderer : EffectRendererOf<AmbientOcclusion>
{
    SCRIPTING_OBJECT(AmbientOcclusionEffectRenderer, EffectRendererOf<AmbientOcclusion>)

    scripting::Array* methods; // AmbientOcclusionMethod[2]

    void InitOcclusion();
    bool IsAmbientOnly(EffectRenderContext* context);
    AmbientOcclusionMethod* Get();
    std::int32_t GetCameraFlagsOcclusion();
    void ReleaseOcclusion();
    StandardOcclusionMethod* StandardMethod();
    MsvoOcclusionMethod* MsvoMethod();
    void RenderOcclusion(EffectRenderContext*) {}
};
} // namespace Vantorel::Post
