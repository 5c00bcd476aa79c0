// The localised text-mesh text: its key's text in the current language, refreshed on every language
// change while it is enabled; raw texts that stay raw; the font chosen by language, where an empty
// slot or no settings leave the font alone.

#include <gtest/gtest.h>

#include <string>

#include "Game/Services/Localization.h"
#include "Game/Services/LocalizedTMPText.h"
#include "Game/Services/Tests/ServicesTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/WarmUpRun.h"

namespace servicestests
{
namespace
{
using Game::Localization;
using Game::LocalizedFontSettings;
using Game::LocalizedTMPText;
using TextMesh::TMP_FontAsset;
using TextMesh::TMP_TextBase;
using TextMesh::TMP_UIText;

// Set-up in the base class loads the table given here and selects English, so each test starts
// with "en" as the current language. The language and the tables are static state of Localization,
// which is why the base puts them back at tear-down.
class LocalizedTMPTextTest : public LocalizedTextTest
{
protected:
    // The first row names the languages, and each further row holds a key and its text per column:
    // "title" in "de" gives "Titel". The key "nothing" must stay out of this table, because a test
    // relies on it being missing.
    LocalizedTMPTextTest()
        : LocalizedTextTest("key,en,de,ja\ntitle,Title,Titel,Taitoru\nplay,Play,Spielen,Pureii\n")
    {
    }

