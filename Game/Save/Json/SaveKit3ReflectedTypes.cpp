/*
 * Turns values of the scripting runtime's classes into JSON and back, working from a class record
 * and the address of the slot that holds the value. The registry picks a serializer on the first
 * request for a class and registers it, so later requests find the same one. Writing walks
 * members, items or entries and hands their addresses to the next serializer; reading fills slots
 * in the same pattern, or replaces what they hold. Engine objects mostly travel as reference ids
 * through the current SaveKit3References table. The fixed types must be registered before
 * primitives are saved, and write depth is counted in one shared variable.
 */
#include "Game/Save/Json/SaveKit3ReflectedTypes.h"

#include "Game/Save/Json/SaveKit3Errors.h"
#include "Game/Save/Json/SaveKit3Reader.h"
#include "Game/Save/Json/SaveKit3Types.h"
#include "Game/Save/Json/SaveKit3Writer.h"
#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Decimal.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/HashSet.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/RuntimeLayout.h"
#include "ScriptingRuntime/StackQueue.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <typeinfo>

using scripting::ClassRecord;
using scripting::FieldRecord;
using scripting::Object;

namespace
{
// Managed classes have no C++ type of their own, so SaveKit3ManagedType passes this tag's typeid
// to its base. Managed serializers therefore share one type_info and are told apart by their class
// record, not by typeid.
struct ManagedValueTag
{
};

// Cuts the type string at its last comma, so earlier commas stay part of the name. For example
// "Game.Hero,Game" gives "Game.Hero" here and "Game" from AssemblyOf. Without a comma rfind gives
// npos, which makes this the whole text and the assembly empty.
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

// Gives 0, the id that means no object, for a null object and also while no engine layer is
// installed. Callers can then treat both cases as "nothing to refer to".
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
    // Asking for the current table may run the installed finder, which may raise, so this lookup
    // can fail even before the stored id is looked at.
    SaveKit3References* manager = SaveKit3References::Current();
    const SaveKit3EngineReflection* engine = GetSaveKit3EngineReflection();
    if (manager == nullptr || storedId == kSaveKit3NoRefId || engine == nullptr ||
        engine->objectOfInstanceId == nullptr)
        return nullptr;
    SaveKit3ObjectId id = manager->GetObject(storedId);
    Object* found = id == 0 ? nullptr : engine->objectOfInstanceId(id);
    if (found == nullptr)
        return nullptr;
    // The id comes from stored data and may name an object of an unrelated class. Putting that
    // object into a slot of klass would make later field reads use the wrong layout, so it is
    // refused here; instances of derived classes pass.
    if (scripting::ObjectIsInstance(found, klass) == nullptr)
        SaveKit3Raise(SaveKit3ErrorKind::kFormat, "The stored reference " + std::to_string(storedId) +
                                                      " names an object that is not a " + FullNameOf(klass) +
                                                      ".");
    return found;
}

// Gives an object that was just loaded the id it was stored under, so later references to that id
// resolve to it. An object the manager already holds keeps its present id, and the call does
// nothing without a manager, a stored id or a live object.
void RegisterReference(Object* target, std::int64_t storedId)
{
    SaveKit3References* manager = SaveKit3References::Current();
    SaveKit3ObjectId id = InstanceIdOf(target);
    if (manager == nullptr || storedId == kSaveKit3NoRefId || !SaveKit3ObjectIsAlive(id) ||
        manager->Contains(id))
        return;
    manager->Add(id, storedId);
}

// Decides the form of an engine object: a bare reference, unless its serializer carries the
// isDurezObjectType flag and then writes the object itself. Writing and reading both ask this
// function, so a changed answer also changes which stored form the reader expects.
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
    // For a value type this is the data inside the box, for a reference the address of the member
    // below. In the second case the address belongs to this very object, so it is of no use once
    // the object is copied or gone.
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
        // Not being object shaped sends a text found in a slot of a base class through the "value"
        // property in WriteUsingDerivedType, since a text has no members to list.
        isPrimitive = true;
        objectShaped = false;
    }

    using SaveKit3ManagedType::WriteAny;
    void WriteAny(const void* value, SaveKit3Writer& writer, SaveKit3ReferenceMode) const override
    {
        // The slot holds a pointer to the text, not the characters. A null pointer is written as
        // null and an empty text as an empty string, so the two stay distinct after a load.
        auto* text = *static_cast<scripting::String* const*>(value);
        if (text == nullptr)
        {
            writer.WriteNull();
            return;
        }
        std::string utf8;
        // Text that cannot be converted, such as a lone surrogate, stops the save instead of being
        // stored altered.
        if (!scripting::StringToUtf8(text, utf8))
            SaveKit3Raise(SaveKit3ErrorKind::kFormat, "A managed text is not valid UTF-16.");
        writer.WritePrimitive(std::string_view(utf8));
    }
    void ReadAny(SaveKit3Reader& reader, void* target) const override
    {
        // An absent value here is a stored null and becomes a null reference. The target is
        // assigned after the text has been made, so a failed read leaves the old text in place.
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
    // Left empty because a text has no members. Both WriteUsingDerivedType and ReadAnnotated test
    // for an object shape first and take the "value" route for this type.
    void WriteObjectBody(const void*, SaveKit3Writer&, SaveKit3ReferenceMode) const override {}
};

// ---- enumerations ----
class ManagedEnumType final : public SaveKit3ManagedType
{
public:
    // Takes the width from the array element size and the sign from the base type. The signed
    // kinds are listed, and a missing base counts as signed. A width other than 1, 2, 4 or 8
    // raises from the constructor, which CreateSerializer turns into null when its caller asked
    // for no exception.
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
        // Bases of up to four bytes go out as a 32-bit signed number. An unsigned base holding
        // 4294967295 is therefore stored as -1, and reading -1 copies back the same four bytes, so
        // the value survives.
        if (m_Size == 8)
            writer.WritePrimitive(number);
        else
            writer.WritePrimitive(static_cast<std::int32_t>(number));
    }
    void ReadAny(SaveKit3Reader& reader, void* target) const override
    {
        // Only the first m_Size bytes of the number are copied, which are its low bytes on a
        // little-endian machine. A stored 200 fills a one-byte base with 200, while a stored 300
        // (0x12C) leaves 0x2C, which is 44.
        std::int64_t number = m_Size == 8 ? reader.ReadInt64() : reader.ReadInt32();
        // Truncated to the base's width, as narrow integers are.
        std::memcpy(target, &number, m_Size);
    }
    void WriteObjectBody(const void*, SaveKit3Writer&, SaveKit3ReferenceMode) const override {}

private:
    // Reads exactly as many bytes as the base has, so nothing beside a narrow value is touched.
    // Eight-byte values are taken as signed whatever the base: an unsigned one of 2^63 or more is
    // written as a negative number and comes back from the same bits.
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

// ---- the collections ----

[[noreturn]] void RaiseNoMemory(const std::string& what)
{
    SaveKit3Raise(SaveKit3ErrorKind::kIO, "No memory for a stored " + what + ".");
}

// Shared by ItemBuffer and the dictionary reader, so lists, arrays and maps hit the same limit
// with the same message while they are being read, before the whole input has been taken in.
[[noreturn]] void RaiseTooMany(const std::string& what)
{
    SaveKit3Raise(SaveKit3ErrorKind::kFormat, "A stored " + what + " has more than " +
                                                  std::to_string(kSaveKit3MaxManagedArrayLength) + " items.");
}

// How the items of one class are written and read: by their serializer, or, for an engine object
// whose serializer does not store it, as a reference.
struct ItemCodec
{
    // Asks the registry with exceptions on, so a class that cannot be saved raises here and the
    // dereferenced serializer is present. Callers build the codec before they begin the
    // collection, which keeps such a failure from leaving a half-written one.
    explicit ItemCodec(ClassRecord* itemClass)
        : klass(itemClass), serializer(*SaveKit3TypeRegistry::GetOrCreate(itemClass, true)),
          byReference(WrittenByReference(itemClass, serializer))
    {
    }
    void Write(SaveKit3Writer& writer, void* item, SaveKit3ReferenceMode mode) const
    {
        // The item address points at a slot. For a reference class the slot holds the object
        // pointer, hence the extra dereference; a serializer receives the slot itself.
        if (byReference)
            SaveKit3WriteEngineReference(writer, *static_cast<Object**>(item));
        else
            writer.WriteTyped(serializer, item, mode);
    }
    // Reads over the item (an object is read into, an unknown reference keeps it).
    void Read(SaveKit3Reader& reader, void* item) const
    {
        // The current object goes in and the result comes back to the same slot: an unknown id
        // returns the current object, a stored null returns null and clears the slot.
        if (byReference)
            *static_cast<Object**>(item) =
                SaveKit3ReadEngineReference(reader, klass, *static_cast<Object**>(item));
        else
            serializer.ReadAny(reader, item);
    }

    // The order of these three members matters, because they are initialised in this order and
    // byReference is computed from klass's serializer, which must already be bound.
    ClassRecord* klass;
    const SaveKit3Type& serializer;
    bool byReference;
};

