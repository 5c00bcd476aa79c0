// The mixer against a double-precision model: resampling at several pitches per resampler, panning,
// group volume, mute and pitch, audibility ranking of real and virtual voices, connection mix levels
// and DSP-clock delays. The model recomputes each output frame from its definition (position =
// frame × step) rather than stepping like the mixer does.

#include <algorithm>
#include <cmath>
#include <limits>

#include "External/SoundKit/tests/KitTestSupport.h"

namespace
{
using namespace kittest;

constexpr double kPi = 3.14159265358979323846;
// Room for the mixer's single-precision arithmetic against the double-precision model; it is less
// than one 16-bit step, which is about 3.05e-5.
constexpr double kTolerance = 2e-5;

// Describes one voice for ModelMix. The defaults give a centred mono voice at full volume that
// plays once at the output rate, so a test sets only what it changes.
struct ModelVoice
{
    // Interleaved samples, borrowed: the vector must outlive the model voice, and the pointer has
    // to be set before ModelMix is called.
    const std::vector<float>* data = nullptr;
    int channels = 1;
    // Source frames advanced for each output frame; 2.0 plays an octave higher and uses up the
    // data twice as fast.
    double step = 1.0;
    double volume = 1.0;
    double pan = 0.0;
    bool loop = false;
    Resampler resampler = Resampler::Linear;
    // Output frames counted from the start of the mix. The voice sounds from `start` up to but not
    // including `end`.
    uint64_t start = 0;
    uint64_t end = std::numeric_limits<uint64_t>::max();
};

// Reads one source sample by frame and channel, with silence outside the data, so the
// interpolators can ask for neighbours past either edge. In a 700-frame sound, frame 700 is
// silence for a plain voice and frame 0 for a looping one. Negative frames are handled before the
// modulo, whose result would otherwise be a negative index.
double ModelAt(const ModelVoice& v, int64_t j, int c)
{
    const int64_t length = static_cast<int64_t>(v.data->size()) / v.channels;
    if (j < 0)
        return 0.0;
    if (v.loop)
        j %= length;
    if (j >= length)
        return 0.0;
    // Interleaved lookup: frame 3, channel 1 of stereo data is element 7.
    return (*v.data)[static_cast<size_t>(j) * v.channels + c];
}

double ModelInterp(const ModelVoice& v, double p, int c)
{
    // Splits the position into a frame and a fraction: 2.25 gives frame 2 and 0.25, so the linear
    // case returns x0 plus a quarter of the way to x1. Past the last frame x1 is 0, which makes a
    // plain voice slope down to silence there.
    const int64_t i = static_cast<int64_t>(std::floor(p));
    const double f = p - static_cast<double>(i);
    const double x0 = ModelAt(v, i, c), x1 = ModelAt(v, i + 1, c);
    switch (v.resampler)
    {
        case Resampler::NoInterpolation:
            return x0;
        case Resampler::Linear:
            return x0 + (x1 - x0) * f;
        default:
        {
            const double xm1 = ModelAt(v, i - 1, c), x2 = ModelAt(v, i + 2, c);
            // Catmull-Rom through the four neighbours.
            const double a = -0.5 * xm1 + 1.5 * x0 - 1.5 * x1 + 0.5 * x2;
            const double b = xm1 - 2.5 * x0 + 2.0 * x1 - 0.5 * x2;
            const double cc = -0.5 * xm1 + 0.5 * x1;
            // Evaluated from the highest power down. At f = 0 it gives x0, and at f = 1 the
            // coefficients add up to x1, so the curve passes through the source samples and
            // neighbouring segments join.
            return ((a * f + b) * f + cc) * f + x0;
        }
    }
}

// Adds the voice to `out` instead of overwriting it, so calls for several voices build up a mix.
// `out` must hold two values for each frame and start at zero, or with the voices already mixed.
void ModelMix(const ModelVoice& v, std::vector<double>& out, size_t frames)
{
    const double length = static_cast<double>(v.data->size() / v.channels);
    double gl, gr;
    if (v.channels == 1)
    {
        // Equal power: the squares of both gains add up to 1. Pan -1 gives 1 and 0, and pan 0
        // gives about 0.7071 on each side.
        gl = std::cos((v.pan + 1.0) * kPi / 4.0);
        gr = std::sin((v.pan + 1.0) * kPi / 4.0);
    }
    else
    {
        // Balance: only the side the pan moves away from is turned down. Pan 0 leaves both sides
        // at 1; pan 1 takes the left to practically zero and leaves the right alone.
        gl = v.pan > 0 ? std::cos(v.pan * kPi / 2.0) : 1.0;
        gr = v.pan < 0 ? std::cos(-v.pan * kPi / 2.0) : 1.0;
    }
    for (size_t k = 0; k < frames; ++k)
    {
        if (k < v.start || k >= v.end)
            continue;
        // The mixer's positions are 32.32 fixed point: the model takes the step at that precision
        // and computes each position exactly.
        const uint64_t stepFixed = static_cast<uint64_t>(std::llround(v.step * 4294967296.0));
        // Multiplying the integer step by the frame count avoids summed rounding errors. A step of
        // 1.5 is 6442450944 in fixed point, so the third frame after the start stands at exactly
        // 4.5. Counting from `start` makes a delayed voice begin with its first source frame.
        double p = static_cast<double>((k - v.start) * stepFixed) / 4294967296.0;
        // A loop folds the position back into the data. For a plain voice the position only grows,
        // so once it is past the end no later frame can sound and the loop may stop.
        if (v.loop)
            p = std::fmod(p, length);
        else if (p >= length)
            break;
        if (v.channels == 1)
        {
            const double s = ModelInterp(v, p, 0) * v.volume;
            out[2 * k] += s * gl;
            out[2 * k + 1] += s * gr;
        }
        else
        {
            out[2 * k] += ModelInterp(v, p, 0) * v.volume * gl;
            out[2 * k + 1] += ModelInterp(v, p, 1) * v.volume * gr;
        }
    }
}

// Finds the largest error over all samples and reports it once, with its place and both values.
// ASSERT leaves only this helper, so the calling test goes on after a size mismatch.
void ExpectNear(const std::vector<float>& mixed, const std::vector<double>& model, const char* what)
{
    ASSERT_EQ(mixed.size(), model.size());
    double worst = 0.0;
    size_t at = 0;
    for (size_t i = 0; i < mixed.size(); ++i)
    {
        const double e = std::abs(static_cast<double>(mixed[i]) - model[i]);
        if (e > worst)
        {
            worst = e;
            at = i;
        }
    }
    // The index is taken apart into frame and side: index 7 is frame 3, channel 1.
    EXPECT_LE(worst, kTolerance) << what << ": frame " << at / 2 << " channel " << at % 2 << " mixed "
                                 << mixed[at] << " model " << model[at];
}

struct PitchCase
{
    Resampler resampler;
    double pitch;
};

class PitchTest : public KitFixture, public ::testing::WithParamInterface<PitchCase>
{
};

// Plays one voice to its end and compares the whole pull, so the tail after the last source frame
// is checked along with the resampled part.
TEST_P(PitchTest, MonoVoiceMatchesModel)
{
    const PitchCase c = GetParam();
    KitOptions options;
    // The resampler is part of the start options, so it is set before StartKit.
    options.resampler = c.resampler;
    StartKit(options);
    const std::vector<float> signal = TestSignal(3000, 1, 7);
    Sound* sound = MakeSound(signal, 1, 48000);
    Channel* channel = nullptr;
    // Played paused so that frequency, volume and pan apply from the first mixed frame, as the
    // model assumes.
    ASSERT_EQ(system->playSound(sound, true, &channel), Result::Ok);
    ASSERT_EQ(channel->setFrequency(static_cast<float>(48000.0 * c.pitch)), Result::Ok);
    ASSERT_EQ(channel->setVolume(0.8f), Result::Ok);
    ASSERT_EQ(channel->setPan(0.3f), Result::Ok);
    ASSERT_EQ(channel->setPaused(false), Result::Ok);
    // Pitch 0.5 is the slowest case: 3000 source frames become 6000 output frames, so each case
    // still ends within 6144.
    const size_t frames = 6144;
    const std::vector<float> mixed = device.Pull(static_cast<int>(frames));
    ModelVoice v;
    v.data = &signal;
    // Goes through float as setFrequency's argument does, so the model steps at the rate the
    // channel was really given.
    v.step = static_cast<double>(static_cast<float>(48000.0 * c.pitch)) / 48000.0;
    v.volume = 0.8;
    v.pan = 0.3;
    v.resampler = c.resampler;
    std::vector<double> model(frames * 2, 0.0);
    ModelMix(v, model, frames);
    ExpectNear(mixed, model, "pitched voice");
    // The voice ran out inside the pull (3000 source frames at most pitch 2 fit in 6144 output
    // frames only above pitch 0.49): it has ended and its end shows after the update.
    bool playing = true;
    ASSERT_EQ(channel->isPlaying(&playing), Result::Ok);
    EXPECT_FALSE(playing);
}

// At pitches 1 and 2 the positions are whole frames and every resampler returns the source sample;
// 0.5 and 1.37 are the cases where the interpolation itself shows.
INSTANTIATE_TEST_SUITE_P(
    Resamplers, PitchTest,
    ::testing::Values(PitchCase{Resampler::Linear, 1.0}, PitchCase{Resampler::Linear, 0.5},
                      PitchCase{Resampler::Linear, 2.0}, PitchCase{Resampler::Linear, 1.37},
                      PitchCase{Resampler::Cubic, 1.0}, PitchCase{Resampler::Cubic, 0.5},
                      PitchCase{Resampler::Cubic, 2.0}, PitchCase{Resampler::Cubic, 1.37},
                      PitchCase{Resampler::NoInterpolation, 1.37}));

// The pair holds the channel count and the pan.
class PanTest : public KitFixture, public ::testing::WithParamInterface<std::pair<int, float>>
{
};

TEST_P(PanTest, EqualPowerForMonoAndBalanceForStereo)
{
    const auto [channels, pan] = GetParam();
    StartKit();
    // Twice as long as the pull, so the voice cannot end inside the compared range.
    const std::vector<float> signal = TestSignal(4096, channels, 11);
    Sound* sound = MakeSound(signal, channels, 48000);
    Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(sound, true, &channel), Result::Ok);
    ASSERT_EQ(channel->setPan(pan), Result::Ok);
    ASSERT_EQ(channel->setPaused(false), Result::Ok);
    const std::vector<float> mixed = device.Pull(2048);
    ModelVoice v;
    v.data = &signal;
    v.channels = channels;
    v.pan = pan;
    std::vector<double> model(2048 * 2, 0.0);
    ModelMix(v, model, 2048);
    ExpectNear(mixed, model, "panned voice");
}

