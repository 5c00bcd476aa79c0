#pragma once
// A number that changes whenever any shader runtime form is made, re-selected, trimmed or destroyed
// and whenever a shader object goes: what a material learnt of its shader (which properties its
// render state reads, that the shader exists) holds while the number stays. Kept apart from
// ShaderRuntime.h so the material's inline paths can read it cheaply. Any thread may read it.

#include <atomic>
#include <cstdint>

extern std::atomic<uint32_t> g_ShaderFormGeneration;

inline uint32_t ShaderFormGeneration()
{
    return g_ShaderFormGeneration.load(std::memory_order_acquire);
}

void ShaderNoteFormChanged();
