/*
 * Creates, edits and frees float curves for the managed side, checking signed counts and indices
 * before they become sizes. Creation and later replacement share SetKeys, so both treat bad input
 * alike. Every key change on a live curve leaves both caches invalid, since a cached segment would
 * still answer for the old keys.
 */
#include "Runtime/Math/AnimationCurveBindings.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

AnimationCurve* AnimationCurveCreate(const Keyframe* keys, int count)
{
    // The object's label must match the one in AnimationCurveDestroy; the keys use their own.
    AnimationCurve* curve = NEW_WITH_LABEL(AnimationCurve, kMemDefault)(kMemDynamicArray);
    curve->InvalidateCaches();
    AnimationCurveBindings::SetKeys(*curve, keys, count);
    return curve;
}

void AnimationCurveDestroy(AnimationCurve* curve)
{
    if (curve == nullptr)
        return;
    curve->m_Curve.clear();
    DeleteWithLabel(curve, kMemDefault);
}

void AnimationCurveRemoveKeys(AnimationCurve& curve, int first, int end)
{
    const size_t n = curve.m_Curve.size();
    // An empty range passes, even first = end = n. With 5 keys, [1, 3) moves old key 3 to index 1.
    if (first < 0 || end < first || static_cast<size_t>(end) > n)
    {
        ErrorStringMsg("AnimationCurve key range [%d, %d) is outside the %zu keys", first, end, n);
        return;
    }
    curve.m_Curve.erase(curve.m_Curve.begin() + first, curve.m_Curve.begin() + end);
    curve.InvalidateCaches();
}

namespace AnimationCurveBindings
{
void SetKeys(AnimationCurve& curve, const Keyframe* keys, int count)
{
    if (count < 0 || (keys == nullptr && count != 0))
    {
        ErrorStringMsg("AnimationCurve keys are invalid (count %d)", count);
        // Refused input still drops the previous keys.
        curve.m_Curve.clear();
        curve.InvalidateCaches();
        return;
    }
    AnimationCurveSetKeys(curve, keys, static_cast<size_t>(count));
}

Keyframe GetKey(const AnimationCurve& curve, int index, BindingsExceptionRecord* exception)
{
    if (index < 0 || static_cast<size_t>(index) >= curve.m_Curve.size())
    {
        if (exception != nullptr)
        {
            exception->nameSpace = "System";
            exception->className = "IndexOutOfRangeException";
            exception->message = "GetKey";
        }
        return Keyframe();
    }
    return curve.m_Curve[index];
}

dynamic_array<Keyframe> GetKeys(AnimationCurve& curve)
{
    dynamic_array<Keyframe> view(curve.m_Curve.get_memory_label());
    // An empty curve yields an empty array with no external range assigned.
    if (!curve.m_Curve.empty())
        view.assign_external(curve.m_Curve.begin(), curve.m_Curve.end());
    return view;
}
} // namespace AnimationCurveBindings
