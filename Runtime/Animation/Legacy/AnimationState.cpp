/*
 * Plays one legacy clip: it moves the state's time, fades its weight, ends it and fires the events
 * passed on the way. AdvanceState turns global time into a step, AdvanceTime moves m_Time
 * (unwrapped, double) and derives m_WrappedTime (the position in the clip), and FadeStep then
 * moves the weight. The event index and cursor state persist between frames, so events are not
 * searched for again. Code that moves the time sets the cursor to NeedsSeek, which also tells a
 * running event walk that a handler has intervened. The state further keeps its curve table, its
 * mixing transforms and its managed wrapper.
 */
#include "Runtime/Animation/Legacy/AnimationState.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Animation/Legacy/AnimationEventDispatch.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// The weight a frozen state is sampled with: enough to be sampled, too little to be seen.
constexpr float kFrozenSampleWeight = 0.0001001f;
// Fades shorter than this reach their target at the next step.
constexpr double kShortestFadeLength = 0.001;
// Multiplied by the weight still to go, so a step longer than 1/100000 second passes the target
// and FadeStep snaps to it.
constexpr float kInstantFadeSpeed = 100000.0f;
constexpr float kFadeEpsilon = 0.0001f;

// Default isn't among them: WrapTime lets its time run on past both ends unchanged.
bool ClampsAtEnds(WrapMode mode)
{
    return mode == WrapMode::Once || mode == WrapMode::ClampForever;
}

// Zero is a value of its own, so a handler that halts the state counts as having changed its
// direction.
int SpeedSign(float speed)
{
    return speed > 0.0f ? 1 : (speed < 0.0f ? -1 : 0);
}

// The half-cycle number of a ping-pong: the quotient in single precision, floored (negative values
// step down by just under one before truncating). Held inside the int32 range.
int64_t FloorCycle(double quotient)
{
    // For example 1.7 gives 1, while -0.25 becomes about -1.25 and gives -1. Plain truncation
    // would give 0 and put a time just before the start in the same half cycle as one just after
    // it.
    float value = static_cast<float>(quotient);
    if (!std::isfinite(value))
        return 0;
    if (value < 0.0f)
        value += -0.99999994f;
    constexpr float kLimit = 2147483520.0f; // the largest float below 2^31
    if (value > kLimit)
        value = kLimit;
    if (value < -kLimit)
        value = -kLimit;
    return static_cast<int64_t>(value);
}

// Works in double so that a state that has looped for hours keeps its precision; the result alone
// is narrowed. With start 1 and length 2, time 6 gives 2 and time 0.5 gives 2.5. The length must
// be above zero, which the caller checks.
double LoopWrap(double t, float start, float length)
{
    const double r = t - start;
    return start + (r - length * std::floor(r / length));
}

// p is the place within a full there-and-back of two lengths, and the distance from its middle
// folds the second half back. With start 0 and length 2, time 1 gives 1, time 2 gives 2 and time 3
// gives 1 again.
double PingPongWrap(double t, float start, float length)
{
    const double r = t - start;
    const double p = r - 2.0 * length * std::floor(r / (2.0 * length));
    return start + length - std::fabs(p - length);
}
} // namespace

// Maps an unwrapped time to a clip time. The range is closed at the start and open at the stop:
// with a range of 0 to 2, time 2 gives 2 when clamping or in ping-pong, but 0 in a loop. Default
// returns the time as it is.
float WrapTime(float t, float start, float stop, WrapMode mode)
{
    if (t >= stop)
    {
        if (ClampsAtEnds(mode))
            return stop;
    }
    else if (t >= start)
        return t;
    else if (ClampsAtEnds(mode))
        return start;

    const float length = stop - start;
    switch (mode)
    {
        case WrapMode::Loop:
        case WrapMode::PingPong:
        {
            // An empty range would divide by zero below. Written as a negation so that a NaN
            // length also ends here.
            if (!(length > 0.0f))
                return start;
            const float r = t - start;
            if (mode == WrapMode::Loop)
                return start + (r - length * std::floor(r / length));
            const float p = r - 2.0f * length * std::floor(r / (2.0f * length));
            return start + length - std::fabs(p - length);
        }
        default:
            return t;
    }
}

