#include "Runtime/Mono/Coroutine.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/MonoScriptCalls.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingDomain.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/DirectInvoke.h"
#include "ScriptingRuntime/Runtime.h"

namespace
{
std::atomic<size_t> s_LiveRecords{0};

// Resume modes: the next frame's per-frame pass, the fixed pass, the end-of-frame pass.
constexpr DelayedCallMode kResumeNextFrame = DelayedCallMode::kFrameRate | DelayedCallMode::kNextFrame;
constexpr DelayedCallMode kResumeFixed = DelayedCallMode::kFixedStep;
constexpr DelayedCallMode kResumeEndOfFrame = DelayedCallMode::kEndOfFrame;

int32_t InstanceIDOf(const MonoBehaviour* behaviour)
{
    return behaviour != nullptr ? behaviour->GetInstanceID() : 0;
}

const char* NameOf(const MonoBehaviour& behaviour)
{
    const char* name = behaviour.GetName();
    return name != nullptr ? name : "";
}

bool IsActiveInHierarchy(const MonoBehaviour& behaviour)
{
    GameObject* gameObject = behaviour.GetGameObjectPtr();
    return gameObject != nullptr && GameObjectIsActiveInHierarchy(*gameObject);
}

bool IsBeingDeactivated(const MonoBehaviour& behaviour)
{
    GameObject* gameObject = behaviour.GetGameObjectPtr();
    return gameObject != nullptr && (gameObject->GetActivationState() & kGameObjectDeactivating) != 0;
}

// A method the runtime can call: the enumerator class's own implementation, not the interface's
// abstract declaration (which is what the lookup answers for a class without an override).
bool IsCallable(ScriptingMethodPtr method)
{
    return method != nullptr && method->m_Invoker != nullptr;
}

// Main thread only (see Coroutine.h): a plain load and store, no locked instruction.
void Retain(Coroutine* coroutine)
{
    coroutine->m_RefCount.store(coroutine->m_RefCount.load(std::memory_order_relaxed) + 1,
                                std::memory_order_relaxed);
}

// CoroutineRelease with the common case inline: a count that stays above zero.
inline bool ReleaseInline(Coroutine* coroutine)
{
    const int32_t count = coroutine->m_RefCount.load(std::memory_order_relaxed);
    if (count > 1) [[likely]]
    {
        coroutine->m_RefCount.store(count - 1, std::memory_order_relaxed);
        return true;
    }
    return CoroutineRelease(coroutine);
}

// The delayed-call shapes of ContinueCoroutine and CoroutineRelease.
bool ContinueCoroutineCall(Object* object, void* userData);
void ReleaseCoroutineCall(void* userData)
{
    if (userData != nullptr)
        CoroutineRelease(static_cast<Coroutine*>(userData));
}

bool CoroutineIsRecord(void* recordUserData, void* userData)
{
    return recordUserData == userData;
}

MonoBehaviour* AsMonoBehaviour(Object* object)
{
    return object != nullptr && IsObjectMonoBehaviour(object) ? static_cast<MonoBehaviour*>(object) : nullptr;
}

bool ContinueCoroutineCall(Object* object, void* userData)
{
    return ContinueCoroutine(AsMonoBehaviour(object), static_cast<Coroutine*>(userData));
}

// The operation's completion: the same continuation. Its release callback drops the reference the
// callback held (the operation calls it whatever the continuation did).
void ContinueCoroutineFromOperation(Object* object, void* userData)
{
    ContinueCoroutine(AsMonoBehaviour(object), static_cast<Coroutine*>(userData));
}
void ReleaseCoroutineFromOperation(void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    coroutine->m_AwaitsAsyncOperation = false;
    CoroutineRelease(coroutine);
}

// ---- Resume batches ----
// Next-frame resumes (a yield of null or of WaitForSeconds(0)) of one behaviour's coroutines made one
// after another share one delayed call, so the manager orders, looks up and frees one record per run
// of resumes instead of one per coroutine. A resume joins the batch only when a record of its own
// would have come right after the batch's last entry and run in the same passes
// (DelayedCallPlacementFollows): the order of every delayed call stays what it was. Running, the
// batch takes its entries in order and runs each as its own call would have run (the continuation,
// then the clean-up that drops the call's reference). A cancellation takes matching entries out of
// pending and running batches alike; a batch left empty leaves the manager.
//
// At most one batch is joinable at a time (its call is the latest one made); running batches form a
// stack, as passes may nest. Main thread only, like everything here.
struct ResumeBatch
{
    MonoBehaviour* behaviour =
        nullptr;                     // owner of every entry; null once a full stop emptied it while running
    std::vector<Coroutine*> entries; // in resume order; null once taken or cancelled
    size_t next = 0;                 // the entry a running batch takes next
    DelayedCallManager* manager = nullptr;
    DelayedCallPlacement placement; // of the batch's call
    ResumeBatch* link = nullptr;    // the running stack, or the spare list
    bool pending = false;           // the manager holds the batch's call
};

// Spare batches (with their entries' capacity) are kept only while some batch is in use, so frame
// after frame reuses the same few and nothing stays allocated once every coroutine is idle.
constexpr size_t kMaxSpareBatches = 16;
ResumeBatch* s_JoinableBatch = nullptr;
ResumeBatch* s_RunningBatches = nullptr;
ResumeBatch* s_SpareBatches = nullptr;
size_t s_SpareBatchCount = 0;
size_t s_BatchesInUse = 0;

ResumeBatch* NewBatch()
{
    ++s_BatchesInUse;
    ResumeBatch* batch = s_SpareBatches;
    if (batch == nullptr)
        return new ResumeBatch();
    s_SpareBatches = batch->link;
    --s_SpareBatchCount;
    batch->link = nullptr;
    return batch;
}

// The batch is neither pending nor running any more.
void RecycleBatch(ResumeBatch* batch)
{
    if (s_JoinableBatch == batch)
        s_JoinableBatch = nullptr;
    --s_BatchesInUse;
    batch->behaviour = nullptr;
    batch->entries.clear();
    batch->next = 0;
    batch->manager = nullptr;
    batch->pending = false;
    if (s_BatchesInUse == 0)
    {
        delete batch;
        while (ResumeBatch* spare = s_SpareBatches)
        {
            s_SpareBatches = spare->link;
            delete spare;
        }
        s_SpareBatchCount = 0;
        return;
    }
    if (s_SpareBatchCount >= kMaxSpareBatches)
    {
        delete batch;
        return;
    }
    batch->link = s_SpareBatches;
    s_SpareBatches = batch;
    ++s_SpareBatchCount;
}

// The batch's delayed call: the behaviour exists (the manager found it).
bool RunResumeBatchCall(Object* object, void* userData)
{
    (void)object;
    ResumeBatch* batch = static_cast<ResumeBatch*>(userData);
    batch->pending = false;
    if (s_JoinableBatch == batch)
        s_JoinableBatch = nullptr;
    batch->link = s_RunningBatches;
    s_RunningBatches = batch;
    // Not joinable any more: the entries only lose members while it runs.
    for (batch->next = 0; batch->next < batch->entries.size() && batch->behaviour != nullptr; ++batch->next)
    {
        Coroutine* coroutine = batch->entries[batch->next];
        if (coroutine == nullptr)
            continue;
        batch->entries[batch->next] = nullptr;
        if (ContinueCoroutine(batch->behaviour, coroutine))
            ReleaseInline(coroutine);
    }
    s_RunningBatches = batch->link;
    batch->link = nullptr;
    RecycleBatch(batch);
    // No clean-up: each entry's reference went with its own continuation.
    return false;
}

// The batch's clean-up: its call was cancelled, cleared or could not be made; each entry's reference
// goes as its own call's clean-up would have dropped it.
void ReleaseResumeBatchCall(void* userData)
{
    ResumeBatch* batch = static_cast<ResumeBatch*>(userData);
    batch->pending = false;
    if (s_JoinableBatch == batch)
        s_JoinableBatch = nullptr;
    // Not reachable from anywhere now, so the releases cannot meet it.
    for (Coroutine* coroutine : batch->entries)
        if (coroutine != nullptr)
            CoroutineRelease(coroutine);
    RecycleBatch(batch);
}

void ScheduleBatchedResume(DelayedCallManager& manager, Coroutine* coroutine)
{
    MonoBehaviour* behaviour = coroutine->m_Behaviour;
    ResumeBatch* joinable = s_JoinableBatch;
    if (joinable != nullptr && joinable->pending && joinable->behaviour == behaviour &&
        joinable->manager == &manager &&
        DelayedCallPlacementFollows(joinable->placement, manager.GetPlacement(0.0f, kResumeNextFrame)))
    {
        joinable->entries.push_back(coroutine);
        return;
    }
    ResumeBatch* batch = NewBatch();
    batch->behaviour = behaviour;
    batch->manager = &manager;
    batch->entries.push_back(coroutine);
    batch->pending = true;
    DelayedCallRecord* record = manager.CallDelayed(&RunResumeBatchCall, behaviour, 0.0f, batch, 0.0f,
                                                    &ReleaseResumeBatchCall, kResumeNextFrame);
    // Without a record the clean-up has run: the entry's reference is gone, the batch recycled.
    if (record == nullptr)
        return;
    batch->placement = DelayedCallManager::GetPlacement(*record);
    s_JoinableBatch = batch;
}

// Takes the entries the predicate accepts (all for a null predicate) out of the batch, into
// `removed`. True when no entry is left.
bool TakeFromBatch(ResumeBatch& batch, DelayedCallMatchFunction match, void* userData,
                   std::vector<Coroutine*>& removed)
{
    bool empty = true;
    for (size_t i = batch.next; i < batch.entries.size(); ++i)
    {
        Coroutine*& entry = batch.entries[i];
        if (entry == nullptr)
            continue;
        if (match == nullptr || match(entry, userData))
        {
            removed.push_back(entry);
            entry = nullptr;
        }
        else
            empty = false;
    }
    return empty;
}

struct BatchCancel
{
    DelayedCallMatchFunction match;
    void* userData;
    std::vector<Coroutine*>* removed;
};

// The manager's predicate over pending batches: takes the matching entries and removes the batch's
// call once it holds none.
bool BatchCancelMatches(void* recordUserData, void* userData)
{
    const BatchCancel& cancel = *static_cast<const BatchCancel*>(userData);
    return TakeFromBatch(*static_cast<ResumeBatch*>(recordUserData), cancel.match, cancel.userData,
                         *cancel.removed);
}

bool BatchHolds(const ResumeBatch& batch, const Coroutine* coroutine)
{
    for (size_t i = batch.next; i < batch.entries.size(); ++i)
        if (batch.entries[i] == coroutine)
            return true;
    return false;
}

bool BatchHoldsRecord(void* recordUserData, void* userData)
{
    return BatchHolds(*static_cast<const ResumeBatch*>(recordUserData),
                      static_cast<const Coroutine*>(userData));
}

// The common case of a next-frame resume: the joinable batch is the behaviour's, its manager is
// still the one in the context and a call made now would come right after the batch's. Only the
// context slot is read (the batch's manager is a delayed-call manager, so equal means the same
// manager), and the clock only once the order tests pass.
inline bool TryJoinBatch(Coroutine* coroutine)
{
    ResumeBatch* joinable = s_JoinableBatch;
    if (joinable == nullptr || !joinable->pending || joinable->behaviour != coroutine->m_Behaviour ||
        coroutine->m_Behaviour == nullptr ||
        GetManagerPtrFromContext(kManagerDelayedCallManager) != joinable->manager ||
        !joinable->manager->PlacementFollowsNow(joinable->placement, 0.0f, kResumeNextFrame))
        return false;
    joinable->entries.push_back(coroutine);
    return true;
}

// Schedules the record's next step; the caller has taken the reference the call holds. When the
// call cannot be scheduled its clean-up has already dropped that reference.
void ScheduleResumeCall(Coroutine* coroutine, float delay, DelayedCallMode mode);

void ScheduleResume(Coroutine* coroutine, float delay, DelayedCallMode mode)
{
    if (delay == 0.0f && mode == kResumeNextFrame && TryJoinBatch(coroutine))
        return;
    ScheduleResumeCall(coroutine, delay, mode);
}

void ScheduleResumeCall(Coroutine* coroutine, float delay, DelayedCallMode mode)
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    if (manager == nullptr || coroutine->m_Behaviour == nullptr)
    {
        ErrorStringObject(InstanceIDOf(coroutine->m_Behaviour),
                          "Coroutine couldn't be resumed: no delayed-call manager");
        CoroutineRelease(coroutine);
        return;
    }
    if (delay == 0.0f && mode == kResumeNextFrame)
    {
        ScheduleBatchedResume(*manager, coroutine);
        return;
    }
    manager->CallDelayed(&ContinueCoroutineCall, coroutine->m_Behaviour, delay, coroutine, 0.0f,
                         &ReleaseCoroutineCall, mode);
}

