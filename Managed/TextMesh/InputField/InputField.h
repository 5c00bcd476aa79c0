#pragma once
// TMP_InputField ("TextMesh.dll"): the editable text control of the text package, a selectable that
// owns a string and shows it through one of the package's text components (normally a TMP_UIText)
// by setting that component's text, with an optional placeholder graphic while the text is empty.
//
// Positions: the selection is kept twice, as string indices into m_Text (m_StringPosition the
// anchor, m_StringSelectPosition the focus) and as caret indices into the text component's laid-out
// character records (m_CaretPosition, m_CaretSelectPosition). The label ends in one zero-width space
// (kLabelSuffix) so that a caret can stand after the last real character. Every internal read adds
// the length of the input method's composition string. Without character records both conversions
// answer 0.
//
// Editing takes one of two paths. Where the platform has an on-screen keyboard (this host, runtime
// platform 8) the field opens one and mirrors its text every LateUpdate through validation and the
// character limit (at most kMaxMirroredUnits units a frame, the rest dropped with one warning).
// Elsewhere key events are read from the immediate-mode queue in the selected-update handler: caret
// moves, deletion, select all, copy, cut and paste through the system copy buffer (a password copies
// the empty string), typed characters through the font check, the validation callback or rule, and
// the character limit.
//
// Drawing: the caret or the selection highlight is a mesh on a caret object (named after the field
// with kCaretObjectSuffix, not saved) placed behind the text; it is rebuilt through the canvas update
// registry at the late pre-render stage, blinks at m_CaretBlinkRate from the last label change, and
// the text moves inside the viewport to keep the caret visible.
//
// Threads: main thread only.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleInputDevices.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.UI/Controls/UISelectables.h"
#include "Managed/RazezAraruz.UI/Core/CanvasUpdateRegistry.h"
#include "Managed/TextMesh/InputField/InputFieldValidation.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct Event;
struct Mesh;
struct RectTransform;
struct CanvasRenderer;
} // namespace RazezAraruz

namespace RazezAraruz::UI
{
struct Graphic;
struct Scrollbar;
struct VertexHelper;
} // namespace RazezAraruz::UI

namespace TextMesh
{
struct TMP_TextBase;
struct TMP_FontAsset;

enum class TMP_InputContentType : std::int32_t
{
    Standard = 0,
    Autocorrected = 1,
    Integer = 2,
    Decimal = 3,
    Alphanumeric = 4,
    Name = 5,
    EmailAddress = 6,
    Password = 7,
    Pin = 8,
    Custom = 9,
};

enum class TMP_CharacterValidation : std::int32_t
{
    None = 0,
    Digit = 1,
    Integer = 2,
    Decimal = 3,
    Alphanumeric = 4,
    Name = 5,
    Regex = 6,
    EmailAddress = 7,
    CustomValidator = 8,
};

enum class TMP_InputKind : std::int32_t
{
    Standard = 0,
    AutoCorrect = 1,
    Password = 2,
};

enum class TMP_InputLineType : std::int32_t
{
    SingleLine = 0,
    MultiLineSubmit = 1,
    MultiLineNewline = 2,
};

enum class TMP_EditState : std::int32_t
{
    Continue = 0,
    Finish = 1,
};

// The events: the engine's persistent events with one string, or a string and two ints.
using TMP_InputSubmitEvent = RazezAraruz::Events::DurezEvent<scripting::String*>;
using TMP_InputSelectionEvent = RazezAraruz::Events::DurezEvent<scripting::String*>;
using TMP_InputChangeEvent = RazezAraruz::Events::DurezEvent<scripting::String*>;
using TMP_InputTextSelectionEvent =
    RazezAraruz::Events::DurezEvent<scripting::String*, std::int32_t, std::int32_t>;

// (text, index, added) -> the character to insert, 0 to refuse it.
struct TMP_ValidateInputHandler : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(TMP_ValidateInputHandler, scripting::MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/InputField/TMP_ValidateInputHandler.members.inc"
};

// The validator asset of the CustomValidator rule: validates and inserts by itself.
struct TMP_InputValidator;
struct TMP_InputValidatorVirtuals
{
    std::uint16_t (*Validate)(TMP_InputValidator*, scripting::String*&, std::int32_t&, std::uint16_t);
};

struct TMP_InputValidator : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(TMP_InputValidator, RazezAraruz::ScriptableObject)
    // The text and position are passed by reference: the asset may change both.
    std::uint16_t Validate(scripting::String*& text, std::int32_t& pos, std::uint16_t ch)
    {
        return scripting::VirtualsOf<TMP_InputValidatorVirtuals>(this).Validate(this, text, pos, ch);
    }

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/InputField/TMP_InputValidator.members.inc"
};

