/*
 * Builds a list of typed arguments, binds it to a method and a target, runs the call, and turns a
 * managed exception into an out value and a log entry. Each add reserves an index through Reserve,
 * then stores a value in its slot or an address as given. An initialiser comes first because it
 * resets the list, then the adds, then an invoke call. The invoke passes the argument pointers
 * directly or goes through InvokeConverted, which boxes them, calls, and copies by-reference
 * results back. The array, string, boolean and integer variants check the class of the result
 * before reading it.
 */
#include "Runtime/Scripting/ScriptingInvocation.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/RuntimeLayout.h"

namespace
{
// Separates kinds whose value sits in the list's own values array from kinds whose pointer leads
// to an object or to caller memory. The pointer kinds are named and the rest fall to the default,
// so a new pointer kind must be added here; otherwise ScriptingArgumentsCopy would repoint it at a
// slot and lose its address.
bool IsSlotKind(ScriptingArgumentKind kind)
{
    switch (kind)
    {
        case ScriptingArgumentKind::kString:
        case ScriptingArgumentKind::kManagedObject:
        case ScriptingArgumentKind::kStruct:
        case ScriptingArgumentKind::kArray:
        case ScriptingArgumentKind::kOutPointer:
            return false;
        default:
            return true;
    }
}

// The next argument's index, or false (logged once per list) when the list is full.
bool Reserve(ScriptingArguments& arguments, uint32_t& index)
{
    // After 12 adds count is 12. A 13th add leaves count and the stored arguments alone and sets
    // overflowed, which stays set until the list is initialised or copied over.
    if (arguments.count >= kMaxScriptingArguments)
    {
        if (!arguments.overflowed)
            ErrorStringMsg("A scripting invocation takes at most %zu arguments; the argument %u was refused",
                           kMaxScriptingArguments, arguments.count + 1);
        arguments.overflowed = true;
        return false;
    }
    index = arguments.count++;
    return true;
}

// Writes the value's bytes at the start of its slot and records the slot's address as the argument
// pointer. The width of T has to agree with what SlotBytes gives for the kind, because a copy of
// the list moves that many bytes.
template <class T>
void AddValue(ScriptingArguments& arguments, ScriptingArgumentKind kind, T value)
{
    static_assert(sizeof(T) <= sizeof(uint64_t));
    uint32_t index = 0;
    if (!Reserve(arguments, index))
        return;
    // A boolean or a 4-byte value fills just part of the slot, and ScriptingArgumentsInit does not
    // clear the slots, so a reused list could otherwise keep bytes of an older, wider value here.
    arguments.values[index] = 0;
    std::memcpy(&arguments.values[index], &value, sizeof(T));
    arguments.pointers[index] = &arguments.values[index];
    arguments.kinds[index] = kind;
}

// Keeps the address as given and does not touch the slot in values. A null pointer still counts as
// an argument, so the arguments after it keep their positions.
void AddPointer(ScriptingArguments& arguments, ScriptingArgumentKind kind, const void* pointer)
{
    uint32_t index = 0;
    if (!Reserve(arguments, index))
        return;
    arguments.pointers[index] = const_cast<void*>(pointer);
    arguments.kinds[index] = kind;
}

// Bytes a slot kind keeps in its slot.
size_t SlotBytes(ScriptingArgumentKind kind)
{
    switch (kind)
    {
        case ScriptingArgumentKind::kBoolean:
            return 1;
        case ScriptingArgumentKind::kInt32:
        case ScriptingArgumentKind::kFloat:
        case ScriptingArgumentKind::kEnum:
            return sizeof(int32_t);
        case ScriptingArgumentKind::kIntPtr:
            return scripting::kIntPtrSize;
        // Double, Int64 and UInt64 fill the whole slot. Pointer kinds keep nothing in a slot, and
        // ScriptingArgumentsCopy handles them before it asks for a size.
        default:
            return sizeof(uint64_t);
    }
}

// Picks the class used to box a slot value when the parameter is not a value type. An enum
// argument becomes an Int32 box, since the list records its number but not its enum type. A kind
// without a class gives null, which ConvertArgument refuses.
ScriptingClassPtr NaturalClassOf(ScriptingArgumentKind kind)
{
    switch (kind)
    {
        case ScriptingArgumentKind::kBoolean:
            return scripting::BooleanClass();
        case ScriptingArgumentKind::kInt32:
        case ScriptingArgumentKind::kEnum:
            return scripting::Int32Class();
        case ScriptingArgumentKind::kFloat:
            return scripting::SingleClass();
        case ScriptingArgumentKind::kDouble:
            return scripting::DoubleClass();
        case ScriptingArgumentKind::kInt64:
            return scripting::Int64Class();
        case ScriptingArgumentKind::kIntPtr:
            return scripting::IntPtrClass();
        case ScriptingArgumentKind::kUInt64:
            return scripting::UInt64Class();
        default:
            return nullptr;
    }
}

// Boxes and write-backs of a converted call; lives on the caller's stack, which the collector scans.
struct ConvertedArguments
{
    // Starts out null, so an entry that ConvertArgument never fills is passed as null. WriteBack
    // reads the entries again after the call, so the array has to last until then.
    ScriptingObjectPtr objects[kMaxScriptingArguments] = {};
};

// Turns argument i into the object that RuntimeInvokeBoxed receives. Strings, objects and arrays
// pass through, an out pointer to a reference gives the reference stored there, and the rest is
// boxed. The index must be below the method's parameter count, which the loop in InvokeConverted
// ensures. False means the method must not be called.
bool ConvertArgument(ScriptingMethodPtr method, const ScriptingArguments& arguments, uint32_t i,
                     ScriptingObjectPtr& converted)
{
    const scripting::TypeRecord* parameter = scripting::MethodGetParamType(method, i);
    ScriptingClassPtr parameterClass = scripting::TypeGetClass(parameter);
    const bool valueParameter = scripting::ClassIsValueType(parameterClass);
    const ScriptingArgumentKind kind = arguments.kinds[i];
    void* pointer = arguments.pointers[i];
    // What remains here is a string, an object or an array, whose pointer already is the managed
    // object; null is accepted as a null reference.
    if (!IsSlotKind(kind) && kind != ScriptingArgumentKind::kStruct &&
        kind != ScriptingArgumentKind::kOutPointer)
    {
        converted = static_cast<ScriptingObjectPtr>(pointer);
        return true;
    }
    if (kind == ScriptingArgumentKind::kOutPointer && !valueParameter)
    {
        // The storage is read before the call, so the caller must have put null or a valid object
        // reference in it, even for a parameter the method just writes. Null storage passes a null
        // reference, and WriteBack later skips it.
        converted = pointer != nullptr ? *static_cast<ScriptingObjectPtr*>(pointer) : nullptr;
        return true;
    }
    if (IsSlotKind(kind) && !valueParameter)
        parameterClass = NaturalClassOf(kind); // an object parameter takes the value's own box
    // A value cannot be boxed from a null address, so a null structure, or a null out pointer for
    // a value-type parameter, stops the whole call here.
    if (pointer == nullptr || parameterClass == nullptr)
    {
        ErrorStringMsg("%s was not invoked: argument %u cannot be converted to its parameter",
                       scripting::MethodGetName(method), i);
        return false;
    }
    // Boxing reads as many bytes as the parameter's class holds, but a slot has 8. With a 16-byte
    // value type as the parameter, an Int32 argument would make the read run 8 bytes past its slot
    // into the neighbouring one.
    if (IsSlotKind(kind) && scripting::ClassArrayElementSize(parameterClass) > sizeof(uint64_t))
    {
        ErrorStringMsg("%s was not invoked: argument %u is smaller than its parameter's %s",
                       scripting::MethodGetName(method), i, ScriptingClassGetName(parameterClass));
        return false;
    }
    converted = scripting::ValueBox(parameterClass, pointer);
    return converted != nullptr;
}

// What the method wrote into a by-reference parameter goes back to the caller's storage.
void WriteBack(ScriptingMethodPtr method, const ScriptingArguments& arguments,
               const ConvertedArguments& converted)
{
    // Both bounds matter: arguments past the parameter count have no parameter type to look up,
    // and parameters past the argument count have no caller storage.
    const size_t parameterCount = scripting::MethodGetParamCount(method);
    for (uint32_t i = 0; i < arguments.count && i < parameterCount; ++i)
    {
        if (arguments.kinds[i] != ScriptingArgumentKind::kOutPointer || arguments.pointers[i] == nullptr)
            continue;
        ScriptingClassPtr parameterClass = scripting::TypeGetClass(scripting::MethodGetParamType(method, i));
        // For a value type the method's result is inside the box, so the bytes are copied out, as
        // many as the parameter's class holds; the caller's storage must be at least that large.
        // For a reference type the entry itself is the new reference.
        if (scripting::ClassIsValueType(parameterClass))
            std::memcpy(arguments.pointers[i], scripting::ObjectUnbox(converted.objects[i]),
                        scripting::ClassArrayElementSize(parameterClass));
        else
            *static_cast<ScriptingObjectPtr*>(arguments.pointers[i]) = converted.objects[i];
    }
}

// Converts the arguments, calls, then writes by-reference results back. The exception pointer must
// be valid and already hold null, because it is read after the call and is left alone when a
// conversion fails. In that case the method does not run and the caller sees null with no
// exception.
ScriptingObjectPtr InvokeConverted(ScriptingMethodPtr method, void* target,
                                   const ScriptingArguments& arguments, ScriptingExceptionPtr* exception)
{
    ConvertedArguments converted;
    const uint32_t parameterCount = static_cast<uint32_t>(scripting::MethodGetParamCount(method));
    for (uint32_t i = 0; i < arguments.count && i < parameterCount; ++i)
        if (!ConvertArgument(method, arguments, i, converted.objects[i]))
            return nullptr;
    ScriptingObjectPtr result =
        scripting::RuntimeInvokeBoxed(method, target, converted.objects, arguments.count, exception);
    // After an exception the caller's out storage keeps the contents it had before the call.
    if (*exception == nullptr)
        WriteBack(method, arguments, converted);
    return result;
}

// The method is tested first because the overflow message asks for its name.
bool RunnableOrLogged(const ScriptingInvocation& invocation)
{
    if (invocation.method == nullptr)
    {
        ErrorString("A scripting invocation was asked to run without a method");
        return false;
    }
    if (invocation.arguments.overflowed)
    {
        ErrorStringMsg("%s was not invoked: it was given more than %zu arguments",
                       scripting::MethodGetName(invocation.method), kMaxScriptingArguments);
        return false;
    }
    return true;
}

// Shared by the initialisers so that they agree on the defaults. The method may be null here; that
// is reported when the invocation is run or checked. The log class and log method are not part of
// this reset.
void InitCommon(ScriptingInvocation& invocation, ScriptingObjectPtr target, ScriptingMethodPtr method)
{
    ScriptingArgumentsInit(invocation.arguments);
    invocation.method = method;
    invocation.target = target;
    invocation.secondTarget = nullptr;
    invocation.contextInstanceID = 0;
    invocation.logException = true;
}
} // namespace

