#pragma once

// SaveKit3Writer: the abstract save writer (which keys and values are written, the merge of the old
// keys, the commit), and SaveKit3JsonWriter, its JSON form, which puts each token into the stored
// text byte for byte: UTF-8 without a byte-order mark, no whitespace, an entry per key of
// `"key":{"__type":"<type name>","value":<value>}`, the key saved last first.
//
// A writer lives for one operation. Nothing reaches the target until `Save` commits: the text is
// collected in the target stream, stored as the target's temporary copy when the writer is closed,
// and the temporary copy then replaces the target (SaveKit3Stream.h). A writer dropped without
// `Save` leaves the target as it was. Errors raise `SaveKit3Exception`.

#include "Game/Save/Json/SaveKit3References.h"
#include "Game/Save/Json/SaveKit3Settings.h"
#include "Game/Save/Json/SaveKit3Type.h"
#include "Runtime/Utilities/HashTable.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace scripting
{
struct Decimal;
}

class SaveKit3Stream;
class SaveKit3Reader;

class SaveKit3Writer
{
public:
    // A writer over the settings' target opened for writing, or for appending when `append` (Create
    // over the stream); none when the settings' format is not JSON or no stream can be opened. An
    // appending writer adds its text after the stored bytes when it saves: it merges nothing (the
    // stored entries stay where they are) and the target is never replaced.
    static std::unique_ptr<SaveKit3Writer> Create(const SaveKit3Settings& settings,
                                                  bool writeHeaderAndFooter = true,
                                                  bool mergeOtherKeys = true, bool append = false);
    // As Create(settings) over settings for `path` made from the given ones.
    static std::unique_ptr<SaveKit3Writer> Create(const std::string& path, const SaveKit3Settings& settings);
    static std::unique_ptr<SaveKit3Writer> Create(std::unique_ptr<SaveKit3Stream> stream,
                                                  const SaveKit3Settings& settings, bool writeHeaderAndFooter,
                                                  bool mergeOtherKeys);
    virtual ~SaveKit3Writer();
    SaveKit3Writer(const SaveKit3Writer&) = delete;
    SaveKit3Writer& operator=(const SaveKit3Writer&) = delete;

    // Token operations.
    virtual void WriteNull() = 0;
    virtual void StartWriteFile() = 0;
    virtual void EndWriteFile() = 0;
    virtual void StartWriteObject() = 0;
    virtual void EndWriteObject() = 0;
    virtual void StartWriteProperty(std::string_view name) = 0;
    virtual void EndWriteProperty() = 0;
    virtual void StartWriteCollection(std::size_t length) = 0;
    virtual void EndWriteCollection() = 0;
    virtual void StartWriteCollectionItem(std::size_t index) = 0;
    virtual void EndWriteCollectionItem(std::size_t index) = 0;
    virtual void StartWriteDictionary(std::size_t count) = 0;
    virtual void EndWriteDictionary() = 0;
    virtual void StartWriteDictionaryKey(std::size_t index) = 0;
    virtual void EndWriteDictionaryKey(std::size_t index) = 0;
    virtual void StartWriteDictionaryValue(std::size_t index) = 0;
    virtual void EndWriteDictionaryValue(std::size_t index) = 0;
    virtual void WriteRawProperty(std::string_view name, std::string_view bytes) = 0;
    // Closes the text: its bytes are in the target stream (not yet stored). A second call does nothing.
    virtual void Dispose() = 0;

    // Primitive values.
    virtual void WritePrimitive(std::int32_t value) = 0;
    virtual void WritePrimitive(std::uint32_t value) = 0;
    virtual void WritePrimitive(std::int64_t value) = 0;
    virtual void WritePrimitive(std::uint64_t value) = 0;
    virtual void WritePrimitive(float value) = 0;
    virtual void WritePrimitive(double value) = 0;
    // The invariant text of the decimal (its scale kept); an invalid value raises kFormat.
    virtual void WritePrimitive(const scripting::Decimal& value) = 0;
    virtual void WritePrimitive(bool value) = 0;
    virtual void WritePrimitive(char16_t value) = 0;
    // Text given as UTF-8; ill-formed UTF-8 raises kFormat.
    virtual void WritePrimitive(std::string_view text) = 0;
    virtual void WritePrimitive(const std::vector<std::uint8_t>& bytes) = 0;

