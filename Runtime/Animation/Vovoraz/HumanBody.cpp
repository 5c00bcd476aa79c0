/*
 * Turns muscle values into joint rotations on a human skeleton, and works out the body's centre,
 * orientation and goal hints from a skeleton pose in global space. The first path goes from a
 * pose's muscle array through kBoneMuscles to a vector per bone, which SkeletonNodeFromMuscles
 * writes into the local pose. HumanFoldAbsentMuscles edits the muscle array in place and is not
 * called by the apply functions, so a caller that wants it must run it first. The second path only
 * reads node positions and rotations, so the global pose must be up to date before it.
 */
#include "Runtime/Animation/Vovoraz/HumanBody.h"

#include "Runtime/Animation/Vovoraz/MuscleSpace.h"
#include "Runtime/Animation/Vovoraz/Xform.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"

namespace vovoraz
{

// clang-format off
const int32_t kBoneMuscles[kLastBone][3] = {
    {-1, -1, -1},                                             // hips
    {21, 22, 23}, {29, 30, 31}, {24, -1, 25}, {32, -1, 33},  // upper and lower legs
    {26, 27, -1}, {34, 35, -1},                               // feet
    {0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {9, 10, 11}, {12, 13, 14}, // spine, chest, upper chest, neck, head
    {37, 38, -1}, {46, 47, -1},                               // shoulders
    {39, 40, 41}, {48, 49, 50}, {42, -1, 43}, {51, -1, 52},  // upper and lower arms
    {44, 45, -1}, {53, 54, -1},                               // hands
    {28, -1, -1}, {36, -1, -1},                               // toes
    {15, 16, -1}, {17, 18, -1}, {19, 20, -1}};                // eyes, jaw
// clang-format on

namespace
{

constexpr float kHalfSqrt2 = 0.70710677f;

int32_t NodeOf(const HumanConstant& human, int32_t bone)
{
    return human.m_BoneNodeIndex[bone];
}

bool Has(const HumanConstant& human, int32_t bone)
{
    return NodeOf(human, bone) != -1;
}

// The bone must be mapped: an index of -1 would be cast to a huge unsigned one. Callers test Has
// first or rely on bones the rig must have.
float3 P(const HumanConstant& human, const SkeletonPose& global, int32_t bone)
{
    return global.m_Poses[static_cast<uint32_t>(NodeOf(human, bone))].t;
}

// Leaves the source as it is, so the caller clears it once its share has been moved.
void AddInto(float* muscles, int32_t to, int32_t from, float share)
{
    muscles[to] += share * muscles[from];
}

} // namespace

// The row is read backwards: its first muscle goes to z, its second to y and its third to x. A
// left lower leg, {24, -1, 25}, gives (muscle 25, 0, muscle 24, 0).
float4 HumanBoneMuscleVector(const HumanPose& pose, int32_t bone)
{
    const int32_t* row = kBoneMuscles[bone];
    auto value = [&](int32_t muscle) { return muscle < 0 ? 0.0f : pose.m_DoFArray[muscle]; };
    return float4{value(row[2]), value(row[1]), value(row[0]), 0.0f};
}

void ApplyFingerRotations(const HandPose& pose, const Skeleton& skeleton, SkeletonPose& local,
                          const int32_t (&handBoneIndices)[kHandBoneCount])
{
    for (int32_t f = 0; f < kHandFingers; ++f)
    {
        const float* values = pose.m_DoFArray + f * kFingerValuesPerFinger;
        // Four values drive three phalanges: the first takes values[0] on z and values[1] on y,
        // the other two only a z value each.
        const float4 muscles[kFingerPhalanges] = {
            {0.0f, values[1], values[0], 0.0f}, {0.0f, 0.0f, values[2], 0.0f}, {0.0f, 0.0f, values[3], 0.0f}};
        for (int32_t p = 0; p < kFingerPhalanges; ++p)
        {
            // Indices run finger by finger, so with three phalanges finger 2, phalanx 1 is entry
            // 7. A negative entry is a phalanx the rig lacks.
            const int32_t node = handBoneIndices[f * kFingerPhalanges + p];
            if (node >= 0)
                SkeletonNodeFromMuscles(skeleton, local, muscles[p], node);
        }
    }
}

void HandApplyFingerMuscles(const Hand& hand, const Skeleton& skeleton, const HandPose& pose,
                            SkeletonPose& local)
{
    ApplyFingerRotations(pose, skeleton, local, hand.m_HandBoneIndex);
}

// Moves the muscles of unmapped bones onto a neighbour, since HumanApplyBoneMuscles drops them
// otherwise. The sources are zeroed, so folding the same pose again adds nothing.
void HumanFoldAbsentMuscles(const HumanConstant& human, HumanPose& pose)
{
    float* m = pose.m_DoFArray;
    auto fold = [m](int32_t to, int32_t from, int32_t count, float share)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            AddInto(m, to + i, from + i, share);
            m[from + i] = 0.0f;
        }
    };
    if (!Has(human, kNeck))
        fold(12, 9, 3, 1.0f);
    // Must come before the chest fold, which passes the result on. With neither bone mapped, an
    // upper chest value of 0.8 adds 0.4 to the chest, and that 0.4 then reaches the spine.
    if (!Has(human, kUpperChest))
        fold(3, 6, 3, 0.5f);
    if (!Has(human, kChest))
        fold(0, 3, 3, 1.0f);
    // Only the first two upper arm muscles receive a share; the third (41, or 50 on the right)
    // stays as it was.
    if (!Has(human, kLeftShoulder))
    {
        AddInto(m, 39, 37, 0.15f);
        AddInto(m, 40, 38, 0.28125f);
        m[37] = m[38] = 0.0f;
    }
    if (!Has(human, kRightShoulder))
    {
        AddInto(m, 48, 46, 0.15f);
        AddInto(m, 49, 47, 0.28125f);
        m[46] = m[47] = 0.0f;
    }
}