// Writes `[item,...]` from the item storage given.
void WriteManagedItems(SaveKit3Writer& writer, ClassRecord* element, const std::vector<void*>& items,
                       SaveKit3ReferenceMode mode)
{
    // The addresses decide the order of the output, so each collection type controls its stored
    // order through ItemAddresses alone. An empty list of addresses still writes a collection,
    // which keeps an empty one apart from null.
    const ItemCodec codec(element);
    writer.StartWriteCollection(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        writer.StartWriteCollectionItem(i);
        codec.Write(writer, items[i], mode);
        writer.EndWriteCollectionItem(i);
    }
    writer.EndWriteCollection();
}

// A failed allocation can show as a null array or as a managed exception. Either one becomes a kIO
// error, so callers may use the result without a test.
scripting::Array* NewManagedArray(ClassRecord* element, std::size_t length, const std::string& what)
{
    scripting::Exception* exception = nullptr;
    scripting::Array* array = scripting::ArrayNew(element, static_cast<std::intptr_t>(length), &exception);
    if (array == nullptr || exception != nullptr)
        RaiseNoMemory(what);
    return array;
}

// Copies the first count items as raw bytes into a new array of the given length, which must be at
// least count. Four items of 12 bytes copy 48 bytes. With a count of 0 no element address is
// taken, since an empty array has no element 0.
scripting::Array* CopiedArray(scripting::Array* items, ClassRecord* element, std::size_t count,
                              std::size_t length, const std::string& what)
{
    scripting::Array* copy = NewManagedArray(element, length, what);
    if (count != 0)
        std::memcpy(scripting::ArrayElementAddress(copy, 0), scripting::ArrayElementAddress(items, 0),
                    count * scripting::ClassArrayElementSize(element));
    return copy;
}

// Items read one after another into a managed array that doubles when full, so every reference read
// stays where the collector sees it. Refuses more than kSaveKit3MaxManagedArrayLength items.
class ItemBuffer
{
public:
    // Starts with room for four items. Reading nine makes the room grow to 8 at the fifth item and
    // to 16 at the ninth, after which Exact copies the nine into an array of their own.
    ItemBuffer(ClassRecord* element, const std::string& what)
        : m_Element(element), m_What(what), m_Items(NewManagedArray(element, 4, what))
    {
    }
    // Storage for the next item, zeroed.
    void* Next()
    {
        // The limit is tested before the room grows, so no larger array is requested for an item
        // that would be refused anyway.
        if (m_Count == kSaveKit3MaxManagedArrayLength)
            RaiseTooMany(m_What);
        if (m_Count == scripting::ArrayLength(m_Items))
            m_Items = CopiedArray(m_Items, m_Element, m_Count, m_Count * 2, m_What);
        // The address is good until the next call that grows the array: growth copies the items
        // into a new array, and a write through an older address would miss it. Read each item
        // completely before asking for the next one.
        return scripting::ArrayElementAddress(m_Items, m_Count++);
    }
    std::size_t Count() const { return m_Count; }
    scripting::Array* Items() const { return m_Items; }
    // An array of exactly the items read.
    scripting::Array* Exact()
    {
        // When the count already equals the room, the buffer's own array is handed out without a
        // copy. The receiver may keep it as its storage, so nothing should be added to the buffer
        // afterwards. Zero items give a new array of length 0, not null.
        if (m_Count != scripting::ArrayLength(m_Items))
            m_Items = CopiedArray(m_Items, m_Element, m_Count, m_Count, m_What);
        return m_Items;
    }

private:
    ClassRecord* m_Element;
    const std::string& m_What;
    scripting::Array* m_Items;
    std::size_t m_Count = 0;
};

// Appends the items of one stored array (not null) to `buffer`; the number read.
std::size_t ReadItemsTo(SaveKit3Reader& reader, const ItemCodec& codec, ItemBuffer& buffer)
{
    // The caller must already have taken the array's start; this function takes the items and the
    // end. ReadArrayItemStart answers false for an empty array, which therefore skips the loop,
    // and ReadArrayItemEnd answers true after the last item.
    std::size_t read = 0;
    if (reader.ReadArrayItemStart())
    {
        do
        {
            codec.Read(reader, buffer.Next());
            ++read;
        } while (!reader.ReadArrayItemEnd());
    }
    reader.ReadArrayEnd();
    return read;
}

// Reads `[item,...]` into a new array of exactly the stored length; null for a stored null.
scripting::Array* ReadManagedItems(SaveKit3Reader& reader, ClassRecord* element, const std::string& what)
{
    // The scope is opened before the array's start is read, so nested arrays count toward the
    // reader's nesting limit on each level.
    savekit3_detail::NestingScope nesting(reader);
    if (reader.ReadArrayStart())
        return nullptr;
    const ItemCodec codec(element);
    ItemBuffer buffer(element, what);
    ReadItemsTo(reader, codec, buffer);
    return buffer.Exact();
}

// Reads a stored array over the existing items given, which it must match in length.
void ReadItemsOver(SaveKit3Reader& reader, const ItemCodec& codec, const std::vector<void*>& items)
{
    // A stored null has no items to put over the existing ones, so it is refused and does not
    // clear the collection.
    if (reader.ReadArrayStart())
        savekit3_detail::RaiseStoredNullCollection();
    std::size_t read = 0;
    if (reader.ReadArrayItemStart())
    {
        do
        {
            // This test has to come before the read, because items[read] would lie past the end of
            // the vector. Items read before a mismatch keep their new values: three stored items
            // over five existing ones change three and then raise.
            if (read == items.size())
                savekit3_detail::RaiseStoredLonger(items.size());
            codec.Read(reader, items[read]);
            ++read;
        } while (!reader.ReadArrayItemEnd());
    }
    if (read != items.size())
        savekit3_detail::RaiseStoredShorter(read, items.size());
    reader.ReadArrayEnd();
}

// Whether a value of class `actual` can be stored through the serializer of `klass`: the class or
// one derived from it; for arrays one of the same rank whose elements are the same class, or
// references both (an array of references stands for one of a base class's).
bool IsOfCollectionClass(ClassRecord* actual, ClassRecord* klass)
{
    if (actual == klass)
        return true;
    const int rank = scripting::ClassGetRank(klass);
    if (rank == 0)
        return scripting::ClassIsSubclassOf(actual, klass, true);
    // A one-dimensional and a two-dimensional array are laid out differently even with equal
    // elements, so the rank must agree before the elements are compared.
    if (scripting::ClassGetRank(actual) != rank)
        return false;
    // Elements of value types must be of the very same class, as the items are decoded by klass's
    // element serializer. An int array is refused where a float array is expected although both
    // use four bytes, while a text array may stand for an object array.
    ClassRecord* element = scripting::ClassGetElementClass(klass);
    ClassRecord* actualElement = scripting::ClassGetElementClass(actual);
    return actualElement == element ||
           (!scripting::ClassIsValueType(element) && !scripting::ClassIsValueType(actualElement));
}

// The collection in a slot; one of another class is kInvalidCast, as its storage would be read as the
// wrong collection's.
Object* CollectionIn(const void* slot, ClassRecord* klass, const std::string& what)
{
    // Null passes through, because its meaning differs by caller: the writers store null and the
    // in-place readers raise.
    Object* collection = *static_cast<Object* const*>(slot);
    if (collection != nullptr && !IsOfCollectionClass(scripting::ObjectGetClass(collection), klass))
        SaveKit3Raise(SaveKit3ErrorKind::kInvalidCast,
                      "The value given as a " + what + " is a " +
                          SaveKit3Reflection::GetTypeString(scripting::ObjectGetClass(collection)) + ".");
    return collection;
}

// Fields of the class library's collections are found by name. If a library names them
// differently, the save stops with the missing name instead of reading memory at a wrong offset.
FieldRecord* RequiredField(ClassRecord* klass, const char* name)
{
    FieldRecord* field = klass == nullptr ? nullptr : scripting::ClassGetFieldFromName(klass, name);
    if (field == nullptr)
        SaveKit3Raise(SaveKit3ErrorKind::kMissingMember,
                      std::string("The collection class has no field ") + name + ".");
    return field;
}

template <typename T>
T& FieldOf(void* instance, FieldRecord* field)
{
    // A field's offset is counted from the start of the object, header included, so the instance
    // must be an object pointer and not the address of unboxed data.
    return *reinterpret_cast<T*>(static_cast<unsigned char*>(instance) + field->m_Offset);
}

// The address of a field inside an element of an array of value types.
void* ElementField(scripting::Array* array, std::size_t index, FieldRecord* field)
{
    // Array elements of a value type have no object header, but their field offsets still count
    // one, so it is subtracted. With a header of 16 bytes, a field at offset 24 lies 8 bytes into
    // the element.
    return static_cast<unsigned char*>(scripting::ArrayElementAddress(array, index)) + field->m_Offset -
           scripting::kBoxedDataOffset;
}
} // namespace

// ---- the collection base ----

SaveKit3CollectionType::SaveKit3CollectionType(ClassRecord* klass)
    : SaveKit3CollectionType(klass, scripting::ClassGetGenericArgument(klass, 0))
{
}

// Used directly where the element class is not the first generic argument, as with arrays.
SaveKit3CollectionType::SaveKit3CollectionType(ClassRecord* klass, ClassRecord* element)
    : SaveKit3ManagedType(klass), elementType(element)
{
    isCollection = true;
    // A collection that stands in a slot of a base class, such as object, is stored under "value"
    // beside its type name because of this flag.
    objectShaped = false;
    isValueType = false;
}

