#pragma once
// The weight rule animation outputs apply after a sequence frame. An animation track's output reads
// its track's layer mixer (behind the root-motion converter); every animation mixer and layer mixer
// below it is renormalised, children before parents: a mixer whose input weights add up to less
// than one (but more than the float epsilon) is rescaled so they add up to one, and the sum it had,
// clamped to [0, 1], becomes its weight in its parent (multiplied into that weight when the mixer is
// a layer mixer). The output's weight is the layer mixer's normalised sum. Sums of one or more are
// left as they are; an invalid mixer reports 0 and is not touched.
//
// The mixers are found once, at construction. Playables that are not animation mixers are passed
// through. The walk stops 256 nodes deep (logged once), so a graph whose inputs lead back to a node
// never recurses without end.
//
// Threads: main thread only (the playable graph's prepare-frame traversal).

#include <cstdint>

#include "Managed/RazezAraruz.AnimationModule/AnimationPlayables.h"
#include "Managed/RazezAraruz.CoreModule/Playables/PlayableHandles.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz::Timeline
{
struct MixerWeightEntry
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/MixerWeightEntry.members.inc"
};

// The sequence's evaluate callbacks, called once all items of a frame are evaluated.
struct ISequenceEvaluateCallback : scripting::Object
{
    SCRIPTING_OBJECT(ISequenceEvaluateCallback, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/ISequenceEvaluateCallback.members.inc"
};

struct AnimationWeightNormalizer : scripting::Object
{
    SCRIPTING_OBJECT(AnimationWeightNormalizer, scripting::Object)

    static constexpr std::int32_t kMaxDepth = 256;

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/AnimationWeightNormalizer.members.inc"

    static AnimationWeightNormalizer* New(Animations::AnimationPlayableOutput output);

private:
    void Find(Playables::Playable parent, std::int32_t port, Playables::Playable node, std::int32_t depth);
};
} // namespace RazezAraruz::Timeline

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Timeline::MixerWeightEntry)

// Entries compare by their fields (the handles carry padding, so a byte-wise comparison would not do).
template <>
struct scripting::collections::EqualityComparer<RazezAraruz::Timeline::MixerWeightEntry>
{
    using Entry = RazezAraruz::Timeline::MixerWeightEntry;
    static bool Equals(const Entry& a, const Entry& b)
    {
        return a.m_Mixer.GetHandle().m_Pointer == b.m_Mixer.GetHandle().m_Pointer &&
               a.m_Mixer.GetHandle().m_Version == b.m_Mixer.GetHandle().m_Version &&
               a.m_ParentMixer.GetHandle().m_Pointer == b.m_ParentMixer.GetHandle().m_Pointer &&
               a.m_ParentMixer.GetHandle().m_Version == b.m_ParentMixer.GetHandle().m_Version &&
               a.m_Port == b.m_Port && a.m_Modulate == b.m_Modulate;
    }
    static std::int32_t Hash(const Entry& value)
    {
        return static_cast<std::int32_t>(
                   reinterpret_cast<std::uintptr_t>(value.m_Mixer.GetHandle().m_Pointer)) ^
               value.m_Port;
    }
};
