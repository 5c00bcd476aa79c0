// The graphics-format table and its queries: every row's display name and level sizes, the flags
// and derived queries, values outside the table, the texture-format columns and sets, the
// render-texture and anti-aliasing tables, and sizes past 32 bits.
#include "Runtime/Graphics/GraphicsFormatInfo.h"
#include "Runtime/Graphics/ImageSizeMath.h"
#include "Runtime/Graphics/TextureFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace
{
// One row of expected values, compared against the library's answers. The two level sizes probe
// different rounding: 1 x 1 shows the smallest footprint a level can have, and 5 x 3 is wider than
// one 4 x 4 block but not as tall. DXT1 at 5 x 3 takes 2 x 1 blocks of 8 bytes, so 16, while
// ASTC5X5 fits it in a single 16-byte block.
struct FormatRow
{
    int format;
    const char* name;
    // Bytes per pixel for uncompressed rows and bytes per whole block for the rest. Both PVRTC
    // densities come to 32: 16 x 8 pixels at 2 bits is 256 bits, and so is 8 x 8 at 4 bits.
    int bytes;
    uint64_t size1x1;
    // For uncompressed rows this is 15 times the byte count, so RGB16 at 6 bytes gives 90.
    uint64_t size5x3;
};

// Names and sizes worked out by hand from the families: uncompressed rows are bytes per pixel per
// pixel; 4 x 4 block rows whole blocks; PVRTC levels raised to 16 x 8 (2 bits) or 8 x 8 (4 bits).
const FormatRow kFormatRows[] = {
    {0, "None", 0, 0, 0},
    {1, "R8 sRGB", 1, 1, 15},
    {2, "RG8 sRGB", 2, 2, 30},
    {3, "RGB8 sRGB", 3, 3, 45},
    {4, "RGBA8 sRGB", 4, 4, 60},
    {5, "R8 UNorm", 1, 1, 15},
    {6, "RG8 UNorm", 2, 2, 30},
    {7, "RGB8 UNorm", 3, 3, 45},
    {8, "RGBA8 UNorm", 4, 4, 60},
    {9, "R8 SNorm", 1, 1, 15},
    {10, "RG8 SNorm", 2, 2, 30},
    {11, "RGB8 SNorm", 3, 3, 45},
    {12, "RGBA8 SNorm", 4, 4, 60},
    {13, "R8 UInt", 1, 1, 15},
    {14, "RG8 UInt", 2, 2, 30},
    {15, "RGB8 UInt", 3, 3, 45},
    {16, "RGBA8 UInt", 4, 4, 60},
    {17, "R8 SInt", 1, 1, 15},
    {18, "RG8 SInt", 2, 2, 30},
    {19, "RGB8 SInt", 3, 3, 45},
    {20, "RGBA8 SInt", 4, 4, 60},
    {21, "R16 UNorm", 2, 2, 30},
    {22, "RG16 UNorm", 4, 4, 60},
    {23, "RGB16 UNorm", 6, 6, 90},
    {24, "RGBA16 UNorm", 8, 8, 120},
    {25, "R16 SNorm", 2, 2, 30},
    {26, "RG16 SNorm", 4, 4, 60},
    {27, "RGB16 SNorm", 6, 6, 90},
    {28, "RGBA16 SNorm", 8, 8, 120},
    {29, "R16 UInt", 2, 2, 30},
    {30, "RG16 UInt", 4, 4, 60},
    {31, "RGB16 UInt", 6, 6, 90},
    {32, "RGBA16 UInt", 8, 8, 120},
    {33, "R16 SInt", 2, 2, 30},
    {34, "RG16 SInt", 4, 4, 60},
    {35, "RGB16 SInt", 6, 6, 90},
    {36, "RGBA16 SInt", 8, 8, 120},
    {37, "R32 UInt", 4, 4, 60},
    {38, "RG32 UInt", 8, 8, 120},
    {39, "RGB32 UInt", 12, 12, 180},
    {40, "RGBA32 UInt", 16, 16, 240},
    {41, "R32 SInt", 4, 4, 60},
    {42, "RG32 SInt", 8, 8, 120},
    {43, "RGB32 SInt", 12, 12, 180},
    {44, "RGBA32 SInt", 16, 16, 240},
    {45, "R16 SFloat", 2, 2, 30},
    {46, "RG16 SFloat", 4, 4, 60},
    {47, "RGB16 SFloat", 6, 6, 90},
    {48, "RGBA16 SFloat", 8, 8, 120},
    {49, "R32 SFloat", 4, 4, 60},
    {50, "RG32 SFloat", 8, 8, 120},
    {51, "RGB32 SFloat", 12, 12, 180},
    {52, "RGBA32 SFloat", 16, 16, 240},
    {53, "Luminance8 UNorm", 1, 1, 15},
    {54, "Alpha8 UNorm", 1, 1, 15},
    {55, "Alpha16 UNorm", 2, 2, 30},
    {56, "BGR8 sRGB", 3, 3, 45},
    {57, "BGRA8 sRGB", 4, 4, 60},
    {58, "BGR8 UNorm", 3, 3, 45},
    {59, "BGRA8 UNorm", 4, 4, 60},
    {60, "BGR8 SNorm", 3, 3, 45},
    {61, "BGRA8 SNorm", 4, 4, 60},
    {62, "BGR8 UInt", 3, 3, 45},
    {63, "BGRA8 UInt", 4, 4, 60},
    {64, "BGR8 SInt", 3, 3, 45},
    {65, "BGRA8 SInt", 4, 4, 60},
    {66, "RGBA4 UNorm", 2, 2, 30},
    {67, "BGRA4 UNorm", 2, 2, 30},
    {68, "R5G6B5 UNorm", 2, 2, 30},
    {69, "B5G6B5 UNorm", 2, 2, 30},
    {70, "RGB5A1 UNorm", 2, 2, 30},
    {71, "BGR5A1 UNorm", 2, 2, 30},
    {72, "A1RGB5 UNorm", 2, 2, 30},
    {73, "RGB9E5 UFloat", 4, 4, 60},
    {74, "RG11B10 UFloat", 4, 4, 60},
    {75, "RGB10A2 UNorm", 4, 4, 60},
    {76, "RGB10A2 UInt", 4, 4, 60},
    {77, "RGB10A2 SInt", 4, 4, 60},
    {78, "BGR10A2 UNorm", 4, 4, 60},
    {79, "BGR10A2 UInt", 4, 4, 60},
    {80, "BGR10A2 SInt", 4, 4, 60},
    {81, "BGR10A2XR sRGB", 4, 4, 60},
    {82, "BGR10A2XR UNorm", 4, 4, 60},
    {83, "BGR10XR sRGB", 4, 4, 60},
    {84, "BGR10XR UNorm", 4, 4, 60},
    {85, "BGRA10XR sRGB", 8, 8, 120},
    {86, "BGRA10XR UNorm", 8, 8, 120},
    {87, "ARGB8 sRGB", 4, 4, 60},
    {88, "ARGB8 UNorm", 4, 4, 60},
    {89, "ARGB32 SFloat", 16, 16, 240},
    {90, "D16 UNorm", 2, 2, 30},
    {91, "D24 UNorm", 3, 3, 45},
    {92, "D24 UNorm S8 UInt", 4, 4, 60},
    {93, "D32 SFloat", 4, 4, 60},
    {94, "D32 SFloat S8 UInt", 8, 8, 120},
    {95, "S8 UInt", 1, 1, 15},
    {96, "RGB Compressed DXT1 sRGB", 8, 8, 16},
    {97, "RGB Compressed DXT1 UNorm", 8, 8, 16},
    {98, "RGBA Compressed DXT3 sRGB", 16, 16, 32},
    {99, "RGBA Compressed DXT3 UNorm", 16, 16, 32},
    {100, "RGBA Compressed DXT5 sRGB", 16, 16, 32},
    {101, "RGBA Compressed DXT5 UNorm", 16, 16, 32},
    {102, "R Compressed BC4 UNorm", 8, 8, 16},
    {103, "R Compressed BC4 SNorm", 8, 8, 16},
    {104, "RG Compressed BC5 UNorm", 16, 16, 32},
    {105, "RG Compressed BC5 SNorm", 16, 16, 32},
    {106, "RGB Compressed BC6H UFloat", 16, 16, 32},
    {107, "RGB Compressed BC6H SFloat", 16, 16, 32},
    {108, "RGBA Compressed BC7 sRGB", 16, 16, 32},
    {109, "RGBA Compressed BC7 UNorm", 16, 16, 32},
    {110, "RGB Compressed PVRTC 2BPP sRGB", 32, 32, 32},
    {111, "RGB Compressed PVRTC 2BPP UNorm", 32, 32, 32},
    {112, "RGB Compressed PVRTC 4BPP sRGB", 32, 32, 32},
    {113, "RGB Compressed PVRTC 4BPP UNorm", 32, 32, 32},
    {114, "RGBA Compressed PVRTC 2BPP sRGB", 32, 32, 32},
    {115, "RGBA Compressed PVRTC 2BPP UNorm", 32, 32, 32},
    {116, "RGBA Compressed PVRTC 4BPP sRGB", 32, 32, 32},
    {117, "RGBA Compressed PVRTC 4BPP UNorm", 32, 32, 32},
    {118, "RGB Compressed ETC UNorm", 8, 8, 16},
    {119, "RGB Compressed ETC2 sRGB", 8, 8, 16},
    {120, "RGB Compressed ETC2 UNorm", 8, 8, 16},
    {121, "RGBA Compressed ETC2 punchthrough sRGB", 8, 8, 16},
    {122, "RGBA Compressed ETC2 punchthrough UNorm", 8, 8, 16},
    {123, "RGBA Compressed ETC2 sRGB", 16, 16, 32},
    {124, "RGBA Compressed ETC2 UNorm", 16, 16, 32},
    {125, "R Compressed EAC UNorm", 8, 8, 16},
    {126, "R Compressed EAC SNorm", 8, 8, 16},
    {127, "RG Compressed EAC UNorm", 16, 16, 32},
    {128, "RG Compressed EAC SNorm", 16, 16, 32},
    {129, "RGBA Compressed ASTC4X4 sRGB", 16, 16, 32},
    {130, "RGBA Compressed ASTC4X4 UNorm", 16, 16, 32},
    {131, "RGBA Compressed ASTC5X5 sRGB", 16, 16, 16},
    {132, "RGBA Compressed ASTC5X5 UNorm", 16, 16, 16},
    {133, "RGBA Compressed ASTC6X6 sRGB", 16, 16, 16},
    {134, "RGBA Compressed ASTC6X6 UNorm", 16, 16, 16},
    {135, "RGBA Compressed ASTC8X8 sRGB", 16, 16, 16},
    {136, "RGBA Compressed ASTC8X8 UNorm", 16, 16, 16},
    {137, "RGBA Compressed ASTC10X10 sRGB", 16, 16, 16},
    {138, "RGBA Compressed ASTC10X10 UNorm", 16, 16, 16},
    {139, "RGBA Compressed ASTC12X12 sRGB", 16, 16, 16},
    {140, "RGBA Compressed ASTC12X12 UNorm", 16, 16, 16},
    {141, "YUV", 2, 2, 30},
    {142, "RGBA4 UNorm", 2, 2, 30},
    {143, "RGBA4 UNorm", 2, 2, 30},
    {144, "RGBA4", 2, 2, 30},
    {145, "RGBA4", 2, 2, 30},
    {146, "YUV", 2, 2, 30},
};
}  // namespace

