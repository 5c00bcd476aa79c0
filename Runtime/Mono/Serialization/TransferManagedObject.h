#pragma once
// The five transfer entry points of managed objects and the loops that run command lists. An engine
// object holding a script instance calls the entry point of its serializer after its own fields:
// the class's list of that kind comes from the script cache (built and published on the first
// transfer), or, without a script cache, a temporary list is built, run and freed on every call.
//
// A run starts at the instance (isObject true, valueOffset -1). Each command's executor is called in
// order; an executor that owns child commands takes them off the iterator (TakeChildCommands) and
// runs them itself on the nested location with RunCommandRange, so the outer loop goes on after them;
// a streamed executor that moves a packed run of plain values in one copy steps the iterator over the
// run's other commands the same way.
//
// Threads: any thread that transfers objects and is attached to the managed runtime; no lock is
// taken (cached lists are immutable).

#include <cstdint>

#include "Runtime/Mono/Serialization/SerializationCommands.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class StreamedBinaryRead;
class StreamedBinaryWrite;
class TypeTreeReader;
class TypeTreeBuilder;
class ReferenceRemapTransfer;
struct MonoScriptCache;

// scriptCache may be null. The type-tree entry may be given a null instance (a tree of the class);
// the others refuse one (logged) and transfer nothing.
void TransferManagedObjectStreamedWrite(StreamedBinaryWrite& transfer, ScriptingObjectPtr instance,
                                        ScriptingClassPtr klass, MonoScriptCache* scriptCache);
void TransferManagedObjectStreamedRead(StreamedBinaryRead& transfer, ScriptingObjectPtr instance,
                                       ScriptingClassPtr klass, MonoScriptCache* scriptCache);
void TransferManagedObjectRemap(ReferenceRemapTransfer& transfer, ScriptingObjectPtr instance,
                                ScriptingClassPtr klass, MonoScriptCache* scriptCache);
void TransferManagedObjectTypeTree(TypeTreeBuilder& transfer, ScriptingObjectPtr instance,
                                   ScriptingClassPtr klass, MonoScriptCache* scriptCache);
void TransferManagedObjectSafeRead(TypeTreeReader& transfer, ScriptingObjectPtr instance,
                                   ScriptingClassPtr klass, MonoScriptCache* scriptCache);

// The entry points' common path on an erased serializer: the key's list (cached or temporary) run
// from the instance. Used by modules that add their own kinds.
void TransferManagedObjectWithKey(void* transfer, TransferKindKey key, ScriptingObjectPtr instance,
                                  ScriptingClassPtr klass, MonoScriptCache* scriptCache);

// The start context of a run on the instance.
CommandExecContext MakeStartContext(void* transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass);

// Runs a whole list from the start context (its iterator is set to the list's).
void RunCommandList(const SerializationCommandList& list, CommandExecContext& start);
// Runs the commands of a prepared sub-range (TakeChildCommands) on a location; the context's
// transfer travels with it.
void RunCommandRange(CommandIterator& range, void* transfer, const ManagedValueLocation& location);

// Stores the key under which remapping lists are built and cached (263).
void RemapCommandKey(TransferKindKey& key);

// The location of the value of a nested-class command in the container's location: a class field's
// object (created and stored when null), a struct field's unboxed memory (offsets added), or, when
// the container has no base (type trees without an instance), a new boxed struct or an empty class
// location.
ManagedValueLocation LocateNestedValue(const SerializationFieldDesc& body,
                                       const CommandExecContext& container);
