// Metal GPU programs over the kit: the blob header and its checks, libraries with their fast-math
// switch and remap defines, entry points, the tessellation patch kernel and the constant-value
// conversions.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "PlatformDependent/Linux/QuartzCore/MetalLayer.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalCaps.h"
#include "Runtime/GfxDevice/metal/Tests/MetalProgramSeeds.h"
#include "Runtime/GfxDevice/metal/Tests/MetalTestSupport.h"
#include "Tests/LogCapture.h"

namespace
{
// Every test gets its own device, started before the body and stopped after it. Programs held in
// local variables of a test are destroyed when the body returns, so they are gone before TearDown
// stops the device they came from.
class GpuProgramMetalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device = StartMetalDevice();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use the
        // device without checking it again.
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override { StopMetalDevice(device); }
    // The length travels with the pointer because blobs hold zero bytes in their header words and
    // after the entry name; a C string would end at the first of them. The caller owns the
    // program.
    static std::unique_ptr<GpuProgramMetal> Make(int type, const std::string& blob)
    {
        return std::unique_ptr<GpuProgramMetal>(
            CreateGpuProgramMetal(type, reinterpret_cast<const uint8_t*>(blob.data()), blob.size()));
    }

    // As a member it is constructed before SetUp, so output printed while the device starts is
    // captured too.
    ConsoleCapture console;
    GfxDeviceMetal* device = nullptr;
};

const char kVertexSource[] = "vertex float4 vert(uint id [[vertex_id]]) { return float4(0); }\n";

// Writes each word lowest byte first, whatever the host's byte order: 400 is 0x190 and becomes 90
// 01 00 00. The hand-made headers below depend on this.
std::string Words(std::initializer_list<uint32_t> words)
{
    std::string out;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            out.push_back(char((w >> (8 * i)) & 0xFF));
    return out;
}

