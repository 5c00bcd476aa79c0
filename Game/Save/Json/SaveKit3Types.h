#pragma once

// The serializers built from a C++ type when it is first saved or loaded, and
// `SaveKit3TypeRegistry::GetOrCreate`:
// - the fixed types (integers of every width, float, double, the class library's decimal, bool,
//   char16_t, std::string, byte vectors), registered from the one list in SaveKit3FixedTypes.cpp;
// - enumerations, stored as their integer value, named through `SaveKit3EnumInfo<E>`;
// - std::vector<T> as an array (`[a,b]`), std::set<T> as a hash set, std::queue<T> front first,
//   std::stack<T> top first (and read back with the same top), std::array<T, N> (a stored count
//   other than N is a format error), SaveKit3Array2D<T> as one inner array per row (rows of unequal
//   length are a format error), std::map<K, V> and std::unordered_map<K, V> as dictionaries
//   (`{key:value}`, a text key written as a string, a number key as bare digits);
// - structures that list their members through `SaveKit3Members<T>` (reflected types): written as
//   an object of `"name":value` members in the listed order; a read sets the members it finds,
//   skips stored members the type does not have and leaves the others as they were.
// Element and member serializers are looked up at each use, so a type may contain itself through a
// collection. Reads of collections and structures count their nesting (SaveKit3Reader::EnterNested).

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

// A member of a reflected structure: its stored name and its pointer.
template <typename Owner, typename Value>
struct SaveKit3Member
{
    const char* name;
    Value Owner::*pointer;
};

// Specialise with `kFullName`, `kAssembly` and `static constexpr auto kMembers = std::make_tuple(
// SaveKit3Member<T, int>{"score", &T::score}, ...)` to make T a reflected type.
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
inline constexpr bool kAlwaysFalse = false;

// The container under a stack or queue adaptor.
template <typename Adaptor>
struct AdaptorAccess : Adaptor
{
    static const typename Adaptor::container_type& Of(const Adaptor& adaptor)
    {
        return adaptor.*(&AdaptorAccess::c);
    }
};

// Writes [item, item, ...] from a range.
template <typename Element, typename Iterator>
void WriteItems(SaveKit3Writer& writer, std::size_t count, Iterator first, Iterator last)
{
    const SaveKit3TypeOf<Element>& element = SaveKit3TypeRegistry::GetOrCreate<Element>();
    writer.BeginArray(count);
    std::size_t index = 0;
    for (; first != last; ++first, ++index)
    {
        writer.BeginArrayItem(index);
        element.Write(*first, writer);
        writer.EndArrayItem(index);
    }
    writer.EndArray();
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
    SaveKit3ArrayType()
        : SaveKit3TypeOf<Vector>(SaveKit3Serializer<Element>().FullName() + "[]", AssemblyOf())
    {
        this->isCollection = true;
        this->isValueType = false;
    }

    void Write(const Vector& value, SaveKit3Writer& writer) const override
    {
        savekit3_detail::WriteItems<Element>(writer, value.size(), value.begin(), value.end());
    }

    void ReadInto(SaveKit3Reader& reader, Vector& target) const override
    {
        savekit3_detail::NestingScope nesting(reader);
        target.clear();
        savekit3_detail::ReadItems<Element>(reader,
                                            [&](Element&& item) { target.push_back(std::move(item)); });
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
        : SaveKit3TypeOf<Set>("System.Collections.Generic.HashSet`1[[" +
                                  SaveKit3Serializer<Element>().TypeName() + "]]",
                              "System.Core")
    {
        this->isCollection = true;
        this->isValueType = false;
    }

    void Write(const Set& value, SaveKit3Writer& writer) const override
    {
        savekit3_detail::WriteItems<Element>(writer, value.size(), value.begin(), value.end());
    }

    void ReadInto(SaveKit3Reader& reader, Set& target) const override
    {
        savekit3_detail::NestingScope nesting(reader);
        target.clear();
        savekit3_detail::ReadItems<Element>(reader, [&](Element&& item) { target.insert(std::move(item)); });
    }
};

template <typename Map>
class SaveKit3DictionaryType final : public SaveKit3TypeOf<Map>
{
    using Key = typename Map::key_type;
    using Value = typename Map::mapped_type;

public:
    SaveKit3DictionaryType()
        : SaveKit3TypeOf<Map>("System.Collections.Generic.Dictionary`2[[" +
                                  SaveKit3Serializer<Key>().TypeName() + "],[" +
                                  SaveKit3Serializer<Value>().TypeName() + "]]",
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
        writer.BeginMap(value.size());
        std::size_t index = 0;
        for (const auto& [k, v] : value)
        {
            writer.BeginMapKey(index);
            key.Write(k, writer);
            writer.EndMapKey(index);
            writer.BeginMapValue(index);
            mapped.Write(v, writer);
            writer.EndMapValue(index);
            ++index;
        }
        writer.EndMap();
    }

    void ReadInto(SaveKit3Reader& reader, Map& target) const override
    {
        savekit3_detail::NestingScope nesting(reader);
        const SaveKit3TypeOf<Key>& key = SaveKit3Serializer<Key>();
        const SaveKit3TypeOf<Value>& mapped = SaveKit3Serializer<Value>();
        target.clear();
        if (reader.ReadMapStart())
            return;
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
            return SaveKit3Serializer<Element>().FullName() + "[" +
                   std::to_string(std::tuple_size_v<Collection>) + "]";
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

    void ReadInto(SaveKit3Reader& reader, Collection& target) const override
    {
        using namespace savekit3_detail;
        NestingScope nesting(reader);
        std::vector<Element> items;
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
                SaveKit3Raise(SaveKit3ErrorKind::kFormat,
                              "The stored collection has " + std::to_string(items.size()) + " items, but " +
                                  std::to_string(target.size()) + " are expected.");
            std::move(items.begin(), items.end(), target.begin());
        }
    }
};

template <typename Array>
class SaveKit3Array2DType final : public SaveKit3TypeOf<Array>
{
    using Element = typename decltype(Array::items)::value_type;

public:
    SaveKit3Array2DType()
        : SaveKit3TypeOf<Array>(SaveKit3Serializer<Element>().FullName() + "[,]", "mscorlib")
    {
        this->isCollection = true;
        this->isValueType = false;
    }

    void Write(const Array& value, SaveKit3Writer& writer) const override
    {
        if (value.items.size() != value.rows * value.columns)
            SaveKit3Raise(SaveKit3ErrorKind::kArgument,
                          "The two-dimensional array's items do not fill its rows.");
        writer.BeginArray(value.rows);
        for (std::size_t row = 0; row < value.rows; ++row)
        {
            writer.BeginArrayItem(row);
            auto first = value.items.begin() + static_cast<std::ptrdiff_t>(row * value.columns);
            savekit3_detail::WriteItems<Element>(writer, value.columns, first,
                                                 first + static_cast<std::ptrdiff_t>(value.columns));
            writer.EndArrayItem(row);
        }
        writer.EndArray();
    }

    void ReadInto(SaveKit3Reader& reader, Array& target) const override
    {
        savekit3_detail::NestingScope nesting(reader);
        Array read;
        if (!reader.ReadArrayStart() && reader.ReadArrayItemStart())
        {
            do
            {
                savekit3_detail::NestingScope inner(reader);
                std::size_t before = read.items.size();
                savekit3_detail::ReadItems<Element>(reader, [&](Element&& item)
                                                    { read.items.push_back(std::move(item)); });
                std::size_t columns = read.items.size() - before;
                if (read.rows == 0)
                    read.columns = columns;
                else if (columns != read.columns)
                    SaveKit3Raise(SaveKit3ErrorKind::kFormat,
                                  "The rows of a stored two-dimensional array differ in length.");
                ++read.rows;
            } while (!reader.ReadArrayItemEnd());
        }
        reader.ReadArrayEnd();
        target = std::move(read);
    }
};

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
            SaveKit3Raise(SaveKit3ErrorKind::kInvalidCast,
                          "The enumeration " + this->FullName() +
                              " is not based on a 32-bit integer and cannot be saved.");
    }

    void Write(const E& value, SaveKit3Writer& writer) const override
    {
        writer.WriteValue(static_cast<std::int32_t>(value));
    }

    void ReadInto(SaveKit3Reader& reader, E& target) const override
    {
        target = static_cast<E>(static_cast<Underlying>(reader.ReadInt32()));
    }
};

