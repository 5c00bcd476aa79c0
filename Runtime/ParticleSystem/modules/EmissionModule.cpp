/*
 * Works out how many particles a system emits in a step, and stores, migrates and animates the
 * settings behind that number. EmissionModuleEmit multiplies the rate by the time window and asks
 * EmissionModuleEmitBursts for the bursts in the same window; EmissionModuleEmitOverDistance does
 * the rate part for distance travelled. Both rate paths end in CarryContinuous, which keeps the
 * fraction of a particle in EmissionState for the next call. That state also holds the random
 * generator, so the order and number of draws decide later results. Reading and property writes
 * keep settings in range; the emission code still clamps the burst count.
 */
#include "Runtime/ParticleSystem/modules/EmissionModule.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferInstantiation.h"

namespace
{
// A signed whole count: truncated toward zero, NaN gives 0, saturated at the int32 range.
int32_t SaturatingTruncate(float value)
{
    // NaN is the one value that differs from itself.
    if (!(value == value))
        return 0;
    // As a float this limit rounds up to 2147483648, so each float that passes is at most
    // 2147483520 and fits. Converting an out-of-range float to int32_t would be undefined.
    if (value >= 2147483647.0f)
        return kMaxEmissionCount;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(value);
}

uint32_t SaturatingAdd(uint32_t a, uint32_t b)
{
    // Summed in 64 bits, because two large 32-bit counts could wrap to a small one before the
    // comparison.
    const uint64_t sum = uint64_t(a) + b;
    return sum > uint64_t(kMaxEmissionCount) ? uint32_t(kMaxEmissionCount) : uint32_t(sum);
}

// A cycle without a length has no normalised time: its start.
float NormalisedTime(float time, float length)
{
    return length > 0.0f ? time / length : 0.0f;
}

float NonNegative(float value)
{
    // NaN fails the comparison and gives 0 too, so a bad curve value emits nothing instead of
    // spoiling the carry.
    return value > 0.0f ? value : 0.0f;
}

// Whole particles of carry + amount; the fraction stays in the state.
uint32_t CarryContinuous(EmissionState& state, float amount)
{
    // Carry 0.75 plus amount 0.5 makes 1.25: one particle now and 0.25 kept. Time and distance
    // emission given the same state feed the same carry.
    const float total = state.carry + amount;
    const uint32_t n = EmissionCountFromFloat(total);
    // After NaN or a capped count the remainder means nothing. Keeping it would make later calls
    // return the cap or stay at NaN, so the carry starts again from 0.
    if (!(total == total) || n == uint32_t(kMaxEmissionCount))
        state.carry = 0.0f;
    else
        state.carry = total - float(n);
    // The spacing between particles as a fraction of the step: amount 4 gives 0.25. Tiny, zero and
    // NaN amounts give 1, which avoids the division. Each call overwrites it, so a caller that
    // needs it must read it before the next one.
    state.interval = amount >= 0.0001f ? 1.0f / amount : 1.0f;
    return n;
}

bool BurstFires(const ParticleSystemEmissionBurst& burst, bool allowRepeats, float fromTime, float toTime)
{
    const float first = burst.time;
    // The first firing uses a half-open window: a burst at 1.0 fires in [1.0, 1.1) and not in
    // [0.9, 1.0), so adjoining steps do not fire it twice.
    if (fromTime <= first && first < toTime)
        return true;
    // Repeats need a first firing that lies before the window. A cycle count of 1 has none.
    if (!allowRepeats || burst.cycleCount == 1 || !(first < fromTime))
        return false;
    const float interval = burst.repeatInterval;
    if (!(interval > 0.0f))
        return false;
    // Whole repeats before each end of the window, compared as truncated values (the quotients may
    // exceed any integer type).
    const float k = (fromTime - first) / interval;
    // A count of 0 means no limit. With 3 cycles, time 1 and interval 0.5, repeats fall at 1.5 and
    // 2.0; a window starting at 2.0 has k = 2 and is past the last.
    if (burst.cycleCount != 0 && k >= float(burst.cycleCount - 1))
        return false;
    // Fires when a whole repeat lies between the two ends: for the same burst, 1.4 to 1.6 gives k
    // = 0.8 and m = 1.2, and 1 > 0. A repeat exactly on toTime belongs to this window, unlike the
    // first firing. The result is one firing, however many repeats the window spans.
    const float m = (toTime - first) / interval;
    return std::trunc(m) > std::trunc(k);
}
} // namespace

