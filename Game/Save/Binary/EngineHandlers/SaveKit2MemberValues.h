#pragma once

// Member values of managed objects by name, for the scene auto-save's child members: a property
// (its get_/set_ accessors, found in the class or a base) or an instance field, read and written
// boxed as the runtime boxes them (a value type as a new box, a reference as itself). A missing
// member, a refused call or a value of another class gives null on get and false on set; nothing
// is raised.
//
// And the bridge between such boxed values and the kit's handlers, for the values whose managed
// layout is the handler's own: booleans, characters, the integers, float, double, text and the float records
// (vectors, quaternion, colour, rectangle). Any other handler has no bridge here.
//
// Main thread only (managed calls).

#include <string>

#include "ScriptingRuntime/ObjectTypes.h"

class SaveKit2Type;

// The UTF-8 text of a managed string (empty for null), and a new managed string of UTF-8 text.
std::string SaveKit2Utf8(scripting::String* text);
scripting::String* SaveKit2ManagedText(const std::string& text);
class SaveKit2Writer;
class SaveKit2Reader;

scripting::Object* SaveKit2GetMemberValue(scripting::Object* parent, const std::string& name,
                                          bool isProperty);
bool SaveKit2SetMemberValue(scripting::Object* parent, const std::string& name, bool isProperty,
                            scripting::Object* value);

// Whether the handler's values can be passed boxed, and whether this boxed value is one of them.
bool SaveKit2HasManagedBridge(const SaveKit2Type& handler);
bool SaveKit2CanWriteManaged(const SaveKit2Type& handler, scripting::Object* value);
// Writes the handler's record of the boxed value (SaveKit2CanWriteManaged must hold).
void SaveKit2WriteManaged(const SaveKit2Type& handler, scripting::Object* value, SaveKit2Writer& writer);
// Reads one record with the handler into a new boxed value; null without a bridge.
scripting::Object* SaveKit2ReadManaged(const SaveKit2Type& handler, SaveKit2Reader& reader);
// The managed class of the handler's bridged values; null without a bridge.
scripting::ClassRecord* SaveKit2ManagedClassOf(const SaveKit2Type& handler);
// The declared class of a member by name (a field's type, a property getter's result); null when
// the parent has no such member.
scripting::ClassRecord* SaveKit2MemberClass(scripting::Object* parent, const std::string& name,
                                            bool isProperty);
