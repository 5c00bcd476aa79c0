/*
 * Places newly born particles on an emitter shape and gives them a start velocity, four at a time
 * in SSE lanes. Emit gathers the settings, EmitShape picks the emitter by shape type and spawn
 * mode, and the emitter fills a batch of positions and directions in the shape's own space.
 * FinishBatch then blends in randomness, applies the shape and emitter matrices and writes the
 * storage; a texture or surface colour comes last. The draws share the module's one generator, so
 * their number and order decide the results.
 */
#include "Runtime/ParticleSystem/modules/ShapeEmission.h"

#include <algorithm>

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/modules/ShapeModule.h"

namespace
{
constexpr float kDegreesToRadians = 0.0174532924f;
constexpr float kTurnsPerRadian = 0.159154937f;

LANE_INLINE FloatLanes Splat(float v)
{
    return _mm_set1_ps(v);
}

// Each particle's start direction through a 3×3 transform.
LANE_INLINE void Rotate(const ShapeTransform& m, FloatLanes x, FloatLanes y, FloatLanes z, FloatLanes out[3])
{
    for (int r = 0; r < 3; ++r)
        out[r] =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(Splat(m.column[0][r]), x), _mm_mul_ps(Splat(m.column[1][r]), y)),
                       _mm_mul_ps(Splat(m.column[2][r]), z));
}

LANE_INLINE void RotateUnlessIdentity(const ShapeTransform& m, bool identity, const FloatLanes in[3],
                                      FloatLanes out[3])
{
    if (identity)
    {
        for (int a = 0; a < 3; ++a)
            out[a] = in[a];
        return;
    }
    Rotate(m, in[0], in[1], in[2], out);
}

// The unit vector of (x, y, z), or (0, 0, 1) where the squared length is not above 1e-30.
LANE_INLINE void NormalizeOrForward(FloatLanes& x, FloatLanes& y, FloatLanes& z)
{
    const FloatLanes length = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z));
    const FloatLanes r = LaneReciprocalSqrtFinite(length);
    // The lanes cannot branch apart, so the reciprocal root is taken for the whole group and the
    // mask then picks per lane: a zero direction becomes +z while its neighbours keep their own
    // results.
    const LaneMask keep = LaneGreater(length, lane_detail::Splat(kLaneSquaredLengthGuardBits));
    x = LaneSelect(keep, _mm_mul_ps(x, r), _mm_setzero_ps());
    y = LaneSelect(keep, _mm_mul_ps(y, r), _mm_setzero_ps());
    z = LaneSelect(keep, _mm_mul_ps(z, r), _mm_set1_ps(1.0f));
}

// A uniform unit direction from two draws: φ = 2π r1, z = 2 r2 − 1.
LANE_INLINE void RandomUnitDirection(XorshiftRandomX4& random, FloatLanes out[3])
{
    // An even z gives an even spread over the sphere, because equal slices of height cover equal
    // areas. A draw of r2 = 0.75 gives z = 0.5 and a circle of radius s = √(1 − 0.25) ≈ 0.866 for
    // φ to run around.
    const FloatLanes r1 = ShapeRandomDraw(random);
    const FloatLanes r2 = ShapeRandomDraw(random);
    FloatLanes sine, cosine;
    LaneSinCos<lane_detail::LaneNaNs::kAny>(_mm_mul_ps(Splat(kShapeTwoPi), r1), sine, cosine);
    const FloatLanes z = _mm_sub_ps(_mm_mul_ps(Splat(2.0f), r2), Splat(1.0f));
    const FloatLanes s = LaneSqrt(_mm_sub_ps(Splat(1.0f), _mm_mul_ps(z, z)));
    out[0] = _mm_mul_ps(s, cosine);
    out[1] = _mm_mul_ps(s, sine);
    out[2] = z;
}

LANE_INLINE FloatLanes Lerp(FloatLanes a, FloatLanes b, FloatLanes t)
{
    return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), t));
}

LANE_INLINE FloatLanes Load(const ParticleFloatArray& array, size_t index)
{
    return _mm_loadu_ps(array.data() + index);
}

LANE_INLINE void Store(ParticleFloatArray& array, size_t index, FloatLanes v)
{
    // Four floats are written whatever the live count, so the array must have room up to index +
    // 3.
    _mm_storeu_ps(array.data() + index, v);
}

// ---- Spawn modes ------------------------------------------------------------------------------------

// A walked parameter: its range, step and progress values, and the reciprocals the modes use.
struct ModeParameter
{
    // Range and step are in radians for the arc and in the radius's own unit for the edge. Walk
    // starts at current for fraction 0 and goes back to previous at fraction 1.
    float range = 0.0f;
    float step = 0.0f;
    float current = 0.0f;
    float previous = 0.0f;
    // 1 / the burst divisor.
    float burstReciprocal = 1.0f;
};

ModeParameter ArcParameter(const ShapeModule& module, uint32_t emissionCount)
{
    ModeParameter p;
    // Degrees and turns both become radians so that Walk can mix them: an arc of 180 with a spread
    // of 0.25 gives a range of π and a step of π/4, and a progress of 0.5 gives π.
    p.range = module.arc.value / 360.0f * kShapeTwoPi;
    p.step = p.range * module.arc.spread;
    p.current = module.arcProgress * kShapeTwoPi;
    p.previous = module.previousArcProgress * kShapeTwoPi;
    // A full circle spreads a burst over F places, the last one short of the first; otherwise the
    // last particle lands on the far end.
    int64_t n = module.arc.value == 360.0f ? int64_t(emissionCount) : int64_t(emissionCount) - 1;
    // A count of 0 or 1 would leave a divisor of 0 or less on a partial arc. Without a step, five
    // particles on a full circle divide by 5 and sit at 0, 72, 144, 216 and 288 degrees; on an arc
    // of 180 they divide by 4 and sit at 0, 45, 90, 135 and 180.
    if (n <= 0)
        n = 1;
    p.burstReciprocal = _mm_cvtss_f32(LaneReciprocal(_mm_set1_ps(float(n))));
    return p;
}

ModeParameter RadiusParameter(const ShapeModule& module, uint32_t emissionCount)
{
    ModeParameter p;
    p.range = module.radius.value;
    p.step = p.range * module.radius.spread;
    p.current = module.radiusProgress;
    p.previous = module.previousRadiusProgress;
    // A line has two separate ends, so there is no full-circle case. Widening comes before the
    // subtraction, since an unsigned 0 − 1 would wrap to a huge divisor.
    int64_t n = int64_t(emissionCount) - 1;
    if (n <= 0)
        n = 1;
    p.burstReciprocal = _mm_cvtss_f32(LaneReciprocal(_mm_set1_ps(float(n))));
    return p;
}

