#include "Runtime/BaseClasses/MessageHandler.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"

MessageIdentifier kLayersChanged("OnLayersChanged", kMessageNoOptions);
MessageIdentifier kCullSceneChanged("OnCullSceneChanged", kMessageNoOptions);
MessageIdentifier kDidAddComponent("OnDidAddComponent", kMessageNoOptions, Component::GetClassRuntimeType());
MessageIdentifier kDidRemoveComponent("OnDidRemoveComponent", kMessageNoOptions,
                                      Component::GetClassRuntimeType());

namespace
{
alignas(
    dynamic_array<MessageIdentifier*>) unsigned char gListStorage[sizeof(dynamic_array<MessageIdentifier*>)];
alignas(MessageHandler) unsigned char gHandlerStorage[sizeof(MessageHandler)];

void ListIdentifier(void* userData)
{
    GetMessageIdentifierList().push_back(static_cast<MessageIdentifier*>(userData));
}

void UnlistIdentifier(void* userData)
{
    dynamic_array<MessageIdentifier*>& list = GetMessageIdentifierList();
    MessageIdentifier* identifier = static_cast<MessageIdentifier*>(userData);
    MessageIdentifier** found = std::find(list.begin(), list.end(), identifier);
    if (found != list.end())
        list.erase(found);
    identifier->messageID = kMessageIDNotNumbered;
    if (list.empty())
        list.clear(); // releases the storage
}

const char* TypeNameOrNull(const RuntimeTypeRecord* type)
{
    return type != nullptr ? type->GetName() : "null";
}

// Conflicts between later definitions of a name and its first definition.
void ReportConflictingDefinitions(const dynamic_array<MessageIdentifier*>& list)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        const MessageIdentifier& later = *list[i];
        const MessageIdentifier* first = nullptr;
        for (size_t j = 0; j < i && first == nullptr; ++j)
            if (std::strcmp(list[j]->messageName, later.messageName) == 0)
                first = list[j];
        if (first == nullptr)
            continue;
        if (first->parameterType != later.parameterType ||
            first->parameterDescriptor != later.parameterDescriptor)
            ErrorStringMsg("There are conflicting definitions of the message: %s. The parameter "
                           "of one message "
                           "has to be the same across all definitions of that message.",
                           later.messageName);
        if (first->options != later.options)
            ErrorStringMsg("There are conflicting options of the message: %s", later.messageName);
    }
}

bool NumberedBefore(const MessageIdentifier* a, const MessageIdentifier* b)
{
    const bool aFirst = (a->options & kMessageUseLowestIDs) != 0;
    const bool bFirst = (b->options & kMessageUseLowestIDs) != 0;
    if (aFirst != bFirst)
        return aFirst;
    return std::strcmp(a->messageName, b->messageName) < 0;
}
} // namespace

MessageIdentifier::MessageIdentifier(const char* name, uint32_t messageOptions, const RuntimeTypeRecord* type,
                                     const char* descriptor)
{
    MessageIdentifierConstruct(*this, name, messageOptions, type, descriptor);
}

MessageIdentifier::~MessageIdentifier()
{
    UnregisterRuntimeStatic(&registration);
}

void MessageIdentifierConstruct(MessageIdentifier& identifier, const char* name, uint32_t options,
                                const RuntimeTypeRecord* parameterType, const char* parameterDescriptor)
{
    identifier.messageName = name != nullptr ? name : "";
    identifier.options = options;
    identifier.parameterType = parameterType;
    identifier.parameterDescriptor = parameterDescriptor;
    identifier.messageID = kMessageIDNotNumbered;
    RegisterRuntimeStatic(&identifier.registration, &ListIdentifier, &UnlistIdentifier, 0, &identifier);
}

dynamic_array<MessageIdentifier*>& GetMessageIdentifierList()
{
    // Never destroyed: identifiers of other units may unlist themselves during static destruction.
    static dynamic_array<MessageIdentifier*>* list =
        new (gListStorage) dynamic_array<MessageIdentifier*>(kMemPermanent);
    return *list;
}

MessageHandlerRow::MessageHandlerRow() : handlers(kMemPermanent), parameterTypes(kMemPermanent) {}

MessageCallback MessageHandlerRow::GetHandler(int32_t messageID) const
{
    return messageID >= 0 && size_t(messageID) < handlers.size() ? handlers[size_t(messageID)] : nullptr;
}

const RuntimeTypeRecord* MessageHandlerRow::GetParameterType(int32_t messageID) const
{
    return messageID >= 0 && size_t(messageID) < parameterTypes.size() ? parameterTypes[size_t(messageID)]
                                                                       : nullptr;
}

MessageHandler::MessageHandler() : m_Bits(kMemPermanent), m_Rows(kMemPermanent), m_Messages(kMemPermanent) {}

