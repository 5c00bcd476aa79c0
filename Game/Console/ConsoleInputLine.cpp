#include "Game/Console/ConsoleInputLine.h"

#include "Game/Console/CommandHistory.h"

namespace Game
{
void ConsoleInputLine::SetText(std::u16string_view text, std::int32_t caret)
{
    if (text == m_Text && caret == m_Caret)
        return;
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
    const std::u16string line = m_Text;
    m_Console->Execute(line, true);
    SetText(u"", 0);
}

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
    : m_Console(console), m_Source(source), m_Print(std::move(print)), m_Input(console)
{
    m_Ticket = console->AddOutputListener([this](CommandResult* result) { m_Print(result->Describe()); });
}

ConsoleTextFace::~ConsoleTextFace()
{
    m_Console->RemoveOutputListener(m_Ticket);
}

std::int32_t ConsoleTextFace::Poll()
{
    std::int32_t lines = 0;
    std::u16string line;
    while (m_Source.NextLine(line))
    {
        ++lines;
        m_Input.SetText(line, static_cast<std::int32_t>(line.size()));
        try
        {
            m_Input.Submit();
        }
        catch (const CommandParseException& error)
        {
            std::u16string where = u"?";
            if (error.Token())
                where = u"'" + error.Token()->text + u"' at " + ToText(error.Token()->column);
            m_Print(ConsoleLine{CommandStatus::Error, m_Console->Format(ConsoleText::ParseError,
                                                                        {FromUtf8(error.CodeName()), where})}
                        .Describe());
            m_Input.SetText(u"", 0);
        }
    }
    return lines;
}
} // namespace Game
