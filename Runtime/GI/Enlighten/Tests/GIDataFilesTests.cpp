// The GI data files: names, lookup and the archive retry, the eight loaders read back what the
// writer wrote, every refusal with its message, and truncation sweeps.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "GIKit/GeoRGBXTexture.h"
#include "GIKit/Materials.h"
#include "GIKit/PayloadLayout.h"
#include "Runtime/GI/Enlighten/DurezGeoStream.h"
#include "Runtime/GI/Enlighten/GIDataReaders.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"
#include "Runtime/GI/Enlighten/Tests/GIDataTestSupport.h"

using namespace GIKit;

namespace
{
// Copies a block that was read back into the writer's form. A null payload becomes an empty one
// whatever the length field says, so an absent block is written with no bytes. The copy does not
// depend on the record, which may be freed afterwards.
WriterBlock ToWriter(const DataBlock& block)
{
    WriterBlock out{block.m_Type, block.m_DataPlatform, {}};
    const auto* p = static_cast<const uint8_t*>(block.m_DataStart);
    if (p != nullptr)
        out.payload.assign(p, p + block.m_Length);
    return out;
}

// The Rewrite overloads turn a loaded record back into file bytes, so one comparison with the
// original file covers the header and all blocks. This works only for a record read with every
// block kept, because a skipped block would be written back empty.
ByteVector Rewrite(const InputWorkspace& r)
{
    return WriteInputWorkspaceFile(r.m_SystemGuid,
                                   {ToWriter(r.m_InputWorkspacePrecomp), ToWriter(r.m_ProjectedPointData),
                                    ToWriter(r.m_ThirdBlock), ToWriter(r.m_FourthBlock)});
}

ByteVector Rewrite(const RadSystemCore& r)
{
    return WriteRadSystemCoreFile(r.m_MetaData, {ToWriter(r.m_RadiosityPrecomp), ToWriter(r.m_SecondBlock),
                                                 ToWriter(r.m_ThirdBlock), ToWriter(r.m_FourthBlock)});
}

ByteVector Rewrite(const RadProbeSetCore& r)
{
    return WriteRadProbeSetCoreFile(r.m_Header,
                                    {ToWriter(r.m_ProbeSetPrecomp), ToWriter(r.m_EntireProbeSetPrecomp),
                                     ToWriter(r.m_InterpolationData), ToWriter(r.m_FourthBlock),
                                     ToWriter(r.m_ProbeSetDebugData)});
}

ByteVector Rewrite(const ClusterAlbedoWorkspaceMaterialData& r)
{
    return WriteClusterAlbedoFile(r.m_SystemId, ToWriter(r.m_ClusterMaterials), ToWriter(r.m_MaterialGuids));
}

// The numbers are shared with the expectations below: two probes give two positions, and the 4 × 4
// output goes with an RGBX texture and a chart image of 2 × 2 texels each.
SampleSystemOptions SmallSample(bool optionalBlocks)
{
    SampleSystemOptions options;
    options.outputWidth = 4;
    options.outputHeight = 4;
    options.clusterCount = 3;
    options.probeCount = 2;
    options.optionalBlocks = optionalBlocks;
    return options;
}

// Loads one kind by name into a record that the callback may inspect; frees it after.
using KindLoader = std::function<bool(const core::string& folder, const Hash128& hash)>;

// One row per file kind. The pointer to member picks that kind's bytes out of any sample, so a
// test can damage or shorten them without knowing the record type.
struct Kind
{
    const char* name;
    const ByteVector SampleSystemFiles::*file;
    KindLoader load;
};

// Hides the record type behind a common signature, so that tests can loop over all kinds. The
// record is freed before the loader returns; callers see only whether the load worked.
template <class Record, class Load, class Free>
KindLoader MakeLoader(Load load, Free free)
{
    return [load, free](const core::string& folder, const Hash128& hash)
    {
        // Starts from a pointer that is neither null nor real, which shows whether a successful
        // load has really set it.
        Record* record = reinterpret_cast<Record*>(uintptr_t(0x1));
        const bool ok = load(record, folder, hash, kGIDataPlatformCurrent);
        // Success has to come with a real pointer: null and the untouched 1 both count as no
        // record.
        EXPECT_EQ(ok, record != nullptr && record != reinterpret_cast<Record*>(uintptr_t(0x1)));
        // Only a successful load is followed by a free, so the placeholder 1 never reaches the
        // free function.
        if (ok)
            free(record);
        return ok;
    };
}

// The names double as file kinds for Write, so they have to match what the fixture and the loaders
// expect. The texture gets a lambda because it is released by a method, where the others have free
// functions.
std::vector<Kind> AllKinds()
{
    return {
        {"iws", &SampleSystemFiles::iws,
         MakeLoader<InputWorkspace>(&LoadInputWorkspaceFile, &FreeInputWorkspace)},
        {"vis", &SampleSystemFiles::vis,
         MakeLoader<PrecomputedVisibilityData>(&LoadVisibilityDataFile, &FreePrecomputedVisibilityData)},
        {"caw", &SampleSystemFiles::caw,
         MakeLoader<ClusterAlbedoWorkspaceMaterialData>(&LoadClusterAlbedoFile,
                                                        &FreeClusterAlbedoWorkspaceMaterialData)},
        {"rsc", &SampleSystemFiles::rsc,
         MakeLoader<RadSystemCore>(&LoadRadSystemCoreFile, &FreeRadSystemCore)},
        {"rgb", &SampleSystemFiles::rgb,
         MakeLoader<GeoRGBXTexture>(&LoadRGBXTextureFile, [](GeoRGBXTexture* t) { t->Release(); })},
        {"ecm", &SampleSystemFiles::ecm, MakeLoader<GIImage32>(&LoadEcmImageFile, &FreeGIImage32)},
        {"rpc", &SampleSystemFiles::rpc,
         MakeLoader<RadProbeSetCore>(&LoadRadProbeSetCoreFile, &FreeRadProbeSetCore)},
        {"pos", &SampleSystemFiles::pos,
         MakeLoader<ProbeSetPositions>(&LoadProbeSetPositionsFile, &FreeProbeSetPositions)},
    };
}

// Adds nothing to the fixture; TEST_F uses the class name as the suite name, so these tests are
// grouped under their own.
class GIDataFiles : public GIDataFixture
{
};
} // namespace