TEST(MetalShaderBlob, HeaderLayoutsAndTheirChecks)
{
    // The written header takes 36 bytes, so "vert" sits at 36 to 39, its NUL at 40 and the source
    // from 41. In the old layout one offset word and six bytes of name and padding put the source
    // at 10; in version 1 the five bytes of "main" and its NUL put it at 32 + 5 = 37.
    const std::string good = MetalWriteShaderBlob("vert", kVertexSource);
    // The old layout: the source offset first, the entry name at 4.
    const std::string old = Words({10}) + std::string("vert\0\0", 6) + kVertexSource;
    // Version 1 has no buffer-index word: 32 bytes of header.
    const std::string v1 =
        Words({kMetalShaderBlobMagic, 32, 1, 37, 1, 2, 3, 4}) + std::string("main\0", 5) + "src";
    std::string noNul = good;
    noNul[36 + 4] = 'x'; // the NUL between the name and the source
    struct Case
    {
        const char* what;
        std::string blob;
        bool ok;
        // Null for the accepted blobs, which must then log nothing at all, not merely lack one
        // message.
        const char* message;
    } cases[] = {
        {"current", good, true, nullptr},
        {"old layout", old, true, nullptr},
        {"version 1", v1, true, nullptr},
        {"two bytes", std::string("\xFE\xCA", 2), false, "has no header"},
        {"magic and version 2, short", Words({kMetalShaderBlobMagic, 36, 2, 40, 0}), false,
         "shorter than its header"},
        {"source past the end", Words({kMetalShaderBlobMagic, 36, 2, 400, 0, 0, 0, 0, 0}) + "x", false,
         "has its source at 400"},
        {"entry name outside", Words({kMetalShaderBlobMagic, 9000, 2, 36, 0, 0, 0, 0, 0}) + "src", false,
         "has no entry name at 9000"},
        {"entry name without NUL before the source", noNul, false, "has no entry name at 36"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new capture for each case keeps the counts apart, so a message from an earlier case
        // cannot satisfy a later one.
        LogCapture capture;
        MetalShaderBlob parts;
        EXPECT_EQ(MetalParseShaderBlob(reinterpret_cast<const uint8_t*>(c.blob.data()), c.blob.size(), parts),
                  c.ok);
        if (c.message)
            EXPECT_EQ(capture.Count(c.message), 1u);
        else
            EXPECT_EQ(capture.entries().size(), 0u);
    }
    MetalShaderBlob parts;
    ASSERT_TRUE(MetalParseShaderBlob(reinterpret_cast<const uint8_t*>(old.data()), old.size(), parts));
    // The old layout starts with its source offset and stores no magic or version. The parser
    // fills in the magic and leaves version 0, so readers of the header can tell the layouts apart
    // by version alone.
    EXPECT_EQ(parts.header.magic, kMetalShaderBlobMagic);
    EXPECT_EQ(parts.header.version, 0u);
    EXPECT_EQ(parts.header.maxTessFactor, 0u);
    EXPECT_STREQ(parts.entryName, "vert");
    EXPECT_EQ(std::string(parts.source, parts.sourceLength), kVertexSource);
    ASSERT_TRUE(MetalParseShaderBlob(reinterpret_cast<const uint8_t*>(v1.data()), v1.size(), parts));
    // The factor is the seventh header word. The buffer index has no word in version 1, so it must
    // come out as 0 and not pick up the 4 that ends the header or the name bytes after it.
    EXPECT_EQ(parts.header.maxTessFactor, 3u);
    EXPECT_EQ(parts.header.tessBufferIndex, 0u);
    EXPECT_EQ(std::string(parts.source, parts.sourceLength), "src");
}

TEST_F(GpuProgramMetalTest, ProgramsFromBlobs)
{
    auto vertex = Make(kGpuProgramTypeMetalVertex, MetalWriteShaderBlob("vert", kVertexSource));
    EXPECT_EQ(vertex->first, 1);
    EXPECT_EQ(vertex->Stage(), 1);
    EXPECT_EQ(vertex->third, 2);
    EXPECT_TRUE(vertex->IsSupported());
    // The count is already 1 before GetFunction is called: creating the program also makes the
    // function for the default remap key.
    EXPECT_EQ(vertex->FunctionCount(), 1u);
    EXPECT_EQ(vertex->GetFunction(MetalRemapKey()).name(), "vert");

    // The text compiles but holds no function called "nope". A program object still comes back
    // with its stage set, so callers have to ask IsSupported rather than test the pointer.
    auto fragment = Make(kGpuProgramTypeMetalFragment, MetalWriteShaderBlob("nope", kVertexSource));
    EXPECT_EQ(fragment->Stage(), 2);
    EXPECT_FALSE(fragment->IsSupported());
    EXPECT_EQ(console.Count("Metal: Failed to get shader entry point 'nope'\n"), 1u);

    LogCapture capture;
    auto empty = Make(kGpuProgramTypeMetalVertex, std::string());
    // Twenty bytes keep the start of the header but not all 36. The empty blob also ends with
    // first at -1, but the header message is counted once, so it comes from only one of the two.
    auto truncated =
        Make(kGpuProgramTypeMetalVertex, MetalWriteShaderBlob("vert", kVertexSource).substr(0, 20));
    EXPECT_EQ(empty->first, -1);
    EXPECT_EQ(truncated->first, -1);
    EXPECT_EQ(capture.Count("shorter than its header"), 1u);

    // A compile error prints its reason and the source, and leaves the function missing.
    const std::string bad = std::string(mtl::kCompileErrorMarker) + "\n" + kVertexSource;
    // The marker in the text makes the kit's compiler fail. The blob itself is well formed, so
    // this failure comes after parsing and is reported on the console, not in the captured log.
    auto broken = Make(kGpuProgramTypeMetalVertex, MetalWriteShaderBlob("vert", bad));
    EXPECT_FALSE(broken->IsSupported());
    EXPECT_EQ(console.Count("compilation failed"), 1u);
    EXPECT_EQ(console.Count("vertex float4 vert"), 1u);
}

TEST_F(GpuProgramMetalTest, FastMathAndRemapDefines)
{
    const std::string plain = kVertexSource;
    // The switch is an ordinary shader comment that is searched for in the text, so it changes the
    // compile option and not the program.
    const std::string commented = std::string("// DUREZ_DISABLE_FASTMATH\n") + kVertexSource;
    EXPECT_TRUE(CreateMetalLibrary(plain.data(), plain.size(), MetalRemapKey()).fastMathEnabled());
    EXPECT_FALSE(CreateMetalLibrary(commented.data(), commented.size(), MetalRemapKey()).fastMathEnabled());

    // The identity key compiles the text alone.
    EXPECT_EQ(CreateMetalLibrary(plain.data(), plain.size(), MetalRemapKey()).source(), plain);
    // A key differing in one word gets both defines, each word's nibbles from the lowest upward.
    const MetalRemapKey key{0x76543210u, MetalRemapKey::kNoRemap};
    // The first word's lowest nibble is 0 and its highest 7, which gives 0 to 7. The second list
    // shows that kNoRemap is written out like any other word once the key as a whole is not the
    // identity.
    EXPECT_EQ(MetalRemapPreamble(key),
              "#define XLT_REMAP_I {0,1,2,3,4,5,6,7}\n#define XLT_REMAP_O {7,6,5,4,3,2,1,0}");
    // The preamble ends without a newline, so one is put between it and the text; otherwise the
    // first source line would become part of the last define.
    EXPECT_EQ(CreateMetalLibrary(plain.data(), plain.size(), key).source(),
              MetalRemapPreamble(key) + "\n" + plain);

    // Each key makes its function once.
    auto vertex = Make(kGpuProgramTypeMetalVertex, MetalWriteShaderBlob("vert", plain));
    EXPECT_TRUE(vertex->GetFunction(key));
    EXPECT_TRUE(vertex->GetFunction(key));
    // One function dates from creation with the default key and one from the first call with this
    // key; the second call finds it again.
    EXPECT_EQ(vertex->FunctionCount(), 2u);
}

TEST_F(GpuProgramMetalTest, TessellationPatchKernel)
{
    // Checks the default test device first, so that a changed profile fails here and not in the
    // factors below.
    ASSERT_TRUE(GetGraphicsCapsMetal().hasFamily3v2Features3);
    const std::string patched =
        "[[patch(triangle, 3)]] vertex float4 vert(uint id [[patch_id]]) { return 0; }\n"
        "kernel void patchKernel(uint id [[thread_position_in_grid]]) {}\n";
    struct Case
    {
        // Zero means no limit was given and becomes 64. An odd factor goes up to the next even
        // one, 5 to 6, and an even one stays.
        uint32_t maxTessFactor, expectedFactor;
    } cases[] = {{0, 64}, {5, 6}, {6, 6}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.maxTessFactor);
        MetalShaderBlobHeader header;
        header.maxTessFactor = c.maxTessFactor;
        auto vertex = Make(kGpuProgramTypeMetalVertex, MetalWriteShaderBlob("vert", patched, header));
        // Header() returns the program's adjusted values, not the bytes of the blob: 5 was written
        // and 6 is read back.
        EXPECT_EQ(vertex->Header().maxTessFactor, c.expectedFactor);
        EXPECT_EQ(vertex->Header().patchesPerThreadgroup, 10u); // 32 / 3 control points
        EXPECT_EQ(vertex->TessFactorStepFunction(), 1u);
        ASSERT_TRUE(vertex->GetPatchKernel());
        EXPECT_EQ(vertex->GetPatchKernel().name(), "patchKernel");
    }
    // Without a patch type the kernel is never looked for.
    const std::string unpatched =
        std::string(kVertexSource) + "kernel void patchKernel(uint i [[thread_id]]) {}\n";
    auto plain = Make(kGpuProgramTypeMetalVertex, MetalWriteShaderBlob("vert", unpatched));
    EXPECT_FALSE(plain->GetPatchKernel());
    // The factor stays 0 here, so the default of 64 is applied only when the vertex function has a
    // patch type.
    EXPECT_EQ(plain->Header().maxTessFactor, 0u);
    // A fragment program never looks either.
    auto fragment = Make(kGpuProgramTypeMetalFragment, MetalWriteShaderBlob("vert", patched));
    EXPECT_FALSE(fragment->GetPatchKernel());
}

