/*
 * Composes the 200 curve names in index order and keeps a second table that maps a name's CRC-32
 * back to its index. The registrar hands the build and the release to the runtime statics, so
 * loading this unit only registers them. The build fills the name array group by group from the
 * bone, muscle and finger tables and hashes it last, because the hashing reads all the names.
 * Lookup works on the hash table alone and so does not depend on the strings, which the release
 * frees.
 */
#include "Runtime/Animation/Vovoraz/MuscleCurveNames.h"

#include <algorithm>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/RuntimeStatic.h"

dynamic_array<core::string> MuscleCurveNames(kMemAnimation);
MuscleCurveHash MuscleCurveHashes[kMuscleCurveCount];

namespace
{
// Bone names, then muscle names, in one table.
const char* const kHumanBoneAndMuscleNames[kHumanBoneCount + kHumanMuscleCount] = {
    "Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot", "RightFoot",
    "Spine", "Chest", "UpperChest", "Neck", "Head", "LeftShoulder", "RightShoulder", "LeftUpperArm",
    "RightUpperArm", "LeftLowerArm", "RightLowerArm", "LeftHand", "RightHand", "LeftToes", "RightToes",
    "LeftEye", "RightEye", "Jaw",
    // Muscles.
    "Spine Front-Back", "Spine Left-Right", "Spine Twist Left-Right", "Chest Front-Back", "Chest Left-Right",
    "Chest Twist Left-Right", "UpperChest Front-Back", "UpperChest Left-Right", "UpperChest Twist Left-Right",
    "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right", "Head Nod Down-Up",
    "Head Tilt Left-Right", "Head Turn Left-Right", "Left Eye Down-Up", "Left Eye In-Out",
    "Right Eye Down-Up", "Right Eye In-Out", "Jaw Close", "Jaw Left-Right", "Left Upper Leg Front-Back",
    "Left Upper Leg In-Out", "Left Upper Leg Twist In-Out", "Left Lower Leg Stretch",
    "Left Lower Leg Twist In-Out", "Left Foot Up-Down", "Left Foot Twist In-Out", "Left Toes Up-Down",
    "Right Upper Leg Front-Back", "Right Upper Leg In-Out", "Right Upper Leg Twist In-Out",
    "Right Lower Leg Stretch", "Right Lower Leg Twist In-Out", "Right Foot Up-Down",
    "Right Foot Twist In-Out", "Right Toes Up-Down", "Left Shoulder Down-Up", "Left Shoulder Front-Back",
    "Left Arm Down-Up", "Left Arm Front-Back", "Left Arm Twist In-Out", "Left Forearm Stretch",
    "Left Forearm Twist In-Out", "Left Hand Down-Up", "Left Hand In-Out", "Right Shoulder Down-Up",
    "Right Shoulder Front-Back", "Right Arm Down-Up", "Right Arm Front-Back", "Right Arm Twist In-Out",
    "Right Forearm Stretch", "Right Forearm Twist In-Out", "Right Hand Down-Up", "Right Hand In-Out"};

const char* const kHandFingerNames[kHandFingerCount] = {"Thumb", "Index", "Middle", "Ring", "Little"};
const char* const kHandFingerMuscleNames[kHandFingerMuscleCount] = {"1 Stretched", "Spread", "2 Stretched",
                                                                    "3 Stretched"};
// Entries are bone indices in the order spine to head, left leg, right leg, left arm, right arm.
// Hips, eyes and jaw do not appear, which leaves 21 of the 25 bones. Entry 5, for example, is bone
// 1, LeftUpperLeg.
const int kHumanDoFBones[kHumanTranslationDoFCount] = {7, 8,  9,  10, 11, 1,  3,  5,  20, 2, 4,
                                                       6, 21, 12, 14, 16, 18, 13, 15, 17, 19};
// Each goal: its bone, then the three bones of its limb (only the first is used for names).
const int kHumanGoalBones[kHumanGoalCount][4] = {
    {5, 1, 3, 5}, {6, 2, 4, 6}, {18, 14, 16, 18}, {19, 15, 17, 19}};

const char* const kLiteralNames[14] = {"MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x", "MotionQ.y",
                                       "MotionQ.z", "MotionQ.w", "RootT.x",   "RootT.y",   "RootT.z",
                                       "RootQ.x",   "RootQ.y",   "RootQ.z",   "RootQ.w"};
const char* const kVectorSuffixes[4] = {".x", ".y", ".z", ".w"};

// Assigns prefix + suffix for `count` of the component suffixes, starting at index `first`.
void AssignComponents(int first, const core::string& prefix, int count)
{
    // A count of 3 stops at .z for a vector and 4 adds .w for a quaternion; more would read past
    // the suffix table.
    for (int c = 0; c < count; ++c)
    {
        core::string name(prefix);
        name.append(kVectorSuffixes[c]);
        MuscleCurveNames[static_cast<size_t>(first + c)] = name;
    }
}

// Four consecutive slots per finger: Index Spread is f = 1, k = 1, so with the left hand's start
// of 97 it lands at 97 + 4 + 1 = 102 as "LeftHand.Index.Spread".
void AssignFingers(int first, const char* hand)
{
    for (int f = 0; f < kHandFingerCount; ++f)
        for (int k = 0; k < kHandFingerMuscleCount; ++k)
        {
            core::string name(hand);
            name.append(kHandFingerNames[f]);
            name.append(".");
            name.append(kHandFingerMuscleNames[k]);
            MuscleCurveNames[static_cast<size_t>(first + kHandFingerMuscleCount * f + k)] = name;
        }
}

// No lookup answers before the first build (the zeroed pairs would all match hash 0).
bool s_MuscleCurveHashesBuilt = false;

void BuildHashes()
{
    for (int i = 0; i < kMuscleCurveCount; ++i)
    {
        const core::string& name = MuscleCurveNames[static_cast<size_t>(i)];
        MuscleCurveHashes[i].index = i;
        MuscleCurveHashes[i].hash = ComputeCrc32(name.data(), name.size());
    }
    // The index travels with its hash, since after sorting the position in this table no longer
    // tells the curve. std::sort gives equal hashes no fixed order.
    std::sort(MuscleCurveHashes, MuscleCurveHashes + kMuscleCurveCount,
              [](const MuscleCurveHash& a, const MuscleCurveHash& b) { return a.hash < b.hash; });
    s_MuscleCurveHashesBuilt = true;
}

// The names exist between the area's start and its shutdown.
RuntimeStaticRecord s_MuscleCurveNamesStatic;
struct MuscleCurveNamesRegistrar
{
    // Runs during static initialisation and builds nothing itself; the two callbacks do the work
    // when they are run.
    MuscleCurveNamesRegistrar()
    {
        RegisterRuntimeStatic(
            &s_MuscleCurveNamesStatic, [](void*) { InitMuscleCurveNames(); },
            [](void*) { ReleaseMuscleCurveNames(); }, 0, nullptr);
    }
} s_MuscleCurveNamesRegistrar;
} // namespace

