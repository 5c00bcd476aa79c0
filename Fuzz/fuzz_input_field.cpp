// Drives one input field with arbitrary bytes: typed text (AppendText, through the character filter
// of the run), key events (deletion, home and end, arrows with and without word jumps, select all,
// returns and escape, characters), selections written from outside, texts set, keyboard text from a
// host keyboard (done, cancelled or still open, long runs included), caret moves, direct FilterChar
// calls, and presses and drags at any point on the label followed by the label's and the caret's
// rebuilds, in the run's line mode, filter, limit and text mode. The label is a box-font text
// graphic of a size the run picks. After every step the field's promises must hold: both indices
// within the text, the text within the character limit and never past the typing cap, the visible
// window ordered, and a refreshed label no longer than the text. No step may crash or hang.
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
#include "Managed/RazezAraruz.UI/Core/UIText.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/Tests/BoxFont.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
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
UIText* g_Label = nullptr;
// The native blocks made before the first run (the two key events' and the label's two generators'),
// held here as well: the leak checker does not look into managed objects, so without this every run
// that keeps a new allocation (the caret object's, a coroutine's) would report them, and what the
// generators allocate while laying out a run's text must stay reachable for it.
void* volatile g_NativeBlocks[4] = {};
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
    Require(field->m_VisibleStart >= 0 && field->m_VisibleStart <= field->m_VisibleEnd,
            "the visible window in order");
}

// Editing on, on the path asked for (the keyboard path opens a keyboard when none is open).
void EnsureEditing(bool keyboardPath)
{
    SetKeyboardSupportForTests(keyboardPath);
    InputField* field = g_Field;
    if (keyboardPath && field->m_Keyboard == nullptr)
    {
        // Held from the start, so that a keyboard the field lets go of in this step goes back too.
        ReleaseDroppedKeyboard();
        field->m_Keyboard = RazezAraruz::TouchScreenKeyboard::Open(
            field->m_Text, field->m_KeyboardType, false, field->get_multiLine(), false, false,
            scripting::StringNew(""), field->m_CharacterLimit);
        g_HeldKeyboard = field->m_Keyboard;
        FakeHostKeyboard::Get().status = 0;
    }
    field->m_Editing = true;
}

// A press, a drag or its end at a point around the label, then the label's and the caret's rebuilds
// as the canvas update runs them.
void PointerStep(Reader& in)
{
    EnsureEditing(false);
    InputField* field = g_Field;
    auto* record = RazezAraruz::EventSystems::PointerEventRecord::New(nullptr);
    record->set_button(RazezAraruz::EventSystems::PointerButton::Left);
    record->set_position(RazezAraruz::Vector2{static_cast<float>(static_cast<std::int8_t>(in.Byte())),
                                              static_cast<float>(static_cast<std::int8_t>(in.Byte()))});
    switch (in.Byte() % 4)
    {
        case 0:
            field->HandlePointerDown(record);
            break;
        case 1:
            field->HandleDragStart(record);
            field->HandleDrag(record);
            break;
        case 2:
            field->HandleDrag(record);
            break;
        default:
            field->HandleDragEnd(record);
            break;
    }
    g_Label->Rebuild(CanvasUpdateStage::BeforeRender);
    field->Rebuild(CanvasUpdateStage::LateBeforeRender);
    field->RefreshLabel();
    Require(scripting::StringLength(g_Label->get_text()) <=
                scripting::StringLength(field->m_Text) + field->CompositionLength(),
            "the label no longer than the text");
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
            if ((c & 1) != 0)
                field->FilterChar(field->m_Text, index, c);
            else
                PointerStep(in);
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
    // The label: a box-font text beside the field's transform, the caret drawn beside it.
    GameObject* label =
        CreateGameObjectWithComponentsFlags("Text", true, 0, "RectTransform", "CanvasRenderer", nullptr);
    MonoBehaviour* text = label != nullptr ? levelfuzz::AddScript(*label, UIText::ManagedClass()) : nullptr;
    auto* font = static_cast<::Font*>(ProduceObjectFromType(nullptr, ::Font::GetClassRuntimeType(), 0,
                                                            kMemBaseObject, kCreateObjectDefault));
    if (text == nullptr || font == nullptr)
        levelfuzz::Fail("fuzz_input_field", "no label");
    MakeIntoBoxFont(*font);
    g_Label = static_cast<UIText*>(text->GetInstance());
    g_Label->set_font(static_cast<RazezAraruz::Font*>(ManagedObjectForNative(font)));
    g_Label->get_transform()->SetParent(g_Field->get_transform(), false);
    g_Field->set_textGraphic(g_Label);
    g_Field->set_hideNativeInput(true);
    g_Field->set_text(scripting::StringNew("label"));
    if (g_Field->m_LabelGenerator == nullptr)
        levelfuzz::Fail("fuzz_input_field", "no label generator");
    g_Event = RazezAraruz::Event::New(0);
    scripting::GCHandleNew(g_Event, false);
    g_NativeBlocks[0] = g_Event->m_Ptr;
    g_NativeBlocks[1] = g_Field->m_KeyEvent->m_Ptr;
    g_NativeBlocks[2] = g_Label->get_textGenerator()->m_NativeHandle;
    g_NativeBlocks[3] = g_Field->m_LabelGenerator->m_NativeHandle;
    // The two key events', the last keyboard's and the generators' native records go back before the
    // exit's leak check.
    std::atexit(
        []
        {
            if (g_HeldKeyboard != nullptr)
                g_HeldKeyboard->Destroy();
            g_Event->Finalize();
            if (g_Field->m_KeyEvent != nullptr)
                g_Field->m_KeyEvent->Finalize();
            g_Label->get_textGenerator()->Dispose();
            g_Field->m_LabelGenerator->Dispose();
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
    const std::uint8_t labelSize = in.Byte();
    static_cast<RazezAraruz::RectTransform*>(g_Label->get_transform())
        ->set_sizeDelta(
            RazezAraruz::Vector2{static_cast<float>(labelSize & 0x7F), static_cast<float>(labelSize >> 3)});
    field->RefreshLabel();
    CheckPromises();
    for (int steps = 0; in.More() && steps < 256; ++steps)
    {
        Step(in);
        ReleaseDroppedKeyboard();
        CheckPromises();
    }
    SetKeyboardSupportForTests(false);
    // The run's keyboard goes back now: the leak checker cannot see it held by the field.
    field->EndEditing();
    field->m_Keyboard = nullptr;
    ReleaseDroppedKeyboard();
    if (++runs % 256 == 0)
        scripting::CollectGarbage();
    return 0;
}