    // Saves `value` under `key` (the entry first in the text) and marks the key as replaced. An
    // engine object takes the settings' top-level reference mode.
    template <typename T>
    void Write(const std::string& key, const T& value)
    {
        WriteKey(key, SaveKit3TypeRegistry::GetOrCreate<T>(), &value);
    }
    void WriteKey(const std::string& key, const SaveKit3Type& type, const void* value);
    // An entry whose value is stored bytes, written unchanged (a cached or merged entry).
    void WriteRawEntry(const std::string& key, std::string_view typeName, std::string_view bytes);
    // An entry that does not read, written back exactly as it was stored: the key, then `text`, all
    // the key held (SaveKit3StoredEntry::text).
    void WriteStoredEntry(const std::string& key, std::string_view text);

    // A member `name: value` of the object being written, through the serializer of T (or the one
    // given) and, for an engine object, the settings' member reference mode (or the one given). A
    // null engine object writes `null`.
    template <typename T>
    void WriteProperty(std::string_view name, const T& value)
    {
        WriteProperty(name, value, SaveKit3TypeRegistry::GetOrCreate<T>(), m_Settings.memberReferenceMode);
    }
    template <typename T>
    void WriteProperty(std::string_view name, const T& value, SaveKit3ReferenceMode mode)
    {
        WriteProperty(name, value, SaveKit3TypeRegistry::GetOrCreate<T>(), mode);
    }
    template <typename T>
    void WriteProperty(std::string_view name, const T& value, const SaveKit3TypeOf<T>& serializer)
    {
        WriteProperty(name, value, serializer, m_Settings.memberReferenceMode);
    }
    template <typename T>
    void WriteProperty(std::string_view name, const T& value, const SaveKit3TypeOf<T>& serializer,
                       SaveKit3ReferenceMode mode)
    {
        WriteTypedProperty(name, &value, serializer, mode);
    }
    // A member `name: value` with the value (of the serializer's type) written by that serializer.
    void WriteTypedProperty(std::string_view name, const void* value, const SaveKit3Type& serializer)
    {
        WriteTypedProperty(name, value, serializer, m_Settings.memberReferenceMode);
    }
    void WriteTypedProperty(std::string_view name, const void* value, const SaveKit3Type& serializer,
                            SaveKit3ReferenceMode mode)
    {
        StartWriteProperty(name);
        WriteTyped(serializer, value, mode);
        EndWriteProperty();
    }
    // One value through its serializer; an engine object is written with the member reference mode.
    void WriteTyped(const SaveKit3Type& type, const void* value) { WriteTyped(type, value, m_Settings.memberReferenceMode); }
    void WriteTyped(const SaveKit3Type& type, const void* value, SaveKit3ReferenceMode mode)
    {
        type.WriteAny(value, *this, mode);
    }

    // The `_ref` member of the object being written: the engine object's id in the current reference
    // manager (given one when it has none). Nothing is written without a current manager or for an
    // object that is gone.
    void WriteRef(SaveKit3ObjectId object);
    // `name: {"_ref":id}`, or `name: null` for a missing or destroyed object. Without a current
    // reference manager the object is written as `{}`: there is nothing to name it by.
    void WritePropertyByRef(std::string_view name, SaveKit3ObjectId object);

    // A member of a structure that lists its members (SaveKit3Members), found by its stored name:
    // kMissingMember naming the member and the type when it has none of that name.
    // Members are fields, so a property of that name is the same look-up.
    template <typename T>
    void WritePrivateField(std::string_view name, const T& object);
    template <typename T>
    void WritePrivateProperty(std::string_view name, const T& object)
    {
        WritePrivateField(name, object);
    }
    // The same look-up, the member's value written by reference (WritePropertyByRef): kInvalidCast
    // naming the member when its type is not an engine object's (SaveKit3DurezObjectType.h, where
    // these are defined). Members are fields, so the two forms are one look-up.
    template <typename T>
    void WritePrivateFieldByRef(std::string_view name, const T& object);
    template <typename T>
    void WritePrivatePropertyByRef(std::string_view name, const T& object)
    {
        WritePrivateFieldByRef(name, object);
    }

