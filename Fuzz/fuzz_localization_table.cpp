// Reads arbitrary bytes (as UTF-8) as a localisation table. Whatever the bytes, the reader finishes
// in time linear in their length (libFuzzer's time limit catches a quadratic walk), and what it reads
// keeps its shape: every row has a key that is not empty and at most one text per language, and no
// cell holds the placeholder the reader protects quoted commas with.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Fuzz/FuzzEntry.h"
#include "Game/Services/LocalizationTable.h"
#include "Game/TextData/TextTokenizer.h"

namespace
{
bool HasPlaceholder(const std::u16string& cell)
{
    return cell.find(u'\uFDD0') != std::u16string::npos;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size > 262144)
        return 0;
    std::u16string text = Game::FromUtf8(std::string_view(reinterpret_cast<const char*>(bytes), size));
    // The placeholder is a noncharacter no table holds; texts that carry it are outside the contract.
    if (HasPlaceholder(text))
        return 0;
    Game::LocalizationTableText table;
    const bool read = Game::ReadLocalizationTable(text, table);
    if (!read)
    {
        FuzzRequire(table.languages.empty() && table.rows.empty());
        return 0;
    }
    for (const std::u16string& language : table.languages)
        FuzzRequire(!HasPlaceholder(language));
    for (const Game::LocalizationTableText::Row& row : table.rows)
    {
        FuzzRequire(!row.key.empty());
        FuzzRequire(row.texts.size() <= table.languages.size());
        FuzzRequire(!HasPlaceholder(row.key));
        for (const std::u16string& cell : row.texts)
            FuzzRequire(!HasPlaceholder(cell));
    }
    return 0;
}
