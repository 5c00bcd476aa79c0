#pragma once
// The velocity over lifetime module of a particle system: linear velocity curves (in local or world
// space), orbital angular speeds about an offset centre, a radial speed and a factor on the whole
// speed, all over the particle's normalised age.
//
// Rules the update relies on: x, y and z share one mode (the update refuses to move particles
// otherwise, logging it every call); orbitalX's mode picks the form of all three orbital curves,
// orbitalOffsetX's that of the three offsets, and an optimized form serves a group only when all its
// curves carry the flag. inWorldSpace concerns the linear curves alone; orbits turn in local space.
//
// Threads: Update and UpdateProcedural run in the system's update job and only read the settings;
// setters and transfers run while no job is pending.

#include <array>
#include <cstddef>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

struct Matrix4x4f;
struct ParticleStorage;
struct ParticleSystemParameters;
struct ParticleSystemState;

// A named curve field of a module in any transfer kind; the optimized form and flag are rebuilt
// after it, whatever the kind.
template <class TransferFunction>
void MinMaxCurveTransferField(TransferFunction& transfer, MinMaxCurve& curve, const char* name)
{
    transfer.Transfer(curve, name);
    MinMaxCurveUpdateOptimized(curve);
}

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
        for (MinMaxCurve* curve : Curves())
            MinMaxCurveInit(*curve, kCurveModeConstant, curve == &speedModifier ? 1.0f : 0.0f);
    }

    // Whether the orbital and radial curves move particles at all: their scalars compared exactly
    // with zero (a NaN is not zero).
    bool HasOrbitalMotion() const
    {
        return orbitalX.scalar != 0.0f || orbitalY.scalar != 0.0f || orbitalZ.scalar != 0.0f ||
               radial.scalar != 0.0f;
    }

    // No value is clamped: velocities and offsets are free. A field the data lacks keeps its value.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        const std::array<MinMaxCurve*, kCurveCount> curves = Curves();
        for (size_t i = 0; i < kCurveCount; ++i)
            MinMaxCurveTransferField(transfer, *curves[i], kCurveNames[i]);
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Align();
    }

    // The box (in the system's local axes) of the displacement the linear curves can produce within
    // `duration` seconds; a world-space box is turned by worldToLocal without its translation.
    void GetDisplacementBounds(Vector3f& low, Vector3f& high, const Matrix4x4f& worldToLocal,
                               float duration) const;

    // One range [first, end) of the step: the speed modifiers (while the storage keeps them), the
    // linear velocity and the orbital and radial motion added to the animated velocities. Mixed
    // linear modes are logged and change nothing. deltaTimes holds one step length per lane of a
    // group of four.
    void Update(const ParticleSystemParameters& parameters, const ParticleSystemState& state,
                ParticleStorage& storage, size_t first, size_t end, const float deltaTimes[4]) const;

    // The procedural update's share: every particle gains the displacement its linear curves gave
    // since birth (closed-form integrals) and its current linear velocity.
    void UpdateProcedural(const ParticleSystemParameters& parameters, const ParticleSystemState& state,
                          ParticleStorage& storage) const;

    static constexpr size_t kCurveCount = 11;
    // The curves in declaration order: the stored order, and that of the animated properties.
    std::array<MinMaxCurve*, kCurveCount> Curves()
    {
        return {&x,
                &y,
                &z,
                &orbitalX,
                &orbitalY,
                &orbitalZ,
                &orbitalOffsetX,
                &orbitalOffsetY,
                &orbitalOffsetZ,
                &radial,
                &speedModifier};
    }
    static constexpr const char* kCurveNames[kCurveCount] = {"x",
                                                             "y",
                                                             "z",
                                                             "orbitalX",
                                                             "orbitalY",
                                                             "orbitalZ",
                                                             "orbitalOffsetX",
                                                             "orbitalOffsetY",
                                                             "orbitalOffsetZ",
                                                             "radial",
                                                             "speedModifier"};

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

// The message of the update's same-mode rule.
inline constexpr const char* kVelocityModuleMixedModesError =
    "Particle Velocity curves must all be in the same mode";
