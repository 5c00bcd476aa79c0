// The interface's controls against plain baselines, in one run:
//   BM_DropdownShow50/Engine: opening a dropdown of 50 options (Show: the template's list copied,
//     one item copied, named, labelled and switched per option, the explicit navigation, the
//     content fitted, the list placed in its canvas, the fade started and the blocker made), against
//     /InstantiateOnly: the 50 item copies alone, made from the same active item. Goal: within 1.5x.
//
// The engine is set up once as the player has it when scripts run (BenchManagedScene.h) with the
// time and delayed-call managers the fade's coroutine needs; the template's behaviours are added as
// the engine adds script components (with their scripts), so copies keep their classes. Each
// iteration's clean-up (destroying the list, its blocker or the copies) runs with the timer paused.
// main runs every case on the main thread (the collector scans its stack), then destroys what the
// fixtures made and collects its managed side, so the run ends with nothing left behind.
//
//   BM_MenuFrame/Engine: one frame of the ui sample's interface on llvmpipe (a 512 x 512 display,
//     OpenGL ES 3.0): the rect transforms and canvases updated (the managed "SendWillRenderCanvases",
//     the graphic and layout rebuilds, the renderers' changes, the batch build and its geometry), then
//     the overlay pass, finished with glFinish. The canvas holds what the bench can build without the
//     player's data: the sample's Play and Options buttons with their labels, its title (best fit),
//     rich, shadowed, outlined and size-fitted texts, and Samples.MenuGallery's toggle, slider, scroll
//     view of 20 rows (masked), dropdown and input field made by the default control factory. The
//     images are plain ("UI/Default" over the white texture: the sprites and the raw image's texture
//     come with the player's data); the texts are in the built-in "Arial.ttf" (a dynamic font over
//     the system's DejaVu Sans, as the player's default resources hold it, made here at its resource
//     identifier). Each frame moves the slider, so every frame rebuilds the slider's graphics and the
//     canvas's batches.
//   BM_MenuFrame/RawGLES: the same quads drawn by plain GL calls on the same context: the canvas's
//     vertices and indices read back once from the engine's buffers after a frame, the indices
//     rebased on their sub-batch's first vertex into one 16-bit index buffer, and one glDrawElements
//     per sub-batch the engine drew with its texture, its texture sample-add and its material's
//     stencil and colour-mask state (the scroll view's mask), "UI/Default" compiled by hand, with the
//     canvas's projection. Before the cases both frames must give the same pixels. Goal: within 2x.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Benchmarks/BenchCanvasFrame.h"
#include "Benchmarks/BenchCanvasGles.h"
#include "Benchmarks/BenchDescribedShader.h"
#include "Benchmarks/BenchManagedScene.h"
#include "Benchmarks/BenchRectObjects.h"
#include "Benchmarks/BenchSquareScreen.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Benchmarks/LazyBenchmarkFixture.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.TextRenderingModule/TextRenderingGenerator.h"
#include "Managed/RazezAraruz.TextRenderingModule/TextRenderingModule.h"
#include "Managed/RazezAraruz.UI/Controls/UIDropdown.h"
#include "Managed/RazezAraruz.UI/Controls/UISlider.h"
#include "Managed/RazezAraruz.UI/Controls/UIToggles.h"
#include "Managed/RazezAraruz.UI/Core/MeshEffects.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/Core/UIText.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutFitters.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Managed/Samples/Samples.h"
#include "Managed/Samples/UI/SampleMenuGallery.h"
#include "Modules/TextRendering/Public/Tests/DynamicFontSupport.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasBatch.h"
#include "Runtime/UI/CanvasDrawing.h"
#include "Runtime/UI/CanvasManager.h"
#include "ScriptingRuntime/Finalizers.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tools/ShaderWriter/ShaderDescription.h"

