/*
 * Gives deferred rendering its device-level steps: pooled textures, pass application, screen
 * quads, depth and normals copies, and lights added to a light buffer. A light enters through
 * DrawLight, which settles keywords, globals and shadows, binds the buffer over the camera
 * target's depth and stencil, and hands over to ExecuteDeferredLightDraw. That function is given
 * the drawer itself, whose ApplyStencilPass, ApplyLightPass and DrawLightVolume share the channel
 * mask in m_Channels. The drawer must be constructed while the device holds the camera's viewport
 * and matrices, because those captured values are what it restores after a light.
 */
#include "Runtime/Camera/Component/CameraDeferredCommon.h"

#include <algorithm>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CulledLights.h"
#include "Runtime/Camera/LightProbeData.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/ShadowMaps/ShadowMaps.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshSubMeshDraw.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"

namespace CameraDeferred
{
namespace
{
// Process-wide: filled on first use, never released.
int32_t g_VolumeMeshes[4] = {0, 0, 0, 0};
// Tested for null at every use, so a material that no longer resolves is made again.
PPtr<Material> g_CombineMaterial;

// Resolves the cached material first and creates one from the built-in shader only when that
// fails. A missing shader leaves the cache empty, so the next call searches again; callers must
// accept null.
Material* CombineDepthNormalsMaterial()
{
    if (Material* material = g_CombineMaterial)
        return material;
    Shader* shader =
        ScriptMapperFindShader(GetScriptMapper(), core::string("Hidden/Internal-CombineDepthNormals"));
    if (shader == nullptr)
        return nullptr;
    g_CombineMaterial = PPtr<Material>(MaterialCreateWithShader(shader, kMaterialInternalHideFlags));
    return g_CombineMaterial;
}

// Looks each volume mesh up among the built-in resources while its cached ID does not resolve.
void LoadLightVolumeMeshes()
{
    for (DeferredLightVolume volume :
         {DeferredLightVolume::Icosahedron, DeferredLightVolume::Icosphere, DeferredLightVolume::Pyramid})
    {
        // The enum value is the index into the four slots. The screen quad has no mesh and is not
        // in the list, so nothing here writes an ID for it.
        int32_t& id = g_VolumeMeshes[int(volume)];
        // Zero means never looked up. A non-zero ID is tried as well, since the mesh behind it may
        // be gone; in that case the lookup below replaces the ID.
        if (id != 0 && PPtr<Mesh>::FromInstanceID(id).Get() != nullptr)
            continue;
        id = GetBuiltinResourceManager().GetBuiltinResourceInstanceID(Mesh::GetClassRuntimeType(),
                                                                      DeferredLightVolumeMeshName(volume));
    }
}

// Only resolves the cached ID and loads nothing: LoadLightVolumeMeshes has to run first, which
// HasVolumeMesh sees to. Null stands for a screen quad and for a mesh that does not resolve, and
// DrawLightVolume answers both with a quad.
Mesh* VolumeMesh(DeferredLightVolume volume)
{
    if (volume == DeferredLightVolume::ScreenQuad)
        return nullptr;
    return PPtr<Mesh>::FromInstanceID(g_VolumeMeshes[int(volume)]).Get();
}

void SetKeyword(ShaderKeywordSet& keywords, int index, bool on)
{
    if (on)
        ShaderKeywordSetEnable(keywords, index);
    else
        ShaderKeywordSetDisable(keywords, index);
}

// "_LightTexture0" of a light's draw: a spot light's is the render settings' default spot cookie
// (the other types take none, as their keywords say); the texture set, or null.
Texture* SetLightCookieTexture(LightType type, Material& material)
{
    Texture* cookie = nullptr;
    if (type == LightType::kSpot)
        if (const RenderSettings* settings = GetRenderSettingsPtr())
            cookie = settings->GetDefaultSpotCookie();
    // Without a cookie the material property is left as it was, not cleared.
    if (cookie != nullptr)
        MaterialSetTextureProperty(material, Property("_LightTexture0"), cookie);
    return cookie;
}

// The light-type keywords of a deferred light (cookies are not read by the G-buffer lights here:
// point and directional lights take their plain keyword).
void SetLightKeywords(ShaderKeywordSet& keywords, LightType type)
{
    // Drops the light-type bits that came with the global keywords, so that two light types are
    // never on together. The other bits of the word stay as they are.
    keywords.words[0] &= ~kForwardLightTypeKeywordMask;
    switch (type)
    {
        case LightType::kSpot:
            SetKeyword(keywords, kKeywordSpot, true);
            break;
        case LightType::kDirectional:
            SetKeyword(keywords, kKeywordDirectional, true);
            break;
        case LightType::kPoint:
            SetKeyword(keywords, kKeywordPoint, true);
            break;
        // Other light types go on with no light-type keyword at all, since the mask above has
        // already cleared them.
        default:
            break;
    }
}

} // namespace

// Corners and rays are computed from the same rectangle and paired by index, so the shader gets an
// interpolated camera-space ray for every pixel. The distance z goes into the rays alone; the
// vertices lie at depth 0 of the orthographic projection.
void DrawScreenQuad(GfxDevice& device, const Matrix4x4f& cameraProjection, const float rect[4], float z)
{
    float corners[4][2];
    DeferredScreenQuadCorners(rect, corners);
    Vector3f rays[4];
    DeferredScreenQuadRays(cameraProjection, rect, z, rays);
    device.ImmediateBegin(GfxPrimitiveType::Quads, kQuadChannels);
    for (int corner = 0; corner < 4; ++corner)
    {
        // The ray is set before the position because the vertex call completes the vertex with the
        // current texture coordinate.
        device.ImmediateTexCoord(0, rays[corner].x, rays[corner].y, rays[corner].z);
        device.ImmediateVertex(corners[corner][0], corners[corner][1], 0.0f);
    }
    device.ImmediateEnd();
}

int32_t Property(const char* name)
{
    return FastPropertyNameFromString(name);
}

// Applies a pass of the material's active sub-shader with the keywords; the vertex inputs the pass
// reads, -1 when it could not be set up.
int32_t ApplyPass(GfxDevice& device, Material& material, int pass, ShaderKeywordSet& keywords)
{
    // The index is checked here against the material's pass count and below against the active
    // sub-shader's own list, so a bad index gives -1 and not a read past the end.
    if (pass < 0 || pass >= MaterialGetPassCount(material))
        return -1;
    Shader* shader = MaterialGetShaderOrError(material);
    ShaderScript::IntShader* form = shader != nullptr ? shader->GetCompiledForm() : nullptr;
    // The active index is signed: a negative value has to be caught before the cast to size_t,
    // which would turn it into a huge number.
    if (form == nullptr || form->activeSubShader < 0 ||
        size_t(form->activeSubShader) >= form->subShaders.size())
        return -1;
    ShaderScript::SubShader* subShader = form->subShaders[size_t(form->activeSubShader)];
    if (subShader == nullptr || size_t(pass) >= subShader->passes.size() ||
        subShader->passes[size_t(pass)] == nullptr)
        return -1;
    return MaterialApplyPass(device, material, *subShader->passes[size_t(pass)], keywords, shader, pass);
}

RenderTexture* TakeTemporary(int width, int height, int colorFormat, int depthFormat, const char* name)
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    // A zero or negative size is refused before the pool is asked.
    if (pool == nullptr || width <= 0 || height <= 0)
        return nullptr;
    RenderTextureDescriptor desc;
    desc.width = width;
    desc.height = height;
    desc.colorFormat = colorFormat;
    desc.depthFormat = depthFormat;
    desc.flags = 0;
    RenderTexture* texture = pool->GetTemporary(desc);
    if (texture == nullptr)
        return nullptr;
    // Name and filter are set on every take, so neither depends on what an earlier user of the
    // pooled texture left there.
    texture->SetName(name);
    TextureSetFilterMode(*texture, kTexFilterPoint);
    // A texture that cannot be created goes back to the pool at once, because the caller gets null
    // and could not return it.
    if (!texture->Create())
    {
        pool->ReleaseTemporary(texture);
        return nullptr;
    }
    return texture;
}

