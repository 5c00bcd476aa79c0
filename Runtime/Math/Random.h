#pragma once
// Random numbers: Marsaglia's xorshift128 generator over four 32-bit words, a four-lane form for
// vectorised particle code, and the process-wide state behind the managed random functions. Unlike
// <random>, the sequence is fixed by this file bit for bit, so seeded results repeat on every
// platform.
//
// Threads: a state belongs to its caller and is advanced without any lock. The global state is
// likewise unlocked; the main thread uses it (share it with other threads only under your own
// lock). The seed source is injectable so that tests and replays can fix the start-up sequence.

#include <cstdint>

#include "Runtime/Math/Vector3.h"

struct RandomState
{
    uint32_t x;
    uint32_t y;
    uint32_t z;
    uint32_t w;
};

// Four independent generators, word by word: x[lane], then y, z, w.
struct alignas(16) RandomX4State
{
    uint32_t x[4];
    uint32_t y[4];
    uint32_t z[4];
    uint32_t w[4];
};

inline constexpr uint32_t kRandomX4LaneSeedStep = 367;

// x = seed, then each next word is the previous one times 1812433253 plus 1 (modulo 2^32).
void RandomSeed(RandomState& state, uint32_t seed);
// One xorshift128 step; the new w is the output.
uint32_t RandomStep(RandomState& state);
// min < max: min + step mod (max - min), so in [min, max). max < min: min - step mod (min - max),
// so in (max, min]. min == max: min, without a step. Differences are taken unsigned, so the
// full int32 range works.
int32_t RandomRangeInt(RandomState& state, int32_t min, int32_t max);
// One step: the low 23 bits of the output times 1/8388607, so both 0 and 1 can occur.
float RandomFloat01(RandomState& state);
// One step giving v in [0, 1]: v·min + (1 − v)·max.
float RandomRangeFloat(RandomState& state, float min, float max);
// Three steps: a point uniformly distributed in the unit ball.
Vector3f RandomInsideUnitSphere(RandomState& state);

// Lane i is seeded as RandomSeed does from *seed + 367·i.
void RandomX4Seed(RandomX4State& state, const uint32_t* seed);
// One step of all four lanes; writes the four outputs.
void RandomX4Step(RandomX4State& state, uint32_t output[4]);

// The process-wide state, seeded from the seed source at start-up (or at first use, if earlier).
RandomState* GetGlobalRandom();
// Seed source: returns the seed for the global state. The default is the wall-clock time in
// seconds.
using RandomSeedSource = uint32_t (*)();
uint32_t RandomSeedFromTime();
// Installs `source` (null restores the default), reseeds the global state from it and returns the
// previous source.
RandomSeedSource SetRandomSeedSource(RandomSeedSource source);
