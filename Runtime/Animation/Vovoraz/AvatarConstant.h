#pragma once
// The compiled avatar: its full skeleton with the default local pose, the optional human description,
// the maps between the human skeleton's nodes and the avatar skeleton's, and the transform path hash of
// every avatar node (the avatar skeleton's node IDs).
//
// Built in memory by CreateAvatarConstant, or read from an avatar object's stored bytes (Transfer, in the
// order: the avatar skeleton and its pose, the default pose, the node IDs, the human, the two node maps,
// then the root-motion bone, its transform, its chain and the chain's map). The routines that use an
// avatar constant trust its indices: a read one passes CheckAvatarConstant before anything uses it.
//
// A constant is built and destroyed on one thread and only read afterwards, from any thread.

#include <cstdint>

#include "Runtime/Animation/Vovoraz/Allocator.h"
#include "Runtime/Animation/Vovoraz/BlobTransfer.h"
#include "Runtime/Animation/Vovoraz/HumanBody.h"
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

    // The pose the nodes above the root-motion bone take when it is re-rooted; null: the avatar
    // skeleton pose.
    OffsetPtr<SkeletonPose> m_DefaultPose;
    // The avatar-skeleton node whose motion is the root motion of a generic rig, -1 for none.
    int32_t m_RootMotionBoneIndex = -1;
    xform m_RootMotionBoneX;
    // The chain from the avatar root (node 0) down to the root-motion bone (the last node), and for
    // each of its nodes the avatar-skeleton node with the same ID (-1 for none). Built only for an
    // avatar without a human that names a root-motion bone.
    OffsetPtr<Skeleton> m_RootMotionSkeleton;
    uint32_t m_RootMotionSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_RootMotionSkeletonIndexArray;

    static const char* GetTypeString() { return "AvatarConstant"; }
    void SetNewRecordDefaults()
    {
        m_RootMotionBoneIndex = -1;
        m_RootMotionBoneX = xform();
    }
    // Every pointee is stored inline; an absent one is stored as an empty record, which the check after a
    // read turns back into an absent one.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        constexpr uint32_t kNone = kNoTransferMetaFlags;
        constexpr uint32_t kMax = Skeleton::kMaxStoredNodes;
        transfer.Transfer(m_AvatarSkeleton, "m_AvatarSkeleton");
        transfer.Transfer(m_AvatarSkeletonPose, "m_AvatarSkeletonPose");
        transfer.Transfer(m_DefaultPose, "m_DefaultPose");
        TransferOffsetArray(transfer, "m_SkeletonNameIDArray", m_SkeletonNameIDCount, m_SkeletonNameIDArray,
                            kNone, kMax);
        transfer.Transfer(m_Human, "m_Human");
        TransferOffsetArray(transfer, "m_HumanSkeletonIndexArray", m_HumanSkeletonIndexCount,
                            m_HumanSkeletonIndexArray, kNone, kMax);
        TransferOffsetArray(transfer, "m_HumanSkeletonReverseIndexArray", m_HumanSkeletonReverseIndexCount,
                            m_HumanSkeletonReverseIndexArray, kNone, kMax);
        transfer.Transfer(m_RootMotionBoneIndex, "m_RootMotionBoneIndex");
        transfer.Transfer(m_RootMotionBoneX, "m_RootMotionBoneX");
        transfer.Transfer(m_RootMotionSkeleton, "m_RootMotionSkeleton");
        TransferOffsetArray(transfer, "m_RootMotionSkeletonIndexArray", m_RootMotionSkeletonIndexCount,
                            m_RootMotionSkeletonIndexArray, kNone, kMax);
    }
};

// A zeroed constant (no skeleton, no human, no root-motion bone) in allocator; what a read fills.
AvatarConstant* CreateEmptyAvatarConstant(memory::RuntimeBaseAllocator& allocator);

