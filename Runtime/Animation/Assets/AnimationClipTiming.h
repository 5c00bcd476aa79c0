#pragma once
// The time-related answers of a clip, kept apart from the clip object so they can be computed and
// tested over plain lists: the clip's time range, which events a step of playback fires, and
// whether its float curves drive a humanoid.
//
// Threads: main thread, like the clip.

#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/Assets/AnimationEvent.h"
#include "Runtime/Animation/Vovoraz/CurveRecords.h"

struct RuntimeTypeRecord;

// Persistent class ID of the animator component: float curves bound to it carry generic values.
inline constexpr int32_t kAnimatorClassID = 95;
// The animator's class record: the registered one, else the registry's placeholder for its ID.
const RuntimeTypeRecord* GetAnimatorClassType();

// The curve lists a range is taken over.
struct AnimationClipCurveLists
{
    const QuaternionCurves* rotation = nullptr;
    const Vector3Curves* euler = nullptr;
    const Vector3Curves* position = nullptr;
    const Vector3Curves* scale = nullptr;
    const FloatCurves* floats = nullptr;
    const PPtrCurves* pptrs = nullptr;
};

struct AnimationClipRange
{
    float start;
    float stop;
};

// (start, stop) of the constant when given, widened by every curve's keys (an object-reference
// curve's stop by one sample, 1 / sampleRate, past its last key) and by the first and last event
// when their times are finite; (0, 1) when nothing widened it. Null lists count as empty.
AnimationClipRange ComputeAnimationClipRange(const AnimationClipCurveLists& curves,
                                             const AnimationEvents& events, float sampleRate,
                                             const AnimationClipRange* constantRange);

// One step of playback, from previousTime to currentTime at speed.
struct AnimationEventRange
{
    float currentTime = 0.0f;
    float previousTime = 0.0f;
    AnimationEventContext context;
    float speed = 1.0f;
    // Keep events at time 0 on the final loop of a step that wraps.
    bool keepZeroTimeEventsOnLastLoop = false;
};

// Upper bound of the loops one step may wrap through (the loop count is computed in double).
inline constexpr double kMaxAnimationEventLoops = 16777216.0; // 2^24

using AnimationEventFireCallback = void (*)(const AnimationEvent& event, void* userData);

// Calls fire for every event the step passes, in firing order. duration is the clip's duration
// (stop - start of its constant); looping whether the clip loops. Forward steps (previous < current,
// speed's sign bit clear) fire events at loop i's time duration * i + event time in
// (previous, current]; backward steps fire events at event time - duration * i in
// [current, previous). Loops that cannot hold a firing time are skipped without being scanned, so a
// step at a very large time costs no more than the events it fires.
void FireAnimationEventsInRange(const AnimationEvents& events, float duration, bool looping,
                                const AnimationEventRange& range, AnimationEventFireCallback fire,
                                void* userData);

// True at the first float curve bound to the animator whose attribute names a muscle curve past the
// fourteen root values (index above 13). Needs the muscle curve hash table.
bool FloatCurvesBindHumanValues(const FloatCurves& floatCurves);