const char* HumanBoneName(int bone)
{
    // An index out of range yields an empty string rather than null, so the -1 of HumanDoFBone or
    // HumanGoalBone can be passed on and a string still be made from the result.
    return bone >= 0 && bone < kHumanBoneCount ? kHumanBoneAndMuscleNames[bone] : "";
}

const char* HumanMuscleName(int muscle)
{
    // Muscles follow the 25 bones, so muscle 0 is table entry 25, "Spine Front-Back".
    return muscle >= 0 && muscle < kHumanMuscleCount ? kHumanBoneAndMuscleNames[kHumanBoneCount + muscle]
                                                     : "";
}

const char* HandFingerName(int finger)
{
    return finger >= 0 && finger < kHandFingerCount ? kHandFingerNames[finger] : "";
}

const char* HandFingerMuscleName(int fingerMuscle)
{
    return fingerMuscle >= 0 && fingerMuscle < kHandFingerMuscleCount ? kHandFingerMuscleNames[fingerMuscle]
                                                                      : "";
}

int HumanDoFBone(int dof)
{
    return dof >= 0 && dof < kHumanTranslationDoFCount ? kHumanDoFBones[dof] : -1;
}

int HumanGoalBone(int goal)
{
    return goal >= 0 && goal < kHumanGoalCount ? kHumanGoalBones[goal][0] : -1;
}

void InitMuscleCurveNames()
{
    MuscleCurveNames.clear();
    // The array must have its full size first, because the loops and helpers below assign by index
    // and never grow it.
    MuscleCurveNames.resize(kMuscleCurveCount);
    for (int i = 0; i < 14; ++i)
        MuscleCurveNames[static_cast<size_t>(i)] = kLiteralNames[i];
    for (int g = 0; g < kHumanGoalCount; ++g)
    {
        // Seven slots per goal: goal 2 is bone 18, LeftHand, which puts LeftHandT.x to .z at 28 to
        // 30 and LeftHandQ.x to .w at 31 to 34.
        const char* bone = HumanBoneName(HumanGoalBone(g));
        core::string t(bone);
        t.append("T");
        core::string q(bone);
        q.append("Q");
        AssignComponents(kMuscleCurveGoalStart + 7 * g, t, 3);
        AssignComponents(kMuscleCurveGoalStart + 7 * g + 3, q, 4);
    }
    for (int m = 0; m < kHumanMuscleCount; ++m)
        MuscleCurveNames[static_cast<size_t>(kMuscleCurveMuscleStart + m)] = HumanMuscleName(m);
    AssignFingers(kMuscleCurveLeftFingerStart, "LeftHand.");
    AssignFingers(kMuscleCurveRightFingerStart, "RightHand.");
    for (int d = 0; d < kHumanTranslationDoFCount; ++d)
    {
        // The last one, d = 20, is bone 19, so RightHandTDOF.x to .z take 197 to 199 and close the
        // table.
        core::string prefix(HumanBoneName(HumanDoFBone(d)));
        prefix.append("TDOF");
        AssignComponents(kMuscleCurveTranslationDoFStart + 3 * d, prefix, 3);
    }
    BuildHashes();
}

void ReleaseMuscleCurveNames()
{
    // Frees the strings and the array's storage; the hash table stays.
    MuscleCurveNames.clear();
}

int FindMuscleCurveIndex(uint32_t hash)
{
    if (!s_MuscleCurveHashesBuilt)
        return -1;
    // Only hashes are compared, not names, so hash equality is all that a hit proves.
    for (const MuscleCurveHash& pair : MuscleCurveHashes)
        if (pair.hash == hash)
            return pair.index;
    return -1;
}
