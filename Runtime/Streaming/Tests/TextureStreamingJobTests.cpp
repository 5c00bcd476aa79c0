/*
 * Runs the streaming job on the calling thread over records built by hand and compares its levels
 * and change list with small computed expectations. The fixture holds one reference each to the
 * data and the results; a case builds textures and renderers, sets budget, limits and cameras,
 * then runs the job and reads the result entries by texture index. Settings must be in place
 * before the run, because the starting level is worked out from them. Plain tests beside the
 * fixture cover what the job rests on: level sizes, packed level fields, reuse of freed records,
 * copy before change, and the key sort.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "Runtime/Graphics/TextureImageSizes.h"
#include "Runtime/Streaming/TextureStreamingData.h"
#include "Runtime/Streaming/TextureStreamingJob.h"

namespace
{
struct TextureSpec
{
    int side;
    int priority;
    int loaded; // and requested
};

// Records fed by hand: every texture on a renderer of its own, renderer i at (i * spacing, 0, 0)
// with half extent 1, and the job over them (one batch).
class StreamingJobTest : public ::testing::Test
{
protected:
    // Gives back the fixture's own references. The job has already returned the one it was lent,
    // so one release each is enough.
    void TearDown() override
    {
        data->Release();
        results->Release();
    }
    // New empty records for the next case of a table (and new job settings unless kept).
    void Fresh(bool keepJob = false)
    {
        data->Release();
        results->Release();
        data = TextureStreamingData::Create();
        results = TextureStreamingResults::Create();
        if (!keepJob)
            job = TextureStreamingJobData();
    }
    // On empty records texture i and renderer i both get index i, which is what lets the tests
    // address either by its position in the list. A spacing of 0 puts all renderers at the origin,
    // so one camera there is inside each of them.
    void Build(const std::vector<TextureSpec>& textures, float spacing = 100.0f)
    {
        for (size_t i = 0; i < textures.size(); ++i)
        {
            const TextureSpec& spec = textures[i];
            const int index =
                data->AddTexture(spec.side, spec.side, kTexFormatRGBA32, spec.priority, spec.loaded);
            const int renderer = data->AddRenderer();
            const StreamingSlot slot{index, 1.0f};
            data->SetRendererSlots(renderer, &slot, 1);
            StreamingRendererRecord& record = data->GetRenderer(renderer);
            record.flags |= kStreamingRendererActive;
            record.bounds = AABB(Vector3f(float(i) * spacing, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
        }
    }
    // Can be called again on the same records after a settings change, because the results are
    // prepared anew and the start level is recomputed from the current limits.
    void Run(int changeCapacity = 1024)
    {
        data->RefreshInUse();
        results->Prepare(data->GetTextureCount(), data->GetRendererCount(), 512, changeCapacity,
                         uint8_t(StreamingStartLevel(job.maxLevelReduction, job.masterTextureLimit)));
        // The job consumes one reference. Without this extra one it would give back the fixture's
        // own, and the later release in TearDown or Fresh would be one too many.
        data->Retain();
        job.data = data;
        job.results = results;
        TextureStreamingJobFunc(&job);
        EXPECT_EQ(job.data, nullptr) << "the job gives its data reference back";
    }
    // 60 degrees and 1080 pixels are the numbers the reference formula in the logarithm test uses,
    // so the two must change together.
    void AddCamera(float x)
    {
        TextureStreamingCamera camera;
        camera.position = Vector3f(x, 0.0f, 0.0f);
        camera.fieldOfView = 60.0f;
        camera.viewportHeight = 1080.0f;
        job.cameras.push_back(camera);
    }
    int Budgeted(int index) const { return results->entries[size_t(index)].budgetedLevel; }
    int Wanted(int index) const { return results->entries[size_t(index)].wantedLevel; }
    int64_t Size(int index, int level) const { return data->GetTexture(index).SizeAt(level); }
    // The list is sized for its capacity, not for its content: only the first changeCount entries
    // belong to the last run.
    std::vector<int> Changes() const
    {
        return std::vector<int>(results->changeList.begin(),
                                results->changeList.begin() + results->changeCount);
    }

    TextureStreamingData* data = TextureStreamingData::Create();
    TextureStreamingResults* results = TextureStreamingResults::Create();
    TextureStreamingJobData job;
};

// Neighbouring entries must differ by exactly the image size of one mip, which proves the running
// sums without repeating the summing code.
TEST(TextureStreamingDataTest, LevelSizesSumTheMipsFromEachLevelToTheLast)
{
    struct Case
    {
        int width, height;
        TextureFormat format;
    };
    const Case cases[] = {{256, 256, kTexFormatRGBA32},
                          {1024, 16, kTexFormatRGBA32},
                          {64, 64, kTexFormatDXT1},
                          {3, 5, kTexFormatAlpha8}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " format " << int(c.format));
        int64_t sizes[kStreamingLevelCount];
        ComputeStreamingLevelSizes(c.width, c.height, c.format, sizes);
        for (int level = 0; level < kStreamingLevelCount; ++level)
        {
            // Each side halves on its own and stops at 1: 1024x16 is 32x1 at level 5, and 3x5 goes
            // to 1x2 and then stays 1x1. Levels past the end of a short chain therefore still
            // count one smallest image each.
            const int w = std::max(1, c.width >> level), h = std::max(1, c.height >> level);
            const int64_t own = int64_t(ComputeImageSize(w, h, c.format));
            EXPECT_GT(own, 0);
            // The last level has no successor in the array, so its entry is compared with its own
            // size alone.
            EXPECT_EQ(sizes[level] - (level < kStreamingMaxLevel ? sizes[level + 1] : 0), own)
                << "level " << level;
        }
    }
    // The largest texture's chain does not fit 32 bits.
    int64_t large[kStreamingLevelCount];
    // Level 0 alone takes 16384 * 16384 * 16 bytes = 2^32, already beyond a 32-bit count before
    // the smaller mips are added.
    ComputeStreamingLevelSizes(16384, 16384, kTexFormatRGBAFloat, large);
    EXPECT_GT(large[0], int64_t(INT32_MAX));
}

TEST(TextureStreamingDataTest, LevelsAreSignedSevenBitFieldsAndFreedRecordsAreReused)
{
    TextureStreamingData* data = TextureStreamingData::Create();
    const int a = data->AddTexture(64, 64, kTexFormatRGBA32, 300, 3);
    const int b = data->AddTexture(64, 64, kTexFormatRGBA32, -300, 0);
    // Priorities are clamped to the signed 8-bit range, not wrapped: 300 becomes 127, where a
    // plain cast would give 44.
    EXPECT_EQ(data->GetTexture(a).priority, 127);
    EXPECT_EQ(data->GetTexture(b).priority, -128);
    StreamingTextureRecord& record = data->GetTexture(a);
    EXPECT_EQ(record.GetRequestedLevel(), 3);
    EXPECT_EQ(record.GetLoadedLevel(), 3);
    record.SetRequestedLevel(kStreamingNoLevel);
    EXPECT_EQ(record.GetRequestedLevel(), -1);
    EXPECT_EQ(record.GetLoadedLevel(), 3) << "the fields do not bleed into each other";
    // 63 is the largest value of a signed 7-bit field. Written beside a requested level of -1, it
    // shows that neither the sign nor the full bit pattern reaches the neighbour.
    record.SetLoadedLevel(63);
    EXPECT_EQ(record.GetLoadedLevel(), 63);
    EXPECT_EQ(record.GetRequestedLevel(), -1);

    data->FreeTexture(a);
    data->FreeTexture(a); // twice: nothing more
    EXPECT_EQ(data->GetFreeTextureCount(), 1);
    EXPECT_TRUE(data->GetTexture(a).IsFree());
    EXPECT_FALSE(data->IsTextureInUse(a));
    // The freed index is handed out again before the array grows, so the count stays at 2. An
    // index kept after its texture was freed may thus name another texture.
    EXPECT_EQ(data->AddTexture(32, 32, kTexFormatRGBA32, 0, 0), a);
    EXPECT_EQ(data->GetFreeTextureCount(), 0);
    EXPECT_EQ(data->GetTextureCount(), 2);
    data->Release();
}

TEST(TextureStreamingDataTest, SlotBlocksAreReusedByTheirSizeAndCompactedByTheCopy)
{
    TextureStreamingData* data = TextureStreamingData::Create();
    std::vector<StreamingSlot> slots;
    for (int i = 0; i < 40; ++i)
        slots.push_back(StreamingSlot{i, float(i)});
    const int r0 = data->AddRenderer();
    const int r1 = data->AddRenderer();
    const int r2 = data->AddRenderer();
    data->SetRendererSlots(r0, slots.data(), 3);
    data->SetRendererSlots(r1, slots.data() + 3, 40); // large: never on a free list
    data->SetRendererSlots(r2, slots.data() + 5, 3);
    // Blocks are laid out one after another: 3 + 40 + 3 slots.
    EXPECT_EQ(data->GetSlotPoolSize(), 46u);

    // Noted before the next call, which moves r0 to a block of 2 and leaves this one free.
    const int32_t firstOfR0 = data->GetRenderer(r0).firstSlot;
    data->SetRendererSlots(r0, slots.data() + 10, 2); // frees its block of 3
    const int r3 = data->AddRenderer();
    data->SetRendererSlots(r3, slots.data() + 20, 3); // takes the freed block of 3
    EXPECT_EQ(data->GetRenderer(r3).firstSlot, firstOfR0);
    EXPECT_EQ(data->GetSlots(data->GetRenderer(r3))[0].textureIndex, 20);
    // In use are 2 for r0, 40 for r1, 3 for r2 and 3 for r3. The pool grew only by the 2 new slots
    // of r0, as r3 took over a freed block.
    EXPECT_EQ(data->GetUsedSlotCount(), 48u);
    EXPECT_EQ(data->GetSlotPoolSize(), 48u);

    // The return value is the old index of the moved record, so that the caller can correct the
    // owner that still remembers it. From here on index r1 holds what was r3, with slots 20 to 22.
    EXPECT_EQ(data->RemoveRenderer(r1), r3) << "the last record moves into the removed place";
    ASSERT_EQ(data->GetRendererCount(), 3);
    EXPECT_EQ(data->GetSlots(data->GetRenderer(r1))[2].textureIndex, 22);
    EXPECT_TRUE(data->NeedsCompaction(0.2f));

    TextureStreamingData* compact = data->Clone(true);
    // Only live blocks are copied, 2 + 3 + 3 slots. Renderer indices survive the copy while
    // firstSlot may change, so slots have to be looked up through the copied records.
    EXPECT_EQ(compact->GetSlotPoolSize(), 8u);
    EXPECT_EQ(compact->GetFreedSlotCount(), 0u);
    EXPECT_EQ(compact->GetSlots(compact->GetRenderer(r0))[1].textureIndex, 11);
    EXPECT_EQ(compact->GetSlots(compact->GetRenderer(r1))[2].textureIndex, 22);
    EXPECT_EQ(compact->GetSlots(compact->GetRenderer(r2))[0].textureIndex, 5);
    compact->Release();
    data->Release();
}

// Copy on write: the call takes the pointer by reference and redirects it to a copy when someone
// else holds the records too. Callers must go on with the updated pointer.
TEST(TextureStreamingDataTest, ASharedRecordIsCopiedBeforeAChange)
{
    TextureStreamingData* record = TextureStreamingData::Create();
    record->AddTexture(64, 64, kTexFormatRGBA32, 0, 0);
    TextureStreamingData* snapshot = record;
    snapshot->Retain();
    MakeStreamingDataUnique(record, false);
    ASSERT_NE(record, snapshot);
    record->AddTexture(64, 64, kTexFormatRGBA32, 0, 0);
    EXPECT_EQ(snapshot->GetTextureCount(), 1) << "the snapshot stays as it was";
    EXPECT_EQ(record->GetTextureCount(), 2);
    // The copy also gave back the reference the changed pointer had held, leaving the snapshot
    // with its own single one.
    EXPECT_EQ(snapshot->GetRefCount(), 1);
    TextureStreamingData* alone = record;
    MakeStreamingDataUnique(record, false);
    EXPECT_EQ(record, alone) << "the only holder changes in place";
    snapshot->Release();
    record->Release();
}

// The key keeps the priority in the top byte, from 0 for 127 to 255 for -128, and the distance in
// the lower 24 bits. Priority therefore outweighs any distance, and smaller keys come first.
TEST(TextureStreamingKeyTest, HigherPriorityThenNearerSortsFirst)
{
    EXPECT_LT(StreamingSortKey(5, 1000.0f), StreamingSortKey(-5, 0.0f));
    EXPECT_LT(StreamingSortKey(0, 10.0f), StreamingSortKey(0, 11.0f));
    // Distances saturate at 2^24 - 1 = 16777215. Without the limit a huge distance would spill
    // into the priority byte.
    EXPECT_EQ(StreamingSortKey(0, FLT_MAX), StreamingSortKey(0, 16777215.0f));
    EXPECT_EQ(StreamingSortKey(127, 0.0f), 0u);
    EXPECT_EQ(StreamingSortKey(-128, 0.0f), 255u << 24);
    // The distance goes to the nearest point of the box, squared, and is 0 inside it. With half
    // extent 1, (4,0,0) is 3 away, giving 9, and (3,3,0) gives 2 * 2 + 2 * 2 = 8.
    EXPECT_EQ(StreamingDistanceSq(Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(1, 1, 1)), 0.0f);
    EXPECT_EQ(StreamingDistanceSq(Vector3f(4, 0, 0), Vector3f(0, 0, 0), Vector3f(1, 1, 1)), 9.0f);
    EXPECT_EQ(StreamingDistanceSq(Vector3f(3, 3, 0), Vector3f(0, 0, 0), Vector3f(1, 1, 1)), 8.0f);
}

// The key sort against a comparison sort of key << 32 | index: key shapes where bytes repeat
// (passes the sort skips), ties everywhere, one key and none.
TEST(TextureStreamingKeyTest, KeysSortAscendingWithTiesInIndexOrder)
{
    uint32_t seed = 11;
    // A fixed seed makes each run sort the same keys. The shift drops the low bits, which repeat
    // with short periods in such a generator, and leaves 24-bit numbers.
    auto next = [&seed]()
    {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    struct Shape
    {
        const char* name;
        int count;
        uint32_t (*make)(uint32_t random, int index);
    };
    // The numbers passed in have 24 bits, so the first shape multiplies by an odd constant to
    // spread them over all 32. In the second, r >> 20 has 16 values and the top byte 11, so 2000
    // entries share at most 176 keys.
    const Shape shapes[] = {
        {"full keys", 3000, [](uint32_t r, int) { return r * 2654435761u; }},
        {"few priorities, many ties", 2000, [](uint32_t r, int) { return (r % 11) << 24 | (r >> 20) % 64; }},
        {"only the low byte differs", 700, [](uint32_t r, int) { return 0x12345600u | (r & 0xFFu); }},
        {"a high byte mostly equal", 900,
         [](uint32_t r, int i) { return uint32_t(i % 10 == 0 ? 1 : 0) << 24 | (r & 0xFFFFFFu); }},
        {"all equal", 300, [](uint32_t, int) { return 0xABCDEF01u; }},
        {"descending", 513, [](uint32_t, int i) { return uint32_t(100000 - i); }},
        {"one", 1, [](uint32_t r, int) { return r; }},
        {"none", 0, [](uint32_t r, int) { return r; }},
    };
    for (const Shape& shape : shapes)
    {
        SCOPED_TRACE(shape.name);
        std::vector<uint32_t> keys(size_t(shape.count));
        std::vector<uint64_t> words(size_t(shape.count));
        for (int i = 0; i < shape.count; ++i)
        {
            keys[size_t(i)] = shape.make(next(), i);
            // With the index in the low half, equal keys compare by index, so an ordinary sort of
            // these words gives the stable order the key sort has to match.
            words[size_t(i)] = uint64_t(keys[size_t(i)]) << 32 | uint32_t(i);
        }
        std::sort(words.begin(), words.end());
        std::vector<int32_t> order(size_t(shape.count) + 1, -7); // one past the end stays untouched
        SortStreamingKeys(keys.data(), shape.count, order.data());
        for (int i = 0; i < shape.count; ++i)
            ASSERT_EQ(order[size_t(i)], int32_t(words[size_t(i)] & 0xFFFFFFFFu)) << "position " << i;
        EXPECT_EQ(order.back(), -7);
    }
}

// An unseen texture starts at the coarser of the two limits: reduction 1 with master limit 2 gives
// 2. A camera inside the box asks for level 0, which the master limit then raises to 1 in the last
// case.
TEST_F(StreamingJobTest, UnseenTexturesStartAtTheMaximumReductionAndAnInsideCameraWantsLevelZero)
{
    struct Case
    {
        const char* name;
        int maxReduction, master;
        bool camera;
        int expected;
    };
    const Case cases[] = {
        {"Unseen", 3, 0, false, 3},
        {"UnseenBelowMaster", 1, 2, false, 2},
        {"Inside", 3, 0, true, 0},
        {"InsideWithMaster", 3, 1, true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Fresh();
        Build({{256, 0, 7}}); // requested 7: nothing to restore below the wanted level
        job.maxLevelReduction = c.maxReduction;
        job.masterTextureLimit = c.master;
        job.memoryBudget = int64_t(1) << 40;
        if (c.camera)
            AddCamera(0.0f);
        Run();
        EXPECT_EQ(Wanted(0), c.expected);
        EXPECT_EQ(Budgeted(0), c.expected);
    }
}

// The camera at -10 is 9, 69 and 5009 units from the near faces. With side 1024 and metric 1 the
// formula of the next test gives levels 3, 6 and 12, and the last is cut to 7.
TEST_F(StreamingJobTest, FartherRenderersWantCoarserLevels)
{
    Build({{1024, 0, 0}, {1024, 0, 0}, {1024, 0, 0}}, 0.0f);
    data->GetRenderer(1).bounds.m_Center = Vector3f(60.0f, 0.0f, 0.0f);
    data->GetRenderer(2).bounds.m_Center = Vector3f(5000.0f, 0.0f, 0.0f);
    job.maxLevelReduction = 7;
    job.memoryBudget = int64_t(1) << 40;
    AddCamera(-10.0f);
    Run();
    EXPECT_LE(Wanted(0), Wanted(1));
    EXPECT_LT(Wanted(1), Wanted(2));
    EXPECT_EQ(Wanted(2), 7) << "limited by the maximum reduction";
}

TEST_F(StreamingJobTest, LevelsMatchTheLogarithmOfDistanceTexelsAndDensity)
{
    // floor(0.5 * log2(d^2 * texels / (K * metric))) against a double-precision reference, over
    // distances, texture sides and metrics (some below 1, some above).
    job.maxLevelReduction = 127;
    job.memoryBudget = int64_t(1) << 40;
    AddCamera(0.0f);
    // Pixels covered by one unit of length at distance 1: 540 / tan(30 degrees), about 935.3. Its
    // square is the K of the formula.
    const double scale = 1080.0 * 0.5 / std::tan(30.0 * 3.14159265358979323846 / 180.0);
    const double k = scale * scale;
    for (const float distance : {3.0f, 17.0f, 250.0f, 4000.0f, 123456.0f})
        for (const int side : {32, 1024})
            for (const float metric : {0.01f, 1.0f, 3.7f, 900.0f})
            {
                SCOPED_TRACE(testing::Message() << distance << " " << side << " " << metric);
                Fresh(true);
                Build({{side, 0, 127}});
                // The box reaches 1 unit towards the camera, so its centre goes one unit further
                // out to make the measured distance exactly the tabled one.
                data->GetRenderer(0).bounds = AABB(Vector3f(distance + 1.0f, 0, 0), Vector3f(1, 1, 1));
                StreamingSlot slot{0, metric};
                data->SetRendererSlots(0, &slot, 1);
                Run();
                // For distance 250, side 1024 and metric 1 this is log2(250) + 10 - log2(935.3),
                // about 8.1, so level 8. Near, small and dense combinations come out negative and
                // are clamped to 0.
                const double reference =
                    std::floor(0.5 * std::log2(double(distance) * distance * side * side / (k * metric)));
                EXPECT_EQ(Wanted(0), std::clamp(int(reference), 0, 127));
            }
}

TEST_F(StreamingJobTest, OverBudgetTheLowerPriorityLosesLevelsFirst)
{
    // Texture 0 has priority 5, texture 1 priority -5; the camera sits inside both renderers.
    struct Case
    {
        const char* name;
        int highLevelInBudget, lowLevelInBudget; // the budget is the sum of these levels' sizes
        int expectedHigh, expectedLow;
    };
    const Case cases[] = {
        {"LowAloneSuffices", 0, 2, 0, 2},
        {"HighOnlyAfterLowIsAtTheLimit", 1, 7, 1, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Fresh();
        Build({{256, 5, 0}, {256, -5, 0}}, 0.0f);
        job.maxLevelReduction = 7;
        // In the second case the high-priority texture cannot stay whole even with the other at
        // level 7, because level 0 is larger than level 1. It has to give up one level after the
        // low one has given up all of them.
        job.memoryBudget = Size(0, c.highLevelInBudget) + Size(1, c.lowLevelInBudget);
        AddCamera(0.0f);
        Run();
        EXPECT_EQ(Wanted(0), 0);
        EXPECT_EQ(Wanted(1), 0);
        EXPECT_EQ(Budgeted(0), c.expectedHigh);
        EXPECT_EQ(Budgeted(1), c.expectedLow);
    }
}

TEST_F(StreamingJobTest, WithinBudgetRequestedLevelsAreKeptWhileTheyFitAndTheWalkStopsAtTheFirstMiss)
{
    // No camera: every texture wants level 3. Each already requested level 0. In sorted order
    // (priority 3, 2, 1) the first fits at level 0, the second does not, so the third (small enough
    // to fit) keeps level 3 as well.
    Build({{256, 3, 0}, {256, 2, 0}, {64, 1, 0}});
    job.maxLevelReduction = 3;
    const int64_t wantedTotal = Size(0, 3) + Size(1, 3) + Size(2, 3);
    // After the first texture is restored, 16384 + 4096 + 1024 = 21504 bytes are left, exactly
    // what the third would need. The second needs 262144 + 65536 + 16384 = 344064, and its miss
    // ends the walk.
    job.memoryBudget = wantedTotal + (Size(0, 0) - Size(0, 3)) + (Size(2, 0) - Size(2, 3));
    Run();
    EXPECT_EQ(Budgeted(0), 0);
    EXPECT_EQ(Budgeted(1), 3);
    EXPECT_EQ(Budgeted(2), 3);
}

TEST_F(StreamingJobTest, NonStreamedMemoryCountsAgainstTheBudget)
{
    Build({{256, 0, 0}}, 0.0f);
    job.maxLevelReduction = 7;
    AddCamera(0.0f);
    job.memoryBudget = Size(0, 0);
    Run();
    EXPECT_EQ(Budgeted(0), 0);
    // Takes 262144 + 65536 = 327680 bytes, the mips 0 and 1, out of the budget. What remains is
    // exactly the size of the chain from level 2.
    job.nonStreamedMemory = Size(0, 0) - Size(0, 2);
    Run();
    EXPECT_EQ(Budgeted(0), 2);
}

TEST_F(StreamingJobTest, TheChangeListStopsAtItsCapacityAndAtTheTextureCount)
{
    struct Case
    {
        int capacity;
        size_t expected;
    };
    for (const Case c : {Case{4, 4u}, Case{20, 10u}, Case{0, 0u}})
    {
        SCOPED_TRACE(c.capacity);
        Fresh();
        // Ten textures loaded at 0, unseen, and a budget that holds them only at 3: each becomes a drop.
        Build(std::vector<TextureSpec>(10, TextureSpec{64, 0, 0}));
        job.maxLevelReduction = 3;
        job.memoryBudget = 10 * Size(0, 3);
        Run(c.capacity);
        // The list is never sized beyond the number of textures: capacity 20 gives 10 entries for
        // ten textures.
        EXPECT_EQ(results->changeList.size(), std::min<size_t>(size_t(c.capacity), 10u));
        const std::vector<int> changes = Changes();
        ASSERT_EQ(changes.size(), c.expected);
        // Drops come from the end of the sorted order (equal keys: index order).
        for (size_t k = 0; k < changes.size(); ++k)
            EXPECT_EQ(changes[k], int(9 - k));
    }
}

TEST_F(StreamingJobTest, DropsMakeRoomBeforeALoadThatDoesNotFit)
{
    // Texture 0 (near, priority 1) is loaded at 3 and wants 0; texture 1 (unseen) is loaded at 0 and
    // is budgeted at 3. The budget holds texture 0 at 0 only once texture 1 has dropped.
    Build({{256, 1, 3}, {256, 0, 0}}, 1000.0f);
    job.maxLevelReduction = 3;
    AddCamera(0.0f);
    // Both textures have the same size, so what is loaded now (one at 3, one at 0) already fills
    // this budget to the byte. The load has no room until the drop is listed before it.
    job.memoryBudget = Size(0, 0) + Size(1, 3);
    Run();
    ASSERT_EQ(Budgeted(0), 0);
    ASSERT_EQ(Budgeted(1), 3);
    EXPECT_EQ(Changes(), (std::vector<int>{1, 0}));

    // With room for both at once the load goes first.
    job.memoryBudget = Size(0, 0) + Size(1, 0);
    Run();
    ASSERT_EQ(Budgeted(0), 0);
    EXPECT_EQ(Changes().front(), 0);
}

TEST_F(StreamingJobTest, TexturesWithARequestInFlightOrFreedAreLeftOut)
{
    Build({{64, 0, 0}, {64, 0, 0}, {64, 0, 0}});
    // A requested level that differs from the loaded one marks a request under way. Listing the
    // texture again would ask twice.
    data->GetTexture(0).SetRequestedLevel(2); // in flight
    // Renderer 1 was built with a slot for this texture, and the test does not take it out, so the
    // job meets an index whose record is free.
    data->FreeTexture(1);
    job.maxLevelReduction = 3;
    job.memoryBudget = 2 * Size(0, 3);
    Run();
    EXPECT_EQ(Changes(), (std::vector<int>{2}));
}

TEST_F(StreamingJobTest, OddCameraValuesGiveLevelsWithinTheLimits)
{
    Build({{256, 0, 0}}, 0.0f);
    // Puts the near face 49 units from the camera, so that the level depends on the projection
    // values under test.
    data->GetRenderer(0).bounds.m_Center = Vector3f(50.0f, 0.0f, 0.0f);
    job.maxLevelReduction = 5;
    job.memoryBudget = int64_t(1) << 40;
    // These make the projection scale infinite, nearly zero, zero, negative or not a number. No
    // exact level is expected, only one between 0 and the maximum reduction.
    const float odd[][2] = {
        {0.0f, 1080.0f}, {180.0f, 1080.0f}, {60.0f, 0.0f}, {60.0f, -5.0f}, {NAN, 1080.0f}};
    for (const auto& values : odd)
    {
        // Removes the camera of the previous round, which would otherwise still take part and hide
        // the effect of the odd one.
        job.cameras.resize(0);
        AddCamera(0.0f);
        job.cameras[0].fieldOfView = values[0];
        job.cameras[0].viewportHeight = values[1];
        Run();
        EXPECT_GE(Wanted(0), 0);
        EXPECT_LE(Wanted(0), 5);
    }
}
} // namespace
