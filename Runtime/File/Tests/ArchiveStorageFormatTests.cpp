/*
 * Checks the archive parser on bytes built in memory, with no files involved. Input comes from two
 * sources: headers put together field by field, and whole archives from ArchiveWriter. The tests
 * then cut or patch those bytes and look at the result code, which separates kTruncated, where
 * more bytes could still complete the input, from kInvalid, where no further bytes would help.
 * Patching relies on fixed field offsets, so a change to the header or blocks-info layout has to
 * be carried into the offset arithmetic here.
 */
#include "Runtime/File/ArchiveStorageFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/File/Tests/ArchiveLayoutCases.h"
#include "Runtime/Utilities/Decompressor.h"
#include "Tools/ArchiveWriter/ArchiveWriter.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// Appends the value with its highest byte first: PutBig(out, 6, 4) adds 0, 0, 0, 6.
void PutBig(Bytes& out, uint64_t value, size_t width)
{
    // The test runs before the decrement, so i takes width - 1 down to 0 in the body and the
    // unsigned counter never wraps inside it.
    for (size_t i = width; i-- > 0;)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
void PutText(Bytes& out, const char* text)
{
    // The + 1 copies the terminating NUL, which is how the format ends a text: "5.x.x" takes 6
    // bytes.
    out.insert(out.end(), text, text + std::strlen(text) + 1);
}
// Overwrites in place and never grows the vector, so at + width must lie within it. The byte order
// is that of PutBig.
void PatchBig(Bytes& out, size_t at, uint64_t value, size_t width)
{
    for (size_t i = 0; i < width; ++i)
        out[at + i] = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
}

// A "DurezFS"-layout header: signature, version, both version texts, sizes and flags.
Bytes FSHeader(const char* signature, uint32_t version, uint32_t compressed, uint32_t uncompressed,
               uint32_t flags)
{
    Bytes out;
    PutText(out, signature);
    PutBig(out, version, 4);
    PutText(out, "5.x.x");
    PutText(out, "2018.2.18f1");
    PutBig(out, 1000, 8);
    PutBig(out, compressed, 4);
    PutBig(out, uncompressed, 4);
    PutBig(out, flags, 4);
    return out;
}

Bytes WriteArchive(const ArchiveWriterOptions& options,
                   const std::vector<std::pair<std::string, std::string>>& members)
{
    ArchiveWriter writer(options);
    for (const auto& member : members)
        writer.AddFile(member.first, member.second);
    Bytes out;
    EXPECT_TRUE(writer.Write(out));
    return out;
}

ArchiveParseResult Parse(const Bytes& bytes, ArchiveStorageLayout& layout)
{
    // The input is a view of the caller's bytes, used only within this call.
    ArchiveMemoryInput input(bytes.data(), bytes.size());
    return ReadArchiveStorageLayout(input, 0, layout);
}

ArchiveParseResult Parse(const Bytes& bytes)
{
    ArchiveStorageLayout layout;
    return Parse(bytes, layout);
}

// The streams without stored node flags take them from these names, and the name lengths enter the
// prefix test below; a renamed member changes the sum there.
const std::vector<std::pair<std::string, std::string>> kMembers = {
    {"level0", std::string(3000, 'a')},
    {"sharedassets0.assets", std::string(500, 'b')},
    {"folder/data.resS", std::string(70000, 'c')},
};

// "5.x.x" and "2018.2.18f1" are 16 bytes of version text.
constexpr uint64_t kVersionTextLength = 16;
} // namespace

