#pragma once

// The serializers built from a C++ type when it is first saved or loaded, and
// `SaveKit3TypeRegistry::GetOrCreate`:
// - the fixed types (integers of every width, float, double, the class library's decimal, bool,
//   char16_t, std::string, byte vectors), registered from the one list in SaveKit3FixedTypes.cpp;
// - enumerations, stored as their integer value, named through `SaveKit3EnumInfo<E>`;
// - std::vector<T> as an array (`[a,b]`), std::set<T> as a hash set, std::queue<T> front first,
//   std::stack<T> top first (and read back with the same top), std::array<T, N> (a stored count
//   other than N is a format error), SaveKit3Array2D<T> as one inner array per row and
//   SaveKit3Array3D<T> as arrays nested three deep (levels of unequal length are a format error),
//   std::map<K, V> and std::unordered_map<K, V> as dictionaries (`{key:value}`, a text key written
//   as a string, a number key as bare digits);
// - structures that list their members through `SaveKit3Members<T>` (reflected types): written as
//   an object of `"name":value` members in the listed order; a read sets the members it finds,
//   skips stored members the type does not have and leaves the others as they were.
// Element and member serializers are looked up at each use, so a type may contain itself through a
// collection. Reads of collections and structures count their nesting (SaveKit3Reader::EnterNested).
//
// A read (ReadInto, Read, ReadNew) replaces a collection's content with the stored items; ReadNew
// answers false for a stored null. The element-wise read (ReadElementsInto,
// SaveKit3Reader::ReadElementsInto) instead reads the stored items into the existing elements of a
// vector, std::array, queue, stack (top first) or multi-dimensional array, which keeps its length and
// shape: a stored null raises kNullReference, a stored collection longer or shorter than the target
// kIndexOutOfRange (the elements before the difference stay read). Into a dictionary it reads each
// stored value into the existing value of its key; a key the dictionary lacks raises kKeyNotFound
// naming it. A hash set has no element-wise read (its elements cannot change in place).

#include "Game/Save/Json/SaveKit3Errors.h"
#include "Game/Save/Json/SaveKit3Reader.h"
#include "Game/Save/Json/SaveKit3Type.h"
#include "Game/Save/Json/SaveKit3Writer.h"

#include <array>
#include <map>
#include <queue>
#include <set>
#include <stack>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace scripting
{
struct Decimal;
}

// A rectangular two-dimensional array, row-major.
template <typename T>
struct SaveKit3Array2D
{
    std::size_t rows = 0;
    std::size_t columns = 0;
    std::vector<T> items;

    T& At(std::size_t row, std::size_t column) { return items[row * columns + column]; }
    const T& At(std::size_t row, std::size_t column) const { return items[row * columns + column]; }
    bool operator==(const SaveKit3Array2D&) const = default;
};

// A box-shaped three-dimensional array, the last index fastest.
template <typename T>
struct SaveKit3Array3D
{
    std::size_t size0 = 0;
    std::size_t size1 = 0;
    std::size_t size2 = 0;
    std::vector<T> items;

    T& At(std::size_t i, std::size_t j, std::size_t k) { return items[(i * size1 + j) * size2 + k]; }
    const T& At(std::size_t i, std::size_t j, std::size_t k) const
    {
        return items[(i * size1 + j) * size2 + k];
    }
    bool operator==(const SaveKit3Array3D&) const = default;
};

// A member of a reflected structure: its stored name and its pointer.
template <typename Owner, typename Value>
struct SaveKit3StaticMember
{
    const char* name;
    Value Owner::*pointer;
};

// Specialise with `kFullName`, `kAssembly` and `static constexpr auto kMembers = std::make_tuple(
// SaveKit3StaticMember<T, int>{"score", &T::score}, ...)` to make T a reflected type.
template <typename T>
struct SaveKit3Members;

// Specialise with `kFullName` and `kAssembly` to save an enumeration.
template <typename E>
struct SaveKit3EnumInfo;

// Specialise with `static std::unique_ptr<SaveKit3Type> Make()` to give T a serializer class of its
// own (the engine types' serializers do); GetOrCreate makes it at T's first use.
template <typename T>
struct SaveKit3SerializerFactory;

