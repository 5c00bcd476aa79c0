// The credits screen over data made in code: built when shown and rebuilt only after a language
// change, a section with an empty body giving its heading only, the level entry raising LevelPicked
// with sound 4, the list scrolling while auto-scroll is on, and the rect reset with the unit scale.

#include <gtest/gtest.h>

#include "Game/Screens/CreditsScreen.h"
#include "Game/Screens/LevelEntryButton.h"
#include "Game/Screens/Tests/ScreenTestSupport.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LocalizedTMPText.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Runtime/Scripting/TextAsset.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace screentests
{
// Listener target for LevelPicked. It keeps a call count next to the last level received, so a
// test can tell an event that never came from one that carried the wrong level.
struct CreditsProbe : scripting::Object
{
    // The same member list is included three times: here to declare the members, further down to
    // define them and once more to register them. The macro defined just before each include picks
    // the form, so a member added to the list reaches all three places.
    SCRIPTING_OBJECT(CreditsProbe, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/Tests/CreditsProbe.members.inc"
};

inline void CreditsProbe::OnLevel(Game::LevelData* level)
{
    m_Level = level;
    ++m_Calls;
}
} // namespace screentests

namespace screentests
{
#define SCRIPTING_MEMBERS_DEFINE CreditsProbe
#include "Game/Screens/Tests/CreditsProbe.members.inc"
} // namespace screentests

SCRIPTING_CLASS(screentests::CreditsProbe, "ScreensFixture", "CreditsProbe", enginetests::kExportTestAssembly)
{
    using namespace screentests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/Tests/CreditsProbe.members.inc"
}

namespace screentests
{
namespace
{
class CreditsScreenTest : public ScreenTest
{
protected:
    // The language is static state shared by every test in the process. The list test leaves it at
    // "de", so it is put back here, before the base fixture takes the scene down.
    void TearDown() override
    {
        Game::Localization::ResetLanguage();
        ScreenTest::TearDown();
    }
    // Builds the native asset first and returns its managed counterpart, since the credits data
    // refers to managed objects. The text is passed with its length.
    RazezAraruz::TextAsset* NewText(const std::string& text)
    {
        auto* native = static_cast<TextAsset*>(NewObjectOfType(TextAsset::GetClassRuntimeType()));
        native->SetScript(text.data(), text.size());
        return static_cast<RazezAraruz::TextAsset*>(ManagedObjectForNative(native));
    }
    // Three sections, the middle one without a body. The object count expected by the list test
    // follows from this shape (three headings, two bodies), so a section added here changes that
    // sum.
    Game::CreditsData* NewData()
    {
        auto* data = RazezAraruz::ScriptableObject::CreateInstance<Game::CreditsData>();
        Track(data);
        data->m_Title = NewText("Credits");
        for (const char* body : {"Design", "", "Music"})
        {
            auto* section = static_cast<Game::CreditsSection*>(
                scripting::ObjectNew(Game::CreditsSection::ManagedClass()));
            section->m_HeadingKey = scripting::StringNew("credits_heading");
            // An empty string in the table becomes a null body rather than an asset holding no
            // text, so the middle section covers the null case.
            section->m_Body = body[0] != '\0' ? NewText(body) : nullptr;
            data->m_Sections->Add(section);
        }
        data->m_FinalHeadingKey = scripting::StringNew("credits_thanks");
        return data;
    }
    // Wires a screen by hand. `level` may be null, as in the scrolling test.
    Game::CreditsScreen* NewScreen(Game::CreditsData* data, Game::LevelData* level)
    {
        GameObject* holder = Rect("Credits");
        // The holder stays inactive while the components are added and their fields filled, so the
        // screen does not wake before its list, templates and data are in place. Activating it
        // earlier would start it on null references.
        holder->SetActive(false);
        AddGroupTo(holder);
        auto* screen = AddScriptTo<Game::CreditsScreen>(holder);
        screen->m_Data = data;
        screen->m_Level = level;
        screen->m_List = RectOf(Rect("List", holder));
        GameObject* heading = Rect("Heading", holder);
        auto* headingText = AddScriptTo<TextMesh::TMP_UIText>(heading);
        screen->m_HeadingTemplate = AddScriptTo<Game::LocalizedTMPText>(heading);
        screen->m_HeadingTemplate->m_Text = headingText;
        screen->m_TextTemplate = GraphicOf<TextMesh::TMP_UIText>("Text", holder);
        screen->m_EntryRowTemplate = Rect("Row", holder);
        screen->m_EntryTemplate = ButtonOf<Game::LevelEntryButton>("Entry", holder);
        holder->SetActive(true);
        // One frame lets the start-up step run, so the tests meet the screen in its settled,
        // hidden state.
        RunFrame(uitests::kFrameStep);
        return screen;
    }
};

TEST_F(CreditsScreenTest, TheListIsBuiltOncePerLanguageAndEndsWithTheLevelEntry)
{
    ASSERT_NE(NewGameRoot(), nullptr);
    Game::LevelData* level = NewLevel("Encore");
    level->m_AlwaysUnlocked = true;
    Game::CreditsScreen* screen = NewScreen(NewData(), level);
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->get_IsVisible()) << "hidden at the start";
    EXPECT_EQ(screen->get_CreatedCount(), 0) << "nothing built before it shows";

    screen->Show(true, true);
    // Title; three headings, two bodies (the empty one adds its heading only); the first spacer, the
    // final heading, the second spacer; the entry's row; the second spacer again.
    const std::int32_t built = 1 + 3 + 2 + 3 + 1 + 1;
    // The sum is 11. The second spacer occurs twice in it, once before the entry's row and once
    // after.
    EXPECT_EQ(screen->get_CreatedCount(), built);
    // A rebuild gives the same number of objects, so the count cannot reveal one. The identity of
    // the first object can: it stays the same while the list is kept and differs once the list is
    // made again.
    RazezAraruz::GameObject* first = screen->m_Created->GetItem(0);
    screen->Hide(true, true);
    screen->Show(true, true);
    EXPECT_EQ(screen->m_Created->GetItem(0), first) << "the same language: not built again";

    Game::Localization::SetLanguageUtf8("de");
    // The list is checked against the language when the screen is shown, so a Hide and Show pair
    // follows the language change before the new list is expected.
    screen->Hide(true, true);
    screen->Show(true, true);
    EXPECT_EQ(screen->get_CreatedCount(), built);
    EXPECT_NE(screen->m_Created->GetItem(0), first) << "another language: built again";
    EXPECT_EQ(Game::Utf8Of(screen->m_BuiltLanguage), "de");

    // The entry under its row picks the level.
    auto* probe = static_cast<CreditsProbe*>(scripting::ObjectNew(CreditsProbe::ManagedClass()));
    screen->get_LevelPicked()->AddListener(
        Game::GameEventOf<Game::LevelData*>::MakeListener<&CreditsProbe::OnLevel>(probe));
    // With 11 objects this is index 9: the row is followed by the closing spacer alone, which
    // takes index 10.
    RazezAraruz::GameObject* row = screen->m_Created->GetItem(built - 2);
    auto* entry = row->GetComponentInChildren<Game::LevelEntryButton>();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->get_Level(), level);
    EXPECT_EQ(entry->get_RectTransform()->get_sizeDelta().x, Game::CreditsScreen::kEntryWidth);
    // Raises the entry's own event instead of clicking it, which isolates the screen's part:
    // passing the level on to its own LevelPicked and playing the pick sound.
    entry->get_LevelPicked()->Raise(level);
    EXPECT_EQ(probe->m_Calls, 1);
    EXPECT_EQ(probe->m_Level, level);
    EXPECT_EQ(LastSound(), Game::CreditsScreen::kPickSound);
}

// The screen is not shown before the scrolling checks, so the list moves whenever its object is
// active and the flag is set, visible or not.
TEST_F(CreditsScreenTest, AutoScrollMovesTheListUpAndResetRectTakesTheUnitScale)
{
    Game::CreditsScreen* screen = NewScreen(NewData(), nullptr);
    ASSERT_NE(screen, nullptr);
    screen->m_AutoScroll = true;
    RunFrame(0.1);
    // One frame of 0.1 s at 50 units a second moves the list by 5 units.
    EXPECT_NEAR(screen->m_List->get_localPosition().y, 5.0f, 1e-4f) << "50 units a second";
    screen->m_AutoScroll = false;
    RunFrame(0.1);
    // Had the flag been ignored, the second frame would have taken the list to 10.
    EXPECT_NEAR(screen->m_List->get_localPosition().y, 5.0f, 1e-4f);

    // The data goes before the first Show, so no earlier list can account for the count. Show has
    // to accept a null data reference.
    screen->m_Data = nullptr;
    screen->Show(true, true);
    EXPECT_EQ(screen->get_CreatedCount(), 0) << "no data: nothing built";

    // Each starting value differs from the one expected after the reset (scale 3 against 1, y 2
    // against 0, width 200 against 0), so a property left alone would fail its check. ResetRect is
    // static and works on a panel that does not belong to the credits screen.
    auto* panel = Panel<Game::MenuPanel>("Main", nullptr, {200.0f, 100.0f});
    RectTransform* rect = RectOf(panel->get_gameObject());
    rect->set_localScale(RazezAraruz::Vector3{3.0f, 3.0f, 3.0f});
    rect->set_localPosition(RazezAraruz::Vector3{1.0f, 2.0f, 3.0f});
    Game::CreditsScreen::ResetRect(panel);
    EXPECT_EQ(rect->get_localScale().x, 1.0f);
    EXPECT_EQ(rect->get_localPosition().y, 0.0f);
    EXPECT_EQ(rect->get_sizeDelta().x, 0.0f);
}
} // namespace
} // namespace screentests
