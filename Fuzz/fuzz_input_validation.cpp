// The text package's input field rules and keyboard editing with arbitrary bytes. Each run first
// puts a text, a position and a character through every built-in rule (Validate over plain text,
// patterns of the Regex rule included), then drives one field editing in place with a sequence of
// key events (every key the field answers, with and without each modifier, and any character),
// pastes, texts set, positions written from outside, rule, limit and line-type changes, and layouts
// of the label. After every step the field's promises must hold: both string indices within the
// text, caret indices never negative and written ones within the laid-out records, and text grown by typing
// within the character limit. No step may crash or hang.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/LevelFuzzEngine.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Managed/RazezAraruz.UI/Controls/InputFieldChars.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Managed/TextMesh/InputField/InputField.h"
#include "Managed/TextMesh/InputField/InputFieldValidation.h"
#include "Managed/TextMesh/TextComponents/Tests/BuilderShapedTextAssets.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/InternalCalls.h"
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
using TextMesh::TMP_InputField;
namespace rules = TextMesh::inputvalidation;
namespace chars = RazezAraruz::UI::inputfieldchars;

constexpr const char* kProgram = "fuzz_input_validation";
texttests::BuilderShapedAssets g_Assets;
TMP_InputField* g_Field = nullptr;
TextMesh::TMP_UIText* g_Text = nullptr;
RazezAraruz::Event* g_Event = nullptr;
// The native records of the two events the run keeps (the target's own and the field's), held here
// too: between inputs the fuzzer asks the leak checker, which does not look into managed objects,
// so a record held only by its managed event would read as leaked. Both go with their events at exit.
void* g_EventRecords[2] = {nullptr, nullptr};
std::u16string g_CopyBuffer;

// A desktop platform, so the field edits in place.
std::int32_t DesktopPlatform()
{
    return 2;
}
scripting::String* GetCopyBuffer()
{
    return scripting::StringNewUtf16(g_CopyBuffer.data(), g_CopyBuffer.size());
}
void SetCopyBuffer(scripting::String* value)
{
    const char16_t* chars = scripting::StringChars(value);
    g_CopyBuffer.assign(chars != nullptr ? chars : u"",
                        static_cast<std::size_t>(scripting::StringLength(value)));
    if (g_CopyBuffer.size() > 256)
        g_CopyBuffer.resize(256);
}
RazezAraruz::Object* LoadResource(scripting::String* path, scripting::SystemType*)
{
    return texttests::BuilderShapedResource(g_Assets, path);
}

#define FIELD_REQUIRE(condition)                                                                             \
    do                                                                                                       \
    {                                                                                                        \
        if (!(condition))                                                                                    \
            std::fprintf(stderr, "%s: broken promise: %s\n", kProgram, #condition);                          \
        FuzzRequire(condition);                                                                              \
    } while (false)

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
    // A short text: mostly printable ASCII, sometimes any unit.
    std::u16string Text(std::size_t most)
    {
        const std::size_t length = Byte() % (most + 1);
        std::u16string out;
        for (std::size_t i = 0; i < length && More(); ++i)
        {
            const std::uint8_t b = Byte();
            out.push_back(b >= 0xF0 ? static_cast<char16_t>(Unit()) : static_cast<char16_t>(32 + b % 95));
        }
        return out;
    }
};

scripting::String* NewString(const std::u16string& text)
{
    return scripting::StringNewUtf16(text.data(), text.size());
}

// The rules over plain text: each answers the character, 0, or (Name) the character's other case.
void CheckRules(Reader& in)
{
    static rules::RegexCache cache;
    const std::u16string text = in.Text(12);
    const std::u16string pattern = in.Text(16);
    const auto pos = static_cast<std::int32_t>(static_cast<std::int8_t>(in.Byte()));
    const std::uint16_t ch =
        (in.Byte() & 1) != 0 ? in.Unit() : static_cast<std::uint16_t>(32 + in.Byte() % 95);
    for (std::int32_t rule = 0; rule <= 9; ++rule)
    {
        const rules::Context context{text, pos, pos, pos - 1, pattern, &cache};
        const std::uint16_t result = rules::Validate(static_cast<rules::Rule>(rule), context, ch);
        if (rule == static_cast<std::int32_t>(rules::Rule::Name))
            // The other case is the character's own upper or lower form: a final sigma's upper
            // form lowers to the plain sigma, so the two need not lower alike.
            FIELD_REQUIRE(result == 0 || result == ch ||
                          result == chars::ToUpper(static_cast<char16_t>(ch)) ||
                          result == chars::ToLower(static_cast<char16_t>(ch)));
        else
            FIELD_REQUIRE(result == 0 || result == ch);
        if (rule == static_cast<std::int32_t>(rules::Rule::Digit) && result != 0)
            FIELD_REQUIRE(result >= u'0' && result <= u'9');
    }
    cache.TakeFailure();
}

