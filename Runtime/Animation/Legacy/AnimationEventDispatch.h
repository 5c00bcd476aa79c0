#pragma once
// Firing one animation event at the script behaviours of the game object that plays the clip, and
// the managed AnimationEvent record a receiver may take.
//
// FireEvent calls the method the event names on every script behaviour of the source component's
// game object, in component order. The method is the first of that name in the behaviour's class
// chain, whatever its parameters; it takes nothing, or one float (floatParameter), int
// (intParameter), string (data), AnimationEvent (a new record per receiver), engine object
// (objectReferenceParameter, null when empty or unresolved; its class must fit the parameter) or
// enumeration (intParameter). Any other signature is refused with an error naming the method and
// the class, and the other behaviours are still called. A method returning an IEnumerator starts a
// coroutine. While a method runs, objects cannot be destroyed immediately.
//
// Threads: main thread only.

#include "Runtime/Animation/Assets/AnimationEvent.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class Component;
class AnimationState;
struct AnimatorStateInfo;
struct AnimatorClipInfo;

// False when the source's game object is not active in the hierarchy (nothing is called) or there
// is no source; true otherwise, whether or not a method was found.
bool FireEvent(const AnimationEvent& event, Component* source, AnimationState* stateSender,
               const AnimatorStateInfo* stateInfo, const AnimatorClipInfo* clipInfo);

// Fills a managed AnimationEvent from the record and its dispatch fields: the source is 1 for a
// legacy state, else 2 with animator clip information, else 0.
void ConvertEventToManaged(const AnimationEvent& event, ScriptingObjectPtr managed);

// The animator's event sender over FireEvent (target: the animator; the context's records are an
// AnimatorStateInfo and an AnimatorClipInfo). Installed by InstallAnimationEventDispatch.
void SendAnimationEventToScripts(const AnimationEvent& event, Object* target, Object* extra,
                                 const AnimationEventContext& context);
void InstallAnimationEventDispatch();
void RemoveAnimationEventDispatch();
