// A text component's input conversion on its hot path, beside a plain loop:
// - StringToCodes4K: a 4 KiB stored text holding escapes (\n, \t, \u....) and surrogate pairs,
//   converted into the component's character codes with escapes on (/Engine), against a plain
//   UTF-16 to UTF-32 loop over the same units into a reserved vector (/PlainLoop), which reads no
//   escapes. The conversion is timed alone: the array-sizing pass that follows it in a text's
//   update has its own benchmark.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Benchmarks/BenchmarkMain.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

namespace
{
TextMesh::TMP_UIText* g_Text = nullptr;

// 4,096 UTF-16 units: words, an escaped line feed and tab, a four-digit escape and an emoji (a
// surrogate pair) in every 64-unit stretch.
std::u16string Input()
{
    const std::u16string stretch = u"Level 12 cleared\\n\\tScore: 4820 \\u00e9t\u00e9 \U0001F600 moves left: 7, ";
    std::u16string text;
    while (text.size() + stretch.size() <= 4096)
        text += stretch;
    while (text.size() < 4096)
        text.push_back(u'x');
    return text;
}

void QuietManagedLog(RazezAraruz::LogType, scripting::String*, RazezAraruz::Object*) {}

void BM_StringToCodes4K_Engine(benchmark::State& state)
{
    const std::u16string units = Input();
    scripting::String* text = scripting::StringNewUtf16(units.data(), units.size());
    scripting::GCHandleNew(text, false);
    g_Text->m_ParseEscapes = true;
    for (auto _ : state)
    {
        g_Text->m_Text = text;
        g_Text->m_InputSource = 0;
        g_Text->StringToCodes(text);
        benchmark::DoNotOptimize(g_Text->CharacterCodeCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(units.size() * 2));
}

void BM_StringToCodes4K_PlainLoop(benchmark::State& state)
{
    const std::u16string units = Input();
    std::vector<int32_t> codes;
    codes.reserve(units.size() + 1);
    for (auto _ : state)
    {
        codes.clear();
        for (size_t i = 0; i < units.size(); ++i)
        {
            const char16_t unit = units[i];
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                units[i + 1] <= 0xDFFF)
            {
                codes.push_back(0x10000 + ((int32_t(unit) - 0xD800) << 10) + (int32_t(units[i + 1]) - 0xDC00));
                ++i;
            }
            else
                codes.push_back(unit);
        }
        codes.push_back(0);
        benchmark::DoNotOptimize(codes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(units.size() * 2));
}
} // namespace

BENCHMARK(BM_StringToCodes4K_Engine)->Name("BM_StringToCodes4K/Engine");
BENCHMARK(BM_StringToCodes4K_PlainLoop)->Name("BM_StringToCodes4K/PlainLoop");

int main(int argc, char** argv)
{
    scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    scripting::InternalCallRegisterTyped(
        RazezAraruz::DebugLogHandler::s_Internal_Log.Signature(),
        reinterpret_cast<scripting::InternalCallFunction>(&QuietManagedLog),
        scripting::InternalCallTypeText<void(RazezAraruz::LogType, scripting::String*, RazezAraruz::Object*)>());
    g_Text = static_cast<TextMesh::TMP_UIText*>(scripting::ObjectNew(TextMesh::TMP_UIText::ManagedClass()));
    g_Text->Construct();
    scripting::GCHandleNew(g_Text, false);
    return RunSelectedBenchmarks(argc, argv);
}
