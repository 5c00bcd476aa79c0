// The managed GUI's automatic layout: a tree of 20 nested groups (rows and columns by turns, 4 points
// of spacing) holding 200 entries with 2-point margins, sizes between minima and maxima and every
// fifth entry stretching, measured and placed on an 800 x 600 area by the four group passes (width,
// x, height, y) as a Layout event's end runs them (Layout200/Engine: GUILayoutGroup and
// GUILayoutEntry on the collector's heap, their passes through the typed virtual tables, margins read
// from the styles' records), against the same passes with the same rules over plain structs and
// recursive functions (Layout200/PlainRecursive). Goal: within 3x. The tree is built once; only the
// passes are timed.
//
// A managed OnGUI of 100 GUI.Buttons (ten rows of ten, 56 x 20 points, the mouse over one of them)
// sent one layout and one repaint pass through the engine's dispatch (ManagedButtons100/Engine: the
// managed controls, their control IDs and click logic, the skin's button style with a background on
// each state drawn through the native style and the GUI's clip material) on the recording device: the
// OpenGL ES device with its entry points recorded and not run (GLCallRecorder, Record mode), so only
// the engine's side is measured; against 100 ImGui::Button in a frame and ImGui::Render building the
// draw lists only, no renderer (ManagedButtons100/DearImGui, when the library is there). Goal: within
// 5x. The device frame ends on the driver outside the measured time after each run, its drawing
// ended first as the player ends it (before that was done, the dynamic buffers' frame never
// advanced: past about a million chunks every draw was refused with a logged error, so the third
// repetition and later drew nothing at four times the cost). "alloc_bytes": the collector's bytes
// per pass.
// Where ManagedButtons100's time goes (perf, Release, g++ -O2): the OpenGL ES device's buffer pool
// finding a buffer for each of the 100 chunks (a sorted free list searched and erased from), 16%;
// the material's property writes per draw (the values written through the pass, the property
// names resolved to their text), about 10%; the object registry's adds and removes of the
// temporaries each draw makes and frees, 6%; the GUI texture geometry and its pixel snapping, 5%;
// the rest spread over the managed controls, their IDs and styles. Measured (medians of 5, load
// 19-22): 163 us (142 us CPU) against 5.8 us (28x) with the frame ended as above; the earlier
// build's median, 553 us, was the refused draws. What costs the gap: each button is its own draw
// through the device (a dynamic chunk, the material's pass, a state apply), where the library
// batches every button into one draw list; the device and its buffer pool are outside this GUI.
// Later round (medians of 5, load 13-20): 142.4 us against 5.82 us (24.5x), then 140.0 us against
// 5.70 us (24.6x). Lever taken: each GUI texture draw checked its six cached shader property IDs
// by looking their names up again (4% in the name look-ups); the check is now made once per
// name registry (its generation compared instead): 137.5 us against 6.02 us, then 137.4 us
// against 5.87 us (23.4x). The rest is the per-button draw named above.
// Measured again (medians of 5, load 8-21, no change to this GUI): 145.9 us against 5.93 us
// (24.6x), 167.5 us against 6.41 us (26.1x) at load 19-21. By perf share the top is still the
// device side of each button's draw (the buffer pool's acquire, the dynamic chunk, the material's
// property writes and its object look-ups by instance ID, the registry's adds and removes of the
// draw's temporaries: together about 25%), outside this GUI.
// Later round (perf, Release; medians of 5, load 15-20: 133.7 us against 5.91 us, 22.6x): 75% of
// the time is inside the GUI texture draw each button's background makes; of it, the material's
// pass set and apply 22% (the property values written, the program's parameters applied), the
// dynamic chunk 23% (the chunk acquired, its buffer found in the device's pool, 4%, written and
// drawn), the object registry's adds, removes and look-ups by instance ID of what each draw makes
// and frees 8%, the geometry and its pixel snapping 5%. The rest of each button, outside that
// draw (control IDs, the style's state, the click logic, the clip matrix), is about 14%.
// Why the draws stay one each: a texture draw writes its geometry, sets the material's values for
// that draw (the texture, which differs by the button's state, the snapped rect, radii and border
// widths) and the clip matrix of the current clip, sets the pass and draws, all at the call; what
// the script draws next, by the GUI or by graphics calls between two controls, lands over it in
// call order. Merging draws would mean holding them back until the material, the clip or anyone
// else's use of the device changes, which is a change to the device's drawing path, not the GUI's.
// This round (perf, Release, call graphs; no change to this GUI; medians of 5 at load 27-35:
// 155.6 us against 6.60 us, 23.6x, then 154.0 us against 6.92 us, 22.3x): the button's texture draw is
// 74.6% of the time (the material's pass set and apply 21.4%; the dynamic chunk 7.8% acquired,
// 14.6% drawn, its staging block allocated and freed through the labelled heap, with the pointer
// registry's add and remove, about 11% of the whole; the property writes 9%; the geometry 3%).
// The managed button outside the draw is 14.5%. Even with the GUI's own share at nothing the
// texture draws alone stay near 19x the library's frame: the rule that costs it is that each
// style background is drawn at its call as its own texture draw, geometry, material values, pass
// and draw, in call order. What could still go, outside this GUI: the device's staging block per
// chunk (a kept block would save about a tenth).
//
// Everything runs on the main thread (the collector scans its stack).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Benchmarks/BenchGUIRecording.h"
#include "Benchmarks/BenchManagedScene.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUILayout.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Modules/IMGUI/GUIEvent.h"
#include "Modules/IMGUI/GUIManager.h"
#include "Modules/IMGUI/IMGUIModule.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ShaderTimeValues.h"
#include "Runtime/GfxDevice/opengles/GLCallRecorder.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/HeapStatistics.h"
#include "ScriptingRuntime/Registration.h"
#if BENCH_HAVE_IMGUI
#include "Benchmarks/BenchImGuiButtons.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#endif

