#include "Runtime/Camera/RenderLoops/LegacyDeferredRenderLoop.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/CulledLights.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
uint32_t FloatBits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Within the shadow distance: the entry's depth, or its bounds' nearest reach along the view axis.
bool InShadowRange(const LegacyDeferredBaseInput& input, const RenderQueueEntry& entry,
                   const DeferredEntryInfo& info)
{
    if (entry.cameraDepth <= input.shadowDistance)
        return true;
    const Vector3f extents = (info.boundsMax - info.boundsMin) * 0.5f;
    const Vector3f& a = input.viewAxis;
    const float reach = std::fabs(a.x) * extents.x + std::fabs(a.y) * extents.y + std::fabs(a.z) * extents.z;
    return entry.cameraDepth - reach <= input.shadowDistance;
}

void MergeBounds(const DeferredEntryInfo& info, DeferredClassifyResult& result)
{
    result.receiverMin = Vector3f(std::min(result.receiverMin.x, info.boundsMin.x),
                                  std::min(result.receiverMin.y, info.boundsMin.y),
                                  std::min(result.receiverMin.z, info.boundsMin.z));
    result.receiverMax = Vector3f(std::max(result.receiverMax.x, info.boundsMax.x),
                                  std::max(result.receiverMax.y, info.boundsMax.y),
                                  std::max(result.receiverMax.z, info.boundsMax.z));
}
} // namespace

bool LegacyDeferredDistanceSort(int32_t opaqueSortMode, bool hiddenSurfaceRemoval)
{
    return opaqueSortMode == 1 || (opaqueSortMode == 0 && !hiddenSurfaceRemoval);
}

bool LegacyDeferredLess(const LegacyDeferredSortContext& context, uint32_t a, uint32_t b)
{
    const RenderQueueEntry& ea = context.entries[a];
    const RenderQueueEntry& eb = context.entries[b];
    if (ea.sortingValue != eb.sortingValue)
        return ea.sortingValue < eb.sortingValue;
    if (ea.renderQueue != eb.renderQueue)
        return ea.renderQueue < eb.renderQueue;
    if (context.distanceSort)
    {
        const uint32_t topA = FloatBits(ea.sortDistance) >> 24;
        const uint32_t topB = FloatBits(eb.sortDistance) >> 24;
        if (topA != topB)
            return topA < topB;
    }
    const LegacyDeferredNodeKey& ka = context.keys[a];
    const LegacyDeferredNodeKey& kb = context.keys[b];
    if (ka.staticBatched && kb.staticBatched)
    {
        if (ea.materialSortKey != eb.materialSortKey)
            return ea.materialSortKey < eb.materialSortKey;
        if (ka.staticBatchID != kb.staticBatchID)
            return ka.staticBatchID < kb.staticBatchID;
        return ka.firstSubMesh < kb.firstSubMesh;
    }
    if (ka.staticBatched != kb.staticBatched)
        return ka.staticBatched;
    if (ka.lightmapWord != kb.lightmapWord)
        return ka.lightmapWord < kb.lightmapWord;
    if (ea.materialSortKey != eb.materialSortKey)
        return ea.materialSortKey < eb.materialSortKey;
    if (ea.instancingKey != eb.instancingKey)
        return ea.instancingKey > eb.instancingKey;
    if (ea.sortDistance != eb.sortDistance)
        return ea.sortDistance > eb.sortDistance;
    return ka.batchOrder > kb.batchOrder;
}

void SortLegacyDeferredOrder(const LegacyDeferredSortContext& context, uint32_t* order, size_t count)
{
    if (order == nullptr || count < 2 || context.entries == nullptr || context.keys == nullptr)
        return;
    std::stable_sort(order, order + count,
                     [&context](uint32_t a, uint32_t b) { return LegacyDeferredLess(context, a, b); });
}

void ClassifyLegacyDeferredEntries(const LegacyDeferredBaseInput& input, LegacyDeferredBaseResult& result)
{
    DeferredClassifyResult& classified = result.classified;
    classified.toForward.clear();
    classified.leftoverIndices.clear();
    classified.hasReceivers = false;
    classified.receiverMin = Vector3f(__builtin_inff(), __builtin_inff(), __builtin_inff());
    classified.receiverMax = Vector3f(-__builtin_inff(), -__builtin_inff(), -__builtin_inff());
    BuildLightLayerStencilTable(input.lightCullingMaskUnion, classified.lightLayers);
    result.stencilRefs.clear();
    if (input.count == 0 || input.entries == nullptr || input.infos == nullptr)
        return;
    if (!result.stencilRefs.resize(input.count, uint8_t(0)))
    {
        ErrorString("Legacy deferred lighting: no memory for the base pass of the queue");
        return;
    }
    classified.leftoverIndices.reserve(input.count / 16);
    for (size_t k = 0; k < input.count; ++k)
    {
        const uint32_t index = input.order != nullptr ? input.order[k] : uint32_t(k);
        if (index >= input.count)
            continue;
        const RenderQueueEntry& entry = input.entries[index];
        const DeferredEntryInfo& info = input.infos[index];
        const bool receives = info.receivesShadows && InShadowRange(input, entry, info);
        if (!info.hasDeferredSubShader)
        {
            if (receives)
            {
                MergeBounds(info, classified);
                classified.hasReceivers = true;
            }
            classified.leftoverIndices.push_back(index);
            continue;
        }
        // Drawn here: its bounds still bound the receivers of the shadow maps, but only the forward
        // leftovers read maps kept for them.
        if (receives)
            MergeBounds(info, classified);
        result.stencilRefs[index] =
            DeferredGBufferStencilRef(info, classified.lightLayers, input.deviceGlobalStencilBits);
    }
}

DeferredGBufferClear LegacyDeferredNormalsSpecClear(int32_t cameraClearFlags)
{
    DeferredGBufferClear clear;
    const bool colorOnly = cameraClearFlags == kCameraClearNothingButColor;
    clear.clearFlags = colorOnly ? 1u : 7u;
    clear.targetFlags = colorOnly ? 4u : 12u;
    return clear;
}

ColorRGBAf LegacyDeferredLightBufferClearColor(bool hdr)
{
    return hdr ? ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f) : ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
}

bool RenderLegacyDeferredLights(const LegacyDeferredLightsInput& input, LegacyDeferredLightHost& host)
{
    if (!host.HasLegacyDeferredMaterial())
        return false;
    const ColorRGBAf clear = LegacyDeferredLightBufferClearColor(input.hdr);
    host.FireCameraEvent(kCameraEventBeforeLighting);
    bool hasBuffer = false;
    if (input.lights != nullptr)
    {
        dynamic_array<uint32_t> order(kMemTempAlloc);
        int32_t main = -1;
        BuildDeferredLightOrder(*input.lights, order, main);
        if (main >= 0)
            order.push_back(uint32_t(main));
        for (size_t i = 0; i < order.size(); ++i)
        {
            if (order[i] >= input.lights->lights.size())
                continue;
            if (!hasBuffer && !(hasBuffer = host.CreateLightBuffer(false, clear)))
                break;
            DeferredLightDraw draw = PlanDeferredLightDraw(input.lights->lights[order[i]], input.table,
                                                           input.hdr, input.qualityShadows, input.fade, host);
            draw.mainLight = main >= 0 && i + 1 == order.size();
            host.DrawLight(draw);
        }
    }
    // The final pass reads a light buffer even when no light was drawn.
    if (!hasBuffer)
        hasBuffer = host.CreateLightBuffer(true, clear);
    host.FireCameraEvent(kCameraEventAfterLighting);
    return hasBuffer;
}