namespace savekit3_detail
{
template <typename T, typename = void>
struct HasFactory : std::false_type
{
};
template <typename T>
struct HasFactory<T, std::void_t<decltype(SaveKit3SerializerFactory<T>::Make())>> : std::true_type
{
};

template <typename T, typename = void>
struct HasMembers : std::false_type
{
};
template <typename T>
struct HasMembers<T, std::void_t<decltype(SaveKit3Members<T>::kMembers)>> : std::true_type
{
};

template <typename T>
struct IsVector : std::false_type
{
};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type
{
};
template <typename T>
struct IsSet : std::false_type
{
};
template <typename T, typename C, typename A>
struct IsSet<std::set<T, C, A>> : std::true_type
{
};
template <typename T>
struct IsMap : std::false_type
{
};
template <typename K, typename V, typename C, typename A>
struct IsMap<std::map<K, V, C, A>> : std::true_type
{
};
template <typename K, typename V, typename H, typename E, typename A>
struct IsMap<std::unordered_map<K, V, H, E, A>> : std::true_type
{
};
template <typename T>
struct IsStack : std::false_type
{
};
template <typename T, typename C>
struct IsStack<std::stack<T, C>> : std::true_type
{
};
template <typename T>
struct IsQueue : std::false_type
{
};
template <typename T, typename C>
struct IsQueue<std::queue<T, C>> : std::true_type
{
};
template <typename T>
struct IsStdArray : std::false_type
{
};
template <typename T, std::size_t N>
struct IsStdArray<std::array<T, N>> : std::true_type
{
};
template <typename T>
struct IsArray2D : std::false_type
{
};
template <typename T>
struct IsArray2D<SaveKit3Array2D<T>> : std::true_type
{
};
template <typename T>
struct IsArray3D : std::false_type
{
};
template <typename T>
struct IsArray3D<SaveKit3Array3D<T>> : std::true_type
{
};
template <typename T>
inline constexpr bool kAlwaysFalse = false;

// The container under a stack or queue adaptor.
template <typename Adaptor>
struct AdaptorAccess : Adaptor
{
    static const typename Adaptor::container_type& Of(const Adaptor& adaptor)
    {
        return adaptor.*(&AdaptorAccess::c);
    }
    static typename Adaptor::container_type& Of(Adaptor& adaptor) { return adaptor.*(&AdaptorAccess::c); }
};

// Writes [item, item, ...] from a range.
template <typename Element, typename Iterator>
void WriteItems(SaveKit3Writer& writer, std::size_t count, Iterator first, Iterator last)
{
    const SaveKit3TypeOf<Element>& element = SaveKit3TypeRegistry::GetOrCreate<Element>();
    writer.StartWriteCollection(count);
    std::size_t index = 0;
    for (; first != last; ++first, ++index)
    {
        writer.StartWriteCollectionItem(index);
        element.Write(*first, writer);
        writer.EndWriteCollectionItem(index);
    }
    writer.EndWriteCollection();
}

// Reads [item, ...] calling `add` for each; false for a stored null.
template <typename Element, typename Add>
bool ReadItems(SaveKit3Reader& reader, Add&& add)
{
    const SaveKit3TypeOf<Element>& element = SaveKit3TypeRegistry::GetOrCreate<Element>();
    if (reader.ReadArrayStart())
        return false;
    if (reader.ReadArrayItemStart())
    {
        do
        {
            Element item{};
            element.ReadInto(reader, item);
            add(std::move(item));
        } while (!reader.ReadArrayItemEnd());
    }
    reader.ReadArrayEnd();
    return true;
}

[[noreturn]] inline void RaiseStoredNullCollection()
{
    SaveKit3Raise(SaveKit3ErrorKind::kNullReference,
                  "A stored null collection cannot be read into an existing collection.");
}

[[noreturn]] inline void RaiseStoredLonger(std::size_t count)
{
    SaveKit3Raise(SaveKit3ErrorKind::kIndexOutOfRange, "The stored collection is longer than the " +
                                                           std::to_string(count) +
                                                           " elements of the collection it is read into.");
}

[[noreturn]] inline void RaiseStoredShorter(std::size_t read, std::size_t count)
{
    SaveKit3Raise(SaveKit3ErrorKind::kIndexOutOfRange,
                  "The stored collection of " + std::to_string(read) + " items is shorter than the " +
                      std::to_string(count) + " elements of the collection it is read into.");
}

// Reads a stored array's items into the `count` existing elements from `first`, in order; the
// stored array must hold exactly `count` items.
template <typename Element, typename Iterator>
void ReadItemsInto(SaveKit3Reader& reader, std::size_t count, Iterator first)
{
    const SaveKit3TypeOf<Element>& element = SaveKit3TypeRegistry::GetOrCreate<Element>();
    if (reader.ReadArrayStart())
        RaiseStoredNullCollection();
    std::size_t read = 0;
    if (reader.ReadArrayItemStart())
    {
        do
        {
            if (read == count)
                RaiseStoredLonger(count);
            if constexpr (std::is_same_v<decltype(*first), Element&>)
                element.ReadInto(reader, *first);
            else
            {
                // A proxy element (std::vector<bool>): read over a copy, then stored.
                Element value = *first;
                element.ReadInto(reader, value);
                *first = std::move(value);
            }
            ++first;
            ++read;
        } while (!reader.ReadArrayItemEnd());
    }
    if (read != count)
        RaiseStoredShorter(read, count);
    reader.ReadArrayEnd();
}

// The text of a dictionary key for a message.
template <typename Key>
std::string KeyText(const Key& key)
{
    if constexpr (std::is_same_v<Key, std::string>)
        return "\"" + key + "\"";
    else if constexpr (std::is_arithmetic_v<Key>)
        return std::to_string(key);
    else
        return "(a key of its type)";
}

// Keeps the reader's nesting count balanced on every exit.
struct NestingScope
{
    explicit NestingScope(SaveKit3Reader& reader) : m_Reader(reader) { reader.EnterNested(); }
    ~NestingScope() { m_Reader.LeaveNested(); }
    SaveKit3Reader& m_Reader;
};
} // namespace savekit3_detail

