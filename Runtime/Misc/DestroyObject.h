#pragma once
// Destroying engine objects under the scene rules. DestroyObjectImmediately removes an object now: a
// game object with its whole transform subtree and every component, a single component (after the
// checks that keep its game object consistent), or any other object. Refusals log an error with the
// exact text (the object, or its game object, as context where one is named) and leave the object
// untouched: while it or its game object is being activated or deactivated, while it is already being
// destroyed, while immediate destruction is forbidden (GlobalStateFlags::kForbidImmediateDestroy),
// for transforms, and for components other components depend on (unless forced).
//
// A game object's subtree is destroyed in two halves: on the calling thread every game object is
// deactivated, marked as being destroyed and told so through its components, the subtree leaves its
// parent, and every object is detached from the engine in delete batches of up to 256
// (BatchDeleteObjects.h); the destructors run later on the "BatchDeleteObjects" thread (at once on
// the calling thread while that thread is stopped). The object tables are cleaned afterwards.
//
// Delayed destruction (DestroyObjectDelayed in DelayedCallManager.h) runs DestroyObjectImmediately
// without force: this unit installs it there when the program starts.
//
// Scripts: a script behaviour's being-destroyed flag and its script name come through the
// AddComponentScriptServices table (GameObjectUtility.h); without it no behaviour is being destroyed.
//
// Threads: main thread only.

#include <cstdint>

#include "Runtime/Utilities/CoreString.h"

class Object;
class Component;
class GameObject;
struct RuntimeTypeRecord;

// Hide-flag value of an object that scripts may not destroy at this time (object bit 0x80000).
inline constexpr uint32_t kHideFlagDontDestroyFromScript = 64;

// Destroys the object now (null does nothing). force skips only the dependency check of components.
void DestroyObjectImmediately(Object* object, bool force = false);

// The guard in front of script destruction, immediate or delayed: false (logged) when the object
// carries kHideFlagDontDestroyFromScript, else true.
bool CheckDestroyAllowed(Object* object);

// Whether the component may be removed from its game object: not when it is not on one, not for
// Transform itself, and not when it is the last of its kind (class; for script behaviours, script)
// and another component requires its class (unless replacement, when given, satisfies that
// requirement). On refusal the text goes into error (when given); on success error becomes empty.
bool CanRemoveComponent(Component& component, const RuntimeTypeRecord* replacement, core::string* error);
// The same with Transform as the replacement for a transform (or subclass), else none.
bool CanRemoveComponent(Component& component);

// Destroys the game object with every descendant and every component (see above). Subtrees being
// activated or deactivated are skipped with an error.
void DestroyGameObjectHierarchy(GameObject& gameObject);