ScriptingArguments::ScriptingArguments(const ScriptingArguments& other)
{
    ScriptingArgumentsCopyConstruct(*this, other);
}

void ScriptingArgumentsCopyConstruct(ScriptingArguments& destination, const ScriptingArguments& source)
{
    ScriptingArgumentsCopy(destination, source);
}

ScriptingArguments& ScriptingArguments::operator=(const ScriptingArguments& other)
{
    ScriptingArgumentsAssign(*this, other);
    return *this;
}

// Entries in values and kinds keep their old contents. That does no harm, since readers stop at
// count and each add fills in its own entry before it is read.
void ScriptingArgumentsInit(ScriptingArguments& arguments)
{
    std::memset(arguments.pointers, 0, sizeof(arguments.pointers));
    arguments.count = 0;
    arguments.overflowed = false;
}

// Stored as one byte holding 0 or 1, whatever the size of the native bool.
void ScriptingArgumentsAddBoolean(ScriptingArguments& arguments, bool value)
{
    AddValue<uint8_t>(arguments, ScriptingArgumentKind::kBoolean, value ? 1 : 0);
}

void ScriptingArgumentsAddInt(ScriptingArguments& arguments, int32_t value)
{
    AddValue(arguments, ScriptingArgumentKind::kInt32, value);
}

