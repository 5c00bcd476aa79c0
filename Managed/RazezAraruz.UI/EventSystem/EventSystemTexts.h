#pragma once
// The fixed texts of the event system (log messages); tests compare against these.

namespace RazezAraruz::EventSystems
{
// The selection change refused while another is being delivered: prefix, the object's name, suffix.
inline constexpr const char* kSelectWhileSelectingPrefix = "Attempting to select \"";
inline constexpr const char* kSelectWhileSelectingSuffix = "\" while already selecting an object.";
// A record of another class than the kind takes: "<prefix><actual><middle><expected>."
inline constexpr const char* kRecordClassMismatchPrefix = "Invalid event record: got ";
inline constexpr const char* kRecordClassMismatchMiddle = ", the event needs ";
// A collected receiver that does not convert to the kind's interface.
inline constexpr const char* kReceiverConversionPrefix = "Event receiver cannot be used as ";
inline constexpr const char* kReceiverConversionMiddle = ": its class is ";
// The operation table is full: further receiver classes have their operation looked up per event.
inline constexpr const char* kHandlerOperationsFullMessage =
    "Event dispatch keeps the operations of 256 receiver classes; others are looked up on every event.";
inline constexpr const char* kEventSystemMenuPath = "Event/Event System";
inline constexpr const char* kNoActiveModuleText = "No module";
} // namespace RazezAraruz::EventSystems