template <typename T>
const SaveKit3TypeOf<T>& SaveKit3Serializer()
{
    return SaveKit3TypeRegistry::GetOrCreate<T>();
}

template <typename Vector>
class SaveKit3ArrayType final : public SaveKit3TypeOf<Vector>
{
    using Element = typename Vector::value_type;

public:
    SaveKit3ArrayType() : SaveKit3TypeOf<Vector>(SaveKit3Serializer<Element>().FullName() + "[]", AssemblyOf())
    {
        this->isCollection = true;
        this->isValueType = false;
    }

    void Write(const Vector& value, SaveKit3Writer& writer) const override
    {
        savekit3_detail::WriteItems<Element>(writer, value.size(), value.begin(), value.end());
    }

    void ReadInto(SaveKit3Reader& reader, Vector& target) const override { ReadNew(reader, target); }
    bool ReadNew(SaveKit3Reader& reader, Vector& target) const override
    {
        savekit3_detail::NestingScope nesting(reader);
        target.clear();
        return savekit3_detail::ReadItems<Element>(reader, [&](Element&& item)
                                                   { target.push_back(std::move(item)); });
    }
    void ReadElementsInto(SaveKit3Reader& reader, Vector& target) const override
    {
        savekit3_detail::NestingScope nesting(reader);
        savekit3_detail::ReadItemsInto<Element>(reader, target.size(), target.begin());
    }

private:
    static std::string AssemblyOf()
    {
        const std::string& name = SaveKit3Serializer<Element>().TypeName();
        return name.substr(name.rfind(',') + 1);
    }
};

template <typename Set>
class SaveKit3HashSetType final : public SaveKit3TypeOf<Set>
{
    using Element = typename Set::value_type;

public:
    SaveKit3HashSetType()
        : SaveKit3TypeOf<Set>("System.Collections.Generic.HashSet`1[[" + SaveKit3Serializer<Element>().TypeName() + "]]",
                              "System.Core")
    {
        this->isCollection = true;
        this->isValueType = false;
    }

    void Write(const Set& value, SaveKit3Writer& writer) const override
    {
        savekit3_detail::WriteItems<Element>(writer, value.size(), value.begin(), value.end());
    }

