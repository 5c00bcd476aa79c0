#pragma once
// Comma-separated text with quoted cells, read into a TextTable whose first row is the header, and
// written back. A quoted section protects commas and line breaks; a doubled quotation mark inside
// it is one quotation mark; carriage returns are dropped everywhere, so CRLF and LF texts read the
// same. Every data row has exactly the header's width: a row of another width is refused by AddRow
// (std::out_of_range) and ends the parse, so no partial table is ever returned.
//
// The writer quotes every non-empty cell and doubles its quotation marks; every table it writes
// reads back cell for cell.
//
// Threads: one thread at a time per object.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Game/TextData/TokenParser.h"

namespace Game
{
class TableRow
{
public:
    TableRow() = default;
    explicit TableRow(std::int32_t width);
    explicit TableRow(std::vector<std::u16string> cells) : m_Cells(std::move(cells)) {}

    // Throws std::out_of_range outside the row.
    const std::u16string& operator[](std::int32_t index) const;
    std::u16string& operator[](std::int32_t index);
    std::int32_t Count() const { return static_cast<std::int32_t>(m_Cells.size()); }
    // The first cell equal to the text (ordinal), or -1.
    std::int32_t TableRowIndexOf(std::u16string_view text) const;
    // Appends empty cells up to the width; never removes cells.
    void EnsureWidth(std::int32_t width);
    void CopyFrom(const TableRow& other);
    std::u16string ToString() const;

private:
    std::vector<std::u16string> m_Cells;
};

class TextTable
{
public:
    explicit TextTable(std::int32_t columnCount) : m_Header(columnCount) {}

    const TableRow& Header() const { return m_Header; }
    void SetHeader(const TableRow& header) { m_Header = header; }
    std::int32_t ColumnCount() const { return m_Header.Count(); }
    std::int32_t RowCount() const { return static_cast<std::int32_t>(m_Rows.size()); }
    // Throws std::out_of_range outside the table.
    const TableRow& GetRow(std::int32_t index) const;
    // Throws std::out_of_range, adding nothing, for a row whose width is not the column count.
    void AddRow(TableRow row);
    // The header, then each row after a carriage return and a line feed.
    std::u16string ToString() const;

private:
    TableRow m_Header;
    std::vector<TableRow> m_Rows;
};

class TableTokenizer : public TextTokenizer
{
public:
    TableTokenizer() : TextTokenizer(false) {}
    std::u16string_view InitialSeparators() const override { return u",\"\r\n"; }
};

// Finish gives the table, or null for a text without any token; a row of the wrong width throws.
class TableParser : public TokenParser<std::unique_ptr<TextTable>>
{
public:
    TableParser() : TokenParser(std::make_unique<TableTokenizer>()) {}

    // Feed and Finish in one call: null for a text without tokens; a row of the wrong width throws
    // std::out_of_range as Finish does, for the caller to report.
    static std::unique_ptr<TextTable> ParseText(std::u16string_view text);

protected:
    std::unique_ptr<TextTable> Parse() override;

private:
    TableRow ParseRow();
};

// Every quotation mark doubled.
std::u16string EscapeQuotes(std::u16string_view text);
// Each pair of adjacent quotation marks made one; a quotation mark without a partner after it stays.
std::u16string UnescapeQuotes(std::u16string_view text);
} // namespace Game
