/*
 * Keeps the stored list of sub-emitters, reduces it to a sorted table of live systems with a count
 * per event kind, and fires the birth entries for each parent particle. Reading and adding fill
 * the list; collecting filters, sorts and removes duplicates without changing it. The birth pass
 * takes its children from the job's table instead, works out each parent's time window, builds an
 * emission state and hands both to SubEmitterEvent. For the first entries the fraction left in
 * that state returns to the storage's accumulators, which links one step to the next.
 */
#include "Runtime/ParticleSystem/modules/SubModule.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSubEmitters.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"
#include "Runtime/ParticleSystem/modules/EmissionModule.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferInstantiation.h"

template <class TransferFunction>
void SubEmitterData::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSubEmitterDataTransferVersion);
    transfer.Transfer(emitter, "emitter");
    transfer.Transfer(type, "type");
    transfer.Transfer(properties, "properties");
    if constexpr (TransferFunction::IsTypeCheckedRead())
    {
        // The first form carried no lifetime bit; whatever that bit held meant nothing.
        if (transfer.IsVersionSmallerOrEqual(1))
            properties &= ~int32_t(kSubEmitterInheritLifetime);
    }
}

template <class TransferFunction>
void SubModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSubModuleTransferVersion);
    TransferEnabled(transfer);
    transfer.Transfer(subEmitters, "subEmitters");
    transfer.Align();
    if constexpr (TransferFunction::IsTypeCheckedRead())
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            // Two references per event kind, in this order; a missing or null one adds nothing.
            static const struct
            {
                const char* name;
                int32_t type;
            } kLegacyFields[] = {
                {"subEmitterBirth", kSubEmitterBirth},         {"subEmitterBirth1", kSubEmitterBirth},
                {"subEmitterCollision", kSubEmitterCollision}, {"subEmitterCollision1", kSubEmitterCollision},
                {"subEmitterDeath", kSubEmitterDeath},         {"subEmitterDeath1", kSubEmitterDeath}};
            // Whatever the transfer above put in the list is dropped, so that only entries built
            // from the old fields remain.
            subEmitters.resize(0);
            for (const auto& field : kLegacyFields)
            {
                // Declared inside the loop so that a field the data lacks leaves a null reference,
                // not the one read before it.
                PPtr<ParticleSystem> emitter;
                transfer.Transfer(emitter, field.name);
                if (emitter.IsNull())
                    continue;
                SubEmitterData entry;
                entry.emitter = emitter;
                entry.type = field.type;
                entry.properties = 0;
                subEmitters.push_back(entry);
            }
            // The empty slot: one entry naming no system.
            if (subEmitters.empty())
                subEmitters.push_back(SubEmitterData());
        }
    }
}

// The sizes are compared first because the loop indexes both lists by a's size. An empty list and
// a list holding just the empty slot differ here, although both count as 0 entries.
bool SubModuleStoredEqual(const SubModule& a, const SubModule& b)
{
    if (a.enabled != b.enabled || a.subEmitters.size() != b.subEmitters.size())
        return false;
    for (size_t i = 0; i < a.subEmitters.size(); ++i)
    {
        const SubEmitterData& x = a.subEmitters[i];
        const SubEmitterData& y = b.subEmitters[i];
        if (!(x.emitter == y.emitter) || x.type != y.type || x.properties != y.properties)
            return false;
    }
    return true;
}

namespace
{
// Exactly one entry that resolves to no system. Two such entries are not an empty slot and count
// as 2.
bool IsEmptySlot(const SubModule& module)
{
    return module.subEmitters.size() == 1 && module.subEmitters[0].emitter.Get() == nullptr;
}
} // namespace

size_t SubEmittersModuleGetCount(const SubModule& module)
{
    return IsEmptySlot(module) ? 0 : module.subEmitters.size();
}

bool SubEmittersModuleAddSubEmitter(SubModule& module, const ParticleSystem* emitter, int32_t type,
                                    int32_t properties)
{
    // Types 0 to 4 pass and 5 is refused, since the type later indexes the counts per kind.
    if (type < 0 || type >= kSubEmitterTypeCount)
    {
        ErrorStringMsg("Sub-emitter type %d is not one of 0 to %d; the sub-emitter was not added", type,
                       kSubEmitterTypeCount - 1);
        return false;
    }
    // Dropped before the append; otherwise the placeholder would stay in front and the count would
    // jump from 0 to 2. A null emitter added to an empty list forms the empty slot again, so the
    // count stays 0 although the result is true.
    if (IsEmptySlot(module))
        module.subEmitters.resize(0);
    SubEmitterData entry;
    entry.emitter = PPtr<ParticleSystem>(emitter);
    entry.type = type;
    entry.properties = properties;
    module.subEmitters.push_back(entry);
    return true;
}