TEST(ArchiveStorageFormat, HeaderTable)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        ArchiveParseResult result;
        uint64_t headerSize;
        const char* signature;
        uint32_t flags;
    };
    // The 27 is three NULs, the 4-byte version and 20 bytes of sizes and flags, so "DurezFS" gives
    // 7 + 16 + 27 = 50. "DurezWeb" is one letter longer: 8 + 27 = 35. Equal compressed and
    // uncompressed sizes pass, but a compressed size above the uncompressed one is refused. Flag
    // 0x100 is the parser's own mark and is dropped when the file carries it. "DurezA" counts as
    // truncated because it can still grow into a known signature; "not an" cannot.
    const Case cases[] = {
        {"fs v6", FSHeader("DurezFS", 6, 10, 20, 0x43), ArchiveParseResult::kSuccess,
         7 + kVersionTextLength + 27, "DurezFS", 0x43},
        {"fs v5", FSHeader("DurezFS", 5, 10, 10, 0), ArchiveParseResult::kSuccess,
         7 + kVersionTextLength + 27, "DurezFS", 0},
        {"fs v7", FSHeader("DurezFS", 7, 10, 20, 0), ArchiveParseResult::kInvalid, 0, nullptr, 0},
        {"fs info shrinks", FSHeader("DurezFS", 6, 20, 10, 0), ArchiveParseResult::kInvalid, 0, nullptr, 0},
        // "DurezWeb" carrying the "DurezFS" layout: the two version lengths + 35, flag 0x100 added.
        {"web v6", FSHeader("DurezWeb", 6, 10, 20, 0x42), ArchiveParseResult::kSuccess,
         kVersionTextLength + 35, "DurezFS", 0x142},
        {"web v6 stored 0x100 ignored", FSHeader("DurezFS", 6, 10, 20, 0x100), ArchiveParseResult::kSuccess,
         7 + kVersionTextLength + 27, "DurezFS", 0},
        {"unknown", FSHeader("DurezXYZ", 6, 10, 20, 0), ArchiveParseResult::kInvalid, 0, nullptr, 0},
        {"empty", Bytes(), ArchiveParseResult::kTruncated, 0, nullptr, 0},
        {"signature cut", Bytes{'D', 'u', 'r', 'e', 'z', 'A'}, ArchiveParseResult::kTruncated, 0, nullptr, 0},
        {"junk without a NUL", Bytes{'n', 'o', 't', ' ', 'a', 'n'}, ArchiveParseResult::kInvalid, 0, nullptr,
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ArchiveMemoryInput input(c.bytes.data(), c.bytes.size());
        ArchiveStorageHeader header;
        uint64_t headerSize = 0;
        // The stated sizes have no bytes behind them; that is fine, since this call reads the
        // header only and leaves the blocks-info alone.
        EXPECT_EQ(ReadArchiveStorageHeader(input, 0, header, headerSize), c.result);
        if (c.result != ArchiveParseResult::kSuccess)
            continue;
        EXPECT_EQ(headerSize, c.headerSize);
        // FSHeader writes nothing after the flags, so a header size that differs from the buffer
        // means that a field was skipped or read twice.
        EXPECT_EQ(headerSize, c.bytes.size());
        EXPECT_STREQ(header.signature.c_str(), c.signature);
        EXPECT_EQ(header.flags, c.flags);
    }
}

TEST(ArchiveStorageFormat, WebSignatureVersion6HeaderSizeIsVersionLengthsPlus35)
{
    ArchiveWriterOptions options;
    options.kind = ArchiveWriterKind::kWebFS;
    // Version texts of other lengths than in the table above, so the size must follow from the
    // texts: 3 + 7 + 35 = 45.
    options.minimumVersion = "1.2";
    options.engineVersion = "abcdefg";
    const Bytes bytes = WriteArchive(options, kMembers);
    ArchiveStorageLayout layout;
    ASSERT_EQ(Parse(bytes, layout), ArchiveParseResult::kSuccess);
    EXPECT_EQ(layout.headerSize, 3u + 7u + 35u);
    EXPECT_EQ(layout.header.flags & kArchiveWebSignatureFSLayout, kArchiveWebSignatureFSLayout);
    ASSERT_EQ(layout.nodes.size(), kMembers.size());
    EXPECT_STREQ(layout.nodes[2].path.c_str(), "folder/data.resS");
}