// The caller's pointer is nulled even when it was not released because there is no pool. A second
// call with the same variable therefore does nothing.
void GiveBack(RenderTexture*& texture)
{
    if (texture != nullptr)
        if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
            pool->ReleaseTemporary(texture);
    texture = nullptr;
}

// The frame's fade vector from the camera's shadow-culling data: (1 - strength 1, distance terms).
Vector4f FrameFade(const RenderLoopContext& context)
{
    // Without culling data there are no distances to fade over, so the vector is all zero.
    if (!context.hasShadowCullingData)
        return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    Vector4f center;
    float distance = 0.0f;
    float radius = 0.0f;
    GetShadowFadeParams(context.shadowCullingData, center, distance, radius);
    return ComputeLightShadowData(context.shadowCullingData.camera.cameraFar, 1.0f, distance, radius);
}

// The caller owns the result, which AdoptLoopTextures later passes to the camera or back to the
// pool.
RenderTexture* CreateDeferredDepthTexture(GfxDevice& device, RenderTexture& target)
{
    RenderSurfaceBase* depth = target.GetDepthSurface();
    if (depth == nullptr)
        return nullptr;
    RenderTexture* copy = TakeTemporary(target.GetDataWidth(), target.GetDataHeight(), kRTFormatDepth,
                                        kDepthFormat24, "Deferred Depth");
    if (copy == nullptr)
        return nullptr;
    // The source is whatever is bound at this moment: the target parameter gives only the size and
    // the check for a depth surface. A caller that has bound something with another depth would
    // copy that one.
    device.ResolveDepthIntoTexture(device.GetActiveRenderColorSurface(0), copy->GetDepthSurface());
    return copy;
}

