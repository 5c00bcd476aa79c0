#pragma once
// Whether a particle system may be simulated procedurally: rebuilt in closed form from its emission
// batches instead of stepped particle by particle, which also lets it be culled while invisible.
// Only systems whose every active module has a closed form qualify.

#include "Runtime/ParticleSystem/PolynomialCurve.h"

#include <cstdint>

class MinMaxCurve;
class ParticleSystem;
struct ParticleModuleSet;
struct ParticleStorage;
struct ParticleSystemParameters;
struct ParticleSystemState;
struct ParticleUpdateJob;

// The values a curve can take: a constant c spans [0, c] (or [c, 0]); two constants span between
// them; curves span their keys' range (both curves with two), times the scalar.
FloatRange MinMaxCurveValueRange(const MinMaxCurve& curve);

// True when the system simulates in local space with no stop action, emits nothing over distance,
// runs none of the modules that need the particles' history (external forces, limit velocity,
// rotation by speed, collision, triggers, sub-emitters, noise, per-particle trails), and its
// rotation, velocity and force curves integrate in closed form.
bool ComputeProceduralCapable(const ParticleSystemParameters& parameters, const ParticleModuleSet& modules);

// A curve that integrates in closed form: a constant, two constants, or curves with a multi-segment
// polynomial form.
bool MinMaxCurveIsIntegrable(const MinMaxCurve& curve);

// ---- The procedural step ---------------------------------------------------------------------------
// A procedural system keeps one record per emission step instead of stepping its particles, and
// rebuilds the particles from the records in closed form after the step loop.

// Every record ages by the step.
void AgeProceduralBatches(ParticleSystemState& state, float step);
// Appends the record of one emission step (its carry and spacing from the state's emission state),
// its count cut so that all records together stay within the particle cap; nothing for 0.
void RecordProceduralBatch(ParticleSystem& system, float time, float stepLength, uint32_t numContinuous,
                           uint32_t count);
// Rebuilds the storage from the records: start values, travel under start speed and gravity for
// each particle's age, the dead removed. Records none of whose particles live any more leave the
// list. Nothing without records.
void ProceduralUpdate(ParticleUpdateJob& job, ParticleStorage& storage);
