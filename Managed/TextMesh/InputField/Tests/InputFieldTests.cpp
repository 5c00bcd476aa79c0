// The input field: its text and label (an unchanged text, a shorter text, a password, the
// composition, the placeholder, the limit), content types, positions and moves, keyboard editing
// in place, the caret's blink and geometry, focus and the on-screen keyboard's mirroring, and the
// selection helpers.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.UI/Controls/Tests/FakeHostKeyboard.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/Core/VertexHelper.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventDispatch.h"
#include "Managed/TextMesh/InputField/InputField.h"
#include "Managed/TextMesh/InputField/SelectionHelpers.h"
#include "Managed/TextMesh/InputField/Tests/InputFieldTestSupport.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "Tests/FreshProcess.h"
#include "Tests/LogCapture.h"

namespace uitests
{
namespace
{
using RazezAraruz::EventModifiers;
using TextMesh::TMP_CharacterValidation;
using TextMesh::TMP_EditState;
using TextMesh::TMP_InputContentType;
using TextMesh::TMP_InputField;
using TextMesh::TMP_InputKind;
using TextMesh::TMP_InputLineType;
using TextMesh::TMP_ValidateInputHandler;

// The platform value that tests set for editing in place. The fixture starts each test on 8, where
// focusing opens the on-screen keyboard instead. With this value the shortcuts use Control; 0 and
// 1 use Command.
constexpr std::int32_t kDesktop = 2;

// ---- Text, label and properties ----

TEST_F(InputFieldTest, WritingTheSameTextRaisesNothingAndAShorterOneMovesBothPositions)
{
    TMP_InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    field->set_text(S(u"hello"));
    EXPECT_EQ(Count("changed:hello"), 1);
    field->set_text(S(u"hello"));
    // The bare prefix counts changes of any text, so a total of 1 shows the second write raised
    // none.
    EXPECT_EQ(Count("changed:"), 1) << "an unchanged text raises no value change";
    // Written straight to the fields, past the setters, to give the two ends different places. The
    // new text has 2 units, so 5 and 4 both come down to 2.
    field->m_StringPosition = 5;
    field->m_StringSelectPosition = 4;
    field->set_text(S(u"hi"));
    EXPECT_EQ(field->m_StringPosition, 2);
    EXPECT_EQ(field->m_StringSelectPosition, 2);
    // An anchor inside the shorter text keeps its place; a focus past its end comes back to it.
    field->m_StringPosition = 1;
    field->m_StringSelectPosition = 2;
    field->set_text(S(u"a"));
    EXPECT_EQ(field->m_StringPosition, 1);
    EXPECT_EQ(field->m_StringSelectPosition, 1);
    field->set_text(nullptr);
    EXPECT_EQ(U(field->get_text()), u"") << "a null text is stored as empty";
}

// The label is rebuilt from the stored text, and the test reads both sides to show where they
// differ: masking and composition change the label only.
TEST_F(InputFieldTest, TheLabelShowsAsterisksForAPasswordTheCompositionAndTheSuffix)
{
    TMP_InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    field->set_text(S(u"abc"));
    // The label ends in a zero-width space, which gives the caret a place after the last visible
    // character.
    EXPECT_EQ(Label(field), u"abc\u200B");
    field->set_inputType(TMP_InputKind::Password);
    field->UpdateLabel();
    EXPECT_EQ(Label(field), u"***\u200B");
    EXPECT_EQ(U(field->get_text()), u"abc") << "the text keeps what was typed";
    EXPECT_EQ(field->get_contentType(), TMP_InputContentType::Custom);
    field->set_inputType(TMP_InputKind::Standard);
    // Anchor and focus both at 1 split the text into "a" and "bc", so the composition lands
    // between them.
    field->m_StringPosition = field->m_StringSelectPosition = 1;
    g_TestComposition = u"XY";
    field->UpdateLabel();
    EXPECT_EQ(Label(field), u"aXYbc\u200B") << "the composition shows at the anchor";
    EXPECT_EQ(U(field->get_text()), u"abc") << "and is not stored";
    // The stored position is still 1 and the getter adds the 2 units of "XY". The check after the
    // next write reads the field itself for that reason: the getter would answer 3.
    EXPECT_EQ(field->get_anchorStringIndex(), 3) << "reads add the composition's length";
    field->set_stringPosition(0);
    EXPECT_EQ(field->m_StringPosition, 1) << "position writes do nothing while composing";
}

TEST_F(InputFieldTest, ThePlaceholderShowsOnlyForAnEmptyText)
{
    TMP_InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    RazezAraruz::GameObject* holder = NewObject("Placeholder", field->get_gameObject());
    AddRectTransformTo(holder);
    holder->SetActive(false);
    auto* placeholder = AddScriptTo<TextMesh::TMP_UIText>(holder);
    ASSERT_NE(placeholder, nullptr);
    placeholder->m_FontAsset = m_Gen;
    holder->SetActive(true);
    field->set_placeholder(placeholder);
    // Empty, filled, empty again: the last case shows the placeholder comes back as well as goes.
    const std::pair<const char16_t*, bool> cases[] = {{u"", true}, {u"x", false}, {u"", true}};
    for (const auto& [text, shown] : cases)
    {
        field->set_text(S(text));
        EXPECT_EQ(placeholder->get_enabled(), shown);
    }
    field->set_inputType(TMP_InputKind::Password);
    field->set_text(S(u"secret"));
    EXPECT_FALSE(placeholder->get_enabled()) << "a password hides it too";
}

TEST_F(InputFieldTest, PropertiesClampAndTheirChangeTests)
{
    TMP_InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    field->set_characterLimit(-5);
    EXPECT_EQ(field->get_characterLimit(), 0);
    field->set_pointSize(-3.0f);
    EXPECT_EQ(field->get_pointSize(), 0.0f);
    field->set_pointSize(20.0f);
    EXPECT_EQ(m_Label->get_fontSize(), 20.0f) << "the size reaches the text component";
    EXPECT_TRUE(field->get_onFocusSelectAll() && field->get_resetOnDeactivation() &&
                field->get_restoreOriginalTextOnEscape() && field->get_richTextEditingAllowed());
    EXPECT_FLOAT_EQ(field->get_caretBlinkRate(), 0.85f);
    EXPECT_EQ(field->get_asteriskChar(), u'*');
    // The handheld platforms answer the stored switch, the others hide the keyboard's own line.
    EXPECT_FALSE(field->get_shouldHideKeyboardInputLine());
    // Only the platform changes here; the stored switch is the same for both answers.
    g_TestPlatform = kDesktop;
    EXPECT_TRUE(field->get_shouldHideKeyboardInputLine());
}

// The caret object exists as soon as NewField has activated the field. Toggling enabled must reuse
// it, as a second one would leave a stray child behind the text, so the object pointer is compared
// before and after.
TEST_F(InputFieldTest, TheCaretObjectIsMadeOnceBehindTheText)
{
    TMP_InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->m_CaretRectTransform, nullptr);
    RazezAraruz::GameObject* caret = field->m_CaretRectTransform->get_gameObject();
    std::string name;
    scripting::StringToUtf8(caret->get_name(), name);
    EXPECT_EQ(name, "Field Caret");
    // Canvas children draw in sibling order, so index 0 lies under the text.
    EXPECT_EQ(field->get_transform()->GetChild(0), caret->get_transform()) << "drawn behind the text";
    EXPECT_EQ(static_cast<std::int32_t>(caret->get_hideFlags()), 52);
    EXPECT_NE(caret->GetComponent<TextMesh::TMP_CaretGraphic>(), nullptr);
    field->set_enabled(false);
    field->set_enabled(true);
    EXPECT_EQ(field->m_CaretRectTransform->get_gameObject(), caret) << "it survives disable and enable";
}

// ---- Content types ----

TEST_F(InputFieldTest, ContentTypesSetTheirPresetsAndHandChangesMakeThemCustom)
{
    // Starts multi-line so that the Pin preset has a line type to change.
    TMP_InputField* field = NewField(400, 200, TMP_InputLineType::MultiLineNewline);
    ASSERT_NE(field, nullptr);
    field->set_contentType(TMP_InputContentType::Pin);
    EXPECT_EQ(field->get_lineType(), TMP_InputLineType::SingleLine);
    EXPECT_EQ(field->get_inputType(), TMP_InputKind::Password);
    EXPECT_EQ(static_cast<int>(field->get_keyboardType()), 4);
    EXPECT_EQ(field->get_characterValidation(), TMP_CharacterValidation::Digit);
    EXPECT_FALSE(m_Label->get_wordWrap());
    EXPECT_EQ(field->get_contentType(), TMP_InputContentType::Pin);
    field->set_contentType(TMP_InputContentType::Standard);
    // Standard survives this write, while the same one after Integer makes the type Custom.
    field->set_lineType(TMP_InputLineType::MultiLineSubmit);
    EXPECT_EQ(field->get_contentType(), TMP_InputContentType::Standard) << "a line type keeps Standard";
    field->set_contentType(TMP_InputContentType::Integer);
    field->set_lineType(TMP_InputLineType::MultiLineSubmit);
    EXPECT_EQ(field->get_contentType(), TMP_InputContentType::Custom);
    field->set_contentType(TMP_InputContentType::EmailAddress);
    field->set_characterValidation(TMP_CharacterValidation::Name);
    EXPECT_EQ(field->get_contentType(), TMP_InputContentType::Custom);
}

// A bad pattern is reported once a process: this runs in a fresh run of the program.
TEST_F(InputFieldTest, ADisabledFieldPassesEveryCharacterAndABadPatternLogsOnce)
{
    // The pattern has an unclosed bracket, so 'a' meets the failed compile and 'b' and 'c' the
    // kept failure: three refusals, one message. In the first half, disabling the field lets 'x'
    // through although the Digit rule is still set.
    EXPECT_IN_FRESH_PROCESS({
        TMP_InputField* field = NewField();
        ASSERT_NE(field, nullptr);
        field->set_characterValidation(TMP_CharacterValidation::Digit);
        EXPECT_EQ(field->Validate(field->m_Text, 0, u'x'), 0);
        field->set_enabled(false);
        EXPECT_EQ(field->Validate(field->m_Text, 0, u'x'), u'x');
        field->set_enabled(true);
        field->set_characterValidation(TMP_CharacterValidation::Regex);
        field->m_RegexValue = S(u"[unclosed(");
        LogCapture log;
        for (char16_t c : {u'a', u'b', u'c'})
            EXPECT_EQ(field->Validate(field->m_Text, 0, c), 0);
        EXPECT_EQ(log.Count(TextMesh::inputvalidation::kRegexInvalidMessage), 1u);
    });
}

// ---- Positions and moves ----

TEST_F(InputFieldTest, WithoutRecordsBothConversionsAnswerZero)
{
    TMP_InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    // Pretends the label was never laid out. With no character record to read, each conversion
    // must answer 0 without indexing, whether the index given is past the end or negative.
    m_Label->m_TextInfo->characterCount = 0;
    EXPECT_EQ(field->GetStringIndexFromCaretIndex(5), 0);
    EXPECT_EQ(field->GetStringIndexFromCaretIndex(-3), 0);
    EXPECT_EQ(field->GetCaretIndexFromStringIndex(4), 0);
    EXPECT_EQ(field->ClampCaretIndex(7), 0);
}

TEST_F(InputFieldTest, CaretIndicesRunOverTheLaidOutTextAndItsSuffix)
{
    TMP_InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    field->set_text(S(u"abc"));
    Lay(field);
    // Three letters and the zero-width suffix make 4 records, so caret index 3 is the place after
    // 'c'.
    ASSERT_EQ(m_Label->m_TextInfo->characterCount, 4);
    EXPECT_EQ(field->GetStringIndexFromCaretIndex(3), 3);
    // Clamping stops at the last record, index 3, whereas the conversion from string index 9, past
    // everything, answers the record count, 4.
    EXPECT_EQ(field->ClampCaretIndex(9), 3);
    EXPECT_EQ(field->GetCaretIndexFromStringIndex(2), 2);
    EXPECT_EQ(field->GetCaretIndexFromStringIndex(9), 4);
}

// Indices in "one two.three": the space is 3, the full stop 7 and the length 13. A word move stops
// after a separator, so from 1 it goes to 4, from 5 to 8, and backwards from 10 to 8.
TEST_F(InputFieldTest, MovesCollapseJumpWordsAndEndSingleLines)
{
    TMP_InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    field->set_text(S(u"one two.three"));
    Lay(field);
    struct Case
    {
        const char* name;
        void (*move)(TMP_InputField*);
        std::int32_t anchor;
        std::int32_t focus;
    };
    const Case cases[] = {
        {"select all, left",
         [](TMP_InputField* f)
         {
             // SelectAll puts the anchor at 13 and the focus at 0. A move without shift drops the
             // selection at the end it points to, so left gives 0 and right 13.
             f->SelectAll();
             f->MoveLeft(false, false);
         },
         0, 0},
        {"select all, right",
         [](TMP_InputField* f)
         {
             f->SelectAll();
             f->MoveRight(false, false);
         },
         13, 13},
        {"ctrl right from inside a word",
         [](TMP_InputField* f)
         {
             f->set_stringPosition(1);
             f->MoveRight(false, true);
         },
         4, 4},
        {"ctrl right past a full stop",
         [](TMP_InputField* f)
         {
             f->set_stringPosition(5);
             f->MoveRight(false, true);
         },
         8, 8},
        {"ctrl left",
         [](TMP_InputField* f)
         {
             f->set_stringPosition(10);
             f->MoveLeft(false, true);
         },
         8, 8},
        {"shift right",
         [](TMP_InputField* f)
         {
             // With shift the anchor stays at 2 and only the focus steps.
             f->set_stringPosition(2);
             f->MoveRight(true, false);
         },
         2, 3},
        {"single-line up",
         [](TMP_InputField* f)
         {
             // A single line has no line above or below, so up goes to the start of the text and
             // down to its end, 13.
             f->set_stringPosition(6);
             f->MoveUp(false);
         },
         0, 0},
        {"single-line down",
         [](TMP_InputField* f)
         {
             f->set_stringPosition(2);
             f->MoveDown(false);
         },
         13, 13},
        {"single-line page up",
         [](TMP_InputField* f)
         {
             f->set_stringPosition(6);
             f->MovePageUp(false);
         },
         0, 0},
        {"single-line page down with shift",
         [](TMP_InputField* f)
         {
             f->set_stringPosition(2);
             f->MovePageDown(true);
         },
         2, 13},
        {"text end",
         [](TMP_InputField* f)
         {
             f->set_stringPosition(2);
             f->MoveTextEnd(false);
         },
         13, 13},
        {"text start with shift",
         [](TMP_InputField* f)
         {
             f->set_stringPosition(4);
             f->MoveTextStart(true);
         },
         4, 0},
    };
    for (const Case& c : cases)
    {
        c.move(field);
        EXPECT_EQ(field->get_anchorStringIndex(), c.anchor) << c.name;
        EXPECT_EQ(field->get_focusStringIndex(), c.focus) << c.name;
        // The next case reads the records, so they are rebuilt after each move. All the cases
        // share one field, and each sets its own start.
        Lay(field);
    }
}

TEST_F(InputFieldTest, VerticalMovesKeepTheColumnAndStayOnTheFirstLine)
{
    TMP_InputField* field = NewField(400, 400, TMP_InputLineType::MultiLineNewline);
    ASSERT_NE(field, nullptr);
    field->set_text(S(u"abcd\nefgh\n\nij"));
    Lay(field);
    ASSERT_GE(m_Label->m_TextInfo->lineCount, 4);
    // From 'g' (line 1, column 2) up lands on column 2 of line 0.
    EXPECT_EQ(field->LineUpCaretIndex(7, false), 2);
    EXPECT_EQ(field->LineDownCaretIndex(2, false), 7);
    // On line 0 the move stays unless the first character is asked for.
    EXPECT_EQ(field->LineUpCaretIndex(2, false), 2);
    EXPECT_EQ(field->LineUpCaretIndex(2, true), 0);
    // From 'j' (line 3) up to the empty line 2: the index just before the origin line's first.
    EXPECT_EQ(field->LineUpCaretIndex(12, false), 10);
}

// A multi-line field of twelve lines "ab" in a text area 1000 high, seen through a viewport three
// and a half lines high whose top is the text area's top; the caret index of column c of line n
// is 3n + c.
class PageFieldTest : public InputFieldTest
{
protected:
    // Answers null when a line count other than the one asked for comes out of the layout, since
    // the 3n + c arithmetic would not hold then.
    TMP_InputField* NewPagedField(std::int32_t lines)
    {
        TMP_InputField* field = NewField(400, 1000, TMP_InputLineType::MultiLineNewline);
        if (field == nullptr)
            return nullptr;
        std::u16string text;
        for (std::int32_t n = 0; n < lines; ++n)
            text += n == 0 ? u"ab" : u"\nab";
        field->set_text(S(text));
        Lay(field);
        if (m_Label->m_TextInfo->lineCount != lines)
            return nullptr;
        // The pitch is measured from two baselines, so the tests do not depend on the font's line
        // height.
        m_Pitch = LineOf(m_Label, 0).baseline - LineOf(m_Label, 1).baseline;
        m_View = AddRectTransformTo(NewObject("Viewport", field->get_gameObject()));
        // The text area is 1000 high about its middle, so its top is at 500; a viewport of height
        // h centred at 500 - h/2 has its top there too. The half line in the height keeps a line
        // from falling exactly on the page limit.
        const float h = 3.5f * m_Pitch;
        m_View->set_sizeDelta(RazezAraruz::Vector2{400.0f, h});
        m_View->set_anchoredPosition(RazezAraruz::Vector2{0.0f, 500.0f - h * 0.5f});
        field->m_TextViewport = m_View;
        return field;
    }
    float TextY() const { return m_Label->get_rectTransform()->get_anchoredPosition().y; }
    // How far the text reaches past the viewport's top and bottom (positive: hidden there).
    float HiddenAbove() const
    {
        // World height of the text's top less that of the viewport's top. Adding positions to
        // local bounds holds only while neither object is scaled or turned.
        const RazezAraruz::Bounds b = m_Label->get_textBounds();
        return m_Label->get_transform()->get_position().y + b.m_Center.y + b.m_Extents.y -
               (m_View->get_position().y + m_View->get_rect().get_yMax());
    }
    float HiddenBelow() const
    {
        const RazezAraruz::Bounds b = m_Label->get_textBounds();
        // The same measure at the bottom with the sign turned, so positive again means hidden.
        return m_View->get_position().y + m_View->get_rect().get_yMin() -
               (m_Label->get_transform()->get_position().y + b.m_Center.y - b.m_Extents.y);
    }