TEST(GIDataNames, RelativePathsAndPlatformWords)
{
    Hash128 hash;
    const uint8_t bytes[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                               0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
    // The bytes are copied in memory order, and the path prints them in that same order: the first
    // byte, 00, is also the folder, followed by all 32 digits.
    std::memcpy(&hash, bytes, 16);
    EXPECT_STREQ(GetGIFileRelativePath(hash, "vis").c_str(), "00/00112233445566778899aabbccddeeff.vis");
    EXPECT_STREQ(GetGIFileRelativePath(hash, "iws.neo").c_str(),
                 "00/00112233445566778899aabbccddeeff.iws.neo");
    // An empty suffix also drops the dot.
    EXPECT_STREQ(GetGIFileRelativePath(hash, "").c_str(), "00/00112233445566778899aabbccddeeff");
    struct Row
    {
        int32_t index;
        const char* word;
    };
    // Covers both sides of the known range: -1 and 5 share a word, and the indices without one,
    // such as 2 and -2, give "nil".
    for (Row row : {Row{-1, "neo"}, Row{0, "ref"}, Row{1, "sse"}, Row{2, "nil"}, Row{3, "nil"}, Row{4, "nil"},
                    Row{5, "neo"}, Row{6, "nil"}, Row{-2, "nil"}})
        EXPECT_STREQ(GetDataPlatformName(row.index), row.word) << row.index;
    // A missing record gives the word of index 0, not "nil".
    EXPECT_STREQ(GetInputWorkspacePlatformName(nullptr), "ref");
    EXPECT_STREQ(GetRadSystemCorePlatformName(nullptr), "ref");
    EXPECT_STREQ(GetRadProbeSetCorePlatformName(nullptr), "ref");
    RadSystemCore core;
    // Setting only the first block's platform is enough, which shows that the core's platform word
    // is taken from that block.
    core.m_RadiosityPrecomp.m_DataPlatform = 1;
    EXPECT_STREQ(GetRadSystemCorePlatformName(&core), "sse");
}

// Loads each kind from disk, compares it with the writer's bytes and frees it, once with the
// optional blocks and once without. Any field lost or changed on the way in shows up as a byte
// difference.
TEST_F(GIDataFiles, EveryKindReadsBackWhatTheWriterWrote)
{
    for (bool optionalBlocks : {true, false})
    {
        SCOPED_TRACE(optionalBlocks);
        const SampleSystemFiles files = MakeSampleSystem(SmallSample(optionalBlocks));
        // Each pass has its own hash, so the second cannot read files left by the first.
        const Hash128 hash = MakeTestHash(optionalBlocks ? 1 : 2);
        WriteSystem(hash, files);
        WriteProbeSet(hash, files);

        InputWorkspace* iws = nullptr;
        ASSERT_TRUE(LoadInputWorkspaceFile(iws, m_Folder, hash, kGIDataPlatformCurrent));
        EXPECT_EQ(Rewrite(*iws), files.iws);
        EXPECT_EQ(iws->m_SystemGuid, files.systemGuid);
        EXPECT_TRUE(ValidateInputWorkspace(iws));
        EXPECT_STREQ(GetInputWorkspacePlatformName(iws), "neo");
        FreeInputWorkspace(iws);

        PrecomputedVisibilityData* vis = nullptr;
        ASSERT_TRUE(LoadVisibilityDataFile(vis, m_Folder, hash, kGIDataPlatformCurrent));
        // The file is a 4-byte length followed by the data, so the record's length plus 4 is the
        // whole file, and the comparison below starts at offset 4.
        ASSERT_EQ(vis->m_ByteLength + 4, files.vis.size());
        EXPECT_EQ(std::memcmp(vis->Bytes(), files.vis.data() + 4, vis->m_ByteLength), 0);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(vis->Bytes()) % 16, 0u);
        EXPECT_TRUE(ValidatePrecomputedVisibilityData(vis));
        FreePrecomputedVisibilityData(vis);

        ClusterAlbedoWorkspaceMaterialData* caw = nullptr;
        ASSERT_TRUE(LoadClusterAlbedoFile(caw, m_Folder, hash, kGIDataPlatformCurrent));
        EXPECT_EQ(Rewrite(*caw), files.caw);
        EXPECT_TRUE(ValidateClusterAlbedoWorkspaceMaterialData(caw));
        FreeClusterAlbedoWorkspaceMaterialData(caw);

        // The runtime keeps only the optional block of bit 4; the whole record reads back with -1.
        RadSystemCore* rsc = nullptr;
        ASSERT_TRUE(LoadRadSystemCoreFile(rsc, m_Folder, hash, kGIDataPlatformCurrent));
        EXPECT_EQ(rsc->m_MetaData.m_SystemId, files.systemGuid);
        EXPECT_EQ(rsc->m_MetaData.m_OutputWidth, 4);
        EXPECT_TRUE(ValidateRadSystemCore(rsc));
        FreeRadSystemCore(rsc);
        // Read from memory and not through the loader, because the loader's mask would leave
        // blocks out and the rewrite could not match.
        GeoMemoryStream whole(files.rsc);
        rsc = ReadRadSystemCore(whole, kGIBlockMaskAll);
        ASSERT_NE(rsc, nullptr);
        EXPECT_EQ(Rewrite(*rsc), files.rsc);
        FreeRadSystemCore(rsc);

        GeoRGBXTexture* rgb = nullptr;
        ASSERT_TRUE(LoadRGBXTextureFile(rgb, m_Folder, hash, kGIDataPlatformCurrent));
        EXPECT_EQ(rgb->GetWidth(), 2);
        EXPECT_EQ(rgb->GetHeight(), 2);
        // The texel range is 2 × 2 texels of 4 bytes, hence 16.
        EXPECT_EQ(WriteRGBXTextureFile(rgb->GetVersion(), 2, 2, rgb->GetValueA(), rgb->GetValueB(),
                                       ByteVector(rgb->GetTexels(), rgb->GetTexels() + 16)),
                  files.rgb);
        rgb->Release();

        GIImage32* ecm = nullptr;
        ASSERT_TRUE(LoadEcmImageFile(ecm, m_Folder, hash, kGIDataPlatformCurrent));
        // Checked with ASSERT because the next statement copies exactly four texels from the
        // image.
        ASSERT_EQ(ecm->width * ecm->height, 4);
        EXPECT_EQ(
            WriteEcmImageFile(ecm->width, ecm->height, std::vector<uint32_t>(ecm->texels, ecm->texels + 4)),
            files.ecm);
        FreeGIImage32(ecm);

        RadProbeSetCore* rpc = nullptr;
        ASSERT_TRUE(LoadRadProbeSetCoreFile(rpc, m_Folder, hash, kGIDataPlatformCurrent));
        EXPECT_EQ(Rewrite(*rpc), files.rpc);
        EXPECT_EQ(rpc->m_Header.m_ProbeSetId, files.probeSetGuid);
        EXPECT_TRUE(ValidateRadProbeSetCore(rpc));
        EXPECT_STREQ(GetRadProbeSetCorePlatformName(rpc), "neo");
        FreeRadProbeSetCore(rpc);

        ProbeSetPositions* pos = nullptr;
        ASSERT_TRUE(LoadProbeSetPositionsFile(pos, m_Folder, hash, kGIDataPlatformCurrent));
        std::vector<std::array<float, 4>> positions;
        for (const ProbePosition& p : pos->positions)
            positions.push_back({p.x, p.y, p.z, p.w});
        EXPECT_EQ(WritePositionsFile(positions), files.pos);
        EXPECT_EQ(pos->positions.size(), 2u);
        FreeProbeSetPositions(pos);
    }
    // Sound files must load silently; a single stray line from any of the loads in either pass
    // fails here.
    EXPECT_EQ(m_Log.entries().size(), 0u);
}