// Every kind the writer makes, parsed back.
TEST(ArchiveStorageFormat, WriterLayoutsParse)
{
    for (const ArchiveLayoutCase& c : kArchiveLayoutCases)
    {
        SCOPED_TRACE(c.name);
        // The members total 73500 bytes, more than two blocks of this size, so the sums below run
        // over several blocks where the layout splits its data.
        const ArchiveWriterOptions options = c.Options(32 * 1024);
        const Bytes bytes = WriteArchive(options, kMembers);
        ArchiveStorageLayout layout;
        ASSERT_EQ(Parse(bytes, layout), ArchiveParseResult::kSuccess);
        EXPECT_EQ(layout.directoryRead, c.DirectoryReadAtOpen());
        ASSERT_FALSE(layout.blocks.empty());
        // Two running sums: the size of the decompressed stream, in which node offsets count, and
        // the size of the blocks as they lie in the file.
        uint64_t stream = 0;
        uint64_t stored = 0;
        for (const ArchiveStorageBlock& block : layout.blocks)
        {
            EXPECT_EQ(block.IsStreamed(), c.streamed);
            stream += block.uncompressedSize;
            stored += block.compressedSize;
        }
        // Not an equality, because in some layouts the blocks-info follows the data.
        EXPECT_LE(layout.dataOffset + stored, bytes.size());
        // For the web stream the directory is still unknown at this point, so there are no nodes
        // to compare.
        if (!c.DirectoryReadAtOpen())
            continue;
        ASSERT_EQ(layout.nodes.size(), kMembers.size());
        for (size_t i = 0; i < kMembers.size(); ++i)
        {
            EXPECT_STREQ(layout.nodes[i].path.c_str(), kMembers[i].first.c_str());
            EXPECT_EQ(layout.nodes[i].size, kMembers[i].second.size());
            EXPECT_LE(layout.nodes[i].offset + layout.nodes[i].size, stream);
        }
    }
}

TEST(ArchiveStorageFormat, EveryPrefixOfAValidHeaderIsTruncated)
{
    const ArchiveWriterKind kinds[] = {ArchiveWriterKind::kFS, ArchiveWriterKind::kWebFS,
                                       ArchiveWriterKind::kWebStream, ArchiveWriterKind::kRawStream,
                                       ArchiveWriterKind::kArchive};
    for (ArchiveWriterKind kind : kinds)
    {
        SCOPED_TRACE(static_cast<int>(kind));
        ArchiveWriterOptions options;
        options.kind = kind;
        // Gives 5 to the versioned archive and 6 to both kinds with the "DurezFS" layout, the
        // second of them through the if below; the two older streams get 4.
        options.formatVersion = kind == ArchiveWriterKind::kArchive ? 5
                                : kind == ArchiveWriterKind::kFS    ? 6
                                                                    : 4;
        if (kind == ArchiveWriterKind::kWebFS)
            options.formatVersion = 6;
        options.blockCompression = kind == ArchiveWriterKind::kRawStream ? ArchiveWriterCompression::kStored
                                                                         : ArchiveWriterCompression::kLzma;
        const Bytes bytes = WriteArchive(options, kMembers);
        ArchiveStorageLayout whole;
        ASSERT_EQ(Parse(bytes, whole), ArchiveParseResult::kSuccess);
        ArchiveStorageHeader wholeHeader;
        uint64_t wholeHeaderSize = 0;
        ArchiveMemoryInput wholeInput(bytes.data(), bytes.size());
        ASSERT_EQ(ReadArchiveStorageHeader(wholeInput, 0, wholeHeader, wholeHeaderSize),
                  ArchiveParseResult::kSuccess);
        // Everything the parser reads lies before the data (the raw directory just after it).
        uint64_t parsedEnd = whole.dataOffset;
        // The raw stream's directory in bytes: a 4-byte count, three entries with a 4-byte offset
        // and a 4-byte size, names of 6, 20 and 16 letters, and their three NULs, 73 in all.
        if (kind == ArchiveWriterKind::kRawStream)
            parsedEnd += 4 + 3 * 8 + 6 + 20 + 16 + 3;
        for (uint64_t length = 0; length < parsedEnd; ++length)
        {
            // A vector of its own with exactly length bytes, so a read beyond the prefix leaves
            // the buffer instead of quietly finding the right bytes in the full archive.
            const Bytes prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
            ArchiveStorageHeader header;
            uint64_t headerSize = 0;
            ArchiveMemoryInput input(prefix.data(), prefix.size());
            // Below the header's end the header reader has to report the cut by itself; beyond it,
            // only the whole layout parse can.
            if (length < wholeHeaderSize)
            {
                ASSERT_EQ(ReadArchiveStorageHeader(input, 0, header, headerSize),
                          ArchiveParseResult::kTruncated)
                    << length;
            }
            ASSERT_EQ(Parse(prefix), ArchiveParseResult::kTruncated) << length;
        }
    }
}

