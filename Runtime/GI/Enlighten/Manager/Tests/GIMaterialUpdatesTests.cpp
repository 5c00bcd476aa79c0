// The GI material update queues and the fast emission path over two loaded sample systems whose
// scene mapping names one renderer each: requests queue a renderer's system once and in order, an
// emission colour goes linear into the system's emissive buffer, the next update hands the buffers
// to the kit system (whose solve then carries the emission) and flushes the kit, and systems that
// cannot be sent are logged and stay queued; and the kit manager built again when what it was
// built for changes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "GIKit/GIDataWriter.h"
#include "GIKit/GeoBase.h"
#include "GIKit/Materials.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GI/Enlighten/FastAlbedoUpdates.h"
#include "Runtime/GI/Enlighten/Manager/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/Manager/HLRTManager.h"
#include "Runtime/GI/Enlighten/Manager/RealtimeGIModule.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/GI/Enlighten/Tests/GIDataTestSupport.h"
#include "Runtime/GI/Enlighten/Textures/GITextureType.h"
#include "Runtime/GfxDevice/Formats/TextureFormat.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/EnlightenSceneMapping.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Half.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace
{
// Copies the guid's bits unchanged, so the mapping below can carry the same id that the kit files
// hold. GeoGuid must be at least as large as hash.u32, because the copy length is taken from the
// destination.
Hash128 HashOfGuid(const GIKit::GeoGuid& id)
{
    Hash128 hash{};
    std::memcpy(hash.u32, &id, sizeof(hash.u32));
    return hash;
}

constexpr int32_t kRendererA = 5001;
constexpr int32_t kRendererB = 5002;
constexpr int32_t kOutsideRenderer = 5999;

// Each test gets its own in-memory file system, scene mapping and manager. A system goes by two
// ids here: m_Hashes[i] names its files and its RadiosityData, while m_Files[i].systemGuid names
// the kit system and is what the queues hold.
class GIMaterialUpdates : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Taken before the first assertion that can fail: gtest runs TearDown even after a fatal
        // failure in SetUp, and TearDown puts this pointer back into the context.
        m_Previous = GetLightmapSettings();
        ASSERT_TRUE(GetFileSystem().MountHandler(&m_Memory));
        LightmapSettings* settings = NewManagerObject<LightmapSettings>();
        EnlightenSceneMapping part;
        const int32_t renderers[2] = {kRendererA, kRendererB};
        for (int32_t i = 0; i < 2; ++i)
        {
            GIKit::SampleSystemOptions options;
            // Seeds 40 and 41. The tests count two distinct queue entries, so the two sample
            // systems must not come out with the same guid.
            options.seed = 40u + uint32_t(i);
            m_Files[i] = GIKit::MakeSampleSystem(options);
            m_Hashes[i] = MakeTestHash(uint8_t(31 + i));
            const std::pair<const char*, const GIKit::ByteVector*> kinds[] = {
                {"iws", &m_Files[i].iws}, {"vis", &m_Files[i].vis}, {"caw", &m_Files[i].caw},
                {"rsc", &m_Files[i].rsc}, {"rgb", &m_Files[i].rgb}, {"ecm", &m_Files[i].ecm}};
            for (const auto& [kind, bytes] : kinds)
                ASSERT_TRUE(WriteMemoryFile(GIFilePath(kGITestFolder, m_Hashes[i], kind), *bytes));
            // Guards the materialGuids[0] read below.
            ASSERT_FALSE(m_Files[i].materialGuids.empty());

            EnlightenSystemInformation system;
            system.radiositySystemHash = m_Hashes[i];
            system.inputSystemHash = HashOfGuid(m_Files[i].systemGuid);
            // System i covers one entry of m_Renderers starting at index i, so the renderers have
            // to be pushed in the same order as the systems.
            system.rendererIndex = uint32_t(i);
            system.rendererSize = 1;
            part.m_Systems.push_back(system);
            EnlightenRendererInformation renderer;
            renderer.renderer = renderers[i];
            renderer.systemId = i;
            // Ties the renderer to the system's first material. An emission colour set on the
            // renderer lands on that material's clusters.
            renderer.instanceHash = HashOfGuid(m_Files[i].materialGuids[0]);
            part.m_Renderers.push_back(renderer);
        }
        // The 1 here and the 1 given to LoadGIData have to agree. The mapping and the files are
        // both in place before the manager loads.
        GetEnlightenSceneMapping(*settings)->AppendSceneMapping(1, part);
        SetManagerInContext(kManagerLightmapSettings, settings);

        m_Manager = std::make_unique<EnlightenRuntimeManager>(1);
        static_cast<IEnlighten&>(*m_Manager).LoadGIData(1, false, kGITestFolder);
        ASSERT_EQ(m_Manager->GetKitSystemCount(), 2u);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse, so the manager is destroyed while its settings are still in the
        // context and its files still mounted.
        m_Manager.reset();
        SetManagerInContext(kManagerLightmapSettings, m_Previous);
        GetFileSystem().UnmountHandler(&m_Memory);
        EngineTest::TearDown();
    }

    GIKit::CpuSystem* KitSystem(int32_t i) const
    {
        return m_Manager->GetUpdateManager()->FindSystem(m_Files[i].systemGuid);
    }
    RadiosityData* Data(int32_t i) const { return m_Manager->GetDataStore().FindSystemData(m_Hashes[i]); }

    GIKit::SampleSystemFiles m_Files[2];
    Hash128 m_Hashes[2];
    std::unique_ptr<EnlightenRuntimeManager> m_Manager;
    LogCapture m_Log;

