// The level select screen built in code over worlds of level data and the game root's save system:
// opening on the last level played (and on the first level when it is not found), world navigation
// by rows with its sounds and ends, no selected entry, a world without levels, a null entry ignored
// with a warning, a submitted entry raising LevelChosen (and a submit with nothing selected doing
// nothing), the scroller, tabs and entry kept in step, and the progress counter.

#include <gtest/gtest.h>

#include <cmath>

#include "Game/Screens/LevelSelectScreen.h"
#include "Game/Screens/Tests/ScreenTestSupport.h"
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
using Game::LevelSelectScreen;

// Listener for LevelChosen that keeps the level it was given and how often it was called, so a
// test can tell "raised once with this level" from "not raised at all".
struct ChosenProbe : scripting::Object
{
    // The members live in the .inc file, which is included three times here: to declare them in
    // the struct, to define them and to register them at the end of the file. A new field or
    // method belongs in that list, not in this body.
    SCRIPTING_OBJECT(ChosenProbe, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/Tests/ChosenProbe.members.inc"
};

// Only the latest level is kept; the count is what would reveal a second call with the same level.
inline void ChosenProbe::OnLevel(LevelData* level)
{
    m_Level = level;
    ++m_Calls;
}

// Builds the whole screen by hand for each test. Worlds and levels are addressed by zero-based
// index here, while NewWorld is given numbers from 1.
class LevelSelectTest : public ScreenTest
{
protected:
    // The screen "Select" under "Canvas": tabs with a button template and arrows, a scroller with
    // its content, a page template with a grid and an entry template; woken once every part is set.
    LevelSelectScreen* NewScreen(Game::LevelSelectData* data)
    {
        GameObject* canvas = Rect("Canvas");
        GameObject* holder = Rect("Select", canvas, {300.0f, 400.0f});
        // Inactive until the last field is set. If it were active, the script added below could
        // wake while m_Data, m_Tabs, m_Scroller and m_PageTemplate are still null.
        holder->SetActive(false);
        AddGroupTo(holder);
        auto* screen = AddScriptTo<LevelSelectScreen>(holder);
        if (screen == nullptr)
            return nullptr;
        screen->m_Data = data;

        auto* tabs = Panel<Game::WorldTabs>("Tabs", holder);
        tabs->m_Row = Rect("Row", tabs->get_gameObject())->get_transform();
        auto* tab = ButtonOf<Game::WorldButton>("Tab", tabs->get_gameObject());
        tab->m_Face = GraphicOf<RazezAraruz::UI::Image>("Face", tab->get_gameObject());
        tabs->m_ButtonTemplate = tab;
        screen->m_Tabs = tabs;

        auto* scroller = Panel<Game::ScrollList>("Scroller", holder, {300.0f, 300.0f});
        scroller->set_Content(Rect("Content", scroller->get_gameObject(), {300.0f, 300.0f})->get_transform());
        screen->m_Scroller = scroller;

        auto* page = Panel<Game::WorldPage>("Page", holder, {0.0f, 0.0f}, true);
        page->m_Grid = Rect("Grid", page->get_gameObject())->get_transform();
        auto* entry = ButtonOf<LevelEntryButton>("Entry", page->get_gameObject());
        entry->m_Flash = GraphicOf<RazezAraruz::UI::Image>("Flash", entry->get_gameObject());
        page->m_EntryTemplate = entry;
        screen->m_PageTemplate = page;

        holder->SetActive(true);
        // One frame is enough for the tests to read the restored selection as soon as this
        // returns.
        RunFrame(uitests::kFrameStep); // Start: pages, tabs, the restored level
        return screen;
    }
    // `worlds` worlds of `levels` levels each, every level open.
    Game::LevelSelectData* OpenWorlds(std::int32_t worlds, std::int32_t levels)
    {
        std::vector<LevelList*> list;
        for (std::int32_t w = 0; w < worlds; ++w)
        {
            // OpenWorlds(3, 4) gives worlds numbered 1 to 3, found at indices 0 to 2, with levels
            // 0 to 3 in each. Opening every level keeps the tests independent of saved progress.
            list.push_back(NewWorld(w + 1, levels));
            for (std::int32_t i = 0; i < levels; ++i)
                LevelAt(list.back(), i)->m_AlwaysUnlocked = true;
        }
        return NewData(list);
    }
    static LevelList* World(LevelSelectScreen* screen, std::int32_t index)
    {
        return screen->m_Data->get_Worlds()->GetItem(index);
    }
    // Null when no entry is selected, so tests can compare levels without checking the entry
    // first.
    static LevelData* Selected(LevelSelectScreen* screen)
    {
        LevelEntryButton* entry = screen->get_Selected();
        return entry != nullptr ? entry->get_Level() : nullptr;
    }
    // Frames until the scroller has settled on its target.
    void Settle(LevelSelectScreen* screen)
    {
        Game::ScrollList* scroller = screen->m_Scroller;
        // Waits for nearness rather than equality, for at most 200 frames. The scroller may stop
        // up to 1e-4 short, so SetPage is then given the target itself and the next move starts
        // from a whole page.
        FramesUntil([&] { return std::fabs(scroller->get_Position() - scroller->get_Target()) < 1e-4f; },
                    200);
        scroller->SetPage(scroller->get_Target());
    }
};

TEST_F(LevelSelectTest, TheScreenOpensOnTheLastLevelPlayedWithTabAndScrollerInStep)
{
    ASSERT_NE(NewGameRoot(), nullptr);
    Game::LevelSelectData* data = OpenWorlds(3, 4);
    // The third level of the second world: neither index is 0, so a screen that fell back to the
    // first level would fail the checks below.
    LevelData* last = LevelAt(data->get_Worlds()->GetItem(1), 2);
    // Saved before NewScreen, because the level is restored in the frame that NewScreen runs.
    Save()->set_LastLevel(last->get_SaveId());
    LevelSelectScreen* screen = NewScreen(data);
    ASSERT_NE(screen, nullptr);

    EXPECT_FALSE(screen->get_IsVisible()) << "hidden at start";
    EXPECT_EQ(screen->m_Pages->GetCount(), 3);
    EXPECT_EQ(screen->m_Scroller->get_Count(), 3);
    EXPECT_EQ(screen->m_Tabs->get_Buttons()->GetCount(), 3);
    EXPECT_FALSE(screen->m_PageTemplate->get_gameObject()->get_activeSelf());
    EXPECT_EQ(Selected(screen), last);
    EXPECT_EQ(screen->m_Tabs->get_SelectedWorld(), World(screen, 1));
    // Only one frame has run, so a scroll animated from page 0 would still be short of 1.
    EXPECT_EQ(screen->m_Scroller->get_Position(), 1.0f) << "no animation on opening";
    // Rows hold three entries, so level 2 is in column 2. The steps 1 and 5 both give 2, the
    // places back to the first column; -4 gives 0, as the entry is already in the last column.
    EXPECT_EQ(screen->SelectedColumnIndex(), 2);
    EXPECT_EQ(screen->WorldIndexOffset(1), 2);
    EXPECT_EQ(screen->WorldIndexOffset(5), 2);
    EXPECT_EQ(screen->WorldIndexOffset(-4), 0);
    EXPECT_EQ(screen->EntryForLevel(last), screen->get_Selected());
    // A level that belongs to none of the worlds has no entry, and the lookup answers null.
    EXPECT_EQ(screen->EntryForLevel(NewLevel("elsewhere")), nullptr);
}

TEST_F(LevelSelectTest, AnUnknownLastLevelSelectsTheFirstLevelOfTheFirstWorld)
{
    ASSERT_NE(NewGameRoot(), nullptr);
    Save()->set_LastLevel(scripting::StringNew("no-such-level"));
    LevelSelectScreen* screen = NewScreen(OpenWorlds(2, 3));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(Selected(screen), LevelAt(World(screen, 0), 0));
    EXPECT_EQ(screen->m_Scroller->get_Position(), 0.0f);
    EXPECT_EQ(screen->m_Tabs->get_SelectedWorld(), World(screen, 0));
}

TEST_F(LevelSelectTest, MovingBetweenWorldsKeepsTheRowAndStopsAtTheEnds)
{
    ASSERT_NE(NewGameRoot(), nullptr);
    // With three entries to a row, the first two worlds have rows 0 and 1, and the third has only
    // a partial row 0. Both the "same row" and the "no such row" case come from these counts.
    std::vector<LevelList*> worlds = {NewWorld(1, 6), NewWorld(2, 6), NewWorld(3, 2)};
    for (LevelList* world : worlds)
        for (std::int32_t i = 0; i < world->GetAllLevels()->GetCount(); ++i)
            LevelAt(world, i)->m_AlwaysUnlocked = true;
    LevelSelectScreen* screen = NewScreen(NewData(worlds));
    ASSERT_NE(screen, nullptr);

    screen->SelectLevel(LevelAt(worlds[0], 4)); // row 1, middle
    screen->NextWorld(false);
    // Level 4 is row 1, column 1. Going forward enters row 1 at its first column, 1 * 3 + 0 = 3;
    // going back, below, enters it at its last, 1 * 3 + 2 = 5.
    EXPECT_EQ(Selected(screen), LevelAt(worlds[1], 3)) << "the first entry of the same row";
    EXPECT_EQ(LastSound(), 1);
    EXPECT_EQ(screen->m_Tabs->get_SelectedWorld(), worlds[1]);
    // The target is checked, not the position, since the scroller is still on its way until
    // Settle.
    EXPECT_EQ(screen->m_Scroller->get_Target(), 1.0f);
    Settle(screen);

    screen->PreviousWorld(false);
    EXPECT_EQ(Selected(screen), LevelAt(worlds[0], 5)) << "the third entry of the same row";
    Settle(screen);

    // Past the first world: sound 2 and nothing changes.
    const std::int32_t sounds = Sounds();
    // The count is compared as well as the last sound, which shows that the refused move plays
    // exactly one.
    screen->PreviousWorld(true);
    EXPECT_EQ(LastSound(), 2);
    EXPECT_EQ(Sounds(), sounds + 1);
    EXPECT_EQ(Selected(screen), LevelAt(worlds[0], 5));

    // Into a world without that row: its first level, which the tab chose, stays selected.
    screen->SelectLevel(LevelAt(worlds[1], 5));
    Settle(screen);
    screen->NextWorld(false);
    // Row 1 would begin at index 3, but this world has only indices 0 and 1.
    EXPECT_EQ(Selected(screen), LevelAt(worlds[2], 0));
    Settle(screen);
    screen->NextWorld(false);
    EXPECT_EQ(LastSound(), 2) << "past the last world";
    EXPECT_EQ(Selected(screen), LevelAt(worlds[2], 0));

    // With no selected entry the next world's first level is selected (no level -3 asked for).
    screen->m_Selected = nullptr;
    // The third world is still the current one, so the step back leads to the second. Without an
    // entry there is no row to keep, hence index 0.
    screen->PreviousWorld(false);
    EXPECT_EQ(Selected(screen), LevelAt(worlds[1], 0));
}

TEST_F(LevelSelectTest, AWorldWithoutLevelsSelectsNothingAndANullEntryIsIgnoredWithAWarning)
{
    ASSERT_NE(NewGameRoot(), nullptr);
    LevelList* first = NewWorld(1, 3);
    LevelList* empty = NewWorld(2, 0);
    // Index 0 has levels, index 1 has none and index 2 is null; the rounding checks at the end
    // rely on this order.
    LevelSelectScreen* screen = NewScreen(NewData({first, empty, nullptr}));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->m_Pages->GetCount(), 2) << "no page for a null world";
    LevelEntryButton* before = screen->get_Selected();
    ASSERT_NE(before, nullptr);

