#include "Game/TextData/TextTable.h"

#include <stdexcept>

namespace Game
{
namespace
{
std::size_t CheckedIndex(std::int32_t index, std::size_t size, const char* what)
{
    if (index < 0 || static_cast<std::size_t>(index) >= size)
        throw std::out_of_range(std::string(what) + " index " + std::to_string(index) + " is outside 0.." +
                                std::to_string(size));
    return static_cast<std::size_t>(index);
}
} // namespace

// ---- TableRow ----

TableRow::TableRow(std::int32_t width) : m_Cells(width > 0 ? static_cast<std::size_t>(width) : 0) {}

const std::u16string& TableRow::operator[](std::int32_t index) const
{
    return m_Cells[CheckedIndex(index, m_Cells.size(), "cell")];
}

std::u16string& TableRow::operator[](std::int32_t index)
{
    return m_Cells[CheckedIndex(index, m_Cells.size(), "cell")];
}

std::int32_t TableRow::TableRowIndexOf(std::u16string_view text) const
{
    for (std::size_t i = 0; i < m_Cells.size(); ++i)
        if (m_Cells[i] == text)
            return static_cast<std::int32_t>(i);
    return -1;
}

void TableRow::EnsureWidth(std::int32_t width)
{
    if (width > Count())
        m_Cells.resize(static_cast<std::size_t>(width));
}

void TableRow::CopyFrom(const TableRow& other)
{
    EnsureWidth(other.Count());
    for (std::size_t i = 0; i < other.m_Cells.size(); ++i)
        m_Cells[i] = other.m_Cells[i];
}

std::u16string TableRow::ToString() const
{
    std::u16string text;
    for (std::size_t i = 0; i < m_Cells.size(); ++i)
    {
        if (i > 0)
            text.push_back(u',');
        if (!m_Cells[i].empty())
        {
            text.push_back(u'"');
            // The reader takes a backslash's next character literally and drops carriage returns,
            // quoted or not: a backslash or a carriage return of the cell is written after a backslash
            // so that it reads back as itself.
            for (char16_t c : EscapeQuotes(m_Cells[i]))
            {
                if (c == u'\\' || c == u'\r')
                    text.push_back(u'\\');
                text.push_back(c);
            }
            text.push_back(u'"');
        }
    }
    return text;
}

// ---- TextTable ----

const TableRow& TextTable::GetRow(std::int32_t index) const
{
    return m_Rows[CheckedIndex(index, m_Rows.size(), "row")];
}

void TextTable::AddRow(TableRow row)
{
    if (row.Count() != ColumnCount())
        throw std::out_of_range("a row of " + std::to_string(row.Count()) + " cells in a table of " +
                                std::to_string(ColumnCount()) + " columns (row " +
                                std::to_string(m_Rows.size() + 1) + ")");
    m_Rows.push_back(std::move(row));
}

std::u16string TextTable::ToString() const
{
    std::u16string text = m_Header.ToString();
    for (const TableRow& row : m_Rows)
    {
        text.append(u"\r\n");
        text.append(row.ToString());
    }
    return text;
}

// ---- TableParser ----

std::unique_ptr<TextTable> TableParser::ParseText(std::u16string_view text)
{
    TableParser parser;
    parser.Feed(text);
    return parser.Finish();
}

std::unique_ptr<TextTable> TableParser::Parse()
{
    std::unique_ptr<TextTable> table;
    while (HasMore())
    {
        TableRow row = ParseRow();
        if (table == nullptr)
        {
            table = std::make_unique<TextTable>(row.Count());
            TableRow header(row.Count());
            header.CopyFrom(row);
            table->SetHeader(header);
        }
        else
            table->AddRow(std::move(row));
    }
    return table;
}

TableRow TableParser::ParseRow()
{
    std::vector<std::u16string> cells;
    std::u16string cell;
    bool quoted = false;
    // A quotation mark right after the one that closed a quoted section is a doubled quotation mark:
    // it stands for itself and the section goes on.
    bool justClosed = false;
    // A doubled quotation mark was made one as it was read (justClosed), so the cell is complete as
    // it stands: unescaping it once more would halve runs of quotation marks a second time.
    auto endCell = [&]
    {
        cells.push_back(std::move(cell));
        cell = std::u16string();
        quoted = false;
    };
    while (HasMore())
    {
        const TextToken& token = Next();
        const bool closedBefore = justClosed;
        justClosed = false;
        if (!token.IsSeparator())
        {
            cell.append(token.text);
            continue;
        }
        switch (token.First())
        {
            case u'\r':
                justClosed = closedBefore; // leaves no trace, not even between two quotation marks
                break;
            case u'\n':
                if (quoted)
                    cell.push_back(u'\n');
                else
                {
                    endCell();
                    return TableRow(std::move(cells));
                }
                break;
            case u',':
                if (quoted)
                    cell.push_back(u',');
                else
                    endCell();
                break;
            default: // the quotation mark
                if (quoted)
                {
                    quoted = false;
                    justClosed = true;
                }
                else
                {
                    if (closedBefore)
                        cell.push_back(u'"');
                    quoted = true;
                }
                break;
        }
    }
    endCell();
    return TableRow(std::move(cells));
}

// ---- Quotation marks ----

std::u16string EscapeQuotes(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text)
    {
        out.push_back(c);
        if (c == u'"')
            out.push_back(u'"');
    }
    return out;
}

std::u16string UnescapeQuotes(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        out.push_back(text[i]);
        if (text[i] == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
            ++i;
    }
    return out;
}
} // namespace Game