private:
    MemoryFileSystem m_Memory{"gitest:/"};
    LightmapSettings* m_Previous = nullptr;
};

// The check is strict: two equal neighbours also fail it, since neither is less than the other. A
// true result therefore means the queue is in order and free of duplicates.
bool IsSorted(const dynamic_array<GIKit::GeoGuid>& queue)
{
    for (size_t i = 1; i < queue.size(); ++i)
        if (!GIKit::GeoGuidLess(queue[i - 1], queue[i]))
            return false;
    return true;
}
} // namespace

TEST(GIMaterialQueues, InsertionKeepsTheQueueSortedAndHoldsAnIdOnce)
{
    dynamic_array<GIKit::GeoGuid> queue;
    // Six insertions of four distinct ids. The fourth and sixth repeat {1, 0, 0, 0} and {3, 0, 0,
    // 0}, so they return false and leave the queue as it was, which gives the final size of 4.
    const GIKit::GeoGuid ids[] = {{3, 0, 0, 0}, {1, 0, 0, 0}, {2, 9, 9, 9},
                                  {1, 0, 0, 0}, {0, 0, 0, 7}, {3, 0, 0, 0}};
    const bool inserted[] = {true, true, true, false, true, false};
    for (size_t i = 0; i < std::size(ids); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(InsertSortedSystemId(queue, ids[i]), inserted[i]);
        EXPECT_TRUE(IsSorted(queue));
    }
    EXPECT_EQ(queue.size(), 4u);
}