    // A game object with a text-mesh text and, when `enabled`, an enabled LocalizedTMPText.
    LocalizedTMPText* NewText(bool withText = true, bool enabled = true)
    {
        GameObject* native = NewGameObject("Label");
        if (native == nullptr)
            return nullptr;
        // The text component is added before the LocalizedTMPText, so it is already on the object
        // when that script wakes and looks for it.
        if (withText && AddScript(*native, TMP_UIText::ManagedClass()) == nullptr)
            return nullptr;
        MonoBehaviour* behaviour = AddScript(*native, LocalizedTMPText::ManagedClass());
        if (behaviour == nullptr)
            return nullptr;
        // The cast is unchecked. It holds because the behaviour was added with LocalizedTMPText's
        // own class.
        auto* text = static_cast<LocalizedTMPText*>(behaviour->GetInstance());
        // The script is switched off only after it was added, so with `enabled` false it has still
        // been through waking on an active object.
        if (!enabled)
            text->set_enabled(false);
        return text;
    }
    TMP_FontAsset* NewFont()
    {
        auto* font = RazezAraruz::ScriptableObject::CreateInstance<TMP_FontAsset>();
        Track(font);
        return font;
    }
    LocalizedFontSettings* NewFontSettings()
    {
        auto* settings = RazezAraruz::ScriptableObject::CreateInstance<LocalizedFontSettings>();
        Track(settings);
        return settings;
    }
    // Reads the text-mesh component itself, so the tests compare what is displayed and not what
    // the script believes. The component must have been found already, since get_Text() is
    // dereferenced unchecked.
    static std::string Shown(LocalizedTMPText* text) { return Utf8(text->get_Text()->get_text()); }
};

class LocalizedTMPTextWarmUp : public enginetests::WarmUpRun<LocalizedTMPTextTest>
{
protected:
    // Walks through the paths the tests take: a key, a raw text, a language change, switching off
    // and on, and the call without a text component.
    void Exercise() override
    {
        LocalizedTMPText* text = NewText();
        if (text == nullptr)
            return;
        LocalizedFontSettings* settings = NewFontSettings();
        settings->m_DefaultFont = NewFont();
        text->m_FontSettings = settings;
        text->SetKey(Str("title"));
        text->SetText(Str("raw"), false);
        Localization::SetLanguageUtf8("ja");
        text->set_enabled(false);
        text->set_enabled(true);
        LocalizedTMPText* bare = NewText(false);
        // The exception is caught here on purpose, so the failing path has also run once before a
        // test measures it.
        enginetests::CatchManaged([&] { bare->SetRawText(Str("x")); });
        RunFrames(1);
    }
};

void WarmUpLocalizedTexts()
{
    LocalizedTMPTextWarmUp warm;
    warm.Run();
}

// The variable exists for its initialiser, which registers the warm-up during static
// initialisation. Nothing reads the value, hence maybe_unused.
[[maybe_unused]] const bool g_WarmUpAdded = enginetests::AddTestWarmUp(&WarmUpLocalizedTexts);

TEST_F(LocalizedTMPTextTest, AKeyShowsItsTextAndFollowsTheLanguage)
{
    LocalizedTMPText* text = NewText();
    ASSERT_NE(text, nullptr);
    ASSERT_NE(text->get_Text(), nullptr) << "the text component is found on the object";
    EXPECT_TRUE(text->get_Localize()) << "localised by default";
    text->SetKey(Str("title"));
    EXPECT_EQ(Shown(text), "Title");
    // Nothing calls Refresh here, so the new text can only come from the script reacting to the
    // language change.
    Localization::SetLanguageUtf8("de");
    EXPECT_EQ(Shown(text), "Titel");
    // With true the string is taken as a key. It is looked up in the current language, still "de",
    // so "play" shows "Spielen" and not "Play".
    text->SetText(Str("play"), true);
    EXPECT_EQ(Shown(text), "Spielen");
    text->SetKey(Str("nothing"));
    EXPECT_EQ(Shown(text), "[nothing]") << "the missing-key placeholder";
}

TEST_F(LocalizedTMPTextTest, ARawTextStaysOnLanguageChangesWhichChangeOnlyItsFont)
{
    LocalizedTMPText* text = NewText();
    ASSERT_NE(text, nullptr);
    LocalizedFontSettings* settings = NewFontSettings();
    TMP_FontAsset* latin = NewFont();
    TMP_FontAsset* japanese = NewFont();
    settings->m_DefaultFont = latin;
    settings->m_JapaneseFont = japanese;
    text->m_FontSettings = settings;
    // The settings were assigned after the script was enabled, so this call is the first to apply
    // them. English has no font slot of its own and gets the default font.
    text->SetKey(Str("title"));
    EXPECT_EQ(text->get_Text()->get_font(), latin);

    // With false the string is shown as it stands and the localise flag goes off, which keeps
    // later language changes away from the text.
    text->SetText(Str("Level 12"), false);
    EXPECT_FALSE(text->get_Localize());
    Localization::SetLanguageUtf8("ja");
    EXPECT_EQ(Shown(text), "Level 12") << "a raw text is left alone";
    EXPECT_EQ(text->get_Text()->get_font(), japanese) << "but its font follows the language";
    // The language is still "ja" from above, so the key resolves to the Japanese column at once.
    text->SetKey(Str("play"));
    EXPECT_TRUE(text->get_Localize()) << "a key makes it localised again";
    EXPECT_EQ(Shown(text), "Pureii");
}

TEST_F(LocalizedTMPTextTest, NoSettingsOrAnEmptySlotLeaveTheFontAlone)
{
    LocalizedTMPText* text = NewText();
    ASSERT_NE(text, nullptr);
    TMP_FontAsset* own = NewFont();
    // The font is set on the component directly, so any later change to it would have to come from
    // the localised text.
    text->get_Text()->set_font(own);
    text->SetKey(Str("title"));
    Localization::SetLanguageUtf8("ja");
    EXPECT_EQ(text->get_Text()->get_font(), own) << "without font settings the font never changes";

    LocalizedFontSettings* settings = NewFontSettings();
    TMP_FontAsset* latin = NewFont();
    settings->m_DefaultFont = latin; // no Japanese font
    text->m_FontSettings = settings;
    // Assigning the settings field triggers nothing by itself, so Refresh is called to apply it.
    // The language is "ja" and its slot is null: the current font stays, and the default font does
    // not step in.
    text->Refresh();
    EXPECT_EQ(text->get_Text()->get_font(), own) << "an empty slot keeps the current font";
    // German uses the default slot, which is filled. The font changing now shows that the settings
    // were in effect before and that only the empty slot had held it back.
    Localization::SetLanguageUtf8("de");
    EXPECT_EQ(text->get_Text()->get_font(), latin);
}

TEST_F(LocalizedTMPTextTest, ADisabledTextDoesNotRefreshAndRefreshesWhenEnabled)
{
    LocalizedTMPText* text = NewText();
    ASSERT_NE(text, nullptr);
    text->SetKey(Str("title"));
    text->set_enabled(false);
    Localization::SetLanguageUtf8("de");
    EXPECT_EQ(Shown(text), "Title") << "not subscribed while disabled";
    // The language changed while the script was off, so enabling has to look the key up again;
    // otherwise "Title" would stay on show.
    text->set_enabled(true);
    EXPECT_EQ(Shown(text), "Titel") << "enabling refreshes";
    Localization::SetLanguageUtf8("ja");
    EXPECT_EQ(Shown(text), "Taitoru") << "subscribed again, once";
}

TEST_F(LocalizedTMPTextTest, FontsByLanguage)
{
    LocalizedFontSettings* settings = NewFontSettings();
    // The position in this array is the slot number used by the cases below. The five fonts are
    // separate objects, so comparing pointers tells the slots apart.
    TMP_FontAsset* fonts[5] = {NewFont(), NewFont(), NewFont(), NewFont(), NewFont()};
    settings->m_DefaultFont = fonts[0];
    settings->m_ExtraLanguageFont = fonts[1];
    settings->m_JapaneseFont = fonts[2];
    settings->m_ChineseFont = fonts[3];
    settings->m_KoreanFont = fonts[4];
    struct Case
    {
        const char* language; // null: no language
        int font;
    };
    // Both Chinese codes share one slot, so "zh-hant" expects fonts[3] just like "zh-hans". Codes
    // are matched by exact case: "ko" gives fonts[4], but "KO" matches no slot and gets the
    // default font, as null does.
    for (const Case& c :
         {Case{nullptr, 0}, Case{"en", 0}, Case{"de", 0}, Case{Game::SupportedLanguages::kExtraLanguage, 1},
          Case{"ja", 2}, Case{"zh-hans", 3}, Case{"zh-hant", 3}, Case{"ko", 4}, Case{"KO", 0}, Case{"", 0}})
        EXPECT_EQ(settings->GetFont(c.language != nullptr ? Str(c.language) : nullptr), fonts[c.font])
            << (c.language != nullptr ? c.language : "null");
}

// A clone of an inactive template (the credits' headings) is given its key before it is activated,
// so before it has woken: it finds its text then, shows the key's text and keeps it once active.
TEST_F(LocalizedTMPTextTest, AKeyGivenBeforeTheObjectWakesFindsTheText)
{
    GameObject* native = NewGameObject("Heading");
    ASSERT_NE(native, nullptr);
    // The object is made inactive before any script is added. Added to an active object, the
    // scripts would wake at once and the case under test would be lost.
    GameObjectSetActive(*native, false);
    ASSERT_NE(AddScript(*native, TMP_UIText::ManagedClass()), nullptr);
    MonoBehaviour* behaviour = AddScript(*native, LocalizedTMPText::ManagedClass());
    ASSERT_NE(behaviour, nullptr);
    auto* text = static_cast<LocalizedTMPText*>(behaviour->GetInstance());
    ASSERT_EQ(text->get_Text(), nullptr)
        << "not woken: the fixture must show an object that has not looked yet";
    // SetKey has to find the text component itself here, because waking has not done it yet. An
    // empty class name means that nothing was thrown.
    EXPECT_EQ(enginetests::ExceptionClassName(enginetests::CatchManaged([&] { text->SetKey(Str("play")); })),
              "")
        << "no exception";
    ASSERT_NE(text->get_Text(), nullptr);
    EXPECT_EQ(Shown(text), "Play");
    // Activating wakes and enables the script, and that must not overwrite the text with something
    // other than the key's.
    GameObjectSetActive(*native, true);
    EXPECT_EQ(Shown(text), "Play") << "still its key's text once awake";
}

TEST_F(LocalizedTMPTextTest, WithoutATextComponentItFailsWithANullReference)
{
    LocalizedTMPText* text = NewText(false, false);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->get_Text(), nullptr);
    // The failure must arrive as a managed exception that a caller can catch, even though the
    // script is disabled.
    EXPECT_EQ(enginetests::ExceptionClassName(enginetests::CatchManaged([&] { text->SetRawText(Str("x")); })),
              "System.NullReferenceException");
}
} // namespace
} // namespace servicestests
