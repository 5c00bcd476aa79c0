#pragma once
// The three small passes the layer owns directly, outside the volumes ("PostProcessing.dll"):
//
// - BlueNoiseDither: Render(context) moves `textureIndex` on through the resources' blue-noise list
//   (1, 2, ..., n - 1, 0, ...; a list of one stays at 0), draws two engine random values (x, then y)
//   and gives the context's composite sheet the texture and (screenWidth / its width, screenHeight /
//   its height, x, y). Nothing is drawn.
// - DeferredFog (stored with the layer): `enabled` and `skyboxFlag`, both true. GetCameraFlags is 1
//   (depth). IsEnabledAndSupported holds when, in this order, it is enabled, the scene's fog is on, no
//   custom pipeline runs, the resources hold the fog program, the program is supported and the camera
//   renders deferred (path 3). Render draws the fog program from the source to the destination (pass
//   1 with the skybox, 0 without, no clear) with the fog colour (made linear in a linear colour space)
//   and (density, start, end, 0).
// - FxaaOptions (stored with the layer): `reducedQuality` (read also from the former name
//   "mobileOptimized") and `preserveAlpha`, both false; the final pass reads them.
//
// Safe form: a dither with no blue-noise textures in the resources (or no resources) raises
// InvalidOperationException naming the list rather than indexing an empty array.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/PostProcessing/Core/EffectRenderContext.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Vantorel::Post
{
inline constexpr const char* kNoBlueNoiseMessage = "The resources hold no blue-noise textures for dithering.";
inline constexpr std::int32_t kRenderingPathDeferredShading = 3;

struct BlueNoiseDither : scripting::Object
{
    SCRIPTING_OBJECT(BlueNoiseDither, scripting::Object)

    std::int32_t textureIndex;

    static BlueNoiseDither* New();
    void Render(EffectRenderContext* context);
};

struct DeferredFog : scripting::Object
{
    SCRIPTING_OBJECT(DeferredFog, scripting::Object)

    bool enabled;
    bool skyboxFlag;

    static DeferredFog* New();
    void Construct();
    std::int32_t GetCameraFlags() { return 1; }
    bool IsEnabledAndSupported(EffectRenderContext* context);
    void Render(EffectRenderContext* context);
};

struct FxaaOptions : scripting::Object
{
    SCRIPTING_OBJECT(FxaaOptions, scripting::Object)

    bool reducedQuality;
    bool preserveAlpha;

    static FxaaOptions* New();
};
} // namespace Vantorel::Post
