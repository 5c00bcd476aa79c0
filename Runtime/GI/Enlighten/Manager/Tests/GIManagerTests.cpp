// The realtime GI module and its manager: start-up and shutdown (the manager, the kit's allocator,
// IEnlighten, the clean-up, capabilities and player-loop registrations), the output format
// chosen from the device's capabilities, and the manager's own state and operations.

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

#include "GIKit/GIDataWriter.h"
#include "GIKit/GeoBase.h"
#include "PlatformDependent/iPhonePlayer/ProcessorCount.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Component/ReflectionProbeManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GI/Enlighten/DurezGPUTexture.h"
#include "Runtime/GI/Enlighten/GIKitHooks.h"
#include "Runtime/GI/Enlighten/Manager/AtlasedSystem.h"
#include "Runtime/GI/Enlighten/Manager/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/Manager/GISystemDebugCycler.h"
#include "Runtime/GI/Enlighten/Manager/HLRTManager.h"
#include "Runtime/GI/Enlighten/Manager/RealtimeGIModule.h"
#include "Runtime/GI/Enlighten/Manager/Tests/GIModuleRestart.h"
#include "Runtime/GI/Enlighten/Tests/GIDataTestSupport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/EnlightenSceneMapping.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace
{
// Counts matches by function pointer and only where the entry carries no user data, so the same
// function registered with user data is left out. Duplicates count separately, which is what lets
// the tests tell one registration from two.
size_t CountEntries(size_t arrayIndex, CallbackFunction function)
{
    const CallbackArray& array = GlobalCallbacksGet()[arrayIndex];
    size_t count = 0;
    for (size_t i = 0; i < array.Count(); ++i)
    {
        const CallbackArrayEntry entry = array.EntryAt(i);
        if (entry.function == function && !entry.hasUserData)
            ++count;
    }
    return count;
}

// The start-up tests expect exactly 1 here while the module is up, however often it was started.
size_t CleanupEntries()
{
    return CountEntries(kGlobalCallbackPlayerCleanup, &CleanupRealtimeGIModule);
}

// Unlike the clean-up entry, this count may exceed 1, because each start adds an entry. Tests
// therefore compare it with a baseline taken earlier instead of with a fixed number.
size_t FormatEntries()
{
    return gitests::GIFormatEntries();
}

// Compares only the allocate hook of the kit's current allocator with the one the engine installs.
// It turns false once the module's clean-up has run.
bool KitUsesGILabel()
{
    return GIKit::GetGeoAllocator().allocate == GetGIKitAllocator().allocate;
}

// The GI debug cycler, a runtime static of its own under the GI label, lives outside the module.
int64_t DebugCyclerAllocations()
{
    // The result is added to the expected live count under the GI label, so the allocation checks
    // hold whether or not an earlier test created the cycler.
    return GISystemDebugCyclerExists() ? 1 : 0;
}

// Each test starts and ends with the module as engine start-up leaves it: started once.
class GIManagerModule : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The output format and the capability word are globals that the tests overwrite, so both
        // are saved before the test body runs.
        m_SavedFormat = GIOutputTextureFormat;
        m_SavedRGB9e5Caps = GetGraphicsCaps().formatCaps[kGIRGB9e5GraphicsFormat];
    }
    void TearDown() override
    {
        // The restart comes before the restores, so the saved values are the last ones written,
        // whatever the test or the restart left in the globals.
        gitests::RestartRealtimeGIModule();
        GIOutputTextureFormat = m_SavedFormat;
        GetGraphicsCaps().formatCaps[kGIRGB9e5GraphicsFormat] = m_SavedRGB9e5Caps;
        EngineTest::TearDown();
    }

    int32_t m_SavedFormat = 0;
    uint32_t m_SavedRGB9e5Caps = 0;
};

TEST_F(GIManagerModule, EngineStartUpPublishesTheManager)
{
    // An ASSERT, because the manager is dereferenced further down and a missing one must end the
    // test here.
    ASSERT_TRUE(HasEnlightenRuntimeManager());
    // The cast to the interface matters: with several bases the interface pointer may differ in
    // address from the manager's own pointer.
    EXPECT_EQ(GetIEnlighten(), static_cast<IEnlighten*>(EnlightenRuntimeManagerInstance()));
    EXPECT_TRUE(KitUsesGILabel());
    EXPECT_EQ(PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_EnlightenRuntimeUpdate),
              &RealtimeGIPlayerLoopUpdate);
    EXPECT_EQ(CleanupEntries(), 1u);
    // At least one, not exactly one, since a repeated start leaves an additional capabilities
    // callback behind.
    EXPECT_GE(FormatEntries(), 1u);
    EXPECT_TRUE(IsRealtimeGIModuleAvailable());
    // Reflection probes ask the manager whether every output is up to date; with no system, yes.
    const ReflectionProbeGIReadyQuery ready = GetReflectionProbeGIReadyQuery();
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(ready(), EnlightenRuntimeManagerInstance()->AreOutputsComplete());
    EXPECT_TRUE(ready());
}

