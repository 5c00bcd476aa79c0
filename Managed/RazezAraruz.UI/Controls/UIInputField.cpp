/*
 * Runs an editable text field: it holds the text and two caret indices, takes typing from key
 * events or a touch-screen keyboard, and draws the visible text with a caret or selection. A focus
 * request only sets a flag; LateUpdate turns it into an edit, and EndEditing closes it. With a
 * touch keyboard LateUpdate polls it each frame, while HandleSelectionUpdate drains key events
 * into HandleKey. RefreshLabel lays out the whole text, scrolls the window between m_VisibleStart
 * and m_VisibleEnd to the focus and requests a caret rebuild. Caret and selection are then built
 * in a late canvas stage, with indices relative to that window.
 */
#include "Managed/RazezAraruz.UI/Controls/UIInputField.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutines.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleHandlers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTimeInput.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Managed/RazezAraruz.UI/Controls/ControlsTexts.h"
#include "Managed/RazezAraruz.UI/Controls/InputFieldChars.h"
#include "Managed/RazezAraruz.UI/Core/CanvasUpdateRegistry.h"
#include "Managed/RazezAraruz.UI/Core/SetPropertyUtility.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/Core/UIText.h"
#include "Managed/RazezAraruz.UI/Core/VertexHelper.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventSystem.h"
#include "Managed/RazezAraruz.UI/EventSystem/InputModuleBase.h"
#include "Managed/RazezAraruz.UI/EventSystem/InputSource.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutElement.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutInterfaces.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "ScriptingRuntime/ConstantString.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::UI
{
using EventSystems::EventSystem;
using EventSystems::InputSource;
using EventSystems::PointerButton;
using EventSystems::PointerEventRecord;
using EventSystems::UIEventRecord;
using inputfieldchars::Units;

namespace
{
// While this is empty, KeyboardSupported asks the platform; a value replaces the platform's
// answer, so either input path can be run on one machine.
std::optional<bool> g_KeyboardSupportForTests;

// Engine objects are tested with this instead of against null; plain managed objects such as the
// keyboard and the events are compared with nullptr.
bool Alive(RazezAraruz::Object* object)
{
    return RazezAraruz::Object::IsAlive(object);
}

scripting::String* NewString(const Units& units)
{
    return scripting::StringNewUtf16(units.data(), units.size());
}

// The view points at the string's own characters without a copy, so it must not outlive the
// string. A string without characters gives an empty view.
inputfieldchars::UnitsView ViewOf(scripting::String* text)
{
    const char16_t* chars = scripting::StringChars(text);
    if (chars == nullptr)
        return inputfieldchars::UnitsView();
    return inputfieldchars::UnitsView(chars, static_cast<std::size_t>(scripting::StringLength(text)));
}

// Makes a copy for callers that cut, insert or erase units before storing the result as a new
// string.
Units UnitsOf(scripting::String* text)
{
    const char16_t* chars = scripting::StringChars(text);
    return chars != nullptr ? Units(chars, static_cast<std::size_t>(scripting::StringLength(text))) : Units();
}

// Null and an empty string count as different texts, so set_text with null on an empty field still
// runs in full.
bool SameText(scripting::String* a, scripting::String* b)
{
    const std::int32_t length = scripting::StringLength(a);
    if ((a == nullptr) != (b == nullptr) || length != scripting::StringLength(b))
        return false;
    // The lengths are known to be equal here, so an empty pair is settled without touching the
    // character pointers.
    return length == 0 ||
           Units(scripting::StringChars(a), length) == Units(scripting::StringChars(b), length);
}

// Integer forms of the event types, because HandleSelectionUpdate compares them with the raw type
// as a number.
constexpr std::int32_t kKeyDown = static_cast<std::int32_t>(EventType::KeyDown);
constexpr std::int32_t kValidateCommand = static_cast<std::int32_t>(EventType::ValidateCommand);
constexpr std::int32_t kExecuteCommand = static_cast<std::int32_t>(EventType::ExecuteCommand);

// The engine's key codes the in-place path answers.
enum Key : std::int32_t
{
    kBackspace = 8,
    kReturn = 13,
    kEscape = 27,
    // Letter keys carry the code of the lower-case letter (97 is 'a'). HandleKey matches the key,
    // not the typed character, so a shortcut is found even when the event has no printable
    // character.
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
};
} // namespace

// Passing an empty optional gives the decision back to the platform.
void SetKeyboardSupportForTests(std::optional<bool> answer)
{
    g_KeyboardSupportForTests = answer;
}

// The string is passed as itself and the two value arguments by address; the answer comes back
// boxed. No result counts as 0, which the callers take as "drop this character".
std::uint16_t CharValidator::Invoke(scripting::String* text, std::int32_t charIndex, std::uint16_t addedChar)
{
    void* arguments[] = {text, &charIndex, &addedChar};
    scripting::Object* result = scripting::DelegateInvoke(this, arguments, 3, nullptr);
    return result != nullptr ? *static_cast<std::uint16_t*>(scripting::ObjectUnbox(result)) : 0;
}

void InputField::Construct()
{
    m_MaskChar = u'*';
    // 0 means no limit: the checks on the limit first ask for a value above 0.
    m_CharacterLimit = 0;
    m_OnEndEdit = InputEndEditEvent::New();
    m_OnValueChanged = InputValueChangedEvent::New();
    m_CaretColor = Color{50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f};
    m_SelectionColor = Color{168.0f / 255.0f, 206.0f / 255.0f, 1.0f, 192.0f / 255.0f};
    m_Text = scripting::StringNew("");
    // Blinks per second: 0.85 gives a period of about 1.18 s, with the caret lit for the first
    // 0.59 s of it.
    m_CaretBlinkRate = 0.85f;
    m_CaretWidth = 1;
    m_TextAtActivation = scripting::StringNew("");
    m_KeyEvent = Event::New(0);
    InputFieldStatics* statics = scripting::StaticsOf<InputField, InputFieldStatics>();
    // The separator array is static and shared between fields, so only the first field constructed
    // fills it.
    if (statics->s_WordSeparators == nullptr)
    {
        scripting::Array* separators =
            scripting::ArrayNew(scripting::CharClass(), inputfieldchars::kWordSeparatorCount, nullptr);
        for (std::size_t i = 0; i < inputfieldchars::kWordSeparatorCount; ++i)
            *static_cast<char16_t*>(scripting::ArrayElementAddress(separators, i)) =
                inputfieldchars::kWordSeparators[i];
        statics->s_WordSeparators = separators;
    }
    Selectable::Construct();
    ApplyWrapMode();
}

// ---- Indices ----

std::int32_t InputField::CompositionLength()
{
    return scripting::StringLength(CompositionString());
}

// The source of the active input module comes first, so a replaced input source also supplies the
// composition; the engine's global input is the fallback.
scripting::String* InputField::CompositionString()
{
    if (InputSource* source = CurrentInputSource())
        return source->get_compositionString();
    return Input::get_compositionString();
}

// Walks from the event system to its active module to that module's source and returns null at the
// first one that is not alive, so callers need a single null test.
InputSource* InputField::CurrentInputSource()
{
    EventSystem* system = EventSystem::get_current();
    if (!Alive(system))
        return nullptr;
    EventSystems::InputModuleBase* module = system->get_activeModule();
    if (!Alive(module))
        return nullptr;
    InputSource* source = module->get_inputSource();
    return Alive(source) ? source : nullptr;
}

// An index names a gap between characters, so the length itself is valid. With the text "abc", -2
// becomes 0, 3 stays 3 and 9 becomes 3.
std::int32_t InputField::ClampIndex(std::int32_t value)
{
    if (value < 0)
        return 0;
    const std::int32_t length = scripting::StringLength(m_Text);
    return value > length ? length : value;
}

// Ignored while the input method is composing: RefreshLabel shows the composition at the anchor
// although m_Text does not hold it yet, so moving the index would move the half-typed text.
void InputField::set_selectionAnchor(std::int32_t value)
{
    if (CompositionLength() != 0)
        return;
    set_anchor(value);
}

// Held back during a composition for the same reason as the anchor.
void InputField::set_selectionFocus(std::int32_t value)
{
    if (CompositionLength() != 0)
        return;
    set_focus(value);
}

// Both ends get the same index, which leaves no selection.
void InputField::set_caretPosition(std::int32_t value)
{
    set_selectionAnchor(value);
    set_selectionFocus(value);
}

// ---- Properties ----

void InputField::set_text(scripting::String* value)
{
    // An equal text leaves at once without an event, so a listener that writes the value back does
    // not start an endless round.
    if (SameText(value, m_Text))
        return;
    const Units cleaned = inputfieldchars::Clean(UnitsOf(value), m_LineMode == InputLineMode::SingleLine);
    const std::int32_t cleanedLength = static_cast<std::int32_t>(cleaned.size());
    // With a validator or a filter the text is rebuilt character by character as if typed, since a
    // rule may depend on what was accepted before. The limit counts incoming characters here: with
    // limit 3 and a digits-only rule, "a1b2" is read as "a1b" and gives "1".
    if (m_OnValidateChar != nullptr || m_CharacterFilter != CharacterFilter::None)
    {
        m_Text = scripting::StringNew("");
        // The filter is also given both caret indices, so they are set to the end of the incoming
        // text first; they are held to the final length below.
        m_CaretAnchor = cleanedLength;
        m_CaretFocus = cleanedLength;
        const std::int32_t n =
            m_CharacterLimit > 0 && m_CharacterLimit < cleanedLength ? m_CharacterLimit : cleanedLength;
        Units built;
        built.reserve(static_cast<std::size_t>(n));
        for (std::int32_t i = 0; i < n; ++i)
            if (const std::uint16_t c = PassBuilt(built, cleaned[static_cast<std::size_t>(i)]); c != 0)
                built.push_back(static_cast<char16_t>(c));
        m_Text = NewString(built);
    }
    else
    {
        // Without rules nothing can drop out, so the limit is a plain cut.
        m_Text = NewString(m_CharacterLimit > 0 && cleanedLength > m_CharacterLimit
                               ? cleaned.substr(0, static_cast<std::size_t>(m_CharacterLimit))
                               : cleaned);
    }
    // An open keyboard has to receive the new text, otherwise the next LateUpdate would find the
    // old text there and take it back into the field.
    if (m_Keyboard != nullptr)
        m_Keyboard->set_text(m_Text);
    // Indices past a shorter text move to its end. With length 3, anchor 5 and focus 2 both become
    // 3, while anchor 1 and focus 5 become 1 and 3, which keeps the rest of the selection.
    const std::int32_t length = scripting::StringLength(m_Text);
    if (m_CaretAnchor > length)
        m_CaretAnchor = m_CaretFocus = length;
    else if (m_CaretFocus > length)
        m_CaretFocus = length;
    RaiseValueChanged();
    RefreshLabel();
}

// Adds or removes the same three callbacks on the current graphic, so calls must come in pairs.
// Removal passes newly built delegates and therefore depends on their being matched by target and
// method.
void InputField::ListenToGraphic(bool add)
{
    if (!Alive(m_TextGraphic))
        return;
    using Callback = Events::EngineDelegate<>;
    if (add)
    {
        m_TextGraphic->AddVerticesDirtyListener(
            Events::HandlerDelegate<Callback, &InputField::RequestCaretRebuild>(this));
        m_TextGraphic->AddVerticesDirtyListener(
            Events::HandlerDelegate<Callback, &InputField::RefreshLabel>(this));
        m_TextGraphic->AddMaterialDirtyListener(
            Events::HandlerDelegate<Callback, &InputField::RefreshCaretMaterial>(this));
    }
    else
    {
        m_TextGraphic->RemoveVerticesDirtyListener(
            Events::HandlerDelegate<Callback, &InputField::RequestCaretRebuild>(this));
        m_TextGraphic->RemoveVerticesDirtyListener(
            Events::HandlerDelegate<Callback, &InputField::RefreshLabel>(this));
        m_TextGraphic->RemoveMaterialDirtyListener(
            Events::HandlerDelegate<Callback, &InputField::RefreshCaretMaterial>(this));
    }
}

void InputField::set_textGraphic(UIText* value)
{
    if (m_TextGraphic == value)
        return;
    // The listeners must leave the old graphic before the pointer changes, because ListenToGraphic
    // works on whatever m_TextGraphic holds.
    ListenToGraphic(false);
    m_TextGraphic = value;
    ApplyWrapMode();
    ListenToGraphic(true);
}

void InputField::set_placeholder(Graphic* value)
{
    SetPropertyUtility::SetClass(m_Placeholder, value);
}

// Choosing a preset overwrites the text mode, keyboard type and filter, and for many presets the
// line mode; Custom leaves them all as they are.
void InputField::set_contentType(InputContentType value)
{
    if (SetPropertyUtility::SetStruct(m_ContentType, value))
        ApplyContentType();
}

// A setting changed on its own no longer matches a preset, so the content type turns to Custom.
// The keyboard type and the filter follow the same rule.
void InputField::set_textMode(InputTextMode value)
{
    if (SetPropertyUtility::SetStruct(m_TextMode, value))
        MarkCustom();
}

void InputField::set_maskChar(std::uint16_t value)
{
    if (SetPropertyUtility::SetStruct(m_MaskChar, value))
        RefreshLabel();
}

void InputField::set_keyboardType(TouchScreenKeyboardType value)
{
    if (SetPropertyUtility::SetStruct(m_KeyboardType, value))
        MarkCustom();
}

void InputField::set_lineMode(InputLineMode value)
{
    if (SetPropertyUtility::SetStruct(m_LineMode, value))
    {
        // These two presets do not prescribe a line mode, so they survive a change of it; the
        // others become Custom.
        MarkCustomUnless({InputContentType::PlainText, InputContentType::AutocorrectedText});
        // The kept presets do not pass through ApplyContentType, so the wrap mode has to be
        // renewed here.
        ApplyWrapMode();
    }
}

void InputField::set_hideNativeInput(bool value)
{
    SetPropertyUtility::SetStruct(m_HideNativeInput, value);
}

void InputField::set_characterFilter(CharacterFilter value)
{
    if (SetPropertyUtility::SetStruct(m_CharacterFilter, value))
        MarkCustom();
}

// Values below 0 are stored as 0, no limit. Text already in the field is not shortened; the limit
// acts on the next typing or assignment.
void InputField::set_characterLimit(std::int32_t value)
{
    if (SetPropertyUtility::SetStruct(m_CharacterLimit, value > 0 ? value : 0))
    {
        RefreshLabel();
        if (m_Keyboard != nullptr)
            m_Keyboard->set_characterLimit(value);
    }
}

void InputField::set_onEndEdit(InputEndEditEvent* value)
{
    SetPropertyUtility::SetClass(m_OnEndEdit, value);
}

void InputField::set_onValueChanged(InputValueChangedEvent* value)
{
    SetPropertyUtility::SetClass(m_OnValueChanged, value);
}

void InputField::set_onValidateChar(CharValidator* value)
{
    SetPropertyUtility::SetClass(m_OnValidateChar, value);
}

// The field's own colour applies only when switched on; otherwise the caret takes the text's
// colour.
Color InputField::get_caretColor()
{
    if (m_UseCaretColor || !Alive(m_TextGraphic))
        return m_UseCaretColor ? m_CaretColor : Color{};
    return m_TextGraphic->get_color();
}

void InputField::set_caretColor(Color value)
{
    if (SetPropertyUtility::SetColor(m_CaretColor, value))
        RequestCaretRebuild();
}

// Only switches which colour get_caretColor returns; the stored caret colour stays for a later
// switch back.
void InputField::set_useCaretColor(bool value)
{
    if (m_UseCaretColor == value)
        return;
    m_UseCaretColor = value;
    RequestCaretRebuild();
}

void InputField::set_selectionColor(Color value)
{
    if (SetPropertyUtility::SetColor(m_SelectionColor, value))
        RequestCaretRebuild();
}

// A running blink routine reads the rate on each pass, so a call is needed only to start one that
// had stopped, for example when the rate rises from 0. Outside an edit the value is just stored.
void InputField::set_caretBlinkRate(float value)
{
    if (SetPropertyUtility::SetStruct(m_CaretBlinkRate, value) && m_Editing)
        EnsureBlinking();
}

void InputField::set_caretWidth(std::int32_t value)
{
    if (SetPropertyUtility::SetStruct(m_CaretWidth, value))
        RequestCaretRebuild();
}

// Both multi-line modes wrap and scroll alike; they differ in what a return does.
bool InputField::get_multiLine()
{
    return m_LineMode == InputLineMode::MultiLineReturnSubmits ||
           m_LineMode == InputLineMode::MultiLineReturnBreaks;
}

// ---- Text model ----

void InputField::ApplyContentType()
{
    using Type = TouchScreenKeyboardType;
    // Writes the fields directly, because the setters would call MarkCustom and turn the preset
    // just chosen into Custom. With singleLine false the line mode is left as it was.
    auto apply = [this](bool singleLine, InputTextMode textMode, Type keyboard, CharacterFilter filter)
    {
        if (singleLine)
            m_LineMode = InputLineMode::SingleLine;
        m_TextMode = textMode;
        m_KeyboardType = keyboard;
        m_CharacterFilter = filter;
    };
    switch (m_ContentType)
    {
        case InputContentType::PlainText:
            apply(false, InputTextMode::Plain, Type::Default, CharacterFilter::None);
            break;
        case InputContentType::AutocorrectedText:
            apply(false, InputTextMode::Autocorrect, Type::Default, CharacterFilter::None);
            break;
        case InputContentType::WholeNumber:
            apply(true, InputTextMode::Plain, Type::NumberPad, CharacterFilter::Integer);
            break;
        case InputContentType::DecimalNumber:
            apply(true, InputTextMode::Plain, Type::NumbersAndPunctuation, CharacterFilter::Decimal);
            break;
        case InputContentType::LettersAndDigits:
            apply(true, InputTextMode::Plain, Type::ASCIICapable, CharacterFilter::Alphanumeric);
            break;
        case InputContentType::PersonName:
            apply(true, InputTextMode::Plain, Type::NamePhonePad, CharacterFilter::PersonName);
            break;
        case InputContentType::EmailAddress:
            apply(true, InputTextMode::Plain, Type::EmailAddress, CharacterFilter::Email);
            break;
        case InputContentType::Password:
            apply(true, InputTextMode::Masked, Type::Default, CharacterFilter::None);
            break;
        case InputContentType::PinCode:
            apply(true, InputTextMode::Masked, Type::NumberPad, CharacterFilter::Integer);
            break;
        // Custom ends here and keeps the settings already in place.
        default:
            break;
    }
    ApplyWrapMode();
}

// The setting that led here has already been written and survives, since ApplyContentType changes
// none of the settings for Custom.
void InputField::MarkCustom()
{
    if (m_ContentType != InputContentType::Custom)
        set_contentType(InputContentType::Custom);
}

// For a line mode change, a WholeNumber field becomes Custom while a PlainText field stays
// PlainText. A field that is Custom already needs nothing.
void InputField::MarkCustomUnless(std::initializer_list<InputContentType> kept)
{
    if (m_ContentType == InputContentType::Custom ||
        std::find(kept.begin(), kept.end(), m_ContentType) != kept.end())
        return;
    set_contentType(InputContentType::Custom);
}

// Multi-line text wraps at the rect's width. A single line overflows instead, so it is not broken
// and ScrollToChar can cut it to the width by characters.
void InputField::ApplyWrapMode()
{
    if (Alive(m_TextGraphic))
        m_TextGraphic->set_horizontalOverflow(get_multiLine() ? HorizontalWrapMode::Wrap
                                                              : HorizontalWrapMode::Overflow);
}

std::uint16_t InputField::FilterChar(scripting::String* text, std::int32_t index, std::uint16_t c)
{
    return FilterUnits(ViewOf(text), index, c);
}

// Gives the rule the text, the insert position and both caret ends, so it can judge a character by
// its surroundings. With no filter, or while the component is disabled, the character passes
// unchanged.
std::uint16_t InputField::FilterUnits(inputfieldchars::UnitsView text, std::int32_t index, std::uint16_t c)
{
    if (m_CharacterFilter == CharacterFilter::None || !get_enabled())
        return c;
    inputfieldchars::FilterContext context{text, index, get_anchor(), get_focus()};
    return inputfieldchars::Filter(static_cast<std::int32_t>(m_CharacterFilter), context, c);
}

// A validator replaces the filter altogether: when both are set, the filter is not asked. A result
// of 0 means the character is refused.
std::uint16_t InputField::PassChar(scripting::String* text, std::int32_t index, std::uint16_t c)
{
    if (m_OnValidateChar != nullptr)
        return m_OnValidateChar->Invoke(text, index, c);
    if (m_CharacterFilter != CharacterFilter::None)
        return FilterChar(text, index, c);
    return c;
}

std::uint16_t InputField::PassBuilt(const inputfieldchars::Units& built, std::uint16_t c)
{
    // A validator sees the text built so far as the field's text; the filter only views it.
    if (m_OnValidateChar != nullptr)
    {
        // m_Text holds only the accepted beginning while the caller's loop runs; both callers
        // store the finished text once the loop is over.
        m_Text = NewString(built);
        return m_OnValidateChar->Invoke(m_Text, static_cast<std::int32_t>(built.size()), c);
    }
    if (m_CharacterFilter != CharacterFilter::None)
        return FilterUnits(built, static_cast<std::int32_t>(built.size()), c);
    return c;
}

// Listeners are handed m_Text, so an edit has to store its new text before calling this. They may
// change the field again from inside the call.
void InputField::RaiseValueChanged()
{
    UISystemProfilerApi::AddMarker(scripting::ConstantString(kInputFieldValueMarkerName), this);
    if (m_OnValueChanged != nullptr)
        m_OnValueChanged->Invoke(m_Text);
}

// EndEditing calls this after a cancelled edit has been put back, so listeners receive the text
// that remains.
void InputField::RaiseEndEdit()
{
    UISystemProfilerApi::AddMarker(scripting::ConstantString(kInputFieldEndEditMarkerName), this);
    if (m_OnEndEdit != nullptr)
        m_OnEndEdit->Invoke(m_Text);
}

void InputField::RaiseValueChangedAndRefresh()
{
    RaiseValueChanged();
    RefreshLabel();
}

// ---- Layout size source ----

float InputField::get_preferredWidth()
{
    if (!Alive(m_TextGraphic))
        return 0.0f;
    // Measures the whole of m_Text with zero extents, not just the part in view. The generator
    // works in pixels, so the result is divided back into layout units: 200 pixels at 2 pixels per
    // unit are 100.
    TextGenerationSettings settings = m_TextGraphic->GetGenerationSettings(Vector2{0.0f, 0.0f});
    return m_TextGraphic->get_layoutTextGenerator()->MeasureWidth(m_Text, settings) /
           m_TextGraphic->get_pixelsPerUnit();
}

float InputField::get_preferredHeight()
{
    if (!Alive(m_TextGraphic))
        return 0.0f;
    // The height depends on where lines wrap, so the rect's current width is given and the height
    // is left at 0.
    const float width = m_TextGraphic->get_rectTransform()->get_rect().m_Width;
    TextGenerationSettings settings = m_TextGraphic->GetGenerationSettings(Vector2{width, 0.0f});
    return m_TextGraphic->get_layoutTextGenerator()->MeasureHeight(m_Text, settings) /
           m_TextGraphic->get_pixelsPerUnit();
}

// ---- Editing ----

bool InputField::KeyboardSupported()
{
    return g_KeyboardSupportForTests.has_value() ? *g_KeyboardSupportForTests
                                                 : TouchScreenKeyboard::get_isSupported();
}

bool InputField::HidesNativeInputOnThisPlatform()
{
    const std::int32_t platform = Application::get_platform();
    return platform != 8 && platform != 11 && platform != 31;
}

// The setting matters only on the platforms the first test excludes; elsewhere the answer is true
// whatever the setting. When this is false, RebuildCaret draws no caret of its own.
bool InputField::get_hidesNativeInput()
{
    return HidesNativeInputOnThisPlatform() || m_HideNativeInput;
}

// Where this is false, being selected does not begin an edit, but a click or a submit still does.
bool InputField::get_activatesOnSelect()
{
    return Application::get_platform() != 31;
}

// Only records the request, and LateUpdate carries it out. This keeps StartEditingNow, which may
// itself change the selection, from running inside a selection callback.
void InputField::BeginEditing()
{
    if (!Alive(m_TextGraphic) || !Alive(m_TextGraphic->get_font()) || !IsOperational() || !IsInteractable())
        return;
    // An edit whose keyboard was put away just brings it back with the current text. The flag set
    // below then has no effect, as LateUpdate drops it for a field already editing.
    if (m_Editing && m_Keyboard != nullptr && !m_Keyboard->get_active())
    {
        m_Keyboard->set_active(true);
        m_Keyboard->set_text(m_Text);
    }
    m_ActivatePending = true;
}

// Opens the touch keyboard with the caret at the end or, on the key-event path, switches on the
// input method and selects everything, so the first typed character replaces the old text. Without
// a live event system no edit starts.
void InputField::StartEditingNow()
{
    EventSystem* system = EventSystem::get_current();
    if (!Alive(system))
        return;
    if (system->get_currentSelectedGameObject() != get_gameObject())
        system->SetSelectedGameObject(get_gameObject());
    InputSource* source = CurrentInputSource();
    if (KeyboardSupported())
    {
        if (source != nullptr && source->get_touchSupported())
            TouchScreenKeyboard::set_hideInput(get_hidesNativeInput());
        m_Keyboard = TouchScreenKeyboard::Open(
            m_Text, m_KeyboardType, m_TextMode == InputTextMode::Autocorrect, get_multiLine(),
            m_TextMode == InputTextMode::Masked, false, scripting::StringNew(""), m_CharacterLimit);
        MoveToEnd(false);
    }
    else
    {
        if (source != nullptr)
            source->set_imeCompositionMode(1);
        SelectAll();
    }
    // Must be set before the two calls at the end: RestartBlink does nothing outside an edit, and
    // RefreshLabel would put the visible window back to the start.
    m_Editing = true;
    // Kept so that EndEditing can restore it after a cancel.
    m_TextAtActivation = m_Text;
    m_Cancelled = false;
    RestartBlink();
    RefreshLabel();
}

void InputField::EndEditing()
{
    if (!m_Editing)
        return;
    // Cleared before the listeners run, so a listener that ends the edit again finds nothing to
    // do.
    m_Editing = false;
    m_FocusLookShown = false;
    if (Alive(m_Placeholder))
        m_Placeholder->set_enabled(scripting::StringLength(m_Text) == 0);
    // A field that has lost its graphic or is no longer interactable restores nothing, raises no
    // end event and keeps its caret indices.
    if (Alive(m_TextGraphic) && IsInteractable())
    {
        // The old text comes back before the end event, so that event carries the restored text.
        // If the text had changed, the value-changed event is raised as well.
        if (m_Cancelled)
            set_text(m_TextAtActivation);
        RaiseEndEdit();
        if (m_Keyboard != nullptr)
        {
            m_Keyboard->set_active(false);
            m_Keyboard = nullptr;
        }
        // With both ends at 0 no selection is left over.
        m_CaretAnchor = 0;
        m_CaretFocus = 0;
        if (InputSource* source = CurrentInputSource())
            source->set_imeCompositionMode(0);
    }
    RequestCaretRebuild();
}

void InputField::LateUpdate()
{
    if (m_ActivatePending)
    {
        // The start takes this whole frame; the keyboard is first polled in the next LateUpdate.
        if (!m_Editing)
        {
            StartEditingNow();
            // Cleared after the start, because selecting the object in StartEditingNow may come
            // back through HandleSelect and set the flag again.
            m_ActivatePending = false;
            return;
        }
        m_ActivatePending = false;
    }
    // The rest serves the touch keyboard only; on the key-event path the text changes in
    // HandleSelectionUpdate.
    if (!KeyboardSupported() || !m_Editing)
        return;
    // The text's rect may have moved or been resized, so the caret's rect follows it during the
    // edit.
    SyncCaretRect();
    if (m_Keyboard == nullptr)
    {
        // An edit without a keyboard has nothing left to read from, so it ends.
        HandleDeselect(nullptr);
        return;
    }
    TouchScreenKeyboardStatus status = m_Keyboard->get_status();
    if (status != TouchScreenKeyboardStatus::Visible)
    {
        // The keyboard's last text, held to what typing may add.
        if (!m_ReadOnly)
        {
            Units last = UnitsOf(m_Keyboard->get_text());
            if (static_cast<std::int32_t>(last.size()) > kMaxTypedLength)
                last.resize(static_cast<std::size_t>(kMaxTypedLength));
            // Going through set_text gives the last text the same cleaning, rules, limit and
            // change event as an assignment.
            set_text(NewString(last));
        }
        // Has to be set before HandleDeselect, whose EndEditing reads it to decide whether the
        // starting text returns.
        if (status == TouchScreenKeyboardStatus::Canceled)
            m_Cancelled = true;
        HandleDeselect(nullptr);
        return;
    }
    scripting::String* typed = m_Keyboard->get_text();
    if (!SameText(m_Text, typed))
    {
        if (m_ReadOnly)
        {
            // The user can still type into the system keyboard, so a read-only field writes its
            // own text back over it.
            m_Keyboard->set_text(m_Text);
        }
        else
        {
            // The keyboard hands over its whole text rather than single keys, so the field's text
            // is rebuilt from nothing and each character passes the rules again.
            m_Text = scripting::StringNew("");
            Units built;
            const inputfieldchars::UnitsView source = ViewOf(typed);
            for (char16_t unit : source)
            {
                std::uint16_t c = unit;
                // Return (13) and end-of-text (3) become a line feed (10), so one code stands for
                // a line break from here on.
                if (c == 13 || c == 3)
                    c = 10;
                c = PassBuilt(built, c);
                // Tested after the rules have run, so a validator that drops the line feed also
                // keeps the edit open.
                if (m_LineMode == InputLineMode::MultiLineReturnSubmits && c == 10)
                {
                    // The text before the return, held to the limit like any typed text.
                    if (m_CharacterLimit > 0 && static_cast<std::int32_t>(built.size()) > m_CharacterLimit)
                        built.resize(static_cast<std::size_t>(m_CharacterLimit));
                    m_Text = NewString(built);
                    // The indices stay within the shorter text, also where ending keeps them.
                    m_CaretAnchor = ClampIndex(m_CaretAnchor);
                    m_CaretFocus = ClampIndex(m_CaretFocus);
                    m_Keyboard->set_text(m_Text);
                    HandleDeselect(nullptr);
                    return;
                }
                // Typing never makes the text longer than the cap.
                if (c != 0 && static_cast<std::int32_t>(built.size()) < kMaxTypedLength)
                    built.push_back(static_cast<char16_t>(c));
            }
            m_Text = NewString(built);
            // The limit counts accepted characters here, unlike in set_text: with limit 3 and a
            // digits-only rule, a typed "a1b2c3" gives "123".
            if (m_CharacterLimit > 0 && static_cast<std::int32_t>(built.size()) > m_CharacterLimit)
                m_Text = NewString(built.substr(0, static_cast<std::size_t>(m_CharacterLimit)));
            // The caret follows the keyboard's own selection when that can be read; otherwise it
            // goes to the end of the text.
            if (m_Keyboard->get_canGetSelection())
            {
                ReadKeyboardSelection();
            }
            else
            {
                set_focus(scripting::StringLength(m_Text));
                set_anchor(scripting::StringLength(m_Text));
            }
            // If the rules changed anything, the keyboard must be told, or the same difference
            // would be found and rebuilt in the next frame.
            if (!SameText(m_Text, typed))
                m_Keyboard->set_text(m_Text);
            RaiseValueChanged();
            RefreshLabel();
        }
    }
    else if (m_HideNativeInput && m_Keyboard->get_canSetSelection())
    {
        // With the native input hidden the user selects in the field, so the field's selection
        // goes to the keyboard: anchor 2 and focus 5 are sent as start 2, length 3. With it shown,
        // the next branch reads the selection the other way.
        m_Keyboard->set_selection(IntRange{get_anchor(), get_focus() - get_anchor()});
    }
    else if (!m_HideNativeInput && m_Keyboard->get_canGetSelection())
    {
        ReadKeyboardSelection();
    }
    // Listeners run above may have closed or dropped the keyboard, so both the pointer and the
    // status are looked at again.
    if (m_Keyboard != nullptr && m_Keyboard->get_status() != TouchScreenKeyboardStatus::Visible)
    {
        if (m_Keyboard->get_status() == TouchScreenKeyboardStatus::Canceled)
            m_Cancelled = true;
        HandleDeselect(nullptr);
    }
}

// The range's start becomes the anchor and start plus length the focus: start 2 and length 3 give
// 2 and 5. An unchanged range skips the label refresh, since this can run each frame.
void InputField::ReadKeyboardSelection()
{
    const IntRange range = m_Keyboard->get_selection();
    const std::int32_t end = range.start + range.length;
    bool changed = false;
    if (range.start != get_anchor())
    {
        m_CaretAnchor = ClampIndex(range.start);
        changed = true;
    }
    if (end != get_focus())
    {
        m_CaretFocus = ClampIndex(end);
        changed = true;
    }
    if (changed)
    {
        // Begins a new blink period, so the caret is lit right after it moved.
        m_BlinkStart = Time::get_unscaledTime();
        RefreshLabel();
    }
}

// The focus goes to 0 and the anchor to the end. RefreshLabel scrolls to the focus, so selecting
// everything shows the beginning of a long text.
void InputField::SelectAll()
{
    m_CaretAnchor = ClampIndex(scripting::StringLength(m_Text));
    m_CaretFocus = 0;
}

// With shift only the focus moves, which stretches the selection from the anchor; without it both
// ends move and the selection is gone.
void InputField::MoveToStart(bool shift)
{
    if (shift)
    {
        set_focus(0);
    }
    else
    {
        set_anchor(0);
        set_focus(get_anchor());
    }
    RefreshLabel();
}

// Works like MoveToStart, with the text's length as the target.
void InputField::MoveToEnd(bool shift)
{
    const std::int32_t length = scripting::StringLength(m_Text);
    if (shift)
    {
        set_focus(length);
    }
    else
    {
        set_anchor(length);
        set_focus(get_anchor());
    }
    RefreshLabel();
}

// Editing keys are dealt with in the switch and return. Letters without the plain shortcut, and a
// return that does not end the edit, leave it and are typed as characters below. EndEdit is only
// an answer; the caller has to end the edit.
KeyResult InputField::HandleKey(Event* event)
{
    const auto modifiers = static_cast<std::int32_t>(event->get_modifiers());
    const bool shift = (modifiers & 1) != 0;
    const bool alt = (modifiers & 4) != 0;
    // The modifier bit that marks a shortcut depends on the operating system family.
    const std::int32_t shortcutBit = SystemInfo::get_operatingSystemFamily() == 1 ? 8 : 2;
    const bool shortcut = (modifiers & shortcutBit) != 0;
    // Extra modifiers cancel the letter shortcuts: with shortcut bit 2, modifiers 3 also contain
    // shift (1), so the key goes on to the character part.
    const bool shortcutOnly = shortcut && !shift && !alt;
    // Only MultiLineReturnBreaks lets a return through to be inserted as a line break.
    const bool returnEnds = m_LineMode != InputLineMode::MultiLineReturnBreaks;
    switch (static_cast<std::int32_t>(event->get_keyCode()))
    {
        case kBackspace:
            DeleteBackward();
            return KeyResult::KeepEditing;
        case kDelete:
            DeleteForward();
            return KeyResult::KeepEditing;
        case kHome:
            MoveToStart(shift);
            return KeyResult::KeepEditing;
        case kEnd:
            MoveToEnd(shift);
            return KeyResult::KeepEditing;
        case kKeyA:
            if (shortcutOnly)
            {
                SelectAll();
                return KeyResult::KeepEditing;
            }
            break;
        case kKeyC:
            if (shortcutOnly)
            {
                CopySelection();
                return KeyResult::KeepEditing;
            }
            break;
        case kKeyV:
            if (shortcutOnly)
            {
                AppendText(GUIUtility::get_systemCopyBuffer());
                return KeyResult::KeepEditing;
            }
            break;
        case kKeyX:
            if (shortcutOnly)
            {
                // The copy must come first, as the selection is gone after the delete.
                // DeleteSelection raises no event and refreshes nothing, so both are done here.
                CopySelection();
                DeleteSelection();
                RaiseValueChanged();
                RefreshLabel();
                return KeyResult::KeepEditing;
            }
            break;
        case kLeftArrow:
            MoveLeft(shift, shortcut);
            return KeyResult::KeepEditing;
        case kRightArrow:
            MoveRight(shift, shortcut);
            return KeyResult::KeepEditing;
        case kUpArrow:
            MoveUp(shift, true);
            return KeyResult::KeepEditing;
        case kDownArrow:
            MoveDown(shift, true);
            return KeyResult::KeepEditing;
        case kReturn:
        case kKeypadEnter:
            if (returnEnds)
                return KeyResult::EndEdit;
            break;
        case kEscape:
            // Makes EndEditing put back the text the edit began with.
            m_Cancelled = true;
            return KeyResult::EndEdit;
        default:
            break;
    }
    std::uint16_t c = event->get_character();
    if (m_LineMode == InputLineMode::SingleLine)
    {
        // A single line takes neither tabs nor line breaks; the key is used up without any effect.
        if (c == 3 || c == 9 || c == 10 || c == 13)
            return KeyResult::KeepEditing;
    }
    else if (c == 13 || c == 3)
    {
        // Multi-line text stores return and end-of-text as a line feed.
        c = 10;
    }
    if (CanDisplayChar(c))
        AppendChar(c);
    // A composing input method sends events that carry no character; the label still has to be
    // redrawn to show the new composition.
    if (c == 0 && CompositionLength() != 0)
        RefreshLabel();
    return KeyResult::KeepEditing;
}

// Tab and line feed are accepted without asking the font, which need not have a glyph for them.
// The delete character (127) is refused, and others need a glyph.
bool InputField::CanDisplayChar(std::uint16_t c)
{
    if (c == 9 || c == 10)
        return true;
    if (c == 127 || !Alive(m_TextGraphic))
        return false;
    Font* font = m_TextGraphic->get_font();
    return Alive(font) && font->HasCharacter(static_cast<std::int32_t>(c));
}

void InputField::AppendTextBody(scripting::String* text)
{
    // Where the touch keyboard is supported, the text comes from it through LateUpdate, so nothing
    // is inserted here.
    if (m_ReadOnly || KeyboardSupported())
        return;
    const Units units = UnitsOf(text);
    // Drops control characters other than tab, line feed and return. The rest go in one at a time,
    // so the rules, the limit and the change event apply to each: three accepted characters raise
    // three events.
    for (char16_t unit : units)
        if (unit >= 32 || unit == 9 || unit == 10 || unit == 13)
            AppendChar(static_cast<std::uint16_t>(unit));
}

void InputField::AppendCharBody(std::uint16_t c)
{
    if (m_ReadOnly || scripting::StringLength(m_Text) >= kMaxTypedLength || KeyboardSupported())
        return;
    const std::int32_t focus = get_selectionFocus();
    const std::int32_t anchor = get_selectionAnchor();
    // The new character will take the place of a selection, so the rules are asked about its left
    // end: anchor 5 and focus 2 give index 2. The text they see still contains the selection.
    const std::int32_t index = focus < anchor ? focus : anchor;
    c = PassChar(m_Text, index, c);
    if (c != 0)
        InsertChar(c);
}

void InputField::InsertChar(std::uint16_t c)
{
    if (m_ReadOnly)
        return;
    // Removed before the limit is tested, so typing over a selection works in a full field: with
    // limit 5 and "ell" selected in "hello", "ho" remains and there is room again.
    DeleteSelection();
    Units text = UnitsOf(m_Text);
    if (m_CharacterLimit > 0 && static_cast<std::int32_t>(text.size()) >= m_CharacterLimit)
        return;
    // After the delete both caret ends are equal, so the anchor is the insert position.
    const std::int32_t at = ClampIndex(m_CaretAnchor);
    text.insert(text.begin() + at, static_cast<char16_t>(c));
    m_Text = NewString(text);
    // The caret goes behind the new character: an insert at 2 leaves both ends at 3.
    const std::int32_t next = get_anchor() + 1;
    m_CaretAnchor = ClampIndex(next);
    m_CaretFocus = ClampIndex(next);
    // The label is not refreshed here; HandleSelectionUpdate does that once for all the keys of a
    // frame.
    RaiseValueChanged();
}

// Joins what lies before and after the selection and brings the larger index down to the smaller:
// "hello" with anchor 1 and focus 4 becomes "ho" with both at 1. It raises no event, so a caller
// can combine it with an insert.
void InputField::DeleteSelection()
{
    if (m_ReadOnly || !get_hasTextSelection())
        return;
    const std::int32_t a = ClampIndex(get_anchor());
    const std::int32_t f = ClampIndex(get_focus());
    const Units text = UnitsOf(m_Text);
    if (a < f)
    {
        m_Text = NewString(text.substr(0, a) + text.substr(f));
        m_CaretFocus = a;
    }
    else
    {
        m_Text = NewString(text.substr(0, f) + text.substr(a));
        m_CaretAnchor = f;
    }
    m_CaretAnchor = ClampIndex(m_CaretAnchor);
    m_CaretFocus = ClampIndex(m_CaretFocus);
}

void InputField::DeleteBackward()
{
    if (m_ReadOnly)
        return;
    // A selection is deleted as a whole, without the character before it.
    if (get_hasTextSelection())
    {
        DeleteSelection();
    }
    else
    {
        const std::int32_t anchor = ClampIndex(get_anchor());
        // Nothing stands before the caret at the start of the text, so no event is raised.
        if (anchor == 0)
            return;
        Units text = UnitsOf(m_Text);
        // The character before the caret goes and the caret steps back with it: "cat" with the
        // caret at 2 becomes "ct" with the caret at 1.
        text.erase(static_cast<std::size_t>(anchor - 1), 1);
        m_Text = NewString(text);
        set_anchor(anchor - 1);
        set_focus(anchor - 1);
    }
    RaiseValueChanged();
    RefreshLabel();
}

void InputField::DeleteForward()
{
    if (m_ReadOnly)
        return;
    if (get_hasTextSelection())
    {
        DeleteSelection();
    }
    else
    {
        const std::int32_t anchor = get_anchor();
        // At the end of the text there is nothing to delete and no event is raised.
        if (anchor < 0 || anchor >= scripting::StringLength(m_Text))
            return;
        Units text = UnitsOf(m_Text);
        // The following text moves up to the caret, which stays: "cat" with the caret at 1 becomes
        // "ct", still at 1.
        text.erase(static_cast<std::size_t>(anchor), 1);
        m_Text = NewString(text);
        m_CaretAnchor = ClampIndex(m_CaretAnchor);
        m_CaretFocus = ClampIndex(m_CaretFocus);
    }
    RaiseValueChanged();
    RefreshLabel();
}

scripting::String* InputField::get_SelectedText()
{
    if (!get_hasTextSelection())
        return scripting::StringNew("");
    const std::int32_t a = ClampIndex(get_anchor());
    const std::int32_t f = ClampIndex(get_focus());
    // The focus may lie on either side of the anchor, so the ends are sorted before the cut.
    const std::int32_t from = a < f ? a : f;
    const std::int32_t to = a < f ? f : a;
    return NewString(UnitsOf(m_Text).substr(from, to - from));
}

// A masked field puts an empty text on the clipboard, so copy and cut do not reveal what the mask
// hides.
void InputField::CopySelection()
{
    GUIUtility::set_systemCopyBuffer(m_TextMode == InputTextMode::Masked ? scripting::StringNew("")
                                                                         : get_SelectedText());
}

void InputField::MoveLeft(bool shift, bool word)
{
    // Without shift a selection collapses to its left end and no further step is taken: anchor 2
    // and focus 5 lead to 2, not 4.
    if (get_hasTextSelection() && !shift)
    {
        const std::int32_t smaller = get_focus() < get_anchor() ? get_focus() : get_anchor();
        set_focus(smaller);
        set_anchor(smaller);
        return;
    }
    const std::int32_t p = word ? PreviousWordStart() : get_focus() - 1;
    // With shift the anchor stays, so the selection grows or shrinks at the focus.
    if (!shift)
        set_anchor(p);
    set_focus(p);
}

void InputField::MoveRight(bool shift, bool word)
{
    // Mirrors MoveLeft: a selection collapses to its right end, so anchor 2 and focus 5 lead to 5,
    // not 6.
    if (get_hasTextSelection() && !shift)
    {
        const std::int32_t larger = get_focus() > get_anchor() ? get_focus() : get_anchor();
        set_focus(larger);
        set_anchor(larger);
        return;
    }
    const std::int32_t p = word ? NextWordStart() : get_focus() + 1;
    if (!shift)
        set_anchor(p);
    set_focus(p);
}

void InputField::MoveUp(bool shift, bool toFirst)
{
    // Unlike the sideways moves, collapsing to the smaller end is followed by the move itself,
    // which starts from there.
    if (get_hasTextSelection() && !shift)
    {
        const std::int32_t smaller = get_focus() < get_anchor() ? get_focus() : get_anchor();
        set_anchor(smaller);
        set_focus(smaller);
    }
    // A single line has no line above, so the caret jumps to the start of the text.
    const std::int32_t p = get_multiLine() ? CharAbove(get_focus(), toFirst) : 0;
    if (!shift)
        set_anchor(p);
    set_focus(p);
}

void InputField::MoveDown(bool shift, bool toLast)
{
    // Collapses to the larger end and then moves down from it.
    if (get_hasTextSelection() && !shift)
    {
        const std::int32_t larger = get_focus() > get_anchor() ? get_focus() : get_anchor();
        set_anchor(larger);
        set_focus(larger);
    }
    // A single line has no line below, so the caret jumps to the end of the text.
    const std::int32_t p = get_multiLine() ? CharBelow(get_focus(), toLast) : scripting::StringLength(m_Text);
    set_focus(p);
    if (!shift)
        set_anchor(p);
}

// Searches from the focus, the end that the arrow keys move; the word rules themselves come from
// inputfieldchars.
std::int32_t InputField::PreviousWordStart()
{
    return inputfieldchars::PreviousWordStart(UnitsOf(m_Text), get_focus());
}

std::int32_t InputField::NextWordStart()
{
    return inputfieldchars::NextWordStart(UnitsOf(m_Text), get_focus());
}

// ---- Display ----

namespace
{
// A generator's records as plain arrays, empty for a missing generator; every read is bounded.
struct GeneratorRecords
{
    const UILineInfo* lines = nullptr;
    std::int32_t lineCount = 0;
    const UICharInfo* chars = nullptr;
    std::int32_t charCount = 0;

    // Takes pointers into the generator's own lists, so the records have to be used up before the
    // generator is populated again. If a list has no data its count stays 0, which makes the
    // bounded reads return 0.
    explicit GeneratorRecords(TextGenerator* generator)
    {
        if (generator == nullptr)
            return;
        if (scripting::List<UILineInfo>* list = generator->get_lines(); list != nullptr)
        {
            lines = list->Data();
            lineCount = lines != nullptr ? list->GetCount() : 0;
        }
        if (scripting::List<UICharInfo>* list = generator->get_characters(); list != nullptr)
        {
            chars = list->Data();
            charCount = chars != nullptr ? list->GetCount() : 0;
        }
    }
    // The characters the generator placed, without its closing end-of-text record.
    std::int32_t VisibleCount() const { return charCount > 0 ? charCount - 1 : 0; }
    float CursorX(std::int32_t i) const { return i >= 0 && i < charCount ? chars[i].cursorPos.x : 0.0f; }
    float Width(std::int32_t i) const { return i >= 0 && i < charCount ? chars[i].charWidth : 0.0f; }
    // A line out of range gives 0 here, whereas LineStart holds the line number to the existing
    // lines.
    std::int32_t Start(std::int32_t line) const
    {
        return line >= 0 && line < lineCount ? lines[line].startCharIdx : 0;
    }
    float Top(std::int32_t line) const { return line >= 0 && line < lineCount ? lines[line].topY : 0.0f; }
    float Height(std::int32_t line) const
    {
        return line >= 0 && line < lineCount ? static_cast<float>(lines[line].height) : 0.0f;
    }
    // The line's bottom: its top minus its height, plus its leading on the last line.
    float Bottom(std::int32_t line) const
    {
        if (line < 0 || line >= lineCount)
            return 0.0f;
        const float bottom = lines[line].topY - static_cast<float>(lines[line].height);
        return line == lineCount - 1 ? bottom + lines[line].leading : bottom;
    }
    std::int32_t LineOf(std::int32_t index) const
    {
        for (std::int32_t i = 0; i + 1 < lineCount; ++i)
            if (lines[i + 1].startCharIdx > index)
                return i;
        return lineCount - 1;
    }
    std::int32_t LineStart(std::int32_t line) const
    {
        if (lineCount == 0)
            return 0;
        return lines[line < 0 ? 0 : (line >= lineCount ? lineCount - 1 : line)].startCharIdx;
    }
    std::int32_t LineEnd(std::int32_t line) const
    {
        if (line < 0)
            line = 0;
        if (line + 1 < lineCount)
            return lines[line + 1].startCharIdx - 1;
        return VisibleCount();
    }
};

std::int32_t ClampTo(std::int32_t value, std::int32_t low, std::int32_t high)
{
    return value < low ? low : (value > high ? high : value);
}

// A constant texture coordinate is enough, since RefreshCaretMaterial sets a white texture and the
// colour comes from the vertices.
UIVertex CaretVertexTemplate()
{
    UIVertex vertex = UIVertex::get_simpleVert();
    vertex.uv0 = Vector2{0.0f, 0.0f};
    return vertex;
}
} // namespace

// Builds the text to show (with the composition, or masked), lays it out in full, scrolls to the
// focus and gives the graphic only the characters in view.
void InputField::RefreshLabel()
{
    if (m_UpdatingLabel || !Alive(m_TextGraphic) || !Alive(m_TextGraphic->get_font()))
        return;
    // Assigning the graphic's text raises its dirty-vertices callbacks, this one among them.
    m_UpdatingLabel = true;
    Units full = UnitsOf(m_Text);
    scripting::String* composition = CompositionString();
    if (scripting::StringLength(composition) != 0)
    {
        // The composition is spliced in for display only; m_Text does not change until the input
        // method delivers characters.
        const auto at = static_cast<std::size_t>(ClampIndex(m_CaretAnchor));
        full = full.substr(0, at) + UnitsOf(composition) + full.substr(at);
    }
    // One mask character stands for each unit, so caret indices fit the masked text and the real
    // one alike.
    Units shown =
        m_TextMode == InputTextMode::Masked ? Units(full.size(), static_cast<char16_t>(m_MaskChar)) : full;
    const bool empty = full.empty();
    if (Alive(m_Placeholder))
        m_Placeholder->set_enabled(empty);
    // Outside an edit the window is reset, so the display begins at the first character again.
    if (!m_Editing)
    {
        m_VisibleStart = 0;
        m_VisibleEnd = scripting::StringLength(m_Text);
    }
    if (!empty)
    {
        // The field needs a generator of its own for the whole text, because the graphic's
        // generator knows only the part in view. CharAbove and CharBelow use it too, and can reach
        // lines scrolled out of sight.
        if (m_LabelGenerator == nullptr)
            m_LabelGenerator = TextGenerator::New();
        const Rect rect = m_TextGraphic->get_rectTransform()->get_rect();
        TextGenerationSettings settings =
            m_TextGraphic->GetGenerationSettings(Vector2{rect.m_Width, rect.m_Height});
        // Characters outside the rect have to be laid out as well, otherwise ScrollToChar would
        // have no sizes for the text beyond the window.
        settings.emitOutOfBounds = true;
        m_LabelGenerator->PopulateAndLogErrors(NewString(shown), settings, get_gameObject());
        ScrollToChar(get_focus());
        const auto length = static_cast<std::int32_t>(shown.size());
        // The window can still belong to a longer text, for instance when the generator made no
        // lines, and substr throws for a start past the end. The end is clamped first, then the
        // start against it.
        const std::int32_t end = ClampTo(m_VisibleEnd, 0, length);
        const std::int32_t start = ClampTo(m_VisibleStart, 0, end);
        shown = shown.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
        // Keeps the caret lit after a change instead of letting it vanish in mid-typing.
        RestartBlink();
    }
    m_TextGraphic->set_text(NewString(shown));
    RequestCaretRebuild();
    m_UpdatingLabel = false;
}

// Moves m_VisibleStart and m_VisibleEnd so that pos is in view and the window fits the rect: by
// whole lines in multi-line text, by characters in a single line. Without lines the window is left
// alone.
void InputField::ScrollToChar(std::int32_t pos)
{
    const GeneratorRecords gen(m_LabelGenerator);
    if (gen.lineCount == 0)
        return;
    const Rect extents = m_LabelGenerator->get_rectExtents();
    const float room = get_multiLine() ? extents.m_Height : extents.m_Width;
    if (get_multiLine())
    {
        const std::int32_t line = ClampTo(gen.LineOf(pos), 0, gen.lineCount - 1);
        if (pos > m_VisibleEnd)
        {
            m_VisibleEnd = gen.LineEnd(line);
            const float bottom = gen.Bottom(line);
            std::int32_t start = line;
            while (start > 0 && !(gen.Top(start - 1) - bottom > room))
                --start;
            m_VisibleStart = gen.LineStart(start);
            return;
        }
        // The focus lies above the window, so its line becomes the first one shown.
        if (pos < m_VisibleStart)
            m_VisibleStart = gen.LineStart(line);
        std::int32_t start = ClampTo(gen.LineOf(m_VisibleStart), 0, gen.lineCount - 1);
        std::int32_t end = start;
        const float top = gen.Top(start);
        float bottom = gen.Bottom(start);
        // Adds lines below the first one until the next would no longer fit.
        while (end < gen.lineCount - 1)
        {
            bottom = gen.Bottom(end + 1);
            if (top - bottom > room)
                break;
            ++end;
        }
        m_VisibleEnd = gen.LineEnd(end);
        // If the text ends before the rect is full, as after a deletion, earlier lines fill the
        // space. After the break above, bottom belongs to the line that did not fit, so this loop
        // stops at once.
        while (start > 0 && !(gen.Top(start - 1) - bottom > room))
            --start;
        m_VisibleStart = gen.LineStart(start);
        return;
    }
    // Single line: the window is as many characters as fit in the width.
    const std::int32_t visible = gen.VisibleCount();
    pos = ClampTo(pos, 0, visible);
    m_VisibleEnd = ClampTo(m_VisibleEnd, 0, visible);
    // A window left behind by a longer text starts no later than it ends.
    m_VisibleStart = ClampTo(m_VisibleStart, 0, m_VisibleEnd);
    float width = 0.0f;
    // The focus is past the window, or at its end in a scrolled one: the window ends at pos and
    // reaches left as far as fits. With characters 10 wide, room 35 and pos 8, characters 7, 6 and
    // 5 fit (30), so it starts at 5.
    if (pos > m_VisibleEnd || (pos == m_VisibleEnd && m_VisibleStart > 0))
    {
        m_VisibleEnd = pos;
        std::int32_t s = pos - 1;
        for (; s >= 0; --s)
        {
            if (width + gen.Width(s) > room)
                break;
            width += gen.Width(s);
        }
        m_VisibleStart = s + 1;
    }
    else
    {
        // Otherwise the start stays, unless pos lies before it, and the end is measured again from
        // the start by the loop below.
        if (pos < m_VisibleStart)
            m_VisibleStart = pos;
        m_VisibleEnd = m_VisibleStart;
    }
    // Uses the remaining room for characters on the right; width already contains those counted
    // above.
    while (m_VisibleEnd < visible)
    {
        width += gen.Width(m_VisibleEnd);
        if (width > room)
            break;
        ++m_VisibleEnd;
    }
}

std::int32_t InputField::LineOfChar(std::int32_t index, TextGenerator* generator)
{
    return GeneratorRecords(generator).LineOf(index);
}

std::int32_t InputField::LineStartChar(TextGenerator* generator, std::int32_t line)
{
    return GeneratorRecords(generator).LineStart(line);
}

std::int32_t InputField::LineEndChar(TextGenerator* generator, std::int32_t line)
{
    return GeneratorRecords(generator).LineEnd(line);
}

std::int32_t InputField::CharAbove(std::int32_t pos, bool toFirst)
{
    const GeneratorRecords gen(m_LabelGenerator);
    // charCount includes the closing record, so a caret behind the last character can still move
    // up. CharBelow excludes that record, since nothing lies below the end of the text.
    if (pos < 0 || pos >= gen.charCount || gen.lineCount == 0)
        return 0;
    const float x = gen.CursorX(pos);
    const std::int32_t line = gen.LineOf(pos);
    // On the first line the flag decides between the start of the text and staying put.
    if (line <= 0)
        return toFirst ? 0 : pos;
    // The line above ends one character before this line starts. That character is the answer when
    // the line is too short to reach the caret's x.
    const std::int32_t end = gen.Start(line) - 1;
    // Keeps the column: the first character whose x reaches that of the caret is taken.
    for (std::int32_t i = gen.Start(line - 1); i < end; ++i)
        if (gen.CursorX(i) >= x)
            return i;
    return end;
}

std::int32_t InputField::CharBelow(std::int32_t pos, bool toLast)
{
    const GeneratorRecords gen(m_LabelGenerator);
    const std::int32_t length = scripting::StringLength(m_Text);
    if (pos < 0 || pos >= gen.VisibleCount() || gen.lineCount == 0)
        return length;
    const float x = gen.CursorX(pos);
    const std::int32_t line = gen.LineOf(pos);
    // On the last line the flag decides between the end of the text and staying put.
    if (line + 1 >= gen.lineCount)
        return toLast ? length : pos;
    const std::int32_t end = gen.LineEnd(line + 1);
    // The same column search as in CharAbove, with the line's end as the answer for a shorter
    // line.
    for (std::int32_t i = gen.Start(line + 1); i < end; ++i)
        if (gen.CursorX(i) >= x)
            return i;
    return end;
}

// Besides a line number the result can be -1 for a point above the first line, or the line count
// for a point below the last one; CharAtPoint handles both.
std::int32_t InputField::LineAtHeight(Vector2 point, TextGenerator* generator)
{
    if (!get_multiLine())
        return 0;
    const GeneratorRecords gen(generator);
    // The point is in local units and the line records are in pixels, so the height is scaled
    // before comparing.
    const float y = point.y * (Alive(m_TextGraphic) ? m_TextGraphic->get_pixelsPerUnit() : 1.0f);
    float previousBottom = 0.0f;
    for (std::int32_t i = 0; i < gen.lineCount; ++i)
    {
        const float top = gen.Top(i);
        // A point in the gap between two lines goes to the nearer one. With the previous bottom at
        // -20 and this top at -24 the middle is -22: -21 gives the upper line, -23 the lower.
        if (y > top)
            return y > top - 0.5f * (top - previousBottom) ? i - 1 : i;
        const float bottom = top - gen.Height(i);
        if (y > bottom)
            return i;
        previousBottom = bottom;
    }
    return gen.lineCount;
}

std::int32_t InputField::CharAtPoint(Vector2 point)
{
    if (!Alive(m_TextGraphic))
        return 0;
    // This generator holds only the characters in view, so the result counts from the window's
    // start and the callers add m_VisibleStart.
    TextGenerator* generator = m_TextGraphic->get_textGenerator();
    const GeneratorRecords gen(generator);
    if (gen.lineCount == 0)
        return 0;
    const std::int32_t line = LineAtHeight(point, generator);
    if (line < 0)
        return 0;
    if (line >= gen.lineCount)
        return gen.VisibleCount();
    const float ppu = m_TextGraphic->get_pixelsPerUnit();
    const std::int32_t end = gen.LineEnd(line);
    for (std::int32_t i = gen.Start(line); i < end && i < gen.VisibleCount(); ++i)
    {
        const float cx = gen.CursorX(i) / ppu;
        const float w = gen.Width(i) / ppu;
        // Chooses the nearer edge of the character. For one that starts at 10 and is 8 wide, x =
        // 13 puts the caret before it (3 against 5) and x = 15 behind it.
        if (point.x - cx < cx + w - point.x)
            return i;
    }
    return end;
}

// ---- Pointer input ----

bool InputField::CanDrag(PointerEventRecord* record)
{
    // Also guards the pointer press. While a touch keyboard shows its native input, the selection
    // belongs to that input and the pointer is ignored here.
    return record != nullptr && IsOperational() && IsInteractable() &&
           record->get_button() == PointerButton::Left && Alive(m_TextGraphic) &&
           (m_Keyboard == nullptr || m_HideNativeInput);
}

Vector2 InputField::LocalPointOf(PointerEventRecord* record)
{
    Vector2 local{0.0f, 0.0f};
    RectTransformUtility::ScreenPointToLocalPointInRectangle(
        m_TextGraphic->get_rectTransform(), record->get_position(), record->get_pressCamera(), local);
    return local;
}

void InputField::HandlePointerDown(PointerEventRecord* record)
{
    if (!CanDrag(record))
        return;
    if (EventSystem* system = EventSystem::get_current(); Alive(system))
        system->SetSelectedGameObject(get_gameObject(), record);
    // Editing starts later, in LateUpdate, so this is false for the press that first focuses the
    // field.
    const bool wasEditing = m_Editing;
    Selectable::HandlePointerDown(record);
    // If the touch keyboard is closed, the press only asks for an edit through HandleSelect and
    // places no caret.
    if (KeyboardSupported() && (m_Keyboard == nullptr || !m_Keyboard->get_active()))
    {
        HandleSelect(record);
        return;
    }
    // A press that only gave focus keeps the selection made by focusing.
    if (wasEditing)
    {
        // The hit is counted within the visible part: character 3 in a window that starts at 10 is
        // index 13.
        const std::int32_t p = ClampIndex(CharAtPoint(LocalPointOf(record)) + m_VisibleStart);
        set_anchor(p);
        set_focus(p);
    }
    RefreshLabel();
    record->MarkUsed();
}

void InputField::HandleDragStart(PointerEventRecord* record)
{
    if (CanDrag(record))
        m_Dragging = true;
}

void InputField::HandleDrag(PointerEventRecord* record)
{
    if (!CanDrag(record))
        return;
    // Only the focus follows the pointer; the anchor stays where it was and holds the other end of
    // the selection.
    set_focus(CharAtPoint(LocalPointOf(record)) + m_VisibleStart);
    RequestCaretRebuild();
    m_DragOutside = !RectTransformUtility::RectangleContainsScreenPoint(
        m_TextGraphic->get_rectTransform(), record->get_position(), record->get_pressCamera());
    // One scroll routine at a time is enough, because it reads the pointer afresh on each step and
    // clears this handle when it ends.
    if (m_DragOutside && m_DragScrollRoutine == nullptr)
        m_DragScrollRoutine = StartCoroutine(DragScrollRoutine(record));
    record->MarkUsed();
}

// Clearing the flag is what stops DragScrolling, at its next check.
void InputField::HandleDragEnd(PointerEventRecord* record)
{
    if (CanDrag(record))
        m_Dragging = false;
}

namespace
{
// While the pointer is held outside the text's rect, moves the focus one line or character that
// way on each step. The position is read again from the record each time, so scrolling goes on
// even if the pointer rests.
scripting::CoroutineBody DragScrolling(InputField* field, PointerEventRecord* record)
{
    while (field->m_Dragging && field->m_DragOutside && Alive(field->m_TextGraphic))
    {
        const Vector2 local = field->LocalPointOf(record);
        const Rect rect = field->m_TextGraphic->get_rectTransform()->get_rect();
        const bool multiLine = field->get_multiLine();
        if (multiLine)
        {
            // The first argument is the shift flag: it extends the selection rather than moving
            // the caret.
            if (local.y > rect.get_yMax())
                field->MoveUp(true, true);
            else if (local.y < rect.get_yMin())
                field->MoveDown(true, true);
        }
        else
        {
            if (local.x < rect.get_xMin())
                field->MoveLeft(true, false);
            else if (local.x > rect.get_xMax())
                field->MoveRight(true, false);
        }
        // The move methods used above only change indices; this scrolls the view to the new focus.
        field->RefreshLabel();
        auto* wait = static_cast<WaitForSecondsRealtime*>(
            scripting::ObjectNew(WaitForSecondsRealtime::ManagedClass()));
        // Waits in real time, so a changed time scale does not alter the speed: at most about ten
        // lines or twenty characters per second.
        wait->Construct(multiLine ? 0.1f : 0.05f);
        co_yield wait;
    }
    // Lets the next drag outside the rect start a new routine.
    field->m_DragScrollRoutine = nullptr;
}

scripting::CoroutineBody Blinking(InputField* field)
{
    field->m_CaretShown = true;
    co_yield nullptr;
    while (field->m_Editing && field->m_CaretBlinkRate > 0.0f)
    {
        const float period = 1.0f / field->m_CaretBlinkRate;
        const bool on = std::fmod(Time::get_unscaledTime() - field->m_BlinkStart, period) < period * 0.5f;
        if (on != field->m_CaretShown)
        {
            field->m_CaretShown = on;
            // A selection is drawn without a caret, so only the flag changes and no mesh work is
            // asked for.
            if (!field->get_hasTextSelection())
                field->RequestCaretRebuild();
        }
        co_yield nullptr;
    }
    // EnsureBlinking takes a null handle as the sign that it may start a new routine.
    field->m_BlinkRoutine = nullptr;
}
} // namespace

scripting::IEnumerator* InputField::DragScrollRoutine(PointerEventRecord* record)
{
    return scripting::CoroutineEnumerator::Start(DragScrolling(this, record));
}

// ---- Caret and selection drawing ----

void InputField::RequestCaretRebuild()
{
    // Only queues the field; the mesh is built when the canvas update calls Rebuild.
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
}

void InputField::Rebuild(CanvasUpdateStage stage)
{
    // The caret is placed from the characters the text graphic has generated, so the work is left
    // to this late stage.
    if (stage == CanvasUpdateStage::LateBeforeRender)
        RebuildCaret();
}

void InputField::RebuildCaret()
{
    if (!get_hidesNativeInput())
        return;
    // The caret's object is made on first need, and again if it has been destroyed.
    if (!Alive(m_CaretRenderer) && Alive(m_TextGraphic))
    {
        std::string name;
        scripting::StringToUtf8(get_transform()->get_name(), name);
        name += kCaretObjectSuffix;
        auto* caret = static_cast<GameObject*>(scripting::ObjectNew(GameObject::ManagedClass()));
        caret->ConstructWithName(scripting::StringNew(name.c_str()));
        RectTransform* rect = caret->AddComponent<RectTransform>();
        CanvasRenderer* renderer = caret->AddComponent<CanvasRenderer>();
        // The object is made at run time and must not be stored with the scene.
        caret->set_hideFlags(HideFlags::DontSave);
        // A sibling of the text, so its local rect values can be copied directly in SyncCaretRect.
        // As the first sibling it is drawn before the text, which leaves the selection behind the
        // letters.
        caret->get_transform()->SetParent(m_TextGraphic->get_transform()->get_parent());
        caret->get_transform()->SetAsFirstSibling();
        caret->set_layer(get_gameObject()->get_layer());
        m_CaretRect = rect;
        m_CaretRenderer = renderer;
        RefreshCaretMaterial();
        // Keeps a layout group on the shared parent from placing the caret like a child of its
        // own.
        if (LayoutElement* element = caret->AddComponent<LayoutElement>(); element != nullptr)
            element->set_excludeFromLayout(true);
        SyncCaretRect();
    }
    if (!Alive(m_CaretRenderer))
        return;
    if (m_CaretMesh == nullptr)
    {
        m_CaretMesh = static_cast<Mesh*>(scripting::ObjectNew(Mesh::ManagedClass()));
        m_CaretMesh->Construct();
    }
    FillCaretMesh(m_CaretMesh);
    m_CaretRenderer->SetMesh(m_CaretMesh);
}

// Outside an edit the builder stays empty, so filling the mesh from it wipes the last caret or
// selection.
void InputField::FillCaretMesh(Mesh* mesh)
{
    VertexHelper* builder = VertexHelper::New();
    if (m_Editing && Alive(m_TextGraphic))
    {
        const Vector2 offset = m_TextGraphic->PixelAdjustPoint(Vector2{0.0f, 0.0f});
        if (get_hasTextSelection())
            BuildSelectionQuads(builder, offset);
        else
            BuildCaretQuad(builder, offset);
    }
    builder->FillMesh(mesh);
    builder->Dispose();
}

void InputField::BuildCaretQuad(VertexHelper* builder, Vector2 offset)
{
    if (!m_CaretShown || !Alive(m_TextGraphic))
        return;
    if (m_CaretVertices == nullptr)
        InitCaretVertices();
    const float w = static_cast<float>(m_CaretWidth);
    // Turns the anchor into an index within the visible part, no lower than 0: anchor 12 in a
    // window that starts at 10 gives 2.
    const std::int32_t p = get_anchor() - m_VisibleStart > 0 ? get_anchor() - m_VisibleStart : 0;
    TextGenerator* generator = m_TextGraphic->get_textGenerator();
    const GeneratorRecords gen(generator);
    if (gen.lineCount == 0)
        return;
    const float ppu = m_TextGraphic->get_pixelsPerUnit();
    // The closing record counts as well, so a caret behind the last character has an x of its own.
    float x = (p < gen.charCount ? gen.CursorX(p) : 0.0f) / ppu;
    const float xMax = m_TextGraphic->get_rectTransform()->get_rect().get_xMax();
    // Keeps the caret inside the rect when the text runs past its right edge.
    if (x > xMax)
        x = xMax;
    const std::int32_t line = ClampTo(gen.LineOf(p), 0, gen.lineCount - 1);
    const float top = gen.Top(line) / ppu;
    const float h = gen.Height(line) / ppu;
    const Color32 color = Color::ToColor32(get_caretColor());
    UIVertex* quad = scripting::ArrayData<UIVertex>(m_CaretVertices);
    // The corners run around the quad from the lower left; the caret's width extends to the right
    // of x.
    const Vector3 corners[4] = {Vector3{x, top - h, 0.0f}, Vector3{x + w, top - h, 0.0f},
                                Vector3{x + w, top, 0.0f}, Vector3{x, top, 0.0f}};
    for (int i = 0; i < 4; ++i)
    {
        quad[i].color = color;
        quad[i].position = Vector3{corners[i].x + offset.x, corners[i].y + offset.y, 0.0f};
    }
    builder->AddUIVertexQuad(m_CaretVertices);

    // Where the input method shows its composition window: screen units from the top.
    std::int32_t height = Screen::get_height();
    Canvas* canvas = m_TextGraphic->get_canvas();
    const std::int32_t display = Alive(canvas) ? canvas->get_targetDisplay() : 0;
    // A display other than the first has its own height; the screen height set above remains if
    // that display cannot be found.
    scripting::Array* displays = display > 0 ? Display::get_displays() : nullptr;
    if (displays != nullptr && display < static_cast<std::int32_t>(scripting::ArrayLength(displays)))
        if (Display* target = scripting::ArrayData<Display*>(displays)[display]; target != nullptr)
            height = target->get_renderingHeight();
    if (InputSource* source = CurrentInputSource())
        source->set_compositionCursorPos(Vector2{x, static_cast<float>(height) - top});
}

// Draws one quad for each line the selection touches, from its first to its last selected
// character on that line.
void InputField::BuildSelectionQuads(VertexHelper* builder, Vector2 offset)
{
    if (!Alive(m_TextGraphic))
        return;
    const std::int32_t a = get_anchor() - m_VisibleStart > 0 ? get_anchor() - m_VisibleStart : 0;
    const std::int32_t b = get_focus() - m_VisibleStart > 0 ? get_focus() - m_VisibleStart : 0;
    const std::int32_t first = a < b ? a : b;
    // The end is exclusive, so the last selected character is one before the larger index: ends 2
    // and 5 cover characters 2 to 4.
    const std::int32_t last = (a < b ? b : a) - 1;
    TextGenerator* generator = m_TextGraphic->get_textGenerator();
    const GeneratorRecords gen(generator);
    if (gen.lineCount == 0)
        return;
    const float ppu = m_TextGraphic->get_pixelsPerUnit();
    const Rect rect = m_TextGraphic->get_rectTransform()->get_rect();
    std::int32_t line = gen.LineOf(first);
    std::int32_t lineEnd = gen.LineEnd(line);
    UIVertex vertex = CaretVertexTemplate();
    vertex.color = Color::ToColor32(m_SelectionColor);
    const std::int32_t count =
        generator->get_characterCount() < gen.charCount ? generator->get_characterCount() : gen.charCount;
    std::int32_t start = first;
    for (std::int32_t c = first; c <= last && c < count && line < gen.lineCount; ++c)
    {
        // A quad is finished only at a line's last character or at the end of the selection; the
        // characters between just extend it.
        if (c != lineEnd && c != last)
            continue;
        const float sx = gen.CursorX(start) / ppu;
        const float top = gen.Top(line) / ppu;
        float ex = (gen.CursorX(c) + gen.Width(c)) / ppu;
        const float bottom = top - gen.Height(line) / ppu;
        // A character the generator did not place reaches to the rect's right edge.
        if (ex > rect.get_xMax() || ex < rect.get_xMin())
            ex = rect.get_xMax();
        // Indices continue after the vertices already added: the second quad starts at 4 and uses
        // triangles 4, 5, 6 and 6, 7, 4.
        const std::int32_t i = builder->get_currentVertCount();
        const Vector2 corners[4] = {Vector2{sx, bottom}, Vector2{ex, bottom}, Vector2{ex, top},
                                    Vector2{sx, top}};
        for (const Vector2& corner : corners)
        {
            vertex.position = Vector3{corner.x + offset.x, corner.y + offset.y, 0.0f};
            builder->AddVert(vertex);
        }
        builder->AddTriangle(i, i + 1, i + 2);
        builder->AddTriangle(i + 2, i + 3, i);
        // The next quad begins with the first character of the following line.
        start = c + 1;
        ++line;
        lineEnd = gen.LineEnd(line);
    }
}

// The four vertices are made once and reused; BuildCaretQuad overwrites only their colour and
// position.
void InputField::InitCaretVertices()
{
    m_CaretVertices = scripting::ArrayNew(scripting::ManagedClassOf<UIVertex>::Get(), 4, nullptr);
    UIVertex* vertices = scripting::ArrayData<UIVertex>(m_CaretVertices);
    for (int i = 0; i < 4; ++i)
        vertices[i] = CaretVertexTemplate();
}

// Copies the text's rect to the caret so both share one coordinate space. Values are written only
// when one of them differs, so a still text costs comparisons but no transform changes each frame.
void InputField::SyncCaretRect()
{
    if (!Alive(m_TextGraphic) || !Alive(m_CaretRect))
        return;
    RectTransform* source = m_TextGraphic->get_rectTransform();
    RectTransform* caret = m_CaretRect;
    if (Vector3::op_Inequality(caret->get_localPosition(), source->get_localPosition()) ||
        Quaternion::op_Inequality(caret->get_localRotation(), source->get_localRotation()) ||
        Vector3::op_Inequality(caret->get_localScale(), source->get_localScale()) ||
        Vector2::op_Inequality(caret->get_anchorMin(), source->get_anchorMin()) ||
        Vector2::op_Inequality(caret->get_anchorMax(), source->get_anchorMax()) ||
        Vector2::op_Inequality(caret->get_anchoredPosition(), source->get_anchoredPosition()) ||
        Vector2::op_Inequality(caret->get_sizeDelta(), source->get_sizeDelta()) ||
        Vector2::op_Inequality(caret->get_pivot(), source->get_pivot()))
    {
        caret->set_localPosition(source->get_localPosition());
        caret->set_localRotation(source->get_localRotation());
        caret->set_localScale(source->get_localScale());
        caret->set_anchorMin(source->get_anchorMin());
        caret->set_anchorMax(source->get_anchorMax());
        caret->set_anchoredPosition(source->get_anchoredPosition());
        caret->set_sizeDelta(source->get_sizeDelta());
        caret->set_pivot(source->get_pivot());
    }
}

// Passing the material through the text graphic gives the caret the same changes as the text, such
// as masking. It also runs as a listener for the text's material changes, to stay in step with
// them.
void InputField::RefreshCaretMaterial()
{
    if (!Alive(m_TextGraphic) || !Alive(m_CaretRenderer))
        return;
    m_CaretRenderer->set_materialCount(1);
    m_CaretRenderer->SetMaterial(m_TextGraphic->GetModifiedMaterial(Graphic::get_defaultGraphicMaterial()),
                                 0);
    m_CaretRenderer->SetTexture(Texture2D::get_whiteTexture());
}

Vector2 InputField::ScreenPointToLabelSpace(Vector2 screenPoint)
{
    if (!Alive(m_TextGraphic))
        return screenPoint;
    Canvas* canvas = m_TextGraphic->get_canvas();
    if (!Alive(canvas))
        return screenPoint;
    Transform* transform = m_TextGraphic->get_transform();
    // Without an overlay canvas the screen point is a ray from the camera, so it is projected onto
    // the plane of the text. In overlay mode screen and world positions agree and the point is
    // converted directly.
    if (canvas->get_renderMode() != RenderMode::ScreenSpaceOverlay)
    {
        Camera* camera = canvas->get_worldCamera();
        // Without a live camera no ray can be cast, so the origin is returned.
        if (!Alive(camera))
            return Vector2{0.0f, 0.0f};
        const Ray ray = camera->ScreenPointToRay(Vector3{screenPoint.x, screenPoint.y, 0.0f});
        Plane plane{};
        plane.Construct(transform->get_forward(), transform->get_position());
        float enter = 0.0f;
        // Fills in enter, the distance along the ray at which it meets the plane.
        plane.Raycast(ray, enter);
        const Vector3 local = transform->InverseTransformPoint(ray.GetPoint(enter));
        return Vector2{local.x, local.y};
    }
    const Vector3 local = transform->InverseTransformPoint(Vector3{screenPoint.x, screenPoint.y, 0.0f});
    return Vector2{local.x, local.y};
}

// ---- Caret blink ----

void InputField::RestartBlink()
{
    if (!m_Editing)
        return;
    // Lit at once with a new period, so the caret stays visible for half a period after each
    // change.
    m_CaretShown = true;
    m_BlinkStart = Time::get_unscaledTime();
    EnsureBlinking();
}

void InputField::EnsureBlinking()
{
    if (!m_Editing)
        return;
    if (m_CaretBlinkRate > 0.0f)
    {
        // An existing routine picks up the new start time by itself, so a second one is not
        // started.
        if (m_BlinkRoutine == nullptr)
            m_BlinkRoutine = StartCoroutine(BlinkRoutine());
    }
    else
    {
        // A rate of 0 or less means a steady caret.
        m_CaretShown = true;
    }
}

scripting::IEnumerator* InputField::BlinkRoutine()
{
    return scripting::CoroutineEnumerator::Start(Blinking(this));
}

// ---- Receivers ----

void InputField::HandleSelectionUpdate(UIEventRecord* record)
{
    if (!m_Editing)
        return;
    bool consumed = false;
    // Empties the engine's event queue, reusing one event object for each entry.
    while (Event::PopEvent(m_KeyEvent))
    {
        const auto type = static_cast<std::int32_t>(m_KeyEvent->get_rawType());
        if (type == kKeyDown)
        {
            consumed = true;
            // The loop stops when the edit ends, so later events stay in the queue instead of
            // reaching a closed field.
            if (HandleKey(m_KeyEvent) == KeyResult::EndEdit)
            {
                EndEditing();
                RefreshLabel();
                break;
            }
        }
        // Select-all can arrive as a command event instead of a key, so it is handled here as
        // well.
        if ((type == kValidateCommand || type == kExecuteCommand) &&
            scripting::StringEqualsUtf8(m_KeyEvent->get_commandName(), kSelectAllCommandName))
        {
            SelectAll();
            consumed = true;
        }
    }
    // One refresh serves all the keys of this call, as inserting a character does not refresh the
    // label itself.
    if (consumed)
        RefreshLabel();
    // Marked as used during an edit even if no key was taken.
    if (record != nullptr)
        record->MarkUsed();
}

void InputField::HandlePointerClick(PointerEventRecord* record)
{
    if (record != nullptr && record->get_button() == PointerButton::Left)
        BeginEditing();
}

// Sets the flag directly, since a field that is not editing has no keyboard to bring back.
void InputField::HandleSubmit(UIEventRecord*)
{
    if (IsOperational() && IsInteractable() && !m_Editing)
        m_ActivatePending = true;
}

void InputField::HandleSelect(UIEventRecord* record)
{
    Selectable::HandleSelect(record);
    if (get_activatesOnSelect())
        BeginEditing();
}

// Ends the edit before the base class changes the selection look. LateUpdate also calls this, with
// a null record, when the keyboard closes.
void InputField::HandleDeselect(UIEventRecord* record)
{
    EndEditing();
    Selectable::HandleDeselect(record);
}

// The first Pressed is shown as it is and sets the flag; each later state is replaced by
// Highlighted until EndEditing clears it. The field thus keeps its focused look during an edit.
void InputField::ApplyStateTransitionOfInputField(SelectionState state, bool instant)
{
    if (m_FocusLookShown)
        state = SelectionState::Highlighted;
    else if (state == SelectionState::Pressed)
        m_FocusLookShown = true;
    ApplyStateTransitionBody(state, instant);
}

// ---- Hooks ----

void InputField::OnEnableOfInputField()
{
    OnEnableOfSelectable();
    if (m_Text == nullptr)
        m_Text = scripting::StringNew("");
    // The window is reset to the whole text; RefreshLabel then cuts it to what fits.
    m_VisibleStart = 0;
    m_VisibleEnd = scripting::StringLength(m_Text);
    // Paired with the removal in OnDisableOfInputField, so the callbacks are not registered twice.
    ListenToGraphic(true);
    RefreshLabel();
}

void InputField::OnDisableOfInputField()
{
    // A handle left over from before would keep EnsureBlinking from starting a routine after the
    // field is enabled again.
    m_BlinkRoutine = nullptr;
    EndEditing();
    ListenToGraphic(false);
    // Has to follow EndEditing, whose RequestCaretRebuild puts the field into the queue again.
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
    // The caret object itself is kept for the next enable; only what it shows is cleared.
    if (Alive(m_CaretRenderer))
        m_CaretRenderer->Clear();
    if (m_CaretMesh != nullptr)
    {
        // The field created this mesh and so has to destroy it; RebuildCaret makes a new one when
        // the pointer is null.
        RazezAraruz::Object::DestroyImmediate(reinterpret_cast<RazezAraruz::Object*>(m_CaretMesh));
        m_CaretMesh = nullptr;
    }
    OnDisableOfSelectable();
}
} // namespace RazezAraruz::UI