    // The type annotation property.
    void WriteTypeName(const SaveKit3Type& type);
    // The key's old entry is not copied at the merge.
    void MarkKeyForDeletion(const std::string& key) { MarkReplaced(key); }

    // Commits: copies the old entries not replaced when merging, closes the text, stores it and
    // replaces the target.
    void Save() { Save(m_MergeOtherKeys); }
    void Save(bool mergeOtherKeys);
    // Copies the entries of `reader` (positioned after its file's `{`) whose keys were not written
    // or marked, keeping their stored type names and value bytes; an entry that does not read is
    // kept as stored, byte for byte. Of a key stored twice only the first entry is copied (it is the
    // one a read finds). Save's merge reads the target so.
    void MergeFrom(SaveKit3Reader& reader);

    const SaveKit3Settings& Settings() const { return m_Settings; }
    SaveKit3Stream& Stream() { return *m_Stream; }

protected:
    SaveKit3Writer(std::unique_ptr<SaveKit3Stream> stream, const SaveKit3Settings& settings, bool writeHeaderAndFooter,
                   bool mergeOtherKeys);

    SaveKit3Settings m_Settings;
    // Records the key as written or deleted; false when it was already. Raises kIO when the set
    // cannot grow (a key must never be dropped from a merge for want of room).
    bool MarkReplaced(const std::string& key);
    // The keys written or marked for deletion: open addressing, so a merge adds no node per key.
    HashTable<std::string, void> m_ReplacedKeys;
    bool m_WriteHeaderAndFooter;
    bool m_MergeOtherKeys;
    bool m_Append = false;
    std::unique_ptr<SaveKit3Stream> m_Stream;
};

// The most a writer reserves ahead for its text: 16 MiB.
constexpr std::size_t kSaveKit3MaxOutputReserve = std::size_t(16) << 20;

// What a writer over an empty stream reserves, given the size of the last text saved on its
// thread: that size and an eighth more, at most kSaveKit3MaxOutputReserve; nothing before a first
// save. Saves of one thread tend to repeat their size, so the text then seldom moves while it grows.
std::size_t SaveKit3OutputReserve(std::size_t lastSavedSize);

class SaveKit3JsonWriter final : public SaveKit3Writer
{
public:
    SaveKit3JsonWriter(std::unique_ptr<SaveKit3Stream> stream, const SaveKit3Settings& settings,
                       bool writeHeaderAndFooter = true, bool mergeOtherKeys = true);

    void WriteNull() override;
    void StartWriteFile() override;
    void EndWriteFile() override;
    void StartWriteObject() override;
    void EndWriteObject() override;
    void StartWriteProperty(std::string_view name) override;
    void EndWriteProperty() override {}
    void StartWriteCollection(std::size_t) override { Put('['); }
    void EndWriteCollection() override { Put(']'); }
    void StartWriteCollectionItem(std::size_t index) override;
    void EndWriteCollectionItem(std::size_t) override {}
    void StartWriteDictionary(std::size_t) override { StartWriteObject(); }
    void EndWriteDictionary() override { EndWriteObject(); }
    void StartWriteDictionaryKey(std::size_t index) override;
    void EndWriteDictionaryKey(std::size_t) override {}
    void StartWriteDictionaryValue(std::size_t) override { Put(':'); }
    void EndWriteDictionaryValue(std::size_t) override {}
    void WriteRawProperty(std::string_view name, std::string_view bytes) override;
    void Dispose() override { m_Closed = true; }

    void WritePrimitive(std::int32_t value) override;
    void WritePrimitive(std::uint32_t value) override;
    void WritePrimitive(std::int64_t value) override;
    void WritePrimitive(std::uint64_t value) override;
    void WritePrimitive(float value) override;
    void WritePrimitive(double value) override;
    void WritePrimitive(const scripting::Decimal& value) override;
    void WritePrimitive(bool value) override;
    void WritePrimitive(char16_t value) override;
    void WritePrimitive(std::string_view text) override;
    void WritePrimitive(const std::vector<std::uint8_t>& bytes) override;

private:
    void Put(char c);
    void Put(std::string_view text);
    void PutString(std::string_view utf8);

    bool m_IsFirstProperty = true;
    bool m_Closed = false;
};

inline constexpr const char* kSaveKit3TrueWord = "true";
inline constexpr const char* kSaveKit3FalseWord = "false";
