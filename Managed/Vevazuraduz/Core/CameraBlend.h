#pragma once
// Vevazuraduz.CameraBlend: a blend in progress from CameraA to CameraB (neither owned) along Curve
// over Duration seconds, Elapsed seconds in. The brain re-uses blend objects and rewrites all five
// fields every frame.
//
// - Weight: 1 without a curve of at least two keys, once Elapsed reaches Duration, or when the blend
//   is not valid; otherwise the curve at Elapsed / Duration clamped to 0..1. A ratio that is not a
//   finite number (NaN or infinite times from bad data) counts as complete, so the weight is never NaN.
// - IsValid: either camera given and valid. IsComplete: Elapsed >= Duration or not valid.
// - Uses (camera): either endpoint is the camera, or an endpoint is a BlendSourceCamera whose blend
//   uses it (CameraA's side first, however deep).
// - State: the Lerp of both endpoint states at Weight, the one valid endpoint's state, or Default.
// - Description: "[B] 40% from [A]" (a missing or invalid camera shows "(none)"), built in one
//   reserved buffer per call.
//
// Threads: main thread.

#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/Vevazuraduz/Core/IVirtualCamera.h"

namespace Vevazuraduz
{
struct CameraBlend : scripting::Object
{
    SCRIPTING_OBJECT(CameraBlend, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Core/CameraBlend.members.inc"

    static CameraBlend* New(IVirtualCamera* cameraA, IVirtualCamera* cameraB,
                            RazezAraruz::AnimationCurve* curve, float duration, float elapsed);
};

// The deepest blend nesting Uses follows; a longer chain (only a blend that reaches itself makes
// one) answers false instead of recursing without end.
inline constexpr int kMaxBlendNesting = 64;
} // namespace Vevazuraduz
