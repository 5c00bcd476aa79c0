#pragma once
// The two objects that draw a card of the hand.
//
// - CardLayout: an invisible slot in the hand's row. Each frame it raises Moved when its local
//   position changed; its target is its world position plus Offset scaled by its world scale. Raising
//   a card is an offset of (0, 60, 0) (raising Moved); dropping one (0, -120, 0) (raising nothing).
// - CardView: the visible card outside the row. It shows the card's two counts (jumps, then steps:
//   a badge and its number for each positive count), a background set chosen by which counts are
//   positive, and glides toward its slot's target along the slot's curve whenever the slot moves
//   (250 units a second, a glide lasting 0.01 to 1 s). A new card starts 200 + 50 × its deal index
//   below its slot. Pointer enter raises FocusA, selection FocusB, a click of its button CardClicked
//   with the card. Destroying it drops its listener, subscriptions and coroutines. A view whose slot
//   is gone stays where it is.
//
// Missing badges, texts and images are skipped.
//
// Threads: main thread only.

#include "Game/Board/Cards.h"
#include "Game/Screens/SoundButton.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct AnimationCurve;
struct Coroutine;
struct Sprite;
namespace UI
{
struct Image;
}
} // namespace RazezAraruz

namespace TextMesh
{
struct TMP_TextBase;
}

namespace scripting
{
struct IEnumerator;
}

namespace Game
{
using CardEvent = GameEventOf<CardData*>;

struct UICardViewBGSet
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/UICardViewBGSet.members.inc"
};
} // namespace Game

SCRIPTING_DECLARE_VALUE_TYPE(Game::UICardViewBGSet)

namespace Game
{
struct CardLayout : GameBehaviour
{
    SCRIPTING_OBJECT(CardLayout, GameBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/CardLayout.members.inc"

    static constexpr float kRaise = 60.0f;
    static constexpr float kDrop = -120.0f;

    RazezAraruz::Transform* CachedTransform();
};

inline GameEvent* CardLayout::get_Moved()
{
    return m_Moved;
}
inline RazezAraruz::AnimationCurve* CardLayout::get_MoveCurve()
{
    return m_MoveCurve;
}
inline RazezAraruz::Vector3 CardLayout::get_Offset()
{
    return m_Offset;
}
inline void CardLayout::set_Offset(RazezAraruz::Vector3 value)
{
    m_Offset = value;
}

struct CardView : MenuPanel
{
    SCRIPTING_OBJECT(CardView, MenuPanel)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/CardView.members.inc"

    static constexpr float kFlashDuration = 0.4f;
    static constexpr float kGlideSpeed = 250.0f; // units a second
    static constexpr float kMinGlide = 0.01f;
    static constexpr float kMaxGlide = 1.0f;
    static constexpr float kDealDepth = 200.0f;
    static constexpr float kDealStep = 50.0f;

    CardLayout* get_Layout()
    {
        return m_Layout;
    }
    RazezAraruz::UI::Button* get_Button()
    {
        return m_Button;
    }
    CardData* get_Card()
    {
        return m_Card;
    }
    float get_MoveDuration()
    {
        return m_MoveDuration;
    }
    RazezAraruz::Color get_FaceColour()
    {
        return m_FaceColour;
    }

    // Clears the flash handle (the pulse ends).
    void FlashEnded()
    {
        m_FlashRoutine = nullptr;
    }
};

inline GameEvent* CardView::get_FocusA()
{
    return m_FocusA;
}
inline GameEvent* CardView::get_FocusB()
{
    return m_FocusB;
}
inline CardEvent* CardView::get_CardClicked()
{
    return m_CardClicked;
}
inline void CardView::HandlePointerEnter(RazezAraruz::EventSystems::PointerEventRecord*)
{
    m_FocusA->Raise();
}
inline void CardView::HandleSelect(RazezAraruz::EventSystems::UIEventRecord*)
{
    m_FocusB->Raise();
}
inline void CardView::OnButtonClicked()
{
    m_CardClicked->Raise(m_Card);
}
} // namespace Game
