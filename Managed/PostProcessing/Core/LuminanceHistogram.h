#pragma once
// Vantorel.Post.LuminanceHistogram ("PostProcessing.dll"): the frame's pixels counted by log2
// luminance (-9 to +9) into 128 bins on the GPU. Generate(context) makes the 128-counter buffer on
// first use (the gather kernel's groups 16 x 16, or 16 x 8 on Android OpenGL ES), then records the
// clear kernel over ceil(128 / 16) groups and the gather kernel over the source, one invocation per
// 2 x 2 pixels. ScaleOffsetRes is (1/18, 0.5, width, height). Release drops the buffer (twice is
// harmless).
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/PostProcessing/Core/EffectRenderContext.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Vantorel::Post
{
struct LuminanceHistogram : scripting::Object
{
    SCRIPTING_OBJECT(LuminanceHistogram, scripting::Object)

    std::int32_t groupSizeX;
    std::int32_t groupSizeY;
    RazezAraruz::ComputeBuffer* data;

    static LuminanceHistogram* New();
    RazezAraruz::ComputeBuffer* get_data() { return data; }
    void Generate(EffectRenderContext* context);
    RazezAraruz::Vector4 ScaleOffsetRes(EffectRenderContext* context);
    void Release();
};
} // namespace Vantorel::Post
