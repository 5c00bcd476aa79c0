/*
 * Checks how a per-draw constant buffer layout is built from a shader's constants: reset, set the
 * buffer size, add constants one at a time, then finish to get the start of each block. A table of
 * layouts drives the main test, and its last row, which touches every block, is used again by the
 * second test. The rest covers how an error stays set, how buffer sizes must agree, and the name
 * look-up. The layout struct carries the state between calls, so the size has to be set before the
 * constants, whose ends are checked against it.
 */
#include "Runtime/Shaders/BuiltinPerDrawConstants.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// In the table, built-in constants of one row take the first accepted kind and four-row matrices
// the second. The wrong-kind case passes 2, which is expected to match neither.
constexpr uint8_t kKindVector = kBuiltinPerDrawAcceptedKindA;
constexpr uint8_t kKindMatrix = kBuiltinPerDrawAcceptedKindB;

// The defaults describe a matrix that is not an array (array size 0), so a table row spells out
// just what differs.
BuiltinPerDrawConstant Constant(const char* name, int32_t offset, uint8_t rows, uint8_t kind = kKindMatrix,
                                int32_t arraySize = 0)
{
    BuiltinPerDrawConstant c;
    c.name = name;
    c.offset = offset;
    c.rowCount = rows;
    c.kind = kind;
    c.arraySize = arraySize;
    return c;
}

// One layout and what it should give. The error and mask are read straight after the adds, while
// the consistency, position and block start come from Finish.
struct LayoutCase
{
    const char* what;
    int32_t bufferSize;
    std::vector<BuiltinPerDrawConstant> constants;
    BuiltinPerDrawError error;
    bool consistent;
    // Bit b is set once a constant of block b has been accepted; a rejected or ignored constant
    // leaves it clear.
    uint32_t mask;
    // This must be a valid index even when no constant is accepted, since the test indexes starts
    // with it; the expected start is then -1.
    int32_t block;      // a block to check the start of
    int32_t blockStart; // its expected start
    // 1024 for a consistent layout whatever the buffer size, which is 64 rows of 16 bytes;
    // otherwise the offset of the constant that breaks its block.
    int32_t position;   // Finish's position
};

