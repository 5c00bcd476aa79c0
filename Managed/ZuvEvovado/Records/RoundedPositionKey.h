#pragma once
// RoundedPositionKey: a 3-vector used as a map key that compares positions after scaling each
// component by 1000 and rounding half to even, so positions that agree to about a thousandth of a
// unit are one key. A scaled component outside the 32-bit signed range (or not a number) cannot be
// quantised: the comparison raises OverflowException.
//
// The key hashes its rounded components, so equal keys always hash alike and a hash map merges
// exactly the positions the equality calls equal ((0.0006, 0, 0) and (0.0014, 0, 0) are one key).
// The hash never raises: a component that cannot be quantised hashes as a saturated value.
// `PositionHash` is the editable mesh's own position hash (truncating, kept as stored meshes and
// callers know it); it is not the key's hash.
//
// NumberTriple is a plain record of three integers kept for callers outside the package.
//
// Values are copied; any thread may use them.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"

namespace scripting
{
struct Object;
struct String;
} // namespace scripting

namespace ZuvEvovado
{
// The key's quantised components.
struct QuantizedPosition
{
    std::int32_t x;
    std::int32_t y;
    std::int32_t z;

    friend bool operator==(QuantizedPosition, QuantizedPosition) = default;
};

// c * 1000 rounded half to even; OverflowException when outside the 32-bit signed range or NaN.
std::int32_t QuantizeComponent(float component);
// The same without raising: saturates, NaN gives 0 (for hashing only).
std::int32_t QuantizeComponentSaturated(float component);

// The editable mesh's position hash: h(c) = trunc(c * 1000) as 64-bit modulo 2147483647;
// h(x) * 841 + h(y) * 29 + h(z) + 658503 with 32-bit wrap-around.
std::int32_t PositionHash(float x, float y, float z);

struct RoundedPositionKey
{
    RazezAraruz::Vector3 m_Value;

    static RoundedPositionKey From(RazezAraruz::Vector3 value) { return RoundedPositionKey{value}; }
    RazezAraruz::Vector3 ToVector3() const { return m_Value; }

    // The three quantised components, x first; raises OverflowException at the first bad one.
    QuantizedPosition Quantized() const;

    bool Equals(const RoundedPositionKey& other) const;
    bool Equals(RazezAraruz::Vector3 other) const;
    // False for none; a boxed 3-vector -> the vector test; anything else false (the key is a native
    // value with no managed class, so no boxed key reaches here).
    bool Equals(scripting::Object* other) const;
    std::int32_t GetHashCode() const;
    std::string ToText() const;
    scripting::String* ToString() const;

    friend bool operator==(const RoundedPositionKey& a, const RoundedPositionKey& b) { return a.Equals(b); }
    friend bool operator!=(const RoundedPositionKey& a, const RoundedPositionKey& b) { return !a.Equals(b); }
};

// Hash functor for standard containers.
struct RoundedPositionKeyHash
{
    std::size_t operator()(const RoundedPositionKey& key) const
    {
        return static_cast<std::size_t>(static_cast<std::uint32_t>(key.GetHashCode()));
    }
};

class NumberTriple
{
public:
    NumberTriple(std::int32_t a, std::int32_t b, std::int32_t c) : m_A(a), m_B(b), m_C(c) {}
    std::int32_t A() const { return m_A; }
    std::int32_t B() const { return m_B; }
    std::int32_t C() const { return m_C; }

private:
    std::int32_t m_A;
    std::int32_t m_B;
    std::int32_t m_C;
};
} // namespace ZuvEvovado
