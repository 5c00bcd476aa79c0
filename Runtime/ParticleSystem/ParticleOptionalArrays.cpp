#include "Runtime/ParticleSystem/ParticleOptionalArrays.h"

#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"

namespace
{
bool IsCurveMode(const MinMaxCurve& curve)
{
    return curve.minMaxState == kCurveModeCurve || curve.minMaxState == kCurveModeRandomCurves;
}

bool IsConstantOne(const MinMaxCurve& curve)
{
    return curve.minMaxState == kCurveModeConstant && curve.scalar == 1.0f;
}
} // namespace

void ParticleSystemUpdateOptionalArrays(ParticleStorage& storage, const ParticleModuleSet& modules,
                                        const ParticleArrayRequests& requests)
{
    bool wants3DRotation = false;
    bool wants3DSize = false;

    if (requests.meshRenderMode)
        EnableAxisOfRotation(storage);

    // The main module's separate start values per axis need their arrays, or the x and y start
    // rotations (y and z start sizes) would be dropped and their draws skipped.
    if (modules.initial.rotation3D)
        wants3DRotation = true;
    if (modules.initial.size3D)
        wants3DSize = true;

    if (modules.shape.enabled && modules.shape.alignToDirection)
        wants3DRotation = true;

    const bool rotation = modules.rotation.enabled;
    const bool rotationBySpeed = modules.rotationBySpeed.enabled;
    if ((rotation && modules.rotation.separateAxes) ||
        (rotationBySpeed && modules.rotationBySpeed.separateAxes))
        wants3DRotation = true;
    if (wants3DRotation)
        Enable3DRotation(storage);
    if (rotation || rotationBySpeed)
        EnableRotationalSpeed(storage);

    const bool size = modules.size.enabled;
    const bool sizeBySpeed = modules.sizeBySpeed.enabled;
    if ((size && modules.size.separateAxes) || (sizeBySpeed && modules.sizeBySpeed.separateAxes))
        wants3DSize = true;
    // The size array first, so that switching on the 3D size also makes its y and z.
    if (size || sizeBySpeed)
        EnableSize(storage);
    if (wants3DSize)
        Enable3DSize(storage);

    const InheritVelocityModule& inherit = modules.inheritVelocity;
    if (inherit.enabled && inherit.m_Mode == kInheritVelocityInitial && IsCurveMode(inherit.m_Curve))
        EnableInitialVelocity(storage);

    if (modules.noise.enabled)
    {
        if (requests.noiseSumStream)
            EnableNoiseSum(storage);
        if (requests.noiseImpulseStream)
            EnableNoiseImpulse(storage);
        // The size step reads the impulse and writes the size whenever its amount is not 0 (a
        // negative amount shrinks where the field pushes forward).
        if (modules.noise.sizeAmount.scalar != 0.0f)
        {
            EnableNoiseImpulse(storage);
            EnableSize(storage);
        }
    }

    const CustomDataModule& custom = modules.customData;
    if (custom.enabled)
        for (int stream = 0; stream < kCustomDataStreamCount; ++stream)
            if (custom.mode[stream] == kCustomDataModeVector || custom.mode[stream] == kCustomDataModeColor)
                EnableCustomData(storage, stream);

    if (modules.velocity.enabled && !IsConstantOne(modules.velocity.speedModifier))
        EnableSpeedMultiplier(storage);

    const TrailModule& trail = modules.trail;
    if (trail.enabled && trail.mode == kTrailModePerParticle)
        EnableTrails(storage);
    else
        storage.usesTrails = false;

    if (modules.lights.enabled)
        EnableLightBits(storage);

    if (trail.enabled && trail.splitSubEmitterRibbons)
        EnableRibbonGroup(storage);

    if (!wants3DRotation && !requests.forced3DRotation)
        storage.uses3DRotation = false;
    if (!wants3DSize && !requests.forced3DSize)
        storage.uses3DSize = false;
    storage.optionalDataInUse = storage.AnyOptionalFlag();
}
