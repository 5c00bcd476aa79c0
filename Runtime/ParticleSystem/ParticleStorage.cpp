/*
 * Creates, sizes and edits the parallel arrays that hold one system's particles.
 * ParticleStorageReserve and ParticleStorageResize visit the arrays whose presence flags are set,
 * which keeps those arrays at one common length. Adding particles takes two calls:
 * ReserveNewParticles opens a range for the caller to fill, then CommitNewParticles closes the gap
 * before it and sets the final count. Removal fills a hole with the last particle, so an index may
 * name another particle afterwards. The Enable functions add optional arrays at the current count
 * and keep optionalDataInUse up to date, which MoveParticle relies on.
 */
#include "Runtime/ParticleSystem/ParticleStorage.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/ParticleSystem/ParticleRandom.h"

namespace
{
// Rounding 33 to a multiple of 32 gives 64; exact multiples, 0 included, stay as they are.
// multiple must not be 0.
size_t RoundUp(size_t value, size_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

// Members that are C arrays of arrays are default constructed, without the label that the single
// members get in the initialiser list, so an empty array built with the label is assigned over
// each element.
template <class Array>
void Relabel(Array& array, MemLabelId label)
{
    array = Array(label);
}

// A new optional array: the storage's capacity, its count, every entry value.
template <class Array, class T>
void CreateArray(const ParticleStorage& storage, Array& array, const T& value)
{
    // Entries left from an earlier use must go first, because resize gives value just to the
    // entries it adds.
    array.clear();
    array.reserve(storage.GetCapacity());
    array.resize(storage.GetParticleCount(), value);
}

void CopyArray(const ParticleStorage& storage, ParticleFloatArray& array, const ParticleFloatArray& source)
{
    array.clear();
    array.reserve(storage.GetCapacity());
    array.assign(source.begin(), source.end());
}

size_t BitWords(size_t count)
{
    return (count + 31) / 32;
}

// Shrinking leaves old bits behind in the last word kept, and growing zeroes just the new words.
// Going from 40 to 35 to 50 particles keeps two words throughout, so bits 35 to 39 could still be
// set without the loop. Its bound also stays within the words that exist.
void ResizeBits(ParticleBitSet& bits, size_t oldCount, size_t count)
{
    bits.words.resize(BitWords(count), 0u);
    // Bits past the old count read as clear once they come into use.
    for (size_t i = oldCount; i < std::min(count, bits.words.size() * 32); ++i)
        bits.Set(i, false);
}

// Particle i owns the block of points from i * slots to (i + 1) * slots - 1, so with 4 slots
// particle 3 owns points 12 to 15. ReserveTrails and MoveOptionalParticleData apply the same
// minimum to slots and must agree with this layout; changing slots while trails are in use would
// shift the block bounds.
void ResizeTrails(TrailStore& trails, size_t count)
{
    const size_t oldCount = trails.newest.size();
    const int32_t slots = std::max(trails.slots, kParticleTrailDefaultSlots);
    trails.points.resize(count * size_t(slots));
    trails.newest.resize(count, slots - 1);
    trails.oldest.resize(count, 0);
    trails.pointCount.resize(count, 0);
    for (size_t i = oldCount; i < count; ++i)
    {
        // An empty ring has its newest index one step before its oldest, counting around the ring:
        // slot 3 and slot 0 when there are 4 slots.
        trails.newest[i] = slots - 1;
        trails.oldest[i] = 0;
        trails.pointCount[i] = 0;
    }
}

void ReserveTrails(TrailStore& trails, size_t capacity)
{
    trails.points.reserve(capacity * size_t(std::max(trails.slots, kParticleTrailDefaultSlots)));
    trails.newest.reserve(capacity);
    trails.oldest.reserve(capacity);
    trails.pointCount.reserve(capacity);
}
} // namespace

ParticleStorage::ParticleStorage(MemLabelId inLabel)
    : label(inLabel), color(inLabel), randomSeed(inLabel), ribbonGroup(inLabel), agePercent(inLabel),
      invStartLifetime(inLabel), speedMultiplier(inLabel), collisionEvents(inLabel), lightBits(inLabel),
      triggerBits(inLabel), trails(inLabel)
{
    for (int c = 0; c < 3; ++c)
    {
        for (ParticleFloatArray* a : {position, velocity, animatedVelocity, initialVelocity, axisOfRotation,
                                      rotation, rotationalSpeed, startSize, size, noiseSum, noiseImpulse})
            Relabel(a[c], inLabel);
    }
    for (auto& a : emitAccumulator)
        Relabel(a, inLabel);
    for (auto& stream : customData)
        for (auto& a : stream)
            Relabel(a, inLabel);
    for (auto& list : triggerLists)
        Relabel(list, inLabel);
}

ParticleStorage* ParticleStorageCreate(MemLabelId label)
{
    return NEW_WITH_LABEL(ParticleStorage, label)(label);
}

void ParticleStorageAddRef(ParticleStorage& storage)
{
    // Relaxed order is enough, because the caller already holds a reference that keeps the storage
    // alive and the increment publishes no data.
    storage.refCount.fetch_add(1, std::memory_order_relaxed);
}

void ParticleStorageRelease(ParticleStorage* storage)
{
    if (storage == nullptr)
        return;
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // The acquire and release order makes writes by the other former holders visible before the
    // storage is destroyed.
    if (storage->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        DeleteWithLabel(storage, storage->label);
}

bool ParticleStorageReserve(ParticleStorage& storage, size_t count)
{
    // Capacity is judged by position[0] alone, which stands for the other arrays because they are
    // reserved together here and created at the same capacity by the enablers.
    const size_t capacity = RoundUp(count, kParticleCapacityGranularity);
    if (capacity <= storage.GetCapacity())
        return true;
    bool ok = true;
    // reserve stands before ok in the expression so that it still runs for the remaining arrays
    // after one has failed.
    storage.ForEachArray([&](auto& array) { ok = array.reserve(capacity) && ok; });
    if (storage.usesLightBits)
        storage.lightBits.words.reserve(BitWords(capacity));
    if (storage.usesTriggerBits)
        storage.triggerBits.words.reserve(BitWords(capacity));
    if (storage.usesTrails)
        ReserveTrails(storage.trails, capacity);
    return ok;
}

bool ParticleStorageResize(ParticleStorage& storage, size_t count)
{
    const size_t oldCount = storage.GetParticleCount();
    // When the reserve fails the function stops here, before the count of any array has changed.
    if (count > storage.GetCapacity() && !ParticleStorageReserve(storage, count))
        return false;
    bool ok = true;
    storage.ForEachArray([&](auto& array) { ok = array.resize(count) && ok; });
    for (int s = 0; s < kParticleCustomDataStreams; ++s)
        if (storage.usesCustomData[s])
            for (auto& a : storage.customData[s])
                std::fill(a.begin() + std::min(oldCount, a.size()), a.end(), 0.0f);
    if (storage.usesLightBits)
        ResizeBits(storage.lightBits, oldCount, count);
    if (storage.usesTriggerBits)
        ResizeBits(storage.triggerBits, oldCount, count);
    if (storage.usesTrails)
        ResizeTrails(storage.trails, count);
    return ok;
}

// requested goes in as the wish and comes out as the number granted, 0 if the arrays could not
// grow. With 5 particles, a maximum of 10 and 8 requested, 5 are granted, writing starts at index
// 8 and the size becomes 16. Until CommitNewParticles runs, the particle count therefore includes
// the gap 5 to 7 and the tail 13 to 15, so the caller must note the old count beforehand.
size_t ReserveNewParticles(ParticleStorage& storage, int32_t maxParticles, int32_t& requested)
{
    const size_t count = storage.GetParticleCount();
    const size_t writeStart = RoundUp(count, 4);
    // Worked out in 64 bits and signed, so a maximum below the current count gives a negative
    // room, which grants nothing, instead of wrapping to a huge number.
    const int64_t room = int64_t(maxParticles) - int64_t(count);
    const int64_t granted = room <= 0 || requested <= 0 ? 0 : std::min<int64_t>(requested, room);
    requested = int32_t(granted);
    if (granted == 0)
        return writeStart;
    // The extra 3 covers the rounding to a multiple of 4 in the resize below, which then finds the
    // capacity already there.
    ParticleStorageReserve(storage, RoundUp(writeStart + size_t(granted) + 3, kParticleCapacityGranularity));
    if (!ParticleStorageResize(storage, RoundUp(writeStart + size_t(granted), 4)))
        requested = 0;
    return writeStart;
}

// Fills the gap from the end of the new range, so at most gap particles move and their order
// changes. With oldCount 5, writeStart 8 and added 5, particles 12, 11 and 10 move to 5, 6 and 7,
// leaving 5 to 9 in use. With added 2, both move down and the count becomes 7. oldCount must be
// the count from before ReserveNewParticles.
void CommitNewParticles(ParticleStorage& storage, size_t writeStart, size_t oldCount, size_t added)
{
    if (writeStart > oldCount)
    {
        const size_t gap = writeStart - oldCount;
        const size_t moved = std::min(gap, added);
        for (size_t k = 0; k < moved; ++k)
            MoveParticle(storage, oldCount + k, writeStart + added - 1 - k);
    }
    ParticleStorageResize(storage, oldCount + added);
}

void MoveOptionalParticleData(ParticleStorage& storage, size_t to, size_t from)
{
    // Removing the last particle moves it onto itself, and std::copy does not allow a destination
    // that starts inside its source range.
    if (to == from)
        return;
    storage.ForEachOptionalArray([&](auto& array) { array[to] = array[from]; });
    if (storage.usesLightBits)
        storage.lightBits.Set(to, storage.lightBits.Get(from));
    if (storage.usesTriggerBits)
        storage.triggerBits.Set(to, storage.triggerBits.Get(from));
    if (storage.usesTrails)
    {
        TrailStore& t = storage.trails;
        const size_t slots = size_t(std::max(t.slots, kParticleTrailDefaultSlots));
        // The whole ring block is copied, and newest and oldest count from the start of the block,
        // so they carry over without adjustment.
        std::copy(t.points.begin() + from * slots, t.points.begin() + (from + 1) * slots,
                  t.points.begin() + to * slots);
        t.newest[to] = t.newest[from];
        t.oldest[to] = t.oldest[from];
        t.pointCount[to] = t.pointCount[from];
    }
}

// Works on a local count that KillParticle lowers, while the arrays keep their size until the
// single resize at the end. Survivors do not keep their order, since holes are filled from the
// end.
void RemoveDeadParticles(ParticleUpdateJob* job, ParticleStorage& storage, size_t first, int32_t* remaining,
                         bool keepForTrails)
{
    size_t count = storage.GetParticleCount();
    const bool trails = keepForTrails && storage.usesTrails;
    // Groups before the first dead particle lose nothing: find its block with a branch-free scan,
    // then walk the groups from there as before.
    const float* age = storage.agePercent.data();
    // A multiple of 4, so the block that ends the scan starts on one of the groups counted from
    // first.
    constexpr size_t kBlock = 64;
    size_t start = first;
    while (start < count)
    {
        const size_t end = std::min(start + kBlock, count);
        uint32_t dead = 0;
        for (size_t i = start; i < end; ++i)
            dead += age[i] > 100.0f ? 1u : 0u;
        if (dead != 0)
            break;
        start = end;
    }
    if (start >= count)
        return;
    size_t group = first + ((start - first) & ~size_t{3});
    while (group < count)
    {
        bool removed = false;
        // Goes from the highest index down, so dead particles at the very end drop off before a
        // lower hole in the group is filled from there. With 6 particles and both 4 and 5 dead, 5
        // goes first, then 4, and nothing living is copied.
        for (size_t k = 4; k-- > 0;)
        {
            const size_t i = group + k;
            // count may have dropped since the group began, so the bound is tested for each entry.
            // The negated comparison also passes over an age that is NaN.
            if (i >= count || !(storage.agePercent[i] > 100.0f))
                continue;
            // Kept for its trail: passed over, so the group is not tested again because of it.
            if (trails && storage.trails.pointCount[i] > 0)
                continue;
            KillParticle(job, storage, i, count);
            removed = true;
            if (remaining != nullptr)
                --*remaining;
        }
        // A particle moved in from the end may be dead too.
        if (!removed)
            group += 4;
    }
    ParticleStorageResize(storage, count);
}

void ParticleStorageClear(ParticleStorage& storage)
{
    // The trigger lists are not among the arrays that a resize visits, so they are emptied
    // separately below.
    ParticleStorageResize(storage, 0);
    for (auto& list : storage.triggerLists)
        list.resize(0);
    std::fill(storage.triggerBits.words.begin(), storage.triggerBits.words.end(), 0u);
}

void ReadParticleRecords(const ParticleStorage& s, ParticleRecord* records, size_t count, size_t first)
{
    const size_t end = std::min(first + count, s.GetParticleCount());
    for (size_t i = first; i < end; ++i)
    {
        ParticleRecord& r = records[i - first];
        r.position = Vector3f(s.position[0][i], s.position[1][i], s.position[2][i]);
        r.velocity = Vector3f(s.velocity[0][i], s.velocity[1][i], s.velocity[2][i]);
        r.animatedVelocity =
            Vector3f(s.animatedVelocity[0][i], s.animatedVelocity[1][i], s.animatedVelocity[2][i]);
        r.initialVelocity = s.usesInitialVelocity ? Vector3f(s.initialVelocity[0][i], s.initialVelocity[1][i],
                                                             s.initialVelocity[2][i])
                                                  : Vector3f(0.0f, 0.0f, 0.0f);
        r.axisOfRotation = s.usesAxisOfRotation ? Vector3f(s.axisOfRotation[0][i], s.axisOfRotation[1][i],
                                                           s.axisOfRotation[2][i])
                                                : Vector3f(0.0f, 0.0f, 1.0f);
        r.rotation = s.uses3DRotation ? Vector3f(s.rotation[0][i], s.rotation[1][i], s.rotation[2][i])
                                      : Vector3f(0.0f, 0.0f, s.rotation[2][i]);
        if (s.usesRotationalSpeed)
            r.rotationalSpeed = s.uses3DRotation ? Vector3f(s.rotationalSpeed[0][i], s.rotationalSpeed[1][i],
                                                            s.rotationalSpeed[2][i])
                                                 : Vector3f(0.0f, 0.0f, s.rotationalSpeed[2][i]);
        // With a single size array, x serves for the three axes; WriteParticleRecords stores just
        // x back in that case.
        r.startSize = s.uses3DSize ? Vector3f(s.startSize[0][i], s.startSize[1][i], s.startSize[2][i])
                                   : Vector3f(s.startSize[0][i], s.startSize[0][i], s.startSize[0][i]);
        r.color = s.color[i];
        r.randomSeed = s.randomSeed[i];
        r.startLifetime = 1.0f / s.invStartLifetime[i];
        // Lifetimes are stored as an inverse and a percentage: an inverse of 0.2 and an age of 40
        // give a start lifetime of 5 and 3 remaining.
        r.remainingLifetime = r.startLifetime * (1.0f - s.agePercent[i] * 0.01f);
        for (int a = 0; a < kParticleMaxEmitAccumulators; ++a)
            r.emitAccumulator[a] = a < s.emitAccumulatorCount ? s.emitAccumulator[a][i] : 0.0f;
    }
}

// The reverse of ReadParticleRecords. It switches on no optional attribute, so record fields whose
// arrays are not in use are dropped; call the matching enabler first if they must be kept. Entries
// past the particle count are ignored, and the storage does not grow.
void WriteParticleRecords(ParticleStorage& s, const ParticleRecord* records, size_t count, size_t first)
{
    const size_t end = std::min(first + count, s.GetParticleCount());
    for (size_t i = first; i < end; ++i)
    {
        const ParticleRecord& r = records[i - first];
        const Vector3f* v3[] = {&r.position, &r.velocity, &r.animatedVelocity};
        ParticleFloatArray* a3[] = {s.position, s.velocity, s.animatedVelocity};
        for (int k = 0; k < 3; ++k)
        {
            a3[k][0][i] = v3[k]->x;
            a3[k][1][i] = v3[k]->y;
            a3[k][2][i] = v3[k]->z;
        }
        if (s.usesInitialVelocity)
        {
            s.initialVelocity[0][i] = r.initialVelocity.x;
            s.initialVelocity[1][i] = r.initialVelocity.y;
            s.initialVelocity[2][i] = r.initialVelocity.z;
        }
        if (s.usesAxisOfRotation)
        {
            s.axisOfRotation[0][i] = r.axisOfRotation.x;
            s.axisOfRotation[1][i] = r.axisOfRotation.y;
            s.axisOfRotation[2][i] = r.axisOfRotation.z;
        }
        s.rotation[2][i] = r.rotation.z;
        if (s.uses3DRotation)
        {
            s.rotation[0][i] = r.rotation.x;
            s.rotation[1][i] = r.rotation.y;
        }
        if (s.usesRotationalSpeed)
        {
            s.rotationalSpeed[2][i] = r.rotationalSpeed.z;
            if (s.uses3DRotation)
            {
                s.rotationalSpeed[0][i] = r.rotationalSpeed.x;
                s.rotationalSpeed[1][i] = r.rotationalSpeed.y;
            }
        }
        s.startSize[0][i] = r.startSize.x;
        if (s.uses3DSize)
        {
            s.startSize[1][i] = r.startSize.y;
            s.startSize[2][i] = r.startSize.z;
        }
        s.color[i] = r.color;
        s.randomSeed[i] = r.randomSeed;
        // For a lifetime of 0 or infinity the age formula would be 0 / 0 or infinity divided by
        // infinity, which is NaN, so the age is set to 0. Otherwise a start lifetime of 5 with 3
        // remaining gives (5 - 3) / 5 * 100 = 40.
        const bool ageless =
            r.startLifetime == 0.0f || r.startLifetime == std::numeric_limits<float>::infinity();
        s.agePercent[i] = ageless ? 0.0f : (r.startLifetime - r.remainingLifetime) / r.startLifetime * 100.0f;
        s.invStartLifetime[i] = 1.0f / r.startLifetime;
        for (int a = 0; a < s.emitAccumulatorCount && a < kParticleMaxEmitAccumulators; ++a)
            s.emitAccumulator[a][i] = r.emitAccumulator[a];
        // The overwritten slot may now hold a different particle, so the trigger state of the
        // former one is dropped.
        if (s.usesTriggerBits)
            s.triggerBits.Set(i, false);
    }
}

void EnableAxisOfRotation(ParticleStorage& s)
{
    if (s.usesAxisOfRotation)
        return;
    s.usesAxisOfRotation = true;
    s.optionalDataInUse = true;
    CreateArray(s, s.axisOfRotation[0], 0.0f);
    CreateArray(s, s.axisOfRotation[1], 1.0f);
    CreateArray(s, s.axisOfRotation[2], 0.0f);
}

// The x and y speeds exist just while both this flag and uses3DRotation are set, the condition
// ForEachOptionalArray tests. Whichever of the two is enabled second creates them, here or in
// Enable3DRotation.
void EnableRotationalSpeed(ParticleStorage& s)
{
    if (s.usesRotationalSpeed)
        return;
    s.usesRotationalSpeed = true;
    s.optionalDataInUse = true;
    CreateArray(s, s.rotationalSpeed[2], 0.0f);
    if (s.uses3DRotation)
    {
        CreateArray(s, s.rotationalSpeed[0], 0.0f);
        CreateArray(s, s.rotationalSpeed[1], 0.0f);
    }
}

void Enable3DRotation(ParticleStorage& s)
{
    if (s.uses3DRotation)
        return;
    s.uses3DRotation = true;
    s.optionalDataInUse = true;
    CreateArray(s, s.rotation[0], 0.0f);
    CreateArray(s, s.rotation[1], 0.0f);
    if (s.usesRotationalSpeed)
    {
        CreateArray(s, s.rotationalSpeed[0], 0.0f);
        CreateArray(s, s.rotationalSpeed[1], 0.0f);
    }
}

// Existing particles stay uniform, because y and z start as copies of x. The y and z of size
// depend on both size flags, so this function and EnableSize each create them when the other came
// first.
void Enable3DSize(ParticleStorage& s)
{
    if (s.uses3DSize)
        return;
    s.uses3DSize = true;
    s.optionalDataInUse = true;
    CopyArray(s, s.startSize[1], s.startSize[0]);
    CopyArray(s, s.startSize[2], s.startSize[0]);
    if (s.usesSize)
    {
        CopyArray(s, s.size[1], s.size[0]);
        CopyArray(s, s.size[2], s.size[0]);
    }
}

void EnableSize(ParticleStorage& s)
{
    if (s.usesSize)
        return;
    s.usesSize = true;
    s.optionalDataInUse = true;
    CreateArray(s, s.size[0], 0.0f);
    if (s.uses3DSize)
    {
        CopyArray(s, s.size[1], s.size[0]);
        CopyArray(s, s.size[2], s.size[0]);
    }
}

namespace
{
// Takes the flag by reference so that the test, the change and the arrays stay together. A second
// call returns at once and keeps the values already stored.
void EnableVector(ParticleStorage& s, bool& flag, ParticleFloatArray (&arrays)[3])
{
    if (flag)
        return;
    flag = true;
    s.optionalDataInUse = true;
    for (auto& a : arrays)
        CreateArray(s, a, 0.0f);
}

void EnableBits(ParticleStorage& s, bool& flag, ParticleBitSet& bits)
{
    if (flag)
        return;
    flag = true;
    s.optionalDataInUse = true;
    // Dropping old words first makes the resize below write zero to the whole set.
    bits.words.clear();
    bits.words.reserve(BitWords(s.GetCapacity()));
    bits.words.resize(BitWords(s.GetParticleCount()), 0u);
}
} // namespace

void EnableInitialVelocity(ParticleStorage& s)
{
    EnableVector(s, s.usesInitialVelocity, s.initialVelocity);
}

void EnableNoiseSum(ParticleStorage& s)
{
    EnableVector(s, s.usesNoiseSum, s.noiseSum);
}

void EnableNoiseImpulse(ParticleStorage& s)
{
    EnableVector(s, s.usesNoiseImpulse, s.noiseImpulse);
}

void EnableSpeedMultiplier(ParticleStorage& s)
{
    if (s.usesSpeedMultiplier)
        return;
    s.usesSpeedMultiplier = true;
    s.optionalDataInUse = true;
    // A factor of 1 leaves the speed of existing particles unchanged under multiplication.
    CreateArray(s, s.speedMultiplier, 1.0f);
}

void EnableLightBits(ParticleStorage& s)
{
    EnableBits(s, s.usesLightBits, s.lightBits);
}

void EnableTrails(ParticleStorage& s)
{
    if (s.usesTrails)
        return;
    s.usesTrails = true;
    s.optionalDataInUse = true;
    TrailStore& t = s.trails;
    // Emptied first so that ResizeTrails sees an old count of 0 and gives an empty ring to the
    // particles that already exist.
    t.newest.resize(0);
    t.oldest.resize(0);
    t.pointCount.resize(0);
    t.points.resize(0);
    ReserveTrails(t, s.GetCapacity());
    ResizeTrails(t, s.GetParticleCount());
}

// A stream number out of range is ignored, as is a stream already in use, whose values are kept.
void EnableCustomData(ParticleStorage& s, int stream)
{
    if (stream < 0 || stream >= kParticleCustomDataStreams || s.usesCustomData[stream])
        return;
    s.usesCustomData[stream] = true;
    s.optionalDataInUse = true;
    for (auto& a : s.customData[stream])
        CreateArray(s, a, 0.0f);
}

void EnableRibbonGroup(ParticleStorage& s)
{
    if (s.usesRibbonGroup)
        return;
    s.usesRibbonGroup = true;
    s.optionalDataInUse = true;
    CreateArray(s, s.ribbonGroup, 0u);
}

void SetEmitAccumulatorCount(ParticleStorage& s, int32_t count)
{
    count = std::clamp(count, 0, kParticleMaxEmitAccumulators);
    // Lowering the count leaves the dropped arrays in place but out of ForEachArray, so they go
    // stale. Raising it again rebuilds them at the current size with zeros.
    for (int32_t i = s.emitAccumulatorCount; i < count; ++i)
        CreateArray(s, s.emitAccumulator[i], 0.0f);
    s.emitAccumulatorCount = count;
    // Recomputed after the new count is stored, since AnyOptionalFlag reads it and a count of 0
    // may leave nothing optional in use.
    s.optionalDataInUse = s.AnyOptionalFlag();
}

void SetTriggerBits(ParticleStorage& s, bool on)
{
    if (on)
    {
        EnableBits(s, s.usesTriggerBits, s.triggerBits);
        return;
    }
    // The flag must be cleared before AnyOptionalFlag is asked, or the trigger bits would still
    // count as in use.
    s.usesTriggerBits = false;
    s.optionalDataInUse = s.AnyOptionalFlag();
    s.triggerBits.words.clear();
}

void SetCollectCollisionEvents(ParticleStorage& s, bool on)
{
    s.collectCollisionEvents = on;
    // Turning collection off also discards the events gathered so far.
    if (!on)
        s.collisionEvents.resize(0);
}

// Keeps no state between calls, so the same seed and stream give the same value again and it need
// not be stored per particle. The unsigned sum wraps on overflow. Seed 7 with stream 3 equals seed
// 8 with stream 2.
float ParticleRandom01(uint32_t seed, uint32_t stream)
{
    XorshiftRandom state;
    RandomSeed(state, seed + stream);
    return RandomFloat01(state);
}
