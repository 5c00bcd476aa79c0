/*
 * Turns the stored GI formats into heap records by pulling little-endian fields from a kit stream,
 * front to back. The four kit record readers hand a body to ReadKitRecord, which checks the start,
 * makes the record, runs the body and frees the record again if anything failed. A body must read
 * fields and blocks in exactly their stored order, since each read begins where the last one
 * ended. The blob, image, position and texture readers work without that frame and undo their own
 * allocations.
 */
#include "Runtime/GI/Enlighten/GIDataReaders.h"

#include <bit>
#include <cstring>

#include "GIKit/GeoRGBXTexture.h"
#include "GIKit/PayloadLayout.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"

// Block payloads, image texels and probe positions are copied as raw bytes and never swapped, so
// they need a little-endian host. The scalar helpers below build their values by shifts and do not
// depend on this.
static_assert(std::endian::native == std::endian::little, "stored GI records are read in place");

using namespace GIKit;

namespace
{
bool ReadU16(IGeoInputStream& stream, uint16_t& value)
{
    uint8_t b[2];
    if (stream.Read(b, 2, 1) != 1)
        return false;
    value = uint16_t(b[0] | b[1] << 8);
    return true;
}

bool ReadU32(IGeoInputStream& stream, uint32_t& value)
{
    uint8_t b[4];
    if (stream.Read(b, 4, 1) != 1)
        return false;
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit. Bytes 74 51 10 AD give 0xAD105174.
    value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

bool ReadI32(IGeoInputStream& stream, int32_t& value)
{
    uint32_t bits = 0;
    if (!ReadU32(stream, bits))
        return false;
    // FF FF FF FF becomes -1, so the callers' tests for negative lengths and sizes see it.
    value = int32_t(bits);
    return true;
}

// Takes 64 bits so that callers can pass a product of 32-bit values that has not wrapped. Equality
// passes: data may end exactly at the end of the stream.
bool Fits(IGeoInputStream& stream, uint64_t bytes)
{
    return bytes <= GeoStreamBytesLeft(stream);
}

// The eight bytes of type, platform and length are consumed whether the block is kept or not, so
// the next entry starts at the right place. A skipped block keeps the values it had when its
// record was made.
bool ReadBlockEntry(DataBlock& block, IGeoInputStream& stream, bool keep)
{
    uint16_t type = 0, platform = 0;
    int32_t length = 0;
    if (!ReadU16(stream, type) || !ReadU16(stream, platform) || !ReadI32(stream, length))
        return false;
    // Applies to skipped blocks too, so the SetPosition below moves forward and at most to the end
    // of the stream.
    if (length < 0 || !Fits(stream, uint64_t(length)))
        return false;
    if (!keep)
        return stream.SetPosition(stream.GetPosition() + uint64_t(length));
    block.m_Type = type;
    block.m_DataPlatform = platform;
    block.m_Length = length;
    // An empty block keeps its type and platform but gets no payload buffer, and the stream is not
    // asked for zero bytes.
    if (length == 0)
        return true;
    // The buffer is attached to the block before it is filled, so after a short read the record's
    // free function can still find it.
    block.m_DataStart = GEO_ALLOCATE(size_t(length), DataBlock::GetRequiredAlignment(), "DataBlock payload");
    return block.m_DataStart != nullptr && stream.Read(block.m_DataStart, size_t(length), 1) == 1;
}

enum class RecordStart
{
    kOk,
    kBadMagic,
    kOtherVersion,
    kShort,
};

RecordStart ReadRecordStart(IGeoInputStream& stream, uint32_t version)
{
    uint32_t magic = 0, stored = 0;
    // A stream too short to hold the magic counts as a bad magic; kShort means that the magic
    // matched but the version could not be read.
    if (!ReadU32(stream, magic) || magic != kRecordMagic)
        return RecordStart::kBadMagic;
    if (!ReadU32(stream, stored))
        return RecordStart::kShort;
    return stored == version ? RecordStart::kOk : RecordStart::kOtherVersion;
}

// The shared frame of the four kit record readers: start, header, blocks, health.
template <class Record, class Body>
Record* ReadKitRecord(IGeoInputStream& stream, const char* name, uint32_t version,
                      void (*freeRecord)(Record*), Body&& body)
{
    // Nothing has been allocated yet, so these early returns have nothing to free.
    switch (ReadRecordStart(stream, version))
    {
        case RecordStart::kBadMagic:
            GeoLogMessage(kGeoLogMessageError, "%s failed : invalid data format", name);
            return nullptr;
        case RecordStart::kOtherVersion:
            return nullptr;
        case RecordStart::kShort:
            GeoLogMessage(kGeoLogMessageError, "%s failed : corrupt data", name);
            return nullptr;
        case RecordStart::kOk:
            break;
    }
    Record* record = GEO_NEW(Record, name);
    if (record == nullptr)
        return nullptr;
    // The stream's own state is asked as well, so a record can be refused even though each read in
    // the body reported success. freeRecord has to cope with a record filled only up to the
    // failing field.
    if (!body(*record) || !stream.IsOk())
    {
        GeoLogMessage(kGeoLogMessageError, "%s failed : corrupt data", name);
        freeRecord(record);
        return nullptr;
    }
    return record;
}

bool ReadGuid(IGeoInputStream& stream, GeoGuid& guid)
{
    return ReadU32(stream, guid.A) && ReadU32(stream, guid.B) && ReadU32(stream, guid.C) &&
           ReadU32(stream, guid.D);
}
} // namespace

// With mask 10, blocks of bit 2 or 8 are kept and one of bit 16 is skipped, though its length is
// still checked.
bool ReadDataBlock(DataBlock& block, IGeoInputStream& stream, uint32_t mask, uint32_t bit)
{
    return ReadBlockEntry(block, stream, (mask & bit) != 0);
}

// The first block is read whatever the mask says, so mask 0 still gives a record with its GUID and
// that block.
InputWorkspace* ReadInputWorkspace(IGeoInputStream& stream, uint32_t mask)
{
    return ReadKitRecord<InputWorkspace>(stream, "ReadInputWorkspace", kInputWorkspaceVersion,
                                         &FreeInputWorkspace,
                                         [&](InputWorkspace& r)
                                         {
                                             r.m_SystemGuid = GeoGuid::Invalid();
                                             return ReadGuid(stream, r.m_SystemGuid) &&
                                                    ReadBlockEntry(r.m_InputWorkspacePrecomp, stream, true) &&
                                                    ReadDataBlock(r.m_ProjectedPointData, stream, mask, 2) &&
                                                    ReadDataBlock(r.m_ThirdBlock, stream, mask, 8) &&
                                                    ReadDataBlock(r.m_FourthBlock, stream, mask, 16);
                                         });
}

// The bits are this kind's own and do not follow the stored order: bit 8 selects the second block
// here but the third in ReadInputWorkspace.
RadSystemCore* ReadRadSystemCore(IGeoInputStream& stream, uint32_t mask)
{
    return ReadKitRecord<RadSystemCore>(stream, "ReadRadSystemCore", kRadSystemCoreVersion,
                                        &FreeRadSystemCore,
                                        [&](RadSystemCore& r)
                                        {
                                            RadSystemMetaData& m = r.m_MetaData;
                                            bool ok = ReadGuid(stream, m.m_SystemId) &&
                                                      ReadI32(stream, m.m_OutputWidth) &&
                                                      ReadI32(stream, m.m_OutputHeight);
                                            // Carrying ok through the loop stops further reads
                                            // after the first failure. The length of m_KitWords is
                                            // part of the stored layout.
                                            for (uint32_t& word : m.m_KitWords)
                                                ok = ok && ReadU32(stream, word);
                                            return ok && ReadBlockEntry(r.m_RadiosityPrecomp, stream, true) &&
                                                   ReadDataBlock(r.m_SecondBlock, stream, mask, 8) &&
                                                   ReadDataBlock(r.m_ThirdBlock, stream, mask, 4) &&
                                                   ReadDataBlock(r.m_FourthBlock, stream, mask, 1);
                                        });
}

// All five blocks are optional here, so mask 0 gives a record with only its header.
RadProbeSetCore* ReadRadProbeSetCore(IGeoInputStream& stream, uint32_t mask)
{
    return ReadKitRecord<RadProbeSetCore>(
        stream, "ReadRadProbeSetCore", kRadProbeSetCoreVersion, &FreeRadProbeSetCore,
        [&](RadProbeSetCore& r)
        {
            RadProbeSetHeader& h = r.m_Header;
            return ReadGuid(stream, h.m_ProbeSetId) && ReadU32(stream, h.m_ProbeCount) &&
                   stream.Read(h.m_KitBytes, sizeof(h.m_KitBytes), 1) == 1 &&
                   ReadDataBlock(r.m_ProbeSetPrecomp, stream, mask, 1) &&
                   ReadDataBlock(r.m_EntireProbeSetPrecomp, stream, mask, 8) &&
                   ReadDataBlock(r.m_InterpolationData, stream, mask, 2) &&
                   ReadDataBlock(r.m_FourthBlock, stream, mask, 4) &&
                   ReadDataBlock(r.m_ProbeSetDebugData, stream, mask, 16);
        });
}

ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(IGeoInputStream& stream)
{
    // Tested like the other records: a short file must not hand unread bytes to the kit.
    return ReadKitRecord<ClusterAlbedoWorkspaceMaterialData>(
        stream, "ReadClusterAlbedoWorkspaceMaterialData", kClusterAlbedoVersion,
        &FreeClusterAlbedoWorkspaceMaterialData,
        [&](ClusterAlbedoWorkspaceMaterialData& r)
        {
            r.m_SystemId = GeoGuid::Invalid();
            return ReadGuid(stream, r.m_SystemId) && ReadBlockEntry(r.m_ClusterMaterials, stream, true) &&
                   ReadBlockEntry(r.m_MaterialGuids, stream, true);
        });
}

PrecomputedVisibilityData* ReadVisibilityDataBlob(IGeoInputStream& stream)
{
    uint32_t length = 0;
    if (!ReadU32(stream, length) || !Fits(stream, length))
        return nullptr;
    PrecomputedVisibilityData* data = AllocatePrecomputedVisibilityData(length);
    if (data == nullptr)
        return nullptr;
    // A length of 0 skips the read and still returns a record, so null means failure and not an
    // empty blob.
    if ((length != 0 && stream.Read(data->Bytes(), length, 1) != 1) || !stream.IsOk())
    {
        FreePrecomputedVisibilityData(data);
        return nullptr;
    }
    return data;
}

// The image is changed only after all texels have arrived, so a failure leaves its old contents in
// place. A zero size also returns without touching it.
bool ReadGIImage32(GIImage32& image, IGeoInputStream& stream)
{
    int32_t width = 0, height = 0;
    if (!ReadI32(stream, width) || !ReadI32(stream, height) || width < 0 || height < 0)
        return false;
    // Widened before multiplying: 65536 x 65536 would be 0 in 32 bits and pass for an empty image.
    // Even with both sides at 2147483647, texels * 4 stays below 2^64.
    const uint64_t texels = uint64_t(width) * uint64_t(height);
    if (texels == 0)
        return true;
    if (!Fits(stream, texels * 4))
        return false;
    void* buffer = MALLOC_ALIGNED(kMemGI, size_t(texels * 4), 16);
    if (buffer == nullptr)
        return false;
    if (stream.Read(buffer, 4, size_t(texels)) != texels)
    {
        FREE_WITH_LABEL(kMemGI, buffer);
        return false;
    }
    // The old texels must have come from the kMemGI label, as the new buffer does.
    if (image.texels != nullptr)
        FREE_WITH_LABEL(kMemGI, image.texels);
    image.texels = static_cast<uint32_t*>(buffer);
    image.width = width;
    image.height = height;
    return true;
}

// The record is made first, so all later failures share the one exit that frees it. A count of 0
// gives an empty record, not null.
ProbeSetPositions* ReadProbeSetPositions(IGeoInputStream& stream)
{
    ProbeSetPositions* record = CreateProbeSetPositions();
    if (record == nullptr)
        return nullptr;
    uint32_t count = 0;
    bool ok = ReadU32(stream, count) && Fits(stream, uint64_t(count) * sizeof(ProbePosition));
    if (ok && count != 0)
    {
        dynamic_array<ProbePosition>& positions = record->positions;
        // reserve reports whether it got the memory, so running out becomes a failed read before
        // resize is reached.
        ok = (positions.capacity() >= count || positions.reserve(count));
        if (ok)
        {
            positions.resize(count);
            ok = stream.Read(positions.data(), sizeof(ProbePosition), count) == count;
        }
    }
    if (!ok)
    {
        FreeProbeSetPositions(record);
        return nullptr;
    }
    return record;
}

GeoRGBXTexture* ReadGeoRGBXTexture(IGeoInputStream& stream)
{
    GeoRGBXTexture* texture = CreateGeoRGBXTexture();
    if (texture != nullptr && !texture->Load(stream))
    {
        texture->Release();
        return nullptr;
    }
    return texture;
}
