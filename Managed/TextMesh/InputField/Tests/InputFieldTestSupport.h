#pragma once
// The fixture of the input field's tests: a field whose text component is a UI text of the Gen font
// (every glyph 20 wide) inside the field, laid out on demand; the platform, the input method's
// composition string and the held keys answered by test bindings (Application.platform,
// Input.compositionString and Input.GetKey);
// recorders for the field's events; key events handed to the field.
//
// Threads: main thread only.

#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Managed/TextMesh/InputField/InputField.h"
#include "Managed/TextMesh/TextComponents/Tests/TextGenerationTestSupport.h"

namespace uitests
{
// The platform the binding answers (8, the phone, unless a test sets a desktop one) and the
// composition string it answers.
extern std::int32_t g_TestPlatform;
extern std::u16string g_TestComposition;
// The key codes Input.GetKey answers as held (none unless a test holds one).
extern std::vector<std::int32_t> g_HeldKeys;
// Installs the bindings (their slots resolve at their first call, so this runs before any).
void InstallInputFieldBindings();

// Every event a field raised, as "name:text" (text selections add ":anchor:focus").
extern std::vector<std::string> g_FieldEvents;

class InputFieldTest : public TextGenerationTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A field of a single-line (or the given line type) text in a width x height text area.
    TextMesh::TMP_InputField*
    NewField(float width = 400.0f, float height = 200.0f,
             TextMesh::TMP_InputLineType lineType = TextMesh::TMP_InputLineType::SingleLine);
    // The field's label laid out now (the text component's records).
    void Lay(TextMesh::TMP_InputField* field);
    // Focuses the field (activation runs at the late update).
    static void Focus(TextMesh::TMP_InputField* field);
    // One key event through the field; the result.
    static TextMesh::TMP_EditState
    Key(TextMesh::TMP_InputField* field, std::int32_t keyCode, std::uint16_t character = 0,
        RazezAraruz::EventModifiers modifiers = RazezAraruz::EventModifiers::None);
    static std::u16string U(scripting::String* text);
    static scripting::String* S(const std::u16string& text);
    static std::u16string Label(TextMesh::TMP_InputField* field);
    static int Count(const std::string& prefix);
    // A validator asset that appends the upper case of each character at the text's end (destroyed at
    // the test's end).
    TextMesh::TMP_InputValidator* NewUpperCaseValidator();
    // A character callback over a recorder's method taking and answering System.Char: 'x' becomes
    // '*', 'q' is refused, every call is recorded as "validate:text:index".
    static TextMesh::TMP_ValidateInputHandler* NewStarCallback();

    TextMesh::TMP_UIText* m_Label = nullptr;
};
} // namespace uitests
