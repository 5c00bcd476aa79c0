// The serialized-file reader's life cycle, lookups, class-ID remapping and object reads. Header and
// metadata parsing live in SerializedFileMetadata.cpp.

#include "Runtime/Serialize/SerializedFile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/File/FileCacherRead.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/ScriptLayoutServices.h"
#include "Runtime/Serialize/SerializedFileParser.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"

// Opens a stored object file, answers questions about the objects in it and fills live objects
// from its bytes. Open resets the reader, takes the stream and parses the header;
// FinishStoredTypes then points objects at the current class where a stored class ID is an alias.
// A read finds the object by path ID, compares the stored layout with the current one once per
// stored type, and goes through either the tree-driven reader or the plain streamed one. Stored
// types, objects and externals live in the reader until ClearTables, while the class-ID table is
// one global that must be built before files that need it are opened.
const char kSerializedClassIDAliasAttribute = 0;
// Both attribute keys are matched by address in BuildClassIDRemapTable, so their values play no
// part. They must stay two distinct objects.
const char kSerializedClassIDAliasListAttribute = 0;

namespace
{
// Object hide flags given to every object of the built-in resources file.
constexpr uint32_t kBuiltinResourceHideFlags = 0x3F;
constexpr int64_t kBuiltinScriptLocalIdentifier = 12000;
constexpr const char kBuiltinResourcesPath[] = "library/durez default resources";
constexpr uint32_t kBuiltinResourcesGUID[4] = {0, 0, 14, 0};

// Kept sorted by the from ID with one entry per ID, since lookups use binary search. No lock
// guards it, so building or clearing must not overlap a lookup.
dynamic_array<ClassIDRemapEntry>* g_ClassIDRemap = nullptr;

// Keeps the table sorted and free of duplicates while it is filled. With entries 5 and 9, setting
// 7 inserts between them, and setting 9 again replaces its target.
void SetRemap(dynamic_array<ClassIDRemapEntry>& table, int32_t from, int32_t to)
{
    // Gives the first entry whose from ID is not below the wanted one, which is either the match
    // or the place to insert; end() is a valid insert position too.
    auto it = std::lower_bound(table.begin(), table.end(), from,
                               [](const ClassIDRemapEntry& e, int32_t id) { return e.from < id; });
    if (it != table.end() && it->from == from)
        it->to = to;
    else
        table.insert(it, ClassIDRemapEntry{from, to});
}
} // namespace

// ---- Reader life cycle ----------------------------------------------------------------------------------

SerializedFileReader::SerializedFileReader(MemLabelId label)
    : m_Types(label), m_Label(label), m_Objects(label), m_EngineVersion(label), m_ScriptTypes(label),
      m_ExternalChunks(label)
{
}

// Tables go first, then the stream if it is owned. A stream passed without ownership is left to
// its owner and must outlive the reads made through it.
SerializedFileReader::~SerializedFileReader()
{
    ClearTables();
    if (m_OwnsStream)
        DeleteWithLabel(m_Stream, m_Label);
}

// Brings the reader back to an empty state, both for destruction and for opening it again.
// Pointers handed out earlier to object entries, externals or type trees dangle after this.
void SerializedFileReader::ClearTables()
{
    for (StoredTypeEntry& entry : m_Types)
    {
        // The plan was made from the tree, so it is deleted before it.
        DeleteWithLabel(entry.readPlan, kMemTypeTree);
        DeleteWithLabel(entry.tree, kMemTypeTree);
    }
    m_Types.clear();
    m_Objects.clear();
    m_EmptyElementsCharged = 0;
    // SIZE_MAX stands for no last find: FindObject adds 1, which wraps to 0, so the next lookup
    // starts by trying the first entry.
    m_LastFound.store(SIZE_MAX, std::memory_order_relaxed);
    m_ScriptTypes.clear();
    // The chunks are raw memory in which just the first m_ExternalCount slots were constructed, so
    // the destructors run by count, before the chunks are freed.
    for (size_t i = 0; i < m_ExternalCount; ++i)
        m_ExternalChunks[i / kExternalReferenceChunkSize][i % kExternalReferenceChunkSize]
            .~ExternalReference();
    for (ExternalReference* chunk : m_ExternalChunks)
        FREE_WITH_LABEL(m_Label, chunk);
    m_ExternalChunks.clear();
    m_ExternalCount = 0;
}

