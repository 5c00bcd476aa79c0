#pragma once
// The managed audio module, "RazezAraruz.AudioModule.dll": for now the class record of AudioClip
// (name, namespace, base), so game fields of that type resolve; its members come with the audio
// subsystem.
//
// Linking: like the core module, an OBJECT library whose classes register from static initialisers
// (link the area's closure, `ManagedAudioModule`).

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
inline constexpr const char* kAudioModuleFileName = "RazezAraruz.AudioModule.dll";

struct AudioClip : Object
{
    SCRIPTING_OBJECT(AudioClip, Object)
};
} // namespace RazezAraruz
