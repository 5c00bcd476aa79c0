#pragma once
// The size over lifetime module of a particle system: a factor on the start size over the
// particle's normalised age, for all axes or for each axis.
//
// Threads: the size pass runs inside the system's update job and only reads the module (the keyframe
// form refreshes the curves' evaluation caches, so one module is never updated on two threads at
// once); writers run on the main thread after the system's job completed.

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

struct ParticleStorage;
struct ParticleRecord;

// The random stream of the size factor: one draw per particle serves every axis.
inline constexpr uint32_t kSizeModuleSeedOffset = 0x8D2C8431u;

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

    // The size pass over particles [first, end): size[a] = startSize[a] × max(0, v), v the axis
    // curve at the particle's age (x only without three-dimensional sizes). The caller checks
    // `enabled`. Only the particles of the range are written.
    void Update(ParticleStorage& storage, size_t first, size_t end) const;

    // Multiplies sizes[0] (all three with threeAxes) by the factor of one particle: its age from
    // the record (0 for a start lifetime of 0), a factor of 0 where the value is not above 0.
    void EvaluateSingle(const ParticleRecord& particle, bool threeAxes, float sizes[3]) const;

    // The curve of axis 0, 1 or 2.
    const MinMaxCurve& AxisCurve(int axis) const
    {
        if (!separateAxes || axis == 0)
            return curve;
        return axis == 1 ? y : z;
    }

    // Nothing is clamped; every curve pass rebuilds the curve's optimized form.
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