TEST_F(GIManagerModule, CleanupTakesEverythingDownAndStartUpBuildsItAgain)
{
    // Taken before the shutdown because the absolute count depends on how often the module was
    // started earlier. One clean-up must lower it by exactly one.
    const size_t formatEntries = FormatEntries();
    CleanupRealtimeGIModule();
    EXPECT_FALSE(HasEnlightenRuntimeManager());
    EXPECT_EQ(EnlightenRuntimeManagerInstance(), nullptr);
    EXPECT_EQ(GetIEnlighten(), nullptr);
    EXPECT_FALSE(KitUsesGILabel());
    EXPECT_EQ(FormatEntries(), formatEntries - 1);
    // Everything the module allocated under the GI label must be gone. Only the debug cycler, if
    // it exists, may remain.
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemGI), DebugCyclerAllocations());
    EXPECT_EQ(GetDefaultLightFalloffTable(), nullptr);
    EXPECT_EQ(GetReflectionProbeGIReadyQuery(), nullptr) << "no GI runtime holds the probes back";
    // The player-loop slot may stay filled: its callback answers nothing without a manager.
    RealtimeGIPlayerLoopUpdate();
    // A second shutdown finds nothing to free; it unregisters one more capabilities callback.
    CleanupRealtimeGIModule();
    EXPECT_EQ(GetIEnlighten(), nullptr);
    // Measured again instead of computed as formatEntries - 2, because the second shutdown may
    // have found no callback left to remove. From 2 entries the count goes 2, 1, 0; from 1 it goes
    // 1, 0, 0. The next start adds one in both cases.
    const size_t afterShutdowns = FormatEntries();

    InitializeRealtimeGIModule();
    ASSERT_TRUE(HasEnlightenRuntimeManager());
    EXPECT_EQ(GetIEnlighten(), static_cast<IEnlighten*>(EnlightenRuntimeManagerInstance()));
    EXPECT_TRUE(KitUsesGILabel());
    EXPECT_EQ(CleanupEntries(), 1u);
    EXPECT_EQ(FormatEntries(), afterShutdowns + 1);
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemGI), 3 + DebugCyclerAllocations())
        << "the kit's allocator, the manager and the lights' falloff samples";
    EXPECT_EQ(GetDefaultLightFalloffTable(), EnlightenRuntimeManagerInstance()->GetLightFalloffTable())
        << "lights share the manager's falloff table";
    // A round trip through the kit's own macros shows that the reinstalled hooks really serve
    // memory, which the pointer comparison above can't show. The block is freed with the same
    // allocator that made it, before any further shutdown.
    void* block = GEO_ALLOCATE(64, 16, "GI module test");
    EXPECT_NE(block, nullptr);
    GEO_FREE(block, "GI module test");
}

TEST_F(GIManagerModule, StartingTwiceKeepsTheManagerAndRegistersTheCleanupOnce)
{
    // The pointer is kept so that the second start can be shown to reuse the object and not just
    // to leave some manager in place.
    EnlightenRuntimeManager* manager = EnlightenRuntimeManagerInstance();
    ASSERT_NE(manager, nullptr);
    const size_t formatEntries = FormatEntries();
    InitializeRealtimeGIModule();
    EXPECT_EQ(EnlightenRuntimeManagerInstance(), manager);
    EXPECT_EQ(CleanupEntries(), 1u);
    // The two registrations behave differently on a repeated start: the clean-up is kept single,
    // while the capabilities callback is added again.
    EXPECT_EQ(FormatEntries(), formatEntries + 1);
}

TEST_F(GIManagerModule, TheDeviceCapabilitiesChooseTheOutputFormat)
{
    struct Case
    {
        // Whether the device can sample the RGB9e5 graphics format; the two fields below are the
        // outcome expected from that.
        bool samplesFormat73;
        int32_t format;
        bool rgb9e5;
    };
    const Case cases[] = {{false, kGIOutputFormatRGBM, false}, {true, kGIOutputFormatRGB9e5, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.samplesFormat73);
        uint32_t& caps = GetGraphicsCaps().formatCaps[kGIRGB9e5GraphicsFormat];
        // Only the sampling bit is set or cleared. The word's other usage bits stay as the device
        // reported them.
        caps = c.samplesFormat73 ? (caps | kFormatUsageSample) : (caps & ~kFormatUsageSample);
        // Another format's sampling says nothing about format 73.
        GetGraphicsCaps().formatCaps[kGIRGB9e5GraphicsFormat - 1] |= kFormatUsageSample;
        // Starts from the opposite of the expected format, so a callback that does nothing fails
        // in both cases.
        GIOutputTextureFormat = c.samplesFormat73 ? kGIOutputFormatRGBM : kGIOutputFormatRGB9e5;
        // Runs each callback registered for this event, as device initialisation would. The GI
        // callback may be registered more than once, so it has to give the same answer when
        // repeated.
        GlobalCallbacksGet()[kGlobalCallbackGraphicsCapsInitialized].InvokeAll();
        EXPECT_EQ(GIOutputTextureFormat, c.format);
        EXPECT_EQ(IsGIOutputRGB9e5(), c.rgb9e5);
        // The render loops decode the realtime lightmaps by the format chosen.
        EXPECT_EQ(GetRealtimeLightmapFormat(), c.format);
        // The x component is 1 for RGB9e5, and 5 for RGBM.
        EXPECT_EQ(GetRealtimeLightmapDecodeValues(c.format).x, c.rgb9e5 ? 1.0f : 5.0f);
    }
    CleanupRealtimeGIModule();
    EXPECT_EQ(GetRealtimeLightmapFormat(), -1) << "no GI runtime, no realtime format";
    // Brings the module back before the fixture's own restart runs in TearDown.
    InitializeRealtimeGIModule();
}

