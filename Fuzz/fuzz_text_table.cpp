// Reads arbitrary bytes (as UTF-8) as a comma-separated table. A table that reads is written back and
// read again: the second reading must give the same cells, since the writer quotes every non-empty
// cell. Rows of another width are refused by throwing, never by a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "Fuzz/FuzzEntry.h"
#include "Game/TextData/TextTable.h"

namespace
{
bool SameCells(const Game::TextTable& a, const Game::TextTable& b)
{
    auto sameRow = [](const Game::TableRow& x, const Game::TableRow& y)
    {
        if (x.Count() != y.Count())
            return false;
        for (std::int32_t i = 0; i < x.Count(); ++i)
            if (x[i] != y[i])
                return false;
        return true;
    };
    if (!sameRow(a.Header(), b.Header()) || a.RowCount() != b.RowCount())
        return false;
    for (std::int32_t i = 0; i < a.RowCount(); ++i)
        if (!sameRow(a.GetRow(i), b.GetRow(i)))
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size > 65536)
        return 0;
    const std::u16string text = Game::FromUtf8(std::string_view(reinterpret_cast<const char*>(bytes), size));
    std::unique_ptr<Game::TextTable> table;
    try
    {
        table = Game::TableParser::ParseText(text);
    }
    catch (const std::out_of_range&)
    {
        return 0; // a row of another width
    }
    if (table == nullptr)
        return 0;
    FuzzRequire(table->ColumnCount() >= 1);
    // In a table of one column an empty cell writes as an empty line, and an empty last line reads as
    // no row at all: such tables do not come back row for row.
    if (table->ColumnCount() == 1)
    {
        if (table->Header()[0].empty())
            return 0;
        for (std::int32_t i = 0; i < table->RowCount(); ++i)
            if (table->GetRow(i)[0].empty())
                return 0;
    }
    const std::u16string written = table->ToString();
    std::unique_ptr<Game::TextTable> again = Game::TableParser::ParseText(written);
    FuzzRequire(again != nullptr && SameCells(*table, *again));
    return 0;
}
