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
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/VirtualDispatch.h"

namespace RazezAraruz
{
// "RazezAraruz.ISerializationCallbackReceiver": OnBeforeSerialize(), OnAfterDeserialize().
struct ISerializationCallbackReceiver : scripting::Object
{
    SCRIPTING_OBJECT(ISerializationCallbackReceiver, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleISerializationCallbackReceiver.members.inc"
};

struct Object;

// "RazezAraruz.IExposedPropertyTable": what resolves exposed references (a playable graph's resolver,
// for one). Implementers fill the slot with a MEMBER_OVERRIDE(IExposedPropertyTableVirtuals,
// GetReferenceValue, ...) row.
struct IExposedPropertyTable : scripting::Object
{
    SCRIPTING_OBJECT(IExposedPropertyTable, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleIExposedPropertyTable.members.inc"
};
struct IExposedPropertyTableVirtuals
{
    RazezAraruz::Object* (*GetReferenceValue)(scripting::Object* self, PropertyName id, bool& idValid);
};
// The table's answer for the id; null with idValid false when the object implements no slot.
RazezAraruz::Object* ExposedPropertyTableGetReferenceValue(scripting::Object* table, PropertyName id,
                                                           bool& idValid);

// The open definition "ExposedReference`1".
struct ExposedReferenceDefinition : scripting::Object
{
    SCRIPTING_OBJECT(ExposedReferenceDefinition, scripting::Object)
};

template <class T>
struct ExposedReference : scripting::Object
{
    SCRIPTING_GENERIC_INSTANCE(ExposedReference, scripting::Object, ExposedReferenceDefinition)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleExposedReference.members.inc"

    // The resolver's object for exposedName when it knows the id, else defaultValue; either only
    // when it is a T (null otherwise, never an exception).
    T* Resolve(scripting::Object* resolver)
    {
        if (resolver != nullptr)
        {
            bool valid = false;
            RazezAraruz::Object* value = ExposedPropertyTableGetReferenceValue(resolver, exposedName, valid);
            if (valid)
                return AsT(value);
        }
        return AsT(defaultValue);
    }
    template <class V>
    static T* AsT(V* value)
    {
        return static_cast<T*>(
            scripting::ObjectIsInstance(reinterpret_cast<scripting::Object*>(value), T::ManagedClass()));
    }

    static void Describe(scripting::ClassBuilder<ExposedReference>& builder)
    {
        builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
        builder.GenericArguments({T::ManagedClass()});
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleExposedReference.members.inc"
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