void SaveKit3CollectionType::WriteAny(const void* value, SaveKit3Writer& writer,
                                      SaveKit3ReferenceMode mode) const
{
    // The class is checked before ItemAddresses, which casts the object to a fixed layout without
    // a test of its own.
    Object* collection = CollectionIn(value, m_Class, FullName());
    if (collection == nullptr)
    {
        writer.WriteNull();
        return;
    }
    WriteManagedItems(writer, elementType, ItemAddresses(collection), mode);
}

void SaveKit3CollectionType::ReadAny(SaveKit3Reader& reader, void* target) const
{
    // Items are gathered in full before the collection is made, so a failure part way leaves the
    // target as it was. On success the slot gets a new collection, and the one it held before is
    // not changed.
    scripting::Array* items = ReadManagedItems(reader, elementType, FullName());
    *static_cast<Object**>(target) = items == nullptr ? nullptr : MakeFrom(items);
}

void SaveKit3CollectionType::ReadElementsAny(SaveKit3Reader& reader, void* target) const
{
    // Reads into the existing collection and keeps the object itself, so other holders of the same
    // collection see the new items. The stored length must equal the current one; nothing is added
    // or removed.
    savekit3_detail::NestingScope nesting(reader);
    Object* collection = CollectionIn(target, m_Class, FullName());
    if (collection == nullptr)
        SaveKit3Raise(SaveKit3ErrorKind::kNullReference,
                      "A stored " + FullName() + " cannot be read into a missing collection.");
    ReadItemsOver(reader, ItemCodec(elementType), ItemAddresses(collection));
}

// ---- List`1, Queue`1 and Stack`1 ----
// Every closed class of these definitions has the layout of its template (the element type only
// changes the methods and the item arrays), so the fields are reached through the instantiation over
// object references; items are reached through the item arrays' own element size.

std::vector<void*> SaveKit3ListType::ItemAddresses(Object* collection) const
{
    auto* list = reinterpret_cast<scripting::List<Object*>*>(collection);
    // A negative size would become a huge unsigned number, hence the lower bound of 0. Room in the
    // item array beyond m_Size is spare capacity and is not stored.
    std::vector<void*> items(static_cast<std::size_t>(std::max(list->m_Size, 0)));
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i] = scripting::ArrayElementAddress(list->m_Items, i);
    return items;
}
Object* SaveKit3ListType::MakeFrom(scripting::Array* items) const
{
    auto* list = reinterpret_cast<scripting::List<Object*>*>(scripting::ObjectNew(m_Class));
    if (list == nullptr)
        RaiseNoMemory(FullName());
    // The list takes over the array as its storage, so its capacity equals its count and its next
    // Add has to grow. This is why the array passed in must be of exact length.
    list->m_Items = items;
    list->m_Size = static_cast<std::int32_t>(scripting::ArrayLength(items));
    ++list->m_Version;
    return list;
}

// Front first.
std::vector<void*> SaveKit3QueueType::ItemAddresses(Object* collection) const
{
    auto* queue = reinterpret_cast<scripting::Queue<Object*>*>(collection);
    const std::size_t capacity = scripting::ArrayLength(queue->m_Array);
    std::vector<void*> items(static_cast<std::size_t>(std::max(queue->m_Size, 0)));
    // The queue is a ring, so positions wrap at the capacity: with capacity 4, head 3 and size 2,
    // the items are at 3 and 0. An empty queue does not enter the loop, so a capacity of 0 is not
    // used as a divisor.
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i] = scripting::ArrayElementAddress(queue->m_Array,
                                                  (static_cast<std::size_t>(queue->m_Head) + i) % capacity);
    return items;
}
Object* SaveKit3QueueType::MakeFrom(scripting::Array* items) const
{
    auto* queue = reinterpret_cast<scripting::Queue<Object*>*>(scripting::ObjectNew(m_Class));
    if (queue == nullptr)
        RaiseNoMemory(FullName());
    // The items arrive front first, which is the order ItemAddresses produced, so the head is 0
    // and no rotation is needed.
    queue->m_Array = items;
    queue->m_Head = 0;
    queue->m_Size = static_cast<std::int32_t>(scripting::ArrayLength(items));
    queue->m_Tail = 0; // the ring is full: the next item goes where the first is, after growth
    ++queue->m_Version;
    return queue;
}

// Top first, as the stack enumerates; the array runs from the bottom.
std::vector<void*> SaveKit3StackType::ItemAddresses(Object* collection) const
{
    auto* stack = reinterpret_cast<scripting::Stack<Object*>*>(collection);
    std::vector<void*> items(static_cast<std::size_t>(std::max(stack->m_Size, 0)));
    // With three items the addresses taken are those at 2, 1 and 0, so the top of the stack is
    // stored first.
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i] = scripting::ArrayElementAddress(stack->m_Array, items.size() - 1 - i);
    return items;
}
Object* SaveKit3StackType::MakeFrom(scripting::Array* items) const
{
    const std::size_t count = scripting::ArrayLength(items);
    const std::size_t size = scripting::ClassArrayElementSize(elementType);
    // The stored order is top first while the stack keeps its bottom at index 0, so the items are
    // turned round into a second array. Stored c, b, a becomes a, b, c, and c is on top again.
    scripting::Array* bottomFirst = NewManagedArray(elementType, count, FullName());
    for (std::size_t i = 0; i < count; ++i)
        std::memcpy(scripting::ArrayElementAddress(bottomFirst, i),
                    scripting::ArrayElementAddress(items, count - 1 - i), size);
    auto* stack = reinterpret_cast<scripting::Stack<Object*>*>(scripting::ObjectNew(m_Class));
    if (stack == nullptr)
        RaiseNoMemory(FullName());
    stack->m_Array = bottomFirst;
    stack->m_Size = static_cast<std::int32_t>(count);
    ++stack->m_Version;
    return stack;
}

namespace savekit3_managed
{
// ---- one-dimensional arrays ----

SaveKit3ArrayType::SaveKit3ArrayType(ClassRecord* arrayClass)
    : SaveKit3ArrayType(arrayClass, scripting::ClassGetElementClass(arrayClass))
{
}

SaveKit3ArrayType::SaveKit3ArrayType(ClassRecord* arrayClass, ClassRecord* element)
    : SaveKit3CollectionType(arrayClass, element)
{
}

std::vector<void*> SaveKit3ArrayType::ItemAddresses(Object* collection) const
{
    auto* array = reinterpret_cast<scripting::Array*>(collection);
    std::vector<void*> items(scripting::ArrayLength(array));
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i] = scripting::ArrayElementAddress(array, i);
    return items;
}

// The array of items is already the wanted result. This relies on ReadManagedItems returning an
// array of exactly the stored length, without spare room at the end.
Object* SaveKit3ArrayType::MakeFrom(scripting::Array* items) const
{
    return items;
}

// ---- two- and three-dimensional arrays ----

SaveKit3MultiArrayType::SaveKit3MultiArrayType(ClassRecord* arrayClass, int arrayRank)
    : SaveKit3CollectionType(arrayClass, scripting::ClassGetElementClass(arrayClass)), rank(arrayRank)
{
}

// Gives the elements in one flat run, without the dimensions. This class overrides the three read
// and write methods that would use such a run in the base, and walks the array level by level
// instead.
std::vector<void*> SaveKit3MultiArrayType::ItemAddresses(Object* collection) const
{
    auto* array = reinterpret_cast<scripting::Array*>(collection);
    std::vector<void*> items(scripting::ArrayLength(array));
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i] = scripting::ArrayElementAddress(array, i);
    return items;
}

Object* SaveKit3MultiArrayType::MakeFrom(scripting::Array*) const
{
    // A flat list does not tell how its items divide into rows: six items could be 2 by 3 or 3 by
    // 2. ReadAny therefore builds the array itself from the lengths it has met.
    SaveKit3Raise(SaveKit3ErrorKind::kNotSupported,
                  "A " + FullName() + " is not made from a flat list of items.");
}

