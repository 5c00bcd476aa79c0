#include "Runtime/Math/Random.h"

namespace
{
constexpr uint32_t kSeedMultiplier = 1812433253u;
}

void RandomSeed(RandomState& state, uint32_t seed)
{
    state.x = seed;
    state.y = state.x * kSeedMultiplier + 1;
    state.z = state.y * kSeedMultiplier + 1;
    state.w = state.z * kSeedMultiplier + 1;
}

uint32_t RandomStep(RandomState& state)
{
    const uint32_t t = state.x ^ (state.x << 11);
    state.x = state.y;
    state.y = state.z;
    state.z = state.w;
    state.w = state.w ^ (state.w >> 19) ^ t ^ (t >> 8);
    return state.w;
}

int32_t RandomRangeInt(RandomState& state, int32_t min, int32_t max)
{
    if (min == max)
        return min;
    const uint32_t word = RandomStep(state);
    if (min < max)
        return int32_t(uint32_t(min) + word % (uint32_t(max) - uint32_t(min)));
    return int32_t(uint32_t(min) - word % (uint32_t(min) - uint32_t(max)));
}
