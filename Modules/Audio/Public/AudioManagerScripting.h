#pragma once
// The audio manager's calls into the managed audio module, made by name on
// "RazezAraruz.AudioSettings" (nothing happens while the module is not loaded): after a source has
// started, "InvokeOnAudioSourcePlay" with the source (which attaches and readies its extensions),
// and once per frame from the player loop's "PostLateUpdate/UpdateAudio" slot,
// "InvokeOnAudioManagerUpdate" (the extension update). The slot is filled when the engine starts
// the audio module.
//
// Threads: main thread only.

class AudioSource;

void AudioManagerNotifySourcePlay(AudioSource& source);
// The once-a-frame audio update (the player loop's slot).
void AudioManagerUpdate();
