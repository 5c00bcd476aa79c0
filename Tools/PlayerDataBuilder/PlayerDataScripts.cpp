#include "Tools/PlayerDataBuilder/PlayerDataScripts.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "Managed/RazezAraruz.CoreModule/CoreModule.h"
#include "Managed/Samples/Samples.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoBehaviourScriptBinding.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Serialization/SerializationCommands.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"

namespace
{
// The field types a description can give a value for.
enum class FieldShape
{
    kUnsupported,
    kBoolean,
    kInt32,
    kInt64,
    kSingle,
    kDouble,
    kString,
    kVector2,
    kVector3,
    kVector4,
    kQuaternion,
    kColor,
};

FieldShape ShapeOf(ScriptingClassPtr klass)
{
    using namespace RazezAraruz;
    const std::pair<ScriptingClassPtr, FieldShape> kShapes[] = {
        {scripting::BooleanClass(), FieldShape::kBoolean},
        {scripting::Int32Class(), FieldShape::kInt32},
        {scripting::Int64Class(), FieldShape::kInt64},
        {scripting::SingleClass(), FieldShape::kSingle},
        {scripting::DoubleClass(), FieldShape::kDouble},
        {scripting::StringClass(), FieldShape::kString},
        {scripting::ManagedClassOf<Vector2>::Get(), FieldShape::kVector2},
        {scripting::ManagedClassOf<Vector3>::Get(), FieldShape::kVector3},
        {scripting::ManagedClassOf<Vector4>::Get(), FieldShape::kVector4},
        {scripting::ManagedClassOf<Quaternion>::Get(), FieldShape::kQuaternion},
        {scripting::ManagedClassOf<Color>::Get(), FieldShape::kColor},
    };
    for (const auto& [shapeClass, shape] : kShapes)
    {
        if (klass == shapeClass)
            return shape;
    }
    return FieldShape::kUnsupported;
}

size_t VectorLength(FieldShape shape)
{
    switch (shape)
    {
        case FieldShape::kVector2:
            return 2;
        case FieldShape::kVector3:
            return 3;
        case FieldShape::kVector4:
        case FieldShape::kQuaternion:
        case FieldShape::kColor:
            return 4;
        default:
            return 0;
    }
}

const char* KindName(const DescribedValue& value)
{
    switch (value.kind)
    {
        case DescribedValue::Kind::kNull:
            return "null";
        case DescribedValue::Kind::kBoolean:
            return "a boolean";
        case DescribedValue::Kind::kNumber:
            return value.integral ? "a whole number" : "a number";
        case DescribedValue::Kind::kString:
            return "a string";
        case DescribedValue::Kind::kArray:
            return "an array";
    }
    return "a value";
}

// One field of the description being set: where it is and what it is, for the messages.
struct FieldTarget
{
    std::string where;   // "scene.objects[4].scripts[0].fields.speed"
    std::string subject; // "the field \"speed\" (System.Single) of Samples.LapRunner on \"Runner\""
    std::string& error;