// Reads the core through a file stream with only one optional block asked for, and checks that the
// other two stay empty while the stream still moves past them.
TEST_F(GIDataFiles, RadSystemCoreWithMask4SkipsBits8And1AndEndsAtTheFilesEnd)
{
    const SampleSystemFiles files = MakeSampleSystem(SmallSample(true));
    const Hash128 hash = MakeTestHash(3);
    Write(hash, "rsc", files.rsc);
    FileAccessor accessor;
    ASSERT_TRUE(OpenGIFile(accessor, m_Folder, GetGIFileRelativePath(hash, "rsc.neo")));
    {
        // The stream uses the accessor, so it gets its own scope and is gone before the file is
        // closed.
        DurezGeoStream stream(accessor);
        RadSystemCore* core = ReadRadSystemCore(stream, 4);
        ASSERT_NE(core, nullptr);
        EXPECT_EQ(core->m_SecondBlock.m_DataStart, nullptr);
        EXPECT_EQ(core->m_SecondBlock.m_Length, 0);
        EXPECT_EQ(core->m_FourthBlock.m_DataStart, nullptr);
        EXPECT_EQ(core->m_FourthBlock.m_Length, 0);
        ASSERT_NE(core->m_ThirdBlock.m_DataStart, nullptr);
        EXPECT_EQ(core->m_ThirdBlock.m_Length, 20);
        // The position reaches the end of the file although the fourth block was not kept, so
        // skipped payloads are stepped over and not just left unread.
        EXPECT_EQ(stream.GetPosition(), files.rsc.size());
        EXPECT_TRUE(stream.IsOk());
        FreeRadSystemCore(core);
    }
    FileAccessorClose(accessor);
}

