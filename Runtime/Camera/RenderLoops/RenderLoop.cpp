/*
 * Renders one camera: a reference-counted context holds the scene's nodes and the frame's queues,
 * and RunRenderLoop fills it and then drives the passes through the RenderLoopSteps interface.
 * CreateRenderLoopContext has to come first, since RunRenderLoop only reports an error when the
 * loop has no context. Camera data is stored before the queues are built, because sort distances
 * read the matrix, position and sort mode from the context. ReleaseRenderLoopContext ends the
 * render and may keep the context as a spare, so that queue storage carries over to the next one.
 */
#include "Runtime/Camera/RenderLoops/RenderLoop.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderLoops/DepthPass.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeTypes.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderSelection.h"

// Folds every value but the two deferred paths into forward, so RunRenderLoop can test for "not
// forward" and then choose between just two loops.
int32_t RenderLoopDrawnPath(int32_t renderingPath)
{
    if (renderingPath == kRenderingPathDeferredShading || renderingPath == kRenderingPathDeferredLighting)
        return renderingPath;
    return kRenderingPathForward;
}

// The caller owns the result and gives it back through DestroyRenderLoop, which frees it under the
// same memory label.
RenderLoop* CreateRenderLoop()
{
    return NEW_WITH_LABEL(RenderLoop, kMemRenderer)();
}

void DestroyRenderLoop(RenderLoop* loop)
{
    if (loop == nullptr)
        return;
    // This has to precede the spare check: releasing may park the current context in spareContext,
    // and the block below then frees it. In the other order that context would leak.
    ReleaseRenderLoopContext(*loop);
    if (RenderLoopContext* spare = loop->spareContext)
    {
        loop->spareContext = nullptr;
        spare->Release();
    }
    DeleteWithLabel(loop, kMemRenderer);
}

// Hands out the loop's own array, not a copy, so the reference is valid only while the loop lives.
dynamic_array<ImageFilter>& RenderLoopGetOpaqueImageFilters(RenderLoop& loop)
{
    return loop.imageFilters.opaqueImageFilters;
}

RenderLoopContext::RenderLoopContext(MemLabelId label)
    : ThreadSharedObject(label), opaqueQueue(label), transparentQueue(label), callbackNodes(label)
{
}

RenderLoopContext::~RenderLoopContext() = default;

void RenderLoopContext::OnRelease()
{
    DestroyRenderLoopContext(*this);
}

void DestroyRenderLoopContext(RenderLoopContext& context)
{
    context.DropScene();
    context.transparentQueue.clear();
    context.opaqueQueue.clear();
    context.callbackNodes.clear();
}

void RenderLoopContext::DropScene()
{
    if (scene != nullptr)
        scene->Release();
    scene = nullptr;
    // Both node pointers aim into the scene object, so they must go together with the reference
    // that kept it alive.
    nodes = nullptr;
    commandBufferNodes = nullptr;
}

// The two culling structs are copied by value, but shadowMapCache stays a plain pointer, so the
// cache must outlive its use through the context. A null input leaves default values;
// hasShadowCullingData tells default shadow data from real data.
void CopyRenderLoopShadowData(RenderLoopContext& context, const ShadowCullContext* shadowCulling,
                              const SceneCullingParameters* sceneCulling,
                              CameraShadowMapCache* shadowMapCache)
{
    context.shadowCullingData = shadowCulling != nullptr ? *shadowCulling : ShadowCullContext();
    // The copied struct would otherwise still point at parameters owned by the caller, whose
    // lifetime the context does not control.
    context.shadowCullingData.cullingParameters = nullptr;
    context.hasShadowCullingData = shadowCulling != nullptr;
    context.sceneCullingParameters = sceneCulling != nullptr ? *sceneCulling : SceneCullingParameters();
    context.sceneCullingParameters.lodVisibility = nullptr;
    context.shadowMapCache = shadowMapCache;
}

void SetRenderLoopCallbackNodes(RenderLoopContext& context, const RenderLoopCallbackNode* nodes, size_t count)
{
    // Emptied before the null test, so a null node array also removes the callbacks of an earlier
    // call.
    context.callbackNodes.resize(0);
    if (nodes == nullptr)
        return;
    for (size_t i = 0; i < count; ++i)
    {
        if (nodes[i].function != nullptr)
            context.callbackNodes.push_back(nodes[i]);
    }
    // Stability keeps callbacks of equal queue in the order given: A at 3000, B at 2000 and C at
    // 2000 become B, C, A.
    std::stable_sort(context.callbackNodes.begin(), context.callbackNodes.end(),
                     [](const RenderLoopCallbackNode& a, const RenderLoopCallbackNode& b)
                     { return a.renderQueue < b.renderQueue; });
}

