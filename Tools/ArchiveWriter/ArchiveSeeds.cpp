/*
 * Builds a fixed set of small archives in memory and saves each one to its own file.
 * MakeArchiveSeeds walks the layout table, gives a fresh ArchiveWriter the same members each time
 * and collects the bytes it returns. WriteArchiveSeeds calls it first and opens files only after
 * the whole set has been built, so a layout that fails to build leaves the folder untouched.
 */
#include "Tools/ArchiveWriter/ArchiveSeeds.h"

#include <cstdio>

#include "Tools/ArchiveWriter/ArchiveWriter.h"

namespace
{
// Text that compresses but does not repeat in short runs, so LZ4 and LZMA both make real matches.
std::string SeedText(size_t size)
{
    static const char* const kWords[] = {"tile ", "board ", "match ", "gem ", "level ", "score "};
    std::string out;
    // A fixed nonzero start makes the text the same on every run. The xorshift steps below never
    // turn a nonzero state into zero, so the sequence cannot get stuck on one word. Each call
    // restarts here, so the 300-byte text equals the first 300 bytes of the 1500-byte one.
    uint32_t x = 2463534242u;
    while (out.size() < size)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out += kWords[x % 6];
    }
    // The loop stops at or past size, so this cuts the last word to give the exact length.
    out.resize(size);
    return out;
}

struct SeedLayout
{
    const char* name;
    ArchiveWriterKind kind;
    uint32_t version;
    ArchiveWriterCompression blocks;
    ArchiveWriterCompression info;
    bool directoryInBlocksInfo;
    bool atEnd;
    bool streamed;
};

constexpr ArchiveWriterCompression kStored = ArchiveWriterCompression::kStored;
constexpr ArchiveWriterCompression kLz4 = ArchiveWriterCompression::kLz4;
constexpr ArchiveWriterCompression kLz4HC = ArchiveWriterCompression::kLz4HC;
constexpr ArchiveWriterCompression kLzma = ArchiveWriterCompression::kLzma;

// Rows are positional and must follow the field order of SeedLayout; the three trailing bools are
// easy to swap unnoticed. The web_ and raw_ rows take their compression from the kind, since the
// writer ignores blocks, info and the bools for them. The name becomes the file name, so a
// duplicate would overwrite an earlier seed.
const SeedLayout kSeedLayouts[] = {
    {"fs_stored", ArchiveWriterKind::kFS, 6, kStored, kStored, true, false, false},
    {"fs_lz4", ArchiveWriterKind::kFS, 6, kLz4, kStored, true, false, false},
    {"fs_lz4hc_info_lz4", ArchiveWriterKind::kFS, 6, kLz4HC, kLz4, true, false, false},
    {"fs_lzma_info_lzma_end", ArchiveWriterKind::kFS, 6, kLzma, kLzma, true, true, false},
    {"fs_streamed_lzma", ArchiveWriterKind::kFS, 6, kLzma, kStored, true, false, true},
    {"fs_streamed_stored", ArchiveWriterKind::kFS, 6, kStored, kStored, true, false, true},
    {"fs_nodir", ArchiveWriterKind::kFS, 6, kLz4, kStored, false, false, false},
    {"webfs", ArchiveWriterKind::kWebFS, 6, kLz4, kStored, true, false, false},
    {"web_v3", ArchiveWriterKind::kWebStream, 3, kLzma, kStored, true, false, true},
    {"web_v4", ArchiveWriterKind::kWebStream, 4, kLzma, kStored, true, false, true},
    {"raw_v2", ArchiveWriterKind::kRawStream, 2, kStored, kStored, true, false, true},
    {"raw_v4", ArchiveWriterKind::kRawStream, 4, kStored, kStored, true, false, true},
    {"archive_lz4", ArchiveWriterKind::kArchive, 5, kLz4, kStored, true, false, false},
    {"archive_lzma", ArchiveWriterKind::kArchive, 5, kLzma, kStored, true, false, false},
    {"archive_streamed_lzma", ArchiveWriterKind::kArchive, 5, kLzma, kStored, true, false, true},
};
} // namespace

std::vector<ArchiveSeedMember> GetArchiveSeedMembers()
{
    return {
        {"level0", SeedText(1500)},
        {"empty", ""},
        {"sub/globalgamemanagers", SeedText(300)},
        {"sub/level0.resS", std::string(200, '\x7f')},
    };
}

bool MakeArchiveSeeds(std::vector<ArchiveSeed>& out)
{
    out.clear();
    const std::vector<ArchiveSeedMember> members = GetArchiveSeedMembers();
    for (const SeedLayout& layout : kSeedLayouts)
    {
        ArchiveWriterOptions options;
        options.kind = layout.kind;
        options.formatVersion = layout.version;
        options.blockCompression = layout.blocks;
        options.blocksInfoCompression = layout.info;
        options.directoryInBlocksInfo = layout.directoryInBlocksInfo;
        options.blocksInfoAtEnd = layout.atEnd;
        options.streamedBlocks = layout.streamed;
        // For example, level0 ends at byte 1500 of the data, inside the third block, which covers
        // bytes 1024 to 1535.
        options.blockSize = 512; // several blocks, and blocks that straddle members
        ArchiveWriter writer(options);
        for (const ArchiveSeedMember& member : members)
            writer.AddFile(member.path, member.data);
        ArchiveSeed seed;
        seed.name = layout.name;
        seed.listsMembers = layout.directoryInBlocksInfo;
        seed.oneStream =
            layout.kind == ArchiveWriterKind::kWebStream || layout.kind == ArchiveWriterKind::kRawStream;
        // On failure out keeps the seeds finished before this one, so callers must go by the
        // return value.
        if (!writer.Write(seed.bytes))
        {
            std::fprintf(stderr, "archive seed %s could not be written\n", layout.name);
            return false;
        }
        out.push_back(std::move(seed));
    }
    return true;
}

bool WriteArchiveSeeds(const std::string& folder)
{
    std::vector<ArchiveSeed> seeds;
    if (!MakeArchiveSeeds(seeds))
        return false;
    for (const ArchiveSeed& seed : seeds)
    {
        const std::string path = folder + "/" + seed.name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr)
        {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return false;
        }
        const bool written = std::fwrite(seed.bytes.data(), 1, seed.bytes.size(), file) == seed.bytes.size();
        // fclose stands first so that the file is closed even after a short write. Its result
        // matters too, because buffered bytes may reach the disk only here.
        if (std::fclose(file) != 0 || !written)
        {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return false;
        }
    }
    return true;
}
