/*
 * Calls methods of managed script instances on behalf of native code, along two routes. A direct
 * call takes a method handle or a name and may carry one managed argument, which is passed as it
 * is when it fits the parameter and otherwise goes to a managed helper for conversion. An engine
 * message arrives as an ID and a typed payload: the ID selects an entry of the behaviour's method
 * table and the payload becomes the argument. The coroutine call and the message handler offer a
 * non-null result to TryStartCoroutineFromResult; the plain calls do not. Success is judged by the
 * exception slot staying null.
 */
#include "Runtime/Mono/MonoScriptCalls.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Interfaces/MessageParameterTypes.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingDomain.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/Runtime.h"

namespace
{
using scripting::ElementType;

// A range test, so it depends on ElementType keeping its primitives in one unbroken run from
// kBoolean to kR8. AddNativeArgument treats whatever passes as a value that can be compared by
// kind alone.
bool IsPrimitiveKind(uint8_t kind)
{
    return kind >= static_cast<uint8_t>(ElementType::kBoolean) &&
           kind <= static_cast<uint8_t>(ElementType::kR8);
}

// Truncation toward zero that stays defined for every double.
int32_t TruncateToInt32(double value)
{
    // NaN compares false with both limits below and would reach the cast, which C++ leaves
    // undefined for it.
    if (std::isnan(value))
        return 0;
    // Clamping comes before the cast because converting an out-of-range double is undefined. Both
    // int32 limits are exact as doubles, so the comparisons are too: -3e9 gives -2147483648 and
    // 3e9 gives 2147483647.
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    // In range by now, so the cast only drops the fraction: 2.9 becomes 2 and -2.9 becomes -2.
    return static_cast<int32_t>(value);
}

// Widens the boxed value to double, which holds every int32 and every float exactly. The kind must
// have passed IsNumericSource first, because the default case reads eight bytes whatever the box
// really contains.
double BoxedNumber(ScriptingObjectPtr box, uint8_t kind)
{
    const void* data = ScriptingObjectUnbox(box);
    switch (static_cast<ElementType>(kind))
    {
        case ElementType::kI4:
        {
            int32_t value;
            std::memcpy(&value, data, sizeof(value));
            return value;
        }
        case ElementType::kR4:
        {
            float value;
            std::memcpy(&value, data, sizeof(value));
            return value;
        }
        default:
        {
            double value;
            std::memcpy(&value, data, sizeof(value));
            return value;
        }
    }
}

// These are exactly the kinds BoxedNumber can read. A boxed value of another primitive kind, such
// as a long, fits a primitive parameter natively only when the kinds are equal; otherwise the
// managed side converts it.
bool IsNumericSource(uint8_t kind)
{
    return kind == static_cast<uint8_t>(ElementType::kI4) || kind == static_cast<uint8_t>(ElementType::kR4) ||
           kind == static_cast<uint8_t>(ElementType::kR8);
}

// Adds the argument when it matches the parameter natively; false when the managed side must
// convert it.
bool AddNativeArgument(ScriptingArguments& arguments, ScriptingTypePtr parameterType,
                       ScriptingObjectPtr argument)
{
    const uint8_t parameterKind = ScriptingTypeGetKind(parameterType);
    // The argument's class is read without a null test; MonoBehaviourInvokeWithArgument turns a
    // null argument away before calling here.
    ScriptingClassPtr argumentClass = ScriptingObjectGetClass(argument);
    ScriptingClassPtr parameterClass = ScriptingClassFromType(parameterType);
    const uint8_t argumentKind = ScriptingTypeGetKind(ScriptingClassGetType(argumentClass));
    if (IsPrimitiveKind(parameterKind))
    {
        // Equal kinds mean equal size and layout, so the data inside the box can serve as the
        // argument without conversion.
        if (argumentKind == parameterKind)
        {
            ScriptingArgumentsAddStruct(arguments, ScriptingObjectUnbox(argument));
            return true;
        }
        if (!IsNumericSource(argumentKind))
            return false;
        // Going through double lets one path serve all nine source and target pairs. A boxed float
        // 2.7 reaches an int parameter as 2, and a boxed int 16777217 reaches a float parameter as
        // 16777216, the nearest float.
        const double value = BoxedNumber(argument, argumentKind);
        switch (static_cast<ElementType>(parameterKind))
        {
            case ElementType::kR8:
                ScriptingArgumentsAddDouble(arguments, value);
                return true;
            case ElementType::kR4:
                ScriptingArgumentsAddFloat(arguments, static_cast<float>(value));
                return true;
            case ElementType::kI4:
                ScriptingArgumentsAddInt(arguments, TruncateToInt32(value));
                return true;
            // Targets such as byte or bool are left to the managed side. Nothing has been added to
            // the arguments on any path that returns false, so the caller can simply drop the
            // invocation.
            default:
                return false;
        }
    }
    switch (static_cast<ElementType>(parameterKind))
    {
        case ElementType::kString:
            if (argumentKind != static_cast<uint8_t>(ElementType::kString))
                return false;
            ScriptingArgumentsAddManagedString(arguments, reinterpret_cast<ScriptingStringPtr>(argument));
            return true;
        case ElementType::kValueType:
            // The class must be identical: value types cannot be derived from, and another
            // struct's bytes would be read with the wrong layout.
            if (argumentClass != parameterClass)
                return false;
            ScriptingArgumentsAddStruct(arguments, ScriptingObjectUnbox(argument));
            return true;
        case ElementType::kClass:
            // The object is passed by reference without conversion, so its class has to fit the
            // declared one, or the method would treat it as something it is not.
            if (parameterClass == nullptr || !ScriptingClassIsSubclassOf(argumentClass, parameterClass))
                return false;
            ScriptingArgumentsAddManagedObject(arguments, argument);
            return true;
        // A System.Object parameter takes any object, and a boxed value stays in its box.
        case ElementType::kObject:
            ScriptingArgumentsAddManagedObject(arguments, argument);
            return true;
        default:
            return false;
    }
}

// The fallback for arguments AddNativeArgument refuses. The managed helper gets the instance, the
// method's name and the argument, in that order. It receives a name and not the handle, so which
// overload runs is settled on the managed side.
ScriptingObjectPtr InvokeMemberManaged(ScriptingObjectPtr instance, ScriptingMethodPtr method,
                                       ScriptingObjectPtr argument, ScriptingExceptionPtr* exception)
{
    ScriptingInvocation invocation;
    ScriptingInvocationInit(invocation, GetCoreScriptingClasses().setupCoroutine_InvokeMember);
    // The exception goes back through the out parameter for the caller to report.
    // MonoBehaviourCallMethodOrCoroutine logs it, so logging here as well would report it twice.
    invocation.logException = false;
    ScriptingArgumentsAddManagedObject(invocation.arguments, instance);
    ScriptingArgumentsAddString(invocation.arguments, ScriptingMethodGetName(method));
    ScriptingArgumentsAddManagedObject(invocation.arguments, argument);
    return ScriptingInvocationInvoke(invocation, exception);
}

// The static_cast checks nothing by itself; the kind test before it is what makes the downcast
// valid. Null tells the caller that the receiver is not a script.
MonoBehaviour* AsBehaviour(Object* receiver)
{
    return IsObjectMonoBehaviour(receiver) ? static_cast<MonoBehaviour*>(receiver) : nullptr;
}

// Numbered messages follow the 27 fixed entries, so message 3 is entry 30. A negative ID has to be
// refused first, since -1 would otherwise land on fixed entry 26.
ScriptingMethodPtr MessageMethod(const MonoBehaviour& behaviour, int32_t messageID)
{
    if (messageID < 0 || behaviour.GetInstance() == nullptr)
        return nullptr;
    return behaviour.GetMethodAt(kScriptMethodFixedCount + messageID);
}

// A plain value for a handler whose parameter is a reference (System.Object) goes boxed; a handler
// declaring the value's own type takes it as it is.
template <class AddUnboxed>
void AddPlainValue(ScriptingArguments& arguments, ScriptingMethodPtr method, ScriptingClassPtr valueClass,
                   const void* value, AddUnboxed addUnboxed)
{
    const uint8_t kind = ScriptingTypeGetKind(ScriptingMethodGetParamType(method, 0));
    const bool reference = kind == static_cast<uint8_t>(ElementType::kObject) ||
                           kind == static_cast<uint8_t>(ElementType::kClass);
    // A reference parameter expects an object pointer, and the raw bits of a number would be taken
    // for one. An int 5 sent to a handler declaring System.Object therefore arrives as a boxed
    // Int32. Without a value class to box with, the plain form is added.
    if (reference && valueClass != nullptr)
        ScriptingArgumentsAddManagedObject(arguments, scripting::ValueBox(valueClass, value));
    else
        addUnboxed();
}

// Adds the message's value as the method's argument; false when the call must not happen.
bool AddMessageArgument(ScriptingInvocation& invocation, MonoBehaviour& behaviour, ScriptingMethodPtr method,
                        const MessageData& data)
{
    // Payload types are told apart by the address of their type record. A type matching none of
    // the cases below is taken to be a native Object, and its managed counterpart is passed.
    const RuntimeTypeRecord* type = data.type;
    ScriptingArguments& arguments = invocation.arguments;
    if (type == GetMessageParameterType(MessageParameterType::kInt))
    {
        const int32_t value = data.GetInt();
        AddPlainValue(arguments, method, GetCommonScriptingClasses().systemInt32, &value,
                      [&] { ScriptingArgumentsAddInt(arguments, value); });
    }
    else if (type == GetMessageParameterType(MessageParameterType::kFloat))
    {
        // The float travels as its bit pattern in the low 32 bits of the payload. Copying the bits
        // keeps the value, where a numeric cast would not: 0x3F800000 must arrive as 1.0, not as
        // 1065353216.
        const auto bits = static_cast<uint32_t>(data.data);
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        AddPlainValue(arguments, method, GetCommonScriptingClasses().systemSingle, &value,
                      [&] { ScriptingArgumentsAddFloat(arguments, value); });
    }
    else if (type == GetMessageParameterType(MessageParameterType::kBool))
    {
        // Any non-zero payload becomes exactly 1, so the byte that is boxed is a proper managed
        // Boolean.
        const uint8_t value = data.data != 0 ? 1 : 0;
        AddPlainValue(arguments, method, GetCommonScriptingClasses().systemBoolean, &value,
                      [&] { ScriptingArgumentsAddBoolean(arguments, value != 0); });
    }
    else if (type == GetMessageParameterType(MessageParameterType::kCollision))
    {
        IPhysics* physics = GetIPhysics();
        const void* collision = reinterpret_cast<const void*>(data.data);
        // Without a physics module the handler is still called, with a null collision. The 2D case
        // below does the same.
        ScriptingArgumentsAddManagedObject(
            arguments, physics != nullptr ? physics->CollisionToManaged(collision) : nullptr);
    }
    else if (type == GetMessageParameterType(MessageParameterType::kCollision2D))
    {
        IPhysics2D* physics = GetPhysicsManager2D();
        const void* collision = reinterpret_cast<const void*>(data.data);
        ScriptingArgumentsAddManagedObject(
            arguments, physics != nullptr ? physics->Collision2DToManaged(collision) : nullptr);
    }
    else if (type == GetMessageParameterType(MessageParameterType::kMonoObject))
    {
        auto object = reinterpret_cast<ScriptingObjectPtr>(data.data);
        // A handler without parameters has no type to compare with, so the class check is skipped
        // for it, as it is for a null object.
        ScriptingClassPtr parameterClass =
            ScriptingMethodGetParamCount(method) > 0
                ? ScriptingClassFromType(ScriptingMethodGetParamType(method, 0))
                : nullptr;
        if (object != nullptr && parameterClass != nullptr &&
            !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(object), parameterClass))
        {
            LogStringWithMode(kLogModeError, __LINE__, behaviour.GetInstanceID(),
                              "%s couldn't be called because the expected parameter %s doesn't match %s.",
                              ScriptingMethodGetName(method), ScriptingClassGetName(parameterClass),
                              ScriptingClassGetName(ScriptingObjectGetClass(object)));
            // Stops the call altogether: MonoBehaviourHandleNotifyMessage returns without invoking
            // the handler.
            return false;
        }
        ScriptingArgumentsAddManagedObject(arguments, object);
    }
    else
        ScriptingArgumentsAddManagedObject(arguments, ManagedObjectForNative(data.GetObject()));
    return true;
}
} // namespace

