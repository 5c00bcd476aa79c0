// The text mesh cache's look-up against a hash map over the same keys, in one run:
//   TextMeshCacheHit200  200 labels of 8 to 24 characters ("Score 0001" ...), each already cached,
//                        asked for once each per iteration with the same settings (Engine: the
//                        cache's request, a linear scan with the cheap key fields first and the text
//                        last; StdUnorderedMap: std::unordered_map keyed by the text and the same
//                        settings, hashed, found)
// Goal: the cache within 4x of the hash map.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/Tests/BoxFont.h"
#include "Modules/TextRendering/TextMeshCache.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Misc/EngineClassList.h"

namespace
{
constexpr int kLabels = 200;

// The requests hold raw pointers into the strings of texts, so texts must outlive them and stay
// unchanged once they are built.
struct Fixture
{
    Font* font = nullptr;
    std::vector<std::u16string> texts;
    std::vector<TextMeshRequest> requests;

    Fixture()
    {
        InitializeEngineClassList();
        font = static_cast<Font*>(ProduceObjectFromType(nullptr, Font::GetClassRuntimeType(), 0,
                                                        kMemBaseObject, kCreateObjectDefault));
        MakeIntoBoxFont(*font);
        for (int i = 0; i < kLabels; ++i)
        {
            // The number runs from 1000 to 1199, so all labels differ even where their lengths
            // match.
            std::string label = "Score " + std::to_string(1000 + i);
            // Adds 0 to 14 dots: i = 0 stays "Score 1000" at 10 characters, while i = 14 becomes
            // "Score 1014" plus 14 dots, 24 in all.
            label.append(size_t(i % 15), '.');
            texts.emplace_back(label.begin(), label.end());
        }
        // A second loop, because growing texts moves its strings, and a short string keeps its
        // characters inside itself: a pointer taken in the first loop could dangle.
        for (const std::u16string& text : texts)
        {
            TextMeshRequest request;
            request.text = text.data();
            request.length = text.size();
            request.font = font;
            request.framesToKeep = 1000000;
            requests.push_back(request);
            // The result is dropped: this first request is made here so that the timed loop only
            // repeats it.
            GetCachedTextMesh(request);
        }
    }
};

// Built by whichever benchmark asks first, before its timed loop, then shared; it is never
// deleted, so no destructor runs at exit.
Fixture& Get()
{
    static Fixture* fixture = new Fixture();
    return *fixture;
}

void BM_TextMeshCacheHit200_Engine(benchmark::State& state)
{
    Fixture& f = Get();
    for (auto _ : state)
        for (const TextMeshRequest& request : f.requests)
            benchmark::DoNotOptimize(GetCachedTextMesh(request));
    state.SetItemsProcessed(int64_t(state.iterations()) * kLabels);
}
BENCHMARK(BM_TextMeshCacheHit200_Engine)->Name("TextMeshCacheHit200/Engine");

// The key the cache compares, as a hash map would hold it.
struct Key
{
    std::u16string text;
    int32_t font, anchor, alignment, fontSize, fontStyle;
    float wrapWidth, tabSize, lineSpacing, pixelScale;
    bool richText, pixelCorrect;
    uint32_t color;

    // Text is compared last, so a differing number or flag ends the test before any characters are
    // read.
    bool operator==(const Key& o) const
    {
        return font == o.font && anchor == o.anchor && alignment == o.alignment && fontSize == o.fontSize &&
               fontStyle == o.fontStyle && wrapWidth == o.wrapWidth && tabSize == o.tabSize &&
               lineSpacing == o.lineSpacing && pixelScale == o.pixelScale && richText == o.richText &&
               pixelCorrect == o.pixelCorrect && color == o.color && text == o.text;
    }
};

struct KeyHash
{
    // Mixes in every field that operator== compares; equal keys therefore hash equally, which the
    // map's find relies on.
    size_t operator()(const Key& k) const
    {
        size_t h = std::hash<std::u16string>()(k.text);
        auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
        mix(size_t(k.font));
        // Anchor 1 with alignment 2 packs to 258. Values that overlap can only cause a collision,
        // which operator== settles.
        mix(size_t(k.anchor) << 8 | size_t(k.alignment));
        mix(size_t(k.fontSize) << 8 | size_t(k.fontStyle));
        // The shift binds tighter than the xor, so only the second hash is doubled; two equal
        // widths then don't cancel to zero.
        mix(std::hash<float>()(k.wrapWidth) ^ std::hash<float>()(k.tabSize) << 1);
        mix(std::hash<float>()(k.lineSpacing) ^ std::hash<float>()(k.pixelScale) << 1);
        mix(size_t(k.richText) << 1 | size_t(k.pixelCorrect));
        mix(k.color);
        return h;
    }
};

// The request's font must not be null. The initialisers are positional and must follow the order
// of Key's fields.
Key KeyOf(const TextMeshRequest& r)
{
    uint32_t color = 0;
    // Copies the colour's first four bytes as they lie in memory, so it compares as one integer.
    std::memcpy(&color, &r.color, sizeof(color));
    return Key{std::u16string(r.text, r.length),
               r.font->GetInstanceID(),
               r.anchor,
               r.alignment,
               r.fontSize,
               r.fontStyle,
               r.wrapWidth,
               r.tabSize,
               r.lineSpacing,
               r.pixelScale,
               r.richText,
               r.pixelCorrect,
               color};
}

void BM_TextMeshCacheHit200_StdUnorderedMap(benchmark::State& state)
{
    Fixture& f = Get();
    std::unordered_map<Key, int, KeyHash> map;
    // Keys are made before timing, so the loop measures hashing and finding, not copying text.
    std::vector<Key> keys;
    for (size_t i = 0; i < f.requests.size(); ++i)
    {
        keys.push_back(KeyOf(f.requests[i]));
        map.emplace(keys.back(), int(i));
    }
    for (auto _ : state)
        for (const Key& key : keys)
            benchmark::DoNotOptimize(map.find(key));
    state.SetItemsProcessed(int64_t(state.iterations()) * kLabels);
}
BENCHMARK(BM_TextMeshCacheHit200_StdUnorderedMap)->Name("TextMeshCacheHit200/StdUnorderedMap");
} // namespace

BENCHMARK_MAIN();
