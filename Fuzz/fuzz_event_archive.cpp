// Feeds arbitrary bytes to the event archive's block reader as one block folder: two 32-bit
// little-endian lengths and a 16-bit read-buffer size, then the "e" bytes, the "s" bytes and the
// rest as "g". The block is loaded; a load that succeeds gives items without line ends, no more of
// them than "e" has line ends, and a save of what was loaded loads back to the same items.
//
// Seeds are made by our own writer: with EVENT_ARCHIVE_SEED_DIR set, the target saves blocks
// through the archive and writes each block folder's files as a seed (the checked-in corpus is
// Fuzz/corpus/fuzz_event_archive).
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Modules/CloudWebServices/Public/EventArchive.h"
#include "Modules/CloudWebServices/Public/EventArchiveFiles.h"
#include "Runtime/Logging/LogSystem.h"

using namespace RazezAraruz::CloudWebService;

namespace
{
std::string g_Folder;
const char* const kBlockName = "170000000000007.00000000";

bool WriteBytes(const std::string& path, const uint8_t* bytes, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool ok = std::fwrite(bytes, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

std::string ReadAll(const std::string& path)
{
    std::string out;
    ReadWholeFile(path, kMaxEventFileBytes, out);
    return out;
}

void AppendU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Blocks written by EventBlock::Save from items of every shape the producers make.
bool WriteSeeds(const char* folder)
{
    char pattern[] = "/tmp/event-archive-seeds-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return false;
    const std::string work = pattern;
    struct Seed
    {
        const char* session;
        const char* key;
        std::vector<std::pair<std::string, uint32_t>> items;
        uint16_t bufferSize;
    };
    const Seed seeds[] = {
        {"{\"sessionid\":1}", "", {{"{\"type\":\"a\",\"msg\":{}}", 0}, {"{\"type\":\"b\"}", 2}}, 2048},
        {"{\"s\":2}", "2", {{"{\"type\":\"v.v1\",\"msg\":{\"x\":1}}", 1}}, 7},
        {"{\"s\":3}", "3|https://example.invalid/e", {{"{\"type\":\"c\"}", 0}, {"(5)x", 0}, {"", 4}}, 1},
    };
    int index = 0;
    for (const Seed& seed : seeds)
    {
        EventArchive archive;
        archive.Initialize(work, nullptr);
        EventBlock& block = archive.GetBlock(0);
        // Items go in through the loader's own path: a block folder written by hand, loaded, saved.
        std::string events;
        for (const auto& item : seed.items)
            events += "(" + std::to_string(item.second) + ")" + item.first + "\n";
        const std::string path = work + "/" + kBlockName;
        if (!CreateFolderIfMissing(path) || !WriteFileAtomically(path + "/e", events) ||
            !WriteFileAtomically(path + "/s", seed.session) ||
            (seed.key[0] != '\0' && !WriteFileAtomically(path + "/g", seed.key)))
            return false;
        char buffer[64];
        if (!block.Load(kBlockName, buffer, sizeof(buffer)))
            return false;
        // Saved by the archive's writer (flags 0 drop their prefix where it is not needed).
        archive.RemoveItems(block, 0);
        std::filesystem::remove(path + "/e");
        if (!block.Save())
            return false;
        const std::string e = ReadAll(path + "/e");
        const std::string s = ReadAll(path + "/s");
        const std::string g = ReadAll(path + "/g");
        std::vector<uint8_t> bytes;
        AppendU32(bytes, static_cast<uint32_t>(e.size()));
        AppendU32(bytes, static_cast<uint32_t>(s.size()));
        bytes.push_back(static_cast<uint8_t>(seed.bufferSize));
        bytes.push_back(static_cast<uint8_t>(seed.bufferSize >> 8));
        bytes.insert(bytes.end(), e.begin(), e.end());
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.insert(bytes.end(), g.begin(), g.end());
        FuzzWriteSeedBytes(folder, index++, bytes);
        block.Reset();
        std::filesystem::remove_all(path);
    }
    std::filesystem::remove_all(work);
    return true;
}

struct Snapshot
{
    std::vector<std::string> texts;
    std::vector<uint32_t> flags;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const EventBlock& block)
{
    Snapshot snapshot;
    for (const EventItem* item : block.GetItems())
    {
        snapshot.texts.push_back(item->text);
        snapshot.flags.push_back(item->flags);
    }
    return snapshot;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzWriteSeedsIfAsked("EVENT_ARCHIVE_SEED_DIR", WriteSeeds);
    SetConsoleHook(&FuzzQuietConsole);
    char pattern[] = "/tmp/fuzz-event-archive-XXXXXX";
    FuzzRequire(mkdtemp(pattern) != nullptr);
    g_Folder = pattern;
    std::atexit([] { std::filesystem::remove_all(g_Folder); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzRecordReader reader{data, size};
    uint32_t eventsSize = 0;
    uint32_t sessionSize = 0;
    uint16_t bufferSize = 0;
    if (!reader.Read(eventsSize) || !reader.Read(sessionSize) || !reader.Read(bufferSize))
        return 0;
    const size_t left = size - reader.at;
    const size_t e = std::min<size_t>(eventsSize, left);
    const size_t s = std::min<size_t>(sessionSize, left - e);
    const uint8_t* bytes = data + reader.at;
    const std::string path = g_Folder + "/" + kBlockName;
    std::filesystem::remove_all(path);
    FuzzRequire(CreateFolderIfMissing(path));
    FuzzRequire(WriteBytes(path + "/e", bytes, e));
    FuzzRequire(WriteBytes(path + "/s", bytes + e, s));
    if (left - e - s > 0)
        FuzzRequire(WriteBytes(path + "/g", bytes + e + s, left - e - s));

    EventArchive archive;
    FuzzRequire(archive.Initialize(g_Folder, nullptr));
    EventBlock& block = archive.GetBlock(0);
    std::vector<char> buffer(std::max<size_t>(bufferSize % 4096, 1));
    if (!block.Load(kBlockName, buffer.data(), buffer.size()))
    {
        // Only a block with neither "e" nor "s" bytes fails here, and it has no items.
        FuzzRequire(e == 0 && s == 0 && block.GetItems().empty());
        return 0;
    }
    const size_t lineEnds = static_cast<size_t>(std::count(bytes, bytes + e, '\n'));
    FuzzRequire(block.GetItems().size() <= lineEnds);
    for (const EventItem* item : block.GetItems())
        FuzzRequire(item->text.find('\n') == std::string::npos);
    FuzzRequire(block.GetSessionHeader() == std::string(reinterpret_cast<const char*>(bytes + e), s));
    FuzzRequire(block.GetGroupKey() ==
                std::string(reinterpret_cast<const char*>(bytes + e + s), left - e - s));

    // What was loaded, saved and loaded again, is the same.
    const Snapshot first = Take(block);
    archive.RemoveItems(block, 0);
    std::filesystem::remove(path + "/e");
    FuzzRequire(block.Save());
    FuzzRequire(block.Load(kBlockName, buffer.data(), buffer.size()) || first.texts.empty());
    FuzzRequire(Take(block) == first);
    block.Reset();
    return 0;
}
