#include "Game/Save/Json/SaveKit3ReflectedTypes.h"

#include "Game/Save/Json/SaveKit3Errors.h"
#include "Game/Save/Json/SaveKit3Reader.h"
#include "Game/Save/Json/SaveKit3Types.h"
#include "Game/Save/Json/SaveKit3Writer.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Decimal.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/RuntimeLayout.h"
#include "ScriptingRuntime/StackQueue.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

using scripting::ClassRecord;
using scripting::Object;

namespace
{
struct ManagedValueTag
{
};

std::string FullNameOf(ClassRecord* klass)
{
    const std::string text = SaveKit3Reflection::GetTypeString(klass);
    return text.substr(0, text.rfind(','));
}

std::string AssemblyOf(ClassRecord* klass)
{
    const std::string text = SaveKit3Reflection::GetTypeString(klass);
    const std::size_t comma = text.rfind(',');
    return comma == std::string::npos ? std::string() : text.substr(comma + 1);
}

SaveKit3ObjectId InstanceIdOf(Object* object)
{
    const SaveKit3EngineReflection* engine = GetSaveKit3EngineReflection();
    return object != nullptr && engine != nullptr && engine->instanceIdOf != nullptr
               ? engine->instanceIdOf(object)
               : 0;
}

// The live object the current manager knows under `storedId`, which must be of `klass`; null when
// it knows none.
Object* ResolveReference(std::int64_t storedId, ClassRecord* klass)
{
    SaveKit3References* manager = SaveKit3References::Current();
    const SaveKit3EngineReflection* engine = GetSaveKit3EngineReflection();
    if (manager == nullptr || storedId == kSaveKit3NoRefId || engine == nullptr ||
        engine->objectOfInstanceId == nullptr)
        return nullptr;
    SaveKit3ObjectId id = manager->GetObject(storedId);
    Object* found = id == 0 ? nullptr : engine->objectOfInstanceId(id);
    if (found == nullptr)
        return nullptr;
    if (scripting::ObjectIsInstance(found, klass) == nullptr)
        SaveKit3Raise(SaveKit3ErrorKind::kFormat, "The stored reference " + std::to_string(storedId) +
                                                      " names an object that is not a " + FullNameOf(klass) +
                                                      ".");
    return found;
}

void RegisterReference(Object* target, std::int64_t storedId)
{
    SaveKit3References* manager = SaveKit3References::Current();
    SaveKit3ObjectId id = InstanceIdOf(target);
    if (manager == nullptr || storedId == kSaveKit3NoRefId || !SaveKit3ObjectIsAlive(id) ||
        manager->Contains(id))
        return;
    manager->Add(id, storedId);
}

bool WrittenByReference(ClassRecord* klass, const SaveKit3Type& serializer)
{
    return SaveKit3Reflection::IsEngineObject(klass) && !serializer.isDurezObjectType;
}

// Storage for one value of a class while a property is read or written: a box for a value type (on
// the managed heap, so references inside it stay seen), a stack slot for a reference.
struct PropertyValue
{
    explicit PropertyValue(ClassRecord* klass)
    {
        if (scripting::ClassIsValueType(klass))
        {
            box = scripting::ObjectNew(klass);
            if (box == nullptr)
                SaveKit3Raise(SaveKit3ErrorKind::kIO, "No memory for a stored value.");
        }
    }
    void* Slot() { return box != nullptr ? scripting::ObjectUnbox(box) : static_cast<void*>(&reference); }
    Object* box = nullptr;
    Object* reference = nullptr;
};

// ---- managed text ----
class ManagedStringType final : public SaveKit3ManagedType
{
public:
    ManagedStringType() : SaveKit3ManagedType(scripting::StringClass())
    {
        isPrimitive = true;
        objectShaped = false;
    }

