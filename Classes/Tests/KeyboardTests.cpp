/*
 * Exercises the on-screen keyboard: its text and character limit, its status, the delayed hide and
 * its place over a host view. Tests open it with KeyboardCreate and KeyboardShow, play the user
 * through the HostKeyboard functions, and read the outcome from the Keyboard functions or the
 * single KeyboardDelegate. Done, cancel and hide set the status at once, but the input goes away
 * only when the main run loop passes a delay. Delegate, host keyboard and run loop are shared by
 * the whole process, so tests clean them up. The last part drives the same keyboard from a managed
 * TouchScreenKeyboard.
 */
#include <gtest/gtest.h>

#include <string>

#include "Classes/UI/Keyboard.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleInputDevices.h"
#include "PlatformDependent/Linux/HostKeyboard.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Runtime/Utilities/EngineClock.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

#include <cstring>

namespace
{
constexpr double kViewWidth = 400, kViewHeight = 800;

class KeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NSRunLoop::Main().SetVirtualClock(&clock);
        SetKeyboardHostView(&view);
        // The keyboard covers the lowest 300 of 800 units, so its top edge is at 500; the layout
        // checks below build on that.
        SetHostKeyboardFrame(CGRectMake(0, kViewHeight - 300, kViewWidth, 300));
    }
    void TearDown() override
    {
        // The delegate goes before the run loop is reset, and the clock is detached last: it is a
        // member of this fixture and dies right after.
        KeyboardDelegate::DestroyForTests();
        ResetHostKeyboardForTests();
        NSRunLoop::Main().Reset();
        NSRunLoop::Main().SetVirtualClock(nullptr);
    }

    // Runs the main run loop past the delayed hide.
    void PassHideDelay()
    {
        // Waits up to 100 ms of run loop time, which has to be longer than the hide delay, and
        // then lets the loop run what has come due.
        NSRunLoop::Main().WaitForNextEvent(NSRunLoop::Main().NowNs() + 100'000'000);
        NSRunLoop::Main().RunOnce();
    }

    // KeyboardCreate records the request and KeyboardShow puts it on screen; both are needed
    // before the keyboard counts as open.
    static KeyboardDelegate& Open(const char* text, int32_t limit = 0, bool multiline = false,
                                  int32_t type = 0)
    {
        KeyboardCreate(type, true, multiline, false, false, text, "name", limit);
        KeyboardShow();
        return KeyboardDelegate::Instance();
    }

    VirtualClock clock;
    UIView view{CGRectMake(0, 0, kViewWidth, kViewHeight)};
};

TEST_F(KeyboardTest, TheCharacterLimitAllowsTrimsOrRefusesAChange)
{
    struct Case
    {
        const char16_t* text;
        int32_t limit;
        NSRange range;
        const char16_t* replacement;
        // False tells the caller not to apply the change itself. Either the check has already
        // written the trimmed text into the control, or the change was refused and the text stays.
        bool allowed;
        const char16_t* after; // the control's text after the check
    };
    // Replacing two of five units with "XYZ" under a limit of 5 would give 6. Three units remain,
    // so two fit: "XY" goes in and "aXYde" results. A change that shortens passes even above the
    // limit, as from 6 to 4 with a limit of 3.
    const Case cases[] = {
        {u"abc", 0, {3, 0}, u"defgh", true, u"abc"},    // no limit
        {u"abcdef", 3, {2, 2}, u"", true, u"abcdef"},   // shortening, even above the limit
        {u"ab", 4, {2, 0}, u"xy", true, u"ab"},         // exactly the limit
        {u"abc", 5, {3, 0}, u"defg", false, u"abcde"},  // only the leading part that fits
        {u"abcde", 5, {5, 0}, u"x", false, u"abcde"},   // at the limit with nothing selected
        {u"abcde", 5, {1, 2}, u"XYZ", false, u"aXYde"}, // replacing a selection
        {u"abc", 0, {2, 2}, u"x", false, u"abc"},       // a range past the end
        {u"abc", 2, {4, 0}, u"", false, u"abc"},        // a location past the end
    };
    KeyboardDelegate& keyboard = Open("");
    for (const Case& c : cases)
    {
        keyboard.setCharacterLimit(c.limit);
        // Written straight into the control, past the limit check, which is how a text longer than
        // its limit can be set up.
        keyboard.currentControl().text = c.text;
        EXPECT_EQ(keyboard.shouldChangeCharactersInRange(c.range, c.replacement), c.allowed)
            << std::u16string(c.text).size() << " units, limit " << c.limit;
        EXPECT_EQ(keyboard.currentControl().text, std::u16string(c.after));
    }
}

