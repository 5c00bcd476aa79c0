#pragma once
// The fixed texts of the graphics and the canvas update (log messages, object names, profiler
// marker names); tests compare against these.

namespace RazezAraruz::UI
{
// The registry's refusals, each around the element's text form.
inline constexpr const char* kGraphicRebuildInsideLoopHead = "Trying to add ";
inline constexpr const char* kGraphicRebuildInsideLoopTail =
    " for graphic rebuild while we are already inside a graphic rebuild loop. This is not supported.";
inline constexpr const char* kUnregisterInsideLoopHead = "Trying to remove ";
inline constexpr const char* kUnregisterInsideLoopTail =
    " from rebuild list while we are already inside a rebuild loop. This is not supported.";
inline constexpr const char* kNotACanvasElementHead = "Cannot queue ";
inline constexpr const char* kNotACanvasElementTail = " for a canvas rebuild: it is not a canvas element.";
inline constexpr const char* kRegistryNotSubscribedMessage =
    "The canvas update registry could not subscribe to the canvas will-render event.";
inline constexpr const char* kDoubleReleaseMessage =
    "Internal error. Trying to release an instance that is already released to the pool.";
inline constexpr const char* kIndexedSetInsertMessage =
    "An indexed set cannot insert at a position: use Add or AddUnique.";
inline constexpr const char* kIndexedSetEnumeratorMessage =
    "An indexed set has no enumerator: walk it by position.";
inline constexpr const char* kTooManyVerticesMessage = "A mesh cannot have more than 64999 vertices.";
inline constexpr const char* kTweenRunnerNoHostMessage =
    "Coroutine container not configured... did you forget to call Attach(...)?";
} // namespace RazezAraruz::UI
