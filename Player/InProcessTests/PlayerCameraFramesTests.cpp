// Cameras in the player's frames, run in this process on the OpenGL ES device (surfaceless EGL, no
// -batchmode). At the first presented frame the test adds the cameras of Tools/Scenes/cameras.json
// (a full-screen one at depth -1, two quarter viewports above it at depths 0 and 1, a disabled
// one) and an off-screen camera that draws into a render texture. The next frame renders the
// off-screen camera before every on-screen camera, leaves the disabled one out, fills the render
// texture with the off-screen camera's colour and shows the on-screen cameras' viewports; that
// frame equals the scene's golden frame.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "Player/InProcessTests/InProcessPlayerRun.h"
#include "Player/Tests/PlayerTestData.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraRender.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/GameObjectUtility.h"

namespace
{
using namespace playerframes;

constexpr int kTextureWidth = 64;
constexpr int kTextureHeight = 32;

struct CameraFramesProbe
{
    bool created = false;
    bool recording = false;
    bool read = false;
    RenderTexture* texture = nullptr;
    std::vector<std::string> order;
    std::vector<uint8_t> texturePixels;
    FrameImage frame;
};
CameraFramesProbe* g_Probe = nullptr;

void RecordRender(Camera& camera)
{
    if (g_Probe != nullptr && g_Probe->recording)
        g_Probe->order.push_back(camera.GetGameObjectPtr()->GetName());
}

Camera* AddCamera(const char* name, float depth, const Rectf& viewport, const ColorRGBAf& color)
{
    GameObject* gameObject = CreateGameObjectWithComponents(name, "Camera", nullptr);
    if (gameObject == nullptr)
        return nullptr;
    auto* camera = static_cast<Camera*>(GameObjectQueryComponent(*gameObject, Camera::GetClassRuntimeType()));
    if (camera == nullptr)
        return nullptr;
    camera->SetClearFlags(CameraClearFlags::kSolidColor);
    camera->SetBackgroundColor(color);
    camera->SetNormalizedViewportRect(viewport);
    camera->SetDepth(depth);
    return camera;
}

void CreateCameras(CameraFramesProbe& probe)
{
    AddCamera("Background", -1.0f, Rectf(0.0f, 0.0f, 1.0f, 1.0f), ColorRGBAf(0.1f, 0.2f, 0.4f, 1.0f));
    AddCamera("Lower Left", 0.0f, Rectf(0.0f, 0.0f, 0.5f, 0.5f), ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f));
    AddCamera("Upper Right", 1.0f, Rectf(0.5f, 0.5f, 0.5f, 0.5f), ColorRGBAf(0.0f, 0.6f, 0.2f, 1.0f));
    if (Camera* red = AddCamera("Disabled Red", 5.0f, Rectf(0.0f, 0.0f, 1.0f, 1.0f), ColorRGBAf(1, 0, 0, 1)))
        red->SetEnabled(false);
    // The off-screen camera has the highest depth: only its target puts it first.
    Camera* offscreen =
        AddCamera("Offscreen", 10.0f, Rectf(0.0f, 0.0f, 1.0f, 1.0f), ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    Object* object = ProduceObjectFromType(nullptr, RenderTexture::GetClassRuntimeType(), 0, kMemBaseObject,
                                           kCreateObjectDefault);
    if (offscreen == nullptr || object == nullptr)
        return;
    probe.texture = static_cast<RenderTexture*>(object);
    probe.texture->SetWidth(kTextureWidth);
    probe.texture->SetHeight(kTextureHeight);
    CameraSetTargetTexture(*offscreen, probe.texture);
    probe.created = true;
}

void ReadTexture(CameraFramesProbe& probe)
{
    probe.texturePixels.assign(size_t(kTextureWidth) * kTextureHeight * 4, 0);
    RenderTextureSetActive(probe.texture);
    probe.read =
        GetGfxDevice().CaptureScreenshot(0, 0, kTextureWidth, kTextureHeight, probe.texturePixels.data());
    RenderTextureSetActive(nullptr);
}

void ProbeFrames(const FrameSink& sink, void* user)
{
    CameraFramesProbe& probe = *static_cast<CameraFramesProbe*>(user);
    const FrameImage* latest = sink.Recent(0);
    if (latest == nullptr)
        return;
    if (!probe.created)
    {
        CreateCameras(probe);
        probe.recording = probe.created;
        return;
    }
    if (probe.recording)
    {
        probe.recording = false;
        probe.frame = *latest;
        ReadTexture(probe);
    }
}

TEST(PlayerCameraFrames, OffscreenCamerasRenderFirstAndTheViewportsShowInDepthOrder)
{
    TemporaryDirectory built("player-camera-frames");
    ASSERT_EQ(BuildPlayerTestData(built), "");
    const std::string script = built.Write("wait.input", "wait frames 6\n");
    CameraFramesProbe probe;
    g_Probe = &probe;
    SetCameraBeforeRenderCallback(&RecordRender);
    const PlayerRun run = RunPlayerWithListener(
        {"--data-dir", PlayerTestDataFolder(built), "--input-script", script}, &ProbeFrames, &probe);
    SetCameraBeforeRenderCallback(nullptr);
    g_Probe = nullptr;

    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_NE(run.out.find("rendering API OpenGL ES"), std::string::npos) << run.out;
    ASSERT_TRUE(probe.created);
    EXPECT_EQ(probe.order,
              (std::vector<std::string>{"Offscreen", "Background", "Lower Left", "Upper Right"}));

    // The render texture holds the off-screen camera's clear.
    ASSERT_TRUE(probe.read);
    for (size_t i = 0; i < probe.texturePixels.size(); i += 4)
    {
        ASSERT_EQ(probe.texturePixels[i + 0], 0) << i;
        ASSERT_EQ(probe.texturePixels[i + 1], 0) << i;
        ASSERT_EQ(probe.texturePixels[i + 2], 255) << i;
    }

    // x from the left, y from the bottom.
    const FrameImage& frame = probe.frame;
    ASSERT_GT(frame.width, 4);
    ASSERT_GT(frame.height, 4);
    const float w = float(frame.width);
    const float h = float(frame.height);
    struct Probe
    {
        float x, y;
        Rgb expected;
    };
    const Rgb background{26, 51, 102};
    const Rgb orange{255, 128, 0};
    const Rgb green{0, 153, 51};
    const Probe probes[] = {
        {1, 1, orange},
        {w * 0.5f - 1, h * 0.5f - 1, orange},
        {w * 0.5f + 1, h * 0.5f - 1, background},
        {w - 1, 1, background},
        {1, h - 1, background},
        {w * 0.5f - 1, h * 0.5f + 1, background},
        {w * 0.5f, h * 0.5f, green},
        {w - 1, h - 1, green},
        {w * 0.75f, h * 0.75f, green},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(Near(At(frame, p.x, p.y), p.expected, 1)) << p.x << ", " << p.y;

    // The golden frame of the scene holds the same pixels, byte for byte.
    const std::string golden = FindRepositoryFile("Tools/Scenes/cameras-golden.png");
    ASSERT_NE(golden, "") << "Tools/Scenes/cameras-golden.png not found from the working directory";
    FrameImage expected;
    ASSERT_TRUE(ReadFramePNG(golden.c_str(), expected));
    ASSERT_EQ(expected.width, frame.width);
    ASSERT_EQ(expected.height, frame.height);
    for (const Probe& p : probes)
        EXPECT_TRUE(Near(At(expected, p.x, p.y), At(frame, p.x, p.y), 0)) << p.x << ", " << p.y;
    ASSERT_EQ(expected.pixels.size(), frame.pixels.size());
    EXPECT_EQ(std::memcmp(expected.pixels.data(), frame.pixels.data(), frame.pixels.size()), 0)
        << "the frame differs from the golden frame";
}
} // namespace
