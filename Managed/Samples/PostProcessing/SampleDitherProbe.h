#pragma once
// Samples.DitherProbe (a MonoBehaviour, in "Samples.dll"): on the camera that carries `layer`, after
// each of its renders it logs which of the layer's blue-noise textures the frame dithered with:
//   "dither frame F: post-blue-noise-2 (index 2 of 8)"
// F counts the probe's renders from 1; the name is the texture's, the index the layer's dithering
// index into its resources' noise list. A frame without a layer, resources or noise list logs
// "dither frame F: no noise". Serialized field: layer.
//
// Threads: its callbacks run on the main thread.

#include <cstdint>

#include "Managed/PostProcessing/Core/EffectLayer.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"

namespace Samples
{
inline constexpr const char* kDitherProbeClassName = "DitherProbe";

struct DitherProbe : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(DitherProbe, RazezAraruz::MonoBehaviour)

    Vantorel::Post::PostProcessLayer* layer;
    std::int32_t m_Renders;

    void OnPostRender();
};
} // namespace Samples
