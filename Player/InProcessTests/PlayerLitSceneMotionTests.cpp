// The lit scene (Tools/Scenes/lit.json) played in this process on the OpenGL ES device (surfaceless
// EGL, no -batchmode) with its own virtual clock: its deferred camera asks for depth, depth-normals
// and motion vectors, and its "Moving Cube" slides along x by a fixed step every frame. The test adds
// a transparent quad just in front of the cameras that samples "_CameraMotionVectorsTexture" at its
// own screen position and writes the motion's size, much enlarged, in red and green. In the deferred
// camera's row the moving cube shows motion (along x only); the ground, which nothing moved, shows
// none.
//
// The same quad sampling "_CameraDepthNormalsTexture", with the forward and legacy cameras asked for
// depth-normals too: each path makes the texture its own way (the forward one by a replacement pass,
// both deferred ones by combining their depth and normals), so the three rows show the same view
// normals and depths at the same points of the ground and the cube.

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
#include "Runtime/Camera/Component/CameraRenderTextures.h"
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
    bool depthNormals = false; // ask the forward and legacy cameras for depth-normals as well
    bool asked = false;
    Vector3f cubeIn[3];
    Rectf rowRect[3];
    Vector3f groundIn[3][std::size(kGroundPoints)];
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
    if (camera == nullptr || cube == nullptr)
        return;
    const char* const names[3] = {"Forward Camera", "Deferred Camera", "Legacy Camera"};
    if (probe.depthNormals && !probe.asked)
    {
        for (const char* name : names)
            if (Camera* each = FindComponentOfNamed<Camera>(name))
                each->SetDepthTextureMode(each->GetDepthTextureMode() | kCameraDepthTextureDepthNormals);
        // The legacy camera stands a unit to the right: a row that showed another camera's texture
        // would show it shifted.
        if (Transform* legacy = FindComponentOfNamed<Transform>(names[2]))
            legacy->SetPosition(legacy->GetPosition() + Vector3f(1.0f, 0.0f, 0.0f));
        probe.asked = true;
    }
    if (++probe.frames < kKeptFrame)
        return;
    for (int row = 0; row < 3; ++row)
        if (Camera* each = FindComponentOfNamed<Camera>(names[row]))
        {
            probe.rowRect[row] = each->GetPixelRect(false, false);
            probe.cubeIn[row] = CameraWorldToScreenPoint(*each, cube->GetPosition());
            for (size_t i = 0; i < std::size(kGroundPoints); ++i)
                probe.groundIn[row][i] = CameraWorldToScreenPoint(*each, kGroundPoints[i]);
        }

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

// Plays the lit scene with the showing quad sampling `texture` as `colour`; the probe keeps a frame.
void RunLitScene(const char* glesVersion, const char* texture, const char* colour, LitMotionProbe& probe)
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
    built.Write("motion-show.json", ScreenSampleShader("Tests/Motion Show", texture, "motion-show"));
    for (bool es3 : {false, true})
        built.Write(es3 ? "motion-show-es3.glsl" : "motion-show-es2.glsl",
                    ScreenSampleProgram(es3, texture, colour));
    ASSERT_TRUE(CopyRepositoryShader(built, "sample-flat.metal"));
    ASSERT_EQ(BuildPlayerTestData(built, "none", false, {}, description), "");
    const std::string script = built.Write("wait.input", "wait frames 12\n");
    const PlayerRun run = RunPlayerWithListener({"--data-dir", PlayerTestDataFolder(built), "--virtual-clock",
                                                 "--workers", "1", "--input-script", script},
                                                &ProbeLitFrames, &probe);
    unsetenv("MESA_GLES_VERSION_OVERRIDE");

    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_NE(run.out.find(std::string("; Context level  <OpenGL ES ") + glesVersion + ">"),
              std::string::npos)
        << run.out;
    ASSERT_TRUE(probe.kept) << run.out;
}

