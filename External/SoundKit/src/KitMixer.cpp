// The mixer: voice rendering with resampling and panning, the DSP graph walk, the built-in units
// and the choice of real and virtual voices. Everything here runs with the kit lock held.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "External/SoundKit/src/KitInternal.h"

namespace SoundKit::detail
{
namespace
{
constexpr float kPi = 3.14159265358979323846f;

// Turns one stored sample into a float of about -1 to 1. The index counts single samples, so
// callers multiply the frame by the channel count first. The wider formats go through memcpy
// because the bytes need not be aligned for their type.
template <SoundFormat F>
inline float Fetch(const uint8_t* data, size_t sample)
{
    if constexpr (F == SoundFormat::Pcm8)
        return static_cast<float>(static_cast<int8_t>(data[sample])) * (1.0f / 128.0f);
    else if constexpr (F == SoundFormat::Pcm16)
    {
        int16_t v;
        std::memcpy(&v, data + sample * 2, 2);
        return static_cast<float>(v) * (1.0f / 32768.0f);
    }
    else if constexpr (F == SoundFormat::Pcm24)
    {
        const uint8_t* p = data + sample * 3;
        // The three little-endian bytes go into the top of the word so that the shift back down
        // carries the sign: FF FF FF becomes 0xFFFFFF00 and then -1.
        int32_t v =
            static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                 static_cast<uint32_t>(p[2]) << 24) >>
            8;
        return static_cast<float>(v) * (1.0f / 8388608.0f);
    }
    else if constexpr (F == SoundFormat::Pcm32)
    {
        int32_t v;
        std::memcpy(&v, data + sample * 4, 4);
        // A double holds every 32-bit value exactly, so the only rounding is the final narrowing
        // to float.
        return static_cast<float>(static_cast<double>(v) * (1.0 / 2147483648.0));
    }
    else
    {
        float v;
        std::memcpy(&v, data + sample * 4, 4);
        return v;
    }
}

// Where the voice reads: the frames, their layout and the loop.
struct VoiceSource
{
    const uint8_t* data;
    // Counted in frames, as the loop points are; for an encoded voice it is the length of the
    // decoded window.
    int64_t length;
    int channels;
    bool loop;
    int64_t loopStart;
    int64_t loopEnd; // inclusive
};

// Frame index j mapped into the sound: looping wraps past the loop end, anything else outside
// reads as silence (-1).
inline int64_t MapFrame(const VoiceSource& src, int64_t j)
{
    if (j < 0)
        return -1;
    // Frames before the loop start are not special, so a voice plays the lead-in once and then
    // stays in the loop.
    if (src.loop && j > src.loopEnd)
    {
        // The end is inclusive, hence the + 1. With a loop of 100 to 199, frame 200 maps to 100
        // and frame 350 maps to 100 + 150 % 100 = 150.
        int64_t loopLength = src.loopEnd - src.loopStart + 1;
        return src.loopStart + (j - src.loopEnd - 1) % loopLength;
    }
    return j < src.length ? j : -1;
}

// The checked read used near the ends and the loop point, where a neighbour may have to wrap or be
// silent.
template <SoundFormat F>
inline float At(const VoiceSource& src, int64_t j, int c)
{
    int64_t m = MapFrame(src, j);
    return m < 0 ? 0.0f : Fetch<F>(src.data, static_cast<size_t>(m) * src.channels + c);
}

// Value of channel c at frame i plus fraction f, with f from 0 to 1. Setting direct is the
// caller's promise that i to i + 2 lie inside the data and before the loop's wrap; without it each
// neighbour goes through MapFrame.
template <SoundFormat F, Resampler R>
inline float Interpolate(const VoiceSource& src, int64_t i, float f, int c, bool direct)
{
    const int n = src.channels;
    if constexpr (R == Resampler::NoInterpolation)
        return direct ? Fetch<F>(src.data, static_cast<size_t>(i) * n + c) : At<F>(src, i, c);
    else if constexpr (R == Resampler::Linear)
    {
        float x0, x1;
        if (direct)
        {
            x0 = Fetch<F>(src.data, static_cast<size_t>(i) * n + c);
            x1 = Fetch<F>(src.data, static_cast<size_t>(i + 1) * n + c);
        }
        else
        {
            x0 = At<F>(src, i, c);
            x1 = At<F>(src, i + 1, c);
        }
        return x0 + (x1 - x0) * f;
    }
    else
    {
        float xm1, x0, x1, x2;
        // The promise does not cover i - 1, which does not exist for frame 0, so that frame takes
        // the checked reads and gets silence there.
        if (direct && i > 0)
        {
            const size_t b = static_cast<size_t>(i) * n + c;
            xm1 = Fetch<F>(src.data, b - n);
            x0 = Fetch<F>(src.data, b);
            x1 = Fetch<F>(src.data, b + n);
            x2 = Fetch<F>(src.data, b + 2 * n);
        }
        else
        {
            xm1 = At<F>(src, i - 1, c);
            x0 = At<F>(src, i, c);
            x1 = At<F>(src, i + 1, c);
            x2 = At<F>(src, i + 2, c);
        }
        // A Catmull-Rom cubic in nested form: it gives x0 at f = 0 and x1 at f = 1, with the outer
        // two samples shaping only the slopes.
        return x0 + 0.5f * f *
                        (x1 - xm1 +
                         f * (2.0f * xm1 - 5.0f * x0 + 4.0f * x1 - x2 + f * (3.0f * (x0 - x1) + x2 - xm1)));
    }
}

// Mixes frames [first, last) of a block; returns false when a non-looping sound ran out. Positions
// are 32.32 fixed point, so a voice lands on the same source frames however its blocks fall.
template <SoundFormat F, Resampler R>
bool Kernel(const VoiceSource& src, uint64_t& position, uint64_t step, const float (*gains)[8],
            int outChannels, float* out, int first, int last, bool silent)
{
    const int n = src.channels;
    // Frames up to which the neighbours of i can be read straight from the data.
    const int64_t directLimit = (src.loop ? src.loopEnd + 1 : src.length) - 3;
    // The first position past the inclusive loop end, in the same 32.32 form as p, so wrapping is
    // plain integer arithmetic and keeps the fraction.
    const uint64_t wrapAt = static_cast<uint64_t>(src.loopEnd + 1) << 32;
    const uint64_t loopLength = static_cast<uint64_t>(src.loopEnd - src.loopStart + 1) << 32;
    const uint64_t endAt = static_cast<uint64_t>(src.length) << 32;
    uint64_t p = position;
    // Positions below this read their neighbours straight from the data, with no end or loop
    // point in between: runs of such frames take the tight loop.
    uint64_t fastLimit = directLimit > 0 ? static_cast<uint64_t>(directLimit) << 32 : 0;
    // directLimit already stays short of the loop end, so a fast run needs no wrap check until it
    // is over.
    if (src.loop)
        fastLimit = std::min(fastLimit, wrapAt);
    int k = first;
    while (k < last)
    {
        // Checked before a frame is mixed, so a sound whose last frame falls at the end of a block
        // still returns true and is reported as run out on the next call.
        if (!src.loop && p >= endAt)
        {
            position = p;
            return false;
        }
        // A zero step would divide by zero below, so a voice held at one frame takes the
        // single-frame path. Silent voices go there too and only advance.
        if (!silent && step > 0 && p < fastLimit)
        {
            // Counts the frames that start below the limit. In whole frames, with a limit of 10, p
            // at 4 and a step of 3, it is (10 - 1 - 4) / 3 + 1 = 2: positions 4 and 7, while 10 is
            // left to the careful path.
            const uint64_t room = (fastLimit - 1 - p) / step + 1;
            const int run = static_cast<int>(std::min<uint64_t>(room, static_cast<uint64_t>(last - k)));
            float* o = out + static_cast<size_t>(k) * outChannels;
            // Mono and stereo sources into stereo get their own loops; other layouts take the
            // general one. All three add to the output, so several voices can share a buffer.
            if (n == 1 && outChannels == 2)
            {
                const float g0 = gains[0][0], g1 = gains[0][1];
                for (int r = 0; r < run; ++r, o += 2, p += step)
                {
                    const int64_t i = static_cast<int64_t>(p >> 32);
                    // The low 32 bits of the position are the fraction, scaled by 1 / 2^32.
                    const float f = static_cast<float>(static_cast<uint32_t>(p)) * (1.0f / 4294967296.0f);
                    const float v = Interpolate<F, R>(src, i, f, 0, true);
                    o[0] += v * g0;
                    o[1] += v * g1;
                }
            }
            else if (n == 2 && outChannels == 2)
            {
                for (int r = 0; r < run; ++r, o += 2, p += step)
                {
                    const int64_t i = static_cast<int64_t>(p >> 32);
                    const float f = static_cast<float>(static_cast<uint32_t>(p)) * (1.0f / 4294967296.0f);
                    const float l = Interpolate<F, R>(src, i, f, 0, true);
                    const float rr = Interpolate<F, R>(src, i, f, 1, true);
                    o[0] += l * gains[0][0] + rr * gains[1][0];
                    o[1] += l * gains[0][1] + rr * gains[1][1];
                }
            }
            else
            {
                for (int r = 0; r < run; ++r, o += outChannels, p += step)
                {
                    const int64_t i = static_cast<int64_t>(p >> 32);
                    const float f = static_cast<float>(static_cast<uint32_t>(p)) * (1.0f / 4294967296.0f);
                    for (int c = 0; c < n; ++c)
                    {
                        const float v = Interpolate<F, R>(src, i, f, c, true);
                        for (int oc = 0; oc < outChannels; ++oc)
                            o[oc] += v * gains[c][oc];
                    }
                }
            }
            k += run;
            // One step can pass several loop lengths, so whole loops are removed at once: with a
            // loop of 0 to 99 and p at frame 250, two lengths come off and p lands on 50.
            if (src.loop && p >= wrapAt)
                p -= loopLength * ((p - wrapAt) / loopLength + 1);
            continue;
        }
        if (!silent)
        {
            const int64_t i = static_cast<int64_t>(p >> 32);
            const float f = static_cast<float>(static_cast<uint32_t>(p)) * (1.0f / 4294967296.0f);
            // Close to the end or loop point this is false and the neighbours are wrapped or
            // silenced one by one.
            const bool direct = i < directLimit;
            float* o = out + static_cast<size_t>(k) * outChannels;
            for (int c = 0; c < n; ++c)
            {
                const float v = Interpolate<F, R>(src, i, f, c, direct);
                for (int oc = 0; oc < outChannels; ++oc)
                    o[oc] += v * gains[c][oc];
            }
        }
        p += step;
        ++k;
        if (src.loop && p >= wrapAt)
            p -= loopLength * ((p - wrapAt) / loopLength + 1);
    }
    // The position is worked on in a local and stored on both ways out, so the caller's copy
    // changes once per call.
    position = p;
    return true;
}

// Turns the run-time resampler into a template argument, which keeps the choice out of the
// per-sample loops. Values not listed use linear interpolation.
template <SoundFormat F>
bool KernelFor(Resampler r, const VoiceSource& src, uint64_t& position, uint64_t step,
               const float (*gains)[8], int outChannels, float* out, int first, int last, bool silent)
{
    switch (r)
    {
        case Resampler::NoInterpolation:
            return Kernel<F, Resampler::NoInterpolation>(src, position, step, gains, outChannels, out, first,
                                                         last, silent);
        case Resampler::Cubic:
            return Kernel<F, Resampler::Cubic>(src, position, step, gains, outChannels, out, first, last,
                                               silent);
        default:
            return Kernel<F, Resampler::Linear>(src, position, step, gains, outChannels, out, first, last,
                                                silent);
    }
}

// The same step for the sample format, taken first. A format not listed is read as 16-bit.
bool RunKernel(SoundFormat format, Resampler r, const VoiceSource& src, uint64_t& position, uint64_t step,
               const float (*gains)[8], int outChannels, float* out, int first, int last, bool silent)
{
    switch (format)
    {
        case SoundFormat::Pcm8:
            return KernelFor<SoundFormat::Pcm8>(r, src, position, step, gains, outChannels, out, first, last,
                                                silent);
        case SoundFormat::Pcm24:
            return KernelFor<SoundFormat::Pcm24>(r, src, position, step, gains, outChannels, out, first, last,
                                                 silent);
        case SoundFormat::Pcm32:
            return KernelFor<SoundFormat::Pcm32>(r, src, position, step, gains, outChannels, out, first, last,
                                                 silent);
        case SoundFormat::PcmFloat:
            return KernelFor<SoundFormat::PcmFloat>(r, src, position, step, gains, outChannels, out, first,
                                                    last, silent);
        default:
            return KernelFor<SoundFormat::Pcm16>(r, src, position, step, gains, outChannels, out, first, last,
                                                 silent);
    }
}

// Pitches multiply up the chain of parents: a group at 2.0 inside one at 0.5 plays at normal
// speed. A null group gives 1.0.
float GroupPitch(const GroupImpl* g)
{
    float p = 1.0f;
    for (; g; g = g->parent)
        p *= g->pitch;
    return p;
}

// The gains from each source channel to each output channel.
void VoiceGains(const ChannelImpl& ch, int sourceChannels, int outChannels, float (*gains)[8], float scale)
{
    // The parameter is only a pointer to rows, so the size is spelled out; callers must pass a
    // full 8 by 8 table. Rows are source channels and columns are output channels.
    std::memset(gains, 0, sizeof(float) * 8 * 8);
    const bool is3D = (ch.mode & kMode3D) != 0;
    const float level = is3D ? std::clamp(ch.panLevel, 0.0f, 1.0f) : 0.0f;
    // The pan level blends from the plain 2D volume to the attenuated one. At level 0.5 and
    // attenuation 0.2 a volume of 1.0 becomes 0.5 + 0.1 = 0.6. A 2D voice has level 0 and ignores
    // the attenuation.
    const float volume = ch.mute ? 0.0f : ch.volume * ((1.0f - level) + level * ch.attenuation) * scale;
    const float pan = std::clamp(ch.pan * (1.0f - level) + ch.pan3D * level, -1.0f, 1.0f);
    // A single output channel takes the average of the source channels, and pan has no effect.
    if (outChannels == 1)
    {
        for (int c = 0; c < sourceChannels; ++c)
            gains[c][0] = volume / static_cast<float>(sourceChannels);
        return;
    }
    if (sourceChannels == 1)
    {
        float l, r;
        PanGains(pan, &l, &r);
        gains[0][0] = volume * l;
        gains[0][1] = volume * r;
        return;
    }
    // Several source channels: pan is a balance on the front pair; the others go straight across.
    const float left = pan > 0.0f ? std::cos(pan * kPi * 0.5f) : 1.0f;
    // Panning lowers the far side only and leaves the near side at full level: a pan of 0.5 puts
    // the left at cos(45 degrees), about 0.707, and keeps the right at 1.
    const float right = pan < 0.0f ? std::cos(-pan * kPi * 0.5f) : 1.0f;
    for (int c = 0; c < sourceChannels && c < 8; ++c)
    {
        // Extra source channels fold back onto the outputs. With six channels into stereo, 0, 2
        // and 4 go left and 1, 3 and 5 go right, so balance affects them all.
        const int oc = c % outChannels;
        float g = volume;
        if (oc == 0)
            g *= left;
        else if (oc == 1)
            g *= right;
        gains[c][oc] += g;
    }
}

// Source frames to advance per output frame, in 32.32 fixed point: 44100 Hz into a 48000 Hz mix is
// 0.91875 before scaling. A negative product is held at 0 because the step is unsigned and voices
// do not run backwards.
uint64_t VoiceStep(const SystemImpl& sys, const ChannelImpl& ch)
{
    const double frequency =
        std::max(0.0, static_cast<double>(ch.frequency) * ch.dopplerPitch * GroupPitch(ch.group));
    return static_cast<uint64_t>(
        std::llround(frequency / static_cast<double>(sys.softwareRate) * 4294967296.0));
}

// Depth-first search through the inputs. The depth limit also ends the walk if the graph already
// holds a cycle.
bool Reaches(const DSPImpl* from, const DSPImpl* target, int depth)
{
    if (from == target)
        return true;
    if (depth > 256)
        return true; // treat absurdly deep graphs as looping
    for (const ConnectionImpl* c : from->inputs)
        if (Reaches(c->input, target, depth + 1))
            return true;
    return false;
}
} // namespace