void ScriptingArgumentsAddFloat(ScriptingArguments& arguments, float value)
{
    AddValue(arguments, ScriptingArgumentKind::kFloat, value);
}

void ScriptingArgumentsAddDouble(ScriptingArguments& arguments, double value)
{
    AddValue(arguments, ScriptingArgumentKind::kDouble, value);
}

void ScriptingArgumentsAddInt64(ScriptingArguments& arguments, int64_t value)
{
    AddValue(arguments, ScriptingArgumentKind::kInt64, value);
}

void ScriptingArgumentsAddUInt64(ScriptingArguments& arguments, uint64_t value)
{
    AddValue(arguments, ScriptingArgumentKind::kUInt64, value);
}

void ScriptingArgumentsAddIntPtr(ScriptingArguments& arguments, void* value)
{
    // AddValue writes sizeof(void*) bytes while SlotBytes reports kIntPtrSize for copying, so the
    // two must be equal for a copied pointer to stay whole.
    static_assert(sizeof(void*) == scripting::kIntPtrSize);
    AddValue(arguments, ScriptingArgumentKind::kIntPtr, value);
}

void ScriptingArgumentsAddEnum(ScriptingArguments& arguments, int32_t value)
{
    ScriptingArgumentsAddInt(arguments, value);
    // The last entry is the new argument only if the add succeeded. On a full list count - 1 is
    // 11, the twelfth argument, and relabelling it would change an argument that has nothing to do
    // with this one.
    if (!arguments.overflowed)
        arguments.kinds[arguments.count - 1] = ScriptingArgumentKind::kEnum;
}

