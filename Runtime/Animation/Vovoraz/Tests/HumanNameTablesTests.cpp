/*
 * Builds the shared global name, bone-order and mass tables before a test and releases them after
 * it, then compares entries picked at the group boundaries with literal values. Since the tables
 * are globals, a test may read them only between the build and the release. The bone-order test
 * ties the two numberings together through their maps and the names, and the mass test checks sums
 * over the bone tree. The last test runs the build and release by hand inside the fixture's own
 * pair.
 */
#include "Runtime/Animation/Vovoraz/HumanNameTables.h"

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Animation/Vovoraz/HumanConstant.h"

namespace
{
class HumanNameTablesTest : public ::testing::Test
{
protected:
    void SetUp() override { InitHumanNameTables(); }
    void TearDown() override { ReleaseHumanNameTables(); }
};

struct NameCase
{
    const dynamic_array<core::string>* table;
    int index;
    const char* name;
};

TEST_F(HumanNameTablesTest, NamesAreComposedFromTheBodyAndFingerWords)
{
    // Body muscles fill 0 to 54, then each hand has 20: five fingers of four, in the order 1,
    // Spread, 2, 3. Left Index 3 is 55 + 4 + 3 = 62. Bones have 25 for the body and then three per
    // finger, so Left Index Intermediate is 25 + 3 + 1 = 29.
    const NameCase cases[] = {
        {&HumanTraitMuscleNames, 0, "Spine Front-Back"},
        {&HumanTraitMuscleNames, 54, "Right Hand In-Out"},
        {&HumanTraitMuscleNames, 55, "Left Thumb 1 Stretched"},
        {&HumanTraitMuscleNames, 56, "Left Thumb Spread"},
        {&HumanTraitMuscleNames, 62, "Left Index 3 Stretched"},
        {&HumanTraitMuscleNames, 65, "Left Middle 2 Stretched"},
        {&HumanTraitMuscleNames, 74, "Left Little 3 Stretched"},
        {&HumanTraitMuscleNames, 75, "Right Thumb 1 Stretched"},
        {&HumanTraitMuscleNames, 94, "Right Little 3 Stretched"},
        {&HumanTraitBoneNames, 0, "Hips"},
        {&HumanTraitBoneNames, 9, "UpperChest"},
        {&HumanTraitBoneNames, 24, "Jaw"},
        {&HumanTraitBoneNames, 25, "Left Thumb Proximal"},
        {&HumanTraitBoneNames, 29, "Left Index Intermediate"},
        {&HumanTraitBoneNames, 39, "Left Little Distal"},
        {&HumanTraitBoneNames, 40, "Right Thumb Proximal"},
        {&HumanTraitBoneNames, 54, "Right Little Distal"},
        {&HumanTraitPublicBoneNames, 8, "Chest"},
        {&HumanTraitPublicBoneNames, 9, "Neck"},
        {&HumanTraitPublicBoneNames, 53, "Right Little Distal"},
        {&HumanTraitPublicBoneNames, 54, "UpperChest"},
    };
    // The sizes are asserted first, so a short table ends the test before the loop indexes past
    // its end.
    ASSERT_EQ(HumanTraitMuscleNames.size(), 95u);
    ASSERT_EQ(HumanTraitBoneNames.size(), 55u);
    ASSERT_EQ(HumanTraitPublicBoneNames.size(), 55u);
    for (const NameCase& c : cases)
        EXPECT_EQ(std::string((*c.table)[static_cast<size_t>(c.index)].c_str()), c.name) << c.index;
}

TEST_F(HumanNameTablesTest, BoneOrderMapsAreInversesWithUpperChestLast)
{
    // Up to 8 both numberings agree. From 9 to 53 the internal index is one higher, because the
    // upper chest sits at internal 9 but at public 54.
    const int cases[][2] = {{0, 0}, {8, 8}, {9, 10}, {23, 24}, {53, 54}, {54, 9}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(HumanTraitPublicToInternalBone[static_cast<size_t>(c[0])], c[1]) << c[0];
        EXPECT_EQ(HumanPublicToInternalBone(c[0]), c[1]) << c[0];
    }
    for (int p = 0; p < kHumanTraitBoneCount; ++p)
    {
        // The range is asserted before the value is used as an index. As each of the 55 indices
        // comes back to itself, no two share an internal bone.
        const int32_t internal = HumanTraitPublicToInternalBone[static_cast<size_t>(p)];
        ASSERT_GE(internal, 0);
        ASSERT_LT(internal, kHumanTraitBoneCount);
        EXPECT_EQ(HumanTraitInternalToPublicBone[static_cast<size_t>(internal)], p);
        EXPECT_EQ(HumanTraitPublicBoneNames[static_cast<size_t>(p)],
                  HumanTraitBoneNames[static_cast<size_t>(internal)]);
    }
    for (int outside : {-1, 55, 1000})
        EXPECT_EQ(HumanPublicToInternalBone(outside), -1);
}

TEST_F(HumanNameTablesTest, SubtreeMassesSumTheirChildren)
{
    ASSERT_EQ(HumanTraitBoneSubtreeMass.size(), 55u);
    // The hips are the root of the bone tree, so their subtree must weigh as much as the body
    // bones together.
    float total = 0.0f;
    for (int b = 0; b < kHumanTraitBodyBoneCount; ++b)
        total += vovoraz::kHumanBoneMass[b];
    EXPECT_FLOAT_EQ(HumanTraitBoneSubtreeMass[vovoraz::kHips], total);
    EXPECT_FLOAT_EQ(total, 82.5f);
    // Leaf and chain cases: toes alone, foot with its toes, a leg, the neck with head, eyes and jaw,
    // the spine with everything above it.
    const struct
    {
        int bone;
        float mass;
    } cases[] = {
        {vovoraz::kLeftToes, 0.2f}, {vovoraz::kLeftFoot, 1.0f},     {vovoraz::kRightUpperLeg, 15.0f},
        {vovoraz::kNeck, 5.0f},     {vovoraz::kLeftShoulder, 4.5f}, {vovoraz::kSpine, 82.5f - 12.0f - 30.0f},
        {vovoraz::kJaw, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(HumanTraitBoneSubtreeMass[static_cast<size_t>(c.bone)], c.mass, 1e-4f) << c.bone;
    // Finger bones carry no mass of their own in the table, so the hand's subtree gains nothing
    // from them.
    for (int b = kHumanTraitBodyBoneCount; b < kHumanTraitBoneCount; ++b)
        EXPECT_EQ(HumanTraitBoneSubtreeMass[static_cast<size_t>(b)], 0.0f) << b;
}

TEST_F(HumanNameTablesTest, ReleaseEmptiesAndInitRebuildsOnce)
{
    EXPECT_TRUE(HumanNameTablesBuilt());
    ReleaseHumanNameTables();
    EXPECT_FALSE(HumanNameTablesBuilt());
    EXPECT_EQ(HumanTraitMuscleNames.size(), 0u);
    // Zero capacity, not just zero size, shows that the release gives the memory back.
    EXPECT_EQ(HumanTraitBoneSubtreeMass.capacity(), 0u);
    // The second build must leave built tables alone; appending again would give 190 muscle names.
    // The tables stay built here for TearDown to release.
    InitHumanNameTables();
    InitHumanNameTables();
    EXPECT_EQ(HumanTraitMuscleNames.size(), 95u);
    EXPECT_EQ(HumanTraitInternalToPublicBone.size(), 55u);
}
} // namespace
