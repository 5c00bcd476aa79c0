#pragma once
// The script cache: what the bridge knows about one managed script class, built once per class and
// shared by every MonoScript and MonoBehaviour of that class (and the scripting manager's map, keyed
// by the complement of the class handle). It holds the class, its script kind and the table of the
// class's callback methods, each checked against the signature the engine expects.
//
// Method table: entries 0 to 26 are the fixed callbacks (ScriptMethodSlot; 20 to 26 are filled by
// the animation module through RegisterScriptMethodSlot), then one entry per numbered engine
// message: message ID k is entry kScriptMethodFixedCount + k. Null where the class has no fitting
// method.
//
// Ownership: reference counted. Holders: the manager's map entry, each MonoScript and each
// MonoBehaviour using it. AcquireScriptCache finds or builds one (a new cache starts at 1, the
// reference the map will hold); the caller then calls RetainScriptCache for its own reference, which
// also enters the cache into the map. ReleaseScriptCache drops one; when only the map's reference
// remains the entry is erased and released too, and at zero the record (and its serialization
// command cache) is freed.
//
// Threads: built, retained and released on the main thread, and on the loading thread for script
// behaviours produced while a scene is read (attached to the runtime). The manager's map is shared
// by both: every look-up and change of it here holds one lock, taken only around the map operation
// and the count change, never across a build; m_RefCount changes atomically. A built cache is
// read-only apart from m_CommandCache, which serialization publishes by compare-and-swap from any
// thread (the loser destroys its copy), and an execution order a script asset sets.

#include <atomic>
#include <cstdint>

#include "Runtime/Mono/MonoScriptTypes.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

struct ScriptClassCommandCache;
class Object;

// The kind's warning with the class name ("Unknown" for an empty name); empty for a valid kind.
core::string GetScriptKindErrorMessage(ScriptKind kind, const char* className);

struct MonoScriptCache
{
    std::atomic<int32_t> m_RefCount{1};
    ScriptingClassPtr m_Class = nullptr;
    dynamic_array<ScriptingMethodPtr> m_Methods;
    ScriptKind m_ScriptKind = ScriptKind::kNotInitialized;
    ScriptCacheKey m_Key = 0;
    int32_t m_ExecutionOrder = 0;
    // Set by the animation module as the cache is built: the class is or derives from the state
    // machine behaviour class, and it carries the attribute that shares one instance between animators.
    bool m_IsStateMachineBehaviour = false;
    bool m_SharedBetweenAnimators = false;
    // The managed-serialization command lists of the class; null until the first transfer.
    std::atomic<ScriptClassCommandCache*> m_CommandCache{nullptr};

    MonoScriptCache();
    MonoScriptCache(const MonoScriptCache&) = delete;
    MonoScriptCache& operator=(const MonoScriptCache&) = delete;

    // Null for a slot the table does not hold (a cache with a negative kind has no table).
    ScriptingMethodPtr GetMethod(ScriptMethodSlot slot) const
    {
        return GetMethodAt(static_cast<int32_t>(slot));
    }
    // Message ID k's method, or null.
    ScriptingMethodPtr GetMessageMethod(int32_t messageID) const
    {
        return messageID < 0 ? nullptr : GetMethodAt(kScriptMethodFixedCount + messageID);
    }
    ScriptingMethodPtr GetMethodAt(int32_t index) const
    {
        return index >= 0 && static_cast<size_t>(index) < m_Methods.size()
                   ? m_Methods[static_cast<size_t>(index)]
                   : nullptr;
    }
    bool HasValidKind() const { return IsValidScriptKind(m_ScriptKind); }
};

// The manager's cache for the class, or a new one (count 1, not yet in the map). An existing cache
// takes a non-zero executionOrder. The caller retains it. owner is the log context (may be null).
// Null without a scripting manager.
MonoScriptCache* AcquireScriptCache(ScriptingClassPtr klass, const Object* owner, int32_t executionOrder);
// The manager's cache for the class with the caller's reference taken, found and counted under the
// map's lock, else built (outside it) and entered into the map with its first reference as the
// map's; when another thread entered one for the class meanwhile, that one is shared and the new one
// freed. The form for any thread, and for the loading thread the only one. Null without a manager.
MonoScriptCache* AcquireAndRetainScriptCache(ScriptingClassPtr klass, const Object* owner,
                                             int32_t executionOrder);
// One more reference; enters the cache into the manager's map when its key is not there yet.
void RetainScriptCache(MonoScriptCache* cache);
// One reference less (null does nothing); see the header comment.
void ReleaseScriptCache(MonoScriptCache* cache);
// A new cache for the class (count 1), with its kind, method table and execution order.
MonoScriptCache* BuildScriptCache(ScriptingClassPtr klass, const Object* owner, int32_t executionOrder);

// Signature checkers of fixed entries: the method when it fits, else null (logged).
using ScriptMethodChecker = ScriptingMethodPtr (*)(ScriptingMethodPtr method, ScriptingClassPtr klass,
                                                   const Object* owner);
// Names a fixed entry and sets its checker (null: the plain no-parameter rule). False (logged) for
// an index outside 0 to 26 or a null name. Start-up only.
bool RegisterScriptMethodSlot(int32_t index, ScriptMethodChecker checker, const char* name);
// The name of a fixed entry, or null.
const char* GetScriptMethodSlotName(int32_t index);

// True when the method takes exactly count parameters, each of which expected[i] is or derives from
// (a System.Object parameter takes anything); else logs why and answers false.
bool CheckMethodParameters(ScriptingMethodPtr method, ScriptingClassPtr klass,
                           const ScriptingClassPtr* expected, int32_t count, const Object* owner);
bool CheckMethodParameters2(ScriptingMethodPtr method, ScriptingClassPtr klass, ScriptingClassPtr a,
                            ScriptingClassPtr b, const Object* owner);
bool CheckMethodParameters3(ScriptingMethodPtr method, ScriptingClassPtr klass, ScriptingClassPtr a,
                            ScriptingClassPtr b, ScriptingClassPtr c, const Object* owner);
bool CheckMethodParameters4(ScriptingMethodPtr method, ScriptingClassPtr klass, ScriptingClassPtr a,
                            ScriptingClassPtr b, ScriptingClassPtr c, ScriptingClassPtr d,
                            const Object* owner);
ScriptingMethodPtr CheckOnRenderImageSignature(ScriptingMethodPtr method, ScriptingClassPtr klass,
                                               const Object* owner);
ScriptingMethodPtr CheckOnAudioFilterReadSignature(ScriptingMethodPtr method, ScriptingClassPtr klass,
                                                   const Object* owner);
// The method's return type's class is exactly the common classes' IEnumerator class.
struct CommonScriptingClasses;
bool MethodReturnsClass(ScriptingMethodPtr method, const CommonScriptingClasses& common);

// Runs the built-script-cache callbacks (kGlobalCallbackScriptCacheBuilt, arguments (MonoScriptCache*)).
void CallScriptCacheBuiltCallbacks(MonoScriptCache* cache);
