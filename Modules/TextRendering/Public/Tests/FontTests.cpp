// The font asset: class 128 "Font" in the "TextRendering" namespace, found by its class ID, faced in
// managed code by RazezAraruz.Font (creation, material, kind, size, characters), keeping its name
// through its stored form and finding its texture through its material; the interface's text keeps
// the font it is given and asks for a redraw only when it changes.

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>

#include "Managed/RazezAraruz.TextRenderingModule/TextRenderingModule.h"
#include "Managed/RazezAraruz.UI/Core/UIText.h"
#include "Modules/TextRendering/FontImpl.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontScriptingTypes.h"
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
// The initialiser calls AddTestAssembly while the program's statics are being set up, so the
// module's file name is handed over before a test's SetUp runs. The result is not read afterwards,
// hence maybe_unused.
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
    // The look-up goes by class ID alone. The pointer comparison that follows shows that both
    // routes give the same type record, not merely an equal one.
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
    // The copy was made without a name, so "Title Font" can reach it only through the stored form
    // that CopySerializedState carries over.
    ASSERT_TRUE(CopySerializedState(*font, *copy));
    EXPECT_STREQ(copy->GetName(), "Title Font");
}

// The counter is compared with its value at the start, step by step: the first font adds 1, the
// same font again adds 0, the second font adds 1 and null adds 1, which makes start + 3.
TEST_F(FontTest, TheInterfaceTextKeepsItsFontAndRedrawsOnlyOnAChange)
{
    auto* text =
        static_cast<RazezAraruz::UI::UIText*>(scripting::ObjectNew(RazezAraruz::UI::UIText::ManagedClass()));
    ASSERT_NE(text, nullptr);
    text->Construct();
    EXPECT_EQ(text->get_font(), nullptr) << "a new text has no font";
    auto* first = static_cast<RazezAraruz::Font*>(ManagedObjectForNative(NewObjectOfType(Font::GetClassRuntimeType())));
    auto* second = static_cast<RazezAraruz::Font*>(ManagedObjectForNative(NewObjectOfType(Font::GetClassRuntimeType())));
    ASSERT_TRUE(first != nullptr && second != nullptr);
    // Read after Construct, so requests made while the text was being built do not count.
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
// Covers the static and then the dynamic answer of HasCharacter on one font. The static font
// answers from its records, the dynamic one from a lower bound on the character code.
TEST_F(FontTest, AManagedNewFontIsAStaticFontOfTheNameWithoutCharacters)
{
    auto* managed = RazezAraruz::Font::New(scripting::StringNew("Made"));
    ASSERT_NE(managed, nullptr);
    auto* font = static_cast<Font*>(NativePtrFromManagedObject(managed));
    ASSERT_NE(font, nullptr);
    // The engine font was made inside New, so the test registers it for deletion by its instance
    // ID.
    DestroyAtTearDown(font->GetInstanceID());
    EXPECT_STREQ(font->GetName(), "Made");
    EXPECT_FALSE(managed->get_dynamic());
    EXPECT_EQ(managed->get_fontSize(), 0);
    EXPECT_FLOAT_EQ(font->GetLineSpacing(), 0.1f);
    EXPECT_EQ(font->GetImpl().m_Tracking, 1.0f);
    // With no records even the space, 32, is missing. The same code is present further down, once
    // the font is dynamic.
    for (const std::int32_t c : {0, 10, 32, 65})
        EXPECT_FALSE(managed->HasCharacter(c)) << c;

    // A record at the font's size answers; a dynamic font answers from the space on.
    font->SetFontSize(12);
    // The record's size is left unset, and the awake gives it the font's size, 12. Its index
    // equals the character code because the start offset is 0 and no case conversion is set.
    CharacterInfo record;
    record.index = 65;
    font->GetImpl().m_CharacterRects.push_back(record);
    // The awake builds the look-up from m_CharacterRects. A record pushed without it would not yet
    // be found.
    font->AwakeFromLoad(kAwakeAfterLoading);
    EXPECT_EQ(managed->get_fontSize(), 12);
    EXPECT_TRUE(managed->HasCharacter(65));
    EXPECT_FALSE(managed->HasCharacter(66));
    // The mode is switched in place without another awake. The answers now follow the bound at the
    // space: 10 is below it and 32 is on it, though neither has a record.
    font->GetImpl().m_ConvertCase = kFontDynamic;
    font->GetImpl().m_FontNames.push_back(core::string("Sans"));
    EXPECT_TRUE(managed->get_dynamic());
    EXPECT_FALSE(managed->HasCharacter(10));
    EXPECT_TRUE(managed->HasCharacter(32));
}

// Walks through the order of GetTexture: the font's own texture first, then "_MainTex" of the
// material, then null.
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
    // The entry is written straight into the saved properties under the interned name, so the
    // material needs no shader for the font to find its texture.
    material->m_SavedProperties.m_TexEnvs[FastPropertyNameFromString("_MainTex")] = env;
    font->SetMaterial(material);
    EXPECT_EQ(font->GetTexture(), mainTex);
    font->SetTexture(own);
    EXPECT_EQ(font->GetTexture(), own);
    // A texture reference that no longer resolves falls through to the material.
    DeleteObjectInternal(own);
    EXPECT_EQ(font->GetTexture(), mainTex);
}
// GetCharacterInfo takes a pointer to the managed struct, so both layouts have to agree byte for
// byte. The managed "width" is the engine's "advance" under another name. A field added before it
// on one side alone shifts the offset and stops the build.
static_assert(sizeof(RazezAraruz::CharacterInfo) == sizeof(ScriptingCharacterInfo) &&
                  offsetof(RazezAraruz::CharacterInfo, width) == offsetof(ScriptingCharacterInfo, advance) &&
                  offsetof(RazezAraruz::CharacterInfo, flipped) == offsetof(ScriptingCharacterInfo, flipped),
              "the engine writes the managed character record in its own layout");

