#include "Runtime/File/ArchiveStorageFormat.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/Decompressor.h"

namespace
{
constexpr size_t kBlockRecordSize = 10;
constexpr size_t kNodeRecordSize = 21;        // u64 offset, u64 size, u32 flags, NUL
constexpr size_t kWebNodeRecordSize = 9;      // NUL, u32 offset, u32 size
constexpr size_t kArchiveBlockEntrySize = 24; // u64 end + (u64 position, u32 type, u32 streamed)

// Buffered big-endian reads through an ArchiveInput. The first shortfall or bad value sets a sticky
// result; every later read then yields zero.
class Cursor
{
public:
    Cursor(ArchiveInput& input, uint64_t position) : m_Input(input), m_Position(position) {}

    ArchiveParseResult Result() const { return m_Result; }
    bool Ok() const { return m_Result == ArchiveParseResult::kSuccess; }
    void Fail(ArchiveParseResult result)
    {
        if (Ok())
            m_Result = result;
    }
    uint64_t Position() const { return m_Position; }
    void Seek(uint64_t position) { m_Position = position; }
    uint64_t BytesLeft() const
    {
        const uint64_t size = m_Input.GetSize();
        return m_Position < size ? size - m_Position : 0;
    }

    bool ReadBytes(void* out, size_t size)
    {
        uint8_t* dst = static_cast<uint8_t*>(out);
        while (Ok() && size > 0)
        {
            if (!Fill())
                break;
            const size_t at = static_cast<size_t>(m_Position - m_BufferStart);
            const size_t n = std::min(size, m_BufferLength - at);
            std::memcpy(dst, m_Buffer + at, n);
            dst += n;
            size -= n;
            m_Position += n;
        }
        if (!Ok())
        {
            std::memset(dst, 0, size);
            return false;
        }
        return true;
    }
    void Skip(uint64_t size)
    {
        if (!Ok())
            return;
        if (size > BytesLeft())
            Fail(ArchiveParseResult::kTruncated);
        else
            m_Position += size;
    }
    uint64_t ReadBig(size_t width)
    {
        uint8_t bytes[8] = {};
        ReadBytes(bytes, width);
        uint64_t value = 0;
        for (size_t i = 0; i < width; ++i)
            value = (value << 8) | bytes[i];
        return value;
    }
    uint16_t ReadU16() { return static_cast<uint16_t>(ReadBig(2)); }
    uint32_t ReadU32() { return static_cast<uint32_t>(ReadBig(4)); }
    uint64_t ReadU64() { return ReadBig(8); }
    uint32_t PeekU32()
    {
        const uint64_t at = m_Position;
        const uint32_t value = ReadU32();
        m_Position = at;
        return value;
    }
    // The NUL-terminated text at the cursor (NUL consumed). A text longer than kArchiveMaxTextLength
    // is invalid; one the input ends inside is truncated.
    bool ReadText(core::string& out)
    {
        out.clear();
        while (Ok())
        {
            if (!Fill())
                return false;
            const size_t at = static_cast<size_t>(m_Position - m_BufferStart);
            const uint8_t* begin = m_Buffer + at;
            const void* nul = std::memchr(begin, 0, m_BufferLength - at);
            const size_t n = nul != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - begin)
                                            : m_BufferLength - at;
            if (out.size() + n > kArchiveMaxTextLength)
            {
                Fail(ArchiveParseResult::kInvalid);
                return false;
            }
            out.append(reinterpret_cast<const char*>(begin), n);
            m_Position += n;
            if (nul != nullptr)
            {
                m_Position += 1;
                return true;
            }
        }
        return false;
    }

private:
    // Makes the buffer hold the byte at m_Position; a read error or the end of input fails.
    bool Fill()
    {
        if (m_Position >= m_BufferStart && m_Position < m_BufferStart + m_BufferLength)
            return true;
        size_t got = 0;
        if (!m_Input.ReadAt(m_Position, sizeof(m_Buffer), m_Buffer, got) || got == 0)
        {
            m_BufferLength = 0;
            Fail(ArchiveParseResult::kTruncated);
            return false;
        }
        m_BufferStart = m_Position;
        m_BufferLength = got;
        return true;
    }

