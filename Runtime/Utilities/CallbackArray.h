#pragma once
// CallbackArray: a fixed-capacity list of callbacks that modules register into and that the engine
// invokes at a defined moment. It never allocates, keeps registration order and tolerates callbacks
// that register or unregister entries (their own or others') while the array is being invoked.
//
// Threads: a plain array is used from one thread only (the main thread for the engine-wide arrays).
// An array constructed with a CallbackArraySync may be changed and invoked from any thread: changes
// are made under the sync's lock, an invocation reads each entry under the lock and calls it outside
// it, and removed entries are compacted out only when no invocation runs on any thread. A
// registration that finds such an array full of removed entries holds back new invocations until
// the running ones have finished, compacts, and then registers.
//
// Entries are stored with an erased function type; the typed forms (RegisterWith, InvokeAllWith)
// restore it. An array must be registered into and invoked with one argument list.

#include <cstddef>
#include <cstdint>
#include <mutex>

inline constexpr size_t kMaxCallback = 128;

using CallbackFunction = void (*)();
using CallbackFunctionWithUserData = void (*)(void* userData);

struct CallbackArrayEntry
{
    CallbackFunction function = nullptr; // erased; null when the entry is empty
    void* userData = nullptr;
    bool hasUserData = false;
};

// Lock state of a thread-safe array. Constant-initialised, so an array that uses it works during
// static initialisation and destruction (the log can be used before and after main).
struct CallbackArraySync
{
    std::mutex mutex;
    size_t runningInvocations = 0;        // invocations in progress on all threads
    size_t compactionWaiters = 0;         // registrations waiting for the running invocations to finish
    uint32_t activeCalls[kMaxCallback]{}; // calls of each entry in progress on all threads
};

// One call in progress on the calling thread; lives in the invoking stack frame.
struct CallbackCallFrame
{
    const class CallbackArray* array = nullptr;
    CallbackCallFrame* outer = nullptr;
};

class CallbackArray
{
public:
    constexpr CallbackArray() = default;
    constexpr explicit CallbackArray(CallbackArraySync* sync) : m_Sync(sync) {}
    CallbackArray(const CallbackArray&) = delete;
    CallbackArray& operator=(const CallbackArray&) = delete;

    // Makes a still unused array thread-safe (for records that construct their arrays in place).
    constexpr void MakeThreadSafe(CallbackArraySync* sync) { m_Sync = sync; }

    // Exactly one of the two functions is given. False, with an error logged, when the array is
    // full or when neither or both functions are given.
    bool Register(CallbackFunction function, CallbackFunctionWithUserData functionWithUserData,
                  void* userData = nullptr);
    // Removes the first entry whose function and user data both match; nothing when none matches.
    // On a thread-safe array this waits until calls of the entry running on other threads have
    // returned, unless the calling thread is itself inside a call of this array (waiting there could
    // deadlock against another thread doing the same). Do not unregister while holding a lock that
    // the callback takes.
    void Unregister(CallbackFunction function, void* userData = nullptr);
    void Unregister(CallbackFunctionWithUserData function, void* userData);
    // Calls every entry in registration order; entries registered during the pass are called in it,
    // entries removed during it are not (unless another thread had already fetched them).
    void InvokeAll() { InvokeAllWith<>(); }

    // Typed forms: the user-data form receives the user data first, then the invocation's arguments.
    template <class... Args>
    bool RegisterWith(void (*function)(Args...))
    {
        return RegisterErased(reinterpret_cast<CallbackFunction>(function), false, nullptr);
    }
    template <class... Args>
    bool RegisterWith(void (*function)(void*, Args...), void* userData)
    {
        return RegisterErased(reinterpret_cast<CallbackFunction>(function), true, userData);
    }
    template <class... Args>
    void UnregisterWith(void (*function)(Args...))
    {
        Unregister(reinterpret_cast<CallbackFunction>(function), nullptr);
    }
    template <class... Args>
    void UnregisterWith(void (*function)(void*, Args...), void* userData)
    {
        Unregister(reinterpret_cast<CallbackFunction>(function), userData);
    }
    template <class... Args>
    void InvokeAllWith(Args... args);

    // Entries in use, removed ones still awaiting compaction included.
    size_t Count() const;
    bool IsInvoking() const;
    bool IsThreadSafe() const { return m_Sync != nullptr; }
    // A copy of entry index (an empty entry when out of range).
    CallbackArrayEntry EntryAt(size_t index) const;

private:
    bool RegisterErased(CallbackFunction function, bool hasUserData, void* userData);
    void BeginInvoke();
    void EndInvoke();
    // Copies entry index into out and, when it is not empty, records the call as in progress
    // (FinishCall ends it). False when index is past the count.
    bool FetchForCall(size_t index, CallbackArrayEntry& out, CallbackCallFrame& frame);
    void FinishCall(size_t index, CallbackCallFrame& frame);
    bool IsInvokingLocked() const;
    bool CallingThreadIsInsideCall() const;
    void DrainAndCompactLocked();
    void RemoveAtLocked(size_t index);
    void CompactLocked();

    CallbackArrayEntry m_Entries[kMaxCallback]{};
    size_t m_Count = 0;
    size_t m_InvokeDepth = 0; // nested invocations of a plain array on its thread
    bool m_RemovalPending = false;
    CallbackArraySync* m_Sync = nullptr;
};

template <class... Args>
void CallbackArray::InvokeAllWith(Args... args)
{
    BeginInvoke();
    CallbackArrayEntry entry;
    CallbackCallFrame frame;
    for (size_t i = 0; FetchForCall(i, entry, frame); ++i)
    {
        if (entry.function == nullptr)
            continue;
        if (entry.hasUserData)
            reinterpret_cast<void (*)(void*, Args...)>(entry.function)(entry.userData, args...);
        else
            reinterpret_cast<void (*)(Args...)>(entry.function)(args...);
        FinishCall(i, frame);
    }
    EndInvoke();
}

// Free-function forms.
inline bool CallbackArrayRegister(CallbackArray& array, CallbackFunction function,
                                  CallbackFunctionWithUserData functionWithUserData, void* userData)
{
    return array.Register(function, functionWithUserData, userData);
}
inline void CallbackArrayUnregister(CallbackArray& array, CallbackFunction function, void* userData)
{
    array.Unregister(function, userData);
}
inline void CallbackArrayUnregister(CallbackArray& array, CallbackFunctionWithUserData function,
                                    void* userData)
{
    array.Unregister(function, userData);
}
inline void CallbackArrayInvokeAll(CallbackArray& array)
{
    array.InvokeAll();
}