AnimationState::AnimationState()
{
    // The clip's list holds links, not states; this back pointer is how ClipChanged gets from one
    // to the other.
    m_ClipLink.state = this;
}

AnimationState::~AnimationState()
{
    // A state left in the clip's list would be written to by the next ClipChanged after it is
    // gone.
    if (m_ClipLink.IsLinked())
        AnimationStateList::Unlink(m_ClipLink);
    FreeCurves();
    // Scripts may still hold the wrapper after the state is destroyed, so its native pointer is
    // set to null. This has to come before the handle is released, since the handle is what leads
    // to the wrapper.
    if (ScriptingObjectPtr wrapper = GetGCHandleTarget(m_ManagedHandle))
    {
        void* cleared = nullptr;
        std::memcpy(reinterpret_cast<unsigned char*>(wrapper) + kScriptingFirstFieldOffset, &cleared,
                    sizeof(cleared));
    }
    ReleaseGCHandle(m_ManagedHandle);
}

// Leaves the state disabled, with weight 0, speed 1 and time 0, whatever it did before. Time 0
// need not lie in the clip's range: with a range of 1 to 3 and a clamping mode, the wrapped time
// starts at 1.
void AnimationState::InitState(const char* name, AnimationClip* clip, double globalTime, WrapMode wrapMode,
                               bool clone)
{
    m_Clip = clip;
    SetFlag(kClone, clone);
    SetFlag(kHasEvents, false);
    if (clip != nullptr)
    {
        m_Range = clip->GetRange();
        clip->GetAnimationStates().PushBack(m_ClipLink);
        m_Name = name != nullptr ? name : "";
        SetFlag(kHasEvents, !clip->GetEvents().empty());
    }
    else
    {
        m_Range = AnimationClipRange{0.0f, 0.0f};
        if (m_ClipLink.IsLinked())
            AnimationStateList::Unlink(m_ClipLink);
    }
    m_BlendMode = 0;
    m_Weight = 0.0f;
    m_FadeOutLength = 0.0f;
    m_WrappedTime = 0.0f;
    m_EventIndex = -1;
    m_Time = 0.0;
    m_LastGlobalTime = globalTime;
    m_Layer = 0;
    m_Speed = 1.0f;
    m_EffectiveSpeed = 1.0f;
    SetFlag(kFading | kEnabled | kStopWhenFaded | kQueuedClone | kEndFadeStarted | kMarkedForDeletion, false);
    // Must follow the range and the speed, because the stop time is worked out from both.
    SetStateWrapMode(wrapMode);
    m_Time = 0.0;
    m_WrappedTime = WrapTime(0.0f, m_Range.start, m_Range.stop, m_WrapMode);
    SetEventCursorState(EventCursorState::NeedsSeek);
    m_DirtyMask = kDirtyBindings | kDirtyOrder;
}

void AnimationState::SetStateEnabled(bool enabled)
{
    // Restarts the clock just on the change from disabled to enabled. A state stopped at 10 s and
    // enabled at 15 s would otherwise play five seconds in its next step. Enabling a running state
    // must not reset it, or the time since its last step would be lost.
    if (enabled && !IsEnabled())
    {
        if (TimeManager* time = GetTimeManagerPtr())
            m_LastGlobalTime = time->GetCurTime();
    }
    SetFlag(kEnabled, enabled);
}

// Sets the weight moving towards the target in weight per second: from 0.25 to 1 over half a
// second is 1.5. The weight itself changes in FadeStep, and with stopWhenFaded the state stops on
// arrival.
void AnimationState::FadeStateTo(float target, float length, bool stopWhenFaded)
{
    const float speed = static_cast<double>(length) > kShortestFadeLength
                            ? (target - m_Weight) / length
                            : (target - m_Weight) * kInstantFadeSpeed;
    // A repeated request for the same target keeps the faster fade. At weight 0.4, falling at 2
    // per second, a new half-second fade would slow it to 0.8; asked again each frame, the fade
    // would keep stretching out.
    const bool keepFaster = HasFlag(kFading) && std::fabs(m_FadeTarget - target) <= kFadeEpsilon &&
                            std::fabs(m_FadeSpeed) > std::fabs(speed);
    if (!keepFaster)
        m_FadeSpeed = speed;
    SetFlag(kFading, true);
    SetFlag(kEndFadeStarted, false);
    SetFlag(kStopWhenFaded, stopWhenFaded);
    m_FadeTarget = target;
    // A weight already at its target gives speed 0, with which FadeStep would not see the target
    // passed, so the fade would not end and a requested stop would not come. The large speed ends
    // it at the next step.
    if (std::fabs(m_FadeSpeed) <= kFadeEpsilon)
        m_FadeSpeed = kInstantFadeSpeed;
}

