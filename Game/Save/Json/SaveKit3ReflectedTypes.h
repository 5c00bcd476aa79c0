#pragma once

// The serializers of managed classes that have no hand-written one: a value is stored member by
// member, one `"name":value` property per serialized field or property (SaveKit3Reflection.h), in
// member order, fields first. The registry builds them on a class's first use
// (SaveKit3TypeRegistry::GetOrCreate(ClassRecord*)):
// - an enumeration: its integer (32-bit for bases of 32 bits or fewer, 64-bit otherwise); a fresh
//   serializer on every look-up;
// - an array of one to three dimensions, a list, queue, stack or hash set: a JSON array of the items
//   (nested for more dimensions), a dictionary: a JSON object of its entries (SaveKit3CollectionType
//   and savekit3_managed below); more than kSaveKit3MaxManagedArrayLength stored items are refused
//   (kFormat) before any is kept;
// - a component or data-asset class: the engine layer's reflected serializer;
// - a value type: SaveKit3ReflectedValueType; a class carrying SaveKit3MemberNamesAttribute:
//   SaveKit3ReflectedType over the listed members (any access); a class with a public parameterless
//   constructor: SaveKit3ReflectedObjectType; anything else is refused (kNotSupported naming it).
// The managed primitives use the fixed types' serializers and managed text its own.
//
// Slots: every serializer here takes a value by the address of its storage: for a reference class
// the address of an object reference (`scripting::Object**`), for a value type the address of the
// value's data. A stored null clears a reference; a value whose class differs from the declared one
// is stored with the type annotation first, then its own members, and read back as that class only
// when it derives from the declared one (anything else is kFormat). A read into an existing object of
// the class sets the stored members and keeps the others; otherwise a new instance is made.
//
// A member whose class is an engine object's is written by reference (`{"_ref":id}`, or null), unless
// its serializer is an engine-object serializer, which follows the member reference mode; a
// reference read back resolves only to a live object of the member's class (kFormat otherwise) and
// one the reference manager does not know leaves the member as it was. Reads count their nesting.
//
// Managed references are kept only on the stack and in managed memory while reading (the collector
// does not scan native memory). Main thread only.

#include "Game/Save/Json/SaveKit3Reflection.h"
#include "Game/Save/Json/SaveKit3Type.h"

#include <optional>
#include <string>
#include <vector>

class SaveKit3Writer;
class SaveKit3Reader;

inline constexpr std::size_t kSaveKit3MaxManagedArrayLength = std::size_t(1) << 20;
// The property of a stored component holding its game object's reference id.
inline constexpr const char* kSaveKit3GameObjectRefPropertyName = "_gameObjectRef";

class SaveKit3Member
{
public:
    SaveKit3Member(std::string memberName, scripting::ClassRecord* memberType, bool property)
        : name(std::move(memberName)), type(memberType), isProperty(property)
    {
    }
    explicit SaveKit3Member(VI3ReflectedMember member)
        : name(member.Name()), type(member.MemberType()), isProperty(member.isProperty),
          reflectedMember(std::move(member)), useReflection(true)
    {
    }

    std::string name;
    scripting::ClassRecord* type = nullptr;
    bool isProperty = false;
    VI3ReflectedMember reflectedMember;
    bool useReflection = false;
};

// The base of every serializer of a managed class.
class SaveKit3ManagedType : public SaveKit3Type
{
public:
    scripting::ClassRecord* ManagedClass() const { return m_Class; }

    using SaveKit3Type::WriteAny;
    void WriteAny(const void* value, SaveKit3Writer& writer) const override;
    // Managed values live in managed storage only.
    std::shared_ptr<void> ReadNewAny(SaveKit3Reader& reader) const override;
    void ReadElementsAny(SaveKit3Reader& reader, void* target) const override;

