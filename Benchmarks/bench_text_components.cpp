// The text components' per-frame work beside the work it saves or a plain loop:
// - ScaleRewrite1000: an interface text of 1,000 characters on a world-space canvas whose parent's
//   scale alternates between 1 and 2, so each LateUpdate rewrites the distance-field scale of every
//   glyph and uploads the second UVs alone (/Engine), against the same text's pre-render pass after
//   a property change, its full regeneration and upload (/FullRegenerate; goal at least 20x faster).
// - NearestCharacter1000: the nearest character of the same 1,000-character text to a point below
//   its last line through TMP_TextTools::NearestCharacter (/Engine), against the same containment
//   and squared-distance test over a flat array of the glyphs' world quads (/FlatQuadLoop; goal
//   within 1.5x).
// - DrawUIText2000: an interface text of 2,000 glyphs (with its spaces, 2,300 or so characters) on a
// screen-space overlay canvas of a
//   512 x 512 display on llvmpipe (surfaceless EGL, OpenGL ES 3.0), in "UI/Default" over a
//   1024 x 1024 atlas: the canvases updated and the overlay pass drawn through the canvas batching
//   and the device (/Engine), against the same quads (the canvas's vertices and indices read back
//   once, the text's vertex layout kept), the same "UI/Default" text compiled by hand and the same
//   atlas drawn by plain GL calls on the same context (/RawGLES; goal within 1.3x). Both finish
//   with glFinish inside the timed region; before the cases both frames must give the same pixels.
// The engine cases start the engine (the fonts and the components need it).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Benchmarks/BenchCanvasFrame.h"
#include "Benchmarks/BenchCanvasGles.h"
#include "Benchmarks/BenchSquareScreen.h"
#include "Benchmarks/BenchTextMesh.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Benchmarks/LazyBenchmarkFixture.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/TextMesh/TextComponents/TextHitTesting.h"
#include "Managed/TextMesh/TextComponents/TextInfo.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasBatch.h"
#include "Runtime/UI/CanvasDrawing.h"
#include "Runtime/UI/CanvasManager.h"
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
    RazezAraruz::GameObject* root = TextMesh::NewObjectWithComponent(
        scripting::StringNew("Canvas"), RazezAraruz::RectTransform::ManagedClass());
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
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kLength));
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
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kLength));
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
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kLength));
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
            const float d =
                std::min(std::min(TextMesh::TMP_TextTools::SquaredDistanceToSegment(q.bl, q.tl, point),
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
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kLength));
}

constexpr int kDrawSide = 512;
constexpr std::size_t kDrawGlyphs = 2000;
constexpr int kAtlasSide = 1024;

// The 2,000-glyph overlay text, its device and the plain GL side made from its canvas's geometry.
struct TextDrawFrame
{
    BenchSquareScreen screen{kDrawSide};
    std::unique_ptr<GfxDevice> device;
    static inline TextDrawFrame* s_Made = nullptr;
    RazezAraruz::Canvas* canvas = nullptr;
    TextMesh::TMP_UIText* text = nullptr;
    Texture2D* atlas = nullptr;
    uint64_t draws = 0;
    BenchRawCanvas* raw = nullptr; // the plain GL side
    std::vector<BenchRawRun> runs; // one draw each
    Matrix4x4f projection;         // the canvas's overlay projection
    uint32_t backBuffer = 0;       // the display's framebuffer the overlay pass draws into

    static bool Fail(const char* what)
    {
        std::fprintf(stderr, "bench_text_components: %s\n", what);
        return false;
    }

    bool Start()
    {
        if (!benchtext::StartTextEngine())
            return Fail("the engine or the text assets did not start");
        SetScreenManager(&screen);
        device = BenchStartCanvasDevice(kDrawSide);
        if (device == nullptr)
            return Fail("no OpenGL ES 3.0 context");
        s_Made = this;
        Shader* shader = BenchLoadUIDefaultShader();
        if (shader == nullptr)
            return Fail("UI/Default does not build or is not supported");
        return Build(shader) && CheckFrames();
    }

