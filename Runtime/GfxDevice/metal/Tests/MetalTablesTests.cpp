// The Metal device's pure tables: formats, vertex formats, store actions and capabilities by device
// profile.

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "Runtime/GfxDevice/Formats/GraphicsFormatInfo.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/metal/MetalCaps.h"
#include "Runtime/GfxDevice/metal/MetalCommandBuffers.h"
#include "Runtime/GfxDevice/metal/MetalFormats.h"
#include "Runtime/GfxDevice/metal/MetalPipelines.h"

namespace
{
TEST(MetalFormats, TextureFormatsMapWithTheirUploadFormats)
{
    // Colour space 1 asks for sRGB. Format 3 shows both effects: it gives 71 instead of 70, and
    // its data has to be uploaded as format 4.
    const struct
    {
        uint32_t format;
        int colorSpace;
        uint32_t pixel;
        uint32_t upload;
    } cases[] = {
        {3, 1, 71, 4},    {3, 0, 70, 4},    {2, 0, 42, 13},   {2, 1, 42, 13}, {48, 0, 204, 48},
        {54, 0, 204, 54}, {48, 1, 186, 48}, {54, 1, 186, 54}, {4, 2, 70, 4},  {14, 1, 81, 14},
        {1, 1, 1, 1},     {30, 1, 161, 30}, {10, 0, 0, 10},   {60, 0, 0, 60}, {64, 0, 0, 64},
        {63, 1, 11, 63},  {6, 0, 125, 6},   {47, 1, 179, 47},
    };
    for (const auto& c : cases)
    {
        uint32_t upload = 999;
        EXPECT_EQ(MetalPixelFormatForTextureFormat(c.format, c.colorSpace, &upload), c.pixel) << c.format;
        EXPECT_EQ(upload, c.upload) << c.format;
    }
}

// The whole texture-format table by number (the platform's numbers are the contract, whatever the
// kit calls them): every format 0..70, linear and sRGB, with its upload format (0: the input).
TEST(MetalFormats, EveryTextureFormatMapsToItsPixelFormatNumbers)
{
    // A 0 in upload stands for the format's own number, so a row without conversion can leave it
    // at 0: format 3 is uploaded as 4, format 7 as 7.
    struct Row
    {
        uint32_t linear, srgb, upload;
    };
    // Formats that no set call names keep a row of zeros: they are expected to give pixel format 0
    // and their own number as upload format.
    std::vector<Row> expected(71, Row{0, 0, 0});
    auto set = [&](std::initializer_list<uint32_t> formats, uint32_t linear, uint32_t srgb, uint32_t upload)
    {
        for (uint32_t f : formats)
            expected[f] = {linear, srgb, upload};
    };
    set({1}, 1, 1, 0);
    set({2, 13}, 42, 42, 13);
    set({3, 4, 5, 8}, 70, 71, 4);
    set({6, 20}, 125, 125, 0);
    set({7}, 40, 40, 0);
    set({9}, 20, 20, 0);
    set({14}, 80, 81, 0);
    set({15}, 25, 25, 0);
    set({16}, 65, 65, 0);
    set({17}, 115, 115, 0);
    set({18}, 55, 55, 0);
    set({19}, 105, 105, 0);
    set({21}, 240, 240, 0);
    set({22}, 93, 93, 0);
    set({30}, 160, 161, 0);
    set({31}, 164, 165, 0);
    set({32}, 162, 163, 0);
    set({33}, 166, 167, 0);
    set({34, 45}, 180, 181, 0);
    set({41}, 170, 170, 0);
    set({42}, 172, 172, 0);
    set({43}, 174, 174, 0);
    set({44}, 176, 176, 0);
    set({46}, 182, 183, 0);
    set({47}, 178, 179, 0);
    set({48, 54}, 204, 186, 0);
    set({49, 55}, 206, 188, 0);
    set({50, 56}, 208, 190, 0);
    set({51, 57}, 212, 194, 0);
    set({52, 58}, 216, 198, 0);
    set({53, 59}, 218, 200, 0);
    set({62}, 30, 31, 0);
    set({63}, 10, 11, 0);
    for (uint32_t format = 0; format < expected.size(); ++format)
    {
        const Row& row = expected[format];
        const uint32_t upload = row.upload ? row.upload : format;
        // Only 1 picks the sRGB number; 0 and 2 both have to give the linear one.
        for (int colorSpace : {0, 1, 2})
        {
            uint32_t got = 999;
            EXPECT_EQ(MetalPixelFormatForTextureFormat(format, colorSpace, &got),
                      colorSpace == 1 ? row.srgb : row.linear)
                << "format " << format << " colour space " << colorSpace;
            EXPECT_EQ(got, upload) << "format " << format;
        }
    }
}

TEST(MetalFormats, EveryRenderTextureFormatMapsToItsPixelFormatNumbers)
{
    // Indexed by render-texture format; 0 marks the three formats without a pixel format, 1, 3 and
    // 21. The sRGB table below differs from this one at 0, 7, 16, 20, 25, 26 and 27, and there by
    // exactly one, as 70 and 71 for format 7.
    const uint32_t linear[28] = {80, 0,  115, 0,   40,  42, 41, 70, 90, 92, 110, 125, 105, 65,
                                 55, 25, 10,  123, 103, 53, 80, 0,  92, 60, 113, 30,  552, 554};
    const uint32_t srgb[28] = {81, 0,  115, 0,   40,  42, 41, 71, 90, 92, 110, 125, 105, 65,
                               55, 25, 11,  123, 103, 53, 81, 0,  92, 60, 113, 31,  553, 555};
    for (int format = 0; format < 28; ++format)
    {
        EXPECT_EQ(MetalPixelFormatForRenderTextureFormat(format, false), linear[format]) << format;
        EXPECT_EQ(MetalPixelFormatForRenderTextureFormat(format, true), srgb[format]) << format;
    }
}

// Sizes, block sizes and the renderable and blendable sets over every pixel number up to 600.
TEST(MetalFormats, EveryPixelFormatHasItsSizeBlockAndSets)
{
    // Each entry is a size in bytes and the pixel formats that have it. Formats in none of the
    // lists, the block-compressed ones below among them, must give 0.
    const std::vector<std::pair<uint32_t, std::vector<uint32_t>>> bytes = {
        {1, {1, 10, 11, 253}},
        {2, {20, 25, 30, 31, 40, 41, 42}},
        {4, {53, 55, 60, 65, 70, 71, 80, 81, 90, 92, 93, 252, 554, 555}},
        {8, {103, 105, 110, 113, 115, 260, 552, 553}},
        {16, {123, 125}},
    };
    // Same layout for block sizes, with 1 for formats in none of the lists. No format is in both
    // tables, so none has a pixel size and also a block size above 1.
    const std::vector<std::pair<uint32_t, std::vector<uint32_t>>> blocks = {
        {16, {160, 161, 164, 165}},
        {8, {162, 163, 166, 167, 194, 212}},
        {4, {170, 172, 174, 176, 178, 179, 180, 181, 182, 183, 186, 204}},
        {5, {188, 206}},
        {6, {190, 208}},
        {10, {198, 216}},
        {12, {200, 218}},
    };
    // The blendable list is this one without 53, 103, 123 and 125. Having a size is not enough to
    // be here: 113, 553 and 555 have 8, 8 and 4 bytes and are in neither list.
    const std::vector<uint32_t> renderable = {10, 11, 20, 25, 30, 31, 40,  41,  42,  53,  55,  60,  65,  70,
                                              71, 80, 81, 90, 92, 93, 103, 105, 110, 115, 123, 125, 552, 554};
    const std::vector<uint32_t> blendable = {10, 11, 20, 25, 30, 31, 40, 41,  42,  55,  60,  65,
                                             70, 71, 80, 81, 90, 92, 93, 105, 110, 115, 552, 554};
    // Goes through the lists in order and gives the value of the first one that holds the format,
    // or the default if none does. The caller picks the default because it differs: 0 for sizes, 1
    // for blocks.
    auto lookup = [](const std::vector<std::pair<uint32_t, std::vector<uint32_t>>>& table, uint32_t format,
                     uint32_t otherwise)
    {
        for (const auto& [value, formats] : table)
            for (uint32_t f : formats)
                if (f == format)
                    return value;
        return otherwise;
    };
    auto contains = [](const std::vector<uint32_t>& list, uint32_t format)
    { return std::find(list.begin(), list.end(), format) != list.end(); };
    // The gaps between the known numbers are checked as well, so a format accepted by mistake
    // fails too.
    for (uint32_t format = 0; format < 600; ++format)
    {
        EXPECT_EQ(MetalPixelFormatBytesPerPixel(format), lookup(bytes, format, 0)) << format;
        EXPECT_EQ(MetalPixelFormatBlockSize(format), lookup(blocks, format, 1)) << format;
        EXPECT_EQ(MetalIsRenderableColorFormat(format), contains(renderable, format)) << format;
        EXPECT_EQ(MetalIsBlendableFormat(format), contains(blendable, format)) << format;
    }
}

// Every vertex format 0..13 at every dimension 0..7 (only the low three bits count, 1..4).
TEST(MetalFormats, EveryVertexChannelHasItsVertexFormatNumber)
{
    // One row per channel format, one column per component count less one; 0 means there is no
    // such vertex format. Format 2 with 3 components is row 2, column 2, which gives 8.
    const uint32_t table[13][4] = {
        {28, 29, 30, 31}, {0, 25, 26, 27},  {0, 7, 8, 9},     {0, 7, 8, 9}, {0, 10, 11, 12},
        {0, 19, 20, 21},  {0, 22, 23, 24},  {0, 1, 2, 3},     {0, 4, 5, 6}, {0, 13, 14, 15},
        {0, 16, 17, 18},  {36, 37, 38, 39}, {32, 33, 34, 35},
    };
    for (uint8_t format = 0; format <= 13; ++format)
    {
        // Goes past 7 to show that the higher bits are ignored: 12 has the low bits 4 and reads
        // column 3 just as 4 does, while 8 has the low bits 0 and gives no format.
        for (uint8_t dimension = 0; dimension < 16; ++dimension)
        {
            const int column = (dimension & 7) - 1;
            // The range checks come before the lookup, so format 13 and columns outside 0 to 3
            // never index the table.
            const uint32_t want = (format < 13 && column >= 0 && column < 4) ? table[format][column] : 0;
            EXPECT_EQ(MetalVertexFormatForChannel(format, dimension), want)
                << "format " << int(format) << " dimension " << int(dimension);
        }
    }
}

// Every data type 0..60 against its vertex format, attribute format and size.
TEST(MetalFormats, EveryDataTypeHasItsVertexAndAttributeFormat)
{
    // One row per data type: the vertex format, the attribute format and the returned size. Types
    // that are not filled in below, 0 to 2 and 57 to 60, must give zeros for all three.
    struct Row
    {
        uint32_t vertex, attribute, size;
    };
    std::vector<Row> expected(61, Row{0, 0, 0});
    // i is the component count less one. Three components take the room of four: float3 is 16
    // bytes, half3 8 and char3 4. The float, half and char rows have to be filled before the rows
    // that copy their sizes, such as int from float or bool from char.
    for (uint32_t i = 0; i < 4; ++i)
    {
        expected[3 + i] = {28 + i, 28 + i, i == 0 ? 4u : (i == 1 ? 8u : 16u)}; // float..float4
        expected[29 + i] = {32 + i, 32 + i, expected[3 + i].size};             // int..int4
        expected[33 + i] = {36 + i, 36 + i, expected[3 + i].size};             // uint..uint4
        // A single half has no vertex format but does have attribute format 53. The single ushort
        // and uchar follow the same pattern with 49 and 45.
        expected[16 + i] = {i ? 24 + i : 0, i ? 24 + i : 53, i == 0 ? 2u : (i == 1 ? 4u : 8u)}; // half..half4
        expected[37 + i] = {0, i ? 15 + i : 50, expected[16 + i].size};              // short..short4
        expected[41 + i] = {i ? 12 + i : 0, i ? 12 + i : 49, expected[16 + i].size}; // ushort..ushort4
        expected[45 + i] = {0, i ? 3 + i : 46, i == 0 ? 1u : (i == 1 ? 2u : 4u)};    // char..char4
        expected[49 + i] = {i ? i : 0, i ? i : 45, expected[45 + i].size};           // uchar..uchar4
        expected[53 + i] = {0, 0, expected[45 + i].size};                            // bool..bool4
    }
    // Matrices: columns by rows of 4-byte (float, 7..15) and 2-byte (half, 20..28) components.
    for (uint32_t i = 0; i < 9; ++i)
    {
        // Both factors run from 2 to 4. For i = 4 the matrix is 3 by 3, 9 cells: 36 bytes of float
        // round up to 64, and 18 bytes of half to 32. For i = 8 the 64 and 32 bytes are already
        // powers of two and stay as they are.
        const uint32_t cells = (i / 3 + 2) * (i % 3 + 2);
        uint32_t floatSize = 1, halfSize = 1;
        while (floatSize < cells * 4)
            floatSize <<= 1;
        while (halfSize < cells * 2)
            halfSize <<= 1;
        expected[7 + i] = {0, 0, floatSize};
        expected[20 + i] = {0, 0, halfSize};
    }
    for (uint32_t type = 0; type < expected.size(); ++type)
    {
        uint32_t attribute = 999;
        EXPECT_EQ(MetalVertexFormatForDataType(type), expected[type].vertex) << type;
        EXPECT_EQ(MetalAttributeFormatForDataType(type, &attribute), expected[type].size) << type;
        EXPECT_EQ(attribute, expected[type].attribute) << type;
    }
}

// Colour surfaces are asked for in graphics formats: each render-texture format's linear and sRGB
// graphics formats come back as a render-texture format of the same pixel formats; a format no
// render texture uses, and none, give -1.
TEST(MetalFormats, GraphicsFormatsOfColourSurfacesMapBackToTheirRenderTextureFormats)
{
    // Counts the pairs really compared. Without the check at the end the test would also pass if
    // the first call gave 0 for each format and the loop skipped them all.
    int mapped = 0;
    for (int format = 0; format < 28; ++format)
    {
        for (bool sRGB : {false, true})
        {
            const int graphics = GetGraphicsFormatForRenderTextureFormat(format, sRGB);
            if (graphics == 0)
                continue;
            SCOPED_TRACE(testing::Message() << "format " << format << " sRGB " << sRGB);
            const int back = MetalRenderTextureFormatForGraphicsFormat(graphics);
            ASSERT_GE(back, 0);
            // Pixel formats are compared and not format numbers, because the way back is not
            // unique: 0 and 20 share pixel formats 80 and 81, and 9 and 22 share 92.
            EXPECT_EQ(MetalPixelFormatForRenderTextureFormat(back, sRGB),
                      MetalPixelFormatForRenderTextureFormat(format, sRGB));
            ++mapped;
        }
    }
    EXPECT_GT(mapped, 20);
    EXPECT_EQ(MetalRenderTextureFormatForGraphicsFormat(0), -1);
    EXPECT_EQ(MetalRenderTextureFormatForGraphicsFormat(-3), -1);
    EXPECT_EQ(MetalRenderTextureFormatForGraphicsFormat(100000), -1);
}

TEST(MetalFormats, RenderTextureDepthAndReadbackFormats)
{
    for (int unsupported : {1, 3, 21})
        EXPECT_EQ(MetalPixelFormatForRenderTextureFormat(unsupported, false), 0u);
    EXPECT_EQ(MetalPixelFormatForRenderTextureFormat(0, true), 81u);
    EXPECT_EQ(MetalPixelFormatForRenderTextureFormat(7, false), 70u);
    EXPECT_EQ(MetalPixelFormatForRenderTextureFormat(27, true), 555u);
    EXPECT_EQ(MetalPixelFormatForRenderTextureFormat(28, false), 0u);
    EXPECT_EQ(MetalPixelFormatForRenderTextureFormat(-1, false), 0u);
    EXPECT_EQ(MetalDepthPixelFormat(0), 0u);
    EXPECT_EQ(MetalDepthPixelFormat(1), 252u);
    EXPECT_EQ(MetalStencilPixelFormat(1), 0u);
    EXPECT_EQ(MetalStencilPixelFormat(2), 253u);
    // The depth graphics formats render textures ask for: D16, D24, D24S8, D32, D32S8.
    const struct
    {
        int format;
        uint32_t stencil;
    } graphicsDepth[] = {{90, 0u}, {91, 0u}, {92, 253u}, {93, 0u}, {94, 253u}};
    // Each of these ends up as pixel format 252 whatever its depth bits; only the two with an S8
    // part add stencil format 253.
    for (const auto& c : graphicsDepth)
    {
        EXPECT_EQ(MetalDepthPixelFormat(c.format), 252u) << c.format;
        EXPECT_EQ(MetalStencilPixelFormat(c.format), c.stencil) << c.format;
    }
    // The way back from pixel format to texture format. 71 gives 4, the format that 3, 4, 5 and 8
    // share for uploads.
    EXPECT_EQ(MetalReadbackTextureFormat(71), 4u);
    EXPECT_EQ(MetalReadbackTextureFormat(115), 17u);
    EXPECT_EQ(MetalReadbackTextureFormat(80), 14u);
}

TEST(MetalFormats, SizesBlocksAndSets)
{
    EXPECT_EQ(MetalPixelFormatBytesPerPixel(1), 1u); // A8 has its one byte
    EXPECT_EQ(MetalPixelFormatBytesPerPixel(70), 4u);
    EXPECT_EQ(MetalPixelFormatBytesPerPixel(552), 8u);
    EXPECT_EQ(MetalPixelFormatBytesPerPixel(125), 16u);
    EXPECT_EQ(MetalPixelFormatBytesPerPixel(204), 0u); // compressed: read-backs are refused
    EXPECT_EQ(MetalPixelFormatBlockSize(160), 16u);
    EXPECT_EQ(MetalPixelFormatBlockSize(166), 8u);
    EXPECT_EQ(MetalPixelFormatBlockSize(178), 4u);
    EXPECT_EQ(MetalPixelFormatBlockSize(216), 10u);
    EXPECT_EQ(MetalPixelFormatBlockSize(201), 1u);
    EXPECT_EQ(MetalPixelFormatBlockSize(70), 1u);
    EXPECT_TRUE(MetalIsRenderableColorFormat(53));
    EXPECT_FALSE(MetalIsBlendableFormat(53));
    EXPECT_FALSE(MetalIsBlendableFormat(125));
    EXPECT_FALSE(MetalIsRenderableColorFormat(553));
    EXPECT_TRUE(MetalIsBlendableFormat(554));
}

TEST(MetalFormats, VertexAndAttributeFormats)
{
    EXPECT_EQ(MetalVertexFormatForChannel(1, 1), 0u); // no single half
    EXPECT_EQ(MetalVertexFormatForChannel(0, 1), 28u);
    EXPECT_EQ(MetalVertexFormatForChannel(3, 4), 9u);
    EXPECT_EQ(MetalVertexFormatForChannel(12, 2), 33u);
    EXPECT_EQ(MetalVertexFormatForChannel(13, 2), 0u);
    EXPECT_EQ(MetalVertexFormatForChannel(0, 0), 0u);
    EXPECT_EQ(MetalVertexFormatForDataType(5), 30u);
    EXPECT_EQ(MetalVertexFormatForDataType(16), 0u);
    EXPECT_EQ(MetalVertexFormatForDataType(52), 3u);
    uint32_t format = 99;
    EXPECT_EQ(MetalAttributeFormatForDataType(5, &format), 16u);
    EXPECT_EQ(format, 30u);
    // An unknown type also writes 0 through the pointer, so the 30 from the call above does not
    // linger.
    EXPECT_EQ(MetalAttributeFormatForDataType(100, &format), 0u);
    EXPECT_EQ(format, 0u);
    EXPECT_EQ(MetalAttributeFormatForDataType(15, &format), 64u); // float4x4
    EXPECT_EQ(MetalAttributeFormatForDataType(18, &format), 8u);  // half3: 6 rounded up
}

// Blend factor codes (zero, one, dst colour, src colour, one-minus-dst colour, src alpha,
// one-minus-src colour, dst alpha, one-minus-dst alpha, src alpha saturated, one-minus-src alpha)
// into the platform's numbers; unknown codes give zero. Operation codes 0..4 keep their number, the
// rest add.
TEST(MetalBlendTables, CodesMapToThePlatformNumbers)
{
    // The index is the code and the entry the platform's number, so code 2, destination colour,
    // gives 6. The last two entries, for 11 and 12, are past the known codes.
    const uint32_t factors[13] = {0, 1, 6, 2, 7, 4, 3, 8, 9, 10, 5, 0, 0};
    for (uint8_t code = 0; code < 13; ++code)
        EXPECT_EQ(MetalBlendFactorFor(code), factors[code]) << int(code);
    EXPECT_EQ(MetalBlendFactorFor(255), 0u);
    for (uint8_t code = 0; code < 40; ++code)
        EXPECT_EQ(MetalBlendOperationFor(code), code <= 4 ? code : 0u) << int(code);
}

TEST(MetalStoreActions, TableOverResolveAndFlags)
{
    // Without a resolve, store codes 0 to 2 keep the samples, while 3 and the unknown code 7 drop
    // them. With a resolve and no flag, code 0 does both if storeAndResolve allows it and only
    // resolves if not, while the other codes only resolve. The two rows with the flag differ only
    // in storeAndResolve: without it the samples are stored instead of resolved.
    const struct
    {
        int store;
        uint32_t flags;
        bool resolve;
        bool storeAndResolve;
        mtl::StoreAction expected;
    } cases[] = {
        {0, 0, false, true, mtl::StoreActionStore},
        {1, 0, false, true, mtl::StoreActionStore},
        {2, 0, false, true, mtl::StoreActionStore},
        {3, 0, false, true, mtl::StoreActionDontCare},
        {0, 0, true, true, mtl::StoreActionStoreAndMultisampleResolve},
        {0, 0, true, false, mtl::StoreActionMultisampleResolve},
        {1, 0, true, true, mtl::StoreActionMultisampleResolve},
        {3, 0, true, true, mtl::StoreActionMultisampleResolve},
        {2, 0, true, false, mtl::StoreActionMultisampleResolve},
        {1, kMetalSurfaceResolveOnly, true, false, mtl::StoreActionStore},
        {1, kMetalSurfaceResolveOnly, true, true, mtl::StoreActionMultisampleResolve},
        {7, 0, false, true, mtl::StoreActionDontCare},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MetalStoreActionFor(c.store, c.flags, c.resolve, c.storeAndResolve), c.expected)
            << c.store << " " << c.flags << " " << c.resolve << " " << c.storeAndResolve;
}

class MetalCapsTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mtl::KitReset();
        mtl::KitSetEnabled(true);
    }
    void TearDown() override { mtl::KitReset(); }
    // Runs the whole path from profile to caps. The profile has to be set before the device is
    // created from it. caps starts from its defaults on each call, so a test can fill it several
    // times without old values staying in it.
    void Fill(const mtl::DeviceProfile& profile, int systemVersion)
    {
        mtl::KitSetDeviceProfile(profile);
        const mtl::Device device = mtl::CreateSystemDefaultDevice();
        MetalPlatformInfo platform;
        platform.systemVersion = systemVersion;
        caps = GraphicsCaps();
        FillMetalCaps(device, platform, caps, metal);
    }
    GraphicsCaps caps;
    GraphicsCapsMetal metal;
};

