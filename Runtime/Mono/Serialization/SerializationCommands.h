#pragma once
// The command model of managed serialization. For every script class and transfer kind a flat list
// of commands is built once (all reflection happens then); transferring an instance runs the list,
// one executor call per command, each moving one field between the managed object's memory and the
// engine serializer of the kind at a precomputed byte offset.
//
// Keys: a TransferKindKey holds the ManagedTransferKind code in its low byte and the references-only
// flag (0 or 1) in its high byte. References-only lists (the remapping kind) keep only the commands
// that can lead to an object reference.
//
// Layout of a list: commands are stored by value, contiguously; a command that owns child commands
// (a nested class, an array of classes) is followed by its childCommandCount children.
//
// Converter tables: one TransferConverterTable per transfer kind, all with the same classes in the
// same order (ConverterRow); only the executors differ. Each kind's executor file registers its
// ConverterKindExecutors from a static initialiser (REGISTER_CONVERTER_KIND_EXECUTORS);
// CreateConverterTables builds the engine kinds' tables from them during the scripting start-up.
//
// Threads: tables and the registry are written during start-up only. Lists are built on whatever
// thread makes a class's first transfer (building reads class metadata only and makes no managed
// object); the per-class cache is published by one compare-and-swap and never changes afterwards, so
// readers take no lock.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Mono/Serialization/ScriptClassCommandCache.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

struct CoreScriptingClasses;
struct CommonScriptingClasses;
struct MonoScriptCache;
struct ManagedArraySlot;
struct SerializationFieldDesc;
struct CommandExecContext;

// ---- Keys ----

enum class ManagedTransferKind : uint8_t
{
    kStreamedRead = 1,
    kStreamedWrite = 3,
    kSafeRead = 5,
    kTypeTree = 6,
    kRemapPPtr = 7,
    // The JSON module's writing and reading kinds (Modules/JSONSerialize), registered by it.
    kJsonWrite = 8,
    kJsonRead = 9,
};
inline constexpr size_t kMaxManagedTransferKindCode = 9;

using TransferKindKey = uint16_t;

constexpr TransferKindKey MakeTransferKindKey(ManagedTransferKind kind, bool referencesOnly)
{
    return static_cast<TransferKindKey>(static_cast<uint16_t>(kind) | (referencesOnly ? 0x100u : 0u));
}
constexpr ManagedTransferKind TransferKindOf(TransferKindKey key)
{
    return static_cast<ManagedTransferKind>(key & 0xFFu);
}
constexpr bool IsReferencesOnlyKey(TransferKindKey key)
{
    return (key >> 8) != 0;
}

inline constexpr TransferKindKey kStreamedReadKey =
    MakeTransferKindKey(ManagedTransferKind::kStreamedRead, false);
inline constexpr TransferKindKey kStreamedWriteKey =
    MakeTransferKindKey(ManagedTransferKind::kStreamedWrite, false);
inline constexpr TransferKindKey kSafeReadKey = MakeTransferKindKey(ManagedTransferKind::kSafeRead, false);
inline constexpr TransferKindKey kTypeTreeKey = MakeTransferKindKey(ManagedTransferKind::kTypeTree, false);
// The remapping list is built and cached under the references-only key (263).
inline constexpr TransferKindKey kRemapPPtrKey = MakeTransferKindKey(ManagedTransferKind::kRemapPPtr, true);
static_assert(kRemapPPtrKey == 0x107);

// ---- Element-type codes and flags used when building ----

inline constexpr uint32_t kManagedKindValueType = 0x11;
inline constexpr uint32_t kManagedKindClass = 0x12;
inline constexpr uint32_t kManagedKindGenericInstance = 0x15;
inline constexpr uint32_t kManagedKindSzArray = 0x1d;

// Type-tree meta flags the model sets.
inline constexpr uint32_t kMetaFlagBooleanValue = 0x100;
inline constexpr uint32_t kMetaFlagCharValue = 0x2000000;
inline constexpr uint32_t kMetaFlagFixedBuffer = 0x8000000;

// The depth at which class, array and list fields stop being serialized.
inline constexpr int kManagedSerializationDepthLimit = 8;

// ---- Commands ----

// Runs one command: body is the command's field description, context its value location.
using CommandExecutor = void (*)(const SerializationFieldDesc& body, CommandExecContext& context);