// The walk of the progress over this call's particles, rounded down to the step when there is one.
LANE_INLINE FloatLanes Walk(const ModeParameter& p, const EmissionTiming& timing, FloatLanes k)
{
    // The fraction is held in [0, 1], and the operand order of the maximum makes a NaN read as 0.
    // With a timing step of 0.25 and a first of 0.5 the first group gets 0.125, 0.375, 0.625 and
    // 0.875; from a current of 2 to a previous of 1 that walks 1.875, 1.625, 1.375 and 1.125.
    const FloatLanes f = _mm_min_ps(
        _mm_max_ps(_mm_mul_ps(Splat(timing.step), _mm_add_ps(Splat(timing.first), k)), _mm_setzero_ps()),
        Splat(1.0f));
    FloatLanes walk =
        _mm_add_ps(Splat(p.current), _mm_mul_ps(_mm_sub_ps(Splat(p.previous), Splat(p.current)), f));
    // Rounding down happens before the modes wrap the value, so the walk stops at multiples of the
    // step counted from 0: 1.3 with a step of 0.5 becomes 1. The test also keeps a step of 0 out
    // of the division.
    if (p.step > 0.0f)
        walk = _mm_mul_ps(Splat(p.step), LaneFloor(_mm_div_ps(walk, Splat(p.step))));
    return walk;
}

// Gives four values of the walked parameter, where k is the particle's number within this call.
// Random mode is the one that draws from the generator; loop and ping-pong follow the timing and
// k. A change of mode therefore also shifts the draws an emitter makes afterwards.
template <int Mode>
LANE_INLINE FloatLanes ModeValue(const ModeParameter& p, const EmissionTiming& timing, FloatLanes k,
                                 XorshiftRandomX4& random)
{
    if constexpr (Mode == kMultiModeRandom)
        return RandomWithSpread(random, Splat(p.range), Splat(p.step));
    else if constexpr (Mode == kMultiModeLoop)
    {
        // A range of 0 has no length to loop over: the value stays 0.
        if (!(p.range > 0.0f))
            return _mm_setzero_ps();
        const FloatLanes walk = Walk(p, timing, k);
        const FloatLanes range = Splat(p.range);
        // The remainder keeps the sign of the walk, so a negative one is lifted by a whole range:
        // with a range of 3, a walk of 7 gives 7 − 6 = 1, and a walk of −1 stays −1 and then
        // becomes 2.
        FloatLanes v = _mm_sub_ps(walk, _mm_mul_ps(range, LaneTrunc(_mm_div_ps(walk, range))));
        return _mm_add_ps(v, _mm_and_ps(_mm_cmplt_ps(v, _mm_setzero_ps()), range));
    }
    else if constexpr (Mode == kMultiModePingPong)
    {
        if (!(p.range > 0.0f))
            return _mm_setzero_ps();
        const FloatLanes walk = Walk(p, timing, k);
        const FloatLanes range = Splat(p.range);
        // t counts ranges and w is its place in a there-and-back trip of length 2. The way back is
        // mirrored: with a range of 2, a walk of 3 gives t = w = 1.5, then about 0.5, then a value
        // of about 1.
        FloatLanes t = _mm_mul_ps(walk, LaneReciprocal(range));
        const FloatLanes w =
            lane_detail::Abs(_mm_sub_ps(t, _mm_mul_ps(Splat(2.0f), LaneTrunc(_mm_div_ps(t, Splat(2.0f))))));
        // Without the small subtraction a w of exactly 1 would mirror to 1, and taking the
        // fraction below would throw it back to the start instead of leaving it at the far end.
        t = LaneSelect({_mm_cmplt_ps(w, Splat(1.0f))}, w,
                       _mm_sub_ps(_mm_sub_ps(Splat(2.0f), w), Splat(0.000001f)));
        t = _mm_sub_ps(t, LaneFloor(t));
        return _mm_mul_ps(range, t);
    }
    else
    {
        // The place depends on k and not on the timing. The third of five particles on a partial
        // arc has k = 2 and lands at 2/4 of the range, before any rounding down to a step.
        FloatLanes v = _mm_mul_ps(_mm_mul_ps(Splat(p.range), k), Splat(p.burstReciprocal));
        if (p.step > 0.0f)
            v = _mm_mul_ps(Splat(p.step), LaneFloor(_mm_div_ps(v, Splat(p.step))));
        return v;
    }
}

// The settings of the emitters that blend the random direction themselves, or never write axes.
ShapeFinishSettings WithoutRandomDirection(const ShapeFinishSettings& s)
{
    ShapeFinishSettings copy = s;
    // With the amount at 0 FinishBatch skips both the blend and its two draws. The change is made
    // on a copy, so the call's own settings stay as they were.
    copy.randomDirectionAmount = 0.0f;
    return copy;
}

ShapeFinishSettings WithoutAxes(const ShapeFinishSettings& s)
{
    ShapeFinishSettings copy = s;
    copy.rotationAxisFlag = 0;
    return copy;
}

// FinishShapeBatch, expanded into every emitter's loop.
LANE_INLINE void FinishBatch(const ShapeFinishSettings& settings, ParticleStorage& storage, size_t index,
                             ShapeBatch& batch, XorshiftRandomX4& random);

// The groups of four from the first new particle to the count: fill draws and writes the batch, then
// the group is finished and, with a texture, coloured.
template <class Fill>
LANE_INLINE void ForEachGroup(ShapeModule& module, ParticleStorage& storage, const ShapeEmitCall& call,
                              const ShapeFinishSettings& settings, bool textured, Fill&& fill)
{
    // The count is read once and the last group may reach past it: from particle 8 to a count of
    // 14, groups start at 8 and 12, and lanes 14 and 15 hold no live particle. They still take
    // draws, so the generator moves on by whole groups.
    const size_t count = storage.GetParticleCount();
    const FloatLanes laneOffsets = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);
    for (size_t i = call.first; i < count; i += 4)
    {
        ShapeBatch batch;
        const FloatLanes k = _mm_add_ps(Splat(float(i - call.first)), laneOffsets);
        fill(batch, k);
        FinishBatch(settings, storage, i, batch, module.random);
        if (textured)
        {
            alignas(16) float u[4], v[4];
            _mm_store_ps(u, batch.u);
            _mm_store_ps(v, batch.v);
            ApplyShapeTextureColor(call.texture, storage, i, u, v);
        }
    }
}

bool Textured(const ShapeEmitCall& call)
{
    return call.texture.pixels != nullptr;
}

