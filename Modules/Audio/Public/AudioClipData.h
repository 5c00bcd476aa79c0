#pragma once
// Sample reads and writes of an AudioClip counted in samples per channel, as the scripting calls hand
// them over: samplesPerChannel frames of interleaved values from frame offsetSamples on.
//
// Threads: main thread (the clip's sound is reached through its handle).

#include <cstdint>

class AudioClip;

// false when the clip refuses: no samples in memory or sound, an offset outside its frames, or a
// length its sound cannot read.
bool GetClipData(const AudioClip& clip, float* buffer, uint32_t samplesPerChannel, int32_t offsetSamples);
// As GetClipData; a clip written through its sound joins the sound manager's modified-clip list.
bool SetClipData(AudioClip& clip, const float* buffer, uint32_t samplesPerChannel, int32_t offsetSamples);
