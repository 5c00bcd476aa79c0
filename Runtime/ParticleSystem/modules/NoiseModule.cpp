/*
 * Moves, turns and resizes particles by the curl of three noise fields, and holds the module's
 * defaults and numbered animatable properties. Both public update calls go through one shared
 * routine that advances the scroll, chooses a kernel, cuts the range into batches and waits until
 * they are done. A kernel takes particles in groups of four: it samples the fields, forms the
 * curl, optionally remaps it, applies the strength and writes to the storage. The size pass reads
 * the noise stored there, so the update has to come first in a step. The scroll offset is the only
 * module value an update changes.
 */
#include "Runtime/ParticleSystem/modules/NoiseModule.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/modules/NoiseSampling.h"

namespace
{
// Added to a particle's seed for the random values of its strength and amounts.
constexpr uint32_t kStrengthStream = 0x3EDCBA94u;
// Each quantity has its own stream, so a particle's strength and its position, rotation and size
// amounts start from different seeds. Seed plus stream is the same at every step, so a particle
// keeps its random values as long as its seed stays.
constexpr uint32_t kPositionAmountStream = 0xB77CE39Au;
constexpr uint32_t kRotationAmountStream = 0xA92BEDCBu;
constexpr uint32_t kSizeAmountStream = 0x38683AAFu;
// Half the degree-to-radian factor.
constexpr float kHalfDegreeToRadian = 0.0087266462f;
// 8388607 is 2^23 - 1, the largest number a 23-bit mask leaves, so the scaled result runs from 0
// to 1 with both ends reachable.
constexpr float kRandomFloatScale = 1.0f / 8388607.0f;

// The place in this list is the property index. PropertyCurve, the getter, the setter and the flag
// test rely on the same numbering, so an entry can't be moved or inserted without changing them
// too. A curve takes two neighbours: scalar at the odd index, minScalar at the even one after it.
const char* const kPropertyNames[kNoiseModulePropertyCount] = {"NoiseModule.enabled",
                                                               "NoiseModule.strength.scalar",
                                                               "NoiseModule.strength.minScalar",
                                                               "NoiseModule.strengthY.scalar",
                                                               "NoiseModule.strengthY.minScalar",
                                                               "NoiseModule.strengthZ.scalar",
                                                               "NoiseModule.strengthZ.minScalar",
                                                               "NoiseModule.frequency",
                                                               "NoiseModule.damping",
                                                               "NoiseModule.octaveMultiplier",
                                                               "NoiseModule.octaveScale",
                                                               "NoiseModule.scrollSpeed.scalar",
                                                               "NoiseModule.scrollSpeed.minScalar",
                                                               "NoiseModule.remap.scalar",
                                                               "NoiseModule.remap.minScalar",
                                                               "NoiseModule.remapY.scalar",
                                                               "NoiseModule.remapY.minScalar",
                                                               "NoiseModule.remapZ.scalar",
                                                               "NoiseModule.remapZ.minScalar",
                                                               "NoiseModule.positionAmount.scalar",
                                                               "NoiseModule.positionAmount.minScalar",
                                                               "NoiseModule.rotationAmount.scalar",
                                                               "NoiseModule.rotationAmount.minScalar",
                                                               "NoiseModule.sizeAmount.scalar",
                                                               "NoiseModule.sizeAmount.minScalar"};

// The curve of a property entry (1..6 and 11..24), null for the others.
MinMaxCurve* PropertyCurve(NoiseModule& m, int index)
{
    // Same order as the curves in kPropertyNames; the index arithmetic below depends on it.
    MinMaxCurve* const curves[] = {&m.strength,       &m.strengthY, &m.strengthZ, &m.scrollSpeed,
                                   &m.remap,          &m.remapY,    &m.remapZ,    &m.positionAmount,
                                   &m.rotationAmount, &m.sizeAmount};
    // Integer division pairs the neighbours: 5 and 6 both give entry 2, strengthZ.
    if (index >= 1 && index <= 6)
        return curves[(index - 1) / 2];
    // Entries 7..10 are plain numbers and a flag, so the curves resume at index 11 with array
    // entry 3. Index 24 gives 3 + 13 / 2 = 9, sizeAmount.
    if (index >= 11 && index <= 24)
        return curves[3 + (index - 11) / 2];
    return nullptr;
}

// The first `count` outputs of the generator of seed + stream, in [0, 1].
void StreamRandom(uint32_t seed, uint32_t stream, float* out, int count)
{
    XorshiftRandom state;
    // The sum is unsigned, so an overflow wraps and just selects another seed.
    RandomSeed(state, seed + stream);
    for (int k = 0; k < count; ++k)
        out[k] = RandomFloat01(state);
}

// Dimensions 1..3; Scalar selects the one-lane noise forms.
template <int Dimensions, bool Scalar>
void SampleNoise(float out[8], const float position[12], const float frequency[4], int32_t octaves,
                 const float scale[4], const float multiplier[4], bool fractal)
{
    if constexpr (Scalar)
    {
        // The single-octave forms take no octave count, scale or multiplier. All forms fill `out`
        // alike: four derivatives by the first coordinate, then four by the second.
        if (fractal)
        {
            if constexpr (Dimensions == 1)
                FractalNoiseDerivatives1DReference(out, position, frequency, octaves, scale, multiplier);
            else if constexpr (Dimensions == 2)
                FractalNoiseDerivatives2DReference(out, position, frequency, octaves, scale, multiplier);
            else
                FractalNoiseDerivatives3DReference(out, position, frequency, octaves, scale, multiplier);
        }
        else if constexpr (Dimensions == 1)
            GradientNoiseDerivatives1DReference(out, position, frequency);
        else if constexpr (Dimensions == 2)
            GradientNoiseDerivatives2DReference(out, position, frequency);
        else
            GradientNoiseDerivatives3DReference(out, position, frequency);
    }
    else
    {
        if (fractal)
        {
            if constexpr (Dimensions == 1)
                FractalNoiseDerivatives1D(out, position, frequency, octaves, scale, multiplier);
            else if constexpr (Dimensions == 2)
                FractalNoiseDerivatives2D(out, position, frequency, octaves, scale, multiplier);
            else
                FractalNoiseDerivatives3D(out, position, frequency, octaves, scale, multiplier);
        }
        else if constexpr (Dimensions == 1)
            GradientNoiseDerivatives1D(out, position, frequency);
        else if constexpr (Dimensions == 2)
            GradientNoiseDerivatives2D(out, position, frequency);
        else
            GradientNoiseDerivatives3D(out, position, frequency);
    }
}

// The remap curve's value at q with the random value fixed at 1.
float RemapValue(const MinMaxCurve& curve, float q)
{
    // Both constant modes answer with `scalar`, so minScalar plays no part in the remap.
    if (curve.minMaxState == kCurveModeConstant || curve.minMaxState == kCurveModeRandomConstants)
        return curve.scalar;
    return MinMaxCurveEvaluate(curve, q, 1.0f);
}

// Runs one batch. The template arguments settle dimensions, octave form, axis mode and lane form,
// so these need no test per particle. The pointer must lead to a NoiseJobData whose module and
// storage outlive the call. Batches can run at the same time because each writes only the
// particles of its own [from, to).
template <int Dimensions, bool Fractal, bool Separate, bool Scalar>
void NoiseKernel(void* userData)
{
    const NoiseJobData& job = *static_cast<const NoiseJobData*>(userData);
    const NoiseModule& m = *job.module;
    ParticleStorage& s = *job.storage;

    // Once per batch.
    const float f = std::max(m.frequency, 1e-6f);
    // The floor of 1e-6 keeps this division finite for a zero or negative frequency.
    const float rf = 1.0f / f;
    // The sampled derivatives grow in proportion to the frequency. Multiplying by 1 / f cancels
    // that, so damped noise keeps its strength when the frequency changes.
    const float damp = m.damping ? rf : 1.0f;
    // With the further half applied at q, this maps a derivative of -2f..2f to 0..1; remapOut
    // takes a curve value of -1..1 back to -2f..2f.
    const float remapIn = 0.5f * rf;
    const float remapOut = 2.0f * f;
    // Shifts the sample points by 0 to 100 units per axis before the frequency is applied, so
    // systems with different seeds see different parts of the field.
    const float offset[3] = {100.0f * job.fieldOffset[0], 100.0f * job.fieldOffset[1],
                             100.0f * job.fieldOffset[2]};
    const float scroll = m.scrollOffset;
    float rotK[4];
    for (int lane = 0; lane < 4; ++lane)
        rotK[lane] = job.deltaTimes[lane] * kHalfDegreeToRadian;
    const float frequency[4] = {f, f, f, f};
    const float scale[4] = {m.octaveScale, m.octaveScale, m.octaveScale, m.octaveScale};
    const float multiplier[4] = {m.octaveMultiplier, m.octaveMultiplier, m.octaveMultiplier,
                                 m.octaveMultiplier};
    // Every writer clamps the octaves; a module changed by other means still ends its loop.
    const int32_t octaves = ClampParticleInt(m.octaves, 1, 4);
    // The scrolled coordinate of every sample: u, v or w.
    constexpr int kScrolled = Dimensions - 1;
    // Decided once per batch: with a zero scalar the rotation arrays are not touched.
    const bool rotate = m.rotationAmount.scalar != 0.0f;
    // Without separate axes all three components go through the one curve `remap`.
    const MinMaxCurve* const remapCurves[3] = {&m.remap, Separate ? &m.remapY : &m.remap,
                                               Separate ? &m.remapZ : &m.remap};
    // Read only by the per-axis kernels; the others use m.strength alone.
    const MinMaxCurve* const strengthCurves[3] = {&m.strength, &m.strengthY, &m.strengthZ};

    const uint32_t end = job.to;
    // Groups are counted from `from`, and every batch starts a multiple of four after the start of
    // the whole range. A particle therefore meets the same entry of deltaTimes however the range
    // is cut.
    for (uint32_t i = job.from; i < end; i += 4)
    {
        // Lanes past the end read the storage's padding; nothing is written for them.
        const uint32_t lanes = std::min<uint32_t>(4, end - i);
        // Lanes beyond `lanes` keep these zeros, so the samplers, which always work on four lanes,
        // get defined input for them.
        float t[4] = {}, strength[3][4] = {}, x[4] = {}, y[4] = {}, z[4] = {};
        for (uint32_t lane = 0; lane < lanes; ++lane)
        {
            const uint32_t p = i + lane;
            // The curves are read over a lifetime of 0..1: an age of 25 percent gives t = 0.25.
            t[lane] = s.agePercent[p] * 0.01f;
            const uint32_t seed = s.randomSeed[p];
            if constexpr (Separate)
            {
                // Three successive values of one stream, so each axis has its own random value for
                // its strength curve.
                float r[3];
                StreamRandom(seed, kStrengthStream, r, 3);
                for (int c = 0; c < 3; ++c)
                    strength[c][lane] = MinMaxCurveEvaluate(*strengthCurves[c], t[lane], r[c]);
            }
            else
            {
                const float value =
                    MinMaxCurveEvaluate(m.strength, t[lane], ParticleRandom01(seed, kStrengthStream));
                strength[0][lane] = strength[1][lane] = strength[2][lane] = value;
            }
            x[lane] = s.position[0][p] + offset[0];
            y[lane] = s.position[1][p] + offset[1];
            z[lane] = s.position[2][p] + offset[2];
        }

        // Three samples: (z', y', x'), (x' + 100, z', y'), (y', x' + 100, z').
        float positions[3][12];
        for (int lane = 0; lane < 4; ++lane)
        {
            // Each field is differentiated by its first two coordinates: field 0 by z and y, field
            // 1 by x and z, field 2 by y and x. Those six derivatives are all the curl needs,
            // which is why the samplers return just two per point. Changing the order here means
            // changing the curl below as well.
            const float sample[3][3] = {{z[lane], y[lane], x[lane]},
                                        {x[lane] + 100.0f, z[lane], y[lane]},
                                        {y[lane], x[lane] + 100.0f, z[lane]}};
            // The layout is four first coordinates, four second, four third. The scroll goes on
            // the last coordinate the kernel uses; in three dimensions that is the one the field
            // is not differentiated by.
            for (int k = 0; k < 3; ++k)
                for (int c = 0; c < 3; ++c)
                    positions[k][c * 4 + lane] = sample[k][c] + (c == kScrolled ? scroll : 0.0f);
        }
        float out[3][8];
        for (int k = 0; k < 3; ++k)
            SampleNoise<Dimensions, Scalar>(out[k], positions[k], frequency, octaves, scale, multiplier,
                                            Fractal);

        // In one dimension the second derivatives are zero and the curl leaves one term per axis:
        // x follows the noise along y, y that along z, and z that along x. No component depends on
        // its own axis, so the divergence is still zero.
        for (uint32_t lane = 0; lane < lanes; ++lane)
        {
            const uint32_t p = i + lane;
            // The curl of the three fields: (A3 − B2, A1 − B3, A2 − B1).
            float v[3] = {out[2][lane] - out[1][4 + lane], out[0][lane] - out[2][4 + lane],
                          out[1][lane] - out[0][4 + lane]};
            if (m.remapEnabled)
            {
                for (int c = 0; c < 3; ++c)
                {
                    // With f = 0.5, remapIn is 1 and a derivative of 0.5 gives 0.5 * 0.5 + 0.5 =
                    // 0.75. A curve returning 2q - 1 answers 0.5, and remapOut = 1 leaves it at
                    // 0.5. Derivatives beyond 2f in either direction are cut to the ends of the
                    // curve.
                    const float q = std::min(1.0f, std::max(0.0f, v[c] * remapIn * 0.5f + 0.5f));
                    v[c] = RemapValue(*remapCurves[c], q) * remapOut;
                }
            }
            float n[3];
            for (int c = 0; c < 3; ++c)
                n[c] = v[c] * strength[c][lane] * damp;

            // n does not contain positionAmount, so the rotation, the sum and the impulse below
            // are independent of it.
            const uint32_t seed = s.randomSeed[p];
            const float amount =
                MinMaxCurveEvaluate(m.positionAmount, t[lane], ParticleRandom01(seed, kPositionAmountStream));
            // Added, not assigned, so velocity already in animatedVelocity is kept.
            for (int c = 0; c < 3; ++c)
                s.animatedVelocity[c][p] += amount * n[c];
            if (rotate)
            {
                const float r = MinMaxCurveEvaluate(m.rotationAmount, t[lane],
                                                    ParticleRandom01(seed, kRotationAmountStream));
                // An amount of 90 with a delta time of 0.02 gives 90 * 0.02 * 0.0087266 = 0.0157
                // radians per unit of noise.
                const float k = r * rotK[lane];
                if (s.uses3DRotation)
                {
                    for (int c = 0; c < 3; ++c)
                        s.rotation[c][p] += k * n[c];
                }
                else
                    s.rotation[2][p] += k * n[2];
            }
            // The sum accumulates noise times delta time over the updates, while the impulse below
            // is overwritten and holds the latest noise only. NoiseModuleApplySize reads that
            // impulse.
            if (s.usesNoiseSum)
                for (int c = 0; c < 3; ++c)
                    s.noiseSum[c][p] += n[c] * job.deltaTimes[lane];
            if (s.usesNoiseImpulse)
                for (int c = 0; c < 3; ++c)
                    s.noiseImpulse[c][p] = n[c];
        }
    }
}

template <bool Scalar>
NoiseKernelFunction Choose(int32_t quality, int32_t octaves, bool separate)
{
    using K = NoiseKernelFunction;
    // Indexed by dimensions minus one, then fractal, then per-axis, in the order of the template
    // arguments. Quality 2 with three octaves and separate axes gives [2][1][1], which is
    // NoiseKernel<3, true, true, Scalar>.
    static constexpr K kMembers[3][2][2] = {
        {{&NoiseKernel<1, false, false, Scalar>, &NoiseKernel<1, false, true, Scalar>},
         {&NoiseKernel<1, true, false, Scalar>, &NoiseKernel<1, true, true, Scalar>}},
        {{&NoiseKernel<2, false, false, Scalar>, &NoiseKernel<2, false, true, Scalar>},
         {&NoiseKernel<2, true, false, Scalar>, &NoiseKernel<2, true, true, Scalar>}},
        {{&NoiseKernel<3, false, false, Scalar>, &NoiseKernel<3, false, true, Scalar>},
         {&NoiseKernel<3, true, false, Scalar>, &NoiseKernel<3, true, true, Scalar>}}};
    // The table has three rows, so the range is tested before it is read.
    if (quality < 0 || quality > 2)
        return nullptr;
    return kMembers[quality][octaves >= 2 ? 1 : 0][separate ? 1 : 0];
}

// The scroll speed at the system's normalised time with the random value fixed at 1.
float ScrollSpeed(const MinMaxCurve& curve, float t)
{
    // All particles share one scroll, so there is no particle seed to draw a random value from;
    // both constant modes use `scalar`.
    if (curve.minMaxState == kCurveModeConstant || curve.minMaxState == kCurveModeRandomConstants)
        return curve.scalar;
    return MinMaxCurveEvaluate(curve, t, 1.0f);
}

// Serves the vector and the scalar entry point; `scalar` changes nothing but the kernel. It
// returns only after the last batch, which is what allows the job records to live on its stack.
void Update(NoiseModule& m, const ParticleSystemParameters& parameters, ParticleStorage& storage,
            uint32_t from, uint32_t to, float systemTime, const float* deltaTimes, int mainStep, bool scalar)
{
    // The scroll moves before the early returns, so a step without particles still advances the
    // field. It must also precede the kernels, which read scrollOffset. Calls with another
    // mainStep use the offset as it stands.
    if (mainStep == 1)
    {
        const float t = systemTime / parameters.lengthInSec;
        m.scrollOffset += ScrollSpeed(m.scrollSpeed, t) * deltaTimes[0];
    }
    const NoiseKernelFunction kernel = scalar ? Choose<true>(m.quality, m.octaves, m.separateAxes)
                                              : Choose<false>(m.quality, m.octaves, m.separateAxes);
    if (kernel == nullptr)
    {
        ErrorString("Unexpected number of dimensions passed to particle noise");
        return;
    }
    // Covers empty and reversed ranges, and keeps the unsigned `to - from` below from wrapping.
    if (!(from < to))
        return;
    // The storage pads its arrays to whole groups of four; a range past its end is refused.
    if (to > storage.GetParticleCount())
    {
        ErrorString("The particle noise range passes the end of the particles");
        return;
    }

    uint32_t batches = 0, stride = 0;
    NoiseModuleBatches(to - from, batches, stride);
    float offsets[3];
    NoiseModuleFieldOffsets(parameters.randomSeed, offsets);

    // At 500 particles per batch, 41 records cover 20500 particles and 249 job pairs cover 124500.
    // Between the two limits the records are on the heap and the job pairs on the stack, so each
    // array has its own test and its own free.
    NoiseJobData stackRecords[kNoiseStackRecords];
    JobFuncAndData stackJobs[kNoiseStackJobs];
    NoiseJobData* records = stackRecords;
    JobFuncAndData* jobs = stackJobs;
    if (batches > kNoiseStackRecords)
        records = static_cast<NoiseJobData*>(
            MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(NoiseJobData) * batches, alignof(NoiseJobData)));
    if (batches > kNoiseStackJobs)
        jobs = static_cast<JobFuncAndData*>(
            MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(JobFuncAndData) * batches, alignof(JobFuncAndData)));

    for (uint32_t b = 0; b < batches; ++b)
    {
        // A heap block is raw memory, so each record is constructed in place. A record has no
        // destructor to run, and its block can be freed directly.
        NoiseJobData& r = *new (&records[b]) NoiseJobData();
        r.module = &m;
        r.storage = &storage;
        r.from = from + b * stride;
        // Only the last batch is shortened. The stride is at most 500, so even that batch starts
        // before `to` and is not empty.
        r.to = std::min(from + (b + 1) * stride, to);
        for (int c = 0; c < 3; ++c)
            r.fieldOffset[c] = offsets[c];
        for (int lane = 0; lane < 4; ++lane)
            r.deltaTimes[lane] = deltaTimes[lane];
        jobs[b].function = kernel;
        // Points into `records`, which must stay in place until the kernels have finished.
        jobs[b].userData = &r;
    }

    if (batches == 1 || GetJobQueue() == nullptr)
    {
        // One batch (or no job system, as in tools): the batches run on this thread.
        for (uint32_t b = 0; b < batches; ++b)
            kernel(&records[b]);
    }
    else
    {
        // SyncFence waits for all batches. The frees below and the end of this stack frame must
        // come after it, since the jobs read their records until they finish.
        JobFence fence;
        ScheduleMultipleJobs(fence, jobs, batches, JobFence());
        SyncFence(fence);
    }

    // A pointer that differs from the stack array marks a heap block.
    if (records != stackRecords)
        FREE_WITH_LABEL(kMemTempJobAlloc, records);
    if (jobs != stackJobs)
        FREE_WITH_LABEL(kMemTempJobAlloc, jobs);
}
} // namespace

