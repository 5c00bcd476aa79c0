#pragma once
// SDLInput: the SDL backend's input. Once a frame Pump takes SDL's queued events and hands them on:
//   - fingers and the left mouse button become platform touches of the game view in the engine's
//     touch table (a finger's position is SDL's normalised one over the view's size; the mouse is
//     one more finger); the mouse also moves the input manager's mouse position and its buttons
//     are the keys "mouse 0" to "mouse 2";
//   - keys go to the input manager by their names ("a", "left ctrl", "return", ...); while the
//     on-screen keyboard has the focus, text input types into it, Return is its Done and Escape
//     its Cancel (SDL's text input runs only then); other text goes to the input string;
//   - a window size change sets the game view's frame, which the layout follows; one that swaps
//     portrait and landscape also turns the interface (the application's system rotation).
// Linked into a program, the unit hands the screens' pump (SDLScreens.h) its other events: the
// process's input over the game view starts with the first of them.
// The haptic layer's feedback (the phone's feedback generators) rumbles every connected pad: an
// impact by its style, a notification, a selection briefly (RumbleForFeedback).
// Game controllers are the game-controller layer's (it polls SDL itself); events of other kinds
// are left alone.
//
// Threads: main thread only (SDL's event queue and the view).

#include <SDL.h>

#include <cstddef>

#include "PlatformDependent/Linux/UIKit/UITouch.h"

class UIView;
namespace uikit
{
struct FeedbackRecord;
}

// The rumble of every connected pad for one feedback record (main thread). Answers the strength.
float RumbleForFeedback(const uikit::FeedbackRecord& record);

class SDLInput
{
public:
    // Starts SDL's video and event subsystems (the video driver SDL_VIDEODRIVER names) and makes
    // the table answer the view's size; the table's host before it still answers for its own views
    // (a script's touches go on beside SDL's), and Stop gives the table back to it. False, logged,
    // when SDL cannot start.
    bool Start(UIView* view);
    void Stop();
    bool IsStarted() const { return m_Started; }

    // Takes every queued event; the count handed on. While the screens' backend pumps SDL's queue
    // (it does once it has started), the events it does not handle come here instead, through
    // ForwardFromScreens.
    size_t Pump();
    // Makes the screens' backend hand its other events here (null: no longer).
    static void ForwardFromScreens(SDLInput* input);
    // One event; true when it was handed on.
    bool HandleEvent(const SDL_Event& event);

    UIView* GetView() const { return m_View; }

private:
    bool HandleFinger(const SDL_TouchFingerEvent& finger);
    bool HandleMouseButton(const SDL_MouseButtonEvent& button);
    bool HandleMouseMotion(const SDL_MouseMotionEvent& motion);
    bool HandleKey(const SDL_KeyboardEvent& key);
    bool HandleText(const char* text);
    bool HandleWindow(const SDL_WindowEvent& window);
    void HandTouch(int slot, int phase, float x, float y);
    void FollowKeyboardFocus();

    static constexpr int kMaxFingers = 10;
    static constexpr int kMouseSlot = kMaxFingers;

    UIView* m_View = nullptr;
    bool m_Started = false;
    bool m_TextInput = false;
    // A slot per finger and one for the mouse: the SDL finger it holds (-1: free), whether it is
    // down, and its last position in view points.
    SDL_FingerID m_Fingers[kMaxFingers] = {};
    bool m_Down[kMaxFingers + 1] = {};
    float m_X[kMaxFingers + 1] = {}, m_Y[kMaxFingers + 1] = {};
    // The identities the table tells the fingers apart by.
    // One touch object per finger (and the mouse), sent to the view through the application.
    UITouch m_Touches[kMaxFingers + 1];
};