    // The page moves to the empty world while the selected entry still belongs to the first one,
    // so tab and entry differ on purpose here.
    screen->m_Tabs->Select(empty, true);
    EXPECT_EQ(screen->get_Selected(), before) << "the entry is kept";
    EXPECT_EQ(screen->m_Scroller->get_Target(), 1.0f);
    Settle(screen);
    screen->NextWorld(false);
    EXPECT_EQ(LastSound(), 2) << "the null world counts as past the end";

    LogCapture log;
    screen->SelectEntry(nullptr);
    EXPECT_EQ(screen->get_Selected(), before);
    EXPECT_EQ(log.Count("no level entry to select"), 1u);
    // -0.6 rounds to -1, before the first world.
    EXPECT_EQ(screen->SelectWorldAt(-0.6f, false), -1);
    EXPECT_EQ(screen->SelectWorldAt(1.5f, false), -1) << "1.5 rounds to 2, the null world";
    // Rounding halves away from zero would give 1, the empty world, instead of 0.
    EXPECT_EQ(screen->SelectWorldAt(0.5f, false), 0) << "halves to even";
}

TEST_F(LevelSelectTest, ASubmittedEntryRaisesLevelChosenAndASubmitWithNothingSelectedDoesNothing)
{
    ASSERT_NE(NewGameRoot(), nullptr);
    RazezAraruz::EventSystems::EventSystem* system = NewEventSystem();
    LevelSelectScreen* screen = NewScreen(OpenWorlds(2, 3));
    ASSERT_TRUE(screen != nullptr && system != nullptr);
    ChosenProbe* probe = static_cast<ChosenProbe*>(scripting::ObjectNew(ChosenProbe::ManagedClass()));
    screen->get_LevelChosen()->AddListener(Game::LevelEvent::MakeListener<&ChosenProbe::OnLevel>(probe));

    // Has to come before the input: Confirm goes to the focused object, and the screen focuses its
    // entry when shown.
    screen->Show(true, true); // OnShow focuses the selected entry
    EXPECT_EQ(system->get_currentSelectedGameObject(), screen->get_Selected()->get_gameObject());
    InputFrame(false, 0.0f, 0.0f, {"Confirm"});
    EXPECT_EQ(probe->m_Calls, 1);
    EXPECT_EQ(probe->m_Level, LevelAt(World(screen, 0), 0));
    EXPECT_EQ(LastSound(), 4);

    screen->ClearFocus();
    // A frame with Confirm released, so that the next one is a new press. Otherwise a button still
    // held down could explain why nothing is raised.
    InputFrame(false, 0.0f, 0.0f);
    InputFrame(false, 0.0f, 0.0f, {"Confirm"});
    EXPECT_EQ(probe->m_Calls, 1);

    // Hide drops the screen's handlers: the tabs no longer steer it.
    screen->Hide();
    LevelEntryButton* kept = screen->get_Selected();
    // The second world has levels, so a handler still attached would have changed the selected
    // entry.
    screen->m_Tabs->Select(World(screen, 1), true);
    EXPECT_EQ(screen->get_Selected(), kept);
}

