#pragma once
// Writes archive files in every layout the archive storage reader takes: "DurezFS" (also under the
// "DurezWeb" signature with version 6), the older "DurezWeb" LZMA stream, "DurezRaw" and
// "DurezArchive". Members are laid out in the order they are added as one data stream, cut into
// blocks of blockSize bytes, each stored, LZ4, LZ4HC or LZMA compressed (a block that does not shrink
// is stored). Used by tests, fuzz seeds, benchmarks and the data builder; one writer per thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class ArchiveWriterKind
{
    kFS,        // "DurezFS"
    kWebFS,     // "DurezWeb" signature, version 6, "DurezFS" layout
    kWebStream, // older "DurezWeb": one LZMA stream holding the directory and the data
    kRawStream, // "DurezRaw": one stored stream holding the directory and the data
    kArchive,   // "DurezArchive"
};

enum class ArchiveWriterCompression : uint32_t
{
    kStored = 0,
    kLzma = 1,
    kLz4 = 2,
    kLz4HC = 3,
};

struct ArchiveWriterOptions
{
    ArchiveWriterKind kind = ArchiveWriterKind::kFS;
    // "DurezFS" versions up to 6; older "DurezWeb"/"DurezRaw" any (2, 3 and 4 add fields).
    uint32_t formatVersion = 6;
    std::string minimumVersion = "5.x.x";
    std::string engineVersion = "2018.2.18f1";
    ArchiveWriterCompression blockCompression = ArchiveWriterCompression::kLz4;
    ArchiveWriterCompression blocksInfoCompression = ArchiveWriterCompression::kStored;
    uint32_t blockSize = 128 * 1024;
    bool directoryInBlocksInfo = true; // header flag 0x40 ("DurezFS")
    bool blocksInfoAtEnd = false;      // header flag 0x80 ("DurezFS")
    bool streamedBlocks = false;       // block flag 0x40: decoded in windows (LZMA and stored)
};

class ArchiveWriter
{
public:
    explicit ArchiveWriter(const ArchiveWriterOptions& options = ArchiveWriterOptions()) : m_Options(options)
    {
    }

    // flags as stored in the node ("DurezFS", "DurezArchive"); the older streams derive them.
    void AddFile(const std::string& path, const void* data, size_t size, uint32_t flags = 0);
    void AddFile(const std::string& path, const std::string& text, uint32_t flags = 0)
    {
        AddFile(path, text.data(), text.size(), flags);
    }
    void AddDirectory(const std::string& path);

    // The whole archive; false (message on stderr) when a block cannot be compressed.
    bool Write(std::vector<uint8_t>& out) const;
    bool WriteFile(const std::string& path) const;

private:
    struct Member
    {
        std::string path;
        std::vector<uint8_t> data;
        uint32_t flags;
    };
    struct Block
    {
        uint32_t uncompressedSize;
        uint16_t flags;
        std::vector<uint8_t> bytes;
    };

    std::vector<uint8_t> DataStream(uint64_t base) const;
    bool MakeBlocks(const std::vector<uint8_t>& stream, std::vector<Block>& blocks) const;
    bool WriteFS(std::vector<uint8_t>& out) const;
    bool WriteOlderStream(std::vector<uint8_t>& out) const;
    bool WriteArchive(std::vector<uint8_t>& out) const;

    ArchiveWriterOptions m_Options;
    std::vector<Member> m_Members;
};

// Compresses data as one archive block (LZMA: the 5 properties bytes, then the stream without an end
// mark). False when the compressor fails.
bool ArchiveWriterCompress(ArchiveWriterCompression compression, const uint8_t* data, size_t size,
                           std::vector<uint8_t>& out);