void MessageHandler::Initialize(const RuntimeTypeRecord* baseType, dynamic_array<MessageIdentifier*>& list)
{
    m_BaseType = baseType;
    ReportConflictingDefinitions(list);
    std::stable_sort(list.begin(), list.end(), &NumberedBefore);
    m_Messages.clear();
    m_Messages.reserve(list.size());
    m_FirstMessageCount = 0;
    for (size_t i = 0; i < list.size(); ++i)
    {
        list[i]->messageID = int32_t(i);
        m_Messages.push_back(list[i]);
        if ((list[i]->options & kMessageUseLowestIDs) != 0)
            ++m_FirstMessageCount;
    }
}

bool MessageHandler::GrowRows(uint32_t typeIndex)
{
    size_t needed = size_t(typeIndex) + 1;
    if (m_BaseType != nullptr && m_BaseType->HasAssignedIndex() && m_BaseType->descendantCount != 0)
        needed = std::max(needed, size_t(m_BaseType->runtimeTypeIndex) + m_BaseType->descendantCount);
    return m_Rows.size() >= needed || m_Rows.resize(needed);
}

bool MessageHandler::RegisterCallback(const RuntimeTypeRecord* type, const MessageIdentifier& message,
                                      MessageCallback callback, const RuntimeTypeRecord* parameterType)
{
    if (type == nullptr || !type->HasAssignedIndex() || type->runtimeTypeIndex >= kMaxRuntimeTypeCount ||
        message.messageID < 0 || size_t(message.messageID) >= m_Messages.size())
    {
        ErrorStringMsg("Message callback for '%s' cannot be registered: unknown "
                       "class or unnumbered message.",
                       message.messageName != nullptr ? message.messageName : "");
        return false;
    }
    if (!GrowRows(type->runtimeTypeIndex))
        return false;
    MessageHandlerRow& row = m_Rows[type->runtimeTypeIndex];
    const size_t slots = size_t(message.messageID) + 1;
    if (row.handlers.size() < slots &&
        !(row.handlers.resize(slots, nullptr) && row.parameterTypes.resize(slots, nullptr)))
        return false;
    row.handlers[size_t(message.messageID)] = callback;
    row.parameterTypes[size_t(message.messageID)] = parameterType;
    return true;
}

bool MessageHandler::RegisterDefault(const RuntimeTypeRecord* type, MessageCallback handler,
                                     MessageAcceptCheck check)
{
    if (type == nullptr || !type->HasAssignedIndex() || type->runtimeTypeIndex >= kMaxRuntimeTypeCount)
    {
        ErrorString("Default message handler cannot be registered for an unknown class.");
        return false;
    }
    if (!GrowRows(type->runtimeTypeIndex))
        return false;
    m_Rows[type->runtimeTypeIndex].defaultHandler = handler;
    m_Rows[type->runtimeTypeIndex].defaultAcceptCheck = check;
    return true;
}

void MessageHandler::InheritFromAncestors(uint32_t typeIndex)
{
    const RuntimeTypeRecord* type = GetRuntimeTypeByIndex(typeIndex);
    if (type == nullptr)
        return;
    MessageHandlerRow& row = m_Rows[typeIndex];
    for (const RuntimeTypeRecord* ancestor = type->base; ancestor != nullptr; ancestor = ancestor->base)
    {
        if (!ancestor->HasAssignedIndex() || ancestor->runtimeTypeIndex >= m_Rows.size())
            continue;
        const MessageHandlerRow& from = m_Rows[ancestor->runtimeTypeIndex];
        if (row.handlers.size() < from.handlers.size() &&
            !(row.handlers.resize(from.handlers.size(), nullptr) &&
              row.parameterTypes.resize(from.handlers.size(), nullptr)))
            return;
        for (size_t m = 0; m < from.handlers.size(); ++m)
        {
            if (row.handlers[m] == nullptr && from.handlers[m] != nullptr)
            {
                row.handlers[m] = from.handlers[m];
                row.parameterTypes[m] = from.parameterTypes[m];
            }
        }
        if (row.defaultHandler == nullptr && from.defaultHandler != nullptr)
        {
            row.defaultHandler = from.defaultHandler;
            row.defaultAcceptCheck = from.defaultAcceptCheck;
        }
    }
}

bool MessageHandler::RowReceives(const MessageHandlerRow& row, const MessageIdentifier& message) const
{
    if (row.GetHandler(message.messageID) != nullptr)
        return true;
    return row.defaultHandler != nullptr && (message.options & kMessageSendToScripts) != 0;
}

void MessageHandler::SetBit(size_t bit)
{
    m_Bits[bit / 32] |= 1u << (bit % 32);
}