namespace
{
// The system an entry names when it counts as a sub-emitter: live, on a game object whose own flag
// is on, and of a type that has a count slot.
ParticleSystem* ValidSubEmitter(const SubEmitterData& data)
{
    // Reading stores the type unchecked, so the range is tested here, before the collector uses it
    // as an index into counts.
    if (data.type < 0 || data.type >= kSubEmitterTypeCount)
        return nullptr;
    ParticleSystem* system = data.emitter;
    if (system == nullptr)
        return nullptr;
    const GameObject* gameObject = system->GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsSelfActive() ? system : nullptr;
}

// Orders by type, then instance ID, which puts duplicates side by side for the collector.
// Properties are not compared, so duplicates rank as equal and std::sort may leave them in either
// order.
bool SubEmitterDataLess(const SubEmitterData* a, const SubEmitterData* b)
{
    if (a->type != b->type)
        return a->type < b->type;
    return a->emitter.GetInstanceID() < b->emitter.GetInstanceID();
}

// Lists below this size gather on the stack.
constexpr size_t kSubEmitterStackEntries = 500;
} // namespace

// Sorts pointers into the module's list, not copies, so the list must not change during the call.
// With entries (death, A), (birth, B), (death, A) the systems come out as B, A, the counts as 1,
// 0, 1, 0, 0 and the result is 2.
size_t SubEmittersModuleGetSubEmitters(const SubModule& module, ParticleSystem** systems, int32_t* properties,
                                       int32_t counts[kSubEmitterTypeCount])
{
    // Cleared before the early returns, so a caller reads zeros also when the module is off or
    // memory runs out.
    std::fill(counts, counts + kSubEmitterTypeCount, 0);
    if (!module.enabled || module.subEmitters.empty())
        return 0;
    const size_t size = module.subEmitters.size();
    const SubEmitterData* stackEntries[kSubEmitterStackEntries];
    dynamic_array<const SubEmitterData*> heapEntries(kMemTempAlloc);
    const SubEmitterData** entries = stackEntries;
    if (size >= kSubEmitterStackEntries)
    {
        if (!heapEntries.resize_uninitialized(size))
        {
            ErrorString("Out of memory collecting the sub-emitters");
            return 0;
        }
        entries = heapEntries.data();
    }
    size_t valid = 0;
    for (const SubEmitterData& data : module.subEmitters)
        if (ValidSubEmitter(data) != nullptr)
            entries[valid++] = &data;
    std::sort(entries, entries + valid, SubEmitterDataLess);

    size_t n = 0;
    for (size_t i = 0; i < valid; ++i)
    {
        const SubEmitterData& data = *entries[i];
        // One look back is enough because equal pairs are adjacent after the sort. The type is
        // part of the test, as one system may serve several events.
        if (i > 0 && entries[i - 1]->type == data.type &&
            entries[i - 1]->emitter.GetInstanceID() == data.emitter.GetInstanceID())
            continue;
        if (properties != nullptr)
            properties[n] = data.properties;
        systems[n] = data.emitter;
        ++counts[data.type];
        ++n;
    }
    return n;
}

float SubEmitterBirthLimit(const ParticleSystemParameters& subSystem)
{
    // A child of 5 seconds that does not loop stops 5 seconds after its delay even if the parent
    // lives for 8.
    return subSystem.looping ? FLT_MAX : subSystem.lengthInSec;
}

// Works in fractions of the parent's life and divides by the inverse lifetime to get seconds. At
// 50 percent of a 4 second life (inverse 0.25) with a delay of 1 second, lifeFraction is 0.5 -
// 0.25 = 0.25 and time is 1 second; a step of 0.5 seconds puts previousTime at 0.5.
SubEmitterBirthTimes SubEmitterBirthTimesFor(const MinMaxCurve& startDelay, float limit, uint32_t randomSeed,
                                             float agePercent, float invStartLifetime, float step)
{
    // Drawn from the particle's own seed and a fixed offset, so the same particle meets the same
    // random value at each step.
    const float r = ParticleRandom01(randomSeed, kSubModuleDelaySeedOffset);
    const float delay = MinMaxCurveEvaluate(startDelay, 0.0f, r);
    const float delayFraction = delay * invStartLifetime;
    SubEmitterBirthTimes times;
    times.lifeFraction = agePercent * 0.01f - delayFraction;
    times.time = times.lifeFraction / invStartLifetime;
    // A NaN (from a zero inverse lifetime) fails every comparison and is never active.
    times.active = times.lifeFraction >= 0.0f && times.lifeFraction < 1.0f && times.time < limit;
    // Not clamped: in the step where the delay ends, previousTime is negative. With a delay of
    // 1.75 seconds in the example above, time is 0.25 and previousTime is -0.25.
    const float previousFraction = (agePercent - step * 100.0f * invStartLifetime) * 0.01f - delayFraction;
    times.previousTime = previousFraction / invStartLifetime;
    return times;
}

