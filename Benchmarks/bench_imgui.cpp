// The immediate-mode GUI's clip stack: 10,000 nested pushes and their pops outside a repaint, every
// push cut to its parent and the visible rect and event position recomputed (ClipStack10k/Engine),
// against the same cuts of absolute rectangles kept in a std::vector (ClipStack10k/StdVectorRects).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "Modules/IMGUI/GUIClip.h"
#include "Modules/IMGUI/GUIEvent.h"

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
} // namespace

BENCHMARK(BM_ClipStack10k_Engine)->Name("BM_ClipStack10k/Engine");
BENCHMARK(BM_ClipStack10k_StdVectorRects)->Name("BM_ClipStack10k/StdVectorRects");
BENCHMARK_MAIN();
