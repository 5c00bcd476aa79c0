// The text package's dropdown against a plain copy loop, in one run:
//   BM_DropdownShow20/Engine: a 20-option list shown and hidden: Show (the template's list copied,
//     one item copied, named, labelled and switched per option, the explicit navigation, the content
//     fitted, the list kept inside its canvas, the fade started and the blocker made), Hide (the fade
//     out started, the blocker destroyed) and the destruction the fade's end runs (every item and
//     the list), then the frame's deferred destruction of the list and the blocker.
//   BM_DropdownShow20/InstantiateLoop: 20 copies of the same item (active, under the same canvas)
//     made in one holder and one destroy of the holder, then the same frame's deferred destruction.
// Goal: Engine within 1.5x of InstantiateLoop.
//
// The engine is set up once as the player has it when scripts run (BenchManagedScene.h through
// BenchTextMesh.h, whose builder-shaped settings give every text its default font), with the time
// and delayed-call managers the coroutines and the deferred destruction need. The template's
// behaviours are added as the engine adds script components (with their scripts), so copies keep
// their classes. Between the two timed parts of an iteration the dropdown's coroutines (the fade and
// the delayed destruction, whose work the timed part did) are stopped with the timer paused.
//
// Part of bench_text_controls, beside the field's TypeCharacter500 (one main, one engine start).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Benchmarks/BenchRectObjects.h"
#include "Benchmarks/BenchTextMesh.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Benchmarks/LazyBenchmarkFixture.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Controls/UIToggles.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Managed/TextMesh/Dropdown/TextMeshDropdown.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Input/TimeManager.h"
#include "ScriptingRuntime/Finalizers.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

namespace dropdownbench
{
inline constexpr int kOptionCount = 20;

using RazezAraruz::Vector2;

using benchui::NewRectObject;
using benchui::Produce;

std::vector<RazezAraruz::GameObject*>& MadeRoots()
{
    static std::vector<RazezAraruz::GameObject*> roots;
    return roots;
}

struct BenchDropdown
{
    TextMesh::TMP_Dropdown* dropdown = nullptr;
    TextMesh::TMP_DropdownItem* activeItem = nullptr;
    RazezAraruz::GameObject* canvasObject = nullptr;

    bool Start()
    {
        if (!benchtext::StartTextEngine() || !benchtext::StartTextCoroutineManagers())
            return false;
        const Vector2 middle{0.5f, 0.5f};
        canvasObject =
            NewRectObject("Canvas", nullptr, middle, middle, middle, Vector2{0, 0}, Vector2{750, 1334});
        if (canvasObject == nullptr)
            return false;
        auto* canvas = canvasObject->AddComponent<RazezAraruz::Canvas>();
        if (canvas == nullptr)
            return false;
        canvas->set_renderMode(RazezAraruz::RenderMode::WorldSpace);
        MadeRoots().push_back(canvasObject);
        RazezAraruz::GameObject* root = NewRectObject("Dropdown", canvasObject, middle, middle, middle,
                                                      Vector2{0, 400}, Vector2{160, 30});
        root->AddComponent<RazezAraruz::UI::Image>();
        dropdown = root->AddComponent<TextMesh::TMP_Dropdown>();
        RazezAraruz::GameObject* label =
            NewRectObject("Label", root, Vector2{0, 0}, Vector2{1, 1}, middle, Vector2{0, 0}, Vector2{0, 0});
        auto* caption = label->AddComponent<TextMesh::TMP_UIText>();
        RazezAraruz::GameObject* listTemplate =
            NewRectObject("Template", root, Vector2{0, 0}, Vector2{1, 0}, Vector2{0.5f, 1}, Vector2{0, -2},
                          Vector2{0, 150});
        RazezAraruz::GameObject* content =
            NewRectObject("Content", listTemplate, Vector2{0, 1}, Vector2{1, 1}, Vector2{0.5f, 1},
                          Vector2{0, 0}, Vector2{0, 28});
        RazezAraruz::GameObject* item = NewRectObject("Item", content, Vector2{0, 0.5f}, Vector2{1, 0.5f},
                                                      middle, Vector2{0, 0}, Vector2{0, 20});
        item->AddComponent<RazezAraruz::UI::Image>();
        auto* toggle = item->AddComponent<RazezAraruz::UI::Toggle>();
        RazezAraruz::GameObject* itemLabelObject = NewRectObject(
            "Item Label", item, Vector2{0, 0}, Vector2{1, 1}, middle, Vector2{0, 0}, Vector2{0, 0});
        auto* itemText = itemLabelObject->AddComponent<TextMesh::TMP_UIText>();
        if (dropdown == nullptr || caption == nullptr || toggle == nullptr || itemText == nullptr)
            return false;
        dropdown->set_template(static_cast<RazezAraruz::RectTransform*>(listTemplate->get_transform()));
        dropdown->set_captionText(caption);
        dropdown->set_itemText(itemText);
        for (int i = 0; i < kOptionCount; ++i)
        {
            const std::string text = "Choice " + std::to_string(i);
            dropdown->get_options()->Add(TextMesh::TMP_OptionData::New(scripting::StringNew(text.c_str())));
        }
        // The first showing fits the template; the cases then measure later ones.
        if (!ShowAndHide())
        {
            std::fprintf(stderr, "bench_text_controls_dropdown: the dropdown did not show its %d items\n",
                         kOptionCount);
            return false;
        }
        StopCoroutines();
        DeferredDestruction();
        // An active copy of the template's item under the canvas, the baseline's original (copies
        // made in the inactive template would never wake).
        auto* templateItem = listTemplate->GetComponentInChildren<TextMesh::TMP_DropdownItem>(true);
        if (templateItem == nullptr)
            return false;
        activeItem = RazezAraruz::Object::Instantiate<TextMesh::TMP_DropdownItem>(
            templateItem, canvasObject->get_transform(), false);
        if (activeItem == nullptr)
            return false;
        activeItem->get_gameObject()->SetActive(true);
        return true;
    }

