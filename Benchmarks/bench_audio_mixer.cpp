// A mixer's per-frame update: BM_MixerUpdate/Engine (the mixer runtime over a no-sound kit: 16 groups,
// 32 kit effects with wet levels and parameters, 256 parameters, a snapshot transition always running
// and two exposed overrides changed every frame) against /StdPowLoop (the same linear interpolation
// over plain arrays, decibels turned into gains by std::pow, every value pushed into the same kit
// objects each frame). Both are set up once before timing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Modules/Audio/Public/AudioMixerRuntime.h"
#include "SoundKit/SoundKit.h"

namespace
{
constexpr int kGroups = 16;
constexpr int kEffects = 32;
constexpr int kParameters = 256;
// This comes to 49. Two parameters for each of 32 effects take 49 to 112, which leaves 113 to 255
// interpolated only.
constexpr int kFirstEffectParameter = 17 + kEffects;

// Parameters: 0..15 group volumes, 16 the shared pitch, 17..48 wet levels, the rest effect parameters
// (each effect's lowpass cutoff and resonance; the rest are interpolated but drive nothing).
AudioMixerConstant BenchConstant()
{
    AudioMixerConstant c;
    std::string names;
    for (int g = 0; g < kGroups; ++g)
    {
        // Group 0 is the root, with parent -1, and the others form a tree of up to three children
        // each: groups 1 to 3 hang from 0, groups 4 to 6 from 1. Each group's volume index is its
        // own number, while all share pitch index 16.
        c.groups.push_back({g == 0 ? -1 : (g - 1) / 3, uint32_t(g), 16, false, false, false});
        c.groupGUIDs.push_back(GUID{{uint32_t(g + 1), 0, 0, 0}});
        names += "Group" + std::to_string(g);
        // The names lie end to end in one buffer, each closed by a zero byte.
        names.push_back('\0');
    }
    c.groupNameBuffer.assign(names.begin(), names.end());
    for (int e = 0; e < kEffects; ++e)
    {
        MixerEffectConstant effect;
        effect.type = 2; // the kit's lowpass
        // 32 effects over 16 groups puts two on each: effects 3 and 19 are both on group 3.
        effect.groupConstantIndex = uint32_t(e % kGroups);
        effect.wetMixLevelIndex = uint32_t(17 + e);
        // Cutoff first, then resonance. Effect 3 uses parameters 55 and 56. The position in this
        // list is also the parameter number given to the kit unit.
        effect.parameterIndices = {uint32_t(kFirstEffectParameter + 2 * e),
                                   uint32_t(kFirstEffectParameter + 2 * e + 1)};
        c.effects.push_back(effect);
        c.effectGUIDs.push_back(GUID{{uint32_t(100 + e), 0, 0, 0}});
    }
    for (int s = 0; s < 2; ++s)
    {
        MixerSnapshotConstant snapshot;
        snapshot.nameHash = MixerNameHash(s == 0 ? "A" : "B");
        for (int i = 0; i < kParameters; ++i)
        {
            // The two snapshots differ in every parameter, so a transition between them has no
            // constant value to skip. The order of the tests matters: the ranges are peeled off
            // from the bottom, and past the wet levels an even offset from 49 is a cutoff and an
            // odd one a resonance, up to parameter 112.
            float v;
            if (i < kGroups)
                v = s == 0 ? 0.0f : -20.0f - float(i);
            else if (i == 16)
                v = s == 0 ? 1.0f : 0.8f;
            else if (i < 17 + kEffects)
                v = s == 0 ? 0.0f : -12.0f;
            else if (i >= kFirstEffectParameter + 2 * kEffects || (i - kFirstEffectParameter) % 2 == 0)
                v = s == 0 ? 5000.0f + float(i) : 800.0f + float(i); // cutoffs (and the unused rest)
            else
                v = s == 0 ? 1.0f : 2.0f; // resonances
            snapshot.values.push_back(v);
        }
        c.snapshots.push_back(snapshot);
        c.snapshotGUIDs.push_back(GUID{{uint32_t(200 + s), 0, 0, 0}});
    }
    // Names and indices are parallel lists: exposed value 0 drives parameter 1 and exposed value 1
    // drives parameter 2, the volumes of groups 1 and 2.
    c.exposedParameterNames = {MixerNameHash("MusicVolume"), MixerNameHash("SoundVolume")};
    c.exposedParameterIndices = {1, 2};
    return c;
}

// The output, format and buffer size are set before init starts the system. The caller owns the
// result and must release it.
SoundKit::System* StartKit()
{
    SoundKit::System* system = nullptr;
    SoundKit::System_Create(&system);
    system->setOutput(SoundKit::OutputType::NoSound);
    system->setSoftwareFormat(48000, SoundKit::SoundFormat::PcmFloat, 2, 8, SoundKit::Resampler::Linear);
    system->setDSPBufferSize(512, 4);
    system->init(64, 0, nullptr);
    return system;
}

void BM_MixerUpdate_Engine(benchmark::State& state)
{
    SoundKit::System* system = StartKit();
    const AudioMixerConstant c = BenchConstant();
    AudioMixerRuntime* rt = CreateRuntime(c, system, 0, false);
    int frame = 0;
    for (auto _ : state)
    {
        // As soon as one transition ends, the next heads for the other snapshot. Two seconds at
        // 1/60 s a frame is about 120 frames each way.
        if (rt->progress >= 1.0f)
            BeginTransition(*rt, rt->targetSnapshot == 0 ? 1 : 0, 2.0f);
        // The overrides run from 0 to -39 dB and change every frame, so neither value can be
        // reused from the frame before.
        SetExposedValue(*rt, 0, -float(frame % 40));
        SetExposedValue(*rt, 1, -float((frame * 3) % 40));
        UpdateRuntime(c, *rt, 1.0f / 60.0f, system, 0.0f);
        ++frame;
    }
    // The runtime's kit objects belong to this system, so they are destroyed before it is
    // released.
    DestroyRuntime(rt, system);
    system->release();
}

void BM_MixerUpdate_StdPowLoop(benchmark::State& state)
{
    SoundKit::System* system = StartKit();
    const AudioMixerConstant c = BenchConstant();
    // The same kit objects the runtime makes, to push into.
    AudioMixerRuntime* rt = CreateRuntime(c, system, 0, false);
    std::vector<float> start = c.snapshots[0].values, current(kParameters);
    // Starting at 1 makes the first frame begin a transition, towards snapshot 1.
    float progress = 1.0f;
    int target = 0;
    int frame = 0;
    for (auto _ : state)
    {
        if (progress >= 1.0f)
        {
            // Each leg starts from the values reached last, so the interpolated parameters don't
            // jump when the target flips.
            start = current;
            target = target == 0 ? 1 : 0;
            progress = 0.0f;
        }
        // Adds 1/120 a frame, the same two-second length as the engine's transition. The clamp
        // keeps the last step from overshooting the target.
        progress = std::min(1.0f, progress + (1.0f / 60.0f) / 2.0f);
        const std::vector<float>& b = c.snapshots[size_t(target)].values;
        for (int i = 0; i < kParameters; ++i)
            current[size_t(i)] = start[size_t(i)] + (b[size_t(i)] - start[size_t(i)]) * progress;
        // Written after the interpolation, which would otherwise overwrite them. The indices are
        // those in exposedParameterIndices.
        current[1] = -float(frame % 40);
        current[2] = -float((frame * 3) % 40);
        for (int g = 0; g < kGroups; ++g)
        {
            const float dB = current[size_t(c.groups[size_t(g)].volumeIndex)];
            // -20 dB gives a gain of 0.1. At -80 dB or below the gain is exactly 0, not the 0.0001
            // that pow would give.
            const float gain = dB <= -80.0f ? 0.0f : std::pow(10.0f, dB / 20.0f);
            rt->groupFaders[size_t(g)].targetGain = gain;
            rt->channelGroups[size_t(g)]->setAudibilityFactor(gain);
            rt->channelGroups[size_t(g)]->setPitch(current[16]);
        }
        for (int e = 0; e < kEffects; ++e)
        {
            const MixerEffectConstant& effect = c.effects[size_t(e)];
            const float dB = current[effect.wetMixLevelIndex];
            const float wet = dB <= -80.0f ? 0.0f : std::pow(10.0f, dB / 20.0f);
            MixerEffectRecord& r = rt->effects[size_t(e)];
            // An effect may lack either connection, so each is tested. The two mixes add up to 1:
            // a wet level of -12 dB gives about 0.25 wet and 0.75 dry.
            if (r.wet != nullptr)
                r.wet->setMix(wet);
            if (r.dry != nullptr)
                r.dry->setMix(1.0f - wet);
            for (size_t k = 0; k < effect.parameterIndices.size(); ++k)
                r.unit->setParameter(int(k), current[effect.parameterIndices[k]]);
        }
        benchmark::DoNotOptimize(current.data());
        ++frame;
    }
    DestroyRuntime(rt, system);
    system->release();
}
} // namespace

BENCHMARK(BM_MixerUpdate_Engine)->Name("BM_MixerUpdate/Engine");
BENCHMARK(BM_MixerUpdate_StdPowLoop)->Name("BM_MixerUpdate/StdPowLoop");
BENCHMARK_MAIN();
