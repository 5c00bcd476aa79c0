/*
 * Computes 32 easing curves and the derivative of each by the progress, as plain float functions
 * that keep no state. One macro list of names produces the enum, the function tables and the name
 * tables, so one index picks the same curve in each. The factories turn an index into a delegate,
 * found by name through the runtime and kept in a managed static array. Invoking such a delegate
 * goes straight to the native function, while a combined one goes through the runtime. The
 * registrations at the end expose the enum and both classes to managed code.
 */
#include "Game/Services/Easing.h"

#include <algorithm>
#include <cmath>

#include "Game/Core/GameAssembly.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"

namespace Game
{
// Managed static storage of Easing. The array is null until the first delegate is asked for, and a
// slot is null until its own delegate is.
struct EasingStatics
{
    scripting::Array* s_Functions; // EaseFunction[64]: the value functions, then the rate functions
};

namespace
{
// The single-precision constants and the trigonometry of the engine's scalar math: the float
// argument widened, the double result narrowed.
constexpr float kPi = 3.14159274f;
constexpr float kHalfPi = 1.57079637f;
constexpr float kTwoPi = 6.28318548f;
constexpr float kLn2Times10 = 6.931472f; // d/dv of 2^(10 v) is this times 2^(10 v)
// Used with 2^(1 - 10 v): the extra 1 in the exponent doubles the power, which makes up for 5 ln 2
// standing in place of 10 ln 2.
constexpr float kLn2Times5 = 3.465736f;

float Cos(float value)
{
    return static_cast<float>(std::cos(static_cast<double>(value)));
}
float Sin(float value)
{
    return static_cast<float>(std::sin(static_cast<double>(value)));
}
float Sqrt(float value)
{
    return static_cast<float>(std::sqrt(static_cast<double>(value)));
}
// A negative base with a fractional exponent gives NaN, so a caller raising to 2.2 or 1.2 must
// keep the base at or above zero.
float Pow(float base, float exponent)
{
    return static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(exponent)));
}
float Clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

// The square of kBounceSpan (2.75 × 2.75), so the first arc, kBounce t², reaches 1 at t = 1 /
// 2.75. Changing one without the other pulls the arcs apart.
constexpr float kBounce = 7.5625f;
constexpr float kBounceSpan = 2.75f;
// Sets the overshoot: v² (2.70158 v - 1.70158) is lowest near v = 0.42, at about -0.1, so BackIn
// first dips a tenth of the distance behind the start.
constexpr float kBack = 1.70158f;
constexpr float kBackOne = 2.70158f;        // kBack + 1
// InOut halves the height of its shape, so the constant is larger to keep the overshoot: the half
// curve dips to about -0.2, which halved is again a tenth of the distance.
constexpr float kBackInOut = 2.5949094f;    // kBack × 1.525
constexpr float kBackInOutOne = 3.5949094f; // kBackInOut + 1
constexpr float kElasticPeriod = 0.3f;
constexpr float kElasticShift = 0.075f; // a quarter of the period

// Where each bounce arc starts: the thresholds and the arcs' centres.
float BounceCentre(float v)
{
    // The first arc is centred on 0 and is left to the caller, so v must be at least 1 / 2.75
    // here. For example, v = 0.5 is below 2 / 2.75 = 0.727 and gets 1.5 / 2.75 = 0.545.
    if (v < 2.0f / kBounceSpan)
        return 1.5f / kBounceSpan;
    if (v < 2.5f / kBounceSpan)
        return 2.25f / kBounceSpan;
    return 2.625f / kBounceSpan;
}
} // namespace

// ---- value functions ----

