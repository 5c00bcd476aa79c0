// The avatar playback store: a ring that overwrites its oldest frames, the look-up by time (before, at,
// between and after the frames), an unbounded list that gives up the frames after a played one when
// recording goes on, the times of an untouched store, an unusable store, and the snapshots (flat copies
// used in place, marked to rebuild their playable graphs when played).

#include "Runtime/Animation/Assets/AvatarPlayback.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Animation/Vovoraz/AvatarRecords.h"
#include "Runtime/Animation/Vovoraz/ControllerRecords.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
using vovoraz::AvatarMemory;
using vovoraz::ControllerMemory;
using vovoraz::StateMachineMemory;

// A controller memory built by hand: two state machines, two layer weights and a value array; the frame
// number is kept in m_FirstEval.
struct HandMemory
{
    StateMachineMemory machines[2];
    vovoraz::OffsetPtr<StateMachineMemory> slots[2];
    float weights[2] = {1.0f, 0.5f};
    float floats[1] = {0.25f};
    vovoraz::ValueArray values;
    ControllerMemory memory;

    explicit HandMemory(int32_t frame)
    {
        // The state machines are reached in two steps, through an array of offset pointers and
        // then the machine, so a copy has to carry over both levels.
        for (int i = 0; i < 2; ++i)
            slots[i].Set(&machines[i]);
        // Set on the second machine alone, so the copy test can tell that the second slot still
        // leads to the second machine.
        machines[1].m_TransitionDuration = 0.75f;
        values.m_FloatCount = 1;
        values.m_FloatValues.Set(floats);
        memory.m_StateMachineCount = 2;
        memory.m_StateMachineMemory.Set(slots);
        memory.m_LayerCount = 2;
        memory.m_LayerWeights.Set(weights);
        memory.m_Values.Set(&values);
        memory.m_FirstEval = frame;
    }
    // The controller memory refers to arrays that are members of this same object, so the object
    // has to stay where it was built.
    HandMemory(const HandMemory&) = delete;
};

class AvatarPlaybackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        InitializeRuntimeStatics();
    }
    void TearDown() override { ReleaseRuntimeStatics(); }

    // Records a frame whose two snapshots carry the frame number: the avatar one as its root's x, the
    // controller one as m_FirstEval.
    static bool Record(AvatarPlayback& store, float time, int32_t frame)
    {
        AvatarMemory avatarSource;
        // Small whole numbers are exact as floats, so the tests can compare the tag with ==.
        avatarSource.m_AvatarX.t.x = float(frame);
        size_t size = 0;
        AvatarMemory* avatar = AvatarPlayback::CloneMemory(avatarSource, store.GetAllocator(), size);
        if (avatar == nullptr)
            return false;
        // The source lives only until this method returns. The recorded snapshot must therefore
        // not reach back into it, which CloneMemory's flat copy ensures.
        HandMemory source(frame);
        ControllerMemory* controller = AvatarPlayback::CloneMemory(source.memory, store.GetAllocator(), size);
        if (controller == nullptr)
        {
            // The avatar snapshot has not been handed to the store yet, so it has to be freed
            // here.
            store.GetAllocator().Deallocate(avatar);
            return false;
        }
        // Hands both snapshots over for good. Nothing is freed here when false comes back, as the
        // store frees snapshots it refuses.
        return store.RecordFrame(time, avatar, controller);
    }
    // The times from the oldest frame to the newest.
    static std::vector<float> TimesInOrder(const AvatarPlayback& store)
    {
        std::vector<float> times;
        int32_t slot = store.GetStartIndex();
        for (size_t i = 0; i < store.GetRecordedFrameCount(); ++i)
        {
            times.push_back(store.GetFrames()[size_t(slot)].m_Time);
            // A ring wraps at its frame count while a list just counts up. For a ring of three
            // starting at slot 2 the walk goes 2, 0, 1. An unusable store has no recorded frames,
            // so its start index of -1 is never used as a slot.
            slot = store.GetFrameCount() >= 1 ? (slot + 1) % store.GetFrameCount() : slot + 1;
        }
        return times;
    }
};

