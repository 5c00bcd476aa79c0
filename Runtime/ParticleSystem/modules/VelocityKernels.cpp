/*
 * Adds to each particle's animated velocity the velocity that carries it along its orbit and
 * outward from the orbit's centre during its lane's time step. Three nested dispatchers settle the
 * orbital, offset and radial curve forms in turn, passing the same arguments down, and end in one
 * kernel built for that combination. A table of the same kernels serves lookups by explicit forms.
 * The kernel adds to the stored velocities, so a second run over the same range adds the motion
 * again.
 */
#include "Runtime/ParticleSystem/modules/VelocityKernels.h"

#include <array>
#include <utility>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"

namespace
{
// The nine (or twelve) matrix elements a kernel reads, in all four lanes.
struct LaneMatrix
{
    // Indexed by row, then column. Column 3 is the translation and stays zero when only three
    // columns are loaded.
    FloatLanes e[3][4];
};
LaneMatrix SplatMatrix(const Matrix4x4f& m, int columns)
{
    LaneMatrix lanes{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < columns; ++c)
            lanes.e[r][c] = _mm_set1_ps(m.Get(r, c));
    return lanes;
}

// Each helper is a single lane operation, so a product and a sum in the formulas below round
// separately, as the lane rules ask.
FloatLanes Mul(FloatLanes a, FloatLanes b)
{
    return _mm_mul_ps(a, b);
}
FloatLanes Add(FloatLanes a, FloatLanes b)
{
    return _mm_add_ps(a, b);
}
FloatLanes Sub(FloatLanes a, FloatLanes b)
{
    return _mm_sub_ps(a, b);
}

// Inside the particle loop NaNs are made the default NaN once, where the velocity is stored.
constexpr lane_detail::LaneNaNs kAnyNaN = lane_detail::LaneNaNs::kAny;
} // namespace

