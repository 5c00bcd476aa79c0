#pragma once
// The humanoid steps of an animator's evaluation, over the avatar records: the retarget of the blended
// human pose to the human skeleton, the IK pass with the feet stored back into the avatar memory, the
// foot stabilisation that holds each foot goal near where the foot stood the frame before, the feet
// pivot correction of the frame's root motion, and the advance of the avatar root by it.
//
// Records used: the avatar output's human poses are the retarget source (m_HumanPoseBaseOutput), the
// pose the playables blended (m_HumanPoseOutput) and the IK pose (m_HumanPoseLayerOutput); the
// workspace's three skeleton poses hold the human skeleton locally (m_BodySkeletonPoseWs), globally
// (m_BodySkeletonPoseWsA) and as scratch (m_BodySkeletonPoseWsB); its xform is the body transform the
// frame's motion leads to. Every step but ApplyRootMotionDelta does nothing for an avatar without a
// human or with a human skeleton of no nodes, and for records that were not made.
//
// Threads: any, one animator's records at a time.

#include "Runtime/Animation/Vovoraz/AvatarConstant.h"
#include "Runtime/Animation/Vovoraz/AvatarRecords.h"

namespace vovoraz
{

enum class FootSide
{
    Right = 0,
    Left = 1,
};

// An avatar with a human whose skeleton has nodes.
bool AvatarHasHumanSkeleton(const AvatarConstant& constant);

// The blended pose (copied into the retarget source when retarget is set) to the human skeleton, placed
// at the avatar root; the IK pose receives the resulting goals with no weights, then, when the input
// asks for goal IK, both feet are stabilised (left first).
void RetargetHumanPose(const AvatarConstant& constant, const AvatarInput& input, AvatarOutput& output,
                       AvatarMemory& memory, AvatarWorkspace& workspace, bool retarget);
// The IK pass on the IK pose when any of its weights asks for it (with the hint flag, each goal's hint
// from the current skeleton first); the feet goals into the memory; the weights cleared.
void EvaluateHumanIK(const AvatarConstant& constant, const AvatarInput& input, AvatarOutput& output,
                     AvatarMemory& memory, AvatarWorkspace& workspace, bool hint);
// The solved human skeleton into the avatar skeleton pose output: the avatar's default pose rooted at
// avatarX, the human root placed under its avatar node's parent chain, every other human node copied to
// the avatar node it drives. The working pose takes the IK result with the hand poses applied (the one
// part of the human pose the IK pass leaves alone).
void WriteHumanIKToSkeleton(const AvatarConstant& constant, const AvatarInput& input, AvatarOutput& output,
                            const xform& avatarX, AvatarWorkspace& workspace);
// The parts of the human pose the IK pass leaves alone (the two hand poses' finger values) applied to
// the human skeleton's local pose.
void HumanPoseToHumanSkeleton(const HumanConstant& human, const HumanPose& pose, SkeletonPose& local);
// avatarPose[humanToAvatar[i]] = humanPose[i] for the human nodes 1 .. count-1 (node 0, the human root,
// is placed by the caller under its avatar node's parents); unmapped (-1) and out-of-range avatar nodes
// are skipped, and no more nodes are read than humanPose holds.
void HumanSkeletonToAvatarSkeleton(SkeletonPose& avatarPose, const SkeletonPose& humanPose, uint32_t count,
                                   const int32_t* humanToAvatar);
// Gives the foot goal full weights and, when the input stabilises feet past the first evaluation,
// limits its movement from the stored foot by how fast the body and the clip's foot move (stored back
// as the foot); then offsets the goal sideways by the feet spacing. A step of no time leaves the stored
// foot and the goal where they are before the offset.
void StabilizeFootGoal(FootSide side, const AvatarConstant& constant, const AvatarInput& input,
                       AvatarMemory& memory, AvatarWorkspace& workspace, AvatarOutput& output);
// Past the first evaluation, moves the frame's motion delta so the point between the feet does not
// slide (by the feet pivot weight and the input's factor) and writes it back as the velocity; then the
// new pivot point and weight, and the workspace's body transform the corrected delta leads to.
void ComputeHumanRootMotion(const AvatarConstant& constant, const AvatarInput& input, AvatarMemory& memory,
                            AvatarWorkspace& workspace, AvatarOutput& output);
// The avatar root advanced by the frame's motion delta (its position in human units for a humanoid).
void ApplyRootMotionDelta(const AvatarConstant& constant, const AvatarInput& input,
                          const AvatarOutput& output, AvatarMemory& memory);

// The rotation vector form the stabilisation limits (2·atan per axis of the vector part over w) and
// back.
float3 QuatToAngleVector(const float4& q);
float4 AngleVectorToQuat(const float3& angles);
// The factor a change of the given size over dt is scaled by so that its rate stays within what the
// measured speed allows (the speed counts from above low, doubled above high); 0 for no change.
float FootSpeedLimitScale(float speed, float low, float high, float change, float dt);

} // namespace vovoraz
