#pragma once
// Calling managed methods from native code. A ScriptingInvocation is a stack record: the argument list
// (at most kMaxScriptingArguments typed arguments), the method, the target (none for a static call), a
// second target used when the first is null, the instance ID a logged exception refers to, and whether
// an escaping exception is logged. Managed exceptions never propagate into native code: they come back
// through the exception out-pointer and, unless the caller cleared the log-exception flag, are logged
// with LogManagedException (ScriptingExceptions.h).
//
// Value arguments live in the list's own slots and each argument pointer points at its own slot, so a
// list is copied only through its copy constructor or assignment (never memcpy): the copy repoints the
// slots. Object, string, array, structure and out-pointer arguments are held as given; the caller keeps
// a structure or out storage alive for the call, and managed objects are kept alive by the stack the
// record lives on. Building and running an invocation allocates nothing on the native side.
//
// Any thread attached to the runtime.

#include <cstddef>
#include <cstdint>

#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "ScriptingRuntime/Invoke.h"

inline constexpr size_t kMaxScriptingArguments = 12;

// Argument kinds; the values are the bridge's own numbering (32-bit codes).
enum class ScriptingArgumentKind : int32_t
{
    kBoolean = 0,
    kInt32 = 1,
    kFloat = 2,
    kDouble = 3,
    kString = 4,
    kManagedObject = 5,
    kStruct = 6,
    kArray = 7,
    kEnum = 8,
    kInt64 = 9,
    kIntPtr = 10,
    kUInt64 = 11,
    kOutPointer = 12,
};

// How the runtime receives the arguments: the argument pointers as they are, or converted to the
// method's parameter types (values boxed, by-reference parameters written back after the call).
enum class ScriptingInvokeConversion : uint8_t
{
    kAsGiven,
    kConvert,
};

struct ScriptingArguments
{
    ScriptingArguments() = default;
    // ScriptingArgumentsCopyConstruct.
    ScriptingArguments(const ScriptingArguments& other);
    // ScriptingArgumentsAssign.
    ScriptingArguments& operator=(const ScriptingArguments& other);

    // Storage of the arguments passed by value.
    uint64_t values[kMaxScriptingArguments] = {};
    // What the runtime receives, one per argument: the address of the slot for a value, the object for
    // a string, object or array, the caller's address for a structure or an out pointer.
    void* pointers[kMaxScriptingArguments] = {};
    ScriptingArgumentKind kinds[kMaxScriptingArguments] = {};
    uint32_t count = 0;
    // Set when an argument was refused because the list was full; the count check then fails and the
    // invocation refuses to run.
    bool overflowed = false;
};

struct ScriptingInvocation
{
    ScriptingArguments arguments;
    ScriptingMethodPtr method = nullptr;
    // The object for an instance method, null for a static one. For a method declared by a value
    // type: the address of the value itself (the runtime receives it as a box whose data starts there).
    ScriptingObjectPtr target = nullptr;
    // Used as the target when the target is null.
    ScriptingObjectPtr secondTarget = nullptr;
    int32_t contextInstanceID = 0; // the engine object a logged exception refers to
    bool logException = true;
    // Optional, for logging only: the script class and method being run on its behalf (a coroutine
    // step runs SetupCoroutine.InvokeMoveNext for the enumerator's MoveNext). When set, a logged
    // exception without a stack trace of its own names them as its frame ("Namespace.Class:Method").
    ScriptingClassPtr logClass = nullptr;
    ScriptingMethodPtr logMethod = nullptr;
};

// Sets the optional (class, method) pair used when an exception is logged.
void ScriptingInvocationSetLogFrame(ScriptingInvocation& invocation, ScriptingClassPtr klass,
                                    ScriptingMethodPtr method);
// The frame text of the pair: "Namespace.Class:Method" (no namespace part for the global one, "?"
// for a missing class or method); empty when neither is set.
void ScriptingInvocationFormatLogFrame(const ScriptingInvocation& invocation, core::string& out);