    using SaveKit3ManagedType::WriteAny;
    void WriteAny(const void* value, SaveKit3Writer& writer, SaveKit3ReferenceMode) const override
    {
        auto* text = *static_cast<scripting::String* const*>(value);
        if (text == nullptr)
        {
            writer.WriteNullValue();
            return;
        }
        std::string utf8;
        if (!scripting::StringToUtf8(text, utf8))
            SaveKit3Raise(SaveKit3ErrorKind::kFormat, "A managed text is not valid UTF-16.");
        writer.WriteValue(std::string_view(utf8));
    }
    void ReadAny(SaveKit3Reader& reader, void* target) const override
    {
        std::optional<std::string> text = reader.ReadText();
        scripting::String* made = nullptr;
        if (text.has_value())
        {
            made = scripting::StringNewWithLength(text->data(), text->size());
            if (made == nullptr)
                SaveKit3Raise(SaveKit3ErrorKind::kFormat, "A stored text cannot be made a managed text.");
        }
        *static_cast<scripting::String**>(target) = made;
    }
    void WriteObjectBody(const void*, SaveKit3Writer&, SaveKit3ReferenceMode) const override {}
};

// ---- enumerations ----
class ManagedEnumType final : public SaveKit3ManagedType
{
public:
    explicit ManagedEnumType(ClassRecord* klass) : SaveKit3ManagedType(klass)
    {
        isPrimitive = true;
        objectShaped = false;
        const scripting::TypeRecord* base = scripting::ClassEnumBaseType(klass);
        m_Size = scripting::ClassArrayElementSize(klass);
        m_Signed = base == nullptr || base->m_Kind == scripting::ElementType::kI1 ||
                   base->m_Kind == scripting::ElementType::kI2 ||
                   base->m_Kind == scripting::ElementType::kI4 || base->m_Kind == scripting::ElementType::kI8;
        if (m_Size != 1 && m_Size != 2 && m_Size != 4 && m_Size != 8)
            SaveKit3Raise(SaveKit3ErrorKind::kNotSupported,
                          "The enumeration " + FullName() + " has no integer base and cannot be saved.");
    }

    using SaveKit3ManagedType::WriteAny;
    void WriteAny(const void* value, SaveKit3Writer& writer, SaveKit3ReferenceMode) const override
    {
        std::int64_t number = Load(value);
        if (m_Size == 8)
            writer.WriteValue(number);
        else
            writer.WriteValue(static_cast<std::int32_t>(number));
    }
    void ReadAny(SaveKit3Reader& reader, void* target) const override
    {
        std::int64_t number = m_Size == 8 ? reader.ReadInt64() : reader.ReadInt32();
        // Truncated to the base's width, as narrow integers are.
        std::memcpy(target, &number, m_Size);
    }
    void WriteObjectBody(const void*, SaveKit3Writer&, SaveKit3ReferenceMode) const override {}

private:
    std::int64_t Load(const void* value) const
    {
        switch (m_Size)
        {
            case 1:
                return m_Signed ? *static_cast<const std::int8_t*>(value)
                                : *static_cast<const std::uint8_t*>(value);
            case 2:
                return m_Signed ? *static_cast<const std::int16_t*>(value)
                                : *static_cast<const std::uint16_t*>(value);
            case 4:
                return m_Signed ? *static_cast<const std::int32_t*>(value)
                                : *static_cast<const std::uint32_t*>(value);
            default:
                return *static_cast<const std::int64_t*>(value);
        }
    }
    std::size_t m_Size = 4;
    bool m_Signed = true;
};

// ---- one-dimensional arrays and the generic sequences ----

// Writes `[item,...]`: `count` items of class `element`, item i at `itemAt(i)`.
template <typename ItemAt>
void WriteManagedItems(SaveKit3Writer& writer, ClassRecord* element, std::size_t count, ItemAt&& itemAt,
                       SaveKit3ReferenceMode mode)
{
    const SaveKit3Type& serializer = *SaveKit3TypeRegistry::GetOrCreate(element, true);
    const bool byReference = WrittenByReference(element, serializer);
    writer.BeginArray(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        writer.BeginArrayItem(i);
        void* item = itemAt(i);
        if (byReference)
            SaveKit3WriteEngineReference(writer, *static_cast<Object**>(item));
        else
            writer.WriteTyped(serializer, item, mode);
        writer.EndArrayItem(i);
    }
    writer.EndArray();
}

scripting::Array* NewManagedArray(ClassRecord* element, std::size_t length, const std::string& what)
{
    scripting::Exception* exception = nullptr;
    scripting::Array* array = scripting::ArrayNew(element, static_cast<std::intptr_t>(length), &exception);
    if (array == nullptr || exception != nullptr)
        SaveKit3Raise(SaveKit3ErrorKind::kIO, "No memory for a stored " + what + ".");
    return array;
}

scripting::Array* CopiedArray(scripting::Array* items, ClassRecord* element, std::size_t count,
                              std::size_t length, const std::string& what)
{
    scripting::Array* copy = NewManagedArray(element, length, what);
    if (count != 0)
        std::memcpy(scripting::ArrayElementAddress(copy, 0), scripting::ArrayElementAddress(items, 0),
                    count * scripting::ClassArrayElementSize(element));
    return copy;
}

// Reads `[item,...]` into a new array of exactly the stored length; null for a stored null. More
// than kSaveKit3MaxManagedArrayLength items are refused before any is kept. Items go into a managed
// array that doubles when full, so every reference read stays where the collector sees it.
scripting::Array* ReadManagedItems(SaveKit3Reader& reader, ClassRecord* element, const std::string& what)
{
    savekit3_detail::NestingScope nesting(reader);
    if (reader.ReadArrayStart())
        return nullptr;
    const SaveKit3Type& serializer = *SaveKit3TypeRegistry::GetOrCreate(element, true);
    const bool byReference = WrittenByReference(element, serializer);
    scripting::Array* items = NewManagedArray(element, 4, what);
    std::size_t count = 0;
    if (reader.ReadArrayItemStart())
    {
        do
        {
            if (count == kSaveKit3MaxManagedArrayLength)
                SaveKit3Raise(SaveKit3ErrorKind::kFormat, "A stored " + what + " has more than " +
                                                              std::to_string(kSaveKit3MaxManagedArrayLength) +
                                                              " items.");
            if (count == scripting::ArrayLength(items))
                items = CopiedArray(items, element, count, count * 2, what);
            void* item = scripting::ArrayElementAddress(items, count);
            if (byReference)
                *static_cast<Object**>(item) = SaveKit3ReadEngineReference(reader, element, nullptr);
            else
                serializer.ReadAny(reader, item);
            ++count;
        } while (!reader.ReadArrayItemEnd());
    }
    reader.ReadArrayEnd();
    return count == scripting::ArrayLength(items) ? items : CopiedArray(items, element, count, count, what);
}

class ManagedArrayType final : public SaveKit3ManagedType
{
public:
    explicit ManagedArrayType(ClassRecord* arrayClass)
        : SaveKit3ManagedType(arrayClass), m_Element(scripting::ClassGetElementClass(arrayClass))
    {
        isCollection = true;
        objectShaped = false;
        isValueType = false;
    }

