#pragma once
// Internal calls of RazezAraruz.MonoBehaviour (MonoBehaviourIcalls.cpp): coroutines, the Invoke family,
// the use-GUI-layout switch, the script class name and the script-behaviour test. The receiver check
// every member makes is shared here.
//
// Threads: the main thread (the delayed-call manager and the coroutine lists are its own).

#include "Runtime/Scripting/ScriptingTypes.h"

class MonoBehaviour;

// The script behaviour behind a wrapper. A null wrapper or one whose native object is gone raises
// NullReferenceException (no message); a native object that is not a script behaviour raises
// ArgumentException kNotAScriptBehaviourMessage.
MonoBehaviour& ScriptBehaviourOrThrow(ScriptingObjectPtr wrapper);

inline constexpr const char* kNotAScriptBehaviourMessage = "The object is not a script behaviour.";
