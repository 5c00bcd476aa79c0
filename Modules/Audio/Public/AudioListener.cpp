#include "Modules/Audio/Public/AudioListener.h"

#include <algorithm>
#include <vector>

IMPLEMENT_OBJECT_CLASS(AudioListener, kAudioListenerClassID, "", kObjectClassNone)

namespace
{
// Enabled listeners on active game objects, in the order they were enabled.
std::vector<AudioListener*>& Listeners()
{
    static std::vector<AudioListener*> listeners;
    return listeners;
}

void Forget(AudioListener* listener)
{
    std::vector<AudioListener*>& listeners = Listeners();
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}
} // namespace

AudioListener::~AudioListener()
{
    Forget(this);
}

bool AudioListener::RegisterAudioListenerClass()
{
    return AudioListener::RegisterClass("Audio");
}

void AudioListener::RegisterWithManagers()
{
    Forget(this);
    Listeners().push_back(this);
}

void AudioListener::UnregisterFromManagers()
{
    Forget(this);
}

AudioListener* GetActiveAudioListener()
{
    return Listeners().empty() ? nullptr : Listeners().front();
}