    // A 1024 x 1024 atlas of white texels whose alpha alternates in 2 x 2 blocks (every glyph's
    // quad samples it, so a misplaced texture coordinate shows in the pixels).
    static Texture2D* MakeAtlas()
    {
        auto* atlas = static_cast<Texture2D*>(ProduceObjectFromType(nullptr, Texture2D::GetClassRuntimeType(),
                                                                    0, kMemBaseObject, kCreateObjectDefault));
        if (atlas == nullptr || !atlas->InitTexture(kAtlasSide, kAtlasSide, kTexFormatRGBA32, 0, 1, 1))
            return nullptr;
        uint8_t* texels = atlas->GetSharedData()->imageData.data();
        for (int y = 0; y < kAtlasSide; ++y)
            for (int x = 0; x < kAtlasSide; ++x)
            {
                uint8_t* t = texels + (size_t(y) * kAtlasSide + size_t(x)) * 4;
                t[0] = t[1] = t[2] = 255;
                t[3] = (((x >> 1) ^ (y >> 1)) & 1) != 0 ? 255 : 80;
            }
        atlas->UploadTexture(0);
        return atlas;
    }

    // The shortest paragraph of `glyphs` visible characters (its spaces draw nothing).
    static std::u32string GlyphParagraph(std::size_t glyphs)
    {
        std::u32string codes = benchtext::Paragraph(glyphs * 2);
        std::size_t seen = 0, end = 0;
        while (end < codes.size() && seen < glyphs)
            seen += codes[end++] != U' ' ? 1 : 0;
        codes.resize(end);
        return codes;
    }

    // The overlay canvas and its text: 2,000 glyphs at 12 pixels, wrapped at 480, top left.
    bool Build(Shader* shader)
    {
        atlas = MakeAtlas();
        if (atlas == nullptr)
            return Fail("no atlas");
        auto* managedShader = static_cast<RazezAraruz::Shader*>(
            static_cast<scripting::Object*>(ManagedObjectForNative(shader)));
        auto* managedAtlas = static_cast<RazezAraruz::Texture*>(
            static_cast<scripting::Object*>(ManagedObjectForNative(atlas)));
        RazezAraruz::Material* material =
            managedShader != nullptr ? RazezAraruz::Material::New(managedShader) : nullptr;
        if (material == nullptr || managedAtlas == nullptr)
            return Fail("no text material");
        scripting::GCHandleNew(material, false);
        scripting::GCHandleNew(managedAtlas, false);
        material->set_mainTexture(managedAtlas);

        RazezAraruz::GameObject* root = TextMesh::NewObjectWithComponent(
            scripting::StringNew("Overlay"), RazezAraruz::RectTransform::ManagedClass());
        if (root == nullptr)
            return Fail("no canvas object");
        scripting::GCHandleNew(root, false);
        canvas = root->AddComponent<RazezAraruz::Canvas>();
        if (canvas == nullptr)
            return Fail("no canvas");
        canvas->set_renderMode(RazezAraruz::RenderMode::ScreenSpaceOverlay);
        text = benchtext::NewText("DrawUIText2000");
        if (text == nullptr)
            return Fail("no text");
        text->m_SharedMaterial = material;
        text->get_transform()->SetParent(root->get_transform(), false);
        const float wrap = 480.0f;
        text->get_rectTransform()->set_sizeDelta(Vector2{wrap, wrap});
        text->m_MarginWidth = wrap;
        text->m_MarginHeight = wrap;
        text->m_FontSize = 12.0f;
        text->m_WordWrap = true;
        text->m_Alignment = kTopLeft;
        text->m_IsAwake = true;
        text->m_Canvas = canvas;
        const std::u32string codes = GlyphParagraph(kDrawGlyphs);
        const std::string utf8(codes.begin(), codes.end());
        text->m_Text = scripting::StringNew(utf8.c_str());
        scripting::GCHandleNew(text->m_Text, false);
        text->m_ParseRequired = true;
        text->ForceRebuild();
        TextMesh::TMP_TextInfo* info = text->m_TextInfo;
        if (info == nullptr || info->characterCount != static_cast<std::int32_t>(codes.size()))
            return Fail("the text did not lay out its characters");
        std::size_t visible = 0;
        for (std::int32_t i = 0; i < info->characterCount; ++i)
            visible += info->Characters()[i].isVisible ? 1 : 0;
        if (visible != kDrawGlyphs)
            return Fail("the text does not show its 2,000 glyphs");
        return true;
    }

    // One frame: the canvases updated and the overlays drawn into the display.
    uint64_t EngineFrame()
    {
        UI::CanvasUpdateRectTransforms();
        UI::CanvasUpdateCanvases();
        RenderTextureSetActive(nullptr);
        const uint64_t before = device->GetFrameStats().drawCalls;
        UI::CanvasRenderOverlays(0);
        const uint64_t made = device->GetFrameStats().drawCalls - before;
        backBuffer = BenchBoundFramebuffer(*device);
        return made;
    }