void RunLitMotion(const char* glesVersion)
{
    LitMotionProbe probe;
    RunLitScene(glesVersion, "_CameraMotionVectorsTexture", kShowColour, probe);
    if (::testing::Test::HasFatalFailure())
        return;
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

// Each row's colour at the cube's centre and at the ground points, against the forward row's.
void RunLitDepthNormals(const char* glesVersion)
{
    LitMotionProbe probe;
    probe.depthNormals = true;
    RunLitScene(glesVersion, "_CameraDepthNormalsTexture", "vec4(value.rgb, 1.0)", probe);
    if (::testing::Test::HasFatalFailure())
        return;
    const FrameImage& frame = probe.frame;
    const char* const rows[3] = {"forward", "deferred", "legacy"};
    const auto inside = [&](const Vector3f& point, int row)
    {
        const Rectf& rect = probe.rowRect[row];
        return point.z > 0.0f && point.x >= rect.x + 2.0f && point.x < rect.x + rect.width - 2.0f &&
               point.y >= rect.y + 2.0f && point.y < rect.y + rect.height - 2.0f;
    };
    int compared = 0;
    const auto compare = [&](const Vector3f(&in)[3], const char* what)
    {
        if (!inside(in[0], 0) || !inside(in[1], 1) || !inside(in[2], 2))
            return;
        ++compared;
        const Rgb forward = At(frame, in[0].x, in[0].y);
        // Not the clear (0.5, 0.5, 1): the ground faces up and the cube's top is seen from above.
        EXPECT_FALSE(Near(forward, Rgb{128, 128, 255}, 8)) << what << " in the forward row";
        for (int row = 1; row < 3; ++row)
        {
            const Rgb other = At(frame, in[row].x, in[row].y);
            EXPECT_TRUE(Near(other, forward, 6))
                << what << " in the " << rows[row] << " row: " << other.r << " " << other.g << " " << other.b
                << " against " << forward.r << " " << forward.g << " " << forward.b;
        }
    };
    compare(probe.cubeIn, "the cube");
    for (size_t i = 0; i < std::size(kGroundPoints); ++i)
    {
        const Vector3f in[3] = {probe.groundIn[0][i], probe.groundIn[1][i], probe.groundIn[2][i]};
        compare(in, "a ground point");
    }
    EXPECT_GE(compared, 3) << "points seen by all three cameras";
    // The sky near each row's top left: nothing drawn there, so every path keeps the clear.
    for (int row = 0; row < 3; ++row)
    {
        const Rectf& rect = probe.rowRect[row];
        const Rgb sky = At(frame, rect.x + 10.0f, rect.y + rect.height - 10.0f);
        EXPECT_TRUE(Near(sky, Rgb{128, 128, 255}, 1)) << "the sky in the " << rows[row] << " row";
    }
}

constexpr char kFreshProcessVariable[] = "PLAYER_LIT_SCENE_MOTION_FRESH_PROCESS";

TEST(PlayerLitSceneMotion, TheMovingCubeHasMotionAndTheGroundNoneInTheDeferredRowAtES30)
{
    RunSceneInAFreshProcess(kFreshProcessVariable, &RunLitMotion, "3.0",
                            "the OpenGL ES 3.0 context renders no motion vectors");
}

TEST(PlayerLitSceneMotion, EveryRowsDepthNormalsTextureShowsTheSameNormalsAndDepthsAtES30)
{
    RunSceneInAFreshProcess(kFreshProcessVariable, &RunLitDepthNormals, "3.0",
                            "the OpenGL ES 3.0 context samples no depth textures");
}

TEST(PlayerLitSceneMotion, EveryRowsDepthNormalsTextureShowsTheSameNormalsAndDepthsAtES20)
{
    RunSceneInAFreshProcess(kFreshProcessVariable, &RunLitDepthNormals, "2.0",
                            "the OpenGL ES 2.0 context samples no depth textures");
}
} // namespace
