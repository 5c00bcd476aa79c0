/*
 * Turns a typed line into a call of a command's handler and its outcome into a CommandResult.
 * DevConsole keeps the registered commands in a list and splits the line into words; the first
 * finds the command, the rest go to ConsoleCommand::Run as strings. Run picks the handler by
 * argument count, converts each text to the parameter's type and invokes it by reflection.
 * Failures found along the way come back as error results, while misuse of registration or
 * construction raises an exception.
 */
#include "Game/Services/DevConsole.h"

#include <cstdio>
#include <string>
#include <vector>

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/NumberFormat.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
CommandResult* Error(const std::string& message)
{
    return CommandResult::New(CommandResult::kError, message.c_str());
}

// Folds A to Z only and leaves other characters alone, so name matching does not depend on the
// user's language settings.
char16_t LowerAscii(char16_t unit)
{
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

// Ordinal comparison ignoring the case of ASCII letters.
bool SameNameIgnoringCase(const scripting::String* a, const scripting::String* b)
{
    const std::int32_t length = scripting::StringLength(a);
    // When either is null or the lengths differ, comparing pointers gives the answer: true only if
    // both are null.
    if (a == nullptr || b == nullptr || length != scripting::StringLength(b))
        return a == b;
    const char16_t* left = scripting::StringChars(a);
    const char16_t* right = scripting::StringChars(b);
    for (std::int32_t i = 0; i < length; ++i)
        if (LowerAscii(left[i]) != LowerAscii(right[i]))
            return false;
    return true;
}

// Works on a copy, so the caller's string keeps its case. The text must not be null.
scripting::String* Lowered(scripting::String* text)
{
    std::u16string units(scripting::StringChars(text),
                         static_cast<std::size_t>(scripting::StringLength(text)));
    for (char16_t& unit : units)
        unit = LowerAscii(unit);
    return scripting::StringNewUtf16(units.data(), units.size());
}

// Accepts true, false, 1 and 0, with the words in any ASCII case. Any other text returns false and
// leaves out untouched.
bool ParseBoolean(const scripting::String* text, bool& out)
{
    std::string value = Utf8Of(text);
    // Going through unsigned char keeps UTF-8 bytes above 127 from being sign-extended, and they
    // pass through unchanged.
    for (char& c : value)
        c = static_cast<char>(LowerAscii(static_cast<char16_t>(static_cast<unsigned char>(c))));
    if (value == "true" || value == "1")
        out = true;
    else if (value == "false" || value == "0")
        out = false;
    else
        return false;
    return true;
}

// One converted argument: the value lives here, the invocation passes its address.
struct ArgumentSlot
{
    std::int32_t integer = 0;
    float single = 0.0f;
    unsigned char boolean = 0;
};

// Gives -1 for a null list or name. RegisterCommand refuses duplicates, so the first match is the
// only one.
std::int32_t IndexOfCommand(scripting::List<ConsoleCommand*>* commands, scripting::String* name)
{
    if (commands == nullptr || name == nullptr)
        return -1;
    for (std::int32_t i = 0; i < commands->GetCount(); ++i)
        if (SameNameIgnoringCase(commands->Data()[i]->m_Name, name))
            return i;
    return -1;
}
} // namespace

// ---- CommandResult ----

CommandResult* CommandResult::New(std::int32_t status, scripting::String* message)
{
    CommandResult* result = NewObject<CommandResult>();
    result->Construct(status, message);
    return result;
}

CommandResult* CommandResult::New(std::int32_t status, const char* message)
{
    // A null message becomes empty text.
    return New(status, scripting::StringNew(message != nullptr ? message : ""));
}

void CommandResult::Construct(std::int32_t status, scripting::String* message)
{
    m_Status = status;
    m_Message = message;
}

// ---- ConsoleCommand ----

void ConsoleCommand::Construct(DevConsole* console, scripting::String* name, scripting::String* help,
                               bool hidden)
{
    // Checked before Lowered, which reads the string's characters.
    if (name == nullptr)
        scripting::RaiseArgumentNull("name");
    m_Console = console;
    m_Name = Lowered(name);
    m_Help = help;
    m_Hidden = hidden;
    m_Enabled = true;
}

