// Sprite renderers in the player's frames, run in this process on the OpenGL ES device (surfaceless
// EGL, no -batchmode). The scene's orthographic camera looks at three one-unit sprites in a row, all
// of the one sample sprite material: a red texture at the left, a white texture tinted green in the
// middle and a blue texture at the right. The outer two lie at the same distance from the camera, so
// they are neighbours in the draw order; each sprite must show its own texture and tint, which only
// holds when the render loop draws every node with its material and with its renderer's own
// texture, and does not batch sprites of different textures into one draw.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <unistd.h>
#include <vector>

#include "Player/InProcessTests/InProcessPlayerRun.h"
#include "Player/Tests/PlayerTestData.h"

namespace
{
using namespace playerframes;

constexpr int kTextureSide = 8;

constexpr char kDescription[] = R"({
    "bootConfig": { "max-num-loops-no-job-before-going-idle": 20 },
    "player": { "companyName": "Player Tests", "productName": "Sprite Frames" },
    "scene": { "path": "Assets/Scenes/Sprites.durez", "objects": [
        { "name": "Camera", "tag": "MainCamera", "position": [0, 0, -10],
          "components": [ { "class": "Camera", "fields": { "m_ClearFlags": 2,
              "m_BackGroundColor": [0, 0, 0, 1], "orthographic": true, "orthographic size": 4 } } ] },
        { "name": "Red", "position": [-1.5, 0, 0], "components": [ { "class": "SpriteRenderer", "fields": {
              "m_Sprite": "sprites/red", "m_Materials": [ "materials/sprite" ] } } ] },
        { "name": "Green", "position": [0, 0, 0], "components": [ { "class": "SpriteRenderer", "fields": {
              "m_Sprite": "sprites/white", "m_Color": [0, 1, 0, 1], "m_Materials": [ "materials/sprite" ] } } ] },
        { "name": "Blue", "position": [1.5, 0, 0], "components": [ { "class": "SpriteRenderer", "fields": {
              "m_Sprite": "sprites/blue", "m_Materials": [ "materials/sprite" ] } } ] } ] },
    "textures": [ { "path": "textures/red", "file": "red.png" }, { "path": "textures/white", "file": "white.png" },
                  { "path": "textures/blue", "file": "blue.png" } ],
    "sprites": [
        { "path": "sprites/red", "texture": "textures/red", "rect": [0, 0, 8, 8], "pixelsPerUnit": 8 },
        { "path": "sprites/white", "texture": "textures/white", "rect": [0, 0, 8, 8], "pixelsPerUnit": 8 },
        { "path": "sprites/blue", "texture": "textures/blue", "rect": [0, 0, 8, 8], "pixelsPerUnit": 8 } ],
    "shaders": [ { "path": "shaders/sprite", "file": "sample-sprite.json" } ],
    "materials": [ { "path": "materials/sprite", "name": "Sprite", "shader": "shaders/sprite" } ]
})";

bool WriteSolidPng(const TemporaryDirectory& folder, const std::string& name, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> pixels;
    for (int i = 0; i < kTextureSide * kTextureSide; ++i)
        pixels.insert(pixels.end(), {r, g, b, 255});
    return WriteFramePNG((folder.Path() + "/" + name).c_str(), pixels.data(), kTextureSide, kTextureSide,
                         kTextureSide * 4);
}

TEST(PlayerSpriteFrames, EverySpriteDrawsWithItsOwnTextureAndTint)
{
    TemporaryDirectory built("player-sprite-frames");
    for (const char* name :
         {"sample-sprite.json", "sample-sprite-es2.glsl", "sample-sprite-es3.glsl", "sample-sprite.metal"})
        ASSERT_TRUE(CopyRepositoryShader(built, name))
            << "Tools/Shaders/" << name << " not found from the working directory";
    ASSERT_TRUE(WriteSolidPng(built, "red.png", 255, 0, 0));
    ASSERT_TRUE(WriteSolidPng(built, "white.png", 255, 255, 255));
    ASSERT_TRUE(WriteSolidPng(built, "blue.png", 0, 0, 255));
    ASSERT_EQ(BuildPlayerTestData(built, "none", false, {}, kDescription), "");
    const std::string script = built.Write("wait.input", "wait frames 6\n");
    const PlayerRun run =
        RunPlayerKeepingFrames({"--data-dir", PlayerTestDataFolder(built), "--input-script", script}, {5});

    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_NE(run.out.find("rendering API OpenGL ES"), std::string::npos) << run.out;
    ASSERT_EQ(run.frames.count(5), 1u) << run.out;
    const FrameImage& frame = run.frames.at(5);
    ASSERT_GT(frame.width, 16);
    ASSERT_GT(frame.height, 16);
    // Eight units from the bottom of the frame to its top, the camera at the middle.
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
        {"the red sprite", -1.5f, 0.0f, {255, 0, 0}},
        {"the red sprite's corner", -1.9f, 0.4f, {255, 0, 0}},
        {"the green-tinted white sprite", 0.0f, 0.0f, {0, 255, 0}},
        {"the blue sprite", 1.5f, 0.0f, {0, 0, 255}},
        {"the blue sprite's corner", 1.9f, -0.4f, {0, 0, 255}},
        {"between the sprites", -0.75f, 0.0f, {0, 0, 0}},
        {"above the sprites", 0.0f, 1.0f, {0, 0, 0}},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(Near(At(frame, middleX + p.x * unit, middleY + p.y * unit), p.expected, 1)) << p.what;
}
} // namespace
