#pragma once
// Calling methods of a behaviour's script instance from native code: without arguments, by name,
// with one loosely typed argument (SendMessage, StartCoroutine by name, animation events), and as
// engine messages (the MessageHandler's default handler for script behaviours: message ID k is
// entry kScriptMethodFixedCount + k of the behaviour's method table). A method that returns an
// IEnumerator starts a coroutine.
//
// One-argument calls convert between the numeric primitives natively (int32, float and double into
// one another; a float or double into int32 truncates toward zero, saturating at the int32 range,
// NaN giving 0); every other mismatch goes to the managed SetupCoroutine.InvokeMember, which
// converts or raises.
//
// Threads: main thread only.

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

class Object;
class MonoBehaviour;
struct MessageData;
struct Coroutine;

// Invokes the method with no arguments (any the method does not declare are dropped); an escaping
// exception is logged with the behaviour as context. True when no exception escaped. A null method
// is reported by the invocation and answers false.
bool MonoBehaviourCallMethod(MonoBehaviour& behaviour, ScriptingMethodPtr method);
// The parameterless method of that name (base classes included): called, true. None: false.
bool MonoBehaviourCallMethodByName(MonoBehaviour& behaviour, const char* name);
// The instance method of that name (base classes included); null without a script instance.
ScriptingMethodPtr MonoBehaviourFindMethod(const MonoBehaviour& behaviour, const char* name);
// Calls the method with the argument (null: none) as described above; an escaping exception is
// returned through `exception` (never logged here). An argument-count mismatch is logged and calls
// nothing. The method's result, or null.
ScriptingObjectPtr MonoBehaviourInvokeWithArgument(MonoBehaviour& behaviour, ScriptingMethodPtr method,
                                                   ScriptingObjectPtr argument,
                                                   ScriptingExceptionPtr* exception);
// MonoBehaviourInvokeWithArgument; the exception is logged (null returned); an IEnumerator result
// starts a coroutine, whose record is returned (null when it ended at once or none started).
Coroutine* MonoBehaviourCallMethodOrCoroutine(MonoBehaviour& behaviour, ScriptingMethodPtr method,
                                              ScriptingObjectPtr argument);

// The message handler of script behaviours (MessageCallback / MessageAcceptCheck shapes). A message
// with option 4 reaches enabled behaviours only. Exceptions are logged with the behaviour as
// context and do not stop the dispatch to other components.
void MonoBehaviourHandleNotifyMessage(Object* receiver, int32_t messageID, MessageData& data);
bool MonoBehaviourCanHandleMessage(Object* receiver, int32_t messageID);
// Bit ID for every script message with option 8 and an ID below 32 that the behaviour's script
// implements; 0 without a script instance.
uint32_t MonoBehaviourGetSupportedMessageMask(const MonoBehaviour& behaviour);