    void ReadInto(SaveKit3Reader& reader, Set& target) const override { ReadNew(reader, target); }
    bool ReadNew(SaveKit3Reader& reader, Set& target) const override
    {
        savekit3_detail::NestingScope nesting(reader);
        target.clear();
        return savekit3_detail::ReadItems<Element>(reader,
                                                   [&](Element&& item) { target.insert(std::move(item)); });
    }
};

template <typename Map>
class SaveKit3DictionaryType final : public SaveKit3TypeOf<Map>
{
    using Key = typename Map::key_type;
    using Value = typename Map::mapped_type;

public:
    SaveKit3DictionaryType()
        : SaveKit3TypeOf<Map>("System.Collections.Generic.Dictionary`2[[" + SaveKit3Serializer<Key>().TypeName() +
                                  "],[" + SaveKit3Serializer<Value>().TypeName() + "]]",
                              "mscorlib")
    {
        this->isCollection = true;
        this->isDictionary = true;
        this->isValueType = false;
    }

    void Write(const Map& value, SaveKit3Writer& writer) const override
    {
        const SaveKit3TypeOf<Key>& key = SaveKit3Serializer<Key>();
        const SaveKit3TypeOf<Value>& mapped = SaveKit3Serializer<Value>();
        writer.StartWriteDictionary(value.size());
        std::size_t index = 0;
        for (const auto& [k, v] : value)
        {
            writer.StartWriteDictionaryKey(index);
            key.Write(k, writer);
            writer.EndWriteDictionaryKey(index);
            writer.StartWriteDictionaryValue(index);
            mapped.Write(v, writer);
            writer.EndWriteDictionaryValue(index);
            ++index;
        }
        writer.EndWriteDictionary();
    }

    void ReadInto(SaveKit3Reader& reader, Map& target) const override { ReadNew(reader, target); }
    void ReadElementsInto(SaveKit3Reader& reader, Map& target) const override
    {
        savekit3_detail::NestingScope nesting(reader);
        const SaveKit3TypeOf<Key>& key = SaveKit3Serializer<Key>();
        const SaveKit3TypeOf<Value>& mapped = SaveKit3Serializer<Value>();
        if (reader.ReadMapStart())
            savekit3_detail::RaiseStoredNullCollection();
        if (reader.ReadMapKeyStart())
        {
            do
            {
                Key k{};
                key.ReadInto(reader, k);
                auto existing = target.find(k);
                if (existing == target.end())
                    SaveKit3Raise(SaveKit3ErrorKind::kKeyNotFound,
                                  "The stored key " + savekit3_detail::KeyText(k) +
                                      " is not in the dictionary it is read into.");
                reader.ReadMapKeyEnd();
                reader.ReadMapValueStart();
                mapped.ReadInto(reader, existing->second);
            } while (!reader.ReadMapValueEnd());
        }
        reader.ReadMapEnd();
    }
    bool ReadNew(SaveKit3Reader& reader, Map& target) const override
    {
        savekit3_detail::NestingScope nesting(reader);
        const SaveKit3TypeOf<Key>& key = SaveKit3Serializer<Key>();
        const SaveKit3TypeOf<Value>& mapped = SaveKit3Serializer<Value>();
        target.clear();
        if (reader.ReadMapStart())
            return false;
        if (reader.ReadMapKeyStart())
        {
            do
            {
                Key k{};
                key.ReadInto(reader, k);
                reader.ReadMapKeyEnd();
                reader.ReadMapValueStart();
                Value v{};
                mapped.ReadInto(reader, v);
                target.insert_or_assign(std::move(k), std::move(v));
            } while (!reader.ReadMapValueEnd());
        }
        reader.ReadMapEnd();
        return true;
    }
};

// Stacks (top first), queues (front first) and fixed-size arrays.
template <typename Collection>
class SaveKit3SequenceType final : public SaveKit3TypeOf<Collection>
{
    using Element = typename Collection::value_type;
    static std::string Name()
    {
        const std::string element = SaveKit3Serializer<Element>().TypeName();
        if constexpr (savekit3_detail::IsStack<Collection>::value)
            return "System.Collections.Generic.Stack`1[[" + element + "]]";
        else if constexpr (savekit3_detail::IsQueue<Collection>::value)
            return "System.Collections.Generic.Queue`1[[" + element + "]]";
        else
            return SaveKit3Serializer<Element>().FullName() + "[" + std::to_string(std::tuple_size_v<Collection>) + "]";
    }

public:
    SaveKit3SequenceType() : SaveKit3TypeOf<Collection>(Name(), "System")
    {
        this->isCollection = true;
        this->isValueType = false;
    }

