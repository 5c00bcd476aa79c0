#pragma once
// The covering transition: a coloured circle centred on a world position closes (5000 units down to
// nothing, easing out) or opens (nothing up to 5000, a circular ease-in) over one second of frame
// time, then Finished is raised. The cover shows while a wipe runs; a closing wipe lifts it from its
// half-way point. Two wipes started together both run; the one that ends last leaves its size.
//
// A missing circle or cover is skipped (the wipe still times and finishes).
//
// Threads: main thread only.

#include "Game/Screens/SoundButton.h"
#include "ScriptingRuntime/MemberTable.h"

namespace scripting
{
struct IEnumerator;
}

namespace Game
{
struct TransitionScreen : MenuScreen
{
    SCRIPTING_OBJECT(TransitionScreen, MenuScreen)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/TransitionScreen.members.inc"

    static constexpr float kDuration = 1.0f;
    static constexpr float kFullSize = 5000.0f;

    // The circle's size at time t (0..1) of a wipe.
    static float SizeAt(float t, bool opening);
};

inline bool TransitionScreen::ShowOnStartBody()
{
    return false;
}

inline GameEvent* TransitionScreen::get_Finished()
{
    return m_Finished;
}
inline bool TransitionScreen::get_IsRunning()
{
    return m_IsRunning;
}
inline void TransitionScreen::set_IsRunning(bool value)
{
    m_IsRunning = value;
}
} // namespace Game
