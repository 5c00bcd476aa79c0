/*
 * Turns the times of clips into tick intervals for the index and, while an item is hit, drives its
 * playable and that playable's input on the track mixer. Calls on the base types go through
 * function tables to the Body methods of the concrete kind. The clip kinds share the interval
 * bodies, which ask each kind for its start and duration in seconds. Whether an item is enabled is
 * not stored here but read from the play state of its playable handle; the preroll kind also
 * remembers whether it has already sought.
 */
#include "Managed/RazezAraruz.Timeline/RuntimeItems.h"

#include <algorithm>
#include <limits>

#include "Managed/RazezAraruz.AudioModule/AudioPlayables.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::Timeline
{
using Playables::FrameData;
using Playables::Playable;
using Playables::PlayState;

namespace
{
template <class T>
T* NewItem()
{
    // A failed allocation becomes a managed exception here, so callers use the result without a
    // null check.
    auto* item = static_cast<T*>(scripting::ObjectNew(T::ManagedClass()));
    if (item == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    return item;
}

// A clip item over its clip, playable and track mixer; the playable starts paused.
template <class T>
T* NewClipItem(SequenceClip* clip, Playable playable, Playable mixer)
{
    T* item = NewItem<T>();
    // No bound read yet: the first read converts.
    item->m_StartSeconds = std::numeric_limits<double>::quiet_NaN();
    item->m_EndSeconds = std::numeric_limits<double>::quiet_NaN();
    item->m_Clip = clip;
    item->m_Playable = playable;
    item->m_ParentMixer = mixer;
    // EnablePlayable compares against the current play state, so this pause makes the first enable
    // a real change.
    playable.GetHandle().Pause();
    return item;
}

// Plays the playable unless it already plays; pauses it unless already paused and then silences its
// input of the mixer.
void EnablePlayable(Playable playable, Playable mixer, bool value)
{
    Playables::PlayableHandle handle = playable.GetHandle();
    if (value)
    {
        if (handle.GetPlayState() != PlayState::Playing)
            handle.Play();
        return;
    }
    // Only the change from playing to paused clears the weight. An item that is already paused
    // leaves its mixer input untouched, which makes repeated disabling harmless.
    if (handle.GetPlayState() == PlayState::Paused)
        return;
    handle.Pause();
    // With no valid mixer, only the play state changes.
    if (mixer.GetHandle().IsValid())
        mixer.GetHandle().SetInputWeight(handle, 0.0f);
}

void SetMixerWeight(Playable mixer, Playable playable, float weight)
{
    if (mixer.GetHandle().IsValid())
        mixer.GetHandle().SetInputWeight(playable.GetHandle(), weight);
}
} // namespace

// ---- RuntimeItem ----

std::int64_t RuntimeItem::get_intervalStart()
{
    // The table belongs to the object's own class, so the interval tree, which knows only
    // RuntimeItem, still reaches the bounds of the concrete kind.
    return scripting::VirtualsOf<RuntimeItemVirtuals>(this).IntervalStart(this);
}
std::int64_t RuntimeItem::get_intervalEnd()
{
    return scripting::VirtualsOf<RuntimeItemVirtuals>(this).IntervalEnd(this);
}
void RuntimeItem::set_enable(bool value)
{
    scripting::VirtualsOf<RuntimeItemVirtuals>(this).SetEnable(this, value);
}
void RuntimeItem::EvaluateAt(double localTime, FrameData frameData)
{
    scripting::VirtualsOf<RuntimeItemVirtuals>(this).EvaluateAt(this, localTime, frameData);
}

// ---- RuntimeClipItem ----

double RuntimeClipItem::get_start()
{
    // Start and duration sit in a second table that only clip items have; OpenClipItem answers
    // with its interval directly.
    return scripting::VirtualsOf<RuntimeClipItemVirtuals>(this).Start(this);
}
double RuntimeClipItem::get_duration()
{
    return scripting::VirtualsOf<RuntimeClipItemVirtuals>(this).Duration(this);
}
std::int64_t RuntimeClipItem::IntervalStartBody()
{
    const double start = get_start();
    // NaN equals nothing, so a fresh item always converts. Later reads convert only after the
    // start has moved: a clip staying at 2.5 seconds is converted once.
    if (!(start == m_StartSeconds))
    {
        m_StartTick = TickTime::NearestTick(start); // raises before anything is kept
        m_StartSeconds = start;
    }
    return m_StartTick;
}
std::int64_t RuntimeClipItem::IntervalEndBody()
{
    // The sum is made in seconds and rounded once. Adding separately rounded ticks could differ:
    // 0.4 and 0.4 of a tick each round to 0, but their sum of 0.8 rounds to 1.
    const double end = get_start() + get_duration();
    if (!(end == m_EndSeconds))
    {
        m_EndTick = TickTime::NearestTick(end);
        m_EndSeconds = end;
    }
    return m_EndTick;
}

// ---- MixedClipItem ----

MixedClipItem* MixedClipItem::New(SequenceClip* clip, Playable playable, Playable mixer)
{
    return NewClipItem<MixedClipItem>(clip, playable, mixer);
}

double MixedClipItem::StartBody()
{
    // The extrapolated span keeps the item hit before and after the clip proper, which is what
    // makes the two extrapolation branches in EvaluateAtBody reachable.
    return m_Clip->get_extrapolatedStart();
}
double MixedClipItem::DurationBody()
{
    return m_Clip->get_extrapolatedDuration();
}
void MixedClipItem::SetEnableBody(bool value)
{
    EnablePlayable(m_Playable, m_ParentMixer, value);
}

void MixedClipItem::EvaluateAtBody(double localTime, FrameData)
{
    // Lives until the method returns, so every read of the clip below falls inside the scope.
    const SequenceClip::FeatureScope features(m_Clip);
    // Evaluation enables the item itself; enabling never sets a weight, so the weight has to
    // follow below.
    SetEnableBody(true);
    float weight = 1.0f;
    // In the extrapolated stretches the weight is sampled at the nearer clip edge and so stays
    // constant. Inside the clip both blends multiply: a mix in of 0.5 and a mix out of 0.8 give
    // 0.4.
    if (m_Clip->IsPreExtrapolatedTime(localTime))
        weight = m_Clip->EvaluateMixIn(static_cast<float>(m_Clip->get_start()));
    else if (m_Clip->IsPostExtrapolatedTime(localTime))
        weight = m_Clip->EvaluateMixOut(static_cast<float>(m_Clip->get_end()));
    else
        weight = m_Clip->EvaluateMixIn(localTime) * m_Clip->EvaluateMixOut(localTime);
    SetMixerWeight(m_ParentMixer, m_Playable, weight);

    // A negative clip time is not written: the playable keeps the time it had, though its weight
    // and duration are still updated.
    const double clipTime = m_Clip->ToLocalTime(localTime);
    if (clipTime >= 0.0)
        m_Playable.GetHandle().SetTime(clipTime);
    m_Playable.GetHandle().SetDuration(m_Clip->get_extrapolatedDuration());
}

// ---- PrerollClipItem ----

PrerollClipItem* PrerollClipItem::New(SequenceClip* clip, Playable playable, Playable mixer,
                                      double startDelay, double finishTail)
{
    auto* item = NewClipItem<PrerollClipItem>(clip, playable, mixer);
    item->m_StartDelay = startDelay;
    item->m_FinishTail = finishTail;
    // Makes the first evaluation within the clip or its preroll seek.
    item->m_Started = false;
    return item;
}

double PrerollClipItem::StartBody()
{
    // Clamped to the start of the sequence: a clip at 5 with a delay of 1 starts covering at 4,
    // one at 0.3 starts at 0 instead of -0.7.
    return std::max(0.0, m_Clip->get_start() - m_StartDelay);
}
double PrerollClipItem::DurationBody()
{
    // Subtracting the clamped start keeps the end at clip end plus tail. Start 5, duration 2, tail
    // 0.5 and delay 1 give 7.5 - 4 = 3.5, so the item ends at 7.5.
    return m_Clip->get_start() + m_Clip->get_duration() + m_FinishTail - StartBody();
}
void PrerollClipItem::SetEnableBody(bool value)
{
    EnablePlayable(m_Playable, m_ParentMixer, value);
    // Disabling forgets the seek, so the next playback seeks again; enabling alone never marks the
    // item as started.
    m_Started = m_Started && value;
}

void PrerollClipItem::EvaluateAtBody(double localTime, FrameData frameData)
{
    const SequenceClip::FeatureScope features(m_Clip);
    // Held time pauses the playable and clears m_Started, so evaluation after the hold seeks to
    // the right place.
    if (frameData.get_timeHeld())
    {
        SetEnableBody(false);
        return;
    }
    const bool forceSeek = frameData.get_seekOccurred() || frameData.get_timeLooped() ||
                           frameData.get_evaluationType() == FrameData::EvaluationType::Evaluate;
    // The left side of the tail is the clip end. Past it the item is still covered but nothing is
    // changed, neither weight nor position, and no new seek is made.
    if (localTime > StartBody() + DurationBody() - m_FinishTail)
        return;
    // Set before the early return below, so blends keep following the time after the one seek.
    SetMixerWeight(m_ParentMixer, m_Playable,
                   m_Clip->EvaluateMixIn(localTime) * m_Clip->EvaluateMixOut(localTime));
    if (m_Started && !forceSeek)
        return;

    // Before the clip start the seek goes to the clip's beginning with the remaining wait as
    // delay: start 5 at time 4.2 gives a delay of 0.8. At time 6 it goes to the position for 6
    // with no delay.
    const double clipStart = m_Clip->get_start();
    const double localStart = m_Clip->ToLocalTime(std::max(localTime, clipStart));
    const double delay = std::max(clipStart - localTime, 0.0);
    Playables::PlayableHandle handle = m_Playable.GetHandle();
    if (handle.IsOfClass(scripting::ManagedClassOf<Audio::AudioClipPlayable>::Get()))
    {
        // Delay and duration are in sequence seconds and are scaled to clip seconds: at a time
        // scale of 2, a delay of 0.8 becomes 1.6. The start position has already been through
        // ToLocalTime and is not scaled again.
        const double timeScale = m_Clip->get_timeScale();
        Audio::AudioClipPlayable::FromHandle(handle).Seek(localStart, delay * timeScale,
                                                          m_Clip->get_duration() * timeScale);
    }
    // Also set for a playable of another class, which gets no seek.
    m_Started = true;
}

// ---- OpenClipItem ----

OpenClipItem* OpenClipItem::New(Playable playable)
{
    auto* item = NewItem<OpenClipItem>();
    item->m_Playable = playable;
    return item;
}

std::int64_t OpenClipItem::IntervalStartBody()
{
    return 0;
}

std::int64_t OpenClipItem::IntervalEndBody()
{
    // The interval excludes its end, so a query at this very tick finds nothing.
    return TickTime::NearestTick(SequenceClip::kMaxTimeValue);
}
void OpenClipItem::SetEnableBody(bool value)
{
    // There is no mixer to silence, and the call is passed on without checking the current play
    // state.
    if (value)
        m_Playable.GetHandle().Play();
    else
        m_Playable.GetHandle().Pause();
}
void OpenClipItem::EvaluateAtBody(double localTime, FrameData)
{
    // The time goes through unmapped, since no clip offsets or scales it.
    m_Playable.GetHandle().SetTime(localTime);
}
#define SCRIPTING_MEMBERS_DEFINE RuntimeItem
#include "Managed/RazezAraruz.Timeline/RuntimeItem.members.inc"
#define SCRIPTING_MEMBERS_DEFINE RuntimeClipItem
#include "Managed/RazezAraruz.Timeline/RuntimeClipItem.members.inc"
#define SCRIPTING_MEMBERS_DEFINE MixedClipItem
#include "Managed/RazezAraruz.Timeline/MixedClipItem.members.inc"
#define SCRIPTING_MEMBERS_DEFINE PrerollClipItem
#include "Managed/RazezAraruz.Timeline/PrerollClipItem.members.inc"
#define SCRIPTING_MEMBERS_DEFINE OpenClipItem
#include "Managed/RazezAraruz.Timeline/OpenClipItem.members.inc"
} // namespace RazezAraruz::Timeline

using RazezAraruz::Timeline::kTimelineFileName;
using RazezAraruz::Timeline::kTimelineNamespace;
using RazezAraruz::Timeline::MixedClipItem;
using RazezAraruz::Timeline::OpenClipItem;
using RazezAraruz::Timeline::PrerollClipItem;
using RazezAraruz::Timeline::RuntimeItem;

SCRIPTING_CLASS(RazezAraruz::Timeline::RuntimeItem, kTimelineNamespace, "RuntimeItem", kTimelineFileName)
{
    using RazezAraruz::Timeline::RuntimeItem;
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
    // Declared once on the base; the kinds below derive from it.
    builder.Implements<RazezAraruz::Timeline::IInterval>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/RuntimeItem.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::Timeline::RuntimeClipItem, kTimelineNamespace, "RuntimeClipItem",
                kTimelineFileName)
{
    using RazezAraruz::Timeline::RuntimeItemVirtuals;
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/RuntimeClipItem.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::Timeline::MixedClipItem, kTimelineNamespace, "MixedClipItem", kTimelineFileName)
{
    using RazezAraruz::Timeline::RuntimeClipItemVirtuals;
    using RazezAraruz::Timeline::RuntimeItemVirtuals;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/MixedClipItem.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::Timeline::PrerollClipItem, kTimelineNamespace, "PrerollClipItem",
                kTimelineFileName)
{
    using RazezAraruz::Timeline::RuntimeClipItemVirtuals;
    using RazezAraruz::Timeline::RuntimeItemVirtuals;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/PrerollClipItem.members.inc"
}

// Derives from RuntimeItem directly, so it has only the one table to fill, where the clip kinds
// have two.
SCRIPTING_CLASS(RazezAraruz::Timeline::OpenClipItem, kTimelineNamespace, "OpenClipItem", kTimelineFileName)
{
    using RazezAraruz::Timeline::RuntimeItemVirtuals;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/OpenClipItem.members.inc"
}
