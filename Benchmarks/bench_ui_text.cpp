// The interface framework's text graphic against the engine's text generator alone, in one run:
//   BM_TextRegenerate/Engine: a 200-character label (words over several wrapped lines of a 400 x 200
//     rect) regenerated through the UI text: its mesh generator invalidated (as a font texture rebuild
//     does), the text marked, and the canvas update run, which lays it out through the managed
//     generator, builds the UI mesh from the glyph quads and hands it to the canvas renderer.
//   BM_TextRegenerate/GeneratorDirect: the native generator laying the same string out on the same
//     settings (font, size, extents, pivot, wrapping), the layout alone.
//   BM_TextRegenerate/GeneratorAndMesh: the same layout and then the work the text graphic must do
//     with it, in plain vectors: the vertices copied out of the generator (as the script side
//     receives them), scaled to units with the first corner's rounding offset, added a quad at a
//     time to the eight vertex streams with two triangles each, the streams copied into a mesh with
//     its bounds, and the mesh handed on as the renderer's interleaved copy. Goal: within 1.5x of
//     this one (the bare layout skips the mesh the Graphic must build, and stays for comparison).
//   BM_PopulateCachedHit/Engine: the label's managed generator asked again for the text and settings
//     of its last populate, answered from its cache (the string compare, the settings compared field
//     by field, the stored bits), against /SettingsMemcmp: the same string compare and one memcmp of
//     the settings' bytes, the least a cache check can do. Goal: within 2x.
//
// Where the engine's time goes (perf, Release, g++ -O2): the layout through the managed generator
// 36% (the native generator's glyph quads, the font's record look-ups); the quads added to the
// vertex helper 11%; filling the mesh 29%, of which the bounds are computed twice (the triangles'
// set computes the submesh's, the explicit recalculation the mesh's, 15% together), the clear
// first clones the mesh data the canvas renderer still shares (4%), and the streams are copied in
// (10%); the rest is the canvas renderer's copy. Measured (medians of 5, load 30): 50.7 us against
// 31.7 us (1.60x; 2.86x against the layout alone); at load 19, 56.5 us against 32.9 us (1.72x). What costs
// the remaining tenth: the mesh's fill rules (a triangles' set that computes bounds, then the bounds
// recalculated; a clear that unshares data another holder reads) on the engine's mesh, which the plain form
// does once. Lever taken since: the vertex helper's triangles are set without their own bounds pass
// (the bounds recalculation that follows computes the sub-mesh's from the same indices, so the mesh
// ends the same): medians of 5 at load 27-29, 27.96 us against 16.17 us (1.73x) before, 25.75 us
// against 15.46 us (1.67x) after; 26.4 against 15.4 (1.72x) and 24.0 against 15.4 (1.56x) in a
// quieter pair of runs. The rest is the mesh's own rules above and the layout through the managed
// generator.
// Later round (medians of 5, load 8-19): 24.8 us against 16.0 us (1.55x), then 24.6 us against
// 15.8 us (1.56x). By perf share: the bounds over the vertices and again over the sub-mesh's
// indices 14%, the quads into the vertex helper's eight streams 14%, the native layout 36% (which
// the reference runs too). A bounds loop keeping its six values in registers measured no change
// and was not kept; what stands between this and 1.5x is the second bounds pass the mesh's rules
// make (the sub-mesh's box over its indices, beside the mesh's over its vertices).
// Lever taken since: the bounds recalculation gives a sub-mesh whose indices name every vertex in
// vertex order (quads of two triangles over consecutive vertices, or a triangle stream, no base
// vertex, no blend shapes) the mesh's box, found by reading the indices alone; the box is the same
// bit for bit, as the vertices are met in the same order. Medians of 5 (load 10-12): 26.17 us
// against 16.91 us (1.55x) before, 24.07 us against 16.84 us (1.43x) after (23.86 against 15.97,
// 1.49x, in a run at load 6). By perf share after: the bounds recalculation 7.6% (was 14%), the
// quads into the vertex helper's eight streams 14%, the native layout 40% (which the reference runs
// too), the streams copied into the mesh 15%, the clear unsharing the renderer's copy 4%.
//
// The font is the fixed-metric box font of the text tests (a static font of size 10), so the layout
// is the same on every machine. The engine is set up once as the player has it when scripts run
// (BenchManagedScene.h). main runs every case on the main thread (the collector scans its stack).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Benchmarks/BenchManagedScene.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.TextRenderingModule/TextRenderingGenerator.h"
#include "Managed/RazezAraruz.TextRenderingModule/TextRenderingModule.h"
#include "Managed/RazezAraruz.UI/Core/CanvasUpdateRegistry.h"
#include "Managed/RazezAraruz.UI/Core/UIText.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/Tests/BoxFont.h"
#include "Modules/TextRendering/TextGenerator.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "ScriptingRuntime/ManagedString.h"

