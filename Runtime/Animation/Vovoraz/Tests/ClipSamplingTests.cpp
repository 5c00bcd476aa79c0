#include "Runtime/Animation/Vovoraz/ClipSampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Animation/Vovoraz/Tests/VovorazPoseTestSupport.h"

using namespace vovoraz;
using namespace vovoraz_test;

namespace
{
// Two streamed curves: curve 0 is 2t on [0, 1) and then 5 - 3(t - 1); curve 1 is t² from 0.5 on.
void TwoStreamedCurves(TestClipStores& stores)
{
    stores.SetStreamedCurves(2);
    stores.AddFrame(0.0f, {{0, 0, 0, 2, 0}});
    stores.AddFrame(0.5f, {{1, 0, 1, 1, 0.25f}}); // (Δ + 0.5)² = Δ² + Δ + 0.25
    stores.AddFrame(1.0f, {{0, 0, 0, -3, 5}});
    stores.AddFinalFrame();
}

// Owns a memory and an output for one clip.
struct Sampler
{
    RecordingAllocator allocator;
    ClipMemory* memory;
    ClipOutput* output;
    explicit Sampler(const Clip& clip)
        : memory(ClipSampleCacheCreate(clip, allocator)), output(ClipOutputCreate(clip, allocator))
    {
    }
    ~Sampler()
    {
        ClipOutputDestroy(output, allocator);
        ClipSampleCacheDestroy(memory, allocator);
    }
};
} // namespace

TEST(VovorazClipSampling, StreamedCurvesFollowTheirSegments)
{
    TestClipStores stores;
    TwoStreamedCurves(stores);
    const Clip& clip = stores.Finish();
    Sampler s(clip);
    ASSERT_NE(s.memory, nullptr);
    ASSERT_NE(s.output, nullptr);
    ASSERT_EQ(s.output->m_Count, 2u);
    struct Case
    {
        float time, curve0, curve1;
    };
    // forward, then a backward jump, then forward again
    const Case cases[] = {{0.25f, 0.5f, 0.0f},
                          {0.75f, 1.5f, 0.5625f},
                          {1.5f, 3.5f, 2.25f},
                          {0.6f, 1.2f, 0.36f},
                          {2.0f, 2.0f, 4.0f}};
    for (const Case& c : cases)
    {
        ClipSample(clip, *s.memory, c.time, s.output->m_Values);
        EXPECT_NEAR(s.output->m_Values[0], c.curve0, 1e-5f) << c.time;
        EXPECT_NEAR(s.output->m_Values[1], c.curve1, 1e-5f) << c.time;
    }
}

TEST(VovorazClipSampling, TheCursorMovesOnlyForward)
{
    TestClipStores stores;
    TwoStreamedCurves(stores);
    const Clip& clip = stores.Finish();
    Sampler s(clip);
    ClipSample(clip, *s.memory, 0.75f, s.output->m_Values);
    const uint64_t cursor = s.memory->m_Cursor;
    EXPECT_EQ(cursor, 2u + 5u + 2u + 5u); // past the frames at 0 and 0.5
    ClipSample(clip, *s.memory, 0.75f, s.output->m_Values);
    EXPECT_EQ(s.memory->m_Cursor, cursor);
    ClipSample(clip, *s.memory, 0.1f, s.output->m_Values); // backwards: from the first frame again
    EXPECT_EQ(s.memory->m_Cursor, 7u);
    EXPECT_EQ(s.output->m_Values[1], 0.0f); // curve 1 has no segment before 0.5
    EXPECT_EQ(s.memory->m_Time, 0.1f);
}

TEST(VovorazClipSampling, TheSeekStopsAtTheDataEnd)
{
    // A stream without its final frame, and one whose last frame claims more keys than there are.
    for (int variant = 0; variant < 2; ++variant)
    {
        TestClipStores stores;
        stores.SetStreamedCurves(1);
        stores.AddFrame(0.0f, {{0, 0, 0, 1, 0}});
        if (variant == 1)
        {
            stores.AddFrame(0.5f, {{0, 0, 0, 0, 7}});
            stores.Words()[8] = 1000; // the second frame's key count
        }
        const Clip& clip = stores.Finish();
        Sampler s(clip);
        for (float time : {1e30f, INFINITY, NAN, 2.0f})
        {
            ClipSample(clip, *s.memory, time, s.output->m_Values);
            EXPECT_LE(s.memory->m_Cursor, clip.m_StreamedClip.dataSize) << variant << " " << time;
        }
        EXPECT_NEAR(s.output->m_Values[0], 2.0f, 1e-6f) << variant; // still on the first segment
    }
}

