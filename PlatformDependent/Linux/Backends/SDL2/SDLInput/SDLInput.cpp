/*
 * Translates SDL's events into the engine's touches, key and mouse state, text and view frames.
 * Events arrive either from Pump, which drains SDL's queue, or through a forwarder given to
 * SDLScreens; both routes end in HandleEvent, which picks a handler by event type. Finger and
 * left-button events then meet in HandTouch, which keeps one touch object per slot and sends them
 * on as one event. Start must come first: it sets the view and saves the touch table's host in
 * file-level variables that the table's size callback reads, and Stop puts them back. A static
 * registrar installs a forwarder that starts a process-wide SDLInput on demand.
 */
#include "PlatformDependent/Linux/Backends/SDL2/SDLInput/SDLInput.h"

#include <cctype>
#include <string>

#include "Classes/DurezAppController.h"
#include "Classes/UI/DurezView.h"
#include "Classes/UI/Keyboard.h"
#include "PlatformDependent/Linux/Backends/SDL2/SDLScreens.h"
#include "PlatformDependent/Linux/GameController/GCController.h"
#include "PlatformDependent/Linux/UIKit/UIApplication.h"
#include "PlatformDependent/Linux/UIKit/Feedback/FeedbackGenerator.h"
#include "PlatformDependent/Linux/UIKit/UIView.h"
#include "PlatformDependent/iPhonePlayer/TouchInput/TouchTable.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputManagerKeyCodes.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr SDL_FingerID kNoFinger = -1;
// Counts the terminator, so at most 63 characters of a key name are compared.
constexpr size_t kMaxKeyName = 64;

// The started input's view, null outside Start and Stop. ViewSize is a plain callback with no
// object to ask, so the view has to live here.
UIView* g_TouchView = nullptr;
// The table's host before Start (an input script's route, say): it goes on answering for the views
// of its own touches, which the table would otherwise drop once SDL's input starts.
TouchTableHost g_PreviousHost;

// The touch table's size callback. The pointer is only compared, never cast, because it may belong
// to the previous host; that host is asked about every view but ours. An empty view answers false
// although its size has been written.
bool ViewSize(const void* view, float& width, float& height)
{
    if (view == nullptr)
        return false;
    if (view != g_TouchView)
        return g_PreviousHost.viewSize != nullptr && g_PreviousHost.viewSize(view, width, height);
    const CGRect bounds = g_TouchView->GetBounds();
    width = static_cast<float>(bounds.size.width);
    height = static_cast<float>(bounds.size.height);
    return width > 0 && height > 0;
}

// The view's size in points; zero without a view.
void ViewExtent(const UIView* view, float& width, float& height)
{
    width = height = 0.0f;
    if (view == nullptr)
        return;
    width = static_cast<float>(view->GetBounds().size.width);
    height = static_cast<float>(view->GetBounds().size.height);
}

// The engine's name of an SDL key: SDL's name in lower case ("Left Ctrl" is "left ctrl").
int32_t KeyCodeOf(SDL_Keycode key)
{
    const char* name = SDL_GetKeyName(key);
    if (name == nullptr || name[0] == '\0')
        return kKeyCodeNone;
    char lower[kMaxKeyName];
    size_t i = 0;
    // Stopping one short of the buffer leaves room for the terminator, so a longer name is cut,
    // not overrun. The unsigned char cast matters for non-ASCII names, since tolower is undefined
    // for negative values.
    for (; name[i] != '\0' && i + 1 < sizeof(lower); ++i)
        lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    lower[i] = '\0';
    return KeyNameToCode(lower);
}

// Null unless the keyboard exists, has an input view and that view is the first responder. The
// callers use it as a yes or no test.
KeyboardDelegate* FocusedKeyboard()
{
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard != nullptr && keyboard->inputView() != nullptr && keyboard->inputView()->firstResponder ? keyboard
                                                                                                             : nullptr;
}
} // namespace