    void Write(const Collection& value, SaveKit3Writer& writer) const override
    {
        using namespace savekit3_detail;
        if constexpr (IsStack<Collection>::value)
        {
            const auto& items = AdaptorAccess<Collection>::Of(value);
            WriteItems<Element>(writer, items.size(), items.rbegin(), items.rend());
        }
        else if constexpr (IsQueue<Collection>::value)
        {
            const auto& items = AdaptorAccess<Collection>::Of(value);
            WriteItems<Element>(writer, items.size(), items.begin(), items.end());
        }
        else
            WriteItems<Element>(writer, value.size(), value.begin(), value.end());
    }

    void ReadInto(SaveKit3Reader& reader, Collection& target) const override { ReadNew(reader, target); }
    void ReadElementsInto(SaveKit3Reader& reader, Collection& target) const override
    {
        using namespace savekit3_detail;
        NestingScope nesting(reader);
        if constexpr (IsStack<Collection>::value)
        {
            // Top first, as written.
            auto& items = AdaptorAccess<Collection>::Of(target);
            ReadItemsInto<Element>(reader, items.size(), items.rbegin());
        }
        else if constexpr (IsQueue<Collection>::value)
        {
            auto& items = AdaptorAccess<Collection>::Of(target);
            ReadItemsInto<Element>(reader, items.size(), items.begin());
        }
        else
            ReadItemsInto<Element>(reader, target.size(), target.begin());
    }
    // Stacks and queues are made again from the stored items; a fixed-size array takes exactly its
    // count.
    bool ReadNew(SaveKit3Reader& reader, Collection& target) const override
    {
        using namespace savekit3_detail;
        NestingScope nesting(reader);
        std::vector<Element> items;
        const bool stored =
            ReadItems<Element>(reader, [&](Element&& item) { items.push_back(std::move(item)); });
        if constexpr (IsStack<Collection>::value)
        {
            // Stored top first: pushed from the bottom up, the top stays on top.
            Collection stack;
            for (auto it = items.rbegin(); it != items.rend(); ++it)
                stack.push(std::move(*it));
            target = std::move(stack);
        }
        else if constexpr (IsQueue<Collection>::value)
        {
            Collection queue;
            for (Element& item : items)
                queue.push(std::move(item));
            target = std::move(queue);
        }
        else
        {
            if (items.size() != target.size())
                SaveKit3Raise(SaveKit3ErrorKind::kFormat, "The stored collection has " + std::to_string(items.size()) +
                                                              " items, but " + std::to_string(target.size()) +
                                                              " are expected.");
            std::move(items.begin(), items.end(), target.begin());
        }
        return stored;
    }
};

namespace savekit3_detail
{
template <typename T>
std::array<std::size_t, 2> ShapeOf(const SaveKit3Array2D<T>& array)
{
    return {array.rows, array.columns};
}
template <typename T>
void SetShape(SaveKit3Array2D<T>& array, const std::array<std::size_t, 2>& shape)
{
    array.rows = shape[0];
    array.columns = shape[1];
}
template <typename T>
std::array<std::size_t, 3> ShapeOf(const SaveKit3Array3D<T>& array)
{
    return {array.size0, array.size1, array.size2};
}
template <typename T>
void SetShape(SaveKit3Array3D<T>& array, const std::array<std::size_t, 3>& shape)
{
    array.size0 = shape[0];
    array.size1 = shape[1];
    array.size2 = shape[2];
}
} // namespace savekit3_detail

