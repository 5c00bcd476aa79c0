#pragma once
// The level select screen: one world page per world side by side in a horizontal scrolling list
// (its position is a world index), the world tabs above them, and one selected level entry. The
// screen keeps the scroll position, the selected tab and the selected entry in step, opens on the
// last level played (the first level of the first world when that is not found) and raises
// LevelChosen with the level the player picks. The menu states drive keyboard and controller
// navigation through NextWorld and PreviousWorld (to the same row of the next world's grid, three
// entries wide; sound 2 past either end).
//
// Pages and tabs are built once in Start. Cases the layout leaves open, settled here: with no entry
// selected, moving to another world selects that world's first level; a world without levels
// selects nothing and keeps the selected entry; SelectEntry ignores a null entry with one warning
// (a world whose page is gone reaches it so). Missing tabs, scroller, template or data are skipped.
//
// ProgressCounter: a panel showing how many levels are completed out of how many, counting a final
// level apart (it only adds to the total once every other level is completed).
//
// Threads: main thread only.

#include "Game/Board/LevelSelectData.h"
#include "Game/Screens/ScrollList.h"
#include "Game/Screens/WorldPage.h"
#include "Game/Screens/WorldTabs.h"
#include "ScriptingRuntime/MemberTable.h"

namespace TextMesh
{
struct TMP_TextBase;
}

namespace Game
{
struct LevelSelectScreen : MenuScreen
{
    SCRIPTING_OBJECT(LevelSelectScreen, MenuScreen)

    LevelEvent* m_LevelChosen;
    LevelSelectData* m_Data;
    MenuPanel* m_Companion;
    WorldTabs* m_Tabs;
    ScrollList* m_Scroller;
    WorldPage* m_PageTemplate;
    LevelEntryButton* m_Selected;
    scripting::Dictionary<LevelList*, WorldPage*>* m_Pages;
    std::int32_t m_IgnoredNullEntries; // SelectEntry calls with no entry (each warned)

    static constexpr std::int32_t kColumns = 3;

    void Construct();
    LevelEvent* get_LevelChosen() { return m_LevelChosen; }
    LevelEntryButton* get_Selected() { return m_Selected; }
    WorldPage* PageOf(LevelList* world);

    bool ShowOnStartBody() { return false; }
    void AwakeBody();
    void StartBody();
    void HideBody();
    void OnShowBody() { FocusSelectedEntry(); }

    void FocusSelectedEntry();
    void ClearFocus();
    LevelEntryButton* EntryForLevel(LevelData* level);
    void SelectEntry(LevelEntryButton* entry);
    std::int32_t SelectWorldAt(float position, bool raise);
    void NextWorld(bool focus);
    void PreviousWorld(bool focus);
    std::int32_t SelectedColumnIndex();
    std::int32_t WorldIndexOffset(std::int32_t delta);
    void SelectLevel(LevelData* level);

    // Handlers.
    void OnWorldChosen(LevelList* world);
    void OnPreviousWorld() { PreviousWorld(false); }
    void OnNextWorld() { NextWorld(false); }
    void OnScrollPositionChanged(float position) { SelectWorldAt(position, false); }
    void OnScrollDragEnded();
    void OnEntrySelected(LevelEntryButton* entry) { SelectEntry(entry); }
    void OnEntryHovered(LevelEntryButton* entry) { m_Selected = entry; }
    void OnLevelPicked(LevelData* level);

private:
    std::int32_t WorldCount();
    std::int32_t IndexOfWorld(LevelList* world);
    void AddWorldPage(LevelList* world);
    void RestoreLastLevel();
    // Moves one world left or right (step -1 or 1), landing on the entry `rowEntry` of the row.
    void MoveWorld(std::int32_t step, std::int32_t rowEntry, bool focus);
};

struct ProgressCounter : MenuPanel
{
    SCRIPTING_OBJECT(ProgressCounter, MenuPanel)

    LevelSelectData* m_Data;
    LevelData* m_FinalLevel;
    TextMesh::TMP_TextBase* m_CompletedText;
    TextMesh::TMP_TextBase* m_TotalText;
    std::int32_t m_Completed;
    std::int32_t m_Total;

    void StartBody();
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/ProgressCounter.members.inc"
    std::int32_t get_Completed()
    {
        return m_Completed;
    }
    std::int32_t get_Total()
    {
        return m_Total;
    }
};
} // namespace Game