namespace benchimgui
{
constexpr const char* kBenchAssembly = "BenchImguiManaged.dll";
constexpr int kButtons = 100;

// The panel: 100 buttons of the skin's button style, counting clicks.
struct ButtonPanel : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(ButtonPanel, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Benchmarks/ButtonPanel.members.inc"
};

void ButtonPanel::OnGUI()
{
    for (int i = 0; i < kButtons; ++i)
    {
        const RazezAraruz::Rect rect{10.0f + float(i % 10) * 60.0f, 10.0f + float(i / 10) * 24.0f, 56.0f,
                                     20.0f};
        if (RazezAraruz::GUI::Button(rect, RazezAraruz::GUIContent::get_none()))
            ++clicks;
    }
}
} // namespace benchimgui

namespace benchimgui
{
#define SCRIPTING_MEMBERS_DEFINE ButtonPanel
#include "Benchmarks/ButtonPanel.members.inc"
} // namespace benchimgui

SCRIPTING_CLASS(benchimgui::ButtonPanel, "BenchImgui", "ButtonPanel", benchimgui::kBenchAssembly)
{
    using namespace benchimgui;
#define SCRIPTING_MEMBERS_REGISTER
#include "Benchmarks/ButtonPanel.members.inc"
}

namespace
{
constexpr int kGroups = 20;
constexpr int kEntriesPerGroup = 10;
constexpr float kSpacing = 4.0f;
constexpr int kMargin = 2;
constexpr float kAreaWidth = 800.0f;
constexpr float kAreaHeight = 600.0f;

// The sizes of entry i of a group (the same in both trees).
struct EntrySizes
{
    float minWidth, maxWidth, minHeight, maxHeight;
    bool stretches;
};
EntrySizes SizesOf(int i)
{
    const float base = float(8 + (i * 7) % 23);
    return EntrySizes{base, base * 2.0f, base * 0.5f, base, i % 5 == 0};
}

// ---- The plain baseline: the group passes for groups without a style ----

struct PlainNode
{
    float minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0;
    float x = 0, y = 0, width = 0, height = 0;
    int stretchWidth = 0, stretchHeight = 0;
    int left = 0, right = 0, top = 0, bottom = 0; // margins (a group's are lent by its children)
    bool group = false, vertical = true;
    float spacing = 0;
    float childMinWidth = 0, childMaxWidth = 0, childMinHeight = 0, childMaxHeight = 0;
    int stretchCountX = 0, stretchCountY = 0;
    std::vector<PlainNode*> children;
};

struct PlainAxis
{
    bool horizontal;
    float& Min(PlainNode* n) const { return horizontal ? n->minWidth : n->minHeight; }
    float& Max(PlainNode* n) const { return horizontal ? n->maxWidth : n->maxHeight; }
    int& Stretch(PlainNode* n) const { return horizontal ? n->stretchWidth : n->stretchHeight; }
    int& Lead(PlainNode* n) const { return horizontal ? n->left : n->top; }
    int& Trail(PlainNode* n) const { return horizontal ? n->right : n->bottom; }
    float& ChildMin(PlainNode* n) const { return horizontal ? n->childMinWidth : n->childMinHeight; }
    float& ChildMax(PlainNode* n) const { return horizontal ? n->childMaxWidth : n->childMaxHeight; }
    int& StretchCount(PlainNode* n) const { return horizontal ? n->stretchCountX : n->stretchCountY; }
    float& At(PlainNode* n) const { return horizontal ? n->x : n->y; }
    float& Length(PlainNode* n) const { return horizontal ? n->width : n->height; }
};

void PlainCalc(PlainNode* g, const PlainAxis& a)
{
    if (!g->group)
        return;
    float& childMin = a.ChildMin(g);
    float& childMax = a.ChildMax(g);
    childMin = childMax = 0;
    int& count = a.StretchCount(g);
    count = 0;
    int lead = 0, trail = 0;
    const bool stacked = g->vertical != a.horizontal;
    if (stacked)
    {
        int last = 0;
        bool first = true;
        for (PlainNode* c : g->children)
        {
            PlainCalc(c, a);
            if (first)
                lead = a.Lead(c);
            const float gap = first ? 0.0f : float(std::max(last, a.Lead(c)));
            childMin += gap + a.Min(c) + g->spacing;
            childMax += gap + a.Max(c) + g->spacing;
            last = a.Trail(c);
            first = false;
            count += a.Stretch(c);
        }
        childMin -= g->spacing;
        childMax -= g->spacing;
        trail = last;
    }
    else
    {
        bool first = true;
        for (PlainNode* c : g->children)
        {
            PlainCalc(c, a);
            lead = first ? a.Lead(c) : std::min(lead, a.Lead(c));
            trail = first ? a.Trail(c) : std::min(trail, a.Trail(c));
            first = false;
            const float extent = a.horizontal ? float(a.Lead(c) + a.Trail(c)) : 0.0f;
            childMin = std::max(childMin, a.Min(c) + extent);
            childMax = std::max(childMax, a.Max(c) + extent);
            count += a.Stretch(c);
        }
        if (a.horizontal)
        {
            childMin -= float(lead + trail);
            childMax -= float(lead + trail);
        }
    }
    a.Lead(g) = lead;
    a.Trail(g) = trail;
    a.Min(g) = std::max(a.Min(g), childMin);
    if (a.Max(g) == 0)
    {
        // A group without a style stretches in width of its own, not in height.
        a.Stretch(g) += count + (a.horizontal ? 1 : 0);
        a.Max(g) = childMax;
    }
    else
        a.Stretch(g) = 0;
    a.Max(g) = std::max(a.Max(g), a.Min(g));
}

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

void PlainPlace(PlainNode* g, const PlainAxis& a, float at, float length)
{
    a.At(g) = at;
    a.Length(g) = length;
    if (!g->group || g->children.empty())
        return;
    const bool stacked = g->vertical != a.horizontal;
    if (!stacked)
    {
        const float baseAt = at - float(a.Lead(g));
        const float baseLength = length + float(a.Lead(g) + a.Trail(g));
        for (PlainNode* c : g->children)
        {
            float l = baseLength - float(a.Lead(c) + a.Trail(c));
            if (a.Stretch(c) == 0)
                l = Clamp(l, a.Min(c), a.Max(c));
            PlainPlace(c, a, baseAt + float(a.Lead(c)), l);
        }
        return;
    }
    const float available = length - g->spacing * float(g->children.size() - 1);
    const float childMin = a.ChildMin(g), childMax = a.ChildMax(g);
    const float t =
        childMin == childMax ? 0.0f : Clamp((available - childMin) / (childMax - childMin), 0.0f, 1.0f);
    const float extra = available > childMax && a.StretchCount(g) >= 1
                            ? (available - childMax) / float(a.StretchCount(g))
                            : 0.0f;
    int last = 0;
    bool first = true;
    for (PlainNode* c : g->children)
    {
        const float l = a.Min(c) + (a.Max(c) - a.Min(c)) * t + extra * float(a.Stretch(c));
        at += float(std::max(last, first ? 0 : a.Lead(c)));
        last = a.Trail(c);
        first = false;
        PlainPlace(c, a, std::nearbyint(at), std::nearbyint(l));
        at += l + g->spacing;
    }
}

struct PlainTree
{
    std::vector<PlainNode> nodes;
    PlainNode* root = nullptr;

