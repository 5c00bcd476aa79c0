/*
 * Changes one material's emission in a system's kit buffers, and keeps sorted queues of system
 * ids. The emission path checks that each buffer exists, converts the colour, marks and colours
 * the material in the workspace, then rebuilds the emissive buffer from the texels. That order
 * matters, since the rebuild reads the workspace the two earlier steps have changed.
 */
#include "Runtime/GI/Enlighten/FastAlbedoUpdates.h"

#include <algorithm>
#include <cstring>

#include "GIKit/Materials.h"
#include "Runtime/GI/Enlighten/GIColorSpace.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"

namespace
{
GIKit::GeoGuid GuidOfHash(const Hash128& hash)
{
    GIKit::GeoGuid id;
    static_assert(sizeof(id) == sizeof(hash.u32), "a material id is a 128-bit hash");
    std::memcpy(&id, hash.u32, sizeof(id));
    return id;
}
} // namespace

bool FastEmissionUpdate(const Hash128& materialId, RadiosityData* rad, const float colour[4])
{
    if (rad == nullptr || colour == nullptr)
        return false;
    GIKit::DynamicMaterialWorkspace* workspace = rad->GetDynamicMaterialWorkspace();
    uint8_t* emissiveTexels = rad->GetEmissiveTextureData();
    GIKit::EmissiveBuffer* emissive = rad->GetEmissiveBuffer();
    if (workspace == nullptr || emissiveTexels == nullptr || emissive == nullptr ||
        rad->materialData == nullptr)
        return false;

    // The fourth component is passed on unconverted.
    const float linear[4] = {GammaToLinear(colour[0]), GammaToLinear(colour[1]), GammaToLinear(colour[2]),
                             colour[3]};
    // Scratch memory for the two material calls below, sized from this system's material data.
    void* lookup = GIKit::GeoAllocate(
        GIKit::CalcMaterialGuidsLookupWorkspaceSize(rad->materialData), 16, __FILE__, __LINE__,
        "Enlighten::CalcMaterialGuidsLookupWorkspaceSize(radData->materialData) 16");
    if (lookup == nullptr)
        return false;
    const GIKit::GeoGuid material = GuidOfHash(materialId);
    const GIKit::GeoGuid any = GIKit::GeoGuid::Invalid();
    const bool marked =
        GIKit::InitialiseMaterialEmissiveAsDynamic(workspace, rad->materialData, material, any, any, lookup);
    const bool coloured =
        GIKit::SetMaterialEmissiveColour(workspace, rad->materialData, material, any, any, linear, lookup);
    // Freed before either result is tested, so the failure returns below need no cleanup.
    GIKit::GeoFree(lookup, __FILE__, __LINE__, "emissiveWorkspaceMemory");

    int32_t width = 0;
    int32_t height = 0;
    if (!marked || !coloured || !rad->GetOutputTextureSize(width, height))
        return false;
    // Rows are tightly packed at 8 bytes a texel: a width of 64 gives a pitch of 512.
    const GIKit::TextureParams texture{emissiveTexels, width, height, width * 8};
    return GIKit::InitialiseEmissiveBufferFromTexture(workspace, rad->materialData, texture,
                                                      kGIMaterialTextureLevel, emissive);
}

bool InsertSortedSystemId(dynamic_array<GIKit::GeoGuid>& queue, const GIKit::GeoGuid& id)
{
    // The binary search relies on the queue already being sorted by GeoGuidLess. It finds the
    // first entry not less than id, which is either id itself or the place to insert it.
    GIKit::GeoGuid* at = std::lower_bound(queue.begin(), queue.end(), id, GIKit::GeoGuidLess);
    if (at != queue.end() && *at == id)
        return false;
    queue.insert(at, id);
    return true;
}
