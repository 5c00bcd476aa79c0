#pragma once
// The noise module of a particle system: every step each live particle is pushed along a smooth,
// divergence-free field (the curl of three gradient-noise fields) sampled at its position, its
// rotation optionally turned and its size optionally scaled by the same field, while the field
// slides through space (the scroll). The particles of a step are split into batches of at most 500
// which run as one job group; the calling job waits for the group.
//
// Threads: the kernels only read the module and write their own batch's particles; every writer of
// the module runs after the system's job completed.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

struct ParticleStorage;
struct ParticleSystemParameters;

inline constexpr float kNoiseMinFrequency = 0.0001f;
inline constexpr float kNoiseMaxFrequency = 100000.0f;
inline constexpr uint32_t kNoiseMaxBatchSize = 500;
// Batch counts whose arrays stay on the stack: the records and the job pairs.
inline constexpr uint32_t kNoiseStackRecords = 41;
inline constexpr uint32_t kNoiseStackJobs = 249;

class NoiseModule;
void NoiseModuleReset(NoiseModule& module);

class NoiseModule : public ParticleSystemModule
{
public:
    explicit NoiseModule(MemLabelId label = kMemParticles)
        : strength(label), strengthY(label), strengthZ(label), scrollSpeed(label), remap(label),
          remapY(label), remapZ(label), positionAmount(label), rotationAmount(label), sizeAmount(label)
    {
        NoiseModuleReset(*this);
    }

    static const char* GetTypeString() { return "NoiseModule"; }

    void Reset() { NoiseModuleReset(*this); }

    // Every transfer kind applies the clamps right after each field.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(strength, "strength");
        MinMaxCurveSetScalarClampedSigned(strength);
        transfer.Transfer(strengthY, "strengthY");
        MinMaxCurveSetScalarClampedSigned(strengthY);
        transfer.Transfer(strengthZ, "strengthZ");
        MinMaxCurveSetScalarClampedSigned(strengthZ);
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
        transfer.Transfer(frequency, "frequency");
        frequency = ClampParticleFloat(frequency, kNoiseMinFrequency, kNoiseMaxFrequency);
        transfer.Transfer(damping, "damping");
        transfer.Align();
        transfer.Transfer(octaves, "octaves");
        octaves = ClampParticleInt(octaves, 1, 4);
        transfer.Transfer(octaveMultiplier, "octaveMultiplier");
        octaveMultiplier = ClampParticleFloat(octaveMultiplier, 0.0f, 1.0f);
        transfer.Transfer(octaveScale, "octaveScale");
        octaveScale = ClampParticleFloat(octaveScale, 1.0f, 4.0f);
        transfer.Transfer(quality, "quality");
        quality = ClampParticleInt(quality, 0, 2);
        transfer.Transfer(scrollSpeed, "scrollSpeed");
        MinMaxCurveSetScalarClampedSigned(scrollSpeed);
        transfer.Transfer(remap, "remap");
        MinMaxCurveSetScalarClampedSigned(remap);
        transfer.Transfer(remapY, "remapY");
        MinMaxCurveSetScalarClampedSigned(remapY);
        transfer.Transfer(remapZ, "remapZ");
        MinMaxCurveSetScalarClampedSigned(remapZ);
        transfer.Transfer(remapEnabled, "remapEnabled");
        transfer.Align();
        transfer.Transfer(positionAmount, "positionAmount");
        MinMaxCurveUpdateOptimized(positionAmount);
        transfer.Transfer(rotationAmount, "rotationAmount");
        MinMaxCurveUpdateOptimized(rotationAmount);
        transfer.Transfer(sizeAmount, "sizeAmount");
        MinMaxCurveUpdateOptimized(sizeAmount);
    }

    MinMaxCurve strength;
    MinMaxCurve strengthY;
    MinMaxCurve strengthZ;
    float frequency = 0.5f;
    bool separateAxes = false;
    bool damping = true;
    int32_t octaves = 1;
    float octaveMultiplier = 0.5f;
    float octaveScale = 2.0f;
    int32_t quality = 2;
    MinMaxCurve scrollSpeed;
    MinMaxCurve remap;
    MinMaxCurve remapY;
    MinMaxCurve remapZ;
    bool remapEnabled = false;
    MinMaxCurve positionAmount;
    MinMaxCurve rotationAmount;
    MinMaxCurve sizeAmount;
    // Run time only: the distance travelled through the field.
    float scrollOffset = 0.0f;
};

// One batch of a step's noise work.
struct alignas(16) NoiseJobData
{
    const NoiseModule* module;
    ParticleStorage* storage;
    uint32_t from;
    uint32_t to;
    float fieldOffset[3];
    alignas(16) float deltaTimes[4];
};

using NoiseKernelFunction = void (*)(void* data);

// The twelve kernel members: quality 0..2 gives one, two or three dimensions, octaves below 2 the
// single-octave members, separateAxes the per-axis members. Null for a quality outside 0..2. The
// scalar-reference members do the same arithmetic one lane at a time and give the same bits.
NoiseKernelFunction NoiseKernelChoose(int32_t quality, int32_t octaves, bool separateAxes);
NoiseKernelFunction NoiseKernelChooseScalarReference(int32_t quality, int32_t octaves, bool separateAxes);

// Advances the scroll (mainStep 1 only) and applies the noise to particles [from, to); returns when
// all of them are done. deltaTimes holds one delta time per lane (16-byte aligned). A quality
// outside 0..2 logs an error and changes no particle.
void NoiseModuleUpdate(NoiseModule& module, const ParticleSystemParameters& parameters,
                       ParticleStorage& storage, uint32_t from, uint32_t to, float systemTime,
                       const float* deltaTimes, int mainStep);
// The same through the scalar-reference kernels.
void NoiseModuleUpdateScalarReference(NoiseModule& module, const ParticleSystemParameters& parameters,
                                      ParticleStorage& storage, uint32_t from, uint32_t to, float systemTime,
                                      const float* deltaTimes, int mainStep);

// The batches [from + i·stride, min(from + (i + 1)·stride, to)) of a range: count and stride.
void NoiseModuleBatches(uint32_t count, uint32_t& batches, uint32_t& stride);

// The three per-system field offsets in [0, 1] for a seed.
void NoiseModuleFieldOffsets(uint32_t randomSeed, float out[3]);

// Multiplies particle sizes by the stored noise impulse. sizeWritten: a size module wrote `size` in
// this pass (else the start size is the source).
void NoiseModuleApplySize(const NoiseModule& module, ParticleStorage& storage, bool sizeWritten,
                          uint32_t from, uint32_t to);

// Both call sites (the modules waking, a new play) return the field to its start.
inline void NoiseModuleResetScroll(NoiseModule& module)
{
    module.scrollOffset = 0.0f;
}

// The animatable properties (25, all as floats; 0 and 8 are flags).
inline constexpr int kNoiseModulePropertyCount = 25;
const char* NoiseModulePropertyName(int index);
bool NoiseModulePropertyIsBool(int index);
float NoiseModulePropertyGet(const NoiseModule& module, int index);
// Applies the stored form's clamps; an index out of range is ignored. The caller has completed the
// system's job.
void NoiseModulePropertySet(NoiseModule& module, int index, float value);