// Sets the weight at once and drops a running fade. Clearing the end-fade mark too lets
// AdvanceState start that fade afresh if the end has been reached.
void AnimationState::SetStateWeight(float weight, bool stopWhenFaded)
{
    m_Weight = weight;
    SetFlag(kFading | kEndFadeStarted, false);
    SetFlag(kStopWhenFaded, stopWhenFaded);
}

void AnimationState::StopState()
{
    // Tested before the enabled flag is cleared. A queued clone that has played is finished with,
    // but one still waiting for its turn isn't enabled and must not be marked.
    if (IsEnabled() && HasFlag(kQueuedClone))
        SetFlag(kMarkedForDeletion, true);
    SetFlag(kEnabled, false);
    m_Time = 0.0;
    m_WrappedTime = WrapTime(0.0f, m_Range.start, m_Range.stop, m_WrapMode);
    SetFlag(kFading | kStopWhenFaded, false);
    SetEventCursorState(EventCursorState::NeedsSeek);
}

void AnimationState::SetStateTime(double time)
{
    m_Time = time;
    m_WrappedTime = WrapTime(static_cast<float>(time), m_Range.start, m_Range.stop, m_WrapMode);
    // Makes the next walk look up its first event from the new time. If an event handler made this
    // call, the walk it interrupted sees the mark and gives up.
    SetEventCursorState(EventCursorState::NeedsSeek);
}

void AnimationState::SetStateWrapMode(WrapMode mode)
{
    m_WrapMode = mode;
    m_WrappedTime = WrapTime(static_cast<float>(m_Time), m_Range.start, m_Range.stop, mode);
    // The stop time depends on the direction at this moment, the far end of the range being the
    // start when playing backwards. If the speed changes sign, it has to be worked out again. The
    // other modes have no end, hence infinity.
    const bool forward = m_Speed >= 0.0f;
    if (mode == WrapMode::Default || mode == WrapMode::Once)
        m_StopTime = forward ? m_Range.stop : m_Range.start;
    else
        m_StopTime =
            forward ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
}

// Returns true just when the state was stopped, not whenever a fade ends. The comparison is strict
// and the weight then snaps: 0.9 plus 0.05 s at 4 per second is 1.1, which becomes 1.
bool AnimationState::FadeStep(float dt, bool immediate)
{
    m_Weight += dt * m_FadeSpeed;
    const bool ended = immediate || (m_FadeSpeed > 0.0f && m_Weight > m_FadeTarget) ||
                       (m_FadeSpeed <= 0.0f && m_Weight < m_FadeTarget);
    if (!ended)
        return false;
    m_Weight = m_FadeTarget;
    SetFlag(kFading | kEndFadeStarted, false);
    if (!HasFlag(kStopWhenFaded))
        return false;
    // StopState rewinds the time, so the last position is saved first; FreezeFinalSample needs it
    // to show the final pose.
    m_FinalWrappedTime = m_WrappedTime;
    StopState();
    return true;
}

bool AnimationState::AdvanceState(double globalTime, Component* owner)
{
    const double previousGlobalTime = m_LastGlobalTime;
    const float dt = static_cast<float>(globalTime - m_LastGlobalTime) * m_EffectiveSpeed;
    m_LastGlobalTime = globalTime;
    if (dt != 0.0f)
        AdvanceTime(dt, owner);

    // Fades run on global seconds, not scaled by the state's speed: at speed 2, a step of 0.1 s
    // moves the time by 0.2 but the fade by 0.1. Taken from the saved value, as m_LastGlobalTime
    // has already moved on.
    const float elapsed = static_cast<float>(globalTime - previousGlobalTime);
    bool stopped = false;
    if (!HasFlag(kEndFadeStarted) && (m_WrapMode == WrapMode::Default || m_WrapMode == WrapMode::Once))
    {
        // How far the time is past the point where the closing fade is due. With stop time 2 and a
        // fade of 0.5 that point is 1.5, so time 1.6 gives 0.1. A fade length of 0 ends the state
        // in this same step.
        const float overshoot = m_Speed >= 0.0f ? static_cast<float>(m_Time - (m_StopTime - m_FadeOutLength))
                                                : static_cast<float>((m_StopTime + m_FadeOutLength) - m_Time);
        if (overshoot > 0.0f)
        {
            FadeStateTo(0.0f, m_FadeOutLength, true);
            // Has to follow FadeStateTo, which clears this flag. Without it the closing fade would
            // be started again at every step.
            SetFlag(kEndFadeStarted, true);
            stopped = FadeStep(overshoot, m_FadeOutLength == 0.0f) || stopped;
        }
    }
    if (HasFlag(kFading))
        stopped = FadeStep(elapsed, false) || stopped;
    return stopped;
}