namespace
{
using Shape = std::array<std::size_t, scripting::kMaxArrayRank>;

// A level's place in a shape. The types are made for ranks 2 and 3 only, so a level past the most
// dimensions an array has is a fault of the caller; it is refused, never read past the shape.
std::size_t LevelIndex(int level)
{
    if (level < 0 || level >= scripting::kMaxArrayRank)
        SaveKit3Raise(SaveKit3ErrorKind::kNotSupported,
                      "A multi-dimensional array has at most " + std::to_string(scripting::kMaxArrayRank) +
                          " dimensions; level " + std::to_string(level) + " was asked for.");
    return static_cast<std::size_t>(level);
}

// The number of elements one step of a level passes over, which is the product of the lengths
// below it. For a shape of 2 by 3 by 4 this gives 12 at level 0, 4 at level 1 and 1 at level 2.
std::size_t Stride(const Shape& shape, int rank, int level)
{
    std::size_t stride = 1;
    for (int below = level + 1; below < rank; ++below)
        stride *= shape[LevelIndex(below)];
    return stride;
}

// Every nested array is begun with the total element count, as the outer one is.
void WriteLevel(SaveKit3Writer& writer, const ItemCodec& codec, scripting::Array* array, const Shape& shape,
                int rank, int level, std::size_t offset, SaveKit3ReferenceMode mode)
{
    const std::size_t total = scripting::ArrayLength(array);
    const std::size_t length = shape[LevelIndex(level)];
    const std::size_t stride = Stride(shape, rank, level);
    writer.StartWriteCollection(total);
    for (std::size_t i = 0; i < length; ++i)
    {
        writer.StartWriteCollectionItem(i);
        // The last level writes elements; the levels above recurse with the offset moved on by
        // their stride. In a 2 by 3 by 4 array, element (1, 2, 3) is reached at 12 + 8 + 3 = 23.
        if (level + 1 == rank)
            codec.Write(writer, scripting::ArrayElementAddress(array, offset + i), mode);
        else
            WriteLevel(writer, codec, array, shape, rank, level + 1, offset + i * stride, mode);
        writer.EndWriteCollectionItem(i);
    }
    writer.EndWriteCollection();
}

// One stored level (not null: the caller took its start) appended to `buffer`; its length must agree
// with the others of its level.
void ReadLevel(SaveKit3Reader& reader, const ItemCodec& codec, ItemBuffer& buffer, Shape& shape,
               std::array<bool, scripting::kMaxArrayRank>& known, int rank, int level)
{
    // Unlike ReadLevelOver, this function expects the start of its array to be taken already and
    // takes the end itself, through ReadItemsTo at the last level. Items are appended in reading
    // order, which is also the order of the finished array's memory.
    std::size_t count = 0;
    if (level + 1 == rank)
        count = ReadItemsTo(reader, codec, buffer);
    else
    {
        if (reader.ReadArrayItemStart())
        {
            do
            {
                savekit3_detail::NestingScope inner(reader);
                // A null row has no length that could agree with the other rows, so it is refused
                // and not read as an empty one.
                if (reader.ReadArrayStart())
                    SaveKit3Raise(SaveKit3ErrorKind::kFormat,
                                  "A stored multi-dimensional array holds a null in place of a row.");
                ReadLevel(reader, codec, buffer, shape, known, rank, level + 1);
                ++count;
            } while (!reader.ReadArrayItemEnd());
        }
        reader.ReadArrayEnd();
    }
    const std::size_t at = LevelIndex(level);
    // The first array finished at a level sets that level's length and later ones must equal it.
    // For [[1,2],[3]] the first row sets the length to 2, and the second, with 1, raises. The
    // outer length is known last, after its rows have been read.
    if (!known[at])
    {
        known[at] = true;
        shape[at] = count;
    }
    else if (shape[at] != count)
        SaveKit3Raise(SaveKit3ErrorKind::kFormat,
                      "The levels of a stored multi-dimensional array differ in length.");
}

void ReadLevelOver(SaveKit3Reader& reader, const ItemCodec& codec, scripting::Array* array,
                   const Shape& shape, int rank, int level, std::size_t offset)
{
    // Takes its own start on each level, so the caller opens the nesting scope and leaves the
    // start unread. ReadElementsAny does this for level 0 and the loop below for the rows.
    if (reader.ReadArrayStart())
        savekit3_detail::RaiseStoredNullCollection();
    const std::size_t length = shape[LevelIndex(level)];
    const std::size_t stride = Stride(shape, rank, level);
    std::size_t read = 0;
    if (reader.ReadArrayItemStart())
    {
        do
        {
            // Tested before the read because one step too far in a row would land on the first
            // element of the next row, which is still inside the array and would be overwritten
            // silently.
            if (read == length)
                savekit3_detail::RaiseStoredLonger(length);
            if (level + 1 == rank)
                codec.Read(reader, scripting::ArrayElementAddress(array, offset + read));
            else
            {
                savekit3_detail::NestingScope inner(reader);
                ReadLevelOver(reader, codec, array, shape, rank, level + 1, offset + read * stride);
            }
            ++read;
        } while (!reader.ReadArrayItemEnd());
    }
    // Too few items at any level raise as well. Elements already read over keep their new values,
    // as in ReadItemsOver.
    if (read != length)
        savekit3_detail::RaiseStoredShorter(read, length);
    reader.ReadArrayEnd();
}

// Places beyond the rank stay 0. They do no harm, as Stride multiplies just the levels below the
// rank.
Shape ShapeOf(scripting::Array* array, int rank)
{
    Shape shape{};
    for (int level = 0; level < rank; ++level)
        shape[LevelIndex(level)] = scripting::ArrayGetLength(array, level);
    return shape;
}

} // namespace

void SaveKit3MultiArrayType::WriteAny(const void* value, SaveKit3Writer& writer,
                                      SaveKit3ReferenceMode mode) const
{
    auto* array = reinterpret_cast<scripting::Array*>(CollectionIn(value, m_Class, FullName()));
    if (array == nullptr)
    {
        writer.WriteNull();
        return;
    }
    WriteLevel(writer, ItemCodec(elementType), array, ShapeOf(array, rank), rank, 0, 0, mode);
}

void SaveKit3MultiArrayType::ReadAny(SaveKit3Reader& reader, void* target) const
{
    // The shape is not known until the whole text has been read, so the items first go into a flat
    // buffer and the array is created afterwards. The slot is set at the end, and a failed read
    // leaves the old array there.
    savekit3_detail::NestingScope nesting(reader);
    auto& slot = *static_cast<scripting::Array**>(target);
    if (reader.ReadArrayStart())
    {
        slot = nullptr;
        return;
    }
    const ItemCodec codec(elementType);
    ItemBuffer buffer(elementType, FullName());
    Shape shape{};
    std::array<bool, scripting::kMaxArrayRank> known{};
    ReadLevel(reader, codec, buffer, shape, known, rank, 0);
    // A level never reached (no rows, or no middle items) is empty, and so are those below it.
    std::vector<std::size_t> lengths(static_cast<std::size_t>(rank));
    // Once a level is empty, those below it count as empty too, while the lengths above it are
    // kept. With rank 2, [] gives 0 by 0 and [[],[]] gives 2 by 0; with rank 3, [[],[]] gives 2 by
    // 0 by 0.
    bool empty = false;
    for (std::size_t level = 0; level < lengths.size(); ++level)
    {
        const std::size_t at = LevelIndex(static_cast<int>(level));
        empty = empty || !known[at] || shape[at] == 0;
        lengths[level] = empty ? 0 : shape[at];
    }
    scripting::Array* made = SaveKit3Reflection::ArrayCreateInstance(elementType, lengths);
    // The levels agree, so the items fill the shape exactly (none when a level is empty).
    const std::size_t count = std::min(scripting::ArrayLength(made), buffer.Count());
    // One block copy is enough, because both the buffer and the array have the last dimension
    // running fastest. The count test avoids taking the address of element 0 in an empty array.
    if (count != 0)
        std::memcpy(scripting::ArrayElementAddress(made, 0),
                    scripting::ArrayElementAddress(buffer.Items(), 0),
                    count * scripting::ClassArrayElementSize(elementType));
    slot = made;
}

void SaveKit3MultiArrayType::ReadElementsAny(SaveKit3Reader& reader, void* target) const
{
    // The shape comes from the existing array and not from the text, so the stored levels must
    // match its dimensions one by one; an equal total number of elements is not enough.
    savekit3_detail::NestingScope nesting(reader);
    auto* array = reinterpret_cast<scripting::Array*>(CollectionIn(target, m_Class, FullName()));
    if (array == nullptr)
        SaveKit3Raise(SaveKit3ErrorKind::kNullReference,
                      "A stored " + FullName() + " cannot be read into a missing array.");
    ReadLevelOver(reader, ItemCodec(elementType), array, ShapeOf(array, rank), rank, 0, 0);
}

// ---- HashSet`1 ----

SaveKit3HashSetType::SaveKit3HashSetType(ClassRecord* klass)
    : SaveKit3CollectionType(klass),
      m_Add(SaveKit3Reflection::GetReflectedMethod(klass, "Add", {}, {elementType}))
{
}

std::vector<void*> SaveKit3HashSetType::ItemAddresses(Object* collection) const
{
    // The live slots in slot order, as the set enumerates.
    scripting::Array* slots = FieldOf<scripting::Array*>(collection, RequiredField(m_Class, "m_slots"));
    // This is the end of the slots used so far, not the number of items: a removed item leaves a
    // gap below it. A set that has not held anything may have no slot array, which yields no
    // items.
    const std::int32_t used = FieldOf<std::int32_t>(collection, RequiredField(m_Class, "m_lastIndex"));
    std::vector<void*> items;
    if (slots == nullptr || used <= 0)
        return items;
    ClassRecord* slotClass = scripting::ClassGetElementClass(scripting::ObjectGetClass(slots));
    FieldRecord* hashCode = RequiredField(slotClass, "hashCode");
    FieldRecord* value = RequiredField(slotClass, "value");
    const std::size_t end = std::min(static_cast<std::size_t>(used), scripting::ArrayLength(slots));
    // A removed slot is marked by a negative hash code. After adding a, b and c and removing b,
    // three slots are in use, the middle one is passed over, and a and c are stored.
    for (std::size_t i = 0; i < end; ++i)
        if (*static_cast<std::int32_t*>(ElementField(slots, i, hashCode)) >= 0)
            items.push_back(ElementField(slots, i, value));
    return items;
}