// Works on a local manager without the engine fixture, so these are the constructor's own defaults
// and not what module start-up or a scene load made of them.
TEST(GIManager, StartsWithItsDocumentedState)
{
    // The argument replaces the platform's processor count, which makes the expected value
    // independent of the machine running the test.
    EnlightenRuntimeManager manager(6);
    EXPECT_EQ(manager.GetProcessorCount(), 6);
    EXPECT_FALSE(manager.GetSynchronousUpdate());
    EXPECT_FALSE(manager.IsSuspended());
    EXPECT_TRUE(manager.AreOutputsComplete()) << "no system is registered";
    EXPECT_TRUE(manager.GetApplyOutputs());
    EXPECT_EQ(manager.GetEnvironmentResolution(), kGIDefaultEnvironmentResolution);
    EXPECT_EQ(manager.GetWorkerThreadCount(), 1);
    EXPECT_EQ(manager.GetOutputFormat(), kGIOutputFormatRGB9e5);
    EXPECT_EQ(manager.GetLightmapsMode(), 0);
    EXPECT_EQ(manager.GetUpdateCount(), 0u);
    // A value-initialised hash stands for the state in which no environment has been sent.
    EXPECT_EQ(manager.GetSentEnvironmentHash(), Hash128{});
    const GIKit::GeoGuid environment{0, 0, 8, 0};
    EXPECT_EQ(manager.GetEnvironmentId(), environment);
    EXPECT_EQ(manager.GetDataStore().GetLoadedSystems().Size(), 0u);

    // Without an argument the platform is asked. A count of zero or less becomes 1, so the
    // manager's processor count is at least one.
    EnlightenRuntimeManager platform;
    EXPECT_EQ(platform.GetProcessorCount(), GetProcessorCount() > 0 ? GetProcessorCount() : 1);
}

TEST(GIManager, SwitchesAndTheEnvironmentHash)
{
    EnlightenRuntimeManager manager(2);
    manager.SetSynchronousUpdate(true);
    EXPECT_TRUE(manager.GetSynchronousUpdate());
    manager.SetSynchronousUpdate(false);
    EXPECT_FALSE(manager.GetSynchronousUpdate());

    // Invalidating fills all the hash words with ones, a different state from the zero hash that a
    // new or cleared manager has.
    manager.InvalidateEnvironment();
    for (uint32_t word : manager.GetSentEnvironmentHash().u32)
        EXPECT_EQ(word, 0xFFFFFFFFu);

    // The two material queues are filled by hand through their accessors. No load has happened, so
    // this manager has no kit manager, and ClearAllGI has to empty the queues and reset the hash
    // without one.
    manager.GetPendingMaterialSystems().push_back(GIKit::GeoGuid{1, 2, 3, 4});
    manager.GetReadyMaterialSystems().push_back(GIKit::GeoGuid{5, 6, 7, 8});
    manager.ClearAllGI();
    EXPECT_EQ(manager.GetSentEnvironmentHash(), Hash128{});
    EXPECT_TRUE(manager.GetPendingMaterialSystems().empty());
    EXPECT_TRUE(manager.GetReadyMaterialSystems().empty());

    manager.SuspendUpdates();
    EXPECT_TRUE(manager.IsSuspended());
}

// The rule: drop the scene extension from the last path component and put a "GI" folder in front
// of that component.
TEST(GIManager, TheGIFolderSitsBesideTheScene)
{
    struct Case
    {
        const char* scene;
        const char* folder;
    };
    // The cases cover a scene without a directory, one without an extension, dots that must
    // survive, and an empty path. In "Assets/My.Levels/Forest.v2.durez" only the final ".durez"
    // goes; the dots in the directory and in "Forest.v2" stay. An empty path yields "GI" with no
    // trailing slash.
    const Case cases[] = {
        {"Assets/Levels/Forest.durez", "Assets/Levels/GI/Forest"},
        {"Forest.durez", "GI/Forest"},
        {"Assets/Levels/Forest", "Assets/Levels/GI/Forest"},
        {"Assets/My.Levels/Forest.v2.durez", "Assets/My.Levels/GI/Forest.v2"},
        {"", "GI"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scene);
        EXPECT_STREQ(EnlightenRuntimeManager::GetGIFolderForScene(core::string(c.scene)).c_str(), c.folder);
    }
}

// Adds nothing to the engine environment; the type exists to give its tests a suite name of their
// own.
class GIManagerScenes : public enginetests::EngineTest
{
};

// The module is shut down around each test so that the data fixture sees "GI" empty.
class GIManagerLoading : public GIDataFixture
{
protected:
    void SetUp() override
    {
        // Must run before the base set-up, which expects no live allocation from the module under
        // the GI label.
        CleanupRealtimeGIModule();
        GIDataFixture::SetUp();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the data fixture finishes while the module is still down, and only
        // then does the module allocate again.
        GIDataFixture::TearDown();
        gitests::RestartRealtimeGIModule();
    }
    // Stores a system and a probe set under the same hash. The seed is the hash's first word, so
    // hashes that differ there give the generator different seeds.
    void WriteSample(const Hash128& hash)
    {
        GIKit::SampleSystemOptions options;
        options.seed = hash.u32[0];
        const GIKit::SampleSystemFiles files = GIKit::MakeSampleSystem(options);
        WriteSystem(hash, files);
        WriteProbeSet(hash, files);
    }
    static Hash128SortedSet SetOf(std::initializer_list<Hash128> hashes)
    {
        Hash128SortedSet set;
        for (const Hash128& hash : hashes)
            set.Insert(hash);
        return set;
    }
};

// The largest int32_t, used where a load should finish in one call. The loaders return a positive
// number when they got through the list and -1 when the budget ran out first.
constexpr int32_t kNoBudgetLimit = 2147483647;

