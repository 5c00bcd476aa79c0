// The realtime GI box room (Tools/Scenes/gi.json) written by the data builder, run as a process, and
// played by the player started in this process: the scene's load brings its five systems and its
// probe set into the GI runtime, the frames fill its one atlas and hand it to the lighting settings'
// realtime lightmap table, and the player's end takes the GI runtime down with every "GI" block it made.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/LightProbes.h"
#include "Runtime/Camera/Component/ReflectionProbeManager.h"
#include "Runtime/GI/Enlighten/Manager/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/Manager/RealtimeGIModule.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/EnlightenSceneMapping.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/BuiltDataEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/Player/InProcessPlayer.h"

namespace
{
constexpr int kBuilderDeadlineSeconds = 300;
constexpr double kFrameSeconds = 1.0 / 60.0;

class GIRoomSceneEnvironment : public playertests::BuiltDataEnvironment<GIRoomSceneEnvironment>
{
public:
    void SetUp() override
    {
        MakeFolders("gi-room-scene");
        Build({"--archive", "none", GI_ROOM_DESCRIPTION}, kBuilderDeadlineSeconds);
    }
};
[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new GIRoomSceneEnvironment);

TEST(GIRoomScene, ThePlayerLightsTheRoomsSystemsIntoItsAtlasAndFreesTheGIRuntimeAtItsEnd)
{
    ASSERT_EQ(GIRoomSceneEnvironment::Error(), "");
    // The light's slider is the process's first managed script: the scripting runtime's first load
    // keeps its class tables in standard containers. The GI label is checked below.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    LogCapture log;
    // Blocks the process held before the player: a light that an earlier player run of this
    // program loaded keeps its reference to the lights' falloff samples (a "GI" block) for as
    // long as the scene-load operation that read it lives, past that player's end. This player's
    // run leaves no more behind.
    const int64_t before = GetMemoryManager().GetLiveAllocationCount(kMemGI);
    {
        playertests::InProcessPlayer player;
        ASSERT_EQ(player.Start(GIRoomSceneEnvironment::DataFolder()), "");
        ASSERT_TRUE(player.RunUntilSceneActive(kFrameSeconds)) << "the scene did not load";
        for (int frame = 0; frame < 4; ++frame)
            player.Frame(kFrameSeconds);

        ASSERT_TRUE(HasEnlightenRuntimeManager());
        EnlightenRuntimeManager* manager = EnlightenRuntimeManagerInstance();
        ASSERT_NE(manager, nullptr);
        LightmapSettings* settings = GetLightmapSettings();
        ASSERT_NE(settings, nullptr);
        const EnlightenSceneMapping* mapping = GetEnlightenSceneMapping(*settings);
        ASSERT_NE(mapping, nullptr);
        ASSERT_EQ(mapping->m_Systems.size(), 5u);
        EXPECT_EQ(manager->GetKitSystemCount(), 5u);
        for (const EnlightenSystemInformation& system : mapping->m_Systems)
            EXPECT_TRUE(manager->IsSystemInKit(system.inputSystemHash));
        EXPECT_EQ(manager->GetAtlasCount(), 1u);
        LightProbes* probes = GetLightProbes();
        ASSERT_NE(probes, nullptr);
        ASSERT_EQ(probes->GetProbeSets().size(), 1u);
        EXPECT_TRUE(manager->IsProbeSetInKit(probes->GetProbeSets()[0].hash));

        // The frames put the atlas in the realtime lightmap table, its texels lit by the sky.
        Texture2D* atlas = manager->GetSystemAtlasTexture(mapping->m_Systems[0].radiositySystemHash, 0);
        ASSERT_NE(atlas, nullptr);
        const SharedLightmapSettingsData* shared = settings->GetSharedData();
        ASSERT_NE(shared, nullptr);
        ASSERT_EQ(shared->realtimeLightmapTextureCount, 1u);
        EXPECT_EQ(shared->realtimeLightmapTextures[0].lightmap, atlas->GetTextureID());
        EXPECT_EQ(int32_t(atlas->GetTextureFormat()), GIOutputTextureFormat);
        ASSERT_NE(atlas->GetSharedData(), nullptr);
        const dynamic_array<uint8_t>& texels = atlas->GetSharedData()->imageData;
        ASSERT_GE(texels.size(), 4u);
        EXPECT_NE(texels[0] | texels[1] | texels[2] | texels[3], 0) << "the floor's first texel";
        EXPECT_EQ(log.Count("Failed opening GI file"), 0u);
        EXPECT_EQ(log.Count("Failed loading Enlighten system data"), 0u);
        EXPECT_EQ(log.Count("Error adding Enlighten"), 0u);
        EXPECT_EQ(log.Count("GI output for inputsystem"), 0u);
        // The described GI emission flags reach the materials: the panel's realtime emission, and
        // the default (emission off) elsewhere.
        for (const auto& [object, flags] : {std::pair{"Emissive Panel", 1u}, std::pair{"Floor", 4u}})
        {
            GameObject* root = playertests::FindRoot(object);
            ASSERT_NE(root, nullptr) << object;
            auto* renderer = static_cast<MeshRenderer*>(
                GameObjectQueryComponent(*root, MeshRenderer::GetClassRuntimeType()));
            ASSERT_NE(renderer, nullptr) << object;
            Material* material = renderer->GetMaterial(0);
            ASSERT_NE(material, nullptr) << object;
            EXPECT_EQ(material->m_LightmapFlags, flags) << object;
        }
        player.Stop();
    }
    EXPECT_FALSE(HasEnlightenRuntimeManager());
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemGI), before);
}
// The systems of the room's mapping that the kit holds, and those the data store holds.
size_t SystemsInKit(EnlightenRuntimeManager& manager, const EnlightenSceneMapping& mapping)
{
    size_t count = 0;
    for (const EnlightenSystemInformation& system : mapping.m_Systems)
        count += manager.IsSystemInKit(system.radiositySystemHash) ? 1 : 0;
    return count;
}

