// The engine-state-to-GL tables, entry by entry in GL's numbers, and what a code outside a table
// maps to.

#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/GfxDevice/opengles/GLTranslation.h"

namespace
{
TEST(GLTranslation, CapabilitiesMapToTheirEnumerants)
{
    const uint32_t expected[kGLCapabilityCount] = {
        0x0BE2, 0x0B44, 0x92E0, 0x8242, 0x0B71, 0x0BD0, 0x8DB9, 0x0B20, 0x809D,
        0x8037, 0x2A02, 0x8C89, 0x809E, 0x0C11, 0x0B90, 0x884F, 0x8642, 0x864F,
    };
    for (int cap = 0; cap < kGLCapabilityCount; ++cap)
        EXPECT_EQ(TranslateGLCapability(GLCapability(cap)), expected[cap]) << cap;
}

// Arithmetic operations, then the logic operations clear, set, copy, copy inverted, no-op, invert,
// and, nand, or, nor, xor, equiv, and reverse, and inverted, or reverse, or inverted, then the
// advanced equations multiply .. luminosity.
TEST(GLTranslation, BlendOperationsMapToTheirEnumerants)
{
    const uint32_t expected[kBlendOpCount] = {
        0x8006, 0x800A, 0x800B, 0x8007, 0x8008,                                                 // 0..4
        0x1500, 0x150F, 0x1503, 0x150C, 0x1505, 0x150A, 0x1501, 0x150E,                         // 5..12
        0x1507, 0x1508, 0x1506, 0x1509, 0x1502, 0x1504, 0x150B, 0x150D,                         // 13..20
        0x9294, 0x9295, 0x9296, 0x9297, 0x9298, 0x9299, 0x929A, 0x929B, 0x929C, 0x929E, 0x92A0, // 21..31
        0x92AD, 0x92AE, 0x92AF, 0x92B0,                                                         // 32..35
    };
    for (int op = 0; op < kBlendOpCount; ++op)
        EXPECT_EQ(TranslateBlendOp(op), expected[op]) << op;
    for (int outside : {-1, kBlendOpCount, 255})
        EXPECT_EQ(TranslateBlendOp(outside), 0x8006u) << outside; // add
}

TEST(GLTranslation, FactorsFunctionsAndStencilOperations)
{
    const uint32_t factors[kBlendFactorCount] = {0,      1,      0x0306, 0x0300, 0x0307, 0x0302,
                                                 0x0301, 0x0304, 0x0305, 0x0308, 0x0303};
    for (int f = 0; f < kBlendFactorCount; ++f)
        EXPECT_EQ(TranslateBlendFactor(f), factors[f]) << f;
    EXPECT_EQ(TranslateBlendFactor(kBlendFactorCount), 1u); // one
    const uint32_t functions[kCompareFunctionCount] = {0x0207, 0x0200, 0x0201, 0x0202, 0x0203,
                                                       0x0204, 0x0205, 0x0206, 0x0207};
    for (int f = 0; f < kCompareFunctionCount; ++f)
        EXPECT_EQ(TranslateCompareFunction(f), functions[f]) << f;
    EXPECT_EQ(TranslateCompareFunction(-1), 0x0207u); // always
    const uint32_t stencil[kStencilOpCount] = {0x1E00, 0, 0x1E01, 0x1E02, 0x1E03, 0x150A, 0x8507, 0x8508};
    for (int op = 0; op < kStencilOpCount; ++op)
        EXPECT_EQ(TranslateStencilOp(op), stencil[op]) << op;
    EXPECT_EQ(TranslateStencilOp(kStencilOpCount), 0x1E00u); // keep
}
} // namespace
