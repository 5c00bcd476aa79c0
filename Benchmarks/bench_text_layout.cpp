// The text package's generation pass beside plain library layout loops:
// - Generate1000: a 1,000-character paragraph, justified and kerned, wrapped at 300 on an interface
//   text in the builder-shaped sans face at 36 pixels through BuildTextGeometry, layout and mesh
//   buffers without the upload (/Engine), against FreeType's advances and kerning of DejaVu Sans at
//   36 pixels with a greedy word wrap at 300 and the quad corners written into arrays
//   (/FreeTypeLayoutLoop; goal within 2x) and against hb_shape of the paragraph followed by the same
//   wrap and quads (/HarfBuzzLayoutLoop; goal within 1.2x).
// - Regenerate100: 100 interface texts of 40 characters, each given a changed text once per
//   iteration and laid out again (its pre-pass and generation pass, no upload) (/Engine), against the
//   FreeType loop over the same 100 texts (/FreeTypeLayoutLoop; goal within 2x).
// The engine cases start the engine (the fonts and the components need it). HarfBuzz is a benchmark
// peer only.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include <hb-ft.h>
#include <hb.h>

#include "Benchmarks/BenchTextMesh.h"
#include "Benchmarks/BenchmarkMain.h"
#include "ScriptingRuntime/Runtime.h"

namespace
{
constexpr float kWrapWidth = 300.0f;
constexpr std::int32_t kTopJustified = 256 + 8;
constexpr int kTexts = 100;
constexpr std::size_t kShortLength = 40;

// One glyph placed by a library loop: its pen advance and its box from the pen (pixels, y up).
struct PlacedGlyph
{
    char32_t code;
    float advance;
    float left, top, width, height;
};

// The greedy wrap at kWrapWidth (a word that does not fit moves whole to the next line) with each
// glyph's four corners written into `corners` (x, y per corner); the line count.
int WrapAndWriteQuads(const std::vector<PlacedGlyph>& glyphs, float lineHeight, std::vector<float>& corners)
{
    corners.resize(glyphs.size() * 8);
    float x = 0.0f;
    float y = 0.0f;
    std::size_t wordStart = 0;
    float wordX = 0.0f;
    int lines = 1;
    for (std::size_t i = 0; i < glyphs.size(); ++i)
    {
        const PlacedGlyph& g = glyphs[i];
        if (g.code == U' ')
        {
            x += g.advance;
            wordStart = i + 1;
            wordX = x;
            continue;
        }
        if (x + g.advance > kWrapWidth && wordX > 0.0f)
        {
            // The word so far moves to the start of the next line.
            const float shift = wordX;
            y -= lineHeight;
            for (std::size_t k = wordStart; k < i; ++k)
                for (int c = 0; c < 4; ++c)
                {
                    corners[k * 8 + c * 2] -= shift;
                    corners[k * 8 + c * 2 + 1] -= lineHeight;
                }
            x -= shift;
            wordX = 0.0f;
            ++lines;
        }
        const float l = x + g.left;
        const float t = y + g.top;
        const float r = l + g.width;
        const float b = t - g.height;
        float* q = &corners[i * 8];
        q[0] = l, q[1] = b, q[2] = l, q[3] = t, q[4] = r, q[5] = t, q[6] = r, q[7] = b;
        x += g.advance;
    }
    return lines;
}

// FreeType's advances, kerning and glyph boxes for the text, then the wrap and quads.
int FreeTypeLayout(FT_Face face, const std::u32string& text, std::vector<PlacedGlyph>& glyphs,
                   std::vector<float>& corners)
{
    glyphs.clear();
    FT_UInt previous = 0;
    for (char32_t c : text)
    {
        const FT_UInt glyph = FT_Get_Char_Index(face, c);
        PlacedGlyph placed{c, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0)
        {
            const FT_Glyph_Metrics& m = face->glyph->metrics;
            placed.advance = static_cast<float>(face->glyph->linearHoriAdvance) / 65536.0f;
            placed.left = static_cast<float>(m.horiBearingX) / 64.0f;
            placed.top = static_cast<float>(m.horiBearingY) / 64.0f;
            placed.width = static_cast<float>(m.width) / 64.0f;
            placed.height = static_cast<float>(m.height) / 64.0f;
        }
        if (previous != 0)
        {
            FT_Vector delta{};
            FT_Get_Kerning(face, previous, glyph, FT_KERNING_UNFITTED, &delta);
            placed.advance += static_cast<float>(delta.x) / 64.0f;
        }
        previous = glyph;
        glyphs.push_back(placed);
    }
    return WrapAndWriteQuads(glyphs, static_cast<float>(face->size->metrics.height) / 64.0f, corners);
}

// An interface text laying out without uploading, wrapped and justified in 300 x 100,000.
TextMesh::TMP_UIText* LayoutText(const char* name)
{
    TextMesh::TMP_UIText* t = benchtext::NewText(name);
    if (t == nullptr)
        return nullptr;
    t->get_rectTransform()->set_sizeDelta(RazezAraruz::Vector2{kWrapWidth, 100000.0f});
    t->m_MarginWidth = kWrapWidth;
    t->m_MarginHeight = 100000.0f;
    t->m_WordWrap = true;
    t->m_Alignment = kTopJustified;
    t->m_RenderMode = TextMesh::kRenderModeLayoutOnly;
    return t;
}

void Generate(TextMesh::TMP_UIText* t)
{
    t->m_GenerationPassCount = 0;
    t->BuildTextGeometry();
}

void BM_Generate1000_Engine(benchmark::State& state)
{
    static TextMesh::TMP_UIText* const text = LayoutText("Generate1000");
    if (text == nullptr)
    {
        state.SkipWithError("the engine did not start");
        return;
    }
    scripting::Array* codes = benchtext::CodeArray(benchtext::Paragraph(1000));
    text->m_CharCodes = codes;
    text->SizeTextArrays(codes);
    for (auto _ : state)
    {
        Generate(text);
        benchmark::DoNotOptimize(text->m_TextInfo->lineCount);
    }
    state.counters["characters"] = text->m_TextInfo->characterCount;
    state.counters["lines"] = text->m_TextInfo->lineCount;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 1000);
}

