// The render context: its reset values (user data made and emptied, the bloom target -1, eye count
// and stereo mode kept), the camera set-up mono and stereo (through a VR device whose answers the test
// sets), the descriptor rule (format 7 keeps the source's, read/write 1 is linear, overrides above 0
// only, the 2D-array fix-up in stereo for buffer temporaries) and a temporary texture of that size.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Managed/PostProcessing/Core/EffectRenderContext.h"
#include "Managed/PostProcessing/Core/TemporalAaPass.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Runtime/Export/Tests/GraphicsTestState.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/PlayerSettings.h"

namespace posttests
{
namespace
{
using Vantorel::Post::EffectRenderContext;
using Vantorel::Post::UserDataMap;
namespace RA = RazezAraruz;

// A stereo device with an eye texture of 1200 x 1000 as a 2D array.
class EyeTextureDevice final : public IVRDevice
{
public:
    bool AllowPauseChange(PlayerPauseState, PlayerPauseState) override { return true; }
    void OnPauseChanged(bool) override {}
    bool TakesOverFirstScene() const override { return false; }
    void StartFirstScene() override {}
    bool AllowPresent() const override { return true; }
    bool IsActive() const override { return true; }
    // Answers from the field, so a test can change the eye without installing another device.
    int GetActiveEye() const override { return activeEye; }
    // Twice the 600 x 500 of the descriptor below, so that a test can tell which source a size
    // came from: the frame size uses the descriptor, the screen size uses these two.
    int32_t GetEyeTextureWidth() const override { return 1200; }
    int32_t GetEyeTextureHeight() const override { return 1000; }
    bool GetEyeTextureDescriptor(::RenderTextureDescriptor& descriptor) const override
    {
        // Starting from a fresh descriptor means that only the fields set below differ from its
        // defaults.
        descriptor = ::RenderTextureDescriptor{};
        descriptor.width = 600;
        descriptor.height = 500;
        descriptor.colorFormat = 9;
        descriptor.dimension = 5;
        descriptor.volumeDepth = 2;
        descriptor.vrUsage = 2;
        return true;
    }
    int activeEye = 0;
};

// Gives each test a null graphics device, player settings in their manager slot and a VR device
// that is installed only where a test asks for it.
class EffectRenderContextTest : public PostObjectsTest
{
protected:
    void SetUp() override
    {
        PostObjectsTest::SetUp();
        // A fatal assertion in the base set-up returns from that function only, so this one has to
        // stop by itself.
        if (HasFatalFailure())
            return;
        // The device has to be in place before a test makes cameras and render textures.
        m_Graphics.Install(m_Device);
        m_Graphics.AllowRenderTargets();
        m_Player = NewManagerObject<PlayerSettings>();
        ASSERT_NE(m_Player, nullptr);
        SetManagerInContext(kManagerPlayerSettings, m_Player);
    }
    void TearDown() override
    {
        // The device is a member of this fixture, so the global pointer to it must be cleared
        // before the fixture goes. The remaining steps have an order as well: cameras let go of
        // their targets, the targets are destroyed, the settings slot is emptied, the base tears
        // down its objects, and the graphics state is restored last.
        SetVRDevice(nullptr);
        // Ids are kept instead of pointers, so a camera that is already gone is looked up as null
        // and skipped.
        for (std::int32_t id : m_Cameras)
            if (auto* camera = static_cast<RA::Camera*>(RA::Object::FindObjectFromInstanceID(id)))
                camera->set_targetTexture(nullptr);
        m_Cameras.clear();
        for (std::int32_t id : m_Targets)
            RA::Object::DestroyImmediate(RA::Object::FindObjectFromInstanceID(id));
        m_Targets.clear();
        SetManagerInContext(kManagerPlayerSettings, nullptr);
        PostObjectsTest::TearDown();
        m_Graphics.Restore();
    }
    // A camera drawing into a 640 x 360 target of its own (a stereo camera draws to the eyes).
    RA::Camera* NewCamera(bool withTarget = true)
    {
        auto* object = static_cast<RA::GameObject*>(ManagedObjectForNative(NewGameObject("Context Camera")));
        RA::Camera* camera = object->AddComponent<RA::Camera>();
        // Noted before the early return, so that a camera without a target is on the list too.
        m_Cameras.push_back(camera->GetInstanceID());
        if (!withTarget)
            return camera;
        auto* target =
            static_cast<RA::RenderTexture*>(scripting::ObjectNew(RA::RenderTexture::ManagedClass()));
        // ObjectNew is followed by an explicit construct call, which must come before the id is
        // read and before the camera gets the texture.
        target->ConstructWithDepth(640, 360, 0);
        m_Targets.push_back(target->GetInstanceID());
        camera->set_targetTexture(target);
        return camera;
    }
    // The tests start from a context that has been reset once, since Reset is what makes the user
    // data map and sets the bloom target to -1.
    EffectRenderContext* ResetContext()
    {
        EffectRenderContext* context = EffectRenderContext::New();
        context->Reset();
        return context;
    }
    std::vector<std::int32_t> m_Targets;
    std::vector<std::int32_t> m_Cameras;
    enginetests::GraphicsTestState m_Graphics;
    // As a member it outlives TearDown, where the graphics state is restored.
    GfxDeviceNull m_Device;
    PlayerSettings* m_Player = nullptr;
    EyeTextureDevice m_Eyes;
};

class ContextWarmUp : public enginetests::WarmUpRun<EffectRenderContextTest>
{
protected:
    void Exercise() override
    {
        EffectRenderContext* context = ResetContext();
        // Puts an entry in the map so that the next Reset has something to empty.
        context->get_userData()->Set(scripting::StringNew("slot"), context);
        context->Reset();
        context->set_camera(NewCamera());
        RA::RenderTexture::ReleaseTemporary(context->GetScreenTemporaryTexture(0, 7, 0, 0, 0));
        // The texture released above goes back to the pool; this clears the pool.
        GetRenderBufferManager().Cleanup();
        // Only the stereo part runs with the device. It is taken out again before the last call.
        SetVRDevice(&m_Eyes);
        context->set_camera(NewCamera(false));
        (void)context->ScreenDescriptor(0, 7, 0, 0, 0, true);
        SetVRDevice(nullptr);
        (void)Raised([&] { context->GetScreenTemporary(nullptr, 1, 0, 7, 0, 1, 0, 0); });
    }
};
[[maybe_unused]] const bool g_ContextWarmUp = enginetests::AddTestWarmUp(
    []
    {
        ContextWarmUp warm;
        warm.Run();
    });

TEST_F(EffectRenderContextTest, ResetRestoresTheTableAndKeepsTheEyeFields)
{
    EffectRenderContext* context = ResetContext();
    ASSERT_NE(context->get_userData(), nullptr);
    EXPECT_EQ(context->get_userData()->GetCount(), 0);
    EXPECT_EQ(context->bloomTargetId, -1);
    // From here each field gets a value that differs from its reset value, so a value seen after
    // Reset must come from Reset or have been kept on purpose.
    context->get_userData()->Set(scripting::StringNew("custom"), context);
    context->set_width(99);
    context->set_flipY(true);
    context->set_sceneView(true);
    context->set_sourceFormat(9);
    context->set_eyeCount(2);
    context->set_stereoMode(2);
    context->bloomTargetId = 12;
    context->physicalCamera = true;
    context->sourceDescriptor.width = 33;
    context->set_antialiasing(Vantorel::Post::AntialiasingMode::Temporal);
    context->set_temporalAa(Vantorel::Post::TemporalAaPass::New());
    // Held across Reset to show that the same map is emptied, not replaced.
    UserDataMap* map = context->get_userData();
    context->Reset();
    EXPECT_EQ(context->get_userData(), map) << "made once, then emptied";
    EXPECT_EQ(map->GetCount(), 0);
    EXPECT_EQ(context->get_width(), 0);
    EXPECT_FALSE(context->get_flipY());
    EXPECT_FALSE(context->get_sceneView());
    // The context's source format goes to 0 while the descriptor's colour format goes to 7: they
    // are two separate fields.
    EXPECT_EQ(context->get_sourceFormat(), 0);
    EXPECT_EQ(context->bloomTargetId, -1);
    EXPECT_FALSE(context->physicalCamera);
    EXPECT_EQ(context->sourceDescriptor.width, 0);
    EXPECT_EQ(context->sourceDescriptor.height, 0);
    // A usable template: one sample, volume depth 1, the default format, 2D.
    EXPECT_EQ(context->sourceDescriptor.msaaSamples, 1);
    EXPECT_EQ(context->sourceDescriptor.volumeDepth, 1);
    EXPECT_EQ(context->sourceDescriptor.colorFormat, 7);
    EXPECT_EQ(context->sourceDescriptor.dimension, 2);
    EXPECT_EQ(context->get_camera(), nullptr);
    // The two fields Reset must not touch. Both were set to 2 above, so keeping them is visible.
    EXPECT_EQ(context->get_eyeCount(), 2);
    EXPECT_EQ(context->get_stereoMode(), 2);
    EXPECT_EQ(context->get_antialiasing(), Vantorel::Post::AntialiasingMode::None);
    EXPECT_EQ(context->get_temporalAa(), nullptr);
}

TEST_F(EffectRenderContextTest, TemporalAntialiasingIsActiveInItsModeOutsideTheSceneViewWhereSupported)
{
    using Vantorel::Post::AntialiasingMode;
    EffectRenderContext* context = ResetContext();
    EXPECT_FALSE(context->TemporalAaActive()) << "no pass";
    context->set_antialiasing(AntialiasingMode::Temporal);
    // The right mode alone is not enough, and asking without a pass gives false instead of
    // raising.
    EXPECT_FALSE(context->TemporalAaActive()) << "no pass";
    Vantorel::Post::TemporalAaPass* pass = Vantorel::Post::TemporalAaPass::New();
    context->set_temporalAa(pass);
    // Support depends on the host, so it is part of the expected value. Where the pass is not
    // supported, all eight combinations below expect false.
    const bool supported = pass->IsSupported();
    for (AntialiasingMode mode :
         {AntialiasingMode::None, AntialiasingMode::Fxaa, AntialiasingMode::Smaa, AntialiasingMode::Temporal})
        for (bool sceneView : {false, true})
        {
            SCOPED_TRACE(std::to_string(static_cast<int>(mode)) + (sceneView ? " scene view" : ""));
            context->set_antialiasing(mode);
            context->set_sceneView(sceneView);
            EXPECT_EQ(context->TemporalAaActive(),
                      mode == AntialiasingMode::Temporal && !sceneView && supported);
        }
}

TEST_F(EffectRenderContextTest, AMonoCameraSizesTheFrameAndTheScreen)
{
    EffectRenderContext* context = ResetContext();
    // Set before the camera so that the last check can show that a mono camera does not write this
    // field.
    context->set_stereoMode(2);
    RA::Camera* camera = NewCamera();
    context->set_camera(camera);
    EXPECT_EQ(context->get_camera(), camera);
    // Frame size, screen size and source descriptor all follow the camera's 640 x 360 target; only
    // in stereo do frame and screen differ.
    EXPECT_EQ(context->get_width(), 640);
    EXPECT_EQ(context->get_height(), 360);
    EXPECT_EQ(context->get_screenWidth(), 640);
    EXPECT_EQ(context->get_screenHeight(), 360);
    EXPECT_EQ(context->sourceDescriptor.width, 640);
    EXPECT_EQ(context->sourceDescriptor.height, 360);
    EXPECT_FALSE(context->get_stereo());
    EXPECT_EQ(context->get_eyeCount(), 1);
    EXPECT_EQ(context->get_stereoMode(), 2) << "mono leaves the stereo mode";
}

TEST_F(EffectRenderContextTest, AStereoCameraTakesTheEyeTexture)
{
    // Installed before the camera is made and taken out in TearDown, so a failed assertion in the
    // loop cannot leave it behind.
    SetVRDevice(&m_Eyes);
    for (int eye : {0, 1})
    {
        m_Eyes.activeEye = eye;
        EffectRenderContext* context = ResetContext();
        // Reset keeps the eye count, so it is set to 2 here to show that the camera brings it down
        // to 1.
        context->set_eyeCount(2);
        RA::Camera* camera = NewCamera(false);
        // Checks the set-up: if the camera were not stereo, the failures below would say nothing
        // about the context.
        ASSERT_TRUE(camera->get_stereoEnabled());
        context->set_camera(camera);
        EXPECT_TRUE(context->get_stereo());
        EXPECT_EQ(context->get_stereoMode(), 1);
        EXPECT_EQ(context->get_eyeCount(), 1);
        // The right eye only while the camera reports it (this host's binding renders the left eye
        // outside a multi-pass render).
        EXPECT_EQ(context->get_activeEye(), camera->get_stereoActiveEye() == 1 ? 1 : 0);
        EXPECT_NE(context->get_activeEye(), 2);
        // The frame takes the descriptor's 600 x 500, the screen takes the device's 1200 x 1000.
        EXPECT_EQ(context->get_width(), 600);
        EXPECT_EQ(context->get_height(), 500);
        EXPECT_EQ(context->get_screenWidth(), 1200);
        EXPECT_EQ(context->get_screenHeight(), 1000);
        EXPECT_EQ(context->sourceDescriptor.dimension, 5);
        EXPECT_EQ(context->sourceDescriptor.vrUsage, 2);
        // A buffer temporary of a 2D-array eye texture is made 2D; the texture form keeps the array.
        EXPECT_EQ(context->ScreenDescriptor(0, 7, 0, 0, 0, true).dimension, 2);
        EXPECT_EQ(context->ScreenDescriptor(0, 7, 0, 0, 0, false).dimension, 5);
        // The fix-up changes the dimension only: the volume depth of 2 is carried over.
        EXPECT_EQ(context->ScreenDescriptor(0, 7, 0, 0, 0, true).volumeDepth, 2);
    }
}

TEST_F(EffectRenderContextTest, DescriptorsFollowTheSourceUnlessAskedOtherwise)
{
    EffectRenderContext* context = ResetContext();
    context->set_camera(NewCamera());
    // Set after the camera, because set_camera fills the source descriptor. The values from here
    // on differ from the reset ones where those are known, so a field that was not copied would
    // show.
    context->sourceDescriptor.colorFormat = 9;
    context->sourceDescriptor.msaaSamples = 4;
    context->sourceDescriptor.set_enableRandomWrite(true);
    context->sourceDescriptor.set_useMipMap(true);
    context->sourceDescriptor.set_autoGenerateMips(false);
    context->sourceDescriptor.shadowSamplingMode = 1;
    // The first five columns are the arguments in call order, the rest are the expected results.
    struct Case
    {
        std::int32_t depth, format, readWrite, widthOverride, heightOverride;
        std::int32_t width, height, colorFormat;
        bool sRGB;
    };
    // Format 7 gives the source's 9, while 2 and 0 are taken as they are, so 0 does not mean
    // unset. Read/write 1 gives linear; 0 and 2 give sRGB. The overrides work one by one: 128 and
    // 0 give 128 x 360, 0 and 64 give 640 x 64, and -5 and -1 leave 640 x 360.
    for (const Case& c : {Case{0, 7, 0, 0, 0, 640, 360, 9, true}, Case{24, 7, 1, 0, 0, 640, 360, 9, false},
                          Case{0, 2, 0, 0, 0, 640, 360, 2, true}, Case{0, 7, 2, 128, 0, 128, 360, 9, true},
                          Case{0, 7, 0, -5, -1, 640, 360, 9, true}, Case{16, 0, 1, 0, 64, 640, 64, 0, false}})
    {
        RA::RenderTextureDescriptor d = context->ScreenDescriptor(c.depth, c.format, c.readWrite,
                                                                  c.widthOverride, c.heightOverride, true);
        EXPECT_EQ(d.width, c.width);
        EXPECT_EQ(d.height, c.height);
        EXPECT_EQ(d.colorFormat, c.colorFormat);
        EXPECT_EQ(d.get_sRGB(), c.sRGB);
        // The depth bits come from the argument, not from the source.
        EXPECT_EQ(d.get_depthBufferBits(), c.depth);
        // From here on the fields have no argument of their own and must arrive from the source
        // unchanged in each case.
        EXPECT_EQ(d.msaaSamples, 4);
        EXPECT_TRUE(d.get_enableRandomWrite());
        EXPECT_TRUE(d.get_useMipMap());
        EXPECT_FALSE(d.get_autoGenerateMips());
        EXPECT_EQ(d.shadowSamplingMode, 1);
        EXPECT_EQ(d.dimension, 2);
    }
    // Not stereo: no fix-up even for an array source.
    context->sourceDescriptor.dimension = 5;
    EXPECT_EQ(context->ScreenDescriptor(0, 7, 0, 0, 0, true).dimension, 5);
}

TEST_F(EffectRenderContextTest, ATemporaryTextureHasTheScreenSize)
{
    EffectRenderContext* context = ResetContext();
    context->set_camera(NewCamera());
    // Only the height is overridden, so the width stays at the camera's 640 and the texture is 640
    // x 90.
    RA::RenderTexture* texture = context->GetScreenTemporaryTexture(0, 7, 1, 0, 90);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->get_width(), 640);
    EXPECT_EQ(texture->get_height(), 90);
    RA::RenderTexture::ReleaseTemporary(texture);
    // The pool's free texture goes with the test.
    GetRenderBufferManager().Cleanup();
    // With a null command buffer the call has to raise, even though the context has a valid camera
    // and size.
    scripting::Exception* raised = Raised([&] { context->GetScreenTemporary(nullptr, 1, 0, 7, 0, 1, 0, 0); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(raised->m_Class, scripting::NullReferenceException::ManagedClass());
}
} // namespace
} // namespace posttests