// Adds a default entry at the end and returns it for the caller to fill. Entries sit in fixed-size
// chunks that are not moved when the list grows, so earlier pointers stay valid until ClearTables.
// Returns null when memory runs out, with the count unchanged.
ExternalReference* SerializedFileReader::AppendExternal()
{
    // Division picks the chunk and the remainder the slot. If a chunk held 4 entries, the tenth
    // entry (index 9) would be slot 1 of chunk 2.
    const size_t chunk = m_ExternalCount / kExternalReferenceChunkSize;
    if (chunk == m_ExternalChunks.size())
    {
        void* memory = MALLOC_WITH_LABEL(m_Label, sizeof(ExternalReference) * kExternalReferenceChunkSize);
        if (memory == nullptr || !m_ExternalChunks.push_back(static_cast<ExternalReference*>(memory)))
        {
            // The block was obtained but could not be recorded in the chunk list, so it is freed
            // here; nothing else would know of it.
            if (memory != nullptr)
                FREE_WITH_LABEL(m_Label, memory);
            return nullptr;
        }
    }
    ExternalReference* entry =
        new (&m_ExternalChunks[chunk][m_ExternalCount % kExternalReferenceChunkSize]) ExternalReference();
    // Gives the path string the reader's memory label in place of the default one, so later
    // assignments allocate under that label.
    entry->pathName = core::string(m_Label);
    ++m_ExternalCount;
    return entry;
}

// The index counts from 0, while script references count externals from 1; callers subtract 1
// before asking. Past the end the result is null.
const ExternalReference* SerializedFileReader::GetExternal(size_t index) const
{
    if (index >= m_ExternalCount)
        return nullptr;
    return &m_ExternalChunks[index / kExternalReferenceChunkSize][index % kExternalReferenceChunkSize];
}

core::string SerializedFileReader::GetPathName() const
{
    return m_Stream != nullptr ? m_Stream->GetPath() : core::string();
}

// Returns null when the ID is not in the file. The binary search needs m_Objects sorted by path ID
// in ascending order.
const ObjectTableEntry* SerializedFileReader::FindObject(int64_t pathID) const
{
    // Objects are mostly asked for in table order: try the entry after the last one found first.
    const size_t next = m_LastFound.load(std::memory_order_relaxed) + 1;
    if (next < m_Objects.size() && m_Objects[next].pathID == pathID)
    {
        // The remembered index is just a hint, checked against the bounds and the ID before use,
        // so relaxed ordering is enough and a stale value costs only the binary search.
        m_LastFound.store(next, std::memory_order_relaxed);
        return &m_Objects[next];
    }
    auto it = std::lower_bound(m_Objects.begin(), m_Objects.end(), pathID,
                               [](const ObjectTableEntry& e, int64_t id) { return e.pathID < id; });
    if (it == m_Objects.end() || it->pathID != pathID)
        return nullptr;
    m_LastFound.store(static_cast<size_t>(it - m_Objects.begin()), std::memory_order_relaxed);
    return it;
}

SerializedFileReader* CreateSerializedFileReader(MemLabelId label)
{
    // The reader object itself is allocated under kMemSerialization and the label passed in serves
    // its contents. SerializedFileRelease must delete with the same kMemSerialization.
    return NEW_WITH_LABEL(SerializedFileReader, kMemSerialization)(label);
}

void SerializedFileRetain(SerializedFileReader* reader)
{
    // Relaxed ordering suffices for an increment, because the caller already holds a reference
    // that keeps the reader alive.
    if (reader != nullptr)
        reader->m_RefCount.fetch_add(1, std::memory_order_relaxed);
}

