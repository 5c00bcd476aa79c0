// The interface framework's text graphic against the engine's text generator alone, in one run:
//   BM_TextRegenerate/Engine: a 200-character label (words over several wrapped lines of a 400 x 200
//     rect) regenerated through the UI text: its mesh generator invalidated (as a font texture rebuild
//     does), the text marked, and the canvas update run, which lays it out through the managed
//     generator, builds the UI mesh from the glyph quads and hands it to the canvas renderer.
//   BM_TextRegenerate/GeneratorDirect: the native generator laying the same string out on the same
//     settings (font, size, extents, pivot, wrapping). Goal: within 1.5x.
//
// The font is the fixed-metric box font of the text tests (a static font of size 10), so the layout
// is the same on every machine. The engine is set up once as the player has it when scripts run
// (BenchManagedScene.h). main runs every case on the main thread (the collector scans its stack).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Benchmarks/BenchManagedScene.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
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
        text->get_textGenerator()->Invalidate();
        text->SetVerticesDirty();
        RazezAraruz::UI::CanvasUpdateRegistry::PerformUpdate();
    }
    benchmark::DoNotOptimize(text->m_Rebuilds);
    state.SetItemsProcessed(state.iterations() * std::int64_t(engine->label.size()));
}
BENCHMARK(BM_TextRegenerate_Engine)->Name("BM_TextRegenerate/Engine");

void BM_TextRegenerate_GeneratorDirect(benchmark::State& state)
{
    BenchEngine* engine = StartedEngine(state);
    if (engine == nullptr)
        return;
    TextGenerator generator;
    TextGenerationParams params;
    params.text = reinterpret_cast<const uint16_t*>(engine->label.data());
    params.length = int32_t(engine->label.size());
    params.font = engine->font;
    params.scaleFactor = 1.0f;
    params.extents = Vector2f{kWidth, kHeight};
    params.pivot = Vector2f{0.5f, 0.5f};
    for (auto _ : state)
    {
        uint32_t errors = 0;
        generator.Populate(params, &errors);
        benchmark::DoNotOptimize(generator.GetVertices().data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(engine->label.size()));
}
BENCHMARK(BM_TextRegenerate_GeneratorDirect)->Name("BM_TextRegenerate/GeneratorDirect");
} // namespace uitextbench

int main(int argc, char** argv)
{
    return RunSelectedBenchmarks(argc, argv);
}
