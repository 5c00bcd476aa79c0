#pragma once
// The fixed texts of the graphics and the canvas update (log messages, object names, profiler
// marker names); tests compare against these.

namespace RazezAraruz::UI
{
inline constexpr const char* kGraphicRebuildInsideLoopMessage =
    "Trying to add a graphic for graphic rebuild while we are already inside a graphic rebuild loop. "
    "This is not supported.";
} // namespace RazezAraruz::UI
