#pragma once

// The signature texts of the internal calls AudioClipIcalls.cpp (Modules/Audio) answers, one per
// engine-backed member of RazezAraruz.AudioClip (the member's slot takes the whole text, the
// binding's entry the part before the parameter list), and the clip's size limit both sides and the
// save format check against. Constants only.

#include <cstdint>

// The most sample values (frames × channels) one clip holds in memory: 256 MiB of floats.
inline constexpr std::int64_t kMaxAudioClipSampleValues = std::int64_t(1) << 26;

namespace icall::AudioClip
{
inline constexpr char get_samples[] = "RazezAraruz.AudioClip::get_samples()";
inline constexpr char get_channels[] = "RazezAraruz.AudioClip::get_channels()";
inline constexpr char get_frequency[] = "RazezAraruz.AudioClip::get_frequency()";
inline constexpr char GetData[] = "RazezAraruz.AudioClip::GetData(System.Single[],System.Int32)";
inline constexpr char SetData[] = "RazezAraruz.AudioClip::SetData(System.Single[],System.Int32)";
inline constexpr char get_length[] = "RazezAraruz.AudioClip::get_length()";
inline constexpr char get_ambisonic[] = "RazezAraruz.AudioClip::get_ambisonic()";
inline constexpr char Construct_Internal[] = "RazezAraruz.AudioClip::Construct_Internal()";
inline constexpr char Init_Internal[] = "RazezAraruz.AudioClip::Init_Internal(System.String,System.Int32,"
                                        "System.Int32,System.Int32,System.Boolean)";
} // namespace icall::AudioClip

// The messages of the sample copies.
inline constexpr const char* kAudioClipGetDataNoDataError =
    "AudioClip.GetData failed; AudioClip %s contains no data";
inline constexpr const char* kAudioClipSetDataNoDataError =
    "AudioClip.SetData failed; AudioClip %s contains no data";
inline constexpr const char* kAudioClipSetDataBadOffset = "AudioClip.SetData failed; invalid offsetSamples";
inline constexpr const char* kAudioClipSetDataBadData = "AudioClip.SetData failed; invalid data";
