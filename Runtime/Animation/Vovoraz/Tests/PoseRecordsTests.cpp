/*
 * Tests how HumanPose and HandPose start out, stream to bytes, describe themselves in a type tree
 * and load data stored in other shapes. A pose with numbered values is written once and read back
 * by both readers: ReadStreamed takes the bytes in order, ReadChecked follows the type tree built
 * for them. Older data is imitated by small structs that carry the type strings of the real types
 * but their own counts and version, so the tests can produce bytes and trees that the present
 * types would not write.
 */
#include "Runtime/Animation/Vovoraz/PoseRecords.h"

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Animation/Vovoraz/Tests/VovorazTestTransfers.h"
#include "Tests/LogCapture.h"

using namespace vovoraz;
using namespace vovoraz_test;

namespace
{
// Fills a pose with 1, 2, 3 and so on, so that a value landing in the wrong place shows. Braced
// lists run their calls from left to right, which fixes the numbers: the root takes 1 to 7, the
// look-at weight 8, the goals 9 to 16, the left fingers 17 to 36, the right grab 37, the muscles
// 38 to 92 and the translations 93 to 155. Whole numbers this small are exact in a float. Fields
// not numbered here keep their defaults.
HumanPose NumberedPose()
{
    HumanPose pose;
    float next = 1.0f;
    auto take = [&next] { return next++; };
    pose.m_RootX.t = float3{take(), take(), take()};
    pose.m_RootX.q = float4{take(), take(), take(), take()};
    pose.m_LookAtWeight.w = take();
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_WeightR = take();
        goal.m_HintWeightT = take();
    }
    for (float& value : pose.m_LeftHandPose.m_DoFArray)
        value = take();
    pose.m_RightHandPose.m_Grab = take();
    for (float& value : pose.m_DoFArray)
        value = take();
    for (float3& value : pose.m_TDoFArray)
        value = float3{take(), take(), take()};
    return pose;
}

// Compares without a tolerance, because reading back copies values and computes nothing. It looks
// at fields that NumberedPose numbers; a field newly numbered there needs a line here too, or its
// loss goes unseen.
void ExpectSamePose(const HumanPose& a, const HumanPose& b)
{
    EXPECT_EQ(a.m_RootX.t.y, b.m_RootX.t.y);
    EXPECT_EQ(a.m_RootX.q.w, b.m_RootX.q.w);
    EXPECT_EQ(a.m_LookAtWeight.w, b.m_LookAtWeight.w);
    for (size_t i = 0; i < HumanPose::kGoalCount; ++i)
    {
        EXPECT_EQ(a.m_GoalArray[i].m_WeightR, b.m_GoalArray[i].m_WeightR) << i;
        EXPECT_EQ(a.m_GoalArray[i].m_HintWeightT, b.m_GoalArray[i].m_HintWeightT) << i;
    }
    for (size_t i = 0; i < HandPose::kFingerValueCount; ++i)
        EXPECT_EQ(a.m_LeftHandPose.m_DoFArray[i], b.m_LeftHandPose.m_DoFArray[i]) << i;
    EXPECT_EQ(a.m_RightHandPose.m_Grab, b.m_RightHandPose.m_Grab);
    for (size_t i = 0; i < HumanPose::kMuscleCount; ++i)
        EXPECT_EQ(a.m_DoFArray[i], b.m_DoFArray[i]) << i;
    for (size_t i = 0; i < HumanPose::kTranslationCount; ++i)
    {
        EXPECT_EQ(a.m_TDoFArray[i].x, b.m_TDoFArray[i].x) << i;
        EXPECT_EQ(a.m_TDoFArray[i].z, b.m_TDoFArray[i].z) << i;
    }
}
} // namespace

TEST(VovorazPose, DefaultsAreIdentityTransforms)
{
    HumanPose pose;
    EXPECT_EQ(pose.m_RootX.q.w, 1.0f);
    EXPECT_EQ(pose.m_RootX.s.x, 1.0f);
    EXPECT_EQ(pose.m_GoalArray[3].m_X.s.z, 1.0f);
    EXPECT_EQ(pose.m_RightHandPose.m_GrabX.q.w, 1.0f);
    EXPECT_EQ(pose.m_TDoFArray[20].y, 0.0f);
    EXPECT_EQ(alignof(HumanPose), 16u);

    HandPose hand;
    hand.m_GrabX.t.x = 4.0f;
    hand.m_DoFArray[19] = 2.0f;
    hand.m_Grab = 1.0f;
    HandPose* same = HandPoseInit(&hand);
    EXPECT_EQ(same, &hand);
    EXPECT_EQ(hand.m_GrabX.t.x, 0.0f);
    EXPECT_EQ(hand.m_DoFArray[19], 0.0f);
    EXPECT_EQ(hand.m_Grab, 0.0f);

    HandPose source;
    source.m_DoFArray[7] = 3.0f;
    source.m_Grab = 9.0f;
    // The grab does not travel with the fingers: the source holds 9 and the target must keep its
    // 0.
    HandPoseCopyFingers(source, hand);
    EXPECT_EQ(hand.m_DoFArray[7], 3.0f);
    EXPECT_EQ(hand.m_Grab, 0.0f);
}

