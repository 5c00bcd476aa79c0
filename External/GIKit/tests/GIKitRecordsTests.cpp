// The GI kit's records: payload checks, the material buffers, the RGBX texture, the allocator and
// log entries, and the data writer's layouts.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "GIKit/GIDataWriter.h"
#include "GIKit/GeoBase.h"
#include "GIKit/GeoRGBXTexture.h"
#include "GIKit/GeoStream.h"
#include "GIKit/Materials.h"
#include "GIKit/PayloadLayout.h"
#include "GIKit/Records.h"

using namespace GIKit;

namespace
{
// Records every kit log line and every live kit block while it lives.
class KitSpy
{
public:
    // Passes itself as the user pointer of both hooks, which is how the static callbacks find
    // their spy. The hooks belong to the whole kit, so only one spy can be active at a time.
    KitSpy()
    {
        GeoAllocator a{&Allocate, &Free, this};
        SetGeoAllocator(&a);
        SetGeoLogHandler(&Log, this);
    }
    // Kit objects must be gone before this runs, or their release would no longer reach Free. The
    // tests therefore declare the spy first, since locals are destroyed in reverse order.
    ~KitSpy()
    {
        SetGeoAllocator(nullptr);
        SetGeoLogHandler(nullptr, nullptr);
    }

    std::vector<std::string> lines;
    // Outstanding blocks with the size that was asked for; a map that is empty at the end of a
    // test means nothing leaked.
    std::map<void*, size_t> live;
    std::vector<std::string> texts;

private:
    static void* Allocate(void* user, size_t size, size_t alignment, const char*, int, const char* text)
    {
        auto* self = static_cast<KitSpy*>(user);
        // std::aligned_alloc expects a size that is a multiple of the alignment, so 40 bytes at
        // alignment 16 become 48. The map still records 40.
        void* block = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
        self->live[block] = size;
        self->texts.push_back(text);
        return block;
    }
    static void Free(void* user, void* block, const char*, int, const char*)
    {
        static_cast<KitSpy*>(user)->live.erase(block);
        std::free(block);
    }
    static void Log(void* user, uint32_t type, const char* message)
    {
        // Type number and message are joined into one string, so a single comparison such as "16
        // InputWorkspace is corrupt: ..." checks both.
        static_cast<KitSpy*>(user)->lines.push_back(std::to_string(type) + " " + message);
    }
};

// Payloads as a reader would have left them: kit memory, 16-aligned, the stored bytes.
void Fill(DataBlock& block, uint16_t type, const ByteVector& bytes)
{
    block.m_Type = type;
    block.m_Length = int32_t(bytes.size());
    // The memory must come from the kit allocator because the record's Free function releases it,
    // and the spy counts it. Empty input leaves a null pointer and skips the copy, as memcpy may
    // not be given null.
    block.m_DataStart = bytes.empty() ? nullptr : GEO_ALLOCATE(bytes.size(), 16, "test payload");
    if (!bytes.empty())
        std::memcpy(block.m_DataStart, bytes.data(), bytes.size());
}

// Four small records that agree with each other and pass validation; the damage tests then break
// one detail at a time. The struct owns the records and their payloads.
struct SampleRecords
{
    InputWorkspace* iws = GEO_NEW(InputWorkspace, "test iws");
    ClusterAlbedoWorkspaceMaterialData* caw = GEO_NEW(ClusterAlbedoWorkspaceMaterialData, "test caw");
    RadSystemCore* rsc = GEO_NEW(RadSystemCore, "test rsc");
    RadProbeSetCore* rpc = GEO_NEW(RadProbeSetCore, "test rpc");
    std::vector<GeoGuid> materials;

