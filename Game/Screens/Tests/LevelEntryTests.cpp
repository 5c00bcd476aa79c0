// Level entries, world pages and world tabs over level data made in code and the game root's save
// system: lock tints and marks, palette frames, the locked click (sound, haptic, flash restarted
// within 0.3 s), the unlocked pick, refreshes on the unlock-all and save-loaded events, pages built
// from a template (and a dead world or missing template), forwarded focus and picks with their
// sounds, and tabs (open, closed, completed, an empty world, selection raising once, the arrows).

#include <gtest/gtest.h>

#include "Game/Screens/LevelEntryButton.h"
#include "Game/Screens/Tests/ScreenTestSupport.h"
#include "Game/Screens/WorldPage.h"
#include "Game/Screens/WorldTabs.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/LogCapture.h"

namespace screentests
{
namespace
{
using Game::LevelData;
using Game::LevelEntryButton;
using Game::LevelList;
using Game::WorldButton;
using Game::WorldPage;
using Game::WorldTabs;
using RazezAraruz::Color;

// Records what entries, pages and tabs raise.
struct EntryProbe : scripting::Object
{
    // The probe's fields and handler declarations come from the members list. It is included here
    // to declare them and again at the end of the file to define and then to register them, so a
    // member is added in that list and not in the struct. The tests count from zero on a new
    // probe.
    SCRIPTING_OBJECT(EntryProbe, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/Tests/EntryProbe.members.inc"
};

// The handlers keep the last argument and a count. The count shows that an event was raised even
// if its argument was null, and that it was not raised twice.
inline void EntryProbe::OnLevel(LevelData* level)
{
    m_Level = level;
    ++m_Levels;
}
inline void EntryProbe::OnWorld(LevelList* world)
{
    m_World = world;
    ++m_Worlds;
}
inline void EntryProbe::OnEntry(LevelEntryButton* entry)
{
    m_Entry = entry;
    ++m_Entries;
}
inline void EntryProbe::Count()
{
    ++m_Calls;
}

// Compares channel by channel with a tolerance of 1e-5, as float colours need not match exactly.
// The checks do not stop the test, so one run reports all the channels that differ, each labelled
// with what.
void ExpectColor(Color actual, Color expected, const char* what)
{
    EXPECT_NEAR(actual.r, expected.r, 1e-5f) << what;
    EXPECT_NEAR(actual.g, expected.g, 1e-5f) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-5f) << what;
    EXPECT_NEAR(actual.a, expected.a, 1e-5f) << what;
}

// Also the base of the page and tab fixtures below, which reuse its entries, probes and palettes.
class LevelEntryTest : public ScreenTest
{
protected:
    // An entry "Entry" with every part: marks, frames, preview and flash as children.
    LevelEntryButton* NewEntry(const char* name = "Entry", GameObject* parent = nullptr)
    {
        // May return null, and then no parts are made; tests that go on to use the entry's parts
        // check for null first.
        auto* entry = ButtonOf<LevelEntryButton>(name, parent);
        if (entry == nullptr)
            return nullptr;
        GameObject* holder = entry->get_gameObject();
        // The parts are wired by hand, before the first frame, so that Start finds them.
        // m_NameText is not set here: a test about names adds its own text.
        entry->m_CompletedMark = Rect("Completed", holder);
        entry->m_ExtraMark = GraphicOf<RazezAraruz::UI::Image>("Extra", holder);
        entry->m_FrameA = GraphicOf<RazezAraruz::UI::Image>("FrameA", holder);
        entry->m_Preview = GraphicOf<RazezAraruz::UI::RawImage>("Preview", holder);
        entry->m_FrameB = GraphicOf<RazezAraruz::UI::Image>("FrameB", holder);
        entry->m_LastPlayedMark = Rect("LastPlayed", holder);
        entry->m_Flash = GraphicOf<RazezAraruz::UI::Image>("Flash", holder);
        return entry;
    }
    static EntryProbe* NewProbe()
    {
        // Made through its managed class, which the registration at the end of the file describes,
        // and not with new.
        return static_cast<EntryProbe*>(scripting::ObjectNew(EntryProbe::ManagedClass()));
    }
    // Reads the mark's own active flag, so the answer does not depend on whether a parent object
    // is active. The overload below does the same for marks held as graphics.
    static bool Shown(GameObject* mark) { return mark->get_activeSelf(); }
    static bool Shown(RazezAraruz::UI::Graphic* mark) { return mark->get_gameObject()->get_activeSelf(); }
    Game::WorldPalette* NewPalette(Color main)
    {
        auto* palette = RazezAraruz::ScriptableObject::CreateInstance<Game::WorldPalette>();
        Track(palette);
        // An entry's Setup paints both frames in this colour, so it has to be set before the entry
        // is given a level of the world.
        palette->m_BaseColor = main;
        return palette;
    }
};

// Goes through three states of an entry in one world: a locked level, a completed one that was
// played last, and a locked extra level. The save data is changed before each Setup that depends
// on it, because Setup is what reads it.
TEST_F(LevelEntryTest, ALockedEntryIsDarkenedAndShowsNoMarksAndAnUnlockedOneShowsItsMarks)
{
    ASSERT_NE(NewGameRoot(), nullptr);
    // World number 1 with three ordinary levels and one extra level after them, so indices 0 to 2
    // are ordinary and index 3 is the extra.
    LevelList* world = NewWorld(1, 3, 1);
    world->m_WorldPalette = NewPalette(Color{0.2f, 0.4f, 0.6f, 1.0f});
    LevelData* first = LevelAt(world, 0);
    LevelData* second = LevelAt(world, 2); // opened by the second level, which is not completed
    LevelData* extra = LevelAt(world, 3);
    LevelEntryButton* locked = NewEntry("Locked");
    LevelEntryButton* open = NewEntry("Open");
    LevelEntryButton* extraEntry = NewEntry("Extra");
    ASSERT_TRUE(locked != nullptr && open != nullptr && extraEntry != nullptr);
    // The frame runs before any Setup, so the hidden mark and the clear flash checked next are the
    // work of Start alone.
    RunFrame(uitests::kFrameStep); // Start hides the marks
    EXPECT_FALSE(Shown(open->m_CompletedMark));
    ExpectColor(open->m_Flash->get_color(), Color{1.0f, 0.3f, 0.3f, 0.0f}, "the flash starts clear");

    // Completing index 0 opens index 1 but not index 2, which waits for index 1. That is why the
    // locked case uses index 2.
    Complete(first);
    Save()->set_LastLevel(second->get_SaveId()); // the locked level as last played: still no mark
    locked->Setup(second);
    EXPECT_FALSE(locked->get_Unlocked());
    ExpectColor(locked->m_Preview->get_color(), LevelEntryButton::kLockedTint, "locked preview");
    EXPECT_FALSE(Shown(locked->m_CompletedMark));
    EXPECT_FALSE(Shown(locked->m_LastPlayedMark));
    EXPECT_FALSE(Shown(locked->m_ExtraMark));
    // The lock darkens the preview only; the frames keep the palette's colour on a locked entry
    // too.
    ExpectColor(locked->m_FrameA->get_color(), Color{0.2f, 0.4f, 0.6f, 1.0f}, "frame A in the main colour");
    ExpectColor(locked->m_FrameB->get_color(), Color{0.2f, 0.4f, 0.6f, 1.0f}, "frame B in the main colour");

    // Moved to the first level before Setup, since a change of the save does not reach an entry by
    // itself.
    Save()->set_LastLevel(first->get_SaveId());
    open->Setup(first);
    EXPECT_TRUE(open->get_Unlocked());
    ExpectColor(open->m_Preview->get_color(), LevelEntryButton::kUnlockedTint, "open preview");
    EXPECT_TRUE(Shown(open->m_CompletedMark));
    EXPECT_TRUE(Shown(open->m_LastPlayedMark));
    EXPECT_FALSE(Shown(open->m_ExtraMark));

    // The extra level (opened by the locked third level, so locked) shows its mark, faded.
    extraEntry->Setup(extra);
    EXPECT_FALSE(extraEntry->get_Unlocked());
    EXPECT_TRUE(Shown(extraEntry->m_ExtraMark));
    // Unlike the completed and last-played marks, this one is not hidden by the lock: it stays on
    // and its alpha drops to 0.5.
    ExpectColor(extraEntry->m_ExtraMark->get_color(), Color{1.0f, 1.0f, 1.0f, 0.5f}, "locked extra mark");

    // A dead level leaves the entry as it is.
    LevelEntryButton* none = NewEntry("None");
    none->Setup(nullptr);
    // With no level there is nothing to refresh from, and Refresh reports that by returning false.
    EXPECT_FALSE(none->Refresh());
}

// The entry's name text shows the level's display name: its own name when it has one, else its
// world's number and its place in the world, locked or not; it follows a later refresh, and an
// entry without a name text or without a level is left as it is.
TEST_F(LevelEntryTest, AnEntryNamesItsLevelByTheLevelsDisplayName)
{
    ASSERT_NE(NewGameRoot(), nullptr);
    // The world's number is 2 and a place counts from 1, so index 0 is named "2-1" and index 2
    // "2-3".
    LevelList* world = NewWorld(2, 3);
    LevelAt(world, 1)->m_DisplayName = scripting::StringNew("Heights");
    // This level is in no world, so there is no number or place to build a name from; it shows
    // "Loose" and counts as locked.
    LevelData* outside = NewLevel("Loose");
    struct Case
    {
        LevelData* level;
        bool unlocked;
        const char* name;
    };
    // No level is completed here, so the world's first level is the one open case. The other rows
    // show that a locked level is named in the same way.
    const Case cases[] = {
        {LevelAt(world, 0), true, "2-1"},
        {LevelAt(world, 1), false, "Heights"},
        {LevelAt(world, 2), false, "2-3"},
        {outside, false, "Loose"},
    };
    for (const Case& c : cases)
    {
        const std::string name = Game::Utf8Of(c.level->get_name());
        SCOPED_TRACE(name);
        LevelEntryButton* entry = NewEntry(name.c_str());
        ASSERT_NE(entry, nullptr);
        auto* text = GraphicOf<TextMesh::TMP_UIText>("Name", entry->get_gameObject());
        ASSERT_NE(text, nullptr);
        // A placeholder that matches no expected name, so a Setup that leaves the text alone fails
        // the check.
        text->set_text(scripting::StringNew("-"));
        // Has to be set before Setup, which writes the name into it.
        entry->m_NameText = text;
        entry->Setup(c.level);
        EXPECT_EQ(entry->get_Unlocked(), c.unlocked);
        EXPECT_EQ(Game::Utf8Of(text->get_text()), c.name);
    }

    // A refresh after the name changed shows the new one.
    LevelEntryButton* renamed = NewEntry("Renamed");
    auto* text = GraphicOf<TextMesh::TMP_UIText>("Name", renamed->get_gameObject());
    renamed->m_NameText = text;
    // The text reads "2-3" after this. The display name set next takes its place, but only once
    // Refresh is called, as changing the field tells the entry nothing.
    renamed->Setup(LevelAt(world, 2));
    LevelAt(world, 2)->m_DisplayName = scripting::StringNew("Last steps");
    renamed->Refresh();
    EXPECT_EQ(Game::Utf8Of(text->get_text()), "Last steps");

    // Without a name text the entry still refreshes; without a level the text stays.
    LevelEntryButton* nameless = NewEntry("Nameless");
    // NewEntry leaves m_NameText null, so this goes through Setup without a text to write to.
    nameless->Setup(LevelAt(world, 0));
    EXPECT_TRUE(nameless->get_Unlocked());
    LevelEntryButton* empty = NewEntry("Empty");
    auto* kept = GraphicOf<TextMesh::TMP_UIText>("Name", empty->get_gameObject());
    kept->set_text(scripting::StringNew("-"));
    empty->m_NameText = kept;
    empty->Setup(nullptr);
    EXPECT_EQ(Game::Utf8Of(kept->get_text()), "-");
}

TEST_F(LevelEntryTest, ClickingALockedEntryBuzzesAndFlashesAndASecondClickRestartsTheFlash)
{
    ASSERT_NE(NewGameRoot(), nullptr);
    LevelList* world = NewWorld(1, 2);
    LevelEntryButton* entry = NewEntry();
    ASSERT_NE(entry, nullptr);
    RunFrame(uitests::kFrameStep);
    // Index 1 is locked because index 0 has not been completed.
    entry->Setup(LevelAt(world, 1));
    // One probe can serve both events because they count in different fields: Clicked in m_Calls
    // and LevelPicked in m_Levels.
    EntryProbe* probe = NewProbe();
    entry->get_Clicked()->AddListener(Game::GameEvent::MakeListener<&EntryProbe::Count>(probe));
    entry->get_LevelPicked()->AddListener(Game::LevelEvent::MakeListener<&EntryProbe::OnLevel>(probe));
    // The counter is static and may already hold impacts from earlier tests, so the check below
    // compares with this value and not with zero.
    const std::int32_t impacts = Game::HapticFeedback::ImpactCount();

    entry->OnClick();
    EXPECT_EQ(LastSound(), 2);
    EXPECT_EQ(probe->m_Calls, 1) << "Clicked";
    EXPECT_EQ(probe->m_Levels, 0) << "a locked level is not picked";
    EXPECT_EQ(Game::HapticFeedback::ImpactCount(), impacts + 1);
    EXPECT_EQ(Game::HapticFeedback::LastImpactStyle(), 1);
    EXPECT_TRUE(entry->get_IsFlashing());
    // The flash lasts 0.3 s, or 18 frames of 1/60 s. Nine frames are half of it, where the alpha
    // has risen from 0 to its peak of 0.5.
    RunFrames(9, uitests::kFrameStep); // 0.15 s: the peak
    EXPECT_NEAR(entry->m_Flash->get_color().a, 0.5f, 0.01f);

    entry->OnClick(); // within 0.3 s: from alpha 0 again
    EXPECT_NEAR(entry->m_Flash->get_color().a, 0.0f, 1e-6f);
    EXPECT_TRUE(entry->get_IsFlashing());
    // A full flash is 18 frames, and the range allows for rounding and for the frame in which it
    // ends. Had the first flash simply run on, it would end after about 9 more frames and fail the
    // lower bound. If it never ended, FramesUntil would return -1 and fail there too.
    const int frames = FramesUntil([&] { return !entry->get_IsFlashing(); }, 60);
    EXPECT_GE(frames, 17);
    EXPECT_LE(frames, 20) << "0.3 s from the second click";
    ExpectColor(entry->m_Flash->get_color(), Color{1.0f, 0.3f, 0.3f, 0.0f}, "the flash ends clear");
}

TEST_F(LevelEntryTest, AnUnlockedClickPicksTheLevelAndEntriesRefreshOnUnlockAllAndOnLoad)
{
    Game::GameRoot* root = NewGameRoot();
    ASSERT_NE(root, nullptr);
    LevelList* world = NewWorld(1, 3);
    LevelEntryButton* first = NewEntry("First");
    LevelEntryButton* second = NewEntry("Second");
    LevelEntryButton* third = NewEntry("Third");
    ASSERT_TRUE(first != nullptr && second != nullptr && third != nullptr);
    RunFrame(uitests::kFrameStep);
    // With nothing completed, the first entry starts open and the other two locked.
    first->Setup(LevelAt(world, 0));
    second->Setup(LevelAt(world, 1));
    third->Setup(LevelAt(world, 2));
    EntryProbe* probe = NewProbe();
    first->get_LevelPicked()->AddListener(Game::LevelEvent::MakeListener<&EntryProbe::OnLevel>(probe));
    // Read before the click for the same reason as the impact count: the counter is shared by all
    // tests in the run.
    const std::int32_t selections = Game::HapticFeedback::SelectionCount();
    first->OnClick();
    EXPECT_EQ(probe->m_Level, LevelAt(world, 0));
    EXPECT_EQ(Game::HapticFeedback::SelectionCount(), selections + 1);
    EXPECT_FALSE(first->get_IsFlashing());

    // The save data changes and is loaded again: the second level opens.
    Complete(LevelAt(world, 0));
    // An entry keeps the lock state of its last refresh. Completing a level changes the save data,
    // but the entry looks at it again only when an event such as Loaded is raised.
    EXPECT_FALSE(second->get_Unlocked()) << "no refresh before the event";
    Save()->get_Loaded()->Raise();
    EXPECT_TRUE(second->get_Unlocked());
    // Stays locked, as its turn comes with the second level, which is still not completed.
    EXPECT_FALSE(third->get_Unlocked());

    // Unlocking every level refreshes the locked entries without a rebuild.
    root->UnlockAllLevels();
    // No level was completed for this, so the entry can only have opened through the unlock-all
    // event.
    EXPECT_TRUE(third->get_Unlocked());
    EXPECT_FALSE(Shown(third->m_CompletedMark)) << "open, not completed";

    // A destroyed entry leaves the events.
    const std::int32_t listeners = Save()->get_Loaded()->get_ListenerCount();
    // Destroyed at once and not at the end of the frame, because the listener count is read on the
    // next line. A count lower by exactly one shows that the entry had a single listener there and
    // took it off.
    RazezAraruz::Object::DestroyImmediate(third->get_gameObject());
    EXPECT_EQ(Save()->get_Loaded()->get_ListenerCount(), listeners - 1);
}

class WorldPageTest : public LevelEntryTest
{
protected:
    // A page "Page" with a grid and an entry template under it.
    WorldPage* NewPage()
    {
        auto* page = Panel<WorldPage>("Page");
        if (page == nullptr)
            return nullptr;
        // The grid and the template are siblings under the page. With the template outside the
        // grid, the grid's child count is the number of built entries.
        GameObject* grid = Rect("Grid", page->get_gameObject());
        page->m_Grid = grid->get_transform();
        page->m_EntryTemplate = NewEntry("Template", page->get_gameObject());
        return page;
    }
};

TEST_F(WorldPageTest, APageBuildsOneEntryPerLevelAndForwardsFocusAndPicks)
{
    ASSERT_NE(NewGameRoot(), nullptr);
    WorldPage* page = NewPage();
    ASSERT_NE(page, nullptr);
    RunFrame(uitests::kFrameStep);
    EXPECT_FALSE(page->m_EntryTemplate->get_gameObject()->get_activeSelf()) << "Start hides the template";

    // A null world is accepted and gives an empty page.
    page->Build(nullptr);
    EXPECT_EQ(page->get_EntryCount(), 0);

    LevelList* world = NewWorld(2, 4);
    world->m_Levels->Add(nullptr); // a null level is skipped
    // The null was added straight to the list, so what the world has cached from it must be
    // dropped before Build. The list then has five items, and four entries are expected.
    world->InvalidateCache();
    page->Build(world);
    ASSERT_EQ(page->get_EntryCount(), 4);
    EXPECT_EQ(page->m_Grid->get_childCount(), 4);
    LevelEntryButton* entry = page->GetEntry(LevelAt(world, 1));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->get_Level(), LevelAt(world, 1));
    // The template is inactive by now, so the page has to activate each copy itself.
    EXPECT_TRUE(entry->get_gameObject()->get_activeSelf());
    EXPECT_NE(entry->m_Flash, page->m_EntryTemplate->m_Flash) << "the copy's parts are its own";
    EXPECT_EQ(page->GetEntry(nullptr), nullptr);

