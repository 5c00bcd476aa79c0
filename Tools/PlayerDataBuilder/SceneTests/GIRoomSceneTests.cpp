// The realtime GI box room (Tools/Scenes/gi.json) written by the data builder, run as a process, and
// played by the player started in this process: the scene's load brings its five systems and its
// probe set into the GI runtime, the frames fill its one atlas and hand it to the lighting settings'
// realtime lightmap table, and the player's end takes the GI runtime down with every "GI" block it made.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/LightProbes.h"
#include "Runtime/GI/Enlighten/Manager/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/Manager/RealtimeGIModule.h"
#include "Runtime/Graphics/EnlightenSceneMapping.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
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
    // Blocks the process held before the player (a heap over the engine's own allocators keeps
    // one of its own under the label): the player's run leaves no more behind.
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
} // namespace
