/*
 * Gives new particles their start values, in groups of four lanes that draw from the module's
 * shared generator. InitialModuleStart fills storage from an index to the end,
 * InitialModuleStartProcedural appends the particles of an emission record with their ages, and
 * InitialModuleStartRecords completes the fields a caller left unset. The two storage paths write
 * seed, position and direction first and then share WriteDrawnStart for sizes, rotations and
 * colour. Each draw advances the generator, so the order and number of draws decide the values of
 * all later particles; moving or dropping one changes the result for a given seed.
 */
#include "Runtime/ParticleSystem/modules/InitialModuleStart.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/modules/ColorKernels.h"

namespace
{
// The divisor is 2^23 - 1, the largest value the mask in Draw lets through, so the top draw maps
// to 1 and both ends of the range can occur.
constexpr float kRandomFloatScale = 1.0f / 8388607.0f;

// One generator step in two forms: the raw words serve as particle seeds, the floats as the random
// argument of curves and gradients.
struct Draw4
{
    uint32_t raw[4];
    float value[4];
};

// One step of every lane: the raw outputs and their [0, 1] floats.
Draw4 Draw(InitialModule& module)
{
    Draw4 d;
    RandomX4Step(module.random, d.raw);
    // Keeps the low 23 bits, which a float holds exactly. A raw word of 0x00400000 gives about
    // 0.5, and 0xFF800000 gives 0, because its set bits are all above the mask.
    for (int lane = 0; lane < 4; ++lane)
        d.value[lane] = float(d.raw[lane] & 0x7FFFFFu) * kRandomFloatScale;
    return d;
}

bool IsFixedGradient(const Gradient* gradient)
{
    // A missing gradient counts as not fixed.
    return gradient != nullptr && gradient->m_Mode == kGradientModeFixed;
}

// The start colour of four particles by the key modes of the gradients in use.
void EvaluateStartColor(const MinMaxGradient& gradient, const float t[4], const float r[4],
                        ColorRGBA32 out[4])
{
    // The first template flag stands for the min gradient and the second for the max gradient. The
    // four branches choose the variant once per group of four.
    const bool minFixed = IsFixedGradient(gradient.minGradient);
    const bool maxFixed = IsFixedGradient(gradient.maxGradient);
    if (minFixed && maxFixed)
        MinMaxGradientEvaluateColor32x4<true, true>(out, gradient, t, r);
    else if (minFixed)
        MinMaxGradientEvaluateColor32x4<true, false>(out, gradient, t, r);
    else if (maxFixed)
        MinMaxGradientEvaluateColor32x4<false, true>(out, gradient, t, r);
    else
        MinMaxGradientEvaluateColor32x4<false, false>(out, gradient, t, r);
}

// The emitter's forward axis at length 1, or zero when it has (almost) none.
Vector3f ForwardDirection(const Matrix4x4f& emitter)
{
    const Vector3f z = emitter.GetAxisZ();
    const float lengthSquared = z.x * z.x + z.y * z.y + z.z * z.z;
    // Written as a negated comparison so that NaN also ends up here; a length of about 1e-15 or
    // less would make the division below useless.
    if (!(lengthSquared > 1e-30f))
        return Vector3f(0.0f, 0.0f, 0.0f);
    const float inverse = 1.0f / std::sqrt(lengthSquared);
    return Vector3f(z.x * inverse, z.y * inverse, z.z * inverse);
}

// What a storage path writes beside the drawn values.
struct StartInputs
{
    // The defaults are neutral: multipliers of 1, no added rotation, the z axis and no colour
    // modulation. A path sets only what it has to add.
    float sizeMultiplier[3] = {1.0f, 1.0f, 1.0f};
    float rotation[3] = {0.0f, 0.0f, 0.0f};
    Vector3f axis{0.0f, 0.0f, 1.0f};
    Vector3f initialVelocity{0.0f, 0.0f, 0.0f};
    ColorRGBA32 colorModulation{255, 255, 255, 255};
    bool modulateColor = false;
};

// Must run before WriteDrawnStart for the same particle, since the rotation sign there is taken
// from the seed stored here. The velocity written is only the forward direction, of length 1 or
// zero; startSpeed is not applied.
void WriteFixedStart(ParticleStorage& s, size_t i, uint32_t seed, const Vector3f& position,
                     const Vector3f& direction)
{
    s.randomSeed[i] = seed;
    s.position[0][i] = position.x;
    s.position[1][i] = position.y;
    s.position[2][i] = position.z;
    s.velocity[0][i] = direction.x;
    s.velocity[1][i] = direction.y;
    s.velocity[2][i] = direction.z;
    for (int axis = 0; axis < 3; ++axis)
        s.animatedVelocity[axis][i] = 0.0f;
}

// Sizes, rotations, cleared arrays and colour of the lanes [0, lanes) of the group at base: the
// draws of steps 3 to 10 of a storage start, made for all four lanes.
void WriteDrawnStart(InitialModule& m, ParticleStorage& s, size_t base, int lanes, float t,
                     const StartInputs& in)
{
    // The colour evaluation takes one time per lane; here all four are the same.
    const float tt[4] = {t, t, t, t};
    // Draws are made for whole groups even when fewer lanes are in use. With neither separate
    // sizes nor 3D rotation this function takes three generator steps; each of the two adds two
    // more.
    const Draw4 r2 = Draw(m);
    float sx[4], sy[4], sz[4];
    for (int lane = 0; lane < 4; ++lane)
    {
        // The curve may go below zero, a size may not. One draw serves all three axes, which then
        // differ only by their multipliers.
        const float size = std::max(0.0f, MinMaxCurveEvaluate(m.startSize, t, r2.value[lane]));
        sx[lane] = size * in.sizeMultiplier[0];
        sy[lane] = size * in.sizeMultiplier[1];
        sz[lane] = size * in.sizeMultiplier[2];
    }
    // Needs both the storage arrays and the module's switch. With the switch off, y and z keep the
    // values derived from startSize above and are still written if the storage has them.
    if (s.uses3DSize && m.size3D)
    {
        const Draw4 r3 = Draw(m);
        const Draw4 r4 = Draw(m);
        for (int lane = 0; lane < 4; ++lane)
        {
            sy[lane] =
                std::max(0.0f, MinMaxCurveEvaluate(m.startSizeY, t, r3.value[lane])) * in.sizeMultiplier[1];
            sz[lane] =
                std::max(0.0f, MinMaxCurveEvaluate(m.startSizeZ, t, r4.value[lane])) * in.sizeMultiplier[2];
        }
    }
    float sign[4];
    // Runs over the used lanes only, because the other lanes have no stored seed to read.
    for (int lane = 0; lane < lanes; ++lane)
    {
        const size_t i = base + lane;
        const float direction = ParticleRandom01(s.randomSeed[i], kInitialModuleRotationDirectionStream);
        // With randomizeRotationDirection at 0.25, a random value of 0.6 gives 1 and one of 0.2
        // gives -1. The value comes from the particle's seed, so it uses no generator step.
        sign[lane] = direction > m.randomizeRotationDirection ? 1.0f : -1.0f;
    }
    // Drawn ahead of the x and y draws although it is used last, for the z rotation below; the
    // position in the sequence matters.
    const Draw4 r5 = Draw(m);
    // Stay zero when the module does not rotate on separate axes, so 3D storage then gets x and y
    // rotations of 0.
    float rx[4] = {0, 0, 0, 0}, ry[4] = {0, 0, 0, 0};
    if (s.uses3DRotation && m.rotation3D)
    {
        const Draw4 r6 = Draw(m);
        const Draw4 r7 = Draw(m);
        for (int lane = 0; lane < lanes; ++lane)
        {
            // The sign turns the sum, so an inherited rotation is flipped as well: a curve value
            // of 0.5 plus an inherited 0.25 with sign -1 gives -0.75.
            rx[lane] =
                sign[lane] * (MinMaxCurveEvaluate(m.startRotationX, t, r6.value[lane]) + in.rotation[0]);
            ry[lane] =
                sign[lane] * (MinMaxCurveEvaluate(m.startRotationY, t, r7.value[lane]) + in.rotation[1]);
        }
    }
    const Draw4 r8 = Draw(m);
    ColorRGBA32 colors[4];
    EvaluateStartColor(m.startColor, tt, r8.value, colors);

    // Storing stops at the used lanes; the extra ones would land on indices past the group.
    for (int lane = 0; lane < lanes; ++lane)
    {
        const size_t i = base + lane;
        s.startSize[0][i] = sx[lane];
        if (s.uses3DSize)
        {
            s.startSize[1][i] = sy[lane];
            s.startSize[2][i] = sz[lane];
        }
        // The current size starts out equal to the start size.
        if (s.usesSize)
        {
            s.size[0][i] = sx[lane];
            if (s.uses3DSize)
            {
                s.size[1][i] = sy[lane];
                s.size[2][i] = sz[lane];
            }
        }
        // The z rotation is written for every storage layout, the x and y ones only with 3D
        // rotation.
        s.rotation[2][i] =
            sign[lane] * (MinMaxCurveEvaluate(m.startRotation, t, r5.value[lane]) + in.rotation[2]);
        if (s.uses3DRotation)
        {
            s.rotation[0][i] = rx[lane];
            s.rotation[1][i] = ry[lane];
        }
        if (s.usesRotationalSpeed)
            for (int axis = s.uses3DRotation ? 0 : 2; axis < 3; ++axis)
                s.rotationalSpeed[axis][i] = 0.0f;
        for (int axis = 0; axis < 3; ++axis)
        {
            // Indexes from x, which relies on the three components of the vector lying next to
            // each other.
            if (s.usesInitialVelocity)
                s.initialVelocity[axis][i] = (&in.initialVelocity.x)[axis];
            if (s.usesNoiseSum)
                s.noiseSum[axis][i] = 0.0f;
            if (s.usesNoiseImpulse)
                s.noiseImpulse[axis][i] = 0.0f;
            if (s.usesAxisOfRotation)
                s.axisOfRotation[axis][i] = (&in.axis.x)[axis];
        }
        if (s.usesSpeedMultiplier)
            s.speedMultiplier[i] = 1.0f;
        s.color[i] = in.modulateColor ? Color32Modulate(colors[lane], in.colorModulation) : colors[lane];
        // Bounded by the storage's own count and by the fixed capacity of the array.
        for (int a = 0; a < s.emitAccumulatorCount && a < kParticleMaxEmitAccumulators; ++a)
            s.emitAccumulator[a][i] = 0.0f;
        if (s.usesLightBits)
            s.lightBits.Set(i, false);
        // Each stream has a flag of its own; a stream that is in use gets all four components set
        // to 0.
        for (int stream = 0; stream < kParticleCustomDataStreams; ++stream)
            if (s.usesCustomData[stream])
                for (int c = 0; c < 4; ++c)
                    s.customData[stream][c][i] = 0.0f;
    }
}

// Lanes of the group at base that hold real elements: base 4 with end 6 gives 2. Base must be
// below end, because the unsigned subtraction would wrap and give 4.
int LanesFrom(size_t base, size_t end)
{
    return int(std::min<size_t>(4, end - base));
}
} // namespace

