// Persistent listeners of "RazezAraruz.Events": the stored records, their resolution into calls and
// the method search of DurezEventBase (CoreModuleEvents.h). The field names registered here are the
// stored data format.

#include <string>
#include <string_view>

#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSerialization.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"

namespace RazezAraruz::Events
{
namespace
{
constexpr std::string_view kAssemblyComponents[] = {", Version=", ", Culture=", ", PublicKeyToken="};
// An engine module assembly ("RazezAraruz.<Name>Module") becomes the umbrella assembly.
constexpr std::string_view kModuleMarker = ", RazezAraruz.";
constexpr std::string_view kModuleSuffix = "Module";
constexpr std::string_view kUmbrellaAssembly = ", RazezAraruz";
constexpr const char* kCoreModuleAssembly =
    "RazezAraruz.CoreModule, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

std::string TidiedText(std::string name)
{
    std::size_t cut = std::string::npos;
    for (std::string_view component : kAssemblyComponents)
        cut = std::min(cut, name.find(component));
    if (cut != std::string::npos)
        name.resize(cut);
    const std::size_t marker = name.find(kModuleMarker);
    if (marker == std::string::npos)
        return name;
    if (name.size() < kModuleSuffix.size() ||
        name.compare(name.size() - kModuleSuffix.size(), kModuleSuffix.size(), kModuleSuffix) != 0)
        return name;
    return name.substr(0, marker) + std::string(kUmbrellaAssembly);
}

scripting::ClassRecord* EngineObjectClass()
{
    return RazezAraruz::Object::ManagedClass();
}

std::string Utf8Of(scripting::String* text)
{
    return scripting::StringToUtf8(text);
}

scripting::SystemType* TypeOf(scripting::ClassRecord* klass)
{
    return klass != nullptr ? scripting::ClassGetSystemType(klass) : nullptr;
}

bool MoreSpecific(scripting::MethodRecord* a, scripting::MethodRecord* b)
{
    for (std::size_t i = 0; i < a->m_Parameters.size(); ++i)
        if (!scripting::ClassIsSubclassOf(a->m_Parameters[i]->m_Class, b->m_Parameters[i]->m_Class, true))
            return false;
    return true;
}

// The binding candidate of one class level: the single match, the most specific of several, or null
// when none is, or two are equally specific.
scripting::MethodRecord* BestOfLevel(scripting::ClassRecord* klass, const char* name,
                                     scripting::ClassRecord* const* types, std::size_t count)
{
    scripting::MethodRecord* best = nullptr;
    bool ambiguous = false;
    const std::size_t methodCount = scripting::ClassGetMethodCount(klass);
    for (std::size_t m = 0; m < methodCount; ++m)
    {
        scripting::MethodRecord* method = scripting::ClassGetMethod(klass, m);
        if ((method->m_Flags & scripting::kMethodStatic) != 0 || method->m_Invoker == nullptr ||
            method->m_IsGenericDefinition || method->m_Name != name || method->m_Parameters.size() != count)
            continue;
        bool binds = true;
        for (std::size_t i = 0; i < count && binds; ++i)
            binds = detail::ParameterBinds(types[i], method->m_Parameters[i]);
        if (!binds)
            continue;
        if (best == nullptr || MoreSpecific(method, best))
        {
            ambiguous = best != nullptr && MoreSpecific(best, method);
            best = method;
        }
        else if (!MoreSpecific(best, method))
            ambiguous = true;
    }
    return ambiguous ? nullptr : best;
}
} // namespace

scripting::String* TidyAssemblyTypeName(scripting::String* name)
{
    if (scripting::StringLength(name) == 0)
        return name;
    const std::string text = Utf8Of(name);
    const std::string tidied = TidiedText(text);
    return tidied == text ? name : scripting::StringNew(tidied.c_str());
}

// ---- ListenerArguments ----

ListenerArguments* ListenerArguments::New()
{
    auto* arguments = static_cast<ListenerArguments*>(scripting::ObjectNew(ManagedClass()));
    if (arguments == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    return arguments;
}

void ListenerArguments::TidyTypeName()
{
    m_ObjectArgumentAssemblyTypeName = TidyAssemblyTypeName(m_ObjectArgumentAssemblyTypeName);
}

scripting::ClassRecord* ListenerArguments::ResolveArgumentClass()
{
    const std::string name = Utf8Of(m_ObjectArgumentAssemblyTypeName);
    // Array suffixes and generic arguments would make classes; stored data names plain classes only.
    if (name.empty() || name.find_first_of("[]") != std::string::npos)
        return EngineObjectClass();
    scripting::ImageRecord* core = scripting::ImageFind(kCoreModuleFileName);
    scripting::ClassRecord* found = nullptr;
    if (name.find(',') == std::string::npos)
        found = scripting::ReflectionFindType((name + ", " + kCoreModuleAssembly).c_str(), core);
    if (found == nullptr)
        found = scripting::ReflectionFindType(name.c_str(), core);
    return found != nullptr ? found : EngineObjectClass();
}

// ---- PersistentListener ----

PersistentListener* PersistentListener::New()
{
    auto* listener = static_cast<PersistentListener*>(scripting::ObjectNew(ManagedClass()));
    if (listener == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    listener->Construct();
    return listener;
}

void PersistentListener::Construct()
{
    m_Mode = ListenerArgumentMode::FromEvent;
    m_Arguments = ListenerArguments::New();
    m_CallState = ListenerCallState::OnDefault;
}

bool PersistentListener::IsValid()
{
    return RazezAraruz::Object::IsAlive(m_Target) && scripting::StringLength(m_MethodName) > 0;
}

EventCallBase* PersistentListener::CreateRuntimeCall(DurezEventBase* event)
{
    if (event == nullptr || m_CallState == ListenerCallState::Off)
        return nullptr;
    scripting::MethodInfo* method = event->FindListenerMethod(this);
    if (method == nullptr)
        return nullptr;
    // Data may hold no argument record; it reads as a new one.
    ListenerArguments* arguments = m_Arguments != nullptr ? m_Arguments : ListenerArguments::New();
    switch (m_Mode)
    {
        case ListenerArgumentMode::FromEvent:
            return event->CreateCall(m_Target, method);
        case ListenerArgumentMode::None:
            return EventCall<>::New(m_Target, method);
        case ListenerArgumentMode::EngineObject:
            return CreateObjectArgumentCall(m_Target, method, arguments);
        case ListenerArgumentMode::Int:
            return FixedArgumentCall<std::int32_t>::New(m_Target, method, arguments->m_IntArgument);
        case ListenerArgumentMode::Float:
            return FixedArgumentCall<float>::New(m_Target, method, arguments->m_FloatArgument);
        case ListenerArgumentMode::String:
            return FixedArgumentCall<scripting::String*>::New(m_Target, method, arguments->m_StringArgument);
        case ListenerArgumentMode::Bool:
            return FixedArgumentCall<bool>::New(m_Target, method, arguments->m_BoolArgument);
    }
    return nullptr;
}

EventCallBase* PersistentListener::CreateObjectArgumentCall(RazezAraruz::Object* target,
                                                            scripting::MethodInfo* method,
                                                            ListenerArguments* arguments)
{
    if (arguments == nullptr)
        return nullptr;
    scripting::ClassRecord* argumentClass = arguments->ResolveArgumentClass();
    // Only reference classes have the shared form; a value type named in data gives no call.
    scripting::ClassRecord* callClass = FixedArgumentCallClassFor(argumentClass);
    if (callClass == nullptr)
        return nullptr;
    RazezAraruz::Object* value = arguments->m_ObjectArgument;
    if (RazezAraruz::Object::IsAlive(value) &&
        !scripting::ClassIsSubclassOf(value->m_Class, argumentClass, true))
        value = nullptr;
    using Shared = FixedArgumentCall<scripting::Object*>;
    auto* call = static_cast<Shared*>(EventCall<scripting::Object*>::Allocate(callClass));
    call->Construct(target, method, value);
    return call;
}

// ---- PersistentListenerGroup ----

PersistentListenerGroup* PersistentListenerGroup::New()
{
    auto* group = static_cast<PersistentListenerGroup*>(scripting::ObjectNew(ManagedClass()));
    if (group == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    group->Construct();
    return group;
}

void PersistentListenerGroup::Construct()
{
    m_Listeners = ListenerList::New();
}

void PersistentListenerGroup::AddCallsTo(EventCallList* calls, DurezEventBase* event)
{
    if (m_Listeners == nullptr)
        return;
    for (std::int32_t i = 0; i < m_Listeners->m_Size; ++i)
    {
        PersistentListener* listener = m_Listeners->Data()[i];
        if (listener == nullptr || !listener->IsValid())
            continue;
        if (EventCallBase* call = listener->CreateRuntimeCall(event))
            calls->AddPersistentCall(call);
    }
}

// ---- The method search ----

scripting::MethodInfo* DurezEventBase::FindListenerMethod(PersistentListener* listener)
{
    if (listener == nullptr)
        scripting::RaiseNullReference();
    ListenerArguments* arguments = listener->m_Arguments;
    scripting::ClassRecord* argumentClass =
        arguments != nullptr ? arguments->ResolveArgumentClass() : EngineObjectClass();
    return FindMethodForMode(listener->m_MethodName, listener->m_Target, listener->m_Mode,
                             TypeOf(argumentClass));
}

scripting::MethodInfo* DurezEventBase::FindMethodForMode(scripting::String* name, scripting::Object* target,
                                                         ListenerArgumentMode mode,
                                                         scripting::SystemType* argumentType)
{
    scripting::ClassRecord* argument = nullptr;
    switch (mode)
    {
        case ListenerArgumentMode::FromEvent:
            return FindEventMethod(name, target);
        case ListenerArgumentMode::None:
            break;
        case ListenerArgumentMode::EngineObject:
            argument =
                argumentType != nullptr ? scripting::ClassFromSystemType(argumentType) : EngineObjectClass();
            break;
        case ListenerArgumentMode::Int:
            argument = scripting::Int32Class();
            break;
        case ListenerArgumentMode::Float:
            argument = scripting::SingleClass();
            break;
        case ListenerArgumentMode::String:
            argument = scripting::StringClass();
            break;
        case ListenerArgumentMode::Bool:
            argument = scripting::BooleanClass();
            break;
        default:
            return nullptr;
    }
    if (target == nullptr)
        scripting::RaiseNullReference();
    const std::string text = Utf8Of(name);
    scripting::MethodRecord* method =
        FindValidMethodRecord(target, text.c_str(), &argument, argument != nullptr ? 1 : 0);
    return method != nullptr ? DelegateHelpers::NewMethodInfo(method) : nullptr;
}

scripting::MethodInfo* DurezEventBase::FindValidMethod(scripting::Object* target, scripting::String* name,
                                                       scripting::Array* argumentTypes)
{
    if (target == nullptr)
        scripting::RaiseNullReference();
    if (name == nullptr)
        scripting::RaiseArgumentNull("functionName");
    const std::size_t count = scripting::ArrayLength(argumentTypes);
    if (count > kMaxEventArguments)
        return nullptr;
    scripting::ClassRecord* types[kMaxEventArguments] = {};
    for (std::size_t i = 0; i < count; ++i)
    {
        types[i] = scripting::ClassFromSystemType(scripting::ArrayGetReference(argumentTypes, i));
        if (types[i] == nullptr)
            scripting::RaiseArgumentNull("argumentTypes");
    }
    const std::string text = Utf8Of(name);
    scripting::MethodRecord* method = FindValidMethodRecord(target, text.c_str(), types, count);
    return method != nullptr ? DelegateHelpers::NewMethodInfo(method) : nullptr;
}

scripting::MethodRecord* DurezEventBase::FindValidMethodRecord(scripting::Object* target, const char* name,
                                                               scripting::ClassRecord* const* types,
                                                               std::size_t count)
{
    if (target == nullptr)
        scripting::RaiseNullReference();
    for (std::size_t i = 0; i < count; ++i)
        if (types[i] == nullptr)
            return nullptr;
    for (scripting::ClassRecord* klass = target->m_Class;
         klass != nullptr && klass != scripting::ObjectClass(); klass = klass->m_Parent)
    {
        scripting::EnsureClassDescribed(klass);
        if (scripting::MethodRecord* method = BestOfLevel(klass, name, types, count))
            return method;
    }
    return nullptr;
}
} // namespace RazezAraruz::Events

using RazezAraruz::kCoreModuleFileName;
using RazezAraruz::Events::kEventsNamespace;

namespace
{
scripting::ClassRecord* SerializeFieldAttribute()
{
    return scripting::ClassFromName(scripting::ImageFind(kCoreModuleFileName), "RazezAraruz",
                                    "SerializeField");
}

void MarkSerialized(scripting::FieldRecord& field)
{
    field.m_Attributes.push_back(SerializeFieldAttribute());
}
} // namespace

SCRIPTING_VALUE_TYPE(RazezAraruz::Events::ListenerArgumentMode, kEventsNamespace, "ListenerArgumentMode",
                     kCoreModuleFileName)
{
    builder.Value("FromEvent", 0);
    builder.Value("None", 1);
    builder.Value("EngineObject", 2);
    builder.Value("Int", 3);
    builder.Value("Float", 4);
    builder.Value("String", 5);
    builder.Value("Bool", 6);
}

SCRIPTING_VALUE_TYPE(RazezAraruz::Events::ListenerCallState, kEventsNamespace, "ListenerCallState",
                     kCoreModuleFileName)
{
    builder.Value("Off", 0);
    builder.Value("On", 1);
    builder.Value("OnDefault", 2);
}

using namespace RazezAraruz;

using namespace RazezAraruz::Events;

namespace RazezAraruz::Events
{
// Bodies of ListenerArguments's members.
auto ListenerArguments::get_objectArgument() -> RazezAraruz::Object*
{
    return m_ObjectArgument;
}

auto ListenerArguments::get_objectArgumentTypeName() -> scripting::String*
{
    return m_ObjectArgumentAssemblyTypeName;
}

auto ListenerArguments::get_intArgument() -> std::int32_t
{
    return m_IntArgument;
}

auto ListenerArguments::get_floatArgument() -> float
{
    return m_FloatArgument;
}

auto ListenerArguments::get_stringArgument() -> scripting::String*
{
    return m_StringArgument;
}

auto ListenerArguments::get_boolArgument() -> bool
{
    return m_BoolArgument;
}

auto ListenerArguments::OnBeforeSerialize() -> void
{
    TidyTypeName();
}

auto ListenerArguments::OnAfterDeserialize() -> void
{
    TidyTypeName();
}

#define SCRIPTING_MEMBERS_DEFINE ListenerArguments
#include "Managed/RazezAraruz.CoreModule/CoreModuleListenerArguments.members.inc"
} // namespace RazezAraruz::Events

SCRIPTING_CLASS(RazezAraruz::Events::ListenerArguments, kEventsNamespace, "ListenerArguments",
                kCoreModuleFileName)
{
    using RazezAraruz::Events::ListenerArguments;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    builder.Implements<RazezAraruz::ISerializationCallbackReceiver>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleListenerArguments.members.inc"
}

namespace RazezAraruz::Events
{
// Bodies of PersistentListener's members.
auto PersistentListener::get_target() -> RazezAraruz::Object*
{
    return m_Target;
}

auto PersistentListener::get_methodName() -> scripting::String*
{
    return m_MethodName;
}

auto PersistentListener::get_mode() -> ListenerArgumentMode
{
    return m_Mode;
}

auto PersistentListener::get_arguments() -> ListenerArguments*
{
    return m_Arguments;
}

#define SCRIPTING_MEMBERS_DEFINE PersistentListener
#include "Managed/RazezAraruz.CoreModule/CoreModulePersistentListener.members.inc"
} // namespace RazezAraruz::Events

SCRIPTING_CLASS(RazezAraruz::Events::PersistentListener, kEventsNamespace, "PersistentListener",
                kCoreModuleFileName)
{
    using RazezAraruz::Events::PersistentListener;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModulePersistentListener.members.inc"
}

namespace RazezAraruz::Events
{
#define SCRIPTING_MEMBERS_DEFINE PersistentListenerGroup
#include "Managed/RazezAraruz.CoreModule/CoreModulePersistentListenerGroup.members.inc"
} // namespace RazezAraruz::Events

SCRIPTING_CLASS(RazezAraruz::Events::PersistentListenerGroup, kEventsNamespace, "PersistentListenerGroup",
                kCoreModuleFileName)
{
    using RazezAraruz::Events::PersistentListenerGroup;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModulePersistentListenerGroup.members.inc"
}