// Two- and three-dimensional arrays: one stored array per index of the first dimension, nested down
// to arrays of the items. A read takes the lengths from the stored levels, which must agree (kFormat
// otherwise); a stored null reads as the empty array.
template <typename Array, std::size_t Rank>
class SaveKit3NestedArrayType final : public SaveKit3TypeOf<Array>
{
    using Element = typename decltype(Array::items)::value_type;
    using Shape = std::array<std::size_t, Rank>;

public:
    SaveKit3NestedArrayType()
        : SaveKit3TypeOf<Array>(SaveKit3Serializer<Element>().FullName() + (Rank == 2 ? "[,]" : "[,,]"),
                                "mscorlib")
    {
        this->isCollection = true;
        this->isValueType = false;
    }

    void Write(const Array& value, SaveKit3Writer& writer) const override
    {
        const Shape shape = savekit3_detail::ShapeOf(value);
        if (value.items.size() != Count(shape))
            SaveKit3Raise(SaveKit3ErrorKind::kArgument,
                          "The multi-dimensional array's items do not fill its shape.");
        WriteLevel(value, shape, 0, 0, writer);
    }

    void ReadInto(SaveKit3Reader& reader, Array& target) const override { ReadNew(reader, target); }
    bool ReadNew(SaveKit3Reader& reader, Array& target) const override
    {
        savekit3_detail::NestingScope nesting(reader);
        Array read;
        Shape shape{};
        std::array<bool, Rank> known{};
        const bool stored = ReadLevel(reader, 0, shape, known, read.items);
        // A level never reached (no rows, or no middle items) is empty.
        for (std::size_t level = 0; level < Rank; ++level)
            if (!known[level])
                shape[level] = 0;
        if (Count(shape) != read.items.size())
            read.items.clear();
        savekit3_detail::SetShape(read, shape);
        target = std::move(read);
        return stored;
    }
    void ReadElementsInto(SaveKit3Reader& reader, Array& target) const override
    {
        savekit3_detail::NestingScope nesting(reader);
        const Shape shape = savekit3_detail::ShapeOf(target);
        if (target.items.size() != Count(shape))
            SaveKit3Raise(SaveKit3ErrorKind::kArgument,
                          "The multi-dimensional array's items do not fill its shape.");
        ReadLevelInto(reader, shape, 0, target.items.begin());
    }

private:
    static std::size_t Count(const Shape& shape)
    {
        std::size_t count = 1;
        for (std::size_t length : shape)
            count *= length;
        return count;
    }
    // The items under one index of `level`.
    static std::size_t Stride(const Shape& shape, std::size_t level)
    {
        std::size_t stride = 1;
        for (std::size_t below = level + 1; below < Rank; ++below)
            stride *= shape[below];
        return stride;
    }

    static void WriteLevel(const Array& value, const Shape& shape, std::size_t level, std::size_t offset,
                           SaveKit3Writer& writer)
    {
        auto first = value.items.begin() + static_cast<std::ptrdiff_t>(offset);
        if (level + 1 == Rank)
        {
            savekit3_detail::WriteItems<Element>(writer, shape[level], first,
                                                 first + static_cast<std::ptrdiff_t>(shape[level]));
            return;
        }
        const std::size_t stride = Stride(shape, level);
        writer.StartWriteCollection(shape[level]);
        for (std::size_t i = 0; i < shape[level]; ++i)
        {
            writer.StartWriteCollectionItem(i);
            WriteLevel(value, shape, level + 1, offset + i * stride, writer);
            writer.EndWriteCollectionItem(i);
        }
        writer.EndWriteCollection();
    }

    // One stored level appended to `items`; its length must agree with the others of its level.
    // False for a stored null.
    static bool ReadLevel(SaveKit3Reader& reader, std::size_t level, Shape& shape,
                          std::array<bool, Rank>& known, std::vector<Element>& items)
    {
        std::size_t count = 0;
        bool stored = true;
        if (level + 1 == Rank)
        {
            const std::size_t before = items.size();
            stored = savekit3_detail::ReadItems<Element>(reader, [&](Element&& item)
                                                         { items.push_back(std::move(item)); });
            count = items.size() - before;
        }
        else
        {
            stored = !reader.ReadArrayStart();
            if (stored && reader.ReadArrayItemStart())
            {
                do
                {
                    savekit3_detail::NestingScope inner(reader);
                    ReadLevel(reader, level + 1, shape, known, items);
                    ++count;
                } while (!reader.ReadArrayItemEnd());
            }
            if (stored)
                reader.ReadArrayEnd();
        }
        if (!known[level])
        {
            known[level] = true;
            shape[level] = count;
        }
        else if (count != shape[level])
            SaveKit3Raise(SaveKit3ErrorKind::kFormat,
                          "The levels of a stored multi-dimensional array differ in length.");
        return stored;
    }

