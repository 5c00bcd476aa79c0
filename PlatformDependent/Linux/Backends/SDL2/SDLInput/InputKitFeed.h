#pragma once
// InputKitFeed: the input kit's frame from the host's devices, through the least binding table the
// game needs. Once a frame AddDevices adds to a frame (the input script's, or an empty one) what the
// devices hold at that moment:
//   - game controllers (every pad of the game-controller layer, scripted or SDL's): A Confirm,
//     B Cancel, X Undo, Y Restart, the left and right shoulders Previous and Next, the left trigger
//     ToggleOptions, the right trigger Achievements; the left stick and the d-pad MoveHorizontal and
//     MoveVertical (y up positive; the stronger of the two), the d-pad's up, right, down and left
//     also the move directions 0 to 3 (clockwise, as the stick's quadrants run);
//   - keys (SDL's keyboard state, when given): the arrows and W, D, S, A the move directions 0 to
//     3, Return and Space Confirm, Escape Back, Backspace Cancel, Z Undo, R Restart, Q and E
//     Previous and Next, O ToggleOptions, M Menu;
//   - the pointer, when the frame has none of its own: the first touch of the engine's touch table
//     (its snapshot of the last frame; the mouse is one of its touches), pressed until it ends,
//     where it is (screen pixels).
// A button already in the frame is not added twice; an axis keeps the stronger of the frame's value
// and the devices'. The last-active controller follows the devices: a pad in use makes it the
// gamepad (code 2), a key in use the keyboard (code 0), a touch down the mouse (code 0; the stick
// then no longer steers); a change the frame carries itself (an input script's "controller" line)
// stands and is remembered.
//
// Linked into a program, the unit registers the process's feed as the host's (HostInputKitFeed.h).
//
// Threads: main thread only (between frames).

#include <cstddef>
#include <cstdint>

#include "InputKit/InputKit.h"
#include "PlatformDependent/Linux/GameController/GCController.h"

struct PadActionBinding
{
    PadControl control;
    const char* action;
};
inline constexpr PadActionBinding kPadButtonBindings[] = {
    {PadControl::kA, "Confirm"},
    {PadControl::kB, "Cancel"},
    {PadControl::kX, "Undo"},
    {PadControl::kY, "Restart"},
    {PadControl::kLeftShoulder, "Previous"},
    {PadControl::kRightShoulder, "Next"},
    {PadControl::kLeftTrigger, "ToggleOptions"},
    {PadControl::kRightTrigger, "Achievements"},
    {PadControl::kDpadUp, "MoveDirection0"},
    {PadControl::kDpadRight, "MoveDirection1"},
    {PadControl::kDpadDown, "MoveDirection2"},
    {PadControl::kDpadLeft, "MoveDirection3"},
};
inline constexpr const char* kMoveHorizontalAction = "MoveHorizontal";
inline constexpr const char* kMoveVerticalAction = "MoveVertical";
// The controller code of a gamepad in use (the game's readers key on it).
inline constexpr std::int32_t kFeedGamepadCode = 2;
// A stick or trigger counts as in use beyond this much.
inline constexpr float kFeedActivityThreshold = 0.5f;

class InputKitFeed
{
public:
    // `keys` and `keyCount`: SDL's keyboard state (SDL_GetKeyboardState), null for none.
    void AddDevices(inputkit::FrameInput& frame, const std::uint8_t* keys = nullptr, int keyCount = 0);
    // The controller the feed last reported.
    const inputkit::ControllerState& Active() const { return m_Active; }

private:
    bool AddPads(inputkit::FrameInput& frame);
    bool AddKeys(inputkit::FrameInput& frame, const std::uint8_t* keys, int keyCount);
    bool AddPointer(inputkit::FrameInput& frame);
    void Report(inputkit::FrameInput& frame, inputkit::ControllerType type, std::int32_t code);

    inputkit::ControllerState m_Active;
};

// The process's feed (the player's).
InputKitFeed& GetInputKitFeed();
// One frame of the kit from the devices alone (a run without an input script): the process's feed
// over an empty frame, with SDL's keys while SDL's video runs, handed to the kit.
void FeedInputKitFromDevices();
