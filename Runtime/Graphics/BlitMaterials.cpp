/*
 * Copies textures into render targets or the back buffer by drawing a two-triangle quad with a
 * material. The public functions pick a material (a cached built-in one or the caller's), bind the
 * source as "_MainTex", make the destination active through ActivateTarget and end in DrawQuad,
 * which puts the device's matrices and viewport back afterwards. Array textures are handled one
 * slice at a time, with the slice index given to the shader as a float property. The target made
 * active stays active after the call, and property values set on a material persist, so each blit
 * sets those it depends on. Built-in materials are made on first use and remembered in g_Cache
 * until ClearBlitMaterials.
 */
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
// Indexed by the BlitMaterialKind value, so the order has to follow that enum.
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
    // Instance IDs rather than pointers: a material destroyed elsewhere is then no longer found
    // and is made again, where a pointer would dangle. 0 stands for none yet.
    int32_t materials[kBlitMaterialKindCount] = {};
    // One flag per kind, so a blit repeated every frame logs its missing shader once.
    bool reported[kBlitMaterialKindCount] = {};
};
BlitMaterialCache g_Cache;

struct BlitMaterialsStatic
{
    BlitMaterialsStatic()
    {
        // No start-up callback, because GetBlitMaterial fills the cache on demand; only the
        // clean-up is registered.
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
    // An ID that no longer resolves, or resolves to something other than a material, counts as a
    // miss and falls through to creation.
    if (Object* cached = InstanceIDMapFind(g_Cache.materials[index]);
        cached != nullptr && cached->Is<Material>())
        return static_cast<Material*>(cached);
    Shader* shader = ScriptMapperFindShader(GetScriptMapper(), core::string(kBlitShaderNames[index]));
    if (shader == nullptr)
    {
        // Only the message is limited to once; the shader lookup runs again at each call, so blits
        // start working as soon as the shader can be found.
        if (!g_Cache.reported[index])
            ErrorString("Unable to blit. Shader is not yet initialized!");
        g_Cache.reported[index] = true;
        return nullptr;
    }
    Material* material = MaterialCreateWithShader(shader, kMaterialInternalHideFlags);
    // A failed creation stores 0, which makes the next call try again.
    g_Cache.materials[index] = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

// Forgets the IDs and re-arms the error messages; the materials themselves are not destroyed here.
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
    // Without a back buffer surface there is no size to draw at, and the blit fails.
    const RenderSurfaceBase* backBuffer = GetGfxDevice().GetBackBufferColorSurface();
    if (backBuffer == nullptr)
        return false;
    width = int(backBuffer->width);
    height = int(backBuffer->height);
    return true;
}

// Dimensions whose layers are chosen by slice index; a plain cube is left out because
// ActivateTarget selects its face instead.
bool IsSliced(int dimension)
{
    return dimension == kTexDim2DArray || dimension == kTexDim3D || dimension == kTexDimCubeArray;
}

// Returns false, with nothing sent to the device, when the material cannot set up this pass.
bool DrawPass(GfxDevice& device, Material& material, int pass, const BlitQuadVertex (&quad)[4],
              bool withColor)
{
    ShaderKeywordSet keywords;
    if (!MaterialSetPass(device, material, pass, keywords, MaterialActiveSubShaderIndex(material)))
        return false;
    // Position, texture coordinate 0 and, for the immediate quad, colour; as two triangles.
    device.ImmediateBegin(GfxPrimitiveType::Triangles, (1u << 0) | (1u << 4) | (withColor ? 1u << 3 : 0u));
    // The two triangles share the diagonal from corner 0 to corner 2, so four corners become six
    // vertices.
    for (int corner : {0, 1, 2, 2, 3, 0})
    {
        // Colour and texture coordinate are set ahead of the position, since in immediate mode the
        // position call completes the vertex with the current attributes.
        if (withColor)
            device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
        device.ImmediateTexCoordAll(quad[corner].u, quad[corner].v, 0.0f);
        device.ImmediateVertex(quad[corner].x, quad[corner].y, quad[corner].z);
    }
    device.ImmediateEnd();
    return true;
}

// A pass outside the material's passes is logged and draws nothing.
bool IsValidPass(Material& material, int pass)
{
    if (pass == kBlitAllPasses)
        return true;
    // Valid indices run from 0 to passes - 1, so a material with 2 passes accepts 0 and 1;
    // kBlitAllPasses was already let through above.
    const int passes = MaterialGetPassCount(material);
    if (pass >= 0 && pass < passes)
        return true;
    const char* name = material.GetName();
    ErrorStringMsg("Invalid pass number (%d) for Graphics.Blit (Material \"%s\" with %d passes)", pass,
                   name != nullptr && name[0] != '\0' ? name : "(Unknown material)", passes);
    return false;
}

// The quad over the whole active target (width x height), the device's matrices and viewport saved
// and restored.
bool DrawQuad(Material& material, int pass, const RectInt& target, const float (&sourceRect)[4], bool flipped,
              bool withColor)
{
    // Checked before any device state is changed, so this early return has nothing to restore.
    if (!IsGfxDeviceCreated() || !IsValidPass(material, pass))
        return false;
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f world = device.GetWorldMatrix();
    const Matrix4x4f view = device.GetViewMatrix();
    const Matrix4x4f projection = device.GetProjectionMatrix();
    const RectInt viewport = device.GetViewport();
    Matrix4x4f identity, ortho;
    Matrix4x4fSetIdentity(identity);
    // Maps x and y from 0..1 onto the whole viewport, which lets the quad be given in unit
    // coordinates whatever the target's size.
    Matrix4x4SetOrtho(ortho, 0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    // The view-projection product is formed when the view is set: the projection goes first.
    device.SetViewport(target);
    device.SetWorldMatrix(identity);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(identity);
    BlitQuadVertex quad[4];
    FillBlitQuad(sourceRect, flipped, quad);
    bool drawn = false;
    if (pass == kBlitAllPasses)
    {
        const int passes = MaterialGetPassCount(material);
        // The draw stands left of the || so that it runs even after an earlier pass has drawn; the
        // result is true when at least one pass did.
        for (int i = 0; i < passes; ++i)
            drawn = DrawPass(device, material, i, quad, withColor) || drawn;
    }
    else
        drawn = DrawPass(device, material, pass, quad, withColor);
    // Projection before view here too, so that the product is formed again from the restored pair.
    device.SetWorldMatrix(world);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetViewport(viewport);
    return drawn;
}

// Makes the target active (a cube face, or a slice of an array or volume); false when it did not
// become active or has no size.
bool ActivateTarget(RenderTexture* target, int face, int slice, int& width, int& height)
{
    // A null target is the back buffer and is treated as a plain 2D target, which ignores both
    // face and slice.
    const int dimension = target != nullptr ? target->GetDimension() : kTexDim2D;
    RenderTextureSetActive(target, 0, dimension == kTexDimCube ? face : -1, IsSliced(dimension) ? slice : 0);
    // Reading the active target back shows whether the switch took effect; the size is asked for
    // only then, so a failed switch leaves width and height unwritten.
    return GetActiveRenderTexture() == target && TargetSize(target, width, height);
}
} // namespace

// Binds the source over whatever "_MainTex" held before and leaves it bound; the viewport covers
// the whole target.
bool BlitTextureWithMaterial(Texture& source, RenderTexture* target, int face, int slice, Material& material,
                             int pass)
{
    if (!IsGfxDeviceCreated())
        return false;
    int width = 0, height = 0;
    if (!ActivateTarget(target, face, slice, width, height))
        return false;
    // Property IDs are looked up at each call: one kept across calls would outlive a destroyed and
    // re-created name registry and name some other property in the new one.
    const int32_t mainTex = FastPropertyNameFromString("_MainTex");
    MaterialSetTextureProperty(material, mainTex, &source);
    // The material may be a shared one whose scale and offset an earlier GraphicsBlitWithFlags
    // changed, so they are put back to the whole texture.
    MaterialSetTextureScaleAndOffset(material, mainTex, Vector2f(1, 1), Vector2f(0, 0));
    float texelWidth = 0.0f, texelHeight = 0.0f;
    // A negative texel height is taken as the sign of a vertically flipped source and makes the
    // quad flip to match.
    source.GetTexelSize(texelWidth, texelHeight);
    return DrawFullTargetQuad(material, pass, width, height, texelHeight < 0.0f);
}

// Draws into whatever target is active and does not switch it; width and height must be that
// target's size for the quad to cover it.
bool DrawFullTargetQuad(Material& material, int pass, int width, int height, bool flipped)
{
    const float wholeSource[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    return DrawQuad(material, pass, RectInt{0, 0, width, height}, wholeSource, flipped, false);
}

bool BlitQuad(Texture* source, const float (&texCoords)[4], RenderTexture* destination, int slice,
              Material& material)
{
    if (!IsGfxDeviceCreated())
        return false;
    int width = 0, height = 0;
    if (!ActivateTarget(destination, -1, slice, width, height))
        return false;
    const int32_t mainTex = FastPropertyNameFromString("_MainTex");
    // The source is optional: a null one, or a material without "_MainTex", still draws the quad,
    // unflipped.
    const bool bindSource = source != nullptr && MaterialHasProperty(material, mainTex);
    bool flipped = false;
    if (bindSource)
    {
        MaterialSetTextureProperty(material, mainTex, source);
        MaterialSetTextureScaleAndOffset(material, mainTex, Vector2f(1, 1), Vector2f(0, 0));
        float texelWidth = 0.0f, texelHeight = 0.0f;
        source->GetTexelSize(texelWidth, texelHeight);
        flipped = texelHeight < 0.0f;
    }
    // Draws every pass with white vertex colour, for shaders that multiply by it; the other blits
    // send no colour.
    const bool drawn =
        DrawQuad(material, kBlitAllPasses, RectInt{0, 0, width, height}, texCoords, flipped, true);
    // Unbinds the source, so the material does not go on referring to it after the draw.
    if (bindSource)
        MaterialSetTextureProperty(material, mainTex, nullptr);
    return drawn;
}

bool BlitQuadBuiltin(BlitMaterialKind kind, Texture* source, const float (&texCoords)[4],
                     RenderTexture* destination, int slice)
{
    Material* material = GetBlitMaterial(kind);
    if (material == nullptr)
        return false;
    // The same index picks the source slice in the shader and, through BlitQuad, the destination
    // slice when the destination has slices.
    if (kind == BlitMaterialKind::kTexArraySlice)
        MaterialSetFloatProperty(*material, FastPropertyNameFromString("_ArraySliceIndex"), float(slice));
    return BlitQuad(source, texCoords, destination, slice, *material);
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
    // Limited to the slices both sides have: 6 source slices into an array of 4 copies slices 0 to
    // 3.
    const int slices = arrayTarget ? std::min(source.GetSliceCount(), destination->GetSliceCount()) : 1;
    const int32_t sliceIndex = FastPropertyNameFromString("_ArraySliceIndex");
    // An array without slices reports false rather than a success that drew nothing.
    bool drawn = slices > 0;
    for (int slice = 0; slice < slices; ++slice)
    {
        MaterialSetFloatProperty(*material, sliceIndex, float(slice));
        // The blit stands left of the && so that a failed slice does not stop the later ones; the
        // result is true only when each slice was drawn.
        drawn = BlitTextureWithMaterial(source, destination, -1, slice, *material, kBlitAllPasses) && drawn;
    }
    return drawn;
}
} // namespace

// A null source means the screen: the destination grabs an area of its own size from the origin.
// With both null there is nothing to do.
bool GraphicsBlit(Texture* source, RenderTexture* destination)
{
    if (source == nullptr)
    {
        if (destination == nullptr)
            return false;
        destination->GrabScreen(0, 0, destination->GetDataWidth(), destination->GetDataHeight());
        return true;
    }
    // A texture cannot be sampled while it is the target being drawn to, so copying one onto
    // itself is refused.
    if (source == destination || !IsGfxDeviceCreated())
        return false;
    // Tested before the depth check, so a depth array also goes through the slice copy.
    if (source->GetDimension() == kTexDim2DArray)
        return BlitArraySlices(*source, destination);
    Material* material =
        GetBlitMaterial(source->IsDepthTexture() ? BlitMaterialKind::kCopyDepth : BlitMaterialKind::kCopy);
    return material != nullptr &&
           BlitTextureWithMaterial(*source, destination, -1, 0, *material, kBlitAllPasses);
}

bool GraphicsBlitIntoRect(Texture& source, RenderTexture* destination, const RectInt& rect)
{
    const float wholeSource[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    return GraphicsBlitPartIntoRect(source, wholeSource, destination, rect);
}

bool GraphicsBlitPartIntoRect(Texture& source, const float (&sourceRect)[4], RenderTexture* destination,
                              const RectInt& rect, int sourceSlice)
{
    // Written as !(x > 0) so that a NaN extent is refused along with zero and negative ones, as
    // every comparison with NaN is false.
    if (&source == destination || !IsGfxDeviceCreated() || rect.width <= 0 || rect.height <= 0 ||
        !(sourceRect[2] > 0.0f) || !(sourceRect[3] > 0.0f))
        return false;
    // An array cannot be bound as the plain copy's 2D texture: its slice goes through the slice copy.
    const bool array = source.GetDimension() == kTexDim2DArray;
    Material* material = GetBlitMaterial(array ? BlitMaterialKind::kTexArraySlice : BlitMaterialKind::kCopy);
    int width = 0, height = 0;
    // The material is tested first, so a missing shader leaves the active target unchanged. The
    // size is needed only as proof that the target is usable.
    if (material == nullptr || !ActivateTarget(destination, -1, 0, width, height))
        return false;
    // A negative slice is raised to 0, so -3 reads slice 0.
    if (array)
        MaterialSetFloatProperty(*material, FastPropertyNameFromString("_ArraySliceIndex"),
                                 float(sourceSlice > 0 ? sourceSlice : 0));
    const int32_t mainTex = FastPropertyNameFromString("_MainTex");
    MaterialSetTextureProperty(*material, mainTex, &source);
    MaterialSetTextureScaleAndOffset(*material, mainTex, Vector2f(1, 1), Vector2f(0, 0));
    float texelWidth = 0.0f, texelHeight = 0.0f;
    source.GetTexelSize(texelWidth, texelHeight);
    // The rectangle becomes the viewport, so the unit quad fills just that area; sourceRect
    // selects the part of the texture that lands there.
    return DrawQuad(*material, kBlitAllPasses, rect, sourceRect, texelHeight < 0.0f, false);
}

namespace
{
// The built-in material GraphicsBlit draws a source of this kind with.
BlitMaterialKind BuiltinKindFor(const Texture& source)
{
    // Array before depth, the same precedence as in GraphicsBlit.
    if (source.GetDimension() == kTexDim2DArray)
        return BlitMaterialKind::kTexArraySlice;
    return source.IsDepthTexture() ? BlitMaterialKind::kCopyDepth : BlitMaterialKind::kCopy;
}
} // namespace

bool GraphicsBlitWithFlags(Texture* source, RenderTexture* destination, uint32_t flags, bool arrayMode,
                           Material* material, int pass, const Vector2f& scale, const Vector2f& offset)
{
    // With neither source nor material this is a screen grab, and the flags, pass, scale and
    // offset play no part.
    if (material == nullptr && source == nullptr)
        return GraphicsBlit(nullptr, destination);
    if (!IsGfxDeviceCreated() || (source != nullptr && source == destination))
        return false;
    if (material == nullptr)
    {
        material = GetBlitMaterial(BuiltinKindFor(*source));
        // The caller's pass number belonged to a material that was not given, so the built-in one
        // draws with all its passes.
        pass = kBlitAllPasses;
        // The built-in slice copy copies an array slice by slice, as GraphicsBlit does.
        arrayMode = arrayMode || source->GetDimension() == kTexDim2DArray;
        if (material == nullptr)
            return false;
    }
    // DrawQuad checks the pass again, but testing here logs a bad one once instead of once per
    // slice, and before the material or the target is changed.
    if (!IsValidPass(*material, pass))
        return false;
    bool flipped = false;
    // Without the flag the material keeps its own "_MainTex", and the quad is drawn unflipped
    // because the source's orientation is not consulted.
    if ((flags & kBlitFlagBindSource) != 0 && source != nullptr)
    {
        const int32_t mainTex = FastPropertyNameFromString("_MainTex");
        MaterialSetTextureProperty(*material, mainTex, source);
        MaterialSetTextureScaleAndOffset(*material, mainTex, scale, offset);
        float texelWidth = 0.0f, texelHeight = 0.0f;
        source->GetTexelSize(texelWidth, texelHeight);
        flipped = texelHeight < 0.0f;
    }
    const bool setDestination = (flags & kBlitFlagSetDestination) != 0;
    // Without the destination flag the draw goes to the target that is already active, and the
    // destination argument is ignored.
    RenderTexture* target = setDestination ? destination : GetActiveRenderTexture();
    int slices = 1;
    if (arrayMode && target != nullptr && target->GetDimension() == kTexDim2DArray)
    {
        // Example: a target of 6 slices and an array source of 2 gives 2 draws; a source that is
        // not an array is drawn into all 6. Any other target gets one draw.
        slices = target->GetSliceCount();
        if (source != nullptr && source->GetDimension() == kTexDim2DArray)
            slices = std::min(slices, source->GetSliceCount());
    }
    const int32_t sliceIndex = FastPropertyNameFromString("_ArraySliceIndex");
    bool drawn = slices > 0;
    for (int slice = 0; slice < slices; ++slice)
    {
        int width = 0, height = 0;
        // Written even for a single slice, so an index left on the material by an earlier blit
        // does not carry over.
        if (arrayMode)
            MaterialSetFloatProperty(*material, sliceIndex, float(slice));
        // Several slices need a switch for each one even when the caller asked to keep the active
        // target, which is then left on its last slice. A single draw without the flag leaves the
        // active target alone and just reads its size.
        if (setDestination || slices > 1)
        {
            // Stops at the first slice that cannot be activated; slices drawn before it keep their
            // new contents although the call reports false.
            if (!ActivateTarget(target, -1, slice, width, height))
                return false;
        }
        else if (!TargetSize(target, width, height))
            return false;
        drawn = DrawFullTargetQuad(*material, pass, width, height, flipped) && drawn;
    }
    return drawn;
}
