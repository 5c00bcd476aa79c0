// The camera's motion-vector texture on the OpenGL ES device (surfaceless EGL, no -batchmode), read
// back through the frame. A still camera looks at a cube in front of a ground quad. Once the first
// frame is presented the test asks the camera for depth and motion vectors and from then on moves the
// cube sideways by a tenth of a unit every frame, to and fro. A transparent quad over the whole view
// then samples "_CameraMotionVectorsTexture" at its own screen position and writes the motion's size
// times 16 in red and green. Where the cube is, the motion is that of the cube's near face (along x
// only); on the ground, which neither the camera nor anything else moved, it is zero.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Player/InProcessTests/InProcessPlayerRun.h"
#include "Player/InProcessTests/InProcessSceneObjects.h"
#include "Player/InProcessTests/ScreenSampleShaders.h"
#include "Player/Tests/PlayerTestData.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraRenderTextures.h"
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"

namespace
{
using namespace playerframes;

constexpr char kQuadMesh[] = R"({ "path": "meshes/quad", "name": "Quad",
      "vertices": [ [-0.5, -0.5, 0], [-0.5, 0.5, 0], [0.5, 0.5, 0], [0.5, -0.5, 0] ],
      "subMeshes": [ { "topology": 2, "indices": [0, 1, 2, 3] } ] })";

// Outward faces in the winding the engine culls by.
constexpr char kCubeMesh[] = R"({ "path": "meshes/cube", "name": "Cube",
      "vertices": [[0.5,-0.5,-0.5],[0.5,0.5,-0.5],[0.5,0.5,0.5],[0.5,-0.5,0.5],[-0.5,-0.5,0.5],
        [-0.5,0.5,0.5],[-0.5,0.5,-0.5],[-0.5,-0.5,-0.5],[-0.5,0.5,-0.5],[-0.5,0.5,0.5],[0.5,0.5,0.5],
        [0.5,0.5,-0.5],[-0.5,-0.5,0.5],[-0.5,-0.5,-0.5],[0.5,-0.5,-0.5],[0.5,-0.5,0.5],[0.5,-0.5,0.5],
        [0.5,0.5,0.5],[-0.5,0.5,0.5],[-0.5,-0.5,0.5],[-0.5,-0.5,-0.5],[-0.5,0.5,-0.5],[0.5,0.5,-0.5],
        [0.5,-0.5,-0.5]],
      "subMeshes": [ { "indices": [0,1,2,0,2,3,4,5,6,4,6,7,8,9,10,8,10,11,12,13,14,12,14,15,16,17,18,
        16,18,19,20,21,22,20,22,23] } ] })";

// The camera at the origin looks along +z: the cube (2 units wide) 6 units away in the middle of the
// view, the ground quad 12 units away over all of it, the showing quad at 1 unit over all of it.
const std::string kDescription = std::string(R"({
    "bootConfig": { "max-num-loops-no-job-before-going-idle": 20 },
    "player": { "companyName": "Player Tests", "productName": "Camera Motion Frames" },
    "scene": { "path": "Assets/Scenes/Motion.durez", "objects": [
        { "name": "Camera", "tag": "MainCamera", "position": [0, 0, 0],
          "components": [ { "class": "Camera", "fields": { "m_ClearFlags": 2,
              "m_BackGroundColor": [0, 0, 0, 1], "field of view": 60, "near clip plane": 0.3,
              "far clip plane": 20 } } ] },
        { "name": "Moving Cube", "position": [0, 0, 6], "scale": [2, 2, 2], "components": [
              { "class": "MeshFilter", "fields": { "m_Mesh": "meshes/cube" } },
              { "class": "MeshRenderer", "fields": { "m_Materials": [ "materials/opaque" ],
                "m_MotionVectors": 1 } } ] },
        { "name": "Ground", "position": [0, 0, 12], "scale": [30, 30, 1], "components": [
              { "class": "MeshFilter", "fields": { "m_Mesh": "meshes/quad" } },
              { "class": "MeshRenderer", "fields": { "m_Materials": [ "materials/opaque" ],
                "m_MotionVectors": 1 } } ] },
        { "name": "Show", "position": [0, 0, 1], "scale": [4, 4, 1], "components": [
              { "class": "MeshFilter", "fields": { "m_Mesh": "meshes/quad" } },
              { "class": "MeshRenderer", "fields": { "m_Materials": [ "materials/show" ] } } ] } ] },
    "meshes": [ )") + kQuadMesh + ", " +
                                 kCubeMesh + R"( ],
    "shaders": [ { "path": "shaders/opaque", "file": "motion-opaque.json" },
                 { "path": "shaders/show", "file": "motion-show.json" } ],
    "materials": [
        { "path": "materials/opaque", "name": "Opaque", "shader": "shaders/opaque",
          "colors": { "_Color": [1, 0, 0, 1] } },
        { "path": "materials/show", "name": "Show", "shader": "shaders/show" } ]
})";

// The frame presented a few frames after the camera was asked for motion vectors.
constexpr int kFramesAfterTheAsk = 4;
constexpr float kStep = 0.1f;

struct MotionProbe
{
    bool supported = false;
    bool asked = false;
    int sinceAsked = 0;
    bool kept = false;
    Transform* cube = nullptr;
    FrameImage frame;
};

