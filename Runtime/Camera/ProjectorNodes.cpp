/*
 * Appends nodes to a finished queue that redraw earlier nodes with a projector's material, and
 * later draws and cleans them up. AddProjectorNodes offers one slot at a time to AddProjectorNode,
 * which asks the camera, builds the matrices, culls the prepared nodes against the frustum and
 * stores the surviving indices in page memory. At draw time the node's callback goes from that
 * record back to the queue and its receivers, so the queue must stay at its address and its nodes
 * in their order until drawing ends.
 */
#include "Runtime/Camera/ProjectorNodes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/LightmapShaderState.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderNodes.h"
#include "Runtime/Geometry/Frustum.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"

namespace
{
const ProjectorNodeHooks* g_Hooks = nullptr;

static_assert(std::is_trivially_copyable_v<RenderNode>, "a projector node is written zero-filled");

// R: the identity with its first row (0, 0, 1, 0), so that x becomes the distance along the axis.
Matrix4x4f AxisDistanceRow()
{
    Matrix4x4f r;
    Matrix4x4fSetIdentity(r);
    r.Get(0, 0) = 0.0f;
    r.Get(0, 2) = 1.0f;
    return r;
}

Matrix4x4f Scale(float x, float y, float z)
{
    Matrix4x4f m;
    Matrix4x4fSetScale(m, Vector3f(x, y, z));
    return m;
}

Matrix4x4f Translate(float x, float y, float z)
{
    Matrix4x4f m;
    Matrix4x4SetTranslate(m, Vector3f(x, y, z));
    return m;
}

// Multiplies from left to right, so the last factor listed is the first one applied to a point; an
// empty list gives the identity.
Matrix4x4f Product(std::initializer_list<const Matrix4x4f*> factors)
{
    Matrix4x4f out;
    Matrix4x4fSetIdentity(out);
    for (const Matrix4x4f* m : factors)
        Matrix4x4fMultiply(out, *m, out);
    return out;
}

// The six inward planes of a clip matrix (left, right, bottom, top, near, far), normalised.
void PlanesFromClipMatrix(const Matrix4x4f& m, Plane (&planes)[kFrustumPlaneCount])
{
    for (int p = 0; p < kFrustumPlaneCount; ++p)
    {
        // Two planes share each row of the clip matrix: the fourth row plus it and minus it. For p
        // = 3, row is 1 and sign is -1, which gives w - y >= 0, the top plane.
        const int row = p / 2;
        const float sign = (p % 2) == 0 ? 1.0f : -1.0f;
        const Vector3f normal(m.Get(3, 0) + sign * m.Get(row, 0), m.Get(3, 1) + sign * m.Get(row, 1),
                              m.Get(3, 2) + sign * m.Get(row, 2));
        const float distance = m.Get(3, 3) + sign * m.Get(row, 3);
        const float length = Magnitude(normal);
        planes[p] = length > 0.0f ? Plane(normal / length, distance / length) : Plane(normal, distance);
    }
}

uint32_t LayerOf(const Projector& projector)
{
    return projector.m_GameObject != nullptr ? projector.m_GameObject->GetLayer() : 0u;
}

// Whether the current camera (if any) lets the projector add its node.
bool CameraAllows(const Projector& projector)
{
    ProjectorCameraValues camera;
    if (g_Hooks == nullptr || g_Hooks->getCurrentCamera == nullptr || !g_Hooks->getCurrentCamera(camera))
        return true;
    // Masking with 31 keeps the shift inside 32 bits. A projector without a game object is tested
    // as layer 0.
    if ((camera.cullingMask & (1u << (LayerOf(projector) & 31u))) == 0)
        return false;
    if (camera.hasCullingScene)
    {
        const uint64_t own = projector.m_GameObject != nullptr
                                 ? GameObjectGetSceneCullingMask(*projector.m_GameObject)
                                 : kGameObjectDefaultSceneMask;
        if ((own & camera.sceneCullingMask) == 0)
            return false;
    }
    return !camera.replacementShaderResolves;
}

bool MaterialIgnoresProjector(const SharedMaterialData* material)
{
    if (material == nullptr)
        return false;
    const Shader* shader = material->shader.Get();
    const ShaderScript::IntShader* form = shader != nullptr ? shader->GetCompiledForm() : nullptr;
    return form != nullptr && form->ignoreProjector;
}

// The node's draw callback: the receivers with a pass context of its own.
void DrawProjectorNode(GfxDevice& device, const RenderNode& node, int32_t, uint32_t)
{
    const auto* data = static_cast<const ProjectorNodeData*>(node.customData);
    if (data == nullptr || data->queue == nullptr)
        return;
    // A fresh context for each node keeps the keywords pushed while drawing it apart from other
    // nodes' state.
    GlobalShaderPassState context;
    DrawProjectorReceivers(*data->queue, data->nodeIndex, device, context);
}

// Draws the receiver's sub-meshes for one pass: one per material, skipping ignoring materials.
void DrawReceiverSubMeshes(GfxDevice& device, const RenderNode& receiver)
{
    if (receiver.draw == nullptr)
        return;
    const bool batched = receiver.staticBatchSubMeshCount != 0;
    const BatchMesh* mesh = receiver.Mesh();
    const int32_t subMeshCount = batched ? int32_t(receiver.staticBatchSubMeshCount)
                                         : (mesh != nullptr ? int32_t(mesh->subMeshCount) : 1);
    const int32_t first = batched ? int32_t(receiver.staticBatchFirstSubMesh) : 0;
    for (int32_t i = 0; i < receiver.materialCount; ++i)
    {
        const SharedMaterialData* material =
            receiver.materialData != nullptr ? receiver.materialData[i].material : nullptr;
        if (MaterialIgnoresProjector(material))
            continue;
        // Materials beyond the last sub-mesh repeat that last one: 2 sub-meshes and 3 materials
        // give 0, 1, 1, and a static batch starting at sub-mesh 4 gives 4, 5, 5. The inner max
        // keeps the index at 0 for a mesh that reports no sub-meshes.
        receiver.draw(device, receiver, std::min(i, std::max(subMeshCount - 1, 0)) + first, 0);
    }
}
} // namespace

