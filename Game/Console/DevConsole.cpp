/*
 * Runs developer console lines: a line is parsed into commands and modifiers, gathered into groups
 * on a pending list, and each entry that runs is looked up by name, bound to its signature,
 * converted to values and invoked, with the results sent to output listeners. DevConsole is a
 * scripting object that holds its native side in integer fields: modules and cached signatures
 * made on first use, and an execution state that is present only while something runs. A command
 * may run further lines; these share the same state, and its depth count bounds them. The end of
 * the code registers the types with the scripting runtime.
 */
#include "Game/Console/DevConsole.h"

#include <iterator>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Game/Console/BuiltInCommands.h"
#include "Game/Console/CommandHistory.h"
#include "Game/Console/CommandLine.h"
#include "Game/Console/CommandSignature.h"
#include "Game/Console/ConsoleInputLine.h"
#include "Game/Console/Macros.h"
#include "Game/Console/Suggestions.h"
#include "Game/Console/ValueConverters.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace Game
{
// Copies the characters out, so the result does not depend on the string object afterwards. A null
// string reads as empty text, which lets callers pass fields that were never set.
std::u16string TextOf(const scripting::String* text)
{
    if (text == nullptr)
        return std::u16string();
    return std::u16string(scripting::StringChars(text),
                          static_cast<std::size_t>(scripting::StringLength(text)));
}

scripting::String* NewText(std::u16string_view text)
{
    return scripting::StringNewUtf16(text.data(), text.size());
}

namespace
{
// A running line's state: the pending group shared by the line and the runs nested in it, and the
// nesting depth. It lives on the stack of the outermost run (ExecutionScope) and the console points
// at it meanwhile.
struct ExecutionState
{
    std::vector<ParsedCommand> pending;
    // The running line's group starts at groupBase; a modifier that runs sees the entries before
    // visibleEnd (those written before it).
    std::size_t groupBase = 0;
    std::size_t visibleEnd = 0;
    std::int32_t depth = 0;
};

// The state of the last outermost run that ended, kept with the capacity of its pending list so the
// next line does not allocate it again (main thread only, as the console is; a run nested in
// another console's finds it taken and makes its own).
std::unique_ptr<ExecutionState>& SpareExecutionState()
{
    static std::unique_ptr<ExecutionState> spare;
    return spare;
}

// Makes the console's execution state available for one run. Only the outermost scope finds
// m_Execution at zero and fills m_Owned; a nested scope leaves m_Owned null, uses the same state
// and changes nothing when it ends.
class ExecutionScope
{
public:
    explicit ExecutionScope(DevConsole* console) : m_Console(console)
    {
        if (console->m_Execution == 0)
        {
            // Moving out of the spare leaves it null, so two consoles running at the same time
            // never share one state.
            std::unique_ptr<ExecutionState>& spare = SpareExecutionState();
            m_Owned = spare != nullptr ? std::move(spare) : std::make_unique<ExecutionState>();
            console->m_Execution = reinterpret_cast<std::intptr_t>(m_Owned.get());
        }
    }
    ~ExecutionScope()
    {
        if (m_Owned == nullptr)
            return;
        // Cleared before the state is handed on, so the console never points at a state that
        // another run may take. The fields are reset here because the next owner uses the state as
        // it finds it.
        m_Console->m_Execution = 0;
        m_Owned->pending.clear();
        m_Owned->groupBase = 0;
        m_Owned->visibleEnd = 0;
        m_Owned->depth = 0;
        std::unique_ptr<ExecutionState>& spare = SpareExecutionState();
        // If console B ran inside a command of console A, B ends first and fills the spare; A then
        // finds it occupied and its own state is freed with m_Owned.
        if (spare == nullptr)
            spare = std::move(m_Owned);
    }
    ExecutionScope(const ExecutionScope&) = delete;
    ExecutionScope& operator=(const ExecutionScope&) = delete;
    // Goes through the console's field and not through m_Owned, which is null in a nested scope.
    ExecutionState& State() const { return *reinterpret_cast<ExecutionState*>(m_Console->m_Execution); }

private:
    DevConsole* m_Console;
    std::unique_ptr<ExecutionState> m_Owned;
};

// Output listeners per console that has any; an entry goes when its last listener is removed.
std::map<std::int32_t, ConsoleEvent<CommandResult*>>& ListenerSets()
{
    static std::map<std::int32_t, ConsoleEvent<CommandResult*>> sets;
    return sets;
}

// The console's modules and its two command-name sources, made once per console.
struct ConsoleParts
{
    explicit ConsoleParts(DevConsole* console)
        : plainNames(console, false), modifierNames(console, true), inputLine(console), autocomplete(console),
          history(console), macros(console)
    {
    }
    CommandNameSource plainNames;
    CommandNameSource modifierNames;
    ConsoleInputLine inputLine;
    Autocomplete autocomplete;
    CommandHistory history;
    MacroRecorder macros;
    // The signatures of the registered commands, built once at registration.
    std::unordered_map<const ConsoleCommand*, CommandSignature> signatures;
    // The line parser, kept so its tokenizer's buffers serve every line (a parse calls nothing
    // outside itself, so it is never entered twice).
    CommandLineParser parser;
    // Last, so they go first.
    std::vector<std::shared_ptr<void>> kept;
};

// The storage used when a console was given none, one object shared by all such consoles. It lets
// the modules call Storage() without a null check.
NullConsoleStorage& NoStorage()
{
    static NullConsoleStorage storage;
    return storage;
}

// Restores a value when the scope ends.
template <class T>
struct Restore
{
    T& place;
    T saved;
    explicit Restore(T& place) : place(place), saved(place) {}
    ~Restore() { place = saved; }
};

// Folds A to Z only, for example 'Q' to 'q'; every other unit comes back unchanged.
char16_t LowerAscii(char16_t unit)
{
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

// Compares unit by unit without making a lowered copy. Different lengths are rejected first, which
// also keeps the loop within both texts; a null name matches nothing, not even an empty text.
bool SameNameIgnoringCase(std::u16string_view a, const scripting::String* b)
{
    if (b == nullptr || a.size() != static_cast<std::size_t>(scripting::StringLength(b)))
        return false;
    const char16_t* right = scripting::StringChars(b);
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(right[i]))
            return false;
    return true;
}

std::u16string Count(std::size_t n)
{
    return ToText(static_cast<long long>(n));
}

// A run nested in the console's own execution: counted, so that recursion stops at the limit.
struct NestingGuard
{
    explicit NestingGuard(ExecutionState& state) : state(state) { ++state.depth; }
    ~NestingGuard() { --state.depth; }
    ExecutionState& state;
};

// The line's end, normal or early: the pending group is emptied.
struct PendingReset
{
    ExecutionState& state;
    std::size_t keep;
    ~PendingReset()
    {
        state.pending.resize(std::min(keep, state.pending.size()), ParsedCommand(ArgumentToken(true), false));
    }
};
} // namespace

// ---- CommandResult ----

CommandResult* CommandResult::New(CommandStatus status, scripting::String* text)
{
    CommandResult* result = NewObject<CommandResult>();
    result->Construct(status, text);
    return result;
}

CommandResult* CommandResult::New(CommandStatus status, const char* text)
{
    return New(status, scripting::StringNew(text != nullptr ? text : ""));
}

CommandResult* CommandResult::New(CommandStatus status, std::u16string_view text)
{
    return New(status, NewText(text));
}

// A null text becomes an empty string, so m_Text is set after every construction and listeners can
// read it directly.
void CommandResult::Construct(CommandStatus status, scripting::String* text)
{
    m_Status = status;
    m_Text = text != nullptr ? text : scripting::StringNew("");
}

// Gives the status name in brackets and then the text, with "?" for a status value that has no
// name.
std::string CommandResult::Describe()
{
    const char* name = EnumName(m_Status);
    return std::string("[") + (name != nullptr ? name : "?") + "] " + Utf8Of(m_Text);
}

std::string ConsoleLine::Describe() const
{
    const char* name = EnumName(status);
    return std::string("[") + (name != nullptr ? name : "?") + "] " + ToUtf8(text);
}

// Records each result announced while the object lives. The listener captures this, so the capture
// has to stay at one address until its destructor removes the listener, and the console must live
// at least as long.
ConsoleOutputCapture::ConsoleOutputCapture(DevConsole* console) : m_Console(console)
{
    m_Ticket = console->AddOutputListener(
        [this](CommandResult* result) {
            // The text is copied into a native string, so the stored line does not rely on the
            // result object staying alive.
            m_Lines.push_back({result->m_Status, TextOf(result->m_Text)});
        });
}

ConsoleOutputCapture::~ConsoleOutputCapture()
{
    m_Console->RemoveOutputListener(m_Ticket);
}

// Leaves out the echoed input lines, so a caller sees only what the commands and the console
// answered.
std::vector<ConsoleLine> ConsoleOutputCapture::Results() const
{
    std::vector<ConsoleLine> results;
    for (const ConsoleLine& line : m_Lines)
        if (line.status != CommandStatus::Input)
            results.push_back(line);
    return results;
}

// ---- ConsoleCommand ----

void ConsoleCommand::Construct(DevConsole* console, scripting::String* name, scripting::String* help,
                               bool isModifier)
{
    if (name == nullptr)
        scripting::RaiseArgumentNull("name");
    m_Console = console;
    m_Name = NewText(LowerInvariant(TextOf(name)));
    m_Help = help;
    m_Enabled = true;
    m_IsModifier = isModifier;
    m_DeferredWhileRecording = true;
    m_SignatureBuilt = false;
    m_AcceptedModifiers = scripting::List<std::int64_t>::New();
}

// Looks the texts up once, now; the command keeps the resulting strings. The console is checked
// before Construct because it is already needed to resolve the name.
void ConsoleCommand::ConstructFromTexts(DevConsole* console, ConsoleText name, ConsoleText help,
                                        bool isModifier)
{
    if (console == nullptr)
        scripting::RaiseArgumentNull("console");
    Construct(console, NewText(console->Text(name)), NewText(console->Text(help)), isModifier);
}

// Marks the cached names of this command's kind as stale. The test on m_Parts matters because
// PlainNames() and ModifierNames() would otherwise start all modules just to clear an empty cache.
void ConsoleCommand::SetEnabled(bool enabled)
{
    if (m_Enabled == enabled)
        return;
    m_Enabled = enabled;
    // Only names gathered already can go stale.
    if (m_Console != nullptr && m_Console->m_Parts != 0)
        (m_IsModifier ? m_Console->ModifierNames() : m_Console->PlainNames()).Invalidate();
}

// Picks the suggestions by the class of the parameter at a zero-based position. The second
// argument of a macro command (position 1) is the exception and gets the recorder's name source.
// Returns null when the signature was never built or the position is out of range; with two
// parameters, 0 and 1 are valid.
SuggestionSource* ConsoleCommand::GetArgumentSource(SuggestionProviders& providers, std::int32_t position)
{
    if (IsA<MacroCommand>(this) && position == 1 && m_Console != nullptr)
        return &m_Console->Macros().NameSource();
    const std::optional<CommandSignature> signature = Signature();
    if (!signature || position < 0 || position >= signature->ParameterCount())
        return nullptr;
    return &providers.GetProvider(signature->GetParameter(position).Class());
}

// Searches only the command's own class for an instance method named Run, with any number of
// parameters. A class that merely inherits Run is therefore not enough: each command class needs
// its own.
scripting::MethodRecord* ConsoleCommand::GetEntryOperation()
{
    return scripting::ClassFindMethod(m_Class, "Run", scripting::kAnyParameterCount,
                                      scripting::kFindInstanceOnly | scripting::kFindThisClassOnly);
}

// Reads the parameters of Run and turns the native errors of that step into scripting exceptions,
// which carry the details in their own fields. Every catch ends in a raise, so a normal return
// means a valid signature. m_SignatureBuilt is set only after Create succeeded.
CommandSignature ConsoleCommand::BuildSignature()
{
    scripting::MethodRecord* entry = GetEntryOperation();
    const std::string className = scripting::ClassGetName(m_Class);
    try
    {
        CommandSignature signature = CommandSignature::Create(entry);
        m_SignatureBuilt = true;
        return signature;
    }
    catch (const std::invalid_argument&)
    {
        scripting::RaiseArgumentNull("entry");
    }
    catch (const EntryReturnTypeError& error)
    {
        auto* exception = static_cast<EntryReturnTypeException*>(
            scripting::ExceptionNew(EntryReturnTypeException::ManagedClass(), error.what()));
        exception->m_Entry = scripting::StringNew(error.entry.c_str());
        exception->m_ReturnType = scripting::StringNew(error.returnType.c_str());
        scripting::Raise(exception);
    }
    catch (const ParameterOrderError& error)
    {
        auto* exception = static_cast<ParameterOrderException*>(scripting::ExceptionNew(
            ParameterOrderException::ManagedClass(), (className + ".Run: " + error.what()).c_str()));
        exception->m_Optional = NewText(error.optional);
        exception->m_Required = NewText(error.required);
        scripting::Raise(exception);
    }
}

// Returns a copy of the registered signature, or a newly built one if the command is not in the
// table, as when the console's modules have not started. It is empty until some earlier build has
// succeeded.
std::optional<CommandSignature> ConsoleCommand::Signature()
{
    if (!m_SignatureBuilt)
        return std::nullopt;
    if (const CommandSignature* registered =
            m_Console != nullptr ? m_Console->RegisteredSignature(this) : nullptr)
        return *registered;
    return BuildSignature();
}

// Prefers the signature in the console's table and builds one only when there is none. The
// temporary passed in the last line lives until the inner call has returned, so the reference to
// it stays valid throughout.
CommandResult* ConsoleCommand::Invoke(scripting::Array* values)
{
    const CommandSignature* registered =
        m_Console != nullptr ? m_Console->RegisteredSignature(this) : nullptr;
    if (registered != nullptr)
        return Invoke(*registered, values);
    return Invoke(BuildSignature(), values);
}

// Calls Run with one pointer per parameter. An exception raised by the command comes back through
// the out parameter and becomes an Error result, so it does not end the line that is running.
CommandResult* ConsoleCommand::Invoke(const CommandSignature& signature, scripting::Array* values)
{
    if (!m_Enabled)
        return CommandResult::New(
            CommandStatus::Error,
            FormatText("The command '%s' is disabled.", Utf8Of(m_Name).c_str()).c_str());
    const std::size_t count = signature.Parameters().size();
    // A value type's argument points into its box, or at zeroes for a parameter left without value.
    alignas(16) static const unsigned char kZeroes[64] = {};
    // Commands take a few parameters: their pointers sit on the stack up to eight.
    void* inPlace[8] = {};
    std::vector<void*> spilled;
    if (count > std::size(inPlace))
        spilled.assign(count, nullptr);
    // Chosen after the vector has its final size, because assign may move its storage. Eight
    // parameters still use the stack array; nine use the vector.
    void** pointers = count > std::size(inPlace) ? spilled.data() : inPlace;
    for (std::size_t i = 0; i < count; ++i)
    {
        // An array shorter than the parameter list is allowed: the parameters past its end count
        // as having no value.
        scripting::Object* value =
            i < scripting::ArrayLength(values)
                ? static_cast<scripting::Object*>(scripting::ArrayGetReference(values, i))
                : nullptr;
        // A value type cannot be passed as null, so a missing number arrives as 0 and a missing
        // flag as false. Reference types receive the object pointer itself, which may be null.
        if (scripting::ClassIsValueType(signature.Parameters()[i].Class()))
            pointers[i] =
                value != nullptr ? scripting::ObjectUnbox(value) : const_cast<unsigned char*>(kZeroes);
        else
            pointers[i] = value;
    }
    scripting::Exception* exception = nullptr;
    scripting::Object* answer =
        scripting::RuntimeInvoke(signature.Entry(), this, pointers, count, &exception);
    if (exception != nullptr)
        return CommandResult::New(CommandStatus::Error,
                                  FormatText("%s failed: %s", Utf8Of(m_Name).c_str(),
                                             Utf8Of(scripting::ExceptionGetMessage(exception)).c_str())
                                      .c_str());
    return As<CommandResult>(answer);
}

// Compares class record addresses, so only the exact class matches; a class derived from an
// accepted modifier has to be accepted by itself.
bool ConsoleCommand::AcceptsModifier(scripting::ClassRecord* modifierClass)
{
    const auto key = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(modifierClass));
    return m_AcceptedModifiers != nullptr && m_AcceptedModifiers->Contains(key);
}