RenderLoopContext* CreateRenderLoopContext(RenderLoop& loop, SharedRendererScene* scene,
                                           int32_t renderManagerMode)
{
    // Comes first because it may turn the loop's current context into the very spare that is
    // picked up next.
    ReleaseRenderLoopContext(loop);
    // A context kept from the last render is made fresh in place; otherwise a new one. Contexts live
    // under the renderer's label: the loop may keep one from frame to frame.
    RenderLoopContext* context = loop.spareContext;
    loop.spareContext = nullptr;
    if (context != nullptr)
    {
        // The kept queues come back empty with their storage, so a steady frame's queues do not
        // grow again.
        dynamic_array<RenderQueueEntry> opaque(std::move(context->opaqueQueue));
        dynamic_array<RenderQueueEntry> transparent(std::move(context->transparentQueue));
        dynamic_array<RenderLoopCallbackNode> callbacks(std::move(context->callbackNodes));
        // Rebuilding in place resets what the release left set, such as camera and shadow data.
        // The three arrays must be moved out beforehand, or the destructor would free their
        // storage. They are already empty, since the release resized them to 0.
        context->~RenderLoopContext();
        new (context) RenderLoopContext(kMemRenderer);
        context->opaqueQueue.swap(opaque);
        context->transparentQueue.swap(transparent);
        context->callbackNodes.swap(callbacks);
    }
    else
        context = NEW_WITH_LABEL(RenderLoopContext, kMemRenderer)(kMemRenderer);
    context->owner = &loop;
    context->renderManagerMode = renderManagerMode;
    if (scene != nullptr)
    {
        // Balanced by the Release in DropScene. The node queue pointers set below are members of
        // the scene and stay valid only while this reference is held.
        scene->AddRef();
        context->scene = scene;
        context->nodes = &scene->m_NodeQueue;
        context->commandBufferNodes = &scene->m_SecondNodeQueue;
    }
    loop.context = context;
    return context;
}

void ReleaseRenderLoopContext(RenderLoop& loop)
{
    RenderLoopContext* context = loop.context;
    // Cleared before anything else, so a second call finds null and returns.
    loop.context = nullptr;
    if (context == nullptr)
        return;
    // Held by nothing else (no render job still reads it) and no spare yet: emptied as a release
    // would, and kept.
    if (context->GetRefCount() == 1 && loop.spareContext == nullptr)
    {
        // The queues keep their storage for the next render.
        context->DropScene();
        context->transparentQueue.resize(0);
        context->opaqueQueue.resize(0);
        context->callbackNodes.resize(0);
        // The loop's reference moves to spareContext with the count still 1; DestroyRenderLoop is
        // what finally releases it if no later render takes it.
        loop.spareContext = context;
        return;
    }
    // Gives up only the loop's reference. Another holder keeps its nodes and queues intact, which
    // is why they are not emptied on this path.
    context->Release();
}

void SetupContextCameraData(RenderLoopContext& context, const RenderLoopCameraInput& camera,
                            bool skipCallbackNodes, bool hasReplacementShader)
{
    context.worldToCameraMatrix = camera.worldToCamera;
    context.cameraPosition = camera.position;
    std::copy(camera.targetPixelRect, camera.targetPixelRect + 4, context.targetPixelRect);
    context.cameraType = camera.cameraType;
    int32_t mode = camera.followsDefaultSortMode ? camera.settingsSortMode : camera.cameraSortMode;
    context.sortAxis = camera.followsDefaultSortMode ? camera.settingsSortAxis : camera.cameraSortAxis;
    // Any value other than the three concrete modes is settled by the projection, so the context
    // ends up with a mode ComputeSortDistance can handle.
    if (mode != kTransparencySortPerspective && mode != kTransparencySortOrthographic &&
        mode != kTransparencySortCustomAxis)
        mode = camera.orthographic ? kTransparencySortOrthographic : kTransparencySortPerspective;
    context.transparencySortMode = mode;
    context.skipCallbackNodes = skipCallbackNodes;
    context.hasReplacementShader = hasReplacementShader;
}