    using SaveKit3ManagedType::WriteAny;
    void WriteAny(const void* value, SaveKit3Writer& writer, SaveKit3ReferenceMode mode) const override
    {
        auto* array = *static_cast<scripting::Array* const*>(value);
        if (array == nullptr)
        {
            writer.WriteNullValue();
            return;
        }
        WriteManagedItems(
            writer, m_Element, scripting::ArrayLength(array),
            [&](std::size_t i) { return scripting::ArrayElementAddress(array, i); }, mode);
    }
    void ReadAny(SaveKit3Reader& reader, void* target) const override
    {
        *static_cast<scripting::Array**>(target) = ReadManagedItems(reader, m_Element, FullName());
    }
    void WriteObjectBody(const void*, SaveKit3Writer&, SaveKit3ReferenceMode) const override {}

private:
    ClassRecord* m_Element;
};

[[noreturn]] void RaiseNoMemory(const std::string& what)
{
    SaveKit3Raise(SaveKit3ErrorKind::kIO, "No memory for a stored " + what + ".");
}
} // namespace

// ---- List`1, Queue`1 and Stack`1 ----
// Every closed class of a definition has the layout of its template (the element type only changes
// the methods), so the fields are reached through the instantiation over object references.

SaveKit3CollectionType::SaveKit3CollectionType(ClassRecord* klass)
    : SaveKit3ManagedType(klass), elementType(scripting::ClassGetGenericArgument(klass, 0))
{
    isCollection = true;
    objectShaped = false;
    isValueType = false;
}

void SaveKit3CollectionType::WriteAny(const void* value, SaveKit3Writer& writer,
                                      SaveKit3ReferenceMode mode) const
{
    Object* collection = *static_cast<Object* const*>(value);
    if (collection == nullptr)
    {
        writer.WriteNullValue();
        return;
    }
    WriteManagedItems(
        writer, elementType, Count(collection), [&](std::size_t i) { return ItemAddress(collection, i); },
        mode);
}

void SaveKit3CollectionType::ReadAny(SaveKit3Reader& reader, void* target) const
{
    scripting::Array* items = ReadManagedItems(reader, elementType, FullName());
    Object*& slot = *static_cast<Object**>(target);
    if (items == nullptr)
    {
        slot = nullptr;
        return;
    }
    Object* made = scripting::ObjectNew(m_Class);
    if (made == nullptr)
        RaiseNoMemory(FullName());
    Fill(made, items);
    slot = made;
}

std::size_t SaveKit3ListType::Count(Object* collection) const
{
    return static_cast<std::size_t>(reinterpret_cast<scripting::List<Object*>*>(collection)->m_Size);
}
void* SaveKit3ListType::ItemAddress(Object* collection, std::size_t index) const
{
    return scripting::ArrayElementAddress(reinterpret_cast<scripting::List<Object*>*>(collection)->m_Items,
                                          index);
}
void SaveKit3ListType::Fill(Object* collection, scripting::Array* items) const
{
    auto* list = reinterpret_cast<scripting::List<Object*>*>(collection);
    list->m_Items = items;
    list->m_Size = static_cast<std::int32_t>(scripting::ArrayLength(items));
    ++list->m_Version;
}

