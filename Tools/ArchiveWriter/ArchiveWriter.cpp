/*
 * Collects members in memory and serializes them into one of several archive layouts. Write picks
 * the layout from the options: WriteFS and WriteArchive join the members with DataStream, cut the
 * result with MakeBlocks and describe the blocks in tables, while WriteOlderStream puts a
 * directory and the data into a single stream. Sizes and offsets that are known only later are
 * written as zero and patched in place. Integers are big-endian, except for one size field in the
 * older LZMA stream. Writing leaves the members and options unchanged, so one writer can produce
 * its archive repeatedly.
 */
#include "Tools/ArchiveWriter/ArchiveWriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <LzmaEnc.h>
#include <lz4.h>
#include <lz4hc.h>

namespace
{
constexpr size_t kLzmaPropsSize = 5;
// Lies above the compression values 0 to 3, so both fit in one flags field: a streamed LZMA block
// has 0x41.
constexpr uint32_t kStreamedFlag = 0x40;

void* EncoderAlloc(void*, size_t size)
{
    return std::malloc(size);
}
void EncoderFree(void*, void* address)
{
    std::free(address);
}
// Holds no state; both callbacks ignore their first argument and go straight to the C heap.
ISzAlloc g_EncoderAllocator = {EncoderAlloc, EncoderFree};

// Appends the low width bytes of value, highest first: 0x0102 with width 2 gives 01 02. Bits above
// the width are dropped without an error, so the caller must know that the value fits.
void PutBig(std::vector<uint8_t>& out, uint64_t value, size_t width)
{
    for (size_t i = width; i-- > 0;)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
void PutU16(std::vector<uint8_t>& out, uint32_t value)
{
    PutBig(out, value, 2);
}
void PutU32(std::vector<uint8_t>& out, uint64_t value)
{
    PutBig(out, value, 4);
}
void PutU64(std::vector<uint8_t>& out, uint64_t value)
{
    PutBig(out, value, 8);
}
// The closing zero byte is part of the stored size; WriteOlderStream counts it when it works out
// where the data begins.
void PutText(std::vector<uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}
void PutBytes(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}
// The 16-byte hash field: written, never checked by the reader.
void PutHash(std::vector<uint8_t>& out)
{
    for (uint8_t i = 0; i < 16; ++i)
        out.push_back(static_cast<uint8_t>(0xa0 + i));
}
// Overwrites four bytes that must already exist, so the caller first appends a placeholder with
// PutU32 and remembers its position.
void PatchU32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(value >> (8 * (3 - i)));
}
} // namespace

bool ArchiveWriterCompress(ArchiveWriterCompression compression, const uint8_t* data, size_t size,
                           std::vector<uint8_t>& out)
{
    out.clear();
    switch (compression)
    {
        case ArchiveWriterCompression::kStored:
            out.assign(data, data + size);
            return true;
        case ArchiveWriterCompression::kLz4:
        case ArchiveWriterCompression::kLz4HC:
        {
            // Sized for the worst case, so data that does not compress still fits. For an input
            // beyond LZ4's limit the bound is 0 and the compressor then returns 0, which ends in
            // the failure below.
            out.resize(static_cast<size_t>(LZ4_compressBound(static_cast<int>(size))));
            const char* src = reinterpret_cast<const char*>(data);
            char* dst = reinterpret_cast<char*>(out.data());
            // Both compressors produce the same LZ4 block format; HC only searches longer for
            // matches.
            const int n =
                compression == ArchiveWriterCompression::kLz4HC
                    ? LZ4_compress_HC(src, dst, static_cast<int>(size), static_cast<int>(out.size()), 9)
                    : LZ4_compress_default(src, dst, static_cast<int>(size), static_cast<int>(out.size()));
            if (n <= 0)
                return false;
            out.resize(static_cast<size_t>(n));
            return true;
        }
        case ArchiveWriterCompression::kLzma:
        {
            CLzmaEncProps props;
            LzmaEncProps_Init(&props);
            props.level = 5;
            props.dictSize = 1u << 20;
            // Leaves room for data that grows: 512 input bytes reserve 5 + 512 + 256 + 1024 =
            // 1797. The encoder reports an error if even this is too small.
            out.resize(kLzmaPropsSize + size + size / 2 + 1024);
            SizeT propsSize = kLzmaPropsSize;
            // Holds the room available on entry to LzmaEncode and the bytes written on return,
            // which is why the final resize can use it.
            SizeT streamSize = out.size() - kLzmaPropsSize;
            const SRes result =
                LzmaEncode(out.data() + kLzmaPropsSize, &streamSize, data, size, &props, out.data(),
                           &propsSize, 0, nullptr, &g_EncoderAllocator, &g_EncoderAllocator);
            if (result != SZ_OK || propsSize != kLzmaPropsSize)
                return false;
            out.resize(kLzmaPropsSize + streamSize);
            return true;
        }
    }
    return false;
}

