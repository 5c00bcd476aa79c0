// The event classes of "RazezAraruz.Events": closed class records, the delegate helpers, the calls,
// the call list and the event base (CoreModuleEvents.h). Persistent listeners and the method search
// are in CoreModulePersistentListeners.cpp.

#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"

#include <atomic>
#include <bitset>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleSerialization.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/StringFormat.h"

namespace RazezAraruz::Events
{
namespace detail
{
// The open generic definitions, one per family and arity.
#define EVENTS_DEFINITIONS(DEFINITION)                                                                       \
    DEFINITION(EngineDelegateDefinition1, "EngineDelegate`1")                                                \
    DEFINITION(EngineDelegateDefinition2, "EngineDelegate`2")                                                \
    DEFINITION(EngineDelegateDefinition3, "EngineDelegate`3")                                                \
    DEFINITION(EngineDelegateDefinition4, "EngineDelegate`4")                                                \
    DEFINITION(EventCallDefinition1, "EventCall`1")                                                          \
    DEFINITION(EventCallDefinition2, "EventCall`2")                                                          \
    DEFINITION(EventCallDefinition3, "EventCall`3")                                                          \
    DEFINITION(EventCallDefinition4, "EventCall`4")                                                          \
    DEFINITION(FixedArgumentCallDefinition1, "FixedArgumentCall`1")                                          \
    DEFINITION(DurezEventDefinition1, "DurezEvent`1")                                                        \
    DEFINITION(DurezEventDefinition2, "DurezEvent`2")                                                        \
    DEFINITION(DurezEventDefinition3, "DurezEvent`3")                                                        \
    DEFINITION(DurezEventDefinition4, "DurezEvent`4")

// Each row of the list becomes an empty class whose purpose is its class record. Closed classes
// point at that record as their generic definition, which is how the checks below recognise a
// family whatever its arguments.
#define DECLARE_DEFINITION(Type, Name)                                                                       \
    struct Type : scripting::Object                                                                          \
    {                                                                                                        \
        SCRIPTING_OBJECT(Type, scripting::Object)                                                            \
    };
EVENTS_DEFINITIONS(DECLARE_DEFINITION)
#undef DECLARE_DEFINITION

namespace
{
// Both arrays are indexed by arity minus one, so the two-argument form is at index 1. A null
// definition marks an arity the family does not have, and ClosedClass turns such a request away
// before MakeClosed reads the entry.
struct FamilyNames
{
    const char* plain; // the non-generic class, or null
    // Functions rather than records, so filling a table asks for no class record. The definition
    // is fetched when a closed class of that arity is made.
    scripting::ClassRecord* (*definitions[kMaxEventArguments])();
    const char* generic[kMaxEventArguments];
};

// The tables are local statics, so a call made while other statics are still being initialised
// finds them filled.
const FamilyNames& NamesOf(EventFamily family)
{
    static const FamilyNames kDelegates{
        "EngineParameterlessDelegate",
        {&EngineDelegateDefinition1::ManagedClass, &EngineDelegateDefinition2::ManagedClass,
         &EngineDelegateDefinition3::ManagedClass, &EngineDelegateDefinition4::ManagedClass},
        {"EngineDelegate`1", "EngineDelegate`2", "EngineDelegate`3", "EngineDelegate`4"}};
    static const FamilyNames kCalls{"EventCall",
                                    {&EventCallDefinition1::ManagedClass, &EventCallDefinition2::ManagedClass,
                                     &EventCallDefinition3::ManagedClass,
                                     &EventCallDefinition4::ManagedClass},
                                    {"EventCall`1", "EventCall`2", "EventCall`3", "EventCall`4"}};
    // The one family without a plain class: a request with no arguments, or with two or more, gets
    // null from ClosedClass.
    static const FamilyNames kFixed{nullptr,
                                    {&FixedArgumentCallDefinition1::ManagedClass, nullptr, nullptr, nullptr},
                                    {"FixedArgumentCall`1", nullptr, nullptr, nullptr}};
    static const FamilyNames kEvents{
        "DurezEvent",
        {&DurezEventDefinition1::ManagedClass, &DurezEventDefinition2::ManagedClass,
         &DurezEventDefinition3::ManagedClass, &DurezEventDefinition4::ManagedClass},
        {"DurezEvent`1", "DurezEvent`2", "DurezEvent`3", "DurezEvent`4"}};
    switch (family)
    {
        case EventFamily::kDelegate:
            return kDelegates;
        case EventFamily::kEventCall:
            return kCalls;
        case EventFamily::kFixedArgumentCall:
            return kFixed;
        // Leaves the switch for the return below it, so the function returns a table on every
        // path.
        case EventFamily::kDurezEvent:
            break;
    }
    return kEvents;
}

using ClosedKey = std::pair<EventFamily, std::vector<scripting::ClassRecord*>>;

// Records are made outside the lock (making one takes the kit's registry lock, which a describer
// calling in here already holds); a record made twice by racing threads loses to the first.
struct ClosedRegistry
{
    // Guards the map for the length of one find or one insertion and is never held while a record
    // is made.
    std::mutex mutex;
    // Keys compare by family, then by the argument records in order, so closing over (A, B) and
    // over (B, A) gives two entries. An empty argument list is the key of the plain class.
    std::map<ClosedKey, scripting::ClassRecord*> records;
};

// The registry is allocated once and never freed, so class lookups keep working while other
// statics are being destroyed at exit.
ClosedRegistry& Registry()
{
    static ClosedRegistry* const registry = new ClosedRegistry;
    return *registry;
}

// Null means no record has been published for the key yet. Another thread may publish one right
// after the lock is released, which PublishClosed allows for.
scripting::ClassRecord* FindClosed(const ClosedKey& key)
{
    ClosedRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    auto found = registry.records.find(key);
    return found != registry.records.end() ? found->second : nullptr;
}

// Emplace leaves an existing entry alone and returns it, so two racing threads both get the record
// that was published first. Callers must go on with the returned record, not with the one they
// made.
scripting::ClassRecord* PublishClosed(ClosedKey key, scripting::ClassRecord* made)
{
    ClosedRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    return registry.records.emplace(std::move(key), made).first->second;
}

// Expects arguments already checked by ClosedClass: an arity within the tables, a definition that
// is not null for a generic form, and a plain name for arity zero. Nothing is checked again here.
scripting::ClassRecord* MakeClosed(EventFamily family, const std::vector<scripting::ClassRecord*>& arguments,
                                   scripting::ClassRecord* parent, std::size_t instanceSize,
                                   scripting::ClassDescriber describe)
{
    const FamilyNames& names = NamesOf(family);
    const std::size_t arity = arguments.size();
    scripting::detail::ClassShell shell;
    shell.nameSpace = kEventsNamespace;
    shell.imageFileName = kCoreModuleFileName;
    shell.parent = parent;
    shell.kind = scripting::ClassKind::kClass;
    shell.flags = scripting::kTypePublic;
    shell.instanceSize = instanceSize;
    // The classes made here are reference types, so an array element is a reference whatever the
    // instance size.
    shell.elementSize = scripting::kReferenceSize;
    shell.describe = describe;
    // The plain form takes its own name and the ordinary class element type. It gets no generic
    // definition and no argument list.
    if (arity == 0)
    {
        shell.name = names.plain;
        shell.elementType = scripting::ElementType::kClass;
        return scripting::detail::RegisterClassShell(shell);
    }
    // Arity 2 of the event family reads index 1, giving the name "DurezEvent`2" and the record of
    // DurezEventDefinition2.
    shell.name = names.generic[arity - 1];
    shell.genericDefinition = names.definitions[arity - 1]();
    shell.elementType = scripting::ElementType::kGenericInst;
    scripting::ClassRecord* record = scripting::detail::RegisterClassShell(shell);
    // Set before the record is published; the describers never set them again.
    record->m_GenericArguments = arguments;
    return record;
}
} // namespace

// Returns the one record for a family and its arguments, or null when that combination cannot
// exist. Parent, instance size and describer count only on the call that makes the record; later
// calls with the same key get the existing one and these three are ignored.
scripting::ClassRecord* ClosedClass(EventFamily family,
                                    std::initializer_list<scripting::ClassRecord*> arguments,
                                    scripting::ClassRecord* parent, std::size_t instanceSize,
                                    scripting::ClassDescriber describe)
{
    ClosedKey key{family, std::vector<scripting::ClassRecord*>(arguments)};
    const std::size_t arity = key.second.size();
    // The upper bound is tested first because the last test indexes the table with arity minus
    // one. The fixed-argument family with two arguments gets that far, finds null at index 1 and
    // is refused.
    if (arity > kMaxEventArguments || (arity == 0 && NamesOf(family).plain == nullptr) ||
        (arity > 0 && NamesOf(family).definitions[arity - 1] == nullptr))
        return nullptr;
    // A null argument class is refused before the key is used, so the registry never holds a class
    // closed over nothing.
    for (scripting::ClassRecord* argument : key.second)
        if (argument == nullptr)
            return nullptr;
    if (scripting::ClassRecord* found = FindClosed(key))
        return found;
    scripting::ClassRecord* made = MakeClosed(family, key.second, parent, instanceSize, describe);
    return PublishClosed(std::move(key), made);
}

// Walks up the parents, so a class derived from a fixed-argument call counts too. The generic
// definition is compared because each argument class has its own closed record while all of them
// share the definition. A null class gives false.
bool IsFixedArgumentCallClass(scripting::ClassRecord* klass)
{
    scripting::ClassRecord* const definition = FixedArgumentCallDefinition1::ManagedClass();
    for (; klass != nullptr; klass = klass->m_Parent)
        if (klass->m_GenericDefinition == definition)
            return true;
    return false;
}

namespace
{
// Null is answered with false, so a class without a generic definition is judged by its Invoke
// method in MethodFitsDelegate.
bool IsDelegateDefinition(scripting::ClassRecord* definition)
{
    return definition != nullptr && (definition == EngineDelegateDefinition1::ManagedClass() ||
                                     definition == EngineDelegateDefinition2::ManagedClass() ||
                                     definition == EngineDelegateDefinition3::ManagedClass() ||
                                     definition == EngineDelegateDefinition4::ManagedClass());
}
} // namespace

// The direction matters: the first class is what the delegate passes, the second what the method
// accepts. A delegate passing a derived class binds to a method taking its base, but not the other
// way round. By-reference parameters never bind.
bool ParameterBinds(scripting::ClassRecord* argumentClass, const scripting::TypeRecord* parameter)
{
    if (argumentClass == nullptr || parameter == nullptr || parameter->m_ByRef ||
        parameter->m_Class == nullptr)
        return false;
    scripting::ClassRecord* parameterClass = parameter->m_Class;
    // Refuses an integer for an Object parameter, and an enumeration for its underlying integer,
    // because IsPrimitiveClass does not count enumerations.
    if (IsPrimitiveClass(argumentClass) != IsPrimitiveClass(parameterClass))
        return false;
    // Value types have to be the very same class, since binding neither converts nor boxes: a
    // 32-bit integer does not bind to a 64-bit one, nor a structure to an Object parameter.
    if (scripting::ClassIsValueType(argumentClass) || scripting::ClassIsValueType(parameterClass))
        return argumentClass == parameterClass;
    return scripting::ClassIsSubclassOf(argumentClass, parameterClass, true);
}

bool IsPrimitiveClass(scripting::ClassRecord* klass)
{
    // Enumerations are turned away before the element kind is looked at, so one never passes for
    // the integer beneath it. Null and reference classes stop here as well.
    if (klass == nullptr || scripting::ClassIsEnum(klass) || !scripting::ClassIsValueType(klass))
        return false;
    switch (scripting::TypeGetKind(scripting::ClassGetType(klass)))
    {
        case scripting::ElementType::kBoolean:
        case scripting::ElementType::kChar:
        case scripting::ElementType::kI1:
        case scripting::ElementType::kU1:
        case scripting::ElementType::kI2:
        case scripting::ElementType::kU2:
        case scripting::ElementType::kI4:
        case scripting::ElementType::kU4:
        case scripting::ElementType::kI8:
        case scripting::ElementType::kU8:
        case scripting::ElementType::kR4:
        case scripting::ElementType::kR8:
        case scripting::ElementType::kI:
        case scripting::ElementType::kU:
            return true;
        default:
            return false;
    }
}

// Compares parameter count and parameter classes, pair by pair in order. CreateDelegateOf relies
// on this answer to raise a readable argument error before it asks the runtime for a delegate.
bool MethodFitsDelegate(scripting::MethodRecord* method, scripting::ClassRecord* delegateClass)
{
    if (method == nullptr || delegateClass == nullptr)
        return false;
    std::vector<scripting::ClassRecord*> arguments;
    // For the engine's own generic delegates the class arguments are the parameter list, so no
    // method lookup is needed. Other delegates are read from their Invoke method; a by-reference
    // parameter is entered as null, which ParameterBinds refuses, so such a delegate fits no
    // method.
    if (IsDelegateDefinition(delegateClass->m_GenericDefinition))
        arguments = delegateClass->m_GenericArguments;
    else if (scripting::MethodRecord* invoke = scripting::ClassGetMethodFromName(delegateClass, "Invoke", -1))
        for (const scripting::TypeRecord* parameter : invoke->m_Parameters)
            arguments.push_back(parameter->m_ByRef ? nullptr : parameter->m_Class);
    else
        return true; // not a delegate class: creation itself refuses it
    // The counts must be equal, so a static method cannot take the target as an extra first
    // parameter. With no arguments on either side the loop below is skipped and the method fits.
    if (method->m_Parameters.size() != arguments.size())
        return false;
    for (std::size_t i = 0; i < arguments.size(); ++i)
        if (!ParameterBinds(arguments[i], method->m_Parameters[i]))
            return false;
    return true;
}

void InvokeCombinedDelegate(scripting::Delegate* callback, void* const* arguments, std::size_t count)
{
    scripting::DelegateInvoke(callback, arguments, count, nullptr);
}

// The message gives the expected count and not the one received: "it takes 1 argument." for one,
// "it takes 2 arguments." for two.
void RaiseWrongArgumentCount(std::size_t expected)
{
    const std::string message = "The argument array has the wrong length for this call: it takes " +
                                std::to_string(expected) + (expected == 1 ? " argument." : " arguments.");
    scripting::Raise(scripting::ExceptionNewArgument(message.c_str(), "args"));
}

// Returns quietly when the argument fits and raises an argument exception when it does not. A null
// argument passes for any parameter class, value types included, and a null parameter class means
// there is nothing to check against.
void CheckArgumentClass(scripting::Object* argument, scripting::ClassRecord* parameterClass)
{
    if (argument == nullptr || parameterClass == nullptr)
        return;
    // A boxed value must be exactly the expected class, because it will be read as that layout. A
    // reference may also be of a derived class.
    const bool fits = scripting::ClassIsValueType(parameterClass)
                          ? argument->m_Class == parameterClass
                          : scripting::ClassIsSubclassOf(argument->m_Class, parameterClass, true);
    if (fits)
        return;
    // The text goes through the managed formatter so that the two type objects print as they would
    // in managed code. It is then turned into UTF-8 because the exception is built from a C
    // string.
    scripting::String* pattern =
        scripting::StringNew("Passed argument is of the wrong type. Type: {0}, expected: {1}.");
    scripting::String* text =
        scripting::StringFormat(pattern, {scripting::ClassGetSystemType(argument->m_Class),
                                          scripting::ClassGetSystemType(parameterClass)});
    std::string message;
    scripting::StringToUtf8(text, message);
    scripting::Raise(scripting::ExceptionNewArgument(message.c_str(), "arg"));
}

// Gives the full name of a class with its assembly, for closed generic classes too. The event base
// keeps the result in m_TypeName.
scripting::String* AssemblyQualifiedName(scripting::ClassRecord* klass)
{
    std::string name;
    std::vector<scripting::ClassRecord*> pending{klass};
    // Generic arguments are written as nested assembly-qualified names in double brackets.
    struct Writer
    {
        // Calls itself for each generic argument, so a nested argument carries its own assembly
        // suffix. With names N, A and B the result is N[[A, suffix],[B, suffix]], suffix, where a
        // suffix is the image name followed by the fixed version text.
        static void Append(std::string& out, scripting::ClassRecord* of)
        {
            // The returned buffer belongs to the caller, so it is copied into the output before it
            // is released.
            char* base = scripting::TypeGetName(scripting::ClassGetType(of));
            out += base != nullptr ? base : "";
            scripting::RuntimeFree(base);
            const std::size_t count = scripting::ClassGetGenericArgumentCount(of);
            if (count > 0)
            {
                out += '[';
                for (std::size_t i = 0; i < count; ++i)
                {
                    out += i == 0 ? "[" : ",[";
                    Append(out, scripting::ClassGetGenericArgument(of, i));
                    out += ']';
                }
                out += ']';
            }
            out += ", ";
            out += scripting::ImageGetName(scripting::ClassGetImage(of));
            out += ", Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
        }
    };
    Writer::Append(name, klass);
    return scripting::StringNew(name.c_str());
}

void ConstructEvent(DurezEventBase* event)
{
    event->Construct();
}

// Looks for a method on the target whose parameters are the event's own generic arguments. A
// missing name, a name that cannot be converted or a search without result gives null, while a
// null target raises.
scripting::MethodInfo* FindEventMethodFor(scripting::ClassRecord* eventClass, scripting::String* name,
                                          scripting::Object* target)
{
    scripting::ClassRecord* types[kMaxEventArguments] = {};
    // Clamped to the size of the local array. A class without generic arguments gives zero, and
    // the search then asks for a method without parameters.
    const std::size_t count =
        std::min(scripting::ClassGetGenericArgumentCount(eventClass), kMaxEventArguments);
    for (std::size_t i = 0; i < count; ++i)
        types[i] = scripting::ClassGetGenericArgument(eventClass, i);
    // Tested before the name, so a null target raises even when the name is null as well.
    if (target == nullptr)
        scripting::RaiseNullReference();
    std::string text;
    if (name == nullptr || !scripting::StringToUtf8(name, text))
        return nullptr;
    scripting::MethodRecord* method =
        DurezEventBase::FindValidMethodRecord(target, text.c_str(), types, count);
    return method != nullptr ? DelegateHelpers::NewMethodInfo(method) : nullptr;
}
} // namespace detail

// All reference arguments have the same size, so one native form, closed over Object, supplies the
// layout and describer for every such class while each argument class still gets its own record. A
// value type would need a layout of its own and gives null.
scripting::ClassRecord* EventCallClassFor(scripting::ClassRecord* argumentClass)
{
    if (argumentClass == nullptr || scripting::ClassIsValueType(argumentClass))
        return nullptr;
    using Form = EventCall<scripting::Object*>;
    return detail::ClosedClass(EventFamily::kEventCall, {argumentClass}, EventCallBase::ManagedClass(),
                               sizeof(Form), &scripting::ClassBuilder<Form>::DescribeThunk<&Form::Describe>);
}

scripting::ClassRecord* FixedArgumentCallClassFor(scripting::ClassRecord* argumentClass)
{
    // The parent is the closed call over the same argument, so it has to exist first. Its null
    // result also covers the null and value-type arguments that are not tested here.
    scripting::ClassRecord* parent = EventCallClassFor(argumentClass);
    if (parent == nullptr)
        return nullptr;
    using Form = FixedArgumentCall<scripting::Object*>;
    return detail::ClosedClass(EventFamily::kFixedArgumentCall, {argumentClass}, parent, sizeof(Form),
                               &scripting::ClassBuilder<Form>::DescribeThunk<&Form::Describe>);
}

// Follows the same sharing of one native form as EventCallClassFor, with the multicast delegate
// class as the parent.
scripting::ClassRecord* DelegateClassFor(scripting::ClassRecord* argumentClass)
{
    if (argumentClass == nullptr || scripting::ClassIsValueType(argumentClass))
        return nullptr;
    using Form = EngineDelegate<scripting::Object*>;
    return detail::ClosedClass(EventFamily::kDelegate, {argumentClass},
                               scripting::MulticastDelegate::ManagedClass(), sizeof(Form),
                               &scripting::ClassBuilder<Form>::DescribeThunk<&Form::Describe>);
}

// ---- DelegateHelpers ----

scripting::MethodInfo* DelegateHelpers::NewMethodInfo(scripting::MethodRecord* method)
{
    // Every call allocates a new object, so two descriptions of one method are different
    // references. Comparisons must therefore go by m_Handle, as SlotMatches does.
    auto* info =
        static_cast<scripting::MethodInfo*>(scripting::ObjectNew(scripting::MethodInfo::ManagedClass()));
    if (info == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    info->m_Handle = method;
    return info;
}

// A null target is let through, since static methods have none, but a null method raises before
// its handle is read.
scripting::Delegate* DelegateHelpers::CreateDelegateOf(scripting::ClassRecord* delegateClass,
                                                       scripting::Object* target,
                                                       scripting::MethodInfo* method)
{
    if (method == nullptr)
        scripting::RaiseArgumentNull("method");
    // A null method handle or a null delegate class ends in this error too, because
    // MethodFitsDelegate answers false for both.
    if (!detail::MethodFitsDelegate(method->m_Handle, delegateClass))
        scripting::Raise(scripting::ExceptionNewArgument(
            "Cannot bind to the target method because its signature is not compatible with that of the "
            "delegate type.",
            "method"));
    return scripting::DelegateNew(delegateClass, target, method->m_Handle, nullptr);
}

scripting::Delegate* DelegateHelpers::CreateDelegate(scripting::MethodInfo* method,
                                                     scripting::SystemType* type, scripting::Object* target)
{
    // Tested before the method, so when both are null the exception names "type".
    if (type == nullptr)
        scripting::RaiseArgumentNull("type");
    return CreateDelegateOf(scripting::ClassFromSystemType(type), target, method);
}

scripting::Delegate* DelegateHelpers::CreateDelegate(scripting::SystemType* type,
                                                     scripting::MethodInfo* method)
{
    // This form has no target to give, so it binds with null.
    return CreateDelegate(method, type, nullptr);
}

scripting::MethodInfo* DelegateHelpers::GetMethod(scripting::Delegate* callback)
{
    if (callback == nullptr)
        scripting::RaiseNullReference();
    return NewMethodInfo(callback->m_Method);
}

// ---- EventCallBase ----

void EventCallBase::ConstructChecked(scripting::Object* target, scripting::MethodInfo* method)
{
    // Only checks and stores nothing; the target is reported first when both are null. A call
    // built through here always needs a target, so a static method without one is refused.
    if (target == nullptr)
        scripting::RaiseArgumentNull("target");
    if (method == nullptr)
        scripting::RaiseArgumentNull("method");
}

void EventCallBase::CheckArgumentType(scripting::Object* argument, scripting::SystemType* type)
{
    // A missing type is an error, whereas a missing argument is accepted by CheckArgumentClass.
    if (type == nullptr)
        scripting::RaiseArgumentNull("type");
    detail::CheckArgumentClass(argument, scripting::ClassFromSystemType(type));
}

namespace
{
// Finds a member by its registered name and parameter count. Renaming a member, or changing its
// parameters, must be matched in the strings and counts passed here.
scripting::MethodRecord* BaseMethod(scripting::ClassRecord* klass, const char* name, int parameterCount)
{
    return scripting::ClassGetMethodFromName(klass, name, parameterCount);
}
} // namespace

void EventCallBase::Invoke(scripting::Array* arguments)
{
    // The base method is looked up once and kept. The receiver's override is then chosen on each
    // call, so a class that overrides Invoke in managed code runs its own version.
    static scripting::MethodRecord* const invoke = BaseMethod(ManagedClass(), "Invoke", 1);
    // A reference argument is passed as the object pointer itself, not as the address of a
    // variable holding it.
    void* pointers[1] = {arguments};
    scripting::RuntimeInvoke(scripting::ObjectGetVirtualMethod(this, invoke), this, pointers, 1, nullptr);
}

bool EventCallBase::Matches(scripting::Object* target, scripting::MethodInfo* method)
{
    static scripting::MethodRecord* const matches = BaseMethod(ManagedClass(), "Matches", 2);
    void* pointers[2] = {target, method};
    scripting::Object* result = scripting::RuntimeInvoke(scripting::ObjectGetVirtualMethod(this, matches),
                                                         this, pointers, 2, nullptr);
    // The managed answer comes back as a boxed boolean, so its first byte is read after unboxing.
    // No result counts as no match.
    return result != nullptr && *static_cast<const unsigned char*>(scripting::ObjectUnbox(result)) != 0;
}

// True when the delegate has the same target object and the same method record. The target is
// compared by reference and the method by handle, and a null method matches nothing even when the
// targets agree.
bool EventCallBase::SlotMatches(scripting::Delegate* slot, scripting::Object* target,
                                scripting::MethodInfo* method)
{
    if (slot == nullptr)
        scripting::RaiseNullReference();
    if (slot->m_Target != target)
        return false;
    return method != nullptr && slot->m_Method == method->m_Handle;
}

// Adds a delegate to a field or removes one from it without a lock, so concurrent subscriptions do
// not lose each other.
void EventCallBase::UpdateSlot(scripting::Delegate** slot, scripting::Delegate* callback, bool add)
{
    // The field is an ordinary pointer, so the atomic view is made here. While it exists, other
    // threads must also reach the field through atomic access.
    std::atomic_ref<scripting::Delegate*> value(*slot);
    scripting::Delegate* seen = value.load();
    for (;;)
    {
        scripting::Delegate* next = add ? scripting::DelegateCombine(seen, callback, nullptr)
                                        : scripting::DelegateRemove(seen, callback);
        // On failure the exchange loads the current value into seen, and the next pass combines
        // with that. If the slot held A and another thread stored A+B meanwhile, adding C gives
        // A+B+C rather than A+C.
        if (value.compare_exchange_strong(seen, next))
            return;
    }
}

// ---- EventCallList ----

EventCallList* EventCallList::New()
{
    auto* list = static_cast<EventCallList*>(scripting::ObjectNew(ManagedClass()));
    if (list == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    // The three lists are created here, and the other methods use them without a null check, so a
    // list object is not usable before this call.
    list->Construct();
    return list;
}

void EventCallList::Construct()
{
    m_PersistentCalls = CallList::New();
    m_RuntimeCalls = CallList::New();
    m_CallsToInvoke = CallList::New();
    // Starts true, so the first BuildInvokeList goes through Rebuild.
    m_NeedsRebuild = true;
}

void EventCallList::AddPersistentCall(EventCallBase* call)
{
    m_PersistentCalls->Add(call);
    // Without the flag BuildInvokeList would go on returning the joined list from before the
    // addition.
    m_NeedsRebuild = true;
}

void EventCallList::AddRuntimeCall(EventCallBase* call)
{
    m_RuntimeCalls->Add(call);
    m_NeedsRebuild = true;
}

namespace
{
// The number of answers the bitset can hold, one bit for each call. Longer lists take the route
// through RemoveRuntimeCallsByList.
constexpr std::int32_t kStackMatches = 256;

// Asks every call before any is removed (a call that raises leaves the list whole), then closes up
// the kept ones in place.
template <class Matches>
void RemoveMatchingCalls(EventCallList::CallList* calls, Matches&& matches)
{
    // The caller must have checked that this is at most kStackMatches, because the indexing below
    // does no range check.
    const std::int32_t count = calls->m_Size;
    std::bitset<kStackMatches> matched;
    for (std::int32_t i = 0; i < count; ++i)
        matched[static_cast<std::size_t>(i)] = matches(calls->Data()[i]);
    // The write position never passes the read position, so no call is overwritten before it has
    // been read. With A, B, C, D and matches on B and D, A and C end up at positions 0 and 1.
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < count; ++i)
    {
        if (!matched[static_cast<std::size_t>(i)])
            calls->Data()[kept++] = calls->Data()[i];
    }
    // Drops the leftover tail from the end, so no removal has to shift later entries. In the
    // example above, positions 3 and then 2 go.
    while (calls->m_Size > kept)
        calls->RemoveAt(calls->m_Size - 1);
}
} // namespace

void EventCallList::RemoveRuntimeCalls(scripting::Object* target, scripting::MethodInfo* method)
{
    // The matches of a list of up to kStackMatches calls are kept on the stack, so a removal
    // allocates no list of them.
    if (m_RuntimeCalls->m_Size > kStackMatches)
    {
        // The list version sets the rebuild flag itself, so returning straight away is enough.
        RemoveRuntimeCallsByList(target, method);
        return;
    }
    RemoveMatchingCalls(m_RuntimeCalls, [&](EventCallBase* call) { return call->Matches(target, method); });
    m_NeedsRebuild = true;
}

// For a caller that has the method record and can recognise its own calls. The answer of ownMatch
// has three forms: 1 removes the call, 0 keeps it, and a negative value means it cannot tell, so
// the call's own Matches decides.
void EventCallList::RemoveRuntimeCallsOf(scripting::Object* target, scripting::MethodRecord* method,
                                         OwnCallMatch ownMatch)
{
    scripting::MethodInfo* info = nullptr;
    // The managed method description is allocated on first need and then reused, so a removal that
    // ownMatch settles for all calls allocates none.
    auto described = [&]
    {
        if (info == nullptr)
            info = DelegateHelpers::NewMethodInfo(method);
        return info;
    };
    // Beyond the limit ownMatch is not consulted: the description is made at once and the calls
    // are asked through Matches.
    if (m_RuntimeCalls->m_Size > kStackMatches)
    {
        RemoveRuntimeCallsByList(target, described());
        return;
    }
    RemoveMatchingCalls(m_RuntimeCalls,
                        [&](EventCallBase* call)
                        {
                            const int own = ownMatch(call, target, method);
                            return own >= 0 ? own == 1 : call->Matches(target, described());
                        });
    m_NeedsRebuild = true;
}

void EventCallList::RemoveRuntimeCallsByList(scripting::Object* target, scripting::MethodInfo* method)
{
    // Each call is asked once and the kept ones close up in place: a listener's removal (a view's
    // teardown, say) allocates no list of matches.
    std::int32_t kept = 0;
    // Needs no store for the answers, so it works for a list of any length. A kept call moves down
    // to a position that has already been read.
    for (std::int32_t i = 0; i < m_RuntimeCalls->m_Size; ++i)
    {
        EventCallBase* call = m_RuntimeCalls->Data()[i];
        if (!call->Matches(target, method))
            m_RuntimeCalls->Data()[kept++] = call;
    }
    while (m_RuntimeCalls->m_Size > kept)
        m_RuntimeCalls->RemoveAt(m_RuntimeCalls->m_Size - 1);
    m_NeedsRebuild = true;
}

// Leaves the runtime calls in place, so listeners added from code survive a reload of the
// persistent ones.
void EventCallList::ClearPersistentCalls()
{
    m_PersistentCalls->Clear();
    m_NeedsRebuild = true;
}

// Persistent calls come first, then runtime calls, both in the order they were added: P1 and P2
// with a runtime R1 give P1, P2, R1. The same list object is refilled and returned, so a caller
// still holding an earlier result sees it change.
EventCallList::CallList* EventCallList::Rebuild()
{
    // Emptied first, as the loops only append and the calls would otherwise appear twice.
    m_CallsToInvoke->Clear();
    for (std::int32_t i = 0; i < m_PersistentCalls->m_Size; ++i)
        m_CallsToInvoke->Add(m_PersistentCalls->Data()[i]);
    for (std::int32_t i = 0; i < m_RuntimeCalls->m_Size; ++i)
        m_CallsToInvoke->Add(m_RuntimeCalls->Data()[i]);
    m_NeedsRebuild = false;
    return m_CallsToInvoke;
}

// ---- DurezEventBase ----

void DurezEventBase::Construct()
{
    // Starts true so that the first CollectCalls turns the listeners into calls.
    m_PersistentCallsDirty = true;
    m_Calls = EventCallList::New();
    m_PersistentListeners = PersistentListenerGroup::New();
    // Taken from the object's actual class, so a derived event records its own name.
    m_TypeName = detail::AssemblyQualifiedName(m_Class);
}

void DurezEventBase::OnAfterDeserialize()
{
    // Needs m_Calls, so Construct must have run before this. Calls made from the previous listener
    // data are dropped, and new ones are made at the next CollectCalls.
    MarkPersistentCallsDirty();
    m_TypeName = detail::AssemblyQualifiedName(m_Class);
}

void DurezEventBase::MarkPersistentCallsDirty()
{
    // The old calls have to go now, because RebuildPersistentCallsIfDirty clears nothing itself
    // before it adds the new ones.
    m_Calls->ClearPersistentCalls();
    m_PersistentCallsDirty = true;
}

void DurezEventBase::RebuildPersistentCallsIfDirty()
{
    if (!m_PersistentCallsDirty)
        return;
    // The group may be missing when data held none; the event then has no persistent calls.
    if (m_PersistentListeners != nullptr)
        m_PersistentListeners->AddCallsTo(m_Calls, this);
    m_PersistentCallsDirty = false;
}

void DurezEventBase::AddRuntimeCall(EventCallBase* call)
{
    m_Calls->AddRuntimeCall(call);
}

// Reaches runtime calls only; persistent listeners are not removed by this.
void DurezEventBase::RemoveListener(scripting::Object* target, scripting::MethodInfo* method)
{
    m_Calls->RemoveRuntimeCalls(target, method);
}

// The text is the type name twice with a space between, so a type named N gives "N N".
scripting::String* DurezEventBase::ToString()
{
    char* name = scripting::TypeGetName(scripting::ClassGetType(m_Class));
    std::string text = name != nullptr ? name : "";
    scripting::RuntimeFree(name);
    text = text + " " + text;
    return scripting::StringNew(text.c_str());
}

// Runs the override of the event's actual class through the runtime and passes its result on, null
// included, so callers have to test for null.
scripting::MethodInfo* DurezEventBase::FindEventMethod(scripting::String* name, scripting::Object* target)
{
    static scripting::MethodRecord* const find = BaseMethod(ManagedClass(), "FindEventMethod", 2);
    void* pointers[2] = {name, target};
    return static_cast<scripting::MethodInfo*>(
        scripting::RuntimeInvoke(scripting::ObjectGetVirtualMethod(this, find), this, pointers, 2, nullptr));
}

// Dispatches in the same way as FindEventMethod: the actual event class decides which kind of call
// is made.
EventCallBase* DurezEventBase::CreateCall(scripting::Object* target, scripting::MethodInfo* method)
{
    static scripting::MethodRecord* const create = BaseMethod(ManagedClass(), "CreateCall", 2);
    void* pointers[2] = {target, method};
    return static_cast<EventCallBase*>(scripting::RuntimeInvoke(
        scripting::ObjectGetVirtualMethod(this, create), this, pointers, 2, nullptr));
}
} // namespace RazezAraruz::Events

using RazezAraruz::kCoreModuleFileName;
using RazezAraruz::Events::kEventsNamespace;

// Uses the same list as the declarations, so a new row is both declared and registered. The record
// is marked as a generic definition, unlike the closed classes, which are registered through
// MakeClosed.
#define REGISTER_DEFINITION(Type, Name)                                                                      \
    SCRIPTING_CLASS(RazezAraruz::Events::detail::Type, kEventsNamespace, Name, kCoreModuleFileName)          \
    {                                                                                                        \
        builder.Flags(scripting::kTypePublic);                                                               \
        builder.GenericDefinition();                                                                         \
    }
EVENTS_DEFINITIONS(REGISTER_DEFINITION)
#undef REGISTER_DEFINITION

using namespace RazezAraruz;

using namespace RazezAraruz::Events;

namespace RazezAraruz::Events
{
// The member table is included once here for the definitions and again inside the class
// registration below, each time under a different macro, so one table feeds both.
#define SCRIPTING_MEMBERS_DEFINE DelegateHelpers
#include "Managed/RazezAraruz.CoreModule/CoreModuleDelegateHelpers.members.inc"
} // namespace RazezAraruz::Events

SCRIPTING_CLASS(RazezAraruz::Events::DelegateHelpers, kEventsNamespace, "DelegateHelpers",
                kCoreModuleFileName)
{
    using RazezAraruz::Events::DelegateHelpers;
    // Abstract and sealed together are how the metadata expresses a static class.
    builder.Flags(scripting::kTypeNotPublic | scripting::kTypeAbstract | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleDelegateHelpers.members.inc"
}

namespace RazezAraruz::Events
{
// Bodies of EventCallBase's members.
auto EventCallBase::Construct() -> void {}

// Decides whether a delegate may still be called. A null delegate raises, one without a target may
// be called, and so may one whose target is not an engine object.
auto EventCallBase::CanInvoke(scripting::Delegate* callback) -> bool
{
    if (callback == nullptr)
        scripting::RaiseNullReference();
    scripting::Object* target = callback->m_Target;
    if (target == nullptr)
        return true;
    // The kind is tested before the cast, since m_CachedPtr exists only on engine objects. An
    // engine object whose m_CachedPtr is null makes the answer false.
    return !IsEngineObject(target) || static_cast<RazezAraruz::Object*>(target)->m_CachedPtr != nullptr;
}

#define SCRIPTING_MEMBERS_DEFINE EventCallBase
#include "Managed/RazezAraruz.CoreModule/CoreModuleEventCallBase.members.inc"
} // namespace RazezAraruz::Events

SCRIPTING_CLASS(RazezAraruz::Events::EventCallBase, kEventsNamespace, "EventCallBase", kCoreModuleFileName)
{
    using RazezAraruz::Events::EventCallBase;
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleEventCallBase.members.inc"
}

namespace RazezAraruz::Events
{
// Bodies of EventCallList's members.
auto EventCallList::BuildInvokeList() -> CallList*
{
    // While nothing was added or removed, repeated invocations reuse the joined list without
    // copying.
    if (!m_NeedsRebuild)
        return m_CallsToInvoke;
    return Rebuild();
}

#define SCRIPTING_MEMBERS_DEFINE EventCallList
#include "Managed/RazezAraruz.CoreModule/CoreModuleEventCallList.members.inc"
} // namespace RazezAraruz::Events

SCRIPTING_CLASS(RazezAraruz::Events::EventCallList, kEventsNamespace, "EventCallList", kCoreModuleFileName)
{
    using RazezAraruz::Events::EventCallList;
    builder.Flags(scripting::kTypeNotPublic);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleEventCallList.members.inc"
}

namespace
{
scripting::ClassRecord* SerializeFieldClass()
{
    return scripting::ClassFromName(scripting::ImageFind(kCoreModuleFileName), "RazezAraruz",
                                    "SerializeField");
}
// A private field the serializer writes all the same.
scripting::FieldRecord& AddSerializeField(scripting::FieldRecord& field)
{
    // The same record is returned, so the call can be wrapped round the expression that registers
    // a field.
    field.m_Attributes.push_back(SerializeFieldClass());
    return field;
}
} // namespace

namespace RazezAraruz::Events
{
// Bodies of DurezEventBase's members.
auto DurezEventBase::OnBeforeSerialize() -> void {}

auto DurezEventBase::CollectCalls() -> EventCallList::CallList*
{
    // Has to come before BuildInvokeList, so that the joined list is made from the current
    // persistent calls. Testing the flag here saves the call when nothing changed.
    if (m_PersistentCallsDirty)
        RebuildPersistentCallsIfDirty();
    return m_Calls->BuildInvokeList();
}

#define SCRIPTING_MEMBERS_DEFINE DurezEventBase
#include "Managed/RazezAraruz.CoreModule/CoreModuleDurezEventBase.members.inc"
} // namespace RazezAraruz::Events

SCRIPTING_CLASS(RazezAraruz::Events::DurezEventBase, kEventsNamespace, "DurezEventBase", kCoreModuleFileName)
{
    using RazezAraruz::Events::DurezEventBase;
    using RazezAraruz::Events::EventCallBase;
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract | scripting::kTypeSerializable);
    // Makes OnBeforeSerialize and OnAfterDeserialize reachable through the interface; the second
    // is what discards calls built from older listener data.
    builder.Implements<RazezAraruz::ISerializationCallbackReceiver>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleDurezEventBase.members.inc"
}

// The non-generic classes are found by name, so they exist from start-up.
[[maybe_unused]] static scripting::ClassRecord* const g_ParameterlessClasses[] = {
    RazezAraruz::Events::EngineParameterlessDelegate::ManagedClass(),
    RazezAraruz::Events::EventCall<>::ManagedClass(),
    RazezAraruz::Events::DurezEvent<>::ManagedClass(),
};
