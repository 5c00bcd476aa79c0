/*
 * Serialises lighting data into byte vectors, low byte first. The Build functions produce block
 * payloads, and the Write functions wrap these or other content into whole files, most record
 * files passing through WriteRecordFile. MakeSampleSystem uses both to create a matching set of
 * files from a seed, and MakeGIDataFuzzSeeds prefixes such files with a kind byte. The builders do
 * not check that array sizes agree with the counts they are given, so callers must keep them
 * consistent.
 */
#include "GIKit/GIDataWriter.h"

#include <cstring>

#include "GIKit/GIPrecompute.h"
#include "GIKit/GeoRGBXTexture.h"

namespace GIKit
{
namespace
{
// Shifts make the result independent of the host's byte order: 0x1234 is written as 34 12.
void PutU16(ByteVector& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void PutU32(ByteVector& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// Writes the exact bit pattern: 1.0f becomes 00 00 80 3F. Copying through memcpy avoids reading a
// float through an integer pointer.
void PutFloat(ByteVector& out, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    PutU32(out, bits);
}

// An empty vector's data() may be null, so empty input returns before any pointer arithmetic.
void PutBytes(ByteVector& out, const void* data, size_t size)
{
    if (size == 0 || data == nullptr)
        return;
    const auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + size);
}

void PutGuid(ByteVector& out, const GeoGuid& guid)
{
    PutU32(out, guid.A);
    PutU32(out, guid.B);
    PutU32(out, guid.C);
    PutU32(out, guid.D);
}

// This is the layout that CpuSystem's list reader expects: a count, 24 bytes per entry, then the
// sky term for texel lists. Two entries with sky take 4 + 48 + 4 = 56 bytes. withSky must agree
// with the reader, or all following lists shift by four bytes.
void PutGatherList(ByteVector& out, const WriterGatherList& list, bool withSky)
{
    PutU32(out, uint32_t(list.entries.size()));
    for (const GatherEntry& e : list.entries)
    {
        PutU32(out, e.system);
        PutU32(out, e.cluster);
        PutFloat(out, e.weight);
        for (float d : e.direction)
            PutFloat(out, d);
    }
    if (withSky)
        PutFloat(out, list.skyVisibility);
}

// A small deterministic generator for the sample maker.
struct SampleRandom
{
    // Must not be zero: shifts and xors of zero give zero again, and the sequence would stay
    // there.
    uint32_t state;
    // One xorshift step. The same starting state gives the same sequence on every platform, as
    // this is plain 32-bit unsigned arithmetic.
    uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // Uses the upper 24 bits, which a float holds exactly, so the result lies in [0, 1) and
    // rounding cannot push it to 1.
    float Unit() { return float(Next() >> 8) / float(1u << 24); }
    // Values in a braced list are evaluated left to right, so A to D take successive draws
    // whatever the compiler.
    GeoGuid Guid() { return GeoGuid{Next(), Next(), Next(), Next()}; }
};
} // namespace

// Writes a 48-byte header, with the counts at 0 and 4 and the signature and version at 32 and 36,
// and zeros elsewhere. Then come 32 bytes per cluster and 16 per system id: two clusters and one
// id make 48 + 64 + 16 = 128 bytes.
ByteVector BuildInputWorkspacePrecomp(const std::vector<InputCluster>& clusters,
                                      const std::vector<GeoGuid>& gatherSystems)
{
    ByteVector out;
    PutU32(out, uint32_t(clusters.size()));
    PutU32(out, uint32_t(gatherSystems.size()));
    out.resize(out.size() + 24, 0);
    PutU32(out, kInputWorkspaceSignature);
    PutU32(out, kInputWorkspacePayloadVersion);
    out.resize(out.size() + 8, 0);
    for (const InputCluster& c : clusters)
    {
        for (float v : c.position)
            PutFloat(out, v);
        for (float v : c.normal)
            PutFloat(out, v);
        PutFloat(out, c.area);
        PutFloat(out, c.skyVisibility);
    }
    for (const GeoGuid& g : gatherSystems)
        PutGuid(out, g);
    return out;
}

// No point count is stored, because CpuSystem derives it from width times height; points must hold
// exactly that many, row by row. A cluster of -1 is written as 0xFFFFFFFF and turns back into -1
// when read.
ByteVector BuildProjectedPoints(uint32_t width, uint32_t height, const std::vector<ProjectedPoint>& points)
{
    ByteVector out;
    for (uint8_t b : kProjectedPointSignature)
        out.push_back(b);
    PutU32(out, kProjectedPointVersion);
    PutU32(out, width);
    PutU32(out, height);
    for (const ProjectedPoint& p : points)
    {
        for (float v : p.position)
            PutFloat(out, v);
        PutU32(out, uint32_t(p.cluster));
    }
    return out;
}

// Expects kVisibilityDirectionCount distances for cluster 0, then for cluster 1 and so on, which
// is how CpuSystem indexes them.
ByteVector BuildVisibility(uint32_t clusterCount, const std::vector<float>& distances)
{
    ByteVector out;
    PutU32(out, kVisibilitySignature);
    PutU32(out, kVisibilityVersion);
    PutU32(out, clusterCount);
    PutU32(out, kVisibilityDirectionCount);
    for (float d : distances)
        PutFloat(out, d);
    return out;
}

// Records vary in length, so a reader has to walk them in order: a cluster with 3 texels takes 8 +
// 12 = 20 bytes.
ByteVector BuildClusterMaterials(const std::vector<WriterClusterMaterial>& clusters, uint32_t materialCount)
{
    ByteVector out;
    PutU32(out, uint32_t(clusters.size()));
    PutU32(out, materialCount);
    for (const WriterClusterMaterial& c : clusters)
    {
        PutU32(out, c.materialIndex);
        PutU32(out, uint32_t(c.texels.size()));
        for (const ClusterTexel& t : c.texels)
        {
            PutU16(out, t.x);
            PutU16(out, t.y);
        }
    }
    return out;
}

ByteVector BuildMaterialGuids(const std::vector<GeoGuid>& guids)
{
    ByteVector out;
    PutU32(out, uint32_t(guids.size()));
    for (const GeoGuid& g : guids)
        PutGuid(out, g);
    return out;
}

// The cluster list count is written, but the number of texel lists follows from width times
// height, so texels must have that size. Clusters go first and without a sky term, matching the
// order in which CpuSystem reads them.
ByteVector BuildRadiosityPrecomp(uint32_t width, uint32_t height,
                                 const std::vector<WriterGatherList>& clusters,
                                 const std::vector<WriterGatherList>& texels)
{
    ByteVector out;
    PutU32(out, kRadiositySignature);
    PutU32(out, kRadSystemCoreVersion);
    PutU32(out, width);
    PutU32(out, height);
    PutU32(out, uint32_t(clusters.size()));
    for (const WriterGatherList& list : clusters)
        PutGatherList(out, list, false);
    for (const WriterGatherList& list : texels)
        PutGatherList(out, list, true);
    return out;
}

// Each probe is stored as its entry count, its entries and then its sky term, so the position of a
// probe depends on the lengths of those before it.
ByteVector BuildProbeSetPrecomp(const std::vector<WriterProbe>& probes)
{
    ByteVector out;
    PutU32(out, kProbeSetSignature);
    PutU32(out, kRadProbeSetCoreVersion);
    PutU32(out, uint32_t(probes.size()));
    for (const WriterProbe& probe : probes)
    {
        PutU32(out, uint32_t(probe.entries.size()));
        for (const ProbeGatherEntry& e : probe.entries)
        {
            PutU32(out, e.system);
            PutU32(out, e.cluster);
            for (float v : e.sh)
                PutFloat(out, v);
        }
        PutFloat(out, probe.skyTerm);
    }
    return out;
}

// Here the count comes before the version, unlike the payloads that open with a signature. Each
// probe has exactly four neighbour slots, with kNoNeighbour filling unused ones.
ByteVector BuildInterpolationData(const std::vector<std::array<uint32_t, 4>>& neighbours)
{
    ByteVector out;
    PutU32(out, uint32_t(neighbours.size()));
    PutU32(out, kRadProbeSetCoreVersion);
    for (const auto& n : neighbours)
        for (uint32_t v : n)
            PutU32(out, v);
    return out;
}

// Writes magic, version and header, then the blocks in the order given. Each block has an 8-byte
// prefix of type, platform and payload size, so a 12-byte payload takes 20 bytes. Neither a block
// count nor padding is written, and empty blocks still get their prefix.
ByteVector WriteRecordFile(uint32_t version, const void* header, size_t headerSize,
                           const std::vector<WriterBlock>& blocks)
{
    ByteVector out;
    PutU32(out, kRecordMagic);
    PutU32(out, version);
    PutBytes(out, header, headerSize);
    for (const WriterBlock& block : blocks)
    {
        PutU16(out, block.type);
        PutU16(out, block.platform);
        PutU32(out, uint32_t(block.payload.size()));
        PutBytes(out, block.payload.data(), block.payload.size());
    }
    return out;
}

ByteVector WriteInputWorkspaceFile(const GeoGuid& systemGuid, const std::vector<WriterBlock>& blocks)
{
    ByteVector header;
    PutGuid(header, systemGuid);
    return WriteRecordFile(kInputWorkspaceVersion, header.data(), header.size(), blocks);
}

// Fields are written one by one, so struct padding and host byte order do not reach the file. The
// kit words include the cluster count that CpuSystem compares with the input workspace.
ByteVector WriteRadSystemCoreFile(const RadSystemMetaData& metaData, const std::vector<WriterBlock>& blocks)
{
    ByteVector header;
    PutGuid(header, metaData.m_SystemId);
    PutU32(header, uint32_t(metaData.m_OutputWidth));
    PutU32(header, uint32_t(metaData.m_OutputHeight));
    for (uint32_t w : metaData.m_KitWords)
        PutU32(header, w);
    return WriteRecordFile(kRadSystemCoreVersion, header.data(), header.size(), blocks);
}

// The kit bytes are a plain array and are copied unchanged; sizeof covers all of it because the
// member is an array and not a pointer.
ByteVector WriteRadProbeSetCoreFile(const RadProbeSetHeader& header, const std::vector<WriterBlock>& blocks)
{
    ByteVector bytes;
    PutGuid(bytes, header.m_ProbeSetId);
    PutU32(bytes, header.m_ProbeCount);
    PutBytes(bytes, header.m_KitBytes, sizeof(header.m_KitBytes));
    return WriteRecordFile(kRadProbeSetCoreVersion, bytes.data(), bytes.size(), blocks);
}

// The block order is fixed here: cluster materials first, material ids second.
ByteVector WriteClusterAlbedoFile(const GeoGuid& systemId, const WriterBlock& clusterMaterials,
                                  const WriterBlock& materialGuids)
{
    ByteVector header;
    PutGuid(header, systemId);
    return WriteRecordFile(kClusterAlbedoVersion, header.data(), header.size(),
                           {clusterMaterials, materialGuids});
}

// Does not use the record container: the file is a 4-byte length followed by the blob, which
// carries its own signature.
ByteVector WriteVisibilityFile(const ByteVector& blob)
{
    ByteVector out;
    PutU32(out, uint32_t(blob.size()));
    PutBytes(out, blob.data(), blob.size());
    return out;
}

// Nests chunks of id, length and content in one outer form. The inner part is built first because
// its size has to precede it. With no extra chunks and 16 texel bytes it is 16 for type and
// version, 8 for the body's id and length, 16 for the body's four words and 16 for texels: 56
// bytes, or 64 with the outer id and size.
ByteVector WriteRGBXTextureFile(uint32_t version, uint32_t width, uint32_t height, uint32_t valueA,
                                uint32_t valueB, const ByteVector& texels,
                                const std::vector<WriterChunk>& extraChunks)
{
    ByteVector form;
    PutU32(form, kRGBXTextureType);
    PutU32(form, kRGBXVersionId);
    PutU32(form, 4);
    PutU32(form, version);
    // Extra chunks go before the body, so a reader must step over unknown ids by their length.
    // Content is not padded: 3 bytes are stored as 3.
    for (const WriterChunk& chunk : extraChunks)
    {
        PutU32(form, chunk.id);
        PutU32(form, uint32_t(chunk.content.size()));
        PutBytes(form, chunk.content.data(), chunk.content.size());
    }
    PutU32(form, kRGBXBodyId);
    PutU32(form, uint32_t(kRGBXBodyHeaderSize + texels.size()));
    PutU32(form, width);
    PutU32(form, height);
    PutU32(form, valueA);
    PutU32(form, valueB);
    PutBytes(form, texels.data(), texels.size());
    ByteVector out;
    PutU32(out, kRGBXFormId);
    PutU32(out, uint32_t(form.size()));
    PutBytes(out, form.data(), form.size());
    return out;
}

// The texel count is not written, so texels should hold width times height values.
ByteVector WriteEcmImageFile(int32_t width, int32_t height, const std::vector<uint32_t>& texels)
{
    ByteVector out;
    PutU32(out, uint32_t(width));
    PutU32(out, uint32_t(height));
    for (uint32_t t : texels)
        PutU32(out, t);
    return out;
}

ByteVector WritePositionsFile(const std::vector<std::array<float, 4>>& positions)
{
    ByteVector out;
    PutU32(out, uint32_t(positions.size()));
    for (const auto& p : positions)
        for (float v : p)
            PutFloat(out, v);
    return out;
}

// Creates a consistent set of files from one seed. All random values come from a single sequence,
// so adding, removing or moving a draw changes everything generated after it, and with it the
// bytes for a given seed.
SampleSystemFiles MakeSampleSystem(const SampleSystemOptions& options)
{
    // Multiplying by an odd constant spreads small seeds far apart, wrapping at 32 bits, and the
    // added 1 gives seed 0 a state of 1.
    SampleRandom random{options.seed * 2654435761u + 1u};
    SampleSystemFiles files;
    files.systemGuid = random.Guid();
    files.probeSetGuid = random.Guid();
    const uint32_t clusters = options.clusterCount;
    // Negative sizes count as zero here, as the values go on to size arrays.
    const uint32_t w = uint32_t(options.outputWidth > 0 ? options.outputWidth : 0);
    const uint32_t h = uint32_t(options.outputHeight > 0 ? options.outputHeight : 0);
    const uint32_t materials = options.materialCount;
    for (uint32_t m = 0; m < materials; ++m)
        files.materialGuids.push_back(random.Guid());

    std::vector<InputCluster> inputClusters(clusters);
    for (InputCluster& c : inputClusters)
        c = InputCluster{
            {random.Unit(), random.Unit(), random.Unit()}, {0, 1, 0}, 0.25f + random.Unit(), random.Unit()};
    const std::vector<GeoGuid> gatherSystems = {random.Guid()};
    std::vector<ProjectedPoint> points(size_t(w) * h);
    std::vector<WriterClusterMaterial> clusterMaterials(clusters);
    // The test keeps the modulo from dividing by zero when there are no materials.
    for (uint32_t c = 0; c < clusters; ++c)
        clusterMaterials[c].materialIndex = materials != 0 ? c % materials : 0;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            // Deals texels to clusters in turn: with width 4 and 3 clusters, texel (1, 1) has
            // index 5 and goes to cluster 2. The same choice fills both the projected points and
            // the cluster's texel list, so the two files agree.
            const int32_t cluster = clusters != 0 ? int32_t((y * w + x) % clusters) : -1;
            points[size_t(y) * w + x] = ProjectedPoint{{float(x), float(y), 0}, cluster};
            if (cluster >= 0)
                clusterMaterials[size_t(cluster)].texels.push_back(ClusterTexel{uint16_t(x), uint16_t(y)});
        }