// Replaces the whole set, which then stays in force until the next call or a reset.
// InitialModuleStart reads it, so it has to be set before that call.
void InitialModuleSetInheritedStartValues(InitialModule& module, const InheritedStartValues& values)
{
    module.inherited = values;
}

// The new particles must already be counted by the storage, as they are the range from first to
// its particle count. If first is at or past the count, nothing is written or drawn.
void InitialModuleStart(InitialModule& m, ParticleStorage& s, const Matrix4x4f& emitter, size_t first,
                        float normalizedTime)
{
    const size_t end = s.GetParticleCount();
    const Vector3f position = emitter.GetPosition();
    const Vector3f direction = ForwardDirection(emitter);
    const InheritedStartValues& inherited = m.inherited;
    StartInputs in;
    for (int axis = 0; axis < 3; ++axis)
    {
        in.sizeMultiplier[axis] = inherited.sizeMultiplier[axis];
        in.rotation[axis] = inherited.rotation[axis];
    }
    // Without 3D rotation the inherited x and y turns are not applied.
    in.axis = Vector3f(inherited.axisOfRotation[0], inherited.axisOfRotation[1], inherited.axisOfRotation[2]);
    in.colorModulation = ColorRGBA32FromWord(inherited.color);
    // Always on in this path; with the default inherited word, each channel is modulated by 255.
    in.modulateColor = true;
    const float t = normalizedTime;

    for (size_t base = first; base < end; base += 4)
    {
        const int lanes = LanesFrom(base, end);
        // Here the seeds are drawn before the lifetimes; the procedural path does it the other way
        // round.
        const Draw4 seeds = Draw(m);
        for (int lane = 0; lane < lanes; ++lane)
            WriteFixedStart(s, base + lane, seeds.raw[lane], position, direction);
        const Draw4 r1 = Draw(m);
        for (int lane = 0; lane < lanes; ++lane)
        {
            const float lifetime =
                MinMaxCurveEvaluate(m.startLifetime, t, r1.value[lane]) * inherited.lifetimeMultiplier;
            // Storage keeps the inverse, so the lifetime is raised to the minimum after the
            // inherited multiplier; a multiplier of 0 would otherwise divide by zero.
            s.invStartLifetime[base + lane] = 1.0f / std::max(lifetime, kInitialModuleStartMinLifetime);
            s.agePercent[base + lane] = 0.0f;
        }
        WriteDrawnStart(m, s, base, lanes, t, in);
        for (int lane = 0; lane < lanes; ++lane)
        {
            const size_t i = base + lane;
            if (s.usesTriggerBits)
                s.triggerBits.Set(i, false);
            if (s.usesTrails)
            {
                // An empty trail: with 8 slots newest is 7, oldest 0 and the count 0. With 0 slots
                // the maximum keeps newest at 0 instead of -1.
                s.trails.newest[i] = std::max(s.trails.slots, 1) - 1;
                s.trails.oldest[i] = 0;
                s.trails.pointCount[i] = 0;
            }
            // Particles spawned by the same parent share its seed and with it the group.
            if (s.usesRibbonGroup)
                s.ribbonGroup[i] = inherited.parentRandomSeed;
        }
    }
}