Object* SaveKit3HashSetType::MakeFrom(scripting::Array* items) const
{
    // The set is made through its constructor and filled through its own Add, because the buckets
    // and hash codes must agree with the comparer. The array of items cannot simply be put in
    // place as it is for a list.
    Object* set = SaveKit3Reflection::CreateInstance(m_Class);
    const bool byValue = scripting::ClassIsValueType(elementType);
    for (std::size_t i = 0; i < scripting::ArrayLength(items); ++i)
    {
        void* item = scripting::ArrayElementAddress(items, i);
        // The runtime takes a value type argument as the address of its data and a reference
        // argument as the object itself, hence the extra dereference. The result of Add is not
        // looked at, so an item stored twice ends up in the set once.
        void* arguments[1] = {byValue ? item : static_cast<void*>(*static_cast<Object**>(item))};
        m_Add.Invoke(set, arguments);
    }
    return set;
}

void SaveKit3HashSetType::ReadElementsAny(SaveKit3Reader& reader, void*) const
{
    // Items of a set are placed by their hash, so changing them where they lie would leave them in
    // the wrong bucket. The start is still read first, so that a stored null gets the same error
    // as with other collections.
    savekit3_detail::NestingScope nesting(reader);
    if (reader.ReadArrayStart())
        savekit3_detail::RaiseStoredNullCollection();
    SaveKit3Raise(SaveKit3ErrorKind::kNotSupported,
                  "The items of a " + FullName() + " cannot be read over in place; read a new set instead.");
}

// ---- Dictionary`2 ----

namespace
{
// A key or value read or passed to a method: a box for a value type (on the managed heap, so
// references inside it stay seen), a stack slot for a reference.
struct ManagedSlot
{
    // The inner value is constructed directly in place, so the address Slot returns for a
    // reference points into this object.
    explicit ManagedSlot(ClassRecord* klass) : value(PropertyValue(klass)) {}
    // Slot is where a codec reads to, and Argument is what a method call is given. For a
    // reference, Argument copies the pointer held at that moment, so take it after the read and
    // not before.
    void* Slot() { return value.Slot(); }
    // As the runtime's invocation takes an argument.
    void* Argument() { return value.box != nullptr ? value.Slot() : static_cast<void*>(value.reference); }
    PropertyValue value;
};

// A key as the messages show it: a text quoted, a number as it is.
std::string KeyText(ClassRecord* klass, void* key)
{
    if (klass == scripting::StringClass())
    {
        std::string utf8;
        auto* text = *static_cast<scripting::String**>(key);
        // A null text, or one that cannot be converted, falls through to the placeholder. This
        // function serves error messages, so it should not raise an error of its own and hide the
        // first one.
        if (text != nullptr && scripting::StringToUtf8(text, utf8))
            return "\"" + utf8 + "\"";
        return "(a text)";
    }
    if (klass == scripting::Int32Class())
        return std::to_string(*static_cast<std::int32_t*>(key));
    if (klass == scripting::Int64Class())
        return std::to_string(*static_cast<std::int64_t*>(key));
    if (klass == scripting::UInt32Class())
        return std::to_string(*static_cast<std::uint32_t*>(key));
    if (klass == scripting::Int16Class())
        return std::to_string(*static_cast<std::int16_t*>(key));
    if (klass == scripting::ByteClass())
        return std::to_string(*static_cast<std::uint8_t*>(key));
    return "(a key of " + SaveKit3Reflection::GetTypeString(klass) + ")";
}

bool BooleanResult(Object* result)
{
    // Invoked methods hand back a bool in a box. A missing result counts as false.
    return result != nullptr && *static_cast<bool*>(scripting::ObjectUnbox(result));
}
} // namespace

SaveKit3DictionaryType::SaveKit3DictionaryType(ClassRecord* klass)
    : SaveKit3ManagedType(klass), keyType(scripting::ClassGetGenericArgument(klass, 0)),
      valueType(scripting::ClassGetGenericArgument(klass, 1)),
      m_Add(SaveKit3Reflection::GetReflectedMethod(klass, "Add", {}, {keyType, valueType})),
      m_ContainsKey(SaveKit3Reflection::GetReflectedMethod(klass, "ContainsKey", {}, {keyType})),
      m_GetItem(SaveKit3Reflection::GetReflectedMethod(klass, "get_Item", {}, {keyType})),
      m_SetItem(SaveKit3Reflection::GetReflectedMethod(klass, "set_Item", {}, {keyType, valueType}))
{
    isCollection = true;
    isDictionary = true;
    objectShaped = false;
    // Set again after the base constructor, which took the flag from the class.
    isValueType = false;
}

void SaveKit3DictionaryType::WriteAny(const void* value, SaveKit3Writer& writer,
                                      SaveKit3ReferenceMode mode) const
{
    Object* dictionary = CollectionIn(value, m_Class, FullName());
    if (dictionary == nullptr)
    {
        writer.WriteNull();
        return;
    }
    // The live entries in entries-array order, as the dictionary enumerates.
    scripting::Array* entries = FieldOf<scripting::Array*>(dictionary, RequiredField(m_Class, "entries"));
    // As with the set, this counts the entries used including freed ones, so it may exceed the
    // number of pairs. The live indices are collected first, because StartWriteDictionary needs
    // their number before the first pair is written.
    const std::int32_t used = FieldOf<std::int32_t>(dictionary, RequiredField(m_Class, "count"));
    std::vector<std::size_t> live;
    // These two stay null when there are no entries. That is harmless, since live is then empty
    // and the loop that uses them does not run.
    FieldRecord* key = nullptr;
    FieldRecord* mapped = nullptr;
    if (entries != nullptr && used > 0)
    {
        ClassRecord* entryClass = scripting::ClassGetElementClass(scripting::ObjectGetClass(entries));
        FieldRecord* hashCode = RequiredField(entryClass, "hashCode");
        key = RequiredField(entryClass, "key");
        mapped = RequiredField(entryClass, "value");
        const std::size_t end = std::min(static_cast<std::size_t>(used), scripting::ArrayLength(entries));
        for (std::size_t i = 0; i < end; ++i)
            if (*static_cast<std::int32_t*>(ElementField(entries, i, hashCode)) >= 0)
                live.push_back(i);
    }
    // Both codecs are made before the dictionary is begun, so a key or value class that cannot be
    // saved raises while nothing of the map has been written.
    const ItemCodec keys(keyType);
    const ItemCodec values(valueType);
    writer.StartWriteDictionary(live.size());
    for (std::size_t i = 0; i < live.size(); ++i)
    {
        writer.StartWriteDictionaryKey(i);
        keys.Write(writer, ElementField(entries, live[i], key), mode);
        writer.EndWriteDictionaryKey(i);
        writer.StartWriteDictionaryValue(i);
        values.Write(writer, ElementField(entries, live[i], mapped), mode);
        writer.EndWriteDictionaryValue(i);
    }
    writer.EndWriteDictionary();
}

void SaveKit3DictionaryType::ReadAny(SaveKit3Reader& reader, void* target) const
{
    savekit3_detail::NestingScope nesting(reader);
    Object*& slot = *static_cast<Object**>(target);
    if (reader.ReadMapStart())
    {
        slot = nullptr;
        return;
    }
    // Pairs are added to a new dictionary that reaches the slot after the map's end. A duplicate
    // key or a broken value therefore leaves the dictionary held before as it was.
    Object* dictionary = SaveKit3Reflection::CreateInstance(m_Class);
    const ItemCodec keys(keyType);
    const ItemCodec values(valueType);
    std::size_t count = 0;
    if (reader.ReadMapKeyStart())
    {
        do
        {
            if (count++ == kSaveKit3MaxManagedArrayLength)
                RaiseTooMany(FullName());
            // Each pair gets fresh slots. A codec reads over what its slot already holds, so with
            // a shared slot the object of one pair would be changed into the next pair's, and both
            // entries would show the same object.
            ManagedSlot key(keyType);
            keys.Read(reader, key.Slot());
            // Checked here because a dictionary does not take a null key. This also catches a key
            // stored as an engine reference whose id the manager does not know, as the empty slot
            // then stays null.
            if (!scripting::ClassIsValueType(keyType) && key.value.reference == nullptr)
                SaveKit3Raise(SaveKit3ErrorKind::kFormat, "A stored " + FullName() + " has a null key.");
            void* containsArguments[1] = {key.Argument()};
            // The dictionary's own comparer decides, so two stored keys that differ as text but
            // compare equal also count as a duplicate. Testing first allows a message that names
            // the key.
            if (BooleanResult(m_ContainsKey.Invoke(dictionary, containsArguments)))
                SaveKit3Raise(SaveKit3ErrorKind::kArgument, "The stored " + FullName() + " holds the key " +
                                                                KeyText(keyType, key.Slot()) + " twice.");
            reader.ReadMapKeyEnd();
            reader.ReadMapValueStart();
            ManagedSlot value(valueType);
            values.Read(reader, value.Slot());
            void* addArguments[2] = {key.Argument(), value.Argument()};
            m_Add.Invoke(dictionary, addArguments);
        } while (!reader.ReadMapValueEnd());
    }
    reader.ReadMapEnd();
    slot = dictionary;
}

