#include "Managed/RazezAraruz.UI/Controls/UIInputField.h"

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTimeInput.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Managed/RazezAraruz.UI/Controls/ControlsRegistration.h"
#include "Managed/RazezAraruz.UI/Controls/ControlsTexts.h"
#include "Managed/RazezAraruz.UI/Controls/InputFieldChars.h"
#include "Managed/RazezAraruz.UI/Core/SetPropertyUtility.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/Core/UIText.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventSystem.h"
#include "Managed/RazezAraruz.UI/EventSystem/InputModuleBase.h"
#include "Managed/RazezAraruz.UI/EventSystem/InputSource.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutInterfaces.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::UI
{
using EventSystems::BaseEventData;
using EventSystems::EventSystem;
using EventSystems::InputSource;
using EventSystems::PointerButton;
using EventSystems::PointerEventData;
using inputfieldchars::Units;

namespace
{
std::optional<bool> g_KeyboardSupportForTests;

bool Alive(RazezAraruz::Object* object)
{
    return RazezAraruz::Object::IsAlive(object);
}

scripting::String* NewString(const Units& units)
{
    return scripting::StringNewUtf16(units.data(), units.size());
}

inputfieldchars::UnitsView ViewOf(scripting::String* text)
{
    const char16_t* chars = scripting::StringChars(text);
    if (chars == nullptr)
        return inputfieldchars::UnitsView();
    return inputfieldchars::UnitsView(chars, static_cast<std::size_t>(scripting::StringLength(text)));
}

Units UnitsOf(scripting::String* text)
{
    const char16_t* chars = scripting::StringChars(text);
    return chars != nullptr ? Units(chars, static_cast<std::size_t>(scripting::StringLength(text))) : Units();
}

bool SameText(scripting::String* a, scripting::String* b)
{
    const std::int32_t length = scripting::StringLength(a);
    if ((a == nullptr) != (b == nullptr) || length != scripting::StringLength(b))
        return false;
    return length == 0 ||
           Units(scripting::StringChars(a), length) == Units(scripting::StringChars(b), length);
}

constexpr std::int32_t kKeyDown = static_cast<std::int32_t>(EventType::KeyDown);
constexpr std::int32_t kValidateCommand = static_cast<std::int32_t>(EventType::ValidateCommand);
constexpr std::int32_t kExecuteCommand = static_cast<std::int32_t>(EventType::ExecuteCommand);

// The engine's key codes the in-place path answers.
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
};
} // namespace

void SetKeyboardSupportForTests(std::optional<bool> answer)
{
    g_KeyboardSupportForTests = answer;
}

std::uint16_t CharValidator::Invoke(scripting::String* text, std::int32_t charIndex, std::uint16_t addedChar)
{
    void* arguments[] = {text, &charIndex, &addedChar};
    scripting::Object* result = scripting::DelegateInvoke(this, arguments, 3, nullptr);
    return result != nullptr ? *static_cast<std::uint16_t*>(scripting::ObjectUnbox(result)) : 0;
}

void InputField::Construct()
{
    m_MaskChar = u'*';
    m_CharacterLimit = 0;
    m_OnEndEdit = InputEndEditEvent::New();
    m_OnValueChanged = InputValueChangedEvent::New();
    m_CaretColor = Color{50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f};
    m_SelectionColor = Color{168.0f / 255.0f, 206.0f / 255.0f, 1.0f, 192.0f / 255.0f};
    m_Text = scripting::StringNew("");
    m_CaretBlinkRate = 0.85f;
    m_CaretWidth = 1;
    m_TextAtActivation = scripting::StringNew("");
    m_KeyEvent = Event::New(0);
    InputFieldStatics* statics = scripting::StaticsOf<InputField, InputFieldStatics>();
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
    scripting::String* composition = nullptr;
    if (InputSource* source = CurrentInputSource())
        composition = source->get_compositionString();
    else
        composition = Input::get_compositionString();
    return scripting::StringLength(composition);
}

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

std::int32_t InputField::ClampIndex(std::int32_t value)
{
    if (value < 0)
        return 0;
    const std::int32_t length = scripting::StringLength(m_Text);
    return value > length ? length : value;
}

void InputField::set_selectionAnchor(std::int32_t value)
{
    if (CompositionLength() != 0)
        return;
    set_anchor(value);
}

