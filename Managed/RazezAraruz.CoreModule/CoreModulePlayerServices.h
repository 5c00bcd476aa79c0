#pragma once
// PlayerPrefs (a key-value store kept by the platform, through internal calls; refused writes raise
// PlayerPrefsException) and the editor connection (PlayerConnection with its bookkeeping over the
// engine's transport, PlayerConnectionInternal; this player's transport does nothing and reports no
// connection). CoreModulePlayerServices.cpp.
//
// Threads: the main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/Guid.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct PlayerPrefsException : scripting::Exception
{
    SCRIPTING_OBJECT(PlayerPrefsException, scripting::Exception)
    void Construct(scripting::String* error);
};

struct PlayerPrefs : scripting::Object
{
    SCRIPTING_OBJECT(PlayerPrefs, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModulePlayerPrefs.members.inc"
};

// The transport, as the native API of the connection.
struct IEditorConnectionNative : scripting::Object
{
    SCRIPTING_OBJECT(IEditorConnectionNative, scripting::Object)
};

// Message identifiers cross as "N" texts (32 lowercase hex digits).
struct PlayerConnectionInternal : scripting::Object
{
    SCRIPTING_OBJECT(PlayerConnectionInternal, scripting::Object)
    void Initialize();
    void DisconnectAll();
    // ArgumentException for the empty GUID.
    void SendMessage(scripting::Guid messageId, scripting::Array* data, std::int32_t playerId);
    void Poll();
    void RegisterInternal(scripting::Guid messageId);
    void UnregisterInternal(scripting::Guid messageId);
    bool IsConnected();
};

struct PlayerMessage : scripting::Object
{
    SCRIPTING_OBJECT(PlayerMessage, scripting::Object)
    std::int32_t m_PlayerId;
    scripting::Array* m_Data;
};

struct MessageTypeSubscribers : scripting::Object
{
    SCRIPTING_OBJECT(MessageTypeSubscribers, scripting::Object)
    scripting::String* m_MessageTypeId; // the GUID's "D" text
    std::int32_t m_SubscriberCount;
    scripting::Delegate* m_MessageCallback; // callbacks taking a PlayerMessage
    scripting::Guid get_MessageTypeId();
};

struct PlayerConnectionEvents : scripting::Object
{
    SCRIPTING_OBJECT(PlayerConnectionEvents, scripting::Object)
    scripting::List<MessageTypeSubscribers*>* m_Subscribers;
    scripting::Delegate* m_ConnectionEvent;    // callbacks taking an int
    scripting::Delegate* m_DisconnectionEvent; // callbacks taking an int
};

// The delegate class of message callbacks (one PlayerMessage argument).
struct PlayerMessageCallback : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(PlayerMessageCallback, scripting::MulticastDelegate)
};

struct PlayerConnection : ScriptableObject
{
    SCRIPTING_OBJECT(PlayerConnection, ScriptableObject)
    PlayerConnectionEvents* m_Events;
    scripting::List<std::int32_t>* m_ConnectedPlayers;
    bool m_IsInitialized;

    static PlayerConnection* get_instance();
    // Makes the event lists of a new connection (get_instance does it for the instance it makes).
    void EnsureEvents();
    // Replaces the native API (null: a new PlayerConnectionInternal per use).
    static void SetConnectionNative(scripting::Object* native);
    void OnEnable();
    bool get_isConnected();
    // ArgumentException for the empty GUID.
    void Register(scripting::Guid messageId, scripting::Delegate* callback);
    void Unregister(scripting::Guid messageId, scripting::Delegate* callback);
    void RegisterConnection(scripting::Delegate* callback);
    void RegisterDisconnection(scripting::Delegate* callback);
    void Send(scripting::Guid messageId, scripting::Array* data);
    bool BlockUntilRecvMsg(scripting::Guid messageId, std::int32_t timeout);
    void DisconnectAll();

    // Engine entry points. A size above 2^31-1 raises OverflowException.
    static void MessageCallbackInternal(void* data, std::uint64_t size, std::uint64_t playerId,
                                        scripting::String* messageId);
    static void ConnectedCallbackInternal(std::int32_t playerId);
    static void DisconnectedCallback(std::int32_t playerId);
};
} // namespace RazezAraruz
