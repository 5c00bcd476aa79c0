// The interface's pointer casts against a plain baseline, in one run:
//   BM_CollectHits1000/Engine: one pointer cast by the event system (CollectHits) over an overlay
//     canvas of 1,000 images with its graphic raycaster, 500 of them under the pointer, against
//     /PlainRectLoop: the point tested against the same 1,000 screen rectangles in a plain loop, the
//     500 under it sorted by depth with std::sort. Goal: within 3x.
//
// The engine is set up once as the player has it when scripts run (BenchManagedScene.h); the canvas
// is updated once, so every image has its draw depth, before the cases run. main runs every case on
// the main thread (the collector scans its stack).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "Benchmarks/BenchManagedScene.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Benchmarks/LazyBenchmarkFixture.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Core/MaskUtilities.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventSystem.h"
#include "Managed/RazezAraruz.UI/EventSystem/GraphicRaycaster.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace uieventsbench
{
inline constexpr int kImageCount = 1000;
inline constexpr int kUnderPointer = 500;

using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
namespace es = RazezAraruz::EventSystems;

// One image's screen rectangle and depth, for the baseline.
struct PlainRect
{
    float xMin, yMin, xMax, yMax;
    std::int32_t depth;
};

struct BenchEngine
{
    // Held by its script component; the cases make their record and hit list on their own stack
    // (this fixture is on the native heap, which the collector does not scan).
    es::EventSystem* system = nullptr;
    std::vector<PlainRect> rects;
    Vector2 pointer{};

    static GameObject* NewObject(const char* name, bool rect)
    {
        GameObject* native = CreateGameObjectWithComponentsFlags(name, true, 0, "Transform", nullptr);
        core::string error(kMemString);
        if (native != nullptr && rect &&
            AddComponent(*native, UI::RectTransform::GetClassRuntimeType(), nullptr, &error) == nullptr)
            return nullptr;
        return native;
    }
    static RazezAraruz::GameObject* Wrap(GameObject* native)
    {
        return static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(native));
    }
    template <class T>
    static T* AddScript(GameObject& native)
    {
        MonoBehaviour* behaviour = AddScriptBehaviourOfClass(native, T::ManagedClass());
        return behaviour != nullptr ? static_cast<T*>(behaviour->GetInstance()) : nullptr;
    }

    bool Start()
    {
        if (!StartManagedBenchmarkScene({RazezAraruz::kUIModuleFileName, RazezAraruz::kUIFileName}))
            return false;
        GameObject* canvasObject = NewObject("Canvas", true);
        core::string error(kMemString);
        if (canvasObject == nullptr ||
            AddComponent(*canvasObject, UI::Canvas::GetClassRuntimeType(), nullptr, &error) == nullptr)
            return false;
        RazezAraruz::GameObject* canvas = Wrap(canvasObject);
        canvas->GetComponent<RazezAraruz::Canvas>()->set_renderMode(
            RazezAraruz::RenderMode::ScreenSpaceOverlay);
        if (AddScript<RazezAraruz::UI::GraphicRaycaster>(*canvasObject) == nullptr)
            return false;
        std::vector<RazezAraruz::UI::Image*> images;
        for (int i = 0; i < kImageCount; ++i)
        {
            GameObject* native = NewObject("Image", true);
            if (native == nullptr ||
                AddComponent(*native, UI::CanvasRenderer::GetClassRuntimeType(), nullptr, &error) == nullptr)
                return false;
            RazezAraruz::GameObject* gameObject = Wrap(native);
            gameObject->get_transform()->SetParent(canvas->get_transform(), false);
            auto* rect = static_cast<RazezAraruz::RectTransform*>(gameObject->get_transform());
            rect->set_sizeDelta(Vector2{100.0f, 100.0f});
            // Every other image away from the pointer at the canvas's centre.
            rect->set_anchoredPosition(i % 2 == 0 ? Vector2{0.0f, 0.0f} : Vector2{300.0f, 0.0f});
            auto* image = AddScript<RazezAraruz::UI::Image>(*native);
            if (image == nullptr)
                return false;
            images.push_back(image);
        }
        GameObject* systemObject = NewObject("EventSystem", false);
        system = systemObject != nullptr ? AddScript<es::EventSystem>(*systemObject) : nullptr;
        if (system == nullptr)
            return false;
        // Meshes, then the batches that number the draw depths.
        UI::CanvasUpdateCanvases();
        scripting::Array* corners = RazezAraruz::UI::NewCorners();
        for (RazezAraruz::UI::Image* image : images)
        {
            image->get_rectTransform()->GetWorldCorners(corners);
            const Vector3* c = scripting::ArrayData<Vector3>(corners);
            rects.push_back(PlainRect{c[0].x, c[0].y, c[2].x, c[2].y, image->get_depth()});
        }
        pointer = Vector2{(rects[0].xMin + rects[0].xMax) / 2.0f, (rects[0].yMin + rects[0].yMax) / 2.0f};
        es::PointerEventData* record = NewRecord();
        auto* hits = scripting::List<es::RaycastResult>::New();
        system->CollectHits(record, hits);
        if (rects[0].depth < 0 || hits->m_Size != kUnderPointer)
        {
            std::fprintf(stderr, "bench_ui_events: %d hits (depth %d), not %d\n", hits->m_Size,
                         rects[0].depth, kUnderPointer);
            return false;
        }
        return true;
    }
    es::PointerEventData* NewRecord()
    {
        es::PointerEventData* record = es::PointerEventData::New(system);
        record->set_position(pointer);
        return record;
    }
};

void BM_CollectHits1000_Engine(benchmark::State& state)
{
    BenchEngine* engine = LazyBenchmarkFixture<BenchEngine>(state, "the engine did not start");
    if (engine == nullptr)
        return;
    es::PointerEventData* record = engine->NewRecord();
    auto* hits = scripting::List<es::RaycastResult>::New();
    for (auto _ : state)
    {
        engine->system->CollectHits(record, hits);
        benchmark::DoNotOptimize(hits->m_Size);
    }
    state.SetItemsProcessed(state.iterations() * kImageCount);
}
BENCHMARK(BM_CollectHits1000_Engine)->Name("BM_CollectHits1000/Engine");

void BM_CollectHits1000_PlainRectLoop(benchmark::State& state)
{
    BenchEngine* engine = LazyBenchmarkFixture<BenchEngine>(state, "the engine did not start");
    if (engine == nullptr)
        return;
    std::vector<const PlainRect*> under;
    under.reserve(engine->rects.size());
    const Vector2 p = engine->pointer;
    for (auto _ : state)
    {
        under.clear();
        for (const PlainRect& rect : engine->rects)
            if (p.x >= rect.xMin && p.x <= rect.xMax && p.y >= rect.yMin && p.y <= rect.yMax)
                under.push_back(&rect);
        std::sort(under.begin(), under.end(),
                  [](const PlainRect* a, const PlainRect* b) { return a->depth > b->depth; });
        benchmark::DoNotOptimize(under.data());
    }
    state.SetItemsProcessed(state.iterations() * kImageCount);
}
BENCHMARK(BM_CollectHits1000_PlainRectLoop)->Name("BM_CollectHits1000/PlainRectLoop");
} // namespace uieventsbench

int main(int argc, char** argv)
{
    return RunSelectedBenchmarks(argc, argv);
}