namespace uiframebench
{
inline constexpr int kOptionCount = 50;

using RazezAraruz::Vector2;

using benchui::NewRectObject;
using benchui::Produce;

// The root objects the fixtures made, destroyed before the program ends (TearDownUIScene).
std::vector<RazezAraruz::GameObject*>& MadeRoots()
{
    static std::vector<RazezAraruz::GameObject*> roots;
    return roots;
}

// The managed scene both fixtures stand on, started once: the interface's modules and the samples.
bool StartUIScene()
{
    static const bool started =
        StartManagedBenchmarkScene({RazezAraruz::kTextRenderingModuleFileName, RazezAraruz::kUIModuleFileName,
                                    RazezAraruz::kUIFileName, Samples::kSamplesImageName});
    return started;
}

struct BenchEngine
{
    RazezAraruz::UI::Dropdown* dropdown = nullptr;
    RazezAraruz::UI::DropdownListItem* activeItem = nullptr;
    bool Start()
    {
        if (!StartUIScene())
            return false;
        TimeManager* time = Produce<TimeManager>();
        DelayedCallManager* calls = Produce<DelayedCallManager>();
        if (time == nullptr || calls == nullptr)
            return false;
        SetManagerInContext(kManagerTimeManager, time);
        SetManagerInContext(kManagerDelayedCallManager, calls);
        const Vector2 middle{0.5f, 0.5f};
        RazezAraruz::GameObject* canvasObject =
            NewRectObject("Canvas", nullptr, middle, middle, middle, Vector2{0, 0}, Vector2{800, 600});
        if (canvasObject == nullptr)
            return false;
        auto* canvas = canvasObject->AddComponent<RazezAraruz::Canvas>();
        if (canvas == nullptr)
            return false;
        canvas->set_renderMode(RazezAraruz::RenderMode::WorldSpace);
        MadeRoots().push_back(canvasObject);
        RazezAraruz::GameObject* root = NewRectObject("Dropdown", canvasObject, middle, middle, middle,
                                                      Vector2{0, 200}, Vector2{160, 30});
        root->AddComponent<RazezAraruz::UI::Image>();
        dropdown = root->AddComponent<RazezAraruz::UI::Dropdown>();
        RazezAraruz::GameObject* label =
            NewRectObject("Label", root, Vector2{0, 0}, Vector2{1, 1}, middle, Vector2{0, 0}, Vector2{0, 0});
        auto* caption = label->AddComponent<RazezAraruz::UI::UIText>();
        RazezAraruz::GameObject* listTemplate =
            NewRectObject("Template", root, Vector2{0, 0}, Vector2{1, 0}, Vector2{0.5f, 1}, Vector2{0, -2},
                          Vector2{0, 300});
        RazezAraruz::GameObject* content =
            NewRectObject("Content", listTemplate, Vector2{0, 1}, Vector2{1, 1}, Vector2{0.5f, 1},
                          Vector2{0, 0}, Vector2{0, 28});
        RazezAraruz::GameObject* item = NewRectObject("Item", content, Vector2{0, 0.5f}, Vector2{1, 0.5f},
                                                      middle, Vector2{0, 0}, Vector2{0, 20});
        item->AddComponent<RazezAraruz::UI::Image>();
        auto* toggle = item->AddComponent<RazezAraruz::UI::Toggle>();
        RazezAraruz::GameObject* itemLabelObject = NewRectObject(
            "Item Label", item, Vector2{0, 0}, Vector2{1, 1}, middle, Vector2{0, 0}, Vector2{0, 0});
        auto* itemLabel = itemLabelObject->AddComponent<RazezAraruz::UI::UIText>();
        if (dropdown == nullptr || caption == nullptr || toggle == nullptr || itemLabel == nullptr)
            return false;
        dropdown->set_listTemplate(static_cast<RazezAraruz::RectTransform*>(listTemplate->get_transform()));
        dropdown->set_captionLabel(caption);
        dropdown->set_itemLabel(itemLabel);
        for (int i = 0; i < kOptionCount; ++i)
        {
            const std::string text = "Choice " + std::to_string(i);
            dropdown->get_options()->Add(
                RazezAraruz::UI::DropdownOption::New(scripting::StringNew(text.c_str())));
        }
        // The first opening fits the template; the cases then measure later openings.
        dropdown->Show();
        if (!dropdown->IsListOpen() || dropdown->m_Items->GetCount() != kOptionCount)
        {
            std::fprintf(stderr, "bench_ui_frame: the dropdown did not open its %d items\n", kOptionCount);
            return false;
        }
        Close();
        // An active copy of the template's item under the canvas, the baseline's original.
        auto* templateItem = listTemplate->GetComponentInChildren<RazezAraruz::UI::DropdownListItem>(true);
        activeItem = RazezAraruz::Object::Instantiate<RazezAraruz::UI::DropdownListItem>(templateItem);
        if (activeItem == nullptr)
            return false;
        activeItem->get_transform()->SetParent(canvasObject->get_transform(), false);
        return true;
    }