// Checks the count, finds the handler, converts the arguments, then invokes. The handler runs only
// after every argument has converted, so a bad last argument leaves no half-done work.
CommandResult* ConsoleCommand::Run(scripting::Array* arguments)
{
    const std::size_t count = scripting::ArrayLength(arguments);
    const std::string name = Utf8Of(m_Name);
    // Keeps the count within the two fixed arrays below: 16 arguments pass, 17 are refused.
    if (count > static_cast<std::size_t>(kMaxArguments))
        return Error(FormatText("%s: too many arguments (%zu).", name.c_str(), count));
    // The search starts at the object's own class, so a derived command's Execute is found from
    // this base method. Only the count selects it; the parameter types are looked at afterwards.
    scripting::MethodRecord* handler =
        scripting::ClassFindMethod(m_Class, "Execute", static_cast<int>(count), scripting::kFindInstanceOnly);
    if (handler == nullptr)
        return Error(
            FormatText("%s does not take %zu argument%s.", name.c_str(), count, count == 1 ? "" : "s"));

    // Declared outside the loop because pointers holds addresses into these slots, which must stay
    // valid until the invocation returns.
    ArgumentSlot slots[kMaxArguments];
    void* pointers[kMaxArguments] = {};
    for (std::size_t i = 0; i < count; ++i)
    {
        auto* text = static_cast<scripting::String*>(scripting::ArrayGetReference(arguments, i));
        scripting::ClassRecord* type = scripting::TypeGetClass(scripting::MethodGetParamType(handler, i));
        // A null text counts as unconverted whatever the parameter type, strings included.
        bool converted = text != nullptr;
        // A string is passed as the object pointer itself; the value types below are passed as the
        // address of their slot.
        if (type == scripting::StringClass())
            pointers[i] = text;
        else if (type == scripting::Int32Class())
        {
            converted = converted && scripting::Int32TryParse(text, slots[i].integer);
            pointers[i] = &slots[i].integer;
        }
        else if (type == scripting::SingleClass())
        {
            converted = converted && scripting::SingleTryParse(text, slots[i].single);
            pointers[i] = &slots[i].single;
        }
        else if (type == scripting::BooleanClass())
        {
            bool value = false;
            converted = converted && ParseBoolean(text, value);
            slots[i].boolean = value ? 1 : 0;
            pointers[i] = &slots[i].boolean;
        }
        else
            return Error(FormatText("%s: argument %zu has a type the console cannot convert to.",
                                    name.c_str(), i + 1));
        // Arguments are numbered from 1 in the messages, so i = 0 is reported as argument 1.
        if (!converted)
            return Error(FormatText("%s: argument %zu ('%s') is not a %s.", name.c_str(), i + 1,
                                    Utf8Of(text).c_str(), scripting::ClassGetName(type)));
    }

    // An exception raised by the handler arrives in this variable instead of passing through Run,
    // and its message becomes part of the error result.
    scripting::Exception* exception = nullptr;
    scripting::Object* answer = scripting::RuntimeInvoke(handler, this, pointers, count, &exception);
    if (exception != nullptr)
        return Error(FormatText("%s failed: %s", name.c_str(),
                                Utf8Of(scripting::ExceptionGetMessage(exception)).c_str()));
    // Null when the handler returned nothing or an object that is not a CommandResult; both are
    // reported as giving no result.
    CommandResult* result = As<CommandResult>(answer);
    return result != nullptr ? result : Error(FormatText("%s gave no result.", name.c_str()));
}

// ---- DevConsole ----

DevConsole* DevConsole::New()
{
    DevConsole* console = NewObject<DevConsole>();
    console->Construct();
    return console;
}

void DevConsole::Construct()
{
    m_Commands = scripting::List<ConsoleCommand*>::New();
}

void DevConsole::RegisterCommand(ConsoleCommand* command)
{
    if (command == nullptr)
        scripting::RaiseArgumentNull("command");
    // Makes the list on demand for a console whose Construct has not run.
    if (m_Commands == nullptr)
        Construct();
    const std::int32_t index = IndexOfCommand(m_Commands, command->m_Name);
    if (index >= 0)
    {
        const std::string message = FormatText("A console command named '%s' is registered already.",
                                               Utf8Of(command->m_Name).c_str());
        auto* error = static_cast<DuplicateCommandException*>(
            scripting::ExceptionNew(DuplicateCommandException::ManagedClass(), message.c_str()));
        // If no exception of the specific type could be made, its base type is raised with the
        // same message. Raise does not return, so the fields below are set only on a real object.
        if (error == nullptr)
            scripting::Raise(scripting::ExceptionNew(scripting::InvalidOperationException::ManagedClass(),
                                                     message.c_str()));
        error->m_Existing = m_Commands->Data()[index];
        error->m_Command = command;
        // Raised before the list is touched, so the earlier registration stays as it was.
        scripting::Raise(error);
    }
    m_Commands->Add(command);
}

