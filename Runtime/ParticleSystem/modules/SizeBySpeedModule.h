#pragma once
// The size by speed module of a particle system: a factor on the start size over the particle's
// speed mapped into a range, for all axes or for each axis.
//
// Threads: the size pass runs inside the system's update job and only reads the module (the keyframe
// form refreshes the curves' evaluation caches); writers run on the main thread after the system's
// job completed.

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

struct ParticleStorage;
struct ParticleRecord;

// The random stream of the size by speed factor: one draw per particle serves every axis.
inline constexpr uint32_t kSizeBySpeedModuleSeedOffset = 0xF3857F6Fu;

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

    // The size pass over particles [first, end): size[a] = source[a] × max(0, v), v the axis curve
    // at the particle's speed mapped through the range; the source is the sizes when sizesWritten,
    // else the start sizes (x only without three-dimensional sizes). The caller checks `enabled`.
    void Update(ParticleStorage& storage, size_t first, size_t end, bool sizesWritten) const;

    // Multiplies sizes[0] (all three with threeAxes) by the factor of one particle at the exact
    // speed of its record; a factor of 0 where the value is not above 0.
    void EvaluateSingle(const ParticleRecord& particle, bool threeAxes, float sizes[3]) const;

    // The curve of axis 0, 1 or 2.
    const MinMaxCurve& AxisCurve(int axis) const
    {
        if (!separateAxes || axis == 0)
            return curve;
        return axis == 1 ? y : z;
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