TEST_F(MetalCapsTable, TextureSizesAndTargetsFollowTheFeatureSets)
{
    mtl::DeviceProfile a8;
    a8.name = "Apple A8 GPU";
    a8.featureSets = {0, 1};
    // The version packs major, minor and patch as two digits each: 90300 is 9.3.0, so the check
    // for 9 passes and the one for 10 does not.
    Fill(a8, 90300);
    EXPECT_EQ(caps.maxTextureSize, 4096);
    EXPECT_EQ(caps.maxRenderTargets, 8);
    EXPECT_TRUE(metal.isOS9OrLater);
    EXPECT_FALSE(metal.isOS10OrLater);
    EXPECT_TRUE(metal.lacksFamily3Features);
    EXPECT_FALSE(caps.hasMemorylessRenderTextures);
    EXPECT_FALSE(caps.hasWideColorGamut) << "no extended-range formats before 10.0";

    // Adding set 5 and moving to 10.0 doubles the texture size and turns on memoryless targets and
    // wide colour, which were off above.
    a8.featureSets = {0, 1, 5};
    Fill(a8, 100000);
    EXPECT_EQ(caps.maxTextureSize, 8192);
    EXPECT_TRUE(metal.hasFamily1v3Features);
    EXPECT_TRUE(caps.hasMemorylessRenderTextures);
    EXPECT_TRUE(caps.hasWideColorGamut);

    mtl::DeviceProfile a9;
    a9.featureSets = {4};
    Fill(a9, 100000);
    EXPECT_EQ(caps.maxTextureSize, 16384);
    EXPECT_EQ(caps.maxRenderTargets, 4);
    EXPECT_TRUE(metal.hasFamily3v1Features);
    EXPECT_FALSE(metal.hasFamily3v2Features);
    EXPECT_FALSE(metal.lacksFamily3Features);
    EXPECT_EQ(caps.shaderCaps, 0x0010CEEBu);
}

