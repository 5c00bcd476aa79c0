// Camera stereo: the mono answers without a VR device, the queries and eye matrices through a fake
// one, the single-pass set-up and teardown on the device, and the stereo render's eye sequence.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/Component/CameraMotionVectors.h"
#include "Runtime/Camera/Component/CameraStereo.h"
#include "Runtime/Camera/Component/Tests/CameraRenderFixture.h"
#include "Runtime/Camera/LightmapShaderState.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Tests/LogCapture.h"

namespace
{
// The tests give a fake VR device its answers and the player settings a stereo path, then compare
// the camera's answers, the device's log of calls and what a recording render callback saw.
// Offsets and scales stand in for eye matrices, so one element tells which eye or source a matrix
// came from. The fixture installs the player settings for each test, but a test installs the fake
// device itself, which lets the mono answers be checked first. Teardown takes both away before the
// base fixture goes. Two groups stand apart: the combined-cull check works on bare matrices, and
// the motion-vector test goes through the camera's host object.
Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    Matrix4x4fSetIdentity(m);
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

// The factor marks the source of a projection: 2 is the fake device's left eye (and its combined
// culling), 3 its right eye, and 5 a custom projection set by a test.
Matrix4x4f Scale(float s)
{
    Matrix4x4f m;
    Matrix4x4fSetScale(m, Vector3f(s, s, s));
    return m;
}

// The tolerance is absolute and applies to each element, which suits matrices with entries near 1.
// The eye offsets -0.03 and 0.03 lie 0.06 apart, far beyond 1e-5, so swapped eyes do not pass.
bool Same(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a[i] - b[i]) > 1e-5f)
            return false;
    return true;
}

// A VR device whose answers the tests set and whose calls it records.
class FakeStereoDevice final : public IVRDevice
{
public:
    // These pause, first-scene and present answers are fixed; no test here sets or checks them.
    bool AllowPauseChange(PlayerPauseState, PlayerPauseState) override { return true; }
    void OnPauseChanged(bool) override {}
    bool TakesOverFirstScene() const override { return false; }
    void StartFirstScene() override {}
    bool AllowPresent() const override { return true; }

    // The field is read at each call, so a test can switch the device on or off after installing
    // it, without a second SetVRDevice.
    bool IsActive() const override { return active; }
    bool SupportsSinglePass() const override { return singlePass; }
    // Returning true marks the value as an answer; the camera then reports it in place of its own
    // separation.
    bool GetStereoSeparation(float& value) const override
    {
        value = separation;
        return true;
    }
    int GetActiveEye() const override { return activeEye; }
    // Registration goes into the same log as the render calls, so a test that compares the whole
    // log also proves that no registration happened during a render.
    void RegisterCamera(Camera*) override { calls.push_back("register"); }
    void UnregisterCamera(Camera*) override { calls.push_back("unregister"); }
    // Eye 0 is the left one. The offset is 0.03 and not half the separation (0.064 / 2 = 0.032),
    // so a view worked out from the separation would not match this one.
    bool GetEyeViewMatrix(const Camera&, int eye, Matrix4x4f& view) override
    {
        view = Translation(eye == 0 ? -0.03f : 0.03f, 0.0f, 0.0f);
        return true;
    }
    // The two scales differ, so a projection fetched for the wrong eye fails the comparison.
    bool GetEyeProjectionMatrix(const Camera&, int eye, Matrix4x4f& projection) override
    {
        projection = Scale(eye == 0 ? 2.0f : 3.0f);
        return true;
    }
    // The log keeps the combined flag as a separate text, so a render of one eye ("begin") can be
    // told from one that covers both ("begin combined").
    void BeginStereoRender(Camera&, bool combined) override
    {
        calls.push_back(combined ? "begin combined" : "begin");
    }
    void BeginEye(Camera&, int eye, int mode) override
    {
        calls.push_back("eye " + std::to_string(eye) + " mode " + std::to_string(mode));
    }
    void EndEye(Camera&, int eye) override { calls.push_back("end eye " + std::to_string(eye)); }
    // The combined view sits at zero, midway between the eyes at -0.03 and 0.03.
    bool GetCombinedCulling(const Camera&, Matrix4x4f& view, Matrix4x4f& projection) override
    {
        view = Translation(0.0f, 0.0f, 0.0f);
        projection = Scale(2.0f);
        return true;
    }