TEST_F(GIMaterialUpdates, ARenderersSystemIsQueuedOnceAndRenderersOutsideTheMappingAreRefused)
{
    // A reference to the manager's own queue: later requests show up in it, and clear() below
    // really drops the requests that loading made, so the counts start from zero.
    dynamic_array<GIKit::GeoGuid>& pending = m_Manager->GetPendingMaterialSystems();
    EXPECT_EQ(pending.size(), 2u) << "systems joining the kit wait for their capture";
    EXPECT_TRUE(IsSorted(pending));
    pending.clear();

    EXPECT_TRUE(m_Manager->RequestRendererMaterialUpdate(kRendererA));
    EXPECT_TRUE(m_Manager->RequestRendererMaterialUpdate(kRendererA));
    ASSERT_EQ(pending.size(), 1u) << "two requests, one capture";
    EXPECT_EQ(pending[0], m_Files[0].systemGuid);
    EXPECT_FALSE(m_Manager->RequestRendererMaterialUpdate(kOutsideRenderer));
    EXPECT_EQ(pending.size(), 1u);
    EXPECT_TRUE(m_Manager->RequestRendererMaterialUpdate(kRendererB));
    EXPECT_EQ(pending.size(), 2u);
    EXPECT_TRUE(IsSorted(pending));

    pending.clear();
    m_Manager->RequestAllMaterialUpdates();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_TRUE(IsSorted(pending));
    // The size alone would not show which systems were queued. This confirms that the second one
    // is among them.
    EXPECT_NE(std::find(pending.begin(), pending.end(), m_Files[1].systemGuid), pending.end());
}

TEST_F(GIMaterialUpdates, AnEmissionColourGoesLinearIntoTheKitAtTheNextUpdate)
{
    struct Case
    {
        float colour;
        float linear;
    };
    // 1 stays 1, below 1 the sRGB curve, above 1 the 2.2 power.
    const Case cases[] = {
        {1.0f, 1.0f},
        {0.5f, float(std::pow((0.5 + 0.055) / 1.055, 2.4))},
        {2.0f, float(std::pow(2.0, 2.2))},
    };
    // Checks the expected value itself against a literal: (0.555 / 1.055) ^ 2.4 is about 0.214. A
    // slip in the formula above would otherwise only be compared with itself.
    EXPECT_NEAR(cases[1].linear, 0.214f, 0.0005f);
    m_Manager->SetSynchronousUpdate(true);
    m_Manager->Update();
    // Sums three floats per cluster after one synchronous update without emission. It is measured
    // once, before the loop, so each case is compared with the unlit state and not with the case
    // before it; otherwise 0.5 following 1.0 could not be expected to rise.
    double before = 0.0;
    for (uint32_t c = 0; c < KitSystem(0)->GetClusterCount() * 3; ++c)
        before += KitSystem(0)->GetRadiosity()[c];

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.colour);
        const uint32_t updates = m_Manager->GetMaterialUpdateCount();
        // Green is half of red, so one call tests two points of the curve: 0.5, 0.25 and 1.0 for
        // the three cases. Blue stays zero.
        const float colour[4] = {c.colour, c.colour * 0.5f, 0.0f, 1.0f};
        ASSERT_TRUE(m_Manager->SetRendererEmissionColor(kRendererA, colour));
        // Exactly one entry also shows that the previous case's update emptied the queue.
        ASSERT_EQ(m_Manager->GetReadyMaterialSystems().size(), 1u);
        EXPECT_EQ(m_Manager->GetReadyMaterialSystems()[0], m_Files[0].systemGuid);

        // The emissive buffer holds the linear colour on the material's clusters, zero elsewhere
        // (nothing was captured).
        const GIKit::EmissiveBuffer* emissive = Data(0)->emissiveBuffer;
        ASSERT_NE(emissive, nullptr);
        const float* values = GIKit::GetEmissiveBufferValues(emissive);
        uint32_t coloured = 0;
        for (uint32_t k = 0; k < GIKit::GetEmissiveBufferClusterCount(emissive); ++k)
        {
            // Each cluster takes four floats. Zero red marks a cluster outside the material, which
            // works only because every case has a red above zero.
            if (values[k * 4] == 0.0f)
                continue;
            ++coloured;
            EXPECT_FLOAT_EQ(values[k * 4 + 0], c.linear);
            // This expression has just the sRGB curve, not the 2.2 power used above 1. That is
            // enough while green stays at or below 1, so a case with a colour above 2 would need
            // the power here too.
            EXPECT_FLOAT_EQ(values[k * 4 + 1], float(c.colour * 0.5f <= 0.04045f
                                                         ? c.colour * 0.5f / 12.92f
                                                         : std::pow((c.colour * 0.5 + 0.055) / 1.055, 2.4)));
        }
        // Without this the loop would also pass if no cluster had been coloured at all.
        EXPECT_GT(coloured, 0u);

        // The first update runs without synchronous mode so that the updates asked for by the
        // flush can still be seen as pending. The second, synchronous one then carries the solve
        // through before the radiosity is summed.
        m_Manager->SetSynchronousUpdate(false);
        m_Manager->Update();
        EXPECT_TRUE(m_Manager->GetReadyMaterialSystems().empty());
        EXPECT_EQ(m_Manager->GetMaterialUpdateCount(), updates + 1);
        EXPECT_GT(KitSystem(0)->GetPendingUpdates(), 1) << "emptying the queue flushes the kit";
        m_Manager->SetSynchronousUpdate(true);
        m_Manager->Update();
        double after = 0.0;
        for (uint32_t k = 0; k < KitSystem(0)->GetClusterCount() * 3; ++k)
            after += KitSystem(0)->GetRadiosity()[k];
        EXPECT_GT(after, before) << "the solve carries the emission";
    }
    // Nothing ready: no albedo work.
    const uint32_t updates = m_Manager->GetMaterialUpdateCount();
    m_Manager->Update();
    EXPECT_EQ(m_Manager->GetMaterialUpdateCount(), updates);

    const float colour[4] = {1, 1, 1, 1};
    // A renderer outside the mapping is refused before anything is queued, so the ready queue
    // remains empty.
    EXPECT_FALSE(m_Manager->SetRendererEmissionColor(kOutsideRenderer, colour));
    EXPECT_TRUE(m_Manager->GetReadyMaterialSystems().empty());
    EXPECT_EQ(m_Log.Count("Failed to issue albedo update."), 0u);
}