void ScriptingArgumentsAddString(ScriptingArguments& arguments, const char* utf8)
{
    // Tested before StringNew runs, so no managed string is created for an argument that will be
    // refused.
    if (arguments.count >= kMaxScriptingArguments)
        return AddPointer(arguments, ScriptingArgumentKind::kString, nullptr); // refused and logged
    AddPointer(arguments, ScriptingArgumentKind::kString,
               utf8 != nullptr ? scripting::StringNew(utf8) : nullptr);
}

void ScriptingArgumentsAddManagedString(ScriptingArguments& arguments, scripting::String* string)
{
    AddPointer(arguments, ScriptingArgumentKind::kString, string);
}

void ScriptingArgumentsAddManagedObject(ScriptingArguments& arguments, ScriptingObjectPtr object)
{
    AddPointer(arguments, ScriptingArgumentKind::kManagedObject, object);
}

void ScriptingArgumentsAddArray(ScriptingArguments& arguments, ScriptingArrayPtr array)
{
    AddPointer(arguments, ScriptingArgumentKind::kArray, array);
}

void ScriptingArgumentsAddStruct(ScriptingArguments& arguments, const void* value)
{
    AddPointer(arguments, ScriptingArgumentKind::kStruct, value);
}

// With kAsGiven the runtime receives this address itself. With kConvert the current contents are
// read first and the result is copied back after a call without exception, so the storage should
// be initialised beforehand.
void ScriptingArgumentsAddOutPointer(ScriptingArguments& arguments, void* storage)
{
    AddPointer(arguments, ScriptingArgumentKind::kOutPointer, storage);
}

