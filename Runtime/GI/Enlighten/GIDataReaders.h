#pragma once
// Readers of the GI data files' stored kinds, each on an open kit stream (a DurezGeoStream over
// the file). Every reader answers the new record or null (bool for the image), and a record that
// fails is never half kept: everything made for it is freed.
//
// Kit record container ("iws", "rsc", "rpc", "caw"): magic 0xAD105174, the kind's version, the
// header image, then the data blocks, each {u16 type, u16 platform, i32 length, payload}. A wrong
// magic logs "<Reader> failed : invalid data format"; another version answers null silently; a
// short or failed stream, or a block length that is negative or larger than what remains, logs
// "<Reader> failed : corrupt data". Blocks outside the mask are skipped (never backwards).
//
// Every length and count is checked against the stream's remaining bytes before anything is
// allocated for it. Kit records, payloads and blobs come from the kit's allocator.

#include <cstdint>

#include "GIKit/GeoStream.h"
#include "GIKit/Records.h"

struct GIImage32;
struct ProbeSetPositions;

namespace GIKit
{
class GeoRGBXTexture;
}

// Block-mask bits of the optional blocks; -1 (all bits) reads every block.
inline constexpr uint32_t kGIBlockMaskAll = 0xFFFFFFFFu;

// Reads one block entry into the block when mask and bit share a bit, else skips its payload.
// False when the entry cannot be read or its length is negative or past the stream's end.
bool ReadDataBlock(GIKit::DataBlock& block, GIKit::IGeoInputStream& stream, uint32_t mask, uint32_t bit);

GIKit::InputWorkspace* ReadInputWorkspace(GIKit::IGeoInputStream& stream, uint32_t mask);
GIKit::RadSystemCore* ReadRadSystemCore(GIKit::IGeoInputStream& stream, uint32_t mask);
GIKit::RadProbeSetCore* ReadRadProbeSetCore(GIKit::IGeoInputStream& stream, uint32_t mask);
GIKit::ClusterAlbedoWorkspaceMaterialData*
ReadClusterAlbedoWorkspaceMaterialData(GIKit::IGeoInputStream& stream);
// "vis": u32 length L, then L bytes (no message of its own).
GIKit::PrecomputedVisibilityData* ReadVisibilityDataBlob(GIKit::IGeoInputStream& stream);
// "ecm": i32 width, i32 height, width × height texels. A zero size leaves the image empty and
// succeeds; a negative one fails.
bool ReadGIImage32(GIImage32& image, GIKit::IGeoInputStream& stream);
// "pos": u32 count N, then N records of 16 bytes.
ProbeSetPositions* ReadProbeSetPositions(GIKit::IGeoInputStream& stream);
// "rgb": through the kit's texture load; null (texture released) when it fails.
GIKit::GeoRGBXTexture* ReadGeoRGBXTexture(GIKit::IGeoInputStream& stream);
