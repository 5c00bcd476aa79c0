/*
 * Turns a managed class into a flat list of serialization commands for one transfer kind.
 * BuildClassCommands goes through the base classes first and then the class's own fields: each
 * field is recorded, filtered by IsSerializedField and matched to a converter, while nested
 * classes are built into a fresh list that is appended behind the command owning it. An owning
 * command stores how many of the following commands are its children, and TakeChildCommands uses
 * that count to split the list while it is read. The per-class cache at the end builds the lists
 * for the engine's kinds and for registered hooks, then publishes them with one atomic exchange.
 */
#include "Runtime/Mono/Serialization/SerializationCommands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/Serialization/ManagedArrayAccess.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingDomain.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LazyStatic.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ObjectTypes.h"

// ---- Lists and iterators ----

SerializationCommandList::SerializationCommandList() : commands(kMemDynamicArray) {}

// Hands the warning state of an outer list to a nested one, so a depth limit already reported for
// this build is not logged again.
SerializationCommandList::SerializationCommandList(bool depthLimitReportedAtStart)
    : commands(kMemDynamicArray), depthLimitReported(depthLimitReportedAtStart)
{
}

// Capacity doubles from 1 (1, 2, 4, 8), so long lists reallocate rarely. A push may move the
// commands, so no reference into the list may be kept across it.
void PushCommand(SerializationCommandList& list, const SerializationCommand& command)
{
    dynamic_array<SerializationCommand>& commands = list.commands;
    if (commands.size() == commands.capacity())
        commands.reserve(commands.capacity() == 0 ? 1 : commands.capacity() * 2);
    commands.push_back(command);
}

// Splits the next count commands off as the children's range and moves the parent iterator past
// them. With 5 commands left and a count of 2, the children get the first 2 and the parent goes on
// with 3.
CommandIterator TakeChildCommands(CommandIterator& iterator, uint32_t count)
{
    CommandIterator children;
    // An iterator already past its end counts as having nothing left; the plain difference would
    // be negative and wrap when cast.
    const size_t left = iterator.next <= iterator.end ? static_cast<size_t>(iterator.end - iterator.next) : 0;
    size_t taken = count;
    // The count is cut to what is left, so a wrong count gives a short child range and never one
    // that runs beyond the list.
    if (taken > left)
    {
        ErrorStringMsg("A command owns %u child commands but only %zu follow it in its list", count, left);
        taken = left;
    }
    children.begin = iterator.next;
    children.next = iterator.next;
    children.end = iterator.next + taken;
    children.remaining = taken;
    iterator.next += taken;
    iterator.remaining = static_cast<size_t>(iterator.end - iterator.next);
    return children;
}

// Gives the byte count of an element made of nothing but one plain value or one packed run, and 0
// for anything else. Three adjacent 4-byte values form a run of 3 commands and 12 bytes, so the
// result is 12. Padding after the last value is not counted.
uint32_t PlainElementBytes(const CommandIterator& children)
{
    if (children.begin == nullptr || children.begin >= children.end)
        return 0;
    const SerializationFieldDesc& first = children.begin->body;
    const bool run = first.packedRunCommands != 0;
    const size_t commands = run ? first.packedRunCommands : (first.plainValueSize != 0 ? 1 : 0);
    // The run must cover the whole child range, as a further command would mean data outside the
    // block. It must also begin where a boxed value's data begins, because an unstored field in
    // front would shift the block.
    if (commands == 0 || static_cast<size_t>(children.end - children.begin) != commands ||
        first.fieldOffset != scripting::kBoxedDataOffset)
        return 0;
    return run ? first.packedRunBytes : first.plainValueSize;
}

// ---- Field selection and building ----

