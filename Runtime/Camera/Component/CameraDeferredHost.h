#pragma once
// A camera's deferred shading loop over the graphics device: the camera side of DeferredLoopHost and
// DeferredLightDrawer (RenderLoops/DeferredRenderLoop.h). The loop decides what runs and in which
// order; this unit makes and binds the G-buffer targets over the camera target's depth and stencil,
// fills "Deferred Depth" from that depth with the device's depth resolve (a framebuffer blit on
// OpenGL ES 3), draws each light with the deferred shading material (its volume mesh from the
// built-in resources, or a screen quad), the reflection probes, the final copy into the camera target
// and the depth-normals combine, and gives its temporary textures back to the pool.
//
// The G-buffer has the camera target's size, so the camera must render into a texture of its own
// (deferred cameras render into the stack's intermediate target); a camera without one, without the
// deferred shading material or on a device without four render targets is left to the forward loop.
//
// The light buffer is 8-bit: it holds exp2(-light) in LDR, each light multiplying it, and the final
// copy decodes it (the shaders' convention).
//
// Process-wide caches (filled on first use, never released): the deferred shading, reflections and
// depth-normals materials. The light draws and their volume meshes are shared with the legacy
// deferred host (CameraDeferredCommon.h).
//
// Threads: main thread; the G-buffer chunks run wherever the device runs its asynchronous commands.

#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Utilities/DynamicArray.h"

class Camera;
struct CameraCullResults;
struct GraphicsCaps;

// Whether the G-buffer's third and fourth targets (normals, and the light buffer where it is not the
// camera target) are 10-bit (RGB10A2): where the device renders that format; else they take the
// device's default format.
bool CameraDeferredGBufferTakesWideFormat(const GraphicsCaps& caps);

// Draws the camera's opaque queue through the deferred shading loop and appends its leftovers for
// the forward loop; the loop's depth and depth-normals textures become the camera's. False, with
// nothing drawn, when the camera cannot draw it (see above).
bool RunCameraDeferredShadingLoop(Camera& camera, CameraCullResults& results, SharedRendererScene* scene,
                                  RenderLoopContext& context, dynamic_array<RenderQueueEntry>& leftovers);
