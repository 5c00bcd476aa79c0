#pragma once
// HostAudioDevice: the seam of a host's real-time audio device, for a program that plays the sound
// kit's device output through it. A backend that reaches an audio system registers its
// implementation while the program starts (a static registration in its own unit, so linking the
// backend is what makes it available); a program asks GetHostAudioDevice() for it, null when no such
// backend was linked. One registration per program: a second one is refused (logged) and the first
// stays.
//
// Threads: registration during static initialisation; Start and Stop on the main thread.

namespace SoundKit
{
class DeviceBackend;
}

class HostAudioDevice
{
public:
    virtual ~HostAudioDevice() = default;

    // The backend's name ("SDL2").
    virtual const char* Name() const = 0;
    // Opens the audio system; false, logged with the reason, when no driver starts.
    virtual bool Start() = 0;
    // Closes any open device and the audio system (nothing when it is not open).
    virtual void Stop() = 0;
    // The output devices the started audio system lists.
    virtual int DeviceCount() = 0;
    // What the sound kit's device output plays through (valid while started).
    virtual SoundKit::DeviceBackend* Backend() = 0;
};

// False (logged) for a null device or when one is registered already.
bool RegisterHostAudioDevice(HostAudioDevice* device);
HostAudioDevice* GetHostAudioDevice();
