#pragma once
// The human body as a whole: folding the muscles of optional bones an avatar lacks into their
// neighbours, turning a human pose's muscles and finger values into local rotations of the human
// skeleton, the mass centre of each bone, the body's orientation and frame (centre of mass and
// orientation) of a global pose, the fixed rotation between each goal and its bone, and the default
// hint positions (knees and elbows) of the four goals. The bone and muscle names are in
// MuscleCurveNames.h (HumanBoneName, HumanMuscleName, HumanDoFBone).
//
// Global poses are poses of the human skeleton. The required bones (hips, legs, spine, head, arms) are
// taken as present; only the optional ones are tested. Pure functions of their arguments.

#include <cstdint>

#include "Runtime/Animation/Vovoraz/HumanConstant.h"
#include "Runtime/Animation/Vovoraz/PoseRecords.h"
#include "Runtime/Animation/Vovoraz/Skeleton.h"

namespace vovoraz
{

inline constexpr int32_t kHandFingers = 5;
inline constexpr int32_t kFingerPhalanges = 3;
inline constexpr int32_t kHandBoneCount = kHandFingers * kFingerPhalanges;
// A finger's four values in a hand pose: first-phalanx stretch, spread, second and third stretch.
inline constexpr int32_t kFingerValuesPerFinger = 4;

// The finger bones of one hand: the human-skeleton node of phalanx p of finger f at f * 3 + p, -1 when
// absent.
struct Hand
{
    int32_t m_HandBoneIndex[kHandBoneCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

    static const char* GetTypeString() { return "Hand"; }
    // A read record starts with every bone absent; a shorter stored list leaves the rest absent.
    void SetNewRecordDefaults()
    {
        for (int32_t& index : m_HandBoneIndex)
            index = -1;
    }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferStaticVector(transfer, "m_HandBoneIndex", m_HandBoneIndex);
    }
};

// The muscle rows of the bones: per bone the muscle index of its z, y and x lanes (-1 for none).
extern const int32_t kBoneMuscles[kLastBone][3];

// The muscle vector (x, y, z, 0) of bone from the pose's muscles; lanes without a muscle are 0.
float4 HumanBoneMuscleVector(const HumanPose& pose, int32_t bone);

// Sets the local rotation of every finger bone whose index (phalanx p of finger f at f * 3 + p) is not
// negative from the hand pose's finger values: the first phalanx takes (0, spread, first stretch), the
// second (0, 0, second stretch), the third (0, 0, third stretch).
void ApplyFingerRotations(const HandPose& pose, const Skeleton& skeleton, SkeletonPose& local,
                          const int32_t (&handBoneIndices)[kHandBoneCount]);
// The same over a hand record's bones.
void HandApplyFingerMuscles(const Hand& hand, const Skeleton& skeleton, const HandPose& pose,
                            SkeletonPose& local);

// Moves the muscle values of absent neck, upper chest, chest and shoulders into their neighbours.
void HumanFoldAbsentMuscles(const HumanConstant& human, HumanPose& pose);
// The local rotations of all present bones but the hips, then the fingers of the hands the human has.
void HumanApplyMuscles(const HumanConstant& human, const HumanPose& pose, SkeletonPose& local);
// The same for one bone; nothing for an absent bone.
void HumanApplyBoneMuscles(const HumanConstant& human, const HumanPose& pose, SkeletonPose& local,
                           int32_t bone);

float3 HumanBoneCentre(const HumanConstant& human, const SkeletonPose& global, int32_t bone);
// The body's orientation: up from the legs to the arms, right from the left limbs to the right ones,
// relative to the human root rotation.
float4 HumanBodyRotation(const HumanConstant& human, const SkeletonPose& global);
// Centre of mass of the present bones, the body rotation and unit scale. Bones that all weigh nothing
// give a non-finite position.
void HumanBodyFrame(xform& out, const HumanConstant& human, const SkeletonPose& global);

// The fixed rotation between goal and its bone.
float4 HumanGoalAxisRotation(int32_t goal);
// The default hint of a goal: the elbow for a hand, the knee moved a quarter of the human scale against
// the foot's y axis for a foot.
float3 HumanGoalHintPosition(const HumanConstant& human, const SkeletonPose& global, int32_t goal);

} // namespace vovoraz
