#pragma once
// The frame kernels of the texture sheet animation: for each particle the value that picks its
// sheet frame, the fractional part p of startFrame + frameOverTime × cycles, in [0, 1) for the
// sprite-list and whole-sheet layouts and mapped into one row's share of [0, 1) for the one-row
// layout. frameOverTime is read at the age (agePercent × 0.01) with its own random stream,
// startFrame at time 0 with another, so the start frame is a fixed per-particle offset.
//
// A kernel is built for each layout group and pair of curve forms, so no form test runs per
// particle; the dispatchers (one per layout group and frameOverTime form) pick the startFrame form.
// The sprite-list and whole-sheet groups compute the same value and share their kernels; with both
// curves constant their dispatcher computes the value once and stores it everywhere.
//
// Particles are handled four at a time from index 0 while the index is below the count: the
// output array must hold the count rounded up to a multiple of four (the storage's arrays already
// do), and those padding slots are written too.
//
// Threads: a call writes only the output array; the keyframe form refreshes the evaluation caches
// of the curves it reads.

#include <cstdint>

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/modules/VelocityCurveForms.h"

struct ParticleStorage;

inline constexpr uint32_t kUVFrameOverTimeStream = 0x13740583u;
inline constexpr uint32_t kUVStartFrameStream = 0x56B3DBB0u;
inline constexpr uint32_t kUVRowStream = 0xAF502044u;

enum class UVFrameGroup : uint8_t
{
    SpriteList = 0,
    WholeSheet = 1,
    OneRow = 2,
};
inline constexpr int kUVFrameGroupCount = 3;

// The one-row layout's settings; the other groups ignore them.
struct UVFrameRow
{
    bool randomRow = false;
    int32_t tilesX = 1;
    int32_t tilesY = 1;
    int32_t rowIndex = 0;
};

using UVFrameFunction = void (*)(float cycles, const MinMaxCurve& frameOverTime,
                                 const MinMaxCurve& startFrame, const ParticleStorage& particles, float* out,
                                 const UVFrameRow& row);

// The dispatcher of a layout group and frameOverTime form; it picks the startFrame form itself.
UVFrameFunction UVFrameDispatch(UVFrameGroup group, CurveForm frameForm);

// The kernel of a layout group and both forms (the sprite-list and whole-sheet groups give the
// same function), for callers and tests that settle the forms themselves.
UVFrameFunction UVFrameKernel(UVFrameGroup group, CurveForm frameForm, CurveForm startForm);

// The frame values of every particle: the dispatcher of the group and frameOverTime's form.
void UVFrameRun(UVFrameGroup group, float cycles, const MinMaxCurve& frameOverTime,
                const MinMaxCurve& startFrame, const ParticleStorage& particles, float* out,
                const UVFrameRow& row);
