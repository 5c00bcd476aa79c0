// Drives one input field with arbitrary bytes: typed text (AppendText, through the character filter
// of the run), key events (deletion, home and end, arrows with and without word jumps, select all,
// returns and escape, characters), selections written from outside, texts set, keyboard text from a
// host keyboard (done, cancelled or still open, long runs included), caret moves and direct
// FilterChar calls, in the run's line mode, filter, limit and text mode. After every step the
// field's promises must hold: both indices within the text, the text within the character limit
// and never past the typing cap, the visible window ordered. No step may crash or hang.
//
// The copy-buffer shortcuts (C, X, V with the shortcut key) are left out: the copy buffer is the
// player's binding, which this engine start does not carry; paste is AppendText, driven directly.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/LevelFuzzEngine.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleInputDevices.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Managed/RazezAraruz.UI/Controls/Tests/FakeHostKeyboard.h"
#include "Managed/RazezAraruz.UI/Controls/UIInputField.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

// The collector scans thread stacks; AddressSanitizer's fake stacks would hide locals from it.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}
extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

namespace
{
using namespace RazezAraruz::UI;
using uitests::FakeHostKeyboard;

InputField* g_Field = nullptr;
RazezAraruz::Event* g_Event = nullptr;
// The keyboard the field held before the step: one it let go of gives back its native record at
// once (the collector would, later; the leak check runs first).
RazezAraruz::TouchScreenKeyboard* g_HeldKeyboard = nullptr;

void ReleaseDroppedKeyboard()
{
    if (g_HeldKeyboard != nullptr && g_HeldKeyboard != g_Field->m_Keyboard)
        g_HeldKeyboard->Destroy();
    g_HeldKeyboard = g_Field->m_Keyboard;
}

struct Reader
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    bool More() const { return at < size; }
    std::uint8_t Byte() { return at < size ? data[at++] : 0; }
    std::uint16_t Unit()
    {
        const std::uint16_t low = Byte();
        return static_cast<std::uint16_t>(low | (Byte() << 8));
    }
    std::int32_t Index() { return static_cast<std::int16_t>(Unit()); }
    std::u16string Units(std::size_t count)
    {
        std::u16string units;
        for (std::size_t i = 0; i < count && More(); ++i)
            units.push_back(static_cast<char16_t>(Unit()));
        return units;
    }
};

scripting::String* Managed(const std::u16string& units)
{
    return scripting::StringNewUtf16(units.data(), units.size());
}

// The key codes of the in-place path (the copy-buffer letters left out).
constexpr std::int32_t kKeys[] = {8, 127, 278, 279, 97, 276, 275, 273, 274, 13, 271, 27, 0, 9, 10, 3};

// A broken promise names itself on stderr before the abort the fuzzer reports.
void Require(bool condition, const char* promise)
{
    if (!condition)
        std::fprintf(stderr, "fuzz_input_field: broken promise: %s\n", promise);
    FuzzRequire(condition);
}

void CheckPromises()
{
    InputField* field = g_Field;
    const std::int32_t length = scripting::StringLength(field->m_Text);
    Require(field->m_Text != nullptr, "a text");
    Require(field->m_CaretAnchor >= 0 && field->m_CaretAnchor <= length, "the anchor within the text");
    Require(field->m_CaretFocus >= 0 && field->m_CaretFocus <= length, "the focus within the text");
    Require(field->m_CharacterLimit >= 0, "a limit of 0 or more");
    Require(field->m_CharacterLimit == 0 || length <= field->m_CharacterLimit, "the text within the limit");
    Require(length <= kMaxTypedLength, "the text within the typing cap");
    Require(field->m_VisibleStart <= field->m_VisibleEnd, "the visible window in order");
}

// Editing on, on the path asked for (the keyboard path opens a keyboard when none is open).
void EnsureEditing(bool keyboardPath)
{
    SetKeyboardSupportForTests(keyboardPath);
    InputField* field = g_Field;
    if (keyboardPath && field->m_Keyboard == nullptr)
    {
        field->m_Keyboard = RazezAraruz::TouchScreenKeyboard::Open(
            field->m_Text, field->m_KeyboardType, false, field->get_multiLine(), false, false,
            scripting::StringNew(""), field->m_CharacterLimit);
        FakeHostKeyboard::Get().status = 0;
    }
    field->m_Editing = true;
}

void KeyboardStep(Reader& in, bool longRun)
{
    EnsureEditing(true);
    std::u16string typed;
    if (longRun)
        typed.assign(static_cast<std::size_t>(in.Byte() % 21) * 1000, static_cast<char16_t>(in.Unit()));
    else
        typed = in.Units(in.Byte() % 48);
    std::string utf8;
    scripting::StringToUtf8(Managed(typed), utf8);
    FakeHostKeyboard::SetText(utf8);
    const std::uint8_t status = in.Byte();
    FakeHostKeyboard::Get().status = status < 200 ? 0 : static_cast<std::int32_t>(status % 4);
    g_Field->LateUpdate();
    SetKeyboardSupportForTests(false);
}

void KeyStep(Reader& in)
{
    EnsureEditing(false);
    const std::uint8_t pick = in.Byte();
    g_Event->set_type(RazezAraruz::EventType::KeyDown);
    g_Event->set_keyCode(RazezAraruz::KeyCode(kKeys[pick % (sizeof(kKeys) / sizeof(kKeys[0]))]));
    g_Event->set_modifiers(static_cast<RazezAraruz::EventModifiers>(in.Byte() & 0x0F));
    g_Event->set_character(in.Unit());
    if (g_Field->ProcessKeyEvent(g_Event) == KeyResult::EndEdit)
        g_Field->EndEditing();
}