// Returns true only if the class was added now. A second call with the same class returns false
// and leaves the list without duplicates.
bool ConsoleCommand::AcceptModifier(scripting::ClassRecord* modifierClass)
{
    if (AcceptsModifier(modifierClass))
        return false;
    if (m_AcceptedModifiers == nullptr)
        m_AcceptedModifiers = scripting::List<std::int64_t>::New();
    m_AcceptedModifiers->Add(static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(modifierClass)));
    return true;
}

// Needs a command that was constructed with a console, since the text is looked up there.
CommandResult* ConsoleCommand::MakeResult(CommandStatus status, ConsoleText text,
                                          std::initializer_list<std::u16string_view> values)
{
    return CommandResult::New(status, m_Console->Format(text, values));
}

// Joins the name and the usage of each parameter with single spaces. Before the signature has been
// built the result is the name alone.
std::u16string ConsoleCommand::Usage()
{
    std::u16string usage = TextOf(m_Name);
    const std::optional<CommandSignature> signature = Signature();
    if (!signature)
        return usage;
    for (const CommandParameter& parameter : signature->Parameters())
        usage += u" " + parameter.Usage();
    return usage;
}

// ---- DevConsole ----

DevConsole* DevConsole::New()
{
    // Nothing to load: the modules are made on first use, so a console that only runs lines holds no
    // native memory for the collector to release.
    DevConsole* console = NewObject<DevConsole>();
    console->Construct();
    return console;
}

