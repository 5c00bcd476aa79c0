/*
 * Builds a table of index and key pairs for the particles and sorts it in place, leaving the
 * particle arrays unmoved. SortParticles derives one key per particle, from its depth along the
 * view axis or its remaining lifetime, passes the table to one of the two public sorts and then
 * pads its tail. Both sorts run SortRange and differ in the comparison they give it. SortRange
 * partitions long ranges, turns to a heap sort once its budget is spent and finishes short ranges
 * by insertion.
 */
#include "Runtime/ParticleSystem/ParticleSorting.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/ParticleFrameParams.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"

namespace
{
constexpr size_t kInsertionSortLimit = 32;
constexpr size_t kNinetherLimit = 64;
// The nearest a particle may be to the camera plane in the distance order; nearer ones and those
// behind the camera all share this key and draw last.
constexpr float kNearestSortDistance = -1e-6f;

inline uint32_t KeyBits(const ParticleSortPair& pair)
{
    return std::bit_cast<uint32_t>(pair.key);
}

// A strict order: a pair is not before itself or before one with an equal key. The partition scans
// stop on that, and the heap functions require it. Since -6 has a larger bit pattern than -1e-6,
// descending order puts the farther particle first.
template <bool Descending>
struct KeyBefore
{
    bool operator()(const ParticleSortPair& a, const ParticleSortPair& b) const
    {
        return Descending ? KeyBits(a) > KeyBits(b) : KeyBits(a) < KeyBits(b);
    }
};

// Moves indices, not pairs. With ascending keys 5, 9, 7 at a, b, c the first test swaps nothing,
// then 7 before 9 makes b the index of 7, which is returned.
template <class Before>
size_t MedianOfThree(const ParticleSortPair* pairs, size_t a, size_t b, size_t c, Before before)
{
    if (before(pairs[b], pairs[a]))
        std::swap(a, b);
    if (before(pairs[c], pairs[b]))
    {
        b = c;
        if (before(pairs[b], pairs[a]))
            b = a;
    }
    return b;
}

template <class Before>
void InsertionSort(ParticleSortPair* pairs, size_t count, Before before)
{
    for (size_t i = 1; i < count; ++i)
    {
        const ParticleSortPair moving = pairs[i];
        size_t j = i;
        for (; j > 0 && before(moving, pairs[j - 1]); --j)
            pairs[j] = pairs[j - 1];
        pairs[j] = moving;
    }
}

template <class Before>
void SortRange(ParticleSortPair* pairs, size_t count, size_t budget, Before before)
{
    while (count >= kInsertionSortLimit && budget >= 1)
    {
        const size_t last = count - 1;
        const size_t middle = count / 2;
        size_t pivot;
        if (count > kNinetherLimit)
        {
            // With 80 pairs step is 10, so the three medians come from 0, 10, 20, then 30, 40, 50,
            // then 59, 69, 79.
            const size_t step = count / 8;
            const size_t low = MedianOfThree(pairs, 0, step, 2 * step, before);
            const size_t mid = MedianOfThree(pairs, middle - step, middle, middle + step, before);
            const size_t high = MedianOfThree(pairs, last - 2 * step, last - step, last, before);
            pivot = MedianOfThree(pairs, low, mid, high, before);
        }
        else
        {
            pivot = MedianOfThree(pairs, 0, middle, last, before);
        }

        // Hoare partition with the pivot moved to the front: both parts are non-empty and every
        // pair of the left part is not after any pair of the right part.
        std::swap(pairs[0], pairs[pivot]);
        const ParticleSortPair pivotPair = pairs[0];
        size_t i = 0;
        size_t j = count;
        for (;;)
        {
            // The pivot at index 0 stops both scans in the first pass, and each swap leaves pairs
            // that stop the later ones, so neither scan tests bounds. Equal keys stop both scans
            // too, which splits long runs of them evenly.
            while (before(pairs[i], pivotPair))
                ++i;
            --j;
            while (before(pivotPair, pairs[j]))
                --j;
            if (i >= j)
                break;
            std::swap(pairs[i], pairs[j]);
            ++i;
        }
        const size_t leftCount = j + 1;
        const size_t rightCount = count - leftCount;

        // Drops to about three quarters per partition, 1000 to 750 to 562, so repeated lopsided
        // splits reach the heap sort after a logarithmic number of rounds.
        budget = budget / 2 + budget / 4;
        // The smaller part recurses with a new budget and the loop keeps the larger, which holds
        // the recursion depth to about log2 of count.
        if (leftCount < rightCount)
        {
            SortRange(pairs, leftCount, leftCount, before);
            pairs += leftCount;
            count = rightCount;
        }
        else
        {
            SortRange(pairs + leftCount, rightCount, rightCount, before);
            count = leftCount;
        }
    }
    if (count >= kInsertionSortLimit)
    {
        std::make_heap(pairs, pairs + count, before);
        std::sort_heap(pairs, pairs + count, before);
    }
    else if (count >= 2)
    {
        InsertionSort(pairs, count, before);
    }
}

// The remaining lifetime times 100, a factor that leaves the order unchanged: age 25 percent with
// a lifetime of 2 gives 75 / 0.5 = 150. An inverse lifetime of 0 gives infinity, which ranks as
// the longest life.
float RemainingLifetimeKey(const ParticleStorage& particles, size_t i)
{
    return (100.0f - particles.agePercent[i]) / particles.invStartLifetime[i];
}
} // namespace

