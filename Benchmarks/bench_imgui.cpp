// The immediate-mode GUI's clip stack: 10,000 nested pushes and their pops outside a repaint, every
// push cut to its parent and the visible rect and event position recomputed (ClipStack10k/Engine),
// against the same cuts of absolute rectangles kept in a std::vector (ClipStack10k/StdVectorRects).
//
// A panel of 100 buttons: a layout and a repaint event through the native button (control IDs, the
// click logic, the style's state, its background and content layout handed to the GUI texture routine
// on the null device) (Panel100/Engine), against 100 ImGui::Button in a frame and ImGui::Render building
// the draw lists only, no renderer (Panel100/DearImGui, when the library is there). The null device has
// no GUI shaders, so the texture routine stops at its material: the engine row builds no vertices and
// reads low against the library's, which does.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "Modules/IMGUI/GUIClip.h"
#include "Modules/IMGUI/GUIControls.h"
#include "Modules/IMGUI/GUIEvent.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/Serialization/GUIStyleValues.h"
#if BENCH_HAVE_IMGUI
#include "Benchmarks/BenchImGuiButtons.h"
#endif

namespace
{
constexpr int kDepth = 10000;

// Each child starts one point inside its parent and sticks out by a point on the right and bottom.
Rectf Child(int i)
{
    return Rectf(1.0f, 1.0f, float(kDepth * 2 - i), float(kDepth * 2 - i));
}

void BM_ClipStack10k_Engine(benchmark::State& state)
{
    GUIClipState clips;
    GUIEvent event(0);
    event.type = kGUIEventMouseDrag;
    event.mousePosition = Vector2f(500.0f, 500.0f);
    for (auto _ : state)
    {
        clips.BeginOnGUI(event);
        for (int i = 0; i < kDepth; ++i)
            clips.Push(event, Child(i), Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f), false);
        benchmark::DoNotOptimize(clips.GetVisibleRect());
        for (int i = 0; i < kDepth; ++i)
            clips.Pop(event);
        clips.EndOnGUI(event);
        benchmark::DoNotOptimize(event.mousePosition);
    }
    state.SetItemsProcessed(state.iterations() * kDepth);
}

struct Cut
{
    float xMin, yMin, xMax, yMax;
    float scrollX, scrollY;
};

void BM_ClipStack10k_StdVectorRects(benchmark::State& state)
{
    std::vector<Cut> stack;
    for (auto _ : state)
    {
        stack.clear();
        for (int i = 0; i < kDepth; ++i)
        {
            const Rectf r = Child(i);
            Cut cut{r.x, r.y, r.x + r.width, r.y + r.height, 0.0f, 0.0f};
            if (!stack.empty())
            {
                const Cut& parent = stack.back();
                cut.xMin += parent.xMin, cut.xMax += parent.xMin, cut.yMin += parent.yMin,
                    cut.yMax += parent.yMin;
                if (cut.xMin < parent.xMin)
                {
                    cut.scrollX += cut.xMin - parent.xMin;
                    cut.xMin = parent.xMin;
                }
                if (cut.yMin < parent.yMin)
                {
                    cut.scrollY += cut.yMin - parent.yMin;
                    cut.yMin = parent.yMin;
                }
                cut.xMax = std::max(std::min(cut.xMax, parent.xMax), cut.xMin);
                cut.yMax = std::max(std::min(cut.yMax, parent.yMax), cut.yMin);
            }
            stack.push_back(cut);
            benchmark::DoNotOptimize(stack.back());
        }
        for (int i = 0; i < kDepth; ++i)
        {
            stack.pop_back();
            benchmark::DoNotOptimize(stack.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kDepth);
}
constexpr int kButtons = 100;

Rectf ButtonRect(int i)
{
    return Rectf(10.0f + float(i % 10) * 60.0f, 10.0f + float(i / 10) * 24.0f, 56.0f, 20.0f);
}

// The classes, a null device, the GUI states and a style with a background on every state.
class EnginePanel
{
public:
    EnginePanel()
    {
        CreateObjectTablesAndTypeRegistry();
        EditorExtension::RegisterClass("Core");
        NamedObject::RegisterClass("Core");
        RegisterTextureClasses("Core");
        InitializeAllRuntimeTypes();
        SetGfxDevice(&m_Device);
        CreateGUIStates();
        m_Background = static_cast<Texture2D*>(ProduceObjectFromType(
            nullptr, Texture2D::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Background->InitTexture(16, 16, kTexFormatRGBA32, 0, 1, -1);
        for (GUIStyleStateValues& state : m_Style.m_States)
            state.m_Background.SetInstanceID(m_Background->GetInstanceID());
        m_Style.m_Border.m_Left = m_Style.m_Border.m_Right = m_Style.m_Border.m_Top =
            m_Style.m_Border.m_Bottom = 4;
        GUIControlDrawing drawing;
        drawing.draw = &DrawGUIStyle;
        drawing.drawForControl = &GUIStyleDrawWithControlID;
        SetGUIControlDrawing(drawing);
    }
    ~EnginePanel()
    {
        SetGUIControlDrawing(GUIControlDrawing());
        ClearTempContents();
        DestroyGUIStates();
        DeleteObjectInternal(m_Background);
        SetGfxDevice(nullptr);
        ResetTextureGlobalState();
        DestroyObjectTablesAndTypeRegistry();
        ResetTextureIDPool();
    }
    // One event through the 100 buttons inside a pass's clip set-up; the clicks.
    int Run(int32_t type)
    {
        GUIState& state = *GetGUIStateForDisplay(0);
        GUIEvent event(0);
        event.type = type;
        event.mousePosition = Vector2f(300.0f, 100.0f);
        state.SetEvent(event);
        state.GetClipState().BeginOnGUI(state.GetEvent());
        int clicks = 0;
        for (int i = 0; i < kButtons; ++i)
            clicks += GUIDoButton(state, ButtonRect(i), m_Content, m_Style) ? 1 : 0;
        state.GetClipState().EndOnGUI(state.GetEvent());
        return clicks;
    }

private:
    GfxDeviceNull m_Device;
    Texture2D* m_Background = nullptr;
    GUIStyleValues m_Style;
    GUIContent m_Content;
};

void BM_Panel100_Engine(benchmark::State& state)
{
    EnginePanel panel;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(panel.Run(kGUIEventLayout));
        benchmark::DoNotOptimize(panel.Run(kGUIEventRepaint));
    }
    state.SetItemsProcessed(state.iterations() * kButtons);
}

#if BENCH_HAVE_IMGUI
void BM_Panel100_DearImGui(benchmark::State& state)
{
    BenchImGuiButtonPanel(state, kButtons);
}
#endif
} // namespace

BENCHMARK(BM_Panel100_Engine)->Name("BM_Panel100/Engine");
#if BENCH_HAVE_IMGUI
BENCHMARK(BM_Panel100_DearImGui)->Name("BM_Panel100/DearImGui");
#endif
BENCHMARK(BM_ClipStack10k_Engine)->Name("BM_ClipStack10k/Engine");
BENCHMARK(BM_ClipStack10k_StdVectorRects)->Name("BM_ClipStack10k/StdVectorRects");
BENCHMARK_MAIN();