void Lay()
{
    const char16_t* chars = scripting::StringChars(g_Text->m_Text);
    const auto length = static_cast<std::size_t>(scripting::StringLength(g_Text->m_Text));
    scripting::Array* codes = scripting::collections::NewStorage(
        scripting::collections::ElementClassOf<std::int32_t>(), length + 1);
    for (std::size_t i = 0; i < length; ++i)
        scripting::ArrayData<std::int32_t>(codes)[i] = chars[i];
    g_Text->m_CharCodes = codes;
    g_Text->SizeTextArrays(codes);
    g_Text->m_GenerationPassCount = 0;
    g_Text->BuildTextGeometry();
}

void CheckPromises()
{
    TMP_InputField* f = g_Field;
    const std::int32_t length = scripting::StringLength(f->m_Text);
    FIELD_REQUIRE(f->m_StringPosition >= 0 && f->m_StringPosition <= length);
    FIELD_REQUIRE(f->m_StringSelectPosition >= 0 && f->m_StringSelectPosition <= length);
    FIELD_REQUIRE(f->m_CaretPosition >= 0 && f->m_CaretSelectPosition >= 0);
    // A caret index written now lands within the laid-out records.
    const std::int32_t records = f->LaidOutCount();
    const std::int32_t clamped = f->ClampCaretIndex(static_cast<std::int32_t>(length) + 7);
    FIELD_REQUIRE(clamped >= 0 && clamped <= (records > 0 ? records - 1 : 0));
}

constexpr std::int32_t kKeys[] = {8,   127, 278, 279, 97, 99,  118, 120, 276, 275,
                                  273, 274, 280, 281, 13, 271, 27,  9,   0};

void Key(Reader& in)
{
    g_Event->set_type(RazezAraruz::EventType::KeyDown);
    const std::uint8_t pick = in.Byte();
    const std::int32_t key = pick < 200 ? kKeys[pick % (sizeof(kKeys) / sizeof(kKeys[0]))] : in.Unit();
    g_Event->set_keyCode(RazezAraruz::KeyCode(key));
    g_Event->set_character((in.Byte() & 1) != 0 ? in.Unit()
                                                : static_cast<std::uint16_t>(32 + in.Byte() % 95));
    g_Event->set_modifiers(static_cast<RazezAraruz::EventModifiers>(in.Byte() & 15));
    if (g_Field->KeyPressed(g_Event) == TextMesh::TMP_EditState::Finish)
        g_Field->m_WasCanceled = false;
}