// In C++, casting a NaN or an out-of-range float to an integer is undefined, so these tables fix
// results that a plain cast would not guarantee.
TEST(MetalConstantConversions, Table)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(MetalFloatToBool(-0.0f), 0);
    EXPECT_EQ(MetalFloatToBool(0.0f), 0);
    EXPECT_EQ(MetalFloatToBool(-0.5f), 1);
    // NaN compares unequal to zero and so counts as true, while negative zero compares equal to it
    // and counts as false.
    EXPECT_EQ(MetalFloatToBool(nan), 1);

    // Fractions are cut towards zero, values out of range stop at the nearest limit, and NaN gives
    // 0.
    struct IntCase
    {
        float value;
        int32_t expected;
    } ints[] = {{3.9f, 3},
                {-3.9f, -3},
                {1e20f, std::numeric_limits<int32_t>::max()},
                {-1e20f, std::numeric_limits<int32_t>::min()},
                {nan, 0}};
    for (const IntCase& c : ints)
        EXPECT_EQ(MetalFloatToInt(c.value), c.expected) << c.value;

    // The results match a clamp to 32 unsigned bits followed by keeping the low 16: 70000 - 65536
    // = 4464 wraps, 1e20 clamps to all ones and leaves 0xFFFF, and -5 clamps to 0 instead of
    // wrapping to 65531.
    struct UShortCase
    {
        float value;
        uint16_t expected;
    } ushorts[] = {{70000.0f, 4464}, {-5.0f, 0}, {1e20f, 0xFFFF}, {65535.9f, 65535}, {nan, 0}};
    for (const UShortCase& c : ushorts)
        EXPECT_EQ(MetalFloatToUShort(c.value), c.expected) << c.value;

    // Ties go away from zero, unlike the usual IEEE rule of ties to even, under which 2049 would
    // give 0x6800. Expected values are bit patterns, so negative zero and NaN can be compared
    // exactly.
    struct HalfCase
    {
        float value;
        uint16_t expected;
    } halves[] = {
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {65504.0f, 0x7BFF},
        {65519.0f, 0x7BFF},
        {65520.0f, 0x7C00},              // halfway above the largest: away from zero
        {2049.0f, 0x6801},               // halfway between 2048 and 2050: away from zero
        {1.0f + 1.0f / 2048.0f, 0x3C01}, // halfway between 1 and 1 + 2^-10
        {-(1.0f + 1.0f / 2048.0f), 0xBC01},
        {std::ldexp(1.0f, -24), 0x0001},    // the smallest subnormal
        {std::ldexp(3.0f, -25), 0x0002},    // 1.5 units rounds away
        {std::ldexp(1.0f, -26), 0x0000},    // a quarter unit rounds to zero
        {std::ldexp(1023.5f, -24), 0x0400}, // the largest subnormal rounds up into the normals
        {-0.0f, 0x8000},
        {std::numeric_limits<float>::infinity(), 0x7C00},
        {nan, 0x7E00},
    };
    for (const HalfCase& c : halves)
        EXPECT_EQ(MetalFloatToHalf(c.value), c.expected) << c.value;
}

#ifdef METAL_PROGRAM_SEEDS
// The fuzz target's seeds are what the writer makes.
TEST(MetalShaderBlob, FuzzSeedsComeFromTheWriter)
{
    for (const MetalProgramSeed& seed : MetalProgramSeeds())
    {
        SCOPED_TRACE(seed.file);
        const std::string bytes = MetalSeedFileBytes(METAL_PROGRAM_SEEDS, seed);
        // Compares the stored file with what the writer makes now, so a change to the blob layout
        // fails here until the seed files are written again.
        EXPECT_EQ(bytes, seed.blob);
        MetalShaderBlob parts;
        // Equality alone would let a blob through that the parser refuses, so each seed must also
        // parse.
        EXPECT_TRUE(
            MetalParseShaderBlob(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), parts));
    }
}
#endif
} // namespace