float Easing::QuadIn(float s, float e, float v)
{
    return s + (e - s) * v * v;
}
float Easing::QuadOut(float s, float e, float v)
{
    // v (v - 2) runs from 0 to -1, and the minus sign turns that into a rise: v = 0.5 gives -0.75,
    // three quarters of the way.
    return s - (e - s) * v * (v - 2.0f);
}
float Easing::QuadInOut(float s, float e, float v)
{
    const float h = (e - s) / 2.0f;
    // The InOut curves double v and let each half run its own shape over half the distance, h.
    // Here w = 1 takes the last branch, where 0 × -2 - 1 = -1 gives s + h, so the halves meet.
    const float w = 2.0f * v;
    if (w < 1.0f)
        return s + h * w * w;
    return s - h * ((w - 1.0f) * (w - 3.0f) - 1.0f);
}
float Easing::CubicIn(float a, float b, float t)
{
    return a + (b - a) * (t * t * t);
}
float Easing::CubicOut(float a, float b, float t)
{
    // u runs from -1 to 0, which plays the In shape backwards: t = 0.5 gives 1 - 0.125 = 0.875 of
    // the way.
    const float u = t - 1.0f;
    return a + (b - a) * (1.0f + u * u * u);
}
float Easing::CubicInOut(float s, float e, float v)
{
    const float h = (e - s) / 2.0f;
    const float w = 2.0f * v;
    if (w < 1.0f)
        return s + h * w * w * w;
    // The + 2 below makes up for the first half: w = 1 gives -1 + 2 = 1, which is s + h, and w = 2
    // gives 2, the full distance.
    const float u = w - 2.0f;
    return s + h * (u * u * u + 2.0f);
}
float Easing::QuartIn(float s, float e, float v)
{
    return s + (e - s) * v * v * v * v;
}
float Easing::QuartOut(float s, float e, float v)
{
    const float u = v - 1.0f;
    // An even power loses the sign of u, so the leading minus turns the curve the right way. The
    // cubic and quintic keep the sign and add instead.
    return s - (e - s) * (u * u * u * u - 1.0f);
}
float Easing::QuartInOut(float s, float e, float v)
{
    const float h = (e - s) / 2.0f;
    const float w = 2.0f * v;
    if (w < 1.0f)
        return s + h * w * w * w * w;
    const float u = w - 2.0f;
    return s - h * (u * u * u * u - 2.0f);
}
float Easing::QuintIn(float s, float e, float v)
{
    return s + (e - s) * v * v * v * v * v;
}
float Easing::QuintOut(float s, float e, float v)
{
    const float u = v - 1.0f;
    return s + (e - s) * (u * u * u * u * u + 1.0f);
}
float Easing::QuintInOut(float s, float e, float v)
{
    const float h = (e - s) / 2.0f;
    const float w = 2.0f * v;
    if (w < 1.0f)
        return s + h * w * w * w * w * w;
    const float u = w - 2.0f;
    return s + h * (u * u * u * u * u + 2.0f);
}
// The ball's moves take this one: kept in the form they were measured with.
float Easing::SineIn(float a, float b, float t)
{
    return a + (b - a) * (1.0f - Cos(t * kPi / 2.0f));
}
float Easing::SineOut(float s, float e, float v)
{
    return s + (e - s) * Sin(v * kHalfPi);
}
float Easing::SineInOut(float s, float e, float v)
{
    // Half a turn takes the cosine from 1 to -1; less one and times -0.5, that becomes 0 to 1.
    return s + (e - s) * -0.5f * (Cos(v * kPi) - 1.0f);
}
float Easing::ExpoIn(float a, float b, float t)
{
    return a + (b - a) * Pow(2.0f, 10.0f * (t - 1.0f));
}
float Easing::ExpoOut(float s, float e, float v)
{
    // At v = 1 the power is still 1 / 1024, so the result stops (e - s) / 1024 short of e.
    return s + (e - s) * (1.0f - Pow(2.0f, -10.0f * v));
}
float Easing::ExpoInOut(float s, float e, float v)
{
    const float h = (e - s) / 2.0f;
    const float w = 2.0f * v;
    if (w < 1.0f)
        return s + h * Pow(2.0f, 10.0f * (w - 1.0f));
    return s + h * (2.0f - Pow(2.0f, -10.0f * (w - 1.0f)));
}
float Easing::CircIn(float a, float b, float t)
{
    return a - (b - a) * (Sqrt(1.0f - t * t) - 1.0f);
}
float Easing::CircOut(float s, float e, float v)
{
    // The root is real only while u is within -1 to 1, that is for v from 0 to 2.
    const float u = v - 1.0f;
    return s + (e - s) * Sqrt(1.0f - u * u);
}
float Easing::CircInOut(float s, float e, float v)
{
    const float h = (e - s) / 2.0f;
    const float w = 2.0f * v;
    if (w < 1.0f)
        return s - h * (Sqrt(1.0f - w * w) - 1.0f);
    const float u = w - 2.0f;
    return s + h * (Sqrt(1.0f - u * u) + 1.0f);
}
float Easing::Linear(float s, float e, float v)
{
    const float c = Clamp01(v);
    return s + (e - s) * c;
}
float Easing::Spring(float s, float e, float v)
{
    // The clamp also keeps 1 - c, the base of the power below, from going negative.
    const float c = Clamp01(v);
    // A sine that fades as c nears 1 is added to the plain progress, then scaled by a factor
    // falling from 2.2 to 1. So c = 0 gives 0 and c = 1 gives 1, with overshoot between: c = 0.5
    // gives about (0.157 + 0.5) × 1.6 = 1.05.
    const float k =
        (Sin(c * kPi * (0.2f + 2.5f * c * c * c)) * Pow(1.0f - c, 2.2f) + c) * (1.0f + 1.2f * (1.0f - c));
    return s + (e - s) * k;
}
float Easing::BounceIn(float s, float e, float v)
{
    const float d = e - s;
    // The Out curve turned round on both axes: read at 1 - v and taken from the full distance.
    return d - BounceOut(0.0f, d, 1.0f - v) + s;
}
// The ball's moves take this one: kept in the form they were measured with.
float Easing::BounceOut(float a, float b, float t)
{
    float v;
    if (t < 1.0f / kBounceSpan)
        v = kBounce * t * t;
    else if (t < 2.0f / kBounceSpan)
    {
        // Each later arc is the same parabola about its own centre, lifted to touch 1 at its ends:
        // at 0.5 / 2.75 from the centre, kBounce u² is 0.25, plus 0.75. The lifts 0.9375 and
        // 0.984375 do this for the narrower arcs.
        const float u = t - 1.5f / kBounceSpan;
        v = kBounce * u * u + 0.75f;
    }
    else if (t < 2.5f / kBounceSpan)
    {
        const float u = t - 2.25f / kBounceSpan;
        v = kBounce * u * u + 0.9375f;
    }
    else
    {
        const float u = t - 2.625f / kBounceSpan;
        v = kBounce * u * u + 0.984375f;
    }
    return a + (b - a) * v;
}
float Easing::BounceInOut(float s, float e, float v)
{
    const float d = e - s;
    if (v < 0.5f)
        return (d - BounceOut(0.0f, d, 1.0f - 2.0f * v)) * 0.5f + s;
    return BounceOut(0.0f, d, 2.0f * v - 1.0f) * 0.5f + d * 0.5f + s;
}
float Easing::BackIn(float s, float e, float v)
{
    return s + (e - s) * v * v * (kBackOne * v - kBack);
}
float Easing::BackOut(float s, float e, float v)
{
    const float u = v - 1.0f;
    return s + (e - s) * (u * u * (kBackOne * u + kBack) + 1.0f);
}
float Easing::BackInOut(float s, float e, float v)
{
    const float h = (e - s) / 2.0f;
    const float w = 2.0f * v;
    if (w < 1.0f)
        return s + h * w * w * (kBackInOutOne * w - kBackInOut);
    const float u = w - 2.0f;
    return s + h * (u * u * (kBackInOutOne * u + kBackInOut) + 2.0f);
}
float Easing::ElasticIn(float s, float e, float v)
{
    const float d = e - s;
    // The formula alone would give s - d / 2048 here, as 2^-10 meets a sine of -0.5, so the ends
    // are tested for exactly.
    if (v == 0.0f)
        return s;
    if (v == 1.0f)
        return d + s;
    const float u = v - 1.0f;
    // The quarter-period shift puts the sine at its peak when u = 0, where the power is 1, so the
    // growing swings arrive at the full distance.
    return s + d * Pow(2.0f, 10.0f * u) * Sin((u - kElasticShift) * -kTwoPi / kElasticPeriod);
}
float Easing::ElasticOut(float s, float e, float v)
{
    const float d = e - s;
    if (v == 0.0f)
        return s;
    if (v == 1.0f)
        return d + s;
    return d + d * Pow(2.0f, -10.0f * v) * Sin((v - kElasticShift) * kTwoPi / kElasticPeriod) + s;
}
float Easing::ElasticInOut(float s, float e, float v)
{
    const float d = e - s;
    const float w = 2.0f * v;
    if (v == 0.0f)
        return s;
    if (w == 2.0f)
        return d + s;
    // The swing is largest at the middle, u = 0. There the sine is -1 and the last branch gives d
    // - d / 2 + s, the midpoint at which the first branch ends.
    const float u = w - 1.0f;
    if (w < 1.0f)
        return s + d * Pow(2.0f, 10.0f * u) * Sin((u - kElasticShift) * -kTwoPi / kElasticPeriod) * 0.5f;
    return d + d * Pow(2.0f, -10.0f * u) * Sin((u - kElasticShift) * kTwoPi / kElasticPeriod) * 0.5f + s;
}

