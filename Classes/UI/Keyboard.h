#pragma once
// KeyboardDelegate: the process's single controller of the on-screen keyboard for text entry that
// scripts ask for. It owns one multi-line text view and one single-line text field, shows the one a
// request asks for above the system keyboard, keeps it placed as the keyboard moves, enforces the
// character limit while the user types, and answers text, selection and a status to the engine
// through the C entry points below (the engine's keyboard object is their only caller).
//
// The system keyboard on this host is the HostKeyboard below: it appears when a control takes the
// focus (at the rectangle the host option gives, in game-view points) and goes when the control
// lets it go; input scripts and the SDL backend type into it, press Done or Cancel, and move it.
//
// Status codes: 0 visible and editing, 1 done, 2 cancelled, 3 lost focus. Lengths, ranges and the
// limit count UTF-16 units, as the phone's text does.
//
// Hiding is delayed by 0.05 s on the main run loop, so that a new show in between keeps the input.
// Threads: main thread only (controls, notifications, delayed messages on the main run loop).

#include <cstdint>
#include <memory>
#include <string>

#include "PlatformDependent/Linux/Foundation/NSRunLoop.h"
#include "PlatformDependent/Linux/UIKit/UIView.h"

struct KeyboardParams
{
    const char* text = nullptr;
    const char* placeholder = nullptr;
    int32_t keyboardType = 0;
    int32_t autocorrectionType = 0;
    int32_t appearance = 0;
    uint8_t multiline = 0;
    uint8_t secure = 0;
    int32_t characterLimit = 0;
};

struct NSRange
{
    uint32_t location = 0;
    uint32_t length = 0;
};

inline constexpr int32_t kKeyboardStatusVisible = 0;
inline constexpr int32_t kKeyboardStatusDone = 1;
inline constexpr int32_t kKeyboardStatusCanceled = 2;
inline constexpr int32_t kKeyboardStatusLostFocus = 3;

class KeyboardDelegate;

// A text control of the layer: the text (UTF-16), the selection, the input traits and the focus.
class UITextInputView : public UIView
{
public:
    explicit UITextInputView(const CGRect& frame) : UIView(frame) {}
    std::u16string text;
    NSRange selection;
    int32_t keyboardType = 0, autocorrectionType = 0, keyboardAppearance = 0, autocapitalizationType = 0;
    int32_t returnKeyType = 0;
    bool secureTextEntry = false;
    std::string placeholder;
    float fontSize = 0.0f;
    bool firstResponder = false;
    UIView* inputAccessoryView = nullptr;
};
class UIToolbar : public UIView
{
public:
    UIToolbar() : UIView(CGRect{}) {}
};

class KeyboardDelegate
{
public:
    // Creates the singleton at start-up (a second call fails an assertion).
    static void Initialize();
    // The singleton, created on first use.
    static KeyboardDelegate& Instance();
    // The singleton or null.
    static KeyboardDelegate* Existing();
    // Tests only: the singleton goes (a program never destroys it).
    static void DestroyForTests();
    static void StartReorientation();
    static void FinishReorientation();

    void setKeyboardParams(const KeyboardParams& params);
    void show();
    void hide();
    void textInputDone();
    void textInputCancel();
    void textInputLostFocus();

    // Typing: the control's change request (the limit applies) and the return key.
    bool shouldChangeCharactersInRange(NSRange range, const std::u16string& replacement);
    bool textFieldShouldReturn();

    // The system keyboard's notifications, with its rectangle in the window's points.
    void keyboardDidShow(const CGRect& keyboard);
    void keyboardDidChangeFrame(const CGRect& keyboard);
    void keyboardWillHide();

    std::string getText() const;
    void setText(const char* utf8);
    NSRange querySelection() const;
    // Clamped to the text: a location or length past the end stops at the end.
    void assignSelection(NSRange range);
    CGRect queryArea() const;

