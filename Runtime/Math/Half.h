#pragma once
// Conversion between float and half precision for compressed vertex and texture data, through a
// 256-entry table indexed by the float's exponent field. The table is constant data computed at
// compile time, so it is complete before any code runs; any thread may convert at any time.
//
// Rounding is to nearest with ties away from zero (the table keeps one extra bit for it), values
// from 65520 up become infinity, and NaN stays NaN.

#include <cstdint>

struct HalfFloatTableEntry
{
    uint16_t base;
    uint8_t shift;
};

inline constexpr int kHalfFloatTableSize = 256;

using HalfFloatTable = HalfFloatTableEntry[kHalfFloatTableSize];

// Fills `table`: entry i is for the float exponent field i (e = i − 127). The bases are twice the
// half-precision bases; the half of a float with exponent field i and mantissa m is ((base | (m >>
// shift)) + 1) >> 1 with the sign added.
constexpr void HalfFloatTableInit(HalfFloatTable& table)
{
    for (int i = 0; i < kHalfFloatTableSize; ++i)
    {
        const int e = i - 127;
        HalfFloatTableEntry& entry = table[i];
        if (e <= -26)
            entry = {0, 24};
        else if (e <= -15)
            entry = {static_cast<uint16_t>(0x400 >> (-15 - e)), static_cast<uint8_t>(-e - 2)};
        else if (e <= 15)
            entry = {static_cast<uint16_t>((e + 15) << 11), 12};
        else if (e <= 127)
            entry = {0xF800, 24};
        else
            entry = {0xF800, 12};
    }
}

// The engine's table.
const HalfFloatTableEntry* GetHalfFloatTable();

uint16_t FloatToHalf(float value);
float HalfToFloat(uint16_t half);

// FloatToHalf, bit for bit, with the values that become normal halves computed inline (the float's
// bits rebased by 112 exponents and rounded at the 13th mantissa bit, which is what the table's rows
// for those exponents amount to) and the others handed to FloatToHalf: for loops over many values.
inline uint16_t FloatToHalfInline(float value)
{
    const uint32_t bits = __builtin_bit_cast(uint32_t, value);
    const uint32_t magnitude = bits & 0x7FFFFFFFu;
    // Exponent fields 113 to 142 (float exponents -14 to 15).
    if (magnitude - (113u << 23) < (30u << 23)) [[likely]]
        return static_cast<uint16_t>(((bits >> 16) & 0x8000u) |
                                     ((((magnitude - (112u << 23)) >> 12) + 1u) >> 1));
    return FloatToHalf(value);
}