    // When optional blocks are off, an empty block of type 0 takes the slot, so the number and
    // order of blocks stay the same. No random draws depend on the switch.
    auto optional = [&](uint16_t type, ByteVector payload) {
        return options.optionalBlocks ? WriterBlock{type, 5, std::move(payload)} : WriterBlock{0, 5, {}};
    };
    files.iws = WriteInputWorkspaceFile(
        files.systemGuid, {WriterBlock{kBlockInputWorkspacePrecomp, 5,
                                       BuildInputWorkspacePrecomp(inputClusters, gatherSystems)},
                           optional(kBlockProjectedPoints, BuildProjectedPoints(w, h, points)),
                           optional(2, ByteVector(24, 0x3C)), optional(3, ByteVector(8, 0x5A))});

    std::vector<float> distances(size_t(clusters) * kVisibilityDirectionCount);
    for (float& d : distances)
        d = random.Unit() * 10.0f;
    files.vis = WriteVisibilityFile(BuildVisibility(clusters, distances));

    files.caw = WriteClusterAlbedoFile(
        files.systemGuid,
        WriterBlock{kBlockClusterMaterials, 5, BuildClusterMaterials(clusterMaterials, materials)},
        WriterBlock{kBlockMaterialGuids, 5, BuildMaterialGuids(files.materialGuids)});

