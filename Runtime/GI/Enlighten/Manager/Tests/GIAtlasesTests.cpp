// The GI output atlases: systems of a scene mapping attached to their atlas textures (one record
// and one texture per slot for every system of an atlas), the row pitch of each slot's format,
// the RGBX image copied into slot 2, the kit's texels written at each system's rectangle, the
// release of records nobody uses and the realtime lightmap table handed to the lighting settings.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GIKit/GIDataWriter.h"
#include "GIKit/GeoBase.h"
#include "GIKit/GeoRGBXTexture.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GI/Enlighten/DurezGPUTexture.h"
#include "Runtime/GI/Enlighten/Manager/AtlasedSystem.h"
#include "Runtime/GI/Enlighten/Manager/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/Manager/HLRTManager.h"
#include "Runtime/GI/Enlighten/Manager/RealtimeGIModule.h"
#include "Runtime/GI/Enlighten/Tests/GIDataTestSupport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/EnlightenSceneMapping.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace
{
// Edge length in texels. The formats used here take four bytes a texel, so an atlas row is 32 * 4
// = 128 bytes.
constexpr int32_t kAtlasSize = 32;

// Turns a kit id into the form the mapping stores as inputSystemHash, which is also the form
// printed in the log messages the tests expect.
Hash128 HashOf(const GIKit::GeoGuid& id)
{
    Hash128 hash{};
    std::memcpy(hash.u32, &id, sizeof(hash.u32));
    return hash;
}

struct PlacedSystem
{
    // The data hash that names the system's files, as opposed to the kit id stored inside them.
    Hash128 hash;
    // An index into the mapping's atlases; -1 places the system in none.
    int32_t atlas = 0;
    int32_t x = 0;
    int32_t y = 0;
};

// Gives the tests three sample systems in an in-memory file system and the helpers to place, light
// and inspect them. The current settings, the output format and the device's format capabilities
// are process-wide, so SetUp saves them and TearDown puts them back.
class GIManagerAtlases : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The three old values are read before UseOutputFormat, which changes two of them.
        m_Previous = GetLightmapSettings();
        m_SavedFormat = GIOutputTextureFormat;
        m_SavedCaps = GetGraphicsCaps().formatCaps[kGIRGB9e5GraphicsFormat];
        UseOutputFormat(kGIOutputFormatRGB9e5);
        ASSERT_TRUE(GetFileSystem().MountHandler(&m_Memory));
        for (const Hash128& hash : {kFirst, kSecond, kThird})
        {
            GIKit::SampleSystemOptions options;
            // The seed comes from the data hash, so a given hash gets the same sample data on each
            // run.
            options.seed = hash.u32[0];
            m_Files.push_back(GIKit::MakeSampleSystem(options));
            // The reference is good only until the next push_back, which may move the vector's
            // elements; it is not used beyond this iteration.
            const GIKit::SampleSystemFiles& files = m_Files.back();
            const std::pair<const char*, const GIKit::ByteVector*> kinds[] = {
                {"iws", &files.iws}, {"vis", &files.vis}, {"caw", &files.caw}, {"rsc", &files.rsc},
                {"rgb", &files.rgb}, {"ecm", &files.ecm}, {"rpc", &files.rpc}, {"pos", &files.pos}};
            for (const auto& [kind, bytes] : kinds)
                ASSERT_TRUE(WriteMemoryFile(GIFilePath(kGITestFolder, hash, kind), *bytes));
        }
    }
    void TearDown() override
    {
        GIOutputTextureFormat = m_SavedFormat;
        GetGraphicsCaps().formatCaps[kGIRGB9e5GraphicsFormat] = m_SavedCaps;
        SetManagerInContext(kManagerLightmapSettings, m_Previous);
        // The handler is a member of the fixture, so it has to be unmounted before the fixture is
        // destroyed.
        GetFileSystem().UnmountHandler(&m_Memory);
        EngineTest::TearDown();
    }
    // The device samples the shared-exponent format exactly when format is 22, and the module
    // chooses its output format from that.
    static void UseOutputFormat(int32_t format)
    {
        uint32_t& caps = GetGraphicsCaps().formatCaps[kGIRGB9e5GraphicsFormat];
        // Only the sampling bit is set or cleared; the format's other capabilities keep their
        // values.
        caps = format == kGIOutputFormatRGB9e5 ? (caps | kFormatUsageSample) : (caps & ~kFormatUsageSample);
        SelectGIOutputFormat();
        ASSERT_EQ(GIOutputTextureFormat, format);
    }
    const GIKit::SampleSystemFiles& FilesOf(const Hash128& hash) const
    {
        // The indices follow the order of the hashes in SetUp's loop. A hash that is neither the
        // first nor the second yields the third system's files.
        return m_Files[hash == kFirst ? 0 : hash == kSecond ? 1 : 2];
    }
    // Current settings whose mapping places each system in an atlas (atlases 0 .. count - 1, the
    // first system of each atlas named by the atlas).
    LightmapSettings* UseSettings(std::initializer_list<PlacedSystem> systems, int32_t atlasCount)
    {
        LightmapSettings* settings = NewManagerObject<LightmapSettings>();
        EnlightenSceneMapping& mapping = *GetEnlightenSceneMapping(*settings);
        for (int32_t i = 0; i < atlasCount; ++i)
        {
            EnlightenSystemAtlasInformation atlas;
            atlas.atlasSize = kAtlasSize;
            // Atlas i is named by test hash 100 + i, which is why the tests look up the record of
            // atlas 0 with MakeTestHash(100).
            atlas.atlasHash = MakeTestHash(uint8_t(100 + i));
            // Stays -1 until a system is placed in the atlas.
            atlas.firstSystemId = -1;
            mapping.m_SystemAtlases.push_back(atlas);
        }
        for (const PlacedSystem& placed : systems)
        {
            EnlightenSystemInformation system;
            system.radiositySystemHash = placed.hash;
            system.inputSystemHash = HashOf(FilesOf(placed.hash).systemGuid);
            system.atlasIndex = placed.atlas;
            system.atlasOffsetX = placed.x;
            system.atlasOffsetY = placed.y;
            // The bounds test lets a system with atlas -1 through without touching the atlas list.
            // The size is read before the push_back, so it is the index this system is about to
            // get: with two systems in atlas 0, the first stores 0 and the second finds it taken.
            if (placed.atlas >= 0 && placed.atlas < atlasCount &&
                mapping.m_SystemAtlases[size_t(placed.atlas)].firstSystemId < 0)
                mapping.m_SystemAtlases[size_t(placed.atlas)].firstSystemId =
                    int32_t(mapping.m_Systems.size());
            mapping.m_Systems.push_back(system);
        }
        SetManagerInContext(kManagerLightmapSettings, settings);
        // No environment: what a system shows is its own emission.
        GISettings* gi = GetCurrentGISettings();
        gi->m_EnvironmentLightingMode = 1;
        gi->m_EnableBakedLightmaps = true;
        return settings;
    }
    static AtlasedSystem* KitSystem(EnlightenRuntimeManager& manager, const GIKit::SampleSystemFiles& files)
    {
        // Null both when the kit does not know the id and when the system is of another type, so
        // callers check the result before using it.
        return dynamic_cast<AtlasedSystem*>(manager.GetUpdateManager()->FindSystem(files.systemGuid));
    }
    // Gives every cluster of the system the emission (r, g, b).
    static void Emit(AtlasedSystem& system, float r, float g, float b)
    {
        std::vector<float> emission;
        // Four floats per cluster, the last fixed at 1: a system of 3 clusters is given 12 values.
        for (uint32_t i = 0; i < system.GetClusterCount(); ++i)
            emission.insert(emission.end(), {r, g, b, 1.0f});
        ASSERT_TRUE(system.SetEmission(emission.data(), system.GetClusterCount()));
    }
    // Whether any byte of the rectangle of texture's texels is not zero.
    static bool RectangleWritten(const Texture2D& texture, int32_t x, int32_t y, int32_t width,
                                 int32_t height)
    {
        // A texture without shared data counts as not written, just like one whose rectangle is
        // all zeros.
        const SharedTextureData* data = texture.GetSharedData();
        if (data == nullptr)
            return false;
        // Assumes four bytes a texel. In a 32-wide atlas the rectangle at (16, 8) begins at byte 8
        // * 128 + 16 * 4 = 1088.
        const size_t pitch = size_t(data->width) * 4;
        for (int32_t row = y; row < y + height; ++row)
            for (size_t byte = size_t(x) * 4; byte < size_t(x + width) * 4; ++byte)
                if (data->imageData[size_t(row) * pitch + byte] != 0)
                    return true;
        return false;
    }

    const Hash128 kFirst = MakeTestHash(21);
    const Hash128 kSecond = MakeTestHash(22);
    const Hash128 kThird = MakeTestHash(23);
    // Messages add up over the whole test, so a later count includes the earlier ones.
    LogCapture m_Log;