TEST(VovorazPose, StreamedFormHoldsTheFixedCountsInOrder)
{
    HumanPose pose = NumberedPose();
    dynamic_array<uint8_t> bytes = WriteStreamed(pose);
    // Root 10 + 3 + 4 floats; count 4 and 4 goals of 16 floats; two hands of 10 + count + 20 + 4 words;
    // count 55 and 55 floats; count 21 and 21 × 3 floats.
    const size_t goals = 17 * 4;
    const size_t hands = goals + 4 + 4 * 16 * 4;
    const size_t muscles = hands + 2 * (35 * 4);
    const size_t translations = muscles + 4 + 55 * 4;
    // In bytes, the goals start at 17 * 4 = 68, the hands at 68 + 4 + 256 = 328, the muscles at
    // 328 + 280 = 608 and the translations at 608 + 4 + 220 = 832, which makes 1088 in all.
    ASSERT_EQ(bytes.size(), translations + 4 + 21 * 12);
    EXPECT_EQ(Int32At(bytes, goals), 4);
    EXPECT_EQ(Int32At(bytes, hands + 10 * 4), 20);
    EXPECT_EQ(Int32At(bytes, hands + 35 * 4 + 10 * 4), 20);
    EXPECT_EQ(Int32At(bytes, muscles), 55);
    EXPECT_EQ(Int32At(bytes, translations), 21);
    EXPECT_EQ(FloatAt(bytes, 4), pose.m_RootX.t.y);
    EXPECT_EQ(FloatAt(bytes, 6 * 4), pose.m_RootX.q.w);
    EXPECT_EQ(FloatAt(bytes, 16 * 4), pose.m_LookAtWeight.w);
    // The second goal's rotation weight: after its transform and position weight.
    EXPECT_EQ(FloatAt(bytes, goals + 4 + 16 * 4 + 11 * 4), pose.m_GoalArray[1].m_WeightR);
    // Eleven words come before the fingers, 10 for the transform and 1 for the count, so the last
    // finger is at 328 + 44 + 76 = 448.
    EXPECT_EQ(FloatAt(bytes, hands + 11 * 4 + 19 * 4), pose.m_LeftHandPose.m_DoFArray[19]);
    EXPECT_EQ(FloatAt(bytes, muscles + 4 + 54 * 4), pose.m_DoFArray[54]);
    // The very last float: 832 + 4 + 240 + 8 = 1084, four bytes before the end.
    EXPECT_EQ(FloatAt(bytes, translations + 4 + 20 * 12 + 8), pose.m_TDoFArray[20].z);

    HumanPose streamed;
    ASSERT_TRUE(ReadStreamed(bytes, streamed, nullptr));
    ExpectSamePose(pose, streamed);

    TypeTree tree;
    BuildTypeTreeOf(pose, "Base", tree, 0);
    HumanPose checked;
    ASSERT_TRUE(ReadChecked(tree, bytes, checked, nullptr));
    ExpectSamePose(pose, checked);
}

