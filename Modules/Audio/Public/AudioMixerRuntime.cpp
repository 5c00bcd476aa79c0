/*
 * Turns a mixer constant into a live graph of kit channel groups and units, then works out the
 * mixer's parameter values on each update and pushes those that changed. CreateRuntime validates
 * the constant, builds the graph, seeds the values and runs a first UpdateRuntime; later updates
 * blend from the start values to the target snapshot and lay the exposed overrides on top. The
 * built-in units run on the kit's mixer thread through read callbacks whose data point into the
 * runtime's own arrays, so those arrays keep their size while units exist, and DestroyRuntime
 * releases the units before it frees the runtime. Sends and receivers meet in shared side-chain
 * buffers: sends add, and the receiver's callback reads and then clears. The indices used here are
 * not checked again after validation, so a constant must pass ValidateMixerConstant first.
 */
#include "Modules/Audio/Public/AudioMixerRuntime.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioPluginEffects.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
constexpr const char* kRuntimeFile = "Modules/Audio/Public/AudioMixerRuntime.cpp";
// Marks both "no override" and "never applied". It differs from every finite value, so a parameter
// whose applied value is still this counts as changed.
constexpr float kNoValue = -std::numeric_limits<float>::infinity();
constexpr float kLog2Of10Approx = 3.3229959f; // kept as the mixer has always used it

// Logs a failed kit call and hands back whether it worked, so calls can be chained in conditions;
// a failure stops nothing by itself.
bool KitCheck(SoundKit::Result result, int line)
{
    if (result == SoundKit::Result::Ok)
        return true;
    PrintConsole("SoundKit error in %s line %d: code=%s (%d)\n", kRuntimeFile, line,
                 SoundKit::ResultText(result), static_cast<int>(result));
    return false;
}
// A macro rather than a function so that __LINE__ is the line of the failing call.
#define MIXER_KIT(call) KitCheck((call), __LINE__)

// An empty buffer passes. For any other, a final terminator means strlen from any position inside
// stays within the buffer.
bool NameTerminated(const std::vector<char>& buffer)
{
    return buffer.empty() || buffer.back() == '\0';
}

// Counts terminators, so "A\0B\0" holds two names and an empty name counts as well.
size_t NameCount(const std::vector<char>& buffer)
{
    return static_cast<size_t>(std::count(buffer.begin(), buffer.end(), '\0'));
}

// Skips n terminators from the start. In the five bytes "A\0Bc\0", n = 1 lands on offset 2, "Bc";
// n = 2 lands on offset 5, the end, and gives null.
const char* NthName(const std::vector<char>& buffer, size_t n)
{
    if (buffer.empty())
        return nullptr;
    size_t at = 0;
    for (size_t k = 0; k < n; ++k)
    {
        const void* end = std::memchr(buffer.data() + at, 0, buffer.size() - at);
        if (end == nullptr)
            return nullptr;
        at = static_cast<size_t>(static_cast<const char*>(end) - buffer.data()) + 1;
        if (at >= buffer.size())
            return nullptr;
    }
    return buffer.data() + at;
}

// Type 0 counts as a plug-in effect although it has no entry in the name buffer; BuildKitGraph
// reports it as not found.
bool IsPluginType(int type)
{
    return type == 0 || type >= kMixerEffectPluginFirst;
}
} // namespace

using audiomixer::FastExp2;

// The terminator is not hashed. Lookups by name compare hashes alone, so two names with the same
// hash cannot be told apart. The name must not be null.
uint32_t MixerNameHash(const char* name)
{
    return ComputeCrc32(name, std::strlen(name));
}

// Approximates 2^x by splitting x into a whole part, written straight into the float's exponent
// bits, and a fraction put through a quadratic. The quadratic gives 1 at f = 0 and 2 at f = 1, so
// the curve has no jump at whole numbers. For x = 1.5: 2 * (1 + 0.3411 + 0.0794) = 2.841, against
// the exact 2.828.
float audiomixer::FastExp2(float x)
{
    // At -127 the exponent field is 0 and the result is exactly 0; a lower whole part would make
    // the field negative.
    x = std::max(x, -127.0f);
    const float i = std::floor(x);
    const float f = x - i;
    const uint32_t bits = static_cast<uint32_t>(static_cast<int>(i) + 127) << 23;
    return std::bit_cast<float>(bits) * (1.0f + 0.6822701f * f + 0.3177299f * f * f);
}

// Amplitude gain: 0 dB gives 1 and -20 dB about 0.1.
float MixerDecibelsToGain(float dB)
{
    // -80 dB and below is full silence, not a small gain. Written as a negation so that NaN also
    // ends up as 0.
    if (!(dB > -80.0f))
        return 0.0f;
    return FastExp2(dB * 0.05f * kLog2Of10Approx);
}

// Power ratio, with twice the exponent of the amplitude gain: -10 dB gives about 0.1. There is no
// cut to zero at -80 dB here.
float MixerDecibelsToPower(float dB)
{
    return FastExp2(dB * 0.1f * kLog2Of10Approx);
}

// Blends a to b at progress t by the numbered curve. With a = -80, b = 0 and t = 0.25, curves 0 to
// 5 give -60, -67.5, -75, -40, 0 and -80.
float MixerTransitionValue(uint32_t curve, float a, float b, float t)
{
    // Equal ends skip the arithmetic, so a parameter that two snapshots share stays bit for bit
    // the same during a transition and is not seen as changed.
    if (a == b)
        return b;
    switch (curve)
    {
        case 0:
            return a + (b - a) * t;
        case 1:
        {
            const float u = std::clamp(t, 0.0f, 1.0f);
            return a + (b - a) * (3.0f * u * u - 2.0f * u * u * u);
        }
        case 2:
            return a + (b - a) * t * t;
        case 3:
            return a + (b - a) * std::sqrt(t);
        // Jumps to b as soon as the transition has moved at all, while curve 5 below holds a until
        // it is complete.
        case 4:
            return t > 1e-9f ? b : a;
        case 5:
            return t < 1.0f ? a : b;
        default:
            return 0.0f;
    }
}

