#include "Runtime/Math/Half.h"

#include <cstring>

namespace
{
struct TableHolder
{
    HalfFloatTable table;
};

constexpr TableHolder BuildTable()
{
    TableHolder holder{};
    HalfFloatTableInit(holder.table);
    return holder;
}

constexpr TableHolder kTable = BuildTable();

constexpr uint32_t kFloatExponentMask = 0x7F800000u;
constexpr uint32_t kFloatMantissaMask = 0x007FFFFFu;
constexpr uint16_t kHalfNaNBit = 0x100u;
constexpr uint16_t kHalfExponentMask = 0x7C00u;
constexpr uint16_t kHalfMantissaMask = 0x03FFu;
} // namespace

const HalfFloatTableEntry* GetHalfFloatTable()
{
    return kTable.table;
}

uint16_t FloatToHalf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000u);
    const uint32_t mantissa = bits & kFloatMantissaMask;
    const HalfFloatTableEntry& entry = kTable.table[(bits >> 23) & 0xFFu];
    const uint32_t withExtraBit = uint32_t(entry.base) | (mantissa >> entry.shift);
    // Rounding a NaN could carry its mantissa into the sign bit, and dropping the low mantissa bits
    // could make it infinity: keep the top mantissa bits and set one more, so it stays a NaN.
    if ((bits & kFloatExponentMask) == kFloatExponentMask && mantissa != 0)
        return static_cast<uint16_t>(sign | (withExtraBit >> 1) | kHalfNaNBit);
    return static_cast<uint16_t>(sign | ((withExtraBit + 1u) >> 1));
}

float HalfToFloat(uint16_t half)
{
    const uint32_t sign = uint32_t(half & 0x8000u) << 16;
    const uint32_t exponent = (half & kHalfExponentMask) >> 10;
    uint32_t mantissa = half & kHalfMantissaMask;
    uint32_t bits;
    if (exponent == 0x1F)
        bits = sign | kFloatExponentMask | (mantissa << 13);
    else if (exponent != 0)
        bits = sign | ((exponent + 112u) << 23) | (mantissa << 13);
    else if (mantissa == 0)
        bits = sign;
    else
    {
        // Denormal: normalise the mantissa.
        uint32_t e = 113;
        while ((mantissa & 0x400u) == 0)
        {
            mantissa <<= 1;
            --e;
        }
        bits = sign | (e << 23) | ((mantissa & kHalfMantissaMask) << 13);
    }
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}
