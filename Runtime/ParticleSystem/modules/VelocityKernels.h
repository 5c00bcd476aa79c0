#pragma once
// The orbital part of velocity over lifetime: for a range of particles, how far each moves in one
// time step while it turns about an orbit centre with the angular speeds of the orbital curves and
// moves along its radius with the radial speed; that displacement divided by the step is added to
// the particle's animated velocity. Positions are never written.
//
// OrbitalVelocityKernel is one template over three curve forms (orbital triple, offset triple,
// radial curve), 125 instances, so the particle loop never tests a form. The forms are settled in
// three steps, once per call: the caller picks DispatchOrbitalByOffsetForm by the orbital triple's
// form (ChooseCurveTripleForm, or DispatchOrbitalVelocity which does it), that picks
// DispatchOrbitalByRadialForm by the offset triple, and that the kernel by the radial curve.
//
// Particles are handled four at a time from fromIndex while the block start is below toIndex, the
// last block whole: every array read must hold fromIndex + 4·⌈(toIndex − fromIndex)/4⌉ entries
// (ParticleStorage keeps its capacity a multiple of 32). speedMultiplier is read only while the
// storage's usesSpeedMultiplier flag is set. A lane whose time step is zero adds nothing.
//
// The kernels run their arithmetic under LaneFlushToZeroScope, so every instance gives the same bits
// on every x86-64 host. Threads: a call writes only the animated velocities of its own blocks and,
// in the keyframe form, the first evaluation caches of the keyframe curves it reads.

#include <cstdint>

#include "Runtime/ParticleSystem/modules/VelocityCurveForms.h"

struct Matrix4x4f;
struct ParticleStorage;

// The thirteen arguments every dispatcher and kernel instance takes, passed through unchanged.
// orbitToSimulation: its rotation and scale (rows and columns 0 to 2) carry the displacement back;
// simulationToOrbit: applied to the position as a point. timeStep: four floats, one per lane.
#define ORBITAL_VELOCITY_KERNEL_PARAMETERS                                                                   \
    const MinMaxCurve &orbitalX, const MinMaxCurve &orbitalY, const MinMaxCurve &orbitalZ,                   \
        const MinMaxCurve &orbitalOffsetX, const MinMaxCurve &orbitalOffsetY,                                \
        const MinMaxCurve &orbitalOffsetZ, const MinMaxCurve &radial, ParticleStorage &particles,            \
        uint32_t fromIndex, uint32_t toIndex, const Matrix4x4f &orbitToSimulation,                           \
        const Matrix4x4f &simulationToOrbit, const float *timeStep

using OrbitalVelocityKernelFunction = void (*)(ORBITAL_VELOCITY_KERNEL_PARAMETERS);

template <CurveForm kOrbital, CurveForm kOffset, CurveForm kRadial>
void OrbitalVelocityKernel(ORBITAL_VELOCITY_KERNEL_PARAMETERS);

// One instance per (orbital form, offset form): runs the kernel of the radial curve's form.
template <CurveForm kOrbital, CurveForm kOffset>
void DispatchOrbitalByRadialForm(ORBITAL_VELOCITY_KERNEL_PARAMETERS);

// One instance per orbital form: runs the radial dispatcher of the offset triple's form.
template <CurveForm kOrbital>
void DispatchOrbitalByOffsetForm(ORBITAL_VELOCITY_KERNEL_PARAMETERS);

// The offset dispatcher of the given orbital form.
void DispatchOrbitalVelocity(CurveForm orbitalForm, ORBITAL_VELOCITY_KERNEL_PARAMETERS);

// The instance for the three forms (number 25·orbital + 5·offset + radial).
OrbitalVelocityKernelFunction GetOrbitalVelocityKernel(CurveForm orbital, CurveForm offset, CurveForm radial);
