// The input field's content types, its character validation and the keyboard editing in place.

#include <algorithm>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTimeInput.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Managed/RazezAraruz.UI/Core/SetPropertyUtility.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventRecords.h"
#include "Managed/TextMesh/InputField/InputField.h"
#include "Managed/TextMesh/InputField/InputFieldDetail.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"

namespace TextMesh
{
using namespace inputfielddetail;
using RazezAraruz::Event;
using RazezAraruz::TouchScreenKeyboardType;
namespace ui = RazezAraruz::UI;

namespace
{
// Compared with get_rawType() cast to an integer in OnUpdateSelected.
constexpr std::int32_t kKeyDown = 4;
constexpr std::int32_t kValidateCommand = 13;
constexpr std::int32_t kExecuteCommand = 14;

// Compared with get_keyCode() cast to an integer in KeyPressed, so a changed value silently
// unbinds its key.
enum Key : std::int32_t
{
    kBackspace = 8,
    kReturn = 13,
    kEscape = 27,
    kKeyA = 97,
    kKeyC = 99,
    kKeyV = 118,
    kKeyX = 120,
    kDelete = 127,
    kKeypadEnter = 271,
    kUpArrow = 273,
    kDownArrow = 274,
    kRightArrow = 275,
    kLeftArrow = 276,
    kHome = 278,
    kEnd = 279,
    kPageUp = 280,
    kPageDown = 281,
};
} // namespace

// ---- Content types ----

void TMP_InputField::set_contentType(TMP_InputContentType value)
{
    if (ui::SetPropertyUtility::SetStruct(m_ContentType, value))
        EnforceContentType();
}

void TMP_InputField::set_lineType(TMP_InputLineType value)
{
    if (ui::SetPropertyUtility::SetStruct(m_LineType, value))
        SetTextComponentWrapMode();
    // Runs even when the value did not change: assigning SingleLine to an Integer field that is
    // already SingleLine still makes it Custom. Standard and Autocorrected are kept because their
    // presets leave the line type alone.
    SetToCustomIfContentTypeIsNot({TMP_InputContentType::Standard, TMP_InputContentType::Autocorrected});
}

// The input kind is part of each preset, so a field changed by hand no longer matches its content
// type and becomes Custom. The keyboard type and validation setters follow the same rule.
void TMP_InputField::set_inputType(TMP_InputKind value)
{
    if (ui::SetPropertyUtility::SetStruct(m_InputType, value))
        SetToCustom();
}

void TMP_InputField::set_keyboardType(TouchScreenKeyboardType value)
{
    if (ui::SetPropertyUtility::SetStruct(m_KeyboardType, value))
        SetToCustom();
}

void TMP_InputField::set_characterValidation(TMP_CharacterValidation value)
{
    if (ui::SetPropertyUtility::SetStruct(m_CharacterValidation, value))
        SetToCustom();
}

// Leaves m_CharacterValidation alone; the asset is consulted only while that is CustomValidator.
void TMP_InputField::set_inputValidator(TMP_InputValidator* value)
{
    if (ui::SetPropertyUtility::SetClass(m_InputValidator, value))
        SetToCustom();
}

// Writes the fields directly instead of through the setters, because those would call SetToCustom
// and overwrite the very content type being applied. Pin, for example, ends as SingleLine,
// Password kind and the Digit rule, with m_ContentType still Pin.
void TMP_InputField::EnforceContentType()
{
    // With singleLine false the line type is not touched, so a field going from Integer to
    // Standard stays SingleLine until someone sets it.
    auto set =
        [this](bool singleLine, TMP_InputKind kind, std::int32_t keyboard, TMP_CharacterValidation rule)
    {
        if (singleLine)
        {
            m_LineType = TMP_InputLineType::SingleLine;
            // set_lineType is bypassed here, so wrapping has to be switched off by hand.
            if (Alive(m_TextComponent))
                m_TextComponent->set_wordWrap(false);
        }
        m_InputType = kind;
        m_KeyboardType = static_cast<TouchScreenKeyboardType>(keyboard);
        m_CharacterValidation = rule;
    };
    using Kind = TMP_InputKind;
    using Rule = TMP_CharacterValidation;
    switch (m_ContentType)
    {
        case TMP_InputContentType::Standard:
            set(false, Kind::Standard, 0, Rule::None);
            break;
        case TMP_InputContentType::Autocorrected:
            set(false, Kind::AutoCorrect, 0, Rule::None);
            break;
        case TMP_InputContentType::Integer:
            set(true, Kind::Standard, 4, Rule::Integer);
            break;
        case TMP_InputContentType::Decimal:
            set(true, Kind::Standard, 2, Rule::Decimal);
            break;
        case TMP_InputContentType::Alphanumeric:
            set(true, Kind::Standard, 1, Rule::Alphanumeric);
            break;
        case TMP_InputContentType::Name:
            set(true, Kind::Standard, 0, Rule::Name);
            break;
        case TMP_InputContentType::EmailAddress:
            set(true, Kind::Standard, 7, Rule::EmailAddress);
            break;
        case TMP_InputContentType::Password:
            set(true, Kind::Password, 0, Rule::None);
            break;
        case TMP_InputContentType::Pin:
            set(true, Kind::Password, 4, Rule::Digit);
            break;
        // Custom has no preset: the settings stay as they were last set.
        default:
            break;
    }
}

// Only the content type changes. A former Integer field keeps its Integer rule, keyboard and line
// type.
void TMP_InputField::SetToCustom()
{
    if (m_ContentType != TMP_InputContentType::Custom)
        m_ContentType = TMP_InputContentType::Custom;
}

void TMP_InputField::SetToCustomIfContentTypeIsNot(std::initializer_list<TMP_InputContentType> kept)
{
    if (m_ContentType == TMP_InputContentType::Custom ||
        std::find(kept.begin(), kept.end(), m_ContentType) != kept.end())
        return;
    m_ContentType = TMP_InputContentType::Custom;
}

// ---- Validation ----

std::uint16_t TMP_InputField::Validate(scripting::String* text, std::int32_t pos, std::uint16_t ch)
{
    // Returning ch unchanged accepts it, and 0 rejects it; a disabled field accepts everything.
    if (m_CharacterValidation == TMP_CharacterValidation::None || !get_enabled())
        return ch;
    // The asset takes the managed string itself, while the built-in rules need only a view of it.
    if (m_CharacterValidation == TMP_CharacterValidation::CustomValidator)
        return ValidateWithAsset(text, pos, ch);
    return ValidateUnits(ViewOf(text), pos, ch);
}

std::uint16_t TMP_InputField::ValidateUnits(std::u16string_view text, std::int32_t pos, std::uint16_t ch)
{
    if (m_CharacterValidation == TMP_CharacterValidation::None || !get_enabled())
        return ch;
    // The asset cannot run on a bare view, so under the custom rule the character is rejected
    // here.
    if (m_CharacterValidation == TMP_CharacterValidation::CustomValidator)
        return 0;
    inputvalidation::RegexCache& regex = inputvalidation::SharedRegexCache();
    // The context borrows the text and the regex value, so it must not outlive this call.
    inputvalidation::Context context{
        text, pos, get_anchorStringIndex(), get_focusStringIndex(), ViewOf(m_RegexValue), &regex};
    // The cast requires inputvalidation::Rule to number its members like TMP_CharacterValidation.
    const std::uint16_t result =
        inputvalidation::Validate(static_cast<inputvalidation::Rule>(m_CharacterValidation), context, ch);
    // A regex failure is reported through the cache, not through the result, so it is collected
    // after validation and logged; the result is returned either way.
    if (const char* failure = regex.TakeFailure(); failure != nullptr)
        RazezAraruz::Debug::LogError(scripting::StringNew(failure));
    return result;
}

// Unlike the built-in rules, this path changes the field: it replaces m_Text and moves the caret.
// Callers must not insert the character again.
std::uint16_t TMP_InputField::ValidateWithAsset(scripting::String* text, std::int32_t pos, std::uint16_t ch)
{
    if (!Alive(m_InputValidator))
        return 0;
    // Kept in a local because the caret is set from it after the asset has run.
    std::int32_t position = pos;
    const std::uint16_t result = m_InputValidator->Validate(text, position, ch);
    m_Text = text != nullptr ? text : scripting::StringNew("");
    // The asset's text is user input like any other: the limit holds here too.
    if (m_CharacterLimit > 0 && scripting::StringLength(m_Text) > m_CharacterLimit)
        m_Text = NewString(UnitsOf(m_Text).substr(0, static_cast<std::size_t>(m_CharacterLimit)));
    // Set after the cut, because position may lie past the shortened text: with a limit of 5 and 6
    // units from the asset, position 6 no longer exists. Giving both ends the same index drops the
    // selection.
    m_StringPosition = ClampStringIndex(position);
    m_StringSelectPosition = m_StringPosition;
    return result;
}

// ---- Keyboard editing ----

scripting::String* TMP_InputField::get_clipboard()
{
    return RazezAraruz::GUIUtility::get_systemCopyBuffer();
}

void TMP_InputField::set_clipboard(scripting::String* value)
{
    RazezAraruz::GUIUtility::set_systemCopyBuffer(value);
}

// Keys edit the text directly only where no touch screen keyboard is supported; the Append bodies
// do nothing elsewhere.
bool TMP_InputField::InPlaceEditing()
{
    return !RazezAraruz::TouchScreenKeyboard::get_isSupported();
}

// Drains the event queue into m_ProcessingEvent, which is reused for each event. The label is
// refreshed once after the loop, so a burst of typed keys does not depend on Insert redrawing it.
void TMP_InputField::OnUpdateSelected(UIEventRecord* eventData)
{
    if (!m_InputActive)
        return;
    bool consumed = false;
    while (Event::PopEvent(m_ProcessingEvent))
    {
        const auto type = static_cast<std::int32_t>(m_ProcessingEvent->get_rawType());
        if (type == kKeyDown)
        {
            consumed = true;
            // Finish leaves the loop at once, with later events still in the queue. Submit is sent
            // before deactivation, so its listeners run ahead of whatever deactivating changes.
            if (KeyPressed(m_ProcessingEvent) == TMP_EditState::Finish)
            {
                SendOnSubmit();
                DeactivateInputField();
                UpdateLabel();
                if (eventData != nullptr)
                    eventData->MarkUsed();
                return;
            }
        }
        // Both the validate and the execute form of the command select the text, so receiving the
        // two in a row is harmless.
        if ((type == kValidateCommand || type == kExecuteCommand) &&
            scripting::StringEqualsUtf8(m_ProcessingEvent->get_commandName(), kSelectAllCommandName))
        {
            SelectAll();
            consumed = true;
        }
    }
    if (consumed)
        UpdateLabel();
    if (eventData != nullptr)
        eventData->MarkUsed();
}

// Handles navigation, editing and shortcut keys in the switch. A case that breaks out instead of
// returning lets the key go on as a typed character below.
TMP_EditState TMP_InputField::KeyPressed(Event* evt)
{
    const auto modifiers = static_cast<std::int32_t>(evt->get_modifiers());
    const std::int32_t platform = RuntimePlatform();
    const bool commandPlatform = platform == kMacEditorPlatform || platform == kMacPlayerPlatform;
    // On the two Mac platforms bit 8 plays the part that bit 2 has elsewhere. Modifiers of 3
    // therefore mean ctrl and shift on other platforms, but shift alone on a Mac.
    const bool ctrl = (modifiers & (commandPlatform ? 8 : 2)) != 0;
    const bool shift = (modifiers & 1) != 0;
    const bool alt = (modifiers & 4) != 0;
    // Excluding alt keeps Ctrl+Alt combinations, which some keyboard layouts use to type
    // characters, from triggering shortcuts.
    const bool ctrlOnly = ctrl && !alt && !shift;
    switch (static_cast<std::int32_t>(evt->get_keyCode()))
    {
        case kBackspace:
            Backspace();
            return TMP_EditState::Continue;
        case kDelete:
            ForwardSpace();
            return TMP_EditState::Continue;
        case kHome:
            MoveToStartOfLine(shift, ctrl);
            return TMP_EditState::Continue;
        case kEnd:
            MoveToEndOfLine(shift, ctrl);
            return TMP_EditState::Continue;
        case kKeyA:
            // Without the shortcut modifier the letter is ordinary input and must reach the
            // character code after the switch.
            if (ctrlOnly)
            {
                SelectAll();
                return TMP_EditState::Continue;
            }
            break;
        case kKeyC:
            if (ctrlOnly)
            {
                // The selected text of a password field must not reach the clipboard; cut follows
                // the same rule.
                set_clipboard(m_InputType == TMP_InputKind::Password ? scripting::StringNew("")
                                                                     : GetSelectedString());
                return TMP_EditState::Continue;
            }
            break;
        case kKeyV:
            if (ctrlOnly)
            {
                Append(get_clipboard());
                return TMP_EditState::Continue;
            }
            break;
        case kKeyX:
            if (ctrlOnly)
            {
                // The selection has to be read before Delete collapses it.
                set_clipboard(m_InputType == TMP_InputKind::Password ? scripting::StringNew("")
                                                                     : GetSelectedString());
                Delete();
                SendOnValueChanged();
                UpdateLabel();
                return TMP_EditState::Continue;
            }
            break;
        case kLeftArrow:
            MoveLeft(shift, ctrl);
            return TMP_EditState::Continue;
        case kRightArrow:
            MoveRight(shift, ctrl);
            return TMP_EditState::Continue;
        case kUpArrow:
            MoveUp(shift, true);
            return TMP_EditState::Continue;
        case kDownArrow:
            MoveDown(shift, true);
            return TMP_EditState::Continue;
        case kPageUp:
            MovePageUp(shift, true);
            return TMP_EditState::Continue;
        case kPageDown:
            MovePageDown(shift, true);
            return TMP_EditState::Continue;
        case kReturn:
        case kKeypadEnter:
            // MultiLineNewline alone lets Return through to the character code, where 13 becomes a
            // line feed; the other line types finish editing.
            if (m_LineType != TMP_InputLineType::MultiLineNewline)
                return TMP_EditState::Finish;
            break;
        case kEscape:
            // Set before Finish is returned, so the flag is already in place when OnUpdateSelected
            // submits and deactivates.
            m_WasCanceled = true;
            return TMP_EditState::Finish;
        default:
            break;
    }
    std::uint16_t c = evt->get_character();
    if (!get_multiLine())
    {
        // A single-line field swallows tab and line breaks, yet editing continues.
        if (c == 9 || c == 10 || c == 13)
            return TMP_EditState::Continue;
        if (c == 3)
            c = 10;
    }
    else if (c == 13 || c == 3)
    {
        // Typed line breaks are stored as a line feed, whichever code the key produced.
        c = 10;
    }
    if (IsValidChar(c))
        Append(c);
    // An input method still composing delivers no character, but its pending text has changed and
    // the label must show it.
    if (c == 0 && CompositionLength() != 0)
        UpdateLabel();
    return TMP_EditState::Continue;
}

bool TMP_InputField::IsValidChar(std::uint16_t c)
{
    // Tab and line feed are accepted before the font is asked, since a font need not have glyphs
    // for them.
    if (c == 9 || c == 10)
        return true;
    // 127 is the delete control character, not text; without a live text component there is no
    // font to ask.
    if (c == 127 || !Alive(m_TextComponent))
        return false;
    TMP_FontAsset* font = m_TextComponent->get_font();
    return Alive(font) && font->HasCharacter(static_cast<char16_t>(c), true);
}

void TMP_InputField::AppendStringBody(scripting::String* input)
{
    if (m_ReadOnly || !InPlaceEditing())
        return;
    // Copied up front, because each Append may run callbacks and replace m_Text while the loop is
    // still reading.
    const Units units = UnitsOf(input);
    for (char16_t unit : units)
        if (unit >= 32 || unit == 9 || unit == 10 || unit == 13)
            Append(static_cast<std::uint16_t>(unit));
}

// Picks one filter for the character: the callback if there is one, then the validator asset, then
// a built-in rule. The callback and the built-in rules may return a different character, which is
// then inserted, or 0 to reject it.
void TMP_InputField::AppendCharBody(std::uint16_t c)
{
    if (m_ReadOnly || !InPlaceEditing())
        return;
    if (m_OnValidateInput != nullptr)
    {
        c = m_OnValidateInput->Invoke(m_Text, get_anchorStringIndex(), static_cast<char16_t>(c));
    }
    else if (m_CharacterValidation == TMP_CharacterValidation::CustomValidator)
    {
        // The asset has already written m_Text and the caret, so going on to Insert would add the
        // character twice. Only the notification and the redraw remain to be done here.
        if (Validate(m_Text, get_anchorStringIndex(), c) == 0)
            return;
        SendOnValueChanged();
        UpdateLabel();
        return;
    }
    else if (m_CharacterValidation != TMP_CharacterValidation::None)
    {
        c = Validate(m_Text, get_anchorStringIndex(), c);
    }
    if (c == 0)
        return;
    Insert(c);
}

void TMP_InputField::Insert(std::uint16_t c)
{
    if (m_ReadOnly)
        return;
    // Typing replaces the selection, and deleting first makes its room count towards the limit.
    // With a limit of 5 and "ell" selected in "hello", typing "a" leaves "ho" and then gives
    // "hao". The text must be read after this call.
    Delete();
    Units text = UnitsOf(m_Text);
    if (m_CharacterLimit > 0 && static_cast<std::int32_t>(text.size()) >= m_CharacterLimit)
        return;
    const std::int32_t at = ClampStringIndex(m_StringPosition);
    text.insert(text.begin() + at, static_cast<char16_t>(c));
    m_Text = NewString(text);
    // Computed once, before either end moves, so that both land on the same index. m_Text is
    // already the longer text at this point, which lets the clamp accept a caret at its new end.
    const std::int32_t next = get_anchorStringIndex() + 1;
    m_StringPosition = ClampStringIndex(next);
    m_StringSelectPosition = ClampStringIndex(next);
    SendOnValueChanged();
}

// Removes the selected range and brings both ends together at its start. Does nothing without a
// selection, so Insert can call it unconditionally. It neither notifies nor redraws; that is left
// to the caller.
void TMP_InputField::Delete()
{
    if (m_ReadOnly || get_anchorStringIndex() == get_focusStringIndex())
        return;
    const Units text = UnitsOf(m_Text);
    const auto length = static_cast<std::int32_t>(text.size());
    // Here the string indices are taken as they stand. Otherwise they are first derived from the
    // caret indices, which count laid-out characters and can differ from string positions when the
    // text holds rich text tags.
    if (m_RichTextEditingAllowed || m_AllSelected)
    {
        // The selection may run either way. In "abcdef" with anchor 4 and focus 1 the range is 1
        // to 4, "aef" remains, and the anchor moves to 1 to meet the focus.
        const std::int32_t a = ClampTo(get_anchorStringIndex(), 0, length);
        const std::int32_t f = ClampTo(get_focusStringIndex(), 0, length);
        const std::int32_t from = a < f ? a : f;
        const std::int32_t to = a < f ? f : a;
        m_Text = NewString(text.substr(0, static_cast<std::size_t>(from)) +
                           text.substr(static_cast<std::size_t>(to)));
        if (a < f)
            set_focusStringIndex(a);
        else
            set_anchorStringIndex(f);
        m_AllSelected = false;
        return;
    }
    // Must come before the range is computed: the caret indices decide what is selected in this
    // mode.
    set_anchorStringIndex(GetStringIndexFromCaretIndex(get_anchorCaretIndex()));
    set_focusStringIndex(GetStringIndexFromCaretIndex(get_focusCaretIndex()));
    const std::int32_t a = ClampTo(get_anchorStringIndex(), 0, length);
    const std::int32_t f = ClampTo(get_focusStringIndex(), 0, length);
    const std::int32_t from = a < f ? a : f;
    const std::int32_t to = a < f ? f : a;
    m_Text =
        NewString(text.substr(0, static_cast<std::size_t>(from)) + text.substr(static_cast<std::size_t>(to)));
    // The end further along moves back to the other, in caret and string indices alike, so the two
    // pairs stay in step.
    if (a < f)
    {
        set_focusStringIndex(a);
        set_focusCaretIndex(get_anchorCaretIndex());
    }
    else
    {
        set_anchorStringIndex(f);
        set_anchorCaretIndex(get_focusCaretIndex());
    }
}

void TMP_InputField::Backspace()
{
    if (m_ReadOnly)
        return;
    if (get_hasSelection())
    {
        Delete();
    }
    else if (m_RichTextEditingAllowed)
    {
        const std::int32_t anchor = ClampStringIndex(get_anchorStringIndex());
        // At the start there is nothing to remove, so no change is announced.
        if (anchor == 0)
            return;
        Units text = UnitsOf(m_Text);
        // With the caret at 3 in "abcd" this removes index 2 and leaves "abd" with the caret at 2.
        text.erase(static_cast<std::size_t>(anchor - 1), 1);
        m_Text = NewString(text);
        set_anchorStringIndex(anchor - 1);
        set_focusStringIndex(anchor - 1);
        // Set when a single character was asked for, not when a selection was deleted.
        m_LastKeyWasBackspace = true;
    }
    else
    {
        const std::int32_t caret = get_anchorCaretIndex();
        if (caret > 0)
        {
            // The character before the caret is found through the layout, so the unit erased is
            // that of a laid-out character and not part of a hidden tag next to the caret.
            const std::int32_t source = GetStringIndexFromCaretIndex(caret - 1);
            Units text = UnitsOf(m_Text);
            if (source >= 0 && source < static_cast<std::int32_t>(text.size()))
                text.erase(static_cast<std::size_t>(source), 1);
            m_Text = NewString(text);
            set_anchorCaretIndex(caret - 1);
            set_focusCaretIndex(caret - 1);
            // Nothing ahead of the erased unit has moved, so the lookup for caret - 1 still gives
            // the right place before UpdateLabel runs.
            const std::int32_t stringIndex = GetStringIndexFromCaretIndex(get_anchorCaretIndex());
            set_anchorStringIndex(stringIndex);
            set_focusStringIndex(stringIndex);
        }
        m_LastKeyWasBackspace = true;
    }
    SendOnValueChanged();
    UpdateLabel();
}

void TMP_InputField::ForwardSpace()
{
    if (m_ReadOnly)
        return;
    if (get_hasSelection())
    {
        Delete();
    }
    else
    {
        if (m_RichTextEditingAllowed)
        {
            if (get_anchorStringIndex() >= scripting::StringLength(m_Text))
                return;
        }
        else
        {
            // The last laid-out record counts as the end of the text: with 4 records, deleting
            // forward stops at caret 3.
            if (get_anchorCaretIndex() >= LaidOutCount() - 1)
                return;
            // Brings the string index in line with the caret first, because the erase below works
            // on string indices in both modes.
            const std::int32_t stringIndex = GetStringIndexFromCaretIndex(get_anchorCaretIndex());
            set_anchorStringIndex(stringIndex);
            set_focusStringIndex(stringIndex);
        }
        Units text = UnitsOf(m_Text);
        // The index stays put, since the following text moves up to it: deleting at 1 in "abcd"
        // leaves "acd" with the caret still at 1.
        const std::int32_t at = get_anchorStringIndex();
        if (at >= 0 && at < static_cast<std::int32_t>(text.size()))
            text.erase(static_cast<std::size_t>(at), 1);
        m_Text = NewString(text);
    }
    SendOnValueChanged();
    UpdateLabel();
}
} // namespace TextMesh
