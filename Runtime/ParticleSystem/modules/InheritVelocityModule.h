#pragma once
// The velocity inherited from the emitter module of a particle system: a multiplier over the
// particle's normalised age applied to the emitter's velocity at birth (initial mode) or to its
// current velocity, in world simulation only. A constant multiplier in initial mode acts once at
// birth (the spawning code); the per-step update adds to `animatedVelocity` otherwise.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

struct ParticleStorage;
struct ParticleSystemParameters;
struct ParticleSystemState;

enum InheritVelocityMode : int32_t
{
    kInheritVelocityInitial = 0,
    kInheritVelocityCurrent = 1,
};

// Added to a particle's seed for the random value of its multiplier, at birth and in every step.
inline constexpr uint32_t kInheritVelocityStream = 3401255u;

class InheritVelocityModule : public ParticleSystemModule
{
public:
    explicit InheritVelocityModule(MemLabelId label = kMemParticles) : m_Curve(label) { Reset(); }

    static const char* GetTypeString() { return "InheritVelocityModule"; }

    // The defaults: switched off, initial mode, a constant multiplier of 0.
    void Reset()
    {
        enabled = false;
        m_Mode = kInheritVelocityInitial;
        MinMaxCurveInit(m_Curve, kCurveModeConstant, 0.0f);
    }

    // Sets the multiplier to a constant, kept within ±100000 as every stored value is.
    void SetConstantMultiplier(float value)
    {
        MinMaxCurveInit(m_Curve, kCurveModeConstant, value);
        MinMaxCurveSetScalarClampedSigned(m_Curve);
    }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        TransferEnabled(transfer);
        transfer.Transfer(m_Mode, "m_Mode");
        m_Mode = ClampParticleInt(m_Mode, kInheritVelocityInitial, kInheritVelocityCurrent);
        transfer.Transfer(m_Curve, "m_Curve");
        MinMaxCurveSetScalarClampedSigned(m_Curve);
    }

    int32_t m_Mode = kInheritVelocityInitial;
    MinMaxCurve m_Curve;
};

void InheritVelocityModuleInit(InheritVelocityModule& module);

// animatedVelocity += source · k(age) over particles [from, to) in world simulation: the emitter's
// velocity of this step in current mode, the particle's velocity at birth (`initialVelocity`) in
// initial mode with a curve multiplier. Anything else does nothing here.
void InheritVelocityModuleUpdate(const InheritVelocityModule& module,
                                 const ParticleSystemParameters& parameters, const ParticleSystemState& state,
                                 ParticleStorage& storage, size_t from, size_t to);

// The animatable properties: enabled, m_Curve scalar and minScalar.
inline constexpr int kInheritVelocityModulePropertyCount = 3;
const char* InheritVelocityModulePropertyName(int index);
float InheritVelocityModulePropertyGet(const InheritVelocityModule& module, int index);
// Scalars are clamped to ±100000; an index out of range is ignored. The caller has completed the
// system's job.
void InheritVelocityModulePropertySet(InheritVelocityModule& module, int index, float value);
