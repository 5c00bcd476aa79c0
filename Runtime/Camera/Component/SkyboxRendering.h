#pragma once
// Drawing a camera's skybox: the sky is centred on the camera and drawn after the opaque geometry,
// either scaled to 10 x the far plane under the camera's projection made infinite-far (its near
// plane pulled in 100 times), or, for a stereo camera whose VR device takes no infinite projection,
// scaled just inside the far plane under the eyes' own matrices. It is lit by the render settings'
// sun: light direction and colour, no vertex lights, and the zero spherical harmonics.
//
// The Skybox component lets a camera's game object override the render settings' sky with a
// material of its own (stored as "m_CustomSkybox").
//
// Threads: main thread (the thread recording rendering commands).

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"

class Camera;
class GfxDevice;
class Material;
struct ShaderKeywordSet;

inline constexpr int32_t kSkyboxClassID = 45;
// The camera events around the skybox stage.
inline constexpr int32_t kSkyboxCameraEventBefore = 14;
inline constexpr int32_t kSkyboxCameraEventAfter = 15;
// The world scale of the regular path and of the VR path, as factors of the far plane.
inline constexpr float kSkyboxFarScale = 10.0f;
inline constexpr float kSkyboxStereoFarScale = 0.99f * 0.57735f;
// The near plane of the skybox projection, as a factor of the camera's.
inline constexpr float kSkyboxNearScale = 0.01f;
// The depth margin of the infinite-far projection, scaled by the device's depth precision (1 on
// every device of this host).
inline constexpr float kSkyboxInfiniteEpsilon = 1e-6f;

class Skybox final : public Behaviour
{
    DECLARE_OBJECT_CLASS(Skybox, Behaviour)
    DECLARE_OBJECT_TRANSFER(Skybox)
public:
    Skybox(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    static bool RegisterSkyboxClass(const char* moduleName = "Core");

    void SetMaterial(Material* material);
    PPtr<Material> m_CustomSkybox;

protected:
    void RegisterWithManagers() override {}
    void UnregisterFromManagers() override {}
};

// The component's material (null when its reference does not resolve).
Material* SkyboxGetMaterial(const Skybox& skybox);
// The sky a camera draws: its game object's enabled Skybox component's material when it has one,
// else the render settings' skybox material; null when there is none.
Material* CameraFindSkyboxMaterial(Camera& camera);

// Draws the material around the camera; a null material draws nothing and touches no state. The
// device's world, view and projection matrices are restored afterwards.
void RenderSkybox(Material* material, Camera& camera);
// The sun's direction and colour (none: (0, 0, -1, 0) and black, and black while a reflection probe
// renders) into the device's built-in vectors, no vertex lights and the zero spherical harmonics;
// "VERTEXLIGHT_ON" and "LIGHTPROBE_SH" go off in `keywords` (the sky's own copy).
void SetupSkyboxLighting(GfxDevice& device, ShaderKeywordSet& keywords);
