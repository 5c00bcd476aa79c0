// GUIText through its managed members: what is set is kept, an anchor, alignment or size outside its
// range is refused with an error and the old value kept, and the receiver is checked.

#include <gtest/gtest.h>

#include <string>

#include "Managed/RazezAraruz.TextRenderingModule/TextRenderingModule.h"
#include "Modules/TextRendering/Public/GUIText.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/ObsoleteAttribute.h"
#include "ScriptingRuntime/Reflection.h"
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

// The legacy component and CharacterInfo's four older fields carry their retirement notes as warnings
// (scripts that use them still build); the fields that replaced them carry none.
TEST(LegacyTextNotes, TheLegacyComponentAndTheOlderGlyphFieldsCarryTheirNotes)
{
    // Class records, System.Type objects and attribute instances made on first use stay for the process.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    scripting::ClassRecord* obsolete = scripting::ObsoleteAttribute::ManagedClass();
    scripting::ClassRecord* glyph = scripting::ManagedClassOf<RazezAraruz::CharacterInfo>::Get();
    ASSERT_NE(glyph, nullptr);
    struct Case
    {
        const char* member; // null: the class itself
        const char* note;   // null: no note
    };
    const auto readNote = [&](scripting::Array* notes, const char* label, const char* expected)
    {
        ASSERT_NE(notes, nullptr) << label;
        if (expected == nullptr)
        {
            EXPECT_EQ(scripting::ArrayLength(notes), 0u) << label;
            return;
        }
        ASSERT_EQ(scripting::ArrayLength(notes), 1u) << label;
        auto* note = static_cast<scripting::ObsoleteAttribute*>(scripting::ArrayGetReference(notes, 0));
        std::string text;
        scripting::StringToUtf8(note->GetMessage(), text);
        EXPECT_EQ(text, expected) << label;
        EXPECT_FALSE(note->GetIsError()) << label << ": a warning, not an error";
    };
    readNote(scripting::ClassGetCustomAttributes(RazezAraruz::GUIText::ManagedClass(), obsolete, false),
             "GUIText",
             "This component is part of the legacy UI system and will be removed in a future release.");
    const Case fields[] = {
        {"uv",
         "CharacterInfo.uv is deprecated. Use uvBottomLeft, uvBottomRight, uvTopRight or uvTopLeft instead."},
        {"vert", "CharacterInfo.vert is deprecated. Use minX, maxX, minY, maxY instead."},
        {"width", "CharacterInfo.width is deprecated. Use advance instead."},
        {"flipped",
         "CharacterInfo.flipped is deprecated. Use uvBottomLeft, uvBottomRight, uvTopRight or uvTopLeft "
         "instead, which will be correct regardless of orientation."},
        {"characterCode", nullptr},
        {"fontSize", nullptr},
        {"fontStyle", nullptr},
    };
    for (const Case& c : fields)
    {
        scripting::FieldRecord* field = scripting::ClassGetFieldFromName(glyph, c.member);
        ASSERT_NE(field, nullptr) << c.member;
        readNote(scripting::FieldGetCustomAttributes(field, obsolete), c.member, c.note);
    }
}
} // namespace
} // namespace enginetests
