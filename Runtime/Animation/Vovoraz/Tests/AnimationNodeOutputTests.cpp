// The node output of an animation playable: which parts exist for each combination of motion, humanoid
// and skipped second pose, copies of the whole record and of its parts, clearing, and refused
// allocations.

#include "Runtime/Animation/Vovoraz/AnimationNodeOutput.h"

#include <gtest/gtest.h>

#include "Runtime/Animation/Vovoraz/HumanPoseOperations.h"
#include "Runtime/Animation/Vovoraz/Tests/VovorazPoseTestSupport.h"
#include "Runtime/Animation/Vovoraz/ValueArrayOperations.h"

using namespace vovoraz;
using namespace vovoraz_test;

namespace
{
// With the full mask, a pose copy leaves nothing out on account of the mask.
HumanPoseMask FullMask()
{
    HumanPoseMask mask;
    HumanPoseMaskFull(mask);
    return mask;
}

struct Fixture
{
    // The allocator must be declared before the constant, because the constant's initialiser
    // already uses it.
    RecordingAllocator allocator;
    ValueArrayConstant* constant = CreateValueArrayConstant(kFloatParameterType, 3, allocator);
    ~Fixture() { DestroyValueArrayConstant(constant, allocator); }
};

TEST(VovorazAnimationNodeOutput, PartsFollowTheFlags)
{
    struct Case
    {
        bool motion, humanoid, skipSecond;
        bool hasMotion, hasPose, hasSecond;
    };
    // Motion storage exists when motion or humanoid is set, so a humanoid output has it even with
    // the motion flag off. The first pose needs humanoid, and the second needs humanoid without
    // skipSecond. The last row shows that skipSecond alone creates nothing.
    const Case cases[] = {
        {false, false, false, false, false, false}, {true, false, false, true, false, false},
        {false, true, false, true, true, true},     {false, true, true, true, true, false},
        {true, true, true, true, true, false},      {false, false, true, false, false, false},
    };
    for (const Case& c : cases)
    {
        Fixture f;
        ASSERT_NE(f.constant, nullptr);
        AnimationNodeOutput* output =
            CreateAnimationNodeOutput(*f.constant, c.motion, c.humanoid, c.skipSecond, f.allocator);
        ASSERT_NE(output, nullptr);
        ASSERT_TRUE(output->m_Values != nullptr && output->m_Mask != nullptr);
        EXPECT_EQ(output->m_Values->m_FloatCount, 3u);
        EXPECT_EQ(output->m_Mask->m_FloatCount, 3u);
        EXPECT_EQ(output->m_MotionOutput != nullptr, c.hasMotion) << c.motion << c.humanoid << c.skipSecond;
        EXPECT_EQ(output->m_HumanPose != nullptr, c.hasPose) << c.motion << c.humanoid << c.skipSecond;
        EXPECT_EQ(output->m_SecondHumanPose != nullptr, c.hasSecond)
            << c.motion << c.humanoid << c.skipSecond;
        if (output->m_MotionOutput != nullptr)
        {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(output->m_MotionOutput) % 16, 0u);
            // A w of 1 is the identity rotation, so the record was initialised and not left as raw
            // memory.
            EXPECT_EQ(output->m_MotionOutput->m_MotionX.q.w, 1.0f);
        }
        // Having storage for a part does not mean it holds data: the flags start false even when
        // the parts exist.
        EXPECT_FALSE(output->m_MotionPresent || output->m_HumanPresent || output->m_FootIK ||
                     output->m_PlayableIK);
        DestroyAnimationNodeOutput(output, f.allocator);
        // The one live block is the fixture's constant, so each block of the output has been
        // returned.
        EXPECT_EQ(f.allocator.live.size(), 1u) << "only the constant is left";
    }
    RecordingAllocator allocator;
    // Destroying null is allowed, so callers can pass on the result of a refused creation
    // unchecked.
    DestroyAnimationNodeOutput(nullptr, allocator);
}

