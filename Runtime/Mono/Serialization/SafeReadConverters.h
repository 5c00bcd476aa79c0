#pragma once
// The executors of the checked read (TypeTreeReader): data stored with a type tree is read field by
// field by name, so data written by an older or newer layout of a script class loads into the current
// one. A field the stored tree lacks keeps its value; a stored field of another type is converted
// through the reader's conversion table when a conversion exists and kept otherwise; renamed fields
// are found under their former names by the reader. Engine value types are read in place, wrapped
// classes (AnimationCurve, Gradient, RectOffset) through a default temporary copied into the field's
// wrapper, references by instance ID.
//
// Sound behaviour beyond the letter of the format: a Boolean field stores 0 or 1 whatever byte (or
// converted value) was stored; a reference whose object's managed class does not fit the field's
// class stores null. Counts are bounded by the reader against the bytes left in the object.
//
// Threads: the reading thread, attached to the managed runtime.

#include "Runtime/Mono/Serialization/SerializationCommands.h"

class TypeTreeReader;
struct ManagedValueForm;

// The kind's executor set (registered for ManagedTransferKind::kSafeRead at start-up).
const ConverterKindExecutors& SafeReadConverterExecutors();

// Reads the children of a value form into the managed value at address (the form's node is open).
void SafeReadManagedValueForm(TypeTreeReader& reader, const ManagedValueForm& form, void* address);
// A stored reference node's "m_FileID" and "m_PathID" as an instance ID (the node is open): with
// kTransferFileReferences the pair is resolved in the file being read, else the file ID is the ID.
int32_t PPtrTransferSafeRead(TypeTreeReader& reader);
