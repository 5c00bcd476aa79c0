#pragma once
// The render textures a camera's loop holds for part of a render that command buffers may name by
// built-in type (the deferred shading loop's G-buffer: types 10 to 13 and 16). A loop registers
// them when it makes them and clears them before it gives them back; the command buffers of the
// camera's events resolve them while they exist (CurrentCameraBuiltinTextures), and a buffer that
// names one outside that span logs the executor's "not found" warning and skips the command.
// Types 2 to 4 come from the camera itself and are not taken here.
//
// Main thread only.

#include <cstdint>

class Camera;
class RenderTexture;

// The built-in types of the deferred G-buffer targets 0 to 4.
inline constexpr int32_t kCameraGBufferBuiltinTypes[5] = {10, 11, 12, 13, 16};
// At most this many cameras hold registered textures at once (a camera rendering inside another's
// render, as a probe does, takes a second slot).
inline constexpr int32_t kCameraBuiltinTargetSlots = 8;

// Registers `texture` (null removes it) as `camera`'s built-in target `type` (5 to 19, not 2 to 4).
// False, with a logged error, for a type outside that range or when every slot is taken.
bool CameraSetBuiltinTarget(const Camera& camera, int32_t type, RenderTexture* texture);
// The texture registered for `camera` and `type`, or null.
RenderTexture* CameraGetBuiltinTarget(const Camera& camera, int32_t type);
// Removes every texture registered for `camera`.
void CameraClearBuiltinTargets(const Camera& camera);
