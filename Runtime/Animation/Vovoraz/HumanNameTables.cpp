/*
 * Builds the lookup arrays once and empties them again. InitHumanNameTables releases first and
 * then runs four builders in a fixed order: the bone order step copies strings out of the internal
 * bone names, so those must already be filled. Body entries come from lookups by index, while
 * finger entries are composed from side, finger and part. The file's flag is raised after the last
 * builder and lowered by every release.
 */
#include "Runtime/Animation/Vovoraz/HumanNameTables.h"

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Animation/Vovoraz/HumanConstant.h"
#include "Runtime/Animation/Vovoraz/MuscleCurveNames.h"

dynamic_array<core::string> HumanTraitMuscleNames(kMemAnimation);
dynamic_array<core::string> HumanTraitBoneNames(kMemAnimation);
dynamic_array<core::string> HumanTraitPublicBoneNames(kMemAnimation);
dynamic_array<int32_t> HumanTraitPublicToInternalBone(kMemAnimation);
dynamic_array<int32_t> HumanTraitInternalToPublicBone(kMemAnimation);
dynamic_array<float> HumanTraitBoneSubtreeMass(kMemAnimation);

namespace
{
constexpr int32_t kFingerMusclesPerHand = kHandFingerCount * kHandFingerMuscleCount; // 20
constexpr int32_t kFingerBonesPerHand = 15;
constexpr int32_t kPublicUpperChest = kHumanTraitBoneCount - 1;
constexpr int32_t kInternalUpperChest = 9;
const char* const kPhalanxNames[3] = {"Proximal", "Intermediate", "Distal"};
const char* const kSideNames[2] = {"Left ", "Right "};

// Ties the public counts to the body and hand counts the builders loop over: 55 + 2 * 20 = 95
// muscles and 25 + 2 * 15 = 55 bones.
static_assert(kHumanTraitMuscleCount == kHumanMuscleCount + 2 * kFingerMusclesPerHand);
static_assert(kHumanTraitBoneCount == kHumanBoneCount + 2 * kFingerBonesPerHand);
static_assert(kHumanTraitBodyBoneCount == vovoraz::kLastBone);

// side brings its own trailing space, so a space is added only between finger and part.
core::string Compose(const char* side, const char* finger, const char* part)
{
    core::string name(side);
    name.append(finger);
    name.append(" ");
    name.append(part);
    return name;
}

void BuildMuscleNames()
{
    HumanTraitMuscleNames.reserve(kHumanTraitMuscleCount);
    for (int32_t m = 0; m < kHumanMuscleCount; ++m)
        HumanTraitMuscleNames.emplace_back(HumanMuscleName(m));
    for (const char* side : kSideNames)
        for (int32_t k = 0; k < kFingerMusclesPerHand; ++k)
            HumanTraitMuscleNames.push_back(Compose(side, HandFingerName(k / kHandFingerMuscleCount),
                                                    HandFingerMuscleName(k % kHandFingerMuscleCount)));
}

void BuildBoneNames()
{
    HumanTraitBoneNames.reserve(kHumanTraitBoneCount);
    for (int32_t b = 0; b < kHumanBoneCount; ++b)
        HumanTraitBoneNames.emplace_back(HumanBoneName(b));
    // k = 7 gives finger 7 / 3 = 2 and phalanx 7 % 3 = 1, Intermediate; the name lands at 25 + 7 =
    // 32 for the left hand and at 47 for the right.
    for (const char* side : kSideNames)
        for (int32_t k = 0; k < kFingerBonesPerHand; ++k)
            HumanTraitBoneNames.push_back(Compose(side, HandFingerName(k / 3), kPhalanxNames[k % 3]));
}

void BuildBoneOrder()
{
    HumanTraitPublicToInternalBone.resize(kHumanTraitBoneCount);
    HumanTraitInternalToPublicBone.resize(kHumanTraitBoneCount);
    HumanTraitPublicBoneNames.reserve(kHumanTraitBoneCount);
    for (int32_t p = 0; p < kHumanTraitBoneCount; ++p)
    {
        const int32_t internal = HumanPublicToInternalBone(p);
        HumanTraitPublicToInternalBone[static_cast<size_t>(p)] = internal;
        // p stays in range, so internal is never -1 here, and the mapping is one to one, so each
        // slot of the inverse is written once.
        HumanTraitInternalToPublicBone[static_cast<size_t>(internal)] = p;
        HumanTraitPublicBoneNames.push_back(HumanTraitBoneNames[static_cast<size_t>(internal)]);
    }
}

void BuildSubtreeMasses()
{
    HumanTraitBoneSubtreeMass.resize(kHumanTraitBoneCount);
    for (float& mass : HumanTraitBoneSubtreeMass)
        mass = 0.0f;
    vovoraz::HumanComputeSubtreeMass(vovoraz::kHips, HumanTraitBoneSubtreeMass.data());
}

bool s_Built = false;

// Frees the storage at exit when the module was never stopped.
struct HumanNameTablesExit
{
    // Declared after the arrays in the same file, so it is destroyed before them and the release
    // still finds them alive.
    ~HumanNameTablesExit() { ReleaseHumanNameTables(); }
} s_Exit;

} // namespace

int32_t HumanPublicToInternalBone(int32_t publicBone)
{
    if (publicBone < 0 || publicBone >= kHumanTraitBoneCount)
        return -1;
    if (publicBone == kPublicUpperChest)
        return kInternalUpperChest;
    return publicBone < kInternalUpperChest ? publicBone : publicBone + 1;
}

void InitHumanNameTables()
{
    // The name builders append without clearing, so a second call without this release would leave
    // 190 muscle names.
    ReleaseHumanNameTables();
    BuildMuscleNames();
    BuildBoneNames();
    BuildBoneOrder();
    BuildSubtreeMasses();
    s_Built = true;
}

void ReleaseHumanNameTables()
{
    HumanTraitMuscleNames.clear();
    HumanTraitBoneNames.clear();
    HumanTraitPublicBoneNames.clear();
    HumanTraitPublicToInternalBone.clear();
    HumanTraitInternalToPublicBone.clear();
    HumanTraitBoneSubtreeMass.clear();
    s_Built = false;
}

bool HumanNameTablesBuilt()
{
    return s_Built;
}
