#pragma once
// The line being typed and its caret, apart from any text widget, and the text face that drives a
// console from a source of lines where there is no window (a host's standard input, say).
//
// ConsoleInputLine (the console's own is one of its modules, DevConsole::InputLine): SetText raises
// TextChanged (and CaretMoved when the caret moves) unless text and caret are unchanged; Submit runs
// a non-blank line through the console with the history (a line of blanks does nothing), then empties
// the line. While the autocomplete steps through candidates, the line shown and submitted is the
// current suggestion's, and the caret follows each candidate; stepping up through the history starts at the
// newest entry, one step past the oldest shows the empty line and the next wraps round (down likewise from
// the oldest). A parse error passes out of Submit before the line is emptied; the line is already in
// the history then.
//
// ConsoleTextFace: each line the source gives goes to the console's input line (SetText, Submit);
// the source is outside input, so a line longer than kMaxLineLength characters, or one of more than
// kMaxWords words (commands and arguments), is not run: an Error line says so and the run goes on; every
// result the console announces is printed as "[Status] text"; a line that does not parse prints the console's
// parse-error text (with the error's name, the token and its position) as an Error line, and the run goes on.
//
// Threads: main thread only. Both keep the console pointer: keep them where the collector sees the
// console too (the console's owner holds it in a managed field or on the stack).

#include <cstdint>
#include <functional>
#include <string>

#include "Game/Console/ConsoleModule.h"
#include "Game/Console/DevConsole.h"

namespace Game
{
struct Suggestion;

class ConsoleInputLine final : public ConsoleModule
{
public:
    explicit ConsoleInputLine(DevConsole* console) : ConsoleModule(console) {}

    // Follows the console's autocomplete.
    void Init() override;

    const std::u16string& Text() const { return m_Text; }
    // The current suggestion's line while the autocomplete cycles through candidates, else the text.
    std::u16string DisplayText() const;
    std::int32_t Caret() const { return m_Caret; }
    ConsoleEvent<const std::u16string&>& TextChanged() { return m_TextChanged; }
    ConsoleEvent<std::int32_t>& CaretMoved() { return m_CaretMoved; }

    void SetText(std::u16string_view text, std::int32_t caret);
    void SetCaret(std::int32_t caret, bool force);
    // Throws CommandParseException for a line that does not parse.
    void Submit();
    void HistoryUp() { NavigateHistory(-1); }
    void HistoryDown() { NavigateHistory(+1); }
    // The autocomplete's current suggestion changed: while it cycles, the caret moves to the
    // suggestion's caret position.
    void OnSuggestionChanged(const Suggestion* suggestion);

private:
    void NavigateHistory(std::int32_t delta);
    // The suggestion being shown while cycling, else null.
    const Suggestion* Shown() const;

    Autocomplete* m_Autocomplete = nullptr;
    std::u16string m_Text;
    std::int32_t m_Caret = -1;
    std::int32_t m_HistoryCursor = -1;
    ConsoleEvent<const std::u16string&> m_TextChanged;
    ConsoleEvent<std::int32_t> m_CaretMoved;
};

// Where the text face takes its lines from: true and the next whole line (without its line break)
// when one is ready.
class ConsoleLineSource
{
public:
    virtual ~ConsoleLineSource() = default;
    virtual bool NextLine(std::u16string& line) = 0;
    // The line NextLine gave last was longer than the source keeps (its text was dropped).
    virtual bool LastLineTooLong() const { return false; }
};

class ConsoleTextFace
{
public:
    using Printer = std::function<void(const std::string& line)>;
    static constexpr std::size_t kMaxLineLength = 64 * 1024;
    static constexpr std::size_t kMaxWords = 256;

    ConsoleTextFace(DevConsole* console, ConsoleLineSource& source, Printer print);
    ~ConsoleTextFace();
    ConsoleTextFace(const ConsoleTextFace&) = delete;
    ConsoleTextFace& operator=(const ConsoleTextFace&) = delete;

    // Runs every line the source has ready; answers how many.
    std::int32_t Poll();

private:
    // False (and the reason printed) for a line that is not to run.
    bool Admit(const std::u16string& line, bool tooLong);
    void PrintError(const std::u16string& text);

    DevConsole* m_Console;
    ConsoleLineSource& m_Source;
    Printer m_Print;
    ConsoleInputLine& m_Input;
    std::size_t m_Ticket;
};
} // namespace Game
