/*
 * Builds a tone curve from three joined power segments (toe, middle, shoulder), evaluates it, and
 * exposes its coefficients as four-component vectors. Build turns the artist-style settings into
 * two joints, a white level and an overshoot; InitSegments fits the segments to these and rescales
 * them so that white maps to 1. Evaluate divides its input by the white level before it picks a
 * segment, and the uniforms hand out the same normalized values. The segments are overwritten in
 * place, and the uniforms read them through their parent on each call, so they follow the latest
 * Build.
 */
#include "Managed/PostProcessing/Core/FilmicToneCurve.h"

#include <algorithm>
#include <cmath>

#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Registration.h"

namespace Vantorel::Post
{
namespace
{
// The power segment A x^B through (x, y) with the given slope, as (ln A, B). A joint at x <= 0 has no
// such segment; it takes the constant through y.
void Solve(float x, float y, float slope, float& logCoefficient, float& exponent)
{
    // Written as a negated test so that NaN also takes this branch. With exponent 0 the segment
    // evaluates to exp(ln y) = y for a positive input, and log(x) is never taken at zero.
    if (!(x > 0.0f))
    {
        exponent = 0.0f;
        logCoefficient = std::log(y);
        return;
    }
    // The slope of A x^B is B y / x, which gives B; the point then gives ln A. For example x =
    // 0.5, y = 0.25, slope = 1 gives B = 2 and ln A = ln 0.25 - 2 ln 0.5 = 0, which is x^2.
    exponent = slope * x / y;
    logCoefficient = std::log(y) - exponent * std::log(x);
}
} // namespace

// Computes A u^B in log form, with u the shifted and stretched input. At u <= 0, where the
// logarithm is undefined, the power term is 0 and the result is shiftY.
float CurveSegment::Evaluate(float x)
{
    const float u = (x - shiftX) * stretchX;
    const float v = u > 0.0f ? std::exp(logCoefficient + exponent * std::log(u)) : 0.0f;
    return v * stretchY + shiftY;
}

CurveSegment* CurveSegment::New()
{
    auto* made = static_cast<CurveSegment*>(scripting::ObjectNew(ManagedClass()));
    made->Construct();
    return made;
}

// Order is 1 / white level, end of the toe, start of the shoulder. Both joints are in normalized
// units, so a reader must multiply its input by the first component before comparing.
RazezAraruz::Vector4 CurveUniforms::get_curveRange()
{
    if (parent == nullptr)
        scripting::RaiseNullReference();
    return RazezAraruz::Vector4{parent->inverseWhiteLevel, parent->toeEnd, parent->shoulderStart, 0.0f};
}

namespace
{
// Packs the affine part of a segment. The index is 0 for the toe, 1 for the middle and 2 for the
// shoulder, the order InitSegments fills and Evaluate selects.
RazezAraruz::Vector4 PartA(FilmicToneCurve* curve, int index)
{
    if (curve == nullptr)
        scripting::RaiseNullReference();
    CurveSegment* s = curve->Segment(index);
    return RazezAraruz::Vector4{s->shiftX, s->shiftY, s->stretchX, s->stretchY};
}
// Packs the power part, ln A and B, into the first two components; the other two are 0.
RazezAraruz::Vector4 PartB(FilmicToneCurve* curve, int index)
{
    if (curve == nullptr)
        scripting::RaiseNullReference();
    CurveSegment* s = curve->Segment(index);
    return RazezAraruz::Vector4{s->logCoefficient, s->exponent, 0.0f, 0.0f};
}
} // namespace

RazezAraruz::Vector4 CurveUniforms::get_toeA()
{
    return PartA(parent, 0);
}
RazezAraruz::Vector4 CurveUniforms::get_toeB()
{
    return PartB(parent, 0);
}
RazezAraruz::Vector4 CurveUniforms::get_middleA()
{
    return PartA(parent, 1);
}
RazezAraruz::Vector4 CurveUniforms::get_middleB()
{
    return PartB(parent, 1);
}
RazezAraruz::Vector4 CurveUniforms::get_shoulderA()
{
    return PartA(parent, 2);
}
RazezAraruz::Vector4 CurveUniforms::get_shoulderB()
{
    return PartB(parent, 2);
}

// Makes the segments once; later builds change their fields and keep the objects.
void FilmicToneCurve::Construct()
{
    scripting::Exception* failure = nullptr;
    segments = scripting::ArrayNew(CurveSegment::ManagedClass(), kSegmentCount, &failure);
    if (failure != nullptr)
        scripting::Raise(failure);
    for (int i = 0; i < kSegmentCount; ++i)
        scripting::ArraySetReference(segments, static_cast<std::size_t>(i), CurveSegment::New());
    uniforms = static_cast<CurveUniforms*>(scripting::ObjectNew(CurveUniforms::ManagedClass()));
    uniforms->Construct(this);
}

FilmicToneCurve* FilmicToneCurve::New()
{
    auto* made = static_cast<FilmicToneCurve*>(scripting::ObjectNew(ManagedClass()));
    made->Construct();
    return made;
}

void FilmicToneCurve::Build(float toeStrength, float toeLength, float shoulderStrength, float shoulderLength,
                            float shoulderAngle, float gamma)
{
    // The limits keep the formulas below defined: a negative toe length would make pow return NaN,
    // and a shoulder strength of 1 would leave the middle section with no width.
    toeStrength = std::clamp(toeStrength, 0.0f, 1.0f);
    toeLength = std::clamp(toeLength, 0.0f, 1.0f);
    shoulderAngle = std::clamp(shoulderAngle, 0.0f, 1.0f);
    shoulderStrength = std::clamp(shoulderStrength, 0.00001f, 0.99999f);
    shoulderLength = std::max(0.0f, shoulderLength);
    gamma = std::max(0.00001f, gamma);

    // Example: toe length 1, toe strength 0.5 and shoulder strength 0.5 give x0 = 0.5, y0 = 0.25,
    // remaining = 0.75, e = 0.375, and so the second joint (0.875, 0.625). Adding the same e to
    // both coordinates makes the middle a line of slope 1 before normalization.
    const float x0 = std::pow(toeLength, 2.2f) * 0.5f;
    const float y0 = (1.0f - toeStrength) * x0;
    const float remaining = 1.0f - y0;
    const float e = (1.0f - shoulderStrength) * remaining;
    const float x1 = x0 + e;
    const float y1 = y0 + e;
    const float w = x0 + remaining + (EffectUtils::PowerOfTwo(shoulderLength) - 1.0f);
    const float overshootX = w * 2.0f * shoulderAngle * shoulderLength;
    const float overshootY = 0.5f * shoulderAngle * shoulderLength;
    InitSegments(x0, y0, x1, y1, w, overshootX, overshootY, gamma);
}

void FilmicToneCurve::InitSegments(float x0, float y0, float x1, float y1, float w, float overshootX,
                                   float overshootY, float gamma)
{
    whiteLevel = w;
    inverseWhiteLevel = 1.0f / w;
    // Horizontal values are divided by the white level, heights are not. This must precede the
    // slope, which otherwise would not match the normalized input of Evaluate.
    x0 /= w;
    x1 /= w;
    overshootX /= w;

    const float m = x1 - x0 == 0.0f ? 1.0f : (y1 - y0) / (x1 - x0);
    const float b = y0 - m * x0;

    CurveSegment* middle = Segment(1);
    // Rewrites (m x + b)^gamma as m^gamma (x + b/m)^gamma, so the gamma-adjusted line fits the
    // common segment form with ln A = gamma ln m and B = gamma.
    middle->shiftX = -(b / m);
    middle->shiftY = 0.0f;
    middle->stretchX = 1.0f;
    middle->stretchY = 1.0f;
    middle->logCoefficient = gamma * std::log(m);
    middle->exponent = gamma;

    // Derivative of (m x + b)^gamma. The toe and shoulder take this slope at their joints so that
    // they meet the middle without a kink.
    const auto slopeAt = [&](float x) { return gamma * m * std::pow(m * x + b, gamma - 1.0f); };
    const float toeSlope = slopeAt(x0);
    const float shoulderSlope = slopeAt(x1);

    // Joint heights after gamma, kept above zero because Solve takes their logarithm and divides
    // by them.
    const float y0g = std::max(0.00001f, std::pow(y0, gamma));
    const float y1g = std::max(0.00001f, std::pow(y1, gamma));
    const float overshootYg = std::pow(1.0f + overshootY, gamma) - 1.0f;

    toeEnd = x0;
    shoulderStart = x1;

    CurveSegment* toe = Segment(0);
    toe->shiftX = 0.0f;
    toe->shiftY = 0.0f;
    toe->stretchX = 1.0f;
    toe->stretchY = 1.0f;
    Solve(x0, y0g, toeSlope, toe->logCoefficient, toe->exponent);

    CurveSegment* shoulder = Segment(2);
    // The shoulder is solved as a power curve starting at the overshoot point and running back to
    // the joint, so sx and sy are distances from that point. Stretches of -1 then flip both axes,
    // which leaves the slope at the joint unchanged.
    const float sx = (1.0f + overshootX) - x1;
    const float sy = (1.0f + overshootYg) - y1g;
    Solve(sx, sy, shoulderSlope, shoulder->logCoefficient, shoulder->exponent);
    shoulder->shiftX = 1.0f + overshootX;
    shoulder->shiftY = 1.0f + overshootYg;
    shoulder->stretchX = -1.0f;
    shoulder->stretchY = -1.0f;

    // Taken before the loop, which alters the shoulder itself. Scaling shiftY and stretchY of all
    // three segments by one factor makes normalized input 1 yield 1 and keeps the joints closed.
    // With no overshoot the shoulder already gives 1 there, so the scale is 1.
    const float scale = 1.0f / shoulder->Evaluate(1.0f);
    for (int i = 0; i < kSegmentCount; ++i)
    {
        CurveSegment* s = Segment(i);
        s->shiftY *= scale;
        s->stretchY *= scale;
    }
}

float FilmicToneCurve::Evaluate(float x)
{
    const float n = x * inverseWhiteLevel;
    // An input exactly on a joint belongs to the segment to its right. With a toe length of 0 the
    // toe ends at 0, so non-negative input never selects it.
    const int index = n < toeEnd ? 0 : (n < shoulderStart ? 1 : 2);
    return Segment(index)->Evaluate(n);
}
} // namespace Vantorel::Post

