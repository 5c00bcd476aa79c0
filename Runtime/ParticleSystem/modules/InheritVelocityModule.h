#pragma once
// The velocity inherited from the emitter module of a particle system: a multiplier over the
// particle's normalised age applied to the emitter's velocity at birth (initial mode) or to its
// current velocity. So far it carries its stored settings; the per-frame and birth steps build on
// them.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

enum InheritVelocityMode : int32_t
{
    kInheritVelocityInitial = 0,
    kInheritVelocityCurrent = 1,
};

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
        if constexpr (TransferFunction::IsReading())
            m_Mode = ClampParticleInt(m_Mode, kInheritVelocityInitial, kInheritVelocityCurrent);
        transfer.Transfer(m_Curve, "m_Curve");
        if constexpr (TransferFunction::IsReading())
            MinMaxCurveSetScalarClampedSigned(m_Curve);
    }

    int32_t m_Mode = kInheritVelocityInitial;
    MinMaxCurve m_Curve;
};
