#pragma once
// The silent output: where audio sources play while there is no mixer. It keeps the playing sources
// in the order they started (a source started again moves to the end) and answers what is playing,
// which clip and at which volume, so tests and tools can read the game's sound. It owns nothing:
// a source leaves it when it stops or goes away. After the sources come the playing channels of
// audio playables (AudioPlayables.h), each under its output's target source.
//
// Threads: main thread only.

#include <cstdint>
#include <string>
#include <vector>

class AudioSource;

struct SilentAudioSound
{
    int32_t sourceInstanceID = 0;
    int32_t clipInstanceID = 0; // 0 for a clip that is gone
    std::string clipName;
    float volume = 0.0f;
    uint32_t startCount = 0;   // the source's starts so far
    bool fromPlayable = false; // a playable's channel under its output's target source
};

// Every playing source, in the order they (last) started.
std::vector<SilentAudioSound> GetSilentAudioSounds();
// The source's own entry (not its playables'), or false when it is not playing.
bool FindSilentAudioSound(int32_t sourceInstanceID, SilentAudioSound& out);

// For AudioSource: a source that starts (moved to the end when already listed) and one that stops.
void SilentAudioOutputStart(AudioSource& source);
void SilentAudioOutputStop(AudioSource& source);