void InputField::set_selectionFocus(std::int32_t value)
{
    if (CompositionLength() != 0)
        return;
    set_focus(value);
}

void InputField::set_caretPosition(std::int32_t value)
{
    set_selectionAnchor(value);
    set_selectionFocus(value);
}

// ---- Properties ----

void InputField::set_text(scripting::String* value)
{
    if (SameText(value, m_Text))
        return;
    const Units cleaned = inputfieldchars::Clean(UnitsOf(value), m_LineMode == InputLineMode::SingleLine);
    const std::int32_t cleanedLength = static_cast<std::int32_t>(cleaned.size());
    if (m_OnValidateChar != nullptr || m_CharacterFilter != CharacterFilter::None)
    {
        m_Text = scripting::StringNew("");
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
        m_Text = NewString(m_CharacterLimit > 0 && cleanedLength > m_CharacterLimit
                               ? cleaned.substr(0, static_cast<std::size_t>(m_CharacterLimit))
                               : cleaned);
    }
    if (m_Keyboard != nullptr)
        m_Keyboard->set_text(m_Text);
    const std::int32_t length = scripting::StringLength(m_Text);
    if (m_CaretAnchor > length)
        m_CaretAnchor = m_CaretFocus = length;
    else if (m_CaretFocus > length)
        m_CaretFocus = length;
    RaiseValueChanged();
    RefreshLabel();
}

void InputField::ListenToGraphic(bool add)
{
    if (!Alive(m_TextGraphic))
        return;
    auto callback = [this](const char* method)
    {
        scripting::MethodRecord* record = scripting::ClassFindMethod(ManagedClass(), method, 0, 0);
        return static_cast<Events::EngineDelegate<>*>(
            scripting::DelegateNew(Events::EngineDelegate<>::ManagedClass(), this, record, nullptr));
    };
    if (add)
    {
        m_TextGraphic->AddVerticesDirtyListener(callback("RequestCaretRebuild"));
        m_TextGraphic->AddVerticesDirtyListener(callback("RefreshLabel"));
        m_TextGraphic->AddMaterialDirtyListener(callback("RefreshCaretMaterial"));
    }
    else
    {
        m_TextGraphic->RemoveVerticesDirtyListener(callback("RequestCaretRebuild"));
        m_TextGraphic->RemoveVerticesDirtyListener(callback("RefreshLabel"));
        m_TextGraphic->RemoveMaterialDirtyListener(callback("RefreshCaretMaterial"));
    }
}

void InputField::set_textGraphic(UIText* value)
{
    if (m_TextGraphic == value)
        return;
    ListenToGraphic(false);
    m_TextGraphic = value;
    ApplyWrapMode();
    ListenToGraphic(true);
}

void InputField::set_placeholder(Graphic* value)
{
    SetPropertyUtility::SetClass(m_Placeholder, value);
}

void InputField::set_contentType(InputContentType value)
{
    if (SetPropertyUtility::SetStruct(m_ContentType, value))
        ApplyContentType();
}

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
        MarkCustomUnlessPlain();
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

bool InputField::get_multiLine()
{
    return m_LineMode == InputLineMode::MultiLineReturnSubmits ||
           m_LineMode == InputLineMode::MultiLineReturnBreaks;
}

// ---- Text model ----

void InputField::ApplyContentType()
{
    using Type = TouchScreenKeyboardType;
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
        default:
            break;
    }
    ApplyWrapMode();
}

void InputField::MarkCustom()
{
    if (m_ContentType != InputContentType::Custom)
        set_contentType(InputContentType::Custom);
}

void InputField::MarkCustomUnlessPlain()
{
    if (m_ContentType == InputContentType::Custom || m_ContentType == InputContentType::PlainText ||
        m_ContentType == InputContentType::AutocorrectedText)
        return;
    set_contentType(InputContentType::Custom);
}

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

std::uint16_t InputField::FilterUnits(inputfieldchars::UnitsView text, std::int32_t index, std::uint16_t c)
{
    if (m_CharacterFilter == CharacterFilter::None || !get_enabled())
        return c;
    inputfieldchars::FilterContext context{text, index, get_anchor(), get_focus()};
    return inputfieldchars::Filter(static_cast<std::int32_t>(m_CharacterFilter), context, c);
}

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
        m_Text = NewString(built);
        return m_OnValidateChar->Invoke(m_Text, static_cast<std::int32_t>(built.size()), c);
    }
    if (m_CharacterFilter != CharacterFilter::None)
        return FilterUnits(built, static_cast<std::int32_t>(built.size()), c);
    return c;
}

