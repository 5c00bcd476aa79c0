// The interface framework's layout rebuild against a plain recursion, in one run:
//   BM_LayoutRebuild1000/Engine: 1,000 layout elements in 100 horizontal groups under a vertical
//     group, the root marked for rebuild and rebuilt by the canvas update (sizes computed children
//     first, rects driven parents first, width then height), against /PlainRecursive: the same tree
//     as plain structs, the same sizes and positions computed by a two-pass recursion per axis.
//     /PlainQueried does the same in plain code that also does the work the rebuild must: each
//     pass lists a node's layout components of the kind it needs (size sources, child drivers,
//     drivers, excludables) behind virtual calls, a child's sizes are resolved over its size
//     sources by priority at each use, and every placement writes the rect's anchors, size and
//     position. Goal: within 3x, against /PlainQueried (the bare recursion skips the component
//     queries and rect writes, which are nearly all of the rebuild, and stays for comparison).
//
// Where the time goes (perf, Release, g++ -O2): about twelve component queries per element per
// rebuild (the size sources and child drivers of the compute pass, the drivers of the drive pass,
// each child's size sources when its group computes and when it places it, its excludables), 36%
// in the queries themselves; the rect writes (four gets and four sets of engine properties per
// placement, each change propagated), 20%; the size resolution over the sources by priority, 14%;
// liveness tests of the managed wrappers, 6%. Levers taken: the queries allocate nothing (they
// reserved a heap block per object) and an interface test skips the walk of a class's bases.
// Measured (medians of 5, one build, load 53-55 on 15 cores): 2.96 ms before the levers against
// 241 us (12x; 330x against the bare recursion), 1.68 ms after against 223 us (7.5x; 190x), and
// 1.62 ms against 260 us (6.3x) in a later run at load 19. The
// rule that costs the rest: the layout asks each object's components afresh in every pass (a
// controller may add, remove, enable or disable one between passes, and the next pass must see
// it), through the engine's component query and its managed wrappers, where the plain form
// scans its own arrays.
// Later round (medians of 5, load 8-17): 823.3 us against 122.2 us (6.7x), and 819.8 us against
// 116.3 us (7.0x) after a round whose levers were elsewhere. By perf share the queries and their
// list filling still lead (the query itself, the class and interface tests, the pooled lists'
// acquire, clear and release: about 45% together), then the size resolution over the sources (8%)
// and the rect writes' pending changes (7%); no single part of them is large enough alone.
// This round (medians of 5, one build each, load 8-21): 874.5 us against 124.9 us (7.0x) before;
// the size query then resolved min, preferred and flexible in three walks over the sources, asking
// each source's active state and priority in each, and the drive pass asked each driver twice
// whether it sizes itself. Both are asked once now, and whether a class is a behaviour is kept per
// class: 758.8 us against 119.2 us (6.4x). The plain form resolved its three sizes in three walks
// too; it now walks once as the engine does, which takes it to 109.2 us: 826.0 us against it
// (7.6x, load 19-21). Before and after side by side (load 23-26): 882.8 us against 126.5 us
// (7.0x, the old plain form) and 810.6 us against 110.0 us (7.4x against the plain form that now
// walks once; 6.4x against the old one). By perf share after the levers: the engine's component
// query behind each fetch (the class from the system type and back, the classification of the
// queried type, each component's managed class and interface test, the result list's writes)
// 41%; the rect writes
// and their change propagation 18%; the pooled lists' acquire, clear and release 9%; the size
// resolution over the sources 9%; the wrappers' liveness tests 2%. A cache of each object's layout
// components from one pass to the next is not taken: the passes must fetch afresh (a compute or
// drive operation may add, remove or re-order components, and the next fetch must see it), and
// the framework sees no signal of a changed component list it could check in place of a fetch.
// That rule, through the engine's generic component query, is the 41% that keeps the goal missed.
// Later round: every rect read applies the pending moves of its subtree first, and that walk
// visited every slot of the subtree even when none was pending (a read of a group's rect visited
// all of its children): 8.9% of the rebuild in the walk's own time. It is skipped now when the
// hierarchy's combined changed mask lacks the rect system's bit, which every slot's bit is also
// set in. Side by side (medians of 5, load 20-34): 646.3 us against 111.3 us (5.80x) and 656.5 us
// against 113.1 us (5.80x) before, 624.4 us against 110.0 us (5.67x) and 641.5 us against 113.2 us
// (5.67x) after. By perf share after: the component query behind each fetch 29%; the rect writes
// and their change propagation 23%, of it the pending-change step and the queueing of the
// hierarchy that each read and write ends with 9%; the pooled lists' acquire, clear and release
// 11%; the size resolution over the sources 8%. The rule that keeps the goal missed is unchanged:
// each pass and each size query fetches the rect's components afresh into a pooled list, since a
// layout operation is component code that may add, remove or reorder components (the passes also
// read the child count afresh at every step).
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
#include <deque>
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

