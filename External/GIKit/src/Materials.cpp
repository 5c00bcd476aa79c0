/*
 * Averages texture texels into one albedo or emissive colour per cluster and lets chosen materials
 * replace their captured emission with a colour set at run time. Workspace and buffers are flat
 * blocks in the caller's memory: a Calc function gives the size, and a Create function zeroes the
 * block and stamps it with a magic number and a count, which the initialise and update calls
 * compare with the material record. Initialising fills a buffer's captured half and derives the
 * values half from it; updating repeats only the second step. A dynamic colour therefore reaches
 * the emissive values at the next update or initialisation.
 */
#include "GIKit/Materials.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "GIKit/PayloadLayout.h"

namespace GIKit
{
namespace
{
// Distinct marks let a call notice that it was handed the wrong kind of block.
constexpr uint32_t kWorkspaceMagic = GeoFourCC('G', 'D', 'M', 'W');
constexpr uint32_t kAlbedoMagic = GeoFourCC('G', 'A', 'L', 'B');
constexpr uint32_t kEmissiveMagic = GeoFourCC('G', 'E', 'M', 'I');
constexpr int32_t kMaxLevel = 15;

// Shared by the workspace and both cluster buffers. Its 16 bytes keep the data behind it on a
// 16-byte boundary when the memory itself starts on one.
struct BufferHeader
{
    uint32_t magic;
    uint32_t clusterCount;
    uint32_t reserved[2];
};

// One per material, indexed by material number. The colour is used only while dynamic is not zero.
struct DynamicEntry
{
    uint32_t dynamic;
    float colour[4];
};

// Keeps the material number next to its guid, because sorting by guid loses the original position.
struct LookupEntry
{
    GeoGuid guid;
    uint32_t material;
};

// Rounds up to a multiple of 16: 33 + 15 = 48 stays 48, while 32 + 15 = 47 drops to 32.
size_t RoundUp16(size_t value)
{
    return (value + 15) & ~size_t(15);
}

// Reading byte by byte works at any address and fixes the order to lowest byte first.
uint32_t LoadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

const uint8_t* Payload(const DataBlock& block)
{
    return static_cast<const uint8_t*>(block.m_DataStart);
}

// The cluster materials payload starts with the cluster count, followed by the material count at
// byte 4. The record must have been validated first, as nothing is checked here.
uint32_t MaterialCountOf(const ClusterAlbedoWorkspaceMaterialData* md)
{
    return LoadU32(Payload(md->m_ClusterMaterials) + 4);
}

uint32_t ClusterCountOf(const ClusterAlbedoWorkspaceMaterialData* md)
{
    return LoadU32(Payload(md->m_ClusterMaterials));
}

// Visits each cluster of a validated record: (cluster, material, texel count, texels).
template <class Visit>
bool ForEachCluster(const ClusterAlbedoWorkspaceMaterialData* md, Visit&& visit)
{
    // Entries vary in length with their texel count, so a cluster can be reached only by walking
    // past all earlier ones.
    const uint8_t* p = Payload(md->m_ClusterMaterials) + kClusterMaterialsHeaderSize;
    const uint32_t clusters = ClusterCountOf(md);
    for (uint32_t c = 0; c < clusters; ++c)
    {
        const uint32_t material = LoadU32(p);
        const uint32_t texels = LoadU32(p + 4);
        // A visitor stops the walk by returning false, and that result is passed on to the caller.
        if (!visit(c, material, texels, p + kClusterMaterialEntryHeaderSize))
            return false;
        p += kClusterMaterialEntryHeaderSize + size_t(texels) * sizeof(ClusterTexel);
    }
    return true;
}

struct WorkspaceView
{
    BufferHeader* header;
    DynamicEntry* entries;
};

// The entries begin right behind the header; there are as many as the header's count says.
WorkspaceView ViewOf(DynamicMaterialWorkspace* workspace)
{
    auto* header = reinterpret_cast<BufferHeader*>(workspace);
    return {header, reinterpret_cast<DynamicEntry*>(header + 1)};
}

// captured keeps what was averaged from the texture, and values is what readers get. Keeping both
// allows a dynamic colour to be applied again and again without losing the original.
struct BufferView
{
    BufferHeader* header;
    float* captured;
    float* values;
};

BufferView ViewOf(void* buffer)
{
    auto* header = static_cast<BufferHeader*>(buffer);
    float* captured = reinterpret_cast<float*>(header + 1);
    // With 3 clusters, captured takes floats 0 to 11 and values floats 12 to 23. The split depends
    // on the stored count, so the header must be filled in before this is called.
    return {header, captured, captured + size_t(header->clusterCount) * 4};
}

size_t ClusterBufferSize(uint32_t clusters)
{
    // Four captured and four output floats per cluster: 3 clusters need 16 + 3 * 32 = 112 bytes.
    return sizeof(BufferHeader) + size_t(clusters) * 8 * sizeof(float);
}

// Builds the block in memory the caller supplies and keeps owning; it must hold at least
// ClusterBufferSize bytes. The returned pointer is the same address.
void* CreateClusterBuffer(const InputWorkspace* iws, void* memory, uint32_t magic)
{
    if (!ValidateInputWorkspace(iws) || memory == nullptr)
        return nullptr;
    const uint32_t clusters = GetInputWorkspaceClusterCount(iws);
    // Zeroing also gives a fresh buffer defined, black values before any texture is read.
    std::memset(memory, 0, ClusterBufferSize(clusters));
    auto* header = static_cast<BufferHeader*>(memory);
    header->magic = magic;
    header->clusterCount = clusters;
    return memory;
}

// The checks every texture initialiser makes before touching memory; logs the first failure.
bool CheckInitialiseInputs(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* md,
                           const TextureParams& texture, int32_t level, void* buffer, uint32_t magic,
                           int32_t texelBytes)
{
    // Null pointers and an invalid record are sorted out first, because the checks below read
    // through them.
    if (workspace == nullptr || buffer == nullptr || !ValidateClusterAlbedoWorkspaceMaterialData(md))
        return false;
    const BufferHeader* header = static_cast<const BufferHeader*>(buffer);
    // The header's clusterCount field holds the number of materials in a workspace, so it is
    // compared with the material count here and with the cluster count only for the buffer.
    if (header->magic != magic || ViewOf(workspace).header->magic != kWorkspaceMagic ||
        ViewOf(workspace).header->clusterCount != MaterialCountOf(md))
    {
        GeoLogMessage(kGeoLogMessageError, "ClusterAlbedoWorkspaceMaterialData is corrupt: %s",
                      "the buffers were made for another record");
        return false;
    }
    if (header->clusterCount != ClusterCountOf(md))
    {
        GeoLogMessage(kGeoLogMessageError, "ClusterAlbedoWorkspaceMaterialData is corrupt: %s",
                      "its cluster count differs from the input workspace's");
        return false;
    }
    // Dividing the row size avoids an overflow that width times texelBytes could cause. At 4 bytes
    // a texel, a row of 400 bytes is enough for a width of 100 but not for 101.
    if (texture.texels == nullptr || texture.width <= 0 || texture.height <= 0 || level < 0 ||
        level > kMaxLevel || texture.bytesPerRow / texelBytes < texture.width)
    {
        GeoLogMessage(kGeoLogMessageError, "texture parameters are not usable (%dx%d, %d bytes a row)",
                      texture.width, texture.height, texture.bytesPerRow);
        return false;
    }
    return true;
}

// Averages each cluster's texels with sample(texel pointer, out rgba); false (logged) when a
// texel lies outside the texture.
template <class Sample>
bool AverageClusters(const ClusterAlbedoWorkspaceMaterialData* md, const TextureParams& texture,
                     int32_t level, int32_t texelBytes, float* out, Sample&& sample)
{
    // Results go straight into out, so a failure part way leaves the clusters before it already
    // overwritten.
    const auto* base = static_cast<const uint8_t*>(texture.texels);
    return ForEachCluster(
        md,
        [&](uint32_t c, uint32_t, uint32_t count, const uint8_t* texels)
        {
            float sum[4] = {0, 0, 0, 0};
            for (uint32_t t = 0; t < count; ++t)
            {
                ClusterTexel texel;
                // Copied out because the packed entries give no promise of suitable alignment for
                // ClusterTexel.
                std::memcpy(&texel, texels + size_t(t) * sizeof(ClusterTexel), sizeof(texel));
                // Texel coordinates refer to level 0, and each level halves them: x = 37 at level
                // 2 reads column 9 of the supplied texture.
                const int32_t x = texel.x >> level;
                const int32_t y = texel.y >> level;
                // Checked per texel because the record's coordinates and the texture's size come
                // from different sources.
                if (x >= texture.width || y >= texture.height)
                {
                    GeoLogMessage(kGeoLogMessageError, "ClusterAlbedoWorkspaceMaterialData is corrupt: %s",
                                  "a cluster texel lies outside the texture");
                    return false;
                }
                float rgba[4];
                // Rows are stepped by bytesPerRow and not by width, so padded rows are read
                // correctly.
                sample(base + size_t(y) * size_t(texture.bytesPerRow) + size_t(x) * size_t(texelBytes), rgba);
                for (int i = 0; i < 4; ++i)
                    sum[i] += rgba[i];
            }
            // A cluster without texels becomes zero in all channels and avoids a division by zero.
            for (int i = 0; i < 4; ++i)
                out[size_t(c) * 4 + i] = count != 0 ? sum[i] / float(count) : 0.0f;
            return true;
        });
}

// Derives the output colours of every cluster, taking the material's run-time colour when it is
// dynamic and the captured average otherwise. The material number indexes the entries directly, so
// workspace and record must already have been matched.
void ApplyEmission(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* md,
                   const BufferView& view)
{
    const WorkspaceView ws = ViewOf(workspace);
    ForEachCluster(md,
                   [&](uint32_t c, uint32_t material, uint32_t, const uint8_t*)
                   {
                       const float* source = ws.entries[material].dynamic != 0
                                                 ? ws.entries[material].colour
                                                 : view.captured + size_t(c) * 4;
                       std::memcpy(view.values + size_t(c) * 4, source, 4 * sizeof(float));
                       return true;
                   });
}

// Ties the workspace to this record by its material count, so that the material numbers found
// later stay inside the entries.
bool CheckDynamicInputs(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* md,
                        void* lookup)
{
    return workspace != nullptr && lookup != nullptr && ValidateClusterAlbedoWorkspaceMaterialData(md) &&
           ViewOf(workspace).header->magic == kWorkspaceMagic &&
           ViewOf(workspace).header->clusterCount == MaterialCountOf(md);
}

// Fills the lookup with (guid, material) sorted by guid and marks every material whose guid
// matches; false when none does.
template <class Mark>
bool ForMatchingMaterials(const ClusterAlbedoWorkspaceMaterialData* md, const GeoGuid& id,
                          const GeoGuid& instance, const GeoGuid& mesh, void* lookup, Mark&& mark)
{
    if (!instance.IsAllOnes() || !mesh.IsAllOnes())
        return false; // the records carry no instance or mesh ids
    // The lookup memory is only scratch space; it is filled and sorted anew on every call.
    const uint32_t count = MaterialCountOf(md);
    auto* entries = static_cast<LookupEntry*>(lookup);
    // The guids follow a 4-byte prefix, so they may be unaligned and are copied, not cast.
    const uint8_t* guids = Payload(md->m_MaterialGuids) + 4;
    for (uint32_t i = 0; i < count; ++i)
    {
        std::memcpy(&entries[i].guid, guids + size_t(i) * sizeof(GeoGuid), sizeof(GeoGuid));
        entries[i].material = i;
    }
    auto less = [](const LookupEntry& a, const LookupEntry& b) { return GeoGuidLess(a.guid, b.guid); };
    std::sort(entries, entries + count, less);
    // Only the guid takes part in the comparison, so the material number in the key has no
    // meaning.
    LookupEntry key{id, 0};
    // Several materials may share one guid, and all of them are marked. The order among them is
    // not fixed, so a mark callback must not depend on it.
    auto range = std::equal_range(entries, entries + count, key, less);
    for (auto it = range.first; it != range.second; ++it)
        mark(it->material);
    return range.first != range.second;
}
} // namespace

// The outputs are written only when true is returned.
bool GetTextureSize(const RadSystemCore* core, int32_t level, int32_t& width, int32_t& height)
{
    if (core == nullptr || level < 0 || level > kMaxLevel || core->m_MetaData.m_OutputWidth <= 0 ||
        core->m_MetaData.m_OutputHeight <= 0)
        return false;
    // A side does not shrink below one texel: 8 >> 5 is 0 and becomes 1.
    width = std::max(1, core->m_MetaData.m_OutputWidth >> level);
    height = std::max(1, core->m_MetaData.m_OutputHeight >> level);
    return true;
}

// Returns 0 for an invalid record. With 3 materials the size is 16 + 3 * 20 = 76, rounded up to
// 80.
size_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materialData)
{
    if (!ValidateClusterAlbedoWorkspaceMaterialData(materialData, false))
        return 0;
    return RoundUp16(sizeof(BufferHeader) + size_t(MaterialCountOf(materialData)) * sizeof(DynamicEntry));
}

