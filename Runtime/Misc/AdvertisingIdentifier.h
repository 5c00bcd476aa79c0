#pragma once
// The advertising-identifier record: answers requests for the platform's advertising identifier and
// whether ad tracking is enabled. A request queues its listener, takes the answer (a cached one when
// it is at most kAdvertisingIdentifierCacheSeconds old, else a fresh one from the platform provider)
// and notifies every queued listener once, after which the listeners are dropped.
//
// The platform answer comes from an injectable provider (by default: no identifier, tracking off)
// and the age of the cache from an injectable clock (by default seconds since process start), so
// tests and platform layers can substitute both. The record is a runtime static under the Manager
// label, created when runtime statics are initialised (or on first use).
//
// Threads: RequestAdvertisingIdentifier may be called from any thread; the (recursive) mutex guards
// the listener list and the answer. Listeners run on the requesting thread with the mutex held, so
// they may read the record and may request again, but must not wait for another thread that
// requests. Set the provider and clock before requests start.

#include <cstddef>
#include <cstdint>

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/CoreString.h"

inline constexpr float kAdvertisingIdentifierCacheSeconds = 120.0f;

// A state of 1 means the platform cannot serve requests: requests still notify, but return false.
enum AdvertisingIdentifierState : int32_t
{
    kAdvertisingIdentifierStateReady = 0,
    kAdvertisingIdentifierStateUnavailable = 1,
};

struct AdvertisingIdentifier;

// Called once per request with the record, whether tracking is enabled and the error text.
using AdvertisingIdentifierCallback = void (*)(AdvertisingIdentifier& record, bool trackingEnabled,
                                               const core::string& errorText, void* userData);

struct AdvertisingIdentifierListener
{
    AdvertisingIdentifierCallback callback = nullptr;
    void* userData = nullptr;
};

// Fills the platform's answer: the identifier (left empty when there is none) and tracking.
using AdvertisingIdentifierProviderFunction = void (*)(core::string& identifier, bool& trackingEnabled,
                                                       void* userData);
// Seconds since start.
using AdvertisingIdentifierClockFunction = float (*)(void* userData);

struct AdvertisingIdentifierListenerNode
{
    AdvertisingIdentifierListener listener;
    AdvertisingIdentifierListenerNode* previous = nullptr;
    AdvertisingIdentifierListenerNode* next = nullptr;
};

struct AdvertisingIdentifierListenerList
{
    AdvertisingIdentifierListenerNode* first = nullptr;
    AdvertisingIdentifierListenerNode* last = nullptr;
    size_t count = 0;
};

struct AdvertisingIdentifier
{
    AdvertisingIdentifier() = default;
    ~AdvertisingIdentifier();
    AdvertisingIdentifier(const AdvertisingIdentifier&) = delete;
    AdvertisingIdentifier& operator=(const AdvertisingIdentifier&) = delete;

    core::string m_AdvertisingIdentifier{kMemString};
    bool m_TrackingEnabled = false;
    core::string m_ErrorText{kMemString};
    float m_CachedTime = 0.0f;
    bool m_AnswerCached = false;
    int32_t m_State = kAdvertisingIdentifierStateReady;
    AdvertisingIdentifierListenerList m_PendingListeners;
    Mutex m_Mutex;
};

// The record, created if needed. Null only when it cannot be created (logged).
AdvertisingIdentifier* GetAdvertisingIdentifier();

// Queues the listener, answers and notifies every queued listener. Returns false when the record's
// state is kAdvertisingIdentifierStateUnavailable, or (logged) when the listener has no callback or
// cannot be queued.
bool RequestAdvertisingIdentifier(AdvertisingIdentifier& record,
                                  const AdvertisingIdentifierListener& listener);

// Null restores the default provider (no identifier, tracking off) or clock (seconds since start).
void SetAdvertisingIdentifierProvider(AdvertisingIdentifierProviderFunction provider, void* userData);
void SetAdvertisingIdentifierClock(AdvertisingIdentifierClockFunction clock, void* userData);
