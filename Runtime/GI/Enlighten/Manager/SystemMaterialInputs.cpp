// The capture of the GI systems' albedo and emission through the meta pass (MetaPass.h): the
// pending queue is worked off within a time budget, each system's renderers drawn at twice the
// system's output size, finished into its albedo and emission texels and turned into the kit's
// material buffers. Main thread.

#include <algorithm>
#include <cstring>

#include "GIKit/Materials.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/GI/Enlighten/FastAlbedoUpdates.h"
#include "Runtime/GI/Enlighten/Manager/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/Manager/GIBudgetClock.h"
#include "Runtime/GI/Enlighten/Manager/MetaPass.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/Graphics/EnlightenSceneMapping.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"

namespace
{
// The budget comes in whole milliseconds and the clock counts nanoseconds, so a budget of 5 is
// compared as 5 * 1000000 = 5000000.
constexpr uint64_t kNanosecondsPerMillisecond = 1000000;

// Temporary memory freed when it goes out of scope.
struct TempBlock
{
    // Stays null when the allocation fails, so the capture tests it before drawing into it.
    void* data = nullptr;
    explicit TempBlock(size_t bytes) : data(MALLOC_ALIGNED(kMemTempAlloc, bytes, 16)) {}
    ~TempBlock() { FREE_WITH_LABEL(kMemTempAlloc, data); }
    // A copy would hold the same pointer, and the block would be freed twice.
    TempBlock(const TempBlock&) = delete;
    TempBlock& operator=(const TempBlock&) = delete;
};

// Copies the id's bytes unchanged, because the mapping looks its systems up by Hash128 while the
// queue holds kit ids.
Hash128 HashOfKitId(const GIKit::GeoGuid& id)
{
    Hash128 hash{};
    std::memcpy(hash.u32, &id, sizeof(hash.u32));
    return hash;
}

// The meta-pass objects of the mapping's system whose input hash is id, in renderer order.
void BuildMetaPassObjects(const EnlightenSceneMapping& mapping, const GIKit::GeoGuid& id,
                          dynamic_array<MetaPassObject>& objects)
{
    // Emptied before the lookup, so a system the mapping does not know gives an empty list and not
    // the previous contents.
    objects.clear();
    const int32_t system = mapping.FindSystemByInputHash(HashOfKitId(id));
    if (system < 0)
        return;
    const EnlightenSystemInformation& info = mapping.m_Systems[size_t(system)];
    const size_t first = info.rendererIndex;
    // Clamps a range that runs past the renderer list: with 10 renderers, a first of 8 and a size
    // of 5, the end is min(10, 13) = 10 and two entries are taken. A first beyond the list gives
    // no iteration at all.
    const size_t end = std::min(mapping.m_Renderers.size(), first + size_t(info.rendererSize));
    for (size_t i = first; i < end; ++i)
    {
        const EnlightenRendererInformation& entry = mapping.m_Renderers[i];
        // An entry whose id is 0, whose object is gone or whose object is no MeshRenderer still
        // gets a record, with a null renderer passed to the scale and offset. The records
        // therefore keep the count and order of the mapping's entries.
        Object* object = entry.renderer != 0 ? ObjectFromInstanceID(entry.renderer) : nullptr;
        const BaseRenderer* renderer = object != nullptr && object->Is<MeshRenderer>()
                                           ? static_cast<const MeshRenderer*>(object)
                                           : nullptr;
        MetaPassObject record;
        record.instanceID = entry.renderer;
        // No terrain class exists here, so no entry combines a terrain chunk's rectangle.
        record.lightmapST = RealtimeLightmapScaleOffset(renderer, entry);
        objects.push_back(record);
    }
}

// The "ecm" ids when they cover the capture's full-size raster; null otherwise (finishing then
// dilates without ids rather than reading past the image).
const uint32_t* TexelIdsFor(const RadiosityData& rad, int32_t width, int32_t height)
{
    const GIImage32* image = rad.image;
    if (image == nullptr || image->texels == nullptr || image->width != width || image->height != height)
        return nullptr;
    return image->texels;
}
} // namespace

