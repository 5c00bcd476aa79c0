/*
 * Pins down three small decisions about textures: the bytes per pixel of a format, whether pixel
 * data is treated as streamed, and whether a capability level is enough. Each is first checked
 * through plain values in a table, with no texture or device needed. The fixture tests then check
 * that the forms taking a texture and a transfer object, or reading the device caps, agree with
 * those plain answers. Because the streamed test takes its expected value from the two-argument
 * function, the table for that function has to hold first.
 */
#include "Runtime/Graphics/TextureSupport.h"

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"

namespace
{
TEST(TextureSupport, UncompressedBytesPerPixelIsZeroForBlockAndCrunchedFormats)
{
    struct Case
    {
        // Formats are given as raw numbers, so the table also fails if an enumerator is
        // renumbered. A result of 0 means that the format has no whole byte count per pixel, and
        // code dividing by the result has to handle that first.
        int format;
        int bytes;
    };
    const Case cases[] = {
        {1, 1},   // Alpha8
        {3, 3},   // RGB24
        {4, 4},   // RGBA32
        {20, 16}, // RGBAFloat
        {62, 2},  // RG16
        {63, 1},  // R8
        {10, 0},  {11, 0}, {12, 0}, // the DXT family
        {24, 0},  {25, 0}, {26, 0}, {27, 0}, // BC6H, BC7, BC4, BC5
        {28, 0},  {29, 0}, // crunched DXT
        {30, 0},  {33, 0}, // PVRTC
        {34, 0},  // ETC
        {41, 0},  {44, 0}, // EAC
        {45, 0},  {47, 0}, // ETC2
        {48, 0},  {59, 0}, // ASTC
        {64, 0},  {65, 0}, // crunched ETC
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetUncompressedBytesPerPixel(TextureFormat(c.format)), c.bytes) << "format " << c.format;
}

TEST(TextureSupport, StreamedDataFollowsReadabilityAndTheBuiltinResourcesOption)
{
    struct Case
    {
        const char* what;
        bool readable;
        uint32_t options;
        bool streamed;
    };
    // Data is streamed when the texture is not readable and bit 24 of the options is clear.
    // 0x01000101 has bit 24 set, so its other two bits make no difference.
    const Case cases[] = {
        {"readable, no options", true, 0u, false},
        {"readable, built-in resources", true, kTransferBuiltinResources, false},
        {"readable, every option", true, 0xFFFFFFFFu, false},
        {"not readable, no options", false, 0u, true},
        {"not readable, other options", false,
         kTransferFileReferences | kTransferSerializedFileRead | 0x00800000u, true},
        {"not readable, built-in resources", false, kTransferBuiltinResources, false},
        {"not readable, bit 24 among others", false, 0x01000101u, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TextureDataIsStreamed(c.readable, c.options), c.streamed);
    }
    // Ties the literal in the last row to the named option: if the constant moved to another bit,
    // that row would no longer test it.
    static_assert(kTransferBuiltinResources == 0x01000000u);
}

TEST(TextureSupport, CapabilityLevels)
{
    struct Case
    {
        int level;
        bool strict;
        bool has;
    };
    // Without strict, any level above 0 is enough. With strict the level must equal 2, so 3 is
    // refused as well as 1.
    const Case cases[] = {
        {0, false, false}, {1, false, true}, {2, false, true}, {-1, false, false},
        {0, true, false},  {1, true, false}, {2, true, true},  {3, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "level " << c.level << (c.strict ? " strict" : ""));
        EXPECT_EQ(HasCapabilityLevel(c.level, c.strict), c.has);
    }
}

class TextureSupportTest : public TextureTest
{
};

TEST_F(TextureSupportTest, EveryTransferKindGivesTheSameAnswerForATexture)
{
    // The texture is never given pixels here, so the answers depend on the readable flag and the
    // options alone.
    Texture2D* texture = Make("streamed");
    for (const bool readable : {true, false})
        for (const uint32_t options : {0u, uint32_t(kTransferBuiltinResources)})
        {
            SCOPED_TRACE(testing::Message()
                         << (readable ? "readable" : "not readable") << ", options " << options);
            texture->SetIsReadable(readable);
            const bool expected = TextureDataIsStreamed(readable, options);
            StreamedBinaryWrite write(options);
            StreamedBinaryRead read(options);
            ReferenceRemapTransfer remap(options, true);
            TypeTree tree;
            TypeTreeBuilder builder(tree, options);
            TypeTreeReader checked;
            // The other transfer objects take the options in their constructors. This reader is
            // not initialised over any data, so they have to be set by hand.
            checked.SetOptions(options);
            EXPECT_EQ(TextureDataIsStreamed(*texture, write), expected);
            EXPECT_EQ(TextureDataIsStreamed(*texture, read), expected);
            EXPECT_EQ(TextureDataIsStreamed(*texture, remap), expected);
            EXPECT_EQ(TextureDataIsStreamed(*texture, builder), expected);
            EXPECT_EQ(TextureDataIsStreamed(*texture, checked), expected);
        }
}

TEST_F(TextureSupportTest, TheDeviceLevelIsTheNonPowerOfTwoSupport)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // The caps are global. The checks below are EXPECTs, which do not leave the function on
    // failure, so the restoring line is still reached.
    const int saved = caps.npot;
    for (const int level : {0, 1, 2})
    {
        SCOPED_TRACE(level);
        caps.npot = level;
        EXPECT_EQ(HasCapabilityLevel(true), level == 2);
        EXPECT_EQ(HasCapabilityLevel(false), level > 0);
    }
    caps.npot = saved;
}
} // namespace