// The constructor calls this too, so a new module and a reset one start from the same values.
void NoiseModuleReset(NoiseModule& m)
{
    m.enabled = false;
    m.frequency = 0.5f;
    m.separateAxes = false;
    m.damping = true;
    m.octaves = 1;
    m.octaveMultiplier = 0.5f;
    m.octaveScale = 2.0f;
    // Quality 2 selects the three-dimensional kernels.
    m.quality = 2;
    m.scrollOffset = 0.0f;
    MinMaxCurveInit(m.scrollSpeed, kCurveModeConstant, 0.0f);
    MinMaxCurveInit(m.rotationAmount, kCurveModeConstant, 0.0f);
    MinMaxCurveInit(m.sizeAmount, kCurveModeConstant, 0.0f);
    // With a position amount of 1 and rotation and size amounts of 0, default noise moves
    // particles but neither turns nor resizes them.
    MinMaxCurveInit(m.positionAmount, kCurveModeConstant, 1.0f);
    MinMaxCurveInit(m.strength, kCurveModeConstant, 1.0f);
    MinMaxCurveInit(m.strengthY, kCurveModeConstant, 1.0f);
    MinMaxCurveInit(m.strengthZ, kCurveModeConstant, 1.0f);
    m.remapEnabled = false;
    for (MinMaxCurve* curve : {&m.remap, &m.remapY, &m.remapZ})
    {
        MinMaxCurveInit(*curve, kCurveModeCurve, 1.0f);
        Keyframe keys[2] = {CurveKeyInit(0.0f, -1.0f), CurveKeyInit(1.0f, 1.0f)};
        for (Keyframe& key : keys)
            key.inSlope = key.outSlope = 2.0f;
        AnimationCurveSetKeys(MinMaxCurveEditMaxCurve(*curve), keys, 2);
        MinMaxCurveUpdateOptimized(*curve);
    }
}

