/*
 * Runs the on-screen text input: one KeyboardDelegate owns a single-line field in a toolbar and a
 * multi-line text view, and the engine reaches it through a table of calls. A request first fills
 * the control with setKeyboardParams, then show gives it the focus and places it above the
 * keyboard's rectangle. Hiding is delayed through the run loop, so a new show can cancel it; when
 * it fires, the control loses the focus and its view is removed. The HostKeyboard functions play
 * the system keyboard's part and act on the delegate only while a control has the focus. The
 * status records how the editing ended, and after a cancel the text reads as it was at the start.
 */
#include "Classes/UI/Keyboard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Classes/DeviceSettings.h"
#include "Classes/DurezAppController.h"
#include "Classes/UI/DurezView.h"
#include "PlatformDependent/Linux/HostKeyboard.h"
#include "PlatformDependent/iPhonePlayer/TouchInput/TouchTable.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Runtime/Utilities/UnicodeConversion.h"

namespace
{
constexpr int64_t kHideDelayNs = 50'000'000; // 0.05 s
constexpr double kDefaultKeyboardHeight = 216.0;
constexpr int32_t kCapitalizationNone = 0;
constexpr int32_t kCapitalizationSentences = 2;

// Never destroyed in a running program (the run loop it schedules on may go first at exit); tests
// destroy it through DestroyForTests.
KeyboardDelegate*& Singleton()
{
    static KeyboardDelegate* instance = nullptr;
    return instance;
}

struct HostKeyboardState
{
    bool hasFrame = false;
    CGRect frame{};
    UIView* view = nullptr;
    bool refusedOptionLogged = false; // the "keyboard-frame" option's refusal is logged once
};

HostKeyboardState& Host()
{
    static HostKeyboardState state;
    return state;
}

std::u16string ToUtf16(const char* utf8)
{
    if (utf8 == nullptr)
        return {};
    const size_t bytes = std::char_traits<char>::length(utf8);
    // The byte count is a sufficient size: UTF-8 takes one to three bytes for one UTF-16 unit and
    // four bytes for two, so the units never outnumber the bytes.
    std::u16string out(bytes, u'\0');
    size_t units = 0;
    if (!Utf8ToUtf16(utf8, bytes, out.data(), &units))
    {
        WarningString("keyboard: the text is not UTF-8 and was dropped");
        return {};
    }
    out.resize(units);
    return out;
}

std::string ToUtf8(const std::u16string& text)
{
    // Four bytes for each unit is more than enough, as a UTF-16 unit needs at most three in UTF-8;
    // the string is cut to the real length afterwards.
    std::string out(text.size() * 4, '\0');
    size_t bytes = 0;
    Utf16ToUtf8(text.data(), text.size(), out.data(), &bytes);
    out.resize(bytes);
    return out;
}

// "X,Y,W,H" of the host option; false (logged once) when it is not that.
bool FrameFromOption(CGRect& out)
{
    const char* text = BootConfigGetValue(GetBootConfigData(), kKeyboardFrameOption, 0);
    if (text == nullptr)
        return false;
    double x = 0, y = 0, w = 0, h = 0;
    char rest = 0;
    // The trailing %c catches leftovers: "0,300,480,216" converts four items and is accepted,
    // while "0,300,480,216px" converts five and is refused. The finite checks are needed because
    // %lf also reads "nan" and "inf".
    if (std::sscanf(text, "%lf,%lf,%lf,%lf%c", &x, &y, &w, &h, &rest) == 4 && std::isfinite(x) &&
        std::isfinite(y) && std::isfinite(w) && std::isfinite(h) && w >= 0 && h >= 0)
    {
        out = CGRectMake(x, y, w, h);
        return true;
    }
    if (!Host().refusedOptionLogged)
    {
        Host().refusedOptionLogged = true;
        ErrorStringMsg("keyboard: \"%s\" is not X,Y,W,H ('%s'); the keyboard takes the bottom of the view",
                       kKeyboardFrameOption, text);
    }
    return false;
}

// The system keyboard's rectangle when it appears, in game-view points.
CGRect HostKeyboardRect()
{
    // A frame set by the host wins over the boot option, which wins over the default. In a 1024 by
    // 768 view the default is (0, 552, 1024, 216), since 768 - 216 = 552.
    const HostKeyboardState& host = Host();
    if (host.hasFrame)
        return host.frame;
    if (CGRect option; FrameFromOption(option))
        return option;
    const UIView* view = KeyboardHostView();
    const CGRect bounds = view != nullptr ? view->GetBounds() : CGRect{};
    return CGRectMake(0, bounds.size.height - kDefaultKeyboardHeight, bounds.size.width,
                      kDefaultKeyboardHeight);
}

// Window points from game-view points (the keyboard's notifications speak in the window's).
CGRect ToWindow(const CGRect& rect)
{
    // The inverse of toGameView: with the view at y 20, game y 552 becomes window y 572, and
    // toGameView takes the 20 off again.
    const UIView* view = KeyboardHostView();
    const CGPoint origin = view != nullptr ? view->GetFrame().origin : CGPoint{};
    return CGRectMake(rect.origin.x + origin.x, rect.origin.y + origin.y, rect.size.width, rect.size.height);
}

CGRect Union(const CGRect& a, const CGRect& b)
{
    // An empty rectangle is left out rather than merged; otherwise an all-zero area would stretch
    // the result to the origin. For example, (0, 552, 1024, 216) with (0, 512, 1024, 40) gives (0,
    // 512, 1024, 256).
    const bool aEmpty = a.size.width <= 0 || a.size.height <= 0;
    const bool bEmpty = b.size.width <= 0 || b.size.height <= 0;
    if (aEmpty)
        return b;
    if (bEmpty)
        return a;
    const double x0 = std::min(a.origin.x, b.origin.x), y0 = std::min(a.origin.y, b.origin.y);
    const double x1 = std::max(a.origin.x + a.size.width, b.origin.x + b.size.width);
    const double y1 = std::max(a.origin.y + a.size.height, b.origin.y + b.size.height);
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

// The keyboard's table for the engine (HostKeyboard.h).
std::string GetTextCall()
{
    return KeyboardGetText();
}

// The entries are positional, so their order must match the fields of HostKeyboardCalls.
const HostKeyboardCalls kKeyboardCalls{
    KeyboardCreate,       KeyboardShow,        KeyboardHide,      KeyboardSetText,
    GetTextCall,          KeyboardIsActive,    KeyboardGetStatus, KeyboardSetCharacterLimit,
    KeyboardGetSelection, KeyboardSetSelection};

struct KeyboardCallsRegistrar
{
    // Runs during static initialisation. The table is defined above the registrar in the same
    // file, so it is ready first, and its static lifetime keeps the registered pointer valid.
    KeyboardCallsRegistrar() { SetHostKeyboardCalls(&kKeyboardCalls); }
};
const KeyboardCallsRegistrar gKeyboardCallsRegistrar;
} // namespace

// The delayed hide: a run-loop source that fires once at its deadline.
class KeyboardDelegate::DelayedHide : public NSRunLoopSource
{
public:
    explicit DelayedHide(KeyboardDelegate& owner) : m_Owner(owner) {}
    // Takes the source out of the run loop so that the loop keeps no pointer to a destroyed
    // object.
    ~DelayedHide() override { NSRunLoop::Main().RemoveSource(this); }
    int64_t NextFireNs() const override { return m_Deadline; }
    void Fire(int64_t) override
    {
        // The deadline is cleared before the callback because hideUIDelayed can schedule a new
        // hide, by way of resign and textInputDone; clearing it afterwards would wipe that new
        // deadline.
        m_Deadline = kNever;
        m_Owner.hideUIDelayed();
    }
    void Schedule()
    {
        m_Deadline = NSRunLoop::Main().NowNs() + kHideDelayNs;
        NSRunLoop::Main().AddSource(this);
    }
    // Cancelling only removes the deadline; the source is not taken out of the run loop, and
    // Schedule can arm it again.
    void Cancel() { m_Deadline = kNever; }
    bool Pending() const { return m_Deadline != kNever; }

private:
    KeyboardDelegate& m_Owner;
    int64_t m_Deadline = kNever;
};

// ---- Life ----

KeyboardDelegate::KeyboardDelegate()
{
    m_TextView = std::make_unique<UITextInputView>(CGRectMake(0, 0, 480, 30));
    m_TextView->fontSize = 18;
    m_TextView->SetHidden(true);
    m_TextField = std::make_unique<UITextInputView>(CGRectMake(0, 0, 120, 30));
    m_TextField->fontSize = 20;
    m_WidthConstraint = 120.0f;
    // The toolbars' touches never reach the engine's touch input.
    m_ViewToolbar = std::make_unique<UIToolbar>();
    m_FieldToolbar = std::make_unique<UIToolbar>();
    GetTouchTable().SetViewTouchProcessing(m_ViewToolbar.get(),
                                           static_cast<int32_t>(ViewTouchProcessing::kIgnored));
    GetTouchTable().SetViewTouchProcessing(m_FieldToolbar.get(),
                                           static_cast<int32_t>(ViewTouchProcessing::kIgnored));
    m_FieldToolbar->AddSubview(m_TextField.get());
    m_DelayedHide = std::make_unique<DelayedHide>(*this);
    // Other methods dereference m_InputView and m_EditView without a check, so both must point at
    // a control from construction on. The single-line pair is the starting choice.
    m_InputView = m_TextField.get();
    m_EditView = m_FieldToolbar.get();
    m_EditView->SetHidden(true);
}

// Defined here because DelayedHide is complete only in this file, and the unique_ptr that owns it
// needs the complete type to delete it.
KeyboardDelegate::~KeyboardDelegate() = default;

void KeyboardDelegate::Initialize()
{
    AssertMsg(Singleton() == nullptr, "[KeyboardDelegate Initialize] called after creating keyboard");
    if (Singleton() == nullptr)
        Singleton() = new KeyboardDelegate();
}

KeyboardDelegate& KeyboardDelegate::Instance()
{
    if (Singleton() == nullptr)
        Singleton() = new KeyboardDelegate();
    return *Singleton();
}

KeyboardDelegate* KeyboardDelegate::Existing()
{
    // Returns null rather than creating the delegate, so rotations, queries and hide calls made
    // before the first keyboard have no side effect.
    return Singleton();
}

void KeyboardDelegate::DestroyForTests()
{
    if (KeyboardDelegate* keyboard = Singleton())
    {
        // The edit view leaves its superview first, while it still exists; the delete then
        // destroys the controls with their owner.
        keyboard->m_EditView->RemoveFromSuperview();
        delete keyboard;
        Singleton() = nullptr;
    }
}

void KeyboardDelegate::StartReorientation()
{
    // The flag makes systemHideKeyboard ignore hide events, so the area and the active state
    // survive the turn. It is set only for an active keyboard, but FinishReorientation clears it
    // in every case.
    if (KeyboardDelegate* keyboard = Existing(); keyboard != nullptr && keyboard->m_Active)
        keyboard->m_Rotating = true;
}

void KeyboardDelegate::FinishReorientation()
{
    if (KeyboardDelegate* keyboard = Existing())
        keyboard->m_Rotating = false;
}

// ---- Requests ----

void KeyboardDelegate::setKeyboardParams(const KeyboardParams& p)
{
    // Reusing a visible keyboard keeps its focus when the compared settings match. If one differs,
    // the old control is closed at once, which must happen before m_InputView and m_EditView are
    // switched below, or the wrong control would be resigned.
    if (!m_EditView->IsHidden())
    {
        cancelDelayed();
        const KeyboardParams& c = m_CachedKeyboardParam;
        if (p.multiline != c.multiline || p.secure != c.secure || p.keyboardType != c.keyboardType ||
            p.autocorrectionType != c.autocorrectionType || p.appearance != c.appearance)
            hideUIDelayed();
    }
    m_CachedText = p.text != nullptr ? p.text : "";
    m_CachedPlaceholder = p.placeholder != nullptr ? p.placeholder : "";
    m_CachedKeyboardParam = p;
    // The copied struct still holds the caller's pointers; they are redirected to the delegate's
    // own strings so that the cache does not depend on the caller's memory.
    m_CachedKeyboardParam.text = m_CachedText.c_str();
    m_CachedKeyboardParam.placeholder = m_CachedPlaceholder.c_str();
    // A keyboard that is still active gets a delayed hide, which the show that follows cancels.
    // Without a show within the delay, it closes.
    if (m_Active)
        hide();

    // Kept apart from the control's text because getText returns it after a cancel.
    m_InitialText = ToUtf16(p.text);
    m_CharacterLimit = p.characterLimit;
    m_Multiline = p.multiline != 0;
    // Keyboard types 3, 7 and 10 turn automatic capitals off; the others capitalise sentences.
    const bool noCapitals = p.keyboardType == 3 || p.keyboardType == 7 || p.keyboardType == 10;
    const int32_t capitalization = noCapitals ? kCapitalizationNone : kCapitalizationSentences;
    UITextInputView& control = currentControl();
    control.text = m_InitialText;
    setTextInputTraits(control, p, capitalization);
    // An empty selection at the end of the text puts the caret after the initial text.
    control.selection = NSRange{static_cast<uint32_t>(control.text.size()), 0};
    if (!m_Multiline)
        control.placeholder = m_CachedPlaceholder;
    m_InputView = m_Multiline ? m_TextView.get() : m_TextField.get();
    // The text view is its own edit view, while the single-line field sits inside a toolbar that
    // is shown and moved in its place. systemHideKeyboard relies on this difference.
    m_EditView = m_Multiline ? static_cast<UIView*>(m_TextView.get()) : m_FieldToolbar.get();
    // Set after the possible hideUIDelayed above, whose end-of-editing step may have left the
    // status at done.
    m_Status = kKeyboardStatusVisible;
    m_Active = true;
}

void KeyboardDelegate::setTextInputTraits(UITextInputView& control, const KeyboardParams& p,
                                          int32_t capitalization)
{
    control.keyboardType = p.keyboardType;
    control.autocorrectionType = p.autocorrectionType;
    control.secureTextEntry = p.secure != 0;
    control.keyboardAppearance = p.appearance;
    control.autocapitalizationType = capitalization;
}

void KeyboardDelegate::show()
{
    showUI();
}

void KeyboardDelegate::showUI()
{
    cancelDelayed();
    // With the focus already held, cancelling the pending hide is all that is needed: the keyboard
    // stays up and is not placed a second time.
    if (m_InputView->firstResponder)
        return;
    // The view is attached hidden and becomes visible only in updateInputHidden, after
    // positionInput has given it a frame.
    m_EditView->SetHidden(true);
    if (UIView* view = KeyboardHostView())
        view->AddSubview(m_EditView);
    if (m_Multiline)
        m_TextView->inputAccessoryView = m_ViewToolbar.get(); // textViewShouldBeginEditing
    m_InputView->firstResponder = true;
    // The system keyboard comes up for the control that took the focus.
    keyboardDidShow(ToWindow(HostKeyboardRect()));
}

void KeyboardDelegate::hide()
{
    hideUI();
}

void KeyboardDelegate::hideUI()
{
    cancelDelayed();
    // Any earlier deadline is replaced, so the 0.05 s count from the latest request.
    m_DelayedHide->Schedule();
}

void KeyboardDelegate::cancelDelayed()
{
    m_DelayedHide->Cancel();
}

bool KeyboardDelegate::hidePending() const
{
    return m_DelayedHide->Pending();
}

void KeyboardDelegate::hideUIDelayed()
{
    // Can run again with the focus already gone, since ending a text field's editing schedules
    // another hide; resign then returns at once and the remaining steps just repeat.
    resign(*m_InputView);
    m_EditView->RemoveFromSuperview();
    m_EditView->SetHidden(true);
}

// Letting the focus go: the system keyboard goes, and a text field ends its editing.
void KeyboardDelegate::resign(UITextInputView& control)
{
    if (!control.firstResponder)
        return;
    // The focus must be dropped before keyboardWillHide: systemHideKeyboard keeps m_Active set
    // while a multi-line view is still first responder.
    control.firstResponder = false;
    keyboardWillHide();
    if (&control == m_TextField.get())
        textInputDone(); // the end-of-editing notification
}

void KeyboardDelegate::textInputDone()
{
    // Only a visible status becomes done. The delayed hide passes through here too, and a cancel
    // or a lost focus recorded earlier must survive it.
    if (m_Status == kKeyboardStatusVisible)
        m_Status = kKeyboardStatusDone;
    hide();
}

void KeyboardDelegate::textInputCancel()
{
    // Overrides whatever the status was, and from here on getText returns the initial text. The
    // control itself keeps the typed text and its focus until the delayed hide runs.
    m_Status = kKeyboardStatusCanceled;
    hide();
}

void KeyboardDelegate::textInputLostFocus()
{
    if (m_Status == kKeyboardStatusVisible)
        m_Status = kKeyboardStatusLostFocus;
    hide();
}

bool KeyboardDelegate::textFieldShouldReturn()
{
    textInputDone();
    return true;
}

// ---- Typing ----

bool KeyboardDelegate::shouldChangeCharactersInRange(NSRange range, const std::u16string& replacement)
{
    UITextInputView& control = currentControl();
    // The sum is made in 64 bits so that it cannot wrap: location 4294967295 with length 2 would
    // come out as 1 in 32 bits and pass the check.
    const uint64_t end = static_cast<uint64_t>(range.location) + range.length;
    if (end > control.text.size())
        return false;
    return currentTextShouldChange(control, range, replacement);
}

bool KeyboardDelegate::currentTextShouldChange(UITextInputView& control, NSRange range,
                                               const std::u16string& replacement)
{
    const uint32_t c = static_cast<uint32_t>(control.text.size());
    const uint32_t n = c + static_cast<uint32_t>(replacement.size()) - range.length;
    const int64_t limit = m_CharacterLimit;
    // True leaves the edit to the caller. A limit of 0 means no limit, and an edit that shortens
    // the text is allowed even if the result is still over the limit.
    if (static_cast<int64_t>(n) <= limit || limit == 0 || n < c)
        return true;
    const int64_t kept = static_cast<int64_t>(c) - range.length;
    // Room is what the limit leaves after the selection is removed. With limit 10, 8 units of
    // text, 2 selected and 6 typed, 6 are kept and 4 of the typed units fit. The comparison stops
    // a negative difference from turning into a huge size_t.
    const size_t fits = kept < limit ? static_cast<size_t>(limit - kept) : 0;
    const std::u16string prefix = replacement.substr(0, std::min(fits, replacement.size()));
    // The shortened edit is applied here and false is returned, so the caller must not insert the
    // text again.
    control.text.replace(range.location, range.length, prefix);
    control.selection = NSRange{static_cast<uint32_t>(range.location + prefix.size()), 0};
    return false;
}

// ---- Placement ----

CGRect KeyboardDelegate::toGameView(const CGRect& windowRect) const
{
    const UIView* view = KeyboardHostView();
    const CGPoint origin = view != nullptr ? view->GetFrame().origin : CGPoint{};
    return CGRectMake(windowRect.origin.x - origin.x, windowRect.origin.y - origin.y, windowRect.size.width,
                      windowRect.size.height);
}

void KeyboardDelegate::placeFromNotification(const CGRect& keyboard)
{
    const CGRect k = toGameView(keyboard);
    const UIView* view = KeyboardHostView();
    const double height = view != nullptr ? view->GetFrame().size.height : 0.0;
    // The reported y is replaced: the keyboard is taken to sit on the bottom edge, so in a view
    // 768 high a 216-point keyboard gets y 552.
    const double y = height - k.size.height;
    positionInput(CGRectMake(k.origin.x, y, k.size.width, k.size.height), k.origin.x, y);
}

void KeyboardDelegate::keyboardDidShow(const CGRect& keyboard)
{
    if (m_InputView == nullptr)
        return;
    placeFromNotification(keyboard);
    m_Active = true;
}

void KeyboardDelegate::keyboardDidChangeFrame(const CGRect& keyboard)
{
    // Set before the test because systemHideKeyboard may clear it again. A frame that starts at or
    // below the view's bottom counts as hidden: with a height of 768, y 768 hides and y 552
    // places.
    m_Active = true;
    const CGRect k = toGameView(keyboard);
    const UIView* view = KeyboardHostView();
    const double bottom = view != nullptr ? view->GetBounds().size.height : 0.0;
    if (k.origin.y >= bottom)
        systemHideKeyboard();
    else
        placeFromNotification(keyboard);
}

void KeyboardDelegate::keyboardWillHide()
{
    systemHideKeyboard();
}

void KeyboardDelegate::positionInput(const CGRect& keyboard, double x, double y)
{
    const UIView* view = KeyboardHostView();
    const UIEdgeInsets insets = view != nullptr ? view->GetSafeAreaInsets() : UIEdgeInsets{};
    const double l = insets.left, r = insets.right;
    if (m_Multiline)
    {
        // The multi-line view ends at the keyboard's top edge: for y 552 it starts at 477 above
        // 300 DPI and at 452 otherwise. The side insets narrow the view itself.
        const double h = GetScreenDPI() > 300.0f ? 75.0 : 100.0;
        m_EditView->SetFrame(CGRectMake(l, y - h, keyboard.size.width - l - r, h));
    }
    else
    {
        m_EditView->SetFrame(CGRectMake(0, y - 40, keyboard.size.width, 40));
        CGRect field = m_InputView->GetFrame();
        // The bar spans the whole keyboard and only the field inside it yields to the insets. For
        // a width of 1024 with 44 on each side, the field gets 1024 - 88 - 174 = 762.
        field.size.width = keyboard.size.width - l - r - 174;
        m_InputView->SetFrame(field);
        m_WidthConstraint = static_cast<float>(field.size.width);
    }
    // Holds the keyboard alone; queryArea adds the edit view's frame while that view is visible.
    m_Area = CGRectMake(x, y, keyboard.size.width, keyboard.size.height);
    updateInputHidden();
}

void KeyboardDelegate::updateInputHidden()
{
    m_TextField->returnKeyType = 0;
    m_EditView->SetHidden(false);
    m_InputView->SetHidden(false);
}

void KeyboardDelegate::systemHideKeyboard()
{
    if (m_Rotating)
        return;
    // The cast succeeds only for the multi-line text view, which stays active while it has the
    // focus. The single-line toolbar is no text input, so hiding always makes it inactive.
    const auto* editable = dynamic_cast<const UITextInputView*>(m_EditView);
    m_Active = editable != nullptr && editable->firstResponder;
    m_EditView->SetHidden(true);
    m_Area = CGRect{};
}

CGRect KeyboardDelegate::queryArea() const
{
    return m_EditView->IsHidden() ? m_Area : Union(m_Area, m_EditView->GetFrame());
}

// ---- Text and selection ----

std::string KeyboardDelegate::getText() const
{
    return ToUtf8(m_Status == kKeyboardStatusCanceled ? m_InitialText : currentControl().text);
}

void KeyboardDelegate::setText(const char* utf8)
{
    UITextInputView& control = currentControl();
    control.text = ToUtf16(utf8);
    const uint32_t size = static_cast<uint32_t>(control.text.size());
    // The location is clamped first because the length depends on it: selection (5, 3) becomes (5,
    // 1) for 6 units of new text and (4, 0) for 4.
    control.selection.location = std::min(control.selection.location, size);
    control.selection.length = std::min(control.selection.length, size - control.selection.location);
}

NSRange KeyboardDelegate::querySelection() const
{
    return currentControl().selection;
}

void KeyboardDelegate::assignSelection(NSRange range)
{
    UITextInputView& control = currentControl();
    const uint32_t size = static_cast<uint32_t>(control.text.size());
    // Subtracting start from the size, rather than adding the length to it, keeps large lengths
    // from overflowing.
    const uint32_t start = std::min(range.location, size);
    control.selection = NSRange{start, std::min(range.length, size - start)};
}

// ---- The host's system keyboard ----

void SetHostKeyboardFrame(const CGRect& frame)
{
    // Storing the frame moves nothing by itself; the next show reads it, and HostKeyboardMove
    // passes it on at once.
    Host().frame = frame;
    Host().hasFrame = true;
}

void ResetHostKeyboardForTests()
{
    Host() = HostKeyboardState();
}

void SetKeyboardHostView(UIView* view)
{
    Host().view = view;
}

UIView* KeyboardHostView()
{
    if (Host().view != nullptr)
        return Host().view;
    // A view set by the host takes precedence over the game view. The result can still be null, so
    // callers check it and fall back to zero sizes and origins.
    return GetGameView();
}

namespace
{
KeyboardDelegate* Focused()
{
    // Creating a keyboard is not enough to receive input: the control must also have got the focus
    // through show.
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard != nullptr && keyboard->inputView() != nullptr && keyboard->inputView()->firstResponder
               ? keyboard
               : nullptr;
}
} // namespace

// Typed text replaces the selection, through the control's change check.
bool HostKeyboardType(const char* utf8)
{
    KeyboardDelegate* keyboard = Focused();
    if (keyboard == nullptr)
        return false;
    UITextInputView& control = keyboard->currentControl();
    const std::u16string typed = ToUtf16(utf8);
    const NSRange range = control.selection;
    // An empty selection makes this an insertion at the caret. When the check returns false, the
    // control already holds whatever part was accepted, and the function still reports true
    // because a focused control took the input.
    if (keyboard->shouldChangeCharactersInRange(range, typed))
    {
        control.text.replace(range.location, range.length, typed);
        control.selection = NSRange{static_cast<uint32_t>(range.location + typed.size()), 0};
    }
    return true;
}

bool HostKeyboardDone()
{
    KeyboardDelegate* keyboard = Focused();
    if (keyboard == nullptr)
        return false;
    keyboard->textFieldShouldReturn();
    return true;
}

bool HostKeyboardCancel()
{
    KeyboardDelegate* keyboard = Focused();
    if (keyboard == nullptr)
        return false;
    keyboard->textInputCancel();
    return true;
}

bool HostKeyboardMove(const CGRect& frame)
{
    SetHostKeyboardFrame(frame);
    KeyboardDelegate* keyboard = Focused();
    if (keyboard == nullptr)
        return false;
    // The delegate expects window points, as in a system notification, so the frame is converted
    // here and converted back there.
    keyboard->keyboardDidChangeFrame(ToWindow(frame));
    return true;
}

// ---- C entry points ----

void KeyboardCreate(int32_t type, bool autocorrection, bool multiline, bool secure, bool alert,
                    const char* text, const char* placeholder, int32_t characterLimit)
{
    KeyboardParams params;
    params.text = text;
    params.placeholder = placeholder;
    // Type 8 is passed on as type 0; other types go through unchanged.
    params.keyboardType = type == 8 ? 0 : type;
    params.autocorrectionType = autocorrection ? 0 : 1;
    params.appearance = alert ? 1 : 0;
    params.multiline = multiline ? 1 : 0;
    params.secure = secure ? 1 : 0;
    params.characterLimit = characterLimit;
    // Prepares the control only; the keyboard comes up with KeyboardShow. The text pointers need
    // to last just for this call, as the delegate makes its own copies.
    KeyboardDelegate::Instance().setKeyboardParams(params);
}

void KeyboardShow()
{
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        keyboard->show();
}

void KeyboardHide()
{
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        keyboard->textInputLostFocus();
}

void KeyboardSetText(const char* text)
{
    // Creates the delegate when there is none, unlike the calls that go through Existing.
    KeyboardDelegate::Instance().setText(text);
}

std::string KeyboardGetText()
{
    return KeyboardDelegate::Instance().getText();
}

bool KeyboardIsActive()
{
    const KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard != nullptr && keyboard->active();
}

int32_t KeyboardGetStatus()
{
    const KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    // Before any keyboard exists the status reads as canceled, not as visible.
    return keyboard != nullptr ? keyboard->status() : kKeyboardStatusCanceled;
}

void KeyboardSetCharacterLimit(int32_t limit)
{
    KeyboardDelegate::Instance().setCharacterLimit(limit);
}

void KeyboardGetSelection(int32_t& location, int32_t& length)
{
    location = 0;
    length = 0;
    if (const KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
    {
        const NSRange range = keyboard->querySelection();
        location = static_cast<int32_t>(range.location);
        length = static_cast<int32_t>(range.length);
    }
}

void KeyboardSetSelection(int32_t location, int32_t length)
{
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        keyboard->assignSelection(NSRange{static_cast<uint32_t>(std::max(location, 0)),
                                          static_cast<uint32_t>(std::max(length, 0))});
}