    ArchiveInput& m_Input;
    uint64_t m_Position;
    uint64_t m_BufferStart = 0;
    size_t m_BufferLength = 0;
    uint8_t m_Buffer[4096];
    ArchiveParseResult m_Result = ArchiveParseResult::kSuccess;
};

// A count of records of recordSize bytes must fit in what is left.
bool CheckCount(Cursor& cursor, uint64_t count, size_t recordSize)
{
    if (!cursor.Ok())
        return false;
    if (count > cursor.BytesLeft() / recordSize)
    {
        cursor.Fail(count > kDynamicArrayMaxSize ? ArchiveParseResult::kInvalid
                                                 : ArchiveParseResult::kTruncated);
        return false;
    }
    return true;
}

bool HasSerializedFileExtension(const core::string& path)
{
    const char* text = path.c_str();
    const char* slash = std::strrchr(text, '/');
    const char* name = slash != nullptr ? slash + 1 : text;
    const char* dot = std::strrchr(name, '.');
    if (dot == nullptr)
        return true;
    return std::strcmp(dot + 1, "assets") == 0 || std::strcmp(dot + 1, "sharedAssets") == 0;
}

uint64_t StreamLength(const dynamic_array<ArchiveStorageBlock>& blocks)
{
    uint64_t length = 0;
    for (const ArchiveStorageBlock& block : blocks)
        length += block.uncompressedSize;
    return length;
}

// Whether an LZ4 section of that stored size can decode to that many bytes.
bool IsPlausibleLz4Size(uint32_t type, uint64_t compressedSize, uint64_t uncompressedSize)
{
    if (type != kCompressionLz4 && type != kCompressionLz4HC)
        return true;
    return uncompressedSize <= compressedSize * kArchiveLz4MaxRatio;
}

// Every block must have a known type, a size, a size its compression can reach and, when decoded
// whole, bounded sizes. Equal sizes are read as stored whatever the type.
bool ValidateBlocks(const dynamic_array<ArchiveStorageBlock>& blocks)
{
    for (const ArchiveStorageBlock& block : blocks)
    {
        if (block.CompressionType() >= kArchiveCompressionTypeCount || block.uncompressedSize == 0)
            return false;
        if (block.compressedSize != block.uncompressedSize &&
            !IsPlausibleLz4Size(block.CompressionType(), block.compressedSize, block.uncompressedSize))
            return false;
        if (!block.IsStreamed() && (block.uncompressedSize > kArchiveMaxWholeBlockSize ||
                                    block.compressedSize > kArchiveMaxWholeBlockSize))
            return false;
    }
    return true;
}

// Adds a node unless its path is unsafe (skipped); a node outside the stream is invalid.
bool AddNode(dynamic_array<ArchiveStorageNode>& nodes, ArchiveStorageNode& node, uint64_t streamLength)
{
    if (node.offset > streamLength || node.size > streamLength - node.offset)
        return false;
    if (IsSafeArchiveMemberPath(node.path.c_str()))
        nodes.emplace_back(std::move(node));
    return true;
}

// u64 offset, u64 size, u32 flags, path per node.
void ReadNodes(Cursor& cursor, ArchiveStorageLayout& layout, uint64_t streamLength)
{
    const uint32_t count = cursor.ReadU32();
    if (!CheckCount(cursor, count, kNodeRecordSize))
        return;
    layout.nodes.reserve(count);
    for (uint32_t i = 0; i < count && cursor.Ok(); ++i)
    {
        ArchiveStorageNode node;
        node.offset = cursor.ReadU64();
        node.size = cursor.ReadU64();
        node.flags = cursor.ReadU32();
        cursor.ReadText(node.path);
        if (cursor.Ok() && !AddNode(layout.nodes, node, streamLength))
            cursor.Fail(ArchiveParseResult::kInvalid);
    }
}

// Block table (and with 0x40 the directory) of a "DurezFS" blocks-info section.
void ReadBlocksInfo(Cursor& cursor, ArchiveStorageLayout& layout)
{
    cursor.ReadBytes(layout.hash, sizeof(layout.hash));
    const uint32_t count = cursor.ReadU32();
    if (!CheckCount(cursor, count, kBlockRecordSize))
        return;
    layout.blocks.resize(count);
    for (ArchiveStorageBlock& block : layout.blocks)
    {
        block.uncompressedSize = cursor.ReadU32();
        block.compressedSize = cursor.ReadU32();
        block.flags = cursor.ReadU16();
    }
    if (cursor.Ok() && !ValidateBlocks(layout.blocks))
        cursor.Fail(ArchiveParseResult::kInvalid);
    if (cursor.Ok() && (layout.header.flags & kArchiveDirectoryInBlocksInfo) != 0)
        ReadNodes(cursor, layout, StreamLength(layout.blocks));
}

