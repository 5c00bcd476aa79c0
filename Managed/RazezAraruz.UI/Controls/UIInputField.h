#pragma once
// InputField ("RazezAraruz.UI"): the editable text control, a selectable that owns a string and
// shows it (or a mask of it) through a text graphic, with a placeholder graphic while it is empty.
//
// Text model: setting the text drops every "\0", and in single-line mode every "\n" and "\t"; with a
// character filter or a validator each character passes it, and the result is cut to the character
// limit. The content type picks the line mode, text mode, keyboard type and filter together; setting
// any of those by hand makes the content type Custom.
//
// Editing takes one of two paths. Where the on-screen keyboard is supported (this device) a
// keyboard opens and its text is copied back, filtered and cut to the limit, every LateUpdate;
// a line feed from it in MultiLineReturnSubmits mode ends the edit, a cancelled keyboard restores
// the text held when the edit began. Elsewhere key events are popped from the immediate-mode queue
// and applied in place: caret moves and word jumps, deletion, select all, copy, cut and paste
// through the system copy buffer (masked text copies the empty string). Typed text, in place or from
// the keyboard, never grows past kMaxTypedLength code units.
//
// Display: a label generator lays out the whole shown text (the text or its mask, with any
// composition string); only the visible window around the focus goes to the text graphic. The caret
// or the selection highlight is a separate mesh on a caret object beside the text graphic (named
// after the field with kCaretObjectSuffix, not saved), rebuilt in the canvas update's late pre-render
// phase; it blinks at caretBlinkRate from the last caret move. Presses place the caret on a field
// being edited, drags select, and a drag outside the text scrolls it. Where the platform's own input
// line shows the text (hidesNativeInput false) no caret object is drawn.
//
// Threads: main thread only.

#include <cstdint>
#include <initializer_list>
#include <optional>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleInputDevices.h"
#include "Managed/RazezAraruz.UI/Controls/InputFieldChars.h"
#include "Managed/RazezAraruz.UI/Controls/UISelectables.h"
#include "Managed/RazezAraruz.UI/Core/CanvasUpdateRegistry.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct Event;
struct Mesh;
struct RectTransform;
struct CanvasRenderer;
struct TextGenerator;
} // namespace RazezAraruz

namespace RazezAraruz::EventSystems
{
struct InputSource;
} // namespace RazezAraruz::EventSystems

namespace RazezAraruz::UI
{
struct UIText;
struct Graphic;
struct VertexHelper;

enum class InputContentType : std::int32_t
{
    PlainText = 0,
    AutocorrectedText = 1,
    WholeNumber = 2,
    DecimalNumber = 3,
    LettersAndDigits = 4,
    PersonName = 5,
    EmailAddress = 6,
    Password = 7,
    PinCode = 8,
    Custom = 9,
};

enum class InputLineMode : std::int32_t
{
    SingleLine = 0,
    MultiLineReturnSubmits = 1,
    MultiLineReturnBreaks = 2,
};

enum class InputTextMode : std::int32_t
{
    Plain = 0,
    Autocorrect = 1,
    Masked = 2,
};

enum class CharacterFilter : std::int32_t
{
    None = 0,
    Integer = 1,
    Decimal = 2,
    Alphanumeric = 3,
    PersonName = 4,
    Email = 5,
};

enum class KeyResult : std::int32_t
{
    KeepEditing = 0,
    EndEdit = 1,
};

// The events: the engine's one-string event.
using InputEndEditEvent = Events::DurezEvent<scripting::String*>;
using InputValueChangedEvent = Events::DurezEvent<scripting::String*>;

// (text, charIndex, addedChar) -> the character to insert, 0 to refuse it.
struct CharValidator : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(CharValidator, scripting::MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Controls/CharValidator.members.inc"
};

struct InputField;

// The operations a derived field overrides, in slot order.
struct InputFieldVirtuals
{
    void (*AppendText)(InputField*, scripting::String*);
    void (*AppendChar)(InputField*, std::uint16_t);
};

struct InputFieldStatics
{
    scripting::Array* s_WordSeparators; // char[]
};

// Typing, in place or on the keyboard, never makes the text longer than this many code units.
inline constexpr std::int32_t kMaxTypedLength = 16381;

// The keyboard-support answer the fields use: the platform's (nullopt) or a fixed one, so that tests
// on this device can reach the in-place path. Main thread only.
void SetKeyboardSupportForTests(std::optional<bool> answer);

struct InputField : Selectable
{
    SCRIPTING_OBJECT(InputField, Selectable)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Controls/InputField.members.inc"

