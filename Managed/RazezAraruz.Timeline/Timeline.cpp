// The class records of the timeline package's generic definitions and of the interface of their
// entries.

#include "Managed/RazezAraruz.Timeline/IntervalTree.h"

#include "ScriptingRuntime/MemberTableDefinitions.h"

namespace RazezAraruz::Timeline
{
// The member list is included twice, with a different macro set before each: here it expands to
// definitions, and in the registration body below to entries of the class record.
#define SCRIPTING_MEMBERS_DEFINE IInterval
#include "Managed/RazezAraruz.Timeline/IInterval.members.inc"
} // namespace RazezAraruz::Timeline

SCRIPTING_INTERFACE(RazezAraruz::Timeline::IInterval, RazezAraruz::Timeline::kTimelineNamespace, "IInterval",
                    RazezAraruz::Timeline::kTimelineFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/IInterval.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::Timeline::IntervalTreeDefinition, RazezAraruz::Timeline::kTimelineNamespace,
                "IntervalTree`1", RazezAraruz::Timeline::kTimelineFileName)
{
    // Marks the record as an open generic definition; the "`1" at the end of its name is the .NET
    // notation for one type parameter.
    builder.GenericDefinition();
}

SCRIPTING_CLASS(RazezAraruz::Timeline::IntervalTreeNodeDefinition, RazezAraruz::Timeline::kTimelineNamespace,
                "IntervalTreeNode`1", RazezAraruz::Timeline::kTimelineFileName)
{
    builder.GenericDefinition();
}
