/*
 * Carries messages from any thread to scripts on the main thread. A sender's texts are copied and
 * checked, then appended under a mutex, or only counted as dropped. Once per frame the player loop
 * slot reports the drops, takes a batch out under the mutex and delivers it with the mutex
 * released, so scripts may send again meanwhile. Start-up of the registered module fills that slot
 * and shut-down empties the queue.
 */
#include "PlatformDependent/iPhonePlayer/PluginMessages/PluginMessageQueue.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <utility>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/ModuleCallbacks.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Mono/ScriptingHelpers.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Runtime.h"

namespace
{
// Owns its texts, so a sender may free its buffers as soon as the sending call returns.
struct QueuedMessage
{
    std::string objectName;
    std::string methodName;
    PluginMessageValue value;
};

// The mutex guards messages only. The drop count is atomic, so a message with too long a text is
// refused without taking the lock.
struct MessageQueue
{
    std::mutex mutex;
    std::vector<QueuedMessage> messages;
    std::atomic<uint32_t> dropped{0};
};

// Made on first use in static storage and never destroyed: senders on other threads may outlive
// any owner, and the queue itself holds no heap block while it is empty.
MessageQueue& Queue()
{
    alignas(MessageQueue) static unsigned char storage[sizeof(MessageQueue)];
    // A function-local static is initialized once even if several threads send their first message
    // together. Only the pointer is static, so no destructor of the queue runs at exit.
    static MessageQueue* queue = new (storage) MessageQueue;
    return *queue;
}

bool TextFits(const std::string& text)
{
    return text.size() <= kMaxPluginMessageTextBytes;
}

// Checks the string of the value and of each nested element. The limit holds for each text by
// itself, not for their sum.
bool ValueFits(const PluginMessageValue& value)
{
    if (!TextFits(value.string))
        return false;
    return std::all_of(value.array.begin(), value.array.end(),
                       [](const PluginMessageValue& v) { return ValueFits(v); });
}

std::string CopyText(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}

// Up to `limit` messages from the front of the queue, in order.
std::vector<QueuedMessage> TakeMessages(size_t limit)
{
    MessageQueue& queue = Queue();
    std::vector<QueuedMessage> batch;
    std::lock_guard<std::mutex> lock(queue.mutex);
    // Swapping with the empty batch keeps the lock short however many messages wait, and leaves
    // the queue without a heap block.
    if (queue.messages.size() <= limit)
    {
        batch.swap(queue.messages);
        return batch;
    }
    // Here the queue is longer than limit, so end lies inside it. With 5000 waiting and a limit of
    // 4096, the first 4096 are moved out and the other 904 stay in order.
    const auto end = queue.messages.begin() + static_cast<ptrdiff_t>(limit);
    batch.assign(std::make_move_iterator(queue.messages.begin()), std::make_move_iterator(end));
    queue.messages.erase(queue.messages.begin(), end);
    return batch;
}

void ReportDrops()
{
    // Reading and zeroing in one step means that a drop counted by another thread meanwhile lands
    // either in this report or in the next.
    const uint32_t dropped = Queue().dropped.exchange(0, std::memory_order_relaxed);
    if (dropped != 0)
        ErrorStringMsg(
            "SendMessage: %u message(s) dropped: the queue holds at most %zu messages with texts of at "
            "most %zu bytes",
            dropped, kMaxQueuedPluginMessages, kMaxPluginMessageTextBytes);
}

// depth is 1 for the outermost value. An array at level 10 is still made with its full length, but
// its elements would be level 11 and come out null.
ScriptingObjectPtr ToManaged(const PluginMessageValue& value, int depth)
{
    if (depth > kMaxPluginMessageNesting)
        return nullptr;
    switch (value.kind)
    {
        case PluginMessageKind::kInteger:
            return scripting::ValueBox(scripting::Int32Class(), &value.integer);
        case PluginMessageKind::kFloat:
            return scripting::ValueBox(scripting::SingleClass(), &value.floatValue);
        case PluginMessageKind::kString:
            // The length is passed along, so a NUL inside the text does not end it.
            return reinterpret_cast<ScriptingObjectPtr>(
                NewManagedStringWithLength(value.string.data(), value.string.size()));
        case PluginMessageKind::kArray:
        {
            ScriptingArrayPtr array =
                NewManagedArray(scripting::ObjectClass(), sizeof(ScriptingObjectPtr), value.array.size());
            if (array == nullptr)
                return nullptr;
            for (size_t i = 0; i < value.array.size(); ++i)
                ManagedArraySetReference(array, i, ToManaged(value.array[i], depth + 1));
            return reinterpret_cast<ScriptingObjectPtr>(array);
        }
        case PluginMessageKind::kNone:
            break;
    }
    return nullptr;
}

// `site` is the call site of the message's method name, kept across a batch (the batch's own text
// backs it), so a name sent again to the same script class resolves nothing.
void Deliver(const QueuedMessage& message, MessageCallSite& site)
{
    // An empty name is not looked up at all and is reported as not found.
    Transform* transform =
        message.objectName.empty() ? nullptr : GameObjectFindByPath(message.objectName.c_str());
    GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    if (gameObject == nullptr)
    {
        PrintConsole("SendMessage: object %s not found!\n", message.objectName.c_str());
        return;
    }
    // The managed argument is made only once the object is found, so a message to a missing object
    // allocates nothing managed.
    ScriptingObjectPtr argument = PluginMessageValueToManaged(message.value);
    if (!ScriptingSendMessage(*gameObject, site, argument))
        PrintConsole("SendMessage: object %s does not have receiver for function %s!\n",
                     message.objectName.c_str(), message.methodName.c_str());
}

// Makes a new call site only when the method name differs from the previous message's: the names
// A, A, B, A need three sites. siteName and the site refer to text inside batch, which must stay
// unchanged until the loop ends.
void DeliverAll(const std::vector<QueuedMessage>& batch)
{
    MessageCallSite site;
    const std::string* siteName = nullptr;
    for (const QueuedMessage& message : batch)
    {
        if (siteName == nullptr || *siteName != message.methodName)
        {
            site = MessageCallSite(message.methodName.c_str());
            siteName = &message.methodName;
        }
        Deliver(message, site);
    }
}

void ModuleStartup(void*)
{
    RegisterPluginMessagePlayerLoopCallback();
}

void ModuleShutdown(void*)
{
    ClearPluginMessageQueue();
}

// Only the address matters: it identifies this module at registration.
int g_ModuleInterface = 0;

void RegisterPluginMessageModule(ModuleCallbacks&)
{
    RegisterModule(&g_ModuleInterface, &ModuleStartup, nullptr, &ModuleShutdown);
}

ModuleRegistration g_Registration;
// Its initializer does the registering while the program's statics are set up. g_Registration
// stands above it because statics of one source file are initialized in order.
[[maybe_unused]] const bool g_Registered = []
{
    AddModuleRegistration(&g_Registration, &RegisterPluginMessageModule);
    return true;
}();
} // namespace