TEST_F(KeyboardTest, TypingGoesThroughTheLimitAndReplacesTheSelection)
{
    KeyboardDelegate& keyboard = Open("ab", 4);
    // "ab" leaves room for two of the four typed characters, so "cd" is kept.
    ASSERT_TRUE(HostKeyboardType("cdef"));
    EXPECT_EQ(KeyboardGetText(), "abcd");
    // Selects "bc"; typing Z replaces it, and the empty selection then sits after the new
    // character, at 1 + 1 = 2.
    KeyboardSetSelection(1, 2);
    ASSERT_TRUE(HostKeyboardType("Z"));
    EXPECT_EQ(KeyboardGetText(), "aZd");
    int32_t location = -1, length = -1;
    KeyboardGetSelection(location, length);
    EXPECT_EQ(location, 2);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(keyboard.status(), kKeyboardStatusVisible);
}

TEST_F(KeyboardTest, ASelectionPastTheEndIsClamped)
{
    Open("hello");
    const struct
    {
        int32_t location, length;
        // For the five characters of "hello", a length of 10 from 3 is cut to 2, a start of 9
        // moves to the end with nothing selected, and a start of -2 moves to 0 but keeps its
        // length.
        int32_t wantLocation, wantLength;
    } cases[] = {{1, 2, 1, 2}, {3, 10, 3, 2}, {9, 1, 5, 0}, {-2, 1, 0, 1}};
    for (const auto& c : cases)
    {
        KeyboardSetSelection(c.location, c.length);
        int32_t location = -1, length = -1;
        KeyboardGetSelection(location, length);
        EXPECT_EQ(location, c.wantLocation) << c.location << "," << c.length;
        EXPECT_EQ(length, c.wantLength) << c.location << "," << c.length;
    }
}

TEST_F(KeyboardTest, CancelAndDoneSetTheStatusOnceButCancelAlwaysWins)
{
    Open("initial");
    ASSERT_TRUE(HostKeyboardType(" more"));
    ASSERT_TRUE(HostKeyboardCancel());
    EXPECT_EQ(KeyboardGetStatus(), kKeyboardStatusCanceled);
    EXPECT_EQ(KeyboardGetText(), "initial") << "a cancelled keyboard reports the request's text";
    // Called on the delegate directly, since this done arrives after the cancel has already closed
    // the input.
    KeyboardDelegate::Instance().textInputDone();
    EXPECT_EQ(KeyboardGetStatus(), kKeyboardStatusCanceled) << "done after cancel";
    PassHideDelay();
    EXPECT_EQ(KeyboardGetStatus(), kKeyboardStatusCanceled) << "the field's end of editing keeps it";
    EXPECT_FALSE(KeyboardIsActive());

    // Opening again starts a new request, so the cancelled status of the last one doesn't carry
    // over.
    Open("second");
    ASSERT_TRUE(HostKeyboardDone());
    EXPECT_EQ(KeyboardGetStatus(), kKeyboardStatusDone);
    EXPECT_TRUE(KeyboardDelegate::Instance().hidePending());
    EXPECT_TRUE(KeyboardIsActive()) << "the input goes after the delay";
    KeyboardDelegate::Instance().textInputCancel();
    EXPECT_EQ(KeyboardGetStatus(), kKeyboardStatusCanceled) << "cancel after done";

    Open("third");
    // Hiding from the program is neither done nor cancel, so it has a status of its own.
    KeyboardHide();
    EXPECT_EQ(KeyboardGetStatus(), kKeyboardStatusLostFocus);
    PassHideDelay();
    EXPECT_FALSE(KeyboardIsActive());
    EXPECT_TRUE(KeyboardDelegate::Instance().editView()->IsHidden());
    EXPECT_EQ(KeyboardDelegate::Instance().editView()->GetSuperview(), nullptr);
}