void SetProjectorNodeHooks(const ProjectorNodeHooks* hooks)
{
    g_Hooks = hooks;
}

void ComputeProjectorMatrices(const Projector& projector, const Matrix4x4f& worldToLocal,
                              ProjectorNodeData& data)
{
    const float nearPlane = projector.m_NearClipPlane;
    const float farPlane = projector.m_FarClipPlane;
    Matrix4x4f projection;
    if (projector.m_Orthographic)
    {
        const float size = projector.m_OrthographicSize;
        const float aspect = projector.m_AspectRatio;
        Matrix4x4SetOrtho(projection, -size * aspect, size * aspect, -size, size, nearPlane, farPlane);
    }
    else
        Matrix4x4SetPerspective(projection, projector.m_FieldOfView, projector.m_AspectRatio, nearPlane,
                                farPlane);
    // The projection expects points in front at negative z, while the projector's local space has
    // them at positive z, so z is negated first.
    const Matrix4x4f flip = Scale(1.0f, 1.0f, -1.0f);
    const Matrix4x4f half = Scale(0.5f, 0.5f, 1.0f);
    const Matrix4x4f centre = Translate(0.5f, 0.5f, 0.0f);
    const Matrix4x4f axis = AxisDistanceRow();
    const Matrix4x4f overFar = Scale(1.0f / farPlane, 1.0f / farPlane, 1.0f / farPlane);
    const float range = farPlane - nearPlane;
    const Matrix4x4f overRange = Scale(1.0f / range, 1.0f / range, 1.0f / range);
    const Matrix4x4f fromNear = Translate(-nearPlane, -nearPlane, -nearPlane);
    // Halving local x and y and adding 0.5 times w after the projection maps the divided
    // coordinates from -1..1 to 0..1: -1 becomes 0, 0 becomes 0.5 and 1 becomes 1.
    data.projectorMatrix = Product({&centre, &projection, &flip, &half, &worldToLocal});
    // With the far plane at 100, a point 25 units along the axis gets x = 0.25.
    data.projectorDistanceMatrix = Product({&axis, &overFar, &worldToLocal});
    // The near distance is subtracted before the division: near 10 and far 110 put a distance of
    // 60 at (60 - 10) / 100 = 0.5.
    data.projectorClipMatrix = Product({&axis, &overRange, &fromNear, &worldToLocal});
    // Left without the halving and the shift, because PlanesFromClipMatrix needs clip coordinates
    // that run from -w to w.
    data.viewProjection = Product({&projection, &flip, &worldToLocal});
}