TEST(ArchiveStorageFormat, FSLayoutRules)
{
    ArchiveWriterOptions options;
    options.blockSize = 1024;
    const Bytes plain = WriteArchive(options, kMembers);
    ArchiveStorageLayout layout;
    ASSERT_EQ(Parse(plain, layout), ArchiveParseResult::kSuccess);
    // The offsets work because the blocks-info follows the header directly and is not compressed
    // here, so its fields can be patched in place.
    const size_t infoAt = static_cast<size_t>(layout.headerSize);
    const size_t flagsAt = infoAt - 4;
    const size_t totalAt = infoAt - 16;
    // The section starts with 16 bytes, followed by the 4-byte block count. A block entry takes 10
    // bytes, with the uncompressed size at 0 and the 2-byte flags at 8; the 4-byte node count
    // follows the last one.
    const size_t blocksAt = infoAt + 16 + 4;
    const size_t nodesAt = blocksAt + 10 * layout.blocks.size() + 4;
    // The two ratio cases below make sense only if the first block really is LZ4.
    ASSERT_EQ(layout.blocks[0].CompressionType(), kCompressionLz4);
    // The largest size the first block may state for its compressed bytes. Patching the size up to
    // this only lengthens the stream, so the nodes still fit and the ratio rule alone decides; one
    // byte more must fail.
    const uint64_t lz4Reach = layout.blocks[0].compressedSize * kArchiveLz4MaxRatio;

    struct Case
    {
        const char* name;
        size_t at;
        uint64_t value;
        size_t width;
        ArchiveParseResult result;
    };
    // The patched cases each aim at one rule. The two counts ask for more entries than the section
    // has bytes for, and the sum in the block size case is done in 64 bits so that adding 1 cannot
    // wrap.
    const Case cases[] = {
        {"blocks-info at end, total size 0", totalAt, 0, 8, ArchiveParseResult::kInvalid},
        {"blocks-info type 5", flagsAt, 0x45, 4, ArchiveParseResult::kInvalid},
        {"block count past the section", blocksAt - 4, 0x10000000, 4, ArchiveParseResult::kInvalid},
        {"block type 4", blocksAt + 8, 4, 2, ArchiveParseResult::kInvalid},
        {"block type 63", blocksAt + 8, 63, 2, ArchiveParseResult::kInvalid},
        {"zero uncompressed size", blocksAt, 0, 4, ArchiveParseResult::kInvalid},
        {"huge whole block", blocksAt, uint64_t(kArchiveMaxWholeBlockSize) + 1, 4,
         ArchiveParseResult::kInvalid},
        {"LZ4 block at the largest size it can decode to", blocksAt, lz4Reach, 4,
         ArchiveParseResult::kSuccess},
        {"LZ4 block stating more than it can decode to", blocksAt, lz4Reach + 1, 4,
         ArchiveParseResult::kInvalid},
        {"node count past the section", nodesAt - 4, 0xffffffff, 4, ArchiveParseResult::kInvalid},
        {"node past the stream", nodesAt + 8, 1u << 30, 8, ArchiveParseResult::kInvalid},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from an unpatched copy, so no patch carries over to the next.
        Bytes bytes = plain;
        if (c.at == totalAt)
            PatchBig(bytes, flagsAt, 0xc0, 4);
        PatchBig(bytes, c.at, c.value, c.width);
        EXPECT_EQ(Parse(bytes), c.result);
    }

    // Without 0x40 there is no directory, and that is not an error.
    options.directoryInBlocksInfo = false;
    ArchiveStorageLayout bare;
    EXPECT_EQ(Parse(WriteArchive(options, kMembers), bare), ArchiveParseResult::kSuccess);
    EXPECT_TRUE(bare.nodes.empty());
    EXPECT_FALSE(bare.blocks.empty());
}

TEST(ArchiveStorageFormat, VersionedArchiveNeedsVersion5)
{
    ArchiveWriterOptions options;
    options.kind = ArchiveWriterKind::kArchive;
    Bytes bytes = WriteArchive(options, kMembers);
    ASSERT_EQ(Parse(bytes), ArchiveParseResult::kSuccess);
    // Skips the signature and 8 further bytes to reach the 4-byte version. Nothing else differs
    // between the two parses, so the refusal can only come from the version.
    const size_t headerOffset = sizeof(kArchiveSignatureArchive) + 8;
    PatchBig(bytes, headerOffset, 4, 4);
    EXPECT_EQ(Parse(bytes), ArchiveParseResult::kInvalid);
}