// Copies the data, so the caller's buffer may go away afterwards. Paths are not compared, so
// adding one twice gives two entries.
void ArchiveWriter::AddFile(const std::string& path, const void* data, size_t size, uint32_t flags)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_Members.push_back(Member{path, std::vector<uint8_t>(bytes, bytes + size), flags});
}

// A directory is a member with flag value 1 and no data. It takes no room in the data stream, so
// the next member gets the same offset.
void ArchiveWriter::AddDirectory(const std::string& path)
{
    m_Members.push_back(Member{path, {}, 1});
}

// Joins the members without padding. The directories in WriteFS and WriteArchive depend on this,
// since they compute each offset as the sum of the sizes before it.
std::vector<uint8_t> ArchiveWriter::DataStream(uint64_t) const
{
    std::vector<uint8_t> stream;
    for (const Member& member : m_Members)
        PutBytes(stream, member.data);
    return stream;
}

bool ArchiveWriter::MakeBlocks(const std::vector<uint8_t>& stream, std::vector<Block>& blocks) const
{
    // A blockSize of 0 means one block for the whole stream. An empty stream gives no blocks at
    // all, and the zero step is then harmless because the loop body never runs.
    const size_t blockSize = m_Options.blockSize > 0 ? m_Options.blockSize : stream.size();
    for (size_t at = 0; at < stream.size(); at += blockSize)
    {
        const size_t n = std::min(blockSize, stream.size() - at);
        Block block{static_cast<uint32_t>(n), 0, {}};
        if (!ArchiveWriterCompress(m_Options.blockCompression, stream.data() + at, n, block.bytes))
        {
            std::fprintf(stderr, "ArchiveWriter: compressing a block of %zu bytes failed\n", n);
            return false;
        }
        uint32_t type = static_cast<uint32_t>(m_Options.blockCompression);
        // Falls back to the raw bytes when compression saves nothing, even at equal size. The type
        // must become 0 along with the bytes, or a reader would try to decode raw data.
        if (type != 0 && block.bytes.size() >= n)
        {
            block.bytes.assign(stream.begin() + static_cast<std::ptrdiff_t>(at),
                               stream.begin() + static_cast<std::ptrdiff_t>(at + n));
            type = 0;
        }
        block.flags = static_cast<uint16_t>(type | (m_Options.streamedBlocks ? kStreamedFlag : 0));
        blocks.push_back(std::move(block));
    }
    return true;
}

bool ArchiveWriter::Write(std::vector<uint8_t>& out) const
{
    // The layout writers use out.size() as a position in the archive, so they must start from an
    // empty buffer.
    out.clear();
    switch (m_Options.kind)
    {
        case ArchiveWriterKind::kFS:
        case ArchiveWriterKind::kWebFS:
            return WriteFS(out);
        case ArchiveWriterKind::kWebStream:
        case ArchiveWriterKind::kRawStream:
            return WriteOlderStream(out);
        case ArchiveWriterKind::kArchive:
            return WriteArchive(out);
    }
    return false;
}

