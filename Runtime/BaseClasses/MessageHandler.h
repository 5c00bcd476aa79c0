#pragma once
// Messages: named notifications that engine code sends to the components of a
// game object
// ("OnLayersChanged", "OnDidAddComponent" ...). Each message is one static
// MessageIdentifier owned by the unit that defines it; classes register native
// handlers per message, script behaviours one default handler for their class.
// Start-up numbers the messages (InitializeMessageHandler), lets classes
// register handlers, then resolves inheritance and parameter types into one bit
// table (class x message, ResolveMessageHandlers) so that a send costs one bit
// test per receiver.
//
// Ownership: identifiers are statics of their units; the message list only
// points at them. The MessageHandler owns its rows and the bit table (freed by
// CleanupMessageHandler).
//
// Threads: all set-up runs on the main thread during start-up; afterwards the
// table is read-only and sends read it on the main thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/RuntimeStatic.h"

class Object;
struct RuntimeTypeRecord;

enum MessageOptions : uint32_t
{
    kMessageNoOptions = 0,
    // Classes with a default (script) handler may receive the message.
    kMessageSendToScripts = 1,
    // Carried by some messages (rendering); not read by the message system.
    kMessageOption4 = 4,
    // The message is numbered among the lowest IDs, so that script behaviours can
    // report it in their 32-bit component message mask as bit 1 << ID.
    kMessageUseLowestIDs = 8,
};

inline constexpr int32_t kMessageIDNotNumbered = -1;
// Message IDs below this fit a component message mask.
inline constexpr int32_t kMessageMaskBitCount = 32;

struct MessageIdentifier
{
    const char* messageName = nullptr;
    // A further name for the parameter's type, or null; compared across
    // definitions by pointer.
    const char* parameterDescriptor = nullptr;
    // The type of the carried value, or null for none.
    const RuntimeTypeRecord* parameterType = nullptr;
    uint32_t options = kMessageNoOptions;
    int32_t messageID = kMessageIDNotNumbered;
    RuntimeStaticRecord registration;

    // An identifier that is not listed (tests and tools fill it and pass it
    // explicitly).
    MessageIdentifier() = default;
    // A listed identifier: MessageIdentifierConstruct. Define these as statics
    // only.
    MessageIdentifier(const char* name, uint32_t options, const RuntimeTypeRecord* parameterType = nullptr,
                      const char* parameterDescriptor = nullptr);
    MessageIdentifier(const MessageIdentifier&) = delete;
    MessageIdentifier& operator=(const MessageIdentifier&) = delete;
    ~MessageIdentifier();
};

// Fills the record (ID -1) and registers it as a runtime static; creating the
// runtime statics appends it to the message list, releasing them removes it
// again.
void MessageIdentifierConstruct(MessageIdentifier& identifier, const char* name, uint32_t options,
                                const RuntimeTypeRecord* parameterType, const char* parameterDescriptor);
// The listed identifiers, in registration order until numbering sorts them.
dynamic_array<MessageIdentifier*>& GetMessageIdentifierList();

// The value a message carries. Senders leave `reserved` at 0.
struct MessageData
{
    const RuntimeTypeRecord* type = nullptr;
    intptr_t data = 0;
    intptr_t reserved = 0;

    MessageData() = default;
    MessageData(Object* object, const RuntimeTypeRecord* objectType)
        : type(objectType), data(reinterpret_cast<intptr_t>(object))
    {
    }
    MessageData(int32_t value, const RuntimeTypeRecord* valueType) : type(valueType), data(value) {}

    Object* GetObject() const { return reinterpret_cast<Object*>(data); }
    int32_t GetInt() const { return static_cast<int32_t>(data); }
};

using MessageCallback = void (*)(Object* receiver, int32_t messageID, MessageData& data);
// Whether the default handler will do something with the message for this
// receiver.
using MessageAcceptCheck = bool (*)(Object* receiver, int32_t messageID);

struct MessageHandlerRow
{
    dynamic_array<MessageCallback> handlers;                // by message ID
    dynamic_array<const RuntimeTypeRecord*> parameterTypes; // by message ID, as registered
    MessageCallback defaultHandler = nullptr;
    MessageAcceptCheck defaultAcceptCheck = nullptr;