void InputField::RaiseValueChanged()
{
    UISystemProfilerApi::AddMarker(scripting::StringNew(kInputFieldValueMarkerName), this);
    if (m_OnValueChanged != nullptr)
        m_OnValueChanged->Invoke(m_Text);
}

void InputField::RaiseEndEdit()
{
    UISystemProfilerApi::AddMarker(scripting::StringNew(kInputFieldEndEditMarkerName), this);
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
    TextGenerationSettings settings = m_TextGraphic->GetGenerationSettings(Vector2{0.0f, 0.0f});
    return m_TextGraphic->get_layoutTextGenerator()->GetPreferredWidth(m_Text, settings) /
           m_TextGraphic->get_pixelsPerUnit();
}

float InputField::get_preferredHeight()
{
    if (!Alive(m_TextGraphic))
        return 0.0f;
    const float width = m_TextGraphic->get_rectTransform()->get_rect().m_Width;
    TextGenerationSettings settings = m_TextGraphic->GetGenerationSettings(Vector2{width, 0.0f});
    return m_TextGraphic->get_layoutTextGenerator()->GetPreferredHeight(m_Text, settings) /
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

bool InputField::get_hidesNativeInput()
{
    return HidesNativeInputOnThisPlatform() || m_HideNativeInput;
}

bool InputField::get_activatesOnSelect()
{
    return Application::get_platform() != 31;
}

void InputField::BeginEditing()
{
    if (!Alive(m_TextGraphic) || !Alive(m_TextGraphic->get_font()) || !IsActive() || !IsInteractable())
        return;
    if (m_Editing && m_Keyboard != nullptr && !m_Keyboard->get_active())
    {
        m_Keyboard->set_active(true);
        m_Keyboard->set_text(m_Text);
    }
    m_ActivatePending = true;
}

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
    m_Editing = true;
    m_TextAtActivation = m_Text;
    m_Cancelled = false;
    RestartBlink();
    RefreshLabel();
}

void InputField::EndEditing()
{
    if (!m_Editing)
        return;
    m_Editing = false;
    m_FocusLookShown = false;
    if (Alive(m_Placeholder))
        m_Placeholder->set_enabled(scripting::StringLength(m_Text) == 0);
    if (Alive(m_TextGraphic) && IsInteractable())
    {
        if (m_Cancelled)
            set_text(m_TextAtActivation);
        RaiseEndEdit();
        if (m_Keyboard != nullptr)
        {
            m_Keyboard->set_active(false);
            m_Keyboard = nullptr;
        }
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
        if (!m_Editing)
        {
            StartEditingNow();
            m_ActivatePending = false;
            return;
        }
        m_ActivatePending = false;
    }
    if (!KeyboardSupported() || !m_Editing)
        return;
    SyncCaretRect();
    if (m_Keyboard == nullptr)
    {
        OnDeselect(nullptr);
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
            set_text(NewString(last));
        }
        if (status == TouchScreenKeyboardStatus::Canceled)
            m_Cancelled = true;
        OnDeselect(nullptr);
        return;
    }
    scripting::String* typed = m_Keyboard->get_text();
    if (!SameText(m_Text, typed))
    {
        if (m_ReadOnly)
        {
            m_Keyboard->set_text(m_Text);
        }
        else
        {
            m_Text = scripting::StringNew("");
            Units built;
            const inputfieldchars::UnitsView source = ViewOf(typed);
            for (char16_t unit : source)
            {
                std::uint16_t c = unit;
                if (c == 13 || c == 3)
                    c = 10;
                c = PassBuilt(built, c);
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
                    OnDeselect(nullptr);
                    return;
                }
                // Typing never makes the text longer than the cap.
                if (c != 0 && static_cast<std::int32_t>(built.size()) < kMaxTypedLength)
                    built.push_back(static_cast<char16_t>(c));
            }
            m_Text = NewString(built);
            if (m_CharacterLimit > 0 && static_cast<std::int32_t>(built.size()) > m_CharacterLimit)
                m_Text = NewString(built.substr(0, static_cast<std::size_t>(m_CharacterLimit)));
            if (m_Keyboard->get_canGetSelection())
            {
                ReadKeyboardSelection();
            }
            else
            {
                set_focus(scripting::StringLength(m_Text));
                set_anchor(scripting::StringLength(m_Text));
            }
            if (!SameText(m_Text, typed))
                m_Keyboard->set_text(m_Text);
            RaiseValueChanged();
            RefreshLabel();
        }
    }
    else if (m_HideNativeInput && m_Keyboard->get_canSetSelection())
    {
        m_Keyboard->set_selection(IntRange{get_anchor(), get_focus() - get_anchor()});
    }
    else if (!m_HideNativeInput && m_Keyboard->get_canGetSelection())
    {
        ReadKeyboardSelection();
    }
    if (m_Keyboard != nullptr && m_Keyboard->get_status() != TouchScreenKeyboardStatus::Visible)
    {
        if (m_Keyboard->get_status() == TouchScreenKeyboardStatus::Canceled)
            m_Cancelled = true;
        OnDeselect(nullptr);
    }
}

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
        m_BlinkStart = Time::get_unscaledTime();
        RefreshLabel();
    }
}

