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
// ConsolePass500: one GUI pass of the developer console's window (its layout event, then its repaint)
// holding 500 log entries, on the recording device (Benchmarks/BenchGUIRecording.h): the window's
// styles, the five panes' groups, the log's measured entries, its scroll bar and the entries in view,
// the input field through the text editor and the submit button (ConsolePass500/Engine); against a
// hand-written pass that lays out the same window (a title, 500 text lines in a clipped view with a
// scroll bar, an input field and a button) into plain draw lists of quads, a rectangle per pane and
// a quad per character of the lines in view (ConsolePass500/PlainDrawLists). Goal: within 4x. The
// skin is the one made in code (the benchmark carries no data), so its texts have no font: the log's
// styles are given a 16-point line so that its lines measure as they would. "alloc_bytes": the
// collector's bytes per pass.
// Where ConsolePass500's time went: the main thread waited in the collector, for two reasons now
// gone: the objects each pass left waiting for their finalizers were never finalized (the player
// runs finalizers at each frame's end; the benchmark did not), so they and all they referenced stayed
// and every collection marked more (the pass slowed the longer it ran: 16 us over 56,000 passes, 245
// us over 445,000); and a marker thread per processor was woken at every refill and collection. The
// pass allocates about 7.6 KB of managed objects (the layout's groups and entries are made afresh by
// every layout event, as the layout rules require). Measured before (medians of 5, load 18-21): 283 us
// (39.6 us CPU) against 4.69 us (60x wall, 8.4x CPU); after, 11.7-12.7 us against 4.6 us (2.6x).
//
// Everything runs on the main thread (the collector scans its stack).

#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Benchmarks/BenchGUIRecording.h"
#include "Benchmarks/BenchManagedScene.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Game/Console/ConsoleWindow.h"
#include "Game/Core/GameAssembly.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Managed/RazezAraruz.IMGUIModule/TextEditor.h"
#include "Modules/IMGUI/IMGUIModule.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/IMGUI/GUIBindingSupport.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/HeapStatistics.h"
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

// ---- The console window's pass ----

constexpr int kLogEntries = 500;
// The window's texts: its button's caption and its own clear command.
constexpr char kConsoleTable[] = "Key,English\nInputLabel,>\nWindowCommandName,clear\n"
                                 "WindowCommandHelp,Clears the output.\n";

struct ConsoleScene
{
    BenchGUIRecordingDevice recording;
    Game::ConsoleWindow* window = nullptr;
    bool ready = false;

    bool Build()
    {
        if (!recording.Start("bench_imgui_controls"))
            return false;
        char folder[] = "/tmp/bench-console-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            return false;
        GameObject* holder = CreateGameObjectWithComponentsFlags("Console", true, 0, "Transform", nullptr);
        MonoBehaviour* behaviour =
            holder != nullptr ? AddScriptBehaviourOfClass(*holder, Game::ConsoleWindow::ManagedClass())
                              : nullptr;
        if (behaviour == nullptr)
            return false;
        window = static_cast<Game::ConsoleWindow*>(behaviour->GetInstance());
        window->m_StringTableText = scripting::StringNew(kConsoleTable);
        window->m_StorageFolder = scripting::StringNew(folder);
        window->m_RegisterBuiltIns = false;
        window->m_Visible = true;
        if (!window->EnsureInitialized())
            return false;
        for (int i = 0; i < kLogEntries; ++i)
            window->get_Console()->Announce(Game::CommandResult::New(
                i % 7 == 0 ? Game::CommandStatus::Warning : Game::CommandStatus::Info,
                ("log line " + std::to_string(i) + " of the console's output").c_str()));
        // The first pass makes the window's styles; without a font their lines measure nothing, so
        // every text style is given a line's fixed height (as a font would give it) and the log is
        // measured again: only the lines in view are drawn.
        IMGUIRepaintDisplay(0);
        recording.NextFrame();
        Game::ConsoleStyles* styles = window->m_Styles;
        if (styles == nullptr || !styles->m_Built)
            return false;
        for (Game::CommandStatus status :
             {Game::CommandStatus::Input, Game::CommandStatus::Success, Game::CommandStatus::Warning,
              Game::CommandStatus::Error, Game::CommandStatus::Info})
            static_cast<GUIStyleRecord*>(styles->StatusStyle(status)->nativeStyle)->values.m_FixedHeight = 16.0f;
        for (Game::ConsoleLogEntry& entry : window->View()->log.MutableEntries())
            entry.dirty = true;
        recording.WarmUp();
        return window->View()->log.Entries().size() == std::size_t(kLogEntries) &&
               window->View()->log.ContentHeight() == 16.0f * float(kLogEntries);
    }
};

// Kept to the process's end: the device is never taken down under the engine's own exit.
ConsoleScene& Console()
{
    static ConsoleScene* scene = new ConsoleScene;
    return *scene;
}