// Gives the vector kernels that NoiseModuleUpdate runs; a bad quality returns null here without
// logging.
NoiseKernelFunction NoiseKernelChoose(int32_t quality, int32_t octaves, bool separateAxes)
{
    return Choose<false>(quality, octaves, separateAxes);
}

NoiseKernelFunction NoiseKernelChooseScalarReference(int32_t quality, int32_t octaves, bool separateAxes)
{
    return Choose<true>(quality, octaves, separateAxes);
}

void NoiseModuleBatches(uint32_t count, uint32_t& batches, uint32_t& stride)
{
    // Rounds up: 1201 particles give 1700 / 500 = 3 batches.
    batches = (count + kNoiseMaxBatchSize - 1) / kNoiseMaxBatchSize;
    if (batches == 0)
    {
        // An empty range ends here, before the division by `batches`.
        stride = 0;
        return;
    }
    // Spreads the particles evenly instead of filling batches to the limit: 1201 in 3 batches
    // makes 401 each, rounded up to a stride of 404, so the batches hold 404, 404 and 393. The
    // multiple of four keeps lanes and delta times in step across batches. The limit of 500 is
    // itself a multiple of four, so rounding can't pass it.
    const uint32_t per = (count + batches - 1) / batches;
    stride = (per + 3u) & ~3u;
}