    // ---- Indices (the internal reads add the composition length; writes clamp) ----
    std::int32_t CompositionLength();
    std::int32_t get_anchor()
    {
        return m_CaretAnchor + CompositionLength();
    }
    void set_anchor(std::int32_t value)
    {
        m_CaretAnchor = ClampIndex(value);
    }
    std::int32_t get_focus()
    {
        return m_CaretFocus + CompositionLength();
    }
    void set_focus(std::int32_t value)
    {
        m_CaretFocus = ClampIndex(value);
    }

    // Custom unless the content type is already Custom or one of `kept`.
    void MarkCustomUnless(std::initializer_list<InputContentType> kept);
    // FilterChar over a view of the text (no copy).
    std::uint16_t FilterUnits(inputfieldchars::UnitsView text, std::int32_t index, std::uint16_t c);
    // The validator when set, else FilterChar when the filter is not None, else c.
    std::uint16_t PassChar(scripting::String* text, std::int32_t index, std::uint16_t c);
    // PassChar for c at the end of built, a text being built in place of the field's (a validator
    // sees it as the field's text, the filter only views it).
    std::uint16_t PassBuilt(const inputfieldchars::Units& built, std::uint16_t c);

    // ---- Editing ----
    static bool KeyboardSupported();
    static bool HidesNativeInputOnThisPlatform();
    bool get_hidesNativeInput();
    bool get_activatesOnSelect();
    void ReadKeyboardSelection();
    KeyResult HandleKey(Event* event);
    bool CanDisplayChar(std::uint16_t c);
    void AppendText(scripting::String* text)
    {
        Virtuals().AppendText(this, text);
    }
    void AppendChar(std::uint16_t c)
    {
        Virtuals().AppendChar(this, c);
    }
    void InsertChar(std::uint16_t c);
    void DeleteSelection();
    void DeleteBackward();
    void DeleteForward();
    void CopySelection();
    void MoveLeft(bool shift, bool word);
    void MoveRight(bool shift, bool word);
    void MoveUp(bool shift, bool toFirst);
    void MoveDown(bool shift, bool toLast);
    std::int32_t PreviousWordStart();
    std::int32_t NextWordStart();
    void FocusHook()
    {
        SelectAll();
    }

    // The record's position in the text graphic's rect, seen by the press camera.
    Vector2 LocalPointOf(EventSystems::PointerEventRecord* record);

    void FillCaretMesh(Mesh* mesh);
    void BuildCaretQuad(VertexHelper* builder, Vector2 offset);
    void BuildSelectionQuads(VertexHelper* builder, Vector2 offset);
    void InitCaretVertices();

private:
    const InputFieldVirtuals& Virtuals()
    {
        return scripting::VirtualsOf<InputFieldVirtuals>(this);
    }
    // The three callbacks on the text graphic: added or removed.
    void ListenToGraphic(bool add);
    EventSystems::InputSource* CurrentInputSource();
    // The input method's composition string: the current input source's, else the input's.
    scripting::String* CompositionString();

public:
};

inline void InputField::ComputeInput() {}
inline float InputField::get_minWidth()
{
    return 0.0f;
}
inline float InputField::get_flexibleWidth()
{
    return -1.0f;
}
inline float InputField::get_minHeight()
{
    return 0.0f;
}
inline float InputField::get_flexibleHeight()
{
    return -1.0f;
}
inline std::int32_t InputField::get_priority()
{
    return 1;
}
inline bool InputField::WasDestroyedOfElement()
{
    return WasDestroyedBody();
}

inline Transform* InputField::get_transformOfElement()
{
    return get_transform();
}
inline void InputField::LayoutComplete() {}
inline void InputField::GraphicUpdateComplete() {}
} // namespace RazezAraruz::UI

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::InputContentType)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::InputLineMode)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::InputTextMode)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::CharacterFilter)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::KeyResult)