    MessageHandlerRow();
    MessageCallback GetHandler(int32_t messageID) const;
    const RuntimeTypeRecord* GetParameterType(int32_t messageID) const;
};

class MessageHandler
{
public:
    MessageHandler();

    // Numbers the identifiers of `list` (sorted in place) and records how many
    // use the lowest IDs. Conflicting definitions of one name are logged; each
    // definition still gets its own ID.
    void Initialize(const RuntimeTypeRecord* baseType, dynamic_array<MessageIdentifier*>& list);
    // False (logged) for a null class or message, an unassigned type index or an
    // unnumbered message.
    bool RegisterCallback(const RuntimeTypeRecord* type, const MessageIdentifier& message,
                          MessageCallback callback, const RuntimeTypeRecord* parameterType);
    bool RegisterDefault(const RuntimeTypeRecord* type, MessageCallback handler, MessageAcceptCheck check);
    // Inheritance, parameter checks and the bit table.
    void Resolve();
    void Cleanup();

    bool HasBit(uint32_t typeIndex, int32_t messageID) const;
    // Calls the row's handler for the message, or its default handler; false when
    // it has neither.
    bool Call(Object* receiver, uint32_t typeIndex, int32_t messageID, MessageData& data) const;
    // A handler for the message, or a default handler that accepts it (option 1
    // required).
    bool CanBeHandled(uint32_t typeIndex, Object* receiver, int32_t messageID) const;

    const MessageHandlerRow* GetRow(uint32_t typeIndex) const;
    const MessageIdentifier* GetIdentifierByID(int32_t messageID) const;
    size_t GetMessageCount() const { return m_Messages.size(); }
    size_t GetFirstMessageCount() const { return m_FirstMessageCount; }
    size_t GetRowCount() const { return m_Rows.size(); }
    const RuntimeTypeRecord* GetBaseType() const { return m_BaseType; }

private:
    bool GrowRows(uint32_t typeIndex);
    void InheritFromAncestors(uint32_t typeIndex);
    bool RowReceives(const MessageHandlerRow& row, const MessageIdentifier& message) const;
    void SetBit(size_t bit);

    const RuntimeTypeRecord* m_BaseType = nullptr;
    dynamic_array<uint32_t> m_Bits;
    dynamic_array<MessageHandlerRow> m_Rows;
    dynamic_array<const MessageIdentifier*> m_Messages; // by ID
    size_t m_FirstMessageCount = 0;
};

// The process-wide handler, created on first use.
MessageHandler& GetMessageHandler();
// Numbers the listed identifiers (after InitializeAllRuntimeTypes, before the
// classes' initialise callbacks).
void InitializeMessageHandler(MessageHandler& handler, const RuntimeTypeRecord* baseType);
bool RegisterMessageCallback(MessageHandler& handler, const RuntimeTypeRecord* type,
                             const MessageIdentifier& message, MessageCallback callback,
                             const RuntimeTypeRecord* parameterType);
bool RegisterDefaultMessageHandler(MessageHandler& handler, const RuntimeTypeRecord* type,
                                   MessageCallback handlerFunction, MessageAcceptCheck check);
// After the classes' post-initialise callbacks.
void ResolveMessageHandlers(MessageHandler& handler);
void CleanupMessageHandler(MessageHandler& handler);
const MessageIdentifier* GetMessageIdentifierByID(int32_t messageID);
size_t GetFirstMessageCount();

// Whether a script implements a handler for the named message.
using MessageImplementedCheck = bool (*)(const char* messageName, void* userData);
// The implemented-message mask a script behaviour reports: bit ID is set for every numbered message
// with option 8 and an ID below 32 that the check answers yes for. 0 for a null check.
uint32_t BuildImplementedMessageMask(const MessageHandler& handler, MessageImplementedCheck implements,
                                     void* userData);

// The messages of the object model.
extern MessageIdentifier kLayersChanged;      // "OnLayersChanged"
extern MessageIdentifier kCullSceneChanged;   // "OnCullSceneChanged"
extern MessageIdentifier kDidAddComponent;    // "OnDidAddComponent", carries the Component
extern MessageIdentifier kDidRemoveComponent; // "OnDidRemoveComponent", carries the Component
