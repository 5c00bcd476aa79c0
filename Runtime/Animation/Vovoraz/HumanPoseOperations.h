#pragma once
// Operations on human poses: construction and reset, plain and masked copies, arithmetic, weighted
// accumulation with its end, layer blending (override and additive, through a HumanPoseMask) and
// mirroring. They work in place on records the caller owns and allocate nothing; a destination may be
// one of the sources.
//
// A pose's transform part is its root and the four goal transforms; its value part is the 55 muscles, the
// 20 finger values of each hand and the 21 translation values. Mask bits: 0 the root, 1..55 the muscles,
// 56..59 the goal transforms, 60 and 61 the left and right fingers, 62..82 the translation values.

#include <cstdint>

#include "Runtime/Animation/Vovoraz/ControllerConstant.h"
#include "Runtime/Animation/Vovoraz/PoseRecords.h"

namespace vovoraz
{

inline constexpr uint32_t kMaskRootBit = 0;
inline constexpr uint32_t kMaskMuscleBit = 1;
inline constexpr uint32_t kMaskGoalBit = 56;
inline constexpr uint32_t kMaskLeftFingersBit = 60;
inline constexpr uint32_t kMaskRightFingersBit = 61;
inline constexpr uint32_t kMaskTranslationBit = 62;
inline constexpr uint32_t kMaskBitCount = 83;

void HumanPoseMaskFull(HumanPoseMask& mask);
bool HumanPoseMaskIsFull(const HumanPoseMask& mask);
void HumanPoseMaskClearBit(HumanPoseMask& mask, uint32_t bit);
bool HumanPoseMaskHasLeftFootGoal(const HumanPoseMask& mask);
bool HumanPoseMaskHasRightFootGoal(const HumanPoseMask& mask);

// Every transform the identity (root, goals, both grab transforms), every other field 0.
void HumanPoseInit(HumanPose& pose);
// Root and goal transforms to the identity; look-at, muscles, finger and translation values to 0. Goal
// weights and hints, the grab transforms and the four hand values stay.
void HumanPoseClear(HumanPose& pose);
// The muscles, finger values and translation values; unless valuesOnly also the root, look-at and each
// goal's transform, weights and hint.
void HumanPoseCopy(HumanPose& dst, const HumanPose& src, bool valuesOnly);
// The full mask copies as HumanPoseCopy(dst, src, false); any other mask takes each selected part from src
// and sets each unselected one to the identity or 0, leaving look-at, goal weights and hints, the grab
// transforms and the hand values alone.
void HumanPoseCopyMasked(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask);
// Parts whose bit is clear to the identity or 0; the rest stays.
void HumanPoseClearMasked(HumanPose& pose, const HumanPoseMask& mask);

// dst = b applied onto a: transforms composed (a on the left), values summed.
void HumanPoseAdd(HumanPose& dst, const HumanPose& a, const HumanPose& b);
// dst = a relative to b, so that HumanPoseAdd(b, that) gives back a (with unit scale).
void HumanPoseSub(HumanPose& dst, const HumanPose& a, const HumanPose& b);
// Translations and values times w, rotations with their vector part times w (renormalised), unit scale.
void HumanPoseScale(HumanPose& dst, const HumanPose& src, float w);

// The start of an accumulation: transforms with zero translation and rotation (unit scale), values 0.
void HumanPoseZero(HumanPose& pose);
// dst += w·src, each rotation taken on dst's side; scale is not accumulated.
void HumanPoseAccumulate(HumanPose& dst, const HumanPose& src, float w);
// Fills a summed weight below 1 with the identity rotation and normalises the rotations.
void HumanPoseAccumulateEnd(HumanPose& pose, const float* weightSum);

// Moves the selected parts of dst toward src by w (a copy from w = 1 on, nothing for w <= 0).
void HumanPoseBlendOverride(HumanPose& dst, const HumanPose& src, float w, const HumanPoseMask& mask);
// Adds w·src onto the selected parts of dst (transforms applied in dst's frame; nothing for w <= 0).
void HumanPoseBlendAdditive(HumanPose& dst, const HumanPose& src, float w, const HumanPoseMask& mask);

// Mirrors the pose across the body's left-right plane; mirroring twice gives the pose back.
void HumanPoseMirror(HumanPose& pose);

} // namespace vovoraz
