#pragma once
// Completions for the word under the caret while a line is typed: command names for a command's name
// (modifier names after a hyphen), the members of an enumeration, macro names, and stepped numbers for
// numeric arguments.
//
// Sources: a CachedNameSource gathers its names once per change of the set (Rebuild, after
// Invalidate) and filters them on every request: the names that contain the typed text ignoring case,
// sorted ignoring case (equal ones shorter first). A ValueStepper steps a number up or down within
// its type's range; past either end it gives the empty text. SuggestionProviders holds one source per
// argument type: the steppers of the integer types and 32-bit floats, enumeration sources made on
// first use, and a plain source (the text unchanged) for every other type.
//
// Enumerators walk a source's candidates: a list enumerator stops at either end (the autocomplete
// wraps forwards with Reset, never backwards); a step enumerator steps its number, MovePrevious up
// and MoveNext down.
//
// Suggestion: the line with a candidate spliced in at the token, the typed letters kept as typed and
// the candidate's letters around them ('EC' and echo give "ECho"). A candidate that does not contain
// the typed text (a stepped number) replaces it; no candidate at all leaves the typed text.
//
// SuggestionEngine: parses the partial line, finds the command and token under the caret, binds and
// converts the command's arguments to collect their errors (the window lists them), and makes the
// enumerator for the token. Autocomplete (a console module) refreshes on every text change of the
// console's input line and announces the current suggestion. A partial line that does not parse (an
// open quotation mark while typing) leaves no enumerator and its parse error among the errors.
//
// Threads: main thread only. Sources and enumerators hold the console pointer: they live inside the
// console's parts, which the console owns.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Game/Console/CommandLine.h"
#include "Game/Console/CommandSignature.h"
#include "Game/Console/ConsoleModule.h"
#include "Game/Console/DevConsole.h"
#include "Game/Console/ValueConverters.h"

namespace scripting
{
struct ClassRecord;
}

