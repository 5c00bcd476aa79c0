// A text component's array-sizing pre-pass and measuring pass, each beside a plain library form:
// - SizeTextArrays4K: 4 KiB of rich text with 200 tags (bold, size, colour and a font change to the
//   serif face) through SizeTextArrays on an interface text over the builder-shaped fonts
//   (/Engine), against hb_shape of the same text without its tags on DejaVu Sans at 36 pixels
//   (/HarfBuzzShape). Goal: within 1x.
// - PreferredWidth1000: a 1,000-character paragraph wrapped at 300 through ComputePreferredValues
//   (/Engine), against FreeType's advances and kerning at 36 pixels summed with a greedy word wrap
//   at 300 (/FreeTypeAdvanceLoop). Goal: within 2x.
// Both engine cases start the engine (the fonts and the component need it). HarfBuzz is a benchmark
// peer only.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <hb-ft.h>
#include <hb.h>

#include "Benchmarks/BenchTextMesh.h"
#include "Benchmarks/BenchmarkMain.h"
#include "ScriptingRuntime/Runtime.h"

namespace
{
using benchtext::CodeArray;
using benchtext::Face;
using benchtext::kPixels;
using benchtext::kWords;
constexpr float kWrapWidth = 300.0f;

TextMesh::TMP_UIText* Text()
{
    static TextMesh::TMP_UIText* const text = benchtext::NewText("bench_text_prepass");
    return text;
}

// About 4 KiB of words; every other word opens or closes one of the four tags (200 tags in all).
struct RichText
{
    std::u32string markup;
    std::u32string plain;
};

RichText Text4K()
{
    const char* const opens[] = {"<b>", "<size=80%>", "<color=#FF8000>", "<font=\"DejaVu Serif SDF\">"};
    const char* const closes[] = {"</b>", "</size>", "</color>", "</font>"};
    RichText text;
    int tags = 0;
    auto append = [&text](const char* s, bool plain)
    {
        for (const char* c = s; *c != '\0'; ++c)
        {
            text.markup += static_cast<char32_t>(*c);
            if (plain)
                text.plain += static_cast<char32_t>(*c);
        }
    };
    for (int word = 0; text.markup.size() < 4096; ++word)
    {
        // Words 4k and 4k + 1 are wrapped in one tag pair while tags are left.
        const int kind = (word / 4) % 4;
        const bool opening = word % 4 == 0 && tags < 200;
        if (opening)
            append(opens[kind], false);
        append(kWords[word % 16], true);
        if (word % 4 == 1 && tags % 2 == 1)
            append(closes[kind], false);
        tags += opening || (word % 4 == 1 && tags % 2 == 1) ? 1 : 0;
        append(" ", true);
    }
    return text;
}

std::u32string Paragraph1000()
{
    return benchtext::Paragraph(1000);
}

void BM_SizeTextArrays4K_Engine(benchmark::State& state)
{
    TextMesh::TMP_UIText* text = Text();
    if (text == nullptr)
    {
        state.SkipWithError("the engine did not start");
        return;
    }
    const RichText rich = Text4K();
    scripting::Array* codes = CodeArray(rich.markup);
    text->m_CharCodes = codes;
    std::int32_t records = 0;
    for (auto _ : state)
    {
        records = text->SizeTextArrays(codes);
        benchmark::DoNotOptimize(records);
    }
    state.counters["records"] = records;
    state.counters["materials"] = text->m_TextInfo->materialCount;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(rich.markup.size()));
}

void BM_SizeTextArrays4K_HarfBuzzShape(benchmark::State& state)
{
    FT_Face face = Face();
    if (face == nullptr)
    {
        state.SkipWithError("no DejaVu Sans");
        return;
    }
    const RichText rich = Text4K();
    hb_font_t* font = hb_ft_font_create_referenced(face);
    hb_buffer_t* buffer = hb_buffer_create();
    for (auto _ : state)
    {
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(rich.plain.data()),
                            static_cast<int>(rich.plain.size()), 0, static_cast<int>(rich.plain.size()));
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font, buffer, nullptr, 0);
        benchmark::DoNotOptimize(hb_buffer_get_length(buffer));
    }
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(rich.markup.size()));
}

void BM_PreferredWidth1000_Engine(benchmark::State& state)
{
    TextMesh::TMP_UIText* text = Text();
    if (text == nullptr)
    {
        state.SkipWithError("the engine did not start");
        return;
    }
    scripting::Array* codes = CodeArray(Paragraph1000());
    text->m_CharCodes = codes;
    text->SizeTextArrays(codes);
    text->m_WordWrap = true;
    float width = 0.0f;
    for (auto _ : state)
    {
        text->m_AutoSizeUpper = text->m_MaxFontSize;
        text->m_AutoSizeLower = text->m_MinFontSize;
        text->m_WidthReduction = 0.0f;
        width = text->ComputePreferredValues(static_cast<float>(kPixels),
                                             RazezAraruz::Vector2{kWrapWidth, 32767.0f}, true)
                    .x;
        benchmark::DoNotOptimize(width);
    }
    text->m_WordWrap = false;
    state.counters["width"] = width;
}

void BM_PreferredWidth1000_FreeTypeAdvanceLoop(benchmark::State& state)
{
    FT_Face face = Face();
    if (face == nullptr)
    {
        state.SkipWithError("no DejaVu Sans");
        return;
    }
    const std::u32string text = Paragraph1000();
    float width = 0.0f;
    for (auto _ : state)
    {
        // Advances and kerning per character, a greedy wrap at the last space.
        float line = 0.0f;
        float atSpace = 0.0f;
        float total = 0.0f;
        FT_UInt previous = 0;
        for (char32_t c : text)
        {
            const FT_UInt glyph = FT_Get_Char_Index(face, c);
            float advance = 0.0f;
            if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0)
                advance = static_cast<float>(face->glyph->linearHoriAdvance) / 65536.0f;
            if (previous != 0)
            {
                FT_Vector delta{};
                FT_Get_Kerning(face, previous, glyph, FT_KERNING_UNFITTED, &delta);
                advance += static_cast<float>(delta.x) / 64.0f;
            }
            previous = glyph;
            if (c != U' ' && line + advance > kWrapWidth && atSpace > 0.0f)
            {
                total += atSpace;
                line -= atSpace;
                atSpace = 0.0f;
            }
            line += advance;
            if (c == U' ')
                atSpace = line;
        }
        width = total + line;
        benchmark::DoNotOptimize(width);
    }
    state.counters["width"] = width;
}
} // namespace

BENCHMARK(BM_SizeTextArrays4K_Engine)->Name("BM_SizeTextArrays4K/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SizeTextArrays4K_HarfBuzzShape)
    ->Name("BM_SizeTextArrays4K/HarfBuzzShape")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreferredWidth1000_Engine)->Name("BM_PreferredWidth1000/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreferredWidth1000_FreeTypeAdvanceLoop)
    ->Name("BM_PreferredWidth1000/FreeTypeAdvanceLoop")
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // The collector scans the main thread's stack, which runs every benchmark.
    scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    return RunSelectedBenchmarks(argc, argv);
}
