/*
 * Computes for each particle a position from 0 up to 1 in its texture sheet animation: start frame
 * plus frame curve times cycles, wrapped to its fraction and, in the one-row layout, squeezed into
 * one row's share. Work is specialised at compile time by curve form and row kind, so the inner
 * loop has no such branches. UVFrameRun picks a dispatcher by the form of the frame curve, the
 * dispatcher picks a kernel by the form of the start curve, and the kernel runs the loop four
 * particles at a time. Arrays are read and written in whole groups of four, so they need room up
 * to the count rounded up.
 */
#include "Runtime/ParticleSystem/modules/UVFrameKernels.h"

#include <cmath>
#include <cstddef>

#include "Runtime/ParticleSystem/ParticleStorage.h"

namespace
{
// floor(v) by truncation toward zero, minus 1 where the truncation is above v; magnitudes of 2^23
// and more are already whole (and would overflow the integer conversion).
LANE_INLINE FloatLanes LaneFloor(FloatLanes v)
{
    const FloatLanes truncated = _mm_cvtepi32_ps(_mm_cvttps_epi32(v));
    // For -1.5 the truncation gives -1, which is above the value, so 1 is taken off and the result
    // is -2. For 2.5 it gives 2 and nothing is taken off.
    const FloatLanes floored =
        _mm_sub_ps(truncated, _mm_and_ps(_mm_cmpgt_ps(truncated, v), _mm_set1_ps(1.0f)));
    // Clears the sign bit to get the absolute value, so large negative inputs are passed through
    // as well.
    const FloatLanes magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
    return LaneSelect(LaneMask{_mm_cmpge_ps(magnitude, _mm_set1_ps(8388608.0f))}, v, floored);
}

// A count below one (the stored settings never give one) reads as a single tile.
float TileCount(int32_t tiles)
{
    return tiles < 1 ? 1.0f : float(tiles);
}

// h = tilesX × (1 / (tilesX × tilesY)), formed from floats so no integer product overflows.
float RowShare(const UVFrameRow& row)
{
    const float x = TileCount(row.tilesX);
    // Comes to one row's height as a part of the whole: 4 by 2 tiles give 4 * (1 / 8) = 0.5.
    return x * (1.0f / (x * TileCount(row.tilesY)));
}

// How the wrapped position is placed: over the full range, in one row shared by all particles, or
// in a row drawn for each particle.
enum class RowKind
{
    None,
    Fixed,
    Random,
};

template <RowKind R, CurveForm F, CurveForm S>
void FrameLoop(float cycles, const MinMaxCurve& frameOverTime, const MinMaxCurve& startFrame,
               const ParticleStorage& particles, float* out, const UVFrameRow& row)
{
    LaneFlushToZeroScope flushToZero;
    LaneCurve frame;
    LaneCurve start;
    PrepareLaneCurve(frame, frameOverTime);
    PrepareLaneCurve(start, startFrame);
    const FloatLanes cyclesLanes = _mm_set1_ps(cycles);
    // The scale is kept as a bit pattern and reinterpreted, not converted, as floats. It takes age
    // percentages to the time the curves are evaluated at.
    const FloatLanes timeScale = _mm_castsi128_ps(_mm_set1_epi32(int32_t(kCurveTimeScaleBits)));
    const float h = RowShare(row);
    const FloatLanes share = _mm_set1_ps(h);
    const FloatLanes rows = _mm_set1_ps(TileCount(row.tilesY));
    FloatLanes fixedStart = _mm_setzero_ps();
    if constexpr (R == RowKind::Fixed)
    {
        const int32_t last = row.tilesY > 1 ? row.tilesY - 1 : 0;
        // Holds the row within the sheet: with 4 rows, index 9 becomes 3 and -1 becomes 0.
        const int32_t k = row.rowIndex < 0 ? 0 : (row.rowIndex < last ? row.rowIndex : last);
        const float q = float(k) * h;
        // With 4 rows and row 3, h is 0.25 and q is 0.75, so the start is floor(3) * 0.25 = 0.75.
        fixedStart = _mm_set1_ps(std::floor(TileCount(row.tilesY) * q) * h);
    }
    const size_t count = particles.GetParticleCount();
    const uint32_t* seeds = particles.randomSeed.data();
    const float* age = particles.agePercent.data();
    // Six particles take two passes, which touch entries 0 to 7 of the seeds, the output and,
    // where used, the ages.
    for (size_t i = 0; i < count; i += 4)
    {
        FloatLanes t = _mm_setzero_ps();
        // Constant forms do not depend on time, so the ages are not loaded for them.
        if constexpr (F != CurveForm::Constant && F != CurveForm::TwoConstants)
            t = _mm_mul_ps(_mm_loadu_ps(age + i), timeScale);
        const FloatLanes f = EvaluatePreparedSingle4<F>(frame, t, seeds + i, kUVFrameOverTimeStream);
        // The start frame is evaluated at time 0, so it does not move as the particle ages. The
        // seed is the same as above but the stream constant is its own.
        const FloatLanes s =
            EvaluatePreparedSingle4<S>(start, _mm_setzero_ps(), seeds + i, kUVStartFrameStream);
        const FloatLanes v = _mm_add_ps(s, _mm_mul_ps(f, cyclesLanes));
        // Start 0.25, curve 0.5 and 3 cycles give 1.75, which wraps to 0.75. A negative sum wraps
        // upward, -0.25 to 0.75, and a whole number wraps to 0.
        const FloatLanes p = _mm_sub_ps(v, LaneFloor(v));
        if constexpr (R == RowKind::None)
            _mm_storeu_ps(out + i, p);
        else
        {
            FloatLanes rowStart = fixedStart;
            if constexpr (R == RowKind::Random)
            {
                FloatLanes q;
                // The draw depends on the particle's seed and not on its age, so a particle keeps
                // its row while its seed stays. With 4 rows, a draw of 0.6 gives floor(2.4) = 2
                // and a start of 0.5.
                ParticleRandom4<1>(seeds + i, kUVRowStream, &q);
                rowStart = _mm_mul_ps(LaneFloor(_mm_mul_ps(rows, q)), share);
            }
            const FloatLanes rowEnd = _mm_add_ps(rowStart, share);
            // Blends from the row's start to its end: start 0.5, share 0.25 and position 0.75 give
            // 0.6875.
            _mm_storeu_ps(out + i, _mm_add_ps(rowStart, _mm_mul_ps(p, _mm_sub_ps(rowEnd, rowStart))));
        }
    }
}

template <bool kOneRow, CurveForm F, CurveForm S>
void FrameKernel(float cycles, const MinMaxCurve& frameOverTime, const MinMaxCurve& startFrame,
                 const ParticleStorage& particles, float* out, const UVFrameRow& row)
{
    // The choice between random and fixed row is the one made at run time, once per call and
    // outside the loop.
    if constexpr (!kOneRow)
        FrameLoop<RowKind::None, F, S>(cycles, frameOverTime, startFrame, particles, out, row);
    else if (row.randomRow)
        FrameLoop<RowKind::Random, F, S>(cycles, frameOverTime, startFrame, particles, out, row);
    else
        FrameLoop<RowKind::Fixed, F, S>(cycles, frameOverTime, startFrame, particles, out, row);
}

// Both curves constant outside the one-row layout: one value for every particle.
void ConstantFrames(float cycles, const MinMaxCurve& frameOverTime, const MinMaxCurve& startFrame,
                    const ParticleStorage& particles, float* out, const UVFrameRow&)
{
    const float v = startFrame.scalar + frameOverTime.scalar * cycles;
    const float p = v - std::floor(v);
    // Fills the same rounded-up length as the lane loop, so 6 particles write 8 values.
    const size_t padded = (particles.GetParticleCount() + 3) & ~size_t(3);
    for (size_t i = 0; i < padded; ++i)
        out[i] = p;
}

// Indexed by the number of the start curve's form, so the entries must stay in the order of the
// CurveForm values. The tables below follow the same rule.
template <bool kOneRow, CurveForm F>
constexpr UVFrameFunction kKernelsByStart[kCurveFormCount] = {
    FrameKernel<kOneRow, F, CurveForm::Constant>,       FrameKernel<kOneRow, F, CurveForm::TwoConstants>,
    FrameKernel<kOneRow, F, CurveForm::TwoPolyCurves>,  FrameKernel<kOneRow, F, CurveForm::PolyCurve>,
    FrameKernel<kOneRow, F, CurveForm::KeyframeCurves>,
};

template <UVFrameGroup G, CurveForm F>
void FrameDispatcher(float cycles, const MinMaxCurve& frameOverTime, const MinMaxCurve& startFrame,
                     const ParticleStorage& particles, float* out, const UVFrameRow& row)
{
    const CurveForm startForm = ChooseCurveForm(startFrame);
    // The one-row layout is left out because ConstantFrames ignores the row, and a random row
    // differs between particles even when both curves are constant.
    if constexpr (G != UVFrameGroup::OneRow && F == CurveForm::Constant)
        if (startForm == CurveForm::Constant)
            return ConstantFrames(cycles, frameOverTime, startFrame, particles, out, row);
    // The sprite list and the whole sheet use the same kernels; only the one-row layout needs its
    // own set.
    kKernelsByStart<G == UVFrameGroup::OneRow, F>[int(startForm)](cycles, frameOverTime, startFrame,
                                                                  particles, out, row);
}

template <UVFrameGroup G>
constexpr UVFrameFunction kDispatchers[kCurveFormCount] = {
    FrameDispatcher<G, CurveForm::Constant>,       FrameDispatcher<G, CurveForm::TwoConstants>,
    FrameDispatcher<G, CurveForm::TwoPolyCurves>,  FrameDispatcher<G, CurveForm::PolyCurve>,
    FrameDispatcher<G, CurveForm::KeyframeCurves>,
};

// Indexed first by the frame curve's form, then by the start curve's.
template <bool kOneRow>
constexpr const UVFrameFunction* kKernelTables[kCurveFormCount] = {
    kKernelsByStart<kOneRow, CurveForm::Constant>,       kKernelsByStart<kOneRow, CurveForm::TwoConstants>,
    kKernelsByStart<kOneRow, CurveForm::TwoPolyCurves>,  kKernelsByStart<kOneRow, CurveForm::PolyCurve>,
    kKernelsByStart<kOneRow, CurveForm::KeyframeCurves>,
};

bool FormInRange(CurveForm form)
{
    // As unsigned, a negative form becomes a huge number, so one comparison rejects both ends.
    return unsigned(form) < unsigned(kCurveFormCount);
}
} // namespace

