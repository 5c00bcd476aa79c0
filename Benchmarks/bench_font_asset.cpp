// The font asset and the data builder's SDF fonts on their hot paths, each beside FreeType itself:
// - GlyphLookup1000: the glyph records of a 1,000-character text looked up in a built character
//   table (/Engine), against FT_Get_Char_Index and FT_Get_Advance for the same characters on the face
//   the font was made from (/FreeTypeCharIndex).
// - SdfAtlas: the whole SDF font build of 191 codes at 48 pixels, spread 5: renders, shelf packing,
//   atlas copy and kerning of every pair (/Builder), against FreeType's SDF renders of the same codes
//   alone (/FreeTypeAlone).
// Memory per glyph (the record and its lookup entry) is reported as "bytes_per_glyph".

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_MODULE_H

#include "Benchmarks/BenchmarkMain.h"
#include "Managed/TextMesh/Assets/FontAsset.h"
#include "ScriptingRuntime/HeapStatistics.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tools/PlayerDataBuilder/PlayerDataSdfFonts.h"

namespace
{
constexpr int kPointSize = 48;
constexpr int kSpread = 5;

std::vector<int32_t> FontCodes()
{
    std::vector<int32_t> codes;
    for (int32_t code = 32; code <= 126; ++code)
        codes.push_back(code);
    for (int32_t code = 160; code <= 255; ++code)
        codes.push_back(code);
    return codes;
}

// A 1,000-character text of the font's printable codes, in a fixed scrambled order.
std::vector<int32_t> Text()
{
    std::vector<int32_t> text;
    uint32_t state = 12345;
    for (int i = 0; i < 1000; ++i)
    {
        state = state * 1103515245u + 12345u;
        text.push_back(32 + int32_t((state >> 16) % 95));
    }
    return text;
}

SdfFontFace Face()
{
    SdfFontFace face;
    std::string error;
    FindSdfFontFace("DejaVu Sans", "Book", face, error);
    return face;
}

struct FreeType
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    explicit FreeType(const SdfFontFace& from)
    {
        FT_Init_FreeType(&library);
        FT_Int spread = kSpread;
        FT_Property_Set(library, "sdf", "spread", &spread);
        if (FT_New_Face(library, from.file.c_str(), from.index, &face) == 0)
            FT_Set_Pixel_Sizes(face, 0, kPointSize);
    }
    ~FreeType()
    {
        if (face != nullptr)
            FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
};

// A font asset made from the builder's records (outside the engine: no engine object behind it).
TextMesh::TMP_FontAsset* MakeFont(const SdfFontBuild& build)
{
    auto* font =
        static_cast<TextMesh::TMP_FontAsset*>(scripting::ObjectNew(TextMesh::TMP_FontAsset::ManagedClass()));
    font->tabSize = 10;
    TextMesh::TMP_FaceInfo* face = TextMesh::TMP_FaceInfo::New();
    face->pointSize = kPointSize;
    face->ascender = build.ascender;
    face->descender = build.descender;
    face->atlasPadding = kSpread;
    face->atlasWidth = float(build.atlasWidth);
    face->atlasHeight = float(build.atlasHeight);
    font->faceInfo = face;
    font->glyphList = scripting::List<TextMesh::TMP_Glyph*>::New();
    for (const SdfFontGlyph& g : build.glyphs)
    {
        TextMesh::TMP_Glyph* glyph = TextMesh::TMP_Glyph::New();
        glyph->id = g.code;
        glyph->x = g.x;
        glyph->y = g.y;
        glyph->width = g.width;
        glyph->height = g.height;
        glyph->xOffset = g.xOffset;
        glyph->yOffset = g.yOffset;
        glyph->xAdvance = g.xAdvance;
        glyph->scale = 1;
        font->glyphList->Add(glyph);
    }
    return font;
}

void BM_GlyphLookup1000_Engine(benchmark::State& state)
{
    SdfFontBuild build;
    std::string error;
    if (!BuildSdfFont(Face(), kPointSize, kSpread, FontCodes(), build, error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::size_t before = scripting::HeapAllocatedBytes();
    TextMesh::TMP_FontAsset* font = MakeFont(build);
    TextMesh::TMP_GlyphLookup* lookup = font->get_characterLookup();
    const std::size_t bytes = scripting::HeapAllocatedBytes() - before;
    const std::vector<int32_t> text = Text();
    for (auto _ : state)
    {
        float advance = 0;
        for (int32_t code : text)
        {
            TextMesh::TMP_Glyph* glyph = nullptr;
            if (lookup->TryGetValue(code, glyph))
                advance += glyph->xAdvance;
        }
        benchmark::DoNotOptimize(advance);
    }
    state.counters["bytes_per_glyph"] = double(bytes) / double(lookup->GetCount());
    benchmark::DoNotOptimize(font);
}

void BM_GlyphLookup1000_FreeTypeCharIndex(benchmark::State& state)
{
    FreeType ft(Face());
    if (ft.face == nullptr)
    {
        state.SkipWithError("no face");
        return;
    }
    const std::vector<int32_t> text = Text();
    for (auto _ : state)
    {
        FT_Fixed advance = 0;
        for (int32_t code : text)
        {
            const FT_UInt index = FT_Get_Char_Index(ft.face, FT_ULong(code));
            FT_Fixed one = 0;
            if (index != 0 && FT_Get_Advance(ft.face, index, FT_LOAD_NO_HINTING, &one) == 0)
                advance += one;
        }
        benchmark::DoNotOptimize(advance);
    }
}

void BM_SdfAtlas_Builder(benchmark::State& state)
{
    const SdfFontFace face = Face();
    const std::vector<int32_t> codes = FontCodes();
    for (auto _ : state)
    {
        SdfFontBuild build;
        std::string error;
        if (!BuildSdfFont(face, kPointSize, kSpread, codes, build, error))
        {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(build.atlas.data());
    }
}

void BM_SdfAtlas_FreeTypeAlone(benchmark::State& state)
{
    const SdfFontFace face = Face();
    const std::vector<int32_t> codes = FontCodes();
    for (auto _ : state)
    {
        FreeType ft(face);
        for (int32_t code : codes)
        {
            const FT_UInt index = FT_Get_Char_Index(ft.face, FT_ULong(code));
            if (FT_Load_Glyph(ft.face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
                ft.face->glyph->outline.n_points > 0)
                FT_Render_Glyph(ft.face->glyph, FT_RENDER_MODE_SDF);
            benchmark::DoNotOptimize(ft.face->glyph->bitmap.buffer);
        }
    }
}
} // namespace

BENCHMARK(BM_GlyphLookup1000_Engine)->Name("BM_GlyphLookup1000/Engine");
BENCHMARK(BM_GlyphLookup1000_FreeTypeCharIndex)->Name("BM_GlyphLookup1000/FreeTypeCharIndex");
BENCHMARK(BM_SdfAtlas_Builder)->Name("BM_SdfAtlas/Builder")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdfAtlas_FreeTypeAlone)->Name("BM_SdfAtlas/FreeTypeAlone")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The collector scans the main thread's stack, which runs every benchmark.
    scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    return RunSelectedBenchmarks(argc, argv);
}
