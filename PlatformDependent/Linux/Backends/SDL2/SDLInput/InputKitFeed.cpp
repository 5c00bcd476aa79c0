/*
 * Translates game controllers, the keyboard and the first touch into the action names, axis values
 * and pointer of an input frame. It also reports when the player moves to another kind of device.
 * FeedInputKitFromDevices builds a whole frame and passes it to the kit, while the registered
 * addDevices hook adds to a frame that the caller owns. Both go through one shared InputKitFeed,
 * whose m_Active remembers the last controller between frames.
 */
#include "PlatformDependent/Linux/Backends/SDL2/SDLInput/InputKitFeed.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "PlatformDependent/Linux/HostInputKitFeed.h"
#include "PlatformDependent/iPhonePlayer/TouchInput/TouchTable.h"

namespace
{
struct KeyActionBinding
{
    SDL_Scancode key;
    const char* action;
};
// Several keys may name one action; holding W and Up together still yields a single
// MoveDirection0, because AddButton skips names already present.
constexpr KeyActionBinding kKeyBindings[] = {
    {SDL_SCANCODE_UP, "MoveDirection0"},     {SDL_SCANCODE_W, "MoveDirection0"},
    {SDL_SCANCODE_RIGHT, "MoveDirection1"},  {SDL_SCANCODE_D, "MoveDirection1"},
    {SDL_SCANCODE_DOWN, "MoveDirection2"},   {SDL_SCANCODE_S, "MoveDirection2"},
    {SDL_SCANCODE_LEFT, "MoveDirection3"},   {SDL_SCANCODE_A, "MoveDirection3"},
    {SDL_SCANCODE_RETURN, "Confirm"},        {SDL_SCANCODE_SPACE, "Confirm"},
    {SDL_SCANCODE_ESCAPE, "Back"},           {SDL_SCANCODE_BACKSPACE, "Cancel"},
    {SDL_SCANCODE_Z, "Undo"},                {SDL_SCANCODE_R, "Restart"},
    {SDL_SCANCODE_Q, "Previous"},            {SDL_SCANCODE_E, "Next"},
    {SDL_SCANCODE_O, "ToggleOptions"},       {SDL_SCANCODE_M, "Menu"},
};

void AddButton(inputkit::FrameInput& frame, const char* action)
{
    if (std::find(frame.buttonsDown.begin(), frame.buttonsDown.end(), action) == frame.buttonsDown.end())
        frame.buttonsDown.emplace_back(action);
}

// Keeps one entry per action, holding the value furthest from zero: 0.3 followed by -0.8 leaves
// -0.8, and a later 0.5 changes nothing. A zero never creates an entry.
void AddAxis(inputkit::FrameInput& frame, const char* action, float value)
{
    for (auto& [name, current] : frame.axes)
        if (name == action)
        {
            if (std::fabs(value) > std::fabs(current))
                current = value;
            return;
        }
    if (value != 0.0f)
        frame.axes.emplace_back(action, value);
}

// Finds the button for a control in the pad's extended profile, or in the basic one if there is no
// extended profile. The result is null when the profile in use lacks the control, as with triggers
// on the basic profile, so callers must check it.
const GCControllerButtonInput* PadButton(GCController& pad, PadControl control)
{
    if (GCExtendedGamepad* e = pad.extendedGamepad())
    {
        switch (control)
        {
            case PadControl::kA: return &e->buttonA;
            case PadControl::kB: return &e->buttonB;
            case PadControl::kX: return &e->buttonX;
            case PadControl::kY: return &e->buttonY;
            case PadControl::kLeftShoulder: return &e->leftShoulder;
            case PadControl::kRightShoulder: return &e->rightShoulder;
            case PadControl::kLeftTrigger: return &e->leftTrigger;
            case PadControl::kRightTrigger: return &e->rightTrigger;
            case PadControl::kDpadUp: return &e->dpad.up;
            case PadControl::kDpadDown: return &e->dpad.down;
            case PadControl::kDpadLeft: return &e->dpad.left;
            case PadControl::kDpadRight: return &e->dpad.right;
            default: return nullptr;
        }
    }
    if (GCGamepad* b = pad.gamepad())
    {
        switch (control)
        {
            case PadControl::kA: return &b->buttonA;
            case PadControl::kB: return &b->buttonB;
            case PadControl::kX: return &b->buttonX;
            case PadControl::kY: return &b->buttonY;
            case PadControl::kLeftShoulder: return &b->leftShoulder;
            case PadControl::kRightShoulder: return &b->rightShoulder;
            case PadControl::kDpadUp: return &b->dpad.up;
            case PadControl::kDpadDown: return &b->dpad.down;
            case PadControl::kDpadLeft: return &b->dpad.left;
            case PadControl::kDpadRight: return &b->dpad.right;
            default: return nullptr;
        }
    }
    return nullptr;
}

// The stronger of the stick's and the d-pad's value on one axis.
float Stronger(float a, float b)
{
    return std::fabs(a) >= std::fabs(b) ? a : b;
}
} // namespace

