// The input field's focus, its pointer handling and the on-screen keyboard's mirroring.

#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutines.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTimeInput.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventRecords.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventSystem.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Managed/TextMesh/InputField/InputField.h"
#include "Managed/TextMesh/InputField/InputFieldDetail.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Managed/TextMesh/TextComponents/TextHitTesting.h"
#include "ScriptingRuntime/Coroutine.h"

namespace TextMesh
{
using namespace inputfielddetail;
using RazezAraruz::TouchScreenKeyboard;
using RazezAraruz::TouchScreenKeyboardStatus;
using RazezAraruz::EventSystems::EventSystem;
using RazezAraruz::EventSystems::PointerButton;
using RazezAraruz::UI::SelectionState;

namespace
{
constexpr std::int32_t kLeftShift = 304;
constexpr std::int32_t kRightShift = 303;
} // namespace

// ---- Focus ----

void TMP_InputField::ActivateInputField()
{
    if (!Alive(m_TextComponent) || !Alive(m_TextComponent->get_font()) || !IsOperational() ||
        !IsInteractable())
        return;
    if (m_InputActive && m_TouchKeyboard != nullptr && !m_TouchKeyboard->get_active())
    {
        m_TouchKeyboard->set_active(true);
        m_TouchKeyboard->set_text(m_Text);
    }
    m_ActivatePending = true;
}

void TMP_InputField::ActivateInputFieldInternal()
{
    EventSystem* system = EventSystem::get_current();
    if (!Alive(system))
        return;
    if (system->get_currentSelectedGameObject() != get_gameObject())
        system->SetSelectedGameObject(get_gameObject());
    if (TouchScreenKeyboard::get_isSupported())
    {
        if (RazezAraruz::Input::get_touchSupported())
            TouchScreenKeyboard::set_hideInput(get_shouldHideKeyboardInputLine());
        const bool password = m_InputType == TMP_InputKind::Password;
        m_TouchKeyboard = TouchScreenKeyboard::Open(
            m_Text, m_KeyboardType, !password && m_InputType == TMP_InputKind::AutoCorrect, get_multiLine(),
            password, false, scripting::StringNew(""), 0);
        MoveTextEnd(false);
    }
    else
    {
        RazezAraruz::Input::set_imeCompositionMode(1);
        if (m_OnFocusSelectAll)
            SelectAll();
    }
    m_InputActive = true;
    m_OriginalText = m_Text;
    m_WasCanceled = false;
    SetCaretVisible();
    UpdateLabel();
}

void TMP_InputField::DeactivateInputField()
{
    if (!m_InputActive)
        return;
    m_InputActive = false;
    m_FocusTransitionDone = false;
    if (Alive(m_Placeholder))
        m_Placeholder->set_enabled(scripting::StringLength(m_Text) == 0);
    if (Alive(m_TextComponent) && IsInteractable())
    {
        if (m_WasCanceled && m_RestoreOriginalTextOnEscape)
            set_text(m_OriginalText);
        if (m_TouchKeyboard != nullptr)
        {
            m_TouchKeyboard->set_active(false);
            m_TouchKeyboard = nullptr;
        }
        if (m_ResetOnDeactivation)
        {
            m_StringPosition = m_StringSelectPosition = 0;
            m_CaretPosition = m_CaretSelectPosition = 0;
            m_TextComponent->get_transform()->set_localPosition(
                RazezAraruz::Vector3{m_DefaultTextPosition.x, m_DefaultTextPosition.y, 0.0f});
            if (Alive(m_CaretRectTransform))
                m_CaretRectTransform->set_localPosition(RazezAraruz::Vector3{0.0f, 0.0f, 0.0f});
        }
        SendOnEndEdit();
        SendOnEndTextSelection();
        RazezAraruz::Input::set_imeCompositionMode(0);
    }
    MarkGeometryAsDirty();
    m_ScrollbarUpdatePending = true;
}

void TMP_InputField::OnFocus()
{
    if (m_OnFocusSelectAll)
        SelectAll();
}

void TMP_InputField::HandleSelect(UIEventRecord* eventData)
{
    Selectable::HandleSelect(eventData);
    SendOnFocus();
    ActivateInputField();
}

void TMP_InputField::HandleDeselect(UIEventRecord* eventData)
{
    DeactivateInputField();
    Selectable::HandleDeselect(eventData);
    SendOnFocusLost();
}

void TMP_InputField::HandleSubmit(UIEventRecord*)
{
    if (!IsOperational() || !IsInteractable())
        return;
    if (!m_InputActive)
        m_ActivatePending = true;
    SendOnSubmit();
}

void TMP_InputField::OnPointerClick(PointerEventRecord* eventData)
{
    if (eventData != nullptr && eventData->get_button() == PointerButton::Left)
        ActivateInputField();
}

void TMP_InputField::DoStateTransition(SelectionState state, bool instant)
{
    if (m_FocusTransitionDone)
        state = SelectionState::Highlighted;
    else if (state == SelectionState::Pressed)
        m_FocusTransitionDone = true;
    ApplyStateTransitionBody(state, instant);
}

// ---- The late update ----

void TMP_InputField::LateUpdate()
{
    if (m_ActivatePending)
    {
        if (!m_InputActive)
        {
            ActivateInputFieldInternal();
            m_ActivatePending = false;
            return;
        }
        m_ActivatePending = false;
    }
    if (m_ScrollbarUpdatePending)
    {
        UpdateScrollbar();
        m_ScrollbarUpdatePending = false;
    }
    if (!TouchScreenKeyboard::get_isSupported() || !m_InputActive)
        return;
    AssignPositioningIfNeeded();
    if (m_TouchKeyboard == nullptr)
    {
        HandleDeselect(nullptr);
        return;
    }
    if (!m_TouchKeyboard->get_active())
    {
        if (!m_ReadOnly)
        {
            Units last = UnitsOf(m_TouchKeyboard->get_text());
            if (last.size() > static_cast<std::size_t>(kMaxMirroredUnits))
            {
                RazezAraruz::Debug::LogWarning(scripting::StringNew(kMirrorCutMessage));
                last.resize(static_cast<std::size_t>(kMaxMirroredUnits));
            }
            // The last text is typed text: the character limit holds on it too.
            if (m_CharacterLimit > 0 && static_cast<std::int32_t>(last.size()) > m_CharacterLimit)
                last.resize(static_cast<std::size_t>(m_CharacterLimit));
            set_text(NewString(last));
        }
        const TouchScreenKeyboardStatus status = m_TouchKeyboard->get_status();
        if (status == TouchScreenKeyboardStatus::Canceled)
            m_WasCanceled = true;
        else if (status == TouchScreenKeyboardStatus::Done)
            HandleSubmit(nullptr);
        HandleDeselect(nullptr);
        return;
    }
    scripting::String* typed = m_TouchKeyboard->get_text();
    if (!SameText(typed, m_Text) && !MirrorKeyboardText(typed))
        return;
    if (m_TouchKeyboard != nullptr && m_TouchKeyboard->get_status() == TouchScreenKeyboardStatus::Done)
        HandleDeselect(nullptr);
}

bool TMP_InputField::MirrorKeyboardText(scripting::String* typed)
{
    if (m_ReadOnly)
    {
        m_TouchKeyboard->set_text(m_Text);
        return true;
    }
    Units source = UnitsOf(typed);
    if (source.size() > static_cast<std::size_t>(kMaxMirroredUnits))
    {
        RazezAraruz::Debug::LogWarning(scripting::StringNew(kMirrorCutMessage));
        source.resize(static_cast<std::size_t>(kMaxMirroredUnits));
    }
    // The text is built in a buffer; a callback or a validator asset sees it as the field's text.
    Units built;
    built.reserve(source.size());
    const bool callback = m_OnValidateInput != nullptr;
    const bool asset = !callback && m_CharacterValidation == TMP_CharacterValidation::CustomValidator;
    // A built-in rule's context, read once for the walk (the selection and the pattern do not change
    // while it runs); a disabled field passes every character.
    const bool rule =
        !callback && !asset && m_CharacterValidation != TMP_CharacterValidation::None && get_enabled();
    inputvalidation::RegexCache& regex = inputvalidation::SharedRegexCache();
    inputvalidation::Context context{
        {},    0, rule ? get_anchorStringIndex() : 0, rule ? get_focusStringIndex() : 0, ViewOf(m_RegexValue),
        &regex};
    for (char16_t unit : source)
    {
        std::uint16_t c = unit;
        if (c == 13 || c == 3)
            c = 10;
        if (callback)
        {
            m_Text = NewString(built);
            c = m_OnValidateInput->Invoke(m_Text, static_cast<std::int32_t>(built.size()),
                                          static_cast<char16_t>(c));
        }
        else if (asset)
        {
            // The asset inserts by itself; the walk appends nothing for this character.
            Validate(NewString(built), static_cast<std::int32_t>(built.size()), c);
            built = UnitsOf(m_Text);
            c = 0;
        }
        else if (rule)
        {
            context.text = built;
            context.pos = static_cast<std::int32_t>(built.size());
            c = inputvalidation::Validate(static_cast<inputvalidation::Rule>(m_CharacterValidation), context,
                                          c);
        }
        if (m_LineType == TMP_InputLineType::MultiLineSubmit && c == 10)
        {
            if (m_CharacterLimit > 0 && static_cast<std::int32_t>(built.size()) > m_CharacterLimit)
                built.resize(static_cast<std::size_t>(m_CharacterLimit));
            m_Text = NewString(built);
            m_StringPosition = ClampStringIndex(m_StringPosition);
            m_StringSelectPosition = ClampStringIndex(m_StringSelectPosition);
            m_TouchKeyboard->set_text(m_Text);
            HandleSubmit(nullptr);
            HandleDeselect(nullptr);
            return false;
        }
        // Past the limit nothing more can stay (the cut below would drop it).
        if (c != 0 && (m_CharacterLimit <= 0 || static_cast<std::int32_t>(built.size()) < m_CharacterLimit))
            built.push_back(static_cast<char16_t>(c));
    }
    if (const char* failure = regex.TakeFailure(); failure != nullptr)
        RazezAraruz::Debug::LogError(scripting::StringNew(failure));
    if (m_CharacterLimit > 0 && static_cast<std::int32_t>(built.size()) > m_CharacterLimit)
        built.resize(static_cast<std::size_t>(m_CharacterLimit));
    m_Text = NewString(built);
    const std::int32_t length = scripting::StringLength(m_Text);
    m_StringPosition = m_StringSelectPosition = ClampStringIndex(length);
    if (!SameText(m_Text, typed))
        m_TouchKeyboard->set_text(m_Text);
    SendOnValueChanged();
    UpdateLabel();
    return true;
}

// ---- Pointer ----

bool TMP_InputField::MayDrag(PointerEventRecord* eventData)
{
    return eventData != nullptr && IsOperational() && IsInteractable() &&
           eventData->get_button() == PointerButton::Left && Alive(m_TextComponent) &&
           m_TouchKeyboard == nullptr;
}

void TMP_InputField::OnBeginDrag(PointerEventRecord* eventData)
{
    if (MayDrag(eventData))
        m_Dragging = true;
}

void TMP_InputField::OnEndDrag(PointerEventRecord* eventData)
{
    if (MayDrag(eventData))
        m_Dragging = false;
}

namespace
{
RazezAraruz::Vector3 Screen3(RazezAraruz::Vector2 p)
{
    return RazezAraruz::Vector3{p.x, p.y, 0.0f};
}
} // namespace

void TMP_InputField::HandlePointerDown(PointerEventRecord* eventData)
{
    if (!MayDrag(eventData))
        return;
    if (EventSystem* system = EventSystem::get_current(); Alive(system))
        system->SetSelectedGameObject(get_gameObject(), eventData);
    const bool hadFocus = m_InputActive;
    Selectable::HandlePointerDown(eventData);
    if (TouchScreenKeyboard::get_isSupported() &&
        (m_TouchKeyboard == nullptr || !m_TouchKeyboard->get_active()))
    {
        HandleSelect(eventData);
        return;
    }
    const bool shift = RazezAraruz::Input::GetKey(kLeftShift) || RazezAraruz::Input::GetKey(kRightShift);
    const float now = RazezAraruz::Time::get_unscaledTime();
    const float previous = m_ClickStartTime;
    m_ClickStartTime = now;
    if (hadFocus || !m_OnFocusSelectAll)
    {
        TMP_CaretSide side = TMP_CaretSide::Left;
        const std::int32_t index = TMP_TextTools::CursorIndexAt(
            m_TextComponent, Screen3(eventData->get_position()), eventData->get_pressCamera(), side);
        if (side == TMP_CaretSide::Left || side == TMP_CaretSide::Right)
        {
            const std::int32_t target =
                GetStringIndexFromCaretIndex(index) + (side == TMP_CaretSide::Right ? 1 : 0);
            set_focusStringIndex(target);
            if (!shift)
                set_anchorStringIndex(target);
        }
        if (now >= previous + m_DoubleClickDelay)
        {
            const std::int32_t caret = ClampCaretIndex(GetCaretIndexFromStringIndex(get_anchorStringIndex()));
            set_anchorCaretIndex(caret);
            set_focusCaretIndex(caret);
        }
        else
        {
            const std::int32_t word = TMP_TextTools::IntersectingWord(
                m_TextComponent, Screen3(eventData->get_position()), eventData->get_pressCamera());
            TMP_TextInfo* info = m_TextComponent->m_TextInfo;
            const bool haveWord = word >= 0 && info != nullptr && info->wordInfo != nullptr &&
                                  word < static_cast<std::int32_t>(scripting::ArrayLength(info->wordInfo)) &&
                                  word < info->wordCount;
            if (!haveWord)
            {
                set_anchorCaretIndex(GetCaretIndexFromStringIndex(get_anchorStringIndex()));
                set_focusStringIndex(get_focusStringIndex() + 1);
                set_focusCaretIndex(get_anchorCaretIndex() + 1);
                set_focusCaretIndex(GetCaretIndexFromStringIndex(get_focusStringIndex()));
            }
            else
            {
                const TMP_WordInfo& record = scripting::ArrayData<TMP_WordInfo>(info->wordInfo)[word];
                set_anchorCaretIndex(record.firstCharacterIndex);
                set_focusCaretIndex(record.lastCharacterIndex + 1);
                set_anchorStringIndex(GetStringIndexFromCaretIndex(get_anchorCaretIndex()));
                set_focusStringIndex(GetStringIndexFromCaretIndex(get_focusCaretIndex()));
            }
        }
    }
    UpdateLabel();
    eventData->MarkUsed();
}

void TMP_InputField::HandleDrag(PointerEventRecord* eventData)
{
    if (!MayDrag(eventData))
        return;
    TMP_CaretSide side = TMP_CaretSide::Left;
    const std::int32_t index = TMP_TextTools::CursorIndexAt(
        m_TextComponent, Screen3(eventData->get_position()), eventData->get_pressCamera(), side);
    set_focusStringIndex(GetStringIndexFromCaretIndex(index) + (side == TMP_CaretSide::Right ? 1 : 0));
    set_focusCaretIndex(GetCaretIndexFromStringIndex(get_focusStringIndex()));
    MarkGeometryAsDirty();
    m_DragOutsideViewport =
        Alive(m_TextViewport) && !RazezAraruz::RectTransformUtility::RectangleContainsScreenPoint(
                                     m_TextViewport, eventData->get_position(), eventData->get_pressCamera());
    if (m_DragOutsideViewport && m_DragCoroutine == nullptr)
        m_DragCoroutine = StartCoroutine(DragOutsideViewport(eventData));
    eventData->MarkUsed();
}

namespace
{
scripting::CoroutineBody Dragging(TMP_InputField* field,
                                  RazezAraruz::EventSystems::PointerEventRecord* eventData)
{
    while (field->m_Dragging && field->m_DragOutsideViewport && Alive(field->m_TextViewport))
    {
        RazezAraruz::Vector2 local{0.0f, 0.0f};
        RazezAraruz::RectTransformUtility::ScreenPointToLocalPointInRectangle(
            field->m_TextViewport, eventData->get_position(), eventData->get_pressCamera(), local);
        const RazezAraruz::Rect rect = field->m_TextViewport->get_rect();
        const bool multiLine = field->get_multiLine();
        if (multiLine)
        {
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
        field->UpdateLabel();
        auto* wait = static_cast<RazezAraruz::WaitForSeconds*>(
            scripting::ObjectNew(RazezAraruz::WaitForSeconds::ManagedClass()));
        wait->Construct(multiLine ? TMP_InputField::k_VerticalScrollDelay
                                  : TMP_InputField::k_HorizontalScrollDelay);
        co_yield wait;
    }
    field->m_DragCoroutine = nullptr;
}
} // namespace

scripting::IEnumerator* TMP_InputField::DragOutsideViewport(PointerEventRecord* eventData)
{
    return scripting::CoroutineEnumerator::Start(Dragging(this, eventData));
}
} // namespace TextMesh
