/*
 * Draws the reflections into a temporary colour texture over the target's depth and stencil, then
 * blends that texture into the light buffer when there is one to composite into.
 * RenderDeferredReflections is the entry: it takes the texture, gathers the enabled probes and
 * runs the probe pass, which drives ReflectionsDrawer through its host interface for blend
 * factors, default lighting and draws. Probe pointers and their plain infos are parallel arrays,
 * so a draw's index leads back to the probe's cube map. Draws replace the device's matrices and
 * stencil state, so both are put back between the stages.
 */
#include "Runtime/Camera/Component/CameraDeferredReflections.h"

#include <limits>
#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraDeferredCommon.h"
#include "Runtime/Camera/Component/CameraRenderLoop.h"
#include "Runtime/Camera/Component/ReflectionProbe.h"
#include "Runtime/Camera/Component/ReflectionProbeManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/DeferredLights.h"
#include "Runtime/Camera/RenderLoops/DeferredReflections.h"
#include "Runtime/Camera/RenderLoops/PerDrawTrackers.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshSubMeshDraw.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureDecodeValues.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Transform/Transform.h"

namespace CameraDeferred
{
namespace
{
constexpr const char* kReflectionsTextureName = "Deferred Reflections";
constexpr const char* kCubeMeshName = "Cube.fbx";
constexpr int kProbePass = 0;
constexpr int kCompositePass = 1;

// Process-wide: filled on first use, never released.
PPtr<Material> g_ReflectionsMaterial;
// An instance ID and not a pointer, so that CubeMesh can notice when the mesh is gone; 0 means not
// looked up yet.
int32_t g_CubeMesh = 0;

// The settings are read on every call, so a material cached earlier is not returned once the
// shader's mode is neither built-in nor custom. Null means that the pass cannot run.
Material* ReflectionsMaterial()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    const BuiltinShaderSettings& setting =
        settings->GetBuiltinShaderSetting(BuiltinShaderType::kDeferredReflections);
    if (setting.m_Mode != kBuiltinShaderModeBuiltin && setting.m_Mode != kBuiltinShaderModeCustom)
        return nullptr;
    EnsureBuiltinShaderMaterial(setting, g_ReflectionsMaterial, 1);
    return g_ReflectionsMaterial;
}

Mesh* CubeMesh()
{
    // The lookup by name runs again when the ID is unset or no longer resolves to a mesh. The
    // result can still be null, and DrawProbe then draws a quad.
    if (g_CubeMesh == 0 || PPtr<Mesh>::FromInstanceID(g_CubeMesh).Get() == nullptr)
        g_CubeMesh = GetBuiltinResourceManager().GetBuiltinResourceInstanceID(Mesh::GetClassRuntimeType(),
                                                                              kCubeMeshName);
    return PPtr<Mesh>::FromInstanceID(g_CubeMesh).Get();
}

// A null texture is decoded as usage mode 0, so a probe without a cube map still gets defined
// values.
Vector4f DecodeValues(const Texture* texture, float intensity, bool linear)
{
    const TextureDecodeValues v = GetTextureDecodeValuesScaled(
        texture != nullptr ? texture->GetUsageMode() : 0, linear, linear, intensity);
    return Vector4f(v.x, v.y, v.z, v.w);
}

// What one probe draw binds: its cube map and its box values as the built-in reflection values of
// the first probe slot.
void BindProbe(GfxDevice& device, const Texture* texture, const Vector4f& decode,
               const DeferredProbeValues& values)
{
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    // The first slot's four vectors are written as one run: decode values, box maximum, box
    // minimum, position. Of the second slot only the vector at offset 3 is written; the rest of it
    // keeps what it had.
    builtins.vectors[kPerDrawSpecCube0HDR + 0] = decode;
    builtins.vectors[kPerDrawSpecCube0HDR + 1] = values.boxMax;
    builtins.vectors[kPerDrawSpecCube0HDR + 2] = values.boxMin;
    builtins.vectors[kPerDrawSpecCube0HDR + 3] = values.probePosition;
    builtins.vectors[kPerDrawSpecCube1HDR + 3] = values.probe1Position;
    const TextureID id = texture != nullptr ? texture->GetTextureID() : kNoTextureID;
    // A null texture binds kNoTextureID rather than skipping the slot, so the cube map of the
    // previous draw does not stay bound.
    SetBuiltinTextureSlot(builtins.textures[kPerDrawSpecCube0], id, kTexDimCube, 0, 0,
                          BuiltinParamID(BuiltinParamTable::Texture, kPerDrawSpecCube0));
    // The values went straight into the arrays, so the change has to be flagged here.
    builtins.dirty = 1;
}

// Lives for one reflection pass. It keeps references to the camera, the probe list and the
// caller's matrices, so it must not outlive the call that made it. The keyword set is its own
// copy, and changing it leaves the global one alone.
class ReflectionsDrawer final : public DeferredReflectionsHost
{
public:
    ReflectionsDrawer(Camera& camera, GfxDevice& device, Material& material,
                      const std::vector<ReflectionProbe*>& probes, const Matrix4x4f& projection,
                      const Matrix4x4f& view, const Vector4f* ambientSH)
        : m_Camera(camera), m_Device(device), m_Material(material), m_Probes(probes),
          m_Projection(projection), m_View(view), m_AmbientSH(ambientSH),
          m_Keywords(GetGlobalShaderKeywords())
    {
        ReflectionProbes* manager = ReflectionProbes::Get();
        m_Default = manager != nullptr ? manager->GetDefaultTexture() : nullptr;
        m_DefaultIntensity = manager != nullptr ? manager->GetDefaultIntensity() : 1.0f;
        m_Linear = device.UsesLinearColorSpace();
        // Used for placing the screen quad; the projection put back on the device after each draw
        // is the caller's m_Projection instead.
        m_CameraProjection = camera.GetProjectionMatrix();
    }

