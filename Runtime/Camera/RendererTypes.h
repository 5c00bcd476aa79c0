#pragma once
// The kinds of renderers and the bit fields of a renderer's flags word, shared by the renderers, the
// renderer registry, culling and the render node queue. Plain values; any thread.

#include <cstdint>

// The kind of a renderer: a 6-bit number kept in the low bits of its flags word. Each kind's name is
// also the name under which it registers its transform-change interest.
enum class RendererType : uint32_t
{
    kUnknown = 0,
    kMeshRenderer = 1,
    kSkinnedMeshRenderer = 2,
    kSpriteRenderer = 3,
    kTilemapRenderer = 4,
    kParticleRenderer = 5,
    kTrailRenderer = 6,
    kLineRenderer = 7,
    kParticleSystemRenderer = 8,
    kBillboardRenderer = 9,
    kSpriteMask = 10,
    kSpriteShapeRenderer = 11,
    kIntermediateRenderer = 12,
};

// Kinds in use, and the size of every per-kind table.
inline constexpr int kRendererTypeUsedCount = 13;
inline constexpr int kRendererTypeTableSize = 16;

// "Unknown", "MeshRenderer", ... for a kind in use; null past them.
const char* GetRendererTypeName(RendererType type);

// The renderer flags word.
inline constexpr uint32_t kRendererFlagsTypeMask = 0x3Fu;
inline constexpr uint32_t kRendererFlagsCastShadowsShift = 6;
inline constexpr uint32_t kRendererFlagsCastShadowsMask = 3u << kRendererFlagsCastShadowsShift;
inline constexpr uint32_t kRendererFlagsReceiveShadows = 1u << 8;
// Set on a node's copy of the flags by the skinned mesh renderer.
inline constexpr uint32_t kRendererFlagsSkinnedNode = 1u << 9;
inline constexpr uint32_t kRendererFlagsMotionVectorsShift = 10;
inline constexpr uint32_t kRendererFlagsMotionVectorsMask = 3u << kRendererFlagsMotionVectorsShift;
// Bit 12 has two owners that never share a word: a Renderer component's "visible to some camera"
// flag (set by became-visible, cleared by became-invisible) and the mark every intermediate renderer
// carries. An intermediate renderer is never a Renderer component, so the meanings never meet.
// Nothing reads the bit to tell intermediate renderers apart: the renderer type (bits 0-5) does.
inline constexpr uint32_t kRendererFlagsVisible = 1u << 12;
inline constexpr uint32_t kRendererFlagsIntermediate = kRendererFlagsVisible;
inline constexpr uint32_t kRendererFlagsReflectionProbeUsageShift = 13;
inline constexpr uint32_t kRendererFlagsReflectionProbeUsageMask = 3u
                                                                   << kRendererFlagsReflectionProbeUsageShift;
inline constexpr uint32_t kRendererFlagsLightProbeUsageShift = 15;
inline constexpr uint32_t kRendererFlagsLightProbeUsageMask = 7u << kRendererFlagsLightProbeUsageShift;
inline constexpr uint32_t kRendererFlagsDynamicOccludee = 1u << 18;
// Bits 0-18: the part of the word the renderer constructor sets (bits 19-31 are left alone).
inline constexpr uint32_t kRendererFlagsConstructedMask = 0x7FFFFu;
// Bits 6-18 as constructed: cast shadows 1, receive shadows, motion vectors 1, dynamic occludee.
inline constexpr uint32_t kRendererFlagsDefaultBits = 0x40540u;

// Light-probe usage (flags bits 15-17).
enum class LightProbeUsage : uint32_t
{
    kOff = 0,
    kBlendProbes = 1,
    kUseProxyVolume = 2,
    kExplicitIndex = 3,
    // Read as kBlendProbes.
    kCustomProvided = 4,
};

inline RendererType RendererTypeFromFlags(uint32_t flags)
{
    return static_cast<RendererType>(flags & kRendererFlagsTypeMask);
}
inline uint32_t RendererCastShadowsFromFlags(uint32_t flags)
{
    return (flags & kRendererFlagsCastShadowsMask) >> kRendererFlagsCastShadowsShift;
}
inline LightProbeUsage LightProbeUsageFromFlags(uint32_t flags)
{
    return static_cast<LightProbeUsage>((flags & kRendererFlagsLightProbeUsageMask) >>
                                        kRendererFlagsLightProbeUsageShift);
}

// Sorting key of a sorting layer value and order: both signed 16-bit values biased by 0x8000.
inline uint32_t MakeRendererSortingKey(int32_t layerValue, int32_t order)
{
    return static_cast<uint32_t>(layerValue) * 65536u + static_cast<uint32_t>(order) + 0x80008000u;
}
inline constexpr uint32_t kRendererDefaultSortingKey = 0x80008000u;
// Sorting group word: bits 12-31 the group (0xFFFFF: in none), bits 0-11 the order within it.
inline constexpr uint32_t kRendererNoSortingGroup = 0xFFFFFu;
inline constexpr uint32_t kRendererDefaultSortingGroup = 0xFFFFF000u;
// A lightmap index of none.
inline constexpr uint16_t kRendererNoLightmap = 0xFFFF;
