#pragma once

// The signature texts of the internal calls AudioMixerIcalls.cpp (Modules/Audio) answers, one per
// engine-backed managed member: the member's slot takes the whole text
// (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::AudioMixer
{
inline constexpr char SetFloat[] = "RazezAraruz.Audio.AudioMixer::SetFloat(System.String,System.Single)";
inline constexpr char GetFloat[] = "RazezAraruz.Audio.AudioMixer::GetFloat(System.String,System.Single&)";
} // namespace icall::AudioMixer
