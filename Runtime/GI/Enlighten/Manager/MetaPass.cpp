/*
 * Draws mesh renderers into their lightmap UV layout on the graphics device and brings the albedo
 * or emission texels back to the CPU. The two image functions allocate a CPU image and pass it to
 * RenderMetaPassImage, which picks a target format and runs CaptureInto; that binds a temporary
 * target, calls DrawMetaPassObjects twice and reads the pixels back. The texels then reach the
 * caller's buffer through a finishing step or a plain copy. Parameters travel to the shaders
 * through global properties and the device's built-in values, so they have to be set before the
 * draws that read them.
 */
#include "Runtime/GI/Enlighten/Manager/MetaPass.h"

#include <cstring>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GI/Enlighten/Inputs/GIImageFinishing.h"
#include "Runtime/GI/Enlighten/Inputs/GIInputHashes.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/Formats/ImageReference.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshSubMeshDraw.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"

namespace
{
// This number is handed to the render texture pool, while kHalfGraphicsFormat is what the
// capability query takes. The answer for the one decides whether the other is used, so the two
// have to keep describing the same texel layout.
constexpr int32_t kRTFormatARGBHalf = 2;
constexpr int32_t kHalfGraphicsFormat = 48;
constexpr int32_t kRenderUsageBit = 3; // kFormatUsageRender
constexpr int32_t kRTReadWriteLinear = 1;
constexpr int32_t kRTReadWriteSRGB = 2;
constexpr float kMaxOutputValue = 0.97f;
constexpr int32_t kLinearColorSpace = 1;

// Looks the name up on every call; the id accessors further down keep no cached copy of their own.
int32_t PropertyIDOf(const char* name)
{
    return FastPropertyNameFromString(name);
}

// Zero and negative sides fail along with oversized ones. The upper bound also keeps the byte
// counts modest: 8192 x 8192 texels at 8 bytes are 536870912 bytes.
bool SizeIsValid(int32_t width, int32_t height)
{
    return width >= 1 && height >= 1 && width <= kMetaPassMaxSize && height <= kMetaPassMaxSize;
}

// One (material, submesh) pair of an object.
struct MaterialSubMesh
{
    // May be null for an empty material slot; DrawPair then turns to the default material.
    Material* material;
    int32_t subMesh;
};

// What an object draws with: its matrix, mesh, property block and pairs (no mesh: nothing).
struct ResolvedObject
{
    Matrix4x4f matrix;
    Mesh* mesh = nullptr;
    const ShaderPropertySheet* properties = nullptr;
    dynamic_array<MaterialSubMesh> pairs{kMemTempAlloc};
};

// Resets every field before looking anything up, because DrawMetaPassObjects reuses one
// ResolvedObject for its whole loop. An id that is 0, unknown or not a MeshRenderer therefore
// leaves a null mesh, not the previous object's, and the caller skips it. A renderer without a
// transform draws with the identity matrix.
void ResolveObject(int32_t instanceID, ResolvedObject& out)
{
    out.pairs.clear();
    Matrix4x4fSetIdentity(out.matrix);
    out.mesh = nullptr;
    out.properties = nullptr;
    Object* object = instanceID != 0 ? ObjectFromInstanceID(instanceID) : nullptr;
    if (object == nullptr || !object->Is<MeshRenderer>())
        return;
    MeshRenderer& renderer = *static_cast<MeshRenderer*>(object);
    if (Transform* transform = renderer.GetTransformToDrawWith())
        TransformGetLocalToWorldMatrix(TransformGetTransformAccess(*transform), out.matrix);
    const int32_t first = renderer.m_RendererData.staticBatchFirstSubMesh;
    const int32_t count = renderer.m_RendererData.staticBatchSubMeshCount;
    for (int32_t i = 0, slots = renderer.GetMaterialCount(); i < slots; ++i)
    {
        // Material slots map one to one onto the renderer's submesh range, and surplus slots draw
        // its last submesh again. With first 4, count 2 and three materials the submeshes are 4, 5
        // and 5. A count of 0 means no range is set, so slot i simply uses first + i.
        const int32_t offset = (i < count || count == 0) ? i : count - 1;
        out.pairs.push_back({static_cast<Material*>(renderer.GetMaterial(i)), first + offset});
    }
    out.mesh = static_cast<Mesh*>(renderer.GetMesh());
    out.properties = renderer.GetCustomProperties();
}

const char* NameOfInstance(int32_t instanceID)
{
    Object* object = instanceID != 0 ? ObjectFromInstanceID(instanceID) : nullptr;
    return object != nullptr ? object->GetName() : "N/A";
}

// The default material and its meta pass: the engine's default, else "Standard".
struct DefaultMetaMaterial
{
    Material* material = nullptr;
    int32_t pass = -1;
    int32_t subShader = 0;
};

// The result can still hold a material with pass -1, or no material at all, so users have to test
// both. DrawMetaPassObjects calls this once and shares the result among all its pairs.
DefaultMetaMaterial ChooseDefaultMaterial()
{
    DefaultMetaMaterial chosen;
    chosen.material = MaterialGetDefault();
    chosen.pass = chosen.material != nullptr ? GetMetaPassIndex(*chosen.material) : -1;
    if (chosen.pass < 0)
    {
        chosen.material = MaterialGetStandard();
        chosen.pass = chosen.material != nullptr ? GetMetaPassIndex(*chosen.material) : -1;
    }
    // The pass index only has meaning within the active subshader GetMetaPassIndex searched, so
    // that subshader's index is kept beside it for SetPassForDrawing.
    if (chosen.material != nullptr)
        chosen.subShader = ShaderGetActiveSubShaderIndex(MaterialGetShaderOrError(*chosen.material));
    return chosen;
}

// Sets pass passIndex of sub-shader subShaderIndex up with the global keywords: the vertex
// variant's input channels, -1 when the indices name no pass or it cannot be set up.
int32_t SetPassForDrawing(GfxDevice& device, Material& material, int32_t passIndex, int32_t subShaderIndex)
{
    Shader* shader = MaterialGetShaderOrError(material);
    ShaderScript::IntShader* form = shader != nullptr ? shader->GetCompiledForm() : nullptr;
    if (form == nullptr || subShaderIndex < 0 || size_t(subShaderIndex) >= form->subShaders.size())
        return -1;
    ShaderScript::SubShader& subShader = *form->subShaders[size_t(subShaderIndex)];
    if (passIndex < 0 || size_t(passIndex) >= subShader.passes.size())
        return -1;
    return MaterialApplyPass(device, material, *subShader.passes[size_t(passIndex)],
                             GetGlobalShaderKeywords(), shader, passIndex);
}

// Writes global shader state that applies to every following draw until DrawMetaPassObjects zeroes
// the two control vectors. Flags of 10 (realtime emission and baked UVs) in emission mode give a
// vertex control of (1, 0, 0, 0) and a fragment control of (0, 1, 0, 0).
void SetControls(uint32_t flags, MetaPassMode mode)
{
    ShaderPropertySheet& globals = GetGlobalShaderProperties();
    const bool baked = (flags & kMetaPassBakedLightmapUVs) != 0;
    globals.SetVector(MetaVertexControlID(), baked ? 1.0f : 0.0f, baked ? 0.0f : 1.0f, 0.0f, 0.0f);
    // Albedo mode asks for albedo even when the flag is missing. Emission has no such shortcut: it
    // depends on the flags alone.
    const bool albedo = (flags & kMetaPassAlbedo) != 0 || mode == MetaPassMode::kAlbedo;
    const bool emission = (flags & (kMetaPassRealtimeEmission | kMetaPassBakedEmission)) != 0;
    globals.SetVector(MetaFragmentControlID(), albedo ? 1.0f : 0.0f, emission ? 1.0f : 0.0f, 0.0f, 0.0f);
    float boost = 1.0f;
    if (const LightmapSettings* settings = GetLightmapSettings())
        boost = settings->GetGISettings().m_AlbedoBoost;
    // The shader gets the reciprocal, so a boost of 2 is sent as 0.5. A boost of 0 is sent as 1 to
    // avoid the division, the same value as when there are no lightmap settings.
    const float oneOverBoost = boost != 0.0f ? 1.0f / boost : 1.0f;
    globals.SetFloat(OneOverOutputBoostID(), oneOverBoost);
    globals.SetFloat(MaxOutputValueID(), kMaxOutputValue);
    const float linear = PlayerSettingsGetColorSpace() == kLinearColorSpace ? 1.0f : 0.0f;
    globals.SetFloat(UseLinearSpaceID(), linear);
}

// Draws one submesh in three steps: find a material with a meta pass, drop it if emission is
// wanted and it has none, then set the pass up and draw. Each failure skips this pair only, so the
// object's other submeshes still draw.
void DrawPair(GfxDevice& device, const MetaPassObject& object, const ResolvedObject& resolved,
              const MaterialSubMesh& pair, const DefaultMetaMaterial& fallback, uint32_t flags,
              MetaPassMode mode)
{
    Material* material = pair.material;
    int32_t pass = -1;
    int32_t subShaderIndex = 0;
    // Reads the material's own shader instead of going through MaterialGetShaderOrError. A
    // material without a shader thus ends up with the default material below and not with the
    // error shader's passes.
    Shader* shader = material != nullptr ? static_cast<Shader*>(material->m_Shader) : nullptr;
    if (shader != nullptr && shader->GetCompiledForm() != nullptr)
    {
        ShaderScript::IntShader* form = shader->GetCompiledForm();
        subShaderIndex = ShaderGetActiveSubShaderIndex(shader);
        if (subShaderIndex >= 0 && size_t(subShaderIndex) < form->subShaders.size())
            pass = FindMetaPassInSubShader(*form->subShaders[size_t(subShaderIndex)]);
    }
    if (material == nullptr || pass < 0)
    {
        // Material, pass and subshader are replaced together, since the two indices refer to the
        // shader of that one material.
        material = fallback.material;
        pass = fallback.pass;
        subShaderIndex = fallback.subShader;
    }
    if (material == nullptr || pass == -1)
    {
        PrintConsole("GI: material '%s' does not have Meta pass, and could not find default material. Object "
                     "'%s' will not be affecting GI.\n",
                     material != nullptr ? material->GetName() : "N/A", NameOfInstance(object.instanceID));
        return;
    }
    // The test runs on the material that will really be drawn, which may be the fallback. Realtime
    // and baked emission each need both the flag and the material's consent, so with only the
    // realtime flag set a material that emits only into baked lightmaps is skipped and its texels
    // keep what is already in the target.
    if (mode == MetaPassMode::kEmission)
    {
        const bool realtime =
            (flags & kMetaPassRealtimeEmission) != 0 && MaterialHasRealtimeEmission(*material);
        const bool baked = (flags & kMetaPassBakedEmission) != 0 && MaterialHasBakedEmission(*material);
        if (!realtime && !baked)
            return;
    }
    // Besides signalling failure with -1, the result tells DrawMeshSubMesh which vertex channels
    // the chosen shader variant reads, so it must come from this very setup.
    const int32_t channels = SetPassForDrawing(device, *material, pass, subShaderIndex);
    if (channels == -1)
    {
        LogStringWithMode(
            kLogModeError, 223, object.instanceID,
            "GI: Setting up material '%s' failed. Does your shader have compilation errors? Object "
            "'%s' will not be affecting GI.",
            material->GetName(), NameOfInstance(object.instanceID));
        return;
    }
    if (resolved.properties != nullptr)
        device.ApplyShaderPropertiesCopied(*resolved.properties);
    device.SetWorldMatrix(resolved.matrix);
    DrawMeshSubMesh(device, *resolved.mesh, pair.subMesh, uint32_t(channels), false);
}

// Saved device state restored when the capture ends, however it ends.
struct SavedCaptureState
{
    GfxDevice& device;
    bool srgbWrite;
    Matrix4x4f world;
    Matrix4x4f view;
    Matrix4x4f projection;
    bool invertProjection;
    explicit SavedCaptureState(GfxDevice& d)
        : device(d), srgbWrite(d.GetSRGBWrite()), world(d.GetWorldMatrix()), view(d.GetViewMatrix()),
          projection(d.GetProjectionMatrix()), invertProjection(d.GetInvertProjectionMatrix())
    {
    }
    ~SavedCaptureState()
    {
        device.SetSRGBWrite(srgbWrite);
        device.SetInvertProjectionMatrix(invertProjection);
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view);
        device.SetWorldMatrix(world);
    }
    SavedCaptureState(const SavedCaptureState&) = delete;
    SavedCaptureState& operator=(const SavedCaptureState&) = delete;
};