INSTANTIATE_TEST_SUITE_P(Pans, PanTest,
                         ::testing::Values(std::pair{1, -1.0f}, std::pair{1, 0.0f}, std::pair{1, 1.0f},
                                           std::pair{2, -1.0f}, std::pair{2, 0.0f}, std::pair{2, 1.0f}));

struct GroupCase
{
    const char* name;
    float volume;
    bool mute;
    float pitch;
    float parentVolume;
};

class GroupTest : public KitFixture, public ::testing::WithParamInterface<GroupCase>
{
};

// Builds a parent and a child group, puts one voice in the child, and checks that the settings of
// both reach it. The groups are set before the voice joins, so the voice has to pick up values
// already in place.
TEST_P(GroupTest, GroupSettingsReachTheirVoices)
{
    const GroupCase c = GetParam();
    StartKit();
    ChannelGroup* parent = nullptr;
    ChannelGroup* group = nullptr;
    ASSERT_EQ(system->createChannelGroup("parent", &parent), Result::Ok);
    ASSERT_EQ(system->createChannelGroup("child", &group), Result::Ok);
    ASSERT_EQ(parent->addGroup(group), Result::Ok);
    ASSERT_EQ(group->setVolume(c.volume), Result::Ok);
    ASSERT_EQ(group->setMute(c.mute), Result::Ok);
    ASSERT_EQ(group->setPitch(c.pitch), Result::Ok);
    ASSERT_EQ(parent->setVolume(c.parentVolume), Result::Ok);
    const std::vector<float> signal = TestSignal(8000, 1, 3);
    Sound* sound = MakeSound(signal, 1, 48000);
    Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(sound, true, &channel), Result::Ok);
    // The voice is still paused when it moves, so none of its output passes through its former
    // group.
    ASSERT_EQ(channel->setChannelGroup(group), Result::Ok);
    ASSERT_EQ(channel->setPaused(false), Result::Ok);
    const std::vector<float> mixed = device.Pull(3072);
    ModelVoice v;
    v.data = &signal;
    // The source is at the mixer's rate, so the group's pitch is the whole step. Even at 2.0 the
    // pull uses 6144 of the 8000 source frames.
    v.step = c.pitch;
    // Volumes multiply down the tree: 0.5 in the child and 0.4 in the parent make 0.2. Mute
    // silences the voice whatever its volume.
    v.volume = c.mute ? 0.0 : static_cast<double>(c.volume) * c.parentVolume;
    std::vector<double> model(3072 * 2, 0.0);
    ModelMix(v, model, 3072);
    ExpectNear(mixed, model, c.name);
    ChannelGroup* back = nullptr;
    ASSERT_EQ(channel->getChannelGroup(&back), Result::Ok);
    EXPECT_EQ(back, group);
    int count = 0;
    ASSERT_EQ(group->getNumChannels(&count), Result::Ok);
    EXPECT_EQ(count, 1);
}