// Takes the position into orbit space relative to the centre, turns it by this step's angles,
// pushes it outward, and converts the resulting displacement to a velocity in simulation space.
// With identity matrices, centre 0, no rotation, position (1, 0, 0), radial speed 2 and a step of
// 0.5, the push is 1, the displacement (1, 0, 0), and dividing by the step adds 2 to the x
// velocity.
template <CurveForm kOrbital, CurveForm kOffset, CurveForm kRadial>
void OrbitalVelocityKernel(ORBITAL_VELOCITY_KERNEL_PARAMETERS)
{
    if (fromIndex >= toIndex)
        return;
    LaneFlushToZeroScope flushToZero;

    LaneCurveTriple orbital, offset;
    PrepareLaneCurveTriple<kOrbital>(orbital, orbitalX, orbitalY, orbitalZ);
    PrepareLaneCurveTriple<kOffset>(offset, orbitalOffsetX, orbitalOffsetY, orbitalOffsetZ);
    LaneCurve radialCurve;
    PrepareLaneCurve(radialCurve, radial);

    // Positions need the translation column; the displacement taken back to simulation space is a
    // difference of two points, so three columns are enough there.
    const LaneMatrix toOrbit = SplatMatrix(simulationToOrbit, 4);
    const LaneMatrix toSimulation = SplatMatrix(orbitToSimulation, 3);
    // Four steps, one per lane, reused for every block: the particle at fromIndex + n takes
    // timeStep[n % 4].
    const FloatLanes dt = _mm_loadu_ps(timeStep);
    const FloatLanes invDt = LaneReciprocal(dt);
    // A zero (or denormal) step has an infinite reciprocal: such a lane adds nothing.
    const LaneMask liveStep = {
        _mm_andnot_ps(lane_detail::IsZeroOrDenormal(dt).bits, _mm_castsi128_ps(_mm_set1_epi32(-1)))};
    const FloatLanes timeScale = _mm_castsi128_ps(_mm_set1_epi32(int32_t(kCurveTimeScaleBits)));
    const bool speedModifier = particles.usesSpeedMultiplier;

    float* velocity[3] = {particles.animatedVelocity[0].data(), particles.animatedVelocity[1].data(),
                          particles.animatedVelocity[2].data()};
    const float* position[3] = {particles.position[0].data(), particles.position[1].data(),
                                particles.position[2].data()};
    const float* age = particles.agePercent.data();
    const uint32_t* seeds = particles.randomSeed.data();
    // Null without the speed multiplier; the loop loads from it only under the same flag.
    const float* modifiers = speedModifier ? particles.speedMultiplier.data() : nullptr;

    // 64-bit block start: a range ending near 2^32 must not wrap around.
    for (uint64_t block = fromIndex; block < toIndex; block += 4)
    {
        // Blocks are always whole: for the range 0 to 6 they start at 0 and 4, and the second also
        // reads and writes slots 6 and 7, so the arrays must extend that far.
        const size_t i = size_t(block);
        const FloatLanes t = Mul(_mm_loadu_ps(age + i), timeScale);

        FloatLanes omega[3], centre[3];
        // The generators are seeded afresh from the particle's seed on each call, so a particle
        // with an unchanged seed keeps the same blend factors from step to step.
        EvaluatePreparedTriple4<kOrbital>(orbital, t, seeds + i, kRandomStreamOrbital, omega);
        EvaluatePreparedTriple4<kOffset>(offset, t, seeds + i, kRandomStreamOffset, centre);
        FloatLanes rho = EvaluatePreparedSingle4<kRadial>(radialCurve, t, seeds + i, kRandomStreamRadial);

        FloatLanes modifier = _mm_setzero_ps();
        if (speedModifier)
        {
            modifier = _mm_loadu_ps(modifiers + i);
            // The rates are scaled here and the displacement is divided by the same multiplier
            // further down. Radial motion alone comes out unchanged: speed 2, multiplier 3 and
            // step 0.5 give a push of 3, divided back to 1. A turn does not cancel this way, since
            // its displacement is not proportional to the angle.
            for (FloatLanes& w : omega)
                w = Mul(w, modifier);
            rho = Mul(rho, modifier);
        }

        FloatLanes sx, cx, sy, cy, sz, cz;
        LaneSinCos<kAnyNaN>(Mul(omega[0], dt), sx, cx);
        LaneSinCos<kAnyNaN>(Mul(omega[1], dt), sy, cy);
        LaneSinCos<kAnyNaN>(Mul(omega[2], dt), sz, cz);

        const FloatLanes px = _mm_loadu_ps(position[0] + i);
        const FloatLanes py = _mm_loadu_ps(position[1] + i);
        const FloatLanes pz = _mm_loadu_ps(position[2] + i);
        FloatLanes r[3];
        for (int row = 0; row < 3; ++row)
        {
            const FloatLanes* m = toOrbit.e[row];
            const FloatLanes point = Add(Add(Add(Mul(m[0], px), Mul(m[1], py)), Mul(m[2], pz)), m[3]);
            // The offset curves give the centre in orbit space, so it is subtracted after the
            // transform.
            r[row] = Sub(point, centre[row]);
        }

        // Turned about z, then x, then y.
        const FloatLanes xx = Add(Mul(cy, cz), Mul(sz, Mul(sx, sy)));
        const FloatLanes xy = Sub(Mul(sy, Mul(cz, sx)), Mul(cy, sz));
        const FloatLanes xz = Mul(cx, sy);
        const FloatLanes yx = Mul(cx, sz);
        const FloatLanes yy = Mul(cx, cz);
        const FloatLanes zx = Sub(Mul(sz, Mul(cy, sx)), Mul(cz, sy));
        const FloatLanes zy = Add(Mul(sx, Mul(cy, cz)), Mul(sy, sz));
        const FloatLanes zz = Mul(cx, cy);
        // A quarter turn about z alone has cz = 0 and sz = 1, giving xx = 0, xy = −1, yx = 1 and
        // yy = 0, so (1, 0, 0) becomes (0, 1, 0).
        const FloatLanes qx = Add(Add(Mul(xx, r[0]), Mul(xy, r[1])), Mul(xz, r[2]));
        // The matrix element for y and z is −sx, hence the subtraction.
        const FloatLanes qy = Sub(Add(Mul(yx, r[0]), Mul(yy, r[1])), Mul(sx, r[2]));
        const FloatLanes qz = Add(Add(Mul(zx, r[0]), Mul(zy, r[1])), Mul(zz, r[2]));

        // Normalised on copies because q itself is still needed. The direction is that of the
        // turned position, so the radial push follows the particle round the orbit.
        FloatLanes nx = qx, ny = qy, nz = qz;
        LaneNormalizeOrZero<kAnyNaN>(nx, ny, nz);
        const FloatLanes step = Mul(rho, dt);
        // New position minus old, both relative to the centre, so the centre cancels and is never
        // added back.
        const FloatLanes d[3] = {Sub(Add(qx, Mul(nx, step)), r[0]), Sub(Add(qy, Mul(ny, step)), r[1]),
                                 Sub(Add(qz, Mul(nz, step)), r[2])};

        FloatLanes w[3];
        for (int row = 0; row < 3; ++row)
        {
            const FloatLanes* a = toSimulation.e[row];
            w[row] = Add(Add(Mul(a[0], d[0]), Mul(a[1], d[1])), Mul(a[2], d[2]));
        }
        if (speedModifier)
        {
            // One mask serves all three components, as they share the divisor.
            const LaneMask keep = LaneDivisorKeep(modifier);
            for (FloatLanes& component : w)
                component = LaneDivideGuarded<kAnyNaN>(component, modifier, keep);
        }

        for (int c = 0; c < 3; ++c)
        {
            const FloatLanes old = _mm_loadu_ps(velocity[c] + i);
            const FloatLanes sum = lane_detail::CanonicalNaN(Add(old, Mul(invDt, w[c])));
            // Selected after the addition: in a lane with a zero step the infinite reciprocal can
            // turn the sum into infinity or NaN, and the old value is written back instead.
            _mm_storeu_ps(velocity[c] + i, LaneSelect(liveStep, sum, old));
        }
    }
}