// True means the method ran without an exception. Its return value is dropped, so a handler that
// returns an enumerator does not become a coroutine here; use MonoBehaviourCallMethodOrCoroutine
// for that.
bool MonoBehaviourCallMethod(MonoBehaviour& behaviour, ScriptingMethodPtr method)
{
    ScriptingInvocation invocation;
    ScriptingInvocationInitWithObject(invocation, behaviour.GetInstance(), method);
    invocation.contextInstanceID = behaviour.GetInstanceID();
    if (method == nullptr)
    {
        ScriptingInvocationCheck(invocation); // reports the null method
        return false;
    }
    ScriptingInvocationTrimArguments(invocation, method);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocationInvoke(invocation, &exception);
    return exception == nullptr;
}

// True means a parameterless method was found and called, even if it threw, because the outcome of
// MonoBehaviourCallMethod is ignored. False means that nothing was called.
bool MonoBehaviourCallMethodByName(MonoBehaviour& behaviour, const char* name)
{
    ScriptingClassPtr klass = MonoBehaviourGetScriptClass(behaviour);
    if (klass == nullptr || name == nullptr || behaviour.GetInstance() == nullptr)
        return false;
    ScriptingMethodPtr method =
        ScriptingFindMethodInClassOrBases(klass, name, ScriptingMethodLookup::kNoParameters);
    if (method == nullptr)
        return false;
    MonoBehaviourCallMethod(behaviour, method);
    return true;
}

