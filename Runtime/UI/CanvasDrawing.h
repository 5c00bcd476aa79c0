#pragma once
// Canvas drawing: the default interface materials and the overlay pass that draws screen-space overlay
// canvases straight onto a display after its cameras, with an orthographic projection of the display.
//
// The overlay pass walks the canvases it is given in the canvas manager's order. Before the first
// canvas of the display it clears the stencil buffer, sets the viewport to the display's size, the
// screen parameters to it and the global "durez_GUIZTestMode" to 8 (always). Each canvas draws its
// batches in order; a placeholder batch draws the next nested canvas in its place. A batch whose
// material is gone, or a canvas without buffers, draws nothing. For each batch the material's
// "DUREZ_UI_CLIP_RECT" keyword is made to match its sub-batches (on when one of them clips) for the
// draw and put back as it was afterwards.
//
// Threads: main thread (the thread recording rendering commands); the canvases' batch jobs are waited
// for first.

#include <cstddef>
#include <cstdint>

class GfxDevice;
class Material;

namespace UI
{
class Canvas;

inline constexpr char kCanvasClipRectKeyword[] = "DUREZ_UI_CLIP_RECT";
inline constexpr char kCanvasGUIZTestModeName[] = "durez_GUIZTestMode";
inline constexpr char kDefaultCanvasShaderName[] = "UI/Default";
inline constexpr char kETC1CanvasShaderName[] = "UI/DefaultETC1";
inline constexpr char kDefaultCanvasMaterialName[] = "Default UI Material";
inline constexpr char kETC1CanvasMaterialName[] = "ETC1 Supported UI Material";
// The built-in material kinds of the two defaults.
inline constexpr int32_t kBuiltinDefaultUIMaterialKind = 4;
inline constexpr int32_t kBuiltinETC1UIMaterialKind = 6;

// The render pipeline's built-in material of a kind, or null (installed by the pipeline glue; none by
// default).
using CanvasBuiltinMaterialLookup = Material* (*)(int32_t kind);
void SetCanvasBuiltinMaterialLookup(CanvasBuiltinMaterialLookup lookup);

// The pipeline's built-in material when there is one; else a material over the shader found by name
// (the error shader when it is missing), hidden (hide flags 61), named, made on first request and
// kept until ReleaseDefaultCanvasMaterials.
Material* GetDefaultCanvasMaterial();
Material* GetETC1SupportedCanvasMaterial();
void ReleaseDefaultCanvasMaterials();

// Draws the canvas's batches (and its nested canvases at their placeholders) with its overlay
// projection and identity view and world matrices.
void DrawCanvasOverlay(GfxDevice& device, Canvas& canvas);

// The overlay pass of one display over the canvases in order: those whose root targets the display
// and whose effective mode is screen-space overlay. Answers how many canvases were drawn.
size_t RenderCanvasOverlays(GfxDevice& device, Canvas* const* canvases, size_t count, int32_t display);

} // namespace UI