// Rounds down, so 3.9 gives 3; zero, negative and NaN amounts give 0 and large ones the cap.
// CarryContinuous relies on that cap to recognise a saturated total.
uint32_t EmissionCountFromFloat(float amount)
{
    if (!(amount > 0.0f))
        return 0;
    if (amount >= 2147483647.0f)
        return uint32_t(kMaxEmissionCount);
    return uint32_t(amount);
}

ParticleSystemEmissionBurst::ParticleSystemEmissionBurst(MemLabelId label) : countCurve(label)
{
    // A burst made on its own starts with a count of 1; the module's slots are set to 30 by
    // EmissionModuleInit.
    MinMaxCurveInit(countCurve, kCurveModeConstant, 1.0f);
}

EmissionModule::EmissionModule(MemLabelId label) : rateOverTime(label), rateOverDistance(label)
{
    // The slots were built without this label, so it is handed over before their curves are
    // initialised again.
    for (ParticleSystemEmissionBurst& burst : m_Bursts)
        burst.countCurve.label = label;
    MinMaxCurveInit(rateOverTime, kCurveModeConstant, 1.0f);
    MinMaxCurveInit(rateOverDistance, kCurveModeConstant, 1.0f);
    EmissionModuleInit(*this);
}

// Leaves an enabled module with a constant rate of 10 over time, none over distance and no active
// burst.
void EmissionModuleInit(EmissionModule& module)
{
    module.enabled = true;
    MinMaxCurveInit(module.rateOverTime, kCurveModeConstant, 10.0f);
    MinMaxCurveInit(module.rateOverDistance, kCurveModeConstant, 0.0f);
    module.m_BurstCount = 0;
    // Inactive slots get defaults too, because raising m_BurstCount alone, for example through its
    // property, makes them active as they stand.
    for (ParticleSystemEmissionBurst& burst : module.m_Bursts)
    {
        burst.time = 0.0f;
        MinMaxCurveInit(burst.countCurve, kCurveModeConstant, 30.0f);
        burst.cycleCount = 1;
        burst.repeatInterval = 0.01f;
    }
}

// Draws from the generator once for random or curve modes and not at all for a constant, so
// changing a burst's mode shifts the later random numbers. The result may be negative;
// EmissionModuleEmitBursts drops such counts.
int32_t EmissionBurstCount(EmissionState& state, const MinMaxCurve& countCurve, float normalisedTime)
{
    switch (countCurve.GetMode())
    {
        case kCurveModeConstant:
            return SaturatingTruncate(countCurve.scalar);
        case kCurveModeRandomConstants:
        {
            const float a = countCurve.minScalar, b = countCurve.scalar;
            const int64_t lo = SaturatingTruncate(a < b ? a : b);
            const int64_t hi = SaturatingTruncate(a < b ? b : a);
            // Ordered again after truncation because NaN defeats the first comparison: minScalar
            // NaN and scalar 5 give lo = 5 and hi = 0.
            const int64_t low = lo < hi ? lo : hi, high = lo < hi ? hi : lo;
            // Uniform over low..high inclusive; the width is taken in 64 bits so the full range works.
            const uint64_t width = uint64_t(high - low) + 1u;
            // Constants 2 and 5 give low 2 and width 4; a draw of 10 adds 10 % 4 = 2 and yields 4.
            return int32_t(low + int64_t(uint64_t(RandomStep(state.random)) % width));
        }
        default:
        {
            const float r = RandomFloat01(state.random);
            return SaturatingTruncate(MinMaxCurveEvaluate(countCurve, normalisedTime, r));
        }
    }
}