// Replaces the second block with an empty one and reads the file again. Its header must survive
// without a payload, and the block after it must start at the right byte.
TEST_F(GIDataFiles, ALengthZeroBlockHasNoPayloadAndTheNextFollows)
{
    const SampleSystemFiles files = MakeSampleSystem(SmallSample(true));
    GeoMemoryStream stream(files.iws);
    InputWorkspace* full = ReadInputWorkspace(stream, kGIBlockMaskAll);
    ASSERT_NE(full, nullptr);
    WriterBlock third = ToWriter(full->m_ThirdBlock);
    // The block list keeps its four places; only the second has its payload removed, with type 15
    // and platform 5 still written.
    const ByteVector bytes = WriteInputWorkspaceFile(
        full->m_SystemGuid, {ToWriter(full->m_InputWorkspacePrecomp), WriterBlock{15, 5, {}}, third,
                             ToWriter(full->m_FourthBlock)});
    FreeInputWorkspace(full);
    GeoMemoryStream again(bytes);
    InputWorkspace* r = ReadInputWorkspace(again, kGIBlockMaskAll);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->m_ProjectedPointData.m_DataStart, nullptr);
    EXPECT_EQ(r->m_ProjectedPointData.m_Length, 0);
    EXPECT_EQ(r->m_ProjectedPointData.m_Type, 15);
    // If the reader had taken bytes for the empty block, the third payload would be shifted and
    // differ here.
    EXPECT_EQ(ToWriter(r->m_ThirdBlock).payload, third.payload);
    EXPECT_EQ(again.GetPosition(), bytes.size());
    FreeInputWorkspace(r);
}