    void FireCameraEvent(int32_t event) override { CameraFireEvent(m_Camera, event); }
    bool HasDefaultReflection() override { return m_Default != nullptr; }
    void SetBlend(const DeferredBlendFactors& blend) override
    {
        // The factors are material properties, so they have to be set before DrawProbe applies the
        // material's probe pass.
        MaterialSetFloatProperty(m_Material, Property("_SrcBlend"), blend.src);
        MaterialSetFloatProperty(m_Material, Property("_DstBlend"), blend.dst);
    }
    void BindDefaultLighting(bool hasDefaultReflection) override;
    void DrawProbe(const DeferredProbeDraw& draw) override;

private:
    int32_t Apply(Material& material, int pass)
    {
        // Each apply gets a fresh copy, so m_Keywords stays as BindDefaultLighting left it.
        // Callers take a negative result as a pass that cannot be drawn, and otherwise use it as
        // the mesh channels.
        ShaderKeywordSet keywords = m_Keywords;
        return ApplyPass(m_Device, material, pass, keywords);
    }
    void DrawQuad()
    {
        const float rect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        DrawScreenQuad(m_Device, m_CameraProjection, rect, kQuadNearFactor * m_Camera.GetNear());
    }
    void DrawCube(Mesh& mesh, const Matrix4x4f& world, int32_t channels)
    {
        // The box's matrix is only for this mesh; the previous one comes back so that later draws
        // are not placed by the probe's box.
        const Matrix4x4f saved = m_Device.GetWorldMatrix();
        m_Device.SetWorldMatrix(world);
        for (uint32_t i = 0, count = MeshGetSubMeshCount(mesh); i < count; ++i)
            DrawMeshSubMesh(m_Device, mesh, int32_t(i), uint32_t(channels), false);
        m_Device.SetWorldMatrix(saved);
    }