// Front first.
std::size_t SaveKit3QueueType::Count(Object* collection) const
{
    return static_cast<std::size_t>(reinterpret_cast<scripting::Queue<Object*>*>(collection)->m_Size);
}
void* SaveKit3QueueType::ItemAddress(Object* collection, std::size_t index) const
{
    auto* queue = reinterpret_cast<scripting::Queue<Object*>*>(collection);
    const std::size_t capacity = scripting::ArrayLength(queue->m_Array);
    return scripting::ArrayElementAddress(queue->m_Array,
                                          (static_cast<std::size_t>(queue->m_Head) + index) % capacity);
}
void SaveKit3QueueType::Fill(Object* collection, scripting::Array* items) const
{
    auto* queue = reinterpret_cast<scripting::Queue<Object*>*>(collection);
    queue->m_Array = items;
    queue->m_Head = 0;
    queue->m_Size = static_cast<std::int32_t>(scripting::ArrayLength(items));
    queue->m_Tail = 0; // the ring is full: the next item goes where the first is, after growth
    ++queue->m_Version;
}

// Top first, as the stack enumerates; the array runs from the bottom.
std::size_t SaveKit3StackType::Count(Object* collection) const
{
    return static_cast<std::size_t>(reinterpret_cast<scripting::Stack<Object*>*>(collection)->m_Size);
}
void* SaveKit3StackType::ItemAddress(Object* collection, std::size_t index) const
{
    auto* stack = reinterpret_cast<scripting::Stack<Object*>*>(collection);
    return scripting::ArrayElementAddress(stack->m_Array,
                                          static_cast<std::size_t>(stack->m_Size) - 1 - index);
}
void SaveKit3StackType::Fill(Object* collection, scripting::Array* items) const
{
    const std::size_t count = scripting::ArrayLength(items);
    const std::size_t size = scripting::ClassArrayElementSize(elementType);
    scripting::Array* bottomFirst = NewManagedArray(elementType, count, FullName());
    for (std::size_t i = 0; i < count; ++i)
        std::memcpy(scripting::ArrayElementAddress(bottomFirst, i),
                    scripting::ArrayElementAddress(items, count - 1 - i), size);
    auto* stack = reinterpret_cast<scripting::Stack<Object*>*>(collection);
    stack->m_Array = bottomFirst;
    stack->m_Size = static_cast<std::int32_t>(count);
    ++stack->m_Version;
}

namespace
{
template <typename T>
void Alias(ClassRecord* klass)
{
    SaveKit3TypeRegistry::AddAlias(klass, SaveKit3TypeRegistry::GetOrCreate<T>());
}

[[noreturn]] void RaiseNotSupported(const std::string& message)
{
    SaveKit3Raise(SaveKit3ErrorKind::kNotSupported, message);
}
} // namespace

void SaveKit3RegisterManagedFixedTypes()
{
    Alias<bool>(scripting::BooleanClass());
    Alias<char16_t>(scripting::CharClass());
    Alias<std::int8_t>(scripting::SByteClass());
    Alias<std::uint8_t>(scripting::ByteClass());
    Alias<std::int16_t>(scripting::Int16Class());
    Alias<std::uint16_t>(scripting::UInt16Class());
    Alias<std::int32_t>(scripting::Int32Class());
    Alias<std::uint32_t>(scripting::UInt32Class());
    Alias<std::int64_t>(scripting::Int64Class());
    Alias<std::uint64_t>(scripting::UInt64Class());
    Alias<float>(scripting::SingleClass());
    Alias<double>(scripting::DoubleClass());
    Alias<scripting::Decimal>(scripting::ManagedClassOf<scripting::Decimal>::Get());
    SaveKit3TypeRegistry::Add(scripting::StringClass(), std::make_unique<ManagedStringType>());
}

// ---- the registry's managed classes ----

const SaveKit3Type* SaveKit3TypeRegistry::GetOrCreate(ClassRecord* klass, bool throwException)
{
    static std::uint64_t s_EngineClassesGeneration = 0;
    const SaveKit3EngineReflection* engine = GetSaveKit3EngineReflection();
    if (engine != nullptr && engine->registerClassSerializers != nullptr &&
        s_EngineClassesGeneration != Generation())
    {
        s_EngineClassesGeneration = Generation();
        engine->registerClassSerializers();
    }
    if (const SaveKit3Type* found = TryGet(klass))
        return found;
    return CreateSerializer(klass, throwException);
}

