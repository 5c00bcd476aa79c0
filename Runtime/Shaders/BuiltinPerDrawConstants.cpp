/*
 * Checks reflected shader constants against nine tables of built-in names and works out where each
 * table's block would start in the buffer. A caller resets the layout, sets the buffer size, adds
 * the constants one at a time and then asks for the block starts. Adding a constant claims the
 * 16-byte rows it covers, and finishing turns the claimed rows back into one start per block. The
 * size has to come before the constants, since they are measured against it. Finishing judges the
 * rows alone, so the layout's error field is a separate answer.
 */
#include "Runtime/Shaders/BuiltinPerDrawConstants.h"

#include <cstring>

namespace
{
struct BuiltinEntry
{
    const char* name;
    int32_t rows;
};

// The order of entries fixes the expected spacing: each constant sits after the rows of those
// before it. Here the byte offsets are 0, 64, 128 and 144.
const BuiltinEntry kBlock0[] = {{"durez_ObjectToWorld", 4},
                                {"durez_WorldToObject", 4},
                                {"durez_LODFade", 1},
                                {"durez_WorldTransformParams", 1}};
const BuiltinEntry kBlock1[] = {{"durez_LightmapST", 1}, {"durez_DynamicLightmapST", 1}};
const BuiltinEntry kBlock2[] = {{"durez_SHAr", 1}, {"durez_SHAg", 1}, {"durez_SHAb", 1}, {"durez_SHBr", 1},
                                {"durez_SHBg", 1}, {"durez_SHBb", 1}, {"durez_SHC", 1}};
const BuiltinEntry kBlock3[] = {{"durez_ProbeVolumeParams", 1},
                                {"durez_ProbeVolumeWorldToObject", 4},
                                {"durez_ProbeVolumeSizeInv", 1},
                                {"durez_ProbeVolumeMin", 1}};
const BuiltinEntry kBlock4[] = {{"durez_ProbesOcclusion", 1}};
const BuiltinEntry kBlock5[] = {
    {"durez_MatrixPreviousM", 4}, {"durez_MatrixPreviousMI", 4}, {"durez_MotionVectorsParams", 1}};
const BuiltinEntry kBlock6[] = {{"durez_SpecCube0_HDR", 1}};
const BuiltinEntry kBlock7[] = {{"durez_SpecCube1_HDR", 1}};
const BuiltinEntry kBlock8[] = {
    {"durez_LightIndicesOffsetAndCount", 1}, {"durez_4LightIndices0", 1}, {"durez_4LightIndices1", 1}};

struct BuiltinBlock
{
    const BuiltinEntry* entries;
    int32_t count;
};

// The count is deduced from the array type, so adding an entry to a table cannot leave a stale
// count.
template <size_t N>
constexpr BuiltinBlock Block(const BuiltinEntry (&entries)[N])
{
    return BuiltinBlock{entries, int32_t(N)};
}

// A block's position here is also its bit in blockMask and its index in blockStarts, so reordering
// changes the results callers see.
const BuiltinBlock kBlocks[kBuiltinPerDrawBlockCount] = {Block(kBlock0), Block(kBlock1), Block(kBlock2),
                                                         Block(kBlock3), Block(kBlock4), Block(kBlock5),
                                                         Block(kBlock6), Block(kBlock7), Block(kBlock8)};

// Folds A to Z by hand, so the result does not depend on the C locale and other bytes must match
// exactly.
bool EqualIgnoringAsciiCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        char ca = *a;
        char cb = *b;
        if (ca >= 'A' && ca <= 'Z')
            ca = char(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = char(cb - 'A' + 'a');
        if (ca != cb)
            return false;
        // Both characters are equal at this point, so testing one is enough; a name that is a mere
        // prefix of the other has already failed above.
        if (ca == '\0')
            return true;
    }
}

struct Match
{
    int32_t block = -1;
    int32_t index = -1;
    int32_t offsetInBlock = 0;
    int32_t rows = 0;
};

// The constant's table entry; sets the layout error for a built-in name declared wrongly.
bool MatchConstant(BuiltinPerDrawLayout& layout, const BuiltinPerDrawConstant& constant, Match& out)
{
    // False has two meanings: with the error untouched the name is not in the tables, otherwise it
    // is a built-in declared wrongly.
    for (int32_t b = 0; b < kBuiltinPerDrawBlockCount; ++b)
    {
        int32_t offset = 0;
        for (int32_t i = 0; i < kBlocks[b].count; ++i)
        {
            const BuiltinEntry& entry = kBlocks[b].entries[i];
            // Exact case is required here, unlike in IsBuiltinPerDrawConstantName.
            if (std::strcmp(entry.name, constant.name) == 0)
            {
                if (constant.arraySize != 0)
                {
                    layout.error = BuiltinPerDrawError::kDeclaredAsArray;
                    return false;
                }
                const bool kindAccepted = constant.kind == kBuiltinPerDrawAcceptedKindA ||
                                          constant.kind == kBuiltinPerDrawAcceptedKindB;
                if (!kindAccepted || constant.rowCount != entry.rows)
                {
                    layout.error = BuiltinPerDrawError::kWrongKindOrRows;
                    return false;
                }
                out = Match{b, i, offset, entry.rows};
                return true;
            }
            offset += entry.rows * kBuiltinPerDrawRowSize;
        }
    }
    return false;
}
} // namespace

