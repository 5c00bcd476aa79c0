// Feeds arbitrary bytes to the archive storage reader as an archive file: the header, block table
// and directory are parsed, then every member is read whole and in pieces (an older web stream
// first yields its directory from the stream's start). Any crash, sanitizer report or hang is a
// finding; a rejected archive is the normal outcome.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Runtime/File/ArchiveStorageReader.h"
#include "Runtime/File/FileEntry.h"

namespace
{
// Bytes read per input at most, so a huge claimed member cannot make one run slow.
constexpr uint64_t kReadBudget = 4u << 20;
constexpr size_t kChunk = 48 * 1024;

// The input file, made once per process and removed at exit (a plain array: no destructor runs first).
char g_InputPath[] = "/tmp/fuzz_archive-XXXXXX";

const char* InputPath()
{
    static const bool made = []
    {
        const int fd = mkstemp(g_InputPath);
        if (fd < 0)
            return false;
        close(fd);
        std::atexit([] { unlink(g_InputPath); });
        return true;
    }();
    return made ? g_InputPath : nullptr;
}

bool WriteInput(const uint8_t* data, size_t size)
{
    FILE* file = InputPath() != nullptr ? std::fopen(InputPath(), "wb") : nullptr;
    if (file == nullptr)
        return false;
    const bool ok = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

void ReadMembers(ArchiveStorageReader& reader, std::vector<uint8_t>& buffer)
{
    size_t got = 0;
    if (!reader.IsDirectoryRead())
        reader.ReadData(0, buffer.size(), buffer.data(), got);
    if (!reader.IsDirectoryRead())
        return;
    uint64_t budget = kReadBudget;
    for (const ArchiveStorageNode& node : reader.GetNodes())
    {
        for (uint64_t at = 0; at < node.size && budget > 0;)
        {
            const size_t n = static_cast<size_t>(std::min<uint64_t>({node.size - at, kChunk, budget}));
            if (!reader.ReadData(node.offset + at, n, buffer.data(), got) || got == 0)
                break;
            at += got;
            budget -= got;
        }
        // A small read in the middle goes through the block cache.
        if (node.size > 2)
            reader.ReadData(node.offset + node.size / 2, 1, buffer.data(), got);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!WriteInput(data, size))
        return 0;
    static std::vector<uint8_t> buffer(kChunk);
    ArchiveStorageReader* reader = ArchiveStorageReader::Create(kMemFile);
    FileEntry entry(InputPath());
    if (reader->OpenArchive(entry, 0, true) == ArchiveParseResult::kSuccess)
    {
        ReadMembers(*reader, buffer);
        reader->ReleaseFile();
    }
    reader->Release();
    return 0;
}
