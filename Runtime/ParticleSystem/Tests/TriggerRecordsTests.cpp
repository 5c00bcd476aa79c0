#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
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
        storage->usesSize = usesSize;
        storage->uses3DSize = uses3DSize;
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
        EXPECT_EQ(r.index[lane], k < 5 ? uint32_t(source) : 6u);
        EXPECT_FLOAT_EQ(r.currentX[lane], f);
        EXPECT_FLOAT_EQ(r.currentY[lane], 10.0f + f);
        EXPECT_FLOAT_EQ(r.currentZ[lane], 20.0f + f);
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
    records[1].result[0] = 0xFFFFFFFFu;
    records[1].result[1] = records[1].result[2] = records[1].result[3] = 1;
    std::vector<uint32_t> results(5, 99u);
    ParticleTriggerResults(records.data(), 2, 7, results.data());
    EXPECT_EQ(results, (std::vector<uint32_t>{4, 7, 8, 10, 13}));
}
