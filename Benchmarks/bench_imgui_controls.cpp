// The managed GUI's controls.
//
// TextEdit10k: 10,000 edits on a text of 1,000 UTF-16 units (words of three to eight letters between
// single spaces), by turns a typed character, a word move (right and left by turns) and a backspace,
// so the text keeps its length. TextEdit10k/Engine runs them through a TextEditor (InsertChar and
// PerformAction: the managed text rebuilt on each edit, the index setters with their surrogate checks
// and change hooks through the typed virtual tables, the word rules by character class); against the
// same edits on a std::u16string and a cursor with a plain scan over ASCII letters for the word moves
// (TextEdit10k/StdU16String). Goal: within 2x. Both end on the same text, checked once before timing.
//
// Everything runs on the main thread (the collector scans its stack).

#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

#include "Benchmarks/BenchManagedScene.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Managed/RazezAraruz.IMGUIModule/TextEditor.h"
#include "Modules/IMGUI/IMGUIModule.h"
#include "Runtime/Logging/LogSystem.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/ManagedString.h"

namespace benchcontrols
{
constexpr int kTextUnits = 1000;
constexpr int kEdits = 10000;

std::u16string StartingText()
{
    std::u16string text;
    std::uint32_t seed = 12345;
    while (int(text.size()) < kTextUnits)
    {
        seed = seed * 1664525u + 1013904223u;
        const int letters = 3 + int((seed >> 16) % 6);
        for (int i = 0; i < letters && int(text.size()) < kTextUnits; ++i)
            text.push_back(char16_t(u'a' + (seed >> (i + 8)) % 26));
        if (int(text.size()) < kTextUnits)
            text.push_back(u' ');
    }
    return text;
}

char16_t Typed(int edit)
{
    return char16_t(u'a' + edit % 26);
}

// ---- The engine's editor ----

std::u16string RunEngine(RazezAraruz::TextEditor* editor, const std::u16string& start)
{
    using RazezAraruz::TextEditAction;
    editor->set_text(scripting::StringNewUtf16(start.data(), start.size()));
    editor->set_cursorIndex(kTextUnits / 2);
    editor->set_selectIndex(kTextUnits / 2);
    for (int edit = 0; edit < kEdits; ++edit)
    {
        switch (edit % 3)
        {
            case 0:
                editor->InsertChar(Typed(edit));
                break;
            case 1:
                editor->PerformAction((edit / 3) % 2 == 0 ? TextEditAction::MoveWordRight
                                                          : TextEditAction::MoveWordLeft);
                break;
            default:
                editor->PerformAction(TextEditAction::Backspace);
                break;
        }
    }
    scripting::String* text = editor->get_text();
    const char16_t* units = scripting::StringChars(static_cast<const scripting::String*>(text));
    return std::u16string(units, units + scripting::StringLength(text));
}

// ---- The baseline ----

bool IsWordUnit(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'\'';
}

std::u16string RunPlain(const std::u16string& start)
{
    std::u16string text = start;
    std::size_t cursor = kTextUnits / 2;
    for (int edit = 0; edit < kEdits; ++edit)
    {
        switch (edit % 3)
        {
            case 0:
                text.insert(cursor, 1, Typed(edit));
                ++cursor;
                break;
            case 1:
                if ((edit / 3) % 2 == 0)
                {
                    while (cursor < text.size() && !IsWordUnit(text[cursor]))
                        ++cursor;
                    while (cursor < text.size() && IsWordUnit(text[cursor]))
                        ++cursor;
                }
                else
                {
                    std::size_t p = cursor > 0 ? cursor - 1 : 0;
                    while (p > 0 && !IsWordUnit(text[p]))
                        --p;
                    if (p > 0)
                    {
                        while (p > 0 && IsWordUnit(text[p]))
                            --p;
                        if (!IsWordUnit(text[p]))
                            ++p;
                    }
                    cursor = p;
                }
                break;
            default:
                if (cursor > 0)
                {
                    text.erase(cursor - 1, 1);
                    --cursor;
                }
                break;
        }
    }
    return text;
}

struct Fixture
{
    std::u16string start;
    RazezAraruz::TextEditor* editor = nullptr;
    bool same = false;
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void BM_TextEdit10k_Engine(benchmark::State& state)
{
    Fixture& fixture = Shared();
    if (!fixture.same)
    {
        state.SkipWithError("the editor and the baseline end on different texts");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(RunEngine(fixture.editor, fixture.start).size());
    state.SetItemsProcessed(state.iterations() * kEdits);
}
BENCHMARK(BM_TextEdit10k_Engine)->Name("TextEdit10k/Engine")->Unit(benchmark::kMicrosecond);

void BM_TextEdit10k_StdU16String(benchmark::State& state)
{
    Fixture& fixture = Shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(RunPlain(fixture.start).size());
    state.SetItemsProcessed(state.iterations() * kEdits);
}
BENCHMARK(BM_TextEdit10k_StdU16String)->Name("TextEdit10k/StdU16String")->Unit(benchmark::kMicrosecond);

int Quiet(int, const char*, va_list)
{
    return 0;
}
} // namespace benchcontrols

int main(int argc, char** argv)
{
    using namespace benchcontrols;
    SetConsoleHook(&Quiet);
    const bool started =
        StartManagedBenchmarkScene({RazezAraruz::kIMGUIModuleFileName}) && StartIMGUIModule();
    SetConsoleHook(nullptr);
    if (!started)
    {
        std::fprintf(stderr, "bench_imgui_controls: the engine did not start\n");
        return 1;
    }
    Fixture& fixture = Shared();
    fixture.start = StartingText();
    // Held by a handle for the whole run: the fixture is no root the collector scans.
    RazezAraruz::TextEditor* editor = RazezAraruz::TextEditor::New();
    scripting::GCHandleNew(editor, false);
    editor->controlID = 1;
    fixture.editor = editor;
    fixture.same = RunEngine(editor, fixture.start) == RunPlain(fixture.start);
    return RunSelectedBenchmarks(argc, argv);
}
