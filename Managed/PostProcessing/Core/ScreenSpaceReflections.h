#pragma once
// Screen-space reflections ("PostProcessing.dll"), a built-in effect of the opaque-only chain:
// ScreenSpaceReflections (its settings) and ScreenSpaceReflectionsEffectRenderer, which finds the
// reflection of each pixel by marching a ray through the depth buffer (pass 0, into a square
// power-of-two target, point-filtered), resolves the hit's colour (pass 1) and blends it with the
// previous frame's resolve moved by the motion vectors (pass 2; not in the scene view), fills the
// resolve texture's mip chain with a compute kernel that blurs each level from the one above, and
// composites the reflections over the image, sampling the chain at a level chosen by roughness
// (pass 3).
//
// - ScreenSpaceReflections: preset (Medium), maxIterations (16, 0 to 256), resolution
//   (Downsample), thickness (8, 1 to 64), maxMarchDistance (100), distanceFade (0.5, 0 to 1),
//   edgeFade (0.5, 0 to 1). Enabled and supported, in this order: enabled; a deferred camera
//   (actual path 3); motion vectors; compute shaders; texture copies; the reflections program
//   present and supported; the mip kernel present; and the device image-stores the targets'
//   half-float format (the kernel writes it).
// - Render: unless the preset is Custom its row of the preset table replaces maxIterations,
//   thickness and resolution in the settings; a negative maxMarchDistance is written back as 0.
//   The square side is the closest power of two of the smaller side, halved for Downsample and
//   doubled for Supersample, and at least 1 (a camera whose smaller side is 1 would halve to a
//   target of no texels); lods = min(floor(log2 side - 3), 12), so a side below 16 has no mip pass.
// - The square targets are half-float RGBA (2) whatever the camera's format: the layer's packed
//   11-11-10 float format cannot be image-stored by an ES 3.1 device, and the kernel's levels are
//   copied into the resolve texture's mips, which needs one format throughout.
// - The history is seeded from the frame whenever the reset flag is set or the history texture was
//   made anew (after Release, a size change or a lost texture), so the reprojection never reads an
//   uninitialised texture.
// - The noise is element 0 of the resources' large noise textures; without one the pass jitters
//   nothing (a solid black texture, width 1).
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/PostProcessing/Core/EffectParameters.h"
#include "Managed/PostProcessing/Core/EffectSettings.h"
#include "Managed/PostProcessing/Core/EnumParameters.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCommandBuffer.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"

namespace Vantorel::Post
{
inline constexpr const char* kReflectionsMenuText = "Durez/Screen-space reflections";
inline constexpr const char* kReflectionsSampleName = "Screen-space Reflections";
inline constexpr const char* kReflectionsShaderName = "Vantorel/Post Screen-space Reflections";
inline constexpr const char* kReflectionsMipShaderName = "Vantorel/Post Reflection Mips";
// The mip kernel and its three parameters (Tools/PostProcessing/Shaders/post-reflection-mip.comp).
inline constexpr const char* kReflectionsMipKernel = "KReflectionMip";
inline constexpr const char* kReflectionsMipSourceParam = "_MipSource";
inline constexpr const char* kReflectionsMipResultParam = "_MipResult";
inline constexpr const char* kReflectionsMipSizeParam = "_MipSize";
inline constexpr std::int32_t kReflectionsMipGroupSize = 8;
inline constexpr const char* kReflectionsMipIdPrefix = "_PostReflectionMip";
inline constexpr std::int32_t kReflectionsMipCount = 12;
inline constexpr std::int32_t kReflectionsPresetCount = 7;
// Half-float RGBA: the render format of the square targets and the kernel's image format
// (graphics format R16G16B16A16_SFloat, 48).
inline constexpr std::int32_t kReflectionsTargetFormat = 2;
inline constexpr std::int32_t kReflectionsTargetGraphicsFormat = 48;
inline constexpr std::int32_t kReflectionsHideFlags = 61;
inline constexpr std::int32_t kReflectionsPassTest = 0;
inline constexpr std::int32_t kReflectionsPassResolve = 1;
inline constexpr std::int32_t kReflectionsPassReproject = 2;
inline constexpr std::int32_t kReflectionsPassComposite = 3;

struct ScreenSpaceReflections : EffectSettings
{
    SCRIPTING_OBJECT(ScreenSpaceReflections, EffectSettings)

    ReflectionPresetParam* preset;
    IntParam* maxIterations;
    ReflectionResolutionParam* resolution;
    FloatParam* thickness;
    FloatParam* maxMarchDistance;
    FloatParam* distanceFade;
    FloatParam* edgeFade;

    void Construct();
    bool IsEnabledAndSupportedReflections(EffectRenderContext* context);
};

// One row of the preset table.
struct ReflectionQuality : scripting::Object
{
    SCRIPTING_OBJECT(ReflectionQuality, scripting::Object)

    std::int32_t iterations;
    float thickness;
    ReflectionResolution resolution;

    void Construct() {}
    static ReflectionQuality* New(std::int32_t iterations, float thickness, ReflectionResolution resolution);
};

// The square side and the number of blurred mips for a width x height frame.
struct ReflectionSizes
{
    std::int32_t size;
    std::int32_t lods;
};
ReflectionSizes ReflectionSizesFor(std::int32_t width, std::int32_t height, ReflectionResolution resolution);

struct ScreenSpaceReflectionsEffectRenderer : EffectRendererOf<ScreenSpaceReflections>
{
    SCRIPTING_OBJECT(ScreenSpaceReflectionsEffectRenderer, EffectRendererOf<ScreenSpaceReflections>)

    RazezAraruz::RenderTexture* resolveTexture;
    RazezAraruz::RenderTexture* historyTexture;
    scripting::Array* mipIds;
    scripting::Array* presets;

    // Builds the preset table, then the generic renderer.
    void ConstructReflections();
    std::int32_t GetCameraFlagsReflections() { return 5; }
    // Makes `target` anew when it is null, destroyed, not created on the device, or of another
    // width, height or format; true when it made one.
    static bool EnsureTarget(RazezAraruz::RenderTexture*& target, std::int32_t width, std::int32_t height,
                             std::int32_t format, std::int32_t filter, bool mipMaps);
    // The matrix from clip space to the square's pixels: the viewport scale of side `size` times
    // the device form of `projection`.
    static RazezAraruz::Matrix4x4 ScreenProjection(RazezAraruz::Matrix4x4 projection, std::int32_t size);
    ReflectionQuality* PresetAt(std::int32_t index);
    void EnsureMipIds();
    // The mip chain of resolveTexture (side `size`, `lods` levels below it) into `cmd`.
    void PushMipChain(RazezAraruz::Rendering::CommandBuffer* cmd, EffectResources* resources,
                      std::int32_t size, std::int32_t lods);
    void RenderReflections(EffectRenderContext* context);
    void ReleaseReflections();
};
} // namespace Vantorel::Post
