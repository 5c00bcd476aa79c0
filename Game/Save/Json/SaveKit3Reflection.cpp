/*
 * Finds which members of a managed class are stored, reads and writes their values, turns classes
 * into type names and back, and makes instances and arrays. GetSerializableMembers gathers the
 * results of the field and property filters, and those filters ask IsSerializable, which may have
 * the type registry build serializers for further classes. Each result is a VI3ReflectedMember,
 * which copies field bytes directly or calls property accessors. Engine classes are reached
 * through the table held in g_Engine, so the tests for them answer false until
 * SetSaveKit3EngineReflection installs one.
 */
#include "Game/Save/Json/SaveKit3Reflection.h"

#include "Game/Save/Json/SaveKit3Errors.h"
#include "Game/Save/Json/SaveKit3ReflectedTypes.h"
#include "Game/Save/Json/SaveKit3Settings.h"
#include "Runtime/Logging/LogAssert.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ClosedGenerics.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Decimal.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/RuntimeLayout.h"

#include <algorithm>
#include <cstring>
#include <limits>

using scripting::ClassRecord;
using scripting::FieldRecord;
using scripting::MethodRecord;

// ---- the kit's own attribute classes ----

SCRIPTING_CLASS(SaveKit3NonSerializable, "", kSaveKit3NonSerializableName, kSaveKit3KitImageFileName) {}

// Replaces whatever memberNames held with a new managed string array that has the names in list
// order. An empty list asks for an array of length zero, which differs from leaving the field
// null.
void SaveKit3MemberNamesAttribute::Keep(std::initializer_list<scripting::String*> names)
{
    memberNames =
        scripting::ArrayNew(scripting::StringClass(), static_cast<std::intptr_t>(names.size()), nullptr);
    std::size_t index = 0;
    for (scripting::String* name : names)
        scripting::ArraySetReference(memberNames, index++, name);
}

// The member table is included twice: here under SCRIPTING_MEMBERS_DEFINE, and inside the class
// registration below under SCRIPTING_MEMBERS_REGISTER. Both passes expand the same list, so a
// member is added in the table and not here.
#define SCRIPTING_MEMBERS_DEFINE SaveKit3MemberNamesAttribute
#include "Game/Save/Json/SaveKit3MemberNamesAttribute.members.inc"

SCRIPTING_CLASS(SaveKit3MemberNamesAttribute, "", kSaveKit3MemberNamesAttributeName,
                kSaveKit3KitImageFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Save/Json/SaveKit3MemberNamesAttribute.members.inc"
}

namespace
{
const SaveKit3EngineReflection* g_Engine = nullptr;

// Both the table and a single entry in it may be null; either way the result is null, which
// IsSubclass turns into false.
ClassRecord* EngineClass(ClassRecord* (*get)())
{
    return g_Engine != nullptr && get != nullptr ? get() : nullptr;
}

// Building a std::string from a null pointer is undefined, so a null name becomes an empty text
// here.
std::string Text(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}

ClassRecord* TypeClass(const scripting::TypeRecord* type)
{
    return type != nullptr ? type->m_Class : nullptr;
}

// The null tests carry the case of no installed engine table: the base is then null and no class
// counts as derived from it.
bool IsSubclass(ClassRecord* klass, ClassRecord* base)
{
    return klass != nullptr && base != nullptr && scripting::ClassHasParent(klass, base);
}

// A null list means no filter and accepts every name. A list that is present but empty accepts
// none, so the two must not be swapped. The comparison is exact and case-sensitive.
bool NameListed(const std::vector<std::string>* memberNames, const std::string& name)
{
    return memberNames == nullptr ||
           std::find(memberNames->begin(), memberNames->end(), name) != memberNames->end();
}

bool StartsWithHiddenPrefix(const std::string& name)
{
    // Searching backwards from position 0 can match only at the start, so a prefix further inside
    // the name does not count.
    return name.rfind(kSaveKit3HiddenMemberPrefix, 0) == 0;
}

// The class itself, then its bases, below the engine's Object and the root object class.
template <typename Visit>
void ForEachClassUp(ClassRecord* type, Visit&& visit)
{
    // The table is tested here as well because the argument is read from it before EngineClass can
    // do its own test. With no table, stop is null and the walk ends at the root classes.
    ClassRecord* stop = EngineClass(g_Engine != nullptr ? g_Engine->objectClass : nullptr);
    for (ClassRecord* klass = type; klass != nullptr && klass != stop && klass != scripting::ObjectClass() &&
                                    klass != scripting::ValueTypeClass();
         klass = scripting::ClassGetParent(klass))
        visit(klass);
}

bool FieldCarries(FieldRecord* field, ClassRecord* attribute)
{
    return attribute != nullptr && scripting::FieldHasAttribute(field, attribute);
}

bool MethodCarries(MethodRecord* method, ClassRecord* attribute)
{
    return method != nullptr && attribute != nullptr && scripting::MethodHasAttribute(method, attribute);
}

// An attribute counts for the whole property when either accessor carries it; a property without a
// setter is judged by its getter alone.
bool PropertyCarries(const SaveKit3PropertyInfo& property, ClassRecord* attribute)
{
    return MethodCarries(property.getter, attribute) || MethodCarries(property.setter, attribute);
}

bool MethodIsPublic(MethodRecord* method)
{
    // The low three bits hold the access level as one number, not as separate flags, so they are
    // masked and compared as a whole.
    return method != nullptr && (method->m_Flags & 0x7) == scripting::kMethodPublic;
}

// Every instance property of the class and its bases, the class's own first; a property of a base
// hidden by one of the same name is left out.
std::vector<SaveKit3PropertyInfo> AllProperties(ClassRecord* type)
{
    std::vector<SaveKit3PropertyInfo> properties;
    ForEachClassUp(type,
                   [&](ClassRecord* klass)
                   {
                       const std::size_t count = scripting::ClassGetMethodCount(klass);
                       for (std::size_t i = 0; i < count; ++i)
                       {
                           // Properties are recognised by their accessor's name: an instance
                           // method "get_Health" that returns something gives the property
                           // "Health". Static getters and getters returning void are passed over.
                           MethodRecord* getter = scripting::ClassGetMethod(klass, i);
                           if (getter == nullptr || (getter->m_Flags & scripting::kMethodStatic) != 0 ||
                               getter->m_Name.rfind("get_", 0) != 0 ||
                               TypeClass(getter->m_ReturnType) == nullptr ||
                               getter->m_ReturnType->m_Kind == scripting::ElementType::kVoid)
                               continue;
                           const std::string name = getter->m_Name.substr(4);
                           // The walk goes from the class to its bases, so the first property of a
                           // name is the most derived one and later ones are dropped. Two getters
                           // of one name in the same class also count once.
                           if (name.empty() ||
                               std::any_of(properties.begin(), properties.end(),
                                           [&](const SaveKit3PropertyInfo& p) { return p.name == name; }))
                               continue;
                           SaveKit3PropertyInfo property{name, getter, nullptr};
                           const std::string setterName = "set_" + name;
                           // The setter must be declared by the same class as the getter, take one
                           // parameter more than it and have the getter's return class as its last
                           // parameter. When none fits, the setter stays null and
                           // GetSerializableProperties leaves the property out.
                           for (std::size_t j = 0; j < count && property.setter == nullptr; ++j)
                           {
                               MethodRecord* setter = scripting::ClassGetMethod(klass, j);
                               if (setter != nullptr && setter->m_Name == setterName &&
                                   (setter->m_Flags & scripting::kMethodStatic) == 0 &&
                                   setter->m_Parameters.size() == getter->m_Parameters.size() + 1 &&
                                   TypeClass(setter->m_Parameters.back()) == TypeClass(getter->m_ReturnType))
                                   property.setter = setter;
                           }
                           properties.push_back(std::move(property));
                       }
                   });
    return properties;
}

// Runs a managed call; an exception it raises becomes kArgument naming the member.
template <typename Call>
void ManagedCall(const std::string& member, Call&& call)
{
    // Only the runtime's exception wrapper is translated; any other exception thrown inside the
    // call passes through unchanged.
    try
    {
        call();
    }
    catch (const scripting::Ra2DizExceptionWrapper&)
    {
        SaveKit3Raise(SaveKit3ErrorKind::kArgument, "The member " + member + " raised an exception.");
    }
}

// The number of bytes a member takes in its storage: the unboxed data for a value type, one
// pointer for a reference. An Int32 member is thus copied as 4 bytes, a string member as the size
// of a pointer.
std::size_t ValueSize(ClassRecord* klass)
{
    return scripting::ClassIsValueType(klass) ? scripting::ClassArrayElementSize(klass) : sizeof(void*);
}
} // namespace

