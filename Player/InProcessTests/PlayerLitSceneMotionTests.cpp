// The lit scene (Tools/Scenes/lit.json) played in this process on the OpenGL ES device (surfaceless
// EGL, no -batchmode) with its own virtual clock: its deferred camera asks for depth, depth-normals
// and motion vectors, and its "Moving Cube" slides along x by a fixed step every frame. The test adds
// a transparent quad just in front of the cameras that samples "_CameraMotionVectorsTexture" at its
// own screen position and writes the motion's size, much enlarged, in red and green. In the deferred
// camera's row the moving cube shows motion (along x only); the ground, which nothing moved, shows
// none.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Player/InProcessTests/InProcessPlayerRun.h"
#include "Player/InProcessTests/InProcessSceneObjects.h"
#include "Player/InProcessTests/ScreenSampleShaders.h"
#include "Player/Tests/PlayerTestData.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraConversions.h"
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"

namespace
{
using namespace playerframes;

// The quad in front of the cameras (they share one transform: 6 up, 7.2 back, turned 24 degrees
// down about x): a unit ahead of them, turned to face them, wide enough to cover their view.
constexpr char kShowObject[] = R"({ "name": "Show", "position": [0, 5.5933, -6.2865],
        "rotation": [-0.54464, 0, 0, 0.83867], "scale": [4, 1, 4], "components": [
        { "class": "MeshFilter", "fields": { "m_Mesh": "meshes/plane" } },
        { "class": "MeshRenderer", "fields": { "m_Materials": [ "materials/motion-show" ],
          "m_CastShadows": 0, "m_ReceiveShadows": false } } ] },
      )";
constexpr char kShowShader[] = R"({"path": "shaders/motion-show", "file": "motion-show.json"},
    )";
constexpr char kShowMaterial[] = R"({"path": "materials/motion-show", "name": "Motion Show",
      "shader": "shaders/motion-show"},
    )";
// The motion (a fraction of the view) times 256, so a slide of hundredths of a unit shows.
constexpr char kShowColour[] = "vec4(clamp(abs(value.rg) * 256.0, 0.0, 1.0), 0.0, 1.0)";

// The frame kept once the scene has run this many presented frames.
constexpr int kKeptFrame = 6;
constexpr int kCubeLeast = 20;

// Ground points away from every object and from the cube's slide.
const Vector3f kGroundPoints[] = {
    {-3.2f, 0.0f, -3.4f}, {3.2f, 0.0f, 8.5f}, {-3.0f, 0.0f, 6.0f}, {0.0f, 0.0f, -3.9f}};

struct LitMotionProbe
{
    bool supported = false;
    int frames = 0;
    bool kept = false;
    FrameImage frame;
    Vector3f cube;
    Vector3f ground[std::size(kGroundPoints)];
};

void ProbeLitFrames(const FrameSink& sink, void* user)
{
    LitMotionProbe& probe = *static_cast<LitMotionProbe*>(user);
    const FrameImage* latest = sink.Recent(0);
    if (latest == nullptr || probe.kept)
        return;
    Camera* camera = FindComponentOfNamed<Camera>("Deferred Camera");
    Transform* cube = FindComponentOfNamed<Transform>("Moving Cube");
    if (camera == nullptr || cube == nullptr || ++probe.frames < kKeptFrame)
        return;
    probe.supported = SupportsMotionVectors();
    probe.frame = *latest;
    // The cube's centre where the camera saw it (it slides a step a frame: hundredths of a unit).
    probe.cube = CameraWorldToScreenPoint(*camera, cube->GetPosition());
    for (size_t i = 0; i < std::size(kGroundPoints); ++i)
        probe.ground[i] = CameraWorldToScreenPoint(*camera, kGroundPoints[i]);
    probe.kept = true;
}

// The lit scene's description with the showing quad, its shader and material added.
std::string LitSceneWithShowQuad(const std::string& lit)
{
    std::string text = lit;
    for (const auto& [anchor, addition] :
         {std::make_pair("\"objects\": [", kShowObject), std::make_pair("\"shaders\": [", kShowShader),
          std::make_pair("\"materials\": [", kShowMaterial)})
    {
        const size_t at = text.find(anchor);
        if (at == std::string::npos)
            return std::string();
        text.insert(at + std::strlen(anchor), std::string("\n      ") + addition);
    }
    return text;
}

