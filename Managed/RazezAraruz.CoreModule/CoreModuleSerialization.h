#pragma once
// The core module's classes of managed serialization: the callback interface
// ("ISerializationCallbackReceiver") and the exposed reference ("ExposedReference`1", a serializable
// generic class holding a name and a default object; one closed class per referenced class, made on
// first use and found through the definition). The attributes that select fields ("SerializeField",
// "SerializePrivateVariables") are registered with the module's other attributes.
//
// Threads: registration runs before main; instances are used on attached threads.

#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
// "RazezAraruz.ISerializationCallbackReceiver": OnBeforeSerialize(), OnAfterDeserialize().
struct ISerializationCallbackReceiver : scripting::Object
{
    SCRIPTING_OBJECT(ISerializationCallbackReceiver, scripting::Object)
};

// The open definition "ExposedReference`1".
struct ExposedReferenceDefinition : scripting::Object
{
    SCRIPTING_OBJECT(ExposedReferenceDefinition, scripting::Object)
};

template <class T>
struct ExposedReference : scripting::Object
{
    SCRIPTING_GENERIC_INSTANCE(ExposedReference, scripting::Object, ExposedReferenceDefinition)

    PropertyName exposedName;
    T* defaultValue;

    static void Describe(scripting::ClassBuilder<ExposedReference>& builder)
    {
        builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
        builder.GenericArguments({T::ManagedClass()});
        builder.template Field<&ExposedReference::exposedName>("exposedName");
        builder.template Field<&ExposedReference::defaultValue>("defaultValue");
    }
};

template <class T>
scripting::ClassRecord* ExposedReference<T>::ManagedClass()
{
    static scripting::ClassRecord* const record =
        scripting::ClassBuilder<ExposedReference>::RegisterObjectClass(
            "RazezAraruz", "ExposedReference`1", kCoreModuleFileName, nullptr, scripting::ClassKind::kClass,
            &scripting::ClassBuilder<ExposedReference>::template DescribeThunk<&ExposedReference::Describe>);
    return record;
}
} // namespace RazezAraruz