    // The open list and its blocker destroyed at once; the dropdown closed.
    void Close()
    {
        dropdown->m_FadeRunner->Stop();
        RazezAraruz::Object::DestroyImmediate(dropdown->m_OpenList);
        RazezAraruz::Object::DestroyImmediate(dropdown->m_Blocker);
        dropdown->m_OpenList = nullptr;
        dropdown->m_Blocker = nullptr;
        dropdown->m_Items->Clear();
    }
};

void BM_DropdownShow50_Engine(benchmark::State& state)
{
    BenchEngine* engine = LazyBenchmarkFixture<BenchEngine>(state, "the engine did not start");
    if (engine == nullptr)
        return;
    for (auto _ : state)
    {
        engine->dropdown->Show();
        benchmark::DoNotOptimize(engine->dropdown->m_OpenList);
        state.PauseTiming();
        if (engine->dropdown->m_Items->GetCount() != kOptionCount)
        {
            state.SkipWithError("the dropdown did not open");
            break;
        }
        engine->Close();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kOptionCount);
}
BENCHMARK(BM_DropdownShow50_Engine)->Name("BM_DropdownShow50/Engine")->Unit(benchmark::kMicrosecond);

void BM_DropdownShow50_InstantiateOnly(benchmark::State& state)
{
    BenchEngine* engine = LazyBenchmarkFixture<BenchEngine>(state, "the engine did not start");
    if (engine == nullptr)
        return;
    std::vector<RazezAraruz::UI::DropdownListItem*> copies(kOptionCount, nullptr);
    for (auto _ : state)
    {
        for (int i = 0; i < kOptionCount; ++i)
            copies[size_t(i)] =
                RazezAraruz::Object::Instantiate<RazezAraruz::UI::DropdownListItem>(engine->activeItem);
        benchmark::DoNotOptimize(copies.back());
        state.PauseTiming();
        for (RazezAraruz::UI::DropdownListItem* copy : copies)
            if (copy != nullptr)
                RazezAraruz::Object::DestroyImmediate(copy->get_gameObject());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kOptionCount);
}
BENCHMARK(BM_DropdownShow50_InstantiateOnly)
    ->Name("BM_DropdownShow50/InstantiateOnly")
    ->Unit(benchmark::kMicrosecond);

// ---- The menu frame ----

inline constexpr int kMenuSide = 512;

Material* g_MenuMaterial = nullptr;

// The canvases' default material: "UI/Default" as the player has it among its default resources.
Material* MenuBuiltinMaterial(int32_t kind)
{
    return kind == UI::kBuiltinDefaultUIMaterialKind ? g_MenuMaterial : nullptr;
}

struct MenuFrame
{
    BenchSquareScreen screen{kMenuSide};
    std::unique_ptr<GfxDevice> device;
    static inline MenuFrame* s_Made = nullptr;
    static constexpr float kSliderA = 0.75f;
    static constexpr float kSliderB = 0.25f;
    RazezAraruz::Canvas* canvas = nullptr;
    RazezAraruz::UI::Slider* slider = nullptr;
    uint64_t draws = 0;
    int frame = 0;
    BenchRawCanvas* raw = nullptr; // the plain GL side
    std::vector<BenchRawRun> runs; // one draw each
    Matrix4x4f projection;         // the canvas's overlay projection
    uint32_t backBuffer = 0;       // the display's framebuffer the overlay pass draws into

    static bool Fail(const char* what)
    {
        std::fprintf(stderr, "bench_ui_frame: %s\n", what);
        return false;
    }

