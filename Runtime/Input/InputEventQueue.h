#pragma once
// GUIEventManager: the process-wide first-in-first-out queue of input events between the moment
// platform input is gathered and the moment the immediate-mode GUI and the managed event API take
// them; and the touch-driven mouse, which each frame derives mouse buttons, position and movement
// from the touches, writes them into the input manager and queues the matching mouse events.
//
// Ownership: the queue is a runtime static ("Managers", "GUIEventManager", label Input), made on
// first use and destroyed by the runtime-static shutdown walk. The touch-driven mouse keeps its
// previous-frame state for the process (ResetTouchMouseState starts it over).
// Threads: main thread only.

#include <cstddef>
#include <cstdint>
#include <deque>

#include "Runtime/Input/InputEvent.h"

// Far away: the position of the extra mouse-up that follows every release.
inline constexpr float kInputEventFarAway = 3.4028235e38f;

class GUIEventManager
{
public:
    // Appends a copy at the back.
    void QueueEvent(const InputEvent& event);
    // False (out untouched) when empty; else the front record moves into out and leaves the queue.
    bool PopEvent(InputEvent& out);
    size_t GetEventCount() const { return m_Events.size(); }
    // The record at that position from the front; null past the end.
    const InputEvent* GetEvent(size_t index) const;
    // Removes the record at that position; past the end does nothing.
    void RemoveEvent(size_t index);
    // The record nearest the back for the display, or null.
    const InputEvent* FindLastEventForDisplay(int32_t displayIndex) const;
    void Clear();

private:
    std::deque<InputEvent> m_Events;
};

// The queue; null only when it cannot be made (logged).
GUIEventManager* GetInputEventQueue();

// The touch update of the platform layer calls this after advancing the touches: buttons 0-2 follow
// the active touch count (when the input manager simulates the mouse with touches), the mouse
// position is the touches' average (y as the touches give it), and mouse-drag, mouse-down and
// mouse-up events are queued for the display. Does nothing without an input manager.
void UpdateMouseFromTouches(int32_t displayIndex);
// Forgets the previous frame's touch count, position and button states.
void ResetTouchMouseState();
// Focus loss: the platform's touches are dropped (a finger still down comes back as a new touch with
// its next event). The touch-driven mouse keeps its previous frame, so the next update releases the
// buttons those touches held and queues their mouse-up.
void ResetTouchInput();