// Keeps the pointer and not a copy, so the table must live as long as it is installed. Null takes
// the table out again.
void SetSaveKit3EngineReflection(const SaveKit3EngineReflection* engine)
{
    g_Engine = engine;
}

const SaveKit3EngineReflection* GetSaveKit3EngineReflection()
{
    return g_Engine;
}

// ---- VI3ReflectedMember ----

std::string VI3ReflectedMember::Name() const
{
    // A member wraps either a field or a property, and the field is looked at first in each method
    // below. One that wraps neither has an empty name and a null class.
    if (fieldInfo != nullptr)
        return fieldInfo->m_Name;
    return propertyInfo.has_value() ? propertyInfo->name : std::string();
}

ClassRecord* VI3ReflectedMember::MemberType() const
{
    if (fieldInfo != nullptr)
        return TypeClass(fieldInfo->m_Type);
    return propertyInfo.has_value() ? TypeClass(propertyInfo->getter->m_ReturnType) : nullptr;
}

// A property is public only when both accessors are: a public getter with a private setter, or
// with no setter, gives false.
bool VI3ReflectedMember::IsPublic() const
{
    if (fieldInfo != nullptr)
        return (fieldInfo->m_Flags & 0x7) == scripting::kFieldPublic;
    return propertyInfo.has_value() && MethodIsPublic(propertyInfo->getter) &&
           MethodIsPublic(propertyInfo->setter);
}

// For a property the getter alone decides. The field constant serves for the getter too, since
// field and method access share the same numbering in the low three bits.
bool VI3ReflectedMember::IsProtected() const
{
    if (fieldInfo != nullptr)
        return (fieldInfo->m_Flags & 0x7) == scripting::kFieldFamily;
    return propertyInfo.has_value() && (propertyInfo->getter->m_Flags & 0x7) == scripting::kFieldFamily;
}

// The offset counts from the start of an object, header included. For a bare value the caller must
// therefore pass the data address minus the boxed data offset, or the result points past the
// field.
void* VI3ReflectedMember::FieldAddress(void* instance) const
{
    return fieldInfo == nullptr ? nullptr : static_cast<unsigned char*>(instance) + fieldInfo->m_Offset;
}

// `out` must have room for the member's value: the full data of a value type, or one object
// reference. A member that wraps neither a field nor a property leaves it untouched.
void VI3ReflectedMember::GetValue(void* instance, void* out) const
{
    ClassRecord* type = MemberType();
    if (fieldInfo != nullptr)
    {
        // A field is copied byte by byte and runs no managed code; for a reference class this
        // copies the reference and not the object.
        std::memcpy(out, FieldAddress(instance), ValueSize(type));
        return;
    }
    if (!propertyInfo.has_value())
        return;
    ManagedCall(Name(),
                [&]
                {
                    scripting::Object* result =
                        scripting::RuntimeInvoke(propertyInfo->getter, instance, nullptr, 0, nullptr);
                    // The getter hands a value type back boxed, so its data is copied out of the
                    // box; a reference is stored as it is.
                    if (scripting::ClassIsValueType(type))
                    {
                        // No box came back, so the value is zeroed instead of leaving old bytes in
                        // `out`.
                        if (result == nullptr)
                            std::memset(out, 0, ValueSize(type));
                        else
                            std::memcpy(out, scripting::ObjectUnbox(result), ValueSize(type));
                    }
                    else
                        *static_cast<scripting::Object**>(out) = result;
                });
}

