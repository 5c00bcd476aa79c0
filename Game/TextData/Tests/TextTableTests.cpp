// The comma-separated table: CRLF and LF lines, quoted commas and line breaks, doubled quotation
// marks, widths refused by AddRow, the writer's form, and text written then read back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/TextData/TextTable.h"

namespace
{
using Game::FromUtf8;
using Game::TableParser;
using Game::TableRow;
using Game::TextTable;
using Game::ToUtf8;

using Rows = std::vector<std::vector<std::string>>;

// Header first, then every data row.
Rows RowsOf(const TextTable& table)
{
    Rows rows;
    auto add = [&](const TableRow& row)
    {
        std::vector<std::string> cells;
        for (std::int32_t i = 0; i < row.Count(); ++i)
            cells.push_back(ToUtf8(row[i]));
        rows.push_back(cells);
    };
    // The header is not part of RowCount(), so it is added apart from the loop.
    add(table.Header());
    for (std::int32_t i = 0; i < table.RowCount(); ++i)
        add(table.GetRow(i));
    return rows;
}

struct ReadCase
{
    const char* name;
    const char* text;
    Rows rows;
};

TEST(TextTable, ReadsTablesAsWritten)
{
    // An unescaped carriage return is dropped, so a quoted CRLF reads as a line feed. A final line
    // break adds no row, but an empty line between others is a row with one empty cell, which fits
    // a one-column table. In "a""""b" the second mark closes the section, the third reopens it and
    // adds one mark, and the fourth and fifth do the same, giving a""b.
    const ReadCase cases[] = {
        {"CRLF lines", "key,en\r\na,x\r\nb,y", {{"key", "en"}, {"a", "x"}, {"b", "y"}}},
        {"LF lines and a trailing break", "key,en\na,x\n", {{"key", "en"}, {"a", "x"}}},
        {"quoted comma and line break", "k,v\n\"a,b\",\"one\r\ntwo\"", {{"k", "v"}, {"a,b", "one\ntwo"}}},
        {"empty cells and blanks kept", "a,,c\n x ,,", {{"a", "", "c"}, {" x ", "", ""}}},
        {"doubled quotation marks", "k\n\"say \"\"hi\"\"\"", {{"k"}, {"say \"hi\""}}},
        {"two doubled in a row", "k\n\"a\"\"\"\"b\"", {{"k"}, {"a\"\"b"}}},
        {"a quoted empty cell", "k,v\n\"\",x", {{"k", "v"}, {"", "x"}}},
        {"one column with an empty line", "k\n\nz", {{"k"}, {""}, {"z"}}},
    };
    for (const ReadCase& c : cases)
    {
        std::unique_ptr<TextTable> table = TableParser::ParseText(FromUtf8(c.text));
        // Fatal, since the next line dereferences the table.
        ASSERT_NE(table, nullptr) << c.name;
        EXPECT_EQ(RowsOf(*table), c.rows) << c.name;
    }
}

TEST(TextTable, EmptyTextGivesNoTable)
{
    // No tokens means Parse() never enters its loop, so the pointer stays null.
    EXPECT_EQ(TableParser::ParseText(u""), nullptr);
}

TEST(TextTable, ARowOfAnotherWidthIsRefused)
{
    // The empty line in the second text counts as a row of one cell in a table of two columns; the
    // others have a row too narrow and one too wide.
    for (const char* text : {"a,b\nx\n", "a,b\nx,y\n\nz,w", "a\nx,y"})
        EXPECT_THROW(TableParser::ParseText(FromUtf8(text)), std::out_of_range) << text;
    TextTable table(2);
    EXPECT_THROW(table.AddRow(TableRow(3)), std::out_of_range);
    // The width is checked before the row is stored, so a refused row leaves the table unchanged.
    EXPECT_EQ(table.RowCount(), 0);
    table.AddRow(TableRow(2));
    EXPECT_EQ(table.RowCount(), 1);
    EXPECT_THROW(table.GetRow(1), std::out_of_range);
    EXPECT_THROW(table.GetRow(-1), std::out_of_range);
}

TEST(TextTable, RowOperations)
{
    TableRow row(std::vector<std::u16string>{u"key", u"en", u"de"});
    EXPECT_EQ(row.TableRowIndexOf(u"de"), 2);
    EXPECT_EQ(row.TableRowIndexOf(u"fr"), -1);
    EXPECT_EQ(row.TableRowIndexOf(u"DE"), -1); // ordinal
    // EnsureWidth grows a row but does not shrink it; added cells are empty.
    row.EnsureWidth(2);
    EXPECT_EQ(row.Count(), 3);
    row.EnsureWidth(5);
    EXPECT_EQ(row.Count(), 5);
    EXPECT_EQ(row[4], u"");
    EXPECT_THROW(row[5], std::out_of_range);
    // Starts narrower than the source, so CopyFrom has to widen it first.
    TableRow copy(1);
    copy.CopyFrom(row);
    EXPECT_EQ(copy.Count(), 5);
    EXPECT_EQ(copy[1], u"en");
}

TEST(TextTable, WritesQuotedCellsAndReadsThemBack)
{
    EXPECT_EQ(ToUtf8(TableRow(std::vector<std::u16string>{u"", u"ab"}).ToString()), ",\"ab\"");
    EXPECT_EQ(ToUtf8(Game::EscapeQuotes(u"a\"b\"\"")), "a\"\"b\"\"\"\"");
    // Each pair becomes one mark and the lone last mark stays.
    EXPECT_EQ(ToUtf8(Game::UnescapeQuotes(u"a\"\"b\"")), "a\"b\"");

    TextTable table(3);
    table.SetHeader(TableRow(std::vector<std::u16string>{u"key", u"en", u"de"}));
    table.AddRow(TableRow(std::vector<std::u16string>{u"a", u"one, two", u"line\nbreak"}));
    table.AddRow(TableRow(std::vector<std::u16string>{u"b", u"", u"say \"x\""}));
    table.AddRow(TableRow(std::vector<std::u16string>{u"c:\\path\\", u"cr\r\nlf", u"\\\"\r"}));
    table.AddRow(
        TableRow(std::vector<std::u16string>{u"\"\"", u"x\"\"\"\"y", u"\"\"\"\"\"\"\"\"\"\"\"\"\""}));
    const std::u16string text = table.ToString();
    // The first CRLF follows the header directly, at offset 15 for "key","en","de"; the line
    // breaks inside cells come later.
    EXPECT_EQ(ToUtf8(text).find("\r\n"), ToUtf8(table.Header().ToString()).size());
    std::unique_ptr<TextTable> back = TableParser::ParseText(text);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(RowsOf(*back), RowsOf(table));
}
} // namespace