    // Member discovery (once; `members` stays as found).
    void GetMembers(bool safe) const { GetMembers(safe, nullptr); }
    void GetMembers(bool safe, const std::vector<std::string>* memberNames) const;
    // Each member of `instance` (an object, or a value's data minus the boxed data offset) as a
    // property of the object being written.
    void WriteProperties(void* instance, SaveKit3Writer& writer) const;
    // The stored properties of the current object into `instance`, up to the object's end (not
    // consumed); a name that names no member is skipped.
    void ReadProperties(SaveKit3Reader& reader, void* instance) const;
    // Reads one stored property (its name taken) into the member of that name; false when none has it.
    bool ReadMember(SaveKit3Reader& reader, const std::string& name, void* instance) const;

    mutable std::optional<std::vector<SaveKit3Member>> members;
    // Stored as an object of members (false for texts, enumerations and collections, which a
    // declared base class stores under "value" after the type annotation).
    bool objectShaped = true;

    // The stored members of an object the caller opened (its annotation, if any, taken) into the
    // slot, up to the object's end (not consumed). An engine object's `_ref` makes the slot the live
    // object the manager knows under it, or registers the object read under it; with
    // `followReference` false the slot keeps the object given, and a stored id naming another live
    // object is kFormat.
    virtual void ReadObjectBody(SaveKit3Reader& reader, void* slot, bool followReference = true) const;
    // The members of a non-null value inside an object the caller opened.
    virtual void WriteObjectBody(const void* slot, SaveKit3Writer& writer,
                                 SaveKit3ReferenceMode mode) const = 0;

protected:
    explicit SaveKit3ManagedType(scripting::ClassRecord* klass);

    // A whole stored object: null, or `{`, the annotation when the runtime class differs, the body, `}`.
    void WriteAnnotated(const void* slot, SaveKit3Writer& writer, SaveKit3ReferenceMode mode) const;
    // Inside the object the caller opened: when the non-null value in `slot` is of a class derived
    // from this one, writes the type annotation and the value through the derived class's serializer
    // and returns true; false (nothing written) when the value is of this very class.
    bool WriteUsingDerivedType(const void* slot, SaveKit3Writer& writer, SaveKit3ReferenceMode mode) const;
    void ReadAnnotated(SaveKit3Reader& reader, void* slot) const;
    // A new instance to read into.
    virtual scripting::Object* NewInstance() const;
    // The class the stored annotation `typeName` names: this one or one derived from it (kFormat
    // otherwise).
    scripting::ClassRecord* DerivedClass(const std::string& typeName) const;
    // The instance a member is read into or written from, for an object reference or a value's data.
    void* InstanceOf(const void* slot) const;

    scripting::ClassRecord* m_Class;
};

// The managed class a stored type name names: the class of the serializer registered under it, else
// a class found by the name that may be made from a stored name (the program's own classes, the
// primitives, classes the program already saves, and arrays of those); null when it names none.
scripting::ClassRecord* SaveKit3ResolveStoredType(const std::string& typeName);

// Writes `object` as `{"_ref":id}` (null for none or one that is gone), and reads one back: null for a
// stored null, the live object of class `klass` the current manager knows under the stored id, or
// `current` when it knows none.
void SaveKit3WriteEngineReference(SaveKit3Writer& writer, scripting::Object* object);
scripting::Object* SaveKit3ReadEngineReference(SaveKit3Reader& reader, scripting::ClassRecord* klass,
                                               scripting::Object* current);

// A reference or value object stored as a JSON object: the annotation when the runtime class differs,
// then WriteObject.
class SaveKit3ObjectType : public SaveKit3ManagedType
{
public:
    using SaveKit3ManagedType::WriteAny;
    void WriteAny(const void* value, SaveKit3Writer& writer, SaveKit3ReferenceMode mode) const override
    {
        WriteAnnotated(value, writer, mode);
    }
    void ReadAny(SaveKit3Reader& reader, void* target) const override { ReadAnnotated(reader, target); }
    void WriteObjectBody(const void* slot, SaveKit3Writer& writer, SaveKit3ReferenceMode) const override
    {
        WriteObject(InstanceOf(slot), writer);
    }
    virtual void WriteObject(void* instance, SaveKit3Writer& writer) const = 0;

protected:
    using SaveKit3ManagedType::SaveKit3ManagedType;
};

class SaveKit3ReflectedObjectType final : public SaveKit3ObjectType
{
public:
    explicit SaveKit3ReflectedObjectType(scripting::ClassRecord* klass);
    void WriteObject(void* instance, SaveKit3Writer& writer) const override
    {
        WriteProperties(instance, writer);
    }
};

