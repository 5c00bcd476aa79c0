#pragma once
// The records scene culling reads: one node per renderer of the scene (RegistryNode, also read by
// the kernels as RendererCullRecord) kept in flat arrays parallel to the renderers' world bounds,
// the culling parameters a camera or a shadow-casting light fills, and the list of visible node
// indices the kernels write. Plain records; see SceneCulling.h for the kernels and
// RendererRegistry.h for who owns the arrays.

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/RegistryNodeTypes.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Vector3.h"

// Shadow-casting mode (flags bits 30-31) of a node that only casts shadows.
inline constexpr uint32_t kShadowCastingShadowsOnly = 3;

// The node as the kernels read it: its LOD group index is the LOD set, the low byte of its fade
// word the LOD levels it belongs to, flags bits 0-27 its LOD group.
inline uint8_t GetNodeLODMask(const RegistryNode& node)
{
    return uint8_t(node.lodFadeMode & 0xFFu);
}
inline uint32_t GetNodeShadowCastingMode(const RegistryNode& node)
{
    return node.flags >> kRegistryNodeCastShadowsShift;
}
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
    uint64_t sceneCullingMask = 0x8000000000000000ull;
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