// ---- rate functions ----

float Easing::QuadInRate(float s, float e, float v)
{
    // Rates are per unit of v, so with v = time / duration the speed in time is the rate divided
    // by the duration.
    return 2.0f * (e - s) * v;
}
float Easing::QuadOutRate(float s, float e, float v)
{
    const float d = e - s;
    return -d * (v - 2.0f) - d * v;
}
float Easing::QuadInOutRate(float s, float e, float v)
{
    const float w = 2.0f * v;
    // The halved distance and the doubled v cancel, so an InOut rate is the single curve's rate
    // taken at w. Both arms give 2 (e - s) at v = 0.5.
    return 2.0f * (e - s) * (w < 1.0f ? w : 2.0f - w);
}
float Easing::CubicInRate(float s, float e, float v)
{
    return 3.0f * (e - s) * v * v;
}
float Easing::CubicOutRate(float s, float e, float v)
{
    const float u = v - 1.0f;
    return 3.0f * (e - s) * u * u;
}
float Easing::CubicInOutRate(float s, float e, float v)
{
    const float w = 2.0f * v;
    // Squaring drops the sign of u, so one expression serves both halves. The quartic's rate has
    // an odd power and must flip its factor instead.
    const float u = w < 1.0f ? w : w - 2.0f;
    return 3.0f * (e - s) * u * u;
}
float Easing::QuartInRate(float s, float e, float v)
{
    return 4.0f * (e - s) * v * v * v;
}
float Easing::QuartOutRate(float s, float e, float v)
{
    const float u = v - 1.0f;
    return -4.0f * (e - s) * u * u * u;
}
float Easing::QuartInOutRate(float s, float e, float v)
{
    const float w = 2.0f * v;
    const float u = w < 1.0f ? w : w - 2.0f;
    return (w < 1.0f ? 4.0f : -4.0f) * (e - s) * u * u * u;
}
float Easing::QuintInRate(float s, float e, float v)
{
    return 5.0f * (e - s) * v * v * v * v;
}
float Easing::QuintOutRate(float s, float e, float v)
{
    const float u = v - 1.0f;
    return 5.0f * (e - s) * u * u * u * u;
}
float Easing::QuintInOutRate(float s, float e, float v)
{
    const float w = 2.0f * v;
    const float u = w < 1.0f ? w : w - 2.0f;
    return 5.0f * (e - s) * u * u * u * u;
}
float Easing::SineInRate(float s, float e, float v)
{
    return 0.5f * kPi * (e - s) * Sin(v * kHalfPi);
}
float Easing::SineOutRate(float s, float e, float v)
{
    return kHalfPi * (e - s) * Cos(v * kHalfPi);
}
float Easing::SineInOutRate(float s, float e, float v)
{
    return 0.5f * kPi * (e - s) * Sin(v * kPi);
}
float Easing::ExpoInRate(float s, float e, float v)
{
    return kLn2Times10 * (e - s) * Pow(2.0f, 10.0f * (v - 1.0f));
}
float Easing::ExpoOutRate(float s, float e, float v)
{
    return kLn2Times5 * (e - s) * Pow(2.0f, 1.0f - 10.0f * v);
}
float Easing::ExpoInOutRate(float s, float e, float v)
{
    const float w = 2.0f * v;
    const float k = kLn2Times10 * (e - s);
    const float x = Pow(2.0f, 10.0f * (w - 1.0f));
    // The second half needs 2^(-10 (w - 1)), which is 1 / x, so one power serves both.
    return w < 1.0f ? k * x : k / x;
}
float Easing::CircInRate(float s, float e, float v)
{
    // The curve is vertical at v = 1: the root is 0 and the quotient is infinite, or NaN when s
    // equals e. CircOutRate meets this at v = 0 and CircInOutRate at v = 0.5.
    return (e - s) * v / Sqrt(1.0f - v * v);
}
float Easing::CircOutRate(float s, float e, float v)
{
    const float u = v - 1.0f;
    return -(e - s) * u / Sqrt(1.0f - u * u);
}
float Easing::CircInOutRate(float s, float e, float v)
{
    const float d = e - s;
    const float w = 2.0f * v;
    if (w < 1.0f)
        return d * w / Sqrt(1.0f - w * w);
    const float u = w - 2.0f;
    return -d * u / Sqrt(1.0f - u * u);
}
float Easing::LinearRate(float s, float e, float)
{
    return e - s;
}
float Easing::SpringRate(float s, float e, float v)
{
    const float d = e - s;
    const float c = Clamp01(v);
    const float c3 = c * c * c;
    const float theta = kPi * c * (0.2f + 2.5f * c3);
    // The product rule on theta: 23.561945 is 7.5 pi, from pi c times the 7.5 c² that 2.5 c³
    // yields.
    const float thetaRate = kPi * (0.2f + 2.5f * c3) + 23.561945f * c3;
    const float rest = 1.0f - c;
    // The rate of the inner sum, swing plus progress. The return then applies the product rule
    // with the factor 1 + 1.2 rest, whose own rate is -1.2.
    const float a = Cos(theta) * thetaRate * Pow(rest, 2.2f) - 2.2f * Pow(rest, 1.2f) * Sin(theta) + 1.0f;
    return d * (1.0f + 1.2f * rest) * a - 1.2f * d * (c + Pow(rest, 2.2f) * Sin(theta));
}
float Easing::BounceInRate(float s, float e, float v)
{
    // The sign changes from 1 - v and from the subtraction in BounceIn cancel, so the Out rate is
    // used as it is.
    return BounceOutRate(0.0f, e - s, 1.0f - v);
}
float Easing::BounceOutRate(float s, float e, float v)
{
    const float d = e - s;
    if (v < 1.0f / kBounceSpan)
        return 2.0f * kBounce * d * v;
    return 2.0f * kBounce * d * (v - BounceCentre(v));
}
float Easing::BounceInOutRate(float s, float e, float v)
{
    const float d = e - s;
    if (v < 0.5f)
        return BounceOutRate(0.0f, d, 1.0f - 2.0f * v);
    return BounceOutRate(0.0f, d, 2.0f * v - 1.0f);
}
float Easing::BackInRate(float s, float e, float v)
{
    const float d = e - s;
    // BackIn's polynomial differentiated: 3.40316 is 2 × 1.70158 and 8.10474 is 3 × 2.70158. Both
    // must follow any change to kBack.
    return -3.40316f * d * v + 8.10474f * d * v * v;
}
float Easing::BackOutRate(float s, float e, float v)
{
    const float u = v - 1.0f;
    return (e - s) * (2.0f * u * (kBackOne * u + kBack) + kBackOne * u * u);
}
float Easing::BackInOutRate(float s, float e, float v)
{
    const float d = e - s;
    const float h = d / 2.0f;
    const float w = 2.0f * v;
    if (w < 1.0f)
        return 2.0f * (d * w * (kBackInOutOne * w - kBackInOut) + kBackInOutOne * h * w * w);
    const float u = w - 2.0f;
    return d * (2.0f * u * (kBackInOutOne * u + kBackInOut) + kBackInOutOne * u * u);
}
float Easing::ElasticInRate(float s, float e, float v)
{
    const float d = e - s;
    const float u = v - 1.0f;
    // The value function's angle with its sign turned; as sin(-phi) = -sin(phi), the minus moves
    // to the front of the result.
    const float phi = (u - kElasticShift) * kTwoPi / kElasticPeriod;
    const float x = Pow(2.0f, 10.0f * u);
    return -d * x * (kLn2Times10 * Sin(phi) + kTwoPi / kElasticPeriod * Cos(phi));
}
float Easing::ElasticOutRate(float s, float e, float v)
{
    const float d = e - s;
    const float phi = (v - kElasticShift) * kTwoPi / kElasticPeriod;
    const float x = Pow(2.0f, 1.0f - 10.0f * v);
    return kPi * d * x * Cos(phi) / kElasticPeriod - kLn2Times5 * d * x * Sin(phi);
}
float Easing::ElasticInOutRate(float s, float e, float v)
{
    const float d = e - s;
    const float u = 2.0f * v - 1.0f;
    const float phi = (u - kElasticShift) * kTwoPi / kElasticPeriod;
    const float x = Pow(2.0f, 10.0f * u);
    if (u < 0.0f)
        return -d * x * (kLn2Times10 * Sin(phi) + kTwoPi / kElasticPeriod * Cos(phi));
    return d / x * (kTwoPi / kElasticPeriod * Cos(phi) - kLn2Times10 * Sin(phi));
}

