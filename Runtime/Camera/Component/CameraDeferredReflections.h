#pragma once
// The deferred shading loop's reflection pass over the graphics device: the default reflection and
// every enabled reflection probe drawn into "Deferred Reflections" (a screen-sized temporary over the
// camera target's depth and stencil), each probe as its box volume blended over what lies under it,
// then that texture composited into the light buffer.
//
// The probes' order, values and volume tests are DeferredReflections.h's; this unit binds them to the
// device, the built-in "Cube.fbx" mesh and the deferred reflections material of the graphics settings.
//
// Process-wide cache (filled on first use, never released): the material and the cube mesh's
// instance ID. Main thread.

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

class Camera;
class GfxDevice;
class RenderTexture;

namespace CameraDeferred
{
// The graphics settings' deferred reflections shader is enabled and its material exists.
bool HasDeferredReflectionsMaterial();

// Draws the reflections with `target`'s depth and stencil and composites them into `lightBuffer` when
// there is one and the material's active sub-shader has its composite pass (a one-pass shader leaves
// the light buffer as it is). Every draw reads the frame's ambient spherical harmonics `ambientSH`
// (seven packed vectors; zeros when null) with "LIGHTPROBE_SH" on; without a default reflection the
// black cube stands in for it. The reflections texture, for the caller to give back (null when it
// could not be made). The camera's `projection` and `view` are the device's again afterwards.
RenderTexture* RenderDeferredReflections(Camera& camera, GfxDevice& device, RenderTexture& target,
                                         RenderTexture* lightBuffer, bool hdr, const Matrix4x4f& projection,
                                         const Matrix4x4f& view, const Vector4f* ambientSH);
} // namespace CameraDeferred