std::vector<LayoutCase> Cases()
{
    // A block's start is a constant's offset less its place in the block. durez_WorldToObject sits
    // 64 bytes in: at 64 it gives 0 and agrees with durez_ObjectToWorld, but at 80 it gives 16, so
    // the layout is inconsistent. durez_SHC sits six rows in: 16 - 96 = -80, so block 2 gets no
    // start although its mask bit is set. Offset 136 fails because 136 % 16 is 8, and 16 + 64 = 80
    // runs past a 64-byte buffer. A matrix at 960 ends at 1024, inside its buffer, yet is ignored
    // without an error.
    std::vector<LayoutCase> cases = {
        {"object-to-world and world-to-object adjacent",
         256,
         {Constant("durez_ObjectToWorld", 0, 4), Constant("durez_WorldToObject", 64, 4)},
         BuiltinPerDrawError::kNone,
         true,
         1u << 0,
         0,
         0,
         1024},
        {"a row between them",
         256,
         {Constant("durez_ObjectToWorld", 0, 4), Constant("durez_WorldToObject", 80, 4)},
         BuiltinPerDrawError::kNone,
         false,
         1u << 0,
         0,
         0,
         80},
        {"spherical harmonics alone at 32",
         256,
         {Constant("durez_SHAr", 32, 1, kKindVector)},
         BuiltinPerDrawError::kNone,
         true,
         1u << 2,
         2,
         32,
         1024},
        {"a later block constant first in its block",
         512,
         {Constant("durez_SHBr", 48, 1, kKindVector)}, // fourth of block 2: block starts at 0
         BuiltinPerDrawError::kNone,
         true,
         1u << 2,
         2,
         0,
         1024},
        {"a constant before its block start",
         256,
         {Constant("durez_SHC", 16, 1, kKindVector)}, // seventh of block 2: base would be -80
         BuiltinPerDrawError::kNone,
         false,
         1u << 2,
         2,
         -1,
         16},
        {"wrong row count",
         256,
         {Constant("durez_ObjectToWorld", 0, 3)},
         BuiltinPerDrawError::kWrongKindOrRows,
         true,
         0,
         0,
         -1,
         1024},
        {"wrong kind",
         256,
         {Constant("durez_ObjectToWorld", 0, 4, 2)},
         BuiltinPerDrawError::kWrongKindOrRows,
         true,
         0,
         0,
         -1,
         1024},
        {"declared as an array",
         256,
         {Constant("durez_ObjectToWorld", 0, 4, kKindMatrix, 2)},
         BuiltinPerDrawError::kDeclaredAsArray,
         true,
         0,
         0,
         -1,
         1024},
        {"misaligned",
         256,
         {Constant("durez_LODFade", 136, 1, kKindVector)},
         BuiltinPerDrawError::kMisalignedOffset,
         true,
         0,
         0,
         -1,
         1024},
        {"past the buffer end",
         64,
         {Constant("durez_WorldToObject", 16, 4)},
         BuiltinPerDrawError::kPastBufferEnd,
         true,
         0,
         0,
         -1,
         1024},
        {"ending after row 63 is ignored",
         1024,
         {Constant("durez_MatrixPreviousM", 960, 4)},
         BuiltinPerDrawError::kNone,
         true,
         0,
         5,
         -1,
         1024},
        {"two constants on one row",
         256,
         {Constant("durez_LightmapST", 0, 1, kKindVector), Constant("durez_SHAr", 0, 1, kKindVector)},
         BuiltinPerDrawError::kConflictingRow,
         true,
         1u << 1,
         1,
         0,
         1024},
        {"case matters when matching",
         256,
         {Constant("DUREZ_ObjectToWorld", 0, 3)},
         BuiltinPerDrawError::kNone,
         true,
         0,
         0,
         -1,
         1024},
        {"other constants are not checked",
         256,
         {Constant("_Color", 4, 7, 1, 3)},
         BuiltinPerDrawError::kNone,
         true,
         0,
         0,
         -1,
         1024},
        {"every block",
         1024,
         {Constant("durez_ObjectToWorld", 0, 4), Constant("durez_WorldToObject", 64, 4),
          Constant("durez_LODFade", 128, 1, kKindVector),
          Constant("durez_WorldTransformParams", 144, 1, kKindVector),
          Constant("durez_LightmapST", 160, 1, kKindVector),
          Constant("durez_DynamicLightmapST", 176, 1, kKindVector),
          Constant("durez_SHAr", 192, 1, kKindVector),
          Constant("durez_ProbeVolumeParams", 304, 1, kKindVector),
          Constant("durez_ProbesOcclusion", 400, 1, kKindVector), Constant("durez_MatrixPreviousMI", 480, 4),
          Constant("durez_SpecCube0_HDR", 560, 1, kKindVector),
          Constant("durez_SpecCube1_HDR", 576, 1, kKindVector),
          Constant("durez_4LightIndices1", 624, 1, kKindVector)},
         BuiltinPerDrawError::kNone,
         true,
         0x1FFu,
         5,
         416,
         1024},
    };
    // The row that touches every block has to stay last: the second test takes it with back().
    return cases;
}
} // namespace

TEST(BuiltinPerDrawConstants, LayoutTable)
{
    const std::vector<LayoutCase> cases = Cases();
    for (const LayoutCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        BuiltinPerDrawLayout layout;
        BuiltinPerDrawLayoutReset(layout);
        BuiltinPerDrawLayoutSetBufferSize(layout, c.bufferSize);
        for (const BuiltinPerDrawConstant& constant : c.constants)
            BuiltinPerDrawLayoutAddConstant(layout, constant);
        // Read before Finish, so these are the values the adds left.
        EXPECT_EQ(layout.error, c.error);
        EXPECT_EQ(layout.blockMask, c.mask);
        int32_t starts[kBuiltinPerDrawBlockCount];
        const BuiltinPerDrawFinishResult result = BuiltinPerDrawLayoutFinish(layout, starts);
        EXPECT_EQ(result.consistent, c.consistent);
        EXPECT_EQ(result.position, c.position);
        // Read after an inconsistent result too, so Finish is expected to fill the starts even
        // then.
        EXPECT_EQ(starts[c.block], c.blockStart);
    }
}

TEST(BuiltinPerDrawConstants, EveryBlockStartsWhereItsFirstRowSays)
{
    const std::vector<LayoutCase> cases = Cases();
    const LayoutCase& all = cases.back();
    BuiltinPerDrawLayout layout;
    BuiltinPerDrawLayoutReset(layout);
    BuiltinPerDrawLayoutSetBufferSize(layout, all.bufferSize);
    for (const BuiltinPerDrawConstant& constant : all.constants)
        BuiltinPerDrawLayoutAddConstant(layout, constant);
    int32_t starts[kBuiltinPerDrawBlockCount];
    ASSERT_TRUE(BuiltinPerDrawLayoutFinish(layout, starts).consistent);
    // Some blocks are placed by a later constant: durez_MatrixPreviousMI at 480 is 64 bytes into
    // block 5, giving 416, and durez_4LightIndices1 at 624 is two rows into block 8, giving 592.
    const int32_t expected[kBuiltinPerDrawBlockCount] = {0, 160, 192, 304, 400, 416, 560, 576, 592};
    for (int32_t b = 0; b < kBuiltinPerDrawBlockCount; ++b)
        EXPECT_EQ(starts[b], expected[b]) << "block " << b;
}