void SaveKit3DictionaryType::ReadElementsAny(SaveKit3Reader& reader, void* target) const
{
    savekit3_detail::NestingScope nesting(reader);
    Object* dictionary = CollectionIn(target, m_Class, FullName());
    if (reader.ReadMapStart())
        savekit3_detail::RaiseStoredNullCollection();
    // Unlike a read into a list, this one takes the map's start first. If the stored map is null
    // and the dictionary is missing as well, the error is the one for the stored null.
    if (dictionary == nullptr)
        SaveKit3Raise(SaveKit3ErrorKind::kNullReference,
                      "A stored " + FullName() + " cannot be read into a missing dictionary.");
    const ItemCodec keys(keyType);
    const ItemCodec values(valueType);
    if (reader.ReadMapKeyStart())
    {
        do
        {
            ManagedSlot key(keyType);
            keys.Read(reader, key.Slot());
            if (!scripting::ClassIsValueType(keyType) && key.value.reference == nullptr)
                SaveKit3Raise(SaveKit3ErrorKind::kFormat, "A stored " + FullName() + " has a null key.");
            void* keyArguments[1] = {key.Argument()};
            // Existing entries are updated and none are added. Reading {"b":5} over {"a":1,"b":2}
            // gives {"a":1,"b":5}, and a stored "c" raises. Pairs read before the unknown key keep
            // their new values, and a key stored twice ends with its later value.
            if (!BooleanResult(m_ContainsKey.Invoke(dictionary, keyArguments)))
                SaveKit3Raise(SaveKit3ErrorKind::kKeyNotFound,
                              "The stored key " + KeyText(keyType, key.Slot()) +
                                  " is not in the dictionary it is read into.");
            reader.ReadMapKeyEnd();
            reader.ReadMapValueStart();
            // Read over the current value, then stored back (a value type is a copy).
            ManagedSlot value(valueType);
            // get_Item gives a value type in a box, so its bytes are copied into the slot's box
            // and the read works on that copy; without set_Item below the change would be lost. A
            // reference is read into as the object the dictionary already holds, so members not
            // stored keep their values.
            Object* current = m_GetItem.Invoke(dictionary, keyArguments);
            if (value.value.box != nullptr)
            {
                if (current != nullptr)
                    std::memcpy(value.Slot(), scripting::ObjectUnbox(current),
                                scripting::ClassArrayElementSize(valueType));
            }
            else
                value.value.reference = current;
            values.Read(reader, value.Slot());
            void* setArguments[2] = {key.Argument(), value.Argument()};
            m_SetItem.Invoke(dictionary, setArguments);
        } while (!reader.ReadMapValueEnd());
    }
    reader.ReadMapEnd();
}
} // namespace savekit3_managed

namespace
{
// Lets a runtime class share the serializer of the C++ type T. This requires both to have the same
// size and layout, because the serializer is given the address of the managed value and treats it
// as a T.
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

// CreateSerializer does not build serializers for primitives and refuses one that is not
// registered. This must therefore have run before the first value that contains a number, bool or
// character is saved or loaded.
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
    // Remembers the registry generation for which the engine layer's serializers were registered.
    // When the generation has changed, they are registered again on the next request.
    static std::uint64_t s_EngineClassesGeneration = 0;
    const SaveKit3EngineReflection* engine = GetSaveKit3EngineReflection();
    if (engine != nullptr && engine->registerClassSerializers != nullptr &&
        s_EngineClassesGeneration != Generation())
    {
        // Noted before the call on purpose: the engine's registration may itself ask for a
        // serializer, and with the old number still in place that request would start the
        // registration again, without end.
        s_EngineClassesGeneration = Generation();
        engine->registerClassSerializers();
    }
    if (const SaveKit3Type* found = TryGet(klass))
        return found;
    return CreateSerializer(klass, throwException);
}

// The tests run from the most specific kind to the most general, and their order matters. With
// throwException false, the refusals tested here give null, which lets a caller ask whether a
// class can be saved without handling an error.
const SaveKit3Type* SaveKit3TypeRegistry::CreateSerializer(ClassRecord* klass, bool throwException)
{
    if (klass == nullptr)
    {
        if (!throwException)
            return nullptr;
        SaveKit3Raise(SaveKit3ErrorKind::kArgument, "No type was given to save.");
    }
    const std::string name = SaveKit3Reflection::GetTypeString(klass);
    // Enumerations come first because they are value types too. Further down one would be given
    // the reflected value type and be stored as an object with members instead of a number.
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
        std::unique_ptr<SaveKit3Type> array;
        if (rank == 1)
            array = std::make_unique<savekit3_managed::SaveKit3ArrayType>(klass);
        else if (rank == 2)
            array = std::make_unique<savekit3_managed::SaveKit3Array2DType>(klass);
        else if (rank == 3)
            array = std::make_unique<savekit3_managed::SaveKit3Array3DType>(klass);
        // Four or more dimensions match none of the branches above and leave the pointer null.
        if (array == nullptr)
        {
            if (!throwException)
                return nullptr;
            RaiseNotSupported("Only arrays of one, two or three dimensions can be saved, not " + name + ".");
        }
        // The element must be saveable, or the array is refused naming the array type.
        if (!SaveKit3Reflection::IsSerializable(scripting::ClassGetElementClass(klass)))
        {
            if (!throwException)
                return nullptr;
            RaiseNotSupported("The collection type " + name +
                              " cannot be saved: its element type cannot be.");
        }
        // The check of the element class can build serializers in its turn, for instance for a
        // class with a member that is an array of itself, and this array class may be registered
        // by then. The registered serializer wins and the one made above is dropped, so one class
        // does not end up with two.
        if (const SaveKit3Type* raced = TryGet(klass))
            return raced;
        return &Add(klass, std::move(array));
    }
    if (scripting::ClassIsInflated(klass) || scripting::ClassIsGeneric(klass))
    {
        ClassRecord* definition =
            scripting::ClassIsInflated(klass) ? scripting::ClassGetGenericDefinition(klass) : nullptr;
        std::unique_ptr<SaveKit3Type> collection;
        // A dictionary is recognised by its two arguments with the serializer still null, and is
        // made after both have been checked. One argument and no serializer means an unsupported
        // generic class, or an open definition, which cannot hold values.
        std::size_t arguments = 1;
        if (definition != nullptr && definition == scripting::ListDefinition::ManagedClass())
            collection = std::make_unique<SaveKit3ListType>(klass);
        else if (definition == scripting::DictionaryDefinition::ManagedClass())
            arguments = 2;
        else if (definition == scripting::QueueDefinition::ManagedClass())
            collection = std::make_unique<SaveKit3QueueType>(klass);
        else if (definition == scripting::StackDefinition::ManagedClass())
            collection = std::make_unique<SaveKit3StackType>(klass);
        else if (definition == scripting::HashSetDefinition::ManagedClass())
            collection = std::make_unique<savekit3_managed::SaveKit3HashSetType>(klass);
        if (collection == nullptr && arguments == 1)
        {
            if (!throwException)
                return nullptr;
            RaiseNotSupported("The generic type " + name + " is not a collection the save kit supports.");
        }
        // Every element (key and value) class must be saveable before the serializer is made.
        for (std::size_t i = 0; i < arguments; ++i)
            if (!SaveKit3Reflection::IsSerializable(scripting::ClassGetGenericArgument(klass, i)))
            {
                if (!throwException)
                    return nullptr;
                RaiseNotSupported("The collection type " + name +
                                  " cannot be saved: its element type cannot be.");
            }
        if (collection == nullptr)
            collection = std::make_unique<savekit3_managed::SaveKit3DictionaryType>(klass);
        if (const SaveKit3Type* raced = TryGet(klass))
            return raced;
        return &Add(klass, std::move(collection));
    }
    // Registered primitives were already found by GetOrCreate, so one that arrives here was not
    // registered.
    if (SaveKit3Reflection::IsPrimitive(klass))
    {
        if (!throwException)
            return nullptr;
        SaveKit3Raise(SaveKit3ErrorKind::kTypeLoad, "The primitive type " + name + " has no serializer.");
    }

    std::unique_ptr<SaveKit3Type> made;
    std::optional<std::vector<std::string>> memberNames = SaveKit3Reflection::GetMemberNames(klass);
    const SaveKit3EngineReflection* engine = GetSaveKit3EngineReflection();
    // Components and scriptable objects come before the other cases, as the engine layer has its
    // own way to make them. Without that hook they go through the tests below like other classes.
    // A class with a member list needs no parameterless constructor here; one without a list does.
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
    // The cast is not checked, so a serializer returned by the engine's makeReflected must derive
    // from SaveKit3ManagedType, as the ones made here do.
    const auto& managed = static_cast<const SaveKit3ManagedType&>(added);
    // A constructor may have found the members already, and then they are kept. A class with a
    // member list is searched with the safe flag off and its names given, others with the flag on
    // and no names.
    if (!managed.members.has_value())
        managed.GetMembers(!memberNames.has_value(), memberNames.has_value() ? &*memberNames : nullptr);
    return &added;
}

// ---- SaveKit3ManagedType ----