// Argument list. Every add stores the argument as the next one; a 13th argument is refused, logged
// once per list, and marks the list as overflowed.
void ScriptingArgumentsInit(ScriptingArguments& arguments);
void ScriptingArgumentsAddBoolean(ScriptingArguments& arguments, bool value);
void ScriptingArgumentsAddInt(ScriptingArguments& arguments, int32_t value);
void ScriptingArgumentsAddFloat(ScriptingArguments& arguments, float value);
void ScriptingArgumentsAddDouble(ScriptingArguments& arguments, double value);
void ScriptingArgumentsAddInt64(ScriptingArguments& arguments, int64_t value);
void ScriptingArgumentsAddUInt64(ScriptingArguments& arguments, uint64_t value);
void ScriptingArgumentsAddIntPtr(ScriptingArguments& arguments, void* value);
// Passed exactly like an int; listed with kind kEnum.
void ScriptingArgumentsAddEnum(ScriptingArguments& arguments, int32_t value);
// A new managed string from UTF-8 (null gives a null string argument). Needs an attached thread.
void ScriptingArgumentsAddString(ScriptingArguments& arguments, const char* utf8);
void ScriptingArgumentsAddManagedString(ScriptingArguments& arguments, scripting::String* string);
void ScriptingArgumentsAddManagedObject(ScriptingArguments& arguments, ScriptingObjectPtr object);
void ScriptingArgumentsAddArray(ScriptingArguments& arguments, ScriptingArrayPtr array);
// The value stays in the caller's memory, which must outlive the call.
void ScriptingArgumentsAddStruct(ScriptingArguments& arguments, const void* value);
// The address of caller storage the method writes (a ScriptingObjectPtr slot for an out string or
// object, a value of the parameter's type otherwise).
void ScriptingArgumentsAddOutPointer(ScriptingArguments& arguments, void* storage);
uint32_t ScriptingArgumentsCount(const ScriptingArguments& arguments);
// Copies argument by argument: a boolean byte is normalised to 0 or 1, every slot-stored argument of
// the destination points at the destination's own slot, pointer arguments are copied as they are.
void ScriptingArgumentsCopy(ScriptingArguments& destination, const ScriptingArguments& source);
// ScriptingArgumentsCopy into a list that is being made (its storage holds nothing yet).
void ScriptingArgumentsCopyConstruct(ScriptingArguments& destination, const ScriptingArguments& source);
// ScriptingArgumentsCopy, with no effect when both are the same list.
void ScriptingArgumentsAssign(ScriptingArguments& destination, const ScriptingArguments& source);

// Initialisers: the argument list cleared, no second target, log context 0, exceptions logged.
void ScriptingInvocationInit(ScriptingInvocation& invocation, ScriptingMethodPtr method);
void ScriptingInvocationInitWithObject(ScriptingInvocation& invocation, ScriptingObjectPtr object,
                                       ScriptingMethodPtr method);
// The method found on the object's class by name with any parameter count, base classes included;
// the object is the target. A null object or a missing method leaves no method.
void ScriptingInvocationInitForMethodName(ScriptingInvocation& invocation, ScriptingObjectPtr object,
                                          const char* methodName);
// ScriptingInvocationInitForMethodName under its second name.
void ScriptingInvocationInitForMethodNameStub(ScriptingInvocation& invocation, ScriptingObjectPtr object,
                                              const char* methodName);
// The method found silently by assembly, namespace, class (no nested path) and name; no target.
void ScriptingInvocationInitByName(ScriptingInvocation& invocation, const char* assemblyFileName,
                                   const char* nameSpace, const char* className, const char* methodName);
// The class's method by name with any parameter count, base classes included; no target.
void ScriptingInvocationInitForClassMethod(ScriptingInvocation& invocation, ScriptingClassPtr klass,
                                           const char* methodName);

// Runs the invocation and returns the managed result (a box for value results, the object for
// reference results, null for void). `exception`, when given, receives null or the raised exception;
// on an exception the result is null and, with the log-exception flag set, the exception is logged
// with the record's log context. A null method, an overflowed argument list or (with kConvert) an
// argument that cannot be converted logs an error and returns null without calling anything.
// Inline (below): the common call is a few tests and the runtime's call.
inline ScriptingObjectPtr
ScriptingInvocationInvoke(ScriptingInvocation& invocation, ScriptingExceptionPtr* exception,
                          ScriptingInvokeConversion conversion = ScriptingInvokeConversion::kAsGiven);
// ScriptingInvocationInvoke for callers that want an object result.
ScriptingObjectPtr
ScriptingInvocationInvokeObject(ScriptingInvocation& invocation, ScriptingExceptionPtr* exception,
                                ScriptingInvokeConversion conversion = ScriptingInvokeConversion::kAsGiven);
// The result as an array: null for no result or an exception; a result that is not an array is
// logged and gives null.
ScriptingArrayPtr
ScriptingInvocationInvokeArray(ScriptingInvocation& invocation, ScriptingExceptionPtr* exception,
                               ScriptingInvokeConversion conversion = ScriptingInvokeConversion::kAsGiven);
// The result as a string: null for no result, an exception or a result that is not a string.
scripting::String*
ScriptingInvocationInvokeString(ScriptingInvocation& invocation, ScriptingExceptionPtr* exception,
                                ScriptingInvokeConversion conversion = ScriptingInvokeConversion::kAsGiven);
