#pragma once

// SaveKit2Writer: writes entries of the tagged binary format (SaveKit2Format.h) into the storage of
// its settings, and stores them with `Save`: merged with the target's other entries (the new ones
// first, in the order written, then the old ones in their order) or alone. A writer lives for one
// operation; one disposed without `Save` leaves the target as it was.
//
// `Write(value, tag)` writes one entry: a single value, or a collection (std::vector, SaveKit2Array,
// std::list, std::unordered_set, std::queue, std::stack, std::unordered_map) of values of one type.
// A type without a handler is logged and writes nothing for that entry (the tag still counts as
// written). A `std::any` is written by the handler of the value's runtime type, as that value itself
// would be (an empty one is refused by the object handler). With the settings' encrypt on, each payload is
// written by an inner plain writer and stored as int32 n and n bytes of its XOR or AES cipher text. Main
// thread only.

#include "Game/Save/Binary/SaveKit2Errors.h"
#include "Game/Save/Binary/SaveKit2Settings.h"
#include "Game/Save/Binary/SaveKit2Storage.h"
#include "Game/Save/Binary/SaveKit2Type.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class SaveKit2Writer
{
public:
    // Raises the platform failures of opening the storage; kNotSupported for an unknown location.
    explicit SaveKit2Writer(const SaveKit2Settings& settings);
    ~SaveKit2Writer();
    SaveKit2Writer(const SaveKit2Writer&) = delete;
    SaveKit2Writer& operator=(const SaveKit2Writer&) = delete;

    static std::unique_ptr<SaveKit2Writer> Open(const SaveKit2Settings& settings);
    static std::unique_ptr<SaveKit2Writer> Open(const std::string& identifier);
    static std::unique_ptr<SaveKit2Writer> Open(const std::string& identifier,
                                                const SaveKit2Settings& settings);

    // ---- typed writes ----
    template <typename T>
    void Write(const T& value, const std::string& tag);
    // The payload only (no entry framing), through `handler` (encrypted when the settings say so).
    template <typename T>
    void Write(const T& value, const SaveKit2Type* handler);
    template <typename C>
    void WriteCollection(const C& collection, const SaveKit2Type* valueHandler,
                         const SaveKit2Type* keyHandler);
    // The array payload with its rank and upper bounds, whatever the rank.
    template <typename T>
    void WriteArray(const SaveKit2Array<T>& array, const SaveKit2Type* handler);
    // A typed write of one value inside a record (no encryption: records are always plain).
    template <typename T>
    void WriteValue(const T& value);

    void WriteRaw(const std::vector<std::uint8_t>& bytes);
    void WriteRaw(const std::uint8_t* bytes, std::size_t count);
    // int32 1 as a placeholder; EndBlock writes the length from the placeholder on into it.
    std::int32_t BeginBlock();
    void EndBlock(std::int32_t position);

    // ---- format level ----
    // Writes fields 1 to 6; false (after logging) when there is no value handler, writing nothing.
    bool BeginEntry(const std::string& tag, SaveKit2CollectionCode code, const SaveKit2Type* valueHandler,
                    const SaveKit2Type* keyHandler);
    void EndEntry();
    void WriteTerminator() { m_Binary.WriteByte(kSaveKit2Terminator); }
    void MarkWritten(const std::string& tag) { m_Written.insert(tag); }
    // Merges the target's other entries when asked and the target exists, then stores.
    bool Save(bool merge);
    // Merges the entries of `bytes` instead of the stored target, then stores.
    bool SaveMerged(const std::vector<std::uint8_t>& bytes);
    // Copies the stored target into this writer with one entry renamed; false when it is missing.
    bool Rename(const std::string& newTag);
    bool Rename(const std::string& oldTag, const std::string& newTag);

    // One entry: framing around a payload written by `payload(writer)` (encrypted when asked).
    template <typename Payload>
    void WriteEntry(const std::string& tag, SaveKit2CollectionCode code, const SaveKit2Type* valueHandler,
                    const SaveKit2Type* keyHandler, Payload&& payload);
    template <typename Payload>
    void WritePayload(Payload&& payload);

    SaveKit2BinaryWriter& Binary() { return m_Binary; }
    SaveKit2Settings& Settings() { return m_Settings; }
    SaveKit2Storage& Storage() { return *m_Storage; }
    const std::unordered_set<std::string>& WrittenTags() const { return m_Written; }
    // The bytes written so far, for a writer over memory.
    std::vector<std::uint8_t> Bytes();
    void Dispose();

    // Plain writes (no encryption): handlers use them inside a payload.
    template <typename T>
    void WritePlain(const T& value, const SaveKit2Type* handler);
    template <typename T>
    void WriteElements(const T* values, std::size_t count, const SaveKit2Type* handler);
    template <typename C>
    void WriteCollectionPlain(const C& collection, const SaveKit2Type* valueHandler,
                              const SaveKit2Type* keyHandler);

private:
    void WriteEncrypted(const std::vector<std::uint8_t>& plain);
    void WriteCount(std::size_t count);

    SaveKit2Settings m_Settings;
    std::unique_ptr<SaveKit2Storage> m_Storage;
    SaveKit2BinaryWriter m_Binary;
    std::unordered_set<std::string> m_Written;
    std::int64_t m_LengthField = 0;
};