// Returns an empty string for a usable constant, else the first reason found. The order matters:
// array counts are settled before anything is indexed, and snapshots[0] is read only once there is
// a snapshot.
std::string ValidateMixerConstant(const AudioMixerConstant& c)
{
    const size_t groups = c.groups.size();
    if (groups == 0)
        return "the mixer has no groups";
    if (c.groupGUIDs.size() != groups || c.effectGUIDs.size() != c.effects.size() ||
        c.snapshotGUIDs.size() != c.snapshots.size() ||
        c.exposedParameterNames.size() != c.exposedParameterIndices.size())
        return "arrays that share a count differ";
    if (c.snapshots.empty())
        return "the mixer has no snapshots";
    // Snapshot 0 sets the parameter count. The other snapshots must match it, and every parameter
    // index below is checked against it.
    const size_t params = c.snapshots[0].values.size();
    for (const MixerSnapshotConstant& s : c.snapshots)
    {
        if (s.values.size() != params)
            return "snapshots differ in their value counts";
        if (s.transitionTypes.size() != s.transitionIndices.size())
            return "a snapshot's transition arrays differ";
        for (uint32_t index : s.transitionIndices)
            if (index >= params)
                return "a transition index is out of range";
    }
    if (!NameTerminated(c.groupNameBuffer) || !NameTerminated(c.snapshotNameBuffer) ||
        !NameTerminated(c.pluginEffectNameBuffer))
        return "a name is not terminated";
    // BuildKitGraph walks this buffer with strlen, one name per group, so fewer names than groups
    // would take it past the end.
    if (NameCount(c.groupNameBuffer) < groups)
        return "a group has no name";
    for (size_t g = 0; g < groups; ++g)
    {
        const MixerGroupConstant& group = c.groups[g];
        if (group.volumeIndex >= params || group.pitchIndex >= params)
            return "a group's parameter index is out of range";
        // Ties "is group 0" to "has no parent" in both directions, which makes group 0 the single
        // root. The code below relies on that when it uses channelGroups[0] as the master.
        if ((g == 0) != (group.parentConstantIndex == -1))
            return "only the master group has no parent";
        // A chain longer than the group count loops.
        int32_t at = group.parentConstantIndex;
        // With 3 groups a proper chain takes at most 2 steps to reach the master, whereas a loop
        // such as 1 to 2 to 1 reaches step 4 and is refused.
        size_t steps = 0;
        while (at != -1)
        {
            if (at < 0 || static_cast<size_t>(at) >= groups)
                return "a parent index is out of range";
            if (++steps > groups)
                return "a parent chain loops";
            at = c.groups[static_cast<size_t>(at)].parentConstantIndex;
        }
    }
    const size_t effects = c.effects.size();
    for (const MixerEffectConstant& e : c.effects)
    {
        if (e.groupConstantIndex >= groups)
            return "an effect's group is out of range";
        // kMixerNoIndex means "none" and must be let through before the range test; the previous
        // effect and wet level indices follow the same rule.
        if (e.sendTargetEffectIndex != kMixerNoIndex && e.sendTargetEffectIndex >= effects)
            return "a send target is out of range";
        if (e.prevEffectIndex != kMixerNoIndex && e.prevEffectIndex >= effects)
            return "a previous effect is out of range";
        if (e.wetMixLevelIndex != kMixerNoIndex && e.wetMixLevelIndex >= params)
            return "a wet level index is out of range";
        for (uint32_t index : e.parameterIndices)
            if (index >= params)
                return "an effect parameter index is out of range";
    }
    for (uint32_t index : c.exposedParameterIndices)
        if (index >= params)
            return "an exposed parameter index is out of range";
    return {};
}

// Works out one flag per group from the mute and solo settings of the group and its ancestors. The
// walk up the parents ends only because a validated constant has no looping chains.
std::vector<uint8_t> EffectiveGroupMutes(const AudioMixerConstant& c)
{
    const bool anySolo = std::any_of(c.groups.begin(), c.groups.end(), [](auto& g) { return g.solo; });
    std::vector<uint8_t> out(c.groups.size(), 0);
    for (size_t g = 0; g < c.groups.size(); ++g)
    {
        bool soloed = false, muted = false;
        for (int32_t at = static_cast<int32_t>(g); at != -1;
             at = c.groups[static_cast<size_t>(at)].parentConstantIndex)
        {
            soloed = soloed || c.groups[static_cast<size_t>(at)].solo;
            muted = muted || c.groups[static_cast<size_t>(at)].mute;
        }
        // A solo anywhere makes the mute settings irrelevant: a group is then heard only if it or
        // an ancestor is soloed. With master 0, soloed child 1, muted grandchild 2 under 1, and
        // another child 3 of the master, the result is 1, 0, 0, 1. The master's own flag is set
        // too, since a solo does not count upwards.
        out[g] = anySolo ? !soloed : muted;
    }
    return out;
}

// ---- Built-in processes (mixer thread) ----

void InitFaderState(MixerFaderState& s, int sampleRate)
{
    const float sr = static_cast<float>(sampleRate);
    s.meanSquareCoefficient = AudioPowerFunction(0.99f, 0.3f * sr);
    s.peakDecay = 1.0f - AudioPowerFunction(0.9f, 1.7f * sr);
    // Per-sample factor of about 10^(-5 / rate), so a held value drops by close to five powers of
    // ten in a second. The test keeps a zero rate out of the division.
    s.holdDecay = sampleRate > 0 ? FastExp2(-5.0f / sr * kLog2Of10Approx) : 0.0f;
    // Two seconds of frames: 96000 at 48000 Hz. FaderProcess counts it down once per frame.
    s.holdLength = static_cast<int>(2.0f * sr);
}

// Runs up to three stages, each switched by its flag: gain, meters, silence detection. The last
// two read the output, so they measure the signal after the gain. The input and output may be the
// same buffer.
void FaderProcess(MixerFaderState& s, const float* in, float* out, unsigned frames, int channels)
{
    const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(channels);
    const float target = s.targetGain;
    // A target within 0.001 of 1 takes the plain copy instead of the ramp. The frame count is
    // tested because the step divides by it.
    if ((s.flags & kFaderApplyGain) != 0 && std::fabs(target - 1.0f) >= 0.001f && frames > 0)
    {
        float gain = s.currentGain;
        // Spreads the change over the block to avoid a click. From 0.2 to 0.6 over 4 frames, the
        // gains are 0.2, 0.3, 0.4 and 0.5, and the next block starts at 0.6.
        const float step = (target - gain) / static_cast<float>(frames);
        for (unsigned f = 0; f < frames; ++f)
        {
            for (int ch = 0; ch < channels; ++ch)
                out[f * channels + ch] = in[f * channels + ch] * gain;
            gain += step;
        }
        // Set to the target itself rather than the summed gain, so rounding does not build up from
        // block to block.
        s.currentGain = target;
    }
    else if (in != out)
        std::memmove(out, in, count * sizeof(float));

    if ((s.flags & kFaderMeter) != 0)
    {
        // The per-channel meter arrays hold kFaderMaxChannels entries; channels beyond that still
        // get the gain but are not metered.
        const int metered = std::min(channels, kFaderMaxChannels);
        for (unsigned f = 0; f < frames; ++f)
        {
            float maxPeak = 0, maxPeakHold = 0, maxMs = 0, maxMsHold = 0;
            for (int ch = 0; ch < metered; ++ch)
            {
                const float x = out[f * channels + ch];
                float& ms = s.meanSquare[ch];
                // Smoothed mean square. The tiny constant, here and in the other decays, keeps a
                // value that fades in silence out of the slow denormal float range.
                ms += (x * x - ms) * s.meanSquareCoefficient + 1e-16f;
                // A new high is kept and restarts the hold time; after the hold runs out, the held
                // value decays. The peak hold below works in the same way.
                if (ms > s.meanSquareHold[ch])
                {
                    s.meanSquareHold[ch] = ms;
                    s.meanSquareHoldCounter[ch] = s.holdLength;
                }
                else if (s.meanSquareHoldCounter[ch] > 0)
                    --s.meanSquareHoldCounter[ch];
                else
                    s.meanSquareHold[ch] = s.meanSquareHold[ch] * s.holdDecay + 1e-16f;
                const float ax = std::fabs(x);
                float& peak = s.peak[ch];
                // The peak rises at once to a louder sample and falls only gradually.
                peak = ax >= peak ? ax : peak * s.peakDecay + 1e-16f;
                if (peak > s.peakHold[ch])
                {
                    s.peakHold[ch] = peak;
                    s.peakHoldCounter[ch] = s.holdLength;
                }
                else if (s.peakHoldCounter[ch] > 0)
                    --s.peakHoldCounter[ch];
                else
                    s.peakHold[ch] = s.peakHold[ch] * s.holdDecay + 1e-16f;
                maxPeak = std::max(maxPeak, peak);
                maxPeakHold = std::max(maxPeakHold, s.peakHold[ch]);
                maxMs = std::max(maxMs, ms);
                maxMsHold = std::max(maxMsHold, s.meanSquareHold[ch]);
            }
            // Overwritten every frame, so after the block these hold the loudest channel's figures
            // for the last frame.
            s.maxPeak = maxPeak;
            s.maxPeakHold = maxPeakHold;
            s.maxMeanSquare = maxMs;
            s.maxMeanSquareHold = maxMsHold;
        }
    }

    if ((s.flags & kFaderDetectSilence) != 0)
    {
        for (unsigned f = 0; f < frames; ++f)
        {
            float m = 0.0f;
            for (int ch = 0; ch < channels; ++ch)
                m = std::max(m, std::fabs(out[f * channels + ch]));
            // Smoothed power of the loudest channel; on the master fader, UpdateRuntime compares
            // it with the suspend threshold.
            s.suspendLevel += (m * m - s.suspendLevel) * s.meanSquareCoefficient + 1e-16f;
        }
        // Stops at 0, which permits suspension. The -1 that UpdateRuntime stores when it puts the
        // mixer to sleep is not positive and so stays as it is.
        if (s.suspendHoldCounter > 0)
            s.suspendHoldCounter = std::max(0, s.suspendHoldCounter - static_cast<int>(frames));
    }
}