// Gives the signed sort distance, which falls as the object moves away, and the unbiased
// camera-space z. A positive fudge makes an object count as farther. On an unknown mode it returns
// false and leaves both outputs untouched.
bool ComputeSortDistance(const RenderLoopContext& context, const Vector3f& c, float fudge, float& distance,
                         float& cameraSpaceZ)
{
    const float* m = context.worldToCameraMatrix.m_Data; // column-major
    // Third row of the column-major matrix times the point. With an identity matrix and c = (1, 2,
    // -5), z is -5, and an orthographic fudge of 2 turns that into a distance of -7.
    const float z = m[2] * c.x + m[6] * c.y + m[10] * c.z + m[14];
    switch (context.transparencySortMode)
    {
        case kTransparencySortOrthographic:
            distance = z - fudge;
            break;
        case kTransparencySortPerspective:
        {
            const Vector3f d = c - context.cameraPosition;
            const float squared = Dot(d, d);
            // Without a fudge the squared length is enough and the square root is saved: 5 units
            // away gives -25, the same value the other branch would reach.
            if (fudge == 0.0f)
                distance = -squared;
            else
            {
                const float s = std::sqrt(squared) + fudge;
                // Squaring loses the sign of s, so it is put back to keep the order monotonic. At
                // 5 units, fudge 2 gives s = 7 and -49, while fudge -7 gives s = -2 and +4, nearer
                // than anything with a positive s.
                distance = -(s * s * (s < 0.0f ? -1.0f : 1.0f));
            }
            break;
        }
        case kTransparencySortCustomAxis:
            // Only the position along the axis counts, not the camera's: axis (0, 1, 0), c.y = 3
            // and fudge 1 give -4.
            distance = -(Dot(context.sortAxis, c) + fudge);
            break;
        default:
            return false;
    }
    cameraSpaceZ = z;
    return true;
}

// Adds one entry per drawable material of each node that survives culling. It appends without
// clearing, so it relies on the empty queues of a context fresh from CreateRenderLoopContext.
void BuildRenderQueues(RenderLoopContext& context, const RenderQueueBuildInput& input)
{
    if (input.source == nullptr)
        return;
    const RenderQueueSource& source = *input.source;
    const size_t count = source.GetNodeCount();
    for (size_t i = 0; i < count; ++i)
    {
        RenderQueueNodeInput node;
        source.GetNode(i, node);
        // Both bits must be set to drop a node; one with a single bit set is still queued.
        if ((node.cullingFlags & kRenderNodeCulledBothBits) == kRenderNodeCulledBothBits)
            continue;
        Vector3f center = node.boundsCenter;
        uint32_t sortingValue = node.sortingValue;
        // The bits above the low 12 are the group index, so key 0x5003 means group 5. Members of a
        // group share its centre and sorting value and thus sort together, apart from their own
        // fudge. An index beyond the table falls back to the node's own values.
        const uint32_t group = node.sortingGroupKey >> 12;
        if (group != kNoSortingGroup && input.sortingGroups != nullptr && group < input.sortingGroupCount)
        {
            center = input.sortingGroups[group].center;
            sortingValue = input.sortingGroups[group].sortingValue;
        }
        // Preset because the return value is ignored: an unknown sort mode leaves both at 0.
        float distance = 0.0f;
        float z = 0.0f;
        ComputeSortDistance(context, center, node.sortingFudge, distance, z);

        for (int32_t j = 0; j < node.materialCount; ++j)
        {
            RenderQueueMaterialInput material;
            if (!source.GetMaterial(i, j, material))
                continue;
            int32_t subShader = -1;
            if (input.replacementShader != nullptr)
            {
                subShader = source.FindReplacementSubShader(material);
                // With a replacement shader, a material that has no matching subshader is not
                // drawn at all.
                if (subShader < 0)
                    continue;
            }
            // A negative custom queue means the material sets none, and the replacement
            // subshader's or the shader's own queue applies.
            int32_t queue = material.customRenderQueue;
            if (queue < 0)
                queue = input.replacementShader != nullptr ? source.GetReplacementRenderQueue(subShader)
                                                           : material.shaderRenderQueue;
            dynamic_array<RenderQueueEntry>& target =
                queue <= kLastOpaqueRenderQueue ? context.opaqueQueue : context.transparentQueue;
            RenderQueueEntry* added = target.emplace_back();
            if (added == nullptr)
            {
                // Gives up on the rest of the scene, but the entries already added stay queued and
                // are drawn.
                ErrorString("Render loop: no memory for another queue entry");
                return;
            }
            RenderQueueEntry& entry = *added;
            entry.shader = input.replacementShader != nullptr ? input.replacementShader : material.shader;
            // The shared sort ID sits above a 20-bit material ID: sort ID 3 and material 5 give
            // 0x300005. Instanced materials leave the low bits 0, so different materials with one
            // sort ID get equal keys.
            entry.materialSortKey = material.sharedSortID << 20;
            if (!material.instancingEnabled)
                entry.materialSortKey |= material.materialID & 0xFFFFFu;
            // This is the index in the source, not a count of surviving nodes, so culled nodes
            // leave gaps.
            entry.nodeIndex = uint32_t(i);
            entry.renderQueue = int16_t(queue);
            // Materials beyond the last submesh draw that submesh again: with firstSubMesh 4 and 2
            // submeshes, material 3 is clamped to offset 1 and gets submesh 5. A count of 0 turns
            // the clamp off.
            const int32_t offset = node.subMeshCount == 0 ? j : std::min(j, node.subMeshCount - 1);
            entry.subMeshIndex = int16_t(node.firstSubMesh + offset);
            entry.subShaderIndex = int16_t(subShader);
            // The index is stored from bit 1 up, so material 3 is stored as 6; a reader has to
            // shift it back.
            entry.materialIndex = uint16_t(uint32_t(j) << 1);
            entry.sortDistance = distance;
            // Negated so that points in front of the camera get a positive depth. Unlike
            // sortDistance, it carries no fudge.
            entry.cameraDepth = -z;
            // Mesh 7 with submesh 2 gives 0x70002. The mask stops a negative submesh index from
            // sign-extending over the mesh bits. Entries without instancing share the key 0.
            entry.instancingKey = material.instancingEnabled
                                      ? (node.meshID << 16) | (uint32_t(entry.subMeshIndex) & 0xFFFFu)
                                      : 0u;
            entry.sortingValue = sortingValue;
            entry.sortingGroupKey = node.sortingGroupKey;
        }
    }
}

