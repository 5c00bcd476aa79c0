#pragma once
// AudioListener: the component that hears the scene. Until the sound kit arrives it has no state of
// its own; the audio module keeps the enabled listeners on active game objects in the order they
// were enabled, and the first of them is the active listener scripts reach (GetActiveAudioListener).
// Extension properties (scripts' values for a spatializer plug-in) have no entries until the sound
// kit loads plug-ins.
//
// Threads: main thread only, like every component.

#include <cstdint>

#include "Modules/Audio/Public/AudioSource.h"

inline constexpr int32_t kAudioListenerClassID = 81;

class AudioListener final : public AudioBehaviour
{
    DECLARE_OBJECT_CLASS(AudioListener, AudioBehaviour)
public:
    AudioListener(MemLabelId label, ObjectCreationMode mode) : AudioBehaviour(label, mode) {}
    ~AudioListener() override;

    // Registers AudioListener in the "Audio" module.
    static bool RegisterAudioListenerClass();

protected:
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;
};

// The first enabled listener on an active game object, or null.
AudioListener* GetActiveAudioListener();
