#pragma once
// How a MonoBehaviour gets its script: setting m_Script or a script class, acquiring the shared
// script cache, creating (or binding a given) managed script instance and reporting scripts that
// are missing or broken. The behaviour's five transfers live in MonoBehaviour.cpp and call these:
// a read sets the script first, so the instance exists before its fields arrive.
//
// States: no script (no cache, no instance) -> bound (cache and instance). Rebinding releases the
// previous instance link and cache first. A broken class leaves a cache of negative kind, no method
// table and no instance, so every callback is skipped.
//
// Warnings are logged only while the player is playing (IsPlaying), with the behaviour as context.
//
// Threads: main thread, except MonoBehaviourSetUpProduced, which the persistent manager also runs
// on the loading thread (attached to the runtime) for a behaviour it produces there: the class
// comes from the script's stored names, the shared cache is taken under the map's lock
// (AcquireAndRetainScriptCache) and the instance is constructed on that thread. The object-table
// lock is taken only to resolve m_Script for a name.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"

class GameObject;
class MonoBehaviour;
class Object;

// The same script again only re-checks for a missing script; otherwise m_Script becomes the script
// when it may be assigned (else 0) and the behaviour is rebuilt for its class. instance (may be
// null) is bound instead of constructing a new one.
void MonoBehaviourSetScript(MonoBehaviour& behaviour, PPtr<MonoScript> script, ScriptingObjectPtr instance);
// Null class: the missing-script check. Else the class's script asset (FindMonoScriptForInstantiation)
// through MonoBehaviourSetScript, or the class itself without an asset.
void MonoBehaviourSetScriptClass(MonoBehaviour& behaviour, ScriptingClassPtr klass,
                                 ScriptingObjectPtr instance);
// The source's resolved script, else its class.
void MonoBehaviourCopyScriptFrom(MonoBehaviour& behaviour, const MonoBehaviour& source);
// Whether the script may be put on the behaviour: scriptable-object scripts never go on a game
// object and a scriptable object never becomes a script behaviour.
bool MonoBehaviourCanAssignScript(const MonoBehaviour& behaviour, PPtr<MonoScript> script);
// Leaves the managers around the rebuild when the behaviour is in them.
void MonoBehaviourSetScriptClassAndRebuild(MonoBehaviour& behaviour, ScriptingClassPtr klass,
                                           ScriptingObjectPtr instance);
void MonoBehaviourRebuildMonoInstance(MonoBehaviour& behaviour, ScriptingClassPtr klass,
                                      ScriptingObjectPtr instance, MonoScript* script);
void MonoBehaviourReleaseMonoInstance(MonoBehaviour& behaviour);

// A script behaviour of the class, without a script asset, added to the game object and brought up
// as an added component is: produced, attached (disabled first when asked), bound to the class, reset
// and awoken. madeID (may be null) receives the new behaviour's instance ID as soon as it exists, so
// a caller that destroys what it made has it even when a later step fails. Null when a step fails or
// the behaviour was destroyed while it was bound or woke.
MonoBehaviour* AddScriptBehaviourOfClass(GameObject& gameObject, ScriptingClassPtr klass, bool enabled = true,
                                         int32_t* madeID = nullptr);
void MonoBehaviourAcquireScriptCache(MonoBehaviour& behaviour, ScriptingClassPtr klass, MonoScript* script);
void MonoBehaviourCheckMissingScript(const MonoBehaviour& behaviour);
core::string MonoBehaviourGetScriptFullClassName(const MonoBehaviour& behaviour);
// The persistent manager's script step for a produced behaviour (installed at MonoBehaviour's class
// initialisation): m_Script becomes the script ID and the behaviour is rebuilt for the script's class
// (none without a script object), so its instance exists before its fields are read.
void MonoBehaviourSetUpProduced(Object& behaviour, int32_t scriptInstanceID, Object* script);
// The object's two reset steps, then (awake) AwakeFromLoad with kAwakeAfterAddOrClone.
void ResetAndAwakeFromScript(Object& object, bool awake);

// The script side of adding components (GameObjectUtility's AddComponentScriptServices) as far as
// scripts and behaviours answer it: finding scripts, their validity and class, binding a new
// behaviour, the being-destroyed flag, and the attribute queries: the required component classes
// (GetScriptRequiredComponents; empty entries and types without a class left out) and the class carrying the
// disallow-multiple attribute. Installed at MonoBehaviour's class initialisation, removed at its
// clean-up.
void InstallMonoBehaviourAddComponentServices();
void RemoveMonoBehaviourAddComponentServices();
// The System.Type array of the class's require-component attributes (the attribute helper's
// GetRequiredComponents; a single attribute's answer keeps its empty entries), or null: none, a null
// class, or an exception (logged).
ScriptingArrayPtr GetScriptRequiredComponents(ScriptingClassPtr klass);

// Logged texts.
inline constexpr const char* kMissingScriptWarning =
    "The referenced script on this Behaviour (Game Object '%s') is missing!";
inline constexpr const char* kCouldNotInstantiateWarning =
    "The script behaviour '%s' could not be instantiated!";
