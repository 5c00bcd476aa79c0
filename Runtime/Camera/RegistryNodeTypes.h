#pragma once
// RegistryNode: the renderer registry's record of one renderer taking part in culling (a scene
// node). Culling walks arrays of them; the visible lists handed to the render node queue index
// them. Plain data; written on the main thread, read by culling and node-building jobs while the
// registry defers changes.

#include <atomic>
#include <cstdint>

class BaseRenderer;

struct RegistryNode
{
    // The culling range test needs a bit shared with the camera's scene mask.
    uint64_t sceneCullingMask = 0x8000000000000000ull;
    BaseRenderer* renderer = nullptr;
    uint32_t layer = 0;
    // The occlusion object index, -1 when none.
    int32_t occlusionIndex = -1;
    uint16_t lodGroupIndex = 0;
    // Whether occlusion tests apply (the renderer's dynamic-occludee bit).
    uint16_t occlusionTest = 1;
    // Low byte: the LOD levels of the group that list the renderer (its LOD mask); byte 1: the
    // group's fade mode (0 none: the node's fade stays 0).
    uint32_t lodFadeMode = 0;
    // Bits 0-27 the LOD index (0: no LOD), bit 28 wants "OnWillRenderObject", bit 29 no node is to be
    // added (removal pending), bits 30-31 the renderer's cast-shadows mode.
    uint32_t flags = 0;
};

inline constexpr uint32_t kRegistryNodeLODIndexMask = 0x0FFFFFFFu;
inline constexpr uint32_t kRegistryNodeWantsWillRenderObject = 1u << 28;
inline constexpr uint32_t kRegistryNodeNoRenderNode = 1u << 29;
inline constexpr uint32_t kRegistryNodeCastShadowsShift = 30;
inline constexpr uint32_t kRegistryNodeLODFadeModeShift = 8;

// The LOD word of a node in a group: the renderer's LOD mask and the group's fade mode.
inline uint32_t MakeRegistryNodeLODWord(uint8_t lodMask, uint8_t fadeMode)
{
    return uint32_t(lodMask) | (uint32_t(fadeMode) << kRegistryNodeLODFadeModeShift);
}
inline uint8_t RegistryNodeLODFadeMode(const RegistryNode& node)
{
    return uint8_t(node.lodFadeMode >> kRegistryNodeLODFadeModeShift);
}

// The scene culling mask's two 32-bit halves as intermediate renderers give them.
inline uint64_t MakeRegistrySceneCullingMask(int32_t low, int32_t high)
{
    return static_cast<uint64_t>(static_cast<uint32_t>(low)) |
           (static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32);
}

// The pending-removal mark (bit 29). The registry sets it on the main thread while changes are
// deferred, when node-building or culling jobs may be reading the same word: both sides go through
// these two.
inline bool RegistryNodeIsPendingRemoval(const RegistryNode& node)
{
    // atomic_ref needs a modifiable object; the load does not modify it.
    return (std::atomic_ref<uint32_t>(const_cast<uint32_t&>(node.flags)).load(std::memory_order_relaxed) &
            kRegistryNodeNoRenderNode) != 0;
}
inline void RegistryNodeMarkPendingRemoval(RegistryNode& node)
{
    std::atomic_ref<uint32_t>(node.flags).fetch_or(kRegistryNodeNoRenderNode, std::memory_order_relaxed);
}
