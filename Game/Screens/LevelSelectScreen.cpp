// The level select screen and the progress counter (LevelSelectScreen.h).

#include "Game/Screens/LevelSelectScreen.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Game/Board/BoardHooks.h"
#include "Game/Screens/ScreenHooks.h"
#include "Game/Services/HapticFeedback.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventSystem.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
// A destroyed or missing level, or one without a live world list, yields null, which IndexOfWorld
// turns into -1, so callers need no check of their own.
LevelList* WorldOfLevel(LevelData* level)
{
    return Live(level) && Live(level->m_LevelList) ? level->m_LevelList : nullptr;
}

// Counts 0 for a null world, so a loop bounded by it, or a test against it, also guards the
// GetAllLevels dereference that follows.
std::int32_t LevelCount(LevelList* world)
{
    scripting::List<LevelData*>* levels = Live(world) ? world->GetAllLevels() : nullptr;
    return levels != nullptr ? levels->GetCount() : 0;
}
} // namespace

// The page table has to exist before Start: PageOf, AddWorldPage and EntryForLevel use it without
// a null check.
void LevelSelectScreen::Construct()
{
    MenuScreen::Construct();
    m_LevelChosen = LevelEvent::New();
    m_Pages = scripting::Dictionary<LevelList*, WorldPage*>::New();
}

// A positive count implies live data and a world list, which is why callers index
// m_Data->get_Worlds() directly once they have checked against it.
std::int32_t LevelSelectScreen::WorldCount()
{
    scripting::List<LevelList*>* worlds = Live(m_Data) ? m_Data->get_Worlds() : nullptr;
    return worlds != nullptr ? worlds->GetCount() : 0;
}

// The index doubles as the page's scroll position. -1 stands for a null or unlisted world and for
// missing data.
std::int32_t LevelSelectScreen::IndexOfWorld(LevelList* world)
{
    if (!Live(m_Data) || world == nullptr)
        return -1;
    scripting::List<LevelList*>* worlds = m_Data->get_Worlds();
    return worlds != nullptr ? worlds->IndexOf(world) : -1;
}

WorldPage* LevelSelectScreen::PageOf(LevelList* world)
{
    WorldPage* page = nullptr;
    if (world == nullptr || !m_Pages->TryGetValue(world, page))
        return nullptr;
    return page;
}

// The template only serves as the source for AddWorldPage, so its own object is switched off
// before any page is made.
void LevelSelectScreen::AwakeBody()
{
    MenuPanel::AwakeBody();
    if (Live(m_PageTemplate))
        m_PageTemplate->get_gameObject()->SetActive(false);
}

// The base start ends in the two-argument Hide, as ShowOnStart is false here. That call does not
// go through HideBody, so it drops no subscriptions.
void LevelSelectScreen::StartBody()
{
    MenuPanel::StartBody();
    if (Live(m_Companion))
        m_Companion->Start();
    SubscriptionSet* subscriptions = get_Subscriptions();
    if (Live(m_Tabs))
    {
        // The tab events are connected before the tabs start and build, so nothing they raise from
        // then on is missed.
        subscriptions->SubscribeMethod<&LevelSelectScreen::OnWorldChosen>(m_Tabs->get_WorldChosen(), this);
        subscriptions->SubscribeMethod<&LevelSelectScreen::OnPreviousWorld>(m_Tabs->get_PreviousPressed(),
                                                                            this);
        subscriptions->SubscribeMethod<&LevelSelectScreen::OnNextWorld>(m_Tabs->get_NextPressed(), this);
        m_Tabs->Start();
        m_Tabs->Build(m_Data);
    }
    const std::int32_t count = WorldCount();
    for (std::int32_t i = 0; i < count; ++i)
        AddWorldPage(m_Data->get_Worlds()->GetItem(i));
    // Runs after the page loop because OnWorldChosen looks up the world's first entry, which needs
    // the page to be in m_Pages.
    if (Live(m_Tabs) && count > 0)
        m_Tabs->Select(m_Data->get_Worlds()->GetItem(0), true);
    // Overrides the first world chosen just above; when the last level cannot be found, that
    // choice stays.
    RestoreLastLevel();
    if (Live(m_Scroller))
    {
        // The scroller is put on its target before its position event is connected, so this jump
        // does not come back through OnScrollPositionChanged.
        m_Scroller->SetPage(m_Scroller->get_Target());
        subscriptions->SubscribeMethod<&LevelSelectScreen::OnScrollPositionChanged>(
            m_Scroller->get_PositionChanged(), this);
        subscriptions->SubscribeMethod<&LevelSelectScreen::OnScrollDragEnded>(m_Scroller->get_DragEnded(),
                                                                              this);
    }
}