void RenderNodeQueueSource::GetNode(size_t index, RenderQueueNodeInput& out) const
{
    const RenderNode& node = m_Nodes[index];
    out = RenderQueueNodeInput();
    out.cullingFlags = node.flags;
    out.sortingFudge = node.sortingFudge;
    out.boundsCenter = node.worldAABB.m_Center;
    out.sortingValue = node.sortingKey;
    out.sortingGroupKey = node.sortingGroup;
    out.firstSubMesh = node.staticBatchFirstSubMesh;
    out.subMeshCount = node.staticBatchSubMeshCount;
    out.meshID = node.geometryID;
    out.materialCount = std::max(node.materialCount, 0);
}

// Returning false makes BuildRenderQueues skip the slot. The index is not checked against the
// array's length, so callers must stay below the node's materialCount.
bool RenderNodeQueueSource::GetMaterial(size_t index, int32_t material, RenderQueueMaterialInput& out) const
{
    const RenderNode& node = m_Nodes[index];
    const RenderNodeMaterialEntry* entry = &node.materialEntry;
    if (node.materialEntry.IsArray())
    {
        if (node.materialEntry.entries == nullptr)
            return false;
        entry = &node.materialEntry.entries[material];
    }
    else if (material != 0)
        return false;
    SharedMaterialData* data = entry->material;
    if (data == nullptr)
        return false;
    out = RenderQueueMaterialInput();
    out.shader = data->shader.GetInstanceID() != 0 ? static_cast<const Shader*>(data->shader) : nullptr;
    out.materialID = entry->word0 >> 1;
    out.sharedSortID = data->sortID;
    out.data = data;
    out.instancingEnabled = (data->flags & kSharedMaterialInstancingVariants) != 0;
    // Per-node material data, when present, supplies the custom queue; otherwise the struct's
    // default stays.
    if (node.materialData != nullptr)
        out.customRenderQueue = node.materialData[material].renderQueue;
    if (data->builtByInstanceID != 0)
    {
        // The queue is read from the Material object that built this data. If its ID no longer
        // resolves, the default shader queue stays in place.
        PPtr<Material> owner;
        owner.SetInstanceID(data->builtByInstanceID);
        if (const Material* m = owner)
            out.shaderRenderQueue = MaterialGetRenderQueue(*m);
    }
    return true;
}