    void NextFrame()
    {
        device->EndFrame();
        device->BeginFrame();
    }

    uint64_t Frame()
    {
        const uint64_t made = EngineFrame();
        BenchFinishGL(*device);
        NextFrame();
        return made;
    }

    void DrawRaw()
    {
        BenchDrawRawRuns(*device, *raw, backBuffer, kDrawSide, projection, runs.data(), runs.size());
    }

    void RawFrame()
    {
        DrawRaw();
        BenchFinishGL(*device);
        // The device's shadow no longer matches what was bound by hand.
        device->InvalidateState();
        NextFrame();
    }

    // Where the colour and the first texture coordinate lie in a canvas vertex of the channels
    // (position, normal, tangent, colour, then the texture coordinates); false when the channels
    // lack either or their sizes do not add up to the stride.
    static bool LayoutOf(uint32_t channelMask, uint32_t stride, BenchRawLayout& layout)
    {
        static const uint32_t kSizes[8] = {12, 12, 16, 4, 8, 8, 8, 8};
        uint32_t offset = 0;
        for (uint32_t channel = 0; channel < 8; ++channel)
        {
            if ((channelMask & (1u << channel)) == 0)
                continue;
            if (channel == 3)
                layout.colour = offset;
            if (channel == 4)
                layout.uv = offset;
            offset += kSizes[channel];
        }
        layout.stride = stride;
        return (channelMask & 0x19u) == 0x19u && offset == stride && (channelMask >> 8) == 0;
    }

    // The canvas's geometry as the last frame left it, turned into the plain frame's buffers and runs.
    bool MakeRaw()
    {
        UI::Canvas* native = static_cast<UI::Canvas*>(canvas->m_CachedPtr);
        if (native == nullptr)
            return Fail("no native canvas");
        UI::WaitForCanvasGeometry(*native);
        const UI::CanvasBatchBlock* block = UI::FindCanvasBatchBlock(*native);
        BenchRawLayout layout;
        if (block == nullptr || block->buffers == nullptr ||
            !LayoutOf(block->channelMask, block->vertexStride, layout))
            return Fail("the text's canvas has no batches of a known vertex layout");
        const uint32_t vertexCount = block->buffers->vertexBytes / layout.stride;
        std::vector<uint8_t> vertices(size_t(vertexCount) * layout.stride);
        std::vector<uint16_t> indices(block->buffers->indexBytes / sizeof(uint16_t));
        if (vertices.empty() || indices.empty() ||
            !BenchReadBuffer(*device, block->buffers->vertexBuffer, vertices.size(), vertices.data()) ||
            !BenchReadBuffer(*device, block->buffers->indexBuffer, indices.size() * sizeof(uint16_t),
                             indices.data()))
            return Fail("the text's buffers could not be read back");
        const int32_t mainTex = FastPropertyNameFromString("_MainTex");
        const int32_t sampleAdd = FastPropertyNameFromString("_TextureSampleAdd");
        std::vector<uint16_t> rebased;
        for (uint32_t i = 0; i < block->usedSubBatches; ++i)
        {
            const UI::CanvasSubBatch& subBatch = block->subBatches[i];
            if (subBatch.range.indexCount == 0)
                continue;
            BenchRawRun run;
            if (const ShaderPropertySheet* sheet = subBatch.properties)
            {
                if (const ShaderPropertyTexture* texture = sheet->GetTexture(mainTex))
                    run.texture = texture->textureID;
                const int add = sheet->Find(sampleAdd, ShaderPropertyKind::Vector);
                if (add >= 0)
                    sheet->GetVector(add, run.sampleAdd);
            }
            // The text gives its renderer no texture of its own: the material's atlas is drawn.
            if (run.texture == 0)
                run.texture = atlas->GetTextureID();
            const size_t first = subBatch.range.firstIndexByte / sizeof(uint16_t);
            if (first > indices.size() || subBatch.range.indexCount > indices.size() - first)
                return Fail("a sub-batch's indices lie outside the index buffer");
            run.firstIndex = uint32_t(rebased.size());
            run.indexCount = subBatch.range.indexCount;
            for (uint32_t k = 0; k < subBatch.range.indexCount; ++k)
            {
                const uint32_t vertex = uint32_t(indices[first + k]) + subBatch.range.firstVertex;
                if (vertex >= vertexCount || vertex > 0xFFFF)
                    return Fail("a sub-batch's index lies outside the vertices");
                rebased.push_back(uint16_t(vertex));
            }
            runs.push_back(run);
        }
        // The text's mesh may end in unused (collapsed) quads past its glyphs; both frames draw them.
        if (rebased.size() < kDrawGlyphs * 6 || rebased.size() % 6 != 0)
        {
            std::fprintf(stderr, "bench_text_components: the text's sub-batches hold %zu indices\n",
                         rebased.size());
            return Fail("the text's sub-batches do not hold its 2,000 quads");
        }
        projection = native->ComputeOverlayProjection();
        const std::map<std::string, std::string> texts = UIShaderTexts();
        const auto found = texts.find("ui-default-es3.glsl");
        if (found == texts.end())
            return Fail("no UI/Default text");
        raw = BenchMakeRawCanvas(*device, found->second, vertices.data(), vertices.size(), rebased.data(),
                                 rebased.size(), layout);
        return raw != nullptr || Fail("the raw UI program does not link");
    }