// Last level: the orbital and offset forms are already fixed. ChooseCurveForm returns one of the
// five cases, so the kernel pointer is set before the call.
template <CurveForm kOrbital, CurveForm kOffset>
void DispatchOrbitalByRadialForm(ORBITAL_VELOCITY_KERNEL_PARAMETERS)
{
    OrbitalVelocityKernelFunction kernel = nullptr;
    switch (ChooseCurveForm(radial))
    {
        case CurveForm::Constant:
            kernel = &OrbitalVelocityKernel<kOrbital, kOffset, CurveForm::Constant>;
            break;
        case CurveForm::TwoConstants:
            kernel = &OrbitalVelocityKernel<kOrbital, kOffset, CurveForm::TwoConstants>;
            break;
        case CurveForm::TwoPolyCurves:
            kernel = &OrbitalVelocityKernel<kOrbital, kOffset, CurveForm::TwoPolyCurves>;
            break;
        case CurveForm::PolyCurve:
            kernel = &OrbitalVelocityKernel<kOrbital, kOffset, CurveForm::PolyCurve>;
            break;
        case CurveForm::KeyframeCurves:
            kernel = &OrbitalVelocityKernel<kOrbital, kOffset, CurveForm::KeyframeCurves>;
            break;
    }
    kernel(orbitalX, orbitalY, orbitalZ, orbitalOffsetX, orbitalOffsetY, orbitalOffsetZ, radial, particles,
           fromIndex, toIndex, orbitToSimulation, simulationToOrbit, timeStep);
}

// Middle level: the offset triple's form follows its x curve's state and the optimized flags of
// all three curves.
template <CurveForm kOrbital>
void DispatchOrbitalByOffsetForm(ORBITAL_VELOCITY_KERNEL_PARAMETERS)
{
    OrbitalVelocityKernelFunction dispatch = nullptr;
    switch (ChooseCurveTripleForm(orbitalOffsetX, orbitalOffsetY, orbitalOffsetZ))
    {
        case CurveForm::Constant:
            dispatch = &DispatchOrbitalByRadialForm<kOrbital, CurveForm::Constant>;
            break;
        case CurveForm::TwoConstants:
            dispatch = &DispatchOrbitalByRadialForm<kOrbital, CurveForm::TwoConstants>;
            break;
        case CurveForm::TwoPolyCurves:
            dispatch = &DispatchOrbitalByRadialForm<kOrbital, CurveForm::TwoPolyCurves>;
            break;
        case CurveForm::PolyCurve:
            dispatch = &DispatchOrbitalByRadialForm<kOrbital, CurveForm::PolyCurve>;
            break;
        case CurveForm::KeyframeCurves:
            dispatch = &DispatchOrbitalByRadialForm<kOrbital, CurveForm::KeyframeCurves>;
            break;
    }
    dispatch(orbitalX, orbitalY, orbitalZ, orbitalOffsetX, orbitalOffsetY, orbitalOffsetZ, radial, particles,
             fromIndex, toIndex, orbitToSimulation, simulationToOrbit, timeStep);
}

