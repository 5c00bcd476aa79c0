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

    using PageTable = scripting::Dictionary<LevelList*, WorldPage*>;

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/LevelSelectScreen.members.inc"

    static constexpr std::int32_t kColumns = 3;

    LevelEntryButton* get_Selected()
    {
        return m_Selected;
    }
    WorldPage* PageOf(LevelList* world);

private:
    std::int32_t WorldCount();
    std::int32_t IndexOfWorld(LevelList* world);
    void AddWorldPage(LevelList* world);
    void RestoreLastLevel();
    // Moves one world left or right (step -1 or 1), landing on the entry `rowEntry` of the row.
    void MoveWorld(std::int32_t step, std::int32_t rowEntry, bool focus);
};

inline LevelEvent* LevelSelectScreen::get_LevelChosen()
{
    return m_LevelChosen;
}
inline bool LevelSelectScreen::ShowOnStartBody()
{
    return false;
}
inline void LevelSelectScreen::OnShowBody()
{
    FocusSelectedEntry();
}
inline void LevelSelectScreen::OnPreviousWorld()
{
    PreviousWorld(false);
}
inline void LevelSelectScreen::OnNextWorld()
{
    NextWorld(false);
}
inline void LevelSelectScreen::OnScrollPositionChanged(float position)
{
    SelectWorldAt(position, false);
}
inline void LevelSelectScreen::OnEntrySelected(LevelEntryButton* entry)
{
    SelectEntry(entry);
}
inline void LevelSelectScreen::OnEntryHovered(LevelEntryButton* entry)
{
    m_Selected = entry;
}

struct ProgressCounter : MenuPanel
{
    SCRIPTING_OBJECT(ProgressCounter, MenuPanel)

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
