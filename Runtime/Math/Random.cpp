/*
 * Turns xorshift128 steps into integers, floats and points, and owns the global state. The scalar
 * draws all go through RandomStep, so the number and order of steps in a call are part of the
 * seeded sequence; changing either shifts later results. The four-lane functions run the same
 * recurrence with SSE2 on their own state. The global state is built and seeded through
 * g_SeedSource on first access, which g_SeededAtStartup forces during static initialisation.
 */
#include "Runtime/Math/Random.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <emmintrin.h>

namespace
{
constexpr uint32_t kSeedMultiplier = 1812433253u;
// 1/8388607 rounded to single precision (bits 0x34000001): 8388607 times it rounds to exactly 1.
constexpr uint32_t kFloat01FactorBits = 0x34000001u;
constexpr uint32_t kFloat01MantissaMask = 0x7FFFFFu;

float Float01Factor()
{
    float f;
    std::memcpy(&f, &kFloat01FactorBits, sizeof(f));
    return f;
}

// Constant-initialised with a function address, so it is already valid if another file's static
// initialiser asks for the global state first.
RandomSeedSource g_SeedSource = &RandomSeedFromTime;

RandomState& GlobalState()
{
    static RandomState state = []
    {
        RandomState s;
        RandomSeed(s, g_SeedSource());
        return s;
    }();
    return state;
}

// Seeds the global state during static initialisation, before any scene loads.
[[maybe_unused]] const RandomState* const g_SeededAtStartup = GetGlobalRandom();
} // namespace

void RandomSeed(RandomState& state, uint32_t seed)
{
    state.x = seed;
    // Seed 0 gives x = 0 but y = 1, so seeding cannot produce the all-zero state, which RandomStep
    // would leave at zero forever.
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
    // For min = -2, max = 3 and word = 7 the span is 5, and -2 + 7 % 5 gives 0.
    if (min < max)
        return int32_t(uint32_t(min) + word % (uint32_t(max) - uint32_t(min)));
    return int32_t(uint32_t(min) - word % (uint32_t(min) - uint32_t(max)));
}

float RandomFloat01(RandomState& state)
{
    return float(RandomStep(state) & kFloat01MantissaMask) * Float01Factor();
}

float RandomRangeFloat(RandomState& state, float min, float max)
{
    const float v = RandomFloat01(state);
    // v weights min, so v = 0 gives max: with min 2, max 10 and v = 0.25 the result is 8.
    return v * min + (1.0f - v) * max;
}

Vector3f RandomInsideUnitSphere(RandomState& state)
{
    // Separate statements fix which draw feeds the angle, the height and the radius.
    const float a = RandomFloat01(state);
    const float b = RandomFloat01(state);
    const float c = RandomFloat01(state);
    const float angle = (1.0f - a) * 2.0f * kPI;
    const float z = 1.0f - 2.0f * b;
    // Volume grows with the cube of the radius, so the cube root keeps the density even: c = 0.125
    // gives radius 0.5.
    const float radius = std::pow(c, 1.0f / 3.0f);
    const float planar = std::sqrt(1.0f - z * z);
    float s, cosine;
    SinCos(angle, s, cosine);
    return Vector3f(planar * cosine, planar * s, z) * radius;
}

void RandomX4Seed(RandomX4State& state, const uint32_t* seed)
{
    // The chained seeding rule expanded for lane i (modulo 2^32).
    const uint32_t s = *seed;
    for (uint32_t i = 0; i < 4; ++i)
    {
        state.x[i] = s + kRandomX4LaneSeedStep * i;
        // 367 · 1812433253 is -556927029 modulo 2^32, hence the subtraction; changing the lane
        // step means recomputing the y, z and w factors.
        state.y[i] = s * 1812433253u + 1u - 556927029u * i;
        state.z[i] = s * 88293849u + 1812433254u - 1955895785u * i;
        state.w[i] = s * 1790253981u + 1900727103u - 106785261u * i;
    }
}

void RandomX4Step(RandomX4State& state, uint32_t output[4])
{
    // Aligned loads rely on the state's alignas(16); output may have any alignment.
    const __m128i x = _mm_load_si128(reinterpret_cast<const __m128i*>(state.x));
    const __m128i w = _mm_load_si128(reinterpret_cast<const __m128i*>(state.w));
    const __m128i t = _mm_xor_si128(x, _mm_slli_epi32(x, 11));
    const __m128i next =
        _mm_xor_si128(_mm_xor_si128(w, _mm_srli_epi32(w, 19)), _mm_xor_si128(t, _mm_srli_epi32(t, 8)));
    _mm_store_si128(reinterpret_cast<__m128i*>(state.x),
                    _mm_load_si128(reinterpret_cast<const __m128i*>(state.y)));
    _mm_store_si128(reinterpret_cast<__m128i*>(state.y),
                    _mm_load_si128(reinterpret_cast<const __m128i*>(state.z)));
    _mm_store_si128(reinterpret_cast<__m128i*>(state.z), w);
    _mm_store_si128(reinterpret_cast<__m128i*>(state.w), next);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(output), next);
}

RandomState* GetGlobalRandom()
{
    return &GlobalState();
}

uint32_t RandomSeedFromTime()
{
    return static_cast<uint32_t>(std::time(nullptr));
}

RandomSeedSource SetRandomSeedSource(RandomSeedSource source)
{
    const RandomSeedSource previous = g_SeedSource;
    // Stored before GlobalState() runs, since a first access there seeds from this pointer.
    g_SeedSource = source != nullptr ? source : &RandomSeedFromTime;
    RandomSeed(GlobalState(), g_SeedSource());
    return previous;
}