// Cancels the behaviour's pending resumes that the predicate accepts (every one for a null
// predicate), batched or not, and those a running batch has not reached yet; each drops its
// reference (the batched ones after the manager is done). Answers how many.
size_t CancelResumes(MonoBehaviour& behaviour, DelayedCallMatchFunction match, void* userData)
{
    std::vector<Coroutine*> removed;
    for (ResumeBatch* batch = s_RunningBatches; batch != nullptr; batch = batch->link)
        if (batch->behaviour == &behaviour && TakeFromBatch(*batch, match, userData, removed) &&
            match == nullptr)
            batch->behaviour = nullptr;
    size_t count = 0;
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
    {
        count =
            manager->CancelDelayedCalls(behaviour.GetInstanceID(), &ContinueCoroutineCall, match, userData);
        BatchCancel cancel{match, userData, &removed};
        manager->CancelDelayedCalls(behaviour.GetInstanceID(), &RunResumeBatchCall, &BatchCancelMatches,
                                    &cancel);
    }
    for (Coroutine* coroutine : removed)
        CoroutineRelease(coroutine);
    return count + removed.size();
}

// Predicates over (record user data, given user data).
bool CoroutineNameMatches(void* recordUserData, void* userData)
{
    const Coroutine* coroutine = static_cast<const Coroutine*>(recordUserData);
    const char* name = static_cast<const char*>(userData);
    if (name == nullptr || coroutine->m_StartMethod == nullptr)
        return false;
    const char* started = ScriptingMethodGetName(coroutine->m_StartMethod);
    return started != nullptr && std::strcmp(started, name) == 0;
}

