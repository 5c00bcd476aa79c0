#include "Runtime/Camera/Component/CameraRenderTextures.h"

#include <cmath>

#include "Runtime/GfxDevice/Formats/TextureFormat.h"
#include "Runtime/GfxDevice/TextureDimensions.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr int32_t kRenderingPathForward = 1;
constexpr int32_t kEyeTextureArrayDimension = 5;

bool IsDeferred(int32_t path)
{
    return path == 2 || path == 3;
}

bool IsCubemapReadbackFormat(TextureFormat format)
{
    switch (format)
    {
        case kTexFormatRGBA32:
        case kTexFormatARGB32:
        case kTexFormatRGB24:
        case kTexFormatRGBAFloat:
        case kTexFormatRGBAHalf:
            return true;
        default:
            return false;
    }
}
} // namespace

CameraTextureNeeds ComputeCameraTextureNeeds(const CameraTextureNeedsInput& input)
{
    CameraTextureNeeds needs;
    const bool softParticles = input.perspective && input.qualitySoftParticles;
    uint32_t mode = input.depthTextureMode;
    const bool deferred = IsDeferred(input.renderingPath);
    if (softParticles && deferred)
        needs.softParticlesKeyword = true;
    if (deferred && !input.deferredProvidesDepth)
        mode |= kCameraDepthTextureDepth;
    if (input.renderingPath == kRenderingPathForward && !input.replacementExcludesShadows &&
        input.tierScreenSpaceShadows && input.screenSpaceShadowShaderSet && input.mainLightCastsShadows &&
        input.shadowsEnabled)
        mode |= kCameraDepthTextureDepth; // screen-space shadows read the depth texture
    if (deferred)
    {
        // The deferred path draws its own depth when it can, and its normals always.
        if (input.deferredProvidesDepth)
            mode &= ~kCameraDepthTextureDepth;
        mode &= ~kCameraDepthTextureDepthNormals;
    }
    if ((mode & kCameraDepthTextureDepth) == 0)
        mode &= ~kCameraDepthTextureMotionVectors;
    if (mode == 0 || !input.depthFormatSupported || !input.validToRender)
        return needs;
    if (softParticles)
        needs.softParticlesKeyword = true;
    needs.passes = mode;
    return needs;
}

CameraTextureSize ComputeCameraTextureSize(bool stereo, int32_t eyeWidth, int32_t eyeHeight, int32_t eyeDimension,
                                           float viewportWidth, float viewportHeight)
{
    CameraTextureSize size;
    if (!stereo)
        return size;
    size.width = int32_t(std::lround(float(eyeWidth) * viewportWidth));
    size.height = int32_t(std::lround(float(eyeHeight) * viewportHeight));
    size.layout = eyeDimension == kEyeTextureArrayDimension ? 2 : 1;
    return size;
}

bool CheckCubemapRenderTarget(const Texture* texture, const char* cameraName)
{
    const char* name = cameraName != nullptr ? cameraName : "";
    if (texture != nullptr && texture->Is<Cubemap>())
    {
        const Cubemap& cubemap = static_cast<const Cubemap&>(*texture);
        if (!cubemap.IsReadable())
        {
            ErrorStringMsg("Unable to render to cubemap for camera with name '%s'. Make sure it's marked as "
                           "'Readable'.",
                           name);
            return false;
        }
        if (!IsCubemapReadbackFormat(cubemap.GetTextureFormat()))
        {
            ErrorStringMsg("Unsupported texture format while rendering to cubemap for camera with name '%s'. "
                           "Needs to be RGBA32, ARGB32, RGB24, RGBAFloat or RGBAHalf.",
                           name);
            return false;
        }
        return true;
    }
    if (texture != nullptr && texture->Is<RenderTexture>())
    {
        if (static_cast<const RenderTexture&>(*texture).GetDimension() != kTexDimCube)
        {
            ErrorStringMsg("Render texture must be a cubemap for camera with name '%s'", name);
            return false;
        }
        return true;
    }
    ErrorStringMsg("A valid cubemap texture or render texture must be provided for camera with name '%s'.", name);
    return false;
}