// Logged when a value's type has no handler.
void SaveKit2LogUnsupported(const char* typeName);

// ---- templates ----

template <typename T>
void SaveKit2Writer::Write(const T& value, const std::string& tag)
{
    if constexpr (kSaveKit2IsCollection<T>)
    {
        using Traits = SaveKit2CollectionTraits<T>;
        const SaveKit2Type* valueHandler = SaveKit2Type::TypeFor<typename Traits::Value>();
        const SaveKit2Type* keyHandler = nullptr;
        if constexpr (Traits::kCode == SaveKit2CollectionCode::kDictionary)
        {
            keyHandler = SaveKit2Type::TypeFor<typename Traits::Key>();
            if (keyHandler == nullptr)
                SaveKit2LogUnsupported(typeid(typename Traits::Key).name());
        }
        WriteEntry(tag, Traits::kCode, valueHandler, keyHandler,
                   [&](SaveKit2Writer& writer)
                   { writer.WriteCollectionPlain(value, valueHandler, keyHandler); });
    }
    else
    {
        const SaveKit2Type* handler = SaveKit2Type::TypeFor<T>();
        if constexpr (std::is_same_v<T, std::any>)
        {
            // An object is stored as its value: by the handler of the type it holds.
            if (value.has_value())
            {
                handler = SaveKit2Type::TypeFor(value.type());
                if (handler == nullptr)
                    SaveKit2LogUnsupported(value.type().name());
            }
        }
        WriteEntry(tag, SaveKit2CollectionCode::kNone, handler, nullptr,
                   [&](SaveKit2Writer& writer) { writer.WritePlain(value, handler); });
    }
}

template <typename T>
void SaveKit2Writer::Write(const T& value, const SaveKit2Type* handler)
{
    WritePayload([&](SaveKit2Writer& writer) { writer.WritePlain(value, handler); });
}

template <typename C>
void SaveKit2Writer::WriteCollection(const C& collection, const SaveKit2Type* valueHandler,
                                     const SaveKit2Type* keyHandler)
{
    WritePayload([&](SaveKit2Writer& writer)
                 { writer.WriteCollectionPlain(collection, valueHandler, keyHandler); });
}

template <typename T>
void SaveKit2Writer::WriteArray(const SaveKit2Array<T>& array, const SaveKit2Type* handler)
{
    WriteCollection(array, handler, nullptr);
}

template <typename T>
void SaveKit2Writer::WriteValue(const T& value)
{
    WritePlain(value, SaveKit2Type::TypeFor<T>());
}

template <typename Payload>
void SaveKit2Writer::WriteEntry(const std::string& tag, SaveKit2CollectionCode code,
                                const SaveKit2Type* valueHandler, const SaveKit2Type* keyHandler,
                                Payload&& payload)
{
    if (BeginEntry(tag, code, valueHandler, keyHandler))
    {
        WritePayload(payload);
        WriteTerminator();
        EndEntry();
    }
    m_Written.insert(tag);
}

