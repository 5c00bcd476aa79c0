/*
 * Cross-checks the constant tables of the human skeleton: bone masses, parents, children, goal and
 * translation bones, and axis signs. Tables that hold the same facts in different forms are
 * compared with each other, and a few fixed entries are pinned as well, so that two tables wrong
 * in the same way do not pass. The axis sign test overwrites a shared global table and relies on
 * InitAxesSignTable to restore it.
 */
#include "Runtime/Animation/Vovoraz/HumanConstant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "Runtime/Animation/Vovoraz/MuscleCurveNames.h"

using namespace vovoraz;

TEST(VovorazHumanConstant, SubtreeMasses)
{
    struct Case
    {
        int32_t bone;
        float mass;
    };
    // Each mass is the bone's own plus everything below it: the upper chest adds up to 26, the
    // right upper leg to 15, and the hips carry the whole body.
    const Case cases[] = {{kLeftFoot, 1.0f},
                          {kHead, 4.0f},
                          {kHips, 82.5f},
                          {kLeftHand, 0.5f},
                          {kUpperChest, 12.0f + 1.0f + 4.0f + 2.0f * (0.5f + 2.0f + 1.5f + 0.5f)},
                          {kRightUpperLeg, 10.0f + 4.0f + 0.8f + 0.2f},
                          {kJaw, 0.0f}};
    for (const Case& c : cases)
    {
        float out[kSubtreeMassTableSize] = {};
        EXPECT_NEAR(HumanComputeSubtreeMass(c.bone, out), c.mass, 1e-5f) << HumanBoneName(c.bone);
        EXPECT_NEAR(out[c.bone], c.mass, 1e-5f);
    }
}

TEST(VovorazHumanConstant, SubtreeMassFillsEveryBoneBelow)
{
    // Some masses are 0, so a zero fill could not tell a written entry from an untouched one; -1
    // can.
    float out[kSubtreeMassTableSize];
    for (float& v : out)
        v = -1.0f;
    HumanComputeSubtreeMass(kHips, out);
    for (int32_t bone = 0; bone < kLastBone; ++bone)
    {
        // Each entry is the bone's mass plus its children's entries.
        float expected = kHumanBoneMass[bone];
        for (int32_t child = 0; child < kLastBone; ++child)
        {
            if (kHumanBoneParent[child] == bone)
                expected += out[child];
        }
        EXPECT_NEAR(out[bone], expected, 1e-5f) << HumanBoneName(bone);
    }
    // An absolute value to back the relative sums above: 4 for the lower leg plus 1 for the foot
    // and toes.
    EXPECT_NEAR(out[kLeftLowerLeg], 5.0f, 1e-5f);
    for (int32_t i = kLastBone; i < kSubtreeMassTableSize; ++i)
        EXPECT_EQ(out[i], -1.0f) << i; // past the bones nothing is written
}

TEST(VovorazHumanConstant, ChildrenTableMatchesTheParents)
{
    for (int32_t bone = 0; bone < kLastBone; ++bone)
    {
        int32_t count = 0;
        for (int32_t child = 0; child < kLastBone; ++child)
            count += kHumanBoneParent[child] == bone ? 1 : 0;
        // Entry 0 of a row is the number of children and the children follow it. Bones past
        // kLastBoneWithChildren have no row, so they count as 0 without reading the table.
        const int32_t listed = bone <= kLastBoneWithChildren ? kHumanBoneChildren[bone][0] : 0;
        EXPECT_EQ(listed, count) << HumanBoneName(bone);
        for (int32_t c = 0; c < listed; ++c)
            EXPECT_EQ(kHumanBoneParent[kHumanBoneChildren[bone][1 + c]], bone) << HumanBoneName(bone);
        // Parents come before their children.
        EXPECT_LT(kHumanBoneParent[bone], bone);
    }
    float sum = 0.0f;
    for (float m : kHumanBoneMass)
        sum += m;
    // The same total as the subtree mass of the hips, so every bone with mass hangs from them.
    EXPECT_NEAR(sum, 82.5f, 1e-4f);
}

TEST(VovorazHumanConstant, GoalAndTranslationBonesAgreeWithTheCurveNames)
{
    for (int32_t g = 0; g < kLastGoal; ++g)
    {
        EXPECT_EQ(kGoalBones[g][0], HumanGoalBone(g)) << g;
        // upper, middle and end bone form one limb chain ending at the goal bone
        EXPECT_EQ(kGoalBones[g][3], kGoalBones[g][0]);
        EXPECT_EQ(kHumanBoneParent[kGoalBones[g][3]], kGoalBones[g][2]);
        EXPECT_EQ(kHumanBoneParent[kGoalBones[g][2]], kGoalBones[g][1]);
    }
    EXPECT_STREQ(HumanBoneName(kGoalBones[kRightHandGoal][1]), "RightUpperArm");
    for (int32_t d = 0; d < kTranslationDoFCount; ++d)
        EXPECT_EQ(kTranslationDoFBones[d], HumanDoFBone(d)) << d;
    // Literal entries at two positions catch a shift that the table and HumanDoFBone might share,
    // which the loop alone would miss.
    EXPECT_EQ(kTranslationDoFBones[8], kLeftToes);
    EXPECT_EQ(kTranslationDoFBones[20], kRightHand);
}

TEST(VovorazHumanConstant, AxesSignTableRows)
{
    const float expected[kAxesSignRowCount][4] = {
        {1, 1, 1, 1}, {-1, 1, -1, 1}, {1, 1, 1, 1},  {1, 1, -1, -1}, {1, -1, 1, 1}, {-1, 1, 1, 1},
        {1, 1, 1, 1}, {-1, 1, 1, -1}, {1, -1, 1, 1}, {1, 1, -1, 1},  {1, -1, 1, 1}, {1, 1, 1, -1}};
    auto check = [&]
    {
        for (int32_t r = 0; r < kAxesSignRowCount; ++r)
        {
            EXPECT_EQ(kAxesSignTable[r].x, expected[r][0]) << r;
            EXPECT_EQ(kAxesSignTable[r].y, expected[r][1]) << r;
            EXPECT_EQ(kAxesSignTable[r].z, expected[r][2]) << r;
            EXPECT_EQ(kAxesSignTable[r].w, expected[r][3]) << r;
        }
    };
    check(); // filled before main
    // Wiping the table first makes the second check prove that InitAxesSignTable writes all twelve
    // rows, not that the old values survived.
    std::fill(std::begin(kAxesSignTable), std::end(kAxesSignTable), vovoraz::float4{0.0f, 0.0f, 0.0f, 0.0f});
    InitAxesSignTable();
    check();
}

TEST(VovorazHumanConstant, HumanoidNeedsASkeletonWithNodes)
{
    // Takes the refusals in order: no constant, no skeleton, a skeleton without nodes. A single
    // node is then enough, with no bone mapped by the test.
    HumanConstant human;
    EXPECT_FALSE(HumanConstantIsHumanoid(nullptr));
    EXPECT_FALSE(HumanConstantIsHumanoid(&human));
    Skeleton skeleton;
    human.m_HumanSkeleton.Set(&skeleton);
    EXPECT_FALSE(HumanConstantIsHumanoid(&human));
    skeleton.m_NodeCount = 1;
    EXPECT_TRUE(HumanConstantIsHumanoid(&human));
}