DynamicMaterialWorkspace*
CreateDynamicMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData* materialData, void* memory)
{
    if (!ValidateClusterAlbedoWorkspaceMaterialData(materialData) || memory == nullptr)
        return nullptr;
    const uint32_t materials = MaterialCountOf(materialData);
    // Zeroing leaves every material non-dynamic, so captured emission applies until one is marked.
    std::memset(memory, 0, CalcDynamicMaterialWorkspaceSize(materialData));
    auto* header = static_cast<BufferHeader*>(memory);
    header->magic = kWorkspaceMagic;
    header->clusterCount = materials; // the workspace counts materials
    return static_cast<DynamicMaterialWorkspace*>(memory);
}

// Returns 0 when the input workspace is invalid, so 0 must be treated as a failure and not as an
// empty buffer.
size_t CalcAlbedoBufferSize(const InputWorkspace* inputWorkspace)
{
    return ValidateInputWorkspace(inputWorkspace, false)
               ? ClusterBufferSize(GetInputWorkspaceClusterCount(inputWorkspace))
               : 0;
}

AlbedoBuffer* CreateAlbedoBuffer(const InputWorkspace* inputWorkspace, void* memory)
{
    return static_cast<AlbedoBuffer*>(CreateClusterBuffer(inputWorkspace, memory, kAlbedoMagic));
}