    bool active = true;
    // False by default, which gives stereo mode 0 whatever path the player settings ask for. A
    // single-pass test must set it.
    bool singlePass = false;
    float separation = 0.064f;
    // Set by the tests alone: BeginEye does not move it. What is active during a render is
    // therefore read from the graphics device, not from here.
    int activeEye = 0;
    // In call order and never cleared by the device; a test that renders twice clears it between
    // the renders.
    std::vector<std::string> calls;
};

// Records each perform with the camera's view then in force.
class RecordingEyeRender final : public CameraPerformEyeRenderFunction
{
public:
    // The view has to be copied during the call, because the render puts the camera's own matrices
    // back before it returns. The cull results are only checked for being there; the pointer is
    // not kept.
    void Perform(Camera* camera, CameraCullResults* results, uint32_t flags) override
    {
        views.push_back(camera->GetWorldToCameraMatrix());
        renderFlags.push_back(flags);
        sawResults.push_back(results != nullptr);
        activeEyes.push_back(GetGfxDevice().GetStereoActiveEye());
    }
    std::vector<int> activeEyes;
    std::vector<Matrix4x4f> views;
    std::vector<uint32_t> renderFlags;
    std::vector<bool> sawResults;
};

class CameraStereoTest : public cameratests::CameraRenderFixture
{
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so the tests use the player
    // settings without checking the pointer again.
    void SetUp() override
    {
        CameraRenderFixture::SetUp();
        player = NewManagerObject<PlayerSettings>();
        ASSERT_NE(player, nullptr);
        SetManagerInContext(kManagerPlayerSettings, player);
    }
    // The fake device is a member of the fixture and dies with it, so the global pointer to it is
    // cleared first. The settings pointer is cleared too, before the base fixture tears down.
    void TearDown() override
    {
        SetVRDevice(nullptr);
        SetManagerInContext(kManagerPlayerSettings, nullptr);
        CameraRenderFixture::TearDown();
    }
    // The tests choose the path through it: 0 is multi-pass, 1 takes the mode from the graphics
    // caps, and 2 gives mode 2 where instancing is available.
    PlayerSettings* player = nullptr;
    FakeStereoDevice vr;
};
} // namespace

TEST_F(CameraStereoTest, WithoutAVRDeviceEveryAnswerIsMono)
{
    Camera* camera = NewCamera("Mono");
    ASSERT_NE(camera, nullptr);
    EXPECT_FALSE(camera->GetStereoEnabled());
    // 0 and 1 are the eyes, so 2 means that neither is active.
    EXPECT_EQ(camera->GetStereoActiveEye(), 2);
    EXPECT_FLOAT_EQ(camera->GetActiveStereoSeparation(), camera->GetStereoSeparation());
    EXPECT_FALSE(camera->GetVRDictatesFieldOfView());
    EXPECT_FALSE(camera->IsSinglePassStereoUsable());
    EXPECT_EQ(camera->GetSinglePassStereoMode(), 0);
    // With no device to ask, the eye queries fall back to the camera's ordinary view and
    // projection.
    EXPECT_TRUE(Same(camera->GetEyeViewMatrix(CameraEye::kRight), camera->GetWorldToCameraMatrix()));
    EXPECT_TRUE(Same(camera->GetEyeProjectionMatrix(CameraEye::kLeft), camera->GetProjectionMatrix()));
    EXPECT_TRUE(Same(camera->GetStereoProjectionMatrix(CameraEye::kRight), camera->GetProjectionMatrix()));

    // An inactive device, or a camera targeting no eye, is mono as well.
    vr.active = false;
    SetVRDevice(&vr);
    EXPECT_FALSE(camera->GetStereoEnabled());
    EXPECT_EQ(camera->GetStereoActiveEye(), 2);
    vr.active = true;
    EXPECT_TRUE(camera->GetStereoEnabled());
    // The target eye works as a mask: 2 draws the right eye alone and 3 draws both, so 0 leaves no
    // eye to draw and the camera is mono even with an active device.
    camera->SetStereoTargetEye(0);
    EXPECT_FALSE(camera->GetStereoEnabled());
}