void BM_Generate1000_FreeTypeLayoutLoop(benchmark::State& state)
{
    FT_Face face = benchtext::Face();
    if (face == nullptr)
    {
        state.SkipWithError("no DejaVu Sans");
        return;
    }
    const std::u32string text = benchtext::Paragraph(1000);
    std::vector<PlacedGlyph> glyphs;
    std::vector<float> corners;
    int lines = 0;
    for (auto _ : state)
    {
        lines = FreeTypeLayout(face, text, glyphs, corners);
        benchmark::DoNotOptimize(corners.data());
    }
    state.counters["lines"] = lines;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 1000);
}

void BM_Generate1000_HarfBuzzLayoutLoop(benchmark::State& state)
{
    FT_Face face = benchtext::Face();
    if (face == nullptr)
    {
        state.SkipWithError("no DejaVu Sans");
        return;
    }
    const std::u32string text = benchtext::Paragraph(1000);
    hb_font_t* font = hb_ft_font_create_referenced(face);
    hb_buffer_t* buffer = hb_buffer_create();
    const float lineHeight = static_cast<float>(face->size->metrics.height) / 64.0f;
    std::vector<PlacedGlyph> glyphs;
    std::vector<float> corners;
    int lines = 0;
    for (auto _ : state)
    {
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(text.data()),
                            static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font, buffer, nullptr, 0);
        unsigned int count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, &count);
        glyphs.clear();
        for (unsigned int i = 0; i < count; ++i)
        {
            hb_glyph_extents_t extents{};
            hb_font_get_glyph_extents(font, info[i].codepoint, &extents);
            glyphs.push_back(PlacedGlyph{
                text[info[i].cluster], static_cast<float>(position[i].x_advance) / 64.0f,
                static_cast<float>(position[i].x_offset + extents.x_bearing) / 64.0f,
                static_cast<float>(position[i].y_offset + extents.y_bearing) / 64.0f,
                static_cast<float>(extents.width) / 64.0f, static_cast<float>(-extents.height) / 64.0f});
        }
        lines = WrapAndWriteQuads(glyphs, lineHeight, corners);
        benchmark::DoNotOptimize(corners.data());
    }
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    state.counters["lines"] = lines;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 1000);
}

// The two versions of each short text: words from a different place of the list.
std::u32string ShortText(int text, int version)
{
    return benchtext::Paragraph(kShortLength, text * 3 + version * 5);
}

void BM_Regenerate100_Engine(benchmark::State& state)
{
    struct Texts
    {
        std::vector<TextMesh::TMP_UIText*> texts;
        std::vector<scripting::Array*> codes[2];
    };
    static const Texts made = []
    {
        Texts m;
        for (int k = 0; k < kTexts; ++k)
        {
            TextMesh::TMP_UIText* t = LayoutText("Regenerate100");
            if (t == nullptr)
                return Texts{};
            m.texts.push_back(t);
            for (int version = 0; version < 2; ++version)
                m.codes[version].push_back(benchtext::CodeArray(ShortText(k, version)));
        }
        return m;
    }();
    if (made.texts.size() != static_cast<std::size_t>(kTexts))
    {
        state.SkipWithError("the engine did not start");
        return;
    }
    int version = 0;
    std::int32_t lines = 0;
    for (auto _ : state)
    {
        version ^= 1;
        lines = 0;
        for (int k = 0; k < kTexts; ++k)
        {
            TextMesh::TMP_UIText* t = made.texts[k];
            scripting::Array* codes = made.codes[version][k];
            t->m_CharCodes = codes;
            t->SizeTextArrays(codes);
            Generate(t);
            lines += t->m_TextInfo->lineCount;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = lines;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kTexts);
}

void BM_Regenerate100_FreeTypeLayoutLoop(benchmark::State& state)
{
    FT_Face face = benchtext::Face();
    if (face == nullptr)
    {
        state.SkipWithError("no DejaVu Sans");
        return;
    }
    std::vector<std::u32string> texts[2];
    for (int k = 0; k < kTexts; ++k)
        for (int version = 0; version < 2; ++version)
            texts[version].push_back(ShortText(k, version));
    std::vector<PlacedGlyph> glyphs;
    std::vector<float> corners[kTexts];
    int version = 0;
    int lines = 0;
    for (auto _ : state)
    {
        version ^= 1;
        lines = 0;
        for (int k = 0; k < kTexts; ++k)
            lines += FreeTypeLayout(face, texts[version][k], glyphs, corners[k]);
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = lines;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kTexts);
}
} // namespace

BENCHMARK(BM_Generate1000_Engine)->Name("BM_Generate1000/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Generate1000_FreeTypeLayoutLoop)
    ->Name("BM_Generate1000/FreeTypeLayoutLoop")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Generate1000_HarfBuzzLayoutLoop)
    ->Name("BM_Generate1000/HarfBuzzLayoutLoop")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Regenerate100_Engine)->Name("BM_Regenerate100/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Regenerate100_FreeTypeLayoutLoop)
    ->Name("BM_Regenerate100/FreeTypeLayoutLoop")
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // The collector scans the main thread's stack, which runs every benchmark.
    scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    return RunSelectedBenchmarks(argc, argv);
}
