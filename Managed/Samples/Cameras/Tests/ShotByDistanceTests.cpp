// The shot-by-distance extension of the camera sample on a real external camera: the shot score
// scaled by 1 / (1 + d / falloff) at the final stage only, the nearer of two cameras scoring better,
// unusable falloffs and distances, and a missing target logged once with the score left alone.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/Samples/Cameras/SampleShotByDistance.h"
#include "Managed/Vevazuraduz/Core/VevazuraduzExternalCamera.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraRegistry.h"
#include "Runtime/Mono/MonoScript.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/Engine/WarmUpRun.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
namespace
{
using Samples::ShotByDistance;
using Vevazuraduz::CameraState;
using Vevazuraduz::PipelineStage;
using Vevazuraduz::Vector3;
using Vevazuraduz::VevazuraduzExternalCamera;
using Vevazuraduz::VirtualCameraRegistry;

// Checks the distance scoring at three levels: the factor function on plain numbers, the callback
// with a hand-made state, and a whole external camera whose computed state carries the score. The
// fixture builds rigs of a camera, the extension and a target, and Score runs one computation and
// reads the result. The camera registry outlives each test, so its update status is reset on both
// sides of it. A warm-up runs the scoring and missing-target paths once.
const Vector3 kUp{0.0f, 1.0f, 0.0f};

// The factor computed here in double precision, apart from the extension's own code.
double ExpectedFactor(double distance, double falloff)
{
    return 1.0 / (1.0 + distance / falloff);
}

class ShotByDistanceTest : public ScriptedEngineTest
{
protected:
    void SetUp() override
    {
        ScriptedEngineTest::SetUp();
        VirtualCameraRegistry::ResetUpdateStatus();
    }
    void TearDown() override
    {
        ScriptedEngineTest::TearDown();
        // Runs after the base teardown, so the registry is updated once the test's objects have
        // been dealt with. The status reset comes last so that nothing this update records reaches
        // the next test.
        VirtualCameraRegistry::get_Instance()->UpdateActiveCamerasAt(0, kUp, 0.1f, -1000.0f, 0);
        VirtualCameraRegistry::ResetUpdateStatus();
    }
    // Returns null if the script could not be added. The cast is unchecked and relies on the
    // behaviour having been made from T's own class.
    template <class T>
    T* Add(::GameObject& object)
    {
        ::MonoBehaviour* behaviour = AddScript(object, T::ManagedClass());
        if (behaviour == nullptr)
            return nullptr;
        Track(static_cast<::Object*>(FindMonoScriptByClass(T::ManagedClass())));
        return static_cast<T*>(behaviour->GetInstance());
    }
    RazezAraruz::GameObject* Wrapper(::GameObject* native)
    {
        return static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(native));
    }
    // The pointers stay null when a script could not be added, so tests assert the ones they need
    // before calling Score.
    struct Rig
    {
        VevazuraduzExternalCamera* camera = nullptr;
        ShotByDistance* shot = nullptr;
        RazezAraruz::Transform* target = nullptr;
    };
    // An external camera at position with the extension on its object, scoring by the target.
    Rig NewRig(const char* name, Vector3 position)
    {
        Rig rig;
        ::GameObject* object = NewGameObject(name);
        // The camera component goes on first, so it is already there when the external camera
        // script is added.
        Wrapper(object)->AddComponent<RazezAraruz::Camera>();
        rig.camera = Add<VevazuraduzExternalCamera>(*object);
        rig.shot = Add<ShotByDistance>(*object);
        // Each rig gets a target object of its own; a test with two rigs has to move both.
        rig.target = Wrapper(NewGameObject("Target"))->get_transform();
        if (rig.camera != nullptr)
            rig.camera->get_transform()->set_position(position);
        if (rig.shot != nullptr)
            rig.shot->target = rig.target;
        return rig;
    }
    static float Score(Rig& rig)
    {
        // Calls the camera directly instead of running frames. Without scaling the score comes out
        // as 1, so the value returned is the extension's factor itself.
        rig.camera->ComputeState(kUp, 0.1f);
        return rig.camera->get_State().ShotScore;
    }
};

class ShotByDistanceWarmUp : public WarmUpRun<ShotByDistanceTest>
{
protected:
    void Exercise() override
    {
        // In place before the second Score, which logs the missing-target error.
        LogCapture capture;
        Rig rig = NewRig("warm", Vector3{0.0f, 0.0f, 0.0f});
        if (rig.camera == nullptr || rig.shot == nullptr)
            return;
        (void)Score(rig);
        // Clearing the target sends the next Score down the branch that formats and logs the
        // message.
        rig.shot->target = nullptr;
        (void)Score(rig);
    }
};
void WarmUpShotByDistance()
{
    ShotByDistanceWarmUp warm;
    warm.Run();
}
[[maybe_unused]] const bool g_ShotByDistanceWarmUp = AddTestWarmUp(&WarmUpShotByDistance);