// Passes the signal through unchanged and mixes a scaled copy of it into the target effect's
// side-chain buffer.
void SendProcess(MixerEffectRecord& r, const float* in, float* out, unsigned frames, int channels)
{
    const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(channels);
    if (in != out)
        std::memmove(out, in, count * sizeof(float));
    // Leaves before the division by count, which may be 0, and before a missing buffer is touched.
    if (r.sideChain == nullptr || count == 0)
        return;
    // The level slides from the one last used to the one UpdateRuntime has set since. The step is
    // per sample, not per frame, as the loop runs over all channels.
    float level = r.sendLevel;
    const float step = (r.level - level) / static_cast<float>(count);
    for (size_t i = 0; i < count; ++i)
    {
        // Added rather than stored, so several sends can feed one receiver; the receiver's
        // callback clears the buffer.
        r.sideChain[i] += out[i] * level;
        level += step;
    }
    r.sendLevel = r.level;
}

// Mixes the side chain into the signal and leaves the buffer alone; ReceiveRead clears it
// afterwards.
void ReceiveProcess(const MixerEffectRecord& r, const float* in, float* out, unsigned frames, int channels)
{
    const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(channels);
    for (size_t i = 0; i < count; ++i)
        out[i] = in[i] + (r.sideChain != nullptr ? r.sideChain[i] : 0.0f);
}

// Entry k describes parameters[k], so the order must agree with the kDuck indices. The defaults
// are loaded by InitDuckVolumeState and the limits enforced by DuckSetParameter. The lower limit
// of 0.2 on the ratio keeps 1 / ratio finite in DuckVolumeProcess.
const DuckParameterDefinition kDuckVolumeParameters[kDuckParameterCount] = {
    {"Threshold", "dB", "Sidechain threshold above which ducking is applied", -80, 0, -10, 1, 1},
    {"Ratio", "%", "Ducking ratio", 0.2f, 10, 2, 1, 1},
    {"Attack Time", "s", "Attack time for sidechain level detector", 0, 10, 0.1f, 1, 3},
    {"Release Time", "s", "Release time for sidechain level detector", 0, 10, 0.3f, 1, 3},
    {"Make-up Gain", "dB", "Make-up gain", -80, 40, 0, 1, 1},
    {"Knee", "dB", "Sharpness of compression curve knee", 0, 50, 10, 1, 1},
    {"Sidechain Mix", "%",
     "Sidechain/source mix. If set to 100% the compressor detects level entirely from sidechain signal.", 0,
     1, 1, 100, 1},
};

// The gain starts at 0, so the unit fades in over its first eight frames. The side chain and
// sample rate are not set here; the creator of the unit fills them in.
void InitDuckVolumeState(DuckVolumeState& s)
{
    s.envelope = 0.0f;
    s.gain = 0.0f;
    s.gainIncrement = 0.0f;
    s.frameCounter = 0;
    for (int k = 0; k < kDuckParameterCount; ++k)
        s.parameters[k] = kDuckVolumeParameters[k].defaultValue;
}

// Compressor that follows the power of the side chain, the source or a mix of both, and turns the
// source down as that power passes the threshold.
void DuckVolumeProcess(DuckVolumeState& s, const float* in, float* out, unsigned frames, int channels,
                       int sampleRate)
{
    const float* p = s.parameters;
    const float rc = static_cast<float>(sampleRate) * static_cast<float>(channels);
    // Share of the remaining distance covered per update, chosen so that 1% is left after n
    // updates. A time of 0.1 s at 48000 Hz with 2 channels gives n = 9600. A time of 0 gives 1, so
    // the envelope follows at once.
    auto coefficient = [&](float time)
    {
        const float n = time * rc;
        return n > 0.0f ? 1.0f - std::pow(0.01f, 1.0f / n) : 1.0f;
    };
    const float attack = coefficient(p[kDuckAttack]);
    const float release = coefficient(p[kDuckRelease]);
    // The inverse of the threshold as a power, so envelope * T is 1 exactly at the threshold. A
    // threshold of -10 dB gives T = 10.
    const float T = std::pow(10.0f, -p[kDuckThreshold] / 10.0f);
    const float M = std::pow(10.0f, p[kDuckMakeUp] * 0.05f);
    // Stands in for a zero knee in the division below. The bounds are then both 1, and the knee
    // branch is not entered.
    const float K = p[kDuckKnee] > 0.0f ? p[kDuckKnee] : 1.0f;
    // Turns a power ratio over the threshold into an amplitude gain. A ratio of 2 gives e = -0.25,
    // so a signal 20 dB over (r = 100) gets 0.316, or -10 dB. A ratio below 1 makes e positive and
    // raises the gain instead.
    const float e = 0.5f * (1.0f / p[kDuckRatio] - 1.0f);
    // The knee reaches its full width in dB to either side of the threshold: a knee of 10 bends
    // the curve from r = 0.1 to r = 10.
    const float lower = std::pow(10.0f, -p[kDuckKnee] / 10.0f);
    const float upper = std::pow(10.0f, p[kDuckKnee] / 10.0f);
    const float mix = p[kDuckSidechainMix];
    for (unsigned f = 0; f < frames; ++f)
    {
        // A floor of -110 dB, so the envelope settles above zero in silence and its logarithm
        // stays finite.
        float power = 1e-11f;
        for (int ch = 0; ch < channels; ++ch)
        {
            const size_t i = static_cast<size_t>(f) * channels + ch;
            const float x = in[i];
            const float sc = s.sideChain != nullptr ? s.sideChain[i] : 0.0f;
            // A mix of 0 detects from the source alone and 1 from the side chain alone. With no
            // side chain, a mix of 1 detects silence.
            const float d = x + (sc - x) * mix;
            power = std::max(power, d * d);
        }
        s.envelope += (power - s.envelope) * (power > s.envelope ? attack : release) + 1e-16f;
        // The costly pow and log10 run once in eight frames. The counter lives in the state, so
        // the rhythm carries on across blocks of any length.
        if ((s.frameCounter++ & 7u) == 0)
        {
            const float r = s.envelope * T;
            float target;
            if (r < lower)
                target = M;
            else if (r >= upper)
                target = M * std::pow(r, e);
            else
            {
                // x runs from 0 at the lower bound to twice the knee at the upper one, where the
                // squared curve meets the straight one above without a jump. With knee 10 and
                // ratio 2, at the threshold x = 10 and the gain is 10^-0.0625 = 0.866, about -1.25
                // dB, times the make-up gain.
                const float x = 10.0f * std::log10(r) + p[kDuckKnee];
                target = M * std::pow(10.0f, 0.0125f * (1.0f / p[kDuckRatio] - 1.0f) * x * x / K);
            }
            // One eighth of the way, added on each of the next eight frames, brings the gain to
            // the target in a straight line.
            s.gainIncrement = (target - s.gain) * 0.125f;
        }
        s.gain += s.gainIncrement;
        for (int ch = 0; ch < channels; ++ch)
        {
            const size_t i = static_cast<size_t>(f) * channels + ch;
            out[i] = in[i] * s.gain;
        }
    }
}