const SaveKit3Type* SaveKit3TypeRegistry::CreateSerializer(ClassRecord* klass, bool throwException)
{
    if (klass == nullptr)
    {
        if (!throwException)
            return nullptr;
        SaveKit3Raise(SaveKit3ErrorKind::kArgument, "No type was given to save.");
    }
    const std::string name = SaveKit3Reflection::GetTypeString(klass);
    if (scripting::ClassIsEnum(klass))
    {
        try
        {
            return &Keep(std::make_unique<ManagedEnumType>(klass));
        }
        catch (const SaveKit3Exception&)
        {
            if (throwException)
                throw;
            return nullptr;
        }
    }
    const int rank = scripting::ClassGetRank(klass);
    if (rank > 0)
    {
        if (rank != 1)
        {
            if (!throwException)
                return nullptr;
            RaiseNotSupported("Only one-dimensional arrays of managed classes can be saved, not " + name +
                              ".");
        }
        // The element must be saveable, or the array is refused naming the array type.
        if (!SaveKit3Reflection::IsSerializable(scripting::ClassGetElementClass(klass)))
        {
            if (!throwException)
                return nullptr;
            RaiseNotSupported("The collection type " + name +
                              " cannot be saved: its element type cannot be.");
        }
        if (const SaveKit3Type* raced = TryGet(klass))
            return raced;
        return &Add(klass, std::make_unique<ManagedArrayType>(klass));
    }
    if (scripting::ClassIsInflated(klass) || scripting::ClassIsGeneric(klass))
    {
        ClassRecord* definition = scripting::ClassGetGenericDefinition(klass);
        std::unique_ptr<SaveKit3Type> collection;
        if (scripting::ClassIsInflated(klass) && definition == scripting::ListDefinition::ManagedClass())
            collection = std::make_unique<SaveKit3ListType>(klass);
        else if (scripting::ClassIsInflated(klass) &&
                 definition == scripting::QueueDefinition::ManagedClass())
            collection = std::make_unique<SaveKit3QueueType>(klass);
        else if (scripting::ClassIsInflated(klass) &&
                 definition == scripting::StackDefinition::ManagedClass())
            collection = std::make_unique<SaveKit3StackType>(klass);
        if (collection == nullptr)
        {
            if (!throwException)
                return nullptr;
            RaiseNotSupported("The generic type " + name + " is not a collection the save kit supports.");
        }
        if (!SaveKit3Reflection::IsSerializable(scripting::ClassGetGenericArgument(klass, 0)))
        {
            if (!throwException)
                return nullptr;
            RaiseNotSupported("The collection type " + name +
                              " cannot be saved: its element type cannot be.");
        }
        if (const SaveKit3Type* raced = TryGet(klass))
            return raced;
        return &Add(klass, std::move(collection));
    }
    if (SaveKit3Reflection::IsPrimitive(klass))
    {
        if (!throwException)
            return nullptr;
        SaveKit3Raise(SaveKit3ErrorKind::kTypeLoad, "The primitive type " + name + " has no serializer.");
    }

    std::unique_ptr<SaveKit3Type> made;
    std::optional<std::vector<std::string>> memberNames = SaveKit3Reflection::GetMemberNames(klass);
    const SaveKit3EngineReflection* engine = GetSaveKit3EngineReflection();
    if ((SaveKit3Reflection::IsComponent(klass) || SaveKit3Reflection::IsScriptableObject(klass)) &&
        engine != nullptr && engine->makeReflected != nullptr)
        made = engine->makeReflected(klass);
    else if (scripting::ClassIsValueType(klass))
        made = std::make_unique<SaveKit3ReflectedValueType>(klass);
    else if (memberNames.has_value())
        made = std::make_unique<SaveKit3ReflectedType>(klass);
    else if (SaveKit3Reflection::HasParameterlessConstructor(klass))
        made = std::make_unique<SaveKit3ReflectedObjectType>(klass);
    if (made == nullptr)
    {
        if (!throwException)
            return nullptr;
        RaiseNotSupported("The type " + name +
                          " cannot be saved: it has no public parameterless constructor and no serializer.");
    }
    // Registered before its members are discovered: a member's class that refers back to this one
    // then finds it instead of building it again without end.
    const SaveKit3Type& added = Add(klass, std::move(made));
    const auto& managed = static_cast<const SaveKit3ManagedType&>(added);
    if (!managed.members.has_value())
        managed.GetMembers(!memberNames.has_value(), memberNames.has_value() ? &*memberNames : nullptr);
    return &added;
}

// ---- SaveKit3ManagedType ----

