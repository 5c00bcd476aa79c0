// The least font asset: class 128 "Font" in the "TextRendering" namespace, found by its class ID,
// faced in managed code by RazezAraruz.Font, and keeping its name through its stored form; the
// interface's text keeps the font it is given and asks for a redraw only when it changes.

#include <gtest/gtest.h>

#include "Managed/RazezAraruz.TextRenderingModule/TextRenderingModule.h"
#include "Managed/RazezAraruz.UI/UIText.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
[[maybe_unused]] const bool g_ModuleLoaded = AddTestAssembly(RazezAraruz::kTextRenderingModuleFileName);

class FontTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Class records made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
    }
};

TEST_F(FontTest, TheFontIsClass128FacedByTheManagedFontAndKeepsItsName)
{
    const RuntimeTypeRecord* type = FindRuntimeTypeByID(kFontClassID);
    ASSERT_EQ(type, Font::GetClassRuntimeType());
    EXPECT_STREQ(type->classNamespace, "TextRendering");
    auto* font = static_cast<Font*>(NewObjectOfType(type));
    auto* copy = static_cast<Font*>(NewObjectOfType(type));
    ASSERT_TRUE(font != nullptr && copy != nullptr);
    auto* managed = static_cast<RazezAraruz::Font*>(ManagedObjectForNative(font));
    ASSERT_NE(managed, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(managed), RazezAraruz::Font::ManagedClass());
    font->SetName("Title Font");
    ASSERT_TRUE(CopySerializedState(*font, *copy));
    EXPECT_STREQ(copy->GetName(), "Title Font");
}

TEST_F(FontTest, TheInterfaceTextKeepsItsFontAndRedrawsOnlyOnAChange)
{
    auto* text =
        static_cast<RazezAraruz::UI::UIText*>(scripting::ObjectNew(RazezAraruz::UI::UIText::ManagedClass()));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->get_font(), nullptr) << "a new text has no font";
    auto* first = static_cast<RazezAraruz::Font*>(ManagedObjectForNative(NewObjectOfType(Font::GetClassRuntimeType())));
    auto* second = static_cast<RazezAraruz::Font*>(ManagedObjectForNative(NewObjectOfType(Font::GetClassRuntimeType())));
    ASSERT_TRUE(first != nullptr && second != nullptr);
    const std::int32_t start = text->m_RedrawRequests;
    text->set_font(first);
    text->set_font(first);
    EXPECT_EQ(text->get_font(), first);
    EXPECT_EQ(text->m_RedrawRequests, start + 1) << "the same font again changes nothing";
    text->set_font(second);
    text->set_font(nullptr);
    EXPECT_EQ(text->get_font(), nullptr);
    EXPECT_EQ(text->m_RedrawRequests, start + 3);
}
} // namespace
} // namespace enginetests