namespace
{
// Marks runs of plain values among the commands one class's fields add (never across a command that
// owns children, a base class or a nested class, whose commands run on another location).
class PackedRunMarker
{
public:
    // The commands of one field were appended from index before on.
    void NoteField(SerializationCommandList& list, size_t before)
    {
        // The growth of the list shows what the field added: nothing, a single command, or an
        // owner followed by its children.
        const size_t added = list.commands.size() - before;
        if (added == 0)
            return; // nothing stored; a gap in memory, if any, ends the run below
        const SerializationFieldDesc& body = list.commands[before].body;
        // Only a lone command with a plain size can be part of a run. Anything else ends the open
        // run and starts none.
        if (added != 1 || body.plainValueSize == 0)
        {
            Close(list);
            return;
        }
        if (m_Start != kNone)
        {
            SerializationFieldDesc& first = list.commands[m_Start].body;
            // A value joins only if it starts at the byte where the run ends. Values of 4 bytes at
            // offsets 16 and 20 make a run of 2 commands and 8 bytes; a next value at 28 instead
            // of 24 closes that run and opens another.
            if (body.fieldOffset == first.fieldOffset + m_Bytes)
            {
                ++m_Commands;
                m_Bytes += body.plainValueSize;
                return;
            }
            Close(list);
        }
        m_Start = before;
        m_Commands = 1;
        m_Bytes = body.plainValueSize;
    }
    // Writes the totals to the first command of the run, and only for two or more commands, since
    // a single one is already described by its plainValueSize. It must also be called after the
    // last field, or a run reaching the end of the class stays unmarked.
    void Close(SerializationCommandList& list)
    {
        if (m_Start != kNone && m_Commands > 1)
        {
            SerializationFieldDesc& first = list.commands[m_Start].body;
            first.packedRunCommands = m_Commands;
            first.packedRunBytes = m_Bytes;
        }
        m_Start = kNone;
        m_Commands = 0;
        m_Bytes = 0;
    }

private:
    static constexpr size_t kNone = SIZE_MAX;
    // Kept as an index because the list may reallocate while a run is open.
    size_t m_Start = kNone;
    uint32_t m_Commands = 0;
    uint32_t m_Bytes = 0;
};

// Access is a three-bit number and not a set of flags, so it has to be masked and compared as a
// whole. Protected is 0x4 and shares a bit with public, 0x6, so a simple bit test would let it
// through.
constexpr uint16_t kFieldAccessMask = 0x7;
constexpr uint16_t kFieldPublicAccess = 0x6;
constexpr uint16_t kFieldStaticFlag = 0x10;
constexpr uint16_t kFieldInitOnlyFlag = 0x20;
constexpr uint16_t kFieldNotSerializedFlag = 0x80;
constexpr uint32_t kTypeSerializableFlag = 0x2000;
constexpr uint32_t kTypeAbstractFlag = 0x80;
constexpr uint32_t kManagedKindI8 = 0x0a;
constexpr uint32_t kManagedKindU8 = 0x0b;

// Guards g_TestImages, which IsLoadedScriptImage may read on one thread while a test changes it on
// another.
Mutex g_TestImagesMutex;
dynamic_array<ScriptingImagePtr> g_TestImages(kMemScriptManager);

uint32_t ClassTypeKind(ScriptingClassPtr klass)
{
    return klass != nullptr ? ScriptingTypeGetKind(ScriptingClassGetType(klass)) : 0;
}

bool IsExposedReferenceClass(ScriptingClassPtr klass, const CoreScriptingClasses* core)
{
    if (klass == nullptr || core == nullptr || core->exposedReference == nullptr)
        return false;
    // Names are compared instead of class pointers because the callers ask about generic
    // instances, and an instance has a class record of its own.
    return std::strcmp(ScriptingClassGetName(klass), ScriptingClassGetName(core->exposedReference)) == 0;
}

// The engine's persistent-listener events with arguments are generic instances; their stored form
// (the persistent calls of the event base) is the one the parameterless event has.
bool IsPersistentEventClass(ScriptingClassPtr klass)
{
    // The walk starts at the class itself, so the event base counts as well as everything derived
    // from it.
    for (ScriptingClassPtr c = klass; c != nullptr; c = ScriptingClassGetParent(c))
    {
        const char* space = ScriptingClassGetNamespace(c);
        if (space != nullptr && std::strcmp(space, "RazezAraruz.Events") == 0 &&
            std::strcmp(ScriptingClassGetName(c), "DurezEventBase") == 0)
            return true;
    }
    return false;
}

bool IsLoadedScriptImage(ScriptingImagePtr image)
{
    if (image == nullptr)
        return false;
    // The manager's images are tried first; the lock is taken only when none of them matches.
    if (const ScriptingManager* manager = GetScriptingManager())
        for (scripting::ImageRecord* loaded : manager->m_AssemblyImages)
            if (loaded == image)
                return true;
    Mutex::AutoLock lock(g_TestImagesMutex);
    return std::find(g_TestImages.begin(), g_TestImages.end(), image) != g_TestImages.end();
}

// Fills in what suits a single value: the element class and kind simply repeat the field's own.
// Array and fixed-buffer callers must overwrite them afterwards. An unknown class gives an empty
// class name instead of null.
void FillFieldDesc(SerializationFieldDesc& body, const ManagedFieldRecord& record)
{
    body.field = record.field;
    body.fieldName = record.fieldName;
    body.typeClass = record.typeClass;
    body.typeClassName = record.typeClass != nullptr ? ScriptingClassGetName(record.typeClass) : "";
    body.typeKind = record.typeKind;
    body.fieldOffset = static_cast<uint32_t>(ManagedFieldOffset(record.field));
    body.isValueType = record.typeClass != nullptr && ScriptingClassIsValueType(record.typeClass);
    body.metaFlags = record.metaFlags;
    body.elementClass = record.typeClass;
    body.elementKind = record.typeKind;
}

// Child counts and packed run lengths are relative to the command that holds them, so they stay
// right when the commands are copied to a later index.
void AppendCommands(SerializationCommandList& list, const SerializationCommandList& fresh)
{
    for (const SerializationCommand& command : fresh.commands)
        PushCommand(list, command);
}

// The loaded script asset whose class declares the field; only the main thread may walk objects.
int32_t DepthWarningContext(const ManagedFieldRecord& record)
{
    const ScriptingManager* manager = GetScriptingManager();
    // 0 means the warning is logged without a context object. That costs only the link to the
    // script, so it is also the answer off the main thread.
    if (manager == nullptr || record.field == nullptr || !IsMainThread())
        return 0;
    ScriptingClassPtr declaring = ScriptingFieldGetParent(record.field);
    for (const MonoScriptReference& reference : manager->m_Scripts)
    {
        Object* object = InstanceIDMapFind(reference.GetInstanceID());
        if (object == nullptr || !object->Is<MonoScript>())
            continue;
        const MonoScriptCache* cache = static_cast<MonoScript*>(object)->GetScriptCache();
        if (cache != nullptr && cache->m_Class == declaring)
            return object->GetInstanceID();
    }
    return 0;
}

// Lists the chain of fields from the refused one outwards, numbered downwards: with a limit of 8
// the refused field is 8, the field holding it 7, and so on. The parent pointers lead to records
// in the callers' stack frames, so the chain can be followed only while the build is still
// running.
void LogDepthLimit(const ManagedFieldRecord& record)
{
    core::string path;
    FormatFieldPath(record, path);
    core::string hierarchy;
    int number = kManagedSerializationDepthLimit;
    for (const ManagedFieldRecord* step = &record; step != nullptr; step = step->parent, --number)
    {
        core::string stepPath;
        FormatFieldPath(*step, stepPath);
        char prefix[16];
        std::snprintf(prefix, sizeof(prefix), "%i: ", number);
        hierarchy.append(prefix);
        hierarchy.append(stepPath.c_str());
        hierarchy.append("\n");
    }
    // The depth in the text stays 7 (one less than the limit the check uses), as it always read.
    LogStringWithMode(
        kLogModeWarning, __LINE__, DepthWarningContext(record),
        "Serialization depth limit %i exceeded at '%s'. There may be an object composition cycle "
        "in one or more of your serialized classes.\n\nSerialization hierarchy:\n%s",
        kManagedSerializationDepthLimit - 1, path.c_str(), hierarchy.c_str());
}

// Adds one command for the before or the after callback if the walked class implements the
// receiver interface. A table without a callback executor produces lists without callbacks.
void AddCallbackCommand(const CommandBuildContext& context, SerializationCommandList& list, bool before)
{
    const TransferConverterTable& table = *context.table;
    const CoreScriptingClasses* core = context.coreClasses;
    if (table.callbackExecutor == nullptr || core == nullptr ||
        core->iSerializationCallbackReceiver == nullptr)
        return;
    ScriptingClassPtr walked = context.walkedClass;
    if (!ScriptingClassIsSubclassOf(walked, core->iSerializationCallbackReceiver))
        return;
    ScriptingMethodPtr interfaceMethod = before ? core->iSerializationCallbackReceiver_OnBeforeSerialize
                                                : core->iSerializationCallbackReceiver_OnAfterDeserialize;
    if (interfaceMethod == nullptr)
        return;
    // The implementation is the one an instance of the class would use. The lookup reads only the
    // object's header, so a header of the class on this stack stands in for a fresh instance: no
    // managed allocation, and a list built on a thread that is not attached still gets its callbacks.
    scripting::Object probe{};
    probe.m_Class = walked;
    ScriptingMethodPtr method = ScriptingObjectGetVirtualMethod(&probe, interfaceMethod);
    // Getting the interface's own method back means that no implementation was found, so there is
    // nothing to call.
    if (method == nullptr || method == interfaceMethod)
        return;
    SerializationCommand command;
    command.executor = table.callbackExecutor;
    command.body.callbackMethod = method;
    command.body.isBeforeSerialize = before;
    command.body.isAfterDeserialize = !before;
    PushCommand(list, command);
}

// The element class is built into a fresh list first, because the array command must carry the
// child count and PushCommand stores a copy of it. The children describe a single element, however
// long the array is.
void BuildClassArrayCommands(const CommandBuildContext& context, const ManagedFieldRecord& elementRecord,
                             SerializationCommand& arrayCommand, SerializationCommandList& list)
{
    const TransferConverterTable& table = *context.table;
    if (!IsSerializableManagedClass(elementRecord.typeClass) || table.classArrayElementExecutor == nullptr ||
        table.arrayFieldExecutor == nullptr)
        return;
    CommandBuildContext elementContext = context;
    elementContext.walkedClass = elementRecord.typeClass;
    elementContext.depth = elementRecord.depth;
    SerializationCommandList fresh(list.depthLimitReported);
    BuildClassCommands(elementContext, fresh, ClassCommandsMode::kClass, &elementRecord);
    // The state goes in through the constructor above and comes back here, so later fields of the
    // outer list know about a warning logged inside the element class.
    list.depthLimitReported = list.depthLimitReported || fresh.depthLimitReported;
    // A references-only transfer drops an array whose elements hold no references. The other kinds
    // keep the array command, even with 0 children.
    if (IsReferencesOnlyKey(context.key) && fresh.commands.empty())
        return;
    arrayCommand.body.elementExecutor = table.classArrayElementExecutor;
    arrayCommand.body.childCommandCount = static_cast<uint32_t>(fresh.commands.size());
    arrayCommand.body.elementClassName = ScriptingClassGetName(elementRecord.typeClass);
    PushCommand(list, arrayCommand);
    AppendCommands(list, fresh);
}

// Tries the forms in a fixed order: array or list, fixed buffer, converter value, nested class. A
// field that fits none of them adds no command, which is how unsupported types are left out.
// Arrays and fixed buffers return from their own block whatever the outcome, so they never reach
// the later forms.
void BuildFieldCommands(const CommandBuildContext& context, ManagedFieldRecord& record,
                        SerializationCommandList& list)
{
    const TransferConverterTable& table = *context.table;
    const bool referencesOnly = IsReferencesOnlyKey(context.key);
    const CoreScriptingClasses* core = context.coreClasses;

    // Arrays and generic lists.
    if (record.typeKind == kManagedKindSzArray || IsGenericListClass(record.typeClass))
    {
        ManagedArrayAccessor accessor;
        // An empty location is passed because only the element class is wanted here; there is no
        // instance while a list is being built.
        if (!InitManagedArrayAccessor(accessor, ManagedValueLocation{}, record.field) ||
            accessor.elementClass == nullptr)
            return;
        ManagedFieldRecord elementRecord = record;
        // An element lies one level below its array, just as a nested class lies below its field.
        // For an array at depth 2, the fields of its element class are recorded at depth 3. The
        // copy keeps the array field's parent, so the array appears once in a depth warning's
        // hierarchy.
        elementRecord.depth = record.depth + 1;
        elementRecord.typeClass = accessor.elementClass;
        elementRecord.type = ScriptingClassGetType(accessor.elementClass);
        elementRecord.typeKind = ClassTypeKind(accessor.elementClass);
        elementRecord.elementClass = accessor.elementClass;
        elementRecord.elementKind = elementRecord.typeKind;

        SerializationCommand command;
        FillFieldDesc(command.body, record);
        command.body.elementClass = accessor.elementClass;
        command.body.elementKind = elementRecord.typeKind;
        command.body.elementSize =
            static_cast<uint32_t>(ScriptingClassArrayElementSize(accessor.elementClass));
        command.executor = table.arrayFieldExecutor;

        const ConverterEntry* entry = FindConverterEntry(table, accessor.elementClass, record.field, core);
        if (entry != nullptr)
        {
            // The flags are merged before the executor is checked, so they also reach a class
            // array when the entry has no array executor.
            command.body.metaFlags |= entry->metaFlags;
            if (entry->arrayExecutor != nullptr)
            {
                if ((!referencesOnly || entry->hasReferences) && command.executor != nullptr)
                {
                    command.body.elementExecutor = entry->arrayExecutor;
                    PushCommand(list, command);
                }
                return;
            }
        }
        // Elements that are themselves arrays or generic lists have another kind, so without an
        // array converter an array of arrays adds no command.
        if (elementRecord.typeKind == kManagedKindValueType || elementRecord.typeKind == kManagedKindClass)
            BuildClassArrayCommands(context, elementRecord, command, list);
        return;
    }

    // Fixed buffers (members of structs only).
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    if (record.typeKind == kManagedKindValueType && record.parent != nullptr &&
        common.fixedBufferAttribute != nullptr &&
        ScriptingFieldHasAttribute(record.field, common.fixedBufferAttribute))
    {
        // C# represents a fixed buffer as a struct whose only declared field, FixedElementField,
        // has the element type.
        ScriptingFieldPtr elementField = ScriptingClassGetFieldByName(record.typeClass, "FixedElementField");
        ScriptingClassPtr elementClass =
            elementField != nullptr ? ScriptingClassFromType(ScriptingFieldGetType(elementField)) : nullptr;
        for (const ConverterEntry& entry : table.entries)
        {
            if (entry.klass != elementClass || elementClass == nullptr)
                continue;
            if (entry.fixedBufferExecutor != nullptr)
            {
                SerializationCommand command;
                FillFieldDesc(command.body, record);
                command.body.metaFlags = entry.metaFlags | record.metaFlags | kMetaFlagFixedBuffer;
                command.body.elementClass = elementClass;
                command.body.elementKind = ClassTypeKind(elementClass);
                command.executor = entry.fixedBufferExecutor;
                PushCommand(list, command);
            }
            break;
        }
        // Reached with or without a matching executor, so a fixed buffer is never treated as an
        // ordinary nested struct.
        return;
    }

    // Single values.
    if (const ConverterEntry* entry = FindConverterEntry(table, record.typeClass, record.field, core))
    {
        // Stored in the record and not just in the command, so that the flags survive when an
        // entry without a field executor falls through to the nested class below.
        record.metaFlags |= entry->metaFlags;
        if (entry->fieldExecutor != nullptr)
        {
            if (!referencesOnly || entry->hasReferences)
            {
                SerializationCommand command;
                FillFieldDesc(command.body, record);
                command.executor = entry->fieldExecutor;
                // A nonzero size is what lets PackedRunMarker join this command with its
                // neighbours.
                command.body.plainValueSize = entry->plainValueSize;
                PushCommand(list, command);
            }
            return;
        }
    }

    // Nested serializable classes and structs (and exposed references).
    const bool nestedKind =
        record.typeKind == kManagedKindValueType || record.typeKind == kManagedKindClass ||
        (record.typeKind == kManagedKindGenericInstance &&
         (IsExposedReferenceClass(record.typeClass, core) || IsPersistentEventClass(record.typeClass)));
    // Other generic instances end here, and so does a class that is not marked serializable or
    // whose image is not among the loaded script images.
    if (!nestedKind || !IsSerializableManagedClass(record.typeClass) || table.nestedClassExecutor == nullptr)
        return;
    CommandBuildContext nestedContext = context;
    nestedContext.walkedClass = record.typeClass;
    // Each nesting adds one to the depth, which is what finally stops classes that contain each
    // other in a cycle.
    nestedContext.depth = record.depth + 1;
    SerializationCommandList fresh(list.depthLimitReported);
    BuildClassCommands(nestedContext, fresh, ClassCommandsMode::kClass, &record);
    list.depthLimitReported = list.depthLimitReported || fresh.depthLimitReported;
    if (referencesOnly && fresh.commands.empty())
        return;
    SerializationCommand command;
    FillFieldDesc(command.body, record);
    command.executor = table.nestedClassExecutor;
    // The count covers all descendants, not just direct fields. A class with one value and a
    // nested struct of two values, with no callbacks, gives 4: the value, the struct's command and
    // its two values. Skipping that many commands therefore lands on the next sibling.
    command.body.childCommandCount = static_cast<uint32_t>(fresh.commands.size());
    PushCommand(list, command);
    AppendCommands(list, fresh);
}
} // namespace

