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
// main runs every case on the main thread (the collector scans its stack).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Benchmarks/BenchManagedScene.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Benchmarks/LazyBenchmarkFixture.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Controls/UIDropdown.h"
#include "Managed/RazezAraruz.UI/Controls/UIToggles.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/Core/UIText.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Input/TimeManager.h"
#include "ScriptingRuntime/ManagedString.h"

namespace uiframebench
{
inline constexpr int kOptionCount = 50;

using RazezAraruz::Vector2;

template <class T>
T* Produce()
{
    return static_cast<T*>(
        ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
}

// A new active object with a rect transform placed in the parent (none for a root).
RazezAraruz::GameObject* NewRectObject(const char* name, RazezAraruz::GameObject* parent, Vector2 anchorMin,
                                       Vector2 anchorMax, Vector2 pivot, Vector2 position, Vector2 size)
{
    auto* gameObject =
        static_cast<RazezAraruz::GameObject*>(scripting::ObjectNew(RazezAraruz::GameObject::ManagedClass()));
    gameObject->ConstructWithName(scripting::StringNew(name));
    auto* rect = gameObject->AddComponent<RazezAraruz::RectTransform>();
    if (rect == nullptr)
        return nullptr;
    if (parent != nullptr)
        rect->SetParent(parent->get_transform(), false);
    rect->set_anchorMin(anchorMin);
    rect->set_anchorMax(anchorMax);
    rect->set_pivot(pivot);
    rect->set_anchoredPosition(position);
    rect->set_sizeDelta(size);
    gameObject->AddComponent<RazezAraruz::CanvasRenderer>();
    return gameObject;
}

struct BenchEngine
{
    RazezAraruz::UI::Dropdown* dropdown = nullptr;
    RazezAraruz::UI::DropdownListItem* activeItem = nullptr;
    bool Start()
    {
        if (!StartManagedBenchmarkScene({RazezAraruz::kUIModuleFileName, RazezAraruz::kUIFileName}))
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
        dropdown->set_captionText(caption);
        dropdown->set_itemLabel(itemLabel);
        for (int i = 0; i < kOptionCount; ++i)
        {
            const std::string text = "Choice " + std::to_string(i);
            dropdown->get_options()->Add(
                RazezAraruz::UI::DropdownOptionData::New(scripting::StringNew(text.c_str())));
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
} // namespace uiframebench

int main(int argc, char** argv)
{
    return RunSelectedBenchmarks(argc, argv);
}
