// The noise stage on real components: the position shake in the camera's own axes, the orientation
// shake, the two gains, the reset frame, a missing profile or a disabled component, and the stored
// offsets (kept when set, drawn when zero).

#include <gtest/gtest.h>

#include <cmath>

#include "Managed/Vevazuraduz/Components/MultiChannelNoise.h"
#include "Managed/Vevazuraduz/Pipeline/PipelineHost.h"
#include "Managed/Vevazuraduz/Pipeline/Tests/PipelineTestFixture.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "Tests/Engine/WarmUpRun.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
namespace
{
using RazezAraruz::Quaternion;
using Vevazuraduz::CameraState;
using Vevazuraduz::MultiChannelNoise;
using Vevazuraduz::NoiseChannel;
using Vevazuraduz::NoiseLayer;
using Vevazuraduz::NoiseSettings;
using Vevazuraduz::PipelineStage;
using Vevazuraduz::Vector3;

// A constant channel of frequency 0: cos(2π × offset) × amplitude / 2, so amplitude / 2 at integer
// offsets, at every time.
NoiseChannel Steady(float amplitude)
{
    // The braces zero the frequency, which takes time out of the result. Steady(2) then gives 1
    // and Steady(60) gives 30 at integer offsets.
    NoiseChannel channel{};
    channel.m_Amplitude = amplitude;
    channel.m_Constant = true;
    return channel;
}
// The array holds layers by value, so the argument is copied into its storage and later changes to
// the caller's layer do not reach the profile.
scripting::Array* OneLayer(NoiseLayer layer)
{
    scripting::Array* array = scripting::ArrayNew(scripting::ManagedClassOf<NoiseLayer>::Get(), 1, nullptr);
    scripting::ArrayData<NoiseLayer>(array)[0] = layer;
    return array;
}

class MultiChannelNoiseTest : public PipelineTest
{
protected:
    void TearDown() override
    {
        // Done before the base TearDown so that this object is already on record when the base
        // class runs its own teardown.
        Track(static_cast<::Object*>(FindMonoScriptByClass(NoiseSettings::ManagedClass())));
        PipelineTest::TearDown();
    }
    // A profile moving 1 along the camera's x and turning 30° about y, whatever the time.
    NoiseSettings* SteadyProfile()
    {
        auto* profile = RazezAraruz::ScriptableObject::CreateInstance<NoiseSettings>();
        if (profile == nullptr)
            return nullptr;
        // Tracked before the layers are filled in, so the profile is on record whatever happens
        // afterwards.
        Track(NativePtrFromManagedObject(profile));
        NoiseLayer move{};
        move.m_X = Steady(2.0f);
        NoiseLayer turn{};
        turn.m_Y = Steady(60.0f);
        profile->m_PositionLayers = OneLayer(move);
        profile->m_OrientationLayers = OneLayer(turn);
        return profile;
    }
    // Builds a camera with the noise component on a child named "Pipeline". Returns null if either
    // could not be made, and the callers check for that.
    MultiChannelNoise* NewNoise(NoiseSettings* profile)
    {
        StageTestCamera* camera = Add<StageTestCamera>(*NewGameObject("Camera"));
        if (camera == nullptr)
            return nullptr;
        MultiChannelNoise* noise = AddUnder<MultiChannelNoise>(camera, "Pipeline");
        if (noise != nullptr)
        {
            noise->m_NoiseProfile = profile;
            // Offsets must be non-zero, or the component would draw random ones, and whole
            // numbers, so that cos(2π × 1) = 1 gives the steady channels their full amplitude / 2.
            noise->mNoiseOffsets = Vector3{1, 1, 1};
        }
        return noise;
    }
};

// Goes once through what the tests use: creating the components and profile, one apply stage and a
// ReSeed. A missing component ends it quietly, without a failed assertion.
class MultiChannelNoiseWarmUp : public WarmUpRun<MultiChannelNoiseTest>
{
protected:
    void Exercise() override
    {
        LogCapture capture;
        MultiChannelNoise* noise = NewNoise(SteadyProfile());
        if (noise == nullptr)
            return;
        CameraState state = CameraState::get_Default();
        noise->RunApplyStage(state, 0.1f);
        noise->ReSeed();
    }
};
void WarmUpNoise()
{
    MultiChannelNoiseWarmUp warm;
    warm.Run();
}
// The value is of no interest; initialising this constant at program start is what registers the
// warm-up, and maybe_unused stops the warning about it.
[[maybe_unused]] const bool g_NoiseWarmUp = AddTestWarmUp(&WarmUpNoise);

// The profile shakes by 1 along the camera's x. With the camera turned 90° that becomes (0, 0, -1)
// in the world. Gain 0.5 halves both the move and the turn, to -0.5 and 15°, and gain 0 removes
// them.
TEST_F(MultiChannelNoiseTest, TheShakeIsInTheCamerasAxesAndScaledByTheAmplitudeGain)
{
    MultiChannelNoise* noise = NewNoise(SteadyProfile());
    ASSERT_NE(noise, nullptr);
    EXPECT_EQ(noise->Stage(), PipelineStage::Noise);
    EXPECT_EQ(noise->m_FrequencyGain, 1.0f);
    const struct
    {
        float gain;
        Vector3 position;
        float yaw;
    } cases[] = {{1.0f, {0, 0, -1}, 30.0f}, {0.5f, {0, 0, -0.5f}, 15.0f}, {0.0f, {0, 0, 0}, 0.0f}};
    for (const auto& c : cases)
    {
        noise->m_AmplitudeGain = c.gain;
        CameraState state = CameraState::get_Default();
        state.BaseOrientation = Quaternion::Euler(0.0f, 90.0f, 0.0f); // the camera's x is world -z
        // A non-zero start shows that the stage adds its shake to an earlier adjustment and does
        // not overwrite it.
        state.PositionAdjustment = Vector3{0, 2, 0};
        noise->RunApplyStage(state, 0.1f);
        EXPECT_LT(Distance(state.PositionAdjustment, Vector3{0, 2, 0} + c.position), 1e-4f) << c.gain;
        EXPECT_LT(AngleBetween(state.OrientationAdjustment, Quaternion::Euler(0.0f, c.yaw, 0.0f)), 0.1f)
            << c.gain;
    }
}

// Noise time grows by step × frequency gain: 0.25 × 1 = 0.25, then 0.25 × 2 more makes 0.75, then
// 0.25 × 0 adds nothing. Changing the gain affects later steps and does not rescale the time
// already gathered.
TEST_F(MultiChannelNoiseTest, TheFrequencyGainRunsTheNoiseTimeAndAResetFrameStopsIt)
{
    MultiChannelNoise* noise = NewNoise(SteadyProfile());
    ASSERT_NE(noise, nullptr);
    CameraState state = CameraState::get_Default();
    noise->RunApplyStage(state, 0.25f);
    EXPECT_FLOAT_EQ(noise->NoiseTime(), 0.25f);
    noise->m_FrequencyGain = 2.0f;
    noise->RunApplyStage(state, 0.25f);
    EXPECT_FLOAT_EQ(noise->NoiseTime(), 0.75f);
    noise->m_FrequencyGain = 0.0f;
    noise->RunApplyStage(state, 0.25f);
    EXPECT_FLOAT_EQ(noise->NoiseTime(), 0.75f) << "frequency gain 0 freezes the noise";

    CameraState untouched = CameraState::get_Default();
    // A non-zero adjustment would reveal both a shake added on the reset frame and a state that
    // was cleared.
    untouched.PositionAdjustment = Vector3{3, 3, 3};
    noise->m_FrequencyGain = 1.0f;
    noise->RunApplyStage(untouched, -1.0f);
    EXPECT_FLOAT_EQ(noise->NoiseTime(), 0.75f) << "a reset frame does not advance";
    EXPECT_LT(Distance(untouched.PositionAdjustment, Vector3{3, 3, 3}), 1e-7f);
    EXPECT_LT(AngleBetween(untouched.OrientationAdjustment, Quaternion::get_identity()), 1e-3f);
}

// The first pass has an enabled component without a profile, the second a profile on a disabled
// component. Either one alone makes the stage invalid, and then neither the state nor the noise
// time changes.
TEST_F(MultiChannelNoiseTest, WithoutAProfileOrWhenDisabledNothingMoves)
{
    for (bool disabled : {false, true})
    {
        MultiChannelNoise* noise = NewNoise(disabled ? SteadyProfile() : nullptr);
        ASSERT_NE(noise, nullptr);
        noise->set_enabled(!disabled);
        EXPECT_FALSE(noise->get_IsValid());
        CameraState state = CameraState::get_Default();
        noise->RunApplyStage(state, 0.1f);
        EXPECT_LT(Distance(state.PositionAdjustment, Vector3{0, 0, 0}), 1e-7f);
        EXPECT_EQ(noise->NoiseTime(), 0.0f);
    }
}

// Zero in all three offsets means that none have been drawn yet. The first apply stage draws them
// within -1000 to 1000 and stores them in the component; any other value is kept as it is.
TEST_F(MultiChannelNoiseTest, StoredOffsetsAreKeptAndZeroOffsetsAreDrawn)
{
    MultiChannelNoise* kept = NewNoise(SteadyProfile());
    MultiChannelNoise* drawn = NewNoise(SteadyProfile());
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(drawn, nullptr);
    kept->mNoiseOffsets = Vector3{12.5f, -3, 7};
    drawn->mNoiseOffsets = Vector3{0, 0, 0};
    CameraState state = CameraState::get_Default();
    kept->RunApplyStage(state, 0.1f);
    drawn->RunApplyStage(state, 0.1f);
    EXPECT_LT(Distance(kept->mNoiseOffsets, Vector3{12.5f, -3, 7}), 1e-7f);
    const Vector3 offsets = drawn->mNoiseOffsets;
    EXPECT_FALSE(offsets.x == 0.0f && offsets.y == 0.0f && offsets.z == 0.0f);
    for (float value : {offsets.x, offsets.y, offsets.z})
    {
        EXPECT_GE(value, -1000.0f);
        EXPECT_LE(value, 1000.0f);
    }
    // The stored offsets are no longer zero, so a second frame must reuse them. Drawing again
    // would make the shake jump from frame to frame.
    drawn->RunApplyStage(state, 0.1f);
    EXPECT_LT(Distance(drawn->mNoiseOffsets, offsets), 1e-7f) << "drawn once";
}
} // namespace
} // namespace enginetests
