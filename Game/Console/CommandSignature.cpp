/*
 * Builds a command's parameter list from its entry method and matches parsed arguments to it.
 * Create checks the return type, then passes each reflected parameter through AddParameter, which
 * keeps required parameters ahead of optional ones. Bind relies on each parameter's position being
 * its index in the list, and writes that index and the parameter's name into the command's tokens.
 * The value functions at the end turn boxed managed values into text, which Usage needs to show
 * defaults.
 */
#include "Game/Console/CommandSignature.h"

#include <cstdio>
#include <cstring>

#include "Game/Console/DevConsole.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/RuntimeLayout.h"

namespace Game
{
namespace
{
std::string Narrow(std::u16string_view text)
{
    return ToUtf8(text);
}

std::u16string LowerUtf8(const char* name)
{
    return LowerInvariant(FromUtf8(name != nullptr ? name : ""));
}

// T must have the size of the value in the box, since sizeof(T) bytes are copied without a check.
// Callers pick T from the box's class or its instance size.
template <class T>
T Unboxed(scripting::Object* box)
{
    T value{};
    std::memcpy(&value, scripting::ObjectUnbox(box), sizeof(T));
    return value;
}
} // namespace

// The base class is initialized before the members, so the message is built while the parameters
// still hold their text; only then are they moved. The other error types here depend on the same
// order.
EntryReturnTypeError::EntryReturnTypeError(std::string entry, std::string returnType)
    : std::runtime_error(entry + " returns " + returnType + ", not CommandResult"), entry(std::move(entry)),
      returnType(std::move(returnType))
{
}

ParameterOrderError::ParameterOrderError(std::u16string optional, std::u16string required)
    : std::runtime_error("the required parameter " + Narrow(required) + " follows the optional parameter " +
                         Narrow(optional)),
      optional(std::move(optional)), required(std::move(required))
{
}

UnknownParameterException::UnknownParameterException(std::u16string name, std::u16string text)
    : std::runtime_error("no parameter named " + Narrow(name)), name(std::move(name)), text(std::move(text))
{
}

TooManyArgumentsException::TooManyArgumentsException(std::int32_t arguments, std::int32_t parameters)
    : std::runtime_error(std::to_string(arguments) + " arguments for " + std::to_string(parameters) +
                         " parameters"),
      arguments(arguments), parameters(parameters)
{
}

MissingArgumentsException::MissingArgumentsException(std::int32_t required,
                                                     std::vector<std::u16string> missing)
    : std::runtime_error(std::to_string(missing.size()) + " of " + std::to_string(required) +
                         " required arguments missing"),
      required(required), missing(std::move(missing))
{
}

// ---- Parameters ----

scripting::ClassRecord* CommandParameter::Class() const
{
    return scripting::TypeGetClass(type);
}

// Asks the method again on each call, with position as the method's parameter index.
scripting::Object* CommandParameter::DefaultValue() const
{
    return hasDefault ? scripting::MethodGetParamDefault(method, static_cast<std::size_t>(position))
                      : nullptr;
}

std::u16string CommandParameter::Usage() const
{
    // An optional count with default 5 gives "count=5", a required one just "count".
    return hasDefault ? name + u"=" + ValueText(DefaultValue()) : name;
}

// ---- Signature ----

CommandSignature CommandSignature::Create(scripting::MethodRecord* entry)
{
    // Has to come first, as the return type is read from the entry next.
    if (entry == nullptr)
        throw std::invalid_argument("the command class declares no Run operation");
    if (scripting::TypeGetClass(scripting::MethodGetReturnType(entry)) != CommandResult::ManagedClass())
    {
        const char* returned =
            scripting::ClassGetName(scripting::TypeGetClass(scripting::MethodGetReturnType(entry)));
        throw EntryReturnTypeError(std::string(scripting::ClassGetName(scripting::MethodGetClass(entry))) +
                                       "." + scripting::MethodGetName(entry),
                                   returned != nullptr ? returned : "void");
    }
    CommandSignature signature;
    signature.m_Entry = entry;
    signature.Clear();
    const std::size_t count = scripting::MethodGetParamCount(entry);
    for (std::size_t i = 0; i < count; ++i)
    {
        CommandParameter parameter;
        const char* declared = scripting::MethodGetParamName(entry, i);
        // Lower case is needed because FindParameter compares exactly and ArgumentToken::SetName
        // lowers the typed name with the same function. A parameter without a name is called by
        // its index, such as "arg2".
        parameter.name =
            declared != nullptr ? LowerUtf8(declared) : u"arg" + ToText(static_cast<long long>(i));
        parameter.type = scripting::MethodGetParamType(entry, i);
        parameter.method = entry;
        parameter.position = static_cast<std::int32_t>(i);
        bool isNull = false;
        // A declared default of null does not count, so such a parameter is required and may not
        // follow an optional one.
        parameter.hasDefault = scripting::MethodParamHasDefault(entry, i, &isNull) && !isNull;
        signature.AddParameter(std::move(parameter));
    }
    return signature;
}

void CommandSignature::Clear()
{
    m_Parameters.clear();
    m_RequiredCount = 0;
}

void CommandSignature::AddParameter(CommandParameter parameter)
{
    if (!parameter.hasDefault)
    {
        // Checked before the count or the list changes, so a throw leaves the signature as it was.
        // For the parameters a, b=1, c, adding c throws with the names b and c.
        for (const CommandParameter& earlier : m_Parameters)
            if (earlier.hasDefault)
                throw ParameterOrderError(earlier.name, parameter.name);
        ++m_RequiredCount;
    }
    m_Parameters.push_back(std::move(parameter));
}

// The pointer leads into m_Parameters and holds only until the list changes.
const CommandParameter* CommandSignature::FindParameter(std::u16string_view name) const
{
    for (const CommandParameter& parameter : m_Parameters)
        if (parameter.name == name)
            return &parameter;
    return nullptr;
}

// Takes the tokens in typed order. With the parameters a, b, c=5 and the arguments "b=2 1", the
// first token takes b by name, the second takes a as the first free place, and c gets an empty
// token. Bind a command once only: a second pass would count the appended empty tokens as given
// arguments.
void CommandSignature::Bind(ParsedCommand& command) const
{
    std::int32_t remaining = m_RequiredCount;
    std::vector<bool> assigned(m_Parameters.size(), false);
    std::size_t cursor = 0;
    const auto argumentCount = static_cast<std::int32_t>(command.arguments.size());
    for (ArgumentToken& token : command.arguments)
    {
        const CommandParameter* parameter = nullptr;
        if (token.name)
        {
            parameter = FindParameter(*token.name);
            if (parameter == nullptr)
                throw UnknownParameterException(*token.name, token.text);
            // Catches "1 a=2" as well as "a=1 a=2", since positional arguments mark their
            // parameter in the same list.
            if (assigned[static_cast<std::size_t>(parameter->position)])
                throw TooManyArgumentsException(argumentCount, ParameterCount());
        }
        else
        {
            // Steps over parameters already taken by name. The cursor never needs to go back,
            // because everything before it is assigned.
            while (cursor < m_Parameters.size() && assigned[cursor])
                ++cursor;
            if (cursor == m_Parameters.size())
                throw TooManyArgumentsException(argumentCount, ParameterCount());
            parameter = &m_Parameters[cursor++];
            token.name = parameter->name;
        }
        assigned[static_cast<std::size_t>(parameter->position)] = true;
        token.parameter = parameter->position;
        // Only required parameters were counted in remaining, so optional ones must not lower it.
        if (!parameter->hasDefault)
            --remaining;
    }
    std::vector<std::u16string> missing;
    // Runs to the end before the check below, so even when MissingArgumentsException is thrown the
    // command has a token for each parameter and the error lists all missing names.
    for (const CommandParameter& parameter : m_Parameters)
    {
        if (assigned[static_cast<std::size_t>(parameter.position)])
            continue;
        ArgumentToken filler;
        filler.name = parameter.name;
        filler.parameter = parameter.position;
        command.arguments.push_back(std::move(filler));
        if (!parameter.hasDefault)
            missing.push_back(parameter.name);
    }
    if (remaining > 0)
        throw MissingArgumentsException(m_RequiredCount, std::move(missing));
}

// ---- Value texts ----

std::u16string ValueText(scripting::Object* value)
{
    if (value == nullptr)
        return u"null";
    // Classes are compared by identity, so each type needs its own test, and a value of a class
    // not tested here falls through to the enumeration check or the class name.
    scripting::ClassRecord* klass = value->m_Class;
    if (klass == scripting::StringClass())
        return TextOf(static_cast<scripting::String*>(value));
    if (klass == scripting::BooleanClass())
        return Unboxed<unsigned char>(value) != 0 ? u"True" : u"False";
    // std::to_string promotes the narrow types to int, so a byte of 65 gives "65" and not a
    // letter.
    auto number = [](auto n) { return FromUtf8(std::to_string(n)); };
    if (klass == scripting::ByteClass())
        return number(Unboxed<std::uint8_t>(value));
    if (klass == scripting::Int16Class())
        return number(Unboxed<std::int16_t>(value));
    if (klass == scripting::UInt16Class())
        return number(Unboxed<std::uint16_t>(value));
    if (klass == scripting::Int32Class())
        return number(Unboxed<std::int32_t>(value));
    if (klass == scripting::UInt32Class())
        return number(Unboxed<std::uint32_t>(value));
    if (klass == scripting::Int64Class())
        return number(Unboxed<std::int64_t>(value));
    if (klass == scripting::SingleClass() || klass == scripting::DoubleClass())
    {
        char buffer[64];
        const double n = klass == scripting::SingleClass() ? Unboxed<float>(value) : Unboxed<double>(value);
        // 9 and 17 significant digits are enough to read back the same float or double. The price
        // is visible rounding: a float of 0.1 prints as 0.100000001.
        std::snprintf(buffer, sizeof(buffer), "%.*g", klass == scripting::SingleClass() ? 9 : 17, n);
        return FromUtf8(buffer);
    }
    if (scripting::ClassIsEnum(klass))
        return EnumMemberText(klass, EnumBoxedValue(value));
    return FromUtf8(scripting::ClassGetName(klass));
}

std::int32_t EnumBoxedValue(scripting::Object* box)
{
    // The instance size includes the object header, so the value's width is what remains after
    // kBoxedDataOffset. An object with nothing behind the header has width 0 and reads as 0.
    const std::size_t instance = scripting::ClassInstanceSize(box->m_Class);
    const std::size_t width =
        instance > scripting::kBoxedDataOffset ? instance - scripting::kBoxedDataOffset : 0;
    const void* bytes = scripting::ObjectUnbox(box);
    switch (width)
    {
        case 1:
            return Unboxed<std::int8_t>(box);
        case 2:
            return Unboxed<std::int16_t>(box);
        case 0:
            return 0;
        default:
        {
            // Copies four bytes whatever the width, so a wider value is cut to its first four.
            std::int32_t value = 0;
            std::memcpy(&value, bytes, sizeof(value));
            return value;
        }
    }
}

std::u16string EnumMemberText(scripting::ClassRecord* enumClass, std::int32_t value)
{
    for (std::size_t i = 0; i < scripting::ClassGetFieldCount(enumClass); ++i)
    {
        scripting::FieldRecord* field = scripting::ClassGetField(enumClass, i);
        // Only literal fields are members; the flag test keeps out the field that holds an
        // instance's own value. If two members share a value, the first declared in the field list
        // gives the name.
        if ((scripting::FieldGetFlags(field) & scripting::kFieldLiteral) != 0 &&
            field->m_LiteralValue == value)
            return FromUtf8(scripting::FieldGetName(field));
    }
    return FromUtf8(std::to_string(value));
}
} // namespace Game
