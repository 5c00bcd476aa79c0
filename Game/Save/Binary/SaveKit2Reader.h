#pragma once

// SaveKit2Reader: finds, checks and reads entries of the tagged binary format (SaveKit2Format.h)
// from the storage of its settings or from given bytes. Walks seek from entry to entry by their
// lengths, so finding a tag never reads a payload; a `SaveKit2CachedFile` of the full path lets it
// seek straight to the entry.
//
// Stored data is never trusted: an entry length that does not move past its field or runs past the
// target, a count, rank or bound that the bytes left cannot hold, a header byte of no meaning, a
// key byte without a handler and polymorphic records nested past 64 levels raise the format
// exception (kFormat); a field cut short raises kEndOfStream. Each count allows at least one byte
// per element, so no read allocates more than the target could describe, and every walk ends in
// time linear in the target's length.
//
// Misuse is logged and the read goes on: a missing tag returns the default value and reads
// nothing; a type without a handler or a header that does not match is logged. A reader lives for
// one operation. Main thread only.

#include "Game/Save/Binary/SaveKit2Errors.h"
#include "Game/Save/Binary/SaveKit2Format.h"
#include "Game/Save/Binary/SaveKit2Settings.h"
#include "Game/Save/Binary/SaveKit2Storage.h"
#include "Game/Save/Binary/SaveKit2Type.h"

#include <any>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class SaveKit2Writer;

// Every tag's value, as `LoadAll` found them.
class SaveKit2Data
{
public:
    void Set(const std::string& tag, std::any value) { m_Values[tag] = std::move(value); }
    bool Contains(const std::string& tag) const { return m_Values.count(tag) != 0; }
    // The value under the tag, or an empty value.
    const std::any& Get(const std::string& tag) const;
    std::vector<std::string> Tags() const;
    std::size_t Count() const { return m_Values.size(); }

private:
    std::map<std::string, std::any> m_Values;
};

class SaveKit2Reader
{
public:
    // Raises the platform failures of opening (a missing file: kFileNotFound).
    explicit SaveKit2Reader(const SaveKit2Settings& settings);
    SaveKit2Reader(std::vector<std::uint8_t> bytes, const SaveKit2Settings& settings);
    ~SaveKit2Reader();
    SaveKit2Reader(const SaveKit2Reader&) = delete;
    SaveKit2Reader& operator=(const SaveKit2Reader&) = delete;

    static std::unique_ptr<SaveKit2Reader> Open(const SaveKit2Settings& settings);
    static std::unique_ptr<SaveKit2Reader> Open(const std::string& identifier);
    static std::unique_ptr<SaveKit2Reader> Open(const std::string& identifier,
                                                const SaveKit2Settings& settings);
    static std::unique_ptr<SaveKit2Reader> Open(std::vector<std::uint8_t> bytes,
                                                const SaveKit2Settings& settings);

    // ---- typed reads ----
    // The value (or collection) under the tag; the default value when the tag is missing.
    template <typename T>
    T Read(const std::string& tag);
    // The value at the current position through `handler` (decrypted when the settings say so).
    template <typename T>
    T Read(const SaveKit2Type* handler);
    template <typename C>
    C ReadCollection(const SaveKit2Type* valueHandler, const SaveKit2Type* keyHandler);
    // A typed read of one value inside a record (records are always plain).
    template <typename T>
    T ReadValue();
    template <typename T>
    void ReadInto(const std::string& tag, T& target);

    // ---- untyped reads ----
    // The value under the tag (kind and types from its header), or an empty value.
    std::any ReadObject(const std::string& tag);
    std::any ReadObject();
    // Reads the entry at the current position into `target` through its handler's Fill.
    void ReadInto(std::any& target);
    void ReadInto(const std::string& tag, std::any& target);
    // Untyped payloads through an element handler (SaveKit2Array, std::list, SaveKit2ObjectDictionary).
    std::any ReadArray(const SaveKit2Type* handler);
    std::any ReadList(const SaveKit2Type* handler);
    std::any ReadDictionary(const SaveKit2Type* keyHandler, const SaveKit2Type* valueHandler);
    // The stream's bytes from the position on.
    std::vector<std::uint8_t> ReadAllBytes();
    // One length byte n, then n bytes.
    std::vector<std::uint8_t> ReadShortBytes();

    SaveKit2Data LoadAll();
    std::vector<std::string> GetTags();
    // Raises kDuplicateKey for a tag met twice.
    std::map<std::string, DI2Header> ReadAllHeaders();