// `value` is the address of the new value's storage, also for a reference class, where it points
// at the reference. No class check is made, so the caller must pass storage of the member's own
// class.
void VI3ReflectedMember::SetValue(void* instance, const void* value) const
{
    ClassRecord* type = MemberType();
    if (fieldInfo != nullptr)
    {
        std::memcpy(FieldAddress(instance), value, ValueSize(type));
        return;
    }
    // A property without a setter is skipped silently. Callers that need an error, such as
    // SetPrivateProperty, test for the setter first.
    if (!propertyInfo.has_value() || propertyInfo->setter == nullptr)
        return;
    ManagedCall(Name(),
                [&]
                {
                    // A value is passed by its address, a reference as the object itself.
                    void* argument = scripting::ClassIsValueType(type)
                                         ? const_cast<void*>(value)
                                         : static_cast<void*>(*static_cast<scripting::Object* const*>(value));
                    void* arguments[1] = {argument};
                    scripting::RuntimeInvoke(propertyInfo->setter, instance, arguments, 1, nullptr);
                });
}

// ---- SaveKit3Reflection ----

ClassRecord* SaveKit3Reflection::serializeFieldAttribute()
{
    // The first look-up is kept for the whole run, whether it found the class or not. The
    // attribute's image must therefore be loaded before the first member discovery; with null
    // kept, FieldCarries answers false and safe mode takes public fields only.
    static ClassRecord* const attribute =
        scripting::ClassFromName(scripting::ImageFind(kSaveKit3SerializeFieldImage),
                                 kSaveKit3SerializeFieldNamespace, kSaveKit3SerializeFieldName);
    return attribute;
}

ClassRecord* SaveKit3Reflection::nonSerializedAttribute()
{
    return scripting::ClassFromName(scripting::CorlibImage(), kSaveKit3NonSerializedNamespace,
                                    kSaveKit3NonSerializedName);
}

ClassRecord* SaveKit3Reflection::kitNonSerializableAttribute()
{
    return SaveKit3NonSerializable::ManagedClass();
}

ClassRecord* SaveKit3Reflection::memberNamesAttribute()
{
    return SaveKit3MemberNamesAttribute::ManagedClass();
}

// Collects the fields of the class and then of its bases, testing each against the rules below.
// With `safe` a field must be public or carry the serialize attribute and must not have the hidden
// prefix; without it the access does not matter, apart from private fields of a base.
// `memberNames` narrows the result but lifts none of the other rules.
std::vector<FieldRecord*>
SaveKit3Reflection::GetSerializableFields(ClassRecord* type, bool safe,
                                          const std::vector<std::string>* memberNames)
{
    std::vector<FieldRecord*> fields;
    ClassRecord* serializeField = serializeFieldAttribute();
    ClassRecord* nonSerialized = nonSerializedAttribute();
    ClassRecord* nonSerializable = kitNonSerializableAttribute();
    ForEachClassUp(type,
                   [&](ClassRecord* klass)
                   {
                       const std::size_t count = scripting::ClassGetFieldCount(klass);
                       for (std::size_t i = 0; i < count; ++i)
                       {
                           FieldRecord* field = scripting::ClassGetField(klass, i);
                           // Static fields and constants belong to the class and not to an
                           // instance, so there is no offset in the object to read them from.
                           if (field == nullptr ||
                               (field->m_Flags & (scripting::kFieldStatic | scripting::kFieldLiteral)) != 0)
                               continue;
                           const bool isPublic = (field->m_Flags & 0x7) == scripting::kFieldPublic;
                           // A base's private fields are not members of the class.
                           if (klass != type && (field->m_Flags & 0x7) == scripting::kFieldPrivate)
                               continue;
                           ClassRecord* fieldType = TypeClass(field->m_Type);
                           if (!NameListed(memberNames, field->m_Name))
                               continue;
                           if (safe && !isPublic && !FieldCarries(field, serializeField))
                               continue;
                           // A field of the very class that declares it, such as `Node next` in
                           // Node, is left out, so that following it does not nest without end.
                           // Engine objects are exempt because they are written by reference and
                           // not member by member.
                           if (fieldType == klass && !IsEngineObject(klass))
                               continue;
                           // There are three ways to opt out: the metadata flag, the class
                           // library's attribute and the kit's own attribute. Each also applies to
                           // a field that is named in `memberNames`.
                           if ((field->m_Flags & scripting::kFieldNotSerialized) != 0 ||
                               FieldCarries(field, nonSerialized) || FieldCarries(field, nonSerializable))
                               continue;
                           // This test comes after the cheaper ones because it may have the
                           // registry build a serializer for the field's class.
                           if (!IsSerializable(fieldType))
                               continue;
                           if (safe && StartsWithHiddenPrefix(field->m_Name))
                               continue;
                           fields.push_back(field);
                       }
                   });
    return fields;
}

// Filters the properties as GetSerializableFields does the fields, but more strictly in safe mode:
// a public property is not enough, an accessor must also carry the serialize attribute. Without
// `safe`, neither the access nor that attribute is asked for.
std::vector<SaveKit3PropertyInfo>
SaveKit3Reflection::GetSerializableProperties(ClassRecord* type, bool safe,
                                              const std::vector<std::string>* memberNames)
{
    std::vector<SaveKit3PropertyInfo> kept;
    ClassRecord* serializeField = serializeFieldAttribute();
    ClassRecord* nonSerialized = nonSerializedAttribute();
    ClassRecord* nonSerializable = kitNonSerializableAttribute();
    for (SaveKit3PropertyInfo& property : AllProperties(type))
    {
        // The class that declares the getter, which may be a base of `type`; the self-reference
        // and component tests below are made against it.
        ClassRecord* declaring = property.getter->m_Class;
        ClassRecord* propertyType = TypeClass(property.getter->m_ReturnType);
        // Safe mode binds public properties only.
        if (safe && !MethodIsPublic(property.getter))
            continue;
        if (!NameListed(memberNames, property.name))
            continue;
        if (safe && !PropertyCarries(property, serializeField))
            continue;
        if (propertyType == declaring && !IsEngineObject(declaring))
            continue;
        // Without a setter a stored value could not be put back, so such a property is not written
        // either.
        if (property.setter == nullptr)
            continue;
        if (!property.getter->m_Parameters.empty() && scripting::ClassGetRank(propertyType) == 0)
            continue;
        if (!IsSerializable(propertyType))
            continue;
        // For components, the properties of these two names are left out even when `memberNames`
        // lists them.
        if (IsComponent(declaring) && (property.name == kSaveKit3ComponentNameProperty ||
                                       property.name == kSaveKit3ComponentTagProperty))
            continue;
        if (PropertyCarries(property, nonSerialized) || PropertyCarries(property, nonSerializable))
            continue;
        if (safe && StartsWithHiddenPrefix(property.name))
            continue;
        // The list from AllProperties is a temporary owned by this loop, so its entries may be
        // moved out. Nothing may use `property` after this line.
        kept.push_back(std::move(property));
    }
    return kept;
}

