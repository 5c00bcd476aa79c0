// The camera's side of grab passes: a grab pass reads the render manager's current camera, a named
// grab is copied once until the camera's temporary render resources are released, and without a
// current camera nothing is grabbed. The command buffers' grab record lives for one rendering.

#include "Runtime/Camera/Component/CameraGrabHooks.h"

#include <gtest/gtest.h>

#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/Tests/CameraRenderFixture.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderRuntime.h"

namespace
{
// A 750 x 1334 screen, for the cameras without a target.
class GrabScreen final : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 750; }
    int32_t GetHeight() const override { return 1334; }
};

class CameraGrabHooksTest : public cameratests::CameraRenderFixture
{
protected:
    void SetUp() override
    {
        cameratests::CameraRenderFixture::SetUp();
        previousScreen = GetScreenManagerPtr();
        SetScreenManager(&screen);
    }
    void TearDown() override
    {
        GetRenderManager().SetCurrentCamera(nullptr);
        ReleaseGrabTextures();
        SetScreenManager(previousScreen);
        cameratests::CameraRenderFixture::TearDown();
    }
    // A camera over the part (0.1, 0.2, 0.5, 0.5) of the screen: pixels (75, 266.8, 375, 667).
    Camera* NewGrabCamera()
    {
        Camera* camera = NewCamera("Grabber");
        if (camera != nullptr)
            CameraSetRect(*camera, Rectf(0.1f, 0.2f, 0.5f, 0.5f));
        return camera;
    }
    GrabScreen screen;
    ScreenManager* previousScreen = nullptr;
    ShaderScript::Pass& GrabPass(const char* name)
    {
        pass.kind = ShaderScript::PassKind::kGrabPass;
        pass.grabTextureName = name != nullptr ? FastPropertyNameFromString(name) : -1;
        return pass;
    }
    ShaderScript::Pass pass;
};

TEST_F(CameraGrabHooksTest, TheGrabCameraIsTheCamerasRectangleFormatAndScaling)
{
    Camera* camera = NewGrabCamera();
    ASSERT_NE(camera, nullptr);
    camera->SetAllowDynamicResolution(true);
    GrabCamera values;
    FillGrabCamera(*camera, values);
    EXPECT_FLOAT_EQ(values.pixelX, 75.0f);
    EXPECT_FLOAT_EQ(values.pixelY, 266.8f);
    EXPECT_FLOAT_EQ(values.pixelWidth, 375.0f);
    EXPECT_FLOAT_EQ(values.pixelHeight, 667.0f);
    EXPECT_EQ(values.defaultColorFormat, kRTFormatARGB32);
    EXPECT_TRUE(values.allowDynamicResolution);
    camera->SetTargetIsHDR(true);
    FillGrabCamera(*camera, values);
    EXPECT_EQ(values.defaultColorFormat, kRTFormatDefaultHDR);
}

TEST_F(CameraGrabHooksTest, AGrabPassGrabsTheCurrentCameraOncePerRendering)
{
    Camera* camera = NewGrabCamera();
    ASSERT_NE(camera, nullptr);
    const int32_t id = FastPropertyNameFromString("_BackgroundTexture");
    ShaderPropertySheet sheet;

    // No current camera: nothing grabbed.
    GetRenderManager().SetCurrentCamera(nullptr);
    PassGrab(GrabPass("_BackgroundTexture"), sheet);
    EXPECT_TRUE(device.grabs.empty());
    EXPECT_EQ(sheet.GetTexture(id), nullptr);

    GetRenderManager().SetCurrentCamera(camera);
    PassGrab(GrabPass("_BackgroundTexture"), sheet);
    PassGrab(GrabPass("_BackgroundTexture"), sheet);
    ASSERT_EQ(device.grabs.size(), 1u) << "a named grab is copied once per camera rendering";
    // Each edge rounded: bottom 266.8 -> 267, top 933.8 -> 934.
    EXPECT_EQ(device.grabs[0].x, 75);
    EXPECT_EQ(device.grabs[0].y, 267);
    EXPECT_EQ(device.grabs[0].width, 375);
    EXPECT_EQ(device.grabs[0].height, 667);
    EXPECT_NE(sheet.GetTexture(id), nullptr);

    // The camera has rendered: its grabs go back and the next rendering copies again.
    camera->ReleaseTemporaryRenderResources();
    PassGrab(GrabPass("_BackgroundTexture"), sheet);
    EXPECT_EQ(device.grabs.size(), 2u);
}
// The grab record of the camera's command buffers lives for one rendering: its sheets and textures
// are gone when the camera's temporary render resources are released, and the next rendering starts
// an empty record that copies again.
TEST_F(CameraGrabHooksTest, TheCommandBufferGrabRecordGoesWithTheRendering)
{
    Camera* camera = NewGrabCamera();
    ASSERT_NE(camera, nullptr);
    const int32_t id = FastPropertyNameFromString("_BackgroundTexture");
    GrabCamera values;
    FillGrabCamera(*camera, values);
    for (int rendering = 0; rendering < 2; ++rendering)
    {
        SCOPED_TRACE(rendering);
        CameraGrabMap& grabs = camera->GetCommandBufferGrabs();
        EXPECT_EQ(&grabs, &camera->GetCommandBufferGrabs());
        EXPECT_EQ(grabs.Size(), 0u);
        ShaderPropertySheet sheet;
        CommandBufferGrab grab;
        grab.map = &grabs;
        grab.camera = &values;
        grab.sheet = &sheet;
        PassGrabForCommandBuffer(GrabPass("_BackgroundTexture"), grab);
        PassGrabForCommandBuffer(GrabPass("_BackgroundTexture"), grab);
        ASSERT_EQ(device.grabs.size(), size_t(rendering + 1)) << "one copy per rendering";
        EXPECT_EQ(device.grabs.back().x, 75);
        EXPECT_EQ(device.grabs.back().y, 267);
        EXPECT_NE(sheet.GetTexture(id), nullptr);
        EXPECT_EQ(grabs.Size(), 1u);
        EXPECT_EQ(GetRenderBufferManager().GetInUseTextureCount(), 1u);
        camera->ReleaseTemporaryRenderResources();
        EXPECT_EQ(GetRenderBufferManager().GetInUseTextureCount(), 0u);
    }
    GetGlobalShaderProperties().Clear();
}

} // namespace
