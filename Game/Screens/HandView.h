#pragma once
// The hand view mirrors the running level's hand (the level loader owns it and reports each change):
// one card slot in the row and one card view per card, kept in the comparer's order, the selected
// card raised. It never changes the hand: a click raises CardClicked (with a selection haptic) and the
// gameplay states select and play.
//
// Start finds the running loader and follows its CardAdded, CardRemoved, SelectedCardChanged (which
// lowers every card) and LevelLoaded (the multi-card button takes the level's palette) events, and
// registers the add-card command with the running console. A removed card's slot leaves the row and
// drops 120 units while its view fades out (sound 223) and is then destroyed with its slot, or at once
// when the loader says so. Removing a card that has no view does nothing. Deal shakes the row for
// 0.6 s (sound 224); Select raises a card (sound 222 unless silent, also for the card already
// selected); a card not in the hand lowers every card. The multi-card button is enabled while more
// than one card shows.
//
// Missing templates, row or parent log once and add nothing.
//
// Threads: main thread only.

#include "Game/Screens/CardView.h"
#include "Game/Screens/EntryComparer.h"
#include "Game/Screens/HudScreen.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Game
{
struct Board;

struct HandView : MenuScreen
{
    SCRIPTING_OBJECT(HandView, MenuScreen)

    using ViewTable = scripting::Dictionary<CardData*, CardView*>;

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/HandView.members.inc"

    static constexpr float kDealDuration = 0.6f;
    static constexpr float kDealShake = 25.0f;

    std::int32_t get_ViewCount()
    {
        return m_Views->GetCount();
    }
    CardView* ViewOf(CardData* card);

    void DealEnded()
    {
        m_DealRoutine = nullptr;
    }
};

inline CardEvent* HandView::get_CardClicked()
{
    return m_CardClicked;
}
inline CardView* HandView::get_SelectedView()
{
    return m_SelectedView;
}
inline void HandView::set_SelectedView(CardView* view)
{
    m_SelectedView = view;
}
inline scripting::List<CardData*>* HandView::get_CardList()
{
    return m_CardList;
}
inline void HandView::set_CardList(scripting::List<CardData*>* list)
{
    m_CardList = list;
}
inline void HandView::OnSelectedCardChanged(CardData*)
{
    ClearSelection();
}
} // namespace Game