size_t SystemsLoaded(EnlightenRuntimeManager& manager, const EnlightenSceneMapping& mapping)
{
    size_t count = 0;
    for (const EnlightenSystemInformation& system : mapping.m_Systems)
        count += manager.GetDataStore().FindSystemData(system.radiositySystemHash) != nullptr ? 1 : 0;
    return count;
}

// The room's built GI data driven through the manager's scene operations while the player runs:
// replacing and additive loads, the unload a leaving scene asks for, a load budget of 0, a probe
// count that changes under the probe set, and the output format the device chooses.
TEST(GIRoomScene, TheRoomsDataFollowsLoadModesUnloadsBudgetsProbeCountsAndTheOutputFormat)
{
    ASSERT_EQ(GIRoomSceneEnvironment::Error(), "");
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    LogCapture log;
    uint32_t& caps = GetGraphicsCaps().formatCaps[kGIRGB9e5GraphicsFormat];
    const uint32_t savedCaps = caps;
    playertests::InProcessPlayer player;
    ASSERT_EQ(player.Start(GIRoomSceneEnvironment::DataFolder()), "");
    ASSERT_TRUE(player.RunUntilSceneActive(kFrameSeconds)) << "the scene did not load";
    player.Frame(kFrameSeconds);
    EnlightenRuntimeManager* manager = EnlightenRuntimeManagerInstance();
    ASSERT_NE(manager, nullptr);
    LightmapSettings* settings = GetLightmapSettings();
    ASSERT_NE(settings, nullptr);
    EnlightenSceneMapping* mapping = GetEnlightenSceneMapping(*settings);
    ASSERT_NE(mapping, nullptr);
    ASSERT_EQ(mapping->m_Systems.size(), 5u);
    DurezScene* scene = GetSceneManager().GetActiveScene();
    ASSERT_NE(scene, nullptr);
    const int32_t handle = scene->GetHandle();
    ASSERT_GE(mapping->FindSceneRange(handle), 0) << "the mapping names the room's systems";
    IEnlighten& gi = *manager;
    ASSERT_EQ(SystemsInKit(*manager, *mapping), 5u);

    // A replacing load (mode 4) of a mapping without the last system drops it from the kit and
    // the data store; an additive load (mode 5) of the whole mapping takes it back, removing none.
    const EnlightenSystemInformation last = mapping->m_Systems.back();
    mapping->m_Systems.pop_back();
    gi.LoadSceneGI(handle, 4);
    EXPECT_EQ(manager->GetKitSystemCount(), 4u);
    EXPECT_FALSE(manager->IsSystemInKit(last.radiositySystemHash));
    EXPECT_EQ(manager->GetDataStore().FindSystemData(last.radiositySystemHash), nullptr);
    mapping->m_Systems.push_back(last);
    gi.LoadSceneGI(handle, 5);
    EXPECT_EQ(manager->GetKitSystemCount(), 5u);
    EXPECT_TRUE(manager->IsSystemInKit(last.radiositySystemHash));
    for (int frame = 0; frame < 2; ++frame)
        player.Frame(kFrameSeconds);
    EXPECT_EQ(log.Count("GI output for inputsystem"), 0u);

    // The unload a leaving scene asks for (not additive, no folder) over a mapping that lost the
    // scene: every system and the probe set leave the kit and the data store, the atlas goes with
    // the next frame, and a table built over the mapping as it was warns for the missing output.
    EnlightenSceneMapping saved = *mapping;
    mapping->m_Systems.clear();
    mapping->m_SystemAtlases.clear();
    mapping->m_Probesets.clear();
    gi.LoadGIData(handle, false, "");
    EXPECT_EQ(manager->GetKitSystemCount(), 0u);
    EXPECT_EQ(manager->GetKitProbeSetCount(), 0u);
    EXPECT_EQ(SystemsLoaded(*manager, saved), 0u);
    player.Frame(kFrameSeconds);
    EXPECT_EQ(manager->GetAtlasCount(), 0u);
    EXPECT_EQ(settings->GetSharedData()->realtimeLightmapTextureCount, 0u);
    *mapping = saved;
    manager->BuildRealtimeLightmapTable();
    EXPECT_EQ(log.Count("GI output for inputsystem: "), 1u);
    EXPECT_EQ(log.Count(Hash128ToString(mapping->m_Systems[size_t(mapping->m_SystemAtlases[0].firstSystemId)]
                                            .radiositySystemHash)
                            .c_str()),
              1u)
        << "the warning names the atlas's first system";

    // A budget of 0 never finishes: each call loads one system's files more. A budget with room
    // loads the rest and the probe set, and the load mode's call brings them into the kit.
    for (size_t call = 1; call <= 5; ++call)
    {
        EXPECT_FALSE(gi.IntegrateSceneGI(0, handle, *settings, 0));
        EXPECT_EQ(SystemsLoaded(*manager, *mapping), call);
    }
    EXPECT_FALSE(gi.IntegrateSceneGI(0, handle, *settings, 0)) << "still none with everything loaded";
    EXPECT_TRUE(gi.IntegrateSceneGI(1 << 30, handle, *settings, 0));
    gi.LoadSceneGI(handle, 0);
    EXPECT_EQ(SystemsInKit(*manager, *mapping), 5u);
    // The new atlas holds no solved output yet: reflection probes refreshing on awake wait for
    // it, and stop waiting once the frames have solved and uploaded it.
    const ReflectionProbeGIReadyQuery ready = GetReflectionProbeGIReadyQuery();
    ASSERT_NE(ready, nullptr);
    EXPECT_FALSE(ready());
    // The solve runs on the GI workers: frames go on until its output is up, with a bound far
    // past what a slow (sanitized, loaded) machine needs, not a count a fast one happens to meet.
    for (int frame = 0; frame < 2000 && !ready(); ++frame)
        player.Frame(kFrameSeconds);
    EXPECT_TRUE(ready());
    LightProbes* probes = GetLightProbes();
    ASSERT_NE(probes, nullptr);
    ASSERT_EQ(probes->GetProbeSets().size(), 1u);
    const LightProbeSetRecord set = probes->GetProbeSets()[0];
    EXPECT_TRUE(manager->IsProbeSetInKit(set.hash));

    // A probe count that changes under a kept probe set counts as a removal: the set leaves, the
    // output is sized again and the set comes back writing inside it.
    const uint32_t count = probes->GetProbeCount();
    ASSERT_EQ(manager->GetProbeOutput().size(), size_t(count) * 27u);
    const LightProbeSetRecord grown[] = {{set.hash, set.firstProbe + 3, set.probeCount}};
    manager->SyncLightProbes(grown, 1, count + 3);
    ASSERT_EQ(manager->GetProbeOutput().size(), size_t(count + 3) * 27u);
    EXPECT_TRUE(manager->IsProbeSetInKit(set.hash));
    manager->Update();
    EXPECT_EQ(manager->GetProbeOutput()[0], 0.0f) << "nothing is written before the set's new place";
    EXPECT_GT(manager->GetProbeOutput()[size_t(set.firstProbe + 3) * 27u], 0.0f) << "the sky lights it";
    manager->SyncLightProbes(probes);
    EXPECT_EQ(manager->GetProbeOutput().size(), size_t(count) * 27u);

    // The device's answer for the shared-exponent format changes: the next frame makes the kit's
    // manager again and the atlas comes back in the other format (8-bit RGBM where the device
    // cannot sample it), then in the first again.
    const int32_t first = GIOutputTextureFormat;
    const int32_t other = first == kGIOutputFormatRGB9e5 ? kGIOutputFormatRGBM : kGIOutputFormatRGB9e5;
    for (const int32_t format : {other, first})
    {
        SCOPED_TRACE(format);
        caps = format == kGIOutputFormatRGB9e5 ? (caps | kFormatUsageSample) : (caps & ~kFormatUsageSample);
        SelectGIOutputFormat();
        ASSERT_EQ(GIOutputTextureFormat, format);
        for (int frame = 0; frame < 2; ++frame)
            player.Frame(kFrameSeconds);
        EXPECT_EQ(SystemsInKit(*manager, *mapping), 5u);
        Texture2D* atlas = manager->GetSystemAtlasTexture(mapping->m_Systems[0].radiositySystemHash, 0);
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(int32_t(atlas->GetTextureFormat()), format);
        EXPECT_EQ(GetRealtimeLightmapFormat(), format) << "the render loops decode it by the format";
        const SharedLightmapSettingsData* shared = settings->GetSharedData();
        ASSERT_EQ(shared->realtimeLightmapTextureCount, 1u);
        EXPECT_EQ(shared->realtimeLightmapTextures[0].lightmap, atlas->GetTextureID());
    }
    caps = savedCaps;
    EXPECT_EQ(log.Count("Error adding Enlighten"), 0u);
    EXPECT_EQ(log.Count("Failed loading Enlighten system data"), 0u);
    player.Stop();
    EXPECT_FALSE(HasEnlightenRuntimeManager());
}
} // namespace
