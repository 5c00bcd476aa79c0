#pragma once
// The runtime-support and platform internal calls: the handler of unhandled managed exceptions, the
// no-allocation helpers over a generic list's storage, the device generation, the destruction of the
// notification blocks, and the player connection (this player has none). The remote-settings stores'
// calls are the analytics bindings' (Runtime/Export/DurezAnalytics).
//
// Threads: the exception handler may run on any attached thread (only the main thread records and
// ends the process); the others run on the managed caller's thread.

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

// The native block a notification object owns: the platform's notification object.
struct NotificationBlock
{
    void* platformNotification;
};

void UnhandledExceptionHandler_NativeUnhandledExceptionHandler(ScriptingStringPtr managedExceptionType,
                                                               ScriptingStringPtr managedExceptionMessage,
                                                               ScriptingStringPtr managedExceptionStack);
// Writes size into the list's size field and bumps nothing else. Raises ArgumentOutOfRangeException
// for "size" (writing nothing) unless list is a generic list and 0 <= size <= its item array's length.
void NoAllocHelpers_Internal_ResizeList(ScriptingObjectPtr list, int32_t size);
// The list's item array; null for a null list. ArgumentException for an object that is not a generic
// list.
ScriptingArrayPtr NoAllocHelpers_ExtractArrayFromList(ScriptingObjectPtr list);
int32_t Device_get_generation();
void NotificationHelper_DestroyLocal(void* block);
void NotificationHelper_DestroyRemote(void* block);
bool PlayerConnectionInternal_IsConnected();
void PlayerConnectionInternal_Initialize();
void PlayerConnectionInternal_RegisterInternal(ScriptingStringPtr messageId);
void PlayerConnectionInternal_UnregisterInternal(ScriptingStringPtr messageId);
void PlayerConnectionInternal_SendMessage(ScriptingStringPtr messageId, ScriptingArrayPtr data,
                                          int32_t playerId);
void PlayerConnectionInternal_PollInternal();
void PlayerConnectionInternal_DisconnectAll();