void RunLitMotion(const char* glesVersion)
{
    const std::string litPath = FindRepositoryFile("Tools/Scenes/lit.json");
    ASSERT_NE(litPath, "") << "Tools/Scenes/lit.json not found from the working directory";
    std::ifstream litFile(litPath);
    const std::string description = LitSceneWithShowQuad(
        std::string(std::istreambuf_iterator<char>(litFile), std::istreambuf_iterator<char>()));
    ASSERT_NE(description, "") << "the lit scene's objects, shaders and materials lists";

    setenv("MESA_GLES_VERSION_OVERRIDE", glesVersion, 1);
    TemporaryDirectory built("player-lit-scene-motion");
    // The scene's shaders beside the description, as beside lit.json.
    const std::filesystem::path shaders = std::filesystem::path(litPath).parent_path() / "Shaders";
    std::error_code copied;
    std::filesystem::copy(shaders, std::filesystem::path(built.Path()) / "Shaders", copied);
    ASSERT_FALSE(copied) << copied.message();
    built.Write("motion-show.json",
                ScreenSampleShader("Tests/Motion Show", "_CameraMotionVectorsTexture", "motion-show"));
    for (bool es3 : {false, true})
        built.Write(es3 ? "motion-show-es3.glsl" : "motion-show-es2.glsl",
                    ScreenSampleProgram(es3, "_CameraMotionVectorsTexture", kShowColour));
    ASSERT_TRUE(CopyRepositoryShader(built, "sample-flat.metal"));
    ASSERT_EQ(BuildPlayerTestData(built, "none", false, {}, description), "");
    const std::string script = built.Write("wait.input", "wait frames 12\n");
    LitMotionProbe probe;
    const PlayerRun run = RunPlayerWithListener({"--data-dir", PlayerTestDataFolder(built), "--virtual-clock",
                                                 "--workers", "1", "--input-script", script},
                                                &ProbeLitFrames, &probe);
    unsetenv("MESA_GLES_VERSION_OVERRIDE");

    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_NE(run.out.find(std::string("; Context level  <OpenGL ES ") + glesVersion + ">"),
              std::string::npos)
        << run.out;
    ASSERT_TRUE(probe.kept) << run.out;
    if (!probe.supported)
        GTEST_SKIP() << "the OpenGL ES " << glesVersion << " context renders no motion vectors";
    const FrameImage& frame = probe.frame;
    ASSERT_GT(frame.width, 16);
    ASSERT_GT(frame.height, 16);
    // Around the cube's centre: motion along x, none along y (the cameras look down about x only).
    for (const auto& [dx, dy] :
         {std::make_pair(0.0f, 0.0f), std::make_pair(3.0f, 3.0f), std::make_pair(-3.0f, -3.0f)})
    {
        const Rgb cube = At(frame, probe.cube.x + dx, probe.cube.y + dy);
        EXPECT_GE(cube.r, kCubeLeast)
            << "the moving cube at " << probe.cube.x + dx << ", " << probe.cube.y + dy;
        EXPECT_LE(cube.g, cube.r / 4)
            << "the moving cube at " << probe.cube.x + dx << ", " << probe.cube.y + dy;
    }
    for (const Vector3f& point : probe.ground)
    {
        const Rgb ground = At(frame, point.x, point.y);
        EXPECT_TRUE(Near(ground, Rgb{0, 0, 0}, 1)) << "the ground at " << point.x << ", " << point.y;
    }
}

constexpr char kFreshProcessVariable[] = "PLAYER_LIT_SCENE_MOTION_FRESH_PROCESS";

TEST(PlayerLitSceneMotion, TheMovingCubeHasMotionAndTheGroundNoneInTheDeferredRowAtES30)
{
    RunSceneInAFreshProcess(kFreshProcessVariable, &RunLitMotion, "3.0",
                            "the OpenGL ES 3.0 context renders no motion vectors");
}
} // namespace
