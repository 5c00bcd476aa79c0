#pragma once
// The game's assembly, "Game.dll": every class of the game's floors, the core (Game/Core), the
// services (Game/Services), the board model (Game/Board) and the game flow (Game/Flow), registers in
// it, in the global managed namespace (its classes are found as "Ball", "BoardBlock", ...). The
// floors keep the includes apart (cmake/Areas.cmake); at run time they are one assembly. C++ names
// live in namespace Game.
//
// Conventions of the game's managed classes (C++ against the scripting kit):
// - Fields are registered in the order the class declares them (serialized fields carry "m_"). Every
//   field that holds a managed reference is registered, or the collector would not scan the object.
// - Virtual members go through typed tables (ScriptingRuntime/VirtualTables.h): a class that
//   introduces virtual members declares its table ("...Virtuals"), a non-virtual dispatcher per member
//   under the member's name, and "...Body" functions holding each class's own implementation; a
//   derived class calls its base's body by name (`BoardBlock::OnEnterBody(ball)`). Each class block
//   names its bodies once, with SCRIPTING_OVERRIDE: the managed virtual under the member's name and
//   the body's slot in the table.
// - Field kinds, as table rows: a private field the engine serializes carries the core module's
//   "SerializeField" attribute (MEMBER_FIELD_WITH(..., scripting::kFieldPrivate, MarkSerializeField)),
//   so prefab copies keep it; a private field that holds run-time state only is kFieldPrivate |
//   kFieldNotSerialized (not serialized, still scanned by the collector).
// - Main thread only, like the engine's script callbacks.

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

namespace Game
{
inline constexpr const char* kGameImageName = "Game.dll";
// The managed namespace of the game's classes: the global one.
inline constexpr const char* kGameNamespace = "";

// The UTF-8 text of a managed string; "" for null. For messages and logs.
inline std::string Utf8Of(const scripting::String* text)
{
    return scripting::StringToUtf8(text);
}

// The text of a printf format and its arguments, sized to fit; "" for a bad or empty format.
template <class... Arguments>
std::string FormatText(const char* format, Arguments... arguments)
{
    const int length = std::snprintf(nullptr, 0, format, arguments...);
    if (length <= 0)
        return std::string();
    std::string out(static_cast<std::size_t>(length), '\0');
    std::snprintf(out.data(), out.size() + 1, format, arguments...);
    return out;
}

// Arithmetic on numbers read from level data (heights, facings, counts): computed in 64 bits and
// saturated to the int range, so crafted data cannot overflow an int.
inline std::int32_t SaturateInt32(std::int64_t value)
{
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}
inline std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b)
{
    return SaturateInt32(static_cast<std::int64_t>(a) + b);
}
inline std::int32_t SaturatingSubtract(std::int32_t a, std::int32_t b)
{
    return SaturateInt32(static_cast<std::int64_t>(a) - b);
}

// The core module's "SerializeField" attribute class (found once by name; null before the core module
// is registered, which cannot happen once classes are described).
scripting::ClassRecord* SerializeFieldAttributeClass();

// Gives a field the core module's "SerializeField" attribute, so the engine serializes it though it
// is private (a table's MEMBER_FIELD_WITH(m_Views, ..., scripting::kFieldPrivate, MarkSerializeField)).
template <class Record>
Record& MarkSerializeField(Record& field)
{
    if (scripting::ClassRecord* attribute = SerializeFieldAttributeClass())
        field.m_Attributes.push_back(attribute);
    return field;
}

// A serialized field with one attribute more, its arguments following the record: a former name
// (MEMBER_FIELD_WITH(m_Side, ..., MarkSerializeFieldWith<FormerlySerializedAsAttribute>, "m_Old")),
// an inspector header.
template <class A, class Record, class... Args>
Record& MarkSerializeFieldWith(Record& field, Args... arguments)
{
    MarkSerializeField(field);
    return scripting::AddAttribute<A>(field, arguments...);
}

// A new instance of a game class T (zeroed, as the managed allocator makes it); raises
// OutOfMemoryException when the collector cannot provide it.
template <class T>
T* NewObject()
{
    auto* object = static_cast<T*>(scripting::ObjectNew(T::ManagedClass()));
    if (object == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    return object;
}

// Whether the object is an instance of T or of a class derived from it (false for null).
template <class T>
bool IsA(const scripting::Object* object)
{
    return object != nullptr && scripting::ClassHasParent(object->m_Class, T::ManagedClass());
}

// The object as a T when it is one, else null.
template <class T>
T* As(scripting::Object* object)
{
    return IsA<T>(object) ? static_cast<T*>(object) : nullptr;
}
} // namespace Game
