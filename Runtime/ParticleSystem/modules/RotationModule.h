#pragma once
// The rotation over lifetime module of a particle system: an angular speed over the particle's
// normalised age, around z or around each axis. The incremental pass adds to the angular
// speeds each step; the procedural pass adds the closed-form angle turned since birth.
//
// Threads: the passes run inside the system's update job and only read the module (the keyframe
// form refreshes the curves' evaluation caches); writers run on the main thread after the job
// completed.

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

struct ParticleStorage;

// The random stream of the two-value forms' factor.
inline constexpr uint32_t kRotationModuleSeedOffset = 0x6AED452Eu;

// A quarter turn in radians per second (bits 0x3F490FDB), the default angular speed around z.
inline constexpr float kParticleDefaultAngularSpeed = 0.785398163f;

// The first axis a rotation pass turns: x and y only with separate axes on a storage that keeps
// their angular speeds, z otherwise.
int RotationPassFirstAxis(const ParticleStorage& storage, bool separateAxes);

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

    // Adds sign × ω(age) to the angular speeds of particles [first, end) around z (and x and y with
    // separate axes on a storage of three-dimensional rotations); the sign is −1 where the
    // particle's direction draw is not above directionThreshold (the main module's
    // "randomizeRotationDirection"). The caller checks `enabled`.
    void Update(ParticleStorage& storage, size_t first, size_t end, float directionThreshold) const;

    // Adds to the rotations of every particle the angle turned from birth to its age, start
    // lifetime × ∫₀ᵗ ω, with the sign and random factor of Update. The procedural path calls it
    // only when every curve in use is integrable; a curve whose integral cannot be formed turns its
    // axis by 0.
    void UpdateProcedural(ParticleStorage& storage, float directionThreshold) const;

    // The curve of axis 0 (x), 1 (y) or 2 (z).
    const MinMaxCurve& AxisCurve(int axis) const { return axis == 0 ? x : axis == 1 ? y : curve; }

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
