#pragma once
// The JSON module's start and the natives of the JSON utility's internal calls.
//
// JSONModuleStart runs each time the scripting classes resolve (the converter-table step of
// SerializationCommands.h, which the module joins from a static initialiser): it builds and
// registers the converter tables of kinds 8 (writing) and 9 (reading) from the module's command
// sets, adds the command-list builder of both kinds to every new script-class command cache, and
// registers "RazezAraruz.JsonUtility::ToJsonInternal(System.Object,System.Boolean)" and
// "RazezAraruz.JsonUtility::FromJsonInternal(System.String,System.Object,System.Type)" under the
// texts of their slots. JSONModuleStop undoes the tables, the builder and the module's own command
// caches (the registrations stay: a call without tables transfers nothing).
//
// ToJsonInternal(obj, prettyPrint): a null obj raises ArgumentNullException ("obj"); otherwise a
// JSONWrite with option 0x4000 writes the object's fields into its root and the text (pretty with 4
// spaces when asked) comes back as a new managed string.
// FromJsonInternal(json, objectToOverwrite, type): the text is copied and parsed in place; a parse
// error raises ArgumentException "JSON parse error: <message>", a root that is no object
// "JSON must represent an object type."; otherwise the target (objectToOverwrite, or a new instance
// of type whose constructor ran, an exception it threw logged) is read and returned.
//
// Threads: the natives run on the caller's thread (attached); start and stop on the main thread.

#include "ScriptingRuntime/ObjectTypes.h"

void JSONModuleStart();
void JSONModuleStop();
bool JSONModuleIsStarted();

scripting::String* JsonSerializeManagedObject(scripting::Object* obj, bool prettyPrint);
scripting::Object* JsonDeserializeManagedObject(scripting::String* json, scripting::Object* objectToOverwrite,
                                                scripting::SystemType* type);
