// Member values by name and the boxed-value bridge to the handlers (see SaveKit2MemberValues.h).

#include "Game/Save/Binary/EngineHandlers/SaveKit2MemberValues.h"

#include "Game/Save/Binary/SaveKit2Reader.h"
#include "Game/Save/Binary/SaveKit2Type.h"
#include "Game/Save/Binary/SaveKit2Writer.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/RuntimeLayout.h"

#include <any>
#include <cstdint>
#include <cstring>
#include <typeindex>

namespace
{
// Builds the accessor's name and looks it up by argument count on the object's runtime class:
// "speed" with setter true searches for "set_speed" taking one argument, with setter false for
// "get_speed" taking none. Static accessors are excluded, and a property lacking the requested
// accessor gives null.
scripting::MethodRecord* Accessor(scripting::Object* parent, const std::string& name, bool setter)
{
    const std::string method = (setter ? "set_" : "get_") + name;
    return scripting::ClassFindMethod(scripting::ObjectGetClass(parent), method.c_str(), setter ? 1 : 0,
                                      scripting::kFindInstanceOnly);
}

// The instance field and where it lives in the parent (a box's offsets count from the box).
scripting::FieldRecord* InstanceField(scripting::Object* parent, const std::string& name, void** slot)
{
    // The search starts from the object's runtime class, not from a declared type.
    scripting::FieldRecord* field =
        scripting::ClassGetFieldFromName(scripting::ObjectGetClass(parent), name.c_str());
    // A static field has no storage inside the parent, so its offset must not be added to the
    // parent's address. Missing and static fields both return null and leave *slot untouched, so
    // callers must test the result before using the slot.
    if (field == nullptr || (scripting::FieldGetFlags(field) & scripting::kFieldStatic) != 0)
        return nullptr;
    *slot = reinterpret_cast<std::uint8_t*>(parent) + scripting::FieldGetOffset(field);
    return field;
}

// One bridged handler type: its class and the copies between a box and the handler's value.
struct Bridge
{
    // Compared with the handler's Type() to select the bridge.
    std::type_index type;
    // Held as a function rather than a class record, so building the table looks up no managed
    // class; the lookup happens when a caller asks for it.
    scripting::ClassRecord* (*klass)();
    std::any (*unbox)(scripting::Object* value);
    scripting::Object* (*box)(const std::any& value);
};

// Bridges a value type by copying its bytes, so T must be trivially copyable and have the same
// size and field order as the managed struct. A type added to the table needs a ManagedClassOf
// specialisation that meets this.
template <typename T>
Bridge ValueBridge()
{
    return Bridge{typeid(T), &scripting::ManagedClassOf<T>::Get,
                  [](scripting::Object* value) -> std::any
                  {
                      T copy;
                      std::memcpy(&copy, scripting::ObjectUnbox(value), sizeof(T));
                      return copy;
                  },
                  [](const std::any& value) -> scripting::Object*
                  {
                      // The pointer form of any_cast yields null on a type mismatch instead of
                      // throwing, so a value of another type boxes to null.
                      const T* held = std::any_cast<T>(&value);
                      return held == nullptr ? nullptr
                                             : scripting::ValueBox(scripting::ManagedClassOf<T>::Get(), held);
                  }};
}

// Text needs its own bridge because a managed string is a reference object: there is no payload to
// unbox, and the characters are converted to and from UTF-8.
Bridge TextBridge()
{
    return Bridge{typeid(std::string), &scripting::StringClass,
                  [](scripting::Object* value) -> std::any
                  {
                      std::string text;
                      scripting::StringToUtf8(static_cast<scripting::String*>(value), text);
                      return text;
                  },
                  [](const std::any& value) -> scripting::Object*
                  {
                      const std::string* held = std::any_cast<std::string>(&value);
                      return held == nullptr
                                 ? nullptr
                                 : reinterpret_cast<scripting::Object*>(scripting::StringNew(held->c_str()));
                  }};
}

const Bridge* BridgeFor(const SaveKit2Type& handler)
{
    // Built once, on the first call, and kept for the life of the program, so the returned
    // pointers stay valid.
    static const Bridge bridges[] = {
        ValueBridge<bool>(),
        ValueBridge<char16_t>(),
        ValueBridge<std::int8_t>(),
        ValueBridge<std::uint8_t>(),
        ValueBridge<std::int16_t>(),
        ValueBridge<std::uint16_t>(),
        ValueBridge<std::int32_t>(),
        ValueBridge<std::uint32_t>(),
        ValueBridge<std::int64_t>(),
        ValueBridge<std::uint64_t>(),
        ValueBridge<float>(),
        ValueBridge<double>(),
        ValueBridge<RazezAraruz::Vector2>(),
        ValueBridge<RazezAraruz::Vector3>(),
        ValueBridge<RazezAraruz::Vector4>(),
        ValueBridge<RazezAraruz::Quaternion>(),
        ValueBridge<RazezAraruz::Color>(),
        ValueBridge<RazezAraruz::Rect>(),
        TextBridge(),
    };
    // Each type appears once in the table, so order does not matter; a handler of a type not
    // listed gives null.
    for (const Bridge& bridge : bridges)
        if (bridge.type == handler.Type())
            return &bridge;
    return nullptr;
}
} // namespace

std::string SaveKit2Utf8(scripting::String* text)
{
    return scripting::StringToUtf8(text);
}