// The label's suffix: one laid-out character of zero width after the last real one.
inline constexpr char16_t kLabelSuffix = u'\u200B';
inline constexpr const char* kInputFieldMenuPath = "UI/TMP - Input Field";
// The caret object's name is the field's followed by this.
inline constexpr const char* kCaretObjectSuffix = " Caret";
// The command name of the select-all command events.
inline constexpr const char* kSelectAllCommandName = "SelectAll";
// The keyboard's text is mirrored up to this many UTF-16 units a frame.
inline constexpr std::int32_t kMaxMirroredUnits = 65536;
inline constexpr const char* kMirrorCutMessage =
    "Input field: the on-screen keyboard's text is longer than 65536 characters; the rest is dropped";
// The engine's hide flags of the caret object (not saved).
inline constexpr std::int32_t kCaretHideFlags = 52;
// The runtime platforms whose command key drives the shortcuts.
inline constexpr std::int32_t kMacEditorPlatform = 0;
inline constexpr std::int32_t kMacPlayerPlatform = 1;

struct TMP_InputFieldStatics
{
    scripting::Array* s_WordSeparators; // char[]
    // The enabled fields, told of their text component's changes (TMP_InputField*).
    scripting::Object* s_Listening;
};

struct TMP_InputField;

// The operations a derived field overrides, in slot order.
struct TMP_InputFieldVirtuals
{
    void (*AppendString)(TMP_InputField*, scripting::String*);
    void (*AppendChar)(TMP_InputField*, std::uint16_t);
};

struct TMP_InputField : RazezAraruz::UI::Selectable
{
    SCRIPTING_OBJECT(TMP_InputField, RazezAraruz::UI::Selectable)

    using Vector2 = RazezAraruz::Vector2;
    using Color = RazezAraruz::Color;
    using PointerEventRecord = RazezAraruz::EventSystems::PointerEventRecord;
    using UIEventRecord = RazezAraruz::EventSystems::UIEventRecord;

    static constexpr float k_HorizontalScrollDelay = 0.05f;
    static constexpr float k_VerticalScrollDelay = 0.1f;
    static constexpr const char16_t* k_EmailSpecialCharacters = inputvalidation::kEmailSpecialCharacters;

    float get_scrollSensitivity() { return m_ScrollSensitivity; }
    void set_scrollSensitivity(float value);

    void SetTextComponentWrapMode();
    void SetTextComponentRichTextMode();
    void SendOnValueChanged();
    void SendOnEndEdit();
    void SendOnSubmit();
    void SendOnFocus();
    void SendOnFocusLost();
    void SendOnTextSelection();
    void SendOnEndTextSelection();
    void SendOnValueChangedAndUpdateLabel();
    // The composition string of the input method (never null).
    scripting::String* CompositionString();
    std::int32_t CompositionLength();
    // The runtime platform the field acts for (Application.platform).
    static std::int32_t RuntimePlatform();

    void SetToCustom();
    // Custom unless the content type is already Custom or one of `kept`.
    void SetToCustomIfContentTypeIsNot(std::initializer_list<TMP_InputContentType> kept);
    // Validate for a built-in rule over a view of a text (no managed string).
    std::uint16_t ValidateUnits(std::u16string_view text, std::int32_t pos, std::uint16_t ch);