    // clusters 0..3, materials c % 2, an 8 × 8 output whose texel (x, y) belongs to (8y + x) % 4.
    SampleRecords()
    {
        std::vector<InputCluster> clusters(4, InputCluster{{0, 0, 0}, {0, 1, 0}, 1, 1});
        Fill(iws->m_InputWorkspacePrecomp, kBlockInputWorkspacePrecomp,
             BuildInputWorkspacePrecomp(clusters, {}));
        std::vector<WriterClusterMaterial> cm(4);
        for (uint32_t c = 0; c < 4; ++c)
            cm[c].materialIndex = c % 2;
        // Since 8 is a multiple of 4, the cluster is simply x % 4, and each cluster gets two
        // columns of the output, 16 texels in all.
        for (uint16_t y = 0; y < 8; ++y)
            for (uint16_t x = 0; x < 8; ++x)
                cm[(y * 8 + x) % 4].texels.push_back(ClusterTexel{x, y});
        // Two guids, to match the material count of 2 given to BuildClusterMaterials and the
        // indices c % 2. Validation rejects a differing count.
        materials = {GeoGuid{1, 2, 3, 4}, GeoGuid{5, 6, 7, 8}};
        caw->m_SystemId = GeoGuid{9, 9, 9, 9};
        Fill(caw->m_ClusterMaterials, kBlockClusterMaterials, BuildClusterMaterials(cm, 2));
        Fill(caw->m_MaterialGuids, kBlockMaterialGuids, BuildMaterialGuids(materials));
        // The 2 × 1 size has to equal the one passed to BuildRadiosityPrecomp below; a width that
        // differs makes the record corrupt.
        rsc->m_MetaData.m_OutputWidth = 2;
        rsc->m_MetaData.m_OutputHeight = 1;
        rsc->m_MetaData.m_KitWords[2] = 4;
        // One empty gather list for each of the four clusters, and one list for each of the two
        // output texels, of which only the first gets an entry.
        std::vector<WriterGatherList> none(4), texels(2);
        texels[0].entries.push_back(GatherEntry{0, 3, 1, {0, 1, 0}});
        Fill(rsc->m_RadiosityPrecomp, kBlockRadiosityPrecomp, BuildRadiosityPrecomp(2, 1, none, texels));
        // Must equal the number of WriterProbe entries in the payload, and it also bounds the
        // neighbour indices in the interpolation data: with two probes, 0 and 1 are the valid ones
        // besides kNoNeighbour.
        rpc->m_Header.m_ProbeCount = 2;
        Fill(rpc->m_ProbeSetPrecomp, kBlockProbeSetPrecomp,
             BuildProbeSetPrecomp({WriterProbe{}, WriterProbe{}}));
        Fill(rpc->m_InterpolationData, kBlockInterpolationV40,
             BuildInterpolationData({{1, kNoNeighbour, kNoNeighbour, kNoNeighbour}, {0, 1, 0, 1}}));
    }
    ~SampleRecords()
    {
        FreeInputWorkspace(iws);
        FreeClusterAlbedoWorkspaceMaterialData(caw);
        FreeRadSystemCore(rsc);
        FreeRadProbeSetCore(rpc);
    }
};

// Overwrites four bytes at a byte offset into the payload, in host byte order. The copy goes
// through memcpy, so the offset needs no alignment, but offset + 4 must lie inside the block.
void PokeU32(DataBlock& block, size_t offset, uint32_t value)
{
    std::memcpy(static_cast<uint8_t*>(block.m_DataStart) + offset, &value, 4);
}

// One way to break a fresh SampleRecords: the name appears in the failure trace, and expectedLine
// is the full text the spy should record, type number included.
struct Damage
{
    const char* name;
    std::function<void(SampleRecords&)> apply;
    const char* expectedLine;
};

// Counts lines, not occurrences: a line that holds the text twice still adds 1.
size_t CountContaining(const std::vector<std::string>& lines, const std::string& text)
{
    size_t n = 0;
    for (const std::string& line : lines)
        n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
}
} // namespace

TEST(GIKitRecords, SampleRecordsValidateWithoutLogging)
{
    KitSpy spy;
    {
        // The inner scope destroys the records before the checks on the spy, so the final live
        // check covers their destructors too.
        SampleRecords records;
        EXPECT_TRUE(ValidateInputWorkspace(records.iws));
        EXPECT_TRUE(ValidateClusterAlbedoWorkspaceMaterialData(records.caw));
        EXPECT_TRUE(ValidateRadSystemCore(records.rsc));
        EXPECT_TRUE(ValidateRadProbeSetCore(records.rpc));
    }
    EXPECT_TRUE(spy.lines.empty());
    EXPECT_TRUE(spy.live.empty());
}

