#pragma once
// Curves as effect parameters ("PostProcessing.dll").
//
// - SampledCurve: an authored AnimationCurve read by the programs as 128 samples at t = i / 128
//   (t = 1 is not in the table). A looped curve with more than one key is evaluated through
//   `wrapCurve`, the curve's keys plus the last key one `period` before the start and the first one
//   `period` after the end, so evaluation blends across the wrap. Refresh(frame) recomputes the
//   samples unless `frame` is the frame they were taken in; the frame stored is the engine's
//   rendered-frame count, so at most one recomputation happens per rendered frame, and the smallest
//   int always recomputes. A curve without keys samples `zeroValue`. The hash is 391 + the curve's.
// - CurveParam: the typed parameter whose value is a SampledCurve (the closed form over references).
//   OnEnable refreshes with the smallest int; SetValue copies the value and refreshes it for the
//   current rendered frame; Interp with both ends refreshes both and sets this parameter's own
//   samples to from + (to - from) * t; with a null end it is the generic step.
//
// Safe form: a sampled curve whose AnimationCurve is null counts as a curve without keys (samples
// `zeroValue`) rather than failing on the first refresh; Interp on a parameter whose own value is
// null leaves it null.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/PostProcessing/Core/EffectParameters.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Vantorel::Post
{
struct SampledCurve : scripting::Object
{
    SCRIPTING_OBJECT(SampledCurve, scripting::Object)

    static inline constexpr std::int32_t kSampleCount = 128;
    static inline constexpr float kSampleStep = 0.0078125f;

    RazezAraruz::AnimationCurve* curve;
    bool looped;
    float zeroValue;
    float period;
    RazezAraruz::AnimationCurve* wrapCurve;
    std::int32_t cachedFrame;
    scripting::Array* samples; // float[128]

    void Construct(RazezAraruz::AnimationCurve* authored, float zero, bool loop, RazezAraruz::Vector2 bounds);
    static SampledCurve* New(RazezAraruz::AnimationCurve* authored, float zero, bool loop,
                             RazezAraruz::Vector2 bounds);
    void Refresh(std::int32_t frame);
    float EvaluateWithKeys(float t, std::int32_t keyCount);
    float Evaluate(float t);
    std::int32_t GetHashCodeBody();
    std::int32_t KeyCount();
    float* Samples() { return scripting::ArrayData<float>(samples); }
};

struct CurveParam : TypedParameter<scripting::Object*>
{
    SCRIPTING_OBJECT(CurveParam, TypedParameter<scripting::Object*>)

    SampledCurve* Curve() { return static_cast<SampledCurve*>(value); }
    void OnEnableCurve();
    void SetValueCurve(EffectParameter* other);
    void InterpCurve(scripting::Object* from, scripting::Object* to, float t);
    static CurveParam* New(SampledCurve* curve);
};
} // namespace Vantorel::Post