TEST(VovorazPose, TypeTreeNamesTypesAndFlags)
{
    HumanPose pose;
    TypeTree tree;
    BuildTypeTreeOf(pose, "Base", tree, 0);
    TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ(root.Type(), "HumanPose");
    EXPECT_EQ(root.GetNode().m_Version, 2);
    std::string fields;
    for (TypeTreeIterator it = root.FirstChild(); !it.IsNull(); it = it.Next())
        fields += std::string(it.Name()) + ":" + it.Type() + " ";
    // Names, types and order are checked in one string; the order matters because the streamed
    // form carries no names to find a field by.
    EXPECT_EQ(fields, "m_RootX:xform m_LookAtPosition:float3 m_LookAtWeight:float4 m_GoalArray:staticvector "
                      "m_LeftHandPose:HandPose m_RightHandPose:HandPose m_DoFArray:staticvector "
                      "m_TDoFArray:staticvector ");
    TypeTreeIterator look = root.FindChild("m_LookAtPosition");
    EXPECT_EQ(look.GetNode().m_MetaFlag & kVectorLaneMetaFlag, kVectorLaneMetaFlag);
    EXPECT_EQ(look.GetNode().m_ByteSize, 12);
    std::string lane;
    for (TypeTreeIterator it = look.FirstChild(); !it.IsNull(); it = it.Next())
        lane += std::string(it.Name()) + ":" + it.Type() + " ";
    EXPECT_EQ(lane, "x:float y:float z:float ");
    TypeTreeIterator goals = root.FindChild("m_GoalArray").FindChild("Array");
    ASSERT_FALSE(goals.IsNull());
    EXPECT_STREQ(goals.FindChild("size").Type(), "int");
    EXPECT_STREQ(goals.FindChild("data").Type(), "HumanGoal");
    TypeTreeIterator translation = root.FindChild("m_TDoFArray").FindChild("Array").FindChild("data");
    EXPECT_STREQ(translation.Type(), "float3");
    EXPECT_EQ(translation.GetNode().m_MetaFlag & kVectorLaneMetaFlag, kVectorLaneMetaFlag);
    std::string goal;
    for (TypeTreeIterator it = goals.FindChild("data").FirstChild(); !it.IsNull(); it = it.Next())
        goal += std::string(it.Name()) + ":" + it.Type() + " ";
    EXPECT_EQ(goal, "m_X:xform m_WeightT:float m_WeightR:float m_HintT:float3 m_HintWeightT:float ");
    std::string hand;
    for (TypeTreeIterator it = root.FindChild("m_LeftHandPose").FirstChild(); !it.IsNull(); it = it.Next())
        hand += std::string(it.Name()) + ":" + it.Type() + " ";
    EXPECT_EQ(hand, "m_GrabX:xform m_DoFArray:staticvector m_Override:float m_CloseOpen:float m_InOut:float "
                    "m_Grab:float ");
}

namespace
{
// A pose as older files store it: version 1 and any number of translation values, or more finger values
// than a hand holds.
struct StoredHand
{
    xform m_GrabX{};
    // Growable, unlike the fixed 20 values of HandPose, so a test can store 25 values or just one.
    dynamic_array<float> m_DoFArray;
    float m_Override = 0.0f, m_CloseOpen = 0.0f, m_InOut = 0.0f, m_Grab = 0.0f;
    static const char* GetTypeString() { return "HandPose"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_GrabX, "m_GrabX");
        transfer.TransferWithTypeString(m_DoFArray, "m_DoFArray", "staticvector");
        transfer.Transfer(m_Override, "m_Override");
        transfer.Transfer(m_CloseOpen, "m_CloseOpen");
        transfer.Transfer(m_InOut, "m_InOut");
        transfer.Transfer(m_Grab, "m_Grab");
    }
};

// A HumanPose reduced to its translations, with a version and count the test chooses. Its bytes
// need ReadChecked, which has the tree to match fields with; ReadStreamed would take the first
// bytes for the root transform.
struct StoredPose
{
    int16_t version = 1;
    dynamic_array<float3> m_TDoFArray;
    static const char* GetTypeString() { return "HumanPose"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.TransferWithTypeString(m_TDoFArray, "m_TDoFArray", "staticvector");
    }
};

// A version-1 HumanPose that lacks the translation field. The one field it does store has a name
// that HumanPose does not have, so it fills nothing in the pose.
struct StoredPoseWithoutTranslations
{
    float m_DoFArray0 = 0.0f;
    static const char* GetTypeString() { return "HumanPose"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(m_DoFArray0, "m_Unrelated");
    }
};

// Stores the given number of translations under the given version and loads them into a HumanPose.
// Value i is stored as (i, 100 + i, 0), so x tells which slot a value came from and y tells
// whether the whole vector moved.
HumanPose ReadStoredPose(int16_t version, size_t translations)
{
    StoredPose stored;
    stored.version = version;
    for (size_t i = 0; i < translations; ++i)
        stored.m_TDoFArray.push_back(float3{float(i), 100.0f + float(i), 0.0f});
    dynamic_array<uint8_t> bytes = WriteStreamed(stored);
    TypeTree tree;
    BuildTypeTreeOf(stored, "Base", tree, 0);
    HumanPose pose;
    // -1 marks slots that loading did not touch; a slot that loading clears shows 0 instead.
    for (size_t i = 0; i < HumanPose::kTranslationCount; ++i)
        pose.m_TDoFArray[i] = float3{-1.0f, -1.0f, -1.0f};
    EXPECT_TRUE(ReadChecked(tree, bytes, pose, nullptr));
    return pose;
}
} // namespace