private:
    MemoryFileSystem m_Memory{"gitest:/"};
    LightmapSettings* m_Previous = nullptr;
    int32_t m_SavedFormat = kGIOutputFormatRGB9e5;
    uint32_t m_SavedCaps = 0;
    std::vector<GIKit::SampleSystemFiles> m_Files;
};

// Counts the notifications. It lives on the test's stack, so it has to be unregistered before the
// test returns.
struct CountingListener final : IGIOutputListener
{
    void OnGIOutputChanged() override { ++calls; }
    int calls = 0;
};

// Follows one atlas through its life: two systems attach, one frame solves and uploads, release is
// refused while they use the record, and the record goes once both have left.
TEST_F(GIManagerAtlases, SystemsOfOneAtlasShareItsRecordAndTexturesAndWriteTheirOwnRectangles)
{
    EXPECT_EQ(GetGIOutputListener(), nullptr) << "nothing in the player registers one";
    CountingListener listener;
    SetGIOutputListener(&listener);
    UseSettings({{kFirst, 0, 0, 0}, {kSecond, 0, 16, 8}}, 1);
    {
        // The inner block destroys the manager while the listener is still registered and alive.
        EnlightenRuntimeManager manager(1);
        static_cast<IEnlighten&>(manager).LoadGIData(1, false, kGITestFolder);
        ASSERT_EQ(manager.GetKitSystemCount(), 2u);
        ASSERT_EQ(manager.GetAtlasCount(), 1u);
        AtlasRecord* record = manager.FindAtlasRecord(MakeTestHash(100));
        ASSERT_NE(record, nullptr);
        // Slot 2 adds no users, as its image is copied in once and not written by the solver: 2
        // systems * 2 slots = 4.
        EXPECT_EQ(record->users.load(), 4) << "two systems, two output slots each";
        EXPECT_EQ(record->holds.load(), 0);
        for (int32_t slot = 0; slot < kGIAtlasSlotCount; ++slot)
        {
            EXPECT_NE(record->textures[slot], 0) << slot;
            // Attaching alone marks the slots for upload, before any solve has run.
            EXPECT_EQ(record->pendingApply[slot].load(), 1) << slot;
        }
        EXPECT_EQ(record->updated[0].load(), 0);
        EXPECT_EQ(record->updated[1].load(), 0);
        EXPECT_EQ(record->updated[2].load(), 1) << "the RGBX images are copied in at once";

        AtlasedSystem* first = KitSystem(manager, FilesOf(kFirst));
        AtlasedSystem* second = KitSystem(manager, FilesOf(kSecond));
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(first->atlasRecord, record);
        EXPECT_EQ(second->atlasRecord, record);
        // Slots 0 and 1 alone have a kit output to look at; slot 2 is checked through its texels
        // further down.
        for (AtlasedSystem* system : {first, second})
            for (int32_t slot = 0; slot < 2; ++slot)
            {
                ASSERT_NE(system->outputTextures[slot], nullptr);
                auto* updater =
                    static_cast<DurezGPUTextureUpdater*>(system->outputTextures[slot]->GetUpdater());
                // The pitch is that of the whole atlas, 128 bytes, while the width is the system's
                // own. This is what lets the kit write a small rectangle row by row inside a
                // larger texture.
                EXPECT_EQ(updater->GetRowPitch(), kAtlasSize * 4);
                // The kit's format numbers differ from the texture formats: 11 goes with
                // shared-exponent output and 3 with the 8-bit format of slot 1.
                EXPECT_EQ(updater->GetFormat(), slot == 0 ? 11 : 3);
                EXPECT_EQ(updater->GetWidth(), system->GetOutputWidth());
            }
        Texture2D* irradiance = manager.GetSystemAtlasTexture(kSecond, 0);
        Texture2D* directional = manager.GetSystemAtlasTexture(kSecond, 1);
        Texture2D* rgbx = manager.GetSystemAtlasTexture(kSecond, 2);
        ASSERT_NE(irradiance, nullptr);
        ASSERT_NE(directional, nullptr);
        ASSERT_NE(rgbx, nullptr);
        EXPECT_EQ(irradiance, manager.GetSystemAtlasTexture(kFirst, 0)) << "one texture per slot";
        EXPECT_EQ(irradiance->GetTextureFormat(), TextureFormat(kGIOutputFormatRGB9e5));
        EXPECT_EQ(irradiance->GetDataWidth(), kAtlasSize);

        // The RGBX image of the second system sits at its offset in slot 2.
        const GIKit::GeoRGBXTexture* image = manager.GetDataStore().FindSystemData(kSecond)->rgbxTexture;
        ASSERT_NE(image, nullptr);
        const SharedTextureData* rgbxData = rgbx->GetSharedData();
        ASSERT_NE(rgbxData, nullptr);
        // Compares just the part of the image that lies inside the atlas: at most 24 rows below
        // row 8 and 16 columns right of column 16. Row 0 of the image is found at byte (8 * 32 +
        // 16) * 4 = 1088.
        for (int32_t row = 0; row < image->GetHeight() && row + 8 < kAtlasSize; ++row)
            EXPECT_EQ(std::memcmp(&rgbxData->imageData[(size_t(row + 8) * kAtlasSize + 16) * 4],
                                  image->GetTexels() + size_t(row) * size_t(image->GetWidth()) * 4,
                                  size_t(std::min(image->GetWidth(), kAtlasSize - 16)) * 4),
                      0)
                << row;

        // Only the second system emits: its rectangle is lit, the first system's stays black.
        Emit(*first, 0, 0, 0);
        // Three different values, though the check below asks only whether some byte of the
        // rectangle is not zero.
        Emit(*second, 2.0f, 1.0f, 0.5f);
        // Loading has created the textures but not yet the table; the first Update builds it.
        EXPECT_EQ(GetOrCreateSharedLightmapData(*GetLightmapSettings())->realtimeLightmapTextureCount, 0u);
        manager.Update();
        EXPECT_EQ(listener.calls, 1) << "told once about the frame's uploads";
        const SharedLightmapSettingsData* shared = GetOrCreateSharedLightmapData(*GetLightmapSettings());
        ASSERT_EQ(shared->realtimeLightmapTextureCount, 1u) << "the frame hands the new atlas over";
        // The table holds the texture's device id, whereas the record's textures are instance ids
        // that ObjectFromInstanceID resolves.
        EXPECT_EQ(shared->realtimeLightmapTextures[0].lightmap, irradiance->GetTextureID());
        EXPECT_EQ(record->updated[0].load(), 1);
        EXPECT_EQ(record->pendingApply[0].load(), 0) << "the frame uploaded what the step wrote";
        const int32_t w = second->GetOutputWidth(), h = second->GetOutputHeight();
        EXPECT_TRUE(RectangleWritten(*irradiance, 16, 8, w, h));
        EXPECT_FALSE(RectangleWritten(*irradiance, 0, 0, first->GetOutputWidth(), first->GetOutputHeight()));
        // Looks at the strip from the rectangle's right edge to the atlas's edge. With a width of
        // 8 that is x = 24 to 31, where a wrong pitch or width would leave texels.
        EXPECT_FALSE(RectangleWritten(*irradiance, 16 + w, 8, kAtlasSize - 16 - w, h))
            << "nothing past the rectangle";
        EXPECT_TRUE(RectangleWritten(*directional, 16, 8, w, h));

        // A used record is refused and keeps its textures.
        EXPECT_FALSE(EnlightenRuntimeManager::ReleaseAtlasRecord(*record));
        EXPECT_EQ(m_Log.Count("Attempting to release atlas texture that is in use. Cannot release texture."),
                  1u);
        EXPECT_EQ(manager.GetSystemAtlasTexture(kFirst, 0), irradiance);
        manager.ReleaseAllAtlases();
        EXPECT_EQ(manager.GetAtlasCount(), 1u) << "a record with users stays where they find it";
        EXPECT_EQ(manager.GetSystemAtlasTexture(kFirst, 0), irradiance);

        // Both systems leave: the record has no users, and the next frame frees it and its textures.
        const int32_t ids[3] = {record->textures[0], record->textures[1], record->textures[2]};
        UseSettings({}, 0);
        // Loading against an empty mapping takes both systems out of the kit. The record itself
        // outlasts the load, so its user count can still be read on the next lines.
        static_cast<IEnlighten&>(manager).LoadGIData(1, false, kGITestFolder);
        EXPECT_EQ(manager.GetKitSystemCount(), 0u);
        EXPECT_EQ(record->users.load(), 0);
        manager.Update();
        EXPECT_EQ(manager.GetAtlasCount(), 0u);
        EXPECT_EQ(GetOrCreateSharedLightmapData(*GetLightmapSettings())->realtimeLightmapTextureCount, 0u)
            << "the settings lose the freed atlas's textures";
        for (int32_t id : ids)
            EXPECT_EQ(ObjectFromInstanceID(id), nullptr);
    }
    EXPECT_EQ(m_Log.Count("Error adding Enlighten system"), 0u);
    // Must come before the listener goes out of scope, or the global pointer would outlive it.
    SetGIOutputListener(nullptr);
}

