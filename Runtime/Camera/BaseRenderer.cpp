/*
 * Implements the shared behaviour of renderers on top of two packed words: the flags word, which
 * carries the type, and the sorting group word, which carries an ID and an order. Setters mask and
 * shift so that changing one part leaves its neighbour alone. Visibility notification takes the
 * type from the flags, maps it to a callback list and asks an installed function for the current
 * camera's culling data before calling that list.
 */
#include "Runtime/Camera/BaseRenderer.h"

#include <cstring>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

namespace
{
// Indexed by the numeric renderer type, so the names must stay in enum order. A list shorter than
// the count would leave null entries at its end.
const char* const kRendererTypeNames[kRendererTypeUsedCount] = {"Unknown",
                                                                "MeshRenderer",
                                                                "SkinnedMeshRenderer",
                                                                "SpriteRenderer",
                                                                "TilemapRenderer",
                                                                "ParticleRenderer",
                                                                "TrailRenderer",
                                                                "LineRenderer",
                                                                "ParticleSystemRenderer",
                                                                "BillboardRenderer",
                                                                "SpriteMask",
                                                                "SpriteShapeRenderer",
                                                                "IntermediateRenderer"};
} // namespace

const char* GetRendererTypeName(RendererType type)
{
    // As an unsigned number a negative type becomes very large, so the single comparison rejects
    // values on both sides of the table and answers null.
    const uint32_t index = static_cast<uint32_t>(type);
    return index < static_cast<uint32_t>(kRendererTypeUsedCount) ? kRendererTypeNames[index] : nullptr;
}

// Bits 19-31 of the flags word start at 0 rather than whatever the memory held, so that no reader
// ever sees indeterminate bits.
BaseRenderer::BaseRenderer(RendererType type)
    : m_Flags((static_cast<uint32_t>(type) & kRendererFlagsTypeMask) | kRendererFlagsDefaultBits),
      m_RenderingLayerMask(0xFFFFFFFFu), m_FallbackMaterialData(nullptr)
{
}

namespace
{
// Null until a provider is installed. NotifyVisibleToCurrentCamera tests it before each use.
CurrentCameraCullingDataProvider g_CurrentCameraCullingData = nullptr;
} // namespace

void SetCurrentCameraCullingDataProvider(CurrentCameraCullingDataProvider provider)
{
    g_CurrentCameraCullingData = provider;
}

void BaseRenderer::NotifyVisibleToCurrentCamera()
{
    // An index at or past the callback count means this kind of renderer has no callback list, and
    // the camera is then not even asked for.
    const size_t index = GlobalCallbackIndexForRendererKind(static_cast<size_t>(GetRendererType()));
    if (index >= kGlobalCallbackCount || g_CurrentCameraCullingData == nullptr)
        return;
    CullingCallbackData data;
    if (!g_CurrentCameraCullingData(data))
        return;
    // The callbacks expect an array of renderers, so the address of this local serves as an array
    // of one. It is valid only during the call.
    BaseRenderer* const self = this;
    GlobalCallbacksGet()[index].InvokeAllWith<BaseRenderer* const*, size_t, const CullingCallbackData*>(
        &self, 1, &data);
}

void BaseRenderer::SetSortingGroupID(uint32_t id)
{
    // The ID takes the upper 20 bits and the order the lower 12: ID 3 with order 5 is stored as
    // 0x3005. Bits of an ID above 0xFFFFF are shifted out.
    m_RendererData.sortingGroup = (m_RendererData.sortingGroup & 0xFFFu) | (id << 12);
}

void BaseRenderer::SetSortingGroupOrder(uint32_t order)
{
    // Masking keeps a large order from spilling into the ID: order 0x1005 is stored as 5.
    m_RendererData.sortingGroup = (m_RendererData.sortingGroup & ~0xFFFu) | (order & 0xFFFu);
}

uint64_t BaseRenderer::GetSortingData() const
{
    // With the group word on top, comparing two results as integers compares group ID first, then
    // order, then key. Group word 0x3005 and key 7 give 0x0000300500000007.
    return static_cast<uint64_t>(m_RendererData.sortingKey) |
           (static_cast<uint64_t>(m_RendererData.sortingGroup) << 32);
}

void BaseRenderer::SetSortingData(uint32_t sortingKey, uint32_t sortingGroup)
{
    m_RendererData.sortingKey = sortingKey;
    m_RendererData.sortingGroup = sortingGroup;
}

int32_t BaseRenderer::GetLightmapIndex(int32_t which) const
{
    // Any value of which other than 0 reads the dynamic index.
    const uint16_t index = which == 0 ? m_RendererData.lightmapIndex : m_RendererData.lightmapIndexDynamic;
    return index == kRendererNoLightmap ? -1 : static_cast<int32_t>(index);
}

void BaseRenderer::SetLightmapST(int32_t which, const Vector4f& scaleOffset)
{
    if (which == 0)
        std::memcpy(&m_RendererData.lightmapST, &scaleOffset, sizeof(Vector4f));
    else if (which == 1)
        std::memcpy(&m_RendererData.lightmapSTDynamic, &scaleOffset, sizeof(Vector4f));
}
