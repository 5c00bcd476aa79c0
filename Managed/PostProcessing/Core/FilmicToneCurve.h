#pragma once
// The parametric tone curve of colour grading ("PostProcessing.dll"): six artistic values become a
// white point and three power segments (toe, linear middle, shoulder) that meet with equal value and
// slope; the curve evaluates itself and hands seven vectors to the grading programs, which evaluate
// the same segments.
//
// - CurveSegment: shiftX, shiftY, stretchX, stretchY, logCoefficient, exponent. Evaluate(x):
//   u = (x - shiftX) * stretchX; v = exp(logCoefficient + exponent * ln u) when u > 0, else 0;
//   v * stretchY + shiftY.
// - FilmicToneCurve: whiteLevel W, inverseWhiteLevel, toeEnd x0 and shoulderStart x1 (normalised by
//   W), `segments` (toe, middle, shoulder) and `uniforms`. Build(toeStrength, toeLength,
//   shoulderStrength, shoulderLength, shoulderAngle, gamma) clamps its inputs (strengths, toe length
//   and angle to 0..1, the shoulder strength inside (0, 1), the shoulder length to >= 0, gamma to
//   >= 0.00001), places the joints, fits the power segments through them with the middle line's
//   slope, and scales every segment's output so that the curve is 1 at the white point.
//   Evaluate(x): the segment of x / W (toe below toeEnd, middle below shoulderStart, else shoulder).
// - CurveUniforms: curveRange (1 / W, x0, x1, 0), toeA / middleA / shoulderA (shiftX, shiftY,
//   stretchX, stretchY) and toeB / middleB / shoulderB (logCoefficient, exponent, 0, 0).
//
// Safe form: fitting a power segment through a joint at x = 0 (toe length 0) would compute
// 0 * ln 0, a NaN coefficient (and, for gamma below 1, an infinite slope times 0) that the programs
// would receive; a joint at x <= 0 takes exponent 0 and logCoefficient ln y, the constant segment
// through the joint's value.
//
// Threads: main thread only (a curve is rebuilt in place).

#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Vantorel::Post
{
struct CurveSegment : scripting::Object
{
    SCRIPTING_OBJECT(CurveSegment, scripting::Object)

    float shiftX;
    float shiftY;
    float stretchX;
    float stretchY;
    float logCoefficient;
    float exponent;

    void Construct() {}
    float Evaluate(float x);
    static CurveSegment* New();
};

struct FilmicToneCurve;

struct CurveUniforms : scripting::Object
{
    SCRIPTING_OBJECT(CurveUniforms, scripting::Object)

    FilmicToneCurve* parent;

    void Construct(FilmicToneCurve* owner) { parent = owner; }
    RazezAraruz::Vector4 get_curveRange();
    RazezAraruz::Vector4 get_toeA();
    RazezAraruz::Vector4 get_toeB();
    RazezAraruz::Vector4 get_middleA();
    RazezAraruz::Vector4 get_middleB();
    RazezAraruz::Vector4 get_shoulderA();
    RazezAraruz::Vector4 get_shoulderB();
};

struct FilmicToneCurve : scripting::Object
{
    SCRIPTING_OBJECT(FilmicToneCurve, scripting::Object)

    static inline constexpr int kSegmentCount = 3;

    float whiteLevel;
    float inverseWhiteLevel;
    float toeEnd;
    float shoulderStart;
    scripting::Array* segments; // CurveSegment[3]
    CurveUniforms* uniforms;

    void Construct();
    static FilmicToneCurve* New();
    CurveSegment* Segment(int index)
    {
        return static_cast<CurveSegment*>(
            scripting::ArrayGetReference(segments, static_cast<std::size_t>(index)));
    }
    void Build(float toeStrength, float toeLength, float shoulderStrength, float shoulderLength,
               float shoulderAngle, float gamma);
    float Evaluate(float x);

private:
    void InitSegments(float x0, float y0, float x1, float y1, float w, float overshootX, float overshootY,
                      float gamma);
};
} // namespace Vantorel::Post
