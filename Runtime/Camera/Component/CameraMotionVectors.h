#pragma once
// A camera's motion-vector pass on the device. The render loop's motion-vector pass decides what is
// drawn; this file gives it the camera: the motion-vector texture (the camera's temporary texture
// of kind 15, two half floats, from the temporary pool for the camera's render), the depth it is
// drawn against (the camera's own target depth, or the texture's own depth buffer when the camera
// draws to the back buffer or to an anti-aliased texture), the full-screen quad of the camera's
// motion, the camera's target afterwards, "_CameraMotionVectorsTexture" and this frame's
// non-jittered view-projection, which the end of the frame turns into the camera's previous one.
//
// Main thread only (the per-object chunks run wherever the device runs them).

#include <cstdint>
#include <memory>

#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"
#include "Runtime/Math/Matrix4x4.h"

class Camera;
class GfxDevice;
class RenderLoopContext;
struct GlobalShaderPassState;

// The eye argument of ComputeNonJitteredViewProjection for a mono camera.
inline constexpr int32_t kMotionVectorMonoEye = 2;
// The texture's name in the temporary pool.
inline constexpr const char* kCameraMotionVectorsTextureName = "Camera MotionVectorsTexture";
inline constexpr const char* kCameraMotionVectorsPropertyName = "_CameraMotionVectorsTexture";

// The camera's non-jittered projection in the device's convention times its view: the eye's view
// for eye 0 or 1 of a stereo camera, the world-to-camera matrix for kMotionVectorMonoEye.
Matrix4x4f ComputeNonJitteredViewProjection(const Camera& camera, int32_t eye);

// The camera's side of the pass (its texture, target, quad and stored matrices) on the device.
std::unique_ptr<MotionVectorHost> MakeCameraMotionVectorHost(Camera& camera, GfxDevice& device);

// What the pass reads of the camera for this render: its depth-texture mode, its stored previous and
// its current non-jittered view-projection, its current target's anti-aliasing, the build's dynamic
// batching and the job queue's worker count. A stereo camera drawn eye by eye (its active eye 0 or 1)
// reads that eye's previous matrix (its view and projection are the eye's while it is drawn), and
// the pass stores the eye's current matrix apart: each eye's motion is measured against the same
// eye a frame before, not against the eye drawn last.
MotionVectorFrame GatherCameraMotionVectorFrame(const Camera& camera);

// The pass for the camera's render, right after its skybox. Nothing is drawn (and the camera's
// matrices are left alone) unless its depth-texture mode asks for depth and motion vectors, the
// device supports them and the graphics settings' motion-vector material exists. Answers whether
// the pass ran.
bool CameraRenderMotionVectors(Camera& camera, RenderLoopContext& context, GlobalShaderPassState& passState);
