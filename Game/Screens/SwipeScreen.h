#pragma once
// The input side of a move. While a finger drags across the screen the swipe screen tracks the drag
// vector, shows an indicator (a marker at the start, an arrow turned to the drag's quadrant once the
// drag reaches 30 units) and, while swiping is enabled, reports the board direction continuously
// (DirectionChanged with the direction and whether the drag is long enough to count). A drag of 30
// units or more (exactly 30 counts) is a swipe: SwipeCompleted follows DragEnded. The player's
// invert-drag setting turns the reported direction and the arrow around.
//
// Board directions of a vector (x, y): 1 for x > 0, y > 0; 2 for x > 0, y <= 0; 0 for x <= 0, y > 0;
// 3 otherwise (so the zero vector, which every pointer-down reports first, is 3).
//
// The pointer comes from the input kit's pointer source: Start registers the three callbacks, Hide
// and destruction remove them. The callbacks hold the screen through a weak handle, so a screen gone
// without Hide is never called. A pointer-up without a pointer-down raises DragEnded only.
//
// SwipeIndicator: the marker, the arrow and the enabled and disabled hints; SetOrigin maps a screen
// position through the safe area onto the canvas's reference resolution, centred.
//
// Threads: main thread only (the kit calls back from its frame step on the main thread).

#include <cstdint>

#include "Game/Screens/SoundButton.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz::UI
{
struct CanvasScaler;
}

namespace Game
{
using DirectionEvent = GameEventOf<std::int32_t, bool>;

struct SwipeIndicator : MenuPanel
{
    SCRIPTING_OBJECT(SwipeIndicator, MenuPanel)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/SwipeIndicator.members.inc"
};

struct SwipeScreen : MenuScreen
{
    SCRIPTING_OBJECT(SwipeScreen, MenuScreen)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/SwipeScreen.members.inc"

    static constexpr float kSwipeLength = 30.0f;

    RazezAraruz::Vector2 get_DragVector()
    {
        return m_DragVector;
    }
    bool get_IsListening()
    {
        return m_PointerHandle != 0;
    }

private:
    void Listen();
    void StopListening();
};

inline GameEvent* SwipeScreen::get_DragStarted()
{
    return m_DragStarted;
}
inline GameEvent* SwipeScreen::get_DragEnded()
{
    return m_DragEnded;
}
inline DirectionEvent* SwipeScreen::get_DirectionChanged()
{
    return m_DirectionChanged;
}
inline GameEvent* SwipeScreen::get_SwipeCompleted()
{
    return m_SwipeCompleted;
}
inline bool SwipeScreen::get_IsDragging()
{
    return m_IsDragging;
}
inline void SwipeScreen::set_IsDragging(bool value)
{
    m_IsDragging = value;
}
inline bool SwipeScreen::get_SwipeEnabled()
{
    return m_SwipeEnabled;
}
inline void SwipeScreen::set_SwipeEnabled(bool value)
{
    m_SwipeEnabled = value;
}
} // namespace Game