// A second call while started answers true and keeps the first view, whatever view is passed. The
// table is touched only after SDL has started, so a failure leaves its host as it was.
bool SDLInput::Start(UIView* view)
{
    if (m_Started)
        return true;
    // SDL counts references per subsystem, so this has to be balanced by the quit with the same
    // flags in Stop.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    {
        ErrorStringMsg("SDL input: SDL cannot start (%s)", SDL_GetError());
        return false;
    }
    m_Started = true;
    m_View = view;
    g_TouchView = view;
    // The slots are zero from their initialiser, and 0 could be a real finger id, so they must be
    // marked free before the first event.
    for (SDL_FingerID& finger : m_Fingers)
        finger = kNoFinger;
    g_PreviousHost = GetTouchTable().GetHost();
    // A copy of the old host, so that whatever it provides besides the size callback and the main
    // view stays in force.
    TouchTableHost host = g_PreviousHost;
    host.viewSize = ViewSize;
    host.mainView = view;
    GetTouchTable().SetHost(host);
    return true;
}

void SDLInput::Stop()
{
    if (!m_Started)
        return;
    if (m_TextInput)
        SDL_StopTextInput();
    m_TextInput = false;
    // The saved host goes back to the table before the saved copy and the view are cleared; the
    // other way round, the table would receive an empty host.
    GetTouchTable().SetHost(g_PreviousHost);
    g_PreviousHost = TouchTableHost();
    g_TouchView = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    m_Started = false;
    m_View = nullptr;
}

void SDLInput::ForwardFromScreens(SDLInput* input)
{
    if (input == nullptr)
    {
        SDLScreens::SetEventForwarder(nullptr, nullptr);
        return;
    }
    // SDLScreens gets the object as a bare pointer, so it must stay alive until the forwarder is
    // replaced or cleared. Keyboard focus is followed here because events on this route do not
    // pass through Pump.
    SDLScreens::SetEventForwarder(
        [](const SDL_Event& event, void* userData) {
            auto* self = static_cast<SDLInput*>(userData);
            self->FollowKeyboardFocus();
            return self->HandleEvent(event);
        },
        input);
}

// Focus is checked once, before the queue is drained, so a focus change caused by one of these
// events reaches SDL's text input on the next call.
size_t SDLInput::Pump()
{
    if (!m_Started)
        return 0;
    FollowKeyboardFocus();
    size_t handed = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
        if (HandleEvent(event))
            ++handed;
    return handed;
}

// SDL's text input (and its on-screen keyboard, where SDL has one) runs while our keyboard has the
// focus.
void SDLInput::FollowKeyboardFocus()
{
    // SDL is called only when the focus changes; m_TextInput remembers the state last requested.
    const bool focused = FocusedKeyboard() != nullptr;
    if (focused && !m_TextInput)
        SDL_StartTextInput();
    else if (!focused && m_TextInput)
        SDL_StopTextInput();
    m_TextInput = focused;
}

bool SDLInput::HandleEvent(const SDL_Event& event)
{
    switch (event.type)
    {
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            return HandleFinger(event.tfinger);
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return HandleMouseButton(event.button);
        case SDL_MOUSEMOTION:
            return HandleMouseMotion(event.motion);
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return HandleKey(event.key);
        case SDL_TEXTINPUT:
            return HandleText(event.text.text);
        case SDL_WINDOWEVENT:
            return HandleWindow(event.window);
        default:
            return false;
    }
}

// Updates one slot's touch and sends it together with the others still down. With a finger held in
// slot 0 and a new one in slot 1, the event carries slot 0 as stationary and slot 1 as began.
void SDLInput::HandTouch(int slot, int phase, float x, float y)
{
    UITouch& touch = m_Touches[slot];
    if (static_cast<TouchPhase>(phase) == TouchPhase::kBegan)
        touch = UITouch(); // a new gesture starts where it is
    touch.SetView(m_View);
    // The same number is read as TouchPhase above and as UITouchPhase here, so the two
    // enumerations must agree in their values.
    touch.SetPhase(static_cast<UITouchPhase>(phase));
    // SDL's ticks are milliseconds and the touch takes seconds: 1500 becomes 1.5.
    touch.MoveTo(CGPoint{x, y}, static_cast<double>(SDL_GetTicks64()) / 1000.0);
    m_X[slot] = x;
    m_Y[slot] = y;
    // The event's set of all touches: every finger still down, unchanged by this event, and this one.
    UITouchSet all;
    for (int i = 0; i <= kMaxFingers; ++i)
    {
        // The slot itself is tested before m_Down, so an ending touch is still in the set although
        // its caller has already cleared the flag.
        if (i == slot)
            all.push_back(&touch);
        else if (m_Down[i])
        {
            m_Touches[i].SetPhase(UITouchPhase::kStationary);
            all.push_back(&m_Touches[i]);
        }
    }
    UIApplication::SendTouchEvent(UIEvent(std::move(all), touch.GetTimestamp()));
}

