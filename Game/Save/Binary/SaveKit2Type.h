#pragma once

// The per-type handlers of the tagged binary kit and their table. Every stored value is written and
// read by the handler of its type: one object per served type, holding its identity only (the
// served C++ type, the type text its 32-bit hash is taken over, and its key byte, 255 for none).
// A handler's record has no framing of its own; the entry around it carries the type's hash.
//
// The platform's "object" is `std::any`: an untyped read (SaveKit2Reader::ReadObject) returns the
// value boxed in one, and a handler's untyped Write takes one (a value of another type than the
// handler serves is kInvalidCast). Typed reads and writes go through `SaveKit2TypeOf<T>` without
// boxing, and whole arrays of fixed-size numbers move as one block of bytes.
//
// Every enumeration type shares the handler of the enumeration base type (`SaveKit2Enum`, key 32):
// its values are stored as their int32 and read back as int32, which a typed read converts to the
// requested enumeration. An enumeration whose underlying type is wider than int32 cannot be stored.
//
// The table is filled on first use by the kit's type registration (`SaveKit2EnsureInitialised`):
// the handlers of this area (numbers, text, dates, objects, enumerations) unless a higher area
// installs the full registration of every handler. Lookups by type, hash and key byte share a
// one-entry last-found slot; by hash and key byte they walk the table in registration order.
// Main thread only; handlers live until the table is rebuilt.

#include "Game/Save/Binary/SaveKit2BinaryStream.h"
#include "Game/Save/Binary/SaveKit2Format.h"

#include <any>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <queue>
#include <stack>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class SaveKit2Writer;
class SaveKit2Reader;

// The served type of the enumeration handler (the enumeration base type).
struct SaveKit2Enum
{
};

// An array of any rank (1 to 3 when stored): the length of each dimension and the elements with the
// last index running fastest. Stored with its rank and upper bounds; a std::vector is the
// one-dimensional array stored with its count.
template <typename T>
struct SaveKit2Array
{
    std::vector<std::int32_t> lengths;
    std::vector<T> elements;
    bool operator==(const SaveKit2Array&) const = default;
};

// The result of an untyped dictionary read: the pairs in stored order.
using SaveKit2ObjectDictionary = std::vector<std::pair<std::any, std::any>>;

class SaveKit2Type
{
public:
    virtual ~SaveKit2Type() = default;
    SaveKit2Type(const SaveKit2Type&) = delete;
    SaveKit2Type& operator=(const SaveKit2Type&) = delete;

    std::type_index Type() const { return m_Type; }
    const std::string& TypeText() const { return m_TypeText; }
    std::int32_t Hash() const { return m_Hash; }
    std::uint8_t KeyByte() const { return m_KeyByte; }

    // Writes the value's record. Base: logs the unsupported-type error and writes nothing.
    virtual void Write(const std::any& value, SaveKit2Writer& writer) const;
    // Reads one record into a new value. Base: logs the same error and returns an empty value.
    virtual std::any Read(SaveKit2Reader& reader) const;
    // Reads one record into an existing object. Base: logs that the handler cannot fill objects.
    virtual void Fill(SaveKit2Reader& reader, std::any& target) const;
    // An untyped collection (array, list, hash set, queue or stack) of the values Read returns.
    virtual std::any ReadCollection(SaveKit2Reader& reader, SaveKit2CollectionCode code) const;
    // An untyped array of any rank (SaveKit2Array of the values Read returns).
    virtual std::any ReadArrayOfRank(SaveKit2Reader& reader) const;

    // ---- the table ----
    // Stores a handler under its served type, replacing an earlier one in its place.
    static const SaveKit2Type& Register(std::unique_ptr<SaveKit2Type> handler);
    static const SaveKit2Type* TypeFor(std::type_index type);
    template <typename T>
    static const SaveKit2Type* TypeFor();
    static const SaveKit2Type* TypeForHash(std::int32_t hash);
    static const SaveKit2Type* TypeForKey(std::uint8_t key);
    // The shared enumeration handler (served type SaveKit2Enum), also for enumerations the table lacks.
    static const SaveKit2Type& EnumHandler();
    static std::size_t Count();
    // Every handler in registration order.
    static std::vector<const SaveKit2Type*> All();
    // Drops the table and the initialisation flag; the next use registers again.
    static void ResetTable();

protected:
    SaveKit2Type(std::type_index type, std::string typeText, std::uint8_t keyByte = kSaveKit2NoKeyByte);

private:
    std::type_index m_Type;
    std::string m_TypeText;
    std::int32_t m_Hash;
    std::uint8_t m_KeyByte;
};