// Requests two characters from a real font file, then compares what a script reads with what the
// engine's own quad and advance calls return for the same character.
TEST_F(FontTest, ScriptsReadTheCharactersThatWereRequestedAndNoOthers)
{
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened gives an empty string, so the test stops here and not at a
    // later, less clear failure.
    ASSERT_FALSE(bytes.empty());
    auto* font = static_cast<Font*>(NewObjectOfType(Font::GetClassRuntimeType()));
    auto* texture = static_cast<Texture2D*>(NewObjectOfType(Texture2D::GetClassRuntimeType()));
    ASSERT_TRUE(font != nullptr && texture != nullptr);
    // Reset puts the convert-case back to 0, so it has to come before the font is made dynamic
    // below.
    font->Reset();
    font->SetFontSize(20);
    font->SetTexture(texture);
    FontImpl& impl = font->GetImpl();
    impl.m_ConvertCase = kFontDynamic;
    impl.m_FontData.insert(impl.m_FontData.end(), bytes.data(), bytes.data() + bytes.size());
    font->AwakeFromLoad(kAwakeAfterLoading);
    const uint16_t text[] = {'A', 'b'};
    // Both characters are requested with size 0, which is also the size that the short form of
    // GetCharacterInfo asks with.
    ASSERT_TRUE(impl.EnsureCharactersInTexture(text, 2, 0, 1.0f, 0, nullptr));

    auto* managed = static_cast<RazezAraruz::Font*>(ManagedObjectForNative(font));
    RazezAraruz::CharacterInfo info{};
    // A marker that no character code equals, so a write made by a failed look-up would show.
    info.characterCode = -7;
    EXPECT_FALSE(managed->GetCharacterInfo('Z', &info));
    EXPECT_EQ(info.characterCode, -7) << "untouched when the character was not requested";
    EXPECT_FALSE(managed->GetCharacterInfo('A', &info, 30, RazezAraruz::FontStyle::Normal)) << "another size";
    ASSERT_TRUE(managed->GetCharacterInfo('A', &info));
    EXPECT_EQ(info.characterCode, 'A');
    // The record reports the size it was asked for, 0, and not the font's own 20.
    EXPECT_EQ(info.fontSize, 0);
    EXPECT_EQ(info.fontStyle, RazezAraruz::FontStyle::Normal);
    Rectf vert, uv;
    // Starts as true while the flag in info started as false, so the two can agree only after a
    // write.
    bool flipped = true;
    impl.GetCharacterQuad('A', 0, 0, 1.0f, vert, uv, flipped, nullptr);
    EXPECT_EQ(info.vert.m_XMin, vert.x);
    EXPECT_EQ(info.vert.m_Height, vert.height);
    EXPECT_EQ(info.uv.m_YMin, uv.y);
    EXPECT_EQ(info.flipped, flipped);
    EXPECT_EQ(info.width, impl.GetCharacterAdvance('A', 0, 0, 1.0f, nullptr));
    EXPECT_GT(info.get_advance(), 0);
    // The advance is the float width cut down to an integer.
    EXPECT_EQ(info.get_advance(), std::int32_t(info.width));
}

