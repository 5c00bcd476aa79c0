#pragma once
// The camera's two image-filter steps: after the opaque geometry the after-opaque filters run in
// place on the camera's current target; after everything the final filters run from where the camera
// drew into where its output goes (the stack state's camera and final targets, Runtime/Camera/
// Component/CameraStack.h). The camera's set is found for script behaviours through the finder this
// unit installs at start-up. Without a VR device there is no stereo output to choose.
//
// Threads: main thread only.

class Camera;
class RenderTexture;

// Runs the after-opaque list on the current target; answers the current target.
RenderTexture* RenderImageFiltersAfterOpaque(Camera& camera);
// Runs the final list from the camera's intermediate texture into its final target; answers that
// target (null: the back buffer).
RenderTexture* RenderImageFiltersFinal(Camera& camera);
