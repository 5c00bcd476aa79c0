// Runtime support of the core module: UnhandledExceptionHandler, NoAllocHelpers, the player
// connection (none in this player) and the iOS device and notification helpers. Each member that
// reaches the engine is a thin caller of its internal call, resolved by its signature text.

#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModule.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
struct UnhandledExceptionHandler : scripting::Object
{
    SCRIPTING_OBJECT(UnhandledExceptionHandler, scripting::Object)
    // The runtime offers no domain-wide handler to hook; the bridge still calls this at start-up.
    static void RegisterUECatcher() {}
    // The body of the catcher: the exception's class, message and trace go to the native handler.
    static void HandleUnhandledException(scripting::Exception* exception);
};

struct NoAllocHelpers : scripting::Object
{
    SCRIPTING_OBJECT(NoAllocHelpers, scripting::Object)
    static void Internal_ResizeList(scripting::Object* list, std::int32_t size);
    static scripting::Array* ExtractArrayFromList(scripting::Object* list);
};

struct PlayerConnectionInternal : scripting::Object
{
    SCRIPTING_OBJECT(PlayerConnectionInternal, scripting::Object)
    static bool IsConnected();
    static void Initialize();
    static void RegisterInternal(scripting::String* messageId);
    static void UnregisterInternal(scripting::String* messageId);
    static void SendMessage(scripting::String* messageId, scripting::Array* data, std::int32_t playerId);
    static void PollInternal();
    static void DisconnectAll();
};

namespace ios
{
struct Device : scripting::Object
{
    SCRIPTING_OBJECT(Device, scripting::Object)
    static std::int32_t get_generation();
};

struct NotificationHelper : scripting::Object
{
    SCRIPTING_OBJECT(NotificationHelper, scripting::Object)
    static void DestroyLocal(scripting::IntPtr block);
    static void DestroyRemote(scripting::IntPtr block);
};
} // namespace ios

