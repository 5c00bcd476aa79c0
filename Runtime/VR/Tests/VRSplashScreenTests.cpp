// The VR splash screen: the quad's factors, the head follow's steps and roll, and the splash run by
// a recording device over a virtual clock with a stand-in first-scene load whose state the test
// sets (4.5 s shown, the wait for the loading step, activation, the device told; fade; escape; the
// synchronous path; the head follow reaching the callback).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraTypes.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Runtime/VR/Tests/VRDeviceTestPlugin.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VRSplashScreen.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace
{
using vrtests::Plugin;
using vrtests::TakeCalls;

constexpr float kDegrees = 3.14159265f / 180.0f;

// A first-scene load whose state the test sets.
class SceneLoadStandIn final : public AsyncOperation
{
public:
    SceneLoadStandIn() : AsyncOperation(kMemDefault) {}
    bool IsDone() const override { return GetState() == AsyncOperationState::kDone; }
    float GetProgress() const override { return 0.0f; }
    bool GetAllowSceneActivation() const override { return allow; }
    void SetAllowSceneActivation(bool value) override
    {
        allow = value;
        allowCalls.push_back(value);
    }
    bool allow = true;
    std::vector<bool> allowCalls;
};

SceneLoadStandIn* g_Load = nullptr;
int g_AsyncLoads = 0;
int g_SyncLoads = 0;

AsyncOperation* LoadAsync()
{
    ++g_AsyncLoads;
    if (g_Load == nullptr)
        return nullptr;
    g_Load->Retain(); // the splash's reference
    return g_Load;
}
void LoadSync()
{
    ++g_SyncLoads;
}
const VRSplashSceneLoader kStandInLoader{&LoadAsync, &LoadSync};

struct FollowReport
{
    int calls = 0;
    Quaternionf head;
    Vector3f offset;
    Vector3f velocity;
};
FollowReport g_Follow;
void RecordFollow(const Quaternionf* head, const Vector3f* offset, const Vector3f* velocity)
{
    ++g_Follow.calls;
    g_Follow.head = *head;
    g_Follow.offset = *offset;
    g_Follow.velocity = *velocity;
}

Quaternionf Euler(float x, float y, float z)
{
    Quaternionf q(0.0f, 0.0f, 0.0f, 1.0f);
    QuaternionFromEuler(q, Vector3f(x * kDegrees, y * kDegrees, z * kDegrees), kOrderZXY);
    return q;
}

Transform* TransformOf(GameObject* gameObject)
{
    return gameObject != nullptr
               ? static_cast<Transform*>(GameObjectQueryComponent(*gameObject, Transform::GetClassRuntimeType()))
               : nullptr;
}

float AngleBetweenForwards(const Quaternionf& a, const Quaternionf& b)
{
    const Vector3f fa = RotateVector(a, Vector3f(0.0f, 0.0f, 1.0f));
    const Vector3f fb = RotateVector(b, Vector3f(0.0f, 0.0f, 1.0f));
    return std::acos(std::fmin(1.0f, std::fmax(-1.0f, Dot(fa, fb)))) / kDegrees;
}

class VRSplashScreenTest : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        vrtests::ResetPlugin();
        Plugin().splashOfferAnswer = 0;
        clock.Install();
        settings = NewManagerObject<PlayerSettings>();
        SetManagerInContext(kManagerPlayerSettings, settings);
        input = NewManagerObject<InputManager>();
        SetManagerInContext(kManagerInputManager, input);
        SetVRSplashSceneLoader(&kStandInLoader);
        g_Load = NEW_WITH_LABEL(SceneLoadStandIn, kMemDefault)();
        g_AsyncLoads = g_SyncLoads = 0;
        g_Follow = FollowReport();
        definition = vrtests::MakeRecordingDefinition("splash");
    }
    void TearDown() override
    {
        if (g_Load != nullptr)
            g_Load->Release();
        g_Load = nullptr;
        SetVRSplashSceneLoader(nullptr);
        SetManagerInContext(kManagerInputManager, nullptr);
        SetManagerInContext(kManagerPlayerSettings, nullptr);
        clock.Uninstall();
        for (Object* object : made)
            DeleteObjectInternal(object);
        vrtests::ResetPlugin();
        EngineTest::TearDown();
    }
    Texture2D* MakeTexture(int width, int height)
    {
        Object* object = ProduceObjectFromType(nullptr, Texture2D::GetClassRuntimeType(), 0, kMemBaseObject,
                                               kCreateObjectDefault);
        made.push_back(object);
        auto* texture = static_cast<Texture2D*>(object);
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, -1));
        return texture;
    }

    // The splash's scene objects go with the test's scene.
    static void Keep(const VRSplashScreen& splash)
    {
        if (GameObject* camera = splash.GetCamera())
            DestroyAtTearDown(camera->GetInstanceID());
        if (GameObject* root = splash.GetRoot())
            DestroyAtTearDown(root->GetInstanceID());
    }

    VirtualClock clock;
    PlayerSettings* settings = nullptr;
    InputManager* input = nullptr;
    VRDeviceDefinition definition{};
    std::vector<Object*> made;
};