    bool active() const { return m_Active; }
    int32_t status() const { return m_Status; }
    int32_t characterLimit() const { return m_CharacterLimit; }
    void setCharacterLimit(int32_t limit) { m_CharacterLimit = limit; }
    bool multiline() const { return m_Multiline; }

    // The parts, for the host keyboard and tests.
    UITextInputView& textView() { return *m_TextView; }
    UITextInputView& textField() { return *m_TextField; }
    UIView* editView() const { return m_EditView; }
    UITextInputView* inputView() const { return m_InputView; }
    UITextInputView& currentControl() { return m_Multiline ? *m_TextView : *m_TextField; }
    const UITextInputView& currentControl() const { return m_Multiline ? *m_TextView : *m_TextField; }
    float fieldWidthConstraint() const { return m_WidthConstraint; }
    // A hide is waiting to run.
    bool hidePending() const;

    ~KeyboardDelegate();

private:
    class DelayedHide;
    KeyboardDelegate();

    void showUI();
    void hideUI();
    void hideUIDelayed();
    void cancelDelayed();
    void setTextInputTraits(UITextInputView& control, const KeyboardParams& params, int32_t capitalization);
    bool currentTextShouldChange(UITextInputView& control, NSRange range, const std::u16string& replacement);
    void positionInput(const CGRect& keyboard, double x, double y);
    void updateInputHidden();
    void systemHideKeyboard();
    void placeFromNotification(const CGRect& keyboard);
    CGRect toGameView(const CGRect& windowRect) const;
    void resign(UITextInputView& control);

    std::unique_ptr<UITextInputView> m_TextView;
    std::unique_ptr<UIToolbar> m_ViewToolbar;
    float m_WidthConstraint = 0.0f;
    std::unique_ptr<UITextInputView> m_TextField;
    std::unique_ptr<UIToolbar> m_FieldToolbar;
    UITextInputView* m_InputView = nullptr;
    UIView* m_EditView = nullptr;
    KeyboardParams m_CachedKeyboardParam;
    std::string m_CachedText, m_CachedPlaceholder; // what m_CachedKeyboardParam points at
    CGRect m_Area{};
    std::u16string m_InitialText;
    bool m_Multiline = false;
    bool m_Active = false;
    int32_t m_Status = 0;
    int32_t m_CharacterLimit = 0;
    bool m_Rotating = false;
    std::unique_ptr<DelayedHide> m_DelayedHide;
};

// ---- The host's system keyboard ----

// The keyboard's rectangle in game-view points when it appears: the one set here, else the host
// option "keyboard-frame" ("X,Y,W,H", boot.config or the command line), else the bottom 216 points
// of the game view. An option that is not four numbers with a size of at least 0 is refused
// (logged once) and the default holds.
inline constexpr char kKeyboardFrameOption[] = "keyboard-frame";
void SetHostKeyboardFrame(const CGRect& frame);
// Tests only: the host keyboard as at start-up (no frame set or moved to, no host view, the
// option's refusal not yet logged), so a test's keyboard does not reach the next test.
void ResetHostKeyboardForTests();
// The view the keyboard places its input in, in place of the game view (hosts without one, tests);
// null asks the game view again.
void SetKeyboardHostView(UIView* view);
UIView* KeyboardHostView();
// What a user does on the keyboard: false when no control has the focus.
bool HostKeyboardType(const char* utf8);
bool HostKeyboardDone();
bool HostKeyboardCancel();
// The keyboard moves to this rectangle (game-view points) and says so.
bool HostKeyboardMove(const CGRect& frame);

// ---- C entry points ----

void KeyboardCreate(int32_t type, bool autocorrection, bool multiline, bool secure, bool alert,
                    const char* text, const char* placeholder, int32_t characterLimit);
void KeyboardShow();
void KeyboardHide();
void KeyboardSetText(const char* text);
std::string KeyboardGetText();
bool KeyboardIsActive();
int32_t KeyboardGetStatus();
void KeyboardSetCharacterLimit(int32_t limit);
void KeyboardGetSelection(int32_t& location, int32_t& length);
void KeyboardSetSelection(int32_t location, int32_t length);
