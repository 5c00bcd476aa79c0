#pragma once
// The sub-emitters module of a particle system: other systems that emit when one of this system's
// particles is born, collides, dies or meets a trigger, each with the values the new particles
// take over from the parent particle. It carries the stored list, collects the valid entries by
// event kind, and times the birth sub-emitters per parent particle.
//
// A checked read of data of version 1 or older rebuilds the list from the six single references
// of that form; when none of them names a system, the list holds one empty entry, which the count
// and the add operation treat as an empty list.
//
// Threads: main thread, while no update job of the system reads the module.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"
#include "Runtime/Utilities/DynamicArray.h"

class ParticleSystem;
struct EmissionState;
struct ParticleStorage;
struct ParticleUpdateJob;

// The event that fires a sub-emitter. Only the first four are raised by a system; the stored form
// keeps whatever value the data holds.
enum SubEmitterType : int32_t
{
    kSubEmitterBirth = 0,
    kSubEmitterCollision = 1,
    kSubEmitterDeath = 2,
    kSubEmitterTrigger = 3,
    kSubEmitterManual = 4,
};
inline constexpr int32_t kSubEmitterTypeCount = 5;

// What the new particles take over from their parent particle (bits of SubEmitterData::properties).
enum SubEmitterInherit : int32_t
{
    kSubEmitterInheritColor = 1,
    kSubEmitterInheritSize = 2,
    kSubEmitterInheritRotation = 4,
    kSubEmitterInheritLifetime = 8,
};

inline constexpr int kSubModuleTransferVersion = 2;
inline constexpr int kSubEmitterDataTransferVersion = 2;

struct SubEmitterData
{
    static const char* GetTypeString() { return "SubEmitterData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    PPtr<ParticleSystem> emitter;
    int32_t type = kSubEmitterBirth;
    int32_t properties = 0;
};

class SubModule : public ParticleSystemModule
{
public:
    explicit SubModule(MemLabelId label = kMemParticles) : subEmitters(label) { Reset(); }

    static const char* GetTypeString() { return "SubModule"; }

    // Switched off with an empty list (its storage stays allocated).
    void Reset()
    {
        enabled = false;
        subEmitters.resize(0);
    }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Runs the birth sub-emitters of the job's table (not this list) for the particles first <= i <
    // end of the job's system, stepTimes holding the step's time per lane of each group of four.
    // A parent particle emits while it is past its drawn start delay, within its life and within
    // the sub-system's limit (SubEmitterBirthLimit); the first two birth entries carry their
    // emission fraction per particle in the storage's birth accumulators, the others start each
    // step from a phase of the particle's time since its delay.
    void UpdateBirthEmitters(ParticleUpdateJob& job, ParticleStorage& storage, size_t first, size_t end,
                             const float stepTimes[4]) const;

    dynamic_array<SubEmitterData> subEmitters;
};

// Same switch and the same entries in the same order.
bool SubModuleStoredEqual(const SubModule& a, const SubModule& b);

// The number of entries; the empty slot (a list of exactly one entry whose emitter is not a live
// system) counts as none.
size_t SubEmittersModuleGetCount(const SubModule& module);
// Appends (the emitter's instance ID, 0 for null; type; properties), the properties unchecked. The
// empty slot is dropped first, so the new entry takes its place. A type outside 0 to 4 is refused
// with an error naming it and leaves the list as it was; the result says whether the entry was added.
bool SubEmittersModuleAddSubEmitter(SubModule& module, const ParticleSystem* emitter, int32_t type,
                                    int32_t properties);

// Collects the valid sub-emitters: entries of a type 0 to 4 whose emitter is a live system on a game
// object that is itself active. They come out grouped by type in ascending order, within a type by
// instance ID ascending, each system at most once per type (which of two duplicates' properties is
// kept is not fixed). `systems` (and `properties` when given) have room for the list's size;
// counts[type] receives the number collected per type. Returns the number collected, 0 when the
// module is off.
size_t SubEmittersModuleGetSubEmitters(const SubModule& module, ParticleSystem** systems, int32_t* properties,
                                       int32_t counts[kSubEmitterTypeCount]);

// The birth sub-emitters' per-particle timing. Their start delay is drawn per parent particle with
// this stream.
inline constexpr uint32_t kSubModuleDelaySeedOffset = 0x34BFA39Au;

struct ParticleSystemParameters;
class MinMaxCurve;

// How long a birth sub-emitter emits after its delay: its cycle length when it does not loop, else
// without end (the largest float).
float SubEmitterBirthLimit(const ParticleSystemParameters& subSystem);

// Where a parent particle stands in a birth sub-emitter's window this step and one step back.
struct SubEmitterBirthTimes
{
    float lifeFraction = 0.0f; // the part of the parent's life since the delay ended
    float time = 0.0f;         // seconds since the delay ended
    float previousTime = 0.0f; // the same one step earlier
    bool active = false;       // 0 <= lifeFraction < 1 and time below the limit
};

// From the particle's random seed, its age percentage (0 to 100) and inverse start lifetime, the
// sub-system's start delay (evaluated at time 0) and limit, and the step in seconds.
SubEmitterBirthTimes SubEmitterBirthTimesFor(const MinMaxCurve& startDelay, float limit, uint32_t randomSeed,
                                             float agePercent, float invStartLifetime, float step);

// The state one birth emission starts from: a zero interval, the accumulator as the carried
// fraction, and the generator seeded from the particle's seed plus the parent system's first random
// word (as for the other events).
EmissionState SubEmitterEmissionStateFor(float accumulator, uint32_t particleSeed, uint32_t parentRandomWord);
