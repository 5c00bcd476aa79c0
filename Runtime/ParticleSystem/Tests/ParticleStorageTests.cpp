/*
 * These tests pin down how ParticleStorage grows, shrinks, moves and exports its per-particle
 * arrays. Most of them fill a storage through the fixture's Emit, which reserves room, writes the
 * new entries and commits them, then change single entries by hand and check what a kill, resize,
 * enable or record copy leaves behind. The x position serves as a name tag, so the order of tags
 * after an operation shows which particle went where. Optional arrays exist only after their
 * enabler has run, so a test enables them before it touches them. Two tests do without the
 * fixture: one for the random function and one for the reference count.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"

namespace
{
// Gtest constructs a fresh fixture for each test, so each one starts with its own storage and the
// destructor gives back the reference that ParticleStorageCreate handed out.
struct StorageFixture : ::testing::Test
{
    ParticleStorage* storage = ParticleStorageCreate(kMemParticles);
    ~StorageFixture() override { ParticleStorageRelease(storage); }

    // Emits count particles whose position x is tag, tag + 1, ... and returns the write start.
    size_t Emit(int32_t count, float tag, int32_t maxParticles = 1000)
    {
        // The count is read before the reservation because the commit needs the old end of the
        // live range: that is where the gap below an aligned start begins.
        const size_t old = storage->GetParticleCount();
        // Passed by reference: the reservation lowers it to what fits under maxParticles, so the
        // loop and the commit must use granted and not count.
        int32_t granted = count;
        const size_t start = ReserveNewParticles(*storage, maxParticles, granted);
        for (int32_t i = 0; i < granted; ++i)
        {
            storage->position[0][start + i] = tag + float(i);
            // Age 0 with an inverse lifetime of 1 makes a particle that has just begun a life of
            // one second. Fields not written here have no defined test value, so a test that reads
            // one sets it first.
            storage->agePercent[start + i] = 0.0f;
            storage->invStartLifetime[start + i] = 1.0f;
        }
        CommitNewParticles(*storage, start, old, size_t(granted));
        return start;
    }
    std::vector<float> Tags() const
    {
        // The size of an array is the particle count and not the capacity, so the copy holds live
        // particles only.
        return std::vector<float>(storage->position[0].begin(), storage->position[0].end());
    }
};
} // namespace

// Five particles end inside the second group of four, so the next write starts at 8 and leaves 5,
// 6 and 7 empty. The commit has to close that gap, which reverses the three new particles here.
// Code that remembers an index from the reserved range can't use it after the commit.
TEST_F(StorageFixture, NewParticlesAreWrittenAlignedThenMovedDown)
{
    Emit(5, 0.0f);
    ASSERT_EQ(storage->GetParticleCount(), 5u);
    const size_t start = Emit(3, 100.0f);
    EXPECT_EQ(start, 8u);
    ASSERT_EQ(storage->GetParticleCount(), 8u);
    // The last new particle is moved first: 10 → 5, 9 → 6, 8 → 7.
    EXPECT_EQ(Tags(), (std::vector<float>{0, 1, 2, 3, 4, 102, 101, 100}));
    // One particle into 8 lands at 8 directly.
    EXPECT_EQ(Emit(1, 200.0f), 8u);
    EXPECT_EQ(storage->position[0][8], 200.0f);
}

TEST_F(StorageFixture, GrantsOnlyUpToTheMaximum)
{
    const struct
    {
        // granted is max - alive, held between 0 and requested: 8 of 10 leaves 2 of the 5 asked
        // for, while 12 of 10 would give -2 and must give 0. A negative request also becomes 0.
        int32_t alive, max, requested, granted;
    } cases[] = {{8, 10, 5, 2}, {10, 10, 5, 0}, {12, 10, 1, 0}, {0, 0, 4, 0}, {3, 100, -2, 0}, {0, 7, 7, 7}};
    for (const auto& c : cases)
    {
        // Emptied first so that alive is the exact count of this case and not a sum over the
        // earlier ones. Emit then uses its own limit of 1000, which lets the case with 12 alive
        // exceed its max of 10.
        ParticleStorageResize(*storage, 0);
        Emit(c.alive, 0.0f);
        int32_t requested = c.requested;
        const size_t before = storage->GetParticleCount();
        const size_t start = ReserveNewParticles(*storage, c.max, requested);
        EXPECT_EQ(requested, c.granted) << c.alive << " of " << c.max;
        // The commit also runs with zero granted and must then change nothing: 12 particles over a
        // maximum of 10 stay 12 and are not trimmed.
        CommitNewParticles(*storage, start, before, size_t(requested));
        EXPECT_EQ(storage->GetParticleCount(), before + size_t(c.granted));
    }
}

TEST_F(StorageFixture, CapacityAndAlwaysPresentMemory)
{
    // Taken after the fixture has created the storage, so the difference below counts only the
    // array blocks that the first emission allocates.
    const int64_t before = GetMemoryManager().GetLiveAllocationCount(kMemParticles);
    // 33 is one past a multiple of four. Its last group covers indices 32 to 35, so code working
    // on whole groups needs 36 entries of memory although only 33 are live.
    Emit(33, 0.0f);
    EXPECT_EQ(storage->GetCapacity() % kParticleCapacityGranularity, 0u);
    EXPECT_GE(storage->GetCapacity(), 36u) << "room for a group of four past the count";
    size_t bytesPerParticle = 0, arrays = 0;
    storage->ForEachArray(
        [&](auto& array)
        {
            EXPECT_EQ(array.capacity(), storage->GetCapacity());
            EXPECT_EQ(array.size(), storage->GetParticleCount());
            // 16 bytes are one group of four floats, so index 0 and each fourth index after it
            // start on an aligned address.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(array.data()) % 16, 0u);
            bytesPerParticle += sizeof(array[0]);
            ++arrays;
        });
    // The sum over one entry of each array that ForEachArray visits. An array added to the
    // always-present set, or a changed element type, alters it and needs a new number here.
    EXPECT_EQ(bytesPerParticle, 60u);
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemParticles), before + int64_t(arrays));
}

// Removal doesn't keep the order: the last particle, 5, fills the hole at 2 and the count drops to
// 5. Nothing between them shifts, so only the index of the moved particle changes.
TEST_F(StorageFixture, KillingMovesTheLastParticleIn)
{
    Emit(6, 0.0f);
    storage->agePercent[2] = 150.0f;
    RemoveDeadParticles(nullptr, *storage, 0, nullptr, false);
    EXPECT_EQ(Tags(), (std::vector<float>{0, 1, 5, 3, 4}));
}

// Killing the last index must only lower the count. The test gives that particle trail points and
// a light bit, so a needless move or reset of its entries would show.
TEST_F(StorageFixture, KillingTheLastParticleMovesNothing)
{
    EnableTrails(*storage);
    EnableLightBits(*storage);
    Emit(5, 10.0f);
    storage->trails.pointCount[4] = 3;
    // Trail points lie in one flat array with slots entries per particle, so point 1 of particle 4
    // is at 4 * slots + 1.
    storage->trails.points[4 * size_t(storage->trails.slots) + 1].time = 2.5f;
    storage->lightBits.Set(4, true);
    // KillParticle lowers the count it is given and leaves the array sizes alone. That is why
    // index 4 can still be read below, and why the resize at the end is needed to make the new
    // count real.
    size_t count = 5;
    KillParticle(nullptr, *storage, 4, count);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(storage->position[0][4], 14.0f);
    EXPECT_EQ(storage->trails.pointCount[4], 3);
    EXPECT_EQ(storage->trails.points[4 * size_t(storage->trails.slots) + 1].time, 2.5f);
    EXPECT_TRUE(storage->lightBits.Get(4));
    KillParticle(nullptr, *storage, 7, count);
    EXPECT_EQ(count, 4u) << "an index past the count kills nothing";
    ParticleStorageResize(*storage, count);
    EXPECT_EQ(Tags(), (std::vector<float>{10, 11, 12, 13}));
}

// The walk can't move on after one pass over a group, because a particle moved in from the end may
// be dead itself.
TEST_F(StorageFixture, RemovalRetestsAGroupForParticlesMovedIn)
{
    Emit(10, 0.0f);
    for (size_t i : {1u, 2u, 8u, 9u})
        storage->agePercent[i] = 100.5f;
    int32_t remaining = 10;
    // Within the first group the higher index is filled first. The second pass moves 7 → 2 and 6 →
    // 1, the count goes from 10 to 6, and remaining drops by one for each kill.
    RemoveDeadParticles(nullptr, *storage, 0, &remaining, false);
    EXPECT_EQ(remaining, 6);
    ASSERT_EQ(storage->GetParticleCount(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_LE(storage->agePercent[i], 100.0f) << i;
    // 9 → 2 and 8 → 1 are dead too and are replaced in the group's second pass.
    EXPECT_EQ(Tags(), (std::vector<float>{0, 6, 7, 3, 4, 5}));
    // Exactly 100 is alive; NaN is not "above 100" either.
    storage->agePercent[0] = 100.0f;
    storage->agePercent[1] = std::numeric_limits<float>::quiet_NaN();
    RemoveDeadParticles(nullptr, *storage, 0, nullptr, false);
    EXPECT_EQ(storage->GetParticleCount(), 6u);
}

// With keepForTrails a dead particle may stay in its group, so a walk that repeated a group for as
// long as it held a dead particle would never end. This test would hang in that case instead of
// failing.
TEST_F(StorageFixture, ParticlesKeptForTheirTrailsEndTheWalk)
{
    EnableTrails(*storage);
    Emit(6, 0.0f);
    // A dead particle with trail points stays; a dead one without points goes; the walk ends.
    for (size_t i : {0u, 1u, 5u})
        storage->agePercent[i] = 101.0f;
    storage->trails.pointCount[0] = 2;
    storage->trails.pointCount[5] = 3;
    int32_t remaining = 6;
    // Index 1 has no points and is killed, which moves 5 → 1. That one is dead too but brings 3
    // points with it, so it stays, as does 0 with its 2 points. One kill leaves 5.
    RemoveDeadParticles(nullptr, *storage, 0, &remaining, true);
    EXPECT_EQ(remaining, 5);
    EXPECT_EQ(Tags(), (std::vector<float>{0, 5, 2, 3, 4}));
    EXPECT_EQ(storage->trails.pointCount[1], 3) << "the trail moved with its particle";
    // Every particle of a group dead and kept.
    for (size_t i = 0; i < 5; ++i)
    {
        storage->agePercent[i] = 120.0f;
        storage->trails.pointCount[i] = 1;
    }
    RemoveDeadParticles(nullptr, *storage, 0, nullptr, true);
    EXPECT_EQ(storage->GetParticleCount(), 5u);
    // Without keepForTrails they all go.
    RemoveDeadParticles(nullptr, *storage, 0, nullptr, false);
    EXPECT_EQ(storage->GetParticleCount(), 0u);
}

// A record has a field for each value, whether or not the storage has the array. This test fixes
// what a reader gets for a missing one: a constant, a copy of another axis, or the value already
// in the record.
TEST_F(StorageFixture, RecordsReadTheDefaultsOfMissingArrays)
{
    Emit(2, 0.0f);
    storage->rotation[2][1] = 0.5f;
    storage->startSize[0][1] = 3.0f;
    // The start lifetime is read as 1 / 0.5 = 2, and at 25 percent of age 2 * 0.75 = 1.5 seconds
    // remain.
    storage->invStartLifetime[1] = 0.5f;
    storage->agePercent[1] = 25.0f;
    ParticleRecord records[2];
    // A marker value, put in before the read so that an untouched field can be told from one set
    // to zero.
    records[1].rotationalSpeed = Vector3f(7.0f, 8.0f, 9.0f);
    ReadParticleRecords(*storage, records, 2, 0);
    const ParticleRecord& r = records[1];
    EXPECT_EQ(r.axisOfRotation.z, 1.0f);
    EXPECT_EQ(r.axisOfRotation.y, 0.0f);
    EXPECT_EQ(r.rotation.x, 0.0f);
    EXPECT_EQ(r.rotation.z, 0.5f);
    EXPECT_EQ(r.startSize.x, 3.0f);
    EXPECT_EQ(r.startSize.y, 3.0f);
    EXPECT_EQ(r.startSize.z, 3.0f);
    EXPECT_EQ(r.rotationalSpeed.x, 7.0f) << "no rotational speed array: the record keeps its value";
    EXPECT_EQ(r.startLifetime, 2.0f);
    EXPECT_EQ(r.remainingLifetime, 1.5f);
    EXPECT_EQ(r.initialVelocity.x, 0.0f);
    EXPECT_EQ(r.emitAccumulator[1], 0.0f);

    // Enabling with two particles alive must also fill their entries. The axis therefore changes
    // from the (0, 0, 1) read without an array to (0, 1, 0).
    EnableAxisOfRotation(*storage);
    EnableRotationalSpeed(*storage);
    ReadParticleRecords(*storage, records, 2, 0);
    EXPECT_EQ(records[1].axisOfRotation.y, 1.0f) << "a new axis array holds (0, 1, 0)";
    EXPECT_EQ(records[1].axisOfRotation.z, 0.0f);
    EXPECT_EQ(records[1].rotationalSpeed.x, 0.0f);
}

TEST_F(StorageFixture, WritingRecordsSetsAges)
{
    Emit(4, 0.0f);
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        // The age is 100 * (1 - remaining / start), so 2 of 4 seconds gives 50. Start lifetimes of
        // zero and infinity need their own branch: with an inverse of 0 the formula would give
        // 100, and with an infinite inverse minus infinity, where 0 is expected for both.
        float remaining, start, age, inv;
    } cases[] = {{2.0f, 4.0f, 50.0f, 0.25f},
                 {1.0f, 0.0f, 0.0f, inf},
                 {5.0f, inf, 0.0f, 0.0f},
                 {4.0f, 4.0f, 0.0f, 0.25f}};
    // The bits are set beforehand so that the check below proves that writing a record clears the
    // particle's trigger bit.
    SetTriggerBits(*storage, true);
    for (size_t i = 0; i < 4; ++i)
        storage->triggerBits.Set(i, true);
    ParticleRecord records[4];
    for (size_t i = 0; i < 4; ++i)
    {
        records[i].remainingLifetime = cases[i].remaining;
        records[i].startLifetime = cases[i].start;
        records[i].rotation = Vector3f(1.0f, 2.0f, 3.0f);
        records[i].startSize = Vector3f(4.0f, 5.0f, 6.0f);
    }
    WriteParticleRecords(*storage, records, 4, 0);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(storage->agePercent[i], cases[i].age) << i;
        EXPECT_EQ(storage->invStartLifetime[i], cases[i].inv) << i;
        EXPECT_FALSE(storage->triggerBits.Get(i));
        EXPECT_EQ(storage->rotation[2][i], 3.0f);
        EXPECT_EQ(storage->startSize[0][i], 4.0f);
    }
    // 3D arrays are written only where they exist; read back, a round trip of a 3D system is whole.
    Enable3DRotation(*storage);
    Enable3DSize(*storage);
    EXPECT_EQ(storage->startSize[2][0], 4.0f) << "new size axes are copies of x";
    WriteParticleRecords(*storage, records, 1, 0);
    ParticleRecord back;
    ReadParticleRecords(*storage, &back, 1, 0);
    EXPECT_EQ(back.rotation.x, 1.0f);
    EXPECT_EQ(back.startSize.y, 5.0f);
    EXPECT_EQ(back.remainingLifetime, 2.0f);
}

// Shrinking to 4 and growing to 9 reuses index 4, which held values before. Growth must write the
// defaults over them, or a new particle would inherit the trail, custom data and light of a dead
// one.
TEST_F(StorageFixture, GrowingSetsTrailCustomDataAndBitDefaults)
{
    EnableTrails(*storage);
    EnableCustomData(*storage, 1);
    EnableLightBits(*storage);
    Emit(5, 0.0f);
    storage->trails.pointCount[4] = 3;
    storage->customData[1][2][4] = 9.0f;
    storage->lightBits.Set(4, true);
    ParticleStorageResize(*storage, 4);
    ParticleStorageResize(*storage, 9);
    for (size_t i = 4; i < 9; ++i)
    {
        // An empty ring has newest on its last slot and oldest on 0, so one step on from newest
        // wraps to slot 0.
        EXPECT_EQ(storage->trails.newest[i], kParticleTrailDefaultSlots - 1);
        EXPECT_EQ(storage->trails.oldest[i], 0);
        EXPECT_EQ(storage->trails.pointCount[i], 0);
        EXPECT_EQ(storage->customData[1][2][i], 0.0f);
        EXPECT_FALSE(storage->lightBits.Get(i));
    }
    EXPECT_EQ(storage->trails.points.size(), 9u * kParticleTrailDefaultSlots);
}

TEST_F(StorageFixture, EnablersKeepWhatExists)
{
    Emit(3, 0.0f);
    SetEmitAccumulatorCount(*storage, 1);
    storage->emitAccumulator[0][2] = 0.75f;
    // The count is capped at 2. Going from one accumulator to two keeps the first one's values and
    // starts the second at 0.
    SetEmitAccumulatorCount(*storage, 5);
    EXPECT_EQ(storage->emitAccumulatorCount, 2);
    EXPECT_EQ(storage->emitAccumulator[0][2], 0.75f);
    EXPECT_EQ(storage->emitAccumulator[1][2], 0.0f);
    EnableSpeedMultiplier(*storage);
    storage->speedMultiplier[0] = 3.0f;
    // A second call must not refill the array: the 3 stays, and the neighbour still has the 1 from
    // the first call.
    EnableSpeedMultiplier(*storage);
    EXPECT_EQ(storage->speedMultiplier[0], 3.0f);
    EXPECT_EQ(storage->speedMultiplier[1], 1.0f);
    SetCollectCollisionEvents(*storage, true);
    storage->collisionEvents.push_back(ParticleCollisionEvent());
    SetCollectCollisionEvents(*storage, false);
    EXPECT_TRUE(storage->collisionEvents.empty());
    // Gives the clear below something to drop, since it has to empty the trigger lists as well as
    // the particles.
    storage->triggerLists[2].push_back(1);
    SetTriggerBits(*storage, true);
    storage->triggerBits.Set(1, true);
    ParticleStorageClear(*storage);
    EXPECT_EQ(storage->GetParticleCount(), 0u);
    EXPECT_TRUE(storage->triggerLists[2].empty());
    EXPECT_GE(storage->GetCapacity(), 32u) << "clearing keeps the capacity";
}

TEST(ParticleRandom, FirstFloatOfTheSeededGenerator)
{
    // The generator written out from its definition.
    auto reference = [](uint32_t seed)
    {
        // Only x, z and w are needed for the first output; y serves just to derive z. The + 1
        // keeps the state from being all zero even for seed 0, where y is 1.
        uint32_t x = seed, y = 1812433253u * x + 1u, z = 1812433253u * y + 1u, w = 1812433253u * z + 1u;
        const uint32_t t = x ^ (x << 11);
        (void)y;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        // The low 23 bits are divided by their largest value, 2^23 - 1, so the range includes 1 as
        // well as 0. Code that scales the result to an array index has to allow for that.
        return float(w & 0x7FFFFFu) * (1.0f / 8388607.0f);
    };
    for (uint32_t seed : {0u, 1u, 12345u, 0xFFFFFFFFu, 0x80000000u})
        for (uint32_t stream : {0u, 0x40EB95E4u, 0x591BC05Cu})
        {
            const float v = ParticleRandom01(seed, stream);
            // seed + stream wraps in 32 bits, as with 0xFFFFFFFF + 0x40EB95E4 = 0x40EB95E3. The
            // comparison is exact, so a change in the order of the arithmetic can fail it.
            EXPECT_EQ(v, reference(seed + stream));
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, 1.0f);
        }
    EXPECT_NE(ParticleRandom01(7, 0x40EB95E4u), ParticleRandom01(7, 0x591BC05Cu));
}

// Creation counts as the first reference, so one added reference needs two releases. The first
// must leave the memory allocated and the second must return the count to its start.
TEST(ParticleStorageShared, LastReleaseFrees)
{
    const int64_t before = GetMemoryManager().GetLiveAllocationCount(kMemParticles);
    ParticleStorage* storage = ParticleStorageCreate(kMemParticles);
    ParticleStorageAddRef(*storage);
    ParticleStorageRelease(storage);
    EXPECT_GT(GetMemoryManager().GetLiveAllocationCount(kMemParticles), before);
    ParticleStorageRelease(storage);
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemParticles), before);
}

TEST_F(StorageFixture, MovingCarriesEveryArrayInUse)
{
    const struct
    {
        const char* name;
        // Lambdas without captures convert to this plain function pointer. They also hide the
        // extra argument that some enablers take.
        void (*enable)(ParticleStorage&);
    } cases[] = {
        {"always-present arrays only", [](ParticleStorage&) {}},
        {"axis of rotation", [](ParticleStorage& s) { EnableAxisOfRotation(s); }},
        {"rotational speed", [](ParticleStorage& s) { EnableRotationalSpeed(s); }},
        {"3D rotation", [](ParticleStorage& s) { Enable3DRotation(s); }},
        {"3D size", [](ParticleStorage& s) { Enable3DSize(s); }},
        {"size", [](ParticleStorage& s) { EnableSize(s); }},
        {"initial velocity", [](ParticleStorage& s) { EnableInitialVelocity(s); }},
        {"noise sum", [](ParticleStorage& s) { EnableNoiseSum(s); }},
        {"noise impulse", [](ParticleStorage& s) { EnableNoiseImpulse(s); }},
        {"speed multiplier", [](ParticleStorage& s) { EnableSpeedMultiplier(s); }},
        {"light bits", [](ParticleStorage& s) { EnableLightBits(s); }},
        {"trigger bits", [](ParticleStorage& s) { SetTriggerBits(s, true); }},
        {"trails", [](ParticleStorage& s) { EnableTrails(s); }},
        {"custom data 0", [](ParticleStorage& s) { EnableCustomData(s, 0); }},
        {"custom data 1", [](ParticleStorage& s) { EnableCustomData(s, 1); }},
        {"ribbon group", [](ParticleStorage& s) { EnableRibbonGroup(s); }},
        {"one emit accumulator", [](ParticleStorage& s) { SetEmitAccumulatorCount(s, 1); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleStorage* s = ParticleStorageCreate(kMemParticles);
        c.enable(*s);
        // HasOptionalData must agree with the flags themselves after each enabler, and must be
        // false when nothing optional was enabled.
        EXPECT_EQ(s->HasOptionalData(), s->AnyOptionalFlag());
        EXPECT_EQ(s->HasOptionalData(), std::strcmp(c.name, "always-present arrays only") != 0);
        int32_t granted = 6;
        const size_t start = ReserveNewParticles(*s, 100, granted);
        CommitNewParticles(*s, start, 0, size_t(granted));
        ASSERT_EQ(s->GetParticleCount(), 6u);
        // Every byte of every entry differs between arrays and between particles.
        int fill = 1;
        s->ForEachArray(
            [&](auto& array)
            {
                // With fill 1, particle 1 gets bytes of 18 and particle 5 bytes of 86. The values
                // make no sense as floats, which is harmless because they are compared as bytes.
                for (size_t i = 0; i < array.size(); ++i)
                    std::memset(static_cast<void*>(&array[i]), (fill + int(i) * 17) & 0xFF, sizeof(array[i]));
                ++fill;
            });
        if (s->usesLightBits)
            s->lightBits.Set(5, true);
        if (s->usesTriggerBits)
            s->triggerBits.Set(5, true);
        if (s->usesTrails)
        {
            const size_t slots = size_t(s->trails.slots);
            s->trails.points[5 * slots + 1].time = 9.5f;
            s->trails.newest[5] = 1;
            s->trails.oldest[5] = 2;
            s->trails.pointCount[5] = 3;
        }

        // The destination comes first: entry 2 becomes a copy of entry 5. The source stays as it
        // was, so the two can be compared afterwards.
        MoveParticle(*s, 2, 5);
        size_t arrays = 0;
        s->ForEachArray(
            [&](auto& array)
            {
                EXPECT_EQ(std::memcmp(&array[2], &array[5], sizeof(array[2])), 0) << "array " << arrays;
                // Shows that the fill really told particles apart and that entry 1 was not
                // overwritten; otherwise the equality above could hold by accident.
                EXPECT_NE(std::memcmp(&array[1], &array[5], sizeof(array[1])), 0) << "array " << arrays;
                ++arrays;
            });
        // Guards against a ForEachArray that visits too little, which would let the comparisons
        // pass without testing anything.
        EXPECT_GE(arrays, 15u);
        if (s->usesLightBits)
        {
            EXPECT_TRUE(s->lightBits.Get(2));
        }
        if (s->usesTriggerBits)
        {
            EXPECT_TRUE(s->triggerBits.Get(2));
        }
        if (s->usesTrails)
        {
            const size_t slots = size_t(s->trails.slots);
            EXPECT_EQ(s->trails.points[2 * slots + 1].time, 9.5f);
            EXPECT_EQ(s->trails.newest[2], 1);
            EXPECT_EQ(s->trails.oldest[2], 2);
            EXPECT_EQ(s->trails.pointCount[2], 3);
        }
        ParticleStorageRelease(s);
    }
}

// Switching one option off may not simply clear the summary: it has to stay true while another
// optional array remains, and turn false with the last one.
TEST_F(StorageFixture, SwitchingOptionalDataOffLeavesTheFastMove)
{
    SetTriggerBits(*storage, true);
    SetEmitAccumulatorCount(*storage, 2);
    EXPECT_TRUE(storage->HasOptionalData());
    SetTriggerBits(*storage, false);
    EXPECT_TRUE(storage->HasOptionalData()) << "the accumulators are still there";
    SetEmitAccumulatorCount(*storage, 0);
    EXPECT_FALSE(storage->HasOptionalData());
    EXPECT_FALSE(storage->AnyOptionalFlag());
}