// Moves ownership out of the loop. The depth copy ends either with the camera or in the pool, so
// the caller must not release it again or use it on its own account. The parameter is a plain
// pointer, so nulling it here does not reach the caller's variable.
void AdoptLoopTextures(Camera& camera, const DeferredLoopOutput& output, RenderTexture* depthCopy)
{
    if (output.depthTexture != nullptr && output.depthTexture == depthCopy)
    {
        // The camera's earlier texture is released before it is replaced, but not when it is the
        // very texture being adopted, which would put a texture in the pool that is still in use.
        if (RenderTexture* previous = camera.GetDepthTexture();
            previous != nullptr && previous != output.depthTexture)
            if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
                pool->ReleaseTemporary(previous);
        camera.SetDepthTexture(output.depthTexture);
    }
    else if (depthCopy != nullptr)
        GiveBack(depthCopy);
    if (output.depthNormalsTexture != nullptr)
    {
        if (RenderTexture* previous = camera.GetDepthNormalsTexture(); previous != nullptr)
            if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
                pool->ReleaseTemporary(previous);
        camera.SetDepthNormalsTexture(output.depthNormalsTexture);
    }
}

// A camera that draws to the screen has no target texture and answers false.
bool CameraHasOwnTargetWithDepth(const Camera& camera)
{
    const RenderTexture* target = camera.GetCurrentTargetTexture();
    return target != nullptr && target->GetColorSurface() != nullptr && target->GetDepthSurface() != nullptr;
}