// Replaces the whole set with this one image; null leaves the set empty.
void SetExtraSerializableImageForTests(ScriptingImagePtr image)
{
    Mutex::AutoLock lock(g_TestImagesMutex);
    g_TestImages.clear();
    if (image != nullptr)
        g_TestImages.push_back(image);
}

// Adds to the set and keeps what is there; null and duplicates are ignored.
void AddSerializableImageForTests(ScriptingImagePtr image)
{
    Mutex::AutoLock lock(g_TestImagesMutex);
    if (image != nullptr && std::find(g_TestImages.begin(), g_TestImages.end(), image) == g_TestImages.end())
        g_TestImages.push_back(image);
}

// Decides whether a class may be stored field by field. It needs the serializable flag, must be
// neither abstract nor an interface, and has to come from a loaded script image.
bool IsSerializableManagedClass(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return false;
    const uint32_t flags = ScriptingClassGetFlags(klass);
    if ((flags & kTypeSerializableFlag) == 0 || (flags & kTypeAbstractFlag) != 0 ||
        ScriptingClassIsInterface(klass))
        return false;
    ScriptingImagePtr image = ScriptingClassGetImage(klass);
    // Core library types are refused even when they carry the flag. BuildFieldCommands asks the
    // converter table first, and that is how supported ones get their commands.
    if (image == GetCorlibImage())
        return false;
    return IsLoadedScriptImage(image);
}