// Finds instance methods only, in the class or its bases, and does not restrict their parameters.
// The result may therefore need an argument, unlike what MonoBehaviourCallMethodByName looks up.
ScriptingMethodPtr MonoBehaviourFindMethod(const MonoBehaviour& behaviour, const char* name)
{
    if (behaviour.GetInstance() == nullptr || name == nullptr)
        return nullptr;
    return ScriptingFindMethodInClassOrBases(MonoBehaviourGetScriptClass(behaviour), name,
                                             ScriptingMethodLookup::kInstanceOnly);
}

ScriptingObjectPtr MonoBehaviourInvokeWithArgument(MonoBehaviour& behaviour, ScriptingMethodPtr method,
                                                   ScriptingObjectPtr argument,
                                                   ScriptingExceptionPtr* exception)
{
    // Cleared before any early return, so a refused call never leaves the caller with an exception
    // from an earlier one.
    if (exception != nullptr)
        *exception = nullptr;
    ScriptingObjectPtr instance = behaviour.GetInstance();
    // An argument given to a method without parameters is silently ignored.
    if (method != nullptr && method->m_Parameters.empty())
    {
        // No argument to convert and nothing logged here: the runtime's call without the invocation
        // record (a script class is never a value type, so the instance is the target as it is),
        // through the method's plain body when the instance is of the method's own class.
        ScriptingExceptionPtr raised = nullptr;
        ScriptingObjectPtr result = instance != nullptr
                                        ? scripting::RuntimeInvokeBody(method, instance, &raised)
                                        : scripting::RuntimeInvoke(method, instance, nullptr, 0, &raised);
        if (exception != nullptr)
            *exception = raised;
        return raised == nullptr ? result : nullptr;
    }
    ScriptingInvocation invocation;
    ScriptingInvocationInitWithObject(invocation, instance, method);
    invocation.contextInstanceID = behaviour.GetInstanceID();
    invocation.logException = false;
    if (method == nullptr)
    {
        ScriptingInvocationCheck(invocation);
        return nullptr;
    }
    const int32_t count = ScriptingMethodGetParamCount(method);
    if (count == 0)
        return ScriptingInvocationInvoke(invocation, exception);
    // A null argument counts as no argument, so a method with one reference parameter cannot be
    // passed null this way. One argument for a method needing two is refused as well. In both
    // cases an error is logged, null is returned and the exception slot stays null, so the caller
    // sees no exception to report.
    if (argument == nullptr || count > 1)
    {
        const core::string className = MonoBehaviourGetScriptClassName(behaviour);
        const char* name = ScriptingMethodGetName(method);
        if (argument == nullptr)
            LogStringWithMode(
                kLogModeError, __LINE__, behaviour.GetInstanceID(),
                "Failed to call function %s of class %s\nCalling function %s with no parameters but "
                "the function requires %d.",
                name, className.c_str(), name, count);
        else
            LogStringWithMode(
                kLogModeError, __LINE__, behaviour.GetInstanceID(),
                "Failed to call function %s of class %s\nCalling function %s with 1 parameter but the "
                "function requires %d.",
                name, className.c_str(), name, count);
        return nullptr;
    }
    if (AddNativeArgument(invocation.arguments, ScriptingMethodGetParamType(method, 0), argument))
        return ScriptingInvocationInvoke(invocation, exception);
    return InvokeMemberManaged(instance, method, argument, exception);
}