using namespace Vantorel::Post;

SCRIPTING_NESTED_CLASS(CurveSegment, FilmicToneCurve, "CurveSegment")
{
    builder.Flags(scripting::kTypePublic);
    builder.Field<&CurveSegment::shiftX>("shiftX");
    builder.Field<&CurveSegment::shiftY>("shiftY");
    builder.Field<&CurveSegment::stretchX>("stretchX");
    builder.Field<&CurveSegment::stretchY>("stretchY");
    builder.Field<&CurveSegment::logCoefficient>("logCoefficient");
    builder.Field<&CurveSegment::exponent>("exponent");
    builder.Constructor<&CurveSegment::Construct>();
    builder.Method<&CurveSegment::Evaluate>("Evaluate");
}

SCRIPTING_NESTED_CLASS(CurveUniforms, FilmicToneCurve, "CurveUniforms")
{
    builder.Flags(scripting::kTypePublic);
    builder.Field<&CurveUniforms::parent>("parent", scripting::kFieldPrivate);
    builder.Constructor<&CurveUniforms::Construct>();
    builder.Method<&CurveUniforms::get_curveRange>("get_curveRange");
    builder.Method<&CurveUniforms::get_toeA>("get_toeA");
    builder.Method<&CurveUniforms::get_toeB>("get_toeB");
    builder.Method<&CurveUniforms::get_middleA>("get_middleA");
    builder.Method<&CurveUniforms::get_middleB>("get_middleB");
    builder.Method<&CurveUniforms::get_shoulderA>("get_shoulderA");
    builder.Method<&CurveUniforms::get_shoulderB>("get_shoulderB");
}

SCRIPTING_CLASS(FilmicToneCurve, kPostProcessingNamespace, "FilmicToneCurve", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic);
    builder.Field<&FilmicToneCurve::whiteLevel>("whiteLevel", scripting::kFieldPrivate);
    builder.Field<&FilmicToneCurve::inverseWhiteLevel>("inverseWhiteLevel", scripting::kFieldPrivate);
    builder.Field<&FilmicToneCurve::toeEnd>("toeEnd", scripting::kFieldPrivate);
    builder.Field<&FilmicToneCurve::shoulderStart>("shoulderStart", scripting::kFieldPrivate);
    builder.Field<&FilmicToneCurve::segments>("segments", scripting::kFieldPrivate);
    // Init-only for managed code: the uniforms object is assigned in Construct, while its getters
    // keep reading the current segments.
    builder.Field<&FilmicToneCurve::uniforms>("uniforms",
                                              scripting::kFieldPublic | scripting::kFieldInitOnly);
    builder.Constructor<&FilmicToneCurve::Construct>();
    builder.Method<&FilmicToneCurve::Build>("Build");
    builder.Method<&FilmicToneCurve::Evaluate>("Evaluate");
}