void NoiseModuleFieldOffsets(uint32_t randomSeed, float out[3])
{
    // The generator starts from the seed on each call, so the offsets are the same at every step
    // and need not be stored.
    XorshiftRandom state;
    RandomSeed(state, randomSeed);
    for (int k = 0; k < 3; ++k)
        out[k] = float(RandomStep(state) & 0x7FFFFFu) * kRandomFloatScale;
}

void NoiseModuleUpdate(NoiseModule& module, const ParticleSystemParameters& parameters,
                       ParticleStorage& storage, uint32_t from, uint32_t to, float systemTime,
                       const float* deltaTimes, int mainStep)
{
    Update(module, parameters, storage, from, to, systemTime, deltaTimes, mainStep, false);
}

void NoiseModuleUpdateScalarReference(NoiseModule& module, const ParticleSystemParameters& parameters,
                                      ParticleStorage& storage, uint32_t from, uint32_t to, float systemTime,
                                      const float* deltaTimes, int mainStep)
{
    Update(module, parameters, storage, from, to, systemTime, deltaTimes, mainStep, true);
}

void NoiseModuleApplySize(const NoiseModule& m, ParticleStorage& s, bool sizeWritten, uint32_t from,
                          uint32_t to)
{
    // Needs the impulse that the kernels store, so NoiseModuleUpdate must have run over these
    // particles first.
    if (m.sizeAmount.scalar == 0.0f || !s.usesNoiseImpulse || !s.usesSize)
        return;
    to = std::min<uint32_t>(to, uint32_t(s.GetParticleCount()));
    // With a single size only component 0 is scaled, by the x component of the impulse.
    const int components = s.uses3DSize ? 3 : 1;
    for (int c = 0; c < components; ++c)
    {
        for (uint32_t i = from; i < to; ++i)
        {
            // Starting from startSize keeps the factor from building up from step to step. With
            // sizeWritten the size was renewed in this pass, so a second call in the same pass
            // would apply the factor twice.
            const float source = sizeWritten ? s.size[c][i] : s.startSize[c][i];
            const float a = MinMaxCurveEvaluate(m.sizeAmount, s.agePercent[i] * 0.01f,
                                                ParticleRandom01(s.randomSeed[i], kSizeAmountStream));
            // An amount of 1 and an impulse of 0.5 give a factor of 1.25. An impulse of -3 would
            // give -0.5, which is raised to 0, so a size never changes sign.
            s.size[c][i] = source * std::max(0.0f, 1.0f + 0.5f * a * s.noiseImpulse[c][i]);
        }
    }
}

