#pragma once
// The fixed texts of the event system (log messages); tests compare against these.

namespace RazezAraruz::EventSystems
{
inline constexpr const char* kSelectWhileSelectingMessage =
    "Attempting to select while already selecting an object.";
inline constexpr const char* kHeadlessRaycasterMissPrefix =
    "HeadlessRaycaster: no object at the scene path \"";
} // namespace RazezAraruz::EventSystems