// Makes the page for one world and connects it; a world that already has a page is skipped. Pages
// enter the scroller in call order, and StartBody calls this in the order of the data's worlds,
// which is what lets a world index serve as a scroll target.
void LevelSelectScreen::AddWorldPage(LevelList* world)
{
    if (!Live(world) || !Live(m_PageTemplate) || m_Pages->ContainsKey(world))
        return;
    auto* page = RazezAraruz::Object::Instantiate<WorldPage>(m_PageTemplate);
    if (!Live(page))
        return;
    page->Start();
    page->Build(world);
    SubscriptionSet* subscriptions = get_Subscriptions();
    subscriptions->SubscribeMethod<&LevelSelectScreen::OnEntryHovered>(page->get_EntrySelected(), this);
    subscriptions->SubscribeMethod<&LevelSelectScreen::OnEntrySelected>(page->get_EntryHovered(), this);
    subscriptions->SubscribeMethod<&LevelSelectScreen::OnLevelPicked>(page->get_LevelPicked(), this);
    if (Live(m_Scroller))
        m_Scroller->AddItem(page);
    page->get_gameObject()->SetActive(true);
    // Recorded last: until here PageOf and EntryForLevel do not find the page.
    m_Pages->Set(world, page);
}

void LevelSelectScreen::RestoreLastLevel()
{
    if (!Live(m_Data))
        return;
    LevelData* level = m_Data->FindLevel(LastLevelPlayed());
    LevelList* world = WorldOfLevel(level);
    if (level == nullptr || !Live(m_Tabs) || world == nullptr || IndexOfWorld(world) < 0)
        return;
    m_Tabs->Select(world, true);
    // Must follow the tab selection: choosing a world selects its first level, and this replaces
    // that with the level last played.
    SelectEntry(EntryForLevel(level));
}

// Hides the parts first, then lets the base drop the subscriptions and fade the screen itself. The
// subscriptions are recorded in StartBody and AddWorldPage, so a later Show alone does not bring
// them back.
void LevelSelectScreen::HideBody()
{
    if (Live(m_Scroller))
        m_Scroller->Hide();
    if (Live(m_Tabs))
        m_Tabs->Hide();
    if (Live(m_Companion))
        m_Companion->Hide();
    MenuScreen::HideBody();
}

// Hands the event system's focus to the selected entry, for keyboard and controller navigation.
// Without a live entry the present focus is left alone.
void LevelSelectScreen::FocusSelectedEntry()
{
    if (!Live(m_Selected))
        return;
    if (auto* system = RazezAraruz::EventSystems::EventSystem::get_current(); Live(system))
        system->SetSelectedGameObject(m_Selected->get_gameObject());
}

void LevelSelectScreen::ClearFocus()
{
    if (auto* system = RazezAraruz::EventSystems::EventSystem::get_current(); Live(system))
        system->SetSelectedGameObject(nullptr);
}

// Searches the built pages rather than the data, so a level whose world has no live page gives
// null. SelectEntry accepts that null and reports it.
LevelEntryButton* LevelSelectScreen::EntryForLevel(LevelData* level)
{
    if (level == nullptr)
        return nullptr;
    for (auto it = m_Pages->GetEnumerator(); it.MoveNext();)
    {
        LevelList* world = it.Key();
        scripting::List<LevelData*>* levels = Live(world) ? world->GetAllLevels() : nullptr;
        if (levels != nullptr && levels->Contains(level) && Live(it.Value()))
            return it.Value()->GetEntry(level);
    }
    return nullptr;
}