// Null has several meanings: the call was refused, the method threw or returned nothing, or no
// coroutine came of its result. Callers cannot read it as failure.
Coroutine* MonoBehaviourCallMethodOrCoroutine(MonoBehaviour& behaviour, ScriptingMethodPtr method,
                                              ScriptingObjectPtr argument)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result;
    ScriptingObjectPtr instance = behaviour.GetInstance();
    // A method without parameters (Start, most messages) takes no argument: the call of
    // MonoBehaviourInvokeWithArgument's first case, without its frame.
    if (method != nullptr && instance != nullptr && method->m_Parameters.empty()) [[likely]]
        result = scripting::RuntimeInvokeBody(method, instance, &exception);
    else
        result = MonoBehaviourInvokeWithArgument(behaviour, method, argument, &exception);
    if (exception != nullptr)
    {
        // Both call paths above leave the exception unlogged, so this is the one place where it is
        // reported.
        LogManagedException(exception, behaviour.GetInstanceID());
        return nullptr;
    }
    return result != nullptr ? TryStartCoroutineFromResult(behaviour, method, result) : nullptr;
}

void MonoBehaviourHandleNotifyMessage(Object* receiver, int32_t messageID, MessageData& data)
{
    MonoBehaviour* behaviour = AsBehaviour(receiver);
    if (behaviour == nullptr)
        return;
    ScriptingMethodPtr method = MessageMethod(*behaviour, messageID);
    if (method == nullptr)
        return;
    const MessageIdentifier* message = GetMessageIdentifierByID(messageID);
    // Only messages carrying kMessageOption4 are withheld from a disabled behaviour; the rest
    // still reach it. An ID without an identifier counts as not carrying the option.
    if (!behaviour->GetEnabled() && message != nullptr && (message->options & kMessageOption4) != 0)
        return;
    ScriptingInvocation invocation;
    ScriptingInvocationInitWithObject(invocation, behaviour->GetInstance(), method);
    invocation.contextInstanceID = behaviour->GetInstanceID();
    // A message without a payload type adds no argument and goes straight on to the call.
    if (data.type != nullptr && !AddMessageArgument(invocation, *behaviour, method, data))
        return;
    // Must follow the adding of the payload: a handler may declare no parameter although the
    // message carries a value.
    ScriptingInvocationTrimArguments(invocation, method);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = ScriptingInvocationInvoke(invocation, &exception);
    if (exception == nullptr && result != nullptr)
        TryStartCoroutineFromResult(*behaviour, method, result);
}