void HumanApplyMuscles(const HumanConstant& human, const HumanPose& pose, SkeletonPose& local)
{
    // Starts after the hips, whose row names no muscle.
    for (int32_t bone = kHips + 1; bone < kLastBone; ++bone)
        HumanApplyBoneMuscles(human, pose, local, bone);
    const Skeleton& skeleton = *human.m_HumanSkeleton;
    if (human.m_HasLeftHand && !human.m_LeftHandData.IsNull())
        HandApplyFingerMuscles(*human.m_LeftHandData, skeleton, pose.m_LeftHandPose, local);
    if (human.m_HasRightHand && !human.m_RightHandData.IsNull())
        HandApplyFingerMuscles(*human.m_RightHandData, skeleton, pose.m_RightHandPose, local);
}

void HumanApplyBoneMuscles(const HumanConstant& human, const HumanPose& pose, SkeletonPose& local,
                           int32_t bone)
{
    const int32_t node = NodeOf(human, bone);
    if (node == -1)
        return;
    SkeletonNodeFromMuscles(*human.m_HumanSkeleton, local, HumanBoneMuscleVector(pose, bone), node);
}

// The point where a bone's mass is taken to sit: mostly halfway to the next joint, and the joint
// itself for bones without a case, such as the head, hands and feet. The weights in each branch
// add up to 1, so the result moves with the skeleton.
float3 HumanBoneCentre(const HumanConstant& human, const SkeletonPose& global, int32_t bone)
{
    auto p = [&](int32_t b) { return P(human, global, b); };
    auto mid = [&](int32_t a, int32_t b) { return 0.5f * (p(a) + p(b)); };
    // The neck and both shoulders count together; if one is missing, the chest cases use the upper
    // arms instead.
    const bool shoulders = Has(human, kNeck) && Has(human, kLeftShoulder) && Has(human, kRightShoulder);
    switch (bone)
    {
        case kHips:
            return (1.0f / 3.0f) * (p(kLeftUpperLeg) + p(kRightUpperLeg) + p(kSpine));
        case kLeftUpperLeg:
            return mid(kLeftUpperLeg, kLeftLowerLeg);
        case kRightUpperLeg:
            return mid(kRightUpperLeg, kRightLowerLeg);
        case kLeftLowerLeg:
            return mid(kLeftLowerLeg, kLeftFoot);
        case kRightLowerLeg:
            return mid(kRightLowerLeg, kRightFoot);
        case kNeck:
            return mid(kNeck, kHead);
        case kLeftShoulder:
            return mid(kLeftShoulder, kLeftUpperArm);
        case kRightShoulder:
            return mid(kRightShoulder, kRightUpperArm);
        case kLeftUpperArm:
            return mid(kLeftUpperArm, kLeftLowerArm);
        case kRightUpperArm:
            return mid(kRightUpperArm, kRightLowerArm);
        case kLeftLowerArm:
            return mid(kLeftLowerArm, kLeftHand);
        case kRightLowerArm:
            return mid(kRightLowerArm, kRightHand);
        case kSpine:
            if (Has(human, kChest))
                return mid(kSpine, kChest);
            // Without a chest the spine stands for the whole trunk, so its centre lies mostly
            // towards the upper arms (0.1 + 2 * 0.45 = 1).
            return 0.1f * p(kSpine) + 0.45f * (p(kLeftUpperArm) + p(kRightUpperArm));
        case kChest:
            if (Has(human, kUpperChest))
                return mid(kChest, kUpperChest);
            if (shoulders)
                return 0.25f * (p(kChest) + p(kNeck) + p(kLeftShoulder) + p(kRightShoulder));
            return (1.0f / 3.0f) * (p(kChest) + p(kLeftUpperArm) + p(kRightUpperArm));
        case kUpperChest:
            if (shoulders)
                return 0.25f * (p(kUpperChest) + p(kNeck) + p(kLeftShoulder) + p(kRightShoulder));
            return (1.0f / 3.0f) * (p(kUpperChest) + p(kLeftUpperArm) + p(kRightUpperArm));
        default:
            return p(bone);
    }
}

