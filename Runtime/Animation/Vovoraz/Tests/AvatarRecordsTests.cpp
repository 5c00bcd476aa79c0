// The avatar records: the input's and memory's creation values, the first-evaluation rule, the memory's
// 166-byte block used in place in both offset widths, the workspace and output poses by rig, the dynamic
// values, refused allocations, the streamed xform, and the hand helpers.

#include "Runtime/Animation/Vovoraz/AvatarRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Animation/Vovoraz/AvatarConstant.h"
#include "Runtime/Animation/Vovoraz/ControllerConstant.h"
#include "Runtime/Animation/Vovoraz/RootMotionResult.h"
#include "Runtime/Animation/Vovoraz/Tests/VovorazPoseTestSupport.h"
#include "Runtime/Animation/Vovoraz/ValueArray.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

using namespace vovoraz;
using namespace vovoraz_test;

namespace
{
constexpr int32_t kNarrowTarget = -2; // packs with 4-byte offset slots
constexpr int32_t kWideTarget = 19;   // packs with 8-byte offset slots

// The compare is exact, so it holds for values set to identity, not for ones that come near it
// through arithmetic. The unused fourth lane of t and s is left out.
bool IsIdentity(const xform& x)
{
    return x.t.x == 0 && x.t.y == 0 && x.t.z == 0 && x.q.x == 0 && x.q.y == 0 && x.q.z == 0 && x.q.w == 1 &&
           x.s.x == 1 && x.s.y == 1 && x.s.z == 1;
}

// Gives t, q and s distinct, exactly representable values, so a shifted or swapped field shows up
// and results can be compared without a tolerance. Sample(10) has t = (10, 11, 12) and s = (20,
// 30, 40); the quaternion has length 1, as 4 x 0.25 = 1.
xform Sample(float base)
{
    xform x;
    x.t = float3{base, base + 1, base + 2, 0};
    x.q = float4{0.5f, -0.5f, 0.5f, -0.5f};
    x.s = float3{base * 2, base * 3, base * 4, 0};
    return x;
}

TEST(VovorazAvatarRecords, CreationValues)
{
    // One allocator serves both creation and destruction, as each record has to go back to the
    // allocator it came from.
    memory::HeapAllocator allocator(kMemAnimation);
    AvatarInput* input = CreateAvatarInput(allocator);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->m_DeltaTime, 0.0f);
    EXPECT_EQ(input->m_TargetIndex, -1);
    EXPECT_EQ(input->m_TargetNormalizedTime, 1.0f);
    EXPECT_EQ(input->m_FeetPivotFactor, 1.0f);
    // The flags are joined into one check, so a failure tells that some flag starts set but not
    // which one.
    EXPECT_FALSE(input->m_StabilizeFeet || input->m_Retargeting || input->m_LinearVelocityBlending ||
                 input->m_GoalIK || input->m_RootMotion || input->m_HumanIK);

    AvatarMemory* memory = CreateAvatarMemory(allocator);
    ASSERT_NE(memory, nullptr);
    // The record holds 16-byte vectors, so the block has to start on a 16-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % 16, 0u);
    EXPECT_TRUE(IsIdentity(memory->m_AvatarX) && IsIdentity(memory->m_LeftFootX) &&
                IsIdentity(memory->m_RightFootX));
    EXPECT_EQ(memory->m_Pivot.x + memory->m_Pivot.y + memory->m_Pivot.z + memory->m_Pivot.w, 0.0f);
    EXPECT_EQ(memory->m_PivotWeight, 0.5f);
    EXPECT_TRUE(memory->m_FirstEval);
    EXPECT_FALSE(memory->m_SkeletonPoseOutputReady);

    DestroyAvatarInput(input, allocator);
    DestroyAvatarMemory(memory, allocator);
    // Null is accepted by both destroy functions, so callers can release a record that was never
    // made without testing it first.
    DestroyAvatarInput(nullptr, allocator);
    DestroyAvatarMemory(nullptr, allocator);
}