bool SDLInput::HandleFinger(const SDL_TouchFingerEvent& finger)
{
    // A slot already holding this id is looked for first; only a finger going down may then claim
    // a free one. With ten fingers held, an eleventh is ignored through its motion and release
    // too.
    int slot = -1;
    for (int i = 0; i < kMaxFingers && slot < 0; ++i)
        if (m_Fingers[i] == finger.fingerId)
            slot = i;
    if (slot < 0 && finger.type == SDL_FINGERDOWN)
        for (int i = 0; i < kMaxFingers && slot < 0; ++i)
            if (m_Fingers[i] == kNoFinger)
                slot = i;
    if (slot < 0)
        return false; // a finger we never saw go down, or more than the slots
    float width, height;
    ViewExtent(m_View, width, height);
    // At 0.5 across a view 400 points wide, x is 200.
    const float x = finger.x * width, y = finger.y * height;
    if (finger.type == SDL_FINGERDOWN)
    {
        m_Fingers[slot] = finger.fingerId;
        m_X[slot] = x;
        m_Y[slot] = y;
        HandTouch(slot, static_cast<int>(TouchPhase::kBegan), x, y);
        m_Down[slot] = true;
    }
    else if (finger.type == SDL_FINGERMOTION)
        HandTouch(slot, static_cast<int>(TouchPhase::kMoved), x, y);
    else
    {
        m_Down[slot] = false;
        HandTouch(slot, static_cast<int>(TouchPhase::kEnded), x, y);
        // Frees the slot for the next finger; otherwise ten touches would use up all the slots.
        m_Fingers[slot] = kNoFinger;
    }
    return true;
}

bool SDLInput::HandleMouseButton(const SDL_MouseButtonEvent& button)
{
    if (button.which == SDL_TOUCH_MOUSEID)
        return false; // SDL's copy of a finger
    const bool down = button.type == SDL_MOUSEBUTTONDOWN;
    // SDL numbers the middle button 2 and the right one 3, so they are remapped: left 0, right 1,
    // and every other button, side buttons included, 2.
    const int index = button.button == SDL_BUTTON_LEFT ? 0 : (button.button == SDL_BUTTON_RIGHT ? 1 : 2);
    const float x = static_cast<float>(button.x), y = static_cast<float>(button.y);
    if (InputManager* input = GetInputManagerPtr())
    {
        input->SetKeyState(kKeyCodeMouse0 + index, down);
        float width, height;
        ViewExtent(m_View, width, height);
        // The input manager gets y measured from the bottom: in a view 600 high, SDL's 100 becomes
        // 500. The touch below keeps y from the top.
        input->SetMousePosition(x, height - y);
    }
    if (index == 0)
    {
        if (down)
        {
            m_X[kMouseSlot] = x;
            m_Y[kMouseSlot] = y;
            HandTouch(kMouseSlot, static_cast<int>(TouchPhase::kBegan), x, y);
            m_Down[kMouseSlot] = true;
        }
        else if (m_Down[kMouseSlot])
        {
            m_Down[kMouseSlot] = false;
            HandTouch(kMouseSlot, static_cast<int>(TouchPhase::kEnded), x, y);
        }
    }
    return true;
}

bool SDLInput::HandleMouseMotion(const SDL_MouseMotionEvent& motion)
{
    if (motion.which == SDL_TOUCH_MOUSEID)
        return false;
    const float x = static_cast<float>(motion.x), y = static_cast<float>(motion.y);
    if (InputManager* input = GetInputManagerPtr())
    {
        float width, height;
        ViewExtent(m_View, width, height);
        input->SetMousePosition(x, height - y);
    }
    // Motion is a touch only while the left button is held; otherwise it just moves the pointer.
    if (m_Down[kMouseSlot])
        HandTouch(kMouseSlot, static_cast<int>(TouchPhase::kMoved), x, y);
    return true;
}

