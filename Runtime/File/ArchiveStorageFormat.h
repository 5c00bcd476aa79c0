#pragma once
// The stored layout of archive files and its parser. An archive holds a directory of named members
// whose bytes form one data stream, stored in a sequence of blocks (each stored or compressed). Four
// kinds are told apart by their signature: "DurezFS" (also accepted as "DurezWeb" with format
// version 6), the older "DurezWeb" and "DurezRaw" streams, and "DurezArchive". All integers are
// big-endian; texts are NUL-terminated.
//
// The parser reads through an ArchiveInput (a file or a memory range) with a bounded, buffered cursor
// and never trusts a count, offset or length: counts are checked against the bytes left before
// anything is allocated, block sizes are capped, and members outside the data stream or with unsafe
// paths are refused or skipped. Results: kSuccess, kTruncated when the input ended (or a read failed)
// before the layout was complete, kInvalid when the layout is inconsistent. Plain values; any thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

enum class ArchiveParseResult : int
{
    kSuccess = 0,
    kTruncated = 1,
    kInvalid = -1,
};

inline constexpr const char kArchiveSignatureFS[] = "DurezFS";
inline constexpr const char kArchiveSignatureWeb[] = "DurezWeb";
inline constexpr const char kArchiveSignatureRaw[] = "DurezRaw";
inline constexpr const char kArchiveSignatureArchive[] = "DurezArchive";

// Header flags.
inline constexpr uint32_t kArchiveCompressionMask = 0x3f;
inline constexpr uint32_t kArchiveDirectoryInBlocksInfo = 0x40;
inline constexpr uint32_t kArchiveBlocksInfoAtEnd = 0x80;
// Set by the parser, never stored: a "DurezWeb" signature carried the "DurezFS" layout.
inline constexpr uint32_t kArchiveWebSignatureFSLayout = 0x100;
// Block flags: bits 0-5 the compression type, bit 6 streamed (decoded incrementally).
inline constexpr uint16_t kArchiveBlockStreamed = 0x40;
// Node flags.
inline constexpr uint32_t kArchiveNodeDirectory = 1;
inline constexpr uint32_t kArchiveNodeSerializedFile = 4;

inline constexpr uint32_t kArchiveMaxFormatVersion = 6;
inline constexpr uint32_t kArchiveVersionedArchiveFormat = 5;
// Compression types 0..3 are known; anything from here on is refused.
inline constexpr uint32_t kArchiveCompressionTypeCount = 4;
// Largest block (either size) decoded as a whole; streamed blocks are decoded in windows and only
// their u32 range applies.
inline constexpr uint32_t kArchiveMaxWholeBlockSize = 256u << 20;
// Largest blocks-info section after decompression.
inline constexpr uint32_t kArchiveMaxBlocksInfoSize = 256u << 20;
// LZ4 output is at most about 255 bytes per input byte (one length byte adds 255 to a match), so an
// LZ4 block or blocks-info stating more than this many times its stored size is refused before
// anything is allocated for it.
inline constexpr uint64_t kArchiveLz4MaxRatio = 256;
// Longest text (signature, version or member path) the parser accepts, NUL excluded.
inline constexpr size_t kArchiveMaxTextLength = 4096;
// Bytes of the older web stream the parser will collect while waiting for its directory.
inline constexpr size_t kArchiveMaxWebDirectorySize = 16u << 20;

struct ArchiveStorageHeader
{
    core::string signature{kArchiveSignatureFS};
    uint32_t formatVersion = 6;
    core::string minimumVersion{"5.x.x"};
    core::string engineVersion{"2018.2.18f1"};
    uint64_t totalSize = 0;
    // "DurezFS": the stored size of the blocks-info section; older kinds: the file offset of the data.
    uint32_t compressedBlocksInfoSize = 0;
    uint32_t uncompressedBlocksInfoSize = 0;
    uint32_t flags = 0;
};

struct ArchiveStorageBlock
{
    uint32_t uncompressedSize = 0;
    uint32_t compressedSize = 0;
    uint16_t flags = 0;

    uint32_t CompressionType() const { return flags & kArchiveCompressionMask; }
    bool IsStreamed() const { return (flags & kArchiveBlockStreamed) != 0; }
};

struct ArchiveStorageNode
{
    uint64_t offset = 0; // stream offset of the first byte
    uint64_t size = 0;
    uint32_t flags = 0;
    core::string path;
};

// Everything the parse of one archive yields. Offsets are relative to the archive's start.
struct ArchiveStorageLayout
{
    ArchiveStorageHeader header;
    uint8_t hash[16] = {};
    dynamic_array<ArchiveStorageBlock> blocks;
    dynamic_array<ArchiveStorageNode> nodes;
    uint64_t headerSize = 0;    // offset just past the header's fields
    uint64_t dataOffset = 0;    // where block 0's stored bytes start
    bool directoryRead = false; // false for an older "DurezWeb" stream until its directory arrives

    bool IsWebStream() const;
};

// Random-access bytes the parser reads: an archive file or memory.
class ArchiveInput
{
public:
    virtual ~ArchiveInput() = default;
    virtual uint64_t GetSize() const = 0;
    // Reads up to size bytes at position; outRead may be short at the end. False on a read error.
    virtual bool ReadAt(uint64_t position, size_t size, void* buffer, size_t& outRead) = 0;
};

class ArchiveMemoryInput final : public ArchiveInput
{
public:
    ArchiveMemoryInput(const void* data, size_t size)
        : m_Data(static_cast<const uint8_t*>(data)), m_Size(size)
    {
    }
    uint64_t GetSize() const override { return m_Size; }
    bool ReadAt(uint64_t position, size_t size, void* buffer, size_t& outRead) override;

private:
    const uint8_t* m_Data;
    size_t m_Size;
};

// Reads the header (signature through flags) at start. outHeaderSize is the offset just past the
// header's fields relative to start (for "DurezFS" signature + both versions + 27, "DurezWeb" v6 + 35).
ArchiveParseResult ReadArchiveStorageHeader(ArchiveInput& input, uint64_t start,
                                            ArchiveStorageHeader& outHeader, uint64_t& outHeaderSize);

// Reads the whole layout of the archive at start: header, block table and, where the kind stores it
// outside the data stream, the directory.
ArchiveParseResult ReadArchiveStorageLayout(ArchiveInput& input, uint64_t start,
                                            ArchiveStorageLayout& outLayout);

// The directory at the start of an older web stream: u32 count, then path, u32 offset, u32 size per
// node. kTruncated while the bytes do not yet hold it all. Nodes must lie inside streamLength.
ArchiveParseResult ReadWebDirectory(const void* data, size_t size, uint64_t streamLength,
                                    dynamic_array<ArchiveStorageNode>& outNodes);

// Whether a member path can be served: relative, "/"-separated, without empty, "." or ".." parts.
bool IsSafeArchiveMemberPath(const char* path);