void MoveStep(Reader& in)
{
    EnsureEditing(false);
    const std::uint8_t pick = in.Byte();
    const bool shift = (pick & 0x10) != 0;
    const bool word = (pick & 0x20) != 0;
    switch (pick % 10)
    {
        case 0:
            g_Field->MoveLeft(shift, word);
            break;
        case 1:
            g_Field->MoveRight(shift, word);
            break;
        case 2:
            g_Field->MoveUp(shift, word);
            break;
        case 3:
            g_Field->MoveDown(shift, word);
            break;
        case 4:
            g_Field->MoveToStart(shift);
            break;
        case 5:
            g_Field->MoveToEnd(shift);
            break;
        case 6:
            g_Field->SelectAll();
            break;
        case 7:
            g_Field->DeleteBackward();
            break;
        case 8:
            g_Field->DeleteForward();
            break;
        default:
            g_Field->DeleteSelection();
            break;
    }
}

void Step(Reader& in)
{
    InputField* field = g_Field;
    const int kind = in.Byte() % 10;
    if (std::getenv("FUZZ_INPUT_FIELD_TRACE") != nullptr)
        std::fprintf(stderr, "step %d: length %d anchor %d focus %d editing %d\n", kind,
                     scripting::StringLength(field->m_Text), field->m_CaretAnchor, field->m_CaretFocus,
                     field->m_Editing ? 1 : 0);
    switch (kind)
    {
        case 0:
            EnsureEditing(false);
            field->AppendText(Managed(in.Units(in.Byte() % 48)));
            break;
        case 1:
        {
            EnsureEditing(false);
            const std::size_t count = static_cast<std::size_t>(in.Byte() % 21) * 1000;
            field->AppendText(Managed(std::u16string(count, static_cast<char16_t>(in.Unit()))));
            break;
        }
        case 2:
            KeyStep(in);
            break;
        case 3:
            field->set_selectionAnchor(in.Index());
            field->set_selectionFocus(in.Index());
            break;
        case 4:
            field->set_text(Managed(in.Units(in.Byte() % 48)));
            break;
        case 5:
            KeyboardStep(in, false);
            break;
        case 6:
            KeyboardStep(in, true);
            break;
        case 7:
            MoveStep(in);
            break;
        case 8:
        {
            const std::int32_t index = in.Index();
            const std::uint16_t c = in.Unit();
            field->FilterChar(field->m_Text, index, c);
            break;
        }
        default:
        {
            const std::uint8_t pick = in.Byte();
            field->set_lineMode(static_cast<InputLineMode>(pick % 3));
            field->set_characterFilter(static_cast<CharacterFilter>((pick >> 2) % 7));
            break;
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    levelfuzz::StartGameEngine("fuzz_input_field", {RazezAraruz::kUIFileName});
    SetHostKeyboardCalls(&FakeHostKeyboard::Calls());
    GameObject* holder = levelfuzz::NewGameObject("Field", true);
    MonoBehaviour* behaviour =
        holder != nullptr ? levelfuzz::AddScript(*holder, InputField::ManagedClass()) : nullptr;
    if (behaviour == nullptr)
        levelfuzz::Fail("fuzz_input_field", "no input field");
    g_Field = static_cast<InputField*>(behaviour->GetInstance());
    scripting::GCHandleNew(g_Field, false);
    g_Event = RazezAraruz::Event::New(0);
    scripting::GCHandleNew(g_Event, false);
    // The two key events' and the last keyboard's native records go back before the exit's leak
    // check.
    std::atexit(
        []
        {
            if (g_HeldKeyboard != nullptr)
                g_HeldKeyboard->Destroy();
            g_Event->Finalize();
            if (g_Field->m_KeyEvent != nullptr)
                g_Field->m_KeyEvent->Finalize();
        });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static std::size_t runs = 0;
    if (size < 3)
        return 0;
    Reader in{data, size};
    InputField* field = g_Field;
    field->EndEditing();
    field->m_Keyboard = nullptr;
    ReleaseDroppedKeyboard();
    field->m_Editing = false;
    FakeHostKeyboard::Reset();
    const std::uint8_t modes = in.Byte();
    field->m_Text = scripting::StringNew("");
    field->m_CaretAnchor = field->m_CaretFocus = 0;
    field->set_contentType(InputContentType::Custom);
    field->set_lineMode(static_cast<InputLineMode>(modes % 3));
    field->set_characterFilter(static_cast<CharacterFilter>((modes >> 2) % 7));
    field->set_textMode((modes & 0x80) != 0 ? InputTextMode::Masked : InputTextMode::Plain);
    field->set_characterLimit(static_cast<std::int8_t>(in.Byte()));
    field->set_readOnly(in.Byte() == 0xFF);
    CheckPromises();
    for (int steps = 0; in.More() && steps < 256; ++steps)
    {
        Step(in);
        ReleaseDroppedKeyboard();
        CheckPromises();
    }
    SetKeyboardSupportForTests(false);
    if (++runs % 256 == 0)
        scripting::CollectGarbage();
    return 0;
}