// Looks for an exact class in the table first and only then falls back to the object reference
// entry, so a table entry for an engine object class wins. The result points into the table and is
// valid only as long as the table is.
const ConverterEntry* FindConverterEntry(const TransferConverterTable& table, ScriptingClassPtr klass,
                                         ScriptingFieldPtr field, const CoreScriptingClasses* coreClasses)
{
    if (klass == nullptr)
        return nullptr;
    if (ScriptingClassIsEnum(klass))
    {
        ScriptingTypePtr underlying = ScriptingClassEnumBaseType(klass);
        const uint32_t kind = ScriptingTypeGetKind(underlying);
        // Enums on 64-bit integers are reported and get no converter. The field serves only to
        // name the place in the message, so it may be null.
        if (kind == kManagedKindI8 || kind == kManagedKindU8)
        {
            core::string typeName;
            ScriptingTypeGetName(underlying, typeName);
            ScriptingClassPtr declaring = field != nullptr ? ScriptingFieldGetParent(field) : nullptr;
            LogStringWithMode(kLogModeError, __LINE__, 0,
                              "Unsupported enum type '%s' used for field '%s' in class '%s'",
                              typeName.c_str(), field != nullptr ? ScriptingFieldGetName(field) : "",
                              declaring != nullptr ? ScriptingClassGetName(declaring) : "");
            return nullptr;
        }
        // From here on the enum is treated as its underlying type: an enum based on int finds the
        // entry for int.
        klass = ScriptingClassFromType(underlying);
        if (klass == nullptr)
            return nullptr;
    }
    for (const ConverterEntry& entry : table.entries)
        if (entry.klass == klass)
            return &entry;
    // Every class derived from the engine's object shares one entry, because such a field is
    // stored as a reference and not by its contents.
    if (coreClasses != nullptr && coreClasses->object != nullptr &&
        ClassTypeKind(klass) == kManagedKindClass && ScriptingClassDerivesFrom(klass, coreClasses->object))
        return &table.objectReferenceEntry;
    return nullptr;
}

