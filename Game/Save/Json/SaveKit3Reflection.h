#pragma once

// The save kit's reflection over the managed runtime's class records: which fields and properties of
// a managed class are saved, in which order, how instances are made and how classes are named in a
// stored type annotation.
//
// - VI3ReflectedMember: a handle on one member, a field record or a property (a "get_" method
//   without parameters with its "set_" method taking one value of the same class), read and written
//   on an instance (an object, or the data of a value).
// - SaveKit3Reflection: the member rules. Fields come first, then properties; each list runs from
//   the class itself up through its bases (a base's private fields are not the class's), stopping
//   below the engine's Object and the root object class. In safe mode a field is saved when it is
//   public or carries "RazezAraruz.SerializeField", a property only when it carries that attribute;
//   a member marked NonSerialized (the field flag or "System.NonSerializedAttribute") or
//   "SaveKit3NonSerializable" never is, nor one whose name starts with kSaveKit3HiddenMemberPrefix.
//   With a list of member names (the class's "SaveKit3MemberNamesAttribute") only the named members
//   count, private ones included.
//
// The engine's classes (its Object, Component and ScriptableObject) and how components and data
// assets are made come from the engine layer through SetSaveKit3EngineReflection; without it no class
// counts as an engine object. Main thread only, like the rest of the kit; records live for the
// process, so handles stay valid.

#include "Game/Save/Json/SaveKit3References.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scripting
{
struct ImageRecord;
struct ClassRecord;
struct FieldRecord;
struct MethodRecord;
struct Object;
} // namespace scripting

class SaveKit3Type;

// The managed image of the kit's own classes (the game's assembly).
inline constexpr const char* kSaveKit3KitImageFileName = "Game.dll";
// The managed names of the three attributes that select members, and of the member-name list.
inline constexpr const char* kSaveKit3SerializeFieldNamespace = "RazezAraruz";
inline constexpr const char* kSaveKit3SerializeFieldName = "SerializeField";
inline constexpr const char* kSaveKit3SerializeFieldImage = "RazezAraruz.CoreModule.dll";
inline constexpr const char* kSaveKit3NonSerializedNamespace = "System";
inline constexpr const char* kSaveKit3NonSerializedName = "NonSerializedAttribute";
inline constexpr const char* kSaveKit3NonSerializableName = "SaveKit3NonSerializable";
inline constexpr const char* kSaveKit3MemberNamesAttributeName = "SaveKit3MemberNamesAttribute";
// Members whose names start so are never saved in safe mode (generated backing fields).
inline constexpr const char* kSaveKit3HiddenMemberPrefix = "<";
// The two properties of components never saved: the game object's own name and tag.
inline constexpr const char* kSaveKit3ComponentNameProperty = "name";
inline constexpr const char* kSaveKit3ComponentTagProperty = "tag";

// "SaveKit3NonSerializable": a field or property that carries it is never saved.
struct SaveKit3NonSerializable : scripting::Attribute
{
    SCRIPTING_OBJECT(SaveKit3NonSerializable, scripting::Attribute)
};

// "SaveKit3MemberNamesAttribute": a class that carries it is saved through the members it names (one
// to four texts), of any access. The kit reads the names from the attribute's stored arguments; an
// instance keeps them in `memberNames`.
struct SaveKit3MemberNamesAttribute : scripting::Attribute
{
    SCRIPTING_OBJECT(SaveKit3MemberNamesAttribute, scripting::Attribute)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Save/Json/SaveKit3MemberNamesAttribute.members.inc"

    void Keep(std::initializer_list<scripting::String*> names);
};

inline void SaveKit3MemberNamesAttribute::Construct1(scripting::String* a)
{
    Keep({a});
}
inline void SaveKit3MemberNamesAttribute::Construct2(scripting::String* a, scripting::String* b)
{
    Keep({a, b});
}
inline void SaveKit3MemberNamesAttribute::Construct3(scripting::String* a, scripting::String* b,
                                                     scripting::String* c)
{
    Keep({a, b, c});
}
inline void SaveKit3MemberNamesAttribute::Construct4(scripting::String* a, scripting::String* b,
                                                     scripting::String* c, scripting::String* d)
{
    Keep({a, b, c, d});
}

// A property: its getter and setter.
struct SaveKit3PropertyInfo
{
    std::string name;
    scripting::MethodRecord* getter = nullptr;
    scripting::MethodRecord* setter = nullptr;
};

struct VI3ReflectedMember
{
    scripting::FieldRecord* fieldInfo = nullptr;
    std::optional<SaveKit3PropertyInfo> propertyInfo;
    bool isProperty = false;