namespace
{
SCRIPTING_INTERNAL_CALL(g_NativeUnhandledExceptionHandler,
                        "RazezAraruz.UnhandledExceptionHandler::NativeUnhandledExceptionHandler(System."
                        "String,System.String,System.String)",
                        void(scripting::String*, scripting::String*, scripting::String*));
SCRIPTING_INTERNAL_CALL(g_ResizeList,
                        "RazezAraruz.NoAllocHelpers::Internal_ResizeList(System.Object,System.Int32)",
                        void(scripting::Object*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_ExtractArrayFromList,
                        "RazezAraruz.NoAllocHelpers::ExtractArrayFromList(System.Object)",
                        scripting::Array*(scripting::Object*));
SCRIPTING_INTERNAL_CALL(g_IsConnected, "RazezAraruz.PlayerConnectionInternal::IsConnected()", bool());
SCRIPTING_INTERNAL_CALL(g_Initialize, "RazezAraruz.PlayerConnectionInternal::Initialize()", void());
SCRIPTING_INTERNAL_CALL(g_RegisterInternal,
                        "RazezAraruz.PlayerConnectionInternal::RegisterInternal(System.String)",
                        void(scripting::String*));
SCRIPTING_INTERNAL_CALL(g_UnregisterInternal,
                        "RazezAraruz.PlayerConnectionInternal::UnregisterInternal(System.String)",
                        void(scripting::String*));
SCRIPTING_INTERNAL_CALL(
    g_SendMessage,
    "RazezAraruz.PlayerConnectionInternal::SendMessage(System.String,System.Byte[],System.Int32)",
    void(scripting::String*, scripting::Array*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_PollInternal, "RazezAraruz.PlayerConnectionInternal::PollInternal()", void());
SCRIPTING_INTERNAL_CALL(g_DisconnectAll, "RazezAraruz.PlayerConnectionInternal::DisconnectAll()", void());
SCRIPTING_INTERNAL_CALL(g_DeviceGeneration, "RazezAraruz.iOS.Device::get_generation()", std::int32_t());
SCRIPTING_INTERNAL_CALL(g_DestroyLocal, "RazezAraruz.iOS.NotificationHelper::DestroyLocal(System.IntPtr)",
                        void(void*));
SCRIPTING_INTERNAL_CALL(g_DestroyRemote, "RazezAraruz.iOS.NotificationHelper::DestroyRemote(System.IntPtr)",
                        void(void*));
} // namespace

void UnhandledExceptionHandler::HandleUnhandledException(scripting::Exception* exception)
{
    scripting::String* type = nullptr;
    scripting::String* message = nullptr;
    if (exception != nullptr)
    {
        scripting::ClassRecord* klass = scripting::ObjectGetClass(exception);
        std::string name = scripting::ClassGetNamespace(klass);
        name += name.empty() ? "" : ".";
        name += scripting::ClassGetName(klass);
        type = scripting::StringNew(name.c_str());
        message = scripting::ExceptionGetMessage(exception);
    }
    g_NativeUnhandledExceptionHandler(type, message, scripting::StringNew(""));
}

void NoAllocHelpers::Internal_ResizeList(scripting::Object* list, std::int32_t size)
{
    g_ResizeList(list, size);
}
scripting::Array* NoAllocHelpers::ExtractArrayFromList(scripting::Object* list)
{
    return g_ExtractArrayFromList(list);
}

bool PlayerConnectionInternal::IsConnected()
{
    return g_IsConnected();
}
void PlayerConnectionInternal::Initialize()
{
    g_Initialize();
}
void PlayerConnectionInternal::RegisterInternal(scripting::String* messageId)
{
    g_RegisterInternal(messageId);
}
void PlayerConnectionInternal::UnregisterInternal(scripting::String* messageId)
{
    g_UnregisterInternal(messageId);
}
void PlayerConnectionInternal::SendMessage(scripting::String* messageId, scripting::Array* data,
                                           std::int32_t playerId)
{
    g_SendMessage(messageId, data, playerId);
}
void PlayerConnectionInternal::PollInternal()
{
    g_PollInternal();
}
void PlayerConnectionInternal::DisconnectAll()
{
    g_DisconnectAll();
}

std::int32_t ios::Device::get_generation()
{
    return g_DeviceGeneration();
}
void ios::NotificationHelper::DestroyLocal(scripting::IntPtr block)
{
    g_DestroyLocal(block.m_Value);
}
void ios::NotificationHelper::DestroyRemote(scripting::IntPtr block)
{
    g_DestroyRemote(block.m_Value);
}
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::UnhandledExceptionHandler, "RazezAraruz", "UnhandledExceptionHandler",
                RazezAraruz::kCoreModuleFileName)
{
    builder.Method<&RazezAraruz::UnhandledExceptionHandler::RegisterUECatcher>("RegisterUECatcher");
    builder.Method<&RazezAraruz::UnhandledExceptionHandler::HandleUnhandledException>(
        "HandleUnhandledException", scripting::kMethodPrivate);
}
SCRIPTING_CLASS(RazezAraruz::NoAllocHelpers, "RazezAraruz", "NoAllocHelpers",
                RazezAraruz::kCoreModuleFileName)
{
    builder.Method<&RazezAraruz::NoAllocHelpers::Internal_ResizeList>("Internal_ResizeList");
    builder.Method<&RazezAraruz::NoAllocHelpers::ExtractArrayFromList>("ExtractArrayFromList");
}
SCRIPTING_CLASS(RazezAraruz::PlayerConnectionInternal, "RazezAraruz", "PlayerConnectionInternal",
                RazezAraruz::kCoreModuleFileName)
{
    builder.Method<&RazezAraruz::PlayerConnectionInternal::IsConnected>("IsConnected");
    builder.Method<&RazezAraruz::PlayerConnectionInternal::Initialize>("Initialize");
    builder.Method<&RazezAraruz::PlayerConnectionInternal::RegisterInternal>("RegisterInternal");
    builder.Method<&RazezAraruz::PlayerConnectionInternal::UnregisterInternal>("UnregisterInternal");
    builder.Method<&RazezAraruz::PlayerConnectionInternal::SendMessage>("SendMessage");
    builder.Method<&RazezAraruz::PlayerConnectionInternal::PollInternal>("PollInternal");
    builder.Method<&RazezAraruz::PlayerConnectionInternal::DisconnectAll>("DisconnectAll");
}
SCRIPTING_CLASS(RazezAraruz::ios::Device, "RazezAraruz.iOS", "Device", RazezAraruz::kCoreModuleFileName)
{
    builder.Method<&RazezAraruz::ios::Device::get_generation>("get_generation");
}
SCRIPTING_CLASS(RazezAraruz::ios::NotificationHelper, "RazezAraruz.iOS", "NotificationHelper",
                RazezAraruz::kCoreModuleFileName)
{
    builder.Method<&RazezAraruz::ios::NotificationHelper::DestroyLocal>("DestroyLocal");
    builder.Method<&RazezAraruz::ios::NotificationHelper::DestroyRemote>("DestroyRemote");
}