TEST_F(GIManagerLoading, LoadsEveryListedSystemOnce)
{
    const Hash128 first = MakeTestHash(1);
    const Hash128 second = MakeTestHash(2);
    WriteSample(first);
    WriteSample(second);
    {
        EnlightenRuntimeManager manager(1);
        // The list is out of order and names one system twice; both systems must still be loaded
        // by the single call below.
        Hash128SortedSet systems = SetOf({second, first, second});
        EXPECT_GT(manager.LoadSystemFiles(m_Folder, systems, kNoBudgetLimit), 0);
        EXPECT_NE(manager.GetDataStore().FindSystemData(first), nullptr);
        EXPECT_NE(manager.GetDataStore().FindSystemData(second), nullptr);
        Hash128SortedSet probeSets = SetOf({first});
        EXPECT_GT(manager.LoadProbeSetFiles(m_Folder, probeSets, kNoBudgetLimit), 0);
        EXPECT_NE(manager.GetDataStore().FindProbeSetData(first), nullptr);

        // Loaded records are not read again: broken files on disk go unnoticed.
        Write(first, "rsc", {1, 2, 3});
        Write(first, "rpc", {1, 2, 3});
        // Cleared here so that the check below sees only what the second pass logs.
        m_Log.Clear();
        EXPECT_GT(manager.LoadSystemFiles(m_Folder, systems, kNoBudgetLimit), 0);
        EXPECT_GT(manager.LoadProbeSetFiles(m_Folder, probeSets, kNoBudgetLimit), 0);
        EXPECT_EQ(m_Log.Count(""), 0u);
        EXPECT_NE(manager.GetDataStore().FindSystemData(first), nullptr);
    }
}

TEST_F(GIManagerLoading, ABudgetOfZeroLoadsOneSystemPerCall)
{
    const Hash128 hashes[] = {MakeTestHash(3), MakeTestHash(4), MakeTestHash(5)};
    for (const Hash128& hash : hashes)
        WriteSample(hash);
    EnlightenRuntimeManager manager(1);
    Hash128SortedSet systems = SetOf({hashes[0], hashes[1], hashes[2]});
    for (size_t call = 1; call <= 3; ++call)
    {
        SCOPED_TRACE(call);
        // Even the third call returns -1, although it loads the last system: with a zero budget
        // the call that does work also reports the budget as spent. A caller must therefore call
        // once more to learn that the list is finished.
        EXPECT_EQ(manager.LoadSystemFiles(m_Folder, systems, 0), -1);
        size_t loaded = 0;
        for (const Hash128& hash : hashes)
            loaded += manager.GetDataStore().FindSystemData(hash) != nullptr ? 1 : 0;
        // Progress is exactly one system per call, so 1, 2 and then 3 are loaded. A zero budget
        // still moves forward and can't stall a caller that loops.
        EXPECT_EQ(loaded, call);
    }
    // Nothing is left to load, so this call succeeds at once and reports completion.
    EXPECT_GT(manager.LoadSystemFiles(m_Folder, systems, kNoBudgetLimit), 0);
    Hash128SortedSet probeSets = SetOf({hashes[0], hashes[1]});
    EXPECT_EQ(manager.LoadProbeSetFiles(m_Folder, probeSets, 0), -1);
    // Probe sets follow the same rule of one item per call. The check relies on the first hash
    // coming before the second in the sorted set.
    EXPECT_NE(manager.GetDataStore().FindProbeSetData(hashes[0]), nullptr);
    EXPECT_EQ(manager.GetDataStore().FindProbeSetData(hashes[1]), nullptr);
}

TEST_F(GIManagerLoading, ASystemWithAMissingFileIsReportedAndSkipped)
{
    const Hash128 broken = MakeTestHash(6);
    const Hash128 whole = MakeTestHash(7);
    GIKit::SampleSystemOptions options;
    const GIKit::SampleSystemFiles files = GIKit::MakeSampleSystem(options);
    // All of the system's files are written except "rgb", the texture file.
    Write(broken, "iws", files.iws);
    Write(broken, "vis", files.vis);
    Write(broken, "caw", files.caw);
    Write(broken, "rsc", files.rsc);
    Write(broken, "ecm", files.ecm);
    WriteSample(whole);

    EnlightenRuntimeManager manager(1);
    Hash128SortedSet systems = SetOf({broken, whole});
    // The result is still positive: a system that fails to load doesn't end the pass or turn the
    // return value into a failure.
    EXPECT_GT(manager.LoadSystemFiles(m_Folder, systems, kNoBudgetLimit), 0);
    const std::string message =
        std::string("Failed loading Enlighten system data for hash: 0x") + Hash128ToString(broken).c_str();
    // One message for the whole system, naming its hash in hexadecimal after "0x".
    EXPECT_EQ(m_Log.Count(message.c_str()), 1u);
    // The core went with its failed texture; the material data read after it stays, so the
    // system is not read again and its addition reports the missing core.
    const RadiosityData* brokenData = manager.GetDataStore().FindSystemData(broken);
    // A record can exist without a core, so code that finds a record must check systemCore before
    // using it.
    ASSERT_NE(brokenData, nullptr);
    EXPECT_EQ(brokenData->systemCore, nullptr);
    const RadiosityData* wholeData = manager.GetDataStore().FindSystemData(whole);
    ASSERT_NE(wholeData, nullptr);
    EXPECT_NE(wholeData->systemCore, nullptr);
    // The second pass must stay silent. The surviving record marks the system as already handled,
    // so the failure isn't reported again on each later load.
    m_Log.Clear();
    EXPECT_GT(manager.LoadSystemFiles(m_Folder, systems, kNoBudgetLimit), 0);
    EXPECT_EQ(m_Log.Count("Failed loading Enlighten system data"), 0u);
}