const char* NoiseModulePropertyName(int index)
{
    return index >= 0 && index < kNoiseModulePropertyCount ? kPropertyNames[index] : nullptr;
}

bool NoiseModulePropertyIsBool(int index)
{
    return index == 0 || index == 8;
}

float NoiseModulePropertyGet(const NoiseModule& module, int index)
{
    switch (index)
    {
        case 0:
            return module.enabled ? 1.0f : 0.0f;
        case 7:
            return module.frequency;
        case 8:
            return module.damping ? 1.0f : 0.0f;
        case 9:
            return module.octaveMultiplier;
        case 10:
            return module.octaveScale;
        default:
            break;
    }
    // The cast lets getter and setter share one lookup; nothing is written through it here.
    const MinMaxCurve* curve = PropertyCurve(const_cast<NoiseModule&>(module), index);
    if (curve == nullptr)
        return 0.0f;
    // Odd indices are scalars: 11 reads scrollSpeed.scalar and 12 reads scrollSpeed.minScalar.
    return (index % 2) == 1 ? curve->scalar : curve->minScalar;
}

void NoiseModulePropertySet(NoiseModule& module, int index, float value)
{
    switch (index)
    {
        case 0:
            // Values within 0.001 of zero count as off, and so does NaN, for which both compares
            // are false. Damping below tests against exact zero instead.
            module.enabled = value > 0.001f || value < -0.001f;
            return;
        case 7:
            // The limits for this and the octave values match those in Transfer, so an animated
            // value stays in the range a loaded one has.
            module.frequency = ClampParticleFloat(value, kNoiseMinFrequency, kNoiseMaxFrequency);
            return;
        case 8:
            module.damping = value != 0.0f;
            return;
        case 9:
            module.octaveMultiplier = ClampParticleFloat(value, 0.0f, 1.0f);
            return;
        case 10:
            module.octaveScale = ClampParticleFloat(value, 1.0f, 4.0f);
            return;
        default:
            break;
    }
    MinMaxCurve* curve = PropertyCurve(module, index);
    if (curve == nullptr)
        return;
    if ((index % 2) == 1)
        curve->scalar = value;
    else
        curve->minScalar = value;
    // Runs after the new scalar is in place, for either half of the pair.
    MinMaxCurveUpdateOptimized(*curve);
    // The amount curves (19..24) are not clamped.
    if (index < 19)
        MinMaxCurveSetScalarClampedSigned(*curve);
}