// Runs the same placement under both output formats and checks that the texture, the kit's updater
// and the row pitch agree on the format.
TEST_F(GIManagerAtlases, RowPitchAndKitFormatFollowTheOutputFormat)
{
    struct Case
    {
        int32_t format;
        int32_t kitFormat;
    };
    for (const Case c : {Case{kGIOutputFormatRGB9e5, 11}, Case{kGIOutputFormatRGBM, 3}})
    {
        SCOPED_TRACE(c.format);
        // Chosen before the manager is created and the data loaded, so the atlas is made in this
        // case's format from the start.
        UseOutputFormat(c.format);
        EXPECT_EQ(GIOutputTextureFormats(0), c.format);
        // Slots 1 and 2 keep format 4 in both cases; the device's capability affects slot 0 alone.
        EXPECT_EQ(GIOutputTextureFormats(1), 4);
        EXPECT_EQ(GIOutputTextureFormats(2), 4);
        LightmapSettings* settings = UseSettings({{kFirst, 0, 4, 4}}, 1);
        EnlightenRuntimeManager manager(1);
        static_cast<IEnlighten&>(manager).LoadGIData(1, false, kGITestFolder);
        const EnlightenSceneMapping& mapping = *GetEnlightenSceneMapping(*settings);
        const GIKit::GeoGuid id = FilesOf(kFirst).systemGuid;
        // Both formats take four bytes a texel, so the expected pitch is 32 * 4 = 128 either way.
        EXPECT_EQ(EnlightenRuntimeManager::GetAtlasRowPitch(id, 0, mapping),
                  kAtlasSize * GetTextureFormatBytesPerPixel(TextureFormat(c.format)));
        // An id the mapping does not hold gives a pitch of 0.
        EXPECT_EQ(EnlightenRuntimeManager::GetAtlasRowPitch(GIKit::GeoGuid{1, 2, 3, 4}, 0, mapping), 0)
            << "a system without an atlas";
        AtlasedSystem* system = KitSystem(manager, FilesOf(kFirst));
        ASSERT_NE(system, nullptr);
        auto* updater = static_cast<DurezGPUTextureUpdater*>(system->outputTextures[0]->GetUpdater());
        EXPECT_EQ(updater->GetFormat(), c.kitFormat);
        Texture2D* irradiance = manager.GetSystemAtlasTexture(kFirst, 0);
        ASSERT_NE(irradiance, nullptr);
        EXPECT_EQ(irradiance->GetTextureFormat(), TextureFormat(c.format));
        const SharedTextureData* data = irradiance->GetSharedData();
        ASSERT_NE(data, nullptr);
        // The system sits at (4, 4), so its first texel is (4 * 32 + 4) * 4 = 528 bytes into the
        // image.
        EXPECT_EQ(updater->GetTexelData(), data->imageData.data() + (4 * kAtlasSize + 4) * 4)
            << "the address of the rectangle's first texel";
    }
}