TEST_F(CameraStereoTest, AnActiveDeviceGivesTheEyesItsMatricesAndItsSeparation)
{
    Camera* camera = NewCamera("Eyes");
    ASSERT_NE(camera, nullptr);
    SetVRDevice(&vr);
    vr.activeEye = 1;
    ASSERT_TRUE(camera->GetStereoEnabled());
    EXPECT_EQ(camera->GetStereoActiveEye(), 1);
    EXPECT_FLOAT_EQ(camera->GetActiveStereoSeparation(), 0.064f);
    EXPECT_TRUE(Same(camera->GetEyeViewMatrix(CameraEye::kLeft), Translation(-0.03f, 0, 0)));
    EXPECT_TRUE(Same(camera->GetEyeViewMatrix(CameraEye::kRight), Translation(0.03f, 0, 0)));
    EXPECT_TRUE(Same(camera->GetEyeProjectionMatrix(CameraEye::kRight), Scale(3.0f)));
    Matrix4x4f expected;
    // The projection is the left factor. The product's x offset is then 2 * -0.03 = -0.06; the
    // other order would leave it at -0.03 and fail.
    Matrix4x4fMultiply(Scale(2.0f), Translation(-0.03f, 0, 0), expected);
    EXPECT_TRUE(Same(camera->GetEyeViewProjectionMatrix(CameraEye::kLeft), expected));
    // The stored eye matrices are what the render code reads.
    EXPECT_TRUE(Same(camera->GetStereoViewMatrix(CameraEye::kRight), Translation(0.03f, 0, 0)));
    EXPECT_TRUE(Same(camera->GetStereoProjectionMatrix(CameraEye::kLeft), Scale(2.0f)));
}

// A target texture alone turns stereo off although the device is active. The rendering-stereo flag
// overrides that for as long as it is set.
TEST_F(CameraStereoTest, ACameraWithATargetTextureIsStereoOnlyDuringAStereoRender)
{
    Camera* camera = NewCamera("Target");
    ASSERT_NE(camera, nullptr);
    RenderTexture* texture = NewTexture(32, 32, kRTFormatARGB32, 1);
    ASSERT_NE(texture, nullptr);
    CameraSetTargetTexture(*camera, texture);
    SetVRDevice(&vr);
    EXPECT_FALSE(camera->GetStereoEnabled());
    camera->SetIsRenderingStereo(true);
    EXPECT_TRUE(camera->GetStereoEnabled());
    camera->SetIsRenderingStereo(false);
    CameraSetTargetTexture(*camera, nullptr);
}

// The log is not cleared between steps, so each row holds the whole history so far. From the
// default 3 to 1 registers, 1 to 1 adds nothing, 1 to 0 unregisters, and 0 to 3 registers again.
TEST_F(CameraStereoTest, TheTargetEyeRegistersWithTheDeviceOnlyWhenItChanges)
{
    Camera* camera = NewCamera("Register");
    ASSERT_NE(camera, nullptr);
    SetVRDevice(&vr);
    struct Step
    {
        int32_t eye;
        std::vector<std::string> calls;
    };
    const Step steps[] = {
        {camera->GetTargetEye(), {}}, // the value it has: the device is not touched
        {1, {"register"}},
        {1, {"register"}},
        {0, {"register", "unregister"}},
        {0, {"register", "unregister"}},
        {3, {"register", "unregister", "register"}},
    };
    for (const Step& step : steps)
    {
        camera->SetStereoTargetEye(step.eye);
        EXPECT_EQ(camera->GetTargetEye(), step.eye);
        EXPECT_EQ(vr.calls, step.calls) << "eye " << step.eye;
    }
}

