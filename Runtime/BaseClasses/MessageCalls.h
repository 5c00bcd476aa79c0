#pragma once
// The two questions the senders of messages ask the process-wide message table about one receiver.
// Row = the receiver class's runtime type index.

#include <cstdint>

#include "Runtime/BaseClasses/MessageHandler.h"

// Calls the row's handler for the message, or the row's default handler; false when it has neither.
inline bool CallMessageHandler(Object* receiver, uint32_t typeIndex, int32_t messageID, MessageData& data)
{
    return GetMessageHandler().Call(receiver, typeIndex, messageID, data);
}

// True when the row has a handler for the message, or a default handler whose accept check takes it
// (only for messages that allow default handling).
inline bool MessageCanBeHandled(uint32_t typeIndex, Object* receiver, int32_t messageID)
{
    return GetMessageHandler().CanBeHandled(typeIndex, receiver, messageID);
}
