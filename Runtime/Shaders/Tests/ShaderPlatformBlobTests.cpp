/*
 * Checks how a shader's compressed table of per-platform blobs is reduced to the one blob the
 * current renderer needs, and how single programs are then read from it. Tables come from the blob
 * writer, sometimes with fields altered, and go through ShaderKeepPlatformBlob; EntryText then
 * reads entries back as text. Entry tables written word by word skip that step and go straight
 * into a blob. A LogCapture is opened before the call under test, because what is logged, and how
 * often, is part of the expected result.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Logging/LogTypes.h"
#include "Runtime/Shaders/ShaderPlatformBlob.h"
#include "Runtime/Utilities/Decompressor.h"
#include "Tests/LogCapture.h"
#include "Tools/ShaderWriter/ShaderBlobWriter.h"

namespace
{
ShaderBlobBytes Text(const char* text)
{
    return ShaderBlobBytes(text, text + std::strlen(text));
}

// Two platforms whose blobs are told apart by their one entry.
ShaderBlobTable TwoPlatformTable(uint32_t first, uint32_t second)
{
    // EXPECT is used because ASSERT only compiles in functions that return void.
    ShaderBlobTable table;
    EXPECT_TRUE(BuildShaderBlobTable({{first, {Text("first platform program")}},
                                      {second, {Text("second platform program")}}},
                                     table));
    return table;
}

std::string EntryText(const ShaderPlatformBlob& blob, uint32_t index)
{
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    if (!ShaderGetSubProgramBlob(blob, index, &data, &length, "Test/Shader"))
        return "<none>";
    return std::string(reinterpret_cast<const char*>(data), length);
}

TEST(ShaderPlatformBlob, RendererTableGivesThePlatformCodes)
{
    const struct
    {
        int32_t renderer;
        uint32_t platform;
    } cases[] = {{8, 5}, {11, 9}, {16, 14}, {4, 21}, {0, 21}, {2, 4}, {12, 10}, {17, 15}, {18, 4},
                 {19, 16}, {21, 18}, {23, 20}, {-1, 21}, {24, 21}};
    // The renderers -1 and 24, just outside the listed values, answer 21, the same code as 0 and
    // 4. Two renderers may share a platform, as 2 and 18 do with 4.
    for (const auto& c : cases)
        EXPECT_EQ(ShaderCompilerPlatformFromRenderer(c.renderer), c.platform) << "renderer " << c.renderer;
}

TEST(ShaderPlatformBlob, KeepsTheCurrentPlatformsChunk)
{
    const struct
    {
        GfxDeviceRenderer renderer;
        const char* kept;
        const char* message; // null: nothing logged
    } cases[] = {
        {GfxDeviceRenderer::Metal, "second platform program", nullptr},
        {GfxDeviceRenderer::OpenGLES3, "first platform program", nullptr},
        {GfxDeviceRenderer::OpenGLES20, "first platform program",
         "Desired shader compiler platform 5 is not available in shader blob"},
        {GfxDeviceRenderer::Null, "first platform program", nullptr},
    };
    // The order matters: GLES3Plus comes first, so it is the chunk kept when the wanted platform
    // is absent. OpenGLES20 wants platform 5, gets the first chunk and logs an error, while the
    // Null renderer gets the same chunk without a message.
    const ShaderBlobTable table = TwoPlatformTable(kShaderCompPlatformGLES3Plus, kShaderCompPlatformMetal);
    for (const auto& c : cases)
    {
        LogCapture capture;
        ShaderPlatformBlob blob;
        ShaderKeepPlatformBlob(table, c.renderer, blob, "Test/Shader");
        EXPECT_EQ(EntryText(blob, 0), c.kept) << int(c.renderer);
        const auto entries = capture.entries();
        if (c.message == nullptr)
        {
            EXPECT_TRUE(entries.empty()) << int(c.renderer);
            continue;
        }
        ASSERT_EQ(entries.size(), 1u) << int(c.renderer);
        EXPECT_EQ(entries[0].message, c.message);
        EXPECT_NE(entries[0].mode & kLogModeError, 0u);
    }
}

TEST(ShaderPlatformBlob, EmptyPlatformListKeepsNoBlob)
{
    LogCapture capture;
    ShaderPlatformBlob blob;
    blob.Bytes().push_back(1); // a stale blob is dropped
    // With no platforms there is no first chunk to fall back on, so the result is an empty blob,
    // and unlike a missing platform this is not logged.
    ShaderKeepPlatformBlob(ShaderBlobTable(), GfxDeviceRenderer::Metal, blob, "Test/Shader");
    EXPECT_TRUE(blob.IsEmpty());
    EXPECT_EQ(EntryText(blob, 0), "<none>");
    EXPECT_TRUE(capture.entries().empty());
}

// Damaged chunk tables: each case changes one field of a good one-platform table.
TEST(ShaderPlatformBlob, DamagedChunksKeepNoBlob)
{
    const ShaderBlobBytes program(300, 'x');
    ShaderBlobTable good;
    // With a single platform the chunk starts at 0 and fills the compressed blob, so moving the
    // offset to 1 or adding one byte to the length already passes the end.
    ASSERT_TRUE(BuildShaderBlobTable({{kShaderCompPlatformGLES3Plus, {program}}}, good));
    const uint32_t compressed = good.compressedLengths[0];
    const uint32_t decompressed = good.decompressedLengths[0];
    const uint32_t blobSize = static_cast<uint32_t>(good.compressedBlob.size());

    // The rows sit just past a limit where they can. The huge offset would wrap to a small sum if
    // a length of 16 or more were added to it in 32 bits. The two "more than it can hold" rows hit
    // different limits: one passes the fixed maximum by a byte, the other stays far below it but
    // claims more than LZ4's expansion of about 255 to 1 could yield.
    const struct
    {
        const char* what;
        uint32_t offset;
        uint32_t compressedLength;
        uint32_t decompressedLength;
        bool flipData;
        const char* message; // null: skipped quietly
    } cases[] = {
        {"zero decompressed length", 0, compressed, 0, false, nullptr},
        {"zero compressed length", 0, 0, decompressed, false, nullptr},
        {"offset at the end", blobSize, compressed, decompressed, false, "passes the end of the compressed blob"},
        {"chunk passing the end", 1, compressed, decompressed, false, "passes the end of the compressed blob"},
        {"length past the end", 0, compressed + 1, decompressed, false, "passes the end of the compressed blob"},
        {"huge offset", 0xFFFFFFF0u, compressed, decompressed, false, "passes the end of the compressed blob"},
        {"above 64 MiB", 0, compressed, kShaderBlobMaxSize + 1, false, "more than it can hold"},
        {"above the LZ4 bound", 0, compressed, 255 * compressed + 17, false, "more than it can hold"},
        {"short decode", 0, compressed, decompressed + 8, false, "fewer bytes than stored"},
        {"damaged data", 0, compressed, decompressed, true, "could not be decompressed"},
    };
    for (const auto& c : cases)
    {
        ShaderBlobTable table;
        table.platforms = good.platforms;
        table.offsets.push_back(c.offset);
        table.compressedLengths.push_back(c.compressedLength);
        table.decompressedLengths.push_back(c.decompressedLength);
        table.compressedBlob = good.compressedBlob;
        if (c.flipData)
        {
            // A match offset pointing before the output's start: LZ4 refuses the block.
            table.compressedBlob[0] = 0x0F;
            // The token 0x0F means no literals followed by a match, and the next two bytes give
            // its offset, 0xFFFF or 65535 back, when no output has been written yet.
            table.compressedBlob[1] = 0xFF;
            table.compressedBlob[2] = 0xFF;
        }
        LogCapture capture;
        ShaderPlatformBlob blob;
        ShaderKeepPlatformBlob(table, GfxDeviceRenderer::OpenGLES3, blob, "Test/Damaged");
        EXPECT_TRUE(blob.IsEmpty()) << c.what;
        const auto entries = capture.entries();
        if (c.message == nullptr)
        {
            EXPECT_TRUE(entries.empty()) << c.what;
            continue;
        }
        // Exactly one entry: the first check that fails reports and ends the attempt, so later
        // checks add nothing.
        ASSERT_EQ(entries.size(), 1u) << c.what;
        EXPECT_NE(entries[0].message.find(c.message), std::string::npos) << c.what << ": " << entries[0].message;
        EXPECT_NE(entries[0].message.find("Test/Damaged"), std::string::npos) << c.what;
    }
}

TEST(ShaderPlatformBlob, ParallelListsShorterThanTheIndexKeepNoBlob)
{
    ShaderBlobTable table = TwoPlatformTable(kShaderCompPlatformGLES3Plus, kShaderCompPlatformMetal);
    // Metal is the second platform, index 1, but this list now ends at index 0. The blob must stay
    // empty even though the first platform's fields are complete.
    table.decompressedLengths.resize(1);
    ShaderPlatformBlob blob;
    ShaderKeepPlatformBlob(table, GfxDeviceRenderer::Metal, blob, "Test/Shader");
    EXPECT_TRUE(blob.IsEmpty());
}

// Blob entry tables, written by hand: count, then (offset, length) pairs.
ShaderBlobBytes Words(std::initializer_list<uint32_t> words, size_t extraBytes = 0)
{
    // Words are stored low byte first, so 20 becomes 14 00 00 00 in hex. The extra bytes are
    // filled with 'a' and serve as program data behind the table.
    ShaderBlobBytes out;
    for (uint32_t word : words)
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<uint8_t>(word >> shift));
    out.resize(out.size() + extraBytes, 'a');
    return out;
}

TEST(ShaderPlatformBlob, SubProgramBlobChecksTheEntryTable)
{
    // Offsets count from the start of the blob: {2, 20, 3, 23, 1} takes five words, 20 bytes, so
    // the data begins at 20. A count of 3 needs 4 + 3 * 8 = 28 bytes, but that blob has 12. An
    // entry at 12 with length 5 ends at 17 in a blob of 16. 0xFFFFFFFF + 2 would wrap to 1 in 32
    // bits. An index at or above the count is an ordinary miss and is not logged.
    const struct
    {
        const char* what;
        ShaderBlobBytes bytes;
        uint32_t index;
        const char* expected;
        bool logged;
    } cases[] = {
        {"first entry", Words({2, 20, 3, 23, 1}, 4), 0, "aaa", false},
        {"second entry", Words({2, 20, 3, 23, 1}, 4), 1, "a", false},
        {"index equal to the count", Words({2, 20, 3, 23, 1}, 4), 2, "<none>", false},
        {"index of no blob", Words({2, 20, 3, 23, 1}, 4), 0xFFFFFFFFu, "<none>", false},
        {"empty entry", Words({1, 12, 0}), 0, "", false},
        {"table past the blob", Words({3, 12, 0}), 0, "<none>", true},
        {"huge count", Words({0xFFFFFFFFu, 12, 0}), 0, "<none>", true},
        {"entry past the blob", Words({1, 12, 5}, 4), 0, "<none>", true},
        {"offset wrapping", Words({1, 0xFFFFFFFFu, 2}, 4), 0, "<none>", true},
        {"shorter than a count", ShaderBlobBytes{1, 0}, 0, "<none>", true},
    };
    for (const auto& c : cases)
    {
        ShaderPlatformBlob blob;
        for (uint8_t byte : c.bytes)
            blob.Bytes().push_back(byte);
        LogCapture capture;
        EXPECT_EQ(EntryText(blob, c.index), c.expected) << c.what;
        EXPECT_EQ(EntryText(blob, c.index), c.expected) << c.what;
        // A damaged table is reported once per blob, however often it is asked.
        EXPECT_EQ(capture.entries().size(), c.logged ? 1u : 0u) << c.what;
    }
}

TEST(ShaderPlatformBlob, WriterTableReadsBackEveryEntry)
{
    // The padding grows by seven bytes per entry, from none to 441, so a wrong offset or length in
    // the table would show up as different text.
    std::vector<ShaderBlobBytes> entries;
    for (int i = 0; i < 64; ++i)
        entries.push_back(Text(("program " + std::to_string(i) + std::string(size_t(i) * 7, 'p')).c_str()));
    ShaderBlobTable table;
    ASSERT_TRUE(BuildShaderBlobTable({{kShaderCompPlatformGLES20, {Text("other")}},
                                      {kShaderCompPlatformMetal, entries}},
                                     table));
    ShaderPlatformBlob blob;
    // Metal is written second, so its chunk does not start at offset 0 and the stored offset has
    // to be used.
    ShaderKeepPlatformBlob(table, GfxDeviceRenderer::Metal, blob, "Test/Shader");
    for (uint32_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(EntryText(blob, i), std::string(entries[i].begin(), entries[i].end()));
}
} // namespace
