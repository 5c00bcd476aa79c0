#pragma once
// The executors of the reference-remapping kind: every reference to an engine object that a script
// instance holds (fields, arrays and lists of references, and those inside nested serializable
// classes and structs) is handed to the transfer's ID functor with the meta flags of its enclosing
// fields; when the transfer writes back, the returned ID replaces the reference. The lists run here
// are built references-only, so fields that cannot lead to a reference have no command.
//
// Sound behaviour: a reference whose wrapper lost its native object yields ID 0 and the field
// becomes null in every pass; a remapped ID whose object's managed class does not fit the field's
// class stores null.
//
// Threads: the thread running the remapping transfer, attached to the managed runtime.

#include <cstdint>

#include "Runtime/Mono/Serialization/SerializationCommands.h"

class ReferenceRemapTransfer;

// The kind's executor set (registered for ManagedTransferKind::kRemapPPtr at start-up).
const ConverterKindExecutors& RemapConverterExecutors();

// Hands the ID to the functor with the current flags (metaFlags pushed around the call when not 0);
// the result replaces instanceID when the transfer writes back. True when it was replaced.
bool RemapManagedPPtr(ReferenceRemapTransfer& transfer, int32_t& instanceID, uint32_t metaFlags);
