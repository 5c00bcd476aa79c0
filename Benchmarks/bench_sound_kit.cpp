// The sound kit's mixer: BM_Mix64Voices mixes 64 looping mono voices (half from 22.05 kHz, half from
// 44.1 kHz 16-bit sounds) at pitches from 0.8 to 1.3, each with its own volume and pan, into one
// 1024-frame block of 48 kHz stereo with linear resampling. /Engine runs the kit (its DSP graph,
// the voices' units, the master group); /PlainLoop is one interpolating loop per voice straight
// into a float block, the least a mixer can do; /SamplerateLinear converts each voice with
// libsamplerate's linear converter (its state made once, outside the timed loop) and sums it in.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <samplerate.h>

#include "SoundKit/SoundKit.h"

namespace
{
using namespace SoundKit;

constexpr int kVoices = 64;
constexpr int kBlock = 1024;
constexpr int kOutRate = 48000;

struct Voice
{
    int rate;
    float pitch;
    float volume;
    float pan;
};

// Even voices are 22050 Hz and odd ones 44100 Hz, while volume climbs from 0.2 and starts over
// after 50 voices. Voice 32, for instance, gets 22050 Hz, pitch 1.05, volume 0.52 and a pan of
// about 0.016. Pan divides by kVoices - 1, so the last voice lands fully at 1.
std::vector<Voice> Voices()
{
    std::vector<Voice> v;
    for (int i = 0; i < kVoices; ++i)
        v.push_back({i % 2 ? 44100 : 22050, 0.8f + 0.5f * static_cast<float>(i) / kVoices,
                     0.2f + 0.01f * static_cast<float>(i % 50),
                     -1.0f + 2.0f * static_cast<float>(i) / (kVoices - 1)});
    return v;
}

// Two seconds of a sine whose peak of 12000 stays inside the 16-bit range. The seed sets the angle
// per sample, 0.01 radians for seed 0 and 0.073 for seed 63, so each voice reads different data.
std::vector<int16_t> Tone(int rate, int seed)
{
    std::vector<int16_t> s(static_cast<size_t>(rate) * 2);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<int16_t>(12000.0 * std::sin(static_cast<double>(i) * (0.01 + 0.001 * seed)));
    return s;
}

class PullDevice final : public DeviceBackend
{
public:
    int DeviceCount() override { return 1; }
    bool DeviceName(int, char* name, int length) override
    {
        std::snprintf(name, static_cast<size_t>(length), "bench");
        return true;
    }
    int PreferredRate() override { return kOutRate; }
    // Nothing is started here: the callback and its context are kept for the benchmark to call, so
    // pull stays null until the device has been opened.
    bool Open(int, int, int, int, PullFunction p, void* c) override
    {
        pull = p;
        context = c;
        return true;
    }
    void Close() override {}
    bool TakeDeviceListChanged() override { return false; }
    PullFunction pull = nullptr;
    void* context = nullptr;
};

void BM_Mix64Voices_Engine(benchmark::State& state)
{
    PullDevice device;
    // The backend has to be in place before the system below is initialised, since that is how
    // pull gets filled in.
    SetDeviceBackend(&device);
    System* system = nullptr;
    System_Create(&system);
    system->setOutput(OutputType::Device);
    system->setSoftwareFormat(kOutRate, SoundFormat::PcmFloat, 0, 8, Resampler::Linear);
    system->setDSPBufferSize(kBlock, 4);
    system->setSoftwareChannels(kVoices);
    system->init(kVoices, 0, nullptr);
    int seed = 0;
    for (const Voice& v : Voices())
    {
        const std::vector<int16_t> tone = Tone(v.rate, seed++);
        CreateSoundExInfo info;
        // The length is in bytes, two per sample: a 22050 Hz tone has 44100 samples, so 88200
        // bytes.
        info.length = static_cast<unsigned int>(tone.size() * 2);
        info.numChannels = 1;
        info.defaultFrequency = v.rate;
        info.format = SoundFormat::Pcm16;
        Sound* sound = nullptr;
        system->createSound(nullptr, kModeOpenUser | kModeLoopNormal, &info, &sound);
        void* p = nullptr;
        unsigned int l = 0;
        // The range starts at 0 and spans the whole sound, so one pointer and one length are
        // enough and the second pair is null.
        sound->lock(0, info.length, &p, nullptr, &l, nullptr);
        std::memcpy(p, tone.data(), l);
        Channel* channel = nullptr;
        // The channel starts paused so that its frequency, volume and pan are all set before it is
        // let go.
        system->playSound(sound, true, &channel);
        // The frequency is absolute, in samples per second: voice 0 plays at 22050 * 0.8 = 17640.
        channel->setFrequency(static_cast<float>(v.rate) * v.pitch);
        channel->setVolume(v.volume);
        channel->setPan(v.pan);
        channel->setPaused(false);
    }
    std::vector<float> out(kBlock * 2);
    for (auto _ : state)
    {
        device.pull(device.context, out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock * kVoices);
    system->release();
    // The device lives on this stack frame, so it is unregistered before it goes away, and only
    // after the system using it has been released.
    SetDeviceBackend(nullptr);
}

void BM_Mix64Voices_PlainLoop(benchmark::State& state)
{
    const std::vector<Voice> voices = Voices();
    std::vector<std::vector<int16_t>> tones;
    for (int i = 0; i < kVoices; ++i)
        tones.push_back(Tone(voices[static_cast<size_t>(i)].rate, i));
    // Positions outlive an iteration, so each block continues where the last one stopped. Doubles
    // keep the small fractional steps accurate.
    std::vector<double> position(kVoices, 0.0);
    std::vector<float> out(kBlock * 2);
    for (auto _ : state)
    {
        std::fill(out.begin(), out.end(), 0.0f);
        for (int v = 0; v < kVoices; ++v)
        {
            const Voice& voice = voices[static_cast<size_t>(v)];
            const std::vector<int16_t>& s = tones[static_cast<size_t>(v)];
            // Source samples to advance per output frame: 22050 * 0.8 / 48000 = 0.3675 for voice
            // 0.
            const double step = voice.rate * static_cast<double>(voice.pitch) / kOutRate;
            // Maps pan from -1..1 to an angle of 0..pi/2. Cosine and sine then give equal-power
            // gains: a centred voice gets about 0.707 on both sides.
            const float angle = (voice.pan + 1.0f) * 0.785398163f;
            const float gl = voice.volume * std::cos(angle) / 32768.0f;
            const float gr = voice.volume * std::sin(angle) / 32768.0f;
            const double length = static_cast<double>(s.size());
            double p = position[static_cast<size_t>(v)];
            for (int k = 0; k < kBlock; ++k)
            {
                const size_t i = static_cast<size_t>(p);
                // The last sample interpolates towards the first, which closes the loop and keeps
                // j in range.
                const size_t j = i + 1 < s.size() ? i + 1 : 0;
                const float f = static_cast<float>(p - static_cast<double>(i));
                const float x =
                    static_cast<float>(s[i]) + (static_cast<float>(s[j]) - static_cast<float>(s[i])) * f;
                out[static_cast<size_t>(k) * 2] += x * gl;
                out[static_cast<size_t>(k) * 2 + 1] += x * gr;
                p += step;
                // One subtraction is enough because a step is far shorter than a tone. It keeps p
                // below length, which the index i relies on.
                if (p >= length)
                    p -= length;
            }
            position[static_cast<size_t>(v)] = p;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock * kVoices);
}

void BM_Mix64Voices_SamplerateLinear(benchmark::State& state)
{
    const std::vector<Voice> voices = Voices();
    std::vector<std::vector<float>> tones;
    std::vector<SRC_STATE*> converters;
    std::vector<size_t> read(kVoices, 0);
    for (int i = 0; i < kVoices; ++i)
    {
        const std::vector<int16_t> t = Tone(voices[static_cast<size_t>(i)].rate, i);
        std::vector<float> f(t.size());
        // This scales the samples to the -1..1 range, so the gains further down need no division
        // by 32768.
        src_short_to_float_array(t.data(), f.data(), static_cast<int>(t.size()));
        tones.push_back(std::move(f));
        int error = 0;
        // Each voice needs its own converter, because the state carries the previous sample and
        // the fractional position between calls.
        converters.push_back(src_new(SRC_LINEAR, 1, &error));
    }
    std::vector<float> converted(kBlock);
    std::vector<float> out(kBlock * 2);
    for (auto _ : state)
    {
        std::fill(out.begin(), out.end(), 0.0f);
        for (int v = 0; v < kVoices; ++v)
        {
            const Voice& voice = voices[static_cast<size_t>(v)];
            const std::vector<float>& s = tones[static_cast<size_t>(v)];
            // Zeroing the struct leaves end_of_input at 0, so the converter treats every call as
            // part of a continuing stream.
            SRC_DATA data{};
            // The ratio is output rate over input rate, the inverse of the plain loop's step:
            // 48000 / 17640, about 2.72, for voice 0.
            data.src_ratio = kOutRate / (voice.rate * static_cast<double>(voice.pitch));
            long produced = 0;
            // A call can yield fewer frames than asked for when the tone runs out, so the loop
            // wraps to the start and goes on until the block is full.
            while (produced < kBlock)
            {
                size_t& at = read[static_cast<size_t>(v)];
                if (at >= s.size())
                    at = 0;
                data.data_in = s.data() + at;
                data.input_frames = static_cast<long>(s.size() - at);
                data.data_out = converted.data() + produced;
                data.output_frames = kBlock - produced;
                src_process(converters[static_cast<size_t>(v)], &data);
                at += static_cast<size_t>(data.input_frames_used);
                produced += data.output_frames_gen;
            }
            const float angle = (voice.pan + 1.0f) * 0.785398163f;
            const float gl = voice.volume * std::cos(angle);
            const float gr = voice.volume * std::sin(angle);
            for (int k = 0; k < kBlock; ++k)
            {
                out[static_cast<size_t>(k) * 2] += converted[static_cast<size_t>(k)] * gl;
                out[static_cast<size_t>(k) * 2 + 1] += converted[static_cast<size_t>(k)] * gr;
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock * kVoices);
    for (SRC_STATE* c : converters)
        src_delete(c);
}
} // namespace

BENCHMARK(BM_Mix64Voices_Engine)->Name("BM_Mix64Voices/Engine");
BENCHMARK(BM_Mix64Voices_PlainLoop)->Name("BM_Mix64Voices/PlainLoop");
BENCHMARK(BM_Mix64Voices_SamplerateLinear)->Name("BM_Mix64Voices/SamplerateLinear");
BENCHMARK_MAIN();