    Camera& m_Camera;
    GfxDevice& m_Device;
    Material& m_Material;
    const std::vector<ReflectionProbe*>& m_Probes;
    // The camera's matrices, which every draw leaves on the device.
    const Matrix4x4f& m_Projection;
    const Matrix4x4f& m_View;
    Texture* m_Default = nullptr;
    float m_DefaultIntensity = 1.0f;
    bool m_Linear = false;
    Matrix4x4f m_CameraProjection;
    const Vector4f* m_AmbientSH = nullptr;
    // The global keywords with the pass's own ("LIGHTPROBE_SH" once the default lighting is bound).
    ShaderKeywordSet m_Keywords;
};

void ReflectionsDrawer::BindDefaultLighting(bool hasDefaultReflection)
{
    // With a default reflection nothing is bound here: DrawProbe binds it when it gets a negative
    // probe index.
    if (!hasDefaultReflection)
    {
        // The black cube with the default reflection's unbounded box, for draws that read the slot.
        const Texture* black = GetBlackCubeTexture();
        DeferredProbeValues values;
        const float inf = std::numeric_limits<float>::infinity();
        values.boxMax = Vector4f(inf, inf, inf, 1.0f);
        values.boxMin = Vector4f(-inf, -inf, -inf, 1.0f);
        values.probePosition = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        values.probe1Position = Vector4f(0.0f, 0.0f, 0.0f, 1.0f);
        BindProbe(m_Device, black, DecodeValues(black, 1.0f, m_Linear), values);
    }
    Vector4f sh[kSHPackedVectorCount];
    for (size_t i = 0; i < kSHPackedVectorCount; ++i)
        sh[i] = m_AmbientSH != nullptr ? m_AmbientSH[i] : Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    // This changes m_Keywords, which every later Apply copies, so it has to run before the draws
    // that need the ambient values.
    SetSHInstanced(m_Device.GetBuiltinParamValues(), m_Keywords, sh, true);
}

// Binds the probe's values, marks its volume in the stencil if asked, draws the colour pass and
// puts the matrices back. With three probes, index 2 picks the last one, -1 means the default
// reflection, and 3 finds no probe, so no texture is bound and the intensity is 1.
void ReflectionsDrawer::DrawProbe(const DeferredProbeDraw& draw)
{
    const ReflectionProbe* probe =
        draw.probe >= 0 && size_t(draw.probe) < m_Probes.size() ? m_Probes[size_t(draw.probe)] : nullptr;
    if (draw.probe < 0)
        BindProbe(m_Device, m_Default, DecodeValues(m_Default, m_DefaultIntensity, m_Linear), draw.values);
    else
    {
        const Texture* texture = probe != nullptr ? probe->GetProbeTexturePtr() : nullptr;
        BindProbe(m_Device, texture,
                  DecodeValues(texture, probe != nullptr ? probe->m_IntensityMultiplier : 1.0f, m_Linear),
                  draw.values);
    }
    GetGlobalShaderProperties().SetFloat(Property("_LightAsQuad"), draw.lightAsQuad);

    Mesh* cube = draw.test.asQuad ? nullptr : CubeMesh();
    // A missing cube mesh takes the quad path even when the test asked for a volume. This replaces
    // the matrices on the device, which is why they are set again at the end.
    if (draw.test.asQuad || cube == nullptr)
        LoadFullScreenOrthoMatrix(0.0f, m_Camera.GetFar(), m_Device);
    if (draw.test.twoPass && cube != nullptr)
    {
        if (Material* stencil = MaterialGetStencilWrite())
        {
            // The stencil material draws the box first, so that the colour pass can be limited to
            // the marked pixels. Colour writes must be restored before that pass, or it would
            // leave no reflection.
            const int32_t channels = Apply(*stencil, 0);
            if (channels >= 0)
            {
                SetupLightStencilPrepass(m_Device, draw.prepass);
                DrawCube(*cube, draw.values.world, channels);
                RestoreColorWrites(m_Device);
            }
        }
    }
    // Applied after the prepass, since the stencil material would otherwise still be the current
    // one. The states below follow the apply because a pass brings its own states with it.
    const int32_t channels = Apply(m_Material, kProbePass);
    if (channels >= 0)
    {
        GfxDepthState depth;
        depth.depthWrite = false;
        // With the eye inside the box its front faces can be clipped or behind the eye, so the
        // back faces are drawn instead. The Greater test keeps the pixels whose surface lies in
        // front of the back face.
        depth.depthFunc = draw.fromInside ? kDeferredCompareGreater : kDeferredCompareAlways;
        if (draw.fromInside)
        {
            GfxRasterState raster;
            raster.cullMode = kDeferredCullFront;
            m_Device.SetRasterState(m_Device.CreateRasterState(raster));
        }
        // A volume seen from outside skips this and keeps the depth state of the applied pass.
        if (draw.fromInside || draw.test.asQuad || cube == nullptr)
            m_Device.SetDepthState(m_Device.CreateDepthState(depth));
        m_Device.SetStencilState(m_Device.CreateStencilState(draw.stencil), draw.stencilRef);
        if (draw.test.asQuad || cube == nullptr)
        {
            // An inverted projection flips the winding, and the quad could be culled as a back
            // face. The -1 afterwards ends the override for the draws that follow.
            const bool forceCullOff = m_Device.GetInvertProjectionMatrix();
            if (forceCullOff)
                m_Device.SetForceCullMode(kDeferredCullOff);
            DrawQuad();
            if (forceCullOff)
                m_Device.SetForceCullMode(-1);
        }
        else
            DrawCube(*cube, draw.values.world, channels);
    }
    // Done even when the pass could not be applied, because the orthographic matrices may already
    // have been loaded.
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
}

void CompositeDeferredReflections(GfxDevice& device, Material& material, RenderTexture& reflections,
                                  RenderTexture& lightBuffer, RenderTexture& target, bool hdr,
                                  const Matrix4x4f& projection, const Matrix4x4f& view)
{
    // HDR adds the reflections to the light (One, One). LDR multiplies (DstColor, Zero), because a
    // product of exp2(-light) values adds the lights: light 1 is stored as 0.5, reflection 2 as
    // 0.25, and their product 0.125 is exp2(-3).
    MaterialSetFloatProperty(material, Property("_SrcBlend"), hdr ? 1.0f : 2.0f);
    MaterialSetFloatProperty(material, Property("_DstBlend"), hdr ? 1.0f : 0.0f);
    ShaderPropertySheet& globals = GetGlobalShaderProperties();
    globals.SetTextureObject(Property("_CameraReflectionsTexture"), &reflections);
    // The last probe draw may have left another value here, and the composite is drawn as a quad.
    globals.SetFloat(Property("_LightAsQuad"), 1.0f);
    RenderTexture* buffer = &lightBuffer;
    // Binding the light buffer also takes the reflections texture off the output, so that the
    // composite can sample it.
    BindColors(device, &buffer, 1, target, 0);
    device.SetViewport(RectInt{0, 0, lightBuffer.GetDataWidth(), lightBuffer.GetDataHeight()});
    // The composite reads the reflections at the quad's texture coordinates.
    ShaderKeywordSet keywords = GetGlobalShaderKeywords();
    // Enabled on the local copy only, so the global keywords do not change.
    if (hdr)
        ShaderKeywordSetEnable(keywords, kHDROnKeyword);
    if (ApplyPass(device, material, kCompositePass, keywords) >= 0)
        DrawFullTargetQuad(device, projection, view);
}
} // namespace