bool SDLInput::HandleKey(const SDL_KeyboardEvent& key)
{
    const bool down = key.type == SDL_KEYDOWN;
    // Only the first press of Return or Escape is taken by the on-screen keyboard. Releases,
    // repeats and other keys go on to the input manager even while it has the focus.
    if (down && key.repeat == 0 && FocusedKeyboard() != nullptr)
    {
        if (key.keysym.sym == SDLK_RETURN || key.keysym.sym == SDLK_KP_ENTER)
            return HostKeyboardDone();
        if (key.keysym.sym == SDLK_ESCAPE)
            return HostKeyboardCancel();
    }
    InputManager* input = GetInputManagerPtr();
    const int32_t code = KeyCodeOf(key.keysym.sym);
    if (input == nullptr || code == kKeyCodeNone)
        return false;
    // A repeat leaves the key state alone but still counts as handled.
    if (key.repeat == 0)
        input->SetKeyState(code, down);
    return true;
}

bool SDLInput::HandleText(const char* text)
{
    if (FocusedKeyboard() != nullptr)
        return HostKeyboardType(text);
    if (InputManager* input = GetInputManagerPtr())
    {
        input->AppendInputString(text);
        return true;
    }
    return false;
}

bool SDLInput::HandleWindow(const SDL_WindowEvent& window)
{
    // A resize from outside the program brings both events, so the rest can run twice with the
    // same size.
    if (window.event != SDL_WINDOWEVENT_SIZE_CHANGED && window.event != SDL_WINDOWEVENT_RESIZED)
        return false;
    if (m_View == nullptr || window.data1 <= 0 || window.data2 <= 0)
        return false;
    const CGRect frame = CGRectMake(0, 0, window.data1, window.data2);
    // The superview is resized first, so the view is placed in a container that already has the
    // new size.
    if (UIView* superview = m_View->GetSuperview())
    {
        superview->SetFrame(frame);
        superview->SetNeedsLayout();
    }
    m_View->SetFrame(frame);
    m_View->SetNeedsLayout();
    // A window turned between portrait and landscape turns the interface, as the device would.
    DurezHostWindowResized(static_cast<float>(window.data1), static_cast<float>(window.data2));
    return true;
}

// ---- The player's input while the screens come from SDL ----

namespace
{
// The process's input over the game view, started by the first event the screens' pump hands on
// (the screens pump only with "--sdl-screens", so nothing starts otherwise).
bool ForwardToProcessInput(const SDL_Event& event, void*)
{
    static SDLInput input;
    if (!input.IsStarted())
    {
        // Without a game view the event is reported unhandled and the next one tries again. The
        // event that succeeds in starting the input is also handled by it.
        UIView* view = GetGameView();
        if (view == nullptr || !input.Start(view))
            return false;
    }
    return input.HandleEvent(event);
}

void RumbleObserver(const uikit::FeedbackRecord& record, void*)
{
    RumbleForFeedback(record);
}

struct ProcessInputRegistrar
{
    // Runs during static initialisation, so what it calls must not depend on another unit's
    // dynamically initialised globals.
    ProcessInputRegistrar()
    {
        SDLScreens::SetEventForwarder(ForwardToProcessInput, nullptr);
        uikit::SetFeedbackObserver(RumbleObserver, nullptr);
    }
};
const ProcessInputRegistrar gProcessInputRegistrar;
} // namespace

float RumbleForFeedback(const uikit::FeedbackRecord& record)
{
    float strength = 0.0f;
    uint32_t milliseconds = 0;
    switch (record.kind)
    {
        case uikit::FeedbackKind::Prepare:
            // Returns before any pad is reached, so a rumble in progress is not disturbed.
            return 0.0f;
        case uikit::FeedbackKind::Selection:
            strength = 0.2f, milliseconds = 20;
            break;
        case uikit::FeedbackKind::Impact:
            // Any style other than Heavy or Medium gets the weakest impact, 0.3.
            strength = record.value == static_cast<int32_t>(uikit::UIImpactFeedbackStyle::Heavy)    ? 1.0f
                       : record.value == static_cast<int32_t>(uikit::UIImpactFeedbackStyle::Medium) ? 0.6f
                                                                                                  : 0.3f;
            milliseconds = 40;
            break;
        case uikit::FeedbackKind::Notification:
            strength = 0.8f, milliseconds = 80;
            break;
    }
    const GCControllerClass* controllers = LookUpGCControllerClass();
    // Without the controller class the count is zero and no pad rumbles, yet the strength is still
    // returned.
    const size_t count = controllers != nullptr ? controllers->controllers().size() : 0;
    for (size_t i = 0; i < count; ++i)
        RumbleController(i, strength, strength, milliseconds);
    return strength;
}
