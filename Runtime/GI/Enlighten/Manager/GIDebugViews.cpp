/*
 * Draws a GI texture inside a one-pixel frame at the viewport origin, can lay a renderer's UV
 * layout over it, and separately draws wire boxes in world space. The drawing goes through debug
 * materials made on first use and remembered by instance id in file-level slots. Each Setup
 * function fills such a material, applies its first pass and reports the pass index, where -1
 * tells the caller to skip the draw. The materials are shared, so a Setup call has to come just
 * before the draws that rely on it. The texture view saves the viewport and matrices before
 * changing them and restores them at the end.
 */
#include "Runtime/GI/Enlighten/Manager/GIDebugViews.h"

#include <algorithm>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GI/Enlighten/Manager/MetaPass.h"
#include "Runtime/GI/Enlighten/Textures/GITextureType.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/EnlightenSceneMapping.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshSubMeshDraw.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"

namespace
{
constexpr int32_t kGammaColorSpace = 0;
constexpr uint32_t kImmediateVertexBit = 1u << 0;
constexpr uint32_t kImmediateTexCoordBit = 1u << 4;
// The frame starts one pixel before the texture and is two pixels larger each way, which leaves a
// one-pixel rim on every side.
constexpr int32_t kFrameInset = 4;
constexpr int32_t kTextureInset = 5;
// Twice the texture inset: at scale 1 a texture as wide as the fit allows starts at 5 and ends 5
// pixels before the far edge.
constexpr int32_t kScreenMargin = 10;

// A debug material slot: the material's instance id once made (0: not yet, or its shader was not
// found; the next call looks again).
struct DebugMaterialSlot
{
    const char* shaderName;
    int32_t instanceID = 0;
};
DebugMaterialSlot g_TextureUVMaterial{kGIDebugTextureUVShader};
DebugMaterialSlot g_UnlitColorMaterial{kGIDebugUnlitColorShader};
DebugMaterialSlot g_UV1sAsPositionsMaterial{kGIDebugUV1sAsPositionsShader};

// Resolves the id on every call instead of keeping a pointer, so a material destroyed in between
// is noticed and replaced by a new one.
Material* MaterialOf(DebugMaterialSlot& slot)
{
    if (slot.instanceID != 0)
    {
        Object* object = ObjectFromInstanceID(slot.instanceID);
        if (object != nullptr && object->Is<Material>())
            return static_cast<Material*>(object);
        // Cleared before the retry, so a failed creation leaves the slot empty rather than holding
        // a stale id.
        slot.instanceID = 0;
    }
    Material* material = FindShaderAndCreateMaterial(slot.shaderName);
    if (material != nullptr)
        slot.instanceID = material->GetInstanceID();
    return material;
}

int32_t PropertyID(const char* name)
{
    return FastPropertyNameFromString(name);
}

// Pass 0 of sub-shader 0, set up with the global keywords: its input channels, -1 when the
// material's shader has no such pass or it cannot be set up.
int32_t SetFirstPass(Material& material)
{
    GfxDevice* device = GetGfxDevicePtr();
    Shader* shader = MaterialGetShaderOrError(material);
    ShaderScript::IntShader* form = shader != nullptr ? shader->GetCompiledForm() : nullptr;
    // The tests follow the order of the dereferences, and both containers are known to be
    // non-empty before element 0 is read.
    if (device == nullptr || form == nullptr || form->subShaders.empty() || form->subShaders[0] == nullptr ||
        form->subShaders[0]->passes.empty() || form->subShaders[0]->passes[0] == nullptr)
        return -1;
    return MaterialApplyPass(*device, material, *form->subShaders[0]->passes[0], GetGlobalShaderKeywords(),
                             shader, 0);
}

void SetVector(Material& material, const char* name, const Vector4f& value)
{
    const float values[4] = {value.x, value.y, value.z, value.w};
    MaterialSetVector(material, PropertyID(name), values);
}

// One quad over the unit square with matching texture coordinates.
void DrawUnitQuad(GfxDevice& device)
{
    device.ImmediateBegin(GfxPrimitiveType::Quads, kImmediateVertexBit | kImmediateTexCoordBit);
    const float corners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    for (const auto& corner : corners)
    {
        // The coordinate is issued first because an immediate-mode vertex takes the attributes
        // current at the moment it is emitted.
        device.ImmediateTexCoordAll(corner[0], corner[1], 0.0f);
        device.ImmediateVertex(corner[0], corner[1], 0.0f);
    }
    device.ImmediateEnd();
}

// Only emits two vertices; the caller must have opened a Lines batch and must close it.
void DrawLine(GfxDevice& device, const Vector3f& a, const Vector3f& b)
{
    device.ImmediateVertex(a.x, a.y, a.z);
    device.ImmediateVertex(b.x, b.y, b.z);
}

// The renderer's realtime lightmap scale-offset inside its system ((1, 1, 0, 0) when the scene
// mapping does not hold it).
Vector4f RealtimeScaleOffsetOf(const MeshRenderer& renderer)
{
    LightmapSettings* settings = GetLightmapSettings();
    EnlightenSceneMapping* mapping = settings != nullptr ? GetEnlightenSceneMapping(*settings) : nullptr;
    const EnlightenRendererInformation* info =
        mapping != nullptr ? mapping->FindRendererInformation(renderer.GetInstanceID()) : nullptr;
    return info != nullptr ? RealtimeLightmapScaleOffset(&renderer, *info) : Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
}
} // namespace

