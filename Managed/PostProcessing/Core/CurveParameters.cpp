/*
 * Turns authored curves into sample tables and lets curve parameters blend by table instead of by
 * key. A parameter's OnEnable, SetValue and Interp all go through SampledCurve::Refresh, which
 * rebuilds the wrapped curve when needed and then fills the samples. The frame stored by Refresh
 * is shared by these paths and decides whether the work is repeated. Samples are therefore current
 * only after a Refresh, and readers of the table depend on that order.
 */
#include "Managed/PostProcessing/Core/CurveParameters.h"

#include <climits>
#include <cmath>

#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vantorel::Post
{
void SampledCurve::Construct(RazezAraruz::AnimationCurve* authored, float zero, bool loop,
                             RazezAraruz::Vector2 bounds)
{
    // -1 matches no real frame count, so the first Refresh computes the samples.
    cachedFrame = -1;
    curve = authored;
    zeroValue = zero;
    looped = loop;
    // The period is the length of the bounds vector, so bounds of (0, 1) give 1.
    period = std::sqrt(bounds.x * bounds.x + bounds.y * bounds.y);
    scripting::Exception* failure = nullptr;
    samples = scripting::ArrayNew(scripting::detail::ClassOfValue<float>(), kSampleCount, &failure);
    if (failure != nullptr)
        scripting::Raise(failure);
}

SampledCurve* SampledCurve::New(RazezAraruz::AnimationCurve* authored, float zero, bool loop,
                                RazezAraruz::Vector2 bounds)
{
    auto* made = static_cast<SampledCurve*>(scripting::ObjectNew(ManagedClass()));
    made->Construct(authored, zero, loop, bounds);
    return made;
}

std::int32_t SampledCurve::KeyCount()
{
    return curve != nullptr ? curve->get_length() : 0;
}

float SampledCurve::EvaluateWithKeys(float t, std::int32_t keyCount)
{
    // The caller passes the key count so that the sampling loop queries it once, not 128 times. A
    // null curve is tested as well because the count may come from outside.
    if (keyCount == 0 || curve == nullptr)
        return zeroValue;
    // A single key has no neighbour to blend with, so wrapping is skipped. Until Refresh has built
    // wrapCurve, a looped curve is read unwrapped; afterwards it reflects the keys as of the last
    // recomputation.
    if (!looped || keyCount == 1 || wrapCurve == nullptr)
        return curve->Evaluate(t);
    return wrapCurve->Evaluate(t);
}

float SampledCurve::Evaluate(float t)
{
    return EvaluateWithKeys(t, KeyCount());
}

void SampledCurve::Refresh(std::int32_t frame)
{
    // Repeated calls for one frame stop here, so keys edited after the samples were taken show up
    // only with another frame number or a forced refresh.
    if (frame == cachedFrame)
        return;
    const std::int32_t keyCount = KeyCount();
    if (keyCount > 1 && looped)
    {
        if (wrapCurve == nullptr)
        {
            wrapCurve = static_cast<RazezAraruz::AnimationCurve*>(
                scripting::ObjectNew(RazezAraruz::AnimationCurve::ManagedClass()));
            wrapCurve->Construct();
        }
        // The keys are local copies, so shifting them leaves the authored curve untouched. With
        // keys at 0.1 and 0.9 and a period of 1, the extra keys land at -0.1 and 1.1.
        RazezAraruz::Keyframe before = curve->GetKey(keyCount - 1);
        before.m_Time -= period;
        RazezAraruz::Keyframe after = curve->GetKey(0);
        after.m_Time += period;
        // Assigning the whole key set first discards the two extra keys of the previous refresh;
        // without it they would pile up in the reused curve.
        wrapCurve->set_keys(curve->get_keys());
        wrapCurve->AddKey(before);
        wrapCurve->AddKey(after);
    }
    float* out = Samples();
    for (std::int32_t i = 0; i < kSampleCount; ++i)
        out[i] = EvaluateWithKeys(static_cast<float>(i) * kSampleStep, keyCount);
    // The engine's count is stored rather than the argument, so a forced refresh also satisfies
    // later calls in the same frame, and INT_MIN is never stored.
    cachedFrame = RazezAraruz::Time::get_renderedFrameCount();
}

std::int32_t SampledCurve::GetHashCodeBody()
{
    const std::uint32_t own =
        curve != nullptr ? static_cast<std::uint32_t>(scripting::collections::HashObject(curve)) : 0u;
    // Only the curve contributes: two instances sharing one curve hash alike even if their loop
    // flag or zero value differs. Unsigned arithmetic lets the sum wrap.
    return static_cast<std::int32_t>(17u * 23u + own);
}

void CurveParam::OnEnableCurve()
{
    // INT_MIN never equals the stored frame, so this refresh cannot be skipped.
    if (SampledCurve* own = Curve())
        own->Refresh(INT_MIN);
}

void CurveParam::SetValueCurve(EffectParameter* other)
{
    // The value must be copied first, because the refresh below acts on the curve this parameter
    // holds afterwards.
    SetValueBody(other);
    if (value != nullptr)
    {
        scripting::Exception* failure = nullptr;
        // Called only for its type check: Curve() is an unchecked static cast, so a value of
        // another type has to raise here.
        scripting::ObjectCastChecked(value, SampledCurve::ManagedClass(), &failure);
        if (failure != nullptr)
            scripting::Raise(failure);
        Curve()->Refresh(RazezAraruz::Time::get_renderedFrameCount());
    }
}

void CurveParam::InterpCurve(scripting::Object* from, scripting::Object* to, float t)
{
    if (from == nullptr || to == nullptr)
    {
        InterpBody(from, to, t);
        return;
    }
    scripting::Exception* failure = nullptr;
    auto* a = static_cast<SampledCurve*>(
        scripting::ObjectCastChecked(from, SampledCurve::ManagedClass(), &failure));
    // The second cast runs only if the first succeeded, so the first failure is the one raised.
    auto* b = failure == nullptr ? static_cast<SampledCurve*>(scripting::ObjectCastChecked(
                                       to, SampledCurve::ManagedClass(), &failure))
                                 : nullptr;
    if (failure != nullptr)
        scripting::Raise(failure);
    const std::int32_t frame = RazezAraruz::Time::get_renderedFrameCount();
    // Both ends must be refreshed before their tables are read, or the blend could use samples
    // from an earlier frame.
    a->Refresh(frame);
    b->Refresh(frame);
    SampledCurve* own = Curve();
    if (own == nullptr)
        return;
    float* out = own->Samples();
    const float* fa = a->Samples();
    const float* fb = b->Samples();
    // Only the table is blended; this parameter's own curve and cachedFrame stay as they were, so
    // a later Refresh that recomputes would overwrite the blend. t is not clamped. From 0.2 to 0.6
    // at t = 0.25 gives 0.3.
    for (std::int32_t i = 0; i < SampledCurve::kSampleCount; ++i)
        out[i] = fa[i] + (fb[i] - fa[i]) * t;
}

CurveParam* CurveParam::New(SampledCurve* curve)
{
    auto* made = static_cast<CurveParam*>(scripting::ObjectNew(ManagedClass()));
    made->ConstructWith(curve, false);
    return made;
}
} // namespace Vantorel::Post

