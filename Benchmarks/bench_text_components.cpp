// The text components' per-frame work beside the work it saves or a plain loop:
// - ScaleRewrite1000: an interface text of 1,000 characters on a world-space canvas whose parent's
//   scale alternates between 1 and 2, so each LateUpdate rewrites the distance-field scale of every
//   glyph and uploads the second UVs alone (/Engine), against the same text's pre-render pass after
//   a property change, its full regeneration and upload (/FullRegenerate; goal at least 20x faster).
// - NearestCharacter1000: the nearest character of the same 1,000-character text to a point below
//   its last line through TMP_TextTools::NearestCharacter (/Engine), against the same containment
//   and squared-distance test over a flat array of the glyphs' world quads (/FlatQuadLoop; goal
//   within 1.5x).
// The engine cases start the engine (the fonts and the components need it).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "Benchmarks/BenchTextMesh.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/TextMesh/TextComponents/TextHitTesting.h"
#include "Managed/TextMesh/TextComponents/TextInfo.h"
#include "ScriptingRuntime/Runtime.h"

namespace
{
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;

constexpr float kWrapWidth = 600.0f;
constexpr std::int32_t kTopLeft = 256 + 1;
constexpr std::size_t kLength = 1000;

// A 1,000-character interface text, wrapped at 600, laid out and uploaded under a world-space
// canvas; null when the engine did not start.
TextMesh::TMP_UIText* CanvasText(const char* name)
{
    if (!benchtext::StartTextEngine())
        return nullptr;
    RazezAraruz::GameObject* root = TextMesh::NewObjectWithComponent(scripting::StringNew("Canvas"),
                                                                      RazezAraruz::RectTransform::ManagedClass());
    if (root == nullptr)
        return nullptr;
    scripting::GCHandleNew(root, false);
    auto* canvas = root->AddComponent<RazezAraruz::Canvas>();
    if (canvas == nullptr)
        return nullptr;
    canvas->set_renderMode(RazezAraruz::RenderMode::WorldSpace);
    TextMesh::TMP_UIText* t = benchtext::NewText(name);
    if (t == nullptr)
        return nullptr;
    t->get_transform()->SetParent(root->get_transform(), false);
    t->get_rectTransform()->set_sizeDelta(Vector2{kWrapWidth, 100000.0f});
    t->m_MarginWidth = kWrapWidth;
    t->m_MarginHeight = 100000.0f;
    t->m_WordWrap = true;
    t->m_Alignment = kTopLeft;
    t->m_IsAwake = true;
    t->m_Canvas = canvas;
    const std::u32string text = benchtext::Paragraph(kLength);
    std::string utf8(text.begin(), text.end());
    t->m_Text = scripting::StringNew(utf8.c_str());
    scripting::GCHandleNew(t->m_Text, false);
    t->m_ParseRequired = true;
    t->ForceRebuild();
    return t->m_TextInfo != nullptr && t->m_TextInfo->characterCount == static_cast<std::int32_t>(kLength)
               ? t
               : nullptr;
}

TextMesh::TMP_UIText* SharedText()
{
    static TextMesh::TMP_UIText* const text = CanvasText("TextComponents");
    return text;
}

void BM_ScaleRewrite1000_Engine(benchmark::State& state)
{
    TextMesh::TMP_UIText* text = SharedText();
    if (text == nullptr)
    {
        state.SkipWithError("the engine or the text did not start");
        return;
    }
    RazezAraruz::Transform* parent = text->get_transform()->get_parent();
    float scale = 1.0f;
    std::int64_t rewrites = 0;
    for (auto _ : state)
    {
        scale = scale == 1.0f ? 2.0f : 1.0f;
        parent->set_localScale(Vector3{scale, scale, scale});
        const float before = text->m_LastLossyScaleY;
        text->LateUpdate();
        rewrites += text->m_LastLossyScaleY != before ? 1 : 0;
        benchmark::DoNotOptimize(text->m_LastLossyScaleY);
    }
    state.counters["rewrites"] = static_cast<double>(rewrites);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kLength));
}