// Writes the path as Game::Door.speed, or Door.speed without a namespace. Unknown parts become
// empty text, so the function can be used on an incomplete record.
void FormatFieldPath(const ManagedFieldRecord& record, core::string& out)
{
    ScriptingClassPtr declaring = record.field != nullptr ? ScriptingFieldGetParent(record.field) : nullptr;
    const char* nameSpace = declaring != nullptr ? ScriptingClassGetNamespace(declaring) : "";
    const char* className = declaring != nullptr ? ScriptingClassGetName(declaring) : "";
    const char* fieldName = record.fieldName != nullptr ? record.fieldName : "";
    out.clear();
    if (nameSpace != nullptr && nameSpace[0] != '\0')
    {
        out.append(nameSpace);
        out.append("::");
    }
    out.append(className);
    out.append(".");
    out.append(fieldName);
}

// Decides whether a field is stored, and also changes state: it resets the record's metaFlags, and
// the first field refused for depth logs the warning and marks the list. Exclusions by kind come
// first and access is tested last, so a public field can still be refused.
bool IsSerializedField(ManagedFieldRecord& record, SerializationCommandList& list,
                       ScriptingClassPtr walkedClass)
{
    record.metaFlags = 0;
    const CoreScriptingClasses* core = record.coreClasses;
    if ((record.fieldAttributes & (kFieldStaticFlag | kFieldInitOnlyFlag | kFieldNotSerializedFlag)) != 0)
        return false;
    if (IsGenericDictionaryClass(record.typeClass))
        return false;
    if (record.typeKind == kManagedKindClass)
    {
        const CommonScriptingClasses& common = GetCommonScriptingClasses();
        // Delegates are classes too, so they have to be ruled out before the class rules apply.
        if (common.multicastDelegate != nullptr &&
            ScriptingClassDerivesFrom(record.typeClass, common.multicastDelegate))
            return false;
        // A class with a field of its own type would expand into itself without end. It is
        // accepted only when it derives from the engine's object, since the field then becomes a
        // reference. Longer cycles, where A holds B and B holds A, pass this test and are stopped
        // by the depth limit.
        if (record.typeClass == walkedClass)
            return core != nullptr && core->object != nullptr &&
                   ScriptingClassDerivesFrom(walkedClass, core->object);
    }
    // Only kinds that can lead back to an earlier class are refused. A struct cannot contain
    // itself directly, so structs and plain values still pass at the limit. With a limit of 8, a
    // class field at depth 7 is stored and one at depth 8 is not.
    if (record.depth >= kManagedSerializationDepthLimit &&
        (record.typeKind == kManagedKindClass || record.typeKind == kManagedKindSzArray ||
         IsGenericListClass(record.typeClass)))
    {
        if (!list.depthLimitReported)
        {
            LogDepthLimit(record);
            list.depthLimitReported = true;
        }
        return false;
    }
    if (record.fieldName == nullptr || std::strchr(record.fieldName, '.') != nullptr)
        return false;
    if ((record.fieldAttributes & kFieldAccessMask) == kFieldPublicAccess)
        return true;
    // The attribute is looked up on the class being walked, and a base class is walked separately,
    // so an attribute on a derived class does not open the private fields of its base.
    if (core != nullptr && core->serializePrivateVariables != nullptr &&
        ScriptingClassHasAttribute(walkedClass, core->serializePrivateVariables))
        return true;
    return core != nullptr && core->serializeField != nullptr &&
           ScriptingFieldHasAttribute(record.field, core->serializeField);
}

