// The SDL audio device under SDL's dummy driver (it plays nothing but pulls at the real rate): the
// sound kit's device output opens it, SDL's thread pulls mixed blocks from the kit, and close stops
// the pulls; without the subsystem the kit's device output has no drivers and init fails.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "PlatformDependent/Linux/Backends/SDL2/SDLAudio/SDLAudioDevice.h"
#include "PlatformDependent/Linux/HostAudioDevice.h"
#include "SoundKit/SoundKit.h"

namespace
{
using SoundKit::Result;

bool WaitForPulls(long count)
{
    // The event itself, with a generous bound (the dummy driver pulls at the real rate).
    for (int i = 0; i < 3000; ++i)
    {
        if (SDLAudioDevice::Get().PulledBuffers() >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(SDLAudioDevice, TheKitsDeviceOutputOpensPullsAndCloses)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Linking the backend registers it as the host's audio device.
    ASSERT_NE(GetHostAudioDevice(), nullptr);
    EXPECT_STREQ(GetHostAudioDevice()->Name(), "SDL2");
    EXPECT_EQ(GetHostAudioDevice()->Backend(), &SDLAudioDevice::Get());
    ASSERT_TRUE(SDLAudioDevice::Start());
    SoundKit::SetDeviceBackend(&SDLAudioDevice::Get());
    SoundKit::System* system = nullptr;
    ASSERT_EQ(SoundKit::System_Create(&system), Result::Ok);
    ASSERT_EQ(system->setOutput(SoundKit::OutputType::Device), Result::Ok);
    int drivers = 0;
    ASSERT_EQ(system->getNumDrivers(&drivers), Result::Ok);
    EXPECT_GE(drivers, 1);
    char name[128] = {};
    ASSERT_EQ(system->getDriverInfo(0, name, sizeof(name), nullptr), Result::Ok);
    EXPECT_NE(name[0], 0);
    ASSERT_EQ(system->setDSPBufferSize(512, 4), Result::Ok);
    ASSERT_EQ(system->init(16, 0, nullptr), Result::Ok);
    // A looping tone plays while SDL's thread pulls.
    std::vector<float> tone(4800);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.25f * static_cast<float>(i % 100) / 100.0f;
    SoundKit::CreateSoundExInfo info;
    info.length = static_cast<unsigned int>(tone.size() * sizeof(float));
    info.numChannels = 1;
    info.defaultFrequency = 48000;
    info.format = SoundKit::SoundFormat::PcmFloat;
    SoundKit::Sound* sound = nullptr;
    ASSERT_EQ(
        system->createSound(nullptr, SoundKit::kModeOpenUser | SoundKit::kModeLoopNormal, &info, &sound),
        Result::Ok);
    void* p = nullptr;
    unsigned int l = 0;
    ASSERT_EQ(sound->lock(0, info.length, &p, nullptr, &l, nullptr), Result::Ok);
    std::memcpy(p, tone.data(), l);
    SoundKit::Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(sound, false, &channel), Result::Ok);
    ASSERT_TRUE(WaitForPulls(4));
    ASSERT_EQ(system->update(), Result::Ok);
    unsigned int hi = 0, lo = 0;
    ASSERT_EQ(system->getDSPClock(&hi, &lo), Result::Ok);
    EXPECT_GT(lo, 0u) << "the pulls mixed blocks";
    ASSERT_EQ(system->release(), Result::Ok);
    const long afterClose = SDLAudioDevice::Get().PulledBuffers();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(SDLAudioDevice::Get().PulledBuffers(), afterClose) << "no pulls after close";
    SDLAudioDevice::Stop();

    // Without the subsystem there are no drivers: the device output cannot start.
    ASSERT_EQ(SoundKit::System_Create(&system), Result::Ok);
    ASSERT_EQ(system->setOutput(SoundKit::OutputType::Device), Result::Ok);
    ASSERT_EQ(system->getNumDrivers(&drivers), Result::Ok);
    EXPECT_EQ(drivers, 0);
    EXPECT_NE(system->init(16, 0, nullptr), Result::Ok);
    ASSERT_EQ(system->release(), Result::Ok);
    SoundKit::SetDeviceBackend(nullptr);
}

} // namespace
