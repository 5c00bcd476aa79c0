// RazezAraruz.JsonUtility (see JsonUtility.h).

#include "Managed/RazezAraruz.JSONSerializeModule/JsonUtility.h"

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
namespace
{
// Joins namespace and name with a dot, as in "JsonFixtures.SaveData". A class without a namespace
// gives its bare name, with no leading dot.
std::string FullName(scripting::ClassRecord* klass)
{
    const std::string nameSpace = scripting::ClassGetNamespace(klass);
    return nameSpace.empty() ? scripting::ClassGetName(klass)
                             : nameSpace + "." + scripting::ClassGetName(klass);
}
} // namespace

// A null object gives an empty string and never reaches the native. Other objects are checked by
// class first, and the one-argument form comes through here too.
scripting::String* JsonUtility::ToJson(scripting::Object* obj, bool prettyPrint)
{
    if (obj == nullptr)
    {
        // A null from StringNew is taken as a failed allocation and raised, so the caller never
        // receives null for a null object.
        scripting::String* empty = scripting::StringNew("");
        if (empty == nullptr)
            scripting::Raise(
                scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
        return empty;
    }
    scripting::ClassRecord* klass = scripting::ObjectGetClass(obj);
    // Engine objects are refused except those deriving from MonoBehaviour or ScriptableObject,
    // which can carry script fields. A Texture2D raises, while a script class derived from
    // ScriptableObject goes on to the native.
    if (scripting::ClassHasParent(klass, RazezAraruz::Object::ManagedClass()) &&
        !scripting::ClassHasParent(klass, MonoBehaviour::ManagedClass()) &&
        !scripting::ClassHasParent(klass, ScriptableObject::ManagedClass()))
        scripting::Raise(
            scripting::ExceptionNewArgument("JsonUtility.ToJson does not support engine types.", "obj"));
    return s_ToJsonInternal(obj, prettyPrint);
}

// The order of the checks is part of the behaviour: a null or empty text answers null before the
// type is looked at, so it does not raise even when the type is null or refused.
scripting::Object* JsonUtility::FromJson(scripting::String* json, scripting::SystemType* type)
{
    if (json == nullptr || scripting::StringLength(json) == 0)
        return nullptr;
    if (type == nullptr)
        scripting::RaiseArgumentNull("type");
    scripting::ClassRecord* klass = scripting::ClassFromSystemType(type);
    // A type without a class record is reported in the same way as a null type.
    if (klass == nullptr)
        scripting::RaiseArgumentNull("type");
    // Stricter than ToJson: there is no exception for MonoBehaviour or ScriptableObject, because
    // here a new instance would have to be created.
    if (scripting::ClassIsAbstract(klass) ||
        scripting::ClassHasParent(klass, RazezAraruz::Object::ManagedClass()))
    {
        const std::string message = "Cannot deserialize JSON to new instances of type '" + FullName(klass) +
                                    "': abstract types and engine objects cannot be created from JSON.";
        scripting::Raise(scripting::ExceptionNewArgument(message.c_str(), "type"));
    }
    // The null second argument is the object to overwrite. Passing none asks the native for a new
    // instance.
    return s_FromJsonInternal(json, nullptr, type);
}
} // namespace RazezAraruz

using namespace RazezAraruz;

namespace RazezAraruz
{
// Bodies of JsonUtility's members.
auto JsonUtility::ToJson(scripting::Object* obj) -> scripting::String*
{
    return ToJson(obj, false);
}

#define SCRIPTING_MEMBERS_DEFINE JsonUtility
#include "Managed/RazezAraruz.JSONSerializeModule/JsonUtility.members.inc"
} // namespace RazezAraruz

SCRIPTING_IMAGE(RazezAraruz::kJSONSerializeModuleFileName)

SCRIPTING_CLASS(RazezAraruz::JsonUtility, "RazezAraruz", "JsonUtility",
                RazezAraruz::kJSONSerializeModuleFileName)
{
    using RazezAraruz::JsonUtility;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.JSONSerializeModule/JsonUtility.members.inc"
}