// The template's body is in this source file, so these instantiations provide the five functions
// that other source files can link to.
template void DispatchOrbitalByOffsetForm<CurveForm::Constant>(ORBITAL_VELOCITY_KERNEL_PARAMETERS);
template void DispatchOrbitalByOffsetForm<CurveForm::TwoConstants>(ORBITAL_VELOCITY_KERNEL_PARAMETERS);
template void DispatchOrbitalByOffsetForm<CurveForm::TwoPolyCurves>(ORBITAL_VELOCITY_KERNEL_PARAMETERS);
template void DispatchOrbitalByOffsetForm<CurveForm::PolyCurve>(ORBITAL_VELOCITY_KERNEL_PARAMETERS);
template void DispatchOrbitalByOffsetForm<CurveForm::KeyframeCurves>(ORBITAL_VELOCITY_KERNEL_PARAMETERS);

// The orbital form is taken from the caller and not compared with the curves: it should be what
// ChooseCurveTripleForm gives for them, or the kernel reads the wrong fields.
void DispatchOrbitalVelocity(CurveForm orbitalForm, ORBITAL_VELOCITY_KERNEL_PARAMETERS)
{
    OrbitalVelocityKernelFunction dispatch = nullptr;
    switch (orbitalForm)
    {
        case CurveForm::Constant:
            dispatch = &DispatchOrbitalByOffsetForm<CurveForm::Constant>;
            break;
        case CurveForm::TwoConstants:
            dispatch = &DispatchOrbitalByOffsetForm<CurveForm::TwoConstants>;
            break;
        case CurveForm::TwoPolyCurves:
            dispatch = &DispatchOrbitalByOffsetForm<CurveForm::TwoPolyCurves>;
            break;
        case CurveForm::PolyCurve:
            dispatch = &DispatchOrbitalByOffsetForm<CurveForm::PolyCurve>;
            break;
        case CurveForm::KeyframeCurves:
            dispatch = &DispatchOrbitalByOffsetForm<CurveForm::KeyframeCurves>;
            break;
    }
    // A value outside the enumeration leaves the pointer null, and no velocity changes.
    if (dispatch != nullptr)
        dispatch(orbitalX, orbitalY, orbitalZ, orbitalOffsetX, orbitalOffsetY, orbitalOffsetZ, radial,
                 particles, fromIndex, toIndex, orbitToSimulation, simulationToOrbit, timeStep);
}

namespace
{
template <size_t... kIndex>
constexpr std::array<OrbitalVelocityKernelFunction, sizeof...(kIndex)>
MakeKernelTable(std::index_sequence<kIndex...>)
{
    // The index is a three-digit number in base 5: orbital, offset, radial. Entry 67 gives 67 / 25
    // = 2, 67 / 5 % 5 = 3 and 67 % 5 = 2, that is TwoPolyCurves, PolyCurve, TwoPolyCurves. This
    // relies on the forms being numbered 0 to 4 without gaps.
    return {
        &OrbitalVelocityKernel<CurveForm(kIndex / 25), CurveForm(kIndex / 5 % 5), CurveForm(kIndex % 5)>...};
}
// Naming every entry instantiates all 125 kernels. Another curve form would change the 5, the 25
// and the 125 here and the factors in the lookup.
constexpr std::array<OrbitalVelocityKernelFunction, 125> kKernelTable =
    MakeKernelTable(std::make_index_sequence<125>());
} // namespace

OrbitalVelocityKernelFunction GetOrbitalVelocityKernel(CurveForm orbital, CurveForm offset, CurveForm radial)
{
    // Must mirror the table's numbering: forms 2, 3 and 2 give 50 + 15 + 2 = 67.
    const size_t index = size_t(orbital) * 25 + size_t(offset) * 5 + size_t(radial);
    return index < kKernelTable.size() ? kKernelTable[index] : nullptr;
}