void BM_ScaleRewrite1000_FullRegenerate(benchmark::State& state)
{
    TextMesh::TMP_UIText* text = SharedText();
    if (text == nullptr)
    {
        state.SkipWithError("the engine or the text did not start");
        return;
    }
    for (auto _ : state)
    {
        text->m_PropertiesChanged = true;
        text->RunPreRenderPass();
        benchmark::DoNotOptimize(text->m_TextInfo->characterCount);
    }
    state.counters["characters"] = text->m_TextInfo->characterCount;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kLength));
}

// A point below the middle of the text's last line, in world space (the canvas is world space: the
// query's plane point is the screen point itself without a camera).
Vector3 ProbePoint(TextMesh::TMP_UIText* text)
{
    TextMesh::TMP_TextInfo* info = text->m_TextInfo;
    const TextMesh::TMP_LineInfo& last = info->Lines()[info->lineCount - 1];
    return text->get_transform()->TransformPoint(Vector3{kWrapWidth * 0.5f, last.descender - 40.0f, 0.0f});
}

void BM_NearestCharacter1000_Engine(benchmark::State& state)
{
    TextMesh::TMP_UIText* text = SharedText();
    if (text == nullptr)
    {
        state.SkipWithError("the engine or the text did not start");
        return;
    }
    text->get_transform()->get_parent()->set_localScale(Vector3{1.0f, 1.0f, 1.0f});
    const Vector3 point = ProbePoint(text);
    std::int32_t found = 0;
    for (auto _ : state)
    {
        found = TextMesh::TMP_TextTools::NearestCharacter(text, point, nullptr, false);
        benchmark::DoNotOptimize(found);
    }
    state.counters["index"] = found;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kLength));
}

struct WorldQuad
{
    Vector3 bl, tl, tr, br;
};

void BM_NearestCharacter1000_FlatQuadLoop(benchmark::State& state)
{
    TextMesh::TMP_UIText* text = SharedText();
    if (text == nullptr)
    {
        state.SkipWithError("the engine or the text did not start");
        return;
    }
    text->get_transform()->get_parent()->set_localScale(Vector3{1.0f, 1.0f, 1.0f});
    RazezAraruz::Transform* transform = text->get_transform();
    TextMesh::TMP_TextInfo* info = text->m_TextInfo;
    std::vector<WorldQuad> quads;
    for (std::int32_t i = 0; i < info->characterCount; ++i)
    {
        const TextMesh::TMP_CharacterInfo& c = info->Characters()[i];
        quads.push_back(WorldQuad{transform->TransformPoint(c.bottomLeft),
                                  transform->TransformPoint(Vector3{c.bottomLeft.x, c.topRight.y, 0.0f}),
                                  transform->TransformPoint(c.topRight),
                                  transform->TransformPoint(Vector3{c.topRight.x, c.bottomLeft.y, 0.0f})});
    }
    const Vector3 point = ProbePoint(text);
    std::int32_t found = 0;
    for (auto _ : state)
    {
        float best = std::numeric_limits<float>::infinity();
        found = 0;
        for (std::size_t i = 0; i < quads.size(); ++i)
        {
            const WorldQuad& q = quads[i];
            if (TextMesh::TMP_TextTools::PointInQuad(point, q.bl, q.tl, q.tr, q.br))
            {
                found = static_cast<std::int32_t>(i);
                break;
            }
            const float d = std::min(std::min(TextMesh::TMP_TextTools::SquaredDistanceToSegment(q.bl, q.tl, point),
                                              TextMesh::TMP_TextTools::SquaredDistanceToSegment(q.tl, q.tr, point)),
                                     std::min(TextMesh::TMP_TextTools::SquaredDistanceToSegment(q.tr, q.br, point),
                                              TextMesh::TMP_TextTools::SquaredDistanceToSegment(q.br, q.bl, point)));
            if (d < best)
            {
                best = d;
                found = static_cast<std::int32_t>(i);
            }
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["index"] = found;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kLength));
}
} // namespace

BENCHMARK(BM_ScaleRewrite1000_Engine)->Name("BM_ScaleRewrite1000/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScaleRewrite1000_FullRegenerate)
    ->Name("BM_ScaleRewrite1000/FullRegenerate")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NearestCharacter1000_Engine)->Name("BM_NearestCharacter1000/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NearestCharacter1000_FlatQuadLoop)
    ->Name("BM_NearestCharacter1000/FlatQuadLoop")
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // The collector scans the main thread's stack, which runs every benchmark.
    scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    return RunSelectedBenchmarks(argc, argv);
}