// Appends the particles of one record at writeIndex and moves it past them, so that calls for
// several records can follow each other. The storage must already be large enough; ages may be
// null when the caller does not need them.
void InitialModuleStartProcedural(InitialModule& m, float lengthInSec, ParticleStorage& s,
                                  const Matrix4x4f& emitter, const Vector3f& emitterVelocity,
                                  const ProceduralEmission& record, size_t& writeIndex, float* ages)
{
    const Vector3f position = emitter.GetPosition();
    const Vector3f direction = ForwardDirection(emitter);
    const float t = lengthInSec > 0.0f ? record.emissionTime / lengthInSec : 0.0f;
    StartInputs in;
    in.initialVelocity = emitterVelocity;
    const size_t end = s.GetParticleCount();

    for (uint32_t k = 0; k < record.count; k += 4)
    {
        const int lanes = int(std::min<uint32_t>(4, record.count - k));
        // Drawn for every group, even one that turns out to be dead. Such a group costs this one
        // step and no more.
        const Draw4 r1 = Draw(m);
        float lifetime[4], remaining[4], age[4];
        bool anyAlive = false;
        for (int lane = 0; lane < 4; ++lane)
        {
            const uint32_t index = k + uint32_t(lane);
            // Continuous particles are spread back in time by their index, the others share the
            // record's age. With age 0.1, carry 0.5 and spacing 0.02, index 3 gets 0.1 + 3.5 *
            // 0.02 = 0.17.
            age[lane] = index < record.continuousCount
                            ? record.age + (record.carry + float(index)) * record.spacing
                            : record.age;
            // The minimum keeps the two divisions by the lifetime below finite.
            lifetime[lane] = std::max(MinMaxCurveEvaluate(m.startLifetime, t, r1.value[lane]),
                                      kInitialModuleProceduralMinLifetime);
            remaining[lane] = lifetime[lane] - age[lane];
            anyAlive = anyAlive || remaining[lane] > 0.0f;
        }
        // Skips the group without moving writeIndex, so the written groups stay contiguous. One
        // live lane is enough to write the group, so it can also contain particles that have
        // already run out.
        if (!anyAlive)
            continue;
        const size_t base = writeIndex;
        // A group that does not fit as a whole ends the call; writeIndex then still marks the end
        // of what was written.
        if (base + size_t(lanes) > end)
            return;
        const Draw4 seeds = Draw(m);
        for (int lane = 0; lane < lanes; ++lane)
        {
            const size_t i = base + lane;
            WriteFixedStart(s, i, seeds.raw[lane], position, direction);
            s.invStartLifetime[i] = 1.0f / lifetime[lane];
            // The share of life already used: lifetime 2 and age 0.5 leave 1.5, which gives 25. A
            // particle past its end gets more than 100.
            s.agePercent[i] = 100.0f * (1.0f - remaining[lane] / lifetime[lane]);
            if (ages != nullptr)
                ages[i] = age[lane];
        }
        WriteDrawnStart(m, s, base, lanes, t, in);
        writeIndex += size_t(lanes);
    }
}

