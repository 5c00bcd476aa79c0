#pragma once
// The size over lifetime module of a particle system: a factor on the start size over the
// particle's normalised age, for all axes or for each axis. So far it carries its stored settings;
// the size pass and the one-particle size build on them.

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

class SizeModule : public ParticleSystemModule
{
public:
    explicit SizeModule(MemLabelId label = kMemParticles) : curve(label), y(label), z(label) { Reset(); }

    static const char* GetTypeString() { return "SizeModule"; }

    // The defaults: switched off, one factor for all axes, growing from 0 at birth to 1 at death.
    void Reset()
    {
        enabled = false;
        separateAxes = false;
        MinMaxCurveInit(curve, kCurveModeCurve, 1.0f);
        MinMaxCurveInit(y, kCurveModeCurve, 1.0f);
        MinMaxCurveInit(z, kCurveModeCurve, 1.0f);
    }

    // Nothing is clamped.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(curve, "curve");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
    }

    MinMaxCurve curve;
    MinMaxCurve y;
    MinMaxCurve z;
    bool separateAxes = false;
};
