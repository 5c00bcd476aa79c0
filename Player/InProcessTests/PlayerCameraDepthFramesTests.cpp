// The camera's depth texture on the OpenGL ES device (surfaceless EGL, no -batchmode), read back
// through the frame. A perspective camera looks at two opaque quads of a shader with a shadow-caster
// pass: a near one in the upper half of the view and a far one in the lower half. Once the first
// frame is presented the test asks the camera for its depth texture; a transparent quad over the
// whole view then samples "_CameraDepthTexture" at its own screen position and writes the depth as
// grey. The nearer quad shows the smaller depth, the far one a larger, and the background keeps the
// depth texture's clear (1, white).
//
// The same view with the built-in depth-normals shader: the camera asks for its depth-normals
// texture, the far quad is turned 45 degrees about the vertical, and the showing quad writes the
// texture as it is. The quad facing the camera encodes its normal as (0.5, 0.5), the turned one away
// from 0.5 in red only; blue (the depth's coarse part) is smaller for the nearer quad; the background
// keeps the texture's clear (0.5, 0.5, 1).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Player/InProcessTests/InProcessPlayerRun.h"
#include "Player/InProcessTests/ScreenSampleShaders.h"
#include "Player/Tests/PlayerTestData.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraRenderTextures.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Misc/GameObjectUtility.h"

namespace
{
using namespace playerframes;

constexpr char kQuadMesh[] = R"({ "path": "meshes/quad", "name": "Quad",
      "vertices": [ [-0.5, -0.5, 0], [-0.5, 0.5, 0], [0.5, 0.5, 0], [0.5, -0.5, 0] ],
      "subMeshes": [ { "topology": 2, "indices": [0, 1, 2, 3] } ] })";

// The camera at the origin looks along +z: the near quad at 3 units covers the upper middle of the
// view, the far quad at 8 units the lower middle; the showing quad at 1 unit covers all of it.
const std::string kDescription = std::string(R"({
    "bootConfig": { "max-num-loops-no-job-before-going-idle": 20 },
    "player": { "companyName": "Player Tests", "productName": "Camera Depth Frames" },
    "scene": { "path": "Assets/Scenes/Depth.durez", "objects": [
        { "name": "Camera", "tag": "MainCamera", "position": [0, 0, 0],
          "components": [ { "class": "Camera", "fields": { "m_ClearFlags": 2,
              "m_BackGroundColor": [0, 0, 0, 1], "field of view": 60, "near clip plane": 0.3,
              "far clip plane": 20 } } ] },
        { "name": "Near", "position": [0, 0.8, 3], "components": [
              { "class": "MeshFilter", "fields": { "m_Mesh": "meshes/quad" } },
              { "class": "MeshRenderer", "fields": { "m_Materials": [ "materials/opaque" ] } } ] },
        { "name": "Far", "position": [0, -2, 8], "scale": [3, 3, 1], "components": [
              { "class": "MeshFilter", "fields": { "m_Mesh": "meshes/quad" } },
              { "class": "MeshRenderer", "fields": { "m_Materials": [ "materials/opaque" ] } } ] },
        { "name": "Show", "position": [0, 0, 1], "scale": [4, 4, 1], "components": [
              { "class": "MeshFilter", "fields": { "m_Mesh": "meshes/quad" } },
              { "class": "MeshRenderer", "fields": { "m_Materials": [ "materials/show" ] } } ] } ] },
    "meshes": [ )") + kQuadMesh + R"( ],
    "shaders": [ { "path": "shaders/opaque", "file": "depth-opaque.json" },
                 { "path": "shaders/show", "file": "depth-show.json" } ],
    "materials": [
        { "path": "materials/opaque", "name": "Opaque", "shader": "shaders/opaque",
          "colors": { "_Color": [1, 0, 0, 1] } },
        { "path": "materials/show", "name": "Show", "shader": "shaders/show" } ]
})";

constexpr char kNormalQuadMesh[] = R"({ "path": "meshes/quad", "name": "Quad",
      "vertices": [ [-0.5, -0.5, 0], [-0.5, 0.5, 0], [0.5, 0.5, 0], [0.5, -0.5, 0] ],
      "normals": [ [0, 0, -1], [0, 0, -1], [0, 0, -1], [0, 0, -1] ],
      "subMeshes": [ { "topology": 2, "indices": [0, 1, 2, 3] } ] })";