TEST_F(GIDataFiles, IwsIsLookedUpWithThePlatformWord)
{
    const SampleSystemFiles files = MakeSampleSystem(SmallSample(true));
    const Hash128 hash = MakeTestHash(4);
    // Written directly under the plain "iws" name, since the fixture's Write, used further down,
    // stores the file where the loader looks for it.
    ASSERT_TRUE(WriteMemoryFile(std::string(kGITestFolder) + "/" + GetGIFileRelativePath(hash, "iws").c_str(),
                                files.iws));
    InputWorkspace* iws = nullptr;
    EXPECT_FALSE(LoadInputWorkspaceFile(iws, m_Folder, hash, kGIDataPlatformCurrent));
    EXPECT_EQ(iws, nullptr);
    const std::string relative = GetGIFileRelativePath(hash, "iws.neo").c_str();
    const std::string expected = "Failed opening GI file at relative path: '" + relative +
                                 "'. Absolute path: '" + kGITestFolder + "/" + relative + "'.\n";
    // A file that cannot be opened gives this one line and no "Failed reading" line, which is kept
    // for files that open but do not parse.
    ASSERT_EQ(m_Log.entries().size(), 1u);
    EXPECT_EQ(m_Log.entries()[0].message, expected);
    Write(hash, "iws", files.iws);
    EXPECT_TRUE(LoadInputWorkspaceFile(iws, m_Folder, hash, kGIDataPlatformCurrent));
    FreeInputWorkspace(iws);
}

// From "archive:/CAB-1/Scenes/GI", two levels up is "archive:/CAB-1", so the second attempt looks
// below "archive:/CAB-1/Lightmaps". The steps below check the failure without the interface, the
// failure with it, and then the success.
TEST_F(GIDataFiles, ArchiveFoldersRetryBelowLightmapsTwoLevelsUp)
{
    MountArchive();
    const SampleSystemFiles files = MakeSampleSystem(SmallSample(true));
    const Hash128 hash = MakeTestHash(5);
    const core::string folder("archive:/CAB-1/Scenes/GI");
    const std::string relative = GetGIFileRelativePath(hash, "vis").c_str();
    PrecomputedVisibilityData* vis = nullptr;

    // Without an asset bundle interface there is no retry.
    EXPECT_FALSE(LoadVisibilityDataFile(vis, folder, hash, kGIDataPlatformCurrent));
    ASSERT_EQ(m_Log.entries().size(), 1u);
    EXPECT_NE(m_Log.entries()[0].message.find("Absolute path: 'archive:/CAB-1/Scenes/GI/" + relative + "'"),
              std::string::npos)
        << m_Log.entries()[0].message;
    m_Log.Clear();

    FakeAssetBundle bundles;
    SetIAssetBundle(&bundles);
    EXPECT_FALSE(LoadVisibilityDataFile(vis, folder, hash, kGIDataPlatformCurrent));
    ASSERT_EQ(m_Log.entries().size(), 1u);
    // When the retry fails too, the one line names the path tried last, not the folder passed in.
    EXPECT_EQ(m_Log.entries()[0].message, "Failed opening GI file at relative path: '" + relative +
                                              "'. Absolute path: 'archive:/CAB-1/Lightmaps/" + relative +
                                              "'.\n");
    m_Log.Clear();

    // The file exists only below Lightmaps, so a successful load can come only from the retry.
    Write(hash, "vis", files.vis, "archive:/CAB-1/Lightmaps");
    ASSERT_TRUE(LoadVisibilityDataFile(vis, folder, hash, kGIDataPlatformCurrent));
    EXPECT_EQ(vis->m_ByteLength + 4, files.vis.size());
    FreePrecomputedVisibilityData(vis);
    EXPECT_EQ(m_Log.entries().size(), 0u);

    // Folders outside the archive never retry.
    EXPECT_FALSE(
        LoadVisibilityDataFile(vis, core::string("gitest:/CAB-1/Scenes/GI"), hash, kGIDataPlatformCurrent));
    ASSERT_EQ(m_Log.entries().size(), 1u);
    EXPECT_NE(m_Log.entries()[0].message.find("'gitest:/CAB-1/Scenes/GI/"), std::string::npos);
}

