/*
 * Checks the noise module's update, size pass, stored form, property table and batch split against
 * expected values worked out in the tests. Tests of the update fill a storage from a fixed seed,
 * run the module over the whole range and read the arrays back. Two ways of running the update are
 * compared by raw bits, while the field's mathematics is held to tolerances, partly against double
 * precision. The update can change the module itself through its scroll offset, so runs that are
 * compared each get a module of their own. Storages and job workers belong to scope objects, so a
 * test that ends early still gives them up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/Tests/ParticleCheckedRead.h"
#include "Runtime/ParticleSystem/Tests/ParticleReference.h"
#include "Runtime/ParticleSystem/modules/NoiseModule.h"
#include "Runtime/ParticleSystem/modules/NoiseSampling.h"
#include "Tests/LogCapture.h"

namespace
{
using namespace particle_reference;

// Owns one storage and releases it at the end of the scope, also when a failed ASSERT leaves a
// test early. Copying is deleted because two handles on one storage would release it twice. The
// pointer is filled in from outside, by MakeStorage or by a test, and is meant to be set once: a
// second assignment would lose the first storage.
struct StorageHandle
{
    ParticleStorage* storage = nullptr;
    StorageHandle() = default;
    StorageHandle(const StorageHandle&) = delete;
    StorageHandle& operator=(const StorageHandle&) = delete;
    ~StorageHandle() { ParticleStorageRelease(storage); }
    ParticleStorage& operator*() const { return *storage; }
    ParticleStorage* operator->() const { return storage; }
};

// count particles at random positions in [-4, 4]³ with random ages and seeds; every optional array
// the noise writes is present.
void MakeStorage(StorageHandle& handle, size_t count, uint32_t seedBase, bool rotation3D = true)
{
    handle.storage = ParticleStorageCreate(kMemParticles);
    ParticleStorage& s = *handle.storage;
    // Without 3D rotation the x and y rotation arrays are not enabled, so the loop below then
    // writes rotation for z alone.
    if (rotation3D)
        Enable3DRotation(s);
    Enable3DSize(s);
    EnableSize(s);
    EnableNoiseSum(s);
    EnableNoiseImpulse(s);
    // The resize has to come before the fill loop, which indexes the arrays up to count. ASSERT
    // needs a function returning void, and on failure it leaves this function, not the calling
    // test.
    ASSERT_TRUE(ParticleStorageResize(s, count));
    // Each particle takes three coordinates, an age and a seed from the stream in that order,
    // whether or not rotation is 3D. Two storages made with the same seedBase and count therefore
    // hold the same particles, which the comparisons between runs depend on.
    RefRandom r(seedBase);
    for (size_t i = 0; i < count; ++i)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            s.position[axis][i] = float(r.Next01() * 8.0 - 4.0);
            s.velocity[axis][i] = 0.0f;
            s.animatedVelocity[axis][i] = 0.0f;
            if (rotation3D || axis == 2)
                s.rotation[axis][i] = 0.0f;
            s.noiseSum[axis][i] = 0.0f;
            s.noiseImpulse[axis][i] = 0.0f;
            s.size[axis][i] = 1.0f;
            s.startSize[axis][i] = 1.0f;
        }
        s.agePercent[i] = float(r.Next01() * 100.0);
        s.randomSeed[i] = r.Next();
    }
}

// Every array the noise writes, as bits.
std::vector<uint32_t> Written(const ParticleStorage& s)
{
    std::vector<uint32_t> bits;
    const size_t count = s.GetParticleCount();
    for (int axis = 0; axis < 3; ++axis)
    {
        for (const ParticleFloatArray* a : {&s.animatedVelocity[axis], &s.rotation[axis], &s.noiseSum[axis],
                                            &s.noiseImpulse[axis], &s.position[axis]})
        {
            // An optional array that was not enabled is shorter than the particle count and adds
            // nothing, so results are comparable between storages with the same arrays enabled.
            if (a->size() < count)
                continue;
            for (size_t i = 0; i < count; ++i)
            {
                // As bits, -0.0 differs from 0.0 and a NaN equals an identical NaN, which a float
                // comparison would judge the other way round. The copy through memcpy keeps to the
                // aliasing rules.
                uint32_t b;
                std::memcpy(&b, &(*a)[i], 4);
                bits.push_back(b);
            }
        }
    }
    return bits;
}

// Every curve a busy module uses is in another mode.
void MakeBusy(NoiseModule& m, int32_t quality, int32_t octaves, bool separate)
{
    // Scroll speed, damping and size amount are not touched here and keep the values the module
    // starts with; a test that wants the scroll to move sets the speed afterwards.
    m.enabled = true;
    m.quality = quality;
    m.octaves = octaves;
    m.separateAxes = separate;
    m.frequency = 0.7f;
    m.remapEnabled = true;
    m.scrollOffset = 0.25f;
    MinMaxCurveInit(m.strength, kCurveModeRandomConstants, 2.0f);
    // The init call takes a single scalar, so the other constant is written after it. The two
    // constants for strength are then -1 and 2, which lets particles differ in sign as well as in
    // size.
    m.strength.minScalar = -1.0f;
    MinMaxCurveInit(m.strengthY, kCurveModeCurve, 1.5f);
    MinMaxCurveInit(m.strengthZ, kCurveModeRandomCurves, 0.5f);
    MinMaxCurveInit(m.positionAmount, kCurveModeCurve, 1.0f);
    MinMaxCurveInit(m.rotationAmount, kCurveModeRandomConstants, 3.0f);
    m.rotationAmount.minScalar = 1.0f;
}

// Ties the worker threads to a scope. Anything scheduled inside it has to be waited for before the
// scope closes, because the destructor takes the job system down.
struct JobSystemScope
{
    explicit JobSystemScope(int workers) { JobSystemCreateWithWorkers(workers); }
    ~JobSystemScope() { JobSystemDestroy(); }
    JobSystemScope(const JobSystemScope&) = delete;
    JobSystemScope& operator=(const JobSystemScope&) = delete;
};

// The arguments of one update, passed to a job through a single void pointer. It owns nothing:
// module, parameters, storage and delta times must stay alive until the job's fence has been
// synced.
struct UpdateCall
{
    NoiseModule* module;
    const ParticleSystemParameters* parameters;
    ParticleStorage* storage;
    const float* deltaTimes;
};

// The update as the system's job runs it: inside a job of its own.
void RunUpdateInJob(void* data)
{
    const UpdateCall& c = *static_cast<const UpdateCall*>(data);
    // System time 1 and main step 0 are the same as in the inline calls of RunBusy; with other
    // values the two results would not be comparable.
    NoiseModuleUpdate(*c.module, *c.parameters, *c.storage, 0, uint32_t(c.storage->GetParticleCount()), 1.0f,
                      c.deltaTimes, 0);
}

// Builds the same module, parameters and particles on each call and returns the written bits, so
// any difference between two results comes from how the update was run. Zero workers means a
// direct call with no job system; otherwise the update runs as a job on that many workers.
std::vector<uint32_t> RunBusy(int workers, bool scalar, size_t count)
{
    NoiseModule m;
    MakeBusy(m, 2, 2, true);
    ParticleSystemParameters p;
    p.randomSeed = 77;
    StorageHandle s;
    MakeStorage(s, count, 5);
    alignas(16) const float dts[4] = {0.02f, 0.02f, 0.02f, 0.02f};
    if (workers == 0)
    {
        // The choice of scalar kernels applies to the direct call; the branch with workers does
        // not look at it.
        if (scalar)
            NoiseModuleUpdateScalarReference(m, p, *s, 0, uint32_t(count), 1.0f, dts, 0);
        else
            NoiseModuleUpdate(m, p, *s, 0, uint32_t(count), 1.0f, dts, 0);
    }
    else
    {
        // Declared first in the block, so it is destroyed last, after the fence and the call
        // record. SyncFence has returned by then, and the storage can be read below without racing
        // the job.
        JobSystemScope jobs(workers);
        UpdateCall call{&m, &p, s.storage, dts};
        JobFence fence = ScheduleJobAndReturnFence(&RunUpdateInJob, &call);
        SyncFence(fence);
    }
    return Written(*s);
}
} // namespace

TEST(NoiseModule, BatchesHoldAtMost500ParticlesOnGroupsOfFour)
{
    struct Case
    {
        // The batch count is count / 500 rounded up, and the stride is the even share rounded up
        // to a multiple of four. For 1001 particles that is 3 batches and a share of 334, which
        // becomes 336; for 501 it is 2 batches and 251 becomes 252.
        uint32_t count, batches, stride;
    } cases[] = {{1, 1, 4}, {500, 1, 500}, {501, 2, 252}, {1001, 3, 336}, {1500, 3, 500}, {1501, 4, 376}};
    for (const Case& c : cases)
    {
        uint32_t batches = 0, stride = 0;
        NoiseModuleBatches(c.count, batches, stride);
        EXPECT_EQ(batches, c.batches) << c.count;
        EXPECT_EQ(stride, c.stride) << c.count;
        // The batches cover the range exactly.
        EXPECT_GE(batches * stride, c.count);
        // The last batch must not be empty: for 1001 the first two batches hold 672 particles and
        // leave 329 for the third.
        EXPECT_LT((batches - 1) * stride, c.count);
    }
}

TEST(NoiseModule, ResetGivesTheDefaultsAndTheRemapLine)
{
    NoiseModule m;
    // These fields are moved off their defaults first, so the expectations below show that the
    // reset wrote them.
    m.enabled = true;
    m.frequency = 3.0f;
    m.quality = 0;
    m.scrollOffset = 4.0f;
    NoiseModuleReset(m);
    EXPECT_FALSE(m.enabled);
    EXPECT_EQ(m.frequency, 0.5f);
    EXPECT_TRUE(m.damping);
    EXPECT_EQ(m.octaves, 1);
    EXPECT_EQ(m.octaveMultiplier, 0.5f);
    EXPECT_EQ(m.octaveScale, 2.0f);
    EXPECT_EQ(m.quality, 2);
    EXPECT_EQ(m.scrollOffset, 0.0f);
    EXPECT_EQ(m.strength.scalar, 1.0f);
    EXPECT_EQ(m.scrollSpeed.scalar, 0.0f);
    EXPECT_EQ(m.sizeAmount.scalar, 0.0f);
    for (const MinMaxCurve* c : {&m.remap, &m.remapY, &m.remapZ})
    {
        EXPECT_EQ(c->minMaxState, kCurveModeCurve);
        EXPECT_TRUE(c->IsOptimized());
        // The default remap is the line from -1 at q = 0 to 1 at q = 1, so q = 0.25 gives -0.5. It
        // is sampled at the ends and in between because a curve could be right at its keys and
        // wrong between them.
        for (float q : {0.0f, 0.25f, 0.5f, 1.0f})
            EXPECT_NEAR(MinMaxCurveEvaluate(*c, q, 1.0f), 2.0f * q - 1.0f, 1e-6f) << q;
    }
}

namespace
{
// The stored form with the fields a module clamps written as given.
struct StoredNoise
{
    // Supplies the curves and flags. Its own frequency, octave fields and quality are not written
    // to the stream; the plain members below go out under those names instead, so out-of-range
    // values can reach the reader.
    NoiseModule module;
    float frequency = 0.5f, octaveMultiplier = 0.5f, octaveScale = 2.0f;
    int32_t octaves = 1, quality = 2;
    // Gives the same type name as the module, since the data written from this struct is read back
    // into a NoiseModule.
    static const char* GetTypeString() { return "NoiseModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NoiseModule& m = module;
        m.TransferEnabled(transfer);
        transfer.Transfer(m.strength, "strength");
        transfer.Transfer(m.strengthY, "strengthY");
        transfer.Transfer(m.strengthZ, "strengthZ");
        transfer.Transfer(m.separateAxes, "separateAxes");
        // Align follows each bool that comes before a wider value here: separateAxes, damping and
        // remapEnabled. The layout has to agree with what the module reads, so a field added on
        // one side needs its counterpart on the other, in the same place.
        transfer.Align();
        transfer.Transfer(frequency, "frequency");
        transfer.Transfer(m.damping, "damping");
        transfer.Align();
        transfer.Transfer(octaves, "octaves");
        transfer.Transfer(octaveMultiplier, "octaveMultiplier");
        transfer.Transfer(octaveScale, "octaveScale");
        transfer.Transfer(quality, "quality");
        transfer.Transfer(m.scrollSpeed, "scrollSpeed");
        transfer.Transfer(m.remap, "remap");
        transfer.Transfer(m.remapY, "remapY");
        transfer.Transfer(m.remapZ, "remapZ");
        transfer.Transfer(m.remapEnabled, "remapEnabled");
        transfer.Align();
        transfer.Transfer(m.positionAmount, "positionAmount");
        transfer.Transfer(m.rotationAmount, "rotationAmount");
        transfer.Transfer(m.sizeAmount, "sizeAmount");
    }
};
} // namespace

TEST(NoiseModule, StoredValuesAreClamped)
{
    const float nan = std::nanf("");
    struct Case
    {
        const char* name;
        float frequency, multiplier, scale, strength;
        int32_t octaves, quality;
        // What the module must hold after reading. The rows fix the limits: frequency 0.0001 to
        // 100000, multiplier 0 to 1, scale 1 to 4, strength -100000 to 100000, octaves 1 to 4 and
        // quality 0 to 2. A NaN in the first three has to come out as the lower limit; a clamp
        // whose comparisons both fail on NaN would let it through.
        float readFrequency, readMultiplier, readScale, readStrength;
        int32_t readOctaves, readQuality;
    } cases[] = {
        {"inside", 3.0f, 0.25f, 3.0f, 7.0f, 3, 1, 3.0f, 0.25f, 3.0f, 7.0f, 3, 1},
        {"below", 0.0f, -1.0f, 0.5f, -2e5f, 0, -1, 0.0001f, 0.0f, 1.0f, -100000.0f, 1, 0},
        {"above", 2e5f, 2.0f, 9.0f, 2e5f, 7, 5, 100000.0f, 1.0f, 4.0f, 100000.0f, 4, 2},
        {"not a number", nan, nan, nan, 1.0f, 1, 2, 0.0001f, 0.0f, 1.0f, 1.0f, 1, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StoredNoise stored;
        stored.frequency = c.frequency;
        stored.octaveMultiplier = c.multiplier;
        stored.octaveScale = c.scale;
        stored.octaves = c.octaves;
        stored.quality = c.quality;
        // Strength is a curve inside the module, so its out-of-range value is set there directly
        // and travels with the curve.
        stored.module.strength.scalar = c.strength;
        stored.module.separateAxes = true;
        stored.module.remapEnabled = true;
        NoiseModule read;
        CheckedRead(stored, read);
        EXPECT_EQ(read.frequency, c.readFrequency);
        EXPECT_EQ(read.octaveMultiplier, c.readMultiplier);
        EXPECT_EQ(read.octaveScale, c.readScale);
        EXPECT_EQ(read.octaves, c.readOctaves);
        EXPECT_EQ(read.quality, c.readQuality);
        EXPECT_EQ(read.strength.scalar, c.readStrength);
        EXPECT_TRUE(read.separateAxes);
        EXPECT_TRUE(read.remapEnabled);
        // Once clamped, quality and octaves must lead to an existing kernel, even from a stored
        // quality of -1 or 5.
        EXPECT_NE(NoiseKernelChoose(read.quality, read.octaves, read.separateAxes), nullptr);
    }
}

TEST(NoiseModule, BindingsClampAndReadBack)
{
    EXPECT_STREQ(NoiseModulePropertyName(0), "NoiseModule.enabled");
    EXPECT_STREQ(NoiseModulePropertyName(12), "NoiseModule.scrollSpeed.minScalar");
    EXPECT_STREQ(NoiseModulePropertyName(24), "NoiseModule.sizeAmount.minScalar");
    // Index 25 is one past the last property, so valid indices run from 0 to 24.
    EXPECT_EQ(NoiseModulePropertyName(25), nullptr);
    EXPECT_TRUE(NoiseModulePropertyIsBool(8));
    EXPECT_FALSE(NoiseModulePropertyIsBool(7));

    struct Case
    {
        int index;
        // A bool takes the magnitude of the value, not its sign: -1 and 0.5 read back as 1, while
        // 0.0005 is small enough to count as 0. Indices 7, 9 and 10 have the limits that the
        // stored frequency, multiplier and scale have. Indices 1, 2 and 12 stop at 100000 in
        // magnitude, but 19 and 24 keep 300000 unchanged.
        float value, readBack;
    } cases[] = {
        {0, 0.0005f, 0.0f}, {0, -1.0f, 1.0f},   {8, 0.0f, 0.0f},  {8, 0.5f, 1.0f},  {7, 0.0f, 0.0001f},
        {7, 2e5f, 1e5f},    {9, -3.0f, 0.0f},   {10, 0.5f, 1.0f}, {10, 5.0f, 4.0f}, {1, 3e5f, 1e5f},
        {2, -3e5f, -1e5f},  {12, -3e5f, -1e5f}, {17, 5.0f, 5.0f}, {19, 3e5f, 3e5f}, {24, -3e5f, -3e5f},
    };
    for (const Case& c : cases)
    {
        NoiseModule m;
        NoiseModulePropertySet(m, c.index, c.value);
        EXPECT_EQ(NoiseModulePropertyGet(m, c.index), c.readBack) << c.index << " " << c.value;
    }
    NoiseModule m;
    // Setting an index outside the table has to be harmless, and reading one gives 0 on either
    // side of the range.
    NoiseModulePropertySet(m, 25, 1.0f);
    EXPECT_EQ(NoiseModulePropertyGet(m, 25), 0.0f);
    EXPECT_EQ(NoiseModulePropertyGet(m, -1), 0.0f);
}

TEST(NoiseModule, TheScrollMovesOncePerMainStepAtTheMaximumSpeed)
{
    struct Case
    {
        const char* name;
        MinMaxCurveMode mode;
        float minScalar, scalar, dt;
        int mainStep;
        // The offset grows by the upper speed times the delta time. For two constants of -3 and 5
        // over 0.5 s that is 5 * 0.5 = 2.5, with no random blend; for the curve it is 4 * 0.5 *
        // 0.25 = 0.5, and the lower scalar of 1 plays no part.
        float expected;
    } cases[] = {
        {"constant", kCurveModeConstant, 2.0f, 2.0f, 0.5f, 1, 1.0f},
        {"newborn step", kCurveModeConstant, 2.0f, 2.0f, 0.5f, 0, 0.0f},
        {"two constants", kCurveModeRandomConstants, -3.0f, 5.0f, 0.5f, 1, 2.5f},
        {"curve", kCurveModeCurve, 1.0f, 4.0f, 0.25f, 1, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NoiseModule m;
        m.enabled = true;
        MinMaxCurveInit(m.scrollSpeed, c.mode, c.scalar);
        m.scrollSpeed.minScalar = c.minScalar;
        MinMaxCurveUpdateOptimized(m.scrollSpeed);
        ParticleSystemParameters p;
        // The curve is read at system time over length, so this length and the time of 2 passed to
        // the update together fix the sample at the middle.
        p.lengthInSec = 4.0f;
        StorageHandle s;
        MakeStorage(s, 4, 1);
        // Four values serve the whole range however many particles it holds, one for each lane of
        // a group of four.
        alignas(16) const float dts[4] = {c.dt, c.dt, c.dt, c.dt};
        // System time 2 of 4: the unit ramp of the curve mode reads 0.5.
        NoiseModuleUpdate(m, p, *s, 0, 4, 2.0f, dts, c.mainStep);
        EXPECT_FLOAT_EQ(m.scrollOffset, c.expected);
        NoiseModuleResetScroll(m);
        EXPECT_EQ(m.scrollOffset, 0.0f);
    }
}

TEST(NoiseModule, AnUnknownQualityIsReportedAndChangesNothing)
{
    NoiseModule m;
    // Quality 5 has no kernel. It is written straight into the module here, past the clamping that
    // reading and the bindings do.
    MakeBusy(m, 5, 1, false);
    MinMaxCurveInit(m.scrollSpeed, kCurveModeConstant, 1.0f);
    ParticleSystemParameters p;
    StorageHandle s;
    MakeStorage(s, 12, 3);
    const std::vector<uint32_t> before = Written(*s);
    alignas(16) const float dts[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    LogCapture capture;
    NoiseModuleUpdate(m, p, *s, 0, 12, 0.0f, dts, 1);
    // One message for the whole update of 12 particles, not one for each group or particle.
    EXPECT_EQ(capture.Count("Unexpected number of dimensions passed to particle noise"), 1u);
    EXPECT_EQ(Written(*s), before);
    // The offset starts at 0.25 from MakeBusy and gains 1.0 * 0.1 in this main step, so the scroll
    // is advanced before the kernel is looked up.
    EXPECT_FLOAT_EQ(m.scrollOffset, 0.35f) << "the scroll has already moved";
    EXPECT_EQ(NoiseKernelChoose(-1, 1, false), nullptr);
    EXPECT_EQ(NoiseKernelChoose(3, 2, true), nullptr);
}

// The same bits inline, as a job group at 1 and at 8 workers inside a job, and through the
// scalar-reference kernels; 1001 particles make three batches.
TEST(NoiseModule, TheResultIsTheSameBitsHoweverItRuns)
{
    // The direct run is the baseline for the others. 1001 is 250 groups of four plus one particle,
    // so the tail of a partly filled group is compared as well.
    const std::vector<uint32_t> inline1 = RunBusy(0, false, 1001);
    EXPECT_EQ(RunBusy(0, true, 1001), inline1);
    EXPECT_EQ(RunBusy(1, false, 1001), inline1);
    EXPECT_EQ(RunBusy(8, false, 1001), inline1);
    // Above 41 batches the records leave the stack.
    const std::vector<uint32_t> many = RunBusy(0, false, 25000);
    // 25000 particles make 50 batches of 500, enough to pass that limit.
    EXPECT_EQ(RunBusy(8, false, 25000), many);
}

TEST(NoiseModule, EveryMemberMatchesItsScalarReference)
{
    for (int32_t quality = 0; quality < 3; ++quality)
        for (int32_t octaves : {1, 3})
            for (bool separate : {false, true})
            {
                SCOPED_TRACE(testing::Message() << quality << " " << octaves << " " << separate);
                // Both sides get their own module and storage, built alike, so neither run can see
                // what the other has changed.
                NoiseModule a, b;
                MakeBusy(a, quality, octaves, separate);
                MakeBusy(b, quality, octaves, separate);
                ParticleSystemParameters p;
                StorageHandle sa, sb;
                // 203 leaves three particles in the last group. Passing separate as the rotation
                // flag also runs both layouts, with x and y rotation arrays and without.
                MakeStorage(sa, 203, 9, separate);
                MakeStorage(sb, 203, 9, separate);
                alignas(16) const float dts[4] = {0.01f, 0.02f, 0.03f, 0.04f};
                NoiseModuleUpdate(a, p, *sa, 0, 203, 0.0f, dts, 0);
                NoiseModuleUpdateScalarReference(b, p, *sb, 0, 203, 0.0f, dts, 0);
                const std::vector<uint32_t> wa = Written(*sa), wb = Written(*sb);
                EXPECT_EQ(wa, wb);
                // Something was written.
                EXPECT_NE(sa->animatedVelocity[0][7], 0.0f);
            }
}

namespace
{
// The noise vector the module adds to a lone particle's animated velocity at a position.
void FieldAt(const NoiseModule& m, const ParticleSystemParameters& p, const double x[3], double v[3])
{
    StorageHandle s;
    MakeStorage(s, 1, 1);
    for (int c = 0; c < 3; ++c)
        s->position[c][0] = float(x[c]);
    // The update takes a module it may modify, so it works on a copy and the caller's module stays
    // the same from one sample to the next.
    NoiseModule copy = m;
    alignas(16) const float dts[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    NoiseModuleUpdate(copy, p, *s, 0, 1, 0.0f, dts, 0);
    for (int c = 0; c < 3; ++c)
        v[c] = s->animatedVelocity[c][0];
}
} // namespace

// The curl of three fields has no sources: by central differences the three partial derivatives of
// the divergence cancel to well within 1e-3 of their size, in one, two and three dimensions.
TEST(NoiseModule, TheCurlFieldHasNoDivergence)
{
    for (int32_t quality = 0; quality < 3; ++quality)
    {
        SCOPED_TRACE(quality);
        NoiseModule m;
        m.enabled = true;
        m.quality = quality;
        m.frequency = 0.2f;
        m.damping = false;
        ParticleSystemParameters p;
        p.randomSeed = 12345;
        RefRandom r(99);
        // The step is in world units. At frequency 0.2 a lattice cell is 5 units wide, so the step
        // is 0.004 of a cell: short enough for the difference to follow the slope, long enough not
        // to drown in the rounding of float results.
        const double h = 0.02;
        for (int k = 0; k < 100; ++k)
        {
            double x[3];
            for (double& c : x)
                c = r.Next01() * 8.0 - 4.0;
            double terms[3];
            double size = 0.0, magnitude = 0.0;
            for (int axis = 0; axis < 3; ++axis)
            {
                double plus[3] = {x[0], x[1], x[2]}, minus[3] = {x[0], x[1], x[2]};
                plus[axis] += h;
                minus[axis] -= h;
                double vp[3], vm[3];
                FieldAt(m, p, plus, vp);
                FieldAt(m, p, minus, vm);
                // Term k is the derivative of component k along axis k, and the sum of the three
                // is the divergence. The other components returned by FieldAt are not needed for
                // it.
                terms[axis] = (vp[axis] - vm[axis]) / (2.0 * h);
                size += std::fabs(terms[axis]);
                magnitude += vp[axis] * vp[axis];
            }
            const double divergence = terms[0] + terms[1] + terms[2];
            // A field that is zero everywhere would also have no divergence, so some velocity must
            // be present.
            EXPECT_GT(magnitude, 0.0);
            // The bound follows the size of the three terms, because they cancel and the rounding
            // left over grows with them. The small constant covers places where all three are
            // close to zero.
            EXPECT_LE(std::fabs(divergence), 1e-3 * size + 1e-6)
                << k << " " << terms[0] << " " << terms[1] << " " << terms[2];
        }
    }
}

TEST(NoiseModule, SizeFollowsTheImpulseAndNeverTurnsNegative)
{
    struct Case
    {
        const char* name;
        // The size is multiplied by 1 + amount * impulse / 2, held at zero from below. With 2 and
        // 0.5 the factor is 1.5 and 3 becomes 4.5; with 2 and -1 it is exactly 0; with 2 and -2 it
        // would be -1 and is held at 0.
        float amount, impulse, expected;
        bool impulseArray;
    } cases[] = {
        {"no amount", 0.0f, -1.0f, 3.0f, true},        {"down to zero", 2.0f, -1.0f, 0.0f, true},
        {"never negative", 2.0f, -2.0f, 0.0f, true},   {"growing", 2.0f, 0.5f, 4.5f, true},
        {"no impulse array", 2.0f, 0.5f, 3.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NoiseModule m;
        MinMaxCurveInit(m.sizeAmount, kCurveModeConstant, c.amount);
        StorageHandle s;
        s.storage = ParticleStorageCreate(kMemParticles);
        EnableSize(*s);
        Enable3DSize(*s);
        if (c.impulseArray)
            EnableNoiseImpulse(*s);
        ASSERT_TRUE(ParticleStorageResize(*s, 4));
        for (size_t i = 0; i < 4; ++i)
            for (int axis = 0; axis < 3; ++axis)
            {
                s->startSize[axis][i] = 5.0f;
                s->size[axis][i] = 3.0f;
                if (c.impulseArray)
                    s->noiseImpulse[axis][i] = c.impulse;
            }
        NoiseModuleApplySize(m, *s, true, 0, 4);
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(s->size[axis][3], c.expected) << axis;
        // From the start size when no size module wrote this pass.
        NoiseModuleApplySize(m, *s, false, 0, 4);
        // With no amount or no impulse array the pass leaves the size as it is: it stays 3 and is
        // not reset to the start size of 5.
        const bool scales = c.amount != 0.0f && c.impulseArray;
        EXPECT_EQ(s->size[0][0], scales ? c.expected * 5.0f / 3.0f : 3.0f);
    }
}

// Rotation: two constants with scalar 0 turn nothing; without 3D rotation only z turns, by each
// lane's own delta time, while the velocity contribution does not depend on it.
TEST(NoiseModule, RotationAndSumsUseEachLanesTime)
{
    for (bool rotation3D : {false, true})
    {
        SCOPED_TRACE(rotation3D);
        NoiseModule m;
        m.enabled = true;
        MinMaxCurveInit(m.rotationAmount, kCurveModeConstant, 2.0f);
        ParticleSystemParameters p;
        StorageHandle s;
        MakeStorage(s, 4, 21, rotation3D);
        for (size_t i = 1; i < 4; ++i)
            for (int c = 0; c < 3; ++c)
                s->position[c][i] = s->position[c][0];
        s->agePercent[1] = s->agePercent[2] = s->agePercent[3] = s->agePercent[0];
        alignas(16) const float dts[4] = {0.1f, 0.2f, 0.3f, 0.4f};
        NoiseModuleUpdate(m, p, *s, 0, 4, 0.0f, dts, 0);
        const float nz = s->noiseImpulse[2][0];
        // With a zero impulse the sum and rotation checks below would hold without showing
        // anything.
        ASSERT_NE(nz, 0.0f);
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ(s->animatedVelocity[2][i], s->animatedVelocity[2][0]) << i;
            // The sum started at zero, so after one update it is the impulse times the lane's
            // time. This single product is compared exactly, while the rotation, a product of
            // several factors, gets a few units of rounding.
            EXPECT_EQ(s->noiseSum[2][i], nz * dts[i]) << i;
            EXPECT_FLOAT_EQ(s->rotation[2][i], 2.0f * dts[i] * 0.0087266462f * nz) << i;
            if (rotation3D)
            {
                EXPECT_NE(s->rotation[0][i], 0.0f);
            }
        }
        // No turning at all with a zero scalar, whatever the other constant.
        MinMaxCurveInit(m.rotationAmount, kCurveModeRandomConstants, 0.0f);
        m.rotationAmount.minScalar = 5.0f;
        // The first update has already turned the particles, so the check is for no further
        // change, not for zero.
        const float before = s->rotation[2][1];
        NoiseModuleUpdate(m, p, *s, 0, 4, 0.0f, dts, 0);
        EXPECT_EQ(s->rotation[2][1], before);
    }
}

// Damping at frequency 0.5 doubles the strength; the default remap clamps a component to 2f.
TEST(NoiseModule, DampingAndTheRemapClamp)
{
    NoiseModule plain, damped, remapped;
    for (NoiseModule* m : {&plain, &damped, &remapped})
    {
        m->enabled = true;
        m->frequency = 0.5f;
        m->damping = false;
        MinMaxCurveInit(m->strength, kCurveModeConstant, 4.0f);
    }
    damped.damping = true;
    remapped.remapEnabled = true;
    ParticleSystemParameters p;
    const double x[3] = {0.3, -1.7, 2.2};
    double vp[3], vd[3], vr[3];
    FieldAt(plain, p, x, vp);
    FieldAt(damped, p, x, vd);
    FieldAt(remapped, p, x, vr);
    for (int c = 0; c < 3; ++c)
    {
        // The factor is 1 / 0.5 = 2, a power of two, so it adds no rounding and the comparison can
        // be exact.
        EXPECT_EQ(vd[c], 2.0 * vp[c]) << c;
        const double curl = vp[c] / 4.0;
        // Dividing by the strength of 4 gives back the bare curl. At frequency 0.5 the limit 2f is
        // 1: a curl of 0.4 passes through the remap line unchanged, and 1.3 comes out as 1.
        const double expected = std::fabs(curl) >= 1.0 ? (curl > 0 ? 1.0 : -1.0) : curl;
        EXPECT_NEAR(vr[c] / 4.0, expected, 1e-5) << c;
    }
}

namespace
{
// Blend weight across a cell: 0 at a = 0, 0.5 in the middle and 1 at a = 1, with zero slope at
// both ends so that neighbouring cells join smoothly.
double Fade(double a)
{
    return a * a * a * (a * (6.0 * a - 15.0) + 10.0);
}
// The exact derivative of Fade, needed for the product rule below; the two must be changed
// together.
double FadeSlope(double a)
{
    return 30.0 * a * a * (a - 1.0) * (a - 1.0);
}

// The derivatives of one octave of three-dimensional improved noise along u and v, times f, in
// double from the lattice cell the float coordinates fall in.
void Noise3Derivatives(const float p[3], float f, double out[2])
{
    int32_t I[3];
    double a[3];
    for (int c = 0; c < 3; ++c)
    {
        float fraction;
        // The product is taken in float on purpose, so that the cell and fraction are those of the
        // float coordinates; double precision begins after this step.
        I[c] = NoiseLatticeIndex(p[c] * f, fraction);
        a[c] = fraction;
    }
    double du = 0.0, dv = 0.0;
    for (int corner = 0; corner < 8; ++corner)
    {
        // The bits of the corner number are its offsets along the three axes: corner 5 is (1, 0,
        // 1).
        const int d[3] = {corner & 1, (corner >> 1) & 1, (corner >> 2) & 1};
        // The table holds 512 entries, its 256 values twice, so the largest index, 255 + 255 + 1,
        // needs no wrapping.
        const int h =
            kNoisePermutation[kNoisePermutation[kNoisePermutation[I[0] + d[0]] + I[1] + d[1]] + I[2] + d[2]] &
            15;
        const float* g = kNoiseGradients3D[h];
        const double q = g[0] * (a[0] - d[0]) + g[1] * (a[1] - d[1]) + g[2] * (a[2] - d[2]);
        double w[3], dw[3];
        for (int c = 0; c < 3; ++c)
        {
            w[c] = d[c] != 0 ? Fade(a[c]) : 1.0 - Fade(a[c]);
            dw[c] = d[c] != 0 ? FadeSlope(a[c]) : -FadeSlope(a[c]);
        }
        // Product rule: the first part is the change of the corner's weight, the second the change
        // of its gradient ramp, whose slope is the gradient component itself.
        du += dw[0] * w[1] * w[2] * q + w[0] * w[1] * w[2] * g[0];
        dv += w[0] * dw[1] * w[2] * q + w[0] * w[1] * w[2] * g[1];
    }
    // The sums are slopes per lattice unit; the factor f turns them into slopes per world unit.
    out[0] = f * du;
    out[1] = f * dv;
}
} // namespace

// The three-dimensional single-octave member against the noise, curl, strength and damping worked
// out in double precision over 10,000 random particles.
TEST(NoiseModule, TheThreeDimensionalMemberMatchesADoublePrecisionReference)
{
    constexpr uint32_t kCount = 10000;
    NoiseModule m;
    m.enabled = true;
    m.frequency = 0.5f;
    m.scrollOffset = 0.75f;
    MinMaxCurveInit(m.strength, kCurveModeConstant, 2.5f);
    MinMaxCurveInit(m.positionAmount, kCurveModeConstant, 0.75f);
    ParticleSystemParameters p;
    p.randomSeed = 4242;
    StorageHandle s;
    MakeStorage(s, kCount, 31);
    alignas(16) const float dts[4] = {0.02f, 0.02f, 0.02f, 0.02f};
    NoiseModuleUpdate(m, p, *s, 0, kCount, 0.0f, dts, 0);

    float r[3];
    NoiseModuleFieldOffsets(p.randomSeed, r);
    // The size of a typical result, 1.875, added to the divisor below so that components near zero
    // are not judged by their relative error.
    const double scale = 2.5 * 0.75 * 2.0 * 0.5;
    double worst = 0.0;
    for (uint32_t i = 0; i < kCount; ++i)
    {
        float x[3];
        for (int c = 0; c < 3; ++c)
            x[c] = s->position[c][i] + 100.0f * r[c];
        // Three fields A, B and C, each sampled with its coordinates in another order so that the
        // two slopes the curl needs come first: z and y for A, x and z for B, y and x for C. The
        // scroll goes on the third coordinate, whose slope is not computed, and the shift of 100
        // on x sets the samples of B and C apart.
        const float samples[3][3] = {{x[2], x[1], x[0] + 0.75f},
                                     {x[0] + 100.0f, x[2], x[1] + 0.75f},
                                     {x[1], x[0] + 100.0f, x[2] + 0.75f}};
        double d[3][2];
        for (int k = 0; k < 3; ++k)
            Noise3Derivatives(samples[k], 0.5f, d[k]);
        // With those orders this is the curl: dC/dy - dB/dz, dA/dz - dC/dx and dB/dx - dA/dy.
        // Changing the order of a sample row means changing the indices here too.
        const double v[3] = {d[2][0] - d[1][1], d[0][0] - d[2][1], d[1][0] - d[0][1]};
        for (int c = 0; c < 3; ++c)
        {
            // strength 2.5, damping 1 / 0.5, amount 0.75.
            const double expected = v[c] * 2.5 * 2.0 * 0.75;
            const double error =
                std::fabs(double(s->animatedVelocity[c][i]) - expected) / (std::fabs(expected) + scale);
            worst = std::max(worst, error);
        }
    }
    EXPECT_LT(worst, 1e-5);
}