// A lookup that never creates a material and leaves a stale id in its slot for MaterialOf to
// clear. A value other than the first two tested selects the UV1s slot.
Material* GetGIDebugMaterialIfMade(GIDebugMaterial which)
{
    const DebugMaterialSlot* slot = which == GIDebugMaterial::kTextureUV    ? &g_TextureUVMaterial
                                    : which == GIDebugMaterial::kUnlitColor ? &g_UnlitColorMaterial
                                                                            : &g_UV1sAsPositionsMaterial;
    Object* object = slot->instanceID != 0 ? ObjectFromInstanceID(slot->instanceID) : nullptr;
    return object != nullptr && object->Is<Material>() ? static_cast<Material*>(object) : nullptr;
}

// Needs an existing device, which DrawGITextureDebugView checks before calling.
void SaveDeviceViewState(DeviceViewState& state)
{
    GfxDevice& device = GetGfxDevice();
    state.viewport = device.GetViewport();
    state.view = device.GetViewMatrix();
    state.world = device.GetWorldMatrix();
    state.projection = device.GetProjectionMatrix();
}

// Wireframe mode is not part of this state, so DrawRendererUVLayout puts it back itself.
void RestoreDeviceViewState(const DeviceViewState& state)
{
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(state.viewport);
    device.SetProjectionMatrix(state.projection);
    device.SetViewMatrix(state.view);
    device.SetWorldMatrix(state.world);
}

// Fits the width first, derives the height from it, caps that by the screen height, then derives
// the width again. A 512x256 texture on a 1920x1080 screen at scale 0.5 gives a fit width of 955
// and heights of 477 and 535, so the texture is 954x477 and the frame 956x479.
GIDebugViewLayout ComputeGIDebugViewLayout(int32_t textureWidth, int32_t textureHeight, int32_t screenWidth,
                                           int32_t screenHeight, float scale)
{
    int32_t w = textureWidth;
    int32_t h = textureHeight;
    // A scale of 0 or less keeps the texture's own size. The size tests also keep the aspect
    // division away from zero.
    if (scale > 0.0f && textureWidth > 0 && textureHeight > 0)
    {
        const float aspect = float(textureHeight) / float(textureWidth);
        const int32_t fitWidth = int32_t((float(screenWidth - kScreenMargin) + 0.5f) * scale);
        const int32_t heightOfWidth = int32_t(aspect * float(fitWidth));
        const int32_t fitHeight = int32_t((float(screenHeight - kScreenMargin) + 0.5f) * scale);
        // A screen smaller than the margin makes the fit negative; the clamp turns that into an
        // empty rectangle.
        h = std::max(0, std::min(heightOfWidth, fitHeight));
        // Taken from the final height, so the aspect holds when the height was the limit: a
        // 256x512 texture on that same screen gets height 535 and width 267.
        w = std::max(0, int32_t(float(h) / aspect));
    }
    GIDebugViewLayout layout;
    layout.texture = RectInt{kTextureInset, kTextureInset, w, h};
    layout.frame = RectInt{kFrameInset, kFrameInset, w + 2, h + 2};
    return layout;
}

// Makes a new material on each successful call; reuse is up to MaterialOf. Returns null for a null
// name or a shader that is not found.
Material* FindShaderAndCreateMaterial(const char* shaderName)
{
    if (shaderName == nullptr)
        return nullptr;
    Shader* shader = ScriptMapperFindShader(GetScriptMapper(), core::string(shaderName));
    return shader != nullptr ? MaterialCreateWithShader(shader, kGIDebugMaterialHideFlags) : nullptr;
}

