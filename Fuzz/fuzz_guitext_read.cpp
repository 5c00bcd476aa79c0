// Feeds arbitrary bytes to the GUIText readers: the first byte picks the streamed read or the
// type-checked read (bit 0; bit 1 reads the bytes as a file of the other byte order); the rest is the
// stored component. A text that loads must hold only values its setters take (anchor 0 to 8,
// alignment 0 to 2, a size of at least 0, finite line spacing and tab size); it is then laid out
// through the text mesh cache in the box font every read font reference may name, its screen
// rectangle asked for, and the cache emptied. Any crash, sanitizer report, hang or unbounded
// allocation is a finding.
//
// GUITEXT_SEED_DIR=DIR writes the seed corpus (texts written by the component's own writer) into DIR
// and exits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/FuzzObjectRead.h"
#include "Modules/TextRendering/FontImpl.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/GUIText.h"
#include "Modules/TextRendering/TextMeshCache.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/EngineClassList.h"

namespace
{
TypeTree* g_Tree = nullptr;
Font* g_Font = nullptr;

template <class T>
T* New()
{
    return static_cast<T*>(
        ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
}

GUIText* NewText()
{
    return New<GUIText>();
}

// The fixed metrics of the text tests' box font: size 10, every printable ASCII character a 5 x 7
// box with an advance of 6.
void MakeBoxFont(Font& font)
{
    font.Reset();
    font.SetFontSize(10);
    font.SetLineSpacing(12.0f);
    FontImpl& impl = font.GetImpl();
    impl.m_Ascent = 8.0f;
    impl.m_Descent = -2.0f;
    for (uint32_t c = 32; c < 127; ++c)
    {
        CharacterInfo record;
        record.index = c;
        record.vert = Rectf{0.0f, 7.0f, 5.0f, -7.0f};
        record.uv = Rectf{float(c) / 128.0f, 0.0f, 1.0f / 128.0f, 1.0f};
        record.advance = 6.0f;
        impl.m_CharacterRects.push_back(record);
    }
    impl.RebuildCharacterLookup();
}

void Use(GUIText& text)
{
    FuzzRequire(text.GetAnchor() >= 0 && text.GetAnchor() < kTextAnchorCount);
    FuzzRequire(text.GetAlignment() >= 0 && text.GetAlignment() < kTextAlignmentCount);
    FuzzRequire(text.GetFontSize() >= 0);
    FuzzRequire(std::isfinite(text.GetLineSpacing()) && std::isfinite(text.GetTabSize()));
    const Rectf r = text.GetScreenRect(Rectf(0.0f, 0.0f, 320.0f, 240.0f));
    volatile float sink = r.x + r.y + r.width + r.height;
    (void)sink;
    ClearTextMeshCache();
}

void WriteSeeds(const char* folder)
{
    int index = 0;
    struct Seed
    {
        const char* text;
        int32_t anchor, alignment, size;
        bool pixelCorrect, richText;
    };
    const Seed seeds[] = {{"Score 120", 0, 0, 0, true, true},
                          {"two\nlines\tand a <b>tag</b>", 4, 1, 12, false, true},
                          {"", 8, 2, 0, true, false}};
    for (const Seed& seed : seeds)
    {
        GUIText* text = NewText();
        text->Reset();
        text->SetText(core::string(seed.text));
        text->SetAnchor(seed.anchor);
        text->SetAlignment(seed.alignment);
        text->SetFontSize(seed.size);
        text->SetPixelCorrect(seed.pixelCorrect);
        text->SetRichText(seed.richText);
        text->SetFont(g_Font);
        text->SetPixelOffset(Vector2f(4.0f, -2.0f));
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        if (!WriteObjectToMemory(*text, bytes, 0))
            std::exit(1);
        for (uint8_t reader : {uint8_t(0), uint8_t(1)})
            FuzzWriteSeed(folder, index++, reader, bytes.data(), bytes.size());
        DeleteObjectInternal(text);
    }
}

void SetUp()
{
    SetConsoleHook(&FuzzQuietConsole);
    if (!InitializeEngineClassList())
        std::abort();
    // The first object made: its instance ID is the same in every run, so the seeds name it.
    g_Font = New<Font>();
    MakeBoxFont(*g_Font);
    g_Tree = FuzzTypeTreeOf(NewText());
    FuzzWriteSeedsIfAsked("GUITEXT_SEED_DIR", WriteSeeds);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReadUseDelete(data, size, *g_Tree, NewText, Use);
    return 0;
}
