/*
 * Builds a small humanoid in local arrays and passes it to CreateAvatarConstant, whose result is
 * returned as it is. One loop over the bones fills node, path, joint frame and translation
 * together, each bone reading the path its parent has already written. The finished arrays are
 * then viewed twice, with all nodes as the avatar skeleton and without the last one as the human
 * skeleton, so a node index means the same node in both.
 */
#include "Runtime/Animation/Vovoraz/HumanStickAvatar.h"

#include <string>
#include <vector>

#include "Runtime/Animation/Vovoraz/MuscleCurveNames.h"
#include "Runtime/Utilities/Crc32.h"

namespace vovoraz
{

// clang-format off
const float kStickAvatarBoneLength[25] = {
    0.1f,                                   // hips
    0.4f, 0.4f, 0.4f, 0.4f, 0.1f, 0.1f,     // upper and lower legs, feet
    0.15f, 0.15f, 0.15f, 0.1f, 0.2f,        // spine, chest, upper chest, neck, head
    0.15f, 0.15f, 0.3f, 0.3f, 0.25f, 0.25f, // shoulders, upper and lower arms
    0.1f, 0.1f, 0.05f, 0.05f,               // hands, toes
    0.02f, 0.02f, 0.05f};                   // eyes, jaw
// clang-format on

namespace
{

constexpr float kQuarterTurn = 1.57079632679f;

// -1 for a left bone, +1 for a right one, 0 for the middle.
float SideOf(int32_t bone)
{
    // Bones further down a limb count as middle ones: the translation of a lower leg or a hand is
    // relative to a parent that already stands to the side, so a second offset would spread the
    // limb.
    switch (bone)
    {
        case kLeftUpperLeg:
        case kLeftShoulder:
        case kLeftEye:
            return -1.0f;
        case kRightUpperLeg:
        case kRightShoulder:
        case kRightEye:
            return 1.0f;
        default:
            return 0.0f;
    }
}

// The lateral offset of the bones that branch off sideways.
float LateralOffset(int32_t bone)
{
    // The default serves the eyes; for a middle bone the value does not matter, since the caller
    // multiplies it by a side of 0.
    switch (bone)
    {
        case kLeftUpperLeg:
        case kRightUpperLeg:
            return 0.1f;
        case kLeftShoulder:
        case kRightShoulder:
            return 0.05f;
        default:
            return 0.03f;
    }
}

uint32_t PathHash(const std::string& path)
{
    return ComputeCrc32(path.data(), path.size());
}

} // namespace

AvatarConstant* CreateStickAvatar(memory::RuntimeBaseAllocator& allocator)
{
    std::vector<SkeletonNode> nodes(kStickAvatarNodeCount);
    std::vector<uint32_t> ids(kStickAvatarNodeCount);
    std::vector<std::string> paths(kStickAvatarNodeCount);
    std::vector<Axes> axes(kLastBone);
    std::vector<xform> pose(kStickAvatarNodeCount);

    nodes[0] = SkeletonNode{-1, -1};
    // A parent has to come before its children in the bone order, because a child's path is built
    // from its parent's finished one.
    for (int32_t bone = 0; bone < kLastBone; ++bone)
    {
        const uint32_t node = static_cast<uint32_t>(bone + 1);
        const int32_t parentBone = kHumanBoneParent[bone];
        const int32_t parentNode = parentBone < 0 ? 0 : parentBone + 1;
        nodes[node] = SkeletonNode{parentNode, bone};
        const std::string& parentPath = paths[static_cast<uint32_t>(parentNode)];
        paths[node] = (parentPath.empty() ? std::string() : parentPath + "/") + HumanBoneName(bone);

        Axes& a = axes[static_cast<uint32_t>(bone)];
        a.m_LimitMin = float4{-kQuarterTurn, -kQuarterTurn, -kQuarterTurn, 0.0f};
        a.m_LimitMax = float4{kQuarterTurn, kQuarterTurn, kQuarterTurn, 0.0f};
        a.m_Length = kStickAvatarBoneLength[bone];
        a.m_Type = 1;

        const float along = parentBone < 0 ? 0.0f : kStickAvatarBoneLength[parentBone];
        const float side = SideOf(bone);
        // A sided bone on the hips gets no offset along x, so the left upper leg lands at (0, 0,
        // -0.1); a sided bone elsewhere gets its parent's length along x as well.
        pose[node].t = float3{side != 0.0f && parentBone == kHips ? 0.0f : along, 0.0f,
                              side * LateralOffset(bone), 0.0f};
    }
    // Hips one unit up the root's x axis.
    pose[1].t = float3{1.0f, 0.0f, 0.0f, 0.0f};
    // The prop has to take the last index: the human skeleton is cut off just before it, and an
    // earlier place would break the rule that a bone's node is bone + 1.
    const uint32_t prop = kStickAvatarNodeCount - 1;
    nodes[prop] = SkeletonNode{kSpine + 1, -1};
    paths[prop] = paths[kSpine + 1] + "/Prop";
    pose[prop].t = float3{0.0f, 0.1f, 0.0f, 0.0f};
    for (uint32_t i = 0; i < kStickAvatarNodeCount; ++i)
        ids[i] = PathHash(paths[i]);

    // The first count nodes of the arrays as a skeleton and its pose (the human skeleton is the avatar's
    // without the prop).
    auto view = [&](Skeleton& skeleton, SkeletonPose& skeletonPose, uint32_t count)
    {
        skeleton.m_NodeCount = count;
        skeleton.m_Nodes.Set(nodes.data());
        skeleton.m_NodeIDs.Set(ids.data());
        skeleton.m_AxesCount = kLastBone;
        skeleton.m_AxesList.Set(axes.data());
        skeletonPose.m_Count = count;
        skeletonPose.m_Poses.Set(pose.data());
    };
    Skeleton avatarSkeleton, humanSkeleton;
    SkeletonPose avatarPose, referencePose;
    view(avatarSkeleton, avatarPose, kStickAvatarNodeCount);
    view(humanSkeleton, referencePose, kStickAvatarHumanNodeCount);

    HumanConstant human;
    human.m_HumanSkeleton.Set(&humanSkeleton);
    human.m_ReferencePose.Set(&referencePose);
    for (int32_t bone = 0; bone < kLastBone; ++bone)
    {
        human.m_BoneNodeIndex[bone] = bone + 1;
        human.m_BoneMass[bone] = kHumanBoneMass[bone];
    }
    human.m_HumanScale = 1.0f;
    human.m_UpperArmTwist = human.m_ForearmTwist = human.m_UpperLegTwist = human.m_LowerLegTwist = 0.5f;
    human.m_ArmStretchLimit = human.m_LegStretchLimit = 0.05f;
    return CreateAvatarConstant(avatarSkeleton, avatarPose, &human, allocator);
}

} // namespace vovoraz
