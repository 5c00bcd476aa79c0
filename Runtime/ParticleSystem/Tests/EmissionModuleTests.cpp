/*
 * Checks how many particles the emission module releases per step, and how its settings are
 * stored, limited and bound to properties. An emission state holds the random generator, the
 * fraction of a particle left over and the particle interval, so a test seeds a state and passes
 * it through successive calls in time order. Counts come from rates over time and distance, which
 * share the carry, and from bursts tested against the step's time window. A double-precision model
 * repeats these rules over hundreds of steps. The second half writes current, older and
 * out-of-range forms and reads them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/ParticleSystem/Tests/ParticleCheckedRead.h"
#include "Runtime/ParticleSystem/modules/EmissionModule.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

EmissionState SeededState(uint32_t seed)
{
    EmissionState state;
    RandomSeed(state.random, seed);
    return state;
}

// Equal state words mean that both generators stand at the same point, which lets a test count
// draws without looking at their values.
bool SameRandom(const XorshiftRandom& a, const XorshiftRandom& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// A module whose only source is the given bursts (constant counts).
struct BurstSpec
{
    float time;
    float count;
    // 0 repeats without end, 1 fires once, and a higher number is the total of firings with the
    // first included.
    int32_t cycles;
    float interval;
};
// The default rate of 10 a second has to be set to 0, or it would add particles of its own. The
// list must fit the module's fixed array of burst slots; slots past the list keep their defaults.
EmissionModule BurstsOnly(std::initializer_list<BurstSpec> bursts)
{
    EmissionModule module;
    MinMaxCurveInit(module.rateOverTime, kCurveModeConstant, 0.0f);
    module.m_BurstCount = int32_t(bursts.size());
    int i = 0;
    for (const BurstSpec& b : bursts)
    {
        module.m_Bursts[i].time = b.time;
        MinMaxCurveInit(module.m_Bursts[i].countCurve, kCurveModeConstant, b.count);
        module.m_Bursts[i].cycleCount = b.cycles;
        module.m_Bursts[i].repeatInterval = b.interval;
        ++i;
    }
    return module;
}

void ExpectSameModule(const EmissionModule& a, const EmissionModule& b)
{
    EXPECT_EQ(a.enabled, b.enabled);
    EXPECT_TRUE(MinMaxCurveEquals(a.rateOverTime, b.rateOverTime));
    EXPECT_TRUE(MinMaxCurveEquals(a.rateOverDistance, b.rateOverDistance));
    EXPECT_EQ(a.m_BurstCount, b.m_BurstCount);
    for (int i = 0; i < a.m_BurstCount; ++i)
    {
        EXPECT_EQ(a.m_Bursts[i].time, b.m_Bursts[i].time) << i;
        EXPECT_TRUE(MinMaxCurveEquals(a.m_Bursts[i].countCurve, b.m_Bursts[i].countCurve)) << i;
        EXPECT_EQ(a.m_Bursts[i].cycleCount, b.m_Bursts[i].cycleCount) << i;
        EXPECT_EQ(a.m_Bursts[i].repeatInterval, b.m_Bursts[i].repeatInterval) << i;
    }
}
} // namespace

TEST(EmissionModule, DefaultsOfTheModuleAndOfALoneBurst)
{
    EmissionModule module;
    EXPECT_TRUE(module.enabled);
    EXPECT_EQ(module.rateOverTime.minMaxState, kCurveModeConstant);
    EXPECT_EQ(module.rateOverTime.scalar, 10.0f);
    EXPECT_EQ(module.rateOverDistance.scalar, 0.0f);
    EXPECT_EQ(module.m_BurstCount, 0);
    for (const ParticleSystemEmissionBurst& b : module.m_Bursts)
    {
        EXPECT_EQ(b.time, 0.0f);
        EXPECT_EQ(b.countCurve.scalar, 30.0f);
        EXPECT_EQ(b.cycleCount, 1);
        EXPECT_EQ(b.repeatInterval, 0.01f);
    }
    // A burst made on its own has other defaults than the slots of a module, notably cycle count
    // 0, which repeats without end, against 1 in a slot.
    ParticleSystemEmissionBurst alone;
    EXPECT_EQ(alone.countCurve.scalar, 1.0f);
    EXPECT_EQ(alone.cycleCount, 0);
    EXPECT_EQ(alone.repeatInterval, 0.0f);
}

TEST(EmissionModule, BurstWindowCases)
{
    // The first firing counts from the window's start up to but not including its end, a repeat
    // from just after the start up to and including the end. Adjoining windows therefore share no
    // firing: a repeat at 1 belongs to 0.5 to 1.0 and not to 1.0 to 1.5. With three cycles the
    // firings are at 0, 1 and 2, so 2.5 to 3.5 stays empty.
    const struct
    {
        const char* name;
        BurstSpec burst;
        bool allowRepeats;
        float from, to;
        uint32_t expected;
    } cases[] = {
        {"first firing at the window start", {0.0f, 4, 1, 1.0f}, true, 0.0f, 0.1f, 4},
        {"a burst at the window end waits", {0.1f, 4, 1, 1.0f}, true, 0.0f, 0.1f, 0},
        {"... and fires in the next step", {0.1f, 4, 1, 1.0f}, true, 0.1f, 0.2f, 4},
        {"a repeat landing on the end fires now", {0.0f, 4, 0, 1.0f}, true, 0.5f, 1.0f, 4},
        {"a repeat on the start fired before", {0.0f, 4, 0, 1.0f}, true, 1.0f, 1.5f, 0},
        {"a long step fires once", {0.0f, 4, 0, 1.0f}, true, 0.5f, 3.5f, 4},
        {"repeats off: first firing only", {0.0f, 4, 0, 1.0f}, false, 0.5f, 1.5f, 0},
        {"cycle count 3 stops after the third", {0.0f, 4, 3, 1.0f}, true, 2.5f, 3.5f, 0},
        {"cycle count 3 fires the third", {0.0f, 4, 3, 1.0f}, true, 1.5f, 2.5f, 4},
        {"cycle count 1 never repeats", {0.0f, 4, 1, 1.0f}, true, 0.5f, 1.5f, 0},
        {"before the first firing", {2.0f, 4, 0, 1.0f}, true, 0.5f, 1.5f, 0},
    };
    for (const auto& c : cases)
    {
        const EmissionModule module = BurstsOnly({c.burst});
        EmissionState state = SeededState(1);
        EXPECT_EQ(EmissionModuleEmitBursts(state, module, c.allowRepeats, 10.0f, c.from, c.to), c.expected)
            << c.name;
    }
}

// Steps of 0.25 s up to 12 s: a repeat landing on a step's end fires in that step, so the endless
// burst fires at 0, 1, ..., 12.
TEST(EmissionModule, CycleCountsOverTwelveSeconds)
{
    for (const auto& [cycles, firings] : {std::pair{3, 3u}, std::pair{0, 13u}, std::pair{1, 1u}})
    {
        const EmissionModule module = BurstsOnly({{0.0f, 1, cycles, 1.0f}});
        EmissionState state = SeededState(2);
        uint32_t total = 0;
        for (int step = 0; step < 48; ++step)
            total += EmissionModuleEmitBursts(state, module, true, 100.0f, step * 0.25f, (step + 1) * 0.25f);
        EXPECT_EQ(total, firings) << "cycle count " << cycles;
    }
}

TEST(EmissionModule, ConstantRateCarriesTheFraction)
{
    EmissionModule module;
    EmissionState state = SeededState(3);
    // The default rate of 10 adds 0.16 a step: six steps reach 0.96 and the seventh 1.12, which
    // releases one particle and carries 0.12.
    const uint32_t expected[] = {0, 0, 0, 0, 0, 0, 1};
    for (int step = 0; step < 7; ++step)
    {
        uint32_t continuous = 99;
        const uint32_t n =
            EmissionModuleEmit(state, continuous, module, step * 0.016f, (step + 1) * 0.016f, 5.0f);
        EXPECT_EQ(n, expected[step]) << step;
        EXPECT_EQ(continuous, expected[step]) << step;
        // The interval is 1 / 0.16 = 6.25, the distance between two particles measured in steps,
        // and it is set even when none is released.
        EXPECT_NEAR(state.interval, 1.0f / 0.16f, 1e-3f);
    }
    EXPECT_NEAR(state.carry, 0.12f, 1e-5f);
}

TEST(EmissionModule, WrappedStepUsesBothEndsAndTheTailBurst)
{
    EmissionModule module = BurstsOnly({{1.0f, 7, 1, 1.0f}});
    // Rate 100·t: 5 a second at t = 0.05, 100 at t = 1.
    MinMaxCurveInit(module.rateOverTime, kCurveModeCurve, 100.0f);
    AnimationCurve& curve = MinMaxCurveEditMaxCurve(module.rateOverTime);
    Keyframe keys[2] = {Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f)};
    keys[0].outSlope = keys[1].inSlope = 1.0f;
    keys[0].inSlope = keys[1].outSlope = 1.0f;
    ASSERT_TRUE(AnimationCurveSetKeys(curve, keys, 2));
    MinMaxCurveUpdateOptimized(module.rateOverTime);
    ASSERT_NEAR(MinMaxCurveEvaluate(module.rateOverTime, 0.05f, 0.0f), 5.0f, 1e-4f);

    EmissionState state = SeededState(4);
    uint32_t continuous = 0;
    // An end before the start marks a wrapped step: 0.95 to 1 is taken at the rate for t = 1 and 0
    // to 0.05 at the rate for t = 0.05. The burst sits at the system's length, which a window
    // ending just before that time would miss.
    const uint32_t n = EmissionModuleEmit(state, continuous, module, 0.95f, 0.05f, 1.0f);
    // 5 × 0.05 + 100 × 0.05 = 5.25.
    EXPECT_EQ(continuous, 5u);
    EXPECT_NEAR(state.carry, 0.25f, 1e-4f);
    EXPECT_EQ(n, 5u + 7u) << "the burst at the clamped end fires in the tail test";
}

TEST(EmissionModule, TwoConstantCountsCoverTheirWholeRange)
{
    MinMaxCurve count;
    MinMaxCurveInit(count, kCurveModeRandomConstants, 5.9f);
    // Both ends are cut to whole numbers, 2.7 to 2 and 5.9 to 5, and both can come up, which makes
    // four counts.
    count.minScalar = 2.7f;
    EmissionState state = SeededState(5);
    std::set<int32_t> seen;
    for (int i = 0; i < 2000; ++i)
    {
        const int32_t n = EmissionBurstCount(state, count, 0.5f);
        ASSERT_GE(n, 2);
        ASSERT_LE(n, 5);
        seen.insert(n);
    }
    EXPECT_EQ(seen.size(), 4u);
}

TEST(EmissionModule, RandomDrawsPerSource)
{
    EmissionModule module;
    MinMaxCurveInit(module.rateOverTime, kCurveModeConstant, 0.0f);
    EmissionState state = SeededState(6);
    const float velocity[3] = {1.0f, 2.0f, 2.0f};
    const EmissionState before = state;
    EXPECT_EQ(EmissionModuleEmitOverDistance(state, module, velocity, 0.5f, 0.1f, 1.0f), 0u);
    EXPECT_TRUE(SameRandom(state.random, before.random)) << "a zero distance rate draws nothing";
    EXPECT_EQ(state.carry, before.carry);

    uint32_t continuous = 0;
    // A copy moved on by one draw is the state expected after the call. Skipping the draw at rate
    // 0 would shift the random numbers that follow.
    XorshiftRandom expected = state.random;
    RandomStep(expected);
    EXPECT_EQ(EmissionModuleEmit(state, continuous, module, 0.0f, 0.1f, 1.0f), 0u);
    EXPECT_TRUE(SameRandom(state.random, expected)) << "the time source draws once with its rate off";

    // Distance: 4 per unit × 0.1 s × |(1, 2, 2)| = 1.2.
    MinMaxCurveInit(module.rateOverDistance, kCurveModeConstant, 4.0f);
    // Time and distance share one carry, so it is cleared to leave 1.2 as the whole amount: one
    // particle, 0.2 left and an interval of 1 / 1.2.
    state.carry = 0.0f;
    EXPECT_EQ(EmissionModuleEmitOverDistance(state, module, velocity, 0.5f, 0.1f, 1.0f), 1u);
    EXPECT_NEAR(state.carry, 0.2f, 1e-5f);
    EXPECT_NEAR(state.interval, 1.0f / 1.2f, 1e-5f);
}

TEST(EmissionModule, HugeAndNaNCountsSaturateOrVanish)
{
    const struct
    {
        uint16_t mode;
        float minScalar, scalar;
        // Bounds for the drawn count. NaN counts as 0, also as the lower of two constants, where
        // the draw then runs from 0 to 3; amounts too big for a count stop at kMaxEmissionCount.
        int32_t lo, hi;
    } counts[] = {
        {kCurveModeConstant, 0.0f, 1e30f, kMaxEmissionCount, kMaxEmissionCount},
        {kCurveModeConstant, 0.0f, kNaN, 0, 0},
        {kCurveModeConstant, 0.0f, std::numeric_limits<float>::infinity(), kMaxEmissionCount,
         kMaxEmissionCount},
        {kCurveModeRandomConstants, 0.0f, 1e30f, 0, kMaxEmissionCount},
        {kCurveModeRandomConstants, kNaN, 3.0f, 0, 3},
        {kCurveModeRandomConstants, 1e30f, 1e30f, kMaxEmissionCount, kMaxEmissionCount},
    };
    for (const auto& c : counts)
    {
        MinMaxCurve curve;
        MinMaxCurveInit(curve, c.mode, 1.0f);
        curve.minScalar = c.minScalar;
        curve.scalar = c.scalar;
        EmissionState state = SeededState(7);
        for (int i = 0; i < 50; ++i)
        {
            const int32_t n = EmissionBurstCount(state, curve, 0.0f);
            ASSERT_GE(n, c.lo) << c.scalar;
            ASSERT_LE(n, c.hi) << c.scalar;
        }
    }

    // Two saturated bursts and a saturated rate still add up to the largest count.
    EmissionModule module = BurstsOnly({{0.0f, 1e30f, 1, 1.0f}, {0.0f, 1e30f, 1, 1.0f}});
    MinMaxCurveInit(module.rateOverTime, kCurveModeConstant, 1e30f);
    EmissionState state = SeededState(8);
    uint32_t continuous = 0;
    // Each of the three sources already gives the largest count, so the sum has to stop there too.
    EXPECT_EQ(EmissionModuleEmit(state, continuous, module, 0.0f, 0.5f, 1.0f), uint32_t(kMaxEmissionCount));
    EXPECT_EQ(continuous, uint32_t(kMaxEmissionCount));
    // The part beyond the limit is dropped, not carried, or a huge amount would stay in the carry
    // and flood the steps that follow.
    EXPECT_GE(state.carry, 0.0f);
    EXPECT_LT(state.carry, 1.0f);

    module.rateOverTime.scalar = kNaN;
    module.rateOverTime.minMaxState = kCurveModeRandomConstants;
    module.m_BurstCount = 0;
    state = SeededState(8);
    // NaN is not above 0: the continuous amount is 0 and the carry stays sound.
    EXPECT_EQ(EmissionModuleEmit(state, continuous, module, 0.0f, 0.5f, 1.0f), 0u);
    // Now the upper rate is valid and the lower one NaN. If the 5 were used, up to 0.5 of a
    // particle would show in the carry, which has to stay 0.
    module.rateOverTime.scalar = 5.0f;
    module.rateOverTime.minScalar = kNaN;
    EXPECT_EQ(EmissionModuleEmit(state, continuous, module, 0.5f, 0.6f, 1.0f), 0u);
    EXPECT_EQ(state.carry, 0.0f);
    EXPECT_EQ(EmissionCountFromFloat(kNaN), 0u);
    EXPECT_EQ(EmissionCountFromFloat(-3.5f), 0u);
    EXPECT_EQ(EmissionCountFromFloat(3.99f), 3u);
    EXPECT_EQ(EmissionCountFromFloat(3e9f), uint32_t(kMaxEmissionCount));
}

namespace
{
// The counting rules in double precision: the carry, the rate at the end of each piece of the step,
// the burst windows with their repeats, and the tail of a wrapped step for first firings only.
struct EmissionModel
{
    double carry = 0.0;
    // The test copies the module's generator in here, so model and module draw the same numbers as
    // long as both draw once per step.
    XorshiftRandom random{};

    static bool Fires(const BurstSpec& b, bool repeats, double from, double to)
    {
        if (from <= b.time && b.time < to)
            return true;
        // A repeat needs a first firing before the window starts; a burst still ahead, or one
        // limited to a single cycle, cannot repeat.
        if (!repeats || b.cycles == 1 || !(b.time < from))
            return false;
        const double k = (from - b.time) / b.interval;
        // k is the number of intervals passed at the window's start. With 3 cycles the last firing
        // is at k = 2, so a window from 2.5 is too late while one from 1.5 to 2.5 still fires.
        if (b.cycles != 0 && k >= b.cycles - 1)
            return false;
        // Flooring both ends counts a repeat on the end, as 2.0 floors to 2 above 1, and not one
        // on the start. The answer is yes or no, so a window across several repeats fires once.
        return std::floor((to - b.time) / b.interval) > std::floor(k);
    }

    struct Result
    {
        uint32_t bursts;
        double total; // carry plus this step's continuous amount
    };
    // The step up to the carry rule, which the caller applies with SetContinuous.
    Result Step(const std::vector<BurstSpec>& bursts, double minRate, double maxRate, double from, double to,
                double length)
    {
        // Drawn even when both rates are equal and r has no effect, because the module draws once
        // per step there too.
        const double r = RandomFloat01(random);
        const double rate = minRate + (maxRate - minRate) * r;
        const double a = std::max(from, 0.0), b = std::max(to, 0.0);
        const bool wrapped = b < a;
        // The rate is the same in both pieces, so a wrapped step comes to the rate times the time
        // passed: with length 2.99, going from 2.9833 to 0.01 gives 0.0067 + 0.01, a sixtieth of a
        // second.
        const double amount = wrapped ? rate * b + rate * (length - a) : rate * (b - a);
        uint32_t burstCount = 0;
        for (const BurstSpec& burst : bursts)
        {
            if (wrapped)
            {
                burstCount += Fires(burst, true, 0.0, b) ? uint32_t(burst.count) : 0u;
                // Reaches slightly past the length, since the window leaves out its end and a
                // burst placed exactly there would not fire.
                burstCount += Fires(burst, false, a, length + 0.0001) ? uint32_t(burst.count) : 0u;
            }
            else
                burstCount += Fires(burst, true, a, b) ? uint32_t(burst.count) : 0u;
        }
        return {burstCount, carry + amount};
    }
    // The caller passes the count taken, which in a near tie may be one away from the floor of the
    // total; the carry then makes up for it in the next step.
    void SetContinuous(double total, double n) { carry = total - n; }
};
} // namespace

TEST(EmissionModule, SixHundredStepsFollowTheDoubleModel)
{
    const std::vector<BurstSpec> bursts = {{0.0f, 3, 0, 0.5f}, {1.0f, 5, 1, 1.0f}, {1.5f, 7, 3, 0.25f}};
    // Not a whole number of sixtieths, so each wrap falls inside a step. Six hundred steps are 10
    // seconds, which pass the end three times.
    const double length = 2.99;
    const struct
    {
        const char* name;
        float minRate, maxRate;
    } rates[] = {{"constant 10", 10.0f, 10.0f}, {"random constants 4 to 16", 4.0f, 16.0f}};
    for (const auto& rateCase : rates)
    {
        EmissionModule module = BurstsOnly({bursts[0], bursts[1], bursts[2]});
        if (rateCase.minRate == rateCase.maxRate)
            MinMaxCurveInit(module.rateOverTime, kCurveModeConstant, rateCase.maxRate);
        else
        {
            MinMaxCurveInit(module.rateOverTime, kCurveModeRandomConstants, rateCase.maxRate);
            module.rateOverTime.minScalar = rateCase.minRate;
        }
        EmissionState state = SeededState(11);
        EmissionModel model;
        model.random = state.random;
        uint32_t engineTotal = 0, modelTotal = 0, wraps = 0, ties = 0;
        for (int step = 0; step < 600; ++step)
        {
            const float from = float(std::fmod(step / 60.0, length));
            const float to = float(std::fmod((step + 1) / 60.0, length));
            wraps += to < from ? 1u : 0u;
            uint32_t continuous = 0;
            const uint32_t n = EmissionModuleEmit(state, continuous, module, from, to, float(length));
            const EmissionModel::Result expected =
                model.Step(bursts, rateCase.minRate, rateCase.maxRate, from, to, length);
            double whole = std::floor(expected.total);
            // Where the exact total is a whole number, single precision may land on either side of
            // it: the particle comes in this step or the next, and the model follows.
            const double nearest = std::round(expected.total);
            // At a rate of 10 a step adds 1/6, so about every sixth total is a whole number. Where
            // the model has 1.0 and the module 0.9999999, or the other way round, the module's
            // count is taken; differences further from a whole number still fail.
            if (std::fabs(expected.total - nearest) < 1e-4 && continuous != uint32_t(whole) &&
                (continuous == uint32_t(nearest) || continuous + 1 == uint32_t(nearest)))
            {
                whole = double(continuous);
                ++ties;
            }
            ASSERT_EQ(n, expected.bursts + uint32_t(whole)) << rateCase.name << " step " << step;
            EXPECT_EQ(continuous, uint32_t(whole)) << rateCase.name << " step " << step;
            model.SetContinuous(expected.total, whole);
            engineTotal += n;
            modelTotal += expected.bursts + uint32_t(whole);
        }
        // Whole totals come up about 100 times in 600 steps at the constant rate, so the limit
        // leaves room for little more than those.
        EXPECT_LT(ties, 120u) << "ties are the exception";
        EXPECT_EQ(wraps, 3u);
        EXPECT_EQ(engineTotal, modelTotal);
        // Keeps two totals of 0 from passing as agreement.
        EXPECT_GT(engineTotal, 100u);
    }
}

// ---- Stored form -----------------------------------------------------------------------------------

namespace
{
// The values set here differ from the defaults, the switch being off instead of on, so a field
// lost on the way shows up. The three count curves use three different modes.
EmissionModule RichModule()
{
    EmissionModule module;
    module.enabled = false;
    MinMaxCurveInit(module.rateOverTime, kCurveModeCurve, 12.5f);
    MinMaxCurveInit(module.rateOverDistance, kCurveModeRandomConstants, 3.0f);
    module.rateOverDistance.minScalar = 1.5f;
    module.m_BurstCount = 3;
    for (int i = 0; i < 3; ++i)
    {
        module.m_Bursts[i].time = 0.5f * float(i + 1);
        MinMaxCurveInit(module.m_Bursts[i].countCurve, uint32_t(i), 20.0f + float(i));
        module.m_Bursts[i].cycleCount = i + 2;
        module.m_Bursts[i].repeatInterval = 0.25f * float(i + 1);
    }
    return module;
}

// The module and a field after it, to see that a read ends where the module's bytes end.
template <class Module>
struct Holder
{
    Module module;
    int32_t after = 0;
    static const char* GetTypeString() { return "Holder"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(module, "module");
        transfer.Transfer(after, "after");
    }
};

// The stored form written field by field, for data this writer never produces; older versions carry
// their own fields.
struct StoredEmission
{
    // Decides which fields are written: up to 3 the four numbered bursts, up to 2 also the single
    // rate with its kind. The newer fields go out at any version, so a test can tell which of them
    // the reader replaces.
    int32_t version = 4;
    bool enabled = true;
    MinMaxCurve rateOverTime, rateOverDistance;
    int32_t burstCount = 0;
    std::vector<ParticleSystemEmissionBurst> bursts;
    int32_t type = 0;
    MinMaxCurve rate;
    int32_t cnt[4] = {0, 0, 0, 0}, cntmax[4] = {0, 0, 0, 0};
    float times[4] = {0, 0, 0, 0};

    static const char* GetTypeString() { return "EmissionModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(rateOverTime, "rateOverTime");
        transfer.Transfer(rateOverDistance, "rateOverDistance");
        transfer.Transfer(burstCount, "m_BurstCount");
        transfer.Align();
        transfer.Transfer(bursts, "m_Bursts");
        transfer.Align();
        if (version <= 2)
        {
            transfer.Transfer(type, "m_Type");
            transfer.Transfer(rate, "rate");
        }
        if (version <= 3)
            for (int i = 0; i < 4; ++i)
            {
                const std::string d(1, char('0' + i));
                transfer.Transfer(cnt[i], ("cnt" + d).c_str());
                transfer.Transfer(cntmax[i], ("cntmax" + d).c_str());
                transfer.Transfer(times[i], ("time" + d).c_str());
            }
    }
};

struct StoredBurstVersion1
{
    float time = 0.0f;
    uint32_t minCount = 0, maxCount = 0;
    static const char* GetTypeString() { return "ParticleSystemEmissionBurst"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(time, "time");
        transfer.Transfer(minCount, "minCount");
        transfer.Transfer(maxCount, "maxCount");
    }
};

// The module itself is at version 4 and just its bursts are at 1. Each type stores its own
// version, so the burst conversion cannot go by the module's.
struct StoredEmissionOldBursts
{
    bool enabled = true;
    int32_t burstCount = 2;
    std::vector<StoredBurstVersion1> bursts;
    static const char* GetTypeString() { return "EmissionModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(4);
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(burstCount, "m_BurstCount");
        transfer.Align();
        transfer.Transfer(bursts, "m_Bursts");
        transfer.Align();
    }
};
} // namespace

TEST(EmissionModule, TypeTreeLayout)
{
    EmissionModule module = RichModule();
    TypeTree tree;
    BuildTypeTreeOf(module, "Base", tree, 0);
    TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ(root.Type(), "EmissionModule");
    EXPECT_EQ(root.GetNode().m_Version, 4);
    const char* names[] = {"enabled", "rateOverTime", "rateOverDistance", "m_BurstCount", "m_Bursts"};
    const char* types[] = {"bool", "MinMaxCurve", "MinMaxCurve", "int", "vector"};
    TypeTreeIterator child = root.FirstChild();
    for (int i = 0; i < 5; ++i, child = child.Next())
    {
        ASSERT_FALSE(child.IsNull());
        EXPECT_STREQ(child.Name(), names[i]);
        EXPECT_STREQ(child.Type(), types[i]);
    }
    // The fields of older versions, m_Type, rate and the numbered bursts, must not be part of the
    // current layout, so nothing may follow the fifth child.
    EXPECT_TRUE(child.IsNull());
    // The one-byte switch is padded so that the curve after it starts aligned. The flag is part of
    // the layout, and the writing and the reading side have to agree on it.
    EXPECT_NE(root.FindChild("enabled").GetNode().m_MetaFlag & kMetaAlignAfter, 0u);
    EXPECT_NE(root.FindChild("m_BurstCount").GetNode().m_MetaFlag & kMetaAlignAfter, 0u);
    const TypeTreeIterator element = root.FindChild("m_Bursts.Array.data");
    ASSERT_FALSE(element.IsNull());
    EXPECT_STREQ(element.Type(), "ParticleSystemEmissionBurst");
    EXPECT_EQ(element.GetNode().m_Version, 2);
    const char* burstNames[] = {"time", "countCurve", "cycleCount", "repeatInterval"};
    child = element.FirstChild();
    for (int i = 0; i < 4; ++i, child = child.Next())
    {
        ASSERT_FALSE(child.IsNull());
        EXPECT_STREQ(child.Name(), burstNames[i]);
    }
}

TEST(EmissionModule, BothReadsGiveBackWhatWasWritten)
{
    Holder<EmissionModule> written;
    written.module = RichModule();
    // A marker that a read stopping too early or running too far would not find in its place.
    written.after = 0x5EED;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(written, bytes));

    Holder<EmissionModule> streamed;
    streamed.module.m_Bursts[5].time = 42.0f; // past the written count: kept
    ASSERT_TRUE(ReadValueFromMemory(streamed, bytes));
    ExpectSameModule(streamed.module, written.module);
    EXPECT_EQ(streamed.after, 0x5EED);
    EXPECT_EQ(streamed.module.m_Bursts[5].time, 42.0f);

    Holder<EmissionModule> checked;
    CheckedRead(written, checked);
    ExpectSameModule(checked.module, written.module);
    EXPECT_EQ(checked.after, 0x5EED);
}

TEST(EmissionModule, StoredValuesAreClampedAndExtraBurstsConsumed)
{
    Holder<StoredEmission> stored;
    StoredEmission& s = stored.module;
    MinMaxCurveInit(s.rateOverTime, kCurveModeRandomConstants, -4.0f);
    MinMaxCurveInit(s.rateOverDistance, kCurveModeConstant, kNaN);
    // The count says 12, the list holds 11 and the module has room for 8, so both the count and
    // the surplus elements have to be dealt with.
    s.burstCount = 12;
    for (int i = 0; i < 11; ++i)
    {
        ParticleSystemEmissionBurst b;
        // Bad values are spread over elements 0 to 4, one field in each, while element 7 stays
        // valid and must come through unchanged as time 7 and count 107.
        b.time = i == 0 ? kNaN : (i == 1 ? -2.0f : float(i));
        MinMaxCurveInit(b.countCurve, kCurveModeConstant, i == 2 ? -9.0f : float(100 + i));
        b.cycleCount = i == 3 ? -5 : i;
        b.repeatInterval = i == 4 ? 0.0f : 0.5f;
        s.bursts.push_back(b);
    }
    stored.after = 77;

    auto check = [](const EmissionModule& m)
    {
        EXPECT_EQ(m.rateOverTime.scalar, 0.0f);
        EXPECT_EQ(m.rateOverTime.minScalar, 0.0f);
        EXPECT_EQ(m.rateOverDistance.scalar, 0.0f) << "NaN takes the lower bound";
        EXPECT_EQ(m.m_BurstCount, 8);
        EXPECT_EQ(m.m_Bursts[0].time, 0.0f);
        EXPECT_EQ(m.m_Bursts[1].time, 0.0f);
        EXPECT_EQ(m.m_Bursts[7].time, 7.0f);
        EXPECT_EQ(m.m_Bursts[2].countCurve.scalar, 0.0f);
        EXPECT_EQ(m.m_Bursts[7].countCurve.scalar, 107.0f);
        EXPECT_EQ(m.m_Bursts[3].cycleCount, 0);
        EXPECT_EQ(m.m_Bursts[4].repeatInterval, kMinBurstRepeatInterval);
    };
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(stored, bytes));
    Holder<EmissionModule> streamed;
    ASSERT_TRUE(ReadValueFromMemory(streamed, bytes));
    check(streamed.module);
    EXPECT_EQ(streamed.after, 77) << "the elements past the eighth were consumed";

    Holder<EmissionModule> checked;
    CheckedRead(stored, checked);
    check(checked.module);
    EXPECT_EQ(checked.after, 77);
}

TEST(EmissionModule, TruncatedStreamNeverReadsPastItsBytes)
{
    Holder<EmissionModule> written;
    written.module = RichModule();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(written, bytes));
    // The cuts leave nothing at all, a few bytes, half the data or all but the end. What a cut
    // read leaves in the module is not fixed, so the test asks just for limits that must hold for
    // any input.
    for (size_t cut : {size_t(0), size_t(3), size_t(9), bytes.size() / 2, bytes.size() - 5})
    {
        dynamic_array<uint8_t> part(kMemTempAlloc);
        part.assign(bytes.begin(), bytes.begin() + cut);
        Holder<EmissionModule> target;
        ReadValueFromMemory(target, part);
        EXPECT_GE(target.module.m_BurstCount, 0);
        EXPECT_LE(target.module.m_BurstCount, kMaxEmissionBursts);
        EXPECT_GE(target.module.rateOverTime.scalar, 0.0f);
    }
}

TEST(EmissionModule, OlderVersionsAreConverted)
{
    {
        SCOPED_TRACE("version 3: four fixed bursts");
        StoredEmission s;
        s.version = 3;
        s.burstCount = 4;
        // Equal limits turn into a constant count, unequal ones, 2 and 6, into random constants.
        // The time of -1 is raised to 0 on this path as well.
        s.cnt[1] = s.cntmax[1] = 5;
        s.cnt[2] = 2;
        s.cntmax[2] = 6;
        s.times[2] = -1.0f;
        s.times[3] = 1.25f;
        EmissionModule m;
        CheckedRead(s, m);
        EXPECT_EQ(m.m_Bursts[1].countCurve.minMaxState, kCurveModeConstant);
        EXPECT_EQ(m.m_Bursts[1].countCurve.scalar, 5.0f);
        EXPECT_EQ(m.m_Bursts[2].countCurve.minMaxState, kCurveModeRandomConstants);
        EXPECT_EQ(m.m_Bursts[2].countCurve.minScalar, 2.0f);
        EXPECT_EQ(m.m_Bursts[2].countCurve.scalar, 6.0f);
        EXPECT_EQ(m.m_Bursts[2].time, 0.0f);
        EXPECT_EQ(m.m_Bursts[3].time, 1.25f);
        EXPECT_EQ(m.m_BurstCount, 4);
    }
    for (int32_t type : {0, 1})
    {
        SCOPED_TRACE("version 2, kind " + std::to_string(type));
        StoredEmission s;
        s.version = 2;
        s.burstCount = 2;
        s.type = type;
        MinMaxCurveInit(s.rate, kCurveModeConstant, 7.0f);
        // Both newer rates hold 3, so reading a 3 back would show that the old form did not
        // replace it. Kind 0 moves the 7 to the rate over time and keeps the bursts; kind 1 moves
        // it to the rate over distance, sets the other to 0 and drops the bursts.
        MinMaxCurveInit(s.rateOverTime, kCurveModeConstant, 3.0f);
        MinMaxCurveInit(s.rateOverDistance, kCurveModeConstant, 3.0f);
        EmissionModule m;
        CheckedRead(s, m);
        EXPECT_EQ(m.rateOverTime.scalar, type == 0 ? 7.0f : 0.0f);
        EXPECT_EQ(m.rateOverDistance.scalar, type == 0 ? 0.0f : 7.0f);
        EXPECT_EQ(m.m_BurstCount, type == 0 ? 2 : 0);
    }
    {
        SCOPED_TRACE("version 1: the lower counts alone");
        StoredEmission s;
        s.version = 1;
        s.cnt[0] = 4;
        // The upper count of 9 is ignored at this version, which gives a constant 4 and not a
        // range from 4 to 9.
        s.cntmax[0] = 9;
        EmissionModule m;
        CheckedRead(s, m);
        EXPECT_EQ(m.m_Bursts[0].countCurve.minMaxState, kCurveModeConstant);
        EXPECT_EQ(m.m_Bursts[0].countCurve.scalar, 4.0f);
    }
    {
        SCOPED_TRACE("version-1 burst elements");
        StoredEmissionOldBursts s;
        s.bursts.resize(2);
        s.bursts[0].minCount = s.bursts[0].maxCount = 3;
        s.bursts[1].minCount = 2;
        s.bursts[1].maxCount = 8;
        s.bursts[1].time = 0.75f;
        EmissionModule m;
        CheckedRead(s, m);
        EXPECT_EQ(m.m_BurstCount, 2);
        EXPECT_EQ(m.m_Bursts[0].countCurve.minMaxState, kCurveModeConstant);
        EXPECT_EQ(m.m_Bursts[0].countCurve.scalar, 3.0f);
        EXPECT_EQ(m.m_Bursts[1].countCurve.minMaxState, kCurveModeRandomConstants);
        EXPECT_EQ(m.m_Bursts[1].countCurve.minScalar, 2.0f);
        EXPECT_EQ(m.m_Bursts[1].countCurve.scalar, 8.0f);
        EXPECT_EQ(m.m_Bursts[1].time, 0.75f);
    }
}

TEST(EmissionModule, ConsistencyCheckClampsEverySlot)
{
    EmissionModule m;
    m.m_Bursts[0].time = 9.0f;
    m.m_Bursts[6].time = -1.0f;
    m.m_Bursts[7].repeatInterval = 0.0001f;
    m.m_Bursts[3].repeatInterval = 2.0f;
    // Times are held between 0 and the length of 5, so 9 becomes 5. The burst count is 0 here, so
    // all slots are inactive and still get limited. The floor of 0.01 for the interval is higher
    // than the 0.0001 that a property write allows, so this check can raise a value set that way.
    EmissionModuleCheckConsistency(m, 5.0f);
    EXPECT_EQ(m.m_Bursts[0].time, 5.0f);
    EXPECT_EQ(m.m_Bursts[6].time, 0.0f);
    EXPECT_EQ(m.m_Bursts[7].repeatInterval, 0.01f) << "inactive slots too";
    EXPECT_EQ(m.m_Bursts[3].repeatInterval, 2.0f);
}

TEST(EmissionModule, PropertyTable)
{
    ASSERT_EQ(EmissionModulePropertyName(kEmissionModulePropertyCount), nullptr);
    // Indices are grouped by field, not by burst: from 5 the count scalar and minScalar in pairs,
    // from 21 the times, from 29 the cycle counts, from 37 the intervals. Burst 7's minScalar is
    // thus 5 + 2 × 7 + 1 = 20 and its interval 37 + 7 = 44.
    const struct
    {
        size_t index;
        const char* name;
    } names[] = {{0, "EmissionModule.enabled"},
                 {2, "EmissionModule.rateOverTime.minScalar"},
                 {5, "EmissionModule.m_Bursts.Array.data[0].countCurve.scalar"},
                 {20, "EmissionModule.m_Bursts.Array.data[7].countCurve.minScalar"},
                 {21, "EmissionModule.m_Bursts.Array.data[0].time"},
                 {36, "EmissionModule.m_Bursts.Array.data[7].cycleCount"},
                 {44, "EmissionModule.m_Bursts.Array.data[7].repeatInterval"},
                 {45, "EmissionModule.m_BurstCount"}};
    for (const auto& n : names)
    {
        EXPECT_STREQ(EmissionModulePropertyName(n.index), n.name);
        EXPECT_EQ(EmissionModuleFindProperty(n.name), int32_t(n.index));
    }
    // A repeated name would make the lookup return the wrong index for one of the two.
    std::set<std::string> unique;
    for (size_t i = 0; i < kEmissionModulePropertyCount; ++i)
        unique.insert(EmissionModulePropertyName(i));
    EXPECT_EQ(unique.size(), kEmissionModulePropertyCount);
    EXPECT_EQ(EmissionModuleFindProperty("EmissionModule.nothing"), -1);

    // The rows run in order on one module. Whole-number fields drop the fraction and are limited,
    // 5.9 to 5 and 12.7 to 8. The last burst count written is 5, which puts slot 6 past the count
    // for the check after the loop.
    const struct
    {
        const char* name;
        float written, read;
    } writes[] = {{"EmissionModule.m_BurstCount", -3.0f, 0.0f},
                  {"EmissionModule.m_BurstCount", 12.7f, 8.0f},
                  {"EmissionModule.m_BurstCount", 5.9f, 5.0f},
                  {"EmissionModule.enabled", 0.0005f, 0.0f},
                  {"EmissionModule.enabled", -0.01f, 1.0f},
                  {"EmissionModule.rateOverTime.scalar", -3.0f, 0.0f},
                  {"EmissionModule.rateOverDistance.minScalar", 2.5f, 2.5f},
                  {"EmissionModule.m_Bursts.Array.data[6].countCurve.scalar", 44.0f, 44.0f},
                  {"EmissionModule.m_Bursts.Array.data[2].time", -1.0f, 0.0f},
                  {"EmissionModule.m_Bursts.Array.data[3].cycleCount", -2.5f, 0.0f},
                  {"EmissionModule.m_Bursts.Array.data[3].cycleCount", 3.8f, 3.0f},
                  {"EmissionModule.m_Bursts.Array.data[1].repeatInterval", 0.0f, 0.0001f},
                  {"EmissionModule.m_Bursts.Array.data[1].repeatInterval", kNaN, 0.0001f}};
    EmissionModule m;
    for (const auto& w : writes)
    {
        const int32_t index = EmissionModuleFindProperty(w.name);
        ASSERT_GE(index, 0) << w.name;
        EXPECT_TRUE(EmissionModuleSetProperty(m, size_t(index), w.written));
        EXPECT_EQ(EmissionModuleGetProperty(m, size_t(index)), w.read) << w.name << " " << w.written;
    }
    EXPECT_EQ(m.m_Bursts[6].countCurve.scalar, 44.0f) << "a slot past the burst count keeps its write";
    EXPECT_FALSE(EmissionModuleSetProperty(m, kEmissionModulePropertyCount, 1.0f));
}
