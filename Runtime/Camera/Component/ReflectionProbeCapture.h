#pragma once
// Rendering one reflection probe through the shared probe camera: a cube probe into the six faces
// (or some of them) of a cube render texture, a single-view probe (type 1) as one orthographic view
// into a 2D render texture. And the camera's render into the faces of a cube render texture that
// those renders go through.
//
// The render into a cube face is the least the built-in loop can do: each face is rendered into a
// 2D colour-and-depth texture of the face's size with a 90 degree field of view and copied into the
// face of a cube render texture, or read back into the face of a readable cube map. What waits for
// the command buffers: the render callbacks of a scriptable pipeline and the omni-directional
// stereo eyes.
//
// Threads: main thread.

#include <cstdint>

class Camera;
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

// Renders the camera into the faces of the mask (bit i, face i) of a cube render texture, or of a
// readable cube map (each face drawn into a 2D texture of the face size, read back into image i,
// and the cube map uploaded with its mips rebuilt at the end). The target is checked first
// (CheckCubemapRenderTarget); a device without cube render targets or a target that cannot be
// created give false. The camera's field of view, aspect, view matrix and target texture are as
// before afterwards. A mask of 0 renders nothing and answers true.
bool CameraRenderToCubemap(Camera& camera, Texture* target, int32_t faceMask, CubemapRenderCulling culling);

// The probe render: a probe of type 1 as a single view, type 0 (or no probe) as a cube; other types
// render nothing. False when nothing could be rendered.
bool RenderReflectionProbe(RenderTexture* target, ReflectionProbe* probe, int32_t faceMask);
// The manager's face render: the probe into the first texture of the pair.
void RenderReflectionProbeFaces(ProbeTexturePair& pair, ReflectionProbe& probe, int32_t faceMask,
                                bool useOcclusionCulling);

// How many probe renders are under way (nested renders see more than one).
int32_t GetReflectionProbeRenderDepth();