template <bool Hemisphere>
void EmitSphereLike(ShapeModule& module, ParticleStorage& storage, const ShapeEmitCall& call)
{
    const float radius = module.radius.value;
    // The lower limit of 0.001 keeps w above 0, and with it the distance from the centre, so a
    // direction taken from the position has a length for a positive radius. A thickness of 0 puts
    // everything on the surface.
    const float inner = std::max(1.0f - module.radiusThickness, 0.001f);
    ForEachGroup(
        module, storage, call, call.settings, Textured(call),
        [&](ShapeBatch& batch, FloatLanes)
        {
            const FloatLanes r1 = ShapeRandomDraw(module.random);
            const FloatLanes r2 = ShapeRandomDraw(module.random);
            const FloatLanes r3 = ShapeRandomDraw(module.random);
            FloatLanes sine, cosine;
            LaneSinCos<lane_detail::LaneNaNs::kAny>(_mm_mul_ps(Splat(kShapeTwoPi), r1), sine, cosine);
            const FloatLanes z = Hemisphere ? r2 : _mm_sub_ps(_mm_mul_ps(Splat(2.0f), r2), Splat(1.0f));
            const FloatLanes s = LaneSqrt(_mm_sub_ps(Splat(1.0f), _mm_mul_ps(z, z)));
            const FloatLanes w = _mm_sub_ps(Splat(1.0f), _mm_mul_ps(r3, Splat(1.0f - inner)));
            // Volume grows with the cube of the radius, so the cube root of an even w fills the
            // shell evenly. A thickness of 0.5 gives w from 0.5 to 1 and distances from about
            // 0.794 to 1 times the radius.
            const FloatLanes rho = _mm_mul_ps(Splat(radius), LaneCbrt(w));
            batch.position[0] = _mm_mul_ps(rho, _mm_mul_ps(s, cosine));
            batch.position[1] = _mm_mul_ps(rho, _mm_mul_ps(s, sine));
            batch.position[2] = _mm_mul_ps(rho, z);
            for (int a = 0; a < 3; ++a)
                batch.direction[a] = batch.position[a];
            batch.u = r1;
            // Both branches give (z + 1) / 2, so height maps to the texture in the same way and
            // the hemisphere uses the upper half.
            batch.v = Hemisphere ? _mm_add_ps(_mm_mul_ps(Splat(0.5f), r2), Splat(0.5f)) : r2;
        });
}

// The box shell (the face axis on a side) and the box edge (the face axis running along the edge).
template <bool Edge>
void EmitBoxSurface(ShapeModule& module, ParticleStorage& storage, const ShapeEmitCall& call)
{
    const float thickness[3] = {module.boxThickness.x, module.boxThickness.y, module.boxThickness.z};
    ForEachGroup(module, storage, call, call.settings, Textured(call),
                 [&](ShapeBatch& batch, FloatLanes)
                 {
                     FloatLanes uniform[3], late[3];
                     for (int a = 0; a < 3; ++a)
                         uniform[a] = ShapeRandomDraw(module.random);
                     alignas(16) uint32_t words[4];
                     _mm_store_si128(reinterpret_cast<__m128i*>(words), ShapeRandomStep(module.random));
                     for (int a = 0; a < 3; ++a)
                         late[a] = ShapeRandomDraw(module.random);
                     // The axis is chosen per lane in scalar code because SSE2 has no integer
                     // remainder; all-ones and all-zero words then serve as the select masks.
                     alignas(16) uint32_t faceMasks[3][4];
                     for (int j = 0; j < 4; ++j)
                         for (int a = 0; a < 3; ++a)
                             faceMasks[a][j] = words[j] % 3u == uint32_t(a) ? 0xffffffffu : 0u;
                     for (int a = 0; a < 3; ++a)
                     {
                         const FloatLanes side =
                             _mm_and_ps(_mm_cmpge_ps(uniform[a], Splat(0.5f)), Splat(1.0f));
                         const LaneMask face = {_mm_load_ps(reinterpret_cast<const float*>(faceMasks[a]))};
                         // A shell point is fixed on one axis and free on two, an edge point the
                         // reverse. With draws of 0.2, 0.7 and 0.4 and axis 1 chosen, the sides
                         // are 0, 1 and 0: the shell base is (0.2, 1, 0.4) and the edge base (0,
                         // 0.7, 0).
                         const FloatLanes base =
                             Edge ? LaneSelect(face, uniform[a], side) : LaneSelect(face, side, uniform[a]);
                         const FloatLanes shrink =
                             _mm_sub_ps(Splat(1.0f), _mm_mul_ps(Splat(thickness[a]), late[a]));
                         batch.position[a] = _mm_sub_ps(_mm_mul_ps(base, shrink), Splat(0.5f));
                     }
                     batch.direction[0] = _mm_setzero_ps();
                     batch.direction[1] = _mm_setzero_ps();
                     batch.direction[2] = Splat(1.0f);
                     batch.u = _mm_add_ps(batch.position[0], Splat(0.5f));
                     batch.v = _mm_add_ps(batch.position[1], Splat(0.5f));
                 });
}

// sin α and cos α of the module's angle in degrees.
void AngleSinCos(const ShapeModule& module, float& sine, float& cosine)
{
    FloatLanes s, c;
    LaneSinCos<lane_detail::LaneNaNs::kAny>(Splat(module.angle * (kShapeTwoPi / 360.0f)), s, c);
    sine = _mm_cvtss_f32(s);
    cosine = _mm_cvtss_f32(c);
}

// Both cone forms start on the base disc and lean a direction outward by how far its point is from
// the centre. The volume form then moves the point along that direction by a random part of the
// length. The base form blends its random direction on the disc, so its finish settings leave that
// blend out; otherwise it would happen twice.
template <int Mode, bool Volume>
void EmitConeLike(ShapeModule& module, ParticleStorage& storage, const ShapeEmitCall& call)
{
    const ModeParameter arc = ArcParameter(module, call.emissionCount);
    const float radius = module.radius.value;
    const float inner = std::max(1.0f - module.radiusThickness, 0.001f);
    const float length = module.length;
    const float amount = module.randomDirectionAmount;
    float sinAlpha, cosAlpha;
    AngleSinCos(module, sinAlpha, cosAlpha);
    const ShapeFinishSettings settings = Volume ? call.settings : WithoutRandomDirection(call.settings);
    ForEachGroup(module, storage, call, settings, Textured(call),
                 [&](ShapeBatch& batch, FloatLanes k)
                 {
                     const FloatLanes theta = ModeValue<Mode>(arc, call.timing, k, module.random);
                     FloatLanes sine, cosine;
                     LaneSinCos<lane_detail::LaneNaNs::kAny>(theta, sine, cosine);
                     const FloatLanes r = ShapeRandomDraw(module.random);
                     const FloatLanes w = _mm_sub_ps(Splat(1.0f), _mm_mul_ps(r, Splat(1.0f - inner)));
                     const FloatLanes rho = LaneSqrt(w);
                     FloatLanes lx = _mm_mul_ps(rho, cosine), ly = _mm_mul_ps(rho, sine);
                     batch.position[0] = _mm_mul_ps(Splat(radius), lx);
                     batch.position[1] = _mm_mul_ps(Splat(radius), ly);
                     batch.position[2] = _mm_setzero_ps();
                     if constexpr (!Volume)
                     {
                         // The position is already written, so this blend bends directions alone.
                         // The two extra draws happen just for a positive amount, and the factor
                         // 0.999 keeps the argument of the square root above 0.
                         if (amount > 0.0f)
                         {
                             const FloatLanes r1 = ShapeRandomDraw(module.random);
                             const FloatLanes r2 = ShapeRandomDraw(module.random);
                             FloatLanes sine2, cosine2;
                             LaneSinCos<lane_detail::LaneNaNs::kAny>(_mm_mul_ps(Splat(kShapeTwoPi), r1),
                                                                     sine2, cosine2);
                             const FloatLanes rho2 =
                                 LaneSqrt(_mm_sub_ps(Splat(1.0f), _mm_mul_ps(Splat(0.999f), r2)));
                             lx = Lerp(lx, _mm_mul_ps(rho2, cosine2), Splat(amount));
                             ly = Lerp(ly, _mm_mul_ps(rho2, sine2), Splat(amount));
                         }
                     }
                     // Without a blend, an angle of 25 degrees gives a rim point on the x axis
                     // about (0.423, 0, 0.906), the full 25 degrees; a point halfway out leans
                     // about 13 degrees, and near the centre the direction runs almost straight
                     // along z.
                     batch.direction[0] = _mm_mul_ps(Splat(sinAlpha), lx);
                     batch.direction[1] = _mm_mul_ps(Splat(sinAlpha), ly);
                     batch.direction[2] = Splat(cosAlpha);
                     if constexpr (Volume)
                     {
                         // Normalised on a copy, because inside the rim of a widening cone the
                         // direction is shorter than 1 and the point would travel less than the
                         // drawn part of the length.
                         FloatLanes n[3] = {batch.direction[0], batch.direction[1], batch.direction[2]};
                         LaneNormalizeOrZero(n[0], n[1], n[2]);
                         const FloatLanes along = _mm_mul_ps(Splat(length), ShapeRandomDraw(module.random));
                         for (int a = 0; a < 3; ++a)
                             batch.position[a] = _mm_add_ps(batch.position[a], _mm_mul_ps(n[a], along));
                     }
                     batch.u = _mm_add_ps(Splat(0.5f), _mm_mul_ps(_mm_mul_ps(Splat(0.5f), w), cosine));
                     batch.v = _mm_add_ps(Splat(0.5f), _mm_mul_ps(_mm_mul_ps(Splat(0.5f), w), sine));
                 });
}
} // namespace