// new Font() and new Font(name) each make an engine font of their own, bound to the wrapper.
TEST_F(FontTest, BothConstructorsMakeABoundEngineFont)
{
    struct Case
    {
        const char* name; // null: the parameterless constructor
        const char* expected;
    };
    // The null row takes the parameterless constructor and expects an empty name, not a null one.
    const Case cases[] = {{nullptr, ""}, {"Heading", "Heading"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name == nullptr ? "no name" : c.name);
        // ObjectNew supplies the managed object, and the Construct overload called next makes the
        // engine font and binds it.
        auto* managed = static_cast<RazezAraruz::Font*>(scripting::ObjectNew(RazezAraruz::Font::ManagedClass()));
        ASSERT_NE(managed, nullptr);
        if (c.name == nullptr)
            managed->Construct();
        else
            managed->Construct(scripting::StringNew(c.name));
        auto* native = static_cast<Font*>(NativePtrFromManagedObject(managed));
        ASSERT_NE(native, nullptr);
        DestroyAtTearDown(native->GetInstanceID());
        // Checks the binding in the other direction: the engine font leads back to this same
        // wrapper, not to a second one.
        EXPECT_EQ(ManagedObjectForNative(native), managed);
        EXPECT_STREQ(native->GetName(), c.expected);
        EXPECT_EQ(managed->m_TextureRebuildCallback, nullptr);
    }
    // Scripts see both constructors and the font's own callback field.
    scripting::ClassRecord* klass = RazezAraruz::Font::ManagedClass();
    // The last argument is the number of parameters, which tells the two constructors apart under
    // their shared name.
    EXPECT_NE(scripting::ClassGetMethodFromName(klass, ".ctor", 0), nullptr);
    EXPECT_NE(scripting::ClassGetMethodFromName(klass, ".ctor", 1), nullptr);
    EXPECT_NE(scripting::ClassGetMethodFromName(klass, "HasCharacter", 1), nullptr);
    scripting::FieldRecord* field = scripting::ClassGetFieldFromName(klass, "m_TextureRebuildCallback");
    ASSERT_NE(field, nullptr);
}

// HasCharacter by char asks the engine with the character's code, as the int form does.
TEST_F(FontTest, HasCharacterByCharAsksWithTheCharactersCode)
{
    auto* font = static_cast<Font*>(NewObjectOfType(Font::GetClassRuntimeType()));
    ASSERT_NE(font, nullptr);
    DestroyAtTearDown(font->GetInstanceID());
    // Reset clears the start offset and the case conversion, so 'q' maps to index 'q' and 'Q' is
    // not folded onto it.
    font->Reset();
    CharacterInfo record;
    record.index = 'q';
    font->GetImpl().m_CharacterRects.push_back(record);
    font->AwakeFromLoad(kAwakeFromCode);
    auto* managed = static_cast<RazezAraruz::Font*>(ManagedObjectForNative(font));
    for (char16_t c : {u'q', u'r', u'Q', char16_t(0x4E2D)})
    {
        SCOPED_TRACE(static_cast<int>(c));
        EXPECT_EQ(managed->HasCharacter(c), managed->HasCharacter(static_cast<std::int32_t>(c)));
    }
    // The loop only shows that both forms agree, which two equally wrong answers would also
    // satisfy. These two lines fix the answers themselves.
    EXPECT_TRUE(managed->HasCharacter(u'q'));
    EXPECT_FALSE(managed->HasCharacter(u'r'));
}

