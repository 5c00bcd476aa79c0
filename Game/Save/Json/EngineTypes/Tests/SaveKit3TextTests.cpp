// The UI text component in JSON saves: its 21 keys in their order (the font settings under the keys
// older saves hold them by), and a text that comes back whole, into its own component and with its
// game object.

#include "Game/Save/Json/EngineTypes/Tests/SaveKit3EngineTestSupport.h"

#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.UI/Core/UIText.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Mono/MonoScript.h"

namespace
{
namespace RA = RazezAraruz;
using RA::UI::UIText;

// This initializer runs before main, so the UI assembly is handed to the test support before the
// tests start. The flag itself is never read, hence the attribute.
[[maybe_unused]] const bool g_UILoaded = enginetests::AddTestAssembly(RA::kUIFileName);

// NewText and ExpectStoredValues are two halves of one table. A value changed in the first must be
// changed in the second too, and it should stay different from what a new component holds, or a
// load that skips the key would still pass.
class SaveKit3TextTest : public SaveKit3SceneTest
{
protected:
    void TearDown() override
    {
        // Adding the managed text made the script object of its class.
        if (MonoScript* script = FindMonoScriptByClass(UIText::ManagedClass()))
            DestroyObjectImmediately(script, true);
        // The base class tears the scene down last, after the script object has gone.
        SaveKit3SceneTest::TearDown();
    }
    // A text with every stored value away from its default.
    UIText* NewText(RA::GameObject* object)
    {
        auto* text = Add<UIText>(object);
        // A fatal assertion cannot be used in a function that returns a value. Null goes back to
        // the test instead, whose ASSERT_NE stops it before the pointer is used.
        if (text == nullptr)
            return nullptr;
        // The two escaped bytes are one UTF-8 letter outside ASCII, so the round trip covers a
        // multi-byte character as well.
        text->set_text(scripting::StringNew("Level 7 \xC3\xA9"));
        text->set_richText(false);
        text->set_bestFit(true);
        text->set_minSize(8);
        text->set_maxSize(60);
        text->set_alignment(RA::TextAnchor::LowerRight);
        text->set_alignByGeometry(true);
        text->set_fontSize(22);
        text->set_horizontalOverflow(RA::HorizontalWrapMode::Overflow);
        text->set_verticalOverflow(RA::VerticalWrapMode::Overflow);
        // 1.25 and the quarters of the colour below have exact binary forms, which is why the
        // checks can compare with plain equality.
        text->set_lineSpacing(1.25f);
        text->set_fontStyle(RA::FontStyle::BoldAndItalic);
        text->set_maskable(false);
        text->set_color(RA::Color{0.25f, 0.5f, 0.75f, 0.5f});
        text->set_raycastTarget(false);
        text->set_useGUILayout(false);
        return text;
    }
    // The checks here are all non-fatal, so one run reports every value that differs.
    static void ExpectStoredValues(UIText* text)
    {
        EXPECT_EQ(Utf8(text->get_text()), "Level 7 \xC3\xA9");
        EXPECT_FALSE(text->get_richText());
        EXPECT_TRUE(text->get_bestFit());
        EXPECT_EQ(text->get_minSize(), 8);
        EXPECT_EQ(text->get_maxSize(), 60);
        EXPECT_EQ(text->get_alignment(), RA::TextAnchor::LowerRight);
        EXPECT_TRUE(text->get_alignByGeometry());
        EXPECT_EQ(text->get_fontSize(), 22);
        EXPECT_EQ(text->get_horizontalOverflow(), RA::HorizontalWrapMode::Overflow);
        EXPECT_EQ(text->get_verticalOverflow(), RA::VerticalWrapMode::Overflow);
        EXPECT_EQ(text->get_lineSpacing(), 1.25f);
        EXPECT_EQ(text->get_fontStyle(), RA::FontStyle::BoldAndItalic);
        EXPECT_FALSE(text->get_maskable());
        EXPECT_EQ(text->get_color().b, 0.75f);
        EXPECT_EQ(text->get_color().a, 0.5f);
        EXPECT_FALSE(text->get_raycastTarget());
        EXPECT_FALSE(text->get_useGUILayout());
        // NewText never sets this flag. The check is that a loaded text is still enabled.
        EXPECT_TRUE(text->get_enabled());
    }
    // The positions of the keys in the text, each after the one before; false when one is missing.
    static bool InOrder(const std::string& text, const std::vector<std::string>& keys)
    {
        // The search for a key starts where the previous one was found, so a key that stands
        // earlier in the text counts as missing. Nesting is not looked at, and keys that are not
        // in the list go unnoticed.
        std::size_t at = 0;
        for (const std::string& key : keys)
        {
            // The quotes and the colon belong to the pattern: "text": does not match the end of
            // "supportRichText":, because the opening quote has to stand right before the name.
            at = text.find("\"" + key + "\":", at);
            if (at == std::string::npos)
                return false;
        }
        return true;
    }
};

TEST_F(SaveKit3TextTest, ATextStoresItsTwentyOneKeysInOrder)
{
    RA::GameObject* label = NewObject("label");
    UIText* text = NewText(label);
    ASSERT_NE(text, nullptr);
    m_Manager.Start();
    ASSERT_TRUE(SaveKit3::Save("it", text, File())) << SaveKit3LastError().message;
    const std::string stored = Stored();
    const std::vector<std::string> keys = {"font",
                                           "text",
                                           "supportRichText",
                                           "resizeTextForBestFit",
                                           "resizeTextMinSize",
                                           "resizeTextMaxSize",
                                           "alignment",
                                           "alignByGeometry",
                                           "fontSize",
                                           "horizontalOverflow",
                                           "verticalOverflow",
                                           "lineSpacing",
                                           "fontStyle",
                                           "onCullStateChanged",
                                           "maskable",
                                           "color",
                                           "raycastTarget",
                                           "material",
                                           "useGUILayout",
                                           "enabled",
                                           "hideFlags"};
    // Guards the list itself: InOrder would also pass with a key left out of it.
    ASSERT_EQ(keys.size(), 21u);
    EXPECT_TRUE(InOrder(stored, keys)) << stored;
    EXPECT_NE(stored.find("RazezAraruz.UI.Text,RazezAraruz.UI"), std::string::npos) << stored;
    EXPECT_NE(stored.find("\"supportRichText\":false"), std::string::npos) << stored;
    // The enumeration is stored as its number, not its name: LowerRight is 8.
    EXPECT_NE(stored.find("\"alignment\":8"), std::string::npos) << stored;
    EXPECT_NE(stored.find("\"material\":null"), std::string::npos) << "no material of its own: " << stored;
    // These are property names of the component. Their values are stored as supportRichText,
    // resizeTextForBestFit, resizeTextMinSize and resizeTextMaxSize, and a second copy under the
    // property name would be a change of format.
    for (const char* property : {"\"richText\"", "\"bestFit\"", "\"minSize\"", "\"maxSize\""})
        EXPECT_EQ(stored.find(property), std::string::npos)
            << "stored under the older keys only: " << property;
}

TEST_F(SaveKit3TextTest, ATextComesBackIntoItsComponentAndWithItsGameObject)
{
    RA::GameObject* label = NewObject("label");
    UIText* text = NewText(label);
    ASSERT_NE(text, nullptr);
    m_Manager.Start();
    // Both saves go to one file under two keys: "it" holds the component alone, "scene" the game
    // object that carries it.
    ASSERT_TRUE(SaveKit3::Save("it", text, File())) << SaveKit3LastError().message;
    ASSERT_TRUE(SaveKit3::Save("scene", label, File())) << SaveKit3LastError().message;
    m_Manager.Stop();

    // Into the same component, every value reset first.
    UIText* fresh = Add<UIText>(NewObject("fresh"));
    ASSERT_NE(fresh, nullptr);
    SaveKit3Settings file = File();
    // LoadInto can replace the pointer it is given, so a second variable is passed. The original
    // label and its text are still alive here, and comparing with fresh shows that the load filled
    // the component given and did not turn to the old one.
    UIText* into = fresh;
    ASSERT_TRUE(SaveKit3::LoadInto("it", into, &file)) << SaveKit3LastError().message;
    EXPECT_EQ(into, fresh);
    ExpectStoredValues(fresh);

    // With the game object: the loaded copy gains the text.
    RA::Object::DestroyImmediate(label);
    // The label is destroyed by now, so the load has no old object to return to. Neither label nor
    // text may be used from here on.
    m_Manager.Start();
    RA::GameObject* loaded = nullptr;
    ASSERT_EQ(Load("scene", loaded), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message;
    ASSERT_NE(loaded, nullptr);
    // Nothing in the test adds a text to the loaded object, so finding one shows that the load
    // added it.
    UIText* back = loaded->GetComponent<UIText>();
    ASSERT_NE(back, nullptr);
    ExpectStoredValues(back);
}
} // namespace
