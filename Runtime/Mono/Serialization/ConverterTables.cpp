// The converter tables of the transfer kinds, the registry that holds them and the scripting
// manager's converter-table step.

#include <atomic>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/Serialization/ManagedValueHelpers.h"
#include "Runtime/Mono/Serialization/SerializationCommands.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingDomain.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
// Indexed by the numeric value of ConverterRow, so the order of these lines must follow the
// enumerators; a line out of place would give one class the traits of another. FillConverterTable
// copies the meta flags and the reference flag into the entry, and uses the middle column to keep
// or drop the row's fixed-buffer executor.
constexpr ConverterRowTraits kRowTraits[kConverterRowCount] = {
    {0, true, false},                     // Int32
    {kMetaFlagBooleanValue, true, false}, // Boolean
    {0, true, false},                     // Single
    {0, false, false},                    // String
    {0, false, false},                    // Vector3
    {0, false, false},                    // Vector3Int
    {0, false, false},                    // Vector2
    {0, false, false},                    // Vector2Int
    {0, false, false},                    // Quaternion
    {0, false, false},                    // Color
    {0, false, false},                    // Bounds
    {0, false, false},                    // BoundsInt
    {0, true, false},                     // Byte
    {0, true, false},                     // Int16
    {0, true, false},                     // Int64
    {kMetaFlagCharValue, true, false},    // Char
    {0, false, false},                    // Vector4
    {0, false, false},                    // Rect
    {0, false, false},                    // RectInt
    {0, false, false},                    // Matrix4x4
    {0, false, false},                    // Color32
    {0, false, false},                    // LayerMask
    {0, false, false},                    // PropertyName
    {0, false, false},                    // AnimationCurve
    {0, false, false},                    // Gradient
    {0, false, false},                    // RectOffset
    {0, true, false},                     // SByte
    {0, true, false},                     // UInt16
    {0, true, false},                     // UInt32
    {0, true, false},                     // UInt64
    {0, true, false},                     // Double
    {0, false, true},                     // GUIStyle
};

// Null until a style class is set. While it is null, GetConverterRowClass gives no class for the
// style row and FillConverterTable leaves that row out.
std::atomic<ScriptingClassPtr> g_GUIStyleClass{nullptr};

// Written during start-up only (static initialisers), read when the tables are made.
const ConverterKindExecutors* g_KindExecutors[kMaxManagedTransferKindCode + 1] = {};

// Owns the tables it points to. A table's index is the numeric code of its transfer kind, so null
// slots are normal: growing the array leaves them for codes not yet registered, and
// UnregisterConverterTable puts one back.
struct ConverterTableRegistry
{
    dynamic_array<TransferConverterTable*> tables{kMemSerialization};

    ~ConverterTableRegistry()
    {
        for (TransferConverterTable* table : tables)
            if (table != nullptr)
            {
                DestroyConverterTable(*table);
                DeleteWithLabel(table, kMemSerialization);
            }
    }
};
RuntimeStatic<ConverterTableRegistry> g_ConverterTableRegistry(kMemSerialization, "Serialization",
                                                               "ConverterTableRegistry");

// Constant-initialised, so static initialisers of any unit may add to it.
ConverterTableModule g_ConverterTableModules[kMaxConverterTableModules] = {};
size_t g_ConverterTableModuleCount = 0;

// Creation and destruction both walk this list, so a kind added here is also torn down. A kind
// left out has a table only if something else, such as a module's start, registers one.
constexpr ManagedTransferKind kEngineKindsInCreationOrder[] = {
    ManagedTransferKind::kStreamedRead, ManagedTransferKind::kStreamedWrite, ManagedTransferKind::kTypeTree,
    ManagedTransferKind::kRemapPPtr, ManagedTransferKind::kSafeRead};

// The scripting manager's step 9 comes from here: Scripting cannot include this area.
const bool s_ConverterTableHooksInstalled = []
{
    InstallConverterTableHooks();
    return true;
}();
} // namespace

TransferConverterTable::TransferConverterTable() : entries(kMemSerialization) {}