TEST(GIKitRecords, DamagedPayloadsFailWithOneLineNamingTheRecord)
{
    // Offsets are bytes from the start of the payload, and each value is chosen just outside what
    // the sample holds or far beyond it. The cluster count becomes 5 where four clusters are
    // stored, and a material index becomes 2 where only 0 and 1 exist. A new row should break
    // exactly one record, because the loop expects a single log line.
    const std::vector<Damage> damages = {
        {"iws signature", [](SampleRecords& r) { PokeU32(r.iws->m_InputWorkspacePrecomp, 32, 0); },
         "16 InputWorkspace is corrupt: m_InputWorkspacePrecomp"},
        {"iws cluster count past the payload",
         [](SampleRecords& r) { PokeU32(r.iws->m_InputWorkspacePrecomp, 0, 5); },
         "16 InputWorkspace is corrupt: m_InputWorkspacePrecomp"},
        {"iws huge system count",
         [](SampleRecords& r) { PokeU32(r.iws->m_InputWorkspacePrecomp, 4, 0xFFFFFFFF); },
         "16 InputWorkspace is corrupt: m_InputWorkspacePrecomp"},
        {"iws wrong block type", [](SampleRecords& r) { r.iws->m_InputWorkspacePrecomp.m_Type = 5; },
         "16 InputWorkspace is corrupt: m_InputWorkspacePrecomp"},
        {"caw material index out of range",
         [](SampleRecords& r) { PokeU32(r.caw->m_ClusterMaterials, 8, 2); },
         "16 ClusterAlbedoWorkspaceMaterialData is corrupt: m_ClusterMaterials"},
        {"caw texel count past the payload",
         [](SampleRecords& r) { PokeU32(r.caw->m_ClusterMaterials, 12, 1000); },
         "16 ClusterAlbedoWorkspaceMaterialData is corrupt: m_ClusterMaterials"},
        {"caw guid count differs", [](SampleRecords& r) { PokeU32(r.caw->m_MaterialGuids, 0, 1); },
         "16 ClusterAlbedoWorkspaceMaterialData is corrupt: m_MaterialGuids"},
        {"caw system id all ones", [](SampleRecords& r) { r.caw->m_SystemId = GeoGuid::Invalid(); },
         "16 ClusterAlbedoWorkspaceMaterialData is corrupt: system id"},
        {"rsc width differs from the meta data",
         [](SampleRecords& r) { r.rsc->m_MetaData.m_OutputWidth = 3; },
         "16 RadSystemCore is corrupt: m_RadiosityPrecomp"},
        {"rsc own cluster out of range",
         [](SampleRecords& r) { PokeU32(r.rsc->m_RadiosityPrecomp, 20 + 4 * 4 + 4 + 4, 4); },
         "16 RadSystemCore is corrupt: m_RadiosityPrecomp"},
        {"rpc probe count differs", [](SampleRecords& r) { r.rpc->m_Header.m_ProbeCount = 3; },
         "16 RadProbeSetCore is corrupt: m_ProbeSetPrecomp"},
        {"rpc neighbour out of range", [](SampleRecords& r) { PokeU32(r.rpc->m_InterpolationData, 8, 2); },
         "16 RadProbeSetCore is corrupt: m_InterpolationData"},
    };
    for (const Damage& damage : damages)
    {
        SCOPED_TRACE(damage.name);
        // A new spy for each row starts with no lines, so messages from one row can't satisfy or
        // spoil the next.
        KitSpy spy;
        {
            SampleRecords records;
            damage.apply(records);
            // Passing false asks for the verdict without a log line. The chain stops at the first
            // failing record, which is enough here because only the combined result matters.
            const bool valid = ValidateInputWorkspace(records.iws, false) &&
                               ValidateClusterAlbedoWorkspaceMaterialData(records.caw, false) &&
                               ValidateRadSystemCore(records.rsc, false) &&
                               ValidateRadProbeSetCore(records.rpc, false);
            EXPECT_FALSE(valid);
            EXPECT_TRUE(spy.lines.empty());
            // Run again with logging on, now as separate statements so that all four validators
            // execute. Exactly one line then shows both that the damaged record is named and that
            // the other three still pass.
            ValidateInputWorkspace(records.iws);
            ValidateClusterAlbedoWorkspaceMaterialData(records.caw);
            ValidateRadSystemCore(records.rsc);
            ValidateRadProbeSetCore(records.rpc);
            // Asserted rather than expected, because the next line indexes the first element.
            ASSERT_EQ(spy.lines.size(), 1u);
            EXPECT_EQ(spy.lines[0], damage.expectedLine);
        }
        EXPECT_TRUE(spy.live.empty());
    }
}

