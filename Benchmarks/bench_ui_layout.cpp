// The interface framework's layout rebuild against a plain recursion, in one run:
//   BM_LayoutRebuild1000/Engine: 1,000 layout elements in 100 horizontal groups under a vertical
//     group, the root marked for rebuild and rebuilt by the canvas update (sizes computed children
//     first, rects driven parents first, width then height), against /PlainRecursive: the same tree
//     as plain structs, the same sizes and positions computed by a two-pass recursion per axis.
//     Goal: within 3x.
//
// The engine is set up once as the player has it when scripts run (BenchManagedScene.h); the groups
// and elements are made by adding the script components to active objects with rect transforms.
// Before the cases run, the engine's rects are checked against the plain result, so both compute
// the same layout. main runs every case on the main thread (the collector scans its stack).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "Benchmarks/BenchManagedScene.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Benchmarks/LazyBenchmarkFixture.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.UI/Core/CanvasUpdateRegistry.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutElement.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutRootRebuilder.h"
#include "Managed/RazezAraruz.UI/Layout/LinearLayoutGroup.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Transform/RectTransform.h"

namespace uilayoutbench
{
inline constexpr int kRows = 100;
inline constexpr int kElementsPerRow = 10;
inline constexpr float kRootWidth = 1200.0f;
inline constexpr float kRootHeight = 9000.0f;
inline constexpr float kRowSpacing = 6.0f;
inline constexpr float kCellSpacing = 4.0f;
inline constexpr int kPadding = 3;

using RazezAraruz::RectTransform;
using RazezAraruz::Vector2;

// The sizes of element `i`: some rigid, some flexible, every one with a range between min and
// preferred.
struct ElementSizes
{
    float min[2], preferred[2], flexible[2];
};

ElementSizes SizesOf(int i)
{
    const float min = 10.0f + static_cast<float>(i % 5);
    const float preferred = min + 20.0f + static_cast<float>(i % 7);
    const float flexible = i % 3 == 0 ? 1.0f : 0.0f;
    return ElementSizes{{min, min * 0.5f}, {preferred, preferred * 0.5f}, {flexible, 0.0f}};
}

// ---- The plain recursion ----

struct PlainNode
{
    bool group = false;
    bool vertical = false;
    float spacing = 0.0f;
    float padding = 0.0f; // on every side
    // Per axis: what the node reports (a leaf's stored sizes, a group's totals).
    float min[2] = {}, preferred[2] = {}, flexible[2] = {};
    // Per axis: the inset from the parent's left or top edge and the size.
    float position[2] = {}, size[2] = {};
    std::vector<PlainNode> children;
};

void ComputeAxis(PlainNode& node, int axis)
{
    for (PlainNode& child : node.children)
        if (child.group)
            ComputeAxis(child, axis);
    const bool cross = node.vertical != (axis == 1);
    const float pad = node.padding * 2.0f;
    float totalMin = pad, totalPreferred = pad, totalFlexible = 0.0f;
    for (const PlainNode& child : node.children)
    {
        const float min = child.min[axis];
        const float preferred = std::max(min, child.preferred[axis]);
        const float flexible = std::max(child.flexible[axis], 1.0f); // children expand
        if (cross)
        {
            totalMin = std::max(min + pad, totalMin);
            totalPreferred = std::max(preferred + pad, totalPreferred);
            totalFlexible = std::max(flexible, totalFlexible);
        }
        else
        {
            totalMin += min + node.spacing;
            totalPreferred += preferred + node.spacing;
            totalFlexible += flexible;
        }
    }
    if (!cross && !node.children.empty())
    {
        totalMin -= node.spacing;
        totalPreferred -= node.spacing;
    }
    node.min[axis] = totalMin;
    node.preferred[axis] = std::max(totalMin, totalPreferred);
    node.flexible[axis] = totalFlexible;
}

// Upper left alignment: no offsets beyond the padding.
void PlaceAxis(PlainNode& node, int axis)
{
    const bool cross = node.vertical != (axis == 1);
    const float size = node.size[axis];
    const float pad = node.padding * 2.0f;
    if (cross)
    {
        for (PlainNode& child : node.children)
        {
            const float preferred = std::max(child.min[axis], child.preferred[axis]);
            const float flexible = std::max(child.flexible[axis], 1.0f);
            float required = size - pad;
            required = required < child.min[axis] ? child.min[axis]
                                                  : std::min(required, flexible > 0.0f ? size : preferred);
            child.position[axis] = node.padding;
            child.size[axis] = required;
        }
    }
    else
    {
        const float totalMin = node.min[axis], totalPreferred = node.preferred[axis];
        float t = 0.0f;
        if (totalMin != totalPreferred)
            t = std::clamp((size - totalMin) / (totalPreferred - totalMin), 0.0f, 1.0f);
        float perFlexible = 0.0f;
        if (size > totalPreferred && node.flexible[axis] > 0.0f)
            perFlexible = (size - totalPreferred) / node.flexible[axis];
        float pos = node.padding;
        for (PlainNode& child : node.children)
        {
            const float preferred = std::max(child.min[axis], child.preferred[axis]);
            const float flexible = std::max(child.flexible[axis], 1.0f);
            const float childSize =
                child.min[axis] + (preferred - child.min[axis]) * t + flexible * perFlexible;
            child.position[axis] = pos;
            child.size[axis] = childSize;
            pos += childSize + node.spacing;
        }
    }
    for (PlainNode& child : node.children)
        if (child.group)
            PlaceAxis(child, axis);
}

void PlainRebuild(PlainNode& root)
{
    for (int axis = 0; axis < 2; ++axis)
    {
        ComputeAxis(root, axis);
        PlaceAxis(root, axis);
    }
}

PlainNode NewPlainTree()
{
    PlainNode root;
    root.group = true;
    root.vertical = true;
    root.spacing = kRowSpacing;
    root.padding = kPadding;
    root.size[0] = kRootWidth;
    root.size[1] = kRootHeight;
    for (int r = 0; r < kRows; ++r)
    {
        PlainNode row;
        row.group = true;
        row.spacing = kCellSpacing;
        row.padding = kPadding;
        for (int e = 0; e < kElementsPerRow; ++e)
        {
            const ElementSizes sizes = SizesOf(r * kElementsPerRow + e);
            PlainNode leaf;
            for (int axis = 0; axis < 2; ++axis)
            {
                leaf.min[axis] = sizes.min[axis];
                leaf.preferred[axis] = sizes.preferred[axis];
                leaf.flexible[axis] = sizes.flexible[axis];
            }
            row.children.push_back(leaf);
        }
        root.children.push_back(std::move(row));
    }
    return root;
}

// ---- The engine ----

RazezAraruz::GameObject* NewRectObject(const char* name, RectTransform* parent)
{
    GameObject* native = CreateGameObjectWithComponentsFlags(name, true, 0, "Transform", nullptr);
    core::string error(kMemString);
    if (native == nullptr ||
        AddComponent(*native, UI::RectTransform::GetClassRuntimeType(), nullptr, &error) == nullptr)
        return nullptr;
    auto* gameObject = static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(native));
    if (parent != nullptr)
        gameObject->get_transform()->SetParent(parent, false);
    return gameObject;
}