// ---- Shape matrix and the batch finish ----------------------------------------------------------------

ShapeTransform ShapeMatrix(const Vector3f& position, const Vector3f& rotation, const Vector3f& scale,
                           const Vector3f& shapeScale)
{
    // Degrees become half angles in turns, as a quaternion needs half angles and the cosine takes
    // turns: 90 degrees gives 0.125. The fourth lane is unused.
    const FloatLanes half =
        _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_setr_ps(rotation.x, rotation.y, rotation.z, 0.0f),
                                         Splat(kDegreesToRadians)),
                              Splat(0.5f)),
                   Splat(kTurnsPerRadian));
    alignas(16) float c[4], sn[4];
    _mm_store_ps(c, LaneCosTurns(half));
    _mm_store_ps(sn, LaneCosTurns(_mm_sub_ps(half, Splat(0.25f))));
    // The product of the three axis quaternions for a rotation about z first, then x, then y;
    // another order needs other signs in these four lines.
    const float qx = sn[0] * c[1] * c[2] + c[0] * sn[1] * sn[2];
    const float qy = c[0] * sn[1] * c[2] - sn[0] * c[1] * sn[2];
    const float qz = c[0] * c[1] * sn[2] - sn[0] * sn[1] * c[2];
    const float qw = c[0] * c[1] * c[2] + sn[0] * sn[1] * sn[2];
    const float xx = qx * qx, yy = qy * qy, zz = qz * qz;
    const float xy = qx * qy, xz = qx * qz, yz = qy * qz;
    const float wx = qw * qx, wy = qw * qy, wz = qw * qz;
    // Each inner triple is a column of the rotation matrix, not a row.
    const float r[3][3] = {{1.0f - 2.0f * (yy + zz), 2.0f * (xy + wz), 2.0f * (xz - wy)},
                           {2.0f * (xy - wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + wx)},
                           {2.0f * (xz + wy), 2.0f * (yz - wx), 1.0f - 2.0f * (xx + yy)}};
    const float s[3] = {scale.x * shapeScale.x, scale.y * shapeScale.y, scale.z * shapeScale.z};
    ShapeTransform m;
    // Scaling whole columns stretches along the shape's own axes before the rotation. The position
    // is written afterwards unscaled, so neither scale moves the shape's origin.
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row)
            m.column[col][row] = r[col][row] * s[col];
    m.column[3][0] = position.x;
    m.column[3][1] = position.y;
    m.column[3][2] = position.z;
    return m;
}

