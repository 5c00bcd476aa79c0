#pragma once

// The clip's size limit the managed clip, its internal calls (AudioClipIcalls.cpp) and the save
// format check against, and the messages of the sample copies. Constants only, standing on nothing,
// so that the native audio module, the managed audio module and the game's save code all read them.

#include <cstdint>

// The most sample values (frames × channels) one clip holds in memory: 256 MiB of floats.
inline constexpr std::int64_t kMaxAudioClipSampleValues = std::int64_t(1) << 26;

// The messages of the sample copies.
inline constexpr const char* kAudioClipGetDataNoDataError =
    "AudioClip.GetData failed; AudioClip %s contains no data";
inline constexpr const char* kAudioClipSetDataNoDataError =
    "AudioClip.SetData failed; AudioClip %s contains no data";
inline constexpr const char* kAudioClipSetDataBadOffset = "AudioClip.SetData failed; invalid offsetSamples";
inline constexpr const char* kAudioClipSetDataBadData = "AudioClip.SetData failed; invalid data";
