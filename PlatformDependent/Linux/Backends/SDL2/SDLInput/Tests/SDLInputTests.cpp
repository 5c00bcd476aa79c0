/*
 * Feeds hand-made SDL events to the input backend and checks what arrives in the touch table, the
 * input manager, the on-screen keyboard and the views. The fixture builds a small engine and
 * starts the backend on a view inside a window; a test then queues events, calls Pump and reads
 * the results, with UpdateTouchPhases in between for touches. One test lets the screens' pump poll
 * the queue instead. The last test needs no fixture, since it checks the rumble of scripted
 * controllers.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "Classes/UI/Keyboard.h"
#include "PlatformDependent/Linux/Backends/SDL2/SDLInput/SDLInput.h"
#include "PlatformDependent/Linux/Backends/SDL2/SDLScreens.h"
#include "PlatformDependent/Linux/GameController/GCController.h"
#include "PlatformDependent/Linux/UIKit/Feedback/FeedbackGenerator.h"
#include "PlatformDependent/Linux/UIKit/UIScreen.h"
#include "PlatformDependent/Linux/UIKit/UIView.h"
#include "PlatformDependent/iPhonePlayer/TouchInput/TouchEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/TouchInput/TouchTable.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputManagerKeyCodes.h"
#include "Runtime/Utilities/EngineClock.h"

namespace
{
// The touches the plain view does not take climb to its superview, which hands them to the engine.
class EngineTouchWindow : public UIView
{
public:
    using UIView::UIView;
    // The leading :: picks the engine's free function; without it the call would find this method
    // again and recurse without end.
    void TouchesBegan(const UITouchSet& touches, const UIEvent* event) override { ::TouchesBegan(touches, event); }
    void TouchesMoved(const UITouchSet& touches, const UIEvent* event) override { ::TouchesMoved(touches, event); }
    void TouchesEnded(const UITouchSet& touches, const UIEvent* event) override { ::TouchesEnded(touches, event); }
    void TouchesCancelled(const UITouchSet& touches, const UIEvent* event) override
    {
        ::TouchesCancelled(touches, event);
    }
};

// SDL's dummy video driver: no display, events pushed by the test.
class SDLInputTest : public ::testing::Test
{
protected:
    // The class is registered before the runtime types are initialized, and those before the
    // manager is produced from its type. A failed ASSERT skips the test body, but TearDown still
    // runs, which is why it checks input for null.
    void SetUp() override
    {
        // SDL reads the variable when its video subsystem starts, so it is set before sdl.Start.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(RegisterGameManagerClasses());
        ASSERT_TRUE(InputManager::RegisterInputManagerClass());
        InitializeAllRuntimeTypes();
        input = static_cast<InputManager*>(ProduceObjectFromType(nullptr, InputManager::GetClassRuntimeType(), 0,
                                                                 kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(input, nullptr);
        SetManagerInContext(kManagerInputManager, input);
        window.AddSubview(&view);
        ASSERT_TRUE(sdl.Start(&view)) << SDL_GetError();
        GetTouchTable().ResetTouches();
    }
    // The event source stops before the objects it feeds go. The context lets go of the manager
    // before it is deleted, and the type registry is destroyed last.
    void TearDown() override
    {
        sdl.Stop();
        KeyboardDelegate::DestroyForTests();
        SetKeyboardHostView(nullptr);
        NSRunLoop::Main().Reset();
        SetManagerInContext(kManagerInputManager, nullptr);
        if (input != nullptr)
            DeleteObjectInternal(input);
        ClearManagerContext();
        DestroyObjectTablesAndTypeRegistry();
    }

    // SDL copies the event into its queue, so the parameter may die on return. The result is 1 for
    // a queued event, 0 for a filtered one and negative on error. A failed ASSERT leaves only this
    // helper, not the test.
    static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
    // SDL's finger positions are fractions of the window from 0 to 1, so 0.25 across a view 200
    // wide is x 50.
    static SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y)
    {
        SDL_Event event{};
        event.type = type;
        event.tfinger.fingerId = id;
        event.tfinger.x = x;
        event.tfinger.y = y;
        return event;
    }
    static SDL_Event Key(Uint32 type, SDL_Keycode key)
    {
        SDL_Event event{};
        event.type = type;
        event.key.keysym.sym = key;
        return event;
    }
    static SDL_Event Text(const char* text)
    {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        // The event starts zeroed and one byte is held back, so the text stays terminated even
        // when it is cut to fit.
        std::strncpy(event.text.text, text, sizeof(event.text.text) - 1);
        return event;
    }

    InputManager* input = nullptr;
    // Members are destroyed in reverse order: the backend, then the view, then the window that
    // holds it.
    EngineTouchWindow window{CGRectMake(0, 0, 200, 400)};
    UIView view{CGRectMake(0, 0, 200, 400)};
    SDLInput sdl;
};

TEST_F(SDLInputTest, FingersAndTheMouseReachTheTouchTable)
{
    Push(Finger(SDL_FINGERDOWN, 7, 0.25f, 0.5f));
    SDL_Event mouse{};
    mouse.type = SDL_MOUSEBUTTONDOWN;
    mouse.button.button = SDL_BUTTON_LEFT;
    mouse.button.x = 150;
    mouse.button.y = 100;
    Push(mouse);
    EXPECT_EQ(sdl.Pump(), 2u);
    TouchTable& table = GetTouchTable();
    table.UpdateTouchPhases();
    ASSERT_EQ(table.GetTouchCount(), 2u);
    TouchRecord finger{}, pointer{};
    ASSERT_TRUE(table.GetTouch(0, finger));
    ASSERT_TRUE(table.GetTouch(1, pointer));
    EXPECT_EQ(finger.phase, static_cast<int32_t>(TouchPhase::kBegan));
    float x = 0, y = 0;
    // The expected position comes from the table's own conversion, so the test does not repeat the
    // mapping to the screen. In the view the finger is at 0.25 * 200 = 50 and 0.5 * 400 = 200.
    table.ViewPointToScreen(x, y, 50.0f, 200.0f, &view);
    EXPECT_FLOAT_EQ(finger.positionX, x);
    EXPECT_FLOAT_EQ(finger.positionY, y);
    EXPECT_TRUE(input->GetKeyDown(kKeyCodeMouse0));
    // SDL counts y from the top: 400 - 100 = 300.
    EXPECT_FLOAT_EQ(input->GetMousePositionY(), 300.0f) << "the mouse's y from the bottom";

    // The move and the lift arrive in one pump, and the single phase update after it already
    // reports the end. The mouse has no event in between.
    Push(Finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f));
    Push(Finger(SDL_FINGERUP, 7, 0.5f, 0.5f));
    sdl.Pump();
    table.UpdateTouchPhases();
    ASSERT_TRUE(table.GetTouch(0, finger));
    EXPECT_EQ(finger.phase, static_cast<int32_t>(TouchPhase::kEnded));
    ASSERT_TRUE(table.GetTouch(1, pointer));
    EXPECT_EQ(pointer.phase, static_cast<int32_t>(TouchPhase::kStationary)) << "the held mouse is not cancelled";
}

// The view an input script's touches lie in, answered by the table's host before SDL's input.
const char kScriptView = 0;

// The address of kScriptView identifies the view; its value is not read. Another view gets false,
// with width and height untouched.
bool ScriptViewSize(const void* view, float& width, float& height)
{
    if (view != &kScriptView)
        return false;
    width = 750.0f;
    height = 1334.0f;
    return true;
}

bool ScriptScreenSize(float& width, float& height)
{
    width = 750.0f;
    height = 1334.0f;
    return true;
}

// The table's host before SDL's input started (an input script's route) goes on answering for its
// own view, so its touches are kept beside SDL's; Stop gives the table back to it.
TEST_F(SDLInputTest, TheTablesEarlierHostKeepsTheTouchesOfItsView)
{
    // SetUp has already started the backend, so it is stopped first; the earlier host must be in
    // place before Start takes over the table.
    sdl.Stop();
    TouchTableHost earlier;
    earlier.viewSize = &ScriptViewSize;
    earlier.mainView = &kScriptView;
    earlier.screenSize = &ScriptScreenSize;
    TouchTable& table = GetTouchTable();
    table.SetHost(earlier);
    float expectedX = 0, expectedY = 0;
    // Worked out while the earlier host alone answers: y flips against the screen's height, 1334 -
    // 150 = 1184, and x stays 125. The same numbers must come out once the backend runs.
    table.ViewPointToScreen(expectedX, expectedY, 125.0f, 150.0f, &kScriptView);
    ASSERT_FLOAT_EQ(expectedX, 125.0f);
    ASSERT_FLOAT_EQ(expectedY, 1334.0f - 150.0f);
    ASSERT_TRUE(sdl.Start(&view));
    PlatformTouch scripted;
    scripted.identity = &scripted;
    scripted.view = &kScriptView;
    scripted.locationX = 125.0f;
    scripted.locationY = 150.0f;
    const void* all[] = {scripted.identity};
    table.HandOverTouches(&scripted, 1, all, 1);
    Push(Finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f));
    EXPECT_EQ(sdl.Pump(), 1u);
    table.UpdateTouchPhases();
    ASSERT_EQ(table.GetTouchCount(), 2u) << "the script's touch and SDL's finger";
    TouchRecord record{};
    // The script's touch was handed over before the finger was pumped, so it has index 0.
    ASSERT_TRUE(table.GetTouch(0, record));
    EXPECT_FLOAT_EQ(record.positionX, expectedX) << "placed by the earlier host's view";
    EXPECT_FLOAT_EQ(record.positionY, expectedY);

    sdl.Stop();
    EXPECT_EQ(table.GetHost().viewSize, &ScriptViewSize);
    EXPECT_EQ(table.GetHost().mainView, &kScriptView);
    ASSERT_TRUE(sdl.Start(&view));
}

TEST_F(SDLInputTest, KeysReachTheInputManagerByName)
{
    Push(Key(SDL_KEYDOWN, SDLK_a));
    Push(Key(SDL_KEYDOWN, SDLK_LCTRL));
    sdl.Pump();
    EXPECT_TRUE(input->GetKeyDown(KeyNameToCode("a")));
    EXPECT_TRUE(input->GetKey(KeyNameToCode("left ctrl")));
    // Ends the frame in which the keys went down, so that the release is seen in a frame of its
    // own.
    input->InputEndFrame();
    Push(Key(SDL_KEYUP, SDLK_a));
    Push(Text("q"));
    sdl.Pump();
    EXPECT_TRUE(input->GetKeyUp(KeyNameToCode("a")));
    EXPECT_STREQ(input->GetInputString().c_str(), "q") << "text without a keyboard is the input string";
}

// With a keyboard shown, typed text joins its text and stays out of the input string: "ab" and
// "cd" give "abcd". Return leaves status 1, Escape status 2.
TEST_F(SDLInputTest, TextReturnAndEscapeDriveTheOnScreenKeyboard)
{
    SetKeyboardHostView(&view);
    KeyboardCreate(0, true, false, false, false, "ab", "", 0);
    KeyboardShow();
    Push(Text("cd"));
    sdl.Pump();
    EXPECT_TRUE(SDL_IsTextInputActive()) << "text input runs while the keyboard has the focus";
    EXPECT_EQ(KeyboardGetText(), "abcd");
    EXPECT_TRUE(input->GetInputString().empty());
    Push(Key(SDL_KEYDOWN, SDLK_RETURN));
    sdl.Pump();
    EXPECT_EQ(KeyboardGetStatus(), 1);

    KeyboardCreate(0, true, false, false, false, "xy", "", 0);
    KeyboardShow();
    Push(Text("z"));
    Push(Key(SDL_KEYDOWN, SDLK_ESCAPE));
    sdl.Pump();
    EXPECT_EQ(KeyboardGetStatus(), 2);
    // After Escape the text is the one the keyboard was opened with, without the "z" typed before
    // it.
    EXPECT_EQ(KeyboardGetText(), "xy");
}

TEST_F(SDLInputTest, AWindowSizeChangeResizesTheView)
{
    SDL_Event resize{};
    resize.type = SDL_WINDOWEVENT;
    resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    resize.window.data1 = 640;
    resize.window.data2 = 360;
    Push(resize);
    EXPECT_EQ(sdl.Pump(), 1u);
    EXPECT_DOUBLE_EQ(view.GetBounds().size.width, 640);
    EXPECT_DOUBLE_EQ(view.GetBounds().size.height, 360);
    EXPECT_DOUBLE_EQ(window.GetBounds().size.width, 640);
    EXPECT_TRUE(view.NeedsLayout());
    // The height is still 360: one empty side is enough for the event to be refused and left out
    // of the count.
    resize.window.data1 = 0;
    Push(resize);
    EXPECT_EQ(sdl.Pump(), 0u) << "an empty size is ignored";
    EXPECT_DOUBLE_EQ(view.GetBounds().size.width, 640);
}
} // namespace

namespace
{
// Both pumps drain the same SDL queue, so when the screens do the polling, the backend gets its
// events through the forwarder. Sync is not needed here: HandleEvent turns a key away before it
// looks at the list of screens.
TEST_F(SDLInputTest, TheScreensPumpForwardsTheEventsItDoesNotHandle)
{
    ASSERT_TRUE(SDLScreens::Start());
    SDLInput::ForwardFromScreens(&sdl);
    Push(Key(SDL_KEYDOWN, SDLK_b));
    EXPECT_EQ(SDLScreens::Pump(), 1u);
    EXPECT_TRUE(input->GetKeyDown(KeyNameToCode("b")));
    // Without a forwarder the next key is still taken off the queue, but it is neither counted nor
    // seen by the input manager.
    SDLInput::ForwardFromScreens(nullptr);
    Push(Key(SDL_KEYDOWN, SDLK_c));
    EXPECT_EQ(SDLScreens::Pump(), 0u);
    EXPECT_FALSE(input->GetKey(KeyNameToCode("c")));
    SDLScreens::Stop();
    UIScreen::DestroyMainScreen();
}
} // namespace

namespace
{
// Feedback becomes a rumble strength: 1.0 for a heavy impact, 0.2 for a selection change, 0.8 for
// an error notification.
TEST(SDLInputRumble, HapticFeedbackRumblesEveryConnectedPad)
{
    ASSERT_TRUE(SetControllerSource(ControllerSourceKind::kScripted));
    ASSERT_EQ(ConnectScriptedPad({}), 0);
    ASSERT_EQ(ConnectScriptedPad({}), 1);
    uikit::UIImpactFeedbackGenerator heavy(uikit::UIImpactFeedbackStyle::Heavy);
    heavy.impactOccurred();
    EXPECT_FLOAT_EQ(ScriptedPadRumble(0), 1.0f) << "linked in, the backend observes the generators";
    EXPECT_FLOAT_EQ(ScriptedPadRumble(1), 1.0f);
    uikit::UISelectionFeedbackGenerator selection;
    selection.selectionChanged();
    EXPECT_FLOAT_EQ(ScriptedPadRumble(0), 0.2f);
    selection.prepare();
    EXPECT_FLOAT_EQ(ScriptedPadRumble(0), 0.2f) << "preparing does not rumble";
    uikit::UINotificationFeedbackGenerator notification;
    notification.notificationOccurred(uikit::UINotificationFeedbackType::Error);
    EXPECT_FLOAT_EQ(ScriptedPadRumble(1), 0.8f);
    SetControllerSource(ControllerSourceKind::kAbsent);
    // The strength is worked out even with no pad to receive it, so the call still returns 0.3.
    EXPECT_FLOAT_EQ(RumbleForFeedback({uikit::FeedbackKind::Impact, 0, 1, 0}), 0.3f) << "no pads: nothing to rumble";
    uikit::ClearRecordedFeedback();
}
} // namespace