void SortPairsDescending(ParticleSortPair* pairs, size_t count)
{
    SortRange(pairs, count, count, KeyBefore<true>());
}

void SortPairsAscending(ParticleSortPair* pairs, size_t count)
{
    SortRange(pairs, count, count, KeyBefore<false>());
}

bool SortParticles(const Matrix4x4f& cameraFromParticle, const Matrix4x4f& particleFromCamera,
                   const ParticleStorage& particles, uint16_t storedSortMode, PreparedParticleData& prepared)
{
    if (!ParticleSortModeSorts(storedSortMode) || prepared.sortPairs == nullptr)
        return false;
    const size_t count = std::min(particles.GetParticleCount(), prepared.count);
    if (count == 0)
        return false;
    ParticleSortPair* pairs = prepared.sortPairs;

    const ParticleSortMode mode = ParticleSortMode(storedSortMode);
    if (mode == ParticleSortMode::kByDistance)
    {
        Vector3f axis(cameraFromParticle.Get(2, 0), cameraFromParticle.Get(2, 1),
                      cameraFromParticle.Get(2, 2));
        // Removes the matrix's scale from the axis, so depths and the clamp are measured in
        // particle-space units.
        axis = axis / Magnitude(axis);
        const float cameraDepth = Dot(axis, particleFromCamera.GetPosition());
        const float* x = particles.position[0].data();
        const float* y = particles.position[1].data();
        const float* z = particles.position[2].data();
        for (size_t i = 0; i < count; ++i)
        {
            // With axis (0, 0, 1) and the camera at z 10, a particle at z 4 gets depth -6, while
            // one at z 12 gets 2 and is clamped.
            const float depth = axis.x * x[i] + axis.y * y[i] + axis.z * z[i] - cameraDepth;
            pairs[i] = ParticleSortPair{uint32_t(i), std::min(depth, kNearestSortDistance)};
        }
        SortPairsDescending(pairs, count);
    }
    else
    {
        for (size_t i = 0; i < count; ++i)
            pairs[i] = ParticleSortPair{uint32_t(i), RemainingLifetimeKey(particles, i)};
        if (mode == ParticleSortMode::kOldestInFront)
            SortPairsDescending(pairs, count);
        else
            SortPairsAscending(pairs, count);
    }
    // The early return for zero particles guarantees that pairs[count - 1] exists. With 5
    // particles and a padded count of 8, entries 5 to 7 copy entry 4.
    for (size_t i = count; i < prepared.paddedCount; ++i)
        pairs[i] = pairs[count - 1];
    return true;
}