class SaveKit3ReflectedValueType final : public SaveKit3ObjectType
{
public:
    explicit SaveKit3ReflectedValueType(scripting::ClassRecord* klass);
    void WriteObject(void* instance, SaveKit3Writer& writer) const override
    {
        WriteProperties(instance, writer);
    }
};

// A class saved through the members a list names (any access), or with members discovered later;
// an engine object's reference id comes before its members.
class SaveKit3ReflectedType : public SaveKit3ManagedType
{
public:
    explicit SaveKit3ReflectedType(scripting::ClassRecord* klass);
    SaveKit3ReflectedType(scripting::ClassRecord* klass, const std::vector<std::string>& memberNames);

    using SaveKit3ManagedType::WriteAny;
    void WriteAny(const void* value, SaveKit3Writer& writer, SaveKit3ReferenceMode mode) const override
    {
        WriteAnnotated(value, writer, mode);
    }
    void ReadAny(SaveKit3Reader& reader, void* target) const override { ReadAnnotated(reader, target); }
    void WriteObjectBody(const void* slot, SaveKit3Writer& writer, SaveKit3ReferenceMode mode) const override;
};

// The collections of the class library, stored as JSON arrays of their items: one-dimensional
// arrays and "List`1" in order, "Queue`1" front first, "Stack`1" top first (and read back with the
// same top), "HashSet`1" in its enumeration order. A read makes a new collection of the stored items (a
// stored null reads as null); the element-wise read (ReadElementsAny, `target` the address of an
// object reference) reads the stored items over the existing elements in enumeration order: a stored
// null is kNullReference, a stored collection longer or shorter than the target kIndexOutOfRange.
// More than kSaveKit3MaxManagedArrayLength stored items are refused (kFormat) before any is kept.
class SaveKit3CollectionType : public SaveKit3ManagedType
{
public:
    using SaveKit3ManagedType::WriteAny;
    void WriteAny(const void* value, SaveKit3Writer& writer, SaveKit3ReferenceMode mode) const override;
    void ReadAny(SaveKit3Reader& reader, void* target) const override;
    void ReadElementsAny(SaveKit3Reader& reader, void* target) const override;
    void WriteObjectBody(const void*, SaveKit3Writer&, SaveKit3ReferenceMode) const override {}

    scripting::ClassRecord* const elementType;

protected:
    // Over the class's first generic argument.
    explicit SaveKit3CollectionType(scripting::ClassRecord* klass);
    SaveKit3CollectionType(scripting::ClassRecord* klass, scripting::ClassRecord* element);
    // The storage of each item, in the order items are stored (the collection's enumeration order).
    virtual std::vector<void*> ItemAddresses(scripting::Object* collection) const = 0;
    // A new collection holding `items` (an array of the element class), in the stored order.
    virtual scripting::Object* MakeFrom(scripting::Array* items) const = 0;
};

#define SAVEKIT3_MANAGED_COLLECTION(Name)                                                                    \
    class Name final : public SaveKit3CollectionType                                                         \
    {                                                                                                        \
    public:                                                                                                  \
        explicit Name(scripting::ClassRecord* klass) : SaveKit3CollectionType(klass) {}                      \
                                                                                                             \
    protected:                                                                                               \
        std::vector<void*> ItemAddresses(scripting::Object* collection) const override;                      \
        scripting::Object* MakeFrom(scripting::Array* items) const override;                                 \
    };
SAVEKIT3_MANAGED_COLLECTION(SaveKit3ListType)
SAVEKIT3_MANAGED_COLLECTION(SaveKit3QueueType)
SAVEKIT3_MANAGED_COLLECTION(SaveKit3StackType)
#undef SAVEKIT3_MANAGED_COLLECTION

