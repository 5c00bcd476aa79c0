#pragma once
// What the camera's two deferred hosts (CameraDeferredHost.h, CameraLegacyDeferredHost.h) share over
// the graphics device: pooled temporary textures, pass application, the screen quads and the light
// draws into a light buffer with their shadows, volume meshes and stencil pre-pass.
//
// Process-wide cache (filled on first use, never released): the three light-volume meshes' instance
// IDs. Main thread.

#include <cstdint>

#include "Runtime/Camera/Component/CameraRenderLoop.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/ShadowMaps/ScreenSpaceShadows.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class Camera;
class GfxDevice;
class Material;
class RenderTexture;
struct CameraCullResults;
struct CulledLights;
struct ObjectLightingContext;

namespace CameraDeferred
{
// The vertex channels of the immediate quads: position and texture coordinate 0.
inline constexpr uint32_t kQuadChannels = (1u << 0) | (1u << 4);

int32_t Property(const char* name);
// Applies a pass of the material's active sub-shader with the keywords; the vertex inputs the pass
// reads, -1 when it could not be set up.
int32_t ApplyPass(GfxDevice& device, Material& material, int pass, ShaderKeywordSet& keywords);
// A pooled temporary of the size and formats, named, point-filtered and created; null when none.
RenderTexture* TakeTemporary(int width, int height, int colorFormat, int depthFormat, const char* name);
// Gives a temporary back to the pool and forgets it.
void GiveBack(RenderTexture*& texture);
// "Deferred Depth": the camera target's depth copied out with the device's depth resolve (a
// framebuffer blit on OpenGL ES 3) while a target bound with that depth is active; null when none.
RenderTexture* CreateDeferredDepthTexture(GfxDevice& device, RenderTexture& target);
// The loop's depth texture (when it is `depthCopy`) and depth-normals texture become the camera's,
// which gives them back after its render; an unused depth copy goes back to the pool.
void AdoptLoopTextures(Camera& camera, const DeferredLoopOutput& output, RenderTexture* depthCopy);
// The camera renders into a texture of its own with colour and depth surfaces (the loops' targets
// share its depth and stencil).
bool CameraHasOwnTargetWithDepth(const Camera& camera);
// Waits for the scene's per-object light and probe lists (final without deferred reflections), fills
// the frame's object lighting and answers the scene's culled lights (null without a scene).
const CulledLights* SyncSceneLighting(SharedRendererScene* scene, ObjectLightingContext& lighting);
// The frame's fade vector from the camera's shadow-culling data.
Vector4f FrameFade(const RenderLoopContext& context);
// Binds `count` colour targets with `depthOwner`'s depth and stencil and a viewport over them.
void BindColors(GfxDevice& device, RenderTexture* const* textures, int count, RenderTexture& depthOwner,
                uint32_t flags);
// The light and probe passes' screen quads are drawn this factor beyond the near plane.
inline constexpr float kQuadNearFactor = 1.001f;
// One screen quad over the viewport rectangle (x, y, w, h) through the applied pass, each corner
// carrying its camera-space ray at distance z; the caller loaded the full-screen orthographic
// projection.
void DrawScreenQuad(GfxDevice& device, const Matrix4x4f& cameraProjection, const float rect[4], float z);
// One quad over the whole bound target through the applied pass, texture coordinates 0-1; the
// given matrices come back afterwards.
void DrawFullTargetQuad(GfxDevice& device, const Matrix4x4f& projection, const Matrix4x4f& view);

// The depth-normals texture of both deferred paths: "Hidden/Internal-CombineDepthNormals" reads the
// loop's depth copy and its world normals (the G-buffer's third target, or the legacy path's normals
// buffer: both hold normal * 0.5 + 0.5) into a temporary "Camera DepthNormals" cleared to (0.5, 0.5,
// 1, 1), published as "_CameraDepthNormalsTexture" and "_LastCameraDepthNormalsTexture". Null without
// the shader, the depth copy or the normals; restores the given matrices, not the target.
RenderTexture* CombineDepthNormals(GfxDevice& device, RenderTexture& target, RenderTexture* depthCopy,
                                   RenderTexture* normals, const Matrix4x4f& projection,
                                   const Matrix4x4f& view);

// Draws lights into a light buffer bound over the camera target's depth and stencil: each light's
// shadows first, then the stencil pre-pass and the light's volume or screen quad through a pass of
// the light material.
class LightBufferDrawer final : public DeferredLightDrawer
{
public:
    LightBufferDrawer(Camera& camera, CameraCullResults& results, RenderLoopContext& context);
    bool HasVolumeMesh(DeferredLightVolume volume);
    // One light into `lightBuffer` (bound with `depthOwner`'s depth) through `pass` of `material`.
    // Whether the light passes write an HDR light buffer (the keyword kHDROnKeyword on).
    void SetHDRKeyword(bool on) { m_HDRKeyword = on; }
    void DrawLight(const DeferredLightDraw& draw, Material& material, int pass, RenderTexture& lightBuffer,
                   RenderTexture& depthOwner);

    void ApplyStencilPass() override;
    void ApplyLightPass(const DeferredLightDraw& draw) override;
    void DrawLightVolume(const DeferredLightDraw& draw) override;

    const Matrix4x4f& View() const { return m_View; }
    const Matrix4x4f& Projection() const { return m_Projection; }
    const RectInt& Viewport() const { return m_Viewport; }

private:
    bool RenderLightShadow(const DeferredLightDraw& draw, ShadowedLightEntry& record);
    void ReleaseShadow(ShadowedLightEntry& record);

    Camera& m_Camera;
    RenderLoopContext& m_Context;
    GfxDevice& m_Device;
    RectInt m_Viewport;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
    Matrix4x4f m_CameraProjection;
    CameraShadowMapHook m_Hook;
    ScreenSpaceShadowCamera m_ScreenSpaceCamera;
    bool m_HasShadows = false;
    ForwardLoopQuality m_Quality;
    bool m_MeshesLoaded = false;
    Material* m_Material = nullptr;
    int m_Pass = 0;
    ShaderKeywordSet m_LightKeywords;
    bool m_HDRKeyword = false;
    int32_t m_Channels = -1;
};
} // namespace CameraDeferred