// The whole record is reset first, so nothing carries over from an earlier field. The filter runs
// last because it reads the values set here; on false the record is filled but must not be turned
// into commands.
bool FillManagedFieldRecord(ManagedFieldRecord& record, const ManagedFieldRecord* parent,
                            ScriptingFieldPtr field, ScriptingClassPtr walkedClass,
                            const CommandBuildContext& context, SerializationCommandList& list)
{
    record = ManagedFieldRecord{};
    record.field = field;
    record.type = ScriptingFieldGetType(field);
    record.typeKind = ScriptingTypeGetKind(record.type);
    record.typeClass = record.type != nullptr ? scripting::TypeGetClass(record.type) : nullptr;
    record.fieldAttributes = ScriptingFieldGetFlags(field);
    record.fieldName = ScriptingFieldGetName(field);
    record.key = context.key;
    record.depth = context.depth;
    record.metaFlags = 0;
    record.coreClasses = context.coreClasses;
    record.parent = parent;
    return IsSerializedField(record, list, walkedClass);
}

// Emits the before callback, the base class fields, the class's own fields and the after callback,
// in that order. A null class or table adds nothing. Base class passes add no callbacks: the
// virtual lookup on the most derived class already finds the method to run, so a command for each
// base would run it again.
void BuildClassCommands(const CommandBuildContext& context, SerializationCommandList& list,
                        ClassCommandsMode mode, const ManagedFieldRecord* parent)
{
    if (context.walkedClass == nullptr || context.table == nullptr)
        return;
    if (mode != ClassCommandsMode::kBaseClass)
        AddCallbackCommand(context, list, true);

    ScriptingClassPtr base = ScriptingClassGetParent(context.walkedClass);
    const CoreScriptingClasses* core = context.coreClasses;
    // The walk upwards ends at the engine's own base classes, so their managed fields never enter
    // a script's list.
    const bool stopAtBase = base == nullptr || IsGenericDictionaryClass(base) ||
                            (core != nullptr && (base == core->monoBehaviour ||
                                                 base == core->scriptableObject || base == core->object));
    if (!stopAtBase)
    {
        // The base is not a nesting level: it writes to the same list at the same depth, and only
        // the walked class changes.
        CommandBuildContext baseContext = context;
        baseContext.walkedClass = base;
        BuildClassCommands(baseContext, list, ClassCommandsMode::kBaseClass, nullptr);
    }

    dynamic_array<ScriptingFieldPtr> fields(kMemTempAlloc);
    ScriptingClassGetFields(context.walkedClass, fields);
    // Each class pass has its own marker, so a run never spans the border between a base class and
    // its derived class.
    PackedRunMarker runs;
    for (ScriptingFieldPtr field : fields)
    {
        ManagedFieldRecord record;
        const size_t before = list.commands.size();
        if (FillManagedFieldRecord(record, parent, field, context.walkedClass, context, list))
            BuildFieldCommands(context, record, list);
        // Called for refused fields too. With stored 4-byte values at 16 and 24 and a refused
        // field at 20, the value at 24 does not meet the run's end at 20, so the gap splits the
        // run.
        runs.NoteField(list, before);
    }
    runs.Close(list);

    // The two callback tests differ: the first leaves out only kBaseClass, while this one accepts
    // only kClass. A new mode has to be checked against both.
    if (mode == ClassCommandsMode::kClass)
        AddCallbackCommand(context, list, false);
}

