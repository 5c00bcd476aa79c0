#pragma once
// Whether a particle system may be simulated procedurally: rebuilt in closed form from its emission
// batches instead of stepped particle by particle, which also lets it be culled while invisible.
// Only systems whose every active module has a closed form qualify.

class MinMaxCurve;
struct ParticleModuleSet;
struct ParticleSystemParameters;

// True when the system simulates in local space with no stop action, emits nothing over distance,
// runs none of the modules that need the particles' history (external forces, limit velocity,
// rotation by speed, collision, triggers, sub-emitters, noise, per-particle trails), and its
// rotation, velocity and force curves integrate in closed form.
bool ComputeProceduralCapable(const ParticleSystemParameters& parameters, const ParticleModuleSet& modules);

// A curve that integrates in closed form: a constant, two constants, or curves with a multi-segment
// polynomial form.
bool MinMaxCurveIsIntegrable(const MinMaxCurve& curve);
