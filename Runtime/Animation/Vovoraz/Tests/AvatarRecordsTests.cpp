// The avatar input and memory records: their creation values, the first-evaluation rule, the memory's
// 166-byte block used in place in both offset widths, the streamed xform, and the hand helpers.

#include "Runtime/Animation/Vovoraz/AvatarRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

using namespace vovoraz;

namespace
{
constexpr int32_t kNarrowTarget = -2; // packs with 4-byte offset slots
constexpr int32_t kWideTarget = 19;   // packs with 8-byte offset slots

bool IsIdentity(const xform& x)
{
    return x.t.x == 0 && x.t.y == 0 && x.t.z == 0 && x.q.x == 0 && x.q.y == 0 && x.q.z == 0 && x.q.w == 1 &&
           x.s.x == 1 && x.s.y == 1 && x.s.z == 1;
}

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
    memory::HeapAllocator allocator(kMemAnimation);
    AvatarInput* input = CreateAvatarInput(allocator);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->m_DeltaTime, 0.0f);
    EXPECT_EQ(input->m_TargetIndex, -1);
    EXPECT_EQ(input->m_TargetNormalizedTime, 1.0f);
    EXPECT_EQ(input->m_FeetPivotFactor, 1.0f);
    EXPECT_FALSE(input->m_StabilizeFeet || input->m_Retargeting || input->m_LinearVelocityBlending ||
                 input->m_GoalIK || input->m_RootMotion || input->m_HumanIK);

    AvatarMemory* memory = CreateAvatarMemory(allocator);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % 16, 0u);
    EXPECT_TRUE(IsIdentity(memory->m_AvatarX) && IsIdentity(memory->m_LeftFootX) &&
                IsIdentity(memory->m_RightFootX));
    EXPECT_EQ(memory->m_Pivot.x + memory->m_Pivot.y + memory->m_Pivot.z + memory->m_Pivot.w, 0.0f);
    EXPECT_EQ(memory->m_PivotWeight, 0.5f);
    EXPECT_TRUE(memory->m_FirstEval);
    EXPECT_FALSE(memory->m_SkeletonPoseOutputReady);

    DestroyAvatarInput(input, allocator);
    DestroyAvatarMemory(memory, allocator);
    DestroyAvatarInput(nullptr, allocator);
    DestroyAvatarMemory(nullptr, allocator);
}

TEST(VovorazAvatarRecords, FirstEvaluationLastsWhileTheDeltaIsZero)
{
    struct Case
    {
        std::vector<float> deltas;
        bool first;
    };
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

TEST(VovorazAvatarRecords, MemoryPacksTo166BytesUsedInPlace)
{
    AvatarMemory memory;
    memory.m_AvatarX = Sample(1.0f);
    memory.m_LeftFootX = Sample(10.0f);
    memory.m_RightFootX = Sample(20.0f);
    memory.m_Pivot = float4{1, 2, 3, 4};
    memory.m_PivotWeight = 0.25f;
    memory.m_FirstEval = false;
    memory.m_SkeletonPoseOutputReady = true;
    EXPECT_EQ(BlobSizeAvatarMemory(memory, false), 166u);
    EXPECT_EQ(BlobSizeAvatarMemory(memory, true), 166u);
    for (int32_t target : {kNarrowTarget, kWideTarget})
    {
        dynamic_array<uint8_t> packed(kMemTempAlloc);
        ASSERT_TRUE(BlobWriteAvatarMemory(memory, packed, target, false)) << target;
        ASSERT_GE(packed.size(), 166u) << target;
        EXPECT_LE(packed.size(), sizeof(AvatarMemory)) << target;
        AvatarMemory used;
        std::memcpy(&used, packed.data(), packed.size());
        EXPECT_EQ(used.m_LeftFootX.t.y, 11.0f) << target;
        EXPECT_EQ(used.m_RightFootX.s.z, 80.0f) << target;
        EXPECT_EQ(used.m_AvatarX.q.w, -0.5f) << target;
        EXPECT_EQ(used.m_Pivot.w, 4.0f) << target;
        EXPECT_EQ(used.m_PivotWeight, 0.25f) << target;
        EXPECT_FALSE(used.m_FirstEval) << target;
        EXPECT_TRUE(used.m_SkeletonPoseOutputReady) << target;
    }
}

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
    holder.value.t.unused = 99.0f;
    holder.value.s.unused = 98.0f;
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(WriteValueToMemory(holder, bytes));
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
    for (size_t i = 0; i < HandPose::kFingerValueCount; ++i)
        pose.m_DoFArray[i] = float(i + 1);
    pose.m_Override = pose.m_CloseOpen = pose.m_InOut = pose.m_Grab = 1.0f;

    HandPose copy;
    InitHandPose(copy);
    copy.m_Grab = 0.75f;
    CopyHandPoseDoF(pose, copy);
    for (size_t i = 0; i < HandPose::kFingerValueCount; ++i)
        EXPECT_EQ(copy.m_DoFArray[i], float(i + 1)) << i;
    EXPECT_EQ(copy.m_Grab, 0.75f) << "only the finger values are copied";
    EXPECT_TRUE(IsIdentity(copy.m_GrabX));

    InitHandPose(pose);
    EXPECT_TRUE(IsIdentity(pose.m_GrabX));
    for (float value : pose.m_DoFArray)
        EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(pose.m_Override + pose.m_CloseOpen + pose.m_InOut + pose.m_Grab, 0.0f);

    std::string names;
    for (int i = -1; i <= kHandFingerCount; ++i)
        names += std::string(FingerName(i)) + ",";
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
} // namespace