// Walks the hand-written rows and asks the library for the same facts, so a changed table entry
// shows up as a mismatch here unless both sides are edited together.
TEST(GraphicsFormatTableTest, EveryRowHasItsNameBlockBytesAndLevelSizes)
{
    // Ties the row count to the library's count at compile time, so a format added on one side
    // alone stops the build. It checks the count only: a duplicated number with another one
    // missing would still compile.
    static_assert(sizeof(kFormatRows) / sizeof(kFormatRows[0]) == kGraphicsFormatCount);
    for (const FormatRow& row : kFormatRows)
    {
        // Adds the format number to any failure below, since the expectations themselves do not
        // print which row they were working on.
        SCOPED_TRACE(row.format);
        // Wrapping the returned text in std::string makes this a comparison of characters. Two
        // bare char pointers would be compared by address.
        EXPECT_EQ(std::string(GetGraphicsFormatName(row.format).c_str()), row.name);
        EXPECT_EQ(GetGraphicsFormatBlockSize(row.format), row.bytes);
        EXPECT_EQ(ComputeGraphicsFormatMipSize(1, 1, row.format), row.size1x1);
        EXPECT_EQ(ComputeGraphicsFormatMipSize(5, 3, row.format), row.size5x3);
        // A zero or negative extent gives a size of 0. The positive other side of 16 must not let
        // a minimum block size turn the result into a real allocation.
        EXPECT_EQ(ComputeGraphicsFormatMipSize(0, 16, row.format), 0u);
        EXPECT_EQ(ComputeGraphicsFormatMipSize(16, -1, row.format), 0u);
        // An image is its level size times the count of 4, with no padding between slices: DXT1
        // gives 4 x 16 = 64 bytes.
        EXPECT_EQ(ComputeGraphicsFormatImageSize(5, 3, 4, row.format), 4 * row.size5x3);
    }
}