ArchiveParseResult ReadFSLayout(ArchiveInput& input, uint64_t start, ArchiveStorageLayout& layout)
{
    const ArchiveStorageHeader& header = layout.header;
    const uint64_t available = input.GetSize() > start ? input.GetSize() - start : 0;
    uint64_t blocksInfoPosition = layout.headerSize;
    layout.dataOffset = layout.headerSize + header.compressedBlocksInfoSize;
    if ((header.flags & kArchiveBlocksInfoAtEnd) != 0)
    {
        if (header.totalSize == 0 || header.totalSize < header.compressedBlocksInfoSize ||
            header.totalSize - header.compressedBlocksInfoSize < layout.headerSize)
            return ArchiveParseResult::kInvalid;
        blocksInfoPosition = header.totalSize - header.compressedBlocksInfoSize;
        layout.dataOffset = layout.headerSize;
    }
    if (header.uncompressedBlocksInfoSize > kArchiveMaxBlocksInfoSize)
        return ArchiveParseResult::kInvalid;
    const uint32_t type = header.flags & kArchiveCompressionMask;
    if (type >= kArchiveCompressionTypeCount ||
        !IsPlausibleLz4Size(type, header.compressedBlocksInfoSize, header.uncompressedBlocksInfoSize))
        return ArchiveParseResult::kInvalid;
    if (blocksInfoPosition > available || header.compressedBlocksInfoSize > available - blocksInfoPosition)
        return ArchiveParseResult::kTruncated;

    // The section is small: read it whole, decompress it when needed and parse it from memory.
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    stored.resize_uninitialized(header.compressedBlocksInfoSize);
    size_t got = 0;
    if (!input.ReadAt(start + blocksInfoPosition, stored.size(), stored.data(), got) || got != stored.size())
        return ArchiveParseResult::kTruncated;
    dynamic_array<uint8_t> plain(kMemTempAlloc);
    if (type != kCompressionNone)
    {
        IDecompressor* decompressor = CreateDecompressor(type, kMemTempAlloc);
        if (decompressor == nullptr)
            return ArchiveParseResult::kInvalid;
        plain.resize_uninitialized(header.uncompressedBlocksInfoSize);
        size_t sourceSize = stored.size();
        size_t produced = plain.size();
        const bool ok = decompressor->DecompressMemory(stored.data(), &sourceSize, plain.data(), &produced);
        DestroyDecompressor(decompressor, kMemTempAlloc);
        if (!ok || produced != plain.size())
            return ArchiveParseResult::kInvalid;
    }
    const dynamic_array<uint8_t>& section = type != kCompressionNone ? plain : stored;
    ArchiveMemoryInput sectionInput(section.data(), section.size());
    Cursor cursor(sectionInput, 0);
    ReadBlocksInfo(cursor, layout);
    // The section is complete, so running out inside it means it is inconsistent.
    if (cursor.Result() == ArchiveParseResult::kTruncated)
        return ArchiveParseResult::kInvalid;
    layout.directoryRead = cursor.Ok();
    return cursor.Result();
}

