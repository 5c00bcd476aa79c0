/*
 * Builds a record's working buffers on demand and frees what the two kinds of record hold. Each
 * creating getter hands out its member when that is set and otherwise runs EnsureMaterialBuffers,
 * which drops and rebuilds all five buffers together. A null member therefore means "not made",
 * and the release methods null whatever they free to keep that true.
 */
#include "Runtime/GI/Enlighten/RadiosityData.h"

#include <cstring>

#include "GIKit/GeoRGBXTexture.h"
#include "GIKit/Materials.h"
#include "GIKit/Records.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"

namespace
{
// Kit memory of the given size, 16-aligned; null for size 0.
void* AllocateBuffer(size_t size, const char* text)
{
    return GEO_ALLOCATE(size, 16, text);
}

// Takes the member by reference so that it ends up null; the creating getters read null as the
// sign to build.
template <class T>
void FreeBuffer(T*& member, const char* text)
{
    GEO_FREE(member, text);
    member = nullptr;
}

// Builds a kit object in fresh memory; frees the memory when the kit refuses. The kit is asked
// also when there is no memory (a size of 0 for a record it refuses), so it reports the record.
template <class T, class Create>
T* MakeKitBuffer(size_t size, const char* text, Create&& create)
{
    void* memory = AllocateBuffer(size, text);
    // FreeBuffer later passes the made pointer to GEO_FREE, so create has to return the start of
    // this memory.
    T* made = create(memory);
    if (made == nullptr)
        GEO_FREE(memory, text);
    return made;
}
} // namespace

uint8_t* RadiosityData::GetAlbedoTextureData()
{
    // The || binds tighter than the ?:, so this reads "(set or just made) ? member : null", and
    // the member is read after the build has filled it.
    return albedoTextureData != nullptr || EnsureMaterialBuffers() ? albedoTextureData : nullptr;
}

uint8_t* RadiosityData::GetEmissiveTextureData()
{
    return emissiveTextureData != nullptr || EnsureMaterialBuffers() ? emissiveTextureData : nullptr;
}

GIKit::DynamicMaterialWorkspace* RadiosityData::GetDynamicMaterialWorkspace()
{
    return dynamicMaterialWorkspace != nullptr || EnsureMaterialBuffers() ? dynamicMaterialWorkspace
                                                                          : nullptr;
}

GIKit::AlbedoBuffer* RadiosityData::GetAlbedoBuffer()
{
    return albedoBuffer != nullptr || EnsureMaterialBuffers() ? albedoBuffer : nullptr;
}

GIKit::EmissiveBuffer* RadiosityData::GetEmissiveBuffer()
{
    return emissiveBuffer != nullptr || EnsureMaterialBuffers() ? emissiveBuffer : nullptr;
}

bool RadiosityData::GetOutputTextureSize(int32_t& width, int32_t& height) const
{
    return systemCore != nullptr && GIKit::GetTextureSize(systemCore, kGIMaterialTextureLevel, width, height);
}

bool RadiosityData::EnsureMaterialBuffers()
{
    // Frees all five, including those that did get made, so a pointer fetched before this call is
    // no longer valid after it.
    ReleaseMaterialBuffers();
    if (systemCore == nullptr || materialData == nullptr || inputWorkspace == nullptr)
        return false;
    dynamicMaterialWorkspace = MakeKitBuffer<GIKit::DynamicMaterialWorkspace>(
        GIKit::CalcDynamicMaterialWorkspaceSize(materialData), "dynamicMaterialWorkspaceSize 16",
        [&](void* memory) { return GIKit::CreateDynamicMaterialWorkspace(materialData, memory); });
    albedoBuffer = MakeKitBuffer<GIKit::AlbedoBuffer>(
        GIKit::CalcAlbedoBufferSize(inputWorkspace), "albedoBuffersSize 16",
        [&](void* memory) { return GIKit::CreateAlbedoBuffer(inputWorkspace, memory); });
    emissiveBuffer = MakeKitBuffer<GIKit::EmissiveBuffer>(
        GIKit::CalcEmissiveBufferSize(inputWorkspace), "emissiveBuffersSize 16",
        [&](void* memory) { return GIKit::CreateEmissiveBuffer(inputWorkspace, memory); });
    // The stored size is bounded by the core's payload only once the core has been checked.
    int32_t width = 0, height = 0;
    if (GIKit::ValidateRadSystemCore(systemCore) && GetOutputTextureSize(width, height))
    {
        // Each side is widened before the multiplication, so the product is not formed in int32_t.
        // A 32 × 16 level has 512 texels, which gives 2048 bytes of albedo and 4096 of emission.
        const size_t texels = size_t(width) * size_t(height);
        albedoTextureData = static_cast<uint8_t*>(AllocateBuffer(texels * 4, "width * height * sizeA 16"));
        emissiveTextureData = static_cast<uint8_t*>(AllocateBuffer(texels * 8, "width * height * sizeE 16"));
        if (albedoTextureData != nullptr)
            std::memset(albedoTextureData, 0, texels * 4);
        if (emissiveTextureData != nullptr)
            std::memset(emissiveTextureData, 0, texels * 8);
    }
    // After a partial failure the buffers that were made stay in their members until the next
    // attempt or the release.
    return dynamicMaterialWorkspace != nullptr && albedoBuffer != nullptr && emissiveBuffer != nullptr &&
           albedoTextureData != nullptr && emissiveTextureData != nullptr;
}

void RadiosityData::ReleaseMaterialBuffers()
{
    FreeBuffer(dynamicMaterialWorkspace, "dynamicMaterialWorkspace");
    FreeBuffer(albedoBuffer, "albedoBuffer");
    FreeBuffer(emissiveBuffer, "emissiveBuffer");
    FreeBuffer(albedoTextureData, "albedoTextureData");
    FreeBuffer(emissiveTextureData, "emissiveTextureData");
}

void RadiosityData::ReleaseRadiosityData()
{
    GIKit::FreeInputWorkspace(inputWorkspace);
    inputWorkspace = nullptr;
    GIKit::FreePrecomputedVisibilityData(visibility);
    visibility = nullptr;
    GIKit::FreeRadSystemCore(systemCore);
    systemCore = nullptr;
    GIKit::FreeClusterAlbedoWorkspaceMaterialData(materialData);
    materialData = nullptr;
    // Release is a member call, so null has to be tested here; the other records go to free
    // functions that take the pointer as it is.
    if (rgbxTexture != nullptr)
        rgbxTexture->Release();
    rgbxTexture = nullptr;
    FreeGIImage32(image);
    image = nullptr;
    // Works without the records freed above, since freeing a working buffer takes only its pointer
    // and a label.
    ReleaseMaterialBuffers();
}

void ProbeSetData::ReleaseProbeSetData()
{
    GIKit::FreeRadProbeSetCore(probeSetCore);
    probeSetCore = nullptr;
    FreeProbeSetPositions(positions);
    positions = nullptr;
}