// Handlers run with m_Time already advanced but m_WrappedTime still at its old value, since the
// walk seeks from there. The new wrapped time is stored last, and not at all if a handler has
// moved the state.
void AnimationState::AdvanceTime(float dt, Component* owner)
{
    const double previousTime = m_Time;
    m_Time += dt;
    const double T = m_Time;
    const float w0 = m_WrappedTime;
    const float w = w0 + dt;
    const float start = m_Range.start;
    const float stop = m_Range.stop;
    const float length = stop - start;
    const bool forward = m_EffectiveSpeed >= 0.0f;
    // Without an owner the cursor still walks; FireEvent calls nothing.
    const bool walk = HasFlag(kHasEvents) && m_Clip != nullptr;
    m_WalkRetimed = false;

    float wrapped = w;
    switch (m_WrapMode)
    {
        case WrapMode::Default:
            if (walk)
                FireEventsInRange(owner, w, forward, start, start, false);
            break;
        case WrapMode::Once:
        case WrapMode::ClampForever:
            wrapped = static_cast<float>(T) < start
                          ? start
                          : (static_cast<float>(T) > stop ? stop : static_cast<float>(T));
            // The end is the unclamped time: events past the stop fire only once the time reaches them.
            if (walk)
                FireEventsInRange(owner, static_cast<float>(T), forward, start, start, false);
            break;
        case WrapMode::Loop:
            if (!(length > 0.0f))
            {
                wrapped = start;
                break;
            }
            if (w >= start && w < stop)
            {
                // The last times tell the walk at which unwrapped time this pass was at the clip's
                // start. With a range of 0 to 2, time 5 and wrapped time 1, that is 4.
                if (walk)
                    FireEventsInRange(owner, w, forward, start, T - (w - start), false);
                break;
            }
            wrapped = static_cast<float>(LoopWrap(T, start, length));
            if (!walk)
                break;
            if (w >= stop)
            {
                // The step crosses the end, so the events are fired in two walks: up to the stop,
                // then from the start to the new position. From 3.9 to 4.1 in a clip of 2, the
                // first pass began at 2 and the second at 4. The second walk is dropped if a
                // handler interrupts the first. However long the step, there are two walks.
                if (FireEventsInRange(owner, stop, forward, start, T - (wrapped - start) - length, false))
                {
                    // The cursor is placed by hand, because a seek would start from m_WrappedTime,
                    // which still holds the position before the wrap.
                    m_EventIndex = 0;
                    SetEventCursorState(EventCursorState::Valid);
                    FireEventsInRange(owner, wrapped, forward, start, T - (wrapped - start), false);
                }
            }
            else if (FireEventsInRange(owner, start, forward, start, T + (stop - wrapped), false))
            {
                // Playing backwards, the second walk enters from the end. If a handler has emptied
                // the list this is -1, which the walk treats as nothing left.
                m_EventIndex = static_cast<int32_t>(m_Clip->GetEvents().size()) - 1;
                SetEventCursorState(EventCursorState::Valid);
                FireEventsInRange(owner, wrapped, forward, start, T + (stop - wrapped) - length, false);
            }
            break;
        case WrapMode::PingPong:
            if (!(length > 0.0f))
            {
                wrapped = start;
                break;
            }
            wrapped = static_cast<float>(PingPongWrap(T, start, length));
            AdvancePingPong(previousTime, walk, owner, wrapped);
            break;
        default:
            ErrorString("Unknown wrapMode");
            break;
    }
    // A handler that set the time wins over the update's own result (also when it set the very
    // time the update started from, as a rewind from the start does).
    if (!m_WalkRetimed && m_WrappedTime == w0)
        m_WrappedTime = wrapped;
}