// Sums the active slots that fire in the window, in slot order. A burst that does not fire takes
// no random number, so the draws follow the firing slots.
uint32_t EmissionModuleEmitBursts(EmissionState& state, const EmissionModule& module, bool allowRepeats,
                                  float length, float fromTime, float toTime)
{
    const int32_t active = ClampParticleInt(module.m_BurstCount, 0, kMaxEmissionBursts);
    uint32_t total = 0;
    for (int32_t i = 0; i < active; ++i)
    {
        const ParticleSystemEmissionBurst& burst = module.m_Bursts[i];
        if (!BurstFires(burst, allowRepeats, fromTime, toTime))
            continue;
        // The count curve is read at the end of the window, not at the burst's own time.
        const int32_t count = EmissionBurstCount(state, burst.countCurve, NormalisedTime(toTime, length));
        if (count > 0)
            total = SaturatingAdd(total, uint32_t(count));
    }
    return total;
}

uint32_t EmissionModuleEmit(EmissionState& state, uint32_t& numContinuous, const EmissionModule& module,
                            float fromTime, float toTime, float length)
{
    // Drawn before anything else and even when the rate is 0, so switching the rate on or off does
    // not shift the bursts' random numbers.
    const float r = RandomFloat01(state.random);
    // Time before 0 emits nothing: a window from -0.5 to 0.25 counts as 0 to 0.25. NaN becomes 0
    // as well.
    const float a = fromTime > 0.0f ? fromTime : 0.0f;
    const float b = toTime > 0.0f ? toTime : 0.0f;
    // An end before the start means that a looping system passed the end of its cycle during the
    // step.
    const bool wrapped = b < a;

    float amount = 0.0f;
    // The scalar alone decides: at 0 or below there is no emission over time, whatever the curve's
    // mode or minScalar.
    if (module.rateOverTime.scalar > 0.0f)
    {
        const float rateAtEnd =
            NonNegative(MinMaxCurveEvaluate(module.rateOverTime, NormalisedTime(b, length), r));
        // A wrapped step has two parts, the new cycle up to b and the rest of the old one from a.
        // With length 5, a 4.5, b 0.25 and a constant rate of 8, that is 8 × 0.25 + 8 × 0.5 = 6.
        // The old part uses the curve's value at 1, the end of the cycle.
        if (wrapped)
            amount =
                rateAtEnd * b + NonNegative(MinMaxCurveEvaluate(module.rateOverTime, 1.0f, r)) * (length - a);
        else
            amount = rateAtEnd * (b - a);
    }

    uint32_t bursts;
    if (wrapped)
    {
        // The new cycle is handled before the tail of the old one, which fixes the order of the
        // random draws. The tail runs without repeats, and its end is moved by 0.0001 because the
        // window excludes its end: a burst placed exactly at length would otherwise be missed.
        bursts = EmissionModuleEmitBursts(state, module, true, length, 0.0f, b);
        bursts = SaturatingAdd(bursts,
                               EmissionModuleEmitBursts(state, module, false, length, a, length + 0.0001f));
    }
    else
        bursts = EmissionModuleEmitBursts(state, module, true, length, a, b);

    // Only the continuous part goes through the carry, since bursts are whole counts already. It
    // is also reported separately in numContinuous, while the return value includes the bursts.
    const uint32_t n = CarryContinuous(state, amount);
    numContinuous = n;
    return SaturatingAdd(bursts, n);
}

uint32_t EmissionModuleEmitOverDistance(EmissionState& state, const EmissionModule& module,
                                        const float velocity[3], float systemTime, float deltaTime,
                                        float length)
{
    // Leaves before the random draw, so an unused distance rate changes neither the generator nor
    // the carry and interval that EmissionModuleEmit left.
    if (module.rateOverDistance.scalar == 0.0f)
        return 0;
    const float t = NormalisedTime(systemTime, length);
    const float r = RandomFloat01(state.random);
    const float rate = MinMaxCurveEvaluate(module.rateOverDistance, t, r);
    // This is the speed; multiplying by deltaTime below makes it a distance. Velocity (3, 0, 4)
    // gives 5, and with rate 2 and deltaTime 0.5 the amount is 5 particles.
    const float distance =
        std::sqrt(velocity[0] * velocity[0] + velocity[1] * velocity[1] + velocity[2] * velocity[2]);
    return CarryContinuous(state, NonNegative(rate) * deltaTime * distance);
}