// Feeding input into output closes a cycle if output already lies somewhere upstream of input.
// Connecting a unit to itself counts as one.
bool WouldLoop(const DSPImpl* output, const DSPImpl* input)
{
    return Reaches(input, output, 0);
}

void PanGains(float pan, float* left, float* right)
{
    // Maps -1 to 1 onto a quarter circle, so the squares of the two gains add up to 1. The centre
    // gives about 0.707 on both sides.
    const float angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * kPi * 0.25f;
    *left = std::cos(angle);
    *right = std::sin(angle);
}

float InverseRolloff(float distance, float minDistance, float maxDistance, float rolloffScale)
{
    // Keeps the division below away from zero when the minimum distance is 0 or negative.
    if (minDistance <= 0.0f)
        minDistance = 1e-6f;
    // Past the maximum distance the level stops falling instead of going silent. With a minimum of
    // 1, a maximum of 100 and a scale of 1, distance 4 gives 1 / (1 + 3) = 0.25, and 500 gives the
    // same 0.01 as 100. A maximum below the minimum gives full level everywhere.
    const float d = std::min(distance, std::max(maxDistance, minDistance));
    if (d <= minDistance)
        return 1.0f;
    return minDistance / (minDistance + rolloffScale * (d - minDistance));
}

void RenderVoice(SystemImpl& sys, ChannelImpl& ch, float* out, int frames, bool silent, float scale)
{
    // Such a voice neither sounds nor advances, so a paused one resumes from the same source
    // frame.
    if (ch.state != ChannelState::Active || ch.paused)
        return;
    SoundImpl* sound = ch.sound;
    const uint64_t blockStart = sys.dspClock;
    const uint64_t blockEnd = blockStart + static_cast<uint64_t>(frames);
    int first = 0;
    int last = frames;
    const int start = static_cast<int>(DelayType::DspClockStart);
    const int end = static_cast<int>(DelayType::DspClockEnd);
    const int pause = static_cast<int>(DelayType::DspClockPause);
    // Delays are times on the mixer clock, in output frames, and narrow the part of the block that
    // is rendered. For a block starting at 2048, a start at 2500 gives first = 452. If the start
    // lies beyond the block, nothing moves.
    if (ch.delaySet[start] && ch.delay[start] > blockStart)
    {
        if (ch.delay[start] >= blockEnd)
            return;
        first = static_cast<int>(ch.delay[start] - blockStart);
    }
    bool endsHere = false;
    bool pausesHere = false;
    if (ch.delaySet[end] && ch.delay[end] < blockEnd)
    {
        // An end already in the past gives 0, so the voice stops without rendering anything more.
        last = ch.delay[end] > blockStart ? static_cast<int>(ch.delay[end] - blockStart) : 0;
        endsHere = true;
    }
    if (ch.delaySet[pause] && ch.delay[pause] < blockEnd)
    {
        const int at = ch.delay[pause] > blockStart ? static_cast<int>(ch.delay[pause] - blockStart) : 0;
        // Whichever comes first, pause or end, wins, and a tie goes to the pause. The end delay
        // stays set in that case.
        if (at <= last)
        {
            last = at;
            pausesHere = true;
            endsHere = false;
        }
    }
    bool more = true;
    if (sound && first < last && ch.feed)
    {
        // Encoded voices read a window of decoded frames around their position.
        VoiceFeed& feed = *ch.feed;
        // Copied for each block because the mode can change while the voice plays.
        feed.loop = (ch.mode & (kModeLoopNormal | kModeLoopBidi)) != 0;
        const uint64_t step = VoiceStep(sys, ch);
        const uint64_t here = ch.position >> 32;
        // Exclusive end of the frames this block may touch; the 3 leaves room for the two frames
        // cubic interpolation reads ahead. From position 10.5 with a step of 1 and 4 frames it is
        // 14 + 3 = 17.
        const uint64_t need = ((ch.position + step * static_cast<uint64_t>(last - first)) >> 32) + 3;
        // Starts one frame early because cubic interpolation also reads the frame before the
        // position.
        FillWindow(sys, feed, here > 0 ? here - 1 : 0, need);
        VoiceSource src;
        src.data = feed.window.data();
        src.length = static_cast<int64_t>(feed.windowFrames);
        src.channels = sound->channels;
        // Frame numbers in a feed keep growing through a loop, with the repeated frames already in
        // the window, so the kernel must not wrap as well.
        src.loop = false;
        src.loopStart = 0;
        src.loopEnd = std::max<int64_t>(0, src.length - 1);
        float gains[8][8];
        VoiceGains(ch, sound->channels, sys.outChannels, gains, scale);
        // The kernel counts from the start of the window. If the window began after the position,
        // this would wrap to a huge value, the kernel would stop at once, and adding the start
        // back would restore the position unchanged.
        uint64_t relative = ch.position - (feed.windowStart << 32);
        const bool ranOut = !RunKernel(sound->decodedFormat, sys.resampler, src, relative, step, gains,
                                       sys.outChannels, out, first, last, silent);
        ch.position = relative + (feed.windowStart << 32);
        more = !(ranOut && feed.ended); // running out of a starved stream's window is silence, not the end
    }
    else if (sound && first < last && sound->lengthFrames > 0)
    {
        VoiceSource src;
        src.data = sound->data.data();
        src.length = sound->lengthFrames;
        src.channels = sound->channels;
        src.loop = (ch.mode & (kModeLoopNormal | kModeLoopBidi)) != 0;
        // Clamped so that start <= end < length. The loop is then at least one frame long, which
        // the kernel's divisions by the loop length rely on. The length itself is at least 1 here.
        src.loopStart = std::min<int64_t>(sound->loopStart, src.length - 1);
        src.loopEnd = std::clamp<int64_t>(sound->loopEnd, src.loopStart, src.length - 1);
        float gains[8][8];
        VoiceGains(ch, sound->channels, sys.outChannels, gains, scale);
        more = RunKernel(sound->format, sys.resampler, src, ch.position, VoiceStep(sys, ch), gains,
                         sys.outChannels, out, first, last, silent);
    }
    else if (!sound && !ch.playedDsp)
        more = false;
    // Running out of data ends the voice even when a pause was also due in this block.
    if (!more)
        endsHere = true;
    // The pause fires once: left set, its time would be in the past and would stop the voice again
    // as soon as it resumed.
    if (pausesHere)
    {
        ch.paused = true;
        ch.delaySet[pause] = false;
    }
    if (endsHere)
        sys.EndChannel(&ch);
}

