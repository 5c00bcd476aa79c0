#pragma once
// The two track kinds without logic of their own. A script track accepts a clip of any playable asset
// that is a scriptable object and labels new clips with the asset's class name; a group track only
// holds child tracks of any kind, at any depth, is never compiled and has no outputs (its children
// connect to the root playable in its place).
//
// Threads: main thread only.

#include "Managed/RazezAraruz.Timeline/SequenceTrack.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz::Timeline
{
struct ScriptSequenceTrack : SequenceTrack
{
    SCRIPTING_OBJECT(ScriptSequenceTrack, SequenceTrack)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/ScriptSequenceTrack.members.inc"
};

struct GroupSequenceTrack : SequenceTrack
{
    SCRIPTING_OBJECT(GroupSequenceTrack, SequenceTrack)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/GroupSequenceTrack.members.inc"
};
} // namespace RazezAraruz::Timeline