bool HasEnumerator(const Coroutine* coroutine, ScriptingObjectPtr enumerator)
{
    if (coroutine == nullptr || coroutine->m_Enumerator.handle == kScriptingNoGCHandle)
        return false;
    return GetGCHandleTarget(coroutine->m_Enumerator) == enumerator;
}

bool CoroutineEnumeratorMatches(void* recordUserData, void* userData)
{
    const Coroutine* coroutine = static_cast<const Coroutine*>(recordUserData);
    ScriptingObjectPtr enumerator = static_cast<ScriptingObjectPtr>(userData);
    if (HasEnumerator(coroutine, enumerator))
        return true;
    return coroutine->m_IsIEnumeratorCoroutine &&
           HasEnumerator(coroutine->m_ContinueWhenFinished, enumerator);
}

bool CoroutineIsOrContinues(void* recordUserData, void* userData)
{
    const Coroutine* coroutine = static_cast<const Coroutine*>(recordUserData);
    if (coroutine == userData)
        return true;
    return coroutine->m_IsIEnumeratorCoroutine && coroutine->m_ContinueWhenFinished == userData;
}

const char* MethodNameOrNull(ScriptingMethodPtr method)
{
    return method != nullptr ? ScriptingMethodGetName(method) : nullptr;
}

// Logs an exception of a step the way an invocation does, naming the script class and the
// enumerator's method as the frame.
void LogStepException(const Coroutine* coroutine, ScriptingMethodPtr invoked, ScriptingMethodPtr frameMethod,
                      ScriptingExceptionPtr exception)
{
    ScriptingInvocation invocation;
    ScriptingInvocationInit(invocation, invoked);
    invocation.contextInstanceID = InstanceIDOf(coroutine->m_Behaviour);
    ScriptingInvocationSetLogFrame(
        invocation,
        coroutine->m_Behaviour != nullptr ? MonoBehaviourGetScriptClass(*coroutine->m_Behaviour) : nullptr,
        frameMethod);
    ScriptingInvocationRaised(invocation, exception);
}

