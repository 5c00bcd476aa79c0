#pragma once
// The rotation by speed module of a particle system: an angular speed over the particle's speed
// mapped into a range, around z or around each axis.
//
// Threads: the passes run inside the system's update job and only read the module (the keyframe
// form refreshes the curves' evaluation caches); writers run on the main thread after the job
// completed.

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

struct ParticleStorage;
#include "Runtime/ParticleSystem/modules/RotationModule.h"

// The random stream of the two-value forms' factor.
inline constexpr uint32_t kRotationBySpeedModuleSeedOffset = 0xDEC4AEA1u;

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

    // Adds sign × ω(speed) to the angular speeds of particles [first, end), the speed
    // |velocity + animated velocity| mapped through the range; axes and sign as the rotation over
    // lifetime module's. The caller checks `enabled`.
    void Update(ParticleStorage& storage, size_t first, size_t end, float directionThreshold) const;

    // The curve of axis 0 (x), 1 (y) or 2 (z).
    const MinMaxCurve& AxisCurve(int axis) const { return axis == 0 ? x : axis == 1 ? y : curve; }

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