bool HasDeferredReflectionsMaterial()
{
    // Asking also creates and caches the material on first use.
    return ReflectionsMaterial() != nullptr;
}

RenderTexture* RenderDeferredReflections(Camera& camera, GfxDevice& device, RenderTexture& target,
                                         RenderTexture* lightBuffer, bool hdr, const Matrix4x4f& projection,
                                         const Matrix4x4f& view, const Vector4f* ambientSH)
{
    Material* material = ReflectionsMaterial();
    if (material == nullptr)
        return nullptr;
    // It has no depth of its own and takes the target's size, because it is bound together with
    // the target's depth and stencil.
    RenderTexture* reflections =
        TakeTemporary(target.GetDataWidth(), target.GetDataHeight(),
                      hdr ? kRTFormatDefaultHDR : kRTFormatARGB32, kDepthFormatNone, kReflectionsTextureName);
    if (reflections == nullptr)
        return nullptr;
    BindColors(device, &reflections, 1, target, 0);
    device.SetViewport(RectInt{0, 0, reflections->GetDataWidth(), reflections->GetDataHeight()});
    // Only colour is cleared. The depth and stencil belong to the target and must survive, since
    // the probe volumes are tested against them.
    device.Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    device.SetUserBackfaceMode(false);
    device.SetStencilState(device.CreateStencilState(DeferredStencilOffState()), 0);

    // The enabled probes as the pass reads them: a copy, sorted by the pass itself.
    std::vector<ReflectionProbe*> probes;
    std::vector<DeferredProbeInfo> infos;
    if (ReflectionProbes* manager = ReflectionProbes::Get())
        for (ReflectionProbe* probe : manager->GetEnabledProbes())
        {
            // A null probe is left out of both arrays, so their indices keep matching: an enabled
            // list of A, null, B gives two entries, with B at index 1 in each.
            if (probe == nullptr)
                continue;
            DeferredProbeInfo info;
            info.importance = probe->m_Importance;
            info.boxSize = probe->m_BoxSize;
            info.boxOffset = probe->m_BoxOffset;
            info.blendDistance = probe->m_BlendDistance;
            info.boxProjection = probe->m_BoxProjection;
            Transform* transform = probe->GetTransformPtr();
            info.position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
            probes.push_back(probe);
            infos.push_back(info);
        }
    DeferredReflectionsCamera eye;
    eye.position = camera.GetPosition();
    eye.viewDirection = DeferredViewDirection(camera.GetCameraToWorldMatrix());
    eye.nearPlane = camera.GetNear();
    eye.farPlane = camera.GetFar();
    ReflectionsDrawer drawer(camera, device, *material, probes, projection, view, ambientSH);
    // This runs with a count of 0 as well, so the default reflection does not depend on there
    // being any probes.
    RenderDeferredReflectionProbes(infos.data(), infos.size(), eye, drawer);
    // The last probe's stencil test is still set; left on, it would cut pixels out of the
    // composite's full-target quad.
    device.SetStencilState(device.CreateStencilState(DeferredStencilOffState()), 0);

    if (lightBuffer != nullptr && DeferredReflectionsComposite(true, MaterialGetPassCount(*material)))
        CompositeDeferredReflections(device, *material, *reflections, *lightBuffer, target, hdr, projection,
                                     view);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    return reflections;
}
} // namespace CameraDeferred