// The envelope is a power and the gain an amplitude, hence the factors 10 and 20. Right after
// initialisation both are 0 and read as minus infinity.
void DuckVolumeMeters(const DuckVolumeState& s, float& envelopeDb, float& gainDb)
{
    envelopeDb = 10.0f * std::log10(s.envelope);
    gainDb = 20.0f * std::log10(s.gain);
}

// ---- Kit callbacks of the built-in units ----

namespace
{
// The cast holds because BuildKitGraph gives a MixerFaderState to every unit it makes with this
// callback. The callbacks below depend in the same way on the data passed to MakeBuiltIn.
SoundKit::Result FaderRead(SoundKit::DSPState* st, float* in, float* out, unsigned length, int inCh, int)
{
    FaderProcess(*static_cast<MixerFaderState*>(st->pluginData), in, out, length, inCh);
    return SoundKit::Result::Ok;
}

SoundKit::Result SendRead(SoundKit::DSPState* st, float* in, float* out, unsigned length, int inCh, int)
{
    SendProcess(*static_cast<MixerEffectRecord*>(st->pluginData), in, out, length, inCh);
    return SoundKit::Result::Ok;
}

SoundKit::Result ReceiveRead(SoundKit::DSPState* st, float* in, float* out, unsigned length, int inCh, int)
{
    auto& record = *static_cast<MixerEffectRecord*>(st->pluginData);
    ReceiveProcess(record, in, out, length, inCh);
    // Clears what has just been heard; without this the sends would pile up block after block. A
    // send that runs after this point is heard at the next read.
    if (record.sideChain != nullptr)
        std::fill(record.sideChain, record.sideChain + static_cast<size_t>(length) * inCh, 0.0f);
    return SoundKit::Result::Ok;
}

SoundKit::Result DuckRead(SoundKit::DSPState* st, float* in, float* out, unsigned length, int inCh, int)
{
    auto& duck = *static_cast<DuckVolumeState*>(st->pluginData);
    DuckVolumeProcess(duck, in, out, length, inCh, duck.sampleRate);
    // DuckVolumeProcess sees the buffer as const, so it is cleared here for the next block's
    // sends. The cast is valid because the buffer lies in the runtime's own writable side-chain
    // memory.
    if (duck.sideChain != nullptr)
        std::fill(const_cast<float*>(duck.sideChain),
                  const_cast<float*>(duck.sideChain) + size_t(length) * inCh, 0.0f);
    return SoundKit::Result::Ok;
}

// Takes the values that UpdateRuntime pushes to a duck unit. Non-finite values are refused first
// because the clamp would let NaN through; others are brought into the table's range.
SoundKit::Result DuckSetParameter(SoundKit::DSPState* st, int index, float value)
{
    if (index < 0 || index >= kDuckParameterCount || !std::isfinite(value))
        return SoundKit::Result::InvalidParameter;
    const DuckParameterDefinition& d = kDuckVolumeParameters[index];
    static_cast<DuckVolumeState*>(st->pluginData)->parameters[index] =
        std::clamp(value, d.minimum, d.maximum);
    return SoundKit::Result::Ok;
}

// Makes a unit whose callback works on `data`, which is not copied here and must outlive the unit.
// Returns null, with the error logged, if the kit cannot make it.
SoundKit::DSP* MakeBuiltIn(SoundKit::System* system, const char* name, SoundKit::DSPReadCallback read,
                           void* data, int parameters, SoundKit::DSPSetParamCallback set)
{
    SoundKit::DSPDescription d;
    std::snprintf(d.name, sizeof(d.name), "%s", name);
    d.read = read;
    d.userData = data;
    d.numParameters = parameters;
    d.setParameter = set;
    SoundKit::DSP* unit = nullptr;
    if (!MIXER_KIT(system->createDSP(&d, &unit)))
        return nullptr;
    return unit;
}

// Decides whether effect j should be bypassed. Among types below 0 only a send can be, and then
// only at level 0: with bypassEffects set and a wet level of 0.5, a kit effect is bypassed while a
// send keeps feeding its receiver.
bool BypassRule(const AudioMixerConstant& c, size_t j, float wet)
{
    const MixerEffectConstant& e = c.effects[j];
    const bool b = wet == 0.0f || c.groups[e.groupConstantIndex].bypassEffects || e.bypass;
    return b && (e.type >= 0 || (e.type == kMixerEffectSend && wet == 0.0f));
}

// The per-frame path compares with the state the runtime last gave the unit (nothing else sets it);
// UpdateEffectBypass asks the kit.
void ApplyBypass(MixerEffectRecord& r, bool bypass, bool askKit)
{
    bool now = r.bypassed;
    if (askKit && !MIXER_KIT(r.unit->getBypass(&now)))
        return;
    // The record changes only once the kit has accepted the change, so a refused call is tried
    // again the next time the rule is applied.
    if (now != bypass && MIXER_KIT(r.unit->setBypass(bypass)))
        r.bypassed = bypass;
    else if (now == bypass)
        r.bypassed = bypass;
}
} // namespace

