#include "Runtime/Graphics/BlitMaterials.h"

#include <algorithm>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ImmediateGraphics.h"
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
            ErrorString("Unable to blit. Shader is not yet initialized!");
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

namespace
{
// The size of the active target: the back buffer's for a null texture.
bool TargetSize(const RenderTexture* target, int& width, int& height)
{
    if (target != nullptr)
    {
        width = target->GetDataWidth();
        height = target->GetDataHeight();
        return true;
    }
    const RenderSurfaceBase* backBuffer = GetGfxDevice().GetBackBufferColorSurface();
    if (backBuffer == nullptr)
        return false;
    width = int(backBuffer->width);
    height = int(backBuffer->height);
    return true;
}

bool IsSliced(int dimension)
{
    return dimension == kTexDim2DArray || dimension == kTexDim3D || dimension == kTexDimCubeArray;
}

bool DrawPass(GfxDevice& device, Material& material, int pass, const BlitQuadVertex (&quad)[4])
{
    ShaderKeywordSet keywords;
    if (!MaterialSetPass(device, material, pass, keywords, MaterialActiveSubShaderIndex(material)))
        return false;
    // Position and texture coordinate 0; the quad as two triangles.
    device.ImmediateBegin(GfxPrimitiveType::Triangles, (1u << 0) | (1u << 4));
    for (int corner : {0, 1, 2, 2, 3, 0})
    {
        device.ImmediateTexCoordAll(quad[corner].u, quad[corner].v, 0.0f);
        device.ImmediateVertex(quad[corner].x, quad[corner].y, quad[corner].z);
    }
    device.ImmediateEnd();
    return true;
}
} // namespace

bool BlitTextureWithMaterial(Texture& source, RenderTexture* target, int face, int slice, Material& material,
                             int pass)
{
    if (!IsGfxDeviceCreated())
        return false;
    const int dimension = target != nullptr ? target->GetDimension() : kTexDim2D;
    RenderTextureSetActive(target, 0, dimension == kTexDimCube ? face : -1, IsSliced(dimension) ? slice : 0);
    int width = 0, height = 0;
    if (GetActiveRenderTexture() != target || !TargetSize(target, width, height))
        return false;
    // Property IDs are looked up at each call: one kept across calls would outlive a destroyed and
    // re-created name registry and name some other property in the new one.
    const int32_t mainTex = FastPropertyNameFromString("_MainTex");
    MaterialSetTextureProperty(material, mainTex, &source);
    MaterialSetTextureScaleAndOffset(material, mainTex, Vector2f(1, 1), Vector2f(0, 0));
    float texelWidth = 0.0f, texelHeight = 0.0f;
    source.GetTexelSize(texelWidth, texelHeight);
    return DrawFullTargetQuad(material, pass, width, height, texelHeight < 0.0f);
}

bool DrawFullTargetQuad(Material& material, int pass, int width, int height, bool flipped)
{
    if (!IsGfxDeviceCreated())
        return false;
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f world = device.GetWorldMatrix();
    const Matrix4x4f view = device.GetViewMatrix();
    const Matrix4x4f projection = device.GetProjectionMatrix();
    const RectInt viewport = device.GetViewport();
    Matrix4x4f identity, ortho;
    Matrix4x4fSetIdentity(identity);
    Matrix4x4SetOrtho(ortho, 0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    // The view-projection product is formed when the view is set: the projection goes first.
    device.SetViewport(RectInt{0, 0, width, height});
    device.SetWorldMatrix(identity);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(identity);
    const float wholeSource[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    BlitQuadVertex quad[4];
    FillBlitQuad(wholeSource, flipped, quad);
    bool drawn = false;
    if (pass == kBlitAllPasses)
    {
        const int passes = MaterialGetPassCount(material);
        for (int i = 0; i < passes; ++i)
            drawn = DrawPass(device, material, i, quad) || drawn;
    }
    else
        drawn = DrawPass(device, material, pass, quad);
    device.SetWorldMatrix(world);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetViewport(viewport);
    return drawn;
}

namespace
{
// A 2D array source: slice s into slice s of an array destination, else slice 0 alone.
bool BlitArraySlices(Texture& source, RenderTexture* destination)
{
    Material* material = GetBlitMaterial(BlitMaterialKind::kTexArraySlice);
    if (material == nullptr)
        return false;
    const bool arrayTarget = destination != nullptr && destination->GetDimension() == kTexDim2DArray;
    const int slices = arrayTarget ? std::min(source.GetSliceCount(), destination->GetSliceCount()) : 1;
    const int32_t sliceIndex = FastPropertyNameFromString("_ArraySliceIndex");
    bool drawn = slices > 0;
    for (int slice = 0; slice < slices; ++slice)
    {
        MaterialSetFloatProperty(*material, sliceIndex, float(slice));
        drawn = BlitTextureWithMaterial(source, destination, -1, slice, *material, kBlitAllPasses) && drawn;
    }
    return drawn;
}
} // namespace

bool GraphicsBlit(Texture* source, RenderTexture* destination)
{
    if (source == nullptr)
    {
        if (destination == nullptr)
            return false;
        destination->GrabScreen(0, 0, destination->GetDataWidth(), destination->GetDataHeight());
        return true;
    }
    if (source == destination || !IsGfxDeviceCreated())
        return false;
    if (source->GetDimension() == kTexDim2DArray)
        return BlitArraySlices(*source, destination);
    Material* material =
        GetBlitMaterial(source->IsDepthTexture() ? BlitMaterialKind::kCopyDepth : BlitMaterialKind::kCopy);
    return material != nullptr &&
           BlitTextureWithMaterial(*source, destination, -1, 0, *material, kBlitAllPasses);
}