// Each case feeds its deltas in order to a fresh record. The flag starts true, drops at the first
// delta that is not zero, negative ones included, and stays down: 0, 0.016, 0 ends false although
// the last step is zero again.
TEST(VovorazAvatarRecords, FirstEvaluationLastsWhileTheDeltaIsZero)
{
    struct Case
    {
        std::vector<float> deltas;
        bool first;
    };
    // The empty list takes no step at all, so it checks the value the record is constructed with.
    const Case cases[] = {
        {{}, true},        {{0.0f}, true},   {{0.0f, 0.0f}, true},
        {{0.016f}, false}, {{-0.5f}, false}, {{0.0f, 0.016f, 0.0f}, false},
    };
    for (const Case& c : cases)
    {
        AvatarMemory memory;
        for (float delta : c.deltas)
            UpdateAvatarMemoryFirstEval(memory, delta);
        EXPECT_EQ(memory.m_FirstEval, c.first) << c.deltas.size() << " steps";
    }
}

// The 166 bytes are three xforms of three 16-byte vectors (144), the pivot (16), its weight (4)
// and the two flags (2). A new or resized field changes this sum, and with it the packed format.
TEST(VovorazAvatarRecords, MemoryPacksTo166BytesUsedInPlace)
{
    AvatarMemory memory;
    // Each field gets a value other than its creation value, so one that the writer skipped would
    // not pass by chance.
    memory.m_AvatarX = Sample(1.0f);
    memory.m_LeftFootX = Sample(10.0f);
    memory.m_RightFootX = Sample(20.0f);
    memory.m_Pivot = float4{1, 2, 3, 4};
    memory.m_PivotWeight = 0.25f;
    memory.m_FirstEval = false;
    memory.m_SkeletonPoseOutputReady = true;
    // The record holds no offset slots, so the size is the same for either value of the flag.
    EXPECT_EQ(BlobSizeAvatarMemory(memory, false), 166u);
    EXPECT_EQ(BlobSizeAvatarMemory(memory, true), 166u);
    for (int32_t target : {kNarrowTarget, kWideTarget})
    {
        dynamic_array<uint8_t> packed(kMemTempAlloc);
        ASSERT_TRUE(BlobWriteAvatarMemory(memory, packed, target, false)) << target;
        // The writer may pad the block past its 166 bytes of content, but not past the size of the
        // record, which has to hold the whole copy below.
        ASSERT_GE(packed.size(), 166u) << target;
        EXPECT_LE(packed.size(), sizeof(AvatarMemory)) << target;
        AvatarMemory used;
        // The bytes are laid over the record without any parsing, so this works only while the
        // packed offsets equal the member offsets of AvatarMemory.
        std::memcpy(&used, packed.data(), packed.size());
        // One component is read from each of several fields: 10 + 1 = 11 for the left foot's t.y,
        // and 20 x 4 = 80 for the right foot's s.z.
        EXPECT_EQ(used.m_LeftFootX.t.y, 11.0f) << target;
        EXPECT_EQ(used.m_RightFootX.s.z, 80.0f) << target;
        EXPECT_EQ(used.m_AvatarX.q.w, -0.5f) << target;
        EXPECT_EQ(used.m_Pivot.w, 4.0f) << target;
        EXPECT_EQ(used.m_PivotWeight, 0.25f) << target;
        EXPECT_FALSE(used.m_FirstEval) << target;
        EXPECT_TRUE(used.m_SkeletonPoseOutputReady) << target;
    }
}

// WriteValueToMemory is given an object with a Transfer method; this wrapper supplies one and
// passes the stream on to StreamWriteXform.
struct XformHolder
{
    xform value;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        StreamWriteXform(value, transfer);
    }
};

TEST(VovorazAvatarRecords, StreamedXformIsTenFloats)
{
    XformHolder holder{Sample(1.0f)};
    // Odd values in the unused lanes make it visible if a writer streams all four lanes of a
    // vector: the size would grow and 99 would follow the 3.
    holder.value.t.unused = 99.0f;
    holder.value.s.unused = 98.0f;
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(WriteValueToMemory(holder, bytes));
    // Ten floats of 4 bytes: three of t, four of q, three of s, in that order and with no padding
    // between them.
    ASSERT_EQ(bytes.size(), 40u);
    float floats[10];
    std::memcpy(floats, bytes.data(), sizeof(floats));
    const float expected[10] = {1, 2, 3, 0.5f, -0.5f, 0.5f, -0.5f, 2, 3, 4};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(floats[i], expected[i]) << i;
}