    // ---- format level ----
    std::int64_t Length() const { return m_Storage->Length(); }
    void Reset();
    bool NextTag();
    void SkipEntry();
    bool FindTag(const std::string& tag);
    bool TagExists(const std::string& tag);
    bool TagExists() { return TagExists(m_Settings.Tag()); }
    DI2Header ReadHeader();
    // Finds the tag and checks its header against the requested collection kind and handlers; false
    // (after logging) when the tag is missing or the entry was written as another kind or by another
    // handler, and the caller then reads nothing. With `readWith`, a single value the object handler
    // stored (a value boxed with its type's hash) is accepted too: `readWith` is then that handler.
    bool CheckHeader(SaveKit2CollectionCode code, const SaveKit2Type* valueHandler,
                     const SaveKit2Type* keyHandler, const std::string& tag,
                     const SaveKit2Type** readWith = nullptr);
    bool CopyEntriesExcept(const std::unordered_set<std::string>& tags, SaveKit2Writer& writer);
    bool CopyEntriesExcept(const std::string& tag, SaveKit2Writer& writer);
    bool RenameTag(const std::string& oldTag, const std::string& newTag, SaveKit2Writer& writer);
    void CacheTags();

    // A stored count, checked against the bytes left (at least `bytesEach` per element).
    std::int32_t ReadCount(std::size_t bytesEach = 1);
    // Polymorphic records call these around a nested read; past the limit is kFormat.
    void EnterNested();
    void LeaveNested() { --m_Depth; }

    template <typename Body>
    auto WithPayload(bool encrypted, Body&& body);

    SaveKit2BinaryReader& Binary() { return m_Binary; }
    SaveKit2Settings& Settings() { return m_Settings; }
    const SaveKit2TagRecord& Current() const { return m_Record; }
    void Dispose();

    // Plain reads (no decryption): handlers use them inside a payload.
    template <typename T>
    T ReadPlain(const SaveKit2Type* handler);
    template <typename T>
    void ReadElements(T* out, std::size_t count, const SaveKit2Type* handler);
    template <typename C>
    C ReadCollectionPlain(const SaveKit2Type* valueHandler, const SaveKit2Type* keyHandler);
    template <typename T>
    SaveKit2Array<T> ReadArrayPlain(const SaveKit2Type* handler);

private:
    std::any ReadObjectAt(const DI2Header& header);
    // `Read<std::any>`: the entry's value through the handler its header names; empty (logged)
    // when the tag is missing.
    std::any ReadStoredObject(const std::string& tag);
    void LogMissingTag(const std::string& tag) const;
    std::vector<std::uint8_t> Decrypt(const std::vector<std::uint8_t>& cipher) const;
    // Copies [from, to) of the stream to the writer in pieces of `piece` bytes.
    void CopyRange(std::int64_t from, std::int64_t to, SaveKit2Writer& writer, std::size_t piece);

    SaveKit2Settings m_Settings;
    std::unique_ptr<SaveKit2Storage> m_Storage;
    SaveKit2BinaryReader m_Binary;
    SaveKit2CachedFile* m_CachedFile = nullptr;
    SaveKit2TagRecord m_Record;
    int m_Depth = 0;
};

// ---- templates ----

template <typename Body>
auto SaveKit2Reader::WithPayload(bool encrypted, Body&& body)
{
    if (!encrypted)
        return body(*this);
    std::int32_t count = ReadCount();
    std::vector<std::uint8_t> plain = Decrypt(m_Binary.ReadBytes(static_cast<std::size_t>(count)));
    SaveKit2Settings innerSettings(SaveKit2Location::kMemory);
    innerSettings.encrypt = false;
    innerSettings.encryptionType = m_Settings.encryptionType;
    SaveKit2Reader inner(std::move(plain), innerSettings);
    inner.m_Depth = m_Depth;
    return body(inner);
}