namespace Game
{
class SuggestionEnumerator;
class MacroRecorder;

class SuggestionSource
{
public:
    virtual ~SuggestionSource() = default;
    // The argument type the source serves; null for name sources and the plain source.
    virtual scripting::ClassRecord* TargetType() const { return nullptr; }
    virtual std::unique_ptr<SuggestionEnumerator> CreateEnumerator(const ParsedCommand* command,
                                                                   const ArgumentToken& token) = 0;
};

class CachedNameSource : public SuggestionSource
{
public:
    void Invalidate() { m_Valid = false; }
    bool Valid() const { return m_Valid; }
    // The cached names that contain the prefix ignoring case (all of them for an empty prefix), sorted.
    std::vector<std::u16string> GetSuggestions(std::u16string_view prefix);
    std::unique_ptr<SuggestionEnumerator> CreateEnumerator(const ParsedCommand* command,
                                                           const ArgumentToken& token) override;

protected:
    virtual std::vector<std::u16string> Rebuild() = 0;

private:
    std::vector<std::u16string> m_Names;
    bool m_Valid = false;
};

// The names of the console's enabled commands whose modifier flag is the given one, in registration
// order.
class CommandNameSource final : public CachedNameSource
{
public:
    CommandNameSource(DevConsole* console, bool modifiers) : m_Console(console), m_Modifiers(modifiers) {}
    bool Modifiers() const { return m_Modifiers; }

protected:
    std::vector<std::u16string> Rebuild() override;

private:
    DevConsole* m_Console;
    bool m_Modifiers;
};

// An enumeration's member names; its target type is the enumeration.
class EnumNameSource final : public CachedNameSource
{
public:
    explicit EnumNameSource(scripting::ClassRecord* type) : m_Type(type) {}
    scripting::ClassRecord* TargetType() const override { return m_Type; }

protected:
    std::vector<std::u16string> Rebuild() override;

private:
    scripting::ClassRecord* m_Type;
};

// The recorder's macro names in order; none while a macro is being recorded.
class MacroNameSource final : public CachedNameSource
{
public:
    explicit MacroNameSource(const MacroRecorder& recorder) : m_Recorder(recorder) {}

protected:
    std::vector<std::u16string> Rebuild() override;

private:
    const MacroRecorder& m_Recorder;
};

class ValueStepper : public SuggestionSource
{
public:
    std::unique_ptr<SuggestionEnumerator> CreateEnumerator(const ParsedCommand* command,
                                                           const ArgumentToken& token) override;
    // The next value up or down as text; the empty text past the type's range.
    virtual std::u16string StepUp(std::u16string_view text) const = 0;
    virtual std::u16string StepDown(std::u16string_view text) const = 0;
};

// T is one of the integer types from 8-bit signed to 64-bit signed.
template <class T>
class IntegerStepper final : public ValueStepper
{
public:
    IntegerStepper();
    scripting::ClassRecord* TargetType() const override { return m_Type; }
    // T's value of the text; 0 when the text is not a T.
    std::int64_t Parse(std::u16string_view text) const;
    std::u16string StepUp(std::u16string_view text) const override;
    std::u16string StepDown(std::u16string_view text) const override;
    std::int64_t Min() const { return m_Min; }
    std::int64_t Max() const { return m_Max; }

private:
    scripting::ClassRecord* m_Type;
    std::int64_t m_Min;
    std::int64_t m_Max;
};

class FloatStepper final : public ValueStepper
{
public:
    static constexpr float kMin = -3.4028234663852886e+38f;
    static constexpr float kMax = 3.4028234663852886e+38f;
    scripting::ClassRecord* TargetType() const override;
    std::u16string StepUp(std::u16string_view text) const override;
    std::u16string StepDown(std::u16string_view text) const override;
};

// Every type without a source of its own: stepping leaves the text as it is.
class PlainValueSource final : public ValueStepper
{
public:
    std::u16string StepUp(std::u16string_view text) const override { return std::u16string(text); }
    std::u16string StepDown(std::u16string_view text) const override { return std::u16string(text); }
};

class SuggestionProviders
{
public:
    // The steppers of 8-bit unsigned, 16-bit signed, 32-bit signed, 64-bit signed, 8-bit signed,
    // 16-bit unsigned, 32-bit unsigned and 32-bit float, in that order.
    SuggestionProviders();
    // A source already present for the same target type is removed; the new one is appended.
    void Add(std::unique_ptr<SuggestionSource> source);
    // The first source whose target type is the type, or -1.
    std::int32_t IndexOf(scripting::ClassRecord* type) const;
    // The type's source; for an enumeration without one, a new name source for it (added); else the
    // plain source.
    SuggestionSource& GetProvider(scripting::ClassRecord* type);
    std::int32_t Count() const { return static_cast<std::int32_t>(m_Providers.size()); }
    SuggestionSource& Fallback() { return m_Fallback; }

private:
    std::vector<std::unique_ptr<SuggestionSource>> m_Providers;
    PlainValueSource m_Fallback;
};

class SuggestionEnumerator
{
public:
    SuggestionEnumerator(const ParsedCommand* command, ArgumentToken token, SuggestionSource* source);
    virtual ~SuggestionEnumerator() = default;

    virtual std::u16string Current() const = 0;
    virtual bool MovePrevious() = 0;
    virtual bool MoveNext() = 0;
    virtual void Reset() = 0;