// The two refusals differ in what they log: a changed version gives only the loader's line, while
// a wrong magic first gives the reader's own line and then the loader's.
TEST_F(GIDataFiles, WrongMagicAndOtherVersionsAreRefusedWithTheirLines)
{
    const SampleSystemFiles files = MakeSampleSystem(SmallSample(true));
    struct Case
    {
        const char* kind;
        const char* wrongMagic;
    };
    for (Case c : {Case{"iws", "ReadInputWorkspace failed : invalid data format"},
                   Case{"rsc", "ReadRadSystemCore failed : invalid data format"},
                   Case{"rpc", "ReadRadProbeSetCore failed : invalid data format"},
                   Case{"caw", "ReadClusterAlbedoWorkspaceMaterialData failed : invalid data format"}})
    {
        SCOPED_TRACE(c.kind);
        const Kind* kind = nullptr;
        // Kept in a local because the pointer chosen below refers to one of its elements.
        const std::vector<Kind> kinds = AllKinds();
        for (const Kind& k : kinds)
            if (std::string(k.name) == c.kind)
                kind = &k;
        ASSERT_NE(kind, nullptr);
        const Hash128 hash = MakeTestHash(6);
        const std::string relative = GetGIFileRelativePath(hash, StoredSuffix(c.kind)).c_str();
        const std::string failedReading = "Failed reading from: '" + relative + "'.\n";

        ByteVector bytes = files.*(kind->file);
        bytes[4] += 1; // version + 1
        Write(hash, c.kind, bytes);
        m_Log.Clear();
        EXPECT_FALSE(kind->load(m_Folder, hash));
        ASSERT_EQ(m_Log.entries().size(), 1u);
        EXPECT_EQ(m_Log.entries()[0].message, failedReading);

        // Starts again from the good bytes, so the version is right and only the magic is wrong.
        bytes = files.*(kind->file);
        // Flipping all eight bits makes the first byte differ whatever its value.
        bytes[0] ^= 0xFF;
        Write(hash, c.kind, bytes);
        m_Log.Clear();
        EXPECT_FALSE(kind->load(m_Folder, hash));
        ASSERT_EQ(m_Log.entries().size(), 2u);
        EXPECT_EQ(m_Log.entries()[0].message, c.wrongMagic);
        EXPECT_EQ(m_Log.entries()[1].message, failedReading);
    }
}

TEST_F(GIDataFiles, AShortClusterMaterialFileIsCorruptNotHandedOn)
{
    const SampleSystemFiles files = MakeSampleSystem(SmallSample(true));
    const Hash128 hash = MakeTestHash(7);
    ByteVector cut = files.caw;
    // Dropping the last 5 bytes leaves the magic and version intact, so the refusal comes from the
    // contents and is reported as corrupt data.
    cut.resize(cut.size() - 5);
    Write(hash, "caw", cut);
    ClusterAlbedoWorkspaceMaterialData* caw =
        reinterpret_cast<ClusterAlbedoWorkspaceMaterialData*>(uintptr_t(1));
    EXPECT_FALSE(LoadClusterAlbedoFile(caw, m_Folder, hash, kGIDataPlatformCurrent));
    // The pointer started as 1, so null here shows that the failed load has cleared it.
    EXPECT_EQ(caw, nullptr);
    ASSERT_EQ(m_Log.entries().size(), 2u);
    EXPECT_EQ(m_Log.entries()[0].message, "ReadClusterAlbedoWorkspaceMaterialData failed : corrupt data");
}

