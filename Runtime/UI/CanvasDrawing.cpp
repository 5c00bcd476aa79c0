/*
 * Draws screen-space overlay canvases onto a display and supplies the default materials for
 * interface graphics. RenderCanvasOverlays picks the canvases of one display, prepares the device
 * once before the first of them, then hands each to a recursive walk that draws its batches in
 * order and descends into a nested canvas where a placeholder stands. A batch resolves its
 * material from an instance ID, matches the clip keyword to its sub-batches and issues one indexed
 * draw per pass and non-empty sub-batch. The two default materials are cached at file level until
 * they are released.
 */
#include "Runtime/UI/CanvasDrawing.h"

#include <cmath>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/Component/CameraTypes.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasBatch.h"
#include "Runtime/UI/CanvasManager.h"

namespace UI
{
namespace
{
constexpr uint32_t kDefaultMaterialHideFlags = 61;

// Null means no lookup. It is asked on every request, ahead of the caches, so one installed late
// still wins over a material already made here.
CanvasBuiltinMaterialLookup s_BuiltinLookup = nullptr;
PPtr<Material> s_DefaultMaterial;
PPtr<Material> s_ETC1Material;

Material* DefaultMaterial(PPtr<Material>& cache, int32_t kind, const char* shaderName,
                          const char* materialName)
{
    // The lookup's answer is returned without being cached, so ReleaseCached only destroys
    // materials made below.
    if (s_BuiltinLookup != nullptr)
        if (Material* builtin = s_BuiltinLookup(kind))
            return builtin;
    if (Material* cached = cache)
        return cached;
    Shader* shader = ScriptMapperFindShader(GetScriptMapper(), core::string(shaderName));
    if (shader == nullptr)
        shader = GetCachedErrorShader();
    Material* material = MaterialCreateWithShader(shader, kDefaultMaterialHideFlags);
    if (material == nullptr)
    {
        ErrorStringMsg("The \"%s\" could not be made", materialName);
        return nullptr;
    }
    material->SetName(materialName);
    cache = material;
    return material;
}

void ReleaseCached(PPtr<Material>& cache)
{
    if (Material* material = cache)
        DestroyObjectImmediately(material, true);
    // Resetting lets a later DefaultMaterial call make a fresh material instead of meeting the
    // destroyed one.
    cache = PPtr<Material>();
}

// Batches hold an instance ID, so the material is looked up at each draw. ID 0, an ID with no
// object and an object of another type all give null, and DrawBatch then skips the batch.
Material* ResolveMaterial(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = ObjectFromInstanceID(instanceID);
    return object != nullptr && object->Is<Material>() ? static_cast<Material*>(object) : nullptr;
}

// One clipping sub-batch is enough, because the keyword is switched once for the whole batch:
// values 0, 1, 0 in three sheets answer true at the second. A null sheet, or one without the
// property, counts as not clipping.
bool BatchClips(const CanvasBatchBlock& block, const CanvasBatch& batch, int32_t useClipRect)
{
    for (int32_t i = 0; i < batch.subBatchCount; ++i)
    {
        const size_t index = size_t(batch.firstSubBatch + i);
        if (index >= block.usedSubBatches)
            break;
        const ShaderPropertySheet* sheet = block.subBatches[index].properties;
        if (sheet == nullptr)
            continue;
        const int found = sheet->Find(useClipRect, ShaderPropertyKind::Float);
        if (found >= 0 && sheet->GetFloat(found) != 0.0f)
            return true;
    }
    return false;
}

void DrawBatch(GfxDevice& device, const CanvasBatchBlock& block, const CanvasBatch& batch,
               int32_t useClipRect)
{
    Material* material = ResolveMaterial(batch.material);
    if (material == nullptr || block.buffers == nullptr)
        return;
    // The state found here is kept for the restore at the end: a material with the keyword on and
    // no clipping sub-batch has it disabled for the draw and enabled again afterwards. A return
    // added in between would leave the batch's setting on the material.
    const bool keyword = MaterialIsKeywordEnabled(*material, kCanvasClipRectKeyword);
    const bool clips = BatchClips(block, batch, useClipRect);
    if (clips && !keyword)
        MaterialEnableKeyword(*material, kCanvasClipRectKeyword);
    else if (!clips && keyword)
        MaterialDisableKeyword(*material, kCanvasClipRectKeyword);

    Shader* shader = MaterialGetShaderOrError(*material);
    const int subShader = ShaderGetActiveSubShaderIndex(shader);
    VertexChannelsInfo channels;
    BuildDefaultVertexChannelsInfo(block.channelMask, channels);
    VertexDeclaration* declaration = device.GetVertexDeclaration(channels);
    const VertexStreamSource stream{block.buffers->vertexBuffer, block.vertexStride};
    const int passes = MaterialGetPassCount(*material);
    for (int pass = 0; pass < passes; ++pass)
    {
        // Every sub-batch is drawn with one pass before the next pass begins. A pass that cannot
        // be set is skipped and the following ones still run.
        if (!MaterialSetPass(device, *material, pass, GetGlobalShaderKeywords(), subShader))
            continue;
        for (int32_t i = 0; i < batch.subBatchCount; ++i)
        {
            const size_t index = size_t(batch.firstSubBatch + i);
            if (index >= block.usedSubBatches)
                break;
            const CanvasSubBatch& subBatch = block.subBatches[index];
            if (subBatch.range.indexCount == 0)
                continue;
            if (subBatch.properties != nullptr)
                device.ApplyShaderPropertiesCopied(*subBatch.properties);
            DrawBuffersRange range;
            range.topology = int32_t(GfxPrimitiveType::Triangles);
            range.firstIndexByte = subBatch.range.firstIndexByte;
            range.indexCount = subBatch.range.indexCount;
            // The first vertex is also the base added to each index, so a sub-batch's indices
            // count from 0 within its own vertices: index 2 with a first vertex of 8 reads vertex
            // 10.
            range.baseVertex = subBatch.range.firstVertex;
            range.firstVertex = subBatch.range.firstVertex;
            range.vertexCount = subBatch.range.vertexCount;
            device.DrawBuffers(block.buffers->indexBuffer, &stream, 1, &range, 1, declaration);
        }
    }

    if (clips != keyword)
    {
        if (keyword)
            MaterialEnableKeyword(*material, kCanvasClipRectKeyword);
        else
            MaterialDisableKeyword(*material, kCanvasClipRectKeyword);
    }
}

void DrawOverlayTree(GfxDevice& device, Canvas& canvas, int32_t useClipRect, int depth)
{
    // Nesting follows the transform hierarchy; a cycle cannot form, but a runaway walk must not either.
    if (depth > 256)
        return;
    // Must come before the batches are read, as a build job may still be writing them. Each level
    // of the recursion waits for its own canvas.
    WaitForCanvasGeometry(canvas);
    const dynamic_array<Canvas*>& nested = canvas.GetNestedCanvases();
    size_t nextNested = 0;
    const CanvasBatchBlock* block = FindCanvasBatchBlock(canvas);
    if (block == nullptr || block->batches.empty())
    {
        // Without batches there are no placeholders to position the nested canvases, so they are
        // drawn in list order.
        for (Canvas* child : nested)
            DrawOverlayTree(device, *child, useClipRect, depth + 1);
        return;
    }
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    for (const CanvasBatch& batch : block->batches)
    {
        if (batch.placeholder)
        {
            // Placeholders and nested canvases are paired by order: batch, placeholder, batch,
            // placeholder draws the first batch, the first nested canvas, the second batch, then
            // the second nested canvas. A placeholder past the end of the list draws nothing.
            if (nextNested < nested.size())
                DrawOverlayTree(device, *nested[nextNested++], useClipRect, depth + 1);
            continue;
        }
        // Set again for each batch, since a nested canvas drawn in between leaves its own
        // projection on the device.
        device.SetProjectionMatrix(canvas.ComputeOverlayProjection());
        device.SetViewMatrix(identity);
        device.SetWorldMatrix(identity);
        if (block->buffers != nullptr)
            DrawBatch(device, *block, batch, useClipRect);
    }
}

// Halves go up: 2.5 gives 3 and -2.5 gives -2.
int32_t RoundEdge(float value)
{
    return int32_t(std::floor(value + 0.5f));
}
} // namespace

void SetCanvasBuiltinMaterialLookup(CanvasBuiltinMaterialLookup lookup)
{
    s_BuiltinLookup = lookup;
}

Material* GetDefaultCanvasMaterial()
{
    return DefaultMaterial(s_DefaultMaterial, kBuiltinDefaultUIMaterialKind, kDefaultCanvasShaderName,
                           kDefaultCanvasMaterialName);
}

Material* GetETC1SupportedCanvasMaterial()
{
    return DefaultMaterial(s_ETC1Material, kBuiltinETC1UIMaterialKind, kETC1CanvasShaderName,
                           kETC1CanvasMaterialName);
}

void ReleaseDefaultCanvasMaterials()
{
    ReleaseCached(s_DefaultMaterial);
    ReleaseCached(s_ETC1Material);
}

// An overlay canvas costs its drawing but is not seen while a VR device is active: say so once
// per manager (its reset callback re-arms the warning).
static void WarnOverlayUnderVR(const Canvas& canvas)
{
    CanvasManager* manager = GetCanvasManagerPtr();
    const IVRDevice* vr = GetVRDevice();
    if (manager == nullptr || manager->GetWarned() || vr == nullptr || !vr->IsActive())
        return;
    manager->SetWarned(true);
    const char* name = canvas.GetName();
    if (name == nullptr || name[0] == '\0')
        WarningString("A Canvas with a render mode of ScreenSpaceOverlay is being used while VR is also enabled. "
                      "This Canvas will continue to incur a rendering cost, but will not be visible while in VR. "
                      "Is this intentional?");
    else
        WarningStringMsg("A Canvas named \"%s\" with a render mode of ScreenSpaceOverlay is being used while VR is "
                         "also enabled. This Canvas will continue to incur a rendering cost, but will not be "
                         "visible while in VR. Is this intentional?",
                         name);
}

void DrawCanvasOverlay(GfxDevice& device, Canvas& canvas)
{
    DrawOverlayTree(device, canvas, FastPropertyNameFromString("_UseClipRect"), 0);
}

size_t RenderCanvasOverlays(GfxDevice& device, Canvas* const* canvases, size_t count, int32_t display)
{
    size_t drawn = 0;
    for (size_t i = 0; i < count; ++i)
    {
        Canvas* canvas = canvases[i];
        if (canvas == nullptr || canvas->GetTargetDisplay() != display ||
            canvas->GetRenderMode() != kRenderModeScreenSpaceOverlay)
            continue;
        // Setup waits for the first matching canvas, so a display without overlays is left
        // untouched. The count is raised only after the draw, which keeps this to one run per
        // call.
        if (drawn == 0)
        {
            Vector2f size;
            if (!canvas->GetRenderingSize(size))
                return 0; // no screen to draw on
            // Only the stencil is cleared, so the colour already on the display stays under the
            // canvases.
            device.Clear(kGfxClearStencil, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
            RectInt viewport;
            viewport.x = 0;
            viewport.y = 0;
            viewport.width = RoundEdge(size.x);
            viewport.height = RoundEdge(size.y);
            device.SetViewport(viewport);
            const float width = float(viewport.width);
            const float height = float(viewport.height);
            BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
            // The last two components are one plus the reciprocal of each side: 1000 by 500 gives
            // (1000, 500, 1.001, 1.002). A side of 0 gets 1 instead of a division by zero.
            builtins.vectors[kCameraBuiltinScreenParams] =
                Vector4f(width, height, width > 0.0f ? 1.0f + 1.0f / width : 1.0f,
                         height > 0.0f ? 1.0f + 1.0f / height : 1.0f);
            builtins.dirty = 1;
            GetGlobalShaderProperties().SetFloat(FastPropertyNameFromString(kCanvasGUIZTestModeName), 8.0f);
        }
        WarnOverlayUnderVR(*canvas);
        DrawCanvasOverlay(device, *canvas);
        ++drawn;
    }
    return drawn;
}

} // namespace UI