SaveKit3ManagedType::SaveKit3ManagedType(ClassRecord* klass)
    : SaveKit3Type(typeid(ManagedValueTag), FullNameOf(klass), AssemblyOf(klass)), m_Class(klass)
{
    isValueType = scripting::ClassIsValueType(klass);
}

void SaveKit3ManagedType::WriteAny(const void* value, SaveKit3Writer& writer) const
{
    WriteAny(value, writer, writer.Settings().memberReferenceMode);
}

std::shared_ptr<void> SaveKit3ManagedType::ReadNewAny(SaveKit3Reader&) const
{
    SaveKit3Raise(SaveKit3ErrorKind::kNotSupported,
                  "A managed " + FullName() + " is read only into managed storage.");
}

void SaveKit3ManagedType::ReadElementsAny(SaveKit3Reader&, void*) const
{
    RaiseNotElementWise(FullName());
}

void* SaveKit3ManagedType::InstanceOf(const void* slot) const
{
    if (isValueType)
        return static_cast<unsigned char*>(const_cast<void*>(slot)) - scripting::kBoxedDataOffset;
    return *static_cast<Object* const*>(slot);
}

Object* SaveKit3ManagedType::NewInstance() const
{
    return SaveKit3Reflection::CreateInstance(m_Class);
}

void SaveKit3ManagedType::GetMembers(bool safe, const std::vector<std::string>* memberNames) const
{
    std::vector<SaveKit3Member> found;
    for (VI3ReflectedMember& member : SaveKit3Reflection::GetSerializableMembers(m_Class, safe, memberNames))
        found.emplace_back(std::move(member));
    members = std::move(found);
}

void SaveKit3ManagedType::WriteProperties(void* instance, SaveKit3Writer& writer) const
{
    if (!members.has_value())
        GetMembers(writer.Settings().memberDiscoveryFlag);
    for (const SaveKit3Member& member : *members)
    {
        const SaveKit3Type& serializer = *SaveKit3TypeRegistry::GetOrCreate(member.type, true);
        writer.BeginProperty(member.name);
        if (WrittenByReference(member.type, serializer))
        {
            Object* object = nullptr;
            member.reflectedMember.GetValue(instance, &object);
            SaveKit3WriteEngineReference(writer, object);
        }
        else if (!member.isProperty)
            writer.WriteTyped(serializer, member.reflectedMember.FieldAddress(instance));
        else
        {
            PropertyValue value(member.type);
            member.reflectedMember.GetValue(instance, value.Slot());
            writer.WriteTyped(serializer, value.Slot());
        }
        writer.EndProperty();
    }
}

bool SaveKit3ManagedType::ReadMember(SaveKit3Reader& reader, const std::string& name, void* instance) const
{
    if (!members.has_value())
        GetMembers(reader.Settings().memberDiscoveryFlag);
    auto found = std::find_if(members->begin(), members->end(),
                              [&](const SaveKit3Member& member) { return member.name == name; });
    if (found == members->end())
        return false;
    const SaveKit3Type& serializer = *SaveKit3TypeRegistry::GetOrCreate(found->type, true);
    if (WrittenByReference(found->type, serializer))
    {
        Object* current = nullptr;
        found->reflectedMember.GetValue(instance, &current);
        Object* read = SaveKit3ReadEngineReference(reader, found->type, current);
        found->reflectedMember.SetValue(instance, &read);
    }
    else if (!found->isProperty)
        serializer.ReadAny(reader, found->reflectedMember.FieldAddress(instance));
    else
    {
        // Read over the current value, so a stored object sets the members it holds.
        PropertyValue value(found->type);
        found->reflectedMember.GetValue(instance, value.Slot());
        serializer.ReadAny(reader, value.Slot());
        found->reflectedMember.SetValue(instance, value.Slot());
    }
    return true;
}

void SaveKit3ManagedType::ReadProperties(SaveKit3Reader& reader, void* instance) const
{
    while (std::optional<std::string> name = reader.ReadPropertyName())
        if (!ReadMember(reader, *name, instance))
            reader.SkipValue();
}

namespace
{
// Whether a class first met in a stored name may be made: the program's own classes, and of the class
// library only the primitives, classes the program already saves, and arrays of those.
bool MayBeMadeFromStoredName(ClassRecord* klass)
{
    if (klass == nullptr)
        return false;
    if (scripting::ClassGetRank(klass) > 0)
        return MayBeMadeFromStoredName(scripting::ClassGetElementClass(klass));
    return scripting::ClassGetImage(klass) != scripting::CorlibImage() ||
           SaveKit3Reflection::IsPrimitive(klass) || SaveKit3TypeRegistry::TryGet(klass) != nullptr;
}

bool IsObjectShaped(const SaveKit3Type& type)
{
    const auto* managed = dynamic_cast<const SaveKit3ManagedType*>(&type);
    return managed != nullptr && managed->objectShaped;
}
} // namespace

