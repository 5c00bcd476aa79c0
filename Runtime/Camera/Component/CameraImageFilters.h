#pragma once
// The camera's two image-filter steps: after the opaque geometry the after-opaque filters run in
// place on the camera's current target; after everything the final filters run from where the camera
// drew into where its output goes (the stack state's camera and final targets, Runtime/Camera/
// Component/CameraStack.h). The camera's set is found for script behaviours through the finder this
// unit installs at start-up. Without a VR device there is no stereo output to choose.
//
// Threads: main thread only.

#include <cstdint>

class Camera;
class RenderTexture;
struct CameraRenderMatrices;
struct GlobalShaderPassState;

// Camera events around the two filter steps.
inline constexpr int32_t kCameraEventBeforeImageEffectsOpaque = 12;
inline constexpr int32_t kCameraEventAfterImageEffectsOpaque = 13;
inline constexpr int32_t kCameraEventBeforeImageEffects = 18;
inline constexpr int32_t kCameraEventAfterImageEffects = 19;

// One filter step of a camera render: the built-in keyword "STEREO_CUBEMAP_RENDER_ON" is cleared for
// the step (and put back after it); the command buffers of event 12 (opaqueOnly) or 18 run, then the
// after-opaque or the final filters, whose last target becomes the camera's current target; the
// camera's render state is set up again on it (viewport included) with the given matrices and pass
// state; then the buffers of event 13 or 19. The render loop runs the after-opaque step between the
// opaque and the transparent geometry, the camera's render the final step after the loop.
void CameraRenderImageEffectsStage(Camera& camera, GlobalShaderPassState& context,
                                   const CameraRenderMatrices& matrices, bool opaqueOnly);

// Runs the after-opaque list on the current target; answers the current target.
RenderTexture* RenderImageFiltersAfterOpaque(Camera& camera);
// Runs the final list from the camera's intermediate texture into its final target; answers that
// target (null: the back buffer).
RenderTexture* RenderImageFiltersFinal(Camera& camera);