TEST_F(GIMaterialUpdates, SystemsThatCannotBeSentAreLoggedAndStayFirstInTheQueue)
{
    // No data for the id.
    const GIKit::GeoGuid unknown{0xDEAD, 1, 2, 3};
    EXPECT_FALSE(m_Manager->ApplyAlbedo(unknown));
    EXPECT_EQ(
        m_Log.Count("Failed to apply albedo. SystemCoreData 00000000000000000000000000000000 not found."),
        1u);

    // Data without its material data.
    RadiosityData* rad = Data(1);
    ASSERT_NE(rad, nullptr);
    // Kept so it can be put back: the ApplyAlbedo call for this same system at the end of the test
    // needs the material data again.
    GIKit::ClusterAlbedoWorkspaceMaterialData* material = rad->materialData;
    rad->materialData = nullptr;
    EXPECT_FALSE(m_Manager->ApplyAlbedo(m_Files[1].systemGuid));
    EXPECT_EQ(m_Log.Count("ApplyAlbedo: missing buffer... albedo:"), 1u);
    rad->materialData = material;

    // Queued in front of a good one, the failing id stays first; the good one waits.
    dynamic_array<GIKit::GeoGuid>& ready = m_Manager->GetReadyMaterialSystems();
    // Filled by hand, without going through the emission path, to control what stands in front.
    ready.clear();
    InsertSortedSystemId(ready, GIKit::GeoGuid{0, 0, 0, 0});
    InsertSortedSystemId(ready, m_Files[0].systemGuid);
    // The counter goes up by one per failing update, so it counts attempts and not systems sent.
    // One attempt a frame also shows that the manager stops at the first failure and doesn't go on
    // to the good system behind it.
    const uint32_t updates = m_Manager->GetMaterialUpdateCount();
    m_Manager->Update();
    EXPECT_EQ(m_Log.Count("Failed to issue albedo update."), 1u) << "once a frame, not for the whole budget";
    m_Manager->Update();
    EXPECT_EQ(m_Log.Count("Failed to issue albedo update."), 2u) << "and again the next frame";
    ASSERT_EQ(ready.size(), 2u);
    EXPECT_EQ(ready[0], (GIKit::GeoGuid{0, 0, 0, 0}));
    EXPECT_EQ(m_Manager->GetMaterialUpdateCount(), updates + 2);

    // Without the bad id the good one goes, and its buffers are made again on demand.
    ready.erase(ready.begin());
    // Called directly, for a system that is not in the queue. The update after it handles the
    // queued first system.
    EXPECT_TRUE(m_Manager->ApplyAlbedo(m_Files[1].systemGuid));
    m_Manager->Update();
    EXPECT_TRUE(ready.empty());
}