// Builds the native side once; later calls return at once. Commands registered earlier get their
// signatures here, while later ones are added to the table by RegisterCommand.
void DevConsole::StartModules()
{
    if (m_Parts != 0)
        return;
    auto* parts = new ConsoleParts(this);
    // Stored before anything else happens, because Modules() below goes through PartsOf and would
    // start a second set if the field were still zero.
    m_Parts = reinterpret_cast<std::intptr_t>(parts);
    for (std::int32_t i = 0; m_Commands != nullptr && i < m_Commands->GetCount(); ++i)
    {
        ConsoleCommand* command = m_Commands->Data()[i];
        parts->signatures.insert_or_assign(command, command->BuildSignature());
    }
    // Every module loads before any module is initialised, so an Init can rely on the loaded state
    // of the others. The input line is emptied only after both passes.
    const std::vector<ConsoleModule*> modules = Modules();
    for (ConsoleModule* module : modules)
        module->Load(Storage());
    for (ConsoleModule* module : modules)
        module->Init();
    parts->inputLine.SetText(u"", 0);
}

namespace
{
// The single way to the native parts, which starts the modules on demand. Code that must not start
// them, such as RegisteredSignature and MarkNamesStale, tests m_Parts first.
ConsoleParts& PartsOf(DevConsole* console)
{
    if (console->m_Parts == 0)
        console->StartModules();
    return *reinterpret_cast<ConsoleParts*>(console->m_Parts);
}
} // namespace