TEST_F(GIManagerScenes, AnUnknownSceneHasNoPath)
{
    // A scene id that matches no scene gives an empty string, which callers can test for.
    EXPECT_STREQ(EnlightenRuntimeManager::GetSceneGIPath(-12345).c_str(), "");
}
// Scene loads over the current lightmap settings' scene mapping, with the GI files in memory.
class GIManagerSceneLoads : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Remembered because UseSettings replaces the current lightmap settings for the whole
        // process.
        m_Previous = GetLightmapSettings();
        // Must precede the writes below, whose paths are served by this in-memory handler.
        ASSERT_TRUE(GetFileSystem().MountHandler(&m_Memory));
        for (const Hash128& hash : {kFirst, kSecond, kProbes})
        {
            GIKit::SampleSystemOptions options;
            options.seed = hash.u32[0];
            const GIKit::SampleSystemFiles files = GIKit::MakeSampleSystem(options);
            // The pairs point into the local files object, which outlives the loop that writes
            // them. Both system and probe set files are stored under each hash, so any of the
            // three hashes can serve as either.
            const std::pair<const char*, const GIKit::ByteVector*> kinds[] = {
                {"iws", &files.iws}, {"vis", &files.vis}, {"caw", &files.caw}, {"rsc", &files.rsc},
                {"rgb", &files.rgb}, {"ecm", &files.ecm}, {"rpc", &files.rpc}, {"pos", &files.pos}};
            for (const auto& [kind, bytes] : kinds)
                ASSERT_TRUE(WriteMemoryFile(GIFilePath(kGITestFolder, hash, kind), *bytes));
        }
    }
    void TearDown() override
    {
        SetManagerInContext(kManagerLightmapSettings, m_Previous);
        // The file system was given the address of a fixture member, so the handler has to be
        // unmounted before the fixture is destroyed.
        GetFileSystem().UnmountHandler(&m_Memory);
        EngineTest::TearDown();
    }
    // Current settings whose mapping holds each scene's systems (in scene order) and the probe set.
    LightmapSettings* UseSettings(std::initializer_list<std::pair<int32_t, Hash128>> systems)
    {
        LightmapSettings* settings = NewManagerObject<LightmapSettings>();
        EnlightenSceneMapping& mapping = *GetEnlightenSceneMapping(*settings);
        // Each pair is appended as a separate one-system mapping. Naming the same scene twice
        // therefore gives that scene two systems.
        for (const auto& [scene, hash] : systems)
        {
            EnlightenSceneMapping part;
            EnlightenSystemInformation system;
            system.radiositySystemHash = hash;
            part.m_Systems.push_back(system);
            mapping.AppendSceneMapping(scene, part);
        }
        // The probe set goes into the mapping as a whole and isn't tied to one of the scenes.
        mapping.m_Probesets.push_back(kProbes);
        // Installed only after the mapping is complete. A later call replaces these settings,
        // which is how the tests change the set of wanted systems between loads.
        SetManagerInContext(kManagerLightmapSettings, settings);
        return settings;
    }
    // Asks for both the record and the entry in the loaded set, so a test notices if the two fall
    // out of step.
    static bool Loaded(EnlightenRuntimeManager& manager, const Hash128& hash)
    {
        return manager.GetDataStore().FindSystemData(hash) != nullptr &&
               manager.GetDataStore().GetLoadedSystems().Contains(hash);
    }

    const Hash128 kFirst = MakeTestHash(11);
    const Hash128 kSecond = MakeTestHash(12);
    const Hash128 kProbes = MakeTestHash(13);
    LogCapture m_Log;

private:
    MemoryFileSystem m_Memory{"gitest:/"};
    LightmapSettings* m_Previous = nullptr;
};

// An id that none of the mappings built here contains.
constexpr int32_t kUnknownScene = -777;

TEST_F(GIManagerSceneLoads, AdditiveLoadsTakeTheirSceneAndReplacingLoadsDropTheRest)
{
    UseSettings({{1, kFirst}, {2, kSecond}});
    EnlightenRuntimeManager manager(1);
    IEnlighten& gi = manager;
    // The second argument makes the load additive: only scene 2's systems are taken from the
    // mapping, and the probe set comes along although it belongs to no scene.
    gi.LoadGIData(2, true, kGITestFolder);
    EXPECT_FALSE(Loaded(manager, kFirst));
    EXPECT_TRUE(Loaded(manager, kSecond));
    EXPECT_NE(manager.GetDataStore().FindProbeSetData(kProbes), nullptr);
    gi.LoadGIData(1, true, kGITestFolder);
    EXPECT_TRUE(Loaded(manager, kFirst));
    EXPECT_TRUE(Loaded(manager, kSecond)) << "additive loads never remove";

    UseSettings({{2, kSecond}});
    // A replacing load is measured against the current mapping. The first system is no longer in
    // it, so its data is dropped, while the second stays.
    gi.LoadGIData(2, false, kGITestFolder);
    EXPECT_EQ(manager.GetDataStore().FindSystemData(kFirst), nullptr);
    EXPECT_TRUE(Loaded(manager, kSecond));
    EXPECT_EQ(m_Log.Count("Failed loading Enlighten system data"), 0u);
}

