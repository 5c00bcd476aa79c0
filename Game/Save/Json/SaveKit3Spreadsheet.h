#pragma once

// SaveKit3Spreadsheet: a sparse table of text cells addressed by (column, row), saved to and loaded
// from comma-separated text through the JSON save kit's storage locations. Text cells are stored as
// they are; other values as their JSON text. A cell holding a quote, a comma or a line feed is
// written between quotes, its quotes doubled.
//
// Saving writes every cell of the rectangle the table spans, so a table whose rectangle passes
// `kSaveKit3SpreadsheetMaxCells` is refused instead of writing (and allocating) without bound.
// Operations log and return false on failure, like SaveKit3's. One owner thread.

#include "Game/Save/Json/SaveKit3.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

inline constexpr std::int64_t kSaveKit3SpreadsheetMaxCells = 1 << 24;

class SaveKit3Spreadsheet
{
public:
    std::int32_t ColumnCount() const { return m_Cols; }
    std::int32_t RowCount() const { return m_Rows; }

    template <typename T>
    bool SetCell(std::int32_t column, std::int32_t row, const T& value)
    {
        if constexpr (std::is_convertible_v<const T&, std::string_view>)
            return SetCellString(column, row, std::string(std::string_view(value)));
        else
            return savekit3_detail::Guard(false, [&] {
                return SetCellString(column, row, ValueText(SaveKit3TypeRegistry::GetOrCreate<T>(), &value));
            });
    }
    // False (logged) for a negative index or one at the largest 32-bit value.
    bool SetCellString(std::int32_t column, std::int32_t row, std::string text);
    // The cell's text; none for a cell never set.
    std::optional<std::string> GetCellString(std::int32_t column, std::int32_t row) const;

    // Adds the cells of the target's text (cells of the same address are replaced).
    bool Load(const SaveKit3Settings& settings);
    bool Load(const std::string& path) { return Load(SaveKit3Settings(path)); }
    bool Save(const SaveKit3Settings& settings, bool append = false);
    bool Save(const std::string& path, bool append = false) { return Save(SaveKit3Settings(path), append); }

private:
    static std::string ValueText(const SaveKit3Type& type, const void* value);
    void Parse(const std::string& text);

    std::int32_t m_Cols = 0;
    std::int32_t m_Rows = 0;
    std::map<std::pair<std::int32_t, std::int32_t>, std::string> m_Cells; // (row, column)
};