// Works in place on four-byte texels: the first byte is saved before the other three move down
// over it, so 255, 10, 20, 30 becomes 10, 20, 30, 255. Rows are stepped by rowBytes, so padding at
// their ends is left alone.
void RotateARGBToRGBA(ImageReference& image)
{
    for (int32_t y = 0; y < image.height; ++y)
    {
        uint8_t* texel = image.data + size_t(y) * size_t(image.rowBytes);
        for (int32_t x = 0; x < image.width; ++x, texel += 4)
        {
            const uint8_t a = texel[0];
            texel[0] = texel[1];
            texel[1] = texel[2];
            texel[2] = texel[3];
            texel[3] = a;
        }
    }
}
} // namespace

// These names form the contract with the meta pass shaders; a name changed here without the
// shaders leaves their value unset.
int32_t MetaVertexControlID()
{
    return PropertyIDOf("durez_MetaVertexControl");
}
int32_t MetaFragmentControlID()
{
    return PropertyIDOf("durez_MetaFragmentControl");
}
int32_t OneOverOutputBoostID()
{
    return PropertyIDOf("durez_OneOverOutputBoost");
}
int32_t MaxOutputValueID()
{
    return PropertyIDOf("durez_MaxOutputValue");
}
int32_t UseLinearSpaceID()
{
    return PropertyIDOf("durez_UseLinearSpace");
}