ConsoleInputLine& DevConsole::InputLine()
{
    return PartsOf(this).inputLine;
}

Autocomplete& DevConsole::GetAutocomplete()
{
    return PartsOf(this).autocomplete;
}

MacroRecorder& DevConsole::Macros()
{
    return PartsOf(this).macros;
}

CommandNameSource& DevConsole::PlainNames()
{
    return PartsOf(this).plainNames;
}

CommandNameSource& DevConsole::ModifierNames()
{
    return PartsOf(this).modifierNames;
}

std::vector<ConsoleModule*> DevConsole::Modules()
{
    ConsoleParts& parts = PartsOf(this);
    return {&parts.inputLine, &parts.autocomplete, &parts.history, &parts.macros};
}

// Returns a pointer into the table, valid until the command is unregistered or the console is
// finalized. Null means that the modules have not started or the command is not registered; the
// caller then builds its own signature.
const CommandSignature* DevConsole::RegisteredSignature(const ConsoleCommand* command)
{
    if (m_Parts == 0 || command == nullptr)
        return nullptr;
    const auto& signatures = PartsOf(this).signatures;
    const auto found = signatures.find(command);
    return found != signatures.end() ? &found->second : nullptr;
}

// Ties an object's lifetime to the console: it is released when Finalize deletes the parts. A null
// object is ignored and does not start the modules.
void DevConsole::Keep(std::shared_ptr<void> object)
{
    if (object != nullptr)
        PartsOf(this).kept.push_back(std::move(object));
}

void DevConsole::MarkNamesStale()
{
    if (m_Parts == 0)
        return; // nothing cached yet
    PlainNames().Invalidate();
    ModifierNames().Invalidate();
}

// Fills in the texts before the modules start, so that Load and Init can already look them up.
// Only the pointer to the storage is kept and the console never deletes it, so the storage must
// outlive the console's use of it. Without a storage the modules wait for their first use.
DevConsole* DevConsole::New(const ConsoleStringTable& strings, ConsoleStorage* storage)
{
    DevConsole* console = NewObject<DevConsole>();
    console->Construct();
    for (const auto& [key, text] : strings.Texts())
        console->m_Texts->Set(NewText(key), NewText(text));
    console->m_Storage = reinterpret_cast<std::intptr_t>(storage);
    if (storage != nullptr)
        console->StartModules();
    return console;
}

