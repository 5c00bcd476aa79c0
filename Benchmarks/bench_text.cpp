// Text rendering against established libraries doing the same work, in one run:
//   Rasterize256  256 characters (from the space on) rendered at 32 pixels from DejaVu Sans
//                 (Engine: RasterizeGlyph through the font's faces; FreeType: FT_Load_Char with
//                 rendering on the same face and the engine's load flags, the library the engine
//                 calls underneath)
//   Layout1000    a 1,000-character paragraph wrapped at 600 pixels into glyph quads at 16 pixels,
//                 the glyphs already cached (Engine: the layout generator, its request included;
//                 HarfBuzz: hb_shape of the same text with FreeType metrics, a greedy wrap at spaces
//                 and one quad a glyph)
// Goals: rasterising within 1.15x of FreeType, layout no slower than HarfBuzz. The layout cases
// report bytes_per_glyph, the font's bytes for each cached glyph besides its texels (goal: at most
// 128).

#include <benchmark/benchmark.h>

#include <hb-ft.h>
#include <hb.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cfloat>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Modules/TextRendering/FontFaces.h"
#include "Modules/TextRendering/FontImpl.h"
#include "Modules/TextRendering/FontRasterizer.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/Tests/DynamicFontSupport.h"
#include "Modules/TextRendering/TextMeshGenerator.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
const char kFace[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kRasterSize = 32;
constexpr int kLayoutSize = 16;
constexpr float kWrapWidth = 600.0f;

struct Fixture
{
    std::string bytes;
    Font* font = nullptr;
    std::u16string paragraph;
    std::string paragraphUtf8;
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    Fixture()
    {
        std::ifstream in(kFace, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        StartDynamicFontClasses();
        GetGraphicsCaps().maxTextureSize = 4096;
        font = NewDynamicFont(bytes, kLayoutSize, {}, NewGlyphTexture());

        const char* const words[] = {"the",    "quick",   "brown",  "fox",   "jumps", "over",  "lazy",
                                     "dog",    "while",   "seven",  "small", "boats", "drift", "past",
                                     "silent", "harbour", "lights", "under", "a",     "pale",  "moon"};
        for (size_t i = 0; paragraphUtf8.size() < 1000; ++i)
        {
            if (!paragraphUtf8.empty())
                paragraphUtf8 += ' ';
            paragraphUtf8 += words[(i * 7 + 3) % (sizeof(words) / sizeof(words[0]))];
        }
        paragraphUtf8.resize(1000);
        for (char c : paragraphUtf8)
            paragraph.push_back(char16_t(c));

        FT_Init_FreeType(&library);
        FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()), FT_Long(bytes.size()), 0,
                           &face);
    }
};

Fixture& Get()
{
    static Fixture* fixture = new Fixture();
    return *fixture;
}

void BM_Rasterize256_Engine(benchmark::State& state)
{
    FontImpl& impl = Get().font->GetImpl();
    for (auto _ : state)
    {
        for (uint32_t c = 32; c < 32 + 256; ++c)
        {
            RasterizedGlyph glyph;
            benchmark::DoNotOptimize(RasterizeGlyph(impl, glyph, c, kRasterSize, 1.0f, 0));
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 256);
}
BENCHMARK(BM_Rasterize256_Engine)->Name("Rasterize256/Engine");

void BM_Rasterize256_FreeType(benchmark::State& state)
{
    FT_Face face = Get().face;
    FT_Set_Pixel_Sizes(face, 0, kRasterSize);
    // The load flags the engine renders rendering mode 0 with.
    const FT_Int32 flags = GlyphLoadFlags(0) | FT_LOAD_RENDER;
    for (auto _ : state)
    {
        for (FT_ULong c = 32; c < 32 + 256; ++c)
        {
            FT_Load_Char(face, c, flags);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 256);
}
BENCHMARK(BM_Rasterize256_FreeType)->Name("Rasterize256/FreeType");

double BytesPerCachedGlyph(const FontImpl& impl)
{
    const size_t glyphs = impl.m_GlyphLookup.size();
    if (glyphs == 0)
        return 0.0;
    // A set node holds the corner and about four words of links and colour.
    const size_t bytes =
        (impl.m_CharacterRects.capacity() + impl.m_GlyphLookup.capacity()) * sizeof(CharacterInfo) +
        impl.m_UsedRects.capacity() * sizeof(PackedRect) +
        impl.m_FreeCorners.size() * (sizeof(PackingCorner) + 4 * sizeof(void*));
    return double(bytes) / double(glyphs);
}

void BM_Layout1000_Engine(benchmark::State& state)
{
    Fixture& f = Get();
    TextMeshSettings settings;
    settings.fontSize = kLayoutSize;
    settings.richText = false;
    settings.box = Vector2f(kWrapWidth, FLT_MAX);
    settings.generateOutOfBounds = true;
    dynamic_array<UIVertex> vertices(4 * (f.paragraph.size() + 1), kMemDynamicArray);
    const auto* text = reinterpret_cast<const uint16_t*>(f.paragraph.data());
    for (auto _ : state)
    {
        TextMeshGenerator layout(text, int32_t(f.paragraph.size()), *f.font, settings, vertices);
        layout.Begin();
        benchmark::DoNotOptimize(layout.Generate(nullptr));
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(f.paragraph.size()));
    state.counters["bytes_per_glyph"] = BytesPerCachedGlyph(f.font->GetImpl());
}
BENCHMARK(BM_Layout1000_Engine)->Name("Layout1000/Engine");

struct Quad
{
    float x, y, w, h;
};

void BM_Layout1000_HarfBuzz(benchmark::State& state)
{
    Fixture& f = Get();
    FT_Set_Pixel_Sizes(f.face, 0, kLayoutSize);
    hb_font_t* font = hb_ft_font_create_referenced(f.face);
    hb_buffer_t* buffer = hb_buffer_create();
    std::vector<Quad> quads(f.paragraphUtf8.size());
    const float lineHeight = float(f.face->size->metrics.height) / 64.0f;
    for (auto _ : state)
    {
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf8(buffer, f.paragraphUtf8.data(), int(f.paragraphUtf8.size()), 0,
                           int(f.paragraphUtf8.size()));
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
        // Greedy wrap: a word that passes the width moves to the next line from its first glyph.
        float x = 0.0f, y = 0.0f, wordX = 0.0f;
        unsigned wordStart = 0;
        for (unsigned i = 0; i < count; ++i)
        {
            const bool space = f.paragraphUtf8[info[i].cluster] == ' ';
            const float advance = float(pos[i].x_advance) / 64.0f;
            if (space)
            {
                x += advance;
                wordStart = i + 1;
                wordX = x;
                quads[i] = Quad{0, 0, 0, 0};
                continue;
            }
            if (x + advance > kWrapWidth && wordStart < i)
            {
                y += lineHeight;
                for (unsigned k = wordStart; k < i; ++k)
                    quads[k].x -= wordX;
                x -= wordX;
                wordX = 0.0f;
            }
            hb_glyph_extents_t extents;
            hb_font_get_glyph_extents(font, info[i].codepoint, &extents);
            quads[i] = Quad{x + float(pos[i].x_offset + extents.x_bearing) / 64.0f,
                            y - float(extents.y_bearing) / 64.0f, float(extents.width) / 64.0f,
                            float(-extents.height) / 64.0f};
            x += advance;
        }
        benchmark::DoNotOptimize(quads.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(f.paragraphUtf8.size()));
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
}
BENCHMARK(BM_Layout1000_HarfBuzz)->Name("Layout1000/HarfBuzz");
} // namespace

BENCHMARK_MAIN();