void EmissionModuleCheckConsistency(EmissionModule& module, float length)
{
    // A length of 0, below 0 or NaN pins the burst times to 0. Inactive slots are clamped too, so
    // raising the count later brings in no time past the end.
    const float end = length > 0.0f ? length : 0.0f;
    for (ParticleSystemEmissionBurst& burst : module.m_Bursts)
    {
        burst.time = ClampParticleFloat(burst.time, 0.0f, end);
        // This minimum is a separate constant from the one that reading and property writes use.
        burst.repeatInterval = ClampParticleFloatMin(burst.repeatInterval, kMinConsistentBurstRepeatInterval);
    }
}

// ---- Stored form ----------------------------------------------------------------------------------

template <class TransferFunction>
void ParticleSystemEmissionBurst::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(time, "time");
    // Limits are applied only when reading; other transfers see the field as it is.
    if constexpr (TransferFunction::IsReading())
        time = ClampParticleFloatMin(time, 0.0f);
    transfer.Transfer(countCurve, "countCurve");
    if constexpr (TransferFunction::IsReading())
        MinMaxCurveSetScalarAtLeast(countCurve, 0.0f);
    transfer.Transfer(cycleCount, "cycleCount");
    // BurstFires takes 0 as unlimited, so a negative stored count becomes unlimited too.
    if constexpr (TransferFunction::IsReading())
        cycleCount = cycleCount > 0 ? cycleCount : 0;
    transfer.Transfer(repeatInterval, "repeatInterval");
    if constexpr (TransferFunction::IsReading())
        repeatInterval = ClampParticleFloatMin(repeatInterval, kMinBurstRepeatInterval);

    // Runs after the current fields, so an old count range replaces whatever countCurve holds by
    // then.
    if constexpr (TransferFunction::IsTypeCheckedRead())
    {
        // Old elements stored a count range of whole numbers.
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            // Marks a field the data does not have, so with neither old field present the curve
            // stays as read.
            constexpr uint32_t kNotStored = 0xFFFFFFFFu;
            uint32_t minCount = kNotStored, maxCount = kNotStored;
            transfer.Transfer(minCount, "minCount");
            transfer.Transfer(maxCount, "maxCount");
            if (minCount != kNotStored || maxCount != kNotStored)
            {
                if (minCount == maxCount)
                    MinMaxCurveInit(countCurve, kCurveModeConstant, float(maxCount));
                else
                {
                    // The larger side lives in scalar and the smaller in minScalar: 10 and 30
                    // become random constants with scalar 30 and minScalar 10.
                    MinMaxCurveInit(countCurve, kCurveModeRandomConstants, float(maxCount));
                    countCurve.minScalar = float(minCount);
                }
            }
        }
    }
}

namespace
{
// The fields of the four fixed bursts of old files.
constexpr const char* kOldBurstCountNames[4] = {"cnt0", "cnt1", "cnt2", "cnt3"};
constexpr const char* kOldBurstCountMaxNames[4] = {"cntmax0", "cntmax1", "cntmax2", "cntmax3"};
constexpr const char* kOldBurstTimeNames[4] = {"time0", "time1", "time2", "time3"};

// Old count fields give slot i a constant count, or two constants when they differ.
void SetOldBurstCount(MinMaxCurve& curve, int32_t low, int32_t high)
{
    if (low == high)
        MinMaxCurveInit(curve, kCurveModeConstant, float(low));
    else
    {
        MinMaxCurveInit(curve, kCurveModeRandomConstants, float(high));
        curve.minScalar = float(low);
    }
    // Negative old counts are raised to 0, the limit that current data gets.
    MinMaxCurveSetScalarAtLeast(curve, 0.0f);
}
} // namespace

