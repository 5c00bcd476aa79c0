#include "Game/Services/LocalizationTable.h"

namespace Game
{
namespace
{
// The cell literals: a quoted run loses its quotes (the removed literal), and its commas (the
// protected literal) are held as a placeholder no text uses until the row is split.
constexpr char16_t kRemoved = u'"';
constexpr char16_t kProtected = u',';
constexpr char16_t kPlaceholder = u'\uFDD0'; // a noncharacter: never part of a text
constexpr char16_t kSeparator = u',';

// CRLF becomes LF, then every double-quoted run (a quote, no quote, a quote) loses its quotes and
// holds its commas as the placeholder. One pass: a quoted run is rewritten where it stands, which is
// what replacing each run's occurrences in the whole text would give, without a search per run.
std::u16string Prepared(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size())
    {
        const char16_t c = text[i];
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
        {
            ++i;
            continue;
        }
        if (c != kRemoved)
        {
            out.push_back(c);
            ++i;
            continue;
        }
        const std::size_t close = text.find(kRemoved, i + 1);
        if (close == std::u16string_view::npos)
        {
            for (; i < text.size(); ++i) // an unclosed quote: the rest as it is (CRLF still read as LF)
                if (!(text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n'))
                    out.push_back(text[i]);
            break;
        }
        for (std::size_t j = i + 1; j < close; ++j)
        {
            if (text[j] == u'\r' && j + 1 < close && text[j + 1] == u'\n')
                continue;
            out.push_back(text[j] == kProtected ? kPlaceholder : text[j]);
        }
        i = close + 1;
    }
    return out;
}

std::u16string Restored(std::u16string_view cell)
{
    std::u16string out(cell);
    for (char16_t& c : out)
        if (c == kPlaceholder)
            c = kProtected;
    return out;
}

bool IsWhiteSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r') || c == u'\u00A0' || c == u'\u2028' || c == u'\u2029' ||
           c == u'\u3000' || c == u'\uFEFF' || c == u'\u0085' || c == u'\u1680' || c == u'\u202F' ||
           c == u'\u205F' || (c >= u'\u2000' && c <= u'\u200A');
}

std::u16string_view Trimmed(std::u16string_view text)
{
    while (!text.empty() && IsWhiteSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsWhiteSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// The cells of a line, at most `limit` of them (the rest is dropped unread).
std::vector<std::u16string_view> Cells(std::u16string_view line, std::size_t limit)
{
    std::vector<std::u16string_view> cells;
    std::size_t start = 0;
    while (cells.size() < limit)
    {
        const std::size_t end = line.find(kSeparator, start);
        cells.push_back(
            line.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start));
        if (end == std::u16string_view::npos)
            break;
        start = end + 1;
    }
    return cells;
}
} // namespace

bool ReadLocalizationTable(std::u16string_view text, LocalizationTableText& out)
{
    out = LocalizationTableText();
    const std::u16string prepared = Prepared(text);
    const std::u16string_view all(prepared);
    bool haveHeader = false;
    std::size_t columns = 0;
    std::size_t start = 0;
    while (start <= all.size())
    {
        const std::size_t end = all.find(u'\n', start);
        const std::u16string_view line =
            all.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
        start = end == std::u16string_view::npos ? all.size() + 1 : end + 1;
        if (line.empty())
            continue;
        if (!haveHeader)
        {
            haveHeader = true;
            const std::vector<std::u16string_view> header = Cells(Trimmed(line), std::u16string_view::npos);
            columns = header.size();
            for (std::size_t j = 1; j < header.size(); ++j)
                out.languages.push_back(Restored(header[j]));
            continue;
        }
        const std::vector<std::u16string_view> cells = Cells(line, columns);
        if (cells[0].empty())
            continue;
        LocalizationTableText::Row row;
        row.key = Restored(cells[0]);
        for (std::size_t j = 1; j < cells.size(); ++j)
            row.texts.push_back(Restored(cells[j]));
        out.rows.push_back(std::move(row));
    }
    return haveHeader;
}
} // namespace Game