// Pulls the graph recursively from the outputs back to the voices. The stamp makes each unit
// render once per block, so a unit feeding several others hands them the same buffer, and its
// voice or effect state advances only once.
const float* RenderUnit(SystemImpl& sys, DSPImpl& unit)
{
    const int frames = static_cast<int>(sys.dspBufferLength);
    const size_t count = static_cast<size_t>(frames) * sys.outChannels;
    if (unit.stamp == sys.blockStamp)
        return unit.out.data();
    // Stamped before the inputs are walked, so a path leading back here gets the buffer as it
    // stands instead of recursing without end.
    unit.stamp = sys.blockStamp;
    unit.out.assign(count, 0.0f);
    if (unit.rendering)
        return unit.out.data();
    unit.rendering = true;
    if (unit.role == UnitRole::Voice && unit.channel)
        RenderVoice(sys, *unit.channel, unit.out.data(), frames, unit.channel->isVirtual);
    // An inactive unit gives silence and does not pull its inputs; MixBlock moves on the voices
    // left unpulled. A voice unit has already rendered above, so it keeps its place in time
    // although its output is cleared.
    if (unit.active)
    {
        for (ConnectionImpl* c : unit.inputs)
        {
            DSPImpl& input = *c->input;
            // A voice that feeds only this unit mixes straight into it, its level folded into its
            // gains: no buffer of its own to clear and add.
            if (input.role == UnitRole::Voice && input.channel && input.outputs.size() == 1 &&
                input.inputs.empty() && input.active && input.stamp != sys.blockStamp && !input.rendering)
            {
                // Without the stamp MixBlock would take this voice for unpulled and advance it a
                // second time. Its own buffer stays empty, which is why the shortcut needs this
                // unit to be its sole output.
                input.stamp = sys.blockStamp;
                input.out.clear();
                RenderVoice(sys, *input.channel, unit.out.data(), frames,
                            input.channel->isVirtual || c->mix == 0.0f, c->mix);
                continue;
            }
            const float* in = RenderUnit(sys, input);
            const float mix = c->mix;
            // Tested after rendering, so an input at level 0 still advances its voices and effects
            // and comes back in the right place.
            if (mix == 0.0f)
                continue;
            float* o = unit.out.data();
            for (size_t i = 0; i < count; ++i)
                o[i] += in[i] * mix;
        }
    }
    else
        std::fill(unit.out.begin(), unit.out.end(), 0.0f);
    if (unit.active && !unit.bypass)
    {
        // Group volume and mute are applied here, after the sum, so they cover child groups as
        // well. A bypassed head passes its sum on unscaled.
        if (unit.role == UnitRole::GroupHead && unit.group)
        {
            const float gain = unit.group->mute ? 0.0f : unit.group->volume;
            if (gain != 1.0f)
                for (float& v : unit.out)
                    v *= gain;
        }
        else if (unit.role == UnitRole::User && unit.desc.read)
        {
            // The callback gets separate input and output buffers. The output still holds the
            // input at this point, so a callback that writes nothing passes the sound through.
            unit.scratch = unit.out;
            unit.desc.read(&unit.state, unit.scratch.data(), unit.out.data(),
                           static_cast<unsigned int>(frames), sys.outChannels, sys.outChannels);
            // A unit played as a channel's voice takes that channel's mute, volume and 3D
            // attenuation, as a sound's voice does.
            if (const ChannelImpl* ch = unit.playedBy)
            {
                const float level = (ch->mode & kMode3D) != 0 ? std::clamp(ch->panLevel, 0.0f, 1.0f) : 0.0f;
                const float gain = ch->mute ? 0.0f : ch->volume * ((1.0f - level) + level * ch->attenuation);
                if (gain != 1.0f)
                    for (float& v : unit.out)
                        v *= gain;
            }
        }
        else if (unit.role == UnitRole::User || unit.role == UnitRole::Reverb)
            ProcessBuiltin(sys, unit, unit.out.data(), frames);
    }
    unit.rendering = false;
    return unit.out.data();
}

