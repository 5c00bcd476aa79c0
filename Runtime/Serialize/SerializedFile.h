#pragma once
// SerializedFileReader: opens one serialized file (a scene, shared assets, resources) through a
// FileCacherRead, checks and parses its header and metadata, keeps the stored types, the object table,
// the script types and the external references, and on request reads one object's data into an
// engine object: the fast streamed read when the stored layout equals the class's current layout,
// the type-checked read (TypeTreeReaderTransferObject) otherwise.
//
// Ownership: created by CreateSerializedFileReader with a reference count of 1 and destroyed by the
// last SerializedFileRelease; it owns its cache stream, its stored type trees and its tables.
// External references live in fixed chunks, so a returned entry never moves.
//
// Threads: used by the loading thread and the main thread under the persistent manager's lock; the
// reader takes no lock itself. Only the reference count is atomic. The class-ID remap table is built
// before loading starts and only read afterwards.
//
// Outside data is never trusted: every count, offset, size, index and text of the metadata is checked
// against the bytes that remain before anything is allocated or read; a file that breaks any rule is
// rejected as invalid, with a logged reason for every metadata rule (the basic header checks return
// kSerializedFileInvalid silently; the caller reports the file).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/PersistentObjectServices.h"
#include "Runtime/File/CachedReader.h"
#include "Runtime/Serialize/SerializedFileFormat.h"
#include "Runtime/Serialize/SerializedFileRejection.h"
#include "Runtime/Utilities/DynamicArray.h"

class CacheReaderBase;
class Object;

// Results of SerializedFileInitializeRead.
enum SerializedFileInitResult : int
{
    kSerializedFileInvalid = -1,
    kSerializedFileOK = 0,
    kSerializedFileNewerVersion = 1,
};

inline constexpr size_t kSerializedFileEndOfStream = SIZE_MAX;
inline constexpr size_t kSerializedFileCacheSize = 7168;
inline constexpr size_t kExternalReferenceChunkSize = 1024;
// Array elements of a class that stores nothing cannot be bounded by the bytes left, and each may cost
// a new instance: besides each object's own limit, all objects of one file share this many.
inline constexpr size_t kMaxStoredEmptyElementsPerFile = 262144;

struct SerializedFileParser;

class SerializedFileReader
{
public:
    explicit SerializedFileReader(MemLabelId label);
    ~SerializedFileReader();
    SerializedFileReader(const SerializedFileReader&) = delete;
    SerializedFileReader& operator=(const SerializedFileReader&) = delete;

    MemLabelId GetMemoryLabel() const { return m_Label; }
    uint32_t GetFormatVersion() const { return m_FormatVersion; }
    bool IsBigEndian() const { return m_BigEndian; }
    bool HasTypeTrees() const { return m_TypeTreesPresent; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }
    uint32_t GetOptions() const { return m_Options; }
    const core::string& GetEngineVersion() const { return m_EngineVersion; }
    const dynamic_array<StoredTypeEntry>& GetStoredTypes() const { return m_Types; }
    const dynamic_array<ObjectTableEntry>& GetObjects() const { return m_Objects; }
    const dynamic_array<ScriptTypeReference>& GetScriptTypes() const { return m_ScriptTypes; }
    size_t GetExternalCount() const { return m_ExternalCount; }
    // Null past the count.
    const ExternalReference* GetExternal(size_t index) const;
    CacheReaderBase* GetStream() const { return m_Stream; }
    // The stream's path name, for messages.
    core::string GetPathName() const;
    const ObjectTableEntry* FindObject(int64_t pathID) const;

private:
    // The parser and the object read fill and use the tables directly.
    friend struct SerializedFileParser;
    friend struct SerializedFileObjectReader;
    friend void SerializedFileRelease(SerializedFileReader*);
    friend void SerializedFileRetain(SerializedFileReader*);
    friend ExternalReference* SerializedFileAddExternal(SerializedFileReader&, const ExternalReference&);
    friend const SerializedFileRejection& SerializedFileGetRejection(const SerializedFileReader&);

    void ClearTables();
    ExternalReference* AppendExternal();

    dynamic_array<StoredTypeEntry> m_Types;
    MemLabelId m_Label;
    size_t m_StartOffset = 0;
    size_t m_EndPosition = 0;
    dynamic_array<ObjectTableEntry> m_Objects;
    // Lookup hint: look-ups of a shared reader run on several threads at once (a retained reader is read
    // without its owner's lock), so the hint is atomic; any value is a valid guess.
    mutable std::atomic<size_t> m_LastFound{SIZE_MAX};
    bool m_BigEndian = false;
    uint32_t m_Options = 0;
    bool m_TypeTreesPresent = false;
    int32_t m_TargetPlatform = -2;
    uint32_t m_FormatVersion = 0;
    core::string m_EngineVersion;
    dynamic_array<ScriptTypeReference> m_ScriptTypes;
    dynamic_array<ExternalReference*> m_ExternalChunks;
    size_t m_ExternalCount = 0;
    CacheReaderBase* m_Stream = nullptr;
    bool m_OwnsStream = false;
    ResourceImageGroup m_ResourceImages;
    // Sum of the objects' emptyElementsCharged, at most kMaxStoredEmptyElementsPerFile (object reads of
    // one file are serial).
    size_t m_EmptyElementsCharged = 0;
    std::atomic<int32_t> m_RefCount{1};
    // What the last initialisation turned down (SerializedFileRejection.h).
    SerializedFileRejection m_Rejection;
};

