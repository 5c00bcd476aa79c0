#pragma once
// AsyncOperation: the reference-counted asynchronous operation that native and managed code poll
// for progress and completion, and that reports completion through a native completion callback,
// a release callback and its managed wrapper's completion event. The load operations derive from
// it through PreloadManagerOperation (LoadOperation.h).
//
// Ownership: an operation is born with one reference (its creator's) in memory taken under the
// label it remembers; Release of the last reference runs OnRelease, the destructor and frees the
// memory under that label. Queues and the managed wrapper hold references of their own.
//
// Threads: the reference count and the state are atomic, so any thread may retain, release and
// poll. Callbacks, the managed event and every setter run on the main thread.

#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/SharedObject.h"

class Object;

enum class AsyncOperationState : int32_t
{
    kQueued = 0, // waiting for the loading thread
    kLoaded = 1, // the loading step ran; integration may be pending
    kDone = 2,
};

using AsyncOperationCompletionCallback = void (*)(Object* object, void* userData);
using AsyncOperationReleaseCallback = void (*)(void* userData);

class AsyncOperation : public ThreadSharedObject<AsyncOperation, SharedObjectDeleteReleaseOp<AsyncOperation>>
{
public:
    explicit AsyncOperation(MemLabelId label);
    virtual void OnRelease() {}
    virtual ~AsyncOperation();

    virtual bool IsDone() const = 0;
    virtual float GetProgress() const = 0;
    virtual int32_t GetPriority() const { return 0; }
    virtual void SetPriority(int32_t priority) { (void)priority; }
    virtual bool GetAllowSceneActivation() const { return true; }
    virtual void SetAllowSceneActivation(bool allow) { (void)allow; }
    // Main thread, when the operation finished: the completion callback with the callback object
    // (only when that object is loaded), then the release callback, then the managed event.
    virtual void InvokeCompletionEvent();

    // Nothing is called when no completion callback is set (the release callback goes with it):
    // the release callback with the user data, and the completion callback is cleared.
    void CancelCallbacks();

    // The callback object is named by instance ID and resolved when the event fires.
    void SetCompletionCallback(AsyncOperationCompletionCallback completion,
                               AsyncOperationReleaseCallback release, void* userData,
                               int32_t callbackObjectInstanceID);
    bool HasCompletionCallback() const { return m_CompletionCallback != nullptr; }

    // The managed wrapper: a strong reference to it, given up after its event fired.
    void SetManagedWrapper(ScriptingObjectPtr wrapper);
    bool HasManagedWrapper() const
    {
        return m_ManagedWrapper.object != nullptr || m_ManagedWrapper.handle != kScriptingNoGCHandle;
    }

    AsyncOperationState GetState() const { return m_State.load(std::memory_order_acquire); }
    // Publishes the state with release order (the memory barrier before the other thread reads).
    void SetState(AsyncOperationState state) { m_State.store(state, std::memory_order_release); }

    uint64_t GetLoadingStartTime() const { return m_LoadingStartTime; }
    void SetLoadingStartTime(uint64_t ticks) { m_LoadingStartTime = ticks; }
    uint64_t GetIntegrationTime() const { return m_IntegrationTime; }
    void AddIntegrationTime(uint64_t ticks) { m_IntegrationTime += ticks; }
    uint64_t GetLoadingTime() const { return m_LoadingTime; }
    void SetLoadingTime(uint64_t ticks) { m_LoadingTime = ticks; }

protected:
    // Set on the main thread, read by the loading thread when it picks the next operation.
    std::atomic<int32_t> m_Priority{0};
    std::atomic<float> m_Progress{0.0f};

private:
    AsyncOperationCompletionCallback m_CompletionCallback = nullptr;
    AsyncOperationReleaseCallback m_ReleaseCallback = nullptr;
    void* m_UserData = nullptr;
    int32_t m_CallbackObjectInstanceID = 0;
    // kind 2 (strong): the wrapper object is held directly.
    ScriptingGCHandle m_ManagedWrapper;
    std::atomic<AsyncOperationState> m_State{AsyncOperationState::kQueued};
    uint64_t m_LoadingStartTime = 0;
    uint64_t m_IntegrationTime = 0;
    uint64_t m_LoadingTime = 0;
};


// Elapsed milliseconds between two tick readings (ticks converted to nanoseconds).
double TicksToMilliseconds(uint64_t ticks);