// A row at or past kConverterRowCount gets the traits of row 0 instead of a read past the array,
// so a result does not show that the row was valid.
const ConverterRowTraits& GetConverterRowTraits(ConverterRow row)
{
    const size_t index = static_cast<size_t>(row);
    return kRowTraits[index < kConverterRowCount ? index : 0];
}

// Gives a size only to rows whose streamed form is raw and whose size is a multiple of four, and 0
// to the others. A raw row of 12 bytes gives 12, while a raw row of 2 bytes gives 0. The result
// becomes the entry's plainValueSize, where 0 means that the row has no plain size.
uint32_t GetPlainStreamedValueSize(ConverterRow row)
{
    switch (row)
    {
#define PLAIN_VALUE_ROW(Row, Size, Form)                                                                     \
    case ConverterRow::Row:                                                                                  \
        return StreamedValueForm::Form == StreamedValueForm::kRaw && (Size) % 4 == 0 ? (Size) : 0;
        // One macro is passed for both arguments of the row list, so both sorts of row in it
        // become the same kind of case.
        MANAGED_VALUE_ROWS(PLAIN_VALUE_ROW, PLAIN_VALUE_ROW)
#undef PLAIN_VALUE_ROW
        default:
            return 0;
    }
}

// The switch has no default, which lets a compiler warn when an enumerator is added without a case
// here. kCount and values outside the enumeration reach the null return, and FillConverterTable
// takes null to mean that the row has no entry.
ScriptingClassPtr GetConverterRowClass(ConverterRow row, const CommonScriptingClasses& common,
                                       const CoreScriptingClasses& core)
{
    switch (row)
    {
        case ConverterRow::kInt32:
            return common.systemInt32;
        case ConverterRow::kBoolean:
            return common.systemBoolean;
        case ConverterRow::kSingle:
            return common.systemSingle;
        case ConverterRow::kString:
            return common.systemString;
        case ConverterRow::kVector3:
            return core.vector3;
        case ConverterRow::kVector3Int:
            return core.vector3Int;
        case ConverterRow::kVector2:
            return core.vector2;
        case ConverterRow::kVector2Int:
            return core.vector2Int;
        case ConverterRow::kQuaternion:
            return core.quaternion;
        case ConverterRow::kColor:
            return core.color;
        case ConverterRow::kBounds:
            return core.bounds;
        case ConverterRow::kBoundsInt:
            return core.boundsInt;
        case ConverterRow::kByte:
            return common.systemByte;
        case ConverterRow::kInt16:
            return common.systemInt16;
        case ConverterRow::kInt64:
            return common.systemInt64;
        case ConverterRow::kChar:
            return common.systemChar;
        case ConverterRow::kVector4:
            return core.vector4;
        case ConverterRow::kRect:
            return core.rect;
        case ConverterRow::kRectInt:
            return core.rectInt;
        case ConverterRow::kMatrix4x4:
            return core.matrix4x4;
        case ConverterRow::kColor32:
            return core.color32;
        case ConverterRow::kLayerMask:
            return core.layerMask;
        case ConverterRow::kPropertyName:
            return core.propertyName;
        case ConverterRow::kAnimationCurve:
            return core.animationCurve;
        case ConverterRow::kGradient:
            return core.gradient;
        case ConverterRow::kRectOffset:
            return core.rectOffset;
        case ConverterRow::kSByte:
            return common.systemSByte;
        case ConverterRow::kUInt16:
            return common.systemUInt16;
        case ConverterRow::kUInt32:
            return common.systemUInt32;
        case ConverterRow::kUInt64:
            return common.systemUInt64;
        case ConverterRow::kDouble:
            return common.systemDouble;
        // The style class is in neither class collection; it is read at call time, so the answer
        // depends on whether it has been set by then.
        case ConverterRow::kGUIStyle:
            return GetGUIStyleScriptingClass();
        case ConverterRow::kCount:
            break;
    }
    return nullptr;
}

// The release store pairs with the acquire load in the getter: a thread that sees the new class
// also sees what was written before it was set. Tables already filled do not change, since
// FillConverterTable reads the class once for each table.
void SetGUIStyleScriptingClass(ScriptingClassPtr styleClass)
{
    g_GUIStyleClass.store(styleClass, std::memory_order_release);
}

ScriptingClassPtr GetGUIStyleScriptingClass()
{
    return g_GUIStyleClass.load(std::memory_order_acquire);
}

