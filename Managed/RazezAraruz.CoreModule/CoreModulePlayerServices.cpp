// PlayerPrefs, PlayerPrefsException and the editor connection.

#include "Managed/RazezAraruz.CoreModule/CoreModulePlayerServices.h"

#include <chrono>
#include <cstring>
#include <limits>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace RazezAraruz
{
namespace
{

constexpr const char* kPlayerPrefsRefused = "Could not store preference value";
constexpr const char* kEmptyGuidMessage = "Cant be Guid.Empty";
constexpr std::int32_t kInstanceHideFlags = 61;

[[noreturn]] void RaiseOutOfMemory()
{
    scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
}

template <class T>
T* NewObject()
{
    auto* object = static_cast<T*>(scripting::ObjectNew(T::ManagedClass()));
    if (object == nullptr)
        RaiseOutOfMemory();
    return object;
}

void RaiseRefused()
{
    auto* exception = NewObject<PlayerPrefsException>();
    exception->Construct(scripting::StringNew(kPlayerPrefsRefused));
    scripting::Raise(exception);
}

scripting::String* GuidText(const scripting::Guid& guid, bool hyphens)
{
    return scripting::StringNew(scripting::GuidToText(guid, hyphens).c_str());
}

void RequireGuid(const scripting::Guid& guid)
{
    if (guid.IsEmpty())
        scripting::Raise(scripting::ExceptionNewArgument(kEmptyGuidMessage, "messageId"));
}

struct PlayerConnectionStatics
{
    scripting::Object* s_ConnectionNative; // an IEditorConnectionNative
    PlayerConnection* s_Instance;
};
PlayerConnectionStatics* ConnectionStatics()
{
    return scripting::StaticsOf<PlayerConnection, PlayerConnectionStatics>();
}

// The native API: the installed one through its overrides, else a new PlayerConnectionInternal.
scripting::Object* NativeApi()
{
    scripting::Object* native = ConnectionStatics()->s_ConnectionNative;
    return native != nullptr ? native : NewObject<PlayerConnectionInternal>();
}
scripting::Object* CallNative(const char* name, void* const* arguments, std::size_t count)
{
    scripting::Object* native = NativeApi();
    if (native->m_Class == PlayerConnectionInternal::ManagedClass() && count == 0)
    {
        auto* internal = static_cast<PlayerConnectionInternal*>(native);
        const std::string method = name;
        if (method == "Initialize")
            return internal->Initialize(), nullptr;
        if (method == "Poll")
            return internal->Poll(), nullptr;
        if (method == "DisconnectAll")
            return internal->DisconnectAll(), nullptr;
    }
    scripting::MethodRecord* declared = scripting::ClassGetMethodFromName(
        IEditorConnectionNative::ManagedClass(), name, static_cast<int>(count));
    return scripting::RuntimeInvoke(scripting::ObjectGetVirtualMethod(native, declared), native, arguments,
                                    count, nullptr);
}
void NativeRegister(scripting::Guid id)
{
    void* arguments[] = {&id};
    CallNative("RegisterInternal", arguments, 1);
}
void NativeUnregister(scripting::Guid id)
{
    void* arguments[] = {&id};
    CallNative("UnregisterInternal", arguments, 1);
}

MessageTypeSubscribers* FindSubscribers(PlayerConnection* connection, const scripting::Guid& id)
{
    scripting::List<MessageTypeSubscribers*>* subscribers = connection->m_Events->m_Subscribers;
    for (std::int32_t i = 0; i < subscribers->GetCount(); ++i)
        if (subscribers->Data()[i]->get_MessageTypeId() == id)
            return subscribers->Data()[i];
    return nullptr;
}

// The temporary receiver of BlockUntilRecvMsg.
struct PlayerConnectionReceiveFlag : scripting::Object
{
    SCRIPTING_OBJECT(PlayerConnectionReceiveFlag, scripting::Object)
    bool m_Received;
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModulePlayerConnectionReceiveFlag.members.inc"
};

inline void PlayerConnectionReceiveFlag::OnMessage(PlayerMessage*)
{
    m_Received = true;
}
} // namespace

// ---- PlayerPrefs ----

void PlayerPrefsException::Construct(scripting::String* error)
{
    ConstructWithMessage(error);
}

void PlayerPrefs::SetInt(scripting::String* key, std::int32_t value)
{
    if (!TrySetInt(key, value))
        RaiseRefused();
}
void PlayerPrefs::SetFloat(scripting::String* key, float value)
{
    if (!TrySetFloat(key, value))
        RaiseRefused();
}
void PlayerPrefs::SetString(scripting::String* key, scripting::String* value)
{
    if (!TrySetSetString(key, value))
        RaiseRefused();
}
scripting::String* PlayerPrefs::GetString(scripting::String* key)
{
    return GetString(key, scripting::StringNew(""));
}

// ---- PlayerConnectionInternal ----

void PlayerConnectionInternal::Initialize()
{
    RazezAraruz::PlayerConnectionInternal::s_Initialize();
}
void PlayerConnectionInternal::DisconnectAll()
{
    RazezAraruz::PlayerConnectionInternal::s_DisconnectAll();
}
void PlayerConnectionInternal::SendMessage(scripting::Guid messageId, scripting::Array* data,
                                           std::int32_t playerId)
{
    RequireGuid(messageId);
    RazezAraruz::PlayerConnectionInternal::s_SendMessage(GuidText(messageId, false),
                                                         scripting::AsArrayOf<std::uint8_t>(data), playerId);
}
void PlayerConnectionInternal::Poll()
{
    RazezAraruz::PlayerConnectionInternal::s_PollInternal();
}
void PlayerConnectionInternal::RegisterInternal(scripting::Guid messageId)
{
    RazezAraruz::PlayerConnectionInternal::s_RegisterInternal(GuidText(messageId, false));
}
void PlayerConnectionInternal::UnregisterInternal(scripting::Guid messageId)
{
    RazezAraruz::PlayerConnectionInternal::s_UnregisterInternal(GuidText(messageId, false));
}
bool PlayerConnectionInternal::IsConnected()
{
    return RazezAraruz::PlayerConnectionInternal::s_IsConnected();
}

// ---- PlayerConnection ----

scripting::Guid MessageTypeSubscribers::get_MessageTypeId()
{
    std::string text;
    scripting::StringToUtf8(m_MessageTypeId, text);
    scripting::Guid guid{};
    scripting::GuidParse(text, guid);
    return guid;
}

PlayerConnection* PlayerConnection::get_instance()
{
    PlayerConnectionStatics* statics = ConnectionStatics();
    if (Object::IsAlive(statics->s_Instance))
        return statics->s_Instance;
    auto* connection = static_cast<PlayerConnection*>(
        ScriptableObject::CreateInstance(scripting::ClassGetSystemType(ManagedClass())));
    if (connection == nullptr)
    {
        // Without a native object behind it (no engine), the instance is a plain managed object.
        connection = NewObject<PlayerConnection>();
    }
    else
        connection->set_hideFlags(static_cast<HideFlags>(kInstanceHideFlags));
    connection->EnsureEvents();
    statics->s_Instance = connection;
    return connection;
}
void PlayerConnection::EnsureEvents()
{
    if (m_Events == nullptr)
    {
        m_Events = NewObject<PlayerConnectionEvents>();
        m_Events->m_Subscribers = scripting::List<MessageTypeSubscribers*>::New();
    }
    if (m_ConnectedPlayers == nullptr)
        m_ConnectedPlayers = scripting::List<std::int32_t>::New();
}
void PlayerConnection::SetConnectionNative(scripting::Object* native)
{
    ConnectionStatics()->s_ConnectionNative = native;
}
void PlayerConnection::OnEnable()
{
    if (m_IsInitialized)
        return;
    m_IsInitialized = true;
    CallNative("Initialize", nullptr, 0);
}
bool PlayerConnection::get_isConnected()
{
    scripting::Object* answer = CallNative("IsConnected", nullptr, 0);
    return answer != nullptr && *static_cast<const unsigned char*>(scripting::ObjectUnbox(answer)) != 0;
}
void PlayerConnection::Register(scripting::Guid messageId, scripting::Delegate* callback)
{
    RequireGuid(messageId);
    MessageTypeSubscribers* entry = FindSubscribers(this, messageId);
    if (entry == nullptr)
    {
        NativeRegister(messageId);
        entry = NewObject<MessageTypeSubscribers>();
        entry->m_MessageTypeId = GuidText(messageId, true);
        m_Events->m_Subscribers->Add(entry);
    }
    ++entry->m_SubscriberCount;
    entry->m_MessageCallback = scripting::DelegateCombine(entry->m_MessageCallback, callback, nullptr);
}
void PlayerConnection::Unregister(scripting::Guid messageId, scripting::Delegate* callback)
{
    MessageTypeSubscribers* entry = FindSubscribers(this, messageId);
    if (entry == nullptr)
        return;
    --entry->m_SubscriberCount;
    entry->m_MessageCallback = scripting::DelegateRemove(entry->m_MessageCallback, callback);
    if (entry->m_SubscriberCount <= 0)
    {
        scripting::List<MessageTypeSubscribers*>* subscribers = m_Events->m_Subscribers;
        for (std::int32_t i = 0; i < subscribers->GetCount(); ++i)
            if (subscribers->Data()[i] == entry)
            {
                subscribers->RemoveAt(i);
                break;
            }
    }
    if (FindSubscribers(this, messageId) == nullptr)
        NativeUnregister(messageId);
}
void PlayerConnection::RegisterConnection(scripting::Delegate* callback)
{
    for (std::int32_t i = 0; i < m_ConnectedPlayers->GetCount(); ++i)
    {
        std::int32_t player = m_ConnectedPlayers->Data()[i];
        void* arguments[] = {&player};
        scripting::DelegateInvoke(callback, arguments, 1, nullptr);
    }
    m_Events->m_ConnectionEvent = scripting::DelegateCombine(m_Events->m_ConnectionEvent, callback, nullptr);
}
void PlayerConnection::RegisterDisconnection(scripting::Delegate* callback)
{
    m_Events->m_DisconnectionEvent =
        scripting::DelegateCombine(m_Events->m_DisconnectionEvent, callback, nullptr);
}
void PlayerConnection::Send(scripting::Guid messageId, scripting::Array* data)
{
    RequireGuid(messageId);
    std::int32_t player = 0;
    void* arguments[] = {&messageId, data, &player};
    CallNative("SendMessage", arguments, 3);
}
bool PlayerConnection::BlockUntilRecvMsg(scripting::Guid messageId, std::int32_t timeout)
{
    auto* flag = NewObject<PlayerConnectionReceiveFlag>();
    scripting::Delegate* callback = scripting::DelegateNew(
        PlayerMessageCallback::ManagedClass(), flag,
        scripting::ClassGetMethodFromName(PlayerConnectionReceiveFlag::ManagedClass(), "OnMessage", 1),
        nullptr);
    Register(messageId, callback);
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(timeout) && !flag->m_Received)
        CallNative("Poll", nullptr, 0);
    Unregister(messageId, callback);
    return flag->m_Received;
}
void PlayerConnection::DisconnectAll()
{
    CallNative("DisconnectAll", nullptr, 0);
}