TEST_F(CameraStereoTest, ACustomEyeProjectionNeedsTheMultiPassPath)
{
    Camera* camera = NewCamera("Custom");
    ASSERT_NE(camera, nullptr);
    player->m_StereoRenderingPath = 1;
    {
        LogCapture capture;
        // On path 1 the call is refused with one log line and stores nothing: the projection stays
        // implicit and the eye still answers with the camera's own.
        camera->SetStereoProjectionMatrix(CameraEye::kLeft, Scale(5.0f));
        EXPECT_EQ(capture.Count("Can't set custom eye projection matrix when not in multipass mode"), 1u);
    }
    EXPECT_TRUE(camera->GetImplicitStereoProjectionMatrices());
    EXPECT_TRUE(Same(camera->GetStereoProjectionMatrix(CameraEye::kLeft), camera->GetProjectionMatrix()));

    player->m_StereoRenderingPath = 0;
    // The same call is accepted once the path is 0, which shows that the path was the only
    // obstacle.
    camera->SetStereoProjectionMatrix(CameraEye::kLeft, Scale(5.0f));
    EXPECT_FALSE(camera->GetImplicitStereoProjectionMatrices());
    EXPECT_TRUE(Same(camera->GetStereoProjectionMatrix(CameraEye::kLeft), Scale(5.0f)));
    // A custom projection is kept even with a device that has its own.
    SetVRDevice(&vr);
    EXPECT_TRUE(Same(camera->GetEyeProjectionMatrix(CameraEye::kLeft), Scale(5.0f)));
    // After the reset the device is asked again, so the left eye goes from the custom scale 5 to
    // the device's 2.
    camera->ResetStereoProjectionMatrices();
    EXPECT_TRUE(camera->GetImplicitStereoProjectionMatrices());
    EXPECT_TRUE(Same(camera->GetEyeProjectionMatrix(CameraEye::kLeft), Scale(2.0f)));
}

TEST_F(CameraStereoTest, SinglePassModesFollowThePathAndTheCapabilities)
{
    Camera* camera = NewCamera("Modes");
    ASSERT_NE(camera, nullptr);
    SetVRDevice(&vr);
    struct Case
    {
        bool singlePass;
        int32_t path;
        int32_t capsValue;
        bool instancing;
        int32_t mode;
    };
    // Path 1 hands on the caps value, 1 or 3, and needs no instancing. Path 2 gives mode 2 with
    // instancing and falls back to 0 without it. Path 3 gives 0.
    const Case cases[] = {
        {false, 1, 1, true, 0}, // the device draws no single pass
        {true, 0, 1, true, 0},  // multi-pass path
        {true, 1, 1, false, 1}, {true, 1, 3, false, 3}, {true, 2, 1, true, 2},
        {true, 2, 1, false, 0}, {true, 3, 1, true, 0},
    };
    for (const Case& c : cases)
    {
        vr.singlePass = c.singlePass;
        player->m_StereoRenderingPath = c.path;
        GetGraphicsCaps().singlePassStereo = c.capsValue;
        GetGraphicsCaps().hasInstancing = c.instancing;
        EXPECT_EQ(camera->GetSinglePassStereoMode(), c.mode) << c.path << " " << c.capsValue;
    }
    // Each mode maps to a render flag bit of its own, and mode 0 adds none, so the result can be
    // combined with other flags.
    EXPECT_EQ(SinglePassStereoRenderFlag(1), 0x2u);
    EXPECT_EQ(SinglePassStereoRenderFlag(2), 0x100u);
    EXPECT_EQ(SinglePassStereoRenderFlag(3), 0x200u);
    EXPECT_EQ(SinglePassStereoRenderFlag(0), 0u);
}