TEST(VovorazClipSampling, DenseFramesInterpolateAndHoldTheirEnds)
{
    TestClipStores stores;
    // two curves at 10 frames a second from 1 s: frames (0, 10), (1, 20), (4, 40)
    stores.SetDense(2, 10.0f, 1.0f, {0, 10, 1, 20, 4, 40});
    const Clip& clip = stores.Finish();
    Sampler s(clip);
    struct Case
    {
        float time, curve0, curve1;
    };
    const Case cases[] = {
        {1.0f, 0, 10},    {1.05f, 0.5f, 15}, {1.15f, 2.5f, 30},
        {1.2f, 4, 40},    {5.0f, 4, 40}, // after the last frame
        {0.5f, 0, 10},                   // more than a frame before the first: frame 0 exactly
        {0.95f, -0.5f, 5}                // less than a frame before it: extrapolated from frames 0 and 1
    };
    for (const Case& c : cases)
    {
        ClipSample(clip, *s.memory, c.time, s.output->m_Values);
        EXPECT_NEAR(s.output->m_Values[0], c.curve0, 1e-4f) << c.time;
        EXPECT_NEAR(s.output->m_Values[1], c.curve1, 1e-4f) << c.time;
    }
}

TEST(VovorazClipSampling, StoresFillTheOutputInOrder)
{
    TestClipStores stores;
    stores.SetStreamedCurves(1);
    stores.AddFrame(0.0f, {{0, 0, 0, 0, 3}});
    stores.AddFinalFrame();
    stores.SetDense(1, 1.0f, 0.0f, {5, 5});
    stores.SetConstants({7, 8});
    const Clip& clip = stores.Finish();
    Sampler s(clip);
    ASSERT_EQ(s.output->m_Count, 4u);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(s.output->m_Values[i], 0.0f) << i; // zero at creation
    ClipSample(clip, *s.memory, 0.5f, s.output->m_Values);
    EXPECT_EQ(s.output->m_Values[0], 3.0f);
    EXPECT_EQ(s.output->m_Values[1], 5.0f);
    EXPECT_EQ(s.output->m_Values[2], 7.0f);
    EXPECT_EQ(s.output->m_Values[3], 8.0f);
}

TEST(VovorazClipSampling, EmptyClipAllocatesRecordsOnly)
{
    TestClipStores stores;
    const Clip& clip = stores.Finish();
    RecordingAllocator allocator;
    ClipMemory* memory = ClipSampleCacheCreate(clip, allocator);
    ClipOutput* output = ClipOutputCreate(clip, allocator);
    EXPECT_EQ(allocator.sizes.size(), 2u);
    EXPECT_EQ(output->m_Values, nullptr);
    ClipSample(clip, *memory, 1.0f, output->m_Values);
    ClipOutputDestroy(output, allocator);
    ClipSampleCacheDestroy(memory, allocator);
    ClipOutputDestroy(nullptr, allocator);
    ClipSampleCacheDestroy(nullptr, allocator);
    EXPECT_TRUE(allocator.live.empty());

    TestClipStores streamed;
    TwoStreamedCurves(streamed);
    allocator.refuseFrom = static_cast<int>(allocator.sizes.size()) + 1; // the cache entries
    EXPECT_EQ(ClipSampleCacheCreate(streamed.Finish(), allocator), nullptr);
    EXPECT_TRUE(allocator.live.empty());
}

TEST(VovorazClipSampling, CountedAndCopiedMemoriesStartFresh)
{
    TestClipStores stores;
    TwoStreamedCurves(stores);
    stores.SetDense(1, 1.0f, 0.0f, {4, 4});
    stores.SetConstants({7, 8, 9});
    const Clip& clip = stores.Finish();
    RecordingAllocator allocator;
    struct Case
    {
        uint32_t total, constants;
    };
    // 2 streamed + 1 dense; what the total leaves over them is copied from the constant block
    for (const Case& c : {Case{6, 3}, Case{4, 1}, Case{3, 0}, Case{1, 0}})
    {
        ClipMemory* memory = CreateClipMemoryForCount(clip, c.total, allocator);
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ(memory->m_StreamedCount, 2u) << c.total;
        EXPECT_EQ(memory->m_ConstantCount, c.constants) << c.total;
        ClipSampleCacheDestroy(memory, allocator);
    }

    ClipMemory* memory = ClipSampleCacheCreate(clip, allocator);
    std::vector<float> out(6, -1.0f);
    ClipSample(clip, *memory, 0.75f, out.data());
    ASSERT_NE(memory->m_Cursor, 0u);
    ClipMemory* copy = CopyClipMemory(*memory, allocator);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_StreamedCount, memory->m_StreamedCount);
    EXPECT_EQ(copy->m_ConstantCount, memory->m_ConstantCount);
    EXPECT_EQ(copy->m_Cursor, 0u);
    EXPECT_EQ(copy->m_Time, -INFINITY);
    EXPECT_NE(copy->m_Keys, memory->m_Keys);
    std::vector<float> again(6, -1.0f);
    ClipSample(clip, *copy, 0.75f, again.data());
    EXPECT_EQ(again, out);
    ClipSampleCacheDestroy(copy, allocator);
    ClipSampleCacheDestroy(memory, allocator);
    EXPECT_TRUE(allocator.live.empty());
}