uint32_t ScriptingArgumentsCount(const ScriptingArguments& arguments)
{
    return arguments.count;
}

// Rebuilds the list entry by entry so that slot pointers lead into the destination. The two lists
// must be different objects: initialising the destination sets its count to 0, so copying a list
// onto itself would empty it. ScriptingArgumentsAssign guards against that.
void ScriptingArgumentsCopy(ScriptingArguments& destination, const ScriptingArguments& source)
{
    ScriptingArgumentsInit(destination);
    // Keeps the loop inside the fixed arrays even if the source's count is above the capacity.
    const uint32_t count = source.count < kMaxScriptingArguments ? source.count : kMaxScriptingArguments;
    for (uint32_t i = 0; i < count; ++i)
    {
        const ScriptingArgumentKind kind = source.kinds[i];
        destination.kinds[i] = kind;
        // These pointers refer to objects or caller memory outside the list, so both lists end up
        // sharing them.
        if (!IsSlotKind(kind))
        {
            destination.pointers[i] = source.pointers[i];
            continue;
        }
        destination.values[i] = 0;
        if (kind == ScriptingArgumentKind::kBoolean)
        {
            // Goes through a byte because any nonzero value has to become 1: a stored 2 is copied
            // as 1.
            uint8_t byte = 0;
            std::memcpy(&byte, &source.values[i], 1);
            byte = byte != 0 ? 1 : 0;
            std::memcpy(&destination.values[i], &byte, 1);
        }
        else
            std::memcpy(&destination.values[i], &source.values[i], SlotBytes(kind));
        // Taking over the source's pointer instead would leave this list reading the other list's
        // slot, which may change or go out of scope before the call.
        destination.pointers[i] = &destination.values[i];
    }
    destination.count = count;
    destination.overflowed = source.overflowed;
}

void ScriptingArgumentsAssign(ScriptingArguments& destination, const ScriptingArguments& source)
{
    if (&destination != &source)
        ScriptingArgumentsCopy(destination, source);
}

void ScriptingInvocationInit(ScriptingInvocation& invocation, ScriptingMethodPtr method)
{
    InitCommon(invocation, nullptr, method);
}

void ScriptingInvocationInitWithObject(ScriptingInvocation& invocation, ScriptingObjectPtr object,
                                       ScriptingMethodPtr method)
{
    InitCommon(invocation, object, method);
}

void ScriptingInvocationInitForMethodName(ScriptingInvocation& invocation, ScriptingObjectPtr object,
                                          const char* methodName)
{
    // Both null tests come before the lookup, because the object's class is needed to search for
    // the name. If no method results, the object is still stored as the target, and the error
    // appears when the invocation is run.
    ScriptingMethodPtr method = object != nullptr && methodName != nullptr
                                    ? ScriptingFindMethodByName(ScriptingObjectGetClass(object), methodName,
                                                                kScriptingAnyParameterCount)
                                    : nullptr;
    InitCommon(invocation, object, method);
}

void ScriptingInvocationInitForMethodNameStub(ScriptingInvocation& invocation, ScriptingObjectPtr object,
                                              const char* methodName)
{
    ScriptingInvocationInitForMethodName(invocation, object, methodName);
}

void ScriptingInvocationInitByName(ScriptingInvocation& invocation, const char* assemblyFileName,
                                   const char* nameSpace, const char* className, const char* methodName)
{
    InitCommon(invocation, nullptr,
               ScriptingFindMethodByClassName(assemblyFileName, nameSpace, className, methodName));
}

// A null class or name skips the lookup and leaves the method null, so the problem is reported on
// invoking and not here.
void ScriptingInvocationInitForClassMethod(ScriptingInvocation& invocation, ScriptingClassPtr klass,
                                           const char* methodName)
{
    InitCommon(invocation, nullptr,
               klass != nullptr && methodName != nullptr
                   ? ScriptingFindMethodByName(klass, methodName, kScriptingAnyParameterCount)
                   : nullptr);
}

