#pragma once
// The audio manager's calls into the managed audio module, made by name on
// "RazezAraruz.AudioSettings" (nothing happens while the module is not loaded): after a source has
// started, "InvokeOnAudioSourcePlay" with the source (which attaches and readies its extensions),
// and once per frame from the player loop's "PostLateUpdate/UpdateAudio" slot (through the audio
// manager's Update), "InvokeOnAudioManagerUpdate" (the extension update). The slot is filled when the engine
// starts the audio module. When an output configuration has been applied, "InvokeOnAudioConfigurationChanged"
// with whether the device changed; handlers that change the configuration again nest such calls, and
// a call made while two are already in progress is dropped with kAudioConfigurationRecursionWarning.
//
// Threads: main thread only.

class AudioSource;

inline constexpr const char* kAudioConfigurationRecursionWarning =
    "It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls have "
    "been "
    "aborted after two recursions. Use the deviceWasChanged argument to only call "
    "AudioSettings.SetConfiguration in "
    "response to device changes.";

void AudioManagerNotifySourcePlay(AudioSource& source);
// The once-a-frame managed audio update (the last step of the audio manager's Update).
void AudioManagerUpdate();
// The player loop's slot: the audio manager's Update when there is a manager, else the managed
// update alone.
void AudioModuleUpdate();
// An output configuration was applied (the sound kit calls it; no configuration changes until then).
void AudioManagerNotifyConfigurationChanged(bool deviceWasChanged);