// Checks how a row points at other rows and at the older format enumerations, on a sample covering
// plain, packed, depth, block and video formats.
TEST(GraphicsFormatTableTest, RowsCarryTheirFamilyLinks)
{
    struct Case
    {
        // The links are format numbers, with 0 where there is none. B5G6B5 (69) falls back to
        // R5G6B5 (68) and takes BGRA4 (67) when alpha is wanted. The minimum is a column of its
        // own and does not follow from the block size: DXT1 (97) has 1 while ETC2 RGBA (124) has
        // 4, though both use 4 x 4 blocks.
        int format, fallback, alpha, textureFormat, renderTextureFormat, color, alphaComponents, minimum;
        // The whole mask is compared, so a flag set by mistake fails the test just as a missing
        // one does.
        uint32_t flags;
    };
    // An sRGB block format keeps its encoding when it falls back: PVRTC sRGB (110) goes to RGBA8
    // sRGB (4), while the UNorm row 113 goes to RGBA8 UNorm (8).
    const Case cases[] = {
        {4, 0, 4, 4, 0, 3, 1, 1, 0x101C},     {21, 24, 24, 9, 28, 1, 0, 1, 0x18},
        {54, 8, 54, 1, 28, 0, 1, 1, 0x18},    {59, 8, 59, 14, 20, 3, 1, 1, 0x18},
        {69, 68, 67, 7, 4, 3, 0, 1, 0x101A},  {73, 47, 48, 22, 28, 3, 0, 1, 0x92},
        {92, 0, 0, 0, 28, 2, 0, 1, 0x30A},    {97, 8, 101, 10, 28, 3, 0, 1, 0x19},
        {110, 4, 114, 30, 28, 3, 0, 16, 0x41D}, {113, 8, 117, 32, 28, 3, 0, 8, 0x419},
        {124, 8, 124, 47, 28, 3, 1, 4, 0x419}, {140, 8, 140, 53, 28, 3, 1, 1, 0x19},
        {145, 66, 0, 13, 3, 3, 1, 1, 0x11A},  {146, 0, 0, 0, 21, 3, 0, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        const GraphicsFormatDesc& d = GetGraphicsFormatDesc(c.format);
        EXPECT_EQ(d.fallbackFormat, c.fallback);
        EXPECT_EQ(d.alphaFormat, c.alpha);
        EXPECT_EQ(GraphicsFormatGetTextureFormat(c.format), c.textureFormat);
        EXPECT_EQ(GraphicsFormatGetRenderTextureFormat(c.format), c.renderTextureFormat);
        EXPECT_EQ(d.colorComponents, c.color);
        EXPECT_EQ(d.alphaComponents, c.alphaComponents);
        EXPECT_EQ(GetGraphicsFormatMinimumSize(c.format), c.minimum);
        EXPECT_EQ(d.flags, c.flags);
    }
}

// Values 0 to 3 pick a component; 4 and 5 are constants used where a channel has none. R8 is {0,
// 4, 4, 5}: red is real, green and blue take 4, alpha takes 5. BGRA8 swaps the first and third
// entries and leaves alpha in place.
TEST(GraphicsFormatTableTest, SwizzlesFollowTheChannelOrder)
{
    struct Case
    {
        int format;
        int32_t swizzle[4];
    };
    const Case cases[] = {
        {5, {0, 4, 4, 5}},  {6, {0, 1, 4, 5}},   {7, {0, 1, 2, 5}}, {8, {0, 1, 2, 3}}, {53, {4, 4, 4, 0}},
        {58, {2, 1, 0, 5}}, {59, {2, 1, 0, 3}},  {69, {2, 1, 0, 5}}, {84, {2, 1, 0, 5}}, {88, {3, 0, 1, 2}},
        {92, {0, 1, 2, 3}}, {141, {4, 4, 4, 5}}, {144, {0, 1, 2, 3}},
    };
    for (const Case& c : cases)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(GetGraphicsFormatDesc(c.format).swizzle[i], c.swizzle[i]) << c.format << " channel " << i;
}

TEST(GraphicsFormatTableTest, DerivedQueries)
{
    // The seven packed rows are consecutive. The refused list below holds other 2-byte formats,
    // such as RG8 (6), R16 SFloat (45) and D16 (90), so a test on byte size alone would not pass.
    // Rows 142 and 145 are refused too, although they are named RGBA4.
    for (int format : {66, 67, 68, 69, 70, 71, 72})
        EXPECT_TRUE(IsPacked16BitColorFormat(format)) << format;
    for (int format : {0, 6, 45, 90, 142, 145})
        EXPECT_FALSE(IsPacked16BitColorFormat(format)) << format;
    // The float width follows from bytes per component: RGBA32 SFloat is 16 / 4 = 4 bytes, R32
    // SFloat is 4 / 1 = 4, and RGBA16 SFloat is 8 / 4 = 2, which makes it half float instead.
    EXPECT_TRUE(IsFloat32Format(52));
    EXPECT_TRUE(IsFloat32Format(49));
    EXPECT_FALSE(IsFloat32Format(48));
    EXPECT_TRUE(IsHalfFloatFormat(48));
    EXPECT_FALSE(IsHalfFloatFormat(73));  // 4 bytes over 3 components: neither
    EXPECT_FALSE(IsFloat32Format(73));
    EXPECT_FALSE(IsHalfFloatFormat(0));
    EXPECT_TRUE(GraphicsFormatIsSRGB(57));
    EXPECT_TRUE(GraphicsFormatIsInteger(16));
    EXPECT_TRUE(GraphicsFormatHasStencil(95));
    EXPECT_TRUE(GraphicsFormatHasDepth(93));
    EXPECT_TRUE(GraphicsFormatIsCompressed(130));
    EXPECT_EQ(ComputeGraphicsFormatRowSize(5, 8), 20u);
    // This differs from the level size, which rounds up to whole blocks: a 5-pixel-wide DXT1 level
    // needs two blocks, 16 bytes. Do not use the row size to allocate widths that are not a
    // multiple of the block.
    EXPECT_EQ(ComputeGraphicsFormatRowSize(5, 97), 10u);   // 5 x 8 / 4, no rounding up
    // PVRTC 2BPP blocks are 16 pixels wide, so 16 x 32 / 16 gives one full block.
    EXPECT_EQ(ComputeGraphicsFormatRowSize(16, 110), 32u);
    EXPECT_EQ(ComputeGraphicsFormatRowSize(16, 0), 0u);    // no block width: no division by zero
}

TEST(GraphicsFormatTableTest, ValuesOutsideTheTableAnswerTheNoneRow)
{
    // The values -1 and 147 sit just outside the two ends of the table; the INT limits catch an
    // index check that overflows or tests only one side.
    for (int format : {-1, 147, 1000, INT_MAX, INT_MIN})
    {
        SCOPED_TRACE(format);
        // Compares addresses: an outside value must yield the None row itself, not a copy with
        // equal contents. Callers can therefore use the returned reference without a null check.
        EXPECT_EQ(&GetGraphicsFormatDesc(format), &GetGraphicsFormatDesc(0));
        EXPECT_EQ(std::string(GetGraphicsFormatName(format).c_str()), "None");
        EXPECT_EQ(ComputeGraphicsFormatMipSize(4, 4, format), 0u);
        EXPECT_EQ(ComputeGraphicsFormatRowSize(4, format), 0u);
        EXPECT_EQ(GraphicsFormatGetRenderTextureFormat(format), kRenderTextureFormatNone);
        EXPECT_FALSE(GraphicsFormatIsCompressed(format));
        // The minimum size stays 1 even for no format, while the byte sizes above are 0.
        EXPECT_EQ(GetGraphicsFormatMinimumSize(format), 1);
    }
}

TEST(GraphicsFormatTableTest, LevelSizesBeyond32BitsAreExactOrSaturate)
{
    // A 16384 x 16384 RGBA float level is 4 GiB; its six faces 24 GiB.
    EXPECT_EQ(ComputeGraphicsFormatMipSize(16384, 16384, 52), uint64_t(4) << 30);
    // In 32-bit arithmetic the single level, 2^28 pixels of 16 bytes, would already wrap to 0, so
    // the multiplication has to be done in 64 bits from the start.
    EXPECT_EQ(ComputeGraphicsFormatImageSize(16384, 16384, 6, 52), uint64_t(24) << 30);
    // The largest sizes multiply past 64 bits: the size saturates and no allocation accepts it.
    const uint64_t huge = ComputeGraphicsFormatImageSize(INT_MAX, INT_MAX, INT_MAX, 52);
    // The overflow value doubles as an error marker. It travels through later size arithmetic and
    // is turned into a failure at the point of allocation, so intermediate steps need no check of
    // their own.
    EXPECT_EQ(huge, kImageSizeOverflow);
    size_t bytes = 0;
    EXPECT_FALSE(ImageAllocationSize(huge, &bytes));
    // A large but exact size is still accepted. 24 GiB fits in a 64-bit size_t only, so this line
    // and the next presume a 64-bit build.
    EXPECT_TRUE(ImageAllocationSize(uint64_t(24) << 30, &bytes));
    EXPECT_EQ(bytes, size_t(24) << 30);
    // Starting one below the marker and adding 2 would step past it; the sum must stop at the
    // marker, so adding to a size cannot hide an overflow.
    EXPECT_EQ(CheckedSizeAdd(kImageSizeOverflow - 1, 2), kImageSizeOverflow);
}

TEST(GraphicsFormatTableTest, RenderTextureAndAntiAliasingTables)
{
    // The second argument chooses between the linear and sRGB columns: render-texture format 0
    // gives RGBA8 UNorm (8) or RGBA8 sRGB (4).
    EXPECT_EQ(GetGraphicsFormatForRenderTextureFormat(0, false), 8);
    EXPECT_EQ(GetGraphicsFormatForRenderTextureFormat(0, true), 4);
    EXPECT_EQ(GetGraphicsFormatForRenderTextureFormat(7, true), 142);  // no sRGB column: the linear one
    EXPECT_EQ(GetGraphicsFormatForRenderTextureFormat(27, true), 83);
    EXPECT_EQ(GetGraphicsFormatForRenderTextureFormat(21, false), 146);
    EXPECT_EQ(GetGraphicsFormatForRenderTextureFormat(28, false), 0);
    // A negative value gives None rather than indexing before the table.
    EXPECT_EQ(GetGraphicsFormatForRenderTextureFormat(-3, false), 0);
    // Runs over the whole range rather than the expected members only, so a format wrongly added
    // to the depth or HDR set fails as well.
    for (int rtf = 0; rtf < kRenderTextureFormatCount; ++rtf)
    {
        EXPECT_EQ(IsDepthRenderTextureFormat(rtf), rtf == 1 || rtf == 3) << rtf;
        const bool hdr = rtf == 2 || rtf == 11 || rtf == 12 || rtf == 13 || rtf == 14 || rtf == 15 || rtf == 22;
        EXPECT_EQ(IsHDRRenderTextureFormat(rtf), hdr) << rtf;
    }
    // The lookup takes two steps: the anti-aliasing value 4 becomes index 2, and the index then
    // selects the usage, 10. Passing the value straight to the second function would read a
    // different entry.
    EXPECT_EQ(FindAntiAliasingIndex(4), 2);
    EXPECT_EQ(GetAntiAliasingUsage(FindAntiAliasingIndex(4)), 10);
    EXPECT_EQ(GetAntiAliasingUsage(FindAntiAliasingIndex(8)), 11);
    // An unlisted value such as 3 falls back to index 0, and an index outside the table on either
    // side gives usage 3, so neither step reports an error.
    EXPECT_EQ(FindAntiAliasingIndex(3), 0);
    EXPECT_EQ(GetAntiAliasingUsage(9), 3);
    EXPECT_EQ(GetAntiAliasingUsage(-1), 3);
}

TEST(TextureFormatTest, EveryValueHasItsColumns)
{
    struct Case
    {
        // Zero bytes marks a format with no whole number of bytes per pixel. The edge is 4 for
        // many 4 x 4 block formats but 1 for ASTC and PVRTC, so it does not give their block size;
        // PVRTC shows its 16 or 8 in the minimum instead.
        int format, bytes, edge, minimum;
        bool alpha;
        int linear, sRGB;
    };
    // The columns of every assigned value; the sRGB column repeats the linear one where empty.
    const Case cases[] = {
        {1, 1, 1, 1, true, 54, 54},      {2, 2, 1, 1, true, 67, 67},      {3, 3, 1, 1, false, 7, 3},
        {4, 4, 1, 1, true, 8, 4},        {5, 4, 1, 1, true, 88, 87},      {6, 16, 1, 1, true, 89, 89},
        {7, 2, 1, 1, false, 69, 69},     {8, 3, 1, 1, false, 58, 56},     {9, 2, 1, 1, false, 21, 21},
        {10, 0, 4, 4, false, 97, 96},    {11, 0, 4, 4, true, 99, 98},     {12, 0, 4, 4, true, 101, 100},
        {13, 2, 1, 1, true, 66, 66},     {14, 4, 1, 1, true, 59, 57},     {15, 2, 1, 1, false, 45, 45},
        {16, 4, 1, 1, false, 46, 46},    {17, 8, 1, 1, true, 48, 48},     {18, 4, 1, 1, false, 49, 49},
        {19, 8, 1, 1, false, 50, 50},    {20, 16, 1, 1, true, 52, 52},    {21, 2, 1, 1, false, 141, 141},
        {22, 4, 1, 1, false, 73, 73},    {23, 12, 1, 1, false, 51, 51},   {24, 0, 4, 4, false, 106, 106},
        {25, 0, 4, 4, true, 109, 108},   {26, 0, 4, 4, false, 102, 102},  {27, 0, 4, 4, false, 104, 104},
        {28, 0, 4, 1, false, 97, 96},    {29, 0, 4, 1, true, 101, 100},   {30, 0, 1, 16, false, 111, 110},
        {31, 0, 1, 16, true, 115, 114},  {32, 0, 1, 8, false, 113, 112},  {33, 0, 1, 8, true, 117, 116},
        {34, 0, 4, 4, false, 118, 119},  {41, 0, 4, 4, false, 125, 125},  {42, 0, 4, 4, false, 126, 126},
        {43, 0, 4, 4, false, 127, 127},  {44, 0, 4, 4, false, 128, 128},  {45, 0, 4, 4, false, 120, 119},
        {46, 0, 4, 4, true, 122, 121},   {47, 0, 4, 4, true, 124, 123},   {48, 0, 1, 1, false, 130, 129},
        {49, 0, 1, 1, false, 132, 131},  {50, 0, 1, 1, false, 134, 133},  {51, 0, 1, 1, false, 136, 135},
        {52, 0, 1, 1, false, 138, 137},  {53, 0, 1, 1, false, 140, 139},  {54, 0, 1, 1, true, 130, 129},
        {55, 0, 1, 1, true, 132, 131},   {56, 0, 1, 1, true, 134, 133},   {57, 0, 1, 1, true, 136, 135},
        {58, 0, 1, 1, true, 138, 137},   {59, 0, 1, 1, true, 140, 139},   {60, 0, 1, 8, false, 118, 118},
        {61, 0, 1, 8, true, 124, 124},   {62, 2, 1, 1, false, 6, 6},      {63, 1, 1, 1, false, 5, 5},
        {64, 0, 4, 4, false, 118, 119},  {65, 0, 4, 4, true, 124, 123},
    };
    // Holds the last assigned value seen. Between 34 and 41 the inner loop visits 35 to 40, which
    // must be invalid and map to None; for neighbouring values it does not run.
    int previous = 0;
    for (const Case& c : cases)
    {
        const TextureFormat format = TextureFormat(c.format);
        SCOPED_TRACE(c.format);
        for (int gap = previous + 1; gap < c.format; ++gap)
        {
            EXPECT_FALSE(IsValidTextureFormat(TextureFormat(gap))) << gap;
            EXPECT_EQ(GetGraphicsFormat(TextureFormat(gap), false), 0) << gap;
        }
        previous = c.format;
        EXPECT_TRUE(IsValidTextureFormat(format));
        EXPECT_EQ(GetTextureFormatBytesPerPixel(format), c.bytes);
        EXPECT_EQ(GetTextureFormatBlockEdge(format), c.edge);
        EXPECT_EQ(GetTextureFormatMinimumSize(format), c.minimum);
        EXPECT_EQ(HasAlphaTextureFormat(format), c.alpha);
        EXPECT_EQ(GetGraphicsFormat(format, false), c.linear);
        EXPECT_EQ(GetGraphicsFormat(format, true), c.sRGB);
        // Every graphics format a texture format maps to is a row of its family.
        EXPECT_NE(GetGraphicsFormatDesc(c.linear).blockSize, 0);
    }
}

TEST(TextureFormatTest, SetsAndOutsideValues)
{
    // Starts below the first value and ends past the last, so the sets are also checked on
    // negative, unassigned and too-large inputs.
    for (int f = -2; f <= 70; ++f)
    {
        const TextureFormat format = TextureFormat(f);
        const bool compressed = (f >= 10 && f <= 12) || (f >= 24 && f <= 34) || (f >= 41 && f <= 59) || f == 64 ||
                                f == 65;
        EXPECT_EQ(IsCompressedTextureFormat(format), compressed) << f;
        // Crunched formats are a subset of the compressed ones: each of these four is in the set
        // above as well.
        const bool crunched = f == 28 || f == 29 || f == 64 || f == 65;
        EXPECT_EQ(IsCrunchedTextureFormat(format), crunched) << f;
        EXPECT_EQ(IsHalfTextureFormat(format), f >= 15 && f <= 17) << f;
        EXPECT_EQ(IsFloatTextureFormat(format), f == 6 || f == 18 || f == 19 || f == 20 || f == 23) << f;
        // The HDR set is the half and float sets joined, plus 22 (RGB9E5) and 24 (BC6H), which
        // belong to neither.
        EXPECT_EQ(IsHDRTextureFormat(format), f == 6 || (f >= 15 && f <= 20) || (f >= 22 && f <= 24)) << f;
    }
    EXPECT_EQ(CrunchedBaseFormat(kTexFormatDXT1Crunched), kTexFormatDXT1);
    EXPECT_EQ(CrunchedBaseFormat(kTexFormatDXT5Crunched), kTexFormatDXT5);
    EXPECT_EQ(CrunchedBaseFormat(kTexFormatETC_RGBCrunched), kTexFormatETC_RGB);
    EXPECT_EQ(CrunchedBaseFormat(kTexFormatETC2_RGBACrunched), kTexFormatETC2_RGBA);
    // A format that is not crunched comes back unchanged, so callers need not test for crunching
    // first.
    EXPECT_EQ(CrunchedBaseFormat(kTexFormatRGB24), kTexFormatRGB24);
    // The conversion-only formats have a pixel size, yet ABGR32 below is not a valid texture
    // format. A nonzero byte count is therefore no proof of validity.
    EXPECT_EQ(GetTextureFormatBytesPerPixel(kTexFormatConvertABGR32), 4);
    EXPECT_EQ(GetTextureFormatBytesPerPixel(kTexFormatConvertLuminance8), 1);
    EXPECT_EQ(GetTextureFormatBytesPerPixel(kTexFormatConvertA1RGB5), 2);
    EXPECT_EQ(GetTextureFormatBytesPerPixel(TextureFormat(68)), 0);
    EXPECT_EQ(GetTextureFormatBytesPerPixel(TextureFormat(-5)), 0);
    EXPECT_FALSE(IsValidTextureFormat(kTexFormatConvertABGR32));
    EXPECT_EQ(GetTextureFormatRowBytes(5, kTexFormatRGB24), 15);
    EXPECT_EQ(GetASTCBlockSize(kTexFormatASTC10X10_RGBA), 10);
    // Zero means the format is not ASTC, so check the result before dividing by it.
    EXPECT_EQ(GetASTCBlockSize(kTexFormatETC2_RGBA), 0);
    EXPECT_EQ(GetFloatColorBytesPerPixel(), 16);
}

TEST(TextureFormatTest, ReadPixelsFormatsDependOnTheRenderer)
{
    for (int renderer : {4, 8, 11, 16, 17})
    {
        for (int f : {3, 4, 5, 6, 17, 20, 62})
            EXPECT_TRUE(IsReadPixelsFormat(TextureFormat(f), renderer)) << f;
        EXPECT_FALSE(IsReadPixelsFormat(kTexFormatBGRA32, renderer));
        EXPECT_FALSE(IsReadPixelsFormat(kTexFormatDXT1, renderer));
        // RGB565 is the one format here whose answer changes with the renderer: 8, 11 and 16
        // accept it, 4 and 17 do not.
        EXPECT_EQ(IsReadPixelsFormat(kTexFormatRGB565, renderer), renderer == 8 || renderer == 11 || renderer == 16);
    }
}

TEST(TextureFormatTest, PixelLayouts)
{
    const PixelLayout& rgb565 = GetPixelLayout(kTexFormatRGB565);
    EXPECT_EQ(rgb565.bytesPerPixel, 2);
    // Red has the top 5 bits, green the middle 6 and blue the low 5, which fills the 16 bits
    // without overlap.
    EXPECT_EQ(rgb565.r.mask, 0xF800u);
    EXPECT_EQ(rgb565.g.mask, 0x07E0u);
    EXPECT_EQ(rgb565.b.mask, 0x001Fu);
    // A channel the format lacks has a width of 0 bits, so test the width before using its mask or
    // shift.
    EXPECT_EQ(rgb565.a.bits, 0);
    const PixelLayout& a1 = GetPixelLayout(kTexFormatConvertA1RGB5);
    EXPECT_EQ(a1.a.mask, 0x8000u);
    // Alpha takes bit 15, leaving red in bits 10 to 14.
    EXPECT_EQ(a1.r.shift, 10);
    const PixelLayout& rgba4 = GetPixelLayout(kTexFormatRGBA4444);
    EXPECT_EQ(rgba4.a.mask, 0x000Fu);
    EXPECT_EQ(rgba4.r.mask, 0xF000u);
    const PixelLayout& argbFloat = GetPixelLayout(kTexFormatARGBFloat);
    EXPECT_EQ(argbFloat.kind, PixelLayoutKind::kFloat);
    // Float layouts locate a channel by component index instead of by mask. With alpha stored
    // first, ARGB has alpha at 0 and blue at 3, and a channel that is absent, like blue in RGHalf
    // below, has -1.
    EXPECT_EQ(argbFloat.a.component, 0);
    EXPECT_EQ(argbFloat.b.component, 3);
    EXPECT_EQ(GetPixelLayout(kTexFormatRGHalf).b.component, -1);
    EXPECT_EQ(GetPixelLayout(kTexFormatRGB9E5Float).kind, PixelLayoutKind::kSpecial);
    // Red and green take 9 bits each, so blue starts at 18. The kind is special because the three
    // share one exponent, and shifting and masking alone cannot give a channel's value.
    EXPECT_EQ(GetPixelLayout(kTexFormatRGB9E5Float).b.shift, 18);
    // Block formats and unassigned values read the RGBA32 layout.
    EXPECT_EQ(&GetPixelLayout(kTexFormatDXT5), &GetPixelLayout(TextureFormat(37)));
    EXPECT_EQ(GetPixelLayout(kTexFormatDXT5).a.shift, 24);
}

#include "Runtime/Graphics/GraphicsFormatConversion.h"
#include "Tests/LogCapture.h"

TEST(GraphicsFormatConversionTest, SlicesConvertOrDecode)
{
    // Two 2 x 1 slices of BGRA8 UNorm (59) into RGBA8 UNorm (8).
    const uint8_t bgra[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Exactly two slices of 2 x 1 pixels at 4 bytes. The second slice starts at byte 8 in both
    // buffers.
    uint8_t rgba[16] = {};
    // ASSERT ends the test on failure, so the comparison below does not run on output that was
    // never produced.
    ASSERT_TRUE(ConvertGraphicsFormatImage(59, bgra, 8, rgba, 2, 1, 2));
    // The first pixel 1, 2, 3, 4 is blue, green, red, alpha, so in RGBA order it becomes 3, 2, 1,
    // 4.
    const uint8_t expected[16] = {3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 15, 14, 13, 16};
    EXPECT_EQ(std::memcmp(rgba, expected, 16), 0);
    // An EAC R level (125) into R8 (5).
    uint8_t eac[8] = {200, 0, 0, 0, 0, 0, 0, 0};
    uint8_t r8[16] = {};
    ASSERT_TRUE(ConvertGraphicsFormatImage(125, eac, 5, r8, 4, 4, 1));
    // The first byte is the block's base value and the zero bytes after it give all texels the
    // same selector, so the block is flat. Reading index 15 shows that decoding reached the last
    // of the 16 texels.
    EXPECT_EQ(r8[15], 200);
    // Declared after the successful conversions, so the count at the end covers the refusals only.
    LogCapture capture;
    // The refusal has to come before any write: a 4 x 4 RGBA8 result needs 64 bytes and the buffer
    // holds 16.
    EXPECT_FALSE(ConvertGraphicsFormatImage(101, eac, 8, rgba, 4, 4, 1));   // DXT5: no decoder
    EXPECT_FALSE(ConvertGraphicsFormatImage(8, bgra, 0, rgba, 2, 1, 1));    // no texture format
    // A slice count of zero is an error, not an empty success.
    EXPECT_FALSE(ConvertGraphicsFormatImage(59, bgra, 8, rgba, 2, 1, 0));
    // These extents overflow a 64-bit byte count, so the call must fail on the size calculation
    // before it touches the small buffers.
    EXPECT_FALSE(ConvertGraphicsFormatImage(59, bgra, 8, rgba, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF));
    // Each of the four refusals logs one entry. A case added above has to raise this number.
    EXPECT_EQ(capture.entries().size(), 4u);
}