// Calls a method without an invocation record. It does not pass through RunnableOrLogged, so a
// valid method and a list that has not overflowed are up to the caller, and the target is used
// exactly as given.
ScriptingObjectPtr ScriptingMethodInvoke(ScriptingMethodPtr method, void* target,
                                         const ScriptingArguments& arguments,
                                         ScriptingExceptionPtr* exception,
                                         ScriptingInvokeConversion conversion)
{
    // Without a slot the exception is logged here: it must never be raised into native code.
    ScriptingExceptionPtr local = nullptr;
    ScriptingExceptionPtr* slot = exception != nullptr ? exception : &local;
    *slot = nullptr;
    ScriptingObjectPtr result =
        conversion == ScriptingInvokeConversion::kConvert
            ? InvokeConverted(method, target, arguments, slot)
            : scripting::RuntimeInvoke(method, target, arguments.pointers, arguments.count, slot);
    // The local is set just when the caller passed no exception pointer, since otherwise the slot
    // leads to the caller's variable. An exception is therefore either handed back or logged here,
    // not both.
    if (local != nullptr)
        LogManagedException(local, 0, nullptr, true);
    return result;
}

void ScriptingInvocationSetLogFrame(ScriptingInvocation& invocation, ScriptingClassPtr klass,
                                    ScriptingMethodPtr method)
{
    invocation.logClass = klass;
    invocation.logMethod = method;
}

// For class Player in namespace Game and method Update the text is "Game.Player:Update". With the
// method alone it is "?:Update", and with a class in the global namespace alone it is "Player:?".
void ScriptingInvocationFormatLogFrame(const ScriptingInvocation& invocation, core::string& out)
{
    out.clear();
    if (invocation.logClass == nullptr && invocation.logMethod == nullptr)
        return;
    if (invocation.logClass != nullptr)
    {
        const char* nameSpace = ScriptingClassGetNamespace(invocation.logClass);
        if (nameSpace != nullptr && nameSpace[0] != '\0')
        {
            out.append(nameSpace);
            out.append(".");
        }
        out.append(ScriptingClassGetName(invocation.logClass));
    }
    else
        out.append("?");
    out.append(":");
    out.append(invocation.logMethod != nullptr ? ScriptingMethodGetName(invocation.logMethod) : "?");
}

// Returns nullptr so that an invoke function can log and give its null result in one return
// statement. It does not store the exception; the callers have already written it to the out
// pointer by then.
std::nullptr_t ScriptingInvocationRaised(const ScriptingInvocation& invocation, ScriptingExceptionPtr raised)
{
    if (!invocation.logException)
        return nullptr;
    // Without a log frame there is nothing to add to the exception, so the general logging
    // function takes it whole.
    if (invocation.logClass == nullptr && invocation.logMethod == nullptr)
    {
        LogManagedException(raised, invocation.contextInstanceID, nullptr, true);
        return nullptr;
    }
    // The pair stands in for the frame the runtime cannot report.
    ScriptingExceptionInformation information;
    ExtractExceptionInformation(raised, information);
    // A trace from the exception itself takes precedence; the log frame fills in only when the
    // processed trace is empty.
    if (information.processedStackTrace.empty())
    {
        ScriptingInvocationFormatLogFrame(invocation, information.processedStackTrace);
        information.processedStackTrace.append("\n");
    }
    // The entry holds raw pointers into the strings of information. Those strings must be complete
    // before c_str() is taken, which is why the frame is appended above, and information must live
    // until DispatchLogEntry returns.
    LogEntry entry;
    entry.message = information.message.c_str();
    entry.strippedStackTrace = information.processedStackTrace.c_str();
    entry.stackTrace = information.stackTrace.c_str();
    entry.errorCode = information.errorNumber;
    entry.file = information.file.c_str();
    entry.line = information.line;
    entry.mode = kLogModeManagedException;
    entry.instanceId = invocation.contextInstanceID;
    entry.sendToCallbacks = true;
    DispatchLogEntry(entry);
    return nullptr;
}

