// The game's text-data library against established readers doing the same work, in one run:
//   JsonParse   a 256 KiB store (objects of names, lists of lines, numbers and flags, nested two
//               deep) read into a tree (Engine: JsonParser over UTF-16 text, as the console reads its
//               stored text; RapidJson: a DOM parse of the same store as UTF-8, its own encoding)
//   JsonScan    the same store split into tokens only (Engine: the JSON tokenizer's token list;
//               RapidJsonReader: the SAX reader with a handler that does nothing)
//   TableParse  a comma-separated table of 2,000 rows of 17 cells, some quoted with commas inside,
//               read into rows of cells (Engine: TableParser over UTF-16 text; LibCsv: libcsv's
//               parser with callbacks that build the same rows of strings from UTF-8)
// Goals: JSON within 3x of RapidJSON's DOM, the scan within 2x of its reader, tables within 1.5x of
// libcsv.

#include <benchmark/benchmark.h>

#include <csv.h>
#include <rapidjson/document.h>
#include <rapidjson/reader.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Game/TextData/Json.h"
#include "Game/TextData/TextTable.h"
#include "Game/TextData/TextTokenizer.h"

namespace
{
// A store like the console's and the game's own: macros with their lines, history entries, and
// settings objects with numbers and flags.
std::string MakeStore(std::size_t targetBytes)
{
    std::string text = "{\"macros\":[";
    int i = 0;
    while (text.size() < targetBytes)
    {
        if (i > 0)
            text += ",";
        text += "{\"name\":\"macro" + std::to_string(i) + "\",\"commands\":[";
        for (int k = 0; k < 6; ++k)
            text += std::string(k > 0 ? "," : "") + "\"echo line " + std::to_string(k) + " of " +
                    std::to_string(i) + " info\"";
        text += "],\"settings\":{\"volume\":" + std::to_string(i % 100) +
                ".5,\"enabled\":" + (i % 2 == 0 ? "true" : "false") + ",\"level\":" + std::to_string(i * 7) +
                "}}";
        ++i;
    }
    text += "],\"entries\":[\"list all\",\"clearhistory\"]}";
    return text;
}

std::string MakeTable(int rows, int columns)
{
    std::string text;
    for (int c = 0; c < columns; ++c)
        text += (c > 0 ? "," : "") + std::string(c == 0 ? "Key" : "Language") + std::to_string(c);
    text += "\r\n";
    for (int r = 0; r < rows; ++r)
    {
        for (int c = 0; c < columns; ++c)
        {
            if (c > 0)
                text += ",";
            if ((r + c) % 5 == 0)
                text += "\"Text " + std::to_string(r) + ", cell " + std::to_string(c) + "\"";
            else
                text += "Text" + std::to_string(r) + "_" + std::to_string(c);
        }
        text += "\r\n";
    }
    return text;
}

const std::string& Store()
{
    static const std::string store = MakeStore(256 * 1024);
    return store;
}

const std::u16string& StoreUtf16()
{
    static const std::u16string store = Game::FromUtf8(Store());
    return store;
}

const std::string& Table()
{
    static const std::string table = MakeTable(2000, 17);
    return table;
}

const std::u16string& TableUtf16()
{
    static const std::u16string table = Game::FromUtf8(Table());
    return table;
}

void BM_JsonParse_Engine(benchmark::State& state)
{
    const std::u16string& text = StoreUtf16();
    for (auto _ : state)
    {
        std::unique_ptr<Game::JsonObject> object = Game::JsonParser::ParseText(text);
        benchmark::DoNotOptimize(object.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Store().size()));
}
BENCHMARK(BM_JsonParse_Engine)->Name("JsonParse/Engine")->Unit(benchmark::kMicrosecond);

void BM_JsonParse_RapidJson(benchmark::State& state)
{
    const std::string& text = Store();
    for (auto _ : state)
    {
        rapidjson::Document document;
        document.Parse(text.c_str(), text.size());
        if (document.HasParseError())
            state.SkipWithError("the store does not parse");
        benchmark::DoNotOptimize(&document);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonParse_RapidJson)->Name("JsonParse/RapidJson")->Unit(benchmark::kMicrosecond);

void BM_JsonScan_Engine(benchmark::State& state)
{
    const std::u16string& text = StoreUtf16();
    Game::JsonTokenizer tokenizer;
    for (auto _ : state)
    {
        Game::TokenList tokens = tokenizer.Tokenize(text).Flush();
        benchmark::DoNotOptimize(tokens.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Store().size()));
}
BENCHMARK(BM_JsonScan_Engine)->Name("JsonScan/Engine")->Unit(benchmark::kMicrosecond);

void BM_JsonScan_RapidJsonReader(benchmark::State& state)
{
    const std::string& text = Store();
    for (auto _ : state)
    {
        rapidjson::Reader reader;
        rapidjson::BaseReaderHandler<> handler;
        rapidjson::StringStream stream(text.c_str());
        if (reader.Parse(stream, handler).IsError())
            state.SkipWithError("the store does not parse");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonScan_RapidJsonReader)->Name("JsonScan/RapidJsonReader")->Unit(benchmark::kMicrosecond);

void BM_TableParse_Engine(benchmark::State& state)
{
    const std::u16string& text = TableUtf16();
    for (auto _ : state)
    {
        std::unique_ptr<Game::TextTable> table = Game::TableParser::ParseText(text);
        if (table == nullptr || table->RowCount() != 2000)
            state.SkipWithError("the table does not read");
        benchmark::DoNotOptimize(table.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Table().size()));
}
BENCHMARK(BM_TableParse_Engine)->Name("TableParse/Engine")->Unit(benchmark::kMicrosecond);

struct CsvRows
{
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
};

void OnCsvField(void* field, std::size_t length, void* data)
{
    static_cast<CsvRows*>(data)->row.emplace_back(static_cast<const char*>(field), length);
}

void OnCsvRow(int, void* data)
{
    auto* rows = static_cast<CsvRows*>(data);
    rows->rows.push_back(std::move(rows->row));
    rows->row.clear();
}

void BM_TableParse_LibCsv(benchmark::State& state)
{
    const std::string& text = Table();
    for (auto _ : state)
    {
        csv_parser parser;
        if (csv_init(&parser, CSV_APPEND_NULL) != 0)
        {
            state.SkipWithError("libcsv did not start");
            break;
        }
        CsvRows rows;
        csv_parse(&parser, text.data(), text.size(), &OnCsvField, &OnCsvRow, &rows);
        csv_fini(&parser, &OnCsvField, &OnCsvRow, &rows);
        csv_free(&parser);
        if (rows.rows.size() != 2001)
            state.SkipWithError("the table does not read");
        benchmark::DoNotOptimize(rows.rows.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TableParse_LibCsv)->Name("TableParse/LibCsv")->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