// Stores the entry, then brings tab and scroller to its world. An entry whose level belongs to no
// listed world is still selected, but nothing scrolls.
void LevelSelectScreen::SelectEntry(LevelEntryButton* entry)
{
    if (entry == nullptr)
    {
        ++m_IgnoredNullEntries;
        RazezAraruz::Debug::LogWarning(
            scripting::StringNew("LevelSelectScreen: no level entry to select (its page is gone); ignored."));
        return;
    }
    m_Selected = entry;
    const std::int32_t index = IndexOfWorld(WorldOfLevel(entry->get_Level()));
    // Whole positions are exact in a float, so equality means the scroller already rests on this
    // world. At 1.3 on the way to world 1 the target is set again.
    if (index < 0 || !Live(m_Scroller) || static_cast<float>(index) == m_Scroller->get_Position())
        return;
    // Selects the tab without raising: a raised choice would run OnWorldChosen, which would
    // replace this entry with the world's first level.
    SelectWorldAt(static_cast<float>(index), false);
    m_Scroller->SetTarget(static_cast<float>(index));
}

// Maps a scroll position to the nearest world and selects its tab, returning the index or -1 when
// there is none. With 3 worlds, 1.4 gives 1, 2.5 gives 2, and 2.6 rounds to 3 and is refused.
std::int32_t LevelSelectScreen::SelectWorldAt(float position, bool raise)
{
    const float rounded = std::nearbyint(position); // halves to the even neighbour
    // Written as a negated comparison so that NaN is refused too, before the cast to an integer.
    if (!(rounded >= 0.0f) || rounded >= static_cast<float>(WorldCount()))
        return -1;
    const auto index = static_cast<std::int32_t>(rounded);
    LevelList* world = m_Data->get_Worlds()->GetItem(index);
    if (!Live(world))
        return -1;
    if (Live(m_Tabs))
        m_Tabs->Select(world, raise);
    return index;
}

void LevelSelectScreen::MoveWorld(std::int32_t step, std::int32_t rowEntry, bool focus)
{
    // Read before the tab changes, because the raised choice below can replace m_Selected with the
    // new world's first level.
    const std::int32_t column = SelectedColumnIndex();
    const float from = Live(m_Scroller) ? m_Scroller->get_Position() : 0.0f;
    // Steps from the scroll position, not from the selected tab. A second press while the list is
    // at 0.6 on its way to world 1 aims at 1.6 and reaches world 2; at 0.4 it aims at 1.4 and
    // stays with world 1.
    const std::int32_t index = SelectWorldAt(from + static_cast<float>(step), true);
    if (index < 0)
    {
        PlayBoardSound(2);
        return;
    }
    LevelList* world = m_Data->get_Worlds()->GetItem(index);
    if (!Live(world))
    {
        PlayBoardSound(1);
        return;
    }
    // Without a selected entry the tab's own choice (the world's first level) stands.
    if (column >= 0)
    {
        // Integer division finds the start of the row. From entry 7, 7 / 3 * 3 is 6, so moving
        // right lands on 6 and moving left on 6 + 2 = 8. If the new world has no such entry, its
        // first level stays selected.
        const std::int32_t number = column / kColumns * kColumns + rowEntry;
        if (number < LevelCount(world))
            SelectEntry(EntryForLevel(world->GetAllLevels()->GetItem(number)));
    }
    if (focus)
        FocusSelectedEntry();
    PlayBoardSound(1);
}

// Enters the next world at the left end of the row, the side nearest the world being left.
void LevelSelectScreen::NextWorld(bool focus)
{
    MoveWorld(1, 0, focus);
}

// Enters the previous world at the right end of the row, the mirror of NextWorld.
void LevelSelectScreen::PreviousWorld(bool focus)
{
    MoveWorld(-1, kColumns - 1, focus);
}

// The result is the entry's index in the whole world, not 0 to 2; MoveWorld derives the row from
// it. -1 means no live selection or no world.
std::int32_t LevelSelectScreen::SelectedColumnIndex()
{
    if (!Live(m_Selected))
        return -1;
    LevelData* level = m_Selected->get_Level();
    LevelList* world = WorldOfLevel(level);
    return world != nullptr ? world->IndexOf(level) : -1;
}