template <class T>
T* AddScript(RazezAraruz::GameObject* gameObject)
{
    auto* native = static_cast<GameObject*>(NativePtrFromManagedObject(gameObject));
    MonoBehaviour* behaviour =
        native != nullptr ? AddScriptBehaviourOfClass(*native, T::ManagedClass()) : nullptr;
    return behaviour != nullptr ? static_cast<T*>(behaviour->GetInstance()) : nullptr;
}

RazezAraruz::RectOffset* NewPadding()
{
    auto* offset = static_cast<RazezAraruz::RectOffset*>(
        scripting::ObjectNewConstructed(RazezAraruz::RectOffset::ManagedClass(), nullptr));
    offset->set_left(kPadding);
    offset->set_right(kPadding);
    offset->set_top(kPadding);
    offset->set_bottom(kPadding);
    return offset;
}

struct BenchEngine
{
    RectTransform* root = nullptr;
    std::vector<RectTransform*> rows;
    std::vector<RectTransform*> elements;
    PlainNode plain;

    bool BuildTree()
    {
        RazezAraruz::GameObject* rootObject = NewRectObject("layout", nullptr);
        if (rootObject == nullptr)
            return false;
        root = static_cast<RectTransform*>(rootObject->get_transform());
        root->set_sizeDelta(Vector2{kRootWidth, kRootHeight});
        auto* column = AddScript<RazezAraruz::UI::VerticalLayoutGroup>(rootObject);
        if (column == nullptr)
            return false;
        column->set_spacing(kRowSpacing);
        column->set_padding(NewPadding());
        for (int r = 0; r < kRows; ++r)
        {
            RazezAraruz::GameObject* rowObject = NewRectObject("row", root);
            auto* row =
                rowObject != nullptr ? AddScript<RazezAraruz::UI::HorizontalLayoutGroup>(rowObject) : nullptr;
            if (row == nullptr)
                return false;
            row->set_spacing(kCellSpacing);
            row->set_padding(NewPadding());
            rows.push_back(static_cast<RectTransform*>(rowObject->get_transform()));
            for (int e = 0; e < kElementsPerRow; ++e)
            {
                RazezAraruz::GameObject* leafObject = NewRectObject("element", rows.back());
                auto* element =
                    leafObject != nullptr ? AddScript<RazezAraruz::UI::LayoutElement>(leafObject) : nullptr;
                if (element == nullptr)
                    return false;
                const ElementSizes sizes = SizesOf(r * kElementsPerRow + e);
                element->set_minWidth(sizes.min[0]);
                element->set_minHeight(sizes.min[1]);
                element->set_preferredWidth(sizes.preferred[0]);
                element->set_preferredHeight(sizes.preferred[1]);
                element->set_flexibleWidth(sizes.flexible[0]);
                element->set_flexibleHeight(sizes.flexible[1]);
                elements.push_back(static_cast<RectTransform*>(leafObject->get_transform()));
            }
        }
        return true;
    }