void PlayerConnection::MessageCallbackInternal(void* data, std::uint64_t size, std::uint64_t playerId,
                                               scripting::String* messageId)
{
    scripting::Array* bytes = nullptr;
    if (size != 0)
    {
        if (size > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            scripting::Raise(scripting::ExceptionNew(scripting::OverflowException::ManagedClass(),
                                                     scripting::kOverflowMessage));
        bytes = scripting::ArrayNew(scripting::ByteClass(), static_cast<std::intptr_t>(size), nullptr);
        if (data != nullptr)
            std::memcpy(scripting::ArrayData<std::uint8_t>(bytes), data, static_cast<std::size_t>(size));
    }
    std::string text;
    scripting::StringToUtf8(messageId, text);
    scripting::Guid id{};
    scripting::GuidParse(text, id);
    PlayerConnection* connection = get_instance();
    bool found = false;
    auto* message = NewObject<PlayerMessage>();
    message->m_PlayerId = static_cast<std::int32_t>(playerId);
    message->m_Data = bytes;
    scripting::List<MessageTypeSubscribers*>* subscribers = connection->m_Events->m_Subscribers;
    for (std::int32_t i = 0; i < subscribers->GetCount(); ++i)
    {
        MessageTypeSubscribers* entry = subscribers->Data()[i];
        if (!(entry->get_MessageTypeId() == id))
            continue;
        found = true;
        if (entry->m_MessageCallback != nullptr)
        {
            void* arguments[] = {message};
            scripting::DelegateInvoke(entry->m_MessageCallback, arguments, 1, nullptr);
        }
    }
    if (!found)
        Debug::LogError(scripting::StringNew(
            ("No actions found for messageId: " + scripting::GuidToText(id, true)).c_str()));
}
void PlayerConnection::ConnectedCallbackInternal(std::int32_t playerId)
{
    PlayerConnection* connection = get_instance();
    connection->m_ConnectedPlayers->Add(playerId);
    if (scripting::Delegate* event = connection->m_Events->m_ConnectionEvent)
    {
        void* arguments[] = {&playerId};
        scripting::DelegateInvoke(event, arguments, 1, nullptr);
    }
}
void PlayerConnection::DisconnectedCallback(std::int32_t playerId)
{
    PlayerConnection* connection = get_instance();
    scripting::List<std::int32_t>* players = connection->m_ConnectedPlayers;
    for (std::int32_t i = 0; i < players->GetCount(); ++i)
        if (players->Data()[i] == playerId)
        {
            players->RemoveAt(i);
            break;
        }
    if (scripting::Delegate* event = connection->m_Events->m_DisconnectionEvent)
    {
        void* arguments[] = {&playerId};
        scripting::DelegateInvoke(event, arguments, 1, nullptr);
    }
}
#define SCRIPTING_MEMBERS_DEFINE PlayerPrefs
#include "Managed/RazezAraruz.CoreModule/CoreModulePlayerPrefs.members.inc"
} // namespace RazezAraruz

