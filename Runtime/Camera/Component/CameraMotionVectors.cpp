#include "Runtime/Camera/Component/CameraMotionVectors.h"

#include <algorithm>
#include <memory>

#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/LightmapShaderState.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"

namespace
{
// The quad's vertex channels: position and the first texture coordinate.
constexpr uint32_t kQuadChannels = (1u << 0) | (1u << 4);

// The camera side of the pass: its texture, quad, target, global texture and stored matrices.
class CameraMotionVectorHost final : public MotionVectorHost
{
public:
    CameraMotionVectorHost(Camera& camera, GfxDevice& device) : m_Camera(camera), m_Device(device) {}

    bool BindMotionVectorTarget(bool ownDepth) override
    {
        RenderBufferManager* pool = GetRenderBufferManagerPtr();
        if (pool == nullptr)
            return false;
        if (RenderTexture* previous = m_Camera.GetMotionVectorsTexture())
        {
            pool->ReleaseTemporary(previous);
            m_Camera.SetMotionVectorsTexture(nullptr);
        }
        RenderTextureDescriptor desc;
        desc.width = m_Camera.GetPixelWidth();
        desc.height = m_Camera.GetPixelHeight();
        if (desc.width <= 0 || desc.height <= 0)
            return false;
        desc.antiAliasing = 1;
        desc.colorFormat = kMotionVectorColorFormat;
        desc.depthFormat = ownDepth ? kMotionVectorDepthFormat : kDepthFormatNone;
        RenderTexture* texture = RenderTextureEnsureCreated(pool->GetTemporary(desc));
        if (texture == nullptr)
            return false;
        texture->SetName(kCameraMotionVectorsTextureName);
        TextureSetFilterMode(*texture, kTexFilterPoint);
        m_Camera.SetMotionVectorsTexture(texture);

        // The depth drawn against: the camera's stored depth buffer, else the texture's own, else
        // that of the camera's current target. The stored one is passed over when it is the back
        // buffer's: the texture is a render texture and cannot share a target with the back buffer
        // (a camera that draws an eye into an eye texture still holds the back buffer's surfaces
        // it was last given, from the end of its previous stereo render).
        RenderSurfaceBase* depth = m_Camera.GetTargetDepthBuffer();
        if (depth != nullptr && depth->isBackBuffer != 0)
            depth = nullptr;
        if (depth == nullptr)
        {
            if (ownDepth)
                depth = texture->GetDepthSurface();
            else if (RenderTexture* target = RenderTextureEnsureCreated(m_Camera.GetCurrentTargetTexture()))
                depth = target->GetDepthSurface();
        }
        RenderSurfaceBase* color = texture->GetColorSurface();
        RenderTextureSetRenderTargets(1, &color, depth, texture, 0, -1, 0, 0);
        m_Device.SetViewport(RectInt{0, 0, texture->GetDataWidth(), texture->GetDataHeight()});
        m_Device.DisableScissor();
        // A depth buffer of its own starts at the far plane, so that the objects are tested against
        // it even where the camera pass cannot write depth; the camera pass writes every colour.
        if (ownDepth && depth == texture->GetDepthSurface())
            m_Device.Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
        return true;
    }