struct SerializationFieldDesc
{
    ScriptingFieldPtr field = nullptr;         // null for callback commands
    const char* fieldName = nullptr;           // owned by the managed runtime
    const char* typeClassName = nullptr;       // class name of the declared type
    ScriptingClassPtr typeClass = nullptr;     // declared type's class (the array class for arrays)
    uint32_t typeKind = 0;                     // element-type code of the declared type
    uint32_t fieldOffset = 0;                  // in a boxed instance of the declaring class, header included
    uint32_t metaFlags = 0;                    // converter entry flags, plus kMetaFlagFixedBuffer
    ScriptingClassPtr elementClass = nullptr;  // arrays and lists: the element class; else the type class
    uint32_t elementKind = 0;                  // element-type code of elementClass (or of the field type)
    uint32_t elementSize = 0;                  // arrays and lists: an element's bytes in a managed array
    const char* elementClassName = nullptr;    // arrays of serializable classes
    CommandExecutor elementExecutor = nullptr; // arrays: run on the array slot, or per element
    uint32_t childCommandCount = 0;            // nested-class and class-array commands
    bool isValueType = false;                  // the type class is a value type
    ScriptingMethodPtr callbackMethod = nullptr; // callback commands: the resolved implementation
    bool isBeforeSerialize = false;
    bool isAfterDeserialize = false;
    // Single values whose streamed form is their plain bytes with no alignment after them: the stored
    // size (ConverterEntry::plainValueSize); 0 for everything else.
    uint32_t plainValueSize = 0;
    // Set on the first command of a run of at least two such values of one class that lie back to
    // back in memory (and so in the stream): the run's command count and bytes. The streamed kinds
    // move the whole run in one copy and step over the rest of its commands; 0 elsewhere.
    uint32_t packedRunCommands = 0;
    uint32_t packedRunBytes = 0;
};

struct SerializationCommand
{
    CommandExecutor executor = nullptr;
    SerializationFieldDesc body;
};

struct SerializationCommandList
{
    SerializationCommandList();
    explicit SerializationCommandList(bool depthLimitReportedAtStart);

    dynamic_array<SerializationCommand> commands;
    // Set once the depth-limit warning was logged while this list (or a nested one) was built.
    bool depthLimitReported = false;
};

// Appends by value; the capacity doubles, starting at 1.
void PushCommand(SerializationCommandList& list, const SerializationCommand& command);

// A position in a command list: next is the command to run; remaining counts the commands after the
// one being run. An executor that owns child commands takes them with TakeChildCommands.
struct CommandIterator
{
    const SerializationCommand* begin = nullptr;
    const SerializationCommand* next = nullptr;
    const SerializationCommand* end = nullptr;
    size_t remaining = 0;
};

// An iterator over the `count` commands at iterator.next (clamped to what is left, an error logged
// when the count overruns the list); iterator.next moves past them.
CommandIterator TakeChildCommands(CommandIterator& iterator, uint32_t count);

// The bytes of one element when an element's commands (the children of a class-array command) are
// plain values lying back to back from the class's first field on (one packed run, or one plain
// value): an array of such a value type is stored exactly as its elements' memory when this equals
// the array's element size. 0 otherwise.
uint32_t PlainElementBytes(const CommandIterator& children);

// ---- Value locations and the execution context ----

// Where a value lies: in a managed object (isObject, field at base + fieldOffset) or inside unboxed
// memory (field at base + fieldOffset + valueOffset - kObjectHeaderSize: an array element, a struct
// inside another object).
struct ManagedValueLocation
{
    bool isObject = true;
    void* base = nullptr;
    ScriptingClassPtr objectClass = nullptr;
    intptr_t valueOffset = -1;
};

struct CommandExecContext
{
    bool isObject = true;
    void* base = nullptr;
    ScriptingClassPtr objectClass = nullptr;
    intptr_t valueOffset = -1;
    CommandIterator* iterator = nullptr;
    void* transfer = nullptr;              // the engine serializer of the kind
    ManagedArraySlot* arraySlot = nullptr; // element executors only

    ManagedValueLocation Location() const { return {isObject, base, objectClass, valueOffset}; }
    void SetLocation(const ManagedValueLocation& location)
    {
        isObject = location.isObject;
        base = location.base;
        objectClass = location.objectClass;
        valueOffset = location.valueOffset;
    }
    template <class Transfer>
    Transfer& GetTransfer() const
    {
        return *static_cast<Transfer*>(transfer);
    }
};