// The enumerator of a record, read inline for the strong handle every record holds.
ScriptingObjectPtr EnumeratorOf(const Coroutine* coroutine)
{
    const ScriptingGCHandle& handle = coroutine->m_Enumerator;
    return handle.kind == ScriptingGCHandleKind::kStrong ? handle.object : GetGCHandleTarget(handle);
}

// Runs one MoveNext: what SetupCoroutine.InvokeMoveNext does (the enumerator's own MoveNext, its
// boolean result), without the managed hop, the virtual lookup it repeats every step or, for the
// runtime's own enumerators, the boxed result. False on an exception (logged as a call of
// InvokeMoveNext, naming the script class and the enumerator's MoveNext). A step is the hot path:
// the invocation record is only needed to log.
bool CoroutineMoveNext(Coroutine* coroutine, ScriptingExceptionPtr* exception)
{
    *exception = nullptr;
    ScriptingObjectPtr enumerator = EnumeratorOf(coroutine);
    if (enumerator == nullptr || coroutine->m_InvokeMoveNext == nullptr)
        return false;
    const bool more = scripting::RuntimeInvokeBoolInline(coroutine->m_MoveNext, coroutine->m_MoveNextBody,
                                                         enumerator, exception);
    if (*exception != nullptr) [[unlikely]]
    {
        LogStepException(coroutine, coroutine->m_InvokeMoveNext, coroutine->m_MoveNext, *exception);
        return false;
    }
    return more;
}

void ProcessCoroutineCurrent(Coroutine* coroutine, ScriptingObjectPtr yielded);

// Reads Current and decides how the coroutine resumes.
void CoroutineInvokeCurrent(Coroutine* coroutine)
{
    ScriptingObjectPtr enumerator = EnumeratorOf(coroutine);
    if (enumerator == nullptr)
        return;
    // A value-type enumerator's method receives its value; the box is already "the value's address
    // minus the box header", which is what the runtime takes as the target.
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr yielded = scripting::RuntimeInvokeObjectGetter(
        coroutine->m_GetCurrent, coroutine->m_GetCurrentBody, enumerator, &exception);
    if (exception != nullptr) [[unlikely]]
        LogStepException(coroutine, coroutine->m_GetCurrent, coroutine->m_GetCurrent, exception);
    // An exception ends the resumption; so does a stop from inside get_Current.
    if (exception != nullptr || coroutine->m_Behaviour == nullptr)
        return;
    if (yielded != nullptr)
    {
        ProcessCoroutineCurrent(coroutine, yielded);
        return;
    }
    // A null yield: the next frame, most often in the batch the previous resume joined.
    Retain(coroutine);
    if (!TryJoinBatch(coroutine))
        ScheduleResumeCall(coroutine, 0.0f, kResumeNextFrame);
}

bool IsKind(ScriptingClassPtr klass, ScriptingClassPtr kind)
{
    return kind != nullptr && ScriptingClassIsSubclassOf(klass, kind);
}

float ReadFirstFieldFloat(ScriptingObjectPtr object)
{
    float value = 0.0f;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(object) + kScriptingFirstFieldOffset,
                sizeof value);
    return value;
}