void SerializedFileRelease(SerializedFileReader* reader)
{
    // fetch_sub returns the count before the subtraction, so 1 marks the last reference.
    // Acquire-release ordering makes the other threads' earlier work on the reader visible before
    // it is deleted.
    if (reader != nullptr && reader->m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        DeleteWithLabel(reader, kMemSerialization);
}

SerializedFileInitResult SerializedFileInitializeRead(SerializedFileReader& reader, const char* path,
                                                      const ResourceImageGroup& resourceImages,
                                                      size_t cacheSize, uint32_t options, size_t startOffset,
                                                      size_t endPosition)
{
    // The stream is created with the reader's own label because Open and the destructor delete an
    // owned stream with that label.
    const MemLabelId label = reader.GetMemoryLabel();
    CacheReaderBase* stream = NEW_WITH_LABEL(FileCacherRead, label)(label, path, cacheSize);
    return SerializedFileInitializeReadFromStream(reader, stream, true, resourceImages, options, startOffset,
                                                  endPosition);
}

// With takeOwnership the stream must have been allocated under the reader's memory label, which is
// the one used to delete it. Ownership passes at once, even if the open then fails.
SerializedFileInitResult SerializedFileInitializeReadFromStream(SerializedFileReader& reader,
                                                                CacheReaderBase* stream, bool takeOwnership,
                                                                const ResourceImageGroup& resourceImages,
                                                                uint32_t options, size_t startOffset,
                                                                size_t endPosition)
{
    return SerializedFileParser::Open(reader, stream, takeOwnership, resourceImages, options, startOffset,
                                      endPosition);
}

SerializedFileInitResult SerializedFileParser::Open(SerializedFileReader& reader, CacheReaderBase* stream,
                                                    bool takeOwnership,
                                                    const ResourceImageGroup& resourceImages,
                                                    uint32_t options, size_t startOffset, size_t endPosition)
{
    // A reader can be opened again: what the previous open left is dropped before the new stream
    // is stored. The old ownership flag has to be read before it is overwritten below.
    reader.ClearTables();
    if (reader.m_OwnsStream)
        DeleteWithLabel(reader.m_Stream, reader.m_Label);
    reader.m_Stream = stream;
    reader.m_OwnsStream = takeOwnership;
    if (stream == nullptr)
    {
        ErrorString("A serialized file was opened without a stream");
        return kSerializedFileInvalid;
    }
    const size_t length = stream->GetLength();
    reader.m_StartOffset = startOffset;
    // Lets a caller pass a very large end position to mean the whole stream. An end of 5000 on a
    // 3000-byte stream becomes 3000.
    reader.m_EndPosition = std::min(endPosition, length);
    reader.m_ResourceImages = resourceImages;
    reader.m_Options = options | kTransferSerializedFileRead;
    reader.m_TargetPlatform = -2;
    reader.m_TypeTreesPresent = false;
    SerializedFileInitResult result;
    {
        // The scope covers just the header read. Errors held in the rejection record are logged
        // below on success; on failure the record is filled in for the caller to fetch with
        // SerializedFileGetRejection.
        ParseRejectionScope scope(reader.m_Rejection);
        result = ReadSerializedFileHeader(reader);
    }
    // What the reporters of a rejected file name: the header found and the bytes there are.
    SerializedFileRejection& rejection = reader.m_Rejection;
    rejection.result = result;
    if (result == kSerializedFileOK)
        SerializedFileLogHeldParseErrors(rejection);
    else
    {
        const size_t start = reader.m_StartOffset;
        // The start offset may lie at or past the end, where an unsigned subtraction would wrap to
        // a huge size, so such a file counts as 0 bytes.
        rejection.size = reader.m_EndPosition > start ? reader.m_EndPosition - start : 0;
        // Header bytes are copied only if a whole header fits and the read succeeds; otherwise
        // hasHeader is false and the header field must not be relied on.
        rejection.hasHeader =
            rejection.size >= kSerializedFileHeaderSize &&
            FileCacherReadBytes(*stream, rejection.header, start, kSerializedFileHeaderSize);
    }
    return result;
}

const SerializedFileRejection& SerializedFileGetRejection(const SerializedFileReader& reader)
{
    return reader.m_Rejection;
}

// ---- Lookups --------------------------------------------------------------------------------------------

bool SerializedFileHasObject(const SerializedFileReader& reader, int64_t pathID)
{
    return reader.FindObject(pathID) != nullptr;
}

const RuntimeTypeRecord* SerializedFileGetObjectType(const SerializedFileReader& reader, int64_t pathID)
{
    const ObjectTableEntry* object = reader.FindObject(pathID);
    // Null can mean that the object is absent or that its stored type has no runtime record. The
    // type index is used unchecked, so it must stay within the stored types for each object.
    return object != nullptr ? reader.GetStoredTypes()[object->typeIndex].type : nullptr;
}

// Each out pointer may be null when the caller does not want that value. On false none of them is
// written.
bool SerializedFileGetObjectInfo(const SerializedFileReader& reader, int64_t pathID,
                                 const RuntimeTypeRecord** outType, ScriptTypeReference* outScript,
                                 MemLabelId* outLabel)
{
    const ObjectTableEntry* object = reader.FindObject(pathID);
    if (object == nullptr)
        return false;
    const StoredTypeEntry& entry = reader.GetStoredTypes()[object->typeIndex];
    if (outType != nullptr)
        *outType = entry.type;
    if (outScript != nullptr)
    {
        const auto& scripts = reader.GetScriptTypes();
        // The script index is negative for types without a script, so the sign is tested before
        // the cast to size_t. Without a usable script the caller gets file index -1 and identifier
        // 0, and the call still succeeds.
        const bool has = entry.scriptTypeIndex >= 0 && size_t(entry.scriptTypeIndex) < scripts.size();
        *outScript = has ? scripts[size_t(entry.scriptTypeIndex)] : ScriptTypeReference{-1, 0};
    }
    if (outLabel != nullptr)
        *outLabel = reader.GetMemoryLabel();
    return true;
}

void SerializedFileGetAllPathIDs(const SerializedFileReader& reader, dynamic_array<int64_t>& output)
{
    const auto& objects = reader.GetObjects();
    // IDs are appended after whatever the caller's array already holds, in table order.
    output.reserve(output.size() + objects.size());
    for (const ObjectTableEntry& object : objects)
    {
        const RuntimeTypeRecord* type = reader.GetStoredTypes()[object.typeIndex].type;
        // Objects whose class is unknown or has no factory are left out, so the result can be
        // shorter than the object table.
        if (type != nullptr && type->factory != nullptr)
            output.push_back(object.pathID);
    }
}

int64_t SerializedFileGetHighestPathID(const SerializedFileReader& reader)
{
    // Relies on the table being sorted, which puts the highest ID last. An empty file gives 0.
    return reader.GetObjects().empty() ? 0 : reader.GetObjects().back().pathID;
}

ExternalReference* SerializedFileAddExternal(SerializedFileReader& reader, const ExternalReference& external)
{
    ExternalReference* entry = reader.AppendExternal();
    if (entry == nullptr)
        return nullptr;
    // Copies the characters into the string that already carries the reader's label, so the entry
    // does not depend on the caller's reference afterwards.
    entry->pathName.assign(external.pathName.c_str(), external.pathName.size());
    entry->type = external.type;
    std::memcpy(entry->guid, external.guid, sizeof(entry->guid));
    return entry;
}

// ---- Class-ID remapping ---------------------------------------------------------------------------------

void BuildClassIDRemapTable()
{
    // Rebuilds from nothing, so calling it again does not leak the old table or keep stale
    // aliases. The runtime types must be registered by then, since the table is made from them.
    ClearClassIDRemapTable();
    g_ClassIDRemap = NEW_WITH_LABEL(dynamic_array<ClassIDRemapEntry>, kMemHashMap)(kMemHashMap);
    const RuntimeTypeArray& types = GetRuntimeTypeArray();
    for (uint32_t i = 0; i < types.count; ++i)
    {
        const RuntimeTypeRecord* type = types.types[i];
        if (type == nullptr || type->attributes == nullptr)
            continue;
        const RuntimeTypeAttribute* list = nullptr;
        const RuntimeTypeAttribute* single = nullptr;
        for (uint32_t a = 0; a < type->attributeCount; ++a)
        {
            const RuntimeTypeAttribute& attribute = type->attributes[a];
            // The first attribute of each kind counts and later ones of the same kind are ignored.
            if (attribute.key == &kSerializedClassIDAliasListAttribute && list == nullptr)
                list = &attribute;
            else if (attribute.key == &kSerializedClassIDAliasAttribute && single == nullptr)
                single = &attribute;
        }
        if (list != nullptr && list->value != nullptr)
        {
            // The list starts with its own length. For a type with ID 50, the values 2, 10, 11
            // make both 10 and 11 map to 50.
            const int32_t* ids = static_cast<const int32_t*>(list->value);
            for (int32_t k = 0; k < ids[0]; ++k)
                SetRemap(*g_ClassIDRemap, ids[1 + k], type->persistentTypeID);
        }
        // Applied after the list. When two types claim the same old ID, the one later in the
        // runtime type array wins, as SetRemap overwrites.
        if (single != nullptr && single->value != nullptr)
            SetRemap(*g_ClassIDRemap, *static_cast<const int32_t*>(single->value), type->persistentTypeID);
    }
}

std::span<const ClassIDRemapEntry> GetClassIDRemapEntries()
{
    // An empty span stands for a table that was not built. Otherwise the span points into the
    // table and is valid until the next build or clear.
    if (g_ClassIDRemap == nullptr)
        return {};
    return {g_ClassIDRemap->data(), g_ClassIDRemap->size()};
}

void ClearClassIDRemapTable()
{
    DeleteWithLabel(g_ClassIDRemap, kMemHashMap);
    g_ClassIDRemap = nullptr;
}

int32_t RemapClassID(int32_t classID)
{
    // Any negative ID becomes -1, the value for which LookupRuntimeTypeByClassID returns null.
    if (classID < 0)
        return -1;
    if (g_ClassIDRemap == nullptr)
        return classID;
    auto it = std::lower_bound(g_ClassIDRemap->begin(), g_ClassIDRemap->end(), classID,
                               [](const ClassIDRemapEntry& e, int32_t id) { return e.from < id; });
    // One step only, chains are not followed: with 10 to 20 and 20 to 30 in the table, 10 gives
    // 20. An ID without an entry comes back unchanged.
    return (it != g_ClassIDRemap->end() && it->from == classID) ? it->to : classID;
}

const RuntimeTypeRecord* LookupRuntimeTypeByClassID(int32_t classID)
{
    if (classID == -1)
        return nullptr;
    const RuntimeTypeRecord* type = FindRuntimeTypeByID(classID);
    // A class ID this build does not know is handed to GetOrCreateUnregisteredRuntimeType, so that
    // objects of such classes can still have a type record.
    return type != nullptr ? type : GetOrCreateUnregisteredRuntimeType(classID);
}

// ---- After the metadata ---------------------------------------------------------------------------------

static bool IsBuiltinDefaultResources(const ExternalReference& external)
{
    // Either the path or the full GUID is enough to recognise the built-in file.
    return std::strcmp(external.pathName.c_str(), kBuiltinResourcesPath) == 0 ||
           std::memcmp(external.guid, kBuiltinResourcesGUID, sizeof(kBuiltinResourcesGUID)) == 0;
}

// Moves objects to the stored type of their current class. It needs the objects, types, script
// types and externals already read. Only the object's type index changes; the original stored type
// stays for the objects that still use it.
bool SerializedFileParser::FinishStoredTypes()
{
    for (ObjectTableEntry& object : reader.m_Objects)
    {
        const StoredTypeEntry entry = reader.m_Types[object.typeIndex]; // copied: the table may grow
        const int32_t classID = RuntimeClassID(entry.type);
        size_t moved = object.typeIndex;
        if (classID == kClassIDMonoBehaviour)
        {
            // A behaviour without a valid script entry keeps its type, as there is nothing to tell
            // which script it uses.
            if (entry.scriptTypeIndex < 0 || size_t(entry.scriptTypeIndex) >= reader.m_ScriptTypes.size())
                continue;
            const ScriptTypeReference& script = reader.m_ScriptTypes[size_t(entry.scriptTypeIndex)];
            // File index 1 is the first external, at index 0. Values below 1 name no external, and
            // the test also keeps the subtraction from turning into a huge index.
            const ExternalReference* external =
                script.fileIndex >= 1 ? reader.GetExternal(size_t(script.fileIndex - 1)) : nullptr;
            // The identifier is only meaningful together with its file, as another file may use
            // the same number for something else; hence both must match.
            if (external != nullptr && script.localIdentifier == kBuiltinScriptLocalIdentifier &&
                IsBuiltinDefaultResources(*external))
                moved = FindOrAddStoredType(LookupRuntimeTypeByClassID(kClassIDBuiltinScriptRule),
                                            entry.stripped, -1, object.typeIndex);
        }
        else if (RemapClassID(classID) != classID)
            moved = FindOrAddStoredType(LookupRuntimeTypeByClassID(RemapClassID(classID)), entry.stripped, -1,
                                        object.typeIndex);
        // The lookup above could not supply a type. The index is tested before it is stored, so an
        // object does not end up with an index outside the table; objects handled earlier keep
        // their new one.
        if (moved == kNoBaseStoredType)
            return false;
        object.typeIndex = moved;
    }
    return true;
}

// ---- Reading objects ------------------------------------------------------------------------------------

// scriptClassName names a script behaviour's class (null or empty when it is not known).
static void ReportSerializationMismatch(const RuntimeTypeRecord* type, size_t expected, size_t read,
                                        const char* scriptClassName)
{
    // Cast to long long to match the %lld in the messages whatever the width of size_t.
    const long long readCount = static_cast<long long>(read);
    const long long expectedCount = static_cast<long long>(expected);
    if (type == nullptr)
        ErrorStringMsg(
            "Mismatched serialization in an unknown class. (Read %lld bytes but expected %lld bytes)",
            readCount, expectedCount);
    else if (type->persistentTypeID == kClassIDMonoBehaviour)
    {
        // The class the behaviour's script reference resolves to: the stored data need not be its.
        core::string name(kMemTempAlloc);
        if (scriptClassName != nullptr && scriptClassName[0] != '\0')
        {
            name = "probably ";
            name += scriptClassName;
            name += "?";
        }
        else
            name = "script unknown or not yet loaded";
        ErrorStringMsg(
            "A script behaviour (%s) has a different serialization layout when loading. (Read %lld "
            "bytes but expected %lld bytes)\nDid you #ifdef DUREZ_EDITOR a section of your serialized "
            "properties in any of your scripts?",
            name.c_str(), readCount, expectedCount);
    }
    else if (type->factory == nullptr)
        ErrorStringMsg(
            "Mismatched serialization in the unknown class with type id '%d'. (Read %lld bytes but "
            "expected %lld bytes)",
            type->persistentTypeID, readCount, expectedCount);
    else
        ErrorStringMsg(
            "Mismatched serialization in the builtin class '%s'. (Read %lld bytes but expected %lld "
            "bytes)",
            type->className, readCount, expectedCount);
}

static bool IsScriptBehaviourType(const RuntimeTypeRecord* type)
{
    return type != nullptr && type->persistentTypeID == kClassIDMonoBehaviour;
}

// The script class a behaviour read from this file is bound to, for messages; empty when none.
static core::string BoundScriptClassName(const RuntimeTypeRecord* type, const Object& object)
{
    // Stays empty if the type is no script behaviour or the script services are not installed; the
    // mismatch report then says the script is unknown.
    core::string name(kMemTempAlloc);
    const ScriptLayoutServices* scripts = GetScriptLayoutServices();
    if (IsScriptBehaviourType(type) && scripts != nullptr && scripts->getBoundScriptClassName != nullptr)
        scripts->getBoundScriptClassName(object, name);
    return name;
}

// Holds the steps of one object read. Read drives them: DecideLayout settles how the type is read,
// then ReadChecked or ReadStreamed fills the object, both drawing on the file-wide budget of empty
// elements.
struct SerializedFileObjectReader
{
    static void Read(SerializedFileReader& reader, int64_t pathID, ReadProduceMode mode, bool persistent,
                     const TypeTree** outTree, bool* outTypeChecked, Object& object);

    // A behaviour about to be read is not bound to its script yet (the data names it), so its
    // current layout is built for the class of the stored type's script instead. False when the
    // entry is no script behaviour type or the script's class cannot be had.
    static bool BuildStoredScriptLayout(SerializedFileReader& reader, const StoredTypeEntry& entry,
                                        Object& object, uint32_t options, TypeTree& current)
    {
        if (!IsScriptBehaviourType(entry.type) || entry.scriptTypeIndex < 0 ||
            size_t(entry.scriptTypeIndex) >= reader.m_ScriptTypes.size())
            return false;
        const ScriptLayoutServices* scripts = GetScriptLayoutServices();
        if (scripts == nullptr || scripts->buildScriptBehaviourTypeTree == nullptr)
            return false;
        const ScriptTypeReference& script = reader.m_ScriptTypes[size_t(entry.scriptTypeIndex)];
        LocalIdentifier identifier;
        identifier.fileID = script.fileIndex;
        identifier.pathID = script.localIdentifier;
        int32_t scriptInstanceID = 0;
        // The script reference is relative to this file, so it is turned into an instance ID
        // before the script services can use it. On failure the caller falls back to
        // BuildObjectTypeTree.
        if (!LocalIdentifierToInstanceID(identifier, scriptInstanceID))
            return false;
        core::string className(kMemTempAlloc);
        return scripts->buildScriptBehaviourTypeTree(object, scriptInstanceID, options, current, className);
    }

    // What the file's budget of elements that store nothing leaves for this object: what the other
    // objects have not taken (the object's own earlier charge is given back to it).
    static size_t EmptyElementsLeft(const SerializedFileReader& reader, const ObjectTableEntry& table)
    {
        // The total includes this object's own charge, so the subtraction cannot wrap. With a
        // limit of 1000, 900 charged in total and 200 of them by this object, the others took 700
        // and 300 are left.
        const size_t others = reader.m_EmptyElementsCharged - table.emptyElementsCharged;
        return others < kMaxStoredEmptyElementsPerFile ? kMaxStoredEmptyElementsPerFile - others : 0;
    }

    static void ChargeEmptyElements(SerializedFileReader& reader, const ObjectTableEntry& table, size_t taken)
    {
        // An object is charged for its largest read, not for the sum of its reads. After a charge
        // of 200, a read taking 150 changes nothing and one taking 250 adds 50, so reading it
        // repeatedly does not use up the budget.
        if (taken <= table.emptyElementsCharged)
            return;
        reader.m_EmptyElementsCharged += taken - table.emptyElementsCharged;
        table.emptyElementsCharged = taken;
    }

    static void DecideLayout(SerializedFileReader& reader, StoredTypeEntry& entry, Object& object)
    {
        // The comparison runs once per stored type, on its first object, and the result serves the
        // later ones. Without stored trees there is nothing to compare with and the state stays as
        // it was.
        if (!reader.m_TypeTreesPresent || !entry.layoutCheckAllowed ||
            entry.layoutState != kLayoutNotCompared)
            return;
        TypeTree current(kMemTypeTree);
        const uint32_t options = reader.m_Options | kTransferBuildTypeTreeForCompare;
        if (!BuildStoredScriptLayout(reader, entry, object, options, current))
            BuildObjectTypeTree(object, current, options);
        const bool equal =
            entry.tree != nullptr && CompareTypeTrees(TypeTreeRoot(*entry.tree), TypeTreeRoot(current));
        entry.layoutState = equal ? kLayoutEqual : kLayoutDiffers;
    }

    // Reads by following the stored tree, for data whose layout differs or was not compared, or
    // whose bytes need swapping. The entry must have a tree, which Read tests first.
    static void ReadChecked(SerializedFileReader& reader, StoredTypeEntry& entry,
                            const ObjectTableEntry& table, size_t position, uint32_t options, Object& object)
    {
        TypeTreeReader checked;
        checked.Init(TypeTreeRoot(*entry.tree), reader.m_Stream, int64_t(position), int64_t(table.byteSize),
                     options, object.GetMemoryLabel());
        // One plan per stored type serves every object of the type (reads of one file are serial).
        if (entry.readPlan == nullptr)
            entry.readPlan = NEW_WITH_LABEL(TypeTreeReadPlan, kMemTypeTree)(*entry.tree);
        // The plan is used only when it has a minimum size for each node of the tree; otherwise
        // the read goes on without it and the size check below is skipped.
        const bool planned =
            entry.readPlan != nullptr && entry.readPlan->MinimumSizeCount() == entry.tree->NodeCount();
        if (planned)
            checked.SetReadPlan(entry.readPlan);
        checked.SetEmptyElementCap(EmptyElementsLeft(reader, table));
        // Done before the size check as well, so a refused object has also been reset.
        object.Reset();
        // An object too small for its type's fixed-size fields cannot be read: refused before any field
        // is looked for, so that a crafted file of many such objects costs no search per object.
        const int64_t minimum =
            planned ? entry.readPlan->MinimumSize(TypeTreeRoot(*entry.tree).GetIndex()) : 0;
        // With fixed fields of 24 bytes and 16 bytes stored, the object is refused. A minimum of 0
        // means that no plan was usable or nothing fixed is stored, and passes.
        if (minimum > 0 && static_cast<uint64_t>(minimum) > table.byteSize)
        {
            ErrorStringMsg(
                "The object %lld of '%s' is refused: its %zu stored bytes cannot hold the %lld bytes "
                "of its stored type's fixed-size fields. The file is corrupted.",
                static_cast<long long>(table.pathID), reader.GetPathName().c_str(), table.byteSize,
                static_cast<long long>(minimum));
            return;
        }
        TypeTreeReaderTransferObject(checked, object);
        ChargeEmptyElements(reader, table, checked.GetEmptyElementsTaken());
        CachedReader& cache = checked.GetCachedReader();
        // Only reading past the object's end is reported here. Stopping short is accepted, since
        // this path allows for stored data that the current class does not match field by field.
        if (cache.IsBound() && cache.GetPosition() > position + table.byteSize)
            ReportSerializationMismatch(entry.type, table.byteSize, cache.GetPosition() - position,
                                        BoundScriptClassName(entry.type, object).c_str());
    }

    // Reads the fields in the order of the object's own transfer, with no tree to guide it. That
    // is right only when the data has the current layout.
    static void ReadStreamed(SerializedFileReader& reader, const StoredTypeEntry& entry,
                             const ObjectTableEntry& table, size_t position, uint32_t options, Object& object)
    {
        StreamedBinaryRead streamed(options);
        CachedReader& cache = streamed.GetCachedReader();
        cache.InitAt(reader.m_Stream, position, table.byteSize);
        cache.SetResourceImages(reader.m_ResourceImages);
        streamed.SetEmptyElementCap(EmptyElementsLeft(reader, table));
        object.VirtualTransfer(streamed);
        ChargeEmptyElements(reader, table, streamed.GetEmptyElementsTaken());
        const size_t end = cache.End();
        // Unlike the checked path, any difference counts, because equal layouts must use exactly
        // the stored bytes. An object of 40 bytes at 1000 that ends at 1036 is reported as 36
        // read, 40 expected.
        if (end - position != table.byteSize)
            ReportSerializationMismatch(entry.type, table.byteSize, end - position,
                                        BoundScriptClassName(entry.type, object).c_str());
    }
};

void SerializedFileReadObject(SerializedFileReader& reader, int64_t pathID, ReadProduceMode mode,
                              bool persistent, const TypeTree** outTree, bool* outTypeChecked, Object& object)
{
    SerializedFileObjectReader::Read(reader, pathID, mode, persistent, outTree, outTypeChecked, object);
}

void SerializedFileObjectReader::Read(SerializedFileReader& reader, int64_t pathID, ReadProduceMode mode,
                                      bool persistent, const TypeTree** outTree, bool* outTypeChecked,
                                      Object& object)
{
    // Set before the lookup, so the flag is defined even when the object is missing. In that case
    // outTree is not written and the object is left untouched.
    if (outTypeChecked != nullptr)
        *outTypeChecked = false;
    const ObjectTableEntry* table = reader.FindObject(pathID);
    if (table == nullptr)
        return;
    StoredTypeEntry& entry = reader.m_Types[table->typeIndex];
    // Script objects run managed code while they are compared and read: a loading thread attaches to
    // the managed runtime first.
    if (IsScriptBehaviourType(entry.type))
    {
        const ScriptLayoutServices* scripts = GetScriptLayoutServices();
        if (scripts != nullptr && scripts->attachReadingThread != nullptr)
            scripts->attachReadingThread();
    }
    DecideLayout(reader, entry, object);
    SetObjectPersistent(&object, persistent);

    uint32_t options = reader.m_Options | kTransferFileReferences;
    if (reader.m_BigEndian)
        options |= kTransferSwapBytes;
    if (mode == ReadProduceMode::kProduceUnread)
        options |= kTransferProduceUnreadTargets;
    // Object starts are relative to the file's own beginning, which may lie inside a larger
    // stream: start offset 4096 and object start 200 give position 4296.
    const size_t position = reader.m_StartOffset + table->start;

    if (entry.tree == nullptr)
    {
        // Streamed reading takes bytes as they lie in memory, little-endian, so big-endian data
        // without a tree is not read and the object keeps its contents.
        if (!reader.m_BigEndian)
            ReadStreamed(reader, entry, *table, position, options, object);
    }
    else if (entry.layoutState != kLayoutEqual || reader.m_BigEndian)
    {
        // Big-endian files come here even when the layouts are equal, because this is the path
        // that takes the byte-swapping option.
        ReadChecked(reader, entry, *table, position, options, object);
        if (outTypeChecked != nullptr)
            *outTypeChecked = true;
    }
    else
        ReadStreamed(reader, entry, *table, position, options, object);

    // The tree stays owned by the reader and lives until its tables are cleared; it is null when
    // the file stores none for this type.
    if (outTree != nullptr)
        *outTree = entry.tree;
    if ((reader.m_Options & kTransferBuiltinResources) != 0)
        object.SetHideFlags(kBuiltinResourceHideFlags);
}
