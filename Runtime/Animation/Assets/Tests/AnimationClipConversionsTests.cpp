/*
 * Checks two conversions applied to older clips, the renaming of motion curves to root curves and
 * the legacy flag drawn from a stored animation type, and then the lifetime of the motion
 * messages. The rename cases need the type registry from the fixture; the others are plain tests.
 */
#include "Runtime/Animation/Assets/AnimationClipConversions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Animation/Assets/AnimationClipMessages.h"
#include "Runtime/Animation/Assets/AnimationClipTiming.h"
#include "Runtime/BaseClasses/GameObject.h"

namespace
{
class ClipConversionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
        InitializeAllRuntimeTypes();
    }
    void TearDown() override { DestroyObjectTablesAndTypeRegistry(); }
};

TEST_F(ClipConversionsTest, MotionCurvesOnTheAnimatorBecomeRootCurves)
{
    const RuntimeTypeRecord* animator = GetAnimatorClassType();
    // Stands for any class other than the animator; its curve must keep its name.
    const RuntimeTypeRecord* other = GameObject::GetClassRuntimeType();
    struct Case
    {
        const char* attribute;
        const RuntimeTypeRecord* type;
        const char* expected;
    };
    const Case cases[] = {
        {"MotionT.x", animator, "RootT.x"},  {"MotionT.y", animator, "RootT.y"},
        {"MotionT.z", animator, "RootT.z"},  {"MotionQ.x", animator, "RootQ.x"},
        {"MotionQ.y", animator, "RootQ.y"},  {"MotionQ.z", animator, "RootQ.z"},
        {"MotionQ.w", animator, "RootQ.w"},  {"MotionQ.w", other, "MotionQ.w"},
        {"MotionQ.w", nullptr, "MotionQ.w"}, {"MotionT.xx", animator, "MotionT.xx"},
        {"RootT.x", animator, "RootT.x"},
    };
    FloatCurves curves(kMemAnimation);
    for (const Case& c : cases)
    {
        FloatCurve* curve = AddCurveRecord(curves);
        curve->attribute = c.attribute;
        curve->classID = c.type;
    }
    // The first seven rows are renamed. The other four stay: two have the wrong or no type,
    // "MotionT.xx" is not an exact match, and "RootT.x" already has its root name and is not
    // counted.
    EXPECT_EQ(RenameMotionCurvesToRootCurves(curves), 7);
    for (size_t i = 0; i < curves.size(); ++i)
        EXPECT_STREQ(curves[i].attribute.c_str(), cases[i].expected) << i;
}

TEST(ClipConversions, StoredAnimationTypeGivesTheLegacyFlag)
{
    // With the field present, 1 means legacy while 0 and 2 do not. Without it the number is
    // ignored, so 2 gives legacy in the last check.
    EXPECT_TRUE(LegacyFromStoredAnimationType(true, 1));
    EXPECT_FALSE(LegacyFromStoredAnimationType(true, 2));
    EXPECT_FALSE(LegacyFromStoredAnimationType(true, 0));
    EXPECT_TRUE(LegacyFromStoredAnimationType(false, 2)) << "no field: legacy";
}

// Walks the current list on each call, so the same test can check for presence after the start and
// absence after the release.
bool Listed(const char* name)
{
    for (const MessageIdentifier* identifier : GetMessageIdentifierList())
        if (std::strcmp(identifier->messageName, name) == 0)
            return true;
    return false;
}

TEST(ClipConversions, MotionMessagesAreListedBetweenStartAndShutdown)
{
    InitializeRuntimeStatics();
    EXPECT_TRUE(Listed("OnDidModifyMotion"));
    EXPECT_TRUE(Listed("OnDidDeleteMotion"));
    EXPECT_EQ(kDidModifyMotionMessage.options, kMessageNoOptions);
    EXPECT_EQ(kDidDeleteMotionMessage.parameterType, nullptr);
    ReleaseRuntimeStatics();
    EXPECT_FALSE(Listed("OnDidModifyMotion"));
    EXPECT_FALSE(Listed("OnDidDeleteMotion"));
}
} // namespace