using namespace Vantorel::Post;

SCRIPTING_CLASS(SampledCurve, kPostProcessingNamespace, "SampledCurve", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    builder.Field<&SampledCurve::curve>("curve");
    builder.Field<&SampledCurve::looped>("looped");
    builder.Field<&SampledCurve::zeroValue>("zeroValue");
    builder.Field<&SampledCurve::period>("period");
    builder.Field<&SampledCurve::wrapCurve>("wrapCurve", scripting::kFieldPrivate);
    // The stored frame and the samples are derived state, so neither is serialized; the forced
    // refresh in OnEnableCurve recomputes the table from the curve.
    builder.Field<&SampledCurve::cachedFrame>("cachedFrame",
                                              scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Field<&SampledCurve::samples>("samples",
                                          scripting::kFieldPublic | scripting::kFieldNotSerialized);
    builder.Constructor<&SampledCurve::Construct>();
    builder.Method<&SampledCurve::Refresh>("Refresh");
    // Both functions are registered under one name as overloads, told apart by the key count
    // parameter.
    builder.Method<&SampledCurve::EvaluateWithKeys>("Evaluate");
    builder.Method<&SampledCurve::Evaluate>("Evaluate");
    builder.Method<&SampledCurve::GetHashCodeBody>("GetHashCode",
                                                   scripting::kMethodPublic | scripting::kMethodVirtual);
}

SCRIPTING_CLASS(CurveParam, kPostProcessingNamespace, "CurveParam", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    builder.Constructor<&CurveParam::Construct>();
    // These overrides fill the base class's virtual slots, so code that handles the parameter as a
    // plain EffectParameter still gets its samples refreshed.
    scripting::Override<&EffectParameterVirtuals::OnEnable, &CurveParam::OnEnableCurve>(builder, "OnEnable");
    scripting::Override<&EffectParameterVirtuals::SetValue, &CurveParam::SetValueCurve>(builder, "SetValue");
    paramdetail::RegisterTypedInterp<CurveParam, scripting::Object*, &CurveParam::InterpCurve>(builder);
}
