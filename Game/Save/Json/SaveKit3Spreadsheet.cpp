/*
 * Turns a sparse map of text cells into comma-separated text and back. Setting a cell stores its
 * text and widens the table's extent; values that are not text first become JSON through a writer
 * on a memory stream. Save walks the whole rectangle in row order, fills one buffer and hands it
 * to a stream for the chosen location; Load reads such a stream and parses it over a copy of the
 * table. Errors raised inside the public operations end at Guard, which gives false.
 */
#include "Game/Save/Json/SaveKit3Spreadsheet.h"

#include "Game/Save/Json/SaveKit3Stream.h"
#include "Game/Save/Json/SaveKit3Text.h"

#include <limits>

using savekit3_detail::Guard;

namespace
{
// An extent is the index plus one, so the top index must leave room for that addition: 2147483646
// gives a count of 2147483647, still a valid 32-bit value.
constexpr std::int32_t kLargestIndex = std::numeric_limits<std::int32_t>::max() - 1;

// Doubles each quote while copying, and wraps the result only if a quote, comma or line feed was
// seen: a,"b" becomes "a,""b""", while plain text stays bare. Parse undoes exactly this.
std::string Escape(const std::string& text)
{
    std::string out;
    bool quote = false;
    for (char c : text)
    {
        if (c == '"')
            out += '"';
        quote = quote || c == '"' || c == ',' || c == '\n';
        out += c;
    }
    return quote ? "\"" + out + "\"" : out;
}
} // namespace

std::string SaveKit3Spreadsheet::ValueText(const SaveKit3Type& type, const void* value)
{
    SaveKit3Settings settings;
    settings.location = SaveKit3Location::kMemory;
    settings.encryptionType = SaveKit3EncryptionType::kNone;
    settings.referenceMode = SaveKit3ReferenceMode::kByValue;
    std::unique_ptr<SaveKit3Writer> writer =
        SaveKit3Writer::Create(std::make_unique<SaveKit3Stream>(), settings, false, false);
    writer->WriteTyped(type, value);
    writer->Dispose();
    const std::vector<std::uint8_t>& bytes = writer->Stream().Bytes();
    return std::string(bytes.begin(), bytes.end());
}

bool SaveKit3Spreadsheet::SetCellString(std::int32_t column, std::int32_t row, std::string text)
{
    return Guard(false, [&] {
        if (column < 0 || row < 0 || column > kLargestIndex || row > kLargestIndex)
            SaveKit3Raise(SaveKit3ErrorKind::kArgument, "The cell (" + std::to_string(column) + ", " +
                                                            std::to_string(row) + ") is outside the table.");
        m_Cells[{row, column}] = std::move(text);
        m_Cols = std::max(m_Cols, column + 1);
        m_Rows = std::max(m_Rows, row + 1);
        return true;
    });
}

std::optional<std::string> SaveKit3Spreadsheet::GetCellString(std::int32_t column, std::int32_t row) const
{
    // A lookup separates a cell never set from one set to empty text, which comes back as an empty
    // string.
    auto it = m_Cells.find({row, column});
    if (it == m_Cells.end())
        return std::nullopt;
    return it->second;
}

void SaveKit3Spreadsheet::Parse(const std::string& text)
{
    std::int32_t row = 0;
    std::int32_t column = 0;
    std::string value;
    std::size_t i = 0;
    // The end of the text closes a cell just as a separator does. Empty text therefore sets an
    // empty cell at (0, 0), and a final line feed adds a row with one empty cell. A carriage
    // return is ordinary cell text.
    for (;;)
    {
        bool atEnd = i >= text.size();
        char c = atEnd ? '\0' : text[i++];
        if (!atEnd && c == '"')
        {
            // A quoted part: up to a quote not followed by another; a doubled quote is one quote.
            while (i < text.size())
            {
                char q = text[i++];
                if (q == '"')
                {
                    if (i < text.size() && text[i] == '"')
                        ++i;
                    else
                        break;
                }
                value += q;
            }
            continue;
        }
        if (!atEnd && c != ',' && c != '\n')
        {
            value += c;
            continue;
        }
        // SetCellString has its own Guard and reports a bad index as false, so the failure is
        // raised again here to stop the parse and reach Load's Guard.
        if (!SetCellString(column, row, std::move(value)))
            SaveKit3Raise(SaveKit3ErrorKind::kFormat, "The comma-separated text has more cells than a table holds.");
        value.clear();
        if (atEnd)
            return;
        if (c == ',')
            ++column;
        else
        {
            ++row;
            column = 0;
        }
    }
}

bool SaveKit3Spreadsheet::Load(const SaveKit3Settings& settings)
{
    return Guard(false, [&] {
        std::unique_ptr<SaveKit3Stream> stream = SaveKit3Stream::CreateStream(settings, SaveKit3StreamMode::kRead);
        if (stream == nullptr)
            SaveKit3Raise(SaveKit3ErrorKind::kFileNotFound, "The spreadsheet '" + settings.path + "' does not exist.");
        const std::vector<std::uint8_t>& bytes = stream->Bytes();
        std::string text(bytes.begin(), bytes.end());
        if (!SaveKit3IsValidUtf8(text))
            SaveKit3Raise(SaveKit3ErrorKind::kFormat, "The spreadsheet is not valid UTF-8 text.");
        // Parse into a copy first: a text that fails leaves the table as it was.
        SaveKit3Spreadsheet parsed = *this;
        parsed.Parse(text);
        *this = std::move(parsed);
        return true;
    });
}

bool SaveKit3Spreadsheet::Save(const SaveKit3Settings& settings, bool append)
{
    return Guard(false, [&] {
        // Widened before multiplying, since two 32-bit extents can overflow. The span counts, not
        // the cells set: one cell at (9999, 9999) spans 100000000 and is refused.
        if (static_cast<std::int64_t>(m_Cols) * m_Rows > kSaveKit3SpreadsheetMaxCells)
            SaveKit3Raise(SaveKit3ErrorKind::kArgument, "The spreadsheet spans " + std::to_string(m_Cols) + " x " +
                                                            std::to_string(m_Rows) + " cells, more than is saved.");
        bool exists = append && SaveKit3::FileExists(settings);
        std::unique_ptr<SaveKit3Stream> stream =
            SaveKit3Stream::CreateStream(settings, append ? SaveKit3StreamMode::kAppend : SaveKit3StreamMode::kWrite);
        if (stream == nullptr)
            SaveKit3Raise(SaveKit3ErrorKind::kNotSupported, "The spreadsheet target cannot be written.");
        std::string out;
        // Without this separator the first new row would join the last stored one.
        if (exists)
            out += '\n';
        // The map is ordered by row, then column, the same order as the loops, so one iterator
        // meets each stored cell in turn. A different key order would leave cells unwritten.
        auto cell = m_Cells.begin();
        for (std::int32_t row = 0; row < m_Rows; ++row)
        {
            if (row > 0)
                out += '\n';
            for (std::int32_t column = 0; column < m_Cols; ++column)
            {
                if (column > 0)
                    out += ',';
                if (cell != m_Cells.end() && cell->first == std::make_pair(row, column))
                {
                    out += Escape(cell->second);
                    ++cell;
                }
            }
        }
        stream->Bytes().assign(out.begin(), out.end());
        // Dispose has to come before CommitBackup, which replaces the target with what Dispose
        // stored.
        stream->Dispose();
        if (!append)
            SaveKit3Stream::CommitBackup(settings);
        return true;
    });
}
