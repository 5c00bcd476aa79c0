#pragma once
// The internal calls of GameObject, Component and Behaviour (GameObjectIcalls.cpp registers them from
// their member tables) and the two hand-written helpers they share with other bindings: creating a game
// object with its transform, and adding a component by managed type under the engine's rules.
// Coroutine.ReleaseCoroutine is with MonoBehaviour's coroutine calls (MonoBehaviourIcalls.cpp).
//
// Threads: main thread only (the callers'); nothing here locks. Binding a wrapper takes the
// object-table lock itself.

#include <cstddef>

#include "Runtime/Scripting/ScriptingTypes.h"

class GameObject;
class ScriptingManager;
struct RuntimeTypeRecord;

// Name given to a game object created without one.
inline constexpr const char* kDefaultGameObjectName = "New Game Object";

// The component fast path stores its answer in the slot of this size just before the address it is
// given (one managed reference; the managed caller lays out its frame record the same way).
inline constexpr size_t kComponentFastPathSlotSize = kScriptingReferenceSize;

// A new active game object with one component, its Transform, named `name` (NUL-terminated), or
// kDefaultGameObjectName for null. Null only when the game object cannot be created (logged).
GameObject* CreateGameObjectWithName(const char* name);

// Adds a component of the managed type to the game object and returns its wrapper, or null:
// - a type without a class: warning "AddComponent asking for invalid type";
// - MonoBehaviour itself: error "AddComponent with MonoBehaviour is not allowed. ...";
// - a script class (derived from MonoBehaviour): its script is found in the scripting manager's list,
//   or made when there is none, and the behaviour added with it;
// - any other class maps by its name (without namespace) to an engine type; none: warning
//   "AddComponent asking for "<name>" which is not a Durez engine type.".
// A refusal by the engine's rules is logged as a plain message with its reason. Every message has the
// game object as context (looked up again by instance ID, none once it is gone).
ScriptingObjectPtr AddComponentChecked(GameObject& gameObject, ScriptingObjectPtr systemType);

// The wrapper of the game object's transform (its first component), or null without one.
ScriptingObjectPtr GameObjectTransformWrapper(GameObject& gameObject);

// ScriptingClassToNativeType, remembered in the class record's engine-data word (ClassEngineData.h),
// which this unit owns: the word holds g_NativeTypeMapsStamp and the type's runtime index range, and is
// used only while the stamp is unchanged (any manager's map build or destruction moves it on), so it
// outlives no table. Classes without a native type are not remembered. Any thread (relaxed word;
// racing writers store the same value).
const RuntimeTypeRecord* NativeTypeOfClassCached(const ScriptingManager& manager, ScriptingClassPtr klass);

// Stores `component` in the fast-path slot that ends at `slotEnd` (null: nothing stored).
void StoreComponentFastPathResult(void* slotEnd, ScriptingObjectPtr component);