// Sets up the start of a build at depth 0. walkedClass changes as the build moves into base,
// element and nested classes, while ownerClass keeps the class the build began with.
CommandBuildContext MakeCommandBuildContext(ScriptingClassPtr klass, TransferKindKey key)
{
    CommandBuildContext context;
    context.walkedClass = klass;
    context.ownerClass = klass;
    context.coreClasses = &GetCoreScriptingClasses();
    context.depth = 0;
    context.key = key;
    context.table = GetConverterTable(key);
    return context;
}

// ---- The per-class cache ----

namespace
{
// The hooks are kept sorted by address without duplicates, which the binary searches below rely
// on. Every access to them holds the mutex.
struct CommandCacheHookSet
{
    Mutex mutex;
    dynamic_array<CommandCacheBuildHook> hooks{kMemScriptManager};
};
RuntimeStatic<CommandCacheHookSet> g_CommandCacheHooks(kMemScriptManager, "Serialization",
                                                       "CommandCacheHooks");

bool HookLess(CommandCacheBuildHook a, CommandCacheBuildHook b)
{
    // The language gives no dependable order for function pointers compared with less-than, so
    // their integer values are compared.
    return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
}

SerializationCommandList* NewCommandList()
{
    return NEW_WITH_LABEL(SerializationCommandList, kMemMono)();
}
} // namespace

// Registering a hook twice keeps one entry. Hooks run only while a cache is being created, so a
// class whose cache already exists gets no list from a hook added later.
void RegisterCommandCacheBuildHook(CommandCacheBuildHook hook)
{
    CommandCacheHookSet* set = g_CommandCacheHooks.Get();
    if (set == nullptr || hook == nullptr)
        return;
    Mutex::AutoLock lock(set->mutex);
    auto position = std::lower_bound(set->hooks.begin(), set->hooks.end(), hook, HookLess);
    if (position == set->hooks.end() || *position != hook)
        set->hooks.insert(position, hook);
}