void* ReadFirstFieldPointer(ScriptingObjectPtr object)
{
    void* value = nullptr;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(object) + kScriptingFirstFieldOffset,
                sizeof value);
    return value;
}

void ProcessCoroutineCurrent(Coroutine* coroutine, ScriptingObjectPtr yielded)
{
    MonoBehaviour* behaviour = coroutine->m_Behaviour;
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    ScriptingClassPtr klass = ScriptingObjectGetClass(yielded);

    if (IsKind(klass, core.waitForSeconds))
    {
        Retain(coroutine);
        float seconds = ReadFirstFieldFloat(yielded);
        if (std::isnan(seconds))
        {
            ErrorStringObject(
                InstanceIDOf(behaviour),
                "float.NaN has been passed into WaitForSeconds which will result in an infinite wait "
                "time.");
            // Never due, yet still a pending resume that a stop cancels (the manager refuses NaN).
            seconds = std::numeric_limits<float>::infinity();
        }
        ScheduleResume(coroutine, seconds, kResumeNextFrame);
        return;
    }
    if (IsKind(klass, core.waitForFixedUpdate))
    {
        Retain(coroutine);
        ScheduleResume(coroutine, 0.0f, kResumeFixed);
        return;
    }
    if (IsKind(klass, core.waitForEndOfFrame))
    {
        Retain(coroutine);
        ScheduleResume(coroutine, -1.0f, kResumeEndOfFrame);
        return;
    }
    if (IsKind(klass, GetCommonScriptingClasses().iEnumerator))
    {
        Retain(coroutine);
        Coroutine* nested = nullptr;
        if (!CreateCoroutine(*behaviour, yielded, nullptr, nested))
        {
            // Not resumed again; the reference taken for the wait goes.
            CoroutineRelease(coroutine);
            return;
        }
        if (nested == nullptr)
        {
            ScheduleResume(coroutine, 0.0f, kResumeNextFrame);
            return;
        }
        nested->m_IsIEnumeratorCoroutine = true;
        coroutine->m_IsIEnumeratorCoroutine = true;
        nested->m_ContinueWhenFinished = coroutine;
        coroutine->m_WaitingFor = nested;
        return;
    }
    if (IsKind(klass, core.coroutine))
    {
        if (Coroutine* awaited = CoroutineFromManaged(yielded))
        {
            if (awaited->m_DoneRunning)
            {
                ContinueCoroutine(behaviour, coroutine);
                return;
            }
            if (awaited->m_ContinueWhenFinished != nullptr)
            {
                LogStringWithMode(
                    kLogModeLog, __LINE__, InstanceIDOf(behaviour), "%s",
                    "Another coroutine is already waiting for this coroutine!\nCurrently only one "
                    "coroutine can wait for another coroutine!");
                return;
            }
            Retain(coroutine);
            awaited->m_ContinueWhenFinished = coroutine;
            coroutine->m_WaitingFor = awaited;
            return;
        }
    }
    if (IsKind(klass, core.asyncOperation))
    {
        if (AsyncOperation* operation = AsyncOperationFromManaged(yielded))
        {
            Retain(coroutine);
            if (operation->IsDone())
            {
                ScheduleResume(coroutine, 0.0f, kResumeNextFrame);
                return;
            }
            if (operation->HasCompletionCallback())
            {
                ErrorStringObject(
                    InstanceIDOf(behaviour),
                    "This asynchronous operation is already being yielded from another coroutine. An "
                    "asynchronous operation can only be yielded once.");
                ScheduleResume(coroutine, 0.0f, kResumeNextFrame);
                return;
            }
            operation->SetCompletionCallback(&ContinueCoroutineFromOperation, &ReleaseCoroutineFromOperation,
                                             coroutine, InstanceIDOf(behaviour));
            coroutine->m_AwaitsAsyncOperation = true;
            // Retain the new operation before the old one goes, in case they are the same.
            operation->Retain();
            if (coroutine->m_AsyncOperation != nullptr)
                coroutine->m_AsyncOperation->Release();
            coroutine->m_AsyncOperation = operation;
            return;
        }
    }
    Retain(coroutine);
    ScheduleResume(coroutine, 0.0f, kResumeNextFrame);
}

// One step. False when the record was released during the step (it is gone).
bool CoroutineRun(Coroutine* coroutine, bool* hadException)
{
    Retain(coroutine);
    ScriptingExceptionPtr exception = nullptr;
    const bool more = CoroutineMoveNext(coroutine, &exception);
    const int32_t countBeforeRelease = coroutine->GetRefCount();
    ReleaseInline(coroutine);
    if (countBeforeRelease == 1)
        return false;
    if (hadException != nullptr)
        *hadException = exception != nullptr;
    // An exception ends the resumption; the record stays listed until it is stopped.
    if (exception != nullptr)
        return true;
    if (more)
    {
        if (coroutine->m_Behaviour != nullptr)
            CoroutineInvokeCurrent(coroutine);
        return true;
    }
    // Finished: the coroutine waiting for this one goes on.
    Retain(coroutine);
    if (Coroutine* waiter = coroutine->m_ContinueWhenFinished)
    {
        waiter->m_WaitingFor = nullptr;
        coroutine->m_ContinueWhenFinished = nullptr;
        if (waiter->m_Behaviour != nullptr)
        {
            coroutine->m_DoneRunning = true;
            CoroutineRun(waiter, nullptr);
        }
        CoroutineRelease(waiter);
    }
    const int32_t countBeforeLast = coroutine->GetRefCount();
    CoroutineRelease(coroutine);
    return countBeforeLast != 1;
}