    // One probe for each event, so a forward to the wrong event shows up in the wrong probe.
    EntryProbe* selected = NewProbe();
    EntryProbe* hovered = NewProbe();
    EntryProbe* picked = NewProbe();
    page->get_EntrySelected()->AddListener(Game::EntryEvent::MakeListener<&EntryProbe::OnEntry>(selected));
    page->get_EntryHovered()->AddListener(Game::EntryEvent::MakeListener<&EntryProbe::OnEntry>(hovered));
    page->get_LevelPicked()->AddListener(Game::LevelEvent::MakeListener<&EntryProbe::OnLevel>(picked));
    // The button events are raised directly, without a pointer or a selection system. The page is
    // expected to pass A on as EntrySelected, with sound 0, and C on as EntryHovered.
    entry->get_ButtonEventA()->Raise(entry);
    EXPECT_EQ(selected->m_Entry, entry);
    EXPECT_EQ(LastSound(), 0);
    entry->get_ButtonEventC()->Raise(entry);
    EXPECT_EQ(hovered->m_Entry, entry);
    LevelEntryButton* open = page->GetEntry(LevelAt(world, 0));
    // Runs the whole path of a pick: the click makes the entry raise LevelPicked, and the page
    // passes it on and plays sound 4. The first level is used because a locked one would not be
    // picked.
    open->OnClick();
    EXPECT_EQ(picked->m_Level, LevelAt(world, 0));
    EXPECT_EQ(LastSound(), 4);

