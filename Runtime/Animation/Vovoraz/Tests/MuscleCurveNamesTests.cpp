/*
 * Tests the table of muscle curve names and the lookup from a name's CRC-32 back to its index. The
 * fixture builds the names before a test and frees them afterwards, and its tests go both ways,
 * from index to name and from hash to index. The last test uses no fixture, because it has to see
 * the names empty before the runtime statics start up. Lookups do not need the names to be
 * present, so they are also tried after a release.
 */
#include "Runtime/Animation/Vovoraz/MuscleCurveNames.h"

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
uint32_t HashOf(const std::string& text)
{
    return ComputeCrc32(text.data(), text.size());
}

class MuscleCurveNamesTest : public ::testing::Test
{
protected:
    void SetUp() override { InitMuscleCurveNames(); }
    void TearDown() override { ReleaseMuscleCurveNames(); }
};

struct NameCase
{
    std::string name;
    int index;
};

TEST_F(MuscleCurveNamesTest, NamesBuiltFromTheirPartsSitAtTheirIndices)
{
    // The rows pin the ends of the blocks: 14 to 41 hold four bones with seven lanes each (14 + 4
    // * 7 = 42), 42 to 96 the 55 muscles, 97 to 136 the fingers and 137 to 199 the 21 * 3 TDOF
    // lanes.
    const NameCase cases[] = {
        {"MotionT.x", 0},
        {"RootQ.w", 13},
        {std::string(HumanBoneName(5)) + "T" + ".x", 14},
        {std::string(HumanBoneName(19)) + "Q" + ".w", 41},
        {std::string(HumanMuscleName(0)), 42},
        {"Spine Front-Back", 42},
        {"Right Hand In-Out", 96},
        {std::string("LeftHand.") + "Thumb" + "." + "1 Stretched", 97},
        {std::string("RightHand.") + "Little" + "." + "3 Stretched", 136},
        {std::string("Spine") + "TDOF" + ".x", 137},
        {std::string("RightHand") + "TDOF" + ".z", 199},
    };
    ASSERT_EQ(MuscleCurveNames.size(), static_cast<size_t>(kMuscleCurveCount));
    for (const NameCase& c : cases)
    {
        EXPECT_STREQ(MuscleCurveNames[static_cast<size_t>(c.index)].c_str(), c.name.c_str()) << c.index;
        EXPECT_EQ(FindMuscleCurveIndex(HashOf(c.name)), c.index) << c.name;
    }
}

TEST_F(MuscleCurveNamesTest, EveryNameHashesBackToItsIndexAndThePairsAreSorted)
{
    for (int i = 0; i < kMuscleCurveCount; ++i)
    {
        const core::string& name = MuscleCurveNames[static_cast<size_t>(i)];
        ASSERT_GT(name.size(), 0u) << i;
        EXPECT_EQ(FindMuscleCurveIndex(ComputeCrc32(name.data(), name.size())), i) << name.c_str();
    }
    // Strictly rising, not just sorted: two names with the same hash would fail here, since one
    // hash cannot lead to two indices.
    for (int i = 1; i < kMuscleCurveCount; ++i)
        EXPECT_LT(MuscleCurveHashes[i - 1].hash, MuscleCurveHashes[i].hash) << i;
}

TEST_F(MuscleCurveNamesTest, UnknownHashesFindNothing)
{
    EXPECT_EQ(FindMuscleCurveIndex(0), -1); // the empty string's hash
    // A translation has no w lane, and in the next line the case of the letters counts.
    EXPECT_EQ(FindMuscleCurveIndex(HashOf("MotionT.w")), -1);
    EXPECT_EQ(FindMuscleCurveIndex(HashOf("motiont.x")), -1);
}

TEST_F(MuscleCurveNamesTest, LookupsStillAnswerAfterTheNamesAreReleased)
{
    ReleaseMuscleCurveNames();
    EXPECT_EQ(MuscleCurveNames.size(), 0u);
    EXPECT_EQ(FindMuscleCurveIndex(HashOf("MotionT.x")), 0);
    EXPECT_EQ(FindMuscleCurveIndex(HashOf("RightHandTDOF.z")), 199);
    EXPECT_EQ(FindMuscleCurveIndex(0), -1);
    // Building again after a release must work, and it leaves the fixture's TearDown with names to
    // free.
    InitMuscleCurveNames();
    EXPECT_STREQ(MuscleCurveNames[136].c_str(), "RightHand.Little.3 Stretched");
}

TEST(MuscleCurveNameTablesTest, TablesAnswerOutsideTheirRanges)
{
    EXPECT_EQ(HumanDoFBone(21), -1);
    EXPECT_EQ(HumanDoFBone(-1), -1);
    EXPECT_EQ(HumanDoFBone(20), 19);
    EXPECT_EQ(HumanGoalBone(4), -1);
    EXPECT_STREQ(HumanBoneName(25), "");
    EXPECT_STREQ(HumanMuscleName(54), "Right Hand In-Out");
    EXPECT_STREQ(HandFingerName(5), "");
}
} // namespace

namespace
{
TEST(MuscleCurveNamesLifecycle, TheAreaStartBuildsTheNamesAndShutdownFreesThem)
{
    ASSERT_EQ(MuscleCurveNames.size(), 0u);
    InitializeRuntimeStatics();
    ASSERT_EQ(MuscleCurveNames.size(), static_cast<size_t>(kMuscleCurveCount));
    EXPECT_STREQ(MuscleCurveNames[199].c_str(), "RightHandTDOF.z");
    ReleaseRuntimeStatics();
    EXPECT_EQ(MuscleCurveNames.size(), 0u);
    EXPECT_EQ(FindMuscleCurveIndex(ComputeCrc32("RootQ.w", 7)), 13);
}
} // namespace