void InputField::SelectAll()
{
    m_CaretAnchor = ClampIndex(scripting::StringLength(m_Text));
    m_CaretFocus = 0;
}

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

KeyResult InputField::HandleKey(Event* event)
{
    const auto modifiers = static_cast<std::int32_t>(event->get_modifiers());
    const bool shift = (modifiers & 1) != 0;
    const bool alt = (modifiers & 4) != 0;
    const std::int32_t shortcutBit = SystemInfo::get_operatingSystemFamily() == 1 ? 8 : 2;
    const bool shortcut = (modifiers & shortcutBit) != 0;
    const bool shortcutOnly = shortcut && !shift && !alt;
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
            m_Cancelled = true;
            return KeyResult::EndEdit;
        default:
            break;
    }
    std::uint16_t c = event->get_character();
    if (m_LineMode == InputLineMode::SingleLine)
    {
        if (c == 3 || c == 9 || c == 10 || c == 13)
            return KeyResult::KeepEditing;
    }
    else if (c == 13 || c == 3)
    {
        c = 10;
    }
    if (CanDisplayChar(c))
        AppendChar(c);
    if (c == 0 && CompositionLength() != 0)
        RefreshLabel();
    return KeyResult::KeepEditing;
}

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
    if (m_ReadOnly || KeyboardSupported())
        return;
    const Units units = UnitsOf(text);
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
    const std::int32_t index = focus < anchor ? focus : anchor;
    c = PassChar(m_Text, index, c);
    if (c != 0)
        InsertChar(c);
}

void InputField::InsertChar(std::uint16_t c)
{
    if (m_ReadOnly)
        return;
    DeleteSelection();
    Units text = UnitsOf(m_Text);
    if (m_CharacterLimit > 0 && static_cast<std::int32_t>(text.size()) >= m_CharacterLimit)
        return;
    const std::int32_t at = ClampIndex(m_CaretAnchor);
    text.insert(text.begin() + at, static_cast<char16_t>(c));
    m_Text = NewString(text);
    const std::int32_t next = get_anchor() + 1;
    m_CaretAnchor = ClampIndex(next);
    m_CaretFocus = ClampIndex(next);
    RaiseValueChanged();
}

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
    if (get_hasTextSelection())
    {
        DeleteSelection();
    }
    else
    {
        const std::int32_t anchor = ClampIndex(get_anchor());
        if (anchor == 0)
            return;
        Units text = UnitsOf(m_Text);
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
        if (anchor < 0 || anchor >= scripting::StringLength(m_Text))
            return;
        Units text = UnitsOf(m_Text);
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
    const std::int32_t from = a < f ? a : f;
    const std::int32_t to = a < f ? f : a;
    return NewString(UnitsOf(m_Text).substr(from, to - from));
}

void InputField::CopySelection()
{
    GUIUtility::set_systemCopyBuffer(m_TextMode == InputTextMode::Masked ? scripting::StringNew("")
                                                                         : get_SelectedText());
}

void InputField::MoveLeft(bool shift, bool word)
{
    if (get_hasTextSelection() && !shift)
    {
        const std::int32_t smaller = get_focus() < get_anchor() ? get_focus() : get_anchor();
        set_focus(smaller);
        set_anchor(smaller);
        return;
    }
    const std::int32_t p = word ? PreviousWordStart() : get_focus() - 1;
    if (!shift)
        set_anchor(p);
    set_focus(p);
}