    VI3ReflectedMember() = default;
    explicit VI3ReflectedMember(scripting::FieldRecord* field) : fieldInfo(field) {}
    explicit VI3ReflectedMember(SaveKit3PropertyInfo property)
        : propertyInfo(std::move(property)), isProperty(true)
    {
    }

    bool IsNull() const { return fieldInfo == nullptr && !propertyInfo.has_value(); }
    std::string Name() const;
    scripting::ClassRecord* MemberType() const;
    // A field's public flag; for a property, both accessors public.
    bool IsPublic() const;
    // The field's, or the getter's, access is "family" (protected).
    bool IsProtected() const;

    // The member of `instance` (an object; for a value type the address of its data minus the boxed
    // data offset, as a method target) copied to `out`, which holds a value of MemberType(): a
    // reference for a reference class, the value's bytes for a value type. A managed exception from
    // a property raises kArgument naming the member.
    void GetValue(void* instance, void* out) const;
    void SetValue(void* instance, const void* value) const;
    // The field's address in `instance`; null for a property.
    void* FieldAddress(void* instance) const;
};

// What the engine layer tells the kit about its classes.
struct SaveKit3EngineReflection
{
    scripting::ClassRecord* (*objectClass)() = nullptr;
    scripting::ClassRecord* (*componentClass)() = nullptr;
    scripting::ClassRecord* (*scriptableObjectClass)() = nullptr;
    // The instance id of a live engine object (0 for none or one that is gone), and back (null).
    SaveKit3ObjectId (*instanceIdOf)(scripting::Object* object) = nullptr;
    scripting::Object* (*objectOfInstanceId)(SaveKit3ObjectId id) = nullptr;
    // A new component (on a new game object) or data asset of the class; null when none can be made.
    scripting::Object* (*createEngineInstance)(scripting::ClassRecord* klass) = nullptr;
    // The reflected serializer of a component or data-asset class.
    std::unique_ptr<SaveKit3Type> (*makeReflected)(scripting::ClassRecord* klass) = nullptr;
    // Makes the engine types' serializers those of their managed classes; called again for each new
    // registry (SaveKit3TypeRegistry::Generation).
    void (*registerClassSerializers)() = nullptr;
};
void SetSaveKit3EngineReflection(const SaveKit3EngineReflection* engine);
const SaveKit3EngineReflection* GetSaveKit3EngineReflection();

// A method found once by name and parameter classes (public or not, instance or static), closed over
// type arguments when it is generic; null when none matches.
class SaveKit3ReflectedMethod
{
public:
    SaveKit3ReflectedMethod(scripting::ClassRecord* type, std::string_view name,
                            const std::vector<scripting::ClassRecord*>& typeArguments,
                            const std::vector<scripting::ClassRecord*>& parameterTypes);
    bool IsNull() const { return method == nullptr; }
    // Calls it (arguments as the runtime's invocation convention takes them); a managed exception, or a
    // method that was not found, raises kArgument naming the method.
    scripting::Object* Invoke(void* target, void* const* arguments) const;

    scripting::MethodRecord* method = nullptr;

private:
    std::string m_Name;
};

// How deep the type names of a stored name may nest (generic arguments and array elements).
inline constexpr int kSaveKit3MaxTypeNameNesting = 16;

class SaveKit3Reflection
{
public:
    // The attribute classes; null when the image that holds one is not loaded.
    static scripting::ClassRecord* serializeFieldAttribute();
    static scripting::ClassRecord* nonSerializedAttribute();
    static scripting::ClassRecord* kitNonSerializableAttribute();
    static scripting::ClassRecord* memberNamesAttribute();

    static std::vector<VI3ReflectedMember>
    GetSerializableMembers(scripting::ClassRecord* type, bool safe,
                           const std::vector<std::string>* memberNames);
    static std::vector<scripting::FieldRecord*>
    GetSerializableFields(scripting::ClassRecord* type, bool safe,
                          const std::vector<std::string>* memberNames);
    static std::vector<SaveKit3PropertyInfo>
    GetSerializableProperties(scripting::ClassRecord* type, bool safe,
                              const std::vector<std::string>* memberNames);
    // The names listed by the class's SaveKit3MemberNamesAttribute (its string arguments, in order);
    // none when it carries no such attribute.
    static std::optional<std::vector<std::string>> GetMemberNames(scripting::ClassRecord* type);

