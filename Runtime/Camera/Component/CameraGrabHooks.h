#pragma once
// The camera's side of grab passes: the grab code below the camera asks for the current camera
// through a query the camera installs at start-up (the render manager's current camera, when it is
// a camera), and the grab textures go back to the pool when a camera's temporary render resources
// are released after it has rendered (Camera::ReleaseTemporaryRenderResources). The grab passes
// of the camera's command buffers grab through the camera's own grab record
// (Camera::GetCommandBufferGrabs, given to the buffers by CameraFireEvent), which goes at that
// release too.
//
// Threads: main thread.

#include "Runtime/Shaders/GrabPasses.h"

class Camera;

// What a grab reads of the camera: its pixel rectangle, its default colour format for its HDR
// setting and whether it allows dynamic resolution.
void FillGrabCamera(const Camera& camera, GrabCamera& out);
// Gives the grab textures of the camera's rendering back to the pool (ReleaseGrabTextures).
void ReleaseCameraGrabTextures();
