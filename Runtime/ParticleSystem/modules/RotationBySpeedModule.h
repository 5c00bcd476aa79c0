#pragma once
// The rotation by speed module of a particle system: an angular speed over the particle's speed
// mapped into a range, around z or around each axis. So far it carries its stored settings; the
// per-step pass builds on them.

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/modules/RotationModule.h"

class RotationBySpeedModule : public ParticleSystemModule
{
public:
    explicit RotationBySpeedModule(MemLabelId label = kMemParticles) : x(label), y(label), curve(label)
    {
        Reset();
    }

    static const char* GetTypeString() { return "RotationBySpeedModule"; }

    // The defaults: switched off, around z only, a quarter turn a second over speeds 0 to 1.
    void Reset()
    {
        enabled = false;
        separateAxes = false;
        range = Vector2f(0.0f, 1.0f);
        MinMaxCurveInit(x, kCurveModeConstant, 0.0f);
        MinMaxCurveInit(y, kCurveModeConstant, 0.0f);
        MinMaxCurveInit(curve, kCurveModeConstant, kParticleDefaultAngularSpeed);
    }

    // The speeds of the range are kept at 0 or above by every pass, after the last field.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(curve, "curve");
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
        transfer.Transfer(range, "range");
        range.x = ClampParticleFloatMin(range.x, 0.0f);
        range.y = ClampParticleFloatMin(range.y, 0.0f);
    }

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve curve;
    bool separateAxes = false;
    Vector2f range{0.0f, 1.0f};
};