TEST_F(KeyboardTest, AShowBeforeTheDelayKeepsTheInput)
{
    Open("x");
    KeyboardDelegate::Instance().hide();
    // Showing again drops the pending hide. Running the loop past the delay afterwards proves that
    // no leftover timer takes the input away.
    KeyboardShow();
    EXPECT_FALSE(KeyboardDelegate::Instance().hidePending());
    PassHideDelay();
    EXPECT_TRUE(KeyboardIsActive());
    EXPECT_FALSE(KeyboardDelegate::Instance().editView()->IsHidden());
}

TEST_F(KeyboardTest, TypesTranslateAndSomeKeyboardsGetNoCapitals)
{
    const struct
    {
        int32_t type;
        int32_t keyboardType;
        // Of the types listed, 3, 7 and 10 get no capitals and the others start sentences with
        // one. Type 8 falls back to keyboard 0; the rest keep their number.
        int32_t capitalization;
    } cases[] = {{0, 0, 2}, {1, 1, 2}, {3, 3, 0}, {4, 4, 2}, {7, 7, 0}, {8, 0, 2}, {9, 9, 2}, {10, 10, 0}};
    for (const auto& c : cases)
    {
        KeyboardCreate(c.type, false, false, true, true, "t", "", 0);
        const UITextInputView& field = KeyboardDelegate::Instance().textField();
        EXPECT_EQ(field.keyboardType, c.keyboardType) << c.type;
        EXPECT_EQ(field.autocapitalizationType, c.capitalization) << c.type;
        EXPECT_EQ(field.autocorrectionType, 1) << "autocorrection off";
        EXPECT_EQ(field.keyboardAppearance, 1) << "alert";
        EXPECT_TRUE(field.secureTextEntry);
    }
    KeyboardCreate(0, true, true, false, false, "multi", "", 0);
    EXPECT_EQ(KeyboardDelegate::Instance().textView().autocorrectionType, 0);
    EXPECT_TRUE(KeyboardDelegate::Instance().multiline());
}

TEST_F(KeyboardTest, TheInputSitsAboveTheKeyboard)
{
    KeyboardDelegate& keyboard = Open("abc");
    ASSERT_EQ(keyboard.editView()->GetSuperview(), &view);
    const CGRect edit = keyboard.editView()->GetFrame();
    // The single-line input is 40 high and ends where the keyboard begins: 800 - 300 - 40 = 460.
    EXPECT_DOUBLE_EQ(edit.origin.y, kViewHeight - 300 - 40);
    EXPECT_DOUBLE_EQ(edit.size.width, kViewWidth);
    // The text field gets the view's width less 174, here 226.
    EXPECT_FLOAT_EQ(keyboard.fieldWidthConstraint(), static_cast<float>(kViewWidth - 174));
    const CGRect area = KeyboardDelegate::Instance().queryArea();
    EXPECT_DOUBLE_EQ(area.origin.y, kViewHeight - 300 - 40) << "the area holds the input too";
    // Keyboard and input together: 300 + 40.
    EXPECT_DOUBLE_EQ(area.size.height, 340);
    EXPECT_TRUE(KeyboardIsActive());
}

TEST_F(KeyboardTest, AFrameAtTheBottomHidesExceptWhileRotating)
{
    KeyboardDelegate& keyboard = Open("abc");
    KeyboardDelegate::StartReorientation();
    // A top edge at the view's height puts the keyboard fully below the view, which normally means
    // it was closed. While the view rotates, such a frame is passing and must not hide the input.
    ASSERT_TRUE(HostKeyboardMove(CGRectMake(0, kViewHeight, kViewWidth, 300)));
    EXPECT_FALSE(keyboard.editView()->IsHidden()) << "during a rotation";
    KeyboardDelegate::FinishReorientation();
    ASSERT_TRUE(HostKeyboardMove(CGRectMake(0, kViewHeight + 10, kViewWidth, 300)));
    EXPECT_TRUE(keyboard.editView()->IsHidden());
    EXPECT_DOUBLE_EQ(keyboard.queryArea().size.height, 0.0);
    EXPECT_FALSE(KeyboardIsActive()) << "the field toolbar never has the focus";

    // A frame back inside the view brings the input up again with no new show call, now at 800 -
    // 200 - 40 = 560.
    ASSERT_TRUE(HostKeyboardMove(CGRectMake(0, kViewHeight - 200, kViewWidth, 200)));
    EXPECT_FALSE(keyboard.editView()->IsHidden());
    EXPECT_DOUBLE_EQ(keyboard.editView()->GetFrame().origin.y, kViewHeight - 200 - 40);
}