TEST(VovorazAvatarRecords, HandHelpers)
{
    HandPose pose;
    pose.m_GrabX = Sample(3.0f);
    // Every slot gets its own number, so a copy that is shifted or stops early is caught at the
    // index where it goes wrong.
    for (size_t i = 0; i < HandPose::kFingerValueCount; ++i)
        pose.m_DoFArray[i] = float(i + 1);
    pose.m_Override = pose.m_CloseOpen = pose.m_InOut = pose.m_Grab = 1.0f;

    HandPose copy;
    InitHandPose(copy);
    // 0.75 is neither the source's 1 nor the 0 that InitHandPose leaves, so a copy that touched
    // this field or reset it would be noticed.
    copy.m_Grab = 0.75f;
    CopyHandPoseDoF(pose, copy);
    for (size_t i = 0; i < HandPose::kFingerValueCount; ++i)
        EXPECT_EQ(copy.m_DoFArray[i], float(i + 1)) << i;
    EXPECT_EQ(copy.m_Grab, 0.75f) << "only the finger values are copied";
    EXPECT_TRUE(IsIdentity(copy.m_GrabX));

    // Running it on a filled pose shows that it writes all the fields itself and does not lean on
    // a freshly constructed record.
    InitHandPose(pose);
    EXPECT_TRUE(IsIdentity(pose.m_GrabX));
    for (float value : pose.m_DoFArray)
        EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(pose.m_Override + pose.m_CloseOpen + pose.m_InOut + pose.m_Grab, 0.0f);

    std::string names;
    // The loop goes one step past both ends of the range. An index outside has to give an empty
    // name, not null, since the result is turned into a std::string here.
    for (int i = -1; i <= kHandFingerCount; ++i)
        names += std::string(FingerName(i)) + ",";
    // The leading comma is the empty name of index -1 and the last one that of the index equal to
    // the count; the names between them fix the order of the indices.
    EXPECT_EQ(names, ",Thumb,Index,Middle,Ring,Little,,");
    names.clear();
    for (int i = -1; i <= kHandPhalangeCount; ++i)
        names += std::string(PhalangeName(i)) + ",";
    EXPECT_EQ(names, ",Proximal,Intermediate,Distal,,");
    names.clear();
    for (int i = -1; i <= kHandFingerDoFCount; ++i)
        names += std::string(FingerDoFName(i)) + ",";
    EXPECT_EQ(names, ",1 Stretched,Spread,2 Stretched,3 Stretched,,");
}
// An avatar constant pointing at test skeletons: an avatar skeleton of avatarNodes nodes (none for -1)
// and, unless humanNodes is -1, a human whose skeleton has that many nodes.
struct Rig
{
    // The rig owns the skeletons because the constant only points at them. They are declared
    // before it, so they are destroyed after it.
    std::unique_ptr<TestSkeleton> avatarSkeleton;
    std::unique_ptr<TestSkeleton> humanSkeleton;
    HumanConstant human;
    AvatarConstant constant;
    int avatarNodes;
    int humanNodes;

    // A chain of nodes (none for 0 or less).
    static std::unique_ptr<TestSkeleton> Chain(int nodes)
    {
        // Each list gives the parent index of every node, -1 for the root. Only the counts 2, 3
        // and 4 have a case; another count falls through to the empty skeleton, so a test that
        // needs a new size has to add one here.
        switch (nodes)
        {
            case 2:
                return std::make_unique<TestSkeleton>(std::initializer_list<int32_t>{-1, 0});
            case 3:
                return std::make_unique<TestSkeleton>(std::initializer_list<int32_t>{-1, 0, 1});
            case 4:
                return std::make_unique<TestSkeleton>(std::initializer_list<int32_t>{-1, 0, 1, 2});
            default:
                return std::make_unique<TestSkeleton>(std::initializer_list<int32_t>{});
        }
    }
    Rig(int avatar, int humanCount) : avatarNodes(avatar), humanNodes(humanCount)
    {
        avatarSkeleton = Chain(avatarNodes);
        humanSkeleton = Chain(humanNodes);
        // A count of 0 attaches a skeleton without nodes, while -1 leaves the pointer unset. The
        // tests use both, as the creation functions have to cope with either.
        if (avatarNodes >= 0)
            constant.m_AvatarSkeleton.Set(&avatarSkeleton->Get());
        if (humanNodes >= 0)
        {
            human.m_HumanSkeleton.Set(&humanSkeleton->Get());
            constant.m_Human.Set(&human);
        }
    }
    // The constant points into this object's own human member, so a copied rig would still refer
    // to the human of the original.
    Rig(const Rig&) = delete;
};