// Fields come first and properties after them, and members are stored in this order, so changing
// it changes the layout of what is written.
std::vector<VI3ReflectedMember>
SaveKit3Reflection::GetSerializableMembers(ClassRecord* type, bool safe,
                                           const std::vector<std::string>* memberNames)
{
    std::vector<VI3ReflectedMember> members;
    for (FieldRecord* field : GetSerializableFields(type, safe, memberNames))
        members.emplace_back(field);
    for (SaveKit3PropertyInfo& property : GetSerializableProperties(type, safe, memberNames))
        members.emplace_back(std::move(property));
    return members;
}

// No value means the class does not carry the attribute; an empty list means it does but names
// nothing. Passed on as a filter, an empty list matches no member, while an absent one would match
// them all.
std::optional<std::vector<std::string>> SaveKit3Reflection::GetMemberNames(ClassRecord* type)
{
    if (type == nullptr || !scripting::ClassHasAttribute(type, memberNamesAttribute()))
        return std::nullopt;
    std::vector<std::string> names;
    for (const scripting::AttributeUse& use : type->m_AttributeUses)
    {
        // Each use refers to its attribute class by an index into m_Attributes. An index out of
        // range, or one that leads to another attribute, is skipped.
        if (use.m_Index >= type->m_Attributes.size() ||
            type->m_Attributes[use.m_Index] != memberNamesAttribute())
            continue;
        // Only text arguments are names. They are added in the order written, and a name given
        // twice stays twice.
        for (const scripting::AttributeArgument& argument : use.m_Arguments)
            if (argument.m_Kind == scripting::AttributeArgumentKind::kString)
                names.push_back(argument.m_Text);
    }
    return names;
}

// Compares for the exact class, so an enumeration does not match through its base. Text and
// decimal count as primitives here.
bool SaveKit3Reflection::IsPrimitive(ClassRecord* type)
{
    if (type == nullptr)
        return false;
    // The list is built on the first call and kept, so the core classes must be available by then.
    // It ends at the first null: a look-up that gave null would hide the entries after it.
    static ClassRecord* const* const primitives = []
    {
        static ClassRecord* list[] = {scripting::BooleanClass(),
                                      scripting::CharClass(),
                                      scripting::SByteClass(),
                                      scripting::ByteClass(),
                                      scripting::Int16Class(),
                                      scripting::UInt16Class(),
                                      scripting::Int32Class(),
                                      scripting::UInt32Class(),
                                      scripting::Int64Class(),
                                      scripting::UInt64Class(),
                                      scripting::SingleClass(),
                                      scripting::DoubleClass(),
                                      scripting::IntPtrClass(),
                                      scripting::StringClass(),
                                      scripting::ManagedClassOf<scripting::Decimal>::Get(),
                                      nullptr};
        return list;
    }();
    for (ClassRecord* const* each = primitives; *each != nullptr; ++each)
        if (*each == type)
            return true;
    return false;
}

bool SaveKit3Reflection::IsEngineObject(ClassRecord* type)
{
    return IsSubclass(type, EngineClass(g_Engine != nullptr ? g_Engine->objectClass : nullptr));
}

bool SaveKit3Reflection::IsComponent(ClassRecord* type)
{
    return IsSubclass(type, EngineClass(g_Engine != nullptr ? g_Engine->componentClass : nullptr));
}

bool SaveKit3Reflection::IsScriptableObject(ClassRecord* type)
{
    return IsSubclass(type, EngineClass(g_Engine != nullptr ? g_Engine->scriptableObjectClass : nullptr));
}

// The arguments are in the opposite order to ClassIsSubclassOf: here the base comes first, there
// the derived class. Null on either side gives false.
bool SaveKit3Reflection::IsAssignableFrom(ClassRecord* type, ClassRecord* derived)
{
    return type != nullptr && derived != nullptr && scripting::ClassIsSubclassOf(derived, type, true);
}

// Decides whether a value of the class can be stored, going from cheap tests to costly ones. The
// registry is asked before the structure is looked at, so a class it has a serializer for passes
// even without a usable constructor.
bool SaveKit3Reflection::IsSerializable(ClassRecord* type)
{
    if (type == nullptr)
        return false;
    // These pass without a look at their constructors: a value type can be made from zeroed data,
    // and engine instances have their own way of being made in CreateInstance.
    if (IsPrimitive(type) || scripting::ClassIsValueType(type) || IsComponent(type) ||
        IsScriptableObject(type))
        return true;
    if (SaveKit3TypeRegistry::GetOrCreate(type, false) != nullptr)
        return true;
    // An array is as storable as its elements. Nested arrays recurse one level at a time:
    // `int[][]` leads to `int[]` and then to the primitive Int32.
    if (scripting::ClassGetRank(type) > 0)
        return IsSerializable(scripting::ClassGetElementClass(type));
    // One generic argument that cannot be stored rules out the whole class; a class that is not
    // generic has no arguments and goes straight to the constructor test.
    for (ClassRecord* argument : GetElementTypes(type))
        if (!IsSerializable(argument))
            return false;
    return HasParameterlessConstructor(type);
}