TEST_F(CameraStereoTest, SinglePassSetUpSetsTheModeKeywordAndEyeMatricesAndTeardownUndoesThem)
{
    Camera* camera = NewCamera("SinglePass");
    ASSERT_NE(camera, nullptr);
    SetVRDevice(&vr);
    GetGraphicsCaps().singlePassStereo = 3;
    struct Case
    {
        uint32_t flags;
        bool on;
        int mode;
        int keyword;
    };
    // With a caps value of 3, flags 0x2 and 0x200 both end in device mode 3 but set different
    // keywords, 27 and 30. 0x4 is no single-pass flag, so nothing is set up and its keyword -1 is
    // never used.
    const Case cases[] = {
        {0x2, true, 3, 27}, {0x100, true, 2, 29}, {0x200, true, 3, 30}, {0x4, false, 0, -1}};
    for (const Case& c : cases)
    {
        GlobalShaderPassState context;
        EXPECT_EQ(CameraSetupSinglePassStereo(*camera, device, context, c.flags), c.on) << c.flags;
        EXPECT_EQ(device.GetSinglePassStereoMode(), c.mode) << c.flags;
        // Exactly one keyword bit may be set; together with the check of the expected bit below,
        // this rules out a leftover from another mode.
        EXPECT_EQ(CountKeywordBits(context.keywords), c.on ? 1 : 0);
        if (c.on)
        {
            // Keywords are bits in 32-bit words: keyword 27 is bit 27 of word 0.
            EXPECT_NE(context.keywords.words[c.keyword / 32] & (1u << (c.keyword % 32)), 0u) << c.flags;
            Matrix4x4f view;
            // Set-up also hands the eye matrices to the graphics device, and index 1 is the right
            // eye there as well.
            device.GetStereoMatrix(1, kStereoMatrixTypeView, &view);
            EXPECT_TRUE(Same(view, Translation(0.03f, 0, 0))) << c.flags;
        }
        // Teardown runs for the refused flag too and must then leave mode 0 and no keywords.
        CameraTeardownSinglePassStereo(device, context, c.flags);
        EXPECT_EQ(device.GetSinglePassStereoMode(), 0);
        EXPECT_EQ(CountKeywordBits(context.keywords), 0);
    }
}

TEST_F(CameraStereoTest, AMultiPassStereoRenderDrawsEachEyeAndPutsTheCameraBack)
{
    Camera* camera = NewCamera("MultiPass");
    ASSERT_NE(camera, nullptr);
    SetVRDevice(&vr);
    player->m_StereoRenderingPath = 0;
    // The render ends on the camera's own targets (the back buffer here): start from them.
    CameraSetTargetTexture(*camera, nullptr);
    camera->ResetAspect();
    // Both matrices are copied before the render, which changes the camera for each eye, so that
    // the restored state has something to be compared with.
    const Matrix4x4f view = camera->GetWorldToCameraMatrix();
    const Matrix4x4f projection = camera->GetProjectionMatrix();
    RecordingEyeRender render;
    CameraStereoRender(*camera, 4, 0, render);
    // Both eyes are targeted, hence the combined start. Eye 0 is ended before eye 1 begins, and
    // mode 0 marks multi-pass.
    EXPECT_EQ(vr.calls, (std::vector<std::string>{"begin combined", "eye 0 mode 0", "end eye 0",
                                                  "eye 1 mode 0", "end eye 1"}));
    ASSERT_EQ(render.views.size(), 2u);
    EXPECT_TRUE(Same(render.views[0], Translation(-0.03f, 0, 0)));
    EXPECT_TRUE(Same(render.views[1], Translation(0.03f, 0, 0)));
    // In multi-pass the caller's flags reach each eye unchanged, with no single-pass bit added.
    EXPECT_EQ(render.renderFlags, (std::vector<uint32_t>{4, 4}));
    EXPECT_EQ(render.sawResults, (std::vector<bool>{true, true}));
    EXPECT_EQ(render.activeEyes, (std::vector<int>{0, 1}));
    EXPECT_FALSE(camera->IsRenderingStereo());
    EXPECT_TRUE(Same(camera->GetWorldToCameraMatrix(), view));
    EXPECT_TRUE(Same(camera->GetProjectionMatrix(), projection));
    EXPECT_TRUE(camera->IsAspectImplicit());

    // One eye targeted: one eye drawn.
    vr.calls.clear();
    // Unlike SetStereoTargetEye, this setter does not reach the device: the log was cleared before
    // it and must hold only the render's calls.
    camera->SetTargetEye(2);
    RecordingEyeRender right;
    CameraStereoRender(*camera, 4, 0, right);
    EXPECT_EQ(vr.calls, (std::vector<std::string>{"begin", "eye 1 mode 0", "end eye 1"}));
    ASSERT_EQ(right.views.size(), 1u);
    EXPECT_TRUE(Same(right.views[0], Translation(0.03f, 0, 0)));
}