// Uses the same look-up as MonoBehaviourHandleNotifyMessage but not its enabled test, so a
// disabled behaviour can answer true here and still skip the message.
bool MonoBehaviourCanHandleMessage(Object* receiver, int32_t messageID)
{
    const MonoBehaviour* behaviour = AsBehaviour(receiver);
    return behaviour != nullptr && MessageMethod(*behaviour, messageID) != nullptr;
}

// Bit k stands for message ID k: a class handling messages 1 and 4 gives 2 + 16 = 18. Without an
// instance the mask is 0, in line with MessageMethod finding no handler then.
uint32_t MonoBehaviourGetSupportedMessageMask(const MonoBehaviour& behaviour)
{
    if (behaviour.GetInstance() == nullptr)
        return 0;
    const MessageHandler& handler = GetMessageHandler();
    uint32_t mask = 0;
    const auto count = static_cast<int32_t>(handler.GetMessageCount());
    // IDs beyond kMessageMaskBitCount have no bit in the mask, and shifting a 32-bit value by 32
    // or more is undefined.
    for (int32_t id = 0; id < count && id < kMessageMaskBitCount; ++id)
    {
        const MessageIdentifier* message = handler.GetIdentifierByID(id);
        // Both options are required. A message that lacks either is left out of the mask even if
        // the class has a method for it, so a clear bit does not prove there is no handler.
        if (message == nullptr || (message->options & kMessageSendToScripts) == 0 ||
            (message->options & kMessageUseLowestIDs) == 0)
            continue;
        if (behaviour.GetMethodAt(kScriptMethodFixedCount + id) != nullptr)
            mask |= 1u << id;
    }
    return mask;
}