    PlainTree()
    {
        nodes.resize(std::size_t(kGroups * (kEntriesPerGroup + 1)));
        std::size_t used = 0;
        PlainNode* parent = nullptr;
        for (int g = 0; g < kGroups; ++g)
        {
            PlainNode* group = &nodes[used++];
            group->group = true;
            group->vertical = g % 2 == 0;
            group->spacing = kSpacing;
            if (parent != nullptr)
                parent->children.push_back(group);
            else
                root = group;
            for (int i = 0; i < kEntriesPerGroup; ++i)
            {
                PlainNode* entry = &nodes[used++];
                const EntrySizes s = SizesOf(g * kEntriesPerGroup + i);
                *entry = PlainNode{};
                entry->minWidth = s.minWidth;
                entry->maxWidth = s.maxWidth;
                entry->minHeight = s.minHeight;
                entry->maxHeight = s.maxHeight;
                entry->stretchWidth = s.stretches ? 1 : 0;
                entry->left = entry->right = entry->top = entry->bottom = kMargin;
                group->children.push_back(entry);
            }
            parent = group;
        }
    }
    void Reset()
    {
        // Groups start each layout as a new one does: no sizes, no stretch.
        for (PlainNode& n : nodes)
            if (n.group)
                n.minWidth = n.maxWidth = n.minHeight = n.maxHeight = 0, n.stretchWidth = n.stretchHeight = 0;
    }
    void Layout()
    {
        Reset();
        PlainCalc(root, PlainAxis{true});
        PlainPlace(root, PlainAxis{true}, 0, std::min(kAreaWidth, root->maxWidth));
        PlainCalc(root, PlainAxis{false});
        PlainPlace(root, PlainAxis{false}, 0, std::min(kAreaHeight, root->maxHeight));
    }
};

// ---- The managed tree ----

struct ManagedTree
{
    std::vector<scripting::GCHandle> handles;
    std::vector<RazezAraruz::GUILayoutGroup*> groups;
    RazezAraruz::GUILayoutGroup* root = nullptr;