// Chooses which voices are heard when more are playing than realChannels. The rest are marked
// virtual: RenderVoice then only advances their position, so they can return later at the right
// point.
void SystemImpl::RankVoices()
{
    std::vector<std::pair<ChannelImpl*, float>>& ranked = rankScratch;
    ranked.clear();
    const uint64_t blockEnd = dspClock + dspBufferLength;
    const int start = static_cast<int>(DelayType::DspClockStart);
    for (auto& slot : channels)
    {
        ChannelImpl& ch = *slot;
        // Cleared for every slot first, since the choice is made afresh each block.
        ch.isVirtual = false;
        if (ch.state != ChannelState::Active || ch.paused)
            continue;
        // A voice whose start lies beyond this block makes no sound yet, so it must not take a
        // real channel from one that does.
        if (ch.delaySet[start] && ch.delay[start] >= blockEnd)
            continue;
        float audibility = 0.0f;
        ch.getAudibility(&audibility);
        ranked.emplace_back(&ch, audibility);
    }
    if (static_cast<int>(ranked.size()) <= realChannels)
        return;
    // Loudest first, then the lower priority number, then slot order, which the stable sort
    // preserves so that equal voices do not swap from block to block. With two real channels and
    // audibilities 0.9, 0.5 and 0.5, the quieter pair is decided by priority: 10 beats 200.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b)
                     {
                         if (a.second != b.second)
                             return a.second > b.second;
                         return a.first->priority < b.first->priority;
                     });
    for (size_t i = static_cast<size_t>(realChannels); i < ranked.size(); ++i)
        ranked[i].first->isVirtual = true;
}

