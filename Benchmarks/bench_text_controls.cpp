// The text package's controls:
// - TypeCharacter500: one character typed on the on-screen keyboard at the end of a 500-character
//   field (the keyboard's text mirrored in the late update through the field's Alphanumeric rule,
//   the label set on the text component) and the text regenerated (its pre-pass and generation pass,
//   no upload) (/Engine), against the same 501-character label set on the text component directly
//   and regenerated (/SetTextRegenerate; goal within 1.2x).
// - DropdownShow20 (TextControlsDropdownCases.cpp): a 20-option dropdown list shown and hidden against
//   20 copies of its item and one destroy (goal within 1.5x).
// The engine cases start the engine (the fonts and the components need it).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "Benchmarks/BenchTextMesh.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Managed/RazezAraruz.UI/Controls/Tests/FakeHostKeyboard.h"
#include "Managed/TextMesh/InputField/InputField.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

namespace
{
constexpr std::size_t kFieldLength = 500;
constexpr float kWidth = 100000.0f;

// The field's text: the word list's paragraph without its spaces (every character passes the rule).
std::string FieldText()
{
    std::string text;
    for (char32_t c : benchtext::Paragraph(kFieldLength))
        text.push_back(c == U' ' ? 'x' : static_cast<char>(c));
    return text;
}

TextMesh::TMP_UIText* LabelText(const char* name)
{
    TextMesh::TMP_UIText* t = benchtext::NewText(name);
    if (t == nullptr)
        return nullptr;
    t->get_rectTransform()->set_sizeDelta(RazezAraruz::Vector2{kWidth, 100.0f});
    t->m_MarginWidth = kWidth;
    t->m_MarginHeight = 100.0f;
    t->m_WordWrap = false;
    t->m_RenderMode = TextMesh::kRenderModeLayoutOnly;
    return t;
}

void Regenerate(TextMesh::TMP_UIText* t)
{
    t->ConvertInput();
    t->m_GenerationPassCount = 0;
    t->BuildTextGeometry();
}

void BM_TypeCharacter500_Engine(benchmark::State& state)
{
    struct Made
    {
        TextMesh::TMP_InputField* field = nullptr;
        TextMesh::TMP_UIText* text = nullptr;
        scripting::String* before = nullptr;
    };
    static const Made made = []
    {
        Made m;
        m.text = LabelText("TypeCharacter500");
        // The active field starts its caret's blink; without these it fails, logged, on every type.
        if (m.text == nullptr || !benchtext::StartTextCoroutineManagers())
            return Made{};
        SetHostKeyboardCalls(&uitests::FakeHostKeyboard::Calls());
        RazezAraruz::GameObject* object = TextMesh::NewObjectWithComponent(
            scripting::StringNew("Field"), RazezAraruz::RectTransform::ManagedClass());
        m.field = object != nullptr ? object->AddComponent<TextMesh::TMP_InputField>() : nullptr;
        if (m.field == nullptr)
            return Made{};
        scripting::GCHandleNew(m.field, false);
        m.field->m_TextComponent = m.text;
        m.field->m_CharacterValidation = TextMesh::TMP_CharacterValidation::Alphanumeric;
        m.before = scripting::StringNew(FieldText().c_str());
        scripting::GCHandleNew(m.before, false);
        m.field->m_Text = m.before;
        m.field->m_TouchKeyboard =
            RazezAraruz::TouchScreenKeyboard::Open(m.before, RazezAraruz::TouchScreenKeyboardType(0), false,
                                                   false, false, false, scripting::StringNew(""), 0);
        m.field->m_InputActive = true;
        return m;
    }();
    if (made.field == nullptr || made.field->m_TouchKeyboard == nullptr)
    {
        state.SkipWithError("the engine or the keyboard did not start");
        return;
    }
    const std::string typed = FieldText() + "q";
    std::int32_t characters = 0;
    for (auto _ : state)
    {
        made.field->m_Text = made.before;
        made.field->m_InputActive = true;
        uitests::FakeHostKeyboard::SetText(typed);
        made.field->LateUpdate();
        Regenerate(made.text);
        characters = made.text->m_TextInfo->characterCount;
        benchmark::DoNotOptimize(characters);
    }
    state.counters["characters"] = characters;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_TypeCharacter500_SetTextRegenerate(benchmark::State& state)
{
    static TextMesh::TMP_UIText* const text = LabelText("SetTextRegenerate");
    if (text == nullptr)
    {
        state.SkipWithError("the engine did not start");
        return;
    }
    // The field's label: the typed text and the zero-width suffix; the shorter one in between, so that
    // every set is a change.
    std::u16string longer;
    for (char c : FieldText() + "q")
        longer.push_back(static_cast<char16_t>(c));
    longer.push_back(TextMesh::kLabelSuffix);
    std::u16string shorter = longer.substr(0, longer.size() - 2);
    shorter.push_back(TextMesh::kLabelSuffix);
    scripting::String* labels[2] = {scripting::StringNewUtf16(longer.data(), longer.size()),
                                    scripting::StringNewUtf16(shorter.data(), shorter.size())};
    scripting::GCHandleNew(labels[0], false);
    scripting::GCHandleNew(labels[1], false);
    std::int32_t characters = 0;
    for (auto _ : state)
    {
        text->set_text(labels[1]);
        text->set_text(labels[0]);
        Regenerate(text);
        characters = text->m_TextInfo->characterCount;
        benchmark::DoNotOptimize(characters);
    }
    state.counters["characters"] = characters;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
} // namespace

BENCHMARK(BM_TypeCharacter500_Engine)->Name("BM_TypeCharacter500/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeCharacter500_SetTextRegenerate)
    ->Name("BM_TypeCharacter500/SetTextRegenerate")
    ->Unit(benchmark::kMicrosecond);

namespace dropdownbench
{
// What the dropdown cases made, destroyed and collected before the program ends.
void TearDown();
} // namespace dropdownbench

int main(int argc, char** argv)
{
    // The collector scans the main thread's stack, which runs every benchmark.
    scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    const int result = RunSelectedBenchmarks(argc, argv);
    dropdownbench::TearDown();
    return result;
}