int32_t RenderNodeQueueSource::FindReplacementSubShader(const RenderQueueMaterialInput& material) const
{
    if (m_Replacement.shader == nullptr || material.data == nullptr)
        return -1;
    // The leading :: is needed because this method hides the free function of the same name.
    return ::FindReplacementSubShader(*material.data, m_Replacement);
}

int32_t RenderNodeQueueSource::GetReplacementRenderQueue(int32_t subShader) const
{
    const IntShader* form = m_Replacement.shader != nullptr ? m_Replacement.shader->GetCompiledForm() : nullptr;
    // A missing shader or compiled form answers 2000, so the entry still gets a usable queue.
    return form != nullptr ? IntShaderGetRenderQueue(*form, subShader) : 2000;
}

namespace
{
// What a deferred loop could not draw goes through the forward loop, over the targets it cleared.
void RenderForwardLeftovers(RenderLoopSteps& steps, RenderLoopContext& context,
                            dynamic_array<RenderQueueEntry>& leftovers)
{
    if (!leftovers.empty())
        steps.RunForwardLoop(context, leftovers, true, true, false, 0);
}
} // namespace

void RunRenderLoop(RenderLoop& loop, const RenderLoopFrame& frame, RenderLoopSteps& steps)
{
    RenderLoopContext* context = loop.context;
    if (context == nullptr)
    {
        ErrorString("Render loop: no context for this render");
        return;
    }
    CopyRenderLoopShadowData(*context, frame.shadowCulling, frame.sceneCulling, frame.shadowMapCache);
    // Remembered before any step runs and put back at the very end, so the wireframe state
    // survives whatever the steps do to it.
    const bool wireframe = steps.GetWireframe();
    // Must run before BuildRenderQueues, which sorts by the matrix, position and mode stored here.
    SetupContextCameraData(*context, frame.camera, frame.skipCallbackNodes,
                           frame.queues.replacementShader != nullptr);
    SetRenderLoopCallbackNodes(*context, frame.callbackNodes, frame.callbackNodeCount);
    BuildRenderQueues(*context, frame.queues);

    // Opaque geometry. Either deferred path draws its loop first and the forward loop draws what it
    // left over, over the targets it has already cleared; a camera that cannot draw the loop draws
    // its whole opaque queue forward.
    bool opaqueDrawn = false;
    const int32_t drawnPath = RenderLoopDrawnPath(frame.renderingPath);
    if (drawnPath != kRenderingPathForward)
    {
        // Filled by the deferred loop with the entries it could not draw. If that loop reports
        // false, the list is ignored and the full opaque queue goes forward instead, so nothing is
        // drawn twice.
        dynamic_array<RenderQueueEntry> leftovers(kMemTempAlloc);
        const bool drawn = drawnPath == kRenderingPathDeferredShading
                               ? steps.RunDeferredShadingLoop(*context, leftovers)
                               : steps.RunLegacyDeferredLoop(*context, leftovers);
        if (drawn)
        {
            opaqueDrawn = true;
            RenderForwardLeftovers(steps, *context, leftovers);
        }
    }
    if (!opaqueDrawn)
        steps.RunForwardLoop(*context, context->opaqueQueue, true, true, true, 0);

    steps.DrawSkybox(*context);
    steps.RenderMotionVectors(*context);
    steps.RenderHalos(*context);
    // The stereo setting is switched on just for the image effects and off again before the
    // transparent queue. These effects run before transparent objects are drawn, so they do not
    // see them.
    steps.SetTemporaryTextureStereo(*context, true);
    steps.RenderImageEffects(*context, true);
    steps.SetTemporaryTextureStereo(*context, false);
    // The frame's projection choice holds for the transparent draw alone; the matrices are loaded
    // again with true right after it.
    steps.LoadCameraMatrices(*context, frame.jitteredTransparentProjection);
    steps.RunForwardLoop(*context, context->transparentQueue, false, true, false, 0);
    // The transparent queue goes into the depth textures here on the deferred paths; the forward
    // path has none.
    steps.LoadCameraMatrices(*context, true);
    steps.SetWireframe(wireframe);
}
