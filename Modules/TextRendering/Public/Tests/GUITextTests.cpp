// GUIText through its managed members: what is set is kept, an anchor, alignment or size outside its
// range is refused with an error and the old value kept, and the receiver is checked.

#include <gtest/gtest.h>

#include "Managed/RazezAraruz.TextRenderingModule/TextRenderingModule.h"
#include "Modules/TextRendering/Public/GUIText.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
[[maybe_unused]] const bool g_ModuleLoaded = AddTestAssembly(RazezAraruz::kTextRenderingModuleFileName);

class GUITextTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Class records and internal-call registrations made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
    }
    GUIText* NewText()
    {
        GameObject* gameObject = NewGameObject("text");
        core::string error(kMemString);
        return static_cast<GUIText*>(
            AddComponent(*gameObject, GUIText::GetClassRuntimeType(), nullptr, &error));
    }
};

TEST_F(GUITextTest, WhatIsSetIsKeptAndValuesOutOfRangeAreRefused)
{
    GUIText* native = NewText();
    ASSERT_NE(native, nullptr);
    auto* text = static_cast<RazezAraruz::GUIText*>(ManagedObjectForNative(native));
    text->set_text(scripting::StringNew("Gr\xC3\xBC\xC3\x9F"
                                        "e"));
    EXPECT_TRUE(scripting::StringEqualsUtf8(text->get_text(), "Gr\xC3\xBC\xC3\x9F"
                                                              "e"));
    text->set_text(nullptr);
    EXPECT_TRUE(scripting::StringEqualsUtf8(text->get_text(), "")) << "null is the empty text";
    text->set_anchor(RazezAraruz::TextAnchor::LowerRight);
    text->set_alignment(RazezAraruz::TextAlignment::Center);
    text->set_fontSize(12);
    text->set_color(RazezAraruz::Color{0.1f, 0.2f, 0.3f, 0.4f});
    EXPECT_EQ(text->get_anchor(), RazezAraruz::TextAnchor::LowerRight);
    EXPECT_EQ(text->get_alignment(), RazezAraruz::TextAlignment::Center);
    EXPECT_EQ(text->get_fontSize(), 12);
    EXPECT_NEAR(text->get_color().b, 0.3f, 0.5f / 255.0f) << "kept as bytes";

    LogCapture logs;
    text->set_anchor(static_cast<RazezAraruz::TextAnchor>(9));
    text->set_alignment(static_cast<RazezAraruz::TextAlignment>(-1));
    text->set_fontSize(-4);
    EXPECT_EQ(logs.Count("GUIText."), 3u);
    EXPECT_EQ(native->GetAnchor(), 8);
    EXPECT_EQ(native->GetAlignment(), 1);
    EXPECT_EQ(native->GetFontSize(), 12);
}

// A GUI element for the camera's GUI layer: with no text it covers nothing, so a hit test passes it
// by, and the managed text is a managed GUI element.
TEST_F(GUITextTest, ItIsAGUIElementThatCoversNothingYet)
{
    GUIText* native = NewText();
    ASSERT_NE(native, nullptr);
    EXPECT_TRUE(native->IsDerivedFrom(GUIElement::GetClassRuntimeType()));
    EXPECT_FALSE(native->HitTest(Vector2f(0.0f, 0.0f), Rectf(0, 0, 100, 100)));
    auto* text = static_cast<RazezAraruz::GUIText*>(ManagedObjectForNative(native));
    EXPECT_TRUE(scripting::ClassIsSubclassOf(scripting::ObjectGetClass(text),
                                             RazezAraruz::GUIElement::ManagedClass(), false));
}

TEST_F(GUITextTest, AWrapperWithoutItsTextIsANullReference)
{
    auto* unbound =
        static_cast<RazezAraruz::GUIText*>(scripting::ObjectNew(RazezAraruz::GUIText::ManagedClass()));
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { unbound->get_text(); })),
              "System.NullReferenceException");
}
} // namespace
} // namespace enginetests
