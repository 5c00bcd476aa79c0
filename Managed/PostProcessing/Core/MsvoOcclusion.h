#pragma once
// The multi-scale (compute) ambient-occlusion method ("PostProcessing.dll"): MsvoOcclusionMethod and
// its occlusion-map generation.
//
// - The map: levels 0 to 6 of the camera size (level i is the size over 2^i rounded up, the width
//   doubled for single-pass stereo, every level at least 1 x 1); a linear-depth level, low-depth
//   levels 1 to 4, tiled (16-slice array) depths at levels 3 to 6, occlusion at levels 1 to 4 and
//   combined results at levels 1 to 3, all temporaries of the one buffer with random write. The
//   first downsample dispatches one group per level-4 cell, the second one per level-6 cell; the
//   occlusion kernel runs at four scales with per-scale inverse thickness and normalised weights;
//   the upsample chain merges coarse to fine into the destination, ((int)h + 17) / 16 groups a side.
// - The method: `result` (full size, one 8-bit channel, random write), composited over the camera
//   target after the opaque objects (pass 2) or into G-buffer 0 and the camera target (pass 1);
//   pass 0 copies depth where the resolved depth cannot be read, pass 3 is the debug overlay.
// - The map from a given depth: the full form takes a depth map (a render target holding depth in
//   its first channel; none: the camera's depth as above), whether that depth runs the other way
//   round from the device's depth buffer (near at 1 where the device has near at 0, or the reverse),
//   and whether it is multisampled. A single-sampled map is read by the first downsample as it is; a
//   multisampled one (which the kernels cannot sample) is first resolved into the depth copy by
//   pass 4, which reads the draw's source. Without a map, a multisampled camera depth is always
//   copied (pass 0): its resolved target is not one the kernels read. The inversion flips the
//   z-buffer parameters' reversal, so the linear depth comes out the same.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/PostProcessing/Core/AmbientOcclusion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCommandBuffer.h"
#include "ScriptingRuntime/Nullable.h"