bool DevConsole::UnregisterCommand(ConsoleCommand* command)
{
    if (command == nullptr || m_Commands == nullptr)
        return false;
    const std::int32_t index = IndexOfCommand(m_Commands, command->m_Name);
    // The index is tested first, so the list is not read at -1; the pointer comparison then
    // protects another command holding the same name.
    if (index < 0 || m_Commands->Data()[index] != command)
        return false;
    m_Commands->RemoveAt(index);
    return true;
}

ConsoleCommand* DevConsole::Find(scripting::String* name)
{
    const std::int32_t index = IndexOfCommand(m_Commands, name);
    return index >= 0 ? m_Commands->Data()[index] : nullptr;
}

std::int32_t DevConsole::get_CommandCount()
{
    return m_Commands != nullptr ? m_Commands->GetCount() : 0;
}

// Splits, looks up, checks that the command is enabled, then runs it. There is no quoting, so one
// argument cannot contain a space or tab.
CommandResult* DevConsole::Execute(scripting::String* line)
{
    std::vector<std::u16string> words;
    const char16_t* units = scripting::StringChars(line);
    const std::int32_t length = scripting::StringLength(line);
    std::u16string word;
    // Runs one step past the end, where i == length acts as a closing separator and is tested
    // before units is read. For "give  5" the word "give" is stored at i = 4, the second space
    // finds an empty word and adds nothing, and "5" is stored at i = 7.
    for (std::int32_t i = 0; i <= length; ++i)
    {
        const bool separator = i == length || units[i] == u' ' || units[i] == u'\t';
        if (!separator)
            word.push_back(units[i]);
        else if (!word.empty())
        {
            words.push_back(word);
            word.clear();
        }
    }
    if (words.empty())
        return Error("No command given.");
    scripting::String* name = scripting::StringNewUtf16(words[0].data(), words[0].size());
    ConsoleCommand* command = Find(name);
    if (command == nullptr)
        return Error(FormatText("Unknown command '%s'.", Utf8Of(name).c_str()));
    if (!command->m_Enabled)
        return Error(FormatText("The command '%s' is disabled.", Utf8Of(command->m_Name).c_str()));
    // The name is left out of the array, so a line with just a name passes zero arguments and
    // needs an Execute without parameters.
    scripting::Array* arguments =
        scripting::ArrayNew(scripting::StringClass(), static_cast<std::intptr_t>(words.size() - 1), nullptr);
    for (std::size_t i = 1; i < words.size(); ++i)
        scripting::ArraySetReference(arguments, i - 1,
                                     scripting::StringNewUtf16(words[i].data(), words[i].size()));
    return command->Run(arguments);
}
} // namespace Game

SCRIPTING_CLASS(Game::CommandResult, Game::kGameNamespace, "CommandResult", Game::kGameImageName)
{
    using Game::CommandResult;
    SCRIPTING_FIELD(m_Status, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_Message, scripting::kFieldPrivate);
    builder.Constructor<static_cast<void (CommandResult::*)(std::int32_t, scripting::String*)>(
        &CommandResult::Construct)>();
    SCRIPTING_METHOD(get_Status);
    SCRIPTING_METHOD(get_Message);
}

// Has no constructor of its own here; RegisterCommand fills both fields after creating the
// exception.
SCRIPTING_CLASS(Game::DuplicateCommandException, Game::kGameNamespace, "DuplicateCommandException",
                Game::kGameImageName)
{
    using Game::DuplicateCommandException;
    SCRIPTING_FIELD(m_Existing, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_Command, scripting::kFieldPrivate);
}

SCRIPTING_CLASS(Game::ConsoleCommand, Game::kGameNamespace, "ConsoleCommand", Game::kGameImageName)
{
    using Game::ConsoleCommand;
    SCRIPTING_FIELD(m_Console, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_Name, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_Help, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_Hidden, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_Enabled, scripting::kFieldPrivate);
    builder.Constructor<&ConsoleCommand::Construct>();
    SCRIPTING_METHOD(get_Name);
    SCRIPTING_METHOD(get_Help);
    // No Execute is registered for this base class; each derived command supplies the one that Run
    // looks up by that name.
    SCRIPTING_METHOD(Run);
}

SCRIPTING_CLASS(Game::DevConsole, Game::kGameNamespace, "DevConsole", Game::kGameImageName)
{
    using Game::DevConsole;
    SCRIPTING_FIELD(m_Commands, scripting::kFieldPrivate);
    builder.Constructor<&DevConsole::Construct>();
    SCRIPTING_METHOD(RegisterCommand);
    SCRIPTING_METHOD(UnregisterCommand);
    SCRIPTING_METHOD(Find);
    SCRIPTING_METHOD(get_CommandCount);
    SCRIPTING_METHOD(Execute);
}