void Step(Reader& in)
{
    TMP_InputField* f = g_Field;
    const std::int32_t before = scripting::StringLength(f->m_Text);
    bool typed = false;
    switch (in.Byte() % 8)
    {
        case 0:
        case 1:
        case 2:
            Key(in);
            typed = true;
            break;
        case 3:
            f->Append(NewString(in.Text(8)));
            typed = true;
            break;
        case 4:
            f->set_text(NewString(in.Text(24)));
            break;
        case 5:
            f->m_StringPosition = f->ClampStringIndex(static_cast<std::int8_t>(in.Byte()));
            f->m_StringSelectPosition = f->ClampStringIndex(static_cast<std::int8_t>(in.Byte()));
            f->set_caretPosition(static_cast<std::int8_t>(in.Byte()));
            break;
        case 6:
        {
            const std::uint8_t modes = in.Byte();
            f->m_CharacterValidation = static_cast<TextMesh::TMP_CharacterValidation>(modes % 9);
            f->m_LineType = static_cast<TextMesh::TMP_InputLineType>((modes >> 4) % 3);
            f->m_RichTextEditingAllowed = (modes & 0x80) != 0;
            f->m_CharacterLimit = in.Byte() % 12;
            break;
        }
        default:
            Lay();
            break;
    }
    const std::int32_t after = scripting::StringLength(f->m_Text);
    if (typed && after > before && f->m_CharacterLimit > 0)
        FIELD_REQUIRE(after <= f->m_CharacterLimit);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    levelfuzz::StartGameEngine(kProgram, {RazezAraruz::kUIModuleFileName, RazezAraruz::kUIFileName});
    scripting::InternalCallRegisterTyped(
        RazezAraruz::Resources::s_Load.Signature(),
        reinterpret_cast<scripting::InternalCallFunction>(&LoadResource),
        scripting::InternalCallTypeText<RazezAraruz::Object*(scripting::String*, scripting::SystemType*)>());
    scripting::InternalCallRegisterFunction(RazezAraruz::Application::s_get_platform.Signature(),
                                            &DesktopPlatform);
    scripting::InternalCallRegisterFunction(RazezAraruz::GUIUtility::s_get_systemCopyBuffer.Signature(),
                                            &GetCopyBuffer);
    scripting::InternalCallRegisterFunction(RazezAraruz::GUIUtility::s_set_systemCopyBuffer.Signature(),
                                            &SetCopyBuffer);
    g_Assets = texttests::MakeBuilderShapedAssets();
    if (g_Assets.sans == nullptr)
        levelfuzz::Fail(kProgram, "the text assets were not made");
    GameObject* textHolder = levelfuzz::NewGameObject("Text", true);
    MonoBehaviour* text = textHolder != nullptr
                              ? levelfuzz::AddScript(*textHolder, TextMesh::TMP_UIText::ManagedClass())
                              : nullptr;
    GameObject* fieldHolder = levelfuzz::NewGameObject("Field", true);
    MonoBehaviour* field =
        fieldHolder != nullptr ? levelfuzz::AddScript(*fieldHolder, TMP_InputField::ManagedClass()) : nullptr;
    if (text == nullptr || field == nullptr)
        levelfuzz::Fail(kProgram, "no field or text component");
    g_Text = static_cast<TextMesh::TMP_UIText*>(text->GetInstance());
    g_Text->m_FontAsset = g_Assets.sans;
    g_Text->m_SharedMaterial = g_Assets.sans->material;
    g_Field = static_cast<TMP_InputField*>(field->GetInstance());
    g_Field->m_TextComponent = g_Text;
    // A steady caret: a blink coroutine's native record, held only from the managed side, would read
    // as a leak to the leak checker, which does not look into managed objects.
    g_Field->m_CaretBlinkRate = 0.0f;
    scripting::GCHandleNew(g_Field, false);
    g_Event = RazezAraruz::Event::New(0);
    scripting::GCHandleNew(g_Event, false);
    g_EventRecords[0] = g_Event->m_Ptr;
    g_EventRecords[1] = g_Field->m_ProcessingEvent != nullptr ? g_Field->m_ProcessingEvent->m_Ptr : nullptr;
    if (!TMP_InputField::InPlaceEditing())
        levelfuzz::Fail(kProgram, "the desktop platform binding did not take");
    std::atexit(
        []
        {
            g_Event->Finalize();
            if (g_Field->m_ProcessingEvent != nullptr)
                g_Field->m_ProcessingEvent->Finalize();
        });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static std::size_t runs = 0;
    if (size < 4)
        return 0;
    Reader in{data, size};
    CheckRules(in);
    TMP_InputField* f = g_Field;
    f->m_Text = scripting::StringNew("");
    f->m_StringPosition = f->m_StringSelectPosition = 0;
    f->m_CaretPosition = f->m_CaretSelectPosition = 0;
    f->m_ReadOnly = false;
    f->m_InputActive = true;
    f->m_RegexValue = NewString(in.Text(8));
    Lay();
    CheckPromises();
    for (int steps = 0; in.More() && steps < 256; ++steps)
    {
        Step(in);
        CheckPromises();
    }
    f->m_InputActive = false;
    if (++runs % 256 == 0)
        scripting::CollectGarbage();
    return 0;
}