    bool Fail(const std::string& what)
    {
        error = where + ": " + subject + " " + what;
        return false;
    }
};

bool SetNumber(FieldTarget& target, FieldShape shape, const DescribedValue& value, void* address)
{
    if (value.kind != DescribedValue::Kind::kNumber)
        return target.Fail(std::string("takes a number, not ") + KindName(value));
    switch (shape)
    {
        case FieldShape::kInt32:
            if (!value.integral || value.integer < INT32_MIN || value.integer > INT32_MAX)
                return target.Fail("takes a whole number from -2147483648 to 2147483647");
            *static_cast<int32_t*>(address) = static_cast<int32_t>(value.integer);
            return true;
        case FieldShape::kInt64:
            if (!value.integral)
                return target.Fail("takes a whole number of 64 bits");
            *static_cast<int64_t*>(address) = value.integer;
            return true;
        case FieldShape::kSingle:
            if (std::fabs(value.number) > FLT_MAX)
                return target.Fail("takes a number within the range of a float");
            *static_cast<float*>(address) = static_cast<float>(value.number);
            return true;
        case FieldShape::kDouble:
            *static_cast<double*>(address) = value.number;
            return true;
        default:
            return target.Fail("cannot be given in a description");
    }
}

// A single value of the shape at the address (a field, or an array element).
bool SetScalar(FieldTarget& target, FieldShape shape, const DescribedValue& value, void* address)
{
    switch (shape)
    {
        case FieldShape::kUnsupported:
            return target.Fail("has a type a description cannot give");
        case FieldShape::kBoolean:
            if (value.kind != DescribedValue::Kind::kBoolean)
                return target.Fail(std::string("takes a boolean, not ") + KindName(value));
            *static_cast<uint8_t*>(address) = value.boolean ? 1 : 0;
            return true;
        case FieldShape::kString:
        {
            scripting::String* text = nullptr;
            if (value.kind == DescribedValue::Kind::kString)
                text = scripting::StringNewWithLength(value.text.data(), value.text.size());
            else if (value.kind != DescribedValue::Kind::kNull)
                return target.Fail(std::string("takes a string or null, not ") + KindName(value));
            if (value.kind == DescribedValue::Kind::kString && text == nullptr)
                return target.Fail("could not hold the string (not valid UTF-8, or out of memory)");
            *static_cast<scripting::String**>(address) = text;
            return true;
        }
        case FieldShape::kVector2:
        case FieldShape::kVector3:
        case FieldShape::kVector4:
        case FieldShape::kQuaternion:
        case FieldShape::kColor:
        {
            const size_t length = VectorLength(shape);
            if (value.kind != DescribedValue::Kind::kArray || value.elements.size() != length)
                return target.Fail("takes an array of " + std::to_string(length) + " numbers, not " +
                                   (value.kind == DescribedValue::Kind::kArray
                                        ? "one of " + std::to_string(value.elements.size()) + " elements"
                                        : std::string(KindName(value))));
            float components[4] = {};
            for (size_t i = 0; i < length; ++i)
            {
                const DescribedValue& element = value.elements[i];
                if (element.kind != DescribedValue::Kind::kNumber || std::fabs(element.number) > FLT_MAX)
                    return target.Fail("takes numbers within the range of a float; element " +
                                       std::to_string(i) + " is " + KindName(element));
                components[i] = static_cast<float>(element.number);
            }
            std::memcpy(address, components, length * sizeof(float));
            return true;
        }
        default:
            return SetNumber(target, shape, value, address);
    }
}

bool SetArray(FieldTarget& target, ScriptingClassPtr elementClass, const DescribedValue& value, void* address)
{
    if (value.kind == DescribedValue::Kind::kNull)
    {
        *static_cast<scripting::Array**>(address) = nullptr;
        return true;
    }
    if (value.kind != DescribedValue::Kind::kArray)
        return target.Fail(std::string("takes an array or null, not ") + KindName(value));
    const FieldShape shape = ShapeOf(elementClass);
    if (shape == FieldShape::kUnsupported || VectorLength(shape) != 0)
        return target.Fail("is an array of a type a description cannot give (arrays of booleans, numbers "
                           "and strings only)");
    scripting::Exception* exception = nullptr;
    scripting::Array* array =
        scripting::ArrayNew(elementClass, static_cast<std::intptr_t>(value.elements.size()), &exception);
    if (array == nullptr || exception != nullptr)
        return target.Fail("could not hold the array (out of memory)");
    for (size_t i = 0; i < value.elements.size(); ++i)
    {
        FieldTarget element{target.where + "[" + std::to_string(i) + "]", target.subject, target.error};
        if (shape == FieldShape::kString)
        {
            scripting::String* text = nullptr;
            if (!SetScalar(element, shape, value.elements[i], &text))
                return false;
            scripting::ArraySetReference(array, i, text);
        }
        else if (!SetScalar(element, shape, value.elements[i], scripting::ArrayElementAddress(array, i)))
            return false;
    }
    *static_cast<scripting::Array**>(address) = array;
    return true;
}

std::string ClassFullName(ScriptingClassPtr klass)
{
    const char* nameSpace = scripting::ClassGetNamespace(klass);
    const std::string name = scripting::ClassGetName(klass);
    return nameSpace != nullptr && nameSpace[0] != '\0' ? std::string(nameSpace) + "." + name : name;
}

// The serialized fields of the class: the top-level field commands of its streamed write.
struct SerializedField
{
    const SerializationFieldDesc* body;
};

std::vector<SerializedField> SerializedFieldsOf(ScriptingClassPtr klass, SerializationCommandList& list)
{
    BuildClassCommands(MakeCommandBuildContext(klass, kStreamedWriteKey), list, ClassCommandsMode::kClass,
                       nullptr);
    std::vector<SerializedField> fields;
    for (size_t i = 0; i < list.commands.size(); i += 1 + list.commands[i].body.childCommandCount)
    {
        const SerializationFieldDesc& body = list.commands[i].body;
        if (body.field != nullptr && body.fieldName != nullptr)
            fields.push_back({&body});
    }
    return fields;
}

bool SetField(FieldTarget& target, const SerializationFieldDesc& body, const DescribedValue& value,
              scripting::Object* instance)
{
    void* address = reinterpret_cast<char*>(instance) + body.fieldOffset;
    if (body.typeKind == kManagedKindSzArray)
        return SetArray(target, body.elementClass, value, address);
    return SetScalar(target, ShapeOf(body.typeClass), value, address);
}
} // namespace

