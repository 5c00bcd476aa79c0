#pragma once
// SerializedFileWriter: builds serialized files (format versions 9 to 17, little- or big-endian, with
// blob-form, nested-form or no type trees) for tests, fuzz seeds and data tools. The player only
// reads these files; this writer lives with the development tools.
//
// Types and objects are added in any order; Build lays out header, metadata and object data and also
// reports where the main metadata fields landed, so that tests can damage a file at a known place.
// Object data is either given as raw stored bytes (with the type tree that describes them) or
// produced by the object's own streamed write. Big-endian files store the given bytes as they are:
// the caller supplies big-endian object data for them.
//
// Not thread-safe; one writer per file being built.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Serialize/SerializedFileFormat.h"
#include "Runtime/Serialize/TypeTree.h"

class Object;

struct SerializedFileWriterSettings
{
    uint32_t formatVersion = kSerializedFileNewestVersion; // 9 to 17
    bool bigEndian = false;
    bool typeTrees = true; // from version 13 files may leave them out
    std::string engineVersion = kSerializedFileEngineVersion;
    int32_t targetPlatform = kSerializedFileTargetPlatform;
    std::string userInformation;
    size_t dataAlignment = 16; // of the data offset and of each object's start
    // Transfer options (TransferOptions.h flags) given to the objects' own streamed writes and type
    // tree builds in AddObject(pathID, typeIndex, object) and AddTypeForObject; for example
    // kTransferFileReferences, so that PPtrs are stored as (file ID, path ID) pairs.
    uint32_t transferOptions = 0;
};

struct SerializedFileWriterType
{
    int32_t classID = 0;
    bool stripped = false;
    int16_t scriptTypeIndex = -1;
    uint32_t scriptID[4] = {0, 0, 0, 0};
    uint32_t typeHash[4] = {0, 0, 0, 0};
    TypeTree tree; // written when the file has type trees
};

struct SerializedFileWriterObject
{
    int64_t pathID = 0;
    size_t typeIndex = 0;
    int16_t scriptTypeIndex = -1; // stored per object in versions 11 to 16
    bool stripped = false;        // stored per object in versions 15 and 16
    std::vector<uint8_t> data;
};

// Where Build put the fields tests most often damage (absolute file offsets).
struct SerializedFileLayout
{
    size_t metadataStart = 0;
    size_t metadataEnd = 0;
    size_t targetPlatformOffset = 0;
    size_t typeCountOffset = 0;
    std::vector<size_t> typeTreeOffsets; // first byte of each stored tree
    size_t objectCountOffset = 0;
    std::vector<size_t> objectRecordOffsets; // the path ID of each record
    size_t scriptTypeCountOffset = 0;
    size_t externalCountOffset = 0;
    size_t dataOffset = 0;
    std::vector<size_t> objectDataOffsets;
};

class SerializedFileWriter
{
public:
    explicit SerializedFileWriter(const SerializedFileWriterSettings& settings = {});

    // Returns the new type's index.
    size_t AddType(const SerializedFileWriterType& type);
    // A type for an object's class: its class ID and the tree its current transfer builds (with the
    // settings' transfer options).
    size_t AddTypeForObject(Object& object);
    void AddObject(const SerializedFileWriterObject& object);
    // Writes the object through its own streamed write with the settings' transfer options
    // (little-endian bytes: for big-endian files give the stored bytes yourself).
    void AddObject(int64_t pathID, size_t typeIndex, Object& object);
    void AddScriptType(int32_t fileIndex, int64_t localIdentifier);
    void AddExternal(const std::string& pathName, const uint32_t (&guid)[4], int32_t type);

    // The whole file. Objects are written in the order added; the reader wants ascending path IDs.
    std::vector<uint8_t> Build(SerializedFileLayout* layout = nullptr) const;
    bool WriteFile(const std::string& path, SerializedFileLayout* layout = nullptr) const;

    const SerializedFileWriterSettings& GetSettings() const { return m_Settings; }

private:
    struct Script
    {
        int32_t fileIndex;
        int64_t localIdentifier;
    };
    struct External
    {
        std::string pathName;
        uint32_t guid[4];
        int32_t type;
    };
    class Buffer;

    void WriteMetadata(Buffer& out, SerializedFileLayout& layout, const std::vector<size_t>& starts) const;
    void WriteType(Buffer& out, SerializedFileLayout& layout, const SerializedFileWriterType& type) const;
    void WriteBlobTree(Buffer& out, const TypeTree& tree) const;
    void WriteNestedNode(Buffer& out, const TypeTree& tree, size_t index) const;
    void WriteObjectRecord(Buffer& out, const SerializedFileWriterObject& object, size_t start) const;

    SerializedFileWriterSettings m_Settings;
    std::vector<SerializedFileWriterType> m_Types;
    std::vector<SerializedFileWriterObject> m_Objects;
    std::vector<Script> m_Scripts;
    std::vector<External> m_Externals;
};

// Stored bytes of an object as its streamed write produces them (little-endian).
std::vector<uint8_t> WriteObjectBytes(Object& object, uint32_t options = 0);