namespace uitextbench
{
inline constexpr float kWidth = 400.0f;
inline constexpr float kHeight = 200.0f;

// 200 characters of words.
std::string LabelText()
{
    const std::string words = "The quick brown fox jumps over the lazy dog while seven wizards box ";
    std::string text;
    while (text.size() < 200)
        text += words;
    text.resize(200);
    return text;
}

struct BenchEngine
{
    RazezAraruz::UI::UIText* text = nullptr;
    ::Font* font = nullptr;
    std::u16string label;
    bool started = false;

    bool Start()
    {
        if (!StartManagedBenchmarkScene({RazezAraruz::kUIModuleFileName, RazezAraruz::kUIFileName,
                                         RazezAraruz::kTextRenderingModuleFileName}))
            return false;
        RazezAraruz::Font* managedFont = RazezAraruz::Font::New(scripting::StringNew("Box"));
        font = static_cast<::Font*>(NativePtrFromManagedObject(managedFont));
        if (font == nullptr)
            return false;
        MakeIntoBoxFont(*font);
        GameObject* native = CreateGameObjectWithComponentsFlags("label", true, 0, "Transform", nullptr);
        core::string error(kMemString);
        if (native == nullptr ||
            AddComponent(*native, UI::RectTransform::GetClassRuntimeType(), nullptr, &error) == nullptr ||
            AddComponent(*native, UI::CanvasRenderer::GetClassRuntimeType(), nullptr, &error) == nullptr)
            return false;
        auto* gameObject = static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(native));
        static_cast<RazezAraruz::RectTransform*>(gameObject->get_transform())
            ->set_sizeDelta(RazezAraruz::Vector2{kWidth, kHeight});
        MonoBehaviour* behaviour =
            AddScriptBehaviourOfClass(*native, RazezAraruz::UI::UIText::ManagedClass());
        if (behaviour == nullptr)
            return false;
        text = static_cast<RazezAraruz::UI::UIText*>(behaviour->GetInstance());
        text->set_font(managedFont);
        text->set_fontSize(kBoxFontSize);
        const std::string utf8 = LabelText();
        text->set_text(scripting::StringNew(utf8.c_str()));
        label.assign(utf8.begin(), utf8.end());
        // The first update builds the mesh once; the cases then measure regenerations.
        RazezAraruz::UI::CanvasUpdateRegistry::PerformUpdate();
        if (text->m_Rebuilds == 0 || text->get_textGenerator()->get_vertexCount() < 4 * 150)
        {
            std::fprintf(stderr, "bench_ui_text: the canvas update built no text mesh\n");
            return false;
        }
        return true;
    }
};

BenchEngine& Engine()
{
    static BenchEngine engine;
    if (!engine.started)
        engine.started = engine.Start();
    return engine;
}

BenchEngine* StartedEngine(benchmark::State& state)
{
    BenchEngine& engine = Engine();
    if (engine.started)
        return &engine;
    state.SkipWithError("the engine did not start");
    return nullptr;
}

void BM_TextRegenerate_Engine(benchmark::State& state)
{
    BenchEngine* engine = StartedEngine(state);
    if (engine == nullptr)
        return;
    RazezAraruz::UI::UIText* text = engine->text;
    for (auto _ : state)
    {
        text->get_textGenerator()->MarkStale();
        text->SetVerticesDirty();
        RazezAraruz::UI::CanvasUpdateRegistry::PerformUpdate();
    }
    benchmark::DoNotOptimize(text->m_Rebuilds);
    state.SetItemsProcessed(state.iterations() * std::int64_t(engine->label.size()));
}
BENCHMARK(BM_TextRegenerate_Engine)->Name("BM_TextRegenerate/Engine");