void ProbeMotionFrames(const FrameSink& sink, void* user)
{
    MotionProbe& probe = *static_cast<MotionProbe*>(user);
    const FrameImage* latest = sink.Recent(0);
    if (latest == nullptr || probe.kept)
        return;
    if (!probe.asked)
    {
        auto* camera = static_cast<Camera*>(FindMainCamera());
        probe.cube = FindComponentOfNamed<Transform>("Moving Cube");
        if (camera == nullptr || probe.cube == nullptr)
            return;
        probe.supported = SupportsMotionVectors();
        camera->SetDepthTextureMode(kCameraDepthTextureDepth | kCameraDepthTextureMotionVectors);
        probe.asked = true;
        return;
    }
    ++probe.sinceAsked;
    if (probe.sinceAsked == kFramesAfterTheAsk)
    {
        probe.frame = *latest;
        probe.kept = true;
        return;
    }
    // To and fro: every frame the cube is a step away from where it was drawn before.
    probe.cube->SetPosition(Vector3f(probe.sinceAsked % 2 == 0 ? 0.0f : kStep, 0.0f, 6.0f));
}

void RunMotionScene(const char* glesVersion)
{
    setenv("MESA_GLES_VERSION_OVERRIDE", glesVersion, 1);
    TemporaryDirectory built("player-camera-motion-frames");
    for (const char* name : {"sample-flat-es2.glsl", "sample-flat-es3.glsl", "sample-flat.metal"})
    {
        ASSERT_TRUE(CopyRepositoryShader(built, name))
            << "Tools/Shaders/" << name << " not found from the working directory";
    }
    // The cube has no motion-vector pass of its own: its motion comes from the built-in material.
    built.Write("motion-opaque.json", FlatOpaqueShader("Tests/Motion Opaque"));
    built.Write("motion-show.json",
                ScreenSampleShader("Tests/Motion Show", "_CameraMotionVectorsTexture", "motion-show"));
    for (bool es3 : {false, true})
        built.Write(es3 ? "motion-show-es3.glsl" : "motion-show-es2.glsl",
                    ScreenSampleProgram(es3, "_CameraMotionVectorsTexture",
                                        "vec4(clamp(abs(value.rg) * 16.0, 0.0, 1.0), 0.0, 1.0)"));
    ASSERT_EQ(BuildPlayerTestData(built, "none", false, {}, kDescription), "");
    const std::string script = built.Write("wait.input", "wait frames 10\n");
    MotionProbe probe;
    const PlayerRun run = RunPlayerWithListener(
        {"--data-dir", PlayerTestDataFolder(built), "--input-script", script}, &ProbeMotionFrames, &probe);
    unsetenv("MESA_GLES_VERSION_OVERRIDE");

    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_NE(run.out.find(std::string("; Context level  <OpenGL ES ") + glesVersion + ">"),
              std::string::npos)
        << run.out;
    ASSERT_TRUE(probe.asked) << run.out;
    if (!probe.supported)
        GTEST_SKIP() << "the OpenGL ES " << glesVersion << " context renders no motion vectors";
    ASSERT_TRUE(probe.kept) << run.out;
    const FrameImage& frame = probe.frame;
    ASSERT_GT(frame.width, 16);
    ASSERT_GT(frame.height, 16);
    const auto at = [&](float x, float y)
    { return At(frame, (x * 0.5f + 0.5f) * float(frame.width), (y * 0.5f + 0.5f) * float(frame.height)); };

    // The cube's near face, 5 units away, moved a tenth of a unit: half its move in normalised
    // device units, (0.1 / (5 tan 30° aspect)) / 2, times 16.
    const float aspect = float(frame.width) / float(frame.height);
    const float expected = 16.0f * 0.5f * kStep / (5.0f * std::tan(3.14159265f / 6.0f) * aspect) * 255.0f;
    ASSERT_LT(expected, 250.0f) << "the view is too narrow for the scale";
    for (const auto& point :
         {std::make_pair(0.0f, 0.0f), std::make_pair(0.1f, 0.1f), std::make_pair(-0.1f, -0.1f)})
    {
        const Rgb cube = at(point.first, point.second);
        EXPECT_NEAR(float(cube.r), expected, 20.0f) << point.first << ", " << point.second;
        EXPECT_LE(cube.g, 3) << point.first << ", " << point.second;
    }
    // The ground and the far plane: nothing moved there.
    for (const auto& point :
         {std::make_pair(-0.8f, 0.0f), std::make_pair(0.8f, 0.6f), std::make_pair(0.0f, -0.8f)})
    {
        const Rgb ground = at(point.first, point.second);
        EXPECT_TRUE(Near(ground, Rgb{0, 0, 0}, 1))
            << point.first << ", " << point.second << ": " << ground.r << " " << ground.g << " " << ground.b;
    }
}

constexpr char kFreshProcessVariable[] = "PLAYER_CAMERA_MOTION_FRAMES_FRESH_PROCESS";

void RunMotionSceneInAFreshProcess(const char* glesVersion)
{
    RunSceneInAFreshProcess(kFreshProcessVariable, &RunMotionScene, glesVersion,
                            std::string("the OpenGL ES ") + glesVersion +
                                " context renders no motion vectors");
}

TEST(PlayerCameraMotionFrames, TheMovedCubeHasMotionAndTheGroundNoneAtES30)
{
    RunMotionSceneInAFreshProcess("3.0");
}

// At OpenGL ES 2.0 the pass runs where the context renders two half floats; else the test skips.
TEST(PlayerCameraMotionFrames, TheMovedCubeHasMotionAndTheGroundNoneAtES20)
{
    RunMotionSceneInAFreshProcess("2.0");
}
} // namespace
