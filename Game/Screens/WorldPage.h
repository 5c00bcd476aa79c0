#pragma once
// A world page: the grid of level entries of one world on the level select screen. Build makes one
// entry per live level of the world (from the entry template, under the grid, three to a row by the
// grid's layout, each named after its level), forwards the entries' focus events (EntrySelected on pointer
// enter, EntryHovered on selection, with the focus sound 0 unless the input kit suppresses it) and their
// picks (LevelPicked, with sound 4). Clear destroys the entries. Destroying the page drops its handlers.
//
// A page without a template or a grid logs once and builds nothing.
//
// Threads: main thread only.

#include "Game/Screens/LevelEntryButton.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Game
{
struct WorldPage : MenuPanel
{
    SCRIPTING_OBJECT(WorldPage, MenuPanel)

    using EntryTable = scripting::Dictionary<LevelData*, LevelEntryButton*>;

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/WorldPage.members.inc"

    std::int32_t get_EntryCount()
    {
        return m_Entries != nullptr ? m_Entries->GetCount() : 0;
    }
};

inline EntryEvent* WorldPage::get_EntrySelected()
{
    return m_EntrySelected;
}
inline EntryEvent* WorldPage::get_EntryHovered()
{
    return m_EntryHovered;
}
inline LevelEvent* WorldPage::get_LevelPicked()
{
    return m_LevelPicked;
}
} // namespace Game