TEST(VovorazAvatarRecords, WorkspaceHasHumanPosesOnlyForAHumanOnAnAvatarSkeleton)
{
    struct Case
    {
        const char* what;
        int avatarNodes;
        int humanNodes;
        bool poses;
    };
    // The avatar and human counts differ in each row, so a pose sized from the wrong skeleton
    // gives a wrong m_Count: the second row must give 2, not 4.
    const Case cases[] = {
        {"generic rig", 3, -1, false},
        {"human", 4, 2, true},
        {"human with an empty skeleton", 4, 0, false},
        {"human without an avatar skeleton", -1, 2, false},
    };
    for (const Case& c : cases)
    {
        Rig rig(c.avatarNodes, c.humanNodes);
        RecordingAllocator allocator;
        AvatarWorkspace* workspace = CreateAvatarWorkspace(rig.constant, allocator);
        ASSERT_NE(workspace, nullptr) << c.what;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(workspace) % 16, 0u) << c.what;
        EXPECT_TRUE(IsIdentity(workspace->m_AvatarX)) << c.what;
        EXPECT_FALSE(workspace->m_IKOnFeet || workspace->m_IKPass || workspace->m_Reserved) << c.what;
        SkeletonPose* poses[] = {workspace->m_BodySkeletonPoseWs, workspace->m_BodySkeletonPoseWsA,
                                 workspace->m_BodySkeletonPoseWsB};
        for (SkeletonPose* pose : poses)
        {
            // The three poses exist together or not at all. They need an avatar skeleton as well
            // as a human skeleton with at least one node.
            EXPECT_EQ(pose != nullptr, c.poses) << c.what;
            if (pose != nullptr)
            {
                EXPECT_EQ(pose->m_Count, uint32_t(c.humanNodes)) << c.what;
            }
        }
        DestroyAvatarWorkspace(workspace, allocator);
        // Nothing may stay live after the destroy call, which therefore has to give back the poses
        // as well as the workspace itself.
        EXPECT_TRUE(allocator.live.empty()) << c.what;
    }
    RecordingAllocator allocator;
    DestroyAvatarWorkspace(nullptr, allocator);
}