using namespace RazezAraruz;

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE PlayerPrefsException
#include "Managed/RazezAraruz.CoreModule/CoreModulePlayerPrefsException.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::PlayerPrefsException, "RazezAraruz", "PlayerPrefsException",
                kCoreModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModulePlayerPrefsException.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::PlayerPrefs, "RazezAraruz", "PlayerPrefs", kCoreModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModulePlayerPrefs.members.inc"
}

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE IEditorConnectionNative
#include "Managed/RazezAraruz.CoreModule/CoreModuleIEditorConnectionNative.members.inc"
} // namespace RazezAraruz

SCRIPTING_INTERFACE(RazezAraruz::IEditorConnectionNative, "RazezAraruz", "IEditorConnectionNative",
                    kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleIEditorConnectionNative.members.inc"
}

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE PlayerConnectionInternal
#include "Managed/RazezAraruz.CoreModule/CoreModulePlayerConnectionInternal.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::PlayerConnectionInternal, "RazezAraruz", "PlayerConnectionInternal",
                kCoreModuleFileName)
{
    builder.Implements<IEditorConnectionNative>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModulePlayerConnectionInternal.members.inc"
}

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE PlayerMessage
#include "Managed/RazezAraruz.CoreModule/CoreModulePlayerMessage.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::PlayerMessage, "RazezAraruz.Networking.PlayerConnection", "MessageEventArgs",
                kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModulePlayerMessage.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE MessageTypeSubscribers
