#pragma once

// The kit's precomputed records: what a system's and a probe set's data files hold once read.
// Each record begins with its stored header (read over it as it stands) and then its data blocks;
// a data block owns a 16-aligned payload from the kit's allocator (null when its length is 0).
// The records are plain data: whoever reads one frees its payloads and the record through the
// kit's allocator (FreeDataBlock, GEO_DELETE).
//
// The payloads are the kit's own precomputed data (PayloadLayout.h). The kit never trusts them:
// the Validate… functions check every count, index and offset against the payload and the
// record's counts, log one kit line naming the record when one fails, and every kit operation
// that uses a record validates it first.
//
// Threads: records are read and freed on one thread; a validated record may be read anywhere.

#include <cstddef>
#include <cstdint>

#include "GIKit/GeoBase.h"

namespace GIKit
{
struct DataBlock
{
    void* m_DataStart = nullptr;
    uint32_t m_Reserved = 0; // in memory only; files do not carry it
    int32_t m_Length = 0;
    uint16_t m_Type = 0;
    uint16_t m_DataPlatform = 0;

    static constexpr size_t GetRequiredAlignment() { return 16; }
};

// Frees the payload and clears the block (length, type and platform 0).
void FreeDataBlock(DataBlock& block);

struct InputWorkspace
{
    GeoGuid m_SystemGuid;
    DataBlock m_InputWorkspacePrecomp; // clusters and the gathered-from systems
    DataBlock m_ProjectedPointData;    // a sample point per output texel
    DataBlock m_ThirdBlock;            // kept as read; this kit stores nothing there
    DataBlock m_FourthBlock;           // kept as read; this kit stores nothing there
};
inline constexpr size_t kInputWorkspaceHeaderSize = 16;

struct RadSystemMetaData
{
    GeoGuid m_SystemId;
    int32_t m_OutputWidth = 0;
    int32_t m_OutputHeight = 0;
    uint32_t m_KitWords[6] = {0, 0, 0, 0, 0, 0}; // word 2 (header offset 32): the cluster count
};
static_assert(sizeof(RadSystemMetaData) == 48, "the stored meta data is 48 bytes");

struct RadSystemCore
{
    RadSystemMetaData m_MetaData;
    DataBlock m_RadiosityPrecomp; // per cluster and per texel gather lists
    DataBlock m_SecondBlock;
    DataBlock m_ThirdBlock;
    DataBlock m_FourthBlock;
};
inline constexpr size_t kRadSystemCoreHeaderSize = 48;

struct RadProbeSetHeader
{
    GeoGuid m_ProbeSetId;
    uint32_t m_ProbeCount = 0; // header offset 16
    uint8_t m_KitBytes[172] = {};
};
static_assert(sizeof(RadProbeSetHeader) == 192, "the stored probe-set header is 192 bytes");

struct RadProbeSetCore
{
    RadProbeSetHeader m_Header;
    DataBlock m_ProbeSetPrecomp;       // per probe a gather list of SH weights and a sky term
    DataBlock m_EntireProbeSetPrecomp; // the same form, over every probe of the set
    DataBlock m_InterpolationData;
    DataBlock m_FourthBlock;
    DataBlock m_ProbeSetDebugData;
};
inline constexpr size_t kRadProbeSetCoreHeaderSize = 192;

struct ClusterAlbedoWorkspaceMaterialData
{
    GeoGuid m_SystemId = GeoGuid::Invalid();
    DataBlock m_ClusterMaterials; // each cluster's texels and material index
    DataBlock m_MaterialGuids;    // the materials' ids
};
inline constexpr size_t kClusterAlbedoHeaderSize = 16;

// A system's precomputed visibility: the stored bytes behind a small header that keeps their
// length (the stored blob does not carry it). Made by AllocatePrecomputedVisibilityData.
struct PrecomputedVisibilityData
{
    uint64_t m_ByteLength = 0;
    uint64_t m_Reserved = 0;

    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(this + 1); }
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this + 1); }
};
static_assert(sizeof(PrecomputedVisibilityData) == 16, "the visibility header keeps the bytes 16-aligned");

// Null when the allocation fails; the bytes are left for the caller to fill.
PrecomputedVisibilityData* AllocatePrecomputedVisibilityData(uint64_t byteLength);
void FreePrecomputedVisibilityData(PrecomputedVisibilityData* data);

// Frees every payload and the record; null is ignored.
void FreeInputWorkspace(InputWorkspace* record);
void FreeRadSystemCore(RadSystemCore* record);
void FreeRadProbeSetCore(RadProbeSetCore* record);
void FreeClusterAlbedoWorkspaceMaterialData(ClusterAlbedoWorkspaceMaterialData* record);

// Payload checks (see above). Each logs one kit error naming the record when it fails, unless
// logFailure is false.
bool ValidateInputWorkspace(const InputWorkspace* record, bool logFailure = true);
bool ValidateRadSystemCore(const RadSystemCore* record, bool logFailure = true);
bool ValidateRadProbeSetCore(const RadProbeSetCore* record, bool logFailure = true);
bool ValidateClusterAlbedoWorkspaceMaterialData(const ClusterAlbedoWorkspaceMaterialData* record,
                                                bool logFailure = true);
bool ValidatePrecomputedVisibilityData(const PrecomputedVisibilityData* data, bool logFailure = true);

// Counts from the payload headers (0 for null or a payload too short for its header).
uint32_t GetInputWorkspaceClusterCount(const InputWorkspace* record);
uint32_t GetClusterMaterialCount(const ClusterAlbedoWorkspaceMaterialData* record);
} // namespace GIKit