namespace Vantorel::Post
{
inline constexpr std::int32_t kMsvoLevels = 7;
inline constexpr std::int32_t kMsvoTaps = 12;
inline constexpr std::int32_t kMsvoTiledSlices = 16;
inline constexpr std::int32_t kMsvoPassDepthCopy = 0;
inline constexpr std::int32_t kMsvoPassCompositeAmbient = 1;
inline constexpr std::int32_t kMsvoPassCompositeForward = 2;
inline constexpr std::int32_t kMsvoPassDebug = 3;
// Pass 4: the first channel of the draw's source (_MainTex) into the depth copy.
inline constexpr std::int32_t kMsvoPassDepthCopySource = 4;
inline constexpr std::int32_t kMsvoResultFormat = 16; // one 8-bit channel
// The most images one kernel binds for writing: the first downsample writes the linear depth, two
// lower levels and their two interleaved arrays. ES 3.1 promises only 4 per compute program.
inline constexpr std::int32_t kMsvoMostKernelImages = 5;
inline constexpr std::int32_t kMsvoFormatFloat = 14;
inline constexpr std::int32_t kMsvoFormatHalf = 15;
inline constexpr std::int32_t kMsvoOcclusionGroup = 8;
inline constexpr std::int32_t kMsvoUpsampleTile = 16;
// The built-in resolved depth.
inline constexpr std::int32_t kBuiltinResolvedDepth = 5;

// Sphere thickness at each sample offset 0.2 x (1,0) (2,0) (3,0) (4,0) (1,1) (2,1) (3,1) (4,1) (2,2)
// (3,2) (4,2) (3,3).
inline constexpr float kMsvoThickness[kMsvoTaps] = {0.9797959f, 0.9165151f, 0.8f,       0.6f,
                                                    0.9591663f, 0.8944272f, 0.7745966f, 0.5656854f,
                                                    0.8246211f, 0.6928203f, 0.4472136f, 0.5291502f};
// How many symmetric samples each offset stands for.
inline constexpr float kMsvoTapCounts[kMsvoTaps] = {4, 4, 4, 4, 4, 8, 8, 8, 4, 8, 8, 4};
// The offsets the occlusion kernel samples (the others get weight 0).
inline constexpr bool kMsvoTapSampled[kMsvoTaps] = {false, true,  false, true,  true, false,
                                                    true,  false, true,  false, true, true};

// Kernel and parameter names of the four programs.
inline constexpr const char* kMsvoDownsample1Kernel = "KMsvoDownsample1";
inline constexpr const char* kMsvoDownsample2Kernel = "KMsvoDownsample2";
inline constexpr const char* kMsvoOcclusionKernel = "KMsvoOcclusion";
inline constexpr const char* kMsvoUpsampleKernel = "KMsvoUpsample";
inline constexpr const char* kMsvoUpsampleMergeKernel = "KMsvoUpsampleMerge";
inline constexpr const char* kMsvoParamLinearDepth = "_LinearDepthOut";
inline constexpr const char* kMsvoParamLowDepth1 = "_LowDepth1Out";
inline constexpr const char* kMsvoParamLowDepth2 = "_LowDepth2Out";
inline constexpr const char* kMsvoParamLowDepth3 = "_LowDepth3Out";
inline constexpr const char* kMsvoParamLowDepth4 = "_LowDepth4Out";
inline constexpr const char* kMsvoParamTiled1 = "_TiledDepth1Out";
inline constexpr const char* kMsvoParamTiled2 = "_TiledDepth2Out";
inline constexpr const char* kMsvoParamTiled3 = "_TiledDepth3Out";
inline constexpr const char* kMsvoParamTiled4 = "_TiledDepth4Out";
inline constexpr const char* kMsvoParamZBuffer = "_ZBufferParams";
inline constexpr const char* kMsvoParamDepthSource = "_DepthSource";
inline constexpr const char* kMsvoParamLowDepth2In = "_LowDepth2In";
inline constexpr const char* kMsvoParamInverseThickness = "_InverseThickness";
inline constexpr const char* kMsvoParamWeights = "_SampleWeights";
inline constexpr const char* kMsvoParamInverseSize = "_InverseSize";
inline constexpr const char* kMsvoParamAdditional = "_AdditionalParams";
inline constexpr const char* kMsvoParamDepth = "_TiledDepthIn";
inline constexpr const char* kMsvoParamOcclusion = "_OcclusionOut";
inline constexpr const char* kMsvoParamInverseLow = "_InverseLowSize";
inline constexpr const char* kMsvoParamInverseHigh = "_InverseHighSize";
inline constexpr const char* kMsvoParamLowDepth = "_LowDepthIn";
inline constexpr const char* kMsvoParamHighDepth = "_HighDepthIn";
inline constexpr const char* kMsvoParamLowOcclusion = "_LowOcclusionIn";
inline constexpr const char* kMsvoParamHighOcclusion = "_HighOcclusionIn";
inline constexpr const char* kMsvoParamResult = "_ResultOut";
inline constexpr const char* kMsvoFogKeyword = "APPLY_FORWARD_FOG";
inline constexpr const char* kMsvoSampleAfterOpaque = "Ambient Occlusion";
inline constexpr const char* kMsvoSampleAmbient = "Ambient Occlusion Render";
inline constexpr const char* kMsvoSampleComposite = "Ambient Occlusion Composite";

// The generation's numbers without the device: the level sizes, one scale's tables and the
// upsample values, shared by the method and its benchmark.
struct MsvoMath
{
    // The z-buffer parameters (x, y) with linear depth 1 / (x d + y) for far / near = `farOverNear`:
    // (r - 1, 1) for a reversed depth buffer, else (1 - r, r).
    static RazezAraruz::Vector4 DepthParams(float farOverNear, bool reversed)
    {
        if (reversed)
            return RazezAraruz::Vector4{farOverNear - 1.0f, 1.0f, 0.0f, 0.0f};
        return RazezAraruz::Vector4{1.0f - farOverNear, farOverNear, 0.0f, 0.0f};
    }
    // Level sizes from the level-0 size (width already doubled for single-pass stereo); sizes below
    // 1 are taken as 1.
    static void LevelSizes(std::int32_t width, std::int32_t height, std::int32_t* widths,
                           std::int32_t* heights);
    // One occlusion scale of width sx: inverse thickness and normalised weights.
    static void ScaleTables(const float* thickness, float tanHalfFovHeight, float sx, bool singlePassStereo,
                            float* inverseThickness, float* weights);
    // The three powers of ten of the settings' levels, the same for every upsample of a generation.
    struct Tolerances
    {
        float blurPower;   // 10^blurLevel
        float upsample;    // 10^upsampleLevel
        float noiseWeight; // 1 / (10^upsampleLevel + 10^noiseFilterLevel)
    };
    static Tolerances UpsampleTolerances(float noiseFilterLevel, float blurLevel, float upsampleLevel);
    // (noise weight, step, blur tolerance, upsample tolerance) for a low level of width lx.
    static RazezAraruz::Vector4 UpsampleParams(const Tolerances& tolerances, float lx)
    {
        const float step = 1920.0f / lx;
        const float blur = 1.0f - tolerances.blurPower * step;
        return RazezAraruz::Vector4{tolerances.noiseWeight, step, blur * blur, tolerances.upsample};
    }
    static RazezAraruz::Vector4 UpsampleParams(float noiseFilterLevel, float blurLevel, float upsampleLevel,
                                               float lx)
    {
        return UpsampleParams(UpsampleTolerances(noiseFilterLevel, blurLevel, upsampleLevel), lx);
    }
    // The format a random-write target asked for in `format` is made in: the format itself where
    // `writable` (the device renders and image-stores a format) holds, else the nearest wider
    // single-channel format that it does (an 8-bit channel: the 16-bit float one, then the 32-bit
    // float one; a 16-bit float channel: the 32-bit float one); -1 when none does. ES image stores
    // have no 16-bit float or 8-bit single channel. The answer depends on the device alone, so it is
    // the same on every frame.
    static std::int32_t StorageFormat(std::int32_t format, bool (*writable)(std::int32_t));
    // The graphics format (linear) of the render-texture formats the generation asks for; 0 for others.
    static std::int32_t GraphicsFormatOf(std::int32_t renderFormat);
    // Groups of a grid of `size` cells with groups of `group` (0 taken as 1).
    static std::int32_t Groups(float size, std::uint32_t group);
    static std::int32_t UpsampleGroups(float size)
    {
        return (static_cast<std::int32_t>(size) + 17) / kMsvoUpsampleTile;
    }
};

struct MsvoOcclusionMethod : AmbientOcclusionMethod
{
    SCRIPTING_OBJECT(MsvoOcclusionMethod, AmbientOcclusionMethod)