TEST_F(ShotByDistanceTest, TheScoreFallsWithTheDistanceToTheTarget)
{
    // Distances are worked out by hand: (4, 6, 3) is 3 and 4 away on two axes, hence 5, and scores
    // 1 / (1 + 5 / 10), about 0.667. The target at (1, 2, 5) is 2 away with falloff 0.5 and scores
    // 0.2.
    struct Case
    {
        Vector3 target;
        float falloff;
        double distance;
    };
    // The camera stands at (1, 2, 3).
    const Case cases[] = {
        {{1, 2, 3}, 10.0f, 0.0},   {{1, 2, 13}, 10.0f, 10.0}, {{4, 6, 3}, 10.0f, 5.0},
        {{1, 2, 33}, 10.0f, 30.0}, {{1, 2, 5}, 0.5f, 2.0},    {{-11, 2, 3}, 4.0f, 12.0},
    };
    for (const Case& c : cases)
    {
        // A new rig for each case keeps state from carrying over.
        Rig rig = NewRig("Shot", Vector3{1.0f, 2.0f, 3.0f});
        ASSERT_NE(rig.camera, nullptr);
        ASSERT_NE(rig.shot, nullptr);
        rig.shot->falloff = c.falloff;
        rig.target->set_position(c.target);
        EXPECT_NEAR(Score(rig), ExpectedFactor(c.distance, c.falloff), 1e-6)
            << c.distance << " / " << c.falloff;
    }
}

TEST_F(ShotByDistanceTest, TheNearerOfTwoCamerasScoresBetterAndTheLeadChangesAtTheMiddle)
{
    // The cameras differ only in x, 18 against 30, so the lead must change at x = 24.
    Rig west = NewRig("West", Vector3{18.0f, 2.0f, -6.0f});
    Rig east = NewRig("East", Vector3{30.0f, 2.0f, -6.0f});
    ASSERT_NE(west.shot, nullptr);
    ASSERT_NE(east.shot, nullptr);
    struct Case
    {
        float x;
        int leader; // -1 west, 0 equal, 1 east
    };
    // At 23.9 the x offsets are 5.9 and 6.1, and the scores about 0.539 and 0.535. The close cases
    // on either side of 24 pin down where the lead changes.
    const Case cases[] = {{20.0f, -1}, {23.9f, -1}, {24.0f, 0}, {24.1f, 1}, {29.0f, 1}};
    for (const Case& c : cases)
    {
        west.target->set_position(Vector3{c.x, 0.5f, 0.0f});
        east.target->set_position(Vector3{c.x, 0.5f, 0.0f});
        const float w = Score(west);
        const float e = Score(east);
        if (c.leader < 0)
            EXPECT_GT(w, e) << c.x;
        else if (c.leader > 0)
            EXPECT_GT(e, w) << c.x;
        else
            EXPECT_NEAR(w, e, 1e-6f) << c.x;
    }
}

TEST_F(ShotByDistanceTest, OnlyTheFinalStageIsScaled)
{
    Rig rig = NewRig("Shot", Vector3{0.0f, 0.0f, 0.0f});
    ASSERT_NE(rig.shot, nullptr);
    rig.target->set_position(Vector3{0.0f, 0.0f, 10.0f});
    for (const PipelineStage stage : {PipelineStage::Body, PipelineStage::Aim, PipelineStage::Noise})
    {
        // Starting from 0.75 instead of 1 shows up a score that is overwritten as well as one that
        // is scaled.
        CameraState state = CameraState::get_Default();
        state.ShotScore = 0.75f;
        // The callback is called directly because ComputeState would hand back only the finished
        // state, not the effect of one stage.
        rig.shot->PostStageCallback(rig.camera, stage, state, 0.1f);
        EXPECT_EQ(state.ShotScore, 0.75f) << static_cast<int>(stage);
    }
    CameraState state = CameraState::get_Default();
    state.ShotScore = 0.75f;
    rig.shot->PostStageCallback(rig.camera, PipelineStage::Final, state, 0.1f);
    // The factor is 0.5 here, so the result must be 0.375; assigning the factor instead of
    // multiplying would give 0.5.
    EXPECT_NEAR(state.ShotScore, 0.75 * ExpectedFactor(10.0, 10.0), 1e-6);
}

TEST_F(ShotByDistanceTest, UnusableFalloffsAndDistancesGiveBoundedScores)
{
    // NaN and infinity are tried as falloff and as distance, since the function handles the two
    // arguments differently.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Falloffs that are not positive finite numbers count as the smallest falloff.
    for (const float falloff : {0.0f, -3.0f, nan, inf})
        EXPECT_NEAR(Samples::ShotDistanceFactor(1.0f, falloff), ExpectedFactor(1.0, Samples::kShotMinFalloff),
                    1e-9)
            << falloff;
    // The next three results are constants from early returns, so they are compared exactly; the
    // last one is computed and needs a tolerance.
    EXPECT_EQ(Samples::ShotDistanceFactor(0.0f, 10.0f), 1.0f);
    EXPECT_EQ(Samples::ShotDistanceFactor(nan, 10.0f), 0.0f);
    EXPECT_EQ(Samples::ShotDistanceFactor(inf, 10.0f), 0.0f);
    EXPECT_NEAR(Samples::ShotDistanceFactor(5.0f, 10.0f), ExpectedFactor(5.0, 10.0), 1e-7);
}

TEST_F(ShotByDistanceTest, WithoutATargetTheScoreStaysAndTheLackIsLoggedOnce)
{
    Rig rig = NewRig("Lonely", Vector3{0.0f, 0.0f, 0.0f});
    ASSERT_NE(rig.shot, nullptr);
    // NewRig always sets a target when the extension exists, so it has to be removed here.
    rig.shot->target = nullptr;
    LogCapture capture;
    // Exact equality holds because the callback returns before it touches the score.
    EXPECT_EQ(Score(rig), 1.0f);
    EXPECT_EQ(Score(rig), 1.0f);
    // Two computations but one line: the second finds the flag already set. The name in the text
    // is that of the camera's object.
    EXPECT_EQ(capture.Count("ShotByDistance on Lonely: no target; the shot score is left as it is"), 1u);
}
} // namespace
} // namespace enginetests