bool AddProjectorNode(RenderNodeQueue& queue, PagedBuffer& pages, int32_t nodeIndex,
                      const Projector& projector, const RenderNode* nodes, int32_t count)
{
    if (nodeIndex < 0 || size_t(nodeIndex) >= queue.m_Nodes.size())
    {
        ErrorStringMsg("AddProjectorNode: node %d is outside the queue's %zu nodes", nodeIndex,
                       queue.m_Nodes.size());
        return false;
    }
    Material* material = projector.m_Material.Get();
    if (material == nullptr || !CameraAllows(projector))
        return false;
    Matrix4x4f worldToLocal;
    if (g_Hooks == nullptr || g_Hooks->getWorldToLocal == nullptr ||
        !g_Hooks->getWorldToLocal(projector, worldToLocal))
        return false;
    // Both comparisons are negated so that a NaN plane is refused as well. Passing them also keeps
    // the divisions by far and by the range in ComputeProjectorMatrices away from zero.
    if (!(projector.m_FarClipPlane > projector.m_NearClipPlane) || !(projector.m_FarClipPlane > 0.0f))
        return false; // an empty frustum meets nothing

    ProjectorNodeData data;
    ComputeProjectorMatrices(projector, worldToLocal, data);
    Plane planes[kFrustumPlaneCount];
    PlanesFromClipMatrix(data.viewProjection, planes);
    const int32_t candidates = nodes != nullptr ? std::max(std::min(count, nodeIndex), 0) : 0;
    // Counting first gives the exact size of the index list, and a projector that meets nothing
    // returns before it takes page memory or a material reference.
    int32_t receivers = 0;
    for (int32_t i = 0; i < candidates; ++i)
        if ((projector.m_IgnoreLayers & (1u << (nodes[i].layer & 31u))) == 0 &&
            IntersectAABBFrustum(nodes[i].worldAABB, planes))
            ++receivers;
    if (receivers == 0)
        return false;

    // Page memory is handed out in steps of 4 bytes: room to align the record.
    constexpr size_t kAlign = alignof(ProjectorNodeData);
    void* memory = RenderNodeQueueAllocateData(pages, sizeof(ProjectorNodeData) +
                                                          size_t(receivers) * sizeof(int32_t) + kAlign - 1);
    // The reference is taken in the last step that can fail, so no early return has to release it.
    SharedMaterialData* record = memory != nullptr ? MaterialAcquireForRendering(*material) : nullptr;
    if (record == nullptr)
        return false;
    // Rounds up to the next multiple of the alignment: with kAlign 8, address 0x1004 becomes
    // 0x1008. The kAlign - 1 extra bytes requested above cover the largest such shift.
    auto* stored = reinterpret_cast<ProjectorNodeData*>((reinterpret_cast<uintptr_t>(memory) + kAlign - 1) &
                                                        ~uintptr_t(kAlign - 1));
    int32_t* indices = reinterpret_cast<int32_t*>(stored + 1);
    int32_t written = 0;
    // The test must match the counting loop exactly; a node that passed only here would be written
    // past the room allocated for the list.
    for (int32_t i = 0; i < candidates; ++i)
        if ((projector.m_IgnoreLayers & (1u << (nodes[i].layer & 31u))) == 0 &&
            IntersectAABBFrustum(nodes[i].worldAABB, planes))
            indices[written++] = i;
    const Shader* shader = MaterialGetShaderOrError(*material);
    data.material = projector.m_Material;
    data.materialData = record;
    data.subShaderIndex = ShaderGetActiveSubShaderIndex(shader);
    data.passCount = MaterialGetPassCount(*material);
    data.receiverCount = receivers;
    data.receivers = indices;
    data.queue = &queue;
    data.nodeIndex = nodeIndex;
    new (stored) ProjectorNodeData(data);

    RenderNode& node = queue.m_Nodes[size_t(nodeIndex)];
    // The slot comes from an uninitialised resize, so stale bytes have to be cleared before the
    // fields are set.
    std::memset(static_cast<void*>(&node), 0, sizeof(RenderNode));
    node.layer = LayerOf(projector);
    node.projectorNode = 1;
    RenderNodeSetMaterials(&record, 1, pages, node);
    node.materialCount = 1;
    node.customData = stored;
    node.draw = &DrawProjectorNode;
    node.cleanup = &CleanupProjectorNode;
    return true;
}

