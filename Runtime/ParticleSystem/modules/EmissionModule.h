#pragma once
// The emission module: how many particles one step spawns, from a rate over time, a rate over the
// distance the emitter travels and up to eight bursts. It only counts; the system's update spawns
// the particles and spaces the continuous ones with the state's interval.
//
// Counts are whole particles in 0..2^31 − 1: a rate or burst count too large for that saturates
// there, and a NaN counts as nothing, so no step ever converts an out-of-range float.
//
// Threads: the counting functions change only the EmissionState they are given; the module's fields
// change only on the main thread while no update job reads them.

#include <cstddef>
#include <cstdint>

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

inline constexpr int32_t kMaxEmissionBursts = 8;
inline constexpr int32_t kMaxEmissionCount = 0x7FFFFFFF;
inline constexpr float kMinBurstRepeatInterval = 0.0001f;
inline constexpr float kMinConsistentBurstRepeatInterval = 0.01f;

// One burst slot. On its own (as the stored element's prototype) it holds time 0, a constant count
// of 1, cycle count 0 and repeat interval 0; the module's reset gives its slots the real defaults.
struct ParticleSystemEmissionBurst
{
    explicit ParticleSystemEmissionBurst(MemLabelId label = kMemParticles);

    static const char* GetTypeString() { return "ParticleSystemEmissionBurst"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    float time = 0.0f;
    MinMaxCurve countCurve;
    int32_t cycleCount = 0;
    float repeatInterval = 0.0f;
};

class EmissionModule : public ParticleSystemModule
{
public:
    // Curves under the label, then the defaults of EmissionModuleInit.
    explicit EmissionModule(MemLabelId label = kMemParticles);

    static const char* GetTypeString() { return "EmissionModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    MinMaxCurve rateOverTime;
    MinMaxCurve rateOverDistance;
    int32_t m_BurstCount = 0;
    ParticleSystemEmissionBurst m_Bursts[kMaxEmissionBursts];
};

// The per-source counting state a caller keeps: the spacing of the last step's continuous
// particles, the fraction carried to the next step and the generator of the random draws.
struct EmissionState
{
    float interval = 1.0f;
    float carry = 0.0f;
    XorshiftRandom random{};
};

// Enabled, 10 a second over time, none over distance, no active bursts; every slot at time 0,
// count 30, once, every 0.01 s.
void EmissionModuleInit(EmissionModule& module);

// One step over time and bursts from fromTime to toTime within a cycle of `length` seconds (a step
// that wrapped has toTime < fromTime). Returns bursts plus continuous particles; the continuous
// part goes to numContinuous.
uint32_t EmissionModuleEmit(EmissionState& state, uint32_t& numContinuous, const EmissionModule& module,
                            float fromTime, float toTime, float length);
// The summed counts of the active bursts that fire in [fromTime, toTime); each fires at most once.
uint32_t EmissionModuleEmitBursts(EmissionState& state, const EmissionModule& module, bool allowRepeats,
                                  float length, float fromTime, float toTime);
// The particles of one firing of a burst with this count, at the normalised time.
int32_t EmissionBurstCount(EmissionState& state, const MinMaxCurve& countCurve, float normalisedTime);
// Continuous emission by distance for one step: rate at systemTime / length times |velocity| × dt.
uint32_t EmissionModuleEmitOverDistance(EmissionState& state, const EmissionModule& module,
                                        const float velocity[3], float systemTime, float deltaTime,
                                        float length);
// Every slot's time into [0, length] and its repeat interval to at least 0.01.
void EmissionModuleCheckConsistency(EmissionModule& module, float length);

// Whole particles from a float amount: truncated toward zero, negative or NaN gives 0, at most
// kMaxEmissionCount.
uint32_t EmissionCountFromFloat(float amount);

// ---- Animated properties --------------------------------------------------------------------------
// The module's 46 animatable values by index: enabled, the scalars of both rates, each slot's count
// scalars, the slots' times, cycle counts and repeat intervals, the burst count.
inline constexpr size_t kEmissionModulePropertyCount = 46;
const char* EmissionModulePropertyName(size_t index);
// The index of a property name, or -1.
int32_t EmissionModuleFindProperty(const char* name);
// Index 0 is the bool property, all others float.
inline bool EmissionModulePropertyIsBool(size_t index)
{
    return index == 0;
}
// The field as a float (enabled as 1 or 0); 0 for an index out of range.
float EmissionModuleGetProperty(const EmissionModule& module, size_t index);
// Stores the value with the clamps of the stored form; false for an index out of range. The caller
// has completed the system's update job first.
bool EmissionModuleSetProperty(EmissionModule& module, size_t index, float value);
