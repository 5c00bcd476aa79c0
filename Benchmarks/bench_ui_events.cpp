// The interface's pointer casts against a plain baseline, in one run:
//   BM_CollectHits1000/Engine: one pointer cast by the event system (CollectHits) over an overlay
//     canvas of 1,000 images with its graphic raycaster, 500 of them under the pointer, against
//     /PlainRectLoop: the point tested against the same 1,000 screen rectangles in a plain loop, the
//     500 under it sorted by depth with std::sort. Goal: within 3x.
//   BM_TapToClick/Engine: one touch pressed and released over a button (two event-system updates
//     through its standalone input module, its input from a source that hands the touch over, the
//     button found by its canvas's graphic raycaster) to the button's click listener, against
//     /DirectInvoke: the same listener delegate invoked directly. Goal: within 25x (reported).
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
#include "Managed/RazezAraruz.UI/Controls/UISelectables.h"
#include "Managed/RazezAraruz.UI/Core/MaskUtilities.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventSystem.h"
#include "Managed/RazezAraruz.UI/EventSystem/GraphicRaycaster.h"
#include "Managed/RazezAraruz.UI/EventSystem/InputSource.h"
#include "Managed/RazezAraruz.UI/EventSystem/StandaloneInputModule.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace uieventsbench
{
inline constexpr const char* kBenchAssembly = "UIEventsBench.dll";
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

// The touch the tap case hands to the module: none, or finger 0 at `position` in `phase`.
struct TapTouch
{
    bool down = false;
    RazezAraruz::Vector2 position{};
    std::int32_t phase = es::kTouchPhaseBegan;
};
inline TapTouch g_TapTouch;

// An input source with a touch screen and no mouse, its one touch from g_TapTouch.
struct TapTouchSource : es::InputSource
{
    SCRIPTING_OBJECT(TapTouchSource, es::InputSource)

#define SCRIPTING_MEMBERS_DECLARE
#include "Benchmarks/TapTouchSource.members.inc"
};

inline bool TapTouchSource::MousePresent()
{
    return false;
}
inline bool TapTouchSource::TouchSupported()
{
    return true;
}
inline std::int32_t TapTouchSource::TouchCount()
{
    return g_TapTouch.down ? 1 : 0;
}
inline RazezAraruz::Touch TapTouchSource::TouchAt(std::int32_t)
{
    RazezAraruz::Touch touch{};
    touch.m_Position = g_TapTouch.position;
    touch.m_RawPosition = g_TapTouch.position;
    touch.m_Phase = g_TapTouch.phase;
    touch.m_TapCount = 1;
    return touch;
}

// The button's click listener.
struct ClickCounter : scripting::Object
{
    SCRIPTING_OBJECT(ClickCounter, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Benchmarks/ClickCounter.members.inc"
};

inline void ClickCounter::Clicked()
{
    ++m_Clicks;
}

struct BenchEngine
{
    // Held by its script component; the cases make their record and hit list on their own stack
    // (this fixture is on the native heap, which the collector does not scan).
    es::EventSystem* system = nullptr;
    std::vector<PlainRect> rects;
    Vector2 pointer{};
    // The tap case's button on a canvas of its own, with the click listener; while the case runs
    // only the button's raycaster is on, at other times only the images'.
    RazezAraruz::UI::GraphicRaycaster* imageRaycaster = nullptr;
    RazezAraruz::UI::GraphicRaycaster* buttonRaycaster = nullptr;
    es::StandaloneInputModule* module = nullptr;
    Vector2 buttonCentre{};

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

    // A root object with an overlay canvas and its graphic raycaster (null when one was not made).
    static RazezAraruz::UI::GraphicRaycaster* NewOverlayCanvas(const char* name,
                                                               RazezAraruz::GameObject*& canvas)
    {
        GameObject* canvasObject = NewObject(name, true);
        core::string error(kMemString);
        if (canvasObject == nullptr ||
            AddComponent(*canvasObject, UI::Canvas::GetClassRuntimeType(), nullptr, &error) == nullptr)
            return nullptr;
        canvas = Wrap(canvasObject);
        canvas->GetComponent<RazezAraruz::Canvas>()->set_renderMode(
            RazezAraruz::RenderMode::ScreenSpaceOverlay);
        return AddScript<RazezAraruz::UI::GraphicRaycaster>(*canvasObject);
    }

    bool Start()
    {
        if (!StartManagedBenchmarkScene(
                {RazezAraruz::kUIModuleFileName, RazezAraruz::kUIFileName, kBenchAssembly}))
            return false;
        RazezAraruz::GameObject* canvas = nullptr;
        imageRaycaster = NewOverlayCanvas("Canvas", canvas);
        if (imageRaycaster == nullptr)
            return false;
        core::string error(kMemString);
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
        if (system == nullptr || !AddTapButton(*systemObject))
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
    // A canvas with a graphic raycaster and one button image, the standalone module on the
    // system's object with the touch source as its input.
    bool AddTapButton(GameObject& systemObject)
    {
        RazezAraruz::GameObject* canvas = nullptr;
        buttonRaycaster = NewOverlayCanvas("TapCanvas", canvas);
        if (buttonRaycaster == nullptr)
            return false;
        core::string error(kMemString);
        // Only the tap case casts against the button.
        buttonRaycaster->set_enabled(false);
        GameObject* native = NewObject("Button", true);
        if (native == nullptr ||
            AddComponent(*native, UI::CanvasRenderer::GetClassRuntimeType(), nullptr, &error) == nullptr)
            return false;
        RazezAraruz::GameObject* gameObject = Wrap(native);
        gameObject->get_transform()->SetParent(canvas->get_transform(), false);
        auto* rect = static_cast<RazezAraruz::RectTransform*>(gameObject->get_transform());
        rect->set_sizeDelta(Vector2{100.0f, 60.0f});
        rect->set_anchoredPosition(Vector2{0.0f, 0.0f});
        if (AddScript<RazezAraruz::UI::Image>(*native) == nullptr)
            return false;
        auto* button = AddScript<RazezAraruz::UI::Button>(*native);
        module = AddScript<es::StandaloneInputModule>(systemObject);
        auto* source = AddScript<TapTouchSource>(systemObject);
        if (button == nullptr || module == nullptr || source == nullptr)
            return false;
        module->set_inputSourceOverride(source);
        // No tint: its fade runs as a coroutine, which this fixture has no delayed-call manager for.
        button->set_transition(RazezAraruz::UI::TransitionKind::None);
        auto* counter = static_cast<ClickCounter*>(scripting::ObjectNew(ClickCounter::ManagedClass()));
        scripting::MethodRecord* method =
            scripting::ClassFindMethod(counter->m_Class, "Clicked", 0, scripting::kFindInstanceOnly);
        auto* listener = static_cast<RazezAraruz::Events::EngineDelegate<>*>(scripting::DelegateNew(
            RazezAraruz::Events::EngineDelegate<>::ManagedClass(), counter, method, nullptr));
        button->get_onClick()->AddListener(listener);
        // Kept by strong handles (this fixture is on the native heap, which the collector does not scan).
        AcquireStrongGCHandle(m_Counter, counter);
        AcquireStrongGCHandle(m_Listener, listener);
        UI::CanvasUpdateCanvases();
        scripting::Array* corners = RazezAraruz::UI::NewCorners();
        rect->GetWorldCorners(corners);
        const Vector3* c = scripting::ArrayData<Vector3>(corners);
        buttonCentre = Vector2{(c[0].x + c[2].x) / 2.0f, (c[0].y + c[2].y) / 2.0f};
        return true;
    }
    ClickCounter* Counter() { return static_cast<ClickCounter*>(GetGCHandleTarget(m_Counter)); }
    RazezAraruz::Events::EngineDelegate<>* Listener()
    {
        return static_cast<RazezAraruz::Events::EngineDelegate<>*>(GetGCHandleTarget(m_Listener));
    }
    // One press and release of the touch over the button: two updates of the event system.
    void TapOnce()
    {
        g_TapTouch = {true, buttonCentre, es::kTouchPhaseBegan};
        system->Update();
        g_TapTouch.phase = es::kTouchPhaseEnded;
        system->Update();
        g_TapTouch.down = false;
    }
    ScriptingGCHandle m_Counter;
    ScriptingGCHandle m_Listener;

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

void BM_TapToClick_Engine(benchmark::State& state)
{
    BenchEngine* engine = LazyBenchmarkFixture<BenchEngine>(state, "the engine did not start");
    if (engine == nullptr)
        return;
    engine->imageRaycaster->set_enabled(false);
    engine->buttonRaycaster->set_enabled(true);
    // The module becomes active in the first update and processes from the next.
    engine->system->RefreshModules();
    engine->system->Update();
    const std::int64_t before = engine->Counter()->m_Clicks;
    engine->TapOnce();
    if (engine->Counter()->m_Clicks != before + 1)
    {
        engine->buttonRaycaster->set_enabled(false);
        engine->imageRaycaster->set_enabled(true);
        state.SkipWithError("a tap on the button did not click it");
        return;
    }
    for (auto _ : state)
        engine->TapOnce();
    const std::int64_t clicks = engine->Counter()->m_Clicks - before - 1;
    engine->buttonRaycaster->set_enabled(false);
    engine->imageRaycaster->set_enabled(true);
    if (clicks != static_cast<std::int64_t>(state.iterations()))
        state.SkipWithError("not every tap clicked");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TapToClick_Engine)->Name("BM_TapToClick/Engine");

void BM_TapToClick_DirectInvoke(benchmark::State& state)
{
    BenchEngine* engine = LazyBenchmarkFixture<BenchEngine>(state, "the engine did not start");
    if (engine == nullptr)
        return;
    RazezAraruz::Events::EngineDelegate<>* listener = engine->Listener();
    const std::int64_t before = engine->Counter()->m_Clicks;
    for (auto _ : state)
        listener->Invoke();
    if (engine->Counter()->m_Clicks - before != static_cast<std::int64_t>(state.iterations()))
        state.SkipWithError("not every call reached the listener");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TapToClick_DirectInvoke)->Name("BM_TapToClick/DirectInvoke");
} // namespace uieventsbench

namespace uieventsbench
{
#define SCRIPTING_MEMBERS_DEFINE TapTouchSource
#include "Benchmarks/TapTouchSource.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ClickCounter
#include "Benchmarks/ClickCounter.members.inc"
} // namespace uieventsbench

SCRIPTING_CLASS(uieventsbench::TapTouchSource, "UIEventsBench", "TapTouchSource",
                uieventsbench::kBenchAssembly)
{
    using RazezAraruz::EventSystems::InputSourceVirtuals;
    using namespace uieventsbench;
#define SCRIPTING_MEMBERS_REGISTER
#include "Benchmarks/TapTouchSource.members.inc"
}

SCRIPTING_CLASS(uieventsbench::ClickCounter, "UIEventsBench", "ClickCounter", uieventsbench::kBenchAssembly)
{
    using namespace uieventsbench;
#define SCRIPTING_MEMBERS_REGISTER
#include "Benchmarks/ClickCounter.members.inc"
}

int main(int argc, char** argv)
{
    return RunSelectedBenchmarks(argc, argv);
}
