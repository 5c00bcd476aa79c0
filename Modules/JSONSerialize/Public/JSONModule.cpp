/*
 * Turns a managed object into JSON text and fills one from it. The two natives at the end build a
 * JSONWrite or a JSONRead and hand it to the managed-object entries, which both go through
 * RunList. RunList takes the class's command list from a per-class slot and runs it on the
 * instance, or uses a temporary list while the module is stopped. Starting registers the tables,
 * the list builder and the natives before it sets the started flag. Stopping clears that flag
 * before it frees anything.
 */
#include "Modules/JSONSerialize/Public/JSONModule.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "Managed/RazezAraruz.JSONSerializeModule/JsonUtility.h"
#include "Modules/JSONSerialize/Public/JSONManagedCommands.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/Serialization/ScriptClassCommandCache.h"
#include "Runtime/Mono/Serialization/TransferManagedObject.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Serialize/JSONParser.h"
#include "Runtime/Serialize/JSONRead.h"
#include "Runtime/Serialize/JSONWrite.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

namespace
{
// The command caches of the classes the module transferred, one published slot per class, freed
// when the module stops.
struct ClassCaches
{
    // Guards the map alone. A slot's pointer is atomic and is used after the lock is released.
    std::mutex mutex;
    // Each slot is allocated apart from the map, so the reference SlotOf returns does not depend
    // on later insertions. It ends when FreeCaches deletes the slot.
    std::unordered_map<ScriptingClassPtr, std::atomic<ScriptClassCommandCache*>*> slots;
};
// Never destroyed: a process may end with the module running.
ClassCaches& Caches()
{
    static ClassCaches* caches = new ClassCaches();
    return *caches;
}

// Stored with release after the tables are registered and loaded with acquire, so a thread that
// reads true also sees those tables.
std::atomic<bool> g_Started{false};

std::atomic<ScriptClassCommandCache*>& SlotOf(ScriptingClassPtr klass)
{
    ClassCaches& caches = Caches();
    std::lock_guard<std::mutex> lock(caches.mutex);
    auto found = caches.slots.find(klass);
    if (found != caches.slots.end())
        return *found->second;
    // A new slot holds null, meaning no cache has been published for the class yet. Lookup and
    // insertion share one lock, so two threads asking for the same class get the same slot.
    auto* slot = NEW_WITH_LABEL(std::atomic<ScriptClassCommandCache*>, kMemSerialization)(nullptr);
    caches.slots.emplace(klass, slot);
    return *slot;
}

void FreeCaches()
{
    ClassCaches& caches = Caches();
    std::lock_guard<std::mutex> lock(caches.mutex);
    for (auto& entry : caches.slots)
    {
        // The cache goes before its slot and the slots before the map's entries, because the entry
        // is the module's only path to both.
        DestroyScriptClassCommandCache(entry.second->exchange(nullptr));
        DeleteWithLabel(entry.second, kMemSerialization);
    }
    caches.slots.clear();
}

// Every new script-class command cache also gets the two JSON lists.
void BuildJSONLists(ScriptingClassPtr klass, ScriptClassCommandCache& cache, bool* depthFlag)
{
    // Both directions are built together, so a class that was first written already has its list
    // for reading.
    BuildCommandsForKind(kJsonWriteKey, klass, cache, depthFlag);
    BuildCommandsForKind(kJsonReadKey, klass, cache, depthFlag);
}

// The table passes to RegisterConverterTable and no pointer to it is kept here. JSONModuleStop
// later names only the kind.
void RegisterKindTable(ManagedTransferKind kind, const ConverterKindExecutors& executors)
{
    TransferConverterTable* table = NEW_WITH_LABEL(TransferConverterTable, kMemSerialization)();
    FillConverterTable(*table, executors, GetCommonScriptingClasses(), GetCoreScriptingClasses());
    RegisterConverterTable(kind, table);
}

// The transfer is untyped, so the key must match the object behind it: a JSONWrite with
// kJsonWriteKey, a JSONRead with kJsonReadKey. Nothing here checks the pair.
void RunList(void* transfer, TransferKindKey key, ScriptingObjectPtr instance, ScriptingClassPtr klass)
{
    if (instance == nullptr || klass == nullptr)
    {
        ErrorString("A JSON transfer of a managed object needs an object and its class");
        return;
    }
    if (!g_Started.load(std::memory_order_acquire))
    {
        // Without the module's tables: the temporary list (empty without a table).
        TransferManagedObjectWithKey(transfer, key, instance, klass, nullptr);
        return;
    }
    // A null list transfers nothing and logs nothing, unlike a null instance or class above.
    const SerializationCommandList* list = GetCachedCommandListFromSlot(SlotOf(klass), klass, key, nullptr);
    CommandExecContext start = MakeStartContext(transfer, instance, klass);
    if (list != nullptr)
        RunCommandList(*list, start);
}

// The constant exists for its initialiser, which hands over the start and stop functions before
// main runs.
const bool s_JSONModuleJoined = [] { return AddConverterTableModule({&JSONModuleStart, &JSONModuleStop}); }();

// The UTF-8 text as a managed string (ASCII is widened straight into it by the runtime).
scripting::String* NewManagedStringOfUtf8(const char* text, size_t length)
{
    return scripting::StringNewWithLength(text, length);
}

// The managed string as UTF-8: ASCII narrowed in one pass, anything else through the converter.
void ManagedStringToUtf8Copy(scripting::String* string, core::string& out)
{
    const size_t count = static_cast<size_t>(scripting::StringLength(string));
    const char16_t* units = scripting::StringChars(static_cast<const scripting::String*>(string));
    out.clear();
    out.append(count, '\0');
    char* bytes = out.begin();
    // Collects the bits of every unit, so one look after the loop tells whether any was outside
    // ASCII. For "a" (0x61) and U+00E9 the result is 0xE9, at least 0x80, and the narrowed bytes
    // are replaced by the converter's. An empty string leaves 0 and an empty copy.
    char16_t seen = 0;
    for (size_t k = 0; k < count; ++k)
    {
        seen |= units[k];
        bytes[k] = static_cast<char>(units[k]);
    }
    if (seen >= 0x80)
    {
        std::string utf8;
        scripting::StringToUtf8(string, utf8);
        out.assign(utf8.data(), utf8.size());
    }
}

// A new instance of the class with its constructor run; a constructor that throws is logged and
// the instance is used all the same.
ScriptingObjectPtr NewInstanceOf(ScriptingClassPtr klass)
{
    ScriptingObjectPtr object = ObjectNewApiStub(klass);
    if (object == nullptr)
        return nullptr;
    ScriptingExceptionPtr raised = nullptr;
    if (!scripting::ObjectRunConstructor(object, &raised) || raised != nullptr)
        if (raised != nullptr)
            LogManagedException(raised, 0);
    return object;
}
} // namespace

