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

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include "Benchmarks/BenchManagedScene.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Managed/TextMesh/TextComponents/SubMesh.h"
#include "Managed/TextMesh/TextComponents/Tests/BuilderShapedTextAssets.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Runtime/Definitions/ResourcesCalls.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/Runtime.h"

namespace
{
constexpr int kPixels = 36;
constexpr float kWrapWidth = 300.0f;

texttests::BuilderShapedAssets g_Assets;

RazezAraruz::Object* LoadResource(scripting::String* path, scripting::SystemType*)
{
    return texttests::BuilderShapedResource(g_Assets, path);
}

// The engine with the assets and one interface text on a game object; null when it did not start.
TextMesh::TMP_UIText* Text()
{
    static TextMesh::TMP_UIText* const text = []() -> TextMesh::TMP_UIText*
    {
        if (!StartManagedBenchmarkScene({RazezAraruz::kUIModuleFileName, RazezAraruz::kUIFileName}))
            return nullptr;
        scripting::InternalCallRegisterTyped(icall::Resources::Load,
                                             reinterpret_cast<scripting::InternalCallFunction>(&LoadResource),
                                             scripting::InternalCallTypeText<RazezAraruz::Object*(
                                                 scripting::String*, scripting::SystemType*)>());
        g_Assets = texttests::MakeBuilderShapedAssets();
        if (g_Assets.sans == nullptr || g_Assets.settings == nullptr)
            return nullptr;
        RazezAraruz::GameObject* object = TextMesh::NewObjectWithComponent(
            scripting::StringNew("Bench text"), RazezAraruz::RectTransform::ManagedClass());
        auto* t = object != nullptr ? object->AddComponent<TextMesh::TMP_UIText>() : nullptr;
        if (t == nullptr)
            return nullptr;
        scripting::GCHandleNew(t, false);
        t->m_FontAsset = g_Assets.sans;
        t->m_SharedMaterial = g_Assets.sans->material;
        t->m_FontSize = static_cast<float>(kPixels);
        t->m_Kerning = true;
        t->m_Orthographic = true;
        return t;
    }();
    if (text == nullptr)
        std::fprintf(stderr, "bench_text_prepass: the engine or its text did not start\n");
    return text;
}

const char* const kWords[] = {"Vantorel", "puzzles", "tile", "board", "move", "the",  "a",    "quick",
                              "levels",   "solved",  "star", "light", "path", "turn", "gate", "stone"};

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
    std::u32string text;
    for (int word = 0; text.size() < 1000; ++word)
    {
        for (const char* c = kWords[(word * 7) % 16]; *c != '\0'; ++c)
            text += static_cast<char32_t>(*c);
        text += U' ';
    }
    text.resize(1000);
    return text;
}

scripting::Array* CodeArray(const std::u32string& text)
{
    scripting::Array* codes = scripting::collections::NewStorage(
        scripting::collections::ElementClassOf<std::int32_t>(), text.size() + 1);
    for (std::size_t i = 0; i < text.size(); ++i)
        scripting::ArrayData<std::int32_t>(codes)[i] = static_cast<std::int32_t>(text[i]);
    scripting::GCHandleNew(codes, false);
    return codes;
}

// DejaVu Sans through fontconfig, at 36 pixels; null without it.
FT_Face Face()
{
    static FT_Face const face = []() -> FT_Face
    {
        FcConfig* config = FcInitLoadConfigAndFonts();
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans:style=Book"));
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        FcChar8* file = nullptr;
        FT_Library library = nullptr;
        FT_Face made = nullptr;
        if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
            FT_Init_FreeType(&library) == 0 &&
            FT_New_Face(library, reinterpret_cast<const char*>(file), 0, &made) == 0)
            FT_Set_Pixel_Sizes(made, 0, kPixels);
        if (match != nullptr)
            FcPatternDestroy(match);
        FcPatternDestroy(pattern);
        return made;
    }();
    return face;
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