// The label's generation as the text component asks for it: the whole box, centred, at scale 1.
TextGenerationParams LabelParams(const BenchEngine& engine)
{
    TextGenerationParams params;
    params.text = reinterpret_cast<const uint16_t*>(engine.label.data());
    params.length = int32_t(engine.label.size());
    params.font = engine.font;
    params.scaleFactor = 1.0f;
    params.extents = Vector2f{kWidth, kHeight};
    params.pivot = Vector2f{0.5f, 0.5f};
    return params;
}

void BM_TextRegenerate_GeneratorDirect(benchmark::State& state)
{
    BenchEngine* engine = StartedEngine(state);
    if (engine == nullptr)
        return;
    TextGenerator generator;
    const TextGenerationParams params = LabelParams(*engine);
    for (auto _ : state)
    {
        uint32_t errors = 0;
        generator.Populate(params, &errors);
        benchmark::DoNotOptimize(generator.GetVertices().data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(engine->label.size()));
}
BENCHMARK(BM_TextRegenerate_GeneratorDirect)->Name("BM_TextRegenerate/GeneratorDirect");

// The streams a text's mesh passes through after the layout, as plain vectors.
struct PlainTextMesh
{
    std::vector<UIVertex> copied; // the generator's vertices as the script side receives them
    std::vector<Vector3f> positions, normals;
    std::vector<ColorRGBA32> colors;
    std::vector<Vector2f> uv0, uv1, uv2, uv3;
    std::vector<Vector4f> tangents;
    std::vector<std::int32_t> indices;
    // The mesh's own copy and the renderer's interleaved one.
    std::vector<Vector3f> meshPositions;
    std::vector<std::int32_t> meshIndices;
    std::vector<UIVertex> rendered;
    Vector3f boundsMin, boundsMax;

    void Clear()
    {
        positions.clear(), normals.clear(), colors.clear(), tangents.clear(), indices.clear();
        uv0.clear(), uv1.clear(), uv2.clear(), uv3.clear();
    }
    // The generator's layout turned into the mesh the canvas renderer draws: the vertices copied
    // out, scaled to units with the first corner's rounding offset, added a quad at a time to the
    // vertex streams with their two triangles, the streams copied into the mesh with its bounds,
    // and the mesh handed to the renderer.
    void Build(const dynamic_array<UIVertex>& vertices, float unitsPerPixel)
    {
        copied.assign(vertices.begin(), vertices.end());
        Clear();
        if (copied.size() < 4)
            return;
        const Vector2f corner{copied[0].position.x * unitsPerPixel, copied[0].position.y * unitsPerPixel};
        const Vector2f offset{std::round(corner.x) - corner.x, std::round(corner.y) - corner.y};
        const std::size_t count = copied.size() - 4;
        for (std::size_t i = 0; i + 3 < count; i += 4)
        {
            const auto start = static_cast<std::int32_t>(positions.size());
            for (std::size_t k = 0; k < 4; ++k)
            {
                const UIVertex& v = copied[i + k];
                positions.push_back(Vector3f{v.position.x * unitsPerPixel + offset.x,
                                             v.position.y * unitsPerPixel + offset.y,
                                             v.position.z * unitsPerPixel});
                colors.push_back(v.color);
                uv0.push_back(v.uv0);
                uv1.push_back(v.uv1);
                uv2.push_back(Vector2f{0.0f, 0.0f});
                uv3.push_back(Vector2f{0.0f, 0.0f});
                normals.push_back(v.normal);
                tangents.push_back(v.tangent);
            }
            for (std::int32_t k : {0, 1, 2, 2, 3, 0})
                indices.push_back(start + k);
        }
        meshPositions.assign(positions.begin(), positions.end());
        meshIndices.assign(indices.begin(), indices.end());
        boundsMin = boundsMax = meshPositions.empty() ? Vector3f{0.0f, 0.0f, 0.0f} : meshPositions[0];
        for (const Vector3f& p : meshPositions)
        {
            boundsMin =
                Vector3f{std::min(boundsMin.x, p.x), std::min(boundsMin.y, p.y), std::min(boundsMin.z, p.z)};
            boundsMax =
                Vector3f{std::max(boundsMax.x, p.x), std::max(boundsMax.y, p.y), std::max(boundsMax.z, p.z)};
        }
        rendered.resize(positions.size());
        for (std::size_t i = 0; i < positions.size(); ++i)
            rendered[i] =
                UIVertex{positions[i], normals[i], tangents[i], colors[i], uv0[i], uv1[i], uv2[i], uv3[i]};
    }
};

void BM_TextRegenerate_GeneratorAndMesh(benchmark::State& state)
{
    BenchEngine* engine = StartedEngine(state);
    if (engine == nullptr)
        return;
    TextGenerator generator;
    const TextGenerationParams params = LabelParams(*engine);
    PlainTextMesh mesh;
    for (auto _ : state)
    {
        uint32_t errors = 0;
        generator.Populate(params, &errors);
        mesh.Build(generator.GetVertices(), 1.0f);
        benchmark::DoNotOptimize(mesh.rendered.data());
    }
    if (mesh.indices.size() < 6 * 150)
        state.SkipWithError("the plain mesh has fewer quads than the label's characters");
    state.SetItemsProcessed(state.iterations() * std::int64_t(engine->label.size()));
}
BENCHMARK(BM_TextRegenerate_GeneratorAndMesh)->Name("BM_TextRegenerate/GeneratorAndMesh");

void BM_PopulateCachedHit_Engine(benchmark::State& state)
{
    BenchEngine* engine = StartedEngine(state);
    if (engine == nullptr)
        return;
    RazezAraruz::TextGenerator* generator = engine->text->get_textGenerator();
    // An equal text in a string object of its own, so the compare reads every unit.
    scripting::String* text =
        scripting::StringNewUtf16(scripting::StringChars(generator->m_LastText),
                                  std::size_t(scripting::StringLength(generator->m_LastText)));
    const RazezAraruz::TextGenerationSettings settings = generator->m_LastSettings;
    generator->PopulateCached(text, settings);
    generator->get_vertices(); // a new layout would drop the fetched list

    std::uint32_t bits = 0;
    for (auto _ : state)
    {
        bits |= std::uint32_t(generator->PopulateCached(text, settings));
        benchmark::DoNotOptimize(bits);
    }
    if (!generator->m_HasResult || !generator->m_VerticesFetched)
        state.SkipWithError("the request was not answered from the cache");
}
BENCHMARK(BM_PopulateCachedHit_Engine)->Name("BM_PopulateCachedHit/Engine");

void BM_PopulateCachedHit_SettingsMemcmp(benchmark::State& state)
{
    BenchEngine* engine = StartedEngine(state);
    if (engine == nullptr)
        return;
    RazezAraruz::TextGenerator* generator = engine->text->get_textGenerator();
    scripting::String* last = generator->m_LastText;
    scripting::String* text =
        scripting::StringNewUtf16(scripting::StringChars(last), std::size_t(scripting::StringLength(last)));
    const RazezAraruz::TextGenerationSettings settings = generator->m_LastSettings;
    const RazezAraruz::TextGenerationSettings stored = generator->m_LastSettings;
    std::int32_t hits = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(text);
        const std::int32_t n = scripting::StringLength(text);
        const bool same =
            text == last || (text != nullptr && last != nullptr && n == scripting::StringLength(last) &&
                             std::memcmp(scripting::StringChars(text), scripting::StringChars(last),
                                         std::size_t(n) * sizeof(char16_t)) == 0);
        hits += same && std::memcmp(&settings, &stored, sizeof(settings)) == 0;
        benchmark::DoNotOptimize(hits);
    }
    if (hits != std::int32_t(state.iterations()))
        state.SkipWithError("the plain compare missed");
}
BENCHMARK(BM_PopulateCachedHit_SettingsMemcmp)->Name("BM_PopulateCachedHit/SettingsMemcmp");
} // namespace uitextbench

int main(int argc, char** argv)
{
    return RunSelectedBenchmarks(argc, argv);
}
