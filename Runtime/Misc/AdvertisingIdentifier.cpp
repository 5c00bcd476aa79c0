/*
 * Answers identifier requests from a cached or freshly fetched platform answer and calls the
 * waiting listeners. Under the record's mutex a request queues its listener, refreshes the answer,
 * detaches the list and runs the callbacks; the detached nodes are freed after the lock is
 * released. The provider and clock are process-wide globals that the mutex does not cover on the
 * setters' side.
 */
#include "Runtime/Misc/AdvertisingIdentifier.h"

#include <chrono>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/ApplicationInfo.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
RuntimeStatic<AdvertisingIdentifier> g_AdvertisingIdentifier(kMemManager, nullptr, nullptr, true,
                                                             kServiceRecordAlignment);

void DefaultProvider(core::string& identifier, bool& trackingEnabled, void*)
{
    identifier.clear();
    trackingEnabled = false;
}

const std::chrono::steady_clock::time_point g_StartTime = std::chrono::steady_clock::now();

// Uses the steady clock, so changes to the system's wall-clock time do not alter the cache age.
float DefaultClock(void*)
{
    const std::chrono::duration<float> elapsed = std::chrono::steady_clock::now() - g_StartTime;
    return elapsed.count();
}

AdvertisingIdentifierProviderFunction g_Provider = &DefaultProvider;
void* g_ProviderUserData = nullptr;
AdvertisingIdentifierClockFunction g_Clock = &DefaultClock;
void* g_ClockUserData = nullptr;

// Appends at the tail, so listeners are notified in the order they were queued.
void PushBack(AdvertisingIdentifierListenerList& list, AdvertisingIdentifierListenerNode* node)
{
    node->previous = list.last;
    node->next = nullptr;
    if (list.last != nullptr)
        list.last->next = node;
    else
        list.first = node;
    list.last = node;
    ++list.count;
}

// Hands the whole list over and leaves it empty.
AdvertisingIdentifierListenerList TakeAll(AdvertisingIdentifierListenerList& list)
{
    AdvertisingIdentifierListenerList taken = list;
    // Resetting the source leaves a single owner for the nodes; otherwise both lists would free
    // them.
    list = AdvertisingIdentifierListenerList();
    return taken;
}

void FreeAll(AdvertisingIdentifierListenerList& list)
{
    AdvertisingIdentifierListenerNode* node = list.first;
    while (node != nullptr)
    {
        // The link is read before the node that holds it is freed.
        AdvertisingIdentifierListenerNode* next = node->next;
        DeleteWithLabel(node, kMemDefault);
        node = next;
    }
    list = AdvertisingIdentifierListenerList();
}

bool QueueListener(AdvertisingIdentifier& record, const AdvertisingIdentifierListener& listener)
{
    // The label must match the one FreeAll deletes with. On failure the list is left unchanged.
    void* memory = MALLOC_WITH_LABEL(kMemDefault, sizeof(AdvertisingIdentifierListenerNode));
    if (memory == nullptr)
        return false;
    auto* node = new (memory) AdvertisingIdentifierListenerNode();
    node->listener = listener;
    PushBack(record.m_PendingListeners, node);
    return true;
}

// Caller holds the mutex. Keeps a cached answer that is at most the cache age old, else asks the
// platform and caches what it says.
void RefreshAnswer(AdvertisingIdentifier& record)
{
    const float now = g_Clock(g_ClockUserData);
    if (record.m_AnswerCached)
    {
        const float age = now - record.m_CachedTime;
        // With an answer cached at 10 s, a request at 130 s (age 120) still uses it and one at 131
        // s does not. A reading of 5 s gives age -5, as a replaced clock may, and also fetches
        // again.
        if (age >= 0.0f && age <= kAdvertisingIdentifierCacheSeconds)
            return;
        record.m_AnswerCached = false;
    }
    // Both outputs are reset first, so a provider that writes nothing yields an empty identifier
    // and tracking off rather than the previous answer.
    bool trackingEnabled = false;
    record.m_AdvertisingIdentifier.clear();
    g_Provider(record.m_AdvertisingIdentifier, trackingEnabled, g_ProviderUserData);
    record.m_TrackingEnabled = trackingEnabled;
    record.m_CachedTime = now;
    record.m_AnswerCached = true;
}
} // namespace

// Frees listeners still queued; they are not notified.
AdvertisingIdentifier::~AdvertisingIdentifier()
{
    FreeAll(m_PendingListeners);
}

AdvertisingIdentifier* GetAdvertisingIdentifier()
{
    return g_AdvertisingIdentifier.Get();
}

bool RequestAdvertisingIdentifier(AdvertisingIdentifier& record,
                                  const AdvertisingIdentifierListener& listener)
{
    if (listener.callback == nullptr)
    {
        ErrorStringMsg("Advertising identifier request without a listener callback");
        return false;
    }
    // Declared outside the lock's scope so that the nodes outlive the callbacks and are freed
    // without the mutex held.
    AdvertisingIdentifierListenerList toNotify;
    int32_t state = kAdvertisingIdentifierStateReady;
    {
        Mutex::AutoLock lock(record.m_Mutex);
        if (!QueueListener(record, listener))
        {
            ErrorStringMsg("Advertising identifier request could not queue its listener");
            return false;
        }
        RefreshAnswer(record);
        // Copied before the callbacks run, so a listener that changes the state does not affect
        // this request's result. An unavailable state does not skip the refresh or the
        // notification.
        state = record.m_State;
        // The queued listeners move to a list of their own before they run, so one that requests
        // again (the mutex is recursive) is notified by that request alone, never twice.
        toNotify = TakeAll(record.m_PendingListeners);
        for (AdvertisingIdentifierListenerNode* node = toNotify.first; node != nullptr; node = node->next)
            node->listener.callback(record, record.m_TrackingEnabled, record.m_ErrorText,
                                    node->listener.userData);
    }
    FreeAll(toNotify);
    return state != kAdvertisingIdentifierStateUnavailable;
}

// The cached answer is untouched, so a new provider is asked only when the next refresh finds that
// answer out of age. The default provider gets null user data.
void SetAdvertisingIdentifierProvider(AdvertisingIdentifierProviderFunction provider, void* userData)
{
    g_Provider = provider != nullptr ? provider : &DefaultProvider;
    g_ProviderUserData = provider != nullptr ? userData : nullptr;
}

void SetAdvertisingIdentifierClock(AdvertisingIdentifierClockFunction clock, void* userData)
{
    g_Clock = clock != nullptr ? clock : &DefaultClock;
    g_ClockUserData = clock != nullptr ? userData : nullptr;
}