namespace
{
// Steps 2-9: the kit graph (the mute group, the groups' channel groups, the effects' and faders' units).
void BuildKitGraph(const AudioMixerConstant& c, AudioMixerRuntime* rt, SoundKit::System* system)
{
    const size_t groups = c.groups.size(), effects = c.effects.size();
    // GetChannelGroupForGroup hands this permanently muted group out in place of a muted mixer
    // group.
    if (MIXER_KIT(system->createChannelGroup("MuteGroup", &rt->muteGroup)))
        MIXER_KIT(rt->muteGroup->setMute(true));

    int rate = 0, outChannels = 0;
    // Fallback figures for when the kit does not tell its format; the zero checks below cover a
    // call that works but reports nothing useful.
    if (!MIXER_KIT(system->getSoftwareFormat(&rate, nullptr, &outChannels, nullptr, nullptr, nullptr)))
        rate = 48000, outChannels = 8;
    rt->sampleRate = rate > 0 ? rate : 48000;
    rt->outputChannels = outChannels > 0 ? outChannels : 8;
    unsigned blockLength = 0;
    int numBuffers = 0;
    MIXER_KIT(system->getDSPBufferSize(&blockLength, &numBuffers));
    rt->blockLength = blockLength > 0 ? blockLength : 1024;

    const char* name = c.groupNameBuffer.data();
    for (size_t g = 0; g < groups; ++g)
    {
        // The master alone is metered. Its fader also needs the smoothing coefficient set here for
        // the silence detection that CreateRuntime may switch on.
        if (g == 0)
        {
            InitFaderState(rt->groupFaders[0], rt->sampleRate);
            rt->groupFaders[0].flags |= kFaderMeter;
        }
        rt->groupFaders[g].flags |= kFaderApplyGain;
        MIXER_KIT(system->createChannelGroup(name, &rt->channelGroups[g]));
        // Names are packed back to back in group order, so the pointer must move on even when a
        // group could not be created.
        name += std::strlen(name) + 1;
    }
    // Under the muted group the master makes no sound until RouteMasterTo gives it a real target.
    if (rt->muteGroup != nullptr && rt->channelGroups[0] != nullptr)
        MIXER_KIT(rt->muteGroup->addGroup(rt->channelGroups[0]));
    // Linked in a second pass because a parent may have a higher index than its child; all groups
    // must exist first.
    for (size_t g = 1; g < groups; ++g)
    {
        SoundKit::ChannelGroup* parent =
            rt->channelGroups[static_cast<size_t>(c.groups[g].parentConstantIndex)];
        if (parent != nullptr && rt->channelGroups[g] != nullptr)
            MIXER_KIT(parent->addGroup(rt->channelGroups[g]));
    }

    // The plug-in effects' wrappers: the first of the refreshed plug-in list with the effect's name
    // (type 0 names none; the list is refreshed once for the whole mixer).
    std::vector<const char*> pluginNames(effects, nullptr);
    std::vector<const AudioPluginWrapper*> pluginWrappers(effects, nullptr);
    std::vector<std::unique_ptr<AudioPluginWrapper>>* plugins = nullptr;
    bool enumerated = false;
    for (size_t j = 0; j < effects; ++j)
    {
        const int type = c.effects[j].type;
        if (!IsPluginType(type) || type < kMixerEffectPluginFirst)
            continue;
        // Validation checks that the name buffer is terminated but not how many names it holds, so
        // a type number past the last name gives null here.
        pluginNames[j] =
            NthName(c.pluginEffectNameBuffer, static_cast<size_t>(type - kMixerEffectPluginFirst));
        if (pluginNames[j] == nullptr)
            continue;
        if (!enumerated)
        {
            size_t listed = 0;
            plugins = EnumeratePluginEffects(listed);
            // A separate flag, because a null list would otherwise be asked for again for every
            // plug-in effect.
            enumerated = true;
        }
        if (plugins != nullptr)
            pluginWrappers[j] = FindPluginEffectDefinition(*plugins, pluginNames[j]);
    }
    // Receivers of side-chain signals: the duck and receive effects, and plug-ins that are side-chain
    // targets (a send may name any of them).
    auto receivesSideChain = [&](size_t j)
    {
        const int type = c.effects[j].type;
        return type == kMixerEffectDuckVolume || type == kMixerEffectReceive ||
               (pluginWrappers[j] != nullptr &&
                (pluginWrappers[j]->description->definition.flags & kAudioPluginFlagSideChainTarget) != 0);
    };

    // Side-chain buffers, in effect order, to the receiving effects.
    const size_t bufferFloats =
        static_cast<size_t>(rt->blockLength) * static_cast<size_t>(rt->outputChannels);
    // Only as many buffers as there are receivers are made, whatever the stored count says.
    size_t users = 0;
    for (size_t j = 0; j < effects; ++j)
        users += receivesSideChain(j);
    // Sized once, before any pointer into it is handed out; growing it later would leave the
    // effects with dangling buffers. With 8 stored and 3 receivers, 3 buffers are made; with 2
    // stored and 3 receivers, 2 are made and the last receiver goes without.
    rt->sideChainMemory.assign(std::min<size_t>(c.numSideChainBuffers, users) * bufferFloats, 0.0f);
    uint32_t handedOut = 0;
    bool reportedShortage = false;
    for (size_t j = 0; j < effects; ++j)
    {
        if (!receivesSideChain(j))
            continue;
        if (handedOut < c.numSideChainBuffers)
            rt->effects[j].sideChain =
                rt->sideChainMemory.data() + static_cast<size_t>(handedOut++) * bufferFloats;
        else if (!reportedShortage)
        {
            ErrorStringMsg("AudioMixer: more side-chain users than the %u side-chain buffers",
                           c.numSideChainBuffers);
            reportedShortage = true;
        }
    }

    // Runs after all side-chain buffers are handed out, since a send may name a target that comes
    // later in the list.
    for (size_t j = 0; j < effects; ++j)
    {
        const MixerEffectConstant& e = c.effects[j];
        MixerEffectRecord& r = rt->effects[j];
        const size_t g = e.groupConstantIndex;
        SoundKit::ChannelGroup* group = rt->channelGroups[g];
        bool reportMissing = true;
        int askedType = 1;
        switch (e.type)
        {
            case kMixerEffectDuckVolume:
            {
                DuckVolumeState& duck = rt->duckStates[j];
                InitDuckVolumeState(duck);
                duck.sideChain = r.sideChain;
                duck.sampleRate = rt->sampleRate;
                r.unit = MakeBuiltIn(system, "Duck Volume", DuckRead, &duck, kDuckParameterCount,
                                     DuckSetParameter);
                break;
            }
            case kMixerEffectReceive:
                r.unit = MakeBuiltIn(system, "Receive", ReceiveRead, &r, 0, nullptr);
                break;
            case kMixerEffectSend:
            {
                const uint32_t target = e.sendTargetEffectIndex;
                // A send with no target, or whose target got no buffer, simply gets no unit and is
                // left out of the failure message below.
                if (target == kMixerNoIndex || rt->effects[target].sideChain == nullptr)
                {
                    reportMissing = false;
                    break;
                }
                // The send writes into its target's own buffer; sharing this pointer is the whole
                // connection between the two.
                r.sideChain = rt->effects[target].sideChain;
                r.unit = MakeBuiltIn(system, "Send", SendRead, &r, 0, nullptr);
                break;
            }
            case kMixerEffectAttenuation:
                // An attenuation effect moves the group's volume to its own place in the effect
                // chain. The apply-gain flag moves from the group fader to the embedded one, or
                // the volume would be applied twice.
                InitFaderState(rt->embeddedFaders[g], rt->sampleRate);
                rt->embeddedFaders[g].flags |= kFaderApplyGain;
                rt->groupFaders[g].flags &= ~uint32_t(kFaderApplyGain);
                r.unit = MakeBuiltIn(system, "EmbeddedFader", FaderRead, &rt->embeddedFaders[g], 0, nullptr);
                break;
            default:
                if (IsPluginType(e.type))
                {
                    const char* pluginName = pluginNames[j];
                    const AudioPluginWrapper* wrapper = pluginWrappers[j];
                    constexpr const char* kNotFound =
                        "Audio effect %s could not be found. Check that the project contains the correct "
                        "native audio plugin libraries and that the importer settings are set up correctly.";
                    askedType = 0;
                    if (wrapper == nullptr)
                    {
                        ErrorStringMsg(kNotFound, pluginName != nullptr ? pluginName : "");
                        reportMissing = false;
                    }
                    else
                    {
                        r.unit = CreatePluginDSP(*wrapper, system, nullptr, r.sideChain, nullptr, nullptr);
                        if (r.unit == nullptr)
                            ErrorStringMsg(kNotFound, wrapper->description->kit.name);
                    }
                }
                else
                {
                    // Apart from the plain unit, which asks for type 1, the stored number is used
                    // directly as the kit's unit type.
                    askedType = e.type == kMixerEffectPlainUnit ? 1 : e.type;
                    if (!MIXER_KIT(
                            system->createDSPByType(static_cast<SoundKit::DSPType>(askedType), &r.unit)))
                    {
                        r.unit = nullptr;
                        ErrorString("Could not initialise internal audio effect");
                    }
                }
                break;
        }
        if (r.unit != nullptr)
        {
            // These units stay bypassed while the graph is being built; CreateRuntime lifts the
            // bypass once the values are set up.
            if (e.type <= kMixerEffectAttenuation)
                MIXER_KIT(r.unit->setBypass(true));
            if (group != nullptr)
                MIXER_KIT(group->addDSP(r.unit, nullptr));
        }
        else if (reportMissing)
            ErrorStringMsg(
                "AudioMixer: Instantiation of DSP effect of type %d failed. The target platform does "
                "not seem to support it.\n",
                askedType);
    }

    for (size_t g = 0; g < groups; ++g)
    {
        // A group whose volume went to an embedded fader needs no fader unit, except the master,
        // which keeps one for its meter.
        if ((rt->groupFaders[g].flags & (kFaderApplyGain | kFaderMeter)) == 0)
            continue;
        rt->faderUnits[g] = MakeBuiltIn(system, "VUFader", FaderRead, &rt->groupFaders[g], 0, nullptr);
        if (rt->faderUnits[g] != nullptr)
        {
            MIXER_KIT(rt->faderUnits[g]->setBypass(true));
            if (rt->channelGroups[g] != nullptr)
                MIXER_KIT(rt->channelGroups[g]->addDSP(rt->faderUnits[g], nullptr));
        }
    }

    // Done once all units are in their groups, because the connections read here exist only then.
    // The unit's output connection carries the wet signal, and a new one from its input straight
    // to its output carries the dry signal.
    for (size_t j = 0; j < effects; ++j)
    {
        const MixerEffectConstant& e = c.effects[j];
        MixerEffectRecord& r = rt->effects[j];
        if (r.unit == nullptr)
            continue;
        r.level = 1.0f;
        // Duck, receive and send handle their level themselves or have none, and an effect without
        // a wet level index needs no dry path.
        if (e.type == kMixerEffectDuckVolume || e.type == kMixerEffectReceive || e.type == kMixerEffectSend ||
            e.wetMixLevelIndex == kMixerNoIndex)
            continue;
        SoundKit::DSP* input = nullptr;
        SoundKit::DSP* output = nullptr;
        if (MIXER_KIT(r.unit->getInput(0, &input, nullptr)) &&
            MIXER_KIT(r.unit->getOutput(0, &output, &r.wet)) && input != nullptr && output != nullptr)
            MIXER_KIT(output->addInput(input, &r.dry));
    }
}
} // namespace