// Covers the two ways a system can end up without output, and how the lightmap table treats an
// atlas that has no textures.
TEST_F(GIManagerAtlases, SystemsWithoutAFittingAtlasGetNoAddressAndTheTableWarns)
{
    // The second system has no atlas, the third lies partly outside its atlas.
    LightmapSettings* settings = UseSettings({{kFirst, 0, 0, 0}, {kSecond, -1, 0, 0}, {kThird, 1, 30, 0}}, 2);
    EnlightenRuntimeManager manager(1);
    static_cast<IEnlighten&>(manager).LoadGIData(1, false, kGITestFolder);
    ASSERT_EQ(manager.GetKitSystemCount(), 3u) << "systems without output still join the kit";
    AtlasedSystem* second = KitSystem(manager, FilesOf(kSecond));
    AtlasedSystem* third = KitSystem(manager, FilesOf(kThird));
    ASSERT_NE(second, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(second->atlasRecord, nullptr);
    EXPECT_EQ(third->atlasRecord, nullptr);
    // Slots 0 and 1 are attached separately and each reports the misfit. The second system logs
    // nothing, as having no atlas is not an error.
    EXPECT_EQ(m_Log.Count("does not fit its 32 x 32 atlas at (30, 0)."), 2u) << "once per output slot";
    EXPECT_EQ(manager.GetSystemAtlasTexture(kSecond, 0), nullptr);
    EXPECT_EQ(manager.GetSystemAtlasTexture(kThird, 0), nullptr);
    // Lit on purpose, so that the solver has a result for a system with nowhere to put it.
    Emit(*third, 1, 1, 1);
    manager.Update(); // nowhere to write: no texel outside the atlases is touched
    manager.Update(); // no atlas texture came or went: the table is not built again

    const SharedLightmapSettingsData* shared = GetOrCreateSharedLightmapData(*settings);
    ASSERT_NE(shared, nullptr);
    // One entry per atlas of the mapping, including atlas 1, which has no textures. Keeping the
    // empty entry leaves the table's positions equal to the atlas indices.
    ASSERT_EQ(shared->realtimeLightmapTextureCount, 2u);
    EXPECT_EQ(shared->realtimeLightmapTextures[0].lightmap,
              manager.GetSystemAtlasTexture(kFirst, 0)->GetTextureID());
    EXPECT_EQ(shared->realtimeLightmapTextures[0].directional,
              manager.GetSystemAtlasTexture(kFirst, 1)->GetTextureID());
    // The RGBX image of slot 2 travels in the field named shadowMask.
    EXPECT_EQ(shared->realtimeLightmapTextures[0].shadowMask,
              manager.GetSystemAtlasTexture(kFirst, 2)->GetTextureID());
    // Device texture ids, which the render loops bind: every made texture has its own.
    EXPECT_NE(shared->realtimeLightmapTextures[0].lightmap, 0);
    EXPECT_NE(shared->realtimeLightmapTextures[0].lightmap, shared->realtimeLightmapTextures[0].directional);
    EXPECT_EQ(shared->realtimeLightmapTextures[1].lightmap, 0) << "the entry is still handed over";
    // Names the input hash first and the data hash in brackets. It is expected for the third
    // system, the first one of atlas 1; the second belongs to no atlas and so to no table entry.
    const core::string warning = core::string("GI output for inputsystem: ") +
                                 Hash128ToString(HashOf(FilesOf(kThird).systemGuid)) + " (" +
                                 Hash128ToString(kThird) + ") is missing.";
    // Two frames have run by now, so a count of 1 also shows that the second did not rebuild the
    // table.
    EXPECT_EQ(m_Log.Count(warning.c_str()), 1u) << "the first frame built the table";
    // A direct call builds the table without asking whether anything changed, hence the second
    // warning.
    manager.BuildRealtimeLightmapTable();
    EXPECT_EQ(m_Log.Count(warning.c_str()), 2u);

    // The data is not loaded again here: the table follows the mapping of the current settings,
    // even though the manager still has its systems.
    UseSettings({}, 0);
    manager.BuildRealtimeLightmapTable();
    EXPECT_EQ(GetOrCreateSharedLightmapData(*GetLightmapSettings())->realtimeLightmapTextureCount, 0u);
}
// The kit's allocator refusing the output textures the manager wraps for the kit; every other
// block is served by the allocator installed before.
class RefusedOutputTextures
{
public:
    // The previous allocator is stored before the new one is installed, since both callbacks
    // forward to it from the first call on.
    RefusedOutputTextures() : m_Previous(GIKit::GetGeoAllocator())
    {
        const GIKit::GeoAllocator refusing{&Allocate, &Free, this};
        GIKit::SetGeoAllocator(&refusing);
    }
    ~RefusedOutputTextures() { GIKit::SetGeoAllocator(&m_Previous); }
    // The installed callbacks carry the address of this object, and a copy's destructor would put
    // the old allocator back too early.
    RefusedOutputTextures(const RefusedOutputTextures&) = delete;
    RefusedOutputTextures& operator=(const RefusedOutputTextures&) = delete;
    int Refused() const { return m_Refused; }

private:
    static void* Allocate(void* user, size_t size, size_t alignment, const char* file, int line,
                          const char* text)
    {
        auto* self = static_cast<RefusedOutputTextures*>(user);
        // Requests are told apart by the text passed with them, so a change of that text in the
        // code that allocates output textures would end the refusals.
        if (std::strcmp(text, "DurezGPUTexture") == 0)
        {
            ++self->m_Refused;
            return nullptr;
        }
        // The previous allocator gets its own user pointer, not this object, which it knows
        // nothing about.
        return self->m_Previous.allocate(self->m_Previous.user, size, alignment, file, line, text);
    }
    static void Free(void* user, void* block, const char* file, int line, const char* text)
    {
        auto* self = static_cast<RefusedOutputTextures*>(user);
        // No block is handed out by this class itself, so each free can be forwarded. Blocks
        // allocated while it was installed can likewise be freed after it has gone.
        self->m_Previous.free(self->m_Previous.user, block, file, line, text);
    }

    GIKit::GeoAllocator m_Previous;
    int m_Refused = 0;
};

// Makes the output textures fail during one load, then checks that the kit, the manager's lists
// and the atlas record hold nothing of the failed system, and that a later load succeeds.
TEST_F(GIManagerAtlases, ASystemWhoseOutputsTheKitCannotTakeLeavesTheKitAndGivesBackItsAtlas)
{
    // The first system has an atlas, so the kit needs its output textures; the second has none
    // and joins without output as before.
    UseSettings({{kFirst, 0, 0, 0}, {kSecond, -1, 0, 0}}, 1);
    // Created before the refusing allocator is installed, so that only the load meets the
    // refusals.
    EnlightenRuntimeManager manager(1);
    {
        RefusedOutputTextures refused;
        static_cast<IEnlighten&>(manager).LoadGIData(1, false, kGITestFolder);
        // The first system has two output slots, both of which are refused; the lower bound leaves
        // room for further attempts.
        EXPECT_GE(refused.Refused(), 2);
    }
    const core::string error = core::string("Error adding Enlighten system ") + Hash128ToString(kFirst) +
                               ": Failed to allocate system solution space.";
    EXPECT_EQ(m_Log.Count(error.c_str()), 1u);
    // Without a hash in the text this counts the error for any system, so together with the line
    // above it shows that the first system alone failed.
    EXPECT_EQ(m_Log.Count("Failed to allocate system solution space."), 1u) << "the second has no atlas";
    EXPECT_FALSE(manager.IsSystemInKit(kFirst)) << "removed again, as a failed add is";
    EXPECT_EQ(KitSystem(manager, FilesOf(kFirst)), nullptr);
    EXPECT_TRUE(manager.IsSystemInKit(kSecond));
    EXPECT_EQ(manager.GetKitSystemCount(), 1u);
    // Asks the kit's own manager as well, in case the two lists drift apart.
    EXPECT_EQ(manager.GetUpdateManager()->GetSystemCount(), 1u);
    EXPECT_EQ(manager.GetPendingMaterialSystems().size(), 1u) << "only the second waits for its albedo";

    // The removed system gave back both of its atlas users: the next frame frees the record and
    // its textures, and no table names them.
    AtlasRecord* record = manager.FindAtlasRecord(MakeTestHash(100));
    ASSERT_NE(record, nullptr);
    // The record is still there with no users, because the load gives users back and the next
    // Update does the freeing.
    EXPECT_EQ(record->users.load(), 0);
    const int32_t ids[3] = {record->textures[0], record->textures[1], record->textures[2]};
    manager.Update();
    EXPECT_EQ(manager.GetAtlasCount(), 0u);
    for (int32_t id : ids)
        EXPECT_EQ(ObjectFromInstanceID(id), nullptr);

    // With the allocator serving again, the next load takes the first system in with its outputs.
    UseSettings({{kFirst, 0, 0, 0}}, 1);
    static_cast<IEnlighten&>(manager).LoadGIData(1, false, kGITestFolder);
    EXPECT_TRUE(manager.IsSystemInKit(kFirst));
    AtlasedSystem* first = KitSystem(manager, FilesOf(kFirst));
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->GetOutputTexels(GIKit::kOutputSlotLighting), nullptr);
    // The count from the failed load has not grown, so the second attempt reported no error.
    EXPECT_EQ(m_Log.Count("Failed to allocate system solution space."), 1u);
}