// Every feature set draws instanced and reads compute buffers in vertex functions, so mesh
// particles (and other instanced draws) take their instanced path on the device.
TEST_F(MetalCapsTable, EveryFeatureSetDrawsInstancedFromVertexStageBuffers)
{
    // Includes the empty list, so these features must not hang on any feature set. The version is
    // the same for all, which leaves the sets as the only difference.
    const std::vector<std::vector<int>> sets = {{}, {0, 1}, {0, 1, 5}, {4}, {4, 7}};
    for (const std::vector<int>& featureSets : sets)
    {
        mtl::DeviceProfile profile;
        profile.featureSets = featureSets;
        Fill(profile, 110000);
        EXPECT_TRUE(caps.hasInstancing) << featureSets.size();
        // Single bits are tested, so the rest of the mask is free to differ between the sets. The
        // full mask 0x0010CEEB expected for set 4 above has both 0x800 and 0x4000.
        EXPECT_NE(caps.shaderCaps & 0x800u, 0u) << featureSets.size();
        EXPECT_NE(caps.shaderCaps & 0x4000u, 0u) << featureSets.size();
        EXPECT_EQ(caps.maxVertexProgramBuffers, 31) << featureSets.size();
    }
}

TEST_F(MetalCapsTable, VendorWordsAnyCase)
{
    // Each row gives all four flags, so a name that matches its own vendor must also not match the
    // other three.
    const struct
    {
        const char* name;
        bool apple, intel, amd, nvidia;
    } cases[] = {{"APPLE A12", true, false, false, false},
                 {"aPpLe silicon", true, false, false, false},
                 {"Intel Iris", false, true, false, false},
                 {"AMD Radeon", false, false, true, false},
                 {"NVIDIA GeForce", false, false, false, true}};
    for (const auto& c : cases)
    {
        mtl::DeviceProfile profile;
        profile.name = c.name;
        Fill(profile, 110000);
        EXPECT_EQ(metal.isApple, c.apple) << c.name;
        EXPECT_EQ(metal.isIntel, c.intel) << c.name;
        EXPECT_EQ(metal.isAMD, c.amd) << c.name;
        EXPECT_EQ(metal.isNVIDIA, c.nvidia) << c.name;
        EXPECT_EQ(caps.rendererString, c.name);
    }
    mtl::DeviceProfile intel;
    intel.name = "Intel HD";
    // The smallest step over the limit: 10.13.3 has no 32-bit indices on this device, 10.13.4 has.
    Fill(intel, 101303);
    EXPECT_FALSE(caps.has32BitIndexBuffer);
    Fill(intel, 101304);
    EXPECT_TRUE(caps.has32BitIndexBuffer);
}

TEST_F(MetalCapsTable, SampleCountsGiveTheFormatUsageBits)
{
    mtl::DeviceProfile profile;
    Fill(profile, 110000);
    EXPECT_EQ(caps.formatCaps[0], 0x110u | 0x200u | 0x400u | 0x800u | 0x09u);
    profile.sampleCounts = {1, 2, 4};
    Fill(profile, 110000);
    // With at most 4 samples the 0x800 bit goes and nothing else changes: 0xF19 becomes 0x719.
    EXPECT_EQ(caps.formatCaps[0] & 0x800u, 0u);
    EXPECT_EQ(caps.formatCaps[0], 0x110u | 0x200u | 0x400u | 0x09u);
    EXPECT_EQ(caps.formatCaps[52] & 0x1E10u, 0u);
    EXPECT_EQ(caps.formatCaps[32] & 0x10u, 0u);
}
} // namespace
