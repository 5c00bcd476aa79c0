// A loaded clip's samples read through the clip: BM_ClipGetData10s/Engine (a 10 s 16-bit stereo PCM
// clip loaded from its resource range through the sound manager, read whole with AudioClip::GetData)
// against /PlainConvert (a loop converting the same 16-bit samples to floats). The clip is made and
// loaded once before timing, over the audio manager's no-sound kit.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/File/StreamingPath.h"
#include "Runtime/Misc/EngineClassList.h"

namespace
{
constexpr int kRate = 44100;
// The rate times ten seconds gives 441,000 frames, which in stereo is 882,000 samples or 1,764,000
// bytes of 16-bit data.
constexpr int kFrames = kRate * 10;

// Appends the low bytes of v, lowest first, whatever the host's byte order, as a WAV header needs.
// Put(out, 44100, 4) appends 44 ac 00 00 in hex.
void Put(std::string& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(char((v >> (8 * i)) & 0xff));
}

struct Fixture
{
    std::vector<int16_t> samples;
    // Null until the constructor gets as far as making it, so it may be used only when ok is true.
    AudioClip* clip = nullptr;
    bool ok = false;

    Fixture()
    {
        // The samples are filled before the first early return, so they are complete even when ok
        // stays false. The two channels are interleaved, and the peak of 12,000 fits in 16 bits.
        samples.resize(size_t(kFrames) * 2);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = int16_t(std::lrint(12000.0 * std::sin(double(i) * 0.013)));
        std::string wav = "RIFF";
        // The RIFF size counts what follows this field: 36 header bytes plus the data, here
        // 1,764,036. The whole file is 8 bytes longer.
        Put(wav, uint32_t(36 + samples.size() * 2), 4);
        wav += "WAVEfmt ";
        Put(wav, 16, 4);
        Put(wav, 1, 2);
        Put(wav, 2, 2);
        Put(wav, kRate, 4);
        // Bytes per second and, next, bytes per frame: two channels of two bytes make 4, so
        // 176,400 a second.
        Put(wav, kRate * 4, 4);
        Put(wav, 4, 2);
        Put(wav, 16, 2);
        wav += "data";
        Put(wav, uint32_t(samples.size() * 2), 4);
        for (int16_t s : samples)
            Put(wav, uint16_t(s), 2);
        // A writable array, because mkdtemp replaces the X characters in place.
        char folder[] = "/tmp/bench-audio-clips-XXXXXX";
        if (mkdtemp(folder) == nullptr || !InitializeEngineClassList() || !SetStreamingDataFolder(folder))
            return;
        const std::string file = std::string(folder) + "/clip.resource";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the clip loads it.
        std::ofstream(file, std::ios::binary) << wav;
        auto* audio = static_cast<AudioManager*>(ProduceObjectFromType(
            nullptr, AudioManager::GetClassRuntimeType(), 0, kMemDefault, kCreateObjectDefault));
        if (audio == nullptr || !audio->InitSoundKit(SoundKit::OutputType::NoSound))
            return;
        SetManagerInContext(kManagerAudioManager, audio);
        clip = static_cast<AudioClip*>(ProduceObjectFromType(nullptr, AudioClip::GetClassRuntimeType(), 0,
                                                             kMemDefault, kCreateObjectDefault));
        // These must agree with the header written above; the length is kFrames / kRate.
        AudioClip::StoredSettings settings;
        settings.channels = 2;
        settings.frequency = kRate;
        settings.bitsPerSample = 16;
        settings.length = 10.0f;
        clip->SetStoredSettings(settings);
        StreamedResource range;
        range.m_Source = "clip.resource";
        // The range covers the whole file, header included, not just the samples.
        range.m_Size = wav.size();
        clip->SetResource(range);
        clip->LoadAudioData();
        // Read straight after LoadAudioData, so a load that has not finished by now counts as a
        // failure.
        ok = clip->GetClipLoadState() == SoundLoadState::kLoaded;
        // The file goes first, since rmdir removes only an empty folder. The timed reads therefore
        // run with the file already gone.
        std::remove(file.c_str());
        ::rmdir(folder);
    }
};

Fixture& Shared()
{
    // Built on the first call and kept until exit, so repeated runs of a benchmark function don't
    // load the clip again.
    static Fixture fixture;
    return fixture;
}

void BM_ClipGetData10s_Engine(benchmark::State& state)
{
    Fixture& f = Shared();
    if (!f.ok)
    {
        state.SkipWithError("the clip could not be loaded");
        return;
    }
    std::vector<float> out(f.samples.size());
    for (auto _ : state)
    {
        if (f.clip->GetData(out.data(), out.size(), 0) != AudioClipDataResult::kDone)
        {
            state.SkipWithError("GetData failed");
            // SkipWithError does not leave the loop by itself, so the return is needed.
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    // Scaling back by 32768 is exact for a 16-bit value held in a float, so one sample compared as
    // an integer shows whether the right data was read.
    if (std::lrint(out[1234] * 32768.0f) != f.samples[1234])
        state.SkipWithError("GetData read other samples");
}
BENCHMARK(BM_ClipGetData10s_Engine)->Name("BM_ClipGetData10s/Engine")->Unit(benchmark::kMillisecond);

void BM_ClipGetData10s_PlainConvert(benchmark::State& state)
{
    // ok is not checked, because this loop needs only the samples and never touches the clip.
    Fixture& f = Shared();
    std::vector<float> out(f.samples.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < f.samples.size(); ++i)
            out[i] = float(f.samples[i]) * (1.0f / 32768.0f);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ClipGetData10s_PlainConvert)
    ->Name("BM_ClipGetData10s/PlainConvert")
    ->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