ClassRecord* SaveKit3ManagedType::DerivedClass(const std::string& typeName) const
{
    const SaveKit3Type* registered = SaveKit3TypeRegistry::FindByName(typeName);
    const auto* managed = dynamic_cast<const SaveKit3ManagedType*>(registered);
    ClassRecord* klass =
        managed != nullptr ? managed->ManagedClass() : SaveKit3Reflection::FindType(typeName);
    if (managed == nullptr && !MayBeMadeFromStoredName(klass))
        klass = nullptr;
    if (klass == nullptr || !scripting::ClassIsSubclassOf(klass, m_Class, true))
        SaveKit3Raise(SaveKit3ErrorKind::kFormat, "The stored type \"" + typeName + "\" is not a " +
                                                      FullName() + " and cannot be read as one.");
    return klass;
}

namespace
{
// Managed objects can refer to each other in a cycle; a write deeper than the reader's nesting limit
// is refused rather than run without end. Main thread only, like every write.
int s_WriteDepth = 0;

struct WriteDepthScope
{
    explicit WriteDepthScope(const std::string& what)
    {
        if (s_WriteDepth >= kSaveKit3MaxNesting)
            SaveKit3Raise(SaveKit3ErrorKind::kArgument,
                          "A " + what + " is nested deeper than " + std::to_string(kSaveKit3MaxNesting) +
                              " levels: its objects refer to each other in a cycle.");
        ++s_WriteDepth;
    }
    ~WriteDepthScope() { --s_WriteDepth; }
    WriteDepthScope(const WriteDepthScope&) = delete;
    WriteDepthScope& operator=(const WriteDepthScope&) = delete;
};
} // namespace

void SaveKit3ManagedType::WriteAnnotated(const void* slot, SaveKit3Writer& writer,
                                         SaveKit3ReferenceMode mode) const
{
    WriteDepthScope depth(FullName());
    if (!isValueType && *static_cast<Object* const*>(slot) == nullptr)
    {
        writer.WriteNullValue();
        return;
    }
    ClassRecord* actual =
        isValueType ? m_Class : scripting::ObjectGetClass(*static_cast<Object* const*>(slot));
    // Only a value of a derived class can stand where this class is declared.
    if (actual != m_Class && !scripting::ClassIsSubclassOf(actual, m_Class, true))
        SaveKit3Raise(SaveKit3ErrorKind::kArgument, "The value saved as " + FullName() + " is a " +
                                                        SaveKit3Reflection::GetTypeString(actual) + ".");
    writer.BeginObject();
    if (actual != m_Class)
    {
        const SaveKit3Type& derived = *SaveKit3TypeRegistry::GetOrCreate(actual, true);
        writer.WriteTypeName(derived);
        if (IsObjectShaped(derived))
            static_cast<const SaveKit3ManagedType&>(derived).WriteObjectBody(slot, writer, mode);
        else
        {
            // A text, number, enumeration or collection is stored under "value": a box by its data.
            Object* value = *static_cast<Object* const*>(slot);
            const void* valueSlot =
                scripting::ClassIsValueType(actual) ? scripting::ObjectUnbox(value) : slot;
            writer.BeginProperty(kSaveKit3ValuePropertyName);
            writer.WriteTyped(derived, valueSlot, mode);
            writer.EndProperty();
        }
    }
    else
        WriteObjectBody(slot, writer, mode);
    writer.EndObject();
}

void SaveKit3ManagedType::ReadAnnotated(SaveKit3Reader& reader, void* slot) const
{
    savekit3_detail::NestingScope nesting(reader);
    if (reader.ReadObjectStart())
    {
        if (!isValueType)
            *static_cast<Object**>(slot) = nullptr;
        return;
    }
    std::optional<std::string> name = reader.ReadPropertyName();
    const SaveKit3Type* body = this;
    ClassRecord* klass = m_Class;
    if (name == std::optional<std::string>(kSaveKit3TypePropertyName))
    {
        std::optional<std::string> typeName = reader.ReadText();
        klass = DerivedClass(typeName.value_or(""));
        if (klass != m_Class)
            body = SaveKit3TypeRegistry::GetOrCreate(klass, true);
    }
    else if (name.has_value())
        reader.overridePropertiesName = std::move(name);
    if (IsObjectShaped(*body))
        static_cast<const SaveKit3ManagedType*>(body)->ReadObjectBody(reader, slot);
    else
    {
        if (reader.ReadPropertyName() != std::optional<std::string>(kSaveKit3ValuePropertyName))
            SaveKit3Raise(SaveKit3ErrorKind::kFormat,
                          "A stored " + body->FullName() + " in place of a " + FullName() + " has no value.");
        Object* value = nullptr;
        if (scripting::ClassIsValueType(klass))
        {
            value = scripting::ObjectNew(klass);
            if (value == nullptr)
                RaiseNoMemory(body->FullName());
            body->ReadAny(reader, scripting::ObjectUnbox(value));
        }
        else
            body->ReadAny(reader, &value);
        *static_cast<Object**>(slot) = value;
        while (reader.ReadPropertyName().has_value())
            reader.SkipValue();
    }
    reader.ReadObjectEnd();
}