const CulledLights* SyncSceneLighting(SharedRendererScene* scene, ObjectLightingContext& lighting)
{
    // The fences come before anything that reads the per-object lists, since the jobs behind them
    // may still be writing. The returned pointer leads into the scene, so it is valid no longer
    // than the scene is.
    if (scene != nullptr)
    {
        SyncFence(scene->m_PerObjectLightFence);
        SyncFence(scene->m_PerObjectProbeFence);
    }
    // Also runs without a scene, with null lightmap settings, so that the lighting structure is
    // filled in either case.
    BuildObjectLightingContext(
        lighting, MakeObjectLightingSources(scene != nullptr ? scene->m_LightmapSettings : nullptr,
                                            GetRenderSettingsPtr(), GetCurrentLightProbes()));
    return scene != nullptr ? &scene->m_CulledLights : nullptr;
}

// The first texture gives the viewport its size, so count must be at least 1 and the first count
// entries must not be null. The textures should match the depth owner in size, since they share
// its depth and stencil.
void BindColors(GfxDevice& device, RenderTexture* const* textures, int count, RenderTexture& depthOwner,
                uint32_t flags)
{
    // Zeroed, so that slots past count reach the device as null.
    RenderSurfaceBase* colors[kDeferredGBufferMaxTargets] = {};
    for (int i = 0; i < count && i < kDeferredGBufferMaxTargets; ++i)
        colors[i] = textures[i]->GetColorSurface();
    RenderTextureSetRenderTargets(count, colors, depthOwner.GetDepthSurface(), textures[0], 0, -1, 0,
                                  flags | kRTRequestNoViewport);
    device.SetViewport(RectInt{0, 0, textures[0]->GetDataWidth(), textures[0]->GetDataHeight()});
}

// The caller has applied its pass already. View and projection are restored from the arguments,
// not read back from the device, so the caller must pass the matrices that later draws need.
void DrawFullTargetQuad(GfxDevice& device, const Matrix4x4f& projection, const Matrix4x4f& view)
{
    // Saved before the orthographic load, because the world matrix is not among the arguments and
    // has to be read while it is still the caller's.
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    LoadFullScreenOrthoMatrix(0.0f, 1.0f, device);
    const float full[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    float corners[4][2];
    DeferredScreenQuadCorners(full, corners);
    device.ImmediateBegin(GfxPrimitiveType::Quads, kQuadChannels);
    for (int corner = 0; corner < 4; ++corner)
    {
        // The rectangle (0, 0, 1, 1) makes the corners the unit square, so a position can serve
        // directly as its texture coordinate.
        device.ImmediateTexCoord(0, corners[corner][0], corners[corner][1], 0.0f);
        device.ImmediateVertex(corners[corner][0], corners[corner][1], 0.0f);
    }
    device.ImmediateEnd();
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(savedWorld);
}

// The returned temporary belongs to the caller, which passes it to the camera through
// AdoptLoopTextures. The checks come before TakeTemporary, so an early return has no texture to
// give back.
RenderTexture* CombineDepthNormals(GfxDevice& device, RenderTexture& target, RenderTexture* depthCopy,
                                   RenderTexture* normals, const Matrix4x4f& projection,
                                   const Matrix4x4f& view)
{
    Material* material = CombineDepthNormalsMaterial();
    if (material == nullptr || depthCopy == nullptr || normals == nullptr)
        return nullptr;
    RenderTexture* texture = TakeTemporary(target.GetDataWidth(), target.GetDataHeight(), kRTFormatARGB32,
                                           kDepthFormatNone, "Camera DepthNormals");
    if (texture == nullptr)
        return nullptr;
    RenderTextureSetActive(texture);
    device.SetViewport(RectInt{0, 0, texture->GetDataWidth(), texture->GetDataHeight()});
    device.Clear(kGfxClearColor, ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f), 1.0f, 0);
    MaterialSetTextureProperty(*material, Property("_CameraDepthTexture"), depthCopy);
    MaterialSetTextureProperty(*material, Property("_CameraGBufferTexture2"), normals);
    // A local copy, as ApplyPass takes the set by non-const reference and the global keywords
    // should not change with it.
    ShaderKeywordSet keywords = GetGlobalShaderKeywords();
    // If the pass cannot be applied, the texture keeps its clear colour and is still published and
    // returned, so readers find a uniform image and not an unset texture.
    if (ApplyPass(device, *material, 0, keywords) >= 0)
        DrawFullTargetQuad(device, projection, view);
    ShaderPropertySheet& globals = GetGlobalShaderProperties();
    globals.SetTextureObject(Property("_CameraDepthNormalsTexture"), texture);
    globals.SetTextureObject(Property("_LastCameraDepthNormalsTexture"), texture);
    return texture;
}