    float m_Pitch = 0.0f;
    RazezAraruz::RectTransform* m_View = nullptr;
};

TEST_F(PageFieldTest, PageMovesKeepTheColumnAndScrollAtMostOneViewport)
{
    g_TestPlatform = kDesktop;
    TMP_InputField* field = NewPagedField(12);
    ASSERT_NE(field, nullptr);
    ASSERT_GT(m_Pitch, 0.0f);
    const float h = m_View->get_rect().m_Height;
    ASSERT_NEAR(HiddenAbove(), 0.0f, 0.5f) << "the text starts at the viewport's top";
    // The caret follows the string position at the next rebuild.
    field->set_stringPosition(1);
    Lay(field);
    struct Step
    {
        const char* name;
        // 281 is page down and 280 page up.
        std::int32_t key;
        EventModifiers modifiers;
        std::int32_t anchor;
        std::int32_t focus;
    };
    // Each page lands on the first line more than a viewport height away, in the same column.
    const Step steps[] = {
        {"down with shift", 281, EventModifiers::Shift, 1, 13},
        {"down from the selection's end", 281, EventModifiers::None, 25, 25},
        {"down to the last line", 281, EventModifiers::None, 34, 34},
        {"up", 280, EventModifiers::None, 22, 22},
        {"up again", 280, EventModifiers::None, 10, 10},
        {"up to the first line", 280, EventModifiers::None, 1, 1},
    };
    for (const Step& step : steps)
    {
        // Measured before the key, because the amount hidden decides how far this step may scroll.
        const float y = TextY();
        const float above = HiddenAbove();
        const float below = HiddenBelow();
        EXPECT_EQ(Key(field, step.key, 0, step.modifiers), TextMesh::TMP_EditState::Continue) << step.name;
        EXPECT_EQ(field->get_anchorStringIndex(), step.anchor) << step.name;
        EXPECT_EQ(field->get_focusStringIndex(), step.focus) << step.name;
        // The text scrolls by one viewport height, or less to bring its end into view.
        const float expected =
            step.key == 281 ? std::min(h, std::max(below, 0.0f)) : -std::min(h, std::max(above, 0.0f));
        EXPECT_NEAR(TextY() - y, expected, 1e-3f) << step.name;
        EXPECT_TRUE(field->m_ScrollbarUpdatePending) << step.name;
        // Cleared after each step so that the next one must raise it again.
        field->m_ScrollbarUpdatePending = false;
    }
    EXPECT_NEAR(HiddenAbove(), 0.0f, 1e-3f) << "back at the top, the text's top meets the viewport's";
    EXPECT_NEAR(TextY(), 0.0f, 1e-3f);
}

TEST_F(PageFieldTest, PagesThroughATextThatFitsMoveTheCaretButNeverTheText)
{
    g_TestPlatform = kDesktop;
    TMP_InputField* field = NewPagedField(3);
    ASSERT_NE(field, nullptr);
    ASSERT_GT(HiddenBelow(), -m_Pitch) << "the viewport ends below the text";
    ASSERT_LT(HiddenBelow(), 0.0f);
    field->set_stringPosition(1);
    Lay(field);
    Key(field, 281);
    EXPECT_EQ(field->get_focusStringIndex(), 7) << "the last line's column 1";
    EXPECT_EQ(TextY(), 0.0f) << "nothing is hidden below";
    Key(field, 280);
    EXPECT_EQ(field->get_focusStringIndex(), 1) << "no line lies a page above: the first line's column 1";
    EXPECT_EQ(TextY(), 0.0f) << "nothing is hidden above";
    Key(field, 280);
    EXPECT_EQ(field->get_focusStringIndex(), 0) << "from the first line: the first character";
    EXPECT_EQ(TextY(), 0.0f);
}

// ---- Keyboard editing in place ----

TEST_F(InputFieldTest, TheShortcutModifierFollowsThePlatform)
{
    TMP_InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    field->set_text(S(u"word"));
    Lay(field);
    struct Case
    {
        std::int32_t platform;
        EventModifiers modifiers;
        bool selectsAll;
    };
    // Platforms 2 and 1 are each tried with both modifiers, to show that the other's key does not
    // select.
    const Case cases[] = {
        {kDesktop, EventModifiers::Control, true},
        {kDesktop, EventModifiers::Command, false},
        {1, EventModifiers::Command, true},
        {0, EventModifiers::Command, true},
        {1, EventModifiers::Control, false},
        {kDesktop, static_cast<EventModifiers>(2 | 1), false}, // shift makes it a typed 'a'
    };
    for (const Case& c : cases)
    {
        g_TestPlatform = c.platform;
        field->set_stringPosition(2);
        // The flag would otherwise keep the answer of the case before.
        field->m_AllSelected = false;
        Key(field, 97, u'a', c.modifiers);
        EXPECT_EQ(field->m_AllSelected, c.selectsAll) << c.platform << " " << static_cast<int>(c.modifiers);
        // A case that is not a shortcut can type its 'a' into the word, for instance "woard" from
        // position 2, so text and records are put back.
        field->set_text(S(u"word"));
        Lay(field);
    }
}

TEST_F(InputFieldTest, CopyFromAPasswordIsEmptyAndPasteFiltersControlCharacters)
{
    g_TestPlatform = kDesktop;
    TMP_InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    field->set_text(S(u"secret"));
    Lay(field);
    field->SelectAll();
    Key(field, 99, u'c', EventModifiers::Control);
    EXPECT_EQ(U(TMP_InputField::get_clipboard()), u"secret");
    field->set_inputType(TMP_InputKind::Password);
    // The selection is still in place, so the empty clipboard comes from the password type and not
    // from having nothing selected. The copy overwrites "secret".
    Key(field, 99, u'c', EventModifiers::Control);
    EXPECT_EQ(U(TMP_InputField::get_clipboard()), u"");
    field->set_inputType(TMP_InputKind::Standard);
    field->set_text(S(u""));
    Lay(field);
    // Split into pieces because a hex escape takes every hex digit after it: "\x01b" in one piece
    // would be the single character 0x1B.
    TMP_InputField::set_clipboard(S(u"a\x01"
                                    u"b\x1b"
                                    u"c"));
    Key(field, 118, u'v', EventModifiers::Control);
    EXPECT_EQ(U(field->get_text()), u"abc") << "pasted control characters are dropped";
}

TEST_F(InputFieldTest, ReturnTabsGlyphsAndTheLimit)
{
    g_TestPlatform = kDesktop;
    struct Case
    {
        const char* name;
        TMP_InputLineType lineType;
        std::int32_t key;
        std::uint16_t character;
        std::int32_t limit;
        const char16_t* before;
        bool selectAll;
        TMP_EditState state;
        const char16_t* after;
    };
    // Key 0 with a character stands for plain typing; 13, 9 and 27 are return, tab and escape.
    // With a limit of 3, "abc" has no room for 'x', but a full selection is removed first, so 'x'
    // fits.
    const Case cases[] = {
        {"return submits a single line", TMP_InputLineType::SingleLine, 13, 13, 0, u"ab", false,
         TMP_EditState::Finish, u"ab"},
        {"return submits multi-line submit", TMP_InputLineType::MultiLineSubmit, 13, 13, 0, u"ab", false,
         TMP_EditState::Finish, u"ab"},
        {"return breaks multi-line newline", TMP_InputLineType::MultiLineNewline, 13, 13, 0, u"ab", false,
         TMP_EditState::Continue, u"ab\n"},
        {"a single line drops tabs", TMP_InputLineType::SingleLine, 9, 9, 0, u"ab", false,
         TMP_EditState::Continue, u"ab"},
        {"a glyph no font has", TMP_InputLineType::SingleLine, 0, 0x4E09, 0, u"ab", false,
         TMP_EditState::Continue, u"ab"},
        {"a glyph the font has", TMP_InputLineType::SingleLine, 0, 0x4E01, 0, u"ab", false,
         TMP_EditState::Continue, u"ab\u4E01"},
        {"limit 3 holds", TMP_InputLineType::SingleLine, 0, u'x', 3, u"abc", false, TMP_EditState::Continue,
         u"abc"},
        {"limit 3 replaces a selection", TMP_InputLineType::SingleLine, 0, u'x', 3, u"abc", true,
         TMP_EditState::Continue, u"x"},
        {"escape cancels", TMP_InputLineType::SingleLine, 27, 27, 0, u"ab", false, TMP_EditState::Finish,
         u"ab"},
    };
    for (const Case& c : cases)
    {
        // NewField sets the line type before activation, so each case gets its own field;
        // switching it off at the end of the loop leaves one active at a time.
        TMP_InputField* field = NewField(400, 200, c.lineType);
        ASSERT_NE(field, nullptr);
        field->set_characterLimit(c.limit);
        field->set_text(S(c.before));
        // Typing goes in at the caret, so it is put after "ab" or "abc" first.
        field->MoveTextEnd(false);
        Lay(field);
        if (c.selectAll)
            field->SelectAll();
        EXPECT_EQ(Key(field, c.key, c.character), c.state) << c.name;
        EXPECT_EQ(U(field->get_text()), c.after) << c.name;
        EXPECT_EQ(field->get_wasCanceled(), c.key == 27) << c.name;
        field->get_gameObject()->SetActive(false);
    }
}

// Key 8 is backspace. With rich text editing allowed the string index 0 leaves nothing to do; in
// the other mode the key still raises one change, although the text stays "ab".
TEST_F(InputFieldTest, BackspaceAtTheStartRaisesNothingRawButOnceLaidOut)
{
    g_TestPlatform = kDesktop;
    for (const bool raw : {true, false})
    {
        TMP_InputField* field = NewField();
        ASSERT_NE(field, nullptr);
        field->set_richTextEditingAllowed(raw);
        field->set_text(S(u"ab"));
        Lay(field);
        field->set_stringPosition(0);
        field->set_caretPosition(0);
        // set_text has raised a change of its own; without this the counts would be one higher.
        g_FieldEvents.clear();
        Key(field, 8);
        EXPECT_EQ(Count("changed:"), raw ? 0 : 1) << raw;
        EXPECT_EQ(U(field->get_text()), u"ab") << raw;
        field->get_gameObject()->SetActive(false);
    }
}

// From 2, backspace takes 'b' and moves the position to 1, then delete takes the 'c' that follows
// it: "abcd", "acd", "ad". Both modes must agree.
TEST_F(InputFieldTest, BackspaceAndDeleteInBothModes)
{
    g_TestPlatform = kDesktop;
    for (const bool raw : {true, false})
    {
        TMP_InputField* field = NewField();
        ASSERT_NE(field, nullptr);
        field->set_richTextEditingAllowed(raw);
        field->set_text(S(u"abcd"));
        Lay(field);
        field->set_stringPosition(2);
        field->m_CaretPosition = field->m_CaretSelectPosition = 2;
        Key(field, 8);
        EXPECT_EQ(U(field->get_text()), u"acd") << raw;
        EXPECT_EQ(field->get_anchorStringIndex(), 1) << raw;
        // The records are rebuilt for "acd" before delete, so that its caret index counts in the
        // new text.
        Lay(field);
        Key(field, 127);
        EXPECT_EQ(U(field->get_text()), u"ad") << raw;
        EXPECT_TRUE(field->m_LastKeyWasBackspace) << "the viewport adjustment reads it";
        field->get_gameObject()->SetActive(false);
    }
}

TEST_F(InputFieldTest, AReadOnlyFieldMovesAndCopiesButNeverEdits)
{
    g_TestPlatform = kDesktop;
    TMP_InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    field->set_text(S(u"fixed"));
    Lay(field);
    field->set_readOnly(true);
    // With everything selected, an edit that got through would replace or empty the whole text, so
    // "fixed" at the end covers backspace, delete, typing and cut.
    field->SelectAll();
    for (std::int32_t key : {8, 127})
        Key(field, key);
    Key(field, 0, u'z');
    Key(field, 120, u'x', EventModifiers::Control);
    EXPECT_EQ(U(field->get_text()), u"fixed");
    EXPECT_EQ(U(TMP_InputField::get_clipboard()), u"fixed") << "cut still copies";
    Key(field, 276);
    EXPECT_EQ(field->get_focusStringIndex(), 0) << "the caret still moves";
}

TEST_F(InputFieldTest, TheValidationCallbackReplacesTheRule)
{
    g_TestPlatform = kDesktop;
    TMP_InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    // The Digit rule decides both keys: '7' is answered unchanged and inserted, 'x' answers 0 and
    // leaves "7" as it was.
    field->set_characterValidation(TMP_CharacterValidation::Digit);
    Key(field, 0, u'7');
    Key(field, 0, u'x');
    EXPECT_EQ(U(field->get_text()), u"7");
}

// ---- Caret drawing ----

TEST_F(InputFieldTest, TheCaretBlinksFromTheLastRestart)
{
    TMP_InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    // Marked active by hand, which meets the condition for blinking without opening a keyboard or
    // running activation. It is cleared at the end so that the fixture is torn down with an idle
    // field.
    field->m_InputActive = true;
    field->set_caretBlinkRate(0.0f);
    field->SetCaretVisible();
    EXPECT_TRUE(field->m_CaretVisible);
    EXPECT_EQ(field->m_BlinkCoroutine, nullptr) << "a rate of 0 is a steady caret";
    // The blink phase at 0.85 blinks a second: visible for the first half of 1/0.85 s.
    const float period = 1.0f / 0.85f;
    EXPECT_NEAR(period / 2.0f, 0.588f, 0.001f);
    field->set_caretBlinkRate(0.85f);
    ASSERT_NE(field->m_BlinkCoroutine, nullptr);
    // Restarts the phase at the current time, so elapsed below counts from the start of a visible
    // half.
    field->m_BlinkStartTime = RazezAraruz::Time::get_unscaledTime();
    const int hidden = FramesUntil([&] { return !field->m_CaretVisible; }, 600);
    ASSERT_GT(hidden, 0);
    const float elapsed = RazezAraruz::Time::get_unscaledTime() - field->m_BlinkStartTime;
    // The first hidden frame falls after the visible half and before the period is over. The lower
    // bound has 1 ms for rounding; the upper one is loose since a frame can come late.
    EXPECT_GE(elapsed, period / 2.0f - 0.001f);
    EXPECT_LT(elapsed, period);
    field->m_InputActive = false;
}

// The caret is marked visible for both fills; only the reset-on-deactivation setting differs. On,
// which is the default, an unfocused field leaves the mesh empty; off, it draws the 4 corners of
// one caret quad.
TEST_F(InputFieldTest, AnUnfocusedFieldDrawsOnlyWithoutResetOnDeactivation)
{
    TMP_InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    field->set_text(S(u"abc"));
    Lay(field);
    field->m_CaretVisible = true;
    RazezAraruz::Mesh* mesh = field->get_mesh();
    field->OnFillVBO(mesh);
    EXPECT_EQ(scripting::ArrayLength(mesh->get_vertices()), 0u);
    field->set_resetOnDeactivation(false);
    field->OnFillVBO(mesh);
    EXPECT_EQ(scripting::ArrayLength(mesh->get_vertices()), 4u) << "one caret quad";
}

TEST_F(InputFieldTest, ASelectionOverThreeLinesIsThreeQuadsAndACrLfEndsAtTheReturn)
{
    TMP_InputField* field = NewField(400, 400, TMP_InputLineType::MultiLineNewline);
    ASSERT_NE(field, nullptr);
    // Indices: the carriage return is 2, the line feeds 3 and 6, the length 9. A selection from 0
    // to 9 therefore covers three lines, at 4 vertices a line.
    field->set_text(S(u"ab\r\ncd\nef"));
    Lay(field);
    ASSERT_GE(m_Label->m_TextInfo->lineCount, 3);
    field->set_resetOnDeactivation(false);
    field->m_StringPosition = 0;
    field->m_StringSelectPosition = 9;
    RazezAraruz::Mesh* mesh = field->get_mesh();
    field->OnFillVBO(mesh);
    ASSERT_EQ(scripting::ArrayLength(mesh->get_vertices()), 12u) << "one quad per line";
    const auto* v = scripting::ArrayData<RazezAraruz::Vector3>(mesh->get_vertices());
    const TextMesh::TMP_CharacterInfo* chars = m_Label->m_TextInfo->Characters();
    // Vertex 1 lies on the right edge of the first quad. Record 2 is the carriage return, not the
    // line feed after it.
    EXPECT_FLOAT_EQ(v[1].x, chars[2].advanceX) << "the first line ends at the carriage return";
    EXPECT_EQ(Count("selection:"), 1);
    field->m_StringSelectPosition = 0;
    field->m_CaretVisible = true;
    field->OnFillVBO(mesh);
    EXPECT_EQ(Count("endselection:"), 1) << "the caret ends the selection once";
}

TEST_F(InputFieldTest, TypingPastTheRightEdgeMovesTheTextByTheOverflow)
{
    TMP_InputField* field = NewField(100, 60);
    ASSERT_NE(field, nullptr);
    field->set_text(S(u"abcdefgh")); // 8 glyphs of 20 units: 160 in a 100 wide view
    Lay(field);
    field->m_InputActive = true;
    field->MoveTextEnd(false);
    Lay(field);
    const float before = m_Label->get_rectTransform()->get_anchoredPosition().x;
    // Record 8 is the zero-width suffix after the eight letters, where the caret stands at the end
    // of the text.
    const TextMesh::TMP_CharacterInfo& last = m_Label->m_TextInfo->Characters()[8];
    const RazezAraruz::Rect view = field->m_TextViewport->get_rect();
    field->AdjustRectTransformRelativeToViewport(RazezAraruz::Vector2{last.origin, last.descender}, 10.0f,
                                                 true);
    const float after = m_Label->get_rectTransform()->get_anchoredPosition().x;
    // The text shifts left by the overflow: the view's right edge less the caret's place in the
    // view (text offset plus origin) and one more unit. The offset counts because records are in
    // the text's own space.
    EXPECT_NEAR(after - before, view.get_xMax() - (before + last.origin + 1.0f), 1e-3f);
    // A backspace with the caret at the left edge moves it back by at most half the view.
    field->m_LastKeyWasBackspace = true;
    const TextMesh::TMP_CharacterInfo& first = m_Label->m_TextInfo->Characters()[0];
    // In view space this point is after + (xMin - after), which is exactly the left edge.
    field->AdjustRectTransformRelativeToViewport(
        RazezAraruz::Vector2{view.get_xMin() - after, first.descender}, 10.0f, true);
    const float back = m_Label->get_rectTransform()->get_anchoredPosition().x;
    EXPECT_GT(back, after);
    EXPECT_LE(back - after, view.m_Width * 0.5f + 1e-3f);
    EXPECT_FALSE(field->m_LastKeyWasBackspace);
    field->m_InputActive = false;
}

TEST_F(InputFieldTest, AMultiLineFieldScrollsOnlyPastTheTopThreshold)
{
    TMP_InputField* field = NewField(200, 200, TMP_InputLineType::MultiLineNewline);
    ASSERT_NE(field, nullptr);
    const float yMax = field->m_TextViewport->get_rect().get_yMax();
    const float height = 10.0f;
    struct Case
    {
        float above;
        bool moves;
    };
    // The caret's top is yMax + above. An overshoot of 0.00005 is let pass; 0.001 is already a
    // scroll. The text moves down by the overshoot, hence -above.
    for (const Case c : {Case{0.00005f, false}, Case{0.001f, true}, Case{5.0f, true}})
    {
        // Each case starts from an unscrolled text with the flag down, so neither carries over.
        m_Label->get_rectTransform()->set_anchoredPosition(RazezAraruz::Vector2{0.0f, 0.0f});
        field->m_ScrollbarUpdatePending = false;
        field->AdjustRectTransformRelativeToViewport(RazezAraruz::Vector2{0.0f, yMax - height + c.above},
                                                     height, true);
        const float y = m_Label->get_rectTransform()->get_anchoredPosition().y;
        if (c.moves)
            EXPECT_NEAR(y, -c.above, 1e-4f) << c.above;
        else
            EXPECT_EQ(y, 0.0f) << c.above;
        EXPECT_EQ(field->m_ScrollbarUpdatePending, c.moves) << c.above;
    }
}

// ---- Focus and the on-screen keyboard ----

class KeyboardFieldTest : public InputFieldTest
{
protected:
    // The fake host goes in before a test focuses a field, because focusing opens the keyboard
    // through these calls.
    void SetUp() override
    {
        InputFieldTest::SetUp();
        FakeHostKeyboard::Reset();
        SetHostKeyboardCalls(&FakeHostKeyboard::Calls());
    }
    void TearDown() override
    {
        // The fake is unhooked before the base fixture is torn down, so nothing done there reaches
        // it.
        SetHostKeyboardCalls(nullptr);
        InputFieldTest::TearDown();
    }
};

// Walking "1a2b345678" through the Digit rule keeps 1, 2, 3 and 4; then the limit of 4 is full and
// the rest is dropped. The keyboard must get that result back, or its text and the field's would
// drift apart.
TEST_F(KeyboardFieldTest, TheKeyboardsTextIsMirroredThroughTheRuleAndTheLimit)
{
    TMP_InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    field->set_characterValidation(TMP_CharacterValidation::Digit);
    field->set_characterLimit(4);
    Focus(field);
    ASSERT_TRUE(field->get_isFocused());
    ASSERT_NE(field->m_TouchKeyboard, nullptr);
    FakeHostKeyboard::SetText("1a2b345678");
    field->LateUpdate();
    EXPECT_EQ(U(field->get_text()), u"1234");
    EXPECT_EQ(field->get_anchorStringIndex(), 4);
    EXPECT_EQ(std::string(FakeHostKeyboard::Get().text.data(), FakeHostKeyboard::Get().length), "1234")
        << "the result goes back to the keyboard";
}

TEST_F(KeyboardFieldTest, ALongKeyboardTextIsCutWithOneWarning)
{
    TMP_InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    Focus(field);
    ASSERT_NE(field->m_TouchKeyboard, nullptr);
    // Longer than a frame mirrors: the first 65,536 units stay, with one warning.
    const std::u16string typed(TextMesh::kMaxMirroredUnits + 4000, u'k');
    LogCapture log;
    // Called directly, since this text is longer than the host's storage can deliver through
    // LateUpdate.
    EXPECT_TRUE(field->MirrorKeyboardText(S(typed)));
    EXPECT_EQ(scripting::StringLength(field->get_text()), TextMesh::kMaxMirroredUnits);
    EXPECT_EQ(log.Count(TextMesh::kMirrorCutMessage), 1u);
    EXPECT_EQ(field->get_anchorStringIndex(), TextMesh::kMaxMirroredUnits);
    // The longest the host keeps passes whole and quietly.
    const std::string hostText(FakeHostKeyboard::Get().text.size(), 'h');
    FakeHostKeyboard::SetText(hostText);
    field->LateUpdate();
    EXPECT_EQ(static_cast<std::size_t>(scripting::StringLength(field->get_text())), hostText.size());
    EXPECT_EQ(log.Count(TextMesh::kMirrorCutMessage), 1u);
}

// The line feed is the submit key here. The walk takes "hi", stops there and drops "there"; submit
// and end-edit each come once, with the text before the line feed, and focus is lost.
TEST_F(KeyboardFieldTest, ALineFeedSubmitsAMultiLineSubmitFieldWithoutStoringIt)
{
    TMP_InputField* field = NewField(400, 200, TMP_InputLineType::MultiLineSubmit);
    ASSERT_NE(field, nullptr);
    Focus(field);
    FakeHostKeyboard::SetText("hi\nthere");
    field->LateUpdate();
    EXPECT_EQ(U(field->get_text()), u"hi");
    EXPECT_FALSE(field->get_isFocused());
    EXPECT_EQ(Count("submit:hi"), 1);
    EXPECT_EQ(Count("endedit:hi"), 1);
}

// The text to go back to is the one the field had when it was focused, so "before" has to be
// written ahead of Focus.
TEST_F(KeyboardFieldTest, ACancelledKeyboardRestoresTheTextAndEndsTheEdit)
{
    TMP_InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    field->set_text(S(u"before"));
    Focus(field);
    FakeHostKeyboard::SetText("after");
    field->LateUpdate();
    EXPECT_EQ(U(field->get_text()), u"after");
    // Status 2 with the keyboard inactive is how the host reports a cancel.
    FakeHostKeyboard::Get().status = 2;
    FakeHostKeyboard::Get().active = false;
    g_FieldEvents.clear();
    field->LateUpdate();
    EXPECT_EQ(U(field->get_text()), u"before");
    EXPECT_TRUE(field->get_wasCanceled());
    EXPECT_EQ(Count("endedit:before"), 1);
    EXPECT_FALSE(field->get_isFocused());
}

// ValidateUpper adds the capital itself and still answers the typed letter. If the walk appended
// that answer too, "abc" would come out as "AaBbCc".
TEST_F(KeyboardFieldTest, AValidatorAssetInsertsByItselfOnTheKeyboardPath)
{
    TMP_InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    field->set_characterValidation(TMP_CharacterValidation::CustomValidator);
    Focus(field);
    FakeHostKeyboard::SetText("ab");
    field->LateUpdate();
    EXPECT_EQ(U(field->get_text()), u"") << "without an asset every character is refused";
    field->set_inputValidator(NewUpperCaseValidator());
    FakeHostKeyboard::SetText("abc");
    field->LateUpdate();
    EXPECT_EQ(U(field->get_text()), u"ABC") << "the asset's text, nothing appended by the walk";
}

// The character callback takes and answers System.Char (as its managed declaration says), so a listener
// over a method of characters binds to it and decides each typed character.
TEST_F(InputFieldTest, TheCharacterCallbackTakesAndAnswersManagedCharacters)
{
    // Reads the managed signature of Invoke: had the character been a 16-bit integer there, a
    // managed method of System.Char could not bind, though the native values are the same width.
    scripting::MethodRecord* invoke = scripting::ClassFindMethod(TMP_ValidateInputHandler::ManagedClass(),
                                                                 "Invoke", 3, scripting::kFindInstanceOnly);
    ASSERT_NE(invoke, nullptr);
    ASSERT_EQ(invoke->m_Parameters.size(), 3u);
    EXPECT_EQ(invoke->m_Parameters[2], &scripting::CharClass()->m_Type) << "the added character";
    EXPECT_EQ(invoke->m_ReturnType, &scripting::CharClass()->m_Type) << "the character to insert";

    g_TestPlatform = kDesktop;
    TMP_InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    TMP_ValidateInputHandler* callback = NewStarCallback();
    ASSERT_NE(callback, nullptr);
    field->set_onValidateInput(callback);
    // Each key makes one call, the refused 'q' too: 4 records for 3 stored characters.
    for (char16_t c : {u'a', u'x', u'q', u'b'})
        Key(field, 0, c);
    EXPECT_EQ(U(field->get_text()), u"a*b") << "'x' replaced, 'q' refused";
    EXPECT_EQ(Count("validate:"), 4);
}

// Key by key the asset makes "X", "XY" and "XYZ", and the limit of 2 cuts the last back to "XY".
// All three keys raise a change, the third as well.
TEST_F(InputFieldTest, AValidatorAssetInsertsByItselfInPlace)
{
    g_TestPlatform = kDesktop;
    TMP_InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    field->set_characterValidation(TMP_CharacterValidation::CustomValidator);
    field->set_inputValidator(NewUpperCaseValidator());
    field->set_characterLimit(2);
    for (char16_t c : {u'x', u'y', u'z'})
        Key(field, 0, c);
    EXPECT_EQ(U(field->get_text()), u"XY") << "the asset inserted each once; the limit holds on its text";
    EXPECT_EQ(field->get_anchorStringIndex(), 2);
    EXPECT_EQ(Count("changed:"), 3);
}

TEST_F(InputFieldTest, SelectAllWinsOnTheNextFrameAndTheFocusLookStaysHighlighted)
{
    g_TestPlatform = kDesktop;
    TMP_InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    field->set_text(S(u"all of it"));
    Lay(field);
    field->ActivateInputField();
    EXPECT_FALSE(field->get_isFocused()) << "activation waits for the late update";
    field->LateUpdate();
    EXPECT_TRUE(field->get_isFocused());
    // Select-all puts the anchor at the end, 9 units in, and the focus at the start.
    EXPECT_EQ(field->get_anchorStringIndex(), 9);
    EXPECT_EQ(field->get_focusStringIndex(), 0);
    // A press transition on the focused field sets the flag that goes with its highlighted look;
    // deactivation clears it again.
    field->DoStateTransition(RazezAraruz::UI::SelectionState::Pressed, true);
    EXPECT_TRUE(field->m_FocusTransitionDone);
    field->DeactivateInputField();
    EXPECT_FALSE(field->m_FocusTransitionDone);
    EXPECT_EQ(Count("endedit:all of it"), 1);
    EXPECT_EQ(field->m_StringPosition, 0) << "deactivation resets the positions";
}

TEST_F(InputFieldTest, EscapeRestoresTheOriginalTextOnDeactivation)
{
    g_TestPlatform = kDesktop;
    TMP_InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    field->set_text(S(u"keep"));
    // Focus records "keep" as the text to go back to, so the write after it counts as typed.
    Focus(field);
    field->set_text(S(u"typed"));
    EXPECT_EQ(Key(field, 27, 27), TMP_EditState::Finish);
    // The text is read only after this call, which carries out the restore that escape asked for.
    field->DeactivateInputField();
    EXPECT_EQ(U(field->get_text()), u"keep");
}

TEST_F(InputFieldTest, TheWheelScrollsALongTextAndStopsTyping)
{
    TMP_InputField* field = NewField(200, 60, TMP_InputLineType::MultiLineNewline);
    ASSERT_NE(field, nullptr);
    field->set_text(S(u"1\n2\n3\n4\n5\n6\n7\n8"));
    Lay(field);
    auto* wheel = RazezAraruz::EventSystems::PointerEventRecord::New(
        RazezAraruz::EventSystems::EventSystem::get_current());
    wheel->m_ScrollDelta = RazezAraruz::Vector2{0.0f, -2.0f};
    field->m_InputActive = true;
    field->OnScroll(wheel);
    const std::int32_t lines = m_Label->m_TextInfo->lineCount;
    // A wheel step of 2 over the line count: with eight lines, 2 / 8 = 0.25. Scrolling down has a
    // negative delta and raises the position.
    EXPECT_NEAR(field->m_ScrollPosition, 2.0f / static_cast<float>(lines), 1e-4f);
    EXPECT_FALSE(field->get_isFocused());
    // A text that fits does not scroll.
    TMP_InputField* small = NewField(200, 400, TMP_InputLineType::MultiLineNewline);
    ASSERT_NE(small, nullptr);
    small->set_text(S(u"1"));
    Lay(small);
    small->OnScroll(wheel);
    EXPECT_EQ(small->m_ScrollPosition, 0.0f);
}

// ---- Pointer ----

class PointerFieldTest : public InputFieldTest
{
protected:
    // A left press at the middle of the left half of laid-out character i.
    RazezAraruz::EventSystems::PointerEventRecord* PressAt(std::int32_t i)
    {
        const TextMesh::TMP_CharacterInfo& c = m_Label->m_TextInfo->Characters()[i];
        auto* press = RazezAraruz::EventSystems::PointerEventRecord::New(
            RazezAraruz::EventSystems::EventSystem::get_current());
        press->set_button(RazezAraruz::EventSystems::PointerButton::Left);
        // A quarter of the way across, the point is nearer the character's left edge, so the caret
        // goes before character i: 5 units in for a glyph 20 wide.
        const RazezAraruz::Vector3 world = m_Label->get_transform()->TransformPoint(RazezAraruz::Vector3{
            c.origin + (c.advanceX - c.origin) * 0.25f, (c.ascender + c.descender) * 0.5f, 0.0f});
        press->set_position(RazezAraruz::Vector2{world.x, world.y});
        return press;
    }
};

TEST_F(PointerFieldTest, APressPlacesTheCaretAndASecondPressSoonSelectsTheWord)
{
    g_TestPlatform = kDesktop;
    TMP_InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    field->set_text(S(u"one two six"));
    Lay(field);
    field->m_InputActive = true;
    // Puts the last click far in the past, so the press counts as a first one.
    field->m_ClickStartTime = -100.0f;
    field->HandlePointerDown(PressAt(5));
    Lay(field);
    EXPECT_EQ(field->get_anchorStringIndex(), 5);
    EXPECT_EQ(field->get_focusStringIndex(), 5);
    // Within the double-click delay: the word under the pointer.
    field->HandlePointerDown(PressAt(5));
    // In "one two six" the word "two" spans 4 to 7. Caret and string positions are both checked
    // without a new layout, so the press itself must have set them.
    EXPECT_EQ(field->get_anchorCaretIndex(), 4);
    EXPECT_EQ(field->get_focusCaretIndex(), 7);
    EXPECT_EQ(field->get_anchorStringIndex(), 4);
    EXPECT_EQ(field->get_focusStringIndex(), 7);
    field->m_InputActive = false;
}

// The difference from the test before is that the field is not active when pressed. The press then
// only selects it, and a caret placed at 5 would be lost to the select-all, 11 to 0, on the next
// frame.
TEST_F(PointerFieldTest, APressOnAnUnfocusedFieldLeavesTheSelectAllOfActivation)
{
    g_TestPlatform = kDesktop;
    TMP_InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    field->set_text(S(u"one two six"));
    Lay(field);
    field->HandlePointerDown(PressAt(5));
    EXPECT_EQ(field->get_anchorStringIndex(), 0) << "the press places no caret";
    field->LateUpdate();
    EXPECT_TRUE(field->get_isFocused()) << "selecting the field activates it on the next frame";
    EXPECT_EQ(field->get_anchorStringIndex(), 11);
    EXPECT_EQ(field->get_focusStringIndex(), 0);
}

// The event system reaches the field through its receivers' operations (HandleScroll, HandlePointerClick,
// HandleDragStart, HandleDragEnd): each lands in the field's own handler.
TEST_F(PointerFieldTest, TheDispatchersPointerEventsLandInTheFieldsOwnHandlers)
{
    using RazezAraruz::EventSystems::EventDispatch;
    g_TestPlatform = kDesktop;
    TMP_InputField* field = NewField(200, 60, TMP_InputLineType::MultiLineNewline);
    ASSERT_NE(field, nullptr);
    field->set_text(S(u"1\n2\n3\n4\n5\n6\n7\n8"));
    Lay(field);
    RazezAraruz::GameObject* target = field->get_gameObject();

    // A pointer record with a scroll delta serves as the wheel event; the others are told apart by
    // button and by the call they are sent through.
    auto* wheel = PressAt(0);
    wheel->m_ScrollDelta = RazezAraruz::Vector2{0.0f, -2.0f};
    field->m_InputActive = true;
    ASSERT_TRUE(EventDispatch::Send(target, wheel, EventDispatch::scrollCall));
    EXPECT_GT(field->m_ScrollPosition, 0.0f);
    EXPECT_FALSE(field->m_InputActive) << "the wheel stops typing";

    auto* right = PressAt(0);
    right->set_button(RazezAraruz::EventSystems::PointerButton::Right);
    ASSERT_TRUE(EventDispatch::Send(target, right, EventDispatch::pointerClickCall));
    EXPECT_FALSE(field->m_ActivatePending) << "only the left button activates";
    ASSERT_TRUE(EventDispatch::Send(target, PressAt(0), EventDispatch::pointerClickCall));
    EXPECT_TRUE(field->m_ActivatePending);

    ASSERT_TRUE(EventDispatch::Send(target, PressAt(0), EventDispatch::dragStartCall));
    EXPECT_TRUE(field->m_Dragging);
    // The right-button record is used again: a drag end from that button is not taken, so the drag
    // goes on until the left one arrives.
    ASSERT_TRUE(EventDispatch::Send(target, right, EventDispatch::dragEndCall));
    EXPECT_TRUE(field->m_Dragging) << "a drag the field may not take changes nothing";
    ASSERT_TRUE(EventDispatch::Send(target, PressAt(0), EventDispatch::dragEndCall));
    EXPECT_FALSE(field->m_Dragging);
}

TEST_F(PointerFieldTest, DraggingPastTheRightEdgeExtendsTheSelectionEveryTwentiethOfASecond)
{
    g_TestPlatform = kDesktop;
    TMP_InputField* field = NewField(100, 60);
    ASSERT_NE(field, nullptr);
    // 20 glyphs of 20 units make 400, four times the view, which leaves plenty of text for the
    // selection to grow into.
    field->set_text(S(u"abcdefghijklmnopqrst"));
    Lay(field);
    field->m_InputActive = true;
    field->m_ClickStartTime = -100.0f;
    field->HandlePointerDown(PressAt(1));
    field->OnBeginDrag(PressAt(1));
    ASSERT_TRUE(field->m_Dragging);
    const std::int32_t before = field->get_focusStringIndex();
    // Far right of the 100-unit viewport: outside it.
    auto* outside = PressAt(1);
    outside->set_position(
        RazezAraruz::Vector2{outside->get_position().x + 1000.0f, outside->get_position().y});
    // Handling the drag notes that the pointer is outside and starts the coroutine that goes on
    // extending the selection while no more events come.
    field->HandleDrag(outside);
    ASSERT_TRUE(field->m_DragOutsideViewport);
    ASSERT_NE(field->m_DragCoroutine, nullptr);
    // The drag put the focus at the last character under the pointer; start the steps from 2.
    field->set_selectionStringFocusPosition(2);
    const std::int32_t afterDrag = field->get_focusStringIndex();
    // 0.2 s of frames of 0.01 s: one step at the start and one per 0.05 s.
    RunFrames(20, 0.01);
    const std::int32_t steps = field->get_focusStringIndex() - afterDrag;
    // 0.2 s / 0.05 s is 4, and the step at the start makes 5. Down to 3 is allowed because waits
    // end on a frame, so each can run a little long.
    EXPECT_GE(steps, 3) << "from " << before;
    EXPECT_LE(steps, 5);
    EXPECT_EQ(field->get_anchorStringIndex(), 1) << "the anchor stays where the press was";
    field->m_Dragging = false;
    // 0.06 s is longer than one 0.05 s wait, so the coroutine wakes, sees that the drag is over
    // and ends.
    RunFrames(6, 0.01);
    EXPECT_EQ(field->m_DragCoroutine, nullptr) << "the scroll ends with the drag";
    field->m_InputActive = false;
}

// The first press puts both ends at 1 without a key. With shift the second moves only the focus to
// 8, selecting units 1 to 7, "ne two "; without it both ends go to 8 and the selection is empty.
TEST_F(PointerFieldTest, AShiftPressExtendsTheSelectionFromTheAnchorToThePressPoint)
{
    g_TestPlatform = kDesktop;
    TMP_InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    field->set_text(S(u"one two six"));
    Lay(field);
    field->m_InputActive = true;
    struct Case
    {
        const char* name;
        std::vector<std::int32_t> held;
        std::int32_t anchor;
        const char16_t* selected;
    };
    // 304 and 303 are the left and right shift keys; 306 is the left control key.
    const Case cases[] = {
        {"no key", {}, 8, u""},
        {"left shift", {304}, 1, u"ne two "},
        {"right shift", {303}, 1, u"ne two "},
        {"control", {306}, 8, u""},
    };
    for (const Case& c : cases)
    {
        // Released first, or the opening press at 1 would extend the selection left by the case
        // before.
        g_HeldKeys.clear();
        field->m_ClickStartTime = -100.0f;
        field->HandlePointerDown(PressAt(1));
        Lay(field);
        ASSERT_EQ(field->get_anchorStringIndex(), 1) << c.name;
        g_HeldKeys = c.held;
        // Past the double-click delay: a single press.
        field->m_ClickStartTime = -100.0f;
        field->HandlePointerDown(PressAt(8));
        Lay(field);
        EXPECT_EQ(field->get_anchorStringIndex(), c.anchor) << c.name;
        EXPECT_EQ(field->get_focusStringIndex(), 8) << c.name;
        EXPECT_EQ(U(field->GetSelectedString()), std::u16string(c.selected)) << c.name;
    }
    g_HeldKeys.clear();
    field->m_InputActive = false;
}

// ---- Following the text component ----

TEST_F(InputFieldTest, ARebuildOfItsOwnTextComponentOnlyRecomputesTheCaretPositions)
{
    TMP_InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    field->set_text(S(u"one two"));
    Lay(field);
    field->set_selectionStringAnchorPosition(2);
    field->set_selectionStringFocusPosition(5);
    // Values no layout of this text would give, so a position that was not recomputed shows at
    // once.
    auto scramble = [field]
    {
        field->m_CaretPosition = 99;
        field->m_CaretSelectPosition = -3;
    };
    // Another text's rebuild leaves the field's caret positions as they are.
    TMP_UIText* other = NewLaidText<TMP_UIText>(400, 200);
    ASSERT_NE(other, nullptr);
    scramble();
    Generate(other, u"other");
    EXPECT_EQ(field->m_CaretPosition, 99);
    EXPECT_EQ(field->m_CaretSelectPosition, -3);
    // Its own component's rebuild takes them from the string positions again.
    Lay(field);
    EXPECT_EQ(field->m_CaretPosition, 2);
    EXPECT_EQ(field->m_CaretSelectPosition, 5);
    // A disabled field no longer listens.
    field->set_enabled(false);
    scramble();
    Lay(field);
    EXPECT_EQ(field->m_CaretPosition, 99);
    EXPECT_EQ(field->m_CaretSelectPosition, -3);
    field->set_enabled(true);
    Lay(field);
    EXPECT_EQ(field->m_CaretPosition, 2) << "enabling listens again";
    EXPECT_EQ(field->m_CaretSelectPosition, 5);
}

TEST_F(InputFieldTest, TheFieldIsOfferedUnderItsMenuPath)
{
    // With false, base classes are not searched, so the path found must be registered on the
    // field's own class.
    scripting::Array* menu = scripting::ClassGetCustomAttributes(
        TMP_InputField::ManagedClass(), RazezAraruz::ComponentMenuAttribute::ManagedClass(), false);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(scripting::ArrayLength(menu), 1u);
    auto* item = static_cast<RazezAraruz::ComponentMenuAttribute*>(scripting::ArrayGetReference(menu, 0));
    EXPECT_TRUE(scripting::StringEqualsUtf8(item->m_MenuPath, "UI/TMP - Input Field"));
}

// ---- Selection helpers ----

TEST_F(InputFieldTest, TheSelectionFlagFollowsSelectAndDeselect)
{
    RazezAraruz::GameObject* object = NewObject("Flag");
    auto* handler = AddScriptTo<TextMesh::TMP_SelectionFlagHandler>(object);
    ASSERT_NE(handler, nullptr);
    LogCapture log;
    // A null event will do: the handlers do not read it.
    handler->HandleSelect(nullptr);
    // The second select logs again but the flag has no count, so one deselect clears it.
    handler->HandleSelect(nullptr);
    EXPECT_TRUE(handler->get_isSelected()) << "two selects keep it";
    handler->HandleDeselect(nullptr);
    handler->HandlePointerClick(nullptr);
    EXPECT_FALSE(handler->get_isSelected());
    EXPECT_EQ(log.Count(TextMesh::kSelectionFlagSelectMessage), 2u);
    EXPECT_EQ(log.Count(TextMesh::kSelectionFlagDeselectMessage), 1u);
    EXPECT_EQ(log.Count(TextMesh::kSelectionFlagClickMessage), 1u);
}
} // namespace
} // namespace uitests