TEST(GIKitRecords, CreateOperationsAnswerNullForAFailingRecordWithOneLine)
{
    KitSpy spy;
    SampleRecords records;
    // Clears the word that the damage table calls the iws signature; the next line claims 7 guids
    // where two are stored. Both records are now corrupt, each for its own reason.
    PokeU32(records.iws->m_InputWorkspacePrecomp, 32, 0);
    PokeU32(records.caw->m_MaterialGuids, 0, 7);
    // The size queries answer 0 for a corrupt record and stay silent; reporting is left to the
    // create calls below.
    EXPECT_EQ(CalcAlbedoBufferSize(records.iws), 0u);
    EXPECT_EQ(CalcDynamicMaterialWorkspaceSize(records.caw), 0u);
    EXPECT_TRUE(spy.lines.empty());
    alignas(16) uint8_t memory[256];
    EXPECT_EQ(CreateAlbedoBuffer(records.iws, memory), nullptr);
    EXPECT_EQ(CountContaining(spy.lines, "InputWorkspace is corrupt"), 1u);
    EXPECT_EQ(CreateDynamicMaterialWorkspace(records.caw, memory), nullptr);
    EXPECT_EQ(CountContaining(spy.lines, "ClusterAlbedoWorkspaceMaterialData is corrupt"), 1u);
    // Two lines in total, so each create reported its own record once and nothing else was logged.
    EXPECT_EQ(spy.lines.size(), 2u);
}

namespace
{
// Caller-owned storage for the workspace and both buffers. The typed pointers point into the
// vectors, so they need no freeing, but the vectors must not be resized while the pointers are in
// use.
struct MaterialBuffers
{
    std::vector<uint8_t> ws, albedo, emissive, lookup;
    DynamicMaterialWorkspace* workspace = nullptr;
    AlbedoBuffer* albedoBuffer = nullptr;
    EmissiveBuffer* emissiveBuffer = nullptr;

    // Each vector gets 16 spare bytes, because Aligned may move the start forward by up to 15. The
    // lookup memory has no create call; it is scratch space that tests hand to the material calls.
    explicit MaterialBuffers(SampleRecords& r)
        : ws(CalcDynamicMaterialWorkspaceSize(r.caw) + 16), albedo(CalcAlbedoBufferSize(r.iws) + 16),
          emissive(CalcEmissiveBufferSize(r.iws) + 16),
          lookup(CalcMaterialGuidsLookupWorkspaceSize(r.caw) + 16)
    {
        workspace = CreateDynamicMaterialWorkspace(r.caw, Aligned(ws));
        albedoBuffer = CreateAlbedoBuffer(r.iws, Aligned(albedo));
        emissiveBuffer = CreateEmissiveBuffer(r.iws, Aligned(emissive));
    }
    static void* Aligned(std::vector<uint8_t>& bytes)
    {
        // Rounds the address up to a multiple of 16: 0x1008 + 15 = 0x1017, and clearing the low
        // four bits gives 0x1010. An aligned address stays as it is.
        return reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(bytes.data()) + 15) & ~uintptr_t(15));
    }
};
} // namespace

TEST(GIKitRecords, AlbedoIsTheLinearAverageOfEachClustersTexels)
{
    KitSpy spy;
    SampleRecords records;
    MaterialBuffers buffers(records);
    ASSERT_NE(buffers.albedoBuffer, nullptr);
    // A 4 × 4 texture at level 1: texel (x, y) of level 0 samples (x/2, y/2). Cluster c of the
    // 8 × 8 output holds the level-0 texels with (8y + x) % 4 == c, i.e. x % 4 == c.
    std::vector<uint8_t> texels(4 * 4 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // Red depends on the column alone, with values 0, 60, 120 and 180, so the expected
            // average of a cluster follows from its columns. Constant green and blue check the
            // ends of the range.
            uint8_t* t = &texels[size_t(y * 4 + x) * 4];
            t[0] = uint8_t(x * 60);
            t[1] = 255;
            t[2] = 0;
            t[3] = 255;
        }
    // The last value is the bytes per row, 4 texels of 4 bytes. The half-float texture in the
    // emission test uses 32 for the same width.
    TextureParams params{texels.data(), 4, 4, 16};
    ASSERT_TRUE(
        InitialiseAlbedoBufferFromTexture(buffers.workspace, records.caw, params, 1, buffers.albedoBuffer));
    ASSERT_EQ(GetAlbedoBufferClusterCount(buffers.albedoBuffer), 4u);
    const float* values = GetAlbedoBufferValues(buffers.albedoBuffer);
    for (int c = 0; c < 4; ++c)
    {
        // Cluster 3 owns columns 3 and 7, which sample texture columns 1 and 3 with red 60 and
        // 180. Each is converted to linear before averaging; averaging the bytes to 120 first
        // would give a different result.
        const float expectedRed = SrgbToLinear(float((c / 2) * 60) / 255.0f); // level-0 x = c + 4k → x/2
        const float expectedRed2 = SrgbToLinear(float(((c + 4) / 2) * 60) / 255.0f);
        EXPECT_NEAR(values[c * 4 + 0], (expectedRed + expectedRed2) / 2, 1e-6f) << c;
        EXPECT_FLOAT_EQ(values[c * 4 + 1], 1.0f);
        EXPECT_FLOAT_EQ(values[c * 4 + 2], 0.0f);
    }
    // Width 2 can't cover the columns 0 to 3 that the clusters sample at level 1, so the call must
    // return false and log the reason once.
    TextureParams tooSmall{texels.data(), 2, 4, 16};
    EXPECT_FALSE(
        InitialiseAlbedoBufferFromTexture(buffers.workspace, records.caw, tooSmall, 1, buffers.albedoBuffer));
    EXPECT_EQ(CountContaining(spy.lines, "outside the texture"), 1u);
}