// False when an exception came back or nothing ran, else whether the returned boolean's byte is not 0.
// A result that is not a boolean is logged and gives false.
bool ScriptingInvocationInvokeBool(
    ScriptingInvocation& invocation, ScriptingExceptionPtr* exception,
    ScriptingInvokeConversion conversion = ScriptingInvokeConversion::kAsGiven);
// 0 when an exception came back or nothing ran, else the returned 32-bit value (a 32-bit integer,
// unsigned integer or enum box; any other result is logged and gives 0).
int32_t
ScriptingInvocationInvokeInt(ScriptingInvocation& invocation, ScriptingExceptionPtr* exception,
                             ScriptingInvokeConversion conversion = ScriptingInvokeConversion::kAsGiven);

// With a method: whether its parameter count equals the argument count (an overflowed list never
// matches). Without one: logs "Failed to call function because it was null" and gives false.
bool ScriptingInvocationCheck(const ScriptingInvocation& invocation);
// ScriptingInvocationCheck, then ScriptingInvocationInvoke without conversion; null when the check
// fails. A null `exception` still receives nothing: a local slot takes it.
ScriptingObjectPtr ScriptingInvocationInvokeChecked(ScriptingInvocation& invocation,
                                                    ScriptingExceptionPtr* exception);
bool ScriptingInvocationArgumentCountMatches(const ScriptingInvocation& invocation,
                                             ScriptingMethodPtr method);
// Lowers the argument count to the method's parameter count when the record has more arguments;
// returns the parameter count. Used before calling script methods that may declare fewer parameters
// than the engine passes.
uint32_t ScriptingInvocationTrimArguments(ScriptingInvocation& invocation, ScriptingMethodPtr method);
uint32_t ScriptingInvocationTrimToMethod(ScriptingInvocation& invocation);

// The runtime call underneath: the method on the target (already resolved: the caller's value
// address for a value-type method) with the list's arguments. `exception` receives null or the raised
// exception; without it the exception is logged.
ScriptingObjectPtr ScriptingMethodInvoke(ScriptingMethodPtr method, void* target,
                                         const ScriptingArguments& arguments,
                                         ScriptingExceptionPtr* exception,
                                         ScriptingInvokeConversion conversion);

// The out-of-line halves of ScriptingInvocationInvoke; callers use ScriptingInvocationInvoke.
// A record without a method, with an overflowed list, or a converting call.
ScriptingObjectPtr ScriptingInvocationInvokeUncommon(ScriptingInvocation& invocation,
                                                     ScriptingExceptionPtr* exception,
                                                     ScriptingInvokeConversion conversion);
// An exception came back: logged as the record asks; gives the null result.
std::nullptr_t ScriptingInvocationRaised(const ScriptingInvocation& invocation, ScriptingExceptionPtr raised);

// The target the runtime receives (the record has a method): the target or else the second target;
// for a method declared by a value type the value's address is handed over as a box.
inline void* ScriptingInvocationResolveTarget(const ScriptingInvocation& invocation)
{
    ScriptingObjectPtr target = invocation.target != nullptr ? invocation.target : invocation.secondTarget;
    if (target == nullptr)
        return nullptr;
    const scripting::ClassRecord* declaring = invocation.method->m_Class;
    if (declaring == nullptr ||
        (declaring->m_Kind != scripting::ClassKind::kValueType && declaring->m_Kind != scripting::ClassKind::kEnum))
        return target;
    return reinterpret_cast<unsigned char*>(target) - scripting::kBoxedDataOffset;
}

inline ScriptingObjectPtr ScriptingInvocationInvoke(ScriptingInvocation& invocation,
                                                    ScriptingExceptionPtr* exception,
                                                    ScriptingInvokeConversion conversion)
{
    // One test for everything the common call never meets.
    if (invocation.method == nullptr || invocation.arguments.overflowed ||
        conversion != ScriptingInvokeConversion::kAsGiven) [[unlikely]]
        return ScriptingInvocationInvokeUncommon(invocation, exception, conversion);
    ScriptingExceptionPtr raised = nullptr;
    ScriptingObjectPtr result =
        scripting::RuntimeInvoke(invocation.method, ScriptingInvocationResolveTarget(invocation),
                                 invocation.arguments.pointers, invocation.arguments.count, &raised);
    // Written once, after the call: null or the raised exception.
    if (exception != nullptr)
        *exception = raised;
    if (raised == nullptr) [[likely]]
        return result;
    return ScriptingInvocationRaised(invocation, raised);
}