// Here forward is the direction in clip time, which in every other half cycle is opposite to the
// speed. For a range of 0 to 2, speed 1 and time 3, the clip runs back through 1 from a bounce at
// time 2; an event at 1.5 therefore belongs to time 2.5. The mirrored argument carries that
// reversal.
bool AnimationState::WalkHalfCycle(Component* owner, float wrapped, bool forward)
{
    // The origin places the half cycle's own unwrapped time at each event's clip time.
    const double T = m_Time;
    const float s = m_EffectiveSpeed >= 0.0f ? 1.0f : -1.0f;
    if (forward)
        return FireEventsInRange(owner, wrapped, true, m_Range.start, T - s * (wrapped - m_Range.start),
                                 m_EffectiveSpeed < 0.0f);
    return FireEventsInRange(owner, wrapped, false, m_Range.stop, T - s * (m_Range.stop - wrapped),
                             m_EffectiveSpeed >= 0.0f);
}

void AnimationState::AdvancePingPong(double previousTime, bool walkEvents, Component* owner, float wrapped)
{
    if (!walkEvents)
        return;
    const double T = m_Time;
    const float start = m_Range.start;
    const float stop = m_Range.stop;
    const float length = stop - start;
    // Numbers the half cycles from the range's start: even ones run from start to stop at positive
    // speed, odd ones back. An equal number before and after means no bounce was passed and one
    // walk is enough; otherwise one walk leads to the bounce and one away from it.
    const int64_t k1 = FloorCycle((T - start) / length);
    const int64_t k0 = FloorCycle((previousTime - start) / length);
    const bool speedForward = m_EffectiveSpeed >= 0.0f;
    const float s = speedForward ? 1.0f : -1.0f;
    // The direction of play inside the current half cycle.
    const bool d = (k1 & 1) != 0 ? !speedForward : speedForward;
    if (k0 == k1)
    {
        WalkHalfCycle(owner, wrapped, d);
        return;
    }
    const AnimationEvents& events = m_Clip->GetEvents();
    if (d)
    {
        // The last bounce was at the start.
        if (!FireEventsInRange(owner, start, false, start, T - s * (wrapped - start), speedForward))
            return;
        // An event exactly at the start was fired by the walk into the bounce, so the walk away
        // begins after it; otherwise it would fire twice.
        m_EventIndex = !events.empty() && events[0].time == start ? 1 : 0;
        SetEventCursorState(EventCursorState::Valid);
        WalkHalfCycle(owner, wrapped, true);
        return;
    }
    // The last bounce was at the stop.
    if (!FireEventsInRange(owner, stop, true, stop, T - s * (stop - wrapped), !speedForward))
        return;
    const int32_t last = static_cast<int32_t>(m_Clip->GetEvents().size()) - 1;
    // The same at the other end: an event lying exactly on the stop has been fired and is stepped
    // over.
    m_EventIndex = last >= 0 && m_Clip->GetEvents()[last].time == stop ? last - 1 : last;
    SetEventCursorState(EventCursorState::Valid);
    WalkHalfCycle(owner, wrapped, false);
}

void AnimationState::SeekEvent(bool forward)
{
    const AnimationEvents& events = m_Clip->GetEvents();
    const int32_t count = static_cast<int32_t>(events.size());
    int32_t found = -1;
    if (forward)
    {
        for (int32_t i = 0; i < count && found < 0; ++i)
            if (events[i].time >= m_WrappedTime)
                found = i;
    }
    else
    {
        for (int32_t i = count - 1; i >= 0 && found < 0; --i)
            if (events[i].time <= m_WrappedTime)
                found = i;
    }
    if (found >= 0)
    {
        m_EventIndex = found;
        SetEventCursorState(EventCursorState::Valid);
        return;
    }
    // Parks the index beyond the end just searched. Marked Exhausted rather than NeedsSeek, so the
    // search isn't repeated each frame; turning round makes the walk seek again.
    m_EventIndex = forward ? count : -1;
    SetEventCursorState(EventCursorState::Exhausted);
}