TEST(GIKitRecords, DynamicColourReplacesItsMaterialsClustersEmission)
{
    KitSpy spy;
    SampleRecords records;
    MaterialBuffers buffers(records);
    // Every channel of the 4 × 4 texture is 0.5, so whatever texels a cluster averages, the result
    // is 0.5 in all four channels, the fourth included.
    std::vector<uint16_t> texels(4 * 4 * 4, FloatToHalf(0.5f));
    TextureParams params{texels.data(), 4, 4, 32};
    ASSERT_TRUE(InitialiseEmissiveBufferFromTexture(buffers.workspace, records.caw, params, 1,
                                                    buffers.emissiveBuffer));
    // This pointer is read again after the buffer is refilled below, so the test relies on the
    // values staying at the same address.
    const float* values = GetEmissiveBufferValues(buffers.emissiveBuffer);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(values[i], 0.5f);

    const GeoGuid any = GeoGuid::Invalid();
    void* lookup = MaterialBuffers::Aligned(buffers.lookup);
    const float colour[4] = {2, 3, 4, 1};
    // Order matters: a material has to be made dynamic before it accepts a colour. The same call
    // succeeds further down, once that has been done.
    EXPECT_FALSE(SetMaterialEmissiveColour(buffers.workspace, records.caw, records.materials[1], any, any,
                                           colour, lookup))
        << "a colour for a material not made dynamic";
    ASSERT_TRUE(InitialiseMaterialEmissiveAsDynamic(buffers.workspace, records.caw, records.materials[1], any,
                                                    any, lookup));
    ASSERT_TRUE(SetMaterialEmissiveColour(buffers.workspace, records.caw, records.materials[1], any, any,
                                          colour, lookup));
    // A guid that is not among the record's materials is refused. The final check on the spy shows
    // that these refusals are silent.
    EXPECT_FALSE(InitialiseMaterialEmissiveAsDynamic(buffers.workspace, records.caw, GeoGuid{7, 7, 7, 7}, any,
                                                     any, lookup));
    // Refilling from the texture must not overwrite the dynamic colour. Clusters 1 and 3 use
    // material 1 through c % 2 and take the colour, while 0 and 2 return to 0.5.
    ASSERT_TRUE(InitialiseEmissiveBufferFromTexture(buffers.workspace, records.caw, params, 1,
                                                    buffers.emissiveBuffer));
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(values[c * 4 + i], c % 2 == 1 ? colour[i] : 0.5f) << c << " " << i;
    EXPECT_TRUE(UpdateEmissiveBuffer(buffers.workspace, records.caw, buffers.emissiveBuffer));
    // Four floats per cluster, so index 4 is the red of cluster 1.
    EXPECT_FLOAT_EQ(values[1 * 4 + 0], 2.0f);
    EXPECT_TRUE(spy.lines.empty());
}

TEST(GIKitRecords, TextureSizeHalvesPerLevel)
{
    // Only the output size in the meta data is filled in; no payload is needed for this query.
    RadSystemCore core;
    core.m_MetaData.m_OutputWidth = 64;
    core.m_MetaData.m_OutputHeight = 32;
    struct Row
    {
        int32_t level, width, height;
    };
    // Sizes are halved per level but never fall below 1. At level 6 the width is 64 / 64 = 1,
    // while the height 32 / 64 would be 0 and is held at 1; at level 7 both are held.
    for (Row row : {Row{0, 64, 32}, Row{1, 32, 16}, Row{6, 1, 1}, Row{7, 1, 1}})
    {
        int32_t w = 0, h = 0;
        ASSERT_TRUE(GetTextureSize(&core, row.level, w, h));
        EXPECT_EQ(w, row.width);
        EXPECT_EQ(h, row.height);
    }
    int32_t w = 0, h = 0;
    // A negative level, a null record and a zero output width are each reported through the return
    // value.
    EXPECT_FALSE(GetTextureSize(&core, -1, w, h));
    EXPECT_FALSE(GetTextureSize(nullptr, 1, w, h));
    core.m_MetaData.m_OutputWidth = 0;
    EXPECT_FALSE(GetTextureSize(&core, 1, w, h));
}