void SystemImpl::MixBlock()
{
    // The new stamp makes every buffer of the previous block stale. Ranking comes next because
    // rendering reads the virtual flags it sets.
    ++blockStamp;
    RankVoices();
    const float* mixed = RenderUnit(*this, *root);
    blockOut.assign(mixed, mixed + static_cast<size_t>(dspBufferLength) * outChannels);
    // Voices nothing pulled still move on with the clock.
    for (auto& slot : channels)
        if (slot->state == ChannelState::Active && slot->voice && slot->voice->stamp != blockStamp)
        {
            // The null output is allowed only because silent is set: the kernel then never writes.
            slot->voice->stamp = blockStamp;
            RenderVoice(*this, *slot, nullptr, static_cast<int>(dspBufferLength), true);
        }
    // Advanced last, because start, end and pause delays are compared with the clock at the start
    // of the block.
    dspClock += dspBufferLength;
}

// ---- Built-in units ----

void ResetBuiltinParams(DSPImpl& unit)
{
    switch (unit.type)
    {
        case DSPType::Lowpass:
        case DSPType::Highpass:
            // The cutoff in Hz, then the resonance, where 1 means no peak.
            unit.numParams = 2;
            unit.params[0] = 5000.0f;
            unit.params[1] = 1.0f;
            break;
        case DSPType::Echo:
            // The delay in milliseconds, the share fed back on each repeat, then the dry and wet
            // levels.
            unit.numParams = 4;
            unit.params[0] = 500.0f;
            unit.params[1] = 0.5f;
            unit.params[2] = 1.0f;
            unit.params[3] = 1.0f;
            break;
        case DSPType::SfxReverb:
            // The dry and room levels in hundredths of a decibel, then the decay time in seconds.
            // At these defaults the dry signal passes unchanged and the room is silent.
            unit.numParams = 3;
            unit.params[0] = 0.0f;
            unit.params[1] = -10000.0f;
            unit.params[2] = 1.0f;
            break;
        default:
            unit.numParams = 0;
            break;
    }
    // The coefficients are derived from the parameters, so they must be worked out again before
    // the next block is filtered.
    unit.biquadDirty = true;
}

