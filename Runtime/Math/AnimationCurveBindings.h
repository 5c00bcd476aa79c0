#pragma once
// Native side of the managed animation-curve class: the managed object owns one native float curve
// through a pointer, created and destroyed here; keys are replaced, removed and read back here with
// both evaluation caches kept consistent. Main thread (the managed caller's thread); the curve is
// not shared.
//
// A failed index check does not throw: it fills the caller's exception record (raised by the
// internal-call stub on return) and yields a default key.

#include <cstddef>

#include "Runtime/Math/AnimationCurve.h"

// The managed exception an internal call hands back (names and message are static strings).
struct BindingsExceptionRecord
{
    const char* nameSpace = nullptr;
    const char* className = nullptr;
    const char* message = nullptr;
    bool IsSet() const { return className != nullptr; }
};

// A new curve (global allocator): caches invalid, Clamp at both ends, rotation order 4, keys under
// the DynamicArray label set from [keys, keys + count). Null keys with a count, or a negative
// count, are logged and give a curve without keys.
AnimationCurve* AnimationCurveCreate(const Keyframe* keys, int count);
// Frees the keys, then the curve. Null is ignored.
void AnimationCurveDestroy(AnimationCurve* curve);
// Removes keys [first, end) and invalidates the caches; a range outside the keys is logged and
// nothing changes.
void AnimationCurveRemoveKeys(AnimationCurve& curve, int first, int end);

namespace AnimationCurveBindings
{
// Replaces the keys (sorted by time) and invalidates the caches; bad input as in AnimationCurveCreate.
void SetKeys(AnimationCurve& curve, const Keyframe* keys, int count);
// A copy of key index, or for an index outside the keys the default key with
// "System.IndexOutOfRangeException" ("GetKey") stored in *exception (when given).
Keyframe GetKey(const AnimationCurve& curve, int index, BindingsExceptionRecord* exception);
// An array referring to the curve's keys without owning them; valid until the keys change.
dynamic_array<Keyframe> GetKeys(AnimationCurve& curve);
} // namespace AnimationCurveBindings