INSTANTIATE_TEST_SUITE_P(Groups, GroupTest,
                         ::testing::Values(GroupCase{"volume", 0.5f, false, 1.0f, 1.0f},
                                           GroupCase{"mute", 1.0f, true, 1.0f, 1.0f},
                                           GroupCase{"pitch", 1.0f, false, 2.0f, 1.0f},
                                           GroupCase{"nested volume", 0.5f, false, 0.75f, 0.4f}),
                         [](const auto& info)
                         {
                             std::string name = info.param.name;
                             // gtest does not allow spaces in test names, so "nested volume"
                             // becomes nested_volume.
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST_F(KitFixture, FortyVoicesOverThirtyTwoRealMixTheLoudest)
{
    StartKit();
    std::vector<std::vector<float>> signals;
    std::vector<Channel*> channels;
    std::vector<Sound*> sounds;
    for (int i = 0; i < 40; ++i)
        signals.push_back(TestSignal(4096, 1, 100 + static_cast<uint32_t>(i)));
    // Volumes in a shuffled order, so slot order and loudness order differ.
    std::vector<float> volumes;
    for (int i = 0; i < 40; ++i)
        volumes.push_back(static_cast<float>((i * 17) % 40 + 1) / 40.0f);
    for (int i = 0; i < 40; ++i)
    {
        sounds.push_back(MakeSound(signals[static_cast<size_t>(i)], 1, 48000));
        Channel* channel = nullptr;
        ASSERT_EQ(system->playSound(sounds.back(), true, &channel), Result::Ok);
        ASSERT_EQ(channel->setVolume(volumes[static_cast<size_t>(i)]), Result::Ok);
        ASSERT_EQ(channel->setPaused(false), Result::Ok);
        channels.push_back(channel);
    }
    const std::vector<float> mixed = device.Pull(1024);
    std::vector<double> model(1024 * 2, 0.0);
    int virtualCount = 0;
    for (int i = 0; i < 40; ++i)
    {
        bool isVirtual = false;
        ASSERT_EQ(channels[static_cast<size_t>(i)]->isVirtual(&isVirtual), Result::Ok);
        // With 40 voices and 32 real ones, the eight quietest, 1/40 to 8/40, must be virtual. Both
        // sides come from the same float division, so the comparison at 8/40 is exact.
        const bool quiet = volumes[static_cast<size_t>(i)] <= 8.0f / 40.0f;
        EXPECT_EQ(isVirtual, quiet) << "voice " << i << " volume " << volumes[static_cast<size_t>(i)];
        virtualCount += isVirtual ? 1 : 0;
        // Virtual voices are left out of the model, so any sound from one would show as an error
        // in the mix.
        if (quiet)
            continue;
        ModelVoice v;
        v.data = &signals[static_cast<size_t>(i)];
        v.volume = volumes[static_cast<size_t>(i)];
        ModelMix(v, model, 1024);
    }
    EXPECT_EQ(virtualCount, 8);
    ExpectNear(mixed, model, "32 loudest voices");
    // Virtual voices keep time: each stands at the same position as a real one.
    unsigned int position = 0;
    // Voice 0 has volume 1/40, the quietest of all, so it is one of the virtual voices.
    ASSERT_EQ(channels[0]->getPosition(&position, TimeUnit::Pcm), Result::Ok);
    EXPECT_EQ(position, 1024u);
}

TEST_F(KitFixture, EqualAudibilityRanksByPriorityAndGroupFactorRanksWithoutSound)
{
    KitOptions options;
    // With one real voice, whichever of the two ranks higher is the only one heard.
    options.realChannels = 1;
    StartKit(options);
    const std::vector<float> a = TestSignal(2048, 1, 1);
    const std::vector<float> b = TestSignal(2048, 1, 2);
    Channel* low = nullptr;
    Channel* high = nullptr;
    ASSERT_EQ(system->playSound(MakeSound(a, 1, 48000), true, &low), Result::Ok);
    ASSERT_EQ(system->playSound(MakeSound(b, 1, 48000), true, &high), Result::Ok);
    // Both voices have volume 1, so priority alone decides, and the smaller number wins although
    // that voice was started second.
    ASSERT_EQ(low->setPriority(200), Result::Ok);
    ASSERT_EQ(high->setPriority(10), Result::Ok);
    ASSERT_EQ(low->setPaused(false), Result::Ok);
    ASSERT_EQ(high->setPaused(false), Result::Ok);
    std::vector<float> mixed = device.Pull(1024);
    std::vector<double> model(2048, 0.0);
    ModelVoice v;
    v.data = &b;
    ModelMix(v, model, 1024);
    ExpectNear(mixed, model, "priority 10 wins");

    // A group whose audibility factor is small loses the real voice although it is louder.
    ChannelGroup* quietRank = nullptr;
    ASSERT_EQ(system->createChannelGroup("ranked low", &quietRank), Result::Ok);
    ASSERT_EQ(quietRank->setAudibilityFactor(0.1f), Result::Ok);
    ASSERT_EQ(high->setChannelGroup(quietRank), Result::Ok);
    // The ranking is now 0.5 for `low` against 1.0 × 0.1 for `high`, so the voice with the smaller
    // volume takes the real one.
    ASSERT_EQ(low->setVolume(0.5f), Result::Ok);
    mixed = device.Pull(1024);
    std::vector<double> second(2048, 0.0);
    ModelVoice w;
    w.data = &a;
    w.volume = 0.5;
    // `low` kept advancing while it was virtual, so it becomes audible at source frame 1024. The
    // model mixes both pulls from the start, and the copy keeps the second: floats 2048 to 4095.
    std::vector<double> full(2 * 2048, 0.0);
    ModelMix(w, full, 2048);
    std::copy(full.begin() + 2048, full.end(), second.begin());
    ExpectNear(mixed, second, "audibility factor");
    bool isVirtual = false;
    ASSERT_EQ(high->isVirtual(&isVirtual), Result::Ok);
    EXPECT_TRUE(isVirtual);
    float audibility = 0;
    ASSERT_EQ(high->getAudibility(&audibility), Result::Ok);
    // The channel's volume 1.0 times the group's factor 0.1: the factor lowers the reported
    // audibility as well as the rank.
    EXPECT_FLOAT_EQ(audibility, 0.1f);
}

// Doubles each interleaved sample. It counts by the input channels alone, so it relies on the
// output having the same layout.
Result DoubleGain(DSPState*, float* in, float* out, unsigned int length, int inChannels, int)
{
    for (unsigned int i = 0; i < length * static_cast<unsigned int>(inChannels); ++i)
        out[i] = in[i] * 2.0f;
    return Result::Ok;
}

// Ignores its input and writes a constant, so whatever gain is applied after the unit can be read
// straight from the output.
Result Quarter(DSPState*, float*, float* out, unsigned int length, int, int outChannels)
{
    for (unsigned int i = 0; i < length * static_cast<unsigned int>(outChannels); ++i)
        out[i] = 0.25f;
    return Result::Ok;
}

// A unit played as a channel (playDSP) is that channel's voice: the channel's volume and mute
// scale what the unit writes, as they scale a sound's voice.
TEST_F(KitFixture, APlayedUnitTakesItsChannelsVolumeAndMute)
{
    StartKit();
    DSPDescription description;
    std::snprintf(description.name, sizeof(description.name), "%s", "quarter");
    description.read = Quarter;
    DSP* unit = nullptr;
    ASSERT_EQ(system->createDSP(&description, &unit), Result::Ok);
    Channel* channel = nullptr;
    ASSERT_EQ(system->playDSP(unit, false, &channel), Result::Ok);
    struct Step
    {
        float volume;
        bool mute;
        // 0.25 times the volume, or 0 when muted; the constant reaches both sides without the
        // 0.7071 that a centred mono sound gets. The last step also checks that sound returns
        // after a mute.
        double expected;
    } steps[] = {{1.0f, false, 0.25}, {0.5f, false, 0.125}, {0.5f, true, 0.0}, {0.2f, false, 0.05}};
    for (const Step& step : steps)
    {
        ASSERT_EQ(channel->setVolume(step.volume), Result::Ok);
        ASSERT_EQ(channel->setMute(step.mute), Result::Ok);
        const std::vector<float> mixed = device.Pull(1024);
        ASSERT_EQ(mixed.size(), 2048u);
        // The odd stride lands on left and right samples in turn while keeping the number of
        // checks small.
        for (size_t i = 0; i < mixed.size(); i += 97)
            EXPECT_NEAR(mixed[i], step.expected, 1e-6)
                << "volume " << step.volume << (step.mute ? " muted" : "");
    }
    // The channel is stopped before its unit is released, so the unit is no longer being played at
    // that point.
    ASSERT_EQ(channel->stop(), Result::Ok);
    EXPECT_EQ(unit->release(), Result::Ok);
}

// Puts a doubling unit between a voice and its group, sets the level of the connection after it,
// and follows the result through bypass and removal. The voice plays on throughout, so the second
// pull continues the signal where the first one stopped.
TEST_F(KitFixture, ConnectionMixAndUnitsOnAChannel)
{
    StartKit();
    const std::vector<float> signal = TestSignal(4096, 1, 5);
    Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(MakeSound(signal, 1, 48000), true, &channel), Result::Ok);
    DSPDescription description;
    std::snprintf(description.name, sizeof(description.name), "%s", "double");
    description.read = DoubleGain;
    DSP* unit = nullptr;
    ASSERT_EQ(system->createDSP(&description, &unit), Result::Ok);
    ASSERT_EQ(channel->addDSP(unit, nullptr), Result::Ok);
    DSP* head = nullptr;
    ASSERT_EQ(channel->getDSPHead(&head), Result::Ok);
    EXPECT_EQ(head, unit);
    DSPConnection* toGroup = nullptr;
    // The unit's output 0 leads to the group, so this connection's mix scales what the unit has
    // already processed.
    ASSERT_EQ(unit->getOutput(0, nullptr, &toGroup), Result::Ok);
    ASSERT_EQ(toGroup->setMix(0.25f), Result::Ok);
    ASSERT_EQ(channel->setPaused(false), Result::Ok);
    ModelVoice v;
    v.data = &signal;
    // Both pulls are modelled in one run of 2048 frames; the first 2048 floats belong to the first
    // pull and the rest to the second.
    std::vector<double> model(2 * 2048, 0.0);
    ModelMix(v, model, 2048);
    std::vector<float> mixed = device.Pull(1024);
    std::vector<double> first(model.begin(), model.begin() + 2048);
    for (double& x : first)
        x *= 0.5;
    ExpectNear(mixed, first, "unit x2, connection x0.25");
    // Bypass passes the voice through unchanged but leaves the connection's mix in force, so the
    // factor falls from 2 × 0.25 to 0.25.
    ASSERT_EQ(unit->setBypass(true), Result::Ok);
    mixed = device.Pull(1024);
    std::vector<double> second(model.begin() + 2048, model.end());
    for (double& x : second)
        x *= 0.25;
    ExpectNear(mixed, second, "bypassed unit");
    // Removing the unit joins the voice straight to its group again.
    ASSERT_EQ(unit->remove(), Result::Ok);
    ASSERT_EQ(channel->getDSPHead(&head), Result::Ok);
    EXPECT_NE(head, unit);
    // Starts at a value that no count can have, so a call that left it untouched would not pass as
    // zero.
    int outputs = -1;
    ASSERT_EQ(unit->getNumOutputs(&outputs), Result::Ok);
    EXPECT_EQ(outputs, 0);
}

struct DelayCase
{
    uint64_t start;
    uint64_t end;   // 0: none
    uint64_t pause; // 0: none
};

class DelayTest : public KitFixture, public ::testing::WithParamInterface<DelayCase>
{
};

TEST_P(DelayTest, DelaysAreExactToTheSample)
{
    const DelayCase c = GetParam();
    StartKit();
    const std::vector<float> signal = TestSignal(12000, 1, 9);
    Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(MakeSound(signal, 1, 48000), true, &channel), Result::Ok);
    // The 64-bit clock value travels as two 32-bit halves: (1 << 32) + 5 is passed as 1 and 5. End
    // and pause below are passed with a zero high half, so the table keeps them under 2^32.
    ASSERT_EQ(channel->setDelay(DelayType::DspClockStart, static_cast<unsigned int>(c.start >> 32),
                                static_cast<unsigned int>(c.start)),
              Result::Ok);
    if (c.end)
    {
        ASSERT_EQ(channel->setDelay(DelayType::DspClockEnd, 0, static_cast<unsigned int>(c.end)), Result::Ok);
    }
    if (c.pause)
    {
        ASSERT_EQ(channel->setDelay(DelayType::DspClockPause, 0, static_cast<unsigned int>(c.pause)),
                  Result::Ok);
    }
    // Started at 1 so that a start of zero is confirmed only if getDelay really writes both
    // halves.
    unsigned int hi = 1, lo = 1;
    ASSERT_EQ(channel->getDelay(DelayType::DspClockStart, &hi, &lo), Result::Ok);
    EXPECT_EQ((static_cast<uint64_t>(hi) << 32) | lo, c.start);
    ASSERT_EQ(channel->setPaused(false), Result::Ok);
    // Shorter than the 12000-frame signal, so a voice stops only through its delays. A start
    // beyond 2^32 leaves the whole pull silent.
    const size_t frames = 8192;
    const std::vector<float> mixed = device.Pull(static_cast<int>(frames));
    ModelVoice v;
    v.data = &signal;
    v.start = c.start;
    if (c.end)
        v.end = c.end;
    // Within one pull a pause silences the voice just as an end does, so the model uses the
    // earlier of the two. For start 100 and pause 4097, frames 100 to 4096 sound.
    if (c.pause)
        v.end = std::min(v.end, c.pause);
    std::vector<double> model(frames * 2, 0.0);
    ModelMix(v, model, frames);
    ExpectNear(mixed, model, "delayed voice");
    bool playing = false, paused = false;
    ASSERT_EQ(channel->isPlaying(&playing), Result::Ok);
    // A voice still waiting for its start or held by its pause counts as playing; only one that
    // reached its end does not.
    EXPECT_EQ(playing, c.end == 0 || c.pause != 0);
    if (c.pause)
    {
        ASSERT_EQ(channel->getPaused(&paused), Result::Ok);
        EXPECT_TRUE(paused);
        unsigned int position = 0;
        ASSERT_EQ(channel->getPosition(&position, TimeUnit::Pcm), Result::Ok);
        // The position stops at the frames actually played: 4097 - 100 = 3997.
        EXPECT_EQ(position, c.pause - c.start);
    }
}