    // Whether values of the class can be saved; may build and register its serializer.
    static bool IsSerializable(scripting::ClassRecord* type);
    // A primitive of the platform, the text class or the decimal.
    static bool IsPrimitive(scripting::ClassRecord* type);
    static bool HasParameterlessConstructor(scripting::ClassRecord* type);
    static scripting::MethodRecord* GetParameterlessConstructor(scripting::ClassRecord* type);
    // A new instance: a component on a new game object, a data asset through the engine, any other
    // class through its public parameterless constructor (a value type as a zeroed box). Raises
    // kNotSupported naming the class when none can be made.
    static scripting::Object* CreateInstance(scripting::ClassRecord* type);
    // A new array of `elementType`: one dimension of `length`, or one to three dimensions of
    // `lengths`. A missing element class, no lengths or more than three, or a length the runtime
    // refuses raises kArgument; a failed allocation kIO.
    static scripting::Array* ArrayCreateInstance(scripting::ClassRecord* elementType, std::size_t length);
    static scripting::Array* ArrayCreateInstance(scripting::ClassRecord* elementType,
                                                 const std::vector<std::size_t>& lengths);

    static bool IsEngineObject(scripting::ClassRecord* type);
    static bool IsComponent(scripting::ClassRecord* type);
    static bool IsScriptableObject(scripting::ClassRecord* type);
    static bool IsAssignableFrom(scripting::ClassRecord* type, scripting::ClassRecord* derived);
    // The generic arguments of a generic class, the element class of an array; empty otherwise.
    static std::vector<scripting::ClassRecord*> GetElementTypes(scripting::ClassRecord* type);

    // The images the default settings' assemblyNames name (an image file "<name>.dll"), made on first
    // use and kept until the defaults are loaded again; a name that names no loaded image is logged as
    // a warning and skipped. Empty when the settings name none: every loaded image is searched then.
    static const std::vector<scripting::ImageRecord*>& assemblies();

    // The method of `type` named `name` with those parameter classes, closed over `typeArguments`
    // when it is generic (SaveKit3ReflectedMethod); IsNull() when none matches.
    static SaveKit3ReflectedMethod GetReflectedMethod(scripting::ClassRecord* type, std::string_view name,
                                                      const std::vector<scripting::ClassRecord*>& typeArguments,
                                                      const std::vector<scripting::ClassRecord*>& parameterTypes)
    {
        return SaveKit3ReflectedMethod(type, name, typeArguments, parameterTypes);
    }

    // Every class of `assemblies` (nested ones included) that `type` is assignable from.
    static std::vector<scripting::ClassRecord*> GetDerivedTypes(scripting::ClassRecord* type);
    // One new instance of every class of `assemblies` that `type` is assignable from, that is not
    // abstract and has a public constructor without parameters, in assembly order and then class
    // order. A class whose constructor raises is left out with a logged error.
    static std::vector<scripting::Object*> GetInstances(scripting::ClassRecord* type);
    template <class T>
    static std::vector<T*> GetInstances()
    {
        std::vector<T*> typed;
        for (scripting::Object* made : GetInstances(T::ManagedClass()))
            typed.push_back(static_cast<T*>(made));
        return typed;
    }
    // An empty class list: the argument list of a lookup without generic or parameter classes.
    static const std::vector<scripting::ClassRecord*> emptyTypes;

    // "Namespace.Outer+Name,Assembly": the stored form of a class.
    static std::string GetTypeString(scripting::ClassRecord* type);
    // The class a stored type string names, among the classes of the named image; a string that names
    // none is looked up in `assemblies` first, then in every image. Null when none has the name.
    // Arrays ("[]", "[,]", "[,,]") and closed generic classes ("Name`1[[Argument,Assembly]]", nested at
    // most kSaveKit3MaxTypeNameNesting deep) are found through their element and argument classes; a
    // closed class is found only when it exists (MakeGenericType).
    static scripting::ClassRecord* FindType(std::string_view typeString);
    // The closed class of a generic definition over `argument` (or `arguments`, in order); null when
    // the program never made that instantiation (closed classes exist once native code names them).
    static scripting::ClassRecord* MakeGenericType(scripting::ClassRecord* definition,
                                                   scripting::ClassRecord* argument);
    static scripting::ClassRecord* MakeGenericType(scripting::ClassRecord* definition,
                                                   const std::vector<scripting::ClassRecord*>& arguments);

    // Members of any access by name, the class first, then its bases.
    static scripting::FieldRecord* GetReflectedField(scripting::ClassRecord* type, std::string_view name);
    static std::optional<SaveKit3PropertyInfo> GetReflectedProperty(scripting::ClassRecord* type,
                                                                    std::string_view name);
    // Sets a member of any access on `target` (an object); `value` as VI3ReflectedMember::SetValue
    // takes it. An unknown name raises kMissingMember naming the member and the class.
    static void SetPrivateField(std::string_view name, const void* value, scripting::Object* target);
    static void SetPrivateProperty(std::string_view name, const void* value, scripting::Object* target);
};