EmissionState SubEmitterEmissionStateFor(float accumulator, uint32_t particleSeed, uint32_t parentRandomWord)
{
    static_assert(sizeof(EmissionState) == 24, "a birth emission starts from six words");
    EmissionState state;
    SubEmitterEventEmissionState(state, particleSeed, parentRandomWord);
    // Set after the call above so that the accumulator stands, whatever that call stored.
    state.carry = accumulator;
    return state;
}

void SubModule::UpdateBirthEmitters(ParticleUpdateJob& job, ParticleStorage& storage, size_t first,
                                    size_t end, const float stepTimes[4]) const
{
    const SubEmitterTypeRange births = job.subEmitters[kSubEmitterBirth];
    end = std::min(end, storage.GetParticleCount());
    // The state is required because its random word is read just below.
    if (first >= end || births.empty() || job.state == nullptr)
        return;
    const uint32_t systemWord = job.state->emissionState.random.x;
    for (size_t k = 0; k < births.size(); ++k)
    {
        const ParticleSystem& sub = *births[k].child;
        const ParticleSystemParameters& subParameters = sub.GetParameters();
        const float limit = SubEmitterBirthLimit(subParameters);
        const EmissionModule& subEmission = sub.GetModules().emission;
        const float distanceRate = subEmission.rateOverDistance.scalar;
        const float timeRate = subEmission.rateOverTime.scalar;
        // The first two entries keep their fraction per particle (when the storage carries it).
        const bool keepsAccumulator = k < size_t(kParticleMaxEmitAccumulators);
        // Three cases follow: a stored accumulator is read and written back; an early entry whose
        // storage has none starts each step at 0; a later entry derives its fraction from time and
        // speed.
        float* accumulators = keepsAccumulator && int32_t(k) < storage.emitAccumulatorCount
                                  ? storage.emitAccumulator[k].data()
                                  : nullptr;
        // Groups count from first, not from a multiple of four, so stepTimes is matched by the
        // offset from first. For particles 5 to 10 the groups start at 5 and 9, with 4 and 2
        // lanes.
        for (size_t group = first; group < end; group += 4)
        {
            const size_t lanes = std::min<size_t>(4, end - group);
            SubEmitterBirthTimes times[4];
            bool anyActive = false;
            for (size_t lane = 0; lane < lanes; ++lane)
            {
                const size_t i = group + lane;
                times[lane] = SubEmitterBirthTimesFor(subParameters.startDelay, limit, storage.randomSeed[i],
                                                      storage.agePercent[i], storage.invStartLifetime[i],
                                                      stepTimes[lane]);
                anyActive |= times[lane].active;
            }
            if (!anyActive)
                continue;
            for (size_t lane = 0; lane < lanes; ++lane)
            {
                // An inactive particle is passed over with its accumulator unchanged.
                if (!times[lane].active)
                    continue;
                const size_t i = group + lane;
                float accumulator = 0.0f;
                if (accumulators != nullptr)
                {
                    accumulator = accumulators[i];
                }
                else if (!keepsAccumulator)
                {
                    float speed2 = 0.0f;
                    for (int axis = 0; axis < 3; ++axis)
                    {
                        const float v = storage.velocity[axis][i] + storage.animatedVelocity[axis][i];
                        speed2 += v * v;
                    }
                    // The fractional part of what the two rates would have emitted since the delay
                    // at the present speed. For 1.6 seconds, speed 2, distance rate 0.5 and time
                    // rate 3, x is 1.6 × 4 = 6.4 and the accumulator starts at about 0.4.
                    const float x = times[lane].time * (std::sqrt(speed2) * distanceRate + timeRate);
                    accumulator = x - std::floor(x);
                }
                EmissionState state =
                    SubEmitterEmissionStateFor(accumulator, storage.randomSeed[i], systemWord);
                SubEmitterEvent(state, job, storage, ParticleSubEmitterEvent::kBirth, k, i,
                                times[lane].previousTime, times[lane].time, times[lane].lifeFraction, limit);
                // Without this write each step would start from the same old fraction, and amounts
                // below one particle per step would not add up.
                if (accumulators != nullptr)
                    accumulators[i] = state.carry;
            }
        }
    }
}

// The Transfer bodies are defined here and not in the header, so other sources can link only to
// the forms instantiated at this point.
INSTANTIATE_TRANSFER(SubEmitterData)
INSTANTIATE_TRANSFER(SubModule)