// ---- factories ----

namespace
{
// Indexed by EaseType, so the order of the list is a contract: a name inserted in the middle
// shifts each later number in the enum, the tables and the cache.
constexpr EaseFn kValueFunctions[kEaseTypeCount] = {
#define GAME_EASE_VALUE(Name) &Easing::Name,
    GAME_EASE_TYPES(GAME_EASE_VALUE)
#undef GAME_EASE_VALUE
};
constexpr EaseFn kRateFunctions[kEaseTypeCount] = {
#define GAME_EASE_RATE(Name) &Easing::Name##Rate,
    GAME_EASE_TYPES(GAME_EASE_RATE)
#undef GAME_EASE_RATE
};
// These must equal the registered method names, because CachedDelegate looks its methods up by
// them.
constexpr const char* kValueNames[kEaseTypeCount] = {
#define GAME_EASE_NAME(Name) #Name,
    GAME_EASE_TYPES(GAME_EASE_NAME)
#undef GAME_EASE_NAME
};
constexpr const char* kRateNames[kEaseTypeCount] = {
#define GAME_EASE_RATE_NAME(Name) #Name "Rate",
    GAME_EASE_TYPES(GAME_EASE_RATE_NAME)
#undef GAME_EASE_RATE_NAME
};

bool IsEaseType(EaseType type)
{
    return static_cast<std::int32_t>(type) >= 0 && static_cast<std::int32_t>(type) < kEaseTypeCount;
}

// Makes the array and the delegate on first use. Rates follow the values by kEaseTypeCount, so
// CubicIn, number 3, has its value delegate in slot 3 and its rate delegate in slot 35.
EaseFunction* CachedDelegate(EaseType type, bool rate)
{
    if (!IsEaseType(type))
        return nullptr;
    const std::int32_t index = static_cast<std::int32_t>(type);
    EasingStatics* statics = scripting::StaticsOf<Easing, EasingStatics>();
    if (statics->s_Functions == nullptr)
        statics->s_Functions = scripting::ArrayNew(EaseFunction::ManagedClass(), 2 * kEaseTypeCount, nullptr);
    EaseFunction*& slot =
        scripting::ArrayData<EaseFunction*>(statics->s_Functions)[index + (rate ? kEaseTypeCount : 0)];
    if (slot == nullptr)
    {
        scripting::MethodRecord* method =
            scripting::ClassFindMethod(Easing::ManagedClass(), rate ? kRateNames[index] : kValueNames[index],
                                       3, scripting::kFindStaticOnly);
        auto* made = static_cast<EaseFunction*>(
            scripting::DelegateNew(EaseFunction::ManagedClass(), nullptr, method, nullptr));
        // Set before the delegate goes into the slot, so one taken from the cache already has its
        // direct function.
        made->m_Direct = rate ? kRateFunctions[index] : kValueFunctions[index];
        slot = made;
    }
    return slot;
}
} // namespace