template <typename T>
T SaveKit2Reader::Read(const std::string& tag)
{
    if constexpr (kSaveKit2IsCollection<T>)
    {
        using Traits = SaveKit2CollectionTraits<T>;
        const SaveKit2Type* valueHandler = SaveKit2Type::TypeFor<typename Traits::Value>();
        const SaveKit2Type* keyHandler = nullptr;
        if constexpr (Traits::kCode == SaveKit2CollectionCode::kDictionary)
            keyHandler = SaveKit2Type::TypeFor<typename Traits::Key>();
        if (!CheckHeader(Traits::kCode, valueHandler, keyHandler, tag))
            return T{};
        return ReadCollection<T>(valueHandler, keyHandler);
    }
    else if constexpr (std::is_same_v<T, std::any>)
        return ReadStoredObject(tag);
    else
    {
        const SaveKit2Type* handler = SaveKit2Type::TypeFor<T>();
        const SaveKit2Type* readWith = handler;
        if (!CheckHeader(SaveKit2CollectionCode::kNone, handler, nullptr, tag, &readWith))
            return T{};
        return Read<T>(readWith);
    }
}

template <typename T>
T SaveKit2Reader::Read(const SaveKit2Type* handler)
{
    return WithPayload(m_Settings.encrypt,
                       [&](SaveKit2Reader& reader) { return reader.ReadPlain<T>(handler); });
}

template <typename C>
C SaveKit2Reader::ReadCollection(const SaveKit2Type* valueHandler, const SaveKit2Type* keyHandler)
{
    return WithPayload(m_Settings.encrypt, [&](SaveKit2Reader& reader)
                       { return reader.ReadCollectionPlain<C>(valueHandler, keyHandler); });
}

template <typename T>
T SaveKit2Reader::ReadValue()
{
    return ReadPlain<T>(SaveKit2Type::TypeFor<T>());
}

template <typename T>
void SaveKit2Reader::ReadInto(const std::string& tag, T& target)
{
    const SaveKit2Type* handler = SaveKit2Type::TypeFor<T>();
    if (!CheckHeader(SaveKit2CollectionCode::kNone, handler, nullptr, tag))
        return;
    if (handler == nullptr)
    {
        SaveKit2LogError(std::string("no handler for the type ") + typeid(T).name());
        return;
    }
    std::any boxed(target);
    WithPayload(m_Settings.encrypt, [&](SaveKit2Reader& reader) { handler->Fill(reader, boxed); });
    if (const T* filled = std::any_cast<T>(&boxed))
        target = *filled;
}

template <typename T>
T SaveKit2Reader::ReadPlain(const SaveKit2Type* handler)
{
    using savekit2_detail::Stored;
    if (handler == nullptr)
    {
        SaveKit2LogError(std::string("no handler for the type ") + typeid(T).name());
        return T{};
    }
    if constexpr (std::is_same_v<T, std::any>)
        return handler->Read(*this);
    else
    {
        if (auto* typed = dynamic_cast<const SaveKit2TypeOf<Stored<T>>*>(handler))
            return savekit2_detail::FromStored<T>(typed->ReadValue(*this));
        std::any value = handler->Read(*this);
        if (const Stored<T>* stored = std::any_cast<Stored<T>>(&value))
            return savekit2_detail::FromStored<T>(*stored);
        if constexpr (std::is_pointer_v<T>)
            if (!value.has_value())
                return nullptr;
        SaveKit2Raise(SaveKit2ErrorKind::kInvalidCast,
                      std::string("The stored value is not a ") + typeid(T).name() + ".");
    }
}

template <typename T>
void SaveKit2Reader::ReadElements(T* out, std::size_t count, const SaveKit2Type* handler)
{
    if constexpr (!std::is_enum_v<T>)
    {
        if (auto* typed = dynamic_cast<const SaveKit2TypeOf<T>*>(handler))
        {
            typed->ReadValues(out, count, *this);
            return;
        }
    }
    for (std::size_t i = 0; i < count; ++i)
        out[i] = ReadPlain<T>(handler);
}

template <typename T>
SaveKit2Array<T> SaveKit2Reader::ReadArrayPlain(const SaveKit2Type* handler)
{
    std::int32_t rank = m_Binary.ReadInt32();
    if (rank < 1 || rank > 3)
        SaveKit2RaiseFormat("an array of rank " + std::to_string(rank));
    SaveKit2Array<T> array;
    std::uint64_t total = 1;
    for (std::int32_t d = 0; d < rank; ++d)
    {
        std::int32_t upper = m_Binary.ReadInt32();
        if (upper < -1 || upper == 0x7FFFFFFF)
            SaveKit2RaiseFormat("an array dimension's upper bound of " + std::to_string(upper));
        array.lengths.push_back(upper + 1);
        total *= static_cast<std::uint64_t>(upper + 1);
        if (total > static_cast<std::uint64_t>(m_Binary.Remaining()))
            SaveKit2RaiseFormat("an array's elements run past the end of the data");
    }
    if constexpr (std::is_same_v<T, bool>)
    {
        array.elements.resize(static_cast<std::size_t>(total));
        for (std::size_t i = 0; i < total; ++i)
            array.elements[i] = ReadPlain<bool>(handler);
    }
    else
    {
        array.elements.resize(static_cast<std::size_t>(total));
        ReadElements(array.elements.data(), array.elements.size(), handler);
    }
    return array;
}

