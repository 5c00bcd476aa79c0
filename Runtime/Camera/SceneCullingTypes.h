#pragma once
// The records scene culling reads: one node per renderer of the scene (RegistryNode, also read by
// the kernels as RendererCullRecord) kept in flat arrays parallel to the renderers' world bounds,
// the culling parameters a camera or a shadow-casting light fills, and the list of visible node
// indices the kernels write. Plain records; see SceneCulling.h for the kernels and
// RendererRegistry.h for who owns the arrays.

#include <cstddef>
#include <cstdint>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Vector3.h"

class BaseRenderer;

// Scene mask of a new node: the culling range test needs it to share a bit with the camera's.
inline constexpr uint64_t kDefaultSceneCullingMask = 0x8000000000000000ull;

// Flags word of a node.
inline constexpr uint32_t kRegistryNodeLODIndexMask = 0x0FFFFFFFu;
inline constexpr uint32_t kRegistryNodeWantsWillRender = 1u << 28;
inline constexpr uint32_t kRegistryNodeRemovalPending = 1u << 29;
inline constexpr uint32_t kRegistryNodeShadowModeShift = 30;
// Shadow-casting mode of a node that only casts shadows.
inline constexpr uint32_t kShadowCastingShadowsOnly = 3;

struct RegistryNode
{
    uint64_t sceneCullingMask = kDefaultSceneCullingMask;
    BaseRenderer* renderer = nullptr; // null: a hole, never visible
    uint32_t layer = 0;
    int32_t occlusionIndex = -1;
    uint16_t lodSetIndex = 0;
    // The occlusion-test flag (1 by default): 0 keeps the node out of occlusion tests. The kernels
    // partition lists by it.
    uint16_t occlusionTest = 1;
    uint8_t lodMask = 0; // LOD levels of the node (the LOD fade mode's byte)
    uint8_t reserved[3] = {};
    uint32_t flags =
        0; // bits 0-27 LOD group index, 28 wants "OnWillRenderObject", 29 removal pending, 30-31 shadows

    uint32_t GetLODGroupIndex() const { return flags & kRegistryNodeLODIndexMask; }
    uint32_t GetShadowCastingMode() const { return flags >> kRegistryNodeShadowModeShift; }
    bool IsRemovalPending() const { return (flags & kRegistryNodeRemovalPending) != 0; }
};
using RendererCullRecord = RegistryNode;

inline constexpr int kMaxSceneCullingPlanes = 10;
inline constexpr int kSceneCullingLayerCount = 32;
// The plane whose normal gives the direction of planar per-layer distances (the far plane).
inline constexpr int kLayerDistancePlane = 5;

enum class LayerCullMode : int32_t
{
    kNone = 0,
    kPlanar = 1,
    kSpherical = 2,
};

// One LOD set: per LOD group index the mask of the levels shown now.
struct LODVisibilitySet
{
    const uint8_t* masks = nullptr;
};

struct SceneCullingParameters
{
    Plane cullingPlanes[kMaxSceneCullingPlanes];
    int32_t cullingPlaneCount = 0;      // planes face inward: p is inside when n.p + d >= 0
    uint32_t cullingMask = 0xFFFFFFFFu; // one bit per layer
    uint64_t sceneCullingMask = kDefaultSceneCullingMask;
    // 0: no limit. Planar mode: the distance term of a plane along plane 5's normal; spherical: a
    // distance from the view position.
    float layerCullDistances[kSceneCullingLayerCount] = {};
    LayerCullMode layerCullMode = LayerCullMode::kNone;
    Vector3f viewPosition;
    const LODVisibilitySet* lodVisibility = nullptr; // indexed by a node's LOD set
};

// Indices of visible nodes, ascending. The caller gives room for the whole range it culls.
struct VisibleIndexList
{
    uint32_t* indices = nullptr;
    size_t count = 0;
    size_t capacity = 0;
};