TEST(VovorazAvatarRecords, OutputPosesFollowTheRigAndTheTransformHierarchy)
{
    struct Case
    {
        const char* what;
        int avatarNodes;
        int humanNodes;
        bool hierarchy;
        bool outputPose;
        bool defaultPose;
        bool humanPoses;
    };
    // Both skeleton poses need avatar nodes. The default pose is made only without a transform
    // hierarchy; the output pose is also made with one if the rig has a human. The human poses
    // follow the human alone, even with no avatar skeleton, unlike those of the workspace.
    const Case cases[] = {
        {"generic, no hierarchy", 3, -1, false, true, true, false},
        {"generic, hierarchy", 3, -1, true, false, false, false},
        {"human, no hierarchy", 3, 2, false, true, true, true},
        {"human, hierarchy", 3, 2, true, true, false, true},
        {"no avatar skeleton, human", -1, 2, false, false, false, true},
        {"empty avatar skeleton", 0, -1, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        Rig rig(c.avatarNodes, c.humanNodes);
        RecordingAllocator allocator;
        AvatarOutput* output = CreateAvatarOutput(rig.constant, c.hierarchy, allocator);
        ASSERT_NE(output, nullptr) << c.what;
        EXPECT_EQ(output->m_SkeletonPoseOutput != nullptr, c.outputPose) << c.what;
        EXPECT_EQ(output->m_SkeletonPoseDefault != nullptr, c.defaultPose) << c.what;
        if (output->m_SkeletonPoseOutput != nullptr)
        {
            EXPECT_EQ(output->m_SkeletonPoseOutput->m_Count, uint32_t(c.avatarNodes)) << c.what;
        }
        if (output->m_SkeletonPoseDefault != nullptr)
        {
            EXPECT_EQ(output->m_SkeletonPoseDefault->m_Count, uint32_t(c.avatarNodes)) << c.what;
        }
        // This pose depends on the avatar's nodes only, so it is expected in the hierarchy rows
        // too, where the output may have none.
        SkeletonPose* fromAvatar = CreateSkeletonPoseFromAvatar(rig.constant, allocator);
        EXPECT_EQ(fromAvatar != nullptr, c.avatarNodes > 0) << c.what;
        if (fromAvatar != nullptr)
        {
            EXPECT_EQ(fromAvatar->m_Count, uint32_t(c.avatarNodes)) << c.what;
        }
        // Rows without avatar nodes pass null here. The pose does not belong to the output, so it
        // has to be released on its own before the live blocks are checked.
        DestroySkeletonPose(fromAvatar, allocator);
        for (HumanPose* pose :
             {output->m_HumanPoseBaseOutput, output->m_HumanPoseOutput, output->m_HumanPoseLayerOutput})
        {
            EXPECT_EQ(pose != nullptr, c.humanPoses) << c.what;
            if (pose != nullptr)
            {
                EXPECT_EQ(reinterpret_cast<uintptr_t>(pose) % 16, 0u) << c.what;
                EXPECT_TRUE(IsIdentity(pose->m_RootX)) << c.what;
            }
        }
        // CreateAvatarOutput leaves the dynamic values unset; they come from a separate call that
        // takes the bindings' constant.
        EXPECT_EQ(output->m_DynamicValuesOutput, nullptr) << c.what;
        DestroyAvatarOutput(output, allocator);
        EXPECT_TRUE(allocator.live.empty()) << c.what;
    }
    RecordingAllocator allocator;
    DestroyAvatarOutput(nullptr, allocator);
}

TEST(VovorazAvatarRecords, DynamicValuesComeFromTheBindingsConstant)
{
    RecordingAllocator allocator;
    // The two constants differ in type and count, so it can be told which one the current values
    // were made from.
    ValueArrayConstant* floats = CreateValueArrayConstant(kFloatParameterType, 3, allocator);
    ValueArrayConstant* positions = CreateValueArrayConstant(kPositionValueType, 2, allocator);
    ASSERT_TRUE(floats != nullptr && positions != nullptr);
    Rig rig(3, -1);
    AvatarOutput* output = CreateAvatarOutput(rig.constant, false, allocator);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->m_MotionOutput, nullptr);
    ASSERT_TRUE(CreateAvatarDynamicValues(*output, false, *floats, allocator));
    ASSERT_TRUE(output->m_DynamicValuesOutput != nullptr && output->m_DynamicValuesMask != nullptr);
    EXPECT_EQ(output->m_DynamicValuesOutput->m_FloatCount, 3u);
    EXPECT_EQ(output->m_MotionOutput, nullptr) << "no root motion, no motion output";
    // Made again from another constant with root motion: the first ones go back.
    ASSERT_TRUE(CreateAvatarDynamicValues(*output, true, *positions, allocator));
    // A float count of 0 shows that the second call replaced the earlier values and did not add to
    // them.
    EXPECT_EQ(output->m_DynamicValuesOutput->m_FloatCount, 0u);
    EXPECT_EQ(output->m_DynamicValuesOutput->m_PositionCount, 2u);
    ASSERT_NE(output->m_MotionOutput, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(output->m_MotionOutput) % 16, 0u);
    EXPECT_TRUE(IsIdentity(output->m_MotionOutput->m_MotionX));
    DestroyAvatarDynamicValues(*output, allocator);
    // The pointers are cleared as well as freed, so the same output can be filled again below and
    // destroyed without a double free.
    EXPECT_EQ(output->m_DynamicValuesOutput, nullptr);
    EXPECT_EQ(output->m_DynamicValuesMask, nullptr);
    EXPECT_EQ(output->m_MotionOutput, nullptr);
    ASSERT_TRUE(CreateAvatarDynamicValues(*output, true, *floats, allocator));
    DestroyAvatarOutput(output, allocator); // frees the dynamic values and the motion output too
    // The constants are only read while the values are made and stay the caller's, so they are
    // released separately from the output.
    DestroyValueArrayConstant(floats, allocator);
    DestroyValueArrayConstant(positions, allocator);
    EXPECT_TRUE(allocator.live.empty());
}