SaveKit3ManagedType::SaveKit3ManagedType(ClassRecord* klass)
    : SaveKit3Type(typeid(ManagedValueTag), FullNameOf(klass), AssemblyOf(klass)), m_Class(klass)
{
    // Decides how the slots of this class are read throughout: as the data itself for a value
    // type, or as a pointer to the object.
    isValueType = scripting::ClassIsValueType(klass);
}

void SaveKit3ManagedType::WriteAny(const void* value, SaveKit3Writer& writer) const
{
    WriteAny(value, writer, writer.Settings().memberReferenceMode);
}

// A shared_ptr would hold the object in native memory, where the collector does not see the
// references inside it. Managed values are therefore read into a slot the caller provides.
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
    // Field offsets count an object header that an unboxed value lacks, so the header's size is
    // taken off. With a header of 16 bytes, data at 0x1010 gives 0x1000, and a field at offset 16
    // is found at 0x1010. The result is a base for offsets; no object header stands there.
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
    // The list is built aside and assigned whole, so an exception during the search does not leave
    // a partial one. An empty list still counts as found, and a class without members is not
    // searched again on each use.
    std::vector<SaveKit3Member> found;
    for (VI3ReflectedMember& member : SaveKit3Reflection::GetSerializableMembers(m_Class, safe, memberNames))
        found.emplace_back(std::move(member));
    members = std::move(found);
}

void SaveKit3ManagedType::WriteProperties(void* instance, SaveKit3Writer& writer) const
{
    // Members can be discovered on first use, in which case the writer's settings choose the flag.
    // The list is then kept, so later writers with other settings use the same members.
    if (!members.has_value())
        GetMembers(writer.Settings().memberDiscoveryFlag);
    for (const SaveKit3Member& member : *members)
    {
        const SaveKit3Type& serializer = *SaveKit3TypeRegistry::GetOrCreate(member.type, true);
        if (WrittenByReference(member.type, serializer))
        {
            // Engine objects are fetched as pointers and stored by id; following them would write
            // the whole object into each place that refers to it.
            Object* object = nullptr;
            member.reflectedMember.GetValue(instance, &object);
            writer.StartWriteProperty(member.name);
            SaveKit3WriteEngineReference(writer, object);
            writer.EndWriteProperty();
        }
        else if (!member.isProperty)
            writer.WriteTypedProperty(member.name, member.reflectedMember.FieldAddress(instance), serializer);
        else
        {
            // A property has no address, so its getter's result goes into temporary storage and is
            // written from there. Fields are written directly from where they lie.
            PropertyValue value(member.type);
            member.reflectedMember.GetValue(instance, value.Slot());
            writer.WriteTypedProperty(member.name, value.Slot(), serializer);
        }
    }
}

bool SaveKit3ManagedType::ReadMember(SaveKit3Reader& reader, const std::string& name, void* instance) const
{
    if (!members.has_value())
        GetMembers(reader.Settings().memberDiscoveryFlag);
    auto found = std::find_if(members->begin(), members->end(),
                              [&](const SaveKit3Member& member) { return member.name == name; });
    // Returning false means the value has not been consumed. The caller must skip it, or the
    // reader would take the value for the next property name.
    if (found == members->end())
        return false;
    const SaveKit3Type& serializer = *SaveKit3TypeRegistry::GetOrCreate(found->type, true);
    if (WrittenByReference(found->type, serializer))
    {
        // The current object is passed along so that a reference the manager does not know leaves
        // the member as it is, while a stored null clears it.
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
        // The setter must be called after the read, because a value type was read into a copy. For
        // a reference the object may have been changed in place, and then the setter receives the
        // same object again.
        found->reflectedMember.GetValue(instance, value.Slot());
        serializer.ReadAny(reader, value.Slot());
        found->reflectedMember.SetValue(instance, value.Slot());
    }
    return true;
}

void SaveKit3ManagedType::ReadProperties(SaveKit3Reader& reader, void* instance) const
{
    // Names that match no member are skipped with their values, so saves that hold members the
    // class no longer has can still be loaded.
    while (std::optional<std::string> name = reader.ReadPropertyName())
        if (!ReadMember(reader, *name, instance))
            reader.SkipValue();
}

namespace
{
// These are the five definitions CreateSerializer has serializers for. A collection added there
// must be added here too, or a stored type name of that kind will not be accepted until its class
// has been registered.
bool IsStoredCollectionDefinition(ClassRecord* definition)
{
    return definition != nullptr && (definition == scripting::ListDefinition::ManagedClass() ||
                                     definition == scripting::DictionaryDefinition::ManagedClass() ||
                                     definition == scripting::QueueDefinition::ManagedClass() ||
                                     definition == scripting::StackDefinition::ManagedClass() ||
                                     definition == scripting::HashSetDefinition::ManagedClass());
}

// Whether a class first met in a stored name may be made: the program's own classes, and of the class
// library only the primitives, classes the program already saves, and arrays and the stored
// collections of those.
bool MayBeMadeFromStoredName(ClassRecord* klass)
{
    if (klass == nullptr)
        return false;
    // An array is as acceptable as its elements, and the recursion handles arrays of arrays and
    // collections inside them.
    if (scripting::ClassGetRank(klass) > 0)
        return MayBeMadeFromStoredName(scripting::ClassGetElementClass(klass));
    // Reached for a generic class of the class library that has no serializer yet. A list of
    // program classes passes, while a lazy value or a tuple does not; one unacceptable argument
    // refuses the whole class.
    if (scripting::ClassIsInflated(klass) && scripting::ClassGetImage(klass) == scripting::CorlibImage() &&
        SaveKit3TypeRegistry::TryGet(klass) == nullptr)
    {
        if (!IsStoredCollectionDefinition(scripting::ClassGetGenericDefinition(klass)))
            return false;
        for (std::size_t i = 0; i < scripting::ClassGetGenericArgumentCount(klass); ++i)
            if (!MayBeMadeFromStoredName(scripting::ClassGetGenericArgument(klass, i)))
                return false;
        return true;
    }
    // Stored text chooses which class gets created, so of the class library only primitives and
    // classes already registered pass. A library class that opens a file, for instance, cannot be
    // made merely because its name stands in a save.
    return scripting::ClassGetImage(klass) != scripting::CorlibImage() ||
           SaveKit3Reflection::IsPrimitive(klass) || SaveKit3TypeRegistry::TryGet(klass) != nullptr;
}

// Serializers that do not derive from SaveKit3ManagedType count as not object shaped. Callers rely
// on this: after a true answer they cast to SaveKit3ManagedType without another test.
bool IsObjectShaped(const SaveKit3Type& type)
{
    const auto* managed = dynamic_cast<const SaveKit3ManagedType*>(&type);
    return managed != nullptr && managed->objectShaped;
}
} // namespace

ClassRecord* SaveKit3ResolveStoredType(const std::string& typeName)
{
    // Names in the registry come first and are not filtered, as their classes are already saved by
    // the program. Other names are looked up by reflection and must pass MayBeMadeFromStoredName;
    // a null result means the name cannot be used.
    const SaveKit3Type* registered = SaveKit3TypeRegistry::FindByName(typeName);
    if (const auto* managed = dynamic_cast<const SaveKit3ManagedType*>(registered))
        return managed->ManagedClass();
    ClassRecord* klass = SaveKit3Reflection::FindType(typeName);
    return MayBeMadeFromStoredName(klass) ? klass : nullptr;
}

ClassRecord* SaveKit3Reader::ReadType()
{
    std::optional<std::string> typeName = ReadText();
    // A stored null gives a null class, while a name that cannot be resolved raises, so the two
    // cases stay distinct for the caller.
    if (!typeName.has_value())
        return nullptr;
    ClassRecord* klass = SaveKit3ResolveStoredType(*typeName);
    if (klass == nullptr)
        SaveKit3Raise(SaveKit3ErrorKind::kFormat,
                      "The stored type \"" + *typeName + "\" names no class that can be read.");
    return klass;
}

ClassRecord* SaveKit3ManagedType::DerivedClass(const std::string& typeName) const
{
    ClassRecord* klass = SaveKit3ResolveStoredType(typeName);
    // The object made from the name goes into a slot declared as this class, so an unrelated class
    // is refused even when it exists. The class itself passes too, as a save may name it
    // explicitly.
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
    // The test comes before the increment. If it raises, the destructor does not run, and the
    // count is still right for the enclosing scopes.
    explicit WriteDepthScope(const std::string& what)
    {
        if (s_WriteDepth >= kSaveKit3MaxNesting)
            SaveKit3Raise(SaveKit3ErrorKind::kArgument,
                          "A " + what + " is nested deeper than " + std::to_string(kSaveKit3MaxNesting) +
                              " levels: its objects refer to each other in a cycle.");
        ++s_WriteDepth;
    }
    // Also runs while an exception unwinds, so a save that fails deep inside leaves the counter
    // where it began and does not shorten the depth allowed to the next one.
    ~WriteDepthScope() { --s_WriteDepth; }
    // A copy would run the destructor twice for one increment, so copying is ruled out.
    WriteDepthScope(const WriteDepthScope&) = delete;
    WriteDepthScope& operator=(const WriteDepthScope&) = delete;
};
} // namespace