    std::vector<uint8_t> Pixels(bool engine)
    {
        return BenchFramePixels(
            *device, kDrawSide, engine, backBuffer, [&] { EngineFrame(); }, [&] { DrawRaw(); });
    }

    // A few frames settle the canvas; its geometry then gives the plain frame its buffers, and both
    // frames must draw the same pixels over a good share of the display.
    bool CheckFrames()
    {
        for (int i = 0; i < 3; ++i)
            Frame();
        draws = EngineFrame();
        BenchFinishGL(*device);
        if (!MakeRaw())
            return false;
        NextFrame();
        const std::vector<uint8_t> engine = Pixels(true);
        const std::vector<uint8_t> plain = Pixels(false);
        const size_t differ = BenchDifferingPixels(engine, plain, 2);
        size_t covered = 0, quads = 0;
        for (size_t p = 0; p + 3 < engine.size(); p += 4)
            covered += engine[p] != kBenchCanvasBackground[0] || engine[p + 1] != kBenchCanvasBackground[1] ||
                               engine[p + 2] != kBenchCanvasBackground[2]
                           ? 1
                           : 0;
        for (const BenchRawRun& run : runs)
            quads += run.indexCount / 6;
        std::fprintf(
            stderr,
            "bench_text_components: a text frame makes %llu draws (the plain frame %zu) of %zu quads; "
            "%zu pixels covered, %zu differ\n",
            static_cast<unsigned long long>(draws), runs.size(), quads, covered, differ);
        if (covered < engine.size() / 4 / 10)
            return Fail("the text frame draws too little");
        return differ == 0 || Fail("the text frame and the plain frame differ");
    }
};

TextDrawFrame* TextDraw(benchmark::State& state)
{
    return LazyBenchmarkFixture<TextDrawFrame>(state, "the OpenGL ES device or the text could not be made");
}

void BM_DrawUIText2000_Engine(benchmark::State& state)
{
    TextDrawFrame* f = TextDraw(state);
    if (f == nullptr)
        return;
    uint64_t draws = 0;
    for (auto _ : state)
        draws = f->Frame();
    state.counters["draws_per_frame"] = double(draws);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kDrawGlyphs));
}

void BM_DrawUIText2000_RawGLES(benchmark::State& state)
{
    TextDrawFrame* f = TextDraw(state);
    if (f == nullptr)
        return;
    for (auto _ : state)
        f->RawFrame();
    state.counters["draws_per_frame"] = double(f->runs.size());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kDrawGlyphs));
}
} // namespace

BENCHMARK(BM_ScaleRewrite1000_Engine)->Name("BM_ScaleRewrite1000/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScaleRewrite1000_FullRegenerate)
    ->Name("BM_ScaleRewrite1000/FullRegenerate")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NearestCharacter1000_Engine)
    ->Name("BM_NearestCharacter1000/Engine")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NearestCharacter1000_FlatQuadLoop)
    ->Name("BM_NearestCharacter1000/FlatQuadLoop")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawUIText2000_Engine)->Name("BM_DrawUIText2000/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawUIText2000_RawGLES)->Name("BM_DrawUIText2000/RawGLES")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // The collector scans the main thread's stack, which runs every benchmark.
    scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    const int result = RunSelectedBenchmarks(argc, argv);
    // The text frame's device goes before the program ends, with its textures.
    if (TextDrawFrame* frame = TextDrawFrame::s_Made)
    {
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        frame->device.reset();
    }
    return result;
}