bool ArchiveWriter::WriteFile(const std::string& path) const
{
    // The archive is built before the file is opened, so a failed Write does not truncate an
    // existing file.
    std::vector<uint8_t> bytes;
    if (!Write(bytes))
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
    {
        std::fprintf(stderr, "ArchiveWriter: cannot create %s\n", path.c_str());
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

bool ArchiveWriter::WriteFS(std::vector<uint8_t>& out) const
{
    // The blocks come first because the table below needs their compressed sizes.
    std::vector<Block> blocks;
    if (!MakeBlocks(DataStream(0), blocks))
        return false;

    std::vector<uint8_t> info;
    PutHash(info);
    PutU32(info, blocks.size());
    for (const Block& block : blocks)
    {
        PutU32(info, block.uncompressedSize);
        PutU32(info, block.bytes.size());
        PutU16(info, block.flags);
    }
    if (m_Options.directoryInBlocksInfo)
    {
        PutU32(info, m_Members.size());
        // Offsets count bytes of the uncompressed data stream, not of the archive: members of 1500
        // and 300 bytes get offsets 0 and 1500.
        uint64_t offset = 0;
        for (const Member& member : m_Members)
        {
            PutU64(info, offset);
            PutU64(info, member.data.size());
            PutU32(info, member.flags);
            PutText(info, member.path);
            offset += member.data.size();
        }
    }
    std::vector<uint8_t> storedInfo;
    uint32_t infoType = static_cast<uint32_t>(m_Options.blocksInfoCompression);
    if (!ArchiveWriterCompress(m_Options.blocksInfoCompression, info.data(), info.size(), storedInfo))
        return false;
    // As with blocks, info that grew is stored raw with type 0. Equal size keeps the compressed
    // form, and infoType still matches it.
    if (infoType != 0 && storedInfo.size() > info.size())
    {
        storedInfo = info;
        infoType = 0;
    }

    // The low bits carry the compression of the info itself. LZMA info with a directory, placed at
    // the end, gives 1 | 0x40 | 0x80 = 0xc1. The 0x40 here is separate from kStreamedFlag, which
    // belongs to a block's flags.
    uint32_t flags = infoType;
    if (m_Options.directoryInBlocksInfo)
        flags |= 0x40;
    if (m_Options.blocksInfoAtEnd)
        flags |= 0x80;
    PutText(out, m_Options.kind == ArchiveWriterKind::kWebFS ? "DurezWeb" : "DurezFS");
    PutU32(out, m_Options.formatVersion);
    PutText(out, m_Options.minimumVersion);
    PutText(out, m_Options.engineVersion);
    const size_t totalSizeAt = out.size();
    PutU64(out, 0);
    PutU32(out, storedInfo.size());
    PutU32(out, info.size());
    PutU32(out, flags);
    if (!m_Options.blocksInfoAtEnd)
        PutBytes(out, storedInfo);
    for (const Block& block : blocks)
        PutBytes(out, block.bytes);
    if (m_Options.blocksInfoAtEnd)
        PutBytes(out, storedInfo);
    // Taken after everything is appended, so the total covers the header, the info and the blocks
    // wherever the info was placed.
    const uint64_t total = out.size();
    for (size_t i = 0; i < 8; ++i)
        out[totalSizeAt + i] = static_cast<uint8_t>(total >> (8 * (7 - i)));
    return true;
}

bool ArchiveWriter::WriteOlderStream(std::vector<uint8_t>& out) const
{
    const bool web = m_Options.kind == ArchiveWriterKind::kWebStream;
    // Four bytes for the count, then per member the path, its zero byte and two 4-byte fields. The
    // sum is needed before the first entry is written, because offsets count from the start of
    // this stream, directory included. Members "a" and "bc" give 4 + 10 + 11 = 25, so the data of
    // "a" starts at 25.
    size_t directorySize = 4;
    for (const Member& member : m_Members)
        directorySize += member.path.size() + 1 + 8;
    std::vector<uint8_t> stream;
    PutU32(stream, m_Members.size());
    uint64_t offset = directorySize;
    for (const Member& member : m_Members)
    {
        PutText(stream, member.path);
        PutU32(stream, offset);
        PutU32(stream, member.data.size());
        offset += member.data.size();
    }
    for (const Member& member : m_Members)
        PutBytes(stream, member.data);

    std::vector<uint8_t> stored;
    if (web)
    {
        std::vector<uint8_t> packed;
        if (!ArchiveWriterCompress(ArchiveWriterCompression::kLzma, stream.data(), stream.size(), packed))
            return false;
        // The properties, then the 8-byte little-endian size field the reader skips, then the stream.
        stored.assign(packed.begin(), packed.begin() + kLzmaPropsSize);
        for (size_t i = 0; i < 8; ++i)
            stored.push_back(static_cast<uint8_t>(uint64_t(stream.size()) >> (8 * i)));
        stored.insert(stored.end(), packed.begin() + kLzmaPropsSize, packed.end());
    }
    else
    {
        stored = stream;
    }

    const uint32_t version = m_Options.formatVersion;
    PutText(out, web ? "DurezWeb" : "DurezRaw");
    PutU32(out, version);
    PutText(out, m_Options.minimumVersion);
    PutText(out, m_Options.engineVersion);
    // The version decides which fields exist, and their order is fixed, so a new field must be
    // inserted under its own version test. The patched positions are taken from out.size() and
    // move along with it.
    if (version >= 4)
    {
        PutHash(out);
        PutU32(out, 0);
    }
    PutU32(out, 0); // minimum streamed bytes
    const size_t headerSizeAt = out.size();
    PutU32(out, 0);
    PutU32(out, 1); // levels needed before streaming
    PutU32(out, 1); // level count
    PutU32(out, stored.size());
    PutU32(out, stream.size());
    size_t completeSizeAt = 0;
    if (version >= 2)
    {
        completeSizeAt = out.size();
        PutU32(out, 0);
    }
    if (version >= 3)
        PutU32(out, 0);
    // Must run after the last header field and before the data, so that the value is both the
    // header's length and the position where the data starts.
    PatchU32(out, headerSizeAt, static_cast<uint32_t>(out.size()));
    PutBytes(out, stored);
    if (version >= 2)
        PatchU32(out, completeSizeAt, static_cast<uint32_t>(out.size()));
    return true;
}

bool ArchiveWriter::WriteArchive(std::vector<uint8_t>& out) const
{
    std::vector<Block> blocks;
    if (!MakeBlocks(DataStream(0), blocks))
        return false;
    PutText(out, "DurezArchive");
    // The 8 bytes added are the offset field itself, so it points just past its own end: 13 bytes
    // of signature and 8 more give 21.
    const uint64_t headerOffset = out.size() + 8;
    PutU64(out, headerOffset);

    std::vector<uint8_t> header;
    PutU32(header, 5);
    PutText(header, m_Options.minimumVersion);
    PutText(header, m_Options.engineVersion);
    PutHash(header);
    PutU32(header, 0);
    PutU32(header, 0);
    // The size is read before the field is appended, hence the 4 for the field itself; the result
    // is the full header length.
    PutU32(header, header.size() + 4); // the directory follows at once

    std::vector<uint8_t> directory;
    PutU32(directory, 0); // data offset, patched below
    PutU32(directory, m_Members.size());
    uint64_t offset = 0;
    for (const Member& member : m_Members)
    {
        PutU64(directory, offset);
        PutU64(directory, member.data.size());
        PutU32(directory, member.flags);
        PutText(directory, member.path);
        offset += member.data.size();
    }
    PutU32(directory, blocks.size());
    // Must match the bytes appended below exactly, since every block position builds on it. There
    // is one entry more than there are blocks in both tables: 8 bytes for an uncompressed
    // boundary, 16 for a position, type and streamed mark. Four blocks take 40 + 80 = 120 bytes.
    const size_t positionsSize = blocks.empty() ? 0 : 8 * (blocks.size() + 1) + 16 * (blocks.size() + 1);
    const uint64_t dataOffset = headerOffset + header.size() + directory.size() + positionsSize;
    if (!blocks.empty())
    {
        // Boundaries start at 0 and add one end per block, so blocks of 512 and 464 bytes give 0,
        // 512, 976.
        uint64_t end = 0;
        PutU64(directory, 0);
        for (const Block& block : blocks)
        {
            end += block.uncompressedSize;
            PutU64(directory, end);
        }
        uint64_t position = dataOffset;
        // The extra last round writes a closing entry with the position just past the last block
        // and zero flags, so each block's stored size is the difference between neighbouring
        // positions.
        for (size_t i = 0; i <= blocks.size(); ++i)
        {
            PutU64(directory, position);
            const uint16_t flags = i < blocks.size() ? blocks[i].flags : 0;
            // Splits the combined flags into two fields: 0x41 becomes type 1 and streamed mark 1.
            PutU32(directory, flags & 0x3f);
            PutU32(directory, (flags & kStreamedFlag) != 0 ? 1 : 0);
            if (i < blocks.size())
                position += blocks[i].bytes.size();
        }
    }
    PatchU32(directory, 0, static_cast<uint32_t>(dataOffset));
    // This order is what dataOffset was computed from; anything inserted between these parts would
    // shift the blocks away from their recorded positions.
    PutBytes(out, header);
    PutBytes(out, directory);
    for (const Block& block : blocks)
        PutBytes(out, block.bytes);
    return true;
}