// Transfers the current layout first and then, for older data, lets the version steps overwrite
// it. The burst count has to come before the bursts, because the writing branch and the old
// formats depend on it.
template <class TransferFunction>
void EmissionModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(4);
    TransferEnabled(transfer);
    transfer.Transfer(rateOverTime, "rateOverTime");
    if constexpr (TransferFunction::IsReading())
        MinMaxCurveSetScalarAtLeast(rateOverTime, 0.0f);
    transfer.Transfer(rateOverDistance, "rateOverDistance");
    if constexpr (TransferFunction::IsReading())
        MinMaxCurveSetScalarAtLeast(rateOverDistance, 0.0f);
    transfer.Transfer(m_BurstCount, "m_BurstCount");
    // Clamped as soon as it is read, since it later serves as a bound for m_Bursts.
    if constexpr (TransferFunction::IsReading())
        m_BurstCount = ClampParticleInt(m_BurstCount, 0, kMaxEmissionBursts);
    transfer.Align();

    if constexpr (TransferFunction::IsReading())
    {
        // The stored elements land in slots 0, 1, ... in order; elements past the eighth are read
        // and dropped. The burst count alone says how many slots are active.
        std::vector<ParticleSystemEmissionBurst> stored(m_Bursts, m_Bursts + kMaxEmissionBursts);
        transfer.Transfer(stored, "m_Bursts");
        const size_t kept =
            stored.size() < size_t(kMaxEmissionBursts) ? stored.size() : size_t(kMaxEmissionBursts);
        for (size_t i = 0; i < kept; ++i)
            m_Bursts[i] = stored[i];
    }
    else
    {
        // Only active slots are presented, so the settings of inactive ones are not stored.
        const int32_t active = ClampParticleInt(m_BurstCount, 0, kMaxEmissionBursts);
        std::vector<ParticleSystemEmissionBurst> presented(m_Bursts, m_Bursts + active);
        transfer.Transfer(presented, "m_Bursts");
        // Remapping changes the temporary copies, so they have to be written back to the slots.
        if constexpr (TransferFunction::IsRemapPPtrTransfer())
            for (int32_t i = 0; i < active; ++i)
                m_Bursts[i] = presented[size_t(i)];
    }
    transfer.Align();

    if constexpr (TransferFunction::IsTypeCheckedRead())
    {
        // The steps below are cumulative and their order matters: version 1 data goes through all
        // three, and the last one overrides the burst counts set by the one before.
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            // One rate with a kind: over time (0) or over distance.
            int32_t type = 0;
            MinMaxCurve rate(rateOverTime.label);
            // The old default rate, kept when the data has no "rate" field.
            MinMaxCurveInit(rate, kCurveModeConstant, 10.0f);
            transfer.Transfer(type, "m_Type");
            transfer.Transfer(rate, "rate");
            MinMaxCurveSetScalarAtLeast(rate, 0.0f);
            // The old kinds excluded each other, so the other rate is set to 0. The distance kind
            // also switches off the bursts; the next step may still fill their slots, but they
            // stay inactive.
            if (type != 0)
            {
                rateOverDistance = rate;
                MinMaxCurveInit(rateOverTime, kCurveModeConstant, 0.0f);
                m_BurstCount = 0;
            }
            else
            {
                rateOverTime = rate;
                MinMaxCurveInit(rateOverDistance, kCurveModeConstant, 0.0f);
            }
        }
        if (transfer.IsVersionSmallerOrEqual(3))
        {
            // Four fixed bursts.
            for (int i = 0; i < 4; ++i)
            {
                ParticleSystemEmissionBurst& burst = m_Bursts[i];
                // Seeded from the slot, so a field missing from the data keeps its current value.
                int32_t low = SaturatingTruncate(burst.countCurve.minScalar);
                int32_t high = SaturatingTruncate(burst.countCurve.scalar);
                float when = burst.time;
                transfer.Transfer(low, kOldBurstCountNames[i]);
                transfer.Transfer(high, kOldBurstCountMaxNames[i]);
                transfer.Transfer(when, kOldBurstTimeNames[i]);
                SetOldBurstCount(burst.countCurve, low, high);
                burst.time = ClampParticleFloatMin(when, 0.0f);
            }
        }
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            // The oldest data has a single count per burst. If slot 0 still held 30 and the data
            // has only cnt0 = 20, the step above makes a range of 20 to 30; reading cnt0 again
            // here turns it into a constant 20.
            for (int i = 0; i < 4; ++i)
            {
                int32_t count = SaturatingTruncate(m_Bursts[i].countCurve.scalar);
                transfer.Transfer(count, kOldBurstCountNames[i]);
                SetOldBurstCount(m_Bursts[i].countCurve, count, count);
            }
        }
    }
}