// Records the device's state as it stands, and DrawLight puts that state back after shadows and
// after the light. Two projections are kept: the device's for restoring, and the camera's own for
// the screen-quad rays.
LightBufferDrawer::LightBufferDrawer(Camera& camera, CameraCullResults& results, RenderLoopContext& context)
    : m_Camera(camera), m_Context(context), m_Device(GetGfxDevice())
{
    m_Viewport = m_Device.GetViewport();
    m_View = m_Device.GetViewMatrix();
    m_Projection = m_Device.GetProjectionMatrix();
    m_CameraProjection = camera.GetProjectionMatrix();
    m_HasShadows = FillCameraShadowMapHook(camera, results, context, m_Hook, m_ScreenSpaceCamera);
    m_Quality = ReadForwardLoopQuality();
}

// Loads the meshes on the first question to this drawer and then answers from the cache. It must
// be asked before a volume is drawn, because DrawLightVolume resolves meshes without loading them.
bool LightBufferDrawer::HasVolumeMesh(DeferredLightVolume volume)
{
    if (!m_MeshesLoaded)
    {
        LoadLightVolumeMeshes();
        m_MeshesLoaded = true;
    }
    return VolumeMesh(volume) != nullptr;
}

// Uses the plain global keywords, not those of the light. A missing material or failed pass leaves
// -1 in m_Channels, which makes the following DrawLightVolume draw nothing.
void LightBufferDrawer::ApplyStencilPass()
{
    Material* stencil = MaterialGetStencilWrite();
    ShaderKeywordSet keywords = GetGlobalShaderKeywords();
    m_Channels = stencil != nullptr ? ApplyPass(m_Device, *stencil, 0, keywords) : -1;
}

// Reads the material, pass and keywords that DrawLight stored, so it is meant to run inside a
// DrawLight call.
void LightBufferDrawer::ApplyLightPass(const DeferredLightDraw& draw)
{
    if (m_Material == nullptr)
    {
        m_Channels = -1;
        return;
    }
    // The blend factors are material properties, so they have to be set before the pass is applied
    // to take effect in this draw.
    MaterialSetFloatProperty(*m_Material, Property("_SrcBlend"), draw.blend.src);
    MaterialSetFloatProperty(*m_Material, Property("_DstBlend"), draw.blend.dst);
    m_Channels = ApplyPass(m_Device, *m_Material, m_Pass, m_LightKeywords);
}

// Draws with whichever pass was applied last, stencil or light, and therefore depends on
// m_Channels from that step.
void LightBufferDrawer::DrawLightVolume(const DeferredLightDraw& draw)
{
    if (m_Channels < 0)
        return;
    Mesh* mesh = VolumeMesh(draw.volume);
    if (draw.plan.asQuad || mesh == nullptr)
    {
        const Rectf& r = draw.light->screenRects[0];
        const float rect[4] = {r.x, r.y, r.width, r.height};
        // The rays end just behind the near plane: with a near distance of 0.3, z is 1.001 * 0.3 =
        // 0.3003.
        DrawScreenQuad(m_Device, m_CameraProjection, rect, kQuadNearFactor * m_Camera.GetNear());
        return;
    }
    const Matrix4x4f saved = m_Device.GetWorldMatrix();
    m_Device.SetWorldMatrix(draw.volumeMatrix);
    // The channel mask limits the vertex inputs to those the applied pass reads.
    for (uint32_t i = 0, count = MeshGetSubMeshCount(*mesh); i < count; ++i)
        DrawMeshSubMesh(m_Device, *mesh, int32_t(i), uint32_t(m_Channels), false);
    m_Device.SetWorldMatrix(saved);
}