// Returns a new runtime for the caller to end with DestroyRuntime, or null for a refused constant.
// With a null system no units are made, but parameters are still evaluated.
AudioMixerRuntime* CreateRuntime(const AudioMixerConstant& c, SoundKit::System* system, int startSnapshot,
                                 bool suspensionEnabled)
{
    const std::string refusal = ValidateMixerConstant(c);
    if (!refusal.empty())
    {
        ErrorStringMsg("Mixer constant refused: %s", refusal.c_str());
        return nullptr;
    }
    auto* rt = new AudioMixerRuntime();
    rt->system = system;
    const size_t groups = c.groups.size(), effects = c.effects.size();
    // Kept as a plain pointer, so the constant must outlive the runtime.
    rt->constant = &c;
    // The arrays get their final size before BuildKitGraph hands pointers to their elements to the
    // kit.
    rt->channelGroups.assign(groups, nullptr);
    rt->faderUnits.assign(groups, nullptr);
    rt->embeddedFaders.assign(groups, {});
    rt->groupFaders.assign(groups, {});
    rt->groupMute.assign(groups, 0);
    rt->effects.assign(effects, {});
    rt->duckStates.assign(effects, {});

    if (system != nullptr)
        BuildKitGraph(c, rt, system);
    rt->targetSnapshot = std::clamp(startSnapshot, 0, static_cast<int>(c.snapshots.size()) - 1);
    rt->parameterCount = static_cast<uint32_t>(c.snapshots[0].values.size());
    rt->startValues = c.snapshots[0].values;
    rt->currentValues.assign(rt->parameterCount, 0.0f);
    // Nothing has been applied yet, so the first update pushes every finite value.
    rt->appliedValues.assign(rt->parameterCount, kNoValue);
    rt->changed.assign(rt->parameterCount, 0);
    rt->overrides.assign(c.exposedParameterNames.size(), kNoValue);
    // A finished transition, so the first update lands on the start snapshot at once.
    rt->progress = 1.0f;
    rt->duration = 0.0f;

    // Done before the first update so that the recorded bypass states are right when the bypass
    // rule is compared with them.
    for (MixerEffectRecord& r : rt->effects)
        if (r.unit != nullptr && MIXER_KIT(r.unit->setBypass(false)))
            r.bypassed = false;
    for (SoundKit::DSP* unit : rt->faderUnits)
        if (unit != nullptr)
            MIXER_KIT(unit->setBypass(false));
    if (suspensionEnabled)
        rt->groupFaders[0].flags |= kFaderDetectSilence;
    // The huge threshold lets a mixer with silence detection go to sleep straight away when
    // nothing is playing, instead of waiting for a level to fall.
    UpdateRuntime(c, *rt, 0.0f, system, 10000.0f);
    return rt;
}