INSTANTIATE_TRANSFER(ParticleSystemEmissionBurst)
INSTANTIATE_TRANSFER(EmissionModule)

// ---- Animated properties --------------------------------------------------------------------------

namespace
{
enum class EmissionField
{
    kEnabled,
    kScalar,
    kMinScalar,
    kTime,
    kCycleCount,
    kRepeatInterval,
    kBurstCount,
};

struct EmissionProperty
{
    // The longest name, the countCurve.minScalar of a burst, takes 58 characters and a terminator.
    char name[64];
    EmissionField field;
    int32_t curve; // -2 rate over time, -1 rate over distance, 0..7 a slot's count; slot for the rest
};

struct EmissionPropertyTable
{
    EmissionProperty entries[kEmissionModulePropertyCount];
    size_t size() const { return kEmissionModulePropertyCount; }
    const EmissionProperty& operator[](size_t i) const { return entries[i]; }
};

// Built once, in place: the table holds its names itself, so it allocates nothing.
const EmissionPropertyTable& EmissionProperties()
{
    static const EmissionPropertyTable table = []
    {
        EmissionPropertyTable t{};
        size_t n = 0;
        // Appends without a bounds check, so the calls below must add up to
        // kEmissionModulePropertyCount: with eight slots, 1 + 4 + 16 + 3 × 8 + 1 = 46. Formats
        // without a %d ignore the slot argument.
        auto add = [&](EmissionField field, int32_t curve, const char* format, int slot)
        {
            std::snprintf(t.entries[n].name, sizeof(t.entries[n].name), format, slot);
            t.entries[n].field = field;
            t.entries[n].curve = curve;
            ++n;
        };
        add(EmissionField::kEnabled, 0, "EmissionModule.enabled", 0);
        add(EmissionField::kScalar, -2, "EmissionModule.rateOverTime.scalar", 0);
        add(EmissionField::kMinScalar, -2, "EmissionModule.rateOverTime.minScalar", 0);
        add(EmissionField::kScalar, -1, "EmissionModule.rateOverDistance.scalar", 0);
        add(EmissionField::kMinScalar, -1, "EmissionModule.rateOverDistance.minScalar", 0);
        // The properties are grouped by field, not by burst, apart from the two count values.
        // Reordering these loops changes what an index held by a caller refers to.
        for (int i = 0; i < kMaxEmissionBursts; ++i)
        {
            add(EmissionField::kScalar, i, "EmissionModule.m_Bursts.Array.data[%d].countCurve.scalar", i);
            add(EmissionField::kMinScalar, i, "EmissionModule.m_Bursts.Array.data[%d].countCurve.minScalar",
                i);
        }
        for (int i = 0; i < kMaxEmissionBursts; ++i)
            add(EmissionField::kTime, i, "EmissionModule.m_Bursts.Array.data[%d].time", i);
        for (int i = 0; i < kMaxEmissionBursts; ++i)
            add(EmissionField::kCycleCount, i, "EmissionModule.m_Bursts.Array.data[%d].cycleCount", i);
        for (int i = 0; i < kMaxEmissionBursts; ++i)
            add(EmissionField::kRepeatInterval, i, "EmissionModule.m_Bursts.Array.data[%d].repeatInterval",
                i);
        add(EmissionField::kBurstCount, 0, "EmissionModule.m_BurstCount", 0);
        return t;
    }();
    return table;
}

// A template so that a const module yields a const curve for reading and a mutable one a curve to
// write. It expects a curve number from the table and does no range check.
template <class Module>
auto& PropertyCurve(Module& module, int32_t curve)
{
    if (curve == -2)
        return module.rateOverTime;
    if (curve == -1)
        return module.rateOverDistance;
    return module.m_Bursts[curve].countCurve;
}
} // namespace