TEST_F(CameraStereoTest, ASinglePassStereoRenderDrawsOnceWithTheModesFlag)
{
    Camera* camera = NewCamera("Instanced");
    ASSERT_NE(camera, nullptr);
    SetVRDevice(&vr);
    // Mode 2 needs all three: a device that draws single pass, path 2 and instancing.
    vr.singlePass = true;
    player->m_StereoRenderingPath = 2;
    GetGraphicsCaps().hasInstancing = true;
    camera->SetTargetEye(2); // the device draws single pass for one eye too
    RecordingEyeRender render;
    CameraStereoRender(*camera, 4, 0, render);
    // One begin and end pair for the whole render, passed to the device as eye 0 with mode 2.
    EXPECT_EQ(vr.calls, (std::vector<std::string>{"begin combined", "eye 0 mode 2", "end eye 0"}));
    // Mode 2's bit joins the caller's flags: 4 | 0x100 = 0x104.
    EXPECT_EQ(render.renderFlags, (std::vector<uint32_t>{4 | 0x100}));
    EXPECT_EQ(render.activeEyes, (std::vector<int>{1}));
    EXPECT_FALSE(camera->IsRenderingStereo());
}

TEST(StereoCombinedCull, EyeViewsNearTheCombinedViewShareItsCull)
{
    struct Case
    {
        const char* name;
        Matrix4x4f left, right;
        bool within;
    };
    Matrix4x4f turned = Translation(0, 0, 0);
    turned[0] = 0.999f; // a rotation row 0.001 away: still within
    Matrix4x4f turnedMore = Translation(0, 0, 0);
    turnedMore[1] = 0.01f;
    // With a limit of 0.05, an offset of 0.03 passes and 0.2 does not. The rotation limit is
    // tighter: 0.001 passes, but 0.01 fails although it is below 0.05.
    const Case cases[] = {
        {"eyes either side", Translation(-0.03f, 0, 0), Translation(0.03f, 0, 0), true},
        {"an eye too far", Translation(-0.03f, 0, 0), Translation(0.2f, 0, 0), false},
        {"rotation within tolerance", turned, Translation(0.03f, 0, 0), true},
        {"rotated eye", turnedMore, Translation(0.03f, 0, 0), false},
    };
    const Matrix4x4f combined = Translation(0, 0, 0);
    for (const Case& c : cases)
    {
        const Matrix4x4f eyes[2] = {c.left, c.right};
        EXPECT_EQ(StereoEyeViewsWithinCombinedCull(combined, eyes, 0.05f), c.within) << c.name;
    }
}