ScriptingObjectPtr ScriptingInvocationInvokeUncommon(ScriptingInvocation& invocation,
                                                     ScriptingExceptionPtr* exception,
                                                     ScriptingInvokeConversion conversion)
{
    // Cleared before the checks, so a refused invocation reports no exception and the caller does
    // not read an old value.
    if (exception != nullptr)
        *exception = nullptr;
    if (!RunnableOrLogged(invocation))
        return nullptr;
    ScriptingExceptionPtr raised = nullptr;
    // Resolving the target reads the method's class, so it has to follow the check for a null
    // method.
    void* target = ScriptingInvocationResolveTarget(invocation);
    ScriptingObjectPtr result =
        conversion != ScriptingInvokeConversion::kAsGiven
            ? InvokeConverted(invocation.method, target, invocation.arguments, &raised)
            : scripting::RuntimeInvoke(invocation.method, target, invocation.arguments.pointers,
                                       invocation.arguments.count, &raised);
    if (exception != nullptr)
        *exception = raised;
    if (raised == nullptr)
        return result;
    return ScriptingInvocationRaised(invocation, raised);
}

ScriptingObjectPtr ScriptingInvocationInvokeObject(ScriptingInvocation& invocation,
                                                   ScriptingExceptionPtr* exception,
                                                   ScriptingInvokeConversion conversion)
{
    return ScriptingInvocationInvoke(invocation, exception, conversion);
}

// A null return can mean a null or void result, an exception, a refused call or a result of the
// wrong class. The exception pointer tells the second case apart; a wrong class leaves it null and
// is logged.
ScriptingArrayPtr ScriptingInvocationInvokeArray(ScriptingInvocation& invocation,
                                                 ScriptingExceptionPtr* exception,
                                                 ScriptingInvokeConversion conversion)
{
    ScriptingObjectPtr result = ScriptingInvocationInvoke(invocation, exception, conversion);
    if (result == nullptr)
        return nullptr;
    ScriptingClassPtr klass = scripting::ObjectGetClass(result);
    // Read as an array only what is one: a caller indexes the elements.
    if (klass->m_Kind != scripting::ClassKind::kArray)
    {
        ErrorStringMsg("%s returned a %s where an array was expected",
                       scripting::MethodGetName(invocation.method), ScriptingClassGetName(klass));
        return nullptr;
    }
    return reinterpret_cast<ScriptingArrayPtr>(result);
}

scripting::String* ScriptingInvocationInvokeString(ScriptingInvocation& invocation,
                                                   ScriptingExceptionPtr* exception,
                                                   ScriptingInvokeConversion conversion)
{
    ScriptingObjectPtr result = ScriptingInvocationInvoke(invocation, exception, conversion);
    if (result == nullptr)
        return nullptr;
    // The class is compared by identity before the cast, because the cast itself checks nothing
    // and would treat any object's memory as a string.
    if (scripting::ObjectGetClass(result) != scripting::StringClass())
    {
        ErrorStringMsg("%s returned a %s where a string was expected",
                       scripting::MethodGetName(invocation.method),
                       ScriptingClassGetName(scripting::ObjectGetClass(result)));
        return nullptr;
    }
    return reinterpret_cast<scripting::String*>(result);
}

bool ScriptingInvocationInvokeBool(ScriptingInvocation& invocation, ScriptingExceptionPtr* exception,
                                   ScriptingInvokeConversion conversion)
{
    // Caught in a local because the caller may pass no exception pointer, while this function
    // still has to tell an exception from a result.
    ScriptingExceptionPtr raised = nullptr;
    ScriptingObjectPtr result = ScriptingInvocationInvoke(invocation, &raised, conversion);
    if (exception != nullptr)
        *exception = raised;
    if (raised != nullptr || result == nullptr)
        return false;
    if (scripting::ObjectGetClass(result) != scripting::BooleanClass())
    {
        ErrorStringMsg("%s returned a %s where a boolean was expected",
                       scripting::MethodGetName(invocation.method),
                       ScriptingClassGetName(scripting::ObjectGetClass(result)));
        return false;
    }
    // Reads the box as a byte, so any nonzero value counts as true, not just 1.
    return *static_cast<const uint8_t*>(scripting::ObjectUnbox(result)) != 0;
}