// Returns true only when both material buffers were built. A failure part way can leave new albedo
// texels behind while the kit's buffers are still the old ones.
bool EnlightenRuntimeManager::RenderSystemMaterialInputs(const GIKit::GeoGuid& id,
                                                         const EnlightenSceneMapping& mapping,
                                                         bool renderEmission)
{
    Hash128 hash{};
    // The table leads from data hash to kit id, so going the other way means walking it until the
    // id turns up.
    for (const auto& entry : m_SystemIdByHash)
        if (entry.second == id)
        {
            hash = entry.first;
            break;
        }
    RadiosityData* rad = m_DataStore.FindSystemData(hash);
    if (rad == nullptr)
        return false;
    uint8_t* albedoTexels = rad->GetAlbedoTextureData();
    uint8_t* emissiveTexels = rad->GetEmissiveTextureData();
    GIKit::AlbedoBuffer* albedo = rad->GetAlbedoBuffer();
    GIKit::EmissiveBuffer* emissive = rad->GetEmissiveBuffer();
    GIKit::DynamicMaterialWorkspace* workspace = rad->GetDynamicMaterialWorkspace();
    // Every destination is checked before anything is drawn, so a system lacking one of them
    // leaves here with its texels unchanged.
    if (albedoTexels == nullptr || emissiveTexels == nullptr || albedo == nullptr || emissive == nullptr ||
        workspace == nullptr || rad->materialData == nullptr)
        return false;
    int32_t width = 0;
    int32_t height = 0;
    // The raster is twice the output in both directions. Comparing with half the limit keeps 2 *
    // width and 2 * height within it without computing a product that could overflow.
    if (!rad->GetOutputTextureSize(width, height) || width < 1 || height < 1 ||
        width > kMetaPassMaxSize / 2 || height > kMetaPassMaxSize / 2)
        return false;
    const size_t texels = size_t(width) * size_t(height);

    dynamic_array<MetaPassObject> objects(kMemTempAlloc);
    BuildMetaPassObjects(mapping, id, objects);
    const uint32_t* ids = TexelIdsFor(*rad, 2 * width, 2 * height);
    {
        // Drawing goes to a temporary block at four bytes a texel, 512 bytes for a 16 x 8 system,
        // and is copied over only on success. A failed draw thus leaves the old albedo in place.
        TempBlock block(texels * 4);
        if (block.data == nullptr)
            return false;
        if (!RenderAlbedoImage(2 * width, 2 * height, objects, static_cast<uint8_t*>(block.data), 1, 1,
                               kMetaPassAlbedo, 1, ids))
            return false;
        std::memcpy(albedoTexels, block.data, texels * 4);
    }
    if (renderEmission)
    {
        // Emission takes eight bytes a texel, held as uint16_t values, so the same 16 x 8 system
        // needs 1024 bytes.
        TempBlock block(texels * 8);
        if (block.data == nullptr)
            return false;
        if (!RenderEmissionImage(2 * width, 2 * height, objects, static_cast<uint16_t*>(block.data), 1, 1,
                                 kMetaPassRealtimeEmission, 1, ids))
            return false;
        std::memcpy(emissiveTexels, block.data, texels * 8);
    }
    else
        std::memset(emissiveTexels, 0, texels * 8);
    // Counted once the images are in place, even if building a kit buffer from them fails below.
    ++m_CaptureCount;
    const GIKit::TextureParams albedoTexture{albedoTexels, width, height, width * 4};
    if (!GIKit::InitialiseAlbedoBufferFromTexture(workspace, rad->materialData, albedoTexture,
                                                  kGIMaterialTextureLevel, albedo))
        return false;
    const GIKit::TextureParams emissiveTexture{emissiveTexels, width, height, width * 8};
    return GIKit::InitialiseEmissiveBufferFromTexture(workspace, rad->materialData, emissiveTexture,
                                                      kGIMaterialTextureLevel, emissive);
}

// Returns true only when it finds the queue empty. If the budget ends on the last system the
// answer is still false, and the next call returns true.
bool EnlightenRuntimeManager::RenderPendingSystemInputs(int32_t budgetMs,
                                                        const EnlightenSceneMapping& mapping)
{
    const uint64_t start = GIBudgetClockNanoseconds();
    const LightmapSettings* settings = GetLightmapSettings();
    // Without settings, or with realtime GI off, the systems are still captured, but their
    // emission is filled with zeros.
    const bool emission = settings != nullptr && IsRealtimeGIEnabled(settings->GetGISettings());
    while (!m_PendingMaterialSystems.empty())
    {
        // Taken by value, since the erase below would invalidate a reference into the queue.
        const GIKit::GeoGuid id = m_PendingMaterialSystems[0];
        if (RenderSystemMaterialInputs(id, mapping, emission))
            InsertSortedSystemId(m_ReadyMaterialSystems, id);
        // A system that failed leaves the queue too; it is not added to the ready list and this
        // loop does not try it again.
        m_PendingMaterialSystems.erase(m_PendingMaterialSystems.begin());
        const uint64_t elapsed = GIBudgetClockNanoseconds() - start;
        // Tested after the work, so a call with pending systems handles at least one even on a
        // budget of 0. The sign test comes first because a negative budget cast to uint64_t would
        // become a huge one.
        if (budgetMs <= 0 || elapsed >= uint64_t(budgetMs) * kNanosecondsPerMillisecond)
            return false;
    }
    return true;
}
