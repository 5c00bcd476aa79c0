// Audio sources' per-frame work: BM_Sources200/Engine (200 playing 3D sources around a listener, each
// updated: the spatial record refreshed and pushed into its kit channel by AssignProps) against
// /DirectKit (200 kit channels of the same clip given the same kind of values by a plain loop:
// distance, logarithmic rolloff, doppler, then the kit's setters). Both run over the audio manager's
// no-sound kit, set up once before timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/File/StreamingPath.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr int kRate = 48000;
constexpr int kSources = 200;

void Put(std::string& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(char((v >> (8 * i)) & 0xff));
}

// The object must have a Transform, as the result is dereferenced unchecked; the sources are
// created with one.
Transform& TransformOf(GameObject& gameObject)
{
    return *static_cast<Transform*>(GameObjectGetTransform(gameObject));
}

Vector3f Place(int i, int frame)
{
    const float angle = float(i) * 0.031f + float(frame) * 0.01f;
    const float radius = 2.0f + float(i % 40);
    return Vector3f(radius * std::cos(angle), 0.5f * float(i % 7), radius * std::sin(angle));
}

struct Fixture
{
    std::vector<AudioSource*> sources;
    // Raw kit pointers taken from the handles in direct. When ok is true there is one per source,
    // so an index below kSources is valid.
    std::vector<SoundKit::Channel*> kitChannels;
    std::vector<SoundChannel> direct;
    // Stays false on each early return, and both benchmarks then skip instead of using half-filled
    // lists.
    bool ok = false;