// "DurezWeb" with a version other than 6, and "DurezRaw": the whole data is one streamed block.
void ReadOlderWebLayout(Cursor& cursor, ArchiveStorageLayout& layout, bool web)
{
    ArchiveStorageHeader& header = layout.header;
    if (header.formatVersion >= 4)
    {
        cursor.ReadBytes(layout.hash, sizeof(layout.hash));
        cursor.ReadU32();
    }
    cursor.ReadU32(); // minimum streamed bytes
    const uint32_t dataOffset = cursor.ReadU32();
    header.compressedBlocksInfoSize = dataOffset;
    header.uncompressedBlocksInfoSize = dataOffset;
    const uint32_t levelsNeeded = cursor.ReadU32();
    const uint32_t levelCount = cursor.ReadU32();
    if (cursor.Ok() && levelCount < levelsNeeded)
        cursor.Fail(ArchiveParseResult::kInvalid);
    if (!CheckCount(cursor, levelCount, 8))
        return;
    uint32_t compressedEnd = 0;
    uint32_t uncompressedEnd = 0;
    for (uint32_t i = 0; i < levelCount && cursor.Ok(); ++i)
    {
        compressedEnd = cursor.ReadU32();
        uncompressedEnd = cursor.ReadU32();
    }
    if (header.formatVersion >= 2)
        header.totalSize = cursor.ReadU32();
    if (header.formatVersion >= 3)
        cursor.ReadU32();
    layout.headerSize = cursor.Position();
    layout.dataOffset = dataOffset;
    if (!cursor.Ok())
        return;
    if (levelCount > 0)
    {
        ArchiveStorageBlock block;
        block.uncompressedSize = uncompressedEnd;
        block.compressedSize = compressedEnd;
        block.flags =
            static_cast<uint16_t>(kArchiveBlockStreamed | (web ? kCompressionLzma : kCompressionNone));
        layout.blocks.push_back(block);
        if (!ValidateBlocks(layout.blocks))
            cursor.Fail(ArchiveParseResult::kInvalid);
    }
}

// The directory of a "DurezRaw" file, at the data offset.
void ReadRawDirectory(Cursor& cursor, ArchiveStorageLayout& layout, uint64_t start)
{
    cursor.Seek(start + layout.dataOffset);
    const uint64_t streamLength = StreamLength(layout.blocks);
    const uint32_t count = cursor.ReadU32();
    if (!CheckCount(cursor, count, kWebNodeRecordSize))
        return;
    for (uint32_t i = 0; i < count && cursor.Ok(); ++i)
    {
        ArchiveStorageNode node;
        cursor.ReadText(node.path);
        node.offset = cursor.ReadU32();
        node.size = cursor.ReadU32();
        node.flags = HasSerializedFileExtension(node.path) ? kArchiveNodeSerializedFile : 0;
        if (cursor.Ok() && !AddNode(layout.nodes, node, streamLength))
            cursor.Fail(ArchiveParseResult::kInvalid);
    }
    layout.directoryRead = cursor.Ok();
}

// The low 32 bits of a wider size must hold the whole difference, and sizes never go backwards.
bool NarrowDifference(uint64_t from, uint64_t to, uint32_t& out)
{
    if (to < from || to - from > UINT32_MAX)
        return false;
    out = static_cast<uint32_t>(to - from);
    return true;
}

