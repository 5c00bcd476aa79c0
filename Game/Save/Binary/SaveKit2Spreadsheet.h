#pragma once

// SaveKit2Spreadsheet: a table of text cells addressed by (column, row) that the tagged binary kit
// writes out as comma-separated text through its writer and storage (raw bytes: no tags, no entry
// framing). It only writes. A cell holding a quote has it doubled; one holding a comma or a line
// break is then enclosed in quotes. Every row, a missing one included, ends with a line feed.
// Rows and cells are dense lists, so an index past `kSaveKit2SpreadsheetMaxIndex` (or a negative
// one) is refused with a logged error instead of allocating without bound. One owner thread.

#include "Game/Save/Binary/SaveKit2Settings.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

inline constexpr std::int32_t kSaveKit2SpreadsheetMaxIndex = 1 << 20;

class SaveKit2SpreadsheetRow
{
public:
    void Set(std::int32_t column, std::string text);
    // None for a cell never set.
    std::optional<std::string> Get(std::int32_t column) const;
    std::size_t CellCount() const { return m_Cells.size(); }
    // The cell's bytes as written: none for a missing or empty cell.
    static std::string Escape(const std::optional<std::string>& cell);
    const std::vector<std::optional<std::string>>& Cells() const { return m_Cells; }
    std::string ToString() const;

private:
    std::vector<std::optional<std::string>> m_Cells;
};

class SaveKit2Spreadsheet
{
public:
    bool append = false;

    // False (logged) for an index outside 0 to kSaveKit2SpreadsheetMaxIndex.
    bool SetCell(std::int32_t column, std::int32_t row, std::string text);
    template <typename Number>
    bool SetCell(std::int32_t column, std::int32_t row, Number value) requires std::is_arithmetic_v<Number>
    {
        return SetCell(column, row, std::to_string(value));
    }
    std::optional<std::string> GetCell(std::int32_t column, std::int32_t row) const;
    std::size_t RowCount() const { return m_Rows.size(); }

    // Writes the table to the target (replacing it, or appending when `append` is set); false
    // (after the kit's error report) when the target cannot be written.
    bool Save(const std::string& identifier) const;
    bool Save(const std::string& identifier, const SaveKit2Settings& settings) const;
    // The bytes Save writes.
    std::string Text() const;
    std::string ToString() const;

private:
    std::vector<std::unique_ptr<SaveKit2SpreadsheetRow>> m_Rows;
};
