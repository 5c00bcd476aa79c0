/*
 * Builds a sparse table of text cells in memory and turns it into comma-separated bytes for a save
 * target. SetCell checks the indexes and grows the row list and the row; Text later walks both
 * lists in order and passes cells through Escape. Save copies the settings with the identifier
 * parsed in, hands Text's bytes unframed to a writer, and the write reaches the target when the
 * writer's storage runs Store. The ToString methods give a separate, always quoted form that Save
 * does not use.
 */
#include "Game/Save/Binary/SaveKit2Spreadsheet.h"

#include "Game/Save/Binary/SaveKit2.h"

namespace
{
constexpr const char* kSeparator = ",";
constexpr const char* kLine = "\n";
constexpr const char* kQuote = "\"";
constexpr const char* kDoubledQuote = "\"\"";

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    // The search resumes after the inserted text. When a quote at index 1 becomes two, the next
    // search starts at 3; starting at 1 again would find the new quotes and never end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}
} // namespace

void SaveKit2SpreadsheetRow::Set(std::int32_t column, std::string text)
{
    // The column must not be negative; SetCell checks this before calling. Cells skipped by the
    // growth stay without a value, so Get tells them apart from cells set to empty text.
    if (m_Cells.size() < static_cast<std::size_t>(column) + 1)
        m_Cells.resize(static_cast<std::size_t>(column) + 1);
    m_Cells[static_cast<std::size_t>(column)] = std::move(text);
}

std::optional<std::string> SaveKit2SpreadsheetRow::Get(std::int32_t column) const
{
    if (column < 0 || static_cast<std::size_t>(column) >= m_Cells.size())
        return std::nullopt;
    return m_Cells[static_cast<std::size_t>(column)];
}

std::string SaveKit2SpreadsheetRow::Escape(const std::optional<std::string>& cell)
{
    if (!cell || cell->empty())
        return std::string();
    // Inner quotes are doubled before the enclosing pair is added, or that pair would be doubled
    // too. The cell a,"b" first becomes a,""b"" and then "a,""b""".
    std::string text = ReplaceAll(*cell, kQuote, kDoubledQuote);
    if (text.find(kSeparator) != std::string::npos || text.find(kLine) != std::string::npos)
        text = std::string(kQuote) + text + kQuote;
    return text;
}

std::string SaveKit2SpreadsheetRow::ToString() const
{
    std::string text = "[";
    for (std::size_t i = 0; i < m_Cells.size(); ++i)
    {
        if (i > 0)
            text += kSeparator;
        text += std::string(kQuote) + m_Cells[i].value_or("") + kQuote;
    }
    return text + "]";
}

bool SaveKit2Spreadsheet::SetCell(std::int32_t column, std::int32_t row, std::string text)
{
    if (column < 0 || row < 0 || column > kSaveKit2SpreadsheetMaxIndex || row > kSaveKit2SpreadsheetMaxIndex)
    {
        SaveKit2LogError("the spreadsheet has no cell (" + std::to_string(column) + ", " +
                         std::to_string(row) + ")");
        return false;
    }
    // Growth adds null rows; a row object is made when its first cell is set. Readers of m_Rows
    // must therefore expect null entries.
    if (m_Rows.size() < static_cast<std::size_t>(row) + 1)
        m_Rows.resize(static_cast<std::size_t>(row) + 1);
    auto& slot = m_Rows[static_cast<std::size_t>(row)];
    if (!slot)
        slot = std::make_unique<SaveKit2SpreadsheetRow>();
    slot->Set(column, std::move(text));
    return true;
}

std::optional<std::string> SaveKit2Spreadsheet::GetCell(std::int32_t column, std::int32_t row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_Rows.size() || !m_Rows[static_cast<std::size_t>(row)])
        return std::nullopt;
    return m_Rows[static_cast<std::size_t>(row)]->Get(column);
}

std::string SaveKit2Spreadsheet::Text() const
{
    std::string text;
    for (const auto& row : m_Rows)
    {
        // A null row adds no cells but still gets its line feed, which keeps later rows at their
        // index. With "a" at (0, 0) and "b" at (2, 2) the text is "a\n\n,,b\n".
        if (row)
            for (std::size_t i = 0; i < row->Cells().size(); ++i)
            {
                if (i > 0)
                    text += kSeparator;
                text += SaveKit2SpreadsheetRow::Escape(row->Cells()[i]);
            }
        text += kLine;
    }
    return text;
}

bool SaveKit2Spreadsheet::Save(const std::string& identifier) const
{
    return Save(identifier, SaveKit2Settings());
}

bool SaveKit2Spreadsheet::Save(const std::string& identifier, const SaveKit2Settings& settings) const
{
    return savekit2_detail::Guard(false,
                                  [&]
                                  {
                                      SaveKit2Settings target = settings.CopyAndReparse(identifier);
                                      // The table's flag can turn appending on but not off: an
                                      // append already set in the target settings stays.
                                      if (append)
                                          target.append = true;
                                      SaveKit2Writer writer(target);
                                      std::string text = Text();
                                      writer.WriteRaw(reinterpret_cast<const std::uint8_t*>(text.data()),
                                                      text.size());
                                      return writer.Storage().Store();
                                  });
}

std::string SaveKit2Spreadsheet::ToString() const
{
    std::string text;
    for (std::size_t i = 0; i < m_Rows.size(); ++i)
    {
        if (i > 0)
            text += kLine;
        text += m_Rows[i] ? m_Rows[i]->ToString() : "(no row)";
    }
    return text + "]";
}