namespace
{
// Turns a batch in shape space into stored particles. The steps depend on their order: the
// direction is normalised and blended before velocity, rotation and axis use it, and the position
// serves the spherical blend before it is jittered and transformed. Positions and rotations are
// added to what the storage holds, while velocities and axes replace it.
LANE_INLINE void FinishBatch(const ShapeFinishSettings& settings, ParticleStorage& storage, size_t index,
                             ShapeBatch& batch, XorshiftRandomX4& random)
{
    FloatLanes* d = batch.direction;
    FloatLanes* q = batch.position;
    // Blending needs unit vectors on both sides; otherwise a long direction, such as a position on
    // a large sphere, would outweigh the other whatever the amount.
    NormalizeOrForward(d[0], d[1], d[2]);
    if (settings.randomDirectionAmount > 0.0f)
    {
        FloatLanes u[3];
        RandomUnitDirection(random, u);
        for (int a = 0; a < 3; ++a)
            d[a] = Lerp(d[a], u[a], Splat(settings.randomDirectionAmount));
    }
    if (settings.sphericalDirectionAmount > 0.0f)
    {
        // The outward direction is measured from the shape's origin on a copy of the position,
        // before the jitter below moves it.
        FloatLanes n[3] = {q[0], q[1], q[2]};
        NormalizeOrForward(n[0], n[1], n[2]);
        for (int a = 0; a < 3; ++a)
            d[a] = Lerp(d[a], n[a], Splat(settings.sphericalDirectionAmount));
    }
    if (settings.randomPositionAmount > 0.0f)
    {
        FloatLanes u[3];
        RandomUnitDirection(random, u);
        // The jitter has a random direction but a fixed length: an amount of 0.2 moves a particle
        // by 0.2, before the shape's scale and rotation.
        for (int a = 0; a < 3; ++a)
            q[a] = _mm_add_ps(q[a], _mm_mul_ps(u[a], Splat(settings.randomPositionAmount)));
    }

    FloatLanes shaped[3], world[3];
    RotateUnlessIdentity(settings.shape, settings.shapeLinearIsIdentity, q, shaped);
    // The identity flag speaks of the linear part alone, so the translation is added in both
    // cases.
    for (int a = 0; a < 3; ++a)
        shaped[a] = _mm_add_ps(shaped[a], Splat(settings.shape.column[3][a]));
    RotateUnlessIdentity(settings.emitter, settings.emitterIsIdentity, shaped, world);
    for (int a = 0; a < 3; ++a)
        Store(storage.position[a], index, _mm_add_ps(Load(storage.position[a], index), world[a]));

    FloatLanes turned[3], velocity[3];
    RotateUnlessIdentity(settings.shape, settings.shapeLinearIsIdentity, d, turned);
    // Without a turn or a blend d is still the unit vector of step one.
    if (!settings.shapeLinearIsIdentity || settings.randomDirectionAmount > 0.0f ||
        settings.sphericalDirectionAmount > 0.0f)
        NormalizeOrForward(turned[0], turned[1], turned[2]);
    // The emitter's matrix comes after the normalisation, so a scale in it changes the length of
    // the velocity: a uniform scale of 2 gives a length of 2.
    RotateUnlessIdentity(settings.emitter, settings.emitterIsIdentity, turned, velocity);
    for (int a = 0; a < 3; ++a)
        Store(storage.velocity[a], index, lane_detail::CanonicalNaN(velocity[a]));

    if (storage.uses3DRotation && settings.alignToDirection)
    {
        // For a direction with a horizontal part, a and b hold the unit heading with x negated, so
        // c comes out as the horizontal length and aboutX as the negated pitch: d = (0, 0.6, 0.8)
        // gives atan2(−0.6, 0.8) ≈ −0.644. A nearly vertical d has no heading, so a takes d[1] and
        // b takes 0 there.
        const FloatLanes h2 = _mm_add_ps(_mm_mul_ps(d[0], d[0]), _mm_mul_ps(d[2], d[2]));
        const LaneMask level = LaneGreater(h2, lane_detail::Splat(kLaneSquaredLengthGuardBits));
        const FloatLanes invH = LaneReciprocalSqrt(h2);
        const FloatLanes a = LaneSelect(level, _mm_mul_ps(_mm_sub_ps(_mm_setzero_ps(), d[0]), invH), d[1]);
        const FloatLanes b = LaneSelect(level, _mm_mul_ps(d[2], invH), _mm_setzero_ps());
        const FloatLanes c = _mm_sub_ps(_mm_mul_ps(d[2], b), _mm_mul_ps(d[0], a));
        const FloatLanes aboutX = LaneAtan2(_mm_sub_ps(_mm_setzero_ps(), d[1]), c);
        const FloatLanes aboutY = LaneAtan2(_mm_sub_ps(_mm_setzero_ps(), a), _mm_sub_ps(_mm_setzero_ps(), b));
        Store(storage.rotation[0], index, _mm_add_ps(Load(storage.rotation[0], index), aboutX));
        Store(storage.rotation[1], index, _mm_add_ps(Load(storage.rotation[1], index), aboutY));
    }

    // The axis is the xy part of d turned a quarter turn about z: (0.6, 0.8, 0) gives (−0.8, 0.6,
    // 0). Where d runs almost along z, its squared xy length is at most 0.01 and the same turn is
    // made from the world offset instead; (2, 0, 0) gives (0, 1, 0). A lane short in both also
    // gets (0, 1, 0).
    if (storage.usesAxisOfRotation && settings.rotationAxisFlag == 1)
    {
        const FloatLanes limit = Splat(0.01f);
        FloatLanes ax = _mm_sub_ps(_mm_setzero_ps(), d[1]);
        FloatLanes ay = d[0];
        FloatLanes length = _mm_add_ps(_mm_mul_ps(ax, ax), _mm_mul_ps(ay, ay));
        const LaneMask small = {_mm_cmple_ps(length, limit)};
        ax = LaneSelect(small, _mm_sub_ps(_mm_setzero_ps(), world[1]), ax);
        ay = LaneSelect(small, world[0], ay);
        length = _mm_add_ps(_mm_mul_ps(ax, ax), _mm_mul_ps(ay, ay));
        const LaneMask keep = LaneGreater(length, limit);
        const FloatLanes r = LaneReciprocalSqrt(length);
        Store(storage.axisOfRotation[0], index, LaneSelect(keep, _mm_mul_ps(ax, r), _mm_setzero_ps()));
        Store(storage.axisOfRotation[1], index, LaneSelect(keep, _mm_mul_ps(ay, r), Splat(1.0f)));
        Store(storage.axisOfRotation[2], index, _mm_setzero_ps());
    }
}

} // namespace

void FinishShapeBatch(const ShapeFinishSettings& settings, ParticleStorage& storage, size_t index,
                      ShapeBatch& batch, XorshiftRandomX4& random)
{
    FinishBatch(settings, storage, index, batch, random);
}

// ---- Texture colour -------------------------------------------------------------------------------------

void SetupTextureSampler(ShapeTextureSampler& sampler, const ShapeModule& module)
{
    // The reset comes before the returns, so a failed check does not leave the values of an
    // earlier texture behind.
    sampler = ShapeTextureSampler();
    const Texture2D* texture = module.cachedTexture;
    if (texture == nullptr)
        return;
    const int64_t width = texture->GetDataWidth(), height = texture->GetDataHeight();
    // The texels are read only as the texture's own width × height of them.
    if (width <= 0 || height <= 0 || module.texturePixels.size() != size_t(width * height))
        return;
    sampler.pixels = module.texturePixels.data();
    sampler.width = int32_t(width);
    sampler.height = int32_t(height);
    sampler.clipChannel = module.m_TextureClipChannel;
    // Scaled by 256 to compare with bytes: 0.5 gives 128, 0 clips nothing, and 1 gives 256, above
    // the largest byte, so it clips every texel.
    sampler.clipThreshold = int32_t(module.m_TextureClipThreshold * 256.0f);
    sampler.colorAffects = module.m_TextureColorAffectsParticles;
    sampler.alphaAffects = module.m_TextureAlphaAffectsParticles;
    sampler.bilinear = module.m_TextureBilinearFiltering;
}

void ApplyTextureClip(ColorRGBA32& color, const ShapeTextureSampler& sampler)
{
    // The channels are copied and tested first, before the switches below can overwrite the one
    // being compared.
    const uint8_t channels[4] = {color.r, color.g, color.b, color.a};
    if (int32_t(channels[std::clamp(sampler.clipChannel, 0, 3)]) < sampler.clipThreshold)
    {
        // Returning here keeps the alpha at 0; going on would set it back to 255 when the
        // texture's alpha is switched off.
        color.a = 0;
        return;
    }
    if (!sampler.colorAffects)
        color.r = color.g = color.b = 255;
    if (!sampler.alphaAffects)
        color.a = 255;
}

namespace
{
// u limited to [0, 0.9999] (NaN reads as 0), so every texel index stays inside the texture.
float TextureCoordinate(float u)
{
    return u > 0.0f ? std::min(u, 0.9999f) : 0.0f;
}

uint8_t LerpByte(uint8_t a, uint8_t b, int32_t f)
{
    // f is in 256ths and the sampler passes at most 255, so the result can stop just short of b:
    // from 0 to 255 with f = 255 gives 65025 >> 8 = 254. It stays between a and b, so the cast
    // loses nothing.
    return uint8_t(int32_t(a) + (((int32_t(b) - int32_t(a)) * f) >> 8));
}

ColorRGBA32 LerpColor(ColorRGBA32 a, ColorRGBA32 b, int32_t f)
{
    return ColorRGBA32(LerpByte(a.r, b.r, f), LerpByte(a.g, b.g, f), LerpByte(a.b, b.b, f),
                       LerpByte(a.a, b.a, f));
}
} // namespace