// Walks from the back so the last match wins: pass types 0, 11, 11 give 2. The decrement sits in
// the loop condition because the index is unsigned, which also makes an empty list fall straight
// through to -1. Null entries are skipped.
int32_t FindMetaPassInSubShader(const ShaderScript::SubShader& subShader)
{
    for (size_t i = subShader.passes.size(); i-- > 0;)
        if (subShader.passes[i] != nullptr && int32_t(subShader.passes[i]->passType) == kMetaPassType)
            return int32_t(i);
    return -1;
}

// A shader that has not been compiled, or an active subshader index out of range, counts as having
// no meta pass.
int32_t GetMetaPassIndex(const Material& material)
{
    Shader* shader = MaterialGetShaderOrError(material);
    ShaderScript::IntShader* form = shader != nullptr ? shader->GetCompiledForm() : nullptr;
    if (form == nullptr)
        return -1;
    const int32_t active = ShaderGetActiveSubShaderIndex(shader);
    if (active < 0 || size_t(active) >= form->subShaders.size() ||
        form->subShaders[size_t(active)] == nullptr)
        return -1;
    return FindMetaPassInSubShader(*form->subShaders[size_t(active)]);
}

// Both vectors get the same value, so an object lands in the same place whichever set of lightmap
// UVs the pass reads. A value of (0.5, 0.5, 0.5, 0) puts the unit square at x 0.5 to 1 and y 0 to
// 0.5.
void SetLightmapSTBuiltins(const Vector4f& scaleOffset)
{
    BuiltinShaderParamValues& builtins = GetGfxDevice().GetBuiltinParamValues();
    builtins.vectors[kBuiltinVectorLightmapST] = scaleOffset;
    builtins.vectors[kBuiltinVectorDynamicLightmapST] = scaleOffset;
    // The values are written straight into the device's block, so the change has to be flagged by
    // hand.
    builtins.dirty = 1;
}