size_t CalcEmissiveBufferSize(const InputWorkspace* inputWorkspace)
{
    // Both buffer kinds share one layout and differ only in their magic number.
    return CalcAlbedoBufferSize(inputWorkspace);
}

EmissiveBuffer* CreateEmissiveBuffer(const InputWorkspace* inputWorkspace, void* memory)
{
    return static_cast<EmissiveBuffer*>(CreateClusterBuffer(inputWorkspace, memory, kEmissiveMagic));
}

// Expects four bytes per texel. On failure values keep their previous content, although captured
// may have been partly rewritten.
bool InitialiseAlbedoBufferFromTexture(DynamicMaterialWorkspace* workspace,
                                       const ClusterAlbedoWorkspaceMaterialData* materialData,
                                       const TextureParams& texture, int32_t level, AlbedoBuffer* buffer)
{
    if (!CheckInitialiseInputs(workspace, materialData, texture, level, buffer, kAlbedoMagic, 4))
        return false;
    const BufferView view = ViewOf(buffer);
    const bool ok = AverageClusters(materialData, texture, level, 4, view.captured,
                                    [](const uint8_t* p, float* rgba)
                                    {
                                        // Colours are made linear before they are summed, since
                                        // averaging the encoded bytes would give a wrong
                                        // brightness. The fourth channel is only scaled to 0..1.
                                        for (int i = 0; i < 3; ++i)
                                            rgba[i] = SrgbToLinear(float(p[i]) / 255.0f);
                                        rgba[3] = float(p[3]) / 255.0f;
                                    });
    // Albedo has no run-time override, so the output is a plain copy of the captured colours.
    if (ok)
        std::memcpy(view.values, view.captured, size_t(view.header->clusterCount) * 4 * sizeof(float));
    return ok;
}

