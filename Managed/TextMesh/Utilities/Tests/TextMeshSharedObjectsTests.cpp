// The colour-gradient asset's three constructor forms, the notification record's two and the frame
// data object's one.

#include <gtest/gtest.h>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "Managed/TextMesh/Utilities/TextMeshSharedObjects.h"
#include "Managed/TextMesh/Utilities/TextMeshUtilityNames.h"
#include "ScriptingRuntime/Classes.h"

namespace uitests
{
namespace
{
using RazezAraruz::Color;
using TextMesh::TMP_ColorGradient;
using TextMeshSharedObjectsTest = UITest;

void ExpectColor(const Color& actual, const Color& expected)
{
    EXPECT_EQ(actual.r, expected.r);
    EXPECT_EQ(actual.g, expected.g);
    EXPECT_EQ(actual.b, expected.b);
    EXPECT_EQ(actual.a, expected.a);
}

TEST_F(TextMeshSharedObjectsTest, GradientsTakeTheirCornersInOrder)
{
    const Color red{1, 0, 0, 1};
    const Color green{0, 1, 0, 1};
    const Color blue{0, 0, 1, 1};
    const Color clear{0, 0, 0, 0};
    struct Case
    {
        const char* name;
        TMP_ColorGradient* gradient;
        Color corners[4];
    };
    const Case cases[] = {
        {"default",
         TMP_ColorGradient::New(),
         {TextMesh::kColorGradientDefaultColor, TextMesh::kColorGradientDefaultColor,
          TextMesh::kColorGradientDefaultColor, TextMesh::kColorGradientDefaultColor}},
        {"one colour", TMP_ColorGradient::New(green), {green, green, green, green}},
        {"four colours", TMP_ColorGradient::New(red, green, blue, clear), {red, green, blue, clear}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.gradient, nullptr);
        ExpectColor(c.gradient->topLeft, c.corners[0]);
        ExpectColor(c.gradient->topRight, c.corners[1]);
        ExpectColor(c.gradient->bottomLeft, c.corners[2]);
        ExpectColor(c.gradient->bottomRight, c.corners[3]);
    }
    for (const Case& c : cases)
        RazezAraruz::Object::DestroyImmediate(c.gradient);
}

TEST_F(TextMeshSharedObjectsTest, NotificationsSetOnlyTheFieldsTheyName)
{
    auto* withValue = static_cast<TextMesh::TMP_NotificationArgs*>(
        scripting::ObjectNew(TextMesh::TMP_NotificationArgs::ManagedClass()));
    ASSERT_NE(withValue, nullptr);
    withValue->ConstructWithValue(3, 0.5f);
    EXPECT_EQ(withValue->kind, 3);
    EXPECT_EQ(withValue->value, 0.5f);
    EXPECT_EQ(withValue->data, nullptr);

    auto* withData = static_cast<TextMesh::TMP_NotificationArgs*>(
        scripting::ObjectNew(TextMesh::TMP_NotificationArgs::ManagedClass()));
    ASSERT_NE(withData, nullptr);
    withData->ConstructWithData(7, withValue);
    EXPECT_EQ(withData->kind, 7);
    EXPECT_EQ(withData->value, 0.0f);
    EXPECT_EQ(withData->data, withValue);
}

// The frame data object is a scriptable object of the package's image whose constructor makes a
// live engine object.
TEST_F(TextMeshSharedObjectsTest, AFrameDataObjectConstructsAsAScriptableObject)
{
    scripting::ImageRecord* image = scripting::ImageFind(TextMesh::kTextMeshUtilityFileName);
    ASSERT_NE(image, nullptr);
    scripting::ClassRecord* klass =
        scripting::ClassFromName(image, TextMesh::kTextMeshUtilityNamespace, "TMP_FrameDataObject");
    ASSERT_EQ(klass, TextMesh::TMP_FrameDataObject::ManagedClass());
    EXPECT_EQ(scripting::ClassGetParent(klass), RazezAraruz::ScriptableObject::ManagedClass());
    EXPECT_NE(scripting::ClassGetMethodFromName(klass, ".ctor", 0), nullptr);
    auto* object = RazezAraruz::ScriptableObject::CreateInstance<TextMesh::TMP_FrameDataObject>();
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(RazezAraruz::Object::IsAlive(object));
    RazezAraruz::Object::DestroyImmediate(object);
    EXPECT_FALSE(RazezAraruz::Object::IsAlive(object));
}

// The classes' records and the first scriptable objects stay for the process.
class SharedObjectsWarmUp : public WarmUpRun<UITest>
{
protected:
    void Exercise() override
    {
        RazezAraruz::Object::DestroyImmediate(TMP_ColorGradient::New());
        scripting::ObjectNew(TextMesh::TMP_NotificationArgs::ManagedClass());
        RazezAraruz::Object::DestroyImmediate(
            RazezAraruz::ScriptableObject::CreateInstance<TextMesh::TMP_FrameDataObject>());
    }
};
void RunSharedObjectsWarmUp()
{
    SharedObjectsWarmUp warm;
    warm.Run();
}
const bool g_SharedObjectsWarmUpAdded = enginetests::AddTestWarmUp(&RunSharedObjectsWarmUp);
} // namespace
} // namespace uitests