void SampleTexture(const ShapeTextureSampler& sampler, const float u[4], const float v[4], ColorRGBA32 out[4])
{
    const int32_t width = sampler.width, height = sampler.height;
    for (int j = 0; j < 4; ++j)
    {
        float x = TextureCoordinate(u[j]) * float(width);
        float y = TextureCoordinate(v[j]) * float(height);
        ColorRGBA32 c;
        if (!sampler.bilinear)
        {
            const int32_t tx = std::min(int32_t(x), width - 1), ty = std::min(int32_t(y), height - 1);
            c = sampler.pixels[size_t(tx) + size_t(ty) * size_t(width)];
        }
        else
        {
            // Texel centres lie at halves, so the shift makes the fraction count from a centre.
            // With u = 0.5 and a width of 4, x is 2 and then 1.5, giving texels 1 and 2 and a
            // weight of 127. The limits at 0 and at width − 1 repeat the border texel instead of
            // wrapping.
            x = std::max(x - 0.5f, 0.0f);
            y = std::max(y - 0.5f, 0.0f);
            const int32_t x0 = std::min(int32_t(x), width - 1), y0 = std::min(int32_t(y), height - 1);
            const int32_t x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
            const int32_t fx = int32_t((x - float(int32_t(x))) * 255.0f);
            const int32_t fy = int32_t((y - float(int32_t(y))) * 255.0f);
            const auto texel = [&](int32_t tx, int32_t ty)
            { return sampler.pixels[size_t(tx) + size_t(ty) * size_t(width)]; };
            const ColorRGBA32 top = LerpColor(texel(x0, y0), texel(x1, y0), fx);
            const ColorRGBA32 bottom = LerpColor(texel(x0, y1), texel(x1, y1), fx);
            c = LerpColor(top, bottom, fy);
        }
        ApplyTextureClip(c, sampler);
        out[j] = c;
    }
}

void ApplyShapeTextureColor(const ShapeTextureSampler& sampler, ParticleStorage& storage, size_t index,
                            const float u[4], const float v[4])
{
    if (sampler.pixels == nullptr)
        return;
    ColorRGBA32 texels[4];
    SampleTexture(sampler, u, v, texels);
    const size_t count = storage.GetParticleCount();
    for (size_t j = 0; j < 4; ++j)
    {
        ColorRGBA32& c = storage.color.data()[index + j];
        c = ShapeMultiplyColor(c, texels[j]);
        // Removal needs clipping switched on, a live lane and an alpha of 0 after the
        // multiplication, so a start colour that was already transparent counts too. The particle
        // is marked through its age and not taken out here, which keeps the indices stable during
        // the loop.
        if (sampler.clipThreshold > 0 && index + j < count && c.a == 0)
            storage.agePercent.data()[index + j] = kShapeRemovedAgePercent;
    }
}

FloatLanes RandomWithSpread(XorshiftRandomX4& random, FloatLanes value, FloatLanes spread)
{
    const FloatLanes r = ShapeRandomDraw(random);
    // Lane 0 decides for the whole group, so the four spreads must agree in being positive or not;
    // ModeValue passes equal lanes.
    if (_mm_cvtss_f32(spread) > 0.0f)
    {
        // The range is rounded up to whole steps so that the places are equally likely. A value of
        // 1 with a spread of 0.3 gives 3.33, so 4 steps and a range of 1.2; a draw of 0.6 then
        // gives 0.72 / 0.3 = 2.4 and the result 0.6. Without rounding up, the last place, 0.9,
        // would come a third as often as the others.
        const FloatLanes quotient = _mm_div_ps(value, spread);
        FloatLanes steps = LaneTrunc(quotient);
        steps = _mm_add_ps(steps, _mm_and_ps(_mm_cmplt_ps(steps, quotient), Splat(1.0f)));
        const FloatLanes range = _mm_mul_ps(spread, steps);
        return _mm_mul_ps(spread, LaneFloor(_mm_div_ps(_mm_mul_ps(range, r), spread)));
    }
    return _mm_mul_ps(value, r);
}

// ---- The emitters -------------------------------------------------------------------------------------

void EmitSphere(ShapeModule& module, ParticleStorage& storage, const ShapeEmitCall& call)
{
    EmitSphereLike<false>(module, storage, call);
}

void EmitHemisphere(ShapeModule& module, ParticleStorage& storage, const ShapeEmitCall& call)
{
    EmitSphereLike<true>(module, storage, call);
}

void EmitBox(ShapeModule& module, ParticleStorage& storage, const ShapeEmitCall& call)
{
    ForEachGroup(module, storage, call, call.settings, Textured(call),
                 [&](ShapeBatch& batch, FloatLanes)
                 {
                     FloatLanes r[3];
                     for (int a = 0; a < 3; ++a)
                     {
                         r[a] = ShapeRandomDraw(module.random);
                         batch.position[a] = _mm_sub_ps(r[a], Splat(0.5f));
                     }
                     batch.direction[0] = _mm_setzero_ps();
                     batch.direction[1] = _mm_setzero_ps();
                     batch.direction[2] = Splat(1.0f);
                     batch.u = r[0];
                     batch.v = r[1];
                 });
}

void EmitBoxShell(ShapeModule& module, ParticleStorage& storage, const ShapeEmitCall& call)
{
    EmitBoxSurface<false>(module, storage, call);
}

void EmitBoxEdge(ShapeModule& module, ParticleStorage& storage, const ShapeEmitCall& call)
{
    EmitBoxSurface<true>(module, storage, call);
}

// With false the texture test is cut short, so that form does no colouring whatever the call
// holds. Both forms leave the axis of rotation unwritten.
template <bool TexturedInstance>
void EmitRectangle(ShapeModule& module, ParticleStorage& storage, const ShapeEmitCall& call)
{
    ForEachGroup(module, storage, call, WithoutAxes(call.settings), TexturedInstance && Textured(call),
                 [&](ShapeBatch& batch, FloatLanes)
                 {
                     const FloatLanes r1 = ShapeRandomDraw(module.random);
                     const FloatLanes r2 = ShapeRandomDraw(module.random);
                     batch.position[0] = _mm_sub_ps(r1, Splat(0.5f));
                     batch.position[1] = _mm_sub_ps(r2, Splat(0.5f));
                     batch.position[2] = _mm_setzero_ps();
                     batch.direction[0] = _mm_setzero_ps();
                     batch.direction[1] = _mm_setzero_ps();
                     batch.direction[2] = Splat(1.0f);
                     batch.u = r1;
                     batch.v = r2;
                 });
}

template <int Mode>
void EmitCone(ShapeModule& module, ParticleStorage& storage, const ShapeEmitCall& call)
{
    EmitConeLike<Mode, false>(module, storage, call);
}

template <int Mode>
void EmitConeVolume(ShapeModule& module, ParticleStorage& storage, const ShapeEmitCall& call)
{
    EmitConeLike<Mode, true>(module, storage, call);
}