// Needs a bound target and a projection set up by the caller. It sets and clears the control
// vectors itself, which is why CaptureInto can call it twice in a row without preparing anything
// in between.
void DrawMetaPassObjects(uint32_t flags, const dynamic_array<MetaPassObject>& objects, MetaPassMode mode)
{
    GfxDevice* devicePtr = GetGfxDevicePtr();
    if (devicePtr == nullptr)
        return;
    GfxDevice& device = *devicePtr;
    const DefaultMetaMaterial fallback = ChooseDefaultMaterial();
    SetControls(flags, mode);
    ResolvedObject resolved;
    for (const MetaPassObject& object : objects)
    {
        ResolveObject(object.instanceID, resolved);
        if (resolved.mesh == nullptr || resolved.pairs.empty())
            continue;
        // Has to precede the object's draws; all of its submeshes share this one placement.
        SetLightmapSTBuiltins(object.lightmapST);
        for (const MaterialSubMesh& pair : resolved.pairs)
            DrawPair(device, object, resolved, pair, fallback, flags, mode);
    }
    // Zeroed so that later draws that are not part of a capture do not find a request for albedo
    // or emission still standing.
    ShaderPropertySheet& globals = GetGlobalShaderProperties();
    globals.SetVector(MetaVertexControlID(), 0.0f, 0.0f, 0.0f, 0.0f);
    globals.SetVector(MetaFragmentControlID(), 0.0f, 0.0f, 0.0f, 0.0f);
}