TEST(VovorazPose, Version1TranslationsMoveToTheirPresentPlaces)
{
    const HumanPose pose = ReadStoredPose(1, 17);
    // Zeroed from 17 on, then 17 <- 7, 13 <- 6, 9 <- 5, 5 <- 4 in that order.
    const float expected[21] = {0, 1, 2, 3, 4, 4, 6, 7, 8, 5, 10, 11, 12, 6, 14, 15, 16, 7, 0, 0, 0};
    // Slot 5 is both source and target: 9 must take the stored 5 before 5 is overwritten with 4,
    // otherwise slot 9 would read 4 as well. The sources 4, 6 and 7 keep their own values.
    for (size_t i = 0; i < HumanPose::kTranslationCount; ++i)
        EXPECT_EQ(pose.m_TDoFArray[i].x, expected[i]) << i;
    EXPECT_EQ(pose.m_TDoFArray[18].y, 0.0f);
    EXPECT_EQ(pose.m_TDoFArray[17].y, 107.0f);
}

TEST(VovorazPose, TranslationsAreKeptWhenNothingCallsForTheRemap)
{
    struct Case
    {
        int16_t version;
        size_t stored;
    };
    // The present version; a version-1 pose with all 21 values.
    for (const Case& c : {Case{2, 17}, Case{1, 21}})
    {
        SCOPED_TRACE(c.version);
        const HumanPose pose = ReadStoredPose(c.version, c.stored);
        for (size_t i = 0; i < c.stored; ++i)
            EXPECT_EQ(pose.m_TDoFArray[i].x, float(i)) << i;
        // For version 2 the slots 17 to 20 stay at -1, which shows they are not cleared either.
        // With 21 stored values this loop does not run.
        for (size_t i = c.stored; i < HumanPose::kTranslationCount; ++i)
            EXPECT_EQ(pose.m_TDoFArray[i].x, -1.0f) << i;
    }

    // A version-1 pose without the field counts as 21 values: nothing moves.
    StoredPoseWithoutTranslations stored;
    dynamic_array<uint8_t> bytes = WriteStreamed(stored);
    TypeTree tree;
    BuildTypeTreeOf(stored, "Base", tree, 0);
    HumanPose pose;
    // Slots 5 and 18 are ones the remap would change: 5 would take the value of 4, and 18 would be
    // cleared.
    pose.m_TDoFArray[5].x = 55.0f;
    pose.m_TDoFArray[18].x = 18.0f;
    ASSERT_TRUE(ReadChecked(tree, bytes, pose, nullptr));
    EXPECT_EQ(pose.m_TDoFArray[5].x, 55.0f);
    EXPECT_EQ(pose.m_TDoFArray[18].x, 18.0f);
}

TEST(VovorazPose, StoredCountAboveTheCapacityKeepsTheFirstValues)
{
    StoredHand stored;
    for (int i = 0; i < 25; ++i)
        stored.m_DoFArray.push_back(float(i + 1));
    stored.m_Override = 0.5f;
    stored.m_Grab = 0.25f;
    dynamic_array<uint8_t> bytes = WriteStreamed(stored);
    TypeTree tree;
    BuildTypeTreeOf(stored, "Base", tree, 0);

    for (bool checked : {false, true})
    {
        SCOPED_TRACE(checked);
        HandPose hand;
        // Made anew for each reader, so the count below covers one read and expects a single
        // message.
        LogCapture log;
        ASSERT_TRUE(checked ? ReadChecked(tree, bytes, hand, nullptr) : ReadStreamed(bytes, hand, nullptr));
        for (size_t i = 0; i < HandPose::kFingerValueCount; ++i)
            EXPECT_EQ(hand.m_DoFArray[i], float(i + 1)) << i;
        // If the five extra floats stayed in the stream, the streamed reader would find 21 here
        // instead of 0.5.
        EXPECT_EQ(hand.m_Override, 0.5f) << "the excess values are skipped";
        EXPECT_EQ(hand.m_Grab, 0.25f);
        EXPECT_EQ(log.Count("the rest are skipped"), 1u);
    }

    // Fewer stored values than the capacity fill the first ones and keep the rest.
    StoredHand few;
    few.m_DoFArray.push_back(3.0f);
    few.m_Grab = 2.0f;
    dynamic_array<uint8_t> fewBytes = WriteStreamed(few);
    HandPose hand;
    hand.m_DoFArray[1] = 8.0f;
    ASSERT_TRUE(ReadStreamed(fewBytes, hand, nullptr));
    EXPECT_EQ(hand.m_DoFArray[0], 3.0f);
    EXPECT_EQ(hand.m_DoFArray[1], 8.0f);
    EXPECT_EQ(hand.m_Grab, 2.0f);
}