TEST_F(AvatarPlaybackTest, ARingOfThreeKeepsTheNewestThreeFrames)
{
    AvatarPlayback store(kMemAnimation);
    ASSERT_TRUE(store.SetFrameCount(3));
    ASSERT_EQ(store.GetFrames().size(), 3u) << "the ring is made up front";
    for (const AvatarPlaybackFrame& frame : store.GetFrames())
        EXPECT_TRUE(frame.m_AvatarMemory == nullptr && frame.m_ControllerMemory == nullptr);
    // Frames 1 to 3 fill slots 0 to 2, frame 4 overwrites slot 0 and frame 5 slot 1. The oldest
    // left is frame 3 in slot 2, hence start 2 and stop 1, and the cursor stands on the newest
    // frame.
    for (int32_t frame = 1; frame <= 5; ++frame)
        ASSERT_TRUE(Record(store, float(frame), frame));
    EXPECT_EQ(store.GetStartIndex(), 2);
    EXPECT_EQ(store.GetStopIndex(), 1);
    EXPECT_EQ(store.GetCursorIndex(), 1);
    EXPECT_EQ(store.GetRecordedFrameCount(), 3u);
    EXPECT_EQ(TimesInOrder(store), (std::vector<float>{3.0f, 4.0f, 5.0f}));
    EXPECT_EQ(store.StopTime(), 5.0f);
    EXPECT_EQ(store.CursorTime(), 5.0f);
}

TEST_F(AvatarPlaybackTest, PlayingChoosesTheNewestFrameNotAfterTheTime)
{
    struct Case
    {
        float time;
        float frameTime;
    };
    // Frames 3, 4, 5 at those times, the ring wrapped; then a list of the same frames.
    const Case cases[] = {{-1.0f, 3.0f}, {2.9f, 3.0f},  {3.0f, 3.0f}, {3.5f, 3.0f},
                          {4.0f, 4.0f},  {4.99f, 4.0f}, {5.0f, 5.0f}, {100.0f, 5.0f}};
    for (int32_t ring : {3, 0})
    {
        AvatarPlayback store(kMemAnimation);
        ASSERT_TRUE(store.SetFrameCount(ring));
        // The ring records five frames and loses the first two, while the list records just the
        // last three. Both then hold the same frames, and one table of cases serves for both.
        for (int32_t frame = ring == 3 ? 1 : 3; frame <= 5; ++frame)
            ASSERT_TRUE(Record(store, float(frame), frame));
        for (const Case& c : cases)
        {
            // Starts from null in every case, so a snapshot found by the case before cannot pass
            // for this one's.
            AvatarMemory* avatar = nullptr;
            ControllerMemory* controller = nullptr;
            EXPECT_EQ(store.PlayFrame(c.time, avatar, controller), c.frameTime) << ring << " at " << c.time;
            ASSERT_TRUE(avatar != nullptr && controller != nullptr);
            EXPECT_EQ(avatar->m_AvatarX.t.x, c.frameTime) << ring << " at " << c.time;
            EXPECT_EQ(controller->m_FirstEval, int32_t(c.frameTime)) << ring << " at " << c.time;
            // Playing moves the cursor to the frame found and leaves the end of the recording
            // where it was.
            EXPECT_EQ(store.CursorTime(), c.frameTime);
            EXPECT_EQ(store.StopTime(), 5.0f);
        }
    }
}

TEST_F(AvatarPlaybackTest, TimesAreMinusOneUntilAFrameWasRecordedOrPlayed)
{
    AvatarPlayback store(kMemAnimation);
    EXPECT_EQ(store.GetFrameCount(), -1);
    EXPECT_EQ(store.CursorTime(), -1.0f);
    EXPECT_EQ(store.StopTime(), -1.0f);
    AvatarMemory untouched;
    // Points at a real object, so that a store that overwrote the output, even with null, would be
    // noticed.
    AvatarMemory* avatar = &untouched;
    ControllerMemory* controller = nullptr;
    // An empty store answers 0 here, not the -1 of the two time getters. The result alone does not
    // tell it from a frame recorded at time 0.
    EXPECT_EQ(store.PlayFrame(1.0f, avatar, controller), 0.0f);
    EXPECT_EQ(avatar, &untouched) << "outputs untouched while empty";
    // A ring already has its slots at this point, but slots without a recorded frame do not count,
    // so the answers stay those of an empty store.
    ASSERT_TRUE(store.SetFrameCount(2));
    EXPECT_EQ(store.CursorTime(), -1.0f);
    EXPECT_EQ(store.StopTime(), -1.0f);
    EXPECT_EQ(store.PlayFrame(1.0f, avatar, controller), 0.0f);
    // Recorded at time 0 on purpose: the getters must now answer 0, which sets a frame at time 0
    // apart from no frame at all.
    ASSERT_TRUE(Record(store, 0.0f, 1));
    EXPECT_EQ(store.CursorTime(), 0.0f);
    EXPECT_EQ(store.StopTime(), 0.0f);
    // Drops the frames but keeps the frame count, so the next recording works without another
    // SetFrameCount.
    store.Clear();
    EXPECT_EQ(store.CursorTime(), -1.0f);
    EXPECT_EQ(store.GetRecordedFrameCount(), 0u);
    ASSERT_TRUE(Record(store, 2.0f, 2)) << "a cleared ring records again";
    EXPECT_EQ(store.StopTime(), 2.0f);
}