namespace
{
// One capture into a temporary of the given colour format: false, nothing drawn, when none can be
// had or its surfaces cannot be made (binding it would draw into the back buffer instead);
// otherwise the read-back's result.
bool CaptureInto(GfxDevice& device, int32_t colorFormat, MetaPassMode mode,
                 const dynamic_array<MetaPassObject>& objects, uint32_t flags, ImageReference& image)
{
    const bool emission = mode == MetaPassMode::kEmission;
    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* target = pool.GetTemporary(image.width, image.height, 0, colorFormat,
                                              emission ? kRTReadWriteLinear : kRTReadWriteSRGB, 0, 1, 0);
    if (target == nullptr)
        return false;
    if (!target->IsCreated() && !target->Create())
    {
        pool.ReleaseTemporary(target);
        return false;
    }
    // A frame is opened only if the caller has none open, and only then closed again below, so a
    // capture can run inside or outside a frame.
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();
    bool readBack = false;
    {
        // The inner scope makes the saved state come back before the target is released and the
        // frame ends.
        SavedCaptureState saved(device);
        // Matches the read-write mode the target was requested with: albedo is written as sRGB,
        // emission linear.
        device.SetSRGBWrite(!emission);
        RenderTextureSetActive(target, 0, -1, -1);
        // Texels that no triangle touches read back as this colour: black with alpha 1 for
        // emission, black with alpha 0 for albedo.
        const ColorRGBAf clear =
            emission ? ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f) : ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
        device.Clear(kGfxClearAll, clear, 1.0f, 0);
        Matrix4x4f projection;
        // Maps the unit square onto the whole target, so lightmap UV (0.5, 0.5) falls in its
        // centre. DrawPair replaces the world matrix for each object, while view and projection
        // stay as set here.
        Matrix4x4SetOrtho(projection, 0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
        device.SetProjectionMatrix(projection);
        device.SetInvertProjectionMatrix(false);
        Matrix4x4f identity;
        Matrix4x4fSetIdentity(identity);
        device.SetViewMatrix(identity);
        device.SetWorldMatrix(identity);
        DrawMetaPassObjects(flags, objects, mode);
        const bool wireframe = device.GetWireframe();
        device.SetWireframe(true);
        DrawMetaPassObjects(flags, objects, mode);
        device.SetWireframe(wireframe);
        // Must happen while the target is still bound and before it goes back to the pool, where
        // another user could take it.
        readBack = device.ReadbackImage(image, 0, 0, image.width, image.height, 0, 0);
    }
    pool.ReleaseTemporary(target);
    if (beganFrame)
        device.EndFrame();
    RenderTextureSetActive(nullptr);
    return readBack;
}
} // namespace

