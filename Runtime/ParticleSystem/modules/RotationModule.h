#pragma once
// The rotation over lifetime module of a particle system: an angular speed over the particle's
// normalised age, around z or around each axis. So far it carries its stored settings; the
// per-step pass and the closed form build on them.

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

// A quarter turn in radians per second (bits 0x3F490FDB), the default angular speed around z.
inline constexpr float kParticleDefaultAngularSpeed = 0.785398163f;

class RotationModule : public ParticleSystemModule
{
public:
    explicit RotationModule(MemLabelId label = kMemParticles) : x(label), y(label), curve(label) { Reset(); }

    static const char* GetTypeString() { return "RotationModule"; }

    // The defaults: switched off, around z only, a quarter turn a second.
    void Reset()
    {
        enabled = false;
        separateAxes = false;
        MinMaxCurveInit(x, kCurveModeConstant, 0.0f);
        MinMaxCurveInit(y, kCurveModeConstant, 0.0f);
        MinMaxCurveInit(curve, kCurveModeConstant, kParticleDefaultAngularSpeed);
    }

    // Nothing is clamped: angular speeds are free.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(curve, "curve");
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
    }

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve curve;
    bool separateAxes = false;
};