TEST_F(GIManagerSceneLoads, LoadedSystemsJoinTheKitAndLeaveItWithTheirScene)
{
    UseSettings({{1, kFirst}, {2, kSecond}});
    EnlightenRuntimeManager manager(2);
    // The kit manager doesn't exist after construction; the first load creates it.
    EXPECT_EQ(manager.GetUpdateManager(), nullptr);
    manager.Update(); // no kit manager yet: nothing happens
    EXPECT_EQ(manager.GetUpdateCount(), 0u);
    IEnlighten& gi = manager;
    // Names scene 1 but isn't additive, so the systems of both scenes in the mapping are loaded.
    gi.LoadGIData(1, false, kGITestFolder);
    ASSERT_NE(manager.GetUpdateManager(), nullptr);
    EXPECT_EQ(manager.GetKitSystemCount(), 2u);
    EXPECT_TRUE(manager.IsSystemInKit(kFirst));
    EXPECT_TRUE(manager.IsSystemInKit(kSecond));
    // The manager keeps its own record of which systems it handed over, and the kit has a count of
    // its own. The two must agree after each add and remove.
    EXPECT_EQ(manager.GetUpdateManager()->GetSystemCount(), 2u);
    for (uint32_t i = 0; i < 2; ++i)
    {
        const RadiosityData* rad = manager.GetDataStore().FindSystemData(i == 0 ? kFirst : kSecond);
        ASSERT_NE(rad, nullptr);
        // The kit knows systems by the id in the core's metadata and not by the hash that names
        // the files, so the lookup goes hash, record, core, id.
        GIKit::CpuSystem* system =
            manager.GetUpdateManager()->FindSystem(rad->systemCore->m_MetaData.m_SystemId);
        ASSERT_NE(system, nullptr);
        AtlasedSystem* atlased = dynamic_cast<AtlasedSystem*>(system);
        ASSERT_NE(atlased, nullptr) << "the engine's factory makes every system";
        EXPECT_EQ(atlased->atlasRecord, nullptr) << "the mapping places the system in no atlas";
        ASSERT_NE(atlased->outputTextures[0], nullptr);
        EXPECT_EQ(atlased->outputTextures[0]->GetUpdater()->GetTexelData(), nullptr) << "nowhere to write";
    }
    // Each system that joins the kit also queues its material work, here one entry for each of the
    // two.
    EXPECT_EQ(manager.GetPendingMaterialSystems().size(), 2u);

    EXPECT_FALSE(manager.AreOutputsComplete()) << "new systems still have steps to write";
    manager.Update();
    EXPECT_EQ(manager.GetUpdateCount(), 1u);
    manager.SetSynchronousUpdate(true);
    manager.Update();
    // More than one, because a synchronous call repeats its steps and each is counted; the plain
    // update before it counted as one.
    EXPECT_GT(manager.GetUpdateCount(), 1u);
    EXPECT_TRUE(manager.AreOutputsComplete()) << "a synchronous update steps until nothing is pending";

    manager.SuspendUpdates();
    const uint64_t before = manager.GetUpdateCount();
    manager.Update();
    EXPECT_EQ(manager.GetUpdateCount(), before) << "suspended";

    // The mapping now wants only the second system, so the load must take the first out of both
    // the kit and the data store.
    UseSettings({{2, kSecond}});
    gi.LoadGIData(2, false, kGITestFolder);
    EXPECT_FALSE(manager.IsSystemInKit(kFirst));
    EXPECT_TRUE(manager.IsSystemInKit(kSecond));
    EXPECT_EQ(manager.GetUpdateManager()->GetSystemCount(), 1u);
    EXPECT_EQ(manager.GetDataStore().FindSystemData(kFirst), nullptr);

    manager.CreateUpdateManager();
    EXPECT_TRUE(manager.IsSystemInKit(kSecond)) << "a new kit manager takes every loaded system again";
    // Clears the systems but keeps the kit manager itself, which is why it can still be
    // dereferenced below.
    manager.ClearAllGI();
    EXPECT_EQ(manager.GetKitSystemCount(), 0u);
    EXPECT_EQ(manager.GetUpdateManager()->GetSystemCount(), 0u);
    EXPECT_EQ(m_Log.Count("Error adding Enlighten system"), 0u);
}

// A kit manager whose worker says it holds as many updates as it takes.
class BusyKitManager final : public HLRTManager
{
public:
    explicit BusyKitManager(const GIKit::UpdateManagerProperties& properties) : HLRTManager(properties) {}
    // Replaces the real count with a number the test sets, so "busy" doesn't depend on how fast a
    // worker thread runs.
    int32_t GetBusyCount() const override { return busy; }
    int32_t busy = 0;
};