void InputField::MoveRight(bool shift, bool word)
{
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
    if (get_hasTextSelection() && !shift)
    {
        const std::int32_t smaller = get_focus() < get_anchor() ? get_focus() : get_anchor();
        set_anchor(smaller);
        set_focus(smaller);
    }
    const std::int32_t p = get_multiLine() ? CharAbove(get_focus(), toFirst) : 0;
    if (!shift)
        set_anchor(p);
    set_focus(p);
}

void InputField::MoveDown(bool shift, bool toLast)
{
    if (get_hasTextSelection() && !shift)
    {
        const std::int32_t larger = get_focus() > get_anchor() ? get_focus() : get_anchor();
        set_anchor(larger);
        set_focus(larger);
    }
    const std::int32_t p = get_multiLine() ? CharBelow(get_focus(), toLast) : scripting::StringLength(m_Text);
    set_focus(p);
    if (!shift)
        set_anchor(p);
}

std::int32_t InputField::PreviousWordStart()
{
    return inputfieldchars::PreviousWordStart(UnitsOf(m_Text), get_focus());
}

std::int32_t InputField::NextWordStart()
{
    return inputfieldchars::NextWordStart(UnitsOf(m_Text), get_focus());
}

// ---- Display ----

void InputField::RefreshLabel()
{
    if (m_UpdatingLabel || !Alive(m_TextGraphic))
        return;
    m_UpdatingLabel = true;
    const std::int32_t length = scripting::StringLength(m_Text);
    if (Alive(m_Placeholder))
        m_Placeholder->set_enabled(length == 0);
    scripting::String* shown = m_Text;
    if (m_TextMode == InputTextMode::Masked)
        shown = NewString(Units(static_cast<std::size_t>(length), static_cast<char16_t>(m_MaskChar)));
    m_VisibleStart = 0;
    m_VisibleEnd = length;
    m_TextGraphic->set_text(shown);
    m_UpdatingLabel = false;
}

void InputField::RequestCaretRebuild()
{
    // The caret mesh is rebuilt with the display; until then only the blink phase is kept.
}

void InputField::EnsureBlinking()
{
    if (m_CaretBlinkRate <= 0.0f)
        m_CaretShown = true;
}

void InputField::RestartBlink()
{
    m_BlinkStart = Time::get_unscaledTime();
    m_CaretShown = true;
    EnsureBlinking();
}

std::int32_t InputField::CharAbove(std::int32_t index, bool toFirst)
{
    return inputfieldchars::CharAbove(UnitsOf(m_Text), index, toFirst);
}

std::int32_t InputField::CharBelow(std::int32_t index, bool toLast)
{
    return inputfieldchars::CharBelow(UnitsOf(m_Text), index, toLast);
}

// ---- Receivers ----

void InputField::OnSelectionUpdate(BaseEventData* record)
{
    if (!m_Editing)
        return;
    bool consumed = false;
    while (Event::PopEvent(m_KeyEvent))
    {
        const auto type = static_cast<std::int32_t>(m_KeyEvent->get_rawType());
        if (type == kKeyDown)
        {
            consumed = true;
            if (HandleKey(m_KeyEvent) == KeyResult::EndEdit)
            {
                EndEditing();
                RefreshLabel();
                break;
            }
        }
        if ((type == kValidateCommand || type == kExecuteCommand) &&
            scripting::StringEqualsUtf8(m_KeyEvent->get_commandName(), kSelectAllCommandName))
        {
            SelectAll();
            consumed = true;
        }
    }
    if (consumed)
        RefreshLabel();
    if (record != nullptr)
        record->MarkUsed();
}

void InputField::OnPointerClick(PointerEventData* record)
{
    if (record != nullptr && record->get_button() == PointerButton::Left)
        BeginEditing();
}

void InputField::OnSubmit(BaseEventData*)
{
    if (IsActive() && IsInteractable() && !m_Editing)
        m_ActivatePending = true;
}

void InputField::OnSelect(BaseEventData* record)
{
    Selectable::OnSelect(record);
    if (get_activatesOnSelect())
        BeginEditing();
}