// Expects eight bytes per texel, read as four half floats that are already linear and are not
// limited to 1.
bool InitialiseEmissiveBufferFromTexture(DynamicMaterialWorkspace* workspace,
                                         const ClusterAlbedoWorkspaceMaterialData* materialData,
                                         const TextureParams& texture, int32_t level, EmissiveBuffer* buffer)
{
    if (!CheckInitialiseInputs(workspace, materialData, texture, level, buffer, kEmissiveMagic, 8))
        return false;
    const BufferView view = ViewOf(buffer);
    const bool ok = AverageClusters(materialData, texture, level, 8, view.captured,
                                    [](const uint8_t* p, float* rgba)
                                    {
                                        for (int i = 0; i < 4; ++i)
                                        {
                                            uint16_t half = 0;
                                            std::memcpy(&half, p + 2 * i, 2);
                                            rgba[i] = HalfToFloat(half);
                                        }
                                    });
    // Materials marked dynamic before this call keep their run-time colour in the output, while
    // captured still receives the texture's emission.
    if (ok)
        ApplyEmission(workspace, materialData, view);
    return ok;
}

size_t CalcMaterialGuidsLookupWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materialData)
{
    if (!ValidateClusterAlbedoWorkspaceMaterialData(materialData, false))
        return 0;
    // Room for at least one entry is requested, so a valid record without materials is not
    // confused with the 0 that reports an invalid one.
    return RoundUp16(std::max<size_t>(1, MaterialCountOf(materialData)) * sizeof(LookupEntry));
}

