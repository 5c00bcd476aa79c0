#pragma once

// Type serializers of the JSON save kit and their registry. Every stored value is written and read
// by the serializer of its type; the writer and the reader never look at a type themselves.
//
// Serializers exist for the fixed types (registered from one static list, SaveKit3FixedTypes.cpp),
// for the C++ types the program itself saves, whose serializers are built from their static type when
// first saved or loaded (collections, dictionaries, enumerations, and structures that list their
// members through `SaveKit3Members`), and for managed classes, built from their class records
// (SaveKit3ReflectedTypes.h). A type name read from a file is looked up among the serializers already
// registered; a managed class is found by a stored name only where the declared class (or, in a game
// object's record, a script component) bounds what it may be.
// Main thread only; serializers live for the process.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

class SaveKit3Writer;
class SaveKit3Reader;
enum class SaveKit3ReferenceMode : std::int32_t;

namespace scripting
{
struct ClassRecord;
}

class SaveKit3Type
{
public:
    virtual ~SaveKit3Type() = default;
    SaveKit3Type(const SaveKit3Type&) = delete;
    SaveKit3Type& operator=(const SaveKit3Type&) = delete;

    std::type_index CppType() const { return m_CppType; }
    // The stored type name (`GetTypeString`): the full name, ",", the assembly name.
    const std::string& TypeName() const { return m_TypeName; }
    const std::string& FullName() const { return m_FullName; }

    bool isPrimitive = false;
    bool isValueType = true;
    bool isCollection = false;
    bool isDictionary = false;
    bool isDurezObjectType = false;
    bool isReflectedType = false;

    // `value` and `target` point to a value of CppType().
    virtual void WriteAny(const void* value, SaveKit3Writer& writer) const = 0;
    virtual void ReadAny(SaveKit3Reader& reader, void* target) const = 0;
    // The write with a reference mode: only engine-object serializers look at the mode.
    virtual void WriteAny(const void* value, SaveKit3Writer& writer, SaveKit3ReferenceMode) const
    {
        WriteAny(value, writer);
    }
    // A new value of CppType() read from the stored value; null for a stored null collection.
    virtual std::shared_ptr<void> ReadNewAny(SaveKit3Reader& reader) const = 0;
    // Reads a stored collection into the existing elements of `target`, which keeps its length
    // (SaveKit3Types.h); kNotSupported for a type that is not such a collection.
    virtual void ReadElementsAny(SaveKit3Reader& reader, void* target) const = 0;

protected:
    SaveKit3Type(std::type_index cppType, std::string fullName, std::string_view assembly)
        : m_CppType(cppType), m_TypeName(fullName + "," + std::string(assembly)), m_FullName(std::move(fullName))
    {
    }

private:
    std::type_index m_CppType;
    std::string m_TypeName;
    std::string m_FullName;
};

// Raises kNotSupported: the type `name` cannot be read into existing elements.
[[noreturn]] void RaiseNotElementWise(const std::string& name);

template <typename T>
class SaveKit3TypeOf : public SaveKit3Type
{
public:
    virtual void Write(const T& value, SaveKit3Writer& writer) const = 0;
    // Reads one stored value over `target` (a collection is replaced, a structure's stored members set).
    virtual void ReadInto(SaveKit3Reader& reader, T& target) const = 0;
    T Read(SaveKit3Reader& reader) const
    {
        T value{};
        ReadInto(reader, value);
        return value;
    }
    // A new value read into `target` (freshly made); false when the stored value is a null that the
    // type has no value for (a collection).
    virtual bool ReadNew(SaveKit3Reader& reader, T& target) const
    {
        ReadInto(reader, target);
        return true;
    }
    // The stored items read into the existing elements of `target` (collections only).
    virtual void ReadElementsInto(SaveKit3Reader&, T&) const { RaiseNotElementWise(FullName()); }