using namespace RazezAraruz;
using namespace RazezAraruz::UI;
using namespace RazezAraruz::EventSystems;

SCRIPTING_VALUE_TYPE(InputContentType, kUINamespace, "InputContentType", kUIFileName) {}
SCRIPTING_VALUE_TYPE(InputLineMode, kUINamespace, "InputLineMode", kUIFileName) {}
SCRIPTING_VALUE_TYPE(InputTextMode, kUINamespace, "InputTextMode", kUIFileName) {}
SCRIPTING_VALUE_TYPE(CharacterFilter, kUINamespace, "CharacterFilter", kUIFileName) {}
SCRIPTING_VALUE_TYPE(KeyResult, kUINamespace, "KeyResult", kUIFileName) {}

namespace RazezAraruz::UI
{
// The same member list is included twice: here to produce the definitions, and in the class
// registration below to register the members.
#define SCRIPTING_MEMBERS_DEFINE CharValidator
#include "Managed/RazezAraruz.UI/Controls/CharValidator.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(CharValidator, kUINamespace, "CharValidator", kUIFileName)
{
    builder.Flags(scripting::kTypeSealed);
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Controls/CharValidator.members.inc"
}

// ---- The input field's registration ----
namespace RazezAraruz::UI
{
std::int32_t InputField::get_selectionAnchor()
{
    return get_anchor();
}

std::int32_t InputField::get_selectionFocus()
{
    return get_focus();
}

// Reports the focus, the end that moves, while the setter places both ends.
std::int32_t InputField::get_caretPosition()
{
    return get_focus();
}

scripting::String* InputField::get_text()
{
    return m_Text;
}

UIText* InputField::get_textGraphic()
{
    return m_TextGraphic;
}

Graphic* InputField::get_placeholder()
{
    return m_Placeholder;
}

InputContentType InputField::get_contentType()
{
    return m_ContentType;
}

InputTextMode InputField::get_textMode()
{
    return m_TextMode;
}

std::uint16_t InputField::get_maskChar()
{
    return m_MaskChar;
}

TouchScreenKeyboardType InputField::get_keyboardType()
{
    return m_KeyboardType;
}

InputLineMode InputField::get_lineMode()
{
    return m_LineMode;
}

bool InputField::get_hideNativeInput()
{
    return m_HideNativeInput;
}

CharacterFilter InputField::get_characterFilter()
{
    return m_CharacterFilter;
}

std::int32_t InputField::get_characterLimit()
{
    return m_CharacterLimit;
}

InputEndEditEvent* InputField::get_onEndEdit()
{
    return m_OnEndEdit;
}

InputValueChangedEvent* InputField::get_onValueChanged()
{
    return m_OnValueChanged;
}

// A second name for the value-changed event; reading or writing it reaches the same stored event.
InputValueChangedEvent* InputField::get_onValueChange()
{
    return get_onValueChanged();
}

void InputField::set_onValueChange(InputValueChangedEvent* value)
{
    set_onValueChanged(value);
}

CharValidator* InputField::get_onValidateChar()
{
    return m_OnValidateChar;
}

bool InputField::get_useCaretColor()
{
    return m_UseCaretColor;
}

Color InputField::get_selectionColor()
{
    return m_SelectionColor;
}

float InputField::get_caretBlinkRate()
{
    return m_CaretBlinkRate;
}

std::int32_t InputField::get_caretWidth()
{
    return m_CaretWidth;
}

bool InputField::get_readOnly()
{
    return m_ReadOnly;
}

// Needs no refresh, as the editing methods look at the flag when they run.
void InputField::set_readOnly(bool value)
{
    m_ReadOnly = value;
}

bool InputField::get_isEditing()
{
    return m_Editing;
}

// Stays set after the edit until the next one starts, so a listener of the end event can tell a
// cancel from a normal end.
bool InputField::get_wasCancelled()
{
    return m_Cancelled;
}

TouchScreenKeyboard* InputField::get_keyboard()
{
    return m_Keyboard;
}

// Equal ends mean a bare caret, in whichever order the two indices were set.
bool InputField::get_hasTextSelection()
{
    return get_anchor() != get_focus();
}

void InputField::ForceRefreshLabel()
{
    RefreshLabel();
}

// Feeds one key event in by hand. A result of EndEdit is only returned, so the edit stays open
// until the caller closes it.
KeyResult InputField::ProcessKeyEvent(Event* event)
{
    return HandleKey(event);
}

#define SCRIPTING_MEMBERS_DEFINE InputField
#include "Managed/RazezAraruz.UI/Controls/InputField.members.inc"
} // namespace RazezAraruz::UI

// Registers the class with its menu entry, the event interfaces through which its handlers are
// reached, its members, and the canvas and layout interfaces behind Rebuild and the preferred
// sizes.
SCRIPTING_CLASS(InputField, kUINamespace, "InputField", kUIFileName)
{
    builder.Attribute<ComponentMenuAttribute>(kInputFieldMenuPath, kInputFieldMenuOrder);
    builder.Implements<ISelectionUpdateReceiver>();
    builder.Implements<IDragStartReceiver>();
    builder.Implements<IDragReceiver>();
    builder.Implements<IDragEndReceiver>();
    builder.Implements<IPointerClickReceiver>();
    builder.Implements<ISubmitReceiver>();
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Controls/InputField.members.inc"
    builder.Implements<ICanvasElement>();
    builder.Implements<ILayoutSizeSource>();
}
