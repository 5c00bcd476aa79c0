#pragma once
// What a camera renders besides its colour image, decided before the main image: a depth texture
// and a depth-and-normals texture, from the camera's depth texture mode, its rendering path and
// the scene's screen-space shadows, with the soft-particles keyword; the size of those textures;
// and the checks a cubemap render makes of its target before it renders anything.
//
// Threads: main thread.

#include <cstdint>

class Camera;
class Texture;
struct CameraCullResults;
struct CameraRenderMatrices;
struct GlobalShaderPassState;

// Bits of a camera's depth texture mode.
inline constexpr uint32_t kCameraDepthTextureDepth = 1;
inline constexpr uint32_t kCameraDepthTextureDepthNormals = 2;
inline constexpr uint32_t kCameraDepthTextureMotionVectors = 4;
// The global keyword soft particles set (its bit in the keyword state).
inline constexpr int kSoftParticlesKeyword = 22;
// The pass-context keyword of an omni-directional stereo render.
inline constexpr int kCameraODSKeyword = 31;

// The global texture properties the camera textures are published as.
inline constexpr const char* kCameraDepthTextureName = "_CameraDepthTexture";
inline constexpr const char* kLastCameraDepthTextureName = "_LastCameraDepthTexture";
inline constexpr const char* kCameraDepthNormalsTextureName = "_CameraDepthNormalsTexture";
inline constexpr const char* kLastCameraDepthNormalsTextureName = "_LastCameraDepthNormalsTexture";
inline constexpr const char* kCameraODSWorldTextureName = "_CameraODSWorldTexture";
// The built-in depth-normals shader, found by name while the graphics settings' depth-normals setting
// selects the built-in one.
inline constexpr const char* kDepthNormalsTextureShaderName = "Hidden/Internal-DepthNormalsTexture";
// The shader of the world-position texture, found by name.
inline constexpr const char* kODSWorldTextureShaderName = "Hidden/Internal-ODSWorldTexture";

// What the decision reads of the camera, the path it renders with and the scene.
struct CameraTextureNeedsInput
{
    uint32_t depthTextureMode = 0;
    // The actual rendering path: 1 forward, 2 and 3 the deferred paths.
    int32_t renderingPath = 1;
    bool perspective = true;
    bool qualitySoftParticles = false;
    // The graphics capabilities: the deferred path provides a depth texture of its own.
    bool deferredProvidesDepth = false;
    // Screen-space shadows of the forward path: the tier has them on, the graphics settings have a
    // screen-space shadow shader, the cull has a main directional light that casts shadows, shadows
    // are enabled, and no replacement shader of the excluded kind is in use.
    bool replacementExcludesShadows = false;
    bool tierScreenSpaceShadows = false;
    bool screenSpaceShadowShaderSet = false;
    bool mainLightCastsShadows = false;
    bool shadowsEnabled = false;
    bool depthFormatSupported = true;
    bool validToRender = true;
};

struct CameraTextureNeeds
{
    // kCameraDepthTextureDepth: the depth pass; kCameraDepthTextureDepthNormals: the depth-normals
    // pass; kCameraDepthTextureMotionVectors only together with the depth bit.
    uint32_t passes = 0;
    bool softParticlesKeyword = false;
};

CameraTextureNeeds ComputeCameraTextureNeeds(const CameraTextureNeedsInput& input);

// The size of a camera texture: a stereo camera's eye texture scaled by the viewport (rounded),
// two-eye array layout (2) for an array eye texture (dimension 5); otherwise the pool's sentinel
// for the camera's own size (-1, -1) and the plain layout (1).
struct CameraTextureSize
{
    int32_t width = -1;
    int32_t height = -1;
    int32_t layout = 1;
};
CameraTextureSize ComputeCameraTextureSize(bool stereo, int32_t eyeWidth, int32_t eyeHeight,
                                           int32_t eyeDimension, float viewportWidth, float viewportHeight);

// A cubemap render's target: a readable cubemap of a format the render can read back into (RGBA32,
// ARGB32, RGB24, RGBAFloat, RGBAHalf), or a cube render texture. Anything else is refused with its
// error naming the camera's game object.
bool CheckCubemapRenderTarget(const Texture* texture, const char* cameraName);

// What ComputeCameraTextureNeeds reads, gathered from the camera, its cull results and the scene's
// settings (quality, graphics settings and capabilities).
CameraTextureNeedsInput GatherCameraTextureNeedsInput(const Camera& camera, const CameraCullResults& results);

// Inside a camera's render, before its main image: decides the textures it needs (the soft-particles
// keyword of the global keyword state follows), renders the depth texture ("Camera DepthTexture", depth
// only, published as "_CameraDepthTexture" and "_LastCameraDepthTexture") and the depth-normals
// texture ("Camera DepthNormalsTexture", the graphics settings' depth-normals shader as replacement by
// "RenderType", published as "_CameraDepthNormalsTexture" and "_LastCameraDepthNormalsTexture"). Each
// texture comes from the temporary pool with point filtering and stays the camera's until it releases
// its per-render resources. Answers the passes rendered.
uint32_t CameraRenderDepthTextures(Camera& camera, CameraCullResults& results, GlobalShaderPassState& context,
                                   const CameraRenderMatrices& matrices);
// When the pass context carries the ODS keyword: the world-position texture ("Camera ODSWorldTexture",
// floating point) drawn with "Hidden/Internal-ODSWorldTexture" as replacement and published as
// "_CameraODSWorldTexture". A missing shader logs "Unable to find ODSWorldTexture shader" once per
// camera and "Diffuse" is used instead. Answers whether the texture was rendered.
bool CameraRenderODSWorldTexture(Camera& camera, CameraCullResults& results, GlobalShaderPassState& context,
                                 const CameraRenderMatrices& matrices);