TEST_F(GIDataFiles, EcmSizesAreCheckedBeforeAllocating)
{
    struct Case
    {
        const char* name;
        ByteVector bytes;
        bool loads;
        int32_t width, height;
    };
    // An image with either side 0 loads as 0 × 0, even when the file says 3 × 0. For -2 × -3 the
    // product is 6 and six texels are supplied, so a test of the product alone would accept it.
    // The huge sides multiply to 1 modulo 2^32, which would fit the two texels supplied if the
    // size were computed in 32 bits.
    const std::vector<Case> cases = {
        {"width 0", WriteEcmImageFile(0, 7, {}), true, 0, 0},
        {"height 0", WriteEcmImageFile(3, 0, {}), true, 0, 0},
        {"two by one", WriteEcmImageFile(2, 1, {5, 6}), true, 2, 1},
        {"negative width", WriteEcmImageFile(-2, -3, std::vector<uint32_t>(6)), false, 0, 0},
        {"negative height", WriteEcmImageFile(2, -1, {}), false, 0, 0},
        {"huge", WriteEcmImageFile(0x7FFFFFFF, 0x7FFFFFFF, {1, 2}), false, 0, 0},
        {"one texel short", WriteEcmImageFile(2, 2, {1, 2, 3}), false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Hash128 hash = MakeTestHash(8);
        Write(hash, "ecm", c.bytes);
        m_Log.Clear();
        TrackingKitAllocator kit;
        GIImage32* image = nullptr;
        EXPECT_EQ(LoadEcmImageFile(image, m_Folder, hash, kGIDataPlatformCurrent), c.loads);
        if (c.loads)
        {
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->width, c.width);
            EXPECT_EQ(image->height, c.height);
            // The texel pointer is null exactly when the image has no texels, so an empty image is
            // told apart from a failed load by its record.
            EXPECT_EQ(image->texels == nullptr, c.width * c.height == 0);
            FreeGIImage32(image);
        }
        else
        {
            EXPECT_EQ(image, nullptr);
            EXPECT_EQ(m_Log.Count("Failed reading from: '"), 1u);
        }
    }
}

// A chunk of another type ahead of the body must not stop the load. The reader names it on
// standard output and goes on to the texture.
TEST_F(GIDataFiles, RgbChunksBeforeTheBodyAreReportedAndSkipped)
{
    SampleSystemOptions options = SmallSample(true);
    options.rgbExtraChunk = true;
    const SampleSystemFiles files = MakeSampleSystem(options);
    const Hash128 hash = MakeTestHash(9);
    Write(hash, "rgb", files.rgb);
    GeoRGBXTexture* texture = nullptr;
    testing::internal::CaptureStdout();
    // The result is kept and asserted only after the captured output has been fetched, since an
    // early return would leave the capture running.
    const bool loaded = LoadRGBXTextureFile(texture, m_Folder, hash, kGIDataPlatformCurrent);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unknown block : NOTE\n");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(texture->GetWidth(), 2);
    texture->Release();
}