// The values fall on and next to 4096, a multiple of the mixer's 1024-frame block, and others fall
// inside a block, so a delay rounded to a block edge would fail.
INSTANTIATE_TEST_SUITE_P(Clocks, DelayTest,
                         ::testing::Values(DelayCase{0, 0, 0}, DelayCase{1, 0, 0}, DelayCase{4095, 0, 0},
                                           DelayCase{4096, 0, 0}, DelayCase{1, 4095, 0},
                                           DelayCase{4095, 4096, 0}, DelayCase{100, 0, 4097},
                                           DelayCase{(1ull << 32) + 5, 0, 0}));

TEST_F(KitFixture, DspClockCountsMixedFramesAndLoopsWrap)
{
    StartKit();
    const std::vector<float> signal = TestSignal(700, 1, 13);
    Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(MakeSound(signal, 1, 48000, kModeLoopNormal), false, &channel), Result::Ok);
    // 700 frames go round four times and 200 frames into a fifth pass, so the pull crosses the
    // loop point four times.
    const std::vector<float> mixed = device.Pull(3000);
    ModelVoice v;
    v.data = &signal;
    v.loop = true;
    std::vector<double> model(3000 * 2, 0.0);
    ModelMix(v, model, 3000);
    ExpectNear(mixed, model, "looping voice");
    unsigned int hi = 0, lo = 0;
    ASSERT_EQ(system->getDSPClock(&hi, &lo), Result::Ok);
    EXPECT_EQ(hi, 0u);
    EXPECT_EQ(lo, 3072u); // three whole blocks were mixed to serve 3000 frames
}

} // namespace
