// Drives the managed GUI's text editor with arbitrary bytes: a single- or multi-line, plain or password
// editor of any starting text and field rectangle, on either operating-system family's key table,
// fed a sequence of actions by number (the unused numbers too), key-down events (any modifiers and
// key code, or a bound key text), typed characters, replacements and clipboard texts of any UTF-16
// (lone surrogates and control characters included, up to a 64 KiB line), mouse clicks and drags
// with word and paragraph snapping at any point (NaN and infinities too), index writes of any value,
// new texts (through the setter and straight into the content), rectangles and focus changes.
//
// What must hold: no crash or hang; after every step both indices lie in [0, text length] and never
// point at the second half of a surrogate pair; no step raises.
//
// The bytes: FLAGS(u8: bit 0 multi-line, bit 1 password, bit 2 family 1), then the text
// (LENGTH(u16) UNITS), then records: an operation byte, then its operands.
//   0 ACTION(u8)                    PerformAction of ACTION - 8 (so -8 to 247)
//   1 MODS(u8) KEY(u16)             HandleKey of a key-down event
//   2 INDEX(u8)                     HandleKey of the INDEX-th bound key text
//   3 UNIT(u16)                     InsertChar
//   4 LENGTH(u16) UNITS             ReplaceSelection
//   5 LENGTH(u16) UNITS             the clipboard's text
//   6 X Y(f32) MODS(u8)             PlaceCursorAt with the current event's modifiers
//   7 X Y(f32)                      ExtendSelectionTo
//   8 HOW(u8)                       a word (0) or paragraph (1) selection starting a snapping drag, or
//                                   the drag's end (2)
//   9 CURSOR SELECT(i32)            the index setters
//  10 LENGTH(u16) UNITS             the text setter
//  11 X Y W H(f32)                  the position setter
//  12 FOCUS(u8)                     the keyboard control (the editor's or not) and SyncFocus
//  13 LENGTH(u16) UNITS             a text put straight into the editor's content, as from outside
//
// Seeds are made by our own writer: with TEXT_EDITOR_SEED_DIR set, the target writes a few inputs (a
// word-wise edit through keys, a paste into a single-line editor, a snapping drag over surrogates)
// and exits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/LevelFuzzEngine.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Managed/RazezAraruz.IMGUIModule/Tests/Utf16Clipboard.h"
#include "Managed/RazezAraruz.IMGUIModule/TextEditor.h"
#include "Modules/IMGUI/IMGUIModule.h"
#include "Runtime/Logging/LogSystem.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"

// The collector scans thread stacks; AddressSanitizer's fake stacks would hide locals from it.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}
// The styles managed statics keep for the process's life (GUIStyle.plain and GUIStyle.none): their
// engine records would be reported by the leak check, which does not scan the collector's heap.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:RazezAraruz::GUIStyle::get_plain\n"
           "leak:RazezAraruz::GUIStyle::get_none\n";
}
extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

