#pragma once
// Three custom post-processing effects of "Samples.dll", one at each of the layer's injection
// points, drawn through the sample program "Samples/Post Tour" (its material
// "materials/postfx-tour", which loads the program with it):
// - Samples.TourTint, after the opaque objects: the frame multiplied by `tint` (pass 0).
// - Samples.TourBands, before the built-ins: the frame shaded by `steps` soft horizontal bands
//   (a cosine over the height, 2 at least), `amount` the shade at their darkest (pass 1).
// - Samples.TourFrame, after the built-ins: a border of `width` (a fraction of the shorter side)
//   drawn in `color` over the frame (pass 2).
// Each runs while enabled; a program the data does not carry logs once and the effect copies its
// source instead, so the frame still reaches the next step.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/PostProcessing/Core/EffectParameters.h"
#include "Managed/PostProcessing/Core/EffectSettings.h"

namespace Samples
{
inline constexpr const char* kTourEffectsMaterial = "materials/postfx-tour";
inline constexpr const char* kTourTintName = "_TourTint";
inline constexpr const char* kTourBandsName = "_TourBands";
inline constexpr const char* kTourFrameName = "_TourFrame";
inline constexpr const char* kTourFrameColorName = "_TourFrameColor";

struct TourTint : Vantorel::Post::EffectSettings
{
    SCRIPTING_OBJECT(TourTint, Vantorel::Post::EffectSettings)

    Vantorel::Post::ColorParam* tint;

    void Construct();
};

struct TourBands : Vantorel::Post::EffectSettings
{
    SCRIPTING_OBJECT(TourBands, Vantorel::Post::EffectSettings)

    Vantorel::Post::FloatParam* steps;
    Vantorel::Post::FloatParam* amount;

    void Construct();
};

struct TourFrame : Vantorel::Post::EffectSettings
{
    SCRIPTING_OBJECT(TourFrame, Vantorel::Post::EffectSettings)

    Vantorel::Post::FloatParam* width;
    Vantorel::Post::ColorParam* color;

    void Construct();
};

struct TourTintRenderer : Vantorel::Post::EffectRendererOf<TourTint>
{
    SCRIPTING_OBJECT(TourTintRenderer, Vantorel::Post::EffectRendererOf<TourTint>)
    void RenderTint(Vantorel::Post::EffectRenderContext* context);
};

struct TourBandsRenderer : Vantorel::Post::EffectRendererOf<TourBands>
{
    SCRIPTING_OBJECT(TourBandsRenderer, Vantorel::Post::EffectRendererOf<TourBands>)
    void RenderBands(Vantorel::Post::EffectRenderContext* context);
};

struct TourFrameRenderer : Vantorel::Post::EffectRendererOf<TourFrame>
{
    SCRIPTING_OBJECT(TourFrameRenderer, Vantorel::Post::EffectRendererOf<TourFrame>)
    void RenderFrame(Vantorel::Post::EffectRenderContext* context);
};
} // namespace Samples