TEST(GIKitRecords, ColourConversions)
{
    EXPECT_FLOAT_EQ(SrgbToLinear(1.0f), 1.0f);
    // The three pieces of the curve are covered: the power segment here, a plain 2.2 power for
    // input above 1, and the linear segment divided by 12.92 near zero.
    EXPECT_NEAR(SrgbToLinear(0.5f), 0.214f, 0.001f);
    EXPECT_FLOAT_EQ(SrgbToLinear(2.0f), std::pow(2.0f, 2.2f));
    EXPECT_FLOAT_EQ(SrgbToLinear(0.04f), 0.04f / 12.92f);
    // All of these are exactly representable as half floats, hence the exact comparison. The last
    // two are the smallest normal value, 2^-14, and the largest finite one, 65504.
    for (float v : {0.0f, 0.5f, 1.0f, -2.25f, 1024.0f, 0.000061035156f, 65504.0f})
        EXPECT_EQ(HalfToFloat(FloatToHalf(v)), v) << v;
    // 0x3C00 is exponent field 15 with an empty mantissa, which is 1. 0xC000 sets the sign bit and
    // has exponent field 16, which is -2.
    EXPECT_EQ(FloatToHalf(1.0f), 0x3C00);
    EXPECT_EQ(FloatToHalf(-2.0f), 0xC000);
    // One million lies above 65504, so it has to become infinity and not wrap into some finite
    // value.
    EXPECT_TRUE(std::isinf(HalfToFloat(FloatToHalf(1e6f))));
}

TEST(GIKitRecords, RGBXTextureRoundTripAndUnknownChunk)
{
    KitSpy spy;
    // Eight bytes are exactly one 2 × 1 image at four bytes per texel. The distinct values would
    // expose a shifted or swapped copy.
    const ByteVector texels = {1, 2, 3, 4, 5, 6, 7, 8};
    GeoMemoryStream stream(WriteRGBXTextureFile(
        3, 2, 1, 11, 12, texels, {WriterChunk{GeoFourCC('X', 'T', 'R', 'A'), ByteVector(5, 0)}}));
    GeoRGBXTexture* texture = CreateGeoRGBXTexture();
    ASSERT_NE(texture, nullptr);
    // The report about an unknown chunk goes to standard output, not to the log handler. The
    // capture is closed before the first assertion on the result, so a failure can't leave it
    // open.
    testing::internal::CaptureStdout();
    const bool loaded = texture->Load(stream);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(out, "Unknown block : XTRA\n");
    EXPECT_EQ(texture->GetWidth(), 2);
    EXPECT_EQ(texture->GetHeight(), 1);
    EXPECT_EQ(texture->GetVersion(), 3u);
    EXPECT_EQ(texture->GetValueA(), 11u);
    EXPECT_EQ(texture->GetValueB(), 12u);
    EXPECT_EQ(std::memcmp(texture->GetTexels(), texels.data(), texels.size()), 0);
    // The loader has to consume the extra chunk as well, even though it doesn't know it, and leave
    // the stream at its end.
    EXPECT_EQ(stream.GetPosition(), stream.GetLength());
    // Release must give back both the object and its texels, which the live check confirms.
    texture->Release();
    EXPECT_TRUE(spy.live.empty());
    EXPECT_TRUE(spy.lines.empty());
}