template <int Mode>
void EmitCircle(ShapeModule& module, ParticleStorage& storage, const ShapeEmitCall& call)
{
    const ModeParameter arc = ArcParameter(module, call.emissionCount);
    const float radius = module.radius.value;
    // Squared, because rho is the square root of a value between inner and 1: a thickness of 0.25
    // gives 0.5625 and a rho from 0.75 to 1. No lower limit is needed, as the direction comes from
    // the angle and has length 1 even at the centre.
    const float inner = (1.0f - module.radiusThickness) * (1.0f - module.radiusThickness);
    ForEachGroup(module, storage, call, call.settings, Textured(call),
                 [&](ShapeBatch& batch, FloatLanes k)
                 {
                     const FloatLanes theta = ModeValue<Mode>(arc, call.timing, k, module.random);
                     FloatLanes sine, cosine;
                     LaneSinCos<lane_detail::LaneNaNs::kAny>(theta, sine, cosine);
                     const FloatLanes r = ShapeRandomDraw(module.random);
                     const FloatLanes rho =
                         LaneSqrt(_mm_add_ps(Splat(inner), _mm_mul_ps(r, Splat(1.0f - inner))));
                     batch.position[0] = _mm_mul_ps(_mm_mul_ps(Splat(radius), rho), cosine);
                     batch.position[1] = _mm_mul_ps(_mm_mul_ps(Splat(radius), rho), sine);
                     batch.position[2] = _mm_setzero_ps();
                     batch.direction[0] = cosine;
                     batch.direction[1] = sine;
                     batch.direction[2] = _mm_setzero_ps();
                     batch.u = _mm_add_ps(Splat(0.5f), _mm_mul_ps(_mm_mul_ps(Splat(0.5f), rho), cosine));
                     batch.v = _mm_add_ps(Splat(0.5f), _mm_mul_ps(_mm_mul_ps(Splat(0.5f), rho), sine));
                 });
}

template <int Mode>
void EmitDonut(ShapeModule& module, ParticleStorage& storage, const ShapeEmitCall& call)
{
    const ModeParameter arc = ArcParameter(module, call.emissionCount);
    const float radius = module.radius.value;
    const float tube = module.donutRadius;
    const float inner = std::max(1.0f - module.radiusThickness, 0.001f);
    ForEachGroup(module, storage, call, call.settings, Textured(call),
                 [&](ShapeBatch& batch, FloatLanes k)
                 {
                     const FloatLanes theta = ModeValue<Mode>(arc, call.timing, k, module.random);
                     FloatLanes sine, cosine, sinePhi, cosinePhi;
                     LaneSinCos<lane_detail::LaneNaNs::kAny>(theta, sine, cosine);
                     const FloatLanes r1 = ShapeRandomDraw(module.random);
                     const FloatLanes r2 = ShapeRandomDraw(module.random);
                     LaneSinCos<lane_detail::LaneNaNs::kAny>(_mm_mul_ps(Splat(kShapeTwoPi), r1), sinePhi,
                                                             cosinePhi);
                     const FloatLanes w = _mm_add_ps(Splat(inner), _mm_mul_ps(Splat(1.0f - inner), r2));
                     const FloatLanes tubeW = _mm_mul_ps(Splat(tube), w);
                     // The tube's offset adds to the ring radius where φ points outward: a radius
                     // of 2 and a tube of 0.5 with w = 1 give 2.5 at φ = 0 and, a quarter turn on,
                     // 2 with a height of 0.5.
                     const FloatLanes ring = _mm_add_ps(Splat(radius), _mm_mul_ps(tubeW, cosinePhi));
                     batch.position[0] = _mm_mul_ps(ring, cosine);
                     batch.position[1] = _mm_mul_ps(ring, sine);
                     batch.position[2] = _mm_mul_ps(tubeW, sinePhi);
                     batch.direction[0] = _mm_mul_ps(cosine, cosinePhi);
                     batch.direction[1] = _mm_mul_ps(sine, cosinePhi);
                     batch.direction[2] = sinePhi;
                     batch.u = _mm_add_ps(Splat(0.5f), _mm_mul_ps(_mm_mul_ps(Splat(0.5f), w), cosinePhi));
                     batch.v = _mm_add_ps(Splat(0.5f), _mm_mul_ps(_mm_mul_ps(Splat(0.5f), w), sinePhi));
                 });
}

template <int Mode>
void EmitEdge(ShapeModule& module, ParticleStorage& storage, const ShapeEmitCall& call)
{
    const ModeParameter edge = RadiusParameter(module, call.emissionCount);
    const FloatLanes range = Splat(edge.range);
    const FloatLanes reciprocal = LaneReciprocal(range);
    ForEachGroup(module, storage, call, call.settings, Textured(call),
                 [&](ShapeBatch& batch, FloatLanes k)
                 {
                     const FloatLanes x = ModeValue<Mode>(edge, call.timing, k, module.random);
                     // x runs from 0 to the radius and is stretched over the whole edge: with a
                     // radius of 2, x = 0, 0.5 and 2 give −2, −1 and 2.
                     batch.position[0] = _mm_sub_ps(_mm_mul_ps(Splat(2.0f), x), range);
                     batch.position[1] = _mm_setzero_ps();
                     batch.position[2] = _mm_setzero_ps();
                     batch.direction[0] = _mm_setzero_ps();
                     batch.direction[1] = Splat(1.0f);
                     batch.direction[2] = _mm_setzero_ps();
                     batch.u = _mm_mul_ps(x, reciprocal);
                     batch.v = _mm_setzero_ps();
                 });
}

// ---- Surfaces -----------------------------------------------------------------------------------------

template <bool Colors32>
void EmitFromSurface(ShapeModule& module, ParticleStorage& storage, const ShapeEmitCall& call)
{
    const ShapeSurfaceData* surface = module.cachedSurface;
    if (surface == nullptr)
        return;
    // The placement picks a sampling function from the surface's table, and limiting it first
    // keeps an unknown mode from indexing outside the known ones. A null entry emits nothing.
    const int32_t placement = std::clamp(module.placementMode, 0, kShapePlacementModeLast);
    const ShapeSurfaceSampler sampler = surface->samplers[placement];
    if (sampler == nullptr)
        return;
    ShapeSurfaceWhite white;
    white.colors32 = Colors32;
    const ShapeTextureSampler* texture = Textured(call) ? &call.texture : nullptr;
    const size_t count = storage.GetParticleCount();
    for (size_t i = call.first; i < count; i += 4)
    {
        ShapeSurfaceSample sample;
        sampler(module, *surface, white, texture, module.random, sample);
        ShapeBatch batch;
        for (int a = 0; a < 3; ++a)
        {
            batch.position[a] = sample.position[a];
            batch.direction[a] = sample.normal[a];
        }
        FinishShapeBatch(call.settings, storage, i, batch, module.random);
        for (size_t j = 0; j < 4; ++j)
        {
            ColorRGBA32& c = storage.color.data()[i + j];
            c = ShapeMultiplyColor(c, sample.color[j]);
            if (c.a == 0)
                storage.agePercent.data()[i + j] = kShapeRemovedAgePercent;
        }
    }
}

// ---- Dispatch -----------------------------------------------------------------------------------------