namespace
{
void DesignBiquad(DSPImpl& unit, int rate)
{
    // Kept below half the sample rate, where the design stops making sense: at 48000 Hz the limit
    // is 22000, at 8000 Hz it is 3920.
    const float cutoff = std::clamp(unit.params[0], 10.0f, std::min(22000.0f, 0.49f * rate));
    // The resonance scales a base Q of 0.707, the flattest response, so 1 adds no peak and 10
    // gives a Q of about 7.
    const float q = std::clamp(unit.params[1], 1.0f, 10.0f) * 0.70710678f;
    const float w = 2.0f * kPi * cutoff / static_cast<float>(rate);
    const float alpha = std::sin(w) / (2.0f * q);
    const float c = std::cos(w);
    // Every coefficient is divided by a0 here, which spares the sample loop a division.
    const float a0 = 1.0f + alpha;
    Biquad& b = unit.biquad;
    if (unit.type == DSPType::Lowpass)
    {
        b.b0 = (1.0f - c) * 0.5f / a0;
        b.b1 = (1.0f - c) / a0;
    }
    else
    {
        b.b0 = (1.0f + c) * 0.5f / a0;
        b.b1 = -(1.0f + c) / a0;
    }
    b.b2 = b.b0;
    b.a1 = -2.0f * c / a0;
    b.a2 = (1.0f - alpha) / a0;
    unit.biquadDirty = false;
}

float Millibels(float mb)
{
    // 2000 units are a factor of ten, so -2000 gives 0.1. The bottom of the range is treated as
    // true silence, not as a very small gain.
    return mb <= -10000.0f ? 0.0f : std::pow(10.0f, mb / 2000.0f);
}
} // namespace