float EaseFunction::Invoke(float start, float end, float value)
{
    // The direct call stands for one target only. A delegate with an invocation list has to go
    // through the runtime to reach its targets.
    if (m_Direct != nullptr && m_InvocationList == nullptr)
        return m_Direct(start, end, value);
    void* arguments[] = {&start, &end, &value};
    scripting::Object* result = scripting::DelegateInvoke(this, arguments, 3, nullptr);
    return result != nullptr ? *static_cast<float*>(scripting::ObjectUnbox(result)) : 0.0f;
}

EaseFunction* Easing::GetEaseFunction(EaseType type)
{
    return CachedDelegate(type, false);
}

EaseFunction* Easing::GetEaseDerivative(EaseType type)
{
    return CachedDelegate(type, true);
}

EaseFn Easing::ValueFunction(EaseType type)
{
    return IsEaseType(type) ? kValueFunctions[static_cast<std::int32_t>(type)] : nullptr;
}

EaseFn Easing::RateFunction(EaseType type)
{
    return IsEaseType(type) ? kRateFunctions[static_cast<std::int32_t>(type)] : nullptr;
}
} // namespace Game

using Game::EaseFunction;
using Game::Easing;

SCRIPTING_VALUE_TYPE(Game::EaseType, Game::kGameNamespace, "EaseType", Game::kGameImageName)
{
// The managed enum takes its names and numbers from the same list, from QuadIn = 0 to ElasticInOut
// = 31.
#define GAME_EASE_VALUE_NAME(Name) builder.Value(#Name, static_cast<std::int64_t>(Game::EaseType::Name));
    GAME_EASE_TYPES(GAME_EASE_VALUE_NAME)
#undef GAME_EASE_VALUE_NAME
}

namespace Game
{
// The member list is included once per purpose, with a macro choosing the expansion: declarations
// in the struct, definitions here and registration below.
#define SCRIPTING_MEMBERS_DEFINE EaseFunction
#include "Game/Services/EaseFunction.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Easing
#include "Game/Services/Easing.members.inc"
} // namespace Game

SCRIPTING_CLASS(EaseFunction, Game::kGameNamespace, "EaseFunction", Game::kGameImageName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Services/EaseFunction.members.inc"
}

SCRIPTING_CLASS(Easing, Game::kGameNamespace, "Easing", Game::kGameImageName)
{
    // Abstract and sealed together are how the runtime's metadata marks a static class.
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract | scripting::kTypeSealed);
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Services/Easing.members.inc"
}