const char* SampleScriptsAssemblyName()
{
    return Samples::kSamplesImageName;
}

std::vector<DescribedAssembly> AssembliesForDescription(const PlayerDataDescription& description)
{
    if (description.assembliesListed)
        return description.assemblies;
    std::vector<DescribedAssembly> assemblies = DefaultDescribedAssemblies();
    if (DescriptionHasScripts(description))
        assemblies.push_back({SampleScriptsAssemblyName(), 0});
    return assemblies;
}

bool PrepareScriptingManager(MonoManager& manager, std::string& error)
{
    manager.LoadAssemblies();
    manager.MakeManagedSideCallable();
    if (!manager.IsManagedSideCallable())
    {
        error = "the scripting manager could not make the managed side callable";
        return false;
    }
    return true;
}

ScriptingClassPtr FindScriptClass(const MonoManager& manager, const std::string& fullName,
                                  const std::string& where, std::string& error)
{
    const size_t dot = fullName.rfind('.');
    const std::string nameSpace = dot == std::string::npos ? std::string() : fullName.substr(0, dot);
    const std::string name = dot == std::string::npos ? fullName : fullName.substr(dot + 1);
    std::string searched;
    for (size_t i = 0; i < manager.m_AssemblyImages.size(); ++i)
    {
        scripting::ImageRecord* image = manager.m_AssemblyImages[i];
        if (image == nullptr)
            continue;
        if (ScriptingClassPtr klass = scripting::ClassFromName(image, nameSpace.c_str(), name.c_str()))
            return klass;
        searched += (searched.empty() ? "" : ", ") + std::string(manager.m_AssemblyNames[i].c_str());
    }
    error = where + ": unknown script class \"" + fullName + "\" (not in the assemblies " +
            (searched.empty() ? std::string("(none loaded)") : searched) + ")";
    return nullptr;
}

void InitScriptAsset(MonoScript& script, ScriptingClassPtr klass)
{
    MonoScriptInitFromClass(script, klass);
    script.SetName(scripting::ClassGetName(klass));
    MonoScriptRebuildForClass(script, klass);
}

bool BindScriptBehaviour(MonoBehaviour& behaviour, MonoScript& script, const DescribedScript& described,
                         const std::string& where, const std::string& objectName, std::string& error)
{
    PPtr<MonoScript> reference;
    reference.SetInstanceID(script.GetInstanceID());
    MonoBehaviourSetScript(behaviour, reference, nullptr);
    scripting::Object* instance = behaviour.GetInstance();
    ScriptingClassPtr klass = MonoScriptGetClass(script);
    if (instance == nullptr || klass == nullptr)
    {
        error = where + ": the script " + described.className + " on \"" + objectName +
                "\" could not be instantiated";
        return false;
    }
    SerializationCommandList list;
    const std::vector<SerializedField> fields = SerializedFieldsOf(klass, list);
    const std::string className = ClassFullName(klass);
    for (const DescribedScriptField& given : described.fields)
    {
        const SerializationFieldDesc* body = nullptr;
        for (const SerializedField& field : fields)
        {
            if (given.name == field.body->fieldName)
                body = field.body;
        }
        const std::string fieldWhere = where + ".fields." + given.name;
        if (body == nullptr)
        {
            std::string known;
            for (const SerializedField& field : fields)
                known += (known.empty() ? "\"" : ", \"") + std::string(field.body->fieldName) + "\"";
            error = fieldWhere + ": " + className + " on \"" + objectName + "\" has no serialized field \"" +
                    given.name + "\" (its serialized fields: " + (known.empty() ? "none" : known) + ")";
            return false;
        }
        const std::string typeName =
            body->typeClass != nullptr ? ClassFullName(body->typeClass) : std::string("unknown type");
        FieldTarget target{fieldWhere,
                           "the field \"" + given.name + "\" (" + typeName + ") of " + className + " on \"" +
                               objectName + "\"",
                           error};
        if (!SetField(target, *body, given.value, instance))
            return false;
    }
    return true;
}
