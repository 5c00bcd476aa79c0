// The realtime GI room (Tools/Scenes/gi.json) played in this process on the OpenGL ES device with
// its own virtual clock, and the GI system debug cycler pointed at the floor through its native
// setters once the scene is active: after each camera renders, the cycler draws the wire box round
// the floor's bounds and the floor system's irradiance in the screen's corner. The kept frame is
// compared with Tools/Scenes/gi-debug-golden.png (at ES 2.0 gi-debug-es2-golden.png where that file
// exists, as the scene frames do) within 4 per channel. With GI_DEBUG_VIEW_WRITE_GOLDEN set to a
// folder the run also writes its frame there under the golden's name (to look at before it is
// taken as the golden).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Player/InProcessTests/InProcessPlayerRun.h"
#include "Player/InProcessTests/InProcessSceneObjects.h"
#include "Player/Tests/PlayerTestData.h"
#include "Runtime/GI/Enlighten/Manager/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/Manager/GISystemDebugCycler.h"
#include "Runtime/GI/Enlighten/Manager/RealtimeGIModule.h"
#include "Runtime/GI/Enlighten/Textures/GITextureType.h"
#include "Runtime/Graphics/EnlightenSceneMapping.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"

namespace
{
using namespace playerframes;

// The frame kept: the light has slid a little way from the red wall and the bounce has settled.
constexpr uint64_t kKeptFrame = 40;
constexpr int kTolerance = 4;

struct DebugViewProbe
{
    bool set = false;
    int32_t floorIndex = -1;
    bool kept = false;
    bool textureMade = false;
    FrameImage frame;
};

// Points the cycler at the floor (its entry in the scene mapping, so its system's hash comes from
// the mapping as a step there would take it) once the scene and the realtime GI manager are up.
void PointCyclerAtTheFloor(DebugViewProbe& probe)
{
    MeshRenderer* floor = FindComponentOfNamed<MeshRenderer>("Floor");
    LightmapSettings* settings = GetLightmapSettings();
    const EnlightenSceneMapping* mapping =
        settings != nullptr ? GetEnlightenSceneMapping(*settings) : nullptr;
    if (floor == nullptr || mapping == nullptr || EnlightenRuntimeManagerInstance() == nullptr)
        return;
    for (size_t i = 0; i < mapping->m_Renderers.size(); ++i)
        if (mapping->m_Renderers[i].renderer == floor->GetInstanceID())
            probe.floorIndex = int32_t(i);
    if (probe.floorIndex < 0)
        return;
    GISystemDebugCycler* cycler = CreateGISystemDebugCycler();
    if (cycler == nullptr)
        return;
    cycler->SetCycling(false);
    cycler->SetTextureType(GITextureIrradiance);
    cycler->SetFilterMode(0);
    cycler->SetIndex(probe.floorIndex);
    cycler->Step(0);
    probe.set = cycler->GetTarget() == floor->GetInstanceID();
}

void ProbeDebugViewFrames(const FrameSink& sink, void* user)
{
    DebugViewProbe& probe = *static_cast<DebugViewProbe*>(user);
    const FrameImage* latest = sink.Recent(0);
    if (latest == nullptr || probe.kept)
        return;
    if (!probe.set)
    {
        PointCyclerAtTheFloor(probe);
        return;
    }
    if (latest->index < kKeptFrame)
        return;
    GISystemDebugCycler* cycler = GetGISystemDebugCycler();
    probe.textureMade = cycler != nullptr && cycler->GetTexture() != nullptr;
    probe.frame = *latest;
    probe.kept = true;
}

void RunGIDebugView(const char* glesVersion)
{
    const std::string roomPath = FindRepositoryFile("Tools/Scenes/gi.json");
    ASSERT_NE(roomPath, "") << "Tools/Scenes/gi.json not found from the working directory";
    std::ifstream roomFile(roomPath);
    const std::string description(std::istreambuf_iterator<char>(roomFile), {});
    const bool es2 = std::string(glesVersion) == "2.0";
    std::string golden = FindRepositoryFile("Tools/Scenes/gi-debug-golden.png");
    if (es2)
    {
        const std::string es2Golden = FindRepositoryFile("Tools/Scenes/gi-debug-es2-golden.png");
        if (!es2Golden.empty())
            golden = es2Golden;
    }

    setenv("MESA_GLES_VERSION_OVERRIDE", glesVersion, 1);
    TemporaryDirectory built("player-gi-debug-view");
    const std::filesystem::path shaders = std::filesystem::path(roomPath).parent_path() / "Shaders";
    std::error_code copied;
    std::filesystem::copy(shaders, std::filesystem::path(built.Path()) / "Shaders",
                          std::filesystem::copy_options::recursive, copied);
    ASSERT_FALSE(copied) << copied.message();
    ASSERT_EQ(BuildPlayerTestData(built, "none", false, {}, description), "");
    const std::string script =
        built.Write("wait.input", "wait frames " + std::to_string(kKeptFrame + 4) + "\n");
    DebugViewProbe probe;
    const PlayerRun run = RunPlayerWithListener({"--data-dir", PlayerTestDataFolder(built), "--virtual-clock",
                                                 "--workers", "1", "--input-script", script},
                                                &ProbeDebugViewFrames, &probe);
    unsetenv("MESA_GLES_VERSION_OVERRIDE");

    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_NE(run.out.find(std::string("; Context level  <OpenGL ES ") + glesVersion + ">"),
              std::string::npos)
        << run.out;
    ASSERT_TRUE(probe.set) << "the cycler was never pointed at the floor\n" << run.out;
    ASSERT_TRUE(probe.kept) << run.out;
    EXPECT_TRUE(probe.textureMade) << "the cycler holds no irradiance texture of the floor's system";

    if (const char* folder = std::getenv("GI_DEBUG_VIEW_WRITE_GOLDEN"))
    {
        const std::string path =
            std::string(folder) + (es2 ? "/gi-debug-es2-golden.png" : "/gi-debug-golden.png");
        EXPECT_TRUE(WriteFramePNG(path.c_str(), probe.frame.pixels.data(), probe.frame.width,
                                  probe.frame.height, size_t(probe.frame.width) * 4))
            << path;
    }
    ASSERT_NE(golden, "") << "Tools/Scenes/gi-debug-golden.png not found from the working directory";
    FrameImage expected;
    ASSERT_TRUE(ReadFramePNG(golden.c_str(), expected)) << golden;
    ASSERT_EQ(expected.width, probe.frame.width);
    ASSERT_EQ(expected.height, probe.frame.height);
    ASSERT_EQ(expected.pixels.size(), probe.frame.pixels.size());
    int worst = 0;
    size_t worstAt = 0;
    for (size_t i = 0; i < expected.pixels.size(); ++i)
    {
        const int difference = std::abs(int(expected.pixels[i]) - int(probe.frame.pixels[i]));
        if (difference > worst)
        {
            worst = difference;
            worstAt = i;
        }
    }
    EXPECT_LE(worst, kTolerance) << "the frame differs from " << golden << " by " << worst << " at pixel ("
                                 << (worstAt / 4) % size_t(expected.width) << ", "
                                 << (worstAt / 4) / size_t(expected.width) << ") from the top left";
}

constexpr char kFreshProcessVariable[] = "PLAYER_GI_DEBUG_VIEW_FRESH_PROCESS";

TEST(GIDebugView, Frame)
{
    RunSceneInAFreshProcess(kFreshProcessVariable, &RunGIDebugView, "3.0", "no OpenGL ES 3.0 context");
}

TEST(GIDebugView, FrameAtES20)
{
    RunSceneInAFreshProcess(kFreshProcessVariable, &RunGIDebugView, "2.0", "no OpenGL ES 2.0 context");
}
} // namespace
