// A scene with realtime GI probe sets written by the data builder, run as a process, and played by
// the player started in this process: the scene's load brings both probe sets into the realtime GI
// runtime from the files the builder wrote, and the runtime's frames light all eight probes alike
// (nothing but the sky surrounds them, so each sees the same environment).
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Camera/Component/LightProbes.h"
#include "Runtime/GI/Enlighten/Manager/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/Manager/RealtimeGIModule.h"
#include "Tests/BuiltDataEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/Player/InProcessPlayer.h"

namespace
{
constexpr int kBuilderDeadlineSeconds = 300;
constexpr double kFrameSeconds = 1.0 / 60.0;

const char* const kDescription = R"({"dataFolder": "Data",
  "scene": {"path": "Assets/Probes.durez", "objects": [{"name": "Root"}],
    "lightmapSettings": {"realtimeGI": {"probeSets": [
      {"positions": [[0,0,0],[1,0,0],[0,1,0],[1,1,0]]},
      {"positions": [[0,0,1],[1,0,1],[0,1,1],[1,1,1]],
       "tetrahedra": [[0,1,3,7],[0,1,5,7],[0,2,3,7],[0,2,6,7],[0,4,5,7],[0,4,6,7]]}]}}}})";

class GIProbeSetSceneEnvironment : public playertests::BuiltDataEnvironment<GIProbeSetSceneEnvironment>
{
public:
    void SetUp() override
    {
        MakeFolders("gi-probe-set-scene");
        const std::string description = s_Folder->Write("gi-probe-sets.json", kDescription);
        Build({"--archive", "none", description}, kBuilderDeadlineSeconds);
    }
};
[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new GIProbeSetSceneEnvironment);

TEST(GIProbeSetScene, ThePlayersSceneLoadBringsTheBuiltProbeSetsInAndLightsTheProbes)
{
    ASSERT_EQ(GIProbeSetSceneEnvironment::Error(), "");
    LogCapture log;
    playertests::InProcessPlayer player;
    ASSERT_EQ(player.Start(GIProbeSetSceneEnvironment::DataFolder()), "");
    ASSERT_TRUE(player.RunUntilSceneActive(kFrameSeconds)) << "the scene did not load";
    for (int frame = 0; frame < 3; ++frame)
        player.Frame(kFrameSeconds);

    LightProbes* probes = GetLightProbes();
    ASSERT_NE(probes, nullptr);
    ASSERT_EQ(probes->GetProbeSets().size(), 2u);
    ASSERT_TRUE(HasEnlightenRuntimeManager());
    EnlightenRuntimeManager* manager = EnlightenRuntimeManagerInstance();
    ASSERT_NE(manager, nullptr);
    for (const LightProbeSetRecord& set : probes->GetProbeSets())
        EXPECT_TRUE(manager->IsProbeSetInKit(set.hash));
    EXPECT_EQ(log.Count("Failed opening GI file"), 0u);
    EXPECT_EQ(log.Count("Error adding Enlighten probeset"), 0u);

    const dynamic_array<SphericalHarmonicsL2>& realtime = probes->GetData().GetRealtimeCoefficients();
    ASSERT_EQ(realtime.size(), 8u);
    for (int c = 0; c < 3; ++c)
        EXPECT_GT(realtime[0].sh[c][0], 0.0f) << "the sky lights the probes";
    for (size_t probe = 1; probe < 8; ++probe)
        for (int c = 0; c < 3; ++c)
            EXPECT_FLOAT_EQ(realtime[probe].sh[c][0], realtime[0].sh[c][0]) << "probe " << probe;
    player.Stop();
}
} // namespace