// Stores one system's files under two data hashes, so that the manager sees two systems where the
// kit sees a single id.
TEST_F(GIManagerAtlases, ASecondDataHashOfAKnownSystemIsRefusedByTheKit)
{
    // Two data hashes whose cores carry one system id: the kit takes the first and refuses the
    // second, which leaves no list entry and no atlas user behind.
    const Hash128 copy = MakeTestHash(24);
    const GIKit::SampleSystemFiles& files = FilesOf(kFirst);
    const std::pair<const char*, const GIKit::ByteVector*> kinds[] = {
        {"iws", &files.iws}, {"vis", &files.vis}, {"caw", &files.caw}, {"rsc", &files.rsc},
        {"rgb", &files.rgb}, {"ecm", &files.ecm}, {"rpc", &files.rpc}, {"pos", &files.pos}};
    for (const auto& [kind, bytes] : kinds)
        ASSERT_TRUE(WriteMemoryFile(GIFilePath(kGITestFolder, copy, kind), *bytes));
    UseSettings({{kFirst, 0, 0, 0}, {copy, 0, 16, 16}}, 1);
    EnlightenRuntimeManager manager(1);
    static_cast<IEnlighten&>(manager).LoadGIData(1, false, kGITestFolder);
    // Whichever of the two the load adds second is refused.
    const bool firstWins = manager.IsSystemInKit(kFirst);
    EXPECT_NE(firstWins, manager.IsSystemInKit(copy)) << "exactly one of the two joins";
    const Hash128& refusedHash = firstWins ? copy : kFirst;
    // The reason differs from the one for refused outputs: here the kit turns down the system
    // itself.
    const core::string error = core::string("Error adding Enlighten system ") + Hash128ToString(refusedHash) +
                               ": Failed to add system to manager.";
    EXPECT_EQ(m_Log.Count(error.c_str()), 1u);
    EXPECT_EQ(manager.GetKitSystemCount(), 1u);
    EXPECT_EQ(manager.GetUpdateManager()->GetSystemCount(), 1u);
    AtlasRecord* record = manager.FindAtlasRecord(MakeTestHash(100));
    ASSERT_NE(record, nullptr);
    // Had the refused system kept its share, the count would be 4.
    EXPECT_EQ(record->users.load(), 2) << "the one system in the kit, two output slots";
}
// Changes the format under a running manager and expects one Update, without a new load, to
// replace the atlas and bring both systems back.
TEST_F(GIManagerAtlases, AChangedOutputFormatRemakesTheAtlasInIt)
{
    // The kit's manager is made again for the new format; the systems come back into atlas
    // textures of that format, not into the old ones.
    UseSettings({{kFirst, 0, 0, 0}, {kSecond, 0, 16, 8}}, 1);
    EnlightenRuntimeManager manager(1);
    static_cast<IEnlighten&>(manager).LoadGIData(1, false, kGITestFolder);
    manager.Update();
    // The fixture starts on the shared-exponent format, so RGBM comes first and both passes are
    // real changes.
    for (const int32_t format : {kGIOutputFormatRGBM, kGIOutputFormatRGB9e5})
    {
        SCOPED_TRACE(format);
        // The instance id is kept because the texture is deleted during the Update; the id can
        // still be looked up afterwards, a pointer could not be used.
        const int32_t before = manager.GetSystemAtlasTexture(kFirst, 0)->GetInstanceID();
        UseOutputFormat(format);
        manager.Update();
        ASSERT_EQ(manager.GetKitSystemCount(), 2u);
        Texture2D* irradiance = manager.GetSystemAtlasTexture(kFirst, 0);
        ASSERT_NE(irradiance, nullptr);
        EXPECT_EQ(irradiance, manager.GetSystemAtlasTexture(kSecond, 0)) << "still one texture per slot";
        EXPECT_EQ(irradiance->GetTextureFormat(), TextureFormat(format));
        EXPECT_EQ(ObjectFromInstanceID(before), nullptr) << "the old texture went with its record";
        AtlasedSystem* system = KitSystem(manager, FilesOf(kFirst));
        ASSERT_NE(system, nullptr);
        auto* updater = static_cast<DurezGPUTextureUpdater*>(system->outputTextures[0]->GetUpdater());
        EXPECT_EQ(updater->GetFormat(), format == kGIOutputFormatRGB9e5 ? 11 : 3);
        // The system sits at (0, 0), so its first texel is the very start of the new image.
        EXPECT_EQ(updater->GetTexelData(), irradiance->GetSharedData()->imageData.data());
        // The table has to follow in the same frame, or it would still name the deleted texture.
        EXPECT_EQ(GetOrCreateSharedLightmapData(*GetLightmapSettings())->realtimeLightmapTextures[0].lightmap,
                  irradiance->GetTextureID());
    }
}

