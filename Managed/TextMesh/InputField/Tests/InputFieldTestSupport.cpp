/*
 * Builds an input field that tests can drive without a device: platform, composition, held keys
 * and clipboard come from globals here, and the field's events are appended to g_FieldEvents as
 * text. InstallInputFieldBindings routes the engine's calls to those globals; SetUp resets all but
 * the clipboard, then NewField wires a label and a recorder to a fresh field. A test changes the
 * field, calls Lay when it needs character records, sends keys with Key and reads the result
 * through U, Label and Count. The recorder and the validator are scripting classes registered at
 * the end.
 */
#include "Managed/TextMesh/InputField/Tests/InputFieldTestSupport.h"

#include <algorithm>
#include <array>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTimeInput.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutElement.h"
#include "Managed/TextMesh/InputField/SelectionHelpers.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Mono/MonoScript.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/WarmUpRun.h"

namespace uitests
{
std::vector<std::string> g_GenerationClears;
std::int32_t g_TestPlatform = 8;
std::u16string g_TestComposition;
std::vector<std::string> g_FieldEvents;
std::vector<std::int32_t> g_HeldKeys;

namespace
{
std::int32_t TestPlatform()
{
    return g_TestPlatform;
}

bool TestKeyHeld(std::int32_t key)
{
    return std::find(g_HeldKeys.begin(), g_HeldKeys.end(), key) != g_HeldKeys.end();
}

scripting::String* TestComposition()
{
    return scripting::StringNewUtf16(g_TestComposition.data(), g_TestComposition.size());
}

// The system copy buffer, standing in for the platform runtime's (fixed storage).
std::array<char16_t, 256> g_CopyBuffer{};
std::size_t g_CopyLength = 0;
scripting::String* GetCopyBuffer()
{
    return scripting::StringNewUtf16(g_CopyBuffer.data(), g_CopyLength);
}
void SetCopyBuffer(scripting::String* value)
{
    const char16_t* chars = scripting::StringChars(value);
    const auto length = static_cast<std::size_t>(scripting::StringLength(value));
    // Text beyond 256 units is cut. SetUp leaves the buffer alone, so its content carries over
    // from one test to the next in the same process.
    g_CopyLength = length < g_CopyBuffer.size() ? length : g_CopyBuffer.size();
    for (std::size_t i = 0; i < g_CopyLength; ++i)
        g_CopyBuffer[i] = chars[i];
}

std::string Utf8(scripting::String* text)
{
    return scripting::StringToUtf8(text);
}

// Receives the field's events and turns each into one string. Listen looks its methods up by name,
// so a renamed method needs the same change in NewField and in the member list.
struct FieldEventRecorder : scripting::Object
{
    SCRIPTING_OBJECT(FieldEventRecorder, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/InputField/Tests/FieldEventRecorder.members.inc"
};

inline void FieldEventRecorder::Changed(scripting::String* text)
{
    g_FieldEvents.push_back("changed:" + Utf8(text));
}
inline void FieldEventRecorder::EndEdit(scripting::String* text)
{
    g_FieldEvents.push_back("endedit:" + Utf8(text));
}
inline void FieldEventRecorder::Submit(scripting::String* text)
{
    g_FieldEvents.push_back("submit:" + Utf8(text));
}
inline void FieldEventRecorder::Selected(scripting::String* text)
{
    g_FieldEvents.push_back("select:" + Utf8(text));
}
inline void FieldEventRecorder::Deselected(scripting::String* text)
{
    g_FieldEvents.push_back("deselect:" + Utf8(text));
}
inline void FieldEventRecorder::Selection(scripting::String* text, std::int32_t a, std::int32_t f)
{
    g_FieldEvents.push_back("selection:" + Utf8(text) + ":" + std::to_string(a) + ":" + std::to_string(f));
}
inline void FieldEventRecorder::EndSelection(scripting::String* text, std::int32_t a, std::int32_t f)
{
    g_FieldEvents.push_back("endselection:" + Utf8(text) + ":" + std::to_string(a) + ":" + std::to_string(f));
}

inline char16_t FieldEventRecorder::StarValidate(scripting::String* text, std::int32_t index, char16_t added)
{
    // Recorded before the decision, so a refused 'q' counts as a call too.
    g_FieldEvents.push_back("validate:" + Utf8(text) + ":" + std::to_string(index));
    if (added == u'q')
        return 0;
    return added == u'x' ? u'*' : added;
}

// A validator that edits the text itself, which lets tests tell the asset's own insertion from one
// made by the field.
struct UpperCaseValidator : TextMesh::TMP_InputValidator
{
    SCRIPTING_OBJECT(UpperCaseValidator, TextMesh::TMP_InputValidator)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/InputField/Tests/UpperCaseValidator.members.inc"
};

// Appends at the end whatever pos was, then writes the new text and position back through the
// references: "AB" and 'c' give "ABC" and 3. The answer is the unchanged 'c', so a caller that
// also inserted the answer would show up as "ABCc".
inline std::uint16_t UpperCaseValidator::ValidateUpper(scripting::String*& text, std::int32_t& pos,
                                                       std::uint16_t ch)
{
    // Only ASCII a to z changes; 32 is the distance between the cases, so 'c' (99) becomes 'C'
    // (67).
    const char16_t upper =
        ch >= u'a' && ch <= u'z' ? static_cast<char16_t>(ch - 32) : static_cast<char16_t>(ch);
    const char16_t* chars = scripting::StringChars(text);
    std::u16string units(chars != nullptr ? chars : u"",
                         static_cast<std::size_t>(scripting::StringLength(text)));
    units.push_back(upper);
    text = scripting::StringNewUtf16(units.data(), units.size());
    pos = static_cast<std::int32_t>(units.size());
    return ch;
}

// Binds a recorder method to an event through a run-time delegate. The event's argument count is
// part of the lookup: an event of one string finds a one-parameter method, a text selection event
// one with three. Only instance methods are searched, since the delegate carries the target.
template <class... T>
void Listen(RazezAraruz::Events::DurezEvent<T...>* event, scripting::Object* target, const char* method)
{
    using Callback = RazezAraruz::Events::EngineDelegate<T...>;
    scripting::MethodRecord* record = scripting::ClassFindMethod(
        target->m_Class, method, static_cast<std::int32_t>(sizeof...(T)), scripting::kFindInstanceOnly);
    event->AddListener(
        static_cast<Callback*>(scripting::DelegateNew(Callback::ManagedClass(), target, record, nullptr)));
}

void RunBindingWarmUp()
{
    InstallInputFieldBindings();
}
// The constant exists for its initialiser, which adds the warm-up during static initialisation;
// nothing reads it.
[[maybe_unused]] const bool g_BindingWarmUpAdded = enginetests::AddTestWarmUp(&RunBindingWarmUp);
} // namespace

TextMesh::TMP_ValidateInputHandler* InputFieldTest::NewStarCallback()
{
    auto* recorder =
        static_cast<FieldEventRecorder*>(scripting::ObjectNew(FieldEventRecorder::ManagedClass()));
    scripting::MethodRecord* record =
        scripting::ClassFindMethod(recorder->m_Class, "StarValidate", 3, scripting::kFindInstanceOnly);
    // A failed lookup reaches the test as null, where an assertion can stop it.
    if (record == nullptr)
        return nullptr;
    return static_cast<TextMesh::TMP_ValidateInputHandler*>(scripting::DelegateNew(
        TextMesh::TMP_ValidateInputHandler::ManagedClass(), recorder, record, nullptr));
}

TextMesh::TMP_InputValidator* InputFieldTest::NewUpperCaseValidator()
{
    auto* validator = RazezAraruz::ScriptableObject::CreateInstance<UpperCaseValidator>();
    Track(validator);
    return validator;
}

void InstallInputFieldBindings()
{
    // Each binding is keyed by the signature of the engine call it answers, so the function's
    // parameters and return type must agree with that call.
    scripting::InternalCallRegisterFunction(RazezAraruz::Application::s_get_platform.Signature(),
                                            &TestPlatform);
    scripting::InternalCallRegisterFunction(RazezAraruz::Input::s_get_compositionString.Signature(),
                                            &TestComposition);
    scripting::InternalCallRegisterFunction(RazezAraruz::Input::s_GetKeyInt.Signature(), &TestKeyHeld);
    scripting::InternalCallRegisterFunction(RazezAraruz::GUIUtility::s_get_systemCopyBuffer.Signature(),
                                            &GetCopyBuffer);
    scripting::InternalCallRegisterFunction(RazezAraruz::GUIUtility::s_set_systemCopyBuffer.Signature(),
                                            &SetCopyBuffer);
}

void InputFieldTest::SetUp()
{
    TextGenerationTest::SetUp();
    // A fatal assertion in the base set-up only returns from that function; without this check the
    // field's own set-up would run on a half-made fixture.
    if (HasFatalFailure())
        return;
    InstallInputFieldBindings();
    // Reset here as well as in TearDown, since these are globals that outlive the fixture.
    g_TestPlatform = 8;
    g_TestComposition.clear();
    g_HeldKeys.clear();
    g_FieldEvents.clear();
    NewEventSystem();
}

void InputFieldTest::TearDown()
{
    g_TestPlatform = 8;
    g_TestComposition.clear();
    g_HeldKeys.clear();
    // The scripts the engine's AddComponent made for the caret object's graphic and layout element.
    for (scripting::ClassRecord* klass :
         {TextMesh::TMP_CaretGraphic::ManagedClass(), RazezAraruz::UI::LayoutElement::ManagedClass(),
          TextMesh::TMP_SelectionFlagHandler::ManagedClass(), UpperCaseValidator::ManagedClass()})
        if (MonoScript* script = FindMonoScriptByClass(klass))
            DestroyObjectImmediately(script, true);
    // Last, so the scripts above are gone before the base fixture takes its own state down.
    TextGenerationTest::TearDown();
}

TextMesh::TMP_InputField* InputFieldTest::NewField(float width, float height,
                                                   TextMesh::TMP_InputLineType lineType)
{
    RazezAraruz::GameObject* object = NewObject("Field");
    AddRectTransformTo(object)->set_sizeDelta(RazezAraruz::Vector2{width, height});
    // Built while inactive: the field is switched on at the end, when its text component,
    // viewport, line type and listeners are in place.
    object->SetActive(false);
    auto* field = AddScriptTo<TextMesh::TMP_InputField>(object);
    m_Label = NewLaidText<TextMesh::TMP_UIText>(width, height, object);
    if (field == nullptr || m_Label == nullptr)
        return nullptr;
    field->m_TextComponent = m_Label;
    // The label's own rectangle is the viewport, so width and height size the text area and the
    // visible part alike.
    field->m_TextViewport = m_Label->get_rectTransform();
    field->m_LineType = lineType;
    auto* recorder =
        static_cast<FieldEventRecorder*>(scripting::ObjectNew(FieldEventRecorder::ManagedClass()));
    Listen(field->get_onValueChanged(), recorder, "Changed");
    Listen(field->get_onEndEdit(), recorder, "EndEdit");
    Listen(field->get_onSubmit(), recorder, "Submit");
    Listen(field->get_onSelect(), recorder, "Selected");
    Listen(field->get_onDeselect(), recorder, "Deselected");
    Listen(field->get_onTextSelection(), recorder, "Selection");
    Listen(field->get_onEndTextSelection(), recorder, "EndSelection");
    object->SetActive(true);
    // Drops what activation may have raised, so a test counts only its own events.
    g_FieldEvents.clear();
    return field;
}

void InputFieldTest::Lay(TextMesh::TMP_InputField* field)
{
    TextMesh::TMP_TextBase* text = field->m_TextComponent;
    // Lays out the string the label holds now. Tests call this after a text change, before they
    // rely on character records, caret indices or lines.
    Generate(text, U(text->m_Text));
}

void InputFieldTest::Focus(TextMesh::TMP_InputField* field)
{
    field->ActivateInputField();
    field->LateUpdate();
}

TextMesh::TMP_EditState InputFieldTest::Key(TextMesh::TMP_InputField* field, std::int32_t keyCode,
                                            std::uint16_t character, RazezAraruz::EventModifiers modifiers)
{
    RazezAraruz::Event* event = RazezAraruz::Event::New(0);
    event->set_type(RazezAraruz::EventType::KeyDown);
    event->set_keyCode(RazezAraruz::KeyCode(keyCode));
    event->set_character(character);
    event->set_modifiers(modifiers);
    // Handed straight to the field, past the event queue and without a focus check here.
    const TextMesh::TMP_EditState state = field->KeyPressed(event);
    event->Finalize();
    return state;
}

std::u16string InputFieldTest::U(scripting::String* text)
{
    const char16_t* chars = scripting::StringChars(text);
    // A null string reads as "<null>", which keeps it apart from an empty one in a comparison.
    return chars != nullptr ? std::u16string(chars, static_cast<std::size_t>(scripting::StringLength(text)))
                            : u"<null>";
}

scripting::String* InputFieldTest::S(const std::u16string& text)
{
    return scripting::StringNewUtf16(text.data(), text.size());
}

std::u16string InputFieldTest::Label(TextMesh::TMP_InputField* field)
{
    return U(field->m_TextComponent->get_text());
}

int InputFieldTest::Count(const std::string& prefix)
{
    int n = 0;
    // The prefix must sit at the start: "selection:" does not count "endselection:", and
    // "changed:" counts each change whatever its text. "changed:hi" would also count
    // "changed:hit".
    for (const std::string& event : g_FieldEvents)
        if (event.rfind(prefix, 0) == 0)
            ++n;
    return n;
}
} // namespace uitests

namespace uitests
{
namespace
{
#define SCRIPTING_MEMBERS_DEFINE FieldEventRecorder
#include "Managed/TextMesh/InputField/Tests/FieldEventRecorder.members.inc"
} // namespace
} // namespace uitests

// Registered under a test assembly; the lookups by name in Listen and NewStarCallback rely on the
// methods this registers.
SCRIPTING_CLASS(uitests::FieldEventRecorder, "InputFieldFixture", "FieldEventRecorder",
                enginetests::kExportTestAssembly)
{
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/InputField/Tests/FieldEventRecorder.members.inc"
}

namespace uitests
{
namespace
{
#define SCRIPTING_MEMBERS_DEFINE UpperCaseValidator
#include "Managed/TextMesh/InputField/Tests/UpperCaseValidator.members.inc"
} // namespace
} // namespace uitests

SCRIPTING_CLASS(uitests::UpperCaseValidator, "InputFieldFixture", "UpperCaseValidator",
                enginetests::kExportTestAssembly)
{
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/InputField/Tests/UpperCaseValidator.members.inc"
}
