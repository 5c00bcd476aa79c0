#pragma once
// The humanoid description of an avatar: the 25 standard human bones on the avatar's human skeleton, with
// its per-avatar factors (scale, twist shares, stretch limits), and the static tables of the standard body
// (bone parents, masses and children, the limbs of the four goals, the bones of the 21 translation degrees
// of freedom, and the axis sign rows of the Euler conversions). Bone names are HumanBoneName's
// (MuscleCurveNames.h).
//
// The tables are constant data; the sign table is written once before any module starts and only read
// afterwards.

#include <cstdint>

#include "Runtime/Animation/Vovoraz/OffsetPtr.h"
#include "Runtime/Animation/Vovoraz/PoseRecords.h"
#include "Runtime/Animation/Vovoraz/Skeleton.h"

namespace vovoraz
{

enum HumanBoneIndex : int32_t
{
    kHips = 0,
    kLeftUpperLeg,
    kRightUpperLeg,
    kLeftLowerLeg,
    kRightLowerLeg,
    kLeftFoot,
    kRightFoot,
    kSpine,
    kChest,
    kUpperChest,
    kNeck,
    kHead,
    kLeftShoulder,
    kRightShoulder,
    kLeftUpperArm,
    kRightUpperArm,
    kLeftLowerArm,
    kRightLowerArm,
    kLeftHand,
    kRightHand,
    kLeftToes,
    kRightToes,
    kLeftEye,
    kRightEye,
    kJaw,
    kLastBone
};

// The order of a human pose's goals.
enum HumanGoalIndex : int32_t
{
    kLeftFootGoal = 0,
    kRightFootGoal,
    kLeftHandGoal,
    kRightHandGoal,
    kLastGoal
};

// The last bone that has children in kHumanBoneChildren.
inline constexpr int32_t kLastBoneWithChildren = kRightLowerArm;
inline constexpr int32_t kTranslationDoFCount = 21;
inline constexpr int32_t kAxesSignRowCount = 12;
// The entries of the subtree mass table the animator keeps (the first 25 receive the bone subtrees).
inline constexpr int32_t kSubtreeMassTableSize = 55;

// The finger records of one hand; defined with the finger routines.
struct Hand;

struct HumanConstant
{
    xform m_HumanRootX{};                    // only its rotation is read
    OffsetPtr<Skeleton> m_HumanSkeleton;     // node 0 is the human root
    OffsetPtr<SkeletonPose> m_ReferencePose; // local pose of the human skeleton
    OffsetPtr<Hand> m_LeftHandData;
    OffsetPtr<Hand> m_RightHandData;
    int32_t m_BoneNodeIndex[kLastBone] = {}; // human-skeleton node of each bone, -1 when absent
    float m_BoneMass[kLastBone] = {};
    float m_HumanScale = 1.0f; // the unit of a human pose's root, goal and translation values
    float m_UpperArmTwist = 0.0f;
    float m_ForearmTwist = 0.0f;
    float m_UpperLegTwist = 0.0f;
    float m_LowerLegTwist = 0.0f;
    float m_ArmStretchLimit = 0.0f;
    float m_LegStretchLimit = 0.0f;
    float m_FeetSpacing = 0.0f; // the sideways distance of a foot goal from its foot (human units)
    bool m_HasLeftHand = false;
    bool m_HasRightHand = false;
    bool m_HasTranslationDoF = false;

    static const char* GetTypeString() { return "Human"; }
    // A read record starts with every bone absent and a unit scale; a shorter stored bone list leaves
    // the rest absent (the hand records' type is complete where the transfer is instantiated).
    void SetNewRecordDefaults()
    {
        for (int32_t& index : m_BoneNodeIndex)
            index = -1;
        m_HumanScale = 1.0f;
    }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_HumanRootX, "m_RootX");
        transfer.Transfer(m_HumanSkeleton, "m_Skeleton");
        transfer.Transfer(m_ReferencePose, "m_SkeletonPose");
        transfer.Transfer(m_LeftHandData, "m_LeftHand");
        transfer.Transfer(m_RightHandData, "m_RightHand");
        TransferStaticVector(transfer, "m_HumanBoneIndex", m_BoneNodeIndex);
        TransferStaticVector(transfer, "m_HumanBoneMass", m_BoneMass);
        transfer.Transfer(m_HumanScale, "m_Scale");
        transfer.Transfer(m_UpperArmTwist, "m_ArmTwist");
        transfer.Transfer(m_ForearmTwist, "m_ForeArmTwist");
        transfer.Transfer(m_UpperLegTwist, "m_UpperLegTwist");
        transfer.Transfer(m_LowerLegTwist, "m_LegTwist");
        transfer.Transfer(m_ArmStretchLimit, "m_ArmStretch");
        transfer.Transfer(m_LegStretchLimit, "m_LegStretch");
        transfer.Transfer(m_FeetSpacing, "m_FeetSpacing");
        transfer.Transfer(m_HasLeftHand, "m_HasLeftHand");
        transfer.Transfer(m_HasRightHand, "m_HasRightHand");
        transfer.Transfer(m_HasTranslationDoF, "m_HasTDoF");
        transfer.Align();
    }
};

// The parent of each bone, -1 for the hips.
extern const int32_t kHumanBoneParent[kLastBone];
// The standard mass of each bone (82.5 in all).
extern const float kHumanBoneMass[kLastBone];
// For bones 0 .. kLastBoneWithChildren: the child count, then up to three children.
extern const int32_t kHumanBoneChildren[kLastBoneWithChildren + 1][4];
// Per goal: the goal bone, then the upper, middle and end bone of its limb.
extern const int32_t kGoalBones[kLastGoal][4];
// The bone of each translation degree of freedom, applied relative to the bone's parent.
extern const int32_t kTranslationDoFBones[kTranslationDoFCount];
// Rows 2k and 2k + 1 serve rotation order k of the Euler conversions.
extern float4 kAxesSignTable[kAxesSignRowCount];

// out[bone] = the mass of bone and everything below it; every bone of the subtree gets its own entry.
// Returns out[bone].
float HumanComputeSubtreeMass(int32_t bone, float* out);
// Writes the sign table's rows (done once at program start).
void InitAxesSignTable();

// An avatar is humanoid when it has a human constant whose skeleton has a node.
inline bool HumanConstantIsHumanoid(const HumanConstant* human)
{
    return human != nullptr && !human->m_HumanSkeleton.IsNull() && human->m_HumanSkeleton->m_NodeCount > 0;
}

} // namespace vovoraz
