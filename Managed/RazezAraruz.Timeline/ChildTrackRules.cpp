/*
 * Decides from the child's class, the parent's attribute and the parent's depth whether a new
 * track may be placed under a given parent, without changing either.
 */
#include "Managed/RazezAraruz.Timeline/ChildTrackRules.h"

#include "Managed/RazezAraruz.Timeline/SequenceTrack.h"
#include "Managed/RazezAraruz.Timeline/TrackDeclarations.h"
#include "ScriptingRuntime/ClassEngineData.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz::Timeline
{
// The tests run from cheap to costly: the child must be a track kind, then a null parent accepts
// it, then the parent's attribute decides. A parent kind without the attribute takes no children.
bool ChildTrackRules::IsValidParent(SequenceTrack* parent, scripting::SystemType* childType)
{
    scripting::ClassRecord* child = scripting::SystemTypeGetClassUnchecked(childType);
    if (child == nullptr || !scripting::ClassHasParent(child, SequenceTrack::ManagedClass()))
        return false;
    if (parent == nullptr)
        return true;
    scripting::Array* found = scripting::ClassGetCustomAttributes(
        scripting::ObjectGetClass(parent), ChildTracksAttribute::ManagedClass(), false);
    if (scripting::ArrayLength(found) == 0)
        return false;
    auto* rule = static_cast<ChildTracksAttribute*>(scripting::ArrayData<scripting::Object*>(found)[0]);
    // A rule without a child kind also skips the level limit below.
    if (rule->m_ChildType == nullptr)
        return true;
    // The classes must be identical; a kind derived from the named one is refused.
    if (scripting::SystemTypeGetClassUnchecked(rule->m_ChildType) != child)
        return false;
    // The sub-track depth; a stored chain that loops counts as past every bound.
    std::int32_t depth = 0;
    for (SequenceTrack* p = parent; p != nullptr && p->get_isSubTrack(); ++depth)
    {
        if (depth >= SequenceTrack::kMaxHierarchyDepth)
            return false;
        // The cast is unchecked and relies on get_isSubTrack having reported a parent that is a
        // track.
        p = static_cast<SequenceTrack*>(p->m_Parent);
    }
    // With one level allowed, a top track has depth 0 and passes, while its sub-track has depth 1
    // and is refused.
    return depth < rule->m_Levels;
}
#define SCRIPTING_MEMBERS_DEFINE ChildTrackRules
#include "Managed/RazezAraruz.Timeline/ChildTrackRules.members.inc"
} // namespace RazezAraruz::Timeline

SCRIPTING_CLASS(RazezAraruz::Timeline::ChildTrackRules, RazezAraruz::Timeline::kTimelineNamespace,
                "ChildTrackRules", RazezAraruz::Timeline::kTimelineFileName)
{
    // Abstract and sealed together make a static class in .NET terms: it has no instances.
    builder.Flags(scripting::kTypeNotPublic | scripting::kTypeAbstract | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/ChildTrackRules.members.inc"
}
