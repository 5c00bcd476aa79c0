#pragma once
// Vevazuraduz.ImageOverlay: a camera extension that shows a still image over its camera's output, for
// storyboards and previews. In the final stage it marks the camera's state with a weighted entry
// naming itself (and, with m_LeaveCameraPose, asks the brain to leave the engine camera's pose
// alone); the brains carry those entries through their blends. After every brain update two
// handlers run on the registry's BrainUpdatedEvent:
// - OnBrainUpdated (per overlay, while connected) shows or hides the overlay's canvas under that
//   brain: shown while the extension is enabled, m_ShowOverlay is on, its camera is live and the
//   brain's output camera renders the overlay object's layer.
// - LayoutBlendedImages (class-wide) lays out every overlay found in the brain's blended state with
//   the entry's weight as opacity, so two overlays cross-fade with their cameras.
//
// The class-wide handler is put on the event by RegisterBlendingHandler, which the game's data
// lists among the methods run once when the runtime loads, before the first scene (the data
// builder's "scripting.runOnLoad" entries); it removes and adds the handler, so calling it again
// leaves one registration.
//
// Per brain the overlay owns a hidden canvas object "VevazuraduzOverlay-<object instance id>" under
// the brain's transform: a screen-space overlay canvas, a child "Viewport" (a rect mask that clips
// the image, and by which an existing canvas is adopted again) and under it "Image" (a raw image).
// Canvases are made on first need, kept while the extension is connected and destroyed when it
// disconnects; records whose objects were destroyed elsewhere are rebuilt on the next lookup that
// may create.
//
// Threads: main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.UI/Core/RawImage.h"
#include "Managed/Vevazuraduz/Core/CameraExtension.h"
#include "Managed/Vevazuraduz/Core/RedarudizedAdude.h"
#include "ScriptingRuntime/List.h"

namespace Vevazuraduz
{
// How the image's aspect meets the screen rectangle's.
enum class OverlayAspectMode : std::int32_t
{
    FitInside = 0,
    FillAndCrop = 1,
    StretchToScreen = 2,
};

inline constexpr const char* kOverlayCanvasPrefix = "VevazuraduzOverlay-";
inline constexpr const char* kOverlayViewportName = "Viewport";
inline constexpr const char* kOverlayImageName = "Image";
// Hidden in the hierarchy, never saved, not editable, not unloaded.
inline constexpr std::int32_t kOverlayCanvasHideFlags = 61;

// One brain's canvas of an overlay.
struct OverlayCanvas : scripting::Object
{
    SCRIPTING_OBJECT(OverlayCanvas, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Overlay/OverlayCanvas.members.inc"
};
// The overlay's records, each an OverlayCanvas.
using OverlayCanvasList = scripting::List<scripting::Object*>;

// The stored field builder of a ranged field with its help text.
scripting::FieldRecord& OverlayRangedField(scripting::FieldRecord& field, float min, float max,
                                           const char* help);

struct ImageOverlay : CameraExtension
{
    SCRIPTING_OBJECT(ImageOverlay, CameraExtension)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Overlay/ImageOverlay.members.inc"
};
} // namespace Vevazuraduz

SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::OverlayAspectMode)