// Sets every native handle to zero, which the rest of the class reads as "not made yet". It must
// not run on a console whose modules have started, since the pointer to them would be lost.
void DevConsole::Construct()
{
    m_Commands = scripting::List<ConsoleCommand*>::New();
    m_GlobalModifiers = scripting::List<ConsoleCommand*>::New();
    m_Texts = scripting::Dictionary<scripting::String*, scripting::String*>::New();
    m_History = scripting::List<scripting::String*>::New(CommandHistory::kMaxEntries);
    m_Echo = true;
    m_Recording = false;
    m_Storage = 0;
    m_Execution = 0;
    m_ListenerSet = 0;
    m_Parts = 0;
    // The one global modifier: every command registered from now on accepts repeating.
    m_GlobalModifiers->Add(RepeatModifier::New(this));
}

// Releases what the collector cannot see: the entry in the listener table and the native parts.
// Both fields are zeroed, so a second call finds nothing left to release.
void DevConsole::Finalize()
{
    if (m_ListenerSet != 0)
        ListenerSets().erase(m_ListenerSet);
    m_ListenerSet = 0;
    delete reinterpret_cast<ConsoleParts*>(m_Parts);
    m_Parts = 0;
}

// Adds a command under a name that must be free, ignoring ASCII case. The duplicate check and the
// signature build both come before the list is changed, so a command that is refused leaves the
// console as it was.
void DevConsole::RegisterCommand(ConsoleCommand* command)
{
    if (command == nullptr)
        scripting::RaiseArgumentNull("command");
    if (m_Commands == nullptr)
        Construct();
    const std::int32_t index = IndexOfCommand(command->m_Name);
    if (index >= 0)
    {
        const std::string message = FormatText("A console command named '%s' is registered already.",
                                               Utf8Of(command->m_Name).c_str());
        auto* error = static_cast<DuplicateCommandException*>(
            scripting::ExceptionNew(DuplicateCommandException::ManagedClass(), message.c_str()));
        // The exception carries both commands, so a handler can tell the one already registered
        // from the one refused.
        error->m_Existing = m_Commands->Data()[index];
        error->m_Command = command;
        scripting::Raise(error);
    }
    CommandSignature signature = command->BuildSignature();
    m_Commands->Add(command);
    if (m_Parts != 0)
        PartsOf(this).signatures.insert_or_assign(command, std::move(signature));
    MarkNamesStale();
    // Only the modifiers that are global at this moment are accepted; one added later does not
    // reach commands registered before it.
    for (std::int32_t i = 0; i < m_GlobalModifiers->GetCount(); ++i)
        command->AcceptModifier(m_GlobalModifiers->Data()[i]->m_Class);
}

// Removes the command only if the entry under its name is this very object. Another command with
// the same name stays, and the call returns false.
bool DevConsole::UnregisterCommand(ConsoleCommand* command)
{
    if (command == nullptr || m_Commands == nullptr)
        return false;
    const std::int32_t index = IndexOfCommand(command->m_Name);
    if (index < 0 || m_Commands->Data()[index] != command)
        return false;
    m_Commands->RemoveAt(index);
    if (m_Parts != 0)
        PartsOf(this).signatures.erase(command);
    MarkNamesStale();
    return true;
}

bool DevConsole::UnregisterCommandByName(scripting::String* name)
{
    const std::int32_t index = IndexOfCommand(name);
    if (index < 0)
        return false;
    // The signature goes first because its key, the command pointer, is read from the list entry
    // that RemoveAt takes away.
    if (m_Parts != 0)
        PartsOf(this).signatures.erase(m_Commands->Data()[index]);
    m_Commands->RemoveAt(index);
    MarkNamesStale();
    return true;
}

// Returns the position of the first command with that name, or -1 if there is none, the name is
// null or the list does not exist yet.
std::int32_t DevConsole::IndexOfCommand(scripting::String* name)
{
    if (m_Commands == nullptr || name == nullptr)
        return -1;
    const std::u16string wanted = TextOf(name);
    for (std::int32_t i = 0; i < m_Commands->GetCount(); ++i)
        if (SameNameIgnoringCase(wanted, m_Commands->Data()[i]->m_Name))
            return i;
    return -1;
}

ConsoleCommand* DevConsole::FindCommand(scripting::String* name)
{
    const std::int32_t index = IndexOfCommand(name);
    return index >= 0 ? m_Commands->Data()[index] : nullptr;
}

// Does the same search directly on a native text, so looking up a parsed token needs no scripting
// string.
ConsoleCommand* DevConsole::FindCommand(std::u16string_view name)
{
    if (m_Commands == nullptr)
        return nullptr;
    for (std::int32_t i = 0; i < m_Commands->GetCount(); ++i)
        if (SameNameIgnoringCase(name, m_Commands->Data()[i]->m_Name))
            return m_Commands->Data()[i];
    return nullptr;
}

std::int32_t DevConsole::get_CommandCount()
{
    return m_Commands != nullptr ? m_Commands->GetCount() : 0;
}

// Raises for null and for a command that is not a modifier. The modifier is only added to the list
// of accepted ones; to be found by name in a line it also has to be registered as a command.
void DevConsole::AddGlobalModifier(ConsoleCommand* modifier)
{
    if (modifier == nullptr || !modifier->m_IsModifier)
        scripting::Raise(scripting::ExceptionNew(scripting::ArgumentException::ManagedClass(), nullptr));
    m_GlobalModifiers->Add(modifier);
}