template <typename T>
class SaveKit3ReflectedType final : public SaveKit3TypeOf<T>
{
public:
    SaveKit3ReflectedType() : SaveKit3TypeOf<T>(SaveKit3Members<T>::kFullName, SaveKit3Members<T>::kAssembly)
    {
        this->isReflectedType = true;
    }

    void Write(const T& value, SaveKit3Writer& writer) const override
    {
        writer.BeginObject();
        std::apply([&](const auto&... member) { (WriteMember(value, member, writer), ...); },
                   SaveKit3Members<T>::kMembers);
        writer.EndObject();
    }

    void ReadInto(SaveKit3Reader& reader, T& target) const override
    {
        savekit3_detail::NestingScope nesting(reader);
        if (reader.ReadObjectStart())
            return;
        while (std::optional<std::string> name = reader.ReadPropertyName())
        {
            bool found = false;
            std::apply([&](const auto&... member)
                       { ((found = found || ReadMember(target, member, *name, reader)), ...); },
                       SaveKit3Members<T>::kMembers);
            if (!found)
                reader.SkipValue();
        }
        reader.ReadObjectEnd();
    }

private:
    template <typename Value>
    static void WriteMember(const T& value, const SaveKit3Member<T, Value>& member, SaveKit3Writer& writer)
    {
        writer.BeginProperty(member.name);
        SaveKit3Serializer<Value>().Write(value.*(member.pointer), writer);
        writer.EndProperty();
    }

    template <typename Value>
    static bool ReadMember(T& target, const SaveKit3Member<T, Value>& member, const std::string& name,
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
    else if constexpr (std::is_enum_v<T>)
        return std::make_unique<SaveKit3EnumType<T>>();
    else if constexpr (HasMembers<T>::value)
        return std::make_unique<SaveKit3ReflectedType<T>>();
    else if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string> ||
                       std::is_same_v<T, scripting::Decimal>)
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
        SaveKit3Raise(SaveKit3ErrorKind::kMissingMember, "The type " +
                                                             std::string(SaveKit3Members<T>::kFullName) +
                                                             " has no member " + std::string(name) + ".");
}
} // namespace savekit3_detail

template <typename T>
void SaveKit3Writer::WriteMemberByName(std::string_view name, const T& object)
{
    savekit3_detail::VisitMemberByName(name, object, [&](const auto& value) { WriteProperty(name, value); });
}
