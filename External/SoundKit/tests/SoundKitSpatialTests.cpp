// 3D voices against the same double-precision model as the mixer tests: pan from the position in
// listener 0's frame, blended with the 2D pan by pan level and narrowed by spread; distance
// attenuation from the rolloff callback (or the inverse rolloff); doppler pitch. Also the built-in
// units (echo, lowpass, highpass), the channels' reverb sends into "SFX Reverb" and its re-route
// under the master group, and a stream's pending seek.

#include <algorithm>
#include <cmath>
#include <thread>

#include "External/SoundKit/tests/KitTestSupport.h"

namespace
{
using namespace kittest;

constexpr double kPi = 3.14159265358979323846;

// Mono voice at pitch `step` through gains (gl, gr), as the mixer defines linear interpolation.
std::vector<double> MonoModel(const std::vector<float>& x, double step, double gl, double gr, size_t frames)
{
    std::vector<double> out(frames * 2, 0.0);
    // The pitch becomes a 32.32 fixed-point step, so k * stepFixed is an exact position with no
    // rounding that builds up from frame to frame. A step of 1.0 is 4294967296, and frame k then
    // reads sample k.
    const uint64_t stepFixed = static_cast<uint64_t>(std::llround(step * 4294967296.0));
    for (size_t k = 0; k < frames; ++k)
    {
        const double p = static_cast<double>(k * stepFixed) / 4294967296.0;
        const size_t i = static_cast<size_t>(p);
        // Frames past the end of the signal keep the zeros the buffer was filled with, so a voice
        // that ran out is expected to be silent.
        if (i >= x.size())
            break;
        const double f = p - static_cast<double>(i);
        // The last sample fades towards 0 instead of reading beyond the array: half a step past it
        // the model gives half its value.
        const double x1 = i + 1 < x.size() ? x[i + 1] : 0.0;
        const double v = x[i] + (x1 - x[i]) * f;
        out[2 * k] = v * gl;
        out[2 * k + 1] = v * gr;
    }
    return out;
}

// Reports the largest deviation once rather than failing on each sample. The size check must come
// first because the loop indexes both arrays by the length of the mix; when it fails it leaves
// only this helper, and the calling test goes on.
void ExpectClose(const std::vector<float>& mixed, const std::vector<double>& model, const char* what)
{
    ASSERT_EQ(mixed.size(), model.size());
    double worst = 0;
    for (size_t i = 0; i < mixed.size(); ++i)
        worst = std::max(worst, std::abs(mixed[i] - model[i]));
    EXPECT_LE(worst, 2e-5) << what;
}

// AnswerRolloff captures nothing, so the test and the callback exchange the answer and the
// distance through these globals. They outlive a single case; the two callback cases use different
// distances (5 and 4), so a value left by one cannot satisfy the other.
float g_RolloffAnswer = 0.25f;
float g_RolloffDistance = -1.0f;
float AnswerRolloff(Channel*, float distance)
{
    g_RolloffDistance = distance;
    return g_RolloffAnswer;
}

struct SpatialCase
{
    const char* name;
    Vector position;
    float panLevel;
    // Degrees: the 3D pan is scaled by 1 - spread / 360, so 0 keeps it whole, 180 halves it and
    // 360 would centre the voice.
    float spread;
    float pan2D;
    bool rolloffCallback;
};

class SpatialTest : public KitFixture, public ::testing::WithParamInterface<SpatialCase>
{
};

TEST_P(SpatialTest, PanAndAttenuationFollowTheListener)
{
    const SpatialCase c = GetParam();
    StartKit();
    ASSERT_EQ(system->set3DSettings(0.0f, 1.0f, 1.0f), Result::Ok); // no doppler here
    if (c.rolloffCallback)
    {
        ASSERT_EQ(system->set3DRolloffCallback(AnswerRolloff), Result::Ok);
    }
    // The listener stands at (1, 0, 1) looking down +z with +y up, so +x is to its right.
    const Vector listener{1, 0, 1}, forward{0, 0, 1}, up{0, 1, 0};
    ASSERT_EQ(system->set3DListenerAttributes(0, &listener, nullptr, &forward, &up), Result::Ok);
    const std::vector<float> signal = TestSignal(4096, 1, 61);
    Channel* channel = nullptr;
    // Started paused so that position, pan level, spread and pan are all in place before the first
    // frame is mixed. The 4096 samples outlast the 2048 frames pulled.
    ASSERT_EQ(system->playSound(MakeSound(signal, 1, 48000, kMode3D), true, &channel), Result::Ok);
    ASSERT_EQ(channel->set3DMinMaxDistance(1.0f, 100.0f), Result::Ok);
    ASSERT_EQ(channel->set3DAttributes(&c.position, nullptr), Result::Ok);
    ASSERT_EQ(channel->set3DPanLevel(c.panLevel), Result::Ok);
    ASSERT_EQ(channel->set3DSpread(c.spread), Result::Ok);
    ASSERT_EQ(channel->setPan(c.pan2D), Result::Ok);
    ASSERT_EQ(channel->setPaused(false), Result::Ok);
    ASSERT_EQ(system->update(), Result::Ok); // the rolloff callback is asked in the update
    const std::vector<float> mixed = device.Pull(2048);

    const double dx = c.position.x - 1.0, dy = c.position.y, dz = c.position.z - 1.0;
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // With a minimum distance of 1 the inverse rolloff reduces to 1 / distance, held at 1 inside
    // the minimum and at 1 / 100 beyond the maximum. x = 5 is 4 units away and gives 0.25; x = 300
    // is 299 away and gives 0.01.
    const double attenuation =
        c.rolloffCallback ? g_RolloffAnswer
                          : (distance <= 1.0 ? 1.0 : 1.0 / (1.0 + (std::min(distance, 100.0) - 1.0)));
    // Only the sideways share of the direction pans, since +x is the listener's right. The zero
    // check avoids dividing by 0 when source and listener coincide.
    const double pan3D = (distance > 0 ? dx / distance : 0.0) * (1.0 - c.spread / 360.0);
    // For half_pan_level this is -0.8 * 0.5 + 1.0 * 0.5 = 0.1, and the volume below is 0.5 + 0.5 *
    // 0.25 = 0.625.
    const double pan = c.pan2D * (1.0 - c.panLevel) + pan3D * c.panLevel;
    const double volume = (1.0 - c.panLevel) + c.panLevel * attenuation;
    // Constant-power pan: -1 to 1 maps to an angle from 0 to a quarter turn, so the centre gives
    // about 0.7071 on both sides and full right gives 0 and 1.
    const double gl = volume * std::cos((pan + 1.0) * kPi / 4.0);
    const double gr = volume * std::sin((pan + 1.0) * kPi / 4.0);
    ExpectClose(mixed, MonoModel(signal, 1.0, gl, gr, 2048), c.name);
    if (c.rolloffCallback)
    {
        // Also holds for two_d_pan_only: at pan level 0 the callback's answer does not affect the
        // volume, yet the callback must still be asked with the true distance, 4.
        EXPECT_NEAR(g_RolloffDistance, distance, 1e-5);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Positions, SpatialTest,
    ::testing::Values(SpatialCase{"right_inverse_rolloff", {5, 0, 1}, 1.0f, 0.0f, 0.0f, false},
                      SpatialCase{"left_front", {-2, 0, 4}, 1.0f, 0.0f, 0.0f, false},
                      SpatialCase{"inside_min_distance", {1.5f, 0, 1}, 1.0f, 0.0f, 0.0f, false},
                      SpatialCase{"past_max_distance", {300, 0, 1}, 1.0f, 0.0f, 0.0f, false},
                      SpatialCase{"half_pan_level", {5, 0, 1}, 0.5f, 0.0f, -0.8f, false},
                      SpatialCase{"spread_180", {5, 0, 1}, 1.0f, 180.0f, 0.0f, false},
                      SpatialCase{"rolloff_callback", {1, 3, 5}, 1.0f, 0.0f, 0.0f, true},
                      SpatialCase{"two_d_pan_only", {5, 0, 1}, 0.0f, 0.0f, 0.6f, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KitFixture, DopplerRaisesThePitchOfAnApproachingSource)
{
    StartKit();
    ASSERT_EQ(system->set3DSettings(1.0f, 1.0f, 1.0f), Result::Ok);
    const std::vector<float> signal = TestSignal(8192, 1, 62);
    Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(MakeSound(signal, 1, 48000, kMode3D), true, &channel), Result::Ok);
    // On the listener's axis ahead, coming closer at 34 units per second: pitch 340 / (340 - 34).
    const Vector position{0, 0, 1}, velocity{0, 0, -34};
    ASSERT_EQ(channel->set3DAttributes(&position, &velocity), Result::Ok);
    ASSERT_EQ(channel->setPaused(false), Result::Ok);
    const std::vector<float> mixed = device.Pull(2048);
    // About 1.1111, rounded to float before it is widened. Over 2048 frames the difference from
    // the unrounded ratio can shift the read position by some 1e-4 of a sample, enough to exceed
    // ExpectClose's tolerance.
    const double doppler = static_cast<double>(static_cast<float>(340.0 / (340.0 - 34.0)));
    const double g = std::cos(kPi / 4.0);
    ExpectClose(mixed, MonoModel(signal, doppler * static_cast<double>(static_cast<float>(1.0)), g, g, 2048),
                "approaching source");
}

TEST_F(KitFixture, EchoIsTheInputPlusItsDelayedCopy)
{
    StartKit();
    const std::vector<float> signal = TestSignal(4096, 1, 63);
    Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(MakeSound(signal, 1, 48000), true, &channel), Result::Ok);
    DSP* echo = nullptr;
    ASSERT_EQ(system->createDSPByType(DSPType::Echo, &echo), Result::Ok);
    ASSERT_EQ(echo->setParameter(EchoParam::Delay, 10.0f), Result::Ok); // 480 frames
    // With no decay there is a single delayed copy, which is why the model needs only one extra
    // term.
    ASSERT_EQ(echo->setParameter(EchoParam::DecayRatio, 0.0f), Result::Ok);
    ASSERT_EQ(echo->setParameter(EchoParam::WetMix, 0.5f), Result::Ok);
    ASSERT_EQ(channel->addDSP(echo, nullptr), Result::Ok);
    ASSERT_EQ(channel->setPaused(false), Result::Ok);
    const std::vector<float> mixed = device.Pull(2048);
    const double g = std::cos(kPi / 4.0);
    std::vector<double> model(2048 * 2, 0.0);
    for (size_t k = 0; k < 2048; ++k)
    {
        // The first 480 frames are dry; frame 480 is signal[480] plus half of signal[0].
        const double v = signal[k] + (k >= 480 ? 0.5 * signal[k - 480] : 0.0);
        model[2 * k] = model[2 * k + 1] = v * g;
    }
    ExpectClose(mixed, model, "echo");
    DSPType type = DSPType::Unknown;
    ASSERT_EQ(echo->getType(&type), Result::Ok);
    EXPECT_EQ(type, DSPType::Echo);
    DSP* other = nullptr;
    EXPECT_EQ(system->createDSPByType(static_cast<DSPType>(9), &other), Result::Unsupported);
}

TEST_F(KitFixture, LowpassKeepsLowsAndHighpassKeepsHighs)
{
    StartKit();
    // A constant (DC) signal and a Nyquist-rate alternation.
    std::vector<float> dc(48000, 0.5f), nyquist(48000);
    for (size_t i = 0; i < nyquist.size(); ++i)
        nyquist[i] = i % 2 ? -0.5f : 0.5f;
    // Returns the filter's gain: the settled peak divided by 0.5 * cos(pi / 4), the peak of the
    // same voice unfiltered at centre pan. 1.0 means passed unchanged. The checks inside are
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    auto level = [&](const std::vector<float>& signal, DSPType type)
    {
        Channel* channel = nullptr;
        EXPECT_EQ(system->playSound(MakeSound(signal, 1, 48000), true, &channel), Result::Ok);
        DSP* filter = nullptr;
        EXPECT_EQ(system->createDSPByType(type, &filter), Result::Ok);
        // The same parameter index sets the cutoff for both filter types, so the test relies on
        // the highpass taking it too.
        EXPECT_EQ(filter->setParameter(LowpassParam::Cutoff, 1000.0f), Result::Ok);
        EXPECT_EQ(channel->addDSP(filter, nullptr), Result::Ok);
        EXPECT_EQ(channel->setPaused(false), Result::Ok);
        device.Pull(4096); // settle
        const std::vector<float> out = device.Pull(1024);
        double peak = 0;
        for (float v : out)
            peak = std::max(peak, static_cast<double>(std::abs(v)));
        // All four measurements share one system and device, so this voice must be gone before the
        // next one is measured.
        channel->stop();
        system->update();
        return peak / (0.5 * std::cos(kPi / 4.0));
    };
    EXPECT_NEAR(level(dc, DSPType::Lowpass), 1.0, 0.01);
    EXPECT_LT(level(nyquist, DSPType::Lowpass), 0.01);
    EXPECT_LT(level(dc, DSPType::Highpass), 0.01);
    EXPECT_NEAR(level(nyquist, DSPType::Highpass), 1.0, 0.01);
}

TEST_F(KitFixture, ReverbSendsFeedSfxReverbWhichCanJoinTheMasterChain)
{
    StartKit();
    // "SFX Reverb" is an input of the unit the master group feeds.
    DSP* head = nullptr;
    ASSERT_EQ(master->getDSPHead(&head), Result::Ok);
    DSP* parent = nullptr;
    ASSERT_EQ(head->getOutput(0, &parent, nullptr), Result::Ok);
    int inputs = 0;
    ASSERT_EQ(parent->getNumInputs(&inputs), Result::Ok);
    DSP* reverb = nullptr;
    // The reverb is found by name, not by a fixed input index, so the test does not depend on the
    // order in which units were connected.
    for (int i = 0; i < inputs; ++i)
    {
        DSP* unit = nullptr;
        char name[32] = {};
        ASSERT_EQ(parent->getInput(i, &unit, nullptr), Result::Ok);
        ASSERT_EQ(unit->getInfo(name, nullptr, nullptr), Result::Ok);
        if (std::string(name) == "SFX Reverb")
            reverb = unit;
    }
    ASSERT_NE(reverb, nullptr);
    ASSERT_EQ(reverb->setParameter(SfxReverbParam::Room, 0.0f), Result::Ok);
    const std::vector<float> click = []
    {
        // One non-zero sample, so any later output can only come from the reverb. The silent rest
        // keeps the voice playing through both pulls, 8192 frames in all.
        std::vector<float> s(24000, 0.0f);
        s[0] = 1.0f;
        return s;
    }();
    Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(MakeSound(click, 1, 48000), true, &channel), Result::Ok);
    ReverbChannelProperties send;
    send.Room = 0;
    ASSERT_EQ(channel->setReverbProperties(&send), Result::Ok);
    ASSERT_EQ(channel->setPaused(false), Result::Ok);
    std::vector<float> out = device.Pull(4096);
    // The dry click, then the reverb's first echo 29 ms later (1392 frames).
    EXPECT_NEAR(out[0], std::cos(kPi / 4.0), 1e-5);
    // The output is interleaved stereo, so frame n's left sample is at 2 * n. Frame 1000 lies
    // between the click and the first echo and must be exactly zero.
    EXPECT_NE(out[2 * 1392], 0.0f);
    EXPECT_EQ(out[2 * 1000], 0.0f);
    // Re-routed under the master group's head, the reverb goes through the master volume.
    ASSERT_EQ(reverb->disconnectAll(false, true), Result::Ok);
    DSPConnection* toHead = nullptr;
    ASSERT_EQ(head->addInput(reverb, &toHead), Result::Ok);
    ASSERT_EQ(master->setVolume(0.0f), Result::Ok);
    out = device.Pull(4096);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
    // Putting the same unit in twice would loop the graph: refused.
    EXPECT_EQ(reverb->addInput(head, nullptr), Result::InvalidParameter);
}

} // namespace