int32_t AddProjectorNodes(RenderNodeQueue& queue, PagedBuffer& pages, Projector* const* projectors,
                          size_t count)
{
    const int32_t prepared = queue.m_PreparedCount;
    if (prepared < 0 || size_t(prepared) > queue.m_Nodes.size())
    {
        ErrorStringMsg("AddProjectorNodes: the queue's %d prepared nodes are not in its %zu nodes", prepared,
                       queue.m_Nodes.size());
        queue.m_ProjectorCount = 0;
        return 0;
    }
    // All slots are made before the first node is added, so the array does not grow while
    // AddProjectorNode holds pointers into it. If the resize fails, no projector is tried.
    if (!queue.m_Nodes.resize_uninitialized(size_t(prepared) + count))
        count = 0;
    int32_t added = 0;
    // A projector that adds nothing leaves its slot to the next one. With 10 prepared nodes and
    // the second of three projectors refused, nodes land at 10 and 11 and the array ends with 12.
    // Passing prepared as the count keeps projector nodes from receiving each other.
    for (size_t i = 0; i < count; ++i)
        if (projectors[i] != nullptr &&
            AddProjectorNode(queue, pages, prepared + added, *projectors[i], queue.m_Nodes.data(), prepared))
            ++added;
    queue.m_ProjectorCount = added;
    queue.m_Nodes.resize_uninitialized(size_t(prepared + added));
    return added;
}

void DrawProjectorReceivers(RenderNodeQueue& queue, int32_t nodeIndex, GfxDevice& device,
                            GlobalShaderPassState& context)
{
    if (nodeIndex < 0 || size_t(nodeIndex) >= queue.m_Nodes.size())
        return;
    const auto* data = static_cast<const ProjectorNodeData*>(queue.m_Nodes[size_t(nodeIndex)].customData);
    if (data == nullptr)
        return;
    Material* material = data->material.Get();
    if (material == nullptr)
        return; // the material went away since the node was made
    for (int32_t r = 0; r < data->receiverCount; ++r)
    {
        const int32_t index = data->receivers[r];
        if (index < 0 || size_t(index) >= queue.m_Nodes.size())
            continue;
        const RenderNode& receiver = queue.m_Nodes[size_t(index)];
        BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
        // The stored matrices start from world space; multiplying by the receiver's world matrix
        // makes them start from its object space.
        Matrix4x4fMultiply(data->projectorMatrix, receiver.worldMatrix,
                           builtins.matrices[kBuiltinMatrixProjector]);
        Matrix4x4fMultiply(data->projectorDistanceMatrix, receiver.worldMatrix,
                           builtins.matrices[kBuiltinMatrixProjectorDistance]);
        Matrix4x4fMultiply(data->projectorClipMatrix, receiver.worldMatrix,
                           builtins.matrices[kBuiltinMatrixProjectorClip]);
        builtins.dirty = 1;
        device.SetWorldMatrixAndType(receiver.worldMatrix, receiver.transformType);
        for (int32_t pass = 0; pass < data->passCount; ++pass)
        {
            ShaderKeywordsSavedState saved;
            const ShaderKeywordSet none;
            PushShaderKeywords(
                saved, data->materialData != nullptr ? data->materialData->keywords.words : none.words,
                context.keywords);
            // A pass that cannot be set up is skipped without leaving the loop body, so the pop
            // below still restores the keywords.
            if (MaterialSetPass(device, *material, pass, context.keywords, data->subShaderIndex))
                DrawReceiverSubMeshes(device, receiver);
            PopShaderKeywords(saved);
        }
    }
}

void CleanupProjectorNode(RenderNode* nodes, int32_t index)
{
    auto* data = static_cast<ProjectorNodeData*>(nodes[index].customData);
    if (data == nullptr || data->materialData == nullptr)
        return;
    data->materialData->Release();
    // Clearing the pointer makes a second call on the node return early instead of releasing the
    // reference twice. The record's memory is not freed here, as it belongs to the queue's pages.
    data->materialData = nullptr;
}