void SetupTextureUVPass(int32_t& pass, Texture* texture, int32_t kind, const Vector4f& lightmapST,
                        const Vector4f& bakedDecode)
{
    // Written before the early return, so the caller can rely on -1 when there is no material.
    pass = -1;
    Material* material = MaterialOf(g_TextureUVMaterial);
    if (material == nullptr)
        return;
    MaterialSetTextureProperty(*material, PropertyID("_MainTex"), texture);
    MaterialSetFloatProperty(*material, PropertyID("_StaticUV1"), IsBakedGITextureType(kind) ? 1.0f : 0.0f);
    // Kinds without a case of their own keep this decode and no colour conversion.
    Vector4f decode(-1.0f, 1.0f, 0.0f, 0.0f);
    float convert = 0.0f;
    const float gammaConvert = PlayerSettingsGetColorSpace() == kGammaColorSpace ? 1.0f : 0.0f;
    switch (kind)
    {
        case GITextureEmissiveFP16:
            convert = gammaConvert;
            break;
        case GITextureIrradiance:
            // The decode depends on whether RGB9e5 is supported: with it, irradiance gets the same
            // -1 as the default, otherwise 5.
            decode.x = IsRGB9e5SupportedForGI() ? -1.0f : 5.0f;
            convert = gammaConvert;
            break;
        case GITextureBaked:
            // The caller supplies this from the lightmap settings; the conversion stays 0 even in
            // gamma colour space.
            decode = bakedDecode;
            break;
        default:
            break;
    }
    SetVector(*material, "_Decode_HDR", decode);
    MaterialSetFloatProperty(*material, PropertyID("_ConvertToLinearSpace"), convert);
    // Goes to the shader built-ins rather than into the material, and like the properties above is
    // written before the pass is applied.
    SetLightmapSTBuiltins(lightmapST);
    pass = SetFirstPass(*material);
}

// The texture frame and the wire box share this material, so each use overwrites the colour of the
// one before.
void SetupUnlitColorPass(int32_t& pass, const ColorRGBAf& color)
{
    pass = -1;
    Material* material = MaterialOf(g_UnlitColorMaterial);
    if (material == nullptr)
        return;
    MaterialSetColor(*material, PropertyID("_Color"), color);
    pass = SetFirstPass(*material);
}

void SetupUV1sAsPositionsPass(int32_t& pass, const ColorRGBAf& color, const Vector4f& lightmapST,
                              int32_t realtimeLayout)
{
    pass = -1;
    Material* material = MaterialOf(g_UV1sAsPositionsMaterial);
    if (material == nullptr)
        return;
    MaterialSetColor(*material, PropertyID("_Color"), color);
    // Layout 0 selects the baked UVs and any other value the realtime ones, matching the flag
    // SetupTextureUVPass derives from the texture kind.
    MaterialSetFloatProperty(*material, PropertyID("_StaticUV1"), realtimeLayout == 0 ? 1.0f : 0.0f);
    SetLightmapSTBuiltins(lightmapST);
    pass = SetFirstPass(*material);
}

// Draws into whatever viewport is current. DrawGITextureDebugView calls it with the texture's
// rectangle still set, so the lines share that rectangle.
void DrawRendererUVLayout(int32_t kind, MeshRenderer& renderer)
{
    GfxDevice* device = GetGfxDevicePtr();
    Mesh* mesh = static_cast<Mesh*>(renderer.GetMesh());
    if (device == nullptr)
        return;
    const bool baked = IsBakedGITextureType(kind);
    const int32_t first = renderer.m_RendererData.staticBatchFirstSubMesh;
    const int32_t count = renderer.m_RendererData.staticBatchSubMeshCount;
    // This identity value remains for a baked kind on a renderer with a static batch range.
    // Realtime kinds take the scale-offset from the scene mapping, and baked kinds without a batch
    // range use the renderer's own.
    Vector4f st(1.0f, 1.0f, 0.0f, 0.0f);
    if (!baked)
        st = RealtimeScaleOffsetOf(renderer);
    else if (count == 0)
        st = renderer.m_RendererData.lightmapST;
    int32_t pass = -1;
    SetupUV1sAsPositionsPass(pass, kGIDebugOverlayColor, st, baked ? 0 : 1);
    if (pass == -1 || mesh == nullptr)
        return;
    Matrix4x4f matrix;
    Matrix4x4fSetIdentity(matrix);
    if (Transform* transform = renderer.GetTransformToDrawWith())
        TransformGetLocalToWorldMatrix(TransformGetTransformAccess(*transform), matrix);
    const bool wireframe = device->GetWireframe();
    device->SetWireframe(true);
    // Left on the device on return; the caller's saved view state undoes it.
    device->SetWorldMatrix(matrix);
    for (int32_t i = 0, slots = renderer.GetMaterialCount(); i < slots; ++i)
    {
        // Material slots beyond the batch range repeat its last submesh. With first 4, count 2 and
        // three materials, submeshes 4, 5 and 5 are drawn; with count 0 the slot index is used
        // directly.
        const int32_t offset = (i < count || count == 0) ? i : count - 1;
        DrawMeshSubMesh(*device, *mesh, first + offset, uint32_t(pass), false);
    }
    device->SetWireframe(wireframe);
}

