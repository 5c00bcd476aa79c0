#pragma once
// Screen-space shadows: a directional light's cascaded map resolved once per camera into a
// screen-sized mask ("Screenspace ShadowMap") by one full-screen quad drawn with the built-in
// screen-space shadow material (the graphics settings' m_ScreenSpaceShadows shader); receivers then
// read the mask with "SHADOWS_SCREEN" in place of the map. Also the availability tests the camera
// and the loops ask before they take this path.
//
// The quad's corners carry the view rays to the far plane (texture coordinate 1, and 2 for the
// second eye when both eyes are drawn by one draw); texture coordinate 0 is the screen position.
// The material is made on first use and kept process-wide; it is dropped at static clean-up.
//
// Threads: main (render) thread only.

#include <cstdint>

#include "Runtime/Camera/ShadowMaps/ShadowMaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"

class Material;
class Shader;
class Texture;
struct GraphicsCaps;

// The name the mask texture is given.
inline constexpr char kScreenSpaceShadowMapName[] = "Screenspace ShadowMap";
// The warning of a switched-off (or unusable) built-in setting, logged once per process.
inline constexpr char kScreenSpaceShadowsDisabledMessage[] =
    "Screenspace cascaded shadow map support is disabled in graphics settings";
// The shader tag naming the filter passes, and its values.
inline constexpr char kShadowmapFilterTag[] = "ShadowmapFilter";
inline constexpr char kShadowmapFilterSoft[] = "PCF_SOFT";
inline constexpr char kShadowmapFilterSoftForceInv[] = "PCF_SOFT_FORCE_INV_PROJECTION_IN_PS";
inline constexpr char kShadowmapFilterHardForceInv[] = "HardShadow_FORCE_INV_PROJECTION_IN_PS";
// Render-target flags the forward loop draws the mask with (the deferred light passes give 0).
inline constexpr uint32_t kScreenSpaceShadowsForwardTargetFlags = 32;

// The device's single-pass stereo modes as the mask pass reads them.
enum class ScreenSpaceStereoMode : int32_t
{
    kOff = 0,
    kSideBySide = 1, // both eyes side by side in one target, one quad per eye
    kInstancing = 2, // both eyes drawn by one draw
    kMultiview = 3,  // both eyes drawn by one draw
};

// What the mask pass reads of the camera; filled by the camera (or a test).
struct ScreenSpaceShadowCamera
{
    // The camera renders in stereo: the mask is sized from the eye texture, and the shadow map stays
    // with the caller.
    bool stereo = false;
    // The XR device's eye-texture descriptor (read in stereo only) and the camera's normalised
    // viewport rectangle.
    RenderTextureDescriptor eyeTexture;
    Rectf normalizedViewport{0.0f, 0.0f, 1.0f, 1.0f};
    // The projection is computed from the field of view, aspect and clip planes.
    bool implicitProjection = true;
    Matrix4x4f projection;
    float fieldOfView = 60.0f; // degrees
    float aspect = 1.0f;
    // The far distance (the far clip plane for an implicit projection, else from the projection).
    float farDistance = 1000.0f;
    Matrix4x4f worldToCamera;
    // The world points of the viewport corners (0, 0), (1, 0), (1, 1), (0, 1) at the far distance.
    Vector3f farCorners[4];
    // Each eye's stereo projection (the explicit-projection stereo rays).
    Matrix4x4f stereoProjection[2];
    // The omni-directional stereo world texture (bound when "STEREO_CUBEMAP_RENDER_ON" is set).
    Texture* odsWorldTexture = nullptr;
};

// What the mask pass reads besides the camera: the loop's pass state (its keywords change), the
// light's events, the quality level's, tier's and build's shadow values and the device's shadow
// capabilities.
struct ScreenSpaceShadowInput
{
    GlobalShaderPassState* passContext = nullptr;
    ShadowMapLightEvents events;
    ShadowMapSettings settings;
    ShadowMapDeviceCaps caps;
    uint32_t renderTargetFlags = 0;
    // The map holds depth packed into 8-bit colour (devices without depth textures): the mask pass
    // reads it with "SHADOWS_PACKED_DEPTH".
    bool packedDepth = false;
};

// The graphics capabilities report comparison sampling, shadows at all and render textures of
// non-power-of-two sizes.
bool ScreenSpaceShadowsSupported(const GraphicsCaps& caps);
// False without shadows in the build, without the three capabilities or with the quality level's
// shadows off; otherwise true when checkDistance is false or the shadow distance is above 0.
bool ScreenSpaceShadowsAvailable(bool checkDistance, bool buildHasShadows, int32_t qualityShadows,
                                 float shadowDistance, const GraphicsCaps& caps);
// True exactly when both build flags are set, the quality level allows soft shadows (above 1), the
// device does not turn them off and the shadow distance is above 0.
bool SoftShadowsAllowed(bool buildHasShadows, bool buildHasSoftShadows, int32_t qualityShadows,
                        float shadowDistance, const ShadowMapDeviceCaps& caps);

// Soft filtering for the light: a soft light (type 2) with soft shadows allowed and the device able
// to filter them.
bool ScreenSpaceShadowSoftFiltering(int32_t lightShadowType, const ShadowMapSettings& settings,
                                    const ShadowMapDeviceCaps& caps);
// The shadow map is read with the inverse projection in the pixel shader: an explicit projection
// whose element (3, 0) is not 0.
bool ScreenSpaceShadowForceInverseProjection(const ScreenSpaceShadowCamera& camera);
// The pass of the mask shader: soft takes the "force" soft pass when forceInv and the shader has
// one, else the "PCF_SOFT" pass; hard takes the hard "force" pass when forceInv; anything missing
// (or an index below 1) is pass 0.
int32_t SelectScreenSpaceShadowPass(const Shader* shader, bool soft, bool forceInverseProjection);

// The view rays of one eye's corners (bottom-left, bottom-right, top-right, top-left).
void ComputeScreenSpaceShadowRays(const ScreenSpaceShadowCamera& camera, ScreenSpaceStereoMode mode,
                                  int32_t eye, Vector3f rays[4]);

// The material of the settings' m_ScreenSpaceShadows shader, made on first use; null (after the
// warning, logged once per process) when the setting is off or no material can be made.
Material* GetScreenSpaceShadowMaterial();
// Forgets the material (the next use makes it again); also run at static clean-up.
void ResetScreenSpaceShadowMaterial();

// Draws the mask of a light's finished shadow map and answers it: a temporary of the pool the
// caller releases. Null when the built-in setting is off or its material cannot be made, or when
// the pool gives no texture; outside stereo the shadow map has then gone back to the pool already
// (it always has on success too; in stereo the caller keeps it). The pass state's receiver
// keywords are left for the mask: "SHADOWS_SCREEN" on, "SHADOWS_SOFT" with a soft light.
RenderTexture* RenderScreenSpaceShadows(const ScreenSpaceShadowCamera& camera, int32_t lightShadowType,
                                        ShadowProjection shadowProjection, RenderTexture* shadowMap,
                                        const ScreenSpaceShadowInput& input);