TEST_F(LevelSelectTest, TheProgressCounterCountsTheFinalLevelApart)
{
    ASSERT_NE(NewGameRoot(), nullptr);
    LevelList* world = NewWorld(1, 3);
    LevelData* final = NewLevel("final");
    auto* counter = Panel<Game::ProgressCounter>("Progress");
    ASSERT_NE(counter, nullptr);
    // The null world must add nothing to either number, and the final level is in no world: it is
    // known to the counter only through m_FinalLevel.
    counter->m_Data = NewData({world, nullptr});
    counter->m_FinalLevel = final;
    counter->m_CompletedText = GraphicOf<TextMesh::TMP_UIText>("Completed", counter->get_gameObject());
    counter->m_TotalText = GraphicOf<TextMesh::TMP_UIText>("Total", counter->get_gameObject());
    struct Case
    {
        std::int32_t completedLevels;
        bool finalCompleted;
        const char* completed;
        const char* total;
    };
    // The rows build on each other, since completed levels stay completed, so their order matters.
    // The final level joins the total only once all three others are done: 2 of 3, then 3 of 4,
    // then 4 of 4.
    const Case cases[] = {
        {2, false, "2", "3"},
        {3, false, "3", "4"},
        {3, true, "4", "4"},
    };
    for (const Case& c : cases)
    {
        // Later rows complete the same levels again, which must not raise the count: the third row
        // still has 3 from the world, plus 1 for the final level.
        for (std::int32_t i = 0; i < c.completedLevels; ++i)
            Complete(LevelAt(world, i));
        if (c.finalCompleted)
            Complete(final);
        counter->Refresh();
        EXPECT_EQ(Game::Utf8Of(counter->m_CompletedText->get_text()), c.completed);
        EXPECT_EQ(Game::Utf8Of(counter->m_TotalText->get_text()), c.total);
    }
}
} // namespace
} // namespace screentests

namespace screentests
{
namespace
{
// Second use of the member list, in the reopened namespace that holds ChosenProbe.
#define SCRIPTING_MEMBERS_DEFINE ChosenProbe
#include "Game/Screens/Tests/ChosenProbe.members.inc"
} // namespace
} // namespace screentests

// Third use of the list. It stands outside the namespaces, hence the qualified name and the using
// directive in the body.
SCRIPTING_CLASS(screentests::ChosenProbe, "ScreensFixture", "ChosenProbe", enginetests::kExportTestAssembly)
{
    using namespace screentests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/Tests/ChosenProbe.members.inc"
}
