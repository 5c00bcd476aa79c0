#pragma once
// Which parent may take a new child track: the parent kind's ChildTracksAttribute names the child
// kind (or any kind) and how many levels of sub-tracks of its own kind it allows. A null parent (the
// asset's root) takes any track kind.
//
// Threads: main thread only.

#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz::Timeline
{
struct SequenceTrack;

struct ChildTrackRules : scripting::Object
{
    SCRIPTING_OBJECT(ChildTrackRules, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/ChildTrackRules.members.inc"
};
} // namespace RazezAraruz::Timeline