void DeleteRecord(Coroutine* coroutine)
{
    delete coroutine;
    s_LiveRecords.fetch_sub(1, std::memory_order_relaxed);
}

void StopCoroutineRecord(Coroutine* coroutine)
{
    CoroutineList::Unlink(*coroutine);
    coroutine->m_Behaviour = nullptr;
    if (Coroutine* awaited = coroutine->m_WaitingFor)
    {
        awaited->m_ContinueWhenFinished = nullptr;
        coroutine->m_WaitingFor = nullptr;
        // Stopping a coroutine stops the nested coroutine it runs.
        if (coroutine->m_IsIEnumeratorCoroutine && awaited->m_IsIEnumeratorCoroutine &&
            awaited->m_Behaviour != nullptr)
            CancelResumes(*awaited->m_Behaviour, &CoroutineIsOrContinues, awaited);
        // The reference the awaited coroutine's link held.
        CoroutineRelease(coroutine);
        return;
    }
    if (coroutine->m_AsyncOperation != nullptr && coroutine->m_AwaitsAsyncOperation)
    {
        // The operation will not call back: its callback goes, and with it the reference it held.
        coroutine->m_AsyncOperation->SetCompletionCallback(nullptr, nullptr, nullptr, 0);
        coroutine->m_AwaitsAsyncOperation = false;
        CoroutineRelease(coroutine);
    }
    // Otherwise the remaining references were those of the cancelled delayed calls, already dropped.
}
} // namespace

// ---- List ----

Coroutine* CoroutineList::Front() const
{
    return IsEmpty() ? nullptr : static_cast<Coroutine*>(m_Root.m_ListNext);
}

void CoroutineList::PushBack(Coroutine& coroutine)
{
    if (coroutine.IsInList())
        Unlink(coroutine);
    CoroutineListNode* last = m_Root.m_ListPrev;
    coroutine.m_ListPrev = last;
    coroutine.m_ListNext = &m_Root;
    last->m_ListNext = &coroutine;
    m_Root.m_ListPrev = &coroutine;
}

void CoroutineList::Unlink(Coroutine& coroutine)
{
    if (!coroutine.IsInList())
        return;
    coroutine.m_ListPrev->m_ListNext = coroutine.m_ListNext;
    coroutine.m_ListNext->m_ListPrev = coroutine.m_ListPrev;
    coroutine.m_ListPrev = nullptr;
    coroutine.m_ListNext = nullptr;
}

// ---- Records ----

bool CoroutineRelease(Coroutine* coroutine)
{
    const int32_t count = coroutine->m_RefCount.load(std::memory_order_relaxed);
    coroutine->m_RefCount.store(count - 1, std::memory_order_relaxed);
    if (count > 1)
        return true;
    coroutine->m_DoneRunning = true;
    if (Coroutine* waiter = coroutine->m_ContinueWhenFinished)
    {
        coroutine->m_ContinueWhenFinished = nullptr;
        if (waiter->m_WaitingFor == coroutine)
            waiter->m_WaitingFor = nullptr;
        CoroutineRelease(waiter);
    }
    if (Coroutine* awaited = coroutine->m_WaitingFor)
    {
        awaited->m_ContinueWhenFinished = nullptr;
        coroutine->m_WaitingFor = nullptr;
    }
    CoroutineList::Unlink(*coroutine);
    if (AsyncOperation* operation = coroutine->m_AsyncOperation)
    {
        // Only when the count reached zero some other way than the operation's release.
        if (coroutine->m_AwaitsAsyncOperation)
            operation->SetCompletionCallback(nullptr, nullptr, nullptr, 0);
        coroutine->m_AwaitsAsyncOperation = false;
        coroutine->m_AsyncOperation = nullptr;
        operation->Release();
    }
    ReleaseGCHandle(coroutine->m_Enumerator);
    // A record kept for its managed object must not name a behaviour that may go away.
    coroutine->m_Behaviour = nullptr;
    if (!coroutine->m_IsReferencedByManaged)
    {
        DeleteRecord(coroutine);
        return false;
    }
    return true;
}

bool ContinueCoroutine(MonoBehaviour* behaviour, Coroutine* coroutine)
{
    if (coroutine == nullptr || behaviour == nullptr || coroutine->m_Behaviour != behaviour)
    {
        ErrorStringObject(InstanceIDOf(behaviour), "Coroutine continue failure");
        return true;
    }
    return CoroutineRun(coroutine, nullptr);
}

