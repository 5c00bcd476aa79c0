#pragma once
// The managed-object commands of the JSON kinds: `JSONWriteManagedCommands` (kind 8, kJsonWrite) and
// `JSONReadManagedCommands` (kind 9, kJsonRead), executor sets over the converter rows of
// SerializationCommands.h, so a script object comes out as a JSON object of its serialized fields in
// command order, with the engine value types in their key forms (JSONValueForms.h), and reads back
// leniently.
//
// Writing: values through the native type's Transfer; a Boolean as the UInt8 flagged 0x100 (false /
// true), a Char as its 16-bit code; strings as UTF-8 up to the first NUL (null: ""); arrays and
// lists as JSON arrays (null: [] and the field stays null; a list gives its count of items); fixed
// buffers as arrays of every element; wrapped values (AnimationCurve, Gradient, RectOffset, GUIStyle)
// copied into a temporary (a null field first gets a new default instance); references as
// m_FileID/m_PathID (null: 0, 0); nested classes and structs as objects (a null class field gets a
// new default instance, stored); arrays of them as arrays of objects (null class elements replaced).
// OnBeforeSerialize runs unless the options hold 0x80.
//
// Reading: a value is copied out, read in place (missing keys keep it) and copied back when its key
// was found; a string is replaced by the read text (null gives ""); a wrapped value is read into a
// default temporary and replaces the wrapper's value as a whole (the style then runs
// "InternalOnAfterDeserialize"); arrays keep their managed array when the length is unchanged, else
// get a new zeroed one; fixed buffers take the first min(n, capacity) elements; a reference becomes
// the object of its instance ID (with option 0x1 through the file-local identifier), null when there
// is none, it is destroyed, or it is not of the field's class; nested objects read in place (a null
// class field gets a new instance); OnAfterDeserialize runs unless the options hold 0x80.
//
// Threads: the thread of the transfer, attached to the managed runtime.

#include "Runtime/Mono/Serialization/SerializationCommands.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class JSONWrite;
class JSONRead;

const ConverterKindExecutors& JSONWriteManagedCommands();
const ConverterKindExecutors& JSONReadManagedCommands();

inline constexpr TransferKindKey kJsonWriteKey = MakeTransferKindKey(ManagedTransferKind::kJsonWrite, false);
inline constexpr TransferKindKey kJsonReadKey = MakeTransferKindKey(ManagedTransferKind::kJsonRead, false);

// Writes the instance's fields into the writer's current node (the root object for the managed
// entry) / reads them from the reader's current node. A null instance transfers nothing (logged).
void JSONWriteManagedObject(JSONWrite& writer, ScriptingObjectPtr instance, ScriptingClassPtr klass);
void JSONReadManagedObject(JSONRead& reader, ScriptingObjectPtr instance, ScriptingClassPtr klass);
