#include "Runtime/Animation/Vovoraz/HumanTwist.h"

#include <cmath>

#include "Runtime/Animation/Vovoraz/MuscleSpace.h"
#include "Runtime/Animation/Vovoraz/Xform.h"

namespace vovoraz
{

namespace
{

constexpr float kDegreesPerRadian = 57.2957795f;

const Axes* AxesOf(const Skeleton& skeleton, int32_t node)
{
    const int32_t index = skeleton.m_Nodes[static_cast<uint32_t>(node)].m_AxesIndex;
    return index < 0 ? nullptr : &skeleton.m_AxesList[static_cast<uint32_t>(index)];
}

// The pair's nodes when A has a joint frame and a parent, B lies below A and the scratch pose's entry for
// A's parent can be reset; false otherwise.
bool PairNodes(const HumanConstant& human, int32_t boneA, int32_t boneB, int32_t& nodeA, int32_t& nodeB,
               const Axes*& axesA)
{
    const Skeleton& skeleton = *human.m_HumanSkeleton;
    nodeA = human.m_BoneNodeIndex[boneA];
    nodeB = human.m_BoneNodeIndex[boneB];
    if (nodeA < 0 || nodeB < 0 || skeleton.m_Nodes[static_cast<uint32_t>(nodeA)].m_ParentIndex < 0)
        return false;
    axesA = AxesOf(skeleton, nodeA);
    return axesA != nullptr;
}

// B's rotation relative to A's parent: the scratch entry of A's parent set to the identity, the chain
// from A down to B computed into scratch.
float4 RotationBelowParentOfA(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& scratch,
                              int32_t nodeA, int32_t nodeB)
{
    const int32_t parent = skeleton.m_Nodes[static_cast<uint32_t>(nodeA)].m_ParentIndex;
    scratch.m_Poses[static_cast<uint32_t>(parent)].q = QuatIdentity();
    SkeletonPoseComputeGlobalRotationChain(skeleton, local, scratch, nodeB, nodeA);
    return scratch.m_Poses[static_cast<uint32_t>(nodeB)].q;
}

// After A's local rotation changed: B's local rotation recomputed so that B keeps the rotation g
// relative to A's parent.
void KeepRotationOfB(const Skeleton& skeleton, SkeletonPose& local, SkeletonPose& scratch, int32_t nodeA,
                     int32_t nodeB, const float4& g)
{
    SkeletonPoseComputeGlobalRotationChain(skeleton, local, scratch, nodeB, nodeA);
    scratch.m_Poses[static_cast<uint32_t>(nodeB)].q = g;
    SkeletonPoseComputeLocalRotationChain(skeleton, scratch, local, nodeB, nodeB);
}

// A's rotation rebuilt from its joint angles with the twist lane changed, turned back onto its old axis.
void SetTwistOfA(const Skeleton& skeleton, SkeletonPose& local, const Axes& axes, int32_t nodeA,
                 const float4& angles)
{
    float4& qa = local.m_Poses[static_cast<uint32_t>(nodeA)].q;
    float4 rebuilt = JointRotationFromAngles(axes, angles);
    SkeletonAlignBoneAxis(skeleton, qa, rebuilt, nodeA);
    qa = rebuilt;
}

} // namespace

void HumanDistributeTwist(const HumanConstant& human, SkeletonPose& local, SkeletonPose& scratch,
                          int32_t boneA, int32_t boneB, const float4& share)
{
    int32_t nodeA, nodeB;
    const Axes* axesA;
    if (!PairNodes(human, boneA, boneB, nodeA, nodeB, axesA))
        return;
    const Skeleton& skeleton = *human.m_HumanSkeleton;
    const float4 g = RotationBelowParentOfA(skeleton, local, scratch, nodeA, nodeB);
    float4 angles = JointAnglesFromRotation(*axesA, local.m_Poses[static_cast<uint32_t>(nodeA)].q);
    angles.x *= share.x;
    SetTwistOfA(skeleton, local, *axesA, nodeA, angles);
    KeepRotationOfB(skeleton, local, scratch, nodeA, nodeB, g);
}

void HumanMoveTwistToParent(const HumanConstant& human, SkeletonPose& local, SkeletonPose& scratch,
                            int32_t boneA, int32_t boneB, float toleranceDegrees, int32_t passCount)
{
    int32_t nodeA, nodeB;
    const Axes* axesA;
    if (!PairNodes(human, boneA, boneB, nodeA, nodeB, axesA))
        return;
    const Skeleton& skeleton = *human.m_HumanSkeleton;
    const Axes* axesB = AxesOf(skeleton, nodeB);
    if (axesB == nullptr)
        return;
    const float4 g = RotationBelowParentOfA(skeleton, local, scratch, nodeA, nodeB);
    float previous = 360.0f;
    for (int32_t pass = 0; pass < passCount; ++pass)
    {
        const float twist = JointAnglesFromRotation(*axesB, local.m_Poses[static_cast<uint32_t>(nodeB)].q).x;
        const float degrees = std::fabs(twist) * kDegreesPerRadian;
        // Not below the tolerance, NaN included, would go on; a NaN twist ends it.
        if (!(degrees >= toleranceDegrees) || (pass >= 2 && degrees > previous))
            return;
        float4 angles = JointAnglesFromRotation(*axesA, local.m_Poses[static_cast<uint32_t>(nodeA)].q);
        angles.x += twist;
        SetTwistOfA(skeleton, local, *axesA, nodeA, angles);
        KeepRotationOfB(skeleton, local, scratch, nodeA, nodeB, g);
        previous = degrees;
    }
}

void HumanSetGoalBoneRotation(const HumanConstant& human, const float4& target, int32_t goal,
                              SkeletonPose& local, const SkeletonPose& global, SkeletonPose& scratch)
{
    const int32_t* row = kGoalBones[goal];
    const int32_t node = human.m_BoneNodeIndex[row[0]];
    if (node < 0)
        return;
    const int32_t parent = human.m_HumanSkeleton->m_Nodes[static_cast<uint32_t>(node)].m_ParentIndex;
    if (parent < 0)
        return;
    local.m_Poses[static_cast<uint32_t>(node)].q =
        QuatNormalize(QuatMul(QuatConj(global.m_Poses[static_cast<uint32_t>(parent)].q), target));
    HumanMoveTwistToParent(human, local, scratch, row[2], row[3], 0.05f, 1);
}

} // namespace vovoraz