// ---- The same work with the components asked ----
// The tree again, each node with its components behind virtual calls and its rect as the four
// values a layout drives: what the rebuild asks of each object is asked here the same way. Each
// pass lists a node's components of the kind it needs (the size sources, the child drivers, the
// drivers, the excludables), as the rebuild's component queries do; a child's sizes are resolved
// over its size sources by priority; a placement writes the anchors, size and position of the rect
// and marks it changed.

enum LayoutKind : unsigned
{
    kSizeSource = 1u << 0,
    kChildDriver = 1u << 1,
    kDriver = 1u << 2,
    kSelfDriver = 1u << 3,
    kExcludable = 1u << 4,
};

struct QueriedNode;

struct LayoutPart
{
    virtual ~LayoutPart() = default;
    virtual unsigned Kinds() const = 0;
    virtual bool Enabled() const { return true; }
    virtual float Min(int) const { return -1.0f; }
    virtual float Preferred(int) const { return -1.0f; }
    virtual float Flexible(int) const { return -1.0f; }
    virtual int Priority() const { return 1; }
    virtual bool Ignores() const { return false; }
    virtual void Compute(QueriedNode&, int) {}
    virtual void Drive(QueriedNode&, int) {}
};

struct QueriedRect
{
    float anchorMin[2] = {0.5f, 0.5f}, anchorMax[2] = {0.5f, 0.5f};
    float sizeDelta[2] = {}, anchoredPosition[2] = {};
    bool changed = false;
};

struct QueriedNode
{
    std::vector<LayoutPart*> parts; // the transform's first, as a component list has it
    std::vector<QueriedNode*> children;
    QueriedRect rect;
};

struct QueriedWorld
{
    // One reused list per depth of the walk (a deque: a deeper list never moves a shallower one).
    std::deque<std::vector<LayoutPart*>> lists;
    std::size_t depth = 0;
    std::vector<LayoutPart*>& Acquire()
    {
        if (depth == lists.size())
            lists.emplace_back();
        std::vector<LayoutPart*>& list = lists[depth++];
        list.clear();
        return list;
    }
    void Release() { --depth; }
};
QueriedWorld g_Queried;

void Query(const QueriedNode& node, unsigned kind, std::vector<LayoutPart*>& out)
{
    out.clear();
    for (LayoutPart* part : node.parts)
        if (part != nullptr && (part->Kinds() & kind) != 0)
            out.push_back(part);
}

struct QueriedSizes
{
    float min, preferred, flexible;
};

// Per property, the highest priority's largest value over the node's size sources: the three
// properties side by side in one walk, each source's state and priority asked once (as the engine's
// query does).
QueriedSizes SizesOf(const QueriedNode& node, int axis)
{
    std::vector<LayoutPart*>& sources = g_Queried.Acquire();
    Query(node, kSizeSource, sources);
    float values[3] = {0.0f, 0.0f, 0.0f};
    int best[3] = {-1, -1, -1};
    for (LayoutPart* source : sources)
    {
        if (!source->Enabled())
            continue;
        const int priority = source->Priority();
        for (int p = 0; p < 3; ++p)
        {
            if (priority < best[p])
                continue;
            const float v = p == 0   ? source->Min(axis)
                            : p == 1 ? source->Preferred(axis)
                                     : source->Flexible(axis);
            if (v < 0.0f)
                continue;
            if (priority > best[p])
                best[p] = priority, values[p] = v;
            else if (v > values[p])
                values[p] = v;
        }
    }
    g_Queried.Release();
    return QueriedSizes{values[0], std::max(values[0], values[1]), values[2]};
}