void ReadArchiveLayout(Cursor& cursor, ArchiveStorageLayout& layout, uint64_t start)
{
    ArchiveStorageHeader& header = layout.header;
    const uint64_t headerOffset = cursor.ReadU64();
    layout.headerSize = cursor.Position() - start;
    if (!cursor.Ok())
        return;
    if (headerOffset > cursor.BytesLeft() + layout.headerSize)
    {
        cursor.Fail(ArchiveParseResult::kTruncated);
        return;
    }
    cursor.Seek(start + headerOffset);
    header.formatVersion = cursor.ReadU32();
    if (cursor.Ok() && header.formatVersion != kArchiveVersionedArchiveFormat)
    {
        cursor.Fail(ArchiveParseResult::kInvalid);
        return;
    }
    cursor.ReadText(header.minimumVersion);
    cursor.ReadText(header.engineVersion);
    cursor.ReadBytes(layout.hash, sizeof(layout.hash));
    cursor.ReadU32();
    cursor.ReadU32();
    const uint32_t directoryOffset = cursor.ReadU32();
    if (!cursor.Ok())
        return;
    cursor.Seek(start + headerOffset + directoryOffset);
    const uint32_t dataOffset = cursor.ReadU32();
    header.compressedBlocksInfoSize = dataOffset;
    header.uncompressedBlocksInfoSize = dataOffset;
    layout.dataOffset = dataOffset;

    // The nodes come before the block table that bounds them: keep them aside until it is read.
    ArchiveStorageLayout nodesOnly;
    nodesOnly.header.flags = kArchiveDirectoryInBlocksInfo;
    ReadNodes(cursor, nodesOnly, UINT64_MAX);
    const uint32_t blockCount = cursor.ReadU32();
    if (!CheckCount(cursor, blockCount, kArchiveBlockEntrySize))
        return;
    if (blockCount > 0)
    {
        dynamic_array<uint64_t> ends(kMemTempAlloc);
        ends.resize_uninitialized(size_t(blockCount) + 1);
        for (uint64_t& end : ends)
            end = cursor.ReadU64();
        layout.blocks.resize(blockCount);
        uint64_t previousPosition = 0;
        for (uint32_t i = 0; i <= blockCount && cursor.Ok(); ++i)
        {
            const uint64_t position = cursor.ReadU64();
            const uint32_t type = cursor.ReadU32();
            const uint32_t streamed = cursor.ReadU32();
            if (!cursor.Ok())
                break;
            if (i > 0 && !NarrowDifference(previousPosition, position, layout.blocks[i - 1].compressedSize))
                cursor.Fail(ArchiveParseResult::kInvalid);
            if (i < blockCount)
            {
                ArchiveStorageBlock& block = layout.blocks[i];
                block.flags = static_cast<uint16_t>((type & kArchiveCompressionMask) |
                                                    ((streamed & 1) != 0 ? kArchiveBlockStreamed : 0));
                if (type >= kArchiveCompressionTypeCount ||
                    !NarrowDifference(ends[i], ends[i + 1], block.uncompressedSize))
                    cursor.Fail(ArchiveParseResult::kInvalid);
            }
            previousPosition = position;
        }
        if (cursor.Ok() && !ValidateBlocks(layout.blocks))
            cursor.Fail(ArchiveParseResult::kInvalid);
    }
    if (!cursor.Ok())
        return;
    const uint64_t streamLength = StreamLength(layout.blocks);
    for (ArchiveStorageNode& node : nodesOnly.nodes)
    {
        if (!AddNode(layout.nodes, node, streamLength))
        {
            cursor.Fail(ArchiveParseResult::kInvalid);
            return;
        }
    }
    header.flags = kArchiveDirectoryInBlocksInfo;
    layout.directoryRead = true;
}

// Whether the text read before the input ended can still become a known signature.
bool IsSignaturePrefix(const core::string& text)
{
    for (const char* signature :
         {kArchiveSignatureFS, kArchiveSignatureWeb, kArchiveSignatureRaw, kArchiveSignatureArchive})
        if (std::strncmp(signature, text.c_str(), text.size()) == 0 && text.size() <= std::strlen(signature))
            return true;
    return false;
}

ArchiveParseResult ReadHeaderAt(Cursor& cursor, uint64_t start, ArchiveStorageHeader& header,
                                uint64_t& headerSize)
{
    cursor.ReadText(header.signature);
    if (cursor.Result() == ArchiveParseResult::kTruncated && !IsSignaturePrefix(header.signature))
        return ArchiveParseResult::kInvalid;
    if (!cursor.Ok())
        return cursor.Result();
    const bool fs = header.signature == kArchiveSignatureFS;
    const bool web = header.signature == kArchiveSignatureWeb;
    if (!fs && !web && header.signature != kArchiveSignatureRaw &&
        header.signature != kArchiveSignatureArchive)
        return ArchiveParseResult::kInvalid;
    if (header.signature == kArchiveSignatureArchive)
    {
        header.flags = kArchiveDirectoryInBlocksInfo;
        headerSize = cursor.Position() - start;
        return ArchiveParseResult::kSuccess;
    }
    const uint32_t version = cursor.PeekU32();
    if (!cursor.Ok())
        return cursor.Result();
    if (fs || (web && version == kArchiveMaxFormatVersion))
    {
        if (web)
        {
            header.signature = kArchiveSignatureFS;
            header.flags |= kArchiveWebSignatureFSLayout;
        }
        header.formatVersion = cursor.ReadU32();
        if (header.formatVersion > kArchiveMaxFormatVersion)
            return ArchiveParseResult::kInvalid;
        cursor.ReadText(header.minimumVersion);
        cursor.ReadText(header.engineVersion);
        header.totalSize = cursor.ReadU64();
        header.compressedBlocksInfoSize = cursor.ReadU32();
        header.uncompressedBlocksInfoSize = cursor.ReadU32();
        const uint32_t flags = cursor.ReadU32();
        if (!cursor.Ok())
            return cursor.Result();
        header.flags =
            (header.flags & kArchiveWebSignatureFSLayout) | (flags & ~kArchiveWebSignatureFSLayout);
        if (header.uncompressedBlocksInfoSize < header.compressedBlocksInfoSize)
            return ArchiveParseResult::kInvalid;
        headerSize = cursor.Position() - start;
        return ArchiveParseResult::kSuccess;
    }
    // Older web and raw streams: the version and the version texts; the rest is layout-specific.
    header.formatVersion = cursor.ReadU32();
    cursor.ReadText(header.minimumVersion);
    cursor.ReadText(header.engineVersion);
    header.flags = web ? 0 : kArchiveDirectoryInBlocksInfo;
    headerSize = cursor.Position() - start;
    return cursor.Result();
}
} // namespace

