/*
 * Runs the serialization commands of a script class over one managed object, once per transfer. A
 * typed entry point erases its serializer to a void pointer and picks the key of its kind; the
 * common path then finds a cached list or builds a temporary one and walks it from the instance.
 * The walk's iterator is reachable through the context, so an executor can consume commands that
 * follow its own. LocateNestedValue and RunCommandRange serve executors that run such commands on
 * a nested value.
 */
#include "Runtime/Mono/Serialization/TransferManagedObject.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/Serialization/ManagedArrayAccess.h"
#include "Runtime/Scripting/ScriptingApi.h"

namespace
{
// Only the type-tree kind runs without an instance (a tree of the class).
bool RefuseMissingInstance(ScriptingObjectPtr instance, ScriptingClassPtr klass)
{
    if (instance != nullptr)
        return false;
    ErrorStringMsg("A managed object of class '%s' is transferred without an instance",
                   klass != nullptr ? ScriptingClassGetName(klass) : "");
    return true;
}
} // namespace

const SerializationCommandList* GetCachedCommandList(MonoScriptCache* scriptCache, ScriptingClassPtr klass,
                                                     TransferKindKey key, bool* depthFlag)
{
    if (scriptCache == nullptr)
        return nullptr;
    // A class passed by the caller wins over the cache's own m_Class, which is used only when
    // klass is null.
    return GetCachedCommandListFromSlot(scriptCache->m_CommandCache,
                                        klass != nullptr ? klass : scriptCache->m_Class, key, depthFlag);
}

CommandExecContext MakeStartContext(void* transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass)
{
    CommandExecContext context;
    context.isObject = true;
    context.base = instance;
    context.objectClass = klass;
    context.valueOffset = -1;
    context.transfer = transfer;
    return context;
}

void RunCommandList(const SerializationCommandList& list, CommandExecContext& start)
{
    CommandIterator iterator;
    iterator.begin = list.commands.begin();
    iterator.next = iterator.begin;
    iterator.end = list.commands.end();
    iterator.remaining = list.commands.size();
    // The caller's iterator is put back after the loop; otherwise the context would keep a pointer
    // to a local that dies on return.
    CommandIterator* const outer = start.iterator;
    start.iterator = &iterator;
    while (iterator.next != iterator.end)
    {
        const SerializationCommand* command = iterator.next;
        // The iterator moves on before the call, so an executor that takes children starts at the
        // command after its own.
        iterator.next = command + 1;
        // Recomputed from the pointers, so it stays right however many commands the last executor
        // consumed. In a list of 6, if command 1 takes two children, the next one run is command 4
        // and remaining is 6 - 4 - 1 = 1.
        iterator.remaining = static_cast<size_t>(iterator.end - command - 1);
        command->executor(command->body, start);
    }
    start.iterator = outer;
}

void RunCommandRange(CommandIterator& range, void* transfer, const ManagedValueLocation& location)
{
    CommandExecContext context;
    context.SetLocation(location);
    context.transfer = transfer;
    // The caller's range is walked in place and ends up empty, so a caller that needs a second run
    // must start from a fresh copy.
    context.iterator = &range;
    while (range.next != range.end)
    {
        const SerializationCommand* command = range.next;
        range.next = command + 1;
        range.remaining = static_cast<size_t>(range.end - command - 1);
        command->executor(command->body, context);
    }
}

void RemapCommandKey(TransferKindKey& key)
{
    key = kRemapPPtrKey;
}

ManagedValueLocation LocateNestedValue(const SerializationFieldDesc& body,
                                       const CommandExecContext& container)
{
    ManagedValueLocation location;
    if (container.base != nullptr)
    {
        if (!body.isValueType)
            return GetOrCreateListObject(body.field, container.Location(), true);
        location.isObject = false;
        location.base = container.base;
        location.objectClass = body.typeClass;
        location.valueOffset = static_cast<intptr_t>(body.fieldOffset);
        // Inside a struct, field offsets count from the start of a boxed object, so one header is
        // taken off when they are added up. With a 16-byte header, a struct at 24 and a field
        // offset of 20 give 20 + 24 - 16 = 28 from the same base.
        if (!container.isObject)
            location.valueOffset +=
                container.valueOffset - static_cast<intptr_t>(scripting::kObjectHeaderSize);
        return location;
    }
    // No instance (a type tree of the class): a struct gets a zeroed box to describe; a class none.
    location.objectClass = body.typeClass;
    if (body.isValueType)
        location.base = ObjectNewApiStub(body.typeClass);
    return location;
}

void TransferManagedObjectWithKey(void* transfer, TransferKindKey key, ScriptingObjectPtr instance,
                                  ScriptingClassPtr klass, MonoScriptCache* scriptCache)
{
    bool depthFlag = false;
    const SerializationCommandList* list = GetCachedCommandList(scriptCache, klass, key, &depthFlag);
    CommandExecContext start = MakeStartContext(transfer, instance, klass);
    if (list != nullptr)
    {
        RunCommandList(*list, start);
        return;
    }
    // Also reached when there is a script cache but the lookup gave no list. The temporary must
    // outlive the run, because the executors are handed references into its commands.
    SerializationCommandList temporary;
    BuildClassCommands(MakeCommandBuildContext(klass, key), temporary, ClassCommandsMode::kClass, nullptr);
    RunCommandList(temporary, start);
}

void TransferManagedObjectStreamedWrite(StreamedBinaryWrite& transfer, ScriptingObjectPtr instance,
                                        ScriptingClassPtr klass, MonoScriptCache* scriptCache)
{
    if (RefuseMissingInstance(instance, klass))
        return;
    TransferManagedObjectWithKey(&transfer, kStreamedWriteKey, instance, klass, scriptCache);
}

void TransferManagedObjectStreamedRead(StreamedBinaryRead& transfer, ScriptingObjectPtr instance,
                                       ScriptingClassPtr klass, MonoScriptCache* scriptCache)
{
    if (RefuseMissingInstance(instance, klass))
        return;
    TransferManagedObjectWithKey(&transfer, kStreamedReadKey, instance, klass, scriptCache);
}

void TransferManagedObjectRemap(ReferenceRemapTransfer& transfer, ScriptingObjectPtr instance,
                                ScriptingClassPtr klass, MonoScriptCache* scriptCache)
{
    if (RefuseMissingInstance(instance, klass))
        return;
    TransferKindKey key = 0;
    RemapCommandKey(key);
    TransferManagedObjectWithKey(&transfer, key, instance, klass, scriptCache);
}

void TransferManagedObjectTypeTree(TypeTreeBuilder& transfer, ScriptingObjectPtr instance,
                                   ScriptingClassPtr klass, MonoScriptCache* scriptCache)
{
    // A null instance goes through here, and LocateNestedValue then takes its branch for a
    // container without a base.
    TransferManagedObjectWithKey(&transfer, kTypeTreeKey, instance, klass, scriptCache);
}

void TransferManagedObjectSafeRead(TypeTreeReader& transfer, ScriptingObjectPtr instance,
                                   ScriptingClassPtr klass, MonoScriptCache* scriptCache)
{
    if (RefuseMissingInstance(instance, klass))
        return;
    TransferManagedObjectWithKey(&transfer, kSafeReadKey, instance, klass, scriptCache);
}