    // Shown, hidden, and destroyed as the end of the fade destroys it; true when all 20 items were made.
    bool ShowAndHide()
    {
        dropdown->Show();
        const bool shown = dropdown->m_Items->GetCount() == kOptionCount;
        dropdown->Hide();
        dropdown->DestroyShownList();
        return shown;
    }

    // The dropdown's coroutines stopped: the fade's and the delayed destruction's work is done.
    void StopCoroutines() { dropdown->StopAllCoroutines(); }

    // One frame's deferred destruction (the objects Destroy was given).
    static void DeferredDestruction()
    {
        if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
            calls->Update(DelayedCallMode::kFrameRate);
    }
};

void BM_DropdownShow20_Engine(benchmark::State& state)
{
    BenchDropdown* bench = LazyBenchmarkFixture<BenchDropdown>(state, "the engine did not start");
    if (bench == nullptr)
        return;
    for (auto _ : state)
    {
        const bool shown = bench->ShowAndHide();
        state.PauseTiming();
        bench->StopCoroutines();
        if (!shown || bench->dropdown->IsExpanded())
        {
            state.SkipWithError("the dropdown did not show and hide");
            break;
        }
        state.ResumeTiming();
        BenchDropdown::DeferredDestruction();
    }
    state.SetItemsProcessed(state.iterations() * kOptionCount);
}
BENCHMARK(BM_DropdownShow20_Engine)->Name("BM_DropdownShow20/Engine")->Unit(benchmark::kMicrosecond);

void BM_DropdownShow20_InstantiateLoop(benchmark::State& state)
{
    BenchDropdown* bench = LazyBenchmarkFixture<BenchDropdown>(state, "the engine did not start");
    if (bench == nullptr)
        return;
    RazezAraruz::Transform* content = bench->activeItem->get_transform()->get_parent();
    for (auto _ : state)
    {
        state.PauseTiming();
        RazezAraruz::GameObject* holder = NewRectObject("Holder", nullptr, Vector2{0, 1}, Vector2{1, 1},
                                                        Vector2{0.5f, 1}, Vector2{0, 0}, Vector2{0, 28});
        holder->get_transform()->SetParent(content, false);
        state.ResumeTiming();
        for (int i = 0; i < kOptionCount; ++i)
            benchmark::DoNotOptimize(RazezAraruz::Object::Instantiate<TextMesh::TMP_DropdownItem>(
                bench->activeItem, holder->get_transform(), false));
        RazezAraruz::Object::Destroy(holder);
        BenchDropdown::DeferredDestruction();
    }
    state.SetItemsProcessed(state.iterations() * kOptionCount);
}
BENCHMARK(BM_DropdownShow20_InstantiateLoop)
    ->Name("BM_DropdownShow20/InstantiateLoop")
    ->Unit(benchmark::kMicrosecond);

// Everything the cases made goes before the program ends: the objects destroyed, their managed side
// collected and finalized.
void TearDown()
{
    for (RazezAraruz::GameObject* root : MadeRoots())
        RazezAraruz::Object::DestroyImmediate(root, false);
    MadeRoots().clear();
    for (int pass = 0; pass < 2; ++pass)
    {
        scripting::CollectGarbage();
        scripting::FinalizersRun();
    }
}
} // namespace dropdownbench