    Fixture()
    {
        std::string wav = "RIFF";
        const int frames = kRate;
        // One second of 16-bit mono is 48,000 frames or 96,000 bytes, so the RIFF size is 96,036.
        Put(wav, uint32_t(36 + frames * 2), 4);
        wav += "WAVEfmt ";
        Put(wav, 16, 4);
        Put(wav, 1, 2);
        Put(wav, 1, 2);
        Put(wav, kRate, 4);
        Put(wav, kRate * 2, 4);
        Put(wav, 2, 2);
        Put(wav, 16, 2);
        wav += "data";
        Put(wav, uint32_t(frames * 2), 4);
        // A sawtooth from -1000 to 999. Its period of 2,000 frames divides the clip into exactly
        // 24 cycles, so looping keeps the pattern unbroken.
        for (int i = 0; i < frames; ++i)
            Put(wav, uint16_t(int16_t(i % 2000 - 1000)), 2);
        char folder[] = "/tmp/bench-audio-sources-XXXXXX";
        if (mkdtemp(folder) == nullptr || !InitializeEngineClassList() || !SetStreamingDataFolder(folder))
            return;
        const std::string file = std::string(folder) + "/clip.resource";
        std::ofstream(file, std::ios::binary) << wav;
        auto* audio = static_cast<AudioManager*>(ProduceObjectFromType(
            nullptr, AudioManager::GetClassRuntimeType(), 0, kMemDefault, kCreateObjectDefault));
        if (audio == nullptr)
            return;
        // The settings are changed before InitSoundKit. The fixture plays 200 sources and makes
        // 200 direct channels, and these 400 fit within the 512 real voices.
        audio->GetSettings().sampleRate = kRate;
        audio->GetSettings().virtualVoiceCount = 1024;
        audio->GetSettings().realVoiceCount = 512;
        if (!audio->InitSoundKit(SoundKit::OutputType::NoSound))
            return;
        SetManagerInContext(kManagerAudioManager, audio);
        auto* clip = static_cast<AudioClip*>(ProduceObjectFromType(nullptr, AudioClip::GetClassRuntimeType(),
                                                                   0, kMemDefault, kCreateObjectDefault));
        AudioClip::StoredSettings settings;
        // One channel, 16 bits and one second, matching the header written above.
        settings.channels = 1;
        settings.frequency = kRate;
        settings.bitsPerSample = 16;
        settings.length = 1.0f;
        clip->SetStoredSettings(settings);
        StreamedResource range;
        range.m_Source = "clip.resource";
        range.m_Size = wav.size();
        clip->SetResource(range);
        clip->LoadAudioData();
        // Nothing moves the listener afterwards. The null pointer ends the list of component
        // names.
        CreateGameObjectWithComponentsFlags("listener", true, 0, "Transform", "AudioListener", nullptr);
        for (int i = 0; i < kSources; ++i)
        {
            // Created inactive and switched on only after its values and position are set, so
            // activation sees the finished setup.
            GameObject* gameObject =
                CreateGameObjectWithComponentsFlags("source", false, 0, "Transform", "AudioSource", nullptr);
            auto* source = gameObject != nullptr ? static_cast<AudioSource*>(GameObjectQueryComponent(
                                                       *gameObject, AudioSource::GetClassRuntimeType()))
                                                 : nullptr;
            if (source == nullptr)
                return;
            // Comes before the stored values are edited, so that the reset cannot undo them.
            source->Reset();
            AudioSourceStoredValues& s = source->GetStoredValues();
            // Activation must not start the source, because its clip and loop flag are set only
            // afterwards; Play starts it explicitly.
            s.playOnAwake = false;
            // Makes the source fully 3D, the counterpart of set3DPanLevel(1.0f) in the direct
            // loop. The key is written in place, so the curve's caches have to be invalidated by
            // hand.
            s.panLevelCustomCurve.m_Curve[0].value = 1.0f;
            s.panLevelCustomCurve.InvalidateCaches();
            TransformOf(*gameObject).SetPosition(Place(i, 0));
            GameObjectSetActive(*gameObject, true);
            source->SetAudioClip(clip);
            source->SetLoop(true);
            source->Play();
            sources.push_back(source);
            direct.push_back(clip->CreateClipChannel(false));
        }
        // One manager update runs before the kit channels are collected and the sources' channels
        // checked.
        audio->Update();
        for (const SoundChannel& channel : direct)
            if (channel.IsValid() && channel->GetKitChannel() != nullptr)
                kitChannels.push_back(channel->GetKitChannel());
        // Channels without a kit channel were left out above, so a short list means that at least
        // one failed. Every source must hold a valid channel too.
        ok = kitChannels.size() == size_t(kSources);
        for (AudioSource* source : sources)
            ok = ok && source->GetChannel().IsValid();
        std::remove(file.c_str());
        ::rmdir(folder);
    }
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void BM_Sources200_Engine(benchmark::State& state)
{
    Fixture& f = Shared();
    if (!f.ok)
    {
        state.SkipWithError("the sources could not be made");
        return;
    }
    for (auto _ : state)
    {
        for (AudioSource* source : f.sources)
            source->UpdateSource();
        // Reading one result back keeps the updates observable to the optimiser.
        benchmark::DoNotOptimize(f.sources.back()->GetCache().attenuation);
    }
}
BENCHMARK(BM_Sources200_Engine)->Name("BM_Sources200/Engine")->Unit(benchmark::kMicrosecond);

void BM_Sources200_DirectKit(benchmark::State& state)
{
    Fixture& f = Shared();
    if (!f.ok)
    {
        state.SkipWithError("the sources could not be made");
        return;
    }
    // All zeros, so the first iteration sees each source jump from the origin. From the second on,
    // the position equals the previous one and the velocity is zero.
    std::vector<Vector3f> previous(kSources, Vector3f(0, 0, 0));
    const float delta = 1.0f / 60.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < kSources; ++i)
        {
            SoundKit::Channel* channel = f.kitChannels[size_t(i)];
            const Vector3f position = Place(i, 0);
            const Vector3f velocity = (position - previous[size_t(i)]) * (1.0f / delta);
            previous[size_t(i)] = position;
            const float distance = Magnitude(position);
            // Logarithmic rolloff with a minimum distance of 1: distance 2 gives 0.5, and anything
            // within 1 is held at full volume. The small floor avoids a division by zero.
            const float attenuation = std::min(1.0f, 1.0f / std::max(distance, 0.000001f));
            // The speed away from the origin, positive when receding; the test avoids dividing by
            // a zero distance.
            const float along = distance > 0.0f ? Dot(position, velocity) / distance : 0.0f;
            // Receding lowers the pitch. Source 0 at (2, 0, 0) first gets a speed of 120, so the
            // factor is 220 / 340, about 0.647, and the frequency about 31,059 Hz. With no
            // velocity the factor is 1. The floor keeps the frequency above zero at speeds of 340
            // or more.
            const float doppler = std::max((340.0f - along) / 340.0f, 0.000001f);
            const SoundKit::Vector pos{position.x, position.y, position.z};
            const SoundKit::Vector vel{velocity.x, velocity.y, velocity.z};
            channel->set3DAttributes(&pos, &vel);
            channel->setVolume(attenuation);
            channel->setFrequency(float(kRate) * doppler);
            channel->set3DPanLevel(1.0f);
            channel->set3DSpread(0.0f);
            channel->setPan(0.0f);
            channel->set3DMinMaxDistance(1.0f, 500.0f);
            SoundKit::ReverbChannelProperties props;
            // Read, changed and written back, so that fields other than Room keep the channel's
            // own values.
            channel->getReverbProperties(&props);
            props.Room = 0;
            channel->setReverbProperties(&props);
            channel->setMute(false);
            channel->setPriority(128);
            // The query is part of the measured work, and its result goes to DoNotOptimize to keep
            // it used.
            bool isVirtual = false;
            channel->isVirtual(&isVirtual);
            benchmark::DoNotOptimize(isVirtual);
        }
    }
}
BENCHMARK(BM_Sources200_DirectKit)->Name("BM_Sources200/DirectKit")->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
