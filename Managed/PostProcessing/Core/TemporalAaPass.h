#pragma once
// Vantorel.Post.TemporalAaPass ("PostProcessing.dll"): the layer's temporal anti-aliasing, stored
// with the layer. Before the camera renders, ApplyJitter (or ApplyStereoJitter) shifts its projection
// by the next of eight sub-pixel offsets (the Halton points of bases 2 and 3, less 0.5, times
// `spread`); after the scene, Render blends the source with the eye's history through the program's
// pass 0 (perspective) or 1 (orthographic) into the destination and the next history at once.
//
// - IsSupported: more than one render target, motion vectors, and not an OpenGL ES 2 device (8).
// - NextOffset: the point of (sampleCounter AND 1023) + 1, then the counter moves on, 8 back to 0.
// - JitteredProjection(camera): the offset times `spread` (kept in `jitter`), the jittered
//   perspective or orthographic projection, then `jitter` in fractions of the pixel size.
// - EnsureHistory(id, context): the eye's history texture `id`, made (screen temporary of the source
//   format, named, bilinear) and seeded with a copy of the source after a reset, re-made at the new
//   size with a copy of the old one when the frame's size changed, else kept.
// - Release: every history texture back to the engine's temporaries, the counters and flips to 0,
//   the history reset.
//
// Safe form: a camera (or, in stereo, a screen) without pixels on an axis gets no jitter on that axis
// instead of an infinite one. The user override of the jittered projection is not built yet: the
// built-in matrices are always used.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/PostProcessing/Core/EffectRenderContext.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Vantorel::Post
{
inline constexpr std::int32_t kTemporalAaSampleCount = 8;
inline constexpr std::int32_t kTemporalAaCameraFlags = 5; // depth and motion vectors
inline constexpr std::int32_t kDeviceTypeGles2 = 8;
inline constexpr const char* kTemporalAaHistoryPrefix = "Temporal History ";
inline constexpr const char* kTemporalAaEyeSeparator = " eye ";

// TemporalAaPass.ProjectionFunction (camera, offset in texels) -> the jittered projection to use.
struct ProjectionFunction : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(ProjectionFunction, scripting::MulticastDelegate)
    RazezAraruz::Matrix4x4 Invoke(RazezAraruz::Camera* camera, RazezAraruz::Vector2 offset);
};

struct TemporalAaPass : scripting::Object
{
    SCRIPTING_OBJECT(TemporalAaPass, scripting::Object)

    float spread;
    float sharpen;
    float stillBlend;
    float motionBlend;
    // When set, replaces the built-in jittered projection (null: the built-in one).
    ProjectionFunction* projectionOverride;
    RazezAraruz::Vector2 jitter;
    scripting::Array* targets;     // RenderTargetIdentifier[2]
    bool historyReset;
    std::int32_t sampleCounter;
    scripting::Array* history;     // per eye: RenderTexture[2] (or null)
    scripting::Array* historyFlip; // int[2]

    static TemporalAaPass* New();
    void Construct();
    RazezAraruz::Vector2 get_jitter() { return jitter; }
    std::int32_t get_sampleCounter() { return sampleCounter; }
    bool IsSupported();
    std::int32_t GetCameraFlags() { return kTemporalAaCameraFlags; }
    void ResetHistory() { historyReset = true; }
    RazezAraruz::Vector2 NextOffset();
    RazezAraruz::Matrix4x4 JitteredProjection(RazezAraruz::Camera* camera);
    void ApplyJitter(EffectRenderContext* context);
    void ApplyStereoJitter(EffectRenderContext* context);
    void NameHistory(RazezAraruz::RenderTexture* texture, std::int32_t id, EffectRenderContext* context);
    RazezAraruz::RenderTexture* EnsureHistory(std::int32_t id, EffectRenderContext* context);
    void Render(EffectRenderContext* context);
    void Release();

    // Native only: the eye's history array (null when missing) and flip entry.
    scripting::Array* EyeHistory(std::int32_t eye);
    std::int32_t* Flips() { return scripting::ArrayData<std::int32_t>(historyFlip); }
};
} // namespace Vantorel::Post
