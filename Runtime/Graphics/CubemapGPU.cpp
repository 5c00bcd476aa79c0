/*
 * Renders into cube render textures one face and level at a time, using three cached materials.
 * CubeBlend and CubeConvolve fetch their materials, open a CubeDrawScope that sets the quad
 * transforms and restores the device on exit, set shader properties and call DrawCubeFace for each
 * quad. The cache holds instance IDs that are looked up again at each use, so materials may be
 * destroyed between calls. Both routines set their texture properties back to null at the end, so
 * the cached materials do not keep the caller's textures.
 */
#include "Runtime/Graphics/CubemapGPU.h"

#include <algorithm>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/MaterialScriptingHelpers.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Utilities/RuntimeStatic.h"

// Rows follow the face index and columns the corner order of kCorners in DrawCubeFace; both tables
// must change together. Interpolating a row across the quad gives each pixel its direction: the +Z
// row averages to (0, 0, 1), the face's axis. The vectors are not of unit length.
const float kCubeFaceCorners[6][4][3] = {
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},     // +X
    {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}}, // -X
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},     // +Y
    {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}}, // -Y
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},     // +Z
    {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}}, // -Z
};

namespace
{
// A power of two, so repeated subtraction from 1 stays exact in a float and successive draws get
// distinct depths.
constexpr float kDepthStep = 1.0f / 65536.0f;
constexpr float kFirstDepth = 1.0f - kDepthStep;

// The values index both kCubeShaderNames and g_Materials, so the order of all three must agree.
enum CubeMaterialKind
{
    kCubeBlendMaterial = 0,
    kCubeCopyMaterial = 1,
    kCubeBlurMaterial = 2,
    kCubeMaterialCount = 3,
};
constexpr const char* kCubeShaderNames[kCubeMaterialCount] = {"Hidden/CubeBlend", "Hidden/CubeCopy",
                                                              "Hidden/CubeBlur"};

// Cached by instance ID: a destroyed material is made again.
int32_t g_Materials[kCubeMaterialCount] = {};
int32_t g_FaceDraws = 0;

// Ties the cache to the runtime static registry. The callback only zeroes the IDs and destroys no
// material; the record is registered by address, so it lives in this object until the destructor
// unregisters it.
struct CubemapGPUStatic
{
    CubemapGPUStatic()
    {
        RegisterRuntimeStatic(
            &record, nullptr, [](void*) { ClearCubemapGPUMaterials(); }, -1, nullptr);
    }
    ~CubemapGPUStatic() { UnregisterRuntimeStatic(&record); }
    RuntimeStaticRecord record;
};
CubemapGPUStatic g_CubemapGPUStatic;

Material* GetCubeMaterial(CubeMaterialKind kind)
{
    // The type is checked as well as the ID, so the cast cannot hit an object of another class.
    if (Object* cached = InstanceIDMapFind(g_Materials[kind]); cached != nullptr && cached->Is<Material>())
        return static_cast<Material*>(cached);
    Shader* shader = ScriptMapperFindShader(GetScriptMapper(), core::string(kCubeShaderNames[kind]));
    // A missing shader is not remembered, so the next call looks for it again.
    if (shader == nullptr)
        return nullptr;
    Material* material = MaterialCreateWithShader(shader, kMaterialInternalHideFlags);
    g_Materials[kind] = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

int32_t PropertyID(const char* name)
{
    // Looked up at each call: an ID kept across calls would outlive a re-created name registry.
    return FastPropertyNameFromString(name);
}

// The device's matrices and viewport for the routines' quads, and back.
class CubeDrawScope
{
public:
    // The initializer list saves the device state before the body changes it. The projection maps
    // x and y from 0..1 onto the whole viewport, which is why the quads use unit corners.
    explicit CubeDrawScope(GfxDevice& device)
        : m_Device(device), m_World(device.GetWorldMatrix()), m_View(device.GetViewMatrix()),
          m_Projection(device.GetProjectionMatrix()), m_Viewport(device.GetViewport()),
          m_Active(GetActiveRenderTexture())
    {
        Matrix4x4f identity, ortho;
        Matrix4x4fSetIdentity(identity);
        Matrix4x4SetOrtho(ortho, 0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        // The view-projection product is formed when the view is set: the projection goes first.
        device.SetWorldMatrix(identity);
        device.SetProjectionMatrix(ortho);
        device.SetViewMatrix(identity);
    }
    ~CubeDrawScope()
    {
        // The viewport goes back after the target, as in DrawCubeFace, so whatever the target
        // switch does to it is overwritten.
        RenderTextureSetActive(m_Active);
        m_Device.SetWorldMatrix(m_World);
        m_Device.SetProjectionMatrix(m_Projection);
        m_Device.SetViewMatrix(m_View);
        m_Device.SetViewport(m_Viewport);
    }
    // A copy would restore the saved state a second time.
    CubeDrawScope(const CubeDrawScope&) = delete;
    CubeDrawScope& operator=(const CubeDrawScope&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_World, m_View, m_Projection;
    RectInt m_Viewport;
    RenderTexture* m_Active;
};

bool FaceInMask(int32_t mask, int32_t face)
{
    // Bit n stands for face n: a mask of 5 selects faces 0 (+X) and 2 (+Y).
    return (mask & (1 << face)) != 0;
}
} // namespace

void ClearCubemapGPUMaterials()
{
    std::fill(std::begin(g_Materials), std::end(g_Materials), 0);
}

void DestroyCubemapGPUMaterials()
{
    for (int32_t& id : g_Materials)
    {
        // An ID that no longer names a material is not deleted, only forgotten.
        if (Object* material = InstanceIDMapFind(id); material != nullptr && material->Is<Material>())
            DeleteObjectInternal(material);
        id = 0;
    }
}

int32_t GetCubeFaceDrawCount()
{
    return g_FaceDraws;
}

void DrawCubeFace(float depth, GfxDevice& device, Material& material, RenderTexture* destination,
                  int32_t mipLevel, int32_t face)
{
    if (destination == nullptr || face < 0 || face >= 6)
        return;
    RenderTextureSetActive(destination, mipLevel, face, 0);
    // If the switch did not take effect, the quad would land in some other target, so nothing is
    // drawn.
    if (GetActiveRenderTexture() != destination)
        return;
    // Mip 3 of a 128 wide face is 16 wide; the lower bound keeps a viewport of 1 past the end of
    // the chain.
    const int size = std::max(destination->GetDataWidth() >> mipLevel, 1);
    device.SetViewport(RectInt{0, 0, size, size});
    // Tile-based devices (memoryless surfaces, native render passes) load a target's old contents
    // unless it is cleared first.
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.hasMemorylessRenderTextures || caps.hasNativeRenderPass)
        device.Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ColorRGBAf(1.0f, 0.0f, 0.0f, 0.0f),
                     1.0f, 0);
    ShaderKeywordSet keywords;
    // This exit comes after the switch and a possible clear, so the face may already have lost its
    // contents; the draw is not counted.
    if (!MaterialSetPass(device, material, 0, keywords, MaterialActiveSubShaderIndex(material)))
        return;
    static constexpr float kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    device.ImmediateBegin(GfxPrimitiveType::Triangles, (1u << 0) | (1u << 4));
    // Two triangles, 0-1-2 and 2-3-0, share the diagonal of the quad.
    for (int corner : {0, 1, 2, 2, 3, 0})
    {
        const float* direction = kCubeFaceCorners[face][corner];
        // Immediate mode attaches the current texture coordinate to the next vertex, so the
        // direction must be set first.
        device.ImmediateTexCoordAll(direction[0], direction[1], direction[2]);
        device.ImmediateVertex(kCorners[corner][0], kCorners[corner][1], depth);
    }
    device.ImmediateEnd();
    ++g_FaceDraws;
}

void CubeBlend(Texture* a, Texture* b, float blend, RenderTexture* destination)
{
    if (destination == nullptr || !IsGfxDeviceCreated())
        return;
    Material* material = GetCubeMaterial(kCubeBlendMaterial);
    if (material == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    CubeDrawScope scope(device);
    MaterialSetTextureProperty(*material, PropertyID("_TexA"), a);
    MaterialSetTextureProperty(*material, PropertyID("_TexB"), b);
    // NaN fails both comparisons and becomes 0.
    const float weight = blend >= 1.0f ? 1.0f : (blend > 0.0f ? blend : 0.0f);
    MaterialSetFloatProperty(*material, PropertyID("_value"), weight);
    // True only with mip maps present and automatic generation off; otherwise level 0 alone is
    // drawn.
    const bool moreLevels =
        (destination->GetDescriptor().flags & (kRTFlagMipMap | kRTFlagAutoGenerateMips)) == kRTFlagMipMap;
    const int32_t level = PropertyID("_Level");
    int32_t mip = 0;
    // A width of 128 gives mips 0 to 7, the last one 1 x 1. Each face of a level is drawn once, so
    // a single depth will do.
    for (int size = destination->GetDataWidth(); size > 0; size >>= 1, ++mip)
    {
        MaterialSetFloatProperty(*material, level, float(mip));
        for (int32_t face = 0; face < 6; ++face)
            DrawCubeFace(kFirstDepth, device, *material, destination, mip, face);
        if (!moreLevels)
            break;
    }
    MaterialSetTextureProperty(*material, PropertyID("_TexA"), nullptr);
    MaterialSetTextureProperty(*material, PropertyID("_TexB"), nullptr);
}

// Each level is blurred from the one above it, alternating between the textures. With width 8,
// firstLevel 1 and no last limit, level 1 goes from first to second, 2 back to first and 3 to
// second; then levels 1 and 3 are copied to first. Level 0 of first is only read.
void CubeConvolve(RenderTexture* first, RenderTexture* second, bool skipCopy, int32_t faceMask,
                  int32_t firstLevel, int32_t lastLevel, bool finalCopy)
{
    if (first == nullptr || second == nullptr || !IsGfxDeviceCreated())
        return;
    Material* copy = GetCubeMaterial(kCubeCopyMaterial);
    Material* blur = GetCubeMaterial(kCubeBlurMaterial);
    if (copy == nullptr || blur == nullptr)
        return;
    // This changes the textures themselves, and the filter stays at point after the return; the
    // scope below restores only device state.
    TextureSetFilterMode(*first, kTexFilterPoint);
    TextureSetFilterMode(*second, kTexFilterPoint);
    GfxDevice& device = GetGfxDevice();
    if (!device.IsInsideFrame())
        device.BeginFrame();
    CubeDrawScope scope(device);
    const int32_t mainTex = PropertyID("_MainTex");
    const int32_t levelID = PropertyID("_Level");
    const bool distinct = first != second;
    float depth = kFirstDepth;
    auto draw = [&](Material& material, RenderTexture* destination, int32_t level)
    {
        // The depth drops with each quad across all passes of the call, because the lambda shares
        // one variable by reference. Faces outside the mask keep their contents and use no step.
        for (int32_t face = 0; face < 6; ++face)
            if (FaceInMask(faceMask, face))
            {
                DrawCubeFace(depth, device, material, destination, level, face);
                depth -= kDepthStep;
            }
    };
    const int width = first->GetDataWidth();
    int32_t lastProcessed = 0;
    // The bound of 31 keeps the shift valid for an int. With kCubeConvolveAllLevels the loop ends
    // once the width shifts down to 0.
    for (int32_t level = 1; level < 31 && (width >> level) > 0 && level <= lastLevel; ++level)
    {
        // Levels below firstLevel count too, as this records how far down the chain the loop came.
        lastProcessed = level;
        if (level >= firstLevel)
        {
            const int size = width >> level;
            // One texel of the level being written, not of the one being read: at width 128, level
            // 2 gives 1/32.
            MaterialSetFloatProperty(*blur, PropertyID("_Texel"), 1.0f / float(size));
            MaterialSetFloatProperty(*blur, PropertyID("_Scale"), 1.0f);
            MaterialSetFloatProperty(*blur, PropertyID("_Radius"), 3.0f);
            MaterialSetFloatProperty(*blur, levelID, float(level - 1));
            // Odd levels are written into the second texture from the first, even ones back.
            const bool odd = (level & 1) != 0;
            // The source is where the previous level was just written: level 3 reads level 2 from
            // first and writes to second, so distinct textures are never read and written in the
            // same draw.
            RenderTexture* source = odd ? first : second;
            RenderTexture* destination = odd ? second : first;
            MaterialSetTextureProperty(*blur, mainTex, source);
            draw(*blur, destination, level);
        }
        else if (level == firstLevel - 1 && (level & 1) != 0 && distinct && !skipCopy)
        {
            // The next blur reads this level from the second texture.
            MaterialSetTextureProperty(*copy, mainTex, first);
            // With firstLevel 4, level 3 is copied over because level 4 reads from second. With
            // firstLevel 3, level 2 is read from first, where it already lies. Under skipCopy the
            // second texture must hold the level beforehand.
            MaterialSetFloatProperty(*copy, levelID, float(level));
            draw(*copy, second, level);
        }
    }
    // Runs only if the loop came down to 1 x 1, and gives second the levels above firstLevel that
    // were not blurred.
    if (finalCopy && lastProcessed > 0 && (width >> lastProcessed) == 1)
    {
        MaterialSetTextureProperty(*copy, mainTex, first);
        for (int32_t level = 0; level < firstLevel && (width >> level) > 0; ++level)
        {
            MaterialSetFloatProperty(*copy, levelID, float(level));
            draw(*copy, second, level);
        }
    }
    if (distinct)
    {
        // The odd levels went into the second texture: bring them back so that the first holds the chain.
        MaterialSetTextureProperty(*copy, mainTex, second);
        // Level 0 is never blurred, so the start is at least 1. For levels 2 to 7 this copies 3, 5
        // and 7; the even ones are in first already.
        for (int32_t level = std::max(firstLevel, 1); level <= lastProcessed; ++level)
        {
            if ((level & 1) == 0)
                continue;
            MaterialSetFloatProperty(*copy, levelID, float(level));
            draw(*copy, first, level);
        }
    }
    MaterialSetTextureProperty(*copy, mainTex, nullptr);
    MaterialSetTextureProperty(*blur, mainTex, nullptr);
}