// Finds a declared public constructor only. Null can also mean that the class declares no
// constructor at all, a case HasParameterlessConstructor tells apart. The class must not be null.
MethodRecord* SaveKit3Reflection::GetParameterlessConstructor(ClassRecord* type)
{
    const std::size_t count = scripting::ClassGetMethodCount(type);
    for (std::size_t i = 0; i < count; ++i)
    {
        MethodRecord* method = scripting::ClassGetMethod(type, i);
        if (method != nullptr && method->m_Name == ".ctor" &&
            (method->m_Flags & scripting::kMethodStatic) == 0 && method->m_Parameters.empty() &&
            MethodIsPublic(method))
            return method;
    }
    return nullptr;
}

// Tells whether an instance can be made without arguments. Abstract classes and interfaces are
// refused first, since even a declared constructor does not make them creatable.
bool SaveKit3Reflection::HasParameterlessConstructor(ClassRecord* type)
{
    if (type == nullptr || scripting::ClassIsAbstract(type) || scripting::ClassIsInterface(type))
        return false;
    if (scripting::ClassIsValueType(type) || GetParameterlessConstructor(type) != nullptr)
        return true;
    // A class that declares no constructor has the implicit public one.
    const std::size_t count = scripting::ClassGetMethodCount(type);
    // No public parameterless constructor was found, so any instance constructor seen here has
    // parameters or is not public. A class with just `Foo(int)` thus ends in false.
    for (std::size_t i = 0; i < count; ++i)
    {
        MethodRecord* method = scripting::ClassGetMethod(type, i);
        if (method != nullptr && method->m_Name == ".ctor" &&
            (method->m_Flags & scripting::kMethodStatic) == 0)
            return false;
    }
    // An array class can get here without a declared constructor, but it needs lengths to be made,
    // so it does not count.
    return scripting::ClassGetRank(type) == 0;
}

scripting::Array* SaveKit3Reflection::ArrayCreateInstance(ClassRecord* elementType, std::size_t length)
{
    return ArrayCreateInstance(elementType, std::vector<std::size_t>{length});
}

