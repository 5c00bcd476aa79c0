#pragma once
// The force over lifetime module of a particle system: an acceleration per axis over the particle's
// normalised age, given in the system's local space or in world space and turned into the
// simulation space before it is added. Random variation is fixed per particle (a generator built
// from the particle's seed) or drawn anew every frame from the module's own four-lane generator.
//
// Threads: the update runs inside the system's update job and advances `random`; property writes and
// transfers happen only after that job has completed.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

struct Matrix4x4f;
struct ParticleStorage;
struct ParticleSystemParameters;
struct ParticleSystemState;

class ForceModule : public ParticleSystemModule
{
public:
    explicit ForceModule(MemLabelId label = kMemParticles) : x(label), y(label), z(label) { Reset(); }

    static const char* GetTypeString() { return "ForceModule"; }

    // The defaults: switched off, no force, local space, per-particle randomness.
    void Reset();

    // Stored form version 1; nothing is clamped and the generator is not stored.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        TransferEnabled(transfer);
        MinMaxCurve* axes[3] = {&x, &y, &z};
        const char* names[3] = {"x", "y", "z"};
        for (int axis = 0; axis < 3; ++axis)
        {
            transfer.Transfer(*axes[axis], names[axis]);
            if constexpr (TransferFunction::IsReading())
                MinMaxCurveUpdateOptimized(*axes[axis]);
        }
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Transfer(randomizePerFrame, "randomizePerFrame");
        transfer.Align();
    }

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace = false;
    bool randomizePerFrame = false;
    XorshiftRandomX4 random{};
};

void ForceModuleInit(ForceModule& module);

// Lane i of `random` starts from randomSeed + 367·i. Called wherever the system seeds its modules.
void ForceModuleSeedRandom(ForceModule& module, uint32_t randomSeed);

// The 3×3 matrix (columns, column-major) that carries the module's space into the simulation space.
void ForceModuleSpaceMatrix(const ForceModule& module, const ParticleSystemParameters& parameters,
                            const ParticleSystemState& state, float columns[9]);

// velocity += dt · (M · F(age)) over particles [from, to), four at a time. With randomizePerFrame the
// generator advances three draws per group of four whatever the mode.
void ForceModuleUpdate(ForceModule& module, const ParticleSystemParameters& parameters,
                       const ParticleSystemState& state, ParticleStorage& storage, size_t from, size_t to,
                       float dt);

// What the force produced between birth and each particle's current age, in closed form:
// position += M · (L² · I2(t)), velocity += M · (L · I1(t)), with L the start lifetime.
void ForceModuleApplySinceBirth(const ForceModule& module, const ParticleSystemParameters& parameters,
                                const ParticleSystemState& state, ParticleStorage& storage);

// The box of every displacement the force can cause within `duration` (the double integral's range
// times duration²); in world space carried through `matrix` as the box of its eight corners.
void ForceModuleDisplacementBounds(const ForceModule& module, Vector3f& low, Vector3f& high,
                                   const Matrix4x4f& matrix, float duration);

// True when every curve in use integrates in closed form (the procedural simulation's rule, with
// randomizePerFrame off).
bool ForceModuleIsIntegrable(const ForceModule& module);

// The animatable properties: enabled, x/y/z scalar and minScalar, randomizePerFrame.
inline constexpr int kForceModulePropertyCount = 8;
const char* ForceModulePropertyName(int index);
// Bools read as 1 or 0; an index out of range reads 0.
float ForceModulePropertyGet(const ForceModule& module, int index);
// A bool is set when |value| > 0.001; scalars are stored unclamped and the optimized flag rebuilt. An
// index out of range is ignored. The caller has completed the system's job.
void ForceModulePropertySet(ForceModule& module, int index, float value);
