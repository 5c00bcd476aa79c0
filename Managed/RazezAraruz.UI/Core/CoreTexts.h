#pragma once
// The fixed texts of the graphics and the canvas update (log messages, object names, profiler
// marker names); tests compare against these.

namespace RazezAraruz::UI
{
// The one mesh every graphic's geometry passes through on its way to the canvas renderer.
inline constexpr const char* kWorkerMeshName = "UI Graphic Mesh";
// The registry's refusals, each around the element's text form.
inline constexpr const char* kGraphicRebuildInsideLoopHead = "Cannot queue ";
inline constexpr const char* kGraphicRebuildInsideLoopTail =
    " for a graphic rebuild while the graphic pass runs; it is not queued.";
inline constexpr const char* kUnregisterInsideLoopHead = "Cannot take ";
inline constexpr const char* kUnregisterInsideLoopTail =
    " out of the rebuild queue while that queue's pass runs; it stays queued.";
inline constexpr const char* kNotACanvasElementHead = "Cannot queue ";
inline constexpr const char* kNotACanvasElementTail = " for a canvas rebuild: it is not a canvas element.";
inline constexpr const char* kRegistryNotSubscribedMessage =
    "The canvas update registry could not subscribe to the canvas will-render event.";
inline constexpr const char* kDoubleReleaseMessage =
    "An instance was released to its pool twice in a row; the second release is ignored.";
inline constexpr const char* kIndexedSetInsertMessage =
    "An indexed set cannot insert at a position: use Add or AddUnique.";
inline constexpr const char* kIndexedSetEnumeratorMessage =
    "An indexed set has no enumerator: walk it by position.";
inline constexpr const char* kTooManyVerticesMessage = "A mesh cannot have more than 64999 vertices.";
inline constexpr const char* kTweenRunnerNoHostMessage =
    "The tween runner has no host behaviour: call Attach before Play.";
// The stencil variants: the warning for a base material without a stencil property (prefix, the
// material's name, then the tail around the property's name), and the variant's name, made of its
// id, operation, comparison, write mask, read mask, colour mask, alpha clip and the base's name.
inline constexpr const char* kStencilMissingPropertyHead = "Material ";
inline constexpr const char* kStencilMissingPropertyMiddle = " has no ";
inline constexpr const char* kStencilMissingPropertyTail = " property; it is drawn without stencil masking.";
inline constexpr const char* kStencilMaterialNameFormat =
    "Stencil Id:%d, Op:%s, Comp:%s, WriteMask:%d, ReadMask:%d, ColorMask:%s, AlphaClip:%s (%s)";
// A stencil mask nested too deep to have a stencil bit of its own.
inline constexpr const char* kMaskNestedTooDeepMessage =
    "Stencil masks are nested more than 8 deep; this mask does not mask.";
// A tiled image that would need more than 65,000 vertices: the head, the image's object name, the
// tail; its tiles are enlarged to fit.
inline constexpr const char* kTooManyTilesHead = "Image ";
inline constexpr const char* kTooManyTilesTail =
    " would need more than 65000 vertices to tile its sprite; the tiles are enlarged to fit.";
// The image's alpha hit test on a sprite texture whose pixels cannot be read: the head, then the
// engine's message; the hit is accepted.
inline constexpr const char* kAlphaHitTestUnreadableHead =
    "The image's alpha hit test cannot read its sprite's texture and accepts the hit: ";
// The profiler marker added when a graphic's cull state changes.
inline constexpr const char* kCullStateMarkerName = "Culled";
} // namespace RazezAraruz::UI
