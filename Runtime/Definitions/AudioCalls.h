/*
 * Names the managed audio source, listener and settings methods that native code implements. Two
 * shapes of key are mixed: ordinary instance methods leave the object out of the parameter list,
 * while those with the prefix INTERNAL_CALL_ list it first. The source and the listener share five
 * constant names, kept apart by their namespaces.
 */
#pragma once

// The signature texts of the internal calls AudioSourceIcalls.cpp (Modules/Audio) answers, one per
// engine-backed managed member: the member's slot takes the whole text
// (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::AudioSource
{
inline constexpr char get_volume[] = "RazezAraruz.AudioSource::get_volume()";
inline constexpr char set_volume[] = "RazezAraruz.AudioSource::set_volume(System.Single)";
inline constexpr char get_clip[] = "RazezAraruz.AudioSource::get_clip()";
inline constexpr char set_clip[] = "RazezAraruz.AudioSource::set_clip(RazezAraruz.AudioClip)";
inline constexpr char Play[] = "RazezAraruz.AudioSource::Play(System.UInt64)";
inline constexpr char Stop[] = "RazezAraruz.AudioSource::Stop()";
inline constexpr char get_isPlaying[] = "RazezAraruz.AudioSource::get_isPlaying()";
inline constexpr char get_loop[] = "RazezAraruz.AudioSource::get_loop()";
inline constexpr char set_loop[] = "RazezAraruz.AudioSource::set_loop(System.Boolean)";
inline constexpr char get_spatializeInternal[] = "RazezAraruz.AudioSource::get_spatializeInternal()";
inline constexpr char GetNumExtensionProperties[] = "RazezAraruz.AudioSource::GetNumExtensionProperties()";
// The constant drops the INTERNAL_CALL_ prefix that the text carries. The PropertyName is passed
// by reference, after the source and an index.
inline constexpr char ReadExtensionName[] = "RazezAraruz.AudioSource::INTERNAL_CALL_ReadExtensionName("
                                            "RazezAraruz.AudioSource,System.Int32,RazezAraruz.PropertyName&)";
inline constexpr char ReadExtensionPropertyName[] =
    "RazezAraruz.AudioSource::INTERNAL_CALL_ReadExtensionPropertyName(RazezAraruz.AudioSource,System.Int32,"
    "RazezAraruz.PropertyName&)";
// Neither the prefix nor the source appears here, although the two calls above have both; copying
// their pattern would break the key.
inline constexpr char ReadExtensionPropertyValue[] =
    "RazezAraruz.AudioSource::ReadExtensionPropertyValue(System.Int32)";
// Takes a PropertyName by reference and no index, unlike the reading calls.
inline constexpr char ClearExtensionProperties[] =
    "RazezAraruz.AudioSource::INTERNAL_CALL_ClearExtensionProperties("
    "RazezAraruz.AudioSource,RazezAraruz.PropertyName&)";
} // namespace icall::AudioSource

namespace icall::AudioListener
{
inline constexpr char GetNumExtensionProperties[] = "RazezAraruz.AudioListener::GetNumExtensionProperties()";
// The listener's type occurs twice, as the owner and as the first parameter; both differ from the
// source's key.
inline constexpr char ReadExtensionName[] =
    "RazezAraruz.AudioListener::INTERNAL_CALL_ReadExtensionName("
    "RazezAraruz.AudioListener,System.Int32,RazezAraruz.PropertyName&)";
// Three literals join into one text, and the first break falls inside "System.Int32".
inline constexpr char ReadExtensionPropertyName[] =
    "RazezAraruz.AudioListener::INTERNAL_CALL_ReadExtensionPropertyName(RazezAraruz.AudioListener,System."
    "Int32,"
    "RazezAraruz.PropertyName&)";
inline constexpr char ReadExtensionPropertyValue[] =
    "RazezAraruz.AudioListener::ReadExtensionPropertyValue(System.Int32)";
inline constexpr char ClearExtensionProperties[] =
    "RazezAraruz.AudioListener::INTERNAL_CALL_ClearExtensionProperties(RazezAraruz.AudioListener,"
    "RazezAraruz.PropertyName&)";
} // namespace icall::AudioListener

namespace icall::AudioExtensionManager
{
inline constexpr char GetAudioListener[] = "RazezAraruz.AudioExtensionManager::GetAudioListener()";
} // namespace icall::AudioExtensionManager

namespace icall::AudioSampleProvider
{
// The text includes "Experimental.Audio", which the namespace here leaves out. The provider object
// comes second, after an unsigned integer.
inline constexpr char InternalSetScriptingPtr[] =
    "RazezAraruz.Experimental.Audio.AudioSampleProvider::InternalSetScriptingPtr(System.UInt32,"
    "RazezAraruz.Experimental.Audio.AudioSampleProvider)";
} // namespace icall::AudioSampleProvider

namespace icall::AudioSettings
{
// This and the next key have empty parameter lists, but the parentheses still belong to the whole
// text.
inline constexpr char GetSpatializerPluginName[] = "RazezAraruz.AudioSettings::GetSpatializerPluginName()";
inline constexpr char GetAmbisonicDecoderPluginName[] =
    "RazezAraruz.AudioSettings::GetAmbisonicDecoderPluginName()";
} // namespace icall::AudioSettings
