#pragma once
// Projector render nodes: after the renderers' nodes of a queue are finished, each projector of the
// render manager's set may add one node that redraws every receiving node (the earlier nodes whose
// bounds meet the projector's frustum, outside its ignored layers) with the projector's material and
// matrices. The node's data (ProjectorNodeData, with the receivers' indices after it) lies in the
// queue's page memory; the node holds one reference to the material's record through its material
// entry (released with the queue) and one through its data (released by its cleanup callback).
//
// What this floor cannot see is asked through ProjectorNodeHooks, filled by the floor above: the
// projector's placement (its transform's world-to-local matrix) and the current camera's values.
// Without a placement a projector adds no node; without a current camera no camera test applies.
//
// Threads: main thread (the queue's finishing step and the render loop's draw).

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Matrix4x4.h"

class GfxDevice;
class Material;
class Projector;
class RenderNodeQueue;
struct PagedBuffer;
struct RenderNode;
struct GlobalShaderPassState;
struct SharedMaterialData;

// The built-in matrices a receiver is drawn with ("durez_Projector", "durez_ProjectorDistance",
// "durez_ProjectorClip").
inline constexpr int kBuiltinMatrixProjector = 11;
inline constexpr int kBuiltinMatrixProjectorDistance = 12;
inline constexpr int kBuiltinMatrixProjectorClip = 13;

// The current camera's values a projector node is checked against.
struct ProjectorCameraValues
{
    uint32_t cullingMask = 0xFFFFFFFFu;
    // Whether the camera culls for one scene, and that scene's 64-bit culling value.
    bool hasCullingScene = false;
    uint64_t sceneCullingMask = 0;
    // Whether the camera renders with a replacement shader that resolves.
    bool replacementShaderResolves = false;
};

struct ProjectorNodeHooks
{
    // The projector's world-to-local matrix; false when it has no placement.
    bool (*getWorldToLocal)(const Projector& projector, Matrix4x4f& worldToLocal) = nullptr;
    // The render manager's current camera; false when none is current.
    bool (*getCurrentCamera)(ProjectorCameraValues& camera) = nullptr;
};
// The table must outlive its installation; null removes it.
void SetProjectorNodeHooks(const ProjectorNodeHooks* hooks);

// The data of one projector node.
struct ProjectorNodeData
{
    PPtr<Material> material;
    // One reference, released by the node's cleanup.
    SharedMaterialData* materialData = nullptr;
    // Frustum to texture space (0..1 across the frustum).
    Matrix4x4f projectorMatrix;
    // x becomes the distance along the projector's axis over the far plane.
    Matrix4x4f projectorDistanceMatrix;
    // x becomes (distance - near) / (far - near).
    Matrix4x4f projectorClipMatrix;
    Matrix4x4f viewProjection;
    int32_t subShaderIndex = 0;
    int32_t passCount = 0;
    int32_t receiverCount = 0;
    // Indices into the queue's node array, in node order (stored right after this record).
    const int32_t* receivers = nullptr;
    RenderNodeQueue* queue = nullptr;
    int32_t nodeIndex = 0;
};

// The four matrices of a projector at world-to-local W (ProjectorNodeData's fields).
void ComputeProjectorMatrices(const Projector& projector, const Matrix4x4f& worldToLocal,
                              ProjectorNodeData& data);

// Adds at most one node, at nodeIndex of the queue's node array (which must hold it), for the
// projector over the first `count` nodes of `nodes`; its data comes from `pages`. True when a node
// was added.
bool AddProjectorNode(RenderNodeQueue& queue, PagedBuffer& pages, int32_t nodeIndex,
                      const Projector& projector, const RenderNode* nodes, int32_t count);
// The finishing step of a queue: each projector in order tries to add its node after the queue's
// prepared nodes (over those nodes); sets the queue's projector count and sizes its node array to
// the prepared count plus that count. Answers the projector count.
int32_t AddProjectorNodes(RenderNodeQueue& queue, PagedBuffer& pages, Projector* const* projectors,
                          size_t count);

// Redraws each receiver of the projector node at nodeIndex: the three built-in matrices for the
// receiver, its transform, then for each pass of the projector material's sub-shader the material's
// keywords pushed into the context's set, the pass set up, and (when it is usable) the receiver's
// sub-meshes drawn through its own draw callback, except those whose material ignores projectors.
void DrawProjectorReceivers(RenderNodeQueue& queue, int32_t nodeIndex, GfxDevice& device,
                            GlobalShaderPassState& context);
// The cleanup callback of a projector node: releases its data's material reference.
void CleanupProjectorNode(RenderNode* nodes, int32_t index);