void UnregisterCommandCacheBuildHook(CommandCacheBuildHook hook)
{
    // Uses GetIfCreated so that removing a hook never creates the set just to find it empty.
    CommandCacheHookSet* set = g_CommandCacheHooks.GetIfCreated();
    if (set == nullptr)
        return;
    Mutex::AutoLock lock(set->mutex);
    auto position = std::lower_bound(set->hooks.begin(), set->hooks.end(), hook, HookLess);
    if (position != set->hooks.end() && *position == hook)
        set->hooks.erase(position);
}

// Builds one list and gives the cache ownership of it. The cache is changed without a lock, so
// this may be called only before the cache is published. When the slots are full, an error is
// logged and the cache stays as it was.
void BuildCommandsForKind(TransferKindKey key, ScriptingClassPtr klass, ScriptClassCommandCache& cache,
                          bool* depthFlag)
{
    if (cache.usedSlots >= kScriptClassCommandCacheSlots)
    {
        ErrorStringMsg("The command cache of class '%s' has no free slot for transfer kind key %u",
                       klass != nullptr ? ScriptingClassGetName(klass) : "", static_cast<unsigned>(key));
        return;
    }
    SerializationCommandList* list = NewCommandList();
    BuildClassCommands(MakeCommandBuildContext(klass, key), *list, ClassCommandsMode::kClass, nullptr);
    // Combined with the earlier value, so one flag can collect the result over several kinds; a
    // later list without a warning does not clear it.
    if (depthFlag != nullptr)
        *depthFlag = *depthFlag || list->depthLimitReported;
    ScriptClassCommandCache::Slot& slot = cache.slots[cache.usedSlots++];
    slot.key = key;
    slot.list = list;
}

ScriptClassCommandCache* CreateScriptClassCommandCache(ScriptingClassPtr klass, bool* depthFlag)
{
    ScriptClassCommandCache* cache = NEW_WITH_LABEL(ScriptClassCommandCache, kMemMono)();
    static constexpr TransferKindKey kEngineKeys[] = {kStreamedReadKey, kStreamedWriteKey, kTypeTreeKey,
                                                      kRemapPPtrKey, kSafeReadKey};
    // The engine's five kinds are built first and so always take the first slots; hooks share what
    // remains.
    for (TransferKindKey key : kEngineKeys)
        BuildCommandsForKind(key, klass, *cache, depthFlag);

    // The hooks are copied so that one may build (and so reach this set) without the lock held.
    dynamic_array<CommandCacheBuildHook> hooks(kMemTempAlloc);
    if (CommandCacheHookSet* set = g_CommandCacheHooks.GetIfCreated())
    {
        Mutex::AutoLock lock(set->mutex);
        hooks.assign(set->hooks.begin(), set->hooks.end());
    }
    // Works on the copy, so a hook that is unregistered meanwhile still runs for this build.
    for (CommandCacheBuildHook hook : hooks)
        hook(klass, *cache, depthFlag);
    return cache;
}

void DestroyScriptClassCommandCache(ScriptClassCommandCache* cache)
{
    if (cache == nullptr)
        return;
    // The cache holds only pointers, so the lists are freed before it. The second bound keeps the
    // loop inside the slot array whatever usedSlots says.
    for (size_t i = 0; i < cache->usedSlots && i < kScriptClassCommandCacheSlots; ++i)
        DeleteWithLabel(cache->slots[i].list, kMemMono);
    DeleteWithLabel(cache, kMemMono);
}

// Returns the list for the key and builds the class's whole cache on first use. No lock is held
// during the build, so several threads may build the same class at once and all but one copy is
// thrown away. depthFlag changes only in a call that builds.
const SerializationCommandList* BuildAndPublishCommandCache(std::atomic<ScriptClassCommandCache*>& slot,
                                                            ScriptingClassPtr klass, TransferKindKey key,
                                                            bool* depthFlag)
{
    // Acquire pairs with the release in the exchange below, so a thread that sees the pointer also
    // sees the finished lists behind it.
    ScriptClassCommandCache* cache = slot.load(std::memory_order_acquire);
    if (cache == nullptr)
    {
        ScriptClassCommandCache* built = CreateScriptClassCommandCache(klass, depthFlag);
        ScriptClassCommandCache* expected = nullptr;
        // On failure the exchange writes the published pointer into expected, which is why it can
        // be used as the cache without another load.
        if (slot.compare_exchange_strong(expected, built, std::memory_order_acq_rel,
                                         std::memory_order_acquire))
            cache = built;
        else
        {
            // Another thread published first: its cache is the one every transfer uses.
            DestroyScriptClassCommandCache(built);
            cache = expected;
        }
    }
    return FindCommandList(*cache, key);
}
