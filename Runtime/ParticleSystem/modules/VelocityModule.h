#pragma once
// The velocity over lifetime module of a particle system: linear velocity curves (in local or world
// space), orbital angular speeds about an offset centre, a radial speed and a factor on the whole
// speed, all over the particle's normalised age. So far it carries its stored settings; the per-step
// update, the closed form and the bounds build on them.

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

class VelocityModule : public ParticleSystemModule
{
public:
    // The linear curves and the speed factor live under the caller's label, the orbital, offset and
    // radial curves under the particle label.
    explicit VelocityModule(MemLabelId label = kMemParticles)
        : x(label), y(label), z(label), orbitalX(kMemParticles), orbitalY(kMemParticles),
          orbitalZ(kMemParticles), orbitalOffsetX(kMemParticles), orbitalOffsetY(kMemParticles),
          orbitalOffsetZ(kMemParticles), radial(kMemParticles), speedModifier(label)
    {
        Reset();
    }

    static const char* GetTypeString() { return "VelocityModule"; }

    // The defaults: switched off, local space, every curve a constant 0 but the speed factor, 1.
    void Reset()
    {
        enabled = false;
        inWorldSpace = false;
        MinMaxCurve* zeroCurves[] = {&x,
                                     &y,
                                     &z,
                                     &orbitalX,
                                     &orbitalY,
                                     &orbitalZ,
                                     &orbitalOffsetX,
                                     &orbitalOffsetY,
                                     &orbitalOffsetZ,
                                     &radial};
        for (MinMaxCurve* curve : zeroCurves)
            MinMaxCurveInit(*curve, kCurveModeConstant, 0.0f);
        MinMaxCurveInit(speedModifier, kCurveModeConstant, 1.0f);
    }

    // Whether the orbital and radial curves move particles at all: their scalars compared exactly
    // with zero (a NaN is not zero).
    bool HasOrbitalMotion() const
    {
        return orbitalX.scalar != 0.0f || orbitalY.scalar != 0.0f || orbitalZ.scalar != 0.0f ||
               radial.scalar != 0.0f;
    }

    // No value is clamped: velocities and offsets are free.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(orbitalX, "orbitalX");
        transfer.Transfer(orbitalY, "orbitalY");
        transfer.Transfer(orbitalZ, "orbitalZ");
        transfer.Transfer(orbitalOffsetX, "orbitalOffsetX");
        transfer.Transfer(orbitalOffsetY, "orbitalOffsetY");
        transfer.Transfer(orbitalOffsetZ, "orbitalOffsetZ");
        transfer.Transfer(radial, "radial");
        transfer.Transfer(speedModifier, "speedModifier");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Align();
    }

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    MinMaxCurve orbitalX;
    MinMaxCurve orbitalY;
    MinMaxCurve orbitalZ;
    MinMaxCurve orbitalOffsetX;
    MinMaxCurve orbitalOffsetY;
    MinMaxCurve orbitalOffsetZ;
    MinMaxCurve radial;
    MinMaxCurve speedModifier;
    bool inWorldSpace = false;
};