    std::shared_ptr<void> ReadNewAny(SaveKit3Reader& reader) const final
    {
        auto value = std::make_shared<T>();
        if (!ReadNew(reader, *value))
            return nullptr;
        return value;
    }
    void ReadElementsAny(SaveKit3Reader& reader, void* target) const final
    {
        ReadElementsInto(reader, *static_cast<T*>(target));
    }

    void WriteAny(const void* value, SaveKit3Writer& writer) const final
    {
        Write(*static_cast<const T*>(value), writer);
    }
    // As the base's (the mode is not looked at), but written out here: the value is known to be a T,
    // so g++ guesses no other unit's serializer behind the call.
    void WriteAny(const void* value, SaveKit3Writer& writer, SaveKit3ReferenceMode) const override
    {
        Write(*static_cast<const T*>(value), writer);
    }
    void ReadAny(SaveKit3Reader& reader, void* target) const final { ReadInto(reader, *static_cast<T*>(target)); }

protected:
    SaveKit3TypeOf(std::string fullName, std::string_view assembly)
        : SaveKit3Type(typeid(T), std::move(fullName), assembly)
    {
    }
};

class SaveKit3TypeRegistry
{
public:
    // The serializer of T, built from T's static type when it is not registered yet.
    template <typename T>
    static const SaveKit3TypeOf<T>& GetOrCreate();

    // A registered serializer, or null; nothing is created.
    static const SaveKit3Type* TryGet(std::type_index type);
    // Which registry is in use: a new value whenever the registry is built again (after the engine's
    // release of its statics), so per-type caches of GetOrCreate can tell they are stale.
    static std::uint64_t Generation();
    // The registered serializer whose stored name is `name`, or null; nothing is created.
    static const SaveKit3Type* FindByName(std::string_view name);
    // Registers a serializer; a second one for the same type raises kArgument.
    static const SaveKit3Type& Add(std::unique_ptr<SaveKit3Type> serializer);
    static std::size_t Count();

    // Managed classes (SaveKit3ReflectedTypes.h). The serializer of a class: the registered one, else
    // one built for it (CreateSerializer). A class that cannot be saved raises kNotSupported naming it,
    // or gives null when `throwException` is false (nothing is registered then).
    static const SaveKit3Type* GetOrCreate(scripting::ClassRecord* klass, bool throwException = true);
    static const SaveKit3Type* TryGet(scripting::ClassRecord* klass);
    static const SaveKit3Type* CreateSerializer(scripting::ClassRecord* klass, bool throwException);
    // Registers the serializer of a managed class (also under its stored name when that is free); a
    // second one for the class raises kArgument.
    static const SaveKit3Type& Add(scripting::ClassRecord* klass, std::unique_ptr<SaveKit3Type> serializer);
    // Makes a registered serializer (of a C++ type whose storage is the managed class's) the class's.
    static void AddAlias(scripting::ClassRecord* klass, const SaveKit3Type& serializer);
    // Keeps a serializer for the registry's life without registering it (the fresh serializer of
    // each enumeration look-up).
    static const SaveKit3Type& Keep(std::unique_ptr<SaveKit3Type> serializer);

private:
    static void Initialise();
};

// Registers the fixed types (SaveKit3FixedTypes.cpp); the registry calls it once, at its first use.
void SaveKit3RegisterFixedTypes();
// Makes the fixed types the serializers of the managed primitives and registers the managed text
// (SaveKit3ReflectedTypes.cpp); called right after the fixed types.
void SaveKit3RegisterManagedFixedTypes();

// The root object type's stored name: the type a stored entry keeps when its own name resolves to no
// registered type.
inline constexpr const char* kSaveKit3RootObjectTypeName = "System.Object,mscorlib";
inline constexpr const char* kSaveKit3TypePropertyName = "__type";
inline constexpr const char* kSaveKit3ValuePropertyName = "value";
// The reference id of an engine object, the first member of its stored object.
inline constexpr const char* kSaveKit3RefPropertyName = "_ref";