// Tries the console's own table first and then falls back to the lower-cased name of the id, so
// UnknownCommand without an entry reads "unknowncommand". An id without a name, say 900, gives
// "text 900". The result is therefore usable even with an empty table.
std::u16string DevConsole::Text(ConsoleText id)
{
    const char* name = EnumName(id);
    if (name == nullptr)
        return u"text " + ToText(static_cast<long long>(id));
    scripting::String* text = nullptr;
    if (m_Texts != nullptr && m_Texts->TryGetValue(scripting::StringNew(name), text) && text != nullptr)
        return TextOf(text);
    return LowerInvariant(FromUtf8(name));
}

std::u16string DevConsole::Format(ConsoleText id, std::initializer_list<std::u16string_view> values)
{
    return FormatComposite(Text(id), values);
}

ValueConverters& DevConsole::Converters()
{
    return ValueConverters::Shared();
}

// Makes a history object for this call and does not take the one in the parts, so adding a line to
// the history does not go through PartsOf.
CommandHistory DevConsole::History()
{
    return CommandHistory(this);
}

ConsoleStorage& DevConsole::Storage()
{
    return m_Storage != 0 ? *reinterpret_cast<ConsoleStorage*>(m_Storage) : NoStorage();
}

// The set number is given out with the first listener and counted across all consoles from 1, so
// two consoles never share an entry. The returned ticket is what RemoveOutputListener needs.
std::size_t DevConsole::AddOutputListener(std::function<void(CommandResult*)> listener)
{
    static std::int32_t s_NextSet = 0;
    if (m_ListenerSet == 0)
        m_ListenerSet = ++s_NextSet;
    return ListenerSets()[m_ListenerSet].Add(std::move(listener));
}

void DevConsole::RemoveOutputListener(std::size_t ticket)
{
    auto& sets = ListenerSets();
    const auto found = sets.find(m_ListenerSet);
    if (found == sets.end())
        return;
    found->second.Remove(ticket);
    if (found->second.Empty())
    {
        // The number is dropped together with the entry, so Announce returns early again and the
        // next listener opens a new set.
        sets.erase(found);
        m_ListenerSet = 0;
    }
}

// Sends a result to this console's listeners. A null result, which a command may give as its
// answer, is skipped here, so callers need not test for it.
void DevConsole::Announce(CommandResult* result)
{
    if (result == nullptr || m_ListenerSet == 0)
        return;
    const auto found = ListenerSets().find(m_ListenerSet);
    if (found != ListenerSets().end())
    {
        // A copy: a listener may add or remove listeners.
        const ConsoleEvent<CommandResult*> listeners = found->second;
        listeners.Invoke(result);
    }
}

void DevConsole::Announce(CommandStatus status, ConsoleText text,
                          std::initializer_list<std::u16string_view> values)
{
    Announce(CommandResult::New(status, Format(text, values)));
}

// Uses the kept parser once the modules exist and a temporary one before that, so parsing alone
// never starts them. The commands are returned by value, so a line parsed while another runs does
// not disturb the outer one.
std::vector<ParsedCommand> DevConsole::Parse(std::u16string_view line)
{
    if (m_Parts != 0)
        return reinterpret_cast<ConsoleParts*>(m_Parts)->parser.ParseLine(line);
    CommandLineParser parser;
    return parser.ParseLine(line);
}

// The history gets the line before it is parsed, so a line whose parsing throws has been recorded
// already.
void DevConsole::Execute(std::u16string_view line, bool addToHistory)
{
    if (addToHistory)
        History().Add(line);
    ExecuteCommands(Parse(line));
}

void DevConsole::Execute(scripting::String* line, bool addToHistory)
{
    Execute(TextOf(line), addToHistory);
}

// Gathers a command and its modifiers on the pending list and runs them once the group is
// complete. Leaving early through an error drops what is still pending without running it;
// commands that were flushed before have had their effect.
void DevConsole::ExecuteCommands(std::vector<ParsedCommand> commands)
{
    // Declared first and so destroyed last: the guards below still write into the state while they
    // unwind, on the early returns too.
    ExecutionScope scope(this);
    ExecutionState& state = scope.State();
    // Running a line and running a command each add one level. A command that runs a line, whose
    // command runs another, therefore uses two levels per step.
    if (state.depth >= kMaxNesting)
    {
        Announce(CommandStatus::Error, ConsoleText::NestingTooDeep, {Count(kMaxNesting)});
        return;
    }
    NestingGuard nesting(state);
    // This line's group sits on top of whatever an enclosing run left pending.
    const std::size_t base = state.pending.size();
    Restore<std::size_t> groupBase(state.groupBase);
    Restore<std::size_t> visibleEnd(state.visibleEnd);
    // If an enclosing run left one entry, this line's group starts at 1. When the line ends the
    // list is cut back to one entry and the outer bounds are restored.
    state.groupBase = base;
    PendingReset reset{state, base};
    // Runs the pending entries from last to first. A lone command (size 1) has last equal to base
    // and runs itself. A command with one modifier (size 2) has last equal to base + 1, so only
    // the modifier is popped and run; the command stays at the base, where the modifier reaches it
    // through RepeatPendingGroup.
    auto flush = [&]
    {
        const bool keepFirst = state.pending.size() - base > 1;
        const std::size_t last = keepFirst ? base + 1 : base;
        while (state.pending.size() > last)
        {
            // Moved into a local and popped before it runs, because the command may run a nested
            // line that grows the shared list and moves its elements. visibleEnd then equals the
            // popped entry's index, so it sees only the entries below it.
            ParsedCommand command = std::move(state.pending.back());
            state.pending.pop_back();
            state.visibleEnd = state.pending.size();
            ExecuteParsed(command);
        }
    };
    for (std::size_t i = 0; i < commands.size(); ++i)
    {
        ParsedCommand& command = commands[i];
        if (!command.isModifier)
        {
            // The next command is examined first: if a modifier follows, this command must stay
            // pending until its modifiers have been gathered.
            if (i + 1 == commands.size() || !commands[i + 1].isModifier)
                flush();
            state.pending.push_back(std::move(command));
            continue;
        }
        if (state.pending.size() == base)
        {
            Announce(CommandStatus::Error, ConsoleText::ModifierWithoutCommand);
            return;
        }
        ConsoleCommand* modifier = FindCommand(command.nameToken.text);
        ConsoleCommand* first = FindCommand(state.pending[base].nameToken.text);
        if (modifier == nullptr || first == nullptr || !first->AcceptsModifier(modifier->m_Class))
        {
            Announce(CommandStatus::Error, ConsoleText::ModifierNotAccepted,
                     {command.nameToken.text, state.pending[base].nameToken.text});
            return;
        }
        state.pending.push_back(std::move(command));
    }
    flush();
}