    template <typename Iterator>
    static void ReadLevelInto(SaveKit3Reader& reader, const Shape& shape, std::size_t level, Iterator first)
    {
        if (level + 1 == Rank)
        {
            savekit3_detail::ReadItemsInto<Element>(reader, shape[level], first);
            return;
        }
        if (reader.ReadArrayStart())
            savekit3_detail::RaiseStoredNullCollection();
        const std::size_t stride = Stride(shape, level);
        std::size_t read = 0;
        if (reader.ReadArrayItemStart())
        {
            do
            {
                if (read == shape[level])
                    savekit3_detail::RaiseStoredLonger(shape[level]);
                savekit3_detail::NestingScope inner(reader);
                ReadLevelInto(reader, shape, level + 1, first + static_cast<std::ptrdiff_t>(read * stride));
                ++read;
            } while (!reader.ReadArrayItemEnd());
        }
        if (read != shape[level])
            SaveKit3Raise(SaveKit3ErrorKind::kIndexOutOfRange,
                          "The stored array has " + std::to_string(read) +
                              " entries where the array it is read into has " + std::to_string(shape[level]) +
                              ".");
        reader.ReadArrayEnd();
    }
};

template <typename Array>
using SaveKit3Array2DType = SaveKit3NestedArrayType<Array, 2>;
template <typename Array>
using SaveKit3Array3DType = SaveKit3NestedArrayType<Array, 3>;

// An enumeration is stored as a 32-bit integer. One of another width cannot be stored so and
// raises kInvalidCast at its first save or load (nothing is written or read for it).
template <typename E>
class SaveKit3EnumType final : public SaveKit3TypeOf<E>
{
    using Underlying = std::underlying_type_t<E>;

public:
    SaveKit3EnumType() : SaveKit3TypeOf<E>(SaveKit3EnumInfo<E>::kFullName, SaveKit3EnumInfo<E>::kAssembly)
    {
        this->isPrimitive = true;
        if constexpr (sizeof(Underlying) != sizeof(std::int32_t))
            SaveKit3Raise(SaveKit3ErrorKind::kInvalidCast, "The enumeration " + this->FullName() +
                                                               " is not based on a 32-bit integer and cannot be saved.");
    }

    void Write(const E& value, SaveKit3Writer& writer) const override
    {
        writer.WritePrimitive(static_cast<std::int32_t>(value));
    }

    void ReadInto(SaveKit3Reader& reader, E& target) const override
    {
        target = static_cast<E>(static_cast<Underlying>(reader.ReadInt32()));
    }
};

template <typename T>
class SaveKit3StaticReflectedType final : public SaveKit3TypeOf<T>
{
public:
    SaveKit3StaticReflectedType() : SaveKit3TypeOf<T>(SaveKit3Members<T>::kFullName, SaveKit3Members<T>::kAssembly)
    {
        this->isReflectedType = true;
    }

    void Write(const T& value, SaveKit3Writer& writer) const override
    {
        writer.StartWriteObject();
        std::apply([&](const auto&... member) { (WriteMember(value, member, writer), ...); },
                   SaveKit3Members<T>::kMembers);
        writer.EndWriteObject();
    }

    void ReadInto(SaveKit3Reader& reader, T& target) const override
    {
        savekit3_detail::NestingScope nesting(reader);
        if (reader.ReadObjectStart())
            return;
        while (std::optional<std::string> name = reader.ReadPropertyName())
        {
            bool found = false;
            std::apply([&](const auto&... member) { ((found = found || ReadMember(target, member, *name, reader)), ...); },
                       SaveKit3Members<T>::kMembers);
            if (!found)
                reader.SkipValue();
        }
        reader.ReadObjectEnd();
    }

private:
    template <typename Value>
    static void WriteMember(const T& value, const SaveKit3StaticMember<T, Value>& member, SaveKit3Writer& writer)
    {
        writer.StartWriteProperty(member.name);
        SaveKit3Serializer<Value>().Write(value.*(member.pointer), writer);
        writer.EndWriteProperty();
    }