namespace savekit2_detail
{
// What a value of T is stored as: enumerations as their int32, everything else as itself.
template <typename T, bool = std::is_enum_v<T>>
struct StoredAs
{
    using type = T;
};
template <typename T>
struct StoredAs<T, true>
{
    using type = std::int32_t;
};
template <typename T>
using Stored = typename StoredAs<T>::type;

template <typename T>
Stored<T> ToStored(const T& value)
{
    if constexpr (std::is_enum_v<T>)
    {
        static_assert(sizeof(T) <= sizeof(std::int32_t), "an enumeration wider than int32 cannot be stored");
        return static_cast<std::int32_t>(value);
    }
    else
        return value;
}

template <typename T>
T FromStored(const Stored<T>& value)
{
    if constexpr (std::is_enum_v<T>)
        return static_cast<T>(value);
    else
        return value;
}

template <typename T, typename = void>
struct IsHashable : std::false_type
{
};
template <typename T>
struct IsHashable<T, std::void_t<decltype(std::hash<T>{}(std::declval<const T&>()))>> : std::true_type
{
};
} // namespace savekit2_detail

// A handler whose values are T (the served type may differ: the enumeration handler reads int32).
template <typename T>
class SaveKit2TypeOf : public SaveKit2Type
{
public:
    virtual void WriteValue(const T& value, SaveKit2Writer& writer) const = 0;
    virtual T ReadValue(SaveKit2Reader& reader) const = 0;
    // Whole runs of values (arrays); fixed-size numbers override these with one block copy.
    virtual void WriteValues(const T* values, std::size_t count, SaveKit2Writer& writer) const
    {
        for (std::size_t i = 0; i < count; ++i)
            WriteValue(values[i], writer);
    }
    virtual void ReadValues(T* out, std::size_t count, SaveKit2Reader& reader) const
    {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = ReadValue(reader);
    }

    void Write(const std::any& value, SaveKit2Writer& writer) const override;
    std::any Read(SaveKit2Reader& reader) const override;
    std::any ReadCollection(SaveKit2Reader& reader, SaveKit2CollectionCode code) const override;
    std::any ReadArrayOfRank(SaveKit2Reader& reader) const override;

protected:
    SaveKit2TypeOf(std::type_index type, std::string typeText, std::uint8_t keyByte = kSaveKit2NoKeyByte)
        : SaveKit2Type(type, std::move(typeText), keyByte)
    {
    }
};

// The collection kinds and their codes.
template <typename C>
struct SaveKit2CollectionTraits
{
    static constexpr bool kIsCollection = false;
};
template <typename T>
struct SaveKit2CollectionTraits<std::vector<T>>
{
    static constexpr bool kIsCollection = true;
    static constexpr SaveKit2CollectionCode kCode = SaveKit2CollectionCode::kArray;
    using Value = T;
};
template <typename T>
struct SaveKit2CollectionTraits<SaveKit2Array<T>>
{
    static constexpr bool kIsCollection = true;
    static constexpr SaveKit2CollectionCode kCode = SaveKit2CollectionCode::kArray;
    using Value = T;
};
template <typename T>
struct SaveKit2CollectionTraits<std::list<T>>
{
    static constexpr bool kIsCollection = true;
    static constexpr SaveKit2CollectionCode kCode = SaveKit2CollectionCode::kList;
    using Value = T;
};
template <typename T>
struct SaveKit2CollectionTraits<std::unordered_set<T>>
{
    static constexpr bool kIsCollection = true;
    static constexpr SaveKit2CollectionCode kCode = SaveKit2CollectionCode::kHashSet;
    using Value = T;
};
template <typename T>
struct SaveKit2CollectionTraits<std::queue<T>>
{
    static constexpr bool kIsCollection = true;
    static constexpr SaveKit2CollectionCode kCode = SaveKit2CollectionCode::kQueue;
    using Value = T;
};
template <typename T>
struct SaveKit2CollectionTraits<std::stack<T>>
{
    static constexpr bool kIsCollection = true;
    static constexpr SaveKit2CollectionCode kCode = SaveKit2CollectionCode::kStack;
    using Value = T;
};
template <typename K, typename V>
struct SaveKit2CollectionTraits<std::unordered_map<K, V>>
{
    static constexpr bool kIsCollection = true;
    static constexpr SaveKit2CollectionCode kCode = SaveKit2CollectionCode::kDictionary;
    using Key = K;
    using Value = V;
};
template <typename C>
inline constexpr bool kSaveKit2IsCollection = SaveKit2CollectionTraits<C>::kIsCollection;

template <typename T>
const SaveKit2Type* SaveKit2Type::TypeFor()
{
    const SaveKit2Type* handler = TypeFor(std::type_index(typeid(T)));
    if constexpr (std::is_enum_v<T>)
        return handler ? handler : &EnumHandler();
    return handler;
}

// ---- registration ----
using SaveKit2Registration = void (*)();
// Runs the registration once (a new table, then the flag set); every new settings object and the
// first lookup call it.
void SaveKit2EnsureInitialised();
bool SaveKit2IsInitialised();
// The registration the kit runs; null restores this area's own (SaveKit2RegisterCoreTypes).
void SaveKit2SetRegistration(SaveKit2Registration registration);
// Registers the handlers of this area in their place in the table's order: date and time,
// enumerations, then bool, byte, char, decimal, double, float, int, long, object, sbyte, short,
// string, uint, ulong, ushort. The full registration calls them one by one (SaveKit2CoreTypes.h).
void SaveKit2RegisterCoreTypes();