void InputField::OnDeselect(BaseEventData* record)
{
    EndEditing();
    Selectable::OnDeselect(record);
}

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
    m_VisibleStart = 0;
    m_VisibleEnd = scripting::StringLength(m_Text);
    ListenToGraphic(true);
    RefreshLabel();
}

void InputField::OnDisableOfInputField()
{
    m_BlinkRoutine = nullptr;
    EndEditing();
    ListenToGraphic(false);
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
    if (Alive(m_CaretRenderer))
        m_CaretRenderer->Clear();
    if (m_CaretMesh != nullptr)
    {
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

SCRIPTING_CLASS(CharValidator, kUINamespace, "CharValidator", kUIFileName)
{
    builder.Flags(scripting::kTypeSealed);
    SCRIPTING_METHOD(Invoke, scripting::kMethodPublic | scripting::kMethodVirtual);
}

// ---- The input field's registration ----
SCRIPTING_CLASS(InputField, kUINamespace, "InputField", kUIFileName)
{
    builder.Attribute<ComponentMenuAttribute>(kInputFieldMenuPath, kInputFieldMenuOrder);
    builder.Implements<ISelectionUpdateHandler>();
    builder.Implements<IBeginDragHandler>();
    builder.Implements<IDragHandler>();
    builder.Implements<IEndDragHandler>();
    builder.Implements<IPointerClickHandler>();
    builder.Implements<ISubmitHandler>();
    scripting::StaticField<&InputFieldStatics::s_WordSeparators>(builder, "s_WordSeparators",
                                                                 scripting::kFieldPrivate);
    constexpr std::uint16_t kRunTime = scripting::kFieldPrivate | scripting::kFieldNotSerialized;
    SCRIPTING_FIELD(m_Keyboard, kRunTime);
    StoredField(SCRIPTING_FIELD(m_TextGraphic, scripting::kFieldPrivate), {"text"});
    StoredField(SCRIPTING_FIELD(m_Placeholder, scripting::kFieldPrivate), {});
    StoredField(SCRIPTING_FIELD(m_ContentType, scripting::kFieldPrivate), {});
    StoredField(SCRIPTING_FIELD(m_TextMode, scripting::kFieldPrivate), {"inputType"});
    StoredField(SCRIPTING_FIELD(m_MaskChar, scripting::kFieldPrivate), {"asteriskChar"});
    StoredField(SCRIPTING_FIELD(m_KeyboardType, scripting::kFieldPrivate), {"keyboardType"});
    StoredField(SCRIPTING_FIELD(m_LineMode, scripting::kFieldPrivate), {});
    StoredField(SCRIPTING_FIELD(m_HideNativeInput, scripting::kFieldPrivate), {"hideMobileInput"});
    StoredField(SCRIPTING_FIELD(m_CharacterFilter, scripting::kFieldPrivate), {"validation"});
    StoredField(SCRIPTING_FIELD(m_CharacterLimit, scripting::kFieldPrivate), {"characterLimit"});
    StoredField(SCRIPTING_FIELD(m_OnEndEdit, scripting::kFieldPrivate),
                {"onSubmit", "m_OnSubmit", "m_EndEdit"});
    StoredField(SCRIPTING_FIELD(m_OnValueChanged, scripting::kFieldPrivate),
                {"onValueChange", "m_OnValueChange"});
    StoredField(SCRIPTING_FIELD(m_OnValidateChar, scripting::kFieldPrivate), {"onValidateInput"});
    StoredField(SCRIPTING_FIELD(m_CaretColor, scripting::kFieldPrivate), {});
    StoredField(SCRIPTING_FIELD(m_UseCaretColor, scripting::kFieldPrivate), {});
    StoredField(SCRIPTING_FIELD(m_SelectionColor, scripting::kFieldPrivate), {"selectionColor"});
    StoredField(SCRIPTING_FIELD(m_Text, scripting::kFieldPrivate), {"mValue"});
    StoredField(SCRIPTING_FIELD(m_CaretBlinkRate, scripting::kFieldPrivate), {});
    StoredField(SCRIPTING_FIELD(m_CaretWidth, scripting::kFieldPrivate), {});
    StoredField(SCRIPTING_FIELD(m_ReadOnly, scripting::kFieldPrivate), {});
    SCRIPTING_FIELD(m_CaretAnchor, kRunTime);
    SCRIPTING_FIELD(m_CaretFocus, kRunTime);
    SCRIPTING_FIELD(m_CaretRect, kRunTime);
    SCRIPTING_FIELD(m_CaretVertices, kRunTime);
    SCRIPTING_FIELD(m_LabelGenerator, kRunTime);
    SCRIPTING_FIELD(m_CaretRenderer, kRunTime);
    SCRIPTING_FIELD(m_UpdatingLabel, kRunTime);
    SCRIPTING_FIELD(m_CaretMesh, kRunTime);
    SCRIPTING_FIELD(m_Editing, kRunTime);
    SCRIPTING_FIELD(m_ActivatePending, kRunTime);
    SCRIPTING_FIELD(m_Dragging, kRunTime);
    SCRIPTING_FIELD(m_DragOutside, kRunTime);
    SCRIPTING_FIELD(m_CaretShown, kRunTime);
    SCRIPTING_FIELD(m_BlinkRoutine, kRunTime);
    SCRIPTING_FIELD(m_BlinkStart, kRunTime);
    SCRIPTING_FIELD(m_VisibleStart, kRunTime);
    SCRIPTING_FIELD(m_VisibleEnd, kRunTime);
    SCRIPTING_FIELD(m_DragScrollRoutine, kRunTime);
    SCRIPTING_FIELD(m_TextAtActivation, kRunTime);
    SCRIPTING_FIELD(m_Cancelled, kRunTime);
    SCRIPTING_FIELD(m_FocusLookShown, kRunTime);
    SCRIPTING_FIELD(m_KeyEvent, kRunTime);
    builder.Constructor<&InputField::Construct>();
    SCRIPTING_METHOD(get_selectionAnchor);
    SCRIPTING_METHOD(set_selectionAnchor);
    SCRIPTING_METHOD(get_selectionFocus);
    SCRIPTING_METHOD(set_selectionFocus);
    SCRIPTING_METHOD(get_caretPosition);
    SCRIPTING_METHOD(set_caretPosition);
    SCRIPTING_METHOD(get_text);
    SCRIPTING_METHOD(set_text);
    SCRIPTING_METHOD(get_textGraphic);
    SCRIPTING_METHOD(set_textGraphic);
    SCRIPTING_METHOD(get_placeholder);
    SCRIPTING_METHOD(set_placeholder);
    SCRIPTING_METHOD(get_contentType);
    SCRIPTING_METHOD(set_contentType);
    SCRIPTING_METHOD(get_textMode);
    SCRIPTING_METHOD(set_textMode);
    SCRIPTING_METHOD(get_maskChar);
    SCRIPTING_METHOD(set_maskChar);
    SCRIPTING_METHOD(get_keyboardType);
    SCRIPTING_METHOD(set_keyboardType);
    SCRIPTING_METHOD(get_lineMode);
    SCRIPTING_METHOD(set_lineMode);
    SCRIPTING_METHOD(get_hideNativeInput);
    SCRIPTING_METHOD(set_hideNativeInput);
    SCRIPTING_METHOD(get_characterFilter);
    SCRIPTING_METHOD(set_characterFilter);
    SCRIPTING_METHOD(get_characterLimit);
    SCRIPTING_METHOD(set_characterLimit);
    SCRIPTING_METHOD(get_onEndEdit);
    SCRIPTING_METHOD(set_onEndEdit);
    SCRIPTING_METHOD(get_onValueChanged);
    SCRIPTING_METHOD(set_onValueChanged);
    SCRIPTING_METHOD(get_onValueChange);
    SCRIPTING_METHOD(set_onValueChange);
    SCRIPTING_METHOD(get_onValidateChar);
    SCRIPTING_METHOD(set_onValidateChar);
    SCRIPTING_METHOD(get_caretColor);
    SCRIPTING_METHOD(set_caretColor);
    SCRIPTING_METHOD(get_useCaretColor);
    SCRIPTING_METHOD(set_useCaretColor);
    SCRIPTING_METHOD(get_selectionColor);
    SCRIPTING_METHOD(set_selectionColor);
    SCRIPTING_METHOD(get_caretBlinkRate);
    SCRIPTING_METHOD(set_caretBlinkRate);
    SCRIPTING_METHOD(get_caretWidth);
    SCRIPTING_METHOD(set_caretWidth);
    SCRIPTING_METHOD(get_readOnly);
    SCRIPTING_METHOD(set_readOnly);
    SCRIPTING_METHOD(get_multiLine);
    SCRIPTING_METHOD(get_isEditing);
    SCRIPTING_METHOD(get_wasCancelled);
    SCRIPTING_METHOD(get_keyboard);
    SCRIPTING_METHOD(get_hasTextSelection, scripting::kMethodPrivate);
    SCRIPTING_METHOD(ClampIndex, scripting::kMethodPrivate);
    SCRIPTING_METHOD(ApplyContentType, scripting::kMethodPrivate);
    SCRIPTING_METHOD(MarkCustom, scripting::kMethodPrivate);
    SCRIPTING_METHOD(ApplyWrapMode, scripting::kMethodPrivate);
    SCRIPTING_METHOD(FilterChar, scripting::kMethodPrivate);
    SCRIPTING_METHOD(ForceRefreshLabel);
    SCRIPTING_METHOD(RaiseValueChanged, scripting::kMethodPrivate);
    SCRIPTING_METHOD(RaiseEndEdit, scripting::kMethodPrivate);
    SCRIPTING_METHOD(RaiseValueChangedAndRefresh, scripting::kMethodPrivate);
    SCRIPTING_METHOD(BeginEditing);
    SCRIPTING_METHOD(EndEditing);
    SCRIPTING_METHOD(StartEditingNow, scripting::kMethodPrivate);
    SCRIPTING_METHOD(LateUpdate, scripting::kMethodPrivate);
    SCRIPTING_METHOD(SelectAll);
    SCRIPTING_METHOD(MoveToStart);
    SCRIPTING_METHOD(MoveToEnd);
    SCRIPTING_METHOD(ProcessKeyEvent);
    SCRIPTING_OVERRIDE(InputFieldVirtuals, AppendText, AppendTextBody);
    SCRIPTING_OVERRIDE(InputFieldVirtuals, AppendChar, AppendCharBody);
    SCRIPTING_METHOD(get_SelectedText, scripting::kMethodPrivate);
    SCRIPTING_METHOD(RefreshLabel, scripting::kMethodPrivate);
    SCRIPTING_METHOD(RequestCaretRebuild, scripting::kMethodPrivate);
    SCRIPTING_METHOD(RefreshCaretMaterial, scripting::kMethodPrivate);
    SCRIPTING_METHOD(OnSelectionUpdate);
    SCRIPTING_METHOD(OnPointerClick);
    SCRIPTING_METHOD(OnSubmit);
    SCRIPTING_METHOD(OnSelect);
    SCRIPTING_METHOD(OnDeselect);
    SCRIPTING_OVERRIDE_AS(SelectableVirtuals, ApplyStateTransition, ApplyStateTransitionOfInputField,
                          "ApplyStateTransition");
    SCRIPTING_OVERRIDE_AS(UIBehaviourVirtuals, OnEnable, OnEnableOfInputField, "OnEnable");
    SCRIPTING_OVERRIDE_AS(UIBehaviourVirtuals, OnDisable, OnDisableOfInputField, "OnDisable");
    DescribeCanvasElement(builder);
    builder.Implements<ILayoutSizeSource>();
    SCRIPTING_OVERRIDE_AS(LayoutSizeSourceVirtuals, ComputeHorizontalInput, ComputeInput,
                          "ComputeHorizontalInput");
    SCRIPTING_OVERRIDE_AS(LayoutSizeSourceVirtuals, ComputeVerticalInput, ComputeInput,
                          "ComputeVerticalInput");
    SCRIPTING_OVERRIDE(LayoutSizeSourceVirtuals, get_minWidth, get_minWidth);
    SCRIPTING_OVERRIDE(LayoutSizeSourceVirtuals, get_preferredWidth, get_preferredWidth);
    SCRIPTING_OVERRIDE(LayoutSizeSourceVirtuals, get_flexibleWidth, get_flexibleWidth);
    SCRIPTING_OVERRIDE(LayoutSizeSourceVirtuals, get_minHeight, get_minHeight);
    SCRIPTING_OVERRIDE(LayoutSizeSourceVirtuals, get_preferredHeight, get_preferredHeight);
    SCRIPTING_OVERRIDE(LayoutSizeSourceVirtuals, get_flexibleHeight, get_flexibleHeight);
    SCRIPTING_OVERRIDE(LayoutSizeSourceVirtuals, get_priority, get_priority);
}
