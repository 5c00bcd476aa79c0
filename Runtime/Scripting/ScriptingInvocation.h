#pragma once
// Calling managed methods from native code. A ScriptingInvocation is a stack record: the method, the
// target (none for a static call), up to kMaxScriptingArguments arguments and whether a managed
// exception the call raises is logged. Managed exceptions never propagate into native code: they come
// back through the exception out-pointer, or are logged when none is given.
//
// Keep invocations on the stack (the collector scans it; object arguments live in the record).
// Any thread attached to the runtime.

#include <cstddef>
#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

inline constexpr size_t kMaxScriptingArguments = 12;

// Argument kinds; the values are the bridge's own numbering.
enum class ScriptingArgumentKind : uint8_t
{
    kBool = 0,
    kInt32 = 1,
    kFloat = 2,
    kManagedObject = 5,
    kEnum = 8,
    kInt64 = 9,
    kReference = 10,
};

struct ScriptingArguments
{
    // Value arguments keep their value here; object and by-reference arguments keep their pointer.
    uint64_t values[kMaxScriptingArguments] = {};
    void* pointers[kMaxScriptingArguments] = {};
    ScriptingArgumentKind kinds[kMaxScriptingArguments] = {};
    size_t count = 0;
    // Set when an argument did not fit; the invocation then refuses to run.
    bool overflowed = false;
};

struct ScriptingInvocation
{
    ScriptingMethodPtr method = nullptr;
    ScriptingObjectPtr target = nullptr;
    ScriptingArguments arguments;
    bool logException = true;
    int32_t contextInstanceID = 0; // the object named with a logged exception
};

// Prepares a static invocation: empty argument list, no target, exceptions logged.
void ScriptingInvocationInit(ScriptingInvocation& invocation, ScriptingMethodPtr method);

void ScriptingArgumentsAddBool(ScriptingArguments& arguments, bool value);
void ScriptingArgumentsAddInt32(ScriptingArguments& arguments, int32_t value);
void ScriptingArgumentsAddFloat(ScriptingArguments& arguments, float value);
void ScriptingArgumentsAddEnum(ScriptingArguments& arguments, int32_t value);
void ScriptingArgumentsAddInt64(ScriptingArguments& arguments, int64_t value);
void ScriptingArgumentsAddManagedObject(ScriptingArguments& arguments, ScriptingObjectPtr object);
// The managed method receives the address and may write through it.
void ScriptingArgumentsAddReference(ScriptingArguments& arguments, void* address);

// Runs the invocation and returns the managed result (a box for value results, null for void).
// Writes null or the raised exception through `exception` when it is given; on an exception the
// result is null and, with the log-exception flag set, the exception is logged. A null method or an
// argument overflow logs an error and returns null without calling anything.
ScriptingObjectPtr ScriptingInvocationInvoke(ScriptingInvocation& invocation,
                                             ScriptingExceptionPtr* exception);
// ScriptingInvocationInvoke, then false when an exception was raised (or nothing ran), else the
// boolean the method returned.
bool ScriptingInvocationInvokeBool(ScriptingInvocation& invocation, ScriptingExceptionPtr* exception);

// Logs a managed exception as an error: its class, message and stack trace, with the context object.
void LogManagedException(ScriptingExceptionPtr exception, int32_t contextInstanceID);
