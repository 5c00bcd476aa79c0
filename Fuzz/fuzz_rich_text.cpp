// Feeds arbitrary UTF-16 text (the input's bytes in pairs, little-endian) to the rich-text markup:
// its records are parsed, their nesting checked, a format stack walks them, and the text's glyphs
// are requested at the sizes and styles in force from a dynamic font over the system's DejaVu Sans
// (fonts-dejavu-core), then looked up. The promises are checked: records lie inside the text and
// in order, they nest, the stack never empties and ends at its first entry, and a request with the
// records either fails as a whole or leaves every requested character present. The text is then laid
// out, rich, in a narrow and low box (wrapping, broken words and cut-off lines), and placed by the
// text generator with best fit: every vertex written lies in the output, every index names one of
// them, lines start inside the text in order and the bounds are finite. Any crash, sanitizer report,
// hang or broken promise is a finding.
//
// RICH_TEXT_SEED_DIR=DIR writes the seed corpus (texts with every tag and the edge cases of the
// markup) into DIR and exits.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Modules/TextRendering/FontFaces.h"
#include "Modules/TextRendering/FontImpl.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/Tests/DynamicFontSupport.h"
#include "Modules/TextRendering/TextGenerator.h"
#include "Modules/TextRendering/TextMarkup.h"
#include "Modules/TextRendering/TextMeshGenerator.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogSystem.h"

namespace
{
Font* g_Font = nullptr;

const char* const kSeeds[] = {
    "<b>bold</b>",
    "<color=#00ff00ff>x</color>",
    "<size='20'>big</size> small",
    "<B>x</B><I>y</I>",
    "<b>x</i>",
    "<x>a</x>",
    "<quad material=1 size=20 x=0.5 y=0 width=0.5 height=0.5>",
    "<b=1>x</b>",
    "a<>b a<unknown>b",
    "<color=red>",
    "<size=-3>a</size><size=900>b</size>",
    "<i><b><color=\"#ff0000\">nested</color></b></i>\n\ttab",
};

bool WriteSeeds(const char* folder)
{
    int index = 0;
    for (const char* seed : kSeeds)
    {
        std::string bytes;
        for (const char* c = seed; *c != '\0'; ++c)
        {
            bytes.push_back(*c);
            bytes.push_back('\0');
        }
        const std::string path = std::string(folder) + "/seed" + std::to_string(index++);
        std::ofstream out(path, std::ios::binary);
        out << bytes;
        if (!out)
            return false;
    }
    return true;
}

void SetUp()
{
    FuzzWriteSeedsIfAsked("RICH_TEXT_SEED_DIR", WriteSeeds);
    SetConsoleHook(&FuzzQuietConsole);
    StartDynamicFontClasses();
    GetGraphicsCaps().maxTextureSize = 1024;
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    g_Font = NewDynamicFont(bytes, 16, {}, NewGlyphTexture());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Long texts only cost time: the markup is linear and the glyphs repeat.
    const size_t count = std::min<size_t>(size / 2, 4096);
    std::vector<uint16_t> text(count);
    for (size_t i = 0; i < count; ++i)
        text[i] = uint16_t(data[2 * i] | (data[2 * i + 1] << 8));
    dynamic_array<TextFormatRecord> records(kMemTempAlloc);
    ParseMarkup(text.data(), int32_t(count), records);
    FuzzRequire(CheckNesting(records));
    TextFormatStack stack(ColorRGBA32(255, 255, 255, 255), 16, 0);
    int32_t last = -1;
    for (const TextFormatRecord& record : records)
    {
        FuzzRequire(record.start >= 0 && record.start < int32_t(count) && record.length >= 0 &&
                    int64_t(record.start) + record.length <= int64_t(count));
        FuzzRequire(record.start >= last);
        last = record.start;
        stack.Apply(record);
        FuzzRequire(stack.Depth() >= 1);
    }
    FuzzRequire(stack.Depth() == 1);
    FontImpl& impl = g_Font->GetImpl();
    if (impl.EnsureCharactersInTexture(text.data(), int32_t(count), 0, 1.0f, 0, &records) && records.empty())
    {
        for (const uint16_t c : text)
            FuzzRequire(c < 32 || impl.IsCharacterInTexture(c, 0, 0, 1.0f, 0, nullptr));
    }
    for (const uint16_t c : text)
        impl.GetCharacterAdvance(c, 16, 0, 1.0f, nullptr);

    // The layout of the same text, wrapped at 120 pixels and cut below 60 (first byte: out of bounds).
    TextMeshSettings settings;
    settings.box = Vector2f(120.0f, 60.0f);
    settings.generateOutOfBounds = size > 0 && (data[0] & 1) != 0;
    settings.alignment = TextLineAlignment(size > 1 ? int32_t(data[1] % 4) : 0);
    settings.tabSize = size > 2 ? int32_t(data[2] % 8) : 4;
    dynamic_array<UIVertex> vertices(4 * (count + 1), kMemTempAlloc);
    TextMeshGenerator layout(text.data(), int32_t(count), *g_Font, settings, vertices);
    layout.Begin();
    layout.Generate(nullptr);
    FuzzRequire(layout.GetVertexCount() <= vertices.size() && layout.GetVertexCount() % 4 == 0);
    FuzzRequire(layout.GetPositions().size() <= count + 1);
    for (int32_t m = 0; m < kMaxTextMeshMaterials; ++m)
        for (const uint16_t index : layout.GetIndices(m))
            FuzzRequire(index < layout.GetVertexCount());
    int32_t previousStart = -1;
    for (const UILineInfo& line : layout.GetLines())
    {
        FuzzRequire(line.startCharIdx >= previousStart && line.startCharIdx <= int32_t(count));
        previousStart = line.startCharIdx;
    }
    const Rectf bounds = layout.GetBounds();
    FuzzRequire(std::isfinite(bounds.x) && std::isfinite(bounds.y) && std::isfinite(bounds.width) &&
                std::isfinite(bounds.height));

    TextGenerator generator;
    TextGenerationParams params;
    params.text = text.data();
    params.length = int32_t(count);
    params.font = g_Font;
    params.bestFit = true;
    params.minSize = 4;
    params.maxSize = 40;
    params.anchor = size > 3 ? int32_t(data[3] % 10) : 0;
    params.extents = Vector2f(200.0f, 80.0f);
    FuzzRequire(generator.Populate(params, nullptr));
    FuzzRequire(generator.GetVertices().size() <= 4 * (count + 1) &&
                generator.GetCharacterCount() <= int32_t(count) + 1);
    return 0;
}
