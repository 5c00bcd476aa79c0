#pragma once
// Helpers of the humanoid tests: the stick avatar with a local and a global pose of its human skeleton,
// and the comparison of rotations up to their sign.

#include <gtest/gtest.h>

#include "Runtime/Animation/Vovoraz/HumanStickAvatar.h"
#include "Runtime/Animation/Vovoraz/Tests/VovorazPoseTestSupport.h"
#include "Runtime/Animation/Vovoraz/Xform.h"

namespace vovoraz_test
{

// a and b name the same rotation (q and -q do).
inline ::testing::AssertionResult SameRotationAs(const vovoraz::float4& a, const vovoraz::float4& b,
                                                 float tolerance = 1e-5f)
{
    return Near4(vovoraz::QuatAlign(b, a), b, tolerance);
}

// The stick avatar's constant, whose human constant the test may change, with a local pose (the
// reference pose) and a global pose (identity entries) of the human skeleton.
struct Stick
{
    RecordingAllocator allocator;
    vovoraz::AvatarConstant* avatar = vovoraz::CreateStickAvatar(allocator);
    vovoraz::HumanConstant& human = *avatar->m_Human;
    const vovoraz::Skeleton& skeleton = *human.m_HumanSkeleton;
    vovoraz::SkeletonPose* local = vovoraz::CreateSkeletonPose(skeleton, allocator);
    vovoraz::SkeletonPose* global = vovoraz::CreateSkeletonPose(skeleton, allocator);
    vovoraz::SkeletonPose* scratch = vovoraz::CreateSkeletonPose(skeleton, allocator);

    Stick() { vovoraz::SkeletonPoseCopy(*human.m_ReferencePose, *local); }
    ~Stick()
    {
        vovoraz::DestroySkeletonPose(scratch, allocator);
        vovoraz::DestroySkeletonPose(global, allocator);
        vovoraz::DestroySkeletonPose(local, allocator);
        vovoraz::DestroyAvatarConstant(avatar, allocator);
    }
    Stick(const Stick&) = delete;
    Stick& operator=(const Stick&) = delete;

    int32_t Node(int32_t bone) const { return human.m_BoneNodeIndex[bone]; }
    vovoraz::xform& At(vovoraz::SkeletonPose* pose, int32_t bone)
    {
        return pose->m_Poses[static_cast<uint32_t>(Node(bone))];
    }
    void Place(int32_t bone, float x, float y, float z)
    {
        At(global, bone).t = vovoraz::float3{x, y, z, 0.0f};
    }
};

} // namespace vovoraz_test
