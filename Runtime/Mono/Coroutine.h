#pragma once
// Coroutines of script behaviours. A coroutine is a managed IEnumerator that a MonoBehaviour runs step
// by step: each step calls the enumerator's MoveNext (through the core module's
// SetupCoroutine.InvokeMoveNext), reads Current and decides from the yielded object's class when the
// next step runs: a delayed call of the delayed-call manager (next frame, after seconds, fixed pass,
// end of frame), the completion of an asynchronous operation, or the end of another coroutine.
//
// Next-frame resumes (a yield of null or of WaitForSeconds(0)) of one behaviour made one after another
// share one delayed call, which runs them in order, each exactly as its own call would have run: the
// order of all delayed calls is unchanged, the manager just keeps one record per run of resumes.
//
// Ownership: one Coroutine record per running coroutine, allocated with the global new and linked
// into its behaviour's m_ActiveCoroutines list (membership holds no reference). The reference count
// starts at 1 (the creator); every pending way of resuming holds one (a scheduled resume,
// the m_ContinueWhenFinished link of the coroutine it waits for, an operation's completion callback)
// and a running step holds one more. At zero the record is finished: unlinked, its enumerator's
// handle released, and deleted unless a managed Coroutine object still refers to it, in which case
// that object's finalizer frees it (ReleaseCoroutineFromManaged).
//
// Threads: main thread only. Finalizers that release records run on the main thread too, so the
// count is never raced: it changes by plain (relaxed) loads and stores, no locked read-modify-write,
// and stays an atomic only so that a stray read elsewhere cannot tear it.

#include <atomic>
#include <cstdint>

#include "Runtime/Mono/CoroutineList.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class MonoBehaviour;
class AsyncOperation;
struct Coroutine;

struct Coroutine : CoroutineListNode
{
    ScriptingGCHandle m_Enumerator;             // strong handle on the managed enumerator
    ScriptingMethodPtr m_StartMethod = nullptr; // the method it was started from, or null
    ScriptingMethodPtr m_MoveNext = nullptr;    // the enumerator class's IEnumerator.MoveNext
    ScriptingMethodPtr m_GetCurrent = nullptr;  // the enumerator class's IEnumerator.get_Current
    // The runtime's plain body of m_MoveNext when it has one (its own enumerators): a step then
    // calls it without the invoker's boxed result. Null: the invoker.
    bool (*m_MoveNextBody)(void* target) = nullptr;
    // The same for m_GetCurrent: its plain body, or null for the invoker.
    ScriptingObjectPtr (*m_GetCurrentBody)(void* target) = nullptr;
    // SetupCoroutine.InvokeMoveNext when the record was made: a step is logged as its call, and
    // without it no step runs.
    ScriptingMethodPtr m_InvokeMoveNext = nullptr;
    MonoBehaviour* m_Behaviour = nullptr; // owner; cleared when stopped
    std::atomic<int32_t> m_RefCount{0};
    bool m_IsReferencedByManaged = false;        // a managed Coroutine object holds the record
    bool m_DoneRunning = false;                  // finished, or its count reached zero
    bool m_IsIEnumeratorCoroutine = false;       // one end of a nested-enumerator wait
    Coroutine* m_ContinueWhenFinished = nullptr; // the coroutine waiting for this one
    Coroutine* m_WaitingFor = nullptr;           // the coroutine this one waits for
    AsyncOperation* m_AsyncOperation = nullptr;  // counted reference to the awaited operation
    // The operation still holds this record's completion callback (and the reference that goes with
    // it). Cleared by whoever ends the callback: its release, or a stop that clears it.
    bool m_AwaitsAsyncOperation = false;

    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }
};

// ---- Starting ----

// The behaviour's method by name (instance methods of the script class and its bases) called with
// the argument; a returned enumerator runs as a coroutine. Null when the coroutine finished in its
// first step, when the method is missing (logged "Coroutine '%s' couldn't be started!") or the game
// object is not active in the hierarchy (logged).
Coroutine* MonoBehaviourStartCoroutine(MonoBehaviour& behaviour, const char* methodName,
                                       ScriptingObjectPtr argument);
// The same, answering the managed Coroutine object (CreateManagedCoroutine) or null.
ScriptingObjectPtr MonoBehaviourStartCoroutineManaged(MonoBehaviour& behaviour, const char* methodName,
                                                      ScriptingObjectPtr argument);
// Starts a coroutine on the enumerator itself; the managed Coroutine object or null.
ScriptingObjectPtr MonoBehaviourStartCoroutineManaged2(MonoBehaviour& behaviour,
                                                       ScriptingObjectPtr enumerator);

// Makes the record, links it and runs the first step. False when nothing could be started (logged)
// or the first step raised and ended it. `out` is null when no record remains (the coroutine ended in
// its first step or could not start).
bool CreateCoroutine(MonoBehaviour& behaviour, ScriptingObjectPtr enumerator, ScriptingMethodPtr startMethod,
                     Coroutine*& out);
// When the method's return type is exactly IEnumerator and the result is not null: CreateCoroutine on
// the result and the record (null when it ended at once). Otherwise null. Used by the script-call
// unit after it called a method.
Coroutine* TryStartCoroutineFromResult(MonoBehaviour& behaviour, ScriptingMethodPtr method,
                                       ScriptingObjectPtr result);
// Null for a null record; otherwise a managed Coroutine object (no constructor) holding the record
// in its m_Ptr, and the record marked as referenced by managed code.
ScriptingObjectPtr CreateManagedCoroutine(Coroutine* coroutine);

// ---- Stopping ----

// A null name stops nothing (only a null start method would match it, and a coroutine started from
// a method always has one).
void MonoBehaviourStopCoroutine(MonoBehaviour& behaviour, const char* methodName);
void MonoBehaviourStopCoroutineFromEnumerator(MonoBehaviour& behaviour, ScriptingObjectPtr enumerator);
void MonoBehaviourStopCoroutineManaged(MonoBehaviour& behaviour, Coroutine* coroutine);
void MonoBehaviourStopAllCoroutines(MonoBehaviour& behaviour);

// ---- Managed side ----

// The native side of Coroutine.ReleaseCoroutine, called when the managed object is finalised (on
// the main thread).
void ReleaseCoroutineFromManaged(Coroutine* coroutine);
// The record a managed Coroutine object holds (its m_Ptr), or null for null.
Coroutine* CoroutineFromManaged(ScriptingObjectPtr managedCoroutine);
// The native operation a managed AsyncOperation holds (its m_Ptr), or null for null.
AsyncOperation* AsyncOperationFromManaged(ScriptingObjectPtr managedOperation);

// ---- Internal steps (exposed for the tests and the bindings) ----

// The delayed-call and completion callback: "Coroutine continue failure" (logged) when the record no
// longer belongs to the behaviour, and true; else CoroutineRun. The manager runs the clean-up only
// when this answers true, so a record freed inside the step is never released twice.
bool ContinueCoroutine(MonoBehaviour* behaviour, Coroutine* coroutine);
// Drops one reference; at zero the record is finished (see above). False when the record was
// deleted.
bool CoroutineRelease(Coroutine* coroutine);

// The pending resumes, for the tests: whether the behaviour has a delayed resume of the record.
bool CoroutineHasPendingResume(MonoBehaviour& behaviour, Coroutine* coroutine);
// Live records of the process (created and not yet deleted).
size_t CoroutineLiveRecordCount();
