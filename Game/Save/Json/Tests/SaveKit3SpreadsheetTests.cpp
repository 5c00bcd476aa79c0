// The comma-separated spreadsheet: cells, quoting, loading rules and the size limit.

#include "Game/Save/Json/SaveKit3Spreadsheet.h"
#include "Game/Save/Json/Tests/SaveKit3TestSupport.h"

// Follows one sheet from cells in memory to exact file bytes and back, so a change in quoting or
// in how the grid grows shows up here. Cells are addressed column first, then row, from zero.
TEST_F(SaveKit3Test, SpreadsheetCellsAndText)
{
    SaveKit3Spreadsheet sheet;
    // One cell stretches the grid to reach it: column 3 in row 0 makes 4 columns and 1 row.
    ASSERT_TRUE(sheet.SetCell(3, 0, std::string("d")));
    EXPECT_EQ(sheet.ColumnCount(), 4);
    EXPECT_EQ(sheet.RowCount(), 1);
    ASSERT_TRUE(sheet.SetCell(0, 1, 2.5));
    // A value that is not a string is kept as its JSON text, whose comma then forces quotes in the
    // file.
    ASSERT_TRUE(sheet.SetCell(1, 1, std::vector<int>{1, 2}));
    ASSERT_TRUE(sheet.SetCell(2, 1, "say \"hi\", then\nleave"));
    EXPECT_EQ(sheet.GetCellString(1, 1).value_or("?"), "[1,2]");
    EXPECT_FALSE(sheet.SetCellString(-1, 0, "x"));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kArgument);

    ASSERT_TRUE(sheet.Save(Target("sheet.csv")));
    // Unset cells are written as nothing between commas, quotes inside a cell are doubled, and no
    // line break follows the last row.
    EXPECT_EQ(ReadFile(Persistent("sheet.csv")), ",,,d\n2.5,\"[1,2]\",\"say \"\"hi\"\", then\nleave\",");

    SaveKit3Spreadsheet back;
    ASSERT_TRUE(back.Load(Target("sheet.csv")));
    EXPECT_EQ(back.ColumnCount(), 4);
    EXPECT_EQ(back.RowCount(), 2);
    EXPECT_EQ(back.GetCellString(2, 1).value_or("?"), "say \"hi\", then\nleave");
    EXPECT_EQ(back.GetCellString(1, 1).value_or("?"), "[1,2]");
    // The fallback is "?", so this shows that a cell unset before saving comes back as a set,
    // empty one.
    EXPECT_EQ(back.GetCellString(0, 0).value_or("?"), "");

    // Appending to an existing file starts a new line.
    SaveKit3Spreadsheet more;
    ASSERT_TRUE(more.SetCellString(0, 0, "z"));
    ASSERT_TRUE(more.Save(Target("sheet.csv"), true));
    EXPECT_EQ(ReadFile(Persistent("sheet.csv")).substr(ReadFile(Persistent("sheet.csv")).size() - 2), "\nz");
}

TEST_F(SaveKit3Test, SpreadsheetLoadingRules)
{
    struct Case
    {
        std::string text;
        std::int32_t cols;
        std::int32_t rows;
        std::vector<std::string> cells; // row-major over cols x rows, "-" for unset
    };
    // A final line break opens another row with one empty cell, so (1, 1) stays unset. A carriage
    // return is kept as text, and an unclosed quote runs to the end.
    const Case cases[] = {
        {"a,b\n", 2, 2, {"a", "b", "", "-"}},
        {"\"x,y\nz\"\"q\"", 1, 1, {"x,y\nz\"q"}},
        {"a\r\nb", 1, 2, {"a\r", "b"}},
        {"\"ab\"cd,e", 2, 1, {"abcd", "e"}},
        {"\"open", 1, 1, {"open"}},
        {"", 1, 1, {""}},
    };
    for (const Case& c : cases)
    {
        WriteFile(Persistent("in.csv"), c.text);
        SaveKit3Spreadsheet sheet;
        ASSERT_TRUE(sheet.Load(Target("in.csv"))) << c.text;
        EXPECT_EQ(sheet.ColumnCount(), c.cols) << c.text;
        EXPECT_EQ(sheet.RowCount(), c.rows) << c.text;
        for (std::int32_t r = 0; r < c.rows; ++r)
            for (std::int32_t col = 0; col < c.cols; ++col)
                EXPECT_EQ(sheet.GetCellString(col, r).value_or("-"), c.cells[static_cast<std::size_t>(r * c.cols + col)])
                    << c.text << " (" << col << ", " << r << ")";
    }
    SaveKit3Spreadsheet sheet;
    EXPECT_FALSE(sheet.Load(Target("none.csv")));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kFileNotFound);
    // The byte 0xFF cannot occur in UTF-8. The good cell before it must not remain after the
    // failed load.
    WriteFile(Persistent("bad.csv"), "ok,\xFF");
    EXPECT_FALSE(sheet.Load(Target("bad.csv")));
    EXPECT_EQ(sheet.ColumnCount(), 0);
}

TEST_F(SaveKit3Test, SpreadsheetTooLargeToSaveIsRefused)
{
    // Two set cells span 100001 by 100001 positions, over ten billion, and saving would write a
    // separator for nearly each.
    SaveKit3Spreadsheet sheet;
    ASSERT_TRUE(sheet.SetCellString(100000, 0, "far"));
    ASSERT_TRUE(sheet.SetCellString(0, 100000, "deep"));
    EXPECT_FALSE(sheet.Save(Target("big.csv")));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kArgument);
    EXPECT_FALSE(Exists(Persistent("big.csv")));
}