    bool Start()
    {
        if (!StartUIScene())
            return Fail("the managed scene did not start");
        SetScreenManager(&screen);
        device = BenchStartCanvasDevice(kMenuSide);
        if (device == nullptr)
            return Fail("no OpenGL ES 3.0 context");
        Shader* shader = BenchLoadUIDefaultShader();
        if (shader == nullptr)
            return Fail("UI/Default does not build or is not supported");
        g_MenuMaterial = MaterialCreateWithShader(shader, kMaterialInternalHideFlags);
        UI::SetCanvasBuiltinMaterialLookup(&MenuBuiltinMaterial);
        return MakeBuiltinFont(shader) && Build() && CheckFrames();
    }

    // The built-in "Arial.ttf" as the default resources hold it: a dynamic font of the system's
    // DejaVu Sans at size 16 with its glyph texture, and a material over that texture.
    static bool MakeBuiltinFont(Shader* shader)
    {
        InitializeFontEngine();
        if (GetFontLibrary() == nullptr)
            return Fail("the font engine did not start");
        InitPersistentManager();
        GetBuiltinResourceManager().RegisterBuiltinResources();
        const int32_t id = GetBuiltinResourceManager().GetBuiltinResourceInstanceID(
            Font::GetClassRuntimeType(), "Arial.ttf");
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        const std::string face{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (id == 0 || face.empty())
            return Fail("no built-in font identifier or no DejaVu Sans face");
        Texture2D* texture = NewGlyphTexture();
        Font* font = NewDynamicFontWithID(id, face, 16, {"Arial"}, texture);
        if (font == nullptr || !font->GetImpl().ClearGlyphTexture())
            return Fail("the built-in font could not be made");
        Material* material = MaterialCreateWithShader(shader, kMaterialInternalHideFlags);
        if (material == nullptr)
            return Fail("no font material");
        MaterialSetTextureProperty(*material, FastPropertyNameFromString("_MainTex"), texture);
        font->SetMaterial(material);
        return true;
    }

    struct MenuText
    {
        const char* name;
        Vector2 at;
        Vector2 size;
        const char* text;
        std::int32_t fontSize;
        bool bold;
        RazezAraruz::Color colour;
    };

    // A centred text in the built-in font under the parent, as the sample describes it.
    static RazezAraruz::UI::UIText* AddText(RazezAraruz::GameObject* parent, const MenuText& made)
    {
        const Vector2 middle{0.5f, 0.5f};
        RazezAraruz::GameObject* object =
            NewRectObject(made.name, parent, middle, middle, middle, made.at, made.size);
        auto* text = object != nullptr ? object->AddComponent<RazezAraruz::UI::UIText>() : nullptr;
        if (text == nullptr)
            return nullptr;
        text->AssignDefaultFont();
        text->set_fontSize(made.fontSize);
        text->set_alignment(RazezAraruz::TextAnchor::MiddleCenter);
        if (made.bold)
            text->set_fontStyle(RazezAraruz::FontStyle::Bold);
        text->set_text(scripting::StringNew(made.text));
        text->set_color(made.colour);
        return text;
    }

    // The sample's interface: an overlay canvas laid out for 750 x 1334 and scaled to the display,
    // its two buttons' images and the gallery between them.
    bool Build()
    {
        const Vector2 middle{0.5f, 0.5f};
        RazezAraruz::GameObject* canvasObject =
            NewRectObject("Interface", nullptr, middle, middle, middle, Vector2{0, 0}, Vector2{750, 1334});
        auto* canvas = canvasObject != nullptr ? canvasObject->AddComponent<RazezAraruz::Canvas>() : nullptr;
        if (canvas == nullptr)
            return Fail("no canvas");
        canvas->set_renderMode(RazezAraruz::RenderMode::ScreenSpaceOverlay);
        MadeRoots().push_back(canvasObject);
        canvas->set_scaleFactor(float(kMenuSide) / 1334.0f);
        const struct
        {
            const char* name;
            Vector2 at;
            RazezAraruz::Color colour;
        } buttons[] = {{"Play", Vector2{-190, -520}, RazezAraruz::Color{0.3f, 0.75f, 0.4f, 1}},
                       {"Options", Vector2{180, -520}, RazezAraruz::Color{0.35f, 0.5f, 0.9f, 1}}};
        for (const auto& button : buttons)
        {
            RazezAraruz::GameObject* object = NewRectObject(button.name, canvasObject, middle, middle, middle,
                                                            button.at, Vector2{260, 120});
            auto* image = object != nullptr ? object->AddComponent<RazezAraruz::UI::Image>() : nullptr;
            if (image == nullptr)
                return Fail("no button image");
            image->set_color(button.colour);
            if (AddText(object, MenuText{"Label", Vector2{0, 0}, Vector2{240, 100}, button.name, 40, true,
                                         RazezAraruz::Color{1, 1, 1, 1}}) == nullptr)
                return Fail("no button label");
        }
        // The sample's texts on the canvas, each with what it shows off.
        RazezAraruz::UI::UIText* title =
            AddText(canvasObject, MenuText{"Title", Vector2{80, 595}, Vector2{520, 80}, "Interface Sample",
                                           120, true, RazezAraruz::Color{1, 0.95f, 0.7f, 1}});
        RazezAraruz::UI::UIText* rich = AddText(
            canvasObject,
            MenuText{
                "Rich", Vector2{0, 520}, Vector2{720, 50},
                "Plain, <b>bold</b>, <i>italic</i>, <color=#ff6060>red</color> and <size=40>large</size>", 28,
                false, RazezAraruz::Color{1, 1, 1, 1}});
        RazezAraruz::UI::UIText* shadowed =
            AddText(canvasObject, MenuText{"Shadowed", Vector2{-190, 460}, Vector2{340, 50}, "Shadowed label",
                                           32, false, RazezAraruz::Color{1, 1, 1, 1}});
        RazezAraruz::UI::UIText* outlined =
            AddText(canvasObject, MenuText{"Outlined", Vector2{180, 460}, Vector2{340, 50}, "Outlined label",
                                           32, false, RazezAraruz::Color{1, 0.85f, 0.2f, 1}});
        RazezAraruz::UI::UIText* fitted =
            AddText(canvasObject, MenuText{"Fitted", Vector2{-190, -625}, Vector2{10, 10}, "Sized to fit", 30,
                                           false, RazezAraruz::Color{0.8f, 1, 0.8f, 1}});
        if (title == nullptr || rich == nullptr || shadowed == nullptr || outlined == nullptr ||
            fitted == nullptr)
            return Fail("no sample text");
        title->set_bestFit(true);
        title->set_minSize(10);
        title->set_maxSize(200);
        rich->set_richText(true);
        rich->set_horizontalOverflow(RazezAraruz::HorizontalWrapMode::Overflow);
        auto* shadow = shadowed->get_gameObject()->AddComponent<RazezAraruz::UI::Shadow>();
        auto* outline = outlined->get_gameObject()->AddComponent<RazezAraruz::UI::Outline>();
        auto* fitter = fitted->get_gameObject()->AddComponent<RazezAraruz::UI::ContentSizeFitter>();
        if (shadow == nullptr || outline == nullptr || fitter == nullptr)
            return Fail("no text effect or fitter");
        shadow->set_effectColor(RazezAraruz::Color{0, 0, 0, 0.8f});
        shadow->set_effectDistance(Vector2{3, -3});
        outline->set_effectColor(RazezAraruz::Color{0.6f, 0, 0.2f, 1});
        outline->set_effectDistance(Vector2{2, -2});
        fitter->set_widthFit(RazezAraruz::UI::FitTarget::Preferred);
        fitter->set_heightFit(RazezAraruz::UI::FitTarget::Preferred);
        RazezAraruz::GameObject* group =
            NewRectObject("Gallery", canvasObject, middle, middle, middle, Vector2{0, 0}, Vector2{600, 730});
        auto* gallery = group != nullptr ? group->AddComponent<Samples::MenuGallery>() : nullptr;
        if (gallery == nullptr || !gallery->Build() || gallery->m_Slider == nullptr)
            return Fail("the gallery was not built");
        slider = gallery->m_Slider;
        this->canvas = canvas;
        s_Made = this;
        return true;
    }

    // One frame with the slider at `value`: the canvases updated and the overlays drawn.
    uint64_t EngineFrame(float value)
    {
        slider->set_value(value);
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

    // The timed frame: the slider moved between two values, so its graphics and the canvas's
    // batches are rebuilt every frame.
    uint64_t Frame()
    {
        const uint64_t made = EngineFrame((frame++ & 1) != 0 ? kSliderA : kSliderB);
        BenchFinishGL(*device);
        NextFrame();
        return made;
    }

    void DrawRaw()
    {
        BenchDrawRawRuns(*device, *raw, backBuffer, kMenuSide, projection, runs.data(), runs.size());
    }

    void RawFrame()
    {
        DrawRaw();
        BenchFinishGL(*device);
        // The device's shadow no longer matches what was bound by hand.
        device->InvalidateState();
        NextFrame();
    }

    // The canvas's geometry as the last frame left it, turned into the plain frame's buffers and runs.
    bool MakeRaw()
    {
        UI::Canvas* native = static_cast<UI::Canvas*>(canvas->m_CachedPtr);
        if (native == nullptr)
            return Fail("no native canvas");
        UI::WaitForCanvasGeometry(*native);
        if (!native->GetNestedCanvases().empty())
            return Fail("the menu has nested canvases");
        const UI::CanvasBatchBlock* block = UI::FindCanvasBatchBlock(*native);
        if (block == nullptr || block->buffers == nullptr || block->vertexStride != 24)
            return Fail("the menu's batches are not plain 24-byte vertices");
        const uint32_t vertexCount = block->buffers->vertexBytes / 24;
        std::vector<uint8_t> vertices(size_t(vertexCount) * 24);
        std::vector<uint16_t> indices(block->buffers->indexBytes / sizeof(uint16_t));
        if (vertices.empty() || indices.empty() ||
            !BenchReadBuffer(*device, block->buffers->vertexBuffer, vertices.size(), vertices.data()) ||
            !BenchReadBuffer(*device, block->buffers->indexBuffer, indices.size() * sizeof(uint16_t),
                             indices.data()))
            return Fail("the menu's buffers could not be read back");
        const int32_t mainTex = FastPropertyNameFromString("_MainTex");
        const int32_t sampleAdd = FastPropertyNameFromString("_TextureSampleAdd");
        const int32_t useClipRect = FastPropertyNameFromString("_UseClipRect");
        std::vector<uint16_t> rebased;
        for (const UI::CanvasBatch& batch : block->batches)
        {
            Object* object = ObjectFromInstanceID(batch.material);
            Material* material =
                object != nullptr && object->Is<Material>() ? static_cast<Material*>(object) : nullptr;
            if (batch.placeholder || material == nullptr || MaterialGetPassCount(*material) != 1)
                return Fail("a batch is not one pass of a material");
            BenchRawStencil stencil;
            int32_t* const fields[] = {&stencil.reference, &stencil.compare,   &stencil.operation,
                                       &stencil.readMask,  &stencil.writeMask, &stencil.colorMask};
            const char* const names[] = {"_StencilRef",      "_StencilCompare",   "_StencilOp",
                                         "_StencilReadMask", "_StencilWriteMask", "_ColorWriteMask"};
            for (size_t i = 0; i < 6; ++i)
                *fields[i] = int32_t(MaterialGetFloat(*material, FastPropertyNameFromString(names[i])));
            for (int32_t i = 0; i < batch.subBatchCount; ++i)
            {
                const size_t index = size_t(batch.firstSubBatch + i);
                if (index >= block->usedSubBatches)
                    return Fail("a batch names sub-batches the block does not hold");
                const UI::CanvasSubBatch& subBatch = block->subBatches[index];
                if (subBatch.range.indexCount == 0)
                    continue;
                BenchRawRun run;
                run.stencil = stencil;
                if (const ShaderPropertySheet* sheet = subBatch.properties)
                {
                    if (const ShaderPropertyTexture* texture = sheet->GetTexture(mainTex))
                        run.texture = texture->textureID;
                    const int add = sheet->Find(sampleAdd, ShaderPropertyKind::Vector);
                    if (add >= 0)
                        sheet->GetVector(add, run.sampleAdd);
                    const int clips = sheet->Find(useClipRect, ShaderPropertyKind::Float);
                    if (clips >= 0 && sheet->GetFloat(clips) != 0.0f)
                        return Fail("a sub-batch clips to a rectangle");
                }
                if (run.texture == 0)
                    return Fail("a sub-batch has no texture");
                const size_t first = subBatch.range.firstIndexByte / sizeof(uint16_t);
                if (first + subBatch.range.indexCount > indices.size())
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
        }
        if (runs.empty())
            return Fail("the menu made no sub-batches");
        projection = native->ComputeOverlayProjection();
        const std::map<std::string, std::string> texts = UIShaderTexts();
        const auto text = texts.find("ui-default-es3.glsl");
        if (text == texts.end())
            return Fail("no UI/Default text");
        raw = BenchMakeRawCanvas(*device, text->second, vertices.data(), vertices.size(), rebased.data(),
                                 rebased.size());
        return raw != nullptr || Fail("the raw UI program does not link");
    }

    std::vector<uint8_t> Pixels(bool engine)
    {
        return BenchFramePixels(
            *device, kMenuSide, engine, backBuffer, [&] { EngineFrame(kSliderA); }, [&] { DrawRaw(); });
    }

    // A few frames settle the layout; the last one, with the slider where the plain frame has it,
    // gives the plain frame its geometry; both then draw the same pixels.
    bool CheckFrames()
    {
        for (int i = 0; i < 4; ++i)
            Frame();
        draws = EngineFrame(kSliderA);
        BenchFinishGL(*device);
        if (!MakeRaw())
            return false;
        NextFrame();
        const std::vector<uint8_t> engine = Pixels(true);
        const std::vector<uint8_t> plain = Pixels(false);
        const size_t differ = BenchDifferingPixels(engine, plain, 2);
        size_t covered = 0;
        for (size_t p = 0; p + 3 < engine.size(); p += 4)
            covered += engine[p] != kBenchCanvasBackground[0] || engine[p + 1] != kBenchCanvasBackground[1] ||
                               engine[p + 2] != kBenchCanvasBackground[2]
                           ? 1
                           : 0;
        std::fprintf(stderr,
                     "bench_ui_frame: a menu frame makes %llu draws (the plain frame %zu); %zu pixels "
                     "covered, %zu differ\n",
                     static_cast<unsigned long long>(draws), runs.size(), covered, differ);
        if (covered < engine.size() / 4 / 10)
            return Fail("the menu frame draws too little");
        return differ == 0 || Fail("the menu frame and the plain frame differ");
    }
};

MenuFrame* Menu(benchmark::State& state)
{
    return LazyBenchmarkFixture<MenuFrame>(state, "the OpenGL ES device or the menu could not be made");
}

void BM_MenuFrame_Engine(benchmark::State& state)
{
    MenuFrame* f = Menu(state);
    if (f == nullptr)
        return;
    uint64_t draws = 0;
    for (auto _ : state)
        draws = f->Frame();
    state.counters["draws_per_frame"] = double(draws);
}
BENCHMARK(BM_MenuFrame_Engine)->Name("BM_MenuFrame/Engine")->Unit(benchmark::kMicrosecond);

void BM_MenuFrame_RawGLES(benchmark::State& state)
{
    MenuFrame* f = Menu(state);
    if (f == nullptr)
        return;
    for (auto _ : state)
        f->RawFrame();
    state.counters["draws_per_frame"] = double(f->runs.size());
}
BENCHMARK(BM_MenuFrame_RawGLES)->Name("BM_MenuFrame/RawGLES")->Unit(benchmark::kMicrosecond);
} // namespace uiframebench

namespace uiframebench
{
// Everything the cases made goes before the program ends: the fixtures' objects destroyed, their
// managed side collected and finalized (which frees the native text generators and coroutines
// they hold), then the menu's device with its textures.
void TearDownUIScene()
{
    for (RazezAraruz::GameObject* root : MadeRoots())
        RazezAraruz::Object::DestroyImmediate(root, false);
    MadeRoots().clear();
    for (int pass = 0; pass < 2; ++pass)
    {
        scripting::CollectGarbage();
        scripting::FinalizersRun();
    }
    if (MenuFrame* menu = MenuFrame::s_Made)
    {
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        menu->device.reset();
    }
}
} // namespace uiframebench

int main(int argc, char** argv)
{
    const int result = RunSelectedBenchmarks(argc, argv);
    uiframebench::TearDownUIScene();
    return result;
}