void JSONWriteManagedObject(JSONWrite& writer, ScriptingObjectPtr instance, ScriptingClassPtr klass)
{
    RunList(&writer, kJsonWriteKey, instance, klass);
}

void JSONReadManagedObject(JSONRead& reader, ScriptingObjectPtr instance, ScriptingClassPtr klass)
{
    // The name is put back after the read, so a caller in the middle of another type finds its own
    // name again.
    const char* typeName = reader.GetCurrentTypeName();
    if (klass != nullptr)
        reader.SetCurrentTypeName(ScriptingClassGetName(klass));
    RunList(&reader, kJsonReadKey, instance, klass);
    reader.SetCurrentTypeName(typeName);
}

void JSONModuleStart()
{
    // Lists built over earlier tables (a start without a stop: the tables remade) are built again.
    FreeCaches();
    RegisterKindTable(ManagedTransferKind::kJsonWrite, JSONWriteManagedCommands());
    RegisterKindTable(ManagedTransferKind::kJsonRead, JSONReadManagedCommands());
    RegisterCommandCacheBuildHook(&BuildJSONLists);
    scripting::InternalCallRegisterFunction(RazezAraruz::JsonUtility::s_ToJsonInternal.Signature(),
                                            &JsonSerializeManagedObject);
    scripting::InternalCallRegisterFunction(RazezAraruz::JsonUtility::s_FromJsonInternal.Signature(),
                                            &JsonDeserializeManagedObject);
    // Comes last: a transfer that sees true goes straight to the cached lists, which need the
    // tables and the builder.
    g_Started.store(true, std::memory_order_release);
}

void JSONModuleStop()
{
    // Comes first, so transfers that start from here on take the temporary list and not a slot
    // about to be deleted.
    g_Started.store(false, std::memory_order_release);
    FreeCaches();
    UnregisterCommandCacheBuildHook(&BuildJSONLists);
    UnregisterConverterTable(ManagedTransferKind::kJsonRead);
    UnregisterConverterTable(ManagedTransferKind::kJsonWrite);
}

bool JSONModuleIsStarted()
{
    return g_Started.load(std::memory_order_acquire);
}

scripting::String* JsonSerializeManagedObject(scripting::Object* obj, bool prettyPrint)
{
    if (obj == nullptr)
        scripting::RaiseArgumentNull("obj");
    scripting::String* result = nullptr;
    {
        JSONWrite writer(kTransferCopyState);
        // The names are the runtime's field names and the forms' literals, which outlive the writer.
        writer.SetNamesOutliveDocument(true);
        JSONWriteManagedObject(writer, obj, ScriptingObjectGetClass(obj));
        // Widened into the managed string straight from the writer's text buffer.
        writer.OutputText(
            prettyPrint,
            [](const char* text, size_t length, void* out)
            { *static_cast<scripting::String**>(out) = NewManagedStringOfUtf8(text, length); },
            &result);
    }
    // The result is still null if the writer never called back. The caller then gets an empty
    // managed string instead of null.
    return result != nullptr ? result : NewManagedStringOfUtf8("", 0);
}

scripting::Object* JsonDeserializeManagedObject(scripting::String* json, scripting::Object* objectToOverwrite,
                                                scripting::SystemType* type)
{
    // A private UTF-8 copy, parsed in place.
    core::string copy(kMemTempAlloc);
    ManagedStringToUtf8Copy(json, copy);
    core::string error(kMemTempAlloc);
    ScriptingObjectPtr target = nullptr;
    {
        JSONRead* reader = JSONReadFromText(copy.begin(), copy.size(), 0, error);
        if (reader != nullptr)
        {
            // An object to overwrite decides the class and the type is ignored. With neither, no
            // target is made and a text that parses returns null without an exception.
            ScriptingClassPtr klass = objectToOverwrite != nullptr
                                          ? ScriptingObjectGetClass(objectToOverwrite)
                                      : type != nullptr ? ScriptingClassFromSystemType(type)
                                                        : nullptr;
            target = objectToOverwrite != nullptr ? objectToOverwrite
                     : klass != nullptr           ? NewInstanceOf(klass)
                                                  : nullptr;
            if (target != nullptr)
                JSONReadManagedObject(*reader, target, klass);
            // The reader works on the bytes of the copy, so it is destroyed while the copy still
            // exists. It also has to go before the raise below, which leaves the function.
            DestroyJSONRead(reader);
        }
    }
    if (!error.empty())
    {
        const std::string message(error.data(), error.size());
        scripting::Raise(scripting::ExceptionNewArgument(message.c_str(), nullptr));
    }
    return target;
}
