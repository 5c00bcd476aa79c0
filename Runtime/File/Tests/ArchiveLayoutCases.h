#pragma once
// The archive layouts the writer makes, as one table for the format and reader tests: every signature,
// the older stream versions, each block and blocks-info compression, the blocks-info at the end, and
// streamed blocks.

#include <cstdint>

#include "Tools/ArchiveWriter/ArchiveWriter.h"

struct ArchiveLayoutCase
{
    const char* name;
    ArchiveWriterKind kind;
    uint32_t version;
    ArchiveWriterCompression blocks;
    ArchiveWriterCompression info;
    bool atEnd;
    bool streamed;

    // The older "DurezWeb" stream keeps its directory inside the compressed stream: it is known only
    // once the stream's start has been read.
    bool DirectoryReadAtOpen() const { return kind != ArchiveWriterKind::kWebStream; }

    ArchiveWriterOptions Options(uint32_t blockSize) const
    {
        ArchiveWriterOptions options;
        options.kind = kind;
        options.formatVersion = version;
        options.blockCompression = blocks;
        options.blocksInfoCompression = info;
        options.blocksInfoAtEnd = atEnd;
        options.streamedBlocks = streamed;
        options.blockSize = blockSize;
        return options;
    }
};

inline constexpr ArchiveWriterCompression kStoredLayout = ArchiveWriterCompression::kStored;
inline constexpr ArchiveWriterCompression kLz4Layout = ArchiveWriterCompression::kLz4;
inline constexpr ArchiveWriterCompression kLz4HCLayout = ArchiveWriterCompression::kLz4HC;
inline constexpr ArchiveWriterCompression kLzmaLayout = ArchiveWriterCompression::kLzma;

inline constexpr ArchiveLayoutCase kArchiveLayoutCases[] = {
    {"fs stored", ArchiveWriterKind::kFS, 6, kStoredLayout, kStoredLayout, false, false},
    {"fs lz4", ArchiveWriterKind::kFS, 6, kLz4Layout, kStoredLayout, false, false},
    {"fs lz4hc info lz4", ArchiveWriterKind::kFS, 6, kLz4HCLayout, kLz4Layout, false, false},
    {"fs lzma info lz4", ArchiveWriterKind::kFS, 6, kLzmaLayout, kLz4Layout, false, false},
    {"fs lzma info lzma at end", ArchiveWriterKind::kFS, 6, kLzmaLayout, kLzmaLayout, true, false},
    {"fs lz4hc info lzma at end", ArchiveWriterKind::kFS, 6, kLz4HCLayout, kLzmaLayout, true, false},
    {"fs streamed lzma", ArchiveWriterKind::kFS, 6, kLzmaLayout, kStoredLayout, false, true},
    {"fs streamed stored", ArchiveWriterKind::kFS, 6, kStoredLayout, kStoredLayout, false, true},
    {"web fs", ArchiveWriterKind::kWebFS, 6, kLz4Layout, kStoredLayout, false, false},
    {"web stream v3", ArchiveWriterKind::kWebStream, 3, kLzmaLayout, kStoredLayout, false, true},
    {"web stream v4", ArchiveWriterKind::kWebStream, 4, kLzmaLayout, kStoredLayout, false, true},
    {"raw v1", ArchiveWriterKind::kRawStream, 1, kStoredLayout, kStoredLayout, false, true},
    {"raw v4", ArchiveWriterKind::kRawStream, 4, kStoredLayout, kStoredLayout, false, true},
    {"archive lz4", ArchiveWriterKind::kArchive, 5, kLz4Layout, kStoredLayout, false, false},
    {"archive lzma", ArchiveWriterKind::kArchive, 5, kLzmaLayout, kStoredLayout, false, false},
    {"archive streamed lzma", ArchiveWriterKind::kArchive, 5, kLzmaLayout, kStoredLayout, false, true},
};