    scripting::Array* thicknessTable;   // float[12]
    scripting::Array* inverseThickness; // float[12]
    scripting::Array* sampleWeights;    // float[12]
    scripting::Array* mipWidths;        // int[7]
    scripting::Array* mipHeights;       // int[7]
    AmbientOcclusion* settings;
    EffectSheet* sheet;
    EffectResources* resources;
    RazezAraruz::RenderTexture* result;
    scripting::Array* gbufferTargets; // RenderTargetIdentifier[2]

    static MsvoOcclusionMethod* New(AmbientOcclusion* settings);
    void ConstructWith(AmbientOcclusion* settings);
    std::int32_t GetCameraFlagsMsvo() { return kDepthModeDepth; }
    void RenderAfterOpaqueMsvo(EffectRenderContext* context);
    void RenderAmbientOnlyMsvo(EffectRenderContext* context);
    void CompositeAmbientOnlyMsvo(EffectRenderContext* context);
    void ReleaseMsvo();

    void SetResources(EffectResources* value) { resources = value; }
    void PrepareSheet(EffectRenderContext* context);
    void EnsureResult(EffectRenderContext* context);
    void PushOverlay(EffectRenderContext* context);

    void GenerateOcclusionMap(RazezAraruz::Rendering::CommandBuffer* cmd, RazezAraruz::Camera* camera,
                              RazezAraruz::Rendering::RenderTargetIdentifier destination);
    // The full form (see the top of this file); the form above is this one with no depth map and
    // neither flag.
    void
    GenerateOcclusionMapFrom(RazezAraruz::Rendering::CommandBuffer* cmd, RazezAraruz::Camera* camera,
                             RazezAraruz::Rendering::RenderTargetIdentifier destination,
                             scripting::Nullable<RazezAraruz::Rendering::RenderTargetIdentifier> depthMap,
                             bool invert, bool isMsaa);
    void AllocTarget(RazezAraruz::Rendering::CommandBuffer* cmd, std::int32_t id, std::int32_t level,
                     std::int32_t format, bool randomWrite);
    void AllocTargetArray(RazezAraruz::Rendering::CommandBuffer* cmd, std::int32_t id, std::int32_t level,
                          std::int32_t format, bool randomWrite);
    static void ReleaseTarget(RazezAraruz::Rendering::CommandBuffer* cmd, std::int32_t id)
    {
        cmd->ReleaseTemporaryRT(id);
    }
    static RazezAraruz::Vector4 ZBufferParams(RazezAraruz::Camera* camera);
    // The same with the reversal flipped when `invert`: for depth that runs the other way round.
    static RazezAraruz::Vector4 ZBufferParams(RazezAraruz::Camera* camera, bool invert);
    static float TanHalfFovHeight(RazezAraruz::Camera* camera);
    // StorageFormat for this device: its render-format support and its image-store format usage.
    static std::int32_t DeviceStorageFormat(std::int32_t format);
    static bool DeviceWritable(std::int32_t format);
    RazezAraruz::Vector4 MipSize(std::int32_t level);
    RazezAraruz::Vector4 MipSizeArray(std::int32_t level);

    std::int32_t* Widths() { return scripting::ArrayData<std::int32_t>(mipWidths); }
    std::int32_t* Heights() { return scripting::ArrayData<std::int32_t>(mipHeights); }

private:
    void PushDownsample(RazezAraruz::Rendering::CommandBuffer* cmd, RazezAraruz::Camera* camera,
                        const scripting::Nullable<RazezAraruz::Rendering::RenderTargetIdentifier>& depthMap,
                        bool invert, bool isMsaa);
    void PushOcclusion(RazezAraruz::Rendering::CommandBuffer* cmd, std::int32_t source,
                       std::int32_t destination, RazezAraruz::Vector4 size, float tanHalfFov,
                       bool singlePassStereo);
    void PushUpsample(RazezAraruz::Rendering::CommandBuffer* cmd, std::int32_t lowDepth,
                      std::int32_t lowOcclusion, std::int32_t highDepth, std::int32_t highOcclusion,
                      RazezAraruz::Rendering::RenderTargetIdentifier destination,
                      RazezAraruz::Vector4 lowSize, RazezAraruz::Vector4 highSize,
                      const MsvoMath::Tolerances& tolerances);
};
} // namespace Vantorel::Post