void ProcessBuiltin(SystemImpl& sys, DSPImpl& unit, float* buffer, int frames)
{
    const int n = sys.outChannels;
    switch (unit.type)
    {
        case DSPType::Lowpass:
        case DSPType::Highpass:
        {
            // Designed on first use after a change, so several parameter changes between blocks
            // cost one design.
            if (unit.biquadDirty)
                DesignBiquad(unit, sys.softwareRate);
            Biquad& b = unit.biquad;
            // History is kept for eight channels; any beyond those pass unfiltered.
            for (int c = 0; c < n && c < 8; ++c)
                for (int k = 0; k < frames; ++k)
                {
                    float& x = buffer[static_cast<size_t>(k) * n + c];
                    // Transposed direct form II: two stored values per channel carry the filter
                    // across samples and blocks. The input must be read in full before x is
                    // overwritten with the result.
                    const float y = b.b0 * x + b.z1[c];
                    b.z1[c] = b.b1 * x - b.a1 * y + b.z2[c];
                    b.z2[c] = b.b2 * x - b.a2 * y;
                    x = y;
                }
            break;
        }
        case DSPType::Echo:
        {
            const size_t delayFrames = static_cast<size_t>(std::clamp(unit.params[0], 10.0f, 5000.0f) *
                                                           static_cast<float>(sys.softwareRate) / 1000.0f);
            // The line holds interleaved frames: 500 ms at 48000 Hz is 24000 frames, or 48000
            // floats in stereo.
            const size_t size = std::max<size_t>(delayFrames, 1) * n;
            // A changed delay, rate or channel count restarts the echo from silence, because old
            // contents would not line up with the new length.
            if (unit.delayLine.size() != size)
            {
                unit.delayLine.assign(size, 0.0f);
                unit.delayPos = 0;
            }
            const float decay = std::clamp(unit.params[1], 0.0f, 1.0f);
            const float dry = std::clamp(unit.params[2], 0.0f, 1.0f);
            const float wet = std::clamp(unit.params[3], 0.0f, 1.0f);
            for (int k = 0; k < frames; ++k)
                for (int c = 0; c < n; ++c)
                {
                    float& x = buffer[static_cast<size_t>(k) * n + c];
                    float& d = unit.delayLine[unit.delayPos + c];
                    // Read before the cell is overwritten: it holds what went in one delay ago.
                    // With a decay of 0.5, a click of 1.0 returns as 1.0, 0.5, 0.25 and so on,
                    // each scaled by the wet level.
                    const float delayed = d;
                    d = x + delayed * decay;
                    x = x * dry + delayed * wet;
                    // Moves on once per frame, after its last channel, so the position stays a
                    // multiple of the channel count and adding c stays inside the line.
                    if (c == n - 1)
                        unit.delayPos = (unit.delayPos + n) % size;
                }
            break;
        }
        case DSPType::SfxReverb:
        {
            // Four damped combs per channel, summed: enough of a room for sends to be heard.
            static const int kCombMs[4] = {29, 37, 41, 43};
            const float dry = Millibels(unit.params[0]);
            const float room = Millibels(unit.params[1]);
            const float decayTime = std::clamp(unit.params[2], 0.1f, 20.0f);
            const int combs = 4;
            size_t lengths[4];
            size_t total = 0;
            for (int i = 0; i < combs; ++i)
            {
                // Comb lengths in frames: 29 ms at 48000 Hz is 1392, and the four together take
                // 7200 frames per channel.
                lengths[i] = static_cast<size_t>(kCombMs[i] * sys.softwareRate / 1000);
                total += lengths[i];
            }
            if (unit.combs.size() != total * n)
            {
                unit.combs.assign(total * n, 0.0f);
                std::fill(std::begin(unit.combPos), std::end(unit.combPos), 0);
            }
            for (int k = 0; k < frames; ++k)
            {
                for (int c = 0; c < n; ++c)
                {
                    float& x = buffer[static_cast<size_t>(k) * n + c];
                    float wetSum = 0.0f;
                    size_t base = 0;
                    for (int i = 0; i < combs; ++i)
                    {
                        // Chosen so that each comb falls to a thousandth, or -60 dB, after the
                        // decay time whatever its length. For 1392 frames, 48000 Hz and 1 second
                        // it is about 0.82.
                        const float feedback =
                            std::pow(0.001f, static_cast<float>(lengths[i]) / (decayTime * sys.softwareRate));
                        // The combs lie one after another, and within each comb the channels do
                        // too, not interleaved. In stereo at 48000 Hz the second comb's second
                        // channel starts at 1392 * 2 + 1776 = 4560.
                        float* line = unit.combs.data() + base * n + c * lengths[i];
                        float& cell = line[unit.combPos[i]];
                        wetSum += cell;
                        cell = x + cell * feedback;
                        base += lengths[i];
                    }
                    // The quarter averages the four combs. At a room level of 0 they still fill,
                    // so raising it later brings in a tail already under way.
                    x = x * dry + wetSum * 0.25f * room;
                }
                // All channels share these positions, so they advance only after the whole frame
                // is done. Each comb wraps at its own length.
                for (int i = 0; i < combs; ++i)
                    unit.combPos[i] = (unit.combPos[i] + 1) % lengths[i];
            }
            break;
        }
        // Other unit types leave the buffer as it is, so the sound passes through.
        default:
            break;
    }
}

} // namespace SoundKit::detail