// Accepts null. The system the runtime was built with takes precedence over the argument.
void DestroyRuntime(AudioMixerRuntime* rt, SoundKit::System* system)
{
    if (rt == nullptr)
        return;
    if (rt->system != nullptr)
        system = rt->system;
    for (MixerEffectRecord& r : rt->effects)
        if (r.unit != nullptr)
            MIXER_KIT(r.unit->release());
    for (size_t g = 0; g < rt->channelGroups.size(); ++g)
    {
        if (rt->faderUnits[g] != nullptr)
            MIXER_KIT(rt->faderUnits[g]->release());
        if (rt->channelGroups[g] != nullptr)
            MIXER_KIT(rt->channelGroups[g]->release());
    }
    if (rt->muteGroup != nullptr)
        MIXER_KIT(rt->muteGroup->release());
    if (system != nullptr)
        MIXER_KIT(system->update());
    // Freed last, after the units are released and the kit has updated, because the callbacks'
    // data lie inside the runtime.
    delete rt;
}

// A runtime made from this constant still points to it, so destroy that runtime first.
void FreeConstant(std::unique_ptr<AudioMixerConstant>& constant)
{
    constant.reset();
}

// One step of the mixer: advance the transition, blend, lay overrides on top, push what changed,
// then decide on sleep. The threshold is compared with a mean square, so it is a linear power, not
// decibels: -80 dB would be 1e-8.
void UpdateRuntime(const AudioMixerConstant& c, AudioMixerRuntime& rt, float dt, SoundKit::System*,
                   float threshold)
{
    // A duration of 2 s and a dt of 0.5 s add 0.25 per update. A duration of 0 finishes at once
    // and avoids the division.
    if (rt.duration > 0.0f)
        rt.progress += dt / rt.duration;
    else
        rt.progress = 1.0f;
    rt.progress = std::min(rt.progress, 1.0f);

    const MixerSnapshotConstant& s = c.snapshots[static_cast<size_t>(rt.targetSnapshot)];
    const float t = rt.progress;
    // The default curve over every parameter: linear (the loaded default) as a plain loop, others
    // through the curve function.
    const float* a = rt.startValues.data();
    const float* b = s.values.data();
    float* out = rt.currentValues.data();
    const uint32_t n = rt.parameterCount;
    if (s.defaultTransitionType == 0)
        for (uint32_t i = 0; i < n; ++i)
            out[i] = a[i] == b[i] ? b[i] : a[i] + (b[i] - a[i]) * t;
    else
        for (uint32_t i = 0; i < n; ++i)
            out[i] = MixerTransitionValue(s.defaultTransitionType, a[i], b[i], t);
    // Parameters with a curve of their own replace the result of the default curve, so this must
    // come after it.
    for (size_t k = 0; k < s.transitionIndices.size(); ++k)
    {
        const uint32_t i = s.transitionIndices[k];
        rt.currentValues[i] = MixerTransitionValue(s.transitionTypes[k], rt.startValues[i], s.values[i], t);
    }
    // Overrides come last: an exposed value wins over any snapshot until it is cleared.
    for (size_t k = 0; k < rt.overrides.size(); ++k)
        if (rt.overrides[k] != kNoValue)
            rt.currentValues[c.exposedParameterIndices[k]] = rt.overrides[k];
    for (uint32_t i = 0; i < rt.parameterCount; ++i)
        rt.changed[i] = rt.currentValues[i] != rt.appliedValues[i];

    // Every push below takes the kit lock once for the whole update.
    SoundKit::BatchScope batch(rt.system);

    for (size_t g = 0; g < c.groups.size(); ++g)
    {
        const MixerGroupConstant& group = c.groups[g];
        SoundKit::ChannelGroup* cg = rt.channelGroups[g];
        if (rt.changed[group.volumeIndex])
        {
            const float gain = MixerDecibelsToGain(rt.currentValues[group.volumeIndex]);
            // The volume goes to whichever fader carries the apply-gain flag, normally one of the
            // two. The mixer thread then ramps to the target over its next block.
            for (MixerFaderState* fader : {&rt.groupFaders[g], &rt.embeddedFaders[g]})
                if ((fader->flags & kFaderApplyGain) != 0)
                {
                    fader->targetGain = gain;
                    if (cg != nullptr)
                        MIXER_KIT(cg->setAudibilityFactor(gain));
                }
        }
        if (rt.changed[group.pitchIndex] && cg != nullptr)
            MIXER_KIT(cg->setPitch(rt.currentValues[group.pitchIndex]));
    }

    for (size_t j = 0; j < c.effects.size(); ++j)
    {
        const MixerEffectConstant& e = c.effects[j];
        MixerEffectRecord& r = rt.effects[j];
        if (r.unit == nullptr)
            continue;
        if (e.wetMixLevelIndex != kMixerNoIndex && rt.changed[e.wetMixLevelIndex])
        {
            const float wet = MixerDecibelsToGain(rt.currentValues[e.wetMixLevelIndex]);
            r.level = wet;
            if (r.wet != nullptr)
                MIXER_KIT(r.wet->setMix(wet));
            if (r.dry != nullptr)
            {
                // The previous effect's level is already a linear gain: it is taken as it is.
                float f = 1.0f;
                // With a wet gain of 0.25 and a previous level of 0.5, the dry mix is 0.75 * 0.5 =
                // 0.375. Without a dry path on the previous effect the factor stays 1.
                if (e.prevEffectIndex != kMixerNoIndex && rt.effects[e.prevEffectIndex].dry != nullptr)
                    f = rt.effects[e.prevEffectIndex].level;
                MIXER_KIT(r.dry->setMix((1.0f - wet) * f));
            }
            // A wet level of 0 switches the unit off to save its work, and a later level above 0
            // brings it back unless a bypass setting holds it.
            ApplyBypass(r, BypassRule(c, j, wet), false);
        }
        for (size_t k = 0; k < e.parameterIndices.size(); ++k)
        {
            // k is the unit's own parameter number, while i is the place in the mixer's shared
            // value array.
            const uint32_t i = e.parameterIndices[k];
            if (!rt.changed[i])
                continue;
            const SoundKit::Result result = r.unit->setParameter(static_cast<int>(k), rt.currentValues[i]);
            // Parameters the unit does not let anyone set are passed over quietly; other failures
            // are logged.
            if (result != SoundKit::Result::NotSettable)
                MIXER_KIT(result);
        }
    }
    // Recorded whether or not each push worked, so a refused value is not sent again until it
    // changes.
    rt.appliedValues = rt.currentValues;

    // Without silence detection the update never puts the mixer to sleep, so the walk over its
    // channels could only wake an awake mixer: it is skipped.
    if ((rt.groupFaders[0].flags & kFaderDetectSilence) == 0)
        return;
    if (IsAnyChannelPlaying(rt.channelGroups[0]))
        SetSuspended(rt, false);
    else
    {
        MixerFaderState& master = rt.groupFaders[0];
        if ((master.flags & kFaderDetectSilence) != 0 && master.suspendLevel < threshold &&
            master.suspendHoldCounter == 0)
        {
            // Marks the mixer as put to sleep: with the counter no longer 0, the test above does
            // not pass again until playback has re-armed the hold.
            master.suspendHoldCounter = -1;
            SetSuspended(rt, true);
        }
    }
}