// Looks for a finished map in the cache first and renders one only when there is none. False means
// the light is drawn unshadowed. The record says what has to be released afterwards, so it goes to
// ReleaseShadow in the end.
bool LightBufferDrawer::RenderLightShadow(const DeferredLightDraw& draw, ShadowedLightEntry& record)
{
    // Set before the lookup, which learns from the record which light is meant.
    record.light = draw.light;
    if (CameraFindCachedShadowMap(nullptr, m_Context, record))
        return true;
    if (!m_HasShadows)
        return false;
    // Every deferred object within the shadow distance receives.
    const Vector3f center = m_Camera.GetPosition();
    // A negative distance becomes 0, so the box shrinks to the camera's position and its minimum
    // cannot exceed its maximum. With the camera at (10, 0, 0) and a distance of 50, the box runs
    // from (-40, -50, -50) to (60, 50, 50).
    const float reach = std::max(m_Quality.shadowDistance, 0.0f);
    record.receiverBoundsMin = center - Vector3f(reach, reach, reach);
    record.receiverBoundsMax = center + Vector3f(reach, reach, reach);
    return CameraRenderShadowMap(&m_Hook, record);
}

// Returns only what the record owns; a map without the ownership flag is left alone. Job pointer
// and flags are reset, so a repeated call releases nothing twice.
void LightBufferDrawer::ReleaseShadow(ShadowedLightEntry& record)
{
    if (record.job != nullptr)
        ReleaseShadowMapJobHeader(record.job);
    record.job = nullptr;
    if (record.ownsMap)
        GiveBack(record.shadowMap);
    if (record.ownsMask)
        GiveBack(record.screenSpaceMask);
    record.ownsMap = record.ownsMask = false;
}