TEST_F(KeyboardTest, ANewKindHidesTheShowingInputAtOnce)
{
    KeyboardDelegate& keyboard = Open("abc");
    ASSERT_FALSE(keyboard.editView()->IsHidden());
    UIView* single = keyboard.editView();
    KeyboardCreate(0, true, false, false, false, "same kind", "", 0);
    EXPECT_FALSE(single->IsHidden()) << "the same kind waits for the delay";
    KeyboardShow();
    // Type 4 in place of type 0 is a different kind of keyboard even though both are single-line,
    // so the old input is hidden and taken out of its view without waiting.
    KeyboardCreate(4, true, false, false, false, "digits", "", 0);
    EXPECT_TRUE(single->IsHidden());
    EXPECT_EQ(single->GetSuperview(), nullptr);
    // The new request has already begun, so the status is that of the new keyboard and not of the
    // hidden one.
    EXPECT_EQ(KeyboardGetStatus(), kKeyboardStatusVisible);
}

TEST_F(KeyboardTest, MultiLineInputIsTheTextViewWithItsToolbar)
{
    KeyboardDelegate& keyboard = Open("line", 0, true);
    // For multi-line input the edit view is the text view itself, with the toolbar attached to it
    // as an accessory.
    EXPECT_EQ(keyboard.editView(), &keyboard.textView());
    EXPECT_NE(keyboard.textView().inputAccessoryView, nullptr);
    const CGRect edit = keyboard.editView()->GetFrame();
    // Two heights are accepted, so the next check is on the bottom edge, which must meet the
    // keyboard's top at 500 with either.
    EXPECT_TRUE(edit.size.height == 75 || edit.size.height == 100);
    EXPECT_DOUBLE_EQ(edit.origin.y + edit.size.height, kViewHeight - 300);
    ASSERT_TRUE(HostKeyboardDone());
    PassHideDelay();
    EXPECT_EQ(KeyboardGetStatus(), kKeyboardStatusDone);
    EXPECT_FALSE(KeyboardIsActive());
}

TEST(KeyboardHostOption, TheKeyboardFrameComesFromTheHostOption)
{
    UIView view(CGRectMake(0, 0, 400, 800));
    SetKeyboardHostView(&view);
    // A good option gives the keyboard's top directly: 600 - 40 = 560. Too few numbers, no numbers
    // and a negative height each fall back to a keyboard 216 high at the bottom, so the input
    // starts at 544.
    const struct
    {
        const char* option;
        double editY; // the single-line input's top: the keyboard's top - 40
    } cases[] = {{"0,600,400,200", 560},
                 {"0,500,400,300", 460},
                 {"0,600,400", 800 - 216 - 40},
                 {"a,b,c,d", 800 - 216 - 40},
                 {"0,600,400,-5", 800 - 216 - 40}};
    LogCapture log;
    for (const auto& c : cases)
    {
        ASSERT_TRUE(BootConfigSetValue(GetBootConfigData(), kKeyboardFrameOption,
                                       std::strlen(kKeyboardFrameOption), c.option, std::strlen(c.option)));
        KeyboardCreate(0, true, false, false, false, "t", "", 0);
        KeyboardShow();
        EXPECT_DOUBLE_EQ(KeyboardDelegate::Instance().editView()->GetFrame().origin.y, c.editY) << c.option;
        // Each option gets a fresh delegate, so no layout is carried over from the case before.
        KeyboardDelegate::DestroyForTests();
    }
    // Three options are bad, but the warning is logged for the first of them only.
    EXPECT_EQ(log.Count("is not X,Y,W,H"), 1u) << "refused once";
    BootConfigClear(GetBootConfigData());
    ResetHostKeyboardForTests();
    NSRunLoop::Main().Reset();
}