PluginMessageValue PluginMessageValue::FromString(const char* text, int64_t length)
{
    PluginMessageValue value;
    value.kind = PluginMessageKind::kString;
    value.integer = -1;
    value.floatValue = -1.0f;
    // A negative length reads up to the terminating NUL. Otherwise exactly length bytes are taken,
    // NULs included, so the caller must have that many readable.
    if (text != nullptr)
        value.string = length < 0 ? std::string(text) : std::string(text, static_cast<size_t>(length));
    return value;
}

PluginMessageValue PluginMessageValue::FromInteger(int32_t integer)
{
    PluginMessageValue value;
    value.kind = PluginMessageKind::kInteger;
    value.integer = integer;
    return value;
}

PluginMessageValue PluginMessageValue::FromFloat(float number)
{
    PluginMessageValue value;
    value.kind = PluginMessageKind::kFloat;
    value.floatValue = number;
    return value;
}

PluginMessageValue PluginMessageValue::FromArray(std::vector<PluginMessageValue> elements)
{
    PluginMessageValue value;
    value.kind = PluginMessageKind::kArray;
    value.array = std::move(elements);
    return value;
}

void SendMessageToNamedObject(const char* objectName, const char* methodName, const char* message)
{
    QueuePluginMessage(objectName, methodName, PluginMessageValue::FromString(message));
}

bool QueuePluginMessage(const char* objectName, const char* methodName, PluginMessageValue value)
{
    MessageQueue& queue = Queue();
    // The name copies and the size checks happen before the lock is taken, so long texts do not
    // hold up other senders.
    QueuedMessage message{CopyText(objectName), CopyText(methodName), std::move(value)};
    if (TextFits(message.objectName) && TextFits(message.methodName) && ValueFits(message.value))
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        if (queue.messages.size() < kMaxQueuedPluginMessages)
        {
            queue.messages.push_back(std::move(message));
            return true;
        }
    }
    // Reached both for a text that is too long and for a full queue. Relaxed order is enough, as
    // no other data depends on the counter.
    queue.dropped.fetch_add(1, std::memory_order_relaxed);
    return false;
}

void ProcessWebSendMessages()
{
    // Runs before delivery, so messages dropped while this pass's scripts run are reported by the
    // next pass.
    ReportDrops();
    // The limit equals the queue's capacity, so this takes everything that waits at this moment.
    DeliverAll(TakeMessages(kMaxQueuedPluginMessages));
    // What arrived while the scripts ran (their own sends, and workers'), bounded per pass.
    size_t extra = 0;
    while (extra < kMaxPluginMessagesSentDuringDelivery)
    {
        // Asks only for what is left of the allowance: after 4000 extra messages at most 96 more
        // are taken. One pass therefore delivers at most 16384 + 4096 = 20480 messages.
        const std::vector<QueuedMessage> batch = TakeMessages(kMaxPluginMessagesSentDuringDelivery - extra);
        if (batch.empty())
            break;
        extra += batch.size();
        DeliverAll(batch);
    }
}

void RegisterPluginMessagePlayerLoopCallback()
{
    PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_ProcessWebSendMessages) = &ProcessWebSendMessages;
}

ScriptingObjectPtr PluginMessageValueToManaged(const PluginMessageValue& value)
{
    return ToManaged(value, 1);
}

// The count is a snapshot: other threads may add messages as soon as the lock is released.
size_t GetQueuedPluginMessageCount()
{
    MessageQueue& queue = Queue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    return queue.messages.size();
}

void ClearPluginMessageQueue()
{
    // The messages are destroyed with this local when the function returns, after TakeMessages has
    // released the mutex, so freeing them does not block senders.
    std::vector<QueuedMessage> drained = TakeMessages(kMaxQueuedPluginMessages);
    Queue().dropped.store(0, std::memory_order_relaxed);
}