    void Build()
    {
        using namespace RazezAraruz;
        GUIStyle* margins = GUIStyle::New();
        margins->get_margin()->set_left(kMargin);
        margins->get_margin()->set_right(kMargin);
        margins->get_margin()->set_top(kMargin);
        margins->get_margin()->set_bottom(kMargin);
        GUILayoutGroup* parent = nullptr;
        for (int g = 0; g < kGroups; ++g)
        {
            GUILayoutGroup* group = GUILayoutGroup::New();
            group->isVertical = g % 2 == 0;
            group->spacing = kSpacing;
            if (parent != nullptr)
                parent->Add(group);
            else
                root = group;
            groups.push_back(group);
            for (int i = 0; i < kEntriesPerGroup; ++i)
            {
                const EntrySizes s = SizesOf(g * kEntriesPerGroup + i);
                GUILayoutEntry* entry =
                    GUILayoutEntry::New(s.minWidth, s.maxWidth, s.minHeight, s.maxHeight, margins);
                entry->stretchWidth = s.stretches ? 1 : 0;
                entry->stretchHeight = 0;
                group->Add(entry);
            }
            parent = group;
        }
        handles.push_back(scripting::GCHandleNew(root, false));
    }
    void Layout()
    {
        for (RazezAraruz::GUILayoutGroup* g : groups)
            g->minWidth = g->maxWidth = g->minHeight = g->maxHeight = 0,
            g->stretchWidth = g->stretchHeight = 0;
        root->CalcWidth();
        root->SetHorizontal(0, std::min(kAreaWidth, root->maxWidth));
        root->CalcHeight();
        root->SetVertical(0, std::min(kAreaHeight, root->maxHeight));
    }
};

ManagedTree& Managed()
{
    static ManagedTree tree;
    return tree;
}

void BM_Layout200_Engine(benchmark::State& state)
{
    ManagedTree& tree = Managed();
    for (auto _ : state)
    {
        tree.Layout();
        benchmark::DoNotOptimize(tree.root->m_Rect);
    }
    state.SetItemsProcessed(state.iterations() * kGroups * kEntriesPerGroup);
}
BENCHMARK(BM_Layout200_Engine)->Name("Layout200/Engine");

void BM_Layout200_PlainRecursive(benchmark::State& state)
{
    PlainTree tree;
    for (auto _ : state)
    {
        tree.Layout();
        benchmark::DoNotOptimize(tree.root->width);
    }
    state.SetItemsProcessed(state.iterations() * kGroups * kEntriesPerGroup);
    // Both trees give the innermost group the same rect.
    ManagedTree& managed = Managed();
    managed.Layout();
    const PlainNode* inner = tree.root;
    while (!inner->children.empty() && inner->children.back()->group)
        inner = inner->children.back();
    const RazezAraruz::Rect rect = managed.groups.back()->m_Rect;
    if (rect.m_XMin != inner->x || rect.m_Width != inner->width || rect.m_YMin != inner->y ||
        rect.m_Height != inner->height)
        state.SkipWithError("the two layouts differ");
}
BENCHMARK(BM_Layout200_PlainRecursive)->Name("Layout200/PlainRecursive");

// ---- The managed button panel ----

struct ButtonScene
{
    BenchGUIRecordingDevice recording;
    benchimgui::ButtonPanel* panel = nullptr;
    bool ready = false;