// Setting custom views puts the camera in view mode 1, with a cull for each eye. The update moves
// it to mode 2 when both views lie close enough to the combined one, as at -0.03 and 0.03, and
// leaves it in mode 1 when one is at 0.5.
TEST_F(CameraStereoTest, CustomEyeViewsNearTheCombinedViewShareOneCull)
{
    Camera* camera = NewCamera("Custom views");
    ASSERT_NE(camera, nullptr);
    SetVRDevice(&vr);
    camera->SetStereoSeparation(0.06f);
    struct Case
    {
        float leftX, rightX;
        int32_t mode;
        bool singlePassUsable;
    };
    const Case cases[] = {{-0.03f, 0.03f, 2, true}, {-0.03f, 0.5f, 1, false}};
    for (const Case& c : cases)
    {
        // Setting the views again must also undo the mode 2 left by the first case, which the
        // assertion on mode 1 checks.
        camera->SetStereoViewMatrix(CameraEye::kLeft, Translation(c.leftX, 0, 0));
        camera->SetStereoViewMatrix(CameraEye::kRight, Translation(c.rightX, 0, 0));
        ASSERT_EQ(camera->GetStereoViewMode(), 1);
        EXPECT_FALSE(camera->IsSinglePassStereoUsable()); // custom views: one cull per eye
        camera->UpdateStereoViewModeForCombinedCull();
        EXPECT_EQ(camera->GetStereoViewMode(), c.mode) << c.rightX;
        EXPECT_EQ(camera->IsSinglePassStereoUsable(), c.singlePassUsable) << c.rightX;
        // The custom views are the eyes' own in every mode.
        EXPECT_TRUE(Same(camera->GetEyeViewMatrix(CameraEye::kRight), Translation(c.rightX, 0, 0)));
    }
    // The last custom right view was at 0.5, so 0.03 here can only be the device's answer.
    camera->ResetStereoViewMatrices();
    EXPECT_TRUE(Same(camera->GetEyeViewMatrix(CameraEye::kRight), Translation(0.03f, 0, 0)));
}

// Drawn eye by eye, each eye's motion vectors are measured against that eye's matrix of the frame
// before: the left eye drawn first must not read the right eye's, the one drawn last. A mono camera
// still reads the one matrix it stores.
TEST_F(CameraStereoTest, EachEyeDrawnApartMeasuresItsMotionAgainstItsOwnLastMatrix)
{
    Camera* camera = NewCamera("Motion eyes");
    ASSERT_NE(camera, nullptr);
    SetVRDevice(&vr);
    ASSERT_TRUE(camera->GetStereoEnabled());
    std::unique_ptr<MotionVectorHost> host = MakeCameraMotionVectorHost(*camera, device);
    const Matrix4x4f left[2] = {Translation(-0.5f, 0, 0), Translation(-0.5f, 0, 0)};
    const Matrix4x4f right[2] = {Translation(0.5f, 0, 0), Translation(0.5f, 0, 0)};
    // One frame: each eye's pass stores its matrix, then the frame's end makes them the previous.
    vr.activeEye = 0;
    // The stored matrix goes to the eye that the device reports as active, so activeEye must be
    // set before each store.
    host->StorePreviousViewProjections(left, false);
    vr.activeEye = 1;
    host->StorePreviousViewProjections(right, false);
    // Only this copy makes the stored matrices the previous ones. It comes after both eyes, as at
    // the end of a frame.
    camera->CopyCurrentToPreviousViewProjection();

    const struct
    {
        int eye;
        const Matrix4x4f& previous;
    } eyes[] = {{0, left[0]}, {1, right[0]}};
    for (const auto& e : eyes)
    {
        SCOPED_TRACE(e.eye);
        vr.activeEye = e.eye;
        const MotionVectorFrame frame = GatherCameraMotionVectorFrame(*camera);
        // Both slots hold the matrix of the eye being drawn, so a read through either index gives
        // the same eye.
        EXPECT_TRUE(Same(frame.previousViewProjection[0], e.previous));
        EXPECT_TRUE(Same(frame.previousViewProjection[1], e.previous));
    }
    SetVRDevice(nullptr);
    ASSERT_FALSE(camera->GetStereoEnabled());
    // The mono camera reads its single stored matrix, last written by the right eye's pass, hence
    // the 0.5 offset.
    EXPECT_TRUE(Same(GatherCameraMotionVectorFrame(*camera).previousViewProjection[0], right[0]));
}