bool ArchiveMemoryInput::ReadAt(uint64_t position, size_t size, void* buffer, size_t& outRead)
{
    outRead = 0;
    if (position >= m_Size)
        return true;
    outRead = static_cast<size_t>(std::min<uint64_t>(size, m_Size - position));
    std::memcpy(buffer, m_Data + position, outRead);
    return true;
}

bool ArchiveStorageLayout::IsWebStream() const
{
    return header.signature == kArchiveSignatureWeb;
}

ArchiveParseResult ReadArchiveStorageHeader(ArchiveInput& input, uint64_t start,
                                            ArchiveStorageHeader& outHeader, uint64_t& outHeaderSize)
{
    Cursor cursor(input, start);
    outHeaderSize = 0;
    return ReadHeaderAt(cursor, start, outHeader, outHeaderSize);
}

ArchiveParseResult ReadArchiveStorageLayout(ArchiveInput& input, uint64_t start,
                                            ArchiveStorageLayout& outLayout)
{
    Cursor cursor(input, start);
    ArchiveStorageHeader& header = outLayout.header;
    const ArchiveParseResult headerResult = ReadHeaderAt(cursor, start, header, outLayout.headerSize);
    if (headerResult != ArchiveParseResult::kSuccess)
        return headerResult;
    if (header.signature == kArchiveSignatureFS)
        return ReadFSLayout(input, start, outLayout);
    if (header.signature == kArchiveSignatureArchive)
    {
        ReadArchiveLayout(cursor, outLayout, start);
        return cursor.Result();
    }
    const bool web = header.signature == kArchiveSignatureWeb;
    ReadOlderWebLayout(cursor, outLayout, web);
    if (cursor.Ok() && !web)
        ReadRawDirectory(cursor, outLayout, start);
    return cursor.Result();
}

ArchiveParseResult ReadWebDirectory(const void* data, size_t size, uint64_t streamLength,
                                    dynamic_array<ArchiveStorageNode>& outNodes)
{
    ArchiveMemoryInput input(data, size);
    Cursor cursor(input, 0);
    dynamic_array<ArchiveStorageNode> nodes;
    const uint32_t count = cursor.ReadU32();
    // The stream is still arriving, so the count is checked against the whole stream, not the bytes
    // seen so far.
    if (cursor.Ok() && count > streamLength / kWebNodeRecordSize)
        return ArchiveParseResult::kInvalid;
    for (uint32_t i = 0; i < count && cursor.Ok(); ++i)
    {
        ArchiveStorageNode node;
        cursor.ReadText(node.path);
        node.offset = cursor.ReadU32();
        node.size = cursor.ReadU32();
        node.flags = HasSerializedFileExtension(node.path) ? kArchiveNodeSerializedFile : 0;
        if (cursor.Ok() && !AddNode(nodes, node, streamLength))
            cursor.Fail(ArchiveParseResult::kInvalid);
    }
    if (cursor.Ok())
        outNodes = std::move(nodes);
    return cursor.Result();
}

bool IsSafeArchiveMemberPath(const char* path)
{
    if (path == nullptr || path[0] == '\0' || path[0] == '/')
        return false;
    const char* part = path;
    for (;;)
    {
        const char* slash = std::strchr(part, '/');
        const size_t length = slash != nullptr ? static_cast<size_t>(slash - part) : std::strlen(part);
        if (length == 0 || (length == 1 && part[0] == '.') ||
            (length == 2 && part[0] == '.' && part[1] == '.'))
            return false;
        if (slash == nullptr)
            return true;
        part = slash + 1;
    }
}