TEST_F(GIMaterialUpdates, AChangedWorkerCountOutputFormatOrLightmapsModeRebuildsTheKitManagerOnce)
{
    auto* graphics = NewManagerObject<GraphicsSettings>();
    ASSERT_NE(graphics, nullptr);
    GraphicsSettings* previousGraphics = GetGraphicsSettingsPtr();
    SetManagerInContext(kManagerGraphicsSettings, graphics);
    GraphicsCaps& caps = GetGraphicsCaps();
    const int savedTier = caps.activeTier;
    const int32_t savedFormat = GIOutputTextureFormat;
    // The active tier counts from zero, so 1 selects m_TierSettings_Tier2, the settings this test
    // edits. The tier and the output format are globals, hence the saved copies.
    caps.activeTier = 1;
    graphics->m_TierSettings_Tier2.realtimeGICPUUsage = 100;

    // A second manager made for 4 processors. The fixture's is made for 1, which leaves no room
    // for a CPU percentage to change the number of workers.
    EnlightenRuntimeManager manager(4);
    static_cast<IEnlighten&>(manager).LoadGIData(1, false, kGITestFolder);
    ASSERT_EQ(manager.GetWorkerThreadCount(), 4);
    EXPECT_FALSE(manager.HLRTPropertiesChanged());
    struct Case
    {
        const char* name;
        int32_t usage;
        int32_t format;
        int32_t mode;
        bool rebuilds;
        int32_t workers;
    };
    const int32_t mode = EnlightenRuntimeManager::CurrentLightmapsMode();
    // Picks a format that is sure to differ from the current one, whichever that is; otherwise the
    // format case would expect a rebuild with nothing changed.
    const int32_t otherFormat = savedFormat == kGIOutputFormatRGB9e5 ? 4 : int32_t(kGIOutputFormatRGB9e5);
    // The cases build on each other, so their order matters: each is compared with the state the
    // previous one left. 60 % of 4 is 2.4, which still gives 2 workers, so the raw percentage
    // changes without a rebuild.
    const Case cases[] = {
        {"nothing changed", 100, savedFormat, mode, false, 4},
        {"50 % of 4 gives 2", 50, savedFormat, mode, true, 2},
        {"60 % of 4 still gives 2", 60, savedFormat, mode, false, 2},
        {"another output format", 60, otherFormat, mode, true, 2},
        {"another lightmaps mode", 60, otherFormat, mode + 1, true, 2},
        {"back to 100 %", 100, otherFormat, mode + 1, true, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        graphics->m_TierSettings_Tier2.realtimeGICPUUsage = c.usage;
        GIOutputTextureFormat = c.format;
        GetLightmapSettings()->GetSharedData()->m_LightmapsMode = c.mode;
        // The query only compares the current settings with those the kit manager was built for.
        // The rebuild itself happens in Update below.
        EXPECT_EQ(manager.HLRTPropertiesChanged(), c.rebuilds);
        const uint32_t pushes = manager.GetSettingsPushCount();
        manager.Update();
        // A rebuild pushes the settings to the new kit manager exactly once, and an update without
        // a rebuild pushes nothing, so this counter tells the two apart.
        EXPECT_EQ(manager.GetSettingsPushCount(), pushes + (c.rebuilds ? 1u : 0u));
        EXPECT_EQ(manager.GetWorkerThreadCount(), c.workers);
        EXPECT_EQ(manager.GetOutputFormat(), c.format);
        EXPECT_EQ(manager.GetLightmapsMode(), c.mode);
        EXPECT_EQ(manager.GetUpdateManager()->GetSystemCount(), 2u)
            << "the new kit manager holds every system";
        EXPECT_FALSE(manager.HLRTPropertiesChanged()) << "once";
    }
    // The lightmaps mode is not restored here because it was written to the fixture's own
    // LightmapSettings, which TearDown takes out of the context.
    GIOutputTextureFormat = savedFormat;
    caps.activeTier = savedTier;
    SetManagerInContext(kManagerGraphicsSettings, previousGraphics);
}

TEST_F(GIMaterialUpdates, AGivenProcessorCountRebuildsTheKitManagerForItsWorkers)
{
    auto* graphics = NewManagerObject<GraphicsSettings>();
    ASSERT_NE(graphics, nullptr);
    GraphicsSettings* previousGraphics = GetGraphicsSettingsPtr();
    SetManagerInContext(kManagerGraphicsSettings, graphics);
    GraphicsCaps& caps = GetGraphicsCaps();
    const int savedTier = caps.activeTier;
    caps.activeTier = 1;

    EnlightenRuntimeManager manager(4);
    graphics->m_TierSettings_Tier2.realtimeGICPUUsage = 100;
    static_cast<IEnlighten&>(manager).LoadGIData(1, false, kGITestFolder);
    ASSERT_EQ(manager.GetWorkerThreadCount(), 4);
    struct Case
    {
        const char* name;
        int32_t processors;
        int32_t usage;
        int32_t keptProcessors;
        bool rebuilds;
        int32_t workers;
    };
    // These cases also run in sequence. At 8 processors, going from 100 % to 50 % rebuilds because
    // the workers drop from 8 to 4. A count of 0 is kept as 1; -3 is then kept as 1 as well, which
    // changes nothing, so there is no rebuild. 64 at 100 % gives 64 workers, so no lower cap
    // applies.
    const Case cases[] = {
        {"the same count", 4, 100, 4, false, 4},
        {"eight at 100 %", 8, 100, 8, true, 8},
        {"eight at 50 %", 8, 50, 8, true, 4},
        {"none is one", 0, 100, 1, true, 1},
        {"a negative count is one", -3, 100, 1, false, 1},
        {"sixty-four at 100 %", 64, 100, 64, true, 64},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        graphics->m_TierSettings_Tier2.realtimeGICPUUsage = c.usage;
        // Setting the count only records it, raised to at least 1. The worker count follows at the
        // next Update.
        manager.SetProcessorCount(c.processors);
        EXPECT_EQ(manager.GetProcessorCount(), c.keptProcessors);
        EXPECT_EQ(manager.HLRTPropertiesChanged(), c.rebuilds);
        manager.Update();
        EXPECT_EQ(manager.GetWorkerThreadCount(), c.workers);
        ASSERT_NE(manager.GetUpdateManager(), nullptr);
        EXPECT_EQ(manager.GetUpdateManager()->GetSystemCount(), 2u) << "the kit manager holds every system";
        EXPECT_FALSE(manager.HLRTPropertiesChanged()) << "once";
    }
    caps.activeTier = savedTier;
    SetManagerInContext(kManagerGraphicsSettings, previousGraphics);
}

TEST_F(GIMaterialUpdates, AlbedoAndEmissionTexturesWaitForTheirCaptureAndFailedFillsLeaveNoTexture)
{
    // The device samples half floats (the emission texture's format).
    const int32_t halfFormat = int32_t(GetGraphicsFormat(kTexFormatRGBAHalf, false));
    // Switching the sample bit on makes the emission texture independent of what the test device
    // reports. The old bits are put back at the end.
    const uint32_t savedCaps = GetGraphicsCaps().formatCaps[halfFormat];
    GetGraphicsCaps().formatCaps[halfFormat] |= kFormatUsageSample;
    // Textures are asked for by the kit system's guid, the mapping's inputSystemHash, and not by
    // m_Hashes[0], which names the files.
    const Hash128 system = HashOfGuid(m_Files[0].systemGuid);
    EXPECT_EQ(m_Manager->GetGISystemTexture(system, GITextureAlbedo), 0) << "nothing captured yet";
    EXPECT_EQ(m_Manager->GetGISystemTexture(system, GITextureEmissiveFP16), 0);

    // No atlas holds these systems: irradiance has no source, and the texture made for it goes.
    const size_t objects = GetLiveObjectCount();
    EXPECT_EQ(m_Manager->GetGISystemTexture(system, GITextureIrradiance), 0);
    EXPECT_EQ(GetLiveObjectCount(), objects) << "the texture of a failed fill is destroyed";
    Texture2D* scratch = BuildSystemTexture(8, 8, GITextureIrradiance);
    ASSERT_NE(scratch, nullptr);
    // The results tell the failures apart: 4 for a loaded system whose irradiance has no source, 2
    // for albedo that has not been captured and also for a system that was never loaded.
    EXPECT_EQ(m_Manager->FillGISystemTexture(system, GITextureIrradiance, scratch), 4);
    EXPECT_EQ(m_Manager->FillGISystemTexture(system, GITextureAlbedo, scratch), 2);
    EXPECT_EQ(m_Manager->FillGISystemTexture(MakeTestHash(98), GITextureIrradiance, scratch), 2);
    // A failed fill leaves a texture passed in by the caller alone. The same one served all three
    // calls, and the test has to destroy it.
    DeleteObjectInternal(scratch);

    // The fast path makes the texel data; known emission halves come out as bytes.
    const float colour[4] = {1, 1, 1, 1};
    ASSERT_TRUE(m_Manager->SetRendererEmissionColor(kRendererA, colour));
    int32_t width = 0, height = 0;
    ASSERT_TRUE(Data(0)->GetOutputTextureSize(width, height));
    uint8_t* emissive = Data(0)->GetEmissiveTextureDataIfMade();
    ASSERT_NE(emissive, nullptr);
    // Chosen to cover the conversion to bytes: 0.5 * 255 = 127.5 rounds up to 128, 2.0 is clamped
    // to 255, 0 stays 0 and 1 becomes 255.
    const float halves[4] = {0.5f, 2.0f, 0.0f, 1.0f};
    for (int32_t i = 0; i < width * height; ++i)
        for (int32_t c = 0; c < 4; ++c)
        {
            const uint16_t h = FloatToHalf(halves[c]);
            // A texel is four 2-byte halves, 8 bytes in all, so green of texel 1 is written at
            // byte 8 + 2 = 10. Copying the bytes avoids writing a uint16_t through a byte pointer.
            std::memcpy(emissive + size_t(i) * 8 + size_t(c) * 2, &h, 2);
        }
    uint8_t* albedo = Data(0)->GetAlbedoTextureDataIfMade();
    ASSERT_NE(albedo, nullptr);
    // The values wrap at 256 and neighbouring bytes differ, so swapped channels or shifted texels
    // would be noticed.
    for (int32_t i = 0; i < width * height * 4; ++i)
        albedo[i] = uint8_t(i * 7);

    for (int32_t kind : {int32_t(GITextureAlbedo), int32_t(GITextureEmissiveFP16)})
    {
        SCOPED_TRACE(kind);
        std::vector<ColorRGBA32> texels(size_t(width) * height);
        // The texels are read straight after the call, so the conversion has to be finished when
        // it returns. The size is a count of texels, not bytes.
        ASSERT_TRUE(m_Manager->CreateEnlightenRuntimeTextureJob(system, kind, texels.data(), texels.size()));
        EXPECT_FALSE(
            m_Manager->CreateEnlightenRuntimeTextureJob(system, kind, texels.data(), texels.size() - 1))
            << "too small a destination";
        for (int32_t i = 0; i < width * height; ++i)
        {
            // Albedo comes through byte for byte, while emission is converted from halves.
            const ColorRGBA32 expected =
                kind == GITextureAlbedo
                    ? ColorRGBA32(albedo[i * 4], albedo[i * 4 + 1], albedo[i * 4 + 2], albedo[i * 4 + 3])
                    : ColorRGBA32(128, 255, 0, 255);
            ASSERT_TRUE(texels[size_t(i)] == expected) << i;
        }
        // Taken while the albedo is ready but not yet sent, so the change checked below comes from
        // the sending in Update and not from setting the colour.
        const Hash128 before = m_Manager->MakeGITextureContentKey(system, kind);
        const int32_t id = m_Manager->GetGISystemTexture(system, kind);
        ASSERT_NE(id, 0);
        Texture2D* texture = dynamic_cast<Texture2D*>(ObjectFromInstanceID(id));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetDataWidth(), width);
        EXPECT_EQ(texture->GetDataHeight(), height);
        DeleteObjectInternal(texture);
        m_Manager->Update(); // sends the ready albedo
        EXPECT_NE(m_Manager->MakeGITextureContentKey(system, kind), before) << "the albedo was sent";
        // Makes the system ready again, so the next pass has something to send. It must leave the
        // texels written by hand above untouched, as the emission pass still expects them.
        ASSERT_TRUE(m_Manager->SetRendererEmissionColor(kRendererA, colour));
    }
    std::vector<ColorRGBA32> texels(size_t(width) * height);
    // The destination is large enough, so the refusal is due to the kind: irradiance is not among
    // the textures this call makes.
    EXPECT_FALSE(m_Manager->CreateEnlightenRuntimeTextureJob(system, GITextureIrradiance, texels.data(),
                                                             texels.size()));
    GetGraphicsCaps().formatCaps[halfFormat] = savedCaps;
}