// A memory and an output kept for reuse serve another clip only when they have the counts fresh ones
// would; reset, a used memory samples as a fresh one does (from a later time back to an earlier one).
TEST(VovorazClipSampling, KeptRecordsFitOnlyTheirCountsAndResetAsFresh)
{
    TestClipStores stores;
    TwoStreamedCurves(stores);
    stores.SetDense(1, 1.0f, 0.0f, {4, 4});
    stores.SetConstants({7, 8, 9});
    const Clip& clip = stores.Finish();
    TestClipStores otherStores;
    TwoStreamedCurves(otherStores);
    const Clip& twoStreamed = otherStores.Finish();
    TestClipStores empty;
    const Clip& none = empty.Finish();
    RecordingAllocator allocator;
    ClipMemory* memory = CreateClipMemoryForCount(clip, 6, allocator);
    ClipOutput* output = ClipOutputCreate(clip, allocator);
    ASSERT_NE(memory, nullptr);
    ASSERT_NE(output, nullptr);
    struct Case
    {
        const Clip* clip;
        uint32_t total;
        bool fits;
    };
    // 2 streamed + 1 dense + 3 constants: another total changes the constants; another clip fits when
    // its streams and the constants its total leaves are the same
    const Case cases[] = {{&clip, 6, true},         {&clip, 5, false},        {&clip, 3, false},
                          {&twoStreamed, 5, true},  {&twoStreamed, 6, false}, {&twoStreamed, 2, false},
                          {&none, 0, false},        {&none, 3, false}};
    for (const Case& c : cases)
        EXPECT_EQ(ClipMemoryFits(*memory, *c.clip, c.total), c.fits) << c.total;
    EXPECT_TRUE(ClipOutputFits(*output, clip));
    EXPECT_FALSE(ClipOutputFits(*output, twoStreamed));
    EXPECT_FALSE(ClipOutputFits(*output, none));

    std::vector<float> fresh(output->m_Count);
    {
        ClipMemory* other = CreateClipMemoryForCount(clip, 6, allocator);
        ClipSample(clip, *other, 0.25f, fresh.data());
        ClipSampleCacheDestroy(other, allocator);
    }
    ClipSample(clip, *memory, 1.5f, output->m_Values);
    ResetClipMemory(*memory);
    ResetClipOutput(*output);
    for (uint32_t i = 0; i < output->m_Count; ++i)
        EXPECT_EQ(output->m_Values[i], 0.0f) << i;
    EXPECT_TRUE(ClipMemoryFits(*memory, clip, 6));
    ClipSample(clip, *memory, 0.25f, output->m_Values);
    EXPECT_EQ(std::vector<float>(output->m_Values, output->m_Values + output->m_Count), fresh);
    ClipOutputDestroy(output, allocator);
    ClipSampleCacheDestroy(memory, allocator);
    EXPECT_TRUE(allocator.live.empty());
}

TEST(VovorazClipSampling, StreamedCurvesInFoursAndTheRemainder)
{
    // Seven curves (one group of four and three left over), curve k = k + (k + 1)·Δ³ from 0.
    TestClipStores stores;
    stores.SetStreamedCurves(7);
    stores.AddFrame(0.0f, {{0, 1, 0, 0, 0},
                           {1, 2, 0, 0, 1},
                           {2, 3, 0, 0, 2},
                           {3, 4, 0, 0, 3},
                           {4, 5, 0, 0, 4},
                           {5, 6, 0, 0, 5},
                           {6, 7, 0, 0, 6}});
    stores.AddFinalFrame();
    const Clip& clip = stores.Finish();
    Sampler s(clip);
    ClipSample(clip, *s.memory, 0.5f, s.output->m_Values);
    for (uint32_t k = 0; k < 7; ++k)
        EXPECT_FLOAT_EQ(s.output->m_Values[k], float(k) + float(k + 1) * 0.125f) << k;
}
