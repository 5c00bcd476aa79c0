#pragma once
// Internal to the serialized-file reader: the bounded metadata cursor and the parser that fills a
// SerializedFileReader's tables. Only SerializedFile*.cpp and their tests include it.

#include <cstddef>
#include <cstdint>

#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileRejection.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

struct TypeTreeNode;

// Reads fixed-size fields and texts out of [begin, end) in the file's byte order. A field or text
// that does not fit clears `ok`, moves to the end and reads as zero / null; `ok` then stays false.
struct MetadataCursor
{
    const uint8_t* begin;
    const uint8_t* cur;
    const uint8_t* end;
    bool swap;
    bool ok;

    size_t Remaining() const { return static_cast<size_t>(end - cur); }
    template <class T>
    T Read();
    void Skip(size_t size);
    // The zero-terminated text at the cursor; null (and not ok) when no zero byte is left.
    const char* ReadText();
    // Pads to a multiple of 4 counted from the metadata start.
    void AlignFromStart();
    // Four 32-bit words, each in the file's byte order (hashes and GUIDs).
    void ReadWords(uint32_t (&words)[4]);
};

// While it lives, the errors the current thread's parse logs through SerializedFileParseError are
// also kept (the first one) in `rejection`, which starts empty.
class ParseRejectionScope
{
public:
    explicit ParseRejectionScope(SerializedFileRejection& rejection);
    ~ParseRejectionScope();
    ParseRejectionScope(const ParseRejectionScope&) = delete;
    ParseRejectionScope& operator=(const ParseRejectionScope&) = delete;

private:
    SerializedFileRejection* m_Previous;
};

// Logs the errors a quiet parse held back (SerializedFileQuietParseScope), once its file was accepted.
void SerializedFileLogHeldParseErrors(SerializedFileRejection& rejection);

// Logs an error of the parse (with the caller's line) and keeps the first one for the rejection line;
// a quiet parse holds it back instead.
void SerializedFileParseError(int line, const char* format, ...) __attribute__((format(printf, 2, 3)));
#define ParseErrorMsg(...) SerializedFileParseError(__LINE__, __VA_ARGS__)
#define ParseError(msg) SerializedFileParseError(__LINE__, "%s", (msg))

inline constexpr size_t kNoBaseStoredType = SIZE_MAX;
// Table entries the type and script lookups of one parse may compare: far beyond what real files
// need (thousands of types), small enough to end a crafted file's search in well under a second.
inline constexpr size_t kStoredTypeSearchBudget = size_t(1) << 28;

inline int32_t RuntimeClassID(const RuntimeTypeRecord* type);

struct SerializedFileParser
{
    struct ClassMapEntry
    {
        int32_t classID;
        size_t index;
    };
    struct StoredObject
    {
        int64_t pathID = 0;
        uint32_t byteStart = 0;
        uint32_t byteSize = 0;
        uint32_t typeID = 0;
        int32_t classID = 0;
        int16_t scriptTypeIndex = -1;
        bool stripped = false;
    };

    SerializedFileParser(SerializedFileReader& owner, MetadataCursor& metadata, uint32_t version);

    // Binds the stream and reads header and metadata; kSerializedFile* results.
    static SerializedFileInitResult Open(SerializedFileReader& reader, CacheReaderBase* stream,
                                         bool takeOwnership, const ResourceImageGroup& resourceImages,
                                         uint32_t options, size_t startOffset, size_t endPosition);
    // Header checks, then the metadata; kSerializedFile* results.
    static SerializedFileInitResult ReadSerializedFileHeader(SerializedFileReader& reader);
    static SerializedFileInitResult ParseMetadataBlock(SerializedFileReader& reader, size_t metadataStart,
                                                       size_t metadataLength, size_t dataOffset,
                                                       size_t objectLimit);
    // Remaps script-behaviour and aliased class IDs after a successful parse.
    bool FinishStoredTypes();

    bool ReadSerializedFileMetadata();
    bool ReadTypes();
    bool ReadStoredType(size_t index);
    bool ReadStoredTypeTree(TypeTree& tree);
    bool ReadBlobTree(TypeTree& tree);
    bool ReadNestedTree(TypeTree& tree);
    bool ReadNestedNode(TypeTree& tree, size_t nodeIndex, uint32_t depth);
    // The last type name a nested node stored, and its reference in the tree being read: siblings
    // mostly share their type, so a text equal to it is not looked up again.
    const char* nestedTypeText = nullptr;
    size_t nestedTypeLength = 0;
    uint32_t nestedTypeReference = 0;
    // Length of a text ReadText has just returned: the cursor stands after its zero byte.
    size_t TextLengthBeforeCursor(const char* text) const
    {
        return static_cast<size_t>(reinterpret_cast<const char*>(cursor.cur) - text) - 1;
    }
    static void SwapNode(TypeTreeNode& node);
    bool ValidateTree(const TypeTree& tree);
    static bool ValidString(const TypeTree& tree, uint32_t reference);
    static bool ValidArrayNode(const TypeTree& tree, size_t index);
    size_t MinimumObjectRecordSize() const;
    bool ReadObjects();
    bool ReadObject();
    size_t FindClassEntry(int32_t classID) const;
    bool ResolveObjectType(StoredObject& object, size_t& typeIndex);
    bool ResolveOldObjectType(StoredObject& object, size_t& typeIndex);
    bool AppendObject(const StoredObject& object, size_t typeIndex);
    bool ExtractScriptReference(const StoredTypeEntry& entry, const StoredObject& object,
                                ScriptTypeReference& out);
    size_t FindOrAddScriptType(const ScriptTypeReference& script);
    size_t FindOrAddStoredType(const RuntimeTypeRecord* type, bool stripped, int16_t scriptTypeIndex,
                               size_t base);
    bool CheckEngineVersion();
    bool ReadScriptTypes();
    bool ReadExternals();

    // Type and script lookups scan their tables; a file whose resolution would take more steps than
    // any real file needs is rejected instead of scanning for hours. False (logged once) when spent.
    bool SpendSearch(size_t steps);
    bool Reject(const char* reason);
    bool CheckCursor(const char* what);
    bool CheckCount(int32_t count, size_t minimumRecordSize, const char* what);

    SerializedFileReader& reader;
    MetadataCursor& cursor;
    uint32_t formatVersion;
    core::string path;
    dynamic_array<uint8_t> seen;
    dynamic_array<ClassMapEntry> classMap;
    size_t storedTypeCount = 0;
    size_t dataOffset = 0;
    size_t objectLimit = 0;
    size_t searchBudget = kStoredTypeSearchBudget;
};

#include "Runtime/BaseClasses/TypeRegistry.h"

inline int32_t RuntimeClassID(const RuntimeTypeRecord* type)
{
    return type != nullptr ? type->persistentTypeID : -1;
}