void SetInsetAndSize(QueriedRect& rect, int axis, float inset, float size)
{
    // From the top (vertical) or the left edge, the pivot in the middle.
    const bool fromTop = axis == 1;
    rect.anchorMin[axis] = rect.anchorMax[axis] = fromTop ? 1.0f : 0.0f;
    rect.sizeDelta[axis] = size;
    rect.anchoredPosition[axis] = fromTop ? -inset - 0.5f * size : inset + 0.5f * size;
    rect.changed = true;
}

struct LeafPart final : LayoutPart
{
    ElementSizes sizes{};
    unsigned Kinds() const override { return kSizeSource | kExcludable; }
    float Min(int axis) const override { return sizes.min[axis]; }
    float Preferred(int axis) const override { return sizes.preferred[axis]; }
    float Flexible(int axis) const override { return sizes.flexible[axis]; }
};

struct GroupPart final : LayoutPart
{
    bool vertical = false;
    float spacing = 0.0f, padding = 0.0f;
    float totals[3][2] = {}; // min, preferred, flexible per axis
    std::vector<QueriedNode*> layoutChildren;

    unsigned Kinds() const override { return kSizeSource | kChildDriver | kDriver; }
    float Min(int axis) const override { return totals[0][axis]; }
    float Preferred(int axis) const override { return totals[1][axis]; }
    float Flexible(int axis) const override { return totals[2][axis]; }
    int Priority() const override { return 0; }

    void CollectChildren(QueriedNode& node)
    {
        layoutChildren.clear();
        std::vector<LayoutPart*>& excludables = g_Queried.Acquire();
        for (QueriedNode* child : node.children)
        {
            Query(*child, kExcludable, excludables);
            bool excluded = !excludables.empty();
            for (LayoutPart* part : excludables)
                excluded = excluded && part->Ignores();
            if (!excluded)
                layoutChildren.push_back(child);
        }
        g_Queried.Release();
    }
    void Compute(QueriedNode& node, int axis) override
    {
        if (axis == 0)
            CollectChildren(node);
        const bool cross = vertical != (axis == 1);
        const float pad = padding * 2.0f;
        float totalMin = pad, totalPreferred = pad, totalFlexible = 0.0f;
        for (QueriedNode* child : layoutChildren)
        {
            const QueriedSizes sizes = SizesOf(*child, axis);
            const float flexible = std::max(sizes.flexible, 1.0f);
            if (cross)
            {
                totalMin = std::max(sizes.min + pad, totalMin);
                totalPreferred = std::max(sizes.preferred + pad, totalPreferred);
                totalFlexible = std::max(flexible, totalFlexible);
            }
            else
            {
                totalMin += sizes.min + spacing;
                totalPreferred += sizes.preferred + spacing;
                totalFlexible += flexible;
            }
        }
        if (!cross && !layoutChildren.empty())
        {
            totalMin -= spacing;
            totalPreferred -= spacing;
        }
        totals[0][axis] = totalMin;
        totals[1][axis] = std::max(totalMin, totalPreferred);
        totals[2][axis] = totalFlexible;
    }
    void Drive(QueriedNode& node, int axis) override
    {
        const bool cross = vertical != (axis == 1);
        const float pad = padding * 2.0f;
        // The group's own size, from its rect as its parent placed it.
        const float length = node.rect.sizeDelta[axis];
        if (cross)
        {
            for (QueriedNode* child : layoutChildren)
            {
                const QueriedSizes sizes = SizesOf(*child, axis);
                const float flexible = std::max(sizes.flexible, 1.0f);
                float required = length - pad;
                required = required < sizes.min
                               ? sizes.min
                               : std::min(required, flexible > 0.0f ? length : sizes.preferred);
                SetInsetAndSize(child->rect, axis, padding, required);
            }
            return;
        }
        const float totalMin = totals[0][axis], totalPreferred = totals[1][axis];
        float t = 0.0f;
        if (totalMin != totalPreferred)
            t = std::clamp((length - totalMin) / (totalPreferred - totalMin), 0.0f, 1.0f);
        float perFlexible = 0.0f;
        if (length > totalPreferred && totals[2][axis] > 0.0f)
            perFlexible = (length - totalPreferred) / totals[2][axis];
        float pos = padding;
        for (QueriedNode* child : layoutChildren)
        {
            const QueriedSizes sizes = SizesOf(*child, axis);
            const float flexible = std::max(sizes.flexible, 1.0f);
            const float childSize = sizes.min + (sizes.preferred - sizes.min) * t + flexible * perFlexible;
            SetInsetAndSize(child->rect, axis, pos, childSize);
            pos += childSize + spacing;
        }
    }
};