TEST_F(GIManagerSceneLoads, ABusyKitGetsNoUpdateUnlessTheUpdateIsSynchronous)
{
    // The maker is static state shared by all managers. Resetting it in a destructor covers the
    // early return of a failed ASSERT too. The scope is created before the manager, so it is
    // destroyed after it and the maker stays installed for the manager's whole life.
    struct MakerScope
    {
        MakerScope()
        {
            // The manager supplies the memory and the maker only constructs in it. The size passed
            // along must be that of the type constructed, or the derived object would overrun its
            // block.
            EnlightenRuntimeManager::SetUpdateManagerMaker(
                [](void* memory, const GIKit::UpdateManagerProperties& properties) -> HLRTManager*
                { return new (memory) BusyKitManager(properties); },
                sizeof(BusyKitManager));
        }
        ~MakerScope() { EnlightenRuntimeManager::SetUpdateManagerMaker(nullptr, 0); }
    } maker;
    UseSettings({{1, kFirst}, {2, kSecond}});
    EnlightenRuntimeManager manager(2);
    IEnlighten& gi = manager;
    gi.LoadGIData(1, false, kGITestFolder);
    auto* kit = dynamic_cast<BusyKitManager*>(manager.GetUpdateManager());
    // The cast succeeds only if the installed maker was used, so this also checks the hook itself.
    ASSERT_NE(kit, nullptr);
    manager.Update();
    EXPECT_EQ(manager.GetUpdateCount(), 1u);
    // The test writes through this pointer later; a recreated kit manager would leave it dangling.
    ASSERT_EQ(manager.GetUpdateManager(), kit) << "the same kit manager for the whole test";
    kit->busy = 1;
    manager.Update();
    EXPECT_EQ(manager.GetUpdateCount(), 1u) << "a busy kit is given no further update";
    // The busy count stays at 1 during this call, so the update has to go ahead without the count
    // dropping to zero.
    manager.SetSynchronousUpdate(true);
    manager.Update();
    EXPECT_GT(manager.GetUpdateCount(), 1u) << "a synchronous update waits for the kit anyway";
    manager.SetSynchronousUpdate(false);
    kit->busy = 0;
    // Taken afresh because the synchronous call may have counted any number of steps.
    const uint64_t before = manager.GetUpdateCount();
    manager.Update();
    EXPECT_EQ(manager.GetUpdateCount(), before + 1) << "caught up: updated again";
}

TEST_F(GIManagerSceneLoads, ACorruptCoreIsReportedAndTheOtherSystemsStillJoin)
{
    // A core whose gather list names a system its input workspace does not list: the data store
    // reads it (the lists are in bounds) but the kit refuses it.
    GIKit::SampleSystemOptions options;
    // The same seed as the files from SetUp, so the replacement core carries the id that the
    // stored input workspace uses.
    options.seed = kFirst.u32[0];
    GIKit::SampleSystemFiles files = GIKit::MakeSampleSystem(options);
    GIKit::RadSystemMetaData meta;
    meta.m_SystemId = files.systemGuid;
    meta.m_OutputWidth = options.outputWidth;
    meta.m_OutputHeight = options.outputHeight;
    // This metadata word carries the cluster count and has to match the clusters built below.
    meta.m_KitWords[2] = options.clusterCount;
    // One list per cluster, left empty, and one per output texel. The product is computed in
    // size_t to avoid overflow in int32_t.
    std::vector<GIKit::WriterGatherList> clusters(options.clusterCount),
        texels(size_t(options.outputWidth) * size_t(options.outputHeight));
    // Every texel gets the one bad entry, so the fault doesn't depend on which texel is looked at.
    for (GIKit::WriterGatherList& list : texels)
        list.entries.push_back(GIKit::GatherEntry{7, 0, 1.0f, {0, 1, 0}});
    // Only the first block has contents; the other three are present but empty.
    const GIKit::ByteVector rsc = GIKit::WriteRadSystemCoreFile(
        meta,
        {GIKit::WriterBlock{GIKit::kBlockRadiosityPrecomp, 5,
                            GIKit::BuildRadiosityPrecomp(uint32_t(options.outputWidth),
                                                         uint32_t(options.outputHeight), clusters, texels)},
         GIKit::WriterBlock{0, 5, {}}, GIKit::WriterBlock{0, 5, {}}, GIKit::WriterBlock{0, 5, {}}});
    // Overwrites just the core file that SetUp wrote. It has to happen before the load, since a
    // loaded record isn't read again.
    ASSERT_TRUE(WriteMemoryFile(GIFilePath(kGITestFolder, kFirst, "rsc"), rsc));

    UseSettings({{1, kFirst}, {1, kSecond}});
    EnlightenRuntimeManager manager(1);
    static_cast<IEnlighten&>(manager).LoadGIData(1, false, kGITestFolder);
    // The record stays in the store even though the kit refused the system, so being loaded
    // doesn't imply being in the kit.
    EXPECT_NE(manager.GetDataStore().FindSystemData(kFirst), nullptr);
    EXPECT_EQ(m_Log.Count("Failed to allocate system."), 1u);
    EXPECT_FALSE(manager.IsSystemInKit(kFirst));
    // One refusal must not end the loop that adds the remaining systems.
    EXPECT_TRUE(manager.IsSystemInKit(kSecond));
    EXPECT_EQ(manager.GetUpdateManager()->GetSystemCount(), 1u);
}

TEST(GIAtlases, SystemsShareARecordAndGiveBackTheirUsers)
{
    AtlasRecord* record = CreateAtlasRecord();
    ASSERT_NE(record, nullptr);
    // The creator counts as the first user, so only further attachments add to the count.
    EXPECT_EQ(record->users.load(), 1);
    EXPECT_EQ(record->holds.load(), 0);
    for (int32_t slot = 0; slot < kGIAtlasSlotCount; ++slot)
    {
        EXPECT_EQ(record->textures[slot], 0);
        EXPECT_EQ(record->pendingApply[slot].load(), 0);
        EXPECT_EQ(record->updated[slot].load(), 0);
    }
    {
        // Two systems, two slots each: the first attachment made the record (1), three more.
        HLRTManager kit(nullptr);
        // Two systems with two slots each make four users. One is counted already, so three are
        // added: 1 + 3 = 4. The test does by hand what attaching would do.
        record->users.fetch_add(3);
        AtlasedSystem first, second;
        first.atlasRecord = record;
        second.atlasRecord = record;
        // A commit flags the two solver slots as updated and waiting to be applied. It takes no
        // further users, so the count stays at 4.
        first.OnOutputCommitted();
        EXPECT_EQ(record->pendingApply[0].load(), 1);
        EXPECT_EQ(record->pendingApply[1].load(), 1);
        EXPECT_EQ(record->updated[1].load(), 1);
        EXPECT_EQ(record->pendingApply[2].load(), 0) << "the RGBX slot is not the solver's";
        EXPECT_EQ(record->users.load(), 4);
    }
    // Each system's destructor gave back two users, 4 - 2 * 2 = 0. The record itself is still
    // readable, so reaching zero doesn't free it; that is left to the explicit call below.
    EXPECT_EQ(record->users.load(), 0);
    FreeAtlasRecord(record);
}

