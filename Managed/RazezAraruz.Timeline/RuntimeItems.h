#pragma once
// The runtime items a compiled sequence registers in its interval index, one per clip playable (and
// one per open clip). Each frame the sequence player queries the index at the current tick, disables
// the items that dropped out since the previous frame and lets each covering item set its playable's
// time, duration and mixer weight.
//
// - MixedClipItem: a clip blended into its track's mixer; covers the clip's extrapolated span.
// - PrerollClipItem: an audio clip, which starts its sound by seeking it ahead of the clip start
//   (the start delay) and keeps covering a tail after the end; it seeks once per playback and again
//   after a seek, a loop or an explicit evaluation.
// - OpenClipItem: an open clip playing the track's time over the whole time range.
//
// RuntimeItem is abstract: its kinds fill RuntimeItemVirtuals (and the clip kinds
// RuntimeClipItemVirtuals) in their class blocks. An item's interval raises ArgumentOutOfRangeException
// when its times do not fit the tick range. IntervalIndex is the interval tree over these items.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/Playables/PlayableHandles.h"
#include "Managed/RazezAraruz.Timeline/IntervalTree.h"
#include "Managed/RazezAraruz.Timeline/SequenceClip.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz::Timeline
{
struct RuntimeItem : scripting::Object
{
    SCRIPTING_OBJECT(RuntimeItem, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/RuntimeItem.members.inc"

    std::int64_t get_intervalStart();
    std::int64_t get_intervalEnd();
    std::int32_t get_intervalBit()
    {
        return m_IntervalBit;
    }
    void set_intervalBit(std::int32_t bit)
    {
        m_IntervalBit = bit;
    }
    void set_enable(bool value);
    void EvaluateAt(double localTime, Playables::FrameData frameData);
};
struct RuntimeItemVirtuals
{
    std::int64_t (*IntervalStart)(RuntimeItem* self);
    std::int64_t (*IntervalEnd)(RuntimeItem* self);
    void (*SetEnable)(RuntimeItem* self, bool value);
    void (*EvaluateAt)(RuntimeItem* self, double localTime, Playables::FrameData frameData);
};

using IntervalIndex = IntervalTree<RuntimeItem>;

// A clip's item: its interval is [NearestTick(start), NearestTick(start + duration)).
struct RuntimeClipItem : RuntimeItem
{
    SCRIPTING_OBJECT(RuntimeClipItem, RuntimeItem)

    // The bounds last read, in seconds, and their ticks (not managed fields): the interval index
    // reads both bounds of many items each query, and the same seconds give the same ticks, so the
    // conversion runs again only for a bound that moved.
    double m_StartSeconds;
    double m_EndSeconds;
    std::int64_t m_StartTick;
    std::int64_t m_EndTick;

    double get_start();
    double get_duration();
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/RuntimeClipItem.members.inc"
};
struct RuntimeClipItemVirtuals
{
    double (*Start)(RuntimeClipItem* self);
    double (*Duration)(RuntimeClipItem* self);
};

struct MixedClipItem : RuntimeClipItem
{
    SCRIPTING_OBJECT(MixedClipItem, RuntimeClipItem)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/MixedClipItem.members.inc"

    // Pauses the playable.
    static MixedClipItem* New(SequenceClip* clip, Playables::Playable playable, Playables::Playable mixer);
};

struct PrerollClipItem : RuntimeClipItem
{
    SCRIPTING_OBJECT(PrerollClipItem, RuntimeClipItem)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/PrerollClipItem.members.inc"

    // Pauses the playable.
    static PrerollClipItem* New(SequenceClip* clip, Playables::Playable playable, Playables::Playable mixer,
                                double startDelay, double finishTail);
};

struct OpenClipItem : RuntimeItem
{
    SCRIPTING_OBJECT(OpenClipItem, RuntimeItem)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/OpenClipItem.members.inc"

    static OpenClipItem* New(Playables::Playable playable);
};
} // namespace RazezAraruz::Timeline
