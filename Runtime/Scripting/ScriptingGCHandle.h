#pragma once
// GC-handle records: how native engine memory keeps managed objects (see ScriptingGCHandle in
// ScriptingTypes.h). Any thread attached to the runtime.

#include "Runtime/Scripting/ScriptingTypes.h"

// Fills the record. Without an object: no handle, the given kind, no object. With kWeak: a weak
// handle on the object and no object kept. Any other kind: a strong handle, the object kept. When the
// runtime cannot make a handle the record is left empty (kind kNone) and an error is logged. The
// record's previous handle is not freed: release it first.
void AcquireGCHandle(ScriptingGCHandle& record, ScriptingObjectPtr object, ScriptingGCHandleKind kind);
void AcquireStrongGCHandle(ScriptingGCHandle& record, ScriptingObjectPtr object);
// Frees the handle when the record holds one, then leaves it empty (no handle, kNone, no object).
void ReleaseGCHandle(ScriptingGCHandle& record);
// The record's object: the kept object of a strong record, the handle's target for a weak one
// (null once reclaimed), null for an empty record.
ScriptingObjectPtr GetGCHandleTarget(const ScriptingGCHandle& record);