TEST(ArchiveStorageFormat, OlderStreamsMarkSerializedFilesByExactExtension)
{
    ArchiveWriterOptions options;
    options.kind = ArchiveWriterKind::kRawStream;
    options.formatVersion = 3;
    const Bytes bytes = WriteArchive(
        options,
        {{"level0", "x"}, {"a/x.assets", "y"}, {"x.resS", "z"}, {"X.Assets", "w"}, {"s.sharedAssets", "v"}});
    ArchiveStorageLayout layout;
    ASSERT_EQ(Parse(bytes, layout), ArchiveParseResult::kSuccess);
    ASSERT_EQ(layout.nodes.size(), 5u);
    // The directory entries hold no flags, so the mark comes from the name. "level0" has no
    // extension and counts; "X.Assets" does not, because case matters, while "s.sharedAssets"
    // matches as spelled.
    const uint32_t expected[] = {kArchiveNodeSerializedFile, kArchiveNodeSerializedFile, 0, 0,
                                 kArchiveNodeSerializedFile};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(layout.nodes[i].flags, expected[i]) << layout.nodes[i].path.c_str();
}

TEST(ArchiveStorageFormat, UnsafeMemberPathsAreSkipped)
{
    // Each member holds one byte, so "ok/name", the fifth, lies at offset 4. Skipping a member
    // drops its node but must not shift the offsets of those that follow. The rule is stricter
    // than StaysInside for streaming paths: "a/../b" is refused here although it never climbs out.
    const Bytes bytes = WriteArchive(
        ArchiveWriterOptions(),
        {{"/abs", "1"}, {"a/../b", "2"}, {"a//b", "3"}, {"", "4"}, {"ok/name", "5"}, {"./x", "6"}});
    ArchiveStorageLayout layout;
    ASSERT_EQ(Parse(bytes, layout), ArchiveParseResult::kSuccess);
    ASSERT_EQ(layout.nodes.size(), 1u);
    EXPECT_STREQ(layout.nodes[0].path.c_str(), "ok/name");
    EXPECT_EQ(layout.nodes[0].offset, 4u);

    EXPECT_TRUE(IsSafeArchiveMemberPath("a/b.c"));
    // A trailing slash leaves an empty last component, which is refused just as in "a//b".
    EXPECT_FALSE(IsSafeArchiveMemberPath("a/"));
    EXPECT_FALSE(IsSafeArchiveMemberPath(".."));
    // Only a component that is exactly ".." is refused; a name that merely begins with dots is
    // ordinary.
    EXPECT_TRUE(IsSafeArchiveMemberPath("..a"));
}

TEST(ArchiveStorageFormat, WebDirectoryWaitsForItsBytes)
{
    // Two entries of name, offset and size, 34 bytes in all. The second member covers 50 to 55 of
    // the decompressed stream.
    Bytes directory;
    PutBig(directory, 2, 4);
    PutText(directory, "level0");
    PutBig(directory, 40, 4);
    PutBig(directory, 10, 4);
    PutText(directory, "x.resS");
    PutBig(directory, 50, 4);
    PutBig(directory, 5, 4);
    for (size_t length = 0; length < directory.size(); ++length)
    {
        dynamic_array<ArchiveStorageNode> nodes;
        // The 100 is the size of the whole stream, known before its bytes arrive; length is how
        // many have arrived. Every cut from 0 to 33 must ask for more rather than fail.
        ASSERT_EQ(ReadWebDirectory(directory.data(), length, 100, nodes), ArchiveParseResult::kTruncated)
            << length;
    }
    dynamic_array<ArchiveStorageNode> nodes;
    ASSERT_EQ(ReadWebDirectory(directory.data(), directory.size(), 100, nodes), ArchiveParseResult::kSuccess);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].flags, kArchiveNodeSerializedFile);
    EXPECT_EQ(nodes[1].flags, 0u);
    // The last member ends at 55, so a 54-byte stream is one byte too short, and more input cannot
    // cure that.
    EXPECT_EQ(ReadWebDirectory(directory.data(), directory.size(), 54, nodes), ArchiveParseResult::kInvalid);
    // So many entries cannot fit in a 100-byte stream, so the answer has to be invalid: reporting
    // a truncation would leave the reader waiting for bytes that never come.
    PatchBig(directory, 0, 0xffffff, 4);
    EXPECT_EQ(ReadWebDirectory(directory.data(), directory.size(), 100, nodes), ArchiveParseResult::kInvalid);
}
