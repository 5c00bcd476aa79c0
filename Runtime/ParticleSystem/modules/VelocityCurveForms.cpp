/*
 * Settles which form a curve or a triple is evaluated in and spreads a MinMaxCurve's values over
 * four lanes for the evaluators. Choosing and preparing are independent: preparation fills every
 * field whatever the form, so a y or z curve read in the x curve's form finds defined values. The
 * prepared curve borrows the keyframe curves by pointer, so the MinMaxCurve's records must outlive
 * it.
 */
#include "Runtime/ParticleSystem/modules/VelocityCurveForms.h"

namespace
{
bool RecordIsTwoCurves(uint16_t state)
{
    return state == kCurveModeRandomCurves;
}

void PrepareLanePoly(LanePolyCurve& prepared, const MinMaxCurveBlock* block)
{
    if (block == nullptr)
    {
        for (int k = 0; k < 4; ++k)
            prepared.segment1[k] = prepared.segment2[k] = _mm_setzero_ps();
        prepared.split = _mm_setzero_ps();
        return;
    }
    const TwoSegmentPolyCurve& poly = block->polyCurve;
    // Coefficients are taken as stored: the polynomial forms do not multiply by scalar, while the
    // keyframe form does.
    for (int k = 0; k < 4; ++k)
    {
        prepared.segment1[k] = _mm_set1_ps(poly.segments[0][k]);
        prepared.segment2[k] = _mm_set1_ps(poly.segments[1][k]);
    }
    prepared.split = _mm_set1_ps(poly.splitTime);
}
} // namespace

CurveForm ChooseCurveForm(const MinMaxCurve& curve)
{
    const uint16_t state = curve.minMaxState;
    if (state == kCurveModeRandomConstants)
        return CurveForm::TwoConstants;
    if (state == kCurveModeConstant)
        return CurveForm::Constant;
    // Tested before the plain flag, or an optimized two-curve record would be read as its maximum
    // curve alone.
    if (RecordIsTwoCurves(state) && curve.IsOptimized())
        return CurveForm::TwoPolyCurves;
    if (curve.IsOptimized())
        return CurveForm::PolyCurve;
    return CurveForm::KeyframeCurves;
}

CurveForm ChooseCurveTripleForm(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z)
{
    const uint16_t state = x.minMaxState;
    // One axis without the flag sends all three to the keyframe form.
    const bool optimized = x.IsOptimized() && y.IsOptimized() && z.IsOptimized();
    if (state == kCurveModeRandomConstants)
        return CurveForm::TwoConstants;
    if (state == kCurveModeConstant)
        return CurveForm::Constant;
    if (RecordIsTwoCurves(state) && optimized)
        return CurveForm::TwoPolyCurves;
    if (optimized)
        return CurveForm::PolyCurve;
    return CurveForm::KeyframeCurves;
}

void PrepareLaneCurve(LaneCurve& prepared, const MinMaxCurve& curve)
{
    prepared.scalar = _mm_set1_ps(curve.scalar);
    prepared.minScalar = _mm_set1_ps(curve.minScalar);
    prepared.constantSpan = _mm_sub_ps(prepared.scalar, prepared.minScalar);
    PrepareLanePoly(prepared.maxPoly, curve.maxCurve);
    PrepareLanePoly(prepared.minPoly, curve.minCurve);
    prepared.maxKeys = curve.maxCurve != nullptr ? &curve.maxCurve->curve : nullptr;
    prepared.minKeys = curve.minCurve != nullptr ? &curve.minCurve->curve : nullptr;
    prepared.twoCurves = RecordIsTwoCurves(curve.minMaxState);
}