// The index must be valid, as UpdateRuntime uses it unchecked. Asking again for the current target
// keeps the progress and changes just the pace: halfway through, a new duration of 4 s leaves 2 s
// to go.
void BeginTransition(AudioMixerRuntime& rt, int snapshot, float duration)
{
    if (snapshot != rt.targetSnapshot)
    {
        // Starts from the values as they are now, overrides included, so changing target in
        // mid-transition causes no jump.
        rt.startValues = rt.currentValues;
        rt.progress = 0.0f;
        rt.targetSnapshot = snapshot;
    }
    rt.duration = duration;
}

// Positions outside the list are ignored, including the -1 of a failed lookup. The value reaches
// the units at the next UpdateRuntime.
void SetExposedValue(AudioMixerRuntime& rt, int position, float value)
{
    if (position >= 0 && static_cast<size_t>(position) < rt.overrides.size())
        rt.overrides[static_cast<size_t>(position)] = value;
}

// The parameter returns to its snapshot value at the next update, without a blend.
void ClearExposedValue(AudioMixerRuntime& rt, int position)
{
    SetExposedValue(rt, position, kNoValue);
}

void ClearAllExposedValues(AudioMixerRuntime& rt)
{
    std::fill(rt.overrides.begin(), rt.overrides.end(), kNoValue);
}

// An override is returned even before an update has applied it; otherwise the last blended value
// is. A bad position gives minus infinity.
float GetExposedValue(const AudioMixerConstant& c, const AudioMixerRuntime& rt, int position)
{
    if (position < 0 || static_cast<size_t>(position) >= rt.overrides.size())
        return kNoValue;
    const float value = rt.overrides[static_cast<size_t>(position)];
    if (value != kNoValue)
        return value;
    return rt.currentValues[c.exposedParameterIndices[static_cast<size_t>(position)]];
}

int FindSnapshotByName(const AudioMixerConstant& c, const char* name)
{
    const uint32_t hash = MixerNameHash(name);
    for (size_t k = 0; k < c.snapshots.size(); ++k)
        if (c.snapshots[k].nameHash == hash)
            return static_cast<int>(k);
    return -1;
}

// The result also indexes the groups and their channel groups, since validation requires one GUID
// per group.
int FindGroupByGUID(const AudioMixerConstant& c, const GUID& id)
{
    for (size_t k = 0; k < c.groupGUIDs.size(); ++k)
        if (c.groupGUIDs[k] == id)
            return static_cast<int>(k);
    return -1;
}

// Gives the position among the exposed parameters, as the override functions expect, not the index
// of the parameter value itself.
int FindExposedParameter(const AudioMixerConstant& c, const char* name)
{
    const uint32_t hash = MixerNameHash(name);
    for (size_t k = 0; k < c.exposedParameterNames.size(); ++k)
        if (c.exposedParameterNames[k] == hash)
            return static_cast<int>(k);
    return -1;
}

// Muting works by routing: a muted group answers with the mute group, so a source must ask again
// after a change to be moved. The result is null for an unknown GUID or without a kit graph.
SoundKit::ChannelGroup* GetChannelGroupForGroup(const AudioMixerConstant& c, const AudioMixerRuntime& rt,
                                                const GUID& id)
{
    const int g = FindGroupByGUID(c, id);
    if (g < 0)
        return nullptr;
    return rt.groupMute[static_cast<size_t>(g)] ? rt.muteGroup : rt.channelGroups[static_cast<size_t>(g)];
}

// Sets the flag alone; playing channels are not touched here, and other groups, children included,
// keep their own flags.
void SetGroupMute(const AudioMixerConstant& c, AudioMixerRuntime& rt, int group, bool mute)
{
    if (group < 0 || static_cast<size_t>(group) >= rt.groupMute.size())
        return;
    rt.groupMute[static_cast<size_t>(group)] = mute;
    // Plug-in effects read a muted flag from their state; no plug-in host makes such units yet.
    (void)c;
}

// Applies the bypass rule again with the levels from the last update, for when bypass settings in
// the constant change while no wet level does.
void UpdateEffectBypass(const AudioMixerConstant& c, AudioMixerRuntime& rt)
{
    for (size_t j = 0; j < c.effects.size(); ++j)
        if (rt.effects[j].unit != nullptr)
            ApplyBypass(rt.effects[j], BypassRule(c, j, rt.effects[j].level), true);
}

// Moves the whole tree, as the other groups hang below the master. Nothing happens without a
// target or a master.
void RouteMasterTo(AudioMixerRuntime& rt, SoundKit::ChannelGroup* target)
{
    if (target != nullptr && rt.channelGroups[0] != nullptr)
        MIXER_KIT(target->addGroup(rt.channelGroups[0]));
}

// Works on the master group's head unit, so one switch covers the whole mixer. Without a kit graph
// it does nothing.
void SetSuspended(AudioMixerRuntime& rt, bool suspend)
{
    SoundKit::DSP* head = nullptr;
    if (rt.channelGroups[0] == nullptr || !MIXER_KIT(rt.channelGroups[0]->getDSPHead(&head)) ||
        head == nullptr)
        return;
    bool active = false;
    MIXER_KIT(head->getActive(&active));
    // While channels play, each update re-arms the hold with one second of frames, so the mixer
    // does not sleep the moment the last sound ends. The call that wakes a sleeping mixer finds
    // the head inactive and leaves the counter; the next update sets it.
    if (active && !suspend)
    {
        SoundKit::System* system = nullptr;
        int rate = 0;
        if (MIXER_KIT(head->getSystemObject(&system)) &&
            MIXER_KIT(system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr)))
            rt.groupFaders[0].suspendHoldCounter = rate;
    }
    MIXER_KIT(head->setActive(!suspend));
}

bool IsSuspended(const AudioMixerRuntime& rt)
{
    SoundKit::DSP* head = nullptr;
    // Starts as true, so a mixer without a kit graph, or one whose state cannot be read, counts as
    // not suspended.
    bool active = true;
    if (rt.channelGroups[0] != nullptr && rt.channelGroups[0]->getDSPHead(&head) == SoundKit::Result::Ok &&
        head != nullptr)
        head->getActive(&active);
    return !active;
}

// Searches the group's own channels, then its subgroups recursively, and stops at the first one
// playing. Null groups and failed kit calls count as not playing and are not logged.
bool IsAnyChannelPlaying(SoundKit::ChannelGroup* group)
{
    if (group == nullptr)
        return false;
    int channels = 0;
    if (group->getNumChannels(&channels) == SoundKit::Result::Ok)
        for (int k = 0; k < channels; ++k)
        {
            SoundKit::Channel* channel = nullptr;
            bool playing = false;
            if (group->getChannel(k, &channel) == SoundKit::Result::Ok && channel != nullptr &&
                channel->isPlaying(&playing) == SoundKit::Result::Ok && playing)
                return true;
        }
    int groups = 0;
    if (group->getNumGroups(&groups) == SoundKit::Result::Ok)
        for (int k = 0; k < groups; ++k)
        {
            SoundKit::ChannelGroup* sub = nullptr;
            if (group->getGroup(k, &sub) == SoundKit::Result::Ok && IsAnyChannelPlaying(sub))
                return true;
        }
    return false;
}