namespace
{
// Turns the run-time mode into a template argument once per call, so the group loop has no mode
// test. Values outside the named cases take the burst spread.
template <template <int> class Emitter>
void ByMode(int32_t mode, ShapeModule& module, ParticleStorage& storage, const ShapeEmitCall& call)
{
    switch (mode)
    {
        case kMultiModeRandom:
            Emitter<kMultiModeRandom>::Run(module, storage, call);
            break;
        case kMultiModeLoop:
            Emitter<kMultiModeLoop>::Run(module, storage, call);
            break;
        case kMultiModePingPong:
            Emitter<kMultiModePingPong>::Run(module, storage, call);
            break;
        default:
            Emitter<kMultiModeBurstSpread>::Run(module, storage, call);
            break;
    }
}

// A function template cannot be passed as a template template argument, so each emitter gets a
// struct whose static Run forwards to it.
#define SHAPE_MODE_EMITTER(Name)                                                                             \
    template <int Mode>                                                                                      \
    struct Name##ByMode                                                                                      \
    {                                                                                                        \
        static void Run(ShapeModule& m, ParticleStorage& s, const ShapeEmitCall& c) { Name<Mode>(m, s, c); } \
    };
SHAPE_MODE_EMITTER(EmitCone)
SHAPE_MODE_EMITTER(EmitConeVolume)
SHAPE_MODE_EMITTER(EmitCircle)
SHAPE_MODE_EMITTER(EmitDonut)
SHAPE_MODE_EMITTER(EmitEdge)
#undef SHAPE_MODE_EMITTER
} // namespace

bool ShapeTransformLinearIsIdentity(const ShapeTransform& m)
{
    // The comparison is exact: a matrix off by one rounding takes the full multiplication, −0
    // counts as 0, and a NaN fails the test. The translation in column 3 is ignored.
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row)
            if (m.column[col][row] != (col == row ? 1.0f : 0.0f))
                return false;
    return true;
}

void EmitShape(ShapeModule& module, ParticleStorage& storage, const ShapeEmitCall& given)
{
    const LaneFlushToZeroScope flushToZero;
    // Works on a copy because the two identity flags are derived here; whatever the caller put in
    // them is replaced.
    ShapeEmitCall call = given;
    call.settings.shapeLinearIsIdentity = ShapeTransformLinearIsIdentity(call.settings.shape);
    call.settings.emitterIsIdentity = ShapeTransformLinearIsIdentity(call.settings.emitter);
    switch (module.type)
    {
        case kShapeSphere:
            EmitSphere(module, storage, call);
            break;
        case kShapeHemisphere:
            EmitHemisphere(module, storage, call);
            break;
        case kShapeCone:
            ByMode<EmitConeByMode>(module.arc.mode, module, storage, call);
            break;
        case kShapeBox:
            EmitBox(module, storage, call);
            break;
        case kShapeConeVolume:
            ByMode<EmitConeVolumeByMode>(module.arc.mode, module, storage, call);
            break;
        case kShapeCircle:
            ByMode<EmitCircleByMode>(module.arc.mode, module, storage, call);
            break;
        case kShapeEdge:
            // The edge is walked along its radius, so its mode comes from there and not from the
            // arc.
            ByMode<EmitEdgeByMode>(module.radius.mode, module, storage, call);
            break;
        case kShapeBoxShell:
            EmitBoxShell(module, storage, call);
            break;
        case kShapeBoxEdge:
            EmitBoxEdge(module, storage, call);
            break;
        case kShapeDonut:
            ByMode<EmitDonutByMode>(module.arc.mode, module, storage, call);
            break;
        case kShapeRectangle:
            // The textured instance when the cached texture gave a sampler (without texels it would
            // colour nothing).
            if (Textured(call))
                EmitRectangle<true>(module, storage, call);
            else
                EmitRectangle<false>(module, storage, call);
            break;
        case kShapeMesh:
        case kShapeMeshRenderer:
        case kShapeSkinnedMeshRenderer:
        case kShapeSprite:
        case kShapeSpriteRenderer:
            // With no surface or no weights nothing is drawn, and the new particles keep the
            // position and velocity the storage already holds.
            if (module.cachedSurface != nullptr && !module.weights.empty())
            {
                if (module.cachedSurface->colors32)
                    EmitFromSurface<true>(module, storage, call);
                else
                    EmitFromSurface<false>(module, storage, call);
            }
            break;
        default:
            // The retired shell and edge types (converted when older data is read) and unknown values
            // have no emitter.
            break;
    }
}

void ShapeModule::Emit(const ParticleSystemState& state, ParticleStorage& storage,
                       const EmissionTiming& timing, const Matrix4x4f& emitterMatrix, size_t first,
                       int rotationAxisFlag, uint32_t emissionCount)
{
    const size_t count = storage.GetParticleCount();
    if (first >= count)
        return;
    // Every group writes four lanes.
    const size_t padded = (count + 3) & ~size_t(3);
    // The count is rounded up to a multiple of four, so 13 becomes 16. Room is made before an
    // emitter runs because the lane stores do not check for it; on failure the new particles stay
    // as they are and no draw is made.
    if (storage.GetCapacity() < padded && !ParticleStorageReserve(storage, padded))
    {
        ErrorStringMsg("The shape module could not make room to place %zu new particles", count - first);
        return;
    }
    ShapeEmitCall call;
    call.settings.shape = ShapeMatrix(m_Position, m_Rotation, m_Scale, state.shapeScale);
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row)
            call.settings.emitter.column[col][row] = emitterMatrix.Get(row, col);
    // The translation is cleared and Rotate does not read it, so this pass does not add the
    // emitter's own place to the positions.
    call.settings.emitter.column[3][0] = call.settings.emitter.column[3][1] =
        call.settings.emitter.column[3][2] = 0.0f;
    call.settings.randomDirectionAmount = randomDirectionAmount;
    call.settings.sphericalDirectionAmount = sphericalDirectionAmount;
    call.settings.randomPositionAmount = randomPositionAmount;
    call.settings.alignToDirection = alignToDirection;
    call.settings.rotationAxisFlag = rotationAxisFlag;
    SetupTextureSampler(call.texture, *this);
    call.timing = timing;
    call.first = first;
    call.emissionCount = emissionCount;
    EmitShape(*this, storage, call);
}

// The emitter templates are defined in this source file, so code elsewhere links to these
// instantiations. A new mode needs a line here as well as a case in ByMode.
#define INSTANTIATE_SHAPE_MODES(Name)                                                                        \
    template void Name<kMultiModeRandom>(ShapeModule&, ParticleStorage&, const ShapeEmitCall&);              \
    template void Name<kMultiModeLoop>(ShapeModule&, ParticleStorage&, const ShapeEmitCall&);                \
    template void Name<kMultiModePingPong>(ShapeModule&, ParticleStorage&, const ShapeEmitCall&);            \
    template void Name<kMultiModeBurstSpread>(ShapeModule&, ParticleStorage&, const ShapeEmitCall&);
INSTANTIATE_SHAPE_MODES(EmitCone)
INSTANTIATE_SHAPE_MODES(EmitConeVolume)
INSTANTIATE_SHAPE_MODES(EmitCircle)
INSTANTIATE_SHAPE_MODES(EmitDonut)
INSTANTIATE_SHAPE_MODES(EmitEdge)
#undef INSTANTIATE_SHAPE_MODES
template void EmitRectangle<true>(ShapeModule&, ParticleStorage&, const ShapeEmitCall&);
template void EmitRectangle<false>(ShapeModule&, ParticleStorage&, const ShapeEmitCall&);
template void EmitFromSurface<true>(ShapeModule&, ParticleStorage&, const ShapeEmitCall&);
template void EmitFromSurface<false>(ShapeModule&, ParticleStorage&, const ShapeEmitCall&);
