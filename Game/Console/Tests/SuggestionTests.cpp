// Suggestions and the autocomplete: name sources (filter, order, staleness), the steppers at their
// bounds, the splice of a candidate into the line, the engine's choice of source per token, the errors
// of a partial line, and the autocomplete's walk with the input line following it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Game/Console/CommandHistory.h"
#include "Game/Console/ConsoleInputLine.h"
#include "Game/Console/Macros.h"
#include "Game/Console/Suggestions.h"
#include "Game/Console/Tests/ConsoleTestSupport.h"

namespace consoletests
{
namespace
{
using Texts = std::vector<std::string>;

// Converts a list at once, so that expectations can be written as plain strings and a failure
// prints readable text.
std::vector<std::string> Utf8All(const std::vector<std::u16string>& texts)
{
    std::vector<std::string> out;
    for (const std::u16string& text : texts)
        out.push_back(Game::ToUtf8(text));
    return out;
}

// Types the text with the caret at its end (or at caret), and asks for the candidates again even
// when text and caret are what they were (the commands or macros may have changed meanwhile).
void Type(Game::DevConsole* console, const char* text, std::int32_t caret = -1)
{
    // The caret counts UTF-16 units of the converted line, not bytes of text; any negative caret
    // stands for the end of the line.
    const std::u16string line = Game::FromUtf8(text);
    console->InputLine().SetText(line, caret >= 0 ? caret : static_cast<std::int32_t>(line.size()));
    console->GetAutocomplete().Refresh();
}

// Answers a marker instead of dereferencing null, so a test can compare strings even when there is
// no current suggestion.
std::string Shown(Game::DevConsole* console)
{
    const Game::Suggestion* current = console->GetAutocomplete().Current();
    return current != nullptr ? Game::ToUtf8(current->fullText) : std::string("<none>");
}

// Every candidate of the current enumerator, from the first on.
Texts Candidates(Game::DevConsole* console)
{
    Texts out;
    Game::SuggestionEnumerator* enumerator = console->GetAutocomplete().Enumerator();
    if (enumerator == nullptr)
        return out;
    // The walk moves the autocomplete's own enumerator. It is rewound first so that the list
    // starts at the first candidate, and again at the end so that a later look at the current
    // suggestion is not left at the last one. The value is read before the first move, so a source
    // without matches gives one empty string, not an empty list. The limit of 100 ends the walk on
    // number steppers, whose range can run to billions.
    enumerator->Reset();
    do
        out.push_back(Game::ToUtf8(enumerator->Current()));
    while (enumerator->MoveNext() && out.size() < 100);
    enumerator->Reset();
    return out;
}

class SuggestionTest : public ConsoleTest
{
protected:
    // A console with the named commands zeta, Alpha, echo, mid, hoop and a modifier m.
    Game::DevConsole* NamesConsole()
    {
        // The names are registered out of order and in mixed case, so that the sorting and the
        // lower-casing done by the name source show in the results.
        Game::DevConsole* console = Game::DevConsole::New();
        for (const char* name : {"zeta", "Alpha", "echo", "mid", "hoop"})
            console->RegisterCommand(NamedCommand::New(console, name));
        console->RegisterCommand(MarkModifier::New(console, "mark"));
        return console;
    }
};

TEST_F(SuggestionTest, AnEmptyLineOffersEveryEnabledPlainNameInOrder)
{
    Game::DevConsole* console = NamesConsole();
    Type(console, "");
    // The command registered as Alpha comes back as "alpha", and the modifier mark is absent
    // because plain names and modifier names have separate sources.
    EXPECT_EQ(Candidates(console), (Texts{"alpha", "echo", "hoop", "mid", "zeta"}));
    const Game::Suggestion* current = console->GetAutocomplete().Current();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(Game::ToUtf8(current->fullText), "alpha");
    // The caret belongs after the candidate, here behind the five letters of "alpha".
    EXPECT_EQ(current->caretPosition, 5);
}

TEST_F(SuggestionTest, TheTypedLettersStayAndTheCandidateFillsAroundThem)
{
    Game::DevConsole* console = NamesConsole();
    struct Case
    {
        const char* line;
        Texts candidates;
        const char* shown;
        std::int32_t caret;
    };
    // Matching is by containment and ignores case: "ho" finds echo as well as hoop. The candidate
    // is laid around the typed letters, which keep their case. For "a -AR" the candidate mark
    // gives "m" before and "k" after the typed "AR", so the line reads "a -mARk" with the caret at
    // 3 + 4 = 7.
    const Case cases[] = {
        {"EC", {"echo"}, "ECho", 4},
        {"ho", {"echo", "hoop"}, "echo", 4},
        {"m", {"mid"}, "mid", 3},         // the modifier mark is not a plain name
        {"a -m", {"mark"}, "a -mark", 7}, // after a hyphen, the modifiers alone
        {"a -AR", {"mark"}, "a -mARk", 7},
        {"zz", {""}, "zz", 2},             // nothing matches: the line as typed
        {"ec; mi", {"mid"}, "ec; mid", 7}, // the command under the caret
        {"ec x; mi", {"echo"}, "echo x; mi", 4},
    };
    for (const Case& c : cases)
    {
        // Only the last case puts the caret inside the line. At 2 it is at the end of "ec", so the
        // first command is completed and "; mi" stays as it is.
        const std::int32_t caret = std::string(c.line) == "ec x; mi" ? 2 : -1;
        Type(console, c.line, caret);
        EXPECT_EQ(Candidates(console), c.candidates) << c.line;
        EXPECT_EQ(Shown(console), c.shown) << c.line;
        // The pointer is checked before the next line reads through it; a null ends the test here
        // instead of crashing it.
        ASSERT_NE(console->GetAutocomplete().Current(), nullptr) << c.line;
        EXPECT_EQ(console->GetAutocomplete().Current()->caretPosition, c.caret) << c.line;
    }
    // Calls the splice directly, without a console, to see the parts as well as the whole. The
    // token starts at 2 and is two units long, so "x " lies before it and " y" after it. "echo"
    // begins with the typed letters, which leaves the candidate's prefix empty and "ho" as its
    // suffix.
    const Game::Suggestion splice = Game::Suggestion::Make(
        u"x EC y",
        []
        {
            Game::ArgumentToken token(true);
            token.text = u"EC";
            token.start = 2;
            return token;
        }(),
        u"echo");
    EXPECT_EQ(Game::ToUtf8(splice.before), "x ");
    EXPECT_EQ(Game::ToUtf8(splice.candidatePrefix), "");
    EXPECT_EQ(Game::ToUtf8(splice.typed), "EC");
    EXPECT_EQ(Game::ToUtf8(splice.candidateSuffix), "ho");
    EXPECT_EQ(Game::ToUtf8(splice.after), " y");
    EXPECT_EQ(Game::ToUtf8(splice.fullText), "x ECho y");
    // The token covers only the 5 at index 5. The candidate 6 does not contain the typed text, so
    // there is nothing to fill around; the caret lands at 5 + 1 = 6, before the second argument.
    Game::ArgumentToken number;
    number.text = u"5";
    number.start = 5;
    const Game::Suggestion stepped = Game::Suggestion::Make(u"pair 5 2", number, u"6");
    EXPECT_EQ(Game::ToUtf8(stepped.fullText), "pair 6 2") << "a stepped number replaces the typed one";
    EXPECT_EQ(stepped.caretPosition, 6);
}

TEST_F(SuggestionTest, NameSourcesFollowRegistrationAndEnabling)
{
    Game::DevConsole* console = NamesConsole();
    // The same source object is used through all the changes below, so the test shows that it
    // refreshes itself and need not be fetched again.
    Game::CommandNameSource& names = console->PlainNames();
    EXPECT_EQ(Utf8All(names.GetSuggestions(u"")), (Texts{"alpha", "echo", "hoop", "mid", "zeta"}));
    // Disabling a command only marks the list stale. The next GetSuggestions rebuilds it, which is
    // why Valid is checked before that call.
    console->FindCommand(u"echo")->SetEnabled(false);
    EXPECT_FALSE(names.Valid());
    EXPECT_EQ(Utf8All(names.GetSuggestions(u"")), (Texts{"alpha", "hoop", "mid", "zeta"}));
    // Depends on the GetSuggestions call just above having made the list valid again; without it
    // Valid would still be false from the first change.
    console->FindCommand(u"echo")->SetEnabled(false);
    EXPECT_TRUE(names.Valid()) << "an unchanged value marks nothing stale";
    console->RegisterCommand(NamedCommand::New(console, "beta"));
    EXPECT_EQ(Utf8All(names.GetSuggestions(u"")), (Texts{"alpha", "beta", "hoop", "mid", "zeta"}));
    EXPECT_TRUE(console->UnregisterCommandByName(Str("zeta")));
    // The filter "A" also proves the removal: zeta contains an a and would be listed if it were
    // still registered.
    EXPECT_EQ(Utf8All(names.GetSuggestions(u"A")), (Texts{"alpha", "beta"}));
    EXPECT_EQ(Utf8All(console->ModifierNames().GetSuggestions(u"")), Texts{"mark"});
}

TEST_F(SuggestionTest, IntegerSteppersStopAtTheirTypesBounds)
{
    // An empty string in up or down means that there is no further value in that direction. The
    // stepper pointer is borrowed from the locals below, which must therefore be declared before
    // the table and outlive it.
    struct Case
    {
        Game::ValueStepper* stepper;
        const char* text;
        const char* up;
        const char* down;
    };
    Game::IntegerStepper<std::uint8_t> u8;
    Game::IntegerStepper<std::int8_t> s8;
    Game::IntegerStepper<std::int16_t> s16;
    Game::IntegerStepper<std::uint16_t> u16;
    Game::IntegerStepper<std::int32_t> s32;
    Game::IntegerStepper<std::uint32_t> u32;
    Game::IntegerStepper<std::int64_t> s64;
    Game::FloatStepper f32;
    Game::PlainValueSource plain;
    // Text that is not a value of the type counts as 0, so "x" steps to 1 or -1, and an unsigned
    // stepper has nothing below it. For the largest float, taking away 1 is lost in rounding: the
    // value stays the same and only its text changes, to the shortest form 3.4028235e+38.
    const Case cases[] = {
        {&u8, "", "1", ""},
        {&u8, "255", "", "254"},
        {&u8, "256", "1", ""}, // not a byte: read as 0
        {&s8, "-128", "-127", ""},
        {&s8, "127", "", "126"},
        {&s16, "32767", "", "32766"},
        {&u16, "65535", "", "65534"},
        {&s32, "", "1", "-1"},
        {&s32, "2147483647", "", "2147483646"},
        {&s32, "-2147483648", "-2147483647", ""},
        {&s32, " 7 ", "8", "6"},
        {&s32, "x", "1", "-1"},
        {&u32, "4294967295", "", "4294967294"},
        {&u32, "0", "1", ""},
        {&s64, "9223372036854775807", "", "9223372036854775806"},
        {&s64, "-9223372036854775808", "-9223372036854775807", ""},
        {&f32, "1.5", "2.5", "0.5"},
        {&f32, "", "1", "-1"},
        {&f32, "3.4028234663852886e+38", "", "3.4028235e+38"},
        {&plain, "abc", "abc", "abc"},
    };
    for (const Case& c : cases)
    {
        // Both directions start from the case's own text, so the step down does not undo the step
        // up.
        EXPECT_EQ(Game::ToUtf8(c.stepper->StepUp(Game::FromUtf8(c.text))), c.up) << c.text;
        EXPECT_EQ(Game::ToUtf8(c.stepper->StepDown(Game::FromUtf8(c.text))), c.down) << c.text;
    }
    EXPECT_EQ(s8.Min(), -128);
    EXPECT_EQ(u32.Max(), 4294967295LL);
}

TEST_F(SuggestionTest, ProvidersKeepOneSourcePerType)
{
    Game::SuggestionProviders providers;
    // The built-in sources hold indexes 0 to 7. Double is not among them, so its index is -1 and
    // it gets the shared fallback, as strings do.
    EXPECT_EQ(providers.Count(), 8);
    EXPECT_EQ(providers.IndexOf(scripting::ByteClass()), 0);
    EXPECT_EQ(providers.IndexOf(scripting::Int32Class()), 2);
    EXPECT_EQ(providers.IndexOf(scripting::SingleClass()), 7);
    EXPECT_EQ(providers.IndexOf(scripting::DoubleClass()), -1);
    EXPECT_EQ(&providers.GetProvider(scripting::DoubleClass()), &providers.Fallback());
    EXPECT_EQ(&providers.GetProvider(scripting::StringClass()), &providers.Fallback());

    // An enumeration has no source until it is first asked for. GetProvider then makes one and
    // keeps it, which raises the count from 8 to 9.
    scripting::ClassRecord* status = scripting::ManagedClassOf<Game::CommandStatus>::Get();
    Game::SuggestionSource& first = providers.GetProvider(status);
    EXPECT_EQ(first.TargetType(), status);
    EXPECT_EQ(providers.Count(), 9);
    // Compares addresses, since an equal but newly made source would also have the right target
    // type.
    EXPECT_EQ(&providers.GetProvider(status), &first) << "found again, not added again";
    EXPECT_EQ(providers.Count(), 9);

    providers.Add(std::make_unique<Game::IntegerStepper<std::int32_t>>());
    EXPECT_EQ(providers.Count(), 9) << "the new stepper replaces the old one";
    // The replaced stepper leaves its place at index 2 and the new one goes to the end, so the
    // count stays 9 while the index becomes 8. Indexes are therefore not stable across Add.
    EXPECT_EQ(providers.IndexOf(scripting::Int32Class()), 8);
}

TEST_F(SuggestionTest, ArgumentsTakeTheirParametersSources)
{
    Game::DevConsole* console = NewConsole();
    // An empty argument of a 32-bit parameter steps from nothing.
    Type(console, "pair ");
    Game::Autocomplete& complete = console->GetAutocomplete();
    ASSERT_NE(complete.Enumerator(), nullptr);
    EXPECT_EQ(complete.Enumerator()->Source()->TargetType(), scripting::Int32Class());
    Texts seen;
    // On a number, Previous steps up and Next steps down. Three calls give two steps, because the
    // first one shows the candidate the enumerator already stands on.
    for (int i = 0; i < 3; ++i)
    {
        complete.Previous();
        seen.push_back(Shown(console));
    }
    EXPECT_EQ(seen, (Texts{"pair ", "pair 1", "pair 2"})) << "the first step only starts cycling";
    EXPECT_EQ(console->InputLine().Caret(), 6) << "the caret followed the candidates";
    // Cycling moved the caret to 6 but left the typed text at "pair ". The caret is put back at
    // the empty argument before the refresh, so that stepping starts from nothing again.
    console->InputLine().SetCaret(5, false);
    complete.Refresh();
    complete.Next();
    // The first Next starts the cycling and the second steps from the empty argument, read as 0,
    // down to -1.
    complete.Next();
    EXPECT_EQ(Shown(console), "pair -1");
    complete.Previous();
    // Cycling is already on, so both calls move, and two steps up from -1 reach 1.
    complete.Previous();
    EXPECT_EQ(Shown(console), "pair 1");

    // The enumeration parameter offers its members.
    Type(console, "kinds status=war");
    // The candidate carries the member's own spelling, while the spliced line keeps the typed
    // "war" and adds only "ning".
    EXPECT_EQ(Candidates(console), Texts{"Warning"});
    EXPECT_EQ(Shown(console), "kinds status=warning") << "the typed letters keep their case";
    Type(console, "kinds status=");
    // With nothing typed after the equals sign the filter is empty, and the names come in
    // alphabetical order.
    EXPECT_EQ(Candidates(console), (Texts{"Error", "Info", "Input", "Success", "Warning"}));

    // At the top of the range the step fails and the autocomplete starts again.
    Type(console, "pair 2147483647");
    complete.Previous();
    EXPECT_EQ(Shown(console), "pair 2147483647");
    complete.Previous();
    // The failed step leaves an empty candidate, and the line then shows as it was typed. The next
    // Previous steps up from that empty text, which counts as 0, and so gives 1.
    EXPECT_EQ(Game::ToUtf8(complete.Enumerator()->Current()), "") << "past the top";
    EXPECT_EQ(Shown(console), "pair 2147483647");
    complete.Previous();
    EXPECT_EQ(Shown(console), "pair 1");
}

TEST_F(SuggestionTest, NextWrapsForwardAndPreviousStopsAtTheFirst)
{
    Game::DevConsole* console = NamesConsole();
    console->RegisterCommand(NamedCommand::New(console, "oboe"));
    Type(console, "o");
    // The walk below relies on exactly these three candidates in this order, so the test stops
    // here if they differ.
    ASSERT_EQ(Candidates(console), (Texts{"echo", "hoop", "oboe"}));
    Game::Autocomplete& complete = console->GetAutocomplete();
    Texts seen;
    // Four calls over three candidates: the first shows echo, the next two move on, and the fourth
    // wraps to echo again.
    for (int i = 0; i < 4; ++i)
    {
        complete.Next();
        seen.push_back(Shown(console));
    }
    EXPECT_EQ(seen, (Texts{"echo", "hoop", "oboe", "echo"}));
    EXPECT_TRUE(complete.Cycling());
    complete.Previous();
    EXPECT_EQ(Shown(console), "echo");
    // Called twice because the walk has no wrap backwards: at echo, Previous stays on echo and
    // does not jump to oboe.
    complete.Previous();
    EXPECT_EQ(Shown(console), "echo");
    Type(console, "oo");
    EXPECT_FALSE(complete.Cycling()) << "a refresh stops the cycling";
}

TEST_F(SuggestionTest, NoCommandUnderTheCaretClearsTheSuggestion)
{
    Game::DevConsole* console = NamesConsole();
    Game::Autocomplete& complete = console->GetAutocomplete();
    // Records one entry for each announcement, true for a suggestion and false for a cleared one,
    // so that both the number of calls and their kind can be checked.
    std::vector<bool> announced;
    complete.SuggestionChanged().Add([&](const Game::Suggestion* s) { announced.push_back(s != nullptr); });
    // No command is called nope, so there are no parameters from which the argument under the
    // caret could take a source.
    Type(console, "nope x");
    EXPECT_EQ(complete.Enumerator(), nullptr);
    EXPECT_EQ(complete.Current(), nullptr);
    // Type both sets the text and refreshes, yet the clearing is announced once.
    EXPECT_EQ(announced, std::vector<bool>{false});
    Type(console, "nope xy");
    EXPECT_EQ(announced, std::vector<bool>{false}) << "nothing to clear the second time";
}

TEST_F(SuggestionTest, ThePartialLinesErrorsAreCollected)
{
    Game::DevConsole* console = NewConsole();
    Game::Autocomplete& complete = console->GetAutocomplete();
    struct Case
    {
        const char* line;
        // These numbers are positions in the error variant, so reordering its alternatives changes
        // what the table means.
        std::size_t kind; // the variant's alternative; npos for none
    };
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // A single argument is enough for pair, so its second parameter may be left out. The signed
    // command fails even on a plain 1, because the failure lies in the parameter's type and not in
    // the text.
    const Case cases[] = {
        {"pair 1", kNone}, {"pair", 0}, // missing
        {"pair q=1", 1},                // unknown parameter
        {"pair 1 2 3", 2},              // too many
        {"signed 1", 3},                // no converter
        {"pair x", 4},                  // conversion
        {"pair \"1", 5},                // does not parse: no throw while typing
    };
    for (const Case& c : cases)
    {
        EXPECT_NO_THROW(Type(console, c.line)) << c.line;
        if (c.kind == kNone)
            EXPECT_TRUE(complete.Errors().empty()) << c.line;
        else
        {
            // Stops the test before front() is called on an empty list.
            ASSERT_FALSE(complete.Errors().empty()) << c.line;
            EXPECT_EQ(complete.Errors().front().index(), c.kind) << c.line;
            EXPECT_FALSE(Game::DescribeLineError(complete.Errors().front()).empty());
        }
    }
    Type(console, "pair \"1");
    // A line that does not parse has no token to complete, so it has no enumerator besides having
    // an error.
    EXPECT_EQ(complete.Enumerator(), nullptr);
}

TEST_F(SuggestionTest, TheInputLineShowsAndSubmitsTheCandidate)
{
    Game::DevConsole* console = NamesConsole();
    Game::ConsoleInputLine& input = console->InputLine();
    Game::Autocomplete& complete = console->GetAutocomplete();
    Type(console, "EC");
    // The candidate exists already, but the displayed text stays as typed until the first Next or
    // Previous.
    EXPECT_EQ(Game::ToUtf8(input.DisplayText()), "EC") << "not cycling yet";
    complete.Next();
    EXPECT_EQ(Game::ToUtf8(input.DisplayText()), "ECho");
    EXPECT_EQ(input.Caret(), 4) << "the caret follows the candidate";
    // The capture must exist before Submit, so that the result of the command is recorded.
    Game::ConsoleOutputCapture capture(console);
    input.Submit();
    ASSERT_EQ(capture.Results().size(), 1u);
    // What runs is the displayed candidate, not the typed "EC". Command lookup ignores case, so
    // "ECho" finds echo, while the history keeps the line as it was displayed.
    EXPECT_EQ(capture.Results()[0].Describe(), "[Success] echo");
    EXPECT_EQ(Game::ToUtf8(input.Text()), "");
    EXPECT_EQ(Game::ToUtf8(console->History().Get(0)), "ECho");

    // SnapCaret: the caret goes to the end of the typed part, and the candidates are asked again.
    Type(console, "ho x", 2);
    // With the caret at 2 only "ho" is completed; the argument x stays behind the candidate.
    complete.Next();
    ASSERT_NE(complete.Current(), nullptr);
    EXPECT_EQ(Game::ToUtf8(complete.Current()->fullText), "echo x");
    complete.SnapCaret();
    // In "echo" the typed "ho" covers units 2 and 3, so its end is at 4.
    EXPECT_EQ(input.Caret(), 4 - 0);
    EXPECT_FALSE(complete.Cycling());
}

TEST_F(SuggestionTest, MacroNamesCompleteTheMacroCommandsName)
{
    Game::DevConsole* console = NewConsole();
    Game::RegisterBuiltInCommands(console);
    Game::MacroRecorder& macros = console->Macros();
    Game::Macro first(u"warmup");
    first.commands = {u"a"};
    Game::Macro second(u"walk");
    second.commands = {u"b"};
    // Added as warmup, then walk, but expected below in alphabetical order.
    ASSERT_TRUE(macros.AddMacro(first));
    ASSERT_TRUE(macros.AddMacro(second));
    Type(console, "macroname delete w");
    EXPECT_EQ(Candidates(console), (Texts{"walk", "warmup"}));
    Type(console, "macroname delete ");
    EXPECT_EQ(Candidates(console), (Texts{"walk", "warmup"}));
    // The line typed next is the same as before, so it is the refresh in Type that picks up the
    // recorder's new state.
    ASSERT_TRUE(macros.StartRecording(u"next"));
    Type(console, "macroname delete ");
    EXPECT_EQ(Candidates(console), Texts{""}) << "no names while recording";
    // Stopping adds the macro to the names, though no command was submitted in between.
    ASSERT_TRUE(macros.StopRecording());
    Type(console, "macroname delete ");
    EXPECT_EQ(Candidates(console), (Texts{"next", "walk", "warmup"}));
    // The macro command's first argument is still an action.
    Type(console, "macroname re");
    // The candidate comes from the action enumeration; the macro names are offered only for the
    // argument after it.
    EXPECT_EQ(Candidates(console), Texts{"Record"});
}
} // namespace
} // namespace consoletests