bool IsBuiltinPerDrawConstantName(const char* name)
{
    if (name == nullptr)
        return false;
    for (const BuiltinBlock& block : kBlocks)
        for (int32_t i = 0; i < block.count; ++i)
            if (EqualIgnoringAsciiCase(block.entries[i].name, name))
                return true;
    return false;
}

// A row is free by its constantIndex of -1; its block of 0 in that state means nothing.
void BuiltinPerDrawLayoutReset(BuiltinPerDrawLayout& layout)
{
    layout.blockMask = 0;
    layout.error = BuiltinPerDrawError::kNone;
    layout.bufferSize = 0;
    for (BuiltinPerDrawRow& row : layout.rows)
        row = BuiltinPerDrawRow{};
}

void BuiltinPerDrawLayoutSetBufferSize(BuiltinPerDrawLayout& layout, int32_t size)
{
    // Zero doubles as the unset mark, so a first call with 0 leaves the next size to be stored.
    if (layout.bufferSize == 0)
        layout.bufferSize = size;
    else if (layout.bufferSize != size)
        layout.error = BuiltinPerDrawError::kConflictingBufferSize;
}

void BuiltinPerDrawLayoutAddConstant(BuiltinPerDrawLayout& layout, const BuiltinPerDrawConstant& constant)
{
    // Once an error is set, later constants are ignored and cannot overwrite it.
    if (layout.error != BuiltinPerDrawError::kNone || constant.name == nullptr)
        return;
    Match match;
    if (!MatchConstant(layout, constant, match))
        return;
    if (constant.offset % kBuiltinPerDrawRowSize != 0)
    {
        layout.error = BuiltinPerDrawError::kMisalignedOffset;
        return;
    }
    // 64-bit sums: the offset comes from compiled shader data.
    if (int64_t(layout.bufferSize) < int64_t(constant.offset) + int64_t(kBuiltinPerDrawRowSize) * match.rows)
    {
        // A four-row matrix at offset 48 ends at 112, so a 96-byte buffer is refused.
        layout.error = BuiltinPerDrawError::kPastBufferEnd;
        return;
    }
    const int32_t firstRow = constant.offset / kBuiltinPerDrawRowSize;
    // Constants reaching past row 63 are not ours to place; negative offsets neither.
    if (firstRow < 0 || firstRow + match.rows >= kBuiltinPerDrawRowCount || match.rows <= 0)
        return;
    // Each row records its own distance from the block start: durez_WorldToObject at byte 64
    // claims rows 4 to 7 with block offsets 64, 80, 96 and 112.
    for (int32_t r = 0; r < match.rows; ++r)
    {
        const BuiltinPerDrawRow expected{match.block, match.index,
                                         match.offsetInBlock + kBuiltinPerDrawRowSize * r};
        BuiltinPerDrawRow& row = layout.rows[firstRow + r];
        if (row.constantIndex == -1)
        {
            // Adding the same constant again at the same offset finds equal rows and changes
            // nothing.
            row = expected;
            if (match.block < 32)
                layout.blockMask |= 1u << match.block;
        }
        else if (row.block != expected.block || row.constantIndex != expected.constantIndex ||
                 row.offsetInBlock != expected.offsetInBlock)
        {
            layout.error = BuiltinPerDrawError::kConflictingRow;
        }
    }
}

BuiltinPerDrawFinishResult BuiltinPerDrawLayoutFinish(const BuiltinPerDrawLayout& layout,
                                                      int32_t (&blockStarts)[kBuiltinPerDrawBlockCount])
{
    for (int32_t& start : blockStarts)
        start = -1;
    for (int32_t r = 0; r < kBuiltinPerDrawRowCount; ++r)
    {
        const int32_t position = kBuiltinPerDrawRowSize * r;
        const BuiltinPerDrawRow& row = layout.rows[r];
        if (row.constantIndex == -1)
            continue;
        // Any claimed row is enough to find its block's start, so a block may lack its first
        // constants. With durez_LODFade at byte 144, the start is 144 - 128 = 16.
        const int32_t base = position - row.offsetInBlock;
        // A negative start means the block would begin before the buffer, as with durez_LODFade at
        // byte 0, which gives -128.
        if (base < 0 || row.block < 0 || row.block >= kBuiltinPerDrawBlockCount)
            return BuiltinPerDrawFinishResult{false, position};
        // The first row found sets the block's start and later rows must agree with it, which is
        // how uneven spacing between constants shows up.
        if (blockStarts[row.block] == -1)
            blockStarts[row.block] = base;
        else if (blockStarts[row.block] != base)
            return BuiltinPerDrawFinishResult{false, position};
    }
    return BuiltinPerDrawFinishResult{true, kBuiltinPerDrawRowSize * kBuiltinPerDrawRowCount};
}