// Only sets the flag. A colour not set yet is still zero from creation, so the material turns dark
// at the next update. Returns false when no material has the guid.
bool InitialiseMaterialEmissiveAsDynamic(DynamicMaterialWorkspace* workspace,
                                         const ClusterAlbedoWorkspaceMaterialData* materialData,
                                         const GeoGuid& materialId, const GeoGuid& instanceId,
                                         const GeoGuid& meshId, void* lookupWorkspace)
{
    if (!CheckDynamicInputs(workspace, materialData, lookupWorkspace))
        return false;
    DynamicEntry* entries = ViewOf(workspace).entries;
    return ForMatchingMaterials(materialData, materialId, instanceId, meshId, lookupWorkspace,
                                [&](uint32_t material) { entries[material].dynamic = 1; });
}

// Returns true only if a material was found and every match had been marked dynamic.
bool SetMaterialEmissiveColour(DynamicMaterialWorkspace* workspace,
                               const ClusterAlbedoWorkspaceMaterialData* materialData,
                               const GeoGuid& materialId, const GeoGuid& instanceId, const GeoGuid& meshId,
                               const float colour[4], void* lookupWorkspace)
{
    if (colour == nullptr || !CheckDynamicInputs(workspace, materialData, lookupWorkspace))
        return false;
    DynamicEntry* entries = ViewOf(workspace).entries;
    bool allDynamic = true;
    const bool found =
        ForMatchingMaterials(materialData, materialId, instanceId, meshId, lookupWorkspace,
                             [&](uint32_t material)
                             {
                                 // The colour is stored even for a material that is not dynamic;
                                 // it then takes effect once the material is marked.
                                 allDynamic = allDynamic && entries[material].dynamic != 0;
                                 std::memcpy(entries[material].colour, colour, 4 * sizeof(float));
                             });
    return found && allDynamic;
}

// Copies the captured colours to the output again. The workspace must not be null, but its
// contents are not read.
bool UpdateAlbedoBuffer(DynamicMaterialWorkspace* workspace,
                        const ClusterAlbedoWorkspaceMaterialData* materialData, AlbedoBuffer* buffer)
{
    if (workspace == nullptr || buffer == nullptr ||
        !ValidateClusterAlbedoWorkspaceMaterialData(materialData))
        return false;
    const BufferView view = ViewOf(buffer);
    if (view.header->magic != kAlbedoMagic || view.header->clusterCount != ClusterCountOf(materialData))
        return false;
    std::memcpy(view.values, view.captured, size_t(view.header->clusterCount) * 4 * sizeof(float));
    return true;
}

bool UpdateEmissiveBuffer(DynamicMaterialWorkspace* workspace,
                          const ClusterAlbedoWorkspaceMaterialData* materialData, EmissiveBuffer* buffer)
{
    if (workspace == nullptr || buffer == nullptr ||
        !ValidateClusterAlbedoWorkspaceMaterialData(materialData))
        return false;
    const BufferView view = ViewOf(buffer);
    // The workspace is checked along with the buffer because ApplyEmission indexes its entries by
    // material number.
    if (view.header->magic != kEmissiveMagic || view.header->clusterCount != ClusterCountOf(materialData) ||
        ViewOf(workspace).header->magic != kWorkspaceMagic ||
        ViewOf(workspace).header->clusterCount != MaterialCountOf(materialData))
        return false;
    // Always starts from captured or the run-time colour, so repeated updates do not build up.
    ApplyEmission(workspace, materialData, view);
    return true;
}

