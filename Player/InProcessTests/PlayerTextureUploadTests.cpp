// Textures that load with the first global managers, before the graphics device exists, reach the
// device when graphics start. The data names a background image in the player settings with the
// splash switched off, so nothing but the start-up itself puts it on the device. The player runs in
// this process on the OpenGL ES device (surfaceless EGL) with direct rendering and a frame ring, so
// the frame sink's listener runs on the main thread; at the first presented frame it looks at the
// live textures (without loading any) and asks the device for the image's GL texture.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "PlatformDependent/Linux/QuartzCore/FrameSink.h"
#include "Player/PlayerEntry.h"
#include "Player/Tests/PlayerTestData.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
constexpr char kDescription[] = R"({
    "bootConfig": { "max-num-loops-no-job-before-going-idle": 20, "force-gfx-direct": true },
    "player": { "companyName": "Player Tests", "productName": "Texture Upload" },
    "scene": { "path": "Assets/Scenes/Upload.durez", "objects": [ { "name": "Stage" } ] },
    "textures": [ { "path": "textures/backdrop", "file": "backdrop.png" } ],
    "splash": { "show": false, "backgroundPortrait": "textures/backdrop" }
})";

struct FirstFrameProbe
{
    bool seen = false;
    bool onMainThread = false;
    bool backdropLive = false;
    bool backdropUploaded = false;
    bool backdropOnGpu = false;
    std::vector<std::string> awaiting; // live textures whose pixels never reached the device
};

void ProbeFirstFrame(const FrameSink&, void* user)
{
    FirstFrameProbe& probe = *static_cast<FirstFrameProbe*>(user);
    if (probe.seen)
        return;
    probe.seen = true;
    probe.onMainThread = IsMainThread();
    if (!probe.onMainThread)
        return;
    dynamic_array<Object*> textures(kMemTempAlloc);
    FindAllObjectsOfType(Texture::GetClassRuntimeType(), textures, ObjectSortMode::kByInstanceID);
    for (Object* object : textures)
    {
        const Texture* texture = static_cast<const Texture*>(object);
        if (texture->HasDataAwaitingUpload())
            probe.awaiting.push_back(texture->GetName());
        if (std::string(texture->GetName()) != "backdrop" || !object->Is<Texture2D>())
            continue;
        probe.backdropLive = true;
        probe.backdropUploaded = static_cast<const Texture2D*>(texture)->IsUploaded();
        probe.backdropOnGpu = GetGfxDevice().GetNativeTexturePointer(texture->GetTextureID()) != nullptr;
    }
}

TEST(PlayerTextureUpload, ATextureTheSettingsNameIsOnTheDeviceAtTheFirstFrame)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    setenv("LP_NUM_THREADS", "2", 0);
    setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
    TemporaryDirectory built("player-texture-upload");
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 8 * 8; ++i)
        pixels.insert(pixels.end(), {200, 40, 90, 255});
    ASSERT_TRUE(WriteFramePNG((built.Path() + "/backdrop.png").c_str(), pixels.data(), 8, 8, 8 * 4));
    ASSERT_EQ(BuildPlayerTestData(built, "none", false, {}, kDescription), "");
    const std::string script = built.Write("wait.input", "wait frames 3\n");

    FirstFrameProbe probe;
    GetPlayerFrameSink().SetPresentedListener(&ProbeFirstFrame, &probe);
    std::vector<std::string> arguments = {
        "vantorel", "--data-dir", PlayerTestDataFolder(built), "--input-script", script, "--frame-ring", "1"};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::testing::internal::CaptureStdout();
    const int status = VantorelMain(int(arguments.size()), argv.data());
    const std::string out = ::testing::internal::GetCapturedStdout();
    GetPlayerFrameSink().SetPresentedListener(nullptr, nullptr);
    GetPlayerFrameSink().SetRingCapacity(0); // released before the test's memory check

    ASSERT_EQ(status, 0) << out;
    ASSERT_NE(out.find("rendering API OpenGL ES"), std::string::npos) << out;
    ASSERT_TRUE(probe.seen) << "no frame was presented";
    ASSERT_TRUE(probe.onMainThread) << "the frame sink's listener ran off the main thread";
    ASSERT_TRUE(probe.backdropLive) << "the settings' image did not load with the global managers";
    EXPECT_TRUE(probe.backdropUploaded);
    EXPECT_TRUE(probe.backdropOnGpu) << "the device has no GL texture for the image";
    EXPECT_TRUE(probe.awaiting.empty()) << probe.awaiting.size() << " textures, the first "
                                        << (probe.awaiting.empty() ? "" : probe.awaiting[0]);
}
} // namespace
