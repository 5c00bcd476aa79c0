#pragma once
// The stored layout of serialized files: header constants, format-version rules and the in-memory
// records the reader keeps for the stored types, objects, script types and external references.
// Shared by the reader (Runtime/Serialize/SerializedFile.h) and the writer in Tools/, so that both
// agree on one set of numbers. Plain data; no thread rules of its own.
//
// Stored fields have fixed widths (32-bit offsets and sizes, 64-bit path IDs); the in-memory records
// hold natural 64-bit sizes and offsets.

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/CoreString.h"

struct RuntimeTypeRecord;
class TypeTree;

// Header: metadata size, file size, format version, data offset (all big-endian), endianness, 3 reserved.
inline constexpr size_t kSerializedFileHeaderSize = 20;
inline constexpr uint32_t kSerializedFileNewestVersion = 17;
// The oldest layout the reader parses; versions 0 and 1 never existed as readable files.
inline constexpr uint32_t kSerializedFileOldestVersion = 2;
// From this version on the header carries the data offset and the metadata follows the header;
// before it the metadata (led by the endianness byte) sits at the end of the file.
inline constexpr uint32_t kSerializedFileHeaderFirstVersion = 9;
inline constexpr uint8_t kSerializedFileLittleEndian = 0;
inline constexpr uint8_t kSerializedFileBigEndian = 1;

inline constexpr const char kSerializedFileEngineVersion[] = "2018.2.18f1";
inline constexpr int32_t kSerializedFileTargetPlatform = 9;

// Class IDs the reader treats specially.
inline constexpr int32_t kClassIDMonoBehaviour = 114;
inline constexpr int32_t kClassIDBuiltinScriptRule = 218;
inline constexpr int32_t kClassIDAlwaysCheckedLayout = 2089858483; // 0x7C90B5B3

// Stored type-tree limits: nested-form trees are rejected past these.
inline constexpr uint32_t kNestedTypeTreeMaxChildren = 5000;
inline constexpr uint32_t kNestedTypeTreeMaxDepth = 50;
// Bytes of one blob-form node.
inline constexpr size_t kStoredTypeTreeNodeSize = 24;

// Layout states of a stored type.
inline constexpr int32_t kLayoutNotCompared = -1;
inline constexpr int32_t kLayoutEqual = 0;
inline constexpr int32_t kLayoutDiffers = 1;

// Which parts a format version stores.
struct SerializedFileVersionRules
{
    static bool HasEngineVersion(uint32_t v) { return v >= 7; }
    static bool HasTargetPlatform(uint32_t v) { return v >= 8; }
    static bool HasTypeTreeFlag(uint32_t v) { return v >= 13; }
    static bool HasTypeHashes(uint32_t v) { return v >= 13; }
    static bool HasTypeStripped(uint32_t v) { return v >= 16; }
    static bool HasTypeScriptIndex(uint32_t v) { return v >= 17; }
    static bool HasSkippedTypeWord(uint32_t v) { return v >= 7 && v <= 13; }
    static bool HasLongPathIDs(uint32_t v) { return v >= 14; }
    static bool HasObjectClassID(uint32_t v) { return v < 16; }
    static bool HasObjectSkippedShort(uint32_t v) { return v < 11; }
    static bool HasObjectScriptIndex(uint32_t v) { return v >= 11 && v <= 16; }
    static bool HasObjectStripped(uint32_t v) { return v == 15 || v == 16; }
    static bool HasScriptTypes(uint32_t v) { return v >= 11; }
    static bool HasExternalSkippedText(uint32_t v) { return v >= 6; }
    static bool HasExternalGUID(uint32_t v) { return v >= 5; }
    static bool HasUserInformation(uint32_t v) { return v >= 5; }
    static bool HasBlobTypeTrees(uint32_t v) { return v == 10 || v >= 12; }
    static bool IsTypeIDAnIndex(uint32_t v) { return v >= 16; }
};

class TypeTreeReadPlan;

struct StoredTypeEntry
{
    const RuntimeTypeRecord* type = nullptr;
    uint32_t scriptID[4] = {0, 0, 0, 0};
    uint32_t typeHash[4] = {0, 0, 0, 0};
    bool stripped = false;
    bool layoutCheckAllowed = true;
    int16_t scriptTypeIndex = -1;
    TypeTree* tree = nullptr; // owned by the reader, label kMemTypeTree; null without a stored tree
    int32_t layoutState = kLayoutNotCompared;
    // What checked reads of this type learned (sizes, missing fields), made on the first checked read;
    // owned by the reader, label kMemTypeTree.
    TypeTreeReadPlan* readPlan = nullptr;
};

struct ObjectTableEntry
{
    int64_t pathID = 0;
    size_t start = 0; // from the file's first byte: data offset + byte start
    size_t byteSize = 0;
    size_t typeIndex = 0; // index into the stored types
    // Elements that store nothing which reading this object took from its file's budget (the most any
    // read of it took): a second read of the object takes nothing more from the file.
    mutable size_t emptyElementsCharged = 0;
};

struct ScriptTypeReference
{
    int32_t fileIndex = 0; // 0: this file, n: external reference n
    int64_t localIdentifier = 0;

    bool operator==(const ScriptTypeReference& o) const
    {
        return fileIndex == o.fileIndex && localIdentifier == o.localIdentifier;
    }
};

struct ExternalReference
{
    core::string pathName;
    int32_t type = 0;
    uint32_t guid[4] = {0, 0, 0, 0};
};