#include "Managed/RazezAraruz.CoreModule/CoreModuleMessageTypeSubscribers.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::MessageTypeSubscribers, "RazezAraruz.Networking.PlayerConnection",
                "MessageTypeSubscribers", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleMessageTypeSubscribers.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE PlayerConnectionEvents
#include "Managed/RazezAraruz.CoreModule/CoreModulePlayerConnectionEvents.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::PlayerConnectionEvents, "RazezAraruz.Networking.PlayerConnection",
                "PlayerEditorConnectionEvents", kCoreModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModulePlayerConnectionEvents.members.inc"
} SCRIPTING_CLASS(RazezAraruz::PlayerMessageCallback, "RazezAraruz.Networking.PlayerConnection",
                  "PlayerMessageCallback", kCoreModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
}
namespace RazezAraruz
{
namespace
{
#define SCRIPTING_MEMBERS_DEFINE PlayerConnectionReceiveFlag
#include "Managed/RazezAraruz.CoreModule/CoreModulePlayerConnectionReceiveFlag.members.inc"
} // namespace
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::PlayerConnectionReceiveFlag, "RazezAraruz.Networking.PlayerConnection",
                "PlayerConnectionReceiveFlag", kCoreModuleFileName)
{
    builder.Flags(scripting::kTypeNotPublic | scripting::kTypeSealed);
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModulePlayerConnectionReceiveFlag.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE PlayerConnection
#include "Managed/RazezAraruz.CoreModule/CoreModulePlayerConnection.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::PlayerConnection, "RazezAraruz.Networking.PlayerConnection", "PlayerConnection",
                kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModulePlayerConnection.members.inc"
}
