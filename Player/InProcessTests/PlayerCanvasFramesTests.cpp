// Canvases drawn by a camera in the player's frames, run in this process on the OpenGL ES device
// (surfaceless EGL, no -batchmode) at ES 3.0 and 2.0. The orthographic camera looks along +z at an
// opaque red wall on the right, a world-space canvas with a green image in front of it (over its
// left part and the empty middle) and a second world-space canvas with a blue image behind it (its
// right end beyond the wall). A camera-space canvas of that camera, two units in front of it, puts a
// yellow image over the bottom-left quarter of its rect, which the canvas sizes to the view.
//
// The canvases' batches are intermediate renderers of the transparent queue: drawn after the opaque
// wall and tested against its depth, the green image covers the wall, the wall hides the blue one
// except beyond its edge, and the camera-space image sits at the view's corner, aligned with the
// camera whatever the frame's size.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Player/InProcessTests/InProcessPlayerRun.h"
#include "Player/Tests/PlayerTestData.h"

namespace
{
using namespace playerframes;

constexpr char kQuadMesh[] = R"({ "path": "meshes/quad", "name": "Quad",
      "vertices": [ [-0.5, -0.5, 0], [-0.5, 0.5, 0], [0.5, 0.5, 0], [0.5, -0.5, 0] ],
      "subMeshes": [ { "topology": 2, "indices": [0, 1, 2, 3] } ] })";

// Eight units of view from bottom to top (4.5 across the 750 x 1334 screen). The wall covers x 0..2 at
// depth 5; the green canvas x -1..1 at depth 0; the blue canvas x 0.5..2.5 at depth 8 (the view ends
// at 2.25); all of them y -1..1.
const std::string kDescription = std::string(R"({
    "bootConfig": { "max-num-loops-no-job-before-going-idle": 20 },
    "player": { "companyName": "Player Tests", "productName": "Canvas Frames" },
    "scene": { "path": "Assets/Scenes/Canvases.durez", "objects": [
        { "name": "Camera", "tag": "MainCamera", "position": [0, 0, -10],
          "components": [ { "class": "Camera", "fields": { "m_ClearFlags": 2,
              "m_BackGroundColor": [0, 0, 0, 1], "orthographic": true, "orthographic size": 4,
              "near clip plane": 0.3, "far clip plane": 30 } } ] },
        { "name": "Wall", "position": [1, 0, 5], "scale": [2, 2, 1], "components": [
              { "class": "MeshFilter", "fields": { "m_Mesh": "meshes/quad" } },
              { "class": "MeshRenderer", "fields": { "m_Materials": [ "materials/wall" ] } } ] },
        { "name": "Front", "rect": { "sizeDelta": [2, 2] }, "position": [0, 0, 0],
          "components": [ { "class": "Canvas", "fields": { "m_RenderMode": 2 } } ] },
        { "name": "Green", "parent": "Front", "rect": { "anchorMin": [0, 0], "anchorMax": [1, 1],
              "sizeDelta": [0, 0] }, "components": [ { "class": "CanvasRenderer" } ],
          "scripts": [ { "class": "RazezAraruz.UI.Image", "fields": { "m_Color": [0, 1, 0, 1] } } ] },
        { "name": "Back", "rect": { "anchoredPosition": [1.5, 0], "sizeDelta": [2, 2] }, "position": [0, 0, 8],
          "components": [ { "class": "Canvas", "fields": { "m_RenderMode": 2 } } ] },
        { "name": "Blue", "parent": "Back", "rect": { "anchorMin": [0, 0], "anchorMax": [1, 1],
              "sizeDelta": [0, 0] }, "components": [ { "class": "CanvasRenderer" } ],
          "scripts": [ { "class": "RazezAraruz.UI.Image", "fields": { "m_Color": [0, 0, 1, 1] } } ] },
        { "name": "Screen", "rect": {}, "components": [ { "class": "Canvas", "fields": {
              "m_RenderMode": 1, "m_Camera": "Camera", "m_PlaneDistance": 2 } } ] },
        { "name": "Corner", "parent": "Screen", "rect": { "anchorMin": [0, 0], "anchorMax": [0.25, 0.25],
              "sizeDelta": [0, 0] }, "components": [ { "class": "CanvasRenderer" } ],
          "scripts": [ { "class": "RazezAraruz.UI.Image", "fields": { "m_Color": [1, 1, 0, 1] } } ] } ] },
    "meshes": [ )") + kQuadMesh + R"( ],
    "shaders": [ { "path": "shaders/wall", "file": "canvas-wall.json" } ],
    "materials": [ { "path": "materials/wall", "name": "Wall", "shader": "shaders/wall",
                     "colors": { "_Color": [1, 0, 0, 1] } } ]
})";