// Fires events from the cursor up to and including endTime. False means a handler removed the clip
// or moved the state, and the caller must then not start its second walk. The origin pair ties one
// clip time to one unwrapped time, so that an event's own unwrapped time can be found.
bool AnimationState::FireEventsInRange(Component* owner, float endTime, bool forward, float originClipTime,
                                       double originStateTime, bool mirrored)
{
    if (m_Clip == nullptr)
        return true;
    const int32_t count = static_cast<int32_t>(m_Clip->GetEvents().size());
    // An index left past the far end by a walk in the other direction is found again, so that a
    // state turning round reaches the events behind it.
    const bool pastFarEnd = forward ? m_EventIndex < 0 : m_EventIndex >= count;
    if (GetEventCursorState() == EventCursorState::NeedsSeek || pastFarEnd)
        SeekEvent(forward);
    if (m_EventIndex < 0)
        return true;

    const int startSign = SpeedSign(m_EffectiveSpeed);
    const float startWrapped = m_WrappedTime;
    while (m_EventIndex >= 0 && m_EventIndex < static_cast<int32_t>(m_Clip->GetEvents().size()))
    {
        const AnimationEvent& stored = m_Clip->GetEvents()[m_EventIndex];
        if (forward ? stored.time > endTime : stored.time < endTime)
            break;
        // A copy: the handler may change the clip's event list.
        const AnimationEvent event = stored;
        FireEvent(event, owner, this, nullptr, nullptr);
        // The handler may have led to ClipChanged without a clip, which clears this pointer; the
        // event list is gone and the walk can't go on.
        if (m_Clip == nullptr)
        {
            m_WalkRetimed = true;
            return false;
        }
        if (GetEventCursorState() == EventCursorState::NeedsSeek)
        {
            // The direction changed but the position did not, so the handler turned or halted the
            // state rather than setting its time. The state is then placed exactly at the event
            // instead of at the end of the step: with origin 0 at time 4, an event at 0.5 gives
            // 4.5.
            if (SpeedSign(m_EffectiveSpeed) != startSign && m_WrappedTime == startWrapped)
            {
                float delta = event.time - originClipTime;
                if (mirrored)
                    delta = -delta;
                m_Time = static_cast<float>(originStateTime) + delta;
                m_WrappedTime = event.time;
                if (m_EffectiveSpeed == 0.0f)
                    SetEventCursorState(EventCursorState::Resting);
                else
                {
                    // Steps to the neighbour on the side the state now moves towards, so the event
                    // that caused the turn isn't fired again at once.
                    m_EventIndex += forward ? -1 : 1;
                    SetEventCursorState(EventCursorState::Valid);
                }
            }
            m_WalkRetimed = true;
            return false;
        }
        m_EventIndex += forward ? 1 : -1;
    }
    return true;
}

// Lets a state that has just faded out be sampled once more at its last position, with a
// negligible weight. It relies on the time FadeStep saved on stopping, and must be paired with
// ThawFinalSample. The flag is set directly, since SetStateEnabled would also reset the clock.
void AnimationState::FreezeFinalSample()
{
    std::swap(m_WrappedTime, m_FinalWrappedTime);
    m_SavedWeight = m_Weight;
    m_Weight = kFrozenSampleWeight;
    SetFlag(kEnabled, true);
}

void AnimationState::ThawFinalSample()
{
    std::swap(m_WrappedTime, m_FinalWrappedTime);
    m_Weight = m_SavedWeight;
    SetFlag(kEnabled, false);
}

bool AnimationState::StateMixesTransform(Transform& transform) const
{
    // With no mixing transforms the state affects the whole hierarchy; the first one added narrows
    // it to the listed parts.
    if (m_MixingTransforms.empty())
        return true;
    const int32_t id = transform.GetInstanceID();
    for (const MixingTransform& entry : m_MixingTransforms)
    {
        if (entry.transform.GetInstanceID() == id)
            return true;
        if (!entry.recursive)
            continue;
        const Transform* root = entry.transform;
        if (root == nullptr)
            continue;
        // Starts at the transform itself and climbs through its parents, so the root and
        // everything below it match. A recursive entry whose transform no longer resolves was
        // skipped above.
        for (const Transform* walk = &transform; walk != nullptr; walk = walk->GetParent())
            if (walk == root)
                return true;
    }
    return false;
}