    // The parsed command the token belongs to; null when there was none under the caret.
    const ParsedCommand* Command() const { return m_Command ? &*m_Command : nullptr; }
    const ArgumentToken& Token() const { return m_Token; }
    SuggestionSource* Source() const { return m_Source; }

private:
    std::optional<ParsedCommand> m_Command;
    ArgumentToken m_Token;
    SuggestionSource* m_Source;
};

class ListSuggestionEnumerator final : public SuggestionEnumerator
{
public:
    ListSuggestionEnumerator(const ParsedCommand* command, ArgumentToken token, SuggestionSource* source,
                             std::vector<std::u16string> list);
    std::u16string Current() const override;
    bool MovePrevious() override;
    bool MoveNext() override;
    void Reset() override { m_Index = 0; }
    std::int32_t Count() const { return static_cast<std::int32_t>(m_List.size()); }

private:
    std::vector<std::u16string> m_List;
    std::int32_t m_Index = 0;
};

class StepSuggestionEnumerator final : public SuggestionEnumerator
{
public:
    StepSuggestionEnumerator(const ParsedCommand* command, ArgumentToken token, ValueStepper& stepper);
    std::u16string Current() const override { return m_Current; }
    // Steps up; false (and the empty text current) past the range.
    bool MovePrevious() override;
    bool MoveNext() override;
    void Reset() override {}

private:
    std::u16string m_Current;
    ValueStepper& m_Stepper;
};

struct Suggestion
{
    // The line with the candidate spliced in at the token.
    static Suggestion Make(std::u16string_view line, const ArgumentToken& token,
                           std::u16string_view candidate);

    std::u16string before;
    std::u16string candidatePrefix;
    std::u16string typed;
    std::u16string candidateSuffix;
    std::u16string after;
    std::u16string fullText;
    std::u16string candidate;
    std::int32_t caretPosition = 0; // just after the completed word
};

// An error of the line being typed, as binding, conversion or parsing raised it.
using LineError =
    std::variant<MissingArgumentsException, UnknownParameterException, TooManyArgumentsException,
                 NoConverterException, ConversionException, CommandParseException>;
// The error's own text form (its message).
std::string DescribeLineError(const LineError& error);

class SuggestionEngine
{
public:
    explicit SuggestionEngine(DevConsole* console) : m_Console(console) {}

    // Throws CommandParseException for a line that does not parse; binding and conversion errors of the
    // command under the caret are appended to errors. Null when no source serves the token.
    std::unique_ptr<SuggestionEnumerator> GetSuggestions(std::u16string_view line, std::int32_t caret,
                                                         std::vector<LineError>& errors);
    SuggestionSource* SourceFor(ConsoleCommand* command, const ParsedCommand* parsed,
                                const ArgumentToken* token);
    SuggestionProviders& Providers() { return m_Providers; }

private:
    SuggestionProviders m_Providers;
    DevConsole* m_Console;
};

class ConsoleInputLine;

class Autocomplete final : public ConsoleModule
{
public:
    explicit Autocomplete(DevConsole* console) : ConsoleModule(console), m_Engine(console) {}

    // Refreshes on every text change of the console's input line.
    void Init() override;
    void Refresh();
    void UpdateCurrent();
    // The next (previous) candidate; the first step after a refresh keeps the first candidate and only
    // starts cycling; past the last candidate the list starts again (not past the first).
    void Next();
    void Previous();
    // Moves the caret to the end of the typed part of the current suggestion, then refreshes.
    void SnapCaret();

    bool Cycling() const { return m_Cycling; }
    const Suggestion* Current() const { return m_Current ? &*m_Current : nullptr; }
    SuggestionEnumerator* Enumerator() const { return m_Enumerator.get(); }
    const std::vector<LineError>& Errors() const { return m_Errors; }
    ConsoleEvent<const Suggestion*>& SuggestionChanged() { return m_SuggestionChanged; }
    SuggestionEngine& Engine() { return m_Engine; }

private:
    void Step(bool forward);

    bool m_Cycling = false;
    SuggestionEngine m_Engine;
    std::unique_ptr<SuggestionEnumerator> m_Enumerator;
    std::optional<Suggestion> m_Current;
    std::vector<LineError> m_Errors;
    ConsoleEvent<const Suggestion*> m_SuggestionChanged;
};
} // namespace Game