TEST_F(AvatarPlaybackTest, AnUnusableStoreRecordsNothingAndFreesTheSnapshots)
{
    AvatarPlayback store(kMemAnimation);
    // The first round uses the store as constructed, whose frame count is -1 already. The 5 merely
    // picks the second round, which sets -1 explicitly; it is never given to the store.
    for (int32_t count : {-1, 5})
    {
        if (count == 5)
        {
            ASSERT_TRUE(store.SetFrameCount(-1)) << "a negative count makes the store unusable";
        }
        LogCapture log;
        EXPECT_FALSE(Record(store, 0.0f, 1));
        // Each refused frame logs the message once; the capture is new in every round.
        EXPECT_EQ(log.Count(kAvatarPlaybackNoFramesMessage), 1u);
        EXPECT_EQ(store.GetRecordedFrameCount(), 0u);
        EXPECT_EQ(store.GetStartIndex(), -1);
        EXPECT_EQ(store.CursorTime(), -1.0f);
    }
}

TEST_F(AvatarPlaybackTest, RecordingAfterPlayingGoesOnFromThePlayedFrame)
{
    for (int32_t ring : {0, 8})
    {
        AvatarPlayback store(kMemAnimation);
        ASSERT_TRUE(store.SetFrameCount(ring));
        for (int32_t frame = 0; frame < 4; ++frame)
            ASSERT_TRUE(Record(store, float(frame), frame));
        AvatarMemory* avatar = nullptr;
        ControllerMemory* controller = nullptr;
        // Time 1.5 finds the frame at 1, so the cursor leaves the newest frame and stands two
        // frames before the end.
        EXPECT_EQ(store.PlayFrame(1.5f, avatar, controller), 1.0f);
        // The new frame goes right behind the played one and the frames at 2 and 3 are given up.
        // Its time of 1.25 lies after 1, so the times still rise from the oldest frame to the
        // newest, as the look-up by time needs.
        ASSERT_TRUE(Record(store, 1.25f, 9));
        EXPECT_EQ(TimesInOrder(store), (std::vector<float>{0.0f, 1.0f, 1.25f})) << ring;
        EXPECT_EQ(store.StopTime(), 1.25f) << ring;
        // If the frame at 3 could still be reached, this late time would find it instead.
        EXPECT_EQ(store.PlayFrame(10.0f, avatar, controller), 1.25f) << ring;
        EXPECT_EQ(avatar->m_AvatarX.t.x, 9.0f) << ring << ": the newest frame is the one recorded last";
        // Checked for the list alone: a ring makes all its slots up front, so their number says
        // nothing about the frames given up.
        if (ring == 0)
        {
            EXPECT_EQ(store.GetFrames().size(), 3u) << "the list gives up the frames after the played one";
        }
    }
}