    void DrawCameraMotion(SharedMaterialData& material, int32_t passIndex,
                          GlobalShaderPassState& passState) override
    {
        // OpenGL ES 2.0 has no fragment depth output: its own-depth pass would write the quad's
        // near-plane depth over the whole texture and hide every object behind it. There the camera
        // pass draws without depth, and the objects are tested against the cleared far plane.
        if (passIndex == kMotionVectorCameraPassOwnDepth &&
            m_Device.GetRenderer() == GfxDeviceRenderer::OpenGLES20)
            passIndex = kMotionVectorCameraPass;
        ShaderScript::Pass* pass = MotionVectorMaterialPass(material, passIndex);
        if (pass == nullptr)
            return;
        const Matrix4x4f world = m_Device.GetWorldMatrix();
        const Matrix4x4f view = m_Device.GetViewMatrix();
        const Matrix4x4f projection = m_Device.GetProjectionMatrix();
        LoadFullScreenOrthoMatrix(0.0f, m_Camera.GetFar(), m_Device);
        m_Device.SetWorldMatrix(kCameraIdentityMatrix);
        MaterialApplyPassWithSharedData(m_Device, material, *pass, passState.keywords);
        // The quad lies on the near plane (the orthographic projection looks down -z).
        const float z = -m_Camera.GetNear();
        const float corners[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
        m_Device.ImmediateBegin(GfxPrimitiveType::Quads, kQuadChannels);
        for (const auto& corner : corners)
        {
            m_Device.ImmediateTexCoord(0, corner[0], corner[1], 0.0f);
            m_Device.ImmediateVertex(corner[0], corner[1], z);
        }
        m_Device.ImmediateEnd();
        m_Device.SetProjectionMatrix(projection);
        m_Device.SetViewMatrix(view);
        m_Device.SetWorldMatrix(world);
    }

    void RestoreCameraTarget() override
    {
        // Back to the camera's current target: a stored back-buffer depth stands for that target
        // only while the camera draws to the back buffer; an eye texture is bound whole.
        RenderSurfaceBase* depth = m_Camera.GetTargetDepthBuffer();
        RenderTexture* current = m_Camera.GetCurrentTargetTexture();
        if (depth == nullptr || (depth->isBackBuffer != 0 && current != nullptr))
        {
            RenderTextureSetActive(current);
            return;
        }
        // A null colour is the back buffer's.
        RenderSurfaceBase* color = m_Camera.GetTargetColorBuffer(0);
        RenderTextureSetRenderTargets(1, &color, depth, current, 0, -1, 0, 0);
    }

    void PublishMotionVectorTexture(GlobalShaderPassState&) override
    {
        GetGlobalShaderProperties().SetTextureObject(
            FastPropertyNameFromString(kCameraMotionVectorsPropertyName), m_Camera.GetMotionVectorsTexture());
    }

    // This frame's matrices: the end of the frame copies them into the camera's previous ones.
    void StorePreviousViewProjections(const Matrix4x4f nonJittered[2], bool bothEyes) override
    {
        if (!bothEyes)
        {
            m_Camera.SetCurrentViewProjectionMatrix(nonJittered[0]);
            const int32_t eye = m_Camera.GetStereoActiveEye();
            if (eye == 0 || eye == 1)
                m_Camera.SetCurrentStereoViewProjectionMatrix(eye == 1 ? CameraEye::kRight : CameraEye::kLeft,
                                                              nonJittered[0]);
            return;
        }
        m_Camera.SetCurrentStereoViewProjectionMatrix(CameraEye::kLeft, nonJittered[0]);
        m_Camera.SetCurrentStereoViewProjectionMatrix(CameraEye::kRight, nonJittered[1]);
    }

private:
    Camera& m_Camera;
    GfxDevice& m_Device;
};
} // namespace

std::unique_ptr<MotionVectorHost> MakeCameraMotionVectorHost(Camera& camera, GfxDevice& device)
{
    return std::make_unique<CameraMotionVectorHost>(camera, device);
}

Matrix4x4f ComputeNonJitteredViewProjection(const Camera& camera, int32_t eye)
{
    const bool mono = eye != 0 && eye != 1;
    const CameraEye which = eye == 1 ? CameraEye::kRight : CameraEye::kLeft;
    Matrix4x4f projection =
        mono ? camera.GetNonJitteredProjectionMatrix() : camera.GetStereoNonJitteredProjectionMatrix(which);
    if (GfxDevice* device = GetGfxDevicePtr())
        device->CalculateDeviceProjectionMatrix(projection, GetGraphicsCaps().usesOpenGLDepthConvention,
                                                device->GetInvertProjectionMatrix());
    const Matrix4x4f& view = mono ? camera.GetWorldToCameraMatrix() : camera.GetStereoViewMatrix(which);
    Matrix4x4f viewProjection;
    Matrix4x4fMultiply(projection, view, viewProjection);
    return viewProjection;
}

MotionVectorFrame GatherCameraMotionVectorFrame(const Camera& camera)
{
    MotionVectorFrame frame;
    frame.depthTextureMode = camera.GetDepthTextureMode();
    // One view a render: a mono camera's, or the eye a stereo camera draws now (eye by eye), against
    // that same eye's matrix of the frame before.
    frame.singlePassStereo = false;
    const int32_t eye = camera.GetStereoActiveEye();
    const bool oneEye = eye == 0 || eye == 1;
    frame.previousViewProjection[0] = frame.previousViewProjection[1] =
        oneEye ? camera.GetPreviousStereoViewProjectionMatrix(eye == 1 ? CameraEye::kRight : CameraEye::kLeft)
               : camera.GetPreviousViewProjectionMatrix();
    // Drawing an eye, the camera's view and projection are that eye's (the stereo render sets them).
    frame.nonJitteredViewProjection[0] = frame.nonJitteredViewProjection[1] =
        ComputeNonJitteredViewProjection(camera, kMotionVectorMonoEye);
    const RenderTexture* target = camera.GetCurrentTargetTexture();
    frame.hasTargetTexture = target != nullptr;
    frame.targetAntiAliasing = target != nullptr ? std::max(target->GetDescriptor().antiAliasing, 1) : 1;
    const BuildSettings* build = GetBuildSettingsPtr();
    frame.enableDynamicBatching = build == nullptr || build->enableDynamicBatching;
    const JobQueue* jobs = GetJobQueue();
    frame.workerCount = jobs != nullptr ? std::max(jobs->GetWorkerCount(), 1) : 1;
    return frame;
}

bool CameraRenderMotionVectors(Camera& camera, RenderLoopContext& context, GlobalShaderPassState& passState)
{
    const uint32_t both = kMotionVectorDepthBit | kMotionVectorMotionBit;
    if ((camera.GetDepthTextureMode() & both) != both || !IsGfxDeviceCreated() || !SupportsMotionVectors())
        return false;
    SharedMaterialData* material = GetBuiltinMotionVectorMaterial();
    if (material == nullptr)
        return false;
    GfxDevice& device = GetGfxDevice();
    CameraMotionVectorHost host(camera, device);
    return RenderMotionVectors(context, GatherCameraMotionVectorFrame(camera), material, passState, host,
                               device);
}