void BM_ConsolePass500_Engine(benchmark::State& state)
{
    ConsoleScene& scene = Console();
    if (!scene.ready)
    {
        state.SkipWithError("the OpenGL ES device, the GUI shaders or the console could not be made");
        return;
    }
    std::uint64_t draws = 0;
    const std::size_t heapBefore = scripting::HeapAllocatedBytes();
    for (auto _ : state)
        draws = scene.recording.RecordedRepaint(state);
    state.counters["draws_per_run"] = double(draws);
    // The collector's bytes allocated per pass (the frame's end, outside the timed part, included).
    state.counters["alloc_bytes"] =
        double(scripting::HeapAllocatedBytes() - heapBefore) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kLogEntries);
}
BENCHMARK(BM_ConsolePass500_Engine)->Name("ConsolePass500/Engine")->Unit(benchmark::kMicrosecond);

// The baseline's draw lists: positioned, coloured quads (four vertices, six indices each) and one
// command per clip rectangle.
struct PlainVertex
{
    float x, y, u, v;
    std::uint32_t colour;
};
struct PlainCommand
{
    float clipX, clipY, clipWidth, clipHeight;
    std::uint32_t firstIndex, indexCount;
};
struct PlainDrawList
{
    std::vector<PlainVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<PlainCommand> commands;

    void Clear()
    {
        vertices.clear();
        indices.clear();
        commands.clear();
    }
    void Clip(float x, float y, float width, float height)
    {
        commands.push_back(PlainCommand{x, y, width, height, std::uint32_t(indices.size()), 0});
    }
    void Quad(float x, float y, float width, float height, std::uint32_t colour)
    {
        const std::uint32_t base = std::uint32_t(vertices.size());
        vertices.push_back(PlainVertex{x, y, 0, 0, colour});
        vertices.push_back(PlainVertex{x + width, y, 1, 0, colour});
        vertices.push_back(PlainVertex{x + width, y + height, 1, 1, colour});
        vertices.push_back(PlainVertex{x, y + height, 0, 1, colour});
        for (std::uint32_t corner : {0u, 1u, 2u, 0u, 2u, 3u})
            indices.push_back(base + corner);
        commands.back().indexCount += 6;
    }
    void Text(const std::string& text, float x, float y, std::uint32_t colour)
    {
        for (char c : text)
        {
            if (c != ' ')
                Quad(x, y, 7.0f, 14.0f, colour);
            x += 8.0f;
        }
    }
};

struct PlainConsole
{
    std::vector<std::string> lines;
    std::vector<float> heights;
    float offset = 0.0f;
    PlainDrawList list;

    // One pass over a 750-wide screen: the title, the log with its scroll bar and the lines in view,
    // the input field and its button; the number of quads.
    std::size_t Pass()
    {
        list.Clear();
        const float width = 750.0f, row = 22.0f, bar = 15.0f;
        list.Clip(0, 0, width, 400);
        list.Quad(2, 2, width - 4, row - 4, 0xff404040u);
        list.Text("Developer console", width / 2 - 68, 4, 0xffffffffu);
        const float logY = row + 2, logHeight = 400 - 2 * row - 4;
        list.Quad(2, logY, width - 4, logHeight, 0xff404040u);
        float content = 0.0f;
        for (float height : heights)
            content += height;
        offset = content > logHeight ? content - logHeight : 0.0f;
        list.Clip(2, logY, width - 4, logHeight);
        if (content > logHeight)
        {
            list.Quad(width - 2 - bar, logY, bar, logHeight, 0xff303030u);
            list.Quad(width - 2 - bar, logY + logHeight * offset / content, bar,
                      logHeight * logHeight / content, 0xff808080u);
        }
        float y = 0.0f;
        for (std::size_t i = 0; i < lines.size(); ++i)
        {
            if (y < offset + logHeight && offset <= y + heights[i])
                list.Text(lines[i], 6, logY + y - offset, i % 7 == 0 ? 0xff80ffffu : 0xffe0e0e0u);
            y += heights[i];
        }
        list.Clip(0, 0, width, 400);
        const float inputY = 400 - row + 2;
        list.Quad(2, inputY, width - 4, row - 4, 0xff404040u);
        list.Quad(8, inputY, 0.8f * (width - 4) - 12, row - 4, 0xff202020u);
        list.Quad(2 + 0.8f * (width - 4) + 2, inputY + 2, 0.2f * (width - 4) - 4, row - 8, 0xff606060u);
        list.Text(">", 2 + 0.9f * (width - 4), inputY + 2, 0xffffffffu);
        return list.indices.size() / 6;
    }
};

void BM_ConsolePass500_PlainDrawLists(benchmark::State& state)
{
    PlainConsole console;
    for (int i = 0; i < kLogEntries; ++i)
    {
        console.lines.push_back("log line " + std::to_string(i) + " of the console's output");
        console.heights.push_back(16.0f);
    }
    std::size_t quads = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(quads = console.Pass());
    state.counters["quads_per_run"] = double(quads);
    state.SetItemsProcessed(state.iterations() * kLogEntries);
}
BENCHMARK(BM_ConsolePass500_PlainDrawLists)
    ->Name("ConsolePass500/PlainDrawLists")
    ->Unit(benchmark::kMicrosecond);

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
        StartManagedBenchmarkScene({RazezAraruz::kIMGUIModuleFileName, Game::kGameImageName}) &&
        StartIMGUIModule();
    // Without an OpenGL ES context the console's row reports it; the other rows still run.
    if (started)
        Console().ready = Console().Build();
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
