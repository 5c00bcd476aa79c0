/*
 * Checks and frees the precomputed data records, whose payloads are raw little-endian bytes in
 * data blocks. The Validate functions walk a payload with a bounds-checked PayloadCursor, compare
 * types, signatures, versions and counts, and check stored indices against those counts. They stop
 * at the first mismatch, optionally log it, and do not modify the record. The Free functions
 * release a record's blocks before the record itself.
 */
#include "GIKit/Records.h"

#include <cstring>

#include "GIKit/PayloadLayout.h"

namespace GIKit
{
bool PayloadCursor::ReadBytes(void* out, size_t count)
{
    // Subtracting keeps the test from overflowing: m_Position never passes m_Size, whereas
    // m_Position + count could wrap for a huge count. Failure is sticky, so after one short read
    // the later reads fail too and the position stays put.
    if (m_Failed || count > m_Size - m_Position)
    {
        m_Failed = true;
        return false;
    }
    // An empty payload may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (count != 0)
        std::memcpy(out, m_Data + m_Position, count);
    m_Position += count;
    return true;
}

bool PayloadCursor::ReadU32(uint32_t& out)
{
    uint8_t b[4];
    if (!ReadBytes(b, 4))
        return false;
    // Assembling the value byte by byte makes the result independent of the host's byte order and
    // of alignment. Bytes 01 02 00 00 give 1 + 2 * 256 = 513.
    out = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

bool PayloadCursor::ReadFloat(float& out)
{
    uint32_t bits = 0;
    if (!ReadU32(bits))
        return false;
    // Copying the bits avoids the undefined behaviour of reading a uint32_t through a float
    // pointer.
    std::memcpy(&out, &bits, 4);
    return true;
}

bool PayloadCursor::Skip(size_t count)
{
    if (m_Failed || count > m_Size - m_Position)
    {
        m_Failed = true;
        return false;
    }
    m_Position += count;
    return true;
}

// Tells whether count records fit in the bytes left, without moving the cursor or marking it
// failed. Dividing avoids overflow in count * recordSize: with 100 bytes left and 16-byte records,
// 6 fit and 7 do not.
bool PayloadCursor::Holds(uint64_t count, size_t recordSize) const
{
    if (m_Failed)
        return false;
    const uint64_t left = m_Size - m_Position;
    return recordSize == 0 || count <= left / recordSize;
}

void FreeDataBlock(DataBlock& block)
{
    GEO_FREE(block.m_DataStart, "DataBlock payload");
    // Clearing the fields leaves an empty block, so nothing keeps a pointer to the freed payload.
    block.m_DataStart = nullptr;
    block.m_Length = 0;
    block.m_Type = 0;
    block.m_DataPlatform = 0;
}

// Header and payload share one allocation, with byteLength bytes reserved beyond the struct. That
// is why one GEO_FREE releases both. Only the header is constructed here; the caller has to fill
// in the payload.
PrecomputedVisibilityData* AllocatePrecomputedVisibilityData(uint64_t byteLength)
{
    // Without this test a huge byteLength would wrap the sum below and yield a block smaller than
    // the header claims.
    if (byteLength > SIZE_MAX - sizeof(PrecomputedVisibilityData))
        return nullptr;
    void* memory =
        GEO_ALLOCATE(sizeof(PrecomputedVisibilityData) + byteLength, 16, "PrecomputedVisibilityData");
    if (memory == nullptr)
        return nullptr;
    auto* data = new (memory) PrecomputedVisibilityData();
    data->m_ByteLength = byteLength;
    return data;
}

void FreePrecomputedVisibilityData(PrecomputedVisibilityData* data)
{
    GEO_FREE(data, "PrecomputedVisibilityData");
}

void FreeInputWorkspace(InputWorkspace* record)
{
    if (record == nullptr)
        return;
    // The blocks are members of the record, so their payloads must be freed while the record still
    // exists.
    FreeDataBlock(record->m_InputWorkspacePrecomp);
    FreeDataBlock(record->m_ProjectedPointData);
    FreeDataBlock(record->m_ThirdBlock);
    FreeDataBlock(record->m_FourthBlock);
    GEO_DELETE(record, "InputWorkspace");
}

void FreeRadSystemCore(RadSystemCore* record)
{
    if (record == nullptr)
        return;
    FreeDataBlock(record->m_RadiosityPrecomp);
    FreeDataBlock(record->m_SecondBlock);
    FreeDataBlock(record->m_ThirdBlock);
    FreeDataBlock(record->m_FourthBlock);
    GEO_DELETE(record, "RadSystemCore");
}

void FreeRadProbeSetCore(RadProbeSetCore* record)
{
    if (record == nullptr)
        return;
    FreeDataBlock(record->m_ProbeSetPrecomp);
    FreeDataBlock(record->m_EntireProbeSetPrecomp);
    FreeDataBlock(record->m_InterpolationData);
    FreeDataBlock(record->m_FourthBlock);
    FreeDataBlock(record->m_ProbeSetDebugData);
    GEO_DELETE(record, "RadProbeSetCore");
}

void FreeClusterAlbedoWorkspaceMaterialData(ClusterAlbedoWorkspaceMaterialData* record)
{
    if (record == nullptr)
        return;
    FreeDataBlock(record->m_MaterialGuids);
    FreeDataBlock(record->m_ClusterMaterials);
    GEO_DELETE(record, "ClusterAlbedoWorkspaceMaterialData");
}

namespace
{
// Returns false in every case, so a validator can log and fail in one return statement. A message
// reads like "InputWorkspace is corrupt: m_ProjectedPointData".
bool Corrupt(bool log, const char* record, const char* what)
{
    if (log)
        GeoLogMessage(kGeoLogMessageError, "%s is corrupt: %s", record, what);
    return false;
}

PayloadCursor CursorOf(const DataBlock& block)
{
    // A zero or negative length gives an empty cursor. Converting a negative length straight to
    // size_t would give a huge size and defeat the bounds checks.
    return PayloadCursor(block.m_DataStart, block.m_Length > 0 ? size_t(block.m_Length) : 0);
}

// Checks the fixed header, then that the clusters and the gather ids after them fit. clusterCount
// is set only on success, and the caller needs it to check the projected points.
bool CheckInputPrecomp(const DataBlock& block, uint32_t& clusterCount)
{
    if (block.m_Type != kBlockInputWorkspacePrecomp)
        return false;
    PayloadCursor cursor = CursorOf(block);
    InputWorkspacePrecompHeader header{};
    // The header takes 48 bytes: two counts (8), 24 skipped, signature and version (8), 8 skipped.
    // The fields are read in stored order, so the counts are known before the signature proves the
    // payload is of the right kind. They are not used until it has.
    if (!cursor.ReadU32(header.clusterCount) || !cursor.ReadU32(header.gatherSystemCount) ||
        !cursor.Skip(24) || !cursor.ReadU32(header.signature) || !cursor.ReadU32(header.version) ||
        !cursor.Skip(8))
        return false;
    if (header.signature != kInputWorkspaceSignature || header.version != kInputWorkspacePayloadVersion)
        return false;
    // Holds comes first so that the multiplication in Skip cannot wrap: a count that passes
    // describes no more bytes than are left.
    if (!cursor.Holds(header.clusterCount, sizeof(InputCluster)) ||
        !cursor.Skip(size_t(header.clusterCount) * sizeof(InputCluster)))
        return false;
    if (!cursor.Holds(header.gatherSystemCount, sizeof(GeoGuid)))
        return false;
    clusterCount = header.clusterCount;
    return true;
}

bool CheckProjectedPoints(const DataBlock& block, uint32_t clusterCount)
{
    // The block is optional, so an empty one passes whatever its type.
    if (block.m_Length == 0)
        return true;
    if (block.m_Type != kBlockProjectedPoints)
        return false;
    PayloadCursor cursor = CursorOf(block);
    uint8_t signature[4];
    uint32_t version = 0, width = 0, height = 0;
    // The product is taken in 64 bits because two large 32-bit sizes could wrap to a small number
    // and pass. A 4 by 2 grid needs 8 points.
    if (!cursor.ReadBytes(signature, 4) || std::memcmp(signature, kProjectedPointSignature, 4) != 0 ||
        !cursor.ReadU32(version) || version != kProjectedPointVersion || !cursor.ReadU32(width) ||
        !cursor.ReadU32(height) || !cursor.Holds(uint64_t(width) * height, sizeof(ProjectedPoint)))
        return false;
    for (uint64_t i = 0, n = uint64_t(width) * height; i < n; ++i)
    {
        uint32_t cluster = 0;
        if (!cursor.Skip(12) || !cursor.ReadU32(cluster))
            return false;
        // A point may name a cluster below clusterCount or hold -1. With 10 clusters, 9 and -1
        // pass and 10 fails.
        if (int32_t(cluster) != -1 && cluster >= clusterCount)
            return false;
    }
    return true;
}

// Walks count gather lists of entrySize-byte entries; withSky: each list ends with a float.
bool CheckGatherLists(PayloadCursor& cursor, uint64_t count, size_t entrySize, uint32_t clusterCount,
                      bool withSky)
{
    // The number of lists is not tested up front. Each list takes at least 4 bytes for its entry
    // count, so a count that is too large runs off the payload and fails. On success the cursor
    // stands just after the last list, which lets calls be chained.
    for (uint64_t i = 0; i < count; ++i)
    {
        uint32_t entries = 0;
        if (!cursor.ReadU32(entries) || !cursor.Holds(entries, entrySize))
            return false;
        for (uint32_t e = 0; e < entries; ++e)
        {
            uint32_t system = 0, cluster = 0;
            // An entry starts with system and cluster, 8 bytes in all, and the rest is skipped.
            // entrySize must therefore be at least 8, or the subtraction would wrap.
            if (!cursor.ReadU32(system) || !cursor.ReadU32(cluster) || !cursor.Skip(entrySize - 8))
                return false;
            // System 0 is the system itself; the others are checked against the input
            // workspace's gather list when the solver pairs the two.
            if (system == 0 && cluster >= clusterCount)
                return false;
        }
        if (withSky && !cursor.Skip(4))
            return false;
    }
    return true;
}

bool CheckProbePrecomp(const DataBlock& block, uint16_t type, uint32_t probeCount)
{
    if (block.m_Type != type)
        return false;
    PayloadCursor cursor = CursorOf(block);
    uint32_t signature = 0, version = 0, count = 0;
    // The stored count must equal the one in the record's header, so code that goes by either
    // number sees the same probes.
    if (!cursor.ReadU32(signature) || signature != kProbeSetSignature || !cursor.ReadU32(version) ||
        version != kRadProbeSetCoreVersion || !cursor.ReadU32(count) || count != probeCount)
        return false;
    // Probe entries name clusters of other systems; only their bounds are checked here.
    return CheckGatherLists(cursor, count, sizeof(ProbeGatherEntry), ~uint32_t(0), true);
}

bool CheckInterpolation(const DataBlock& block, uint32_t probeCount)
{
    // Interpolation data is optional too, and an empty block passes before its type is looked at.
    if (block.m_Length == 0)
        return true;
    if (block.m_Type != kBlockInterpolationV40 && block.m_Type != kBlockInterpolation)
        return false;
    PayloadCursor cursor = CursorOf(block);
    uint32_t count = 0, version = 0;
    if (!cursor.ReadU32(count) || count != probeCount || !cursor.ReadU32(version))
        return false;
    // The version is compared only for the V40 block type. For the other accepted type it is read
    // just to move past it.
    if (block.m_Type == kBlockInterpolationV40 && version != kRadProbeSetCoreVersion)
        return false;
    if (!cursor.Holds(uint64_t(count) * kInterpolationNeighbourCount, 4))
        return false;
    for (uint64_t i = 0, n = uint64_t(count) * kInterpolationNeighbourCount; i < n; ++i)
    {
        uint32_t neighbour = 0;
        // A neighbour is either the kNoNeighbour marker or the index of a probe in this set. With
        // 5 probes, 4 passes and 5 does not.
        if (!cursor.ReadU32(neighbour) || (neighbour != kNoNeighbour && neighbour >= count))
            return false;
    }
    return true;
}
} // namespace

bool ValidateInputWorkspace(const InputWorkspace* record, bool logFailure)
{
    if (record == nullptr)
        return Corrupt(logFailure, "InputWorkspace", "no record");
    uint32_t clusterCount = 0;
    if (!CheckInputPrecomp(record->m_InputWorkspacePrecomp, clusterCount))
        return Corrupt(logFailure, "InputWorkspace", "m_InputWorkspacePrecomp");
    // This has to follow the precomp check, which supplies the cluster count that bounds the point
    // indices.
    if (!CheckProjectedPoints(record->m_ProjectedPointData, clusterCount))
        return Corrupt(logFailure, "InputWorkspace", "m_ProjectedPointData");
    return true;
}

bool ValidateRadSystemCore(const RadSystemCore* record, bool logFailure)
{
    if (record == nullptr)
        return Corrupt(logFailure, "RadSystemCore", "no record");
    const RadSystemMetaData& meta = record->m_MetaData;
    const DataBlock& block = record->m_RadiosityPrecomp;
    // Ruling out zero and negative sizes first makes the casts to uint32_t below exact.
    if (meta.m_OutputWidth <= 0 || meta.m_OutputHeight <= 0)
        return Corrupt(logFailure, "RadSystemCore", "m_MetaData");
    if (block.m_Type != kBlockRadiosityPrecomp && block.m_Type != kBlockRadiosityPrecompAlt)
        return Corrupt(logFailure, "RadSystemCore", "m_RadiosityPrecomp");
    PayloadCursor cursor = CursorOf(block);
    uint32_t signature = 0, version = 0, width = 0, height = 0, clusters = 0;
    // The payload repeats the output size and cluster count held in the metadata. Both copies must
    // agree, since the gather lists are counted from the payload.
    if (!cursor.ReadU32(signature) || signature != kRadiositySignature || !cursor.ReadU32(version) ||
        version != kRadSystemCoreVersion || !cursor.ReadU32(width) || width != uint32_t(meta.m_OutputWidth) ||
        !cursor.ReadU32(height) || height != uint32_t(meta.m_OutputHeight) || !cursor.ReadU32(clusters) ||
        clusters != meta.m_KitWords[2])
        return Corrupt(logFailure, "RadSystemCore", "m_RadiosityPrecomp");
    // Two runs of lists follow each other: one list per cluster, then one per output texel with a
    // trailing float. An 8 by 4 output with 10 clusters has 10 lists, then 32. Swapping the calls
    // would misread the payload.
    if (!CheckGatherLists(cursor, clusters, sizeof(GatherEntry), clusters, false) ||
        !CheckGatherLists(cursor, uint64_t(width) * height, sizeof(GatherEntry), clusters, true))
        return Corrupt(logFailure, "RadSystemCore", "m_RadiosityPrecomp");
    return true;
}

bool ValidateRadProbeSetCore(const RadProbeSetCore* record, bool logFailure)
{
    if (record == nullptr)
        return Corrupt(logFailure, "RadProbeSetCore", "no record");
    const uint32_t probes = record->m_Header.m_ProbeCount;
    if (!CheckProbePrecomp(record->m_ProbeSetPrecomp, kBlockProbeSetPrecomp, probes))
        return Corrupt(logFailure, "RadProbeSetCore", "m_ProbeSetPrecomp");
    // Only the probe set precomp is required; this block is checked when it has content, and
    // against the same probe count.
    if (record->m_EntireProbeSetPrecomp.m_Length != 0 &&
        !CheckProbePrecomp(record->m_EntireProbeSetPrecomp, kBlockEntireProbeSetPrecomp, probes))
        return Corrupt(logFailure, "RadProbeSetCore", "m_EntireProbeSetPrecomp");
    if (!CheckInterpolation(record->m_InterpolationData, probes))
        return Corrupt(logFailure, "RadProbeSetCore", "m_InterpolationData");
    return true;
}

bool ValidateClusterAlbedoWorkspaceMaterialData(const ClusterAlbedoWorkspaceMaterialData* record,
                                                bool logFailure)
{
    const char* name = "ClusterAlbedoWorkspaceMaterialData";
    if (record == nullptr)
        return Corrupt(logFailure, name, "no record");
    if (record->m_SystemId.IsAllOnes())
        return Corrupt(logFailure, name, "system id");
    if (record->m_ClusterMaterials.m_Type != kBlockClusterMaterials)
        return Corrupt(logFailure, name, "m_ClusterMaterials");
    // The cluster block is read before the guid block because its material count is what the guid
    // count is compared with.
    PayloadCursor cursor = CursorOf(record->m_ClusterMaterials);
    uint32_t clusters = 0, materials = 0;
    if (!cursor.ReadU32(clusters) || !cursor.ReadU32(materials))
        return Corrupt(logFailure, name, "m_ClusterMaterials");
    for (uint32_t c = 0; c < clusters; ++c)
    {
        uint32_t material = 0, texels = 0;
        // Material indices must lie below the material count, so a cluster cannot point past the
        // guid list. The texels are variable in number and are skipped without checking their
        // contents.
        if (!cursor.ReadU32(material) || material >= materials || !cursor.ReadU32(texels) ||
            !cursor.Holds(texels, sizeof(ClusterTexel)) ||
            !cursor.Skip(size_t(texels) * sizeof(ClusterTexel)))
            return Corrupt(logFailure, name, "m_ClusterMaterials");
    }
    if (record->m_MaterialGuids.m_Type != kBlockMaterialGuids)
        return Corrupt(logFailure, name, "m_MaterialGuids");
    PayloadCursor guids = CursorOf(record->m_MaterialGuids);
    uint32_t count = 0;
    // The guids only have to fit in the block; their values are not compared with anything.
    if (!guids.ReadU32(count) || count != materials || !guids.Holds(count, sizeof(GeoGuid)))
        return Corrupt(logFailure, name, "m_MaterialGuids");
    return true;
}

bool ValidatePrecomputedVisibilityData(const PrecomputedVisibilityData* data, bool logFailure)
{
    if (data == nullptr)
        return Corrupt(logFailure, "PrecomputedVisibilityData", "no record");
    PayloadCursor cursor(data->Bytes(), size_t(data->m_ByteLength));
    uint32_t signature = 0, version = 0, clusters = 0, directions = 0;
    // The table needs one 4-byte value per cluster and direction. The product is taken in 64 bits
    // so that a large cluster count cannot wrap.
    if (!cursor.ReadU32(signature) || signature != kVisibilitySignature || !cursor.ReadU32(version) ||
        version != kVisibilityVersion || !cursor.ReadU32(clusters) || !cursor.ReadU32(directions) ||
        directions != kVisibilityDirectionCount || !cursor.Holds(uint64_t(clusters) * directions, 4))
        return Corrupt(logFailure, "PrecomputedVisibilityData", "visibility payload");
    return true;
}

uint32_t GetInputWorkspaceClusterCount(const InputWorkspace* record)
{
    if (record == nullptr)
        return 0;
    PayloadCursor cursor = CursorOf(record->m_InputWorkspacePrecomp);
    uint32_t count = 0;
    // The cluster count is the first word of the payload. Signature and type are not looked at, so
    // the result means something only for a record that passes ValidateInputWorkspace. A payload
    // under 4 bytes gives 0.
    return cursor.ReadU32(count) ? count : 0;
}

uint32_t GetClusterMaterialCount(const ClusterAlbedoWorkspaceMaterialData* record)
{
    if (record == nullptr)
        return 0;
    PayloadCursor cursor = CursorOf(record->m_ClusterMaterials);
    uint32_t clusters = 0, materials = 0;
    // The material count is the second word, so the cluster count has to be read first to reach
    // it. A payload too short for both gives 0.
    return cursor.ReadU32(clusters) && cursor.ReadU32(materials) ? materials : 0;
}
} // namespace GIKit
