#pragma once
// The game's easing library: each function maps t in [0, 1] to a value between a and b, in single
// precision with the formulas below (sums in the order written). Values of t outside [0, 1] are
// not clamped: the formulas run as written (CircularIn gives NaN past |t| = 1).
//
// The static class "Easing" of the game's assembly (its members are static methods there too).
//
// Threads: any.

#include <cmath>

#include "ScriptingRuntime/ObjectTypes.h"

namespace Game
{
struct Easing : scripting::Object
{
    SCRIPTING_OBJECT(Easing, scripting::Object)

    // a + (b − a) × t³
    static float CubicIn(float a, float b, float t);
    // a + (b − a) × (1 + (t − 1)³)
    static float CubicOut(float a, float b, float t);
    // a + (b − a) × (1 − cos(t × π / 2))
    static float SineIn(float a, float b, float t);
    // a − (b − a) × (sqrt(1 − t²) − 1)
    static float CircularIn(float a, float b, float t);
    // a + (b − a) × 2^(10 × (t − 1)); note that t = 0 gives a + (b − a) / 1024, not a.
    static float ExpoIn(float a, float b, float t);
    // a + (b − a) × v, v the four-arc bounce: 7.5625 t² below 1/2.75, then arcs that peak at 0.75,
    // 0.9375 and 0.984375 above their bases, reaching 1 at t = 1.
    static float BounceOut(float a, float b, float t);
};
} // namespace Game