// The far quad turned 45 degrees about y; the showing quad samples the depth-normals texture.
const std::string kNormalsDescription = std::string(R"({
    "bootConfig": { "max-num-loops-no-job-before-going-idle": 20 },
    "player": { "companyName": "Player Tests", "productName": "Camera Depth Normals Frames" },
    "scene": { "path": "Assets/Scenes/DepthNormals.durez", "objects": [
        { "name": "Camera", "tag": "MainCamera", "position": [0, 0, 0],
          "components": [ { "class": "Camera", "fields": { "m_ClearFlags": 2,
              "m_BackGroundColor": [0, 0, 0, 1], "field of view": 60, "near clip plane": 0.3,
              "far clip plane": 20 } } ] },
        { "name": "Near", "position": [0, 0.8, 3], "components": [
              { "class": "MeshFilter", "fields": { "m_Mesh": "meshes/quad" } },
              { "class": "MeshRenderer", "fields": { "m_Materials": [ "materials/opaque" ] } } ] },
        { "name": "Far", "position": [0, -2, 8], "rotation": [0, 0.38268343, 0, 0.92387953],
          "scale": [3, 3, 1], "components": [
              { "class": "MeshFilter", "fields": { "m_Mesh": "meshes/quad" } },
              { "class": "MeshRenderer", "fields": { "m_Materials": [ "materials/opaque" ] } } ] },
        { "name": "Show", "position": [0, 0, 1], "scale": [4, 4, 1], "components": [
              { "class": "MeshFilter", "fields": { "m_Mesh": "meshes/quad" } },
              { "class": "MeshRenderer", "fields": { "m_Materials": [ "materials/show" ] } } ] } ] },
    "meshes": [ )") + kNormalQuadMesh + R"( ],
    "shaders": [ { "path": "shaders/opaque", "file": "depth-opaque.json" },
                 { "path": "shaders/show", "file": "normals-show.json" } ],
    "materials": [
        { "path": "materials/opaque", "name": "Opaque", "shader": "shaders/opaque",
          "colors": { "_Color": [1, 0, 0, 1] } },
        { "path": "materials/show", "name": "Show", "shader": "shaders/show" } ]
})";

// The frame presented a few frames after the camera was asked for its depth texture.
constexpr int kFramesAfterTheAsk = 3;

struct DepthProbe
{
    uint32_t mode = kCameraDepthTextureDepth; // the camera texture asked for
    bool depthTextures = false;               // the context samples depth surfaces
    bool asked = false;
    int sinceAsked = 0;
    bool kept = false;
    FrameImage frame;
};

void ProbeDepthFrames(const FrameSink& sink, void* user)
{
    DepthProbe& probe = *static_cast<DepthProbe*>(user);
    const FrameImage* latest = sink.Recent(0);
    if (latest == nullptr || probe.kept)
        return;
    if (!probe.asked)
    {
        if (auto* camera = static_cast<Camera*>(FindMainCamera()))
        {
            probe.depthTextures = GetGraphicsCaps().hasNativeDepthTexture;
            camera->SetDepthTextureMode(probe.mode);
            probe.asked = true;
        }
        return;
    }
    if (++probe.sinceAsked == kFramesAfterTheAsk)
    {
        probe.frame = *latest;
        probe.kept = true;
    }
}

// Builds the scene (the depth or the depth-normals form), runs it at the context level and keeps the
// frame presented a few frames after the camera was asked for the texture. False: the test failed,
// or the context samples no depth textures (probe.depthTextures false: the caller skips).
bool RunTextureScene(const char* glesVersion, uint32_t mode, DepthProbe& probe)
{
    const bool normals = mode == kCameraDepthTextureDepthNormals;
    setenv("MESA_GLES_VERSION_OVERRIDE", glesVersion, 1);
    TemporaryDirectory built("player-camera-depth-frames");
    for (const char* name : {"sample-flat-es2.glsl", "sample-flat-es3.glsl", "sample-flat.metal"})
    {
        EXPECT_TRUE(CopyRepositoryShader(built, name))
            << "Tools/Shaders/" << name << " not found from the working directory";
        if (::testing::Test::HasFailure())
            return false;
    }
    built.Write("depth-opaque.json", FlatOpaqueShader("Tests/Depth Opaque"));
    built.Write("depth-show.json",
                ScreenSampleShader("Tests/Depth Show", "_CameraDepthTexture", "depth-show"));
    built.Write("normals-show.json",
                ScreenSampleShader("Tests/Depth Normals Show", "_CameraDepthNormalsTexture", "normals-show"));
    for (bool es3 : {false, true})
    {
        const std::string level = es3 ? "-es3.glsl" : "-es2.glsl";
        built.Write("depth-show" + level,
                    ScreenSampleProgram(es3, "_CameraDepthTexture", "vec4(value.rrr, 1.0)"));
        built.Write("normals-show" + level,
                    ScreenSampleProgram(es3, "_CameraDepthNormalsTexture", "vec4(value.rgb, 1.0)"));
    }
    EXPECT_EQ(BuildPlayerTestData(built, "none", false, {}, normals ? kNormalsDescription : kDescription),
              "");
    if (::testing::Test::HasFailure())
        return false;
    const std::string script = built.Write("wait.input", "wait frames 8\n");
    probe.mode = mode;
    const PlayerRun run = RunPlayerWithListener(
        {"--data-dir", PlayerTestDataFolder(built), "--input-script", script}, &ProbeDepthFrames, &probe);
    unsetenv("MESA_GLES_VERSION_OVERRIDE");

    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find(std::string("; Context level  <OpenGL ES ") + glesVersion + ">"),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(probe.asked) << run.out;
    if (::testing::Test::HasFailure())
        return false;
    if (!probe.depthTextures)
        return false; // the caller skips
    EXPECT_TRUE(probe.kept) << run.out;
    EXPECT_GT(probe.frame.width, 16);
    EXPECT_GT(probe.frame.height, 16);
    return !::testing::Test::HasFailure();
}

