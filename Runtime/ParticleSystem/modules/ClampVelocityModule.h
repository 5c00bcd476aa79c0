#pragma once
// The limit velocity over lifetime module of a particle system: each particle's total velocity
// (`velocity` + `animatedVelocity`) is pulled back toward a speed limit, on its length or per axis, by
// a damping fraction that does not depend on the frame rate, then slowed by drag. Only `velocity` is
// written, so that the sum equals the limited total.
//
// Threads: the update only reads the module; every writer runs after the system's job completed.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

struct ParticleStorage;
struct ParticleSystemParameters;
struct ParticleSystemState;

class ClampVelocityModule : public ParticleSystemModule
{
public:
    explicit ClampVelocityModule(MemLabelId label = kMemParticles)
        : x(label), y(label), z(label), magnitude(label), drag(label)
    {
        MinMaxCurveInit(x, kCurveModeConstant, 1.0f);
        MinMaxCurveInit(y, kCurveModeConstant, 1.0f);
        MinMaxCurveInit(z, kCurveModeConstant, 1.0f);
        MinMaxCurveInit(magnitude, kCurveModeConstant, 1.0f);
        Reset();
    }

    static const char* GetTypeString() { return "ClampVelocityModule"; }

    // Switched off, one limit on the length, drag 0 growing with size and speed, no damping. The
    // limit curves are left as they are.
    void Reset();

    // Every transfer kind applies the clamps right after each field.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(x, "x");
        MinMaxCurveSetScalarAtLeast(x, 0.0f);
        transfer.Transfer(y, "y");
        MinMaxCurveSetScalarAtLeast(y, 0.0f);
        transfer.Transfer(z, "z");
        MinMaxCurveSetScalarAtLeast(z, 0.0f);
        transfer.Transfer(magnitude, "magnitude");
        MinMaxCurveSetScalarAtLeast(magnitude, 0.0f);
        transfer.Transfer(separateAxis, "separateAxis");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Transfer(multiplyDragByParticleSize, "multiplyDragByParticleSize");
        transfer.Transfer(multiplyDragByParticleVelocity, "multiplyDragByParticleVelocity");
        transfer.Align();
        transfer.Transfer(dampen, "dampen");
        dampen = ClampParticleFloat(dampen, 0.0f, 1.0f);
        transfer.Transfer(drag, "drag");
        MinMaxCurveSetScalarClampedPositive(drag);
    }

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    MinMaxCurve magnitude;
    MinMaxCurve drag;
    bool inWorldSpace = false;
    bool separateAxis = false;
    bool multiplyDragByParticleSize = true;
    bool multiplyDragByParticleVelocity = true;
    float dampen = 0.0f;
};

void ClampVelocityModuleReset(ClampVelocityModule& module);

// Limits (when dampen > 0) and drags (when the drag scalar is not 0) particles [first, end).
void ClampVelocityModuleUpdate(const ClampVelocityModule& module, const ParticleSystemParameters& parameters,
                               const ParticleSystemState& state, ParticleStorage& storage, size_t first,
                               size_t end, float deltaTime);

// The kernel families: each picks its member from the deciding curve (x for the axes) once per call.
// `damping` is 1 − (1 − dampen)^(30·dt).
void ClampVelocityLimitAxes(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z,
                            const ParticleSystemParameters& parameters, const ParticleSystemState& state,
                            ParticleStorage& storage, size_t first, size_t end, float damping,
                            bool inWorldSpace);
void ClampVelocityLimitMagnitude(const MinMaxCurve& curve, ParticleStorage& storage, size_t first, size_t end,
                                 float damping);
void ClampVelocityApplyDrag(const MinMaxCurve& curve, bool multiplyDragByParticleSize,
                            bool multiplyDragByParticleVelocity, ParticleStorage& storage, size_t first,
                            size_t end, float deltaTime);

// True when drag is applied with the particle's size (the size modules must then run in the step).
bool ClampVelocityModuleNeedsSizes(const ClampVelocityModule& module);

// The animatable properties: enabled, x/y/z/magnitude scalar and minScalar, dampen, drag.
inline constexpr int kClampVelocityModulePropertyCount = 12;
const char* ClampVelocityModulePropertyName(int index);
float ClampVelocityModulePropertyGet(const ClampVelocityModule& module, int index);
// Applies the stored form's clamps; an index out of range is ignored. The caller has completed the
// system's job.
void ClampVelocityModulePropertySet(ClampVelocityModule& module, int index, float value);