// The serializers of managed arrays, hash sets and dictionaries. They share their names with the
// serializers of the program's own C++ containers (SaveKit3Types.h), hence their namespace.
namespace savekit3_managed
{
// A one-dimensional array: read as a new array of exactly the stored length.
class SaveKit3ArrayType final : public SaveKit3CollectionType
{
public:
    explicit SaveKit3ArrayType(scripting::ClassRecord* arrayClass);
    SaveKit3ArrayType(scripting::ClassRecord* arrayClass, scripting::ClassRecord* element);

protected:
    std::vector<void*> ItemAddresses(scripting::Object* collection) const override;
    scripting::Object* MakeFrom(scripting::Array* items) const override;
};

// A two- or three-dimensional array: one stored array per index of the first dimension, nested down
// to arrays of the items (row-major, as the array holds them). A read takes the lengths from the
// stored levels, which must agree (kFormat otherwise); a stored array with no rows (or no middle
// items) reads as an empty array of the rank. Elements of an existing array are read over with the
// stored lengths matching the array's at every level (kIndexOutOfRange otherwise).
class SaveKit3MultiArrayType : public SaveKit3CollectionType
{
public:
    using SaveKit3CollectionType::WriteAny;
    void WriteAny(const void* value, SaveKit3Writer& writer, SaveKit3ReferenceMode mode) const override;
    void ReadAny(SaveKit3Reader& reader, void* target) const override;
    void ReadElementsAny(SaveKit3Reader& reader, void* target) const override;

    const int rank;

protected:
    SaveKit3MultiArrayType(scripting::ClassRecord* arrayClass, int arrayRank);
    std::vector<void*> ItemAddresses(scripting::Object* collection) const override;
    scripting::Object* MakeFrom(scripting::Array* items) const override;
};

class SaveKit3Array2DType final : public SaveKit3MultiArrayType
{
public:
    explicit SaveKit3Array2DType(scripting::ClassRecord* arrayClass) : SaveKit3MultiArrayType(arrayClass, 2)
    {
    }
};

class SaveKit3Array3DType final : public SaveKit3MultiArrayType
{
public:
    explicit SaveKit3Array3DType(scripting::ClassRecord* arrayClass) : SaveKit3MultiArrayType(arrayClass, 3)
    {
    }
};

// "HashSet`1": its slots are reached through the closed class's field records, items added through
// its own Add (a stored item equal to an earlier one is kept once). Its items cannot be read over
// in place (their hash codes would go stale): the element-wise read is kNotSupported.
class SaveKit3HashSetType final : public SaveKit3CollectionType
{
public:
    explicit SaveKit3HashSetType(scripting::ClassRecord* klass);
    void ReadElementsAny(SaveKit3Reader& reader, void* target) const override;

protected:
    std::vector<void*> ItemAddresses(scripting::Object* collection) const override;
    scripting::Object* MakeFrom(scripting::Array* items) const override;

private:
    SaveKit3ReflectedMethod m_Add;
};

// "Dictionary`2", stored as a JSON object of its entries in enumeration order; each key is written by
// the key class's serializer (a text quoted, a number bare). The entries are reached through the
// closed class's field records and changed through its own methods. A read makes a new dictionary
// (a key stored twice is kArgument); the element-wise read reads each stored value over the
// existing value of its key (a stored null is kNullReference, a key the dictionary lacks
// kKeyNotFound). More than kSaveKit3MaxManagedArrayLength stored entries are refused (kFormat).
class SaveKit3DictionaryType final : public SaveKit3ManagedType
{
public:
    explicit SaveKit3DictionaryType(scripting::ClassRecord* klass);

    using SaveKit3ManagedType::WriteAny;
    void WriteAny(const void* value, SaveKit3Writer& writer, SaveKit3ReferenceMode mode) const override;
    void ReadAny(SaveKit3Reader& reader, void* target) const override;
    void ReadElementsAny(SaveKit3Reader& reader, void* target) const override;
    void WriteObjectBody(const void*, SaveKit3Writer&, SaveKit3ReferenceMode) const override {}

    scripting::ClassRecord* const keyType;
    scripting::ClassRecord* const valueType;

private:
    SaveKit3ReflectedMethod m_Add;
    SaveKit3ReflectedMethod m_ContainsKey;
    SaveKit3ReflectedMethod m_GetItem;
    SaveKit3ReflectedMethod m_SetItem;
};
} // namespace savekit3_managed
