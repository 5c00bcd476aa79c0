/*
 * Records the GPU work that counts a frame's luminance into a buffer of bins, which callers then
 * fetch from the object. The buffer and the group sizes are set up together on the first
 * generation and kept until release. Each generation clears the bins and then gathers, both
 * through the context's command buffer, so the counts exist only once those commands have run.
 */
#include "Managed/PostProcessing/Core/LuminanceHistogram.h"

#include <cmath>

#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/HistogramProgramNames.h"
#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"

namespace Vantorel::Post
{
namespace
{
std::int32_t Groups(double extent, std::int32_t size)
{
    return static_cast<std::int32_t>(std::ceil(extent / static_cast<double>(size)));
}
} // namespace

// Runs no constructor, so Generate relies on the buffer reference starting as null.
LuminanceHistogram* LuminanceHistogram::New()
{
    return static_cast<LuminanceHistogram*>(scripting::ObjectNew(ManagedClass()));
}

RazezAraruz::Vector4 LuminanceHistogram::ScaleOffsetRes(EffectRenderContext* context)
{
    if (context == nullptr)
        scripting::RaiseArgumentNull("context");
    // Scale and offset map the exposure range onto 0 to 1: -9 gives 0, 0 gives 0.5 and +9 gives 1.
    const float scale = 1.0f / (kHistogramMaxEv - kHistogramMinEv);
    const float offset = -kHistogramMinEv * scale;
    return RazezAraruz::Vector4{scale, offset, static_cast<float>(context->width), static_cast<float>(context->height)};
}

void LuminanceHistogram::Generate(EffectRenderContext* context)
{
    if (context == nullptr)
        scripting::RaiseArgumentNull("context");
    // The null buffer also stands for unset group sizes, so all three are filled here, again after
    // a release.
    if (data == nullptr)
    {
        groupSizeX = kHistogramGroupSize;
        groupSizeY = EffectUtils::get_androidGles() ? kHistogramGroupSize / 2 : kHistogramGroupSize;
        // 128 counters of 4 bytes each, 512 bytes in all.
        data = RazezAraruz::ComputeBuffer::New(kHistogramBins, 4);
    }
    const RazezAraruz::Vector4 v = ScaleOffsetRes(context);
    RazezAraruz::ComputeShader* compute = context->resources->computeShaders->exposureHistogram;
    RazezAraruz::Rendering::CommandBuffer* cmd = context->command;
    scripting::String* sampleName = scripting::StringNew("Luminance Histogram");
    cmd->BeginSample(sampleName);
    scripting::String* buffer = scripting::StringNew(kHistogramBufferParam);
    // Must be recorded before the gather, or the counts would add to those of the previous frame.
    const std::int32_t clear = compute->FindKernel(scripting::StringNew(kHistogramClearKernel));
    cmd->SetComputeBufferParam(compute, clear, buffer, data);
    cmd->DispatchCompute(compute, clear, Groups(kHistogramBins, groupSizeX), 1, 1);
    const std::int32_t gather = compute->FindKernel(scripting::StringNew(kHistogramGatherKernel));
    // Buffer bindings belong to one kernel, so the gather needs its own.
    cmd->SetComputeBufferParam(compute, gather, buffer, data);
    cmd->SetComputeTextureParam(compute, gather, scripting::StringNew(kHistogramSourceParam), context->source);
    cmd->SetComputeVectorParam(compute, scripting::StringNew(kHistogramScaleOffsetResParam), v);
    // Halved because one invocation covers 2 x 2 pixels: 1920 x 1080 gives 60 x 34 groups of 16 x
    // 16, or 60 x 68 with a height of 8.
    cmd->DispatchCompute(compute, gather, Groups(double(v.z) * 0.5, groupSizeX), Groups(double(v.w) * 0.5, groupSizeY), 1);
    cmd->EndSample(sampleName);
}

void LuminanceHistogram::Release()
{
    if (data != nullptr)
        data->Release();
    // Makes get_data return null until the next Generate builds a new buffer.
    data = nullptr;
}
} // namespace Vantorel::Post

using namespace Vantorel::Post;

SCRIPTING_CLASS(LuminanceHistogram, kPostProcessingNamespace, "LuminanceHistogram", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    builder.Field<&LuminanceHistogram::groupSizeX>("groupSizeX", scripting::kFieldPrivate);
    builder.Field<&LuminanceHistogram::groupSizeY>("groupSizeY", scripting::kFieldPrivate);
    builder.Field<&LuminanceHistogram::data>("data", scripting::kFieldPrivate);
    builder.Method<&LuminanceHistogram::get_data>("get_data");
    builder.Method<&LuminanceHistogram::Generate>("Generate");
    builder.Method<&LuminanceHistogram::ScaleOffsetRes>("ScaleOffsetRes");
    builder.Method<&LuminanceHistogram::Release>("Release");
}
