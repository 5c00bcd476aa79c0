#pragma once
// The size by speed module of a particle system: a factor on the start size over the particle's
// speed mapped into a range, for all axes or for each axis. So far it carries its stored settings;
// the size pass builds on them.

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

class SizeBySpeedModule : public ParticleSystemModule
{
public:
    explicit SizeBySpeedModule(MemLabelId label = kMemParticles) : curve(label), y(label), z(label)
    {
        Reset();
    }

    static const char* GetTypeString() { return "SizeBySpeedModule"; }

    // The defaults: switched off, one factor for all axes, growing from 0 at rest to 1 at speed 1.
    void Reset()
    {
        enabled = false;
        separateAxes = false;
        range = Vector2f(0.0f, 1.0f);
        MinMaxCurveInit(curve, kCurveModeCurve, 1.0f);
        MinMaxCurveInit(y, kCurveModeCurve, 1.0f);
        MinMaxCurveInit(z, kCurveModeCurve, 1.0f);
    }

    // The speeds of the range are kept at 0 or above by every pass, right after the range.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(curve, "curve");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(range, "range");
        range.x = ClampParticleFloatMin(range.x, 0.0f);
        range.y = ClampParticleFloatMin(range.y, 0.0f);
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
    }

    MinMaxCurve curve;
    MinMaxCurve y;
    MinMaxCurve z;
    Vector2f range{0.0f, 1.0f};
    bool separateAxes = false;
};
