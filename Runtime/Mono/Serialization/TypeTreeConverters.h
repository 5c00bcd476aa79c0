#pragma once
// The executors of the type-tree kind: run over a script class's list, they append to the
// TypeTreeBuilder one node subtree per serialized field, describing exactly the bytes the streamed
// write of the class produces. Value nodes record their byte offsets inside the described managed
// object (the builder's object or wrapper range); strings, wrapped classes, references, arrays and
// nested classes are described from temporaries and record none. Generating a tree never runs a
// serialization callback; it runs a constructor only where a null field of a serializable class
// gets its new instance.
//
// Threads: the thread building the tree, attached to the managed runtime.

#include "Runtime/Mono/Serialization/SerializationCommands.h"

class TypeTreeBuilder;
struct ManagedValueForm;

// The kind's executor set (registered for ManagedTransferKind::kTypeTree at start-up).
const ConverterKindExecutors& TypeTreeConverterExecutors();

// One value form's node under name (address: the value inside the described object, or null).
void EmitManagedValueFormTypeTree(TypeTreeBuilder& builder, const ManagedValueForm& form, const char* name,
                                  const void* address, uint32_t metaFlags);