TEST(VovorazAvatarRecords, RefusedDynamicValuesLeaveNothingBehind)
{
    Rig rig(3, -1);
    RecordingAllocator allocator;
    ValueArrayConstant* floats = CreateValueArrayConstant(kFloatParameterType, 2, allocator);
    AvatarOutput* output = CreateAvatarOutput(rig.constant, false, allocator);
    ASSERT_TRUE(floats != nullptr && output != nullptr);
    // The constant and the output stay alive through all the rounds, so a refused call must return
    // to this count, not to zero.
    const size_t kept = allocator.live.size();
    // The values, the mask, then the motion output: each refused in turn.
    for (int refused = 0; refused < 3; ++refused)
    {
        // The size list grows with the requests, so its length is the index of the next one.
        // Adding 1 lets the values through and refuses the mask.
        allocator.refuseFrom = int(allocator.sizes.size()) + refused;
        EXPECT_FALSE(CreateAvatarDynamicValues(*output, true, *floats, allocator)) << refused;
        // The same output goes through the next round, so a failed call must not leave pointers to
        // blocks it has already released.
        EXPECT_TRUE(output->m_DynamicValuesOutput == nullptr && output->m_DynamicValuesMask == nullptr &&
                    output->m_MotionOutput == nullptr)
            << refused;
        EXPECT_EQ(allocator.live.size(), kept) << refused;
    }
    allocator.refuseFrom = -1;
    DestroyAvatarOutput(output, allocator);
    DestroyValueArrayConstant(floats, allocator);
    EXPECT_TRUE(allocator.live.empty());
}

TEST(VovorazAvatarRecords, RefusedAllocationsGiveNullAndFreeWhatWasTaken)
{
    // A rig with both skeletons and no hierarchy makes each record take all its optional poses,
    // which gives the largest number of requests to refuse.
    Rig rig(3, 2);
    // Each record is made once to count its requests, then with each request refused in turn.
    const std::function<bool(RecordingAllocator&)> makers[] = {
        [&](RecordingAllocator& allocator)
        {
            AvatarWorkspace* workspace = CreateAvatarWorkspace(rig.constant, allocator);
            // On a refused allocation this passes null, so the makers also rely on the destroy
            // functions accepting it.
            DestroyAvatarWorkspace(workspace, allocator);
            return workspace != nullptr;
        },
        [&](RecordingAllocator& allocator)
        {
            AvatarOutput* output = CreateAvatarOutput(rig.constant, false, allocator);
            DestroyAvatarOutput(output, allocator);
            return output != nullptr;
        },
    };
    for (size_t m = 0; m < 2; ++m)
    {
        RecordingAllocator counting;
        ASSERT_TRUE(makers[m](counting)) << m;
        const size_t requests = counting.sizes.size();
        // The workspace with three poses needs at least 4 blocks, the output with two skeleton
        // poses and three human poses at least 6. These are lower bounds, as a pose may take more
        // than one block.
        EXPECT_GE(requests, m == 0 ? 4u : 6u) << m << ": the record and its poses";
        // Index 0 refuses the record itself and the last index only the final block. Even then the
        // result must be null, with all the earlier blocks given back.
        for (size_t refuseFrom = 0; refuseFrom < requests; ++refuseFrom)
        {
            RecordingAllocator allocator;
            allocator.refuseFrom = int(refuseFrom);
            EXPECT_FALSE(makers[m](allocator)) << m << " refused from " << refuseFrom;
            EXPECT_TRUE(allocator.live.empty()) << m << " refused from " << refuseFrom;
        }
    }
    RecordingAllocator allocator;
    // With the first request refused, neither record can be had, and null is the only sign of
    // failure the caller gets.
    allocator.refuseFrom = 0;
    EXPECT_EQ(CreateAvatarInput(allocator), nullptr);
    EXPECT_EQ(CreateAvatarMemory(allocator), nullptr);
}
} // namespace