// Meant to be called by a modifier while it runs: executes the entries between groupBase and
// visibleEnd, count times. With base 0, end 1 and a count of 3, entry 0 runs three times; a count
// of zero or less runs nothing. Each round works on a copy, because binding writes into the
// command and the next round needs the entry as it was parsed.
void DevConsole::RepeatPendingGroup(std::int32_t count)
{
    if (m_Execution == 0)
        return; // no line runs: nothing is pending
    ExecutionState& state = *reinterpret_cast<ExecutionState*>(m_Execution);
    const std::size_t base = state.groupBase;
    const std::size_t end = std::min(state.visibleEnd, state.pending.size());
    // The loop lowers visibleEnd for each entry it runs, so the caller's own view is put back when
    // the repeats are done.
    Restore<std::size_t> visibleEnd(state.visibleEnd);
    for (std::int32_t run = 0; run < count; ++run)
        for (std::size_t k = end; k-- > base;)
        {
            // Tested again at each step, since the list is shared with the commands that run in
            // between.
            if (k >= state.pending.size())
                continue;
            // The entry sees only the entries written before it.
            ParsedCommand command = state.pending[k];
            state.visibleEnd = k;
            ExecuteParsed(command);
        }
}

// Takes one parsed command through echo, lookup, binding, conversion and invocation. Each failing
// stage announces an Error and returns, so the command's Run is reached only with values for a
// valid call.
void DevConsole::ExecuteParsed(ParsedCommand& parsed)
{
    ExecutionScope scope(this);
    ExecutionState& state = scope.State();
    // Uses > where ExecuteCommands uses >=. A line admitted at kMaxNesting - 1 raises the depth to
    // kMaxNesting, and its own commands must still be able to run; anything nested below them is
    // refused.
    if (state.depth > kMaxNesting)
    {
        Announce(CommandStatus::Error, ConsoleText::NestingTooDeep, {Count(kMaxNesting)});
        return;
    }
    NestingGuard nesting(state);
    if (m_Echo)
        Announce(CommandResult::New(CommandStatus::Input, parsed.raw));
    ConsoleCommand* command = FindCommand(parsed.nameToken.text);
    if (command == nullptr)
    {
        Announce(CommandStatus::Error, ConsoleText::UnknownCommand, {parsed.nameToken.text});
        return;
    }
    // The registered signature stays put while the command runs (the table's nodes do not move); a
    // command that unregisters itself uses it no more once its Run was called.
    std::optional<CommandSignature> built;
    const CommandSignature* registered = RegisteredSignature(command);
    // The optional keeps the newly built signature on this frame, so the reference taken below
    // stays valid until the command has returned.
    if (registered == nullptr)
        registered = &built.emplace(command->BuildSignature());
    const CommandSignature& signature = *registered;
    // Another name for the caller's object, not a copy: Bind records in it which parameter each
    // argument belongs to, and ConvertArguments reads that afterwards.
    ParsedCommand& bound = parsed;
    try
    {
        signature.Bind(bound);
    }
    catch (const MissingArgumentsException& error)
    {
        Announce(CommandResult::New(CommandStatus::Error, MissingArgumentsText(error)));
        return;
    }
    catch (const UnknownParameterException& error)
    {
        Announce(CommandResult::New(CommandStatus::Error, UnknownParameterText(error)));
        return;
    }
    catch (const TooManyArgumentsException& error)
    {
        Announce(CommandResult::New(CommandStatus::Error, TooManyArgumentsText(error)));
        return;
    }
    // The array lives on this frame, where the collector sees it.
    scripting::Array* values = nullptr;
    try
    {
        values = ConvertArguments(signature, bound);
    }
    catch (const NoConverterException& error)
    {
        Announce(CommandResult::New(CommandStatus::Error, NoConverterText(error)));
        return;
    }
    catch (const ConversionException& error)
    {
        Announce(CommandResult::New(CommandStatus::Error, ConversionText(error)));
        return;
    }
    // Comes after binding and conversion, so a wrong call reports its error during recording as
    // well. Only a call that would have run is held back with the warning.
    if (m_Recording && command->IsDeferredWhileRecording())
    {
        Announce(CommandStatus::Warning, ConsoleText::DeferredWhileRecording);
        return;
    }
    Announce(command->Invoke(signature, values));
}