void LightBufferDrawer::DrawLight(const DeferredLightDraw& draw, Material& material, int pass,
                                  RenderTexture& lightBuffer, RenderTexture& depthOwner)
{
    // Kept in members because the callbacks reached through ExecuteDeferredLightDraw receive the
    // draw alone.
    m_Material = &material;
    m_Pass = pass;
    if (draw.light == nullptr || draw.light->lightData == nullptr)
        return;
    const SharedLightData& light = *draw.light->lightData;
    const LightType type = LightType(light.m_Type);
    GlobalShaderPassState passState;
    // Built anew from the global keywords for each light, so no keyword of the previous light
    // carries over.
    passState.keywords = GetGlobalShaderKeywords();
    SetLightKeywords(passState.keywords, type);
    ClearShadowKeywords(passState);

    BuiltinShaderParamValues& builtins = m_Device.GetBuiltinParamValues();
    if (draw.hasWorldToLight)
        builtins.matrices[size_t(kBuiltinMatrixWorldToLight)] = draw.worldToLight;
    builtins.dirty = 1;

    SetLightCookieTexture(type, material);
    if (Texture2D* attenuation = GetAttenuationTexture())
        MaterialSetTextureProperty(material, Property("_LightTextureB0"), attenuation);

    ShaderPropertySheet& globals = GetGlobalShaderProperties();
    globals.SetFloat(Property("_LightAsQuad"), draw.lightAsQuad);
    globals.SetVector(Property("_LightPos"), &draw.lightPos.x);
    globals.SetVector(Property("_LightDir"), &draw.lightDir.x);
    globals.SetVector(Property("_LightColor"), &draw.lightColor.x);

    // Shadows: the map is drawn into its own target with the light's matrices; the light buffer and
    // the camera's matrices come back afterwards.
    ShadowedLightEntry record;
    // Becomes true only once a map is really bound. A successful render without a usable texture
    // still counts as unshadowed.
    bool shadowed = false;
    if (draw.shadowType != 0 && RenderLightShadow(draw, record))
    {
        // The screen-space mask wins when there is one; otherwise the shader samples the shadow
        // map itself.
        Texture* map = record.screenSpace && record.screenSpaceMask != nullptr
                           ? static_cast<Texture*>(record.screenSpaceMask)
                           : static_cast<Texture*>(record.shadowMap);
        if (map != nullptr)
        {
            shadowed = true;
            SetShadowKeywords(passState, type, draw.shadowType, m_Quality.shadowProjection == 1,
                              record.screenSpace, true);
            builtins.matrices[size_t(kShadowMatrixWorldToShadow0)] = record.worldToShadow[0];
            SetShadowOffsets(builtins, record.mapWidth, record.mapHeight);
            if (type == LightType::kDirectional)
                SetCascadeReceiverParams(m_Device, record.worldToShadow, record.cascadeCount,
                                         record.splitDistances, record.splitSpheres, passState);
            // A point light's cube faces: its position and range and their projection, also for a
            // map taken from the cache (the values of its rendering are gone by then).
            if (type == LightType::kPoint)
                ComputePointShadowParams(Vector3f(draw.lightPos.x, draw.lightPos.y, draw.lightPos.z),
                                         light.m_Range, light.m_Shadows.m_NearPlane, light.m_Shadows.m_Bias,
                                         builtins.vectors[size_t(kShadowVectorLightPositionRange)],
                                         builtins.vectors[size_t(kShadowVectorLightProjectionParams)]);
            MaterialSetTextureProperty(material, Property("_ShadowMapTexture"), map);
        }
        // Put back even when the map turned out null, since the rendering before it may have left
        // the light's matrices on the device.
        m_Device.SetProjectionMatrix(m_Projection);
        m_Device.SetViewMatrix(m_View);
        m_Device.SetUserBackfaceMode(false);
    }
    if (!shadowed)
        ClearShadowKeywords(passState);
    // Written after the shadow work, so that the values of this draw are the ones in force when
    // the light pass runs.
    builtins.vectors[size_t(kShadowVectorLightShadowData)] = draw.lightShadowData;
    builtins.dirty = 1;
    globals.SetVector(Property("durez_LightmapFade"), &draw.lightmapFade.x);

    // The light buffer with the camera target's depth and stencil.
    if (m_Device.GetActiveRenderColorSurface(0) != lightBuffer.GetColorSurface() ||
        m_Device.GetActiveRenderDepthSurface() != depthOwner.GetDepthSurface() ||
        m_Device.GetActiveRenderTargetCount() != 1)
    {
        RenderTexture* buffer = &lightBuffer;
        BindColors(m_Device, &buffer, 1, depthOwner, 0);
    }
    m_Device.SetViewport(RectInt{0, 0, lightBuffer.GetDataWidth(), lightBuffer.GetDataHeight()});

    const Matrix4x4f savedWorld = m_Device.GetWorldMatrix();
    if (draw.plan.asQuad)
    {
        LoadFullScreenOrthoMatrix(0.0f, m_Camera.GetFar(), m_Device);
    }
    // Copied only now, when the shadow keywords are final. ApplyLightPass reads this member, so a
    // later change to passState would not reach the shader.
    m_LightKeywords = passState.keywords;
    if (m_HDRKeyword)
        ShaderKeywordSetEnable(m_LightKeywords, kHDROnKeyword);
    ExecuteDeferredLightDraw(m_Device, draw, m_Device.GetInvertProjectionMatrix(), *this);
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    m_Device.SetWorldMatrix(savedWorld);
    // Comes last because the light pass samples the map; given back earlier, the pool could hand
    // it to someone else before the draw.
    ReleaseShadow(record);
}

} // namespace CameraDeferred