// Fills records rather than storage; s is asked only for its layout. A field that the caller has
// set is left alone and takes no draws, so the set flags also shift the random values of the
// fields after it.
void InitialModuleStartRecords(InitialModule& m, const ParticleStorage& s, const Matrix4x4f& emitter,
                               const ParticleEmitParameters& parameters, float normalizedTime,
                               ParticleRecord* records, size_t count)
{
    const float t = normalizedTime;
    if (!parameters.positionSet)
        for (size_t i = 0; i < count; ++i)
            records[i].position = emitter.GetPosition();
    // The emitter's z direction as the matrix transforms it, without the scaling to length 1 that
    // the storage paths apply.
    if (!parameters.velocitySet)
        for (size_t i = 0; i < count; ++i)
            records[i].velocity = emitter.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
    if (!parameters.axisOfRotationSet && s.usesAxisOfRotation)
        for (size_t i = 0; i < count; ++i)
            records[i].axisOfRotation = Vector3f(0.0f, 0.0f, 1.0f);
    if (!parameters.rotationSet)
    {
        for (size_t base = 0; base < count; base += 4)
        {
            const int lanes = LanesFrom(base, count);
            if (s.uses3DRotation)
            {
                // The declarations run left to right, which fixes the order of the draws. Drawing
                // inside the argument list below would leave that order to the compiler.
                const Draw4 x = Draw(m), y = Draw(m), z = Draw(m);
                for (int lane = 0; lane < lanes; ++lane)
                    records[base + lane].rotation =
                        Vector3f(MinMaxCurveEvaluate(m.startRotationX, t, x.value[lane]),
                                 MinMaxCurveEvaluate(m.startRotationY, t, y.value[lane]),
                                 MinMaxCurveEvaluate(m.startRotation, t, z.value[lane]));
            }
            else
            {
                const Draw4 z = Draw(m);
                for (int lane = 0; lane < lanes; ++lane)
                    records[base + lane].rotation =
                        Vector3f(0.0f, 0.0f, MinMaxCurveEvaluate(m.startRotation, t, z.value[lane]));
            }
        }
    }
    if (!parameters.rotationalSpeedSet)
        for (size_t i = 0; i < count; ++i)
            records[i].rotationalSpeed = Vector3f(0.0f, 0.0f, 0.0f);
    if (!parameters.startSizeSet)
    {
        for (size_t base = 0; base < count; base += 4)
        {
            const int lanes = LanesFrom(base, count);
            if (s.uses3DSize)
            {
                const Draw4 x = Draw(m), y = Draw(m), z = Draw(m);
                for (int lane = 0; lane < lanes; ++lane)
                    records[base + lane].startSize =
                        Vector3f(std::max(0.0f, MinMaxCurveEvaluate(m.startSize, t, x.value[lane])),
                                 std::max(0.0f, MinMaxCurveEvaluate(m.startSizeY, t, y.value[lane])),
                                 std::max(0.0f, MinMaxCurveEvaluate(m.startSizeZ, t, z.value[lane])));
            }
            else
            {
                const Draw4 x = Draw(m);
                for (int lane = 0; lane < lanes; ++lane)
                {
                    const float size = std::max(0.0f, MinMaxCurveEvaluate(m.startSize, t, x.value[lane]));
                    // Without separate sizes one draw fills all three axes, so they are equal.
                    records[base + lane].startSize = Vector3f(size, size, size);
                }
            }
        }
    }
    if (!parameters.colorSet)
    {
        const float tt[4] = {t, t, t, t};
        for (size_t base = 0; base < count; base += 4)
        {
            const int lanes = LanesFrom(base, count);
            const Draw4 r = Draw(m);
            ColorRGBA32 colors[4];
            EvaluateStartColor(m.startColor, tt, r.value, colors);
            for (int lane = 0; lane < lanes; ++lane)
                records[base + lane].color = colors[lane];
        }
    }
    // The seeds take the raw words, not the floats, to keep all 32 bits.
    if (!parameters.randomSeedSet)
    {
        for (size_t base = 0; base < count; base += 4)
        {
            const Draw4 r = Draw(m);
            for (int lane = 0; lane < LanesFrom(base, count); ++lane)
                records[base + lane].randomSeed = r.raw[lane];
        }
    }
    // A lifetime set by the caller is taken as given and becomes the remaining time too. The
    // return skips the lifetime draws, which come last, so no other field is affected.
    if (parameters.startLifetimeSet)
    {
        for (size_t i = 0; i < count; ++i)
            records[i].remainingLifetime = records[i].startLifetime;
        return;
    }
    for (size_t base = 0; base < count; base += 4)
    {
        const Draw4 r = Draw(m);
        for (int lane = 0; lane < LanesFrom(base, count); ++lane)
        {
            // The minimum keeps a curve value of 0 from making a zero lifetime. Both fields get
            // the same number, so the record starts with its whole life ahead.
            const float lifetime = std::max(MinMaxCurveEvaluate(m.startLifetime, t, r.value[lane]),
                                            kInitialModuleStartMinLifetime);
            records[base + lane].remainingLifetime = lifetime;
            records[base + lane].startLifetime = lifetime;
        }
    }
}