void AnimationState::AddMixingTransform(Transform& transform, bool recursive)
{
    const int32_t id = transform.GetInstanceID();
    // Keeps one entry per transform, which is why RemoveMixingTransform can stop at its first
    // match.
    for (MixingTransform& entry : m_MixingTransforms)
    {
        if (entry.transform.GetInstanceID() == id)
        {
            entry.recursive = recursive;
            return;
        }
    }
    MixingTransform entry;
    entry.transform = &transform;
    entry.recursive = recursive;
    m_MixingTransforms.push_back(entry);
    m_DirtyMask |= kDirtyBindings;
}

// Removing the last entry widens the state to every transform again. One that isn't listed changes
// nothing and leaves the bindings as they are.
void AnimationState::RemoveMixingTransform(Transform& transform)
{
    const int32_t id = transform.GetInstanceID();
    for (size_t i = 0; i < m_MixingTransforms.size(); ++i)
    {
        if (m_MixingTransforms[i].transform.GetInstanceID() == id)
        {
            m_MixingTransforms.erase(m_MixingTransforms.begin() + i);
            m_DirtyMask |= kDirtyBindings;
            return;
        }
    }
}

// Owns the table of pointers, not the curves they point to. Entries start as null. After a count
// of 0 or a failed allocation the table is null with a count of 0, so the two stay in step.
void AnimationState::AllocateCurves(size_t count)
{
    FreeCurves();
    if (count == 0)
        return;
    auto** curves = static_cast<const void**>(MALLOC_WITH_LABEL(kMemAnimation, count * sizeof(void*)));
    if (curves == nullptr)
        return;
    for (size_t i = 0; i < count; ++i)
        curves[i] = nullptr;
    m_Curves = curves;
    m_CurveCount = count;
    SetFlag(kOwnsCurves, true);
}

// Borrows the other state's table without copying it. The other state must therefore keep its
// table for as long as this one uses it.
void AnimationState::ShareCurves(const AnimationState& other)
{
    FreeCurves();
    m_Curves = other.m_Curves;
    m_CurveCount = other.m_CurveCount;
    SetFlag(kOwnsCurves, false);
}

void AnimationState::FreeCurves()
{
    // A borrowed table is merely forgotten; freeing it here would release it under its owner.
    if (HasFlag(kOwnsCurves) && m_Curves != nullptr)
        FREE_WITH_LABEL(kMemAnimation, const_cast<void**>(m_Curves));
    m_Curves = nullptr;
    m_CurveCount = 0;
    SetFlag(kOwnsCurves, false);
}

// Creates the wrapper on first request and holds it with a strong handle, so it stays alive and
// the same until the state is destroyed. Null if the managed class or the object can't be had.
ScriptingObjectPtr AnimationState::GetManagedState()
{
    if (ScriptingObjectPtr wrapper = GetGCHandleTarget(m_ManagedHandle))
        return wrapper;
    ScriptingClassPtr klass = GetAnimationScriptingClasses().animationState;
    if (klass == nullptr)
        return nullptr;
    ScriptingObjectPtr wrapper = ObjectNewApiStub(klass);
    if (wrapper == nullptr)
        return nullptr;
    // A tracked reference's first field is the native pointer.
    AnimationState* self = this;
    std::memcpy(reinterpret_cast<unsigned char*>(wrapper) + kScriptingFirstFieldOffset, &self, sizeof(self));
    AcquireStrongGCHandle(m_ManagedHandle, wrapper);
    return wrapper;
}

// Brings the clip's states up to date after a change, or detaches them when the clip is null. The
// playing time is left alone.
void AnimationState::ClipChanged(AnimationClip* clip, AnimationStateList& states)
{
    for (AnimationStateLink* link = states.First(); link != nullptr; link = states.Next(link))
    {
        auto* state = static_cast<AnimationState*>(link->state);
        if (clip != nullptr)
        {
            state->m_Range = clip->GetRange();
            state->SetFlag(kHasEvents, !clip->GetEvents().empty());
        }
        else
        {
            state->m_Clip = nullptr;
            state->SetFlag(kHasEvents, false);
        }
        state->m_DirtyMask |= kDirtyBindings;
    }
    // Done after the loop, which needs the links intact to get from one state to the next.
    if (clip == nullptr)
        states.UnlinkAll();
}