// Needs both upper legs and both upper arms mapped. Up runs from the middle of the hips joints to
// the middle of the arm joints, and right sums the left-to-right vectors of both pairs.
float4 HumanBodyRotation(const HumanConstant& human, const SkeletonPose& global)
{
    const float3 legL = P(human, global, kLeftUpperLeg), legR = P(human, global, kRightUpperLeg);
    const float3 armL = P(human, global, kLeftUpperArm), armR = P(human, global, kRightUpperArm);
    const float3 y = Normalize(0.5f * (armL + armR) - 0.5f * (legL + legR));
    const float3 right = Normalize((legR - legL) + (armR - armL));
    const float3 z = Normalize(Cross(right, y));
    // Recomputed from y and z because right need not be perpendicular to y. Both are unit length
    // and perpendicular, so x needs no normalising.
    const float3 x = Cross(y, z);
    Matrix3x3f m;
    const float3 columns[3] = {x, y, z};
    for (int c = 0; c < 3; ++c)
    {
        m.Get(0, c) = columns[c].x;
        m.Get(1, c) = columns[c].y;
        m.Get(2, c) = columns[c].z;
    }
    Quaternionf f;
    MatrixToQuaternion(m, f);
    // Taking off the root's rotation makes the result identity when the measured frame equals
    // m_HumanRootX.q.
    return QuatMul(float4{f.x, f.y, f.z, f.w}, QuatConj(human.m_HumanRootX.q));
}

void HumanBodyFrame(xform& out, const HumanConstant& human, const SkeletonPose& global)
{
    float3 sum{};
    float mass = 0.0f;
    for (int32_t bone = 0; bone < kLastBone; ++bone)
    {
        if (!Has(human, bone))
            continue;
        sum = sum + human.m_BoneMass[bone] * HumanBoneCentre(human, global, bone);
        mass += human.m_BoneMass[bone];
    }
    // Dividing by the mass of the mapped bones keeps this a true mean when some are absent: masses
    // 1 and 3 at x = 0 and 4 give 12 / 4 = 3. That total must not be zero.
    out.t = float3{sum.x / mass, sum.y / mass, sum.z / mass, 0.0f};
    out.q = HumanBodyRotation(human, global);
    out.s = float3{1.0f, 1.0f, 1.0f, 1.0f};
}

// Constant unit quaternions in x, y, z, w order. Both feet share one, while the hands differ: the
// left is a half turn about the diagonal of x and z, the right a quarter turn about y.
float4 HumanGoalAxisRotation(int32_t goal)
{
    switch (goal)
    {
        case kLeftFootGoal:
        case kRightFootGoal:
            return float4{0.5f, -0.5f, 0.5f, 0.5f};
        case kLeftHandGoal:
            return float4{kHalfSqrt2, 0.0f, kHalfSqrt2, 0.0f};
        default:
            return float4{0.0f, kHalfSqrt2, 0.0f, kHalfSqrt2};
    }
}

// Hands use the middle joint itself. For feet the point is moved off that joint by a quarter of
// the human scale, against the y axis of the end bone's frame.
float3 HumanGoalHintPosition(const HumanConstant& human, const SkeletonPose& global, int32_t goal)
{
    const int32_t* row = kGoalBones[goal];
    const float3 middle = P(human, global, row[2]);
    if (goal == kLeftHandGoal || goal == kRightHandGoal)
        return middle;
    const Skeleton& skeleton = *human.m_HumanSkeleton;
    const int32_t end = NodeOf(human, row[3]);
    const int32_t axesIndex = skeleton.m_Nodes[static_cast<uint32_t>(end)].m_AxesIndex;
    // A node without axes has no post rotation, so its global rotation is used alone.
    const float4 post =
        axesIndex < 0 ? QuatIdentity() : skeleton.m_AxesList[static_cast<uint32_t>(axesIndex)].m_PostRotation;
    const float4 q = QuatNormalize(QuatMul(global.m_Poses[static_cast<uint32_t>(end)].q, post));
    return middle - (0.25f * human.m_HumanScale) * QuatRotate(q, float3{0.0f, 1.0f, 0.0f, 0.0f});
}

} // namespace vovoraz
