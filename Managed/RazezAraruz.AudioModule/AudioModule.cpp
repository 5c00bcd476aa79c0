// The audio module's class records (see AudioModule.h).

#include "Managed/RazezAraruz.AudioModule/AudioModule.h"

#include "ScriptingRuntime/Registration.h"

SCRIPTING_IMAGE(RazezAraruz::kAudioModuleFileName)

SCRIPTING_CLASS(RazezAraruz::AudioClip, "RazezAraruz", "AudioClip", RazezAraruz::kAudioModuleFileName) {}
