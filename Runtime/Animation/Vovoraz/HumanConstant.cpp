/*
 * Holds the fixed tables of the standard 25-bone body and adds up bone masses down its tree. The
 * parent and child tables describe the same tree from both ends, so a change to one must be
 * mirrored in the other; each parent has a lower index than its children. The mass sum walks the
 * child rows recursively. The axis sign rows exist twice, as constants and as a writable table
 * that is filled again from them during static initialisation.
 */
#include "Runtime/Animation/Vovoraz/HumanConstant.h"

namespace vovoraz
{

// clang-format off
const int32_t kHumanBoneParent[kLastBone] = {
    -1,                                                         // hips
    kHips, kHips, kLeftUpperLeg, kRightUpperLeg, kLeftLowerLeg, kRightLowerLeg, // legs and feet
    kHips, kSpine, kChest, kUpperChest, kNeck,                  // spine, chest, upper chest, neck, head
    kUpperChest, kUpperChest, kLeftShoulder, kRightShoulder,    // shoulders, upper arms
    kLeftUpperArm, kRightUpperArm, kLeftLowerArm, kRightLowerArm, // lower arms, hands
    kLeftFoot, kRightFoot,                                      // toes
    kHead, kHead, kHead};                                       // eyes, jaw
// clang-format on

const float kHumanBoneMass[kLastBone] = {
    12.0f,                                             // hips
    10.0f, 10.0f, 4.0f,  4.0f, 0.8f, 0.8f,             // legs and feet
    2.5f,  12.0f, 12.0f, 1.0f, 4.0f,                   // spine, chest, upper chest, neck, head
    0.5f,  0.5f,  2.0f,  2.0f, 1.5f, 1.5f, 0.5f, 0.5f, // shoulders, arms, hands
    0.2f,  0.2f,                                       // toes
    0.0f,  0.0f,  0.0f};                               // eyes, jaw

// The first number of a row says how many of the following entries count. The zeros after them are
// padding and would read as the hips if the count were ignored. The hands, toes, eyes and jaw lie
// above kLastBoneWithChildren and have no row.
const int32_t kHumanBoneChildren[kLastBoneWithChildren + 1][4] = {{3, kLeftUpperLeg, kRightUpperLeg, kSpine},
                                                                  {1, kLeftLowerLeg, 0, 0},
                                                                  {1, kRightLowerLeg, 0, 0},
                                                                  {1, kLeftFoot, 0, 0},
                                                                  {1, kRightFoot, 0, 0},
                                                                  {1, kLeftToes, 0, 0},
                                                                  {1, kRightToes, 0, 0},
                                                                  {1, kChest, 0, 0},
                                                                  {1, kUpperChest, 0, 0},
                                                                  {3, kNeck, kLeftShoulder, kRightShoulder},
                                                                  {1, kHead, 0, 0},
                                                                  {3, kLeftEye, kRightEye, kJaw},
                                                                  {1, kLeftUpperArm, 0, 0},
                                                                  {1, kRightUpperArm, 0, 0},
                                                                  {1, kLeftLowerArm, 0, 0},
                                                                  {1, kRightLowerArm, 0, 0},
                                                                  {1, kLeftHand, 0, 0},
                                                                  {1, kRightHand, 0, 0}};

// Rows follow HumanGoalIndex, feet before hands. The goal bone is also the end bone of its limb,
// so the first and last entries of each row must stay equal.
const int32_t kGoalBones[kLastGoal][4] = {{kLeftFoot, kLeftUpperLeg, kLeftLowerLeg, kLeftFoot},
                                          {kRightFoot, kRightUpperLeg, kRightLowerLeg, kRightFoot},
                                          {kLeftHand, kLeftUpperArm, kLeftLowerArm, kLeftHand},
                                          {kRightHand, kRightUpperArm, kRightLowerArm, kRightHand}};

// The hips, eyes and jaw have no entry, which leaves 21 of the 25 bones. The position in this list
// identifies the degree of freedom, so reordering it would hand the values to other bones.
const int32_t kTranslationDoFBones[kTranslationDoFCount] = {
    kSpine,         kChest,         kUpperChest,   kNeck,          kHead,          kLeftUpperLeg,
    kLeftLowerLeg,  kLeftFoot,      kLeftToes,     kRightUpperLeg, kRightLowerLeg, kRightFoot,
    kRightToes,     kLeftShoulder,  kLeftUpperArm, kLeftLowerArm,  kLeftHand,      kRightShoulder,
    kRightUpperArm, kRightLowerArm, kRightHand};

namespace
{
// A row's position is its meaning: rotation order 3, for example, uses rows 6 and 7.
constexpr float4 kAxesSignRows[kAxesSignRowCount] = {
    {1.0f, 1.0f, 1.0f, 1.0f},   {-1.0f, 1.0f, -1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f},
    {1.0f, 1.0f, -1.0f, -1.0f}, {1.0f, -1.0f, 1.0f, 1.0f},  {-1.0f, 1.0f, 1.0f, 1.0f},
    {1.0f, 1.0f, 1.0f, 1.0f},   {-1.0f, 1.0f, 1.0f, -1.0f}, {1.0f, -1.0f, 1.0f, 1.0f},
    {1.0f, 1.0f, -1.0f, 1.0f},  {1.0f, -1.0f, 1.0f, 1.0f},  {1.0f, 1.0f, 1.0f, -1.0f}};
} // namespace

// Constant-initialised with the rows, so a reader that runs before the initialiser below still sees them.
float4 kAxesSignTable[kAxesSignRowCount] = {kAxesSignRows[0], kAxesSignRows[1],  kAxesSignRows[2],
                                            kAxesSignRows[3], kAxesSignRows[4],  kAxesSignRows[5],
                                            kAxesSignRows[6], kAxesSignRows[7],  kAxesSignRows[8],
                                            kAxesSignRows[9], kAxesSignRows[10], kAxesSignRows[11]};

// Copies the values the table already starts with, so a repeated call changes nothing.
void InitAxesSignTable()
{
    for (int32_t i = 0; i < kAxesSignRowCount; ++i)
        kAxesSignTable[i] = kAxesSignRows[i];
}

namespace
{
struct AxesSignTableInitializer
{
    AxesSignTableInitializer() { InitAxesSignTable(); }
};
// Constructed during dynamic initialisation, whose order across source files the language does not
// fix; the constant initialisation of the table covers readers that run earlier.
const AxesSignTableInitializer gAxesSignTableInitializer;
} // namespace

// Uses the standard masses, not an avatar's own m_BoneMass, and counts optional bones even if the
// avatar lacks them. Called for the hips, it fills 25 entries of out.
float HumanComputeSubtreeMass(int32_t bone, float* out)
{
    // Assigning first makes earlier contents of out irrelevant.
    out[bone] = kHumanBoneMass[bone];
    // Bones beyond this index have no child row; without the test the lookup would run past the
    // table.
    if (bone <= kLastBoneWithChildren)
    {
        const int32_t* row = kHumanBoneChildren[bone];
        // For the left upper leg this gives 10 + 4 + 0.8 + 0.2 = 15, and the entries for the lower
        // leg, foot and toes become 5, 1 and 0.2.
        for (int32_t c = 0; c < row[0]; ++c)
            out[bone] += HumanComputeSubtreeMass(row[1 + c], out);
    }
    return out[bone];
}

} // namespace vovoraz
