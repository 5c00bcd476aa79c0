#pragma once
// The immediate-mode GUI library's side of the button-panel benchmarks: `buttons` ImGui::Button of
// 56 x 20 in rows of ten inside one window, the mouse resting at (300, 100), a frame and
// ImGui::Render building the draw lists only (no renderer). Include only where the library is there
// (BENCH_HAVE_IMGUI).

#include <benchmark/benchmark.h>
#include <imgui.h>

inline void BenchImGuiButtonPanel(benchmark::State& state, int buttons)
{
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(750.0f, 1334.0f);
    io.DeltaTime = 1.0f / 60.0f;
    io.IniFilename = nullptr;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    io.MousePos = ImVec2(300.0f, 100.0f);
    for (auto _ : state)
    {
        ImGui::NewFrame();
        ImGui::Begin("Panel");
        int clicks = 0;
        for (int i = 0; i < buttons; ++i)
        {
            ImGui::PushID(i);
            clicks += ImGui::Button("", ImVec2(56.0f, 20.0f)) ? 1 : 0;
            if (i % 10 != 9)
                ImGui::SameLine();
            ImGui::PopID();
        }
        ImGui::End();
        ImGui::Render();
        benchmark::DoNotOptimize(ImGui::GetDrawData());
        benchmark::DoNotOptimize(clicks);
    }
    state.SetItemsProcessed(state.iterations() * buttons);
    ImGui::DestroyContext();
}