// Brings an atlas to its finished state, then disturbs one slot's flags at a time and checks
// whether the outputs still count as complete.
TEST_F(GIManagerAtlases, OutputsAreCompleteOnceEveryLiveSlotIsSolvedAndUploaded)
{
    struct Case
    {
        int32_t slot;
        uint8_t pendingApply;
        uint8_t updated;
        bool complete;
    };
    // Each slot's flags set one at a time, the others as a finished frame leaves them; the
    // directionality (slot 1) only counts with directional lightmaps (mode 1).
    const Case cases[2][4] = {
        {{0, 1, 1, false}, {0, 0, 0, false}, {2, 1, 1, false}, {1, 0, 0, true}},
        {{1, 0, 0, false}, {1, 1, 1, false}, {1, 0, 1, true}, {0, 0, 1, true}},
    };
    for (int32_t mode = 0; mode < 2; ++mode)
    {
        SCOPED_TRACE(testing::Message() << "lightmaps mode " << mode);
        LightmapSettings* settings = UseSettings({{kFirst, 0, 0, 0}}, 1);
        // Set before the load, and checked right after it on the manager.
        GetOrCreateSharedLightmapData(*settings)->m_LightmapsMode = mode;
        EnlightenRuntimeManager manager(1);
        static_cast<IEnlighten&>(manager).LoadGIData(1, false, kGITestFolder);
        ASSERT_EQ(manager.GetLightmapsMode(), mode);
        // With synchronous updates a single Update is expected to solve, write and upload, which
        // the assertion after it relies on.
        manager.SetSynchronousUpdate(true);
        EXPECT_FALSE(manager.AreOutputsComplete()) << "nothing solved yet";
        manager.Update();
        ASSERT_TRUE(manager.AreOutputsComplete()) << "solved, written and uploaded";
        AtlasRecord* record = manager.FindAtlasRecord(MakeTestHash(100));
        ASSERT_NE(record, nullptr);
        for (const Case& c : cases[mode])
        {
            SCOPED_TRACE(testing::Message() << "slot " << c.slot << " pending " << int(c.pendingApply)
                                            << " updated " << int(c.updated));
            record->pendingApply[c.slot] = c.pendingApply;
            record->updated[c.slot] = c.updated;
            EXPECT_EQ(manager.AreOutputsComplete(), c.complete);
            // Back to the finished state, nothing pending and updated, so the next case differs
            // from it in one slot only.
            record->pendingApply[c.slot] = 0;
            record->updated[c.slot] = 1;
        }
        // A slot whose texture is gone is not waited for.
        record->updated[0] = 0;
        EXPECT_FALSE(manager.AreOutputsComplete());
        DeleteObjectInternal(ObjectFromInstanceID(record->textures[0]));
        EXPECT_TRUE(manager.AreOutputsComplete());
    }
}

} // namespace
