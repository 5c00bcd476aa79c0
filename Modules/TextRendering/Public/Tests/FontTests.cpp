// The font asset: class 128 "Font" in the "TextRendering" namespace, found by its class ID, faced in
// managed code by RazezAraruz.Font (creation, material, kind, size, characters), keeping its name
// through its stored form and finding its texture through its material; the interface's text keeps
// the font it is given and asks for a redraw only when it changes.

#include <gtest/gtest.h>

#include "Managed/RazezAraruz.TextRenderingModule/TextRenderingModule.h"
#include "Managed/RazezAraruz.UI/UIText.h"
#include "Modules/TextRendering/FontImpl.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Shaders/Material.h"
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
TEST_F(FontTest, AManagedNewFontIsAStaticFontOfTheNameWithoutCharacters)
{
    auto* managed = RazezAraruz::Font::New(scripting::StringNew("Made"));
    ASSERT_NE(managed, nullptr);
    auto* font = static_cast<Font*>(NativePtrFromManagedObject(managed));
    ASSERT_NE(font, nullptr);
    DestroyAtTearDown(font->GetInstanceID());
    EXPECT_STREQ(font->GetName(), "Made");
    EXPECT_FALSE(managed->get_dynamic());
    EXPECT_EQ(managed->get_fontSize(), 0);
    EXPECT_FLOAT_EQ(font->GetLineSpacing(), 0.1f);
    EXPECT_EQ(font->GetImpl().m_Tracking, 1.0f);
    for (const std::int32_t c : {0, 10, 32, 65})
        EXPECT_FALSE(managed->HasCharacter(c)) << c;

    // A record at the font's size answers; a dynamic font answers from the space on.
    font->SetFontSize(12);
    CharacterInfo record;
    record.index = 65;
    font->GetImpl().m_CharacterRects.push_back(record);
    font->AwakeFromLoad(kAwakeAfterLoading);
    EXPECT_EQ(managed->get_fontSize(), 12);
    EXPECT_TRUE(managed->HasCharacter(65));
    EXPECT_FALSE(managed->HasCharacter(66));
    font->GetImpl().m_ConvertCase = kFontDynamic;
    font->GetImpl().m_FontNames.push_back(core::string("Sans"));
    EXPECT_TRUE(managed->get_dynamic());
    EXPECT_FALSE(managed->HasCharacter(10));
    EXPECT_TRUE(managed->HasCharacter(32));
}

TEST_F(FontTest, TheTextureFallsBackToTheMaterialsMainTexture)
{
    auto* font = static_cast<Font*>(NewObjectOfType(Font::GetClassRuntimeType()));
    auto* own = static_cast<Texture2D*>(NewObjectOfType(Texture2D::GetClassRuntimeType()));
    auto* mainTex = static_cast<Texture2D*>(NewObjectOfType(Texture2D::GetClassRuntimeType()));
    auto* material = static_cast<Material*>(NewObjectOfType(Material::GetClassRuntimeType()));
    ASSERT_TRUE(font != nullptr && own != nullptr && mainTex != nullptr && material != nullptr);
    EXPECT_EQ(font->GetTexture(), nullptr) << "neither texture nor material";
    // A material as loaded: its saved "_MainTex" entry, no shader.
    DurezTexEnv env;
    env.m_Texture = mainTex;
    material->m_SavedProperties.m_TexEnvs[FastPropertyNameFromString("_MainTex")] = env;
    font->SetMaterial(material);
    EXPECT_EQ(font->GetTexture(), mainTex);
    font->SetTexture(own);
    EXPECT_EQ(font->GetTexture(), own);
    // A texture reference that no longer resolves falls through to the material.
    DeleteObjectInternal(own);
    EXPECT_EQ(font->GetTexture(), mainTex);
}
} // namespace
} // namespace enginetests