// Gives the index of the world delta steps from the selected tab, held within the list. With 4
// worlds, 2 plus 5 gives 3. No selected world counts as -1, so a step of 1 gives 0. The inner max
// keeps the clamp range valid without worlds, where the result is 0.
std::int32_t LevelSelectScreen::WorldIndexOffset(std::int32_t delta)
{
    const std::int32_t count = WorldCount();
    const std::int32_t index = Live(m_Tabs) ? IndexOfWorld(m_Tabs->get_SelectedWorld()) : -1;
    return std::clamp(SaturatingAdd(index, delta), 0, std::max(count - 1, 0));
}

void LevelSelectScreen::SelectLevel(LevelData* level)
{
    SelectEntry(EntryForLevel(level));
}

// Scrolls to the world and selects its first level. The loop back ends here: SelectEntry sets the
// tab again without raising.
void LevelSelectScreen::OnWorldChosen(LevelList* world)
{
    const std::int32_t index = IndexOfWorld(world);
    if (Live(m_Scroller) && index >= 0)
        m_Scroller->SetTarget(static_cast<float>(index));
    // A world without levels selects nothing: the selected entry stays.
    if (LevelCount(world) == 0)
        return;
    SelectEntry(EntryForLevel(world->GetAllLevels()->GetItem(0)));
}

void LevelSelectScreen::OnScrollDragEnded()
{
    HapticFeedback::Selection();
}

void LevelSelectScreen::OnLevelPicked(LevelData* level)
{
    m_LevelChosen->Raise(level);
}

// ---- ProgressCounter ----

void ProgressCounter::StartBody()
{
    MenuPanel::StartBody();
    Refresh();
}

// Recounts everything from the save on each call. Without a save system or data the previous
// numbers and texts stay.
void ProgressCounter::Refresh()
{
    if (!HasSaveSystem() || !Live(m_Data))
        return;
    std::int32_t completed = 0;
    std::int32_t total = 0;
    scripting::List<LevelList*>* worlds = m_Data->get_Worlds();
    for (std::int32_t w = 0; worlds != nullptr && w < worlds->GetCount(); ++w)
    {
        const std::int32_t count = LevelCount(worlds->GetItem(w));
        for (std::int32_t i = 0; i < count; ++i)
        {
            LevelData* level = worlds->GetItem(w)->GetAllLevels()->GetItem(i);
            // A destroyed level counts in neither number, so it cannot hold the total out of
            // reach.
            if (!Live(level))
                continue;
            ++total;
            if (IsLevelCompletedInSave(level))
                ++completed;
        }
    }
    // The final level is counted on top of the worlds' levels, so it must not also be in a world's
    // list. With 3 of 10 done the panel shows 3 / 10; with all ten done it shows 10 / 11, and 11 /
    // 11 after the final one. If only the final one is added to the 3, it shows 4 / 11.
    if (Live(m_FinalLevel))
    {
        if (IsLevelCompletedInSave(m_FinalLevel))
        {
            ++completed;
            ++total;
        }
        else if (completed == total)
            ++total;
    }
    m_Completed = completed;
    m_Total = total;
    if (Live(m_CompletedText))
        m_CompletedText->set_text(scripting::StringNew(std::to_string(completed).c_str()));
    if (Live(m_TotalText))
        m_TotalText->set_text(scripting::StringNew(std::to_string(total).c_str()));
}
} // namespace Game

using Game::LevelSelectScreen;
using Game::ProgressCounter;

namespace Game
{
// The same member list is included in three modes: declared in the header, defined here,
// registered in the class block below. A change to the list reaches all three.
#define SCRIPTING_MEMBERS_DEFINE LevelSelectScreen
#include "Game/Screens/LevelSelectScreen.members.inc"
} // namespace Game

SCRIPTING_CLASS(LevelSelectScreen, Game::kGameNamespace, "LevelSelectScreen", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/LevelSelectScreen.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE ProgressCounter
#include "Game/Screens/ProgressCounter.members.inc"
} // namespace Game

SCRIPTING_CLASS(ProgressCounter, Game::kGameNamespace, "ProgressCounter", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/ProgressCounter.members.inc"
}