template <typename Payload>
void SaveKit2Writer::WritePayload(Payload&& payload)
{
    if (!m_Settings.encrypt)
    {
        payload(*this);
        return;
    }
    SaveKit2Settings innerSettings(SaveKit2Location::kMemory);
    innerSettings.encrypt = false;
    innerSettings.encryptionType = m_Settings.encryptionType;
    std::vector<std::uint8_t> plain;
    {
        SaveKit2Writer inner(innerSettings);
        payload(inner);
        plain = inner.Bytes();
    }
    WriteEncrypted(plain);
}

template <typename T>
void SaveKit2Writer::WritePlain(const T& value, const SaveKit2Type* handler)
{
    using savekit2_detail::Stored;
    if (handler == nullptr)
    {
        SaveKit2LogUnsupported(typeid(T).name());
        return;
    }
    if constexpr (std::is_same_v<T, std::any>)
        handler->Write(value, *this);
    else if (auto* typed = dynamic_cast<const SaveKit2TypeOf<Stored<T>>*>(handler))
        typed->WriteValue(savekit2_detail::ToStored(value), *this);
    else
        handler->Write(std::any(savekit2_detail::ToStored(value)), *this);
}

template <typename T>
void SaveKit2Writer::WriteElements(const T* values, std::size_t count, const SaveKit2Type* handler)
{
    if constexpr (!std::is_enum_v<T> && !std::is_same_v<T, bool>)
    {
        if (auto* typed = dynamic_cast<const SaveKit2TypeOf<T>*>(handler))
        {
            typed->WriteValues(values, count, *this);
            return;
        }
    }
    for (std::size_t i = 0; i < count; ++i)
        WritePlain(values[i], handler);
}

template <typename C>
void SaveKit2Writer::WriteCollectionPlain(const C& collection, const SaveKit2Type* valueHandler,
                                          const SaveKit2Type* keyHandler)
{
    using Traits = SaveKit2CollectionTraits<C>;
    using Value = typename Traits::Value;
    if constexpr (std::is_same_v<C, std::vector<Value>>)
    {
        WriteCount(collection.size());
        if constexpr (std::is_same_v<Value, bool>)
            for (bool element : collection)
                WritePlain(element, valueHandler);
        else
            WriteElements(collection.data(), collection.size(), valueHandler);
    }
    else if constexpr (std::is_same_v<C, SaveKit2Array<Value>>)
    {
        std::size_t total = 1;
        for (std::int32_t length : collection.lengths)
            total *= length < 0 ? 0 : static_cast<std::size_t>(length);
        if (collection.lengths.empty() || collection.lengths.size() > 3 ||
            total != collection.elements.size())
            SaveKit2Raise(SaveKit2ErrorKind::kArgument,
                          "An array's lengths must be 1 to 3 and match its elements.");
        m_Binary.WriteInt32(static_cast<std::int32_t>(collection.lengths.size()));
        for (std::int32_t length : collection.lengths)
            m_Binary.WriteInt32(length - 1);
        if constexpr (std::is_same_v<Value, bool>)
            for (bool element : collection.elements)
                WritePlain(element, valueHandler);
        else
            WriteElements(collection.elements.data(), collection.elements.size(), valueHandler);
    }
    else if constexpr (Traits::kCode == SaveKit2CollectionCode::kDictionary)
    {
        m_Binary.WriteByte(0);
        m_Binary.WriteByte(0);
        WriteCount(collection.size());
        for (const auto& [key, value] : collection)
        {
            WritePlain(key, keyHandler);
            WritePlain(value, valueHandler);
        }
    }
    else if constexpr (Traits::kCode == SaveKit2CollectionCode::kQueue)
    {
        m_Binary.WriteByte(0);
        WriteCount(collection.size());
        C copy = collection;
        for (; !copy.empty(); copy.pop())
            WritePlain(copy.front(), valueHandler);
    }
    else if constexpr (Traits::kCode == SaveKit2CollectionCode::kStack)
    {
        m_Binary.WriteByte(0);
        WriteCount(collection.size());
        std::vector<Value> topFirst;
        topFirst.reserve(collection.size());
        for (C copy = collection; !copy.empty(); copy.pop())
            topFirst.push_back(copy.top());
        for (auto it = topFirst.rbegin(); it != topFirst.rend(); ++it)
            WritePlain(*it, valueHandler);
    }
    else
    {
        m_Binary.WriteByte(0);
        WriteCount(collection.size());
        for (const Value& element : collection)
            WritePlain(element, valueHandler);
    }
}