// Keeps the pointer and not a copy, so the executors must stay alive until the tables have been
// made from them. A second call for the same kind replaces the first, and has no effect on tables
// already filled.
void RegisterConverterKindExecutors(ManagedTransferKind kind, const ConverterKindExecutors* executors)
{
    const size_t code = static_cast<size_t>(kind);
    if (code > kMaxManagedTransferKindCode)
    {
        ErrorStringMsg("Transfer kind code %zu has no converter executors slot", code);
        return;
    }
    g_KindExecutors[code] = executors;
}

// Null means either that the code is out of range or that nothing was registered for the kind;
// CreateConverterTables treats both alike.
const ConverterKindExecutors* GetConverterKindExecutors(ManagedTransferKind kind)
{
    const size_t code = static_cast<size_t>(kind);
    return code <= kMaxManagedTransferKindCode ? g_KindExecutors[code] : nullptr;
}

// Grows by doubling, starting from one, so a table filled with the 32 listed rows asks for
// capacities of 1, 2, 4, 8, 16 and 32 in turn.
void AddConverterEntry(TransferConverterTable& table, const ConverterEntry& entry)
{
    dynamic_array<ConverterEntry>& entries = table.entries;
    if (entries.size() == entries.capacity())
        entries.reserve(entries.capacity() == 0 ? 1 : entries.capacity() * 2);
    entries.push_back(entry);
}

// Expects a table with no entries: rows are appended and nothing is cleared first, so filling a
// table twice would give it each class twice.
void FillConverterTable(TransferConverterTable& table, const ConverterKindExecutors& executors,
                        const CommonScriptingClasses& common, const CoreScriptingClasses& core)
{
    table.callbackExecutor = executors.callbackExecutor;
    table.arrayFieldExecutor = executors.arrayFieldExecutor;
    table.nestedClassExecutor = executors.nestedClassExecutor;
    table.classArrayElementExecutor = executors.classArrayElementExecutor;
    table.objectReferenceEntry = ConverterEntry{};
    // Object references have an entry of their own outside the entries array, so a search of the
    // entries by class does not meet it.
    table.objectReferenceEntry.klass = core.object;
    table.objectReferenceEntry.fieldExecutor = executors.objectReference.fieldExecutor;
    table.objectReferenceEntry.arrayExecutor = executors.objectReference.arrayExecutor;
    table.objectReferenceEntry.hasReferences = true;
    for (size_t i = 0; i < kConverterRowCount; ++i)
    {
        const ConverterRow row = static_cast<ConverterRow>(i);
        ScriptingClassPtr klass = GetConverterRowClass(row, common, core);
        // Skipped rows leave no gap, so a position in entries is not a row number: if row 3 has no
        // class, row 4 lands at position 3. Entries have to be found by their class.
        if (klass == nullptr)
            continue;
        const ConverterRowTraits& traits = kRowTraits[i];
        ConverterEntry entry;
        entry.klass = klass;
        entry.fieldExecutor = executors.rows[i].fieldExecutor;
        entry.arrayExecutor = executors.rows[i].arrayExecutor;
        // An executor registered for a row that takes no fixed buffer is dropped here, so a
        // non-null pointer in the entry is enough to tell that fixed buffers are handled.
        entry.fixedBufferExecutor = traits.takesFixedBuffer ? executors.rows[i].fixedBufferExecutor : nullptr;
        entry.metaFlags = traits.metaFlags;
        entry.hasReferences = traits.hasReferences;
        entry.plainValueSize = GetPlainStreamedValueSize(row);
        AddConverterEntry(table, entry);
    }
}

// Empties the entries but does not free the table itself; each caller in this file deletes the
// table straight afterwards.
void DestroyConverterTable(TransferConverterTable& table)
{
    table.entries.clear();
}