void SaveKit3ManagedType::WriteAnnotated(const void* slot, SaveKit3Writer& writer,
                                         SaveKit3ReferenceMode mode) const
{
    // Each annotated object on the way down holds one level. A cycle that leads through a list is
    // caught as well, because it passes through the same objects on each round.
    WriteDepthScope depth(FullName());
    if (!isValueType && *static_cast<Object* const*>(slot) == nullptr)
    {
        writer.WriteNull();
        return;
    }
    // The class of the object itself decides, not that of the slot. A value type cannot be derived
    // from, so its slot class is already the actual one.
    ClassRecord* actual =
        isValueType ? m_Class : scripting::ObjectGetClass(*static_cast<Object* const*>(slot));
    // Only a value of a derived class can stand where this class is declared.
    if (actual != m_Class && !scripting::ClassIsSubclassOf(actual, m_Class, true))
        SaveKit3Raise(SaveKit3ErrorKind::kArgument, "The value saved as " + FullName() + " is a " +
                                                        SaveKit3Reflection::GetTypeString(actual) + ".");
    writer.StartWriteObject();
    if (!WriteUsingDerivedType(slot, writer, mode))
        WriteObjectBody(slot, writer, mode);
    writer.EndWriteObject();
}

bool SaveKit3ManagedType::WriteUsingDerivedType(const void* slot, SaveKit3Writer& writer,
                                                SaveKit3ReferenceMode mode) const
{
    // False tells the caller that nothing was written and that it should write the body itself.
    // The object must already be started, since the type name goes in as one of its properties.
    if (isValueType)
        return false;
    ClassRecord* actual = scripting::ObjectGetClass(*static_cast<Object* const*>(slot));
    if (actual == m_Class)
        return false;
    const SaveKit3Type& derived = *SaveKit3TypeRegistry::GetOrCreate(actual, true);
    // The type name has to be the first property, because ReadAnnotated looks for it there and
    // nowhere else.
    writer.WriteTypeName(derived);
    if (IsObjectShaped(derived))
        static_cast<const SaveKit3ManagedType&>(derived).WriteObjectBody(slot, writer, mode);
    else
    {
        // A text, number, enumeration or collection is stored under "value": a box by its data.
        Object* value = *static_cast<Object* const*>(slot);
        // An int 5 held in an object slot is written as its type name followed by "value" with 5.
        // The serializer of a value type expects the address of the data, so the box is opened; a
        // text or collection serializer expects the slot that holds the pointer.
        const void* valueSlot = scripting::ClassIsValueType(actual) ? scripting::ObjectUnbox(value) : slot;
        writer.WriteTypedProperty(kSaveKit3ValuePropertyName, valueSlot, derived, mode);
    }
    return true;
}

void SaveKit3ManagedType::ReadAnnotated(SaveKit3Reader& reader, void* slot) const
{
    savekit3_detail::NestingScope nesting(reader);
    if (reader.ReadObjectStart())
    {
        // A stored null clears a reference. A value type cannot be null, so its slot keeps the
        // value it had.
        if (!isValueType)
            *static_cast<Object**>(slot) = nullptr;
        return;
    }
    // Just the first name is examined for a type. If it is an ordinary member, it is handed back
    // through overridePropertiesName so that the body's reader meets it again; otherwise the first
    // member would be lost.
    std::optional<std::string> name = reader.ReadPropertyName();
    const SaveKit3Type* body = this;
    ClassRecord* klass = m_Class;
    if (name == std::optional<std::string>(kSaveKit3TypePropertyName))
    {
        std::optional<std::string> typeName = reader.ReadText();
        klass = DerivedClass(typeName.value_or(""));
        // The derived serializer takes over the whole body. It is asked for with exceptions on, so
        // a class that resolves but cannot be saved raises here.
        if (klass != m_Class)
            body = SaveKit3TypeRegistry::GetOrCreate(klass, true);
    }
    else if (name.has_value())
        reader.overridePropertiesName = std::move(name);
    if (IsObjectShaped(*body))
        static_cast<const SaveKit3ManagedType*>(body)->ReadObjectBody(reader, slot);
    else
    {
        // A value without object shape must be stored under "value" directly after its type name;
        // something else in that place, or nothing, is a format error.
        if (reader.ReadPropertyName() != std::optional<std::string>(kSaveKit3ValuePropertyName))
            SaveKit3Raise(SaveKit3ErrorKind::kFormat,
                          "A stored " + body->FullName() + " in place of a " + FullName() + " has no value.");
        Object* value = nullptr;
        if (scripting::ClassIsValueType(klass))
        {
            // The slot can hold only a reference, so a value type is given a new box and is read
            // into the box's data. The slot is assigned after the read.
            value = scripting::ObjectNew(klass);
            if (value == nullptr)
                RaiseNoMemory(body->FullName());
            body->ReadAny(reader, scripting::ObjectUnbox(value));
        }
        else
            body->ReadAny(reader, &value);
        *static_cast<Object**>(slot) = value;
        // Further properties are passed over so that the reader stands at the end of the object
        // when ReadObjectEnd is called.
        while (reader.ReadPropertyName().has_value())
            reader.SkipValue();
    }
    reader.ReadObjectEnd();
}

void SaveKit3ManagedType::ReadObjectBody(SaveKit3Reader& reader, void* slot, bool followReference) const
{
    // Value types have no identity, so there is no stored id to handle and the members go straight
    // into the slot's data.
    if (isValueType)
    {
        ReadProperties(reader, InstanceOf(slot));
        return;
    }
    Object*& target = *static_cast<Object**>(slot);
    // An object of another class is replaced by one of this (the stored members are this class's).
    if (target != nullptr && scripting::ObjectGetClass(target) != m_Class && followReference)
        target = nullptr;
    // Reference ids are handled for engine classes only; in other classes a property of the same
    // name is treated as an ordinary member.
    const bool engine = SaveKit3Reflection::IsEngineObject(m_Class);
    std::int64_t storedId = kSaveKit3NoRefId;
    bool registered = false;
    while (std::optional<std::string> name = reader.ReadPropertyName())
    {
        if (engine && *name == kSaveKit3RefPropertyName)
        {
            storedId = reader.ReadInt64();
            // A new id needs a new registration, so the mark is cleared even when an earlier id
            // was already registered.
            registered = false;
            Object* found = ResolveReference(storedId, m_Class);
            // When the caller fixed the target, the stored id may not lead to another object, or
            // the members would be written into an object the caller did not choose.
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
            // The number is consumed and dropped here, so the next name can be read.
            reader.ReadInt64();
            continue;
        }
        // Creation waits for the first real member. The id is written before the members, so a
        // live object the manager knows is already the target by then, and no second one is made.
        if (target == nullptr)
            target = NewInstance();
        // Registered before the member is read, because that member may refer back to this object
        // by its id and could not be resolved otherwise.
        if (!registered && storedId != kSaveKit3NoRefId)
        {
            RegisterReference(target, storedId);
            registered = true;
        }
        if (!ReadMember(reader, *name, target))
            reader.SkipValue();
    }
    // An empty stored object still becomes an instance for ordinary classes. An engine object
    // without members is not created, so an unknown id alone leaves the slot as it was.
    if (target == nullptr && !engine)
        target = NewInstance();
    // Covers an object whose id was not followed by members, in which case the loop had no
    // occasion to register it. Without a stored id the call does nothing.
    if (!registered && target != nullptr)
        RegisterReference(target, storedId);
}

// ---- engine references ----

void SaveKit3WriteEngineReference(SaveKit3Writer& writer, Object* object)
{
    // Id 0 stands for a null object or a missing engine layer. Both are written as null, and so is
    // a destroyed object, which leaves no reference in the save that could not be followed.
    SaveKit3ObjectId id = InstanceIdOf(object);
    if (!SaveKit3ObjectIsAlive(id))
    {
        writer.WriteNull();
        return;
    }
    writer.StartWriteObject();
    writer.WriteRef(id);
    writer.EndWriteObject();
}

Object* SaveKit3ReadEngineReference(SaveKit3Reader& reader, ClassRecord* klass, Object* current)
{
    savekit3_detail::NestingScope nesting(reader);
    // A stored null means that there was no object, so the current one is given up. This differs
    // from an unknown id, which keeps it.
    if (reader.ReadObjectStart())
        return nullptr;
    Object* result = current;
    while (std::optional<std::string> name = reader.ReadPropertyName())
    {
        if (*name != kSaveKit3RefPropertyName)
        {
            // Other properties are passed over, so a place where the whole object was stored still
            // yields its reference. An object without an id returns the current one unchanged.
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
    // The members are fixed at construction from the given names. The later searches in
    // CreateSerializer, WriteProperties and ReadMember test whether members are present and so
    // leave this list alone.
    GetMembers(false, &memberNames);
}

void SaveKit3ReflectedType::WriteObjectBody(const void* slot, SaveKit3Writer& writer,
                                            SaveKit3ReferenceMode) const
{
    void* instance = InstanceOf(slot);
    // The id goes first, ahead of the members, because ReadObjectBody needs it to find the
    // existing object before it reads the first member. Value types are left out, since their
    // instance address is not a real object.
    if (!isValueType && SaveKit3Reflection::IsEngineObject(m_Class))
        writer.WriteRef(InstanceIdOf(static_cast<Object*>(instance)));
    WriteProperties(instance, writer);
}
