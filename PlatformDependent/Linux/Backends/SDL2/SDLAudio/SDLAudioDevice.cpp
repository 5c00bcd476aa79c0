/*
 * Plays sound through SDL by letting SDL's audio thread ask a pull function for each buffer. Start
 * must succeed before Open; Open stores the pull function and its context in one shared state, and
 * the Fill callback reads them from there. Close ends the callbacks before that state is cleared,
 * and Stop closes the device before it shuts the subsystem down. A small adapter at the end
 * registers the device with the host.
 */
#include "PlatformDependent/Linux/Backends/SDL2/SDLAudio/SDLAudioDevice.h"

#include <SDL2/SDL.h>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "PlatformDependent/Linux/HostAudioDevice.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
struct DeviceState
{
    SDL_AudioDeviceID device = 0;
    SoundKit::DeviceBackend::PullFunction pull = nullptr;
    void* context = nullptr;
    int channels = 2;
    // Atomic because SDL's audio thread increments it while other threads read it. It is only a
    // counter and orders no other data, so relaxed access is enough.
    std::atomic<long> pulls{0};
    bool started = false;
};

DeviceState& State()
{
    static DeviceState state;
    return state;
}

void SDLCALL Fill(void* userData, Uint8* stream, int length)
{
    DeviceState& s = *static_cast<DeviceState*>(userData);
    // The length is in bytes and a frame holds one float per channel: 4096 bytes in stereo are
    // 1024 floats, or 512 frames.
    const int frames = length / static_cast<int>(sizeof(float)) / s.channels;
    if (s.pull && frames > 0)
        s.pull(s.context, reinterpret_cast<float*>(stream), frames);
    else
        std::memset(stream, 0, static_cast<size_t>(length));
    // Counts each callback, including those that were filled with silence.
    s.pulls.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

bool SDLAudioDevice::Start()
{
    DeviceState& s = State();
    // SDL counts subsystem starts, so this flag makes repeated Start calls hold one count, which a
    // single Stop gives back.
    if (s.started)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    {
        ErrorStringMsg("SDL audio could not start: %s", SDL_GetError());
        return false;
    }
    s.started = true;
    return true;
}

void SDLAudioDevice::Stop()
{
    DeviceState& s = State();
    if (!s.started)
        return;
    Get().Close();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.started = false;
}

SDLAudioDevice& SDLAudioDevice::Get()
{
    static SDLAudioDevice device;
    return device;
}

int SDLAudioDevice::DeviceCount()
{
    if (!State().started)
        return 0;
    const int count = SDL_GetNumAudioDevices(0);
    // A driver that lists nothing may still have its default device.
    return count > 0 ? count : 1;
}

bool SDLAudioDevice::DeviceName(int index, char* name, int nameLength)
{
    // DeviceCount reports at least one device once started, so index 0 is accepted even when SDL
    // lists none and then gets the fallback name. A long name is cut to fit and still terminated.
    if (!State().started || !name || nameLength <= 0 || index < 0 || index >= DeviceCount())
        return false;
    const char* text = SDL_GetAudioDeviceName(index, 0);
    std::snprintf(name, static_cast<size_t>(nameLength), "%s", text ? text : "Default audio device");
    return true;
}

int SDLAudioDevice::PreferredRate()
{
    return 48000;
}

bool SDLAudioDevice::Open(int index, int rate, int channels, int blockFrames, PullFunction pull,
                          void* context)
{
    DeviceState& s = State();
    // Only one device may be open at a time; a second Open fails until Close has run.
    if (!s.started || s.device != 0 || channels < 1 || channels > 8)
        return false;
    // The callback's state is filled in before the device opens, since SDL's thread may read it as
    // soon as the device runs.
    s.pull = pull;
    s.context = context;
    s.channels = channels;
    s.pulls = 0;
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(channels);
    // A block size outside 1 to 8192 falls back to 1024 frames, which also keeps the value within
    // the 16-bit field.
    want.samples = static_cast<Uint16>(blockFrames > 0 && blockFrames <= 8192 ? blockFrames : 1024);
    want.callback = Fill;
    want.userdata = &s;
    SDL_AudioSpec have{};
    // A null name asks SDL for its default device, which serves drivers that list none.
    const char* name = SDL_GetNumAudioDevices(0) > 0 ? SDL_GetAudioDeviceName(index, 0) : nullptr;
    // The final 0 allows no format changes, so SDL converts for the hardware and Fill receives the
    // float format and channel count requested.
    s.device = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
    if (s.device == 0)
    {
        ErrorStringMsg("SDL could not open audio device %d: %s", index, SDL_GetError());
        s.pull = nullptr;
        return false;
    }
    // SDL opens devices paused; this starts the callbacks.
    SDL_PauseAudioDevice(s.device, 0);
    return true;
}

void SDLAudioDevice::Close()
{
    DeviceState& s = State();
    if (s.device == 0)
        return;
    SDL_CloseAudioDevice(s.device); // waits for the audio thread: no pull runs after this
    s.device = 0;
    // Cleared only after the close, because Fill tests and then calls this pointer on the audio
    // thread.
    s.pull = nullptr;
    s.context = nullptr;
}

bool SDLAudioDevice::TakeDeviceListChanged()
{
    if (!State().started)
        return false;
    // Lets SDL gather new device events into its queue before the queue is read.
    SDL_PumpEvents();
    SDL_Event events[16];
    bool changed = false;
    int got = 0;
    // Takes out only audio device events and leaves the others queued. It loops until none remain,
    // so one burst of more than 16 is answered by one call; capture devices do not count as a
    // change.
    while ((got = SDL_PeepEvents(events, 16, SDL_GETEVENT, SDL_AUDIODEVICEADDED, SDL_AUDIODEVICEREMOVED)) > 0)
        for (int i = 0; i < got; ++i)
            changed = changed || events[i].adevice.iscapture == 0;
    return changed;
}

long SDLAudioDevice::PulledBuffers() const
{
    return State().pulls.load(std::memory_order_relaxed);
}

namespace
{
// The host seam's face of this device, so a program reaches it without naming the backend.
class SDLHostAudioDevice final : public HostAudioDevice
{
public:
    const char* Name() const override { return "SDL2"; }
    bool Start() override { return SDLAudioDevice::Start(); }
    void Stop() override { SDLAudioDevice::Stop(); }
    int DeviceCount() override { return SDLAudioDevice::Get().DeviceCount(); }
    SoundKit::DeviceBackend* Backend() override { return &SDLAudioDevice::Get(); }
};

SDLHostAudioDevice g_HostAudioDevice;
// Initialising this constant performs the registration at program start, so no explicit call is
// needed.
[[maybe_unused]] const bool g_HostAudioDeviceRegistered = RegisterHostAudioDevice(&g_HostAudioDevice);
} // namespace
