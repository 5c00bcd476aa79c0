#pragma once
// Stereo cameras: the single-pass set-up the render code calls around a stereo draw, and the stereo
// render that draws a camera's eyes (one after the other, or both in one pass) through a VR device.
// The camera's own stereo queries and eye matrices are Camera members (Camera.h, defined in
// CameraStereo.cpp). Without a VR device every query answers mono and nothing here runs.
//
// Threads: the main thread (the render manager's and the camera's).

#include <cstdint>

#include "Runtime/Camera/Component/CameraRender.h"

class Camera;
class GfxDevice;
struct GlobalShaderPassState;

// The render flag of each single-pass mode (1 double-wide, 2 instancing, 3 multiview).
inline constexpr uint32_t kStereoRenderFlagDoubleWide = 0x2;
inline constexpr uint32_t kStereoRenderFlagInstancing = 0x100;
inline constexpr uint32_t kStereoRenderFlagMultiview = 0x200;
uint32_t SinglePassStereoRenderFlag(int32_t mode);

// The keyword bits a single-pass render sets in its pass context.
inline constexpr int kStereoKeywordDoubleWide = 27;
inline constexpr int kStereoKeywordInstancing = 29;
inline constexpr int kStereoKeywordMultiview = 30;

// One eye's (or one single-pass) render of a camera with its cull results.
class CameraPerformEyeRenderFunction
{
public:
    virtual ~CameraPerformEyeRenderFunction() = default;
    virtual void Perform(Camera* camera, CameraCullResults* results, uint32_t renderFlags) = 0;
};

// Renders the camera with its current matrices (the built-in render) into the given pass context.
class CameraDefaultPerformEyeRenderFunction final : public CameraPerformEyeRenderFunction
{
public:
    explicit CameraDefaultPerformEyeRenderFunction(GlobalShaderPassState& context) : m_Context(context) {}
    void Perform(Camera* camera, CameraCullResults* results, uint32_t renderFlags) override;

private:
    GlobalShaderPassState& m_Context;
};

// Puts the device in the single-pass mode the render flags ask for (0x2, 0x100 or 0x200), sets its
// keyword in the context and the per-eye matrices and viewports; false (nothing changed) when the
// flags ask for none.
bool CameraSetupSinglePassStereo(Camera& camera, GfxDevice& device, GlobalShaderPassState& context,
                                 uint32_t renderFlags);
// Ends the device's single-pass mode and clears the flags' keyword, when single-pass is active.
void CameraTeardownSinglePassStereo(GfxDevice& device, GlobalShaderPassState& context, uint32_t renderFlags);
// The device's per-eye matrix slots and eye viewports for each eye the camera targets.
void CameraSetupSinglePassStereoEyes(Camera& camera, GfxDevice& device);

// Draws the camera's eyes through the VR device: culls per eye (or once, combined), then calls
// `perform` once per eye or once for a single-pass render, and puts the camera back as it was.
void CameraStereoRender(Camera& camera, uint32_t renderFlags, uint32_t cullFlags,
                        CameraPerformEyeRenderFunction& perform);

// Whether the eye views lie within the combined view's cull tolerance: rotation rows within 0.001
// and each eye within maxOffset of the combined view's position.
bool StereoEyeViewsWithinCombinedCull(const Matrix4x4f& combinedView, const Matrix4x4f eyeViews[2],
                                      float maxOffset);