// The address of the command's field in a location (see ManagedValueLocation); null for no base.
// Inline: the executors compute one per value.
inline void* ManagedFieldAddressIn(bool isObject, void* base, intptr_t valueOffset, uint32_t fieldOffset)
{
    if (base == nullptr)
        return nullptr;
    uint8_t* bytes = static_cast<uint8_t*>(base);
    if (isObject)
        return bytes + fieldOffset;
    return bytes + static_cast<intptr_t>(fieldOffset) + valueOffset -
           static_cast<intptr_t>(scripting::kObjectHeaderSize);
}
inline void* ManagedFieldAddress(const ManagedValueLocation& location, uint32_t fieldOffset)
{
    return ManagedFieldAddressIn(location.isObject, location.base, location.valueOffset, fieldOffset);
}
inline void* ManagedFieldAddress(const CommandExecContext& context, const SerializationFieldDesc& body)
{
    return ManagedFieldAddressIn(context.isObject, context.base, context.valueOffset, body.fieldOffset);
}

// ---- Converter tables ----

struct ConverterEntry
{
    ScriptingClassPtr klass = nullptr;
    CommandExecutor fieldExecutor = nullptr; // a single value
    CommandExecutor arrayExecutor = nullptr; // an array or list of the class (run by arrayFieldExecutor)
    CommandExecutor fixedBufferExecutor = nullptr; // a fixed buffer of that element (primitives only)
    uint32_t metaFlags = 0;
    bool hasReferences = false;  // values of the class can hold object references
    uint32_t plainValueSize = 0; // see GetPlainStreamedValueSize
};

struct TransferConverterTable
{
    TransferConverterTable();

    dynamic_array<ConverterEntry> entries;
    CommandExecutor callbackExecutor = nullptr;
    CommandExecutor arrayFieldExecutor = nullptr;
    CommandExecutor reserved0 = nullptr;
    CommandExecutor nestedClassExecutor = nullptr;
    CommandExecutor classArrayElementExecutor = nullptr;
    CommandExecutor reserved1 = nullptr;
    CommandExecutor reserved2 = nullptr;
    CommandExecutor reserved3 = nullptr;
    // RazezAraruz.Object and its subclasses: object-reference executors, flags 0, hasReferences.
    ConverterEntry objectReferenceEntry;
};

// The classes of every converter table, in table order.
enum class ConverterRow : uint8_t
{
    kInt32,
    kBoolean,
    kSingle,
    kString,
    kVector3,
    kVector3Int,
    kVector2,
    kVector2Int,
    kQuaternion,
    kColor,
    kBounds,
    kBoundsInt,
    kByte,
    kInt16,
    kInt64,
    kChar,
    kVector4,
    kRect,
    kRectInt,
    kMatrix4x4,
    kColor32,
    kLayerMask,
    kPropertyName,
    kAnimationCurve,
    kGradient,
    kRectOffset,
    kSByte,
    kUInt16,
    kUInt32,
    kUInt64,
    kDouble,
    kGUIStyle, // only when the immediate-mode GUI module supplies its style class
    kCount,
};
inline constexpr size_t kConverterRowCount = static_cast<size_t>(ConverterRow::kCount);

// What one kind's executor file supplies per row.
struct ConverterRowExecutors
{
    CommandExecutor fieldExecutor = nullptr;
    CommandExecutor arrayExecutor = nullptr;
    CommandExecutor fixedBufferExecutor = nullptr; // used only for rows that take fixed buffers
};

// A kind's executors: the table-wide ones, the object-reference pair and one set per row. A null
// executor means that shape gets no command in this kind.
struct ConverterKindExecutors
{
    CommandExecutor callbackExecutor = nullptr;
    CommandExecutor arrayFieldExecutor = nullptr;
    CommandExecutor nestedClassExecutor = nullptr;
    CommandExecutor classArrayElementExecutor = nullptr;
    ConverterRowExecutors objectReference;
    ConverterRowExecutors rows[kConverterRowCount];
};

// The fixed part of each row: its meta flags, whether it takes a fixed buffer, whether its values hold
// references.
struct ConverterRowTraits
{
    uint32_t metaFlags;
    bool takesFixedBuffer;
    bool hasReferences;
};
const ConverterRowTraits& GetConverterRowTraits(ConverterRow row);
// The stored size of a row whose streamed value is its managed bytes as they are, with no alignment
// after it (a multiple of 4 bytes: Int32, Single, the vectors, Color32 ...); 0 for the other rows
// (Boolean, the 1- and 2-byte values, Matrix4x4, PropertyName, strings, wrapped classes).
uint32_t GetPlainStreamedValueSize(ConverterRow row);
// The class of a row from the common and core class tables (kGUIStyle: the registered style class);
// null when the table has none.
ScriptingClassPtr GetConverterRowClass(ConverterRow row, const CommonScriptingClasses& common,
                                       const CoreScriptingClasses& core);