int32_t ScriptingInvocationInvokeInt(ScriptingInvocation& invocation, ScriptingExceptionPtr* exception,
                                     ScriptingInvokeConversion conversion)
{
    ScriptingExceptionPtr raised = nullptr;
    ScriptingObjectPtr result = ScriptingInvocationInvoke(invocation, &raised, conversion);
    if (exception != nullptr)
        *exception = raised;
    if (raised != nullptr || result == nullptr)
        return 0;
    ScriptingClassPtr klass = scripting::ObjectGetClass(result);
    // Accepts value types that are 4 bytes wide. A float has the same width and is ruled out by
    // name, since its bits would come back as a meaningless number: 1.0f would read as 1065353216.
    // An enum stored in one byte fails the size test and gives 0.
    if (!scripting::ClassIsValueType(klass) || scripting::ClassArrayElementSize(klass) != sizeof(int32_t) ||
        klass == scripting::SingleClass())
    {
        ErrorStringMsg("%s returned a %s where a 32-bit integer was expected",
                       scripting::MethodGetName(invocation.method), ScriptingClassGetName(klass));
        return 0;
    }
    int32_t value = 0;
    // The bits are copied without conversion, so an unsigned 4294967295 comes back as -1.
    std::memcpy(&value, scripting::ObjectUnbox(result), sizeof(value));
    return value;
}

// The overflow test is needed because refused arguments are not counted: after 13 adds count is
// 12, which would wrongly match a method with 12 parameters. The method must not be null.
bool ScriptingInvocationArgumentCountMatches(const ScriptingInvocation& invocation, ScriptingMethodPtr method)
{
    return !invocation.arguments.overflowed &&
           scripting::MethodGetParamCount(method) == static_cast<size_t>(invocation.arguments.count);
}

bool ScriptingInvocationCheck(const ScriptingInvocation& invocation)
{
    if (invocation.method == nullptr)
    {
        ErrorString("Failed to call function because it was null");
        return false;
    }
    // A count mismatch gives false without a log message, unlike the missing method above.
    return ScriptingInvocationArgumentCountMatches(invocation, invocation.method);
}

ScriptingObjectPtr ScriptingInvocationInvokeChecked(ScriptingInvocation& invocation,
                                                    ScriptingExceptionPtr* exception)
{
    ScriptingExceptionPtr local = nullptr;
    ScriptingExceptionPtr* slot = exception != nullptr ? exception : &local;
    *slot = nullptr;
    // The slot is already null at this point, so a failed check looks to the caller like a call
    // that returned null without an exception.
    if (!ScriptingInvocationCheck(invocation))
        return nullptr;
    return ScriptingInvocationInvoke(invocation, slot, ScriptingInvokeConversion::kAsGiven);
}

// With 5 arguments and 3 parameters count drops to 3; with 2 arguments it stays 2. The return
// value is 3 in both cases, so a caller can compare it with count to notice missing arguments.
// Arguments are dropped from the end, and overflowed is not cleared, so a list that overflowed is
// still refused after trimming.
uint32_t ScriptingInvocationTrimArguments(ScriptingInvocation& invocation, ScriptingMethodPtr method)
{
    const size_t parameterCount = scripting::MethodGetParamCount(method);
    if (invocation.arguments.count > parameterCount)
        invocation.arguments.count = static_cast<uint32_t>(parameterCount);
    return static_cast<uint32_t>(parameterCount);
}

// The invocation must already have a method, because its parameter count is read without a null
// test.
uint32_t ScriptingInvocationTrimToMethod(ScriptingInvocation& invocation)
{
    return ScriptingInvocationTrimArguments(invocation, invocation.method);
}
