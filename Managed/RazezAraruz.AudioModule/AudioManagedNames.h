#pragma once
// The managed names of the types the AudioModule's member tables name in their rows
// (ScriptingRuntime/ManagedTypeName.h) beyond the core module's. One line per type, so a row never
// spells a signature text; a type a row uses without a name is a compile error at that row. Each name
// is guarded, so another module's names may repeat an engine class's in the same unit. Forward
// declarations only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "ScriptingRuntime/ManagedTypeName.h"

namespace RazezAraruz
{
struct AudioClip;
struct AudioListener;
struct AudioSource;
} // namespace RazezAraruz

namespace RazezAraruz::Experimental::Audio
{
struct AudioSampleProvider;
} // namespace RazezAraruz::Experimental::Audio

namespace RazezAraruz::Playables
{
struct PlayableGraph;
struct PlayableHandle;
struct PlayableOutputHandle;
} // namespace RazezAraruz::Playables

#if !defined(SCRIPTING_NAMED_RazezAraruz__AudioClip)
#define SCRIPTING_NAMED_RazezAraruz__AudioClip
SCRIPTING_MANAGED_NAME(RazezAraruz::AudioClip, "RazezAraruz.AudioClip")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__AudioListener)
#define SCRIPTING_NAMED_RazezAraruz__AudioListener
SCRIPTING_MANAGED_NAME(RazezAraruz::AudioListener, "RazezAraruz.AudioListener")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__AudioSource)
#define SCRIPTING_NAMED_RazezAraruz__AudioSource
SCRIPTING_MANAGED_NAME(RazezAraruz::AudioSource, "RazezAraruz.AudioSource")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Experimental__Audio__AudioSampleProvider)
#define SCRIPTING_NAMED_RazezAraruz__Experimental__Audio__AudioSampleProvider
SCRIPTING_MANAGED_NAME(RazezAraruz::Experimental::Audio::AudioSampleProvider,
                       "RazezAraruz.Experimental.Audio.AudioSampleProvider")
#endif
