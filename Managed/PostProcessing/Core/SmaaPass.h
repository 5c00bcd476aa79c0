#pragma once
// Vantorel.Post.SmaaPass ("PostProcessing.dll"): the layer's morphological anti-aliasing, stored with
// the layer. Render(context) runs its program's three steps with two screen-sized temporaries (of
// the source format; the weights target ARGB32 when that format has no alpha channel to hold the
// fourth weight): edge detection from the source (pass `quality`, 0 to 2, into a cleared edges target), blending weights
// from the edges (pass `quality` + 3), and neighbourhood blending from the source into the
// destination (pass 6) with the weights bound globally; the resources' area and search lookups are
// on the sheet with the texel size (1 / width, 1 / height, width, height). It is supported unless
// single-pass stereo is active.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/PostProcessing/Core/EffectRenderContext.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Vantorel::Post
{
enum class SmaaQuality : std::int32_t
{
    Low = 0,
    Medium = 1,
    High = 2,
};

inline constexpr const char* kSmaaAreaTextureName = "_SmaaAreaLookup";
inline constexpr const char* kSmaaSearchTextureName = "_SmaaSearchLookup";
inline constexpr const char* kSmaaBlendTextureName = "_SmaaBlendWeights";
inline constexpr const char* kSmaaTexelSizeName = "_SmaaTexelSize";
inline constexpr const char* kSmaaSampleName = "Subpixel Morphological Anti-aliasing";
inline constexpr std::int32_t kSmaaNeighbourhoodPass = 6;
// The weights target's format when the source format has no alpha channel (ARGB32).
inline constexpr std::int32_t kSmaaWeightsFallbackFormat = 0;
} // namespace Vantorel::Post

SCRIPTING_DECLARE_VALUE_TYPE(Vantorel::Post::SmaaQuality)

namespace Vantorel::Post
{
struct SmaaPass : scripting::Object
{
    SCRIPTING_OBJECT(SmaaPass, scripting::Object)

    SmaaQuality quality;

    static SmaaPass* New();
    void Construct();
    bool IsSupported();
    void Render(EffectRenderContext* context);
};
} // namespace Vantorel::Post