TEST_F(GIDataFiles, BlockLengthsAndCountsPastTheEndAreRefused)
{
    const SampleSystemFiles files = MakeSampleSystem(SmallSample(true));
    // Takes the bytes by value, so each case changes its own copy and the sample stays intact for
    // the next one.
    auto put32 = [](ByteVector bytes, size_t at, uint32_t v)
    {
        std::memcpy(&bytes[at], &v, 4);
        return bytes;
    };
    struct Case
    {
        const char* kind;
        ByteVector bytes;
        const char* line;
    };
    // 8 bytes of magic and version, the 16-byte system id and 4 bytes into the first block's
    // header put its length at offset 28. The same sum gives 60 for the core and 204 for the probe
    // set core.
    const size_t iwsFirstLength = 8 + 16 + 4;
    // The values cover both signs: 0x7FFFFFF0 is a huge positive length, while 0xFFFFFFF0 is -16
    // as a signed one. For the positions, 0x10000000 entries of four floats need 2^32 bytes, which
    // would wrap to 0 in 32 bits. A null line marks the kinds for which only the loader's own
    // message is checked.
    const std::vector<Case> cases = {
        {"iws", put32(files.iws, iwsFirstLength, 0x7FFFFFF0u), "ReadInputWorkspace failed : corrupt data"},
        {"iws", put32(files.iws, iwsFirstLength, 0xFFFFFFF0u), "ReadInputWorkspace failed : corrupt data"},
        {"rsc", put32(files.rsc, 8 + 48 + 4, 0x40000000u), "ReadRadSystemCore failed : corrupt data"},
        {"rpc", put32(files.rpc, 8 + 192 + 4, 0x80000000u), "ReadRadProbeSetCore failed : corrupt data"},
        {"vis", put32(files.vis, 0, 0xFFFFFFFFu), nullptr},
        {"pos", put32(files.pos, 0, 0x10000000u), nullptr},
        {"rgb", put32(files.rgb, 4, 0xFFFFFFF0u), nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        const Hash128 hash = MakeTestHash(10);
        Write(hash, c.kind, c.bytes);
        m_Log.Clear();
        // A new tracker for each case, so the peak and the held bytes belong to this load alone.
        TrackingKitAllocator kit;
        for (const Kind& kind : AllKinds())
        {
            if (std::string(kind.name) == c.kind)
            {
                EXPECT_FALSE(kind.load(m_Folder, hash));
            }
        }
        // The bound follows the size of the file, not the length it claims, so a reader that
        // allocates before checking the claim fails here.
        EXPECT_LE(kit.peak, 2 * c.bytes.size() + 4096);
        EXPECT_EQ(m_Log.Count("Failed reading from: '"), 1u);
        if (c.line != nullptr)
        {
            EXPECT_EQ(m_Log.Count(c.line), 1u);
        }
        // Whatever a refused load had allocated from the kit before it gave up must be freed
        // again.
        EXPECT_EQ(kit.held, 0u);
    }
}

// Tries every proper prefix of every kind: a file of 100 bytes is refused 100 times, at lengths 0
// to 99, and then loaded whole. Each refusal must log one failure line, stay within the memory
// bound and leave nothing allocated.
TEST_F(GIDataFiles, EveryKindCutAtEveryLengthIsRefusedWithBoundedMemory)
{
    const SampleSystemFiles files = MakeSampleSystem(SmallSample(true));
    const Hash128 hash = MakeTestHash(11);
    for (const Kind& kind : AllKinds())
    {
        SCOPED_TRACE(kind.name);
        const ByteVector& whole = files.*(kind.file);
        for (size_t length = 0; length < whole.size(); ++length)
        {
            SCOPED_TRACE(length);
            Write(hash, kind.name, ByteVector(whole.begin(), whole.begin() + ptrdiff_t(length)));
            m_Log.Clear();
            TrackingKitAllocator kit;
            EXPECT_FALSE(kind.load(m_Folder, hash));
            EXPECT_EQ(m_Log.Count("Failed reading from: '"), 1u);
            EXPECT_LE(kit.peak, 2 * whole.size() + 4096);
            EXPECT_EQ(kit.held, 0u);
            // Stops at the first failing length; otherwise one broken reader would report an error
            // for each of the remaining lengths.
            if (HasFailure())
                return;
        }
        // The complete file must load from the same place, which shows that the refusals came from
        // the cut and not from the sample.
        Write(hash, kind.name, whole);
        EXPECT_TRUE(kind.load(m_Folder, hash));
    }
}

// Compares each stored seed with what the writer makes now, so a change to the writer's format or
// to the samples fails here until the seeds are regenerated.
TEST(GIDataSeeds, TheCheckedInFuzzSeedsAreTheWritersOutput)
{
    const std::vector<NamedSeed> seeds = MakeGIDataFuzzSeeds();
    // With an empty list the loop would check nothing and the test would still pass.
    ASSERT_FALSE(seeds.empty());
    for (const NamedSeed& seed : seeds)
    {
        const std::string path = std::string(GI_DATA_SEEDS) + "/" + seed.kind + "_" + seed.variant;
        SCOPED_TRACE(path);
        std::FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr) << "regenerate with gi-data-seeds";
        std::vector<uint8_t> stored;
        uint8_t chunk[4096];
        // fread may return less than a full chunk, so only the bytes it reports are appended; a
        // return of 0 ends the loop.
        for (size_t got; (got = std::fread(chunk, 1, sizeof(chunk), file)) != 0;)
            stored.insert(stored.end(), chunk, chunk + got);
        std::fclose(file);
        EXPECT_EQ(stored, seed.bytes);
    }
}
