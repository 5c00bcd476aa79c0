#include "Runtime/Graphics/BlitMaterials.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/MaterialScriptingHelpers.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
constexpr const char* kBlitShaderNames[kBlitMaterialKindCount] = {
    "Hidden/BlitCopy",
    "Hidden/VR/BlitTexArraySlice",
    "Hidden/BlitCopyDepth",
    "Hidden/ConvertTexture",
    "Hidden/BlitToDepth",
    "Hidden/BlitToDepth_MSAA",
    "Hidden/VR/BlitTexArraySliceToDepth",
    "Hidden/VR/BlitTexArraySliceToDepth_MSAA",
};

struct BlitMaterialCache
{
    int32_t materials[kBlitMaterialKindCount] = {};
    bool reported[kBlitMaterialKindCount] = {};
};
BlitMaterialCache g_Cache;

struct BlitMaterialsStatic
{
    BlitMaterialsStatic()
    {
        RegisterRuntimeStatic(
            &record, nullptr, [](void*) { ClearBlitMaterials(); }, -1, nullptr);
    }
    ~BlitMaterialsStatic() { UnregisterRuntimeStatic(&record); }
    RuntimeStaticRecord record;
};
BlitMaterialsStatic g_BlitMaterialsStatic;

bool IsKind(BlitMaterialKind kind)
{
    return int32_t(kind) >= 0 && int32_t(kind) < kBlitMaterialKindCount;
}
} // namespace

const char* GetBlitShaderName(BlitMaterialKind kind)
{
    return IsKind(kind) ? kBlitShaderNames[int32_t(kind)] : nullptr;
}

Material* GetBlitMaterial(BlitMaterialKind kind)
{
    if (!IsKind(kind))
        return nullptr;
    const int32_t index = int32_t(kind);
    if (Object* cached = FindObjectInInstanceIDMap(g_Cache.materials[index]);
        cached != nullptr && cached->Is<Material>())
        return static_cast<Material*>(cached);
    Shader* shader = ScriptMapperFindShader(GetScriptMapper(), core::string(kBlitShaderNames[index]));
    if (shader == nullptr)
    {
        if (!g_Cache.reported[index])
            ErrorStringMsg("The blit shader '%s' is not found", kBlitShaderNames[index]);
        g_Cache.reported[index] = true;
        return nullptr;
    }
    Material* material = MaterialCreateWithShader(shader, kMaterialInternalHideFlags);
    g_Cache.materials[index] = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

void ClearBlitMaterials()
{
    g_Cache = BlitMaterialCache();
}

bool BlitTextureWithMaterial(Texture& source, RenderTexture& target, int face, Material& material, int pass)
{
    if (!IsGfxDeviceCreated())
        return false;
    RenderTextureSetActive(&target, 0, target.GetDimension() == kTexDimCube ? face : -1, 0);
    if (GetActiveRenderTexture() != &target)
        return false;
    static const int32_t mainTex = FastPropertyNameFromString("_MainTex");
    MaterialSetTextureProperty(material, mainTex, &source);
    MaterialSetTextureScaleAndOffset(material, mainTex, Vector2f(1, 1), Vector2f(0, 0));
    return DrawFullTargetQuad(material, pass, target.GetDataWidth(), target.GetDataHeight());
}

bool DrawFullTargetQuad(Material& material, int pass, int width, int height)
{
    if (!IsGfxDeviceCreated())
        return false;
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f world = device.GetWorldMatrix();
    const Matrix4x4f view = device.GetViewMatrix();
    const Matrix4x4f projection = device.GetProjectionMatrix();
    const RectInt viewport = device.GetViewport();
    ShaderKeywordSet keywords;
    bool drawn = false;
    if (MaterialSetPass(device, material, pass, keywords, MaterialActiveSubShaderIndex(material)))
    {
        Matrix4x4f identity, ortho;
        Matrix4x4fSetIdentity(identity);
        Matrix4x4SetOrtho(ortho, 0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        device.SetViewport(RectInt{0, 0, width, height});
        device.SetWorldMatrix(identity);
        device.SetViewMatrix(identity);
        device.SetProjectionMatrix(ortho);
        // Position and texture coordinate 0.
        device.ImmediateBegin(GfxPrimitiveType::Triangles, (1u << 0) | (1u << 4));
        const float corners[6][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 1}, {1, 0}, {0, 0}};
        for (const auto& c : corners)
        {
            device.ImmediateTexCoordAll(c[0], c[1], 0.0f);
            device.ImmediateVertex(c[0], c[1], 0.1f);
        }
        device.ImmediateEnd();
        drawn = true;
    }
    device.SetWorldMatrix(world);
    device.SetViewMatrix(view);
    device.SetProjectionMatrix(projection);
    device.SetViewport(viewport);
    return drawn;
}
