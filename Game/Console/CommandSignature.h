#pragma once
// A command's signature: its entry operation's parameters (names in lower case, types, declared
// defaults, positions) in declaration order, and the binding of a parsed command's argument tokens to
// them, by name (name=value) or by position. Signatures are read from the kit's reflection when they
// are needed (a few parameters each), so nothing is kept for them.
//
// Binding errors are C++ exceptions the console turns into results (texts 3 to 5); the first error
// ends the binding. A named argument for a parameter an earlier argument already filled is refused as
// too many arguments, before anything is added for it.
//
// Threads: main thread only.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "Game/Console/CommandLine.h"

namespace scripting
{
struct ClassRecord;
struct MethodRecord;
struct Object;
struct TypeRecord;
} // namespace scripting

namespace Game
{
struct CommandParameter
{
    std::u16string name; // lower case
    const scripting::TypeRecord* type = nullptr;
    scripting::MethodRecord* method = nullptr; // for the default value
    std::int32_t position = 0;
    bool hasDefault = false; // a declared default other than null

    scripting::ClassRecord* Class() const;
    // A new boxed copy of the default, or null.
    scripting::Object* DefaultValue() const;
    // "name" or "name=default".
    std::u16string Usage() const;
};

// Signature errors; RegisterCommand raises their managed forms.
struct EntryReturnTypeError : std::runtime_error
{
    EntryReturnTypeError(std::string entry, std::string returnType);
    std::string entry;
    std::string returnType;
};
struct ParameterOrderError : std::runtime_error
{
    ParameterOrderError(std::u16string optional, std::u16string required);
    std::u16string optional;
    std::u16string required;
};

// Binding errors.
struct UnknownParameterException : std::runtime_error
{
    UnknownParameterException(std::u16string name, std::u16string text);
    std::u16string name;
    std::u16string text;
};
struct TooManyArgumentsException : std::runtime_error
{
    TooManyArgumentsException(std::int32_t arguments, std::int32_t parameters);
    std::int32_t arguments;
    std::int32_t parameters;
};
struct MissingArgumentsException : std::runtime_error
{
    MissingArgumentsException(std::int32_t required, std::vector<std::u16string> missing);
    std::int32_t required;
    std::vector<std::u16string> missing; // names, in declaration order
};

class CommandSignature
{
public:
    // Throws EntryReturnTypeError and ParameterOrderError; std::invalid_argument for a null entry.
    static CommandSignature Create(scripting::MethodRecord* entry);

    void Clear();
    // Throws ParameterOrderError (adding nothing) for a required parameter after an optional one.
    void AddParameter(CommandParameter parameter);
    const CommandParameter* FindParameter(std::u16string_view name) const;
    const CommandParameter& GetParameter(std::int32_t position) const { return m_Parameters.at(position); }
    std::int32_t ParameterCount() const { return static_cast<std::int32_t>(m_Parameters.size()); }
    std::int32_t RequiredCount() const { return m_RequiredCount; }
    const std::vector<CommandParameter>& Parameters() const { return m_Parameters; }
    // A new list with the same parameters, in declaration order; changing it leaves the signature as
    // it is.
    std::vector<CommandParameter> CopyParameters() const { return m_Parameters; }
    scripting::MethodRecord* Entry() const { return m_Entry; }

    // Binds the command's argument tokens in place (each token's parameter and name) and appends an
    // empty token for every parameter not given; throws the binding errors.
    void Bind(ParsedCommand& command) const;

private:
    std::vector<CommandParameter> m_Parameters;
    scripting::MethodRecord* m_Entry = nullptr;
    std::int32_t m_RequiredCount = 0;
};

// A value's text: strings as they are, numbers in full, booleans True/False, enumeration members by
// name; "null" for null.
std::u16string ValueText(scripting::Object* value);
// The value of a boxed enumeration member, read in the width the box holds (at most 32 bits; a
// narrower one is widened with its sign).
std::int32_t EnumBoxedValue(scripting::Object* box);
// The name of the enumeration member of that value, or the number when no member has it.
std::u16string EnumMemberText(scripting::ClassRecord* enumClass, std::int32_t value);
} // namespace Game