TEST(VRSplashQuad, TheWiderSideIsOneAndTheRatioIsTakenInFloatingPoint)
{
    struct Case
    {
        int width, height;
        float scale;
        bool made;
        float widthFactor, heightFactor;
    };
    const Case cases[] = {
        {200, 100, 1.0f, true, 1.0f, 0.5f},    {300, 200, 1.0f, true, 1.0f, 200.0f / 300.0f},
        {100, 200, 1.0f, true, 0.5f, 1.0f},    {64, 64, 1.0f, true, 1.0f, 1.0f},
        {200, 100, 2.0f, true, 2.0f, 1.0f},    {100, 0, 1.0f, false, 0.0f, 0.0f},
        {0, 100, 1.0f, false, 0.0f, 0.0f},     {-4, 100, 1.0f, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        float w = -1.0f, h = -1.0f;
        EXPECT_EQ(VRSplashQuadFactors(c.width, c.height, c.scale, w, h), c.made) << c.width << "x" << c.height;
        EXPECT_NEAR(w, c.widthFactor, 1e-6f) << c.width << "x" << c.height;
        EXPECT_NEAR(h, c.heightFactor, 1e-6f) << c.width << "x" << c.height;
    }
}

TEST(VRSplashFollow, TheSpeedBrakesInsideTheAngleAndAcceleratesBeyondItWithinBounds)
{
    struct Case
    {
        const char* label;
        float amount, speed, angle, dt;
        float expectedAmount, expectedSpeed;
    };
    const Case cases[] = {
        // Inside 7.5 degrees the speed falls by 0.05 x angle per second.
        {"braking", 0.03f, 0.05f, 5.0f, 0.1f, 0.03f + 0.1f * (0.05f - 0.1f * 0.25f), 0.05f - 0.1f * 0.25f},
        // Beyond, it rises by 0.05 per second, never past 0.05.
        {"accelerating", 0.0f, 0.0f, 20.0f, 0.5f, 0.5f * 0.025f, 0.025f},
        {"speed capped", 0.0f, 0.04f, 20.0f, 1.0f, 0.05f, 0.05f},
        // The amount stays within 0 and 0.05; at 0 the speed stops.
        {"amount capped", 0.049f, 0.05f, 30.0f, 1.0f, 0.05f, 0.05f},
        {"amount floored", 0.001f, -0.05f, 7.0f, 1.0f, 0.0f, 0.0f},
        {"amount reaching 0 exactly", 0.05f, -0.049f, 7.0f, 1.0f, 0.0f, -0.05f},
    };
    for (const Case& c : cases)
    {
        VRSplashFollowState state;
        state.amount = c.amount;
        state.speed = c.speed;
        VRSplashAdvanceFollow(state, c.angle, c.dt);
        EXPECT_NEAR(state.amount, c.expectedAmount, 1e-6f) << c.label;
        EXPECT_NEAR(state.speed, c.expectedSpeed, 1e-6f) << c.label;
    }
}

TEST(VRSplashFollow, RemovingTheRollKeepsTheForwardDirectionAndLevelsTheRightVector)
{
    const Quaternionf rotations[] = {Euler(10.0f, 30.0f, 40.0f), Euler(-25.0f, 170.0f, -80.0f),
                                     Euler(0.0f, 0.0f, 90.0f), Euler(45.0f, -60.0f, 0.0f)};
    for (const Quaternionf& q : rotations)
    {
        const Quaternionf level = VRSplashRemoveRoll(q);
        const Vector3f forward = RotateVector(q, Vector3f(0.0f, 0.0f, 1.0f));
        const Vector3f levelForward = RotateVector(level, Vector3f(0.0f, 0.0f, 1.0f));
        EXPECT_NEAR(Dot(forward, levelForward), 1.0f, 1e-5f);
        // No roll: the right vector stays horizontal.
        EXPECT_NEAR(RotateVector(level, Vector3f(1.0f, 0.0f, 0.0f)).y, 0.0f, 1e-5f);
    }
}

// The device's defaults and its splash rule: the splash is wanted when the settings show it or name
// a live texture; the device then takes the first scene over once, and the splash follows the head
// unless the definition locks it.
TEST_F(VRSplashScreenTest, TheDeviceTakesTheFirstSceneOverOnceWhenASplashIsWanted)
{
    const VRSplashSettings defaults = MakeDefaultVRSplashSettings(true);
    EXPECT_EQ(defaults.followHead, 1);
    EXPECT_EQ(defaults.loadAsynchronously, 1);
    EXPECT_FLOAT_EQ(defaults.displayTime, 4.5f);
    EXPECT_NEAR(defaults.backgroundColor.r, 0.30196f, 1e-5f);
    EXPECT_NEAR(defaults.backgroundColor.b, 0.30196f, 1e-5f);
    EXPECT_FLOAT_EQ(defaults.backgroundColor.a, 1.0f);
    EXPECT_FLOAT_EQ(defaults.distance, 1.0f);
    EXPECT_FLOAT_EQ(defaults.fadeTime, 0.0f);
    EXPECT_EQ(defaults.skipOnEscape, 0);
    EXPECT_EQ(MakeDefaultVRSplashSettings(false).followHead, 0);

    SplashScreenSettings& splash = settings->GetSplashScreenSettings();
    splash.m_ShowDurezSplashScreen = false;
    EXPECT_FALSE(VRDevice::ShouldShowSplash());
    splash.m_VirtualRealitySplashScreen.SetInstanceID(MakeTexture(8, 8)->GetInstanceID());
    EXPECT_TRUE(VRDevice::ShouldShowSplash());
    splash.m_VirtualRealitySplashScreen.SetInstanceID(0);
    splash.m_ShowDurezSplashScreen = true;
    EXPECT_TRUE(VRDevice::ShouldShowSplash());

    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    EXPECT_TRUE(device.TakesOverFirstScene());
    device.StartFirstScene();
    EXPECT_FALSE(device.TakesOverFirstScene()) << "the splash's own first-scene load goes through";
    ASSERT_NE(device.GetSplashScreen(), nullptr);
    Keep(*device.GetSplashScreen());
    GameObject* camera = device.GetSplashScreen()->GetCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_STREQ(camera->GetName(), "camera");
    auto* cameraComponent = static_cast<Camera*>(GameObjectQueryComponent(*camera, Camera::GetClassRuntimeType()));
    ASSERT_NE(cameraComponent, nullptr);
    EXPECT_EQ(cameraComponent->GetClearFlags(), CameraClearFlags::kSolidColor);
    EXPECT_NEAR(cameraComponent->GetBackgroundColor().g, 77.0f / 255.0f, 1e-6f);
    ASSERT_NE(device.GetSplashScreen()->GetRoot(), nullptr);
    EXPECT_STREQ(device.GetSplashScreen()->GetRoot()->GetName(), "SplashRootObject");
    // Shutting the device down deletes the splash.
    device.Shutdown();
    EXPECT_EQ(device.GetSplashScreen(), nullptr);
}

// 4.5 s without fade: the texture offered at (0, 0, -3) with its factors, the scene loaded in the
// background without activation, the root deactivated on the first update at or after 4.5 s at
// which the load reached its loading step, the scene activated on a later update, then the device
// told and the splash deleted.
TEST_F(VRSplashScreenTest, TheSplashWaitsForTheLoadingStepThenActivatesTheSceneAndEnds)
{
    Texture2D* texture = MakeTexture(200, 100);
    settings->GetSplashScreenSettings().m_VirtualRealitySplashScreen.SetInstanceID(texture->GetInstanceID());
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    device.SetEnabled(true);
    ASSERT_TRUE(device.IsActive());
    device.StartFirstScene();
    VRSplashScreen* splash = device.GetSplashScreen();
    ASSERT_NE(splash, nullptr);
    Keep(*splash);
    // A texture of the player's own is drawn over black.
    EXPECT_FLOAT_EQ(splash->GetBackgroundColor().a, 0.0f);
    TakeCalls();

    const double start = GetSecondsSinceFirstCall();
    EXPECT_EQ(device.UpdateSplashScreen(), 1);
    EXPECT_TRUE(splash->IsStarted());
    EXPECT_EQ(TakeCalls("splash"),
              std::vector<std::string>{"splash offer " + std::to_string(texture->GetInstanceID()) + " 0 0 -3 1 0.5 1"});
    EXPECT_EQ(g_AsyncLoads, 1);
    EXPECT_EQ(g_Load->allowCalls, std::vector<bool>{false});
    EXPECT_DOUBLE_EQ(splash->GetFadeStartTime() - start, 4.5);

    clock.Advance(4.4);
    EXPECT_EQ(device.UpdateSplashScreen(), 1);
    EXPECT_TRUE(splash->IsShowing());
    clock.Advance(0.2);
    // Still loading: the splash waits with its root shown.
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(device.UpdateSplashScreen(), 1);
    EXPECT_TRUE(splash->IsShowing());
    EXPECT_TRUE(splash->GetRoot()->IsSelfActive());
    g_Load->SetState(AsyncOperationState::kLoaded);
    EXPECT_EQ(device.UpdateSplashScreen(), 1);
    EXPECT_FALSE(splash->IsShowing());
    EXPECT_FALSE(splash->GetRoot()->IsSelfActive());
    EXPECT_EQ(g_Load->allowCalls, std::vector<bool>{false});
    // Activation allowed; the splash lasts until the scene is done.
    EXPECT_EQ(device.UpdateSplashScreen(), 1);
    EXPECT_TRUE(g_Load->allow);
    EXPECT_TRUE(TakeCalls("splash").empty());
    const int32_t references = g_Load->GetRefCount();
    g_Load->SetState(AsyncOperationState::kDone);
    EXPECT_EQ(device.UpdateSplashScreen(), 0);
    EXPECT_EQ(TakeCalls("splash"), std::vector<std::string>{"splash ended"});
    EXPECT_EQ(g_Load->GetRefCount(), references - 1) << "the splash gives its reference back";
    EXPECT_EQ(device.GetSplashScreen(), nullptr);
    EXPECT_EQ(device.UpdateSplashScreen(), 0);
    EXPECT_EQ(g_SyncLoads, 0);
    device.Shutdown();
}

// A load that is done already when the display time is over is not waited for.
TEST_F(VRSplashScreenTest, ALoadAlreadyDoneIsNotWaitedFor)
{
    VRSplashScreen splash(MakeDefaultVRSplashSettings(false), nullptr);
    Keep(splash);
    EXPECT_EQ(splash.Update(nullptr), 1);
    g_Load->SetState(AsyncOperationState::kDone);
    clock.Advance(5.0);
    EXPECT_EQ(splash.Update(nullptr), 1);
    EXPECT_FALSE(splash.IsShowing());
    EXPECT_EQ(splash.Update(nullptr), 0);
}

// A device that takes the texture gets the quad at half width and the camera drawing no eye; the
// 1:2 and 3:2 textures are offered with their floating-point factors.
TEST_F(VRSplashScreenTest, TheOfferCarriesTheFactorsAndADeviceTakingItLeavesTheCameraNoEye)
{
    struct Case
    {
        int width, height, answer;
        const char* scale;
        int32_t eye;
    };
    const Case cases[] = {{100, 200, 1, "0.5 1 1", 0}, {300, 200, 0, "1 0.666667 1", 3}};
    for (const Case& c : cases)
    {
        Texture2D* texture = MakeTexture(c.width, c.height);
        Plugin().splashOfferAnswer = c.answer;
        VRDevice device(&definition);
        ASSERT_TRUE(device.Initialize(true));
        device.SetEnabled(true);
        VRSplashScreen splash(MakeDefaultVRSplashSettings(false), &device);
        Keep(splash);
        TakeCalls();
        EXPECT_TRUE(splash.SetUpTextureAndQuad(texture, 1.0f));
        EXPECT_EQ(TakeCalls("splash"), std::vector<std::string>{"splash offer " + std::to_string(texture->GetInstanceID()) +
                                                               " 0 0 -3 " + c.scale});
        auto* camera = static_cast<Camera*>(GameObjectQueryComponent(*splash.GetCamera(), Camera::GetClassRuntimeType()));
        EXPECT_EQ(camera->GetTargetEye(), c.eye) << c.width << "x" << c.height;
        device.Shutdown();
    }
    // A texture of no size makes no quad and offers nothing.
    VRSplashScreen splash(MakeDefaultVRSplashSettings(false), nullptr);
    Keep(splash);
    LogCapture log;
    Object* object = ProduceObjectFromType(nullptr, Texture2D::GetClassRuntimeType(), 0, kMemBaseObject,
                                           kCreateObjectDefault);
    made.push_back(object);
    EXPECT_FALSE(splash.SetUpTextureAndQuad(static_cast<Texture2D*>(object), 1.0f));
    EXPECT_EQ(log.Count("has no size"), 1u);
}

// With a fade, the background goes from the colour to nothing between the fade start and the end.
TEST_F(VRSplashScreenTest, TheFadeScalesTheBackgroundBetweenItsStartAndEnd)
{
    VRSplashSettings fading = MakeDefaultVRSplashSettings(false);
    fading.fadeTime = 1.5f;
    fading.loadAsynchronously = 0;
    VRSplashScreen splash(fading, nullptr);
    Keep(splash);
    const double start = GetSecondsSinceFirstCall();
    EXPECT_EQ(splash.Update(nullptr), 1);
    EXPECT_DOUBLE_EQ(splash.GetFadeStartTime() - start, 3.0);
    EXPECT_DOUBLE_EQ(splash.GetEndTime() - start, 4.5);
    auto* camera = static_cast<Camera*>(GameObjectQueryComponent(*splash.GetCamera(), Camera::GetClassRuntimeType()));
    clock.Advance(3.75);
    EXPECT_EQ(splash.Update(nullptr), 1);
    EXPECT_NEAR(camera->GetBackgroundColor().r, 0.5f * 77.0f / 255.0f, 1e-5f);
    EXPECT_NEAR(camera->GetBackgroundColor().a, 0.5f, 1e-5f);
    EXPECT_TRUE(splash.IsShowing());
    clock.Advance(1.0);
    // Past the end: the root goes, then the synchronous load ends the splash.
    EXPECT_EQ(splash.Update(nullptr), 1);
    EXPECT_FALSE(splash.IsShowing());
    EXPECT_EQ(g_SyncLoads, 0);
    EXPECT_EQ(splash.Update(nullptr), 0);
    EXPECT_EQ(g_SyncLoads, 1);
    EXPECT_EQ(g_AsyncLoads, 0);
    EXPECT_EQ(splash.GetCamera(), nullptr) << "the splash forgets its objects";
}

// Escape with skip-on-escape ends the splash at once, asking the player to quit, and requests no
// first scene; without the setting escape changes nothing.
TEST_F(VRSplashScreenTest, EscapeSkipsTheSplashOnlyWhenAsked)
{
    for (const bool skip : {true, false})
    {
        VRSplashSettings settingsRecord = MakeDefaultVRSplashSettings(false);
        settingsRecord.skipOnEscape = skip ? 1 : 0;
        VRSplashScreen splash(settingsRecord, nullptr);
        Keep(splash);
        EXPECT_EQ(splash.Update(nullptr), 1);
        input->SetKeyState(27, true);
        EXPECT_EQ(splash.Update(nullptr), skip ? 0 : 1) << skip;
        EXPECT_EQ(input->IsQuitRequested(), skip) << skip;
        input->SetKeyState(27, false);
        input->SetQuitRequested(false);
    }
    EXPECT_EQ(g_SyncLoads, 0);
}

// Head follow: the first step takes the head's rotation (the velocity zero); a head turned less
// than 7.5 degrees away leaves the quad in place once it slowed down; a wider turn makes it drift
// after the head by at most 0.05 of the way a step; it never rolls; the callback hears each step.
TEST_F(VRSplashScreenTest, TheQuadDriftsAfterTheHeadWithoutRolling)
{
    VRSplashSettings following = MakeDefaultVRSplashSettings(true);
    following.displayTime = 1000.0f;
    following.distance = 2.0f;
    VRSplashScreen splash(following, nullptr);
    Keep(splash);
    EXPECT_EQ(splash.Update(&RecordFollow), 1);
    Transform* head = TransformOf(splash.GetCamera());
    Transform* root = TransformOf(splash.GetRoot());
    ASSERT_NE(head, nullptr);
    ASSERT_NE(root, nullptr);
    head->SetLocalRotation(Euler(0.0f, 0.0f, 30.0f)); // rolled only
    clock.Advance(0.1);
    EXPECT_EQ(splash.Update(&RecordFollow), 1);
    ASSERT_EQ(g_Follow.calls, 1);
    EXPECT_EQ(g_Follow.velocity, Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(RotateVector(root->GetRotation(), Vector3f(1.0f, 0.0f, 0.0f)).y, 0.0f, 1e-5f) << "no roll";
    EXPECT_NEAR(root->GetPosition().z, 2.0f, 1e-5f);
    EXPECT_NEAR(g_Follow.offset.z, 2.0f, 1e-5f);

    // A small turn: the quad stays where it is.
    head->SetLocalRotation(Euler(0.0f, 5.0f, 30.0f));
    const Vector3f before = root->GetPosition();
    for (int frame = 0; frame < 20; ++frame)
    {
        clock.Advance(0.1);
        splash.Update(&RecordFollow);
    }
    EXPECT_NEAR((root->GetPosition() - before).x, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(splash.GetFollowState().amount, 0.0f);

    // A wide turn: drift after the head, at most 0.05 of the remaining angle per step.
    head->SetLocalRotation(Euler(0.0f, 40.0f, 30.0f));
    float previous = AngleBetweenForwards(root->GetRotation(), head->GetRotation());
    bool moved = false;
    for (int frame = 0; frame < 200; ++frame)
    {
        clock.Advance(0.5);
        splash.Update(&RecordFollow);
        const float now = AngleBetweenForwards(root->GetRotation(), head->GetRotation());
        EXPECT_LE(now, previous + 1e-3f);
        EXPECT_GE(now, previous * (1.0f - 0.05f) - 1e-3f) << frame;
        moved = moved || now < previous - 1e-3f;
        previous = now;
        EXPECT_NEAR(RotateVector(root->GetRotation(), Vector3f(1.0f, 0.0f, 0.0f)).y, 0.0f, 1e-5f);
    }
    EXPECT_TRUE(moved);
    EXPECT_LT(previous, 7.5f + 1.0f) << "the drift brings the quad near the head";
    EXPECT_LE(splash.GetFollowState().amount, 0.05f);
    EXPECT_EQ(g_Follow.calls, 1 + 20 + 200);
    EXPECT_NEAR(std::sqrt(Dot(g_Follow.offset, g_Follow.offset)), 2.0f, 1e-4f);
}
} // namespace
