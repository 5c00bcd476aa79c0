#pragma once
// The reader of the localisation tables' text (plain C++, no managed objects), which Localization
// fills its tables from.
//
// The first non-blank line, trimmed of white space at both ends, is the header: its cells after the
// first are the language identifiers (in column order; a repeated identifier is two columns feeding
// one table). Every other non-blank line is a row: its first cell is the key (a row with an empty key
// is skipped), the cells after it the texts in the header's order; a short row has fewer texts, cells
// beyond the header are dropped. Cells are not trimmed. A double-quoted run keeps its commas and loses
// its quotes (an unclosed quote stays as it is). CRLF line ends read as LF.
//
// Linear in the text's length. Threads: any (no shared state).

#include <string>
#include <string_view>
#include <vector>

namespace Game
{
struct LocalizationTableText
{
    struct Row
    {
        std::u16string key;
        std::vector<std::u16string> texts; // at most languages.size()
    };
    std::vector<std::u16string> languages;
    std::vector<Row> rows;
};

// False (out empty) when the text has no header line.
bool ReadLocalizationTable(std::u16string_view text, LocalizationTableText& out);
} // namespace Game