bool CreateCoroutine(MonoBehaviour& behaviour, ScriptingObjectPtr enumerator, ScriptingMethodPtr startMethod,
                     Coroutine*& out)
{
    out = nullptr;
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    ScriptingMethodPtr moveNext = nullptr;
    ScriptingMethodPtr current = nullptr;
    if (enumerator != nullptr && common.iEnumeratorMoveNext != nullptr &&
        common.iEnumeratorCurrent != nullptr)
    {
        moveNext = ScriptingObjectGetVirtualMethod(enumerator, common.iEnumeratorMoveNext);
        current = ScriptingObjectGetVirtualMethod(enumerator, common.iEnumeratorCurrent);
    }
    const char* methodName = MethodNameOrNull(startMethod);
    if (!IsCallable(moveNext) || !IsCallable(current))
    {
        if (methodName != nullptr)
            LogStringWithMode(kLogModeLog, __LINE__, behaviour.GetInstanceID(),
                              "Coroutine '%s' couldn't be started!", methodName);
        else
            LogStringWithMode(kLogModeLog, __LINE__, behaviour.GetInstanceID(), "%s",
                              "Coroutine couldn't be started!");
        return false;
    }
    if (IsBeingDeactivated(behaviour))
    {
        if (methodName != nullptr)
            ErrorStringObject(
                behaviour.GetInstanceID(),
                "Coroutine '%s' couldn't be started because the game object '%s' is being deactivated!",
                methodName, NameOf(behaviour));
        else
            ErrorStringObject(
                behaviour.GetInstanceID(),
                "Coroutine couldn't be started because the game object '%s' is being deactivated!",
                NameOf(behaviour));
        return false;
    }
    Coroutine* coroutine = new Coroutine();
    s_LiveRecords.fetch_add(1, std::memory_order_relaxed);
    AcquireStrongGCHandle(coroutine->m_Enumerator, enumerator);
    coroutine->m_StartMethod = startMethod;
    coroutine->m_MoveNext = moveNext;
    coroutine->m_GetCurrent = current;
    coroutine->m_MoveNextBody = scripting::FindBoolMethodBody(moveNext);
    coroutine->m_GetCurrentBody = scripting::FindObjectGetterBody(current);
    coroutine->m_InvokeMoveNext = GetCoreScriptingClasses().setupCoroutine_InvokeMoveNext;
    coroutine->m_Behaviour = &behaviour;
    coroutine->m_RefCount.store(1, std::memory_order_relaxed);
    behaviour.GetActiveCoroutines().PushBack(*coroutine);
    out = coroutine;

    bool hadException = false;
    CoroutineRun(coroutine, &hadException);
    const int32_t countBeforeRelease = coroutine->GetRefCount();
    CoroutineRelease(coroutine);
    if (countBeforeRelease <= 1)
    {
        out = nullptr;
        return !hadException;
    }
    return true;
}

Coroutine* TryStartCoroutineFromResult(MonoBehaviour& behaviour, ScriptingMethodPtr method,
                                       ScriptingObjectPtr result)
{
    if (result == nullptr || method == nullptr || !MethodReturnsClass(method, GetCommonScriptingClasses()))
        return nullptr;
    Coroutine* coroutine = nullptr;
    CreateCoroutine(behaviour, result, method, coroutine);
    return coroutine;
}

ScriptingObjectPtr CreateManagedCoroutine(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return nullptr;
    ScriptingClassPtr klass = GetCoreScriptingClasses().coroutine;
    ScriptingObjectPtr managed = klass != nullptr ? scripting::ObjectNew(klass) : nullptr;
    if (managed == nullptr)
    {
        ErrorString("Coroutine object couldn't be created");
        return nullptr;
    }
    void* record = coroutine;
    std::memcpy(reinterpret_cast<unsigned char*>(managed) + kScriptingFirstFieldOffset, &record,
                sizeof record);
    coroutine->m_IsReferencedByManaged = true;
    return managed;
}

Coroutine* CoroutineFromManaged(ScriptingObjectPtr managedCoroutine)
{
    return managedCoroutine != nullptr ? static_cast<Coroutine*>(ReadFirstFieldPointer(managedCoroutine))
                                       : nullptr;
}

AsyncOperation* AsyncOperationFromManaged(ScriptingObjectPtr managedOperation)
{
    return managedOperation != nullptr ? static_cast<AsyncOperation*>(ReadFirstFieldPointer(managedOperation))
                                       : nullptr;
}

void ReleaseCoroutineFromManaged(Coroutine* coroutine)
{
    if (coroutine == nullptr || !coroutine->m_IsReferencedByManaged)
        return;
    if (coroutine->GetRefCount() != 0)
    {
        coroutine->m_IsReferencedByManaged = false;
        return;
    }
    AssertMsg(!coroutine->IsInList(), "coroutine->IsInList()");
    CoroutineList::Unlink(*coroutine);
    DeleteRecord(coroutine);
}