// The immediate-mode GUI module gives its style class here when it starts (null when it ends).
void SetGUIStyleScriptingClass(ScriptingClassPtr styleClass);
ScriptingClassPtr GetGUIStyleScriptingClass();

// Called from a static initialiser by each engine kind's executor file; the last registration of a
// kind wins. The executor set must outlive the process.
void RegisterConverterKindExecutors(ManagedTransferKind kind, const ConverterKindExecutors* executors);
const ConverterKindExecutors* GetConverterKindExecutors(ManagedTransferKind kind);

#define REGISTER_CONVERTER_KIND_EXECUTORS(kind, executorsGetter)                                             \
    static const bool s_ConverterKindExecutorsRegistered_##executorsGetter = []                              \
    {                                                                                                        \
        RegisterConverterKindExecutors((kind), &executorsGetter());                                          \
        return true;                                                                                         \
    }()

// Appends an entry; the capacity doubles, starting at 1.
void AddConverterEntry(TransferConverterTable& table, const ConverterEntry& entry);
// Fills a zeroed table with the kind's executors and the row classes, in row order; rows whose class
// is absent are left out.
void FillConverterTable(TransferConverterTable& table, const ConverterKindExecutors& executors,
                        const CommonScriptingClasses& common, const CoreScriptingClasses& core);
// Frees the entries array (not the table).
void DestroyConverterTable(TransferConverterTable& table);

// The registry: tables indexed by kind code, a runtime static from start-up to shutdown; destroying
// it frees every registered table. Registering at a code past the end grows the registry with nulls;
// a table already at the code is freed and replaced. The registry owns the table, which must come
// from NEW_WITH_LABEL(TransferConverterTable, kMemSerialization).
void RegisterConverterTable(ManagedTransferKind kind, TransferConverterTable* table);
// Removes the table at the code and frees it (no effect when there is none).
void UnregisterConverterTable(ManagedTransferKind kind);
// The table of the key's kind; null when none is registered.
const TransferConverterTable* GetConverterTable(TransferKindKey key);

// The awake step's converter-table step: builds and registers the tables of codes 1, 3, 6, 7, 5 from
// the registered executor sets and the current class tables (replacing any earlier ones).
void CreateConverterTables();
// Frees the tables CreateConverterTables registered (the scripting manager's destructor).
void DestroyConverterTables();

// A module with transfer kinds of its own (the JSON module's 8 and 9) adds its start and stop from a
// static initialiser: each CreateConverterTables runs every start after the engine kinds' tables are
// made (the scripting classes have resolved), each DestroyConverterTables every stop first, in the
// reverse order. False (logged) past kMaxConverterTableModules or for a null start or stop.
struct ConverterTableModule
{
    void (*start)() = nullptr;
    void (*stop)() = nullptr;
};
inline constexpr size_t kMaxConverterTableModules = 8;
bool AddConverterTableModule(const ConverterTableModule& module);
// Installs CreateConverterTables/DestroyConverterTables as the scripting manager's step-9 hook.
void InstallConverterTableHooks();

// ---- Building ----

// Build-time description of one field (null parent at the top level).
struct ManagedFieldRecord
{
    ScriptingFieldPtr field = nullptr;
    ScriptingClassPtr typeClass = nullptr;
    ScriptingTypePtr type = nullptr;
    uint32_t typeKind = 0;
    uint16_t fieldAttributes = 0;
    const char* fieldName = nullptr;
    TransferKindKey key = 0;
    uint32_t metaFlags = 0;
    int depth = 0;
    const CoreScriptingClasses* coreClasses = nullptr;
    const ManagedFieldRecord* parent = nullptr;
    // Arrays and lists.
    ScriptingClassPtr elementClass = nullptr;
    uint32_t elementKind = 0;
};

struct CommandBuildContext
{
    ScriptingClassPtr walkedClass = nullptr;
    ScriptingClassPtr ownerClass = nullptr; // the class the build started from
    const CoreScriptingClasses* coreClasses = nullptr;
    int depth = 0;
    TransferKindKey key = 0;
    const TransferConverterTable* table = nullptr;
};

enum class ClassCommandsMode : uint8_t
{
    kClass = 0,     // a top-level or nested class: with its callback commands
    kBaseClass = 1, // a base class reached by recursion: fields only
};

// A context for a top-level build of the class under the key (core table and converter table from
// the registry; the table may be null when none is registered, which builds an empty list).
CommandBuildContext MakeCommandBuildContext(ScriptingClassPtr klass, TransferKindKey key);

