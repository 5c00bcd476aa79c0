#pragma once
// SDLAudioDevice: the sound kit's real-time device (SoundKit::DeviceBackend) over SDL's audio
// subsystem. The kit opens it with float32 interleaved frames at its software rate and speaker
// channel count; SDL's audio thread then pulls each buffer from the kit (SDL converts when the
// hardware wants another format). SDL_AUDIODRIVER chooses the driver; "dummy" plays nothing but
// pulls at the real rate, for tests. Devices are SDL's output devices by index (a driver that only
// has a default device has one, index 0). Device hot-plug events are taken from SDL's queue when the
// kit asks (on its update, the main thread) and answered as a changed device list.
//
// The device registers itself as the program's HostAudioDevice (PlatformDependent/Linux).
//
// Open and Close come from the kit's caller (main thread); the pull runs on SDL's audio thread.

#include "SoundKit/SoundKitTypes.h"

class SDLAudioDevice final : public SoundKit::DeviceBackend
{
public:
    // Opens SDL's audio subsystem; false (logged, with SDL's reason) when no driver starts.
    static bool Start();
    // Closes any open device and the subsystem.
    static void Stop();
    static SDLAudioDevice& Get();

    int DeviceCount() override;
    bool DeviceName(int index, char* name, int nameLength) override;
    int PreferredRate() override;
    bool Open(int index, int rate, int channels, int blockFrames, PullFunction pull, void* context) override;
    void Close() override;
    bool TakeDeviceListChanged() override;
    ~SDLAudioDevice() override = default;

    // Buffers SDL's thread has pulled since the device opened (tests wait on it).
    long PulledBuffers() const;
};
