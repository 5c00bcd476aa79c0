/*
 * Holds the typed line and its caret, and feeds a console from a line source where there is no
 * window. SetText and SetCaret announce changes; Submit hands the line to DevConsole::Execute and
 * then empties it. Poll puts each admitted line through that same SetText and Submit pair, while
 * an output listener prints the results. Suggestions take part only after Init, since the
 * autocomplete pointer is null until then.
 */
#include "Game/Console/ConsoleInputLine.h"

#include "Game/Console/CommandHistory.h"
#include "Game/Console/Suggestions.h"

namespace Game
{
void ConsoleInputLine::Init()
{
    m_Autocomplete = &m_Console->GetAutocomplete();
    m_Autocomplete->SuggestionChanged().Add([this](const Suggestion* suggestion)
                                            { OnSuggestionChanged(suggestion); });
}

void ConsoleInputLine::OnSuggestionChanged(const Suggestion* suggestion)
{
    if (suggestion != nullptr && m_Autocomplete != nullptr && m_Autocomplete->Cycling())
        SetCaret(suggestion->caretPosition, false);
}

const Suggestion* ConsoleInputLine::Shown() const
{
    return m_Autocomplete != nullptr && m_Autocomplete->Cycling() ? m_Autocomplete->Current() : nullptr;
}

std::u16string ConsoleInputLine::DisplayText() const
{
    const Suggestion* shown = Shown();
    return shown != nullptr ? shown->fullText : m_Text;
}

void ConsoleInputLine::SetText(std::u16string_view text, std::int32_t caret)
{
    if (text == m_Text && caret == m_Caret)
        return;
    // The caret goes first, so a CaretMoved listener that reads Text() still sees the old text.
    SetCaret(caret, false);
    m_Text = std::u16string(text);
    m_TextChanged.Invoke(m_Text);
}

void ConsoleInputLine::SetCaret(std::int32_t caret, bool force)
{
    if (!force && caret == m_Caret)
        return;
    m_Caret = caret;
    m_CaretMoved.Invoke(caret);
}

void ConsoleInputLine::Submit()
{
    m_HistoryCursor = -1;
    if (TrimWhite(m_Text).empty())
        return;
    const Suggestion* shown = Shown();
    // A copy, so the line stays intact whatever running it does to the suggestion or the text.
    const std::u16string line = shown != nullptr ? shown->fullText : m_Text;
    m_Console->Execute(line, true);
    // Not reached when Execute throws; Poll empties the line itself in that case.
    SetText(u"", 0);
}

// The cursor runs from -1 to the entry count, and both ends show an empty line. With 3 entries, up
// from -1 gives -2, which wraps to 2; going on gives 1, 0, then -1 (empty). Down from 2 gives 3
// (empty), then 4 wraps to 0.
void ConsoleInputLine::NavigateHistory(std::int32_t delta)
{
    const std::int32_t count = m_Console->History().Count();
    m_HistoryCursor += delta;
    if (m_HistoryCursor < -1)
        m_HistoryCursor = count - 1;
    else if (m_HistoryCursor > count)
        m_HistoryCursor = 0;
    if (m_HistoryCursor >= 0 && m_HistoryCursor < count)
    {
        const std::u16string entry = m_Console->History().Get(m_HistoryCursor);
        SetText(entry, static_cast<std::int32_t>(entry.size()));
    }
    else
        SetText(u"", 0);
}

ConsoleTextFace::ConsoleTextFace(DevConsole* console, ConsoleLineSource& source, Printer print)
    : m_Console(console), m_Source(source), m_Print(std::move(print)), m_Input(console->InputLine())
{
    m_Ticket = console->AddOutputListener([this](CommandResult* result) { m_Print(result->Describe()); });
}

ConsoleTextFace::~ConsoleTextFace()
{
    // The listener captures this, so it must be gone before the face is.
    m_Console->RemoveOutputListener(m_Ticket);
}

void ConsoleTextFace::PrintError(const std::u16string& text)
{
    m_Print(ConsoleLine{CommandStatus::Error, text}.Describe());
}

bool ConsoleTextFace::Admit(const std::u16string& line, bool tooLong)
{
    // Checked before parsing, so an overlong line is never parsed here: 65536 characters pass,
    // 65537 do not.
    if (tooLong || line.size() > kMaxLineLength)
    {
        PrintError(
            m_Console->Format(ConsoleText::LineTooLong, {ToText(static_cast<long long>(kMaxLineLength))}));
        return false;
    }
    std::size_t words = 0;
    try
    {
        // A command counts as one word plus its arguments, so a command with two arguments adds 3.
        for (const ParsedCommand& command : m_Console->Parse(line))
            words += 1 + command.arguments.size();
    }
    catch (const CommandParseException&)
    {
        // Submitted all the same: the line enters the history and its parse error is printed there.
        return true;
    }
    if (words > kMaxWords)
    {
        PrintError(m_Console->Format(ConsoleText::TooManyWords, {ToText(static_cast<long long>(kMaxWords))}));
        return false;
    }
    return true;
}

std::int32_t ConsoleTextFace::Poll()
{
    std::int32_t lines = 0;
    std::u16string line;
    while (m_Source.NextLine(line))
    {
        // Refused lines count too.
        ++lines;
        if (!Admit(line, m_Source.LastLineTooLong()))
            continue;
        m_Input.SetText(line, static_cast<std::int32_t>(line.size()));
        try
        {
            m_Input.Submit();
        }
        catch (const CommandParseException& error)
        {
            PrintError(m_Console->ParseErrorText(error));
            m_Input.SetText(u"", 0);
        }
    }
    return lines;
}
} // namespace Game