// ---- Starting ----

Coroutine* MonoBehaviourStartCoroutine(MonoBehaviour& behaviour, const char* methodName,
                                       ScriptingObjectPtr argument)
{
    const char* shownName = methodName != nullptr ? methodName : "";
    if (!IsActiveInHierarchy(behaviour))
    {
        ErrorStringObject(behaviour.GetInstanceID(),
                          "Coroutine '%s' couldn't be started because the the game object '%s' is inactive!",
                          shownName, NameOf(behaviour));
        return nullptr;
    }
    ScriptingMethodPtr method =
        methodName != nullptr ? MonoBehaviourFindMethod(behaviour, methodName) : nullptr;
    if (method == nullptr)
    {
        ErrorStringObject(behaviour.GetInstanceID(), "Coroutine '%s' couldn't be started!", shownName);
        return nullptr;
    }
    return MonoBehaviourCallMethodOrCoroutine(behaviour, method, argument);
}

ScriptingObjectPtr MonoBehaviourStartCoroutineManaged(MonoBehaviour& behaviour, const char* methodName,
                                                      ScriptingObjectPtr argument)
{
    return CreateManagedCoroutine(MonoBehaviourStartCoroutine(behaviour, methodName, argument));
}

ScriptingObjectPtr MonoBehaviourStartCoroutineManaged2(MonoBehaviour& behaviour,
                                                       ScriptingObjectPtr enumerator)
{
    if (!IsActiveInHierarchy(behaviour))
    {
        ErrorStringObject(behaviour.GetInstanceID(),
                          "Coroutine couldn't be started because the the game object '%s' is inactive!",
                          NameOf(behaviour));
        return nullptr;
    }
    Coroutine* coroutine = nullptr;
    CreateCoroutine(behaviour, enumerator, nullptr, coroutine);
    return CreateManagedCoroutine(coroutine);
}

// ---- Stopping ----

void MonoBehaviourStopCoroutine(MonoBehaviour& behaviour, const char* methodName)
{
    if (methodName == nullptr)
        return;
    CancelResumes(behaviour, &CoroutineNameMatches, const_cast<char*>(methodName));
    const CoroutineListNode* root = behaviour.GetActiveCoroutines().Root();
    for (CoroutineListNode* node = root->m_ListNext; node != root; node = node->m_ListNext)
    {
        Coroutine* coroutine = static_cast<Coroutine*>(node);
        if (CoroutineNameMatches(coroutine, const_cast<char*>(methodName)))
        {
            StopCoroutineRecord(coroutine);
            return;
        }
    }
}

void MonoBehaviourStopCoroutineFromEnumerator(MonoBehaviour& behaviour, ScriptingObjectPtr enumerator)
{
    if (enumerator == nullptr)
        return;
    CancelResumes(behaviour, &CoroutineEnumeratorMatches, enumerator);
    const CoroutineListNode* root = behaviour.GetActiveCoroutines().Root();
    for (CoroutineListNode* node = root->m_ListNext; node != root; node = node->m_ListNext)
    {
        Coroutine* coroutine = static_cast<Coroutine*>(node);
        if (HasEnumerator(coroutine, enumerator))
        {
            StopCoroutineRecord(coroutine);
            return;
        }
    }
}

void MonoBehaviourStopCoroutineManaged(MonoBehaviour& behaviour, Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return;
    // A record of another behaviour, or one that already ended, is left alone.
    if (coroutine->m_Behaviour != &behaviour || coroutine->m_DoneRunning)
        return;
    CancelResumes(behaviour, &CoroutineIsOrContinues, coroutine);
    // The cancelled calls may have ended it.
    if (coroutine->m_Behaviour == &behaviour && coroutine->IsInList())
        StopCoroutineRecord(coroutine);
}

void MonoBehaviourStopAllCoroutines(MonoBehaviour& behaviour)
{
    CoroutineList& list = behaviour.GetActiveCoroutines();
    if (list.IsEmpty())
        return;
    CancelResumes(behaviour, nullptr, nullptr);
    while (Coroutine* coroutine = list.Front())
        StopCoroutineRecord(coroutine);
}

// ---- Tests ----

bool CoroutineHasPendingResume(MonoBehaviour& behaviour, Coroutine* coroutine)
{
    for (const ResumeBatch* batch = s_RunningBatches; batch != nullptr; batch = batch->link)
        if (batch->behaviour == &behaviour && BatchHolds(*batch, coroutine))
            return true;
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    if (manager == nullptr)
        return false;
    return manager->HasPendingCall(behaviour.GetInstanceID(), &ContinueCoroutineCall, &CoroutineIsRecord,
                                   coroutine) ||
           manager->HasPendingCall(behaviour.GetInstanceID(), &RunResumeBatchCall, &BatchHoldsRecord,
                                   coroutine);
}

size_t CoroutineLiveRecordCount()
{
    return s_LiveRecords.load(std::memory_order_relaxed);
}
