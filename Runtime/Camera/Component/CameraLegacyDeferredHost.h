#pragma once
// A camera's legacy deferred lighting loop over the graphics device: the camera side of
// LegacyDeferredLoopHost (RenderLoops/LegacyDeferredRenderLoop.h). The loop decides what runs and in
// which order; this unit makes "Deferred NormalsSpec" and the light buffer over the camera target's
// depth and stencil, draws the base and final passes of the drawn objects, fills "Deferred Depth"
// from that depth with the device's depth resolve (on OpenGL ES 2.0, which has none, the base pass's
// objects are drawn again into the depth texture "Deferred BasePassDepth" instead), draws each light
// with the legacy deferred material (through the light draws the deferred shading host uses,
// CameraDeferredCommon.h) and gives its temporary textures back to the pool.
//
// The targets have the camera target's size, so the camera must render into a texture of its own; a
// camera without one or without the legacy deferred material is left to the forward loop, as is one
// on an OpenGL ES 2.0 device that cannot sample a depth texture (its lights could not read depth).
//
// Threads: main thread.

#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Utilities/DynamicArray.h"

class Camera;
struct CameraCullResults;
struct ColorRGBAf;
struct Vector4f;

// The rendering path a camera with the actual rendering path `path` is culled and drawn with: the
// legacy deferred path (2) becomes forward (1) on a device this host does not draw it on (OpenGL ES
// 2.0 without depth textures), so that its objects get the per-object lights the forward loop then draws them
// with; any other path stays.
int32_t CameraLegacyDeferredCulledPath(int32_t path);

// Draws the camera's opaque queue through the legacy deferred loop and appends its leftovers for
// the forward loop; the loop's depth texture becomes the camera's. False, with nothing drawn, when
// the camera cannot draw it (see above).
bool RunCameraLegacyDeferredLoop(Camera& camera, CameraCullResults& results, SharedRendererScene* scene,
                                 RenderLoopContext& context, dynamic_array<RenderQueueEntry>& leftovers);

// The frame's "durez_Ambient": the render settings' ambient colour, its r, g and b converted to
// linear values when the player renders in linear colour space (c <= 0.04045: c / 12.92; below 1:
// ((c + 0.055) / 1.055)^2.4; 1 stays; above 1: c^2.2); alpha as it is.
Vector4f LegacyDeferredAmbient(const ColorRGBAf& ambient, bool linearColorSpace);
