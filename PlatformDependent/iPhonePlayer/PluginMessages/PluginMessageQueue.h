#pragma once
// The plug-in message queue: native plug-ins and the application layer name a game object (or a
// path, "/" anchoring it at a scene root), a method and a value; scripts hear it at the next
// "PostLateUpdate/ProcessWebSendMessages" on the main thread.
//
// Sending may happen on any thread; the queue's mutex guards only the append and the hand-over of a
// batch. Delivery takes the whole queue under the mutex and runs the scripts outside it, so a script
// that waits for a sending worker cannot deadlock the frame. Messages a script sends while the pass
// runs are delivered in the same pass, up to kMaxPluginMessagesSentDuringDelivery of them, the rest
// next frame (a receiver that answers itself never holds the frame for ever). The queue holds at most
// kMaxQueuedPluginMessages messages, and every text (names and string values) is at most
// kMaxPluginMessageTextBytes bytes; a message beyond either is dropped, and the next pass logs one
// error for everything dropped since the last.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Scripting/ScriptingTypes.h"

enum class PluginMessageKind : int32_t
{
    kNone = 1,
    kInteger = 2,
    kFloat = 3,
    kString = 4,
    kArray = 5,
};

// A message value: an owned, recursive variant.
struct PluginMessageValue
{
    PluginMessageKind kind = PluginMessageKind::kNone;
    int32_t integer = 0;
    float floatValue = 0.0f;
    std::string string;
    std::vector<PluginMessageValue> array;

    // A string value of the first `length` bytes (the whole NUL-terminated text for -1); null gives
    // the empty string. The integer and float fields read -1, as plug-ins see them.
    static PluginMessageValue FromString(const char* text, int64_t length = -1);
    static PluginMessageValue FromInteger(int32_t value);
    static PluginMessageValue FromFloat(float value);
    static PluginMessageValue FromArray(std::vector<PluginMessageValue> elements);
};

inline constexpr size_t kMaxQueuedPluginMessages = 16384;
inline constexpr size_t kMaxPluginMessageTextBytes = 64 * 1024;
inline constexpr size_t kMaxPluginMessagesSentDuringDelivery = 4096;
// Values nested deeper reach scripts as null.
inline constexpr int kMaxPluginMessageNesting = 10;

// Queues a string message; null texts count as empty. Any thread.
void SendMessageToNamedObject(const char* objectName, const char* methodName, const char* message);
// Queues a message of any value. False when it was dropped (the queue full, or a text too long).
// Any thread.
bool QueuePluginMessage(const char* objectName, const char* methodName, PluginMessageValue value);

// Delivers the queue in arrival order (see above). Main thread.
void ProcessWebSendMessages();
// Fills the "PostLateUpdate/ProcessWebSendMessages" slot (the module's start-up does it).
void RegisterPluginMessagePlayerLoopCallback();

// The value as the script's argument: boxed Int32 or Single, a string, an object array, null for
// none and past kMaxPluginMessageNesting levels. Main thread.
ScriptingObjectPtr PluginMessageValueToManaged(const PluginMessageValue& value);

size_t GetQueuedPluginMessageCount();
// Empties the queue and forgets drops (the module's shut-down, tests).
void ClearPluginMessageQueue();
