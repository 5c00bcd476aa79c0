#pragma once
// The generic curve names of humanoid and root-motion clips: exactly 200 muscle curves, each known
// by its index 0..199 (the slot of a clip constant's index array). Indices 0-6 are the motion
// transform, 7-13 the root, 14-41 the four goals (seven curves each: T.x T.y T.z Q.x Q.y Q.z Q.w),
// 42-96 the 55 muscles, 97-136 the finger muscles of the left and then the right hand, 137-199 the
// 21 translation degrees of freedom (x, y, z each).
//
// Lifecycle: the name array exists (empty) from static initialisation; InitMuscleCurveNames fills it
// and the hash table when the animation area starts (a runtime static of this unit), and
// ReleaseMuscleCurveNames frees the names at shutdown. The hash table is filled once and kept.
// Threads: both tables are built on the main thread before any clip is built or evaluated, and are
// read-only (any thread, no locks) afterwards.

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

inline constexpr int kMuscleCurveCount = 200;

// Group starts of the index layout.
inline constexpr int kMuscleCurveMotionStart = 0;
inline constexpr int kMuscleCurveRootStart = 7;
inline constexpr int kMuscleCurveGoalStart = 14;
inline constexpr int kMuscleCurveMuscleStart = 42;
inline constexpr int kMuscleCurveLeftFingerStart = 97;
inline constexpr int kMuscleCurveRightFingerStart = 117;
inline constexpr int kMuscleCurveTranslationDoFStart = 137;

struct MuscleCurveHash
{
    int32_t index;
    uint32_t hash;
};

// Name i is the name of muscle curve i; empty before InitMuscleCurveNames and after the release.
extern dynamic_array<core::string> MuscleCurveNames;
// After InitMuscleCurveNames: (index, CRC-32 of the name) for every curve, sorted by hash.
extern MuscleCurveHash MuscleCurveHashes[kMuscleCurveCount];

void InitMuscleCurveNames();
void ReleaseMuscleCurveNames();
// The index of the first pair whose hash equals hash (a scan of all pairs), -1 when none does.
int FindMuscleCurveIndex(uint32_t hash);

// The name tables the curve names are made from.
inline constexpr int kHumanBoneCount = 25;
inline constexpr int kHumanMuscleCount = 55;
inline constexpr int kHandFingerCount = 5;
inline constexpr int kHandFingerMuscleCount = 4;
inline constexpr int kHumanTranslationDoFCount = 21;
inline constexpr int kHumanGoalCount = 4;

// Bone name i (0..24), then muscle name i at kHumanBoneCount + i: one table of 80 names.
const char* HumanBoneName(int bone);
const char* HumanMuscleName(int muscle);
const char* HandFingerName(int finger);
const char* HandFingerMuscleName(int fingerMuscle);
// The bone of translation degree of freedom i, -1 for an index outside 0..20.
int HumanDoFBone(int dof);
// The goal bone of goal g (left foot, right foot, left hand, right hand), -1 outside 0..3.
int HumanGoalBone(int goal);