// The size of image decides the size of the target. The swizzle moves single bytes, so it suits
// only images with four bytes a texel; the emission path passes 0.
bool RenderMetaPassImage(MetaPassMode mode, const dynamic_array<MetaPassObject>& objects, uint32_t flags,
                         ImageReference& image, int32_t swizzle)
{
    GfxDevice* devicePtr = GetGfxDevicePtr();
    if (devicePtr == nullptr || image.data == nullptr || !SizeIsValid(image.width, image.height))
        return false;
    GfxDevice& device = *devicePtr;
    // Emission renders into half floats where the device renders and reads them back; elsewhere
    // (no half-float target, or a device that reads back 8-bit texels only) into 8-bit texels,
    // linear, which keep emission below 1.
    bool readBack = false;
    const bool halfTarget =
        mode == MetaPassMode::kEmission &&
        GraphicsCapsIsFormatSupported(GetGraphicsCaps(), kHalfGraphicsFormat, kRenderUsageBit, 0);
    if (halfTarget)
        readBack = CaptureInto(device, kRTFormatARGBHalf, mode, objects, flags, image);
    // Reached by albedo directly, and by emission when the half-float attempt was ruled out or
    // failed. In the last case all objects are drawn again from the start.
    if (!readBack)
        readBack = CaptureInto(device, kRTFormatARGB32, mode, objects, flags, image);
    if (readBack && swizzle == 1)
        RotateARGBToRGBA(image);
    // CaptureInto leaves the active target alone when it gives up early, so it is cleared here for
    // those paths too.
    RenderTextureSetActive(nullptr);
    return readBack;
}

bool RenderAlbedoImage(int32_t width, int32_t height, const dynamic_array<MetaPassObject>& objects,
                       uint8_t* destination, int32_t downsampleCount, int32_t dilationCount, uint32_t flags,
                       int32_t finish, const uint32_t* texelIdMap)
{
    // Checked ahead of the arguments, so a missing device is always reported, while a bad size or
    // a null destination fails silently.
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr || device->GetRenderer() == GfxDeviceRenderer::Null)
    {
        ErrorString("Error: Global Illumination requires a graphics device to render albedo.");
        return false;
    }
    if (destination == nullptr || !SizeIsValid(width, height))
        return false;
    // Albedo is always read back as 8-bit A, R, G, B, whatever emission the flags also name: the
    // finishing and the copy below read four bytes a texel.
    Image image(width, height, kTexFormatARGB32);
    if (image.data == nullptr || !RenderMetaPassImage(MetaPassMode::kAlbedo, objects, flags, image, 1))
        return false;
    if (finish == 1)
        return FinishAlbedoImage(image.data, width, height, destination, downsampleCount, dilationCount,
                                 finish, texelIdMap);
    // Copies rows as one block, which relies on the image having no row padding. The destination
    // needs width x height x 4 bytes, 262144 for 256 x 256; the dilation, downsampling and id
    // arguments are ignored on this path.
    std::memcpy(destination, image.data, size_t(width) * size_t(height) * 4);
    return true;
}

bool RenderEmissionImage(int32_t width, int32_t height, const dynamic_array<MetaPassObject>& objects,
                         uint16_t* destination, int32_t downsampleCount, int32_t dilationCount,
                         uint32_t flags, int32_t finish, const uint32_t* texelIdMap)
{
    if (destination == nullptr || !SizeIsValid(width, height))
        return false;
    Image image(width, height, kTexFormatRGBAHalf);
    if (image.data == nullptr || !RenderMetaPassImage(MetaPassMode::kEmission, objects, flags, image, 0))
        return false;
    const auto* texels = reinterpret_cast<const uint16_t*>(image.data);
    if (finish == 1)
        return FinishEmissionImage(texels, width, height, destination, downsampleCount, dilationCount, finish,
                                   texelIdMap);
    // Eight bytes a texel, so the destination needs width x height x 4 elements of uint16_t.
    std::memcpy(destination, texels, size_t(width) * size_t(height) * 8);
    return true;
}