TEST_F(GIMaterialUpdates, WithRealtimeGIOffTheUpdateDoesNothingAndSuspendedItOnlyNotesCompleteness)
{
    const float colour[4] = {1, 1, 1, 1};
    ASSERT_TRUE(m_Manager->SetRendererEmissionColor(kRendererA, colour));
    GetCurrentGISettings()->m_EnableRealtimeLightmaps = false;
    m_Manager->Update();
    // The count is of update steps, not of calls to Update, so it stays at zero although Update
    // was called.
    EXPECT_EQ(m_Manager->GetUpdateCount(), 0u);
    EXPECT_EQ(m_Manager->GetReadyMaterialSystems().size(), 1u) << "no albedo sent";
    EXPECT_FALSE(m_Manager->GetOutputsComplete()) << "not refreshed";

    GetCurrentGISettings()->m_EnableRealtimeLightmaps = true;
    m_Manager->SetSynchronousUpdate(true);
    m_Manager->Update();
    EXPECT_TRUE(m_Manager->GetReadyMaterialSystems().empty());
    EXPECT_GT(m_Manager->GetUpdateCount(), 0u);
    // Completeness is recorded at the start of Update, so it lags by a frame: the first update
    // still records the unfinished state, and the second sees what the first one solved.
    EXPECT_FALSE(m_Manager->GetOutputsComplete()) << "noted before this frame's steps";
    m_Manager->Update();
    EXPECT_TRUE(m_Manager->GetOutputsComplete());

    // Suspended: completeness is noted, nothing runs.
    m_Manager->GetUpdateManager()->FindSystem(m_Files[0].systemGuid)->MarkForUpdate(3);
    m_Manager->SuspendUpdates();
    const uint64_t steps = m_Manager->GetUpdateCount();
    m_Manager->Update();
    EXPECT_FALSE(m_Manager->GetOutputsComplete());
    EXPECT_EQ(m_Manager->GetUpdateCount(), steps);
}