scripting::String* SaveKit2ManagedText(const std::string& text)
{
    return scripting::StringNew(text.c_str());
}

scripting::Object* SaveKit2GetMemberValue(scripting::Object* parent, const std::string& name, bool isProperty)
{
    if (parent == nullptr)
        return nullptr;
    if (isProperty)
    {
        scripting::MethodRecord* getter = Accessor(parent, name, false);
        if (getter == nullptr)
            return nullptr;
        scripting::Exception* thrown = nullptr;
        scripting::Object* value = scripting::RuntimeInvoke(getter, parent, nullptr, 0, &thrown);
        // A getter that throws is reported as null, which callers cannot tell from a missing
        // property or one whose value is null.
        return thrown == nullptr ? value : nullptr;
    }
    void* slot = nullptr;
    scripting::FieldRecord* field = InstanceField(parent, name, &slot);
    if (field == nullptr)
        return nullptr;
    scripting::ClassRecord* type = scripting::TypeGetClass(scripting::FieldGetType(field));
    // Boxing copies the field, so changing the returned box does not alter the parent; the value
    // has to go back through SaveKit2SetMemberValue. A reference field instead returns the very
    // object the parent holds.
    if (type != nullptr && scripting::ClassIsValueType(type))
        return scripting::ValueBox(type, slot);
    return *static_cast<scripting::Object**>(slot);
}

bool SaveKit2SetMemberValue(scripting::Object* parent, const std::string& name, bool isProperty,
                            scripting::Object* value)
{
    if (parent == nullptr)
        return false;
    if (isProperty)
    {
        scripting::MethodRecord* setter = Accessor(parent, name, true);
        if (setter == nullptr)
            return false;
        scripting::Exception* thrown = nullptr;
        // The value's address serves as the one-element argument array. Success means only that
        // the setter did not throw.
        scripting::RuntimeInvokeBoxed(setter, parent, &value, 1, &thrown);
        return thrown == nullptr;
    }
    void* slot = nullptr;
    scripting::FieldRecord* field = InstanceField(parent, name, &slot);
    if (field == nullptr)
        return false;
    scripting::ClassRecord* type = scripting::TypeGetClass(scripting::FieldGetType(field));
    if (type == nullptr)
        return false;
    if (scripting::ClassIsValueType(type))
    {
        // The class must match exactly, with no numeric conversion: a boxed 32-bit integer offered
        // to a 64-bit field is refused, since the copy below takes its length from the field's
        // type and would read 8 bytes from a 4-byte payload.
        if (value == nullptr || scripting::ObjectGetClass(value) != type)
            return false;
        // The instance size counts the box header, so it is subtracted to leave the payload. With
        // a 16-byte header, a struct of three floats has an instance size of 28 and 12 bytes are
        // copied.
        std::memcpy(slot, scripting::ObjectUnbox(value),
                    scripting::ClassInstanceSize(type) - scripting::kBoxedDataOffset);
        return true;
    }
    // Null is accepted and clears the field; otherwise an instance of the field's class or of a
    // class derived from it will do.
    if (value != nullptr && scripting::ObjectIsInstance(value, type) == nullptr)
        return false;
    *static_cast<scripting::Object**>(slot) = value;
    return true;
}

bool SaveKit2HasManagedBridge(const SaveKit2Type& handler)
{
    return BridgeFor(handler) != nullptr;
}

// Tests what SaveKit2WriteManaged relies on: a bridged handler and a non-null value of exactly the
// bridge's class. A null string therefore fails here.
bool SaveKit2CanWriteManaged(const SaveKit2Type& handler, scripting::Object* value)
{
    const Bridge* bridge = BridgeFor(handler);
    return bridge != nullptr && value != nullptr && scripting::ObjectGetClass(value) == bridge->klass();
}

void SaveKit2WriteManaged(const SaveKit2Type& handler, scripting::Object* value, SaveKit2Writer& writer)
{
    // The bridge is used without a check, so call this only after SaveKit2CanWriteManaged has
    // returned true for the same handler and value.
    handler.Write(BridgeFor(handler)->unbox(value), writer);
}

scripting::Object* SaveKit2ReadManaged(const SaveKit2Type& handler, SaveKit2Reader& reader)
{
    const Bridge* bridge = BridgeFor(handler);
    // Without a bridge the reader is not touched, so the record is still unread when null comes
    // back.
    return bridge == nullptr ? nullptr : bridge->box(handler.Read(reader));
}

scripting::ClassRecord* SaveKit2ManagedClassOf(const SaveKit2Type& handler)
{
    const Bridge* bridge = BridgeFor(handler);
    return bridge == nullptr ? nullptr : bridge->klass();
}

// Gives the member's declared class, not that of the value it currently holds, and runs no getter.
// A property is judged by its getter's return type, so one with only a setter gives null.
scripting::ClassRecord* SaveKit2MemberClass(scripting::Object* parent, const std::string& name,
                                            bool isProperty)
{
    if (parent == nullptr)
        return nullptr;
    if (isProperty)
    {
        scripting::MethodRecord* getter = Accessor(parent, name, false);
        return getter == nullptr ? nullptr : scripting::TypeGetClass(scripting::MethodGetReturnType(getter));
    }
    void* slot = nullptr;
    scripting::FieldRecord* field = InstanceField(parent, name, &slot);
    return field == nullptr ? nullptr : scripting::TypeGetClass(scripting::FieldGetType(field));
}
