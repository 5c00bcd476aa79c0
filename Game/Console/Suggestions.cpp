/*
 * Turns a partly typed console line into completions and keeps track of the one on offer. A text
 * change runs Autocomplete::Refresh; the engine then parses the line, finds the token at the
 * caret, collects errors and asks the fitting source for an enumerator. UpdateCurrent splices that
 * enumerator's current candidate into the line and announces it, and Next and Previous move the
 * same enumerator. Enumerators copy the command and token but only point at their source, so the
 * source must outlive them.
 */
#include "Game/Console/Suggestions.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "Game/Console/ConsoleInputLine.h"
#include "Game/Console/Macros.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/List.h"

namespace Game
{
namespace
{
// Case is ignored first; names that differ only in case put the lower-case letters first.
bool NameBefore(const std::u16string& a, const std::u16string& b)
{
    const std::u16string la = LowerInvariant(a);
    const std::u16string lb = LowerInvariant(b);
    if (la != lb)
        return la < lb;
    if (a.size() != b.size())
        return a.size() < b.size();
    // Lower-case ASCII letters have the larger code units, so the reversed comparison puts "echo"
    // before "Echo". Identical names give false, which keeps this the strict order
    // std::stable_sort needs.
    return a > b;
}

std::u16string DecimalText(std::int64_t value)
{
    return ToText(static_cast<long long>(value));
}

// The shortest text that reads back as the same 32-bit float.
std::u16string FloatText(float value)
{
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc())
        return std::u16string();
    return FromUtf8(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}
} // namespace

// ---- name sources ----

std::vector<std::u16string> CachedNameSource::GetSuggestions(std::u16string_view prefix)
{
    if (!m_Valid)
    {
        // Set before Rebuild runs, so an Invalidate that arrives during the rebuild stays in force
        // and the next request gathers again.
        m_Valid = true;
        m_Names = Rebuild();
    }
    std::vector<std::u16string> result;
    if (prefix.empty())
        result = m_Names;
    else
    {
        const std::u16string wanted = LowerInvariant(prefix);
        for (const std::u16string& name : m_Names)
            if (LowerInvariant(name).find(wanted) != std::u16string::npos)
                result.push_back(name);
    }
    std::stable_sort(result.begin(), result.end(), NameBefore);
    return result;
}

std::unique_ptr<SuggestionEnumerator> CachedNameSource::CreateEnumerator(const ParsedCommand* command,
                                                                         const ArgumentToken& token)
{
    return std::make_unique<ListSuggestionEnumerator>(command, token, this, GetSuggestions(token.text));
}

std::vector<std::u16string> CommandNameSource::Rebuild()
{
    std::vector<std::u16string> names;
    scripting::List<ConsoleCommand*>* commands = m_Console->m_Commands;
    if (commands == nullptr)
        return names;
    for (std::int32_t i = 0; i < commands->GetCount(); ++i)
    {
        ConsoleCommand* command = commands->Data()[i];
        // The flag is compared, not just tested, so one class serves both plain and modifier
        // names. The result is cached: a change of m_Enabled shows only after Invalidate.
        if (command->m_Enabled && command->m_IsModifier == m_Modifiers)
            names.push_back(TextOf(command->m_Name));
    }
    return names;
}

std::vector<std::u16string> EnumNameSource::Rebuild()
{
    std::vector<std::u16string> names;
    if (m_Type == nullptr)
        return names;
    for (std::size_t i = 0; i < scripting::ClassGetFieldCount(m_Type); ++i)
    {
        scripting::FieldRecord* field = scripting::ClassGetField(m_Type, i);
        // A managed enumeration also has an instance field for its underlying value; that one is
        // not literal, so this test keeps it out of the names.
        if ((scripting::FieldGetFlags(field) & scripting::kFieldLiteral) != 0)
            names.push_back(FromUtf8(scripting::FieldGetName(field)));
    }
    return names;
}

std::vector<std::u16string> MacroNameSource::Rebuild()
{
    std::vector<std::u16string> names;
    // This empty list is cached like any other, so the source needs an Invalidate both when
    // recording starts and when it ends for the names to vanish and return.
    if (m_Recorder.IsRecording())
        return names;
    for (std::int32_t i = 0; i < m_Recorder.MacroCount(); ++i)
        names.push_back(m_Recorder.GetMacro(i)->name);
    return names;
}

// ---- steppers ----

std::unique_ptr<SuggestionEnumerator> ValueStepper::CreateEnumerator(const ParsedCommand* command,
                                                                     const ArgumentToken& token)
{
    return std::make_unique<StepSuggestionEnumerator>(command, token, *this);
}

// The bounds are 64-bit signed whatever T is, and the steps are computed in that type. An unsigned
// 64-bit T would not fit, since its maximum would turn into -1.
template <class T>
IntegerStepper<T>::IntegerStepper()
    : m_Type(scripting::ManagedClassOf<T>::Get()), m_Min(std::numeric_limits<T>::min()),
      m_Max(static_cast<std::int64_t>(std::numeric_limits<T>::max()))
{
}

template <class T>
std::int64_t IntegerStepper<T>::Parse(std::u16string_view text) const
{
    T value{};
    // Text that is not a number counts as 0, so "abc" steps up to "1".
    return ParseInteger(text, value) ? static_cast<std::int64_t>(value) : 0;
}

template <class T>
std::u16string IntegerStepper<T>::StepUp(std::u16string_view text) const
{
    const std::int64_t value = Parse(text);
    // Comparing before adding keeps the sum from overflowing at the top of the 64-bit type. For
    // 8-bit signed, "126" gives "127" and "127" gives the empty text.
    return value < m_Max ? DecimalText(value + 1) : std::u16string();
}

template <class T>
std::u16string IntegerStepper<T>::StepDown(std::u16string_view text) const
{
    const std::int64_t value = Parse(text);
    return value > m_Min ? DecimalText(value - 1) : std::u16string();
}

// The template's members are defined in this source file, so other files can link only against the
// types instantiated here.
template class IntegerStepper<std::uint8_t>;
template class IntegerStepper<std::int16_t>;
template class IntegerStepper<std::int32_t>;
template class IntegerStepper<std::int64_t>;
template class IntegerStepper<std::int8_t>;
template class IntegerStepper<std::uint16_t>;
template class IntegerStepper<std::uint32_t>;

scripting::ClassRecord* FloatStepper::TargetType() const
{
    return scripting::SingleClass();
}

std::u16string FloatStepper::StepUp(std::u16string_view text) const
{
    float value = 0.0f;
    if (!ParseFloat(text, value))
        value = 0.0f;
    // "1.5" gives "2.5". At 16777216 a float cannot hold the next whole number, so the sum rounds
    // back and the text stays the same.
    return value < kMax ? FloatText(value + 1.0f) : std::u16string();
}

std::u16string FloatStepper::StepDown(std::u16string_view text) const
{
    float value = 0.0f;
    if (!ParseFloat(text, value))
        value = 0.0f;
    return value > kMin ? FloatText(value - 1.0f) : std::u16string();
}

// ---- providers ----

SuggestionProviders::SuggestionProviders()
{
    Add(std::make_unique<IntegerStepper<std::uint8_t>>());
    Add(std::make_unique<IntegerStepper<std::int16_t>>());
    Add(std::make_unique<IntegerStepper<std::int32_t>>());
    Add(std::make_unique<IntegerStepper<std::int64_t>>());
    Add(std::make_unique<IntegerStepper<std::int8_t>>());
    Add(std::make_unique<IntegerStepper<std::uint16_t>>());
    Add(std::make_unique<IntegerStepper<std::uint32_t>>());
    Add(std::make_unique<FloatStepper>());
}

void SuggestionProviders::Add(std::unique_ptr<SuggestionSource> source)
{
    if (source == nullptr)
        return;
    const std::int32_t existing = IndexOf(source->TargetType());
    // This destroys the old source, so no enumerator made by it may still be in use. Indexes after
    // it shift down by one.
    if (existing >= 0)
        m_Providers.erase(m_Providers.begin() + existing);
    m_Providers.push_back(std::move(source));
}

std::int32_t SuggestionProviders::IndexOf(scripting::ClassRecord* type) const
{
    for (std::size_t i = 0; i < m_Providers.size(); ++i)
        if (m_Providers[i]->TargetType() == type)
            return static_cast<std::int32_t>(i);
    return -1;
}

SuggestionSource& SuggestionProviders::GetProvider(scripting::ClassRecord* type)
{
    if (type == nullptr)
        return m_Fallback;
    const std::int32_t index = IndexOf(type);
    if (index >= 0)
        return *m_Providers[static_cast<std::size_t>(index)];
    if (scripting::ClassIsEnum(type))
    {
        // Added directly, since IndexOf has just found no source for the type. The returned
        // reference survives later growth of the vector, because only the owning pointers move.
        m_Providers.push_back(std::make_unique<EnumNameSource>(type));
        return *m_Providers.back();
    }
    return m_Fallback;
}

// ---- enumerators ----

SuggestionEnumerator::SuggestionEnumerator(const ParsedCommand* command, ArgumentToken token,
                                           SuggestionSource* source)
    : m_Token(std::move(token)), m_Source(source)
{
    // Copied, because the engine's parsed commands are local to GetSuggestions and are gone once
    // it returns.
    if (command != nullptr)
        m_Command = *command;
}

ListSuggestionEnumerator::ListSuggestionEnumerator(const ParsedCommand* command, ArgumentToken token,
                                                   SuggestionSource* source, std::vector<std::u16string> list)
    : SuggestionEnumerator(command, std::move(token), source), m_List(std::move(list))
{
    Reset();
}

std::u16string ListSuggestionEnumerator::Current() const
{
    return m_Index >= 0 && m_Index < Count() ? m_List[static_cast<std::size_t>(m_Index)] : std::u16string();
}

bool ListSuggestionEnumerator::MovePrevious()
{
    // Never below -1, so that many steps back cannot run the index out of range.
    if (m_Index >= 0)
        --m_Index;
    return m_Index >= 0;
}

bool ListSuggestionEnumerator::MoveNext()
{
    // The index may rest one past the last entry: with three entries it goes from 2 to 3 and the
    // result is false. MovePrevious then returns to 2.
    if (m_Index < Count())
        ++m_Index;
    return m_Index < Count();
}

// The token is copied into the base, not moved, because m_Current reads its text afterwards.
StepSuggestionEnumerator::StepSuggestionEnumerator(const ParsedCommand* command, ArgumentToken token,
                                                   ValueStepper& stepper)
    : SuggestionEnumerator(command, token, &stepper), m_Current(token.text), m_Stepper(stepper)
{
}

bool StepSuggestionEnumerator::MovePrevious()
{
    // An empty result becomes the current candidate, and Suggestion::Make then leaves the typed
    // text in the line. From "5" an integer stepper gives "6" here.
    m_Current = m_Stepper.StepUp(m_Current);
    return !m_Current.empty();
}

bool StepSuggestionEnumerator::MoveNext()
{
    m_Current = m_Stepper.StepDown(m_Current);
    return !m_Current.empty();
}

// ---- the suggestion ----

Suggestion Suggestion::Make(std::u16string_view line, const ArgumentToken& token,
                            std::u16string_view candidate)
{
    Suggestion s;
    const std::size_t start = token.start > 0 ? static_cast<std::size_t>(token.start) : 0;
    s.before = std::u16string(line.substr(0, std::min(start, line.size())));
    // The position is applied to the original candidate, which relies on lower-casing keeping the
    // length. "ch" in "Echo" gives 1, hence the prefix "E" and the suffix "o". Empty typed text
    // gives 0, and the whole candidate becomes the suffix.
    std::size_t at = LowerInvariant(candidate).find(LowerInvariant(token.text));
    if (at == std::u16string::npos && !candidate.empty())
    {
        // The typed text is not part of the candidate (a stepped number, 5 becoming 6): the
        // candidate takes its place, or the line would show the typed text unchanged.
        s.candidatePrefix = std::u16string(candidate);
    }
    else
    {
        if (at == std::u16string::npos)
            at = 0;
        s.candidatePrefix = std::u16string(candidate.substr(0, at));
        s.typed = token.text;
        s.candidateSuffix =
            std::u16string(candidate.substr(std::min(candidate.size(), at + token.text.size())));
    }
    // For "say 5 x" with the token "5" at 4 and the candidate "6", before is "say ", after is "
    // x", the full text is "say 6 x" and the caret lands at 5.
    const std::size_t afterStart = std::min(line.size(), s.before.size() + token.text.size());
    s.after = std::u16string(line.substr(afterStart));
    s.fullText = s.before + s.candidatePrefix + s.typed + s.candidateSuffix + s.after;
    s.candidate = std::u16string(candidate);
    s.caretPosition = static_cast<std::int32_t>(s.before.size() + s.typed.size() + s.candidatePrefix.size() +
                                                s.candidateSuffix.size());
    return s;
}

std::string DescribeLineError(const LineError& error)
{
    return std::visit([](const auto& e) -> std::string { return e.what(); }, error);
}

// ---- the engine ----

std::unique_ptr<SuggestionEnumerator>
SuggestionEngine::GetSuggestions(std::u16string_view line, std::int32_t caret, std::vector<LineError>& errors)
{
    std::vector<ParsedCommand> commands = m_Console->Parse(line);
    ParsedCommand* parsed = nullptr;
    // The token under the caret: -1 for the name token, else its index among the arguments (binding
    // appends arguments, so the index outlives it where a pointer would not).
    std::ptrdiff_t tokenIndex = 0;
    for (ParsedCommand& command : commands)
    {
        const ArgumentToken* token = command.TokenAt(caret);
        if (token == nullptr)
            continue;
        parsed = &command;
        // The name token is tested first, as subtracting pointers is defined only within the
        // arguments array. For "say one two" with the caret at 8 the index is 1.
        tokenIndex = token == &command.nameToken ? -1 : token - command.arguments.data();
        break;
    }
    ConsoleCommand* command = nullptr;
    if (parsed != nullptr)
    {
        command = m_Console->FindCommand(parsed->nameToken.text);
        if (command != nullptr)
        {
            const CommandSignature* registered = m_Console->RegisteredSignature(command);
            const CommandSignature signature =
                registered != nullptr ? *registered : command->BuildSignature();
            try
            {
                signature.Bind(*parsed);
            }
            catch (const MissingArgumentsException& error)
            {
                errors.emplace_back(error);
            }
            catch (const UnknownParameterException& error)
            {
                errors.emplace_back(error);
            }
            catch (const TooManyArgumentsException& error)
            {
                errors.emplace_back(error);
            }
            // A separate try, so that conversion runs even when binding has failed; a line can add
            // one error from each of the two steps.
            try
            {
                m_Console->ConvertArguments(signature, *parsed);
            }
            catch (const NoConverterException& error)
            {
                errors.emplace_back(error);
            }
            catch (const ConversionException& error)
            {
                errors.emplace_back(error);
            }
        }
    }
    const ArgumentToken* token = nullptr;
    if (parsed != nullptr)
        token =
            tokenIndex < 0 ? &parsed->nameToken : &parsed->arguments[static_cast<std::size_t>(tokenIndex)];
    SuggestionSource* source = SourceFor(command, parsed, token);
    if (source == nullptr)
        return nullptr;
    ArgumentToken nameless(true);
    return source->CreateEnumerator(parsed, token != nullptr ? *token : nameless);
}

SuggestionSource* SuggestionEngine::SourceFor(ConsoleCommand* command, const ParsedCommand* parsed,
                                              const ArgumentToken* token)
{
    if (token == nullptr)
        return &m_Console->PlainNames();
    // This reads the token's binding, so Bind has to run before the source is chosen.
    if (token->IsBound() && command != nullptr && !token->isName)
        return command->GetArgumentSource(m_Providers, token->parameter);
    if (token->isName)
        return parsed != nullptr && parsed->isModifier ? &m_Console->ModifierNames()
                                                       : &m_Console->PlainNames();
    // An argument that is not bound, or whose command is unknown, has no source; Autocomplete then
    // withdraws the current suggestion.
    return nullptr;
}

// ---- the autocomplete ----

void Autocomplete::Init()
{
    // The handler captures this, so the module must live for as long as the input line can raise
    // the event.
    m_Console->InputLine().TextChanged().Add([this](const std::u16string&) { Refresh(); });
}

void Autocomplete::Refresh()
{
    m_Errors.clear();
    // Dropped before the engine runs, so that a parse error leaves no candidates from the earlier
    // text.
    m_Enumerator.reset();
    const ConsoleInputLine& input = m_Console->InputLine();
    try
    {
        m_Enumerator = m_Engine.GetSuggestions(input.Text(), input.Caret(), m_Errors);
    }
    catch (const CommandParseException& error)
    {
        // The line is not finished yet: no candidates, and the reason for the window to show.
        m_Errors.emplace_back(error);
    }
    m_Cycling = false;
    UpdateCurrent();
}

void Autocomplete::UpdateCurrent()
{
    if (m_Enumerator != nullptr)
    {
        m_Current =
            Suggestion::Make(m_Console->InputLine().Text(), m_Enumerator->Token(), m_Enumerator->Current());
        // The pointer refers to m_Current, which the next update overwrites; a handler that needs
        // the suggestion for longer must copy it.
        m_SuggestionChanged.Invoke(&*m_Current);
    }
    else if (m_Current)
    {
        // Cleared before the event, so a handler that asks Current() gets null too.
        m_Current.reset();
        m_SuggestionChanged.Invoke(nullptr);
    }
}

void Autocomplete::Step(bool forward)
{
    // With three candidates, Next after a refresh shows entries 0, 1, 2 and then 0 again, while
    // Previous on entry 0 falls to -1 and is reset to 0. A step enumerator's Reset does nothing.
    if (m_Cycling && m_Enumerator != nullptr &&
        !(forward ? m_Enumerator->MoveNext() : m_Enumerator->MovePrevious()))
        m_Enumerator->Reset();
    m_Cycling = true;
    UpdateCurrent();
}

void Autocomplete::Next()
{
    Step(true);
}

void Autocomplete::Previous()
{
    Step(false);
}

void Autocomplete::SnapCaret()
{
    if (!m_Current)
        return;
    m_Console->InputLine().SetCaret(
        m_Current->caretPosition - static_cast<std::int32_t>(m_Current->candidateSuffix.size()), false);
    // Init listens to text changes only, so the caret move needs a refresh of its own: another
    // token may now be under the caret.
    Refresh();
}
} // namespace Game
