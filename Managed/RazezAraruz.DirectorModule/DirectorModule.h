#pragma once
// The managed director module, "RazezAraruz.DirectorModule.dll": RazezAraruz.Playables.PlayableDirector,
// the script face of the PlayableDirector component. Every member is one internal call with the
// director itself as the first argument (a destroyed director raises NullReferenceException through
// the bindings); the class adds the played, paused and stopped events, raised by the engine through
// SendOnPlayableDirectorPlay, ...Pause and ...Stop, each reading its delegate once so that a listener
// that unsubscribes during the call does not change the call in progress.
//
// Linking: like the core module, an OBJECT library whose classes register from static initialisers.
//
// Threads: main thread only; event add and remove are lock-free.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSerialization.h"
#include "Managed/RazezAraruz.CoreModule/Playables/PlayableHandles.h"
#include "Managed/RazezAraruz.CoreModule/Playables/ScriptPlayables.h"
#include "ScriptingRuntime/GenericAction.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
inline constexpr const char* kDirectorModuleFileName = "RazezAraruz.DirectorModule.dll";
}

namespace RazezAraruz::Playables
{
enum class DirectorWrapMode : std::int32_t
{
    Hold = 0,
    Loop = 1,
    None = 2,
};

struct PlayableDirector;
using DirectorAction = scripting::ActionOf<PlayableDirector*>;

struct PlayableDirector : Behaviour
{
    SCRIPTING_OBJECT(PlayableDirector, Behaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.DirectorModule/PlayableDirector.members.inc"
};
} // namespace RazezAraruz::Playables

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Playables::DirectorWrapMode)