void QueriedCompute(QueriedNode& node, int axis)
{
    std::vector<LayoutPart*>& sources = g_Queried.Acquire();
    Query(node, kSizeSource, sources);
    bool descend = !sources.empty();
    if (!descend)
    {
        std::vector<LayoutPart*>& groups = g_Queried.Acquire();
        Query(node, kChildDriver, groups);
        descend = !groups.empty();
        g_Queried.Release();
    }
    if (descend)
    {
        for (QueriedNode* child : node.children)
            QueriedCompute(*child, axis);
        for (LayoutPart* source : sources)
            source->Compute(node, axis);
    }
    g_Queried.Release();
}

void QueriedDrive(QueriedNode& node, int axis)
{
    std::vector<LayoutPart*>& drivers = g_Queried.Acquire();
    Query(node, kDriver, drivers);
    if (!drivers.empty())
    {
        for (bool self : {true, false})
            for (LayoutPart* driver : drivers)
                if (((driver->Kinds() & kSelfDriver) != 0) == self)
                    driver->Drive(node, axis);
        for (QueriedNode* child : node.children)
            QueriedDrive(*child, axis);
    }
    g_Queried.Release();
}

void QueriedRebuild(QueriedNode& root)
{
    for (int axis = 0; axis < 2; ++axis)
    {
        QueriedCompute(root, axis);
        QueriedDrive(root, axis);
    }
}

// The tree of nodes and their parts, in flat storage that outlives the cases.
struct QueriedTree
{
    std::vector<QueriedNode> nodes;
    std::vector<GroupPart> groups;
    std::vector<LeafPart> leaves;
    QueriedNode* root = nullptr;

    QueriedTree()
    {
        nodes.resize(1 + kRows + kRows * kElementsPerRow);
        groups.resize(1 + kRows);
        leaves.resize(kRows * kElementsPerRow);
        root = &nodes[0];
        GroupPart& column = groups[0];
        column.vertical = true;
        column.spacing = kRowSpacing;
        column.padding = kPadding;
        root->rect.sizeDelta[0] = kRootWidth;
        root->rect.sizeDelta[1] = kRootHeight;
        root->parts = {nullptr, &column};
        for (int r = 0; r < kRows; ++r)
        {
            QueriedNode& row = nodes[size_t(1 + r)];
            GroupPart& group = groups[size_t(1 + r)];
            group.spacing = kCellSpacing;
            group.padding = kPadding;
            row.parts = {nullptr, &group};
            root->children.push_back(&row);
            for (int e = 0; e < kElementsPerRow; ++e)
            {
                const int i = r * kElementsPerRow + e;
                QueriedNode& leaf = nodes[size_t(1 + kRows + i)];
                leaves[size_t(i)].sizes = SizesOf(i);
                leaf.parts = {nullptr, &leaves[size_t(i)]};
                row.children.push_back(&leaf);
            }
        }
    }
};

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

void BM_LayoutRebuild1000_PlainQueried(benchmark::State& state)
{
    BenchEngine* started = StartedEngine(state);
    if (started == nullptr)
        return;
    QueriedTree tree;
    QueriedRebuild(*tree.root);
    // The same sizes and positions as the plain recursion.
    const PlainNode& plainLeaf = started->plain.children.back().children.back();
    const QueriedRect& leaf = tree.root->children.back()->children.back()->rect;
    if (!BenchEngine::Near(leaf.sizeDelta[0], plainLeaf.size[0]) ||
        !BenchEngine::Near(leaf.anchoredPosition[0], plainLeaf.position[0] + plainLeaf.size[0] * 0.5f) ||
        !BenchEngine::Near(leaf.anchoredPosition[1], -plainLeaf.position[1] - plainLeaf.size[1] * 0.5f))
    {
        state.SkipWithError("the queried layout differs from the plain recursion");
        return;
    }
    for (auto _ : state)
    {
        QueriedRebuild(*tree.root);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(leaf.sizeDelta[0]);
    state.SetItemsProcessed(state.iterations() * kRows * kElementsPerRow);
}
BENCHMARK(BM_LayoutRebuild1000_PlainQueried)->Name("BM_LayoutRebuild1000/PlainQueried");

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
