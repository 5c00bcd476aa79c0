#pragma once
// Rendering one reflection probe through the shared probe camera: a cube probe into the six faces
// (or some of them) of a cube render texture, a single-view probe (type 1) as one orthographic view
// into a 2D render texture. And the camera's render into the faces of a cube render texture that
// those renders go through.
//
// The render into a cube face is the least the built-in loop can do: each face is rendered into a
// 2D colour-and-depth texture of the face's size with a 90 degree field of view and copied into the
// face of a cube render texture, or read back into the face of a readable cube map. Under an active
// scriptable pipeline each face is handed to the pipeline with the caller's render callback.
//
// Threads: main thread.

#include <cstdint>

#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderPipeline.h"

class Camera;
class CameraPerformRenderFunction;
class RenderTexture;
class ReflectionProbe;
class Texture;
struct ProbeTexturePair;

// What a cube-face render culls: everything the camera sees, or nothing (only the clear and the sky
// are drawn; the render of a probe-less cube).
enum class CubemapRenderCulling : int32_t
{
    kScene = 0,
    kNothing = 1,
};

// The eyes a cube render can draw: one of an omni-directional stereo pair, or the plain view.
inline constexpr int32_t kCubemapRenderLeftEye = 0;
inline constexpr int32_t kCubemapRenderRightEye = 1;
inline constexpr int32_t kCubemapRenderMonoEye = 2;

// How a cube render draws its faces.
struct CubemapRenderOptions
{
    CubemapRenderCulling culling = CubemapRenderCulling::kScene;
    // Each face is drawn at this multiple of the face size and scaled down into the face; below 1
    // no face texture can be made and the render fails.
    int32_t sizeMultiplier = 1;
    // kCubemapRenderLeftEye or kCubemapRenderRightEye: each face is drawn with the camera's eye
    // keyword on and the device's eye value set, its view turned with the camera's rotation. Any
    // other value draws the plain view.
    int32_t eye = kCubemapRenderMonoEye;
    // Replaces the built-in render of each face (it carries its own data); null: the default. Not
    // used under a scriptable pipeline, which renders the camera itself.
    CameraPerformRenderFunction* perform = nullptr;
    // Under a scriptable pipeline: handed with its data to the pipeline's render of each face (the
    // render's context carries both), with the face render's flags; null: none. Not used by the
    // built-in render.
    ScriptableRenderCallback renderCallback = nullptr;
    void* renderCallbackData = nullptr;
};

// Renders the camera into the faces of the mask (bit i, face i) of a cube render texture, or of a
// readable cube map (each face drawn into a 2D texture of the face size, read back into image i,
// and the cube map uploaded with its mips rebuilt at the end). The target is checked first
// (CheckCubemapRenderTarget); a device without cube render targets or a target that cannot be
// created give false. The camera's field of view, aspect, view matrix and target texture are as
// before afterwards. A mask of 0 renders nothing and answers true.
// A stereo camera renders as a plain game camera for the length of the call.
bool CameraRenderToCubemap(Camera& camera, Texture* target, int32_t faceMask,
                           const CubemapRenderOptions& options);
inline bool CameraRenderToCubemap(Camera& camera, Texture* target, int32_t faceMask,
                                  CubemapRenderCulling culling)
{
    CubemapRenderOptions options;
    options.culling = culling;
    return CameraRenderToCubemap(camera, target, faceMask, options);
}

// The probe render: a probe of type 1 as a single view, type 0 (or no probe) as a cube; other types
// render nothing. False when nothing could be rendered.
bool RenderReflectionProbe(RenderTexture* target, ReflectionProbe* probe, int32_t faceMask);
// The manager's face render: the probe into the first texture of the pair.
void RenderReflectionProbeFaces(ProbeTexturePair& pair, ReflectionProbe& probe, int32_t faceMask,
                                bool useOcclusionCulling);

// How many probe renders are under way (nested renders see more than one).
int32_t GetReflectionProbeRenderDepth();