    std::vector<WriterGatherList> clusterLists(clusters), texelLists(size_t(w) * h);
    // Uses two draws per entry and one for the sky. Cluster lists also take the sky draw although
    // it is not written for them, so it still moves the sequence on. System 0 keeps the entries
    // within the sample's own clusters.
    auto fill = [&](WriterGatherList& list)
    {
        for (uint32_t g = 0; g < options.gatherPerTexel && clusters != 0; ++g)
            list.entries.push_back(GatherEntry{0, random.Next() % clusters, random.Unit(), {0, 1, 0}});
        list.skyVisibility = random.Unit();
    };
    for (WriterGatherList& list : clusterLists)
        fill(list);
    for (WriterGatherList& list : texelLists)
        fill(list);
    RadSystemMetaData meta;
    meta.m_SystemId = files.systemGuid;
    meta.m_OutputWidth = options.outputWidth;
    meta.m_OutputHeight = options.outputHeight;
    // Must equal the cluster count of the input workspace, or CpuSystem::Initialise refuses the
    // pair.
    meta.m_KitWords[2] = clusters;
    files.rsc = WriteRadSystemCoreFile(
        meta, {WriterBlock{kBlockRadiosityPrecomp, 5, BuildRadiosityPrecomp(w, h, clusterLists, texelLists)},
               optional(9, ByteVector(12, 0x11)), optional(10, ByteVector(20, 0x22)),
               optional(11, ByteVector(4, 0x33))});