// A new reader (reference count 1) allocated under kMemSerialization; its tables use `label`.
SerializedFileReader* CreateSerializedFileReader(MemLabelId label);
// Drops one reference; the last one destroys the reader.
void SerializedFileRelease(SerializedFileReader* reader);
void SerializedFileRetain(SerializedFileReader* reader);

// Opens the file at path through a FileCacherRead with blocks of cacheSize bytes and reads header and
// metadata. The file occupies [startOffset, endPosition) of the stream (kSerializedFileEndOfStream: to
// the stream's end). The resource images are handed to every streamed read (not owned). The options
// get kTransferSerializedFileRead added. Returns kSerializedFileOK, kSerializedFileInvalid (logged) or
// kSerializedFileNewerVersion (format newer than this reader and the rest of the header consistent with
// the stream's size, else invalid; the caller reports it).
SerializedFileInitResult SerializedFileInitializeRead(SerializedFileReader& reader, const char* path,
                                                      const ResourceImageGroup& resourceImages,
                                                      size_t cacheSize, uint32_t options,
                                                      size_t startOffset = 0,
                                                      size_t endPosition = kSerializedFileEndOfStream);
// The same over a stream the caller provides; with takeOwnership the reader deletes it (it must have
// been made with NEW_WITH_LABEL under the reader's label).
SerializedFileInitResult
SerializedFileInitializeReadFromStream(SerializedFileReader& reader, CacheReaderBase* stream,
                                       bool takeOwnership, const ResourceImageGroup& resourceImages,
                                       uint32_t options, size_t startOffset = 0,
                                       size_t endPosition = kSerializedFileEndOfStream);

bool SerializedFileHasObject(const SerializedFileReader& reader, int64_t pathID);
// Runtime type of the object's stored type; null when the path ID is absent.
const RuntimeTypeRecord* SerializedFileGetObjectType(const SerializedFileReader& reader, int64_t pathID);
// False when absent. The script reference is the stored type's script type when it has one, else
// (file index -1, local identifier 0); the label is the reader's.
bool SerializedFileGetObjectInfo(const SerializedFileReader& reader, int64_t pathID,
                                 const RuntimeTypeRecord** outType, ScriptTypeReference* outScript,
                                 MemLabelId* outLabel);
// Appends, in table order, the path ID of every object whose runtime type exists and has a factory.
void SerializedFileGetAllPathIDs(const SerializedFileReader& reader, dynamic_array<int64_t>& output);
// Path ID of the last table entry, 0 for an empty table.
int64_t SerializedFileGetHighestPathID(const SerializedFileReader& reader);
// Appends an external reference; the returned entry stays where it is for the reader's life.
ExternalReference* SerializedFileAddExternal(SerializedFileReader& reader, const ExternalReference& external);

// Reads the object's data into `object` (see the header comment for the path chosen). With
// kProduceUnread the references it holds resolve without loading their targets. *outTree receives the
// stored tree (null without one); *outTypeChecked whether the type-checked read was used. A path ID
// that is not in the table changes nothing but clears *outTypeChecked.
void SerializedFileReadObject(SerializedFileReader& reader, int64_t pathID, ReadProduceMode mode,
                              bool persistent, const TypeTree** outTree, bool* outTypeChecked,
                              Object& object);

// The stored class ID -> class ID table, built from the type registry's alias attributes.
void BuildClassIDRemapTable();
void ClearClassIDRemapTable();
// -1 for a negative ID, the mapped ID when the table holds one, else the ID itself.
int32_t RemapClassID(int32_t classID);
// The table's entries (a stored class ID and the class ID it is read as) in ascending stored ID;
// empty before the table is built. Valid until the table is built again or cleared.
struct ClassIDRemapEntry
{
    int32_t from;
    int32_t to;
};
std::span<const ClassIDRemapEntry> GetClassIDRemapEntries();
// Null for -1; the registered type, else the registry's placeholder for the ID.
const RuntimeTypeRecord* LookupRuntimeTypeByClassID(int32_t classID);

// Attribute keys a class registration uses to list the stored class IDs it reads: the single-ID
// attribute's value points at one int32_t; the list attribute's value points at an int32_t count
// followed by that many class IDs.
extern const char kSerializedClassIDAliasAttribute;
extern const char kSerializedClassIDAliasListAttribute;