    // Building again replaces the entries.
    page->Build(NewWorld(3, 2));
    EXPECT_EQ(page->get_EntryCount(), 2);
    // The entry count is right as soon as Build returns, but the old objects may stay under the
    // grid until the frame is over, so the children are counted after one.
    RunFrame(uitests::kFrameStep);
    EXPECT_EQ(page->m_Grid->get_childCount(), 2);
}

TEST_F(WorldPageTest, APageWithoutATemplateLogsOnceAndBuildsNothing)
{
    // Created before the page, so that it catches messages from the page's whole life.
    LogCapture log;
    auto* page = Panel<WorldPage>("Bare");
    ASSERT_NE(page, nullptr);
    RunFrame(uitests::kFrameStep);
    // The world has levels, so a count of zero comes from the missing template and not from an
    // empty world. Building twice shows that the message is not repeated.
    LevelList* world = NewWorld(1, 3);
    page->Build(world);
    page->Build(world);
    EXPECT_EQ(page->get_EntryCount(), 0);
    EXPECT_EQ(log.Count("'Bare' has no entry template"), 1u);
}

class WorldTabsTest : public LevelEntryTest
{
protected:
    // Makes a row, a button template with its own face and mark, and two arrows. The template sits
    // beside the row, not in it.
    WorldTabs* NewTabs()
    {
        auto* tabs = Panel<WorldTabs>("Tabs");
        if (tabs == nullptr)
            return nullptr;
        tabs->m_Row = Rect("Row", tabs->get_gameObject())->get_transform();
        auto* button = ButtonOf<WorldButton>("Template", tabs->get_gameObject());
        button->m_Face = GraphicOf<RazezAraruz::UI::Image>("Face", button->get_gameObject());
        button->m_CompletedMark = Rect("Done", button->get_gameObject());
        tabs->m_ButtonTemplate = button;
        tabs->m_PreviousArrow = ButtonOf<Game::MenuButton>("Previous", tabs->get_gameObject());
        tabs->m_NextArrow = ButtonOf<Game::MenuButton>("Next", tabs->get_gameObject());
        return tabs;
    }
};

TEST_F(WorldTabsTest, TabsShowOpenClosedAndCompletedWorldsAndRaiseOnceForANewSelection)
{
    Game::GameRoot* root = NewGameRoot();
    ASSERT_NE(root, nullptr);
    WorldTabs* tabs = NewTabs();
    ASSERT_NE(tabs, nullptr);
    RunFrame(uitests::kFrameStep);

    // Two ordinary levels and one extra, which is why the loop below completes three.
    LevelList* done = NewWorld(1, 2, 1);
    LevelList* lockedFirst = NewWorld(2, 2);
    // The flag that opens a world's first level is cleared here. The next line opens the second
    // level, to show that a tab goes by the world's first level and not by any open one.
    LevelAt(lockedFirst, 0)->m_AlwaysUnlocked = false; // no rule opens it
    LevelAt(lockedFirst, 1)->m_AlwaysUnlocked = true;  // a later level open by another rule
    LevelList* empty = NewWorld(3, 0);
    for (std::int32_t i = 0; i < 3; ++i)
        Complete(LevelAt(done, i));
    tabs->Build(NewData({done, lockedFirst, empty}));
    ASSERT_EQ(tabs->get_Buttons()->GetCount(), 3);
    WorldButton* first = tabs->get_Buttons()->GetItem(0);
    WorldButton* second = tabs->get_Buttons()->GetItem(1);
    WorldButton* third = tabs->get_Buttons()->GetItem(2);
    ExpectColor(first->m_Face->get_color(), WorldButton::kOpenColor, "completed world");
    EXPECT_TRUE(first->m_CompletedMark->get_activeSelf());
    ExpectColor(second->m_Face->get_color(), WorldButton::kClosedColor, "first level locked");
    EXPECT_FALSE(second->m_CompletedMark->get_activeSelf());
    ExpectColor(third->m_Face->get_color(), WorldButton::kClosedColor, "no levels");
    // An empty world has no level left to complete, yet it must not count as completed.
    EXPECT_FALSE(third->m_CompletedMark->get_activeSelf());

    EntryProbe* probe = NewProbe();
    tabs->get_WorldChosen()->AddListener(Game::WorldEvent::MakeListener<&EntryProbe::OnWorld>(probe));
    tabs->Select(lockedFirst, true);
    EXPECT_EQ(probe->m_Worlds, 1);
    EXPECT_TRUE(second->get_Selected());
    EXPECT_FALSE(first->get_Selected());
    tabs->Select(lockedFirst, true);
    EXPECT_EQ(probe->m_Worlds, 1) << "an already selected tab raises nothing";
    // With false the selection moves without raising WorldChosen, so the count stays at 1 while
    // the selected world changes.
    tabs->Select(done, false);
    EXPECT_EQ(probe->m_Worlds, 1);
    EXPECT_EQ(tabs->get_SelectedWorld(), done);

    // A click plays sound 1 and selects with raising.
    third->OnClick();
    EXPECT_EQ(LastSound(), 1);
    // The probe holds the world of the last raise, so this also shows that the click raised
    // WorldChosen again after the silent selection.
    EXPECT_EQ(probe->m_World, empty);
    EXPECT_TRUE(third->get_Selected());

    // The arrows; focus plays sound 0.
    EntryProbe* arrows = NewProbe();
    tabs->get_PreviousPressed()->AddListener(Game::GameEvent::MakeListener<&EntryProbe::Count>(arrows));
    tabs->get_NextPressed()->AddListener(Game::GameEvent::MakeListener<&EntryProbe::Count>(arrows));
    tabs->m_PreviousArrow->get_Clicked()->Raise();
    tabs->m_NextArrow->get_Clicked()->Raise();
    // Both arrows count on the same probe, so 2 means one raise for each press.
    EXPECT_EQ(arrows->m_Calls, 2);
    tabs->m_NextArrow->get_ButtonEventA()->Raise(tabs->m_NextArrow);
    EXPECT_EQ(LastSound(), 0);

    // Unlocking everything opens the second world's tab.
    root->UnlockAllLevels();
    // The tab built earlier changes colour without another Build, so it must follow the unlock-all
    // event itself.
    ExpectColor(second->m_Face->get_color(), WorldButton::kOpenColor, "after unlock-all");
}
} // namespace
} // namespace screentests

namespace screentests
{
namespace
{
// The second pass over the members list, in the same unnamed namespace as the struct, so the
// definitions belong to that EntryProbe.
#define SCRIPTING_MEMBERS_DEFINE EntryProbe
#include "Game/Screens/Tests/EntryProbe.members.inc"
} // namespace
} // namespace screentests

// The third pass registers the members with the scripting runtime. It stands outside the
// namespaces, so the class is named in full and the using line inside makes the unqualified names
// in the list resolve.
SCRIPTING_CLASS(screentests::EntryProbe, "ScreensFixture", "EntryProbe", enginetests::kExportTestAssembly)
{
    using namespace screentests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/Tests/EntryProbe.members.inc"
}
