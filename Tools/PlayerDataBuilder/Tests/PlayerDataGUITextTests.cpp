// The builder's GUIText component: the fields a description may set and what it refuses, and a built
// screen text read back through the engine's loader with its font.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/GUIText.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"
#include "Tools/PlayerDataBuilder/PlayerDataFonts.h"
#include "Tools/PlayerDataBuilder/PlayerDataWriter.h"
#include "Tools/PlayerDataBuilder/Tests/PlayerDataReadBack.h"

namespace
{
// Each test wraps component JSON in a small description, builds it against a font file in its own
// temporary folder, and checks either the error or the objects loaded back. The engine stays with
// the test, because Build needs one running and loaded objects outlive the call.
class PlayerDataGUITextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        // Binary mode keeps the font's bytes free of newline translation on the way to face.ttf,
        // the name the description gives.
        std::ifstream in(kPlayerDataBuiltinFontFace, std::ios::binary);
        folder.Write("face.ttf", std::string(std::istreambuf_iterator<char>(in), {}));
    }
    // A description with one font and a game object carrying the given components.
    std::string Described(const std::string& components) const
    {
        // The components text is spliced in unescaped, so it must be valid JSON: one object, or
        // several separated by commas.
        return std::string(R"({"fonts": [{"path": "fonts/body", "file": "face.ttf"}],
            "scene": {"path": "Assets/S.durez", "objects": [{"name": "Label", "components": [)") +
               components + "]}]}}";
    }
    // Builds with the engine the caller keeps (what is read back lives in it).
    bool Build(const std::string& text, PlayerDataBuild& build, std::string& error)
    {
        PlayerDataDescription description;
        if (!ParsePlayerDataDescription(text, description, error))
            return false;
        // Set after parsing and before building, so that the relative "face.ttf" is looked up in
        // the folder SetUp filled. A description that fails to parse returns earlier and leaves
        // build untouched.
        description.baseFolder = folder.Path();
        return BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error);
    }
    TemporaryDirectory folder{"builder-guitext"};
};

TEST_F(PlayerDataGUITextTest, TheDescriptionSetsTheStoredFieldsAndRefusesBadValues)
{
    // The numeric cases sit on the edges of their ranges: anchor 8 and alignment 2 build, while 9
    // and 3 are the first values refused. "fonts/body" is accepted as a font but refused as a
    // material, so a path has to name the right kind of asset.
    const struct
    {
        const char* fields;
        // A part of the message is enough, since it is searched for within the whole error.
        const char* error; // null: built
    } cases[] = {
        {R"({"m_Text": "Score", "m_Anchor": 8, "m_Alignment": 2, "m_Font": "fonts/body"})", nullptr},
        {R"({"m_Font": null, "m_Material": null, "m_Color": [1, 0.5, 0, 1]})", nullptr},
        {R"({"m_Anchor": 9})",
         "fields.m_Anchor: the field \"m_Anchor\" of GUIText takes a number from 0 to 8"},
        {R"({"m_Alignment": 3})", "takes a number from 0 to 2"},
        {R"({"m_FontSize": -1})", "fields.m_FontSize: the field \"m_FontSize\" of GUIText takes a number"},
        {R"({"m_Text": 4})", "takes a string, not a whole number"},
        {R"({"m_Color": [2, 0, 0, 1]})", "takes [r, g, b, a] as numbers from 0 to 1"},
        {R"({"m_PixelOffset": [1]})", "takes an array of 2 numbers [x, y]"},
        {R"({"m_Font": "fonts/none"})", "fields.m_Font: \"fonts/none\" names no font"},
        {R"({"m_Material": "fonts/body"})", "\"fonts/body\" names no material"},
        {R"({"m_Size": 3})", "GUIText stores no field \"m_Size\""},
    };
    for (const auto& c : cases)
    {
        // A fresh engine for each case keeps one build's objects out of the next. It is declared
        // before build, so it is destroyed after it.
        PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
        ASSERT_TRUE(engine.IsReady());
        PlayerDataBuild build;
        std::string error;
        const bool built = Build(
            Described(std::string(R"({"class": "GUIText", "fields": )") + c.fields + "}"), build, error);
        EXPECT_EQ(built, c.error == nullptr) << c.fields << "\n" << error;
        if (c.error != nullptr)
        {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.fields << "\n" << error;
        }
    }
}

TEST_F(PlayerDataGUITextTest, ABuiltScreenTextIsReadBackWithItsFieldsAndFont)
{
    const std::string components = R"({"class": "GUIText", "fields": {
        "m_Text": "Moves: 12", "m_Anchor": 4, "m_Alignment": 1, "m_PixelOffset": [3, -2],
        "m_LineSpacing": 1.5, "m_TabSize": 2, "m_Font": "fonts/body", "m_FontSize": 18, "m_FontStyle": 1,
        "m_Color": [1, 0.5, 0, 1], "m_PixelCorrect": false, "m_RichText": false}})";
    PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
    ASSERT_TRUE(engine.IsReady());
    PlayerDataBuild build;
    std::string error;
    ASSERT_TRUE(Build(Described(components), build, error)) << error;
    ASSERT_TRUE(LoadBuiltResourcesAndLevel(folder, build));

    dynamic_array<Object*> texts(kMemTempAlloc);
    FindAllObjectsOfType(GUIText::GetClassRuntimeType(), texts, ObjectSortMode::kByInstanceID);
    // Exactly one match also makes the access to texts[0] valid.
    ASSERT_EQ(texts.size(), 1u);
    const GUIText& text = *static_cast<GUIText*>(texts[0]);
    EXPECT_STREQ(text.GetText().c_str(), "Moves: 12");
    EXPECT_EQ(text.GetAnchor(), 4);
    EXPECT_EQ(text.GetAlignment(), 1);
    EXPECT_EQ(text.GetPixelOffset().x, 3.0f);
    EXPECT_EQ(text.GetPixelOffset().y, -2.0f);
    EXPECT_EQ(text.GetLineSpacing(), 1.5f);
    EXPECT_EQ(text.GetTabSize(), 2.0f);
    EXPECT_EQ(text.GetFontSize(), 18);
    EXPECT_EQ(text.GetFontStyle(), 1);
    // Half intensity is 0.5 * 255 = 127.5, which is expected to be stored rounded up to 128, not
    // cut to 127.
    EXPECT_TRUE(text.GetColor32() == ColorRGBA32(255, 128, 0, 255));
    EXPECT_FALSE(text.GetPixelCorrect());
    EXPECT_FALSE(text.GetRichText());
    Font* font = text.GetFontPPtr();
    ASSERT_NE(font, nullptr);
    // The font object carries the last part of its path: "fonts/body" gives "body".
    EXPECT_STREQ(font->GetName(), "body");
    // The description sets no m_Material, so the reference stays null, which is instance ID 0.
    EXPECT_EQ(text.GetMaterialPPtr().GetInstanceID(), 0);
    // Comes after the last use of text and font, which point into the loaded data, and while the
    // engine is still alive.
    UnloadResourcesAndLevel();
}
} // namespace