// Takes ownership of the table, which must have been allocated under kMemSerialization because it
// is deleted with that label. A different table already held for the kind is deleted, so pointers
// got earlier from GetConverterTable for that kind must no longer be used.
void RegisterConverterTable(ManagedTransferKind kind, TransferConverterTable* table)
{
    ConverterTableRegistry* registry = g_ConverterTableRegistry.Get();
    if (registry == nullptr)
        return;
    const size_t code = static_cast<size_t>(kind);
    // The array grows just far enough to make the code a valid index: with three slots and code 5
    // it becomes six, and slots 3 to 5 start as null. This has to come before the slot reference
    // is taken, since a resize may move the storage.
    if (registry->tables.size() <= code)
        registry->tables.resize(code + 1, nullptr);
    TransferConverterTable*& slot = registry->tables[code];
    // Registering the table that is already held must not delete it, hence the comparison.
    if (slot != nullptr && slot != table)
    {
        DestroyConverterTable(*slot);
        DeleteWithLabel(slot, kMemSerialization);
    }
    slot = table;
}

// Does nothing when the registry was never made or the kind has no table, so it may be called
// twice. The slot is set to null before the table is deleted, and the registry's destructor then
// passes over it.
void UnregisterConverterTable(ManagedTransferKind kind)
{
    ConverterTableRegistry* registry = g_ConverterTableRegistry.GetIfCreated();
    const size_t code = static_cast<size_t>(kind);
    if (registry == nullptr || code >= registry->tables.size() || registry->tables[code] == nullptr)
        return;
    TransferConverterTable* table = registry->tables[code];
    registry->tables[code] = nullptr;
    DestroyConverterTable(*table);
    DeleteWithLabel(table, kMemSerialization);
}

// Only the kind part of the key selects the table. The lookup does not create the registry, so it
// gives null before the first registration. The registry keeps ownership of the result, which is
// valid until the kind is registered anew or unregistered.
const TransferConverterTable* GetConverterTable(TransferKindKey key)
{
    ConverterTableRegistry* registry = g_ConverterTableRegistry.GetIfCreated();
    const size_t code = static_cast<size_t>(TransferKindOf(key));
    if (registry == nullptr || code >= registry->tables.size())
        return nullptr;
    return registry->tables[code];
}

// Reads both class collections first, so they must be ready before this runs. A kind without
// registered executors still gets a table, filled from kNoExecutors, so the lookup finds one for
// each engine kind.
void CreateConverterTables()
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    static const ConverterKindExecutors kNoExecutors{};
    for (ManagedTransferKind kind : kEngineKindsInCreationOrder)
    {
        TransferConverterTable* table = NEW_WITH_LABEL(TransferConverterTable, kMemSerialization)();
        const ConverterKindExecutors* executors = GetConverterKindExecutors(kind);
        FillConverterTable(*table, executors != nullptr ? *executors : kNoExecutors, common, core);
        RegisterConverterTable(kind, table);
    }
    // Modules start after the engine tables are registered, so a start function can already look
    // them up.
    for (size_t i = 0; i < g_ConverterTableModuleCount; ++i)
        g_ConverterTableModules[i].start();
}

// Undoes CreateConverterTables from the end: modules stop while the engine tables still exist, the
// last one started stopping first.
void DestroyConverterTables()
{
    // The test uses the old value and the body the decremented one: a count of 2 visits 1 and then
    // 0, and a count of 0 visits nothing, although the index is unsigned.
    for (size_t i = g_ConverterTableModuleCount; i-- > 0;)
        g_ConverterTableModules[i].stop();
    for (ManagedTransferKind kind : kEngineKindsInCreationOrder)
        UnregisterConverterTable(kind);
}

// Checks both functions here because the create and destroy steps call them without a test. The
// module is copied into the array. One added after CreateConverterTables has run is not started
// until the next run, yet DestroyConverterTables would stop it, so modules belong to start-up.
bool AddConverterTableModule(const ConverterTableModule& module)
{
    if (module.start == nullptr || module.stop == nullptr ||
        g_ConverterTableModuleCount >= kMaxConverterTableModules)
    {
        ErrorString("A converter-table module needs a start and a stop, and at most eight are kept");
        return false;
    }
    g_ConverterTableModules[g_ConverterTableModuleCount++] = module;
    return true;
}

void InstallConverterTableHooks()
{
    ScriptingConverterTableHooks hooks;
    hooks.create = &CreateConverterTables;
    hooks.destroy = &DestroyConverterTables;
    SetScriptingConverterTableHooks(hooks);
}