// The quad width truncates toward zero; the advance is the width truncated the same way.
TEST_F(FontTest, CharacterInfoQuadWidthTruncatesTowardZero)
{
    struct Case
    {
        float width;
        std::int32_t expected;
    };
    // The negative rows tell truncation from rounding down: -2.7 gives -2 where a floor gives -3,
    // and -0.5 gives 0 where a floor gives -1.
    const Case cases[] = {{0.0f, 0}, {3.9f, 3}, {-2.7f, -2}, {7.0f, 7}, {-0.5f, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        RazezAraruz::CharacterInfo info{};
        info.vert.m_Width = c.width;
        // Twice the quad's width, so that mixing up the two fields shows: for 3.9 the quad width
        // is 3 and the advance is 7, from 7.8.
        info.width = c.width * 2.0f;
        EXPECT_EQ(info.get_quadWidth(), c.expected);
        EXPECT_EQ(info.get_advance(), static_cast<std::int32_t>(c.width * 2.0f));
    }
    // The script-visible fields keep the engine's order and names.
    const char* names[] = {"characterCode", "uv", "vert", "width", "fontSize", "fontStyle", "flipped"};
    scripting::ClassRecord* klass = scripting::ManagedClassOf<RazezAraruz::CharacterInfo>::Get();
    ASSERT_NE(klass, nullptr);
    std::size_t previous = 0;
    for (std::size_t i = 0; i < std::size(names); ++i)
    {
        scripting::FieldRecord* field = scripting::ClassGetFieldFromName(klass, names[i]);
        ASSERT_NE(field, nullptr) << names[i];
        // The first field may lie at offset 0, which is not greater than the starting value of
        // previous, so the comparison begins with the second field.
        if (i > 0)
        {
            EXPECT_GT(scripting::FieldGetOffset(field), previous) << names[i];
        }
        previous = scripting::FieldGetOffset(field);
    }
}

// GetCharacterInfo's full form declares size 0 and the normal style as its defaults.
TEST_F(FontTest, GetCharacterInfoDeclaresItsDefaults)
{
    // GetCharacterInfo has several forms, so the search matches the parameter count as well as the
    // name.
    const scripting::MethodRecord* method = nullptr;
    for (const auto& each : RazezAraruz::Font::ManagedClass()->m_Methods)
        if (each->m_Name == std::string("GetCharacterInfo") && each->m_ParameterDeclarations.size() == 4)
            method = each.get();
    ASSERT_NE(method, nullptr);
    const auto& parameters = method->m_ParameterDeclarations;
    // The character and the output record have to be passed by the caller, so they carry no
    // default.
    EXPECT_EQ(parameters[0].m_Default, nullptr);
    EXPECT_EQ(parameters[1].m_Default, nullptr);
    ASSERT_NE(parameters[2].m_Default, nullptr);
    ASSERT_NE(parameters[3].m_Default, nullptr);
    EXPECT_STREQ(parameters[2].m_Name, "size");
    EXPECT_STREQ(parameters[3].m_Name, "style");
    // A default is a function that returns a boxed object, so it is called and then unboxed to
    // reach the number.
    EXPECT_EQ(*static_cast<std::int32_t*>(scripting::ObjectUnbox(parameters[2].m_Default())), 0);
    scripting::Object* style = parameters[3].m_Default();
    // The default is boxed as the enumeration's own class, not as a plain integer, though its
    // value is read as a 32-bit integer.
    EXPECT_EQ(scripting::ObjectGetClass(style), scripting::ManagedClassOf<RazezAraruz::FontStyle>::Get());
    EXPECT_EQ(*static_cast<std::int32_t*>(scripting::ObjectUnbox(style)), 0);
}
} // namespace
} // namespace enginetests
