/*
 * The pieces connect a test to the kit through a device with no thread of its own. StartKit
 * installs the fixture's device as the backend and sets up a system on it, and opening the device
 * hands over the mixer's pull function and context. From then on a test decides when audio is
 * mixed, by calling Pull on its own thread. TearDown releases the system first and takes the
 * backend away after it, then checks that no system is left alive.
 */
#pragma once
// Shared pieces of the sound kit's tests: a device backend the test pulls by hand (so mixed blocks
// can be read back), a system fixture and a helper that makes float sounds.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "SoundKit/SoundKit.h"

namespace kittest
{
using namespace SoundKit;

class ManualDevice final : public DeviceBackend
{
public:
    int DeviceCount() override { return devices; }
    bool DeviceName(int index, char* name, int nameLength) override
    {
        std::snprintf(name, static_cast<size_t>(nameLength), "Manual device %d", index);
        return true;
    }
    // Differs from the 48000 Hz that KitOptions mixes at, so a test can tell the device's own rate
    // from the mix rate.
    int PreferredRate() override { return 44100; }
    bool Open(int, int rate, int channelCount, int, PullFunction pullFunction, void* context) override
    {
        if (!openSucceeds)
            return false;
        pull = pullFunction;
        pullContext = context;
        openRate = rate;
        channels = channelCount;
        ++opens;
        return true;
    }
    // Without the function pointer, a later Pull hands back its filler values untouched; the count
    // of opens stays for the test to read.
    void Close() override { pull = nullptr; }
    // Reading the flag clears it, so one change of the list is reported once.
    bool TakeDeviceListChanged() override { return std::exchange(listChanged, false); }

    std::vector<float> Pull(int frames)
    {
        // The filler lies far outside normal samples, so frames the kit did not write stand out.
        // The size counts samples: 1024 stereo frames make 2048 floats.
        std::vector<float> out(static_cast<size_t>(frames) * channels, -99.0f);
        if (pull)
            pull(pullContext, out.data(), frames);
        return out;
    }

    int devices = 1;
    bool openSucceeds = true;
    bool listChanged = false;
    PullFunction pull = nullptr;
    void* pullContext = nullptr;
    int openRate = 0;
    int channels = 2;
    int opens = 0;
};

struct KitOptions
{
    Resampler resampler = Resampler::Linear;
    int realChannels = 32;
    int virtualChannels = 64;
    unsigned int blockLength = 1024;
    int rate = 48000;
};

class KitFixture : public ::testing::Test
{
protected:
    // A failed ASSERT leaves this helper but not the test that called it. The format, buffer size
    // and channel counts are set before init, which opens the device.
    void StartKit(const KitOptions& options = {})
    {
        SetDeviceBackend(&device);
        ASSERT_EQ(System_Create(&system), Result::Ok);
        ASSERT_EQ(system->setOutput(OutputType::Device), Result::Ok);
        ASSERT_EQ(system->setSoftwareFormat(options.rate, SoundFormat::PcmFloat, 0, 8, options.resampler),
                  Result::Ok);
        ASSERT_EQ(system->setDSPBufferSize(options.blockLength, 4), Result::Ok);
        ASSERT_EQ(system->setSoftwareChannels(options.realChannels), Result::Ok);
        ASSERT_EQ(system->init(options.virtualChannels, 0, nullptr), Result::Ok);
        ASSERT_EQ(system->getMasterChannelGroup(&master), Result::Ok);
    }

    void TearDown() override
    {
        if (system)
        {
            EXPECT_EQ(system->release(), Result::Ok);
        }
        SetDeviceBackend(nullptr);
        // A test that creates a second system has to release it itself, or this count is not zero.
        EXPECT_EQ(LiveSystemCount(), 0);
    }

    // Takes interleaved samples, while the kit wants the length in bytes: 256 mono floats give
    // 1024.
    Sound* MakeSound(const std::vector<float>& frames, int channels, int rate, Mode mode = kModeDefault)
    {
        CreateSoundExInfo info;
        info.length = static_cast<unsigned int>(frames.size() * sizeof(float));
        info.numChannels = channels;
        info.defaultFrequency = rate;
        info.format = SoundFormat::PcmFloat;
        Sound* sound = nullptr;
        EXPECT_EQ(system->createSound(nullptr, kModeOpenUser | kModeCreateSample | mode, &info, &sound),
                  Result::Ok);
        if (!sound)
            return nullptr;
        void* p1 = nullptr;
        void* p2 = nullptr;
        unsigned int l1 = 0, l2 = 0;
        EXPECT_EQ(sound->lock(0, info.length, &p1, &p2, &l1, &l2), Result::Ok);
        // A lock of the whole sound from byte 0 does not wrap, so the first region holds
        // everything.
        std::memcpy(p1, frames.data(), l1);
        EXPECT_EQ(sound->unlock(p1, p2, l1, l2), Result::Ok);
        return sound;
    }

    ManualDevice device;
    System* system = nullptr;
    ChannelGroup* master = nullptr;
};

// A deterministic test signal: two sines and a little noise from a fixed linear congruence.
inline std::vector<float> TestSignal(size_t frames, int channels, uint32_t seed)
{
    std::vector<float> out(frames * static_cast<size_t>(channels));
    uint32_t state = seed;
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
        {
            // Unsigned arithmetic wraps at 32 bits by definition, so a seed gives the same noise
            // on any platform.
            state = state * 1664525u + 1013904223u;
            // The top 24 bits give a value in [0, 1), so the noise stays within 0.05 and the sum
            // within 0.85, below full scale.
            const double noise = (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * 0.1;
            const double t = static_cast<double>(i);
            out[i * channels + c] = static_cast<float>(0.5 * std::sin(t * 0.031 * (c + 1)) +
                                                       0.3 * std::sin(t * 0.0047 + c) + noise);
        }
    return out;
}

} // namespace kittest