TEST(VovorazAnimationNodeOutput, CopiesValuesMaskMotionAndHumanPoses)
{
    Fixture f;
    // Both outputs have the same shape, so each part of a has a counterpart in b.
    AnimationNodeOutput* a = CreateAnimationNodeOutput(*f.constant, true, true, false, f.allocator);
    AnimationNodeOutput* b = CreateAnimationNodeOutput(*f.constant, true, true, false, f.allocator);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    // The parts get different values at different indices, so a part that is skipped or written to
    // the wrong place shows up below.
    a->m_Values->m_FloatValues[1] = 7.5f;
    a->m_Mask->m_FloatValues[1] = true;
    a->m_MotionOutput->m_MotionX.t.x = 2.0f;
    a->m_MotionOutput->m_Velocity.y = 3.0f;
    a->m_MotionPresent = true;
    a->m_HumanPose->m_DoFArray[4] = 0.25f;
    a->m_SecondHumanPose->m_DoFArray[5] = 0.5f;
    a->m_HumanPresent = true;

    // Without humanoid the poses stay.
    CopyAnimationNodeOutput(*a, *b, true, false, FullMask());
    EXPECT_EQ(b->m_Values->m_FloatValues[1], 7.5f);
    EXPECT_TRUE(b->m_Mask->m_FloatValues[1]);
    EXPECT_EQ(b->m_MotionOutput->m_MotionX.t.x, 2.0f);
    EXPECT_EQ(b->m_MotionOutput->m_Velocity.y, 3.0f);
    EXPECT_TRUE(b->m_MotionPresent);
    EXPECT_EQ(b->m_HumanPose->m_DoFArray[4], 0.0f);
    EXPECT_FALSE(b->m_HumanPresent);

    // The same call with the humanoid argument set now brings both poses and m_HumanPresent
    // across.
    CopyAnimationNodeOutput(*a, *b, true, true, FullMask());
    EXPECT_EQ(b->m_HumanPose->m_DoFArray[4], 0.25f);
    EXPECT_EQ(b->m_SecondHumanPose->m_DoFArray[5], 0.5f);
    EXPECT_TRUE(b->m_HumanPresent);

    // Clearing: the motion's frame goes (its transforms stay), the poses reset.
    ClearAnimationNodeMotion(*b);
    // After clearing, readers have to go by m_MotionPresent, since m_MotionX still holds the old
    // transform.
    EXPECT_FALSE(b->m_MotionPresent);
    EXPECT_EQ(b->m_MotionOutput->m_Velocity.y, 0.0f);
    EXPECT_EQ(b->m_MotionOutput->m_MotionX.t.x, 2.0f);
    ClearAnimationNodeHuman(*b);
    EXPECT_FALSE(b->m_HumanPresent);
    EXPECT_EQ(b->m_HumanPose->m_DoFArray[4], 0.0f);
    EXPECT_EQ(b->m_SecondHumanPose->m_DoFArray[5], 0.0f);
    // The values are not the motion's or the poses'.
    EXPECT_EQ(b->m_Values->m_FloatValues[1], 7.5f);

    DestroyAnimationNodeOutput(a, f.allocator);
    DestroyAnimationNodeOutput(b, f.allocator);
}

TEST(VovorazAnimationNodeOutput, PartCopiesBetweenOutputsOfDifferentShapes)
{
    Fixture f;
    // Three shapes: human has motion storage and both poses, skipped lacks the second pose, and
    // plain has neither motion nor poses.
    AnimationNodeOutput* human = CreateAnimationNodeOutput(*f.constant, false, true, false, f.allocator);
    AnimationNodeOutput* skipped = CreateAnimationNodeOutput(*f.constant, false, true, true, f.allocator);
    AnimationNodeOutput* plain = CreateAnimationNodeOutput(*f.constant, false, false, false, f.allocator);
    ASSERT_TRUE(human != nullptr && skipped != nullptr && plain != nullptr);
    human->m_HumanPose->m_DoFArray[0] = 1.0f;
    human->m_HumanPresent = true;
    human->m_MotionPresent = true;
    CopyAnimationNodeHuman(*human, *skipped, FullMask());
    EXPECT_EQ(skipped->m_HumanPose->m_DoFArray[0], 1.0f);
    // The source has a second pose and the destination does not; the copy must pass over it and
    // neither create it nor write through null.
    EXPECT_EQ(skipped->m_SecondHumanPose, nullptr);
    EXPECT_TRUE(skipped->m_HumanPresent);
    // An output without motion or poses takes only the flags.
    CopyAnimationNodeMotion(*human, *plain, true, true, FullMask());
    CopyAnimationNodeHuman(*human, *plain, FullMask());
    // Both flags are now true although plain has no storage for these parts, so a set flag does
    // not prove that the matching pointer is non-null.
    EXPECT_TRUE(plain->m_MotionPresent && plain->m_HumanPresent);
    // Clearing must likewise cope with missing parts and still reset the flags.
    ClearAnimationNodeMotion(*plain);
    ClearAnimationNodeHuman(*plain);
    EXPECT_FALSE(plain->m_MotionPresent || plain->m_HumanPresent);
    DestroyAnimationNodeOutput(human, f.allocator);
    DestroyAnimationNodeOutput(skipped, f.allocator);
    DestroyAnimationNodeOutput(plain, f.allocator);
}

TEST(VovorazAnimationNodeOutput, RefusedAllocationsGiveNullAndFreeWhatWasTaken)
{
    // The constant lives in an allocator of its own, so the request counts and live blocks checked
    // below belong to the output alone.
    RecordingAllocator constants;
    ValueArrayConstant* constant = CreateValueArrayConstant(kFloatParameterType, 2, constants);
    ASSERT_NE(constant, nullptr);
    RecordingAllocator counting;
    // A run without refusals records one size per request, which tells the loop how many failure
    // points there are.
    DestroyAnimationNodeOutput(CreateAnimationNodeOutput(*constant, true, true, false, counting), counting);
    const size_t requests = counting.sizes.size();
    EXPECT_EQ(requests, 6u) << "record, values, mask, motion and two poses";
    for (size_t refuseFrom = 0; refuseFrom < requests; ++refuseFrom)
    {
        RecordingAllocator allocator;
        // Refusal starts at each request in turn: at 0 the record itself fails, at 5 the last pose
        // fails with five blocks already taken, and those five must be returned.
        allocator.refuseFrom = int(refuseFrom);
        EXPECT_EQ(CreateAnimationNodeOutput(*constant, true, true, false, allocator), nullptr) << refuseFrom;
        EXPECT_TRUE(allocator.live.empty()) << refuseFrom;
    }
    DestroyValueArrayConstant(constant, constants);
}
} // namespace