TEST_F(GIManagerSceneLoads, TheLoadModeChoosesBetweenAddingAndReplacing)
{
    struct Case
    {
        int32_t mode;
        bool keepsUnwanted;
    };
    // Bit 0 of the mode decides: the odd modes 1 and 5 add and keep what the mapping no longer
    // wants, while 0, 2 and 4 replace.
    const Case cases[] = {{0, false}, {1, true}, {2, false}, {4, false}, {5, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // Each case starts from new settings and a new manager holding both systems, so one mode's
        // result can't leak into the next.
        UseSettings({{1, kFirst}, {2, kSecond}});
        EnlightenRuntimeManager manager(1);
        manager.LoadGIData(1, false, kGITestFolder);
        ASSERT_TRUE(Loaded(manager, kFirst));
        ASSERT_TRUE(Loaded(manager, kSecond));
        // The scene is unknown, so its folder holds nothing; only what is loaded already is kept.
        UseSettings({{2, kSecond}});
        m_Log.Clear();
        manager.LoadSceneGI(kUnknownScene, c.mode);
        EXPECT_EQ(manager.GetDataStore().FindSystemData(kFirst) != nullptr, c.keepsUnwanted);
        EXPECT_TRUE(Loaded(manager, kSecond));
        // The second system is wanted but has no files in the unknown scene's folder. A quiet log
        // shows that it was kept and not read again.
        EXPECT_EQ(m_Log.Count("Failed loading Enlighten system data"), 0u);
    }
}

TEST_F(GIManagerSceneLoads, IntegrationResumesTheUpdatesOnceItsBudgetSuffices)
{
    LightmapSettings* settings = UseSettings({{1, kFirst}});
    EnlightenRuntimeManager manager(1);
    IEnlighten& gi = manager;
    gi.SuspendUpdates();
    EXPECT_TRUE(manager.IsSuspended());
    // An unknown scene's folder is "GI", where nothing is stored.
    EXPECT_FALSE(gi.IntegrateSceneGI(0, kUnknownScene, *settings, 0));
    EXPECT_TRUE(manager.IsSuspended());
    // With enough budget the integration finishes, and finishing is what lifts the suspension; the
    // test makes no separate call to resume.
    EXPECT_TRUE(gi.IntegrateSceneGI(kGINoLoadBudget, kUnknownScene, *settings, 0));
    EXPECT_FALSE(manager.IsSuspended());
}
class GIManagerWorkers : public enginetests::EngineTest
{
};

TEST_F(GIManagerWorkers, TheActiveTiersCPUUsageSharesOutTheProcessors)
{
    // Without graphics settings nothing is shared out.
    SetManagerInContext(kManagerGraphicsSettings, nullptr);
    // Eight processors still give one worker, the fallback when there are no settings to read a
    // share from.
    EXPECT_EQ(EnlightenRuntimeManager::CalculateWorkerThreadCount(8), 1);
    auto* settings = NewManagerObject<GraphicsSettings>();
    ASSERT_NE(settings, nullptr);
    SetManagerInContext(kManagerGraphicsSettings, settings);
    GraphicsCaps& caps = GetGraphicsCaps();
    const int savedTier = caps.activeTier;
    struct Case
    {
        // Zero-based: 0 selects m_TierSettings_Tier1 and 2 selects m_TierSettings_Tier3.
        int tier;
        int32_t processors;
        int32_t usage;
        int32_t threads;
    };
    // The expected count is processors * usage / 100, rounded down and held between 1 and the
    // processor count. So 7 at 50 gives 3.5 and then 3, 8 at 150 gives 12 and is cut to 8, and 6
    // at -20 is raised to 1.
    const Case cases[] = {
        {2, 4, 50, 2},  {2, 8, 100, 8}, {2, 4, 25, 1},   {2, 8, 150, 8}, {2, 6, -20, 1},
        {2, 1, 100, 1}, {2, 7, 50, 3},  {0, 16, 75, 12}, {1, 3, 100, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.processors << " @ " << c.usage << " tier " << c.tier);
        // All tiers are zeroed before one is set, so reading the wrong tier yields 1 worker and
        // fails each case that expects more.
        settings->m_TierSettings_Tier1.realtimeGICPUUsage = 0;
        settings->m_TierSettings_Tier2.realtimeGICPUUsage = 0;
        settings->m_TierSettings_Tier3.realtimeGICPUUsage = 0;
        TierGraphicsSettings* tiers[] = {&settings->m_TierSettings_Tier1, &settings->m_TierSettings_Tier2,
                                         &settings->m_TierSettings_Tier3};
        tiers[c.tier]->realtimeGICPUUsage = c.usage;
        caps.activeTier = c.tier;
        EXPECT_EQ(EnlightenRuntimeManager::CalculateWorkerThreadCount(c.processors), c.threads);
    }
    // The capabilities are global, so the tier found at the start is put back for later tests.
    caps.activeTier = savedTier;
    SetManagerInContext(kManagerGraphicsSettings, nullptr);
}
} // namespace