TEST_F(AvatarPlaybackTest, SnapshotsAreFlatCopiesUsedInPlace)
{
    vovoraz::memory::HeapAllocator allocator(kMemAnimation);
    HandMemory source(7);
    size_t size = 0;
    ControllerMemory* copy = AvatarPlayback::CloneMemory(source.memory, allocator, size);
    ASSERT_NE(copy, nullptr);
    dynamic_array<uint8_t> packed(kMemTempAlloc);
    // Writes the same source through the blob writer to learn how many bytes a snapshot should
    // have.
    ASSERT_TRUE(
        vovoraz::BlobWriteControllerMemory(source.memory, packed, kBlobWideOffsetPlatforms[0], false));
    EXPECT_EQ(size, packed.size());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(copy) % 16, 0u);
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(copy);

    // Changing the source leaves the copy as it was; everything the copy reaches lies inside it.
    source.weights[1] = 0.0f;
    source.machines[1].m_TransitionDuration = 0.0f;
    source.floats[0] = 0.0f;
    EXPECT_EQ(copy->m_FirstEval, 7);
    ASSERT_EQ(copy->m_LayerCount, 2u);
    EXPECT_EQ(copy->m_LayerWeights[1], 0.5f);
    ASSERT_EQ(copy->m_StateMachineCount, 2u);
    EXPECT_EQ(copy->m_StateMachineMemory[1]->m_TransitionDuration, 0.75f);
    EXPECT_EQ(copy->m_Values->m_FloatValues[0], 0.25f);
    // One address for each kind of data reached: the layer weights, a state machine behind two
    // steps, and a float behind the value array. All must lie within the size bytes that start at
    // the copy.
    for (const void* inside : {static_cast<const void*>(copy->m_LayerWeights.Get()),
                               static_cast<const void*>(copy->m_StateMachineMemory[1].Get()),
                               static_cast<const void*>(copy->m_Values->m_FloatValues.Get())})
    {
        EXPECT_GE(static_cast<const uint8_t*>(inside), begin);
        EXPECT_LT(static_cast<const uint8_t*>(inside), begin + size);
    }
    // One call frees the whole snapshot, as everything it refers to is part of the same block.
    allocator.Deallocate(copy);

    AvatarMemory avatar;
    avatar.m_RightFootX.q.y = 0.5f;
    avatar.m_PivotWeight = 0.125f;
    avatar.m_FirstEval = false;
    AvatarMemory* avatarCopy = AvatarPlayback::CloneMemory(avatar, allocator, size);
    ASSERT_NE(avatarCopy, nullptr);
    dynamic_array<uint8_t> avatarPacked(kMemTempAlloc);
    ASSERT_TRUE(vovoraz::BlobWriteAvatarMemory(avatar, avatarPacked, kBlobWideOffsetPlatforms[0], false));
    EXPECT_EQ(size, avatarPacked.size());
    // The computed size is only a lower bound here; the written blob may be larger.
    EXPECT_GE(size, vovoraz::BlobSizeAvatarMemory(avatar, true));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(avatarCopy) % 16, 0u);
    EXPECT_EQ(avatarCopy->m_RightFootX.q.y, 0.5f);
    EXPECT_EQ(avatarCopy->m_PivotWeight, 0.125f);
    EXPECT_FALSE(avatarCopy->m_FirstEval);
    allocator.Deallocate(avatarCopy);
}

TEST_F(AvatarPlaybackTest, PlayingMarksEveryStateMachineToRebuildItsGraph)
{
    AvatarPlayback store(kMemAnimation);
    ASSERT_TRUE(store.SetFrameCount(0));
    ASSERT_TRUE(Record(store, 0.0f, 0));
    ASSERT_TRUE(Record(store, 1.0f, 1));
    ASSERT_TRUE(store.RecordFrame(2.0f, nullptr, nullptr)) << "a frame may come without snapshots";
    // Taken after the last recording. These refer to the snapshots themselves, not to the frame
    // entries, so the marks set by playing can be watched through them.
    const ControllerMemory& first = *store.GetFrames()[0].m_ControllerMemory;
    const ControllerMemory& second = *store.GetFrames()[1].m_ControllerMemory;
    AvatarMemory* avatar = nullptr;
    ControllerMemory* controller = nullptr;
    EXPECT_EQ(store.PlayFrame(0.5f, avatar, controller), 0.0f);
    // Playing hands out the stored snapshot itself and no copy, so the marks it sets stay in the
    // store. The caller must not free it.
    EXPECT_EQ(controller, &first);
    for (uint32_t i = 0; i < 2; ++i)
    {
        EXPECT_TRUE(first.m_StateMachineMemory[i]->m_ResetPlayableGraph) << i;
        EXPECT_FALSE(second.m_StateMachineMemory[i]->m_ResetPlayableGraph) << i << ": not played";
    }
    // A frame without snapshots is still found by its time, and both outputs become null. Callers
    // have to expect that, unlike with an empty store, which leaves the outputs as they were.
    EXPECT_EQ(store.PlayFrame(2.0f, avatar, controller), 2.0f);
    EXPECT_EQ(avatar, nullptr);
    EXPECT_EQ(controller, nullptr);
}
} // namespace