template <typename C>
C SaveKit2Reader::ReadCollectionPlain(const SaveKit2Type* valueHandler, const SaveKit2Type* keyHandler)
{
    using Traits = SaveKit2CollectionTraits<C>;
    using Value = typename Traits::Value;
    C result{};
    if constexpr (std::is_same_v<C, std::vector<Value>>)
    {
        std::int32_t count = ReadCount();
        result.resize(static_cast<std::size_t>(count));
        if constexpr (std::is_same_v<Value, bool>)
            for (std::int32_t i = 0; i < count; ++i)
                result[static_cast<std::size_t>(i)] = ReadPlain<bool>(valueHandler);
        else
            ReadElements(result.data(), result.size(), valueHandler);
    }
    else if constexpr (std::is_same_v<C, SaveKit2Array<Value>>)
        result = ReadArrayPlain<Value>(valueHandler);
    else if constexpr (Traits::kCode == SaveKit2CollectionCode::kDictionary)
    {
        m_Binary.ReadByte();
        m_Binary.ReadByte();
        std::int32_t count = ReadCount(2);
        for (std::int32_t i = 0; i < count; ++i)
        {
            auto key = ReadPlain<typename Traits::Key>(keyHandler);
            auto value = ReadPlain<Value>(valueHandler);
            result[std::move(key)] = std::move(value);
        }
    }
    else
    {
        m_Binary.ReadByte();
        std::int32_t count = ReadCount();
        for (std::int32_t i = 0; i < count; ++i)
        {
            Value value = ReadPlain<Value>(valueHandler);
            if constexpr (Traits::kCode == SaveKit2CollectionCode::kList)
                result.push_back(std::move(value));
            else if constexpr (Traits::kCode == SaveKit2CollectionCode::kHashSet)
                result.insert(std::move(value));
            else
                result.push(std::move(value));
        }
    }
    return result;
}

// ---- the typed handler's untyped forms (they need the reader and writer) ----

#include "Game/Save/Binary/SaveKit2Writer.h"

template <typename T>
void SaveKit2TypeOf<T>::Write(const std::any& value, SaveKit2Writer& writer) const
{
    if constexpr (std::is_same_v<T, std::any>)
        WriteValue(value, writer);
    else
    {
        const T* typed = std::any_cast<T>(&value);
        if (typed == nullptr)
            SaveKit2Raise(SaveKit2ErrorKind::kInvalidCast,
                          "A value of another type was given to the handler of " + TypeText() + ".");
        WriteValue(*typed, writer);
    }
}

template <typename T>
std::any SaveKit2TypeOf<T>::Read(SaveKit2Reader& reader) const
{
    if constexpr (std::is_same_v<T, std::any>)
        return ReadValue(reader);
    else
        return std::any(ReadValue(reader));
}

template <typename T>
std::any SaveKit2TypeOf<T>::ReadCollection(SaveKit2Reader& reader, SaveKit2CollectionCode code) const
{
    switch (code)
    {
        case SaveKit2CollectionCode::kArray:
            return reader.ReadCollectionPlain<std::vector<T>>(this, nullptr);
        case SaveKit2CollectionCode::kList:
            return reader.ReadCollectionPlain<std::list<T>>(this, nullptr);
        case SaveKit2CollectionCode::kHashSet:
            if constexpr (savekit2_detail::IsHashable<T>::value)
                return reader.ReadCollectionPlain<std::unordered_set<T>>(this, nullptr);
            else
            {
                SaveKit2LogError("values of " + TypeText() + " cannot be read as a hash set");
                return std::any();
            }
        case SaveKit2CollectionCode::kQueue:
            return reader.ReadCollectionPlain<std::queue<T>>(this, nullptr);
        case SaveKit2CollectionCode::kStack:
            return reader.ReadCollectionPlain<std::stack<T>>(this, nullptr);
        default:
            return std::any();
    }
}

template <typename T>
std::any SaveKit2TypeOf<T>::ReadArrayOfRank(SaveKit2Reader& reader) const
{
    return reader.ReadArrayPlain<T>(this);
}
