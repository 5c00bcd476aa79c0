// Feeds arbitrary bytes to the game-services kit's store reader (the fake service's JSON file in
// the persistent folder). It may refuse them but never crash, hang or allocate past what the text
// describes; a refused text leaves the store empty.
//
// Seeds are made by our own writer: with GAME_KIT_STORE_SEED_DIR set, the target writes the store
// of a few achievements and scores into that folder and exits (the checked-in corpus is
// Fuzz/corpus/fuzz_game_kit_store).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Fuzz/FuzzEntry.h"
#include "GameKit/GameKit.h"

namespace
{
void WriteSeeds(const char* folder)
{
    const char* const stores[] = {
        R"({"achievements":[],"scores":[]})",
        R"({"achievements":[{"identifier":"level.1","percentComplete":40,"lastReportedDate":1700000000,)"
        R"("showsCompletionBanner":true},{"identifier":"level.2","percentComplete":100,"lastReportedDate":1}],)"
        R"("scores":[{"leaderboardIdentifier":"high","playerID":"G:1000000001","value":1234,"date":1700000000}]})",
    };
    int index = 0;
    for (const char* text : stores)
    {
        // Through the kit's own reader and writer, so the seed is what the kit writes.
        gk::StoreFromJson(text, std::char_traits<char>::length(text));
        const std::string written = gk::StoreToJson();
        const std::string path = std::string(folder) + "/seed" + std::to_string(index++);
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr)
            std::exit(1);
        std::fwrite(written.data(), 1, written.size(), file);
        std::fclose(file);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzWriteSeedsIfAsked("GAME_KIT_STORE_SEED_DIR", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!gk::StoreFromJson(reinterpret_cast<const char*>(data), size))
        return 0;
    // A store that was read writes a text the reader takes again.
    const std::string written = gk::StoreToJson();
    if (!gk::StoreFromJson(written.data(), written.size()))
        std::abort();
    return 0;
}