    bool Build()
    {
        if (!recording.Start("bench_imgui_managed"))
            return false;
        // The skin made in code (the benchmark has no data) gets a background on every state of its
        // button style, as a skin from the data has.
        auto* background = static_cast<Texture2D*>(ProduceObjectFromType(
            nullptr, Texture2D::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        if (background == nullptr || !background->InitTexture(16, 16, kTexFormatRGBA32, 0, 1, -1))
            return false;
        auto* image = static_cast<RazezAraruz::Texture2D*>(ManagedObjectForNative(background));
        RazezAraruz::GUIStyle* button = RazezAraruz::GUIUtility::GetDefaultSkin(0)->get_button();
        for (RazezAraruz::GUIStyleState* state :
             {button->get_normal(), button->get_hover(), button->get_active()})
            state->set_background(image);
        RazezAraruz::RectOffset* border = button->get_border();
        border->set_left(4);
        border->set_right(4);
        border->set_top(4);
        border->set_bottom(4);
        GameObject* holder = CreateGameObjectWithComponentsFlags("Panel", true, 0, "Transform", nullptr);
        MonoBehaviour* behaviour =
            holder != nullptr ? AddScriptBehaviourOfClass(*holder, benchimgui::ButtonPanel::ManagedClass())
                              : nullptr;
        if (behaviour == nullptr)
            return false;
        panel = static_cast<benchimgui::ButtonPanel*>(behaviour->GetInstance());
        // The mouse rests over a button in the fourth row.
        GUIEvent move(0);
        move.type = kGUIEventMouseMove;
        move.mousePosition = Vector2f(300.0f, 100.0f);
        GetGUIManager()->DoGUIEvent(move, true);
        recording.WarmUp();
        return panel != nullptr;
    }

    std::uint64_t RecordedRepaint(benchmark::State& state) { return recording.RecordedRepaint(state); }
};

// Kept to the process's end: the device is never taken down under the engine's own exit.
ButtonScene& Buttons()
{
    static ButtonScene* scene = new ButtonScene;
    return *scene;
}

void BM_ManagedButtons100_Engine(benchmark::State& state)
{
    ButtonScene& scene = Buttons();
    if (!scene.ready)
    {
        state.SkipWithError("the OpenGL ES device or the GUI shaders could not be made");
        return;
    }
    std::uint64_t draws = 0;
    const std::size_t heapBefore = scripting::HeapAllocatedBytes();
    for (auto _ : state)
        draws = scene.RecordedRepaint(state);
    state.counters["draws_per_run"] = double(draws);
    // The collector's bytes allocated per pass (the frame's end, outside the timed part, included).
    state.counters["alloc_bytes"] =
        double(scripting::HeapAllocatedBytes() - heapBefore) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * benchimgui::kButtons);
}
BENCHMARK(BM_ManagedButtons100_Engine)->Name("ManagedButtons100/Engine");

#if BENCH_HAVE_IMGUI
void BM_ManagedButtons100_DearImGui(benchmark::State& state)
{
    BenchImGuiButtonPanel(state, benchimgui::kButtons);
}
BENCHMARK(BM_ManagedButtons100_DearImGui)->Name("ManagedButtons100/DearImGui");
#endif

int Quiet(int, const char*, va_list)
{
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    SetConsoleHook(&Quiet);
    const bool started =
        StartManagedBenchmarkScene({RazezAraruz::kIMGUIModuleFileName, benchimgui::kBenchAssembly}) &&
        StartIMGUIModule();
    // Without an OpenGL ES context the button rows report it; the layout rows still run.
    if (started)
        Buttons().ready = Buttons().Build();
    SetConsoleHook(nullptr);
    if (!started)
    {
        std::fprintf(stderr, "bench_imgui_managed: the engine did not start\n");
        return 1;
    }
    Managed().Build();
    return RunSelectedBenchmarks(argc, argv);
}