    // Both dimensions are halved with integer division, so a width of 5 gives 2 and a width of 1
    // gives an empty image. Four bytes are stored per texel.
    ByteVector texels(size_t(w / 2) * (h / 2) * 4);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = uint8_t(random.Next());
    std::vector<WriterChunk> extra;
    if (options.rgbExtraChunk)
        extra.push_back(WriterChunk{GeoFourCC('N', 'O', 'T', 'E'), ByteVector{1, 2, 3}});
    files.rgb = WriteRGBXTextureFile(1, w / 2, h / 2, 7, 9, texels, extra);

    std::vector<uint32_t> charts(size_t(w / 2) * (h / 2));
    for (uint32_t& c : charts)
        c = random.Next() % 16;
    files.ecm = WriteEcmImageFile(int32_t(w / 2), int32_t(h / 2), charts);

    std::vector<WriterProbe> probes(options.probeCount);
    std::vector<std::array<uint32_t, 4>> neighbours(options.probeCount);
    std::vector<std::array<float, 4>> positions(options.probeCount);
    for (uint32_t p = 0; p < options.probeCount; ++p)
    {
        // With no clusters the modulo is skipped and the entry names cluster 0.
        ProbeGatherEntry entry{0, clusters != 0 ? random.Next() % clusters : 0, {}};
        for (float& s : entry.sh)
            s = random.Unit();
        probes[p] = WriterProbe{{entry}, random.Unit()};
        const uint32_t n = options.probeCount;
        // Links the probes in a ring. Adding n before subtracting 1 avoids unsigned wrap-around:
        // for p = 0 and n = 4 the neighbours are 1 and 3. A single probe becomes its own neighbour
        // twice.
        neighbours[p] = {(p + 1) % n, (p + n - 1) % n, kNoNeighbour, kNoNeighbour};
        positions[p] = {float(p), random.Unit(), random.Unit(), 1.0f};
    }
    RadProbeSetHeader probeHeader;
    probeHeader.m_ProbeSetId = files.probeSetGuid;
    probeHeader.m_ProbeCount = options.probeCount;
    // Built once because two blocks carry the same bytes.
    const ByteVector probePayload = BuildProbeSetPrecomp(probes);
    files.rpc = WriteRadProbeSetCoreFile(
        probeHeader, {WriterBlock{kBlockProbeSetPrecomp, 5, probePayload},
                      optional(kBlockEntireProbeSetPrecomp, probePayload),
                      optional(kBlockInterpolationV40, BuildInterpolationData(neighbours)),
                      optional(19, ByteVector(16, 0x44)), optional(20, ByteVector(8, 0x55))});
    files.pos = WritePositionsFile(positions);
    return files;
}

// Returns one seed per file kind for each variant, 3 * 8 = 24, plus four from the precompute if it
// succeeds. The first byte of a seed is the index of its kind in kKinds, and the file follows.
std::vector<NamedSeed> MakeGIDataFuzzSeeds()
{
    struct Variant
    {
        const char* name;
        SampleSystemOptions options;
    };
    // Variants start from the default options, and just the listed differences are set; the first
    // keeps the defaults entirely. Separate seeds give the others different random content.
    std::vector<Variant> variants(3);
    variants[0].name = "full";
    variants[1].name = "no_optional_blocks";
    variants[1].options.optionalBlocks = false;
    variants[1].options.seed = 2;
    variants[2].name = "extra_chunk";
    variants[2].options.rgbExtraChunk = true;
    variants[2].options.outputWidth = 4;
    variants[2].options.outputHeight = 2;
    variants[2].options.clusterCount = 1;
    variants[2].options.probeCount = 1;
    variants[2].options.seed = 3;
    // The index is the kind byte, so this order must match byKind below and the numbers used for
    // the precomputed files.
    static const char* const kKinds[8] = {"iws", "vis", "caw", "rsc", "rgb", "ecm", "rpc", "pos"};
    std::vector<NamedSeed> seeds;
    for (const Variant& variant : variants)
    {
        const SampleSystemFiles files = MakeSampleSystem(variant.options);
        const ByteVector* byKind[8] = {&files.iws, &files.vis, &files.caw, &files.rsc,
                                       &files.rgb, &files.ecm, &files.rpc, &files.pos};
        for (uint8_t kind = 0; kind < 8; ++kind)
        {
            // Braces make a vector with one byte of value kind; parentheses would make one of kind
            // zero bytes.
            ByteVector bytes{kind};
            bytes.insert(bytes.end(), byKind[kind]->begin(), byKind[kind]->end());
            seeds.push_back(NamedSeed{kKinds[kind], variant.name, std::move(bytes)});
        }
    }
    // The precompute's own files for a floor under a ceiling with one probe between them.
    std::vector<PrecomputeSystemDesc> systems(2);
    systems[0].id = GeoGuid{1, 2, 3, 4};
    systems[1].id = GeoGuid{5, 6, 7, 8};
    for (PrecomputeSystemDesc& system : systems)
        system.width = system.height = 4;
    // The cross product of the two edge vectors is (0, 1, 0) for the floor and (0, -1, 0) for the
    // ceiling, so they face each other. Swapping the edges of one would turn it round.
    systems[0].rectangles.push_back(PrecomputeRectangle{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 4, 4, 0, 0});
    systems[1].rectangles.push_back(PrecomputeRectangle{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, 4, 4, 0, 0});
    PrecomputeResult result;
    // If the precompute fails, its seeds are left out and the sample seeds are still returned.
    if (RunGIPrecompute(systems, {PrecomputeProbeSetDesc{GeoGuid{9, 9, 9, 9}, {{0.5f, 0.5f, 0.5f}}}}, {},
                        result))
    {
        const PrecomputedSystem& floor = result.systems[0];
        // Kinds 0, 1, 3 and 6 are iws, vis, rsc and rpc in kKinds. The system files come from the
        // floor alone; the ceiling is there as its counterpart in the precompute.
        const std::pair<uint8_t, ByteVector> files[] = {{0, WriteInputWorkspaceFile(floor)},
                                                        {1, WriteVisibilityFile(floor.visibility)},
                                                        {3, WriteRadSystemCoreFile(floor)},
                                                        {6, WriteRadProbeSetCoreFile(result.probeSets[0])}};
        for (const auto& [kind, file] : files)
        {
            ByteVector bytes{kind};
            bytes.insert(bytes.end(), file.begin(), file.end());
            seeds.push_back(NamedSeed{kKinds[kind], "precomputed", std::move(bytes)});
        }
    }
    return seeds;
}
} // namespace GIKit