    static bool Near(float a, float b) { return std::fabs(a - b) <= 0.01f + std::fabs(b) * 1e-5f; }

    // The engine's rect against the plain node: its size, and its anchored position for a rect
    // anchored to the parent's upper left corner with the pivot in the middle.
    static bool Matches(RectTransform* rect, const PlainNode& node)
    {
        const RazezAraruz::Rect r = rect->get_rect();
        const Vector2 position = rect->get_anchoredPosition();
        return Near(r.m_Width, node.size[0]) && Near(r.m_Height, node.size[1]) &&
               Near(position.x, node.position[0] + node.size[0] * 0.5f) &&
               Near(position.y, -node.position[1] - node.size[1] * 0.5f);
    }

    bool SameLayout()
    {
        for (int r = 0; r < kRows; ++r)
        {
            if (!Matches(rows[size_t(r)], plain.children[size_t(r)]))
                return false;
            for (int e = 0; e < kElementsPerRow; ++e)
                if (!Matches(elements[size_t(r * kElementsPerRow + e)],
                             plain.children[size_t(r)].children[size_t(e)]))
                    return false;
        }
        return true;
    }

    bool Start()
    {
        if (!StartManagedBenchmarkScene({RazezAraruz::kUIModuleFileName, RazezAraruz::kUIFileName}))
            return false;
        if (!BuildTree())
        {
            std::fprintf(stderr, "bench_ui_layout: the layout tree was not made\n");
            return false;
        }
        RazezAraruz::UI::CanvasUpdateRegistry::PerformUpdate();
        plain = NewPlainTree();
        PlainRebuild(plain);
        if (!SameLayout())
        {
            std::fprintf(stderr, "bench_ui_layout: the engine and the plain recursion disagree\n");
            return false;
        }
        return true;
    }
};

// The engine, or null with the case skipped when it did not start.
BenchEngine* StartedEngine(benchmark::State& state)
{
    return LazyBenchmarkFixture<BenchEngine>(state, "the engine did not start");
}

void BM_LayoutRebuild1000_Engine(benchmark::State& state)
{
    BenchEngine* started = StartedEngine(state);
    if (started == nullptr)
        return;
    for (auto _ : state)
    {
        RazezAraruz::UI::LayoutRootRebuilder::MarkForRebuild(started->root);
        RazezAraruz::UI::CanvasUpdateRegistry::PerformUpdate();
    }
    benchmark::DoNotOptimize(started->elements.back()->get_sizeDelta());
    state.SetItemsProcessed(state.iterations() * kRows * kElementsPerRow);
}
BENCHMARK(BM_LayoutRebuild1000_Engine)->Name("BM_LayoutRebuild1000/Engine");

void BM_LayoutRebuild1000_PlainRecursive(benchmark::State& state)
{
    BenchEngine* started = StartedEngine(state);
    if (started == nullptr)
        return;
    PlainNode tree = NewPlainTree();
    for (auto _ : state)
    {
        PlainRebuild(tree);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(tree.children.back().children.back().size[0]);
    state.SetItemsProcessed(state.iterations() * kRows * kElementsPerRow);
}
BENCHMARK(BM_LayoutRebuild1000_PlainRecursive)->Name("BM_LayoutRebuild1000/PlainRecursive");
} // namespace uilayoutbench

int main(int argc, char** argv)
{
    return RunSelectedBenchmarks(argc, argv);
}