// An unknown identifier of control bytes is reported with '?' for each: the file's bytes never go
// to the terminal as they are.
TEST(GIKitRecords, AnUnknownChunkOfControlBytesIsReportedWithQuestionMarks)
{
    KitSpy spy;
    const ByteVector texels = {1, 2, 3, 4, 5, 6, 7, 8};
    // The identifier is ESC, '[', '2', BEL. Only the first and last are control bytes, so the
    // printable middle survives and the report reads ?[2?.
    GeoMemoryStream stream(WriteRGBXTextureFile(
        3, 2, 1, 11, 12, texels, {WriterChunk{GeoFourCC('\x1b', '[', '2', '\x07'), ByteVector(3, 0)}}));
    GeoRGBXTexture* texture = CreateGeoRGBXTexture();
    ASSERT_NE(texture, nullptr);
    testing::internal::CaptureStdout();
    const bool loaded = texture->Load(stream);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(loaded);
    EXPECT_EQ(out, "Unknown block : ?[2?\n");
    texture->Release();
    EXPECT_TRUE(spy.live.empty());
}
TEST(GIKitRecords, RGBXTextureRefusesDamagedStreams)
{
    // An intact 2 × 2 image with 16 texel bytes. Each case damages its own copy, so the cases
    // don't build on one another.
    const ByteVector good = WriteRGBXTextureFile(1, 2, 2, 0, 0, ByteVector(16, 9));
    struct Case
    {
        const char* name;
        std::function<void(ByteVector&)> damage;
        // The one log line expected from Load, or null when the failure must go unlogged.
        const char* line;
    };
    // Overwrites a 32-bit word at a byte offset, in host byte order.
    auto put = [](ByteVector& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
    // The offsets address the words named by each case: 4 is the form size, 16 the VERS size, 28
    // the body size and 32 the body width. Width 3 would need 3 × 2 × 4 = 24 texel bytes where
    // only 16 are stored.
    const std::vector<Case> cases = {
        {"no FORM", [&](ByteVector& b) { put(b, 0, GeoFourCC('F', 'O', 'R', 'X')); }, nullptr},
        {"form type", [&](ByteVector& b) { put(b, 8, GeoFourCC('R', 'T', 'E', 'Y')); },
         "16 Stream is not a GeoRGBXTexture object"},
        {"no VERS", [&](ByteVector& b) { put(b, 12, GeoFourCC('V', 'E', 'R', 'Z')); }, nullptr},
        {"VERS shorter than 4", [&](ByteVector& b) { put(b, 16, 3); }, nullptr},
        {"form size past the stream", [&](ByteVector& b) { put(b, 4, 0x7FFFFFF0u); }, nullptr},
        {"body texels past the body", [&](ByteVector& b) { put(b, 32, 3); }, nullptr},
        {"body width huge", [&](ByteVector& b) { put(b, 32, 0xFFFFFFFFu); }, nullptr},
        {"body size past the form", [&](ByteVector& b) { put(b, 28, 1000); }, nullptr},
        {"cut in the texels", [&](ByteVector& b) { b.resize(b.size() - 3); }, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KitSpy spy;
        ByteVector bytes = good;
        c.damage(bytes);
        GeoMemoryStream stream(bytes);
        GeoRGBXTexture* texture = CreateGeoRGBXTexture();
        EXPECT_FALSE(texture->Load(stream));
        // A failed load must not expose texels, not even when it stopped partway through them. The
        // object itself still has to be released, and the live check then catches any buffer left
        // behind.
        EXPECT_EQ(texture->GetTexels(), nullptr);
        texture->Release();
        EXPECT_EQ(spy.lines.size(), c.line ? 1u : 0u);
        // The expectation above doesn't stop the test, so an empty list has to be ruled out before
        // the first line is read.
        if (c.line && !spy.lines.empty())
        {
            EXPECT_EQ(spy.lines[0], c.line);
        }
        EXPECT_TRUE(spy.live.empty());
    }
}

TEST(GIKitRecords, AllocatorEntryCarriesTextsAndZeroSizeAllocatesNothing)
{
    KitSpy spy;
    // A request for zero bytes yields null without reaching the installed allocator, as the empty
    // list of texts shows.
    EXPECT_EQ(GEO_ALLOCATE(0, 16, "nothing"), nullptr);
    EXPECT_TRUE(spy.texts.empty());
    // Alignment 0 still has to give a block aligned to 16, and the allocator must see the
    // unrounded size of 40 along with the text.
    void* block = GEO_ALLOCATE(40, 0, "forty");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    ASSERT_EQ(spy.texts.size(), 1u);
    EXPECT_EQ(spy.texts[0], "forty");
    EXPECT_EQ(spy.live.at(block), 40u);
    GEO_FREE(block, "forty");
    // Freeing null is allowed and must leave the spy's records as they are.
    GEO_FREE(nullptr, "nothing");
    EXPECT_TRUE(spy.live.empty());
}

TEST(GIKitRecords, MemoryStreamReadsToEndAndFailsPastIt)
{
    ByteVector bytes(2500);
    // The pattern repeats only every 256 bytes, so data put back at most wrong offsets would fail
    // the comparison.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    GeoMemoryStream stream(bytes);
    std::vector<uint8_t> all;
    EXPECT_EQ(stream.ReadToEnd(all), bytes.size());
    EXPECT_EQ(all, bytes);
    uint32_t value = 0;
    // The stream now stands at its end, so reading four more bytes must fail and also clear the
    // stream's ok state.
    EXPECT_FALSE(GeoReadValue(stream, value));
    EXPECT_FALSE(stream.IsOk());
}

TEST(GIKitRecords, MemoryStreamRefusesAWriteWhoseEndWrapsAround)
{
    GeoMemoryStream stream(ByteVector(16, 0xAB));
    const uint32_t value = 7;
    // Both positions make position + 4 wrap past 2^64, to 3 and to 1. A check that only compared
    // that sum with the length of 16 would let the write through.
    for (uint64_t position : {UINT64_MAX, UINT64_MAX - 2})
    {
        // Seeking past the end succeeds, and in the second round it does so after a failed write;
        // the refusal is left to Write.
        ASSERT_TRUE(stream.SetPosition(position));
        EXPECT_EQ(stream.Write(&value, 4, 1), 0u) << position;
        EXPECT_FALSE(stream.IsOk());
        // The contents must be neither changed nor extended by the refused write.
        EXPECT_EQ(stream.Bytes(), ByteVector(16, 0xAB));
    }
}

TEST(GIKitRecords, SampleSystemFilesHoldTheStoredLayouts)
{
    SampleSystemOptions options;
    options.outputWidth = 4;
    options.outputHeight = 2;
    options.clusterCount = 3;
    const SampleSystemFiles files = MakeSampleSystem(options);
    // Assembles the bytes in little-endian order itself, so the check states the file's byte order
    // whatever the host uses.
    auto u32 = [](const ByteVector& b, size_t at)
    {
        return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
               uint32_t(b[at + 3]) << 24;
    };
    // Magic bytes 74 51 10 AD and the versions.
    for (const ByteVector* f : {&files.iws, &files.rsc, &files.rpc, &files.caw})
    {
        ASSERT_GE(f->size(), 8u);
        EXPECT_EQ((*f)[0], 0x74);
        EXPECT_EQ((*f)[3], 0xAD);
    }
    EXPECT_EQ(u32(files.iws, 4), 17u);
    EXPECT_EQ(u32(files.rsc, 4), 37u);
    EXPECT_EQ(u32(files.rpc, 4), 40u);
    EXPECT_EQ(u32(files.caw, 4), 12u);
    // rsc: meta data width and height at header offsets 16 and 20, then the first block's type.
    EXPECT_EQ(u32(files.rsc, 8 + 16), 4u);
    // The 8 stands for the magic and version words in front of the header, so the offsets after it
    // count from the header's start.
    EXPECT_EQ(u32(files.rsc, 8 + 20), 2u);
    EXPECT_EQ(u32(files.rsc, 8 + 32), 3u);
    EXPECT_EQ(files.rsc[8 + 48], kBlockRadiosityPrecomp);
    // The payload starts 8 bytes after its block header, and its first word is the signature.
    EXPECT_EQ(u32(files.rsc, 8 + 48 + 8), kRadiositySignature);
    // iws: "GEIW" at payload offset 32.
    EXPECT_EQ(u32(files.iws, 8 + 16 + 8 + 32), kInputWorkspaceSignature);
    // vis: length, then "GEVS" 5.
    EXPECT_EQ(u32(files.vis, 0), files.vis.size() - 4);
    EXPECT_EQ(u32(files.vis, 4), kVisibilitySignature);
    EXPECT_EQ(u32(files.vis, 8), 5u);
    // rpc: the probe count at header offset 16.
    EXPECT_EQ(u32(files.rpc, 8 + 16), options.probeCount);
    // pos: the count and (x, y, z, 1) records.
    EXPECT_EQ(u32(files.pos, 0), options.probeCount);
    // Four bytes for the count, then four 32-bit values per probe.
    EXPECT_EQ(files.pos.size(), 4 + 16 * size_t(options.probeCount));
    // ecm: level-1 width and height.
    EXPECT_EQ(u32(files.ecm, 0), 2u);
    EXPECT_EQ(u32(files.ecm, 4), 1u);
    // Level 1 of a 4 × 2 output is 2 × 1, so two texels of 4 bytes follow the two size words.
    EXPECT_EQ(files.ecm.size(), 8u + 4u * 2u);
}