const char* EmissionModulePropertyName(size_t index)
{
    const auto& table = EmissionProperties();
    return index < table.size() ? table[index].name : nullptr;
}

// Exact, case-sensitive search through the table; null and unknown names give -1. The result is
// the index that the get and set functions take.
int32_t EmissionModuleFindProperty(const char* name)
{
    if (name == nullptr)
        return -1;
    const auto& table = EmissionProperties();
    for (size_t i = 0; i < table.size(); ++i)
        if (std::strcmp(table[i].name, name) == 0)
            return int32_t(i);
    return -1;
}

float EmissionModuleGetProperty(const EmissionModule& module, size_t index)
{
    const auto& table = EmissionProperties();
    // The 0 returned here looks the same as a property whose value is 0.
    if (index >= table.size())
        return 0.0f;
    const EmissionProperty& p = table[index];
    switch (p.field)
    {
        case EmissionField::kEnabled:
            return module.enabled ? 1.0f : 0.0f;
        case EmissionField::kScalar:
            return PropertyCurve(module, p.curve).scalar;
        case EmissionField::kMinScalar:
            return PropertyCurve(module, p.curve).minScalar;
        case EmissionField::kTime:
            return module.m_Bursts[p.curve].time;
        case EmissionField::kCycleCount:
            return float(module.m_Bursts[p.curve].cycleCount);
        case EmissionField::kRepeatInterval:
            return module.m_Bursts[p.curve].repeatInterval;
        case EmissionField::kBurstCount:
            return float(module.m_BurstCount);
    }
    return 0.0f;
}

// Returns false only for an index out of range; a value that had to be clamped still counts as
// set. Each field gets the limits that reading stored data applies.
bool EmissionModuleSetProperty(EmissionModule& module, size_t index, float value)
{
    const auto& table = EmissionProperties();
    if (index >= table.size())
        return false;
    const EmissionProperty& p = table[index];
    switch (p.field)
    {
        case EmissionField::kEnabled:
            // Interpolated values near 0 count as off: 0.0005 is off, 0.5 and -1 are on.
            module.enabled = value > 0.001f || value < -0.001f;
            break;
        case EmissionField::kScalar:
        case EmissionField::kMinScalar:
        {
            MinMaxCurve& curve = PropertyCurve(module, p.curve);
            (p.field == EmissionField::kScalar ? curve.scalar : curve.minScalar) = value;
            // Applied after the write, so an animated negative count or rate is held at 0 as on
            // reading.
            MinMaxCurveSetScalarAtLeast(curve, 0.0f);
            break;
        }
        case EmissionField::kTime:
            module.m_Bursts[p.curve].time = ClampParticleFloatMin(value, 0.0f);
            break;
        case EmissionField::kCycleCount:
        {
            // Truncated toward zero, so 2.9 gives 2 cycles. Anything below 1, and NaN, gives 0,
            // which means unlimited repeats.
            const int32_t count = SaturatingTruncate(value);
            module.m_Bursts[p.curve].cycleCount = count > 0 ? count : 0;
            break;
        }
        case EmissionField::kRepeatInterval:
            module.m_Bursts[p.curve].repeatInterval = ClampParticleFloatMin(value, kMinBurstRepeatInterval);
            break;
        case EmissionField::kBurstCount:
            // Truncated, then clamped, so 9.7 gives 8 and NaN gives 0; the result stays usable as
            // a bound for the slots.
            module.m_BurstCount = ClampParticleInt(SaturatingTruncate(value), 0, kMaxEmissionBursts);
            break;
    }
    return true;
}
