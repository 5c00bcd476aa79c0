/*
 * Tests how a range of particles is packed into records of four lanes, and how inside flags become
 * trigger actions. The first fixture fills a storage with values that follow from the particle
 * index, builds records from it and reads the lanes back, padding included. The second skips the
 * geometry: it hands ready-made flags to the action code, update by update, and looks at the
 * lists, ages and hook calls that result. Both halves share one encoding, where a result word is
 * twice the particle index, plus one when inside.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/modules/TriggerModule.h"
#include "Runtime/ParticleSystem/modules/TriggerRecords.h"

namespace
{
struct TriggerRecordsFixture : ::testing::Test
{
    ParticleStorage* storage = ParticleStorageCreate(kMemParticles);
    ~TriggerRecordsFixture() override { ParticleStorageRelease(storage); }

    // count particles: particle i at (i, 10 + i, 20 + i), velocity (1, 2, 3), animated (0, 0, 1),
    // sizes (1 + i, 2 + i, 3 + i) in the start sizes and twice that in the current ones.
    void Fill(size_t count, bool usesSize, bool uses3DSize)
    {
        // Only the size components that these flags call for are written below: x alone without
        // uses3DSize, and no current size without usesSize. A test must not read a component that
        // Fill left unset.
        storage->usesSize = usesSize;
        storage->uses3DSize = uses3DSize;
        // A failed ASSERT returns from Fill only; the calling test goes on.
        ASSERT_TRUE(ParticleStorageResize(*storage, count));
        for (size_t i = 0; i < count; ++i)
        {
            const float f = float(i);
            for (int c = 0; c < 3; ++c)
            {
                storage->position[c][i] = f + 10.0f * float(c);
                storage->velocity[c][i] = float(c + 1);
                storage->animatedVelocity[c][i] = c == 2 ? 1.0f : 0.0f;
                if (c == 0 || uses3DSize)
                {
                    storage->startSize[c][i] = 1.0f + f + float(c);
                    if (usesSize)
                        storage->size[c][i] = 2.0f * (1.0f + f + float(c));
                }
            }
        }
    }
    std::vector<ParticleTriggerRecord> Build(size_t first, float dt, float radiusScale,
                                             const Matrix4x4f* localToWorld = nullptr)
    {
        // The builder is given no capacity, so the vector must hold exactly the records counted
        // for [first, particle count).
        std::vector<ParticleTriggerRecord> records(
            ParticleTriggerRecordCount(first, storage->GetParticleCount()));
        BuildParticleTriggerRecords(*storage, first, dt, radiusScale, localToWorld, records.data());
        return records;
    }
};
} // namespace

TEST(TriggerRecords, CountCoversTheRangeFourToARecord)
{
    const struct
    {
        // A partly filled record counts as a whole one: {2, 11} has 9 particles, hence 4 + 4 + 1
        // in 3 records. A first beyond the count, as in {9, 8}, must give 0 and not wrap around in
        // unsigned arithmetic.
        size_t first, count, records;
    } cases[] = {{0, 0, 0}, {0, 1, 1}, {0, 4, 1}, {0, 5, 2}, {3, 8, 2}, {8, 8, 0}, {9, 8, 0}, {2, 11, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(ParticleTriggerRecordCount(c.first, c.count), c.records) << c.first << " " << c.count;
}

TEST_F(TriggerRecordsFixture, LanesHoldPositionsRadiiAndPadding)
{
    Fill(6, false, false);
    const std::vector<ParticleTriggerRecord> records = Build(1, 0.5f, 1.0f);
    ASSERT_EQ(records.size(), 2u);
    // Particles 1..5: lanes 0..3 of record 0, lane 0 of record 1, then three padding lanes.
    for (size_t k = 0; k < 8; ++k)
    {
        const ParticleTriggerRecord& r = records[k / 4];
        const size_t lane = k % 4;
        const size_t source = k < 5 ? k + 1 : 5; // padding repeats lane 0 of the last record
        const float f = float(source);
        SCOPED_TRACE(k);
        // Padding lanes carry the particle count, 6, as their index, one past the last particle,
        // although their geometry copies particle 5.
        EXPECT_EQ(r.index[lane], k < 5 ? uint32_t(source) : 6u);
        EXPECT_FLOAT_EQ(r.currentX[lane], f);
        EXPECT_FLOAT_EQ(r.currentY[lane], 10.0f + f);
        EXPECT_FLOAT_EQ(r.currentZ[lane], 20.0f + f);
        // The previous position lies dt times the sum of both velocities back: 0.5 × (1, 2, 3 + 1)
        // = (0.5, 1, 2). The z lane is the one that shows whether the animated velocity is
        // included.
        EXPECT_FLOAT_EQ(r.previousX[lane], f - 0.5f);
        EXPECT_FLOAT_EQ(r.previousY[lane], 10.0f + f - 1.0f);
        EXPECT_FLOAT_EQ(r.previousZ[lane], 20.0f + f - 2.0f);
        EXPECT_FLOAT_EQ(r.radius[lane], 0.5f * (1.0f + f));
        EXPECT_EQ(r.result[lane], 0u);
    }
}

TEST_F(TriggerRecordsFixture, RadiusTakesTheSizeInUse)
{
    const struct
    {
        bool usesSize, uses3DSize;
        // The radius is half the size in use times the scale. In the 3D case with current sizes
        // that is 0.5 × 8 × 0.5 = 2; in the last case 0.5 × 2 × 0.0001 = 0.0001, so a tiny scale
        // is not raised to some minimum.
        float radiusScale, expected; // for particle 1: start sizes (2, 3, 4), current (4, 6, 8)
    } cases[] = {
        {false, false, 1.0f, 1.0f}, // size 2, scale 1: radius 1
        {false, true, 1.0f, 2.0f},  // the largest start size
        {true, false, 1.0f, 2.0f},  // the current x size
        {true, true, 0.5f, 2.0f},   // the largest current size, scaled
        {false, false, 0.0001f, 0.0001f},
    };
    for (const auto& c : cases)
    {
        Fill(2, c.usesSize, c.uses3DSize);
        const std::vector<ParticleTriggerRecord> records = Build(0, 0.0f, c.radiusScale);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_FLOAT_EQ(records[0].radius[1], c.expected) << c.usesSize << c.uses3DSize;
    }
}

TEST_F(TriggerRecordsFixture, WorldTransformMovesBothPositionsNotTheRadius)
{
    Fill(1, false, false);
    Matrix4x4f m;
    // Particle 0 is at (0, 10, 20) and moves (1, 2, 4) in one second. Its previous position is
    // stepped back to (-1, 8, 16) and doubled to (-2, 16, 32), while the radius stays at half of
    // size 1.
    Matrix4x4fSetScale(m, Vector3f(2.0f, 2.0f, 2.0f));
    const std::vector<ParticleTriggerRecord> records = Build(0, 1.0f, 1.0f, &m);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FLOAT_EQ(records[0].currentY[0], 20.0f);
    EXPECT_FLOAT_EQ(records[0].previousX[0], -2.0f);
    EXPECT_FLOAT_EQ(records[0].previousZ[0], 2.0f * (20.0f - 4.0f));
    EXPECT_FLOAT_EQ(records[0].radius[0], 0.5f);
}

TEST_F(TriggerRecordsFixture, ResultsDropPaddingAndMarkInside)
{
    Fill(7, false, false);
    std::vector<ParticleTriggerRecord> records = Build(2, 0.0f, 1.0f);
    ASSERT_EQ(records.size(), 2u);
    // Mark particles 3 and 6, and every padding lane (which must not reach the results).
    records[0].result[1] = 1;
    // Any nonzero result means inside, so a full mask must still add just 1 to the word: particle
    // 6 gives 2 × 6 + 1 = 13, not a sum with the mask.
    records[1].result[0] = 0xFFFFFFFFu;
    records[1].result[1] = records[1].result[2] = records[1].result[3] = 1;
    std::vector<uint32_t> results(5, 99u);
    // The range 2 to 7 gives five words. Writing the padding lanes as well would run past the end
    // of the vector.
    ParticleTriggerResults(records.data(), 2, 7, results.data());
    EXPECT_EQ(results, (std::vector<uint32_t>{4, 7, 8, 10, 13}));
}

namespace
{
struct TriggerActionsFixture : ::testing::Test
{
    ParticleStorage* storage = ParticleStorageCreate(kMemParticles);
    TriggerModule module;
    std::vector<size_t> fired;
    ~TriggerActionsFixture() override { ParticleStorageRelease(storage); }

    // The hook is a plain function pointer, so the fixture travels as the user pointer and is cast
    // back here. Calls are kept in order, which the tests compare too.
    static void Fire(void* user, size_t index)
    {
        static_cast<TriggerActionsFixture*>(user)->fired.push_back(index);
    }
    TriggerFireHook Hook() { return TriggerFireHook{&Fire, this}; }

    // Resets the ages as well as the count, so particles killed in an earlier case are alive again
    // in the next.
    void Make(size_t count)
    {
        ASSERT_TRUE(ParticleStorageResize(*storage, count));
        for (size_t i = 0; i < count; ++i)
            storage->agePercent[i] = 10.0f;
    }
    // One update over all particles with the given inside flags.
    void Step(const std::vector<bool>& inside)
    {
        // The inside state has to match the current actions before they are applied, since
        // entering and leaving are judged against the flags of the last update.
        TriggerUpdateInsideState(module, *storage);
        std::vector<uint32_t> results;
        for (size_t i = 0; i < inside.size(); ++i)
            results.push_back(uint32_t(i * 2 + (inside[i] ? 1 : 0)));
        ApplyTriggerActions(module, *storage, results.data(), results.size(), Hook());
    }
    // List 0 belongs to inside, 1 to outside, 2 to enter and 3 to exit.
    std::vector<uint32_t> List(int k) const
    {
        return std::vector<uint32_t>(storage->triggerLists[k].begin(), storage->triggerLists[k].end());
    }
    // A kill shows as an age of 100 percent or more; the particle count does not change.
    std::vector<size_t> Killed() const
    {
        std::vector<size_t> killed;
        for (size_t i = 0; i < storage->GetParticleCount(); ++i)
            if (storage->agePercent[i] >= 100.0f)
                killed.push_back(i);
        return killed;
    }
    // An action of 0 does nothing, 1 kills the particle and 2 records it in its list. Both 1 and 2
    // call the hook.
    void SetActions(int32_t inside, int32_t outside, int32_t enter, int32_t exit)
    {
        module.inside = inside;
        module.outside = outside;
        module.enter = enter;
        module.exit = exit;
    }
};
} // namespace

TEST_F(TriggerActionsFixture, OneUpdateAppliesEachAction)
{
    // Particles 0 and 2 inside, 1 and 3 outside, no state yet.
    const struct
    {
        // When inside and outside both act, all inside particles are handled before the outside
        // ones, so the last case fires 0, 2, 1, 3 and not in index order.
        int32_t inside, outside, enter, exit;
        std::vector<uint32_t> lists[4];
        std::vector<size_t> killed, fired;
    } cases[] = {
        {1, 0, 0, 0, {{}, {}, {}, {}}, {0, 2}, {0, 2}},
        {2, 0, 0, 0, {{0, 2}, {}, {}, {}}, {}, {0, 2}},
        {0, 2, 0, 0, {{}, {1, 3}, {}, {}}, {}, {1, 3}},
        {0, 1, 0, 0, {{}, {}, {}, {}}, {1, 3}, {1, 3}},
        {0, 0, 2, 0, {{}, {}, {0, 2}, {}}, {}, {0, 2}},
        {0, 0, 1, 0, {{}, {}, {}, {}}, {0, 2}, {0, 2}},
        {0, 0, 0, 2, {{}, {}, {}, {}}, {}, {}}, // nothing was inside before
        {2, 2, 0, 0, {{0, 2}, {1, 3}, {}, {}}, {}, {0, 2, 1, 3}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.inside << c.outside << c.enter << c.exit);
        for (auto& list : storage->triggerLists)
            list.clear();
        fired.clear();
        Make(4);
        SetActions(c.inside, c.outside, c.enter, c.exit);
        Step({true, false, true, false});
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(List(k), c.lists[k]) << k;
        EXPECT_EQ(Killed(), c.killed);
        EXPECT_EQ(fired, c.fired);
    }
}

TEST_F(TriggerActionsFixture, EnterIsRecordedOnceWhileStayingInside)
{
    Make(2);
    SetActions(0, 0, 2, 0);
    // The list is not emptied between updates, so an entry repeated on the second or third one
    // would show as an extra 0.
    for (int update = 0; update < 3; ++update)
        Step({true, false});
    EXPECT_TRUE(storage->usesTriggerBits);
    EXPECT_EQ(List(2), (std::vector<uint32_t>{0}));
    EXPECT_EQ(fired, (std::vector<size_t>{0}));
}

TEST_F(TriggerActionsFixture, ExitKillsOrRecordsOnLeaving)
{
    const struct
    {
        int32_t exit;
        std::vector<uint32_t> exitList;
        std::vector<size_t> killed;
    } cases[] = {{1, {}, {0}}, {2, {0}, {}}};
    for (const auto& c : cases)
    {
        storage->triggerLists[3].clear();
        fired.clear();
        Make(2);
        SetActions(0, 0, 0, c.exit);
        Step({true, false});
        EXPECT_TRUE(Killed().empty());
        Step({false, false});
        // The second update outside must add nothing: the particle left in the one before, and its
        // flag is already cleared.
        Step({false, false});
        EXPECT_EQ(List(3), c.exitList) << c.exit;
        EXPECT_EQ(Killed(), c.killed) << c.exit;
        EXPECT_EQ(fired, (std::vector<size_t>{0})) << c.exit;
    }
}

TEST_F(TriggerActionsFixture, WithoutCollidersThoseInsideHaveLeft)
{
    const struct
    {
        int32_t outside, exit;
        std::vector<uint32_t> exitList;
        std::vector<size_t> killed;
    } cases[] = {{1, 1, {}, {1}}, {1, 2, {1}, {}}, {1, 0, {}, {}}};
    for (const auto& c : cases)
    {
        storage->triggerLists[3].clear();
        Make(3);
        // Particle 1 was inside in the last update.
        SetActions(0, 0, 0, 1);
        // An exit action is set for this step so that the inside state exists and remembers
        // particle 1. Nothing is outside after having been inside, so no action fires yet.
        Step({false, true, false});
        SetActions(0, c.outside, 0, c.exit);
        TriggerUpdateInsideState(module, *storage);
        // Only the exit action applies here. The outside action is 1 in each case, yet particles 0
        // and 2 survive. No hook is passed, so fired stays empty.
        TriggerWithoutColliders(module, *storage);
        EXPECT_EQ(List(3), c.exitList) << c.exit;
        EXPECT_EQ(Killed(), c.killed) << c.exit;
        // With no exit action the state is gone and there are no flags to read, hence the check in
        // the loop condition.
        for (size_t i = 0; storage->usesTriggerBits && i < 3; ++i)
            EXPECT_FALSE(storage->triggerBits.Get(i));
    }
    EXPECT_TRUE(fired.empty());
}

TEST_F(TriggerActionsFixture, InsideStateExistsOnlyWhileNeeded)
{
    const struct
    {
        int32_t enter, exit;
        // Killing on entry alone needs no memory, as no particle lives on inside to be told from a
        // newcomer. Recording on entry, or any exit action, does.
        bool needed;
    } cases[] = {{0, 0, false}, {1, 0, false}, {2, 0, true}, {0, 1, true}, {0, 2, true}, {1, 1, true}};
    Make(40);
    for (const auto& c : cases)
    {
        SetActions(0, 0, c.enter, c.exit);
        TriggerUpdateInsideState(module, *storage);
        EXPECT_EQ(storage->usesTriggerBits, c.needed) << c.enter << c.exit;
        // 40 particles need two words at 32 flags a word.
        EXPECT_EQ(storage->triggerBits.words.size(), c.needed ? 2u : 0u);
    }
}
