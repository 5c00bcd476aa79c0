// Feeds arbitrary bytes to the save kit's comma-separated spreadsheet loader. It may not crash, hang
// or allocate past its bound; a table that loads and saves is checked: loaded again it has the same
// size and the same text in every cell that was set.
//
// Seeds are made by our own writer: with SAVECSV_SEED_DIR set, the target writes its seed files into
// that folder and exits (the checked-in corpus is Fuzz/corpus/fuzz_save_csv).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Game/Save/Json/SaveKit3Spreadsheet.h"
#include "Game/Save/Json/SaveKit3Stream.h"

namespace
{
// The input as a resource, the saved text in the preference store held in memory.
class FuzzServices final : public SaveKit3Services
{
public:
    bool LoadTextAsset(const std::string&, std::vector<std::uint8_t>& bytes) override
    {
        bytes = input;
        return !bytes.empty();
    }
    bool LoadDefaults(SaveKit3Settings& defaults) override
    {
        defaults = SaveKit3Settings::BuiltInDefaults();
        return true;
    }
    std::vector<std::uint8_t> input;
};

FuzzServices& Services()
{
    static FuzzServices services;
    return services;
}

SaveKit3Settings At(SaveKit3Location location, const char* path)
{
    SaveKit3Settings settings(false);
    settings.location = location;
    settings.path = path;
    return settings;
}

void WriteSeeds(const char* folder)
{
    SaveKit3Spreadsheet sheet;
    sheet.SetCell(0, 0, std::string("name"));
    sheet.SetCell(1, 0, std::string("say \"hi\", then\nleave"));
    sheet.SetCell(3, 1, 2.5);
    sheet.SetCell(0, 2, std::vector<int>{1, 2});
    sheet.Save(At(SaveKit3Location::kPlayerPrefs, "seed"));
    std::vector<std::uint8_t> bytes = SaveKit3PlayerPrefsStream::GetData("seed");
    std::string path = std::string(folder) + "/table";
    if (FILE* out = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetSaveKit3Services(&Services());
    FuzzWriteSeedsIfAsked("SAVECSV_SEED_DIR", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Services().input.assign(data, data + size);
    SaveKit3Spreadsheet sheet;
    if (!sheet.Load(At(SaveKit3Location::kResources, "in.bytes")))
        return 0;
    if (static_cast<std::int64_t>(sheet.ColumnCount()) * sheet.RowCount() > (1 << 20))
        return 0; // valid, but too slow to write on every run
    SaveKit3::DeleteFile(At(SaveKit3Location::kPlayerPrefs, "out"));
    FuzzRequire(sheet.Save(At(SaveKit3Location::kPlayerPrefs, "out")));
    SaveKit3Spreadsheet back;
    if (!back.Load(At(SaveKit3Location::kPlayerPrefs, "out")))
    {
        // Only the one-empty-cell table writes no text (an empty write stores no entry).
        FuzzRequire(sheet.ColumnCount() == 1 && sheet.RowCount() == 1 && sheet.GetCellString(0, 0) == "");
        return 0;
    }
    FuzzRequire(back.ColumnCount() == sheet.ColumnCount() && back.RowCount() == sheet.RowCount());
    for (std::int32_t row = 0; row < sheet.RowCount(); ++row)
        for (std::int32_t column = 0; column < sheet.ColumnCount(); ++column)
            if (std::optional<std::string> cell = sheet.GetCellString(column, row))
                FuzzRequire(back.GetCellString(column, row) == cell);
    return 0;
}