namespace texteditorfuzz
{
constexpr const char* kProgram = "fuzz_text_editor";
// The longest line the player's input takes, in UTF-16 units.
constexpr std::uint16_t kMaxUnits = 32768;
constexpr std::int32_t kEditorControl = 7001;

// Every key text either table binds, and a few it does not.
constexpr const char* kKeyTexts[] = {
    "left",    "right",     "up",         "down",    "#left",   "#right",     "#up",        "#down",
    "delete",  "backspace", "#backspace", "%left",   "%right",  "&left",      "&right",     "&up",
    "&down",   "^left",     "^right",     "%up",     "%down",   "#home",      "#end",       "#^left",
    "#^right", "#^up",      "#^down",     "#&left",  "#&right", "#&up",       "#&down",     "#%left",
    "#%right", "#%up",      "#%down",     "%a",      "%x",      "%c",         "%v",         "^d",
    "^h",      "^b",        "^f",         "^a",      "^e",      "&delete",    "&backspace", "%backspace",
    "home",    "end",       "^up",        "^down",   "^delete", "^backspace", "^x",         "^c",
    "^v",      "#delete",   "^insert",    "#insert", "a",       "#a",         "return",
};

std::int32_t g_Family = 0;
std::int32_t ReadFamily()
{
    return g_Family;
}

std::u16string ReadUnits(FuzzRecordReader& in)
{
    std::uint16_t length = 0;
    in.Read(length);
    length = length > kMaxUnits ? kMaxUnits : length;
    std::u16string units;
    for (std::uint16_t i = 0; i < length; ++i)
    {
        std::uint16_t unit = 0;
        if (!in.Read(unit))
            break;
        units.push_back(char16_t(unit));
    }
    return units;
}

scripting::String* Managed(const std::u16string& units)
{
    return scripting::StringNewUtf16(units.data(), units.size());
}

void CheckIndices(RazezAraruz::TextEditor* editor)
{
    scripting::String* text = editor->get_text();
    FuzzRequire(text != nullptr);
    const std::int32_t length = scripting::StringLength(text);
    const char16_t* units = scripting::StringChars(static_cast<const scripting::String*>(text));
    for (const std::int32_t index : {editor->get_cursorIndex(), editor->get_selectIndex()})
    {
        FuzzRequire(index >= 0 && index <= length);
        if (index > 0 && index < length)
            FuzzRequire(!(units[index] >= 0xDC00 && units[index] <= 0xDFFF));
    }
}

void SendKey(RazezAraruz::TextEditor* editor, RazezAraruz::Event* event)
{
    const RazezAraruz::EventModifiers before = event->get_modifiers();
    editor->HandleKey(event);
    FuzzRequire(event->get_modifiers() == before);
    event->Finalize();
}

void Step(RazezAraruz::TextEditor* editor, std::uint8_t operation, FuzzRecordReader& in)
{
    using namespace RazezAraruz;
    switch (operation % 14)
    {
        case 0:
        {
            std::uint8_t action = 0;
            in.Read(action);
            editor->PerformAction(TextEditAction(std::int32_t(action) - 8));
            break;
        }
        case 1:
        {
            std::uint8_t modifiers = 0;
            std::uint16_t key = 0;
            in.Read(modifiers);
            in.Read(key);
            Event* event = Event::New(0);
            event->set_type(EventType::KeyDown);
            event->set_modifiers(EventModifiers(modifiers));
            event->set_keyCode(KeyCode(key));
            SendKey(editor, event);
            break;
        }
        case 2:
        {
            std::uint8_t index = 0;
            in.Read(index);
            SendKey(editor,
                    Event::FromKeyDescription(scripting::StringNew(kKeyTexts[index % std::size(kKeyTexts)])));
            break;
        }
        case 3:
        {
            std::uint16_t unit = 0;
            in.Read(unit);
            editor->InsertChar(unit);
            break;
        }
        case 4:
            editor->ReplaceSelection(Managed(ReadUnits(in)));
            break;
        case 5:
            imguitest::g_Utf16ClipboardText = ReadUnits(in);
            break;
        case 6:
        case 7:
        {
            float point[2] = {0.0f, 0.0f};
            in.Read(point);
            if (operation % 14 == 6)
            {
                std::uint8_t modifiers = 0;
                in.Read(modifiers);
                Event::get_current()->set_modifiers(EventModifiers(modifiers));
                editor->PlaceCursorAt(Vector2{point[0], point[1]});
            }
            else
                editor->ExtendSelectionTo(Vector2{point[0], point[1]});
            break;
        }
        case 8:
        {
            std::uint8_t how = 0;
            in.Read(how);
            if (how % 3 == 0)
            {
                editor->SelectWordAtCursor();
                editor->BeginSnappingDrag(0);
            }
            else if (how % 3 == 1)
            {
                editor->SelectParagraphAtCursor();
                editor->BeginSnappingDrag(1);
            }
            else
                editor->EndSnappingDrag();
            break;
        }
        case 9:
        {
            std::int32_t indices[2] = {0, 0};
            in.Read(indices);
            editor->set_cursorIndex(indices[0]);
            editor->set_selectIndex(indices[1]);
            break;
        }
        case 10:
            editor->set_text(Managed(ReadUnits(in)));
            break;
        case 11:
        {
            float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            in.Read(rect);
            editor->set_position(Rect{rect[0], rect[1], rect[2], rect[3]});
            break;
        }
        case 12:
        {
            std::uint8_t focus = 0;
            in.Read(focus);
            GUIUtility::set_keyboardControl((focus & 1) != 0 ? kEditorControl : 0);
            editor->SyncFocus();
            break;
        }
    }
}

void Run(const std::uint8_t* data, std::size_t size)
{
    using namespace RazezAraruz;
    FuzzRecordReader in{data, size};
    std::uint8_t flags = 0;
    if (!in.Read(flags))
        return;
    g_Family = (flags & 4) != 0 ? 1 : 0;
    TextEditor::ResetKeyActions();
    imguitest::g_Utf16ClipboardText.clear();
    GUIUtility::set_keyboardControl(0);
    Event::get_current()->set_modifiers(EventModifiers::None);

    TextEditor* editor = TextEditor::New();
    editor->controlID = kEditorControl;
    editor->multiline = (flags & 1) != 0;
    editor->isPassword = (flags & 2) != 0;
    editor->set_position(Rect{0.0f, 0.0f, 200.0f, editor->multiline ? 120.0f : 20.0f});
    editor->set_text(Managed(ReadUnits(in)));
    CheckIndices(editor);
    try
    {
        std::uint8_t operation = 0;
        while (in.Read(operation))
        {
            Step(editor, operation, in);
            CheckIndices(editor);
        }
    }
    catch (const scripting::Ra2DizExceptionWrapper&)
    {
        // Keys, texts and points are outside data: the editor never raises on them.
        std::abort();
    }
    Event::get_current()->set_modifiers(EventModifiers::None);
}

// ---- Seeds ----

void Put(std::vector<std::uint8_t>& out, const void* value, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(value);
    out.insert(out.end(), bytes, bytes + size);
}

void PutUnits(std::vector<std::uint8_t>& out, const std::u16string& units)
{
    const std::uint16_t length = std::uint16_t(units.size());
    Put(out, &length, sizeof(length));
    for (char16_t unit : units)
        Put(out, &unit, sizeof(unit));
}

std::uint8_t KeyIndex(const char* text)
{
    for (std::size_t i = 0; i < std::size(kKeyTexts); ++i)
        if (std::strcmp(kKeyTexts[i], text) == 0)
            return std::uint8_t(i);
    return 0;
}

void WriteSeeds(const char* folder)
{
    // Word moves, a word deleted back and a character typed, through the player's key table.
    std::vector<std::uint8_t> keys{1};
    PutUnits(keys, u"abc def ghi\nsecond line");
    for (const char* text : {"^right", "^right", "#^left", "^backspace", "%left", "^a", "^c", "end"})
    {
        keys.push_back(2);
        keys.push_back(KeyIndex(text));
    }
    keys.push_back(3);
    const std::uint16_t typed = u'x';
    Put(keys, &typed, sizeof(typed));
    FuzzWriteSeedBytes(folder, 0, keys);

    // Line breaks pasted into a single-line password editor on family 1, then cut and copied.
    std::vector<std::uint8_t> paste{2 | 4};
    PutUnits(paste, u"secret");
    paste.push_back(5);
    PutUnits(paste, u"one\r\ntwo\rthree\n\xD800");
    paste.push_back(2);
    paste.push_back(KeyIndex("%v"));
    paste.push_back(2);
    paste.push_back(KeyIndex("%a"));
    paste.push_back(0);
    paste.push_back(std::uint8_t(8 + 41));
    paste.push_back(0);
    paste.push_back(std::uint8_t(8 + 42));
    FuzzWriteSeedBytes(folder, 1, paste);

    // A word selection dragged over surrogate pairs, then a paragraph drag, indices written past both
    // ends and a focus change.
    std::vector<std::uint8_t> drag{1};
    PutUnits(drag, u"a\xD83D\xDE00 b\xDE00\n\xD83D\xD83D cd");
    const std::int32_t indices[2] = {2, 99};
    drag.push_back(9);
    Put(drag, indices, sizeof(indices));
    drag.push_back(8);
    drag.push_back(0);
    const float far[2] = {-5.0f, 1e30f};
    drag.push_back(7);
    Put(drag, far, sizeof(far));
    drag.push_back(8);
    drag.push_back(1);
    const float nan[2] = {std::nanf(""), 3.0f};
    drag.push_back(7);
    Put(drag, nan, sizeof(nan));
    drag.push_back(8);
    drag.push_back(2);
    drag.push_back(12);
    drag.push_back(1);
    FuzzWriteSeedBytes(folder, 2, drag);
}

void Start()
{
    SetConsoleHook(&FuzzQuietConsole);
    levelfuzz::StartGameEngine(kProgram, {RazezAraruz::kIMGUIModuleFileName});
    if (!StartIMGUIModule())
        levelfuzz::Fail(kProgram, "the GUI module did not start");
    imguitest::InstallUtf16Clipboard();
    RazezAraruz::TextEditor::SetOperatingSystemFamilyReader(&ReadFamily);
    RazezAraruz::Event::Internal_MakeMasterEventCurrent(0);
    if (RazezAraruz::Event::get_current() == nullptr)
        levelfuzz::Fail(kProgram, "no current event");
}
} // namespace texteditorfuzz

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzWriteSeedsIfAsked("TEXT_EDITOR_SEED_DIR", &texteditorfuzz::WriteSeeds);
    texteditorfuzz::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    texteditorfuzz::Run(data, size);
    return 0;
}