UVFrameFunction UVFrameDispatch(UVFrameGroup group, CurveForm frameForm)
{
    if (!FormInRange(frameForm))
        return nullptr;
    switch (group)
    {
        case UVFrameGroup::SpriteList:
            return kDispatchers<UVFrameGroup::SpriteList>[int(frameForm)];
        case UVFrameGroup::WholeSheet:
            return kDispatchers<UVFrameGroup::WholeSheet>[int(frameForm)];
        case UVFrameGroup::OneRow:
            return kDispatchers<UVFrameGroup::OneRow>[int(frameForm)];
    }
    // Reached when the group is none of the listed values.
    return nullptr;
}

// Unlike UVFrameDispatch, this returns the kernel for a known pair of forms directly. Two constant
// curves therefore get the general loop here and not the ConstantFrames shortcut.
UVFrameFunction UVFrameKernel(UVFrameGroup group, CurveForm frameForm, CurveForm startForm)
{
    if (!FormInRange(frameForm) || !FormInRange(startForm))
        return nullptr;
    if (group == UVFrameGroup::OneRow)
        return kKernelTables<true>[int(frameForm)][int(startForm)];
    if (group == UVFrameGroup::SpriteList || group == UVFrameGroup::WholeSheet)
        return kKernelTables<false>[int(frameForm)][int(startForm)];
    return nullptr;
}

void UVFrameRun(UVFrameGroup group, float cycles, const MinMaxCurve& frameOverTime,
                const MinMaxCurve& startFrame, const ParticleStorage& particles, float* out,
                const UVFrameRow& row)
{
    // If no dispatcher fits, nothing is called and the output keeps its old contents.
    if (const UVFrameFunction dispatch = UVFrameDispatch(group, ChooseCurveForm(frameOverTime)))
        dispatch(cycles, frameOverTime, startFrame, particles, out, row);
}