// Whether every index of a read constant stays inside what it indexes, so that the routines that trust
// it may use it: each skeleton's parents come before their nodes and its joint-frame indices name its
// frames, it has one node ID per node; the avatar pose has one entry per avatar node (the default pose,
// the node IDs and the reverse map none or one); a human with nodes has its reference pose, every bone
// index and hand bone inside its skeleton, the bones the limb, twist and body routines read without a
// test present, a finite positive scale, and its two maps with one entry per node naming nodes of the
// other skeleton; a root-motion chain ends at the root-motion bone. The first fault is logged as an
// error naming objectName; false then. On success the records stored for absent parts (an empty human,
// default pose or chain, hand records the human does not have) become absent again.
bool CheckAvatarConstant(AvatarConstant& constant, const char* objectName);

// An object's field pair "m_AvatarSize" (the constant's packed size) and "m_Avatar", as the controller
// stores its constant; see TransferConstantPair.
template <class TransferFunction>
void TransferAvatarConstantPair(TransferFunction& transfer, uint32_t& size, AvatarConstant*& constant,
                                memory::ChainedAllocator& allocator)
{
    TransferConstantPair(transfer, size, constant, allocator, "m_AvatarSize", "m_Avatar",
                         &CreateEmptyAvatarConstant, "Avatar: no memory for its constant");
}

// What an avatar brings for the root motion of a generic rig. m_Skeleton null with a bone index: the
// chain is taken from the avatar skeleton (CreateRootMotionSkeleton).
struct AvatarRootMotionDesc
{
    const SkeletonPose* m_DefaultPose = nullptr; // copied when given (its first node-count entries)
    const Skeleton* m_Skeleton = nullptr;
    int32_t m_BoneIndex = -1; // avatar-skeleton node
    xform m_BoneX;
};

// A constant with copies of skeleton, pose (its first min(pose count, node count) entries, identity
// after them) and, when given, human (with its skeleton, reference pose and hand records); the node maps
// match the two skeletons by node ID. Null when the allocator refuses a block (what was taken goes back).
AvatarConstant* CreateAvatarConstant(const Skeleton& skeleton, const SkeletonPose& pose,
                                     const HumanConstant* human, memory::RuntimeBaseAllocator& allocator);
// The same with a root-motion bone: its index, transform and default pose are stored, and without a
// human the root-motion skeleton is copied (or built) with its map into the avatar skeleton. A bone
// index outside the avatar skeleton, or a given root-motion skeleton whose last node is not the bone,
// is refused with an error (null).
AvatarConstant* CreateAvatarConstant(const Skeleton& skeleton, const SkeletonPose& pose,
                                     const HumanConstant* human, const AvatarRootMotionDesc& rootMotion,
                                     memory::RuntimeBaseAllocator& allocator);
// Gives back every block of a constant made by CreateAvatarConstant; null is ignored.
void DestroyAvatarConstant(AvatarConstant* constant, memory::RuntimeBaseAllocator& allocator);

// The chain of skeleton's nodes from its root down to bone as a skeleton of its own: node 0 the root,
// the last node the bone, each node's parent the one before it and its ID the avatar node's. Null for a
// bone outside the skeleton or when the allocator refuses a block. DestroyRootMotionSkeleton frees it.
Skeleton* CreateRootMotionSkeleton(const Skeleton& skeleton, int32_t bone,
                                   memory::RuntimeBaseAllocator& allocator);
void DestroyRootMotionSkeleton(Skeleton* skeleton, memory::RuntimeBaseAllocator& allocator);

// True when the avatar re-roots a root-motion bone: it names one and has the chain and its map.
inline bool AvatarConstantHasRootMotionBone(const AvatarConstant& constant)
{
    return constant.m_RootMotionBoneIndex >= 0 && !constant.m_RootMotionSkeleton.IsNull() &&
           !constant.m_RootMotionSkeletonIndexArray.IsNull() && !constant.m_AvatarSkeletonPose.IsNull();
}

inline bool AvatarConstantIsHumanoid(const AvatarConstant& constant)
{
    return HumanConstantIsHumanoid(constant.m_Human.Get());
}

} // namespace vovoraz