void SaveKit3ManagedType::ReadObjectBody(SaveKit3Reader& reader, void* slot, bool followReference) const
{
    if (isValueType)
    {
        ReadProperties(reader, InstanceOf(slot));
        return;
    }
    Object*& target = *static_cast<Object**>(slot);
    // An object of another class is replaced by one of this (the stored members are this class's).
    if (target != nullptr && scripting::ObjectGetClass(target) != m_Class && followReference)
        target = nullptr;
    const bool engine = SaveKit3Reflection::IsEngineObject(m_Class);
    std::int64_t storedId = kSaveKit3NoRefId;
    bool registered = false;
    while (std::optional<std::string> name = reader.ReadPropertyName())
    {
        if (engine && *name == kSaveKit3RefPropertyName)
        {
            storedId = reader.ReadInt64();
            registered = false;
            Object* found = ResolveReference(storedId, m_Class);
            if (found != nullptr && !followReference && found != target)
                SaveKit3Raise(SaveKit3ErrorKind::kFormat,
                              "A stored " + FullName() +
                                  " names another object than the one it is read into.");
            if (found != nullptr)
                target = found;
            continue;
        }
        if (engine && *name == kSaveKit3GameObjectRefPropertyName)
        {
            reader.ReadInt64();
            continue;
        }
        if (target == nullptr)
            target = NewInstance();
        if (!registered && storedId != kSaveKit3NoRefId)
        {
            RegisterReference(target, storedId);
            registered = true;
        }
        if (!ReadMember(reader, *name, target))
            reader.SkipValue();
    }
    if (target == nullptr && !engine)
        target = NewInstance();
    if (!registered && target != nullptr)
        RegisterReference(target, storedId);
}

// ---- engine references ----

void SaveKit3WriteEngineReference(SaveKit3Writer& writer, Object* object)
{
    SaveKit3ObjectId id = InstanceIdOf(object);
    if (!SaveKit3ObjectIsAlive(id))
    {
        writer.WriteNullValue();
        return;
    }
    writer.BeginObject();
    writer.WriteRef(id);
    writer.EndObject();
}

Object* SaveKit3ReadEngineReference(SaveKit3Reader& reader, ClassRecord* klass, Object* current)
{
    savekit3_detail::NestingScope nesting(reader);
    if (reader.ReadObjectStart())
        return nullptr;
    Object* result = current;
    while (std::optional<std::string> name = reader.ReadPropertyName())
    {
        if (*name != kSaveKit3RefPropertyName)
        {
            reader.SkipValue();
            continue;
        }
        if (Object* found = ResolveReference(reader.ReadInt64(), klass))
            result = found;
    }
    reader.ReadObjectEnd();
    return result;
}

// ---- the reflected classes ----

SaveKit3ReflectedObjectType::SaveKit3ReflectedObjectType(ClassRecord* klass) : SaveKit3ObjectType(klass)
{
    isValueType = false;
    isReflectedType = true;
}

SaveKit3ReflectedValueType::SaveKit3ReflectedValueType(ClassRecord* klass) : SaveKit3ObjectType(klass)
{
    isValueType = true;
    isReflectedType = true;
}

SaveKit3ReflectedType::SaveKit3ReflectedType(ClassRecord* klass) : SaveKit3ManagedType(klass)
{
    isReflectedType = true;
}

SaveKit3ReflectedType::SaveKit3ReflectedType(ClassRecord* klass, const std::vector<std::string>& memberNames)
    : SaveKit3ManagedType(klass)
{
    isReflectedType = true;
    GetMembers(false, &memberNames);
}

void SaveKit3ReflectedType::WriteObjectBody(const void* slot, SaveKit3Writer& writer,
                                            SaveKit3ReferenceMode) const
{
    void* instance = InstanceOf(slot);
    if (!isValueType && SaveKit3Reflection::IsEngineObject(m_Class))
        writer.WriteRef(InstanceIdOf(static_cast<Object*>(instance)));
    WriteProperties(instance, writer);
}
