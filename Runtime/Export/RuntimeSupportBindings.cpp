#include "Runtime/Export/RuntimeSupportBindings.h"

#include "PlatformDependent/iPhonePlayer/CrashReport.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Threads/CurrentThread.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"

namespace
{
// The generic list as the helpers see it: the item array, then the size (the kit's List<T> layout,
// the same for every element type).
struct ListFields
{
    scripting::Array* items;
    int32_t size;
};

ListFields* ListFieldsOf(ScriptingObjectPtr list)
{
    return reinterpret_cast<ListFields*>(reinterpret_cast<unsigned char*>(list) + kScriptingFirstFieldOffset);
}

bool IsGenericList(ScriptingObjectPtr list)
{
    return list != nullptr && IsGenericListClass(ScriptingObjectGetClass(list));
}

[[noreturn]] void RaiseSizeOutOfRange()
{
    scripting::Exception* exception =
        scripting::ExceptionNew(scripting::ArgumentOutOfRangeException::ManagedClass(),
                                "The size must lie between 0 and the length of the list's item array.");
    if (exception != nullptr)
        static_cast<scripting::ArgumentOutOfRangeException*>(exception)->m_ParamName =
            scripting::StringNew("size");
    ThrowManagedException(exception);
}

void DestroyNotificationBlock(void* block, void (*release)(void*))
{
    if (block == nullptr)
        return;
    release(static_cast<NotificationBlock*>(block)->platformNotification);
    FREE_WITH_LABEL(kMemDefault, block);
}
} // namespace

void UnhandledExceptionHandler_NativeUnhandledExceptionHandler(ScriptingStringPtr managedExceptionType,
                                                               ScriptingStringPtr managedExceptionMessage,
                                                               ScriptingStringPtr managedExceptionStack)
{
    if (!IsMainThread())
        return;
    core::string type;
    core::string message;
    core::string stack;
    ManagedStringToUtf8(type, managedExceptionType);
    ManagedStringToUtf8(message, managedExceptionMessage);
    ManagedStringToUtf8(stack, managedExceptionStack);
    RecordManagedException(type.c_str(), message.c_str(), stack.c_str());
    EndProcessAfterManagedException();
}

void NoAllocHelpers_Internal_ResizeList(ScriptingObjectPtr list, int32_t size)
{
    if (!IsGenericList(list) || size < 0)
        RaiseSizeOutOfRange();
    ListFields* fields = ListFieldsOf(list);
    if (static_cast<size_t>(size) > GetArrayLengthSafe(fields->items))
        RaiseSizeOutOfRange();
    fields->size = size;
}

ScriptingArrayPtr NoAllocHelpers_ExtractArrayFromList(ScriptingObjectPtr list)
{
    if (list == nullptr)
        return nullptr;
    if (!IsGenericList(list))
        ThrowArgumentException("The object is not a generic list.");
    return ListFieldsOf(list)->items;
}

int32_t Device_get_generation()
{
    return GetDeviceGeneration();
}

void NotificationHelper_DestroyLocal(void* block)
{
    DestroyNotificationBlock(block, &ReleaseLocalNotification);
}

void NotificationHelper_DestroyRemote(void* block)
{
    DestroyNotificationBlock(block, &ReleaseRemoteNotification);
}

bool PlayerConnectionInternal_IsConnected()
{
    return false;
}
void PlayerConnectionInternal_Initialize() {}
void PlayerConnectionInternal_RegisterInternal(ScriptingStringPtr) {}
void PlayerConnectionInternal_UnregisterInternal(ScriptingStringPtr) {}
void PlayerConnectionInternal_SendMessage(ScriptingStringPtr, ScriptingArrayPtr, int32_t) {}
void PlayerConnectionInternal_PollInternal() {}
void PlayerConnectionInternal_DisconnectAll() {}

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleDevice
#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleUnhandledExceptionHandler
#include "Managed/RazezAraruz.CoreModule/CoreModuleUnhandledExceptionHandler.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES CoreModulePlayerConnectionInternal
#include "Managed/RazezAraruz.CoreModule/CoreModulePlayerConnectionInternal.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleNoAllocHelpers
#include "Managed/RazezAraruz.CoreModule/CoreModuleNoAllocHelpers.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleNotificationHelper
#include "Managed/RazezAraruz.CoreModule/CoreModuleNotificationHelper.members.inc"