uint32_t GetAlbedoBufferClusterCount(const AlbedoBuffer* buffer)
{
    return buffer != nullptr ? reinterpret_cast<const BufferHeader*>(buffer)->clusterCount : 0;
}

// Points into the buffer at four floats per cluster, valid as long as the caller's memory is.
const float* GetAlbedoBufferValues(const AlbedoBuffer* buffer)
{
    return buffer != nullptr ? ViewOf(const_cast<AlbedoBuffer*>(buffer)).values : nullptr;
}

uint32_t GetEmissiveBufferClusterCount(const EmissiveBuffer* buffer)
{
    return buffer != nullptr ? reinterpret_cast<const BufferHeader*>(buffer)->clusterCount : 0;
}

const float* GetEmissiveBufferValues(const EmissiveBuffer* buffer)
{
    return buffer != nullptr ? ViewOf(const_cast<EmissiveBuffer*>(buffer)).values : nullptr;
}

// Follows the sRGB curve up to 1: 0.5 becomes (0.555 / 1.055)^2.4, about 0.214.
float SrgbToLinear(float value)
{
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    // Returned directly so that full white stays exactly 1 without rounding from pow.
    if (value == 1.0f)
        return 1.0f;
    // Values above 1 use a plain 2.2 power. NaN fails all the comparisons above and comes out as
    // NaN here.
    return std::pow(value, 2.2f);
}

float HalfToFloat(uint16_t half)
{
    const uint32_t sign = uint32_t(half & 0x8000u) << 16;
    const uint32_t exponent = (half >> 10) & 0x1Fu;
    const uint32_t mantissa = half & 0x3FFu;
    float magnitude;
    // Without an exponent the mantissa counts steps of 2^-24, which also covers zero.
    if (exponent == 0)
        magnitude = std::ldexp(float(mantissa), -24);
    else if (exponent == 31)
        magnitude = mantissa != 0 ? NAN : INFINITY;
    else
        magnitude = std::ldexp(float(mantissa | 0x400u), int(exponent) - 25);
    // The sign is set in the bit pattern, so negative zero and the sign of a NaN survive.
    uint32_t bits;
    std::memcpy(&bits, &magnitude, 4);
    bits |= sign;
    float result;
    std::memcpy(&result, &bits, 4);
    return result;
}

uint16_t FloatToHalf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const uint16_t sign = uint16_t((bits >> 16) & 0x8000u);
    const float magnitude = std::fabs(value);
    if (std::isnan(value))
        return uint16_t(sign | 0x7E00u);
    // 65520 lies halfway between the largest half, 65504, and the next step, 65536, so values from
    // there on round to infinity.
    if (magnitude >= 65520.0f)
        return uint16_t(sign | 0x7C00u);
    // Below the smallest normal half the value is counted in steps of 2^-24. If rounding reaches
    // 1024, the bits are 0x400, which is exactly the smallest normal number.
    if (magnitude < std::ldexp(1.0f, -14))
        return uint16_t(sign | uint16_t(std::lrint(magnitude * std::ldexp(1.0f, 24))));
    int exponent = 0;
    const float fraction =
        std::frexp(magnitude, &exponent); // magnitude = fraction × 2^exponent, fraction in [0.5, 1)
    // For 1.5, frexp gives 0.75 and exponent 1, so the mantissa is 512, the biased exponent 15 and
    // the result 0x3E00.
    uint32_t mantissa = uint32_t(std::lrint((fraction * 2.0f - 1.0f) * 1024.0f));
    uint32_t biased = uint32_t(exponent - 1 + 15);
    // Rounding can fill the mantissa completely: 1.9999 gives 1024, which has to carry into the
    // exponent and yields 0x4000, that is 2.0.
    if (mantissa == 1024)
    {
        mantissa = 0;
        ++biased;
    }
    return uint16_t(sign | (biased << 10) | mantissa);
}
} // namespace GIKit