// Returns an array with one slot per parameter. If a signature has two parameters and only the
// second has a bound token, slot 0 stays null and Invoke supplies zeroes or null for it. An
// exception from Convert passes to ExecuteParsed, which words the message.
scripting::Array* DevConsole::ConvertArguments(const CommandSignature& signature, const ParsedCommand& bound)
{
    scripting::Array* values = scripting::ArrayNew(
        scripting::ObjectClass(), static_cast<std::intptr_t>(signature.ParameterCount()), nullptr);
    for (const ArgumentToken& token : bound.arguments)
    {
        if (!token.IsBound() || token.parameter >= signature.ParameterCount())
            continue;
        const CommandParameter& parameter = signature.GetParameter(token.parameter);
        // An argument with empty text stands for the parameter's default; any other text is
        // converted to the parameter's class.
        scripting::Object* value = token.text.empty() ? parameter.DefaultValue()
                                                      : Converters().Convert(parameter.Class(), token.text);
        scripting::ArraySetReference(values, static_cast<std::size_t>(token.parameter), value);
    }
    return values;
}

// The order of the values is fixed by the wording of the text: first the number of required
// arguments, then the number missing, for example 3 and 2.
std::u16string DevConsole::MissingArgumentsText(const MissingArgumentsException& error)
{
    return Format(ConsoleText::MissingArguments,
                  {Count(static_cast<std::size_t>(error.required)), Count(error.missing.size())});
}

std::u16string DevConsole::UnknownParameterText(const UnknownParameterException& error)
{
    return Format(ConsoleText::UnknownParameter, {error.name});
}

std::u16string DevConsole::TooManyArgumentsText(const TooManyArgumentsException& error)
{
    return Format(ConsoleText::TooManyArguments, {Count(static_cast<std::size_t>(error.arguments)),
                                                  Count(static_cast<std::size_t>(error.parameters))});
}

std::u16string DevConsole::NoConverterText(const NoConverterException& error)
{
    return Format(ConsoleText::NoConverter, {error.text, error.typeName});
}

std::u16string DevConsole::ConversionText(const ConversionException& error)
{
    return Format(ConsoleText::ConversionFailed, {error.text, error.typeName});
}

// Names the offending token and its column, as in 'abc' at 5, or gives "?" when the error has no
// token.
std::u16string DevConsole::ParseErrorText(const CommandParseException& error)
{
    std::u16string where = u"?";
    if (error.Token())
        where = u"'" + error.Token()->text + u"' at " + ToText(error.Token()->column);
    return Format(ConsoleText::ParseError, {FromUtf8(error.CodeName()), where});
}

// Returns copies of the entries that the running modifier may see. With four pending entries, a
// groupBase of 1 and a visibleEnd of 3, these are entries 1 and 2. Both bounds are limited to the
// list, so the range is never reversed; with no run in progress the result is empty.
std::vector<ParsedCommand> DevConsole::PendingCommands()
{
    if (m_Execution == 0)
        return {};
    ExecutionState& state = *reinterpret_cast<ExecutionState*>(m_Execution);
    const std::size_t end = std::min(state.visibleEnd, state.pending.size());
    const std::size_t base = std::min(state.groupBase, end);
    return std::vector<ParsedCommand>(state.pending.begin() + static_cast<std::ptrdiff_t>(base),
                                      state.pending.begin() + static_cast<std::ptrdiff_t>(end));
}
} // namespace Game

SCRIPTING_VALUE_TYPE(Game::CommandStatus, Game::kGameNamespace, "CommandStatus", Game::kGameImageName)
{
    // Registers the members from the enum's own list, so a status added there needs no change
    // here.
    for (const auto& member : EnumMembers(Game::CommandStatus{}))
        builder.Value(member.name, static_cast<std::int64_t>(member.value));
}

namespace Game
{
// Each member list is included twice: here to define the members, and later inside the class
// registration to register them. The list must undefine the macro it was included under, because
// the next #define gives the same name another value.
#define SCRIPTING_MEMBERS_DEFINE CommandResult
#include "Game/Console/CommandResult.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ConsoleCommand
#include "Game/Console/ConsoleCommand.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::CommandResult, Game::kGameNamespace, "CommandResult", Game::kGameImageName)
{
    using Game::CommandResult;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Console/CommandResult.members.inc"
}

// Registers the type with an empty body, so it adds no members of its own here.
SCRIPTING_CLASS(Game::ConsoleException, Game::kGameNamespace, "ConsoleException", Game::kGameImageName) {}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE DuplicateCommandException
#include "Game/Console/DuplicateCommandException.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::DuplicateCommandException, Game::kGameNamespace, "DuplicateCommandException",
                Game::kGameImageName)
{
    using Game::DuplicateCommandException;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Console/DuplicateCommandException.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE EntryReturnTypeException
#include "Game/Console/EntryReturnTypeException.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::EntryReturnTypeException, Game::kGameNamespace, "EntryReturnTypeException",
                Game::kGameImageName)
{
    using Game::EntryReturnTypeException;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Console/EntryReturnTypeException.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE ParameterOrderException
#include "Game/Console/ParameterOrderException.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::ParameterOrderException, Game::kGameNamespace, "ParameterOrderException",
                Game::kGameImageName)
{
    using Game::ParameterOrderException;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Console/ParameterOrderException.members.inc"
}

SCRIPTING_CLASS(Game::ConsoleCommand, Game::kGameNamespace, "ConsoleCommand", Game::kGameImageName)
{
    using Game::ConsoleCommand;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Console/ConsoleCommand.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE DevConsole
#include "Game/Console/DevConsole.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::DevConsole, Game::kGameNamespace, "DevConsole", Game::kGameImageName)
{
    using Game::DevConsole;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Console/DevConsole.members.inc"
}
