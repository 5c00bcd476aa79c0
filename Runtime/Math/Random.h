#pragma once
// Random numbers: Marsaglia's xorshift128 generator over four 32-bit words. A state belongs to its
// caller and is advanced without any lock; share one between threads only with your own locking.
// Unlike <random>, the sequence is fixed by this file bit for bit, so seeded results repeat on
// every platform.

#include <cstdint>

struct RandomState
{
    uint32_t x;
    uint32_t y;
    uint32_t z;
    uint32_t w;
};

// x = seed, then each next word is the previous one times 1812433253 plus 1 (modulo 2^32).
void RandomSeed(RandomState& state, uint32_t seed);
// One xorshift128 step; the new w is the output.
uint32_t RandomStep(RandomState& state);
// min < max: min + step mod (max - min), so in [min, max). max < min: min - step mod (min - max),
// so in (max, min]. min == max: min, without a step. Differences are taken unsigned, so the
// full int32 range works.
int32_t RandomRangeInt(RandomState& state, int32_t min, int32_t max);