void DrawGITextureDebugView(Texture* texture, Texture* /*unused*/, Object* object, int32_t kind, float scale)
{
    GfxDevice* devicePtr = GetGfxDevicePtr();
    // Returns before any device state has been touched.
    if (texture == nullptr || devicePtr == nullptr)
        return;
    GfxDevice& device = *devicePtr;
    DeviceViewState saved;
    SaveDeviceViewState(saved);
    int32_t screenWidth = saved.viewport.width;
    int32_t screenHeight = saved.viewport.height;
    // The layout is fitted to the whole screen when a screen manager exists; the current
    // viewport's size is only the fallback.
    if (const ScreenManager* screen = GetScreenManagerPtr())
    {
        screenWidth = screen->GetWidth();
        screenHeight = screen->GetHeight();
    }
    const GIDebugViewLayout layout = ComputeGIDebugViewLayout(
        texture->GetDataWidth(), texture->GetDataHeight(), screenWidth, screenHeight, scale);

    Matrix4x4f projection;
    // Maps the unit square onto the full viewport, so the same quad serves frame and texture and
    // the viewport alone decides where it lands.
    Matrix4x4SetOrtho(projection, 0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);

    // The frame is a filled quad drawn first; the texture then goes over its middle, leaving the
    // rim. Its colour tells native size from a scaled view.
    int32_t framePass = -1;
    SetupUnlitColorPass(framePass, scale > 0.0f ? kGIDebugFrameColor : kGIDebugNativeSizeFrameColor);
    if (framePass != -1)
    {
        device.SetViewport(layout.frame);
        DrawUnitQuad(device);
    }

    // Used as is when there are no lightmap settings.
    Vector4f bakedDecode(1.0f, 1.0f, 0.0f, 0.0f);
    if (const LightmapSettings* settings = GetLightmapSettings())
        bakedDecode = GetLightmapDecodeValues(*settings);
    int32_t texturePass = -1;
    SetupTextureUVPass(texturePass, texture, kind, Vector4f(1.0f, 1.0f, 0.0f, 0.0f), bakedDecode);
    if (texturePass != -1)
    {
        device.SetViewport(layout.texture);
        DrawUnitQuad(device);
    }

    // The overlay needs both passes to have been set up, and is left out at native size and for
    // objects that are not mesh renderers.
    if (framePass != -1 && texturePass != -1 && scale > 0.0f && object != nullptr &&
        object->Is<MeshRenderer>())
        DrawRendererUVLayout(kind, *static_cast<MeshRenderer*>(object));

    RestoreDeviceViewState(saved);
}

// Uses the view and projection already on the device and changes only the world matrix, which is
// put back on both ways out.
void DrawWireBounds(const Vector3f& center, const Vector3f& extents)
{
    GfxDevice* devicePtr = GetGfxDevicePtr();
    if (devicePtr == nullptr)
        return;
    GfxDevice& device = *devicePtr;
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    // The corners below are already in world space, so no object transform may apply.
    device.SetWorldMatrix(identity);
    int32_t pass = -1;
    SetupUnlitColorPass(pass, kGIDebugOverlayColor);
    if (pass == -1)
    {
        device.SetWorldMatrix(savedWorld);
        return;
    }
    // Extents are half sizes, enlarged by one percent to keep the lines just outside the box: an
    // extent of 2 reaches 2.02 from the centre.
    const Vector3f grown(extents.x * 1.01f, extents.y * 1.01f, extents.z * 1.01f);
    const Vector3f lo(center.x - grown.x, center.y - grown.y, center.z - grown.z);
    const Vector3f hi(center.x + grown.x, center.y + grown.y, center.z + grown.z);
    // The four corners of a face at height y, in order round it.
    const auto corner = [&](int32_t i, float y)
    { return Vector3f((i == 1 || i == 2) ? hi.x : lo.x, y, (i >= 2) ? hi.z : lo.z); };
    // Bottom face, then top face, four edges each. Corners 0 to 3 run (lo, lo), (hi, lo), (hi,
    // hi), (lo, hi) in x and z, and the modulo joins corner 3 back to corner 0.
    for (const float y : {lo.y, hi.y})
    {
        device.ImmediateBegin(GfxPrimitiveType::Lines, kImmediateVertexBit);
        for (int32_t i = 0; i < 4; ++i)
            DrawLine(device, corner(i, y), corner((i + 1) % 4, y));
        device.ImmediateEnd();
    }
    // The four uprights join equal corner numbers of both faces, completing the box's twelve
    // edges.
    for (int32_t i = 0; i < 4; ++i)
    {
        device.ImmediateBegin(GfxPrimitiveType::Lines, kImmediateVertexBit);
        DrawLine(device, corner(i, lo.y), corner(i, hi.y));
        device.ImmediateEnd();
    }
    device.SetWorldMatrix(savedWorld);
}
