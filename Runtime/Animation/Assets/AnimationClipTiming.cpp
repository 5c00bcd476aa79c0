/*
 * Works out a clip's time range, picks the events a playback step fires, and detects float curves
 * that drive humanoid values. A step is first turned into a loop count, then handed to a forward
 * or a backward scan that calls the callback directly. Both scans, and the range computation, rely
 * on the event list being in ascending time order, since they read its ends as earliest and latest
 * and stop early. Nothing is kept between calls.
 */
#include "Runtime/Animation/Assets/AnimationClipTiming.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Animation/Vovoraz/MuscleCurveNames.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Grows range to cover the curves in list and never shrinks it, so calls for several lists can
// follow one another in any order.
template <class Records>
void WidenByCurves(const Records* list, AnimationClipRange& range)
{
    if (list == nullptr)
        return;
    for (const auto& record : *list)
    {
        float first;
        float last;
        AnimationCurveGetRangeT(record.curve, first, last);
        range.start = std::min(range.start, first);
        range.stop = std::max(range.stop, last);
    }
}

// The loop count of a step ending at current: 1 unless the clip loops and current reaches its
// duration; then floor(current / duration) + 1, at most kMaxAnimationEventLoops. 0 means none.
int64_t LoopCount(float current, float duration, bool looping)
{
    // The negated comparison also sends a NaN time down the single-loop path. Zero duration is
    // caught here, before the division below.
    if (!(current >= duration) || duration == 0.0f || !looping)
        return 1;
    // With current 2.5 and duration 1 this gives floor(2.5) + 1 = 3 loops, numbered 0 to 2.
    const double loops = std::floor(static_cast<double>(current) / duration) + 1.0;
    // Catches NaN and counts below one: current 1 with duration -1 gives -1 + 1 = 0.
    if (!(loops >= 1.0))
        return 0;
    // The cap is applied while still in double, because converting an infinite or huge value to an
    // integer is undefined.
    return static_cast<int64_t>(std::min(loops, kMaxAnimationEventLoops));
}

void FireForward(const AnimationEvents& events, float d, int64_t loops, const AnimationEventRange& range,
                 AnimationEventFireCallback fire, void* userData)
{
    const float previous = range.previousTime;
    const float current = range.currentTime;
    // Loop i holds no time after previous when d * i + last event time <= previous; start one loop
    // before the first that may (a margin for the float rounding of d * i + time).
    int64_t firstLoop = 0;
    if (d > 0.0f)
    {
        // With d 1, last event 0.5 and previous 1000.7 this is floor(1000.2) - 1 = 999, so the
        // scan starts at loop 999 instead of 0.
        const double skip =
            std::floor((static_cast<double>(previous) - events[events.size() - 1].time) / d) - 1.0;
        if (skip > 0.0)
            firstLoop = static_cast<int64_t>(std::min(skip, static_cast<double>(loops)));
    }
    for (int64_t i = firstLoop; i < loops; ++i)
    {
        // A step with a single loop has no wrap, so its events at time 0 are not filtered.
        const bool lastLoop = i == loops - 1 && loops >= 2;
        for (const AnimationEvent& event : events)
        {
            if (lastLoop && !range.keepZeroTimeEventsOnLastLoop && event.time == 0.0f)
                continue;
            const float t = d * static_cast<float>(i) + event.time;
            if (previous < t && t <= current)
                fire(event, userData);
            // Events ascend, so the rest of this loop lies past current too.
            if (current < t)
                break;
        }
    }
}

// Mirrors the forward scan: loops are shifted down by d, and events are visited from latest to
// earliest so that they fire in the order playback meets them.
void FireBackward(const AnimationEvents& events, float d, int64_t loops, const AnimationEventRange& range,
                  AnimationEventFireCallback fire, void* userData)
{
    const float previous = range.previousTime;
    const float current = range.currentTime;
    const float lastTime = events[events.size() - 1].time;
    for (int64_t i = 0; i < loops; ++i)
    {
        // Later loops lie lower still: once the latest event of a loop is before current, no loop
        // from here on fires.
        if (lastTime - d * static_cast<float>(i) < current)
            break;
        // The index is unsigned, so it is tested before being decremented; the body sees size - 1
        // down to 0.
        for (size_t k = events.size(); k-- > 0;)
        {
            const float t = events[k].time - d * static_cast<float>(i);
            if (current <= t && t < previous)
                fire(events[k], userData);
            if (current >= t)
                break;
        }
    }
}
} // namespace

const RuntimeTypeRecord* GetAnimatorClassType()
{
    return TypeReferenceFromClassID(kAnimatorClassID);
}

AnimationClipRange ComputeAnimationClipRange(const AnimationClipCurveLists& curves,
                                             const AnimationEvents& events, float sampleRate,
                                             const AnimationClipRange* constantRange)
{
    // An inverted, empty range: the first finite bound replaces either infinity through min and
    // max.
    AnimationClipRange range{kInfinity, -kInfinity};
    if (constantRange != nullptr)
        range = *constantRange;
    WidenByCurves(curves.rotation, range);
    WidenByCurves(curves.euler, range);
    WidenByCurves(curves.position, range);
    WidenByCurves(curves.scale, range);
    WidenByCurves(curves.floats, range);
    if (curves.pptrs != nullptr)
        for (const PPtrCurve& record : *curves.pptrs)
        {
            if (record.curve.empty())
                continue;
            range.start = std::min(range.start, record.curve[0].time);
            // An object reference holds for a whole sample: a last key at 2.0 with sampleRate 10
            // gives a stop of 2.1.
            range.stop = std::max(range.stop, record.curve[record.curve.size() - 1].time + 1.0f / sampleRate);
        }
    if (!events.empty())
    {
        const float first = events[0].time;
        const float last = events[events.size() - 1].time;
        if (std::isfinite(first))
            range.start = std::min(range.start, first);
        if (std::isfinite(last))
            range.stop = std::max(range.stop, last);
    }
    // Both ends must be untouched; a range that came from the constant or was widened by a curve
    // or event is kept.
    if (range.start == kInfinity && range.stop == -kInfinity)
        range = {0.0f, 1.0f};
    return range;
}

void FireAnimationEventsInRange(const AnimationEvents& events, float duration, bool looping,
                                const AnimationEventRange& range, AnimationEventFireCallback fire,
                                void* userData)
{
    const float previous = range.previousTime;
    const float current = range.currentTime;
    // The scans read the last event without checking, so an empty list has to end here.
    if (events.empty() || fire == nullptr || current == previous)
        return;
    const int64_t loops = LoopCount(current, duration, looping);
    if (loops < 1)
        return;
    if (previous < current)
    {
        // The sign bit is tested rather than speed < 0, so -0.0 counts as backward. Time that
        // advances while speed is negative fires nothing.
        if (!std::signbit(range.speed))
            FireForward(events, duration, loops, range, fire, userData);
    }
    else if (current < previous)
        FireBackward(events, duration, loops, range, fire, userData);
}

bool FloatCurvesBindHumanValues(const FloatCurves& floatCurves)
{
    const RuntimeTypeRecord* animator = GetAnimatorClassType();
    for (const FloatCurve& record : floatCurves)
    {
        // Records are compared by pointer; the null test keeps an unbound curve from matching.
        if (record.classID == nullptr || record.classID != animator)
            continue;
        // The hash covers the attribute's characters only, without a terminator.
        const uint32_t hash = ComputeCrc32(record.attribute.data(), record.attribute.size());
        if (FindMuscleCurveIndex(hash) > kMuscleCurveRootStart + 6)
            return true;
    }
    return false;
}