TEST(BuiltinPerDrawConstants, ErrorsStickAndBufferSizesMustAgree)
{
    BuiltinPerDrawLayout layout;
    BuiltinPerDrawLayoutReset(layout);
    BuiltinPerDrawLayoutSetBufferSize(layout, 256);
    // Giving the same size twice is allowed; a different one sets the error and the first size is
    // kept.
    BuiltinPerDrawLayoutSetBufferSize(layout, 256);
    EXPECT_EQ(layout.error, BuiltinPerDrawError::kNone);
    BuiltinPerDrawLayoutSetBufferSize(layout, 512);
    EXPECT_EQ(layout.error, BuiltinPerDrawError::kConflictingBufferSize);
    EXPECT_EQ(layout.bufferSize, 256);
    // With an error set, constants change nothing.
    BuiltinPerDrawLayoutAddConstant(layout, Constant("durez_ObjectToWorld", 0, 4));
    EXPECT_EQ(layout.blockMask, 0u);
    EXPECT_EQ(layout.rows[0].constantIndex, -1);
    // Reset clears everything.
    layout.rows[5] = BuiltinPerDrawRow{1, 1, 16};
    BuiltinPerDrawLayoutReset(layout);
    EXPECT_EQ(layout.error, BuiltinPerDrawError::kNone);
    EXPECT_EQ(layout.bufferSize, 0);
    EXPECT_EQ(layout.rows[5].constantIndex, -1);
    EXPECT_EQ(layout.rows[5].offsetInBlock, -1);
    // Hostile offsets from compiled data neither overflow nor index out of range.
    BuiltinPerDrawLayoutSetBufferSize(layout, 1024);
    // 0x7FFFFFF0 is a multiple of 16, so alignment does not stop it, and adding the matrix's 64
    // bytes would overflow int32_t. The end check must not depend on that sum.
    BuiltinPerDrawLayoutAddConstant(layout, Constant("durez_ObjectToWorld", 0x7FFFFFF0, 4));
    EXPECT_EQ(layout.error, BuiltinPerDrawError::kPastBufferEnd);
    BuiltinPerDrawLayoutReset(layout);
    BuiltinPerDrawLayoutSetBufferSize(layout, 1024);
    // A negative aligned offset is ignored rather than reported: no error and no mask bit.
    BuiltinPerDrawLayoutAddConstant(layout, Constant("durez_ObjectToWorld", -64, 4));
    EXPECT_EQ(layout.error, BuiltinPerDrawError::kNone);
    EXPECT_EQ(layout.blockMask, 0u);
    BuiltinPerDrawLayoutAddConstant(layout, BuiltinPerDrawConstant{});
    EXPECT_EQ(layout.error, BuiltinPerDrawError::kNone);
}

TEST(BuiltinPerDrawConstants, BuiltinNamesIgnoreAsciiCase)
{
    // Layout matching passes over DUREZ_ObjectToWorld, but this look-up accepts any ASCII case. It
    // still compares the whole name: one letter fewer or one more is no match, and empty and null
    // give false.
    EXPECT_TRUE(IsBuiltinPerDrawConstantName("durez_ObjectToWorld"));
    EXPECT_TRUE(IsBuiltinPerDrawConstantName("DUREZ_OBJECTTOWORLD"));
    EXPECT_TRUE(IsBuiltinPerDrawConstantName("durez_4lightindices1"));
    EXPECT_TRUE(IsBuiltinPerDrawConstantName("Durez_SHC"));
    EXPECT_FALSE(IsBuiltinPerDrawConstantName("durez_ObjectToWorl"));
    EXPECT_FALSE(IsBuiltinPerDrawConstantName("durez_ObjectToWorldX"));
    EXPECT_FALSE(IsBuiltinPerDrawConstantName("_MainTex"));
    EXPECT_FALSE(IsBuiltinPerDrawConstantName(""));
    EXPECT_FALSE(IsBuiltinPerDrawConstantName(nullptr));
}
