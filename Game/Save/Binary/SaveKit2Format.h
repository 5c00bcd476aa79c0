#pragma once

// The byte layout of the tagged binary save format. A target is the plain concatenation of its
// entries, in the order written (no file header, count or trailer); one entry is:
//
//   0x7E | tag (7-bit length + UTF-8) | int32 length of what follows |
//   [0x79 XOR | 0x7F AES] | [collection code] | 0xFF int32 value hash [int32 key hash] |
//   payload (or, encrypted: int32 n, n bytes) | 0x7B
//
// All integers are little-endian. A handler's hash is taken over its type text (SaveKit2TypeHash).
// A byte 0 where an entry starts ends the walk; any other byte but 0x7E is the format exception.
// `SaveKit2CachedFile` maps tags to the records of one target so a tag is found without a walk;
// `SaveKit2FileCache` keeps one per full path. Every store into a path drops that path's records,
// so a record never describes bytes that have moved. Main thread only.

#include "Game/Save/Binary/SaveKit2Settings.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

inline constexpr std::uint8_t kSaveKit2EntryMarker = 0x7E;
inline constexpr std::uint8_t kSaveKit2Terminator = 0x7B;
inline constexpr std::uint8_t kSaveKit2XorMarker = 0x79;
inline constexpr std::uint8_t kSaveKit2AesMarker = 0x7F;
inline constexpr std::uint8_t kSaveKit2TypeMarker = 0xFF;
inline constexpr std::uint8_t kSaveKit2NoKeyByte = 0xFF;
// Polymorphic records nest at most this deep.
inline constexpr int kSaveKit2MaxNesting = 64;

enum class SaveKit2CollectionCode : std::int32_t
{
    kNone = 124,
    kArray = 81,
    kDictionary = 82,
    kList = 83,
    kHashSet = 84,
    kQueue = 85,
    kStack = 86,
};

// The UTF-16 code units of a UTF-8 text (an ill-formed sequence gives U+FFFD).
std::u16string SaveKit2Utf16(std::string_view text);

// The hash of a type text over its UTF-16 code units (0 for the empty text).
std::uint32_t SaveKit2TypeHash(std::u16string_view text);
// The same over a UTF-8 text (converted to UTF-16 first).
std::uint32_t SaveKit2TypeHash(std::string_view utf8Text);

struct SaveKit2TagRecord
{
    std::string tag;
    std::int64_t tagPosition = 0;
    std::int64_t dataPosition = 0;
    std::int64_t nextTagPosition = 0;
    bool isNull = true;

    static SaveKit2TagRecord Null() { return SaveKit2TagRecord{}; }
};

class DI2Header
{
public:
    DI2Header(SaveKit2CollectionCode collectionType, std::int32_t keyType, std::int32_t valueType,
              SaveKit2Settings settings)
        : collectionType(collectionType), keyType(keyType), valueType(valueType),
          settings(std::move(settings))
    {
    }

    SaveKit2CollectionCode collectionType;
    std::int32_t keyType;
    std::int32_t valueType;
    SaveKit2Settings settings;
};

class SaveKit2CachedFile
{
public:
    void Set(const std::string& tag, const SaveKit2TagRecord& record) { m_Records[tag] = record; }
    SaveKit2TagRecord Get(const std::string& tag) const;
    void Remove(const std::string& tag) { m_Records.erase(tag); }
    // Raises kKeyNotFound when `oldTag` has no record.
    void Move(const std::string& oldTag, const std::string& newTag);
    void Clear() { m_Records.clear(); }
    std::size_t Count() const { return m_Records.size(); }
    std::string ToString() const;

private:
    std::map<std::string, SaveKit2TagRecord> m_Records;
};

class SaveKit2FileCache
{
public:
    // A new empty entry under the path, replacing an earlier one.
    static SaveKit2CachedFile& Create(const std::string& fullPath);
    static void Remove(const std::string& fullPath);
    static SaveKit2CachedFile* Get(const std::string& fullPath);
    static SaveKit2CachedFile& GetOrCreate(const std::string& fullPath);
    // Drops the records of the path's entry (the target changed); the entry itself stays.
    static void DropRecords(const std::string& fullPath);
    static void Clear();
    static std::string ToString();

private:
    static std::map<std::string, std::unique_ptr<SaveKit2CachedFile>>& Files();
};