// Appends the commands of the context's walked class.
void BuildClassCommands(const CommandBuildContext& context, SerializationCommandList& list,
                        ClassCommandsMode mode, const ManagedFieldRecord* parent);

// Fills the record for a field of the walked class and answers whether it is serialized.
bool FillManagedFieldRecord(ManagedFieldRecord& record, const ManagedFieldRecord* parent,
                            ScriptingFieldPtr field, ScriptingClassPtr walkedClass,
                            const CommandBuildContext& context, SerializationCommandList& list);
// Whether the filled record's field is serialized; logs the depth warning once per list.
bool IsSerializedField(ManagedFieldRecord& record, SerializationCommandList& list,
                       ScriptingClassPtr walkedClass);
// Serializable, not abstract, not an interface or generic parameter, not in the core library, and in
// one of the scripting manager's loaded assemblies (or a registered test assembly).
bool IsSerializableManagedClass(ScriptingClassPtr klass);
// The converter entry for a class (enums by their underlying type; a 64-bit enum logs an error and
// has none); field and declaringClass name the field in that message.
const ConverterEntry* FindConverterEntry(const TransferConverterTable& table, ScriptingClassPtr klass,
                                         ScriptingFieldPtr field, const CoreScriptingClasses* coreClasses);
// "namespace::Class.field", or "Class.field" without a namespace.
void FormatFieldPath(const ManagedFieldRecord& record, core::string& out);

// Lets tests treat assemblies as ones the scripting manager loaded: Set replaces the list (null
// clears it), Add appends an image.
void SetExtraSerializableImageForTests(ScriptingImagePtr image);
void AddSerializableImageForTests(ScriptingImagePtr image);

// ---- The per-class cache ----

inline constexpr size_t kScriptClassCommandCacheSlots = 9;

struct ScriptClassCommandCache
{
    struct Slot
    {
        TransferKindKey key = 0;
        SerializationCommandList* list = nullptr;
    };
    size_t usedSlots = 0;
    Slot slots[kScriptClassCommandCacheSlots];
};

// The list of the key in a cache; null when no slot has it. Inline: every transfer of a script instance
// looks its list up.
inline const SerializationCommandList* FindCommandList(const ScriptClassCommandCache& cache, TransferKindKey key)
{
    for (size_t i = 0; i < cache.usedSlots && i < kScriptClassCommandCacheSlots; ++i)
        if (cache.slots[i].key == key)
            return cache.slots[i].list;
    return nullptr;
}

// Builds the five engine lists (keys 1, 3, 6, 263, 5) and runs the build hooks; depthFlag (may be
// null) becomes true when any build logged the depth warning.
ScriptClassCommandCache* CreateScriptClassCommandCache(ScriptingClassPtr klass, bool* depthFlag);

// Builds the key's list for the class and appends it as the cache's next slot (an error is logged and
// nothing appended when all slots are used). Build hooks use it.
void BuildCommandsForKind(TransferKindKey key, ScriptingClassPtr klass, ScriptClassCommandCache& cache,
                          bool* depthFlag);

// The script cache's list of the key, the command cache being built and published (compare-and-swap
// on MonoScriptCache::m_CommandCache) on first use. Null for a null script cache.
const SerializationCommandList* GetCachedCommandList(MonoScriptCache* scriptCache, ScriptingClassPtr klass,
                                                     TransferKindKey key, bool* depthFlag);
// The same, on a bare cache slot (the script cache's field), for callers and tests without a script
// cache: the cache is published into the slot by compare-and-swap; a loser frees its own.
// A published cache is looked up inline; the first use builds and publishes it out of line.
const SerializationCommandList* BuildAndPublishCommandCache(std::atomic<ScriptClassCommandCache*>& slot,
                                                            ScriptingClassPtr klass, TransferKindKey key,
                                                            bool* depthFlag);
inline const SerializationCommandList* GetCachedCommandListFromSlot(std::atomic<ScriptClassCommandCache*>& slot,
                                                                    ScriptingClassPtr klass, TransferKindKey key,
                                                                    bool* depthFlag)
{
    if (const ScriptClassCommandCache* cache = slot.load(std::memory_order_acquire))
        return FindCommandList(*cache, key);
    return BuildAndPublishCommandCache(slot, klass, key, depthFlag);
}

// Hooks called with each new cache before it is published (ordered by function address).
using CommandCacheBuildHook = void (*)(ScriptingClassPtr klass, ScriptClassCommandCache& cache,
                                       bool* depthFlag);
void RegisterCommandCacheBuildHook(CommandCacheBuildHook hook);
void UnregisterCommandCacheBuildHook(CommandCacheBuildHook hook);
