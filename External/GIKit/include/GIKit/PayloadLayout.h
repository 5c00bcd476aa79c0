#pragma once

// The stored layouts of the kit's records and payloads. Every integer is little-endian and
// fields follow each other with no padding; the structs below are only used to name offsets and
// sizes (the readers copy field by field). Fixed here because the engine's data files carry them:
//
// record container ("iws", "rsc", "rpc", "caw"): magic, version, header image, data blocks
//   data block entry: u16 type, u16 platform, i32 length, length payload bytes
//
// m_InputWorkspacePrecomp (type 4): InputWorkspacePrecompHeader ("GEIW" at 32), clusterCount
//   InputCluster records, then gatherSystemCount GeoGuids (the systems it gathers light from)
// m_ProjectedPointData (type 15): bytes 12 29 64 83, u32 version 1, u32 width, u32 height, then
//   width × height ProjectedPoint records (cluster -1: the texel samples nothing)
// visibility ("GEVS", 5): u32 clusterCount, u32 directionCount (64), then per cluster the
//   nearest hit distance in each direction (float)
// m_ClusterMaterials (type 6): u32 clusterCount, u32 materialCount, then per cluster u32
//   material index, u32 texel count, that many ClusterTexel records (texels at level 0)
// m_MaterialGuids (type 8): u32 count, then that many GeoGuids (the mapping's instance hashes)
// m_RadiosityPrecomp (type 1 or 33): "GESG", u32 37, u32 width, u32 height, u32 clusterCount
//   (the meta data's width, height and word 2 repeated), then per cluster and per texel a u32
//   gather count and that many GatherEntry records; each texel's list ends with its sky
//   visibility (float)
// m_ProbeSetPrecomp (type 5) and m_EntireProbeSetPrecomp (type 24): "GESH", u32 40, u32 probe
//   count (the header's), then per probe a u32 gather count, that many ProbeGatherEntry records
//   and the sky term (float)
// m_InterpolationData (type 17): u32 probe count, u32 40, then per probe its 4 neighbour indices
//   (u32, each below the probe count or FFFFFFFF)

#include <cstddef>
#include <cstdint>

namespace GIKit
{
inline constexpr uint32_t kRecordMagic = 0xAD105174u;
inline constexpr uint32_t kInputWorkspaceVersion = 17;
inline constexpr uint32_t kRadSystemCoreVersion = 37;
inline constexpr uint32_t kRadProbeSetCoreVersion = 40;
inline constexpr uint32_t kClusterAlbedoVersion = 12;

constexpr uint32_t GeoFourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}

enum GeoBlockType : uint16_t
{
    kBlockRadiosityPrecomp = 1,
    kBlockInputWorkspacePrecomp = 4,
    kBlockProbeSetPrecomp = 5,
    kBlockClusterMaterials = 6,
    kBlockMaterialGuids = 8,
    kBlockProjectedPoints = 15,
    kBlockInterpolationV40 = 17,
    kBlockInterpolation = 18,
    kBlockEntireProbeSetPrecomp = 24,
    kBlockRadiosityPrecompAlt = 33,
};

inline constexpr size_t kDataBlockEntryHeaderSize = 8;

inline constexpr uint32_t kInputWorkspaceSignature = GeoFourCC('G', 'E', 'I', 'W');
inline constexpr uint32_t kInputWorkspacePayloadVersion = 1;
struct InputWorkspacePrecompHeader
{
    uint32_t clusterCount;
    uint32_t gatherSystemCount;
    uint32_t reserved[6];
    uint32_t signature; // offset 32
    uint32_t version;
    uint32_t reserved2[2];
};
static_assert(sizeof(InputWorkspacePrecompHeader) == 48 &&
              offsetof(InputWorkspacePrecompHeader, signature) == 32);

struct InputCluster
{
    float position[3];
    float normal[3];
    float area;
    float skyVisibility;
};
static_assert(sizeof(InputCluster) == 32);

inline constexpr uint8_t kProjectedPointSignature[4] = {12, 29, 64, 83};
inline constexpr uint32_t kProjectedPointVersion = 1;
inline constexpr size_t kProjectedPointHeaderSize = 16;
struct ProjectedPoint
{
    float position[3];
    int32_t cluster;
};
static_assert(sizeof(ProjectedPoint) == 16);

inline constexpr uint32_t kVisibilitySignature = GeoFourCC('G', 'E', 'V', 'S');
inline constexpr uint32_t kVisibilityVersion = 5;
inline constexpr uint32_t kVisibilityDirectionCount = 64;
inline constexpr size_t kVisibilityHeaderSize = 16;

inline constexpr size_t kClusterMaterialsHeaderSize = 8;
inline constexpr size_t kClusterMaterialEntryHeaderSize = 8;
struct ClusterTexel
{
    uint16_t x;
    uint16_t y;
};
static_assert(sizeof(ClusterTexel) == 4);

inline constexpr uint32_t kRadiositySignature = GeoFourCC('G', 'E', 'S', 'G');
inline constexpr size_t kRadiosityHeaderSize = 20;
struct GatherEntry
{
    uint32_t system;
    uint32_t cluster;
    float weight;
    float direction[3];
};
static_assert(sizeof(GatherEntry) == 24);

inline constexpr uint32_t kProbeSetSignature = GeoFourCC('G', 'E', 'S', 'H');
inline constexpr size_t kProbeSetPrecompHeaderSize = 12;
struct ProbeGatherEntry
{
    uint32_t system;
    uint32_t cluster;
    float sh[9];
};
static_assert(sizeof(ProbeGatherEntry) == 44);

inline constexpr size_t kInterpolationHeaderSize = 8;
inline constexpr uint32_t kInterpolationNeighbourCount = 4;
inline constexpr uint32_t kNoNeighbour = 0xFFFFFFFFu;

// A bounded little-endian reader over a payload: every read checks what remains and a failed
// read leaves the cursor failed (all later reads fail too).
class PayloadCursor
{
public:
    PayloadCursor(const void* data, size_t size)
        : m_Data(static_cast<const uint8_t*>(data)), m_Size(data ? size : 0)
    {
    }

    bool ReadU32(uint32_t& out);
    bool ReadFloat(float& out);
    bool ReadBytes(void* out, size_t count);
    bool Skip(size_t count);
    // True when count records of recordSize bytes remain (no overflow).
    bool Holds(uint64_t count, size_t recordSize) const;
    size_t Position() const { return m_Position; }
    size_t Remaining() const { return m_Failed ? 0 : m_Size - m_Position; }
    bool Failed() const { return m_Failed; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
    bool m_Failed = false;
};
} // namespace GIKit