void MessageHandler::Resolve()
{
    // Rows only exist for classes that registered something; every registered
    // class gets one so that inherited handlers reach it.
    if (m_BaseType != nullptr && m_BaseType->HasAssignedIndex())
        GrowRows(m_BaseType->runtimeTypeIndex);
    for (uint32_t i = 0; i < m_Rows.size(); ++i)
        InheritFromAncestors(i);

    const size_t rowCount = m_Rows.size();
    const size_t bitCount = rowCount * m_Messages.size();
    m_Bits.clear();
    if (!m_Bits.resize((bitCount + 31) / 32, 0u))
        return;
    for (size_t i = 0; i < rowCount; ++i)
    {
        const MessageHandlerRow& row = m_Rows[i];
        for (size_t j = 0; j < m_Messages.size(); ++j)
        {
            const MessageIdentifier& message = *m_Messages[j];
            if (!RowReceives(row, message))
                continue;
            const RuntimeTypeRecord* declared = row.GetParameterType(int32_t(j));
            if (declared != nullptr && declared != message.parameterType)
            {
                ErrorStringMsg("The message: %s in the class with type index: %d uses "
                               "a parameter type that is "
                               "different from the message's parameter type: %s != %s.",
                               message.messageName, int(i), declared->GetName(),
                               TypeNameOrNull(message.parameterType));
                continue;
            }
            SetBit(i + j * rowCount);
        }
    }
}

void MessageHandler::Cleanup()
{
    m_BaseType = nullptr;
    m_Bits.clear();
    m_Rows.clear();
    m_Messages.clear();
    m_FirstMessageCount = 0;
}

bool MessageHandler::HasBit(uint32_t typeIndex, int32_t messageID) const
{
    if (messageID < 0 || size_t(messageID) >= m_Messages.size() || typeIndex >= m_Rows.size())
        return false;
    const size_t bit = size_t(typeIndex) + size_t(messageID) * m_Rows.size();
    if (bit / 32 >= m_Bits.size())
        return false;
    return (m_Bits[bit / 32] >> (bit % 32) & 1u) != 0;
}

bool MessageHandler::Call(Object* receiver, uint32_t typeIndex, int32_t messageID, MessageData& data) const
{
    const MessageHandlerRow* row = GetRow(typeIndex);
    if (row == nullptr)
        return false;
    MessageCallback callback = row->GetHandler(messageID);
    if (callback == nullptr)
        callback = row->defaultHandler;
    if (callback == nullptr)
        return false;
    callback(receiver, messageID, data);
    return true;
}

bool MessageHandler::CanBeHandled(uint32_t typeIndex, Object* receiver, int32_t messageID) const
{
    const MessageHandlerRow* row = GetRow(typeIndex);
    const MessageIdentifier* message = GetIdentifierByID(messageID);
    if (row == nullptr || message == nullptr)
        return false;
    if (row->GetHandler(messageID) != nullptr)
        return true;
    if (row->defaultHandler != nullptr && (message->options & kMessageSendToScripts) != 0)
        return row->defaultAcceptCheck == nullptr || row->defaultAcceptCheck(receiver, messageID);
    return false;
}

const MessageHandlerRow* MessageHandler::GetRow(uint32_t typeIndex) const
{
    return typeIndex < m_Rows.size() ? &m_Rows[typeIndex] : nullptr;
}

const MessageIdentifier* MessageHandler::GetIdentifierByID(int32_t messageID) const
{
    return messageID >= 0 && size_t(messageID) < m_Messages.size() ? m_Messages[size_t(messageID)] : nullptr;
}

MessageHandler& GetMessageHandler()
{
    // Never destroyed: CleanupMessageHandler frees its storage at engine shutdown.
    static MessageHandler* handler = new (gHandlerStorage) MessageHandler();
    return *handler;
}

void InitializeMessageHandler(MessageHandler& handler, const RuntimeTypeRecord* baseType)
{
    handler.Initialize(baseType, GetMessageIdentifierList());
}

bool RegisterMessageCallback(MessageHandler& handler, const RuntimeTypeRecord* type,
                             const MessageIdentifier& message, MessageCallback callback,
                             const RuntimeTypeRecord* parameterType)
{
    return handler.RegisterCallback(type, message, callback, parameterType);
}

bool RegisterDefaultMessageHandler(MessageHandler& handler, const RuntimeTypeRecord* type,
                                   MessageCallback handlerFunction, MessageAcceptCheck check)
{
    return handler.RegisterDefault(type, handlerFunction, check);
}

void ResolveMessageHandlers(MessageHandler& handler)
{
    handler.Resolve();
}

void CleanupMessageHandler(MessageHandler& handler)
{
    handler.Cleanup();
}

const MessageIdentifier* GetMessageIdentifierByID(int32_t messageID)
{
    return GetMessageHandler().GetIdentifierByID(messageID);
}

size_t GetFirstMessageCount()
{
    return GetMessageHandler().GetFirstMessageCount();
}

uint32_t BuildImplementedMessageMask(const MessageHandler& handler, MessageImplementedCheck implements,
                                     void* userData)
{
    if (implements == nullptr)
        return 0;
    uint32_t mask = 0;
    for (int32_t id = 0; id < kMessageMaskBitCount; ++id)
    {
        const MessageIdentifier* message = handler.GetIdentifierByID(id);
        if (message == nullptr)
            break;
        if ((message->options & kMessageUseLowestIDs) != 0 && implements(message->messageName, userData))
            mask |= 1u << id;
    }
    return mask;
}