TEST(KeyboardSingleton, ASecondInitializeIsAProgrammingError)
{
    KeyboardDelegate::Initialize();
    KeyboardDelegate* first = KeyboardDelegate::Existing();
    ASSERT_NE(first, nullptr);
    LogCapture log;
    // The second call logs the error and returns with the existing delegate in place, so
    // references handed out earlier remain valid.
    KeyboardDelegate::Initialize();
    EXPECT_TRUE(log.Contains("[KeyboardDelegate Initialize] called after creating keyboard"));
    EXPECT_EQ(KeyboardDelegate::Existing(), first) << "the first one stays";
    EXPECT_EQ(&KeyboardDelegate::Instance(), first);
    KeyboardDelegate::DestroyForTests();
}

TEST(KeyboardWithoutInstance, AnswersTheDefaults)
{
    // The defaults apply only while no delegate exists, so this relies on earlier tests having
    // destroyed theirs.
    ASSERT_EQ(KeyboardDelegate::Existing(), nullptr);
    EXPECT_EQ(KeyboardGetStatus(), 2);
    EXPECT_FALSE(KeyboardIsActive());
    // Starting at 7 shows that the query writes both values and doesn't just leave them alone.
    int32_t location = 7, length = 7;
    KeyboardGetSelection(location, length);
    EXPECT_EQ(location, 0);
    EXPECT_EQ(length, 0);
    KeyboardShow();
    KeyboardHide();
    KeyboardSetSelection(1, 1);
    EXPECT_EQ(KeyboardDelegate::Existing(), nullptr) << "queries and shows create nothing";
    EXPECT_FALSE(HostKeyboardType("x"));
    // The engine's keyboard reaches these entries through the host seam.
    const HostKeyboardCalls* calls = GetHostKeyboardCalls();
    ASSERT_NE(calls, nullptr);
    EXPECT_EQ(calls->getStatus(), 2);
}
} // namespace

// The engine's keyboard on the layer's: a managed TouchScreenKeyboard opens the controller's input
// (shown at the next frame), typing and Done reach its text and status.
namespace
{
class KeyboardOnTheEngineTest : public enginetests::EngineTest
{
protected:
    void TearDown() override
    {
        // The layer's keyboard is taken down while the engine is still up, and the base class
        // follows last.
        KeyboardDelegate::DestroyForTests();
        ResetHostKeyboardForTests();
        NSRunLoop::Main().Reset();
        enginetests::EngineTest::TearDown();
    }
    UIView view{CGRectMake(0, 0, 320, 480)};
};

std::string Utf8(scripting::String* text)
{
    std::string out;
    // EXPECT is used because ASSERT returns without a value and doesn't compile in a function that
    // returns a string.
    EXPECT_TRUE(scripting::StringToUtf8(text, out));
    return out;
}

TEST_F(KeyboardOnTheEngineTest, AScriptsKeyboardIsTheLayersKeyboard)
{
    SetKeyboardHostView(&view);
    using RazezAraruz::TouchScreenKeyboard;
    // The first argument is the starting text and the last the character limit, here 6.
    TouchScreenKeyboard* keyboard =
        TouchScreenKeyboard::Open(scripting::StringNew("name"), RazezAraruz::TouchScreenKeyboardType::Default,
                                  true, false, false, false, scripting::StringNew(""), 6);
    ASSERT_NE(keyboard, nullptr);
    EXPECT_TRUE(keyboard->get_active()) << "a request makes the keyboard active";
    EXPECT_EQ(static_cast<int>(keyboard->get_status()), kKeyboardStatusVisible);
    // Opening only queues the show. The test takes the queued request and calls KeyboardShow
    // itself, in place of the next frame.
    ASSERT_TRUE(TakeKeyboardShowQueued()) << "shown at the next frame";
    KeyboardShow();
    // "name" leaves room for two more characters under the limit, so only the two colons get in.
    ASSERT_TRUE(HostKeyboardType("::long"));
    EXPECT_EQ(Utf8(keyboard->get_text()), "name::") << "the limit of 6 holds";
    ASSERT_TRUE(HostKeyboardDone());
    EXPECT_EQ(static_cast<int>(keyboard->get_status()), kKeyboardStatusDone);
    // Setting the text still reaches the layer's keyboard after Done.
    keyboard->set_text(scripting::StringNew("set"));
    EXPECT_EQ(KeyboardGetText(), "set");
    keyboard->Destroy();
}
} // namespace