void InputKitFeed::AddDevices(inputkit::FrameInput& frame, const std::uint8_t* keys, int keyCount)
{
    // A change already in the frame takes precedence: it is remembered here, and nothing is
    // reported over it below.
    if (frame.controllerChanged)
        m_Active = frame.controller;
    // All three run before any decision is made, so keys and pointer still reach the frame while a
    // pad is in use. Joining them in one short-circuiting condition would lose that input.
    const bool padInUse = AddPads(frame);
    const bool keyInUse = AddKeys(frame, keys, keyCount);
    const bool pointerInUse = AddPointer(frame);
    if (frame.controllerChanged)
        return;
    // At most one change is reported per frame, with pads before keys and keys before the pointer.
    // If nothing is in use, the remembered controller stays.
    if (padInUse)
        Report(frame, inputkit::ControllerType::kGamepad, kFeedGamepadCode);
    else if (keyInUse)
        Report(frame, inputkit::ControllerType::kKeyboard, 0);
    else if (pointerInUse)
        Report(frame, inputkit::ControllerType::kMouse, 0);
}

bool InputKitFeed::AddPads(inputkit::FrameInput& frame)
{
    GCControllerClass* controllers = LookUpGCControllerClass();
    if (controllers == nullptr)
        return false;
    bool inUse = false;
    // All pads feed the same frame: a button held on two pads is added once, and each axis keeps
    // the strongest value.
    for (GCController* pad : controllers->controllers())
    {
        for (const PadActionBinding& binding : kPadButtonBindings)
        {
            const GCControllerButtonInput* button = PadButton(*pad, binding.control);
            if (button != nullptr && button->pressed)
            {
                AddButton(frame, binding.action);
                inUse = true;
            }
        }
        float x = 0.0f, y = 0.0f;
        // The stick and d-pad are compared separately on each axis, so x may come from one and y
        // from the other. The basic profile is read through its d-pad alone.
        if (GCExtendedGamepad* e = pad->extendedGamepad())
        {
            x = Stronger(e->leftThumbstick.xAxis.value, e->dpad.xAxis.value);
            y = Stronger(e->leftThumbstick.yAxis.value, e->dpad.yAxis.value);
        }
        else if (GCGamepad* b = pad->gamepad())
        {
            x = b->dpad.xAxis.value;
            y = b->dpad.yAxis.value;
        }
        AddAxis(frame, kMoveHorizontalAction, x);
        AddAxis(frame, kMoveVerticalAction, y);
        // The threshold only decides whether the pad counts as in use. A smaller stick value still
        // goes into the axes but does not by itself switch the active controller.
        inUse = inUse || std::fabs(x) > kFeedActivityThreshold || std::fabs(y) > kFeedActivityThreshold;
    }
    return inUse;
}

bool InputKitFeed::AddKeys(inputkit::FrameInput& frame, const std::uint8_t* keys, int keyCount)
{
    if (keys == nullptr)
        return false;
    bool inUse = false;
    // Each scancode is checked against keyCount before it indexes the array. A held key is added
    // again on every frame, not just on the press.
    for (const KeyActionBinding& binding : kKeyBindings)
        if (binding.key < keyCount && keys[binding.key] != 0)
        {
            AddButton(frame, binding.action);
            inUse = true;
        }
    return inUse;
}

bool InputKitFeed::AddPointer(inputkit::FrameInput& frame)
{
    // A pointer already pressed in the frame is left alone, and returning false keeps it from
    // being reported as a mouse change here.
    if (frame.pointerPressed)
        return false;
    const TouchTable& table = GetTouchTable();
    TouchRecord touch{};
    if (table.GetTouchCount() == 0 || !table.GetTouch(0, touch))
        return false;
    // A touch that has ended or been canceled still supplies its last position, but with the
    // pointer released and not counted as in use.
    const bool over = touch.phase == static_cast<std::int32_t>(TouchPhase::kEnded) ||
                      touch.phase == static_cast<std::int32_t>(TouchPhase::kCanceled);
    frame.pointerPressed = !over;
    frame.pointer = {touch.positionX, touch.positionY};
    return !over;
}

void InputKitFeed::Report(inputkit::FrameInput& frame, inputkit::ControllerType type, std::int32_t code)
{
    // Both type and code must match to stay silent, so a key held for ten frames causes at most
    // one report.
    if (m_Active.type == type && m_Active.code == code)
        return;
    m_Active = {type, code};
    frame.controllerChanged = true;
    frame.controller = m_Active;
}

InputKitFeed& GetInputKitFeed()
{
    static InputKitFeed feed;
    return feed;
}

void FeedInputKitFromDevices()
{
    inputkit::FrameInput frame;
    int keyCount = 0;
    // Without SDL's video subsystem the keyboard is not read; the null pointer makes AddKeys add
    // nothing, while pads and touches still work. The array belongs to SDL and must not be freed.
    const std::uint8_t* keys = SDL_WasInit(SDL_INIT_VIDEO) != 0 ? SDL_GetKeyboardState(&keyCount) : nullptr;
    GetInputKitFeed().AddDevices(frame, keys, keyCount);
    // The frame is passed on only after every device has been added.
    inputkit::GetKit().BeginFrame(frame);
}

namespace
{
void AddProcessDevices(inputkit::FrameInput& frame)
{
    GetInputKitFeed().AddDevices(frame);
}

// Its constructor registers both entry points while the program's static objects are being
// initialised, so no call from elsewhere is needed.
struct InputKitFeedRegistrar
{
    InputKitFeedRegistrar()
    {
        HostInputKitFeed feed;
        feed.addDevices = &AddProcessDevices;
        feed.feedFromDevices = &FeedInputKitFromDevices;
        RegisterHostInputKitFeed(feed);
    }
};
const InputKitFeedRegistrar gInputKitFeedRegistrar;
} // namespace