    template <typename Value>
    static bool ReadMember(T& target, const SaveKit3StaticMember<T, Value>& member, const std::string& name,
                           SaveKit3Reader& reader)
    {
        if (name != member.name)
            return false;
        SaveKit3Serializer<Value>().ReadInto(reader, target.*(member.pointer));
        return true;
    }
};

template <typename T>
std::unique_ptr<SaveKit3Type> SaveKit3MakeType()
{
    using namespace savekit3_detail;
    if constexpr (HasFactory<T>::value)
        return SaveKit3SerializerFactory<T>::Make();
    else if constexpr (IsVector<T>::value)
        return std::make_unique<SaveKit3ArrayType<T>>();
    else if constexpr (IsSet<T>::value)
        return std::make_unique<SaveKit3HashSetType<T>>();
    else if constexpr (IsMap<T>::value)
        return std::make_unique<SaveKit3DictionaryType<T>>();
    else if constexpr (IsStack<T>::value || IsQueue<T>::value || IsStdArray<T>::value)
        return std::make_unique<SaveKit3SequenceType<T>>();
    else if constexpr (IsArray2D<T>::value)
        return std::make_unique<SaveKit3Array2DType<T>>();
    else if constexpr (IsArray3D<T>::value)
        return std::make_unique<SaveKit3Array3DType<T>>();
    else if constexpr (std::is_enum_v<T>)
        return std::make_unique<SaveKit3EnumType<T>>();
    else if constexpr (HasMembers<T>::value)
        return std::make_unique<SaveKit3StaticReflectedType<T>>();
    else if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string> || std::is_same_v<T, scripting::Decimal>)
    {
        // A fixed type always has a registered serializer; reaching this is a broken registry.
        SaveKit3Raise(SaveKit3ErrorKind::kTypeLoad, "A fixed type of the save kit has no serializer.");
    }
    else
        static_assert(kAlwaysFalse<T>, "the save kit has no serializer for this type: list its members with "
                                       "SaveKit3Members or use a collection of saveable types");
}

template <typename T>
const SaveKit3TypeOf<T>& SaveKit3TypeRegistry::GetOrCreate()
{
    // The serializer of T, remembered per registry: every member write and read asks for it, and a
    // look-up by type hashes the type's name. Main thread only, like the registry.
    static const SaveKit3Type* cached = nullptr;
    static std::uint64_t cachedGeneration = 0;
    if (cached != nullptr && cachedGeneration == Generation())
        return static_cast<const SaveKit3TypeOf<T>&>(*cached);
    const SaveKit3Type* found = TryGet(typeid(T));
    if (found == nullptr)
        found = &Add(SaveKit3MakeType<T>());
    cached = found;
    cachedGeneration = Generation();
    return static_cast<const SaveKit3TypeOf<T>&>(*found);
}

namespace savekit3_detail
{
// Calls `visit(value)` with the member of `object` stored under `name`; kMissingMember naming the
// member and the type when it has none of that name.
template <typename T, typename Visit>
void VisitMemberByName(std::string_view name, const T& object, Visit&& visit)
{
    static_assert(HasMembers<T>::value, "a named-member write needs a type that lists its members");
    bool found = false;
    std::apply(
        [&](const auto&... member)
        {
            ((
                 [&]
                 {
                     if (!found && name == member.name)
                     {
                         found = true;
                         visit(object.*(member.pointer));
                     }
                 }()),
             ...);
        },
        SaveKit3Members<T>::kMembers);
    if (!found)
        SaveKit3Raise(SaveKit3ErrorKind::kMissingMember, "The type " + std::string(SaveKit3Members<T>::kFullName) +
                                                             " has no member " + std::string(name) + ".");
}
} // namespace savekit3_detail

template <typename T>
void SaveKit3Writer::WritePrivateField(std::string_view name, const T& object)
{
    savekit3_detail::VisitMemberByName(name, object, [&](const auto& value) { WriteProperty(name, value); });
}