// Opaque flat colour that writes depth.
constexpr char kWallShader[] = R"({
  "name": "Tests/Canvas Wall",
  "properties": [ { "name": "_Color", "description": "Colour", "type": "color", "value": [1, 1, 1, 1] } ],
  "subShaders": [ {
    "tags": { "RenderType": "Opaque" },
    "passes": [ {
      "name": "FLAT", "state": { "zTest": 4, "zWrite": 1, "culling": 0 },
      "variants": [ { "channels": [[0, 0]],
        "vectors": [ { "name": "_Color", "index": 128, "dimension": 4 } ],
        "matrices": [ { "name": "durez_ObjectToWorld", "index": 0, "rows": 4 },
                      { "name": "durez_MatrixVP", "index": 64, "rows": 4 } ],
        "gles20": "sample-flat-es2.glsl", "gles30": "sample-flat-es3.glsl", "metal": "sample-flat.metal" } ]
    } ]
  } ]
})";

class PlayerCanvasFrames : public ::testing::TestWithParam<const char*>
{
};

TEST_P(PlayerCanvasFrames, CameraCanvasesDrawInQueueOrderAndAlignWithTheirCamera)
{
    // Each test runs in a process of its own: the level holds for this run.
    setenv("MESA_GLES_VERSION_OVERRIDE", GetParam(), 1);
    TemporaryDirectory built("player-canvas-frames");
    for (const char* name : {"sample-flat-es2.glsl", "sample-flat-es3.glsl", "sample-flat.metal"})
        ASSERT_TRUE(CopyRepositoryShader(built, name))
            << "Tools/Shaders/" << name << " not found from the working directory";
    built.Write("canvas-wall.json", kWallShader);
    ASSERT_EQ(BuildPlayerTestData(built, "none", false, {}, kDescription), "");
    const std::string script = built.Write("wait.input", "wait frames 6\n");
    const PlayerRun run =
        RunPlayerKeepingFrames({"--data-dir", PlayerTestDataFolder(built), "--input-script", script}, {5});

    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_NE(run.out.find("rendering API OpenGL ES"), std::string::npos) << run.out;
    ASSERT_NE(run.out.find(std::string("Version:  OpenGL ES ") + GetParam()), std::string::npos) << run.out;
    ASSERT_EQ(run.frames.count(5), 1u) << run.out;
    const FrameImage& frame = run.frames.at(5);
    ASSERT_GT(frame.width, 32);
    ASSERT_GT(frame.height, 32);
    const float unit = float(frame.height) / 8.0f;
    const float middleX = float(frame.width) * 0.5f;
    const float middleY = float(frame.height) * 0.5f;
    struct Probe
    {
        const char* what;
        float x; // in units from the middle
        float y;
        Rgb expected;
    };
    const Probe probes[] = {
        {"the green image alone", -0.5f, 0.5f, {0, 255, 0}},
        {"the green image over the wall", 0.5f, -0.5f, {0, 255, 0}},
        {"the wall over the blue image", 1.5f, 0.5f, {255, 0, 0}},
        {"the blue image beyond the wall", 2.12f, -0.5f, {0, 0, 255}},
        {"above everything", 0.0f, 2.0f, {0, 0, 0}},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(Near(At(frame, middleX + p.x * unit, middleY + p.y * unit), p.expected, 2)) << p.what;

    // The camera-space image covers the view's bottom-left quarter of each side, in frame fractions.
    struct Corner
    {
        const char* what;
        float x, y; // fractions of the frame from the bottom left
        Rgb expected;
    };
    const Corner corners[] = {
        {"the corner image", 0.05f, 0.05f, {255, 255, 0}},
        {"the corner image at its top right", 0.23f, 0.23f, {255, 255, 0}},
        {"right of the corner image", 0.27f, 0.1f, {0, 0, 0}},
        {"above the corner image", 0.1f, 0.27f, {0, 0, 0}},
    };
    for (const Corner& c : corners)
        EXPECT_TRUE(Near(At(frame, c.x * float(frame.width), c.y * float(frame.height)), c.expected, 2))
            << c.what;
}

INSTANTIATE_TEST_SUITE_P(Levels, PlayerCanvasFrames, ::testing::Values("3.0", "2.0"),
                         [](const ::testing::TestParamInfo<const char*>& info)
                         { return std::string(info.param)[0] == '3' ? "ES30" : "ES20"; });
} // namespace
