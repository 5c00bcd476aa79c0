/*
 * Checks the CSV text a SaveKit2Spreadsheet produces, from cells set in memory to the bytes its
 * Save stores. Cells are addressed column first, then row, and Stored reads the target back raw so
 * that separators and line ends are compared too.
 */
#include "Game/Save/Binary/SaveKit2.h"
#include "Game/Save/Binary/SaveKit2Spreadsheet.h"
#include "Game/Save/Binary/Tests/SaveKit2TestSupport.h"

namespace
{
std::string Stored(const std::string& identifier)
{
    std::optional<Bytes> bytes = SaveKit2::LoadRaw(identifier);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("(none)");
}

TEST_F(SaveKit2Test, ASparseCellMakesNullRowsAndCells)
{
    SaveKit2Spreadsheet sheet;
    ASSERT_TRUE(sheet.SetCell(2, 1, std::string("v")));
    EXPECT_EQ(sheet.RowCount(), 2u);
    EXPECT_FALSE(sheet.GetCell(0, 0).has_value());
    EXPECT_FALSE(sheet.GetCell(0, 1).has_value());
    EXPECT_EQ(sheet.GetCell(2, 1), "v");
    EXPECT_FALSE(sheet.GetCell(3, 1).has_value());
    EXPECT_FALSE(sheet.GetCell(0, 2).has_value());
    // Row 0 holds no cells and gives a bare line end; in row 1 the cells 0 and 1 are empty before
    // "v", hence the two commas.
    ASSERT_TRUE(sheet.Save("sheet.csv"));
    EXPECT_EQ(Stored("sheet.csv"), "\n,,v\n");
}

TEST_F(SaveKit2Test, CellsAreEscapedOnce)
{
    struct Case
    {
        const char* cell;
        const char* bytes;
    } cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"say \"hi\"", "say \"\"hi\"\""},
        {"a,b", "\"a,b\""},
        {"a,\nb", "\"a,\nb\""},
        {"\"q\",", "\"\"\"q\"\",\""},
    };
    // Quotes are doubled before a cell with a comma is wrapped, or the wrapping quotes would be
    // doubled as well: "q", first becomes ""q"", and then gains one quote at each end.
    for (const Case& c : cases)
        EXPECT_EQ(SaveKit2SpreadsheetRow::Escape(std::string(c.cell)), c.bytes) << c.cell;
    EXPECT_EQ(SaveKit2SpreadsheetRow::Escape(std::nullopt), "");
}

TEST_F(SaveKit2Test, SpreadsheetsReplaceOrAppendTheirTarget)
{
    SaveKit2Spreadsheet sheet;
    sheet.SetCell(0, 0, std::string("a"));
    sheet.SetCell(1, 0, 7);
    ASSERT_TRUE(sheet.Save("s.csv"));
    ASSERT_TRUE(sheet.Save("s.csv"));
    EXPECT_EQ(Stored("s.csv"), "a,7\n");
    sheet.append = true;
    ASSERT_TRUE(sheet.Save("s.csv"));
    EXPECT_EQ(Stored("s.csv"), "a,7\na,7\n");
}

TEST_F(SaveKit2Test, OutOfRangeCellsAreRefused)
{
    SaveKit2Spreadsheet sheet;
    LogCapture log;
    EXPECT_FALSE(sheet.SetCell(-1, 0, std::string("x")));
    EXPECT_FALSE(sheet.SetCell(0, kSaveKit2SpreadsheetMaxIndex + 1, std::string("x")));
    EXPECT_EQ(log.Count("has no cell"), 2u);
    // A refused cell must not leave its row behind.
    EXPECT_EQ(sheet.RowCount(), 0u);
}
} // namespace
