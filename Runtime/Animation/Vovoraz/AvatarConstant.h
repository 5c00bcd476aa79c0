#pragma once
// The compiled avatar: its full skeleton with the default local pose, the optional human description,
// the maps between the human skeleton's nodes and the avatar skeleton's, and the transform path hash of
// every avatar node (the avatar skeleton's node IDs).
//
// This is the record's least form, built in memory by CreateAvatarConstant; it has no stored form yet
// (the avatar asset's reader that will bring one checks the indices it reads). The routines that use an
// avatar constant trust its indices.
//
// A constant is built and destroyed on one thread and only read afterwards, from any thread.

#include <cstdint>

#include "Runtime/Animation/Vovoraz/Allocator.h"
#include "Runtime/Animation/Vovoraz/HumanConstant.h"
#include "Runtime/Animation/Vovoraz/OffsetPtr.h"
#include "Runtime/Animation/Vovoraz/Skeleton.h"

namespace vovoraz
{

struct AvatarConstant
{
    OffsetPtr<Skeleton> m_AvatarSkeleton;
    OffsetPtr<SkeletonPose> m_AvatarSkeletonPose; // default local pose of the avatar skeleton
    OffsetPtr<HumanConstant> m_Human;             // null for an avatar without a human description
    // Human-skeleton node -> avatar-skeleton node, -1 for none; entry 0 is the avatar node of the human root.
    uint32_t m_HumanSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonIndexArray;
    // Avatar-skeleton node -> human-skeleton node, -1 for none.
    uint32_t m_HumanSkeletonReverseIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonReverseIndexArray;
    // The transform path hash of each avatar-skeleton node.
    uint32_t m_SkeletonNameIDCount = 0;
    OffsetPtr<uint32_t> m_SkeletonNameIDArray;
};

// A constant with copies of skeleton, pose (its first min(pose count, node count) entries, identity
// after them) and, when given, human (with its skeleton, reference pose and hand records); the node maps
// match the two skeletons by node ID. Null when the allocator refuses a block (what was taken goes back).
AvatarConstant* CreateAvatarConstant(const Skeleton& skeleton, const SkeletonPose& pose,
                                     const HumanConstant* human, memory::RuntimeBaseAllocator& allocator);
// Gives back every block of a constant made by CreateAvatarConstant; null is ignored.
void DestroyAvatarConstant(AvatarConstant* constant, memory::RuntimeBaseAllocator& allocator);

inline bool AvatarConstantIsHumanoid(const AvatarConstant& constant)
{
    return HumanConstantIsHumanoid(constant.m_Human.Get());
}

} // namespace vovoraz
