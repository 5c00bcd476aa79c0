#pragma once
// A world page: the grid of level entries of one world on the level select screen. Build makes one
// entry per live level of the world (from the entry template, under the grid, three to a row by the
// grid's layout, each named after its level), forwards the entries' focus events (EntrySelected on pointer enter, EntryHovered
// on selection, with the focus sound 0 unless the input kit suppresses it) and their picks
// (LevelPicked, with sound 4). Clear destroys the entries. Destroying the page drops its handlers.
//
// A page without a template or a grid logs once and builds nothing.
//
// Threads: main thread only.

#include "Game/Screens/LevelEntryButton.h"
#include "ScriptingRuntime/Dictionary.h"

namespace Game
{
struct WorldPage : MenuPanel
{
    SCRIPTING_OBJECT(WorldPage, MenuPanel)

    EntryEvent* m_EntrySelected;
    EntryEvent* m_EntryHovered;
    LevelEvent* m_LevelPicked;
    LevelEntryButton* m_EntryTemplate;
    RazezAraruz::Transform* m_Grid;
    scripting::Dictionary<LevelData*, LevelEntryButton*>* m_Entries;
    SubscriptionSet* m_PageSubscriptions;
    bool m_MissingTemplateLogged;

    void Construct();
    EntryEvent* get_EntrySelected() { return m_EntrySelected; }
    EntryEvent* get_EntryHovered() { return m_EntryHovered; }
    LevelEvent* get_LevelPicked() { return m_LevelPicked; }
    std::int32_t get_EntryCount() { return m_Entries != nullptr ? m_Entries->GetCount() : 0; }

    void StartBody();
    void Build(LevelList* world);
    void Clear();
    LevelEntryButton* GetEntry(LevelData* level);
    void OnEntryFocusA(MenuButton* button);
    void OnEntryFocusB(MenuButton* button);
    void OnLevelPicked(LevelData* level);
    void OnDestroy();
};
} // namespace Game