// The number of lengths is the rank: {2, 3} makes a two-dimensional array of 2 rows with 3 items
// each. A length of zero is accepted. Bad arguments raise kArgument and a failed allocation raises
// kIO, so the caller does not get a null.
scripting::Array* SaveKit3Reflection::ArrayCreateInstance(ClassRecord* elementType,
                                                          const std::vector<std::size_t>& lengths)
{
    if (elementType == nullptr)
        SaveKit3Raise(SaveKit3ErrorKind::kArgument, "No element type was given for a new array.");
    if (lengths.empty() || lengths.size() > static_cast<std::size_t>(scripting::kMaxArrayRank))
        SaveKit3Raise(SaveKit3ErrorKind::kArgument,
                      "A new array has one to three dimensions, not " + std::to_string(lengths.size()) + ".");
    std::intptr_t sizes[scripting::kMaxArrayRank] = {};
    for (std::size_t i = 0; i < lengths.size(); ++i)
    {
        // Tested while the length is still unsigned; 2147483647 is the largest accepted. Casting
        // first could turn a huge length into a negative one.
        if (lengths[i] > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            SaveKit3Raise(SaveKit3ErrorKind::kArgument,
                          "The length " + std::to_string(lengths[i]) + " is too large for an array.");
        sizes[i] = static_cast<std::intptr_t>(lengths[i]);
    }
    ClassRecord* arrayClass = scripting::ArrayClassOf(elementType, static_cast<int>(lengths.size()));
    if (arrayClass == nullptr)
        SaveKit3Raise(SaveKit3ErrorKind::kArgument,
                      "The type " + GetTypeString(elementType) + " cannot be an array's element.");
    // Failure may show as a null array or as a reported exception, so both are checked.
    scripting::Exception* exception = nullptr;
    scripting::Array* array = scripting::ArrayNewMulti(arrayClass, sizes, &exception);
    if (array == nullptr || exception != nullptr)
        SaveKit3Raise(SaveKit3ErrorKind::kIO, "No memory for a new " + GetTypeString(arrayClass) + ".");
    return array;
}

// Makes an empty object for a stored value to be read into. The result is not null: every way to
// fail ends in kNotSupported naming the class.
scripting::Object* SaveKit3Reflection::CreateInstance(ClassRecord* type)
{
    scripting::Object* made = nullptr;
    // Components and data assets are made by the engine's own function when the table has one. If
    // that function returns null, the constructor is not tried as a second way.
    if ((IsComponent(type) || IsScriptableObject(type)) && g_Engine != nullptr &&
        g_Engine->createEngineInstance != nullptr)
        made = g_Engine->createEngineInstance(type);
    else if (HasParameterlessConstructor(type))
    {
        try
        {
            made = scripting::ActivatorCreateInstance(type);
        }
        catch (const scripting::Ra2DizExceptionWrapper&)
        {
            // A constructor that raised is treated like a class that cannot be made, so the caller
            // sees one kind of error for both.
            made = nullptr;
        }
    }
    if (made == nullptr)
        SaveKit3Raise(SaveKit3ErrorKind::kNotSupported,
                      "No instance of " + GetTypeString(type) + " can be made to read a stored value into.");
    return made;
}

// For an array, its single element class; for a closed generic class, its arguments in order, so a
// dictionary gives the key class and then the value class. Other classes, and null, give an empty
// list.
std::vector<ClassRecord*> SaveKit3Reflection::GetElementTypes(ClassRecord* type)
{
    std::vector<ClassRecord*> types;
    if (type == nullptr)
        return types;
    if (scripting::ClassGetRank(type) > 0)
    {
        types.push_back(scripting::ClassGetElementClass(type));
        return types;
    }
    const std::size_t count = scripting::ClassGetGenericArgumentCount(type);
    for (std::size_t i = 0; i < count; ++i)
        types.push_back(scripting::ClassGetGenericArgument(type, i));
    return types;
}

// Builds the name that FindType reads back: "Namespace.Outer+Inner,Image" for a nested class, with
// generic arguments or array brackets before the last comma. Generic arguments carry their own
// image names, so they can come from different images.
std::string SaveKit3Reflection::GetTypeString(ClassRecord* type)
{
    if (type == nullptr)
        return std::string();
    if (scripting::ClassGetRank(type) > 0)
    {
        ClassRecord* element = scripting::ClassGetElementClass(type);
        std::string elementString = GetTypeString(element);
        // The brackets belong to the class name and not to the image, so they go in before the
        // last comma: "System.Int32,mscorlib" becomes "System.Int32[],mscorlib". Searching from
        // the end skips commas inside generic arguments. The comma is there because every name of
        // a non-null class ends in its image.
        const std::size_t comma = elementString.rfind(',');
        const int rank = scripting::ClassGetRank(type);
        const std::string suffix = rank == 1 ? "[]" : rank == 2 ? "[,]" : "[,,]";
        return elementString.substr(0, comma) + suffix + elementString.substr(comma);
    }
    std::string name = Text(scripting::ClassGetName(type));
    ClassRecord* outer = type;
    // Works outwards, putting each enclosing class in front. The namespace is then taken from the
    // outermost class reached, not from the nested one.
    while (scripting::ClassGetDeclaringType(outer) != nullptr)
    {
        outer = scripting::ClassGetDeclaringType(outer);
        name = Text(scripting::ClassGetName(outer)) + "+" + name;
    }
    const std::string nameSpace = Text(scripting::ClassGetNamespace(outer));
    std::string full = nameSpace.empty() ? name : nameSpace + "." + name;
    // A closed generic class names its arguments: "List`1[[System.Int32,mscorlib]]".
    if (scripting::ClassIsInflated(type) && full.find('[') == std::string::npos)
    {
        // Brackets are added only when the name has none yet, so arguments are not listed twice.
        full += "[";
        const std::size_t count = scripting::ClassGetGenericArgumentCount(type);
        for (std::size_t i = 0; i < count; ++i)
            full += std::string(i == 0 ? "" : ",") + "[" +
                    GetTypeString(scripting::ClassGetGenericArgument(type, i)) + "]";
        full += "]";
    }
    return full + "," + Text(scripting::ImageGetName(scripting::ClassGetImage(type)));
}

namespace
{
// Splits "A.B.Outer+Inner" into namespace "A.B", class "Outer" and nested name "Inner". The last
// dot is looked for before the first plus only, so a dot in a nested name does not move the split.
// A name without a dot has an empty namespace.
ClassRecord* FindInImage(scripting::ImageRecord* image, const std::string& full)
{
    if (image == nullptr)
        return nullptr;
    // The outermost class by namespace and name, then each nested name.
    std::string outerFull = full.substr(0, full.find('+'));
    const std::size_t dot = outerFull.rfind('.');
    const std::string nameSpace = dot == std::string::npos ? std::string() : outerFull.substr(0, dot);
    const std::string name = dot == std::string::npos ? outerFull : outerFull.substr(dot + 1);
    ClassRecord* klass = scripting::ClassFromName(image, nameSpace.c_str(), name.c_str());
    std::size_t position = full.find('+');
    // Goes one nested class deeper per plus sign; a step that finds nothing makes klass null and
    // ends the loop with that result.
    while (klass != nullptr && position != std::string::npos)
    {
        const std::size_t next = full.find('+', position + 1);
        const std::string nested =
            full.substr(position + 1, next == std::string::npos ? std::string::npos : next - position - 1);
        klass = scripting::ClassGetNestedTypeByName(klass, nested.c_str());
        position = next;
    }
    return klass;
}
} // namespace

namespace
{
ClassRecord* FindTypeAt(std::string_view typeString, int depth);

// The classes of "[A,Assembly],[B,Assembly]" (each bracketed at the top level), found in order; false
// when the list is malformed or names a class that is not found.
bool SplitGenericArguments(std::string_view list, int depth, std::vector<ClassRecord*>& arguments)
{
    std::size_t start = 0;
    while (start < list.size())
    {
        if (list[start] != '[')
            return false;
        // Counts brackets to find the one closing this argument, so a nested argument such as
        // "[List`1[[A,M]],M]" stays in one piece. In "[A,M],[B,M]" the first round ends at index 4
        // and passes on "A,M".
        int level = 0;
        std::size_t end = start;
        for (; end < list.size(); ++end)
        {
            if (list[end] == '[')
                ++level;
            else if (list[end] == ']' && --level == 0)
                break;
        }
        // The text ran out before the bracket was closed.
        if (end == list.size())
            return false;
        ClassRecord* argument = FindTypeAt(list.substr(start + 1, end - start - 1), depth + 1);
        if (argument == nullptr)
            return false;
        arguments.push_back(argument);
        // Moves past the closing bracket; if text is left, it must go on with a comma, which is
        // consumed here.
        start = end + 1;
        if (start < list.size() && list[start++] != ',')
            return false;
    }
    return !arguments.empty();
}

// Reads a type name from the outside in: array brackets first, then generic arguments, then the
// plain name, calling itself for each inner name. Malformed or unknown names give null and raise
// nothing.
ClassRecord* FindTypeAt(std::string_view typeString, int depth)
{
    // Each inner name adds one to the depth, so a deeply nested text ends here in null and not in
    // an exhausted stack.
    if (depth > kSaveKit3MaxTypeNameNesting)
        return nullptr;
    // The image name follows the last comma; earlier commas may belong to generic arguments.
    const std::size_t comma = typeString.rfind(',');
    std::string full(typeString.substr(0, comma));
    std::string assembly =
        comma == std::string_view::npos ? std::string() : std::string(typeString.substr(comma + 1));
    // An array of one to three dimensions ("[]", "[,]", "[,,]"): its element class's array.
    for (int rank = 1; rank <= scripting::kMaxArrayRank; ++rank)
    {
        const std::string suffix = "[" + std::string(static_cast<std::size_t>(rank - 1), ',') + "]";
        // The name must be longer than the brackets, so a bare "[]" is not taken for an array. At
        // most one of the three endings can fit, because the character before the closing bracket
        // and the number of commas differ.
        if (full.size() <= suffix.size() ||
            full.compare(full.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        // Only the last pair of brackets is removed and the image name is put back:
        // "System.Int32[][],mscorlib" looks up "System.Int32[],mscorlib" and then takes the array
        // of that.
        ClassRecord* element = FindTypeAt(full.substr(0, full.size() - suffix.size()) +
                                              (assembly.empty() ? std::string() : "," + assembly),
                                          depth + 1);
        return element == nullptr ? nullptr : scripting::ArrayClassOf(element, rank);
    }
    // A closed generic class: "Name`N[[Argument,Assembly],...]".
    const std::size_t open = full.find("[[");
    // Arrays are dealt with above, so a closing "]]" here ends the generic argument list. The
    // first "[[" opens the outermost list; any inner ones lie within an argument.
    if (open != std::string::npos && full.size() > open + 4 && full.compare(full.size() - 2, 2, "]]") == 0)
    {
        ClassRecord* definition =
            FindTypeAt(full.substr(0, open) + (assembly.empty() ? std::string() : "," + assembly), depth + 1);
        std::vector<ClassRecord*> arguments;
        // Drops the outer pair of brackets: "L`1[[A,M]]" has `open` at 3, so 5 characters from
        // index 4 are passed, "[A,M]". One argument that is not found fails the whole name.
        if (definition == nullptr ||
            !SplitGenericArguments(std::string_view(full).substr(open + 1, full.size() - open - 2), depth,
                                   arguments))
            return nullptr;
        return SaveKit3Reflection::MakeGenericType(definition, arguments);
    }
    // A bracket still present fits neither an array nor a generic class, so the name is malformed.
    if (full.empty() || full.find('[') != std::string::npos)
        return nullptr;
    // With an image name given, no other image is searched. The name is stored without its
    // extension, so ".dll" is added for the look-up.
    if (!assembly.empty())
        return FindInImage(scripting::ImageFind((assembly + ".dll").c_str()), full);
    // Without an image name, the images named in the settings come first and win over a class of
    // the same name in the other loaded images.
    for (scripting::ImageRecord* image : SaveKit3Reflection::assemblies())
        if (ClassRecord* found = FindInImage(image, full))
            return found;
    const std::size_t images = scripting::ImageCount();
    for (std::size_t i = 0; i < images; ++i)
        if (ClassRecord* found = FindInImage(scripting::ImageAt(i), full))
            return found;
    return nullptr;
}
} // namespace

// Null means the name is malformed, nested too deeply or not found; callers must test for it.
ClassRecord* SaveKit3Reflection::FindType(std::string_view typeString)
{
    return FindTypeAt(typeString, 0);
}

ClassRecord* SaveKit3Reflection::MakeGenericType(ClassRecord* definition, ClassRecord* argument)
{
    return MakeGenericType(definition, std::vector<ClassRecord*>{argument});
}

ClassRecord* SaveKit3Reflection::MakeGenericType(ClassRecord* definition,
                                                 const std::vector<ClassRecord*>& arguments)
{
    return definition == nullptr ? nullptr : scripting::ClassFindClosed(definition, arguments);
}

FieldRecord* SaveKit3Reflection::GetReflectedField(ClassRecord* type, std::string_view name)
{
    // The view need not end in a zero character, so it is copied into a string before its C text
    // is passed on.
    return type == nullptr ? nullptr : scripting::ClassGetFieldFromName(type, std::string(name).c_str());
}

// Ignores access and the storage rules; the most derived property of the name is returned,
// possibly without a setter.
std::optional<SaveKit3PropertyInfo> SaveKit3Reflection::GetReflectedProperty(ClassRecord* type,
                                                                             std::string_view name)
{
    for (SaveKit3PropertyInfo& property : AllProperties(type))
        if (property.name == name)
            return std::move(property);
    return std::nullopt;
}

// Sets a field of any access by name, without the filters used for stored members. `value` is the
// address of the value's storage, and its class is not checked. An unknown name raises
// kMissingMember.
void SaveKit3Reflection::SetPrivateField(std::string_view name, const void* value, scripting::Object* target)
{
    ClassRecord* type = scripting::ObjectGetClass(target);
    FieldRecord* field = GetReflectedField(type, name);
    if (field == nullptr)
        SaveKit3Raise(SaveKit3ErrorKind::kMissingMember,
                      "No field " + std::string(name) + " was found in " + GetTypeString(type) + ".");
    VI3ReflectedMember(field).SetValue(target, value);
}

// The counterpart for properties: runs the setter, so an exception in it arrives as kArgument. A
// property without a setter is reported like one that does not exist, since SetValue would skip it
// without a word.
void SaveKit3Reflection::SetPrivateProperty(std::string_view name, const void* value,
                                            scripting::Object* target)
{
    ClassRecord* type = scripting::ObjectGetClass(target);
    std::optional<SaveKit3PropertyInfo> property = GetReflectedProperty(type, name);
    if (!property.has_value() || property->setter == nullptr)
        SaveKit3Raise(SaveKit3ErrorKind::kMissingMember,
                      "No property " + std::string(name) + " was found in " + GetTypeString(type) + ".");
    VI3ReflectedMember(std::move(*property)).SetValue(target, value);
}

namespace
{
// Adds the class when it fits and then goes through its nested classes, also when the class itself
// did not fit, because a nested class may derive from `type` independently of the class around it.
void CollectDerived(ClassRecord* klass, ClassRecord* type, std::vector<ClassRecord*>& found)
{
    if (klass == nullptr)
        return;
    if (scripting::ClassIsSubclassOf(klass, type, true))
        found.push_back(klass);
    const std::size_t nested = scripting::ClassGetNestedTypeCount(klass);
    for (std::size_t i = 0; i < nested; ++i)
        CollectDerived(scripting::ClassGetNestedType(klass, i), type, found);
}

// The images searched for classes: `assemblies`, or every loaded image when it is empty.
std::vector<scripting::ImageRecord*> SearchedImages()
{
    // Taken as a copy, because the fallback adds images and must not change the cached list.
    std::vector<scripting::ImageRecord*> images = SaveKit3Reflection::assemblies();
    if (images.empty())
        for (std::size_t i = 0; i < scripting::ImageCount(); ++i)
            images.push_back(scripting::ImageAt(i));
    return images;
}
} // namespace

// Gives the loaded images of the assemblies the default settings name. The list is built again
// when the settings' generation changes, and the returned reference then shows the new content, so
// a caller should not count on it staying the same across a settings change.
const std::vector<scripting::ImageRecord*>& SaveKit3Reflection::assemblies()
{
    struct Cache
    {
        std::uint64_t generation = 0;
        std::vector<scripting::ImageRecord*> images;
    };
    static Cache cache;
    const std::uint64_t generation = SaveKit3Settings::DefaultSettingsGeneration();
    if (cache.generation == generation)
        return cache.images;
    cache.generation = generation;
    cache.images.clear();
    for (const std::string& name : SaveKit3Settings::DefaultSettings().assemblyNames)
    {
        scripting::ImageRecord* image = scripting::ImageFind((name + ".dll").c_str());
        // An assembly that is not loaded is reported and skipped, and the others are still
        // searched. The look-up is not repeated until the settings' generation changes, even if
        // the assembly is loaded in the meantime.
        if (image == nullptr)
        {
            WarningStringMsg("JSON save: the assembly \"%s\" is not loaded; its types are not searched.",
                             name.c_str());
            continue;
        }
        cache.images.push_back(image);
    }
    return cache.images;
}

// Walks all classes of the searched images on each call and caches nothing, so the cost grows with
// the size of the images. Null gives an empty list.
std::vector<ClassRecord*> SaveKit3Reflection::GetDerivedTypes(ClassRecord* type)
{
    std::vector<ClassRecord*> found;
    if (type == nullptr)
        return found;
    for (scripting::ImageRecord* image : SearchedImages())
    {
        const std::size_t classes = scripting::ImageGetClassCount(image);
        for (std::size_t j = 0; j < classes; ++j)
            CollectDerived(scripting::ImageGetClass(image, j), type, found);
    }
    return found;
}

const std::vector<ClassRecord*> SaveKit3Reflection::emptyTypes;

// Makes one instance of each fitting class that can be built without arguments; abstract classes
// and interfaces drop out through HasParameterlessConstructor. These are always made by
// constructor, not by the engine's function as in CreateInstance.
std::vector<scripting::Object*> SaveKit3Reflection::GetInstances(ClassRecord* type)
{
    std::vector<scripting::Object*> made;
    for (ClassRecord* klass : GetDerivedTypes(type))
    {
        if (scripting::ClassIsGeneric(klass) || scripting::ClassIsValueType(klass) ||
            !HasParameterlessConstructor(klass))
            continue;
        // Caught inside the loop, so one raising constructor costs its own instance and the
        // remaining classes are still made.
        try
        {
            if (scripting::Object* instance = scripting::ActivatorCreateInstance(klass))
                made.push_back(instance);
        }
        catch (const scripting::Ra2DizExceptionWrapper&)
        {
            ErrorStringMsg("JSON save: the constructor of %s raised; no instance of it is made.",
                           GetTypeString(klass).c_str());
        }
    }
    return made;
}

// Looks the method up once, so that Invoke can be called repeatedly. Nothing is raised when it is
// not found: `method` stays null and the first Invoke reports it by the name kept in m_Name.
SaveKit3ReflectedMethod::SaveKit3ReflectedMethod(ClassRecord* type, std::string_view name,
                                                 const std::vector<ClassRecord*>& typeArguments,
                                                 const std::vector<ClassRecord*>& parameterTypes)
    : m_Name(name)
{
    if (type == nullptr)
        return;
    const std::string wanted(name);
    // Accepts any access and both static and instance methods, so the name and the parameter
    // classes alone make the choice.
    const std::uint32_t flags = scripting::kBindingPublic | scripting::kBindingNonPublic |
                                scripting::kBindingInstance | scripting::kBindingStatic;
    if (typeArguments.empty())
    {
        method = scripting::ReflectionFindMethod(type, wanted.c_str(), flags, parameterTypes.data(),
                                                 static_cast<std::ptrdiff_t>(parameterTypes.size()), nullptr);
        return;
    }
    // A generic definition is skipped by name look-ups: found among the class's own methods.
    const std::size_t count = scripting::ClassGetMethodCount(type);
    // Generic candidates are compared by name, number of type arguments and number of parameters,
    // not by parameter classes. Of overloads equal in all three, the first that can be closed over
    // the type arguments is taken.
    for (std::size_t i = 0; i < count && method == nullptr; ++i)
    {
        MethodRecord* candidate = scripting::ClassGetMethod(type, i);
        if (candidate == nullptr || !candidate->m_IsGenericDefinition || candidate->m_Name != wanted ||
            candidate->m_GenericParameterCount != typeArguments.size() ||
            candidate->m_Parameters.size() != parameterTypes.size())
            continue;
        method = scripting::MethodInflate(candidate, typeArguments);
    }
}

// Raises kArgument when the method was not found or when it raises an exception itself; a null
// result is what the call returned.
scripting::Object* SaveKit3ReflectedMethod::Invoke(void* target, void* const* arguments) const
{
    if (method == nullptr)
        SaveKit3Raise(SaveKit3ErrorKind::kArgument, "The method " + m_Name + " was not found.");
    scripting::Object* result = nullptr;
    ManagedCall(m_Name,
                [&] {
                    // The argument count comes from the method, so `arguments` must hold one entry
                    // per parameter. As in SetValue, a value type goes in by its address and a
                    // reference as the object itself.
                    result = scripting::RuntimeInvoke(method, target, arguments, method->m_Parameters.size(),
                                                      nullptr);
                });
    return result;
}
