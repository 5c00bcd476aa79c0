#include "Runtime/ParticleSystem/ParticleSystemProcedural.h"

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"

bool MinMaxCurveIsIntegrable(const MinMaxCurve& curve)
{
    const MinMaxCurveMode mode = curve.GetMode();
    if (mode == kCurveModeConstant || mode == kCurveModeRandomConstants)
        return true;
    return MinMaxCurveSupportsMultiSegmentForm(curve);
}

bool ComputeProceduralCapable(const ParticleSystemParameters& parameters, const ParticleModuleSet& modules)
{
    if (parameters.moveWithTransform != kParticleSimulationSpaceLocal ||
        parameters.stopAction != kParticleStopActionNone)
        return false;

    // Emission over distance follows the emitter's path, which the batches do not keep.
    if (modules.emission.rateOverDistance.scalar != 0.0f)
        return false;
    const ParticleSystemModule* historyModules[] = {
        &modules.externalForces, &modules.clampVelocity, &modules.rotationBySpeed,
        &modules.collision,      &modules.trigger,       &modules.sub,
        &modules.noise};
    for (const ParticleSystemModule* module : historyModules)
        if (module->enabled)
            return false;

    // Trails of their own per particle need each particle's path; ribbons join the particles as
    // they stand.
    if (modules.trail.KeepsParticlePaths())
        return false;

    // Velocity integrates in closed form only along its linear curves; orbits need each path.
    const VelocityModule& velocity = modules.velocity;
    if (velocity.enabled && (!MinMaxCurveIsIntegrable(velocity.x) || !MinMaxCurveIsIntegrable(velocity.y) ||
                             !MinMaxCurveIsIntegrable(velocity.z) || velocity.HasOrbitalMotion()))
        return false;

    // Rotation integrates in closed form when its curves in use do.
    const RotationModule& rotation = modules.rotation;
    if (rotation.enabled && (!MinMaxCurveIsIntegrable(rotation.curve) ||
                             (rotation.separateAxes && (!MinMaxCurveIsIntegrable(rotation.x) ||
                                                        !MinMaxCurveIsIntegrable(rotation.y)))))
        return false;

    // The main, shape and force modules store none of the settings that would rule the closed form
    // out (gravity and start lifetime, arc and radius modes, their curves): at their defaults they
    // all integrate.
    return true;
}