void RunDepthScene(const char* glesVersion)
{
    DepthProbe probe;
    if (!RunTextureScene(glesVersion, kCameraDepthTextureDepth, probe))
    {
        if (!::testing::Test::HasFailure())
            GTEST_SKIP() << "the OpenGL ES " << glesVersion << " context samples no depth textures";
        return;
    }
    const FrameImage& frame = probe.frame;
    ASSERT_GT(frame.width, 16);
    ASSERT_GT(frame.height, 16);
    // Normalised device positions: x, y in -1..1 from the middle of the frame.
    const auto at = [&](float x, float y)
    { return At(frame, (x * 0.5f + 0.5f) * float(frame.width), (y * 0.5f + 0.5f) * float(frame.height)); };
    const Rgb nearDepth = at(0.0f, 0.46f);
    const Rgb farDepth = at(0.0f, -0.43f);
    const Rgb background = at(-0.9f, 0.0f);
    const Rgb corner = at(0.9f, 0.9f);
    // Grey: the depth in every channel.
    for (const Rgb& grey : {nearDepth, farDepth, background, corner})
        EXPECT_TRUE(Near(grey, Rgb{grey.r, grey.r, grey.r}, 0));
    // The background keeps the clear, the nearer quad the smaller depth.
    EXPECT_TRUE(Near(background, Rgb{255, 255, 255}, 1));
    EXPECT_TRUE(Near(corner, Rgb{255, 255, 255}, 1));
    EXPECT_LT(nearDepth.r, farDepth.r);
    EXPECT_LT(farDepth.r, 255);
    EXPECT_GT(nearDepth.r, 0);
}

void RunDepthNormalsScene(const char* glesVersion)
{
    DepthProbe probe;
    if (!RunTextureScene(glesVersion, kCameraDepthTextureDepthNormals, probe))
    {
        if (!::testing::Test::HasFailure())
            GTEST_SKIP() << "the OpenGL ES " << glesVersion << " context samples no depth textures";
        return;
    }
    const FrameImage& frame = probe.frame;
    const auto at = [&](float x, float y)
    { return At(frame, (x * 0.5f + 0.5f) * float(frame.width), (y * 0.5f + 0.5f) * float(frame.height)); };
    const Rgb facing = at(0.0f, 0.46f);
    const Rgb turned = at(0.0f, -0.43f);
    const Rgb background = at(-0.9f, 0.0f);
    const Rgb corner = at(0.9f, 0.9f);
    // The clear: the normal towards the camera at the far plane.
    EXPECT_TRUE(Near(background, Rgb{128, 128, 255}, 1))
        << background.r << " " << background.g << " " << background.b;
    EXPECT_TRUE(Near(corner, Rgb{128, 128, 255}, 1));
    // Facing the camera: (0.5, 0.5); turned about y: red moves, green stays.
    EXPECT_NEAR(facing.r, 128, 2);
    EXPECT_NEAR(facing.g, 128, 2);
    EXPECT_GT(std::abs(turned.r - 128), 16) << turned.r;
    EXPECT_NEAR(turned.g, 128, 2);
    // The coarse depth: 3 / 20 of the far plane for the near quad, about 8 / 20 for the far one.
    EXPECT_NEAR(facing.b, 38, 2);
    EXPECT_LT(facing.b, turned.b);
    EXPECT_LT(turned.b, 255);
}

constexpr char kFreshProcessVariable[] = "PLAYER_CAMERA_DEPTH_FRAMES_FRESH_PROCESS";

void RunSceneInAFreshProcess(void (*scene)(const char*), const char* glesVersion)
{
    playerframes::RunSceneInAFreshProcess(kFreshProcessVariable, scene, glesVersion,
                                          std::string("the OpenGL ES ") + glesVersion +
                                              " context samples no depth textures");
}

TEST(PlayerCameraDepthFrames, TheDepthTextureHoldsTheNearerQuadsSmallerDepthAtES30)
{
    RunSceneInAFreshProcess(&RunDepthScene, "3.0");
}

TEST(PlayerCameraDepthFrames, TheDepthTextureHoldsTheNearerQuadsSmallerDepthAtES20)
{
    RunSceneInAFreshProcess(&RunDepthScene, "2.0");
}
TEST(PlayerCameraDepthFrames, TheDepthNormalsTextureEncodesNormalsAndDepthAtES30)
{
    RunSceneInAFreshProcess(&RunDepthNormalsScene, "3.0");
}

TEST(PlayerCameraDepthFrames, TheDepthNormalsTextureEncodesNormalsAndDepthAtES20)
{
    RunSceneInAFreshProcess(&RunDepthNormalsScene, "2.0");
}
} // namespace
