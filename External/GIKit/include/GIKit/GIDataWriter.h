#pragma once

// GIDataWriter: writes the eight kinds of GI data files in their stored layouts (PayloadLayout.h,
// GeoRGBXTexture.h), for tests, fuzz seeds, benchmarks and the data builder. Payload builders make
// the kit's block payloads from plain content; file writers wrap payloads and headers; the sample
// maker produces a consistent set of files for one system and one probe set.
//
// The writer trusts its input: it writes what it is given, also inconsistent content, so tests
// can make damaged files with it.

#include <array>
#include <cstdint>
#include <vector>

#include "GIKit/PayloadLayout.h"
#include "GIKit/Records.h"

namespace GIKit
{
using ByteVector = std::vector<uint8_t>;

struct WriterBlock
{
    uint16_t type = 0;
    uint16_t platform = 5;
    ByteVector payload;
};

struct WriterClusterMaterial
{
    uint32_t materialIndex = 0;
    std::vector<ClusterTexel> texels;
};

struct WriterGatherList
{
    std::vector<GatherEntry> entries;
    float skyVisibility = 0.0f;
};

struct WriterProbe
{
    std::vector<ProbeGatherEntry> entries;
    float skyTerm = 0.0f;
};

struct WriterChunk
{
    uint32_t id = 0;
    ByteVector content;
};

// Payloads.
ByteVector BuildInputWorkspacePrecomp(const std::vector<InputCluster>& clusters,
                                      const std::vector<GeoGuid>& gatherSystems);
ByteVector BuildProjectedPoints(uint32_t width, uint32_t height, const std::vector<ProjectedPoint>& points);
ByteVector BuildVisibility(uint32_t clusterCount, const std::vector<float>& distances);
ByteVector BuildClusterMaterials(const std::vector<WriterClusterMaterial>& clusters, uint32_t materialCount);
ByteVector BuildMaterialGuids(const std::vector<GeoGuid>& guids);
ByteVector BuildRadiosityPrecomp(uint32_t width, uint32_t height,
                                 const std::vector<WriterGatherList>& clusters,
                                 const std::vector<WriterGatherList>& texels);
ByteVector BuildProbeSetPrecomp(const std::vector<WriterProbe>& probes);
ByteVector BuildInterpolationData(const std::vector<std::array<uint32_t, 4>>& neighbours);

// Files.
ByteVector WriteRecordFile(uint32_t version, const void* header, size_t headerSize,
                           const std::vector<WriterBlock>& blocks);
ByteVector WriteInputWorkspaceFile(const GeoGuid& systemGuid, const std::vector<WriterBlock>& blocks);
ByteVector WriteRadSystemCoreFile(const RadSystemMetaData& metaData, const std::vector<WriterBlock>& blocks);
ByteVector WriteRadProbeSetCoreFile(const RadProbeSetHeader& header, const std::vector<WriterBlock>& blocks);
ByteVector WriteClusterAlbedoFile(const GeoGuid& systemId, const WriterBlock& clusterMaterials,
                                  const WriterBlock& materialGuids);
ByteVector WriteVisibilityFile(const ByteVector& blob);
// Chunks in extraChunks are written between "VERS" and "BODY".
ByteVector WriteRGBXTextureFile(uint32_t version, uint32_t width, uint32_t height, uint32_t valueA,
                                uint32_t valueB, const ByteVector& texels,
                                const std::vector<WriterChunk>& extraChunks = {});
ByteVector WriteEcmImageFile(int32_t width, int32_t height, const std::vector<uint32_t>& texels);
// Positions are 4 floats each (x, y, z, 1).
ByteVector WritePositionsFile(const std::vector<std::array<float, 4>>& positions);

struct SampleSystemOptions
{
    uint32_t seed = 1;
    uint32_t clusterCount = 4;
    int32_t outputWidth = 8; // level 0; the engine's textures are at level 1
    int32_t outputHeight = 8;
    uint32_t materialCount = 2;
    uint32_t gatherPerTexel = 2;
    uint32_t probeCount = 4;
    bool optionalBlocks = true; // the optional blocks carry payloads (else length 0)
    bool rgbExtraChunk = false; // an unknown chunk before "BODY"
};

struct SampleSystemFiles
{
    GeoGuid systemGuid;
    GeoGuid probeSetGuid;
    std::vector<GeoGuid> materialGuids;
    ByteVector iws, vis, caw, rsc, rgb, ecm, rpc, pos;
};

// The GI data fuzz target's seeds: one byte naming the kind (0 iws, 1 vis, 2 caw, 3 rsc, 4 rgb,
// 5 ecm, 6 rpc, 7 pos) followed by the file, for sample systems with and without their optional
// blocks and with an extra "rgb" chunk, and the precompute's own iws, vis, rsc and rpc files of a
// small scene (variant "precomputed"); named "<kind>_<variant>".
struct NamedSeed
{
    const char* kind;
    const char* variant;
    ByteVector bytes;
};
std::vector<NamedSeed> MakeGIDataFuzzSeeds();

// A consistent system (every texel of the level-0 output belongs to a cluster; cluster c uses
// material c % materialCount) and probe set, varied by the seed.
SampleSystemFiles MakeSampleSystem(const SampleSystemOptions& options);
} // namespace GIKit