    // ---- Positions and moves (InputFieldNavigation.cpp) ----
    std::int32_t get_anchorStringIndex() { return m_StringPosition + CompositionLength(); }
    void set_anchorStringIndex(std::int32_t value) { m_StringPosition = ClampStringIndex(value); }
    std::int32_t get_focusStringIndex() { return m_StringSelectPosition + CompositionLength(); }
    void set_focusStringIndex(std::int32_t value) { m_StringSelectPosition = ClampStringIndex(value); }
    std::int32_t get_anchorCaretIndex() { return m_CaretPosition + CompositionLength(); }
    void set_anchorCaretIndex(std::int32_t value) { m_CaretPosition = ClampCaretIndex(value); }
    std::int32_t get_focusCaretIndex() { return m_CaretSelectPosition + CompositionLength(); }
    void set_focusCaretIndex(std::int32_t value) { m_CaretSelectPosition = ClampCaretIndex(value); }
    std::int32_t ClampStringIndex(std::int32_t value);
    std::int32_t ClampCaretIndex(std::int32_t value);
    bool get_hasSelection() { return get_anchorStringIndex() != get_focusStringIndex(); }
    // The text component's laid-out character count (0 without one or without records).
    std::int32_t LaidOutCount();
    std::int32_t GetCaretIndexFromStringIndex(std::int32_t stringIndex);
    std::int32_t GetStringIndexFromCaretIndex(std::int32_t caretIndex);
    void MoveTextStart(bool shift);
    void MoveTextEnd(bool shift);
    void MoveToStartOfLine(bool shift, bool ctrl);
    void MoveToEndOfLine(bool shift, bool ctrl);
    void MoveLeft(bool shift, bool ctrl);
    void MoveRight(bool shift, bool ctrl);
    void MoveUp(bool shift) { MoveUp(shift, true); }
    void MoveUp(bool shift, bool goToFirstChar);
    void MoveDown(bool shift) { MoveDown(shift, true); }
    void MoveDown(bool shift, bool goToLastChar);
    void MovePageUp(bool shift) { MovePageUp(shift, true); }
    void MovePageUp(bool shift, bool goToFirstChar);
    void MovePageDown(bool shift) { MovePageDown(shift, true); }
    void MovePageDown(bool shift, bool goToLastChar);
    std::int32_t LineUpCaretIndex(std::int32_t origin, bool goToFirstChar);
    std::int32_t LineDownCaretIndex(std::int32_t origin, bool goToLastChar);
    std::int32_t PageUpCaretIndex(std::int32_t origin, bool goToFirstChar);
    std::int32_t PageDownCaretIndex(std::int32_t origin, bool goToLastChar);

    TMP_EditState KeyPressed(RazezAraruz::Event* evt);
    bool IsValidChar(std::uint16_t c);
    void Backspace();
    void ForwardSpace();
    void Delete();
    void Insert(std::uint16_t c);
    void Append(scripting::String* input)
    {
        scripting::VirtualsOf<TMP_InputFieldVirtuals>(this).AppendString(this, input);
    }
    void Append(std::uint16_t c) { scripting::VirtualsOf<TMP_InputFieldVirtuals>(this).AppendChar(this, c); }

    // ---- Caret, selection drawing and scrolling (InputFieldCaret.cpp) ----
    void SetCaretVisible();
    void SetCaretActive();
    bool WasDestroyedOfElement() { return WasDestroyedBody(); }
    void UpdateGeometry();
    void OnFillVBO(RazezAraruz::Mesh* mesh);
    void GenerateCaret(RazezAraruz::UI::VertexHelper* builder, Vector2 offset);
    void GenerateHighlight(RazezAraruz::UI::VertexHelper* builder, Vector2 offset);
    void CreateCursorVerts();
    void AdjustRectTransformRelativeToViewport(Vector2 start, float height, bool isCharVisible);
    void AdjustTextPositionRelativeToViewport(float relative);
    void AssignPositioningIfNeeded();
    void UpdateScrollbar();

    void ActivateInputFieldInternal();
    bool MayDrag(PointerEventRecord* eventData);
    // The keyboard's text mirrored into the field (step 6 of the late update); false when the walk
    // submitted and deselected.
    bool MirrorKeyboardText(scripting::String* typed);

private:
    // The validator asset's insertion for ch at pos (text and positions taken back); its character.
    std::uint16_t ValidateWithAsset(scripting::String* text, std::int32_t pos, std::uint16_t ch);

public:
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/InputField/TMP_InputField.members.inc"
};

inline RazezAraruz::Transform* TMP_InputField::get_transformOfElement()
{
    return get_transform();
}
inline void TMP_InputField::LayoutComplete() {}
inline void TMP_InputField::GraphicUpdateComplete() {}

inline TMP_EditState TMP_InputField::ProcessEvent(RazezAraruz::Event* evt)
{
    return KeyPressed(evt);
}
} // namespace TextMesh

SCRIPTING_DECLARE_VALUE_TYPE(TextMesh::TMP_InputContentType)
SCRIPTING_DECLARE_VALUE_TYPE(TextMesh::TMP_CharacterValidation)
SCRIPTING_DECLARE_VALUE_TYPE(TextMesh::TMP_InputKind)
SCRIPTING_DECLARE_VALUE_TYPE(TextMesh::TMP_InputLineType)
SCRIPTING_DECLARE_VALUE_TYPE(TextMesh::TMP_EditState)
